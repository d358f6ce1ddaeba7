#include "game/objects/path/PathAreas.h"

#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/path/PathFinder.h"
#include "tests/game/objects/path/TextMap.h"
#include "tests/support/ObjectCoreTest.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PathAreasTest : public CObjectCoreTest {
protected:
    void SetUp() override {
        CObjectCoreTest::SetUp();
        ASSERT_EQ(InitPathfinding(), 0);
    }
    void TearDown() override {
        DonePathAreas();
        DonePathfinding();
        DestroyGameMap();
        CObjectCoreTest::TearDown();
    }

    static std::uint8_t AreaOf(int x, int y) {
        return static_cast<std::uint8_t>((GetMapCell(x, y)->word2 & kCellAreaMask) >> kCellAreaShift);
    }

    static std::uint32_t CountAreas(int bx, int by) {
        std::uint32_t n = 0;
        for (const TPathArea* area = GetBlockAreas(bx, by); area; area = area->next)
            ++n;
        return n;
    }

    // The whole graph as text: every block's areas in chain order with their
    // route marks and links, the cells' ids, the cached routes and the
    // cache's counters. Areas are named by their block and id.
    static std::string DescribeGraph() {
        auto name = [](const TPathArea* a) {
            return std::to_string(a->x0 / 8) + "," + std::to_string(a->y0 / 8) + ":" + std::to_string(a->id);
        };
        std::ostringstream out;
        const int blocks = (GetMapSize() - 1) / 8 + 1;
        for (int by = 0; by < blocks; ++by) {
            for (int bx = 0; bx < blocks; ++bx) {
                for (const TPathArea* area = GetBlockAreas(bx, by); area; area = area->next) {
                    out << name(area) << " at " << area->x << "," << area->y << " marks " << area->routeMarks
                        << " state " << area->state << " ->";
                    for (std::uint32_t i = 0; i < kAreaNeighbourLimit && area->neighbours[i]; ++i)
                        out << " " << name(area->neighbours[i]) << "/" << area->neighbourDistances[i];
                    out << "\n";
                }
            }
        }
        for (int y = 0; y < GetMapSize(); ++y) {
            for (int x = 0; x < GetMapSize(); ++x)
                out << static_cast<int>(AreaOf(x, y)) << " ";
            out << "\n";
        }
        for (std::uint32_t slot = 0; slot < kRouteSlots; ++slot) {
            if (TPathArea* const* route = GetRouteSlot(slot)) {
                out << "slot " << slot << ":";
                for (; *route; ++route)
                    out << " " << name(*route);
                out << "\n";
            }
        }
        const TRouteCacheInfo info = GetRouteCacheInfo();
        out << "filled " << info.filled << " rotating " << info.rotating << " threshold " << info.threshold;
        return out.str();
    }
    static std::vector<TMapCell> Cells() {
        const TMapCell* cells = GetMapCells();
        return std::vector<TMapCell>(cells, cells + GetMapSize() * GetMapSize());
    }
    static void PutCells(const std::vector<TMapCell>& cells) {
        std::copy(cells.begin(), cells.end(), GetMapCells());
    }
    static std::vector<std::uint8_t> SavedChunk() {
        CByteSaveWriter writer;
        EXPECT_EQ(SavePathAreas(writer), kSaveOk);
        return writer.out;
    }
    static int LoadChunk(const std::vector<std::uint8_t>& bytes) {
        CByteSaveReader reader(bytes.data(), bytes.size());
        const int result = LoadPathAreas(reader);
        EXPECT_TRUE(result != kLoadOk || reader.Pos() == bytes.size());
        return result;
    }

    static bool Linked(const TPathArea* a, const TPathArea* b) {
        for (std::uint32_t i = 0; i < kAreaNeighbourLimit && a->neighbours[i]; ++i) {
            if (a->neighbours[i] == b)
                return true;
        }
        return false;
    }

    // Moves a ground mover by repeated searches, as a unit does, until it
    // stands in the goal or a search gives nothing; the number of searches.
    static int Walk(int sx, int sy, int gx, int gy, int limit, int* endX, int* endY) {
        int x = sx;
        int y = sy;
        for (int n = 1; n <= limit; ++n) {
            TPathRequest request;
            request.startX = static_cast<std::int16_t>(x);
            request.startY = static_cast<std::int16_t>(y);
            request.goalX0 = request.goalX1 = static_cast<std::int16_t>(gx);
            request.goalY0 = request.goalY1 = static_cast<std::int16_t>(gy);
            request.goal = GoalWithinRadius;
            request.cost = GroundStepCost;
            if (!FindPath(request) || !request.moves)
                break;
            for (const TUnitMove* move = request.moves; move; move = move->next) {
                x = move->x;
                y = move->y;
            }
            FreeMoveList(request.moves);
            if (x == gx && y == gy) {
                *endX = x;
                *endY = y;
                return n;
            }
        }
        *endX = x;
        *endY = y;
        return -1;
    }

    // A 64 x 64 map with a long wall whose only opening is far from the
    // straight line between the two sides.
    static void MakeWallMap() {
        std::vector<std::string> rows(64, std::string(64, '.'));
        for (int y = 0; y < 64; ++y)
            rows[y][32] = '#';
        rows[60][32] = '.';
        MakeTextMap(rows);
    }
};

TEST_F(PathAreasTest, BlocksSplitIntoAreasInScanOrder) {
    MakeTextMap({"...#....########", "...#....########", "...#....########", "...#....########",
                 "...#....########", "...#....########", "...#....########", "...#....########"});
    ASSERT_EQ(InitPathAreas(), 0);
    EXPECT_EQ(CountAreas(0, 0), 2u);
    EXPECT_EQ(AreaOf(0, 0), 0);
    EXPECT_EQ(AreaOf(4, 7), 1);
    EXPECT_EQ(AreaOf(3, 0), kNoArea);
    // The closed block has no area and its cells none.
    EXPECT_EQ(CountAreas(1, 0), 0u);
    EXPECT_EQ(AreaOf(9, 3), kNoArea);
    // Both areas share the block's centre; the right-hand one touches the
    // block below.
    const TPathArea* right = FindPathAreaOfCell(4, 0, 1);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->x, 3);
    EXPECT_EQ(right->y, 3);
    const TPathArea* below = FindPathAreaOfCell(0, 8, 0);
    ASSERT_NE(below, nullptr);
    EXPECT_TRUE(Linked(right, below));
    EXPECT_TRUE(Linked(below, right));
    EXPECT_TRUE(Linked(FindPathAreaOfCell(0, 0, 0), below));
}

TEST_F(PathAreasTest, AnAreaKeepsAtMostSixteenNeighbours) {
    // The open centre block is surrounded by single open cells, each its
    // own area in its block, 20 of them.
    std::vector<std::string> rows(24, std::string(24, '#'));
    for (int y = 8; y < 16; ++y) {
        for (int x = 8; x < 16; ++x)
            rows[y][x] = '.';
    }
    for (int i = 8; i < 16; i += 2) {
        rows[7][i] = '.';
        rows[16][i] = '.';
        rows[i][7] = '.';
        rows[i][16] = '.';
    }
    rows[7][7] = rows[7][16] = rows[16][7] = rows[16][16] = '.';
    MakeTextMap(rows);
    ASSERT_EQ(InitPathAreas(), 0);
    const TPathArea* centre = FindPathAreaOfCell(8, 8, 0);
    ASSERT_NE(centre, nullptr);
    std::uint32_t count = 0;
    while (count <= kAreaNeighbourLimit && centre->neighbours[count])
        ++count;
    EXPECT_EQ(count, kAreaNeighbourLimit);
}

TEST_F(PathAreasTest, AreaRouteLeadsAGroundMoverThroughAFarOpening) {
    MakeWallMap();
    int x = 0;
    int y = 0;
    // Without the graph the search keeps pressing against the wall.
    EXPECT_EQ(Walk(20, 10, 44, 10, 12, &x, &y), -1);
    ASSERT_EQ(InitPathAreas(), 0);
    const int searches = Walk(20, 10, 44, 10, 12, &x, &y);
    EXPECT_GT(searches, 0);
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 10);
}

TEST_F(PathAreasTest, RoutesAreCachedReusedAndClearedWhenTheGroundChanges) {
    MakeWallMap();
    ASSERT_EQ(InitPathAreas(), 0);
    TPathArea* start = FindPathAreaOfCell(4, 4, 0);
    ASSERT_NE(start, nullptr);
    const TShortRect goal{60, 4, 60, 4};
    ASSERT_EQ(FindAreaRoute(start, 4, 4, 60, 4, goal), start);
    TRouteCacheInfo info = GetRouteCacheInfo();
    EXPECT_EQ(info.filled, 1u);
    EXPECT_EQ(info.rotating, 1u);
    TPathArea* const* route = GetRouteSlot(0);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route[0]->x0, 56); // the goal end first
    std::size_t length = 0;
    while (route[length])
        ++length;
    EXPECT_EQ(route[length - 1], start);
    // The route passes the opening's block.
    bool throughOpening = false;
    for (std::size_t i = 0; i < length; ++i)
        throughOpening = throughOpening || (route[i]->x0 == 32 && route[i]->y0 == 56);
    EXPECT_TRUE(throughOpening);

    // A search from an area on that route to the same goal ends on it.
    TPathArea* onRoute = route[length - 2];
    ASSERT_EQ(FindAreaRoute(onRoute, onRoute->x, onRoute->y, 60, 4, goal), onRoute);
    info = GetRouteCacheInfo();
    EXPECT_EQ(info.reused, 1u);
    std::size_t followed = 0;
    for (const TPathArea* area = onRoute; area; area = area->routeLink)
        ++followed;
    EXPECT_EQ(followed, length - 1);

    // A wall near the route clears it.
    for (int y = 40; y < 64; ++y)
        SetTextCell(36, y, '#');
    UpdatePathAreas(TShortRect{36, 40, 36, 63});
    EXPECT_EQ(GetRouteSlot(0), nullptr);
    EXPECT_EQ(GetRouteCacheInfo().filled, info.filled - 1);
}

// Forgotten routes leave the cache as a graph built afresh has it.
TEST_F(PathAreasTest, ForgottenRoutesLeaveTheCacheAsAFreshGraphHasIt) {
    MakeWallMap();
    ASSERT_EQ(InitPathAreas(), 0);
    TPathArea* start = FindPathAreaOfCell(4, 4, 0);
    ASSERT_NE(start, nullptr);
    const TShortRect goal{60, 4, 60, 4};
    ASSERT_EQ(FindAreaRoute(start, 4, 4, 60, 4, goal), start);
    ASSERT_NE(GetRouteSlot(0), nullptr);
    const std::vector<TPathArea*> cached = [] {
        std::vector<TPathArea*> areas;
        for (TPathArea* const* route = GetRouteSlot(0); *route; ++route)
            areas.push_back(*route);
        return areas;
    }();
    ForgetAreaRoutes();
    const TRouteCacheInfo info = GetRouteCacheInfo();
    EXPECT_EQ(info.filled, 0u);
    EXPECT_EQ(info.rotating, 0u);
    EXPECT_EQ(info.threshold, kRouteThresholdStart);
    EXPECT_EQ(GetRouteSlot(0), nullptr);
    for (const TPathArea* area : cached)
        EXPECT_EQ(area->routeMarks, 0u);
    // The next search is cached again in the first slot.
    ASSERT_EQ(FindAreaRoute(start, 4, 4, 60, 4, goal), start);
    EXPECT_NE(GetRouteSlot(0), nullptr);
    EXPECT_EQ(GetRouteCacheInfo().filled, 1u);
}

// The graph of a game that rebuilt blocks while units stood on them is not
// the graph that its ground gives now. A saved game's grid keeps the cells'
// area ids and its chunk the route cache: the graph built from them, with
// the cache filled again, is the saved game's graph in every link and mark,
// where a graph built afresh from the ground is not.
TEST_F(PathAreasTest, AGraphRebuiltPieceByPieceComesBackWholeFromItsCellIdsAndItsChunk) {
    MakeWallMap();
    ASSERT_EQ(InitPathAreas(), 0);
    // Units stand across a block while its ground changes; they walk on
    // and nothing is rebuilt.
    for (int x = 8; x < 16; ++x)
        SetTextCell(x, 20, 'o');
    SetTextCell(12, 30, '#');
    UpdatePathAreas(TShortRect{12, 30, 12, 30});
    UpdatePathAreas(TShortRect{8, 20, 15, 20});
    for (int x = 8; x < 16; ++x)
        SetTextCell(x, 20, '.');
    // Routes in the cache, one through the opening.
    const TShortRect east{60, 4, 60, 4};
    ASSERT_NE(FindAreaRoute(FindPathAreaOfCell(4, 4, 0), 4, 4, 60, 4, east), nullptr);
    ASSERT_NE(FindAreaRoute(FindPathAreaOfCell(4, 40, 0), 4, 40, 60, 60, TShortRect{60, 60, 60, 60}),
              nullptr);
    ASSERT_GE(GetRouteCacheInfo().filled, 2u);
    const std::string saved = DescribeGraph();
    const std::vector<std::uint8_t> chunk = SavedChunk();
    ASSERT_GE(chunk.size(), 4u);
    EXPECT_EQ(LoadLE32(chunk.data()), MakeChunkTag("path"));
    const std::vector<TMapCell> cells = Cells();

    // Built afresh from the ground, the graph is another one.
    DonePathAreas();
    ASSERT_EQ(InitPathAreas(), 0);
    EXPECT_NE(DescribeGraph(), saved);
    DonePathAreas();

    PutCells(cells);
    ASSERT_EQ(LoadChunk(chunk), kLoadOk);
    ASSERT_TRUE(ArePathAreasReady());
    EXPECT_EQ(DescribeGraph(), saved);
    // And it saves the same chunk again.
    EXPECT_EQ(SavedChunk(), chunk);
}

TEST_F(PathAreasTest, AChunkThatNamesAreasTheGridDoesNotHoldIsRefused) {
    MakeWallMap();
    ASSERT_EQ(InitPathAreas(), 0);
    ASSERT_NE(FindAreaRoute(FindPathAreaOfCell(4, 4, 0), 4, 4, 60, 4, TShortRect{60, 4, 60, 4}), nullptr);
    const std::vector<std::uint8_t> chunk = SavedChunk();
    const std::vector<TMapCell> cells = Cells();
    // The first slot's first area sits after the tag, the two counters and
    // the slot's count.
    constexpr std::size_t kFirstArea = 16;
    ASSERT_GT(LoadLE32(chunk.data() + 12), 1u);
    struct TCase {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        int result;
    };
    const TCase cases[] = {
        {"another tag", [](std::vector<std::uint8_t>& b) { b[0] ^= 1; }, kLoadWrongTag},
        {"an id no cell holds", [](std::vector<std::uint8_t>& b) { b[kFirstArea + 2] = 7; }, kLoadFailed},
        {"a block past the map", [](std::vector<std::uint8_t>& b) { StoreLE16(b.data() + kFirstArea, 64); },
         kLoadFailed},
        {"an area twice in a route",
         [](std::vector<std::uint8_t>& b) {
             std::copy_n(b.begin() + kFirstArea, 3, b.begin() + kFirstArea + 3);
         },
         kLoadFailed},
        {"a rotating slot past the cache", [](std::vector<std::uint8_t>& b) { StoreLE32(b.data() + 8, 32); },
         kLoadFailed},
        {"a count past the chunk", [](std::vector<std::uint8_t>& b) { StoreLE32(b.data() + 12, 1000); },
         kLoadFailed},
        {"cut short", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 1); }, kLoadFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        DonePathAreas();
        PutCells(cells);
        std::vector<std::uint8_t> bytes = chunk;
        c.spoil(bytes);
        EXPECT_EQ(LoadChunk(bytes), c.result);
        EXPECT_FALSE(ArePathAreasReady());
    }
}

TEST_F(PathAreasTest, SmallSearchesAreNeverCached) {
    MakeTextMap(std::vector<std::string>(32, std::string(32, '.')));
    ASSERT_EQ(InitPathAreas(), 0);
    TPathArea* start = FindPathAreaOfCell(0, 0, 0);
    ASSERT_EQ(FindAreaRoute(start, 0, 0, 12, 0, TShortRect{12, 0, 12, 0}), start);
    EXPECT_EQ(start->routeLink->x0, 8);
    EXPECT_EQ(GetRouteCacheInfo().filled, 0u);
    EXPECT_EQ(GetRouteCacheInfo().threshold, kRouteThresholdStart - 1);
}

TEST_F(PathAreasTest, RebuildFollowsTheChangedGround) {
    MakeTextMap(std::vector<std::string>(16, std::string(16, '.')));
    ASSERT_EQ(InitPathAreas(), 0);
    EXPECT_EQ(CountAreas(0, 0), 1u);
    for (int y = 0; y < 8; ++y)
        SetTextCell(4, y, '#');
    UpdatePathAreas(TShortRect{4, 0, 4, 7});
    EXPECT_EQ(CountAreas(0, 0), 2u);
    EXPECT_EQ(AreaOf(4, 3), kNoArea);
    // The neighbours link the new areas again.
    const TPathArea* right = FindPathAreaOfCell(5, 0, 1);
    const TPathArea* east = FindPathAreaOfCell(8, 0, 0);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_TRUE(Linked(right, east));
    EXPECT_TRUE(Linked(east, right));
    EXPECT_FALSE(Linked(FindPathAreaOfCell(0, 0, 0), east));
    // Every link, old or made again, carries the distance between the two
    // areas that the route search adds up.
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            for (const TPathArea* area = GetBlockAreas(bx, by); area; area = area->next) {
                for (std::uint32_t i = 0; i < kAreaNeighbourLimit && area->neighbours[i]; ++i) {
                    const TPathArea* other = area->neighbours[i];
                    EXPECT_EQ(area->neighbourDistances[i],
                              PathDistance(area->x, area->y, other->x, other->y));
                }
            }
        }
    }
}

} // namespace
