// The coder's output on the kinds of data the speed bench compresses, against
// digests taken from the plain coder: its speed-ups must leave every byte as
// it was, and the decoder must give the input back.
#include "engine/files/Lzss.h"
#include "tests/support/SampleBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each sample is cut into 16 blocks of 16384 bytes, and the digests hold for this cut only.
constexpr std::size_t kSize = 256 * 1024;
constexpr std::uint32_t kBlock = 16384;

// Folds the bytes in one after another, so their order counts, and takes h from the caller so that
// a run of blocks gives one digest.
std::uint64_t Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace

TEST(LzssDigests, BenchDataCompressAsBefore) {
    struct Case {
        const char* name;
        Bytes (*make)(std::size_t);
        std::uint16_t codeType;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"game-like", &samplebytes::GameLike, 0xC5, 0x721c1f289d70860bull},
        {"game-like", &samplebytes::GameLike, 0xA1, 0xc906d44e091f72f2ull},
        {"game-like", &samplebytes::GameLike, 0xB3, 0x6b8b62b28c5bd99bull},
        {"gradients", &samplebytes::Gradients, 0xC5, 0xb1ef18b317d31d25ull},
        {"runs", &samplebytes::Runs, 0xC5, 0x4b06728b0d18dca9ull},
        {"noise", &samplebytes::Noise, 0xC5, 0xdd2327a27dfc380cull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " type 0x" << std::hex << c.codeType);
        const Bytes data = c.make(kSize);
        std::uint64_t h = 14695981039346656037ull;
        // Leaves room for a block that grows when packed: 16384 + 2048 + 2 bytes.
        Bytes packed(kBlock + kBlock / 8 + 2);
        Bytes unpacked(kBlock);
        for (std::size_t at = 0; at < data.size(); at += kBlock) {
            // The room goes in and the packed length comes out, so this is set again for every
            // block.
            std::uint32_t size = static_cast<std::uint32_t>(packed.size());
            ASSERT_EQ(LzssCompress(data.data() + at, kBlock, packed.data(), &size, c.codeType), nullptr)
                << at;
            // Only the packed bytes are mixed in; what lies behind them may be left from an
            // earlier block.
            h = Mix(h, packed.data(), size);
            std::uint32_t back = kBlock;
            ASSERT_EQ(LzssDecompress(packed.data(), size, unpacked.data(), &back, c.codeType), nullptr) << at;
            ASSERT_EQ(back, kBlock) << at;
            ASSERT_EQ(std::memcmp(unpacked.data(), data.data() + at, kBlock), 0) << at;
        }
        // Each block has passed its round trip by now, so a mismatch here means other packed bytes
        // that still decode correctly.
        EXPECT_EQ(h, c.digest) << std::hex << "0x" << h;
    }
}
