// CNGameShell: a network game before and around its start. It holds the
// session record that describes the game, the table of player slots with each
// player's record, and the connections. The topology is a star: the host
// listens on the game's stream port and keeps one stream connection per
// client; a client has one connection, to the host. Every stream message
// begins with the 8-byte header (ShellMessages.h); the host relays what one
// client sends to the others. Each shell also has a datagram gate on the
// discovery port, through which the host answers game queries and every
// player measures round trips.
//
// Hosts and clients are made by the game locators (NGameLocator.h). The owner
// (the setup screens) receives notifications through its function:
//   1  a player joined (its first record arrived)             value = slot
//   3  client: the connection to the host was lost (once)
//   4  host: a client leaves; client: the host removed us     value = slot
//   5  game data arrived                                       value = sender
//                                                              slot, data and
//                                                              length the payload
//   7  client: every player record has arrived after joining   value = slot
//   8  a known player's record changed                         value = slot
//   10 host: a client's connection closed; client: a slot
//      became empty                                            value = slot
//   11 the session record arrived                              data = the record
//   12 the host started the game
//   13 a slot is connected but its player has not joined       value = slot
// A notification's data is valid during the call only. The owner may delete
// the shell from inside a notification.
//
// Round trips: three probes are asked for each player that joins; on timer 3
// of the datagram gate's service slot (every 200 ms) each player with probes
// left gets one, a datagram of kind 11 with the send time from the network
// service's millisecond clock, sent to the address in its record (whose port
// is that player's discovery port). A probe of this player goes straight back
// to its sender; an answer adds to the measured player's average, and a worse
// average than this player's recorded worst is recorded and sent to everyone.
//
// Everything a peer sends is checked first. The host takes nothing but the
// join request from a connection until its password was accepted, ignores
// the host's own kinds (1, 4, 8, 10) from clients, and lets a client speak
// only for its own slot (a game data, leave or record message naming another
// slot is dropped). Session and player records are checked by their readers;
// a client takes a new session record only with the slot count and record
// size its tables were built for. Probes count only from the players'
// recorded addresses. A message that is refused changes nothing; its payload
// is still read, so that the stream stays in step.
#pragma once

#include "game/net/NetCallBack.h"
#include "game/net/NetError.h"
#include "game/net/NetMsgPool.h"
#include "game/net/ShellMessages.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CNetAddr;
class CNGameShell;

extern const char* const CLASSID_CNGameShell;

// Owner notification codes.
constexpr DWORD SHELL_PLAYERJOINED = 1;
constexpr DWORD SHELL_CONNECTIONLOST = 3;
constexpr DWORD SHELL_PLAYERLEFT = 4;
constexpr DWORD SHELL_GAMEDATA = 5;
constexpr DWORD SHELL_RECORDSRECEIVED = 7;
constexpr DWORD SHELL_RECORDCHANGED = 8;
constexpr DWORD SHELL_SLOTEMPTY = 10;
constexpr DWORD SHELL_SESSIONRECORD = 11;
constexpr DWORD SHELL_GAMESTARTED = 12;
constexpr DWORD SHELL_SLOTCONNECTED = 13;

// The timer of the datagram gate's service slot that paces round-trip probes,
// and its period.
constexpr std::int32_t SHELL_PROBE_TIMER = 3;
constexpr DWORD SHELL_PROBE_PERIOD = 200;
// Probes added for a player each time its round trip is to be measured.
constexpr BYTE SHELL_PROBES_PER_REQUEST = 3;
// How long the host holds a new connection that has not asked to join (its
// join request whole) before it closes it, in ms.
constexpr DWORD SHELL_JOIN_TIMEOUT = 5000;
// While the host takes players, it asks each joined client for a sign of
// life (a round-trip probe) on this timer of the datagram gate's service
// slot, every SHELL_ALIVE_PERIOD ms, and lets go of a client from which
// nothing (no probe answer, no message) has come for SHELL_SILENT_LIMIT ms:
// its slot is emptied as if its connection had closed (notification 10).
// A stopped program keeps its connection open: only its silence shows it.
// While joins are closed for a start check nobody is let go; StartGame ends
// the asking.
constexpr std::int32_t SHELL_ALIVE_TIMER = 4;
constexpr DWORD SHELL_ALIVE_PERIOD = 1000;
constexpr DWORD SHELL_SILENT_LIMIT = 10000;

using TShellNotify = void (*)(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length);

// One entry of the player table.
struct tagShellPlayer {
    BYTE* pRecord;         // into the record block
    DWORD bConnected;      // the slot is taken (a client whose password was accepted, the host, a computer)
    DWORD bJoined;         // its player record has arrived
    BYTE bPings;           // round-trip probes still to send
    DWORD dwPendingKind;   // host: the kind of the message whose payload is being received, NETMSG_NONE
    DWORD dwRttSum;        // ms
    DWORD dwRttCount;      // answers counted
    WORD wPendingSender;   // host: the pending message's sender field
    WORD wPendingLength;   // host: its payload length
    CNetGate* pConnection; // host: the client's connection (null for the host's own slot)
};

class CNGameShell : public CNetCallBack {
public:
    // A host over a bound datagram gate (the discovery port) and a bound
    // stream gate (the game's port): the session record (joined 1), the
    // tables, slot 0 the host (connected, joined, flags 1, address unknown);
    // the datagram gate opened for every event, the stream gate for accepts,
    // listening, joins accepted. The shell owns both gates from here on, also
    // when it fails: null then, with the error (3101 for arguments out of
    // range: slots 1 to 16, a password of at most 15 characters).
    static CNGameShell* CreateHost(TShellNotify notify, CNetGate* datagramGate, CNetGate* streamGate,
                                   const char* gameName, const char* playerName, const char* password,
                                   WORD slots, BYTE extraBytes, DWORD gameId, const void* settings,
                                   BYTE settingsLength, TNetError* error);
    // A client over its accepted connection to the host and a bound datagram
    // gate: the game's session record as found, the slot the host assigned and
    // its own address (family, address and the port of its datagram gate; the
    // shell keeps a copy). Opens both gates, waits for the host's messages,
    // asks for the session record (7) and then every player record (6). The
    // shell owns both gates from here on, also when it fails: null then, with
    // the error (3101 for a slot outside 1 to slots - 1).
    static CNGameShell* CreateClient(TShellNotify notify, CNetGate* connection, CNetGate* datagramGate,
                                     const CSessionRecord& record, WORD slot, const CNetAddr* ownAddress,
                                     TNetError* error);
    ~CNGameShell() override;
    CNGameShell(const CNGameShell&) = delete;
    CNGameShell& operator=(const CNGameShell&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    int OnEvent(CNetGate* source, tagNetEvent* event) override;

    // Host only (else 3101): the game takes no more players from here on:
    // joins are closed (searches find the game no longer), connections that
    // have not asked to join are closed and players whose record has not
    // arrived are removed. Then, with more than one player joined, tells every
    // connected client that the game starts. 3104 when a send failed.
    TNetError StartGame();
    // Game data from `sender`; `length` -1 sends a text with its terminator.
    // A client sends it to the host; the host sends it to every connected
    // player but itself and the sender. 3104 when a send failed, 3101 for
    // more than 65535 bytes.
    TNetError RelayGameData(const void* data, WORD sender, std::int32_t length = -1);
    // Host: removes the player of a slot (not the host's own, not an empty
    // slot: 3101): tells it, drops its connection, clears the slot and sends
    // the slot's record message to everyone. Client: tells the host that the
    // player of the slot leaves.
    TNetError RemovePlayer(WORD slot);
    // For the subject slot (or every slot): the record (5) when connected and
    // joined, 10 when connected only, 4 when empty; to the recipient slot or
    // everyone (NET_ALL_SLOTS); a client sends to the host. With every slot the
    // subject, the recipient's own slot is left out unless `includeOwn`.
    TNetError SendPlayerRecords(WORD subject, WORD recipient, BOOL includeOwn);
    // The session record (8) to everyone.
    TNetError SendSessionRecord();
    // Sends a message: `to` NET_ALL_SLOTS is every connected player except
    // this one and the one named in the header's sender field; a client
    // always sends to the host. 3104 when a send failed.
    TNetError SendTo(WORD to, const tagNetMsgHeader& header, const void* payload);
    // Three more round-trip probes for the slot (or every slot): only other
    // players that are connected and joined and not played by the computer.
    void RequestProbes(WORD slot);

    // The first slot from 1 upward that is neither connected nor held by a
    // connection waiting for its password; NET_NO_SLOT when none. A
    // connection holds a slot without a join request for SHELL_JOIN_TIMEOUT
    // at most, and one machine holds at most one slot that way.
    WORD FindFreeSlot() const;
    // The slot of a connection, NET_NO_SLOT when none.
    WORD FindSlotOf(const CNetGate* connection) const;
    // The largest average round trip of the connected, joined players with
    // answers, stored in the local player's record.
    void UpdateWorstRoundTrip();

    bool IsHost() const { return m_bHost != 0; }
    WORD GetLocalSlot() const { return m_wLocalSlot; }
    WORD GetSlotCount() const { return m_wSlotCount; }
    CSessionRecord& GetSessionRecord() { return m_session; }
    const CSessionRecord& GetSessionRecord() const { return m_session; }
    std::size_t GetPlayerRecordSize() const { return m_recordSize; }
    // The player table entry of a slot (null out of range); the setup screen
    // sets the computer, closed and open slots in it.
    tagShellPlayer* GetPlayer(WORD slot);
    const tagShellPlayer* GetPlayer(WORD slot) const;
    // The record of a slot (null out of range).
    BYTE* GetPlayerRecord(WORD slot);
    const BYTE* GetPlayerRecord(WORD slot) const;
    // The name of a slot's player, always terminated, cut to `size`.
    void GetPlayerName(WORD slot, char* out, std::size_t size) const;
    // While joins are closed a new connection is closed at once, a join
    // request that was on its way is refused (its connection closes) and a
    // player whose first record comes in is removed; the host answers no
    // game query.
    bool IsAcceptingJoins() const { return m_bAcceptJoins != 0; }
    void SetAcceptingJoins(bool accept) { m_bAcceptJoins = accept ? 1 : 0; }
    bool IsWaitingForRecords() const { return m_bWaitingForRecords != 0; }
    CNetGate* GetDatagramGate() const { return m_pDatagramGate; }
    CNetGate* GetStreamGate() const { return m_pStreamGate; }
    const CNetAddr* GetOwnAddress() const { return m_pOwnAddress; }
    WORD GetMeasuredCount() const { return m_wMeasured; }
    // Message buffers still held by queued sends.
    std::size_t GetBuffersHeld() const { return m_pool.GetCount(); }
    // Goes false when the shell is deleted; for callers that may see the
    // shell deleted by its owner during a call.
    std::weak_ptr<bool> GetAliveToken() const { return m_alive; }

private:
    // The receive state of a stream connection: the header being read, or
    // the payload of the header already read.
    struct TInbox {
        BYTE header[NETMSG_HEADER_SIZE];
        std::vector<BYTE> payload;
    };

    CNGameShell(TShellNotify notify, bool host, WORD slots, std::size_t recordSize);

    bool Alive(const std::shared_ptr<bool>& token) const { return *token; }
    void Notify(DWORD code, DWORD value, const void* data = nullptr, DWORD length = 0);

    // Stream traffic.
    TNetError QueueHeader(CNetGate* gate, TInbox& inbox, DWORD& pendingKind);
    int OnStreamReceived(CNetGate* gate, tagNetTransfer* transfer);
    void ReleaseBuffer(const void* address);
    void DeleteConnection(CNetGate* gate);
    // Host side.
    int OnAccept(CNetGate* listener);
    int OnConnectionFailed(WORD slot);
    void HandleHostMessage(WORD slot, const tagNetMsgHeader& header, const BYTE* payload);
    void HandleJoinRequest(WORD slot, const BYTE* payload, WORD length);
    // Host: closes the connection of a slot that has not joined yet, quietly.
    void DropWaitingConnection(WORD slot);
    // Host: the time-out of the next receive on a slot's connection: none
    // once the player is in, else what is left of its time to ask to join.
    DWORD ReceiveTimeout(WORD slot) const;
    void EmptySlot(WORD slot);
    // Client side.
    int OnHostConnectionLost();
    void HandleClientMessage(const tagNetMsgHeader& header, const BYTE* payload);
    void CheckRecordWait(WORD subject);
    void CountJoined();
    // Datagrams.
    void OnDatagramRead();
    void AnswerQuery(const CNetAddr& source);
    void OnProbe(const BYTE* datagram, const CNetAddr& source);
    void SendProbes();
    // One probe to the player of a slot, stamped `now`.
    void SendProbe(WORD slot, DWORD now);
    // Host: something came from the player of a slot.
    void Heard(WORD slot);
    // Host, on SHELL_ALIVE_TIMER: lets go of silent clients, probes the rest.
    void CheckSilentPlayers();
    bool IsPlayerAddress(WORD slot, const BYTE* address) const;
    bool ProbeTarget(WORD slot, CNetAddr* target) const;
    void ResetRoundTrip(WORD slot);
    void CountMeasured();

    std::vector<tagShellPlayer> m_players;
    std::vector<BYTE> m_records;
    std::size_t m_recordSize;
    CSessionRecord m_session;
    TShellNotify m_pNotify;
    char m_szPassword[NET_PASSWORD_SIZE];
    DWORD m_bHost;
    DWORD m_bAcceptJoins;
    DWORD m_bLostNotified;
    DWORD m_bWaitingForRecords;
    WORD m_wLocalSlot;
    WORD m_wSlotCount;
    CNetGate* m_pDatagramGate;
    CNetGate* m_pStreamGate;
    CNetAddr* m_pOwnAddress;
    CNetMsgPool m_pool;
    // Client side: the message being received from the host.
    DWORD m_dwPendingKind;
    WORD m_wPendingSender;
    WORD m_wPendingLength;
    WORD m_wMeasured;
    std::vector<TInbox> m_inboxes;          // host: one per slot; client: [0] for the host
    std::vector<std::uint64_t> m_lastHeard; // host: per slot, the service's clock
    // Host, per slot: when a connection that has not joined yet must have
    // asked to join (service clock, ms), and the address it came from.
    std::vector<std::uint64_t> m_joinDeadlines;
    std::vector<std::array<BYTE, PLAYER_ADDRESS_SIZE>> m_peerAddresses;
    std::shared_ptr<bool> m_alive;
};
