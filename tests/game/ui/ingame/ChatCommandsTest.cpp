// Typed chat lines: the command parser as a table of lines, the cheats as
// commands carried out by the real executor (with the agreement of every
// human player in a network game), tribute and AI levels, and plain lines
// going out as session message 13 and arriving on another machine.
#include "compat/VirtualKeys.h"
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/ObjectTable.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/Notifications.h"
#include "tests/game/net/SessionHarness.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace cmdtest;

// Object kind that the world tests hand to Create. The hunt test makes its wild animal of this
// kind too, because there the kingdom decides and not the kind.
constexpr std::uint16_t kFootman = 3;
// The whole typed line with its "hm " in front, shared by the parser table and the network test so
// that both type the same text.
const char kPassPhrase[] = "hm xovqotckfraudslttualxkpigk";

// ---- The parser ----

struct TParseCase {
    const char* line;
    bool network;
    bool aiCommands;
    EChatAction action;
    // From here on the members have defaults, so a row that needs only an action can stop after
    // it. Rows fill the members by position, so a new one belongs at the end.
    std::uint16_t cheat = 0;
    // Compared to the letter, a leading blank included: "hm kingdom 3" yields " 3", while "hm
    // spawn peon" yields "peon".
    const char* text = "";
    int repeat = 1;
    // Compared for tribute and for AI levels; rows with another action leave it at 0 unchecked.
    std::uint8_t kingdom = 0;
    std::uint32_t amount = 0;
    std::uint16_t resource = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TParseCase; without it a failing row would be printed as raw bytes. The aiCommands flag is not
// printed, so the two network rows of "hm aifull" read alike.
void PrintTo(const TParseCase& c, std::ostream* os) {
    *os << "\"" << c.line << "\"" << (c.network ? " (network)" : "");
}

// "Bo" is the beginning of "Bob", which lets the tribute rows show that the longest matching name
// wins. Kingdom 1 is the local one: tribute to "Ann" is therefore refused, and an AI line without
// a number means kingdom 1.
TChatContext Context(bool network, bool aiCommands) {
    TChatContext c;
    c.network = network;
    c.aiCommands = aiCommands;
    c.localKingdom = 1;
    c.kingdomNames[1] = "Ann";
    c.kingdomNames[2] = "Bo";
    c.kingdomNames[3] = "Bob";
    return c;
}

using A = EChatAction;
constexpr bool kNet = true;
constexpr bool kLocal = false;

// Forty letters, too long for a class name in a spawn line, which the parser refuses.
const std::string kLongName(40, 'x');
// The table keeps the c_str() of this string, so it must live as long as the table and be defined
// before it: within one source file such objects are initialized in the order of their
// definitions.
const std::string kLongSpawn = "hm spawn " + kLongName;

// A row gives the line, the network flag, the AI command flag and the action, then what that
// action carries. "hm give Bob 100w" expects repeat 1, kingdom 3, amount 100 and resource 3; the
// empty text and the cheat 0 before them just fill their places.
const TParseCase kParseCases[] = {
    // Plain lines, "hm" alone, unknown words and the wrong case are chat.
    {"hello", kLocal, false, A::kChat},
    {"hm", kLocal, false, A::kChat},
    {"hm   ", kLocal, false, A::kChat},
    {"hmm, fine", kLocal, false, A::kChat},
    {"hm frobnicate", kLocal, false, A::kChat},
    {"hm NOFOG", kLocal, false, A::kChat},
    {"hm nofog please", kLocal, false, A::kChat},
    {"HM nofog", kLocal, false, A::kChat},
    // The cheats.
    {"hm nofog", kLocal, false, A::kCheat, kCheatNoFog},
    {"hm nofog  ", kNet, false, A::kCheat, kCheatNoFog},
    {"hmnofog", kLocal, false, A::kCheat, kCheatNoFog},
    {"hm reveal", kLocal, false, A::kCheat, kCheatReveal},
    {"hm spawn peon", kLocal, false, A::kCheat, kCheatSpawn, "peon"},
    {"hm spawn   ", kLocal, false, A::kRefused},
    {kLongSpawn.c_str(), kLocal, false, A::kRefused},
    {"hm rbqewxl", kLocal, false, A::kCheat, kCheatMoney, "", 1},
    {"hm mlnfykd", kLocal, false, A::kCheat, kCheatMoney, "", 5},
    {"hm udbgcmnla", kLocal, false, A::kCheat, kCheatBuildAtOnce},
    {"hm notech", kLocal, false, A::kCheat, kCheatNoTechnology},
    {"hm kingdom 3", kLocal, false, A::kCheat, kCheatKingdom, " 3"},
    {"hm kingdom x", kLocal, false, A::kRefused},
    {"hm kingdom 99", kLocal, false, A::kRefused},
    {"hm dset 1 2 6", kLocal, false, A::kCheat, kCheatDiplomacySet, " 1 2 6"},
    {"hm dclr 2 1 0", kNet, false, A::kCheat, kCheatDiplomacyClear, " 2 1 0"},
    {"hm dset 1 2", kLocal, false, A::kRefused},
    {"hm dset 1 2 32", kLocal, false, A::kRefused},
    {"hm dset 0 2 1", kLocal, false, A::kRefused},
    {"hm dclr 1 9 1", kLocal, false, A::kRefused},
    {"hm dset 1 1 1", kLocal, false, A::kRefused},
    {"hm nopop", kLocal, false, A::kCheat, kCheatNoPopulationLimit},
    {"hm god", kLocal, false, A::kCheat, kCheatInvulnerable},
    {"hm time", kLocal, false, A::kCheat, kCheatTime, ""},
    {"hm time 14", kLocal, false, A::kCheat, kCheatTime, " 14"},
    {"hm time 24", kLocal, false, A::kRefused},
    {"hm time -1", kLocal, false, A::kRefused},
    {"hm hunt", kLocal, false, A::kCheat, kCheatHunt},
    {"hm usurp", kLocal, false, A::kCheat, kCheatUsurp},
    {"hm spy", kLocal, false, A::kCheat, kCheatSpy},
    {"hm discover te_tactics", kLocal, false, A::kCheat, kCheatDiscover, "te_tactics"},
    {kPassPhrase, kNet, false, A::kCheat, kCheatPassPhrase},
    // This machine's own switches and commands.
    {"hm debugpath", kLocal, false, A::kToggle},
    {"hm next", kLocal, false, A::kNextMap},
    {"hm next", kNet, false, A::kRefused},
    {"hm calc 1+2", kLocal, false, A::kCalc, 0, "1+2"},
    {"hm cont hp", kNet, false, A::kCont, 0, "hp"},
    {"hm calc ", kLocal, false, A::kRefused},
    {"hm map MAPS\\Two Camps.wmp", kLocal, false, A::kMap, 0, "MAPS\\Two Camps.wmp"},
    {"hm map MAPS\\Two Camps.wmp", kNet, false, A::kRefused},
    {"hm record demos\\a.wdm", kNet, false, A::kRecord, 0, "demos\\a.wdm"},
    {"hm demo demos\\a.wdm", kLocal, false, A::kDemo, 0, "demos\\a.wdm"},
    {"hm demo demos\\a.wdm", kNet, false, A::kRefused},
    // Tribute: the longest player name, the amount and its resource letter.
    {"hm give Bob 100w", kLocal, false, A::kGive, 0, "", 1, 3, 100, 3},
    {"hm give Bo 100w", kLocal, false, A::kGive, 0, "", 1, 2, 100, 3},
    {"hm give bob 250S", kNet, false, A::kGive, 0, "", 1, 3, 250, 1},
    {"hm give Bo 75f", kLocal, false, A::kGive, 0, "", 1, 2, 75, 2},
    {"hm give Bo 30g", kLocal, false, A::kGive, 0, "", 1, 2, 30, 0},
    {"hm give Bo 100x", kLocal, false, A::kGive, 0, "", 1, 2, 100, 0},
    {"hm give Bo 5", kLocal, false, A::kGive, 0, "", 1, 2, 5, 0},
    {"hm give Bo -5", kLocal, false, A::kRefused},
    {"hm give Bo -5w", kLocal, false, A::kRefused},
    {"hm give Bo 0", kLocal, false, A::kRefused},
    {"hm give Bo w", kLocal, false, A::kRefused},
    {"hm give Bo", kLocal, false, A::kRefused},
    {"hm give Bo 99999999999", kLocal, false, A::kRefused},
    {"hm give Zed 100", kLocal, false, A::kRefused},
    {"hm give Ann 100", kLocal, false, A::kRefused},
    {"hm resign", kNet, false, A::kResign},
    // AI levels: the command words in network games with AI commands, the
    // "AI" line in games without network.
    {"hm aifull", kLocal, false, A::kChat},
    {"hm aifull", kNet, false, A::kChat},
    {"hm aifull", kNet, true, A::kAiCommand, 0, "full"},
    {"hm aiwar", kNet, true, A::kAiCommand, 0, "war"},
    {"hm aieco", kNet, true, A::kAiCommand, 0, "eco"},
    {"hm ainone", kNet, true, A::kAiCommand, 0, "none"},
    {"hm AI 2 war", kLocal, false, A::kAiLevel, 0, "war", 1, 2},
    {"hm ai   3 FULL", kLocal, false, A::kAiLevel, 0, "FULL", 1, 3},
    {"hm Ai eco", kLocal, false, A::kAiLevel, 0, "eco", 1, 1},
    {"hm AI 9 war", kLocal, false, A::kRefused},
    {"hm AI 2 fight", kLocal, false, A::kRefused},
    {"hm AI 2 war", kNet, false, A::kChat},
    // The line typed as it stands: the same command in a game without
    // network, a chat line in a network game.
    {"AI 3 war", kLocal, false, A::kAiLevel, 0, "war", 1, 3},
    {"ai none", kLocal, false, A::kAiLevel, 0, "none", 1, 1},
    {"AI 3 fight", kLocal, false, A::kRefused},
    {"AI 3 war", kNet, false, A::kChat},
    {"AIR raid", kLocal, false, A::kChat},
};

class ChatCommandParser : public ::testing::TestWithParam<TParseCase> {};

// Compares the action first and then just the members that this action uses, so a refused or plain
// chat line may leave the others at whatever the parser puts there.
TEST_P(ChatCommandParser, ReadsTheLine) {
    const TParseCase& c = GetParam();
    const TChatCommand command = ParseChatCommand(c.line, Context(c.network, c.aiCommands));
    EXPECT_EQ(command.action, c.action);
    if (c.action == A::kCheat) {
        EXPECT_EQ(command.cheat, c.cheat);
        // The two money words give the same cheat and differ in this count alone, 1 against 5.
        EXPECT_EQ(command.repeat, c.repeat);
    }
    if (c.action == A::kCheat || c.action == A::kCalc || c.action == A::kCont || c.action == A::kMap ||
        c.action == A::kRecord || c.action == A::kDemo || c.action == A::kAiCommand ||
        c.action == A::kAiLevel) {
        EXPECT_EQ(command.text, c.text);
    }
    // The letter picks the stock in either case: g is 0, s is 1, f is 2 and w is 3. An unknown
    // letter or none falls back to 0, so "100x" is still a gift of 100.
    if (c.action == A::kGive) {
        EXPECT_EQ(command.kingdom, c.kingdom);
        EXPECT_EQ(command.amount, c.amount);
        EXPECT_EQ(command.resource, c.resource);
    }
    if (c.action == A::kAiLevel) {
        EXPECT_EQ(command.kingdom, c.kingdom);
    }
}

// Makes one test per row, numbered by its place in the table, so a row put in the middle shifts
// the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Lines, ChatCommandParser, ::testing::ValuesIn(kParseCases));

TEST(ChatCommandParserToggles, EachDebugWordSwitchesItsOwn) {
    // These words share the action kToggle, which is all the table above checks; here the number
    // of the switch is compared as well.
    const std::pair<const char*, int> words[] = {{"hm debugpath", kTogglePath},
                                                 {"hm showgrid", kToggleGrid},
                                                 {"hm timer", kToggleTimer},
                                                 {"hm threads", kToggleThreads}};
    for (const auto& [line, toggle] : words) {
        const TChatCommand c = ParseChatCommand(line, Context(false, false));
        EXPECT_EQ(c.action, A::kToggle) << line;
        EXPECT_EQ(c.toggle, toggle) << line;
    }
    // A null line is read as chat, so a caller need not test for it first.
    EXPECT_EQ(ParseChatCommand(nullptr, Context(false, false)).action, A::kChat);
}

// ---- Lines and cheats in a world ----

// Three players (the local one kingdom 1 in slot 0), the interface's own
// services, and the commands that typed lines issue run through the real
// executor.
class ChatWorld : public CCommandWorldTest {
protected:
    // Slots count from 0 and kingdoms from 1, so three players are slots 0 to 2 and kingdoms 1 to
    // 3.
    WORD Players() const override { return 3; }

    void SetUp() override {
        CCommandWorldTest::SetUp();
        // Puts the real interface in the place of the fixture's own `ui`, which TearDown sets back
        // before the base class takes its world down.
        SetInterfaceServices(&m_interface);
        view.selectionList = &selection;
        // Cheat switches, the chat dialog and the chat log are global state. They are cleared
        // before and after each test so that no test sees what another one left.
        ResetCheatState();
        ResetChatDialogState();
        ResetChatLog();
        GetGameSessionState().networkGame = 0;
    }
    void TearDown() override {
        GetGameSessionState().networkGame = 0;
        ResetCheatState();
        ResetChatDialogState();
        ResetChatLog();
        // The view holds a pointer to a member of this fixture, so it is taken away before the
        // list is emptied and destroyed.
        view.selectionList = nullptr;
        // A null from PopFront does not end the loop while the list still counts entries, so an
        // entry that yields no object cannot leave others behind.
        while (selection.PopFront() || selection.GetCount() != 0) {
        }
        SetInterfaceServices(&ui);
        CCommandWorldTest::TearDown();
    }

    // A network game of the three players: the executor and the agreement
    // masks see it.
    void MakeNetworkGame() {
        // The flag is set before the executor and the agreement masks are set up, so that both
        // start from a network game. Calling this again later also drops the agreement reached so
        // far.
        GetGameSessionState().networkGame = 1;
        InitCommandExecutor(lockstep.get(), TCommandSetup{true, false});
        ResetCheatAgreement();
    }

    // Types a line and runs the tick at which its commands are scheduled.
    void Type(const char* line) {
        // This only schedules the commands of a line; what they do to the world shows after
        // RunScheduled. Switches of this machine take effect without it.
        ExecuteChatCommand(line);
        RunScheduled();
    }
    void RunScheduled() {
        // A command issued now is due two ticks after the current one. A cheat that issues a
        // command of its own while it runs needs a second call, as the diplomacy test makes.
        const DWORD tick = lockstep->GetCurrentTick() + 2;
        ExecuteCommand(tick);
    }
    // Lets a test show that a refused line issued no command at all, rather than one without
    // effect.
    std::size_t ScheduledCount() const { return lockstep->GetCommands().size(); }

    // The list takes handles, and the typed cheats act on what is selected here. A failed Create
    // is reported but returns null, as ASSERT cannot be used in a function with a result; callers
    // check the pointer before they use it.
    CWVisualObject* Select(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (object)
            selection.AppendHandleUnique(object->GetHandle());
        return object;
    }

    std::uint32_t Stock(std::uint8_t kingdom, int resource) {
        return GetKingdomTreasury(kingdom)->GetAmount(resource);
    }
    // Looks through all messages since the list was last cleared, so it also finds one that an
    // earlier line of the same test brought up. The text comes from the string table, which keeps
    // the test free of its wording.
    bool Shown(const char* section, const char* key) const {
        const std::string text = GetString(section, key, 0);
        for (const auto& m : view.messages)
            if (m.text == text)
                return true;
        return false;
    }

    CGameInterface m_interface;
    ObjList selection;
};

// Amounts add up across the two lines: 1 from the first word and 5 from the second make 6 for each
// of the four stocks of kingdom 1.
TEST_F(ChatWorld, TheMoneyCheatsAddToEveryStockOnceOrFiveTimes) {
    Type("hm rbqewxl");
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Stock(1, r), kTestKingdomStock + kCheatMoneyAmount) << r;
    Type("hm mlnfykd");
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Stock(1, r), kTestKingdomStock + 6 * kCheatMoneyAmount) << r;
    EXPECT_EQ(Stock(2, 0), kTestKingdomStock);
    // The total counts a payment once and not once per stock: 1 + 5 = 6, although four stocks
    // grew.
    EXPECT_EQ(GetCheatState().givenTotal, 6 * kCheatMoneyAmount);
}

TEST_F(ChatWorld, NetworkCheatsWaitForEveryHumanPlayersPassPhrase) {
    MakeNetworkGame();
    // Bit k stands for kingdom k, so kingdoms 1 to 3 give 0b1110 and bit 0 stays unused.
    EXPECT_EQ(GetCheatState().requiredMask, 0b1110u);
    EXPECT_EQ(GetCheatState().agreedMask, 0u);

    Type("hm rbqewxl");
    EXPECT_EQ(Stock(1, 0), kTestKingdomStock);
    EXPECT_TRUE(Shown("viewmsg", "nompcheat"));

    Type(kPassPhrase);
    EXPECT_EQ(GetCheatState().agreedMask, 0b0010u);
    EXPECT_TRUE(Shown("viewmsg", "cheatsenabled"));
    // A pass phrase that names another player's kingdom is refused.
    EXPECT_FALSE(Run(2, BuildCheatPacket({}, kCheatPassPhrase, 2, "")));
    // Slot 2 plays kingdom 3, so it can agree neither for kingdom 2 nor for kingdom 1, and the
    // mask keeps the one bit of the local player.
    EXPECT_FALSE(Run(2, BuildCheatPacket({}, kCheatPassPhrase, 1, "")));
    EXPECT_EQ(GetCheatState().agreedMask, 0b0010u);
    // Slot 1 agrees for its own kingdom 2, which makes the mask 0b0110. Bit 3 is still missing, so
    // the money line that follows must pay nothing.
    ASSERT_TRUE(Run(1, BuildCheatPacket({}, kCheatPassPhrase, 2, "")));
    Type("hm rbqewxl");
    EXPECT_EQ(Stock(1, 0), kTestKingdomStock);

    // The last missing bit: 0b0110 becomes 0b1110, and the same money line now pays.
    ASSERT_TRUE(Run(2, BuildCheatPacket({}, kCheatPassPhrase, 3, "")));
    EXPECT_EQ(GetCheatState().agreedMask, GetCheatState().requiredMask);
    Type("hm rbqewxl");
    EXPECT_EQ(Stock(1, 0), kTestKingdomStock + kCheatMoneyAmount);
    // Another player's cheat pays that player.
    ASSERT_TRUE(Run(1, BuildCheatPacket({}, kCheatMoney, 2, "")));
    EXPECT_EQ(Stock(2, 0), kTestKingdomStock + kCheatMoneyAmount);
    // A new game asks again.
    ResetCheatAgreement();
    EXPECT_EQ(GetCheatState().agreedMask, 0u);
}

TEST_F(ChatWorld, CheatsChangeTheObjectsTheCommandCarried) {
    CWVisualObject* a = Select(kFootman, 5, 5, 1);
    CWVisualObject* b = Select(kFootman, 6, 5, 1);
    ASSERT_TRUE(a && b);
    Type("hm god");
    // The cheat flips this flag on the objects its command carried: the first line sets it on
    // both, the second clears it again.
    EXPECT_TRUE(a->GetFlags() & 0x200);
    EXPECT_TRUE(b->GetFlags() & 0x200);
    Type("hm god");
    EXPECT_FALSE(a->GetFlags() & 0x200);

    Type("hm usurp");
    EXPECT_TRUE(a->IsAlliedWith(1));
    Type("hm kingdom 2");
    EXPECT_EQ(a->kingdom, 2);
    EXPECT_EQ(b->kingdom, 2);
    // Kingdom 7 is not in use; a text without its blank changes nothing.
    Type("hm kingdom 7");
    EXPECT_EQ(a->kingdom, 2);
    // The calls below go straight to the executor, past the parser, to show what it does with a
    // text that the parser would not hand on in this form.
    const std::uint16_t handles[] = {a->GetHandle()};
    ExecuteCheatCommand(kCheatKingdom, "3", 1, handles, 1);
    EXPECT_EQ(a->kingdom, 2);
    // With its leading blank the same number is accepted, which is why the parser keeps that blank
    // in the text.
    ExecuteCheatCommand(kCheatKingdom, " 3", 1, handles, 1);
    EXPECT_EQ(a->kingdom, 3);
}

TEST_F(ChatWorld, TheOtherCheatsOfAKingdom) {
    Type("hm udbgcmnla");
    EXPECT_TRUE(IsBuildAtOnce());
    EXPECT_TRUE(m_interface.IsInterfaceEnabled());
    EXPECT_EQ(view.hintText, "Build at once: ON");
    Type("hm udbgcmnla");
    EXPECT_EQ(view.hintText, "Build at once: OFF");
    EXPECT_FALSE(IsBuildAtOnce());

    Type("hm notech");
    EXPECT_EQ(GetCheatState().noTechnology, 1u);
    EXPECT_TRUE(GetAllEnabled());
    // A new game starts without the last game's switches.
    ResetCheatAgreement();
    // Resetting the agreement also switches off what the cheats turned on, so the next line turns
    // it on afresh instead of off.
    EXPECT_FALSE(GetAllEnabled());
    EXPECT_FALSE(IsBuildAtOnce());
    Type("hm notech");
    EXPECT_TRUE(GetAllEnabled());
    Type("hm notech");
    EXPECT_FALSE(GetAllEnabled());

    Type("hm nopop");
    EXPECT_EQ(GetKingdom(1)->popLimit, kCheatPopulationLimit);
    // The local limit alone was raised; the two others still agree with each other.
    EXPECT_EQ(GetKingdom(2)->popLimit, GetKingdom(3)->popLimit);

    EXPECT_FALSE(IsCornerExplored(50, 50, 1));
    Type("hm nofog");
    EXPECT_TRUE(IsCornerExplored(50, 50, 1));
    // Corners outnumber cells by one in each direction, so the index kTestMapSize itself is the
    // far corner and not past the end.
    EXPECT_TRUE(IsCornerExplored(kTestMapSize, kTestMapSize, 1));
    EXPECT_FALSE(IsCornerExplored(50, 50, 2));

    // Emptied first so that the count of 1 below comes from this spawn alone.
    view.placements.clear();
    Type("hm spawn peon");
    ASSERT_EQ(view.placements.size(), 1u);
    EXPECT_EQ(view.placements[0], GetClass("peon"));
    // Another kingdom's spawn places nothing on this machine.
    ExecuteCheatCommand(kCheatSpawn, "peon", 2, nullptr, 0);
    EXPECT_EQ(view.placements.size(), 1u);
    // The parser lets any class word through, so an unknown class is turned down only when the
    // command runs.
    Type("hm spawn nosuchclass");
    EXPECT_EQ(view.placements.size(), 1u);
}

// The time cheat shows the game clock with two digits for the minutes, and
// sets the hour it is given.
TEST_F(ChatWorld, TheTimeLineShowsTheClockWithTwoDigitMinutes) {
    // The clock is global. The test makes one only if there is none and destroys only what it
    // made, so a clock that was there before stays.
    const bool made = GetGameClock() == nullptr;
    if (made)
        ASSERT_EQ(CreateGameClock(), 0);
    const struct {
        std::uint8_t hours, minutes;
        const char* shown;
    } cases[] = {{12, 3, "Time is 12:03"}, {9, 0, "Time is 9:00"}, {23, 57, "Time is 23:57"}};
    for (const auto& c : cases) {
        GetGameClock()->SetTime(c.hours, c.minutes);
        // Cleared for each case, so that the last message cannot be one of an earlier case.
        view.messages.clear();
        Type("hm time");
        ASSERT_FALSE(view.messages.empty()) << c.shown;
        EXPECT_EQ(view.messages.back().text, c.shown);
    }
    // The clock stood at 23:57 after the last case, so the 0 minutes below show that setting the
    // hour also resets the minutes.
    Type("hm time 7");
    std::uint8_t hours = 0, minutes = 0;
    GetGameClock()->GetTime(hours, minutes);
    EXPECT_EQ(hours, 7);
    EXPECT_EQ(minutes, 0);
    if (made)
        DestroyGameClock();
}

TEST_F(ChatWorld, HuntClearsTheWildAnimals) {
    AddKingdom(kWildAnimalsKingdom);
    CWVisualObject* wolf = Create(kFootman, 20, 20, kWildAnimalsKingdom);
    CWVisualObject* mine = Create(kFootman, 21, 20, 1);
    ASSERT_TRUE(wolf && mine);
    // The animal may be gone after the hunt, so it is looked up again by its handle; its old
    // pointer must not be read.
    const TObjectHandle wolfHandle = wolf->GetHandle();
    Type("hm hunt");
    CWVisualObject* left = GetObjectByHandle(wolfHandle);
    // Either outcome counts: the object is already removed, or it is still there and marked as
    // dying.
    EXPECT_TRUE(!left || (left->GetFlags() & kObjDying));
    EXPECT_FALSE(mine->GetFlags() & kObjDying);
}

TEST_F(ChatWorld, DiplomacyCheatsIssueOneSetAllyFromTheIssuersMachine) {
    // The commands carried out, as a demo records them.
    flow.recording = true;
    // Counts over the whole recording, so later expectations add up: 1 after the first change, 2
    // after the second. Byte 2 of a packet holds the command, and the size is tested before it is
    // read.
    auto setAllies = [&] {
        std::size_t n = 0;
        for (const auto& r : flow.recorded)
            n += r.packet.size() > 2 && r.packet[2] == kCommandSetAlly;
        return n;
    };
    // Bit 0: kingdom 1 shares its vision with kingdom 2.
    // The cheat issues the change, which runs as this player's command.
    Type("hm dset 1 2 0");
    // Type ran the cheat, which only issued the alliance command; this second run carries that
    // command out.
    RunScheduled();
    EXPECT_EQ(setAllies(), 1u);
    EXPECT_TRUE(GetDiplomacy(1, 2) & kDiploSharedVision);
    Type("hm dclr 1 2 0");
    RunScheduled();
    EXPECT_EQ(setAllies(), 2u);
    EXPECT_FALSE(GetDiplomacy(1, 2) & kDiploSharedVision);

    // The same cheat of another kingdom is issued on that kingdom's machine,
    // not here; hostile numbers do nothing.
    ExecuteCheatCommand(kCheatDiplomacySet, " 2 1 0", 2, nullptr, 0);
    // In turn: a bit out of range, a missing number, a kingdom out of range, no text at all, and a
    // number at the top of 32 bits. None may add to the count of 2.
    for (const char* text : {" 1 2 40", " 1 2", " 1 12 3", "", " 1 2 4294967295"})
        ExecuteCheatCommand(kCheatDiplomacySet, text, 1, nullptr, 0);
    RunScheduled();
    EXPECT_EQ(setAllies(), 2u);
}

TEST_F(ChatWorld, GiveSendsTributeAndNeverTakes) {
    Type("hm give Bo 100w");
    EXPECT_EQ(Stock(2, 3), kTestKingdomStock + 100);
    EXPECT_EQ(Stock(1, 3), kTestKingdomStock - 100);
    // An unknown letter pays from stock 0, as in the parser table. Kingdom 3 is called "Cy" in
    // this world, not "Bob".
    Type("hm give Cy 40x");
    EXPECT_EQ(Stock(3, 0), kTestKingdomStock + 40);

    const std::size_t before = ScheduledCount();
    for (const char* line : {"hm give Bo -100", "hm give Bo 0w", "hm give Ann 5", "hm give Nobody 5"})
        ExecuteChatCommand(line);
    EXPECT_EQ(ScheduledCount(), before);
    // A hostile Send Money for more than the sender has pays what it has at most.
    ASSERT_TRUE(Run(1, BuildSendMoneyPacket(1, 0, 0xFFFFFFFFu, 0)));
    // The demand is far above the stock, so the payment is cut to what is there and the stock ends
    // at 0 instead of wrapping below it.
    EXPECT_EQ(Stock(2, 0), 0u);
}

TEST_F(ChatWorld, TheAiLineSetsAComputerPlayersLevelThroughACommand) {
    // A game of this machine alone: only the local player is present.
    lockstep = std::make_unique<CKeptSession>(tagNetSessionSetup{0, Players(), 0x51, 1}, 100, &game);
    // Assigning the new session destroyed the old one, so the game and the executor must get the
    // new pointer before the next command.
    game.SetSession(lockstep.get());
    InitCommandExecutor(lockstep.get(), TCommandSetup{});
    Type("hm AI 2 war");
    ASSERT_EQ(ai.aiLevels.size(), 1u);
    EXPECT_EQ(ai.aiLevels[0].word, "war");
    EXPECT_EQ(ai.aiLevels[0].kingdom, 2);
    Type("hm ai full");
    ASSERT_EQ(ai.aiLevels.size(), 2u);
    // Without a number the line means the local kingdom, here 1.
    EXPECT_EQ(ai.aiLevels[1].kingdom, 1);

    // With other players present a player commands the own kingdom's AI
    // only.
    const WORD present = 0b111;
    lockstep = std::make_unique<CKeptSession>(tagNetSessionSetup{0, Players(), 0x51, present}, 100, &game);
    game.SetSession(lockstep.get());
    InitCommandExecutor(lockstep.get(), TCommandSetup{});
    // Slot 0 plays kingdom 1 and may not set kingdom 2 while others are present, even though the
    // network flag is still off. The same is tried again below with the flag on.
    EXPECT_FALSE(Run(0, BuildAiCommandPacket(2, "war")));
    MakeNetworkGame();
    EXPECT_FALSE(Run(0, BuildAiCommandPacket(2, "war")));
    EXPECT_TRUE(Run(1, BuildAiCommandPacket(2, "eco")));
    // Two levels came from the typed lines and one from slot 1 for its own kingdom 2; the refused
    // commands did not reach the AI.
    EXPECT_EQ(ai.aiLevels.size(), 3u);
}

TEST_F(ChatWorld, APlainLineGoesToTheChosenRecipientsAsMessage13) {
    // The choice is indexed by slot, so entry 2 is kingdom 3, and its bit 3 is missing from the
    // masks 0b0110 below.
    GetChatDialogState().recipients[2] = 0; // not player 3
    Type("hello all");
    ASSERT_EQ(GetChatLog().count, 1);
    EXPECT_STREQ(GetChatLog().records[0].text, "Ann: hello all");
    const auto messages = lockstep->Messages(1);
    ASSERT_EQ(messages.size(), 1u);
    const std::vector<BYTE>& m = messages[0];
    // Ten bytes of head and one of terminator around the text: 9 + 11 = 20 bytes for "hello all".
    ASSERT_EQ(m.size(), std::strlen("hello all") + 11);
    EXPECT_EQ(LoadLE16(m.data()), m.size());
    EXPECT_TRUE(LoadLE16(m.data() + 2) & 0b110); // everybody else
    EXPECT_EQ(m[4], kSessionMessageChat);
    EXPECT_EQ(LoadLE16(m.data() + 6), 1);
    // This mask goes by kingdom, bits 1 and 2 for kingdoms 1 and 2, while the mask at byte 2 goes
    // by slot.
    EXPECT_EQ(LoadLE16(m.data() + 8), 0b0110);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 10), "hello all");
    EXPECT_EQ(GetChatRecipientMask(), 0b0110);

    // With Ctrl held the line carries the view centre's cell.
    view.centerCell = {12, 34};
    view.keysDown.push_back(VK_CONTROL);
    Type("here");
    const auto located = lockstep->Messages(1);
    ASSERT_EQ(located.size(), 2u);
    const BYTE* text = located[1].data() + 10;
    EXPECT_EQ(text[0], kChatLocationMark);
    // Setting the lowest and the highest bit keeps both bytes of the word from being zero, which
    // would end the text early. Cell 12 becomes 24 | 0x8001 = 0x8019, and cell 34 becomes 0x8045.
    EXPECT_EQ(LoadLE16(text + 1), (12 * 2) | 0x8001);
    EXPECT_EQ(LoadLE16(text + 3), (34 * 2) | 0x8001);
    // The mark takes one byte and the two coordinates two each, so the typed text begins at byte
    // 5.
    EXPECT_STREQ(reinterpret_cast<const char*>(text + 5), "here");
    // The newest line stands at index 0, where "hello all" stood before.
    EXPECT_EQ(GetChatLog().records[0].x, 12);
    EXPECT_EQ(GetChatLog().records[0].y, 34);
}

// The receiving side: the local player is slot 1 (kingdom 2).
class ChatReceiver : public ChatWorld {
protected:
    WORD LocalPlayer() const override { return 1; }
};

TEST_F(ChatReceiver, ALineSentThroughTheSessionReachesTheOtherMachine) {
    nettest::CSessionHarness harness(2, 100, 7);
    harness.ResumeAll();
    harness.Run(500);
    // The sending machine's command layer uses the harness's first session.
    TNetSession* mine = GetCommandSession();
    InitCommandExecutor(harness.sessions[0].get(), TCommandSetup{true, false});
    const std::uint8_t localKingdom = session.settings.localKingdom;
    // For the time of the send this machine plays the sender, kingdom 1; the old value returns
    // before the message is received as kingdom 2.
    session.settings.localKingdom = 1;
    SendChatLine("meet at the river");
    session.settings.localKingdom = localKingdom;
    InitCommandExecutor(mine, TCommandSetup{true, false});
    harness.Run(2000);

    std::vector<std::pair<WORD, std::vector<BYTE>>> received;
    for (const auto& m : harness.games[1]->messages)
        if (m.second.size() > 4 && m.second[4] == kSessionMessageChat)
            received.push_back(m);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, 0);
    const std::vector<BYTE> bytes = received[0].second;
    // Sender and receiver share one global log in this test, so what the send left there is
    // cleared before the receiving side is checked.
    ResetChatLog();
    ASSERT_TRUE(HandleSessionMessage(*lockstep, 0, bytes.data(), static_cast<WORD>(bytes.size())));
    ASSERT_EQ(GetChatLog().count, 1);
    EXPECT_STREQ(GetChatLog().records[0].text, "Ann: meet at the river");

    // Hostile copies: a location head cut short, no terminator, a sender
    // that is not the slot's kingdom.
    std::vector<BYTE> shortHead = bytes;
    // Ten bytes of head, the mark, one letter and the terminator make 13, while a location needs
    // four bytes after its mark.
    shortHead.resize(13);
    shortHead[10] = kChatLocationMark;
    shortHead[11] = 'a';
    shortHead[12] = 0;
    // The length word is made to match the new size, so the message is turned down for its content
    // and not for a wrong length.
    StoreLE16(shortHead.data(), 13);
    std::vector<BYTE> open = bytes;
    open.pop_back();
    StoreLE16(open.data(), static_cast<WORD>(open.size()));
    std::vector<BYTE> other = bytes;
    // Bytes 6 and 7 name the sender's kingdom; slot 0 plays kingdom 1, so 3 does not fit.
    StoreLE16(other.data() + 6, 3);
    for (const auto* m : {&shortHead, &open, &other})
        EXPECT_FALSE(HandleSessionMessage(*lockstep, 0, m->data(), static_cast<WORD>(m->size())));
    EXPECT_EQ(GetChatLog().count, 1);
}

} // namespace

// ---- A whole game ----

TEST(ChatGameTest, TheAiLineChangesAComputerPlayersLevelInAGameWithoutNetwork) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    // Set before the map starts, so that the game begins with a computer player in kingdom 2.
    GetPlayerSetup(2)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    AiManager* manager = TheAiManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetAi(2), nullptr);
    // Copied as a number, because the check that it was not 1 already comes after the change;
    // without that check the test could pass with nothing changed.
    const int before = manager->GetAi(2)->Level;
    ExecuteChatCommand("hm AI 2 eco");
    // Enough ticks for the command to come due, as it is scheduled ahead of the current tick.
    game.RunTicks(4);
    ASSERT_NE(TheAiManager()->GetAi(2), nullptr);
    EXPECT_NE(before, 1);
    EXPECT_EQ(TheAiManager()->GetAi(2)->Level, 1);
    // A level word that is none of the AI's is no command.
    ExecuteChatCommand("hm AI 2 sleep");
    game.RunTicks(4);
    EXPECT_EQ(TheAiManager()->GetAi(2)->Level, 1);
}

// ---- The debug switches in the main view ----

class ChatDebugView : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ResetCheatState();
        session.settings.localKingdom = 1;
        // The whole map is revealed to kingdom 1, so that the compared pixels show the map and not
        // unexplored ground.
        RevealRect(0, 0, kTestMapSize, kTestMapSize, 0, 1, nullptr);
        LoadFonts();
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        SetViewServices(&m_services);
        // The view is built on the desktop after the fonts are loaded and its services are set;
        // TearDown deletes it before any of these go.
        m_view = new CGameView(m_screen->Desktop(), &kRect);
        m_view->Repaint(false);
    }
    void TearDown() override {
        ResetCheatState();
        delete m_view;
        SetViewServices(&view);
        m_screen.reset();
        FreeFonts();
        CObjectWorldTest::TearDown();
    }
    // The frame's pixels of a rectangle, row by row.
    std::vector<std::int32_t> Pixels(int left, int top, int right, int bottom) {
        // The whole view is marked for drawing first, so that a switch flipped since the last
        // frame shows in the pixels read below.
        m_view->InvalidateMapRect(TShortRect{0, 0, 639, 479});
        m_view->Repaint(true);
        m_screen->Pump();
        std::vector<std::int32_t> out;
        // Right and bottom belong to the rectangle, so 256 to 256 is one column and 100 to 140
        // gives 41 pixels.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                out.push_back(m_screen->BackPixel(x, y));
        return out;
    }
    static constexpr TRect kRect{0, 0, 639, 479};
    std::unique_ptr<CTestDesktop> m_screen;
    CGameViewServices m_services;
    // Deleted by hand in TearDown, as it must go before the desktop it was built on.
    CGameView* m_view = nullptr;
};

TEST_F(ChatDebugView, TheGridAndTheTimerShowOnlyWhileSwitchedOn) {
    // Column 256 is the edge of cell 8 (a line in the grid colour).
    const auto column = Pixels(256, 100, 256, 140);
    const auto texts = Pixels(20, 40, 120, 70);
    // Typed without running a tick: a debug switch is this machine's own and needs no command.
    ExecuteChatCommand("hm showgrid");
    EXPECT_TRUE(IsDebugToggleOn(kToggleGrid));
    EXPECT_NE(Pixels(256, 100, 256, 140), column);
    ExecuteChatCommand("hm timer");
    ExecuteChatCommand("hm threads");
    EXPECT_NE(Pixels(20, 40, 120, 70), texts);
    for (const char* line : {"hm showgrid", "hm timer", "hm threads"})
        ExecuteChatCommand(line);
    // With the switches off again the pixels must equal the first picture exactly, so nothing that
    // moves by itself may stand in these rectangles.
    EXPECT_EQ(Pixels(256, 100, 256, 140), column);
    EXPECT_EQ(Pixels(20, 40, 120, 70), texts);
}
