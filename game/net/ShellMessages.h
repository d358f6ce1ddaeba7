// The wire formats of the game shell and the game locators: the 8-byte
// message header that every stream message and discovery datagram begins
// with, the session record that describes a game, and the player record of
// a slot. All little-endian, written and read field by field.
//
// A session record is 74 + n bytes: the game name (char[64], terminated),
// u16 slot count, u16 joined players, u32 game id, u8 extra bytes per player
// record, u8 n, then n bytes of game settings. It is kept in memory in the same
// byte form, so that the setup screens read and write its settings at their
// offsets. A player record is 40 + extra bytes: the name (char[16],
// terminated), u32 flags, u32 worst average round trip (ms), the player's
// 16-byte socket address (family 0 while unknown), then the extra bytes.
//
// Everything received is checked before it is used: the readers below refuse
// what would drive a table out of its range and terminate every name.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Message kinds.
constexpr DWORD NETMSG_START = 1;          // host to clients: the game starts
constexpr DWORD NETMSG_GAMEDATA = 2;       // data for the game side, relayed by the host
constexpr DWORD NETMSG_LEAVE = 3;          // the player (subject) leaves or is removed
constexpr DWORD NETMSG_SLOTEMPTY = 4;      // host to clients: the subject slot is empty
constexpr DWORD NETMSG_PLAYERRECORD = 5;   // the subject player's record
constexpr DWORD NETMSG_GETPLAYERS = 6;     // client to host: send me every player record
constexpr DWORD NETMSG_GETSESSION = 7;     // client to host: send me the session record
constexpr DWORD NETMSG_SESSION = 8;        // the session record
constexpr DWORD NETMSG_JOIN = 9;           // join request (password) / join accepted / discovery query
constexpr DWORD NETMSG_SLOTCONNECTED = 10; // host to clients: connected, not joined yet
constexpr DWORD NETMSG_PROBE = 11;         // round-trip probe datagram
constexpr DWORD NETMSG_NONE = 0xFFFFFFFFu; // no message pending

constexpr std::size_t NETMSG_HEADER_SIZE = 8;

// Player slots: at most sixteen, as many as the session's 16-bit player masks
// hold (the game itself sets up eight); 0xFFFF is no slot, or every slot.
constexpr WORD NET_MAX_SLOTS = 16;
constexpr WORD NET_NO_SLOT = 0xFFFF;
constexpr WORD NET_ALL_SLOTS = 0xFFFF;

// The low 16 bits of a game id: the network version (666 for games started
// without the version check).
constexpr WORD NET_VERSION = 33;
constexpr WORD NET_VERSION_NOCHECK = 666;

// Session record layout.
constexpr std::size_t SESSION_NAME_SIZE = 64;
constexpr std::size_t SESSION_SLOTS = 64;
constexpr std::size_t SESSION_JOINED = 66;
constexpr std::size_t SESSION_GAMEID = 68;
constexpr std::size_t SESSION_EXTRA = 72;
constexpr std::size_t SESSION_SETTINGSLENGTH = 73;
constexpr std::size_t SESSION_SETTINGS = 74;
constexpr std::size_t SESSION_RECORD_HEAD = 74;
// The largest record: 74 bytes and 255 bytes of settings.
constexpr std::size_t SESSION_RECORD_MAX = 329;

// Player record layout.
constexpr std::size_t PLAYER_NAME_SIZE = 16;
constexpr std::size_t PLAYER_FLAGS = 16;
constexpr std::size_t PLAYER_WORSTRTT = 20;
constexpr std::size_t PLAYER_ADDRESS = 24;
constexpr std::size_t PLAYER_ADDRESS_SIZE = 16;
constexpr std::size_t PLAYER_EXTRA = 40;
constexpr std::size_t PLAYER_RECORD_HEAD = 40;
constexpr DWORD PLAYERFLAG_HOST = 0x1;     // the host's own record
constexpr DWORD PLAYERFLAG_COMPUTER = 0x2; // the slot is played by the computer

// Datagrams: every discovery query and answer is 337 bytes (a header and 329
// bytes, an answer's holding the session record); a probe is a header and
// the u32 send time.
constexpr std::size_t NET_DISCOVERY_SIZE = NETMSG_HEADER_SIZE + SESSION_RECORD_MAX;
constexpr std::size_t NET_PROBE_SIZE = NETMSG_HEADER_SIZE + 4;

// Join request payload: the password and its terminator.
constexpr std::size_t NET_PASSWORD_SIZE = 16;

struct tagNetMsgHeader {
    DWORD dwKind;
    WORD wSender; // sender or subject slot
    WORD wLength; // payload bytes that follow
};

// NETMSG_HEADER_SIZE bytes.
void StoreNetMsgHeader(const tagNetMsgHeader& header, BYTE* out);
tagNetMsgHeader LoadNetMsgHeader(const BYTE* data);

// A session record in its byte form, with room for the largest one; the
// bytes after its end are zero.
class CSessionRecord {
public:
    CSessionRecord();

    BYTE* Data() { return m_data; }
    const BYTE* Data() const { return m_data; }
    // 74 + the settings length.
    std::size_t Size() const { return SESSION_RECORD_HEAD + m_data[SESSION_SETTINGSLENGTH]; }

    std::string_view GetName() const;
    // Cut to 63 characters.
    void SetName(std::string_view name);
    WORD GetSlotCount() const;
    void SetSlotCount(WORD count);
    WORD GetJoinedCount() const;
    void SetJoinedCount(WORD count);
    DWORD GetGameId() const;
    void SetGameId(DWORD id);
    BYTE GetExtraBytes() const { return m_data[SESSION_EXTRA]; }
    void SetExtraBytes(BYTE extra) { m_data[SESSION_EXTRA] = extra; }
    BYTE GetSettingsLength() const { return m_data[SESSION_SETTINGSLENGTH]; }
    BYTE* GetSettings() { return m_data + SESSION_SETTINGS; }
    const BYTE* GetSettings() const { return m_data + SESSION_SETTINGS; }
    // Copies the settings (null: zeros) and clears what lies beyond them.
    void SetSettings(const void* settings, BYTE length);
    // The record's size in player record bytes per slot.
    std::size_t GetPlayerRecordSize() const { return PLAYER_RECORD_HEAD + GetExtraBytes(); }

private:
    BYTE m_data[SESSION_RECORD_MAX];
};

// Checks a received session record and copies it: refused (false, `out`
// untouched) unless the bytes hold at least its 74 + n bytes, its slot count
// is 1 to 8 and its joined count is at most the slot count. The game name is
// terminated, bytes past the record's end are zeroed. Bytes after the record
// (up to the largest record's size) are ignored.
bool ReadSessionRecord(const BYTE* data, std::size_t size, CSessionRecord* out);

// The same for a record of which only the first `size` bytes came (the
// lobby service keeps 256 bytes of each): the 74 bytes of its head must be
// there and pass the checks above; its settings may be cut off, and what is
// missing reads as zero. `known` (may be null) receives how many bytes of the
// record came.
bool ReadCutSessionRecord(const BYTE* data, std::size_t size, CSessionRecord* out, std::size_t* known);

// Player records in place (PLAYER_RECORD_HEAD + extra bytes).
// Copies the name into `out` (`size` bytes, terminated; cut when short).
void GetPlayerName(const BYTE* record, char* out, std::size_t size);
std::string_view GetPlayerName(const BYTE* record);
// Cut to 15 characters; the rest of the field is zeroed.
void SetPlayerName(BYTE* record, std::string_view name);
DWORD GetPlayerFlags(const BYTE* record);
void SetPlayerFlags(BYTE* record, DWORD flags);
DWORD GetPlayerWorstRoundTrip(const BYTE* record);
void SetPlayerWorstRoundTrip(BYTE* record, DWORD ms);
// The 16-byte socket address; its family (the first u16) is 0 while unknown.
const BYTE* GetPlayerAddress(const BYTE* record);
WORD GetPlayerAddressFamily(const BYTE* record);
// Copies a socket address in; null clears it (unknown).
void SetPlayerAddress(BYTE* record, const BYTE* address);

// Whether a socket address family may stand in a player record: 0 (not known
// yet), 2 (TCP/IP) or 6 (IPX).
bool IsKnownAddressFamily(WORD family);

// Checks a received player record of `recordSize` bytes and copies it into
// `out`: refused (false, `out` untouched) unless exactly `recordSize` bytes
// came and the address family is a known one. The name is terminated.
bool ReadPlayerRecord(const BYTE* data, std::size_t size, std::size_t recordSize, BYTE* out);

// Whether two socket addresses name the same peer: family, port and address
// (IPv4), or family, network, node and socket (IPX).
bool SameSocketAddress(const BYTE* a, const BYTE* b);
// Whether two socket addresses name the same machine, whatever their ports.
bool SameHostAddress(const BYTE* a, const BYTE* b);
