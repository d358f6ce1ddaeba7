// The lobby service link against a lobby service played by the test: a
// server on its own thread (the link blocks while it waits for answers) that
// keeps the registered games and lists them, or answers what a case asks for.
#include "game/net/ServiceLink.h"

#include "ShellTestSupport.h"
#include "compat/LoopbackServer.h"
#include "game/net/NetService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace shelltest;

// The lobby service: "R" registers the 256 bytes that follow under the
// caller's address, "U" removes the caller's games, "L" lists them all, or
// sends `listAnswer` instead when a test set one.
class CFakeLobby {
public:
    // The server is the last member, so it is built after everything Serve touches; a connection
    // arriving at once finds the mutex and lists ready.
    CFakeLobby() : m_server([this](winsock::CLoopbackServer::TConnection& c) { Serve(c); }) {}

    WORD GetPort() const { return m_server.GetPort(); }
    int GetServed() const { return m_server.GetServedCount(); }

    // Returns a copy made under the lock, so a test can look through it while the server thread
    // goes on changing the original.
    std::vector<TLobbyRecord> Games() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_games;
    }
    std::vector<char> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The answer stays in force for every later list request. It replaces only "L"; registering
    // and removing games work as before.
    void SetListAnswer(std::vector<BYTE> answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listAnswer = std::move(answer);
        m_answerSet = true;
    }

private:
    // Serves one request per connection. A caller that closes before its first byte leaves no
    // trace in the requests.
    void Serve(winsock::CLoopbackServer::TConnection& connection) {
        BYTE request = 0;
        if (!connection.Read(&request, 1))
            return;
        // Held until the whole request is done, so Games() and Requests() see it either complete
        // or not at all.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Noted before the body is read: a registration cut short still shows as "R" but adds no
        // game.
        m_requests.push_back(static_cast<char>(request));
        if (request == LOBBY_REGISTER) {
            TLobbyRecord record{};
            if (!connection.Read(record.data(), LOBBY_SESSION_BYTES))
                return;
            // The address comes from the connection and not from the bytes sent, so a caller
            // cannot register a game for another host.
            StoreLE32(record.data() + LOBBY_HOST_ADDRESS, connection.GetPeerAddress());
            m_games.push_back(record);
        } else if (request == LOBBY_UNREGISTER) {
            // The address is the only key: one "U" removes every game registered from it, which on
            // loopback means all of them.
            std::erase_if(m_games, [&](const TLobbyRecord& record) {
                return LoadLE32(record.data() + LOBBY_HOST_ADDRESS) == connection.GetPeerAddress();
            });
        } else if (request == LOBBY_LIST) {
            // The canned bytes go out exactly as given, so a case has to put the count byte in
            // front itself and is free to give a wrong one.
            if (m_answerSet) {
                connection.Write(m_listAnswer.data(), static_cast<int>(m_listAnswer.size()));
                return;
            }
            BYTE count = static_cast<BYTE>(m_games.size());
            connection.Write(&count, 1);
            for (const TLobbyRecord& record : m_games)
                connection.Write(record.data(), static_cast<int>(record.size()));
        }
    }

    // Guards the four members below, which the test's thread and the server's thread both use.
    std::mutex m_mutex;
    std::vector<TLobbyRecord> m_games;
    std::vector<char> m_requests;
    std::vector<BYTE> m_listAnswer;
    // Kept apart from the bytes so that an empty canned answer still counts as an answer.
    bool m_answerSet = false;
    winsock::CLoopbackServer m_server; // last: stops before the rest goes
};

class ServiceLinkTest : public ShellFixture {
protected:
    // The lobby already listens, being a fixture member, so its port can go into the settings
    // before the link is created.
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_NE(m_lobby.GetPort(), 0);
        GetNetSettings().wBetaPort = m_lobby.GetPort();
        m_link = std::make_unique<ServiceLink>(&RecordLocatorNote, &RecordShellNote);
    }
    // The link goes before the base tears down what it runs on; the lobby, a member, outlives
    // both.
    void TearDown() override {
        m_link.reset();
        ShellFixture::TearDown();
    }

    // Builds a record as the service would keep it: the first LOBBY_SESSION_BYTES of a session
    // record plus the host's address. The counts go in unchecked, so LobbyRecord(2, 3) gives a
    // game with more players than slots.
    static TLobbyRecord LobbyRecord(WORD slots, WORD joined, DWORD host = nettest::kLoopback) {
        CSessionRecord record;
        record.SetName("Listed");
        record.SetSlotCount(slots);
        record.SetJoinedCount(joined);
        record.SetGameId(0x77770021u);
        record.SetExtraBytes(kExtra);
        std::vector<BYTE> settings = Settings();
        record.SetSettings(settings.data(), kSettingsLength);
        TLobbyRecord bytes{};
        std::memcpy(bytes.data(), record.Data(), LOBBY_SESSION_BYTES);
        StoreLE32(bytes.data() + LOBBY_HOST_ADDRESS, host);
        return bytes;
    }

    CFakeLobby m_lobby;
    std::unique_ptr<ServiceLink> m_link;
};

TEST_F(ServiceLinkTest, ThereIsOneLinkAtATime) {
    EXPECT_EQ(GetServiceLink(), m_link.get());
    m_link.reset();
    EXPECT_EQ(GetServiceLink(), nullptr);
}

TEST_F(ServiceLinkTest, AnEmptyListIsFinishedWithNoGames) {
    // Locate returns only after the answer was read, so the note can be counted without pumping.
    ASSERT_EQ(m_link->Locate(nullptr, 5000), 0);
    EXPECT_EQ(m_link->GetGameCount(), 0);
    EXPECT_EQ(CountLocatorNotes(m_link.get(), LOCATOR_FINISHED), 1u);
    EXPECT_EQ(m_lobby.Requests(), std::vector<char>{'L'});
}

TEST_F(ServiceLinkTest, ARegisteredGameIsListedAndJoined) {
    // The join locator's collecting time is passed with Advance instead of being waited for.
    UseVirtualClock();
    std::vector<BYTE> settings = Settings();
    TNetError error = -1;
    CNGameShell* host = QueryServiceLink(&RecordShellNote, 0x12340021u, "Lobby game", "Hostess", kExtra,
                                         kSettingsLength, settings.data(), &error, 8, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(error, 0);
    m_shells.emplace_back(host);
    // The server handles the registration on its own thread, so the game list may be read only
    // after its count of served requests reaches 1.
    ASSERT_TRUE(PumpUntil([&] { return m_lobby.GetServed() == 1; }));
    std::vector<TLobbyRecord> games = m_lobby.Games();
    ASSERT_EQ(games.size(), 1u);
    // The service got the first 256 bytes of the 290-byte session record.
    EXPECT_EQ(std::memcmp(games[0].data(), host->GetSessionRecord().Data(), LOBBY_SESSION_BYTES), 0);

    ASSERT_EQ(m_link->Locate(nullptr, 0), 0);
    ASSERT_EQ(m_link->GetGameCount(), 1);
    EXPECT_EQ(m_link->GetServiceCount(), 1);
    const tagGameListEntry* entry = m_link->GetGame(0);
    EXPECT_EQ(entry->record.GetName(), "Lobby game");
    EXPECT_EQ(entry->record.GetSlotCount(), 8);
    EXPECT_EQ(entry->record.Size(), 290u);
    EXPECT_EQ(entry->wKnownBytes, LOBBY_SESSION_BYTES);
    // The settings past the 256 bytes are unknown, and zero.
    for (std::size_t i = LOBBY_SESSION_BYTES; i < SESSION_RECORD_MAX; ++i)
        ASSERT_EQ(entry->record.Data()[i], 0) << i;
    EXPECT_EQ(static_cast<CTCPAddr*>(entry->pAddress)->GetHost(), nettest::kLoopback);

    // The list holds one game, so index 1 is the first one past it.
    EXPECT_EQ(m_link->Join(1, "Guest", nullptr), NETERR_UNKNOWN);
    // The host's discovery port is in the settings only during the Join call; its stream port then
    // stays set until the join is reported.
    GetNetSettings().wPort1 = DiscoveryPort(host);
    ASSERT_EQ(m_link->Join(0, "Guest", nullptr), 0);
    GetNetSettings().wPort1 = 0;
    GetNetSettings().wPort2 = StreamPort(host);
    EXPECT_EQ(m_link->Join(0, "Guest", nullptr), 0); // one join at a time
    ASSERT_NE(m_link->GetJoinLocator(), nullptr);
    // The join locator collects for the default time, then joins.
    ASSERT_TRUE(PumpUntil([&] { return m_link->GetJoinLocator()->GetGameCount() == 1; }));
    // The clock moves only after the host's answer was collected. Moved earlier, the time could
    // run out with no game found, and the join would fail.
    Advance(LOCATOR_DEFAULT_TIMEOUT);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(m_link.get(), LOCATOR_JOINED) == 1; }));
    GetNetSettings().wPort2 = 0;
    EXPECT_EQ(m_link->GetJoinLocator(), nullptr);
    CNGameShell* client = LocatorNotes().back().shell;
    ASSERT_NE(client, nullptr);
    m_shells.emplace_back(client);
    EXPECT_EQ(client->GetLocalSlot(), 1);
    EXPECT_EQ(client->GetSessionRecord().GetName(), "Lobby game");

    // The host goes: the service forgets its game.
    ASSERT_EQ(NotifyServiceLink(), 0);
    // Three requests in all: the registration, the list and the removal. The join itself asked the
    // lobby nothing.
    ASSERT_TRUE(PumpUntil([&] { return m_lobby.GetServed() == 3; }));
    EXPECT_TRUE(m_lobby.Games().empty());
    EXPECT_EQ(m_lobby.Requests(), (std::vector<char>{'R', 'L', 'U'}));
}

TEST_F(ServiceLinkTest, AJoinWhoseHostDoesNotAnswerTellsTheOwner) {
    UseVirtualClock();
    // This gate is bound but never read, so a query sent to its port arrives and stays unanswered.
    CTCPGate silent(NETGATE_DATAGRAM);
    CTCPAddr any = nettest::LoopbackAddress(0);
    ASSERT_EQ(silent.Bind(&any), 0);
    TLobbyRecord record = LobbyRecord(4, 1);
    std::vector<BYTE> answer{1};
    answer.insert(answer.end(), record.begin(), record.end());
    m_lobby.SetListAnswer(answer);
    ASSERT_EQ(m_link->Locate(nullptr, 0), 0);
    ASSERT_EQ(m_link->GetGameCount(), 1);
    GetNetSettings().wPort1 = GetBoundPort(&silent);
    ASSERT_EQ(m_link->Join(0, "Guest", nullptr), 0);
    GetNetSettings().wPort1 = 0;
    // Pumps before the clock jumps, so an answer, had there been one, would have been taken in.
    PumpSettle();
    Advance(LOCATOR_DEFAULT_TIMEOUT);
    ASSERT_TRUE(PumpUntil([&] { return CountLocatorNotes(m_link.get(), LOCATOR_JOINFAILED) == 1; }));
    EXPECT_EQ(m_link->GetJoinLocator(), nullptr);
}

TEST_F(ServiceLinkTest, ListAnswersAreCheckedRecordByRecord) {
    struct Case {
        const char* what;
        std::vector<TLobbyRecord> records;
        BYTE count;
        TNetError result;
        WORD listed;
    };
    // The limits show in the second case: no slots, seventeen slots and more joined than slots are
    // dropped, which leaves only the (4, 2) game. A full game (8, 8) and an empty one (1, 0) are
    // listed. When the answer ends early, even the good record already received is not listed.
    const Case cases[] = {
        {"three good records", {LobbyRecord(4, 1), LobbyRecord(8, 8), LobbyRecord(1, 0)}, 3, 0, 3},
        {"bad records are left out",
         {LobbyRecord(0, 0), LobbyRecord(4, 2), LobbyRecord(17, 1), LobbyRecord(2, 3)},
         4,
         0,
         1},
        {"fewer records than counted", {LobbyRecord(4, 1)}, 3, NETERR_PEERCLOSED, 0},
        {"a count and nothing else", {}, 1, NETERR_PEERCLOSED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one note, so those of the case before must go.
        LocatorNotes().clear();
        std::vector<BYTE> answer{c.count};
        for (const TLobbyRecord& record : c.records)
            answer.insert(answer.end(), record.begin(), record.end());
        m_lobby.SetListAnswer(answer);
        EXPECT_EQ(m_link->Locate(nullptr, 0), c.result);
        EXPECT_EQ(m_link->GetGameCount(), c.listed);
        EXPECT_EQ(m_link->GetServiceCount(), c.listed);
        EXPECT_EQ(CountLocatorNotes(m_link.get(), c.result == 0 ? LOCATOR_FINISHED : LOCATOR_FAILED), 1u);
        // Both lists must drop the same records. In the second case index 0 has to mean the
        // answer's second record in each of them.
        for (WORD index = 0; index < m_link->GetGameCount(); ++index) {
            EXPECT_EQ(std::memcmp(m_link->GetServiceRecord(static_cast<BYTE>(index)),
                                  m_link->GetGame(index)->record.Data(), LOBBY_SESSION_BYTES),
                      0);
        }
    }
    // An unterminated game name is listed terminated.
    TLobbyRecord record = LobbyRecord(4, 1);
    // Fills the whole 64-byte name field, leaving no terminator; the listed name keeps 63
    // characters and ends in a zero.
    std::memset(record.data(), 'n', 64);
    std::vector<BYTE> answer{1};
    answer.insert(answer.end(), record.begin(), record.end());
    m_lobby.SetListAnswer(answer);
    ASSERT_EQ(m_link->Locate(nullptr, 0), 0);
    EXPECT_EQ(m_link->GetGame(0)->record.GetName(), std::string(63, 'n'));
}

TEST_F(ServiceLinkTest, WithoutAServiceNothingIsListedOrCreated) {
    // A port on which nothing listens any more.
    WORD closed = 0;
    {
        // The system picks a free port, and the server closes it again at the end of this block,
        // so connecting to it is refused.
        winsock::CLoopbackServer gone([](winsock::CLoopbackServer::TConnection&) {});
        closed = gone.GetPort();
    }
    GetNetSettings().wBetaPort = closed;
    EXPECT_EQ(m_link->Locate(nullptr, 0), NETERR_CONNREFUSED);
    EXPECT_EQ(CountLocatorNotes(m_link.get(), LOCATOR_FAILED), 1u);
    TNetError error = 0;
    EXPECT_EQ(QueryServiceLink(&RecordShellNote, 1, "g", "p", kExtra, 0, nullptr, &error, 8, nullptr),
              nullptr);
    EXPECT_EQ(error, NETERR_CONNREFUSED);
    EXPECT_EQ(NotifyServiceLink(), NETERR_CONNREFUSED);
    // A bad address is no better.
    SetBetaIP("1.2.3");
    // The hook fails every lookup, so the result does not depend on the machine's own name
    // resolution. It is taken out again below, or later tests would fail their lookups too.
    winsock::SetHostLookupHooks([](const char*, std::uint32_t*) { return winsock::WSAHOST_NOT_FOUND; },
                                nullptr);
    EXPECT_EQ(m_link->Locate(nullptr, 0), NETERR_HOSTNOTFOUND);
    winsock::SetHostLookupHooks(nullptr, nullptr);
}

} // namespace
