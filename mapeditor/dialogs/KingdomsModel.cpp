/*
 * Moves the values of eight kingdoms between a map document and editable copies, and applies the
 * rules for changing those copies. Load turns record bytes, name lists and the relation matrix
 * into rows of 0/1 flags and choice indexes; Store turns them back, and a general combo or a
 * relation without a choice leaves the stored value alone. Kingdoms count from 0 in the models and
 * in the document's lists and matrix, but from 1 in its record and name calls, hence the many k +
 * 1. SetScripts has to run before Load, and GeneralChanged after an edit of the general rows and
 * before Store, because the other pages hold copies of the names, colours and civilisations.
 */
#include "mapeditor/dialogs/KingdomsModel.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Kingdom record fields this dialog alone reads.
constexpr std::size_t kScriptPathOffset = 89;
// The path fills bytes 89 to 120, so it ends right before the flags in byte 121 and the kingdom
// value in byte 122. A wider field would overwrite both.
constexpr std::size_t kScriptPathField = 32;
constexpr std::size_t kKingdomValueOffset = 122;
// The messiah is placed by the game, never forbidden.
constexpr WORD kMessiahClass = 38;

// A field filled to its last byte has no ending zero, so strnlen stops the read at the field's
// size.
std::string FieldText(const BYTE* field, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// Zero-fills the field and copies at most its size - 1 characters.
void PutField(BYTE* field, std::size_t size, const std::string& text) {
    // Clearing first removes the tail of a longer old text and leaves the last byte zero as the
    // terminator. The size must be at least 1, or size - 1 wraps around.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Trims before it cuts, so that leading blanks do not use up any of the 31 characters.
std::string StoredName(const std::string& text) {
    std::string name = TrimBlanks(text);
    if (name.size() > kKingdomFieldChars)
        name.resize(kKingdomFieldChars);
    return name;
}

bool Valid(int kingdom) {
    return kingdom >= 0 && kingdom < kKingdomRows;
}

// Script paths and class names match without regard to case, so "Abc" and "ABC" count as one
// entry.
bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

std::string TrimBlanks(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && blank(text[first]))
        ++first;
    // The test against first stops this loop on a text of blanks alone: there first has already
    // reached end, and the result is empty.
    while (end > first && blank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

// Takes a snapshot of the names and colours. Later edits on the general page reach it through
// CKingdomsModel::GeneralChanged.
void TKingdomsShown::Load(const CQuorEditDoc& doc) {
    for (int k = 0; k < kKingdomRows; ++k) {
        names[k] = doc.GetKingdomName(k + 1);
        colours[k] = doc.KingdomRecord(k + 1)[KREC_NUMBER];
    }
}

// ---- General ----

void CKingdomsGeneralModel::Load(const CQuorEditDoc& doc) {
    for (int k = 0; k < kKingdomRows; ++k) {
        const BYTE* r = doc.KingdomRecord(k + 1);
        TRow& row = rows[k];
        row.takesPart = r[KREC_TAKES_PART] != 0 ? 1 : 0;
        // The record counts civilisations from 1 and the combo from 0: byte 1 gives index 0, byte
        // 3 gives index 2, while bytes 0 and 4 fall outside and give -1.
        const int civilisation = int(r[KREC_CIVILISATION]) - 1;
        row.civilisation = civilisation >= 0 && civilisation < kCivilisations ? civilisation : -1;
        const int value = r[kKingdomValueOffset];
        row.value = value < kValueChoices ? value : -1;
        row.name = doc.GetKingdomName(k + 1);
        row.ruler = doc.GetRulerName(k + 1);
        row.colour = r[KREC_NUMBER];
    }
}

void CKingdomsGeneralModel::Store(CQuorEditDoc& doc) const {
    for (int k = 0; k < kKingdomRows; ++k) {
        BYTE* r = doc.KingdomRecord(k + 1);
        const TRow& row = rows[k];
        // A record byte holds the colour, so only the low 8 bits of the number are kept.
        r[KREC_NUMBER] = BYTE(row.colour);
        r[KREC_TAKES_PART] = row.takesPart != 0 ? 1 : 0;
        // Index -1 stands for a byte that Load could not map to a choice. Skipping the write keeps
        // that byte, where writing -1 + 1 would turn it into 0.
        if (row.civilisation >= 0 && row.civilisation < kCivilisations)
            r[KREC_CIVILISATION] = BYTE(row.civilisation + 1);
        if (row.value >= 0 && row.value < kValueChoices)
            r[kKingdomValueOffset] = BYTE(row.value);
        doc.SetKingdomName(k + 1, StoredName(row.name));
        doc.SetRulerName(k + 1, StoredName(row.ruler));
    }
}

int CKingdomsGeneralModel::Civilisation(int kingdom) const {
    if (!Valid(kingdom))
        return 0;
    const int index = rows[kingdom].civilisation;
    // Turns the combo index back into the record's numbering, so index 2 gives 3. The 0 for no
    // choice is what GeneralChanged tests for.
    return index >= 0 && index < kCivilisations ? index + 1 : 0;
}

// ---- Resources ----

void CKingdomsResourcesModel::Load(const CQuorEditDoc& doc) {
    // The amounts are 32-bit little-endian numbers in a row from KREC_GOLD, in the order of
    // EResourceKind: food has index 2 and lies 8 bytes after gold. Reordering that enum would mix
    // up the stored resources.
    for (int k = 0; k < kKingdomRows; ++k)
        for (int i = 0; i < RES_COUNT; ++i)
            amounts[k][i] = std::int32_t(LoadLE32(doc.KingdomRecord(k + 1) + KREC_GOLD + 4 * i));
    shown.Load(doc);
}

void CKingdomsResourcesModel::Store(CQuorEditDoc& doc) const {
    for (int k = 0; k < kKingdomRows; ++k)
        for (int i = 0; i < RES_COUNT; ++i)
            StoreLE32(doc.KingdomRecord(k + 1) + KREC_GOLD + 4 * i, std::uint32_t(amounts[k][i]));
}

void CKingdomsResourcesModel::SetLevel(int kingdom, int level, const TResourceData& data) {
    if (!Valid(kingdom))
        return;
    // A level other than low or high takes the medium amounts.
    const std::int32_t* values = level == LEVEL_LOW    ? data.low
                                 : level == LEVEL_HIGH ? data.high
                                                       : data.medium;
    for (int i = 0; i < RES_COUNT; ++i)
        amounts[kingdom][i] = values[i];
}

void CKingdomsResourcesModel::CopyToOtherKingdoms(int kingdom, int resource) {
    if (!Valid(kingdom) || resource < 0 || resource >= RES_COUNT)
        return;
    // The loop also passes the source row, where it assigns the amount to itself and changes
    // nothing.
    for (auto& row : amounts)
        row[resource] = amounts[kingdom][resource];
}

void CKingdomsResourcesModel::CopyToOtherResources(int kingdom, int resource) {
    if (!Valid(kingdom) || resource < 0 || resource >= RES_COUNT)
        return;
    amounts[kingdom].fill(amounts[kingdom][resource]);
}

void CKingdomsResourcesModel::CopyColumnToOtherResources(int resource) {
    if (resource < 0 || resource >= RES_COUNT)
        return;
    // Each kingdom spreads its own amount over its row, so the kingdoms stay different from one
    // another.
    for (auto& row : amounts)
        row.fill(row[resource]);
}

void CKingdomsResourcesModel::CopyKingdomToOthers(int kingdom) {
    if (!Valid(kingdom))
        return;
    // The row is copied out first because fill overwrites all rows, the source among them.
    const auto source = amounts[kingdom];
    amounts.fill(source);
}

// ---- Computer players ----

void CKingdomsAIModel::SetScripts(const TAIScript* scripts, DWORD count) {
    // Replaces the whole list; a null pointer leaves it empty. Row choices are indexes into this
    // list, so Load has to run again after a change for them to fit.
    m_scripts.clear();
    for (DWORD i = 0; scripts != nullptr && i < count; ++i)
        m_scripts.push_back(
            {FieldText(reinterpret_cast<const BYTE*>(scripts[i].name), sizeof scripts[i].name),
             FieldText(reinterpret_cast<const BYTE*>(scripts[i].path), sizeof scripts[i].path)});
}

void CKingdomsAIModel::Load(const CQuorEditDoc& doc) {
    for (int k = 0; k < kKingdomRows; ++k) {
        const BYTE* r = doc.KingdomRecord(k + 1);
        TRow& row = rows[k];
        // Bit 0 and bit 1 of the byte become the two flags. The other six bits are not kept here;
        // Store takes them from the record again.
        row.flag0 = (r[KREC_VALUE121] & 1) != 0 ? 1 : 0;
        row.flag1 = (r[KREC_VALUE121] & 2) != 0 ? 1 : 0;
        row.storedPath = FieldText(r + kScriptPathOffset, kScriptPathField);
        // The first script with the same path wins when several share it.
        const auto found = std::find_if(m_scripts.begin(), m_scripts.end(),
                                        [&](const TChoice& c) { return SameName(c.path, row.storedPath); });
        m_unknown[k].clear();
        if (found != m_scripts.end()) {
            row.choice = int(found - m_scripts.begin());
        } else if (!TrimBlanks(row.storedPath).empty()) {
            m_unknown[k] = row.storedPath;
            // One past the last script is the place where Choices appends the unknown path. With 5
            // scripts the choice is 5, so the two methods must keep the same order.
            row.choice = int(m_scripts.size());
        } else {
            // A blank stored path selects the first script, and Store then writes that script's
            // path even if the row was not touched. With no scripts the choice is -1, and
            // ChosenPath falls back to the stored text.
            row.choice = m_scripts.empty() ? -1 : 0;
        }
    }
    shown.Load(doc);
}

std::vector<CKingdomsAIModel::TChoice> CKingdomsAIModel::Choices(int kingdom) const {
    std::vector<TChoice> choices = m_scripts;
    if (Valid(kingdom) && !m_unknown[kingdom].empty())
        choices.push_back({m_unknown[kingdom], m_unknown[kingdom]});
    return choices;
}

std::string CKingdomsAIModel::ChosenPath(int kingdom) const {
    if (!Valid(kingdom))
        return {};
    const TRow& row = rows[kingdom];
    // The index is looked up in the same list the kingdom is offered, so it may point at a script
    // or at the kingdom's unknown path.
    const std::vector<TChoice> choices = Choices(kingdom);
    if (row.choice < 0 || row.choice >= int(choices.size()))
        return row.storedPath;
    return choices[row.choice].path;
}

// Measures the trimmed path just as Store does, so a kingdom reported here is one whose path Store
// would skip. Call it before Store to be able to refuse the choice.
int CKingdomsAIModel::FirstPathTooLong() const {
    for (int k = 0; k < kKingdomRows; ++k)
        if (TrimBlanks(ChosenPath(k)).size() > kKingdomFieldChars)
            return k;
    return -1;
}

void CKingdomsAIModel::Store(CQuorEditDoc& doc) const {
    for (int k = 0; k < kKingdomRows; ++k) {
        BYTE* r = doc.KingdomRecord(k + 1);
        const TRow& row = rows[k];
        // Replaces the two low bits and keeps the rest: a byte of 0xF6 with flag0 set and flag1
        // clear becomes 0xF4 | 1 = 0xF5.
        r[KREC_VALUE121] = BYTE((r[KREC_VALUE121] & ~3) | (row.flag0 ? 1 : 0) | (row.flag1 ? 2 : 0));
        const std::string path = TrimBlanks(ChosenPath(k));
        // PutField would cut a longer path without notice and so store the path of no script; the
        // test keeps the old one instead.
        if (path.size() <= kKingdomFieldChars)
            PutField(r + kScriptPathOffset, kScriptPathField, path);
    }
}

// ---- Forbidden and initial lists ----

void CForbiddenLists::Clear() {
    for (auto& list : lists)
        list.clear();
}

void CForbiddenLists::CopyFrom(const CForbiddenLists& other) {
    // Without this test, copying a set onto itself would clear the lists before they are read.
    if (&other == this)
        return;
    Clear();
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i].insert(lists[i].end(), other.lists[i].begin(), other.lists[i].end());
}

// The result points into the g_pObjDef array and copies nothing, so it must not be used after that
// array is released or replaced.
TKingdomDefinitionLists CollectKingdomDefinitions() {
    TKingdomDefinitionLists out;
    if (g_pObjDef == nullptr)
        return out;
    // The definitions are read from the second block of the array; the first kObjDefsPerBlock
    // entries are passed over.
    const TObjectDef* block = g_pObjDef + kObjDefsPerBlock;
    for (WORD i = 0; i < g_wObjDefCount && i < kObjDefsPerBlock; ++i) {
        const TObjectDef* def = block + i;
        if (def->classId == 0)
            continue;
        const WORD type = def->flags;
        // The flags are tested one by one, so a definition can land in several lists: type 0x181
        // is a unit that goes to lists 0 and 1, for civilisations 1 and 2. One with none of the
        // four flags lands in no list.
        const auto sort = [&](std::array<std::vector<const TObjectDef*>, 4>& lists) {
            if (type & 0x80)
                lists[0].push_back(def);
            if (type & 0x100)
                lists[1].push_back(def);
            if (type & 0x200)
                lists[2].push_back(def);
            if (type & 0x40)
                lists[3].push_back(def);
        };
        // The category tests run in order and the first match wins. A definition with 0x1 and 0x20
        // is not taken as a unit, but can still match a later category.
        if ((type & 0x1) && !(type & 0x20))
            sort(out.units);
        else if (type & 0x2)
            sort(out.buildings);
        else if (type & 0x8)
            out.upgrades.push_back(def);
        else if (type & 0x10)
            out.researches.push_back(def);
    }
    return out;
}

void CKingdomsForbiddenModel::Load(const CQuorEditDoc& doc) {
    for (int k = 0; k < kKingdomRows; ++k) {
        for (int list = 0; list < LIST_COUNT; ++list)
            kingdoms[k].lists[list] = doc.m_lists[k][list];
        const int civilisation = doc.KingdomRecord(k + 1)[KREC_CIVILISATION];
        civilisations[k] = civilisation >= 1 && civilisation <= 3 ? civilisation : 0;
    }
    shown.Load(doc);
}

// Writes the name lists alone. The civilisations held here serve to choose candidates and are
// stored by the general page.
void CKingdomsForbiddenModel::Store(CQuorEditDoc& doc) const {
    for (int k = 0; k < kKingdomRows; ++k)
        for (int list = 0; list < LIST_COUNT; ++list)
            doc.m_lists[k][list] = kingdoms[k].lists[list];
}

// The research choice matters for the research category alone. A category outside the enum falls
// to the upgrades list.
int CKingdomsForbiddenModel::ListOf(int category, int research) {
    switch (category) {
    case FCAT_BUILDINGS:
        return LIST_FORBIDDEN_BUILDINGS;
    case FCAT_UNITS:
        return LIST_FORBIDDEN_UNITS;
    case FCAT_RESEARCHES:
        return research == RESEARCH_FORBIDDEN ? LIST_FORBIDDEN_RESEARCHES : LIST_INITIAL_RESEARCHES;
    default:
        return LIST_FORBIDDEN_UPGRADES;
    }
}

std::vector<TForbiddenCandidate> CKingdomsForbiddenModel::Candidates(const TKingdomDefinitionLists& defs,
                                                                     int category, int kingdom) const {
    std::vector<TForbiddenCandidate> out;
    const auto add = [&](const TObjectDef* def, const char* text) {
        if (def == nullptr || def->classId == kMessiahClass)
            return;
        // A class without a name gets an empty className; it is still shown, but SetChecks does
        // not store it.
        const char* name = GetClass(def->classId);
        out.push_back({text, name != nullptr ? name : ""});
    };
    const auto displayName = [](const TObjectDef* def) {
        return FieldText(reinterpret_cast<const BYTE*>(def->displayName), sizeof def->displayName);
    };
    if (category == FCAT_BUILDINGS || category == FCAT_UNITS) {
        const auto& lists = category == FCAT_BUILDINGS ? defs.buildings : defs.units;
        const int civilisation = Valid(kingdom) ? civilisations[kingdom] : 0;
        // A kingdom without a civilisation is offered the common definitions alone.
        if (civilisation >= 1 && civilisation <= 3) {
            for (const TObjectDef* def : lists[civilisation - 1]) {
                const tagRaceDef* race = GetRaceDef(def, civilisation);
                std::string text = race != nullptr
                                       ? FieldText(reinterpret_cast<const BYTE*>(race->displayName),
                                                   sizeof race->displayName)
                                       : std::string();
                // The definition's own name stands in when there is no race entry or its name is
                // empty.
                if (text.empty())
                    text = displayName(def);
                add(def, text.c_str());
            }
        }
        for (const TObjectDef* def : lists[3])
            add(def, displayName(def).c_str());
    } else {
        for (const TObjectDef* def : category == FCAT_RESEARCHES ? defs.researches : defs.upgrades)
            add(def, displayName(def).c_str());
    }
    return out;
}

// The result runs parallel to the candidates, so SetChecks needs the same candidates in the same
// order. An invalid kingdom gives all zeros.
std::vector<int> CKingdomsForbiddenModel::Checks(const std::vector<TForbiddenCandidate>& candidates,
                                                 int category, int research, int kingdom) const {
    std::vector<int> checks(candidates.size(), 0);
    if (!Valid(kingdom))
        return checks;
    const std::vector<std::string>& list = kingdoms[kingdom].lists[ListOf(category, research)];
    for (std::size_t i = 0; i < candidates.size(); ++i)
        checks[i] =
            std::any_of(list.begin(), list.end(),
                        [&](const std::string& name) { return SameName(name, candidates[i].className); })
                ? 1
                : 0;
    return checks;
}

// Builds the new list apart from the old one, which is still read for names to keep. With A and X
// stored, candidates A and B and checks 0 and 1, the result is B, X: B is checked, A was offered
// but not checked, and X was not offered.
void CKingdomsForbiddenModel::SetChecks(const std::vector<TForbiddenCandidate>& candidates,
                                        const std::vector<int>& checks, int category, int research,
                                        int kingdom) {
    if (!Valid(kingdom))
        return;
    std::vector<std::string>& list = kingdoms[kingdom].lists[ListOf(category, research)];
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < candidates.size() && i < checks.size(); ++i) {
        const std::string& name = candidates[i].className;
        if (checks[i] == 0 || name.empty())
            continue;
        // A class can be offered twice, as when a definition has both a civilisation flag and the
        // common flag. It is stored once, and stays stored as long as one of its entries is
        // checked.
        if (std::none_of(stored.begin(), stored.end(),
                         [&](const std::string& s) { return SameName(s, name); }))
            stored.push_back(name);
    }
    for (const std::string& name : list) {
        const bool offered =
            std::any_of(candidates.begin(), candidates.end(),
                        [&](const TForbiddenCandidate& c) { return SameName(c.className, name); });
        if (!offered)
            stored.push_back(name);
    }
    list = std::move(stored);
}

bool CKingdomsForbiddenModel::SetCivilisation(int kingdom, int civilisation) {
    if (!Valid(kingdom) || civilisations[kingdom] == civilisation)
        return false;
    civilisations[kingdom] = civilisation;
    // The stored names were chosen from the old civilisation's definitions. SetChecks would carry
    // them along as names not offered, so they are dropped here.
    kingdoms[kingdom].Clear();
    return true;
}

// ---- Diplomacy ----

void CKingdomsDiplomacyModel::Load(const CQuorEditDoc& doc) {
    // The whole matrix is copied, so bits that the rows do not show survive a load and store.
    matrix = doc.m_diplomacy;
    shown.Load(doc);
}

void CKingdomsDiplomacyModel::Store(CQuorEditDoc& doc) const {
    doc.m_diplomacy = matrix;
}

std::array<CKingdomsDiplomacyModel::TRow, kKingdomRows> CKingdomsDiplomacyModel::RowsOf(int i) const {
    std::array<TRow, kKingdomRows> rows{};
    if (!Valid(i))
        return rows;
    for (int j = 0; j < kKingdomRows; ++j) {
        const DWORD word = matrix.relation[i][j];
        TRow& row = rows[j];
        row.vision = (word & kShareVision) != 0 ? 1 : 0;
        row.resources = (word & kShareResources) != 0 ? 1 : 0;
        row.units = (word & kShareUnits) != 0 ? 1 : 0;
        // If a word holds several relation bits, ally comes before neutral and neutral before
        // enemy. A word of 0x41 gives an ally with shared vision.
        row.relation = (word & kRelationAlly)      ? RELATION_ALLY
                       : (word & kRelationNeutral) ? RELATION_NEUTRAL
                       : (word & kRelationEnemy)   ? RELATION_ENEMY
                                                   : -1;
    }
    return rows;
}

// The relation also changes kingdom j's word, so rows that RowsOf returned earlier for j are out
// of date. Storing those would bring the old relation back; fetch them anew first.
void CKingdomsDiplomacyModel::StoreRows(int i, const std::array<TRow, kKingdomRows>& rows) {
    if (!Valid(i))
        return;
    constexpr DWORD kShares = kShareVision | kShareResources | kShareUnits;
    constexpr DWORD kRelations = kRelationAlly | kRelationNeutral | kRelationEnemy;
    for (int j = 0; j < kKingdomRows; ++j) {
        // The diagonal word carries the kingdom's own flag, which SetOwnFlag changes.
        if (j == i)
            continue;
        const TRow& row = rows[j];
        DWORD& word = matrix.relation[i][j];
        word = (word & ~kShares) | (row.vision ? kShareVision : 0) | (row.resources ? kShareResources : 0) |
               (row.units ? kShareUnits : 0);
        DWORD bit = 0;
        switch (row.relation) {
        case RELATION_ALLY:
            bit = kRelationAlly;
            break;
        case RELATION_NEUTRAL:
            bit = kRelationNeutral;
            break;
        case RELATION_ENEMY:
            bit = kRelationEnemy;
            break;
        default:
            // This continues the loop over j, not the switch: the shares above are already
            // written, while both relation words keep their bits.
            continue;
        }
        // Old relation bits are cleared before the new one is set, so one remains. Making an ally
        // of a neutral kingdom with shared vision turns 0x21 into 0x41; a word of 0x24 on the
        // other side becomes 0x44 and keeps its own share bit.
        word = (word & ~kRelations) | bit;
        DWORD& back = matrix.relation[j][i];
        back = (back & ~kRelations) | bit;
    }
}

bool CKingdomsDiplomacyModel::OwnFlag(int i) const {
    return Valid(i) && (matrix.relation[i][i] & kOwnFlag) != 0;
}

void CKingdomsDiplomacyModel::SetOwnFlag(int i, bool on) {
    if (!Valid(i))
        return;
    DWORD& word = matrix.relation[i][i];
    word = on ? (word | kOwnFlag) : (word & ~kOwnFlag);
}

// Changes the given row alone; StoreRows has to follow for the matrix to take it. The shares set
// here can still be changed before that.
void CKingdomsDiplomacyModel::ChooseRelation(TRow& row, int relation) {
    row.relation = relation;
    row.vision = relation == RELATION_ALLY ? 1 : 0;
    row.resources = 0;
    row.units = 0;
}

// ---- The whole dialog ----

void CKingdomsModel::Load(const CQuorEditDoc& doc) {
    general.Load(doc);
    resources.Load(doc);
    ai.Load(doc);
    forbidden.Load(doc);
    diplomacy.Load(doc);
}

// Writes the pages as they stand and does not call GeneralChanged, so a new civilisation would
// otherwise be stored together with the old one's lists.
void CKingdomsModel::Store(CQuorEditDoc& doc) const {
    general.Store(doc);
    resources.Store(doc);
    ai.Store(doc);
    forbidden.Store(doc);
    diplomacy.Store(doc);
    doc.SetModifiedFlag();
}

void CKingdomsModel::GeneralChanged() {
    for (int k = 0; k < kKingdomRows; ++k) {
        const auto& row = general.rows[k];
        for (TKingdomsShown* shown : {&resources.shown, &ai.shown, &forbidden.shown, &diplomacy.shown}) {
            shown->names[k] = row.name;
            shown->colours[k] = row.colour;
        }
        // A kingdom without a chosen civilisation keeps its lists.
        const int civilisation = general.Civilisation(k);
        // SetCivilisation compares with the value it holds, so calling this again without a change
        // clears nothing. Going from no civilisation to one counts as a change and clears the
        // lists.
        if (civilisation != 0)
            forbidden.SetCivilisation(k, civilisation);
    }
}

TKingdomsDialogMemory& KingdomsDialogMemory() {
    // Created at the first call and shared by all later ones. Callers get a reference, so what
    // they write is what the next dialog finds.
    static TKingdomsDialogMemory memory;
    return memory;
}
