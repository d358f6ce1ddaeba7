// The game session flow over a small world: pausing and resuming, the speed
// and its names, the scores and team averages, the quests, the defeat check
// with the end of the game for the local side, the start positions, the
// autosave rules, saving with a selection, the destruction of a game, and
// the session's saved chunk 'data' byte for byte with spoilt chunks refused.
#include "game/session/EndGameChoice.h"
#include "game/session/GameSession.h"
#include "game/session/ScriptNodes.h"

#include "compat/MessageBox.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/session/CommandLine.h"
#include "game/app/GameMain.h"
#include "game/session/GameScore.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/session/SavedGame.h"
#include "game/session/SavedGameModules.h"
#include "game/session/SessionData.h"
#include "gamedata/defs/Strings.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The interface as the session sees it: what it was asked to show.
class CRecordingInterface : public CInterfaceServices {
public:
    void AddViewMessage(const char* key, const char* argument) override {
        viewMessages.push_back(std::string(key) + (argument ? std::string(":") + argument : ""));
    }
    void ShowPauseNotice(const char*, const char* playerName) override {
        ++notices;
        noticeName = playerName ? playerName : "";
    }
    void HidePauseNotice() override { ++hiddenNotices; }
    int ShowMessageDialog(const char* text, const char* caption, const char* const* buttons,
                          int count) override {
        dialogText = text;
        dialogCaption = caption;
        dialogButtons = count;
        (void)buttons;
        return answer;
    }
    void ShowEndPicture(bool won, std::uint32_t ms) override {
        endPictures.push_back(won ? "win" : "lose");
        endPictureMs = ms;
    }
    void OpenEndGameDialog(const char* label1, const char*, const char* picture, bool restart,
                           bool load) override {
        endDialogs.push_back(std::string(label1) + " " + picture);
        restartAllowed = restart;
        loadAllowed = load;
    }
    void CancelPlacement() override { ++placementsCancelled; }
    void RefreshQuestButton() override { ++questRefreshes; }
    void RepaintScore() override { ++scoreRepaints; }

    std::vector<std::string> viewMessages;
    int notices = 0;
    int hiddenNotices = 0;
    std::string noticeName;
    std::string dialogText, dialogCaption;
    int dialogButtons = 0;
    int answer = 1;
    std::vector<std::string> endPictures;
    std::uint32_t endPictureMs = 0;
    std::vector<std::string> endDialogs;
    bool restartAllowed = true, loadAllowed = true;
    int placementsCancelled = 0;
    int questRefreshes = 0;
    int scoreRepaints = 0;
};

class CRecordingModules : public CGameSessionModules {
public:
    void DeleteAiForPlayer(std::uint8_t player) override { deletedAis.push_back(player); }
    void StopDemo() override { steps.push_back("demo"); }
    void FreeRules() override { steps.push_back("rules"); }
    void DestroyWeather() override { steps.push_back("weather"); }
    bool IsMultiplayerSetup() override { return multiplayerSetup; }

    std::vector<std::uint8_t> deletedAis;
    std::vector<std::string> steps;
    bool multiplayerSetup = false;
};

class GameSessionTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        InitGameSessionState();
        InitPlayerSetupTable();
        InitStartSettings();
        FreeQuests();
        GetGameScore() = CGameScore();
        InstallGameSessionServices();
        SetInterfaceServices(&ui);
        SetGameSessionModules(&modules);
        SetPlayer(1, kTeamNone);
        SetPlayer(2, kTeamNone);
        GetPlayerSetupTable().localPlayer = 1;
        GetProgramState().useNativeMessageBox = 1;
    }
    void TearDown() override {
        FreeQuests();
        TakeDownSessionData();
        InitGameSessionState();
        SetGameSessionModules(nullptr);
        SetInterfaceServices(nullptr);
        RemoveGameSessionServices();
        SetSessionServices(&session);
        ResetSavedGameModules();
        InitPlayerSetupTable();
        InitStartSettings();
        InitProgramState();
        CObjectWorldTest::TearDown();
    }

    void SetPlayer(std::uint8_t player, std::uint8_t team, const char* name = nullptr) {
        tagPlayerSetup* p = GetPlayerSetup(player);
        p->inUse = 1;
        p->playerNumber = player;
        p->team = team;
        std::snprintf(p->name, sizeof p->name, "%s",
                      name ? name : ("Player " + std::to_string(player)).c_str());
    }
    // An object of a kingdom, entered into the kingdom's lists.
    CWVisualObject* Own(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (object)
            AddKingdomObject(object, kingdom);
        return object;
    }
    void StartGame() {
        TGameSessionState& s = GetGameSessionState();
        s.gameExists = 1;
        s.gameTicking = 1;
    }

    CRecordingInterface ui;
    CRecordingModules modules;
};

// ---- Pause and resume ----

TEST_F(GameSessionTest, APauseInForceTakesNoSecondAndOneResumeEndsIt) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    PauseGame(kPauseStopSounds | kPauseNotTold, 0);
    EXPECT_EQ(s.pauseReasons, kPauseStopSounds); // stored without "not told"
    EXPECT_EQ(s.gameTicking, 0u);
    EXPECT_EQ(ui.notices, 1);
    PauseGame(kPauseNoNotice, 2);
    EXPECT_EQ(s.pauseReasons, kPauseStopSounds); // the second reason is lost
    EXPECT_EQ(ui.notices, 1);
    ResumeGame();
    EXPECT_EQ(s.pauseReasons, 0u);
    EXPECT_EQ(s.gameTicking, 1u);
    // A pause with reason 16 shows no notice.
    PauseGame(kPauseNoNotice, 0);
    EXPECT_EQ(ui.notices, 1);
    ResumeGame();
    // No game: nothing.
    s.gameExists = 0;
    PauseGame(kPauseStopSounds, 0);
    EXPECT_EQ(s.pauseReasons, 0u);
}

TEST_F(GameSessionTest, GameOverBlocksPauseAndResume) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    PauseGame(kPauseStopSounds, 0);
    s.gameOver = 1;
    ResumeGame();
    EXPECT_EQ(s.pauseReasons, kPauseStopSounds);
    EXPECT_EQ(s.gameTicking, 0u);
    s.pauseReasons = 0;
    PauseGame(kPauseStopSounds, 0);
    EXPECT_EQ(s.pauseReasons, 0u);
}

TEST_F(GameSessionTest, ANetworkPauseNamesThePausingPlayer) {
    StartGame();
    GetGameSessionState().networkGame = 1;
    SetPlayer(2, kTeamNone, "Ingrid");
    GetGameFlowServices().PauseGame(kPauseNetSession | kPauseNotTold, 2);
    EXPECT_EQ(ui.noticeName, "Ingrid");
    // The resume of another player is not told again and ends the pause.
    GetGameFlowServices().SetGameStateFlags(kGameStateResumedByOther);
    GetGameFlowServices().ResumeGame();
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
}

// Every machine pauses its game as the game starts (the map's greeting) and
// tells the others; the first player to end the greeting resumes all. That
// resume may cross another machine's pause: the player who resumed is
// paused by it afterwards, and the machine whose pause it was has been
// resumed by that resume. The end of a pause of this machine's own is
// therefore told whoever ended it here, or the other player would stay
// paused for ever; the end of another player's pause, or of none, is not
// told again.
TEST_F(GameSessionTest, TheEndOfAPauseOfThisMachinesOwnIsToldWhoeverEndedIt) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    s.networkGame = 1;
    SetPlayer(3, kTeamNone);
    cmdtest::CExecutorGame game;
    cmdtest::CKeptSession lockstep(tagNetSessionSetup{0, 3, 0x1234u, 0x7}, 200, &game);
    game.SetSession(&lockstep);
    s.netSession = &lockstep;
    auto resumesSent = [&] {
        int n = 0;
        for (const auto& message : lockstep.Messages(1))
            n += message.size() > 4 && message[4] == kSessionMessageResume;
        return n;
    };
    const struct {
        const char* name;
        std::uint32_t reasons; // of the pause before the resume
        std::uint16_t player;  // who paused
        int told;              // resumes sent when another player's resume ends it
    } cases[] = {
        {"this machine's own pause", kPauseNetSession | 16, 0, 1},
        {"another player's pause", kPauseNetSession | kPauseNotTold, 3, 0},
        {"no pause", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reasons)
            PauseGame(c.reasons, c.player);
        const int before = resumesSent();
        GetGameFlowServices().SetGameStateFlags(kGameStateResumedByOther);
        GetGameFlowServices().ResumeGame();
        EXPECT_EQ(s.pauseReasons, 0u);
        EXPECT_EQ(resumesSent() - before, c.told);
    }
    // A resume of the local player's own is told as before.
    PauseGame(kPauseNetSession, 0);
    const int before = resumesSent();
    ResumeGame();
    EXPECT_EQ(resumesSent() - before, 1);
    s.netSession = nullptr;
}

// ---- Speed ----

TEST_F(GameSessionTest, SpeedNamesByRange) {
    const struct {
        std::int32_t speed;
        const char* key;
    } cases[] = {{0, "game_speed_slowest"},  {4, "game_speed_slowest"}, {5, "game_speed_slow"},
                 {9, "game_speed_slow"},     {10, "game_speed_normal"}, {14, "game_speed_normal"},
                 {15, "game_speed_fast"},    {19, "game_speed_fast"},   {20, "game_speed_fastest"},
                 {100, "game_speed_fastest"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetGameSpeedKey(c.speed), c.key) << c.speed;
}

TEST_F(GameSessionTest, SetGameSpeedStoresAndNamesItWhileAGameExists) {
    SetGameSpeed(15);
    EXPECT_EQ(GetGameSpeed(), 15);
    EXPECT_TRUE(view.messages.empty());
    StartGame();
    GetGameFlowServices().SetGameSpeed(20);
    EXPECT_EQ(GetGameSpeed(), 20);
    EXPECT_EQ(view.messages.size(), 1u);
}

// ---- Scores ----

TEST_F(GameSessionTest, ScoreReasonsNeverBelowZeroAndRoundedToHundreds) {
    CGameScore& score = GetGameScore();
    score.Reset();
    const struct {
        std::uint32_t reason;
        std::int32_t amount;
        std::int32_t raw;
    } steps[] = {{1, 0, 500}, {2, 0, 700}, {3, 0, 600},   {4, 49, 649}, {6, -9, 640},
                 {5, 0, 740}, {3, 0, 640}, {4, -1000, 0}, {7, 500, 0},  {4, 150, 150}};
    for (const auto& step : steps) {
        AddPlayerScore(1, step.reason, step.amount);
        EXPECT_EQ(score.GetRawScore(1), step.raw) << step.reason;
    }
    EXPECT_EQ(GetPlayerScore(1), 2); // (150 + 50) / 100
    AddPlayerScore(1, 4, 99);        // 249
    EXPECT_EQ(GetPlayerScore(1), 2);
    AddPlayerScore(1, 4, 1); // 250
    EXPECT_EQ(GetPlayerScore(1), 3);
    // Player 0 and numbers above 8 score nothing.
    AddPlayerScore(0, 1, 0);
    AddPlayerScore(9, 1, 0);
    EXPECT_EQ(score.GetRawScore(0), 0);
    EXPECT_EQ(score.GetRawScore(9), 0);
}

TEST_F(GameSessionTest, TeamAveragesLeaveOutTeamFour) {
    SetPlayer(1, 0);
    SetPlayer(2, 0);
    SetPlayer(3, kTeamNone);
    CGameScore& score = GetGameScore();
    score.Reset();
    AddPlayerScore(1, 1, 0); // 500
    AddPlayerScore(2, 2, 0); // 200
    AddPlayerScore(3, 1, 0); // 500, no team
    EXPECT_EQ(score.GetRawTeamScore(0), 350);
    EXPECT_EQ(score.GetTeamScore(1), 4); // (350 + 50) / 100
    EXPECT_EQ(score.GetTeamScore(3), 5); // its own score
    EXPECT_EQ(score.GetRawTeamScore(kTeamNone), 0);
    // A player that is gone no longer counts for the average.
    GetPlayerSetup(2)->gone = 1;
    AddPlayerScore(1, 5, 0);
    EXPECT_EQ(score.GetRawTeamScore(0), 600);
}

TEST_F(GameSessionTest, VictoryConditionsTwoAndThree) {
    CGameScore& score = GetGameScore();
    score.Reset();
    TGameSessionState& s = GetGameSessionState();
    s.victory.kind = 2; // only reason 5 counts
    AddPlayerScore(1, 1, 0);
    AddPlayerScore(1, 4, 300);
    EXPECT_EQ(score.GetRawScore(1), 0);
    AddPlayerScore(1, 5, 0);
    EXPECT_EQ(score.GetRawScore(1), 100);
    // Condition 3: every change runs the defeat check; player 2 has nothing.
    s.victory.kind = 3;
    StartGame();
    AddKingdom(2);
    Own(1, 10, 10, 1);
    AddPlayerScore(1, 1, 0);
    EXPECT_EQ(GetPlayerSetup(2)->defeated, 1u);
    // The score display repaints after a change.
    s.scoreDisplay = 1;
    AddPlayerScore(1, 1, 0);
    EXPECT_EQ(ui.scoreRepaints, 1);
}

// ---- Quests ----

TEST_F(GameSessionTest, QuestsAddRemoveCountGet) {
    OnNewQuest(7, "Find the well", "It lies to the north.");
    OnNewQuest(9, nullptr, nullptr);
    OnNewQuest(11, std::string(300, 't').c_str(), "");
    EXPECT_EQ(CountQuests(), 3u);
    EXPECT_EQ(ui.viewMessages.size(), 3u);
    EXPECT_EQ(ui.viewMessages[0], "newquest");
    EXPECT_EQ(ui.questRefreshes, 3);
    ASSERT_NE(GetQuest(1), nullptr);
    EXPECT_EQ(GetQuest(1)->id, 9u);
    EXPECT_EQ(GetQuest(1)->title, "");
    EXPECT_EQ(GetQuest(2)->title.size(), kQuestTitleSize - 1);
    EXPECT_EQ(GetQuest(3), nullptr);
    const std::size_t panels = view.ordersPanelUpdates.size();
    EXPECT_TRUE(RemoveQuest(9));
    EXPECT_FALSE(RemoveQuest(9));
    EXPECT_EQ(view.ordersPanelUpdates.size(), panels + 1);
    EXPECT_EQ(CountQuests(), 2u);
    EXPECT_EQ(GetQuest(1)->id, 11u);
}

// ---- Defeat and the end of the game ----

TEST_F(GameSessionTest, NewlyDefeatedMarkedOnceAndTheLocalSideWins) {
    StartGame();
    AddKingdom(2);
    Own(1, 10, 10, 1);
    CheckDefeatedPlayers();
    EXPECT_EQ(GetPlayerSetup(2)->defeated, 1u);
    EXPECT_EQ(GetPlayerSetup(1)->defeated, 0u);
    EXPECT_EQ(modules.deletedAis, std::vector<std::uint8_t>{2});
    EXPECT_EQ(ui.viewMessages, std::vector<std::string>{"player_defeated:Player 2"});
    EXPECT_EQ(ui.endPictures, std::vector<std::string>{"win"});
    EXPECT_EQ(ui.endPictureMs, 5000u);
    EXPECT_EQ(GetPlayerSetup(1)->won, 1u);
    // Once marked, never again; the end is decided once.
    CheckDefeatedPlayers();
    EXPECT_EQ(modules.deletedAis.size(), 1u);
    EXPECT_EQ(ui.endPictures.size(), 1u);
}

// A network game whose other people went before a single tick of theirs
// came in never began on this machine: nobody is crowned for it. Alone with
// the computer, the same end is a victory.
TEST_F(GameSessionTest, ANetworkGameWhoseOthersWereNeverHeardCrownsNobody) {
    const struct {
        const char* what;
        WORD present;
        bool won;
    } cases[] = {{"the others never heard", 0x3, false}, {"alone with the computer", 0x1, true}};
    StartGame();
    AddKingdom(2);
    Own(1, 10, 10, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TGameSessionState& s = GetGameSessionState();
        s.networkGame = 1;
        cmdtest::CExecutorGame game;
        cmdtest::CKeptSession lockstep(tagNetSessionSetup{0, 2, 0x1234u, c.present}, 200, &game);
        game.SetSession(&lockstep);
        s.netSession = &lockstep;
        EXPECT_EQ(lockstep.HasPlayedWithOthers(), c.won);
        ui.endPictures.clear();
        ui.endDialogs.clear();
        CheckDefeatedPlayers();
        EXPECT_EQ(GetPlayerSetup(1)->won, c.won ? 1u : 0u);
        if (c.won) {
            EXPECT_EQ(ui.endPictures, std::vector<std::string>{"win"});
        } else {
            EXPECT_TRUE(ui.endPictures.empty());
            EXPECT_EQ(ui.endDialogs, std::vector<std::string>{"nostart1 IMAGES\\screens\\lose.bmp"});
        }
        s.netSession = nullptr;
        // The next case decides the end afresh.
        s.victory.endGameShown = 0;
        s.gameOver = 0;
        GetPlayerSetup(1)->won = 0;
    }
}

TEST_F(GameSessionTest, TheLocalPlayerLoses) {
    StartGame();
    AddKingdom(2);
    Own(1, 10, 10, 2);
    CheckDefeatedPlayers();
    EXPECT_EQ(GetPlayerSetup(1)->defeated, 1u);
    EXPECT_EQ(ui.endPictures, std::vector<std::string>{"lose"});
}

TEST_F(GameSessionTest, AlliesWinTogetherOnlyWithSharedVictory) {
    StartGame();
    SetPlayer(3, kTeamNone);
    AddKingdom(2);
    AddKingdom(3);
    Own(1, 10, 10, 1);
    Own(1, 20, 20, 2);
    SetDiplomacy(1, 2, kDiploAlly);
    SetDiplomacy(2, 1, kDiploAlly);
    CheckDefeatedPlayers(); // 3 is out; the ally 2 without shared victory still stands against 1
    EXPECT_EQ(GetPlayerSetup(3)->defeated, 1u);
    EXPECT_TRUE(ui.endPictures.empty());
    SetDiplomacy(1, 1, kDiploSharedVictory);
    SetDiplomacy(2, 2, kDiploSharedVictory);
    CheckDefeatedPlayers();
    EXPECT_EQ(ui.endPictures, std::vector<std::string>{"win"});
    EXPECT_EQ(GetPlayerSetup(2)->won, 1u);
}

// A resigned player is defeated at once, with whatever it still holds: its
// computer help goes, and the others are told.
TEST_F(GameSessionTest, AResignedPlayerIsDefeatedWithWhatItHolds) {
    StartGame();
    AddKingdom(2);
    Own(1, 10, 10, 1);
    Own(1, 20, 20, 2);
    CheckDefeatedPlayers();
    EXPECT_EQ(GetPlayerSetup(2)->defeated, 0u);
    GetPlayerSetup(2)->resigned = 1;
    CheckDefeatedPlayers();
    EXPECT_EQ(GetPlayerSetup(2)->defeated, 1u);
    EXPECT_EQ(modules.deletedAis, std::vector<std::uint8_t>{2});
    EXPECT_EQ(ui.viewMessages, std::vector<std::string>{"player_defeated:Player 2"});
    EXPECT_EQ(ui.endPictures, std::vector<std::string>{"win"});
}

TEST_F(GameSessionTest, EndGameScreenPausesAndBlocksFurtherPausesAlone) {
    StartGame();
    ShowEndGameScreen(false);
    const TGameSessionState& s = GetGameSessionState();
    EXPECT_EQ(s.gameOver, 1u);
    EXPECT_EQ(s.pauseReasons, kPauseGameEnded & ~kPauseNotTold);
    ASSERT_EQ(ui.endDialogs.size(), 1u);
    EXPECT_EQ(ui.endDialogs[0], "lose1 IMAGES\\screens\\lose.bmp");
    EXPECT_TRUE(ui.restartAllowed);
    ResumeGame();
    EXPECT_NE(s.pauseReasons, 0u);
    // The next map of a campaign that cannot be loaded keeps the dialog.
    EXPECT_EQ(FinishEndedGame(kEndGameNextMap, "MAPS\\missing.wmp"), 1);
}

// The end-game screen offers a next mission only for a won mission of a
// campaign whose script named a follow-up map, and never in a network game.
TEST_F(GameSessionTest, OnlyAWonCampaignMissionWithAFollowUpMapOffersTheNextMission) {
    const struct {
        const char* what;
        std::uint32_t campaign;
        std::uint32_t network;
        bool won;
        const char* followUp;
        const char* offered;
    } cases[] = {
        {"won mission", 1, 0, true, "MAPS\\fords.wmp", "MAPS\\fords.wmp"},
        {"lost mission", 1, 0, false, "MAPS\\fords.wmp", ""},
        {"the last mission", 1, 0, true, "", ""},
        {"a custom map's game", 0, 0, true, "MAPS\\fords.wmp", ""},
        {"a network game", 1, 1, true, "MAPS\\fords.wmp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame();
        TGameSessionState& s = GetGameSessionState();
        s.campaign = c.campaign;
        s.networkGame = c.network;
        SetScriptFollowUpMap(c.followUp);
        ShowEndGameScreen(c.won);
        EXPECT_STREQ(GetEndGameNextMap(), c.offered);
        EXPECT_EQ(s.gameOver, 1u);
        SetScriptFollowUpMap("");
        s.networkGame = 0;
        s.campaign = 0;
        s.gameOver = 0;
        s.pauseReasons = 0;
    }
}

// In a network game the end of one player's game stops nothing: the others
// play on, and this machine with them (it keeps its place in the lock step
// until its player leaves). Their pauses still act here, and a pause ends
// when the player who made it leaves.
TEST_F(GameSessionTest, InANetworkGameTheEndStopsNothingOfTheOthersGame) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    s.networkGame = 1;
    ShowEndGameScreen(false);
    EXPECT_EQ(s.gameOver, 1u);
    EXPECT_EQ(s.pauseReasons, 0u);
    EXPECT_EQ(s.gameTicking, 1u);
    ASSERT_EQ(ui.endDialogs.size(), 1u);
    EXPECT_FALSE(ui.restartAllowed);
    EXPECT_FALSE(ui.loadAllowed);
    PauseGame(kPauseStopSounds | kPauseNotTold, 3);
    EXPECT_EQ(s.pauseReasons, kPauseStopSounds);
    EXPECT_EQ(s.pausingPlayer, 3);
    GetGameSessionServices().EndPauseOf(2);
    EXPECT_EQ(s.pauseReasons, kPauseStopSounds);
    GetGameSessionServices().EndPauseOf(3);
    EXPECT_EQ(s.pauseReasons, 0u);
    EXPECT_EQ(s.gameTicking, 1u);
}

// ---- Start positions ----

TEST_F(GameSessionTest, StartPositionFromCastlesOrObjects) {
    TKingdom* k = GetKingdom(1);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(ComputeStartPosition(1), 0); // no objects
    Own(1, 40, 40, 1);
    Own(1, 50, 44, 1);
    EXPECT_EQ(ComputeStartPosition(1), 1); // no castle: the average of all
    EXPECT_EQ(k->startX, 45);
    EXPECT_EQ(k->startY, 42);
    EXPECT_EQ(ComputeStartPosition(1), 0); // a start position stands
    k->startX = 0;
    k->startY = 0;
    CWVisualObject* far = Own(kCastleClassId, 4, 4, 1);
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->GetClassId(), kCastleClassId);
    EXPECT_EQ(ComputeStartPosition(1), 1); // one castle
    EXPECT_EQ(k->startX, 4);
    EXPECT_EQ(k->startY, 4);
    k->startX = 0;
    k->startY = 0;
    Own(kCastleClassId, 30, 30, 1);
    Own(kCastleClassId, 56, 56, 1);
    // Buildings average (4 + 30 + 56) / 3 = 30: the castle at 30 is nearest.
    EXPECT_EQ(ComputeStartPosition(1), 1);
    EXPECT_EQ(k->startX, 30);
    EXPECT_EQ(k->startY, 30);
}

// ---- Message boxes ----

TEST_F(GameSessionTest, SystemMessageBoxNativeOrGameDialog) {
    ClearHeadlessMessageBoxLog();
    EXPECT_EQ(SystemMessageBox("Disk full", nullptr, 0), 1);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Quor: Disk full"), std::string::npos);
    EXPECT_EQ(SystemMessageBox("Quit?", "Q", MB_YESNO), 1);
    GetProgramState().useNativeMessageBox = 0;
    ui.answer = 2;
    EXPECT_EQ(SystemMessageBox("one\r\ntwo", "Title", MB_YESNO), 2);
    EXPECT_EQ(ui.dialogText, "one\ntwo");
    EXPECT_EQ(ui.dialogCaption, "Title");
    EXPECT_EQ(ui.dialogButtons, 2);
    // The formatted text is bounded.
    ui.answer = 1;
    const std::string longText(2000, 'x');
    EXPECT_EQ(SystemMessageBoxF("%s", longText.c_str()), 1);
    EXPECT_EQ(ui.dialogText.size(), kSystemMessageSize);
    EXPECT_EQ(ui.dialogButtons, 1);
    // The cursor is put back.
    ASSERT_GE(view.cursors.size(), 2u);
    EXPECT_EQ(view.cursors[view.cursors.size() - 2], kCursorArrow);
}

// ---- Saving ----

// Counts the saves that reach the module table and what was selected then.
int g_viewSaves = 0;
std::size_t g_selectedDuringSave = 0;
CFakeView* g_fakeView = nullptr;
int CountingViewSave(CSaveWriter&) {
    ++g_viewSaves;
    g_selectedDuringSave = g_fakeView ? g_fakeView->selected.size() : 0;
    return kSaveOk;
}

TEST_F(GameSessionTest, AutoSaveOnlyInACampaignOutsideNetworkGames) {
    g_viewSaves = 0;
    ASSERT_TRUE(SetSavedGameModule({MakeChunkTag("view"), CountingViewSave, nullptr, nullptr}));
    TGameSessionState& s = GetGameSessionState();
    EXPECT_FALSE(AutoSave()); // no game
    StartGame();
    EXPECT_FALSE(AutoSave()); // no campaign
    s.campaign = 1;
    GetStartSettings().autoSave = 0;
    EXPECT_FALSE(AutoSave()); // -noautosave
    GetStartSettings().autoSave = 1;
    s.networkGame = 1;
    EXPECT_FALSE(AutoSave());
    s.networkGame = 0;
    modules.multiplayerSetup = true;
    EXPECT_FALSE(AutoSave());
    modules.multiplayerSetup = false;
    EXPECT_EQ(g_viewSaves, 0);
    AutoSave();
    EXPECT_EQ(g_viewSaves, 1);
}

TEST_F(GameSessionTest, SavingKeepsTheSelectionOutOfTheSave) {
    CTempFolder tmp;
    g_fakeView = &view;
    ASSERT_TRUE(SetSavedGameModule({MakeChunkTag("view"), CountingViewSave, nullptr, nullptr}));
    StartGame();
    CWVisualObject* a = Own(1, 10, 10, 1);
    CWVisualObject* b = Own(1, 12, 10, 1);
    ObjList selection;
    selection.Add(b);
    selection.Add(a);
    view.selectionList = &selection;
    view.SelectObject(*a);
    view.SelectObject(*b);
    g_viewSaves = 0;
    const std::string path = tmp.Dir() + "kept.wsv";
    EXPECT_EQ(SaveCurrentGame(path.c_str(), "Kept"), kSavedGameOk);
    EXPECT_EQ(g_viewSaves, 1);
    EXPECT_EQ(g_selectedDuringSave, 0u);
    EXPECT_EQ(view.selected, (std::vector<CWVisualObject*>{a, b}));
    EXPECT_GE(ui.placementsCancelled, 1);
    // Blocked saving writes nothing.
    GetGameSessionState().saveBlocked = 1;
    EXPECT_EQ(SaveCurrentGame(path.c_str(), "Kept"), kSavedGameNoGame);
    view.selectionList = nullptr;
    g_fakeView = nullptr;
}

// ---- Destroying ----

TEST_F(GameSessionTest, DestroyGameResetsFogAndExploreAndLeavesNoGame) {
    StartGame();
    GetStartSettings().fogOfWar = 0;
    GetStartSettings().exploreMap = 1;
    GetGameSessionState().savedFogOfWar = 0;
    GetGameSessionState().savedExploreMap = 1;
    OnNewQuest(1, "q", "t");
    Own(1, 10, 10, 1);
    EXPECT_EQ(DestroyGame(), 0);
    const TGameSessionState& s = GetGameSessionState();
    EXPECT_EQ(s.gameExists, 0u);
    EXPECT_EQ(GetStartSettings().fogOfWar, 1);
    EXPECT_EQ(GetStartSettings().exploreMap, 0);
    EXPECT_EQ(s.savedFogOfWar, 1u);
    EXPECT_EQ(s.savedExploreMap, 0u);
    EXPECT_EQ(CountQuests(), 0u);
    EXPECT_FALSE(HasGameMap());
    EXPECT_FALSE(IsObjectSystemReady());
    EXPECT_EQ(GetThreadManager(), nullptr);
    EXPECT_EQ(modules.steps, (std::vector<std::string>{"demo", "rules", "weather"}));
    // Nothing of a game is left: a second call does nothing.
    modules.steps.clear();
    EXPECT_EQ(DestroyGame(), 0);
    EXPECT_TRUE(modules.steps.empty());
}

// The scenario loader of the tests: records its calls and answers as told.
int g_loadResult = 0;
int g_loads = 0;
int FakeLoadScenario(tagMapHandle*, CSavedGameReader*, TDemoContext*) {
    ++g_loads;
    return g_loadResult;
}

TEST_F(GameSessionTest, CreateGameRunsTheLoaderAndReportsItsFailure) {
    SetLoadScenario(nullptr);
    ClearHeadlessMessageBoxLog();
    EXPECT_NE(CreateGame(nullptr, nullptr, nullptr), 0); // no loader installed
    // The message is the string table's text, or its key when the table has
    // no text for it.
    const std::string message = GetString("err", "gamecreate", 0);
    EXPECT_NE(GetHeadlessMessageBoxLog().find(message.empty() ? "gamecreate" : message), std::string::npos);
    SetLoadScenario(FakeLoadScenario);
    g_loads = 0;
    g_loadResult = 0;
    EXPECT_EQ(CreateGame(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(g_loads, 1);
    // A restart of a random-map game that cannot be generated fails.
    GetGameSessionState().randomMap = 1;
    EXPECT_EQ(RestartGame(), 1);
    EXPECT_EQ(g_loads, 1);
    // An unreadable saved game is refused before anything is destroyed.
    StartGame();
    EXPECT_EQ(LoadSavedGame("SAVE\\nothing.wsv"), 1);
    EXPECT_EQ(GetGameSessionState().gameExists, 1u);
    SetLoadScenario(nullptr);
}

// ---- Chunk 'data' ----

Bytes SaveData() {
    CByteSaveWriter writer;
    EXPECT_EQ(SaveSessionData(writer), kSaveOk);
    return writer.out;
}

int LoadData(const Bytes& bytes) {
    CByteSaveReader reader(bytes.data(), bytes.size());
    return LoadSessionData(reader);
}

// Fills the session with values that are not the defaults.
void FillSession() {
    TGameSessionState& s = GetGameSessionState();
    GetPlayerSetupTable().playerCount = 2;
    s.localBlockByte = 3;
    s.networkGame = 1;
    GetStartSettings().exploreMap = 1;
    s.savedExploreMap = 1;
    GetStartSettings().fogOfWar = 0;
    s.gameSpeed = 15;
    s.netOptions = {5, 600, 700, 80000, 9};
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        for (std::int16_t x = 0; x < kTestMapSize; ++x) {
            GetMapCell(x, y)->word = static_cast<std::uint32_t>(x * 7 + y);
            GetMapCell(x, y)->word2 = static_cast<std::uint32_t>(y * 3);
        }
    SetSightCorner(3, 4, 0x1FF);
    std::snprintf(s.mapFileName, sizeof s.mapFileName, "MAPS\\Fjord.wmp");
    s.campaign = 1;
    std::snprintf(s.campaignName, sizeof s.campaignName, "CAMPAIGN\\North.wcm");
    s.randomMapSettings[0] = 64;
    s.randomMapSettings[55] = 1;
    s.blocks.block48[47] = 0x48;
    s.blocks.block12[0] = 0x12;
    s.blocks.block4b[3] = 0x4B;
    OnNewQuest(3, "Hold the bridge", "Until the snow melts.");
    OnNewQuest(4, "", "");
    s.cellRecordSize = 2;
    s.cellRecords.assign(static_cast<std::size_t>(kTestMapSize) * kTestMapSize * 2, 0);
    s.cellRecords[5] = 0xAB;
    s.tableRecords.assign(kSessionTableRecordSize * 2, 0x27);
}

TEST_F(GameSessionTest, DataChunkSavedAndLoadedByteForByte) {
    FillSession();
    const Bytes saved = SaveData();
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "atad");
    const std::size_t side = static_cast<std::size_t>(kTestMapSize);
    EXPECT_EQ(saved.size(), 4 + 1272 + 4 + 4 + 20 + 11 + side * side * 8 + (side + 1) * (side + 1) * 4 +
                                std::strlen("MAPS\\Fjord.wmp") + 1 + 4 + 64 + 56 + 4 + 4 + 88 + 4 +
                                (4 + 16 + 22) + (4 + 1 + 1) + 4 + side * side * 2 + 4 + 54);
    // Into a fresh session.
    TakeDownSessionData();
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
    DoneSightMap();
    ASSERT_EQ(LoadData(saved), kLoadOk);
    EXPECT_TRUE(HasSightMap()); // made for the chunk
    EXPECT_EQ(GetGameSessionState().gameSpeed, 15);
    EXPECT_EQ(CountQuests(), 2u);
    EXPECT_EQ(SaveData(), saved);
}

// The game's difficulty is the first game option of the chunk: a loaded game
// plays at the difficulty it was saved at, and an out-of-range byte plays as
// the hardest setting.
TEST_F(GameSessionTest, DataChunkKeepsTheDifficulty) {
    FillSession();
    // Where the option byte stands: tag, player table, player count and local
    // block, network flag, the five explore, fog and speed words.
    constexpr std::size_t kOptionByte = 4 + 1272 + 4 + 4 + 20;
    struct TCase {
        std::uint8_t saved;  // the session's difficulty when saving
        std::uint8_t stored; // the byte written over it before loading
        std::uint8_t loaded; // the difficulty after the load
    };
    for (const TCase& c : {TCase{0, 0, 0}, TCase{2, 2, 2}, TCase{1, 1, 1}, TCase{2, 9, 2}}) {
        GetGameSessionState().difficulty = c.saved;
        Bytes saved = SaveData();
        ASSERT_GT(saved.size(), kOptionByte);
        EXPECT_EQ(saved[kOptionByte], c.saved);
        saved[kOptionByte] = c.stored;
        GetGameSessionState().difficulty = 1;
        ASSERT_EQ(LoadData(saved), kLoadOk);
        EXPECT_EQ(GetGameSessionState().difficulty, c.loaded) << int(c.stored);
        EXPECT_EQ(GetGameSessionState().netOptions.wordOption1, 600); // the other options as they were
    }
}

TEST_F(GameSessionTest, AnotherTagIsPassedOver) {
    Bytes other = {'d', 'r', 'h', 't', 0, 0};
    EXPECT_EQ(LoadData(other), kLoadWrongTag);
}

// Where the fields of a saved chunk of the test map stand.
struct TDataLayout {
    std::size_t mapName;    // the map file name's first character
    std::size_t campaign;   // the campaign name
    std::size_t questCount; // u32
    std::size_t firstTitle; // the first quest's title
    std::size_t cellSize;   // u32 bytes per cell
    std::size_t tableCount; // u32
};

TDataLayout LayoutOf(const Bytes& saved) {
    const std::size_t side = static_cast<std::size_t>(kTestMapSize);
    TDataLayout l{};
    l.mapName = 4 + 1272 + 4 + 4 + 20 + 11 + side * side * 8 + (side + 1) * (side + 1) * 4;
    std::size_t p = l.mapName;
    while (saved[p] != 0)
        ++p;
    l.campaign = p + 1 + 4;
    l.questCount = l.campaign + 64 + 56 + 4 + 4 + 88;
    l.firstTitle = l.questCount + 8;
    l.tableCount = saved.size() - 2 * kSessionTableRecordSize - 4;
    l.cellSize = l.tableCount - side * side * 2 - 4;
    return l;
}

TEST_F(GameSessionTest, SpoiltDataChunksAreRefusedAndChangeNothing) {
    FillSession();
    const Bytes saved = SaveData();
    const TDataLayout l = LayoutOf(saved);
    ASSERT_EQ(LoadLE32(saved.data() + l.tableCount), 2u);
    ASSERT_EQ(LoadLE32(saved.data() + l.cellSize), 2u);
    ASSERT_EQ(LoadLE32(saved.data() + l.questCount), 2u);

    auto spoilt = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        Bytes b = saved;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    auto u32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    Bytes nameUnended = saved;
    nameUnended.insert(nameUnended.begin() + static_cast<std::ptrdiff_t>(l.mapName), 300, 'M');
    Bytes titleTooLong = saved;
    titleTooLong.insert(titleTooLong.begin() + static_cast<std::ptrdiff_t>(l.firstTitle), 256, 'T');
    Bytes campaignUnended = spoilt(l.campaign, std::vector<std::uint8_t>(64, 'C'));
    Bytes playerNameUnended = spoilt(4 + 14, std::vector<std::uint8_t>(64, 'P'));

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the tag", Bytes(saved.begin(), saved.begin() + 2)},
        {"cut in the player table", Bytes(saved.begin(), saved.begin() + 500)},
        {"cut in the tile grid", Bytes(saved.begin(), saved.begin() + 5000)},
        {"cut in the corner grid",
         Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(l.mapName) - 10)},
        {"cut in the map name",
         Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(l.mapName) + 3)},
        {"cut in the last record", Bytes(saved.begin(), saved.end() - 1)},
        {"a player name without its end", playerNameUnended},
        {"a map name longer than its field", nameUnended},
        {"a campaign name without its end", campaignUnended},
        {"a quest title longer than its field", titleTooLong},
        {"more quests than the chunk holds", spoilt(l.questCount, u32(0xFFFFFFFF))},
        {"records too wide for a cell", spoilt(l.cellSize, u32(17))},
        {"more records than the chunk holds", spoilt(l.tableCount, u32(0x10000000))},
        {"a time limit that is not there", spoilt(l.questCount - 88 - 4, u32(5))},
    };
    const std::uint32_t cell = GetMapCell(1, 1)->word;
    for (const auto& c : cases) {
        // A session different from the saved one, which must stay as it is.
        GetGameSessionState().gameSpeed = 5;
        GetPlayerSetupTable().playerCount = 7;
        GetMapCell(1, 1)->word = 0xDEAD;
        EXPECT_EQ(LoadData(c.bytes), kLoadFailed) << c.what;
        EXPECT_EQ(GetGameSessionState().gameSpeed, 5) << c.what;
        EXPECT_EQ(GetPlayerSetupTable().playerCount, 7) << c.what;
        EXPECT_EQ(GetMapCell(1, 1)->word, 0xDEADu) << c.what;
        EXPECT_EQ(CountQuests(), 2u) << c.what;
    }
    GetMapCell(1, 1)->word = cell;
}

TEST_F(GameSessionTest, DataChunkOfAnotherMapSizeIsRefused) {
    FillSession();
    const Bytes saved = SaveData();
    // The session names another size than the open map.
    GetGameSessionState().mapSize = 32;
    EXPECT_EQ(LoadData(saved), kLoadFailed);
    // Without a map the session's size decides; a size above 512 is refused.
    GetGameSessionState().mapSize = 600;
    EXPECT_EQ(LoadData(saved), kLoadFailed);
    EXPECT_TRUE(HasGameMap());
    EXPECT_EQ(GetMapSize(), kTestMapSize);
}

} // namespace
