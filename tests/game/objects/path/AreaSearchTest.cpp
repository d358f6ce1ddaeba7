/*
 * Runs area searches over small text maps and checks which cells they visit, in what order, and
 * how they end, pause, save and load. The callbacks write into a trace that the fixture owns and
 * reach it through a global pointer. A test makes its map first, because a new search takes its
 * rectangle from the map, then sets start, limits and callbacks and calls Run. What one step
 * leaves over is done by later messages or by calling Step directly. The last test covers
 * FindStandableCellNear, which answers in one call.
 */
#include "game/objects/path/AreaSearch.h"

#include "game/objects/core/SaveFields.h"
#include "tests/game/objects/path/TextMap.h"
#include "tests/support/ObjectCoreTest.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the callbacks of a test search record.
struct TTrace {
    // Kept in visiting order and with repeats, so that both a wrong order and a cell visited twice
    // show up.
    std::vector<std::pair<int, int>> cells;
    std::vector<std::uint16_t> rings;
    // The answer TraceCell gives for each cell; with 0 a cell is refused and the search does not
    // spread from it, except from the start.
    int acceptAll = 1;
    int findAt = -1; // a cell number (y x 100 + x) that ends the search
    // How many more times TraceRestart asks a stopped search to go on.
    int restarts = 0;
};

// The callbacks are plain functions that receive the search and no trace, so they find it here. It
// is set between SetUp and TearDown only; a callback run outside that span would follow a null
// pointer.
TTrace* g_trace = nullptr;

// Records the cell before testing for the find, so the found cell is the last one in the trace.
// The found mark is written on a match and otherwise left as it came.
int TraceCell(CAreaSearch*, std::int32_t x, std::int32_t y, int* found) {
    g_trace->cells.emplace_back(x, y);
    if (y * 100 + x == g_trace->findAt)
        *found = 1;
    return g_trace->acceptAll;
}

int TraceRing(CAreaSearch* search) {
    g_trace->rings.push_back(search->GetRing());
    return 1;
}

// The count is tested before it drops: with 1 the first call answers 1 and the next answers 0.
int TraceRestart(CAreaSearch*) {
    return g_trace->restarts-- > 0 ? 1 : 0;
}

class AreaSearchTest : public CObjectCoreTest {
protected:
    void SetUp() override {
        CObjectCoreTest::SetUp();
        g_trace = &trace;
    }
    void TearDown() override {
        g_trace = nullptr;
        DestroyGameMap();
        CObjectCoreTest::TearDown();
    }

    TTrace trace;
};

// The rectangle includes both its corners: columns 3 to 8 and rows 3 to 7 make 6 x 5 = 30 cells.
// Rings count steps from the start (5, 5); the farthest column, 8, is three away, hence rings 0 to
// 3.
TEST_F(AreaSearchTest, SearchesRingByRingInsideItsRectangle) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    // An untouched search covers the whole map, so on 16 columns the last one is 15.
    EXPECT_EQ(search.GetX1(), 15);
    EXPECT_EQ(search.GetCapacity(), 64u);
    search.SetStart(5, 5);
    search.SetRect(3, 3, 8, 7);
    search.SetCallbacks(TraceCell, TraceRing, nullptr);
    EXPECT_EQ(search.Run(1), 1u);
    // 6 x 5 cells, each once, start first and then the ring of 8 in order.
    ASSERT_EQ(trace.cells.size(), 30u);
    // The set drops repeats, so 30 here as well as in the list means that no cell came twice.
    const std::set<std::pair<int, int>> distinct(trace.cells.begin(), trace.cells.end());
    EXPECT_EQ(distinct.size(), 30u);
    EXPECT_EQ(trace.cells[0], std::make_pair(5, 5));
    // Neighbours are taken from the upper left to the lower right, so entry 1 is (4, 4) and entry
    // 8 is (6, 6).
    EXPECT_EQ(trace.cells[1], std::make_pair(4, 4));
    EXPECT_EQ(trace.cells[8], std::make_pair(6, 6));
    for (const auto& [x, y] : trace.cells) {
        EXPECT_TRUE(x >= 3 && x <= 8 && y >= 3 && y <= 7) << x << "," << y;
    }
    EXPECT_EQ(trace.rings, (std::vector<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_FALSE(search.IsFound());
}

// The start spreads even when its own callback refuses it, but its refused neighbours do not: 1 +
// 8 = 9 cells.
TEST_F(AreaSearchTest, ARefusedStartStillSpreadsToItsNeighbours) {
    MakeTextMap(std::vector<std::string>(8, std::string(8, '.')));
    trace.acceptAll = 0;
    CAreaSearch search;
    search.SetStart(3, 3);
    search.SetCallbacks(TraceCell, nullptr, nullptr);
    search.Run(1);
    EXPECT_EQ(trace.cells.size(), 9u);
}

TEST_F(AreaSearchTest, AFindEndsTheSearchAtItsCell) {
    MakeTextMap(std::vector<std::string>(8, std::string(8, '.')));
    // Column 2, row 6, in the trace's own numbering. The search packs a cell differently, with the
    // column in the low 16 bits and the row in the high 16.
    trace.findAt = 6 * 100 + 2;
    CAreaSearch search;
    search.SetStart(0, 0);
    search.SetCallbacks(TraceCell, nullptr, nullptr);
    EXPECT_EQ(search.Run(1), 1u);
    EXPECT_TRUE(search.IsFound());
    EXPECT_EQ(search.GetFoundCell(), 2u | (6u << 16));
}

TEST_F(AreaSearchTest, AFullQueueGrowsInsteadOfDroppingCells) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    search.SetStart(8, 8);
    // Far too small on purpose: on this open map the second ring alone has 16 cells. All 256 cells
    // must still come.
    search.SetQueueCapacity(8);
    search.SetCallbacks(TraceCell, nullptr, nullptr);
    search.Run(1);
    EXPECT_EQ(trace.cells.size(), 16u * 16u);
    EXPECT_GT(search.GetCapacity(), 8u);
}

TEST_F(AreaSearchTest, SpreadOverMessagesAndStopped) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    search.SetStart(0, 0);
    search.SetCellsPerStep(10);
    search.SetStepDelay(50);
    search.SetCallbacks(TraceCell, nullptr, nullptr);
    // The first lot is handled inside Run itself; the answer 0 says that the search is not
    // finished yet.
    EXPECT_EQ(search.Run(0), 0u);
    EXPECT_TRUE(search.IsRunning());
    // Ten entries a message, ring marks included.
    const std::size_t first = trace.cells.size();
    EXPECT_GT(first, 0u);
    EXPECT_LE(first, 10u);
    // The next step is due 50 ms after the first: nothing may happen at 49, and one more lot of at
    // most ten follows at 50.
    RunUntil(49);
    EXPECT_EQ(trace.cells.size(), first);
    RunUntil(50);
    const std::size_t second = trace.cells.size();
    EXPECT_GT(second, first);
    EXPECT_LE(second, first + 10);

    EXPECT_EQ(search.Stop(0), 1u);
    EXPECT_FALSE(search.IsRunning());
    // Long enough for several more steps, so an unchanged trace shows that no step message
    // outlived the stop.
    RunUntil(400);
    EXPECT_EQ(trace.cells.size(), second);

    // Run without `now` goes on where it stopped, to the end.
    EXPECT_EQ(search.Run(0), 0u);
    // The clock already stands at 400, so the next step is due at 450. The upper bound makes a
    // search that never ends fail the test instead of hanging it.
    for (std::uint32_t t = 450; search.IsRunning() && t < 10000; t += 50)
        RunUntil(t);
    EXPECT_FALSE(search.IsRunning());
    // The trace was not cleared at the stop, so 256 in all means that the resumed search neither
    // began again nor lost queued cells.
    EXPECT_EQ(trace.cells.size(), 256u);
}

TEST_F(AreaSearchTest, StopWithNotifyAsksTheRestartCallback) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    // One entry a step keeps the search unfinished after Run, so that there is something to stop.
    search.SetCellsPerStep(1);
    search.SetCallbacks(TraceCell, nullptr, TraceRestart);
    search.Run(1);
    ASSERT_TRUE(search.IsRunning());
    trace.restarts = 1;
    // With notify set, the callback can overrule the stop: its answer 1 makes Stop return 0 and
    // the search stays running. The second call finds no restarts left and stops it.
    EXPECT_EQ(search.Stop(1), 0u);
    EXPECT_TRUE(search.IsRunning());
    EXPECT_EQ(search.Stop(1), 1u);
    EXPECT_FALSE(search.IsRunning());
}

TEST_F(AreaSearchTest, SavedMidwayAndLoadedGoesOnTheSameWay) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    search.SetStart(7, 4);
    search.SetRect(1, 1, 12, 10);
    search.SetUserValues(11, 22);
    // The rectangle holds 12 x 10 = 120 cells, so a first step of 25 entries ends well inside it.
    search.SetCellsPerStep(25);
    search.SetCallbacks(TraceCell, TraceRing, nullptr);
    search.Run(1);
    ASSERT_TRUE(search.IsRunning());

    // The stream itself gets just the chunk's id; the search's state lies in a chunk of its own,
    // which LoadTimedObjectRef finds by that id.
    const std::vector<std::uint8_t> bytes = SaveBytes([&search](CSaveWriter& writer) {
        WriteSaveU32(writer, writer.AddSaveChunk(static_cast<CTimedObject*>(&search), kSaveTypeAreaSearch));
        return true;
    });
    // The rest of the original search.
    search.Stop(0);
    search.SetCellsPerStep(kAreaSearchNoLimit);
    const std::size_t before = trace.cells.size();
    search.Step();
    const std::vector<std::pair<int, int>> rest(trace.cells.begin() + static_cast<std::ptrdiff_t>(before),
                                                trace.cells.end());

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    const std::uint32_t id = ReadSaveU32(load.Modules());
    CTimedObject* object = nullptr;
    ASSERT_TRUE(LoadTimedObjectRef(load.Modules(), id, &object));
    // The loader makes a new object and the test owns it from here on.
    std::unique_ptr<CAreaSearch> restored(static_cast<CAreaSearch*>(object));
    EXPECT_EQ(restored->GetUserValue(0), 11u);
    EXPECT_EQ(restored->GetUserValue(1), 22u);
    EXPECT_EQ(restored->GetX1(), 12);
    EXPECT_TRUE(restored->IsRunning());
    // Callbacks are not part of the saved chunk, so they have to be set again before the next
    // step.
    restored->SetCallbacks(TraceCell, TraceRing, nullptr);
    restored->SetCellsPerStep(kAreaSearchNoLimit);
    // Emptied so that the restored search's cells can be compared with the saved remainder, order
    // included.
    trace.cells.clear();
    restored->Step();
    EXPECT_EQ(trace.cells, rest);
}

TEST_F(AreaSearchTest, CorruptChunksAreRefused) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    CAreaSearch search;
    search.SetRect(0, 0, 15, 15);
    // Stops after five entries, so the saved queue still holds waiting cells and a ring mark for
    // the last case to spoil.
    search.SetCellsPerStep(5);
    search.SetCallbacks(TraceCell, nullptr, nullptr);
    search.Run(1);
    const std::vector<std::uint8_t> bytes = SaveBytes([&search](CSaveWriter& writer) {
        WriteSaveU32(writer, writer.AddSaveChunk(static_cast<CTimedObject*>(&search), kSaveTypeAreaSearch));
        return true;
    });
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeAreaSearch, 0, &offset, &size));
    // Offsets inside the chunk: 8 base, 4 start, 8 user, 8 rectangle, then
    // delay, cells per step, capacity, running, found, found cell, ring (2),
    // count, bitmap size.
    const std::size_t rect = offset + 20;
    // Counted from the list above: the rectangle ends at 28, and delay and cells per step take 4
    // bytes each, which gives 36. Four 4-byte fields and the 2-byte ring lead on to 54 for the
    // count.
    const std::size_t capacity = offset + 36;
    const std::size_t count = offset + 54;
    const std::size_t bitmapSize = offset + 58;
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        // Bytes to overwrite, 2 or 4, matching the field, so that its neighbours keep their good
        // values and one fault alone must cause the refusal.
        int width;
    } spoils[] = {
        {"rectangle past the map", rect + 4, 16, 2},
        {"inverted rectangle", rect + 4, 0xFFFF, 2},
        {"huge capacity", capacity, 0x40000000, 4},
        {"zero capacity", capacity, 0, 4},
        {"count above capacity", count, 0xFFFF, 4},
        {"bitmap of another size", bitmapSize, 31, 4},
        {"head past the queue", offset + size - 8, 0x7FFFFFFF, 4},
        // After five entries the queue holds entries 5 to 10: the ring mark,
        // then cells; the first of those cells made a second ring mark (the
        // queue storage follows the 33 bytes of the bitmap).
        {"two ring marks", offset + 62 + 33 + 4 * 6, 0x8000, 2},
    };
    for (const auto& spoil : spoils) {
        // Each case starts from the good bytes again, so faults don't add up.
        std::vector<std::uint8_t> bad = bytes;
        if (spoil.width == 2)
            StoreLE16(bad.data() + spoil.at, static_cast<std::uint16_t>(spoil.value));
        else
            StoreLE32(bad.data() + spoil.at, spoil.value);
        CTestSaveLoad load(bad);
        ASSERT_TRUE(load.IsOpen());
        const std::uint32_t id = ReadSaveU32(load.Modules());
        CTimedObject* object = nullptr;
        EXPECT_FALSE(LoadTimedObjectRef(load.Modules(), id, &object)) << spoil.what;
        // Does nothing when the load was refused and left the pointer null; it matters if a spoilt
        // chunk is accepted after all.
        delete object;
    }
}

// The radius bounds the square around the start, not the length of the way. From (3, 2), radius 2
// ends at row 4, where the wall still closes it off. Radius 3 takes in row 5, and (5, 2) is found
// after at least six steps. The cell drawn H at (6, 5) is reached sooner but not taken.
TEST_F(AreaSearchTest, StandableCellNearIsTheFirstHighCellWithinReach) {
    MakeTextMap({"....#.....", "....#.....", "....#^....", "....#.....", "....#.....", "......H...",
                 "..........", ".^........", "..........", ".........."});
    std::uint32_t cell = 0;
    EXPECT_EQ(FindStandableCellNear(2, 2, 0, &cell), 0);
    EXPECT_EQ(FindStandableCellNear(3, 2, 2, &cell), 0); // (5, 2) is behind the wall
    EXPECT_EQ(FindStandableCellNear(3, 2, 3, &cell), 1); // round the wall's end
    EXPECT_EQ(cell, 5u | (2u << 16));
    // Radius 5 takes in row 7, and (1, 7) is five diagonal or straight steps away, fewer than the
    // way round the wall to (5, 2).
    EXPECT_EQ(FindStandableCellNear(3, 2, 5, &cell), 1); // (1, 7) is nearer by rings
    EXPECT_EQ(cell, 1u | (7u << 16));
    EXPECT_EQ(FindStandableCellNear(5, 2, 0, &cell), 1); // radius 0: the start only
    EXPECT_EQ(cell, 5u | (2u << 16));
}

} // namespace
