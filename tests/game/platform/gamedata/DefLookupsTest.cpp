/*
 * Checks lookups over the loaded game definitions: footprints, icons, hero names, the bonus table
 * and the tile position of animation records. A typical test writes a small data file, starts the
 * program folder, runs the loader and then queries the result; the files must be written before
 * the start. Fake object and unit services answer in place of the running game, and two tests take
 * one away to check the fallback. The loaded tables are global and are freed after each test.
 */
#include "game/platform/gamedata/DefLookups.h"

#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/IconDefs.h"
#include "tests/game/platform/gamedata/StarterContent.h"
#include "tests/gamedata/ProgramFolder.h"
#include "tests/support/FakeGameData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class DefLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetClassNames();
        // The program folder gets a minimal settings file here, before a test calls Start.
        folder.Write("quor.ini", "[ROOTS]\r\n");
    }
    // Runs after tests that loaded none or just one of these tables, so each of the calls has to
    // accept a table that was never loaded.
    void TearDown() override {
        FreeDrawDefs();
        FreeIconDefs();
        DoneHeroNames();
        FreeBonusTable();
        ResetClassNames();
    }

    CProgramFolder folder;
    CFakeGameDataObjects objects;
    CFakeGameDataUnits units;
};

// Turns a missing icon into text, so that the string comparisons can expect it like any other
// name.
const char* IconName(const tagIconDef* icon) {
    return icon ? icon->name : "(none)";
}

TEST_F(DefLookupsTest, ReleasingDrawDefImagesFreesWhatTheFirstUseLoaded) {
    ReleaseDrawDefImages(); // no definitions: nothing happens
    EXPECT_EQ(g_wDrawDefCount, 0);

    // A footprint file: both leading values set, a 2 x 2 mask, one point.
    const char footprint[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    // The length is passed because the bytes contain zeros, at which a string built from the
    // pointer alone would end.
    folder.Write("IMAGES/hut.dat", std::string(footprint, sizeof footprint));
    ASSERT_EQ(folder.Start(), nullptr);
    // The definition names the image; its footprint comes from the file of the same name ending in
    // .dat.
    tagDrawDef* hut = AddDrawDef("IMAGES\\hut.bmp");
    tagDrawDef* plain = AddDrawDef("IMAGES\\plain.bmp");
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(plain, nullptr);
    std::strcpy(hut->name, "hut");
    // No definitions file sets these sizes, so the test does, matching the 2 by 2 mask before the
    // footprint is loaded.
    hut->objWidth = hut->objHeight = 2;
    hut->width = hut->height = 64;
    LoadDrawDefFootprint(hut);
    LoadDrawDefFootprint(plain);
    ASSERT_NE(hut->pFootprintMask, nullptr);
    ASSERT_NE(hut->pFootprintGrid, nullptr);
    ASSERT_EQ(GetDrawDefPointCount(hut), 1);
    // There is no footprint file for this one, yet it counts as loaded, so a failed look is
    // remembered too.
    EXPECT_EQ(plain->footprintLoaded, 1);

    ReleaseDrawDefImages();
    // Just the loaded data goes: the definitions stay in the table at the same addresses, so
    // pointers to them remain good.
    EXPECT_EQ(g_wDrawDefCount, 2);
    EXPECT_EQ(FindDrawDef("hut"), hut);
    for (tagDrawDef* def : {hut, plain}) {
        EXPECT_EQ(def->footprintLoaded, 0);
        EXPECT_EQ(def->pFootprintMask, nullptr);
        EXPECT_EQ(def->pFootprintGrid, nullptr);
        EXPECT_EQ(def->pPoints, nullptr);
    }
    // The next use loads them again.
    LoadDrawDefFootprint(hut);
    EXPECT_EQ(hut->footprintLoaded, 1);
    EXPECT_NE(hut->pFootprintMask, nullptr);
    EXPECT_EQ(GetDrawDefPointCount(hut), 1);
    // The first coordinate in the file, which shows that the point was read again and not merely
    // counted.
    EXPECT_EQ(GetDrawDefPoint(hut, 0)[0], 5);
}

TEST_F(DefLookupsTest, AttackAndResourceIcons) {
    folder.Write("DATA/icons.ini", "[attackicon_hand]\n[attackicon_bow]\n[resgold]\n[resstone]\n[resfood]\n"
                                   "[reswood]\n[resmilk]\n[resmeat]\n");
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(LoadIconDefs(), 0);

    // Kind 0 is the hand and kinds 1 to 5 share the bow; 6 and negative kinds have no icon.
    struct Attack {
        std::int16_t kind;
        const char* icon;
    } attacks[] = {{0, "attackicon_hand"}, {1, "attackicon_bow"}, {5, "attackicon_bow"},
                   {6, "(none)"},          {-1, "(none)"},        {32767, "(none)"}};
    for (const Attack& a : attacks)
        EXPECT_STREQ(IconName(FindAttackIconDef(a.kind)), a.icon) << a.kind;

    // The three units list the same food sources. 7 and 8, the first two, give milk, 9, the third,
    // gives meat, and 4, which is not in the list, gives plain food.
    const TFakeUnit cow{7, {7, 8, 9}}, goat{8, {7, 8, 9}}, boar{9, {7, 8, 9}}, field{4, {7, 8, 9}};
    // The unit matters for index 2 alone: the cow still gives gold for index 0 and no icon for
    // index 4.
    struct Resource {
        std::int16_t index;
        const TFakeUnit* unit;
        const char* icon;
    } resources[] = {
        {0, nullptr, "resgold"}, {1, nullptr, "resstone"}, {2, nullptr, "resfood"}, {3, nullptr, "reswood"},
        {4, nullptr, "(none)"},  {-1, nullptr, "(none)"},  {2, &cow, "resmilk"},    {2, &goat, "resmilk"},
        {2, &boar, "resmeat"},   {2, &field, "resfood"},   {0, &cow, "resgold"},    {4, &cow, "(none)"},
    };
    for (const Resource& r : resources) {
        const CWUnit* unit = r.unit ? AsUnit(*r.unit) : nullptr;
        EXPECT_STREQ(IconName(FindResourceIconDef(r.index, unit)), r.icon)
            << r.index << (r.unit ? " with a unit" : "");
    }

    // Without a unit model no unit tells its food sources: plain food.
    SetGameDataUnitServices(nullptr);
    EXPECT_STREQ(IconName(FindResourceIconDef(2, AsUnit(cow))), "resfood");
}

TEST_F(DefLookupsTest, TheStarterContentHoldsEveryIconTheGameAsksFor) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    ASSERT_EQ(LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS), nullptr);
    const TFakeUnit cow{7, {7, 8, 9}}, boar{9, {7, 8, 9}};
    const tagIconDef* icons[] = {FindAttackIconDef(0),
                                 FindAttackIconDef(3),
                                 FindResourceIconDef(0, nullptr),
                                 FindResourceIconDef(1, nullptr),
                                 FindResourceIconDef(2, nullptr),
                                 FindResourceIconDef(3, nullptr),
                                 FindResourceIconDef(2, AsUnit(cow)),
                                 FindResourceIconDef(2, AsUnit(boar))};
    for (const tagIconDef* icon : icons) {
        // Must stop the test on null, since the next check reads through the pointer.
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon->picture, nullptr) << icon->name;
    }
    // Index 7 is the boar's entry in the array above, so this depends on the order there.
    EXPECT_STREQ(icons[7]->name, "resmeat");
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

TEST_F(DefLookupsTest, ResetHeroNamesHandsEveryNameOutAgain) {
    ResetHeroNames(); // no names: nothing happens
    folder.Write("DATA/heroes.ini", "[euro]\nArthur=\nRoland=\n[comm]\nAnon=\n");
    ASSERT_EQ(folder.Start(), nullptr);
    // Names are handed out once each: the two from [euro] in file order, then the one from [comm].
    // When none is left the answer is the fixed name Hero.
    ASSERT_EQ(InitHeroNames(), 0);
    EXPECT_STREQ(GetHeroName(1), "Arthur");
    EXPECT_STREQ(GetHeroName(1), "Roland");
    EXPECT_STREQ(GetHeroName(1), "Anon");
    EXPECT_STREQ(GetHeroName(1), "Hero");
    // Clears the used marks but keeps the list, so no file is read again and the order starts
    // over.
    ResetHeroNames();
    for (int i = 0; i < GetHeroNameCount(); ++i)
        EXPECT_FALSE(GetHeroNameRecord(i)->used) << i;
    EXPECT_STREQ(GetHeroName(1), "Arthur");
    // Argument 0 draws on the same marks: Arthur has just been taken, so Roland is next.
    EXPECT_STREQ(GetHeroName(0), "Roland");
}

TEST_F(DefLookupsTest, BonusCellsAreAddressedByRowAndColumn) {
    EXPECT_EQ(GetBonusCell(0, 0), nullptr); // no table loaded
    folder.Write("DATA/bonus.ini", "[footman]\nknight = 50%\ne castle = 20\n");
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(LoadBonusTable(), 0);

    // Compared as byte pointers so that the differences come out in bytes. A row has 73 cells of
    // 28 bytes, so cell (2, 5) lies (2 * 73 + 5) * 28 = 4228 bytes in.
    const auto* first = reinterpret_cast<const BYTE*>(GetBonusCell(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(GetBonusCell(1, 0)) - first, 73 * 28);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(GetBonusCell(0, 1)) - first, 28);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(GetBonusCell(2, 5)) - first, (2 * 73 + 5) * 28);

    // The section name gives the row and the key gives the column. The e before castle is not part
    // of the class name; it limits the bonus to one race.
    const WORD footman = GetClass("footman"), knight = GetClass("knight"), castle = GetClass("castle");
    const TBonusCell* cell = GetBonusCell(std::int16_t(footman), std::int16_t(knight));
    ASSERT_NE(cell, nullptr);
    // Without a race letter the value fills all nine pairs of attacker and target race.
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(cell->value[slot], 50) << slot;
    // Euro castles only: target race 0 of every attacker race.
    cell = GetBonusCell(std::int16_t(footman), std::int16_t(castle));
    // A slot is attacker race * 3 + target race, so target race 0 is slots 0, 3 and 6.
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(cell->value[slot], slot % 3 == 0 ? 20 : 0) << slot;

    // Cells outside the table are refused, not read past its end.
    int rows = 0;
    GetBonusCells(&rows);
    // The last valid cell, reached by pointer arithmetic in whole cells; one row or one column
    // further must give null.
    EXPECT_EQ(GetBonusCell(std::int16_t(rows - 1), 72), GetBonusCell(0, 0) + (rows - 1) * 73 + 72);
    EXPECT_EQ(GetBonusCell(std::int16_t(rows), 0), nullptr);
    EXPECT_EQ(GetBonusCell(0, 73), nullptr);
    EXPECT_EQ(GetBonusCell(-1, 0), nullptr);
    EXPECT_EQ(GetBonusCell(0, -1), nullptr);
}

// A tile is 32 pixels wide, and the result is held between 0 and side - 1. On a side of 128, pixel
// 100 is tile 3, 4095 is tile 127, and 4096 would be tile 128 and is cut to 127. A side of 0 gives
// tile 0.
TEST_F(DefLookupsTest, AnimationRecordsAreClampedToTheGameMap) {
    struct Case {
        std::int16_t pixelX, pixelY, side;
        std::int16_t tileX, tileY;
    } cases[] = {
        {-5, 5000, 128, 0, 127}, {100, 64, 128, 3, 2},     {4095, 4096, 128, 127, 127},
        {-40, -31, 128, 0, 0},   {32767, 32, 512, 511, 1}, {300, 300, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelX) + ", " + std::to_string(c.pixelY) + " on " +
                     std::to_string(c.side));
        // Set before the record is made, because the clamp uses the map size at the time of the
        // call.
        objects.mapSize = c.side;
        // Both records start zeroed, so bytes that neither function writes compare equal in the
        // memcmp below.
        tagAnimCreateData game{}, library{};
        game::CreateObjData(game, c.pixelX, c.pixelY, "explosion", 1, 2, 3, 4, 5, 6, 7, 8, 9);
        ::CreateObjData(library, c.pixelX, c.pixelY, "explosion", 1, 2, 3, 4, 5, 6, 7, 8, 9);
        // The record is packed: its fields are copied out before comparing.
        const std::int16_t tileX = game.x, tileY = game.y;
        const int size = game.size, classId = game.classId;
        EXPECT_EQ(tileX, c.tileX);
        EXPECT_EQ(tileY, c.tileY);
        EXPECT_EQ(size, 116);
        EXPECT_EQ(classId, 82);
        // Everything else is the library's record.
        library.x = tileX;
        library.y = tileY;
        // The tile position is the one intended difference, and it was just copied over, so the
        // remaining bytes must match exactly.
        EXPECT_EQ(std::memcmp(&game, &library, sizeof game), 0);
    }
    // Without a game map every animation goes to tile (0, 0).
    SetGameDataObjectServices(nullptr);
    tagAnimCreateData rec{};
    // With a large enough map these pixels would be tile (10, 20), so the zeros checked below come
    // from the missing map.
    game::CreateObjData(rec, 320, 640, "smoke", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::int16_t tileX = rec.x, tileY = rec.y;
    EXPECT_EQ(tileX, 0);
    EXPECT_EQ(tileY, 0);
}

} // namespace
