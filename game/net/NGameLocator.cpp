/*
 * Finds hosted games, joins one of them and sets up games to host. Locate prepares a query and a
 * timer; gate events then reach OnEvent, where write events send the query and read events fill
 * the game list. Join opens a second gate, a stream, whose events lead through request and answer
 * to a client shell for the owner. m_dwState lets only one of the two run at a time, and both use
 * m_pMessage. Handlers must expect the owner to delete the locator during a notification, and they
 * answer NET_GATE_DELETED when the calling gate is gone.
 */
#include "game/net/NGameLocator.h"

#include "compat/SystemRandom.h"
#include "compat/Timer.h"

#include "game/net/IPXAddr.h"
#include "game/net/IPXGate.h"
#include "game/net/NetAddr.h"
#include "game/net/NetGate.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"

#include <cstring>
#include <new>

namespace {

const char kCNGameLocator[] = "CNGameLocator";
const char kCTCPGameLocator[] = "CTCPGameLocator";
const char kCIPXGameLocator[] = "CIPXGameLocator";

// Whether a shell handed to the owner is still there.
bool StillThere(const std::weak_ptr<bool>& token) {
    // Gone means either that the flag was set to false or that nobody holds it any more.
    std::shared_ptr<bool> alive = token.lock();
    return alive && *alive;
}

} // namespace

const char* const CLASSID_CNGameLocator = kCNGameLocator;
const char* const CLASSID_CTCPGameLocator = kCTCPGameLocator;
const char* const CLASSID_CIPXGameLocator = kCIPXGameLocator;

// The locating gate is still null here: the transport classes make it in their own constructors,
// since a virtual call from this one would not reach them.
CNGameLocator::CNGameLocator(TLocatorNotify notify, TShellNotify shellNotify)
    : m_wGameCount(0), m_wCapacity(LOCATOR_INITIAL_CAPACITY), m_pTarget(nullptr), m_dwState(LOCATOR_IDLE),
      m_pNotify(notify), m_pShellNotify(shellNotify), m_pGate(nullptr), m_pJoinGate(nullptr),
      m_dwMessageSize(0), m_bRetries(0), m_wChosen(NET_NO_SLOT), m_bStopAtFirst(0),
      m_alive(std::make_shared<bool>(true)) {
    std::memset(m_joinAnswer, 0, sizeof(m_joinAnswer));
    m_games.reserve(m_wCapacity);
}

// The flag is cleared first: a handler further up the call stack holds a copy of it and learns
// from it that its object is gone.
CNGameLocator::~CNGameLocator() {
    *m_alive = false;
    CNetService* service = GetNetService();
    // The timer is found by the gate's slot, so it has to be stopped while the gate still exists.
    if (service && m_pGate && m_pGate->GetSlot() >= 0)
        service->KillTimer(m_pGate->GetSlot(), LOCATOR_TIMER);
    if (m_pJoinGate) {
        // Detached before deletion, so that closing the gate cannot call back into a locator that
        // is being destroyed. The same holds for m_pGate below.
        m_pJoinGate->SetReceiverObject(nullptr);
        delete m_pJoinGate;
    }
    if (m_pGate) {
        m_pGate->SetReceiverObject(nullptr);
        delete m_pGate;
    }
    delete m_pTarget;
    ClearGames();
}

TClassID CNGameLocator::GetClassID() const {
    return CLASSID_CNGameLocator;
}

void* CNGameLocator::IsA(TClassID id) {
    return id == CLASSID_CNGameLocator ? this : CNetCallBack::IsA(id);
}

void CNGameLocator::NotifyOwner(DWORD code, CNGameShell* shell) {
    // The owner may delete the locator in here. A caller must touch no member afterwards unless a
    // copy of m_alive says that it still exists.
    if (m_pNotify)
        m_pNotify(this, code, shell);
}

const tagGameListEntry* CNGameLocator::GetGame(WORD index) const {
    // The pointer holds only until the list grows or is cleared.
    return index < m_wGameCount ? &m_games[index] : nullptr;
}

// Each entry owns its address, so the addresses go before the entries.
void CNGameLocator::ClearGames() {
    for (tagGameListEntry& entry : m_games)
        delete entry.pAddress;
    m_games.clear();
    m_wGameCount = 0;
}

// Games are told apart by their id. A repeated answer refreshes the record but keeps the address
// of the first one and leaves `added` false, so a host that answers every query is listed once.
bool CNGameLocator::AddGame(const CSessionRecord& record, const CNetAddr& address, WORD knownBytes,
                            bool* added) {
    if (added)
        *added = false;
    for (WORD index = 0; index < m_wGameCount; ++index) {
        tagGameListEntry& entry = m_games[index];
        if (entry.record.GetGameId() == record.GetGameId()) {
            entry.record = record;
            entry.wKnownBytes = knownBytes;
            return true;
        }
    }
    if (!AppendGame(record, address, knownBytes))
        return false;
    if (added)
        *added = true;
    return true;
}

bool CNGameLocator::AppendGame(const CSessionRecord& record, const CNetAddr& address, WORD knownBytes) {
    if (m_wGameCount >= LOCATOR_MAX_GAMES)
        return false;
    // Made by the transport's CreateAddress, so the copy has the class that its gates expect. The
    // list entry owns it.
    CNetAddr* copy = CreateAddress();
    if (!copy)
        return false;
    copy->SetData(address.GetSockAddr());
    if (m_wGameCount == m_wCapacity) {
        // Added up in unsigned, so the sum cannot wrap a WORD before it is cut to the maximum.
        unsigned capacity = static_cast<unsigned>(m_wCapacity) + LOCATOR_CAPACITY_STEP;
        m_wCapacity = static_cast<WORD>(capacity > LOCATOR_MAX_GAMES ? LOCATOR_MAX_GAMES : capacity);
        m_games.reserve(m_wCapacity);
    }
    m_games.push_back(tagGameListEntry{record, copy, knownBytes});
    ++m_wGameCount;
    return true;
}

void CNGameLocator::FreeMessage() {
    m_pMessage.reset();
    m_dwMessageSize = 0;
}

// ---- Locating ----

TNetError CNGameLocator::Locate(const char* host, std::int32_t timeout) {
    // Refused during a join as well as during another search.
    if (m_dwState != LOCATOR_IDLE)
        return -1;
    CNetService* service = GetNetService();
    if (!service)
        return NETERR_NOTINITIALISED;
    if (!m_pGate || !m_pGate->IsUsable())
        return NETERR_NOTOPEN;
    // The old results go before the host name is resolved, so a Locate that fails after this point
    // leaves an empty list.
    ClearGames();
    CNetAddr* target = CreateAddress();
    if (!target)
        return NETERR_NOBUFS;
    // No host name means asking everyone by broadcast; a name sends the queries to that host
    // alone.
    if (!host || !*host) {
        target->SetBroadcast();
    } else {
        DWORD address = 0;
        TNetError result = ResolveHost(host, &address);
        if (result != 0) {
            delete target;
            return result;
        }
        target->SetHost(address);
    }
    target->SetPort(GetNetSettings().wPort1);

    std::unique_ptr<BYTE[]> query(new (std::nothrow) BYTE[NET_DISCOVERY_SIZE]);
    if (!query) {
        delete target;
        return NETERR_NOBUFS;
    }
    std::memset(query.get(), 0, NET_DISCOVERY_SIZE);
    // The query is a bare header padded with zeros to the discovery size. OnAnswer takes only
    // datagrams of that same size.
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_JOIN, 0, 0}, query.get());

    // 0 means the default time. A negative time sets the same limit but ends at the first game:
    // -3000 waits at most 3 seconds. The 64-bit type leaves room to negate the lowest 32-bit
    // value.
    std::int64_t ms = timeout == 0 ? static_cast<std::int64_t>(LOCATOR_DEFAULT_TIMEOUT) : timeout;
    m_bStopAtFirst = ms < 0 ? 1 : 0;
    if (ms < 0)
        ms = -ms;
    // The gate is opened for writing first: its write event sends the queries.
    TNetError result = m_pGate->Open(NETMASK_READWRITECLOSE);
    if (result != 0) {
        delete target;
        return result;
    }
    // A timer left from an earlier search is removed before the new one is set. A non-null answer
    // from SetTimer is taken as failure.
    service->KillTimer(m_pGate->GetSlot(), LOCATOR_TIMER);
    if (service->SetTimer(m_pGate->GetSlot(), LOCATOR_TIMER, static_cast<DWORD>(ms)) != nullptr) {
        delete target;
        return NETERR_UNKNOWN;
    }
    // The members change only once every step that can fail has passed, so an error above leaves
    // the locator idle and without a query.
    delete m_pTarget;
    m_pTarget = target;
    m_pMessage = std::move(query);
    m_dwMessageSize = NET_DISCOVERY_SIZE;
    m_bRetries = LOCATOR_RETRIES;
    m_dwState = LOCATOR_LOCATING;
    return 0;
}

// Ends the search without telling the owner; callers do that where it is due. The games found stay
// in the list for Join.
void CNGameLocator::StopLocate() {
    if (m_dwState != LOCATOR_LOCATING)
        return;
    m_dwState = LOCATOR_IDLE;
    CNetService* service = GetNetService();
    if (service && m_pGate && m_pGate->GetSlot() >= 0)
        service->KillTimer(m_pGate->GetSlot(), LOCATOR_TIMER);
    FreeMessage();
    delete m_pTarget;
    m_pTarget = nullptr;
}

// Sends the same query several times in a row, since a datagram may be lost. A blocked send does
// not use up a try, so the next write event resumes with the same count.
void CNGameLocator::SendQueries() {
    if (m_dwState != LOCATOR_LOCATING || !m_pMessage || !m_pTarget)
        return;
    while (m_bRetries > 0) {
        DWORD sent = 0;
        TNetError result = m_pGate->Send(m_pMessage.get(), m_dwMessageSize, &sent, m_pTarget);
        if (result == NETERR_WOULDBLOCK)
            return; // the next write event goes on
        if (result != 0)
            break; // nothing goes there; answers to what went out still count
        --m_bRetries;
    }
    // Without the query, later write events return at the first test. The state stays
    // LOCATOR_LOCATING, and answers are taken until the timer ends the search.
    FreeMessage();
    delete m_pTarget;
    m_pTarget = nullptr;
}

void CNGameLocator::OnAnswer() {
    BYTE datagram[NET_DISCOVERY_SIZE];
    DWORD received = 0;
    CNetAddr source;
    // Whatever arrives is taken off the gate; only answers while locating count.
    if (m_pGate->Receive(datagram, sizeof(datagram), &received, &source) != 0)
        return;
    if (m_dwState != LOCATOR_LOCATING || received != NET_DISCOVERY_SIZE)
        return;
    if (LoadNetMsgHeader(datagram).dwKind != NETMSG_SESSION)
        return;
    CSessionRecord record;
    if (!ReadSessionRecord(datagram + NETMSG_HEADER_SIZE, SESSION_RECORD_MAX, &record))
        return;
    bool added = false;
    // The sender's address is stored with the game, and Join later connects to it.
    AddGame(record, source, static_cast<WORD>(SESSION_RECORD_MAX), &added);
    if (added && m_bStopAtFirst) {
        // The search ends before the owner hears of it, because Locate and Join refuse to start
        // unless the state is idle.
        StopLocate();
        NotifyOwner(LOCATOR_FINISHED);
    }
}

int CNGameLocator::OnLocateEvent(tagNetEvent* event) {
    // This copy keeps the flag readable after the locator itself is deleted, which is why the last
    // line asks the token and no member.
    std::shared_ptr<bool> token = m_alive;
    switch (event->dwCode) {
    case NETEV_READ:
        OnAnswer();
        break;
    case NETEV_WRITE:
        SendQueries();
        break;
    case NETEV_TIMER:
        if (event->dwValue == static_cast<DWORD>(LOCATOR_TIMER)) {
            // Remembered before StopLocate resets the state. A timer event that comes when no
            // search runs is not reported.
            bool locating = m_dwState == LOCATOR_LOCATING;
            StopLocate();
            if (locating)
                NotifyOwner(LOCATOR_FINISHED);
        }
        break;
    case NETEV_CLOSE:
    case NETEV_SOCKETERROR:
        // Reported only during a search, since no one waits for a result otherwise.
        if (m_dwState == LOCATOR_LOCATING) {
            StopLocate();
            NotifyOwner(LOCATOR_FAILED);
        }
        break;
    default:
        break;
    }
    return *token ? 0 : NET_GATE_DELETED;
}

// ---- Joining ----

TNetError CNGameLocator::Join(WORD index, const char*, const char* password) {
    if (m_dwState != LOCATOR_IDLE)
        return -1;
    std::size_t passwordLength = password ? std::strlen(password) : 0;
    // The length must stay below NET_PASSWORD_SIZE, which leaves room for the terminating zero.
    if (index >= m_wGameCount || passwordLength >= NET_PASSWORD_SIZE)
        return NETERR_NOTALLOWED;
    CNetGate* gate = CreateGate(NETGATE_STREAM);
    if (!gate)
        return NETERR_NOBUFS;
    gate->SetReceiverObject(this);
    TNetError result = gate->Open(NETMASK_CONNECT);
    if (result != 0) {
        delete gate;
        return result;
    }

    // The request is a header, the password and its zero. "abc" gives a body of 4 bytes, and no
    // password gives 1.
    const DWORD size = static_cast<DWORD>(NETMSG_HEADER_SIZE + passwordLength + 1);
    std::unique_ptr<BYTE[]> request(new (std::nothrow) BYTE[size]);
    if (!request) {
        delete gate;
        return NETERR_NOBUFS;
    }
    StoreNetMsgHeader(tagNetMsgHeader{NETMSG_JOIN, NET_NO_SLOT, static_cast<WORD>(passwordLength + 1)},
                      request.get());
    if (passwordLength)
        std::memcpy(request.get() + NETMSG_HEADER_SIZE, password, passwordLength);
    request[size - 1] = 0;

    tagGameListEntry& game = m_games[index];
    // The stored address came with an answer datagram, so its port is replaced by the one for
    // streams.
    game.pAddress->SetPort(GetNetSettings().wPort2);
    // All of this is set before Connect, because OnEvent recognises the gate's events only through
    // m_pJoinGate and the handlers need the request and the index.
    m_pJoinGate = gate;
    m_pMessage = std::move(request);
    m_dwMessageSize = size;
    m_wChosen = index;
    m_dwState = LOCATOR_JOINING;
    result = gate->Connect(game.pAddress);
    // Everything set above is taken back. The caller learns of the failure from the result, and
    // the owner is not notified.
    if (result != 0) {
        m_pJoinGate = nullptr;
        delete gate;
        FreeMessage();
        m_wChosen = NET_NO_SLOT;
        m_dwState = LOCATOR_IDLE;
        return result;
    }
    return 0;
}

// Gives up a running join without a notification. In any other state it does nothing, so it cannot
// touch a connection that already belongs to a shell.
void CNGameLocator::CancelJoin() {
    if (m_dwState != LOCATOR_JOINING)
        return;
    m_dwState = LOCATOR_IDLE;
    if (m_pJoinGate) {
        m_pJoinGate->SetReceiverObject(nullptr);
        delete m_pJoinGate;
        m_pJoinGate = nullptr;
    }
    FreeMessage();
    m_wChosen = NET_NO_SLOT;
}

// The join gate goes with the join; the owner hears of the failure.
int CNGameLocator::FailJoin() {
    // The locator is idle before the owner hears, so the owner may start again from the callback.
    // It may also delete the locator, so the answer is a constant and callers must return it at
    // once.
    CancelJoin();
    NotifyOwner(LOCATOR_JOINFAILED);
    return NET_GATE_DELETED;
}

int CNGameLocator::OnJoinEvent(tagNetEvent* event) {
    std::shared_ptr<bool> token = m_alive;
    switch (event->dwCode) {
    case NETEV_CONNECT: {
        // Connected: the gate now watches for data and closing instead of the connection, and the
        // request that Join prepared goes out.
        if (m_pJoinGate->Open(NETMASK_READCLOSE) != 0)
            return FailJoin();
        TNetError result =
            m_pJoinGate->SendQueued(m_pMessage.get(), m_dwMessageSize, NET_NO_TIMEOUT, nullptr);
        // The answer may already have been handled while the request went out.
        if (!*token || result == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        // A join already finished meanwhile left the gate to its shell.
        return result == 0 || m_dwState != LOCATOR_JOINING ? 0 : FailJoin();
    }
    // The request is out, so the answer is asked for. Only a header is awaited, as an accepted
    // join has no body. It goes into a member because the receive may finish after this function
    // returns.
    case NETEV_SENT: {
        TNetError result =
            m_pJoinGate->ReceiveQueued(m_joinAnswer, NETMSG_HEADER_SIZE, NET_NO_TIMEOUT, nullptr);
        if (!*token || result == NET_GATE_DELETED)
            return NET_GATE_DELETED;
        return 0;
    }
    case NETEV_RECEIVED:
        return OnJoinAnswer(event->pTransfer);
    case NETEV_CLOSE:
    case NETEV_SOCKETERROR:
    case NETEV_RECEIVEFAILED:
    case NETEV_SENDFAILED:
    case NETEV_FAILED:
        return FailJoin();
    default:
        return 0;
    }
}

// Turns the host's answer into a client shell: check the answer, bind a discovery gate, work out
// the own address, then hand everything over.
int CNGameLocator::OnJoinAnswer(tagNetTransfer* transfer) {
    // A cut-off header fails the join, as does a chosen index that the list no longer covers.
    if (!transfer || transfer->dwDone < NETMSG_HEADER_SIZE || m_wChosen >= m_wGameCount)
        return FailJoin();
    tagNetMsgHeader answer = LoadNetMsgHeader(transfer->pData);
    const tagGameListEntry& game = m_games[m_wChosen];
    // The answer's sender field carries the slot given to this player. Slot 0 is refused, so in a
    // game of 4 slots 1 to 3 are valid.
    const WORD slot = answer.wSender;
    if (answer.dwKind != NETMSG_JOIN || answer.wLength != 0 || slot == 0 ||
        slot >= game.record.GetSlotCount())
        return FailJoin();

    // The client's own discovery gate.
    CNetGate* datagram = CreateGate(NETGATE_DATAGRAM);
    CNetAddr* any = CreateAddress();
    TNetError result = datagram && any ? 0 : NETERR_NOBUFS;
    if (result == 0) {
        any->SetAny();
        any->SetPort(GetNetSettings().wPort1);
        result = datagram->Bind(any);
    }
    delete any;
    // The stream gate is still the join's here, so FailJoin deletes it; the discovery gate must be
    // deleted separately.
    if (result != 0) {
        delete datagram;
        return FailJoin();
    }
    // Its own address: where it reached the host from, with its discovery port.
    CNetAddr* own = nullptr;
    m_pJoinGate->GetLocalAddress(&own);
    if (own) {
        // The port really bound is preferred, and the setting is used only when none is reported.
        // If no local address could be had, the shell gets null.
        WORD port = GetBoundPort(datagram);
        own->SetPort(port ? port : GetNetSettings().wPort1);
    }

    // The connection leaves the locator before the shell is made. OnEvent then no longer takes its
    // events for the join's, and neither CancelJoin nor the destructor can delete it.
    CNetGate* connection = m_pJoinGate;
    m_pJoinGate = nullptr;
    // Copied, because `game` refers into the list, which a new search would clear.
    CSessionRecord record = game.record;
    m_dwState = LOCATOR_IDLE;
    FreeMessage();
    TNetError error = 0;
    CNGameShell* shell =
        CNGameShell::CreateClient(m_pShellNotify, connection, datagram, record, slot, own, &error);
    delete own;
    if (!shell) {
        // The connection went with the failed shell.
        NotifyOwner(LOCATOR_JOINFAILED);
        return NET_GATE_DELETED;
    }
    // From here the connection is the shell's: it is gone only if the owner
    // deleted the shell.
    std::weak_ptr<bool> shellAlive = shell->GetAliveToken();
    NotifyOwner(LOCATOR_JOINED, shell);
    // The shell's token is asked, not the locator's, since the gate now lives and dies with the
    // shell.
    return StillThere(shellAlive) ? 0 : NET_GATE_DELETED;
}

int CNGameLocator::OnEvent(CNetGate* source, tagNetEvent* event) {
    if (!event || !source)
        return 0;
    // The source gate alone decides which exchange an event belongs to. Events of a gate that is
    // neither of the two are ignored.
    if (source == m_pGate)
        return OnLocateEvent(event);
    if (source == m_pJoinGate)
        return OnJoinEvent(event);
    return 0;
}

// ---- Transports ----

CTCPGameLocator::CTCPGameLocator(TLocatorNotify notify, TShellNotify shellNotify)
    : CNGameLocator(notify, shellNotify) {
    // Null when memory runs out, and Locate then answers NETERR_NOTOPEN. The gate is opened for
    // reading only; Locate adds writing when there is a query to send.
    m_pGate = new (std::nothrow) CTCPGate(NETGATE_DATAGRAM);
    if (m_pGate) {
        m_pGate->SetReceiverObject(this);
        m_pGate->Open(NETMASK_READ);
    }
}

TClassID CTCPGameLocator::GetClassID() const {
    return CLASSID_CTCPGameLocator;
}

void* CTCPGameLocator::IsA(TClassID id) {
    return id == CLASSID_CTCPGameLocator ? this : CNGameLocator::IsA(id);
}

CNetGate* CTCPGameLocator::CreateGate(DWORD type) {
    return new (std::nothrow) CTCPGate(type);
}

CNetAddr* CTCPGameLocator::CreateAddress() {
    return new (std::nothrow) CTCPAddr;
}

CIPXGameLocator::CIPXGameLocator(TLocatorNotify notify, TShellNotify shellNotify)
    : CNGameLocator(notify, shellNotify) {
    m_pGate = new (std::nothrow) CIPXGate(NETGATE_DATAGRAM);
    if (m_pGate) {
        // Unlike the TCP/IP gate, this one is bound to a fixed socket number, and that happens
        // before it is opened for events.
        CIPXAddr address;
        address.SetAny();
        address.SetPort(IPX_LOCATOR_SOCKET);
        m_pGate->Bind(&address);
        m_pGate->SetReceiverObject(this);
        m_pGate->Open(NETMASK_READ);
    }
}

TClassID CIPXGameLocator::GetClassID() const {
    return CLASSID_CIPXGameLocator;
}

void* CIPXGameLocator::IsA(TClassID id) {
    return id == CLASSID_CIPXGameLocator ? this : CNGameLocator::IsA(id);
}

CNetGate* CIPXGameLocator::CreateGate(DWORD type) {
    return new (std::nothrow) CIPXGate(type);
}

CNetAddr* CIPXGameLocator::CreateAddress() {
    return new (std::nothrow) CIPXAddr;
}

// ---- Hosted games ----

namespace {

// Which port the last hosted game could not have, and its key, for the
// player's message.
WORD g_hostBindFailurePort = 0;
const char* g_hostBindFailureKey = "";

// Whether a datagram gate of the session's kind can be bound to `port` now.
template <class TGate, class TAddr> TNetError TrySessionPort(WORD port) {
    // Only a test: the probe is closed again at once, so the port is not kept.
    TGate probe(NETGATE_DATAGRAM);
    TAddr any;
    any.SetAny();
    any.SetPort(port);
    const TNetError result = probe.Bind(&any);
    probe.Close();
    return result;
}

// Shared by both transports, which differ only in their gate and address classes. Binds the
// datagram gate to the first port and the stream gate to the second, then tests the third. The
// first failure ends the attempt, names its port and deletes both gates.
template <class TGate, class TAddr>
CNGameShell* CreateHostedGame(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                              BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                              WORD slots, const char* password) {
    if (error)
        *error = 0;
    TGate* datagram = new (std::nothrow) TGate(NETGATE_DATAGRAM);
    TGate* stream = new (std::nothrow) TGate(NETGATE_STREAM);
    TNetError result = datagram && stream ? 0 : NETERR_NOBUFS;
    // Cleared for each attempt, so that a failure without a port, such as lack of memory, does not
    // show the port of an earlier one.
    g_hostBindFailurePort = 0;
    g_hostBindFailureKey = "";
    const auto failed = [](WORD port, const char* key) {
        g_hostBindFailurePort = port;
        g_hostBindFailureKey = key;
    };
    if (result == 0) {
        TAddr any;
        any.SetAny();
        any.SetPort(GetNetSettings().wPort1);
        result = datagram->Bind(&any);
        if (result != 0) {
            failed(GetNetSettings().wPort1, "PORT1");
        } else {
            any.SetPort(GetNetSettings().wPort2);
            result = stream->Bind(&any);
            if (result != 0) {
                failed(GetNetSettings().wPort2, "PORT2");
            } else {
                result = TrySessionPort<TGate, TAddr>(GetNetSettings().wPort3);
                if (result != 0)
                    failed(GetNetSettings().wPort3, "PORT3");
            }
        }
    }
    if (result != 0) {
        delete datagram;
        delete stream;
        if (error)
            *error = result;
        return nullptr;
    }
    // The bound gates are passed on to the shell and are no longer deleted here.
    return CNGameShell::CreateHost(notify, datagram, stream, gameName, playerName, password, slots,
                                   extraBytes, gameId, settings, settingsLength, error);
}

} // namespace

WORD GetHostBindFailurePort() {
    return g_hostBindFailurePort;
}

const char* GetHostBindFailureKey() {
    return g_hostBindFailureKey;
}

// Puts 16 drawn bits above the 16-bit network version: 0x1234 drawn with version 7 gives
// 0x12340007. AddGame tells games apart by this id.
DWORD MakeGameId(WORD netVersion) {
    std::uint16_t drawn = 0;
    if (!GetSystemRandom(&drawn, sizeof drawn)) {
        // No randomness to be had: at least not the same id in every program.
        static DWORD calls = 0;
        // The counter makes two calls within one tick differ. The multiplication carries low bits
        // into the upper half, which is the half used: a sum of 1 gives 0x9E37 and a sum of 2
        // gives 0x3C6E.
        const DWORD mixed = (GetTickCount() + ++calls) * 2654435761u;
        drawn = static_cast<std::uint16_t>(mixed >> 16);
    }
    return (DWORD(drawn) << 16) | netVersion;
}

CNGameShell* CreateTCPGame(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                           BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                           WORD slots, const char* password) {
    return CreateHostedGame<CTCPGate, CTCPAddr>(notify, gameId, gameName, playerName, extraBytes,
                                                settingsLength, settings, error, slots, password);
}

CNGameShell* CreateIPXGame(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                           BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                           WORD slots, const char* password) {
    return CreateHostedGame<CIPXGate, CIPXAddr>(notify, gameId, gameName, playerName, extraBytes,
                                                settingsLength, settings, error, slots, password);
}
