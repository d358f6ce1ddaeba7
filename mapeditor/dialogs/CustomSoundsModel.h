// The rules of the custom sounds dialog without any window: the name of a
// new sound (the running count skips names the map has, cut to what the
// record keeps), the new sound's record, renaming, removing, and the
// values of the sound and source pages checked against what the record
// holds and where the map lies. Every change marks the document modified.
#pragma once

#include "compat/WinTypes.h"

#include <string>

class CQuorEditDoc;
class CSoundObj;

// Strings of the custom sounds dialog.
constexpr UINT IDS_SOUND_PREFIX = 10051;
constexpr UINT IDS_SOUND_NAME_REFUSED = 10059;
constexpr UINT IDS_CONFIRM_REMOVE_SOUND = 10253;
constexpr UINT IDS_SOUND_OFF_MAP = 10453;
constexpr UINT IDS_SOUND_VALUE_RANGE = 10454;

// The most characters of a custom sound's name and file path.
constexpr std::size_t kSoundNameChars = 31;
constexpr std::size_t kSoundFileChars = 63;

// The values of the sound page, as the record holds them.
struct TSoundValues {
    int flag = 0;  // check box: 0 or 1
    int from = 10; // lower bound of the range (modes 2)
    int to = 30;   // upper bound of the range
    int mode = 1;  // 0, 1 or 2
    int value = 20;
    std::string file;
};

class CCustomSoundsModel {
public:
    explicit CCustomSoundsModel(CQuorEditDoc& doc) : m_doc(doc) {}

    std::size_t Count() const;
    CSoundObj* At(std::size_t index) const;
    int IndexOf(const CSoundObj* sound) const;

    // The name of a new sound: the prefix and the running count's four
    // digits, the count moved on past names the map has; cut to 31
    // characters.
    std::string ProposeName(const std::string& prefix) const;
    // Appends a new sound with that name and the default values; moves the
    // running count past the proposed name.
    CSoundObj* AddSound(const std::string& prefix);
    void RemoveSound(CSoundObj* sound);
    // Renames a sound: 0 when done or unchanged, else the message that
    // refuses the name (it breaks the name rule or is too long, or another
    // sound has it).
    UINT Rename(CSoundObj& sound, const std::string& name);

    static TSoundValues Values(const CSoundObj& sound);
    // Stores the sound page's values: 0 when they fit the record, else the
    // message that refuses them (nothing changes then): a number beyond its
    // field, or a file path longer than the record keeps whole.
    UINT SetValues(CSoundObj& sound, const TSoundValues& values);
    // The source: 0 a tile position, 1 a placed object.
    void SetSourceKind(CSoundObj& sound, int kind);
    // A tile position on the map: 0 when stored, IDS_SOUND_OFF_MAP when it
    // lies off the map (nothing changes).
    UINT SetPosition(CSoundObj& sound, int x, int y);
    void SetLink(CSoundObj& sound, WORD objectNumber);

private:
    unsigned FreeNumber(const std::string& prefix) const;
    CQuorEditDoc& m_doc;
};

// The entry selected when the dialog last closed (0 at start).
int& RememberedCustomSound();
