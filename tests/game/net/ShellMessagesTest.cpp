// The wire formats of the game shell: header, session record and player
// record, byte by byte, and their readers against hostile input.
#include "game/net/ShellMessages.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetFuzz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes of each number differ where possible, so a swapped order shows: 0x01020305 must come
// out as 05 03 02 01. The four bytes of the kind are followed by two for the sender and two for
// the length, and the same eight bytes are then read back.
TEST(ShellMessagesTest, TheHeaderIsKindSenderAndLengthLittleEndian) {
    BYTE bytes[NETMSG_HEADER_SIZE];
    StoreNetMsgHeader(tagNetMsgHeader{0x01020305u, 0xFFFF, 0x0102}, bytes);
    const BYTE expected[] = {0x05, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    tagNetMsgHeader header = LoadNetMsgHeader(expected);
    EXPECT_EQ(header.dwKind, 0x01020305u);
    EXPECT_EQ(header.wSender, 0xFFFF);
    EXPECT_EQ(header.wLength, 0x0102);
}

// Builds a session record by hand, without the setters under test: name in bytes 0 to 63, slots at
// 64, joined at 66, game id at 68, extra bytes per player at 72, settings length at 73, settings
// from 74. A nonzero total replaces the natural size, which gives records with bytes after them or
// with too few.
std::vector<BYTE> SessionBytes(WORD slots, WORD joined, BYTE settingsLength, std::size_t total = 0) {
    std::vector<BYTE> bytes(total ? total : 74 + settingsLength, 0);
    std::memcpy(bytes.data(), "Field", 5);
    StoreLE16(bytes.data() + 64, slots);
    StoreLE16(bytes.data() + 66, joined);
    StoreLE32(bytes.data() + 68, 0xABCD0021u);
    bytes[72] = 5;
    bytes[73] = settingsLength;
    // Each settings byte holds its own offset, wrapped at 256, so a shifted copy is noticed. The
    // second bound keeps the loop inside a buffer made shorter than the stated settings.
    for (std::size_t i = 74; i < 74u + settingsLength && i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

TEST(ShellMessagesTest, TheSessionRecordIsKeptInItsWireForm) {
    CSessionRecord record;
    record.SetName("Field");
    record.SetSlotCount(8);
    record.SetJoinedCount(3);
    record.SetGameId(0xABCD0021u);
    record.SetExtraBytes(5);
    std::vector<BYTE> settings(12);
    // Starts at 74 because SessionBytes fills each settings byte with its offset in the record.
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<BYTE>(74 + i);
    record.SetSettings(settings.data(), 12);
    std::vector<BYTE> expected = SessionBytes(8, 3, 12);
    ASSERT_EQ(record.Size(), expected.size());
    EXPECT_EQ(std::memcmp(record.Data(), expected.data(), expected.size()), 0);
    // 40 fixed bytes plus the 5 extra bytes set above.
    EXPECT_EQ(record.GetPlayerRecordSize(), 45u);

    // A name that fills the field is cut so that its terminator fits.
    record.SetName(std::string(100, 'x'));
    EXPECT_EQ(record.GetName().size(), 63u);
    EXPECT_EQ(record.Data()[63], 0);
}

TEST(ShellMessagesTest, ReceivedSessionRecordsAreCheckedBeforeTheyAreTaken) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool taken;
    };
    // With no settings the record is just its 74-byte head, and all 64 name bytes are filled. The
    // reader takes it but must put a terminator in byte 63.
    std::vector<BYTE> unterminated = SessionBytes(4, 1, 0);
    std::memset(unterminated.data(), 'n', 64);
    // The slot count must be 1 to 16, and the joined count may equal it but not exceed it. The
    // last case states 200 settings bytes, so it needs 274 bytes and gets 273.
    const Case cases[] = {
        {"valid", SessionBytes(8, 8, 216), true},
        {"valid, with bytes after it", SessionBytes(2, 1, 10, 329), true},
        {"no settings", SessionBytes(1, 0, 0), true},
        {"unterminated name", unterminated, true},
        {"shorter than its head", std::vector<BYTE>(73, 1), false},
        {"no slots", SessionBytes(0, 0, 0), false},
        {"nine slots", SessionBytes(9, 1, 0), true},
        {"sixteen slots", SessionBytes(16, 16, 0), true},
        {"seventeen slots", SessionBytes(17, 1, 0), false},
        {"65535 slots", SessionBytes(0xFFFF, 1, 0), false},
        {"more joined than slots", SessionBytes(4, 5, 0), false},
        {"settings past the end", SessionBytes(4, 1, 200, 273), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSessionRecord record;
        // A marker name, to show that a refused record leaves the target's name as it was.
        record.SetName("untouched");
        bool taken = ReadSessionRecord(c.bytes.data(), c.bytes.size(), &record);
        EXPECT_EQ(taken, c.taken);
        if (!taken) {
            EXPECT_EQ(record.GetName(), "untouched");
            continue;
        }
        // The comparison starts after the name, since the reader may have changed the name's last
        // byte to end it.
        EXPECT_EQ(std::memcmp(record.Data() + 64, c.bytes.data() + 64, record.Size() - 64), 0);
        EXPECT_LT(record.GetName().size(), 64u);
        EXPECT_EQ(record.Data()[63], 0);
        for (std::size_t i = record.Size(); i < SESSION_RECORD_MAX; ++i)
            ASSERT_EQ(record.Data()[i], 0) << i;
    }
}

TEST(ShellMessagesTest, ACutSessionRecordKeepsItsHeadAndReadsTheRestAsZero) {
    // The whole record is 74 + 216 = 290 bytes, but the reader below is given only the first 256.
    std::vector<BYTE> whole = SessionBytes(8, 2, 216);
    CSessionRecord record;
    std::size_t known = 0;
    ASSERT_TRUE(ReadCutSessionRecord(whole.data(), 256, &record, &known));
    EXPECT_EQ(known, 256u);
    // The size follows the stated settings length, not the number of bytes that came, so callers
    // need the known count to tell real settings from zeros.
    EXPECT_EQ(record.Size(), 290u);
    EXPECT_EQ(std::memcmp(record.Data(), whole.data(), 256), 0);
    for (std::size_t i = 256; i < SESSION_RECORD_MAX; ++i)
        ASSERT_EQ(record.Data()[i], 0) << i;

    std::vector<BYTE> small = SessionBytes(4, 1, 20);
    small.resize(256, 0xAA); // what follows a short record is not the record's
    ASSERT_TRUE(ReadCutSessionRecord(small.data(), 256, &record, &known));
    EXPECT_EQ(known, 94u);
    // The record is reused from the read above, which left the value 94 here, so a zero shows that
    // neither old contents nor the 0xAA filler remain.
    EXPECT_EQ(record.Data()[94], 0);

    std::vector<BYTE> bad = SessionBytes(0, 0, 216);
    EXPECT_FALSE(ReadCutSessionRecord(bad.data(), 256, &record, &known));
    // 73 bytes is one short of the fixed head, which must be complete even in a cut record.
    EXPECT_FALSE(ReadCutSessionRecord(whole.data(), 73, &record, &known));
}

TEST(ShellMessagesTest, PlayerRecordsHoldNameFlagsRoundTripAddressAndExtraBytes) {
    // 16 bytes of name, 4 of flags, 4 of round trip, 16 of address and 5 extra bytes make 45.
    std::vector<BYTE> record(45, 0);
    SetPlayerName(record.data(), "A very long player name");
    SetPlayerFlags(record.data(), PLAYERFLAG_HOST | PLAYERFLAG_COMPUTER);
    SetPlayerWorstRoundTrip(record.data(), 0x01020304u);
    BYTE address[16] = {2, 0, 0x9D, 0xFC, 127, 0, 0, 1};
    SetPlayerAddress(record.data(), address);
    record[40] = 1;
    record[44] = 4;
    EXPECT_EQ(GetPlayerName(record.data()), "A very long pla");
    EXPECT_EQ(record[15], 0);
    EXPECT_EQ(LoadLE32(record.data() + 16), 3u);
    EXPECT_EQ(LoadLE32(record.data() + 20), 0x01020304u);
    EXPECT_EQ(std::memcmp(record.data() + 24, address, 16), 0);
    EXPECT_EQ(GetPlayerAddressFamily(record.data()), 2);
    char shortName[4];
    // The copy is cut to the caller's buffer: four bytes hold three characters and the terminator.
    GetPlayerName(record.data(), shortName, sizeof(shortName));
    EXPECT_STREQ(shortName, "A v");
}

TEST(ShellMessagesTest, ReceivedPlayerRecordsAreCheckedBeforeTheyAreTaken) {
    auto recordWith = [](WORD family, std::size_t size) {
        std::vector<BYTE> record(size, 0);
        std::memset(record.data(), 'z', 16); // no terminator
        StoreLE16(record.data() + 24, family);
        return record;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool taken;
    };
    // Unlike a session record, a player record must have exactly the expected length: 44 and 46
    // bytes are both refused where 45 is due.
    const Case cases[] = {
        {"address not known yet", recordWith(0, 45), true}, {"TCP/IP address", recordWith(2, 45), true},
        {"IPX address", recordWith(6, 45), true},           {"unknown family", recordWith(7, 45), false},
        {"family 0xFFFF", recordWith(0xFFFF, 45), false},   {"one byte short", recordWith(2, 44), false},
        {"one byte long", recordWith(2, 46), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0xEE filling reveals any write to the output when the record is refused.
        std::vector<BYTE> out(45, 0xEE);
        bool taken = ReadPlayerRecord(c.bytes.data(), c.bytes.size(), 45, out.data());
        EXPECT_EQ(taken, c.taken);
        if (taken) {
            EXPECT_EQ(GetPlayerName(out.data()), std::string(15, 'z'));
            // Only the name may be altered; the 29 bytes from 16 to 44 must arrive unchanged.
            EXPECT_EQ(std::memcmp(out.data() + 16, c.bytes.data() + 16, 29), 0);
        } else {
            EXPECT_EQ(out, std::vector<BYTE>(45, 0xEE));
        }
    }
}

TEST(ShellMessagesTest, SocketAddressesCompareByFamilyPortAndAddress) {
    BYTE a[16] = {2, 0, 0x9D, 0xFC, 127, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9};
    BYTE b[16] = {2, 0, 0x9D, 0xFC, 127, 0, 0, 1};
    EXPECT_TRUE(SameSocketAddress(a, b)); // the padding does not count
    b[3] = 0xFD;
    EXPECT_FALSE(SameSocketAddress(a, b));
    // Each changed byte is put back before the next one changes, so every comparison differs in
    // one field only: port, then address, then family.
    b[3] = 0xFC;
    b[7] = 2;
    EXPECT_FALSE(SameSocketAddress(a, b));
    b[7] = 1;
    b[0] = 6;
    EXPECT_FALSE(SameSocketAddress(a, b));
}

TEST(ShellMessagesTest, TheRecordFuzzEntriesHoldOnSamples) {
    // Every input goes to all three entries, whatever format it was built for. They range from
    // empty, through one byte short of a session head, to 74 + 255 = 329 bytes, the longest record
    // a one-byte settings length can state, and 400 bytes of 0x01, which read as 257 slots.
    std::vector<std::vector<BYTE>> inputs = {
        {},
        std::vector<BYTE>(73, 0xFF),
        SessionBytes(8, 8, 216),
        SessionBytes(9, 1, 0),
        SessionBytes(3, 1, 255, 329),
        std::vector<BYTE>(400, 0x01),
    };
    for (const std::vector<BYTE>& input : inputs) {
        EXPECT_EQ(FuzzSessionRecord(input.data(), input.size()), 0);
        EXPECT_EQ(FuzzPlayerRecord(input.data(), input.size()), 0);
        EXPECT_EQ(FuzzLobbyList(input.data(), input.size()), 0);
    }
}

} // namespace
