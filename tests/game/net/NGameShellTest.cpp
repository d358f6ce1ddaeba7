// Game shells on loopback: several hosts and clients in one process, joined
// through locators, exchanging records, game data and round-trip probes.
#include "game/net/NGameShell.h"

#include "ShellTestSupport.h"
#include "game/net/NetService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace shelltest;
using Notes = std::vector<std::pair<DWORD, DWORD>>;

class NGameShellTest : public ShellFixture {};

TEST_F(NGameShellTest, AHostStartsWithItsOwnSlotAndTheSessionRecord) {
    CNGameShell* host = Host(8);
    ASSERT_NE(host, nullptr);
    const CSessionRecord& session = host->GetSessionRecord();
    EXPECT_EQ(session.GetName(), "Open field");
    EXPECT_EQ(session.GetSlotCount(), 8);
    EXPECT_EQ(session.GetJoinedCount(), 1);
    EXPECT_EQ(session.GetGameId(), 0x12340021u);
    EXPECT_EQ(session.GetExtraBytes(), kExtra);
    EXPECT_EQ(session.Size(), 74u + kSettingsLength);
    EXPECT_EQ(std::memcmp(session.GetSettings(), Settings().data(), kSettingsLength), 0);
    EXPECT_TRUE(host->IsHost());
    EXPECT_TRUE(host->IsAcceptingJoins());
    EXPECT_EQ(host->GetLocalSlot(), 0);
    EXPECT_EQ(host->GetPlayerRecordSize(), 45u);
    const BYTE* own = host->GetPlayerRecord(0);
    EXPECT_EQ(GetPlayerName(own), "Hostess");
    EXPECT_EQ(GetPlayerFlags(own), PLAYERFLAG_HOST);
    EXPECT_EQ(GetPlayerAddressFamily(own), 0); // not known before the first connection
    EXPECT_EQ(host->GetPlayer(0)->bConnected, 1u);
    EXPECT_EQ(host->FindFreeSlot(), 1);
}

TEST_F(NGameShellTest, HostArgumentsOutOfRangeMakeNoGame) {
    struct Case {
        WORD slots;
        const char* password;
    };
    const Case cases[] = {{0, nullptr}, {17, nullptr}, {4, "sixteen-letters!"}};
    for (const Case& c : cases) {
        TNetError error = 0;
        CNGameShell* shell =
            CreateTCPGame(&RecordShellNote, 1, "g", "p", kExtra, 0, nullptr, &error, c.slots, c.password);
        EXPECT_EQ(shell, nullptr);
        EXPECT_EQ(error, NETERR_NOTALLOWED);
    }
}

TEST_F(NGameShellTest, ClientsJoinAndEveryPlayerLearnsEveryRecord) {
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    CNGameShell* bert = JoinAs(host, "Bert");
    ASSERT_NE(bert, nullptr);
    EXPECT_EQ(anna->GetLocalSlot(), 1);
    EXPECT_EQ(bert->GetLocalSlot(), 2);
    EXPECT_FALSE(anna->IsHost());

    ASSERT_TRUE(PumpUntil([&] { return anna->GetPlayer(2)->bJoined && bert->GetPlayer(1)->bJoined; }));
    PumpSettle();
    EXPECT_EQ(NotesOf(host, SHELL_PLAYERJOINED), (Notes{{SHELL_PLAYERJOINED, 1}, {SHELL_PLAYERJOINED, 2}}));
    EXPECT_EQ(host->GetSessionRecord().GetJoinedCount(), 3);

    // Bert learnt the host's and Anna's records; the host's carries the
    // address it found for itself.
    char name[16];
    bert->GetPlayerName(0, name, sizeof(name));
    EXPECT_STREQ(name, "Hostess");
    bert->GetPlayerName(1, name, sizeof(name));
    EXPECT_STREQ(name, "Anna");
    EXPECT_EQ(GetPlayerAddressFamily(bert->GetPlayerRecord(0)), NET_FAMILY_INET);
    EXPECT_EQ(std::memcmp(bert->GetPlayerRecord(0), host->GetPlayerRecord(0), PLAYER_ADDRESS), 0);
    // Each client asked for the session record and got it, and waited for
    // the records up to the last slot.
    EXPECT_EQ(CountNotes(bert, SHELL_SESSIONRECORD), 1u);
    EXPECT_EQ(
        std::memcmp(bert->GetSessionRecord().Data(), host->GetSessionRecord().Data(), 74 + kSettingsLength),
        0);
    EXPECT_EQ(anna->GetSessionRecord().GetJoinedCount(), 3);
    EXPECT_FALSE(bert->IsWaitingForRecords());
    // The notification names the client's own slot.
    EXPECT_EQ(NotesOf(bert, SHELL_RECORDSRECEIVED), (Notes{{SHELL_RECORDSRECEIVED, 2}}));
    // Anna saw Bert join.
    EXPECT_EQ(NotesOf(anna, SHELL_PLAYERJOINED), (Notes{{SHELL_PLAYERJOINED, 0}, {SHELL_PLAYERJOINED, 2}}));
    // The host's records of the clients hold the addresses they announced.
    EXPECT_EQ(
        std::memcmp(GetPlayerAddress(host->GetPlayerRecord(1)), anna->GetOwnAddress()->GetSockAddr(), 8), 0);
}

TEST_F(NGameShellTest, AJoinIsRefusedWhenTheGameIsFullOrThePasswordIsWrong) {
    CNGameShell* host = Host(2, "sesame");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(Join(host, "wrong"), nullptr);
    EXPECT_EQ(Join(host, nullptr), nullptr);
    EXPECT_EQ(host->FindFreeSlot(), 1); // the refused connections left nothing behind
    CNGameShell* guest = Join(host, "sesame");
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->GetLocalSlot(), 1);
    EXPECT_EQ(host->FindFreeSlot(), NET_NO_SLOT);
    // The one slot is taken: the next connection is closed at once.
    EXPECT_EQ(Join(host, "sesame"), nullptr);
    EXPECT_EQ(host->GetPlayer(1)->pConnection != nullptr, true);
    EXPECT_EQ(host->GetBuffersHeld(), 0u);
}

TEST_F(NGameShellTest, ConnectionsWaitingForTheirPasswordHoldDifferentSlots) {
    CNGameShell* host = Host(4, "pw");
    ASSERT_NE(host, nullptr);
    std::unique_ptr<CRawPeer> first = ConnectRaw(host, 2);
    std::unique_ptr<CRawPeer> second = ConnectRaw(host, 3);
    ASSERT_TRUE(
        PumpUntil([&] { return host->GetPlayer(1)->pConnection && host->GetPlayer(2)->pConnection; }));
    EXPECT_EQ(host->GetPlayer(1)->bConnected, 0u);
    EXPECT_EQ(host->FindFreeSlot(), 3);
    second->SendMessage(NETMSG_JOIN, NET_NO_SLOT, "pw", 3);
    first->SendMessage(NETMSG_JOIN, NET_NO_SLOT, "pw", 3);
    tagNetMsgHeader a{}, b{};
    std::vector<BYTE> payload;
    ASSERT_TRUE(first->ReadMessage(*this, &a, &payload));
    ASSERT_TRUE(second->ReadMessage(*this, &b, &payload));
    EXPECT_EQ(a.dwKind, NETMSG_JOIN);
    EXPECT_EQ(b.dwKind, NETMSG_JOIN);
    EXPECT_EQ(a.wSender, 1);
    EXPECT_EQ(b.wSender, 2);
    EXPECT_EQ(host->GetPlayer(1)->bConnected, 1u);
    EXPECT_EQ(host->GetPlayer(2)->bConnected, 1u);
}

// Connections that do not ask to join hold no slot for long, and one machine
// holds one slot that way at most: eight of them from one machine leave the
// game open to a player from another, and each is closed once its time to
// ask is up, also when it sent half a join request.
TEST_F(NGameShellTest, IdleConnectionsKeepNobodyOut) {
    UseVirtualClock();
    CNGameShell* host = Host(8);
    ASSERT_NE(host, nullptr);
    std::vector<std::unique_ptr<CRawPeer>> idle;
    // Accepted one by one: the listener's backlog holds only a few.
    for (int i = 0; i < 8; ++i) {
        idle.push_back(ConnectRaw(host, 2));
        PumpSettle(2);
    }
    ASSERT_TRUE(PumpUntil([&] { return host->GetPlayer(1)->pConnection != nullptr; }));
    PumpSettle(5);
    int held = 0;
    for (WORD slot = 1; slot < 8; ++slot)
        held += host->GetPlayer(slot)->pConnection != nullptr;
    EXPECT_EQ(held, 1);
    int closed = 0;
    for (auto& peer : idle)
        closed += PumpUntilClosed(*peer, 3);
    EXPECT_EQ(closed, 7);

    // A player from another machine joins meanwhile.
    CNGameShell* guest = JoinAs(host, "Guest");
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->GetLocalSlot(), 2);

    // Half a join request (the header without its text) from a third machine.
    std::unique_ptr<CRawPeer> half = ConnectRaw(host, 3);
    ASSERT_TRUE(PumpUntil([&] { return host->GetPlayer(3)->pConnection != nullptr; }));
    BYTE header[NETMSG_HEADER_SIZE];
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_JOIN, NET_NO_SLOT, 1}, header);
    half->Send(header, sizeof header);
    PumpSettle(5);
    Advance(SHELL_JOIN_TIMEOUT - 100);
    PumpSettle();
    EXPECT_NE(host->GetPlayer(1)->pConnection, nullptr);
    EXPECT_NE(host->GetPlayer(3)->pConnection, nullptr);
    Advance(100);
    PumpSettle();
    EXPECT_EQ(host->GetPlayer(1)->pConnection, nullptr);
    EXPECT_EQ(host->GetPlayer(3)->pConnection, nullptr);
    EXPECT_TRUE(PumpUntilClosed(*idle[0]));
    EXPECT_TRUE(PumpUntilClosed(*half));
    // The player who joined is not touched by any time-out.
    EXPECT_NE(host->GetPlayer(2)->pConnection, nullptr);
    EXPECT_EQ(host->GetPlayer(2)->bJoined, 1u);
    EXPECT_EQ(host->FindFreeSlot(), 1);
    EXPECT_EQ(host->GetBuffersHeld(), 0u);
}

// Once the game starts it takes nobody more: a connection that had not asked
// to join is closed, a client that had not sent its record is removed, a
// search finds the game no longer, and a join that comes anyway is refused
// by closing its connection, which a locator reports as a failed join.
TEST_F(NGameShellTest, AStartedGameTakesNoJoins) {
    CNGameShell* host = Host(8);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    std::unique_ptr<CRawPeer> waiting = ConnectRaw(host, 2);
    WORD halfway = 0;
    std::unique_ptr<CRawPeer> unnamed = JoinRaw(host, &halfway, "", 3);
    ASSERT_TRUE(PumpUntil([&] { return host->GetPlayer(3)->pConnection != nullptr; }));
    ASSERT_EQ(host->GetPlayer(halfway)->bConnected, 1u);
    // A player found the game before it started.
    CTCPGameLocator* late = NewLocator();
    GetNetSettings().wPort1 = DiscoveryPort(host);
    ASSERT_EQ(late->Locate("127.0.0.1", -2000), 0);
    GetNetSettings().wPort1 = 0;
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(late, LOCATOR_FINISHED) > 0; }));
    ASSERT_EQ(late->GetGameCount(), 1);

    ASSERT_EQ(host->StartGame(), 0);
    EXPECT_FALSE(host->IsAcceptingJoins());
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(anna, SHELL_GAMESTARTED) == 1; }));
    EXPECT_TRUE(PumpUntilClosed(*waiting));
    tagNetMsgHeader header{};
    std::vector<BYTE> payload;
    ASSERT_TRUE(unnamed->ReadUntil(*this, NETMSG_LEAVE, &header, &payload));
    EXPECT_EQ(header.wSender, halfway);
    EXPECT_TRUE(PumpUntilClosed(*unnamed));
    EXPECT_EQ(host->GetPlayer(halfway)->bConnected, 0u);
    EXPECT_EQ(host->GetSessionRecord().GetJoinedCount(), 2);

    // A search finds nothing; a join straight to the game's port is closed.
    EXPECT_EQ(Join(host), nullptr);
    GetNetSettings().wPort2 = StreamPort(host);
    ASSERT_EQ(late->Join(0, "Late", nullptr), 0);
    GetNetSettings().wPort2 = 0;
    EXPECT_TRUE(PumpUntil([&] { return CountLocatorNotes(late, LOCATOR_JOINFAILED) == 1; }));
    EXPECT_EQ(CountLocatorNotes(late, LOCATOR_JOINED), 0u);
    // So does a raw connection whose join request was on its way.
    std::unique_ptr<CRawPeer> raw = ConnectRaw(host, 4);
    raw->SendMessage(NETMSG_JOIN, NET_NO_SLOT, "", 1);
    EXPECT_TRUE(PumpUntilClosed(*raw));
    for (WORD slot = 2; slot < 8; ++slot)
        EXPECT_EQ(host->GetPlayer(slot)->bConnected, 0u) << slot;
    EXPECT_EQ(host->GetBuffersHeld(), 0u);
}

TEST_F(NGameShellTest, RelayedGameDataNeverGoesBackToItsSender) {
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    CNGameShell* bert = JoinAs(host, "Bert");
    ASSERT_TRUE(anna && bert);

    ASSERT_EQ(anna->RelayGameData("hello", anna->GetLocalSlot()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(bert, SHELL_GAMEDATA) == 1; }));
    PumpSettle();
    EXPECT_EQ(NotesOf(host, SHELL_GAMEDATA), (Notes{{SHELL_GAMEDATA, 1}}));
    EXPECT_EQ(NotesOf(bert, SHELL_GAMEDATA), (Notes{{SHELL_GAMEDATA, 1}}));
    EXPECT_EQ(CountNotes(anna, SHELL_GAMEDATA), 0u);
    for (const TShellNote& note : ShellNotes()) {
        if (note.code == SHELL_GAMEDATA) {
            EXPECT_EQ(std::string(note.data.begin(), note.data.end()), std::string("hello", 6));
        }
    }

    ASSERT_EQ(host->RelayGameData("from the host", 0), 0);
    ASSERT_TRUE(PumpUntil(
        [&] { return CountNotes(anna, SHELL_GAMEDATA) == 1 && CountNotes(bert, SHELL_GAMEDATA) == 2; }));
    PumpSettle();
    EXPECT_EQ(CountNotes(host, SHELL_GAMEDATA), 1u);
    EXPECT_EQ(NotesOf(anna, SHELL_GAMEDATA), (Notes{{SHELL_GAMEDATA, 0}}));
    EXPECT_EQ(host->GetBuffersHeld(), 0u);
}

TEST_F(NGameShellTest, AClientHoldingTheLastSlotEndsItsWaitAtTheOneBefore) {
    CNGameShell* host = Host(3);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    // Anna (slot 1 of 3) waited for slot 2, reported empty.
    EXPECT_EQ(NotesOf(anna, SHELL_RECORDSRECEIVED), (Notes{{SHELL_RECORDSRECEIVED, 1}}));
    CNGameShell* bert = Join(host);
    ASSERT_NE(bert, nullptr);
    ASSERT_EQ(bert->GetLocalSlot(), 2);
    EXPECT_TRUE(bert->IsWaitingForRecords());
    ASSERT_TRUE(PumpUntil([&] { return !bert->IsWaitingForRecords(); }));
    PumpSettle();
    // The host never sends Bert its own slot: the wait ends at slot 1, once.
    EXPECT_EQ(NotesOf(bert, SHELL_RECORDSRECEIVED), (Notes{{SHELL_RECORDSRECEIVED, 2}}));
    EXPECT_EQ(NotesOf(bert, SHELL_PLAYERJOINED), (Notes{{SHELL_PLAYERJOINED, 0}, {SHELL_PLAYERJOINED, 1}}));
}

TEST_F(NGameShellTest, LeavingAndLostConnectionsEmptyTheSlotEverywhere) {
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    CNGameShell* bert = JoinAs(host, "Bert");
    ASSERT_TRUE(anna && bert);
    ASSERT_TRUE(PumpUntil([&] { return anna->GetPlayer(2)->bJoined != 0; }));

    // Bert announces that he leaves: the host hears it and removes him.
    ShellNotes().clear();
    ASSERT_EQ(bert->RemovePlayer(bert->GetLocalSlot()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(anna, SHELL_SLOTEMPTY) > 0; }));
    EXPECT_EQ(NotesOf(host, SHELL_PLAYERLEFT), (Notes{{SHELL_PLAYERLEFT, 2}}));
    EXPECT_EQ(host->GetPlayer(2)->bConnected, 0u);
    EXPECT_EQ(host->GetSessionRecord().GetJoinedCount(), 2);
    EXPECT_EQ(anna->GetPlayer(2)->bConnected, 0u);
    EXPECT_EQ(NotesOf(anna, SHELL_SLOTEMPTY), (Notes{{SHELL_SLOTEMPTY, 2}}));
    EXPECT_EQ(anna->GetSessionRecord().GetJoinedCount(), 2);
    // Bert was told, and then lost his connection.
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(bert, SHELL_CONNECTIONLOST) == 1; }));
    EXPECT_EQ(NotesOf(bert, SHELL_PLAYERLEFT), (Notes{{SHELL_PLAYERLEFT, 2}}));

    // Anna's machine goes away: the host empties her slot and says so.
    Forget(anna);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(host, SHELL_SLOTEMPTY) == 1; }));
    EXPECT_EQ(NotesOf(host, SHELL_SLOTEMPTY), (Notes{{SHELL_SLOTEMPTY, 1}}));
    EXPECT_EQ(host->GetSessionRecord().GetJoinedCount(), 1);
    EXPECT_EQ(host->FindFreeSlot(), 1);
    EXPECT_EQ(host->GetBuffersHeld(), 0u);
}

// A stopped program keeps its connection open: the host, which asks every
// joined client for a sign of life each second, lets go of one from which
// nothing has come for SHELL_SILENT_LIMIT, as if its connection had closed;
// a client that answers stays, and a started game asks no more.
TEST_F(NGameShellTest, TheLobbyLetsGoOfAJoinedPlayerThatFallsSilent) {
    UseVirtualClock();
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    CNGameShell* bert = JoinAs(host, "Bert");
    ASSERT_TRUE(anna && bert);
    ASSERT_TRUE(PumpUntil([&] { return anna->GetPlayer(2)->bJoined && bert->GetPlayer(1)->bJoined; }));
    PumpSettle();
    // Bert's program stops: his probes go unanswered, his connection stays.
    bert->GetDatagramGate()->SetReceiverObject(nullptr);
    ShellNotes().clear();
    auto wait = [&](DWORD ms) {
        for (DWORD t = 0; t < ms; t += 100) {
            Advance(100);
            PumpSettle(2);
        }
    };
    wait(SHELL_SILENT_LIMIT - SHELL_ALIVE_PERIOD);
    EXPECT_EQ(host->GetPlayer(2)->bConnected, 1u);
    EXPECT_EQ(CountNotes(host, SHELL_SLOTEMPTY), 0u);
    wait(2 * SHELL_ALIVE_PERIOD);
    EXPECT_EQ(NotesOf(host, SHELL_SLOTEMPTY), (Notes{{SHELL_SLOTEMPTY, 2}}));
    EXPECT_EQ(host->GetPlayer(2)->bConnected, 0u);
    EXPECT_EQ(host->GetPlayer(2)->pConnection, nullptr);
    EXPECT_EQ(host->GetSessionRecord().GetJoinedCount(), 2);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(anna, SHELL_SLOTEMPTY) == 1; }));
    // Anna answered every probe and is still in.
    EXPECT_EQ(host->GetPlayer(1)->bConnected, 1u);
    wait(SHELL_SILENT_LIMIT);
    EXPECT_EQ(host->GetPlayer(1)->bConnected, 1u);
    // Once the game starts the lobby asks no more, silent or not.
    anna->GetDatagramGate()->SetReceiverObject(nullptr);
    ASSERT_EQ(host->StartGame(), 0);
    wait(2 * SHELL_SILENT_LIMIT);
    EXPECT_EQ(host->GetPlayer(1)->bConnected, 1u);
}

TEST_F(NGameShellTest, TheHostRemovesAPlayerAndStartsTheGame) {
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    CNGameShell* bert = JoinAs(host, "Bert");
    ASSERT_TRUE(anna && bert);

    EXPECT_EQ(host->RemovePlayer(0), NETERR_NOTALLOWED); // its own slot
    EXPECT_EQ(host->RemovePlayer(3), NETERR_NOTALLOWED); // empty
    EXPECT_EQ(host->RemovePlayer(9), NETERR_NOTALLOWED);
    ShellNotes().clear();
    ASSERT_EQ(host->RemovePlayer(2), 0);
    ASSERT_TRUE(PumpUntil(
        [&] { return CountNotes(bert, SHELL_PLAYERLEFT) == 1 && CountNotes(anna, SHELL_SLOTEMPTY) == 1; }));
    EXPECT_EQ(host->GetPlayer(2)->pConnection, nullptr);

    EXPECT_EQ(anna->StartGame(), NETERR_NOTALLOWED);
    ASSERT_EQ(host->StartGame(), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(anna, SHELL_GAMESTARTED) == 1; }));
    PumpSettle();
    EXPECT_EQ(CountNotes(bert, SHELL_GAMESTARTED), 0u);
    EXPECT_EQ(CountNotes(host, SHELL_GAMESTARTED), 0u);
}

TEST_F(NGameShellTest, SessionRecordChangesReachEveryClient) {
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    ShellNotes().clear();
    host->GetSessionRecord().GetSettings()[10] = 0xEE;
    ASSERT_EQ(host->SendSessionRecord(), 0);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(anna, SHELL_SESSIONRECORD) == 1; }));
    EXPECT_EQ(anna->GetSessionRecord().GetSettings()[10], 0xEE);
    const TShellNote& note = ShellNotes().back();
    EXPECT_EQ(note.data.size(), 74u + kSettingsLength);
    EXPECT_EQ(note.data[74 + 10], 0xEE);
}

TEST_F(NGameShellTest, ProbesMeasureRoundTripsBetweenThePlayers) {
    UseVirtualClock();
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return anna->GetPlayer(0)->bJoined != 0; }));
    // Both asked for three probes of the other.
    EXPECT_EQ(host->GetPlayer(1)->bPings, SHELL_PROBES_PER_REQUEST);
    EXPECT_EQ(anna->GetPlayer(0)->bPings, SHELL_PROBES_PER_REQUEST);
    EXPECT_EQ(host->GetPlayer(0)->bPings, 0); // never itself
    for (int round = 0; round < 3; ++round) {
        Advance(SHELL_PROBE_PERIOD);
        ASSERT_TRUE(PumpUntil([&] {
            return host->GetPlayer(1)->dwRttCount == static_cast<DWORD>(round + 1) &&
                   anna->GetPlayer(0)->dwRttCount == static_cast<DWORD>(round + 1);
        }));
    }
    EXPECT_EQ(host->GetPlayer(1)->bPings, 0);
    EXPECT_EQ(host->GetMeasuredCount(), 0);
    EXPECT_FALSE(m_service->IsTimerRunning(host->GetDatagramGate()->GetSlot(), SHELL_PROBE_TIMER));
    Advance(SHELL_PROBE_PERIOD);
    PumpSettle();
    EXPECT_EQ(host->GetPlayer(1)->dwRttCount, 3u);
}

TEST_F(NGameShellTest, AWorseAverageRoundTripIsKeptAndSentToEveryone) {
    UseVirtualClock();
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = JoinAs(host, "Anna");
    ASSERT_NE(anna, nullptr);
    // An answer to a probe of Anna sent 300 ms ago, from Anna's address.
    CNetGate* gate = anna->GetDatagramGate();
    BYTE probe[NET_PROBE_SIZE];
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_PROBE, 1, 4}, probe);
    StoreLE32(probe + 8, static_cast<DWORD>(m_service->Now()) - 300);
    CTCPAddr hostProbe = nettest::LoopbackAddress(DiscoveryPort(host));
    DWORD sent = 0;
    ASSERT_EQ(gate->Send(probe, sizeof(probe), &sent, &hostProbe), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetPlayerWorstRoundTrip(anna->GetPlayerRecord(0)) == 300; }));
    EXPECT_EQ(GetPlayerWorstRoundTrip(host->GetPlayerRecord(0)), 300u);
    EXPECT_GE(host->GetPlayer(1)->dwRttCount, 1u);
}

TEST_F(NGameShellTest, TheHostAnswersAQueryWithA337ByteDatagram) {
    CNGameShell* host = Host(8);
    ASSERT_NE(host, nullptr);
    CTCPGate probe(NETGATE_DATAGRAM);
    CTCPAddr local = nettest::LoopbackAddress(0);
    ASSERT_EQ(probe.Bind(&local), 0);
    CTCPAddr target = nettest::LoopbackAddress(DiscoveryPort(host));
    std::vector<BYTE> query(NET_DISCOVERY_SIZE, 0);
    StoreLE32(query.data(), NETMSG_JOIN);
    DWORD sent = 0;
    ASSERT_EQ(probe.Send(query.data(), 336, &sent, &target), 0); // one byte short: no answer
    ASSERT_EQ(probe.Send(query.data(), NET_DISCOVERY_SIZE, &sent, &target), 0);
    ASSERT_TRUE(WaitAvailable(probe, 1));
    PumpSettle();
    std::vector<BYTE> answer(1000);
    DWORD received = 0;
    CTCPAddr from;
    ASSERT_EQ(probe.Receive(answer.data(), 1000, &received, &from), 0);
    EXPECT_EQ(received, NET_DISCOVERY_SIZE);
    EXPECT_EQ(LoadNetMsgHeader(answer.data()).dwKind, NETMSG_SESSION);
    EXPECT_EQ(
        std::memcmp(answer.data() + 8, host->GetSessionRecord().Data(), host->GetSessionRecord().Size()), 0);
    EXPECT_EQ(from.GetPort(), DiscoveryPort(host));
    DWORD more = 0;
    ASSERT_EQ(probe.GetAvailable(&more), 0);
    EXPECT_EQ(more, 0u);

    // A host that no longer takes players does not answer.
    host->SetAcceptingJoins(false);
    ASSERT_EQ(probe.Send(query.data(), NET_DISCOVERY_SIZE, &sent, &target), 0);
    PumpSettle(5);
    ASSERT_EQ(probe.GetAvailable(&more), 0);
    EXPECT_EQ(more, 0u);
}

CNGameShell* g_victim = nullptr;

void DeleteOnGameData(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    RecordShellNote(shell, code, value, data, length);
    if (shell == g_victim && code == SHELL_GAMEDATA) {
        g_victim = nullptr;
        delete shell;
    }
}

TEST_F(NGameShellTest, TheOwnerMayDeleteTheShellFromANotification) {
    std::vector<BYTE> settings = Settings();
    TNetError error = 0;
    g_victim = CreateTCPGame(&DeleteOnGameData, 7, "Fragile", "Host", kExtra, kSettingsLength,
                             settings.data(), &error, 4, nullptr);
    ASSERT_NE(g_victim, nullptr);
    CNGameShell* guest = JoinAs(g_victim, "Guest");
    ASSERT_NE(guest, nullptr);
    // The host is deleted while it handles the data, before relaying it.
    ASSERT_EQ(guest->RelayGameData("bye", guest->GetLocalSlot()), 0);
    EXPECT_TRUE(PumpUntil([&] { return g_victim == nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return CountNotes(guest, SHELL_CONNECTIONLOST) == 1; }));
    delete g_victim;
    g_victim = nullptr;
}

} // namespace
