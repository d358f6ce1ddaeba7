/*
 * Checks the sound table and the hero name list against small ini files that the fixture writes
 * into a program folder. SetUp writes the files and then starts the folder; the tests call the
 * loader they need and read the results back through lookups. Some lookups change state, by adding
 * a sound or handing out a name, so the order of checks inside a test matters. TearDown frees both
 * tables, whichever one the test loaded.
 */
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/SoundDefs.h"

#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SmallTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("quor.ini", "[ROOTS]\r\n");
        folder.Write(
            "DATA/sounds.ini",
            "[attack]\r\nhit1.wav=10\r\nhit2.wav=0\r\nhit3.wav=30\r\n[empty]\r\n[single]\r\nbell.wav\r\n"
            "[priority]\r\nattack=7\r\nsingle=2\r\n");
        folder.Write("SOUND/known.wav", "RIFF");
        folder.Write("DATA/heroes.ini", "[euro]\r\nArthur=\r\n[arab]\r\nSaladin=\r\n[comm]\r\nNoname=\r\n");
        ASSERT_EQ(folder.Start(), nullptr);
    }
    void TearDown() override {
        FreeSoundDefs();
        DoneHeroNames();
    }
    CProgramFolder folder;
};

TEST_F(SmallTablesTest, SoundVariantsAndPriorities) {
    ASSERT_EQ(LoadSoundDefs(), 0);
    // Of the four sections only attack and single count: [priority] supplies numbers for other
    // sections and is not a sound itself.
    EXPECT_EQ(GetSoundDefCount(), 2); // a section without keys defines nothing
    tagSoundDef* attack = FindSoundDef("ATTACK");
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->variantCount, 3);
    struct Range {
        WORD start, end;
        // A range starts where the one before it ended, so weights 10, 0 and 30 give 0-10, 10-10
        // and 10-40; weight 0 leaves a range of no width.
        const char* path;
    } expected[] = {{0, 10, "SOUND\\hit1.wav"}, {10, 10, "SOUND\\hit2.wav"}, {10, 40, "SOUND\\hit3.wav"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attack->variants[i].rangeStart, expected[i].start);
        EXPECT_EQ(attack->variants[i].rangeEnd, expected[i].end);
        EXPECT_STREQ(attack->variants[i].path, expected[i].path);
    }
    EXPECT_EQ(FindSoundDef("single")->variants[0].rangeEnd, 0); // missing weight counts 0
    EXPECT_EQ(FindSoundPriority("attack"), 7);
    EXPECT_EQ(FindSoundPriority("Single"), 2);
    EXPECT_EQ(FindSoundPriority("other"), 0);

    // Unknown names are added once, with the file's path when it exists.
    tagSoundDef* known = FindSoundDef("known.wav");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(FindSoundDef("known.wav"), known);
    EXPECT_STREQ(known->variants[0].path, "SOUND\\known.wav");
    EXPECT_EQ(known->variants[0].rangeEnd, kDefaultSoundRange);
    EXPECT_STREQ(FindSoundDef("nofile.wav")->variants[0].path, "nofile.wav");
    EXPECT_EQ(FindSoundDef(""), nullptr);

    // The table is bounded.
    for (int i = GetSoundDefCount(); i < kMaxSoundDefs; ++i)
        ASSERT_NE(FindSoundDef(("s" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(FindSoundDef("one_too_many"), nullptr);
}

TEST_F(SmallTablesTest, HeroNamesAreHandedOutOnce) {
    ASSERT_EQ(InitHeroNames(), 0);
    EXPECT_EQ(GetHeroNameCount(), 3);
    EXPECT_STREQ(GetHeroName(2), "Saladin"); // arab: bit 1 << 2
    EXPECT_STREQ(GetHeroName(2), "Noname");  // comm suits every race
    // Both names open to race 2 are now in use, so the fallback comes back.
    EXPECT_STREQ(GetHeroName(2), "Hero");
    EXPECT_STREQ(GetHeroName(1), "Arthur");
    EXPECT_STREQ(GetHeroName(0), "Hero");
    // The lower-case spelling still releases Saladin, which race 0 can then take.
    FreeHeroName("saladin");
    EXPECT_STREQ(GetHeroName(0), "Saladin");
}

TEST_F(SmallTablesTest, HeroListIsBounded) {
    std::string many = "[comm]\r\n";
    for (int i = 0; i < kMaxHeroNames + 5; ++i)
        many += "hero" + std::to_string(i) + "=\r\n";
    // Replaces the fixture's list before InitHeroNames reads it; the five names over the limit are
    // dropped without an error.
    folder.Write("DATA/heroes.ini", many);
    ASSERT_EQ(InitHeroNames(), 0);
    EXPECT_EQ(GetHeroNameCount(), kMaxHeroNames);
}

} // namespace
