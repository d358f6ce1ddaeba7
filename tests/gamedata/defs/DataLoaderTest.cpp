/*
 * Exercises the loading of game definitions from small ini files: the combined load and free, then
 * the order, menu, resource and bonus tables one by one. The fixture fills a temporary data folder
 * and a string table, and its icon hooks write to a shared log, so a test can see which steps ran
 * and when. Tests overwrite or remove single files before loading and then read the tables through
 * their lookup functions. Orders have to be loaded before menus, because menu entries point at
 * order records.
 */
#include "DefsTestData.h"

#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/Equations.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SmallTables.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The hooks are lambdas without captures and cannot reach the fixture, so their log is a function
// static. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class DataLoaderTest : public DefsTest {
protected:
    // The base set-up has to run first: it clears the string table and installs empty links, which
    // would undo the texts and hooks set below.
    void SetUp() override {
        DefsTest::SetUp();
        Calls().clear();
        TDefLinks links{};
        links.loadIconDefs = [] {
            // The picture count goes into the log entry, so the entry shows how far the load had
            // come when the hook ran.
            Calls().push_back("icons after " + std::to_string(g_wDrawDefCount) + " pictures");
            return 0;
        };
        links.freeIconDefs = [] { Calls().push_back("free icons"); };
        SetDefLinks(&links);
        CTestStrings& s = CTestStrings::Get();
        s.Set("orders_names", "move", "Move");
        s.Set("orders_names", "build_farm", "Build farm");
        s.Set("orders_add", "move", "walk there");
        s.Set("err", "orderroom", "No room for orders");
        s.Set("err", "menuroom", "No room for menus");
        // Writes out the texts collected so far, so it has to follow the Set calls above.
        InstallStrings();
        WriteBaseFiles();
    }
};

TEST_F(DataLoaderTest, LoadDataRunsTheStepsInOrderAndFreeDataEmptiesEverything) {
    // Replaces the empty images.ini of the base files. Eight columns make the picture an animated
    // one, which accounts for the single object moves record checked below.
    tmp.Write("DATA/images.ini", "[peon_img]\ncols = 8\nrows = 2\n");
    tmp.Write("DATA/objects/peon.ini",
              "[general]\nclass = peon\n[comm]\nimage = peon_img\nsound_die = argh\n");
    tmp.Write("DATA/heroes.ini", "[euro]\nRoland =\n");
    tmp.Write("DATA/Equations.ini", "[rules]\nheal = 2 * level\n");
    tmp.Write("DATA/sounds.ini", "[hello]\nhello1.wav = 10\n");
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    // The picture was already counted when the hook ran, so the icon step comes after the draw
    // definitions.
    EXPECT_EQ(Calls(), std::vector<std::string>{"icons after 1 pictures"});
    EXPECT_EQ(GetHeroNameCount(), 1);
    EXPECT_EQ(GetEquationCount(), 1);
    EXPECT_EQ(GetSoundDefCount(), 2); // hello, and argh made for the peon
    EXPECT_EQ(g_wDrawDefCount, 1);
    EXPECT_EQ(GetObjMovesCount(), 1);
    EXPECT_EQ(g_wObjDefCount, 1);
    EXPECT_EQ(GetOrderDefCount(), 3);
    EXPECT_EQ(GetMenuDefCount(), 2);

    Calls().clear();
    FreeData();
    EXPECT_EQ(Calls(), std::vector<std::string>{"free icons"});
    EXPECT_EQ(GetHeroNameCount(), 0);
    EXPECT_EQ(GetEquationCount(), 0);
    EXPECT_EQ(GetSoundDefCount(), 0);
    EXPECT_EQ(g_wDrawDefCount, 0);
    EXPECT_EQ(GetObjMovesCount(), 0);
    EXPECT_EQ(g_wObjDefCount, 0);
    EXPECT_EQ(GetOrderDefCount(), 0);
    EXPECT_EQ(GetMenuDefCount(), 0);
    EXPECT_EQ(GetTauntDefCount(), 0);
    // The lookup by name has to forget the order too, not just the count.
    EXPECT_EQ(FindOrderDef("move"), nullptr);

    // Everything loads again after a free; the map editor's flags take draw
    // and object definitions only.
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    // One equation and not two: the second load starts from an empty table instead of adding to
    // the first.
    EXPECT_EQ(GetEquationCount(), 1);
    FreeData();
    Calls().clear();
    ASSERT_EQ(LoadData(LOADDATA_EDITOR), nullptr);
    // The editor's flags leave the icon hook out, so nothing is logged.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GetEquationCount(), 0);
    EXPECT_EQ(g_wObjDefCount, 1);
}

TEST_F(DataLoaderTest, StepsRunInTheirOrderAndAFailingStepEndsLoadData) {
    // With nothing but the class files every step reports its missing file,
    // in the order of the steps.
    for (const char* f : {"orders.ini", "menu.ini", "upgrades.ini", "technologies.ini", "techtree euro.ini",
                          "techtree arab.ini", "techtree asia.ini", "bonus.ini", "images.ini", "heroes.ini"})
        std::filesystem::remove(tmp.Dir() + "DATA/" + f);
    EXPECT_EQ(LoadData(0x7FF), ERR_ALLOCFAIL);
    // A missing heroes.ini is reported but the load goes on. Equations.ini is not among the base
    // files, and its absence ends the load before images.ini is tried.
    EXPECT_EQ(MissingFiles(), (std::vector<std::string>{"DATA\\heroes.ini", "DATA\\Equations.ini"}));
    // The formulas' missing file ended it; without formulas the next step fails.
    FreeData();
    // The list only grows, so it is emptied before each load to hold that load's files alone.
    MissingFiles().clear();
    EXPECT_EQ(LoadData(0x7FF & ~LOADDATA_EQUATIONS), ERR_FILE_FILENOTFOUND);
    EXPECT_EQ(MissingFiles(), (std::vector<std::string>{"DATA\\heroes.ini", "DATA\\images.ini"}));
    FreeData();
    MissingFiles().clear();
    // Empty files are enough for these two steps to pass, which lets the load get as far as the
    // orders.
    tmp.Write("DATA/images.ini", "");
    tmp.Write("DATA/sounds.ini", "");
    EXPECT_EQ(LoadData(0x7FF & ~LOADDATA_EQUATIONS), ERR_ALLOCFAIL);
    // orders.ini is reported without ending the load, while nothing after menu.ini is reported
    // although upgrades.ini is gone as well.
    EXPECT_EQ(MissingFiles(),
              (std::vector<std::string>{"DATA\\heroes.ini", "DATA\\orders.ini", "DATA\\menu.ini"}));
    // The two frees come from the FreeData calls between the loads. The icon hook ran only in the
    // third load, as the first two ended before it, and it saw no pictures because images.ini was
    // empty.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"free icons", "free icons", "icons after 0 pictures"}));
}

TEST_F(DataLoaderTest, OrdersSplitTheirActionAndTakeTheirTexts) {
    ASSERT_EQ(LoadOrderDefs(), 0);
    ASSERT_EQ(GetOrderDefCount(), 3);
    // Names are found whatever their case: the file spells this one in small letters.
    const tagOrderDef* move = FindOrderDef("MOVE");
    ASSERT_NE(move, nullptr);
    EXPECT_STREQ(move->action, "walk");
    // ACTION is cut at its first blank. "walk fast  now" gives the action "walk", and the rest
    // keeps its inner double blank.
    EXPECT_STREQ(move->params, "fast  now");
    EXPECT_EQ(move->image, 3);
    EXPECT_STREQ(move->place, "1");
    EXPECT_STREQ(move->displayName, "Move");
    // The caption joins the display name and the added text with " - ". build_farm has no added
    // text, so its caption is the name alone.
    EXPECT_STREQ(move->caption, "Move - walk there");
    // Ids count from 1 in file order, which leaves 0 free to mean no order, as GetOrderID returns
    // for "fly".
    EXPECT_EQ(move->id, 1u);
    const tagOrderDef* farm = FindOrderDef("build_farm");
    EXPECT_STREQ(farm->action, "build");
    EXPECT_STREQ(farm->params, "");
    EXPECT_STREQ(farm->caption, "Build farm");
    EXPECT_STREQ(farm->className, "farm");
    EXPECT_STREQ(farm->submenu, "peon_build");
    EXPECT_STREQ(farm->target, "");
    EXPECT_EQ(GetOrderID("train_knight"), 3u);
    EXPECT_EQ(GetOrderID("fly"), 0u);
    EXPECT_EQ(FindOrderDef(DWORD{2}), farm);
    // The DWORD type picks the lookup by id; a plain 0 would also convert to a null name pointer.
    EXPECT_EQ(FindOrderDef(DWORD{0}), nullptr);
    EXPECT_EQ(FindOrderDef(""), nullptr);

    // A new order takes texts from its template but gets its own name and the next id, here 4
    // after three loaded ones. The image number is not taken over: 3 in the template, 0 in the new
    // order.
    tagOrderDef* copy = AddOrderDef("move2", move);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 4u);
    EXPECT_STREQ(copy->name, "move2");
    EXPECT_STREQ(copy->caption, "Move - walk there");
    EXPECT_EQ(copy->image, 0);
    while (GetOrderDefCount() < kMaxOrderDefs)
        ASSERT_NE(AddOrderDef("more", nullptr), nullptr);
    // A full table gives null and shows the "orderroom" text from the string table in a message
    // box.
    EXPECT_EQ(AddOrderDef("one too many", nullptr), nullptr);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("QUOR: No room for orders"), std::string::npos);
    FreeOrderDefs();
    // Freeing also restarts the ids at 1.
    EXPECT_EQ(AddOrderDef("first", nullptr)->id, 1u);
}

TEST_F(DataLoaderTest, ALoadFindsEveryOrderRecordClearWhateverWasWrittenBefore) {
    // The loader fills only the fields an order names and takes the rest as
    // clear; emptying the table clears what loads, adds and the whole-table
    // hand-out (a saved game's restore writes through it) left, at the
    // table's start and past its count.
    ASSERT_EQ(LoadOrderDefs(), 0);
    const int loaded = GetOrderDefCount();
    ASSERT_GT(loaded, 0);
    struct Case {
        const char* what;
        int index;
    };
    // The spots cover the used start, the first free record, the middle and the very end, so
    // clearing only the counted records would not pass.
    const Case cases[] = {{"a loaded record", 0},
                          {"the record after the count", loaded},
                          {"a record far past the count", kMaxOrderDefs / 2},
                          {"the last record", kMaxOrderDefs - 1}};
    for (const Case& c : cases) {
        tagOrderDef* table = GetOrderDefTable();
        // A non-zero fill makes each byte that is not cleared show up.
        std::memset(&table[c.index], 0x5A, sizeof(tagOrderDef));
        FreeOrderDefs();
        // The table is fetched again after the free instead of trusting the earlier pointer.
        table = GetOrderDefTable();
        const tagOrderDef clear{};
        for (int i = 0; i < kMaxOrderDefs; ++i)
            ASSERT_EQ(std::memcmp(&table[i], &clear, sizeof(clear)), 0) << c.what << ": record " << i;
        ASSERT_EQ(LoadOrderDefs(), 0);
        ASSERT_EQ(GetOrderDefCount(), loaded) << c.what;
        // build_farm has no target in orders.ini, so text left over from an earlier use would show
        // here.
        EXPECT_STREQ(FindOrderDef("build_farm")->target, "") << c.what;
        EXPECT_EQ(std::memcmp(&GetOrderDefTable()[loaded], &clear, sizeof(clear)), 0) << c.what;
    }
    // Records added after a free start clear as well, and so do menus.
    tagOrderDef* added = AddOrderDef("added", nullptr);
    ASSERT_NE(added, nullptr);
    // The last byte is left alone so that the text still ends in a zero.
    std::memset(added->target, 'x', sizeof(added->target) - 1);
    FreeOrderDefs();
    ASSERT_EQ(LoadOrderDefs(), 0);
    // The added order sat right after the loaded ones, at index `loaded`, so this is the record
    // that held the x's.
    EXPECT_EQ(GetOrderDefTable()[loaded].target[0], '\0');
    ASSERT_EQ(LoadMenuDefs(), nullptr);
    const int menus = GetMenuDefCount();
    ASSERT_GT(menus, 0);
    FreeMenuDefs();
    EXPECT_EQ(GetMenuDefCount(), 0);
    EXPECT_EQ(GetMenuDef(0), nullptr);
    ASSERT_EQ(LoadMenuDefs(), nullptr);
    EXPECT_EQ(GetMenuDefCount(), menus);
    EXPECT_NE(FindMenuDef("Peon_Menu")->first, nullptr);
}

TEST_F(DataLoaderTest, MenusHoldTheirEntriesInKeyOrder) {
    ASSERT_EQ(LoadOrderDefs(), 0);
    ASSERT_EQ(LoadMenuDefs(), nullptr);
    tagMenuDef* peon = FindMenuDef("Peon_Menu");
    ASSERT_NE(peon, nullptr);
    // Menus hold pointers to the order records themselves, so the comparison is by address.
    EXPECT_EQ(peon->defaultOrder, FindOrderDef("move"));
    EXPECT_EQ(peon->captureKeys, 0);
    ASSERT_NE(peon->first, nullptr);
    EXPECT_EQ(peon->first->order, FindOrderDef("move"));
    EXPECT_STREQ(peon->first->text, "m");
    ASSERT_NE(peon->first->next, nullptr);
    EXPECT_STREQ(peon->first->next->text, "f");
    EXPECT_EQ(FindMenuDef("castle_menu")->captureKeys, 1);
    EXPECT_EQ(FindOrderDef(peon, "BUILD_FARM"), FindOrderDef("build_farm"));
    // train_knight is a known order, but the search covers the entries of this one menu.
    EXPECT_EQ(FindOrderDef(peon, "train_knight"), nullptr);
    // The search also works the other way, from an order to a menu with an entry for it, and gives
    // null when no menu has one.
    EXPECT_EQ(FindMenuDef(FindOrderDef("build_farm")), peon);
    EXPECT_EQ(FindMenuDef(FindOrderDef("train_knight")), nullptr);

    tagMenuDef* copy = CopyMenuDef(peon, "copy");
    ASSERT_NE(copy, nullptr);
    // New entries go to the end: m, f becomes m, f, k, and removing the first leaves f, k.
    ASSERT_NE(AddMenuEntry(copy, FindOrderDef("train_knight"), 'k'), nullptr);
    DelMenuEntry(copy, copy->first);
    ASSERT_NE(copy->first, nullptr);
    EXPECT_STREQ(copy->first->text, "f");
    EXPECT_STREQ(copy->first->next->text, "k");
    EXPECT_EQ(copy->first->next->next, nullptr);
    EXPECT_STREQ(peon->first->text, "m"); // the original keeps its own entries

    // Menus stop one short of kMaxMenuDefs, whereas orders fill all of kMaxOrderDefs.
    while (GetMenuDefCount() < kMaxMenuDefs - 1)
        ASSERT_NE(AddMenuDef("more"), nullptr);
    EXPECT_EQ(AddMenuDef("one too many"), nullptr);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("QUOR: No room for menus"), std::string::npos);
}

TEST_F(DataLoaderTest, ResourceAmountsComeFromResIni) {
    TResourceData data{};
    // No key in the file sets this field, so 77 has to come through the load untouched.
    data.unused = 77;
    data.potionManna = 5;
    tmp.Write("DATA/Res.ini",
              "[Low]\ngold = 100\nwood = 40\n[High]\nstone = 9\n[Others]\ngolden rocks = 3\n"
              "rocks = 4\nfish patch = 5\n[ResItem]\namount = 6\n[TreasuryItem]\nfood = 7\n"
              "[WeaponItem]\nattack = 8\n[ArmourItem]\ndefence = 9\n[PotionItem]\nexp = 10\n");
    LoadResourceData(&data);
    // Keys are placed by resource, not by their order in the file: gold goes to 0, stone to 1,
    // food to 2 and wood to 3.
    EXPECT_EQ(data.low[0], 100);
    EXPECT_EQ(data.low[3], 40);
    EXPECT_EQ(data.low[1], 0);
    EXPECT_EQ(data.high[1], 9);
    EXPECT_EQ(data.goldenRocks, 3);
    EXPECT_EQ(data.unused, 77);
    EXPECT_EQ(data.rocks, 4);
    EXPECT_EQ(data.fishPatch, 5);
    EXPECT_EQ(data.resItemAmount, 6);
    EXPECT_EQ(data.treasury[2], 7);
    EXPECT_EQ(data.weaponAttack, 8);
    EXPECT_EQ(data.armourDefence, 9);
    EXPECT_EQ(data.potionExp, 10);
    EXPECT_EQ(data.potionManna, 5); // missing keys keep the caller's values

    // A missing file leaves the record as it is and raises no error.
    std::filesystem::remove(tmp.Dir() + "DATA/Res.ini");
    const TResourceData before = data;
    LoadResourceData(&data);
    EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
    EXPECT_TRUE(MissingFiles().empty());
}

TEST_F(DataLoaderTest, BonusesApplyByClassGroupAndRace) {
    // Sections name attackers and keys name targets. Either can be a class, a group or a comma
    // list, and a leading "e " or "a " limits the name to euro or asia. A percent sign sets the
    // percent flag.
    tmp.Write("DATA/bonus.ini", "[groups]\nfoot = footman, archer,pikeman\n"
                                "[foot]\nknight = 50%\ne castle = 20\n"
                                "[a knight]\nfoot = -10\n"
                                "[catapult]\nbarrack = 5\nunicorn, footman = 7\n"
                                "[archer, unicorn, pikeman]\nknight = 3\n");
    // The bonus table is loaded even when no flag is set.
    ASSERT_EQ(LoadData(0), nullptr);
    struct TCase {
        const char* attacker;
        const char* target;
        int aRace, tRace;
        int value, percent;
    };
    // Later sections replace earlier values. The archer first gets 50% through the group foot,
    // then 3 from the last section; the pikeman stands behind the unknown unicorn there and keeps
    // 50%.
    const TCase cases[] = {
        {"footman", "knight", 1, 3, 50, 1},
        {"pikeman", "knight", 2, 2, 50, 1},
        {"footman", "castle", 3, 1, 20, 0}, // euro castles only
        {"footman", "castle", 1, 2, 0, 0},
        {"knight", "archer", 3, 2, -10, 0}, // asia knights only
        {"knight", "archer", 1, 2, 0, 0},
        {"catapult", "barrack", 0, 0, 5, 0}, // race 0 counts as euro
        {"catapult", "footman", 1, 1, 0, 0}, // an unknown class ends its list
        {"archer", "knight", 1, 1, 3, 0},
        {"pikeman", "knight", 1, 1, 50, 1}, // the list ended before pikeman
    };
    for (const TCase& c : cases) {
        // Start values that no case expects show that GetBonus writes both results, also when
        // there is no bonus.
        std::int16_t value = -1;
        BYTE percent = 9;
        EXPECT_TRUE(GetBonus(GetClass(c.attacker), GetClass(c.target), c.aRace, c.tRace, value, percent));
        EXPECT_EQ(value, c.value) << c.attacker << " " << c.target;
        EXPECT_EQ(percent, c.percent) << c.attacker << " " << c.target;
    }
    std::int16_t value = 0;
    BYTE percent = 0;
    // False is not the answer for a bonus of zero: the cases above return true with value 0, while
    // target 73 is refused.
    EXPECT_FALSE(GetBonus(GetClass("knight"), 73, 1, 1, value, percent));
}

TEST_F(DataLoaderTest, BonusTargetsBeyondTheTableAreRefused) {
    tmp.Write("DATA/bonus.ini", "[knight]\nmessiah, castle, rally_flag = 4\n");
    ASSERT_EQ(LoadData(0), nullptr);
    std::int16_t value = 0;
    BYTE percent = 0;
    // Guards the premise of the test: rally_flag is a class whose number lies past the last target
    // column.
    ASSERT_GE(GetClass("rally_flag"), kBonusTargets);
    // The castle, listed before the refused name, still gets its bonus.
    EXPECT_TRUE(GetBonus(GetClass("knight"), GetClass("castle"), 1, 1, value, percent));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(GetBonus(GetClass("knight"), GetClass("rally_flag"), 1, 1, value, percent));
    EXPECT_NE(GetDefsDebugLog().find("outside the table"), std::string::npos);
}

} // namespace

TEST_F(DataLoaderTest, EveryLoadOfTheBonusTableStartsClear) {
    // Whatever the table held (values written through its rows as well), a
    // load holds only what bonus.ini gives, and a free leaves no table.
    tmp.Write("DATA/bonus.ini", "[knight]\ncastle = 4\n");
    ASSERT_EQ(LoadData(0), nullptr);
    int rows = 0;
    // The cells form one flat array, a row of kBonusTargets cells for each attacker class, so a
    // cell's index is row * kBonusTargets + target.
    TBonusCell* cells = GetBonusCells(&rows);
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(rows, kClassSlots);
    // The strides spread the stray values over the whole table without touching each cell; the
    // line after the loops marks the very last cell too.
    for (int row = 0; row < kClassSlots; row += 37)
        for (int target = 0; target < kBonusTargets; target += 5)
            cells[std::size_t(row) * kBonusTargets + std::size_t(target)].value[4] = 99;
    cells[std::size_t(kClassSlots) * kBonusTargets - 1].value[8] = 99;
    // Loads over the marked table with no free in between, so the load itself has to clear it.
    ASSERT_EQ(LoadBonusTable(), 0);
    cells = GetBonusCells(&rows);
    ASSERT_NE(cells, nullptr);
    const WORD knight = GetClass("knight");
    const WORD castle = GetClass("castle");
    // Keeps the first mismatch only. Both loops stop once it is set, so a broken table gives one
    // message and not thousands.
    std::string wrong;
    for (std::size_t i = 0; i < std::size_t(kClassSlots) * kBonusTargets && wrong.empty(); ++i) {
        const bool given = i == std::size_t(knight) * kBonusTargets + castle;
        for (int slot = 0; slot < kBonusValueSlots && wrong.empty(); ++slot) {
            // The key names no race, so 4 fills the first nine slots of the knight and castle
            // cell; further slots and all other cells hold 0.
            if (cells[i].value[slot] != (given && slot < 9 ? 4 : 0))
                wrong = "cell " + std::to_string(i) + " slot " + std::to_string(slot) + " holds " +
                        std::to_string(cells[i].value[slot]);
        }
    }
    EXPECT_EQ(wrong, "");
    FreeBonusTable();
    EXPECT_EQ(GetBonusCells(&rows), nullptr);
    EXPECT_EQ(rows, 0);
    std::int16_t value = 1;
    BYTE percent = 1;
    // Without a table the lookup fails, yet it still sets the value to 0.
    EXPECT_FALSE(GetBonus(knight, castle, 1, 1, value, percent));
    EXPECT_EQ(value, 0);
}
