// The shared part of the program tests of the orders: the fixture, and
// the helpers that find places on the map of "Two Isles" and put objects
// into the world there.
#pragma once

#include "compat/VirtualKeys.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Building.h"
#include "game/buildings/Fishpatch.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/CommandIssuers.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/SyncCheck.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/Selection.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <strings.h>

namespace {

constexpr std::uint8_t kLocal = 1;
constexpr std::uint8_t kEnemy = 2;
const char* const kRacePrefixes[] = {"e", "r", "a"};

constexpr std::uint16_t kClassPeon = 1;
constexpr std::uint16_t kClassFootman = 3;
constexpr std::uint16_t kClassMonk = 12;
constexpr std::uint16_t kClassNinja = 13;
constexpr std::uint16_t kClassPriest = 18;
constexpr std::uint16_t kClassZealot = 33;
constexpr std::uint16_t kClassHulk = 24;
constexpr std::uint16_t kClassSkeleton = 36;
constexpr std::uint16_t kClassFarm = 47;
constexpr std::uint16_t kClassHouse = 66;
constexpr std::uint16_t kClassGoldMine = 76;
constexpr std::uint16_t kClassHealingPotion = 106;
constexpr std::uint16_t kClassFishPatch = 115;

constexpr std::uint8_t kSpellCloak = 9;

inline CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

inline CWVisualObject* Live(TObjectHandle handle) {
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

inline bool IsWater(int x, int y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell && (cell->word & kCellTerrainMask) != kCellTerrainLand;
}

inline bool IsFreeLand(int x, int y) {
    return IsCellInMap(x, y) && IsEmptyLandCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// The places the cases use: a square of free land, and a bay (water cells
// beside a free land cell).
struct TPlaces {
    TShortPoint land{};
    TShortPoint shore{};  // a free land cell beside the water
    TShortPoint water{};  // a water cell beside it, with water around
    TShortPoint inland{}; // the free land cell behind the shore
};

inline bool FindPlaces(TPlaces& places) {
    const int size = static_cast<int>(GetMapSize());
    bool land = false;
    for (int y = 4; y < size - 16 && !land; ++y)
        for (int x = 4; x < size - 16 && !land; ++x) {
            bool free = true;
            for (int dy = 0; dy < 9 && free; ++dy)
                for (int dx = 0; dx < 9 && free; ++dx)
                    free = IsFreeLand(x + dx, y + dy);
            if (free) {
                places.land = TShortPoint{static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(y + 2)};
                land = true;
            }
        }
    // A shore facing the water in any of the four directions.
    bool shore = false;
    const int ways[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 4; y < size - 4 && !shore; ++y)
        for (int x = 4; x < size - 4 && !shore; ++x)
            for (const auto& w : ways) {
                const int dx = w[0], dy = w[1];
                if (shore || !IsFreeLand(x, y) || !IsFreeLand(x - dx, y - dy) ||
                    !IsFreeLand(x - 2 * dx, y - 2 * dy))
                    continue;
                bool water = true;
                for (int side = -1; side <= 1 && water; ++side)
                    for (int k = 1; k <= 3 && water; ++k)
                        water = IsWater(x + k * dx + side * dy, y + k * dy + side * dx);
                if (water) {
                    places.shore = TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                    places.water = TShortPoint{static_cast<std::int16_t>(x + 2 * dx),
                                               static_cast<std::int16_t>(y + 2 * dy)};
                    places.inland =
                        TShortPoint{static_cast<std::int16_t>(x - dx), static_cast<std::int16_t>(y - dy)};
                    shore = true;
                }
            }
    return land && shore;
}

// An item of the class at a cell, of nobody: a healing potion, or a book
// that teaches `spell`.
inline CWVisualObject* SpawnItem(std::uint16_t classId, TShortPoint cell, int spell = -1) {
    if (spell >= 0) {
        tagItemMagicCreateData record;
        CreateObjData(record, cell.x, cell.y, "item_book1", static_cast<BYTE>(spell), 0);
        record.classId = classId;
        return CreateObject(classId, &record, kCreateScenarioObject);
    }
    // A record of any item kind: the common item record, then zeros.
    alignas(8) std::uint8_t buffer[2048] = {};
    auto& record = *reinterpret_cast<tagItemCreateData*>(buffer);
    CreateObjData(record, cell.x, cell.y, "item_potion1", 0);
    record.classId = classId;
    return CreateObject(classId, &record, kCreateScenarioObject);
}

// An object of the class at a cell: its record is the common one, followed
// by zeros for what a record of its kind adds (a wall's shape, a gate's
// direction ...); a gold mine gets its gold.
inline CWVisualObject* Spawn(std::uint16_t classId, std::uint8_t race, std::uint8_t kingdom,
                             TShortPoint cell) {
    if (classId == kClassGoldMine) {
        tagResCreateData mine;
        CreateObjData(mine, cell.x, cell.y, 0, 5000, 0, 0, 0);
        return CreateObject(classId, &mine, kCreateScenarioObject);
    }
    if (classId == kClassFishPatch) {
        tagFishpatchCreateData patch{};
        MakeFishpatchData(patch, cell.x, cell.y, race, 500);
        return CreateObject(classId, &patch, kCreateScenarioObject);
    }
    alignas(8) std::uint8_t buffer[2048] = {};
    auto& record = *reinterpret_cast<tagObjCreateData*>(buffer);
    CreateObjData(record, cell.x, cell.y, classId, race, kingdom, 0);
    CWVisualObject* object = CreateObject(classId, &record, kCreateScenarioObject);
    if (object && (object->GetFlags() & kObjBuilding))
        if (CWBuilding* building = AsBuilding(object))
            building->AddBuildProgress(0xFFFFFFFFu);
    return object;
}

inline TShortPoint Offset(TShortPoint p, int dx, int dy) {
    return TShortPoint{static_cast<std::int16_t>(p.x + dx), static_cast<std::int16_t>(p.y + dy)};
}

inline int Distance(const CWVisualObject& object, TShortPoint cell) {
    return std::max(std::abs(object.tileX - cell.x), std::abs(object.tileY - cell.y));
}

inline std::uint16_t ProgramKind(const CWVisualObject& object) {
    return object.program ? object.program->Kind() : 0;
}

class ProgramOrdersTest : public CProgramClockTest {
protected:
    // Gives every order of the civilisation's menus (1 European, 2 Arabian,
    // 3 Asian) by its hot key and watches what it does.
    void EveryOrderOfTheCivilisationActs(int race);

    CTempFolder m_folder;
};

struct TWorld {
    TPlaces places;
    std::vector<TObjectHandle> made; // every object the case put into the world
};

inline CWVisualObject* Make(TWorld& world, std::uint16_t classId, std::uint8_t race, std::uint8_t kingdom,
                            TShortPoint cell) {
    CWVisualObject* object = Spawn(classId, race, kingdom, cell);
    if (object)
        world.made.push_back(object->GetHandle());
    return object;
}

} // namespace
