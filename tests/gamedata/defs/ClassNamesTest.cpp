/*
 * Checks the table of class names: lookup in both directions, the encoded form of an id and the
 * adding of names. The table is global and AddClass changes it, so the fixture resets it around
 * each test.
 */
#include "gamedata/defs/ClassNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ClassNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetClassNames(); }
    void TearDown() override { ResetClassNames(); }
};

TEST_F(ClassNamesTest, LookupByNameAndId) {
    EXPECT_EQ(GetClass("Peon"), 1);
    EXPECT_EQ(GetClass("FAKEGATE"), 143);
    EXPECT_EQ(GetClass("not used 1"), 86);
    EXPECT_EQ(GetClass("none"), 0); // the search starts at id 1
    EXPECT_EQ(GetClass("unicorn"), 0);
    EXPECT_EQ(GetClass(static_cast<const char*>(nullptr)), 0);
    EXPECT_STREQ(GetClass(WORD(44)), "castle");
    EXPECT_STREQ(GetClass(WORD(0)), "none");
    EXPECT_STREQ(GetClass(WORD(600)), "none");
}

TEST_F(ClassNamesTest, EncodeGroups) {
    // A stored value is the group in the upper 16 bits plus the position within it. Group 3 starts
    // at id 3, so id 38 becomes 3 * 65536 + 35 = 196643.
    struct Case {
        WORD id;
        DWORD stored;
    } cases[] = {{0, 65536},   {1, 131072},  {2, 131073},  {3, 196608},  {38, 196643}, {39, 262144},
                 {43, 262148}, {44, 327680}, {73, 327709}, {74, 393216}, {143, 393285}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeClass(c.id), c.stored) << c.id;
        EXPECT_EQ(DecodeClass(c.stored), c.id) << c.id;
    }
    for (int id = 0; id < kClassSlots; ++id)
        EXPECT_EQ(DecodeClass(EncodeClass(WORD(id))), id);
    EXPECT_EQ(DecodeClass(0), 0);
    EXPECT_EQ(DecodeClass(65535), 0);
    EXPECT_EQ(DecodeClass(7u << 16), 0); // no such group
}

TEST_F(ClassNamesTest, AddedNamesTakeTheNextSlots) {
    WORD id = AddClass("wyvern");
    EXPECT_EQ(id, 144);
    EXPECT_EQ(GetClass("WYVERN"), 144);
    EXPECT_EQ(EncodeClass(id) >> 16, 6u);
    EXPECT_EQ(AddClass("wyvern"), 145);                   // no search for an existing entry
    // 32 characters leave no room for the terminating zero.
    EXPECT_EQ(AddClass(std::string(32, 'x').c_str()), 0); // does not fit a slot

    // Fill the table: the last slot stays free as the terminator.
    WORD last = 0;
    // Adds names until AddClass returns 0, which means the table is full.
    for (int i = 0;; ++i) {
        WORD added = AddClass(("extra" + std::to_string(i)).c_str());
        if (!added)
            break;
        last = added;
    }
    EXPECT_EQ(last, kClassSlots - 2);
    EXPECT_EQ(GetClassTable().names[kClassSlots - 1][0], '\0');
    // 144 and 145 went to the two wyverns, so the first extra name got 146.
    EXPECT_EQ(GetClass("extra0"), 146);
}

} // namespace
