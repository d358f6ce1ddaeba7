/*
 * Exercises CLzssFile, which gives random access to data kept as separately stored blocks. The
 * stream has a 14-byte header, with the total at offset 4, the block size at 8 and the code type
 * at 12, then one 4-byte offset per block, then the blocks. Tests build such bytes with the pack
 * writer, wrap them in a test file and read or write through the stream; Flush or the destructor
 * brings changes to that file. With true as its second argument the stream owns the inner file;
 * with false the file outlives it and can be inspected or reopened.
 */
#include "engine/files/LzssFile.h"

#include "engine/core/ByteOrder.h"
#include "tests/engine/files/ArchiveTestFile.h"
#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using packwriter::Bytes;

Bytes MakeStream(const Bytes& data, DWORD blockSize, WORD type) {
    Bytes stream;
    std::string error;
    EXPECT_TRUE(packwriter::BuildLzssStream(data, blockSize, type, &stream, &error)) << error;
    return stream;
}

// The percentage is a chance per turn, not per byte: a noise turn adds one byte, a text turn up to
// 27. At 30, only about two bytes in a hundred are noise; 0 gives text alone and 100 noise alone.
// Equal arguments give equal bytes, which lets a test rebuild its expected data.
Bytes SomeData(std::size_t n, std::uint32_t seed, int noisePercent) {
    std::mt19937 rng(seed);
    Bytes d;
    while (d.size() < n) {
        if (static_cast<int>(rng() % 100) < noisePercent) {
            d.push_back(static_cast<BYTE>(rng()));
        } else {
            const char* text = "UNIT=FOOTMAN;HP=60;ARMOR=2;";
            for (const char* t = text + rng() % 10; *t != 0 && d.size() < n; ++t) {
                d.push_back(static_cast<BYTE>(*t));
            }
        }
    }
    return d;
}

Bytes ReadAll(CFile& f) {
    // The length comes from the stream itself, so a caller that compares the result with its own
    // data checks the total as well.
    Bytes out(f.GetSize());
    DWORD done = 0;
    EXPECT_EQ(f.ReadAt(out.data(), 0, static_cast<DWORD>(out.size()), &done), nullptr);
    EXPECT_EQ(done, out.size());
    return out;
}

TEST(LzssFile, ReadsWhatTheWriterWrote) {
    const WORD types[] = {0xA1, 0xB3, 0xC5};
    const DWORD blockSizes[] = {1, 7, 512, 4096, 65536};
    // The sizes lie around the 512-byte block: 511 is one short block, 512 exactly one, and 513
    // needs a second block for a single byte. A stream of no data must still open.
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 20000};
    for (WORD type : types) {
        for (DWORD bs : blockSizes) {
            for (std::size_t n : sizes) {
                Bytes data = SomeData(n, static_cast<std::uint32_t>(n + bs), 30);
                CLzssFile f(new CArchiveTestFile(MakeStream(data, bs, type)), true);
                ASSERT_TRUE(f.IsOpen());
                EXPECT_EQ(f.GetSize(), n);
                EXPECT_EQ(ReadAll(f), data) << type << " " << bs << " " << n;
            }
        }
    }
}

TEST(LzssFile, EdgeCases) {
    // A block of one byte would take two bytes compressed: it is stored raw.
    Bytes one = MakeStream(Bytes{0x41}, 512, 0xA1);
    // The header takes 14 bytes, the single table entry 4, and the byte itself 1.
    EXPECT_EQ(one.size(), 14u + 4u + 1u);
    EXPECT_EQ(one.back(), 0x41);

    // Noise does not compress: stored raw and read back unchanged.
    Bytes noise = SomeData(1000, 5, 100);
    CArchiveTestFile* inner = new CArchiveTestFile(MakeStream(noise, 1000, 0xC5));
    CLzssFile f(inner, true);
    // A stored length equal to the block's own length is what marks the block as raw.
    EXPECT_EQ(f.GetStoredLength(0), 1000u);
    EXPECT_EQ(ReadAll(f), noise);

    // Reads past the total and across it.
    Bytes buf(10);
    DWORD done = 99;
    // Seek accepts a position past the total and the read there fails, while at exactly 1000 a
    // read with a count succeeds with 0 bytes.
    f.Seek(1001, FILESEEK_BEGIN);
    EXPECT_EQ(f.Read(buf.data(), 1, &done), ERR_FILE_EOF);
    EXPECT_EQ(done, 0u);
    f.Seek(1000, FILESEEK_BEGIN);
    EXPECT_EQ(f.Read(buf.data(), 5, &done), nullptr);
    EXPECT_EQ(done, 0u);
    f.Seek(-4, FILESEEK_END);
    // Four bytes are left. Without a count the short read is refused and the position stays, so
    // the next call, which has a count, still delivers those four.
    EXPECT_EQ(f.Read(buf.data(), 10, nullptr), ERR_FILE_EOF);
    EXPECT_EQ(f.Read(buf.data(), 10, &done), nullptr);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(buf[3], noise[999]);
    // From position 1000, going back 5000 stops at 0.
    f.Seek(-5000, FILESEEK_CURRENT);
    EXPECT_EQ(f.Tell(), 0u);
}

TEST(LzssFile, OnlyTheLowByteOfTheCodeTypeCounts) {
    Bytes data = SomeData(3000, 12, 10);
    Bytes stream = MakeStream(data, 1024, 0xB2);
    // The code type is little-endian, so its low byte 0xB2 at offset 12 stays and this replaces
    // the high one.
    stream[13] = 0x7E;
    CLzssFile f(new CArchiveTestFile(stream), true);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(ReadAll(f), data);
}

TEST(LzssFile, DamagedHeadersLeaveTheStreamClosed) {
    Bytes good = MakeStream(SomeData(3000, 1, 10), 1024, 0xB4);
    ASSERT_TRUE(CLzssFile(new CArchiveTestFile(good), true).IsOpen());
    // Takes the bytes by value, so every case starts from the undamaged stream.
    auto set32 = [](Bytes b, std::size_t at, DWORD v) {
        StoreLE32(b.data() + at, v);
        return b;
    };
    // 3000 bytes in blocks of 1024 make three table entries, at 14, 18 and 22, and the data begins
    // at 26. A first offset of 10 thus points into the header, and 20 in the second entry lies
    // below the first. A total of 0xFFFFFFF0 would need 4194304 entries, a table of 16 MB.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"magic",
         [&] {
             Bytes b = good;
             b[2] = 'Z';
             return b;
         }()},
        {"block size 0", set32(good, 8, 0)},
        {"block size huge", set32(good, 8, 0xFFFFFFFF)},
        {"total needs more table than the file holds", set32(good, 4, 0xFFFFFFF0)},
        {"first offset inside the table", set32(good, 14, 10)},
        {"offsets fall", set32(good, 18, 20)},
        {"offset past the end", set32(good, 22, 100000)},
    };
    for (const Case& c : cases) {
        CLzssFile f(new CArchiveTestFile(c.bytes), true);
        EXPECT_FALSE(f.IsOpen()) << c.what;
        Bytes buf(4);
        EXPECT_NE(f.Read(buf.data(), 4, nullptr), nullptr) << c.what;
    }
    // Cut at every byte of the header and the table.
    for (std::size_t cut = 0; cut < 14 + 12; ++cut) {
        Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(CLzssFile(new CArchiveTestFile(part), true).IsOpen()) << cut;
    }
}

TEST(LzssFile, DamagedBlocksGiveErrors) {
    Bytes data = SomeData(6000, 2, 5);
    Bytes good = MakeStream(data, 2048, 0xC3);
    std::mt19937 rng(3);
    int errors = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        for (int i = 0; i < 4; ++i) {
            // 6000 bytes in blocks of 2048 also make three entries, so the damage starts behind
            // the table and the stream still opens. The mask runs from 1 to 255 and is never 0, so
            // each hit alters its byte.
            const std::size_t at = 26 + rng() % (bad.size() - 26);
            bad[at] ^= static_cast<BYTE>(1 + rng() % 255);
        }
        CLzssFile f(new CArchiveTestFile(bad), true);
        ASSERT_TRUE(f.IsOpen());
        Bytes out(6000);
        DWORD done = 0;
        // Damage can also decode to wrong bytes of the right length, so a round need not fail; the
        // check after the loop asks only that some do.
        if (f.ReadAt(out.data(), 0, 6000, &done) != nullptr) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);
    // Cutting the data makes the last block too short, never an overread.
    for (std::size_t cut = 26; cut < good.size(); cut += 97) {
        Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        CLzssFile f(new CArchiveTestFile(part), true);
        if (f.IsOpen()) {
            Bytes out(6000);
            DWORD done = 0;
            // The result is not looked at: the loop is there to run the decoder on short data,
            // where a read past the end could crash the test.
            f.ReadAt(out.data(), 0, 6000, &done);
        }
    }
}

// A stream cut anywhere is refused or read whole and equal: a block that
// decodes short of its length is damage, never padded with zeros. Text keeps
// every block compressed; the last block of the noise is stored raw, and cut
// it is taken for a compressed one.
TEST(LzssFile, EveryCutPointIsRefusedOrReadWhole) {
    const struct {
        Bytes data;
        DWORD blockSize;
        WORD type;
    } cases[] = {{SomeData(1500, 8, 0), 512, 0xC5},
                 {SomeData(1300, 9, 3), 256, 0xA2},
                 {SomeData(700, 10, 100), 600, 0xB3}};
    for (const auto& c : cases) {
        const Bytes good = MakeStream(c.data, c.blockSize, c.type);
        int refused = 0;
        for (std::size_t cut = 0; cut < good.size(); ++cut) {
            SCOPED_TRACE(cut);
            CLzssFile f(
                new CArchiveTestFile(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
                true);
            // The stream stays closed when the cut takes part of the header or table, or leaves an
            // offset past the end. A stream that opens has lost bytes of its last block only, and
            // that must show on reading.
            if (!f.IsOpen()) {
                ++refused;
                continue;
            }
            ASSERT_EQ(f.GetSize(), c.data.size());
            Bytes out(c.data.size());
            DWORD done = 0;
            const TError err = f.ReadAt(out.data(), 0, static_cast<DWORD>(out.size()), &done);
            // CheckBlocks has to agree with the read and name the damaged block; 99 is no block
            // number in these streams.
            DWORD bad = 99;
            const TError check = f.CheckBlocks(&bad);
            if (err != nullptr) {
                ++refused;
                EXPECT_EQ(err, ERR_INVALIDFORMAT);
                EXPECT_EQ(check, ERR_INVALIDFORMAT);
                EXPECT_EQ(bad, f.GetBlockCount() - 1); // only the last block can be cut
                EXPECT_LT(done, c.data.size());
                // The damaged block stays damaged when read again.
                BYTE byte = 0;
                // The last byte lies in the damaged block. If the failed decode left its buffer
                // behind as a good block, this second read would succeed.
                EXPECT_EQ(f.ReadAt(&byte, static_cast<DWORD>(c.data.size() - 1), 1, &done),
                          ERR_INVALIDFORMAT);
            } else {
                EXPECT_EQ(check, nullptr);
                EXPECT_EQ(out, c.data);
            }
        }
        // Only the whole stream reads.
        EXPECT_EQ(refused, static_cast<int>(good.size())) << c.blockSize;
    }
}

TEST(LzssFile, ABlockThatDecodesShortOrLongOrIsStoredLongIsRefused) {
    const Bytes data = SomeData(1900, 11, 2);
    const Bytes good = MakeStream(data, 1000, 0xB4);
    {
        CLzssFile f(new CArchiveTestFile(good), true);
        ASSERT_EQ(f.CheckBlocks(), nullptr);
        ASSERT_LT(f.GetStoredLength(1), 1000u);
    }
    const Bytes noise = SomeData(1100, 12, 100);
    // Changes the total and nothing else. 1900 bytes in blocks of 1000 leave 900 for the second
    // block; totals of 1901, 1899 and 1500 claim 901, 899 or 500 for it, while the table and the
    // blocks stay as they were.
    auto withTotal = [&](DWORD total) {
        Bytes b = good;
        StoreLE32(b.data() + 4, total);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        DWORD badBlock;
        const Bytes* data;
    } cases[] = {
        // The same two blocks claim more or less than they hold: the last
        // block decodes short of, or past, what the total leaves it.
        {"total one more", withTotal(1901), 1, &data},
        {"total one less", withTotal(1899), 1, &data},
        {"total within the last block", withTotal(1500), 1, &data},
        // A last block stored longer than its length.
        {"stored longer",
         [&] {
             // 1100 bytes of noise end in a raw block of 100 bytes. With the total set to 1050
             // that block should hold 50, fewer than are stored.
             Bytes b = MakeStream(noise, 1000, 0xB4);
             StoreLE32(b.data() + 4, 1050);
             return b;
         }(),
         1, &noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLzssFile f(new CArchiveTestFile(c.bytes), true);
        ASSERT_TRUE(f.IsOpen());
        DWORD bad = 99;
        EXPECT_EQ(f.CheckBlocks(&bad), ERR_INVALIDFORMAT);
        EXPECT_EQ(bad, c.badBlock);
        Bytes out(f.GetSize());
        DWORD done = 0;
        EXPECT_EQ(f.ReadAt(out.data(), 0, f.GetSize(), &done), ERR_INVALIDFORMAT);
        // The first block is whole and reads.
        EXPECT_EQ(f.ReadAt(out.data(), 0, 1000, &done), nullptr);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, c.data->begin()));
    }
}

// A write far past the end stores every block it passes over, as zeros: the
// stream reopens whole.
TEST(LzssFile, AWritePastTheEndStoresTheBlocksBetween) {
    CArchiveTestFile* inner = new CArchiveTestFile(MakeStream(SomeData(100, 13, 0), 256, 0xC5));
    {
        CLzssFile f(inner, false);
        const BYTE byte = 0x5A;
        DWORD done = 0;
        // A size of 5001 in blocks of 256 makes 20 blocks where there was one. Those in between
        // hold only zeros, yet each needs stored bytes, since a block with none would decode
        // short.
        ASSERT_EQ(f.WriteAt(&byte, 5000, 1, &done), nullptr);
        EXPECT_EQ(f.CheckBlocks(), nullptr);
    }
    // The first stream wrote its changes when its scope ended. It did not own the file, so this
    // one can take it over.
    CLzssFile again(inner, true);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.CheckBlocks(), nullptr);
    for (DWORD i = 0; i < again.GetBlockCount(); ++i)
        EXPECT_GT(again.GetStoredLength(i), 0u) << i;
    Bytes expect = SomeData(100, 13, 0);
    expect.resize(5001, 0);
    expect[5000] = 0x5A;
    EXPECT_EQ(ReadAll(again), expect);
}

// Random reads and writes through the stream, checked against a plain copy,
// then flushed, reopened and read whole.
TEST(LzssFile, RandomReadsAndWritesRoundTrip) {
    const struct {
        DWORD blockSize;
        WORD type;
        std::size_t initial;
    } cases[] = {{512, 0xA1, 0}, {512, 0xC5, 5000}, {1000, 0xB2, 12345}, {4096, 0xA5, 30000}, {3, 0xB3, 100}};
    for (const auto& c : cases) {
        std::mt19937 rng(static_cast<std::uint32_t>(c.blockSize * 31 + c.type));
        // The plain vector goes through the same changes as the stream and supplies the expected
        // bytes and, after every step, the expected size.
        Bytes model = SomeData(c.initial, 9, 20);
        CArchiveTestFile* inner = new CArchiveTestFile(MakeStream(model, c.blockSize, c.type));
        {
            CLzssFile f(inner, false);
            ASSERT_TRUE(f.IsOpen());
            for (int step = 0; step < 200; ++step) {
                const DWORD size = static_cast<DWORD>(model.size());
                // Of ten numbers, five write, four read, and the last is split between truncating
                // and flushing. An empty stream has nothing to cut, so it flushes.
                const int what = static_cast<int>(rng() % 10);
                if (what < 5) {
                    // Writes: inside, across the end, past the end; compressible or noise.
                    const DWORD at = static_cast<DWORD>(rng() % (size + 700));
                    const DWORD len = 1 + static_cast<DWORD>(rng() % 3000);
                    Bytes chunk = SomeData(len, static_cast<std::uint32_t>(rng()), rng() % 2 ? 100 : 5);
                    ASSERT_EQ(f.Seek(static_cast<LONG>(at), FILESEEK_BEGIN), nullptr);
                    DWORD done = 0;
                    ASSERT_EQ(f.Write(chunk.data(), len, &done), nullptr);
                    ASSERT_EQ(done, len);
                    if (at + len > model.size()) {
                        model.resize(at + len, 0);
                    }
                    std::copy(chunk.begin(), chunk.end(), model.begin() + at);
                } else if (what < 9) {
                    const DWORD at = size == 0 ? 0 : static_cast<DWORD>(rng() % size);
                    const DWORD len = static_cast<DWORD>(rng() % 4000);
                    Bytes got(len);
                    DWORD done = 0;
                    ASSERT_EQ(f.ReadAt(got.data(), at, len, &done), nullptr);
                    // A read that crosses the end succeeds and returns the shorter count.
                    const DWORD expect = std::min<DWORD>(len, size - at);
                    ASSERT_EQ(done, expect);
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expect, model.begin() + at)) << step;
                } else if (rng() % 2 == 0 && size > 0) {
                    const DWORD at = static_cast<DWORD>(rng() % size);
                    f.Seek(static_cast<LONG>(at), FILESEEK_BEGIN);
                    // Truncate cuts at the current position, hence the seek before it.
                    ASSERT_EQ(f.Truncate(), nullptr);
                    model.resize(at);
                } else {
                    ASSERT_EQ(f.Flush(), nullptr);
                }
                ASSERT_EQ(f.GetSize(), model.size());
            }
        }
        // The destructor flushed: a fresh stream over the same bytes holds the model.
        CLzssFile again(inner, true);
        ASSERT_TRUE(again.IsOpen());
        EXPECT_EQ(ReadAll(again), model) << c.blockSize;
        // Header, table and blocks must account for every byte in the file. Blocks change their
        // stored length when rewritten, and each new block makes the table 4 bytes longer, so
        // leftovers or gaps from such moves would show here.
        EXPECT_EQ(
            inner->Data().size(), 14 + 4ull * again.GetBlockCount() + [&] {
                std::size_t s = 0;
                for (DWORD i = 0; i < again.GetBlockCount(); ++i) {
                    s += again.GetStoredLength(i);
                }
                return s;
            }());
    }
}

TEST(LzssFile, RewrittenStreamMatchesTheWriter) {
    // Writing everything through an empty stream gives the bytes the writer
    // makes for the same data: both store each block the same way.
    Bytes data = SomeData(10000, 4, 15);
    // The stream starts without data, so every block and table entry compared below comes from its
    // own writing.
    CArchiveTestFile* inner = new CArchiveTestFile(MakeStream({}, 1024, 0xB4));
    {
        CLzssFile f(inner, false);
        DWORD done = 0;
        ASSERT_EQ(f.Write(data.data(), static_cast<DWORD>(data.size()), &done), nullptr);
    }
    // This has to wait for the scope above to end, because the destructor writes out what is still
    // pending.
    EXPECT_EQ(inner->Data(), MakeStream(data, 1024, 0xB4));
    delete inner;
}

TEST(LzssFile, FailingInnerWritesAreReported) {
    Bytes data = SomeData(5000, 6, 10);
    CArchiveTestFile* inner = new CArchiveTestFile(MakeStream(data, 512, 0xA3));
    CLzssFile f(inner, true);
    Bytes noise = SomeData(600, 7, 100);
    DWORD done = 0;
    // Bytes 100 to 699 cover parts of blocks 0 and 1, so the old bytes around them must be kept
    // when those blocks are stored anew.
    ASSERT_EQ(f.WriteAt(noise.data(), 100, 600, &done), nullptr);
    inner->SetFailWrites(true);
    EXPECT_NE(f.Flush(), nullptr);
    inner->SetFailWrites(false);
    // A failed flush must not drop the changes: this retry has to write them, and the read below
    // must find the new bytes as well as the untouched ones.
    EXPECT_EQ(f.Flush(), nullptr);
    std::copy(noise.begin(), noise.end(), data.begin() + 100);
    EXPECT_EQ(ReadAll(f), data);
}

} // namespace
