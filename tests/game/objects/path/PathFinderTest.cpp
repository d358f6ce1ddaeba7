#include "game/objects/path/PathFinder.h"
#include "game/objects/world/MapCells.h"

#include "game/objects/path/PathAreas.h"
#include "tests/game/objects/path/TextMap.h"
#include "tests/support/ObjectCoreTest.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using TCells = std::vector<std::pair<int, int>>;

class PathFinderTest : public CObjectCoreTest {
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

    // A request from a cell to a one-cell goal with a step rule.
    static TPathRequest Request(int sx, int sy, int gx, int gy, TPathCostFunc cost = GroundStepCost) {
        TPathRequest request;
        request.startX = static_cast<std::int16_t>(sx);
        request.startY = static_cast<std::int16_t>(sy);
        request.goalX0 = request.goalX1 = static_cast<std::int16_t>(gx);
        request.goalY0 = request.goalY1 = static_cast<std::int16_t>(gy);
        request.goal = GoalWithinRadius;
        request.cost = cost;
        return request;
    }

    // The cells of a path, freed afterwards.
    static TCells Cells(TPathRequest& request) {
        TCells cells;
        for (const TUnitMove* move = request.moves; move; move = move->next)
            cells.emplace_back(move->x, move->y);
        FreeMoveList(request.moves);
        return cells;
    }

    // Every step of a path goes to a neighbouring cell that the rule allows.
    static void ExpectWalkable(int sx, int sy, const TCells& cells, TPathCostFunc cost) {
        int x = sx;
        int y = sy;
        for (const auto& [cx, cy] : cells) {
            EXPECT_LE(std::abs(cx - x), 1);
            EXPECT_LE(std::abs(cy - y), 1);
            EXPECT_NE(cost(nullptr, nullptr, cx, cy), kStepImpossible) << cx << "," << cy;
            x = cx;
            y = cy;
        }
    }
};

TEST_F(PathFinderTest, DistancesShareTheUnitOfTheStepCosts) {
    EXPECT_EQ(PathDistance(0, 0, 3, 4), 80u);
    EXPECT_EQ(PathDistance(0, 0, 1, 0), 16u);
    EXPECT_EQ(PathDistance(0, 0, 1, 1), 22u);
    EXPECT_EQ(PathDistance(5, 5, 5, 5), 0u);
    EXPECT_EQ(PathDistance(0, 0, 511, 511), 11562u);
}

// The square root behind the distances against the plain bit-by-bit
// integer method: every perfect square and its two neighbours up to the
// largest 32-bit value, and a spread of other values.
TEST_F(PathFinderTest, TheSquareRootIsExactForEveryKindOfInput) {
    auto reference = [](std::uint32_t value) {
        std::uint32_t root = 0;
        std::uint32_t bit = 1u << 30;
        while (bit > value)
            bit >>= 2;
        while (bit) {
            if (value >= root + bit) {
                value -= root + bit;
                root = (root >> 1) + bit;
            } else {
                root >>= 1;
            }
            bit >>= 2;
        }
        return root;
    };
    std::uint32_t wrong = 0;
    for (std::uint64_t k = 0; k <= 65536; ++k) {
        for (std::int64_t d = -1; d <= 1; ++d) {
            const std::int64_t v = std::int64_t(k * k) + d;
            if (v < 0 || v > 0xFFFFFFFFll)
                continue;
            wrong += IntegerSquareRoot(std::uint32_t(v)) != reference(std::uint32_t(v)) ? 1 : 0;
        }
    }
    std::uint32_t v = 12345;
    for (int i = 0; i < 1000000; ++i) {
        v = v * 1664525u + 1013904223u;
        wrong += IntegerSquareRoot(v) != reference(v) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(IntegerSquareRoot(0xFFFFFFFFu), 65535u);
}

// The ground rule that the search tests in line answers as GroundStepCost:
// a start with one neighbour of each kind of cell word, every other cell
// closed; the step onto it is found exactly when the rule allows it.
TEST_F(PathFinderTest, GroundSearchesStepWhereTheGroundRuleAllows) {
    const std::uint32_t land = kPathClassLand << kCellClassShift;
    const std::uint32_t water = kPathClassWater << kCellClassShift;
    const std::uint32_t high = 31u << kCellHeightShift;
    const std::uint32_t words[] = {land,
                                   water,
                                   kPathClassMixed << kCellClassShift,
                                   land | kCellClosed,
                                   water | kCellGroundOpen,
                                   land | high,
                                   land | high | kCellHighEnterable,
                                   water | high | kCellGroundOpen,
                                   land | kCellGroundTaken,
                                   land | kCellGroundTaken | kCellGroundPassable,
                                   land | kCellGroundTaken | kCellBuildingBit,
                                   land | kCellWaterTaken | kCellAirTaken,
                                   land | kCellGroundOpen | kCellClosed};
    for (const std::uint32_t flags : {0u, kPathPassableBlocks}) {
        for (const std::uint32_t word : words) {
            ASSERT_EQ(CreateGameMap(4), 0);
            SetMapHeightLimit(10);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    GetMapCell(x, y)->word = kCellClosed;
            GetMapCell(1, 1)->word = land;
            GetMapCell(2, 1)->word = word;
            TPathRequest request = Request(1, 1, 2, 1);
            request.flags = flags;
            TPathRequest asked = request;
            const bool allowed = GroundStepCost(&asked, nullptr, 2, 1) != kStepImpossible;
            EXPECT_EQ(FindPath(request), allowed ? 1 : 0) << std::hex << word << " flags " << flags;
            const TCells expected = allowed ? TCells{{2, 1}} : TCells{};
            EXPECT_EQ(Cells(request), expected) << std::hex << word;
            DestroyGameMap();
        }
    }
}

// The open list hands its nodes out by f after keys went down anywhere in
// it, each node once.
TEST_F(PathFinderTest, TheOpenListKeepsItsOrderWhenKeysGoDown) {
    ResetPathNodes();
    ResetOpenList();
    std::vector<TPathNode*> nodes;
    std::uint32_t seed = 7;
    for (int i = 0; i < 200; ++i) {
        TPathNode* node = TakePathNode();
        ASSERT_NE(node, nullptr);
        seed = seed * 1103515245u + 12345u;
        node->f = 1000 + (seed >> 16) % 500;
        node->x = static_cast<std::int16_t>(i);
        PushOpen(node);
        nodes.push_back(node);
    }
    // Lower every third key, some below everything, some to ties.
    for (std::size_t i = 0; i < nodes.size(); i += 3) {
        nodes[i]->f = (i % 2) ? nodes[i]->f / 2 : 1000;
        DecreaseOpen(nodes[i]);
    }
    // Pop half, lower keys again between pops, then pop the rest.
    std::vector<int> seen(nodes.size(), 0);
    std::uint32_t last = 0;
    for (int n = 0; n < 200; ++n) {
        TPathNode* top = PopOpen();
        ASSERT_NE(top, nullptr) << n;
        EXPECT_GE(top->f, last) << n;
        last = top->f;
        ++seen[std::size_t(top->x)];
        if (n == 100) {
            for (TPathNode* node : nodes) {
                if (node->open && node->f > last + 10) {
                    node->f = last + 10;
                    DecreaseOpen(node);
                }
            }
        }
    }
    EXPECT_EQ(PopOpen(), nullptr);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 200);
    ResetPathNodes();
    ResetOpenList();
}

// The order of equal keys is part of every path: the open list must hand its
// nodes out exactly as a plain binary heap with a lazily removed top does,
// ties included, also when a parent's last child stands beside the slot of an
// entry that has already left (a stale entry with a smaller key). The model
// below is that heap written the plain way, each step a branch.
class CModelHeap {
public:
    void Push(std::uint32_t f, int id) {
        if (m_topTaken) {
            m_topTaken = false;
            SiftDown(1, {f, id});
            return;
        }
        if (m_heap.size() <= m_count + 1)
            m_heap.resize(m_count + 2);
        SiftUp(++m_count, {f, id});
    }
    int Pop() {
        SettleTop();
        if (m_count == 0)
            return -1;
        m_topTaken = true;
        return m_heap[1].id;
    }
    void Decrease(int id, std::uint32_t f) {
        for (std::uint32_t i = 1; i <= m_count; ++i) {
            if (m_heap[i].id == id)
                m_heap[i].f = f;
        }
        SettleTop();
        for (std::uint32_t i = 1; i <= m_count; ++i) {
            if (m_heap[i].id != id)
                continue;
            const TEntry entry = m_heap[i];
            const std::uint32_t at = SiftUp(i, entry);
            if (at == i)
                SiftDown(i, entry);
            return;
        }
    }

private:
    struct TEntry {
        std::uint32_t f;
        int id;
    };
    std::uint32_t SiftUp(std::uint32_t position, TEntry entry) {
        while (position > 1 && m_heap[position / 2].f > entry.f) {
            m_heap[position] = m_heap[position / 2];
            position /= 2;
        }
        m_heap[position] = entry;
        return position;
    }
    void SiftDown(std::uint32_t position, TEntry entry) {
        for (;;) {
            std::uint32_t child = position * 2;
            if (child > m_count)
                break;
            if (child + 1 <= m_count && m_heap[child + 1].f < m_heap[child].f)
                ++child;
            if (m_heap[child].f >= entry.f)
                break;
            m_heap[position] = m_heap[child];
            position = child;
        }
        m_heap[position] = entry;
    }
    void SettleTop() {
        if (!m_topTaken)
            return;
        m_topTaken = false;
        const TEntry last = m_heap[m_count];
        --m_count;
        if (m_count > 0)
            SiftDown(1, last);
    }
    std::vector<TEntry> m_heap{1};
    std::uint32_t m_count = 0;
    bool m_topTaken = false;
};

TEST_F(PathFinderTest, TheOpenListHandsOutEqualKeysInTheOrderOfAPlainBinaryHeap) {
    // Keys from a narrow range (many ties) and from a wide one; bursts of
    // pushes and pops of several lengths, so that the list grows and shrinks
    // past stale entries, and keys that go down.
    struct TCase {
        std::uint32_t keyRange;
        int pushes;
        int pops;
    };
    const TCase cases[] = {{3, 3, 2}, {4, 5, 4}, {7, 2, 1}, {1000, 4, 3}, {2, 9, 8}};
    for (const TCase& c : cases) {
        ResetPathNodes();
        ResetOpenList();
        CModelHeap model;
        std::vector<TPathNode*> nodes;
        std::uint32_t seed = 12345u + c.keyRange;
        auto next = [&seed](std::uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        std::vector<int> got;
        std::vector<int> expected;
        for (int round = 0; round < 60; ++round) {
            for (int i = 0; i < c.pushes && GetFreePathNodes() > 0; ++i) {
                TPathNode* node = TakePathNode();
                node->f = 100 + next(c.keyRange);
                node->x = static_cast<std::int16_t>(nodes.size());
                PushOpen(node);
                model.Push(node->f, node->x);
                nodes.push_back(node);
            }
            if (round % 4 == 3) {
                for (TPathNode* node : nodes) {
                    if (node->open && node->f > 100 && next(3) == 0) {
                        node->f -= 1 + next(node->f - 100);
                        DecreaseOpen(node);
                        model.Decrease(node->x, node->f);
                    }
                }
            }
            for (int i = 0; i < c.pops; ++i) {
                const TPathNode* top = PopOpen();
                got.push_back(top ? top->x : -1);
                expected.push_back(model.Pop());
            }
        }
        for (const TPathNode* top = PopOpen(); top; top = PopOpen())
            got.push_back(top->x);
        for (int id = model.Pop(); id >= 0; id = model.Pop())
            expected.push_back(id);
        expected.push_back(-1);
        got.push_back(PopOpen() ? -2 : -1);
        EXPECT_EQ(got, expected) << "key range " << c.keyRange << ", pushes " << c.pushes;
    }
    ResetPathNodes();
    ResetOpenList();
}

// While the path finder runs, whether an object can stand on a cell is the
// walk's own rule: a ground mover not on water, a shore, a cliff or another
// unit, a ship only on water. Its end puts the built-in rules back.
TEST_F(PathFinderTest, TheCellsTakeTheWalksRulesWhileThePathFinderRuns) {
    MakeTextMap({"..~=%^H", "opG#B.."});
    struct TCase {
        const char* cell;
        int x, y;
        bool ground, water;
    };
    const TCase cases[] = {
        {"land", 1, 0, true, false},
        {"water", 2, 0, false, true},
        {"bridge (a ship passes under)", 3, 0, true, true},
        {"shore", 4, 0, false, false},
        {"cliff", 5, 0, false, false},
        {"unit", 0, 1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto x = static_cast<std::int16_t>(c.x);
        const auto y = static_cast<std::int16_t>(c.y);
        EXPECT_EQ(GroundCellCost(x, y) != -1, c.ground);
        EXPECT_EQ(WaterCellCost(x, y) != -1, c.water);
    }
    const TCellStepCostFn running = GetGroundCellStepCost();
    DonePathfinding();
    EXPECT_NE(GetGroundCellStepCost(), running);
    ASSERT_EQ(InitPathfinding(), 0);
    EXPECT_EQ(GetGroundCellStepCost(), running);
}

TEST_F(PathFinderTest, StepCostRulesByCell) {
    MakeTextMap({"..~=%^H", "opG#B.."});
    struct TCase {
        const char* rule;
        TPathCostFunc cost;
        std::uint32_t flags;
        int x, y;
        int straight;
    };
    const TCase cases[] = {
        {"ground land", GroundStepCost, 0, 1, 0, 16},
        {"ground water", GroundStepCost, 0, 2, 0, -1},
        {"ground bridge", GroundStepCost, 0, 3, 0, 16},
        {"ground shore", GroundStepCost, 0, 4, 0, -1},
        {"ground cliff", GroundStepCost, 0, 5, 0, -1},
        {"ground high enterable", GroundStepCost, 0, 6, 0, 16},
        {"ground unit", GroundStepCost, 0, 0, 1, -1},
        {"ground passable unit", GroundStepCost, 0, 1, 1, 16},
        {"ground passable unit, flag 0", GroundStepCost, kPathPassableBlocks, 1, 1, -1},
        {"ground closed", GroundStepCost, 0, 3, 1, -1},
        {"amphibious water", AmphibiousStepCost, 0, 2, 0, 16},
        {"amphibious cliff", AmphibiousStepCost, 0, 5, 0, -1},
        {"amphibious unit", AmphibiousStepCost, 0, 0, 1, -1},
        {"water water", WaterStepCost, 0, 2, 0, 16},
        {"water land", WaterStepCost, 0, 1, 0, -1},
        {"air closed", AirStepCost, 0, 3, 1, 16},
        {"air anything", AirStepCost, kPathAirIgnoresTiles, 0, 1, 16},
    };
    for (const TCase& c : cases) {
        TPathRequest request;
        request.flags = c.flags;
        request.startX = 40; // far away: the multi-cell rules skip nothing
        EXPECT_EQ(c.cost(&request, nullptr, c.x, c.y), c.straight) << c.rule;
        if (c.straight < 0)
            continue;
        TPathNode from;
        from.x = static_cast<std::int16_t>(c.x - 1);
        from.y = static_cast<std::int16_t>(c.y - 1);
        EXPECT_EQ(c.cost(&request, &from, c.x, c.y), kDiagonalStepCost) << c.rule;
        from.y = static_cast<std::int16_t>(c.y);
        EXPECT_EQ(c.cost(&request, &from, c.x, c.y), kStraightStepCost) << c.rule;
    }
    EXPECT_TRUE(IsGroundCellPassable(0, 1));  // a unit does not close the ground
    EXPECT_FALSE(IsGroundCellPassable(4, 1)); // a building does
    EXPECT_FALSE(IsGroundCellPassable(5, 0));
}

TEST_F(PathFinderTest, MultiCellRulesTestOnlyTheCellsTheFootprintNewlyCovers) {
    MakeTextMap({"......", "......", "...#..", "......"});
    TPathRequest request;
    request.startX = 0;
    request.startY = 0;
    request.width = 2;
    request.height = 2;
    EXPECT_EQ(GroundAreaStepCost(&request, nullptr, 1, 0), 16);
    EXPECT_EQ(GroundAreaStepCost(&request, nullptr, 2, 1), -1); // would cover (3, 2)
    EXPECT_EQ(GroundAreaStepCost(&request, nullptr, 4, 0), 16);
    EXPECT_EQ(GroundAreaStepCost(&request, nullptr, 5, 0), -1); // runs off the map
    SetTextCell(0, 0, '#');                                     // under the mover itself
    EXPECT_EQ(GroundAreaStepCost(&request, nullptr, 0, 1), 16);
}

TEST_F(PathFinderTest, GateRuleCostsEntryOnceAndRefusesAThirdGateCell) {
    MakeTextMap({".GGG."});
    TPathNode outside;
    outside.x = 0;
    EXPECT_EQ(GroundGateStepCost(nullptr, &outside, 1, 0), kGateEntryCost);
    TPathNode first;
    first.x = 1;
    first.parent = &outside;
    EXPECT_EQ(GroundGateStepCost(nullptr, &first, 2, 0), 0);
    TPathNode second;
    second.x = 2;
    second.parent = &first;
    EXPECT_EQ(GroundGateStepCost(nullptr, &second, 3, 0), kStepImpossible);
    EXPECT_EQ(GroundGateStepCost(nullptr, &second, 0, 0), kStraightStepCost);
}

TEST_F(PathFinderTest, RoutesAroundWallsThroughANarrowGap) {
    MakeTextMap({"..........", "..........", "#######.##", "..........", "..........", "..........",
                 "..........", "..........", "..........", ".........."});
    TPathRequest request = Request(1, 0, 1, 5);
    ASSERT_EQ(FindPath(request), 1);
    const std::uint32_t steps = request.stepCount;
    const TCells cells = Cells(request);
    EXPECT_EQ(cells.size(), steps);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), std::make_pair(1, 5));
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(7, 2)), cells.end()); // through the gap
    ExpectWalkable(1, 0, cells, GroundStepCost);

    // The same request gives the same path again.
    TPathRequest again = Request(1, 0, 1, 5);
    ASSERT_EQ(FindPath(again), 1);
    EXPECT_EQ(Cells(again), cells);
}

TEST_F(PathFinderTest, GroundMoversCrossWaterOnlyOnTheBridgeAndShipsStayOnWater) {
    MakeTextMap({"...~~~...", "...~~~...", "...===...", "...~~~...", "...~~~...", "...~~~...", "...~~~...",
                 "...~~~...", "...~~~..."});
    TPathRequest request = Request(1, 7, 7, 7);
    ASSERT_EQ(FindPath(request), 1);
    const TCells cells = Cells(request);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), std::make_pair(7, 7));
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(4, 2)), cells.end());
    ExpectWalkable(1, 7, cells, GroundStepCost);

    TPathRequest ship = Request(4, 8, 4, 0, WaterStepCost);
    ASSERT_EQ(FindPath(ship), 1);
    const TCells wet = Cells(ship);
    ASSERT_FALSE(wet.empty());
    EXPECT_EQ(wet.back(), std::make_pair(4, 0));
    ExpectWalkable(4, 8, wet, WaterStepCost);
}

TEST_F(PathFinderTest, StartInsideTheGoalGivesAnEmptyPath) {
    MakeTextMap({"....", "....", "....", "...."});
    TPathRequest request = Request(1, 1, 0, 0);
    request.goalX1 = 2;
    request.goalY1 = 2;
    EXPECT_EQ(FindPath(request), 1);
    EXPECT_EQ(request.moves, nullptr);
    EXPECT_EQ(request.stepCount, 0u);
}

TEST_F(PathFinderTest, UnreachableTargetGivesTheWayToTheMostPromisingCell) {
    MakeTextMap({"................", "................", "................", "................",
                 "................", "................", "................", "................",
                 "................", "................", ".........#####..", ".........#...#..",
                 ".........#...#..", ".........#####..", "................", "................"});
    TPathRequest request = Request(0, 0, 11, 11);
    ASSERT_EQ(FindPath(request), 1);
    const TCells cells = Cells(request);
    ASSERT_FALSE(cells.empty());
    EXPECT_NE(cells.back(), std::make_pair(11, 11));
    // It ends next to the walled-in goal.
    EXPECT_LE(std::abs(cells.back().first - 11), 2);
    EXPECT_LE(std::abs(cells.back().second - 11), 2);
    ExpectWalkable(0, 0, cells, GroundStepCost);
    // A single-cell ground search expands at most 128 cells.
    EXPECT_LE(GetPathStats().expandedEights, 128u / 8);
}

TEST_F(PathFinderTest, NoStepAwayFromTheStartLeavesTheListAlone) {
    MakeTextMap({"###.", "#.#.", "###.", "...."});
    TPathRequest request = Request(1, 1, 3, 3);
    request.stepCount = 99;
    EXPECT_EQ(FindPath(request), 0);
    EXPECT_EQ(request.moves, nullptr);
    EXPECT_EQ(request.stepCount, 99u);
}

TEST_F(PathFinderTest, GoalRectanglePartlyOutsideTheMapIsClamped) {
    MakeTextMap({"......", "......", "......", "......", "......", "......"});
    TPathRequest request = Request(0, 0, 4, 4);
    request.goalX1 = 40;
    request.goalY1 = 40;
    request.radius = 2;
    ASSERT_EQ(FindPath(request), 1);
    EXPECT_EQ(request.goalX1, 5);
    EXPECT_EQ(request.goalY1, 5);
    EXPECT_EQ(request.outerX0, 2);
    EXPECT_EQ(request.outerY1, 7);
    EXPECT_EQ(request.radius, 4u);
    const TCells cells = Cells(request);
    // Within the radius of the rectangle counts as reached: (3, 3) is 1 + 1 away.
    EXPECT_EQ(cells.back(), std::make_pair(3, 3));
}

TEST_F(PathFinderTest, NewMovesGoInFrontOfTheListAndCopiesAreClamped) {
    MakeTextMap({"....", "....", "....", "...."});
    TPathRequest request = Request(0, 0, 2, 0);
    TUnitMove* existing = CopyMoveList(nullptr);
    EXPECT_EQ(existing, nullptr);
    TUnitMove odd{-1, 4, nullptr};
    TUnitMove* copy = CopyMoveList(&odd);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->x, 0);
    EXPECT_EQ(copy->y, 3);
    request.moves = copy;
    ASSERT_EQ(FindPath(request), 1);
    const TCells cells = Cells(request);
    EXPECT_EQ(cells, (TCells{{1, 0}, {2, 0}, {0, 3}}));
    EXPECT_EQ(request.moves, nullptr);
}

TEST_F(PathFinderTest, APathPlannedAgainTakesTheOldPathsRecordsFirst) {
    MakeTextMap({"..........", "..........", "..........", "..........", "....######", "..........",
                 "..........", "..........", "..........", ".........."});
    // An old path of `spare` records (a copy of a straight line), then the
    // new path from (0, 0) to `goal` written over it: the path FindPath
    // gives, the pool holding exactly its records afterwards.
    struct Case {
        int spare;
        int gx, gy;
        TPathCostFunc cost;
    };
    const Case cases[] = {{0, 9, 9, GroundStepCost}, {3, 9, 9, GroundStepCost}, {40, 9, 9, GroundStepCost},
                          {5, 5, 0, GroundStepCost}, {12, 9, 9, AirStepCost},   {6, 0, 0, GroundStepCost},
                          {4, 9, 4, GroundStepCost}};
    for (const Case& c : cases) {
        TPathRequest plain = Request(0, 0, c.gx, c.gy, c.cost);
        const int plainFound = FindPath(plain);
        const TCells expected = Cells(plain);
        ASSERT_EQ(GetMoveRecordsInUse(), 0u);

        TUnitMove* spare = nullptr;
        for (int i = 0; i < c.spare; ++i) {
            const TUnitMove cell{static_cast<std::int16_t>(i % 10), static_cast<std::int16_t>(i / 10),
                                 nullptr};
            TUnitMove* one = CopyMoveList(&cell);
            ASSERT_NE(one, nullptr);
            one->next = spare;
            spare = one;
        }
        ASSERT_EQ(GetMoveRecordsInUse(), std::size_t(c.spare));
        std::vector<const TUnitMove*> old;
        for (const TUnitMove* move = spare; move; move = move->next)
            old.push_back(move);

        TPathRequest again = Request(0, 0, c.gx, c.gy, c.cost);
        EXPECT_EQ(FindPathReusing(again, spare), plainFound) << c.gx << "," << c.gy;
        EXPECT_EQ(spare, nullptr);
        EXPECT_EQ(GetMoveRecordsInUse(), expected.size()) << c.spare;
        // The old records carry as much of the new path as they can.
        std::size_t reused = 0;
        for (const TUnitMove* move = again.moves; move; move = move->next)
            reused += std::count(old.begin(), old.end(), move) != 0 ? 1 : 0;
        EXPECT_EQ(reused, std::min(old.size(), expected.size())) << c.spare;
        EXPECT_EQ(Cells(again), expected) << c.spare << " to " << c.gx << "," << c.gy;
        EXPECT_EQ(GetMoveRecordsInUse(), 0u);
    }
}

TEST_F(PathFinderTest, OtherRulesSearchFartherThanGroundMovers) {
    // A corridor round the edge of the map, closed just below the start: the
    // way to the goal is 175 steps long. The ground and amphibious rules stop
    // after 128 cells, the gate rule searches up to 2048.
    constexpr int kSide = 60;
    std::vector<std::string> rows(kSide, std::string(kSide, '#'));
    for (int i = 0; i < kSide; ++i) {
        rows[0][i] = '.';
        rows[kSide - 1][i] = '.';
        rows[i][0] = '.';
        rows[i][kSide - 1] = '.';
    }
    rows[3][0] = '#';
    MakeTextMap(rows);
    const struct {
        TPathCostFunc cost;
        bool reaches;
    } cases[] = {{GroundStepCost, false}, {AmphibiousStepCost, false}, {GroundGateStepCost, true}};
    for (const auto& c : cases) {
        TPathRequest request = Request(0, 2, 1, kSide - 1, c.cost);
        // Within 128 cells nothing is nearer the goal than the start itself.
        ASSERT_EQ(FindPath(request), c.reaches ? 1 : 0);
        if (!c.reaches) {
            EXPECT_EQ(request.moves, nullptr);
            continue;
        }
        const TCells cells = Cells(request);
        EXPECT_EQ(cells.size(), 175u);
        EXPECT_EQ(cells.back(), std::make_pair(1, kSide - 1));
        ExpectWalkable(0, 2, cells, GroundStepCost);
    }
}

// Many searches of every rule on a generated map give the paths they have
// always given: the running checksum of the paths, their lengths, the
// searches that found one and the cells they end on are pinned. The map has
// clumps of buildings, units that may or may not be passed, water with
// bridges, cliffs, high land that may be entered and gates, so that long
// searches meet ties, re-opened cells, partial paths and area routes, and
// the area graph's route cache fills and is cleared as the ground changes.
TEST_F(PathFinderTest, ManySearchesOfEveryRuleGiveThePathsTheyAlwaysGave) {
    constexpr int kSide = 128;
    std::uint32_t seed = 20261213;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> rows(kSide, std::string(kSide, '.'));
    const char kinds[] = {'B', 'B', 'o', 'p', '~', '^', 'H', '#', 'G'};
    for (int clump = 0; clump < 260; ++clump) {
        const char kind = kinds[next(sizeof kinds)];
        const int cx = int(next(kSide));
        const int cy = int(next(kSide));
        const int radius = 1 + int(next(kind == '~' ? 7 : 4));
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (x >= 0 && y >= 0 && x < kSide && y < kSide && next(100) < 70)
                    rows[std::size_t(y)][std::size_t(x)] = kind;
            }
        }
    }
    for (int i = 0; i < 40; ++i) // bridge decks across the water
        rows[std::size_t(next(kSide))][std::size_t(next(kSide))] = '=';
    MakeTextMap(rows);
    ASSERT_EQ(InitPathAreas(), 0);

    const TPathCostFunc rules[] = {GroundStepCost, GroundStepCost,     GroundStepCost,
                                   GroundStepCost, GroundGateStepCost, AmphibiousStepCost,
                                   WaterStepCost,  AirStepCost,        GroundAreaStepCost};
    std::uint32_t found = 0;
    std::uint64_t steps = 0;
    std::uint64_t ends = 0;
    for (int i = 0; i < 1500; ++i) {
        const TPathCostFunc cost = rules[next(sizeof rules / sizeof rules[0])];
        const int sx = int(next(kSide));
        const int sy = int(next(kSide));
        const int gx = int(next(kSide));
        const int gy = int(next(kSide));
        TPathRequest request = Request(sx, sy, gx, gy, cost);
        request.goalX1 = static_cast<std::int16_t>(gx + int(next(3)));
        request.goalY1 = static_cast<std::int16_t>(gy + int(next(3)));
        request.radius = next(4);
        request.flags = next(4) == 0 ? kPathPassableBlocks : 0;
        if (cost == GroundAreaStepCost)
            request.width = request.height = 2;
        if (FindPath(request)) {
            ++found;
            steps += request.stepCount;
            for (const TUnitMove* move = request.moves; move; move = move->next) {
                if (!move->next)
                    ends = ends * 31 + std::uint64_t(move->y * kSide + move->x);
            }
            FreeMoveList(request.moves);
        }
        // Now and then the ground changes: a building goes up or comes down.
        if (i % 50 == 49) {
            const int x = int(next(kSide - 4));
            const int y = int(next(kSide - 4));
            const std::uint32_t word = next(2) ? TextCellWord('B') : TextCellWord('.');
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    GetMapCell(x + dx, y + dy)->word = word;
            UpdatePathAreas(
                TShortRect{std::int16_t(x), std::int16_t(y), std::int16_t(x + 2), std::int16_t(y + 2)});
        }
    }
    EXPECT_EQ(found, 1281u);
    EXPECT_EQ(steps, 72624u);
    EXPECT_EQ(ends, 11231992345866308523u);
    EXPECT_EQ(GetPathStats().checksum, 4522640);
}

} // namespace
