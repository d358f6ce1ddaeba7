/*
 * Holds several small rule tables: starting resource amounts, taunts, and bonuses between attacker
 * and target classes. Resource values go straight into the caller's record, whereas taunts and
 * bonuses live in function-local state. The bonus file is expanded from groups to class lists, and
 * every attacker and target pair is stored in two parallel arrays, one for the number and one for
 * its percent mark. Both arrays are created together on loading, and queries find a cell by class
 * pair and then a slot by race pair.
 */
#include "gamedata/defs/SmallTables.h"

#include "engine/core/FatalError.h"
#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/IniRead.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// A missing key leaves the output untouched, so whatever the caller stored beforehand acts as the
// default.
void ReadInt(CHashIni* ini, const char* section, const char* key, std::int32_t& out) {
    const char* text = ini->Get(section, key);
    if (text)
        ParseIntList(text, &out, 1);
}

struct TTauntTable {
    tagTauntDef records[kMaxTauntDefs];
    int count = 0;
};

TTauntTable& Taunts() {
    static TTauntTable table;
    return table;
}

// Runs parallel to the bonus cells: the same index and race slot say whether that value is a
// percentage.
struct TBonusMarks {
    BYTE percent[kBonusMarkSlots];
};

constexpr std::size_t kBonusCells = static_cast<std::size_t>(kClassSlots) * kBonusTargets;

// The tables come from calloc, so they must be released with free and not with the default
// delete[].
struct TFreeBlock {
    void operator()(void* block) const { std::free(block); }
};

// A table of `kBonusCells` clear records, zeroed by the system as its pages
// are first touched: most of its 37,000 cells stay clear.
template <class TRecord> std::unique_ptr<TRecord[], TFreeBlock> NewClearTable() {
    std::unique_ptr<TRecord[], TFreeBlock> table(
        static_cast<TRecord*>(std::calloc(kBonusCells, sizeof(TRecord))));
    if (!table)
        throw std::bad_alloc();
    return table;
}

// Both pointers are null until loading and after freeing. They share one index, attacker id *
// kBonusTargets + target id, so they must be replaced together.
struct TBonusState {
    // kClassSlots x kBonusTargets each, when loaded.
    std::unique_ptr<TBonusCell[], TFreeBlock> cells;
    std::unique_ptr<TBonusMarks[], TFreeBlock> marks;
};

TBonusState& Bonus() {
    static TBonusState state;
    return state;
}

// Races 1 to 3 become 0 to 2; any other value is treated as race 1.
int RaceSlot(int race) {
    return race >= 1 && race <= 3 ? race - 1 : 0;
}

struct TBonusItem {
    WORD id;
    // Otherwise a slot from 0 to 2, already zero-based unlike the race numbers that GetBonus
    // takes.
    int race; // -1 all three
};

// Splits a class list; an item that names no class ends it.
std::vector<TBonusItem> ParseBonusList(const std::string& text) {
    std::vector<TBonusItem> items;
    std::size_t pos = 0;
    // Lets the position equal the length, so a trailing separator yields one empty item, which
    // ends the list. Without one, the position moves past the length and the loop stops.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(",;", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t first = item.find_first_not_of(" \t");
        if (first == std::string::npos)
            break;
        item.erase(0, first);
        int race = -1;
        // A race prefix is one letter followed by a space, so "archer" is not mistaken for one. "E
        // Knight, Archer" gives Knight with race 0 and Archer with -1, provided both names are
        // known classes.
        if (item.size() > 2 && item[1] == ' ') {
            switch (item[0]) {
            case 'e':
            case 'E':
                race = 0;
                break;
            case 'r':
            case 'R':
                race = 1;
                break;
            case 'a':
            case 'A':
                race = 2;
                break;
            default:
                break;
            }
            if (race >= 0)
                item.erase(0, 2);
        }
        const std::size_t last = item.find_last_not_of(" \t");
        // Covers an item that has only blanks left once its prefix is removed; it becomes empty
        // instead of using npos as a length.
        item.resize(last == std::string::npos ? 0 : last + 1);
        const WORD id = GetClass(item.c_str());
        if (!id)
            break;
        items.push_back({id, race});
    }
    return items;
}

// A name with no entry under "groups" is taken as the class list itself, so sections and keys may
// hold either form. The returned string is a copy.
std::string ExpandGroup(CHashIni* ini, const char* name) {
    const char* group = ini->Get("groups", name);
    return group ? group : name;
}

// Needs both tables allocated. A race of -1 matches all three, so two unrestricted items fill nine
// slots, and one restricted side leaves three. A later entry for the same slot overwrites the
// earlier one.
void StoreBonus(const TBonusItem& attacker, const TBonusItem& target, std::int16_t value, BYTE percent) {
    if (target.id >= kBonusTargets || attacker.id >= kClassSlots) {
        DefsDebugText("Bonus for classes %u and %u lies outside the table\n", attacker.id, target.id);
        return;
    }
    const std::size_t index = static_cast<std::size_t>(attacker.id) * kBonusTargets + target.id;
    TBonusCell& cell = Bonus().cells[index];
    TBonusMarks& marks = Bonus().marks[index];
    for (int i = 0; i < 3; ++i) {
        if (attacker.race >= 0 && attacker.race != i)
            continue;
        for (int j = 0; j < 3; ++j) {
            if (target.race >= 0 && target.race != j)
                continue;
            // Rows are attacker races and columns target races: attacker slot 2 against target
            // slot 0 is 2 * 3 + 0 = 6. GetBonus must use the same layout.
            cell.value[i * 3 + j] = value;
            marks.percent[i * 3 + j] = percent;
        }
    }
}

} // namespace

void LoadResourceData(TResourceData* data) {
    if (!data)
        return;
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\Res.ini", &error));
    if (!ini) {
        // A file that is not there reports its error value: the record stays
        // as it is. Only an open that fails without saying why is reported.
        if (!error)
            RaiseMissingFileError("ResourcesFill.ini");
        return;
    }
    // Each value is optional, so a partial file changes only the fields it names.
    CHashIni* i = ini.get();
    // The order here fixes the array positions: index 0 is gold and index 3 is wood in all four
    // arrays.
    const char* const kinds[4] = {"gold", "stone", "food", "wood"};
    for (int k = 0; k < 4; ++k) {
        ReadInt(i, "Low", kinds[k], data->low[k]);
        ReadInt(i, "Medium", kinds[k], data->medium[k]);
        ReadInt(i, "High", kinds[k], data->high[k]);
        ReadInt(i, "TreasuryItem", kinds[k], data->treasury[k]);
    }
    ReadInt(i, "Others", "golden rocks", data->goldenRocks);
    ReadInt(i, "Others", "rocks", data->rocks);
    ReadInt(i, "Others", "fish patch", data->fishPatch);
    ReadInt(i, "ResItem", "amount", data->resItemAmount);
    ReadInt(i, "WeaponItem", "attack", data->weaponAttack);
    ReadInt(i, "ArmourItem", "defence", data->armourDefence);
    ReadInt(i, "PotionItem", "attack", data->potionAttack);
    ReadInt(i, "PotionItem", "defence", data->potionDefence);
    ReadInt(i, "PotionItem", "health", data->potionHealth);
    ReadInt(i, "PotionItem", "exp", data->potionExp);
    ReadInt(i, "PotionItem", "manna", data->potionManna);
}

int LoadTauntDefs() {
    return 0;
}

tagTauntDef* FindTauntDef(const char* name) {
    if (!name || !*name)
        return nullptr;
    TTauntTable& t = Taunts();
    // Compares without regard to case, within the records in use, and returns the first match.
    for (int i = 0; i < t.count; ++i)
        if (StrCompareNoCase(t.records[i].name, name) == 0)
            return &t.records[i];
    return nullptr;
}

void FreeTauntDefs() {
    TTauntTable& t = Taunts();
    std::memset(t.records, 0, sizeof(t.records));
    t.count = 0;
}

int GetTauntDefCount() {
    return Taunts().count;
}

int LoadBonusTable() {
    TBonusState& state = Bonus();
    // Fresh tables replace the old ones before the file is opened, so earlier bonuses are gone
    // even when it is missing; lookups then succeed with zeros.
    state.cells = NewClearTable<TBonusCell>();
    state.marks = NewClearTable<TBonusMarks>();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\bonus.ini", nullptr));
    if (!ini)
        return 0;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s)) {
        const char* sectionName = ini->GetSectionName(s);
        // This section only defines lists for ExpandGroup and holds no bonuses of its own.
        if (StrCompareNoCase(sectionName, "groups") == 0)
            continue;
        const std::vector<TBonusItem> attackers = ParseBonusList(ExpandGroup(ini.get(), sectionName));
        for (tagKey* k = ini->GetFirstKey(s); k; k = ini->GetNextKey(k)) {
            const char* keyName = ini->GetKeyName(k);
            if (!keyName || !*keyName)
                continue;
            const std::vector<TBonusItem> targets = ParseBonusList(ExpandGroup(ini.get(), keyName));
            const char* valueText = ini->GetKeyValue(k);
            // Starts at zero for each key so that a number from the previous key cannot carry
            // over.
            std::int32_t value = 0;
            ParseIntList(valueText, &value, 1);
            const std::string v = valueText ? valueText : "";
            const std::size_t last = v.find_last_not_of(" \t");
            // The mark is taken from the last character that is not a blank, so "25% " still
            // counts as a percentage while "25" does not.
            const BYTE percent = last != std::string::npos && v[last] == '%' ? 1 : 0;
            for (const TBonusItem& a : attackers)
                for (const TBonusItem& t : targets)
                    StoreBonus(a, t, static_cast<std::int16_t>(value), percent);
        }
    }
    return 0;
}

void FreeBonusTable() {
    Bonus().cells.reset();
    Bonus().marks.reset();
}

// The outputs are cleared first, so a false return still leaves them defined as zero. False means
// no table or an id out of range; a pair without a bonus returns true with zeros.
bool GetBonus(WORD attacker, WORD target, int attackerRace, int targetRace, std::int16_t& value,
              BYTE& percent) {
    value = 0;
    percent = 0;
    const TBonusState& state = Bonus();
    if (!state.cells || attacker >= kClassSlots || target >= kBonusTargets)
        return false;
    const std::size_t index = static_cast<std::size_t>(attacker) * kBonusTargets + target;
    // Attacker race 3 against target race 2 reads slot 2 * 3 + 1 = 7, matching how StoreBonus
    // wrote it.
    const int slot = RaceSlot(attackerRace) * 3 + RaceSlot(targetRace);
    value = state.cells[index].value[slot];
    percent = state.marks[index].percent[slot];
    return true;
}

// Gives direct access to the cells, with kBonusTargets of them per row. The table keeps ownership,
// so the pointer is invalid after FreeBonusTable or another load. Without a table the result is
// null and the row count 0.
TBonusCell* GetBonusCells(int* rows) {
    TBonusState& state = Bonus();
    if (rows)
        *rows = state.cells ? kClassSlots : 0;
    return state.cells.get();
}
