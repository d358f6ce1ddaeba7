// Missiles: the creation records their launchers fill.
#include "game/units/Missiles.h"

#include <gtest/gtest.h>

#include <cstring>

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

} // namespace
