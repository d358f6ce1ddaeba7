// The values that the kingdoms dialog edits for the eight kingdoms of a map,
// one model per page: general (takes part, civilisation, kingdom value,
// names), resources (starting gold, stone, food, wood), computer players
// (script and two player flags), forbidden and initial lists, and diplomacy.
// Each page model keeps its own copy of all eight kingdoms; loading copies
// the document's values in, storing copies them back. Plain C++: the
// dialog's widgets only show these values.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/mapfile/Diplomacy.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CQuorEditDoc;
struct TAIScript;
struct TObjectDef;
struct TResourceData;

constexpr int kKingdomRows = 8;
// The longest text a 32-byte kingdom field keeps (one byte ends it).
constexpr std::size_t kKingdomFieldChars = 31;
// What the name edits and the script lists let through.
constexpr int kKingdomNameEditChars = 32;
constexpr int kKingdomScriptEditChars = 64;

enum EKingdomsPage : int {
    KPAGE_GENERAL,
    KPAGE_RESOURCES,
    KPAGE_AI,
    KPAGE_FORBIDDEN,
    KPAGE_DIPLOMACY,
    KPAGE_COUNT
};

// The text without blanks at either end.
std::string TrimBlanks(const std::string& text);

// The name and the colour number (an index of the player colour table) of
// each kingdom, which every page shows beside its row.
struct TKingdomsShown {
    std::array<std::string, kKingdomRows> names;
    std::array<int, kKingdomRows> colours{};
    void Load(const CQuorEditDoc& doc);
};

class CKingdomsGeneralModel {
public:
    static constexpr int kCivilisations = 3;
    static constexpr int kValueChoices = 5;
    struct TRow {
        int takesPart = 0;
        // Combo indexes; -1 when the stored value is none of the choices.
        int civilisation = -1;
        int value = -1;
        std::string name;
        std::string ruler;
        int colour = 0;
    };
    void Load(const CQuorEditDoc& doc);
    // Names are trimmed and cut to 31 characters. A combo without a choice
    // leaves the record's byte as it was.
    void Store(CQuorEditDoc& doc) const;
    // The civilisation (1 to 3) of a row; 0 when none is chosen.
    int Civilisation(int kingdom) const;
    std::array<TRow, kKingdomRows> rows;
};

enum EResourceKind : int { RES_GOLD, RES_STONE, RES_FOOD, RES_WOOD, RES_COUNT };

class CKingdomsResourcesModel {
public:
    enum ELevel : int { LEVEL_LOW, LEVEL_MEDIUM, LEVEL_HIGH };
    void Load(const CQuorEditDoc& doc);
    void Store(CQuorEditDoc& doc) const;
    // The kingdom's four amounts from the level of the resource data.
    void SetLevel(int kingdom, int level, const TResourceData& data);
    // The amount to the same resource of every other kingdom.
    void CopyToOtherKingdoms(int kingdom, int resource);
    // The amount to the kingdom's other three resources.
    void CopyToOtherResources(int kingdom, int resource);
    // The resource's column (all eight kingdoms) to the other three columns.
    void CopyColumnToOtherResources(int resource);
    // The kingdom's four amounts to every other kingdom.
    void CopyKingdomToOthers(int kingdom);
    // Amounts by kingdom (0 to 7) and resource.
    std::array<std::array<std::int32_t, RES_COUNT>, kKingdomRows> amounts{};
    TKingdomsShown shown;
};

class CKingdomsAIModel {
public:
    struct TChoice {
        std::string text; // the script's name, or a stored path of no script
        std::string path;
    };
    struct TRow {
        int flag0 = 0;
        int flag1 = 0;
        // The path the document holds, and the choice shown for it.
        std::string storedPath;
        int choice = -1;
    };
    // The scripts offered (the library's script list); called before Load.
    void SetScripts(const TAIScript* scripts, DWORD count);
    // Loads the flags and paths. A path that names a script selects it; a
    // path that names none is offered as a choice of its own, so that it is
    // kept unless the designer picks another script.
    void Load(const CQuorEditDoc& doc);
    // The kingdom's choices: the scripts, then its unknown stored path.
    std::vector<TChoice> Choices(int kingdom) const;
    // The path the kingdom's row stores: the chosen entry's path, or the
    // stored one when nothing is chosen.
    std::string ChosenPath(int kingdom) const;
    // The first kingdom (0 to 7) whose chosen path does not fit the record's
    // field, -1 when all fit.
    int FirstPathTooLong() const;
    // Byte 121 from the flags, byte 89 from the chosen path. A path that
    // does not fit leaves the stored path as it was (the dialog refuses
    // such a choice before it stores).
    void Store(CQuorEditDoc& doc) const;
    std::array<TRow, kKingdomRows> rows;
    TKingdomsShown shown;

private:
    std::vector<TChoice> m_scripts;
    std::array<std::string, kKingdomRows> m_unknown;
};

// The five name lists of one kingdom, in the order of EKingdomList.
class CForbiddenLists {
public:
    void Clear();
    void CopyFrom(const CForbiddenLists& other);
    std::array<std::vector<std::string>, 5> lists;
};

enum EForbiddenCategory : int { FCAT_BUILDINGS, FCAT_UNITS, FCAT_RESEARCHES, FCAT_UPGRADES, FCAT_COUNT };

// The application's definitions by category: for units and buildings one
// list per civilisation 1 to 3 and one of those common to all.
struct TKingdomDefinitionLists {
    std::array<std::vector<const TObjectDef*>, 4> units;
    std::array<std::vector<const TObjectDef*>, 4> buildings;
    std::vector<const TObjectDef*> upgrades;
    std::vector<const TObjectDef*> researches;
};
// The lists from the library's object definitions (the block the editors
// read): units have type flag 0x1 without 0x20, buildings 0x2, then
// upgrades 0x8 and researches 0x10; civilisation flags 0x80, 0x100, 0x200
// and 0x40 for the common ones.
TKingdomDefinitionLists CollectKingdomDefinitions();

struct TForbiddenCandidate {
    std::string text;      // as the list shows it
    std::string className; // as the kingdom's list stores it
};

class CKingdomsForbiddenModel {
public:
    // Which research list the research category shows.
    enum EResearchList : int { RESEARCH_INITIAL, RESEARCH_FORBIDDEN };
    void Load(const CQuorEditDoc& doc);
    void Store(CQuorEditDoc& doc) const;
    // The document list (EKingdomList) a category and research choice edit.
    static int ListOf(int category, int research);
    // The definitions offered to the kingdom in the category: for buildings
    // and units those of the kingdom's civilisation (shown by their race
    // name), then the common ones; the messiah is never offered.
    std::vector<TForbiddenCandidate> Candidates(const TKingdomDefinitionLists& defs, int category,
                                                int kingdom) const;
    // One check per candidate: whether the kingdom's list holds its class.
    std::vector<int> Checks(const std::vector<TForbiddenCandidate>& candidates, int category, int research,
                            int kingdom) const;
    // The kingdom's list becomes the checked candidates' classes in list
    // order, followed by the names it held that are no candidate here (so
    // that names of classes this game does not know are not lost).
    void SetChecks(const std::vector<TForbiddenCandidate>& candidates, const std::vector<int>& checks,
                   int category, int research, int kingdom);
    // A new civilisation for the kingdom clears its five lists; the same
    // one keeps them. True when they were cleared.
    bool SetCivilisation(int kingdom, int civilisation);
    std::array<CForbiddenLists, kKingdomRows> kingdoms;
    // Civilisations 1 to 3 (0 for none).
    std::array<int, kKingdomRows> civilisations{};
    TKingdomsShown shown;
};

enum EDiplomacyRelation : int { RELATION_ALLY, RELATION_NEUTRAL, RELATION_ENEMY };

// Bits of a relation word.
constexpr DWORD kShareVision = 0x1;
constexpr DWORD kShareResources = 0x2;
constexpr DWORD kShareUnits = 0x4;
constexpr DWORD kOwnFlag = 0x8;
constexpr DWORD kRelationEnemy = 0x10;
constexpr DWORD kRelationNeutral = 0x20;
constexpr DWORD kRelationAlly = 0x40;

class CKingdomsDiplomacyModel {
public:
    struct TRow {
        int relation = -1; // EDiplomacyRelation; -1 when the word holds none
        int vision = 0;
        int resources = 0;
        int units = 0;
    };
    void Load(const CQuorEditDoc& doc);
    void Store(CQuorEditDoc& doc) const;
    // The rows of kingdom `i` (0 to 7) towards every kingdom j, from M[i][j].
    std::array<TRow, kKingdomRows> RowsOf(int i) const;
    // The shares go to M[i][j] only; the relation to both M[i][j] and
    // M[j][i]. A row without a relation keeps the relation bits. Row i
    // itself is not stored.
    void StoreRows(int i, const std::array<TRow, kKingdomRows>& rows);
    bool OwnFlag(int i) const;
    void SetOwnFlag(int i, bool on);
    // What choosing a relation does to a row's shares: an ally shares its
    // vision only; neutral and enemy share nothing.
    static void ChooseRelation(TRow& row, int relation);
    TDiplomacy matrix;
    TKingdomsShown shown;
};

// The five pages' models with the rules between them.
class CKingdomsModel {
public:
    void SetScripts(const TAIScript* scripts, DWORD count) { ai.SetScripts(scripts, count); }
    void Load(const CQuorEditDoc& doc);
    // Stores every page and marks the document modified.
    void Store(CQuorEditDoc& doc) const;
    // After the General page was left: its names and colours go to the
    // other pages; a kingdom whose civilisation changed loses its forbidden
    // and initial lists.
    void GeneralChanged();
    CKingdomsGeneralModel general;
    CKingdomsResourcesModel resources;
    CKingdomsAIModel ai;
    CKingdomsForbiddenModel forbidden;
    CKingdomsDiplomacyModel diplomacy;
};

// What the kingdoms dialog remembers for the rest of the run.
struct TKingdomsDialogMemory {
    int page = KPAGE_GENERAL;
    int category = FCAT_BUILDINGS;
    int forbiddenKingdom = 0;
    int research = 0;
    int diplomacyKingdom = 0;
};
TKingdomsDialogMemory& KingdomsDialogMemory();
