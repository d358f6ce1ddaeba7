// The diplomacy rules: ChangeDiplomacy's wishes and what the local player
// reads, vision shared when an alliance forms, shared victory, and which
// objects a kingdom takes for enemies.
#include "gamedata/defs/Strings.h"
#include "game/objects/core/DataText.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Short names keep a row of the rule table on one line. An entry combines them with OR: one
// relation, the things shared, and the wishes.
constexpr std::uint32_t SV = kDiploSharedVision;
constexpr std::uint32_t SR = kDiploSharedResources;
constexpr std::uint32_t SU = kDiploSharedUnits;
constexpr std::uint32_t EN = kDiploEnemy;
constexpr std::uint32_t NE = kDiploNeutral;
constexpr std::uint32_t AL = kDiploAlly;
constexpr std::uint32_t WE = kDiploWantEnemy;
constexpr std::uint32_t WN = kDiploWantNeutral;
constexpr std::uint32_t WA = kDiploWantAlly;

// Adds nothing to the world fixture; it gives these tests a suite name of their own.
class DiplomacyTest : public CObjectWorldTest {};

// An object of a chosen class with chosen flags and kingdom.
class CClassObject : public CWVisualObject {
public:
    // The class id is given freely, so a hostility rule can be tried on a class without building a
    // real object of it.
    CClassObject(std::uint16_t id, std::uint32_t flags, std::uint8_t owner) : classId(id) {
        SetFlags(flags);
        kingdom = owner;
    }
    std::uint16_t GetClassId() const override { return classId; }
    // Answers the one query the capture rule depends on and leaves the others to the base class.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override {
        return id == kQueryNotCapturableId ? notCapturable : CWVisualObject::Query(id, argument);
    }

    static constexpr std::uint32_t kQueryNotCapturableId = 10014;
    std::uint16_t classId;
    // 0 lets the building be captured; a test sets 1 to forbid it.
    std::uintptr_t notCapturable = 0;
};

TEST_F(DiplomacyTest, ChangeDiplomacyFollowsTheWishRules) {
    // Kingdom 2 changes its relation towards kingdom 1, the local player.
    struct TCase {
        const char* what;
        std::uint32_t p;     // entry (2, 1) before
        std::uint32_t o;     // entry (1, 2) before
        std::uint32_t flags; // asked for (2, 1)
        std::uint32_t n;     // entry (2, 1) after
        std::uint32_t oAfter;
        const char* message; // what the local player reads, null for nothing
    };
    // A wish for war takes effect from one side, and so does a wish for peace that ends an
    // alliance. Leaving a war or forming an alliance needs both sides. In the third row kingdom 1
    // already holds WA, so 2 asking for NE with WA turns both entries into AL with SV, and both
    // keep their WA. In the fourth row the war strips SV, SR and SU from the other entry as well.
    const TCase cases[] = {
        {"an ally asks for peace", AL | SV | SR, AL | SV, AL | SV | SR | WN, NE | WN, NE, "player_neutral"},
        {"one side wishes alliance", NE, NE, NE | WA, NE | WA, NE, "player_want_ally"},
        {"both wish alliance", NE, NE | WA, NE | WA, AL | SV | WA, AL | SV | WA, "player_ally"},
        {"war wished while allied", AL | SV, AL | SV | SR | SU, AL | SV | WE, EN | WE, EN, "player_enemy"},
        {"the other side wished war", NE, NE | WE, NE, EN, EN | WE, "player_enemy"},
        {"both wish peace", EN, EN | WN, EN | WN, NE | WN, NE | WN, "player_neutral"},
        {"one side wishes peace", EN, EN, EN | WN, EN | WN, EN, "player_want_neutral"},
        {"one side wishes war", NE, NE, NE | WE, EN | WE, EN, "player_enemy"},
        {"sharing given without a rule", AL | SV, AL | SV, AL | SV | SR, AL | SV | SR, AL | SV, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both entries are written directly, so a case can start from a state without going
        // through the rules that lead to it.
        SetDiplomacy(2, 1, c.p);
        SetDiplomacy(1, 2, c.o);
        // The cases share one fixture, so the messages and the count of defeat checks start over
        // here.
        view.messages.clear();
        session.defeatChecks = 0;
        ChangeDiplomacy(2, 1, c.flags);
        EXPECT_EQ(GetDiplomacy(2, 1), c.n);
        EXPECT_EQ(GetDiplomacy(1, 2), c.oAfter);
        // One change asks for one defeat check, even where only sharing changed.
        EXPECT_EQ(session.defeatChecks, 1);
        if (c.message) {
            ASSERT_EQ(view.messages.size(), 1u);
            // The expected text is built from the same string table as the real one, with the name
            // of the kingdom that made the change filled in.
            const std::string expected = FormatDataText(GetString("viewmsg", c.message, 0), {"Player 2"});
            EXPECT_EQ(view.messages[0].text, expected);
            EXPECT_EQ(view.messages[0].colour, 255u);
        } else {
            EXPECT_TRUE(view.messages.empty());
        }
    }
}

TEST_F(DiplomacyTest, AChangeToWhatBothEntriesHoldDoesNothing) {
    // Two wishes for alliance would normally form one. Written directly they stay as they are, and
    // asking for the same value again must not set the rules going.
    SetDiplomacy(2, 1, NE | WA);
    SetDiplomacy(1, 2, NE | WA);
    ChangeDiplomacy(2, 1, NE | WA);
    EXPECT_EQ(session.defeatChecks, 0);
    EXPECT_TRUE(view.messages.empty());
    // Towards a kingdom that is not the local player nobody is told.
    ChangeDiplomacy(1, 2, NE | WE);
    // Only the relation in the other entry is replaced by war; its wish for alliance stays.
    EXPECT_EQ(GetDiplomacy(2, 1), EN | WA);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(session.defeatChecks, 1);
    // Kingdoms outside the table change nothing.
    ChangeDiplomacy(12, 1, WE);
    // The count still stands at 1 from the change before, so the call returned early.
    EXPECT_EQ(session.defeatChecks, 1);
}

TEST_F(DiplomacyTest, TakingAwayCommandOfUnitsDeselectsThatKingdomsObjects) {
    CWVisualObject* own = Create(3, 4, 4, 1);
    CWVisualObject* foreign = Create(3, 6, 6, 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foreign, nullptr);
    own->SetFlags(kObjSelected);
    foreign->SetFlags(kObjSelected);
    // Kingdom 1 may command the units of kingdom 2 until the change below drops SU from the entry.
    SetDiplomacy(2, 1, AL | SV | SU);
    SetDiplomacy(1, 2, AL | SV);
    ChangeDiplomacy(2, 1, AL | SV);
    // The local player's own object stays selected; only the one of kingdom 2 is let go.
    ASSERT_EQ(view.deselected.size(), 1u);
    EXPECT_EQ(view.deselected[0], foreign);
}

TEST_F(DiplomacyTest, AnAllianceSharesVisionBothWaysAtOnce) {
    // Kingdom 2 explores around (10, 10) and kingdom 1 around (30, 30), so each has a corner the
    // other lacks.
    RevealRect(10, 10, 2, 2, 1, 2, nullptr);
    RevealRect(30, 30, 2, 2, 1, 1, nullptr);
    SetDiplomacy(1, 1, SV);
    SetDiplomacy(1, 2, NE | WA);
    SetDiplomacy(2, 1, NE);
    // Kingdom 1 already wishes the alliance, so this second wish completes it, and the explored
    // corners have to be exchanged within the same call.
    ChangeDiplomacy(2, 1, NE | WA);
    EXPECT_TRUE(IsCornerExplored(10, 10, 1));
    EXPECT_TRUE(IsCornerExplored(30, 30, 2));
    EXPECT_FALSE(view.minimapCells.empty()); // the local player sees what 2 explored
}

TEST_F(DiplomacyTest, SharedVisionMakesTheKingdomsObjectsCountForTheLocalPlayer) {
    CWVisualObject* unit = Create(3, 20, 20, 2);
    ASSERT_NE(unit, nullptr);
    unit->SetFlags(kObjHasSight | kObjFogged);
    // Current sight starts at 0 while the radius is 3, so the rise to 3 below shows that sharing
    // switched the sight on.
    unit->currentSight = 0;
    unit->sightRadius = 3;
    ApplySharedVision(2, 1, true);
    EXPECT_TRUE(unit->GetFlags() & kObjSightActive);
    EXPECT_FALSE(unit->GetFlags() & kObjFogged);
    EXPECT_EQ(unit->currentSight, 3);
    SetDiplomacy(2, 1, SV);
    // Taking the vision away undoes both flags: sight is inactive and the unit is fogged again.
    ApplySharedVision(2, 1, false);
    EXPECT_FALSE(unit->GetFlags() & kObjSightActive);
    EXPECT_TRUE(unit->GetFlags() & kObjFogged);
    // An alliance override of its own keeps the object out of it.
    SetDiplomacy(2, 1, 0);
    // The index is the kingdom that would receive the vision, here the local player.
    unit->allianceOverrides[1] = 2;
    ApplySharedVision(2, 1, true);
    EXPECT_FALSE(unit->GetFlags() & kObjSightActive);
    // Without the fog of war only the explored corners are shared.
    unit->allianceOverrides[1] = 0;
    // The override is cleared first, so the setting alone keeps the sight inactive this time.
    session.settings.fogOfWar = 0;
    ApplySharedVision(2, 1, true);
    EXPECT_FALSE(unit->GetFlags() & kObjSightActive);
}

TEST_F(DiplomacyTest, SharedVictoryIsOnTheDiagonal) {
    EXPECT_FALSE(HasSharedVictory(1));
    // The bit is added with OR so that whatever the kingdom's own entry already holds is kept.
    SetDiplomacy(1, 1, GetDiplomacy(1, 1) | kDiploSharedVictory);
    EXPECT_TRUE(HasSharedVictory(1));
    // The shared form needs the bit in the own entries of both kingdoms, and kingdom 2 does not
    // have it yet.
    EXPECT_FALSE(HaveSharedVictory(1, 2));
    SetDiplomacy(2, 2, kDiploSharedVictory);
    EXPECT_TRUE(HaveSharedVictory(1, 2));
}

TEST_F(DiplomacyTest, HostilityDependsOnTheClassAndTheRelation) {
    struct TCase {
        const char* what;
        std::uint16_t classId;
        std::uint32_t flags;
        std::uint32_t relation; // entry (1, owner 2)
        bool hostile;
    };
    // Towers and rescuable units count as hostile unless allied, so a neutral relation is enough.
    // Other buildings and units need a war. The two birds are left out even at war, although they
    // carry the unit flag.
    const TCase cases[] = {
        {"tower, neutral", 40, kObjBuilding, NE, true},
        {"tower, allied", 41, kObjBuilding, AL, false},
        {"bird, at war", 112, kObjUnit, EN, false},
        {"eagle, at war", 119, kObjUnit, EN, false},
        {"building, at war", 50, kObjBuilding, EN, true},
        {"building, neutral", 50, kObjBuilding, NE, false},
        {"unit, at war", 3, kObjUnit, EN, true},
        {"unit, neutral", 3, kObjUnit, NE, false},
        {"rescuable unit, neutral", 3, kObjUnit | kObjRescuable, NE, true},
        {"rescuable unit, allied", 3, kObjUnit | kObjRescuable, AL, false},
        {"neither unit nor building, at war", 80, 0, EN, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetDiplomacy(1, 2, c.relation);
        CClassObject* object = new CClassObject(c.classId, c.flags, 2);
        EXPECT_EQ(IsHostileObject(1, object), c.hostile);
        // The object is made with new for this one case and is not handed to the world, so the
        // test deletes it.
        delete object;
    }
    EXPECT_FALSE(IsHostileObject(1, nullptr));

    // The own entry holds no alliance: the kingdom's own towers and
    // rescuable units are still not its enemies.
    SetDiplomacy(1, 1, 0);
    // The same rows run again with kingdom 1 as the owner. With an own entry of 0, a rule that
    // only looked for an alliance would call the first row's tower hostile.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CClassObject* own = new CClassObject(c.classId, c.flags, 1);
        EXPECT_FALSE(IsHostileObject(1, own));
        delete own;
    }
}

TEST_F(DiplomacyTest, ATrainingDummyIsHostileOnlyToComputerPlayersWhenComplete) {
    CWVisualObject* dummy = Create(133, 10, 10, 2);
    ASSERT_NE(dummy, nullptr);
    // The cast holds only as long as the fixture makes class 133 a CTestBuilding.
    auto* building = static_cast<CTestBuilding*>(dummy);
    EXPECT_FALSE(IsHostileObject(1, dummy));
    // Kingdom 1 becomes a computer player, which is one of the two conditions; the other is the
    // finished building below.
    ai.computerPlayers.insert(1);
    EXPECT_FALSE(IsHostileObject(1, dummy)); // not complete
    building->buildProgress = building->buildTotal;
    EXPECT_TRUE(IsHostileObject(1, dummy));
    // Kingdom 3 was not added to the computer players, so the finished dummy means nothing to it.
    EXPECT_FALSE(IsHostileObject(3, dummy));
}

TEST_F(DiplomacyTest, HostileBuildingsAreTheOnesThatCanBeCaptured) {
    SetDiplomacy(1, 2, EN);
    CClassObject* building = new CClassObject(50, kObjBuilding, 2);
    CClassObject* tower = new CClassObject(39, kObjBuilding, 2);
    CClassObject* unit = new CClassObject(3, kObjUnit, 2);
    EXPECT_TRUE(IsHostileBuilding(1, building));
    EXPECT_TRUE(IsHostileBuilding(1, tower));
    EXPECT_FALSE(IsHostileBuilding(1, unit));
    // The war goes on, so the refusal comes from the object's own answer to the query.
    building->notCapturable = 1;
    EXPECT_FALSE(IsHostileBuilding(1, building));
    SetDiplomacy(1, 2, NE);
    // A neutral tower can still be taken, in line with the wider hostility rule for towers; the
    // alliance set next ends that.
    EXPECT_TRUE(IsHostileBuilding(1, tower));
    SetDiplomacy(1, 2, AL);
    EXPECT_FALSE(IsHostileBuilding(1, tower));
    EXPECT_FALSE(IsHostileBuilding(1, nullptr));
    delete building;
    delete tower;
    delete unit;
}

// A building that records how its area effect is reset and applied.
class CEffectBuilding : public CWVisualObject {
public:
    // The constructor's value decides whether the building claims an area effect. Resets are
    // counted and the arguments of the applications kept, so a test can tell the two steps apart.
    explicit CEffectBuilding(std::uint8_t hasEffect) : effect(hasEffect) {}
    std::uint8_t HasAreaEffect() override { return effect; }
    void ResetAreaEffect() override { ++resets; }
    void ApplyAreaEffect(std::uintptr_t a) override { applied.push_back(a); }

    std::uint8_t effect;
    int resets = 0;
    std::vector<std::uintptr_t> applied;
};

TEST_F(DiplomacyTest, EveryChangeResetsTheBuildingsAndReappliesTheirAreaEffects) {
    // These buildings live on the stack, while the kingdom lists hold pointers to them.
    CEffectBuilding withEffect(1);
    CEffectBuilding without(0);
    CEffectBuilding ofKingdom0(1);
    ASSERT_EQ(AddKingdomObject(&withEffect, 1), 1u);
    ASSERT_EQ(AddKingdomObject(&without, 2), 1u);
    ASSERT_EQ(AddKingdomObject(&ofKingdom0, 0), 1u);

    ChangeDiplomacy(2, 1, NE | WA);
    EXPECT_EQ(withEffect.resets, 1);
    // The reset reaches a building without an effect too; only the application depends on
    // HasAreaEffect.
    EXPECT_EQ(without.resets, 1);
    // Exactly one application, with 1 as its argument.
    EXPECT_EQ(withEffect.applied, std::vector<std::uintptr_t>{1});
    EXPECT_TRUE(without.applied.empty());
    EXPECT_EQ(ofKingdom0.resets, 0); // kingdom 0 holds no buildings with effects
    EXPECT_TRUE(ofKingdom0.applied.empty());

    // The same pass can be run directly, without a change of diplomacy, and adds one more reset
    // and application.
    ReapplyBuildingEffects();
    EXPECT_EQ(withEffect.resets, 2);
    EXPECT_EQ(withEffect.applied.size(), 2u);

    // The lists must let go of the buildings before the locals are destroyed at the end of the
    // test, or they would be left with dangling pointers.
    RemoveKingdomObject(&withEffect, 1);
    RemoveKingdomObject(&without, 2);
    RemoveKingdomObject(&ofKingdom0, 0); // its own kingdom, 0
}

} // namespace
