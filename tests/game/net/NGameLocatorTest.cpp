// Game locators on loopback: the queries they send, the answers they take,
// their time-outs, and joining through them (against real hosts and against a
// host played by the test).
#include "game/net/NGameLocator.h"

#include "ShellTestSupport.h"
#include "compat/Socket.h"
#include "game/net/IPXGate.h"
#include "game/net/NetService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace shelltest;

// Adds a host played by the test: a datagram gate on a loopback port picked by the system. A test
// reads a locator's query there, which also yields the locator's address, and sends hand-made
// answers back to it. This allows answers that a real host would not give.
class NGameLocatorTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        m_fakeHost = std::make_unique<CTCPGate>(NETGATE_DATAGRAM);
        CTCPAddr any = nettest::LoopbackAddress(0);
        ASSERT_EQ(m_fakeHost->Bind(&any), 0);
    }
    void TearDown() override {
        // The gate was made after the base fixture's SetUp, so it goes before the base fixture is
        // taken down.
        m_fakeHost.reset();
        ShellFixture::TearDown();
    }

    // Starts locating the fake host.
    CTCPGameLocator* LocateFake(std::int32_t timeout) {
        CTCPGameLocator* locator = NewLocator();
        // wPort1 steers the search to the fake host's port. It is a shared setting, so it goes
        // back to 0 as soon as Locate returns and does not affect locators or hosts made later in
        // the test.
        GetNetSettings().wPort1 = GetBoundPort(m_fakeHost.get());
        EXPECT_EQ(locator->Locate("127.0.0.1", timeout), 0);
        GetNetSettings().wPort1 = 0;
        return locator;
    }

    // Receives one datagram at the fake host; its bytes, and where it came from.
    std::vector<BYTE> ReceiveAtFake(CTCPAddr* from) {
        std::vector<BYTE> bytes(1000);
        // If nothing arrives the result is empty, and the callers' checks on size or emptiness
        // then fail the test. The buffer of 1000 bytes is larger than a query, so a query that is
        // too long would show its real size.
        if (!WaitAvailable(*m_fakeHost, 1))
            return {};
        DWORD received = 0;
        EXPECT_EQ(m_fakeHost->Receive(bytes.data(), 1000, &received, from), 0);
        bytes.resize(received);
        return bytes;
    }

    // Drops whatever waits at the fake host (the queries it did not read).
    void DrainFake() {
        // Pumps first, so that queries still on their way are dropped too and do not turn up after
        // the loop has found the gate empty.
        PumpSettle();
        DWORD waiting = 0;
        while (m_fakeHost->GetAvailable(&waiting) == 0 && waiting > 0) {
            std::vector<BYTE> bytes(1000);
            DWORD received = 0;
            if (m_fakeHost->Receive(bytes.data(), 1000, &received, nullptr) != 0)
                break;
        }
    }

    void SendFromFake(const std::vector<BYTE>& bytes, CTCPAddr& to) {
        DWORD sent = 0;
        ASSERT_EQ(m_fakeHost->Send(bytes.data(), static_cast<DWORD>(bytes.size()), &sent, &to), 0);
    }

    // Builds a valid answer by default: an 8-byte header, the session record, then zeros up to the
    // discovery size. Each argument can spoil one property of it.
    static std::vector<BYTE> Answer(DWORD gameId, const char* name, WORD slots = 4, WORD joined = 1,
                                    std::size_t size = NET_DISCOVERY_SIZE, DWORD kind = NETMSG_SESSION) {
        CSessionRecord record;
        record.SetName(name);
        record.SetSlotCount(slots);
        record.SetJoinedCount(joined);
        record.SetGameId(gameId);
        record.SetExtraBytes(kExtra);
        std::vector<BYTE> settings = Settings();
        record.SetSettings(settings.data(), kSettingsLength);
        std::vector<BYTE> bytes(NET_DISCOVERY_SIZE, 0);
        StoreNetMsgHeader(tagNetMsgHeader{kind, 0, static_cast<WORD>(record.Size())}, bytes.data());
        std::memcpy(bytes.data() + 8, record.Data(), record.Size());
        // Cuts or extends the finished datagram while the header keeps the record's own length, so
        // a wrong size is the only thing wrong with the answer.
        bytes.resize(size, 0);
        return bytes;
    }

    std::unique_ptr<CTCPGate> m_fakeHost;
};

TEST_F(NGameLocatorTest, ALocateSendsThree337ByteQueries) {
    // The test never advances the clock, so all three queries have to come without any waiting
    // time passing.
    UseVirtualClock();
    CTCPGameLocator* locator = LocateFake(1000);
    EXPECT_EQ(locator->GetState(), LOCATOR_LOCATING);
    CTCPAddr from;
    for (int i = 0; i < 3; ++i) {
        std::vector<BYTE> query = ReceiveAtFake(&from);
        ASSERT_EQ(query.size(), NET_DISCOVERY_SIZE);
        EXPECT_EQ(LoadLE32(query.data()), NETMSG_JOIN);
        EXPECT_EQ(std::vector<BYTE>(query.begin() + 4, query.end()),
                  std::vector<BYTE>(NET_DISCOVERY_SIZE - 4, 0));
        // The queries must leave from the locator's own gate, because a host answers to the
        // address a query came from.
        EXPECT_EQ(from.GetPort(), GetBoundPort(locator->GetGate()));
    }
    // Gives a fourth query the chance to arrive before the check that nothing more is waiting.
    PumpSettle();
    DWORD more = 0;
    ASSERT_EQ(m_fakeHost->GetAvailable(&more), 0);
    EXPECT_EQ(more, 0u);
}

TEST_F(NGameLocatorTest, OnlyValidAnswersAreListedAndAGameAnsweringTwiceOnce) {
    UseVirtualClock();
    CTCPGameLocator* locator = LocateFake(1000);
    CTCPAddr from;
    ASSERT_EQ(ReceiveAtFake(&from).size(), NET_DISCOVERY_SIZE);
    // Each answer breaks one rule: one byte too short or too long, the kind of a query, 0 or 17
    // slots, 5 players joined in 4 slots, or a bare header of zeros. The game ids differ, so one
    // taken by mistake would add an entry of its own.
    const std::vector<std::vector<BYTE>> refused = {
        Answer(1, "short", 4, 1, NET_DISCOVERY_SIZE - 1),
        Answer(2, "long", 4, 1, NET_DISCOVERY_SIZE + 1),
        Answer(3, "a query", 4, 1, NET_DISCOVERY_SIZE, NETMSG_JOIN),
        Answer(4, "no slots", 0, 0),
        Answer(5, "seventeen slots", 17, 1),
        Answer(6, "crowded", 4, 5),
        std::vector<BYTE>(8, 0),
    };
    for (const std::vector<BYTE>& answer : refused)
        SendFromFake(answer, from);
    // The game id decides what counts as the same game, not the name. The second answer with
    // 0xAAAA0021 replaces the record in entry 0, and "Second" with its other id becomes entry 1.
    SendFromFake(Answer(0xAAAA0021u, "First"), from);
    SendFromFake(Answer(0xAAAA0021u, "First, again"), from);
    SendFromFake(Answer(0xBBBB0021u, "Second"), from);
    ASSERT_TRUE(PumpUntil([&] {
        return locator->GetGameCount() == 2 && locator->GetGame(0)->record.GetName() == "First, again";
    }));
    PumpSettle();
    // With a positive time-out, finding games does not end the search. It finishes only when the
    // 1000 ms given to LocateFake have passed.
    EXPECT_EQ(CountLocatorNotes(locator, LOCATOR_FINISHED), 0u);
    Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) == 1; }));
    EXPECT_EQ(locator->GetState(), LOCATOR_IDLE);
    ASSERT_EQ(locator->GetGameCount(), 2);
    const tagGameListEntry* first = locator->GetGame(0);
    EXPECT_EQ(first->record.GetGameId(), 0xAAAA0021u);
    EXPECT_EQ(first->wKnownBytes, SESSION_RECORD_MAX);
    // The entry keeps the address the answer came from, here the fake host's gate.
    EXPECT_EQ(static_cast<CTCPAddr*>(first->pAddress)->GetPort(), GetBoundPort(m_fakeHost.get()));
    EXPECT_EQ(static_cast<CTCPAddr*>(first->pAddress)->GetHost(), nettest::kLoopback);
    EXPECT_EQ(locator->GetGame(1)->record.GetName(), "Second");
    EXPECT_EQ(locator->GetGame(2), nullptr);
    // Answers after the end are not taken.
    SendFromFake(Answer(0xCCCC0021u, "Late"), from);
    PumpSettle();
    EXPECT_EQ(locator->GetGameCount(), 2);
}

TEST_F(NGameLocatorTest, AHostThatAnswersEveryQueryIsListedOnce) {
    UseVirtualClock();
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CTCPGameLocator* locator = NewLocator();
    GetNetSettings().wPort1 = DiscoveryPort(host);
    ASSERT_EQ(locator->Locate("127.0.0.1", 500), 0);
    GetNetSettings().wPort1 = 0;
    ASSERT_TRUE(PumpUntil([&] { return locator->GetGameCount() == 1; }));
    // The host answers each of the locator's queries. Pumping on lets the remaining answers arrive
    // while the search still runs, so that they could be listed twice if repeats were not
    // recognised.
    PumpSettle(10);
    Advance(500);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) == 1; }));
    ASSERT_EQ(locator->GetGameCount(), 1);
    EXPECT_EQ(std::memcmp(locator->GetGame(0)->record.Data(), host->GetSessionRecord().Data(),
                          host->GetSessionRecord().Size()),
              0);
}

TEST_F(NGameLocatorTest, TimeOutsEndLocating) {
    UseVirtualClock();
    // Negative: the first game found ends it.
    CNGameShell* host = Host(4);
    ASSERT_NE(host, nullptr);
    CTCPGameLocator* first = NewLocator();
    GetNetSettings().wPort1 = DiscoveryPort(host);
    // The clock is not advanced before the search finishes, so it is the host's answer that ends
    // it and not the 60 seconds.
    ASSERT_EQ(first->Locate("127.0.0.1", -60000), 0);
    GetNetSettings().wPort1 = 0;
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(first, LOCATOR_FINISHED) == 1; }));
    EXPECT_EQ(first->GetState(), LOCATOR_IDLE);
    EXPECT_EQ(first->GetGameCount(), 1);

    // 0: five seconds, however quiet.
    CTCPGameLocator* quiet = LocateFake(0);
    PumpSettle();
    // Checks the exact limit: one millisecond before the default time-out there is no
    // notification, and the last millisecond brings it.
    Advance(LOCATOR_DEFAULT_TIMEOUT - 1);
    PumpSettle();
    EXPECT_EQ(CountLocatorNotes(quiet, LOCATOR_FINISHED), 0u);
    Advance(1);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(quiet, LOCATOR_FINISHED) == 1; }));
    EXPECT_EQ(quiet->GetGameCount(), 0);

    // Stopped by hand: no notification.
    CTCPGameLocator* stopped = LocateFake(100);
    // While a search runs, a second Locate and a Join are both turned down with -1.
    EXPECT_EQ(stopped->Locate("127.0.0.1", 100), -1);
    EXPECT_EQ(stopped->Join(0, "p", nullptr), -1);
    stopped->StopLocate();
    // Twice the 100 ms time-out, so a timer left running by StopLocate would have sent its
    // notification by now.
    Advance(200);
    PumpSettle();
    EXPECT_EQ(CountLocatorNotes(stopped, LOCATOR_FINISHED), 0u);
}

TEST_F(NGameLocatorTest, BadTargetsAndTransportsFailAtOnce) {
    // The hook answers every lookup with "not found", so the result does not depend on a real name
    // server. It is removed again right after use, before anything else could look up a name
    // through it.
    winsock::SetHostLookupHooks([](const char*, std::uint32_t*) { return winsock::WSAHOST_NOT_FOUND; },
                                nullptr);
    CTCPGameLocator* locator = NewLocator();
    EXPECT_EQ(locator->Locate("nowhere.invalid", 100), NETERR_HOSTNOTFOUND);
    EXPECT_EQ(locator->GetState(), LOCATOR_IDLE);
    winsock::SetHostLookupHooks(nullptr, nullptr);
    EXPECT_EQ(locator->Join(0, "p", nullptr), NETERR_NOTALLOWED); // nothing listed

    CIPXGameLocator ipx(&RecordLocatorNote, &RecordShellNote);
    EXPECT_EQ(ipx.Locate(nullptr, 100), NETERR_NOTOPEN);
    // Starts at 0 so that the error checked below must have been set by CreateIPXGame.
    TNetError error = 0;
    EXPECT_EQ(CreateIPXGame(&RecordShellNote, 1, "g", "p", kExtra, 0, nullptr, &error, 4, nullptr), nullptr);
    EXPECT_EQ(error, NETERR_NOTOPEN);
}

TEST_F(NGameLocatorTest, AHostThatCannotBeReachedFailsTheJoin) {
    UseVirtualClock();
    // The negative time-out ends the search at the first answer, which leaves "Ghost" listed as
    // game 0 for the joins below.
    CTCPGameLocator* locator = LocateFake(-1000);
    CTCPAddr from;
    ASSERT_FALSE(ReceiveAtFake(&from).empty());
    SendFromFake(Answer(0x1, "Ghost"), from);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) == 1; }));
    // Nothing listens for streams on the fake host's port.
    GetNetSettings().wPort2 = GetBoundPort(m_fakeHost.get());
    // The password has 17 characters and is refused at once. The Join after it succeeds in
    // starting, so a refused call leaves the locator and its list usable.
    EXPECT_EQ(locator->Join(0, "p", "password-too-long"), NETERR_NOTALLOWED);
    ASSERT_EQ(locator->Join(0, "p", nullptr), 0);
    GetNetSettings().wPort2 = 0;
    // A result of 0 from Join means only that the attempt has begun. Its outcome comes later as a
    // notification.
    EXPECT_EQ(locator->GetState(), LOCATOR_JOINING);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_JOINFAILED) == 1; }));
    EXPECT_EQ(locator->GetState(), LOCATOR_IDLE);
    // A failed join leaves nothing of the attempt behind: no gate and no chosen game.
    EXPECT_EQ(locator->GetJoinGate(), nullptr);
    EXPECT_EQ(locator->GetChosenGame(), NET_NO_SLOT);
}

// The test plays both halves of the host: the fake host answers the search with a game of 4 slots,
// then a stream listener accepts the join and sends the answer of each case. A case either gives a
// joined shell or a failed join, never both.
TEST_F(NGameLocatorTest, TheJoinAnswerMustNameASlotOfTheGame) {
    UseVirtualClock();
    struct Case {
        const char* what;
        DWORD kind;
        WORD slot;
        std::vector<BYTE> payload;
        bool joins;
    };
    // The game has slots 0 to 3. Slot 0 is the host's own and 4 is one past the end, so both are
    // refused, while 3 is the last valid one. The right slot does not help if the kind is wrong or
    // the answer carries even one byte of payload.
    const Case cases[] = {
        {"the host's slot", NETMSG_JOIN, 0, {}, false},   {"past the slots", NETMSG_JOIN, 4, {}, false},
        {"no slot", NETMSG_JOIN, NET_NO_SLOT, {}, false}, {"another kind", NETMSG_SESSION, 1, {}, false},
        {"with a payload", NETMSG_JOIN, 1, {0}, false},   {"slot 3 of 4", NETMSG_JOIN, 3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the notes of earlier cases, so that the last note read below belongs to this case.
        LocatorNotes().clear();
        CTCPGameLocator* locator = LocateFake(-1000);
        CTCPAddr from;
        ASSERT_FALSE(ReceiveAtFake(&from).empty());
        SendFromFake(Answer(0x2, "Played by the test", 4, 2), from);
        ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) == 1; }));
        // A search sends three queries and only one was read above. A leftover would be taken for
        // the next case's query, and the answer would then go to this case's locator.
        DrainFake();

        std::unique_ptr<CTCPGate> listener = MakeListener();
        nettest::CEventLog listenerLog;
        listener->SetReceiverObject(&listenerLog);
        ASSERT_EQ(listener->Open(NETMASK_ACCEPT), 0);
        GetNetSettings().wPort2 = nettest::LocalPort(*listener);
        ASSERT_EQ(locator->Join(0, "p", c.joins ? "secret" : nullptr), 0);
        GetNetSettings().wPort2 = 0;
        CNetGate* accepted = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return listener->Accept(&accepted) == 0; }));
        // The peer takes over the accepted gate and closes it at the end of the case.
        CRawPeer host{std::unique_ptr<CTCPGate>(static_cast<CTCPGate*>(accepted))};
        tagNetMsgHeader header{};
        std::vector<BYTE> payload;
        ASSERT_TRUE(host.ReadMessage(*this, &header, &payload));
        EXPECT_EQ(header.dwKind, NETMSG_JOIN);
        // The joining side has no slot yet, so it cannot name one as the sender.
        EXPECT_EQ(header.wSender, NET_NO_SLOT);
        // The password travels with its terminating zero: "secret" makes 7 bytes, and no password
        // still makes a payload of one zero byte.
        if (c.joins)
            EXPECT_EQ(payload, (std::vector<BYTE>{'s', 'e', 'c', 'r', 'e', 't', 0}));
        else
            EXPECT_EQ(payload, std::vector<BYTE>{0});
        host.SendMessage(c.kind, c.slot, c.payload);
        // The locator returns to idle after a success as well as after a failure, so this wait
        // fits every case and the notes tell the two apart.
        ASSERT_TRUE(PumpUntil([&] { return locator->GetState() == LOCATOR_IDLE; }));
        EXPECT_EQ(CountLocatorNotes(locator, LOCATOR_JOINED), c.joins ? 1u : 0u);
        EXPECT_EQ(CountLocatorNotes(locator, LOCATOR_JOINFAILED), c.joins ? 0u : 1u);
        if (c.joins) {
            CNGameShell* shell = LocatorNotes().back().shell;
            ASSERT_NE(shell, nullptr);
            // The shell made by the join arrives with the notification. It is handed to the
            // fixture's m_shells here, before any check that could leave the test early.
            m_shells.emplace_back(shell);
            EXPECT_EQ(shell->GetLocalSlot(), 3);
            // The name can only come from the answer to the search, because the test never replies
            // to the request for the session record read below.
            EXPECT_EQ(shell->GetSessionRecord().GetName(), "Played by the test");
            // The new client asks for the session record and every record.
            ASSERT_TRUE(host.ReadMessage(*this, &header, &payload));
            EXPECT_EQ(header.dwKind, NETMSG_GETSESSION);
            ASSERT_TRUE(host.ReadMessage(*this, &header, &payload));
            EXPECT_EQ(header.dwKind, NETMSG_GETPLAYERS);
            // Its record carries its own address with its discovery port.
            const BYTE* own = shell->GetPlayerRecord(3);
            CTCPAddr address;
            address.SetData(GetPlayerAddress(own));
            EXPECT_EQ(address.GetHost(), nettest::kLoopback);
            EXPECT_EQ(address.GetPort(), GetBoundPort(shell->GetDatagramGate()));
        }
    }
}

// The locator that its own notification deletes. Null means that this has happened, which is what
// the test waits for.
CNGameLocator* g_doomed = nullptr;

// Records the note while the locator still exists, then clears g_doomed before the delete, so a
// notification sent during destruction could not delete it a second time.
void DeleteOnNotification(CNGameLocator* locator, DWORD code, CNGameShell* shell) {
    RecordLocatorNote(locator, code, shell);
    if (locator == g_doomed) {
        g_doomed = nullptr;
        delete locator;
    }
}

TEST_F(NGameLocatorTest, TheOwnerMayDeleteTheLocatorFromANotification) {
    UseVirtualClock();
    // Made directly instead of with NewLocator, because it needs the deleting callback and the
    // test itself owns it until then.
    g_doomed = new CTCPGameLocator(&DeleteOnNotification, &RecordShellNote);
    GetNetSettings().wPort1 = GetBoundPort(m_fakeHost.get());
    ASSERT_EQ(g_doomed->Locate("127.0.0.1", 300), 0);
    GetNetSettings().wPort1 = 0;
    PumpSettle();
    // Reaches the 300 ms time-out, whose notification deletes the locator while the locator is
    // still busy sending it.
    Advance(300);
    EXPECT_TRUE(PumpUntil([&] { return g_doomed == nullptr; }));
    // Pumps on after the delete, so that any message or timer still meant for the locator would
    // come up within the test.
    PumpSettle();
    // Does nothing when the callback has run, since g_doomed is then null. Otherwise it frees the
    // locator that was left over.
    delete g_doomed;
    g_doomed = nullptr;
}

} // namespace
