// ServiceLink: the game's link to a lobby service on the local machine, the
// third way (besides IPX and direct TCP/IP) to find games. The service keeps a
// list of hosted games; the link talks to it over short blocking TCP
// connections to BETAIP:BETAPORT, each carrying one request byte:
//   "L"  the service answers a u8 count and that many 260-byte records;
//   "R"  the link creates a hosted TCP/IP game and sends its session record
//        (its first 256 bytes, zero-filled when shorter); no answer;
//   "U"  nothing more; no answer.
// A listed record holds the game's session record as registered (256 bytes,
// so a record with more settings than fit is cut), then the host's IPv4
// address as the service saw it (a u32 whose little-endian bytes are the four
// numbers in their written order).
//
// A listed game is joined through a TCP/IP locator that queries that host.
// Every blocking call has a time limit, so a service that stops answering
// ends in a failure instead of a hang.
//
// One link exists at a time: the constructor makes it the global one, the
// destructor clears that.
#pragma once

#include "game/net/NGameLocator.h"

#include <array>
#include <cstddef>
#include <vector>

extern const char* const CLASSID_ServiceLink;

constexpr BYTE LOBBY_LIST = 'L';
constexpr BYTE LOBBY_REGISTER = 'R';
constexpr BYTE LOBBY_UNREGISTER = 'U';
constexpr std::size_t LOBBY_RECORD_SIZE = 260;
constexpr std::size_t LOBBY_SESSION_BYTES = 256; // of a session record, in a record and in "R"
constexpr std::size_t LOBBY_HOST_ADDRESS = 256;  // u32, in a record
// ms a connect, send or receive with the service may take.
constexpr DWORD LOBBY_TIMEOUT = 5000;

using TLobbyRecord = std::array<BYTE, LOBBY_RECORD_SIZE>;

class ServiceLink : public CNGameLocator {
public:
    ServiceLink(TLocatorNotify notify, TShellNotify shellNotify);
    ~ServiceLink() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Asks the service for its list ("L"; the arguments are not used) and
    // lists every record that holds a valid session record, with the settings
    // past its 256 bytes unknown (wKnownBytes 256, zeros). Notifies the owner
    // (2 finished) and closes; on any failure the list is empty, the owner is
    // notified (1 failed) and the error returned.
    TNetError Locate(const char* host, std::int32_t timeout) override;
    // 0 when a join is running already; 3000 for an index not listed; else
    // starts locating the listed host (default time-out) with a TCP/IP
    // locator, which joins the first game it finds there, without a password.
    // The owner hears 4 with the new shell, or 3 when the join failed.
    TNetError Join(WORD index, const char* playerName, const char* password) override;
    // Ends a join in progress.
    void CancelJoin() override;
    CNetGate* CreateGate(DWORD type) override;
    CNetAddr* CreateAddress() override;

    // The records of the listed games as the service sent them.
    BYTE GetServiceCount() const { return m_bServiceCount; }
    const BYTE* GetServiceRecord(BYTE index) const;
    CTCPGameLocator* GetJoinLocator() const { return m_pJoin; }

private:
    static void OnJoinLocator(CNGameLocator* locator, DWORD code, CNGameShell* shell);
    void DeleteJoinLocator();

    BYTE m_bServiceCount;
    std::vector<TLobbyRecord> m_records;
    CTCPGameLocator* m_pJoin;
    WORD m_wJoinIndex;
    char m_szPlayerName[PLAYER_NAME_SIZE];
};

// Reads one listed record (LOBBY_RECORD_SIZE bytes): its cut session record
// (ReadCutSessionRecord: `known` bytes of it came) and the host's address.
// False when the bytes are short or the session record is refused.
bool ReadLobbyRecord(const BYTE* data, std::size_t size, CSessionRecord* record, DWORD* host,
                     std::size_t* known);

// The link, or null.
ServiceLink* GetServiceLink();
// Registers a new hosted TCP/IP game with the service ("R"): the game is made
// as CreateTCPGame makes it and its session record sent. The shell, or null
// with the error (no game is left behind).
CNGameShell* QueryServiceLink(TShellNotify notify, DWORD gameId, const char* gameName, const char* playerName,
                              BYTE extraBytes, BYTE settingsLength, const void* settings, TNetError* error,
                              WORD slots, const char* password);
// Tells the service that this machine's game is gone ("U"). 0 or the error.
TNetError NotifyServiceLink();
