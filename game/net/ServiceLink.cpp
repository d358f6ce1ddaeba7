/*
 * Lists, joins and registers games through the lobby service. Each request opens its own
 * short-lived connection, sends its request byte and exchanges the rest with blocking calls.
 * Listing fills the base locator's games and, at the same indices, the raw records; joining takes
 * an index into that list and hands the game's host to a second locator. That locator reports
 * through a static callback, which finds the link by the global pointer and passes the outcome to
 * the owner.
 */
#include "game/net/ServiceLink.h"

#include "compat/Socket.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NetSettings.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

const char kServiceLink[] = "ServiceLink";

ServiceLink* g_pServiceLink = nullptr;

// One blocking conversation with the lobby service.
class CLobbyConnection {
public:
    CLobbyConnection() = default;
    CLobbyConnection(const CLobbyConnection&) = delete;
    CLobbyConnection& operator=(const CLobbyConnection&) = delete;

    // Must succeed before Send or Receive, which use the gate without checking it. The settings
    // are read at each call, so a changed address or port takes effect with the next request.
    TNetError Open() {
        m_gate.reset(new (std::nothrow) CTCPGate(NETGATE_STREAM));
        if (!m_gate)
            return NETERR_NOBUFS;
        if (!m_gate->IsUsable())
            return NETERR_NOTOPEN;
        // The limits are set before connecting, so that the first send and receive already run
        // under them.
        int limit = static_cast<int>(LOBBY_TIMEOUT);
        winsock::setsockopt(m_gate->GetSocket(), winsock::SOL_SOCKET, winsock::SO_SNDTIMEO, &limit,
                            sizeof(limit));
        winsock::setsockopt(m_gate->GetSocket(), winsock::SOL_SOCKET, winsock::SO_RCVTIMEO, &limit,
                            sizeof(limit));
        const tagNetSettings& settings = GetNetSettings();
        DWORD host = 0;
        TNetError result = ResolveHost(settings.szBetaIP, &host);
        if (result != 0)
            return result;
        CTCPAddr address;
        address.SetHost(host);
        address.SetPort(settings.wBetaPort);
        return m_gate->Connect(&address);
    }

    TNetError Send(const void* data, DWORD length) {
        const auto* bytes = static_cast<const BYTE*>(data);
        DWORD done = 0;
        // A stream may take fewer bytes than offered, so the loop offers the rest until all are
        // gone.
        while (done < length) {
            DWORD sent = 0;
            TNetError result = m_gate->Send(bytes + done, length - done, &sent, nullptr);
            // On a blocking socket, would-block means that the time limit ran out, so the caller
            // gets a time-out.
            if (result != 0)
                return result == NETERR_WOULDBLOCK ? NETERR_TIMEDOUT : result;
            // Sending nothing without an error would repeat this loop forever, so it counts as a
            // failure.
            if (sent == 0)
                return NETERR_UNKNOWN;
            done += sent;
        }
        return 0;
    }

    // Exactly `length` bytes.
    TNetError Receive(void* buffer, DWORD length) {
        auto* bytes = static_cast<BYTE*>(buffer);
        DWORD done = 0;
        // A stream keeps no message borders: a 260-byte record may come as 100 and then 160 bytes,
        // and the loop joins them.
        while (done < length) {
            DWORD received = 0;
            TNetError result = m_gate->Receive(bytes + done, length - done, &received, nullptr);
            if (result != 0)
                return result == NETERR_WOULDBLOCK ? NETERR_TIMEDOUT : result;
            done += received;
        }
        return 0;
    }

private:
    std::unique_ptr<CTCPGate> m_gate;
};

// Connects and sends the request byte.
TNetError StartRequest(CLobbyConnection& connection, BYTE request) {
    TNetError result = connection.Open();
    if (result == 0)
        result = connection.Send(&request, 1);
    return result;
}

} // namespace

const char* const CLASSID_ServiceLink = kServiceLink;

ServiceLink::ServiceLink(TLocatorNotify notify, TShellNotify shellNotify)
    : CNGameLocator(notify, shellNotify), m_bServiceCount(0), m_pJoin(nullptr), m_wJoinIndex(NET_NO_SLOT) {
    std::memset(m_szPlayerName, 0, sizeof(m_szPlayerName));
    g_pServiceLink = this;
}

// The join locator goes first, while the global pointer still stands. The pointer is cleared only
// if it still names this link, so a link made later keeps its place.
ServiceLink::~ServiceLink() {
    DeleteJoinLocator();
    if (g_pServiceLink == this)
        g_pServiceLink = nullptr;
}

TClassID ServiceLink::GetClassID() const {
    return CLASSID_ServiceLink;
}

void* ServiceLink::IsA(TClassID id) {
    return id == CLASSID_ServiceLink ? this : CNGameLocator::IsA(id);
}

CNetGate* ServiceLink::CreateGate(DWORD type) {
    return new (std::nothrow) CTCPGate(type);
}

CNetAddr* ServiceLink::CreateAddress() {
    return new (std::nothrow) CTCPAddr;
}

// The pointer leads into the record list and holds only until the next Locate clears it.
const BYTE* ServiceLink::GetServiceRecord(BYTE index) const {
    return index < m_bServiceCount ? m_records[index].data() : nullptr;
}

TNetError ServiceLink::Locate(const char*, std::int32_t) {
    // The old list goes before the service is asked, so a failed request leaves an empty list and
    // not a stale one.
    ClearGames();
    m_records.clear();
    m_bServiceCount = 0;

    CLobbyConnection connection;
    TNetError result = StartRequest(connection, LOBBY_LIST);
    BYTE count = 0;
    if (result == 0)
        result = connection.Receive(&count, 1);
    // Every record the count promises must come.
    std::vector<TLobbyRecord> records(count);
    for (BYTE index = 0; result == 0 && index < count; ++index)
        result = connection.Receive(records[index].data(), LOBBY_RECORD_SIZE);
    if (result != 0) {
        NotifyOwner(LOCATOR_FAILED);
        return result;
    }

    for (const TLobbyRecord& entry : records) {
        CSessionRecord record;
        DWORD address = 0;
        std::size_t known = 0;
        // An invalid record is skipped alone, and the ones after it are still tried.
        if (!ReadLobbyRecord(entry.data(), entry.size(), &record, &address, &known))
            continue;
        CTCPAddr host;
        host.SetHost(address);
        // A refused game ends the listing before its record is kept. This keeps games and records
        // paired: if the second of three records is invalid, the third is at index 1 in both
        // lists.
        if (!AppendGame(record, host, static_cast<WORD>(known)))
            break;
        m_records.push_back(entry);
    }
    // The cast loses nothing, since at most as many records are kept as the BYTE count promised.
    m_bServiceCount = static_cast<BYTE>(m_records.size());
    NotifyOwner(LOCATOR_FINISHED);
    return 0;
}

TNetError ServiceLink::Join(WORD index, const char* playerName, const char*) {
    // A running join wins: the new index and name are ignored, and 0 does not mean that a second
    // join began.
    if (m_pJoin)
        return 0;
    if (index >= m_wGameCount)
        return NETERR_UNKNOWN;
    m_wJoinIndex = index;
    // Clearing the buffer and copying at most one byte less than its size keeps the name
    // terminated, however long it is. It is kept in the link because the callback needs it after
    // this call has returned.
    std::memset(m_szPlayerName, 0, sizeof(m_szPlayerName));
    if (playerName)
        std::strncpy(m_szPlayerName, playerName, sizeof(m_szPlayerName) - 1);
    m_pJoin = new (std::nothrow) CTCPGameLocator(&ServiceLink::OnJoinLocator, m_pShellNotify);
    if (!m_pJoin)
        return NETERR_NOBUFS;
    char text[NET_ADDRESS_TEXT_SIZE];
    FormatAddress(static_cast<CTCPAddr*>(m_games[index].pAddress)->GetHost(), text);
    // Success here means only that the search has started; the outcome comes through
    // OnJoinLocator. If the search cannot start, the locator is deleted so that a later Join is
    // not taken for a running one.
    TNetError result = m_pJoin->Locate(text, 0);
    if (result != 0)
        DeleteJoinLocator();
    return result;
}

void ServiceLink::CancelJoin() {
    DeleteJoinLocator();
}

// Clearing the pointer lets the next Join start, and makes OnJoinLocator ignore a call that names
// the old locator.
void ServiceLink::DeleteJoinLocator() {
    delete m_pJoin;
    m_pJoin = nullptr;
}

void ServiceLink::OnJoinLocator(CNGameLocator* locator, DWORD code, CNGameShell* shell) {
    ServiceLink* link = g_pServiceLink;
    // Only the current join locator is heard; a call without a link or from another locator
    // changes nothing.
    if (!link || locator != link->m_pJoin)
        return;
    switch (code) {
    case LOCATOR_FINISHED:
        locator->StopLocate();
        // The first game found is joined. When that starts well the locator stays alive, because
        // its result arrives in a later call of this function.
        if (locator->GetGameCount() > 0 && locator->Join(0, link->m_szPlayerName, nullptr) == 0)
            return;
        // The host did not answer, or cannot be reached.
        link->DeleteJoinLocator();
        link->NotifyOwner(LOCATOR_JOINFAILED);
        return;
    case LOCATOR_JOINED:
        // The locator is deleted before the owner is told, so the owner can start another join
        // from its notification. From here on `locator` must not be used.
        link->DeleteJoinLocator();
        link->NotifyOwner(LOCATOR_JOINED, shell);
        return;
    default:
        link->DeleteJoinLocator();
        link->NotifyOwner(LOCATOR_JOINFAILED);
        return;
    }
}

bool ReadLobbyRecord(const BYTE* data, std::size_t size, CSessionRecord* record, DWORD* host,
                     std::size_t* known) {
    if (!data || size < LOBBY_RECORD_SIZE || !host)
        return false;
    if (!ReadCutSessionRecord(data, LOBBY_SESSION_BYTES, record, known))
        return false;
    *host = LoadLE32(data + LOBBY_HOST_ADDRESS);
    return true;
}

ServiceLink* GetServiceLink() {
    return g_pServiceLink;
}

CNGameShell* QueryServiceLink(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                              BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                              WORD slots, const char* password) {
    if (error)
        *error = 0;
    CLobbyConnection connection;
    // The service is reached before the game is made, so an unreachable service costs no game. The
    // same connection then waits for the session record.
    TNetError result = StartRequest(connection, LOBBY_REGISTER);
    if (result != 0) {
        if (error)
            *error = result;
        return nullptr;
    }
    CNGameShell* shell = CreateTCPGame(notify, gameId, gameName, playerName, extraBytes, settingsLength,
                                       settings, &result, slots, password);
    if (!shell) {
        if (error)
            *error = result;
        return nullptr;
    }
    BYTE record[LOBBY_SESSION_BYTES] = {};
    const CSessionRecord& session = shell->GetSessionRecord();
    // The service expects exactly 256 bytes: a shorter record keeps the zeros behind it, and a
    // longer one is cut.
    std::memcpy(record, session.Data(), session.Size() < sizeof(record) ? session.Size() : sizeof(record));
    result = connection.Send(record, sizeof(record));
    if (result != 0) {
        // A game whose record could not be sent is deleted, so the caller never gets a shell
        // together with an error.
        delete shell;
        if (error)
            *error = result;
        return nullptr;
    }
    return shell;
}

// Success means that the request byte was sent; no answer is read.
TNetError NotifyServiceLink() {
    CLobbyConnection connection;
    return StartRequest(connection, LOBBY_UNREGISTER);
}
