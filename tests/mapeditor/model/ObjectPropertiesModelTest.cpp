// The rules of the object properties sheet and of the object list, without
// any window, over placed objects of a new map: the sheet a selection gets,
// the values shown for one or several objects, what OK writes back (and what
// it leaves alone), the refused number texts, the defaults, and the object
// list's filters.
#include "gamedata/defs/SmallTables.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/dialogs/ObjectListModel.h"
#include "mapeditor/dialogs/ObjectPropertiesModel.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/Units.h"

#include "tests/mapeditor/model/EditorDocumentTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives the property sheet's rules on objects that stand in a document, from the selection to the
// fields written back. The helpers fill a creation record, turn it into raw bytes and let the
// factory build an object, which the document then takes over. The tests follow the sheet's own
// path: choose a sheet, merge or read values, change them as a user would, apply them and look at
// the objects. An empty text or kCheckMixed means "differs" when merging and "leave alone" when
// applying, so both directions must keep the same marks. The final test runs the object list's
// filter over the same kind of document.
template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

class ObjectProperties : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
    }
    // A placed object of the map built from its creation record.
    template <typename T> T* Place(const TObjRecord& rec, WORD classId) {
        CVisualObj* obj = CreateMapObject(rec, EditorDef(classId));
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void;
        // the null case is handled just below.
        EXPECT_NE(obj, nullptr) << classId;
        // The new object belongs to this function until AddObject accepts it, so a refusal has to
        // delete it here. Deleting null does nothing, which lets one branch serve both failures.
        if (obj == nullptr || !doc.AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        // Gives null if the factory built another class than T, although the object is then
        // already in the document. Tests assert on the returned pointers before they use them.
        return dynamic_cast<T*>(obj);
    }
    // Tests with several units give each its own tile, since the default position is the same for
    // all calls.
    CUnit* Unit(WORD classId, BYTE owner, int x = 5, int y = 5, BYTE race = 1) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, race, owner, 0);
        return Place<CUnit>(ToRecord(r), classId);
    }
    CBuilding* Building(BYTE owner, int x = 20, int y = 20) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), 45, 1, owner, 0);
        return Place<CBuilding>(ToRecord(r), 45);
    }
    // Kind 1 becomes class 78 and other kinds class 76. The row is fixed at 40, so tests with
    // several deposits move them along x.
    CRes* Deposit(WORD kind, DWORD amount, BYTE flag, int x = 40) {
        tagResCreateData r;
        CreateObjData(r, std::int16_t(x), 40, kind, amount, flag, 0, 0);
        return Place<CRes>(ToRecord(r), kind == 1 ? 78 : 76);
    }
    // Returns the base class, as a selection holds it; tests that need an item's own fields cast
    // the result down.
    template <typename R> CVisualObj* Item(R& r, WORD classId) {
        return Place<CVisualObj>(ToRecord(r), classId);
    }
};

// ---- The sheet of a selection ----

TEST_F(ObjectProperties, SheetAndEditedObjectsFollowTheFirstObject) {
    CUnit* unit = Unit(3, 1);
    CUnit* other = Unit(4, 2, 8, 8);
    CBuilding* barrack = Building(1);
    CRes* gold = Deposit(0, 500, 0);
    tagItemAddCreateData weapon;
    CreateObjData(weapon, 30, 30, "item_sword", 0);
    // Must be set before Item copies the record into bytes; a later change to the structure would
    // not reach the object.
    weapon.bonusFlags = 1;
    CVisualObj* sword = Item(weapon, 81);
    tagItemMagicCreateData book;
    CreateObjData(book, 31, 30, "item_book1", 3, 0);
    CVisualObj* magic = Item(book, 104);
    ASSERT_TRUE(unit && other && barrack && gold && sword && magic);

    EXPECT_EQ(ChooseObjectSheet(unit), SHEET_UNIT);
    EXPECT_EQ(ChooseObjectSheet(barrack), SHEET_BUILDING);
    EXPECT_EQ(ChooseObjectSheet(gold), SHEET_RESOURCE);
    EXPECT_EQ(ChooseObjectSheet(sword), SHEET_ITEM_WEAPON);
    EXPECT_EQ(ChooseObjectSheet(magic), SHEET_ITEM_MAGIC);
    // A start location is an object of the map too, but it has no properties sheet, and neither
    // has an empty selection.
    EXPECT_EQ(ChooseObjectSheet(doc.GetStartLocation(1)), SHEET_NONE);
    EXPECT_EQ(ChooseObjectSheet(nullptr), SHEET_NONE);

    // A mixed selection edits the objects of the first one's kind only;
    // items edit the first item alone.
    const std::vector<CVisualObj*> mixed{unit, barrack, other, gold, sword};
    // The order of the selection is kept: from unit, barrack, other, gold and sword there remain
    // unit and other.
    EXPECT_EQ(EditedObjects(mixed, SHEET_UNIT), (std::vector<CVisualObj*>{unit, other}));
    EXPECT_EQ(EditedObjects({barrack, unit}, SHEET_BUILDING), (std::vector<CVisualObj*>{barrack}));
    EXPECT_EQ(EditedObjects({sword, magic}, SHEET_ITEM_WEAPON), (std::vector<CVisualObj*>{sword}));
    EXPECT_TRUE(EditedObjects({}, SHEET_UNIT).empty());
}

// ---- Mixed values ----

TEST_F(ObjectProperties, UnitValuesMergeAcrossTheSelection) {
    CUnit* a = Unit(3, 1);
    CUnit* b = Unit(3, 1, 9, 9);
    CUnit* c = Unit(3, 2, 12, 12);
    ASSERT_TRUE(a && b && c);
    // The fields are set to agree or differ on purpose: attack is equal in all three, defence is
    // 3, 4, 3 and the lock 1, 0, 1, while the owners are 1, 1, 2.
    a->attack = b->attack = c->attack = 7;
    a->defence = 3;
    b->defence = 4;
    c->defence = 3;
    a->customAttack = b->customAttack = c->customAttack = 1;
    a->locked = 1;
    b->locked = 0;
    c->locked = 1;

    // Each property merges by itself. a and c differ just in owner, so they give owner 0 but keep
    // "3" and the lock; a and b share owner 1 but give an empty defence and a mixed lock.
    struct TCase {
        std::vector<CVisualObj*> objects;
        int owner;
        std::string attack;
        std::string defence;
        int customAttack;
        int locked;
    } cases[] = {
        {{a}, 1, "7", "3", 1, 1},
        {{a, c}, 0, "7", "3", 1, 1},
        {{a, b}, 1, "7", "", 1, kCheckMixed},
        {{a, b, c}, 0, "7", "", 1, kCheckMixed},
    };
    for (const TCase& t : cases) {
        const TSkillValues v = MergeSkillValues(t.objects, SHEET_UNIT);
        // The lists are read by position, so their sizes are asserted before indexing. Numbers run
        // level, health, maximum health, attack, defence, manna; of the checks, 2 is customAttack,
        // 3 customDefence, 6 option12 and 7 locked. A field inserted in between would shift these
        // meanings.
        ASSERT_EQ(v.numbers.size(), 6u);
        ASSERT_EQ(v.checks.size(), 8u);
        EXPECT_EQ(v.numbers[3], t.attack) << t.objects.size();
        EXPECT_EQ(v.numbers[4], t.defence) << t.objects.size();
        EXPECT_EQ(v.checks[2], t.customAttack);
        EXPECT_EQ(v.checks[7], t.locked);
        EXPECT_EQ(MergeGeneralValues(t.objects, &doc).owner, t.owner);
    }
    // One object shows its own name and its owner's name as title; several
    // show neither.
    const TGeneralValues one = MergeGeneralValues({a}, &doc);
    // The merged name is ready for display: a unit without a name of its own shows the default
    // one.
    EXPECT_EQ(one.name, a->GetDefaultName());
    EXPECT_EQ(one.title, doc.GetKingdomName(1));
    const TGeneralValues several = MergeGeneralValues({a, b}, &doc);
    EXPECT_TRUE(several.name.empty());
    EXPECT_TRUE(several.title.empty());
}

TEST_F(ObjectProperties, WritingBackKeepsWhatStaysMixed) {
    CUnit* a = Unit(3, 1);
    CUnit* b = Unit(3, 2, 9, 9);
    ASSERT_TRUE(a && b);
    a->defence = 3;
    b->defence = 4;
    a->option12 = 1;
    b->option12 = 0;
    a->customDefence = 1;
    b->customDefence = 0;
    TSkillValues v = MergeSkillValues({a, b}, SHEET_UNIT);
    // The merge must really have produced the mixed marks, or the "left alone" checks further down
    // would prove nothing.
    ASSERT_EQ(v.numbers[4], "");
    ASSERT_EQ(v.checks[6], kCheckMixed);
    // The user gives both an attack and makes the defence their own, leaves
    // the defence text and the second option alone.
    v.numbers[3] = "25";
    // Choosing a definite state replaces a mixed one in both units: customDefence was 1 and 0 and
    // ends as 1 and 1.
    v.checks[2] = 1;
    v.checks[3] = 1;
    ASSERT_TRUE(ApplySkillValues({a, b}, SHEET_UNIT, v));
    for (const CUnit* u : {a, b}) {
        EXPECT_EQ(u->attack, 25);
        EXPECT_EQ(u->customAttack, 1);
        EXPECT_EQ(u->customDefence, 1);
    }
    // An empty text writes nothing, not zero, so the two defences stay 3 and 4 even though
    // customDefence was set.
    EXPECT_EQ(a->defence, 3);
    EXPECT_EQ(b->defence, 4);
    EXPECT_EQ(a->option12, 1);
    EXPECT_EQ(b->option12, 0);

    // No owner chosen keeps each owner; a chosen one goes to all, but units
    // take no owner code from 12 up.
    ApplyGeneralValues({a, b}, TGeneralValues{0, "x", "y"}, &doc);
    EXPECT_EQ(a->owner, 1);
    EXPECT_EQ(b->owner, 2);
    // With two units edited, the name "x" is not written, which matches the merge showing no name
    // for several objects.
    EXPECT_TRUE(a->name.empty());
    ApplyGeneralValues({a, b}, TGeneralValues{12, "", ""}, &doc);
    EXPECT_EQ(a->owner, 1);
    ApplyGeneralValues({a, b}, TGeneralValues{9, "", ""}, &doc);
    EXPECT_EQ(a->owner, 9);
    EXPECT_EQ(b->owner, 9);
}

TEST_F(ObjectProperties, BadNumbersAreRefusedAndNothingIsWritten) {
    // A blank text is accepted but gives no value, which is how a field says "leave alone". The
    // limits are tried on both sides, 65535 against 65536, and the last row does not even fit 64
    // bits, so the parser must notice overflow instead of wrapping round.
    struct TCase {
        const char* text;
        DWORD highest;
        bool accepted;
        std::optional<DWORD> value;
    } cases[] = {
        {"", 65535, true, std::nullopt},
        {"  ", 65535, true, std::nullopt},
        {"0", 65535, true, 0u},
        {" 65535 ", 65535, true, 65535u},
        {"65536", 65535, false, {}},
        {"99999", 65535, false, {}},
        {"abc", 65535, false, {}},
        {"12a", 65535, false, {}},
        {"-1", 65535, false, {}},
        {"+5", 65535, false, {}},
        {"1 2", 65535, false, {}},
        {"4294967295", 0xFFFFFFFF, true, 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFF, false, {}},
        {"99999999999999999999", 0xFFFFFFFF, false, {}},
    };
    for (const TCase& t : cases) {
        // Starts at 17 so that a blank text has to clear it; a parser that left the variable
        // untouched would fail the first two rows. After a refusal the value is not checked.
        std::optional<DWORD> value = 17u;
        EXPECT_EQ(ParseFieldNumber(t.text, t.highest, value), t.accepted) << t.text;
        if (t.accepted) {
            EXPECT_EQ(value, t.value) << t.text;
        }
    }

    CUnit* a = Unit(3, 1);
    CBuilding* barrack = Building(1);
    CRes* gold = Deposit(0, 500, 1);
    ASSERT_TRUE(a && barrack && gold);
    a->health = 40;
    TSkillValues v = MergeSkillValues({a}, SHEET_UNIT);
    v.numbers[1] = "70000";
    v.numbers[3] = "9";
    // Position 1 is the health, and 70000 is above the 16-bit limit of 65535. The result is the
    // position of the bad field, or -1 if there is none. Applying then writes nothing at all, so
    // the valid attack of 9 does not arrive either.
    EXPECT_EQ(FindBadSkillNumber(v, SHEET_UNIT), 1);
    EXPECT_FALSE(ApplySkillValues({a}, SHEET_UNIT, v));
    EXPECT_EQ(a->health, 40);
    EXPECT_NE(a->attack, 9);
    // The building's 32-bit value takes what 16 bits cannot.
    TSkillValues bv = MergeSkillValues({barrack}, SHEET_BUILDING);
    // A building's numbers are health, maximum health and the 32-bit value, so position 2 has
    // another limit than the two before it.
    bv.numbers[2] = "99999";
    EXPECT_EQ(FindBadSkillNumber(bv, SHEET_BUILDING), -1);
    EXPECT_TRUE(ApplySkillValues({barrack}, SHEET_BUILDING, bv));
    EXPECT_EQ(barrack->value32, 99999u);
    // The flag 0 in this call is valid and differs from the stored 1, so it would show if the flag
    // were written despite the bad amount.
    EXPECT_FALSE(ApplyAmountValues({gold}, TAmountValues{"lots", 0}));
    EXPECT_EQ(gold->amount, 500u);
    EXPECT_EQ(gold->resFlag, 1);
}

TEST_F(ObjectProperties, DepositsMergeAndWriteBack) {
    CRes* a = Deposit(0, 500, 0);
    CRes* b = Deposit(0, 800, 0, 44);
    CRes* c = Deposit(1, 500, 1, 48);
    ASSERT_TRUE(a && b && c);
    // a and b differ in amount, a and c in flag. That c is another kind of deposit does not keep
    // it from being merged with them.
    struct TCase {
        std::vector<CVisualObj*> objects;
        std::string amount;
        int flag;
    } cases[] = {
        {{a}, "500", 0},
        {{a, b}, "", 0},
        {{a, c}, "500", kCheckMixed},
        {{a, b, c}, "", kCheckMixed},
    };
    for (const TCase& t : cases) {
        const TAmountValues v = MergeAmountValues(t.objects);
        EXPECT_EQ(v.amount, t.amount) << t.objects.size();
        EXPECT_EQ(v.resFlag, t.flag) << t.objects.size();
    }
    // A flag neither 0 nor 1 shows indeterminate, and stays when left so.
    c->resFlag = 5;
    EXPECT_EQ(MergeAmountValues({c}).resFlag, kCheckMixed);
    // Nothing to write still counts as success. The next call gives both values, and then even the
    // odd flag 5 is replaced.
    ASSERT_TRUE(ApplyAmountValues({a, b, c}, TAmountValues{"", kCheckMixed}));
    EXPECT_EQ(a->amount, 500u);
    EXPECT_EQ(b->amount, 800u);
    EXPECT_EQ(c->resFlag, 5);
    ASSERT_TRUE(ApplyAmountValues({a, b, c}, TAmountValues{"1200", 1}));
    for (const CRes* r : {a, b, c}) {
        EXPECT_EQ(r->amount, 1200u);
        EXPECT_EQ(r->resFlag, 1);
    }
}

// ---- Names and titles ----

TEST_F(ObjectProperties, DefaultNameAndOwnerTitleAreKeptEmpty) {
    CUnit* unit = Unit(3, 1);
    ASSERT_NE(unit, nullptr);
    const std::string player1 = doc.GetKingdomName(1);
    const std::string player2 = doc.GetKingdomName(2);
    // If both players had the same name, the title checks below would pass without showing
    // anything.
    ASSERT_NE(player1, player2);

    // The default name and the new owner's player name are stored empty.
    ApplyGeneralValues({unit}, TGeneralValues{2, unit->GetDefaultName(), player2}, &doc);
    EXPECT_EQ(unit->owner, 2);
    EXPECT_TRUE(unit->name.empty());
    EXPECT_TRUE(unit->title.empty());
    // Texts of their own are kept, cut to what the map stores.
    ApplyGeneralValues({unit}, TGeneralValues{2, std::string(40, 'n'), "Captain"}, &doc);
    // The name's field has 32 bytes with its closing zero, so 31 of the 40 letters remain.
    EXPECT_EQ(unit->name, std::string(31, 'n'));
    EXPECT_EQ(unit->title, "Captain");
    // The old owner's name follows an owner change; a typed title stays.
    EXPECT_EQ(TitleAfterOwnerChange(player1, 1, 2, &doc), player2);
    // The choice is made by comparing the shown text with the old owner's name. The first player's
    // name going from owner 1 to 2 becomes the second player's, while "Captain" matches neither
    // and is returned as it is.
    EXPECT_EQ(TitleAfterOwnerChange("Captain", 1, 2, &doc), "Captain");
    EXPECT_EQ(TitleAfterOwnerChange(player1, 1, 1, &doc), player1);
}

// ---- Defaults ----

TEST_F(ObjectProperties, DefaultsComeFromTheCreationRecordAndTheResourceSettings) {
    CUnit* footman = Unit(3, 1);
    CUnit* archer = Unit(4, 1, 9, 9);
    CUnit* footman2 = Unit(3, 1, 12, 12, 2);
    CBuilding* barrack = Building(1);
    ASSERT_TRUE(footman && archer && footman2 && barrack);
    // footman2 differs from footman in race alone, 2 against 1. The second argument therefore
    // decides whether race counts: with true the two are different, with false the same.
    EXPECT_TRUE(SameDefinition({footman}, true));
    EXPECT_FALSE(SameDefinition({footman, archer}, true));
    EXPECT_FALSE(SameDefinition({footman, footman2}, true));
    EXPECT_TRUE(SameDefinition({footman, footman2}, false));

    // The expected numbers come from a freshly filled record of the same class and race instead of
    // being written out, so the test follows the game's tables. The WORD casts print the fields as
    // unsigned 16-bit values.
    tagObjCreateData r;
    CreateObjData(r, 0, 0, 3, 1, 0, 0);
    EXPECT_EQ(SkillDefaults(*footman, SHEET_UNIT),
              (std::vector<std::string>{std::to_string(WORD(r.level)), std::to_string(WORD(r.health)),
                                        std::to_string(WORD(r.maxHealth)), std::to_string(WORD(r.attack)),
                                        std::to_string(WORD(r.defence)), std::to_string(r.manna)}));
    CreateObjData(r, 0, 0, 45, 1, 0, 0);
    EXPECT_EQ(
        SkillDefaults(*barrack, SHEET_BUILDING),
        (std::vector<std::string>{std::to_string(WORD(r.health)), std::to_string(WORD(r.maxHealth)), "0"}));

    // The starter content's DATA\Res.ini.
    const TResourceData data = ReadResourceSettings();
    EXPECT_EQ(DefaultDepositAmount(76, data), 5000u);
    EXPECT_EQ(DefaultDepositAmount(78, data), 3000u);
    EXPECT_EQ(ItemPageDefaults(SHEET_ITEM_RES, data), (std::vector<DWORD>{250}));
    EXPECT_EQ(ItemPageDefaults(SHEET_ITEM_WEAPON, data), (std::vector<DWORD>{DWORD(data.weaponAttack)}));
    EXPECT_EQ(ItemPageDefaults(SHEET_ITEM_ARMOUR, data), (std::vector<DWORD>{DWORD(data.armourDefence)}));
    // A potion gets experience or health, never both; both turn up.
    bool sawExp = false;
    bool sawHealth = false;
    // The choice between the two is made anew on each call, so a single call could not show both.
    // Were it an even choice, 16 calls would miss one of them with a chance of 2 in 65536.
    for (int i = 0; i < 16; ++i) {
        const std::vector<DWORD> p = ItemPageDefaults(SHEET_ITEM_POTION, data);
        ASSERT_EQ(p.size(), 5u);
        EXPECT_EQ(p[0] + p[1] + p[4], 0u);
        // Comparing the two "is zero" results for inequality demands that exactly one of
        // experience and health is set.
        EXPECT_NE(p[2] == 0, p[3] == 0);
        sawExp = sawExp || p[2] == 50;
        sawHealth = sawHealth || p[3] == 100;
    }
    EXPECT_TRUE(sawExp && sawHealth);
    std::vector<int> checks;
    tagItemMagicCreateData book;
    CreateObjData(book, 0, 0, "item_book1", 0, 0);
    // The check states come back through the optional last argument. Mind the orders: the numbers
    // run charges, then recharge, while the checks run argument, recharge, charges.
    EXPECT_EQ(ItemPageDefaults(SHEET_ITEM_MAGIC, data, &checks),
              (std::vector<DWORD>{book.charges, WORD(book.recharge)}));
    EXPECT_EQ(checks, (std::vector<int>{book.spellArgument ? 1 : 0, book.hasRecharge ? 1 : 0,
                                        book.hasCharges ? 1 : 0}));
}

// ---- Items ----

TEST_F(ObjectProperties, ItemValuesGoBackIntoTheItem) {
    tagItemMagicCreateData book;
    CreateObjData(book, 31, 30, "item_book1", 3, 0);
    auto* magic = dynamic_cast<CItemMagic*>(Item(book, 104));
    tagItemScrollCreateData scrollRec;
    CreateObjData(scrollRec, 33, 30, "item_scroll1", 0);
    auto* scroll = dynamic_cast<CItemScroll*>(Item(scrollRec, 103));
    ASSERT_TRUE(magic && scroll);

    TItemValues v = ReadItemValues(*magic, SHEET_ITEM_MAGIC);
    EXPECT_EQ(v.name, magic->GetDefaultName());
    EXPECT_EQ(v.magicKind, 3);
    v.title = "Old book";
    // The two numbers go to the fields crosswise: the first, 7, ends in magicValue2 and the
    // second, 40, in magicValue1.
    v.numbers = {7, 40};
    v.checks = {1, 0, 1};
    v.magicKind = 14;
    v.locked = 1;
    ASSERT_TRUE(ApplyItemValues(*magic, SHEET_ITEM_MAGIC, v));
    // The name was read as the default name and handed back unchanged, and applying stores that as
    // empty.
    EXPECT_TRUE(magic->name.empty());
    EXPECT_EQ(magic->title, "Old book");
    EXPECT_EQ(magic->magicValue2, 7);
    EXPECT_EQ(magic->magicValue1, 40);
    EXPECT_EQ(magic->magicFlag1, 1u);
    EXPECT_EQ(magic->magicFlag2, 0u);
    EXPECT_EQ(magic->magicKind, 14);
    EXPECT_EQ(magic->locked, 1);
    // A number beyond its field is refused whole.
    v.numbers = {70000, 1};
    // 70000 does not fit 16 bits. The earlier 7 remains, although the other number in the list is
    // valid.
    EXPECT_FALSE(ApplyItemValues(*magic, SHEET_ITEM_MAGIC, v));
    EXPECT_EQ(magic->magicValue2, 7);

    TItemValues s = ReadItemValues(*scroll, SHEET_ITEM_SCROLL);
    s.scrollText = std::string(2000, 't');
    s.numbers = {4000000000u};
    s.image = "USER\\" + std::string(80, 'p') + ".bmp";
    // Unlike numbers, texts that are too long are cut and accepted: 2000 letters become 1023, and
    // the 89 characters of the image path become 63. The number is above 2147483647, so it shows
    // that the field is handled as unsigned.
    ASSERT_TRUE(ApplyItemValues(*scroll, SHEET_ITEM_SCROLL, s));
    EXPECT_EQ(scroll->scrollText.size(), 1023u);
    EXPECT_EQ(scroll->scrollNumber, 4000000000u);
    EXPECT_EQ(scroll->scrollString1.size(), 63u);
}

// ---- The object list's filter ----

TEST_F(ObjectProperties, ObjectListFilterByCategoryOwnerAndName) {
    CUnit* mine = Unit(3, 1);
    CUnit* theirs = Unit(3, 2, 9, 9);
    CUnit* nobody = Unit(3, 0, 12, 12);
    CUnit* neutral = Unit(3, 9, 14, 14);
    CBuilding* barrack = Building(1);
    CRes* gold = Deposit(0, 500, 0);
    ASSERT_TRUE(mine && theirs && nobody && neutral && barrack && gold);
    theirs->name = "Hero";

    CObjectListFilter filter;
    // A filter that has not been touched lists buildings.
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{barrack}));
    filter.category = OLCAT_UNITS;
    // Owner 0 shows only once every owner is on.
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{mine, theirs, neutral}));
    EXPECT_FALSE(filter.AllOwners());
    filter.SetAllOwners(true);
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{mine, theirs, nobody, neutral}));
    filter.SetOwnerFlag(1, false);
    filter.SetOwnerFlag(9, false);
    EXPECT_FALSE(filter.AllOwners());
    // Owner 0 stays listed although AllOwners is false again. Its state was switched on by
    // SetAllOwners(true), and clearing other owners does not take it back.
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{theirs, nobody}));
    filter.namedOnly = true;
    // The default name does not count as a name: of the two units left, "Hero" alone passes.
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{theirs}));
    // Deposits have no owner filter.
    filter.category = OLCAT_RESOURCES;
    filter.namedOnly = false;
    filter.SetAllOwners(false);
    // With all owners switched off the deposit is still listed, because the owner flags are
    // ignored for a category without an owner filter.
    EXPECT_EQ(filter.Collect(doc), (std::vector<CVisualObj*>{gold}));
    EXPECT_FALSE(CObjectListFilter::HasOwnerFilter(OLCAT_ITEMS));
    EXPECT_TRUE(CObjectListFilter::HasOwnerFilter(OLCAT_RUINS));
    // An owner code no check names goes with owner 0.
    mine->owner = 200;
    filter.category = OLCAT_UNITS;
    filter.SetAllOwners(true);
    filter.SetOwnerFlag(1, false);
    // Owner 1 is off, so the unit can pass only through the flag of owner 0, and its former owner
    // plays no part.
    EXPECT_TRUE(filter.Passes(*mine));
}

} // namespace
