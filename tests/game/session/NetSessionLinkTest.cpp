// The game session's side of the lock-step session's seam for the players:
// removed players are marked gone in the setup table, and the drop command
// removes them at once.
#include "game/session/NetSessionLink.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetSession.h"
#include "game/net/TickQueue.h"
#include "game/session/CommandPackets.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The part of the seam the game flow defines, recording what it is asked.
class CTestGame : public CNetSessionGame {
public:
    DWORD GetClock() override { return 1000; }
    void ExecuteCommand(DWORD, DWORD) override { GetSession()->TickDone(); }
    void OnSessionMessage(WORD, const BYTE*, WORD) override {}
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void CheckDefeatedPlayers() override { ++defeatChecks; }
    void Log(const char*) override {}
    int defeatChecks = 0;
};

// A session of three players whose datagrams are kept.
class CKeptSession : public TNetSession {
public:
    CKeptSession(const tagNetSessionSetup& setup, INetSessionGame* game) : TNetSession(setup, 200, game) {}
    struct TSent {
        WORD to;
        std::vector<BYTE> bytes;
    };
    std::vector<TSent> sent;

protected:
    void SendDatagram(WORD player, const BYTE* data, DWORD size) override {
        sent.push_back({player, std::vector<BYTE>(data, data + size)});
    }
    void StartTimer(DWORD, DWORD) override {}
    void StopTimer(DWORD) override {}
};

class CViewMessages : public CInterfaceServices {
public:
    void AddViewMessage(const char* key, const char* argument) override {
        lines.push_back(std::string(key) + ":" + argument);
    }
    std::vector<std::string> lines;
};

class NetSessionLink : public ::testing::Test {
protected:
    void SetUp() override {
        InitPlayerSetupTable();
        const char* names[] = {"Ann", "Bo", "Cy"};
        for (int n = 1; n <= 3; ++n) {
            tagPlayerSetup* p = GetPlayerSetup(n);
            p->inUse = 1;
            p->playerNumber = std::uint8_t(n);
            std::strcpy(p->name, names[n - 1]);
        }
        SetInterfaceServices(&view);
        game.SetSession(&session);
    }
    void TearDown() override {
        SetInterfaceServices(nullptr);
        InitPlayerSetupTable();
    }

    CTestGame game;
    CKeptSession session{tagNetSessionSetup{0, 3, 0x77, 0x7}, &game};
    CViewMessages view;
};

TEST_F(NetSessionLink, RemovingAPlayerMarksItsRecordGone) {
    session.RemovePlayer(2);
    EXPECT_EQ(GetPlayerSetup(3)->gone, 1u);
    EXPECT_EQ(GetPlayerSetup(2)->gone, 0u);
    EXPECT_EQ(GetPlayerSetup(1)->gone, 0u);
    EXPECT_EQ(game.defeatChecks, 1);
    // Only the flag changes; the stored record says the same otherwise.
    EXPECT_STREQ(GetPlayerSetup(3)->name, "Cy");
    EXPECT_EQ(GetPlayerSetup(3)->inUse, 1u);
    // A slot without a record is ignored.
    MarkSetupPlayerGone(40);
}

// The drop command does not wait for a coming tick: the players are out of
// the session when it returns, and the one left is told.
TEST_F(NetSessionLink, DropCommandRemovesAtOnceAndTellsTheOthers) {
    game.DropPlayers(0x4 | 0x1); // player 2 and the local player
    EXPECT_EQ(session.GetPresentMask(), 0x3);
    EXPECT_EQ(session.GetPresentCount(), 2);
    EXPECT_EQ(GetPlayerSetup(3)->gone, 1u);
    EXPECT_EQ(GetPlayerSetup(1)->gone, 0u); // the local player stays
    EXPECT_EQ(view.lines, std::vector<std::string>{"player_disconected:Cy"});

    ASSERT_EQ(session.sent.size(), 1u);
    const std::vector<BYTE>& d = session.sent[0].bytes;
    ASSERT_EQ(d.size(), NETSESSION_HEADER + 8);
    EXPECT_EQ(LoadLE16(d.data() + 6), NETSESSION_CONTROL | 0);
    const BYTE* message = d.data() + NETSESSION_HEADER;
    EXPECT_EQ(LoadLE16(message), 8);
    EXPECT_EQ(LoadLE16(message + 2) & 0x2, 0x2); // to player 1
    EXPECT_EQ(message[4], kSessionMessageDisconnect);
    EXPECT_EQ(LoadLE16(message + 6), 0x5);
}

// The vote against late players is a command of the coming tick, and its
// execution counts it: one voter of two is not enough, the second drops the
// player (with the view's message and no message to the others).
TEST_F(NetSessionLink, LateIsDroppedByTheVotesOfTheDropLaggersCommand) {
    game.IssueDropLaggers(0x4);
    std::vector<BYTE> packet;
    ASSERT_TRUE(session.TakeCommand(packet, session.GetCurrentTick() + 2, 0));
    TCommandFields fields;
    ASSERT_EQ(ReadCommandPacket(packet.data(), packet.size(), fields), nullptr);
    EXPECT_EQ(fields.code, kCommandDropLaggers);
    EXPECT_EQ(fields.dropMask, 0x4);

    DropLaggers(session, 0, fields.dropMask);
    EXPECT_EQ(session.GetPresentMask(), 0x7);
    DropLaggers(session, 1, 0x4);
    EXPECT_EQ(session.GetPresentMask(), 0x3);
    EXPECT_EQ(GetPlayerSetup(3)->gone, 1u);
    EXPECT_EQ(view.lines, std::vector<std::string>{"player_disconected:Cy"});
    EXPECT_TRUE(session.sent.empty());
}

// Kind 14 removes its mask at once, without telling the others again; a
// goodbye (kind 17) marks its sender as leaving, to be removed where its
// datagrams end, and one in another player's name does nothing.
TEST_F(NetSessionLink, PlayerMessagesRemoveOrMarkWithoutSendingAgain) {
    BYTE disconnect[8] = {};
    StoreLE16(disconnect, 8);
    StoreLE16(disconnect + 2, 0xFFFF);
    disconnect[4] = kSessionMessageDisconnect;
    StoreLE16(disconnect + 6, 0x2);
    EXPECT_TRUE(HandlePlayerSessionMessage(session, 1, disconnect, 8));
    EXPECT_EQ(session.GetPresentMask(), 0x5);
    EXPECT_EQ(GetPlayerSetup(2)->gone, 1u);
    EXPECT_TRUE(session.sent.empty());

    BYTE quit[12] = {};
    StoreLE16(quit, 12);
    quit[4] = kSessionMessageQuit;
    StoreLE16(quit + 6, 2);
    StoreLE32(quit + 8, session.GetCurrentTick() + 1);
    EXPECT_TRUE(HandlePlayerSessionMessage(session, 1, quit, 12));
    EXPECT_EQ(session.GetLeavingMask(), 0x0);
    EXPECT_TRUE(HandlePlayerSessionMessage(session, 2, quit, 12));
    EXPECT_EQ(session.GetLeavingMask(), 0x4);
    EXPECT_EQ(session.GetPresentMask(), 0x5);
    EXPECT_EQ(view.lines, (std::vector<std::string>{"player_disconected:Bo"}));
    EXPECT_TRUE(session.sent.empty());

    // Other kinds are the caller's; cut player messages change nothing.
    BYTE chat[8] = {8, 0, 0xFF, 0xFF, 13, 0, 0, 0};
    EXPECT_FALSE(HandlePlayerSessionMessage(session, 2, chat, 8));
    EXPECT_TRUE(HandlePlayerSessionMessage(session, 2, quit, 6));
    BYTE lying[12] = {4, 0, 0xFF, 0xFF, kSessionMessageQuit, 0, 0, 0};
    EXPECT_TRUE(HandlePlayerSessionMessage(session, 0, lying, 12));
    EXPECT_EQ(session.GetPresentMask(), 0x5);
    EXPECT_EQ(view.lines.size(), 1u);
}

} // namespace
