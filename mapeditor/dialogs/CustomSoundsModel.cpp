/*
 * Edits the custom sounds in the map document's list without touching a window. The document owns
 * the sounds, and the pointers handed out are borrowed from its list. Each setter validates before
 * its first write and compares before storing, so a refused or unchanged value leaves both the
 * sound and the modified flag alone. New names come from one number search, shared by the proposal
 * and the actual adding, so both arrive at the same name while the document stays the same.
 */
#include "mapeditor/dialogs/CustomSoundsModel.h"

#include "gamedata/defs/ObjectDefs.h"
#include "mapeditor/dialogs/ConversationsModel.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <algorithm>
#include <memory>

namespace {

constexpr WORD kSoundClassId = 131;
int g_rememberedSound = 0;

} // namespace

// One value serves the whole process, whichever document is open, so it may lie past the end of
// the current list; At answers null for such an index.
int& RememberedCustomSound() {
    return g_rememberedSound;
}

std::size_t CCustomSoundsModel::Count() const {
    return m_doc.CustomSounds().size();
}

CSoundObj* CCustomSoundsModel::At(std::size_t index) const {
    auto& list = m_doc.CustomSounds();
    return index < list.size() ? list[index].get() : nullptr;
}

int CCustomSoundsModel::IndexOf(const CSoundObj* sound) const {
    auto& list = m_doc.CustomSounds();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == sound)
            return static_cast<int>(i);
    return -1;
}

unsigned CCustomSoundsModel::FreeNumber(const std::string& prefix) const {
    // Candidates are cut to 31 characters before the lookup because that is the form a sound
    // keeps. A negative running count is searched from 0.
    return FirstFreeNumber(
        prefix, unsigned(std::max(m_doc.m_nextSoundNumber, 0)), 0,
        [&](const std::string& n) { return m_doc.IsCustomSoundName(n.substr(0, kSoundNameChars)); });
}

std::string CCustomSoundsModel::ProposeName(const std::string& prefix) const {
    return NumberedName(prefix, FreeNumber(prefix)).substr(0, kSoundNameChars);
}

CSoundObj* CCustomSoundsModel::AddSound(const std::string& prefix) {
    const unsigned number = FreeNumber(prefix);
    const std::string name = NumberedName(prefix, number).substr(0, kSoundNameChars);
    // If number 7 was taken, the next search starts at 8.
    m_doc.m_nextSoundNumber = static_cast<int>(number) + 1;

    // The record starts zeroed, so a name shorter than the field is followed by zero bytes. The
    // numbers set below are the defaults of TSoundValues too; keep the two in step.
    TObjRecord record(kSoundRecordSize, 0);
    for (std::size_t i = 0; i < name.size(); ++i)
        record[i] = static_cast<BYTE>(name[i]);
    record[96] = 1;
    record[97] = 0;
    record[98] = 20;
    record[100] = 10;
    record[102] = 30;
    auto sound = std::make_unique<CSoundObj>(record);
    sound->def = FindObjectDef(kSoundClassId, 1);
    // The pointer is taken before the move empties the local owner; the object itself stays where
    // it is.
    CSoundObj* added = sound.get();
    m_doc.CustomSounds().push_back(std::move(sound));
    m_doc.SetModifiedFlag();
    return added;
}

void CCustomSoundsModel::RemoveSound(CSoundObj* sound) {
    m_doc.RemoveCustomSound(sound);
}

UINT CCustomSoundsModel::Rename(CSoundObj& sound, const std::string& name) {
    // This must come before the duplicate check, which would otherwise meet the sound's own name.
    if (name == sound.name)
        return 0;
    if (!CQuorEditDoc::IsValidObjectName(name) || name.size() > kSoundNameChars)
        return IDS_NAME_BREAKS_RULE;
    if (m_doc.IsCustomSoundName(name))
        return IDS_SOUND_NAME_REFUSED;
    sound.name = name;
    m_doc.SetModifiedFlag();
    return 0;
}

// The parameter numbers do not follow the order of the fields. SetValues holds the reverse mapping
// and has to change together with this one.
TSoundValues CCustomSoundsModel::Values(const CSoundObj& sound) {
    TSoundValues values;
    values.flag = static_cast<int>(sound.param2);
    values.from = sound.param4;
    values.to = sound.param5;
    values.mode = static_cast<int>(sound.param1);
    values.value = sound.param3;
    values.file = sound.file;
    return values;
}

UINT CCustomSoundsModel::SetValues(CSoundObj& sound, const TSoundValues& values) {
    // The bounds are tested while the numbers are still int: 65536 narrowed to a WORD would be
    // stored as 0.
    const auto word = [](int v) { return v >= 0 && v <= 0xFFFF; };
    if (values.flag < 0 || values.flag > 1 || values.mode < 0 || values.mode > 2 || !word(values.from) ||
        !word(values.to) || !word(values.value))
        return IDS_SOUND_VALUE_RANGE;
    if (values.file.size() > kSoundFileChars)
        return IDS_PATH_NOT_KEPT;
    const TSoundValues old = Values(sound);
    const std::string& file = values.file;
    if (old.flag == values.flag && old.from == values.from && old.to == values.to &&
        old.mode == values.mode && old.value == values.value && old.file == file)
        return 0;
    sound.param2 = DWORD(values.flag);
    sound.param4 = WORD(values.from);
    sound.param5 = WORD(values.to);
    sound.param1 = DWORD(values.mode);
    sound.param3 = WORD(values.value);
    sound.file = file;
    m_doc.SetModifiedFlag();
    return 0;
}

void CCustomSoundsModel::SetSourceKind(CSoundObj& sound, int kind) {
    const BYTE value = kind != 0 ? 1 : 0;
    if (sound.param6 == value)
        return;
    sound.param6 = value;
    m_doc.SetModifiedFlag();
}

UINT CCustomSoundsModel::SetPosition(CSoundObj& sound, int x, int y) {
    const int size = m_doc.GetMapSize();
    // Tiles run from 0 to size - 1: on a map of size 128, 127 is stored and 128 refused.
    if (x < 0 || y < 0 || x >= size || y >= size)
        return IDS_SOUND_OFF_MAP;
    if (sound.tileX == x && sound.tileY == y)
        return 0;
    sound.tileX = static_cast<std::int16_t>(x);
    sound.tileY = static_cast<std::int16_t>(y);
    m_doc.SetModifiedFlag();
    return 0;
}

void CCustomSoundsModel::SetLink(CSoundObj& sound, WORD objectNumber) {
    if (sound.linkId == objectNumber)
        return;
    sound.linkId = objectNumber;
    m_doc.SetModifiedFlag();
}
