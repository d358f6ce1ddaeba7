// Loading the object definitions: the class files of DATA\objects\, the
// tab-separated tables, the research files and the tech trees.
#include "engine/core/StringUtil.h"
#include "compat/DataPath.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IniRead.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fills the object definition table in every block and links it to orders, menus and drawings.
// LoadObjectDefs drives the work: ParseObjectFile reads a class file into block 0,
// CopyParsedObjectDef repeats it in the other blocks, then table rows, research sections and tech
// trees change or extend what is there. A definition has the same index in every block, and
// g_wObjDefCount is the one count they share, raised only once all blocks hold the new definition.
// Steps find earlier results by class id or name, so their order matters. Race numbers run from 1,
// while the race parts of a definition are indexed from 0.
const char* const kRaceSections[4] = {"comm", "euro", "arab", "asia"};
// Runs parallel to kRaceSections: flag r is set when section r is present. Entry 0 is the common
// section; entries 1 to 3 belong to race parts 0 to 2.
const WORD kRaceFlags[4] = {OBJDEF_COMM, OBJDEF_EURO, OBJDEF_ARAB, OBJDEF_ASIA};
// Indexed by race part and appended to the class name to find a name for one race: class "mill"
// looks up "mill e" for part 0.
const char* const kRaceLetters[3] = {" e", " r", " a"};

// Indexed by picture slot, so the order must match the slot constants. Slots 0 and 1 both read the
// key "image" and start with the same drawing.
const char* const kPictureKeys[kPictureSlots] = {
    "image",        "image",         "image_idle",  "image_idle2",     "image_attack",    "image_attack2",
    "image_spell",  "image_capture", "image_build", "image_dig",       "image_chop",      "image_die",
    "image_murder", "image_mine",    "image_milk",  "image_carrymilk", "image_carrymeat", "image_c"};
// Indexed by the SND_ constants. A new sound needs its key here at the same position, as an entry
// without one would be a null key.
const char* const kSoundKeys[SND_COUNT] = {"sound_create", "sound_select", "sound_attack", "sound_die",
                                           "sound_command"};

struct TClassGroup {
    const char* name;
    WORD code;
};
// These names are tested before the class names, so a class with one of them could not be listed
// on its own in an enter or accept section.
const TClassGroup kClassGroups[] = {
    {"allunits", CLASSGROUP_ALLUNITS},    {"infantryunits", CLASSGROUP_INFANTRY},
    {"mountedunits", CLASSGROUP_MOUNTED}, {"earthunits", CLASSGROUP_EARTH},
    {"waterunits", CLASSGROUP_WATER},     {"airunits", CLASSGROUP_AIR},
};

// Lets the readers here take a const ini although Get is called on a non-const one. Callers treat
// a null result as a key that is absent.
const char* Value(const CHashIni* ini, const char* section, const char* key) {
    return const_cast<CHashIni*>(ini)->Get(section, key);
}

// Asks for one number only, and n starts at 0 so that the result is defined when the list supplies
// none.
std::int32_t Int(const CHashIni* ini, const char* section, const char* key) {
    std::int32_t n = 0;
    ParseIntList(Value(ini, section, key), &n, 1);
    return n;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The leading number of a text (blanks and a sign allowed), 0 when none.
std::int32_t LeadingNumber(const char* text) {
    // Digits are read up to the first other character: " -12abc" gives -12, "abc" gives 0.
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // The 64-bit total is held at 2147483647 after every digit, so a long run of digits can
    // neither overflow it nor wrap in the final cast. With a minus sign the lowest result is
    // -2147483647.
    std::int64_t n = 0;
    while (*text >= '0' && *text <= '9') {
        n = n * 10 + (*text++ - '0');
        if (n > 0x7FFFFFFF)
            n = 0x7FFFFFFF;
    }
    return static_cast<std::int32_t>(negative ? -n : n);
}

// Fills one race part from one section. The fields after the names are assigned whether or not
// their key exists, so a race section read after the common one replaces the part instead of
// adding to it.
void FillRacePart(const CHashIni* ini, const char* section, TObjectDef* def, int raceIndex) {
    tagRaceDef& race = def->race[raceIndex];
    const char* race2 = kRaceLetters[raceIndex];
    std::string key = def->className;
    // The part already holds the definition's own name. The text for the class replaces it, and
    // the text for class and race, looked up next, replaces both; a missing or empty text leaves
    // the name before it.
    const char* common = DefString("objects", key.c_str());
    if (common && *common)
        CopyText(race.displayName, common, sizeof(race.displayName) - 1);
    key += race2;
    const char* specific = DefString("objects", key.c_str());
    if (specific && *specific)
        CopyText(race.displayName, specific, sizeof(race.displayName) - 1);

    race.fogRange = static_cast<BYTE>(Int(ini, section, "fog_range"));
    race.minAttackRange = static_cast<BYTE>(Int(ini, section, "min_attack_range"));
    race.maxManna = static_cast<std::int16_t>(Int(ini, section, "max_manna"));
    race.holderCapacity = static_cast<std::int16_t>(Int(ini, section, "max_obj_in_holder"));
    race.popCount = static_cast<std::int16_t>(Int(ini, section, "pop_count"));
    ParseCost(Value(ini, section, "cost"), race.cost);

    for (int p = 0; p < kPictureSlots; ++p)
        race.pictures[p] = FindDrawDef(Value(ini, section, kPictureKeys[p]));
    // Without a drawing from image_c, the name of the current picture plus "_c" is tried: "tank"
    // leads to "tank_c". The result may still be null.
    if (!race.pictures[PIC_C] && race.pictures[PIC_CURRENT]) {
        std::string shadow = race.pictures[PIC_CURRENT]->name;
        shadow += "_c";
        race.pictures[PIC_C] = FindDrawDef(shadow.c_str());
    }
    for (int s = 0; s < SND_COUNT; ++s)
        race.sounds[s] = DefSound(Value(ini, section, kSoundKeys[s]));
    // Menus and orders are looked up by name here, which is why LoadObjectDefs loads both before
    // the first class file.
    race.menu = FindMenuDef(Value(ini, section, "menu"));
    race.icons[0] = race.icons[1] = DefIcon(Value(ini, section, "icon"));
    race.order = FindOrderDef(Value(ini, section, "order"));

    // Damage for a kind is sought in the section's own table, then in the shared one. For kind 3
    // of "euro" that is key "03" in "euro damage", then in "damage"; with neither, the pair is 100
    // and 0.
    const std::string damageSection = std::string(section) + " damage";
    for (int kind = 0; kind < kDamageKinds; ++kind) {
        char damageKey[12];
        std::snprintf(damageKey, sizeof(damageKey), "%02d", kind);
        const char* value = Value(ini, damageSection.c_str(), damageKey);
        if (!value)
            value = Value(ini, "damage", damageKey);
        if (!value) {
            race.damage[kind][0] = 100;
            race.damage[kind][1] = 0;
        } else {
            std::int32_t pair[2];
            ParseIntList(value, pair, 2);
            race.damage[kind][0] = static_cast<BYTE>(pair[0]);
            race.damage[kind][1] = static_cast<BYTE>(pair[1]);
        }
    }
}

// The key names form the list and their values are not read. The list pointer is passed by
// reference because AppendClass may set it, starting from null.
void ReadClassList(const CHashIni* ini, const char* section, TClassList*& list) {
    tagSection* s = const_cast<CHashIni*>(ini)->GetSection(section);
    for (tagKey* k = s ? ini->GetFirstKey(s) : nullptr; k; k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        if (!name || !*name)
            continue;
        WORD code = 0;
        for (const TClassGroup& group : kClassGroups)
            if (StrCompareNoCase(name, group.name) == 0)
                code = group.code;
        // Only a name that matched no group is looked up as a class.
        if (!code)
            code = GetClass(name);
        AppendClass(list, code);
    }
}

// Splits a tab-separated line into its fields.
std::vector<std::string> SplitFields(const char* begin, const char* end) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\t') {
            fields.push_back(field);
            field.clear();
        } else if (*p != '\r' && *p != '\n') {
            field += *p;
        }
    }
    // The last field has no tab after it and is added here. Empty fields are kept, so "a", two
    // tabs and "b" give three fields and the columns after a gap keep their numbers.
    fields.push_back(field);
    return fields;
}

// Takes off at most one quote at each end, independently, so a text with a quote on one side only
// loses that one. Quotes inside stay.
std::string StripQuotes(std::string text) {
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

// Applies the resistance pair of a buildings table row.
void ApplyResistancePair(TObjectDef* def, const tagRaceDef& race, const std::string& field) {
    const std::string text = StripQuotes(field);
    std::size_t first = text.find_first_not_of(" \t");
    // A blank field or one that starts with '*' leaves the resistance values of the class file,
    // including the range in slot 1, as they are.
    if (first == std::string::npos || text[first] == '*')
        return;
    const std::size_t split = text.find_first_of(",/");
    const std::int32_t a = LeadingNumber(text.substr(0, split).c_str());
    const bool two = split != std::string::npos;
    // A single number stands for a symmetric pair: "30" gives 30 and -30, while "10/20" or "10,20"
    // gives 10 and 20.
    const std::int32_t b = two ? LeadingNumber(text.substr(split + 1).c_str()) : -a;
    // Uses the fog range of this same row, so the caller must set race.fogRange before calling.
    def->resistance[1] = race.fogRange;
    def->resistance[2] = static_cast<std::int16_t>(a);
    def->resistance[3] = static_cast<std::int16_t>(b);
    def->hasResistance = def->resistance[2] != 0 || def->resistance[3] != 0;
}

// Changes definitions that already exist and adds none: a class name without an id, or one with no
// definition in a block, is passed over. `race` counts from 1.
void ApplyTableRow(const std::vector<std::string>& f, int race, bool buildings) {
    // f[0] is ignored, f[1] the class name, then the columns.
    if (f.size() < 2)
        return;
    const WORD id = GetClass(f[1].c_str());
    if (!id)
        return;
    // Column n is field n + 1, so column 1 is the field after the class name. A column past the
    // end of a short row reads as empty, which the number columns turn into 0. The empty string is
    // static because a reference to it is returned.
    auto column = [&](std::size_t n) -> const std::string& {
        static const std::string empty;
        return n + 1 < f.size() ? f[n + 1] : empty;
    };
    for (int b = 0; b < kObjDefBlocks; ++b) {
        TObjectDef* def = FindObjectDef(id, b);
        if (!def)
            continue;
        tagRaceDef& part = def->race[race - 1];
        // An empty cost column gives no cost: the class file's stays.
        if (column(1).find_first_not_of(" \t") != std::string::npos)
            ParseCost(column(1).c_str(), part.cost);
        // The table gives seconds and the definition holds milliseconds: 25 becomes 25000.
        part.buildTime = LeadingNumber(column(2).c_str()) * 1000;
        part.fogRange = static_cast<BYTE>(LeadingNumber(column(3).c_str()));
        part.health = static_cast<std::int16_t>(LeadingNumber(column(5).c_str()));
        if (buildings) {
            // Resistance belongs to the whole definition, not to a race part, so when several
            // building tables name a class the last one read decides this value.
            def->resistance[0] = static_cast<std::int16_t>(LeadingNumber(column(4).c_str()));
            ApplyResistancePair(def, part, column(6));
        } else {
            part.range = static_cast<BYTE>(LeadingNumber(column(4).c_str()));
            part.attack = static_cast<std::int16_t>(LeadingNumber(column(6).c_str()));
            part.defence = static_cast<std::int16_t>(LeadingNumber(column(7).c_str()));
        }
    }
}

// Fills one list of the tech tree: each key names a definition that gets the
// definitions named in its value.
void ReadTechList(const CHashIni* ini, const char* section, int block, int race, bool depend) {
    tagSection* s = const_cast<CHashIni*>(ini)->GetSection(section);
    for (tagKey* k = s ? ini->GetFirstKey(s) : nullptr; k; k = ini->GetNextKey(k)) {
        TObjectDef* def = FindObjectDef(ini->GetKeyName(k), block);
        if (!def)
            continue;
        tagRaceDef& part = def->race[race - 1];
        // Names are split at commas, blanks and tabs. "mill, farm" gives "mill", an empty piece
        // between the comma and the blank, which is skipped, and "farm".
        std::string names = ini->GetKeyValue(k) ? ini->GetKeyValue(k) : "";
        std::size_t pos = 0;
        while (pos < names.size()) {
            const std::size_t end = names.find_first_of(", \t", pos);
            const std::string name =
                names.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? names.size() : end + 1;
            if (name.empty())
                continue;
            // The lookup stays in the block of `def`, so the lists of a block point only to
            // definitions of that block. Unknown names are dropped.
            TObjectDef* other = FindObjectDef(name.c_str(), block);
            if (other)
                AppendDef(depend ? part.depend : part.required, other);
        }
    }
}

// Has the form of a ForEachDefString callback: the key is the name of a drawing, the value its
// display name. The last parameter is not needed.
void SetImageDisplayName(const char* key, const char* value, void*) {
    tagDrawDef* def = FindDrawDef(key);
    if (def)
        CopyText(def->displayName, value, sizeof(def->displayName) - 1);
}

std::vector<std::string> ListObjectFiles() {
    std::vector<std::string> paths;
    TFindRecord record;
    // The find calls return null on success. VfsFindFirst has then filled the record already,
    // hence the test at the end of the loop.
    if (VfsFindFirst(&record, "DATA\\objects") == nullptr) {
        do {
            if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY))
                paths.push_back(std::string("DATA\\objects\\") + record.pszName);
        } while (VfsFindNext(&record) == nullptr);
        VfsFindClose(&record);
    }
    // The order of the files decides the index of each definition, and which file wins when two
    // name the same class. Sorting makes it independent of the order of the search and puts equal
    // names side by side, as std::unique needs.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return StrCompareNoCase(a.c_str(), b.c_str()) < 0;
    });
    // A file found in two sources of the merged root is read once.
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const std::string& a, const std::string& b) {
                                return StrCompareNoCase(a.c_str(), b.c_str()) == 0;
                            }),
                paths.end());
    return paths;
}

} // namespace

// Reads up to two amounts, each with a letter for its resource: "500g,200w" sets cost[0] to 500
// and cost[3] to 200. All kinds are zeroed first, so those not named, or a null text, cost
// nothing.
void ParseCost(const char* text, std::int32_t cost[kResourceKinds]) {
    for (int i = 0; i < kResourceKinds; ++i)
        cost[i] = 0;
    if (!text)
        return;
    std::string s = StripQuotes(text);
    // The slash counts as the separator only when there is no comma.
    std::size_t split = s.find(',');
    if (split == std::string::npos)
        split = s.find('/');
    std::string items[2] = {s.substr(0, split),
                            split == std::string::npos ? std::string() : s.substr(split + 1)};
    for (std::string& item : items) {
        const std::size_t last = item.find_last_not_of(" \t");
        // A blank item, such as the second one of a text without a separator, changes nothing.
        if (last == std::string::npos)
            continue;
        item.resize(last + 1);
        int resource = -1;
        switch (item.back()) {
        case 'g':
        case 'G':
            resource = 0;
            break;
        case 's':
        case 'S':
            resource = 1;
            break;
        case 'f':
        case 'F':
            resource = 2;
            break;
        case 'w':
        case 'W':
            resource = 3;
            break;
        case 'm':
        case 'M':
            resource = 4;
            break;
        default:
            break;
        }
        // An amount without a known letter is ignored: "500" alone leaves every cost at 0.
        if (resource < 0)
            continue;
        item.pop_back();
        cost[resource] = LeadingNumber(item.c_str());
    }
}

// Reads one file into the slot at g_wObjDefCount and leaves raising the count to the caller, so
// the slot is not yet taken when this returns. It gives false when the ini is null, the table is
// full, the class has no id, or the block already has the class; the first file of a class
// therefore wins.
bool ParseObjectFile(const CHashIni* ini, int block) {
    if (!ini || g_wObjDefCount >= kObjDefsPerBlock)
        return false;
    char className[32];
    CopyText(className, Value(ini, "general", "class"), sizeof(className) - 1);
    const WORD id = GetClass(className);
    if (id && FindObjectDef(id, block))
        return false;
    if (!id) {
        DefsDebugText("!!! Missing object class: %s\n", className);
        return false;
    }
    // The slot must be clear at this point: flags are only OR-ed in below, and the enter and
    // accept lists are appended to.
    TObjectDef* def = ObjectDefAt(block, g_wObjDefCount);
    def->classId = id;
    std::memcpy(def->className, className, sizeof(className));

    CopyText(def->displayName, Value(ini, "general", "displayname"), sizeof(def->displayName) - 1);
    if (!def->displayName[0])
        CopyText(def->displayName, DefString("objects", className), sizeof(def->displayName) - 1);
    // Every race gets the general name first, so a race for which no section is read still has
    // one.
    for (tagRaceDef& race : def->race) {
        std::memcpy(race.displayName, def->displayName, sizeof(race.displayName));
        race.available = 1;
    }

    // The common section has to come first. It fills all three race parts, and a race section then
    // overwrites its own part; the other way round the common values would replace the special
    // ones.
    for (int r = 0; r < 4; ++r) {
        if (!const_cast<CHashIni*>(ini)->GetSection(kRaceSections[r]))
            continue;
        def->flags |= kRaceFlags[r];
        if (r == 0) {
            for (int race = 0; race < kRaceCount; ++race)
                FillRacePart(ini, kRaceSections[r], def, race);
        } else {
            FillRacePart(ini, kRaceSections[r], def, r - 1);
        }
    }
    ReadClassList(ini, "enter", def->enter);
    ReadClassList(ini, "accept", def->accept);

    std::int32_t resistance[4];
    ParseIntList(Value(ini, "general", "resistance"), resistance, 4);
    for (int i = 0; i < 4; ++i)
        def->resistance[i] = static_cast<std::int16_t>(resistance[i]);
    // Only the last two of the four values count here, as in ApplyResistancePair.
    def->hasResistance = def->resistance[2] != 0 || def->resistance[3] != 0;
    const char* terrain = Value(ini, "general", "teren");
    // The terrain is 1 when the key is absent; a key that is present gives its number, 0 included.
    def->terrain = static_cast<BYTE>(terrain ? Int(ini, "general", "teren") : 1);

    char type[200];
    const char* typeText = Value(ini, "general", "type");
    // A definition without a type is still valid: it just gets none of the flags below.
    if (!typeText)
        return true;
    CopyText(type, typeText, sizeof(type) - 1);
    for (char* c = type; *c; ++c)
        *c = FoldCase(*c);
    // The words are searched anywhere in the text and do not exclude one another, so "mounted
    // unit" sets both OBJDEF_MOUNTED and OBJDEF_UNIT.
    const std::string t = type;
    if (t.find("unit") != std::string::npos)
        def->flags |= OBJDEF_UNIT;
    if (t.find("building") != std::string::npos)
        def->flags |= OBJDEF_BUILDING;
    if (t.find("item") != std::string::npos)
        def->flags |= OBJDEF_ITEM;
    if (t.find("animal") != std::string::npos)
        def->flags |= OBJDEF_ANIMAL;
    if (t.find("mounted") != std::string::npos)
        def->flags |= OBJDEF_MOUNTED;
    if (t.find("singleinst") != std::string::npos)
        def->singleInstance = 1;
    return true;
}

// A copy of a definition just read from its file, with lists of its own (the
// lists a later step adds are still empty).
void CopyParsedObjectDef(const TObjectDef& from, TObjectDef* to) {
    std::memcpy(static_cast<void*>(to), &from, sizeof(from));
    auto copyList = [](const TClassList* list, TClassList*& own) {
        // The byte copy has left the source's pointer here. It must be cleared first, or
        // AppendClass would work on the list of the source and both definitions would share it.
        own = nullptr;
        for (std::uint32_t i = 0; list && i < list->count; ++i)
            AppendClass(own, list->items[i]);
    };
    copyList(from.enter, to->enter);
    copyList(from.accept, to->accept);
}

// Applies a table to one race, counted from 1, in all blocks. A file that does not open is passed
// over without a message, so a table is optional.
void LoadObjectTable(const char* path, int race, bool buildings) {
    TError error = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_READ_SHAREALL, &error);
    if (!file)
        return;
    const DWORD size = file->GetSize();
    std::vector<char> text;
    bool ok = size <= 16u * 1024 * 1024;
    if (ok) {
        text.resize(size);
        DWORD done = 0;
        // A short read counts as a failure, so a table is applied as a whole or not at all. An
        // empty file is fine and yields no rows.
        ok = size == 0 || (file->Read(text.data(), size, &done) == nullptr && done == size);
    }
    delete file;
    if (!ok) {
        DefsDebugText("Cannot read table %s\n", path);
        return;
    }
    const char* p = text.data();
    const char* end = p + text.size();
    // The header line.
    while (p < end && *p != '\n')
        ++p;
    while (p < end) {
        // Skips blank lines and also tabs at the start of a row, so the first field must hold some
        // text for the class name to land in f[1].
        while (p < end && (*p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if (p >= end)
            break;
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        ApplyTableRow(SplitFields(p, lineEnd), race, buildings);
        p = lineEnd;
    }
}

// Adds one definition for each section. Unlike class files, whose class must already have an id, a
// section registers its own name when it is new.
void LoadResearchFile(const char* path, WORD flags) {
    std::unique_ptr<CHashIni> ini(OpenIniFile(path, nullptr));
    if (!ini)
        return;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s)) {
        if (g_wObjDefCount >= kObjDefsPerBlock) {
            DefsDebugText("Object definition table full: %s stops at %s\n", path, ini->GetSectionName(s));
            return;
        }
        const char* name = ini->GetSectionName(s);
        // Loading the definitions again (before each game) finds the name
        // already there and keeps its id.
        WORD id = GetClass(name);
        if (!id)
            id = AddClass(name);
        if (!id)
            return;
        char displayName[32];
        CopyText(displayName, DefString("orders_names", name), sizeof(displayName) - 1);
        // The research time is in milliseconds, a 16-bit value: up to 65535 ms
        // (a value beyond either end is held there, never wrapped into a
        // time that would end the research at once).
        const std::int32_t time = std::clamp<std::int32_t>(SectionInt(ini.get(), s, "time", 0), 0, 0xFFFF);
        const std::int16_t gold = static_cast<std::int16_t>(SectionInt(ini.get(), s, "gold", 0));
        const std::int16_t wood = static_cast<std::int16_t>(SectionInt(ini.get(), s, "wood", 0));
        const std::int16_t food = static_cast<std::int16_t>(SectionInt(ini.get(), s, "food", 0));
        const std::int16_t stone = static_cast<std::int16_t>(SectionInt(ini.get(), s, "stone", 0));
        // The blocks are written directly with the same values, and the count goes up once after
        // all of them, which keeps the indexes equal across blocks.
        for (int b = 0; b < kObjDefBlocks; ++b) {
            TObjectDef* def = ObjectDefAt(b, g_wObjDefCount);
            def->classId = id;
            CopyText(def->className, name, sizeof(def->className) - 1);
            std::memcpy(def->displayName, displayName, sizeof(displayName));
            def->flags = flags;
            for (tagRaceDef& race : def->race) {
                race.buildTime = time;
                // The cost slots follow the order used by ParseCost: gold, stone, food, wood.
                race.cost[0] = gold;
                race.cost[1] = stone;
                race.cost[2] = food;
                race.cost[3] = wood;
                race.available = 1;
            }
        }
        ++g_wObjDefCount;
    }
}

// Returns 1 when the file does not open and 0 otherwise; names in it that are not found are
// skipped. A race outside 1 to kRaceCount is taken as 1.
int LoadTechTree(const char* path, int race) {
    std::unique_ptr<CHashIni> ini(OpenIniFile(path, nullptr));
    if (!ini)
        return 1;
    if (race < 1 || race > kRaceCount)
        race = 1;
    for (int b = 0; b < kObjDefBlocks; ++b) {
        ReadTechList(ini.get(), "depend", b, race, true);
        ReadTechList(ini.get(), "required", b, race, false);
        tagSection* s = ini->GetSection("forbidden");
        // The key alone marks the definition as forbidden for this race; its value is not read.
        for (tagKey* k = s ? ini->GetFirstKey(s) : nullptr; k; k = ini->GetNextKey(k)) {
            TObjectDef* def = FindObjectDef(ini->GetKeyName(k), b);
            if (def)
                def->race[race - 1].forbidden = 1;
        }
    }
    // Orders are kept neither by block nor by race, so this runs once, outside the loop. When
    // several trees name the same order, the one loaded last sets its target.
    tagSection* s = ini->GetSection("orders");
    for (tagKey* k = s ? ini->GetFirstKey(s) : nullptr; k; k = ini->GetNextKey(k)) {
        tagOrderDef* order = FindOrderDef(ini->GetKeyName(k));
        if (order)
            CopyText(order->target, ini->GetKeyValue(k), sizeof(order->target) - 1);
    }
    return 0;
}

// Rebuilds everything and can be called again, as the old definitions are freed first. An error
// from the menus returns before that, so the old definitions then stay; the checksum is 0 after
// either failure.
TError LoadObjectDefs() {
    GetObjectDefState().checksum = 0;
    // Orders go before menus because menu entries refer to them: an unknown order ends
    // LoadMenuDefs with an error.
    LoadOrderDefs();
    if (TError error = LoadMenuDefs())
        return error;
    if (g_wObjDefCount)
        FreeObjectDefs();
    if (!AllocateObjectDefs())
        return ERR_ALLOCFAIL;

    for (const std::string& path : ListObjectFiles()) {
        TError error = nullptr;
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        if (!ini)
            continue;
        if (g_wObjDefCount >= kObjDefsPerBlock) {
            DefsDebugText("Object definition table full: %s left out\n", path.c_str());
            continue;
        }
        // Every block holds the same definitions at this point: the file is
        // read into the first and the result copied into the others.
        if (!ParseObjectFile(ini.get(), 0))
            continue;
        // The new definition is still one past the count here; the count is raised only after the
        // other blocks have their copy.
        const TObjectDef* first = ObjectDefAt(0, g_wObjDefCount);
        for (int b = 1; b < kObjDefBlocks; ++b)
            CopyParsedObjectDef(*first, ObjectDefAt(b, g_wObjDefCount));
        ++g_wObjDefCount;
    }

    // Tables only change definitions that exist, so they follow the class files. The common table
    // runs after the race tables, once for each race, and its row wins where both name a class.
    LoadObjectTable("DATA\\arab buildings.txt", 2, true);
    LoadObjectTable("DATA\\asia buildings.txt", 3, true);
    LoadObjectTable("DATA\\euro buildings.txt", 1, true);
    for (int race = 1; race <= kRaceCount; ++race)
        LoadObjectTable("DATA\\comm buildings.txt", race, true);
    LoadObjectTable("DATA\\arab units.txt", 2, false);
    LoadObjectTable("DATA\\asia units.txt", 3, false);
    LoadObjectTable("DATA\\euro units.txt", 1, false);
    for (int race = 1; race <= kRaceCount; ++race)
        LoadObjectTable("DATA\\comm units.txt", race, false);

    // Research definitions must be in the table before the tech trees, which can then name them as
    // well as units and buildings.
    LoadResearchFile("DATA\\upgrades.ini", OBJDEF_UPGRADE | OBJDEF_COMM);
    LoadResearchFile("DATA\\technologies.ini", OBJDEF_TECHNOLOGY | OBJDEF_COMM);

    LoadTechTree("DATA\\techtree euro.ini", 1);
    LoadTechTree("DATA\\techtree arab.ini", 2);
    LoadTechTree("DATA\\techtree asia.ini", 3);

    ForEachDefString("images", SetImageDisplayName, nullptr);

    // Taken last, when tables, research and tech trees have made their changes.
    GetObjectDefState().checksum = ComputeObjectDefsChecksum();
    return nullptr;
}
