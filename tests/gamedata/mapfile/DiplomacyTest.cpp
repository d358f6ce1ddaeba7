/*
 * Checks the default relations, their little-endian stored form of four bytes each, and that a
 * short read is refused without changing the table.
 */
#include "gamedata/mapfile/Diplomacy.h"

#include <gtest/gtest.h>

namespace {

TEST(DiplomacyTest, DefaultsAndStoredForm) {
    TDiplomacy d;
    EXPECT_EQ(d.relation[3][3], 0u);
    EXPECT_EQ(d.relation[3][5], 0x10u);
    EXPECT_EQ(d.relation[5][3], 0x10u);

    d.relation[0][1] = 0x12345678;
    BYTE stored[TDiplomacy::kStoredSize];
    d.Write(stored);
    EXPECT_EQ(stored[4], 0x78); // row 0, column 1, little-endian
    EXPECT_EQ(stored[7], 0x12);
    // Byte 8 is the low byte of relation[0][2], still at its default of 0x10.
    EXPECT_EQ(stored[8], 0x10);

    TDiplomacy back;
    EXPECT_FALSE(back.Read(stored, TDiplomacy::kStoredSize - 1));
    EXPECT_EQ(back.relation[0][1], 0x10u); // untouched by a short read
    ASSERT_TRUE(back.Read(stored, sizeof stored));
    EXPECT_EQ(back.relation[0][1], 0x12345678u);

    TDiplomacy copy;
    copy = back;
    EXPECT_EQ(copy.relation[0][1], 0x12345678u);
}

} // namespace
