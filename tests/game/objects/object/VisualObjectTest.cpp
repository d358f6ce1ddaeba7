// The root game object: its defaults, the repaint rule of its flags, Init
// and Done as the factory and the object table rely on them, and the
// accessors of its definition.
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/ObjectSlots.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

// A root object that counts the repaints of its marks and is a friend of
// the kingdoms a test says.
class CMarkCountingObject : public CWVisualObject {
public:
    // Counts the call instead of passing it on to the root class, so the number is how often the
    // flag setters asked for a repaint.
    void InvalidateMarks() override { ++marks; }
    // Ignores the kingdom asked about and gives back the field, so a test can switch friendship on
    // an object that already exists.
    std::uint32_t IsFriendOf(std::uint8_t) override { return friendOf; }

    int marks = 0;
    std::uint32_t friendOf = 0;
};

class VisualObjectTest : public CObjectWorldTest {};

// With no record and kCreateConstructOnly the object gets no handle and no map block, so what is
// checked here comes from construction alone.
TEST_F(VisualObjectTest, AFreshObjectHasTheRootDefaults) {
    // Set before the object is made, because construction copies the frame time into
    // lastBlinkTime; an odd value such as 4321 can't be mistaken for a default.
    session.settings.frameTime = 4321;
    CWVisualObject* object = CreateObject(kKindVisualObject, nullptr, kCreateConstructOnly);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetFlags(), kObjVisibleToAll);
    EXPECT_EQ(object->width, 1);
    EXPECT_EQ(object->length, 1);
    EXPECT_EQ(object->height, -1);
    EXPECT_EQ(object->pixelX, 0);
    EXPECT_EQ(object->pixelY, 0);
    EXPECT_EQ(object->layer, 1);
    EXPECT_EQ(object->lastBlinkTime, 4321u);
    EXPECT_EQ(object->GetHandle(), 0);
    EXPECT_EQ(object->GetSaveType(), kSaveTypeGameObject);
    EXPECT_EQ(object->mapBlock, nullptr);
    // Damaged means health below the maximum. Equal values count as whole, which covers the
    // untouched object here and 10 of 10 below, while 9 of 10 is damaged.
    EXPECT_FALSE(object->IsDamaged());
    object->maxHealth = 10;
    object->health = 9;
    EXPECT_TRUE(object->IsDamaged());
    object->health = 10;
    EXPECT_FALSE(object->IsDamaged());
    DestroyObject(object);
}

// The repaint hangs on the mask handed to SetFlags or ClearFlags: one call that names kObjSelected
// asks for one repaint, however many other bits go with it, and a hidden object asks for none.
TEST_F(VisualObjectTest, TheSelectedBitRepaintsTheMarksUnlessTheObjectIsHidden) {
    struct TCase {
        bool set;
        std::uint32_t mask;
        bool hidden;
        int repaints;
    };
    // The third case sets two bits in one call and still expects a single repaint. The last two
    // leave kObjSelected out of the mask and expect none.
    const TCase cases[] = {
        {true, kObjSelected, false, 1},
        {false, kObjSelected, false, 1},
        {true, kObjSelected | kObjBlink, false, 1},
        {true, kObjSelected, true, 0},
        {false, kObjSelected, true, 0},
        {true, kObjBlink, false, 0},
        {false, kObjFogged, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mask);
        // A new object for each case starts the count at 0 again. It never goes through the
        // factory or Init, so a plain delete ends it.
        CMarkCountingObject* object = new (std::nothrow) CMarkCountingObject();
        ASSERT_NE(object, nullptr);
        // Hiding comes before the call under test, since the rule looks at the flag as it stands
        // then. This mask lacks kObjSelected and so adds nothing to the count.
        if (c.hidden)
            object->SetFlags(kObjHidden);
        if (c.set) {
            object->SetFlags(c.mask);
            EXPECT_EQ(object->GetFlags() & c.mask, c.mask);
        } else {
            // Sets the other bits first so that clearing them means something, but leaves
            // kObjSelected out to keep the count at 0. ClearFlags therefore asks for a repaint
            // even where the selected bit was not set: the mask decides, not a change of the bit.
            object->SetFlags(c.mask & ~kObjSelected);
            object->ClearFlags(c.mask);
            EXPECT_EQ(object->GetFlags() & c.mask, 0u);
        }
        EXPECT_EQ(object->marks, c.repaints);
        delete object;
    }
}

// A value of 0 in the record means "take the race part's", and four flag bits force the race
// part's value even where the record has one of its own.
TEST_F(VisualObjectTest, InitTakesItsValuesFromTheRecordOrFromTheRacePart) {
    const tagRaceDef* part = GetRaceDef(FindObjectDef(3, 1), 1);
    ASSERT_NE(part, nullptr);
    // The part's health must not be 0, or the rows that fall back to it could not be told from a
    // record's zero copied as it is.
    ASSERT_GT(part->health, 0);
    struct TCase {
        const char* name;
        std::int16_t health, maxHealth, attack, defence, sight;
        std::uint32_t flags;
        std::uint16_t wantHealth, wantMaxHealth, wantAttack, wantDefence;
        std::uint8_t wantSight;
    };
    const std::uint16_t h = static_cast<std::uint16_t>(part->health);
    const std::uint16_t a = static_cast<std::uint16_t>(part->attack);
    const std::uint16_t d = static_cast<std::uint16_t>(part->defence);
    // Sight has two special values: 0 gives a fixed 5, while 255 gives the part's fogRange. Each
    // flag replaces one value and leaves the rest: with 0x40 health becomes the part's h, not the
    // record's 7 nor its maximum of 9, and maxHealth stays 9.
    const TCase cases[] = {
        {"record values", 7, 9, 3, 2, 4, 0, 7, 9, 3, 2, 4},
        {"zeros from the race part", 0, 0, 0, 0, 0, 0, h, h, a, d, 5},
        {"sight from the definition", 7, 9, 3, 2, 255, 0, 7, 9, 3, 2, part->fogRange},
        {"full health", 7, 9, 3, 2, 4, 0x40, h, 9, 3, 2, 4},
        {"full maximum", 7, 9, 3, 2, 4, 0x80, 7, h, 3, 2, 4},
        {"race attack", 7, 9, 3, 2, 4, 0x100, 7, 9, a, 2, 4},
        {"race defence", 7, 9, 3, 2, 4, 0x200, 7, 9, 3, d, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        tagObjCreateData record = MakeRecord(3, 5, 6, 1);
        record.health = c.health;
        record.maxHealth = c.maxHealth;
        record.attack = c.attack;
        record.defence = c.defence;
        record.fogRange = c.sight;
        record.flags = c.flags;
        CWVisualObject* object = CreateObject(3, &record, kCreateScenarioObject);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->health, c.wantHealth);
        EXPECT_EQ(object->maxHealth, c.wantMaxHealth);
        EXPECT_EQ(object->attack, c.wantAttack);
        EXPECT_EQ(object->defence, c.wantDefence);
        EXPECT_EQ(object->sightRadius, c.wantSight);
        EXPECT_EQ(object->level, 0);
        DestroyObject(object);
    }
}

// A position off the map is pulled to the nearest edge rather than refused: (-3, 500) becomes
// column 0 and the last row. Pixels and map block then follow from the corrected cell, at 32
// pixels a cell.
TEST_F(VisualObjectTest, InitPlacesTheObjectInsideTheMapOrInsideAnother) {
    CWVisualObject* outside = Create(3, -3, 500, 2);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->tileX, 0);
    EXPECT_EQ(outside->tileY, kTestMapSize - 1);
    EXPECT_EQ(outside->pixelY, (kTestMapSize - 1) * 32);
    EXPECT_EQ(outside->mapBlock, GetMapBlockOfCell(0, kTestMapSize - 1));
    EXPECT_TRUE(outside->GetFlags() & kObjHidden); // the view does not show it
    // The definition of the kingdom's own block.
    EXPECT_EQ(outside->definition, FindObjectDef(3, 2));
    EXPECT_NE(outside->definition, FindObjectDef(3, 1));

    // The record still names cell (12, 13), but the flag makes Init pass over it: the object stays
    // at (0, 0) with no handle and in no block's chain.
    tagObjCreateData record = MakeRecord(3, 12, 13, 1);
    record.flags = 0x4; // made inside another object
    CWVisualObject* inside = CreateObject(3, &record, kCreateScenarioObject);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->GetFlags() & kObjNotOnMap);
    EXPECT_EQ(inside->GetHandle(), 0);
    EXPECT_EQ(inside->tileX, 0);
    EXPECT_EQ(inside->tileY, 0);
    EXPECT_EQ(inside->mapBlock, nullptr);
    // Without a handle no table entry leads to this object, so the test has to destroy it by its
    // pointer.
    DestroyObject(inside);
}

TEST_F(VisualObjectTest, DoneGivesBackTheHandleTheBlockAndTheTickSources) {
    CWVisualObject* a = Create(3, 5, 5, 1);
    CWVisualObject* b = Create(3, 6, 6, 1);
    ASSERT_TRUE(a && b);
    CTickSource* source = GetTickSource(100, 1);
    ASSERT_NE(source, nullptr);
    // Two subscriptions of the same object to one source: destroying it must drop both, or the
    // source would go on calling a deleted object.
    source->Subscribe(a, 1, 0, 0);
    source->Subscribe(a, 2, 0, 0);
    // Copied now, because the object can't be asked once it is destroyed.
    const TObjectHandle handle = a->GetHandle();
    DestroyObject(a);
    EXPECT_FALSE(source->IsSubscribed(a));
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    // The block of cell (6, 6) must hold b alone: taking a out may neither leave it in a chain nor
    // take its neighbour along.
    EXPECT_EQ(GetMapBlockOfCell(6, 6)->head, b);
    EXPECT_EQ(GetMapBlockOfCell(6, 6)->count, 1);

    // An object whose handle field names another object leaves that entry.
    CWVisualObject* c = Create(3, 7, 7, 1);
    ASSERT_NE(c, nullptr);
    // The object's own entry is freed by hand first. Once the field holds b's handle, nothing
    // would give the old entry back, and the table would keep pointing at a deleted object.
    FreeObjectHandle(c->GetHandle());
    c->SetHandle(b->GetHandle());
    DestroyObject(c);
    EXPECT_EQ(GetObjectByHandle(b->GetHandle()), b);
}

TEST_F(VisualObjectTest, TheDefinitionAndItsRacePartAnswerTheAccessors) {
    // The last argument, 2, picks the race part, which is why the parts, drawing and menu below
    // are looked up with 2.
    tagObjCreateData record = MakeRecord(1, 9, 10, 1, 2);
    // Made by hand because the test needs the class with the friendship switch, so it has to set
    // the kind and call Init itself, in that order. Init answers 0 when it succeeds.
    auto* peon = new (std::nothrow) CMarkCountingObject();
    ASSERT_NE(peon, nullptr);
    peon->SetKind(1);
    EXPECT_EQ(peon->GetClassId(), 1); // the kind word until it has a definition
    ASSERT_EQ(peon->Init(&record), 0u);
    const TObjectDef* def = FindObjectDef(1, 1);
    const tagRaceDef* part = GetRaceDef(def, 2);
    EXPECT_EQ(peon->GetClassId(), def->classId);
    EXPECT_EQ(peon->GetObjectRaceDef(), part);
    EXPECT_EQ(peon->GetKingdomRecord(), GetKingdom(1));
    EXPECT_EQ(peon->GetAttackRange(), part->range);
    EXPECT_EQ(peon->GetMinAttackRange(), part->minAttackRange);
    EXPECT_EQ(peon->GetCurrentDrawDef(), GetDrawDef(def, 2));
    ASSERT_NE(peon->GetCurrentDrawDef(), nullptr);
    EXPECT_STREQ(peon->GetThreadReport().drawKey, peon->GetCurrentDrawDef()->name);
    EXPECT_EQ(peon->GetThreadReport().kingdom, 1);

    // The draw state's picture comes first.
    tagDrawDef* other = GetDrawDef(FindObjectDef(44, 1), 1);
    CDefImage image;
    image.SetDrawDef(other);
    // The object's own picture is kept aside and put back afterwards, so that destroying the
    // object meets its own picture and not one that lives on the stack.
    CDefImage* own = peon->drawState;
    peon->drawState = &image;
    EXPECT_EQ(peon->GetDrawState(), &image);
    EXPECT_EQ(peon->GetCurrentDrawDef(), other);
    peon->drawState = own;

    // The icon: the second one while named.
    EXPECT_EQ(peon->GetIcon(), part->icons[0]);
    EXPECT_FALSE(peon->IsNamed());
    peon->SetFlags(kObjNamed);
    EXPECT_EQ(peon->GetIcon(), part->icons[1]);
    EXPECT_TRUE(peon->IsNamed());
    // Dying outweighs the name: the named bit is not cleared here, yet IsNamed turns false.
    peon->SetFlags(kObjDying);
    EXPECT_FALSE(peon->IsNamed());

    // The menu only for a friend of the local player.
    EXPECT_EQ(peon->GetObjectMenuDef(), nullptr);
    // The field was 0 until now, which is why the menu was refused just above; nothing else about
    // the object changes in between.
    peon->friendOf = 1;
    EXPECT_EQ(peon->GetObjectMenuDef(), GetMenuDef(def, 2));

    std::int16_t x = 0, y = 0, z = 0;
    peon->GetPixelPosition(x, y, z);
    EXPECT_EQ(x, 9 * 32);
    EXPECT_EQ(y, 10 * 32);
    EXPECT_EQ(z, -1);
    peon->GetPosition(x, y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 10);
    // Any value other than 0 will do, so that the clearing done by Slot44 shows.
    peon->spareHalf = 77;
    peon->Slot44();
    EXPECT_EQ(peon->spareHalf, 0);
    peon->SetHoverCursor();
    // The test view records each cursor it is told to show, so a size of 1 also proves that
    // nothing before this call set one.
    ASSERT_EQ(view.cursors.size(), 1u);
    EXPECT_EQ(view.cursors[0], kCursorDefault);
    DestroyObject(peon);
}

// The last valid slot is 171. One past it and -1 both give null, so the lookup checks both ends of
// its range.
TEST_F(VisualObjectTest, TheSlotTableNamesEveryOperationInItsPlace) {
    EXPECT_STREQ(GetObjectSlotName(0), "~CWVisualObject");
    EXPECT_STREQ(GetObjectSlotName(5), "Query");
    EXPECT_STREQ(GetObjectSlotName(57), "GetIcon");
    EXPECT_STREQ(GetObjectSlotName(171), "GetSyncChecksum");
    EXPECT_EQ(GetObjectSlotName(172), nullptr);
    EXPECT_EQ(GetObjectSlotName(-1), nullptr);
    // An entry's slot number must equal its index, because the table is read by position. The
    // inner loop compares each name with those before it, so every pair is checked once and a name
    // entered twice is caught.
    for (int i = 0; i < kObjectSlotCount; ++i) {
        EXPECT_EQ(kObjectSlots[i].slot, i);
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(kObjectSlots[i].name, kObjectSlots[j].name);
    }
}

} // namespace
