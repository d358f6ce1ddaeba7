// Animations, rally flags, ground objects and ground patches: how they take
// their draw definition from the create record, play their frames on the
// shared tick sources, end (at once, after lingering, or once off screen),
// claim the cells under them, and how their save records come back.
#include "game/objects/programs/Animation.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/Palette.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kForever = kAnimationLoopsForever;
// A water cell, and the blocked bits of ground movers and ships.
constexpr std::uint32_t kCellWater = 0x40000;
constexpr std::uint32_t kCellGroundBlocked = kCellBlockedBits[1];
constexpr std::uint32_t kCellShipBlocked = kCellBlockedBits[2];

struct TAnimRecord {
    const char* name = "anim";
    std::int16_t pixelX = 320;
    std::int16_t pixelY = 320;
    std::int16_t fps = 4; // 250 ms frames
    std::uint32_t loops = 1;
    std::uint16_t depth = 7;
    std::uint32_t linger = 0;
    std::uint8_t destroyAtEnd = 1;
    std::uint8_t axis = 0;
};

class AnimationTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // An image cache of the test's own, so that its pictures go with it.
        ASSERT_EQ(InitImages(), nullptr);
        ASSERT_TRUE(InitObjectHash());
        session.settings.fogOfWar = 0;
    }
    void TearDown() override {
        CObjectWorldTest::TearDown();
        DestroyObjectHash();
        InitImages();
        // The test's pictures are of a ground kind: this takes them out of
        // the table again.
        LoadTerrainDrawDefs(nullptr);
        ResetRallyFlagColour();
    }

    tagDrawDef* AddPicture(const char* name, int columns, int rows, int fps = 0) {
        return AddTestPicture(name, columns, rows, fps);
    }

    tagAnimCreateData Record(const TAnimRecord& r) {
        tagAnimCreateData record;
        CreateObjData(record, r.pixelX, r.pixelY, r.name, r.fps, r.loops, r.depth, 0, r.linger,
                      r.destroyAtEnd, r.axis, 0, 0);
        return record;
    }

    CWAnimation* Make(const TAnimRecord& r, std::uint16_t kind = kKindAnimation) {
        tagAnimCreateData record = Record(r);
        return static_cast<CWAnimation*>(CreateObject(kind, &record, kCreateScenarioObject));
    }

    // The animation is still the object of its handle.
    static bool Alive(TObjectHandle handle, const CWVisualObject* object) {
        return GetObjectByHandle(handle) == object;
    }

    // Moves the game time on millisecond by millisecond, so that what the
    // handlers post is due where it would be in a game.
    void Advance(std::uint32_t to) {
        for (std::uint32_t t = Manager().GetTime() + 1; t <= to; ++t)
            RunUntil(t);
    }

    static std::int32_t Row(const CWVisualObject* object) { return object->drawState->GetFrameRow(); }
    static std::int32_t Column(const CWVisualObject* object) { return object->drawState->GetFrameColumn(); }
};

// ---- Init ----

TEST_F(AnimationTest, TheFactoryMakesEachKindWithItsDepth) {
    struct TCase {
        std::uint16_t kind;
        std::int16_t depth;
    } cases[] = {{kKindAnimation, 0}, {kKindRallyFlag, 0}, {kKindGroundObject, 100}, {kKindGroundPatch, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        CWVisualObject* made = ConstructObject(c.kind);
        ASSERT_NE(made, nullptr);
        auto* anim = static_cast<CWAnimation*>(made);
        EXPECT_EQ(anim->depth, c.depth);
        EXPECT_EQ(anim->frameDelay, 0);
        EXPECT_EQ(anim->loops, 0u);
        EXPECT_EQ(anim->drawDef, nullptr);
        EXPECT_EQ(anim->GetFlags(), kObjVisibleToAll);
        delete made;
    }
}

TEST_F(AnimationTest, InitTakesTheRecordsValuesAndTheDefinitionsPicture) {
    tagDrawDef* def = AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.loops = 3;
    r.linger = 900;
    r.destroyAtEnd = 1;
    r.depth = 501;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetKind(), kKindAnimation);
    EXPECT_EQ(anim->drawDef, def);
    EXPECT_EQ(anim->drawState->GetDrawDef(), def);
    EXPECT_EQ(anim->frameDelay, 250);
    EXPECT_EQ(anim->loops, 3u);
    EXPECT_EQ(anim->linger, 900u);
    EXPECT_EQ(anim->destroyAtEnd, 1);
    EXPECT_EQ(anim->depth, 501);
    // One column and four rows: the rows step whatever the record says.
    EXPECT_EQ(anim->axis, 1);
    EXPECT_EQ(anim->tileX, 10);
    EXPECT_EQ(anim->tileY, 10);
    EXPECT_EQ(anim->pixelX, 320);
    CTickSource* source = GetTickSource(250, 1);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsSubscribed(anim));
}

TEST_F(AnimationTest, TheRateComesFromTheRecordOrTheDefinition) {
    AddPicture("fast", 1, 4, 5);
    AddPicture("still", 1, 4, 0);
    struct TCase {
        const char* name;
        std::int16_t fps;
        std::int16_t writtenBack; // the record's rate afterwards
        std::int16_t delay;
        bool ticking;
    } cases[] = {
        {"fast", 4, 4, 250, true},      {"fast", 0, 5, 200, true},  {"fast", 10, 5, 200, true},
        {"fast", 20, 20, 50, true},     {"still", 10, 0, 0, false}, {"still", 0, 0, 0, false},
        {"fast", -4, -4, 0, false},     // a negative rate does not animate
        {"fast", 2000, 2000, 0, false}, // nor one faster than a frame a millisecond
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.fps));
        TAnimRecord r;
        r.name = c.name;
        r.fps = c.fps;
        tagAnimCreateData record = Record(r);
        auto* anim = static_cast<CWAnimation*>(CreateObject(kKindAnimation, &record, kCreateScenarioObject));
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(record.framesPerSecond, c.writtenBack);
        EXPECT_EQ(anim->frameDelay, c.delay);
        EXPECT_EQ(anim->GetSubscriptionCount() != 0, c.ticking);
        DestroyObject(anim);
    }
}

TEST_F(AnimationTest, RecordsThatNameNoPictureOrAreTooShortMakeNothing) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.name = "nosuchpicture";
    EXPECT_EQ(Make(r), nullptr);

    // A name that fills its whole field without an end: no picture is found,
    // and nothing is read past the field.
    tagAnimCreateData record = Record(TAnimRecord{});
    std::memset(record.name, 'a', sizeof record.name);
    EXPECT_EQ(CreateObject(kKindAnimation, &record, kCreateScenarioObject), nullptr);

    // A record that stops before the animation's fields.
    record = Record(TAnimRecord{});
    record.size = 56;
    EXPECT_EQ(CreateObject(kKindAnimation, &record, kCreateScenarioObject), nullptr);
    record.size = 107;
    EXPECT_EQ(CreateObject(kKindAnimation, &record, kCreateScenarioObject), nullptr);
    record.size = 108;
    CWVisualObject* made = CreateObject(kKindAnimation, &record, kCreateScenarioObject);
    EXPECT_NE(made, nullptr);
    DestroyObject(made);
}

TEST_F(AnimationTest, AHotSpotPlacesThePictureByItsPixelPosition) {
    tagDrawDef* def = AddPicture("anim", 1, 4);
    def->hotX = 16;
    def->hotY = 20;
    def->objX = 4;
    def->objY = 2;
    def->objWidth = 2;
    def->objHeight = 3;
    TAnimRecord r;
    r.pixelX = 100;
    r.pixelY = 70;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->pixelX, 100 + 4 - 16);
    EXPECT_EQ(anim->pixelY, 70 + 2 - 20);
    EXPECT_EQ(anim->tileX, 88 / 32);
    EXPECT_EQ(anim->tileY, 52 / 32);
    EXPECT_EQ(anim->width, 2);
    EXPECT_EQ(anim->length, 3);

    // One hot spot value of 0 keeps the record's cell.
    def->hotY = 0;
    CWAnimation* plain = Make(r);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->pixelX, 96);
    EXPECT_EQ(plain->pixelY, 64);
}

// ---- Playing and ending ----

TEST_F(AnimationTest, CyclesPlayOnTheTickSourceAndTheAnimationDestroysItself) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.loops = 2;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    const TObjectHandle handle = anim->GetHandle();
    // The first tick comes at once; four frames a cycle, 250 ms each.
    std::vector<std::int32_t> rows;
    for (std::uint32_t t = 0; t < 1750; t += 250) {
        RunUntil(t);
        ASSERT_TRUE(Alive(handle, anim)) << t;
        rows.push_back(Row(anim));
        EXPECT_EQ(anim->loops, t < 750 ? 2u : 1u) << t;
    }
    EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 2, 3, 0, 1, 2, 3}));
    RunUntil(1749);
    EXPECT_TRUE(Alive(handle, anim));
    RunUntil(1750);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    CTickSource* source = GetTickSource(250, 1);
    EXPECT_EQ(source->GetSubscriberCount(), 0u);
}

TEST_F(AnimationTest, EndlessLoopsNeverEnd) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.loops = kForever;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    const TObjectHandle handle = anim->GetHandle();
    RunUntil(100000);
    EXPECT_TRUE(Alive(handle, anim));
    EXPECT_EQ(anim->loops, kForever);
    EXPECT_EQ(Row(anim), 401 % 4); // 401 ticks from 0 to 100000
    // Destroyed while it plays, it leaves its tick source.
    CTickSource* source = GetTickSource(250, 1);
    ASSERT_TRUE(source->IsSubscribed(anim));
    DestroyObject(anim);
    EXPECT_EQ(source->GetSubscriberCount(), 0u);
    RunUntil(101000);
}

TEST_F(AnimationTest, ACountOfNoCyclesPlaysOneAndDoesNotRunForEver) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.loops = 0;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    const TObjectHandle handle = anim->GetHandle();
    RunUntil(749);
    EXPECT_TRUE(Alive(handle, anim));
    RunUntil(750);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(AnimationTest, AStillPictureTicksOnlyToCountItsCycles) {
    AddPicture("one", 1, 1);
    TAnimRecord r;
    r.name = "one";
    r.loops = 0;
    CWAnimation* still = Make(r);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->frameDelay, 0); // nothing to play: it stays
    EXPECT_EQ(still->GetSubscriptionCount(), 0u);

    r.loops = 3;
    CWAnimation* counted = Make(r);
    ASSERT_NE(counted, nullptr);
    const TObjectHandle handle = counted->GetHandle();
    RunUntil(250);
    EXPECT_EQ(counted->loops, 1u);
    RunUntil(500);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    RunUntil(10000);
    EXPECT_TRUE(Alive(still->GetHandle(), still));
}

TEST_F(AnimationTest, TheAxisSaysWhichFrameIndexSteps) {
    AddPicture("strip", 4, 1);
    AddPicture("grid", 2, 3);
    struct TCase {
        const char* name;
        std::uint8_t axis;
        std::uint8_t used;
        std::vector<std::pair<int, int>> frames; // column, row after each tick
    } cases[] = {
        {"strip", 1, 0, {{1, 0}, {2, 0}, {3, 0}, {0, 0}}},
        {"grid", 0, 0, {{1, 0}, {0, 0}, {1, 0}}},
        {"grid", 1, 1, {{0, 1}, {0, 2}, {0, 0}}},
    };
    // The source ticks from 0: an animation made at a tick joins at the next.
    ASSERT_NE(GetTickSource(250, 1), nullptr);
    std::uint32_t base = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " axis " + std::to_string(c.axis));
        base += 10000;
        RunUntil(base);
        TAnimRecord r;
        r.name = c.name;
        r.axis = c.axis;
        r.loops = kForever;
        CWAnimation* anim = Make(r);
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->axis, c.used);
        std::uint32_t t = base;
        for (const auto& frame : c.frames) {
            t += 250;
            RunUntil(t);
            EXPECT_EQ(Column(anim), frame.first);
            EXPECT_EQ(Row(anim), frame.second);
        }
        DestroyObject(anim);
    }
}

TEST_F(AnimationTest, AnAnimationLingersAfterItsLastCycle) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.linger = 600;
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    const TObjectHandle handle = anim->GetHandle();
    RunUntil(750); // the last frame of the only cycle
    ASSERT_TRUE(Alive(handle, anim));
    EXPECT_EQ(anim->loops, 0u);
    EXPECT_EQ(Row(anim), 3);
    // It no longer ticks while it lingers, and goes when the linger is over.
    RunUntil(1349);
    EXPECT_TRUE(Alive(handle, anim));
    EXPECT_EQ(Row(anim), 3);
    EXPECT_FALSE(GetTickSource(250, 1)->IsSubscribed(anim));
    RunUntil(1350);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(AnimationTest, AnEndedAnimationIsKeptWhileOnScreenAndAskedAgainEverySecond) {
    AddPicture("anim", 1, 4);
    struct TCase {
        std::uint32_t linger;
        std::uint32_t end; // after its start: the four ticks and the linger
    } cases[] = {{0, 1000}, {300, 1300}};
    ASSERT_NE(GetTickSource(250, 1), nullptr);
    std::uint32_t base = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.linger);
        base += 100000;
        RunUntil(base);
        view.everythingVisible = true;
        TAnimRecord r;
        r.destroyAtEnd = 0;
        r.linger = c.linger;
        CWAnimation* anim = Make(r);
        ASSERT_NE(anim, nullptr);
        const TObjectHandle handle = anim->GetHandle();
        Advance(base + c.end + 2500);
        ASSERT_TRUE(Alive(handle, anim));
        EXPECT_EQ(Row(anim), 3);
        // Out of view: it goes at the next check, a whole second after the
        // one before.
        view.everythingVisible = false;
        Advance(base + c.end + 2999);
        EXPECT_TRUE(Alive(handle, anim));
        Advance(base + c.end + 3000);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
}

// ---- Fog ----

TEST_F(AnimationTest, FoggedCornersHideTheAnimationUnlessItIsShownInFog) {
    AddPicture("anim", 1, 4);
    TAnimRecord r;
    r.pixelX = 330; // tile (10, 11)
    r.pixelY = 360;
    r.loops = kForever;
    view.everythingVisible = true; // shown, so that it repaints
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    // Without the fog of war nothing is fogged.
    EXPECT_EQ(anim->GetFogMask(), 0u);
    EXPECT_NE(anim->GetDrawState(), nullptr);

    session.settings.fogOfWar = 1;
    EXPECT_EQ(anim->GetFogMask(), 15u);
    EXPECT_TRUE(anim->IsFogged());
    EXPECT_EQ(anim->GetDrawState(), nullptr);
    // The local player sees the corners (10, 11) and (11, 12): two are left.
    AdjustSightRect(10, 11, 1, 1, +1);
    AdjustSightRect(11, 12, 1, 1, +1);
    EXPECT_EQ(anim->GetFogMask(), 2u | 4u);
    AdjustSightRect(10, 11, 2, 2, +1);
    EXPECT_EQ(anim->GetFogMask(), 0u);
    EXPECT_FALSE(anim->IsFogged());
    EXPECT_EQ(anim->GetDrawState(), anim->drawState);
    AdjustSightRect(10, 11, 2, 2, -1);

    const std::size_t repaints = view.invalidated.size();
    anim->ShowInFog(1);
    EXPECT_EQ(anim->showInFog, 1);
    EXPECT_GT(view.invalidated.size(), repaints);
    EXPECT_EQ(anim->GetDrawState(), anim->drawState);

    // Off the map it is fogged whatever the option says.
    session.settings.fogOfWar = 0;
    for (const TShortPoint p :
         {TShortPoint{-1, 5}, TShortPoint{5, -1}, TShortPoint{2048, 5}, TShortPoint{5, 2048}}) {
        anim->pixelX = p.x;
        anim->pixelY = p.y;
        EXPECT_EQ(anim->GetFogMask(), 1u);
    }
    anim->pixelX = 2047;
    anim->pixelY = 2047;
    EXPECT_EQ(anim->GetFogMask(), 0u);
}

// ---- Rally flags ----

TEST_F(AnimationTest, RallyFlagsAreMinimapDotsInTheirSharedColour) {
    AddPicture("wp", 1, 4);
    TAnimRecord r;
    r.name = "wp";
    r.fps = 11;
    r.loops = kForever;
    r.depth = 501;
    CWAnimation* flag = Make(r, kKindRallyFlag);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetKind(), kKindRallyFlag);
    EXPECT_EQ(flag->frameDelay, 1000 / 11);
    EXPECT_EQ(flag->Query(kQueryMinimapDot, 0), 1u);
    EXPECT_EQ(flag->Query(kQueryNotWorkingBuilding, 0), 1u); // the root's answer
    EXPECT_EQ(flag->Query(kQueryMounted, 0), 0u);
    EXPECT_EQ(flag->GetPlayerColour(), QuorGetColor(0));
    SetRallyFlagColour(0x1234);
    EXPECT_EQ(flag->GetPlayerColour(), 0x1234u);
    EXPECT_EQ(GetRallyFlagColour(), 0x1234u);

    // A plain animation is no minimap dot.
    CWAnimation* anim = Make(r);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->Query(kQueryMinimapDot, 0), 0u);
}

// ---- Ground objects ----

class GroundObjectTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        def = AddPicture("go_rock", 1, 1);
        def->objWidth = 3;
        def->objHeight = 2;
        // The middle of the upper row stays free.
        mask = static_cast<BYTE*>(std::calloc(256, 1));
        mask[1] = 2;
        def->pFootprintMask = mask;
    }

    // A ground object at a cell; selectable ones are made so before they are
    // placed.
    CWAnimation* Place(std::int16_t x, std::int16_t y, bool selectable) {
        TAnimRecord r;
        r.name = "go_rock";
        r.pixelX = std::int16_t(x * 32);
        r.pixelY = std::int16_t(y * 32);
        tagAnimCreateData record = Record(r);
        record.x = x;
        record.y = y;
        auto* object = static_cast<CWAnimation*>(ConstructObject(kKindGroundObject));
        if (!object)
            return nullptr;
        if (selectable)
            object->SetFlags(kObjSelectable);
        EXPECT_EQ(object->Init(&record), 0u);
        return object;
    }

    std::uint32_t Word(std::int32_t x, std::int32_t y) { return GetMapCell(x, y)->word; }

    static int FindAll(CWVisualObject*, int*, std::uintptr_t) { return 1; }
    CWVisualObject* HashedAt(std::int16_t x, std::int16_t y) {
        return FindObjectAtCell(TShortPoint{x, y}, FindAll, 0, 0);
    }

    tagDrawDef* def = nullptr;
    BYTE* mask = nullptr;
};

TEST_F(GroundObjectTest, TheFootprintMaskSaysWhichCellsAreTakenAndWaterIsBlockedForShips) {
    GetMapCell(12, 21)->word = kCellWater; // the lower right cell is water
    CWAnimation* rock = Place(10, 20, true);
    ASSERT_NE(rock, nullptr);
    for (std::int32_t y = 20; y <= 21; ++y) {
        for (std::int32_t x = 10; x <= 12; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            std::uint32_t expected = kCellTaken | kCellGroundBlocked;
            if (x == 11 && y == 20)
                expected = 0;
            else if (x == 12 && y == 21)
                expected = kCellWater | kCellTaken | kCellShipBlocked;
            EXPECT_EQ(Word(x, y), expected);
            // A selectable one is in the hash on every cell, masked or not.
            EXPECT_EQ(HashedAt(std::int16_t(x), std::int16_t(y)), rock);
        }
    }
    EXPECT_EQ(Word(13, 20), 0u);
    EXPECT_EQ(GetObjectHashCount(), 6u);

    // Moving it takes the claim along; destroying it gives everything back.
    rock->SetTilePosition(30, 30, 0);
    EXPECT_EQ(Word(10, 20), 0u);
    EXPECT_EQ(Word(12, 21), kCellWater);
    EXPECT_EQ(Word(30, 30), kCellTaken | kCellGroundBlocked);
    EXPECT_EQ(HashedAt(10, 20), nullptr);
    EXPECT_EQ(HashedAt(32, 31), rock);
    DestroyObject(rock);
    EXPECT_EQ(Word(30, 30), 0u);
    EXPECT_EQ(GetObjectHashCount(), 0u);
}

TEST_F(GroundObjectTest, OnlySelectableGroundObjectsEnterTheHashAndNoMaskClaimsNoCells) {
    CWAnimation* rock = Place(5, 5, false);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(Word(5, 5), kCellTaken | kCellGroundBlocked);
    EXPECT_EQ(GetObjectHashCount(), 0u);
    DestroyObject(rock);
    EXPECT_EQ(Word(5, 5), 0u);

    def->pFootprintMask = nullptr;
    CWAnimation* bare = Place(5, 5, true);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Word(5, 5), 0u);
    EXPECT_EQ(GetObjectHashCount(), 6u);
    DestroyObject(bare);
    EXPECT_EQ(GetObjectHashCount(), 0u);
    def->pFootprintMask = mask;
}

TEST_F(GroundObjectTest, AFootprintReachingOffTheMapClaimsOnlyTheCellsInIt) {
    // The last column and row of the 64-cell map.
    CWAnimation* rock = Place(63, 63, true);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->tileX, 63);
    EXPECT_EQ(Word(63, 63), kCellTaken | kCellGroundBlocked);
    EXPECT_EQ(GetObjectHashCount(), 1u);
    // Moved half off the map's left and upper edges.
    rock->SetTilePosition(-2, -1, 0);
    EXPECT_EQ(Word(63, 63), 0u);
    EXPECT_EQ(Word(0, 0), kCellTaken | kCellGroundBlocked);
    EXPECT_EQ(GetObjectHashCount(), 1u);
    EXPECT_EQ(HashedAt(0, 0), rock);
    DestroyObject(rock);
    EXPECT_EQ(Word(0, 0), 0u);
    EXPECT_EQ(GetObjectHashCount(), 0u);
}

TEST_F(GroundObjectTest, CellsBeyondTheMasksEntriesAreNotClaimed) {
    // 20 x 13 cells: the mask's 256 entries end in the 13th row.
    def->objWidth = 20;
    def->objHeight = 13;
    std::memset(mask, 0, 256);
    CWAnimation* rock = Place(0, 0, false);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(Word(15, 12), kCellTaken | kCellGroundBlocked); // entry 255
    EXPECT_EQ(Word(16, 12), 0u);                              // entry 256
    EXPECT_EQ(Word(19, 12), 0u);
    DestroyObject(rock);
    EXPECT_EQ(Word(15, 12), 0u);
}

// ---- Ground patches ----

TEST_F(AnimationTest, GroundPatchesArePlacedByPixelAndKeptInsideTheMap) {
    tagDrawDef* def = AddPicture("gp_mud", 1, 1);
    def->hotX = 16;
    def->hotY = 16;
    struct TCase {
        std::int16_t cellX, cellY, pixelX, pixelY;
        std::int16_t tileX, tileY, atX, atY;
    } cases[] = {
        // A record at cell (0, 0) takes the cell of its pixel position.
        {0, 0, 100, 200, 84 / 32, 184 / 32, 84, 184},
        // Another cell stays.
        {3, 4, 100, 200, 84 / 32, 184 / 32, 84, 184},
        // The pixel position is clipped into the map's 2048 pixels.
        {0, 0, 10, 2100, 0, 2084 / 32, 0, 2047},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelX) + "," + std::to_string(c.pixelY));
        TAnimRecord r;
        r.name = "gp_mud";
        r.pixelX = c.pixelX;
        r.pixelY = c.pixelY;
        tagAnimCreateData record = Record(r);
        record.x = c.cellX;
        record.y = c.cellY;
        auto* patch =
            static_cast<CWAnimation*>(CreateObject(kKindGroundPatch, &record, kCreateScenarioObject));
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->tileX, c.tileX);
        EXPECT_EQ(patch->tileY, c.tileY);
        EXPECT_EQ(patch->pixelX, c.atX);
        EXPECT_EQ(patch->pixelY, c.atY);
        DestroyObject(patch);
    }

    // Without a hot spot the record's cell decides, the pixel cell only when
    // the record gives (0, 0).
    def->hotX = 0;
    TAnimRecord r;
    r.name = "gp_mud";
    r.pixelX = 200;
    r.pixelY = 330;
    tagAnimCreateData record = Record(r);
    record.x = record.y = 0;
    CWAnimation* patch =
        static_cast<CWAnimation*>(CreateObject(kKindGroundPatch, &record, kCreateScenarioObject));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->tileX, 6);
    EXPECT_EQ(patch->tileY, 10);
    EXPECT_EQ(patch->pixelX, 192);
}

// ---- Saving ----

TEST_F(AnimationTest, EveryAnimationKindComesBackFromItsSaveRecord) {
    AddPicture("anim", 1, 4);
    for (std::uint16_t kind : {kKindAnimation, kKindRallyFlag, kKindGroundObject, kKindGroundPatch}) {
        SCOPED_TRACE(kind);
        TAnimRecord r;
        r.loops = 7;
        r.linger = 1234;
        r.destroyAtEnd = 0;
        CWAnimation* anim = Make(r, kind);
        ASSERT_NE(anim, nullptr);
        anim->reserved = 0xBEEF;
        const std::vector<std::uint8_t> bytes = SaveBytes([&](CSaveWriter& w) {
            const CTimedObject* timed = anim;
            WriteSaveU32(w, w.AddSaveChunk(timed, kSaveTypeGameObject));
            return true;
        });
        std::size_t offset = 0, size = 0;
        ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 0, &offset, &size));
        // The root's record of 162 bytes, then delay, loops, "anim\0",
        // reserved, linger, destroy-at-end and axis.
        constexpr std::size_t kRootRecord = 162;
        ASSERT_EQ(size, kRootRecord + 2 + 4 + 5 + 2 + 4 + 1 + 1);
        const std::uint8_t* own = bytes.data() + offset + kRootRecord;
        EXPECT_EQ(LoadLE16(own), 250);
        EXPECT_EQ(LoadLE32(own + 2), 7u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(own + 6)), "anim");
        EXPECT_EQ(LoadLE16(own + 11), 0xBEEF);
        EXPECT_EQ(LoadLE32(own + 13), 1234u);
        EXPECT_EQ(own[17], 0);
        EXPECT_EQ(own[18], 1);

        // Loaded into a world where it is gone.
        const tagDrawDef* drawDef = anim->drawDef;
        DestroyObject(anim);
        CTestSaveLoad load(bytes);
        ASSERT_TRUE(load.IsOpen());
        auto* restored =
            static_cast<CWAnimation*>(static_cast<CTimedObject*>(load.Modules().GetSavedObject(1)));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetKind(), kind);
        EXPECT_EQ(restored->drawDef, drawDef);
        EXPECT_EQ(restored->loops, 7u);
        const std::vector<std::uint8_t> again = SaveBytes([&](CSaveWriter& w) {
            const CTimedObject* timed = restored;
            WriteSaveU32(w, w.AddSaveChunk(timed, kSaveTypeGameObject));
            return true;
        });
        EXPECT_EQ(again, bytes);
        DestroyObject(restored);
    }
}

TEST_F(AnimationTest, ASavedNameIsTrimmedAndMustEndInItsRecord) {
    AddPicture("anim", 1, 4);
    CWAnimation* anim = Make(TAnimRecord{});
    ASSERT_NE(anim, nullptr);
    auto save = [&](const char* name, std::size_t nameBytes, bool tail) {
        return SaveBytes([&](CSaveWriter& w) {
            WriteSaveU32(w, MakeChunkTag("anim"));
            // Without its pictures, whose chunks would follow the record.
            CDefImage* const states[2] = {anim->drawState, anim->secondDrawState};
            anim->drawState = anim->secondDrawState = nullptr;
            anim->CWVisualObject::Save(w);
            anim->drawState = states[0];
            anim->secondDrawState = states[1];
            WriteSaveU16(w, 250);
            WriteSaveU32(w, 1);
            w.WriteSaveField(name, nameBytes);
            if (tail) {
                WriteSaveU16(w, 0);
                WriteSaveU32(w, 0);
                WriteSaveU8(w, 1);
                WriteSaveU8(w, 1);
            }
            return true;
        });
    };
    struct TCase {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::uint32_t result;
        bool found;
    } cases[] = {
        {"blanks around it", save(" \tanim  ", 9, true), 0, true},
        {"no name", save("", 1, true), 0, false},
        {"no end", save("anim", 4, false), 1, false},
        {"cut short", save("anim", 5, false), 1, false},
    };
    // The records are loaded into a world where the animation is gone.
    DestroyObject(anim);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CTestSaveLoad load(c.bytes);
        CSaveReader& reader = load.Modules();
        EXPECT_EQ(ReadSaveU32(reader), MakeChunkTag("anim"));
        CWAnimation loaded;
        const std::uint32_t result = loaded.Load(reader);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(loaded.drawDef != nullptr, c.found);
        }
        // Out of the world before it goes out of scope (a refused record of
        // its own still had the root's put it in, as the registry undoes).
        loaded.UndoLoad();
    }
}

} // namespace
