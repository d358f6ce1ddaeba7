/*
 * Pins the version numbers and strings the library reports, so that an accidental change fails
 * here.
 */
#include "gamedata/Versions.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionsTest, Numbers) {
    // The major version is in the upper 16 bits: 1 << 16.
    EXPECT_EQ(GetQuorVersion(), 0x10000u);
    EXPECT_EQ(GetQuorMajorVersion(), 1u);
    EXPECT_EQ(GetQuorMinorVersion(), 0u);
    EXPECT_STREQ(GetQuorVersionStr(), "1.00");
    EXPECT_EQ(GetMapFileVersion(), 7u);
    EXPECT_EQ(GetSaveGameVersion(), 24u);
    EXPECT_EQ(GetDemoVersion(), 11u);
    EXPECT_EQ(GetNetVersion(), 33u);
    // A global switch, so it is turned off again below.
    SetAlternateNetVersion(true);
    EXPECT_EQ(GetNetVersion(), 666u);
    SetAlternateNetVersion(false);
    EXPECT_EQ(GetExeTimeDateStamp(), 0u);
    EXPECT_EQ(CheckMapFileVersion("MAPS\\any.wmp"), 1u);
    EXPECT_EQ(CheckCampaignFileVersion(nullptr), 1u);
}

} // namespace
