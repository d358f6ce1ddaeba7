/*
 * Checks how a terrain set is read from its ini files and bitmaps and how the rest of the program
 * then sees it. WriteSummer lays down a small set, QuorLoadTerrain turns it into the loaded
 * terrain, and the tests read that through the getters, the tile predicates, the colour table, the
 * draw definitions and the game data services. Files have to be written before the load, and tests
 * that need other pictures overwrite them in between. The last test goes on to the light and the
 * vertex flags, which depend on the loaded set, the lighting setting and the map size.
 */
#include "DefsTestData.h"

#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/defs/TerrainTiles.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/Colors.h"

#include <string>
#include <vector>

namespace {

class TerrainSetsTest : public DefsTest {
protected:
    // Two water and three ground kinds make kinds 0-1 water and 2-4 land, which the expected
    // values below rely on. Only the pictures for 00, 02 and 22 are written, so that pairs such as
    // 13 can show what an absent picture does.
    void WriteSummer() {
        tmp.Write(
            "IMAGES/terrain/summer.terrain.ini",
            "[terrain]\ndir = summer\nname = Summer\nwater = 2\nground = 3\nstart = 2, 4\nrain = 1\n"
            "[terrainname]\n0 = Deep water\n1 = Shallows\n2 = Grass\n3 = Sand\n4 = Rock\n"
            "[terrainfiles]\n02 = coast.bmp\n"
            "[terrainsize]\n00 = 4, 2, 0\n02 = 8, 3, 2\n"
            "[treename]\noak = 3\npine = 1\n"
            "[treeterrain]\npine = 3, 4\n"
            "[trees]\nimg_trees = trees.bmp\nimg_shadows = shadows.bmp\npos_tree = 1, 2\npos_shadow = 3, 4\n"
            "[randomterrainset]\n23 = 1, 2, 3, 4\n"
            "[randomtreeset]\n64 = 1, 2, 3, 4, 5, 6, 7, 8\n128 = 9\n"
            "[minidatargb]\n0 = 0, 0, 128\n2 = 10, 200, 30\ntree = 0, 90, 0\ncliff = 1, 2, 3\n"
            "[colors]\nselection = 255, 0, 0\n"
            "[sounds]\nbirds = day plains forest\nowl = night forest\nwaves = marine\n");
        tmp.WriteBytes("IMAGES/terrain/summer/00.bmp", Bitmap24(32, 128));
        tmp.WriteBytes("IMAGES/terrain/summer/coast.bmp", Bitmap24(128, 256));
        tmp.WriteBytes("IMAGES/terrain/summer/22.bmp", Bitmap24(32, 32));
        tmp.WriteBytes("IMAGES/terrain/summer/trees.bmp", Bitmap24(64, 32));
        tmp.WriteBytes("IMAGES/terrain/summer/shadows.bmp", Bitmap24(64, 32));
        tmp.WriteBytes("IMAGES/scenery/explore.bmp", Bitmap24(32, 32));
        tmp.Write("IMAGES/terrain/summer.images.ini",
                  "[gp_flowers]\nterrains = land\n[gp_weed]\nterrains = water\n"
                  "[go_rocks]\nterrains = 1, 4, 9\n");
    }
};

TEST_F(TerrainSetsTest, TilePredicatesFollowTheWaterCount) {
    WriteSummer();
    ASSERT_EQ(QuorLoadTerrain("summer", 0), 0);
    struct TCase {
        int a, b;
        bool cliff;
        int water, solidWater, land, solidLand, coast, path;
    };
    // Only the path depends on the order of the two kinds: 0/3 gives 3, while 3/0 gives 1 like
    // plain land. A cliff sets the path to 0 but leaves the tile counted as solid land.
    const TCase cases[] = {
        {0, 3, false, 1, 0, 1, 0, 1, 3}, {3, 0, false, 1, 0, 1, 0, 1, 1}, {1, 1, false, 1, 1, 0, 0, 0, 2},
        {0, 1, false, 1, 1, 0, 0, 0, 2}, {2, 2, false, 0, 0, 1, 1, 0, 1}, {2, 4, false, 0, 0, 1, 1, 0, 1},
        {2, 2, true, 0, 0, 1, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        WORD tile = MakeTile(c.a, c.b, 5);
        if (c.cliff)
            tile |= TILE_CLIFF;
        // TileTree reads the 3 back below, so the tree number starts at bit 11.
        tile |= 3 << 11; // a tree changes nothing
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        EXPECT_EQ(TileKindA(tile), c.a);
        EXPECT_EQ(TileKindB(tile), c.b);
        EXPECT_EQ(TileTree(tile), 3);
        EXPECT_EQ(IsWaterTile(tile), c.water);
        EXPECT_EQ(IsSolidWaterTile(tile), c.solidWater);
        EXPECT_EQ(IsLandTile(tile), c.land);
        EXPECT_EQ(IsSolidLandTile(tile), c.solidLand);
        EXPECT_EQ(IsCoast(tile), c.coast);
        EXPECT_EQ(QuorGetPath(tile), c.path);
    }
    // These take a bare kind, not a tile code: with two water kinds, 1 is the last water and 2 the
    // first land.
    EXPECT_EQ(IsWaterTerrain(1), 1);
    EXPECT_EQ(IsLandTerrain(2), 1);
    EXPECT_EQ(IsLandTerrain(1), 0);
}

TEST_F(TerrainSetsTest, TheSetListReadsEveryTerrainIni) {
    WriteSummer();
    // The mixed-case file name must still match the terrain ini ending, while the text file beside
    // it must not add a set.
    tmp.Write("IMAGES/terrain/Winter.Terrain.INI", "[terrain]\ndir = winter\nname = Winter\nstart = 0\n"
                                                   "[terrainname]\n0 = Ice\n");
    tmp.Write("IMAGES/terrain/readme.txt", "not a set");
    QuorLoadTerrainSets();
    ASSERT_EQ(QuorGetTerrainSetCnt(), 2);
    // The test assumes no order for the list, so it looks up where Summer landed; with two sets
    // the other one is 1 - summer.
    int summer = 0;
    const char* dir = nullptr;
    const char* name = nullptr;
    ASSERT_EQ(QuorGetTerrainSetInfo(0, dir, name), 1);
    if (std::string(name) != "Summer")
        summer = 1;
    ASSERT_EQ(QuorGetTerrainSetInfo(summer, dir, name), 1);
    EXPECT_STREQ(dir, "summer");
    EXPECT_STREQ(name, "Summer");
    // The number is a terrain kind, not a position in the start list: "start = 2, 4" accepts 2 and
    // 4, and 3 gives null although that kind exists.
    EXPECT_STREQ(QuorGetStartTerrain(summer, 2), "Grass");
    EXPECT_EQ(QuorGetStartTerrain(summer, 3), nullptr);
    EXPECT_EQ(QuozIsStartTerrain(summer, 4), 1);
    // The overload taking a name ignores case, and Sand fails because it is a kind of the set but
    // not a start terrain.
    EXPECT_EQ(QuozIsStartTerrain(summer, "ROCK"), 1);
    EXPECT_EQ(QuozIsStartTerrain(summer, "Sand"), 0);
    EXPECT_EQ(QuozIsStartTerrain(1 - summer, "Ice"), 1);
    EXPECT_EQ(QuorGetTerrainSetInfo(2, dir, name), 0);
    EXPECT_EQ(QuorGetStartTerrain(-1, 0), nullptr);
    QuorFreeTerrainSets();
    EXPECT_EQ(QuorGetTerrainSetCnt(), 0);
}

TEST_F(TerrainSetsTest, LoadingASetReadsItsTablesTreesColoursAndSounds) {
    WriteSummer();
    // The low three bits take in kinds 0, 1 and 2. Kinds 3 and 4 keep their names and still count
    // as terrains, but their pictures are left out.
    ASSERT_EQ(QuorLoadTerrain("summer", 0x8000 | 0x7), 0);
    EXPECT_EQ(QuorGetTerrainCnt(), 5);
    EXPECT_EQ(QuorGetWaterTerrainCnt(), 2);
    EXPECT_EQ(QuorGetLandTerrainCnt(), 3);
    EXPECT_STREQ(QuorGetTerrainName(2), "Grass");
    const TLoadedTerrain* t = GetLoadedTerrain();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rain, 1);
    EXPECT_EQ(t->snow, 0);

    // Transition pictures: named in the ini or made of the two digits.
    EXPECT_STREQ(t->table[0][2].path, "IMAGES\\terrain\\summer\\coast.bmp");
    // A path is filled in whether or not the file exists; 13.bmp was never written, so the bitmap
    // for this pair is null further down.
    EXPECT_STREQ(t->table[1][3].path, "IMAGES\\terrain\\summer\\13.bmp");
    ASSERT_NE(QuorGetTerrainBitmap(0), nullptr);
    // The two kinds may be given in either order and lead to the same picture.
    EXPECT_EQ(QuorGetTerrainBitmap(2, 0), QuorGetTerrainBitmap(0, 2));
    EXPECT_EQ(QuorGetTerrainBitmap(0, 2)->GetWidth(), 128);
    EXPECT_EQ(QuorGetTerrainBitmap(1, 3), nullptr);
    EXPECT_EQ(t->light, nullptr);
    EXPECT_EQ(t->fog, nullptr);
    EXPECT_NE(t->explore, nullptr);
    EXPECT_EQ(QuorIsTerrainPresent(0, 0), 1);
    EXPECT_EQ(QuorIsTerrainPresent(2, 0), 1);
    EXPECT_EQ(QuorIsTerrainPresent(1, 3), 0);
    EXPECT_EQ(t->table[0][2].water, 1);
    EXPECT_EQ(t->table[0][2].transition, 1);
    EXPECT_EQ(t->table[2][9].special, 1);
    EXPECT_EQ(QuorGetTerrainCols(0), 4);
    EXPECT_EQ(QuorGetTerrainRows(0), 2);
    // The expected frame counts equal picture height over full width: 128 / 32 = 4 here, 256 / 128
    // = 2 for the coast and 32 / 32 = 1 for kind 2.
    EXPECT_EQ(QuorGetTerrainFrames(0), 4);
    EXPECT_EQ(QuorGetTerrainVariants(0, 0), 0); // a plain picture has no variants
    EXPECT_EQ(QuorGetTerrainVariantWidth(0, 0), 32);
    EXPECT_EQ(QuorGetTerrainCols(0, 2), 8);
    EXPECT_EQ(QuorGetTerrainFrames(0, 2), 2);
    // The third number of the size entry is the variant count, and the variants share the width:
    // 128 / 2 = 64.
    EXPECT_EQ(QuorGetTerrainVariants(0, 2), 2);
    EXPECT_EQ(QuorGetTerrainVariantWidth(2, 0), 64);
    // Kind 3 is not in the mask: its pictures are not taken.
    EXPECT_EQ(QuorGetTerrainFrames(2, 2), 1);
    EXPECT_EQ(QuorGetTerrainFrames(3, 3), 0);
    EXPECT_EQ(QuorGetTerrainBitmap(2, 3), nullptr);

    // Trees: one record per variant; land kinds unless listed.
    ASSERT_EQ(QuorGetTreeCount(), 4);
    const char* name = nullptr;
    int first = 0, variant = 0, id = 0, count = 0;
    // Records 0-2 are the oak variants and record 3 is the pine. Record 2 is thus tree kind 0,
    // variant 2 of 3, while its id is one more than its index.
    ASSERT_EQ(QuorGetTreeInfo(2, name, first, variant, id, count), 1);
    EXPECT_STREQ(name, "oak");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(variant, 2);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(QuorGetTreeInfo(3, name, first, variant, id, count), 1);
    EXPECT_STREQ(name, "pine");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(QuorGetTreeInfo(4, name, first, variant, id, count), 0);
    EXPECT_EQ(t->firstTreeVariants, 3);
    EXPECT_EQ(t->secondTreeVariants, 1);
    // Each tree answers for itself.
    EXPECT_EQ(QuorCanPlaceTree(0, 2), 1);
    EXPECT_EQ(QuorCanPlaceTree(0, 1), 0);
    // The first argument is a record index, so the pine is 3 and not 1. Its treeterrain entry
    // limits it to kinds 3 and 4, and an index past the last record is refused.
    EXPECT_EQ(QuorCanPlaceTree(3, 2), 0);
    EXPECT_EQ(QuorCanPlaceTree(3, 3), 1);
    EXPECT_EQ(QuorCanPlaceTree(3, 4), 1);
    EXPECT_EQ(QuorCanPlaceTree(9, 2), 0);
    EXPECT_STREQ(t->treesImage, "IMAGES\\terrain\\summer\\trees.bmp");
    ASSERT_NE(QuorGetTreesImage(), nullptr);
    ASSERT_NE(QuorGetTreesShadowsImage(), nullptr);
    EXPECT_EQ(QuorGetTreesImage()->GetWidth(), 64);
    // The getter's type does not offer the draw mode, so the cast also checks that the shadows are
    // a CDefImage.
    auto* shadows = dynamic_cast<CDefImage*>(QuorGetTreesShadowsImage());
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(shadows->GetDrawMode(), 4);
    EXPECT_EQ(shadows->GetModeLevel(), 50);
    // Positions in the ini count cells of 32 pixels: the 2 of pos_tree becomes 64 and the 3 of
    // pos_shadow becomes 96.
    EXPECT_EQ(t->treePos[1], 64);
    EXPECT_EQ(t->shadowPos[0], 96);

    // Random tables: a missing row repeats the one before.
    ASSERT_EQ(t->random.size(), 1u);
    // The row key 23 is kept as characters, hence '2' and not the number 2.
    EXPECT_EQ(t->random[0].first, '2');
    EXPECT_EQ(t->random[0].values[3], 4);
    // Key 64 fills row 1 and key 128 row 2. Row 6 has no key in the ini, so its 9 is carried down
    // from row 2.
    EXPECT_EQ(t->randomTrees[1][7], 8);
    EXPECT_EQ(t->randomTrees[2][0], 9);
    EXPECT_EQ(t->randomTrees[6][0], 9);

    // Packs a colour as 0xRRGGBB with the zero byte on top, so a stray value in that byte fails
    // the comparisons too.
    auto rgb = [](int index) {
        const tagRGB c = QuorGetTrnRGB(index);
        return DWORD(c.red) << 16 | DWORD(c.green) << 8 | c.blue | DWORD(c.zero) << 24;
    };
    EXPECT_EQ(rgb(0), 0x000080u);
    EXPECT_EQ(rgb(2), 0x0AC81Eu);
    // 16-19: tree, cliff, selection and unit selection, entries 115-118.
    for (int index = 16; index <= 19; ++index) {
        EXPECT_EQ(rgb(index), GetColorEntryRGB(kStandardColors + index)) << index;
        EXPECT_EQ(QuorGetTrnColor(index), GetColorEntryDevice(kStandardColors + index)) << index;
    }
    EXPECT_EQ(rgb(16), 0x005A00u);
    EXPECT_EQ(rgb(18), 0xFF0000u);
    // The ini names no unit selection colour, so this white is the default.
    EXPECT_EQ(rgb(19), 0xFFFFFFu);
    // Outside the table: black.
    for (int index : {-1, 20, 1000}) {
        EXPECT_EQ(rgb(index), 0u) << index;
        EXPECT_EQ(QuorGetTrnColor(index), 0u) << index;
    }
    EXPECT_EQ(t->treeRGB, 0x005A00u);
    EXPECT_EQ(t->selectionRGB, 0xFF0000u);
    EXPECT_EQ(t->unitSelectionRGB, 0xFFFFFFu);
    // The colours also stand in the colour table, as device colours too.
    EXPECT_EQ(GetColorEntryRGB(kStandardColors + 2), 0x0AC81Eu);
    EXPECT_EQ(QuorGetTrnColor(2), RGBToDeviceColor(0x0AC81E));
    EXPECT_EQ(GetColorEntryRGB(115), 0x005A00u);
    EXPECT_EQ(GetColorEntryRGB(118), 0xFFFFFFu);

    // The first index is day or night, the second plains, forest or marine. An entry without a
    // time of day, such as waves, goes into both; birds is day only, which leaves the night plains
    // empty.
    EXPECT_EQ(t->sounds[0][0], std::vector<std::string>{"birds"});
    EXPECT_EQ(t->sounds[0][1], std::vector<std::string>{"birds"});
    EXPECT_EQ(t->sounds[1][1], std::vector<std::string>{"owl"});
    EXPECT_EQ(t->sounds[0][2], std::vector<std::string>{"waves"});
    EXPECT_EQ(t->sounds[1][2], std::vector<std::string>{"waves"});
    EXPECT_TRUE(t->sounds[1][0].empty());

    // The set's draw definitions, with terrain masks from the set's counts.
    ASSERT_NE(FindDrawDef("gp_flowers"), nullptr);
    // One bit per kind: land is kinds 2-4, 4 + 8 + 16 = 0x1C, and water is kinds 0-1, 1 + 2 =
    // 0x03.
    EXPECT_EQ(FindDrawDef("gp_flowers")->terrainMask, 0x1C);
    EXPECT_EQ(FindDrawDef("gp_weed")->terrainMask, 0x03);
    // Kinds 1 and 4 give 2 + 16 = 0x12; the 9 is beyond the set's five kinds and adds no bit.
    EXPECT_EQ(FindDrawDef("go_rocks")->terrainMask, 0x12);

    // The terrain drawing sees the set: its pictures, name and water count.
    const TGameDataServices& services = GetGameDataServices();
    ASSERT_NE(services.getTerrainTile, nullptr);
    EXPECT_EQ(services.getTerrainTile(2, 0)->pBitmap, QuorGetTerrainBitmap(0, 2));
    EXPECT_EQ(services.getTerrainTile(0, 0)->marked, true);
    EXPECT_EQ(services.getTerrainTile(2, 2)->marked, false);
    EXPECT_STREQ(services.getTerrainSetName(), "summer");
    EXPECT_EQ(services.getWaterTerrainCount(), 2);
    // Pictures the set can do without, such as 13.bmp, are not reported as missing.
    EXPECT_TRUE(MissingFiles().empty());

    QuorFreeTerrain();
    EXPECT_EQ(QuorGetTerrainCnt(), 0);
    EXPECT_EQ(QuorGetTerrainBitmap(0), nullptr);
    // The services can still be called after the set is freed and then answer null, so a caller
    // must not keep a tile across the free.
    EXPECT_EQ(services.getTerrainTile(0, 0), nullptr);
    EXPECT_EQ(QuorGetTreeCount(), 0);
}

TEST_F(TerrainSetsTest, AnUnknownSetShowsTheMessage) {
    // The message is a format taken from the string table, so the text has to be set and installed
    // before the load fails.
    CTestStrings::Get().Set("err", "noterrain", "Terrain %s not found");
    InstallStrings();
    EXPECT_EQ(QuorLoadTerrain("nowhere", 0), 1);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("QUOR: Terrain nowhere not found"), std::string::npos);
    EXPECT_EQ(GetLoadedTerrain(), nullptr);
}

TEST_F(TerrainSetsTest, CountsBeyondEightKindsAreCut) {
    // Water is counted first and ground gets the rest: 6 of the 8 places go to water, so 9 ground
    // kinds become 2. The load succeeds even without a dir entry or any pictures.
    tmp.Write("IMAGES/terrain/odd.terrain.ini", "[terrain]\nwater = 6\nground = 9\n[treename]\nbig = 40\n");
    ASSERT_EQ(QuorLoadTerrain("odd", 0), 0);
    EXPECT_EQ(QuorGetWaterTerrainCnt(), 6);
    EXPECT_EQ(QuorGetLandTerrainCnt(), 2);
    EXPECT_EQ(QuorGetTreeCount(), kMaxTreeKinds);
}

} // namespace

namespace {

// A .bmp of one value everywhere: 8-bit with a grey palette, or 16-bit 5-5-5.
std::vector<unsigned char> FlatBitmap(int width, int height, int bits, unsigned value) {
    const unsigned bytes = unsigned(bits / 8);
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 8 bits would take 8 bytes,
    // 32 pixels of 16 bits take exactly 64.
    const unsigned rowBytes = (unsigned(width) * bytes + 3) & ~3u;
    // 256 palette entries of four bytes; a 16-bit bitmap has none.
    const unsigned palette = bits == 8 ? 1024 : 0;
    std::vector<unsigned char> b{'B', 'M'};
    // The file header of 14 bytes and the info header of 40 make the 54; with the palette added,
    // the same sum is the offset of the pixels.
    PutU32(b, 54 + palette + rowBytes * unsigned(height));
    PutU32(b, 0);
    PutU32(b, 54 + palette);
    PutU32(b, 40);
    PutU32(b, unsigned(width));
    PutU32(b, unsigned(height));
    PutU16(b, 1);
    PutU16(b, unsigned(bits));
    // No compression, which for 16 bits also means the 5-5-5 layout without colour masks.
    PutU32(b, 0);
    PutU32(b, rowBytes * unsigned(height));
    PutU32(b, 2835);
    PutU32(b, 2835);
    PutU32(b, bits == 8 ? 256 : 0);
    PutU32(b, 0);
    // The multiplication puts i into blue, green and red alike, so a pixel value is its own grey
    // level.
    for (unsigned i = 0; i < palette / 4; ++i)
        PutU32(b, i * 0x010101u);
    for (int y = 0; y < height; ++y) {
        std::vector<unsigned char> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            // The low byte comes first, as the format is little-endian; padding bytes keep their
            // 0.
            row[std::size_t(x) * bytes] = static_cast<unsigned char>(value & 0xFF);
            if (bytes == 2)
                row[std::size_t(x) * 2 + 1] = static_cast<unsigned char>(value >> 8);
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

} // namespace

// The loaded set gives the terrain light its lighting setting, tiles and light
// map, and the tile expansion its vertex flag grid.
TEST_F(TerrainSetsTest, TheLoadedSetLightsItsTerrainAndKeepsTheVertexFlags) {
    ASSERT_EQ(InitGraphics(), nullptr); // the light curve
    WriteSummer();
    // Overwrites the 24-bit pictures from WriteSummer, so it must come after that call and before
    // the load. 0x4210 is 16 in each of the three 5-bit channels, a middle grey with room to get
    // brighter.
    tmp.WriteBytes("IMAGES/terrain/summer/00.bmp", FlatBitmap(32, 32, 16, 0x4210));
    tmp.WriteBytes("IMAGES/terrain/summer/22.bmp", FlatBitmap(32, 32, 16, 0x4210));
    tmp.WriteBytes("IMAGES/terrain/summer/light.bmp", FlatBitmap(4, 4, 8, 0));
    ASSERT_EQ(QuorLoadTerrain("summer", 0x7), 0);
    CBitmap* water = QuorGetTerrainBitmap(0, 0);
    CBitmap* tile = QuorGetTerrainBitmap(2, 2);
    ASSERT_NE(water, nullptr);
    ASSERT_NE(tile, nullptr);
    // Read before the light is loaded, because LoadTerrainLight changes the pixels of the bitmap
    // itself.
    const std::int32_t before = tile->GetPixel(5, 5);

    EXPECT_EQ(GetTerrainLighting(), 1);
    ASSERT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_EQ(GetTerrainLightWidth(), 4);
    EXPECT_EQ(GetTerrainLightHeight(), 4);
    // One shade value per light map pixel, 4 x 4 = 16 in all.
    const BYTE* shade = GetTerrainShade();
    ASSERT_NE(shade, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shade[i], 7) << i; // a light map of 0 everywhere
    // The plain land tile was lit (level 0 brightens); water tiles are not.
    EXPECT_NE(tile->GetPixel(5, 5), before);
    EXPECT_EQ(water->GetPixel(5, 5), before);

    // Setting 0 frees the light again; so does a set that is not loaded.
    SetTerrainLighting(0);
    // Switching the light off is not an error: the call returns null as on success, and only the
    // missing shade shows the difference.
    ASSERT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_EQ(GetTerrainShade(), nullptr);
    // Puts the setting back, so that the null shade after the free below can only come from the
    // missing set.
    SetTerrainLighting(1);

    // The vertex flags of a map of the current size: reset by the expansion.
    SetTerrainMapSize(2);
    const TLoadedTerrain* t = GetLoadedTerrain();
    // Flags belong to tile corners, so a map of 2 x 2 tiles has 3 x 3 = 9 of them.
    ASSERT_EQ(t->vertexFlags.size(), 9u);
    std::vector<unsigned char> tiles(4 * 8, 0);
    ASSERT_EQ(ExpandTileCodes(tiles.data(), 2, 2, 0, 1), 1);
    // The sum is 0xA003FF: the ten lowest bits plus bits 21 and 23. Border corners get the same
    // value as the inner one.
    for (DWORD v : t->vertexFlags)
        EXPECT_EQ(v, 0x1FFu | 0x200u | (1u << 21) | (1u << 23));
    QuorFreeTerrain();
    EXPECT_EQ(LoadTerrainLight(false), nullptr);
    EXPECT_EQ(GetTerrainShade(), nullptr);
    DoneGraphics();
}
