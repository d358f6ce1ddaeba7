// The root object's names, ambient sound, sounds, manna, placement test,
// placement event, state snapshot and relations to the kingdoms.
#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/ObjectSnapshot.h"
#include "game/objects/programs/Program.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;      // footman
constexpr std::uint16_t kBuildingKind = 45; // barrack
// Threads for the ambient sound are looked up under this id together with the object, so a unit
// has to be given to FindThread as well.
constexpr std::uint16_t kMsgAmbientSound = 8201;
// Base of a range with one id for each effect: the end of effect n is queued under this value plus
// n. For effect 3 that is 16640 + 3 = 16643.
constexpr std::uint16_t kMsgSpellEffectEnd = 16640;

class VisualObjectRelationsTest : public CObjectWorldTest {
protected:
    CWVisualObject* Unit(std::int16_t x = 5, std::int16_t y = 5, std::uint8_t kingdom = 1) {
        CWVisualObject* unit = Create(kUnitKind, x, y, kingdom);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    // The cast is unchecked. It holds only as long as the fixture creates kind 3 as a CTestUnit,
    // the type through which the relation tests reach spyMaster.
    CTestUnit* TestUnit(std::int16_t x = 5, std::int16_t y = 5, std::uint8_t kingdom = 1) {
        return static_cast<CTestUnit*>(Unit(x, y, kingdom));
    }
    // Marks the corners of a cell explored by a player.
    static void Explore(std::int16_t x, std::int16_t y, std::uint8_t player) {
        // Exploring is stored by corner, not by cell, and a cell has two corners each way, hence
        // the 2 x 2. Cell 10,12 needs corners 10,12 to 11,13.
        RevealRect(x, y, 2, 2, 0, player, nullptr);
    }
};

// An object that records what it is asked to take inside.
class CHolderProbe : public CWVisualObject {
public:
    // Overrides the virtual call that ApplySnapshot makes for a contained object. It only notes
    // the pointer, without taking ownership or moving the object, so a test can compare exactly
    // which objects were offered and in what order.
    std::uint32_t TakeInside(CWVisualObject* object) override {
        taken.push_back(object);
        return 1;
    }
    std::vector<CWVisualObject*> taken;
};

// ---- Names ----

TEST_F(VisualObjectRelationsTest, NamesFallBackToTheKingdomAndTheRaceDefinition) {
    CWVisualObject* unit = Unit();
    ASSERT_NE(unit->raceDef, nullptr);
    // Copied into a string so that later comparisons work on the text, whatever pointer
    // GetDisplayName returns.
    const std::string raceName = unit->raceDef->displayName;
    ASSERT_FALSE(raceName.empty());

    EXPECT_STREQ(unit->GetOwnerName(), "Kingdom 1");
    EXPECT_EQ(unit->GetDisplayName(), raceName);

    unit->SetOwnerName("Arthur");
    unit->SetDisplayName("The King");
    EXPECT_STREQ(unit->GetOwnerName(), "Arthur");
    EXPECT_STREQ(unit->GetDisplayName(), "The King");
    // The object keeps a copy of its own.
    EXPECT_NE(unit->GetOwnerName(), static_cast<const char*>("Arthur"));

    // An empty text clears the name just as a null pointer does for the display name below. The
    // field itself becomes null, and that brings the fallback to the kingdom's name back.
    unit->SetOwnerName("");
    EXPECT_EQ(unit->ownerName, nullptr);
    EXPECT_STREQ(unit->GetOwnerName(), "Kingdom 1");
    unit->SetDisplayName(nullptr);
    EXPECT_EQ(unit->displayName, nullptr);
    EXPECT_EQ(unit->GetDisplayName(), raceName);

    // A kingdom that is not in use has no record to name it.
    unit->kingdom = 7;
    // Callers get an empty string here rather than a null pointer, so the result can be printed or
    // compared without a check.
    ASSERT_NE(unit->GetOwnerName(), nullptr);
    EXPECT_STREQ(unit->GetOwnerName(), "");
    unit->kingdom = 1;

    unit->SetAmbientSound("birds");
    EXPECT_STREQ(unit->ambientSoundName, "birds");
    // The sound name follows the same rule as the two names: empty text leaves a null field, which
    // StartAmbientSound then treats as having no sound.
    unit->SetAmbientSound("");
    EXPECT_EQ(unit->ambientSoundName, nullptr);
}

TEST_F(VisualObjectRelationsTest, MakeNamedTakesTheRaceNameOnlyWithoutAnOwnerName) {
    CWVisualObject* plain = Unit(5, 5);
    CWVisualObject* named = Unit(7, 5);
    // Marked as selected first because the test expects MakeNamed to refresh the orders panel
    // once, with argument 0.
    plain->SetFlags(kObjSelected);
    plain->MakeNamed();
    EXPECT_TRUE(plain->GetFlags() & kObjNamed);
    EXPECT_TRUE(plain->IsNamed());
    // The field is read directly. GetOwnerName would answer with the kingdom's name if nothing had
    // been stored, and so could not show that the race name was really written.
    EXPECT_STREQ(plain->ownerName, plain->raceDef->displayName);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{0}));

    named->SetOwnerName("Merlin");
    named->MakeNamed();
    EXPECT_STREQ(named->GetOwnerName(), "Merlin");
}

TEST_F(VisualObjectRelationsTest, MakeCreateDataDescribesTheSameClassAtTheSameTile) {
    CWVisualObject* unit = Unit(9, 11, 2);
    tagObjCreateData* record = unit->MakeCreateData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, sizeof(tagObjCreateData));
    EXPECT_EQ(record->classId, unit->GetClassId());
    EXPECT_EQ(record->x, 9);
    EXPECT_EQ(record->y, 11);
    EXPECT_EQ(record->owner, 2);
    EXPECT_EQ(record->race, unit->race);
    // MakeCreateData hands over a newly allocated record, and the caller has to delete it.
    delete record;
}

// ---- Events ----

TEST_F(VisualObjectRelationsTest, Event257PlacesTheObjectByTheTopLeftCornerOfARectangle) {
    struct TCase {
        TShortRect rect;
        std::int16_t width, length;
        std::int16_t tileX, tileY;
    };
    // The corner is the smaller value on each axis, divided by 32, less half the object's size
    // rounded down. For 100,200,40,70 the corner is 40,70, which gives tile 1,2. A size of 1 takes
    // nothing off, while 2 x 3 takes off 1 and 1 and gives 0,1. In the last row -40 / 32 is -1,
    // where rounding down would give -2.
    const TCase cases[] = {
        {{40, 70, 100, 200}, 1, 1, 1, 2},
        {{100, 200, 40, 70}, 1, 1, 1, 2}, // corners in any order
        {{100, 200, 40, 70}, 2, 3, 0, 1}, // centred on the object's size
        {{-40, 31, 0, 0}, 1, 1, -1, 0},   // divisions truncate towards 0
    };
    CWVisualObject* unit = Unit();
    for (const TCase& c : cases) {
        unit->width = c.width;
        unit->length = c.length;
        // The event carries the rectangle's address as an integer, so it needs a real object that
        // lives through the call. A local copy also keeps the constant table out of reach of a
        // handler that writes to it.
        TShortRect rect = c.rect;
        EXPECT_EQ(unit->OnEvent(257, reinterpret_cast<std::uintptr_t>(&rect), 0), 0u);
        EXPECT_EQ(unit->tileX, c.tileX);
        EXPECT_EQ(unit->tileY, c.tileY);
        EXPECT_EQ(unit->pixelX, c.tileX * 32);
        EXPECT_EQ(unit->pixelY, c.tileY * 32);
    }
    // Other events, and event 257 without its rectangle, change nothing.
    unit->width = unit->length = 1;
    // This rectangle would put the object on tile 10,10, so handling the wrong event would show.
    // The expected -1,0 is what the last row of the table left behind.
    TShortRect rect{320, 320, 330, 330};
    EXPECT_EQ(unit->OnEvent(258, reinterpret_cast<std::uintptr_t>(&rect), 0), 0u);
    EXPECT_EQ(unit->OnEvent(257, 0, 0), 0u);
    EXPECT_EQ(unit->tileX, -1);
    EXPECT_EQ(unit->tileY, 0);
}

// ---- Ambient sound ----

TEST_F(VisualObjectRelationsTest, TheAmbientSoundsFirstDelayFollowsItsMode) {
    struct TCase {
        std::uint8_t mode;
        std::uint8_t randomStart;
        std::uint32_t delay; // 0: drawn from the game's sequence
    };
    // Without a random start each mode begins after 1 ms. With it, mode 0 waits one whole period,
    // 7 s or 7000 ms, and mode 2 draws a delay between the minimum and maximum periods, 5000 to
    // 10000 ms. Modes 1 and 3 ignore the switch.
    const TCase cases[] = {
        {0, 0, 1}, {0, 1, 7000}, {1, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 0}, {3, 1, 1},
    };
    session.SetGameTime(500);
    for (const TCase& c : cases) {
        CWVisualObject* unit = Unit();
        unit->StartAmbientSound(); // no sound name: nothing
        EXPECT_EQ(Manager().FindThread(unit, kMsgAmbientSound), nullptr);
        unit->SetAmbientSound("wind");
        unit->ambientMode = c.mode;
        unit->ambientRandomStart = c.randomStart;
        unit->ambientPeriod = 7;
        unit->ambientMinPeriod = 5;
        unit->ambientMaxPeriod = 10;
        // The sequence is restarted right before the call so that the draw can be repeated below.
        // This works only while StartAmbientSound makes that draw its first; an extra draw before
        // it would shift the expected value.
        InitGameRandom();
        unit->StartAmbientSound();
        std::uint32_t expected = c.delay;
        if (expected == 0) {
            InitGameRandom();
            expected = static_cast<std::uint32_t>(GetGameRandom(5000, 10000, 0));
        }
        const TCmdThread* thread = Manager().FindThread(unit, kMsgAmbientSound);
        ASSERT_NE(thread, nullptr) << int(c.mode) << "/" << int(c.randomStart);
        // Thread times are absolute: with the clock at 500, a delay of 7000 is due at 7500 and a
        // delay of 1 at 501.
        EXPECT_EQ(thread->Time, 500u + expected) << int(c.mode) << "/" << int(c.randomStart);
        DestroyObject(unit);
    }
}

// ---- Sounds ----

class PlayObjectSoundTest : public VisualObjectRelationsTest {
protected:
    void SetUp() override {
        VisualObjectRelationsTest::SetUp();
        // Opens the gates that would silence every test here: no sound plays without a running
        // game, and a fogged object is silent. The cells still have to be explored by each test,
        // as that gate stays closed.
        session.settings.gameRunning = 1;
        session.settings.fogOfWar = 0;
        sound = FindSoundDef("relations_test_sound");
        ASSERT_NE(sound, nullptr);
    }
    tagSoundDef* sound = nullptr;
};

TEST_F(PlayObjectSoundTest, PlaysOnTheChannelOfTheObjectsKindRelativeToTheViewCentre) {
    CWVisualObject* unit = Unit(10, 12);
    CWVisualObject* building = Create(kBuildingKind, 20, 20, 1);
    ASSERT_NE(building, nullptr);
    ASSERT_TRUE(building->GetFlags() & kObjBuilding);
    Explore(10, 12, 1);
    Explore(20, 20, 1);
    // Offsets are the object's tile less this centre. The unit at 10,12 gives 10 - 4 = 6 and 12 -
    // 30 = -18, and the building at 20,20 gives 16 across.
    view.centerCell = TShortPoint{4, 30};

    unit->PlayObjectSound(sound, nullptr, 20, 77, 1, 0);
    building->PlayObjectSound(sound, nullptr, 0, 2, 0, 0);
    // The last argument asks for a loop, and that picks the looped channel ahead of the object's
    // kind: the same unit used the unit channel two calls earlier.
    unit->PlayObjectSound(sound, nullptr, 5, 6, 7, 1);
    ASSERT_EQ(view.playedSounds.size(), 3u);
    EXPECT_EQ(view.playedSounds[0].channel, kSoundChannelUnit);
    EXPECT_EQ(view.playedSounds[0].sound, sound);
    EXPECT_EQ(view.playedSounds[0].dx, 6);
    EXPECT_EQ(view.playedSounds[0].dy, -18);
    EXPECT_EQ(view.playedSounds[0].a, 20u);
    EXPECT_EQ(view.playedSounds[0].handle, 77);
    EXPECT_EQ(view.playedSounds[0].b, 1u);
    EXPECT_EQ(view.playedSounds[1].channel, kSoundChannelBuilding);
    EXPECT_EQ(view.playedSounds[1].dx, 16);
    EXPECT_EQ(view.playedSounds[2].channel, kSoundChannelLooped);

    // A sound found by its name.
    unit->PlayObjectSound(nullptr, "relations_test_sound", 0, 0, 0, 0);
    ASSERT_EQ(view.playedSounds.size(), 4u);
    EXPECT_EQ(view.playedSounds[3].sound, sound);

    // An object that is neither unit nor building plays only looped sounds.
    unit->ClearFlags(kObjUnit);
    unit->PlayObjectSound(sound, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(view.playedSounds.size(), 4u);
    unit->PlayObjectSound(sound, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(view.playedSounds.size(), 5u);
    unit->SetFlags(kObjUnit);
}

TEST_F(PlayObjectSoundTest, GatesKeepTheSoundSilent) {
    CWVisualObject* unit = Unit(10, 12);
    // Reports whether the call added an entry by comparing the list's size before and after, so
    // the list needs no clearing between the gates.
    const auto plays = [&](std::uint32_t loop) {
        const std::size_t before = view.playedSounds.size();
        unit->PlayObjectSound(sound, nullptr, 0, 0, 0, loop);
        return view.playedSounds.size() != before;
    };

    // Nothing of the object's cells explored by the local player.
    EXPECT_FALSE(plays(0));
    // This setting lifts the exploring gate alone, and it is switched off again so that the next
    // checks depend on exploring.
    session.settings.allSoundsAudible = 1;
    EXPECT_TRUE(plays(0));
    session.settings.allSoundsAudible = 0;
    Explore(10, 12, 2); // another player's exploring does not count
    EXPECT_FALSE(plays(0));
    // Corner 11,13 is the lower right one of the unit's cell 10,12, now revealed for the local
    // player, kingdom 1.
    RevealRect(11, 13, 1, 1, 0, 1, nullptr); // one corner is enough
    EXPECT_TRUE(plays(0));

    // Held back: non-looping sounds only.
    unit->SetFlags(0x800000);
    EXPECT_FALSE(plays(0));
    EXPECT_TRUE(plays(1));
    unit->ClearFlags(0x800000);

    // No game running.
    session.settings.gameRunning = 0;
    // Tried with a looped sound because that kind passes the hold-back flag above. Silence here
    // shows that the game gate applies to loops too.
    EXPECT_FALSE(plays(1));
    session.settings.gameRunning = 1;

    // Not shown (fogged) is silent even when every sound is to be heard.
    session.settings.fogOfWar = 1;
    session.settings.allSoundsAudible = 1;
    ASSERT_TRUE(unit->IsFogged());
    EXPECT_FALSE(plays(0));
    session.settings.fogOfWar = 0;

    // No sound and no name.
    const std::size_t before = view.playedSounds.size();
    // Fog is off and every sound is audible at this point, so the missing name is the only reason
    // left for silence. An empty name counts as none.
    unit->PlayObjectSound(nullptr, nullptr, 0, 0, 0, 0);
    unit->PlayObjectSound(nullptr, "", 0, 0, 0, 0);
    EXPECT_EQ(view.playedSounds.size(), before);
}

// ---- Manna ----

TEST_F(VisualObjectRelationsTest, SetMaxMannaStopsAndRestartsTheRegeneration) {
    CWVisualObject* unit = Unit();
    CTickSource* source = GetTickSource(1000, 1);
    ASSERT_NE(source, nullptr);
    // The test needs a unit that is already subscribed. If its definition gives it no manna,
    // setting a maximum starts the regeneration.
    if (unit->maxManna == 0)
        unit->SetMaxManna(20);
    EXPECT_TRUE(source->IsSubscribed(unit));
    unit->manna = 0;

    unit->SetFlags(kObjSelected);
    unit->SetMaxManna(0);
    EXPECT_EQ(unit->maxManna, 0);
    EXPECT_FALSE(source->IsSubscribed(unit));
    EXPECT_EQ(view.ordersPanelUpdates.back(), 0u);
    // Time passes with a maximum of 0 and the manna has to stay at the 0 set above, which shows
    // that the subscription was really dropped.
    RunUntil(3000);
    EXPECT_EQ(unit->manna, 0);

    unit->SetMaxManna(20);
    EXPECT_TRUE(source->IsSubscribed(unit));
    unit->SetMaxManna(30); // non-zero to non-zero: one subscription stays
    // One step down to 0 must be enough. Had the change from 20 to 30 subscribed the unit a second
    // time, a single removal could leave one subscription behind.
    unit->SetMaxManna(0);
    EXPECT_FALSE(source->IsSubscribed(unit));
    unit->SetMaxManna(20);
    RunUntil(6000);
    EXPECT_GT(unit->manna, 0);
    EXPECT_LE(unit->manna, 20);
}

TEST_F(VisualObjectRelationsTest, MannaDoesNotRegrowUnderTheEffectsOrWhileCastingWithEnoughOfIt) {
    CWVisualObject* unit = Unit();
    units.spellCosts[18] = 10;
    units.spellCosts[2] = 10;
    EXPECT_EQ(unit->CanRegenerateManna(), 1u);
    // Effect n is bit n of this mask. Effects 6 and 14 stop the regrowth while effect 5 does not,
    // so it is not the mere presence of an effect that counts.
    unit->spellEffects = 1u << 6;
    EXPECT_EQ(unit->CanRegenerateManna(), 0u);
    unit->spellEffects = 1u << 14;
    EXPECT_EQ(unit->CanRegenerateManna(), 0u);
    unit->spellEffects = 1u << 5;
    EXPECT_EQ(unit->CanRegenerateManna(), 1u);

    struct TCase {
        std::uint16_t command;
        std::uint32_t spell;
        std::uint16_t manna;
        std::uint32_t regrows;
    };
    // A cast holds the regrowth back only once the manna covers the cost. For spell 18 at a cost
    // of 10, manna 10 stops it and 9 lets it go on. Spell 3 regrows even at 50, and so does spell
    // 18 under a command other than kCmdSpell.
    const TCase cases[] = {
        {kCmdSpell, 18, 10, 0}, {kCmdSpell, 18, 9, 1},      {kCmdSpell, 2, 12, 0},
        {kCmdSpell, 3, 50, 1},  {kCmdSpell + 1, 18, 50, 1},
    };
    TProgramCmd cmd{};
    unit->currentCmd = &cmd;
    for (const TCase& c : cases) {
        // The command is a raw byte block: the 16-bit command code sits at offset 20 and the
        // 32-bit spell number at offset 8, both little-endian. Writing through these helpers keeps
        // the layout the same on any host.
        StoreLE16(cmd.bytes + 20, c.command);
        StoreLE32(cmd.bytes + 8, c.spell);
        unit->manna = c.manna;
        EXPECT_EQ(unit->CanRegenerateManna(), c.regrows) << c.command << " " << c.spell << " " << c.manna;
    }
    // cmd is a local and the unit outlives the test body, so the pointer is cleared before it
    // would dangle.
    unit->currentCmd = nullptr;
}

TEST_F(VisualObjectRelationsTest, SetMannaStoresAndReportsTheChange) {
    CWVisualObject* unit = Unit();
    unit->SetFlags(kObjSelected);
    unit->SetManna(17);
    EXPECT_EQ(unit->GetManna(), 17);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{0}));
}

// ---- Placement test ----

TEST_F(VisualObjectRelationsTest, CanPlaceAtNeedsTheMapFreeCellsAndASeenCorner) {
    CWVisualObject* unit = Unit(2, 2);
    unit->width = 2;
    unit->length = 2;
    Explore(20, 20, 1);
    // The 2 x 2 object at 30,30 covers columns 30 and 31 and so hits this cell. At 29,29 it covers
    // 29 and 30 and misses it.
    OccupyCell(31, 30);

    struct TCase {
        std::int16_t x, y;
        std::uint32_t mode;
        std::uint32_t expected;
    };
    // The map and blocked-cell rows use mode 2, which waives the seen corner. A refusal there can
    // only come from the map's edge or the cell, and the mode does not waive those. At x 63 the
    // second column would be 64, off the map.
    const TCase cases[] = {
        {20, 20, 0, 1},              // seen
        {19, 19, 0, 1},              // one corner of one cell seen
        {22, 22, 0, 0},              // not seen
        {22, 22, 2, 1},              // not seen, but the mode allows it
        {22, 22, 4, 0},              // another mode bit does not
        {63, 10, 2, 0},              // runs off the map
        {-1, 10, 2, 0},              // starts off the map
        {30, 30, 2, 0},              // a blocked cell
        {29, 29, 2, 1},              // beside it
        {kTestMapSize - 2, 0, 2, 1}, // the last cells in
    };
    for (const TCase& c : cases)
        EXPECT_EQ(unit->CanPlaceAt(c.x, c.y, c.mode), c.expected) << c.x << "," << c.y << " mode " << c.mode;

    // The object's own kingdom's exploring counts.
    unit->kingdom = 2;
    EXPECT_EQ(unit->CanPlaceAt(20, 20, 0), 0u);
    unit->kingdom = 1;
}

// ---- Relations ----

TEST_F(VisualObjectRelationsTest, AllianceFollowsTheOverridesTheSpyMasterAndTheVision) {
    SetDiplomacy(1, 1, kDiploSharedVision | kDiploSharedUnits);
    SetDiplomacy(1, 2, kDiploSharedVision);
    SetDiplomacy(5, 4, kDiploSharedVision);

    struct TCase {
        const char* name;
        std::uint8_t spyMaster;
        std::uint8_t overrideKingdom;
        std::uint8_t overrideValue;
        std::uint8_t asked;
        std::uint32_t expected;
    };
    // An override for the asked kingdom decides first: 1 allies, while 2 and 255 refuse, even for
    // the own kingdom or the spy's master. Then the spy's master counts as allied, and last the
    // shared vision of the object's own kingdom. The master's relations are not passed on: 5
    // shares vision with 4, yet the answer for 4 is 0.
    const TCase cases[] = {
        {"own kingdom by the rules", 0, 0, 0, 1, 1},
        {"shared vision", 0, 0, 0, 2, 1},
        {"no relation", 0, 0, 0, 3, 0},
        {"override 2 even for the own kingdom", 0, 1, 2, 1, 0},
        {"override 1", 0, 3, 1, 3, 1},
        {"override 255", 0, 2, 255, 2, 0},
        {"another kingdom's override", 0, 3, 2, 1, 1},
        {"the spy's master", 5, 0, 0, 5, 1},
        {"the spy's master with override 2", 5, 5, 2, 5, 0},
        {"no relation through the master", 5, 0, 0, 4, 0},
        {"kingdom 0 is no spy master", 0, 0, 0, 0, 0},
        {"a kingdom out of range", 0, 0, 0, 40, 0},
    };
    for (const TCase& c : cases) {
        CTestUnit* unit = TestUnit();
        unit->spyMaster = c.spyMaster;
        // Value 0 stands for no override, so those rows leave the object as it was created.
        if (c.overrideValue != 0)
            unit->SetAllianceOverride(c.overrideKingdom, c.overrideValue);
        EXPECT_EQ(unit->IsAlliedWith(c.asked), c.expected) << c.name;
        DestroyObject(unit);
    }
}

TEST_F(VisualObjectRelationsTest, TheAllianceOverrideTurnsTheLocalPlayersSightThroughTheObject) {
    SetDiplomacy(1, 1, kDiploSharedVision);
    CWVisualObject* unit = Unit(10, 10);
    unit->SetFlags(kObjHasSight);
    unit->SetSightActive(true);
    ASSERT_TRUE(unit->GetFlags() & kObjSightActive);
    // Kingdom 1 is the local player, so refusing it the alliance ends its sight through the unit.
    unit->SetAllianceOverride(1, 2);
    EXPECT_EQ(unit->allianceOverrides[1], 2);
    EXPECT_FALSE(unit->GetFlags() & kObjSightActive);
    // Value 0 removes the override. The diplomacy set at the start, shared vision of kingdom 1
    // with itself, decides again and the sight comes back.
    unit->SetAllianceOverride(1, 0);
    EXPECT_TRUE(unit->GetFlags() & kObjSightActive);
    EXPECT_TRUE(IsCornerExplored(10, 10, 1));
    unit->SetAllianceOverride(12, 1); // no such kingdom: nothing
    EXPECT_TRUE(unit->GetFlags() & kObjSightActive);
}

TEST_F(VisualObjectRelationsTest, FriendshipFollowsTheSwitchesTheOverridesAndTheCommandRight) {
    SetDiplomacy(1, 1, kDiploSharedUnits);
    SetDiplomacy(1, 2, kDiploSharedUnits);
    SetDiplomacy(5, 4, kDiploSharedUnits);

    enum EState { kPlain, kPeace, kNeverFriend, kBerserk, kEffect6, kEffect14, kEffect5 };
    struct TCase {
        const char* name;
        EState state;
        std::uint8_t spyMaster;
        std::uint8_t overrideKingdom;
        std::uint8_t overrideValue;
        std::uint8_t asked;
        std::uint32_t expected;
    };
    // Peace, the never-friend flag, the berserk program and effects 6 and 14 come before all else:
    // most of their rows carry override 1 for the asked kingdom and still expect 0. After them
    // comes the override, then the spy's master, then the command right. Unlike the alliance,
    // friendship does pass through the master: 5 shares units with 4, so the answer for 4 is 1.
    const TCase cases[] = {
        {"own kingdom", kPlain, 0, 0, 0, 1, 1},
        {"command right", kPlain, 0, 0, 0, 2, 1},
        {"no right", kPlain, 0, 0, 0, 3, 0},
        {"override 1", kPlain, 0, 3, 1, 3, 1},
        {"override 2 for the own kingdom", kPlain, 0, 1, 2, 1, 0},
        {"the spy's master", kPlain, 5, 0, 0, 5, 1},
        {"a friend of the spy's master", kPlain, 5, 0, 0, 4, 1},
        {"peace", kPeace, 0, 1, 1, 1, 0},
        {"never a friend", kNeverFriend, 0, 1, 1, 1, 0},
        {"berserk", kBerserk, 5, 1, 1, 1, 0},
        {"berserk to the spy's master", kBerserk, 5, 0, 0, 5, 0},
        {"effect 6", kEffect6, 0, 1, 1, 1, 0},
        {"effect 14", kEffect14, 0, 1, 1, 1, 0},
        {"another effect", kEffect5, 0, 0, 0, 1, 1},
        {"kingdom 0 is no spy master", kPlain, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        CTestUnit* unit = TestUnit();
        unit->spyMaster = c.spyMaster;
        if (c.overrideValue != 0)
            unit->SetFriendOverride(c.overrideKingdom, c.overrideValue);
        session.settings.peace = c.state == kPeace ? 1 : 0;
        if (c.state == kNeverFriend)
            unit->SetFlags(kObjNeverFriend);
        if (c.state == kBerserk)
            unit->program = NewProgram(kProgBerserk, 1);
        // The effect bits are written straight into the mask rather than through StartSpellEffect,
        // so no end is queued for them.
        if (c.state == kEffect6)
            unit->spellEffects = 1u << 6;
        if (c.state == kEffect14)
            unit->spellEffects = 1u << 14;
        if (c.state == kEffect5)
            unit->spellEffects = 1u << 5;
        EXPECT_EQ(unit->IsFriendOf(c.asked), c.expected) << c.name;
        session.settings.peace = 0;
        unit->spellEffects = 0;
        DestroyObject(unit);
    }
}

TEST_F(VisualObjectRelationsTest, TheFriendOverrideDeselectsTheObjectFromASelectionOfSeveral) {
    SetDiplomacy(1, 1, kDiploSharedUnits);
    CWVisualObject* a = Unit(5, 5);
    CWVisualObject* b = Unit(7, 5);
    ObjList selection;
    selection.Add(a);
    selection.Add(b);
    view.selectionList = &selection;
    a->SetFlags(kObjSelected);
    b->SetFlags(kObjSelected);

    a->SetFriendOverride(1, 1); // still a friend
    EXPECT_TRUE(view.deselected.empty());
    // Override 2 takes the local player's friendship away while two objects are selected, so a is
    // dropped from the selection and the panel is updated with argument 1.
    a->SetFriendOverride(1, 2);
    EXPECT_EQ(view.deselected, (std::vector<CWVisualObject*>{a}));
    EXPECT_EQ(view.ordersPanelUpdates.back(), 1u);

    // The only selected object stays selected.
    selection.Remove(a);
    b->SetFriendOverride(1, 2);
    EXPECT_EQ(view.deselected.size(), 1u);
    EXPECT_EQ(b->commandOverrides[1], 2);
    // The list is a local of this test, so the view must let go of it before it is destroyed.
    view.selectionList = nullptr;
}

// ---- Snapshot ----

TEST_F(VisualObjectRelationsTest, ASnapshotCarriesTheStateOverToTheReplacingObject) {
    CWVisualObject* old = Unit(12, 14);
    old->health = 30;
    old->maxHealth = 60;
    old->level = 3;
    old->experience = 2;
    old->SetOwnerName("Arthur");
    old->SetDisplayName("The King");
    old->MakeNamed();
    // The clock is set before the effects start because their ends are stored as absolute times,
    // start plus duration.
    session.SetGameTime(1000);
    old->StartSpellEffect(3, 5000, 77); // ends at 6000
    old->StartSpellEffect(9, 0, 0);     // runs without an end
    old->StartSpellEffect(20, 200, 5);  // ends at 1200
    old->EndSpellEffect(20, 0, 0);      // over: its end is stale
    session.SetGameTime(2000);

    TObjectSnapshot snapshot;
    old->TakeSnapshot(&snapshot);
    EXPECT_EQ(snapshot.tileX, 12);
    EXPECT_EQ(snapshot.tileY, 14);
    EXPECT_EQ(snapshot.named, 1u);
    EXPECT_STREQ(snapshot.ownerName, "Arthur");
    EXPECT_EQ(snapshot.spellEffects, (1u << 3) | (1u << 9));
    // Two effects run but only effect 3 has an end to save. Effect 9 was started with duration 0,
    // and the end queued for effect 20 is left out because its bit is already cleared.
    ASSERT_EQ(snapshot.effectEndCount, 1u);
    EXPECT_EQ(snapshot.effectEnds[0].MessageID, kMsgSpellEffectEnd + 3);
    EXPECT_EQ(snapshot.gameTime, 2000u);

    CWVisualObject* replacement = Unit(30, 30);
    replacement->maxHealth = 100;
    // With a manager present, ApplySnapshot reports the object to the AI, which the event list
    // checks below.
    ai.managerExists = true;
    replacement->StartSpellEffect(4, 100, 0); // the new object's own effect goes
    session.SetGameTime(3000);
    replacement->ApplySnapshot(&snapshot);
    EXPECT_EQ(replacement->tileX, 12);
    EXPECT_EQ(replacement->tileY, 14);
    EXPECT_EQ(replacement->pixelX, 12 * 32);
    // Health is carried over as a share of the maximum: 30 of 60 becomes 50 of the new 100.
    EXPECT_EQ(replacement->health, 50);
    EXPECT_EQ(ai.unitEvents, (std::vector<CWVisualObject*>{replacement}));
    EXPECT_EQ(replacement->level, 3);
    EXPECT_EQ(replacement->experience, 2);
    EXPECT_STREQ(replacement->GetOwnerName(), "Arthur");
    EXPECT_STREQ(replacement->GetDisplayName(), "The King");
    EXPECT_TRUE(replacement->IsNamed());
    EXPECT_EQ(replacement->spellEffects, (1u << 3) | (1u << 9));
    EXPECT_EQ(Manager().FindThread(replacement, kMsgSpellEffectEnd + 4), nullptr);
    EXPECT_EQ(Manager().FindThread(replacement, kMsgSpellEffectEnd + 9), nullptr);
    const TCmdThread* end = Manager().FindThread(replacement, kMsgSpellEffectEnd + 3);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Time, 3000u + (6000u - 2000u)); // the 4000 ms it had left
    EXPECT_EQ(end->Params, 77u);
}

TEST_F(VisualObjectRelationsTest, SnapshotHealthScalesWithTheNewMaximum) {
    struct TCase {
        std::uint16_t savedHealth, savedMax;
        std::uint16_t ownHealth, ownMax;
        std::uint16_t expected;
    };
    // The result is saved health times own maximum divided by saved maximum. 1 * 10 / 1000 would
    // round to 0 and is raised to 1, while a saved 0 stays 0. A saved maximum of 0 cannot be
    // divided by, so the object keeps its 80. In the last row the product is far above the maximum
    // and is limited to 65535.
    const TCase cases[] = {
        {30, 60, 100, 100, 50},
        {60, 60, 70, 250, 250},
        {0, 60, 100, 100, 0},
        {1, 1000, 10, 10, 1},            // a living object keeps a point
        {40, 0, 80, 100, 80},            // no saved maximum: its own health stays
        {65535, 1, 65535, 65535, 65535}, // above the maximum: no wrap
    };
    for (const TCase& c : cases) {
        CWVisualObject* unit = Unit();
        TObjectSnapshot snapshot;
        unit->TakeSnapshot(&snapshot);
        // A real snapshot is taken first so that its other fields are valid, and only the two
        // health values are replaced.
        snapshot.health = c.savedHealth;
        snapshot.maxHealth = c.savedMax;
        unit->health = c.ownHealth;
        unit->maxHealth = c.ownMax;
        unit->ApplySnapshot(&snapshot);
        EXPECT_EQ(unit->health, c.expected) << c.savedHealth << "/" << c.savedMax << " -> " << c.ownMax;
        DestroyObject(unit);
    }
    EXPECT_EQ(ai.unitEvents.size(), 0u); // without an AI manager nobody is told
}

TEST_F(VisualObjectRelationsTest, SnapshotTextsAreCutAndTerminatedAndDueEffectsStillEnd) {
    CWVisualObject* old = Unit();
    const std::string longName(100, 'n');
    old->SetOwnerName(longName.c_str());
    session.SetGameTime(1000);
    old->StartSpellEffect(7, 500, 0);
    TObjectSnapshot snapshot;
    // Filled with junk because the unit has no display name of its own: TakeSnapshot has to write
    // the empty text itself, not rely on a zeroed buffer.
    std::memset(snapshot.displayName, 'x', sizeof(snapshot.displayName));
    old->TakeSnapshot(&snapshot);
    // The text field keeps 63 characters and leaves the last place for the terminator.
    EXPECT_EQ(std::string(snapshot.ownerName), longName.substr(0, 63));
    EXPECT_STREQ(snapshot.displayName, "");

    // Applied after the effect's end came due: it ends at the next step
    // rather than lasting for ever.
    CWVisualObject* replacement = Unit(20, 20);
    std::memset(snapshot.displayName, 'x', sizeof(snapshot.displayName)); // unterminated
    // The effect was due at 1000 + 500 = 1500, so at 1600 the time left is -100. Carried over
    // unsigned, that would become a moment far in the future. The end is queued 1 ms ahead
    // instead, at 1601.
    snapshot.gameTime = 1600;
    session.SetGameTime(1600);
    replacement->ApplySnapshot(&snapshot);
    EXPECT_EQ(std::string(replacement->GetOwnerName()), longName.substr(0, 63));
    EXPECT_EQ(std::string(replacement->GetDisplayName()), std::string(63, 'x'));
    const TCmdThread* end = Manager().FindThread(replacement, kMsgSpellEffectEnd + 7);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Time, 1601u);
    // Running the queued end is what clears bit 7; until then the replacement still carries the
    // effect.
    RunUntil(1601);
    EXPECT_EQ(replacement->spellEffects, 0u);
}

TEST_F(VisualObjectRelationsTest, SnapshotTakesInsideOnlyTheContainedObjectsThatStillLive) {
    CWVisualObject* old = Unit(5, 5);
    CWVisualObject* alive = Unit(6, 6);
    CWVisualObject* dies = Unit(7, 7);
    old->containedObjects = new ObjList();
    old->containedObjects->Add(alive);
    old->containedObjects->Add(dies);
    TObjectSnapshot snapshot;
    old->TakeSnapshot(&snapshot);
    ASSERT_EQ(snapshot.contained.size(), 2u);

    // Destroyed between taking and applying, so the snapshot still lists an object that is gone.
    // ApplySnapshot has to pass over it and offer only the other one.
    DestroyObject(dies);
    // Built with plain new rather than through the world's creation, so the test owns the probe
    // and deletes it itself at the end.
    CHolderProbe* holder = new CHolderProbe();
    holder->SetFlags(kObjNotOnMap | kObjHidden); // stays off the map's blocks
    holder->ApplySnapshot(&snapshot);
    EXPECT_EQ(holder->taken, (std::vector<CWVisualObject*>{alive}));
    delete holder;
}

} // namespace
