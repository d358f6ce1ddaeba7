#include "game/platform/sound/SoundLevels.h"

#include <gtest/gtest.h>

TEST(SoundLevels, VolumeAndBalance) {
    struct Case {
        LONG volume, balance;
        LONG left, right;
    } cases[] = {
        {0, 0, 0, 0},
        {-1000, 0, -1000, -1000},
        {0, 3000, -3000, 0},  // a positive balance quietens the left side
        {0, -3000, 0, -3000}, // a negative one the right side
        {-8000, 5000, -10000, -8000},
        {-20000, 0, -10000, -10000}, // levels are clamped
        {100, 0, 0, 0},
        {0, 20000, -10000, 0},
        {-500, -10000, -500, -10000},
    };
    for (const Case& c : cases) {
        const TSideLevels levels = BalanceLevels(c.volume, c.balance);
        EXPECT_EQ(levels.lLeft, c.left) << c.volume << " " << c.balance;
        EXPECT_EQ(levels.lRight, c.right) << c.volume << " " << c.balance;
    }
}

TEST(SoundLevels, GainsAndDeviceVolumes) {
    struct Gain {
        LONG level;
        std::int32_t gain;
    } gains[] = {{0, 4096}, {-602, 2048}, {-2000, 409}, {-7224, 1}, {-7225, 0}, {-10000, 0}, {500, 4096}};
    for (const Gain& g : gains)
        EXPECT_EQ(LevelToGain(g.level), g.gain) << g.level;

    // Device volume 0..65535 to a level: 2000 x log10(v / 65535), truncated toward zero.
    struct Volume {
        WORD volume;
        LONG level;
    } volumes[] = {{0, -10000}, {1, -9632}, {6554, -1999}, {32768, -602}, {65535, 0}};
    for (const Volume& v : volumes)
        EXPECT_EQ(VolumeToLevel(v.volume), v.level) << v.volume;
    // And back: 65535 x 10^(level / 2000), truncated.
    struct Back {
        LONG level;
        WORD volume;
    } backs[] = {{0, 65535}, {-602, 32769}, {-1000, 20723}, {-9632, 1}, {-10000, 0}, {-20000, 0}};
    for (const Back& b : backs)
        EXPECT_EQ(LevelToVolume(b.level), b.volume) << b.level;
}

TEST(SoundLevels, DistanceAndPanningOf3DSounds) {
    struct Case {
        TSoundVector position;
        float minDistance, maxDistance;
        LONG left, right;
    } cases[] = {
        {{0, 0, 0}, 1, 1e9f, 0, 0},       // at the listener
        {{0, 0, 1}, 1, 1e9f, 0, 0},       // within the minimum distance
        {{0, 0, 2}, 1, 1e9f, -602, -602}, // twice as far: half the amplitude
        {{0, 0, 10}, 1, 1e9f, -2000, -2000},
        {{0, 0, -2}, 1, 1e9f, -602, -602},  // behind sounds like in front
        {{0, 3, 4}, 1, 1e9f, -1397, -1397}, // above: no side
        {{3, 0, 4}, 1, 1e9f, -1795, -1397}, // to the right: the left side is quieter
        {{-3, 0, 4}, 1, 1e9f, -1397, -1795},
        {{5, 0, 0}, 1, 1e9f, -10000, -1397}, // straight to the right: left silent
        {{-5, 0, 0}, 1, 1e9f, -1397, -10000},
        {{1.5f, 0, -2.5f}, 1, 1e9f, -1243, -929},
        {{0, 0, 150}, 1, 1e9f, -4352, -4352},
        {{0, 0, 1.5f}, 2, 4, 0, 0},
        {{0, 0, 3}, 2, 4, -352, -352},
        {{0, 0, 10}, 2, 4, -602, -602}, // held from the maximum distance on
        {{0, 0, 100000}, 1, 100, -4000, -4000},
        {{0, 0, 2}, 0, 1e9f, -602, -602}, // no minimum distance: the default of 1
    };
    for (const Case& c : cases) {
        const TSideLevels levels = Spatial3DLevels(c.position, c.minDistance, c.maxDistance);
        EXPECT_EQ(levels.lLeft, c.left) << c.position.x << " " << c.position.y << " " << c.position.z;
        EXPECT_EQ(levels.lRight, c.right) << c.position.x << " " << c.position.y << " " << c.position.z;
    }
}
