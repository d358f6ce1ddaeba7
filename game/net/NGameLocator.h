// Game locators: find the games on the network, join one of them, create a
// hosted one. CNGameLocator holds the protocol; CTCPGameLocator and
// CIPXGameLocator supply the transport (the kind of gate and address they
// make). The browse screen and the lobby service link own locators.
//
// Discovery: a query is a 337-byte datagram with kind 9 in its first four
// bytes, sent three times to the target on the discovery port (PORT1); every
// hosted game answers with a 337-byte datagram: a header of kind 8 and its
// session record. An answer counts only when it is exactly 337 bytes, of kind
// 8, and holds a session record that passes its reader; a game already
// listed (by its id) has its record refreshed instead of a second entry.
//
// Joining: a stream connection to the chosen game's host on the game's port
// (PORT2) carries the join request (kind 9, sender 0xFFFF, the password and
// its terminator); the host's answer (kind 9, the assigned slot in the
// sender field) makes a client shell over that connection and a new datagram
// gate on the discovery port. A host that refuses (full, wrong password)
// closes the connection.
//
// Owner notifications: 1 locating failed, 2 locating finished, 3 joining
// failed, 4 joined (the client shell is passed and is the owner's from then
// on). The owner may delete the locator from inside a notification.
#pragma once

#include "game/net/NGameShell.h"
#include "game/net/NetCallBack.h"
#include "game/net/NetError.h"
#include "game/net/ShellMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNetAddr;
class CNGameLocator;

extern const char* const CLASSID_CNGameLocator;
extern const char* const CLASSID_CTCPGameLocator;
extern const char* const CLASSID_CIPXGameLocator;

// Owner notification codes.
constexpr DWORD LOCATOR_FAILED = 1;
constexpr DWORD LOCATOR_FINISHED = 2;
constexpr DWORD LOCATOR_JOINFAILED = 3;
constexpr DWORD LOCATOR_JOINED = 4;

// States.
constexpr DWORD LOCATOR_IDLE = 0;
constexpr DWORD LOCATOR_LOCATING = 1;
constexpr DWORD LOCATOR_JOINING = 3;

// The timer of the locator gate's service slot that ends locating.
constexpr std::int32_t LOCATOR_TIMER = 4;
constexpr DWORD LOCATOR_DEFAULT_TIMEOUT = 5000; // ms, for a time-out of 0
constexpr BYTE LOCATOR_RETRIES = 3;             // queries sent per locate
constexpr WORD LOCATOR_INITIAL_CAPACITY = 32;
constexpr WORD LOCATOR_CAPACITY_STEP = 8;
constexpr WORD LOCATOR_MAX_GAMES = 0xFFFF; // the count is a u16
// The fixed IPX socket the IPX locators receive on.
constexpr WORD IPX_LOCATOR_SOCKET = 8888;

using TLocatorNotify = void (*)(CNGameLocator* locator, DWORD code, CNGameShell* shell);

// One game found.
struct tagGameListEntry {
    CSessionRecord record; // the session record as the host sent it, zero after its end
    CNetAddr* pAddress;    // the host's address (the answer's source)
    WORD wKnownBytes;      // how many bytes of the record the source gave: every one from
                           // a discovery answer, the first 256 from the lobby service
};

class CNGameLocator : public CNetCallBack {
public:
    ~CNGameLocator() override;
    CNGameLocator(const CNGameLocator&) = delete;
    CNGameLocator& operator=(const CNGameLocator&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    int OnEvent(CNetGate* source, tagNetEvent* event) override;
    // Queries `host` (empty or null: the broadcast address; else a dotted quad
    // or a host name, resolved here and now) on the discovery port. `timeout`
    // ms: 0 is 5000; negative means its size and stopping at the first game
    // found. -1 when not idle; the error of the address or the gate.
    virtual TNetError Locate(const char* host, std::int32_t timeout);
    virtual void StopLocate();
    // Joins the listed game `index` with the password (null or empty for
    // none); the player name is not sent. -1 when not idle, 3101 for an index
    // not listed or a password of more than 15 characters, else the error of
    // the connect (the locator stays idle then).
    virtual TNetError Join(WORD index, const char* playerName, const char* password);
    virtual void CancelJoin();
    virtual CNetGate* CreateGate(DWORD type) = 0;
    virtual CNetAddr* CreateAddress() = 0;

    DWORD GetState() const { return m_dwState; }
    WORD GetGameCount() const { return m_wGameCount; }
    WORD GetCapacity() const { return m_wCapacity; }
    // A listed game, null past the count.
    const tagGameListEntry* GetGame(WORD index) const;
    WORD GetChosenGame() const { return m_wChosen; }
    CNetGate* GetGate() const { return m_pGate; }
    CNetGate* GetJoinGate() const { return m_pJoinGate; }
    TShellNotify GetShellNotify() const { return m_pShellNotify; }

protected:
    CNGameLocator(TLocatorNotify notify, TShellNotify shellNotify);

    void NotifyOwner(DWORD code, CNGameShell* shell = nullptr);
    void ClearGames();
    // Lists a game found at `address`, or refreshes the record of the game
    // with its id. False when the list is full or memory short.
    bool AddGame(const CSessionRecord& record, const CNetAddr& address, WORD knownBytes, bool* added);
    // Lists a game at the end, without looking for its id.
    bool AppendGame(const CSessionRecord& record, const CNetAddr& address, WORD knownBytes);
    void FreeMessage();

    std::vector<tagGameListEntry> m_games;
    WORD m_wGameCount;
    WORD m_wCapacity;
    CNetAddr* m_pTarget;
    DWORD m_dwState;
    TLocatorNotify m_pNotify;
    TShellNotify m_pShellNotify;
    CNetGate* m_pGate;                  // datagram: queries and answers
    CNetGate* m_pJoinGate;              // stream: the connection being joined
    std::unique_ptr<BYTE[]> m_pMessage; // the query or the join request
    DWORD m_dwMessageSize;
    BYTE m_bRetries;
    WORD m_wChosen;
    DWORD m_bStopAtFirst;
    BYTE m_joinAnswer[NETMSG_HEADER_SIZE];
    std::shared_ptr<bool> m_alive;

private:
    int OnLocateEvent(tagNetEvent* event);
    int OnJoinEvent(tagNetEvent* event);
    void OnAnswer();
    void SendQueries();
    int OnJoinAnswer(tagNetTransfer* transfer);
    int FailJoin();
};

class CTCPGameLocator : public CNGameLocator {
public:
    // Its datagram gate is not bound and listens for answers.
    CTCPGameLocator(TLocatorNotify notify, TShellNotify shellNotify);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    CNetGate* CreateGate(DWORD type) override;
    CNetAddr* CreateAddress() override;
};

class CIPXGameLocator : public CNGameLocator {
public:
    // Its datagram gate is bound to the null IPX address with socket 8888
    // (on this platform the gate is unusable and Locate fails).
    CIPXGameLocator(TLocatorNotify notify, TShellNotify shellNotify);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    CNetGate* CreateGate(DWORD type) override;
    CNetAddr* CreateAddress() override;
};

// The id of a game being created: the high 16 bits drawn from the system's
// randomness, so that no two games share it and nobody can guess it (every
// datagram of the game's session carries it), the low 16 bits the network
// version that the browse screen compares before joining.
DWORD MakeGameId(WORD netVersion);
// The port of the bind that failed in the last creation of a hosted game
// (CreateTCPGame, CreateIPXGame), 0 when its binds succeeded, and the key of
// section NET that sets it ("PORT1", "PORT2" or "PORT3"; empty when none).
WORD GetHostBindFailurePort();
const char* GetHostBindFailureKey();

// Creating a hosted game: a datagram gate bound to the any-address with port
// PORT1 and a stream gate bound to it with port PORT2, and a host shell over
// them. The game's session will need a datagram gate on PORT3 as well: it is
// tried (and let go again) before the game is made, so that a host that
// could not play it never offers it. Null with the error when a bind fails
// or the shell cannot be made.
CNGameShell* CreateTCPGame(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                           BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                           WORD slots, const char* password);
CNGameShell* CreateIPXGame(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                           BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                           WORD slots, const char* password);
