/*
 * Exercises byte-order loads and stores on raw buffers, then the reader and writers that work
 * through a buffer with a position of their own. Values are stored and read back, and single bytes
 * are checked in between, so that a matching mistake in both directions would still show. The
 * reader and the fixed writer keep a failure state, which the tests check by going on after the
 * first refusal.
 */
#include "engine/core/ByteOrder.h"

#include <gtest/gtest.h>

TEST(ByteOrderTest, LoadsAndStoresAreLittleEndianAtAnyAlignment) {
    std::uint8_t buf[11] = {};
    StoreLE16(buf + 1, 0xBEEF);
    StoreLE32(buf + 3, 0x12345678u);
    EXPECT_EQ(buf[1], 0xEF);
    EXPECT_EQ(buf[2], 0xBE);
    EXPECT_EQ(buf[3], 0x78);
    EXPECT_EQ(buf[6], 0x12);
    EXPECT_EQ(LoadLE16(buf + 1), 0xBEEF);
    EXPECT_EQ(LoadLE32(buf + 3), 0x12345678u);
    // Eight bytes from offset 3 end exactly at buf[10], the last of the 11, and overwrite the
    // 32-bit value checked above.
    StoreLE64(buf + 3, 0x0102030405060708ull);
    EXPECT_EQ(LoadLE64(buf + 3), 0x0102030405060708ull);
    EXPECT_EQ(buf[3], 0x08);
    const std::uint8_t big[5] = {0, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(LoadBE16(big + 1), 0x1234);
    std::uint8_t port[2];
    StoreBE16(port, 0xABCD);
    EXPECT_EQ(port[0], 0xAB);
    EXPECT_EQ(LoadBE16(port), 0xABCD);
    EXPECT_EQ(LoadBE24(big + 1), 0x123456u);
    EXPECT_EQ(LoadBE32(big + 1), 0x12345678u);
}

TEST(ByteOrderTest, PixelWidthsLoadAndStoreOnlyTheirBytes) {
    std::uint8_t buf[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    StoreLE24(buf + 1, 0xFF123456u); // the top byte is dropped
    EXPECT_EQ(buf[1], 0x56);
    EXPECT_EQ(buf[3], 0x12);
    EXPECT_EQ(buf[4], 0xAA);
    EXPECT_EQ(LoadLE24(buf + 1), 0x123456u);
    for (int bytes = 1; bytes <= 4; ++bytes) {
        std::uint8_t px[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        StoreLEBytes(px, bytes, 0x44332211u);
        EXPECT_EQ(px[bytes], 0xAA) << bytes;
        // Shifting a 32-bit value by 32 is undefined, so width 4 gets its mask directly. Width 2
        // gives 0xFFFF, so 0x2211 is expected back.
        const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        EXPECT_EQ(LoadLEBytes(px, bytes), 0x44332211u & mask) << bytes;
    }
    std::uint8_t untouched[4] = {1, 2, 3, 4};
    // Widths outside 1 to 4 are ignored: a store leaves the buffer alone and a load gives 0.
    StoreLEBytes(untouched, 5, 0);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(LoadLEBytes(untouched, 0), 0u);
}

TEST(ByteOrderTest, ReaderFailsAtTheEndAndStaysFailed) {
    const std::uint8_t data[] = {1, 0, 2, 0, 0, 0, 0xFF};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.U16(), 1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Remaining(), 1u);
    EXPECT_EQ(r.U16(), 0); // one byte left: fails without reading it
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.U8(), 0); // stays failed
    // A failed reader reports nothing left, although the last byte was never read.
    EXPECT_EQ(r.Remaining(), 0u);
    std::uint8_t out[2] = {9, 9};
    EXPECT_FALSE(r.Bytes(out, 1));
    EXPECT_EQ(out[0], 9);
}

TEST(ByteOrderTest, ReaderSignedFieldsSubRecordsAndFixedStrings) {
    const std::uint8_t data[] = {0xFE, 0xFF, 'a', 'b', 0, 'z', 'x', 'y', 'z', 'w', 7};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.I16(), -2);
    // The field takes all four bytes, but its text ends at the zero, so the 'z' behind it is
    // skipped.
    EXPECT_EQ(r.FixedString(4), "ab");
    EXPECT_EQ(r.FixedString(4), "xyzw"); // no terminator inside the field
    ByteReader sub = r.Sub(1);
    EXPECT_EQ(sub.U8(), 7);
    EXPECT_TRUE(sub.AtEnd());
    EXPECT_TRUE(r.AtEnd());
    // Asking for more than is left fails both the new reader and the one it came from.
    ByteReader bad = r.Sub(1);
    EXPECT_TRUE(bad.Failed());
    EXPECT_TRUE(r.Failed());
}

TEST(ByteOrderTest, WritersRoundTripAndFixedWriterRefusesOverflow) {
    ByteWriter w;
    w.U8(1);
    w.I16(-3);
    w.U32(0xA0B0C0D0u);
    w.FixedString("hello", 4);
    // Patching replaces the two bytes of the -3 in place, so the size stays 1 + 2 + 4 + 4 = 11.
    w.PatchU16(1, 0x0102);
    ASSERT_EQ(w.Size(), 11u);
    ByteReader r(w.Bytes().data(), w.Size());
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U16(), 0x0102);
    EXPECT_EQ(r.U32(), 0xA0B0C0D0u);
    EXPECT_EQ(r.FixedString(4), "hel");

    std::uint8_t block[5] = {};
    FixedByteWriter f(block, sizeof block);
    EXPECT_TRUE(f.U32(0x01020304u));
    // Four of the five bytes are used, so a two-byte write is refused whole and the last byte
    // stays 0.
    EXPECT_FALSE(f.U16(7));
    EXPECT_FALSE(f.Ok());
    EXPECT_EQ(block[4], 0);
}
