/*
 * Keeps one network game's table of players and session record in step between a host and its
 * clients, from joining until the start, and carries game data between them. A stream connection
 * per client brings the ordered messages; the shared datagram gate answers discovery queries and
 * times round trips. Gate events enter through OnEvent, are put together into header and payload,
 * go to the host's or the client's handler, and reach the owner through Notify. The owner may
 * delete the shell inside a notification, so code that goes on afterwards first tests a copy of
 * the m_alive token.
 */
#include "game/net/NGameShell.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetAddr.h"
#include "game/net/NetGate.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"
#include "game/platform/support/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char kCNGameShell[] = "CNGameShell";

} // namespace

const char* const CLASSID_CNGameShell = kCNGameShell;

// The records of all slots lie in one zeroed block that the players point into, so m_records must
// keep its size and place for the shell's whole life. A host needs an inbox per slot because its
// clients' receives are pending at the same time; a client has just the one stream to the host.
CNGameShell::CNGameShell(TShellNotify notify, bool host, WORD slots, std::size_t recordSize)
    : m_players(slots), m_records(slots * recordSize, 0), m_recordSize(recordSize), m_pNotify(notify),
      m_bHost(host ? 1 : 0), m_bAcceptJoins(0), m_bLostNotified(0), m_bWaitingForRecords(0), m_wLocalSlot(0),
      m_wSlotCount(slots), m_pDatagramGate(nullptr), m_pStreamGate(nullptr), m_pOwnAddress(nullptr),
      m_dwPendingKind(NETMSG_NONE), m_wPendingSender(0), m_wPendingLength(0), m_wMeasured(0),
      m_inboxes(host ? slots : 1), m_lastHeard(slots, 0), m_joinDeadlines(slots, 0), m_peerAddresses(slots),
      m_alive(std::make_shared<bool>(true)) {
    // CreateHost copies a password in without its terminator, so the zeros written here are what
    // end the text. With no password the buffer stays an empty string, which a join request must
    // then match.
    std::memset(m_szPassword, 0, sizeof(m_szPassword));
    for (WORD slot = 0; slot < slots; ++slot) {
        tagShellPlayer& player = m_players[slot];
        player = tagShellPlayer{};
        // With records of 40 bytes, for example, slot 2 starts at byte 80 of the block.
        player.pRecord = m_records.data() + slot * recordSize;
        // A value-initialised 0 would read as a payload pending for kind 0, so the marker for
        // "next comes a header" has to be set by hand.
        player.dwPendingKind = NETMSG_NONE;
    }
}

// The token goes false first, so that a method still on the stack, whose notification led to this
// deletion, sees it when the call returns. Each gate loses its receiver before it is deleted, so
// that events raised by its end do not reach a shell that is being taken apart.
CNGameShell::~CNGameShell() {
    *m_alive = false;
    // Queued sends die with their gates; the pool frees their buffers.
    for (tagShellPlayer& player : m_players) {
        if (player.pConnection) {
            player.pConnection->SetReceiverObject(nullptr);
            delete player.pConnection;
            player.pConnection = nullptr;
        }
    }
    if (m_pStreamGate) {
        m_pStreamGate->SetReceiverObject(nullptr);
        delete m_pStreamGate;
    }
    if (m_pDatagramGate) {
        m_pDatagramGate->SetReceiverObject(nullptr);
        delete m_pDatagramGate;
    }
    delete m_pOwnAddress;
}

TClassID CNGameShell::GetClassID() const {
    return CLASSID_CNGameShell;
}

void* CNGameShell::IsA(TClassID id) {
    return id == CLASSID_CNGameShell ? this : CNetCallBack::IsA(id);
}

// Takes over both gates whatever the outcome: a failure deletes them, so the caller must not touch
// them after a null result. On success they belong to the shell and go with it.
CNGameShell* CNGameShell::CreateHost(TShellNotify notify, CNetGate* datagramGate, CNetGate* streamGate,
                                     const char* gameName, const char* playerName, const char* password,
                                     WORD slots, BYTE extraBytes, DWORD gameId, const void* settings,
                                     BYTE settingsLength, TNetError* error) {
    if (error)
        *error = 0;
    // Fits only as long as no shell holds the gates. Once they are stored in the shell, a failure
    // has to delete the shell instead, or the gates would be deleted twice.
    auto fail = [&](TNetError result) -> CNGameShell* {
        delete datagramGate;
        delete streamGate;
        if (error)
            *error = result;
        return nullptr;
    };
    std::size_t passwordLength = password ? std::strlen(password) : 0;
    if (!datagramGate || !streamGate || slots < 1 || slots > NET_MAX_SLOTS ||
        passwordLength >= NET_PASSWORD_SIZE)
        return fail(NETERR_NOTALLOWED);
    // The record size is fixed here for the life of the game: the common head plus the extra bytes
    // this game asks for. The session record carries the extra byte count, from which a client
    // sizes its own table.
    CNGameShell* shell = new (std::nothrow) CNGameShell(notify, true, slots, PLAYER_RECORD_HEAD + extraBytes);
    if (!shell)
        return fail(NETERR_NOBUFS);
    shell->m_pDatagramGate = datagramGate;
    shell->m_pStreamGate = streamGate;

    CSessionRecord& session = shell->m_session;
    session.SetName(gameName ? gameName : "");
    session.SetSlotCount(slots);
    session.SetJoinedCount(1);
    session.SetGameId(gameId);
    session.SetExtraBytes(extraBytes);
    session.SetSettings(settings, settingsLength);
    if (passwordLength)
        std::memcpy(shell->m_szPassword, password, passwordLength);

    // The host plays in slot 0 without a connection of its own. It counts as joined from the
    // start, which is the 1 set as the joined count above.
    tagShellPlayer& host = shell->m_players[0];
    host.bConnected = 1;
    host.bJoined = 1;
    SetPlayerName(host.pRecord, playerName ? playerName : "");
    SetPlayerFlags(host.pRecord, PLAYERFLAG_HOST);
    shell->m_wLocalSlot = 0;

    // Both gates know their receiver before they open, so the first event already finds the shell.
    // The stream gate listens and asks for accept events only, as player data comes over the
    // accepted connections.
    datagramGate->SetReceiverObject(shell);
    streamGate->SetReceiverObject(shell);
    TNetError result = datagramGate->Open(NETMASK_ALL);
    if (result == 0)
        result = streamGate->Listen();
    if (result == 0)
        result = streamGate->Open(NETMASK_ACCEPT);
    if (result != 0) {
        // The destructor deletes both gates along with the shell, so the fail helper must not run
        // here.
        delete shell;
        if (error)
            *error = result;
        return nullptr;
    }
    // Until this is set, OnDatagramRead answers no query and OnAccept closes whatever comes in, so
    // the game is not offered before both of its gates work.
    shell->m_bAcceptJoins = 1;
    // The timer belongs to the datagram gate's service slot and comes back through OnEvent as a
    // timer event of that gate. StartGame ends it.
    if (CNetService* service = GetNetService(); service && datagramGate->GetSlot() >= 0)
        service->SetTimer(datagramGate->GetSlot(), SHELL_ALIVE_TIMER, SHELL_ALIVE_PERIOD);
    return shell;
}

// Owns the connection and the datagram gate from the call on, also when it fails. Slot 0 is
// refused because it is the host's, and the slot must lie below the record's slot count, since it
// indexes the table built from that record.
CNGameShell* CNGameShell::CreateClient(TShellNotify notify, CNetGate* connection, CNetGate* datagramGate,
                                       const CSessionRecord& record, WORD slot, const CNetAddr* ownAddress,
                                       TNetError* error) {
    if (error)
        *error = 0;
    auto fail = [&](TNetError result) -> CNGameShell* {
        delete connection;
        delete datagramGate;
        if (error)
            *error = result;
        return nullptr;
    };
    WORD slots = record.GetSlotCount();
    if (!connection || !datagramGate || slots < 1 || slots > NET_MAX_SLOTS || slot == 0 || slot >= slots ||
        record.GetJoinedCount() > slots)
        return fail(NETERR_NOTALLOWED);
    CNGameShell* shell = new (std::nothrow) CNGameShell(notify, false, slots, record.GetPlayerRecordSize());
    if (!shell)
        return fail(NETERR_NOBUFS);
    shell->m_pStreamGate = connection;
    shell->m_pDatagramGate = datagramGate;
    shell->m_session = record;
    shell->m_wLocalSlot = slot;
    // This player's own slot is taken and its record is this machine's to
    // send (the host never sends a client its own slot).
    tagShellPlayer& own = shell->m_players[slot];
    own.bConnected = 1;
    own.bJoined = 1;
    if (ownAddress) {
        // The caller keeps its own address object; the shell makes another from the same socket
        // address and deletes it in its destructor.
        shell->m_pOwnAddress = CreateNetAddr(ownAddress->GetSockAddr());
        if (shell->m_pOwnAddress)
            SetPlayerAddress(own.pRecord, shell->m_pOwnAddress->GetData());
    }

    // Receivers are set before the gates open, as in CreateHost. If opening fails, deleting the
    // shell deletes both gates too.
    connection->SetReceiverObject(shell);
    datagramGate->SetReceiverObject(shell);
    TNetError result = datagramGate->Open(NETMASK_ALL);
    if (result == 0)
        result = connection->Open(NETMASK_ALL);
    if (result != 0) {
        delete shell;
        if (error)
            *error = result;
        return nullptr;
    }
    // Set before the requests go out, so that the first record to arrive is already checked
    // against the end of the table.
    shell->m_bWaitingForRecords = 1;
    std::shared_ptr<bool> token = shell->m_alive;
    // The receive is queued ahead of the two requests, so their answers find a buffer waiting. Any
    // of these calls can report a failure that makes the owner delete the shell or that drops the
    // connection, hence both tests before each send.
    shell->QueueHeader(connection, shell->m_inboxes[0], shell->m_dwPendingKind);
    if (*token && shell->m_pStreamGate)
        shell->SendTo(0, tagNetMsgHeader{NETMSG_GETSESSION, slot, 0}, nullptr);
    if (*token && shell->m_pStreamGate)
        shell->SendTo(0, tagNetMsgHeader{NETMSG_GETPLAYERS, slot, 0}, nullptr);
    // Null with the error still 0 means that the owner deleted the shell during a notification;
    // there is nothing left for the caller to delete.
    return *token ? shell : nullptr;
}

tagShellPlayer* CNGameShell::GetPlayer(WORD slot) {
    return slot < m_wSlotCount ? &m_players[slot] : nullptr;
}

const tagShellPlayer* CNGameShell::GetPlayer(WORD slot) const {
    return slot < m_wSlotCount ? &m_players[slot] : nullptr;
}

BYTE* CNGameShell::GetPlayerRecord(WORD slot) {
    return slot < m_wSlotCount ? m_players[slot].pRecord : nullptr;
}

const BYTE* CNGameShell::GetPlayerRecord(WORD slot) const {
    return slot < m_wSlotCount ? m_players[slot].pRecord : nullptr;
}

// Leaves an empty string for a slot past the count, and writes nothing when there is no buffer or
// its size is 0.
void CNGameShell::GetPlayerName(WORD slot, char* out, std::size_t size) const {
    if (!out || size == 0)
        return;
    if (slot >= m_wSlotCount) {
        out[0] = 0;
        return;
    }
    ::GetPlayerName(m_players[slot].pRecord, out, size);
}

// The owner may delete this shell inside the callback. A caller that uses a member afterwards must
// have copied m_alive beforehand and test the copy first.
void CNGameShell::Notify(DWORD code, DWORD value, const void* data, DWORD length) {
    if (m_pNotify)
        m_pNotify(this, code, value, data, length);
}

// Slot 0 is passed over because it is the host's; the lowest free slot wins.
WORD CNGameShell::FindFreeSlot() const {
    for (WORD slot = 1; slot < m_wSlotCount; ++slot) {
        const tagShellPlayer& player = m_players[slot];
        // A connection still waiting for its password holds its slot too.
        if (!player.bConnected && !player.pConnection)
            return slot;
    }
    return NET_NO_SLOT;
}

WORD CNGameShell::FindSlotOf(const CNetGate* connection) const {
    // Slots without a connection hold null, so a null argument would match the first of them if it
    // were not turned away here.
    if (!connection)
        return NET_NO_SLOT;
    for (WORD slot = 0; slot < m_wSlotCount; ++slot)
        if (m_players[slot].pConnection == connection)
            return slot;
    return NET_NO_SLOT;
}

void CNGameShell::ResetRoundTrip(WORD slot) {
    m_players[slot].dwRttSum = 0;
    m_players[slot].dwRttCount = 0;
}

// Counts the slots that still have probes to send. SendProbes stops the probe timer when this
// reaches 0.
void CNGameShell::CountMeasured() {
    WORD count = 0;
    for (const tagShellPlayer& player : m_players)
        count += player.bPings > 0 ? 1 : 0;
    m_wMeasured = count;
}

// Takes the highest average among the joined players and stores it in this player's own record.
// Sums of 300 over 3 answers and 500 over 2 give averages of 100 and 250, so 250 is stored. A full
// pass is needed when a player goes, because that player may have held the worst value; with
// nobody measured the result is 0.
void CNGameShell::UpdateWorstRoundTrip() {
    DWORD worst = 0;
    for (const tagShellPlayer& player : m_players) {
        if (!player.bConnected || !player.bJoined || player.dwRttCount == 0)
            continue;
        worst = std::max(worst, player.dwRttSum / player.dwRttCount);
    }
    SetPlayerWorstRoundTrip(m_players[m_wLocalSlot].pRecord, worst);
}

// A slot that no longer holds a player: the joined count follows, the round
// trip measurement of it ends.
void CNGameShell::EmptySlot(WORD slot) {
    tagShellPlayer& player = m_players[slot];
    // A player whose password was accepted but whose record never came was not counted, so only a
    // joined one is taken off. The test for 0 keeps the 16-bit count from wrapping to 65535.
    if (player.bJoined) {
        WORD joined = m_session.GetJoinedCount();
        if (joined > 0)
            m_session.SetJoinedCount(static_cast<WORD>(joined - 1));
    }
    // The connection and the bytes of the record are left alone: the caller deals with the
    // connection, and the next player's record overwrites the old one.
    player.bConnected = 0;
    player.bJoined = 0;
    player.bPings = 0;
    ResetRoundTrip(slot);
    CountMeasured();
}

// ---- Sending ----

TNetError CNGameShell::SendTo(WORD to, const tagNetMsgHeader& header, const void* payload) {
    // One pool buffer serves all recipients, and its lock count says who still needs it: one lock
    // for this method and one per queued send. With three recipients the count reaches 4, falls to
    // 3 when this method lets go, and the buffer is freed when the third release arrives in
    // ReleaseBuffer. A client has only the host to send to, so it ignores the recipient.
    if (header.wLength && !payload)
        return NETERR_NOTALLOWED;
    const DWORD size = static_cast<DWORD>(NETMSG_HEADER_SIZE + header.wLength);
    HMEM handle = m_pool.Alloc(size);
    if (!handle)
        return NETERR_SENDFAILED;
    // The builder's own lock keeps the buffer while the sends are queued.
    BYTE* buffer = m_pool.Lock(handle);
    if (!buffer) {
        m_pool.Free(handle);
        return NETERR_SENDFAILED;
    }
    StoreNetMsgHeader(header, buffer);
    if (header.wLength)
        std::memcpy(buffer + NETMSG_HEADER_SIZE, payload, header.wLength);

    // A send can fail at once and be reported to the owner, who may delete the shell, and the pool
    // with it, before the call returns.
    std::shared_ptr<bool> token = m_alive;
    bool failed = false;
    auto sendOne = [&](CNetGate* gate) {
        // The lock is taken before queuing because the gate may release the send before SendQueued
        // returns; that release must find a lock of its own to drop.
        if (!m_pool.Lock(handle)) {
            failed = true;
            return;
        }
        TNetError result = gate->SendQueued(buffer, size, NET_NO_TIMEOUT, nullptr);
        if (result == 0)
            return; // its lock goes when the gate releases the send
        failed = true;
        // A send that failed on the way was reported; this shell then dropped
        // the connection, which released the send (NET_GATE_DELETED). Any
        // other failure means the send was never queued.
        if (result != NET_GATE_DELETED && *token)
            m_pool.Unlock(handle);
    };

    if (!m_bHost) {
        if (m_pStreamGate)
            sendOne(m_pStreamGate);
        else
            failed = true;
    } else if (to == NET_ALL_SLOTS) {
        // The slot named as sender is skipped, so game data is not echoed to the player it came
        // from and a record does not go back to the player it describes. One failed recipient does
        // not stop the others, but makes the result an error; with nobody to send to the result is
        // 0.
        for (WORD slot = 0; slot < m_wSlotCount && *token; ++slot) {
            if (slot == m_wLocalSlot || slot == header.wSender)
                continue;
            const tagShellPlayer& player = m_players[slot];
            if (player.bConnected && player.pConnection)
                sendOne(player.pConnection);
        }
    } else if (to < m_wSlotCount && m_players[to].pConnection) {
        sendOne(m_players[to].pConnection);
    } else {
        failed = true;
    }

    if (!*token)
        return NETERR_SENDFAILED; // the owner deleted the shell meanwhile; the pool went with it
    // Gives up this method's own lock. If no send is outstanding, because none was queued or all
    // were released already, nobody else will free the buffer, so it is freed here.
    m_pool.Unlock(handle);
    if (!m_pool.IsLocked(handle))
        m_pool.Free(handle);
    return failed ? NETERR_SENDFAILED : 0;
}

void CNGameShell::ReleaseBuffer(const void* address) {
    // The pool finds the buffer by the address the gate hands back. The last release frees it; an
    // address the pool does not know is ignored.
    HMEM handle = m_pool.Find(address);
    if (!handle)
        return;
    m_pool.Unlock(handle);
    if (!m_pool.IsLocked(handle))
        m_pool.Free(handle);
}

// Deletes a connection; its queued sends are released first, so that their
// buffers go back to the pool.
void CNGameShell::DeleteConnection(CNetGate* gate) {
    if (!gate)
        return;
    // Cancelling has to come while the receiver is still set, because the releases return through
    // OnEvent to ReleaseBuffer; the other way round the buffers would stay locked. Callers clear
    // their own pointer to the gate first, so that an event raised in here no longer finds a slot
    // or a host connection to act on.
    gate->CancelQueued(NETQUEUE_SEND, NETQUEUE_ALL, TRUE);
    gate->SetReceiverObject(nullptr);
    delete gate;
}

TNetError CNGameShell::StartGame() {
    if (!m_bHost)
        return NETERR_NOTALLOWED;
    // A started game takes nobody more: whoever is not in by now stays out.
    // The session watches over the players from here on.
    m_bAcceptJoins = 0;
    if (CNetService* service = GetNetService(); service && m_pDatagramGate && m_pDatagramGate->GetSlot() >= 0)
        service->KillTimer(m_pDatagramGate->GetSlot(), SHELL_ALIVE_TIMER);
    std::shared_ptr<bool> token = m_alive;
    // Two kinds of latecomer are let go. One whose password was accepted is known to the others,
    // so RemovePlayer tells them its slot is empty; one still waiting for its password was never
    // announced and is just closed.
    for (WORD slot = 1; slot < m_wSlotCount && *token; ++slot) {
        const tagShellPlayer& player = m_players[slot];
        if (!player.pConnection || player.bJoined)
            continue;
        if (player.bConnected)
            RemovePlayer(slot);
        else
            DropWaitingConnection(slot);
    }
    if (!*token)
        return NETERR_SENDFAILED;
    // With only the host counted there is nobody to tell, and the start still succeeds.
    if (m_session.GetJoinedCount() <= 1)
        return 0;
    return SendTo(NET_ALL_SLOTS, tagNetMsgHeader{NETMSG_START, m_wLocalSlot, 0}, nullptr);
}

// A negative length means text, sent with its terminator: "go" with -1 becomes 3 bytes, and null
// data becomes 0. Lengths above 65535 do not fit the header's 16-bit field and are refused. On the
// host the message goes to all connected players but the named sender; a client's copy goes to the
// host, which drops it unless the sender is the client's own slot and the length is above 0.
TNetError CNGameShell::RelayGameData(const void* data, WORD sender, std::int32_t length) {
    if (length < 0)
        length = data ? static_cast<std::int32_t>(std::strlen(static_cast<const char*>(data)) + 1) : 0;
    if (length > 0xFFFF || (length > 0 && !data))
        return NETERR_NOTALLOWED;
    tagNetMsgHeader header{NETMSG_GAMEDATA, sender, static_cast<WORD>(length)};
    return SendTo(m_bHost ? NET_ALL_SLOTS : 0, header, data);
}

// On a client this only asks: it sends the leave message and changes nothing in its table. On the
// host it removes the player at once, but does not notify the owner; callers that need that do it
// themselves.
TNetError CNGameShell::RemovePlayer(WORD slot) {
    if (slot >= m_wSlotCount)
        return NETERR_NOTALLOWED;
    if (!m_bHost)
        return SendTo(0, tagNetMsgHeader{NETMSG_LEAVE, slot, 0}, nullptr);
    tagShellPlayer& player = m_players[slot];
    if (slot == m_wLocalSlot || (!player.bConnected && !player.pConnection))
        return NETERR_NOTALLOWED;
    std::shared_ptr<bool> token = m_alive;
    if (player.pConnection) {
        SendTo(slot, tagNetMsgHeader{NETMSG_LEAVE, slot, 0}, nullptr);
        if (!*token)
            return NETERR_SENDFAILED;
    }
    // The slot lets go of the connection before it is deleted, so that events raised by the
    // deletion find no slot and cannot start a second removal.
    CNetGate* connection = player.pConnection;
    player.pConnection = nullptr;
    player.dwPendingKind = NETMSG_NONE;
    DeleteConnection(connection);
    EmptySlot(slot);
    UpdateWorstRoundTrip();
    // The slot is empty by now, so this sends the remaining players a slot-empty message for it.
    return SendPlayerRecords(slot, NET_ALL_SLOTS, FALSE);
}

// Describes a slot by one of three messages: empty, connected (password accepted, no record yet)
// or the full record. The slots go out in rising order, on which CheckRecordWait relies to see the
// end of the table. For recipient 2 in a game of 4 slots, without its own, that is 0, 1, 3. On a
// client the messages go to the host whatever the recipient.
TNetError CNGameShell::SendPlayerRecords(WORD subject, WORD recipient, BOOL includeOwn) {
    if (subject != NET_ALL_SLOTS && subject >= m_wSlotCount)
        return NETERR_NOTALLOWED;
    std::shared_ptr<bool> token = m_alive;
    WORD first = subject == NET_ALL_SLOTS ? 0 : subject;
    WORD last = subject == NET_ALL_SLOTS ? static_cast<WORD>(m_wSlotCount - 1) : subject;
    bool failed = false;
    for (WORD slot = first; slot <= last; ++slot) {
        // Leaves out the recipient only when the whole table is sent; its own record is its own to
        // send.
        if (subject == NET_ALL_SLOTS && slot == recipient && !includeOwn)
            continue;
        const tagShellPlayer& player = m_players[slot];
        tagNetMsgHeader header{NETMSG_SLOTEMPTY, slot, 0};
        const BYTE* payload = nullptr;
        if (player.bConnected && player.bJoined) {
            header.dwKind = NETMSG_PLAYERRECORD;
            header.wLength = static_cast<WORD>(m_recordSize);
            payload = player.pRecord;
        } else if (player.bConnected) {
            header.dwKind = NETMSG_SLOTCONNECTED;
        }
        if (SendTo(recipient, header, payload) != 0)
            failed = true;
        if (!*token)
            return NETERR_SENDFAILED;
    }
    return failed ? NETERR_SENDFAILED : 0;
}

TNetError CNGameShell::SendSessionRecord() {
    // Goes to all connected players, also when a single client asked for it. The handler on the
    // client side does not look at the sender field.
    tagNetMsgHeader header{NETMSG_SESSION, m_wLocalSlot, static_cast<WORD>(m_session.Size())};
    return SendTo(NET_ALL_SLOTS, header, m_session.Data());
}

// ---- Events ----

int CNGameShell::OnEvent(CNetGate* source, tagNetEvent* event) {
    if (!event || !source)
        return 0;
    // Sorts events by the gate they come from: the datagram gate, then a host's listener, and what
    // remains is a player stream. NET_GATE_DELETED tells the calling gate that it no longer exists
    // and must not go on with its own members.
    std::shared_ptr<bool> token = m_alive;
    if (source == m_pDatagramGate) {
        if (event->dwCode == NETEV_READ)
            OnDatagramRead();
        else if (event->dwCode == NETEV_TIMER && event->dwValue == static_cast<DWORD>(SHELL_PROBE_TIMER))
            SendProbes();
        else if (event->dwCode == NETEV_TIMER && event->dwValue == static_cast<DWORD>(SHELL_ALIVE_TIMER))
            CheckSilentPlayers();
        return *token ? 0 : NET_GATE_DELETED;
    }
    if (m_bHost && source == m_pStreamGate) {
        if (event->dwCode == NETEV_ACCEPT)
            OnAccept(source);
        return *token ? 0 : NET_GATE_DELETED;
    }
    switch (event->dwCode) {
    case NETEV_RECEIVED:
        return OnStreamReceived(source, event->pTransfer);
    case NETEV_RECEIVETIMEOUT:
        // Only a connection that has not asked to join in time has a receive
        // time-out: it is closed.
        if (m_bHost) {
            WORD slot = FindSlotOf(source);
            if (slot != NET_NO_SLOT && !m_players[slot].bConnected) {
                DropWaitingConnection(slot);
                return NET_GATE_DELETED;
            }
        }
        return 0;
    case NETEV_SENDRELEASED:
        // The gate is done with this send, delivered or cancelled, so the lock SendTo took for it
        // is dropped.
        if (event->pTransfer)
            ReleaseBuffer(event->pTransfer->pData);
        return 0;
    case NETEV_RECEIVEFAILED:
    case NETEV_SENDFAILED:
    case NETEV_FAILED:
    case NETEV_SOCKETERROR:
        // A transfer that only has to wait is no failure of the connection.
        if (event->dwValue == static_cast<DWORD>(NETERR_WOULDBLOCK))
            return 0;
        [[fallthrough]];
    case NETEV_CLOSE:
        // A host looks for the slot by its connection, and one that was already detached finds
        // none and is ignored. A client reacts only to the gate it still holds as its connection
        // to the host.
        if (m_bHost) {
            WORD slot = FindSlotOf(source);
            return slot == NET_NO_SLOT ? 0 : OnConnectionFailed(slot);
        }
        return source == m_pStreamGate ? OnHostConnectionLost() : 0;
    default:
        return 0;
    }
}

// Puts the stream back to the state in which the next completed receive is a header. On the host
// the gate must already be stored in its slot, since the time-out is looked up through it;
// otherwise no deadline would apply.
TNetError CNGameShell::QueueHeader(CNetGate* gate, TInbox& inbox, DWORD& pendingKind) {
    pendingKind = NETMSG_NONE;
    const DWORD timeout = m_bHost ? ReceiveTimeout(FindSlotOf(gate)) : NET_NO_TIMEOUT;
    return gate->ReceiveQueued(inbox.header, NETMSG_HEADER_SIZE, timeout, nullptr);
}

// Turns the fixed deadline of a waiting connection into the time left, so that sending a header
// first does not buy extra time for the payload. With a deadline of 12000 and the clock at 9500
// that is 2500 ms; once the deadline has passed it is 1 ms. After the password is accepted there
// is no limit.
DWORD CNGameShell::ReceiveTimeout(WORD slot) const {
    if (slot >= m_wSlotCount || m_players[slot].bConnected)
        return NET_NO_TIMEOUT;
    const CNetService* service = GetNetService();
    const std::uint64_t now = service ? service->Now() : 0;
    const std::uint64_t deadline = m_joinDeadlines[slot];
    return deadline > now ? static_cast<DWORD>(deadline - now) : 1;
}

// For a connection whose password has not been accepted. The owner and the other players were
// never told of it, so nobody is notified; clearing the pointer makes the slot free again.
void CNGameShell::DropWaitingConnection(WORD slot) {
    tagShellPlayer& player = m_players[slot];
    CNetGate* connection = player.pConnection;
    player.pConnection = nullptr;
    player.dwPendingKind = NETMSG_NONE;
    m_joinDeadlines[slot] = 0;
    DeleteConnection(connection);
}

int CNGameShell::OnStreamReceived(CNetGate* gate, tagNetTransfer* transfer) {
    if (!transfer)
        return 0;
    WORD slot = NET_NO_SLOT;
    TInbox* inbox;
    DWORD* pendingKind;
    WORD* pendingSender;
    WORD* pendingLength;
    if (m_bHost) {
        slot = FindSlotOf(gate);
        if (slot == NET_NO_SLOT)
            return 0;
        // Whatever arrives on the stream counts as a sign of life, even if the message is ignored
        // later.
        Heard(slot);
        tagShellPlayer& player = m_players[slot];
        inbox = &m_inboxes[slot];
        pendingKind = &player.dwPendingKind;
        pendingSender = &player.wPendingSender;
        pendingLength = &player.wPendingLength;
    } else {
        if (gate != m_pStreamGate)
            return 0;
        inbox = &m_inboxes[0];
        pendingKind = &m_dwPendingKind;
        pendingSender = &m_wPendingSender;
        pendingLength = &m_wPendingLength;
    }

    tagNetMsgHeader header;
    const BYTE* payload = nullptr;
    // Each message takes one or two receives. A header with length 0 is handled at once. A header
    // with length 12 is remembered, a receive of exactly 12 bytes is queued, and the message is
    // handled when that one completes.
    if (*pendingKind == NETMSG_NONE) {
        if (transfer->dwDone < NETMSG_HEADER_SIZE)
            return 0;
        header = LoadNetMsgHeader(transfer->pData);
        if (header.wLength > 0) {
            // The payload follows; the message is handled once it is in. A
            // kind that reads as "none pending" is no kind of ours: it stands
            // as kind 0, which nobody takes either.
            *pendingKind = header.dwKind == NETMSG_NONE ? 0 : header.dwKind;
            *pendingSender = header.wSender;
            *pendingLength = header.wLength;
            // The buffer must have its full size before its address goes to the gate, and must not
            // be resized while that receive is pending.
            inbox->payload.resize(header.wLength);
            gate->ReceiveQueued(inbox->payload.data(), header.wLength,
                                m_bHost ? ReceiveTimeout(slot) : NET_NO_TIMEOUT, nullptr);
            return 0;
        }
    } else {
        header = tagNetMsgHeader{*pendingKind, *pendingSender, *pendingLength};
        if (transfer->dwDone != header.wLength)
            return 0;
        // Points into the inbox, so it holds only while this message is handled; a handler or
        // owner that wants to keep the data has to copy it.
        payload = inbox->payload.data();
    }

    std::shared_ptr<bool> token = m_alive;
    if (m_bHost)
        HandleHostMessage(slot, header, payload);
    else
        HandleClientMessage(header, payload);
    if (!*token)
        return NET_GATE_DELETED;
    // The connection may have gone while the message was handled.
    if (m_bHost ? m_players[slot].pConnection != gate : m_pStreamGate != gate)
        return NET_GATE_DELETED;
    // Queued only after handling, so messages of one connection are handled one at a time and in
    // order, and the payload is not overwritten while it is in use.
    QueueHeader(gate, *inbox, *pendingKind);
    return 0;
}

// ---- Host ----

int CNGameShell::OnAccept(CNetGate* listener) {
    CNetGate* connection = nullptr;
    if (listener->Accept(&connection) != 0 || !connection)
        return 0;
    // No slot means the connection is still accepted from the listener, but then deleted at once
    // further down.
    WORD slot = m_bAcceptJoins ? FindFreeSlot() : NET_NO_SLOT;
    // One machine waits for its join with one connection at a time: a
    // second one from the same address would only hold a slot more.
    std::array<BYTE, PLAYER_ADDRESS_SIZE> peer{};
    CNetAddr* peerAddress = nullptr;
    if (slot != NET_NO_SLOT && connection->GetPeerAddress(&peerAddress) == 0 && peerAddress) {
        std::memcpy(peer.data(), peerAddress->GetSockAddr(),
                    std::min<std::size_t>(peer.size(), NET_ADDRESS_SIZE));
        // Only connections that have not passed the password check are compared. Two players at
        // one address can therefore both join, one after the other.
        for (WORD other = 1; other < m_wSlotCount && slot != NET_NO_SLOT; ++other) {
            const tagShellPlayer& waiting = m_players[other];
            if (waiting.pConnection && !waiting.bConnected &&
                SameHostAddress(m_peerAddresses[other].data(), peer.data()))
                slot = NET_NO_SLOT;
        }
    }
    delete peerAddress;
    if (slot == NET_NO_SLOT) {
        delete connection; // full, not taking players, or a second waiting connection: it closes at once
        return 0;
    }
    tagShellPlayer& player = m_players[slot];
    // The slot is filled in completely before the first receive is queued, because QueueHeader
    // finds the slot through the connection and its deadline through the slot.
    player.pConnection = connection;
    player.dwPendingKind = NETMSG_NONE;
    m_peerAddresses[slot] = peer;
    const CNetService* service = GetNetService();
    m_joinDeadlines[slot] = (service ? service->Now() : 0) + SHELL_JOIN_TIMEOUT;

    // The host learns its own address from its first connection: the address
    // the client reached it at, with the port of its discovery gate.
    BYTE* own = m_players[m_wLocalSlot].pRecord;
    // Family 0 marks an address not yet known, so this runs until it succeeds once.
    if (GetPlayerAddressFamily(own) == 0) {
        CNetAddr* address = nullptr;
        if (connection->GetLocalAddress(&address) == 0 && address) {
            WORD port = GetBoundPort(m_pDatagramGate);
            address->SetPort(port ? port : GetNetSettings().wPort1);
            SetPlayerAddress(own, address->GetData());
            delete address;
        }
    }

    // The connection gets its receiver before it opens. Should opening fail, the slot is cleared
    // again and the next caller can have it.
    connection->SetReceiverObject(this);
    if (connection->Open(NETMASK_ALL) != 0) {
        player.pConnection = nullptr;
        DeleteConnection(connection);
        return 0;
    }
    QueueHeader(connection, m_inboxes[slot], player.dwPendingKind);
    return 0;
}

// Unlike RemovePlayer it sends no leave message, as the connection is gone. A waiting connection
// just disappears. For an accepted player the slot is emptied before the owner is told, so the
// owner sees the new state, and the other players hear of it last.
int CNGameShell::OnConnectionFailed(WORD slot) {
    tagShellPlayer& player = m_players[slot];
    CNetGate* connection = player.pConnection;
    player.pConnection = nullptr;
    player.dwPendingKind = NETMSG_NONE;
    DeleteConnection(connection);
    if (player.bConnected) {
        std::shared_ptr<bool> token = m_alive;
        EmptySlot(slot);
        UpdateWorstRoundTrip();
        Notify(SHELL_SLOTEMPTY, slot);
        if (*token)
            SendPlayerRecords(slot, NET_ALL_SLOTS, FALSE);
    }
    return NET_GATE_DELETED;
}

void CNGameShell::HandleHostMessage(WORD slot, const tagNetMsgHeader& header, const BYTE* payload) {
    tagShellPlayer& player = m_players[slot];
    // Until its password is accepted a connection may only ask to join.
    if (!player.bConnected) {
        if (header.dwKind == NETMSG_JOIN)
            HandleJoinRequest(slot, payload, header.wLength);
        return;
    }
    std::shared_ptr<bool> token = m_alive;
    switch (header.dwKind) {
    case NETMSG_GAMEDATA:
        // A client speaks for its own slot only.
        if (header.wSender != slot || header.wLength == 0)
            return;
        // The owner gets the data before the others do. The payload stays valid for the relay
        // because the next receive is not queued yet.
        Notify(SHELL_GAMEDATA, slot, payload, header.wLength);
        if (*token)
            SendTo(NET_ALL_SLOTS, tagNetMsgHeader{NETMSG_GAMEDATA, slot, header.wLength}, payload);
        return;
    case NETMSG_LEAVE:
        if (header.wSender != slot || header.wLength != 0)
            return;
        // The owner is told while the slot is still filled, so it can still look up who is
        // leaving.
        Notify(SHELL_PLAYERLEFT, slot);
        if (*token)
            RemovePlayer(slot);
        return;
    case NETMSG_PLAYERRECORD: {
        if (header.wSender != slot)
            return;
        // Read into a buffer of its own first, so that a record that fails its reader leaves the
        // stored one as it was.
        std::vector<BYTE> record(m_recordSize);
        if (!ReadPlayerRecord(payload, header.wLength, m_recordSize, record.data()))
            return;
        if (!player.bJoined && !m_bAcceptJoins) {
            // Too late: the game takes nobody more.
            RemovePlayer(slot);
            return;
        }
        std::memcpy(player.pRecord, record.data(), m_recordSize);
        // The first valid record is what turns an accepted connection into a joined player: it is
        // counted, measured and announced. Later records only replace the data. In both cases the
        // others are sent the new record afterwards.
        if (!player.bJoined) {
            player.bJoined = 1;
            ResetRoundTrip(slot);
            WORD joined = m_session.GetJoinedCount();
            if (joined < m_wSlotCount)
                m_session.SetJoinedCount(static_cast<WORD>(joined + 1));
            RequestProbes(slot);
            Notify(SHELL_PLAYERJOINED, slot);
        } else {
            Notify(SHELL_RECORDCHANGED, slot);
        }
        if (*token)
            SendPlayerRecords(slot, NET_ALL_SLOTS, FALSE);
        return;
    }
    case NETMSG_GETPLAYERS:
        // Answers only the player that asked, leaving out its own slot.
        if (header.wLength == 0)
            SendPlayerRecords(NET_ALL_SLOTS, slot, FALSE);
        return;
    case NETMSG_GETSESSION:
        if (header.wLength == 0)
            SendSessionRecord();
        return;
    default:
        // The host's own kinds (start, slot empty, session record, slot
        // connected), a second join request and unknown kinds are ignored.
        return;
    }
}

void CNGameShell::HandleJoinRequest(WORD slot, const BYTE* payload, WORD length) {
    // The last byte is checked before the text functions run, which keeps them inside the payload.
    // For the password "abc" the length must be 4 with a text length of 3; "ab" followed by two
    // zeros also has length 4 but a text length of 2 and is refused. A game without a password
    // expects a single zero byte.
    tagShellPlayer& player = m_players[slot];
    // The password text with its terminator, and nothing after it.
    bool matches =
        payload && length >= 1 && length <= NET_PASSWORD_SIZE && payload[length - 1] == 0 &&
        std::strlen(reinterpret_cast<const char*>(payload)) == static_cast<std::size_t>(length - 1) &&
        std::strcmp(reinterpret_cast<const char*>(payload), m_szPassword) == 0;
    if (!matches || !m_bAcceptJoins) {
        // Wrong, or the game takes nobody more: the connection just closes.
        DropWaitingConnection(slot);
        return;
    }
    // From here on receives have no time-out and the other messages are taken. The player is not
    // joined before its record arrives.
    player.bConnected = 1;
    // The record may still hold the bytes of the slot's previous player, so the old name is wiped.
    SetPlayerName(player.pRecord, "");
    // The sender field of the answer carries the slot the client has been given.
    SendTo(slot, tagNetMsgHeader{NETMSG_JOIN, slot, 0}, nullptr);
}

// ---- Client ----

int CNGameShell::OnHostConnectionLost() {
    // The pointer is cleared before the deletion, so later sends fail at once instead of using a
    // deleted gate. The shell itself stays, and the owner decides when to delete it.
    CNetGate* connection = m_pStreamGate;
    m_pStreamGate = nullptr;
    DeleteConnection(connection);
    // The owner hears of the loss once at most. The flag is set before the call, which may delete
    // the shell.
    if (!m_bLostNotified) {
        m_bLostNotified = 1;
        Notify(SHELL_CONNECTIONLOST, 0);
    }
    return NET_GATE_DELETED;
}

void CNGameShell::CheckRecordWait(WORD subject) {
    if (!m_bWaitingForRecords || m_wSlotCount < 2)
        return;
    // The host sends every slot but this client's own, in slot order: the
    // last one comes last, or the one before it when this client holds the
    // last slot.
    WORD last = static_cast<WORD>(m_wSlotCount - 1);
    // In a game of 4 slots a client in slot 1 waits for slot 3, while a client in slot 3 waits for
    // slot 2.
    if (m_wLocalSlot == last)
        --last;
    if (subject != last)
        return;
    // Cleared before the notification, so a later change to that same slot does not report a
    // complete table again.
    m_bWaitingForRecords = 0;
    // The owner learns which slot is now complete: this client's own.
    Notify(SHELL_RECORDSRECEIVED, m_wLocalSlot);
}

// A client's joined count follows its table: the session record it was
// given already counts the players whose records it then receives one by one.
void CNGameShell::CountJoined() {
    // Counting afresh avoids counting players twice: if the session record said 3 and each
    // arriving record added 1, the total would go beyond the real number. This client's own slot
    // is included, since it is marked as joined from creation.
    WORD joined = 0;
    for (const tagShellPlayer& player : m_players)
        joined += player.bJoined ? 1 : 0;
    m_session.SetJoinedCount(joined);
}

void CNGameShell::HandleClientMessage(const tagNetMsgHeader& header, const BYTE* payload) {
    std::shared_ptr<bool> token = m_alive;
    // The sender field names the slot that a message is about, not who sent it, as everything on
    // this stream comes from the host.
    const WORD subject = header.wSender;
    switch (header.dwKind) {
    case NETMSG_START:
        if (header.wLength == 0)
            Notify(SHELL_GAMESTARTED, 0);
        return;
    case NETMSG_GAMEDATA:
        if (header.wLength > 0 && subject < m_wSlotCount)
            Notify(SHELL_GAMEDATA, subject, payload, header.wLength);
        return;
    case NETMSG_LEAVE:
        // The host removed this player.
        if (header.wLength == 0 && subject == m_wLocalSlot)
            Notify(SHELL_PLAYERLEFT, subject);
        return;
    case NETMSG_SLOTEMPTY: {
        if (header.wLength != 0 || subject >= m_wSlotCount || subject == m_wLocalSlot)
            return;
        // Also arrives for slots that were empty all along, as part of the first table. Then there
        // is nothing to clear, but the owner is still told and the message still counts towards
        // the end of the table.
        if (m_players[subject].bConnected) {
            EmptySlot(subject);
            CountJoined();
            UpdateWorstRoundTrip();
        }
        Notify(SHELL_SLOTEMPTY, subject);
        if (*token)
            CheckRecordWait(subject);
        return;
    }
    case NETMSG_PLAYERRECORD: {
        if (subject >= m_wSlotCount)
            return;
        std::vector<BYTE> record(m_recordSize);
        if (!ReadPlayerRecord(payload, header.wLength, m_recordSize, record.data()))
            return;
        tagShellPlayer& player = m_players[subject];
        std::memcpy(player.pRecord, record.data(), m_recordSize);
        player.bConnected = 1;
        // Remembered before the flag changes, because it decides below whether the owner hears of
        // a new player or of a changed record.
        bool joinedNow = !player.bJoined;
        if (joinedNow) {
            player.bJoined = 1;
            ResetRoundTrip(subject);
            CountJoined();
            RequestProbes(subject);
        }
        Notify(joinedNow ? SHELL_PLAYERJOINED : SHELL_RECORDCHANGED, subject);
        if (*token)
            CheckRecordWait(subject);
        return;
    }
    case NETMSG_SESSION: {
        // The tables were built for this slot count and record size: a record
        // that changes them is refused.
        CSessionRecord record;
        // The record must fill the payload exactly. A different extra byte count would change the
        // size of the player records, for which the block was laid out at creation.
        if (!ReadSessionRecord(payload, header.wLength, &record) || record.Size() != header.wLength ||
            record.GetSlotCount() != m_wSlotCount || record.GetExtraBytes() != m_session.GetExtraBytes())
            return;
        // This also takes over the host's joined count, which stands until the next change in the
        // table makes CountJoined work it out again.
        m_session = record;
        Notify(SHELL_SESSIONRECORD, 0, m_session.Data(), static_cast<DWORD>(m_session.Size()));
        return;
    }
    case NETMSG_SLOTCONNECTED: {
        if (header.wLength != 0 || subject >= m_wSlotCount || subject == m_wLocalSlot)
            return;
        tagShellPlayer& player = m_players[subject];
        // A slot taken anew loses its former player first. EmptySlot clears the connected flag as
        // well, so the flag must be set after it.
        if (player.bJoined) {
            EmptySlot(subject);
            CountJoined();
            UpdateWorstRoundTrip();
        }
        player.bConnected = 1;
        Notify(SHELL_SLOTCONNECTED, subject);
        if (*token)
            CheckRecordWait(subject);
        return;
    }
    default:
        return;
    }
}

// ---- Datagrams: game queries and round trips ----

void CNGameShell::OnDatagramRead() {
    // The buffer holds the largest datagram expected, a discovery query. Both kinds accepted below
    // must also have their exact size.
    BYTE datagram[NET_DISCOVERY_SIZE];
    DWORD received = 0;
    CNetAddr source;
    if (m_pDatagramGate->Receive(datagram, sizeof(datagram), &received, &source) != 0)
        return;
    if (received < NETMSG_HEADER_SIZE)
        return;
    tagNetMsgHeader header = LoadNetMsgHeader(datagram);
    if (header.dwKind == NETMSG_JOIN) {
        // Because the query must have the full discovery size, an answer is never longer than what
        // was asked with. Once joins are closed the game stays silent and drops out of new
        // searches.
        if (m_bHost && m_bAcceptJoins && received == NET_DISCOVERY_SIZE)
            AnswerQuery(source);
        return;
    }
    if (header.dwKind == NETMSG_PROBE && received == NET_PROBE_SIZE &&
        header.wLength == NET_PROBE_SIZE - NETMSG_HEADER_SIZE)
        OnProbe(datagram, source);
}

void CNGameShell::AnswerQuery(const CNetAddr& source) {
    // Zeroed and sent at full size, so the bytes after the session record are zeros and the
    // receiver gets the exact length it insists on. The result of the send is not used, as a lost
    // answer costs the host nothing.
    BYTE answer[NET_DISCOVERY_SIZE] = {};
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_SESSION, m_wLocalSlot, static_cast<WORD>(m_session.Size())},
                      answer);
    std::memcpy(answer + NETMSG_HEADER_SIZE, m_session.Data(), m_session.Size());
    CNetAddr target(source);
    DWORD sent = 0;
    m_pDatagramGate->Send(answer, sizeof(answer), &sent, &target);
}

// A player's address for probes: as recorded, with the discovery port when
// the record names none. False while the address is not known.
bool CNGameShell::ProbeTarget(WORD slot, CNetAddr* target) const {
    const BYTE* address = GetPlayerAddress(m_players[slot].pRecord);
    WORD family = LoadLE16(address);
    if (family == 0 || !IsKnownAddressFamily(family))
        return false;
    target->SetData(address);
    // A record without a port is taken to mean the discovery port, and this machine's own setting
    // is used for it.
    if (family == NET_FAMILY_INET) {
        CTCPAddr inet;
        inet.SetData(address);
        if (inet.GetPort() == 0) {
            inet.SetPort(GetNetSettings().wPort1);
            target->SetData(inet.GetData());
        }
    }
    return true;
}

// Compares with the address that probes to this slot go to, default port included, so a probe's
// answer matches when it comes back from where the probe was sent. A slot with no known address
// matches nothing.
bool CNGameShell::IsPlayerAddress(WORD slot, const BYTE* address) const {
    CNetAddr expected;
    return ProbeTarget(slot, &expected) && SameSocketAddress(expected.GetData(), address);
}

void CNGameShell::OnProbe(const BYTE* datagram, const CNetAddr& source) {
    // The sender field of a probe names the player being measured, and that tells the two
    // directions apart. Slot 1 measures slot 2 with a probe naming 2 and stamped 5000; slot 2 sees
    // its own number and returns it; slot 1 gets it at 5080, sees a number that is not its own,
    // and counts 80 ms.
    tagNetMsgHeader header = LoadNetMsgHeader(datagram);
    const WORD subject = header.wSender;
    if (subject >= m_wSlotCount)
        return;
    const BYTE* from = source.GetSockAddr();
    if (subject == m_wLocalSlot) {
        // Another player measures this one: send it straight back, to players
        // of this game only.
        bool known = false;
        for (WORD slot = 0; slot < m_wSlotCount && !known; ++slot) {
            const tagShellPlayer& player = m_players[slot];
            known =
                slot != m_wLocalSlot && player.bConnected && player.bJoined && IsPlayerAddress(slot, from);
        }
        if (!known)
            return;
        CNetAddr target(source);
        DWORD sent = 0;
        // The bytes go back unchanged, so the measuring side reads its own time stamp and the two
        // clocks need not agree.
        m_pDatagramGate->Send(datagram, NET_PROBE_SIZE, &sent, &target);
        return;
    }
    // An answer: counts when it comes from the player it measured.
    tagShellPlayer& player = m_players[subject];
    if (!player.bConnected || !player.bJoined || !IsPlayerAddress(subject, from))
        return;
    Heard(subject);
    const DWORD now = static_cast<DWORD>(GetNetService()->Now());
    // Unsigned 32-bit subtraction stays right when the clock wraps: a stamp of 0xFFFFFFF0 and a
    // time of 0x10 give 32 ms.
    const DWORD roundTrip = now - LoadLE32(datagram + NETMSG_HEADER_SIZE);
    player.dwRttSum += roundTrip;
    player.dwRttCount += 1;
    const DWORD average = player.dwRttSum / player.dwRttCount;
    BYTE* own = m_players[m_wLocalSlot].pRecord;
    // Only a rise is stored and sent, which keeps traffic down: with 250 stored, an average of 180
    // changes nothing. The value comes down again when UpdateWorstRoundTrip works it out afresh.
    // On a client the record goes to the host, which passes it on.
    if (average > GetPlayerWorstRoundTrip(own)) {
        SetPlayerWorstRoundTrip(own, average);
        SendPlayerRecords(m_wLocalSlot, NET_ALL_SLOTS, FALSE);
    }
}

// Adds probes to a slot's remaining number, or to all slots for NET_ALL_SLOTS; the timer then
// sends them one by one.
void CNGameShell::RequestProbes(WORD slot) {
    if (slot != NET_ALL_SLOTS && slot >= m_wSlotCount)
        return;
    WORD first = slot == NET_ALL_SLOTS ? 0 : slot;
    WORD last = slot == NET_ALL_SLOTS ? static_cast<WORD>(m_wSlotCount - 1) : slot;
    for (WORD s = first; s <= last; ++s) {
        // Never this player itself: its own probe would come back to it as a
        // probe again, and again.
        tagShellPlayer& player = m_players[s];
        if (s == m_wLocalSlot || !player.bConnected || !player.bJoined ||
            (GetPlayerFlags(player.pRecord) & PLAYERFLAG_COMPUTER))
            continue;
        // The number is a byte, so repeated requests stop at 255 instead of wrapping round to a
        // small value.
        player.bPings = static_cast<BYTE>(std::min<unsigned>(0xFF, player.bPings + SHELL_PROBES_PER_REQUEST));
    }
    CountMeasured();
    CNetService* service = GetNetService();
    // A timer already running is left alone, so that a new request does not put off the next round
    // of probes.
    if (m_wMeasured > 0 && service && m_pDatagramGate && m_pDatagramGate->GetSlot() >= 0 &&
        !service->IsTimerRunning(m_pDatagramGate->GetSlot(), SHELL_PROBE_TIMER))
        service->SetTimer(m_pDatagramGate->GetSlot(), SHELL_PROBE_TIMER, SHELL_PROBE_PERIOD);
}

void CNGameShell::SendProbes() {
    CNetService* service = GetNetService();
    if (!service)
        return;
    const DWORD now = static_cast<DWORD>(service->Now());
    for (WORD slot = 0; slot < m_wSlotCount; ++slot) {
        tagShellPlayer& player = m_players[slot];
        if (slot == m_wLocalSlot || player.bPings == 0)
            continue;
        // Used up even when SendProbe finds no address to send to, so a player who cannot be
        // reached does not keep the timer running for good.
        --player.bPings;
        SendProbe(slot, now);
    }
    CountMeasured();
    if (m_wMeasured == 0)
        service->KillTimer(m_pDatagramGate->GetSlot(), SHELL_PROBE_TIMER);
}

// Writes the sending time behind the header, from which OnProbe works out the round trip when the
// probe returns. A slot without a known address is passed over silently.
void CNGameShell::SendProbe(WORD slot, DWORD now) {
    CNetAddr target;
    if (!ProbeTarget(slot, &target))
        return;
    BYTE probe[NET_PROBE_SIZE];
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_PROBE, slot, NET_PROBE_SIZE - NETMSG_HEADER_SIZE}, probe);
    StoreLE32(probe + NETMSG_HEADER_SIZE, now);
    DWORD sent = 0;
    m_pDatagramGate->Send(probe, sizeof(probe), &sent, &target);
}

// Only the host keeps these times. Stream data and accepted probe answers both count, and
// CheckSilentPlayers reads them.
void CNGameShell::Heard(WORD slot) {
    const CNetService* service = GetNetService();
    if (m_bHost && slot < m_lastHeard.size() && service)
        m_lastHeard[slot] = service->Now();
}

// On each tick the joined players heard from lately are sent a probe, whose answer renews their
// time through OnProbe and Heard. One who stays silent for the whole limit is removed.
void CNGameShell::CheckSilentPlayers() {
    CNetService* service = GetNetService();
    if (!service || !m_pDatagramGate)
        return;
    if (!m_bHost)
        return;
    const std::uint64_t now = service->Now();
    std::shared_ptr<bool> token = m_alive;
    for (WORD slot = 0; slot < m_wSlotCount && *token; ++slot) {
        const tagShellPlayer& player = m_players[slot];
        // Computer slots and the host itself have no connection.
        if (slot == m_wLocalSlot || !player.pConnection || !player.bConnected || !player.bJoined)
            continue;
        // While the doors are closed for a start check nobody is let go
        // (the check has a time of its own), but everybody is still asked.
        if (now - m_lastHeard[slot] < SHELL_SILENT_LIMIT || !m_bAcceptJoins) {
            SendProbe(slot, static_cast<DWORD>(now));
            continue;
        }
        char name[PLAYER_NAME_SIZE + 1] = {};
        GetPlayerName(slot, name, sizeof name);
        DebugLogPrintf("Lobby: %s (slot %u) gave no sign of life for %u ms and was let go\n", name,
                       static_cast<unsigned>(slot), static_cast<unsigned>(now - m_lastHeard[slot]));
        // RemovePlayer tells the other players but not this shell's owner, so the owner is
        // notified here, unless the shell was deleted during the removal.
        RemovePlayer(slot);
        if (*token)
            Notify(SHELL_SLOTEMPTY, slot);
    }
}
