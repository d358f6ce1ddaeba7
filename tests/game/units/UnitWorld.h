// The small world that the unit order and combat tests share: a 64 x 64 land
// map with path finding, kingdoms 1 and 2 at war, and soldiers of kind 3 with
// race parts of their own whose pictures the test sets (an attack picture of
// 4 frames at 4 per second lasts 1000 ms).
#pragma once

#include "game/objects/core/GameClock.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <new>
#include <vector>

class CTestSoldier : public CWUnit {
public:
    CTestSoldier() = default;
};

class CUnitWorldTest : public CObjectWorldTest {
protected:
    static constexpr std::uint16_t kSoldierKind = 3;
    static constexpr std::uint32_t kStepMs = 50;

    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
        ASSERT_EQ(InitPathfinding(), 0);
        ASSERT_EQ(CreateGameClock(), 0);
        ResetUnitRules();
        session.settings.fogOfWar = 0;
        session.settings.localKingdom = 1;
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= 1u << kCellLayerShift;
        units.classes[kSoldierKind] = [] { return new (std::nothrow) CTestSoldier(); };
        SetDiplomacy(1, 2, kDiploEnemy);
        SetDiplomacy(2, 1, kDiploEnemy);
        m_attack = AddTestPicture("t_soldier_attack", 4, 8, 4);
        m_idle = AddTestPicture("t_soldier_idle", 1, 8, 1);
    }
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
        DonePathfinding();
        DestroyObjectHash();
        ResetUnitRules();
    }

    // A soldier of its own race part: the attack and idle pictures set, no
    // spell picture, range 0.
    CWUnit* Soldier(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        tagObjCreateData record = MakeRecord(kSoldierKind, x, y, kingdom);
        CWUnit* unit = AsUnit(CreateObject(kSoldierKind, &record, kCreateScenarioObject));
        EXPECT_NE(unit, nullptr);
        if (!unit)
            return nullptr;
        m_races.push_back(*unit->raceDef);
        tagRaceDef& part = m_races.back();
        for (tagDrawDef*& picture : part.pictures)
            picture = nullptr;
        part.pictures[PIC_ATTACK] = m_attack;
        part.pictures[PIC_IDLE] = m_idle;
        part.range = 1;
        part.minAttackRange = 0;
        part.fogRange = 6;
        unit->raceDef = &part;
        return unit;
    }
    // An order of an action with its target entries.
    tagOrderDef& Order(const char* action, const std::vector<std::uint32_t>& entries) {
        m_orders.emplace_back();
        tagOrderDef& order = m_orders.back();
        std::memset(&order, 0, sizeof order);
        std::strncpy(order.action, action, sizeof order.action - 1);
        m_entries.push_back(entries);
        order.args = m_entries.back().empty() ? nullptr : m_entries.back().data();
        order.argCount = static_cast<DWORD>(m_entries.back().size());
        return order;
    }
    static std::uint32_t Point(std::int16_t x, std::int16_t y) {
        return static_cast<std::uint16_t>(x) |
               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
    }
    static std::uint32_t Handle(const CWVisualObject* object) { return 0x80000000u | object->GetHandle(); }
    void Step() {
        m_time += kStepMs;
        RunUntil(m_time);
    }
    void RunFor(std::uint32_t ms) {
        const std::uint32_t end = m_time + ms;
        while (m_time < end)
            Step();
    }
    // The map cells as they stand, to give back to Reload.
    static std::vector<TMapCell> Cells() {
        return std::vector<TMapCell>(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    }
    // Loads the world chunks of a save into an empty world whose map cells
    // are `cells`.
    int Reload(const std::vector<std::uint8_t>& bytes, const std::vector<TMapCell>& cells) {
        DeleteAllObjects();
        FreeTickSources();
        DestroyObjectHash();
        EXPECT_TRUE(InitObjectHash());
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        CTestSaveLoad load(bytes);
        return LoadWorldChunks(load.Modules());
    }

    // Saves the world chunks, empties the world down to its clock and thread
    // manager, loads the save into it again and checks that the loaded world
    // saves to the same bytes. Objects are found again by their handles.
    void SaveAndReloadWorld() {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(WriteTestSave(SaveWorldChunks, bytes));
        const std::vector<TMapCell> cells = Cells();
        DeleteAllObjects();
        FreeTickSources();
        DestroyGameClock();
        DestroyThreadManager();
        ASSERT_EQ(CreateThreadManager(), 0);
        DestroyObjectHash();
        ASSERT_TRUE(InitObjectHash());
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        CTestSaveLoad load(bytes);
        ASSERT_TRUE(load.IsOpen());
        ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(WriteTestSave(SaveWorldChunks, again));
        EXPECT_EQ(again, bytes);
    }

    std::uint32_t m_time = 0;
    tagDrawDef* m_attack = nullptr;
    tagDrawDef* m_idle = nullptr;
    std::deque<tagRaceDef> m_races;
    std::deque<tagOrderDef> m_orders;
    std::deque<std::vector<std::uint32_t>> m_entries;
};
