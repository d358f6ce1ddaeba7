// Hostile messages to the game shell: each is refused and leaves the host,
// the client and every other player as they were; the stream stays in step,
// so the message after it is handled as usual.
#include "game/net/NGameShell.h"

#include "ShellTestSupport.h"
#include "game/net/NetService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace shelltest;

// The tests here send one bad message at a time from the raw peer and compare snapshots of all
// three shells taken before and after it.
class ShellHostileTest : public ShellFixture {
protected:
    // A host with two real clients (slots 1 and 2) and a raw peer.
    void StartGame() {
        // Probe timers stay still: the round-trip state changes only when a
        // test says so.
        UseVirtualClock();
        m_host = Host(5, "pw");
        ASSERT_NE(m_host, nullptr);
        m_anna = JoinAs(m_host, "Anna", "pw");
        m_bert = JoinAs(m_host, "Bert", "pw");
        ASSERT_TRUE(m_anna && m_bert);
        // Anna and Bert must have heard of each other before the first snapshot; a record arriving
        // later would look like damage done by the message under test.
        ASSERT_TRUE(
            PumpUntil([&] { return m_anna->GetPlayer(2)->bJoined && m_bert->GetPlayer(1)->bJoined; }));
        PumpSettle();
    }

    // A record the host would accept: the right size, a name and a known address family, with
    // zeros elsewhere. Passing another family, such as 7, spoils just that one field.
    std::vector<BYTE> ValidRecord(const char* name, WORD family = NET_FAMILY_INET) const {
        std::vector<BYTE> record(m_host->GetPlayerRecordSize(), 0);
        SetPlayerName(record.data(), name);
        StoreLE16(record.data() + PLAYER_ADDRESS, family);
        return record;
    }

    CNGameShell* m_host = nullptr;
    CNGameShell* m_anna = nullptr;
    CNGameShell* m_bert = nullptr;
};

// The sender is an int so that -1 stays distinct from every slot number a message can carry,
// 0xFFFF included.
struct THostileMessage {
    const char* what;
    DWORD kind;
    int sender; // -1: the peer's own slot
    std::vector<BYTE> payload;
};

// The snapshot of every shell and the notifications so far.
struct TWorld {
    TShellState host, anna, bert;
    // Counts the notes of all shells together, so a message that changes no state but still
    // notifies an owner is caught as well.
    std::size_t notes;
};

// Compares the three parts separately, so a failure names both the shell and the part that
// changed.
void ExpectSame(const TShellState& after, const TShellState& before, const char* who) {
    SCOPED_TRACE(who);
    EXPECT_EQ(after.session, before.session);
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.table, before.table);
}

void ExpectSame(const TWorld& after, const TWorld& before) {
    ExpectSame(after.host, before.host, "host");
    ExpectSame(after.anna, before.anna, "Anna");
    ExpectSame(after.bert, before.bert, "Bert");
    EXPECT_EQ(after.notes, before.notes);
}

TEST_F(ShellHostileTest, BeforeItsPasswordIsAcceptedAConnectionMayOnlyAskToJoin) {
    StartGame();
    std::vector<BYTE> session(m_host->GetSessionRecord().Data(),
                              m_host->GetSessionRecord().Data() + m_host->GetSessionRecord().Size());
    // The host's real record with one letter of the name changed: it is valid in every other way,
    // so only the rule about who may send it can refuse it, and accepting it would show in the
    // snapshot.
    session[0] = 'X';
    const std::vector<THostileMessage> messages = {
        {"game data", NETMSG_GAMEDATA, -1, {'h', 'i', 0}},
        {"game data as slot 1", NETMSG_GAMEDATA, 1, {'h', 'i', 0}},
        {"leave", NETMSG_LEAVE, -1, {}},
        {"leave for slot 1", NETMSG_LEAVE, 1, {}},
        {"player record", NETMSG_PLAYERRECORD, -1, ValidRecord("Mallory")},
        {"every record", NETMSG_GETPLAYERS, -1, {}},
        {"session record please", NETMSG_GETSESSION, -1, {}},
        {"a session record", NETMSG_SESSION, 0, session},
        {"start", NETMSG_START, 0, {}},
    };
    // Every message gets a new connection, since the join that follows it ends the state being
    // tested.
    for (const THostileMessage& message : messages) {
        SCOPED_TRACE(message.what);
        std::unique_ptr<CRawPeer> peer = ConnectRaw(m_host);
        // Slots 1 and 2 belong to Anna and Bert, so the new connection lands in slot 3. The
        // snapshot must wait for that, or the connection itself would count as a change.
        ASSERT_TRUE(PumpUntil([&] { return m_host->GetPlayer(3)->pConnection != nullptr; }));
        TWorld before{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        // A sender of -1 becomes 3, the slot the connection holds although it has not joined yet.
        WORD sender = message.sender < 0 ? 3 : static_cast<WORD>(message.sender);
        peer->SendMessage(message.kind, sender, message.payload);
        // Then the join: its answer shows that the message before it was read.
        peer->SendMessage(NETMSG_JOIN, NET_NO_SLOT, "pw", 3);
        tagNetMsgHeader header{};
        std::vector<BYTE> payload;
        // Reads the very next message and skips nothing. Had the host answered the request for the
        // records or for the session, that answer would arrive here in place of the join's.
        ASSERT_TRUE(peer->ReadMessage(*this, &header, &payload));
        EXPECT_EQ(header.dwKind, NETMSG_JOIN);
        EXPECT_EQ(header.wSender, 3);
        PumpSettle();
        TWorld after{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        // Only the join itself changed the host: slot 3 is taken now.
        ASSERT_EQ(after.host.table[3 * 4], 1u);
        // The table has four entries per slot, so slot 3 starts at index 12. Its first entry went
        // from 0 to 1 with the join and is put back for the comparison.
        after.host.table[3 * 4] = 0;
        ExpectSame(after, before);
        peer.reset();
        // The slot must be free again before the next round connects, or the new peer would not
        // get slot 3.
        ASSERT_TRUE(PumpUntil([&] { return m_host->GetPlayer(3)->pConnection == nullptr; }));
        PumpSettle();
    }
}

// Unlike the test before, one connection carries all the messages: a refused message must neither
// close it nor shift the reading of the next one.
TEST_F(ShellHostileTest, AJoinedClientSpeaksOnlyForItselfAndNeverAsTheHost) {
    StartGame();
    WORD slot = 0;
    std::unique_ptr<CRawPeer> peer = JoinRaw(m_host, &slot, "pw");
    ASSERT_EQ(slot, 3);
    PumpSettle();

    std::vector<BYTE> session(m_host->GetSessionRecord().Data(),
                              m_host->GetSessionRecord().Data() + m_host->GetSessionRecord().Size());
    session[0] = 'X';
    // One byte short and one byte long: the record's size has to match exactly.
    std::vector<BYTE> shortRecord = ValidRecord("Mallory");
    shortRecord.pop_back();
    std::vector<BYTE> longRecord = ValidRecord("Mallory");
    longRecord.push_back(0);
    // Where the sender is another slot, the content itself is valid, so only the sender is wrong;
    // slot 9 lies past the table. The last payload has 70000 % 65536 = 4464 bytes, which the host
    // must read past to find the next message.
    const std::vector<THostileMessage> messages = {
        {"a session record", NETMSG_SESSION, -1, session},
        {"start", NETMSG_START, -1, {}},
        {"slot 1 is empty", NETMSG_SLOTEMPTY, 1, {}},
        {"slot 2 is only connected", NETMSG_SLOTCONNECTED, 2, {}},
        {"Anna leaves", NETMSG_LEAVE, 1, {}},
        {"Bert's record", NETMSG_PLAYERRECORD, 2, ValidRecord("Mallory")},
        {"a record for a slot past the table", NETMSG_PLAYERRECORD, 9, ValidRecord("Mallory")},
        {"own record one byte short", NETMSG_PLAYERRECORD, -1, shortRecord},
        {"own record one byte long", NETMSG_PLAYERRECORD, -1, longRecord},
        {"own record with an unknown address family", NETMSG_PLAYERRECORD, -1, ValidRecord("Mallory", 7)},
        {"game data as Anna", NETMSG_GAMEDATA, 1, {'h', 'i', 0}},
        {"empty game data", NETMSG_GAMEDATA, -1, {}},
        {"a second join", NETMSG_JOIN, NET_NO_SLOT, {'p', 'w', 0}},
        {"leave with a payload", NETMSG_LEAVE, -1, {1, 2, 3}},
        {"every record, with a payload", NETMSG_GETPLAYERS, -1, {1}},
        {"a probe on the stream", NETMSG_PROBE, 0, {1, 2, 3, 4}},
        {"kind 0", 0, -1, std::vector<BYTE>(100, 0x55)},
        {"kind 12", 12, -1, std::vector<BYTE>(1000, 0x66)},
        {"kind 0xFFFFFFFF", 0xFFFFFFFFu, -1, std::vector<BYTE>(70000 % 65536, 0x77)},
    };
    for (const THostileMessage& message : messages) {
        SCOPED_TRACE(message.what);
        auto isSessionNote = [](const TShellNote& note) { return note.code == SHELL_SESSIONRECORD; };
        // Each round ends with a session record sent to every client. Notes left from the round
        // before would satisfy the wait below at once, and the snapshot would come too early.
        std::erase_if(ShellNotes(), isSessionNote);
        TWorld before{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        WORD sender = message.sender < 0 ? slot : static_cast<WORD>(message.sender);
        peer->SendMessage(message.kind, sender, message.payload);
        // The session record request after it is answered: the stream is in step.
        peer->SendMessage(NETMSG_GETSESSION, slot);
        tagNetMsgHeader header{};
        std::vector<BYTE> payload;
        // Skips other kinds until the session record arrives, which proves that the host read past
        // the bad message to the request behind it.
        ASSERT_TRUE(peer->ReadUntil(*this, NETMSG_SESSION, &header, &payload));
        EXPECT_EQ(payload[0], 'O'); // still the host's own record
        // The answer to the peer also reaches Anna and Bert. Both must have taken it in before the
        // second snapshot, or its note could slip into the next round.
        ASSERT_TRUE(PumpUntil([&] {
            return CountNotes(m_anna, SHELL_SESSIONRECORD) > 0 && CountNotes(m_bert, SHELL_SESSIONRECORD) > 0;
        }));
        PumpSettle();
        // The answer went to every client; apart from that nothing changed.
        std::erase_if(ShellNotes(), isSessionNote);
        TWorld after{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        ExpectSame(after, before);
        // The peer keeps its place: a bad message is dropped, not punished by closing the
        // connection.
        EXPECT_EQ(m_host->GetPlayer(slot)->pConnection != nullptr, true);
    }
    // Payloads of refused messages must be given back too, so after the whole list the host holds
    // no buffer.
    EXPECT_EQ(m_host->GetBuffersHeld(), 0u);
}

TEST_F(ShellHostileTest, AJoinRequestOtherThanThePasswordWithItsTerminatorClosesTheConnection) {
    StartGame();
    // The only request accepted is the three bytes 'p', 'w', 0. Each entry differs from it in
    // length, text or terminator.
    const std::vector<std::vector<BYTE>> requests = {
        {},                         // nothing
        {'p', 'w'},                 // no terminator
        {'p', 'w', 0, 0},           // bytes after the terminator
        {'p', 0},                   // a shorter text
        {'p', 'w', 'x', 0},         // a longer one
        std::vector<BYTE>(17, 'p'), // longer than a password can be
    };
    for (const std::vector<BYTE>& request : requests) {
        std::unique_ptr<CRawPeer> peer = ConnectRaw(m_host);
        // Waits for the connection first. Without this the wait for an empty slot below would
        // succeed before the host had even accepted the peer.
        ASSERT_TRUE(PumpUntil([&] { return m_host->GetPlayer(3)->pConnection != nullptr; }));
        TWorld before{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        peer->SendMessage(NETMSG_JOIN, NET_NO_SLOT, request);
        ASSERT_TRUE(PumpUntil([&] { return m_host->GetPlayer(3)->pConnection == nullptr; }));
        PumpSettle();
        TWorld after{StateOf(*m_host), StateOf(*m_anna), StateOf(*m_bert), ShellNotes().size()};
        // Entry 3 of slot 3, index 15, marks the connection. It was set when the snapshot was
        // taken, so it is cleared to match the state after the close.
        before.host.table[3 * 4 + 3] = 0; // the connection went, and nothing else
        ExpectSame(after, before);
        // The peer sees its connection closed.
        BYTE byte = 0;
        DWORD received = 0;
        EXPECT_NE(peer->Gate().Receive(&byte, 1, &received, nullptr), 0);
    }
}

// The roles are turned round: the client shell is the one under test, and the test plays its host
// byte by byte.
class ShellClientHostileTest : public ShellFixture {
protected:
    // A client shell in slot 2 of 4 whose host is the raw peer.
    void SetUp() override {
        ShellFixture::SetUp();
        // Probe timers stay still: the round-trip state changes only when a
        // test says so.
        UseVirtualClock();
        m_listener = MakeListener();
        // The client shell gets the connecting end of the pair and the raw peer the accepted end.
        // No join takes place; the slot is simply passed to CreateClient.
        std::unique_ptr<CTCPGate> client, server;
        Connect(*m_listener, &client, &server);
        auto datagram = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        CTCPAddr any = nettest::LoopbackAddress(0);
        ASSERT_EQ(datagram->Bind(&any), 0);
        // Session() starts from this record, so each spoiled copy differs from what the client
        // already holds only in the fields a case changes.
        m_record.SetName("Their game");
        m_record.SetSlotCount(4);
        m_record.SetJoinedCount(1);
        m_record.SetGameId(0x55550021u);
        m_record.SetExtraBytes(kExtra);
        std::vector<BYTE> settings = Settings();
        m_record.SetSettings(settings.data(), kSettingsLength);
        // The system picked the port at Bind, so the address can be built only now.
        CTCPAddr own = nettest::LoopbackAddress(GetBoundPort(datagram.get()));
        TNetError error = -1;
        // Both gates are released to the shell, and the test must not delete them afterwards.
        m_client = CNGameShell::CreateClient(&RecordShellNote, client.release(), datagram.release(), m_record,
                                             2, &own, &error);
        ASSERT_NE(m_client, nullptr);
        ASSERT_EQ(error, 0);
        m_host = std::make_unique<CRawPeer>(std::move(server));
        // The client asks for the session record, then every record.
        tagNetMsgHeader header{};
        std::vector<BYTE> payload;
        // Takes the two opening requests off the stream here, so that a test reading from the peer
        // later starts with newer traffic.
        ASSERT_TRUE(m_host->ReadMessage(*this, &header, &payload));
        EXPECT_EQ(header.dwKind, NETMSG_GETSESSION);
        ASSERT_TRUE(m_host->ReadMessage(*this, &header, &payload));
        EXPECT_EQ(header.dwKind, NETMSG_GETPLAYERS);
        EXPECT_EQ(header.wSender, 2);
    }
    // The shell and the gates go first, because the base TearDown ends the network service they
    // belong to.
    void TearDown() override {
        delete m_client;
        m_host.reset();
        m_listener.reset();
        ShellFixture::TearDown();
    }

    std::vector<BYTE> Record(const char* name, WORD family = NET_FAMILY_INET) const {
        std::vector<BYTE> record(m_client->GetPlayerRecordSize(), 0);
        SetPlayerName(record.data(), name);
        StoreLE16(record.data() + PLAYER_ADDRESS, family);
        return record;
    }
    // Gives the bytes of m_record with other counts and another extra size. A cut of 0 keeps the
    // full length; any other value becomes the length, so 200 ends the record early.
    std::vector<BYTE> Session(WORD slots, WORD joined, BYTE extra, std::size_t cut = 0) const {
        CSessionRecord record = m_record;
        record.SetSlotCount(slots);
        record.SetJoinedCount(joined);
        record.SetExtraBytes(extra);
        std::vector<BYTE> bytes(record.Data(), record.Data() + record.Size());
        if (cut)
            bytes.resize(cut);
        return bytes;
    }

    std::unique_ptr<CTCPGate> m_listener;
    std::unique_ptr<CRawPeer> m_host;
    CSessionRecord m_record;
    CNGameShell* m_client = nullptr;
};

TEST_F(ShellClientHostileTest, TheClientChecksWhatItsHostSends) {
    // Slot 0 is filled before the first snapshot, so the cases run against a client that already
    // knows its host.
    m_host->SendMessage(NETMSG_PLAYERRECORD, 0, Record("Host"));
    ASSERT_TRUE(PumpUntil([&] { return m_client->GetPlayer(0)->bJoined != 0; }));
    PumpSettle();

    std::vector<BYTE> unterminated = Session(4, 1, kExtra);
    std::vector<BYTE> oversized = Record("x");
    oversized.push_back(1);
    // The client holds slot 2 of 4, so 4 is the first slot number past the table. The sender is
    // the connection's real host throughout; what has to be checked is the slot, the size and the
    // content.
    const std::vector<THostileMessage> messages = {
        {"a session record with no slots", NETMSG_SESSION, 0, Session(0, 0, kExtra)},
        {"a session record with seventeen slots", NETMSG_SESSION, 0, Session(17, 1, kExtra)},
        {"a session record with another slot count", NETMSG_SESSION, 0, Session(8, 1, kExtra)},
        {"a session record with another record size", NETMSG_SESSION, 0, Session(4, 1, 200)},
        {"a session record with more joined than slots", NETMSG_SESSION, 0, Session(4, 5, kExtra)},
        {"a session record cut short", NETMSG_SESSION, 0, Session(4, 1, kExtra, 200)},
        {"a session record with bytes after it", NETMSG_SESSION, 0,
         [&] {
             // A correct record with a single byte after it: a valid beginning is not enough, the
             // length must fit as well.
             std::vector<BYTE> bytes = Session(4, 1, kExtra);
             bytes.push_back(0);
             return bytes;
         }()},
        {"a record for slot 4 of 4", NETMSG_PLAYERRECORD, 4, Record("Ghost")},
        {"a record for slot 0xFFFF", NETMSG_PLAYERRECORD, 0xFFFF, Record("Ghost")},
        {"a record of the wrong size", NETMSG_PLAYERRECORD, 1, oversized},
        {"a record with an unknown address family", NETMSG_PLAYERRECORD, 1, Record("Ghost", 3)},
        {"slot 7 is empty", NETMSG_SLOTEMPTY, 7, {}},
        {"this client's slot is empty", NETMSG_SLOTEMPTY, 2, {}},
        {"this client's slot is only connected", NETMSG_SLOTCONNECTED, 2, {}},
        {"slot 4 is connected", NETMSG_SLOTCONNECTED, 4, {}},
        {"game data from slot 4", NETMSG_GAMEDATA, 4, {'h', 'i', 0}},
        {"empty game data", NETMSG_GAMEDATA, 0, {}},
        {"another player is removed", NETMSG_LEAVE, 1, {}},
        {"start with a payload", NETMSG_START, 0, {1}},
        {"a join answer", NETMSG_JOIN, 3, {}},
        {"kind 77 with a payload", 77, 0, std::vector<BYTE>(300, 1)},
    };
    for (const THostileMessage& message : messages) {
        SCOPED_TRACE(message.what);
        // Taken anew in every round, so a failure points to the message that caused it.
        TShellState before = StateOf(*m_client);
        // Cleared so that the start note awaited below can only come from this round, and so that
        // the final count of 1 leaves no room for a note from the bad message.
        ShellNotes().clear();
        m_host->SendMessage(message.kind, static_cast<WORD>(message.sender), message.payload);
        // A start after it shows that it was read.
        m_host->SendMessage(NETMSG_START, 0);
        ASSERT_TRUE(PumpUntil([&] { return CountNotes(m_client, SHELL_GAMESTARTED) == 1; }));
        PumpSettle();
        EXPECT_EQ(StateOf(*m_client), before);
        EXPECT_EQ(ShellNotes().size(), 1u);
    }

    // An unterminated game name is taken, terminated.
    std::memset(unterminated.data(), 'n', 64);
    // The counts and the extra size are those the client already has; only the name lacks its end,
    // so the record is accepted and not refused.
    m_host->SendMessage(NETMSG_SESSION, 0, unterminated);
    ASSERT_TRUE(PumpUntil([&] { return CountNotes(m_client, SHELL_SESSIONRECORD) == 1; }));
    EXPECT_EQ(m_client->GetSessionRecord().GetName(), std::string(63, 'n'));
    // So is an unterminated player name.
    std::vector<BYTE> record = Record("");
    // Fills the 16-byte name field completely. The client keeps 15 letters and writes a zero over
    // the last one.
    std::memset(record.data(), 'q', 16);
    m_host->SendMessage(NETMSG_PLAYERRECORD, 1, record);
    ASSERT_TRUE(PumpUntil([&] { return m_client->GetPlayer(1)->bJoined != 0; }));
    // Larger than the name field, so the 15 letters checked below come from the stored record and
    // not from a short buffer cutting them off.
    char name[64];
    m_client->GetPlayerName(1, name, sizeof(name));
    EXPECT_EQ(std::string(name), std::string(15, 'q'));
    EXPECT_EQ(m_client->GetPlayerRecord(1)[15], 0);
}

TEST_F(ShellClientHostileTest, ProbesCountOnlyFromThePlayersOwnAddresses) {
    UseVirtualClock();
    // The host's record names an address this test owns.
    CTCPGate hostProbe(NETGATE_DATAGRAM);
    CTCPAddr any = nettest::LoopbackAddress(0);
    ASSERT_EQ(hostProbe.Bind(&any), 0);
    CTCPAddr hostAddress = nettest::LoopbackAddress(GetBoundPort(&hostProbe));
    std::vector<BYTE> record = Record("Host");
    // Copies the 16 bytes of the socket address into the record. From then on the client knows the
    // host's datagram address, port included.
    std::memcpy(record.data() + PLAYER_ADDRESS, hostAddress.GetSockAddr(), 16);
    m_host->SendMessage(NETMSG_PLAYERRECORD, 0, record);
    // The probes must wait for this: until the record is in, the client cannot tell the host's
    // address from a stranger's.
    ASSERT_TRUE(PumpUntil([&] { return m_client->GetPlayer(0)->bJoined != 0; }));
    CTCPAddr clientProbe = nettest::LoopbackAddress(GetBoundPort(m_client->GetDatagramGate()));

    // A stranger on another port.
    CTCPGate stranger(NETGATE_DATAGRAM);
    ASSERT_EQ(stranger.Bind(&any), 0);

    // Builds the 12 bytes of a probe: an 8-byte header whose length field says 4, then the stamp.
    // The subject decides its meaning for the client: its own slot, 2, asks for an echo, and
    // another player's slot is that player's answer.
    auto probe = [](WORD subject, DWORD stamp) {
        std::vector<BYTE> bytes(NET_PROBE_SIZE);
        StoreNetMsgHeader(tagNetMsgHeader{NETMSG_PROBE, subject, 4}, bytes.data());
        StoreLE32(bytes.data() + 8, stamp);
        return bytes;
    };
    auto send = [&](CTCPGate& from, const std::vector<BYTE>& bytes) {
        DWORD sent = 0;
        ASSERT_EQ(from.Send(bytes.data(), static_cast<DWORD>(bytes.size()), &sent, &clientProbe), 0);
    };
    // Read from the clock the test holds still, so a stamp of now - 50 is exactly 50 ms old
    // whenever the client reads it.
    const DWORD now = static_cast<DWORD>(m_service->Now());
    const TShellState before = StateOf(*m_client);
    // Not answered, not counted: a stranger probing the client, a stranger
    // answering for the host, subjects past the table, sizes other than 12.
    send(stranger, probe(2, now));
    send(stranger, probe(0, now - 50));
    // The next four come from the host's real address and are wrong in one way each: the subject
    // is past the table, or the size is 13 or 11 bytes.
    send(hostProbe, probe(4, now - 50));
    send(hostProbe, probe(0xFFFF, now - 50));
    std::vector<BYTE> longer = probe(0, now - 50);
    longer.push_back(0);
    send(hostProbe, longer);
    std::vector<BYTE> shorter = probe(0, now - 50);
    shorter.pop_back();
    send(hostProbe, shorter);
    // Nothing is expected to happen, so there is no condition to wait for; a few extra rounds give
    // all six datagrams time to arrive.
    PumpSettle(5);
    DWORD waiting = 0;
    // An echo to the stranger would be waiting at its gate by now.
    ASSERT_EQ(stranger.GetAvailable(&waiting), 0);
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(m_client->GetPlayer(0)->dwRttCount, 0u);
    EXPECT_EQ(StateOf(*m_client), before);

    // From the host's address: a probe comes back whole, an answer counts.
    send(hostProbe, probe(2, 12345));
    ASSERT_TRUE(WaitAvailable(hostProbe, NET_PROBE_SIZE));
    // Larger than a probe, so an echo with extra bytes would be received at its full length and
    // fail the comparison.
    std::vector<BYTE> echo(64);
    DWORD received = 0;
    ASSERT_EQ(hostProbe.Receive(echo.data(), 64, &received, nullptr), 0);
    echo.resize(received);
    EXPECT_EQ(echo, probe(2, 12345));
    // The same bytes from the stranger were ignored above; here the sender's address matches the
    // subject's record. The round trip is now - (now - 50) = 50, and since nothing was counted
    // before, the sum is that one value.
    send(hostProbe, probe(0, now - 50));
    ASSERT_TRUE(PumpUntil([&] { return m_client->GetPlayer(0)->dwRttCount == 1; }));
    EXPECT_EQ(m_client->GetPlayer(0)->dwRttSum, 50u);
}

} // namespace
