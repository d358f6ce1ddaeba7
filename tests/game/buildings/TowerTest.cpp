// Towers: the kinds' set-up and missiles, the guard program that shoots one
// missile per attack delay, holding fire, the dead zone of the keep and the
// fire tower, the upgrade to a keep, attacking the ground and a class, the
// menus, and towers saved mid-action that go on identically.
#include "game/buildings/Tower.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "game/buildings/BuildingLists.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/world/GameUtilities.h"
#include "game/units/Missiles.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kFootmanKind = 3;
constexpr std::uint16_t kArcherKind = 4;
// An even number, so that the half damage of the cannon ball and the rocket arrow is a whole 10.
constexpr std::int32_t kTowerAttack = 20;
constexpr std::uint8_t kTowerRange = 6;

// One call of TakeDamage as a target saw it. Because it compares by value, handles included, the
// hits of a run can be checked against those of the same run after loading.
struct THit {
    TObjectHandle victim;
    std::uint16_t kind;
    std::uint16_t amount;
    TObjectHandle attacker;
    bool operator==(const THit&) const = default;
};

// A missile is logged when it is made, so the time is the moment of firing and not of the hit.
struct TShot {
    std::uint16_t kind;
    std::uint32_t time;
    bool operator==(const TShot&) const = default;
};

// A unit that stands in the position hash on its cells and records the
// damage it takes.
class CTarget : public CWVisualObject {
public:
    // Marked as a unit from the start. The list of hits belongs to the fixture and is shared by
    // all targets.
    explicit CTarget(std::vector<THit>* hits) : m_hits(hits) { SetFlags(kObjUnit); }
    std::uint32_t Init(tagObjCreateData* data) override {
        if (CWVisualObject::Init(data) != 0)
            return 1;
        // Entered only once the base class has set up the object, since the entry needs its cell
        // and handle. A target whose set-up failed is not entered.
        Register(true);
        return 0;
    }
    void Done() override {
        // Taken out while the cell and the handle are still valid. The removal uses the present
        // cell, so a target must stay on the cell where it was entered.
        Register(false);
        CWVisualObject::Done();
    }
    std::uint32_t TakeDamage(std::uint16_t kind, std::uint16_t amount, TObjectHandle attacker) override {
        // The damage is noted but no health is taken off, so a target withstands as many shots as
        // a test needs.
        m_hits->push_back(THit{GetHandle(), kind, amount, attacker});
        return 1;
    }

private:
    void Register(bool on) {
        if (on)
            ObjectHash_Insert(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY),
                              GetHandle());
        else
            ObjectHash_Remove(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY),
                              GetHandle());
    }
    // Not owned. The objects are deleted in TearDown, before the fixture and its list are gone.
    std::vector<THit>* m_hits;
};

// The fixture puts its own makers in front of the game's classes: towers and missiles are the real
// ones, but each missile is logged as it is made, while footman and archer become CTarget objects
// that log their damage. Tests then let time run and read the two logs.
class CTowerTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        // The loop relies on the tower kinds having consecutive numbers. The kind is captured by
        // value because the loop variable changes before the maker is called.
        for (std::uint16_t kind = kKindTowerStone; kind <= kKindTowerRocket; ++kind)
            buildings.classes[kind] = [kind] { return ConstructTower(kind); };
        // The wrapper sees every missile of these three kinds, whoever fires it. Tests with
        // several towers have to tell the shots apart by kind or by target.
        for (std::uint16_t kind : {kKindArrow, kKindCannon, kKindRocketArrow})
            units.classes[kind] = [this, kind] {
                CWVisualObject* missile = ConstructMissile(kind);
                shots.push_back(TShot{kind, GetGameTime()});
                lastMissile = missile;
                return missile;
            };
        for (std::uint16_t kind : {kFootmanKind, kArcherKind})
            units.classes[kind] = [this] { return new (std::nothrow) CTarget(&hits); };
        AddKingdom(1);
        AddKingdom(2);
        // One picture of two by two cells serves all tower kinds. A tower at cell 10 thus covers
        // cells 10 and 11, which the distances in the tests build on.
        tagDrawDef* picture = AddTestPicture("t_tower", 1, 1);
        picture->objWidth = 2;
        picture->objHeight = 2;
        for (const char* name : {"arrow", "arrow_big", "cb_metal_shadow", "cb_fire", "trail", "arrow_rocket",
                                 "rocket_trail", "expl64", "expl_small_hole", "expl_small_water"})
            if (!FindDrawDef(name))
                AddTestPicture(name, 1, 1);
        for (const char* name : {"tower_stone2", "tower_stone3"})
            if (!FindMenuDef(name))
                AddMenuDef(name);
        for (std::uint16_t kind = kKindTowerStone; kind <= kKindTowerRocket; ++kind)
            for (std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
                // The copy must be taken before the writes that follow, since TearDown puts these
                // values back from it.
                Keep(kind, block);
                tagRaceDef& part = FindObjectDef(kind, block)->race[0];
                for (tagDrawDef*& p : part.pictures)
                    p = nullptr;
                part.pictures[PIC_CURRENT] = picture;
                part.pictures[PIC_BASE] = picture;
                for (tagSoundDef*& sound : part.sounds)
                    sound = nullptr;
                // The set-up gives every kind the same numbers in both kingdoms, so differences
                // between towers in the tests come from the kind itself.
                part.buildTime = 1000;
                part.health = 300;
                part.attack = kTowerAttack;
                part.range = kTowerRange;
                part.popCount = 0;
                std::memset(part.cost, 0, sizeof part.cost);
            }
        session.settings.gameRunning = 1;
        RunUntil(0);
    }
    void TearDown() override {
        session.settings.gameRunning = 0;
        DeleteAllObjects();
        // A loaded save may have replaced the definitions' lists: only the
        // values the test set are put back.
        for (auto& [key, copy] : m_kept) {
            // Only the first race part is changed in SetUp, and so only that one is put back.
            tagRaceDef& part = FindObjectDef(key.first, key.second)->race[0];
            std::memcpy(part.pictures, copy.pictures, sizeof part.pictures);
            std::memcpy(part.sounds, copy.sounds, sizeof part.sounds);
            std::memcpy(part.cost, copy.cost, sizeof part.cost);
            part.buildTime = copy.buildTime;
            part.health = copy.health;
            part.attack = copy.attack;
            part.range = copy.range;
            part.popCount = copy.popCount;
        }
        // The lists are freed after the objects, in the same order as in ResetWorld.
        FreeBuildingLists();
        CUnitWorldTest::TearDown();
    }
    void Keep(std::uint16_t kind, std::uint8_t block) {
        const auto key = std::make_pair(kind, block);
        // The first copy wins. A second call for the same kind and block would otherwise store the
        // test's values as the ones to put back.
        if (!m_kept.count(key))
            m_kept.emplace(key, FindObjectDef(kind, block)->race[0]);
    }

    CWTower* Tower(std::uint16_t kind, std::int16_t x, std::int16_t y, bool finished = true,
                   std::uint8_t kingdom = 1) {
        auto* tower = dynamic_cast<CWTower*>(Create(kind, x, y, kingdom));
        EXPECT_NE(tower, nullptr);
        // The whole of the work is added in one step, so the tower is finished at the present game
        // time. With finished set to false it stays a building site.
        if (tower && finished)
            tower->AddBuildProgress(tower->buildNeeded);
        return tower;
    }
    CTarget* Enemy(std::int16_t x, std::int16_t y, std::uint16_t kind = kFootmanKind,
                   std::uint8_t kingdom = 2) {
        auto* target = dynamic_cast<CTarget*>(Create(kind, x, y, kingdom));
        EXPECT_NE(target, nullptr);
        return target;
    }
    // Runs until a missile has been fired (true) or `ms` have passed.
    bool RunUntilShot(std::uint32_t ms) {
        // Time runs in single steps and stops with the step in which a missile was made, so the
        // caller finds the tower and the missile just after the shot.
        const std::size_t before = shots.size();
        const std::uint32_t end = m_time + ms;
        while (m_time < end && shots.size() == before)
            Step();
        return shots.size() > before;
    }
    void Give(CWTower& tower, const char* action, const std::vector<std::uint32_t>& entries) {
        tower.UsePower(&Order(action, entries));
    }
    // Takes the world down to the state a saved game is loaded into.
    void ResetWorld() {
        session.settings.gameRunning = 0;
        // The objects go before the position hash is destroyed, because a target takes itself out
        // of the hash when it is done.
        DeleteAllObjects();
        FreeBuildingLists();
        ResetCore();
        DestroyObjectHash();
        ASSERT_TRUE(InitObjectHash());
        InitGameRandom();
        session.settings.gameRunning = 1;
    }
    // The whole world with the definitions, or only its state.
    static std::vector<std::uint8_t> SaveBytes(bool (*chunks)(CSaveWriter&) = SaveWorldChunks) {
        // The plain call includes the definitions, which a load needs. The smaller form is meant
        // for comparing states, where writing the definitions at each step would add nothing.
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(WriteTestSave(chunks, bytes));
        return bytes;
    }

    std::vector<THit> hits;
    std::vector<TShot> shots;
    // Not owned, and good only until the missile is gone. Tests read it right after RunUntilShot,
    // while the missile is still in flight.
    CWVisualObject* lastMissile = nullptr;
    // Keyed by kind and kingdom block.
    std::map<std::pair<std::uint16_t, std::uint8_t>, tagRaceDef> m_kept;
};

// The middle of a cell in pixels: cell 14 gives 14 * 32 + 16 = 464.
constexpr std::int16_t Centre(std::int16_t cell) {
    return static_cast<std::int16_t>(cell * 32 + 16);
}

} // namespace

TEST_F(CTowerTest, EachKindSetsUpAndFiresItsMissileOncePerAttackDelay) {
    struct TCase {
        std::uint16_t kind;
        const char* picture;
        std::uint8_t attackKind;
        std::uint32_t delay;
        std::uint16_t missile;
    } cases[] = {
        {kKindTowerStone, "arrow_big", 1, 1000, kKindArrow},
        {kKindTowerWood, "arrow", 1, 1000, kKindArrow},
        {kKindTowerWood2, "arrow", 1, 1000, kKindArrow},
        {kKindTowerStone2, "cb_metal_shadow", 2, 3000, kKindCannon},
        {kKindTowerRocket, "cb_metal_shadow", 5, 3000, kKindRocketArrow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // The cases share one log, so it is emptied for shots[0] to be the first shot of this
        // case.
        shots.clear();
        CWTower* tower = Tower(c.kind, 10, 10);
        // Five cells from the tower's own cell: inside the range of 6 and outside the dead zone of
        // the cannon towers, so one position suits all kinds.
        CTarget* enemy = Enemy(15, 11);
        ASSERT_TRUE(tower && enemy);
        ASSERT_NE(tower->missileDraw, nullptr);
        EXPECT_STREQ(tower->missileDraw->name, c.picture);
        // For a tower this field holds the kind of attack, the same number that reaches the victim
        // as the kind of damage.
        EXPECT_EQ(tower->movementKind, c.attackKind);
        EXPECT_EQ(tower->GetAttackDelay(), c.delay);
        EXPECT_EQ(tower->missilePeriod, 500);
        EXPECT_EQ(tower->holdFire, 0u);

        // The guard program starts 2000 ms after the tower was finished.
        const std::uint32_t builtAt = m_time;
        // Stops 100 ms short of the start of the guard program, so no program may be there yet.
        RunFor(1900);
        EXPECT_EQ(tower->program, nullptr);
        ASSERT_TRUE(RunUntilShot(10000));
        ASSERT_NE(tower->program, nullptr);
        EXPECT_EQ(tower->program->Kind(), kProgAttack);
        // The guard first waits a full attack delay. The first arrow comes no sooner than 3000 ms
        // after completion, the first cannon ball or rocket no sooner than 5000 ms.
        EXPECT_GE(shots[0].time, builtAt + 2000 + c.delay);
        EXPECT_EQ(shots[0].kind, c.missile);

        auto* missile = dynamic_cast<CWMissile*>(lastMissile);
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->targetX, Centre(15));
        EXPECT_EQ(missile->targetY, Centre(11));
        if (auto* arrow = dynamic_cast<CWArrow*>(missile)) {
            EXPECT_EQ(arrow->launcher, tower->GetHandle());
            // The middle of the two by two cells is the edge between cells 10 and 11, which is 11
            // * 32 = 352.
            EXPECT_EQ(arrow->sourceX, 11 * 32);
            EXPECT_EQ(arrow->sourceY, 11 * 32);
            EXPECT_EQ(arrow->speed, 500);
            ASSERT_NE(arrow->GetCurrentDrawDef(), nullptr);
            EXPECT_STREQ(arrow->GetCurrentDrawDef()->name, c.picture);
        } else if (auto* cannon = dynamic_cast<CWCannon*>(missile)) {
            EXPECT_EQ(cannon->launcher, tower->GetHandle());
            EXPECT_EQ(cannon->sourceX, tower->pixelX + 32);
            // The cannon ball does its full damage around the impact and half by the direct hit,
            // 20 and 10. For the rocket arrow it is the other way round.
            EXPECT_EQ(cannon->directDamage, kTowerAttack / 2);
            EXPECT_EQ(cannon->splashDamage, kTowerAttack);
            EXPECT_EQ(cannon->trail, FindDrawDef("trail"));
            EXPECT_EQ(cannon->trailInterval, 100u);
            EXPECT_EQ(cannon->speed, 250);
            EXPECT_EQ(cannon->period, 25);
        } else if (auto* rocket = dynamic_cast<CWRocketArrow*>(missile)) {
            EXPECT_EQ(rocket->launcher, tower->GetHandle());
            EXPECT_EQ(rocket->directDamage, kTowerAttack);
            EXPECT_EQ(rocket->splashDamage, kTowerAttack / 2);
            EXPECT_EQ(rocket->trail, FindDrawDef("rocket_trail"));
            EXPECT_EQ(rocket->trailInterval, 35u);
            EXPECT_EQ(rocket->speed, kRocketArrowSpeed);
        } else {
            ADD_FAILURE() << "no missile of a tower's kind";
        }

        // Further shots come exactly one attack delay apart.
        ASSERT_TRUE(RunUntilShot(c.delay + 100));
        ASSERT_TRUE(RunUntilShot(c.delay + 100));
        EXPECT_EQ(shots[1].time - shots[0].time, c.delay);
        EXPECT_EQ(shots[2].time - shots[1].time, c.delay);
        DestroyObject(tower);
        DestroyObject(enemy);
        // Missiles still in flight can land before the next case puts new objects on the same
        // cells.
        RunFor(3000);
    }
}

TEST_F(CTowerTest, ArrowsHitWithTheTowersAttackAndNothingOutOfRangeIsShot) {
    CWTower* tower = Tower(kKindTowerWood, 10, 10);
    // The tower covers cells 10 and 11. Cell 19 is therefore just beyond what a range of 6
    // reaches.
    CTarget* far = Enemy(10 + 2 + kTowerRange + 1, 10);
    ASSERT_TRUE(tower && far);
    // The guard would have fired after about 3000 ms, so 8000 ms without a shot is down to the
    // distance.
    EXPECT_FALSE(RunUntilShot(8000));
    CTarget* near = Enemy(14, 10);
    ASSERT_NE(near, nullptr);
    ASSERT_TRUE(RunUntilShot(3000));
    // Leaves the arrow time to land, since the damage is noted on impact and not on firing.
    RunFor(1000);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0], (THit{near->GetHandle(), 1, kTowerAttack, tower->GetHandle()}));
}

TEST_F(CTowerTest, WhatATowerMayShootAt) {
    CWTower* arrows = Tower(kKindTowerWood, 10, 10);
    CWTower* keep = Tower(kKindTowerStone2, 30, 10);
    CWTower* rockets = Tower(kKindTowerRocket, 50, 10);
    ASSERT_TRUE(arrows && keep && rockets);
    struct TCase {
        const char* what;
        // Measured from the tower's own cell, with the wall reaching to offset 1. So 2 is one cell
        // from the wall, 3 is two and 4 is three; the dead zone takes in the first two.
        std::int16_t dx, dy; // from the tower's cell
        std::uint32_t flags;
        std::uint32_t effects;
        bool arrow, cannon; // the keep and the fire tower agree
    } cases[] = {
        {"against the wall", 2, 0, 0, 0, true, false},
        {"two cells off the wall", 3, 1, 0, 0, true, false},
        {"three cells off the wall", 4, 0, 0, 0, true, true},
        {"in the corner of the dead zone", -2, -2, 0, 0, true, false},
        {"out of range", 9, 0, 0, 0, false, false},
        {"dying", 5, 0, kObjDying, 0, false, false},
        {"held inside another", 5, 0, kObjInside, 0, false, false},
        {"cloaked", 5, 0, 0, 0x200, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (CWTower* tower : {arrows, keep, rockets}) {
            // The test lets no time pass, so the towers do not act on their own and one target is
            // there for each question.
            CTarget* enemy = Enemy(static_cast<std::int16_t>(tower->tileX + c.dx),
                                   static_cast<std::int16_t>(tower->tileY + c.dy));
            ASSERT_NE(enemy, nullptr);
            enemy->SetFlags(c.flags);
            enemy->spellEffects = c.effects;
            EXPECT_EQ(tower->CanShootAt(*enemy), tower == arrows ? c.arrow : c.cannon);
            // ShootAt must make the same decision as CanShootAt: it returns 1 when it fires and 0
            // when it refuses.
            EXPECT_EQ(tower->ShootAt(enemy->GetHandle()), tower->CanShootAt(*enemy) ? 1u : 0u);
            // The flags are taken off again so that the target is destroyed like an ordinary unit,
            // not as one already dying or held inside another.
            enemy->ClearFlags(c.flags);
            DestroyObject(enemy);
        }
    }
    // Handle 0 names no object, and the tower refuses it.
    EXPECT_EQ(arrows->ShootAt(0), 0u);
}

TEST_F(CTowerTest, AKeepDoesNotFireAtAUnitStandingAgainstItsWalls) {
    CWTower* keep = Tower(kKindTowerStone2, 10, 10);
    CWTower* arrows = Tower(kKindTowerWood, 40, 10);
    ASSERT_TRUE(keep && arrows);
    // Both enemies touch the wall of their tower. The arrow tower has no dead zone and must fire,
    // which proves that time enough has passed for guards to act.
    ASSERT_TRUE(Enemy(12, 10) && Enemy(42, 10));
    // Long enough for the keep, whose first shot would otherwise be due after about 5000 ms.
    RunFor(10000);
    ASSERT_FALSE(shots.empty());
    for (const TShot& shot : shots)
        EXPECT_EQ(shot.kind, kKindArrow);
}

TEST_F(CTowerTest, HoldingFireIgnoresAttackProgramsUntilAnAttackOrder) {
    CWTower* tower = Tower(kKindTowerStone, 10, 10);
    CTarget* enemy = Enemy(14, 10);
    ASSERT_TRUE(tower && enemy);
    // The tower must be attacking first, so that the hold has a running program to end.
    ASSERT_TRUE(RunUntilShot(5000));

    Give(*tower, "HoldFire", {});
    EXPECT_EQ(tower->holdFire, 1u);
    EXPECT_EQ(tower->program, nullptr);
    // Both forms of attack program are given directly, past the orders. A tower that holds its
    // fire must refuse them in SetProgram itself.
    tower->SetProgram(MakeStationaryAttackProgram(enemy, 0), kProgramPriorityDefault);
    tower->SetProgram(MakeAttackGroundInPlaceProgram(14, 10), kProgramPriorityDefault);
    EXPECT_EQ(tower->program, nullptr);
    // Counted after the hold began; a missile in flight is already in the log and does not change
    // the number.
    const std::size_t fired = shots.size();
    RunFor(2000); // what was in flight lands
    EXPECT_FALSE(RunUntilShot(6000));
    EXPECT_EQ(shots.size(), fired);

    // An explicit attack order clears the hold.
    Give(*tower, "Attack", {Handle(enemy)});
    EXPECT_EQ(tower->holdFire, 0u);
    ASSERT_NE(tower->program, nullptr);
    EXPECT_TRUE(RunUntilShot(3000));

    // The toggle holds and releases; released, the tower guards again.
    Give(*tower, "HoldFire", {});
    EXPECT_EQ(tower->holdFire, 1u);
    EXPECT_FALSE(RunUntilShot(4000));
    Give(*tower, "HoldFire", {});
    EXPECT_EQ(tower->holdFire, 0u);
    // The guard program is there at once after the release, without the 2000 ms wait that follows
    // completion.
    ASSERT_NE(tower->program, nullptr);
    EXPECT_EQ(tower->program->Kind(), kProgAttack);
    EXPECT_TRUE(RunUntilShot(4000));
}

TEST_F(CTowerTest, UpgradedToAKeepTheTowerFiresCannonBallsEveryThreeSeconds) {
    CWTower* tower = Tower(kKindTowerStone, 10, 10);
    ASSERT_TRUE(tower && Enemy(15, 10));
    ASSERT_TRUE(RunUntilShot(5000));
    EXPECT_EQ(shots.back().kind, kKindArrow);

    // The target of the upgrade is set by hand, so that OnUpgradeDone can be called without
    // running the upgrade command.
    tower->pendingUpgrade = FindObjectDef(kKindTowerStone2, 1);
    tower->OnUpgradeDone();
    // The same object changes its class and with it missile picture, attack kind and delay.
    // Pointers and handles to the tower stay good.
    EXPECT_EQ(tower->GetClassId(), kKindTowerStone2);
    ASSERT_NE(tower->missileDraw, nullptr);
    EXPECT_STREQ(tower->missileDraw->name, "cb_metal_shadow");
    EXPECT_EQ(tower->movementKind, 2);
    EXPECT_EQ(tower->GetAttackDelay(), 3000u);
    // A running command keeps its wait; from the next one on, 3000 ms.
    ASSERT_TRUE(RunUntilShot(2000));
    ASSERT_TRUE(RunUntilShot(3100));
    ASSERT_TRUE(RunUntilShot(3100));
    // The first shot may still come from the old wait of 1000 ms. The last two both lie after it,
    // so the distance between them is the new delay.
    const std::size_t n = shots.size();
    EXPECT_EQ(shots[n - 1].kind, kKindCannon);
    EXPECT_EQ(shots[n - 1].time - shots[n - 2].time, 3000u);
}

TEST_F(CTowerTest, AttackingTheGroundShootsAtAMarkerThatGoesWithTheCommand) {
    CWTower* tower = Tower(kKindTowerWood, 10, 10);
    ASSERT_NE(tower, nullptr);
    // Lets the tower pass its first 2000 ms, with no enemy there to shoot at.
    RunFor(3000);
    Give(*tower, "HoldFire", {});
    Give(*tower, "attack_ground", {Point(14, 12)});
    // An order to attack the ground ends the hold, just as an order to attack an object does.
    EXPECT_EQ(tower->holdFire, 0u);
    ASSERT_NE(tower->program, nullptr);
    EXPECT_EQ(tower->program->Kind(), kProgAttackGround);
    ASSERT_NE(tower->currentCmd, nullptr);
    // The command aims at an object even here: a marker placed on the cell. Its handle is kept to
    // see what becomes of the marker.
    const TObjectHandle markerHandle = tower->currentCmd->Handle();
    CWVisualObject* marker = GetObjectByHandle(markerHandle);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetKind(), kKindEnemyGround);
    EXPECT_EQ(marker->kingdom, 1);
    EXPECT_EQ(marker->tileX, 14);
    EXPECT_EQ(marker->tileY, 12);

    ASSERT_TRUE(RunUntilShot(2000));
    auto* arrow = dynamic_cast<CWArrow*>(lastMissile);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->targetX, Centre(14));
    EXPECT_EQ(arrow->targetY, Centre(12));
    // After the shot the command is over and its marker gone. The check asks only that the handle
    // no longer leads to this marker.
    EXPECT_NE(GetObjectByHandle(markerHandle), marker);
    // Then the tower guards again.
    ASSERT_NE(tower->program, nullptr);
    EXPECT_EQ(tower->program->Kind(), kProgAttack);

    // A tower destroyed while it aims at the ground takes its marker along.
    Give(*tower, "attack_ground", {Point(13, 13)});
    ASSERT_NE(tower->currentCmd, nullptr);
    const TObjectHandle second = tower->currentCmd->Handle();
    ASSERT_NE(GetObjectByHandle(second), nullptr);
    DestroyObject(tower);
    // The order was not carried out here, so the marker has to be removed together with the
    // tower's unfinished command.
    EXPECT_EQ(GetObjectByHandle(second), nullptr);
}

TEST_F(CTowerTest, AttackingATypeShootsOnlyObjectsOfThatClass) {
    CWTower* tower = Tower(kKindTowerWood, 10, 10);
    // The footman stands nearer than the archer, so a tower that ignored the class would have a
    // closer target to shoot at.
    CTarget* footman = Enemy(13, 10, kFootmanKind);
    CTarget* archer = Enemy(16, 10, kArcherKind);
    ASSERT_TRUE(tower && footman && archer);
    // The order names one archer, but what is kept is its class, as the filter shows.
    Give(*tower, "attack_type", {Handle(archer)});
    EXPECT_EQ(tower->attackTypeFilter, kArcherKind);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(RunUntilShot(2500));
        ASSERT_NE(lastMissile, nullptr);
        // The log's makers produce nothing but missiles, so the static cast holds for lastMissile.
        EXPECT_EQ(static_cast<CWMissile*>(lastMissile)->targetX, Centre(16));
    }
    // With the archer gone the tower guards again and shoots the footman.
    DestroyObject(archer);
    // Gives the tower time to finish the old program and return to guarding before its next shot
    // is judged.
    RunFor(4000);
    ASSERT_TRUE(RunUntilShot(4000));
    EXPECT_EQ(static_cast<CWMissile*>(lastMissile)->targetX, Centre(13));
    EXPECT_EQ(tower->attackTypeFilter, 0);
}

TEST_F(CTowerTest, MenusFollowTheKindTheHoldAndTheRunningItem) {
    CWTower* wood = Tower(kKindTowerWood, 10, 10);
    CWTower* keep = Tower(kKindTowerStone2, 20, 10);
    CWTower* rockets = Tower(kKindTowerRocket, 30, 10);
    CWTower* unfinished = Tower(kKindTowerStone2, 40, 10, false);
    CWTower* foreign = Tower(kKindTowerStone2, 50, 10, true, 2);
    ASSERT_TRUE(wood && keep && rockets && unfinished && foreign);
    // Kingdom 1 commands its own towers.
    SetDiplomacy(1, 1, kDiploSharedUnits);
    EXPECT_EQ(wood->GetObjectMenuDef(), GetMenuDef(wood->definition, wood->race));
    EXPECT_EQ(keep->GetObjectMenuDef(), FindMenuDef("tower_stone2"));
    // The keep and the fire tower share their menu, and holding fire swaps it for the second one.
    // The wooden tower uses the menu of its definition.
    EXPECT_EQ(rockets->GetObjectMenuDef(), FindMenuDef("tower_stone2"));
    Give(*keep, "HoldFire", {});
    EXPECT_EQ(keep->GetObjectMenuDef(), FindMenuDef("tower_stone3"));
    // Neither a tower still being built nor one of the other kingdom offers a menu.
    EXPECT_EQ(unfinished->GetObjectMenuDef(), nullptr);
    EXPECT_EQ(foreign->GetObjectMenuDef(), nullptr);

    // While an upgrade is made: the stop menu.
    TProgram* upgrade = MakeCreateProgram(kKindTowerStone2, kCmdUpgrade);
    // The running command, not the kind of tower, now decides which menu is shown.
    wood->SetProgram(upgrade, kProgramPriorityDefault);
    ASSERT_NE(wood->currentCmd, nullptr);
    ASSERT_EQ(wood->currentCmd->Id(), kCmdUpgrade);
    EXPECT_EQ(wood->GetObjectMenuDef(), FindMenuDef("menu_stop"));
    // Holding fire does not give up the upgrade.
    Give(*wood, "HoldFire", {});
    // The hold drops attack programs and lets other work go on, so the pointer must still be the
    // same program.
    EXPECT_EQ(wood->program, upgrade);
}

TEST_F(CTowerTest, TheTowerRecordSavesAndLoadsEachKind) {
    for (std::uint16_t kind = kKindTowerStone; kind <= kKindTowerRocket; ++kind) {
        SCOPED_TRACE(kind);
        // The kinds are set ten cells apart, at 4, 14, 24 and so on.
        CWTower* tower = Tower(kind, static_cast<std::int16_t>(4 + (kind - kKindTowerStone) * 10), 10);
        ASSERT_NE(tower, nullptr);
        // Neither value is the one a new tower starts with, 0 and 500, so both can only come from
        // the saved record.
        tower->holdFire = 1;
        tower->missilePeriod = 321;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(WriteTestSave(
            [&](CSaveWriter& w) {
                // The pointer is turned into the base type under which the loader hands objects
                // back as void pointers. Both sides must use the same type for the casts after
                // loading to be valid.
                WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(tower), kSaveTypeGameObject));
                return true;
            },
            bytes));
        // Copied into a string before the tower is destroyed, for comparison with the loaded one.
        const std::string picture = tower->missileDraw->name;
        DestroyObject(tower);

        CTestSaveLoad load(bytes);
        const std::uint32_t id = ReadSaveU32(load.Modules());
        auto* object = static_cast<CTimedObject*>(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject));
        // The loader returns the base type. The dynamic cast then proves that a tower was built
        // for this kind.
        auto* loaded = dynamic_cast<CWTower*>(static_cast<CWVisualObject*>(object));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->missileDraw, nullptr);
        EXPECT_EQ(loaded->missileDraw->name, picture);
        EXPECT_EQ(loaded->missilePeriod, 321);
        EXPECT_EQ(loaded->holdFire, 1u);
        DestroyObject(loaded);
    }
}

TEST_F(CTowerTest, SpoiltTowerRecordsAreRefused) {
    CWTower* tower = Tower(kKindTowerStone, 10, 10);
    ASSERT_NE(tower, nullptr);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(tower), kSaveTypeGameObject));
            return true;
        },
        good));
    DestroyObject(tower);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size));
    // The tower's part: "arrow_big" and its zero, u16 period, u32 hold.
    const std::size_t part = offset + size - 16;
    // Ten bytes take in the closing zero. Both checks make sure the offset is right before the
    // bytes are spoilt.
    ASSERT_EQ(std::memcmp(good.data() + part, "arrow_big", 10), 0);
    ASSERT_EQ(LoadLE16(good.data() + part + 10), 500);

    auto load = [](const std::vector<std::uint8_t>& bytes) {
        CTestSaveLoad loading(bytes);
        const std::uint32_t id = ReadSaveU32(loading.Modules());
        void* object = LoadSavedObject(loading.Modules(), id, kSaveTypeGameObject);
        // What was restored is removed after a good load as well as after a refused one, so
        // nothing stays behind for the next attempt. The pointer is then only compared with null.
        DestroyStrayObjects(loading.GetRestoredObjects(kSaveTypeGameObject));
        return object != nullptr;
    };
    // Trailing blanks are cut from the name.
    {
        std::vector<std::uint8_t> bytes = good;
        // Four blanks replace "_big", which leaves "arrow" once they are cut off, the name of
        // another known picture.
        bytes[part + 5] = ' ';
        bytes[part + 6] = ' ';
        bytes[part + 7] = ' ';
        bytes[part + 8] = ' ';
        EXPECT_TRUE(load(bytes));
    }
    // An unknown picture, and the record cut short anywhere in the tower's
    // part.
    {
        std::vector<std::uint8_t> bytes = good;
        bytes[part] = 'z';
        EXPECT_FALSE(load(bytes));
    }
    // The cuts fall at different places: 1 inside the hold, 4 before it, 6 before the period, 10
    // inside the name, which then has no closing zero, and 16 before the whole part.
    for (std::size_t cut : {1u, 4u, 6u, 10u, 16u}) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes = good;
        // Only the size noted for the chunk is made smaller; the bytes themselves stay in place.
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, 0, static_cast<std::uint32_t>(size - cut));
        EXPECT_FALSE(load(bytes));
    }
}

TEST_F(CTowerTest, TowersSavedMidActionGoOnIdentically) {
    CWTower* keep = Tower(kKindTowerStone2, 10, 10);
    CWTower* wood = Tower(kKindTowerWood, 30, 10);
    // No enemy stands in this tower's range, so it fires at the ground alone and its marker is
    // part of what must be saved.
    CWTower* ground = Tower(kKindTowerRocket, 30, 30);
    ASSERT_TRUE(keep && wood && ground);
    ASSERT_TRUE(Enemy(15, 12) && Enemy(34, 11) && Enemy(17, 10));
    // Each kind of missile has flown once before the save: a trail picture
    // takes its frame count from its first use.
    RunFor(4000);
    Give(*ground, "attack_ground", {Point(35, 33)});
    RunFor(4000);
    Give(*wood, "HoldFire", {});
    // The uneven times put the towers at different points of their waits when the world is saved.
    RunFor(1234);
    Give(*wood, "HoldFire", {});
    Give(*ground, "attack_ground", {Point(33, 35)});
    RunFor(321);
    ASSERT_NE(ground->currentCmd, nullptr);
    // The save must catch the tower while it still aims, with the marker on the map.
    ASSERT_EQ(ground->currentCmd->Id(), kCmdAttackGround);

    const std::vector<std::uint8_t> bytes = SaveBytes();
    const std::uint32_t savedAt = m_time;
    std::vector<std::vector<std::uint8_t>> states;
    // Emptied so that the logs hold just what happens after the save, which is what the second run
    // can repeat.
    hits.clear();
    shots.clear();
    // Forty steps of 250 ms cover 10000 ms, several attack delays of each tower. The state is kept
    // after every step, so a difference can be traced to the step where it starts.
    for (int i = 0; i < 40; ++i) {
        RunFor(250);
        states.push_back(SaveBytes(SaveWorldStateChunks));
    }
    const std::vector<THit> expectedHits = hits;
    const std::vector<TShot> expectedShots = shots;
    // Makes sure that there was shooting to compare; two empty logs would also be equal.
    ASSERT_GE(expectedShots.size(), 6u);

    ResetWorld();
    {
        CTestSaveLoad load(bytes);
        ASSERT_TRUE(load.IsOpen());
        ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    }
    // Saving the freshly loaded world must give the same bytes, which shows that nothing was lost
    // before time moves on.
    EXPECT_EQ(SaveBytes(), bytes);
    // The fixture's own clock ran on during the first run and is not part of the save, so it is
    // set back by hand.
    m_time = savedAt;
    hits.clear();
    shots.clear();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        RunFor(250);
        // Stops at the first differing step, since later ones would follow from it. Comparing
        // inside ASSERT_TRUE keeps the byte vectors out of the failure message.
        ASSERT_TRUE(SaveBytes(SaveWorldStateChunks) == states[i]) << "the state after step " << i;
    }
    // The hits contain handles, so this also requires the loaded objects to have kept theirs.
    EXPECT_EQ(hits, expectedHits);
    EXPECT_EQ(shots, expectedShots);
}
