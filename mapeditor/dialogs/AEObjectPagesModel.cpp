/*
 * Works out what the pages show and store, with no window involved. BuildClassList turns the
 * object definitions into combo box entries, and FindClassItem finds a selector's entry in such a
 * list by position or by the packed class and race. The owner functions convert between flag bits
 * and check boxes. The rest names placed objects and does the area arithmetic in tiles, writing
 * into the caller's CAEArea.
 */
#include "mapeditor/dialogs/AEObjectPagesModel.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <cstdio>
#include <cstring>

namespace {

// A fixed text field up to its first zero byte.
std::string Field(const char* field, std::size_t size) {
    // A field filled to its last byte has no zero, so strnlen ends the read at the field's size.
    return std::string(field, strnlen(field, size));
}

std::string Text(std::string (*resource)(DWORD id), DWORD id) {
    return resource != nullptr ? resource(id) : std::string();
}

} // namespace

std::vector<TClassItem> BuildClassList(WORD mask, bool panel, std::string (*resource)(DWORD id)) {
    std::vector<TClassItem> items;
    if (panel) {
        const auto group = [&](const std::string& text, WORD data) {
            items.push_back({"[" + text + "]", data});
        };
        group(QuorGetString("quoredit", "any", 0), kClassGroupAny);
        group(Text(resource, IDS_GROUP_UNITS), kClassGroup10053);
        group(QuorGetString("quoredit", "military_units", 0), kClassGroupMilitary);
        group(Text(resource, IDS_GROUP_BUILDINGS), kClassGroup10052);
    }
    // Without loaded definitions the list holds just the groups, or nothing when `panel` is false.
    if (g_pObjDef == nullptr)
        return items;
    // The block FindObjectDef (class, 1) reads, as everywhere in the editor.
    const TObjectDef* block = g_pObjDef + kObjDefsPerBlock;
    for (WORD i = 0; i < g_wObjDefCount && i < kObjDefsPerBlock; ++i) {
        const TObjectDef* def = block + i;
        if (def->classId == 0 || (def->flags & mask) == 0 || (panel && (def->flags & OBJDEF_ANIMAL)))
            continue;
        // One definition can give several entries: one per race flag, then one without a race for
        // OBJDEF_COMM. Class 5 with race 2 packs to 5 + (2 << 16) = 0x20005, which FindClassItem
        // splits again.
        const WORD raceFlags[kRaceCount] = {OBJDEF_EURO, OBJDEF_ARAB, OBJDEF_ASIA};
        for (int race = 1; race <= kRaceCount; ++race) {
            if (!(def->flags & raceFlags[race - 1]))
                continue;
            std::string name = Field(def->race[race - 1].displayName, sizeof def->race[race - 1].displayName);
            if (name.empty())
                name = Field(def->displayName, sizeof def->displayName);
            items.push_back({name + " (" + Text(resource, IDS_CLASS_RACE_1 + race - 1) + ")",
                             DWORD(def->classId) + (DWORD(race) << 16)});
        }
        if (def->flags & OBJDEF_COMM)
            items.push_back({Field(def->displayName, sizeof def->displayName), def->classId});
    }
    return items;
}

int FindClassItem(const std::vector<TClassItem>& items, int listIndex, WORD classId, int race) {
    // An index out of range gives -1 at once; the class and race are not tried.
    if (listIndex != -1)
        return listIndex >= 0 && listIndex < static_cast<int>(items.size()) ? listIndex : -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if ((items[i].data & 0xFFFF) == classId && (items[i].data >> 16) == static_cast<DWORD>(race))
            return static_cast<int>(i);
    return -1;
}

std::array<int, 10> OwnerChecks(WORD ownerFlags) {
    std::array<int, 10> checks{};
    for (int bit = 0; bit < 10; ++bit)
        checks[bit] = (ownerFlags >> bit) & 1;
    return checks;
}

// Bits 10 to 15 have no box, so a round trip through OwnerChecks drops them: 0x0401 comes back as
// 0x0001.
WORD OwnerFlags(const std::array<int, 10>& checks) {
    WORD flags = 0;
    for (int bit = 0; bit < 10; ++bit)
        if (checks[bit])
            flags = static_cast<WORD>(flags | (1u << bit));
    return flags;
}

std::string PlacedObjectLabel(const CQuorEditDoc& doc, WORD number, const std::string& none,
                              const std::string& missing) {
    if (number == 0)
        return none;
    // A map may name an object that is gone (or was never placed): the
    // number is shown, never a name read through a null object.
    if (const CVisualObj* obj = doc.FindObjectByNumber(number))
        return obj->GetName();
    return missing + " " + std::to_string(number);
}

std::string CornerText(int x, int y) {
    char text[32];
    std::snprintf(text, sizeof text, "%d, %d", x, y);
    return text;
}

bool GiveEmptyAreaOneTile(CAEArea& area, int centreColumn, int centreRow) {
    if (area.right > 0 && area.lower > 0)
        return false;
    area.left = centreColumn;
    area.top = centreRow;
    area.right = centreColumn + 1;
    area.lower = centreRow + 1;
    return true;
}

void CentreAreaOn(CAEArea& area, int centreColumn, int centreRow) {
    // The size is taken before the edges move. Columns 10 to 15 centred on 20 give w = 5, left =
    // 20 - 2 = 18 and right = 23; with w = 0 they become 20 and 21.
    const int w = area.right - area.left;
    const int h = area.lower - area.top;
    area.left = centreColumn - w / 2;
    area.top = centreRow - h / 2;
    area.right = w > 0 ? area.left + w : area.left + 1;
    area.lower = h > 0 ? area.top + h : area.top + 1;
}

int CentreTile(int low, int high) {
    // Half the sum is the middle and a tile is 32 pixels, hence 64: 320 and 960 give 1280 / 64 =
    // 20.
    return (low + high) / 64;
}
