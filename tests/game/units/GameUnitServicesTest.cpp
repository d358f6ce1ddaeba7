// The services that a running game installs for the object core: missiles
// made by kind through the factory's constructor, the spell facts from the
// spell table, and the units' default action.
#include "game/units/GameUnitServices.h"

#include "game/objects/core/UnitServices.h"
#include "game/units/Cow.h"
#include "game/units/Creatures.h"
#include "game/units/CrusadeAnchor.h"
#include "game/units/Eagle.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Lightning.h"
#include "game/units/Magic.h"
#include "game/units/Missiles.h"
#include "game/units/Soldiers.h"
#include "game/units/Ninja.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"
#include "game/units/Whirlpool.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <utility>

namespace {

class GameUnitServicesTest : public CObjectWorldTest {
protected:
    void TearDown() override {
        StopUnitServices();
        CObjectWorldTest::TearDown();
    }
};

TEST_F(GameUnitServicesTest, MissileKindsAreMadeAndSpellFactsComeFromTheTable) {
    ASSERT_TRUE(StartUnitServices());
    CUnitServices& services = GetUnitServices();
    for (std::uint16_t kind : {kKindArrow, kKindCannon, kKindFireRain, kKindBolt, kKindFlameBolt,
                               kKindFreezeBolt, kKindFlameBall, kKindRocketArrow}) {
        SCOPED_TRACE(kind);
        CWVisualObject* made = services.ConstructObject(kind);
        ASSERT_NE(made, nullptr);
        delete made;
    }
    // Every unit kind of the table is a unit of a class of its own; kinds
    // of other owners and kinds without a class (the samurai, 9) are not
    // made here.
    for (std::uint16_t kind = 1; kind <= 38; ++kind) {
        if (kind == 9)
            continue;
        SCOPED_TRACE(kind);
        CWVisualObject* made = services.ConstructObject(kind);
        ASSERT_NE(AsUnit(made), nullptr);
        EXPECT_NE(typeid(*made), typeid(CWUnit));
        delete made;
    }
    for (std::uint16_t kind : {9, 39, 44, 82, 111})
        EXPECT_EQ(services.ConstructObject(kind), nullptr) << kind;
    // The kinds with a class of their own get it.
    for (std::uint16_t kind : {4, 18, 25, 136}) {
        SCOPED_TRACE(kind);
        CWVisualObject* made = services.ConstructObject(kind);
        CWVisualObject* own = ConstructSoldierClass(kind);
        ASSERT_TRUE(made && own);
        EXPECT_EQ(typeid(*made), typeid(*own));
        delete made;
        delete own;
    }
    // The creatures are made by their own classes, the animals outside the
    // unit table included.
    const std::pair<std::uint16_t, bool (*)(CWVisualObject*)> creatures[] = {
        {kKindNinja, [](CWVisualObject* o) { return dynamic_cast<CWNinja*>(o) != nullptr; }},
        {kKindCow, [](CWVisualObject* o) { return dynamic_cast<CWCow*>(o) != nullptr; }},
        {kKindEagle, [](CWVisualObject* o) { return dynamic_cast<CWEagle*>(o) != nullptr; }},
    };
    // The spell objects and the crusade anchor too.
    const std::pair<std::uint16_t, bool (*)(CWVisualObject*)> spellObjects[] = {
        {101, [](CWVisualObject* o) { return dynamic_cast<CWLightning*>(o) != nullptr; }},
        {105, [](CWVisualObject* o) { return dynamic_cast<CWMagic*>(o) != nullptr; }},
        {130, [](CWVisualObject* o) { return dynamic_cast<CWWhirlpool*>(o) != nullptr; }},
        {116, [](CWVisualObject* o) { return dynamic_cast<CWCrusadeanchor*>(o) != nullptr; }},
    };
    for (const auto& [kind, isItsClass] : creatures) {
        SCOPED_TRACE(kind);
        CWVisualObject* made = services.ConstructObject(kind);
        EXPECT_TRUE(isItsClass(made));
        delete made;
    }
    for (const auto& [kind, isItsClass] : spellObjects) {
        SCOPED_TRACE(kind);
        CWVisualObject* made = services.ConstructObject(kind);
        EXPECT_TRUE(isItsClass(made));
        delete made;
    }
    // The crusader reaches the anchor through its seam.
    EXPECT_NE(dynamic_cast<CCrusadeAnchorServices*>(&GetCrusadeServices()), nullptr);

    EXPECT_EQ(services.FindSpell("spell_curse"), 20);
    EXPECT_EQ(services.FindSpell("spell_unknown"), kNoSpell);
    EXPECT_EQ(services.FindSpell(nullptr), kNoSpell);
    EXPECT_EQ(services.GetSpellRange(11, nullptr), 1024);
    EXPECT_EQ(services.GetSpellManaCost(0, nullptr), 100);
    EXPECT_TRUE(services.CanCastSpellAt(0, 5, 5));
    EXPECT_FALSE(services.CanCastSpellAt(21, 5, 5));

    // An object of no unit class has no default action.
    CWSoundObject plain;
    std::uint16_t kind = 7;
    std::uint16_t target = 7;
    EXPECT_FALSE(services.GetDefaultAction(plain, 0, kind, target));
}

TEST_F(GameUnitServicesTest, StoppingPutsTheDefaultsBackAndEndsWaitingFireRain) {
    ASSERT_TRUE(StartUnitServices());
    ASSERT_NE(CWFireRainSpell::Create(320u | (320u << 16), 3), nullptr);
    EXPECT_EQ(GetFireRainSpellCount(), 1u);
    StopUnitServices();
    EXPECT_EQ(GetFireRainSpellCount(), 0u);
    EXPECT_EQ(GetUnitServices().ConstructObject(kKindArrow), nullptr);
    EXPECT_EQ(GetUnitServices().FindSpell("spell_curse"), kNoSpell);
    EXPECT_EQ(dynamic_cast<CCrusadeAnchorServices*>(&GetCrusadeServices()), nullptr);
}

} // namespace
