// The generated program folder, started as the library starts: file system,
// strings, terrain sets, graphics, images, colours and every definition.
#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/sound/WaveSound.h"
#include "gamedata/Colors.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tree the build wrote, started as the library starts.
class ContentTest : public ::testing::Test {
protected:
    void StartLibrary() { ASSERT_TRUE(m_content.Start()); }
    static std::string HostPath(const std::string& relative) { return CStarterContent::Path(relative); }
    static std::vector<std::string>& MissingFiles() { return CStarterContent::Missing(); }

    CStarterContent m_content;
};

TEST_F(ContentTest, TheLibraryStartsAndLoadsEveryDefinition) {
    StartLibrary();
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    EXPECT_TRUE(MissingFiles().empty()) << MissingFiles().front();
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    const std::string debug = GetDefsDebugLog();
    EXPECT_EQ(debug.find("Missing object class"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("full"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("outside the table"), std::string::npos) << debug;

    // The spell books show their icon (their information, the spell they
    // teach).
    const tagIconDef* book = FindIconDef("item_book1");
    ASSERT_NE(book, nullptr);
    EXPECT_NE(book->picture, nullptr);
    EXPECT_EQ(book->index, FindIconDef(WORD(104), 1)->index);

    // Every class of the catalogue has its definition with its own data.
    int researchCount = 0;
    ContentResearch(researchCount);
    EXPECT_EQ(g_wObjDefCount, int(ContentClasses().size()) + researchCount);
    for (const TContentClass& c : ContentClasses()) {
        SCOPED_TRACE(ContentClassName(c.id));
        const TObjectDef* def = FindObjectDef(WORD(c.id), 0);
        ASSERT_NE(def, nullptr);
        EXPECT_STREQ(def->displayName, c.displayName);
        for (int race = 1; race <= 3; ++race) {
            EXPECT_NE(GetDrawDef(def, race), nullptr);
            EXPECT_NE(FindIconDef(def, race), nullptr);
            if (IsUnitKind(c.kind) || IsBuildingKind(c.kind)) {
                // A class whose objects take no orders (or that has no
                // object in the game) has no menu.
                EXPECT_EQ(GetMenuDef(def, race) != nullptr, HasOrdersMenu(c.id));
                const tagRaceDef* part = GetRaceDef(def, race);
                EXPECT_GT(part->cost[0], 0);
                EXPECT_GT(part->buildTime, 0);
                for (int s = 0; s < SND_COUNT; ++s) {
                    if (part->sounds[s]) {
                        EXPECT_GT(part->sounds[s]->variantCount, 0);
                    }
                }
            }
        }
        if (HasRacePictures(c.kind)) {
            EXPECT_NE(GetDrawDef(def, 1), GetDrawDef(def, 2));
        }
    }
    // The menus the buildings look up by name: the cannon and rocket towers'
    // own two, and the tavern's services on its civilisation menus.
    auto holds = [](const tagMenuDef* menu, const char* order) {
        for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
            if (e->order && std::strcmp(e->order->name, order) == 0)
                return true;
        return false;
    };
    for (const char* name : {"tower_stone2", "tower_stone3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(holds(FindMenuDef(name), "holdfire"));
        EXPECT_TRUE(holds(FindMenuDef(name), "attack_ground"));
    }
    for (int race = 1; race <= 3; ++race) {
        const tagMenuDef* tavern = GetMenuDef(FindObjectDef(48, 0), race);
        for (const char* order : {"tavern_merc", "tavern_hero", "to_convertres", "loan"})
            EXPECT_TRUE(holds(tavern, order)) << order;
        // One loan entry, which the inn turns into the repayment while a loan
        // is outstanding: the repayment is an order, not a second entry.
        EXPECT_FALSE(holds(tavern, "loan_return"));
        EXPECT_NE(FindOrderDef("loan_return"), nullptr);
        EXPECT_TRUE(holds(GetMenuDef(FindObjectDef(53, 0), race), "market_items"));
    }
    // Every sound an object names is one of sounds.ini (none made up on the
    // way), and every sound file opens as a wave.
    int sections = 0;
    {
        std::ifstream sounds(HostPath("DATA/sounds.ini"));
        for (std::string line; std::getline(sounds, line);)
            sections += !line.empty() && line[0] == '[';
    }
    EXPECT_EQ(GetSoundDefCount(), sections - 1); // all but [priority]
    int waves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath("SOUND"))) {
        // The interface's sounds lie in folders of their own (notify, Gamble,
        // Taunts, ambient), read by their own readers.
        if (entry.is_directory())
            continue;
        CWaveSound sound;
        const std::string path = "SOUND\\" + entry.path().filename().string();
        EXPECT_EQ(sound.Load(path.c_str(), 1u << 20, 1, 0, WAVE_WHOLE_LENGTH), 1) << path;
        EXPECT_GT(sound.GetLength(), 0u) << path;
        ++waves;
    }
    EXPECT_GE(waves, sections - 1);

    // Pictures the game asks for by name.
    for (const char* name : {"e_castle", "e_wood_tower", "bridge_vert", "build3x3", "debris3x3", "gath_flag",
                             "walls_stone_horz", "cow_idle", "item_potion1", "field_grow"}) {
        EXPECT_NE(FindDrawDef(name), nullptr) << name;
    }

    // Race-specific texts and the research items.
    EXPECT_STREQ(GetRaceDef(FindObjectDef(WORD(44), 0), 2)->displayName, "Citadel");
    EXPECT_NE(FindObjectDef("te_architecture", 0), nullptr);
    EXPECT_NE(FindOrderDef("research_te_architecture"), nullptr);
    EXPECT_STREQ(FindOrderDef("research_te_architecture")->target, "te_architecture");
    EXPECT_NE(FindOrderDef("train_footman"), nullptr);
    EXPECT_STREQ(FindOrderDef("train_footman")->className, "footman");
    // Their actions are the ones a building carries out: it makes a unit
    // ("create") or researches ("technology").
    EXPECT_STREQ(FindOrderDef("train_footman")->action, "create");
    EXPECT_STREQ(FindOrderDef("train_footman")->params, "footman");
    EXPECT_STREQ(FindOrderDef("research_te_architecture")->action, "technology");
    // The inn lends gold: its loan names the resource by its object's letter.
    EXPECT_STREQ(FindOrderDef("loan")->className, "gold");
    // The civilisations' own troops are forbidden to the others.
    const TObjectDef* ninja = FindObjectDef(WORD(13), 0);
    EXPECT_EQ(IsAvail(ninja, 3), 1);
    EXPECT_EQ(IsAvail(ninja, 1), 0);
    // The blademaster (kind 9) has no object in the game: no civilisation
    // has it, and no order trains it.
    const TObjectDef* samurai = FindObjectDef(WORD(9), 0);
    for (int race = 1; race <= 3; ++race)
        EXPECT_EQ(IsAvail(samurai, race), 0) << race;
    EXPECT_EQ(FindOrderDef("train_samurai"), nullptr);
}

TEST_F(ContentTest, EveryPictureOpensWithTheFramesItDeclares) {
    StartLibrary();
    ASSERT_EQ(QuorLoadTerrain("meadow", 0xFFFF), 0);
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    ASSERT_GT(g_wDrawDefCount, 400);
    for (int i = 0; i < g_wDrawDefCount; ++i) {
        tagDrawDef* def = g_pDrawDef[i];
        SCOPED_TRACE(def->name);
        const int declared = int(def->cols ? def->cols : 1) * int(def->rows ? def->rows : 1);
        MissingFiles().clear();
        CImage* image = LoadDrawDefImage(def);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(MissingFiles().empty());
        EXPECT_EQ(def->frameCount, declared);
        EXPECT_GT(image->GetWidth(), 0);
        EXPECT_GT(image->GetHeight(), 0);
        delete image;
    }
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// What a picture shows: its size, its frame grid and its pixels (sampled on a
// grid of at most 48 x 48 points).
std::string PictureFingerprint(CImage* image) {
    if (image == nullptr)
        return "none";
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    std::uint32_t hash = 2166136261u;
    const int stepX = std::max(1, width / 48);
    const int stepY = std::max(1, height / 48);
    for (int y = 0; y < height; y += stepY) {
        for (int x = 0; x < width; x += stepX)
            hash = (hash ^ static_cast<std::uint32_t>(image->GetPixel(x, y))) * 16777619u;
    }
    return std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(image->GetColumns()) +
           "x" + std::to_string(image->GetRows()) + " " + std::to_string(hash);
}

// The pictures of every loaded table: each named draw definition's image
// (made and let go), and each icon's own picture.
std::map<std::string, std::string> LoadedPictures() {
    std::map<std::string, std::string> pictures;
    for (int i = 0; i < g_wDrawDefCount; ++i) {
        tagDrawDef* def = g_pDrawDef[i];
        // Definitions made for an icon's file take a running number as name.
        if (std::all_of(def->name, def->name + std::strlen(def->name),
                        [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        CImage* image = LoadDrawDefImage(def);
        pictures[std::string("draw ") + def->name] = PictureFingerprint(image);
        delete image;
    }
    for (int i = 0; i < GetIconDefCount(); ++i) {
        const tagIconDef* icon = GetIconDefById(DWORD(i + 1));
        pictures[std::string("icon ") + icon->name] = PictureFingerprint(icon->picture);
    }
    return pictures;
}

// Tables freed and loaded again in one process, in different selections, get
// pictures of their own: the image cache keeps nothing of a freed
// definition, whose address the next definition may get.
TEST_F(ContentTest, DefinitionsLoadedAgainGetPicturesOfTheirOwn) {
    StartLibrary();
    ASSERT_EQ(QuorLoadTerrain("meadow", 0xFFFF), 0);
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    const std::map<std::string, std::string> first = LoadedPictures();
    ASSERT_GT(first.size(), 400u);
    ASSERT_GT(GetIconDefCount(), 20);

    const unsigned selections[] = {LOADDATA_ICONDEFS,
                                   LOADDATA_DRAWDEFS,
                                   0x7FF,
                                   LOADDATA_ICONDEFS,
                                   LOADDATA_EDITOR,
                                   LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS,
                                   0x7FF};
    for (unsigned flags : selections) {
        SCOPED_TRACE(flags);
        // Free everything the last load made, and nothing of it stays cached.
        std::vector<tagDrawDef*> freed(g_pDrawDef, g_pDrawDef + g_wDrawDefCount);
        QuorFreeTerrain();
        FreeData();
        for (tagDrawDef* def : freed) {
            CImageCacheItem* kept = TakeCachedImage(def);
            EXPECT_EQ(kept, nullptr);
            ReleaseCachedImage(kept);
        }
        if (flags == 0x7FF) {
            ASSERT_EQ(QuorLoadTerrain("meadow", 0xFFFF), 0);
        }
        ASSERT_EQ(LoadData(flags), nullptr);
        const std::map<std::string, std::string> again = LoadedPictures();
        EXPECT_FALSE(again.empty());
        for (const auto& [name, picture] : again) {
            const auto before = first.find(name);
            ASSERT_NE(before, first.end()) << name;
            EXPECT_EQ(picture, before->second) << name;
        }
        if (flags == 0x7FF) {
            EXPECT_EQ(again, first);
        }
    }
    EXPECT_TRUE(MissingFiles().empty()) << MissingFiles().front();
}

TEST_F(ContentTest, TerrainColoursAndScriptsAreInPlace) {
    StartLibrary();
    // The meadow, where it rains, and the winter, where it snows.
    ASSERT_EQ(QuorGetTerrainSetCnt(), 2);
    // The definitions first, as the programs load them, so that the tree
    // pictures take the frames their definitions name.
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    ASSERT_EQ(QuorLoadTerrain("meadow", 0xFFFF), 0);
    EXPECT_TRUE(MissingFiles().empty());
    EXPECT_EQ(QuorGetTerrainCnt(), 5);
    EXPECT_EQ(QuorGetWaterTerrainCnt(), 2);
    // The stumps' variants first, so that every standing tree's value lies
    // above the set's tree threshold; one picture frame per value.
    ASSERT_EQ(QuorGetTreeCount(), kStumpVariants + kStandingTrees);
    for (int tree = 0; tree < QuorGetTreeCount(); ++tree) {
        const char* name = nullptr;
        int first = 0, variant = 0, id = 0, count = 0;
        ASSERT_NE(QuorGetTreeInfo(tree, name, first, variant, id, count), 0);
        EXPECT_EQ(id, tree + 1);
        EXPECT_EQ(std::string(name) == "stump", id < kFirstTreeId) << id;
    }
    EXPECT_EQ(GetLoadedTerrain()->firstTreeVariants, kStumpVariants);
    EXPECT_TRUE(GetLoadedTerrain()->rain);
    EXPECT_FALSE(GetLoadedTerrain()->snow);
    // Every pair of kinds has its transition, with one frame per corner
    // pattern; a plain texture covers eight by eight tiles of land, or four
    // by four of water in each of its four frames.
    for (int a = 0; a < 5; ++a) {
        for (int b = a; b < 5; ++b) {
            EXPECT_EQ(QuorIsTerrainPresent(a, b), 1);
            const bool water = a < QuorGetWaterTerrainCnt();
            EXPECT_EQ(QuorGetTerrainFrames(a, b), a != b ? 16 : water ? 4 : 1);
            if (a == b) {
                EXPECT_EQ(QuorGetTerrainCols(a, b), water ? 4 : 8);
                EXPECT_EQ(QuorGetTerrainRows(a, b), water ? 16 : 8);
            }
        }
    }
    // The land kinds have two cliff sheets of 6 x 14 pieces, the water kinds none.
    for (int kind = 0; kind < 5; ++kind) {
        for (int sheet : {8, 9}) {
            SCOPED_TRACE(std::to_string(kind) + std::to_string(sheet));
            const bool land = kind >= QuorGetWaterTerrainCnt();
            EXPECT_EQ(QuorIsTerrainPresent(kind, sheet), land ? 1 : 0);
            const CBitmap* cliffs = land ? QuorGetTerrainBitmap(kind, sheet) : nullptr;
            if (!land)
                continue;
            ASSERT_NE(cliffs, nullptr);
            EXPECT_EQ(cliffs->GetWidth(), 6 * 32);
            EXPECT_EQ(cliffs->GetHeight(), 14 * 32);
        }
    }
    ASSERT_NE(QuorGetTreesImage(), nullptr);
    ASSERT_NE(QuorGetTreesShadowsImage(), nullptr);
    // One frame per tree value, as the draw definitions name them.
    EXPECT_EQ(QuorGetTreesImage()->GetColumns(), QuorGetTreeCount());
    EXPECT_EQ(QuorGetTreesShadowsImage()->GetColumns(), QuorGetTreeCount());
    EXPECT_EQ(QuorGetTreesImage()->GetWidth(), kTreeFrameWidth);
    EXPECT_EQ(QuorGetTreesImage()->GetHeight(), kTreeFrameHeight);
    EXPECT_EQ(QuorGetTreesShadowsImage()->GetWidth(), kTreeFrameWidth);
    EXPECT_EQ(QuorGetTreesShadowsImage()->GetHeight(), kShadowFrameHeight);
    // Each standing tree's frame holds a picture of its own.
    for (int tree = 0; tree < QuorGetTreeCount(); ++tree) {
        int opaque = 0;
        QuorGetTreesImage()->SetFrame(tree, 0);
        for (int y = 0; y < kTreeFrameHeight; ++y)
            for (int x = 0; x < kTreeFrameWidth; ++x)
                opaque += QuorGetTreesImage()->GetPixel(tree * kTreeFrameWidth + x, y) != 0;
        EXPECT_GT(opaque, tree + 1 < kFirstTreeId ? 40 : 600) << tree;
    }

    // The palette's player bands end in full player colours, all different.
    for (int player = 1; player <= 8; ++player) {
        const tagRGB rgb = QuorGetPlayerRGB(player);
        for (int other = 1; other < player; ++other) {
            const tagRGB otherRgb = QuorGetPlayerRGB(other);
            EXPECT_NE(std::memcmp(&rgb, &otherRgb, sizeof rgb), 0) << player << " " << other;
        }
    }

    QuorLoadAIScriptsInfo();
    ASSERT_EQ(g_dwAIScriptInfoCount, 6u);
    EXPECT_STREQ(g_pAIScriptInfo[1].path, "DATA\\AI\\random.ais");
    EXPECT_STREQ(g_pAIScriptInfo[0].name, "Default computer player");
}

// The winter set's minimap colours are those its grounds show on the
// battlefield: each kind's colour is the mean of its plain texture (snow on
// the land, ice on the water), and no land kind is the summer's green.
TEST_F(ContentTest, TheWinterMinimapColoursAreThoseOfItsSnowAndIce) {
    StartLibrary();
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    ASSERT_EQ(QuorLoadTerrain("winter", 0xFFFF), 0);
    const int waters = QuorGetWaterTerrainCnt();
    for (int kind = 0; kind < QuorGetTerrainCnt(); ++kind) {
        SCOPED_TRACE(kind);
        const std::string path =
            "IMAGES\\terrain\\winter\\" + std::to_string(kind) + std::to_string(kind) + ".bmp";
        TError error = nullptr;
        std::unique_ptr<CBitmap> texture(LoadBitmapFile(path.c_str(), &error, false));
        ASSERT_NE(texture, nullptr) << path;
        ASSERT_EQ(texture->GetKind(), PIXEL_KIND_555);
        // The first frame: the texture is as wide as its period.
        const int side = texture->GetWidth();
        long sum[3] = {0, 0, 0};
        long count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::int32_t p = texture->GetPixel(x, y);
                sum[0] += ((p >> 10) & 31) * 255 / 31;
                sum[1] += ((p >> 5) & 31) * 255 / 31;
                sum[2] += (p & 31) * 255 / 31;
                ++count;
            }
        const DWORD mini = GetLoadedTerrain()->miniRGB[kind];
        const int shown[3] = {int((mini >> 16) & 0xFF), int((mini >> 8) & 0xFF), int(mini & 0xFF)};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], int(sum[c] / count), 12) << "channel " << c;
        if (kind >= waters)
            EXPECT_LT(shown[1] - std::max(shown[0], shown[2]), 12) << "a green land in winter";
    }
}

TEST_F(ContentTest, TheRandomMapShapesMarkCastleAndTowerCells) {
    for (int size : {30, 40, 60}) {
        for (int variant = 1; variant <= 3; ++variant) {
            const std::string path = HostPath("IMAGES/randommap/" + std::to_string(size) + "_rnd_shape" +
                                              std::to_string(variant) + ".bmp");
            std::ifstream in(path, std::ios::binary);
            ASSERT_TRUE(in) << path;
            std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
            ASSERT_GT(b.size(), 54u);
            auto u16 = [&](std::size_t at) { return unsigned(LoadLE16(b.data() + at)); };
            auto u32 = [&](std::size_t at) { return unsigned(LoadLE32(b.data() + at)); };
            EXPECT_EQ(u32(18), unsigned(size));
            EXPECT_EQ(u16(28), 16u);
            const unsigned offset = u32(10);
            const unsigned row = (unsigned(size) * 2 + 3) & ~3u;
            ASSERT_EQ(b.size(), offset + row * unsigned(size));
            int castle = 0, tower = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const unsigned v = u16(offset + unsigned(y) * row + unsigned(x) * 2);
                    castle += v == 992;
                    tower += v == 0;
                }
            // Room for a castle with its margin and for towers around it.
            EXPECT_GE(castle, 36);
            EXPECT_GE(tower, 3 * 64);
        }
    }
}

TEST_F(ContentTest, EveryListedMapOpensAndPlacesDefinedObjects) {
    StartLibrary();
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    ResetMapFileState();
    std::unique_ptr<CHashIni> index(OpenIniFile("MAPS\\maps.ini", nullptr));
    ASSERT_NE(index, nullptr);
    int maps = 0;
    for (tagKey* key = index->GetFirstKey("MAPS"); key; key = index->GetNextKey(key)) {
        const std::string name = index->GetKeyName(key);
        SCOPED_TRACE(name);
        ++maps;
        tagMapHandle* map = OpenMapFile(HostPath("MAPS/" + name + ".wmp").c_str());
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->terrainSet, name == "Winter Camps" ? "winter" : "meadow");
        // Header fields are packed: copied out before comparing.
        const int n = map->mapSize;
        const DWORD tilesSize = map->tilesSize;
        const DWORD objectCount = map->objectCount;
        // The kingdoms that take part; a hand-laid map gives all eight start
        // locations, those of kingdoms without a camp empty.
        const int kingdoms = map->playerCount;
        const int startLocations = map->kingdomCount;
        const int randomMap = map->randomFlag;
        ASSERT_TRUE(n == 64 || n == 96 || n == 256);
        ASSERT_EQ(tilesSize, DWORD(n * n * 2));
        std::vector<WORD> tiles(std::size_t(n) * n);
        ASSERT_EQ(ReadTiles(map, tiles.data(), tilesSize, DWORD(tiles.size() * 2)), nullptr);
        int water = 0, trees = 0;
        for (WORD t : tiles) {
            // Cliff tiles (random maps only) hold their cliff piece instead of kinds.
            if (t & 0x400) {
                EXPECT_NE(randomMap, 0);
                continue;
            }
            EXPECT_LT((t >> 7) & 7, 5);
            EXPECT_LT((t >> 4) & 7, 5);
            EXPECT_LE((t >> 7) & 7, (t >> 4) & 7);
            water += ((t >> 7) & 7) < 2;
            // Every value names a tree kind of the set; the standing trees
            // lie above the stumps.
            EXPECT_LE(t >> 11, kStumpVariants + kStandingTrees);
            trees += (t >> 11) >= kFirstTreeId;
        }
        EXPECT_GT(water, 0);
        EXPECT_GT(trees, 0);
        // The hand-laid maps give their start locations; a random map keeps
        // its castles' places in its kingdom records instead.
        if (randomMap == 0) {
            tagStartLocationData starts[kMaxMapPlayers] = {};
            ASSERT_EQ(ReadSLocation(map, starts, kMaxMapPlayers), nullptr);
            ASSERT_EQ(startLocations, kMaxMapPlayers);
            for (int k = 0; k < startLocations; ++k) {
                if (k < kingdoms) {
                    EXPECT_GT(starts[k].x, 0);
                    EXPECT_LT(starts[k].x, n);
                } else {
                    EXPECT_EQ(starts[k].x, -1);
                    EXPECT_EQ(starts[k].y, -1);
                }
            }
        }
        EXPECT_GE(kingdoms, 2);

        ASSERT_EQ(OpenTmpFile(map, "objects", 0), nullptr);
        tagTObjectInfo info;
        ASSERT_EQ(GetFirstInfo(map, info), nullptr);
        int objects = 0, castles = 0;
        std::vector<unsigned char> data(2048);
        while (info.moreRecords) {
            const WORD id = DecodeClass(info.storedClass);
            EXPECT_NE(FindObjectDef(id, 0), nullptr) << id;
            castles += id == 44;
            ++objects;
            ASSERT_EQ(ReadNextObject(map, info, data.data(), DWORD(data.size())), nullptr);
        }
        EXPECT_EQ(DWORD(objects), objectCount);
        EXPECT_EQ(castles, kingdoms);
        CloseTmpFile(map);
        CloseMapFile(map);
    }
    EXPECT_EQ(maps, 6);
    ResetMapFileState();
}

// The hand-laid maps' trees stand in woods, groves and alone, of several
// kinds; each start has about as much wood near it as every other, and the
// trees close no way that the land leaves open between the starts and to
// the gold and the bridges.
TEST_F(ContentTest, TheHandLaidMapsGrowFairWoodsThatCloseNoWay) {
    StartLibrary();
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    ResetMapFileState();
    for (const char* name : {"Two Camps", "Four Fords", "Eight Realms", "Two Isles"}) {
        SCOPED_TRACE(name);
        tagMapHandle* map = OpenMapFile(HostPath(std::string("MAPS/") + name + ".wmp").c_str());
        ASSERT_NE(map, nullptr);
        const int n = map->mapSize;
        const int kingdoms = map->playerCount;
        std::vector<WORD> tiles(std::size_t(n) * n);
        ASSERT_EQ(ReadTiles(map, tiles.data(), DWORD(tiles.size() * 2), DWORD(tiles.size() * 2)), nullptr);
        tagStartLocationData starts[kMaxMapPlayers] = {};
        ASSERT_EQ(ReadSLocation(map, starts, kMaxMapPlayers), nullptr);
        // The land walkers cross: ground without water, and the bridges.
        std::vector<std::uint8_t> land(tiles.size(), 0);
        for (std::size_t i = 0; i < tiles.size(); ++i)
            land[i] = ((tiles[i] >> 7) & 7) >= 2;
        std::vector<std::pair<int, int>> gold;
        ASSERT_EQ(OpenTmpFile(map, "objects", 0), nullptr);
        tagTObjectInfo info;
        ASSERT_EQ(GetFirstInfo(map, info), nullptr);
        std::vector<unsigned char> data(2048);
        while (info.moreRecords) {
            const WORD id = DecodeClass(info.storedClass);
            ASSERT_EQ(ReadNextObject(map, info, data.data(), DWORD(data.size())), nullptr);
            const int x = std::int16_t(LoadLE16(&data[8])), y = std::int16_t(LoadLE16(&data[10]));
            if (id == 76)
                gold.emplace_back(x + 1, y + 1);
            if (id == 64)
                for (int j = 0; j < (data[56] ? 2 : 3); ++j)
                    for (int i = 0; i < (data[56] ? 3 : 2); ++i)
                        land[std::size_t(y + j) * n + std::size_t(x + i)] = 1;
        }
        CloseTmpFile(map);
        CloseMapFile(map);

        auto standing = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < n && y < n &&
                   (tiles[std::size_t(y) * n + x] >> 11) >= kFirstTreeId;
        };
        int trees = 0, inWoods = 0, alone = 0;
        std::vector<int> kinds(kStumpVariants + kStandingTrees + 1, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (!standing(x, y))
                    continue;
                ++trees;
                ++kinds[tiles[std::size_t(y) * n + x] >> 11];
                int neighbours = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        neighbours += (dx || dy) && standing(x + dx, y + dy);
                inWoods += neighbours >= 3;
                alone += neighbours == 0;
            }
        EXPECT_GT(inWoods * 2, trees) << "most trees stand in woods";
        EXPECT_GT(alone, 0) << "some trees stand alone";
        for (int k = kFirstTreeId; k < kFirstTreeId + kStandingTrees; ++k)
            EXPECT_GT(kinds[std::size_t(k)], 0) << "tree kind " << k;
        // The wood within 16 cells of each start.
        std::vector<int> near;
        for (int k = 0; k < kingdoms; ++k) {
            int count = 0;
            for (int dy = -16; dy <= 16; ++dy)
                for (int dx = -16; dx <= 16; ++dx)
                    count += dx * dx + dy * dy <= 256 && standing(starts[k].x + dx, starts[k].y + dy);
            near.push_back(count);
        }
        const auto [fewest, most] = std::minmax_element(near.begin(), near.end());
        EXPECT_GE(*fewest, 25);
        EXPECT_LE(*most * 4, *fewest * 5) << "wood near the starts: " << *fewest << " to " << *most;
        // What each start reaches over the land, with and without the trees.
        auto reach = [&](int from, bool trees) {
            std::vector<std::uint8_t> seen(tiles.size(), 0);
            std::vector<int> open{starts[from].y * n + starts[from].x};
            seen[std::size_t(open[0])] = 1;
            while (!open.empty()) {
                const int at = open.back();
                open.pop_back();
                const int x = at % n, y = at / n;
                const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& [nx, ny] : next) {
                    const int i = ny * n + nx;
                    if (nx < 0 || ny < 0 || nx >= n || ny >= n || seen[std::size_t(i)] ||
                        !land[std::size_t(i)] || (trees && standing(nx, ny)))
                        continue;
                    seen[std::size_t(i)] = 1;
                    open.push_back(i);
                }
            }
            return seen;
        };
        for (int k = 0; k < kingdoms; ++k) {
            const std::vector<std::uint8_t> bare = reach(k, false), wooded = reach(k, true);
            for (int other = 0; other < kingdoms; ++other) {
                const std::size_t at = std::size_t(starts[other].y) * n + std::size_t(starts[other].x);
                EXPECT_EQ(bare[at], wooded[at]) << "from start " << k << " to start " << other;
            }
            for (const auto& [x, y] : gold)
                EXPECT_EQ(bare[std::size_t(y) * n + std::size_t(x)],
                          wooded[std::size_t(y) * n + std::size_t(x)])
                    << "from start " << k << " to the gold at " << x << ", " << y;
        }
    }
    ResetMapFileState();
}

// The tree written here matches, byte for byte, the one the build wrote in
// another process.
TEST(ContentDeterminismTest, TheSameFilesComeOutEveryTime) {
    CTempFolder folder;
    CContentTree tree(folder.Dir() + "tree");
    WriteObjectData(tree);
    WriteSounds(tree);
    WriteTerrain(tree);
    ASSERT_TRUE(tree.Ok()) << tree.FirstError();
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Dir() + "tree")) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), folder.Dir() + "tree").string();
        EXPECT_EQ(read(entry.path()), read(CStarterContent::Path(relative))) << relative;
        ++files;
    }
    EXPECT_GT(files, 150);
}

TEST(ContentFailureTest, AFolderThatCannotBeWrittenOrMissingScriptsAreReported) {
    CTempFolder folder;
    {
        std::ofstream blocker(folder.Dir() + "file");
        blocker << "x";
    }
    TContentOptions options;
    options.root = folder.Dir() + "file";
    options.aiScripts = std::string(QUOR_SOURCE_DIR) + "/tools/content/ai";
    EXPECT_NE(GenerateContent(options), "");

    CContentTree tree(folder.Dir() + "tree");
    WriteSmallTables(tree, folder.Dir() + "no-such-folder");
    EXPECT_FALSE(tree.Ok());
    EXPECT_NE(tree.FirstError().find("random.ais"), std::string::npos);
}

} // namespace
