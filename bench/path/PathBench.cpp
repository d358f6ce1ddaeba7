// Path queries of ground movers beside a plain A* written here that runs the
// same queries in the same run, on the starter maps (the game's own cells:
// units, buildings, trees, water and bridges as the map places them) and on
// generated 256 x 256 maps.
//
// Generated maps (each also holds a pocket of land walled in by cliffs, the
// target of the unreachable queries):
//   Open     all land
//   Forest   land with clumps of trees (about a quarter of the cells)
//   Cliffs   land cut by the random map generator's cliffs, drawn a few
//            hundred times over so that they form a maze
//
// Every query has a way from its start to its goal. Each method runs in a
// pass of its own over all the queries (the area graph's route cache
// emptied before each pass), every query timed on its own; the counters give
// the median, the 95th and the 99th percentile in microseconds:
//   FindPath    one FindPath call (bounded: a long move gets a partial path
//               towards the goal, guided by the area graph, as a unit does)
//   Walk        FindPath repeated from the end of each partial path until the
//               goal is reached, as a unit does while it moves (the cost of a
//               whole move); "walk_reached" is the share of goals reached,
//               "walk_cells" the cells a move expands and "walk_searches"
//               the FindPath calls it takes
//   PlainAStar  a plain A* over all cells to the goal (octile estimate,
//               binary heap), the whole move at once
//   Unreachable a target that no way reaches (in the walled-in pocket, or on
//               the starter maps a cell of another land region or one that
//               no ground mover enters): FindPath's bounded answer, the land
//               analysis comparing the regions of start and target (no cell
//               is visited) and the plain A*, which floods the start's whole
//               side of the map
#include "engine/core/Rnd.h"
#include "tests/support/HeadlessGame.h"
#include "gamedata/randommap/FractalHeights.h"
#include "gamedata/randommap/RandomCliffs.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kQueries = 300;
constexpr std::uint16_t kHeightLimit = 10;
constexpr std::uint32_t kLand = kPathClassLand << kCellClassShift;
constexpr std::uint32_t kCliff = kLand | (31u << kCellHeightShift);
constexpr std::uint32_t kTree = kLand | kCellGroundTaken | kCellBuildingBit;
// The walled-in pocket.
constexpr int kPocketX0 = 200;
constexpr int kPocketY0 = 10;
constexpr int kPocketSide = 12;

enum EMapKind { kMapOpen, kMapForest, kMapCliffs };

struct TQuery {
    int sx, sy, gx, gy;
};

// FindPath calls made so far.
std::uint32_t g_findPathCalls = 0;

// ---- Maps ----

void MakeForest(CRnd& rnd) {
    // Clumps: seeds that grow trees around them.
    for (int clump = 0; clump < 420; ++clump) {
        const int cx = rnd.Get(0, kSize - 1);
        const int cy = rnd.Get(0, kSize - 1);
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

void MakeCliffs(CRnd& rnd) {
    std::vector<WORD> tiles(std::size_t(kSize) * kSize, WORD(1 << 7 | 1 << 4));
    std::vector<BYTE> heights(std::size_t(kBaseHeightSize) * kBaseHeightSize);
    GenerateFractalHeightMap(kBaseHeightSize, heights.data(), rnd, 1, 2, 0, 255);
    MakeRandomCliffs(kSize, tiles, heights, rnd, 700, 1, {});
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (tiles[std::size_t(y) * kSize + x] & kCliffTileBit)
                GetMapCell(x, y)->word = kCliff;
        }
    }
}

void MakePocket() {
    for (int i = 0; i < kPocketSide; ++i) {
        GetMapCell(kPocketX0 + i, kPocketY0)->word = kCliff;
        GetMapCell(kPocketX0 + i, kPocketY0 + kPocketSide - 1)->word = kCliff;
        GetMapCell(kPocketX0, kPocketY0 + i)->word = kCliff;
        GetMapCell(kPocketX0 + kPocketSide - 1, kPocketY0 + i)->word = kCliff;
    }
    for (int y = 1; y < kPocketSide - 1; ++y) {
        for (int x = 1; x < kPocketSide - 1; ++x)
            GetMapCell(kPocketX0 + x, kPocketY0 + y)->word = kLand;
    }
}

bool InPocket(int x, int y) {
    return x >= kPocketX0 && x < kPocketX0 + kPocketSide && y >= kPocketY0 && y < kPocketY0 + kPocketSide;
}

// The map, its path finder, area graph and land analysis, and the queries:
// a generated map, or a starter map in a running headless game.
class CBenchWorld {
public:
    explicit CBenchWorld(EMapKind kind) {
        SetDebugLogSink([](const char*, void*) {}, nullptr);
        CreateGameMap(kSize);
        SetMapHeightLimit(kHeightLimit);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                GetMapCell(x, y)->word = kLand;
        }
        CParityRnd rnd;
        rnd.SetSeed(DWORD(int(kind) * 1000 + 7));
        if (kind == kMapForest)
            MakeForest(rnd);
        else if (kind == kMapCliffs)
            MakeCliffs(rnd);
        MakePocket();
        InitPathfinding();
        InitPathAreas();
        ownsMap = true;
        Prepare(rnd);
        unreachable.assign(queries.size(), TQuery{});
        for (std::size_t i = 0; i < queries.size(); ++i)
            unreachable[i] = {queries[i].sx, queries[i].sy, kPocketX0 + kPocketSide / 2,
                              kPocketY0 + kPocketSide / 2};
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
    // between them.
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
            if ((ownsMap && (InPocket(q.sx, q.sy) || InPocket(q.gx, q.gy))) || !Enterable(q.sx, q.sy) ||
                !Enterable(q.gx, q.gy))
                continue;
            if (land->GetRegion(q.sx, q.sy) != land->GetRegion(q.gx, q.gy))
                continue;
            std::uint32_t visited = 0;
            if (PlainAStar(q, visited) == 0)
                continue;
            queries.push_back(q);
        }
    }

    static bool Enterable(int x, int y) { return GroundStepCost(nullptr, nullptr, x, y) != kStepImpossible; }

    // One FindPath; the cell it ends on.
    static bool FindOnce(int sx, int sy, int gx, int gy, int& ex, int& ey) {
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
            ex = move->x;
            ey = move->y;
        }
        FreeMoveList(request.moves);
        return true;
    }

    // FindPath from the end of each partial path, as a moving unit asks;
    // true when the goal is reached.
    static bool Walk(const TQuery& q) {
        int x = q.sx;
        int y = q.sy;
        for (int n = 0; n < 400; ++n) {
            if (x == q.gx && y == q.gy)
                return true;
            int ex = 0;
            int ey = 0;
            if (!FindOnce(x, y, q.gx, q.gy, ex, ey) || (ex == x && ey == y))
                return false;
            x = ex;
            y = ey;
        }
        return x == q.gx && y == q.gy;
    }

    // Plain A*: every cell, octile estimate, a binary heap; the path length
    // in steps (0 when the goal cannot be reached) and the cells it visited.
    std::uint32_t PlainAStar(const TQuery& q, std::uint32_t& visited) {
        ++generation;
        visited = 0;
        using TEntry = std::pair<std::uint32_t, std::uint32_t>; // f, cell
        std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> open;
        auto estimate = [&q](int x, int y) {
            const std::uint32_t dx = std::uint32_t(std::abs(x - q.gx));
            const std::uint32_t dy = std::uint32_t(std::abs(y - q.gy));
            return 16 * std::max(dx, dy) + 6 * std::min(dx, dy);
        };
        const int size = GetMapSize();
        const std::uint32_t start = std::uint32_t(q.sy * size + q.sx);
        const std::uint32_t goal = std::uint32_t(q.gy * size + q.gx);
        stamp[start] = generation;
        g[start] = 0;
        open.push({estimate(q.sx, q.sy), start});
        while (!open.empty()) {
            const auto [f, cell] = open.top();
            open.pop();
            const int x = int(cell % std::uint32_t(size));
            const int y = int(cell / std::uint32_t(size));
            if (f != g[cell] + estimate(x, y))
                continue; // a stale entry
            ++visited;
            if (cell == goal)
                return g[cell];
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= size || ny >= size ||
                        !Enterable(nx, ny))
                        continue;
                    const std::uint32_t next = std::uint32_t(ny * size + nx);
                    const std::uint32_t cost = g[cell] + (dx != 0 && dy != 0 ? 22u : 16u);
                    if (stamp[next] == generation && g[next] <= cost)
                        continue;
                    stamp[next] = generation;
                    g[next] = cost;
                    open.push({cost + estimate(nx, ny), next});
                }
            }
        }
        return 0;
    }

    std::unique_ptr<CHeadlessGame> game;
    bool ownsMap = false;
    std::unique_ptr<CLandAnalysis> ownLand;
    CLandAnalysis* land = nullptr;
    std::vector<TQuery> queries;
    std::vector<TQuery> unreachable;
    std::vector<std::uint32_t> g;
    std::vector<std::uint32_t> stamp;
    std::uint32_t generation = 0;
};

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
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
    std::vector<double> plain;
    std::vector<double> expanded;
    std::vector<double> calls;
    std::uint32_t reached = 0;
    std::uint32_t walks = 0;
    for (auto _ : state) {
        ForgetAreaRoutes();
        for (const TQuery& q : world.queries) {
            int ex = 0;
            int ey = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(CBenchWorld::FindOnce(q.sx, q.sy, q.gx, q.gy, ex, ey));
            find.push_back(Micros(TClock::now() - t0));
        }
        ForgetAreaRoutes();
        for (const TQuery& q : world.queries) {
            const TPathStats before = GetPathStats();
            const std::uint32_t searchesBefore = g_findPathCalls;
            const auto t0 = TClock::now();
            const bool ok = CBenchWorld::Walk(q);
            walk.push_back(Micros(TClock::now() - t0));
            expanded.push_back(double(GetPathStats().neighbourSets - before.neighbourSets));
            calls.push_back(double(g_findPathCalls - searchesBefore));
            reached += ok ? 1 : 0;
            ++walks;
        }
        for (const TQuery& q : world.queries) {
            std::uint32_t visited = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(world.PlainAStar(q, visited));
            plain.push_back(Micros(TClock::now() - t0));
        }
    }
    Report(state, find, "findpath");
    Report(state, walk, "walk");
    Report(state, plain, "plain_astar");
    Report(state, expanded, "walk_cells", "");
    Report(state, calls, "walk_searches", "");
    state.counters["walk_reached"] = double(reached) / double(walks);
    state.counters["map_side"] = GetMapSize();
    if (!walk.empty() && !plain.empty())
        state.counters["walk_speedup"] = plain[plain.size() / 2] / walk[walk.size() / 2];
}

// Targets that no way reaches: FindPath's bounded answer, the regions and
// the plain A*, each in its own pass.
void RunUnreachable(benchmark::State& state, CBenchWorld& world) {
    if (!world.Ready() || world.unreachable.empty()) {
        state.SkipWithError("the map cannot be used here");
        return;
    }
    const std::size_t count = std::min<std::size_t>(world.unreachable.size(), 100);
    std::vector<double> regions;
    std::vector<double> find;
    std::vector<double> plain;
    double flooded = 0;
    std::uint32_t answeredNo = 0;
    std::uint32_t asked = 0;
    for (auto _ : state) {
        ForgetAreaRoutes();
        for (std::size_t i = 0; i < count; ++i) {
            const TQuery& q = world.unreachable[i];
            int ex = 0;
            int ey = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(CBenchWorld::FindOnce(q.sx, q.sy, q.gx, q.gy, ex, ey));
            find.push_back(Micros(TClock::now() - t0));
        }
        for (std::size_t i = 0; i < count; ++i) {
            const TQuery& q = world.unreachable[i];
            const auto t0 = TClock::now();
            const int connected = world.land->AreRegionsConnected(world.land->GetRegion(q.sx, q.sy),
                                                                  world.land->GetRegion(q.gx, q.gy));
            regions.push_back(Micros(TClock::now() - t0));
            answeredNo += connected ? 0 : 1;
            ++asked;
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t visited = 0;
            const auto t0 = TClock::now();
            benchmark::DoNotOptimize(world.PlainAStar(world.unreachable[i], visited));
            plain.push_back(Micros(TClock::now() - t0));
            flooded += visited;
        }
    }
    Report(state, find, "findpath");
    Report(state, regions, "regions");
    Report(state, plain, "plain_astar");
    state.counters["regions_said_no"] = double(answeredNo) / double(asked);
    state.counters["plain_astar_cells"] = flooded / double(asked);
}

void BM_PathQueries(benchmark::State& state) {
    const EMapKind kind = EMapKind(state.range(0));
    CBenchWorld world(kind);
    state.SetLabel(MapName(kind));
    RunQueries(state, world);
}
BENCHMARK(BM_PathQueries)
    ->Arg(kMapOpen)
    ->Arg(kMapForest)
    ->Arg(kMapCliffs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_UnreachableTarget(benchmark::State& state) {
    const EMapKind kind = EMapKind(state.range(0));
    CBenchWorld world(kind);
    state.SetLabel(MapName(kind));
    RunUnreachable(state, world);
}
BENCHMARK(BM_UnreachableTarget)
    ->Arg(kMapOpen)
    ->Arg(kMapForest)
    ->Arg(kMapCliffs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The starter maps, as a game starts them.
void BM_StarterMapQueries(benchmark::State& state) {
    const std::vector<std::string> maps = StarterMaps();
    if (std::size_t(state.range(0)) >= maps.size()) {
        state.SkipWithError("no such starter map");
        return;
    }
    CBenchWorld world(maps[std::size_t(state.range(0))]);
    state.SetLabel(maps[std::size_t(state.range(0))]);
    RunQueries(state, world);
}
BENCHMARK(BM_StarterMapQueries)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StarterMapUnreachable(benchmark::State& state) {
    const std::vector<std::string> maps = StarterMaps();
    if (std::size_t(state.range(0)) >= maps.size()) {
        state.SkipWithError("no such starter map");
        return;
    }
    CBenchWorld world(maps[std::size_t(state.range(0))]);
    state.SetLabel(maps[std::size_t(state.range(0))]);
    RunUnreachable(state, world);
}
BENCHMARK(BM_StarterMapUnreachable)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
