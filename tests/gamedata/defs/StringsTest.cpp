/*
 * Checks that texts are found by section, key and piece number after two ini files are loaded one
 * over the other, and that failed lookups give an empty text. The tests write their own files
 * before starting the folder, because the set of files present is what they vary. TearDown frees
 * the strings even where nothing was loaded.
 */
#include "gamedata/defs/Strings.h"

#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("quor.ini", "[ROOTS]\r\n");
        // The log outlives a test, so old messages must go before a test searches it.
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override { QuorFreeStrings(); }
    CProgramFolder folder;
};

TEST_F(StringsTest, PiecesAndOverrides) {
    // Values split at the bar and lose the spaces around each piece; a bar at the end makes an
    // empty last piece. K and K0 stand together because key K with index 0 must not be taken for
    // key K0.
    folder.Write("LOCAL/strings.ini",
                 "[menu]\r\nquit=Quit\r\npair=first | second\r\nthree=a|b |  c\r\ntail=x|\r\nK=plain\r\n"
                 "K0=zero\r\nold=from one\r\n");
    folder.Write("LOCAL/strings2.ini", "[MENU]\r\nold=from two\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    struct Case {
        const char* key;
        WORD index;
        const char* text;
    } cases[] = {{"pair", 0, "first"}, {"pair", 1, "second"},  {"three", 0, "a"},   {"three", 1, "b"},
                 {"three", 2, "c"},    {"tail", 0, "x"},       {"tail", 1, ""},     {"K", 0, "plain"},
                 {"K0", 0, "zero"},    {"old", 0, "from two"}, {"QUIT", 0, "Quit"}, {"none", 3, ""}};
    ASSERT_EQ(QuorLoadStrings(), 0);
    for (const Case& c : cases)
        EXPECT_STREQ(QuorGetString("Menu", c.key, c.index), c.text) << c.key << c.index;
    EXPECT_STREQ(QuorGetString("nosection", "quit", 0), "");
    // One buffer for every call.
    EXPECT_EQ(QuorGetString("menu", "quit", 0), QuorGetString("menu", "pair", 1));
    // A key too long to compose finds nothing and overruns nothing.
    EXPECT_STREQ(GetString("menu", std::string(300, 'k').c_str(), 7), "");
}

TEST_F(StringsTest, BeforeLoadingEveryLookupIsEmpty) {
    EXPECT_STREQ(QuorGetString("menu", "quit", 0), "");
    EXPECT_STREQ(QuorGetString(nullptr, nullptr, 0), "");
}

TEST_F(StringsTest, MissingFiles) {
    folder.Write("LOCAL/strings.ini", "[a]\r\nb=c\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_EQ(QuorLoadStrings(), 1);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("QUOR: Cannot load file: STRINGS2.INI"), std::string::npos);
    EXPECT_STREQ(QuorGetString("a", "b", 0), "c"); // the first file stays loaded
    // TearDown frees again, so a second call in a row has to work.
    QuorFreeStrings();

    TError err = nullptr;
    // With an error slot the failure is returned through it; with null in its place the same
    // failure is thrown.
    EXPECT_EQ(LoadStringFile("LOCAL\\nothing.ini", &err), 1);
    EXPECT_NE(err, nullptr);
    EXPECT_THROW(LoadStringFile("LOCAL\\nothing.ini", nullptr), CFatalError);
}

} // namespace
