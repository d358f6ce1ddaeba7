// A small terrain set and definition tables for the random map tests, and
// shape bitmaps written into a program folder.
#pragma once

#include "engine/core/ByteOrder.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapSource.h"
#include "tests/gamedata/ProgramFolder.h"

#include <cstdio>
#include <string>
#include <vector>

// Kinds: 0 water, 1 grass, 2 dirt (the overlay kind).
class CRandomMapTestSource : public CRandomMapSource {
public:
    std::string TerrainSetName() const override { return "testland"; }
    int WaterCount() const override { return 1; }
    bool IsTerrainPresent(int i, int j) const override { return i >= 0 && j >= 0 && i < 3 && j < 3; }
    std::vector<TRandomTerrainRow> RandomTerrainRows() const override {
        return {{0, 1, 110, 0, 1, 1}, {2, 1, 0, 80, 2, 1}};
    }
    std::array<int, 8> RandomTreeRow(int) const override { return {0, 90, 1, 1, 4000, 5, 2, 50}; }
    std::vector<int> TreesAllowedOn(int kind) const override {
        if (kind == 1)
            return {1, 2, 3};
        if (kind == 2)
            return {4};
        return {};
    }
    std::vector<TRandomMapDrawDef> DrawDefs() const override {
        return {
            {"e_castle", true, 0, 4, 4},   {"e_wood_tower", true, 0, 2, 2}, {"gp_flowers", true, 1, 2, 1},
            {"gp_hidden", false, 1, 1, 1}, {"go_rock", true, 2, 2, 2},      {"gr_ruin1", false, 4, 3, 3},
            {"gr_ruin2", false, 4, 2, 2},
        };
    }
    std::vector<TRandomMapObjectDef> ObjectDefs() const override {
        return {
            {72, 0, 1, 3, 3},       {76, 0, 1, 2, 2},       {78, 0, 1, 2, 2},       {81, 0x0004, 1, 1, 1},
            {83, 0, 1, 3, 3},       {104, 0x0004, 1, 1, 1}, {106, 0x0004, 1, 1, 1}, {110, 0x0020, 1, 1, 1},
            {111, 0x0020, 1, 1, 1}, {112, 0x0020, 0, 1, 1}, {115, 0, 2, 1, 1},
        };
    }
};

// A 16-bit (5-5-5) bottom-up .bmp file of `pixels` (row by row, top first).
inline std::string RandomMapTestBmp(int width, int height, const std::vector<unsigned>& pixels) {
    const int stride = (width * 2 + 3) & ~3;
    const unsigned size = 54u + unsigned(stride * height);
    std::string b(size, '\0');
    auto put = [&](int at, unsigned v, int bytes) { StoreLEBytes(b.data() + at, bytes, v); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, unsigned(width), 4);
    put(22, unsigned(height), 4);
    put(26, 1, 2);
    put(28, 16, 2);
    put(34, unsigned(stride * height), 4);
    for (int y = 0; y < height; ++y) {
        const int row = 54 + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            put(row + x * 2, pixels[std::size_t(y) * width + x], 2);
    }
    return b;
}

// Shape s x s, variant 1-3: a skipped border, a castle square in the middle,
// tower cells around it, and land marks in a pattern of the variant.
inline std::vector<unsigned> RandomMapTestShape(int s, int variant) {
    std::vector<unsigned> p(std::size_t(s) * s, 0);
    const int c0 = s / 2 - 6;
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            unsigned v = 0;
            if (x == 0 || y == 0 || x == s - 1 || y == s - 1)
                v = 32767;
            else if (x >= c0 && x < c0 + 12 && y >= c0 && y < c0 + 12)
                v = 992;
            else if ((variant == 2 && y == 3) || (variant == 3 && x == s - 4))
                v = 31;
            p[std::size_t(y) * s + x] = v;
        }
    }
    return p;
}

// quor.ini, the shapes of every size and DATA\Res.ini in a program folder.
inline void WriteRandomMapTestFiles(CProgramFolder& folder) {
    folder.Write("quor.ini", "[ROOTS]\r\n[DEFAULTS]\r\n");
    for (int size : {30, 40, 60}) {
        for (int v = 1; v <= 3; ++v) {
            char name[64];
            std::snprintf(name, sizeof(name), "IMAGES/randommap/%d_rnd_shape%d.bmp", size, v);
            folder.Write(name, RandomMapTestBmp(size, size, RandomMapTestShape(size, v)));
        }
    }
    folder.Write("DATA/Res.ini", "[Low]\r\ngold=500\r\nstone=400\r\nfood=300\r\nwood=200\r\n"
                                 "[Medium]\r\ngold=1000\r\nstone=800\r\nfood=600\r\nwood=400\r\n"
                                 "[High]\r\ngold=2000\r\nstone=1600\r\nfood=1200\r\nwood=800\r\n");
}

// The generator options the random-map tests vary; the defaults turn every
// feature on.
struct TRandomMapTestOptions {
    BYTE style = 0;
    BYTE plain = 0;
    BYTE patches = 1;
    BYTE rocks = 1;
    BYTE cliffs = 1;
    BYTE animals = 1;
    BYTE trees = 1;
    BYTE resources = 1;
    BYTE items = 1;
    BYTE towers = 1;
    BYTE startResources = 1;
    BYTE ruins = 0;
    BYTE gateways = 1;
};

inline tagNewMapSettings RandomMapTestSettings(int size, int players, DWORD seed,
                                               const TRandomMapTestOptions& o = TRandomMapTestOptions()) {
    tagNewMapSettings s;
    const BYTE races[8] = {1, 2, 3, 1, 2, 3, 1, 2};
    CreateMapStruct(&s, WORD(size), BYTE(players), o.style, seed, o.plain, 1, o.patches, o.rocks, o.cliffs,
                    o.animals, 0, o.trees, o.resources, o.items, o.towers, o.startResources, 0, o.ruins, 0, 0,
                    0, races, nullptr, nullptr, o.gateways);
    return s;
}

// The settings of the map that a second process builds to compare with.
inline tagNewMapSettings RandomMapChildSettings() {
    return RandomMapTestSettings(192, 5, 90210);
}

// Every field of a generated map, as bytes, to compare two maps.
inline std::string RandomMapTestBytes(const TRandomMap& map) {
    ByteWriter w;
    auto put = [&](long long v) { w.U32(std::uint32_t(v)); };
    put(map.mapSize);
    put(map.seed);
    put(map.playerCount);
    for (WORD t : map.tiles)
        w.U16(t);
    for (const TRandomMapObject& o : map.objects) {
        put(o.record);
        put(o.classId);
        put(o.x);
        put(o.y);
        put(o.race);
        put(o.block);
        put(o.resourceKind);
        put(o.amount);
        w.Raw(o.name.c_str(), o.name.size() + 1);
        put(o.value);
        for (int v : o.values)
            put(v);
    }
    w.Raw(map.kingdomInfo.data(), map.kingdomInfo.size());
    return std::string(w.Bytes().begin(), w.Bytes().end());
}
