// The unit base: units walking a small map (around walls, waiting for a unit
// in the way, giving up after ten looks, a computer player's idle unit
// stepping aside, passing a unit that comes the other way), a unit saved in
// the middle of its walk and loaded into an empty world that then walks on
// exactly as the unit that was never saved, spoilt save records, and the
// smaller rules: the sync value, spell effects, disguise levels, stone,
// targets, units placed for display, the upgrade refund and the debug text.
#include "game/units/Unit.h"

#include "engine/graphics/ImageCache.h"
#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/objects/object/SightMap.h"
#include "tests/support/FakeAi.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs units in a real object world on a small map and checks what they do. The fixture builds the
// object hash, the path finder and the game clock, makes units through CreateObject and moves time
// on in fixed steps, after which the walking tests look at the unit's cell, program and thread
// state. The save tests turn the world into bytes, empty it, put the map cells back by hand and
// load. The remaining tests mostly call one method of a unit directly and compare its fields, its
// kingdom's counts or its treasury.
constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint32_t kLandLayer = 1u << kCellLayerShift;
// Both bits together make a wall; the niche test opens a cell again by clearing the same mask.
constexpr std::uint32_t kWall = kCellClosed | kCellOccupied;
// Short against the 250 ms between two looks of a waiting unit, so a test that checks after each
// step sees the blocked state.
constexpr std::uint32_t kStepMs = 50;

// Adds nothing but a public default constructor, which the class factory in SetUp needs for its
// new.
class CTestWalker : public CWUnit {
public:
    CTestWalker() = default;
};

// Holds the world and its running time. Tests reach the clock through Step and RunFor, so that
// m_time and the time given to RunUntil stay the same.
class UnitTest : public CObjectWorldTest {
protected:
    // The base world comes first, because the loop below writes into its map and the factory goes
    // into its class table. ResetUnitRules clears the kingdom rules that an earlier test may have
    // changed.
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
        ASSERT_EQ(InitPathfinding(), 0);
        ASSERT_EQ(CreateGameClock(), 0);
        ResetUnitRules();
        // Without this, cells that the kingdom has not explored would turn units away; the fog
        // test switches it on for itself.
        session.settings.fogOfWar = 0;
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= kLandLayer;
        // CreateObject reaches this factory through the kind number, so the units of these tests
        // go through the normal creation path. The nothrow form gives null on failure, which Make
        // reports.
        units.classes[kUnitKind] = [] { return new (std::nothrow) CTestWalker(); };
    }
    // The objects go first, while the map, the path finder and the hash they are entered in still
    // exist.
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
        DonePathfinding();
        DestroyObjectHash();
        ResetUnitRules();
    }

    // recordFlags are added to those of the standard record. A failure is reported with EXPECT,
    // since a function that returns a value cannot use ASSERT; the caller has to check the pointer
    // before using it.
    CWUnit* Make(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1, std::uint32_t recordFlags = 0) {
        tagObjCreateData record = MakeRecord(kUnitKind, x, y, kingdom);
        record.flags |= recordFlags;
        CWVisualObject* made = CreateObject(kUnitKind, &record, kCreateScenarioObject);
        EXPECT_NE(made, nullptr);
        return AsUnit(made);
    }
    static void Wall(std::int16_t x, std::int16_t y) { GetMapCell(x, y)->word |= kWall; }
    // A corridor along row y from x0 to x1, walled above and below.
    static void Corridor(std::int16_t y, std::int16_t x0, std::int16_t x1, std::int16_t rows = 1) {
        // Runs one cell past both ends so that the corners are closed too and no diagonal step
        // leads out. Corridor(5, 2, 14) walls rows 4 and 6 from x 1 to 15.
        for (std::int16_t x = static_cast<std::int16_t>(x0 - 1); x <= x1 + 1; ++x) {
            Wall(x, static_cast<std::int16_t>(y - 1));
            Wall(x, static_cast<std::int16_t>(y + rows));
        }
        // Closes the two ends in each row of the corridor: for Corridor(5, 2, 14) the cells (1, 5)
        // and (15, 5).
        for (std::int16_t r = 0; r < rows; ++r) {
            Wall(static_cast<std::int16_t>(x0 - 1), static_cast<std::int16_t>(y + r));
            Wall(static_cast<std::int16_t>(x1 + 1), static_cast<std::int16_t>(y + r));
        }
    }
    // Giving the program does not mean that the unit takes it: a unit turned to stone ignores it.
    // Tests ask Walking afterwards.
    static void Walk(CWUnit* unit, std::int16_t x, std::int16_t y) {
        unit->SetProgram(MakeMoveProgram(x, y, 0, 0, 0), kProgramPriorityDefault);
    }
    // RunUntil takes a point in time, not a span, so m_time has to go on from the world's own
    // time. After loading a save it must be set back to the time of saving.
    void Step() {
        m_time += kStepMs;
        RunUntil(m_time);
    }
    // Goes in whole steps and so rounds up: 1100 ms are 22 steps, while 120 ms would become 150.
    void RunFor(std::uint32_t ms) {
        const std::uint32_t end = m_time + ms;
        while (m_time < end)
            Step();
    }
    // True as long as the move program is the current one, which includes the time a unit stands
    // waiting for a blocked cell.
    static bool Walking(const CWUnit* unit) { return unit->program && unit->program->Kind() == kProgMove; }

    std::uint32_t m_time = 0;
};

// ---- Walking ----

TEST_F(UnitTest, AUnitWalksAroundAWallToItsGoalAndTurnsIdle) {
    // The wall fills column 6 from the top edge down to row 8, so the straight way along row 4 is
    // shut and the path has to go down to row 9 or below.
    for (std::int16_t y = 0; y <= 8; ++y)
        Wall(6, y);
    CWUnit* unit = Make(2, 4);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgIdle);
    Walk(unit, 10, 4);
    std::vector<std::pair<int, int>> cells;
    // The count is a limit of 20 seconds of game time, so that a unit that never arrives fails the
    // checks below instead of hanging the test.
    for (int i = 0; i < 400 && Walking(unit); ++i) {
        Step();
        // Notes a cell only when it differs from the last one; a jump over a cell would show up
        // below as a distance greater than 1.
        if (cells.empty() || cells.back() != std::make_pair<int, int>(unit->tileX, unit->tileY))
            cells.emplace_back(unit->tileX, unit->tileY);
    }

    EXPECT_FALSE(Walking(unit));
    EXPECT_EQ(unit->tileX, 10);
    EXPECT_EQ(unit->tileY, 4);
    EXPECT_EQ(unit->lastProgramKind, kProgMove);
    EXPECT_EQ(unit->moves, nullptr);
    for (const auto& [x, y] : cells)
        EXPECT_FALSE(x == 6 && y <= 8) << x << "," << y;
    // One cell at a time, the unit's cell marked taken.
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_LE(std::max(std::abs(cells[i].first - cells[i - 1].first),
                           std::abs(cells[i].second - cells[i - 1].second)),
                  1);
    // The taken mark has to travel with the unit: set on the goal, and cleared on the starting
    // cell, which would otherwise stay shut to others.
    EXPECT_TRUE(GetMapCell(10, 4)->word & kCellOccupied);
    EXPECT_FALSE(GetMapCell(2, 4)->word & kCellOccupied);
    EXPECT_EQ(unit->destSlot, GetMapBlockOfCell(10, 4));
}

// A path goes round the units that stand still when it is planned; a unit
// that steps into the way afterwards is waited for.
TEST_F(UnitTest, AUnitWaitsForAUnitInTheWayAndGivesUpAfterTenLooks) {
    Corridor(5, 2, 14);
    CWUnit* walker = Make(3, 5);
    ASSERT_NE(walker, nullptr);
    Walk(walker, 12, 5);
    // Lets the walker plan its path while the corridor is still empty. With the blocker there
    // beforehand, planning would already take it into account and the wait would not be tested.
    RunFor(100);
    // Kingdom 2, so that stepping aside for a walker of one's own kingdom plays no part here.
    CWUnit* blocker = Make(8, 5, 2);
    ASSERT_NE(blocker, nullptr);
    bool sawWait = false;
    std::uint32_t waitedFrom = 0;
    for (int i = 0; i < 200 && Walking(walker); ++i) {
        Step();
        if (walker->programThread && walker->programThread->State == kMoveStateBlocked && !sawWait) {
            sawWait = true;
            waitedFrom = m_time;
            // While blocked, the unit keeps the cell it waits for in waitX and waitY.
            EXPECT_EQ(walker->waitX, 8);
            EXPECT_EQ(walker->waitY, 5);
        }
    }
    EXPECT_TRUE(sawWait);
    // Ten looks 250 ms apart, then a new path that is still blocked: the walk
    // ends without arriving, and the blocker was never walked through.
    EXPECT_FALSE(Walking(walker));
    // Ten looks have nine gaps between them, hence one wait less: 10 * 250 - 250 = 2250 ms at the
    // least.
    EXPECT_GE(m_time - waitedFrom, kMoveTries * kMoveWaitMs - kMoveWaitMs);
    EXPECT_EQ(walker->tileX, 7);
    EXPECT_EQ(blocker->tileX, 8);
}

TEST_F(UnitTest, AUnitWalksOnOnceTheWayClears) {
    Corridor(5, 2, 14);
    CWUnit* walker = Make(3, 5);
    ASSERT_NE(walker, nullptr);
    Walk(walker, 12, 5);
    RunFor(100);
    CWUnit* blocker = Make(8, 5, 2);
    ASSERT_NE(blocker, nullptr);
    for (int i = 0; i < 100 && !(walker->programThread && walker->programThread->State == kMoveStateBlocked);
         ++i)
        Step();
    ASSERT_EQ(walker->waitX, 8);
    // Well short of the 2250 ms that ten looks take, so the walker must still be waiting when the
    // blocker goes.
    RunFor(600);
    EXPECT_TRUE(Walking(walker));
    // Puts the blocker elsewhere at once, without a walk, which frees cell (8, 5) between two
    // looks.
    blocker->SetTilePosition(30, 30, 0);
    RunFor(10000);
    EXPECT_FALSE(Walking(walker));
    EXPECT_EQ(walker->tileX, 12);
    EXPECT_EQ(walker->tileY, 5);
}

// A computer player's idle unit steps aside into a free cell off the way of
// a walker of its kingdom; a player's idle unit stays where the player left
// it, and the walker waits for it and then finds its way round through the
// niche.
TEST_F(UnitTest, AComputerPlayersIdleUnitStepsAsideForAWalkerOfItsKingdom) {
    for (const bool computer : {true, false}) {
        SCOPED_TRACE(computer ? "computer player" : "player");
        // Made anew for each pass, so the second does not inherit the computer player of the
        // first.
        CFakeAi ai;
        ai.managerExists = true;
        if (computer)
            ai.computerPlayers = {1};
        Corridor(5, 2, 14);
        // A niche above the corridor beside the blocker's cell.
        GetMapCell(8, 4)->word &= ~kWall;
        // These three cells close the niche from above; its sides (7, 4) and (9, 4) are already
        // corridor wall. It can be entered from row 5 alone, so the blocker has one place to go.
        Wall(7, 3);
        Wall(8, 3);
        Wall(9, 3);
        CWUnit* walker = Make(3, 5);
        ASSERT_NE(walker, nullptr);
        Walk(walker, 12, 5);
        RunFor(100);
        CWUnit* blocker = Make(8, 5);
        ASSERT_NE(blocker, nullptr);
        bool sawWait = false;
        for (int i = 0; i < 400 && Walking(walker); ++i) {
            Step();
            sawWait = sawWait || (walker->programThread && walker->programThread->State == kMoveStateBlocked);
        }
        EXPECT_TRUE(sawWait);
        EXPECT_FALSE(Walking(walker));
        EXPECT_EQ(walker->tileX, 12);
        EXPECT_EQ(walker->tileY, 5);
        EXPECT_EQ(blocker->tileX, 8);
        // The computer player's unit ends in the niche. In the other pass it keeps its cell, and
        // the walker gets past diagonally, from (7, 5) over (8, 4) to (9, 5).
        EXPECT_EQ(blocker->tileY, computer ? 4 : 5);
        // Both passes share one world, so the units of the first must be gone before the second
        // places its own on the same cells. The walls may stay, as setting them again changes
        // nothing.
        DeleteAllObjects();
    }
}

TEST_F(UnitTest, TwoUnitsMeetingInACorridorPassEachOther) {
    // Two rows, 5 and 6, leave just enough room to pass. Both units start in row 5 and aim along
    // it, so they meet head on.
    Corridor(5, 2, 16, 2);
    CWUnit* east = Make(3, 5);
    CWUnit* west = Make(15, 5, 2);
    ASSERT_TRUE(east && west);
    Walk(east, 15, 5);
    Walk(west, 3, 5);
    for (int i = 0; i < 600 && (Walking(east) || Walking(west)); ++i)
        Step();
    EXPECT_FALSE(Walking(east));
    EXPECT_FALSE(Walking(west));
    EXPECT_EQ(east->tileX, 15);
    EXPECT_EQ(west->tileX, 3);
}

TEST_F(UnitTest, StopAtNextCellKeepsOnlyTheNextCell) {
    CWUnit* unit = Make(2, 2);
    Walk(unit, 20, 2);
    RunFor(300);
    ASSERT_TRUE(Walking(unit));
    ASSERT_NE(unit->moves, nullptr);
    ASSERT_GT(unit->CountMoves(), 1u);
    // The call does more than answer: 0 says that the unit is between cells, and the path is cut
    // down to the cell it is entering, so that it soon comes to a stop.
    EXPECT_EQ(unit->CanInterruptStep(), 0);
    EXPECT_EQ(unit->CountMoves(), 1u);
    // A program given now waits for that cell.
    unit->SetProgram(MakeDelayProgram(100), kProgramPriorityDefault);
    EXPECT_TRUE(Walking(unit));
    RunFor(3000);
    EXPECT_FALSE(Walking(unit));
    EXPECT_LT(unit->tileX, 10);
}

// ---- Save and load ----

struct TWalkState {
    // Kept by handle, so an object missing from one of the two runs shows up as well as one with
    // another value.
    std::map<TObjectHandle, std::uint32_t> checksums;
    std::vector<std::pair<int, int>> cells;
    std::uint32_t random = 0;
    // The state as save bytes, which also catches fields that the sync value leaves out.
    std::vector<std::uint8_t> saved;
    bool operator==(const TWalkState&) const = default;
};

TEST_F(UnitTest, AUnitSavedMidWalkLoadsByteExactAndWalksOnAsTheUnsavedOne) {
    Corridor(5, 2, 20, 2);
    for (std::int16_t y = 10; y < 20; ++y)
        Wall(12, y);
    CWUnit* a = Make(3, 5);
    CWUnit* b = Make(20, 6, 2);
    CWUnit* c = Make(5, 14);
    ASSERT_TRUE(a && b && c);
    // Texts have a varying length in the record, so they test that the fields after them are still
    // read from the right place.
    c->SetCustomTexts("portrait_c", "second");
    const TObjectHandle cHandle = c->GetHandle();
    Walk(a, 20, 5);
    Walk(b, 3, 6);
    Walk(c, 20, 14);
    RunFor(1500);
    ASSERT_TRUE(Walking(a) && Walking(c));
    const std::vector<std::uint8_t> bytes = SaveBytes(SaveWorldChunks);
    // The tests put the cells back themselves before loading, so they are copied at the same
    // moment as the save.
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    const std::uint32_t savedAt = m_time;

    auto capture = [this] {
        TWalkState state;
        // If the highest handle is the largest value of its type, ++h wraps to 0; the second
        // condition then ends the loop.
        for (TObjectHandle h = 1; h <= GetHighestHandleInUse() && h != 0; ++h)
            if (CWVisualObject* object = GetObjectByHandle(h)) {
                state.checksums[h] = object->GetSyncChecksum();
                state.cells.emplace_back(object->tileX, object->tileY);
            }
        state.random = GetGameRandomState();
        state.saved = SaveBytes(SaveWorldStateChunks);
        return state;
    };
    // The next 120 steps, 6 seconds, of the world that was never saved are the measure for the
    // loaded one.
    std::vector<TWalkState> expected;
    for (int i = 0; i < 120; ++i) {
        Step();
        expected.push_back(capture());
    }

    // From here on a, b and c point to deleted objects; the loaded unit is found through its
    // handle.
    DeleteAllObjects();
    FreeTickSources();
    DestroyGameClock();
    DestroyThreadManager();
    ASSERT_EQ(CreateThreadManager(), 0);
    DestroyObjectHash();
    ASSERT_TRUE(InitObjectHash());
    // Puts the generator back to its start, so the random states can match below only if loading
    // restores the saved one.
    InitGameRandom();
    std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    // Saving straight after loading must give the same bytes, before any step can hide or cause a
    // difference.
    EXPECT_EQ(SaveBytes(SaveWorldChunks), bytes);
    const CWUnit* loaded = AsUnit(GetObjectByHandle(cHandle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->customText1, "portrait_c");

    // Step counts on from m_time, so without this each step of the loaded world would run at a
    // later time than its counterpart in expected.
    m_time = savedAt;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        Step();
        const TWalkState state = capture();
        EXPECT_EQ(state.checksums, expected[i].checksums);
        EXPECT_EQ(state.cells, expected[i].cells);
        EXPECT_EQ(state.random, expected[i].random);
        // Stops at the first step that differs, since the later ones would merely repeat the same
        // difference.
        ASSERT_TRUE(state.saved == expected[i].saved) << "the saved states part at step " << i;
    }
}

// The unit's part of its record: the last 62 bytes of a unit without path,
// disguise or texts; offsets from its start.
constexpr std::size_t kUnitPartSize = 62;
// These offsets hold only for a unit without path, disguise or texts; any of those would push the
// fields behind it further along.
constexpr std::size_t kAtMoveCount = 0;
constexpr std::size_t kAtGroup = 18;
constexpr std::size_t kAtPreIdle = 28;
constexpr std::size_t kAtDestSlot = 32;
constexpr std::size_t kAtDisguiseFlag = 36;
constexpr std::size_t kAtMenu = 50;
constexpr std::size_t kAtText1 = 54;

// Finds the size field of the nth chunk of a type, counted from 0, in the table at the head of the
// save: the record count, then records of fixed size with the type at byte 4 and the size at byte
// 6. Returns null if there are too few. The pointer leads into the vector and is lost when that is
// resized.
std::uint8_t* ChunkSizeField(std::vector<std::uint8_t>& bytes, std::uint16_t type, std::size_t n) {
    const std::uint32_t count = LoadLE32(bytes.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = bytes.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
        // The order matters: n counts down only for records of the wanted type. With n = 1 the
        // first match is passed over and the second returned.
        if (LoadLE16(record + 4) == type && n-- == 0)
            return record + 6;
    }
    return nullptr;
}

TEST_F(UnitTest, SpoiltUnitRecordsAreRefusedWhole) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    const TObjectHandle handle = unit->GetHandle();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size));
    // The unit's fields are the last in the object's chunk, so they are found from its end,
    // whatever the length of the base part.
    const std::size_t unitAt = offset + size - kUnitPartSize;
    // Two known values guard the offsets: if the layout of the record changes, the test stops here
    // instead of spoiling the wrong field.
    ASSERT_EQ(LoadLE32(good.data() + unitAt + kAtDestSlot), 0xFFFFFFFFu);
    ASSERT_EQ(LoadLE32(good.data() + unitAt + kAtText1), 0u);

    auto u32 = [](std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        StoreLE32(bytes.data(), value);
        return bytes;
    };
    struct TCase {
        const char* label;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        // Bytes to take off the chunk's size; 0 leaves the size alone.
        std::size_t cut = 0;
    };
    // A block is two 16-bit halves, x first and low byte first: {8, 0, 0, 0} is block (8, 0), {0,
    // 0, 8, 0} is (0, 8), and {0xFF, 0xFF, 0, 0} has x = -1.
    const TCase cases[] = {
        {"a path count past the chunk", kAtMoveCount, u32(0x7FFFFFFF)},
        {"a path of one record cut off", kAtMoveCount, u32(20)},
        {"a group", kAtGroup, u32(1)},
        {"an idle program id of a list", kAtPreIdle, u32(1)},
        {"a block right of the map", kAtDestSlot, {8, 0, 0, 0}},
        {"a block below the map", kAtDestSlot, {0, 0, 8, 0}},
        {"a negative block", kAtDestSlot, {0xFF, 0xFF, 0, 0}},
        {"a disguise flag of 2", kAtDisguiseFlag, {2, 0}},
        {"a menu flag of 7", kAtMenu, u32(7)},
        {"a text longer than the chunk", kAtText1, u32(5000)},
        {"a text of 4 bytes without its zero", kAtText1, {4, 0, 0, 0}},
        {"cut before the last field", 0, {}, kUnitPartSize - 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the good save, so it has a single fault and a refusal can be put
        // down to it.
        std::vector<std::uint8_t> bytes = good;
        if (!c.bytes.empty())
            std::memcpy(bytes.data() + unitAt + c.at, c.bytes.data(), c.bytes.size());
        // Only the size in the table shrinks; the bytes stay where they are, so the chunks behind
        // keep their offsets.
        if (c.cut)
            StoreLE32(ChunkSizeField(bytes, kSaveTypeGameObject, 0),
                      static_cast<std::uint32_t>(size - c.cut));
        DeleteAllObjects();
        DestroyObjectHash();
        ASSERT_TRUE(InitObjectHash());
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        {
            CTestSaveLoad load(bytes);
            ASSERT_TRUE(load.IsOpen());
            // Classes and definitions are loaded first and must succeed, so that the failure
            // expected below comes from the object record.
            ASSERT_EQ(LoadClasses(load.Modules()), kLoadOk);
            ASSERT_EQ(LoadSavedObjectDefs(load.Modules()), kLoadOk);
            EXPECT_EQ(LoadWorldObjects(load.Modules()), kLoadFailed);
        }
        // A refused record must leave nothing behind, not even a half-filled unit under its
        // handle.
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
        DeleteAllObjects();
    }
    DestroyObjectHash();
    ASSERT_TRUE(InitObjectHash());
    std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
    // The cross-check: the unspoilt bytes still load after all the refusals, so the cases did not
    // fail for some reason common to them.
    CTestSaveLoad load(good);
    ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    EXPECT_NE(GetObjectByHandle(handle), nullptr);
}

TEST_F(UnitTest, DisguiseTextsThatOverrunTheirFieldAreRefused) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    TUnitDisguise record;
    record.kingdom = 2;
    // The longest name that fits: one byte less than the field, which leaves room for the closing
    // zero.
    std::memset(record.name, 'N', kDisguiseTextSize - 1);
    std::snprintf(record.title, sizeof record.title, "  Sir  ");
    unit->Disguise(record);
    ASSERT_NE(unit->disguise, nullptr);
    const TObjectHandle handle = unit->GetHandle();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size));
    // The name's zero: the name starts 13 bytes after the disguise flag.
    const std::string full(good.begin() + static_cast<std::ptrdiff_t>(offset),
                           good.begin() + static_cast<std::ptrdiff_t>(offset + size));
    // Searches for the run of N instead of relying on a fixed offset, so fields added before the
    // name do not upset the test.
    const std::size_t nameAt = full.find(std::string(kDisguiseTextSize - 1, 'N'));
    ASSERT_NE(nameAt, std::string::npos);

    // Empties the world, restores the cells and loads the given bytes, returning the load result.
    // Pointers to units from before the call are no longer valid.
    auto reload = [&](const std::vector<std::uint8_t>& bytes) {
        DeleteAllObjects();
        FreeTickSources();
        DestroyObjectHash();
        EXPECT_TRUE(InitObjectHash());
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        CTestSaveLoad load(bytes);
        return LoadWorldChunks(load.Modules());
    };
    std::vector<std::uint8_t> bytes = good;
    bytes[offset + nameAt + kDisguiseTextSize - 1] = 'N'; // no zero within 64 bytes
    EXPECT_EQ(reload(bytes), kLoadFailed);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);

    ASSERT_EQ(reload(good), kLoadOk);
    const CWUnit* loaded = AsUnit(GetObjectByHandle(handle));
    ASSERT_TRUE(loaded && loaded->disguise);
    EXPECT_EQ(std::string(loaded->disguise->name), std::string(kDisguiseTextSize - 1, 'N'));
    EXPECT_STREQ(loaded->disguise->title, "Sir"); // blanks cut on loading
    EXPECT_EQ(loaded->disguise->kingdom, 2);
}

// ---- The smaller rules ----

TEST_F(UnitTest, SyncValueCountsOneForNoPath) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->moves, nullptr);
    const std::uint32_t without = unit->GetSyncChecksum();
    // A single move to (0, 0) adds nothing to the sum, while a unit without a path counts 1. That
    // makes the value one smaller with this path than without.
    TUnitMove origin{0, 0, nullptr};
    // The unit gets a list of its own, since origin lives on the stack of this test.
    unit->moves = CopyMoveList(&origin);
    ASSERT_NE(unit->moves, nullptr);
    EXPECT_EQ(without - unit->GetSyncChecksum(), 1u);
    // The other fields count as they stand, waitX and waitY signed.
    const std::uint32_t before = unit->GetSyncChecksum();
    unit->waitX = 3;
    unit->target = 7;
    unit->idleTime += 1500;
    // waitX stood at -1, so setting it to 3 adds 4; the target adds 7 and the idle time 1500,
    // together 1511.
    EXPECT_EQ(unit->GetSyncChecksum() - before, 4u + 7u + 1500u);
}

TEST_F(UnitTest, SpellEffectsChangeTheUnitAndTakeTheChangeBack) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    const std::uint16_t attack = unit->attack;
    const std::uint16_t defence = unit->defence;
    ASSERT_GT(defence, 0);

    unit->StartSpellEffect(5, 1000, 0);
    EXPECT_EQ(unit->attack, attack + 5);
    unit->StartSpellEffect(5, 1000, 0); // running already: no second bonus
    EXPECT_EQ(unit->attack, attack + 5);
    unit->EndSpellEffect(5, 1, 0);
    EXPECT_EQ(unit->attack, attack);

    unit->StartSpellEffect(6, 2000, 0);
    EXPECT_EQ(unit->defence, 0);
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Priority(), 65534);
    EXPECT_EQ(unit->program->Kind(), kProgDelay);
    unit->EndSpellEffect(6, 1, 0); // cut short: the saved defence comes back
    EXPECT_EQ(unit->defence, defence);

    unit->StartSpellEffect(7, 1000, 0);
    EXPECT_EQ(unit->kingdom, 10);
    // 100 ms longer than the effect lasts, so its end message has been delivered by then.
    RunFor(1100); // the end message gives the unit back
    EXPECT_EQ(unit->kingdom, 1);
    EXPECT_FALSE(unit->spellEffects & (1u << 7));

    unit->StartSpellEffect(20, 0, 0);
    unit->attack = 1;
    // The last argument carries both old values, defence in the upper 16 bits and attack in the
    // lower, each stored one higher. Attack 12 and defence 3 would be (4 << 16) | 13.
    unit->EndSpellEffect(20, 0, (static_cast<std::uint32_t>(defence + 1) << 16) | (attack + 1u));
    EXPECT_EQ(unit->attack, attack);
    EXPECT_EQ(unit->defence, defence);
}

TEST_F(UnitTest, DisguisePointsStopAtTheKingdomsMaximumLevel) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    GetUnitKingdomRules(1).maxDisguiseLevel = 2;
    GetUnitKingdomRules(1).disguisePointsPerLevel = 10;
    TUnitDisguise record;
    record.kingdom = 2;
    EXPECT_EQ(unit->CanBeImpersonated(), 1u);
    unit->Disguise(record);
    ASSERT_NE(unit->disguise, nullptr);
    EXPECT_EQ(GetKingdom(2)->spyCount, 1);
    // The kingdom it poses as counts it as allied; a disguised unit lends
    // nobody its looks.
    EXPECT_EQ(unit->GetSpyMasterKingdom(), 2);
    EXPECT_EQ(unit->IsAlliedWith(2), 1u);
    EXPECT_EQ(unit->CanBeImpersonated(), 0u);
    struct TCase {
        std::uint16_t add;
        std::uint16_t level;
        std::uint16_t points;
    };
    // The cases build on each other, at 10 points a level: 4 gives 4 points; 6 more make 10, so
    // level 1 with 0 left; then 9. Adding 30 makes 39, but level 2 is the highest and the rest is
    // dropped, as is the next 30.
    for (const TCase& c :
         {TCase{4, 0, 4}, TCase{6, 1, 0}, TCase{9, 1, 9}, TCase{30, 2, 0}, TCase{30, 2, 0}}) {
        unit->AddDisguisePoints(c.add);
        EXPECT_EQ(unit->disguise->level, c.level) << c.add;
        EXPECT_EQ(unit->disguise->points, c.points) << c.add;
    }
    // The disguise tick raises its value up to 100.
    unit->disguise->value = 98;
    // From 98 the value soon reaches 100 and then has to stay there for the rest of the five
    // seconds.
    RunFor(5000);
    EXPECT_EQ(unit->disguise->value, 100);
    unit->Undisguise();
    EXPECT_EQ(unit->disguise, nullptr);
    // Undisguise has to take back the count that Disguise added to the other kingdom, or that
    // kingdom would go on counting a spy.
    EXPECT_EQ(GetKingdom(2)->spyCount, 0);
    EXPECT_EQ(unit->GetSpyMasterKingdom(), 0);
}

TEST_F(UnitTest, AUnitTurnedToStoneIgnoresNewPrograms) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    // Bit 14 marks stone. It is set directly, so that nothing but the refusal of programs is
    // tested.
    unit->spellEffects |= 1u << 14;
    Walk(unit, 20, 5);
    EXPECT_FALSE(Walking(unit));
    unit->spellEffects &= ~(1u << 14);
    Walk(unit, 20, 5);
    EXPECT_TRUE(Walking(unit));
}

TEST_F(UnitTest, ClearTargetLowersTheAttackersOfALiveTargetOnly) {
    CWUnit* attacker = Make(5, 5);
    CWUnit* victim = Make(8, 5, 2);
    ASSERT_TRUE(attacker && victim);
    attacker->target = victim->GetHandle();
    victim->attackerCount = 2;
    attacker->ClearTarget();
    EXPECT_EQ(attacker->target, 0);
    EXPECT_EQ(victim->attackerCount, 1u);

    attacker->target = victim->GetHandle();
    // The attacker still holds the handle of a unit that is gone. ClearTarget must cope with
    // finding nobody and still reset the target.
    DestroyObject(victim);
    attacker->ClearTarget();
    EXPECT_EQ(attacker->target, 0);
}

// With the fog of war on, a unit stands and is placed only where its
// kingdom has explored one of the cell's corners.
TEST_F(UnitTest, FogKeepsAUnitOffCellsItsKingdomHasNotExplored) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    const TShortPoint far{40, 40};
    session.settings.fogOfWar = 1;
    // A cell has four corners, here (40, 40) to (41, 41), and neighbouring cells share them. All
    // four are cleared, as a single explored one would be enough.
    SetSightCorner(far.x, far.y, 0);
    SetSightCorner(far.x + 1, far.y, 0);
    SetSightCorner(far.x, far.y + 1, 0);
    SetSightCorner(far.x + 1, far.y + 1, 0);
    EXPECT_FALSE(unit->CanStandAt(far));
    EXPECT_EQ(unit->CanPlaceAt(far.x, far.y, 0), 0u);
    // Bit 1 stands for kingdom 1, the unit's own; the other bits of the corner are kept.
    SetSightCorner(far.x + 1, far.y + 1, GetSightCorner(far.x + 1, far.y + 1) | (1u << 1));
    EXPECT_TRUE(unit->CanStandAt(far));
    EXPECT_NE(unit->CanPlaceAt(far.x, far.y, 0), 0u);
    SetSightCorner(far.x + 1, far.y + 1, 0);
    session.settings.fogOfWar = 0;
    EXPECT_TRUE(unit->CanStandAt(far));
}

TEST_F(UnitTest, AUnitPlacedForDisplayStaysOutOfItsKingdom) {
    ai.managerExists = true;
    // The kingdom's unit list may not exist before its first unit, which counts as 0 here.
    const std::uint32_t before = GetKingdomUnits(1) ? GetKingdomUnits(1)->GetCount() : 0;
    // The flag marks a unit for display: it gets no program and is not entered in its kingdom's
    // list, unlike the plain unit made below.
    CWUnit* shown = Make(5, 5, 1, 0x200000);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->program, nullptr);
    EXPECT_EQ(GetKingdomUnits(1) ? GetKingdomUnits(1)->GetCount() : 0, before);
    CWUnit* plain = Make(7, 5, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->program, nullptr);
    EXPECT_EQ(GetKingdomUnits(1)->GetCount(), before + 1);
}

TEST_F(UnitTest, AnUpgradeCutShortGivesBackItsUnspentShare) {
    struct TCase {
        std::uint32_t count;
        std::uint32_t total;
        std::uint32_t goldBack;
    };
    // The refund is the unspent part of the cost of 100: with 4 of 10 done, 6 / 10 of it, so 60.
    // With 0 of 3 all 100 must come back, where a price per step rounded down would give 3 * 33 =
    // 99. A total of 0 gives nothing and must not be divided by.
    for (const TCase& c : {TCase{4, 10, 60}, TCase{0, 3, 100}, TCase{0, 0, 0}, TCase{10, 10, 0}}) {
        SCOPED_TRACE(c.total);
        CWUnit* unit = Make(5, 5);
        ASSERT_NE(unit, nullptr);
        unit->SetProgram(MakeUpgradeProgram(1), kProgramPriorityDefault);
        ASSERT_TRUE(unit->currentCmd && unit->currentCmd->Id() == kCmdUpgrade);
        EXPECT_EQ(unit->CanTakeOrders(), 0u);
        TUnitCommandState::SetCounter(*unit->program, c.count);
        TUnitCommandState::SetTotal(*unit->program, c.total);
        TUnitCommandState::SetCost(*unit->program, 0, 100);
        const std::uint32_t gold = GetKingdomTreasury(1)->GetAvailable(0);
        // LeaveStep pays the refund when the upgrade is broken off; the second call below must
        // find nothing left to pay.
        unit->LeaveStep();
        EXPECT_EQ(GetKingdomTreasury(1)->GetAvailable(0), gold + c.goldBack);
        // Only once.
        unit->LeaveStep();
        EXPECT_EQ(GetKingdomTreasury(1)->GetAvailable(0), gold + c.goldBack);
        DestroyObject(unit);
    }
}

TEST_F(UnitTest, IsMoveCommandAnswersAsDesigned) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->IsMoveCommand(kCmdMove), 0u);
    EXPECT_EQ(unit->IsMoveCommand(kCmdAttack), 1u);
}

TEST_F(UnitTest, DebugTextAddsTheUnitsLines) {
    CWUnit* unit = Make(5, 5);
    ASSERT_NE(unit, nullptr);
    unit->waitX = 4;
    unit->waitY = 9;
    unit->pathDepth = 3;
    // Removes lines logged while the unit was made, so that only the dump is searched.
    session.syncLog.clear();
    unit->DumpDebugInfo();
    std::string text;
    for (const std::string& line : session.syncLog)
        text += line;
    for (const char* line : {"Next Move: 0,0\r\n", "Formation: no\r\n", "Wait X,y: 4,9\r\n", "Spy: no\r\n",
                             "Path Depth: 3\r\n", "Attackers: 0\r\n", "Target: 0\r\n", "Dest Slot: 0,0\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The lines of the base object come before those of the unit. If "Handle:" were missing, find
    // would give npos, the largest value, and the check would fail too.
    EXPECT_LT(text.find("Handle:"), text.find("Next Move:"));
}

} // namespace
