// Area queries over a 256 x 256 map with 5,000 units and buildings of 1 to
// 3 cells a side, each registered in the object hash on every cell it
// covers, and the same questions answered by a brute-force scan of all
// objects in the same run. Reports queries per second (items_per_second)
// and the objects found per query.
//
//   Hash/r        CollectObjectsInRadius: the cell walk through the hash
//                 (radius 1-3: 9 to 49 cells)
//   Blocks/r      CollectObjectsInRect over the square: the block walk
//                 (radius 4 and up: 81 cells and more)
//   Nearest/r     SelectBestInRadius with the nearest-unit selector
//   BruteForce/r  the same squares, every object's footprint tested
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int16_t kMapSize = 256;
constexpr int kObjects = 5000;
constexpr int kQueries = 4096;

void DiscardLog(const char*, void*) {}

// Numbers from a fixed sequence, the same on every run.
class CSequence {
public:
    std::uint32_t Next(std::uint32_t range) {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % range;
    }

private:
    std::uint32_t m_state = 2024;
};

// A unit or a building of kingdom 1 or 2: it counts in its block's kingdom
// mask, which the block walk reads.
class CBenchObject : public CWVisualObject {
public:
    explicit CBenchObject(bool building) { SetFlags(building ? kObjBuilding : kObjUnit); }
};

// The world, made once for the whole program.
class CWorld {
public:
    CWorld() {
        SetDebugLogSink(DiscardLog, nullptr);
        if (InitObjectSystem() != 0 || CreateGameMap(kMapSize) != 0 || !InitObjectHash())
            return;
        CSequence random;
        for (int i = 0; i < kObjects; ++i) {
            const bool building = random.Next(4) == 0;
            auto* object = new CBenchObject(building);
            const auto size = static_cast<std::int16_t>(building ? 2 + random.Next(2) : 1);
            tagObjCreateData record{};
            record.size = sizeof record;
            record.x = static_cast<std::int16_t>(random.Next(kMapSize - size));
            record.y = static_cast<std::int16_t>(random.Next(kMapSize - size));
            record.owner = static_cast<std::uint8_t>(1 + random.Next(2));
            object->width = object->length = size;
            object->Init(&record);
            for (int y = record.y; y < record.y + size; ++y)
                for (int x = record.x; x < record.x + size; ++x)
                    ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                      object->GetHandle());
            objects.push_back(object);
        }
        for (int i = 0; i < kQueries; ++i)
            centres.push_back(TShortPoint{static_cast<std::int16_t>(random.Next(kMapSize)),
                                          static_cast<std::int16_t>(random.Next(kMapSize))});
        ready = true;
    }
    ~CWorld() {
        for (CWVisualObject* object : objects) {
            object->Done();
            delete object;
        }
        DestroyObjectHash();
        DestroyGameMap();
        ShutdownObjectSystem();
        SetDebugLogSink(nullptr, nullptr);
    }

    bool ready = false;
    std::vector<CWVisualObject*> objects;
    std::vector<TShortPoint> centres;
};

CWorld& World() {
    static CWorld world;
    return world;
}

// Objects whose footprint overlaps the square, by testing every object.
std::int64_t BruteForceCount(const CWorld& world, TShortPoint c, std::int16_t r) {
    std::int64_t found = 0;
    for (const CWVisualObject* o : world.objects) {
        if (o->tileX <= c.x + r && o->tileX + o->width - 1 >= c.x - r && o->tileY <= c.y + r &&
            o->tileY + o->length - 1 >= c.y - r)
            ++found;
    }
    return found;
}

std::int64_t CountAndFree(ObjList* list) {
    const std::int64_t count = list ? list->GetCount() : 0;
    delete list;
    return count;
}

template <class TQuery> void RunQueries(benchmark::State& state, TQuery query) {
    CWorld& world = World();
    if (!world.ready) {
        state.SkipWithError("no world");
        return;
    }
    const auto r = static_cast<std::int16_t>(state.range(0));
    std::int64_t found = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const TShortPoint c = world.centres[next++ % world.centres.size()];
        found += query(world, c, r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void Hash(benchmark::State& state) {
    RunQueries(state, [](CWorld&, TShortPoint c, std::int16_t r) {
        return CountAndFree(CollectObjectsInRadius(c.x, c.y, r, nullptr, 0, 0));
    });
}
BENCHMARK(Hash)->Arg(1)->Arg(2)->Arg(3);

void Blocks(benchmark::State& state) {
    RunQueries(state, [](CWorld&, TShortPoint c, std::int16_t r) {
        const TShortRect rect{static_cast<std::int16_t>(c.x - r), static_cast<std::int16_t>(c.y - r),
                              static_cast<std::int16_t>(c.x + r), static_cast<std::int16_t>(c.y + r)};
        return CountAndFree(CollectObjectsInRect(rect, nullptr, 0, 0, kAllBlocks));
    });
}
BENCHMARK(Blocks)->Arg(4)->Arg(8)->Arg(16);

void Nearest(benchmark::State& state) {
    RunQueries(state, [](CWorld& world, TShortPoint c, std::int16_t r) {
        CWVisualObject* looker = world.objects[static_cast<std::size_t>(c.x) % world.objects.size()];
        return std::int64_t{SelectBestInRadius(c.x, c.y, r, SelectNearestOtherUnit,
                                               reinterpret_cast<std::uintptr_t>(looker), 0) != nullptr};
    });
}
BENCHMARK(Nearest)->Arg(3)->Arg(8)->Arg(16);

void BruteForce(benchmark::State& state) {
    RunQueries(state,
               [](CWorld& world, TShortPoint c, std::int16_t r) { return BruteForceCount(world, c, r); });
}
BENCHMARK(BruteForce)->Arg(1)->Arg(3)->Arg(8)->Arg(16);

} // namespace
