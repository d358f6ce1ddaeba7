/*
 * Loads a small data set through LoadData and checks the object definition table it yields, from
 * class files and unit tables to tech trees, order availability and the checksum. The fixture
 * writes the files, and a test may rewrite or remove some before it loads. The table is a row of
 * equal blocks of kObjDefsPerBlock records, one copy per player, so a class has the same slot in
 * each block and lookups take a block number. Within a record, the race parts hold what differs
 * between civilisations. A test that loads twice calls FreeData in between.
 */
#include "DefsTestData.h"

#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SoundDefs.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A marker that is compared by address alone. There is no object behind it, so nothing may read
// through it.
tagIconDef* const kIcon = reinterpret_cast<tagIconDef*>(0x3000);

class ObjectDefsTest : public DefsTest {
protected:
    void SetUp() override {
        DefsTest::SetUp();
        // Starts from the links already installed and replaces the icon lookup alone, so the other
        // links keep working. The lambda captures nothing, which lets it convert to a plain
        // function pointer.
        TDefLinks links = GetDefLinks();
        links.findIconDef = [](const char* name) {
            return std::strcmp(name, "peon_icon") == 0 ? kIcon : nullptr;
        };
        SetDefLinks(&links);
        CTestStrings& s = CTestStrings::Get();
        s.Set("objects", "peon", "Peon");
        s.Set("objects", "footman", "Footman");
        // The key is the class name plus a race letter: "r" gives the arab part a name of its own,
        // while the plain key names the object as a whole.
        s.Set("objects", "footman r", "Arab footman");
        s.Set("images", "footman_img", "A footman picture with a name longer than thirty-one");
        s.Set("images", "nothing_img", "No such picture");
        s.Set("orders_names", "better_swords", "Better swords");
        InstallStrings();
        WriteBaseFiles();
        WriteDataSet();
    }

    // Two civilisations' worth of classes: euro and arab parts, a few of each kind.
    void WriteDataSet(const std::string& peonExtra = "", const std::string& footmanCost = "\"120g,50w\"",
                      const std::string& peonDamage = "70, 5") {
        tmp.Write("DATA/images.ini",
                  "[peon_img]\nimage = peon.rle\ncols = 8\nrows = 2\nobject = 0, 0, 32, 32\n"
                  "[peon_img_c]\nimage = peon_c.rle\n[peon_other_c]\nimage = other_c.rle\n"
                  "[footman_img]\nimage = footman.rle\ncols = 8\nrows = 4\nanim_time = 800\n"
                  "[footman_arab]\nimage = footman_a.rle\n"
                  "[castle_img]\nimage = castle.bmp\nobject = 0, 0, 96, 96\n[farm_img]\nimage = farm.bmp\n");
        // peonExtra lands at the end of [comm], directly before the next section header, so it
        // must end with a newline. peonDamage becomes row 01 of the [comm damage] section.
        tmp.Write("DATA/objects/peon.ini",
                  "[general]\nclass = peon\ntype = unit\nteren = 2\nresistance = 1, 2, 0, 4\n"
                  "[comm]\nimage = peon_img\nfog_range = 5\ncost = 50g\npop_count = 1\nmenu = peon_menu\n"
                  "order = move\nsound_create = peon_hello\nicon = peon_icon\nmax_obj_in_holder = 3\n" +
                      peonExtra + "[damage]\n00 = 50, 10\n[comm damage]\n01 = " + peonDamage +
                      "\n[enter]\ncastle =\nBarrack =\n");
        tmp.Write("DATA/objects/footman.ini",
                  "[general]\nclass = footman\ntype = unit\n[comm]\nimage = footman_img\n"
                  "cost = " +
                      footmanCost +
                      "\nfog_range = 4\n"
                      "[arab]\nimage = footman_arab\nmin_attack_range = 2\n");
        tmp.Write("DATA/objects/knight.ini",
                  "[general]\nclass = knight\ntype = Unit Mounted\ndisplayname = Sir\n"
                  "[euro]\nimage = footman_img\n");
        tmp.Write("DATA/objects/castle.ini", "[general]\nclass = castle\ntype = building singleinst\n"
                                             "[comm]\nimage = castle_img\n[accept]\nallunits =\npeon =\n");
        tmp.Write("DATA/objects/farm.ini",
                  "[general]\nclass = farm\ntype = building\n[comm]\nimage = farm_img\n");
        // Repeats a class that peon.ini has already defined, with another type, so a later file
        // that replaced the first would show up in the peon's flags.
        tmp.Write("DATA/objects/zz_second_peon.ini", "[general]\nclass = peon\ntype = building\n");
        tmp.Write("DATA/objects/bad.ini", "[general]\nclass = unicorn\n");
        // A directory whose name matches the ini pattern; it must not add a record or stop the
        // load.
        tmp.MakeDir("DATA/objects/folder.ini");
        // The columns after the name are cost, seconds, fog range, range, health, attack and
        // defence, so this row gives 12 seconds, fog range 7 and then 3, 4, 5 and 6.
        tmp.Write("DATA/euro units.txt", "id\tname\tcost\ttime\n"
                                         "1\tfootman\t\"30g, 20f\"\t12\t7\t3\t4\t5\t6\t\t\t\t\n");
        // The two leading tabs do not shift the columns: the footman still gets 40g, 10 seconds
        // and a defence of 4. The empty cost column in the asia table does keep its place, so 15
        // is read there as seconds.
        tmp.Write("DATA/arab units.txt",
                  "id\tname\n\t\t2\tfootman\t40g\t10\t8\t1\t2\t3\t4\n3\tunicorn\t5g\n");
        tmp.Write("DATA/asia units.txt", "header\n7\tfootman\t\t15\t6\n");
        // Rows without usable columns are passed over. For the castle, 9 goes to resistance[1], 25
        // to resistance[0], 11 to health and "10/20" to resistance[2] and [3]. The farm's `*`
        // stands in place of such a pair and leaves hasResistance at 0.
        tmp.Write("DATA/comm buildings.txt", "header\n"
                                             "a line without columns\n\t\t\n"
                                             "1\tcastle\t500g,200s\t60\t9\t25\t11\t\"10/20\"\t99\n"
                                             "2\tfarm\t100w\t20\t4\t5\t6\t*\n");
        tmp.Write("DATA/upgrades.ini", "[better_swords]\ntime = 30\ngold = 100\nwood = 50\n");
        tmp.Write("DATA/technologies.ini", "[iron_working]\ntime = 60\ngold = 200\nstone = 20\nfood = 10\n");
        tmp.Write("DATA/techtree euro.ini", "[depend]\nbetter_swords = iron_working, unknown_tech\n"
                                            "[required]\nknight = castle farm\n[forbidden]\nfarm =\n"
                                            "[orders]\ntrain_knight = castle\nno_such_order = farm\n");
    }

    static std::vector<int> Costs(const tagRaceDef* race) {
        // The slots are in the order gold, stone, food, wood, and the kind written as m, so
        // "120g,50w" reads as 120, 0, 0, 50, 0.
        return {race->cost, race->cost + kResourceKinds};
    }
};

TEST_F(ObjectDefsTest, LoadDataLoadsTheClassesInFileOrderThenResearch) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // Five class files yield records: castle, farm, footman, knight and peon. The unknown unicorn,
    // the directory and the second peon add none, and one upgrade and one technology make seven.
    ASSERT_EQ(g_wObjDefCount, 7);
    const char* const names[] = {"castle", "farm",          "footman",     "knight",
                                 "peon",   "better_swords", "iron_working"};
    // Samples block 0 and block 11, the highest that lookups accept; 12 is already out of range.
    for (int block : {0, 11})
        for (int i = 0; i < 7; ++i)
            EXPECT_STREQ(g_pObjDef[block * kObjDefsPerBlock + i].className, names[i]);
    EXPECT_NE(GetDefsDebugLog().find("!!! Missing object class: unicorn\n"), std::string::npos);

    const WORD peonId = GetClass("peon");
    TObjectDef* peon = FindObjectDef(peonId, 3);
    ASSERT_NE(peon, nullptr);
    EXPECT_EQ(FindObjectDef("PEON", 3), peon);
    // The peon is the fifth name in file order, so it has slot 4 in its block.
    EXPECT_EQ(peon, &g_pObjDef[3 * kObjDefsPerBlock + 4]);
    EXPECT_EQ(FindObjectDef(peonId, 12), nullptr);
    EXPECT_EQ(FindObjectDef(peonId, 255), nullptr);
    EXPECT_EQ(FindObjectDef(WORD{0}, 0), nullptr);
    EXPECT_EQ(FindObjectDef(static_cast<const char*>(nullptr), 0), nullptr);
    EXPECT_EQ(FindObjectDef("archer", 0), nullptr);

    // The first file of a class wins: peon.ini sorts before zz_second_peon.ini.
    EXPECT_EQ(peon->flags, OBJDEF_UNIT | OBJDEF_COMM);
    EXPECT_EQ(peon->terrain, 2);
    EXPECT_EQ(peon->resistance[1], 2);
    EXPECT_EQ(peon->resistance[3], 4);
    EXPECT_EQ(peon->hasResistance, 1);
    EXPECT_STREQ(peon->displayName, "Peon");
    EXPECT_STREQ(GetClassName(peon, 2), "Peon");
    ASSERT_NE(peon->enter, nullptr);
    EXPECT_EQ(std::vector<WORD>(peon->enter->items, peon->enter->items + peon->enter->count),
              (std::vector<WORD>{GetClass("castle"), GetClass("barrack")}));
    EXPECT_EQ(peon->accept, nullptr);
    const TObjectDef* castle = FindObjectDef("castle", 0);
    ASSERT_NE(castle->accept, nullptr);
    // "allunits" is a keyword for a group of classes. Its id is stored in the same list as
    // ordinary class ids.
    EXPECT_EQ(castle->accept->items[0], CLASSGROUP_ALLUNITS);
    EXPECT_EQ(castle->singleInstance, 1);
    // castle.ini has no teren line, so this value is supplied by the loader.
    EXPECT_EQ(castle->terrain, 1);
    EXPECT_EQ(FindObjectDef("knight", 0)->flags, OBJDEF_UNIT | OBJDEF_MOUNTED | OBJDEF_EURO);
    // The string table has no entry for the knight, so the name comes from the displayname line of
    // its file.
    EXPECT_STREQ(GetClassName(FindObjectDef("knight", 0), 1), "Sir");

    // The image names of the string table name the pictures, cut to 31 characters.
    EXPECT_STREQ(FindDrawDef("footman_img")->displayName, "A footman picture with a name l");
}

// Every block reads the class files alike, and holds the lists of its
// definitions itself: a change to one block's list leaves the others as read.
TEST_F(ObjectDefsTest, EveryBlockHoldsTheClassFilesWithListsOfItsOwn) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // Turns a missing list into an empty one, so that blocks can be compared without null checks.
    // The pointer checks further down run only where block 0 has a list.
    auto items = [](const TClassList* list) {
        return list ? std::vector<WORD>(list->items, list->items + list->count) : std::vector<WORD>{};
    };
    for (const char* name : {"peon", "castle", "footman", "knight"}) {
        SCOPED_TRACE(name);
        const TObjectDef* first = FindObjectDef(name, 0);
        ASSERT_NE(first, nullptr);
        for (int block = 1; block < kObjDefBlocks; ++block) {
            const TObjectDef* def = FindObjectDef(name, block);
            ASSERT_NE(def, nullptr) << block;
            // Compares slots within the block: a peon in block 3 sits at 3 * kObjDefsPerBlock + 4,
            // which gives 4 on both sides.
            EXPECT_EQ(def - g_pObjDef - block * kObjDefsPerBlock, first - g_pObjDef) << block;
            EXPECT_EQ(def->flags, first->flags) << block;
            EXPECT_EQ(def->terrain, first->terrain) << block;
            EXPECT_STREQ(def->displayName, first->displayName);
            EXPECT_EQ(0, std::memcmp(def->resistance, first->resistance, sizeof(def->resistance))) << block;
            for (int race = 0; race < kRaceCount; ++race) {
                // Pictures are compared as pointers because the blocks share one set of draw
                // definitions, unlike the enter and accept lists, which must differ in address.
                EXPECT_EQ(def->race[race].pictures[PIC_CURRENT], first->race[race].pictures[PIC_CURRENT]);
                EXPECT_EQ(Costs(&def->race[race]), Costs(&first->race[race])) << block << " " << race;
                EXPECT_EQ(0, std::memcmp(def->race[race].damage, first->race[race].damage,
                                         sizeof(def->race[race].damage)));
            }
            EXPECT_EQ(items(def->enter), items(first->enter)) << block;
            EXPECT_EQ(items(def->accept), items(first->accept)) << block;
            if (first->enter) {
                EXPECT_NE(def->enter, first->enter) << block;
            }
            if (first->accept) {
                EXPECT_NE(def->accept, first->accept) << block;
            }
        }
    }
    // Writes into block 5 and then checks block 0, which was filled first, and block 6, its direct
    // neighbour, for any trace of the change.
    TObjectDef* castle = FindObjectDef("castle", 5);
    ASSERT_NE(castle->accept, nullptr);
    castle->accept->items[0] = GetClass("farm");
    EXPECT_EQ(FindObjectDef("castle", 0)->accept->items[0], CLASSGROUP_ALLUNITS);
    EXPECT_EQ(FindObjectDef("castle", 6)->accept->items[0], CLASSGROUP_ALLUNITS);
}

TEST_F(ObjectDefsTest, RacePartsComeFromCommAndTheRaceSections) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    TObjectDef* peon = FindObjectDef("peon", 0);
    // peon.ini has no section for a single civilisation, so all four parts must show the same
    // [comm] values.
    for (int race = 0; race <= 3; ++race) {
        SCOPED_TRACE(race);
        const tagRaceDef* r = GetRaceDef(peon, race);
        EXPECT_EQ(r->pictures[PIC_CURRENT], FindDrawDef("peon_img"));
        EXPECT_EQ(r->pictures[PIC_BASE], FindDrawDef("peon_img"));
        EXPECT_EQ(r->pictures[PIC_C], FindDrawDef("peon_img_c")); // named after the picture
        EXPECT_EQ(r->pictures[PIC_IDLE], nullptr);
        EXPECT_EQ(r->fogRange, 5);
        EXPECT_EQ(Costs(r), (std::vector<int>{50, 0, 0, 0, 0}));
        EXPECT_EQ(r->popCount, 1);
        EXPECT_EQ(r->holderCapacity, 3);
        EXPECT_EQ(r->menu, FindMenuDef("peon_menu"));
        EXPECT_EQ(r->order, FindOrderDef("move"));
        EXPECT_EQ(r->sounds[SND_CREATE], FindSoundDef("peon_hello"));
        EXPECT_STREQ(r->sounds[SND_CREATE]->name, "peon_hello");
        EXPECT_EQ(r->sounds[SND_DIE], nullptr);
        EXPECT_EQ(r->icons[0], kIcon);
        EXPECT_EQ(r->icons[1], kIcon);
        // Row 0 comes from [damage] and row 1 from [comm damage], so the two sections add up. Row
        // 2 is in neither and keeps the default of 100 and 0.
        EXPECT_EQ(r->damage[0][0], 50);
        EXPECT_EQ(r->damage[0][1], 10);
        EXPECT_EQ(r->damage[1][0], 70);
        EXPECT_EQ(r->damage[1][1], 5);
        EXPECT_EQ(r->damage[2][0], 100);
        EXPECT_EQ(r->damage[2][1], 0);
        EXPECT_EQ(r->available, 1);
        EXPECT_EQ(r->forbidden, 0);
    }
    EXPECT_EQ(GetDrawDef(peon, 2), FindDrawDef("peon_img"));
    EXPECT_EQ(GetMenuDef(peon, 3), FindMenuDef("peon_menu"));

    // The arab section changes race 2 only, and the tables the costs.
    TObjectDef* footman = FindObjectDef("footman", 5);
    EXPECT_EQ(footman->flags, OBJDEF_UNIT | OBJDEF_COMM | OBJDEF_ARAB);
    const tagRaceDef* euro = GetRaceDef(footman, 1);
    const tagRaceDef* arab = GetRaceDef(footman, 2);
    const tagRaceDef* asia = GetRaceDef(footman, 3);
    EXPECT_EQ(euro->pictures[PIC_CURRENT], FindDrawDef("footman_img"));
    EXPECT_EQ(asia->pictures[PIC_CURRENT], FindDrawDef("footman_img"));
    EXPECT_EQ(arab->pictures[PIC_CURRENT], FindDrawDef("footman_arab"));
    EXPECT_EQ(arab->minAttackRange, 2);
    EXPECT_EQ(euro->minAttackRange, 0);
    EXPECT_STREQ(euro->displayName, "Footman");
    EXPECT_STREQ(arab->displayName, "Arab footman");
    // GetClassName gives the object's own name even for race 2, whose part carries "Arab footman".
    EXPECT_STREQ(GetClassName(footman, 2), "Footman");
    // Asia has no section of its own and an empty cost column, so the [comm] cost of 120g,50w
    // survives, while the fog range of 4 from the file is replaced by the table's 6.
    EXPECT_EQ(Costs(asia), (std::vector<int>{120, 0, 0, 50, 0}));
    EXPECT_EQ(asia->fogRange, 6);
    // The peon is in none of the unit tables and keeps the range from its file.
    EXPECT_EQ(GetRaceDef(FindObjectDef("peon", 5), 3)->fogRange, 5);
    // Units tables: cost, seconds, fog range and the four table values.
    EXPECT_EQ(Costs(euro), (std::vector<int>{30, 0, 20, 0, 0}));
    // Table times are seconds and are stored as milliseconds: 12 becomes 12000. Research times are
    // not scaled in this way.
    EXPECT_EQ(euro->buildTime, 12000);
    EXPECT_EQ(euro->fogRange, 7);
    EXPECT_EQ(euro->range, 3);
    EXPECT_EQ(euro->health, 4);
    EXPECT_EQ(euro->attack, 5);
    EXPECT_EQ(euro->defence, 6);
    EXPECT_EQ(Costs(arab), (std::vector<int>{40, 0, 0, 0, 0}));
    EXPECT_EQ(arab->buildTime, 10000);
    EXPECT_EQ(arab->defence, 4);
    // An empty cost column keeps the class file's cost.
    EXPECT_EQ(asia->buildTime, 15000);

    // Buildings table: object-wide resistance, the resistance pair, or `*`.
    TObjectDef* castle = FindObjectDef("castle", 11);
    // The common buildings table fills the parts of all three civilisations from a single row.
    for (int race = 1; race <= 3; ++race) {
        EXPECT_EQ(Costs(GetRaceDef(castle, race)), (std::vector<int>{500, 200, 0, 0, 0}));
        EXPECT_EQ(GetRaceDef(castle, race)->buildTime, 60000);
        EXPECT_EQ(GetRaceDef(castle, race)->health, 11);
    }
    EXPECT_EQ(castle->resistance[0], 25);
    EXPECT_EQ(castle->resistance[1], 9);
    EXPECT_EQ(castle->resistance[2], 10);
    EXPECT_EQ(castle->resistance[3], 20);
    EXPECT_EQ(castle->hasResistance, 1);
    const TObjectDef* farm = FindObjectDef("farm", 0);
    EXPECT_EQ(farm->resistance[0], 5);
    EXPECT_EQ(farm->resistance[2], 0);
    EXPECT_EQ(farm->hasResistance, 0);
}

TEST_F(ObjectDefsTest, UseObjectDefCachesTheRacesPicture) {
    // The image system has to run before a picture can be cached, and it is shut down again at the
    // end of the test.
    ASSERT_EQ(InitImages(), nullptr);
    tmp.WriteBytes("IMAGES/castle.bmp", Bitmap24(96, 64));
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    const WORD castle = GetClass("castle");
    EXPECT_EQ(UseObjectDef(castle, 2, 4), FindObjectDef(castle, 4));
    const tagDrawDef* picture = FindDrawDef("castle_img");
    // castle_img names no columns or rows, so the frame count and the width come from the 96 by 64
    // bitmap. The use count stays at 0: fetching the definition does not hold the picture.
    EXPECT_EQ(picture->frameCount, 1);
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->useCount, 0u);
    EXPECT_EQ(UseObjectDef(GetClass("archer"), 1, 0), nullptr);
    EXPECT_TRUE(MissingFiles().empty());
    DoneImages();
}

TEST_F(ObjectDefsTest, CostTextsNameTheirResourcesByLetter) {
    // Quotes are dropped, letters match in either case, and a comma or slash separates the items.
    // In "1g,2w,3s" the second item is "2w,3s": its number is read from the front and its letter
    // from the end, so 2 goes to stone. An unknown letter drops its item alone, as in "5g,6q".
    struct TCase {
        const char* text;
        std::vector<int> cost;
    };
    const TCase cases[] = {
        {"120g,50w", {120, 0, 0, 50, 0}},
        {"\"300G/25m\"", {300, 0, 0, 0, 25}},
        {"40s, 7F", {0, 40, 7, 0, 0}},
        {"12x", {0, 0, 0, 0, 0}},
        {"5g,6q", {5, 0, 0, 0, 0}},
        {"1g,2w,3s", {1, 2, 0, 0, 0}}, // two items at most: the second runs to the end
        {"", {0, 0, 0, 0, 0}},
        {"g", {0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        // Starts from 9 in each slot to show that ParseCost clears the whole array, even for an
        // empty text.
        std::int32_t cost[kResourceKinds] = {9, 9, 9, 9, 9};
        ParseCost(c.text, cost);
        EXPECT_EQ(std::vector<int>(cost, cost + kResourceKinds), c.cost) << c.text;
    }
}

TEST_F(ObjectDefsTest, ResearchItemsGetClassNamesThatFreeingTakesAway) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    const WORD id = GetClass("better_swords");
    // Research names are added behind the built-in classes, so their ids start no lower than this
    // limit.
    ASSERT_GE(id, kBuiltInClasses);
    const TObjectDef* swords = FindObjectDef(id, 7);
    ASSERT_NE(swords, nullptr);
    EXPECT_EQ(swords->flags, OBJDEF_UPGRADE | OBJDEF_COMM);
    EXPECT_STREQ(swords->displayName, "Better swords");
    EXPECT_EQ(GetRaceDef(swords, 3)->buildTime, 30);
    EXPECT_EQ(Costs(GetRaceDef(swords, 3)), (std::vector<int>{100, 0, 0, 50, 0}));
    const TObjectDef* iron = FindObjectDef("iron_working", 0);
    EXPECT_EQ(iron->flags, OBJDEF_TECHNOLOGY | OBJDEF_COMM);
    EXPECT_EQ(Costs(GetRaceDef(iron, 1)), (std::vector<int>{200, 20, 10, 0, 0}));

    // Freeing also removes the class names that the load added. If they stayed, the next load
    // could not be relied on to give the same ids.
    FreeData();
    EXPECT_EQ(g_wObjDefCount, 0);
    EXPECT_EQ(g_pObjDef, nullptr);
    EXPECT_EQ(GetClass("better_swords"), 0);
    EXPECT_EQ(GetClass("iron_working"), 0);
    EXPECT_EQ(FindObjectDef("peon", 0), nullptr);
    // Loading again gives the same names back, and nothing stale shows through.
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // The names were taken away and are added again in the same order, so the id is unchanged.
    EXPECT_EQ(GetClass("better_swords"), id);
    EXPECT_EQ(g_wObjDefCount, 7);
}

// A research time is milliseconds in 16 bits, taken as the file gives it; a
// value beyond either end is held at that end, never wrapped into a time
// that would end the research at once.
TEST_F(ObjectDefsTest, ResearchTimesAreMillisecondsHeldWithinSixteenBits) {
    tmp.Write("DATA/upgrades.ini", "[better_swords]\ntime = 45000\n[long_one]\ntime = 70000\n"
                                   "[short_one]\ntime = -5\n[top_one]\ntime = 65535\n");
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // 70000 is held at 65535, where plain truncation to 16 bits would give 4464, and -5 is held at
    // 0 instead of turning into 65531.
    const std::pair<const char*, int> times[] = {
        {"better_swords", 45000}, {"long_one", 65535}, {"short_one", 0}, {"top_one", 65535}};
    for (const auto& [name, ms] : times)
        for (int race = 1; race <= 3; ++race)
            EXPECT_EQ(GetRaceDef(FindObjectDef(name, 5), race)->buildTime, ms) << name << " " << race;
}

TEST_F(ObjectDefsTest, TechTreesDecideAvailability) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    TObjectDef* swords = FindObjectDef("better_swords", 0);
    TObjectDef* iron = FindObjectDef("iron_working", 0);
    TObjectDef* knight = FindObjectDef("knight", 0);
    TObjectDef* castle = FindObjectDef("castle", 0);
    TObjectDef* farm = FindObjectDef("farm", 0);

    // Euro: swords depend on iron working (the unknown name is skipped).
    ASSERT_NE(GetRaceDef(swords, 1)->depend, nullptr);
    EXPECT_EQ(GetRaceDef(swords, 1)->depend->count, 1u);
    // The dependency points to the record in the same block, so a technology finished in one block
    // does not unlock anything for another.
    EXPECT_EQ(GetRaceDef(swords, 1)->depend->items[0], iron);
    EXPECT_EQ(IsAvail(swords, 1), 0);
    EXPECT_EQ(IsAvail(swords, 0), 0);
    EXPECT_EQ(IsAvail(swords, 2), 1);
    EXPECT_EQ(IsEnabled(swords, 2), 1);
    // A technology that is done is no longer offered.
    EXPECT_EQ(IsAvail(iron, 1), 1);
    // Sets the mark by hand, as finished research would, and clears it again so that the later
    // checks start from the same state.
    iron->doneMark = 1;
    EXPECT_EQ(IsAvail(iron, 1), 0);
    iron->doneMark = 0;

    // Forbidden for euro only.
    EXPECT_EQ(IsAvail(farm, 1), 0);
    EXPECT_EQ(IsAvail(farm, 3), 1);

    // Required buildings must be standing, and not all of them used up.
    EXPECT_EQ(GetRaceDef(knight, 1)->required->count, 2u);
    EXPECT_EQ(IsEnabled(knight, 1), 0);
    EXPECT_EQ(IsEnabled(knight, 2), 1);
    ObjCreated(castle);
    EXPECT_EQ(IsEnabled(knight, 1), 0);
    ObjCreated(farm);
    EXPECT_EQ(IsEnabled(knight, 1), 1);
    // One farm is standing, so a mark of 1 uses up the only one and the requirement fails again.
    farm->doneMark = 1;
    EXPECT_EQ(IsEnabled(knight, 1), 0);
    farm->doneMark = 0;

    // One castle at most.
    EXPECT_EQ(castle->created, 1);
    EXPECT_EQ(castle->alive, 1);
    EXPECT_EQ(IsAvail(castle, 1), 0);
    ObjDestroyed(castle);
    EXPECT_EQ(castle->destroyed, 1);
    EXPECT_EQ(castle->alive, 0);
    EXPECT_EQ(IsAvail(castle, 1), 1);

    // The switch overrides the tech tree for the whole program: forbidden, dependent and unmet
    // entries all pass. It has to be turned off again, or it would carry over into later tests.
    SetAllEnabled(1);
    EXPECT_EQ(IsAvail(farm, 1), 1);
    EXPECT_EQ(IsAvail(swords, 1), 1);
    EXPECT_EQ(IsEnabled(knight, 1), 1);
    SetAllEnabled(0);
}

TEST_F(ObjectDefsTest, OrdersAreAvailableByTheirTargetObject) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    const tagOrderDef* train = FindOrderDef("train_knight");
    ASSERT_NE(train, nullptr);
    // The target is set by the [orders] section of the tech tree; its line for the unknown order
    // no_such_order does not fail the load.
    EXPECT_STREQ(train->target, "castle");
    EXPECT_STREQ(FindOrderDef("build_farm")->target, "");
    const tagOrderDef* move = FindOrderDef("move");
    // An order without a target, like a null order, has nothing to wait for and counts as
    // available.
    EXPECT_EQ(IsAvail(move, 0), 1);
    EXPECT_EQ(IsAvail(static_cast<const tagOrderDef*>(nullptr), 0), 1);

    // A single-instance target is what the order makes: available while there is none.
    TObjectDef* castle = FindObjectDef("castle", 2);
    // The castle is marked singleinst, so the rule is reversed for it: the order is offered while
    // none is alive in that block.
    EXPECT_EQ(IsAvail(train, 2), 1);
    ObjCreated(castle);
    EXPECT_EQ(IsAvail(train, 2), 0);
    EXPECT_EQ(IsAvail(train, 3), 1); // another player's copy
    // Any other target must exist.
    tagOrderDef* farmOrder = FindOrderDef("build_farm");
    // No tech tree gives build_farm a target, so the test writes one into the shared order record
    // to reach the rule for ordinary targets.
    std::strcpy(farmOrder->target, "farm");
    EXPECT_EQ(IsAvail(farmOrder, 0), 0);
    ObjCreated(FindObjectDef("farm", 0));
    EXPECT_EQ(IsAvail(farmOrder, 0), 1);

    // Enabled by the target's definition, else by the class name.
    farmOrder->target[0] = '\0';
    EXPECT_EQ(IsEnabled(farmOrder, 0, 1), 0); // farm is forbidden for euro
    EXPECT_EQ(IsEnabled(farmOrder, 0, 2), 1);
    EXPECT_EQ(IsEnabled(train, 0, 1), 1); // by the castle's definition
    EXPECT_EQ(IsEnabled(move, 0, 1), 1);
}

TEST_F(ObjectDefsTest, TheChecksumDependsOnTheDataAloneNotOnWhatWasDrawn) {
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // The sum stored by the load must equal a fresh one, otherwise the comparisons below would
    // prove nothing.
    const DWORD kept = GetObjectDefsChecksum();
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(ComputeObjectDefsChecksum(), kept);

    // Pictures used: their grid comes from the image and footprints load.
    std::vector<unsigned char> footprint(8, 1);
    footprint.push_back(1);
    footprint.push_back(0);
    footprint.push_back(0);
    tmp.WriteBytes("IMAGES/peon.dat", footprint);
    // peon.dat must be on disk before this call, which loads the footprint. The check on the mask
    // below makes sure that it really was loaded, so an unchanged sum means something.
    AttachDrawDefGeometry(FindDrawDef("peon_img"), 3, 3, 1, 96, 32);
    AttachDrawDefGeometry(FindDrawDef("castle_img"), 1, 1, 1, 96, 96);
    ASSERT_NE(FindDrawDef("peon_img")->pFootprintMask, nullptr);
    EXPECT_EQ(ComputeObjectDefsChecksum(), kept);

    // Counters are part of the sum.
    ObjCreated(FindObjectDef("peon", 4));
    EXPECT_NE(ComputeObjectDefsChecksum(), kept);
    ObjDestroyed(FindObjectDef("peon", 4));
    // alive is back at 0, while created and destroyed have each gone up by 1, which adds 2 to the
    // sum.
    EXPECT_EQ(ComputeObjectDefsChecksum(), kept + 2); // created and destroyed stay counted

    // What the sum leaves out: damage factors, sounds, names, the `image_c` picture.
    FreeData();
    WriteDataSet("sound_die = boom\nimage_c = peon_other_c\n", "\"120g,50w\"", "3, 4");
    CTestStrings::Get().Set("objects", "peon e", "Euro peon");
    InstallStrings();
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // Shows that the rewritten files were really read; otherwise an equal checksum could come from
    // the old data.
    EXPECT_EQ(GetRaceDef(FindObjectDef("peon", 0), 1)->pictures[PIC_C], FindDrawDef("peon_other_c"));
    EXPECT_EQ(GetObjectDefsChecksum(), kept);

    // A different cost changes it.
    FreeData();
    WriteDataSet("", "\"121g,50w\"");
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // The file's cost survives in the asia part, as the euro and arab tables bring their own. One
    // more gold raises the sum by 1 in each block, so by kObjDefBlocks in total.
    EXPECT_EQ(GetObjectDefsChecksum(), kept + kObjDefBlocks);
}

TEST_F(ObjectDefsTest, OverFullTablesStopAt256Records) {
    for (int i = 0; i < 130; ++i)
        ASSERT_NE(AddClass(("extra" + std::to_string(i)).c_str()), 0);
    // Id 0 means no class, so the files start at 1. The zero-padded numbers make them sort by
    // class id and ahead of castle.ini and the other valid class files.
    for (WORD id = 1; id < kBuiltInClasses + 130; ++id) {
        char name[16];
        std::snprintf(name, sizeof(name), "c%04u.ini", id);
        tmp.Write(std::string("DATA/objects/") + name,
                  std::string("[general]\nclass = ") + GetClass(id) + "\n");
    }
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // A full table is logged but does not fail the load; the records that fitted stay usable.
    EXPECT_EQ(g_wObjDefCount, kObjDefsPerBlock);
    EXPECT_NE(GetDefsDebugLog().find("Object definition table full"), std::string::npos);
    // The research items found no room either, and took no class names.
    EXPECT_EQ(FindObjectDef("better_swords", 0), nullptr);
    EXPECT_EQ(GetClass("better_swords"), 0);
}

TEST_F(ObjectDefsTest, AnUnknownMenuOrderFailsTheLoad) {
    // "fly" is no known order. The menu is registered before its lines are read, so peon_menu can
    // be found after the failure, while the section behind it is not reached.
    tmp.Write("DATA/menu.ini", "[peon_menu]\nmove = m\nfly = f\n[later]\n");
    EXPECT_EQ(LoadData(LOADDATA_EDITOR), ERR_NOTFOUND);
    EXPECT_NE(FindMenuDef("peon_menu"), nullptr);
    EXPECT_EQ(FindMenuDef("later"), nullptr);
    // A failed load leaves no object records behind, so callers must check the result before they
    // look anything up.
    EXPECT_EQ(g_wObjDefCount, 0);
}

TEST_F(ObjectDefsTest, MissingResearchAndTechTreeFilesAreReportedAndSkipped) {
    std::filesystem::remove(tmp.Dir() + "DATA/upgrades.ini");
    std::filesystem::remove(tmp.Dir() + "DATA/techtree arab.ini");
    std::filesystem::remove(tmp.Dir() + "DATA/euro units.txt");
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // The removed euro units table is not in this list: unit tables are optional, and their
    // absence is passed over without a report.
    EXPECT_EQ(MissingFiles(), (std::vector<std::string>{"DATA\\upgrades.ini", "DATA\\techtree arab.ini"}));
    // One less than usual, because better_swords came from the removed upgrades file.
    EXPECT_EQ(g_wObjDefCount, 6);
    // footman.ini gives no build time, so without the euro table the value stays at 0.
    EXPECT_EQ(GetRaceDef(FindObjectDef("footman", 0), 1)->buildTime, 0);
}

} // namespace
