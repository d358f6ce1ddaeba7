// The input script of the program's test option: what the parser takes,
// what it refuses and where.
#include "game/session/InputScript.h"

#include "compat/VirtualKeys.h"
#include "game/session/CommandLine.h"
#include "game/session/StartScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One text is parsed in a single call and its steps are then checked by index, so a line added,
// dropped or moved in the text shifts the indexes of the checks below.
TEST(InputScript, EveryStepParsesWithItsArguments) {
    // The odd spellings are deliberate: one line ends in a carriage return and newline, and the
    // last step is in capitals. Both must parse as the plain forms do.
    const std::string text = "# a comment\n"
                             "\n"
                             "wait-game\n"
                             "wait-frames 3\r\n"
                             "wait-ms 250\n"
                             "wait-ticks 40\n"
                             "wait-game-ms 1500\n"
                             "wait-file /tmp/go now\n"
                             "wait-enabled 257 647\n"
                             "move 10 20\n"
                             "click 30 40\n"
                             "click 31 41 right\n"
                             "press 1 2 left\n"
                             "release 1 2 right\n"
                             "key-down shift\n"
                             "key-up 16\n"
                             "key F12\n"
                             "type hello world\n"
                             "screenshot /tmp/shot one.bmp\n"
                             "QUIT\n";
    std::vector<TScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, steps, error)) << error;
    // The text has 20 lines; the comment and the empty line make no step, which leaves 18.
    ASSERT_EQ(steps.size(), 18u);
    EXPECT_EQ(steps[0].kind, EScriptStep::WaitGame);
    // Skipped lines still count in a step's line number, which starts at 1: the first step stands
    // on the third line.
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].kind, EScriptStep::WaitFrames);
    // The carriage return after the 3 must be gone before the count is read, since a count with
    // other characters behind it, such as 5x, is refused.
    EXPECT_EQ(steps[1].a, 3);
    EXPECT_EQ(steps[2].a, 250);
    EXPECT_EQ(steps[3].kind, EScriptStep::WaitTicks);
    EXPECT_EQ(steps[4].kind, EScriptStep::WaitGameMs);
    EXPECT_EQ(steps[4].a, 1500);
    EXPECT_EQ(steps[5].kind, EScriptStep::WaitFile);
    // A file name runs to the end of the line, so the blank inside it belongs to the name.
    EXPECT_EQ(steps[5].text, "/tmp/go now");
    EXPECT_EQ(steps[6].kind, EScriptStep::WaitEnabled);
    EXPECT_EQ(steps[6].a, 257);
    EXPECT_EQ(steps[6].b, 647);
    // The two steps just checked, at indexes 5 and 6, are taken out. Every index below is
    // therefore two less than the parser gave: the move step, parsed as 7, is now 5.
    steps.erase(steps.begin() + 5, steps.begin() + 7);
    EXPECT_EQ(steps[5].kind, EScriptStep::Move);
    EXPECT_EQ(steps[5].b, 20);
    // A click without a button word is a left click; the next one names the right button.
    EXPECT_FALSE(steps[6].right);
    EXPECT_TRUE(steps[7].right);
    EXPECT_EQ(steps[7].a, 31);
    EXPECT_FALSE(steps[8].right);
    EXPECT_TRUE(steps[9].right);
    // A key can be given by name or by its code: 16 is the code of the shift key, so this step and
    // the next hold the same value.
    EXPECT_EQ(steps[10].a, VK_SHIFT);
    EXPECT_EQ(steps[11].a, 16);
    // The codes of the function keys follow one another from VK_F1, so F12 lies 11 above it.
    EXPECT_EQ(steps[12].a, VK_F1 + 11);
    EXPECT_EQ(steps[13].text, "hello world");
    EXPECT_EQ(steps[14].text, "/tmp/shot one.bmp");
    EXPECT_EQ(steps[15].kind, EScriptStep::Quit);
}

TEST(InputScript, ClockAndChecksParseWithTheirArguments) {
    const std::string text = "clock 50\n"
                             "expect-screen main-menu\n"
                             "wait-screen end-game 600000\n"
                             "expect-text  You have been defeated \n"
                             "expect-counter Gold >= 100\n"
                             "expect-counter population != -3\n"
                             "expect-counter wood < +7\n"
                             "wait-text 180000 Cleo has left the game.\n";
    std::vector<TScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, steps, error)) << error;
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].kind, EScriptStep::Clock);
    EXPECT_EQ(steps[0].a, 50);
    EXPECT_EQ(steps[1].kind, EScriptStep::ExpectScreen);
    EXPECT_EQ(steps[1].text, "main-menu");
    EXPECT_EQ(steps[2].kind, EScriptStep::WaitScreen);
    EXPECT_EQ(steps[2].text, "end-game");
    // The name fills the text field, so the time limit of a wait goes to b; wait-text keeps its
    // limit there too.
    EXPECT_EQ(steps[2].b, 600000);
    EXPECT_EQ(steps[3].kind, EScriptStep::ExpectText);
    // The blanks before the text are dropped, but the one at its end stays part of what is looked
    // for.
    EXPECT_EQ(steps[3].text, "You have been defeated ");
    EXPECT_EQ(steps[4].kind, EScriptStep::ExpectCounter);
    // Counter names are stored in small letters however the script writes them.
    EXPECT_EQ(steps[4].text, "gold");
    EXPECT_EQ(steps[4].compare, EScriptCompare::GreaterOrEqual);
    EXPECT_EQ(steps[4].a, 100);
    EXPECT_EQ(steps[5].compare, EScriptCompare::NotEqual);
    // Counter values may carry a sign, unlike the counts of the wait steps: -3 stays negative and
    // +7 is read as 7.
    EXPECT_EQ(steps[5].a, -3);
    EXPECT_EQ(steps[6].compare, EScriptCompare::Less);
    EXPECT_EQ(steps[6].a, 7);
    EXPECT_EQ(steps[7].kind, EScriptStep::WaitText);
    EXPECT_EQ(steps[7].b, 180000);
    // The limit stands before the text because the text takes the rest of the line, blanks
    // included.
    EXPECT_EQ(steps[7].text, "Cleo has left the game.");
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
    // The messages are compared whole, so rewording one in the parser means changing it here.
    // Several rows sit one past a bound (4096, 10000001, 10001), and 99999999999999 must be
    // refused rather than wrap round to a smaller count.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1 2\n", "line 1: unknown step"},
        {"wait-game\nclick 10\n", "line 2: two coordinates from 0 to 4095 are needed"},
        {"click 4096 1\n", "line 1: two coordinates from 0 to 4095 are needed"},
        {"click -1 1\n", "line 1: two coordinates from 0 to 4095 are needed"},
        {"click 1 2 middle\n", "line 1: unexpected words after the coordinates"},
        {"move 1 2 right\n", "line 1: unexpected words after the coordinates"},
        {"wait-frames\n", "line 1: a count from 0 to 10000000 is needed"},
        {"wait-ms 10000001\n", "line 1: a count from 0 to 10000000 is needed"},
        {"wait-ticks 99999999999999\n", "line 1: a count from 0 to 10000000 is needed"},
        {"wait-ticks 5x\n", "line 1: a count from 0 to 10000000 is needed"},
        {"key nokey\n", "line 1: an unknown key"},
        {"key 256\n", "line 1: an unknown key"},
        {"key f13\n", "line 1: an unknown key"},
        {"key-down\n", "line 1: an unknown key"},
        {"screenshot\n", "line 1: a file name is needed"},
        {"wait-file  \n", "line 1: a file name is needed"},
        {"wait-enabled 5\n", "line 1: two coordinates from 0 to 4095 are needed"},
        {"wait-enabled 5 6 right\n", "line 1: unexpected words after the coordinates"},
        {"quit now\n", "line 1: unexpected words at the end of the line"},
        {"clock 0\n", "line 1: milliseconds from 1 to 10000 are needed"},
        {"clock 10001\n", "line 1: milliseconds from 1 to 10000 are needed"},
        {"expect-screen\n", "line 1: a screen name is needed"},
        {"expect-screen title menu\n", "line 1: unexpected words at the end of the line"},
        {"wait-screen game\n", "line 1: a count from 0 to 10000000 is needed"},
        {"expect-text   \n", "line 1: a text is needed"},
        {"wait-text 100\n", "line 1: a text is needed"},
        {"wait-text Cleo has left\n", "line 1: a count from 0 to 10000000 is needed"},
        {"wait-text -1 Cleo\n", "line 1: a count from 0 to 10000000 is needed"},
        {"expect-counter mana > 1\n", "line 1: an unknown counter"},
        {"expect-counter\n", "line 1: an unknown counter"},
        {"expect-counter gold => 1\n", "line 1: a comparison (= != < <= > >=) is needed"},
        {"expect-counter gold >\n", "line 1: a value from -10000000 to 10000000 is needed"},
        {"expect-counter gold > -10000001\n", "line 1: a value from -10000000 to 10000000 is needed"},
        {"expect-counter gold > 1-\n", "line 1: a value from -10000000 to 10000000 is needed"},
        {"expect-counter gold > -\n", "line 1: a value from -10000000 to 10000000 is needed"},
        {"expect-counter gold > 1 2\n", "line 1: unexpected words at the end of the line"},
    };
    for (const auto& c : cases) {
        std::vector<TScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, steps, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<TScriptStep> steps;
    std::string error;
    // One character over the limit is enough. The length is reported before the word is looked up,
    // or this line would be called an unknown step.
    EXPECT_FALSE(ParseInputScript("wait-game\n" + std::string(kScriptLineLimit + 1, 'x'), steps, error));
    EXPECT_EQ(error, "line 2: the line is too long");
    // Steps read before the bad line stay in the list, so a caller must go by the return value and
    // not by whether the list is empty.
    EXPECT_EQ(steps.size(), 1u);
}

// The checks against a view source of the test's own: the first check that
// fails stops the script, and the steps after it are not played. The texts
// that the view draws itself (its message lines) count as shown.
TEST(InputScript, ChecksStopTheScriptAtTheFirstThatFails) {
    // The source stays set after the call and is shared by every player, so it is replaced at the
    // end of the test.
    SetScriptViewSource({[] { return std::string("game"); },
                         [](const std::string& name, std::int64_t& value) {
                             // The value is written even for an unknown name. The check on food
                             // must thus fail because of the false returned, although 250 is
                             // greater than 0.
                             value = 250;
                             return name == "gold";
                         },
                         [] {
                             return std::vector<TScriptText>{{"Cleo has left the game.", 250, 50}};
                         }});
    // Waits have a limit of 0 so that they are decided at once. In the second row the first check
    // fails while the second would hold, so a later success must not clear the failure. Part of a
    // shown text is enough for a match.
    const struct {
        const char* text;
        bool failed;
    } cases[] = {
        {"expect-screen game\nexpect-counter gold = 250\nexpect-counter gold >= 250\n", false},
        {"expect-counter gold < 250\nexpect-counter gold > 1\n", true},
        {"expect-counter gold != 250\n", true},
        {"expect-counter food > 0\n", true},
        {"expect-screen main-menu\n", true},
        {"expect-text Victory\n", true},
        {"wait-screen game 0\nexpect-counter gold <= 250\n", false},
        {"wait-screen end-game 0\n", true},
        {"expect-text Cleo has left\nwait-text 0 has left the game.\n", false},
        {"expect-no-text Cleo\n", true},
        {"wait-text 0 Bert has left the game.\n", true},
    };
    for (const auto& c : cases) {
        std::vector<TScriptStep> steps;
        std::string error;
        ASSERT_TRUE(ParseInputScript(c.text, steps, error)) << error;
        CInputScriptPlayer player(steps);
        // A single call plays the whole script, as none of these steps has to wait for a later
        // frame.
        player.Step();
        EXPECT_EQ(player.HasFailed(), c.failed) << c.text;
        // A script stopped by a failed check counts as done too, so HasFailed is what tells the
        // two endings apart.
        EXPECT_TRUE(player.IsDone()) << c.text;
    }
    // The state shared with other tests in the process is set up anew here.
    SetScriptViewSource({});
    InitFrameLoopState();
    InitStartSettings();
}

TEST(InputScript, KeysByNameAndNumber) {
    // A single digit means the key with that character, so 0 gives '0' and not code 0, while 65 is
    // taken as a code. The result 0 stands for no key: a number out of range, an empty word or a
    // function key that does not exist.
    const struct {
        const char* word;
        int key;
    } cases[] = {{"a", 'A'},
                 {"Z", 'Z'},
                 {"7", '7'},
                 {"ctrl", VK_CONTROL},
                 {"alt", VK_MENU},
                 {"return", VK_RETURN},
                 {"escape", VK_ESCAPE},
                 {"f1", VK_F1},
                 {"65", 65},
                 {"0", '0'},
                 {"300", 0},
                 {"", 0},
                 {"f0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseScriptKey(c.word), c.key) << c.word;
}

} // namespace
