#include "game/platform/gamedata/MapPreview.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "tests/support/StarterContent.h"
#include "tests/support/FakeGameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr std::uint32_t kSuppressTree = 1u << 29;

TMinimapColors TestColors() {
    TMinimapColors c{};
    const DWORD terrain[8] = {0x000080, 0x2040C0, 0x40A020, 0x80C040, 0xA08060, 0xFFFFFF, 0x101010, 0xF0E0D0};
    for (int k = 0; k < 8; ++k)
        c.terrain[k] = terrain[k];
    c.tree = 0x105010;
    c.cliff = 0x605040;
    c.treeThreshold = 3;
    return c;
}

// A tile code: two terrain numbers, the cliff bit, a tree value.
std::uint32_t Code(int a, int b, bool cliff = false, int tree = 0) {
    return std::uint32_t(a << 4 | b << 7 | (cliff ? 0x400 : 0) | tree << 11);
}

WORD Pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return WORD(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

// The picture computed the plain way, in 64-bit sums, straight from the rules:
// a block is map / preview tiles a side (at least 1), its weight the tiles in
// it plus one for each tree or cliff colour added.
std::vector<WORD> PlainMinimap(const std::vector<std::uint32_t>& tiles, int mapSide, int previewSide,
                               const TMinimapColors& c) {
    const int block = std::max(mapSide / previewSide, 1);
    std::vector<WORD> out(std::size_t(previewSide) * previewSide, 0);
    for (int y = 0; y < previewSide; ++y) {
        for (int x = 0; x < previewSide; ++x) {
            std::uint64_t sum[3] = {}, weight = 0;
            auto add = [&](DWORD colour) {
                sum[0] += (colour >> 16) & 255;
                sum[1] += (colour >> 8) & 255;
                sum[2] += colour & 255;
                ++weight;
            };
            for (int r = y * block; r < (y + 1) * block && r < mapSide; ++r) {
                for (int col = x * block; col < (x + 1) * block && col < mapSide; ++col) {
                    const std::uint32_t word = tiles[2 * (std::size_t(r) * mapSide + col)];
                    const int tree = (word >> 11) & 31;
                    if (tree > c.treeThreshold && !(word & kSuppressTree))
                        add(c.tree);
                    else if (word & 0x400)
                        add(c.cliff);
                    const DWORD a = c.terrain[(word >> 4) & 7], b = c.terrain[(word >> 7) & 7];
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += (((a >> (16 - 8 * ch)) & 255) + ((b >> (16 - 8 * ch)) & 255)) / 2;
                    ++weight;
                }
            }
            if (weight)
                out[std::size_t(y) * previewSide + x] =
                    Pixel(std::uint32_t(sum[0] / weight), std::uint32_t(sum[1] / weight),
                          std::uint32_t(sum[2] / weight));
        }
    }
    return out;
}

// A map of random-looking tiles (a fixed sequence): every terrain number,
// cliffs, tree values on both sides of the threshold, some with bit 29.
std::vector<std::uint32_t> GeneratedMap(int side, std::uint32_t seed) {
    std::vector<std::uint32_t> tiles(std::size_t(side) * side * 2);
    std::uint32_t s = seed;
    for (std::size_t n = 0; n < tiles.size(); n += 2) {
        s = s * 1664525u + 1013904223u;
        const std::uint32_t v = s >> 8;
        tiles[n] = Code(v & 7, (v >> 3) & 7, (v >> 6) % 5 == 0, (v >> 9) % 3 == 0 ? (v >> 11) & 31 : 0) |
                   (((v >> 16) & 3) == 0 ? kSuppressTree : 0) | ((v >> 18) & 3) << 17;
        tiles[n + 1] = s; // the second word is never read
    }
    return tiles;
}

class MapPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { SetMinimapColors(TestColors()); }
    void TearDown() override { ClearMinimapColors(); }

    CFakeGameDataSession session;
};

TEST_F(MapPreviewTest, BlockAveragesFollowTheColourRules) {
    const TMinimapColors c = TestColors();
    auto channel = [](DWORD colour, int shift) { return (colour >> shift) & 255; };
    auto mean = [&](DWORD a, DWORD b, int shift) { return (channel(a, shift) + channel(b, shift)) / 2; };
    struct Case {
        const char* what;
        std::uint32_t tile; // all four tiles of the 2 x 2 block
        WORD expected;
    } cases[] = {
        {"one terrain", Code(2, 2), Pixel(0x40, 0xA0, 0x20)},
        {"two terrains: the mean of the pair", Code(0, 3),
         Pixel(mean(c.terrain[0], c.terrain[3], 16), mean(c.terrain[0], c.terrain[3], 8),
               mean(c.terrain[0], c.terrain[3], 0))},
        {"trees above the threshold: terrain and tree over a doubled weight", Code(2, 2, false, 4),
         Pixel((0x40 + 0x10) / 2, (0xA0 + 0x50) / 2, (0x20 + 0x10) / 2)},
        {"a tree value at the threshold is no tree", Code(2, 2, false, 3), Pixel(0x40, 0xA0, 0x20)},
        {"bit 29 keeps the tree colour out", Code(2, 2, false, 9) | kSuppressTree, Pixel(0x40, 0xA0, 0x20)},
        {"cliffs", Code(2, 2, true), Pixel((0x40 + 0x60) / 2, (0xA0 + 0x50) / 2, (0x20 + 0x40) / 2)},
        {"a tree wins over a cliff", Code(2, 2, true, 5), Pixel((0x40 + 0x10) / 2, (0xA0 + 0x50) / 2, 0x18)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::uint32_t> tiles(2 * 2 * 2, 0);
        for (int n = 0; n < 4; ++n)
            tiles[2 * n] = k.tile;
        WORD pixel = 0xFFFF;
        ASSERT_EQ(BuildMinimap(tiles.data(), &pixel, 2, 2, 1, 1), 1);
        EXPECT_EQ(pixel, k.expected);
    }
}

TEST_F(MapPreviewTest, GeneratedMapsMatchThePlainComputation) {
    struct Case {
        int map;
        int preview;
    } cases[] = {
        {128, 64},         // blocks of 2 x 2
        {8, 8},            // one tile a pixel
        {9, 4},            // the last column and row of the map are left out
        {30, 7},           // blocks of 4 x 4, two columns left out
        {16, 1},           // 256 tiles in one block
        {512, 1},          // the whole largest map in one pixel
        {96, 13},  {5, 8}, // a preview larger than the map: pixels beyond it stay black
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.map) + " into " + std::to_string(k.preview));
        const std::vector<std::uint32_t> tiles = GeneratedMap(k.map, std::uint32_t(k.map * 31 + k.preview));
        std::vector<WORD> pixels(std::size_t(k.preview) * k.preview, 0xFFFF);
        ASSERT_EQ(BuildMinimap(tiles.data(), pixels.data(), k.map, k.map, k.preview, k.preview), 1);
        EXPECT_EQ(pixels, PlainMinimap(tiles, k.map, k.preview, TestColors()));
    }
    // The map smaller than the preview keeps its own tiles in the corner.
    const std::vector<std::uint32_t> small = GeneratedMap(5, 5 * 31 + 8);
    std::vector<WORD> pixels(64);
    BuildMinimap(small.data(), pixels.data(), 5, 5, 8, 8);
    EXPECT_EQ(pixels[7], 0);
    EXPECT_EQ(pixels[63], 0);
}

TEST_F(MapPreviewTest, MissingBuffersAndEmptySizesBuildNothing) {
    std::vector<std::uint32_t> tiles(8, 0);
    WORD pixel = 0x1234;
    EXPECT_EQ(BuildMinimap(nullptr, &pixel, 2, 2, 1, 1), 0);
    EXPECT_EQ(BuildMinimap(tiles.data(), nullptr, 2, 2, 1, 1), 0);
    EXPECT_EQ(BuildMinimap(tiles.data(), &pixel, 2, 2, 0, 0), 0);
    EXPECT_EQ(BuildMinimap(tiles.data(), &pixel, 0, 0, 1, 1), 0);
    EXPECT_EQ(pixel, 0x1234);
    EXPECT_EQ(BuildMapPreview(nullptr, 64), nullptr);
}

// The pixels of a 16-bit bitmap, row by row.
std::vector<WORD> BitmapPixels(CBitmap* bitmap) {
    std::vector<WORD> out;
    const auto* bits = static_cast<const BYTE*>(LockHandle(bitmap->GetBitsHandle()));
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            out.push_back(LoadLE16(bits + bitmap->RowOffset(y) + 2 * x));
    UnlockHandle(bitmap->GetBitsHandle());
    return out;
}

TEST_F(MapPreviewTest, EveryStarterMapPreviewsWithItsTerrainColours) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    ResetMapFileState();
    std::unique_ptr<CHashIni> index(OpenIniFile("MAPS\\maps.ini", nullptr));
    ASSERT_NE(index, nullptr);
    int maps = 0;
    for (tagKey* key = index->GetFirstKey("MAPS"); key; key = index->GetNextKey(key)) {
        const std::string name = index->GetKeyName(key);
        SCOPED_TRACE(name);
        ++maps;
        tagMapHandle* map = OpenMapFile(CStarterContent::Path("MAPS/" + name + ".wmp").c_str());
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(LoadTerrainGraphics(map->terrainSet, 0), 0);
        const int side = map->mapSize;
        std::vector<WORD> codes(std::size_t(side) * side);
        ASSERT_EQ(ReadTiles(map, codes.data(), DWORD(codes.size() * 2), DWORD(codes.size() * 2)), nullptr);
        std::vector<std::uint32_t> tiles(codes.size() * 2, 0);
        for (std::size_t n = 0; n < codes.size(); ++n)
            tiles[2 * n] = codes[n];

        // A preview side that divides the map, one that does not, and an odd
        // one whose bitmap rows are padded.
        for (int preview : {side / 2, 40, 33}) {
            SCOPED_TRACE(preview);
            std::unique_ptr<CBitmap> bitmap(BuildMapPreview(map, preview));
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->GetWidth(), preview);
            EXPECT_EQ(bitmap->GetHeight(), preview);
            EXPECT_EQ(bitmap->GetKind(), PIXEL_KIND_555);
            const std::vector<WORD> pixels = BitmapPixels(bitmap.get());
            EXPECT_EQ(pixels, PlainMinimap(tiles, side, preview, GetMinimapColors()));
            // Land, water and trees make several colours.
            EXPECT_GT(std::set<WORD>(pixels.begin(), pixels.end()).size(), 2u);
        }
        // The map stays open for its caller.
        EXPECT_EQ(GetCurrentMap(), map);
        EXPECT_EQ(ReadTiles(map, codes.data(), DWORD(codes.size() * 2), DWORD(codes.size() * 2)), nullptr);
        EXPECT_EQ(CloseMapFile(map), 0);
    }
    EXPECT_EQ(maps, 6);
    EXPECT_TRUE(session.messageBoxes.empty());
}

TEST_F(MapPreviewTest, AMapWhoseTilesDoNotFillItsSideGivesNoPreview) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    tagMapHandle* map = OpenMapFile(CStarterContent::Path("MAPS/Two Camps.wmp").c_str());
    ASSERT_NE(map, nullptr);
    // A header that claims more tiles than the section holds, or fewer than
    // its side needs, or a side beyond the largest map.
    const std::int16_t side = map->mapSize;
    const DWORD tiles = map->tilesSize;
    map->mapSize = std::int16_t(side * 2);
    map->tilesSize = DWORD(side * side * 8);
    EXPECT_EQ(BuildMapPreview(map, 32), nullptr);
    map->tilesSize = tiles;
    EXPECT_EQ(BuildMapPreview(map, 32), nullptr);
    map->mapSize = 1024;
    map->tilesSize = 1024 * 1024 * 2;
    EXPECT_EQ(BuildMapPreview(map, 32), nullptr);
    map->mapSize = side;
    map->tilesSize = tiles;
    EXPECT_EQ(BuildMapPreview(map, 0), nullptr);
    EXPECT_EQ(BuildMapPreview(map, -4), nullptr);
    // The map is still open and whole.
    std::unique_ptr<CBitmap> bitmap(BuildMapPreview(map, 32));
    EXPECT_NE(bitmap, nullptr);
    EXPECT_EQ(CloseMapFile(map), 0);
}

} // namespace
