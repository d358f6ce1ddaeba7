// Path queries of ground movers beside a reference A* written here that
// runs the same queries in the same run, on every starter map (the game's own
// cells: units, buildings, trees, water and bridges as the map places them)
// and on generated maps of 64 to 512 cells a side.
//
// Generated maps (each also holds a pocket of land walled in by cliffs, the
// target of the unreachable queries):
//   open     all land
//   forest   land with clumps of trees (about a quarter of the cells)
//   cliffs   land cut by the random map generator's cliffs, drawn many
//            times over so that they form a maze
//
// The reference is a sound A* over every cell: the octile estimate and the
// step costs of the game (16 straight, 22 diagonal), a binary heap on one
// 64-bit key that breaks ties of f towards the larger g, and the ground rule
// tested in line on the map's cells.
//
// Every query has a way from its start to its goal. Each method runs in a
// pass of its own over all the queries (the area graph's route cache
// emptied before each pass), every query timed on its own; the counters give
// the median, the 95th and the 99th percentile in microseconds:
//   findpath    one FindPath call (bounded: a long move gets a partial path
//               towards the goal, guided by the area graph, as a unit does)
//   walk        FindPath repeated from the end of each partial path until the
//               goal is reached, as a unit does while it moves (the cost of a
//               whole move); "walk_reached" is the share of goals reached,
//               "walk_cells" the cells a move expands and "walk_searches"
//               the FindPath calls it takes
//   astar       the reference, the whole move at once
//   walk_speedup      the reference's median over the walk's median;
//   walk_speedup_sum  the reference's total time over the walk's
//   quality     the cost of the walked way (16 a straight step, 22 a
//               diagonal one) over the optimum the reference finds
// Unreachable targets (in the walled-in pocket, or on the starter maps a
// cell of another land region or one that no ground mover enters):
//   findpath    a unit's move to it: FindPath's bounded answer, the search a
//               unit makes when it is ordered there
//   astar       the reference, which floods the start's whole side of the
//               map before it can answer
#include "engine/core/Rnd.h"
#include "tests/support/HeadlessGame.h"
#include "gamedata/randommap/FractalHeights.h"
#include "gamedata/randommap/RandomCliffs.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/platform/support/DebugLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kQueries = 300;
constexpr std::uint16_t kHeightLimit = 10;
constexpr std::uint32_t kLand = kPathClassLand << kCellClassShift;
constexpr std::uint32_t kCliff = kLand | (31u << kCellHeightShift);
constexpr std::uint32_t kTree = kLand | kCellGroundTaken | kCellBuildingBit;
constexpr int kPocketSide = 12;

enum EMapKind { kMapOpen, kMapForest, kMapCliffs };

struct TQuery {
    int sx, sy, gx, gy;
};

// FindPath calls made so far.
std::uint32_t g_findPathCalls = 0;

// ---- Maps ----

void MakeForest(CRnd& rnd, int size) {
    // Clumps: seeds that grow trees around them, as many per cell as on a
    // 256 x 256 map with 420 clumps.
    const int clumps = std::max(1, 420 * size * size / (256 * 256));
    for (int clump = 0; clump < clumps; ++clump) {
        const int cx = rnd.Get(0, size - 1);
        const int cy = rnd.Get(0, size - 1);
        const int radius = rnd.Get(2, 5);
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (IsCellInMap(x, y) && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius &&
                    rnd.Get(0, 99) < 60)
                    GetMapCell(x, y)->word = kTree;
            }
        }
    }
}

void MakeCliffs(CRnd& rnd, int size) {
    std::vector<WORD> tiles(std::size_t(size) * size, WORD(1 << 7 | 1 << 4));
    std::vector<BYTE> heights(std::size_t(kBaseHeightSize) * kBaseHeightSize);
    GenerateFractalHeightMap(kBaseHeightSize, heights.data(), rnd, 1, 2, 0, 255);
    MakeRandomCliffs(size, tiles, heights, rnd, std::max(20, 700 * size * size / (256 * 256)), 1, {});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (tiles[std::size_t(y) * size + x] & kCliffTileBit)
                GetMapCell(x, y)->word = kCliff;
        }
    }
}

// The walled-in pocket, near the top right corner.
int PocketX0(int size) {
    return size * 3 / 4;
}
int PocketY0(int size) {
    return size / 20;
}

void MakePocket(int size) {
    const int x0 = PocketX0(size);
    const int y0 = PocketY0(size);
    for (int i = 0; i < kPocketSide; ++i) {
        GetMapCell(x0 + i, y0)->word = kCliff;
        GetMapCell(x0 + i, y0 + kPocketSide - 1)->word = kCliff;
        GetMapCell(x0, y0 + i)->word = kCliff;
        GetMapCell(x0 + kPocketSide - 1, y0 + i)->word = kCliff;
    }
    for (int y = 1; y < kPocketSide - 1; ++y) {
        for (int x = 1; x < kPocketSide - 1; ++x)
            GetMapCell(x0 + x, y0 + y)->word = kLand;
    }
}

bool InPocket(int size, int x, int y) {
    return x >= PocketX0(size) && x < PocketX0(size) + kPocketSide && y >= PocketY0(size) &&
           y < PocketY0(size) + kPocketSide;
}

// The way a FindPath answer or a walk took: its cost in the game's step
// costs.
std::uint32_t StepCostBetween(int ax, int ay, int bx, int by) {
    return ax != bx && ay != by ? kDiagonalStepCost : kStraightStepCost;
}

// The map, its path finder, area graph and land analysis, and the queries:
// a generated map, or a starter map in a running headless game.
class CBenchWorld {
public:
    CBenchWorld(EMapKind kind, int size) {
        SetDebugLogSink([](const char*, void*) {}, nullptr);
        CreateGameMap(size);
        SetMapHeightLimit(kHeightLimit);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                GetMapCell(x, y)->word = kLand;
        }
        CParityRnd rnd;
        rnd.SetSeed(DWORD(int(kind) * 1000 + size + 7));
        if (kind == kMapForest)
            MakeForest(rnd, size);
        else if (kind == kMapCliffs)
            MakeCliffs(rnd, size);
        MakePocket(size);
        InitPathfinding();
        InitPathAreas();
        ownsMap = true;
        Prepare(rnd);
        unreachable.assign(queries.size(), TQuery{});
        for (std::size_t i = 0; i < queries.size(); ++i)
            unreachable[i] = {queries[i].sx, queries[i].sy, PocketX0(size) + kPocketSide / 2,
                              PocketY0(size) + kPocketSide / 2};
    }
    // A starter map in a headless game of as many players as it takes.
    explicit CBenchWorld(const std::string& map) {
        for (const int players : {8, 4, 2}) {
            game = std::make_unique<CHeadlessGame>(players);
            if (game->IsReady() && game->StartMap(map.c_str()) == 0)
                break;
            game.reset();
        }
        if (!game)
            return;
        CParityRnd rnd;
        rnd.SetSeed(DWORD(map.size() * 1000 + 7));
        Prepare(rnd);
        // Targets of another land region when the map has one, else cells
        // that no ground mover enters.
        for (std::size_t i = 0; i < queries.size() && unreachable.size() < queries.size(); ++i) {
            const TQuery& q = queries[i];
            for (int tries = 0; tries < 10000; ++tries) {
                const int gx = rnd.Get(0, GetMapSize() - 1);
                const int gy = rnd.Get(0, GetMapSize() - 1);
                const std::uint8_t region = land->GetRegion(gx, gy);
                const bool otherRegion = Enterable(gx, gy) && region != 0 && region != 255 &&
                                         !land->AreRegionsConnected(land->GetRegion(q.sx, q.sy), region);
                if (otherRegion || (tries > 5000 && !Enterable(gx, gy))) {
                    unreachable.push_back({q.sx, q.sy, gx, gy});
                    break;
                }
            }
        }
    }
    ~CBenchWorld() {
        ownLand.reset();
        if (ownsMap) {
            DonePathAreas();
            DonePathfinding();
            DestroyGameMap();
        }
        game.reset();
        SetDebugLogSink(nullptr, nullptr);
    }

    bool Ready() const { return !queries.empty(); }

    // The land analysis (the game's own when it has one) and the queries:
    // start and goal on land of one region, away from the pocket, with a way
    // between them (the reference's optimum kept beside each).
    void Prepare(CRnd& rnd) {
        land = GetLandAnalysis();
        if (!land) {
            ownLand = std::make_unique<CLandAnalysis>();
            ownLand->Build();
            land = ownLand.get();
        }
        const int size = GetMapSize();
        g.assign(std::size_t(size) * size, 0);
        stamp.assign(std::size_t(size) * size, 0);
        for (int tries = 0; queries.size() < kQueries && tries < 1000000; ++tries) {
            const TQuery q{rnd.Get(0, size - 1), rnd.Get(0, size - 1), rnd.Get(0, size - 1),
                           rnd.Get(0, size - 1)};
            if ((ownsMap && (InPocket(size, q.sx, q.sy) || InPocket(size, q.gx, q.gy))) ||
                !Enterable(q.sx, q.sy) || !Enterable(q.gx, q.gy) || (q.sx == q.gx && q.sy == q.gy))
                continue;
            if (land->GetRegion(q.sx, q.sy) != land->GetRegion(q.gx, q.gy))
                continue;
            std::uint32_t visited = 0;
            const std::uint32_t cost = AStar(q, visited);
            if (cost == kNoWay)
                continue;
            queries.push_back(q);
            optimum.push_back(cost);
        }
    }

    static bool Enterable(int x, int y) { return GroundStepCost(nullptr, nullptr, x, y) != kStepImpossible; }

    // One FindPath; the cell it ends on and the cost of its way.
    static bool FindOnce(int sx, int sy, int gx, int gy, int& ex, int& ey, std::uint32_t& cost) {
        ++g_findPathCalls;
        TPathRequest request;
        request.startX = std::int16_t(sx);
        request.startY = std::int16_t(sy);
        request.goalX0 = request.goalX1 = std::int16_t(gx);
        request.goalY0 = request.goalY1 = std::int16_t(gy);
        request.goal = GoalWithinRadius;
        request.cost = GroundStepCost;
        ex = sx;
        ey = sy;
        if (!FindPath(request))
            return false;
        for (const TUnitMove* move = request.moves; move; move = move->next) {
            cost += StepCostBetween(ex, ey, move->x, move->y);
            ex = move->x;
            ey = move->y;
        }
        FreeMoveList(request.moves);
        return true;
    }

    // FindPath from the end of each partial path, as a moving unit asks;
    // true when the goal is reached. `cost` gets the cost of the way.
    static bool Walk(const TQuery& q, std::uint32_t& cost) {
        int x = q.sx;
        int y = q.sy;
        cost = 0;
        for (int n = 0; n < 400; ++n) {
            if (x == q.gx && y == q.gy)
                return true;
            int ex = 0;
            int ey = 0;
            if (!FindOnce(x, y, q.gx, q.gy, ex, ey, cost) || (ex == x && ey == y))
                return false;
            x = ex;
            y = ey;
        }
        return x == q.gx && y == q.gy;
    }

    static constexpr std::uint32_t kNoWay = 0xFFFFFFFF;

    // The reference A* (see the file comment): the cost of the best way, or
    // kNoWay, and the cells it expanded.
    std::uint32_t AStar(const TQuery& q, std::uint32_t& visited) {
        ++generation;
        visited = 0;
        const int size = GetMapSize();
        const TMapCell* const cells = GetMapCells();
        const std::uint32_t heightLimit = GetMapHeightLimit();
        // Key: f (24 bits), then the complement of g (22 bits), then the cell
        // (18 bits): the smallest key is the smallest f, of equal ones the
        // largest g.
        constexpr std::uint64_t kGMask = (1u << 22) - 1;
        auto key = [](std::uint32_t f, std::uint32_t gValue, std::uint32_t cell) {
            return (std::uint64_t(f) << 40) | (std::uint64_t(kGMask - (gValue & kGMask)) << 18) | cell;
        };
        auto estimate = [&q](int x, int y) {
            const std::uint32_t dx = std::uint32_t(x > q.gx ? x - q.gx : q.gx - x);
            const std::uint32_t dy = std::uint32_t(y > q.gy ? y - q.gy : q.gy - y);
            return dx > dy ? 16 * dx + 6 * dy : 16 * dy + 6 * dx;
        };
        auto enterable = [cells, heightLimit](std::uint32_t cell) {
            const std::uint32_t word = cells[cell].word;
            if (word & kCellClosed)
                return false;
            if (!(word & kCellGroundOpen)) {
                if (((word & kCellClassMask) >> kCellClassShift) != kPathClassLand)
                    return false;
                if (((word & kCellHeightMask) >> kCellHeightShift) > heightLimit &&
                    !(word & kCellHighEnterable))
                    return false;
            }
            return !(word & kCellGroundTaken) || (word & kCellGroundPassable);
        };
        heap.clear();
        const std::uint32_t start = std::uint32_t(q.sy * size + q.sx);
        const std::uint32_t goal = std::uint32_t(q.gy * size + q.gx);
        stamp[start] = generation;
        g[start] = 0;
        heap.push_back(key(estimate(q.sx, q.sy), 0, start));
        constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const std::uint64_t top = heap.back();
            heap.pop_back();
            const std::uint32_t cell = std::uint32_t(top & ((1u << 18) - 1));
            const std::uint32_t cellG = std::uint32_t(kGMask - ((top >> 18) & kGMask));
            if (cellG != g[cell])
                continue; // a stale entry
            ++visited;
            if (cell == goal)
                return cellG;
            const int x = int(cell % std::uint32_t(size));
            const int y = int(cell / std::uint32_t(size));
            for (int i = 0; i < 8; ++i) {
                const int nx = x + kDx[i];
                const int ny = y + kDy[i];
                if (nx < 0 || ny < 0 || nx >= size || ny >= size)
                    continue;
                const std::uint32_t next = std::uint32_t(ny * size + nx);
                const std::uint32_t cost = cellG + ((i & 1) ? 22u : 16u);
                if (stamp[next] == generation && g[next] <= cost)
                    continue;
                if (!enterable(next))
                    continue;
                stamp[next] = generation;
                g[next] = cost;
                heap.push_back(key(cost + estimate(nx, ny), cost, next));
                std::push_heap(heap.begin(), heap.end(), std::greater<>());
            }
        }
        return kNoWay;
    }

    std::unique_ptr<CHeadlessGame> game;
    bool ownsMap = false;
    std::unique_ptr<CLandAnalysis> ownLand;
    CLandAnalysis* land = nullptr;
    std::vector<TQuery> queries;
    std::vector<std::uint32_t> optimum; // the reference's cost of each query
    std::vector<TQuery> unreachable;
    std::vector<std::uint32_t> g;
    std::vector<std::uint32_t> stamp;
    std::vector<std::uint64_t> heap;
    std::uint32_t generation = 0;
};

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum;
}

void Report(benchmark::State& state, std::vector<double>& times, const char* prefix,
            const char* unit = "_us") {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    state.counters[std::string(prefix) + "_median" + unit] = times[n / 2];
    state.counters[std::string(prefix) + "_p95" + unit] = times[std::min(n - 1, n * 95 / 100)];
    state.counters[std::string(prefix) + "_p99" + unit] = times[std::min(n - 1, n * 99 / 100)];
}

const char* MapName(EMapKind kind) {
    return kind == kMapOpen ? "open" : (kind == kMapForest ? "forest" : "cliffs");
}

// The maps listed in the starter content's MAPS\maps.ini.
std::vector<std::string> StarterMaps() {
    std::vector<std::string> names;
    std::ifstream in(std::string(QUOR_STARTER_CONTENT) + "/MAPS/maps.ini");
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '[' || line[0] == ';' || equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

// Each method in its own pass over the queries, each query timed alone.
void RunQueries(benchmark::State& state, CBenchWorld& world) {
    if (!world.Ready()) {
        state.SkipWithError("the map cannot be used here");
        return;
    }
    std::vector<double> find;
    std::vector<double> walk;
    std::vector<double> reference;
    std::vector<double> expanded;
    std::vector<double> calls;
    std::vector<double> quality;
    std::uint32_t reached = 0;
    std::uint32_t walks = 0;
    for (auto _ : state) {
        ForgetAreaRoutes();
        for (const TQuery& q : world.queries) {
            int ex = 0;
            int ey = 0;
            std::uint32_t cost = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(CBenchWorld::FindOnce(q.sx, q.sy, q.gx, q.gy, ex, ey, cost));
            find.push_back(Micros(TClock::now() - t0));
        }
        ForgetAreaRoutes();
        for (std::size_t i = 0; i < world.queries.size(); ++i) {
            const TQuery& q = world.queries[i];
            const TPathStats before = GetPathStats();
            const std::uint32_t searchesBefore = g_findPathCalls;
            std::uint32_t cost = 0;
            const auto t0 = TClock::now();
            const bool ok = CBenchWorld::Walk(q, cost);
            walk.push_back(Micros(TClock::now() - t0));
            expanded.push_back(double(GetPathStats().neighbourSets - before.neighbourSets));
            calls.push_back(double(g_findPathCalls - searchesBefore));
            if (ok)
                quality.push_back(double(cost) / double(std::max<std::uint32_t>(1, world.optimum[i])));
            reached += ok ? 1 : 0;
            ++walks;
        }
        for (const TQuery& q : world.queries) {
            std::uint32_t visited = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(world.AStar(q, visited));
            reference.push_back(Micros(TClock::now() - t0));
        }
    }
    const double walkSum = Sum(walk);
    const double referenceSum = Sum(reference);
    Report(state, find, "findpath");
    Report(state, walk, "walk");
    Report(state, reference, "astar");
    Report(state, expanded, "walk_cells", "");
    Report(state, calls, "walk_searches", "");
    Report(state, quality, "quality", "");
    state.counters["walk_reached"] = double(reached) / double(walks);
    state.counters["map_side"] = GetMapSize();
    if (!walk.empty() && !reference.empty()) {
        state.counters["walk_speedup"] = reference[reference.size() / 2] / walk[walk.size() / 2];
        state.counters["walk_speedup_sum"] = referenceSum / walkSum;
    }
}

// Targets that no way reaches: a unit's move there (FindPath's bounded
// answer) and the reference, each in its own pass.
void RunUnreachable(benchmark::State& state, CBenchWorld& world) {
    if (!world.Ready() || world.unreachable.empty()) {
        state.SkipWithError("the map cannot be used here");
        return;
    }
    const std::size_t count = std::min<std::size_t>(world.unreachable.size(), 100);
    std::vector<double> find;
    std::vector<double> reference;
    double flooded = 0;
    std::uint32_t asked = 0;
    for (auto _ : state) {
        ForgetAreaRoutes();
        for (std::size_t i = 0; i < count; ++i) {
            const TQuery& q = world.unreachable[i];
            int ex = 0;
            int ey = 0;
            std::uint32_t cost = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(CBenchWorld::FindOnce(q.sx, q.sy, q.gx, q.gy, ex, ey, cost));
            find.push_back(Micros(TClock::now() - t0));
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t visited = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(world.AStar(world.unreachable[i], visited));
            reference.push_back(Micros(TClock::now() - t0));
            flooded += visited;
            ++asked;
        }
    }
    Report(state, find, "findpath");
    Report(state, reference, "astar");
    state.counters["astar_cells"] = flooded / double(asked);
    state.counters["map_side"] = GetMapSize();
}

void BM_PathQueries(benchmark::State& state) {
    const EMapKind kind = EMapKind(state.range(0));
    CBenchWorld world(kind, int(state.range(1)));
    state.SetLabel(MapName(kind));
    RunQueries(state, world);
}

void BM_UnreachableTarget(benchmark::State& state) {
    const EMapKind kind = EMapKind(state.range(0));
    CBenchWorld world(kind, int(state.range(1)));
    state.SetLabel(MapName(kind));
    RunUnreachable(state, world);
}

void StarterMapQueries(benchmark::State& state, const std::string& map) {
    CBenchWorld world(map);
    state.SetLabel(map);
    RunQueries(state, world);
}

void StarterMapUnreachable(benchmark::State& state, const std::string& map) {
    CBenchWorld world(map);
    state.SetLabel(map);
    RunUnreachable(state, world);
}

} // namespace

int main(int argc, char** argv) {
    for (const auto& [name, function] : {std::pair{"BM_PathQueries", &BM_PathQueries},
                                         std::pair{"BM_UnreachableTarget", &BM_UnreachableTarget}}) {
        auto* bench = benchmark::RegisterBenchmark(name, function);
        for (const int kind : {kMapOpen, kMapForest, kMapCliffs}) {
            for (const int size : {64, 128, 256, 512})
                bench->Args({kind, size});
        }
        bench->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    // The starter maps, as a game starts them.
    for (const std::string& map : StarterMaps()) {
        benchmark::RegisterBenchmark("BM_StarterMapQueries", StarterMapQueries, map)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("BM_StarterMapUnreachable", StarterMapUnreachable, map)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
