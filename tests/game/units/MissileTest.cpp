// Missiles: the creation records their launchers fill; the flight line
// (heading, velocity, direction frame, flight time) with its exact angles;
// flights on the shared tick sources that end on their target, at the map's
// edge or on their launch point; the locked target of the arrow and its
// overshoot; explosions, their kinds and impacts; the height arc; the flame
// ball, the freeze bolt and the fire rain; missiles saved in flight and
// loaded that land at the same tick and cell; spoilt saved records.
#include "game/units/Missiles.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The common part of every record: class "animation" at the source's tile,
// no kingdom, race or handle, and the flight line and pace.
void ExpectCommon(const tagMissileCreateData& r, std::int16_t sx, std::int16_t sy, std::int16_t tx,
                  std::int16_t ty, WORD speed, WORD period) {
    EXPECT_EQ(r.classId, 82);
    EXPECT_EQ(r.x, sx / 32);
    EXPECT_EQ(r.y, sy / 32);
    EXPECT_EQ(r.owner, 0);
    EXPECT_EQ(r.race, 0);
    EXPECT_EQ(r.number, 0xFFFF);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.sourceX, sx);
    EXPECT_EQ(r.sourceY, sy);
    EXPECT_EQ(r.targetX, tx);
    EXPECT_EQ(r.targetY, ty);
    EXPECT_EQ(r.speed, speed);
    EXPECT_EQ(r.period, period);
}

TEST(MissileDataTest, CommonRecordTakesTheSourceTileAndSize68) {
    tagMissileCreateData r;
    std::memset(static_cast<void*>(&r), 0xEE, sizeof r);
    MakeMissileData(r, 100, 70, -40, 900, kFireRainSpeed, kFireRainPeriod);
    EXPECT_EQ(r.size, 68);
    ExpectCommon(r, 100, 70, -40, 900, 400, 30);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 2);
    // A source left of the map's edge: signed division toward zero.
    MakeMissileData(r, -40, 31, 0, 0, 1, 2);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, 0);
}

TEST(MissileDataTest, KindMakersWriteTheirPaceSizeAndFields) {
    tagDrawDef* const trail = reinterpret_cast<tagDrawDef*>(0x1000);

    tagArrowCreateData arrow;
    arrow.image = "stale";
    MakeArrowData(arrow, 64, 96, 320, 32, 600, 17, "arrow_big");
    EXPECT_EQ(arrow.size, 74);
    ExpectCommon(arrow, 64, 96, 320, 32, 600, 75);
    EXPECT_EQ(arrow.launcher, 17);
    EXPECT_STREQ(arrow.image, "arrow_big");

    tagRocketArrowCreateData rocket;
    rocket.directDamage = 99;
    rocket.trail = trail;
    MakeRocketArrowData(rocket, 10, 20, 30, 40, 5);
    EXPECT_EQ(rocket.size, 88);
    ExpectCommon(rocket, 10, 20, 30, 40, 400, 35);
    EXPECT_EQ(rocket.launcher, 5);
    // What the caller fills starts empty.
    EXPECT_EQ(rocket.directDamage, 0);
    EXPECT_EQ(rocket.trail, nullptr);
    EXPECT_EQ(rocket.image, nullptr);

    tagCannonCreateData cannon;
    cannon.arc = 7;
    MakeCannonData(cannon, 1, 2, 3, 4, 6);
    EXPECT_EQ(cannon.size, 96);
    ExpectCommon(cannon, 1, 2, 3, 4, 100, 5);
    EXPECT_EQ(cannon.launcher, 6);
    EXPECT_EQ(cannon.arc, 0);
    EXPECT_EQ(cannon.ballImage, nullptr);

    tagBoltCreateData bolt;
    bolt.damage = 3;
    MakeBoltData(bolt, 5, 6, 7, 8, 9);
    EXPECT_EQ(bolt.size, 88);
    ExpectCommon(bolt, 5, 6, 7, 8, 100, 5);
    EXPECT_EQ(bolt.launcher, 9);
    EXPECT_EQ(bolt.damage, 0);

    tagFlameBoltCreateData flameBolt;
    MakeFlameBoltData(flameBolt, 48, 48, 200, 10, 500, 12, "flame_bolt", 3, 100);
    EXPECT_EQ(flameBolt.size, 80);
    ExpectCommon(flameBolt, 48, 48, 200, 10, 500, 500);
    EXPECT_EQ(flameBolt.launcher, 12);
    EXPECT_STREQ(flameBolt.image, "flame_bolt");
    EXPECT_EQ(flameBolt.drawMode, 3);
    EXPECT_EQ(flameBolt.drawLevel, 100u);

    tagFlameBallCreateData flameBall;
    MakeFlameBallData(flameBall, 0, 0, 640, 320, 250, 2, "flame_ball", trail, 1, 50, 120);
    EXPECT_EQ(flameBall.size, 88);
    ExpectCommon(flameBall, 0, 0, 640, 320, 250, 40);
    EXPECT_EQ(flameBall.launcher, 2);
    EXPECT_STREQ(flameBall.image, "flame_ball");
    EXPECT_EQ(flameBall.trail, trail);
    EXPECT_EQ(flameBall.drawMode, 1);
    EXPECT_EQ(flameBall.drawLevel, 50u);
    EXPECT_EQ(flameBall.trailInterval, 120u);
}

// A freeze bolt falls onto its target from 500 pixels above; near the map's
// top it starts at y 0.
TEST(MissileDataTest, FreezeBoltStartsAboveItsTargetClampedAtTheTop) {
    struct {
        std::int16_t targetY;
        std::int16_t sourceY;
    } const cases[] = {{900, 400}, {501, 1}, {500, 0}, {120, 0}, {0, 0}};
    for (const auto& c : cases) {
        tagFreezeBoltCreateData r;
        MakeFreezeBoltData(r, 300, c.targetY, 300, 4, "freeze_bolt", nullptr, 2, 9, 80);
        EXPECT_EQ(r.size, 88);
        ExpectCommon(r, 300, c.sourceY, 300, c.targetY, 300, 300);
        EXPECT_EQ(r.launcher, 4);
        EXPECT_EQ(r.trailInterval, 80u);
    }
}

// ---- The flight line ----

TEST(MissileLineTest, HeadingVelocityAndFrameOfTheMainDirections) {
    struct {
        std::int32_t dx, dy;
        std::int16_t heading, vx, vy;
        std::int32_t frame;
    } const cases[] = {
        {0, 100, 0, 0, 500, 12},      // straight down: angle 0
        {100, 0, 90, 500, 0, 6},      // right
        {0, -100, 180, 0, -500, 0},   // up: the whole half turn
        {-100, 0, -90, -500, 0, 18},  // left
        {0, 0, 0, 0, 500, 12},        // no line: the angle 0
        {300, 400, 36, 300, 400, 10}, // 3-4-5: exact velocities
        {-300, -400, -143, -300, -400, 22},
        {1, 1, 45, 353, 353, 9}, // 500 / sqrt 2 = 353.55
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        std::int16_t heading = -1, vx = -1, vy = -1;
        GetMissileHeading(c.dx, c.dy, 500, heading, vx, vy);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(vx, c.vx);
        EXPECT_EQ(vy, c.vy);
        EXPECT_EQ(GetMissileDirectionFrame(c.dx, c.dy), c.frame);
    }
}

// The angles are computed without the C library's trigonometry; they agree
// with it wherever a truncation is not on a knife's edge.
TEST(MissileLineTest, ExactAnglesAgreeWithTheLibraryOnAGrid) {
    int compared = 0;
    for (std::int32_t dx = -40; dx <= 40; dx += 3) {
        for (std::int32_t dy = -40; dy <= 40; dy += 7) {
            const double theta = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
            const double heading = theta * 57.297469361769856;
            const double frame = 24 - (theta + 3.141593) * 57.29577319531843 * 0.06666666666666667 + 0.5;
            // Skip values within a hair of a whole number.
            if (std::fabs(heading - std::trunc(heading)) < 1e-9 ||
                std::fabs(frame - std::trunc(frame)) < 1e-9)
                continue;
            std::int16_t h = 0, vx = 0, vy = 0;
            GetMissileHeading(dx, dy, 400, h, vx, vy);
            EXPECT_EQ(h, static_cast<std::int16_t>(heading)) << dx << "," << dy;
            EXPECT_EQ(GetMissileDirectionFrame(dx, dy), (static_cast<std::int32_t>(frame) & 255) % 24)
                << dx << "," << dy;
            // Velocities: the whole part of the exact value.
            const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (r > 0) {
                EXPECT_NEAR(vx, 400.0 * dx / r, 1.0);
                EXPECT_NEAR(vy, 400.0 * dy / r, 1.0);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 200);
}

// ---- Missiles in a world ----

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kWoodTowerKind = 40; // a wooden class
constexpr std::uint16_t kKeepKind = 44;      // a building of 2 x 2 cells
constexpr std::uint16_t kBridgeKind = 64;    // a bridge piece, 3 x 3 cells here
constexpr std::uint16_t kMissileKinds[] = {kKindArrow,     kKindCannon,     kKindFireRain,  kKindBolt,
                                           kKindFlameBolt, kKindFreezeBolt, kKindFlameBall, kKindRocketArrow};

struct THit {
    TObjectHandle victim;
    std::uint16_t kind;
    std::uint16_t amount;
    TObjectHandle attacker;
    bool operator==(const THit&) const = default;
};

// A unit or building that stands in the position hash on its cells and
// records the damage it takes.
class CTarget : public CWVisualObject {
public:
    CTarget(std::uint32_t flags, std::int16_t size, std::vector<THit>* hits) : m_hits(hits) {
        SetFlags(flags);
        width = length = size;
    }
    std::uint32_t Init(tagObjCreateData* data) override {
        if (CWVisualObject::Init(data) != 0)
            return 1;
        Register(true);
        return 0;
    }
    void Done() override {
        Register(false);
        CWVisualObject::Done();
    }
    std::uint32_t Load(CSaveReader& reader) override {
        // The hash comes back with its own chunk.
        return CWVisualObject::Load(reader);
    }
    std::uint32_t TakeDamage(std::uint16_t kind, std::uint16_t amount, TObjectHandle attacker) override {
        m_hits->push_back(THit{GetHandle(), kind, amount, attacker});
        return 1;
    }
    std::uint32_t GetAttack() override { return attackValue; }
    void MoveTo(std::int16_t x, std::int16_t y) {
        Register(false);
        SetTilePosition(x, y, 0);
        Register(true);
    }

    std::uint32_t attackValue = 7;

private:
    void Register(bool on) {
        for (std::int16_t y = tileY; y < tileY + length; ++y)
            for (std::int16_t x = tileX; x < tileX + width; ++x) {
                if (on)
                    ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                      GetHandle());
                else
                    ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                      GetHandle());
            }
    }
    std::vector<THit>* m_hits;
};

constexpr std::int16_t Centre(std::int16_t cell) {
    return static_cast<std::int16_t>(cell * 32 + 16);
}

class MissileTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
        session.settings.fogOfWar = 0;
        session.settings.gameRunning = 1;
        for (std::uint16_t kind : kMissileKinds)
            units.classes[kind] = [kind] { return ConstructMissile(kind); };
        units.classes[kUnitKind] = [this] { return new (std::nothrow) CTarget(kObjUnit, 1, &hits); };
        buildings.classes[kWoodTowerKind] = [this] {
            return new (std::nothrow) CTarget(kObjBuilding, 1, &hits);
        };
        buildings.classes[kKeepKind] = [this] { return new (std::nothrow) CTarget(kObjBuilding, 2, &hits); };
        buildings.classes[kBridgeKind] = [this] {
            return new (std::nothrow) CTarget(kObjBuilding, 3, &hits);
        };
        AddTestPicture("t_arrow", 24, 1);
        AddTestPicture("t_ball", 4, 1, 10);
        AddTestPicture("t_shadow", 1, 1);
        AddTestPicture("t_trail", 1, 1);
        AddTestPicture("t_flame", 4, 1, 10);
        AddTestPicture("t_still", 4, 1, 0);
        for (const char* name :
             {"expl64", "expl_small_hole", "expl_small_water", "flame_bolt_expl", "freeze_bolt_expl"})
            if (!FindDrawDef(name))
                AddTestPicture(name, 1, 1);
        AddKingdom(1);
        AddKingdom(2);
        AddKingdom(3);
        Advance(1000);
    }
    void TearDown() override {
        // At the end of a game the objects go in any order: a missile must
        // then leave its companion alone.
        session.settings.gameRunning = 0;
        DeleteAllObjects();
        CObjectWorldTest::TearDown();
        DestroyObjectHash();
    }

    // Runs the game in steps of 5 ms up to `end`.
    void Advance(std::uint32_t end) {
        while (m_time < end) {
            m_time += 5;
            RunUntil(m_time);
        }
    }
    // Takes the world down to the state a saved game is loaded into.
    void ResetWorld() {
        session.settings.gameRunning = 0;
        DeleteAllObjects();
        ResetCore();
        DestroyObjectHash();
        ASSERT_TRUE(InitObjectHash());
        InitGameRandom();
        session.settings.gameRunning = 1;
    }
    CTarget* Unit(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        return dynamic_cast<CTarget*>(Create(kUnitKind, x, y, kingdom));
    }

    // Every object on the map of a kind (animations: of a draw definition).
    static std::vector<CWVisualObject*> Objects(std::uint16_t kind, const char* drawDef = nullptr) {
        std::vector<CWVisualObject*> found;
        for (int i = 0; i < GetMapBlockCount(); ++i)
            for (CWVisualObject* o = GetMapBlock(i)->head; o; o = o->blockNext) {
                if (o->GetKind() != kind)
                    continue;
                if (drawDef) {
                    const auto* animation = dynamic_cast<const CWAnimation*>(o);
                    if (!animation || !animation->GetAnimationDrawDef() ||
                        std::strcmp(animation->GetAnimationDrawDef()->name, drawDef) != 0)
                        continue;
                }
                found.push_back(o);
            }
        return found;
    }
    // True while the missile is on the map (by address, never touched).
    static bool Flying(const CWVisualObject* missile, std::uint16_t kind) {
        for (CWVisualObject* o : Objects(kind))
            if (o == missile)
                return true;
        return false;
    }

    CWArrow* Arrow(std::int16_t sx, std::int16_t sy, std::int16_t tx, std::int16_t ty,
                   TObjectHandle launcher) {
        tagArrowCreateData r;
        MakeArrowData(r, sx, sy, tx, ty, 500, launcher, "t_arrow");
        return dynamic_cast<CWArrow*>(CreateObject(kKindArrow, &r, 0));
    }
    CWCannon* Cannon(std::int16_t sx, std::int16_t sy, std::int16_t tx, std::int16_t ty,
                     TObjectHandle launcher) {
        tagCannonCreateData r;
        MakeCannonData(r, sx, sy, tx, ty, launcher);
        r.ballImage = "t_ball";
        r.image = "t_shadow";
        r.trail = FindDrawDef("t_trail");
        r.arc = 192;
        r.startHeight = 48;
        r.directDamage = 90;
        r.splashDamage = 45;
        r.trailInterval = 80;
        return dynamic_cast<CWCannon*>(CreateObject(kKindCannon, &r, 0));
    }
    CWBolt* Bolt(std::int16_t sx, std::int16_t sy, std::int16_t tx, std::int16_t ty, TObjectHandle launcher) {
        tagBoltCreateData r;
        MakeBoltData(r, sx, sy, tx, ty, launcher);
        r.boltImage = "t_ball";
        r.image = "t_shadow";
        r.arc = 64;
        r.startHeight = 24;
        r.damage = 33;
        return dynamic_cast<CWBolt*>(CreateObject(kKindBolt, &r, 0));
    }
    static void Water(std::int16_t x, std::int16_t y) {
        TMapCell* cell = GetMapCell(x, y);
        cell->word = (cell->word & ~kCellLayerMask) | 0x40000;
    }

    std::vector<THit> hits;
    std::uint32_t m_time = 0;
};

TEST_F(MissileTest, AnArrowFliesItsLineAndHitsTheUnitItLockedOn) {
    CTarget* archer = Unit(3, 3);
    CTarget* victim = Unit(9, 3, 2);
    ASSERT_TRUE(archer && victim);
    archer->attackValue = 12;
    CWArrow* arrow = Arrow(100, 100, Centre(9), Centre(3), archer->GetHandle());
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->depth, kMissileDepth);
    EXPECT_EQ(arrow->attack, 12);
    EXPECT_EQ(arrow->lockedTarget, victim->GetHandle());
    // dx 204, dy 12: 204 pixels (the root truncated) at 500 per second.
    EXPECT_EQ(arrow->flightDuration, 408u);
    EXPECT_EQ(arrow->period, kArrowPeriod);
    EXPECT_EQ(arrow->pixelX, 100);
    const std::uint32_t start = arrow->startTime;
    ASSERT_GT(start, 0u);

    Advance(start + 150);
    ASSERT_TRUE(Flying(arrow, kKindArrow));
    EXPECT_EQ(arrow->pixelX, 100 + arrow->velocityX * 150 / 1000);
    EXPECT_EQ(arrow->tileX, arrow->pixelX / 32);
    // The last step before the flight time is over, then the arrival.
    Advance(start + 375);
    EXPECT_TRUE(Flying(arrow, kKindArrow));
    EXPECT_TRUE(hits.empty());
    Advance(start + 450);
    EXPECT_FALSE(Flying(arrow, kKindArrow));
    EXPECT_EQ(hits, (std::vector<THit>{{victim->GetHandle(), 1, 12, archer->GetHandle()}}));
}

// The locked target is hit wherever it went; another object now on the
// target's cell is not.
TEST_F(MissileTest, ALockedTargetThatMovedIsStillHit) {
    CTarget* victim = Unit(9, 3, 2);
    ASSERT_NE(victim, nullptr);
    CWArrow* arrow = Arrow(100, 100, Centre(9), Centre(3), 0);
    ASSERT_NE(arrow, nullptr);
    victim->MoveTo(12, 8);
    CTarget* other = Unit(9, 3, 2);
    ASSERT_NE(other, nullptr);
    Advance(arrow->GetArrivalTime() + kArrowPeriod);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].victim, victim->GetHandle());
    EXPECT_EQ(hits[0].attacker, 0);
}

// A shot at a soldier on a bridge strikes the soldier; one whose soldier has
// gone by the time it lands finds only the bridge, which nobody aims at, and
// flies on without effect: the bridge is not worn away under the fight.
TEST_F(MissileTest, ShotsAtSoldiersOnABridgeNeverStrikeTheBridge) {
    CWVisualObject* bridge = Create(kBridgeKind, 8, 2, 0);
    ASSERT_NE(bridge, nullptr);
    CTarget* soldier = Unit(9, 3, 2);
    ASSERT_NE(soldier, nullptr);
    CWArrow* first = Arrow(100, 100, Centre(9), Centre(3), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lockedTarget, soldier->GetHandle());
    Advance(first->GetArrivalTime() + kArrowPeriod);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].victim, soldier->GetHandle());

    hits.clear();
    CWArrow* second = Arrow(100, 100, Centre(9), Centre(3), 0);
    ASSERT_NE(second, nullptr);
    DestroyObject(soldier);
    Advance(second->GetArrivalTime() + kArrowPeriod);
    ASSERT_TRUE(Flying(second, kKindArrow));
    EXPECT_EQ(second->missed, 1u);
    CWArrow* third = Arrow(100, 100, Centre(10), Centre(4), 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->lockedTarget, 0);
    Advance(third->GetArrivalTime() + 1000);
    EXPECT_TRUE(hits.empty()) << "the bridge took " << hits.size() << " hits";
}

// An arrow that finds nothing flies on for 500 ms past its target, then ends
// without effect.
TEST_F(MissileTest, AnArrowThatFindsNothingOvershootsAndEnds) {
    CWArrow* arrow = Arrow(100, 100, 400, 100, 0);
    ASSERT_NE(arrow, nullptr);
    const std::uint32_t start = arrow->startTime;
    EXPECT_EQ(arrow->flightDuration, 600u);
    Advance(start + 600);
    ASSERT_TRUE(Flying(arrow, kKindArrow));
    EXPECT_EQ(arrow->missed, 1u);
    EXPECT_EQ(arrow->flightDuration, 1100u);
    Advance(start + 1050);
    ASSERT_TRUE(Flying(arrow, kKindArrow));
    EXPECT_GT(arrow->pixelX, 400);
    Advance(start + 1125);
    EXPECT_FALSE(Flying(arrow, kKindArrow));
    EXPECT_TRUE(hits.empty());
}

// A line that leaves the map ends there; the arrow's miss then ends it at
// the next step.
TEST_F(MissileTest, AMissileLeavingTheMapArrivesAtOnce) {
    const std::int16_t edge = kTestMapSize * 32;
    CWArrow* arrow =
        Arrow(static_cast<std::int16_t>(edge - 40), 100, static_cast<std::int16_t>(edge + 400), 100, 0);
    ASSERT_NE(arrow, nullptr);
    const std::uint32_t start = arrow->startTime;
    EXPECT_EQ(arrow->flightDuration, 880u);
    Advance(start + 2 * kArrowPeriod);
    EXPECT_EQ(arrow->missed, 1u);
    Advance(start + 3 * kArrowPeriod);
    EXPECT_FALSE(Flying(arrow, kKindArrow));

    CWCannon* ball =
        Cannon(static_cast<std::int16_t>(edge - 8), 200, static_cast<std::int16_t>(edge + 300), 200, 0);
    ASSERT_NE(ball, nullptr);
    Advance(ball->startTime + 100);
    EXPECT_FALSE(Flying(ball, kKindCannon));
    // Off the map nothing explodes.
    EXPECT_TRUE(Objects(kKindAnimation, "expl_small_hole").empty());
    EXPECT_TRUE(hits.empty());
}

// Source equal to target: no flight time, no arc (no division by 0); the
// first step arrives.
TEST_F(MissileTest, AMissileAimedAtItsOwnPointArrivesAtTheFirstStep) {
    CTarget* victim = Unit(10, 10, 2);
    ASSERT_NE(victim, nullptr);
    CWCannon* ball = Cannon(Centre(10), Centre(10), Centre(10), Centre(10), 0);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->flightDuration, 0u);
    EXPECT_EQ(ball->arcA, 0.0);
    EXPECT_EQ(ball->arcB, 0.0);
    EXPECT_EQ(ball->ArcHeight(0), 48);
    Advance(ball->startTime + kCannonPeriod);
    EXPECT_FALSE(Flying(ball, kKindCannon));
    EXPECT_EQ(hits, (std::vector<THit>{{victim->GetHandle(), 2, 90, 0}}));
}

// A speed of 0 gives no flight time instead of a division by 0; a step
// period of 0 would never tick, so such a missile is refused.
TEST_F(MissileTest, SpeedZeroArrivesAtOnceAndPeriodZeroIsRefused) {
    tagArrowCreateData r;
    MakeArrowData(r, 100, 100, 300, 300, 0, 0, "t_arrow");
    auto* still = dynamic_cast<CWArrow*>(CreateObject(kKindArrow, &r, 0));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->flightDuration, 0u);
    EXPECT_EQ(still->velocityX, 0);
    Advance(still->startTime + kArrowPeriod);
    EXPECT_EQ(still->missed, 1u);

    tagFlameBoltCreateData bolt;
    MakeFlameBoltData(bolt, 100, 100, 300, 300, 0, 0, "t_flame", 3, 100);
    EXPECT_EQ(CreateObject(kKindFlameBolt, &bolt, 0), nullptr);
    // A record of the wrong kind is too short and refused too.
    tagMissileCreateData plain;
    MakeMissileData(plain, 100, 100, 300, 300, 400, 30);
    EXPECT_EQ(CreateObject(kKindCannon, &plain, 0), nullptr);
    EXPECT_TRUE(Objects(kKindCannon).empty());
}

// Two arrows on one tick source end in the same sweep: each destroys itself
// in its own handler and the sweep goes on to the other.
TEST_F(MissileTest, MissilesThatEndInTheSameSweepBothStrike) {
    CTarget* a = Unit(6, 3, 2);
    CTarget* b = Unit(6, 9, 2);
    ASSERT_TRUE(a && b);
    CWArrow* first = Arrow(Centre(2), Centre(3), Centre(6), Centre(3), 0);
    CWArrow* second = Arrow(Centre(2), Centre(9), Centre(6), Centre(9), 0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetArrivalTime(), second->GetArrivalTime());
    Advance(first->GetArrivalTime() + kArrowPeriod);
    EXPECT_FALSE(Flying(first, kKindArrow));
    EXPECT_FALSE(Flying(second, kKindArrow));
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(FindTickSource(kArrowPeriod, 0)->GetSubscriberCount(), 0u);
}

// ---- Explosions ----

struct TExplosionCase {
    const char* label;
    std::uint16_t kind; // what stands at the target (0 nothing)
    bool water;
    const char* impact;
};

TEST_F(MissileTest, ExplosionsDamageAroundTheTargetAndShowTheirKind) {
    const TExplosionCase cases[] = {
        {"nothing on land", 0, false, "expl_small_hole"},
        {"nothing on water", 0, true, "expl_small_water"},
        {"a unit on land", kUnitKind, false, "expl_small_hole"},
        {"a wooden tower", kWoodTowerKind, false, "expl64"},
        {"a stone building", kKeepKind, false, "expl64"},
    };
    std::int16_t row = 4;
    for (const TExplosionCase& c : cases) {
        SCOPED_TRACE(c.label);
        hits.clear();
        const std::int16_t x = 20;
        if (c.water)
            Water(x, row);
        // A building of 2 x 2 cells is struck on its lower right cell.
        const std::int16_t at = c.kind == kKeepKind ? static_cast<std::int16_t>(x - 1) : x;
        const std::int16_t atRow = c.kind == kKeepKind ? static_cast<std::int16_t>(row - 1) : row;
        CWVisualObject* struck = c.kind ? Create(c.kind, at, atRow, 2) : nullptr;
        if (c.kind) {
            ASSERT_NE(struck, nullptr);
        }
        CTarget* near = Unit(static_cast<std::int16_t>(x + 2), row, 2);
        CTarget* far = Unit(static_cast<std::int16_t>(x + 3), row, 2);
        ASSERT_TRUE(near && far);
        const std::size_t before = Objects(kKindAnimation, c.impact).size();
        CWCannon* ball = Cannon(Centre(4), Centre(row), Centre(x), Centre(row), 0);
        ASSERT_NE(ball, nullptr);
        Advance(ball->GetArrivalTime() + kCannonPeriod);
        EXPECT_FALSE(Flying(ball, kKindCannon));

        std::vector<THit> expected;
        for (const THit& hit : hits) {
            if (struck && hit.victim == struck->GetHandle())
                expected.push_back(THit{struck->GetHandle(), 2, 90, 0});
        }
        EXPECT_EQ(expected.size(), struck ? 1u : 0u);
        EXPECT_EQ(std::count(hits.begin(), hits.end(), THit{near->GetHandle(), 2, 45, 0}), 1);
        EXPECT_EQ(hits.size(), (struck ? 1u : 0u) + 1u); // the one three cells away is spared
        EXPECT_EQ(Objects(kKindAnimation, c.impact).size(), before + 1);
        row = static_cast<std::int16_t>(row + 6);
    }
}

TEST_F(MissileTest, ABoltHitsOnlyWhatStandsOnItsTargetCell) {
    CTarget* on = Unit(15, 15, 2);
    CTarget* beside = Unit(16, 15, 2);
    ASSERT_TRUE(on && beside);
    CWBolt* bolt = Bolt(Centre(5), Centre(15), Centre(15), Centre(15), 0);
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(bolt->companion, nullptr);
    EXPECT_EQ(bolt->companion->GetCurrentDrawDef()->cols, 4);
    Advance(bolt->GetArrivalTime() + kBoltPeriod);
    EXPECT_FALSE(Flying(bolt, kKindBolt));
    EXPECT_EQ(hits, (std::vector<THit>{{on->GetHandle(), 2, 33, 0}}));
    // Its companion went with it.
    EXPECT_TRUE(Objects(kKindAnimation, "t_ball").empty());
}

// ---- The height arc ----

TEST_F(MissileTest, ACannonBallRisesAndFallsOnItsArc) {
    CWCannon* ball = Cannon(100, 600, 420, 600, 0);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->companion, nullptr);
    // The start height at launch, the half arc value half-way, 0 at the end.
    EXPECT_EQ(ball->ArcHeight(0), 48);
    EXPECT_EQ(ball->ArcHeight(160), 96);
    EXPECT_EQ(ball->ArcHeight(320), 0);
    EXPECT_EQ(ball->companion->pixelY, 552);
    EXPECT_EQ(ball->companion->pixelX, 100);
    // The shadow is the missile's own picture.
    EXPECT_STREQ(ball->GetCurrentDrawDef()->name, "t_shadow");

    const std::uint32_t start = ball->startTime;
    std::int16_t highest = 0;
    for (std::uint32_t t = start + 100; t < start + ball->flightDuration; t += 100) {
        Advance(t);
        ASSERT_TRUE(Flying(ball, kKindCannon));
        EXPECT_EQ(ball->distanceFlown, ball->pixelX - 100);
        EXPECT_EQ(ball->companion->pixelX, ball->pixelX);
        EXPECT_EQ(ball->companion->pixelY, ball->pixelY - ball->ArcHeight(ball->distanceFlown));
        EXPECT_EQ(ball->companion->tileX, ball->tileX);
        highest = std::max<std::int16_t>(highest, static_cast<std::int16_t>(600 - ball->companion->pixelY));
    }
    EXPECT_GE(highest, 96);
    // Trails were left along the way.
    EXPECT_FALSE(Objects(kKindAnimation, "t_trail").empty());
    Advance(start + ball->flightDuration + kCannonPeriod);
    EXPECT_FALSE(Flying(ball, kKindCannon));
    EXPECT_TRUE(Objects(kKindAnimation, "t_ball").empty());
}

// ---- Magic missiles ----

TEST_F(MissileTest, AFlameBoltAnimatesOnceAndBurnsItsTarget) {
    CTarget* mage = Unit(2, 2);
    CTarget* victim = Unit(10, 2, 2);
    ASSERT_TRUE(mage && victim);
    mage->attackValue = 25;
    view.everythingVisible = true;
    tagFlameBoltCreateData r;
    MakeFlameBoltData(r, Centre(2), Centre(2), Centre(10), Centre(2), 500, mage->GetHandle(), "t_flame", 3,
                      100);
    r.period = 50;
    auto* bolt = dynamic_cast<CWFlameBolt*>(CreateObject(kKindFlameBolt, &r, 0));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->animationPeriod, 100u);
    EXPECT_EQ(bolt->drawState->GetDrawMode(), 3);
    // 256 pixels at 500 per second: 512 ms, four frames 100 ms apart.
    Advance(bolt->startTime + 450);
    ASSERT_TRUE(Flying(bolt, kKindFlameBolt));
    EXPECT_EQ(bolt->drawState->GetFrameColumn(), 3); // stopped on its last frame
    Advance(bolt->GetArrivalTime() + 50);
    EXPECT_FALSE(Flying(bolt, kKindFlameBolt));
    EXPECT_EQ(hits, (std::vector<THit>{{victim->GetHandle(), 3, 25, mage->GetHandle()}}));
    EXPECT_EQ(Objects(kKindAnimation, "flame_bolt_expl").size(), 1u);

    // A picture without a frame rate does not animate (and divides nothing).
    MakeFlameBoltData(r, Centre(2), Centre(2), Centre(10), Centre(2), 500, 0, "t_still", 3, 100);
    r.period = 50;
    bolt = dynamic_cast<CWFlameBolt*>(CreateObject(kKindFlameBolt, &r, 0));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->animationPeriod, 0u);
    Advance(bolt->startTime + 450);
    EXPECT_EQ(bolt->drawState->GetFrameColumn(), 0);
}

TEST_F(MissileTest, AFlameBallBurnsOneObjectInItsFirstCellsThenEverythingNearby) {
    CTarget* caster = Unit(2, 10);
    CTarget* first = Unit(3, 10, 2);    // the second cell entered
    CTarget* friendly = Unit(4, 10, 3); // the third: spared, an ally
    CTarget* onPath = Unit(7, 10, 2);   // later cells: full damage when entered
    CTarget* beside = Unit(9, 11, 2);   // later cells: half damage from next door
    ASSERT_TRUE(caster && first && friendly && onPath && beside);
    SetDiplomacy(1, 3, 0x40);
    tagFlameBallCreateData r;
    MakeFlameBallData(r, Centre(2), Centre(10), Centre(11), Centre(10), 320, caster->GetHandle(), "t_flame",
                      FindDrawDef("t_trail"), 0, 0, 60);
    auto* ball = dynamic_cast<CWFlameBall*>(CreateObject(kKindFlameBall, &r, 0));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->attack, 60);
    EXPECT_EQ(ball->launcherKingdom, 1);
    Advance(ball->GetArrivalTime() + kFlameBallPeriod);
    EXPECT_FALSE(Flying(ball, kKindFlameBall));

    auto count = [&](const CTarget* t, std::uint16_t amount) {
        return std::count(hits.begin(), hits.end(), THit{t->GetHandle(), 3, amount, caster->GetHandle()});
    };
    EXPECT_EQ(count(first, 120), 1);
    // The ally is spared in the first cells; from the fourth on only the
    // launcher is.
    EXPECT_EQ(count(friendly, 120), 0);
    EXPECT_EQ(count(friendly, 30), 1); // from cell 5, next door
    for (const THit& hit : hits)
        EXPECT_NE(hit.victim, caster->GetHandle());
    EXPECT_EQ(count(onPath, 60), 1); // its own cell
    EXPECT_EQ(count(onPath, 30), 2); // the cells before and after
    EXPECT_EQ(count(beside, 30), 3); // cells 8, 9 and 10 of the row above it
}

TEST_F(MissileTest, AFreezeBoltFallsFromTheTopAndFreezesWithoutKilling) {
    CTarget* caster = Unit(1, 1);
    CTarget* strong = Unit(10, 5, 2);
    CTarget* weak = Unit(12, 6, 2);
    CTarget* last = Unit(8, 3, 2);
    CTarget* away = Unit(14, 5, 2);
    ASSERT_TRUE(caster && strong && weak && last && away);
    strong->health = 100;
    weak->health = 30;
    last->health = 1;
    caster->attackValue = 5;
    view.everythingVisible = true;
    tagFreezeBoltCreateData r;
    MakeFreezeBoltData(r, Centre(10), Centre(5), 300, caster->GetHandle(), "t_flame", nullptr, 0, 0, 100);
    r.period = 50;
    auto* bolt = dynamic_cast<CWFreezeBolt*>(CreateObject(kKindFreezeBolt, &r, 0));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->sourceY, 0);
    EXPECT_EQ(bolt->sourceX, Centre(10));
    EXPECT_EQ(bolt->attack, 5);
    std::int16_t x = 0, y = 0;
    bolt->GetPosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 5);
    Advance(bolt->GetArrivalTime() + 50);
    EXPECT_FALSE(Flying(bolt, kKindFreezeBolt));
    for (const CTarget* t : {strong, weak, last})
        EXPECT_TRUE(t->spellEffects & (1u << 6));
    EXPECT_FALSE(away->spellEffects & (1u << 6));
    std::vector<THit> expected = {{strong->GetHandle(), 3, 40, caster->GetHandle()},
                                  {weak->GetHandle(), 3, 29, caster->GetHandle()}};
    std::sort(hits.begin(), hits.end(), [](const THit& a, const THit& b) { return a.victim < b.victim; });
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(Objects(kKindAnimation, "freeze_bolt_expl").size(), 1u);
}

TEST_F(MissileTest, AFireRainDropBurnsEverythingWithinTwoCells) {
    CTarget* a = Unit(30, 30, 2);
    CTarget* b = Unit(32, 28, 1);
    CTarget* c = Unit(33, 30, 2);
    ASSERT_TRUE(a && b && c);
    tagMissileCreateData r;
    MakeMissileData(r, Centre(30), 0, Centre(30), Centre(30), kFireRainSpeed, kFireRainPeriod);
    auto* drop = dynamic_cast<CWFireRain*>(CreateObject(kKindFireRain, &r, 0));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->depth, kMissileDepth);
    Advance(drop->GetArrivalTime() + kFireRainPeriod);
    EXPECT_FALSE(Flying(drop, kKindFireRain));
    std::sort(hits.begin(), hits.end(), [](const THit& x, const THit& y) { return x.victim < y.victim; });
    EXPECT_EQ(hits, (std::vector<THit>{{a->GetHandle(), 3, 40, 0}, {b->GetHandle(), 3, 40, 0}}));
}

// ---- Save and load ----

struct TFlightState {
    std::vector<THit> hits;
    std::vector<std::uint8_t> saved;
    bool operator==(const TFlightState&) const = default;
};

TEST_F(MissileTest, MissilesSavedInFlightLandAtTheSameTickAndCell) {
    CTarget* shooter = Unit(2, 2);
    CTarget* t1 = Unit(20, 2, 2);
    CTarget* t2 = Unit(20, 12, 2);
    CTarget* t3 = Unit(20, 22, 2);
    CTarget* t4 = Unit(20, 32, 2);
    ASSERT_TRUE(shooter && t1 && t2 && t3 && t4);
    ASSERT_TRUE(Arrow(Centre(2), Centre(2), Centre(20), Centre(2), shooter->GetHandle()));
    ASSERT_TRUE(Cannon(Centre(2), Centre(12), Centre(20), Centre(12), shooter->GetHandle()));
    ASSERT_TRUE(Bolt(Centre(2), Centre(22), Centre(20), Centre(22), shooter->GetHandle()));
    tagFlameBallCreateData fb;
    MakeFlameBallData(fb, Centre(2), Centre(32), Centre(20), Centre(32), 200, shooter->GetHandle(), "t_flame",
                      FindDrawDef("t_trail"), 0, 0, 60);
    ASSERT_TRUE(CreateObject(kKindFlameBall, &fb, 0));
    Advance(m_time + 1500);
    ASSERT_EQ(Objects(kKindBolt).size(), 1u);
    const double arcA = static_cast<CWBolt*>(Objects(kKindBolt)[0])->arcA;
    ASSERT_NE(arcA, 0.0);

    const std::vector<std::uint8_t> bytes = SaveBytes(SaveWorldChunks);
    const std::uint32_t savedAt = m_time;
    std::vector<TFlightState> expected;
    hits.clear();
    for (int i = 0; i < 50; ++i) {
        Advance(m_time + 100);
        expected.push_back(TFlightState{hits, SaveBytes(SaveWorldStateChunks)});
    }
    ASSERT_FALSE(hits.empty());
    ASSERT_TRUE(Objects(kKindCannon).empty());

    ResetWorld();
    {
        CTestSaveLoad load(bytes);
        ASSERT_TRUE(load.IsOpen());
        ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    }
    EXPECT_EQ(SaveBytes(SaveWorldChunks), bytes);
    ASSERT_EQ(Objects(kKindBolt).size(), 1u);
    const auto* bolt = static_cast<CWBolt*>(Objects(kKindBolt)[0]);
    EXPECT_EQ(bolt->arcA, arcA);
    ASSERT_NE(bolt->companion, nullptr);

    m_time = savedAt;
    hits.clear();
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        Advance(m_time + 100);
        EXPECT_EQ(hits, expected[i].hits);
        ASSERT_TRUE(SaveBytes(SaveWorldStateChunks) == expected[i].saved) << "the states part at step " << i;
    }
}

// A missile's record cut anywhere, and a companion reference to an object
// that is no animation, are refused whole.
TEST_F(MissileTest, SpoiltMissileRecordsAreRefused) {
    CTarget* victim = Unit(20, 12, 2);
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(Cannon(Centre(2), Centre(12), Centre(20), Centre(12), 0));
    Advance(m_time + 500);
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);

    // The cannon's chunk: the game-object chunk that holds its kind word.
    std::size_t offset = 0, size = 0, cannonChunk = 0;
    bool found = false;
    for (std::size_t n = 0; FindTestSaveChunk(good, kSaveTypeGameObject, n, &offset, &size); ++n) {
        if (size >= 2 && LoadLE16(good.data() + offset) == kKindCannon) {
            cannonChunk = n;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found);
    auto sizeField = [&](std::vector<std::uint8_t>& bytes) -> std::uint8_t* {
        const std::uint32_t count = LoadLE32(bytes.data());
        std::size_t n = cannonChunk;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* record = bytes.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
            if (LoadLE16(record + 4) == kSaveTypeGameObject && n-- == 0)
                return record + 6;
        }
        return nullptr;
    };
    auto reload = [&](const std::vector<std::uint8_t>& bytes) {
        ResetWorld();
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
        CTestSaveLoad load(bytes);
        return LoadWorldChunks(load.Modules());
    };
    // The cannon's own part is 2 + 4 + 8 (the trail's name and zero) + 2 + 2
    // + 4 + 4 + 2 + 24 = 52 bytes, after the 30 of the flight.
    for (std::size_t cut : {1u, 8u, 24u, 30u, 40u, 60u, 81u}) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> bytes = good;
        StoreLE32(sizeField(bytes), static_cast<std::uint32_t>(size - cut));
        EXPECT_EQ(reload(bytes), kLoadFailed);
    }
    // The companion's reference (after the launcher) turned to the victim's
    // chunk: an object that is no animation.
    {
        std::vector<std::uint8_t> bytes = good;
        const std::size_t partAt = offset + size - 52;
        ASSERT_EQ(LoadLE16(bytes.data() + partAt), 0u); // the launcher
        ASSERT_NE(LoadLE32(bytes.data() + partAt + 2), 0u);
        std::uint32_t victimId = 0;
        const std::uint32_t count = LoadLE32(bytes.data());
        for (std::uint32_t i = 0; i < count && !victimId; ++i) {
            const std::uint8_t* record = bytes.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
            if (LoadLE16(record + 4) != kSaveTypeGameObject)
                continue;
            const std::size_t at = GetTestSaveDataOffset(bytes) + LoadLE32(record + 10);
            if (at + 2 <= bytes.size() && LoadLE16(bytes.data() + at) == kUnitKind)
                victimId = LoadLE32(record);
        }
        ASSERT_NE(victimId, 0u);
        StoreLE32(bytes.data() + partAt + 2, victimId);
        EXPECT_EQ(reload(bytes), kLoadFailed);
    }
    EXPECT_EQ(reload(good), kLoadOk);
    EXPECT_EQ(Objects(kKindCannon).size(), 1u);
}

} // namespace
