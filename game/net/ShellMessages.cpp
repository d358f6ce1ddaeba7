/*
 * Converts between the shell's little-endian wire bytes and the values its callers use. Session
 * and player records stay in byte form: the getters and setters load or store a field at a fixed
 * offset and check nothing, so a record must be checked where it comes in. ReadSessionRecord and
 * ReadPlayerRecord do that and write to the caller's buffer only after every check has passed.
 * ReadCutSessionRecord pads a shortened record with zeros and hands it to ReadSessionRecord, so
 * both paths keep the same rules.
 */
#include "game/net/ShellMessages.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetAddr.h"

#include <cstring>

void StoreNetMsgHeader(const tagNetMsgHeader& header, BYTE* out) {
    FixedByteWriter writer(out, NETMSG_HEADER_SIZE);
    writer.U32(header.dwKind);
    writer.U16(header.wSender);
    writer.U16(header.wLength);
}

// The caller must already hold NETMSG_HEADER_SIZE bytes. wLength comes back as received, so
// compare it with the bytes at hand before reading a payload.
tagNetMsgHeader LoadNetMsgHeader(const BYTE* data) {
    ByteReader reader(data, NETMSG_HEADER_SIZE);
    tagNetMsgHeader header;
    header.dwKind = reader.U32();
    header.wSender = reader.U16();
    header.wLength = reader.U16();
    return header;
}

CSessionRecord::CSessionRecord() {
    std::memset(m_data, 0, sizeof(m_data));
}

std::string_view CSessionRecord::GetName() const {
    ByteReader reader(m_data, SESSION_NAME_SIZE);
    return reader.FixedString(SESSION_NAME_SIZE);
}

void CSessionRecord::SetName(std::string_view name) {
    FixedByteWriter writer(m_data, SESSION_NAME_SIZE);
    writer.FixedString(name, SESSION_NAME_SIZE);
}

WORD CSessionRecord::GetSlotCount() const {
    return LoadLE16(m_data + SESSION_SLOTS);
}

void CSessionRecord::SetSlotCount(WORD count) {
    StoreLE16(m_data + SESSION_SLOTS, count);
}

WORD CSessionRecord::GetJoinedCount() const {
    return LoadLE16(m_data + SESSION_JOINED);
}

void CSessionRecord::SetJoinedCount(WORD count) {
    StoreLE16(m_data + SESSION_JOINED, count);
}

DWORD CSessionRecord::GetGameId() const {
    return LoadLE32(m_data + SESSION_GAMEID);
}

void CSessionRecord::SetGameId(DWORD id) {
    StoreLE32(m_data + SESSION_GAMEID, id);
}

void CSessionRecord::SetSettings(const void* settings, BYTE length) {
    m_data[SESSION_SETTINGSLENGTH] = length;
    // The clearing comes before the copy, so `settings` must not point into this record. The
    // longest length, 255, just fills the buffer: 74 + 255 = 329.
    std::memset(m_data + SESSION_SETTINGS, 0, SESSION_RECORD_MAX - SESSION_SETTINGS);
    if (settings && length)
        std::memcpy(m_data + SESSION_SETTINGS, settings, length);
}

bool ReadSessionRecord(const BYTE* data, std::size_t size, CSessionRecord* out) {
    if (!data || !out)
        return false;
    ByteReader reader(data, size);
    if (!reader.Skip(SESSION_SLOTS))
        return false;
    WORD slots = reader.U16();
    WORD joined = reader.U16();
    reader.U32(); // game id
    reader.U8();  // extra bytes per player record
    BYTE settingsLength = reader.U8();
    // With a settings length of 20 the data must hold 74 + 20 = 94 bytes.
    if (!reader.Skip(settingsLength))
        return false; // shorter than the record says
    // Four joined players in two slots are refused here, while the caller's old record is still
    // intact.
    if (slots < 1 || slots > NET_MAX_SLOTS || joined > slots)
        return false;
    std::size_t length = SESSION_RECORD_HEAD + settingsLength;
    // Without this, a short record copied over a longer one would keep the old one's last settings
    // bytes.
    std::memset(out->Data(), 0, SESSION_RECORD_MAX);
    std::memcpy(out->Data(), data, length);
    out->Data()[SESSION_NAME_SIZE - 1] = 0;
    return true;
}

bool ReadCutSessionRecord(const BYTE* data, std::size_t size, CSessionRecord* out, std::size_t* known) {
    if (!data || !out || size < SESSION_RECORD_HEAD)
        return false;
    // The size check above makes this byte readable. For 200 bytes of settings and 256 bytes
    // received, `length` is 274 and `present` is 256, so the last 18 bytes stay zero.
    std::size_t length = SESSION_RECORD_HEAD + data[SESSION_SETTINGSLENGTH];
    std::size_t present = length < size ? length : size;
    // The record as far as it came, with zeros for the rest of its settings.
    BYTE whole[SESSION_RECORD_MAX] = {};
    std::memcpy(whole, data, present);
    // Passing `length` instead of `size` makes the padded record count as complete. It fits in
    // `whole`, as a one-byte settings length cannot take it past SESSION_RECORD_MAX.
    if (!ReadSessionRecord(whole, length, out))
        return false;
    if (known)
        *known = present;
    return true;
}

void GetPlayerName(const BYTE* record, char* out, std::size_t size) {
    if (!out || size == 0)
        return;
    std::string_view name = GetPlayerName(record);
    // One byte is kept for the terminator: with `size` 8, a name of 10 characters is cut to 7.
    std::size_t length = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(out, name.data(), length);
    out[length] = 0;
}

std::string_view GetPlayerName(const BYTE* record) {
    ByteReader reader(record, PLAYER_NAME_SIZE);
    return reader.FixedString(PLAYER_NAME_SIZE);
}

void SetPlayerName(BYTE* record, std::string_view name) {
    FixedByteWriter writer(record, PLAYER_NAME_SIZE);
    writer.FixedString(name, PLAYER_NAME_SIZE);
}

DWORD GetPlayerFlags(const BYTE* record) {
    return LoadLE32(record + PLAYER_FLAGS);
}

void SetPlayerFlags(BYTE* record, DWORD flags) {
    StoreLE32(record + PLAYER_FLAGS, flags);
}

DWORD GetPlayerWorstRoundTrip(const BYTE* record) {
    return LoadLE32(record + PLAYER_WORSTRTT);
}

void SetPlayerWorstRoundTrip(BYTE* record, DWORD ms) {
    StoreLE32(record + PLAYER_WORSTRTT, ms);
}

const BYTE* GetPlayerAddress(const BYTE* record) {
    return record + PLAYER_ADDRESS;
}

WORD GetPlayerAddressFamily(const BYTE* record) {
    return LoadLE16(record + PLAYER_ADDRESS);
}

void SetPlayerAddress(BYTE* record, const BYTE* address) {
    if (address)
        std::memcpy(record + PLAYER_ADDRESS, address, PLAYER_ADDRESS_SIZE);
    else
        std::memset(record + PLAYER_ADDRESS, 0, PLAYER_ADDRESS_SIZE);
}

bool IsKnownAddressFamily(WORD family) {
    return family == 0 || family == NET_FAMILY_INET || family == NET_FAMILY_IPX;
}

bool ReadPlayerRecord(const BYTE* data, std::size_t size, std::size_t recordSize, BYTE* out) {
    // The size test must come before the family test, which reads bytes 24 and 25 of the record.
    if (!data || !out || recordSize < PLAYER_RECORD_HEAD || size != recordSize)
        return false;
    if (!IsKnownAddressFamily(GetPlayerAddressFamily(data)))
        return false;
    std::memcpy(out, data, recordSize);
    out[PLAYER_NAME_SIZE - 1] = 0;
    return true;
}

// Both pointers need 14 readable bytes unless the family is TCP/IP. Family 0 takes the longer
// comparison too, so two cleared addresses count as the same.
bool SameSocketAddress(const BYTE* a, const BYTE* b) {
    WORD family = LoadLE16(a);
    if (family != LoadLE16(b))
        return false;
    // TCP/IP: port and address (the rest is padding); IPX: network, node and
    // socket number.
    std::size_t length = family == NET_FAMILY_INET ? 8 : 14;
    return std::memcmp(a, b, length) == 0;
}

bool SameHostAddress(const BYTE* a, const BYTE* b) {
    WORD family = LoadLE16(a);
    if (family != LoadLE16(b))
        return false;
    // TCP/IP: the address after the port; IPX: network and node before the
    // socket number.
    if (family == NET_FAMILY_INET)
        return std::memcmp(a + 4, b + 4, 4) == 0;
    return std::memcmp(a + 2, b + 2, 10) == 0;
}
