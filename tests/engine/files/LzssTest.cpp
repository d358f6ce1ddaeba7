#include "engine/files/Lzss.h"

#include "engine/core/ByteOrder.h"
#include "tests/engine/files/LzssReference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint16_t kAllTypes[] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xB1, 0xB2, 0xB3,
                                   0xB4, 0xB5, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5};

Bytes Compress(const Bytes& in, std::uint16_t type, TError* err = nullptr) {
    Bytes out(in.size() + in.size() / 8 + 2);
    std::uint32_t size = static_cast<std::uint32_t>(out.size());
    TError e = LzssCompress(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &size, type);
    if (err != nullptr) {
        *err = e;
    }
    if (e != nullptr) {
        return {};
    }
    out.resize(size);
    return out;
}

Bytes Decompress(const Bytes& in, std::uint32_t capacity, std::uint16_t type, TError* err) {
    Bytes out(capacity);
    std::uint32_t size = capacity;
    *err = LzssDecompress(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &size, type);
    if (*err != nullptr) {
        return {};
    }
    out.resize(size);
    return out;
}

// Data with repeats at every distance the windows reach, runs and noise.
Bytes StructuredData(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes d;
    const char* words[] = {"QUOR", "PEASANT", "FOOTMAN", "GOLD MINE", "\\DATA\\UNITS.TXT", "=1,2,3\r\n"};
    while (d.size() < n) {
        switch (rng() % 5) {
        case 0: {
            const char* w = words[rng() % 6];
            while (*w != 0) {
                d.push_back(static_cast<std::uint8_t>(*w++));
            }
            break;
        }
        case 1:
            d.insert(d.end(), rng() % 70, static_cast<std::uint8_t>(rng()));
            break;
        case 2:
            if (!d.empty()) {
                std::size_t dist = 1 + rng() % std::min<std::size_t>(d.size(), 5000);
                std::size_t len = rng() % 40;
                for (std::size_t i = 0; i < len; ++i) {
                    d.push_back(d[d.size() - dist]);
                }
            }
            break;
        default:
            d.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    d.resize(n);
    return d;
}

TEST(Lzss, TenLettersAGiveTheKnownBits) {
    Bytes in(10, 'A');
    Bytes out = Compress(in, 0xA1);
    EXPECT_EQ(out, (Bytes{0xA0, 0xBF, 0xFB, 0xFF, 0xBF, 0xF8}));
    TError err = nullptr;
    EXPECT_EQ(Decompress(out, 10, 0xA1, &err), in);
    EXPECT_EQ(err, nullptr);
}

TEST(Lzss, EdgeCases) {
    // One byte: a 9-bit literal in 2 bytes.
    EXPECT_EQ(Compress(Bytes{0x41}, 0xC5), (Bytes{0xA0, 0x80}));

    // Empty input decodes to nothing whatever the code type.
    for (std::uint16_t type : {0x00, 0xA6, 0xC3, 0xFFFF}) {
        std::uint32_t size = 5;
        EXPECT_EQ(LzssDecompress(nullptr, 0, nullptr, &size, type), nullptr);
        EXPECT_EQ(size, 0u);
    }

    // A 1-byte destination cannot hold the first literal.
    std::uint8_t one = 0xEE;
    std::uint32_t size = 1;
    Bytes in(10, 'A');
    EXPECT_EQ(LzssCompress(in.data(), 10, &one, &size, 0xA1), ERR_BUFFERTOOSMALL);

    // A destination of exactly the compressed length is enough.
    Bytes exact(6);
    size = 6;
    EXPECT_EQ(LzssCompress(in.data(), 10, exact.data(), &size, 0xA1), nullptr);
    EXPECT_EQ(size, 6u);
    size = 5;
    EXPECT_EQ(LzssCompress(in.data(), 10, exact.data(), &size, 0xA1), ERR_BUFFERTOOSMALL);
}

TEST(Lzss, CodeTypes) {
    const std::uint16_t bad[] = {0xA0, 0xA6, 0x91, 0xD1, 0x00, 0xFF, 0x1A1};
    Bytes in{1, 2, 3};
    Bytes buf(16);
    for (std::uint16_t type : bad) {
        std::uint32_t size = 16;
        EXPECT_EQ(LzssDecompress(in.data(), 3, buf.data(), &size, type), ERR_NOSUCHBITLENGTHS) << type;
        size = 16;
        EXPECT_EQ(LzssCompress(in.data(), 3, buf.data(), &size, type), ERR_NOSUCHBITLENGTHS) << type;
    }
    for (std::uint16_t type : kAllTypes) {
        EXPECT_TRUE(LzssIsValidCodeType(type));
    }
}

TEST(Lzss, RoundTripsThroughEveryCodeType) {
    std::mt19937 rng(7);
    std::vector<Bytes> inputs;
    inputs.push_back(StructuredData(70000, 1));
    inputs.push_back(StructuredData(4097, 2));
    Bytes noise(3000);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(rng());
    }
    inputs.push_back(noise);
    inputs.push_back(Bytes(9000, 0));
    Bytes two{0x11, 0x11};
    inputs.push_back(two);
    for (const Bytes& in : inputs) {
        for (std::uint16_t type : kAllTypes) {
            TError err = nullptr;
            Bytes packed = Compress(in, type, &err);
            ASSERT_EQ(err, nullptr) << type;
            Bytes back = Decompress(packed, static_cast<std::uint32_t>(in.size()), type, &err);
            ASSERT_EQ(err, nullptr) << type;
            EXPECT_EQ(back, in) << "type " << type << " size " << in.size();
        }
    }
}

TEST(Lzss, CompressionIsDeterministicAndShrinksRepeats) {
    Bytes in = StructuredData(20000, 3);
    Bytes a = Compress(in, 0xC4);
    Bytes b = Compress(in, 0xC4);
    EXPECT_EQ(a, b);
    EXPECT_LT(a.size(), in.size());
    Bytes zeros(4096, 0);
    // Runs compress to about (1 + 12 + 5) bits per 33 bytes.
    EXPECT_LT(Compress(zeros, 0xC5).size(), 300u);
}

// A second encoder of the same code written from its definition: the search
// tree holds, for every distinct key of the window, its latest position; a
// full-key match takes that position, otherwise the neighbour in key order
// with the longer common prefix (the lower one on a tie). The data ends in
// bytes that occur nowhere else, so every key compared has the full length.
Bytes ReferenceCompress(const Bytes& in, int w, int l) {
    const std::size_t ring = (std::size_t{1} << w) - 1;
    const std::size_t longest = (std::size_t{1} << l) + 1;
    std::map<Bytes, std::size_t> tree;
    std::vector<bool> bits;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits.push_back(((v >> i) & 1) != 0);
        }
    };
    auto key = [&](std::size_t p) {
        return Bytes(in.begin() + static_cast<std::ptrdiff_t>(p),
                     in.begin() + static_cast<std::ptrdiff_t>(std::min(in.size(), p + longest)));
    };
    auto common = [](const Bytes& a, const Bytes& b) {
        std::size_t n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n]) {
            ++n;
        }
        return n;
    };
    auto enter = [&](std::size_t q) {
        if (q >= ring) {
            auto old = tree.find(key(q - ring));
            if (old != tree.end() && old->second == q - ring) {
                tree.erase(old);
            }
        }
        tree[key(q)] = q;
    };
    put(0x100u | in[0], 9);
    tree[key(0)] = 0;
    std::size_t p = 1;
    while (p < in.size()) {
        const Bytes k = key(p);
        std::size_t len = 0;
        std::size_t from = 0;
        auto hit = tree.lower_bound(k);
        if (hit != tree.end() && hit->first == k) {
            len = k.size();
            from = hit->second;
        } else {
            std::size_t lowerCount = 0;
            std::size_t upperCount = 0;
            if (hit != tree.begin()) {
                lowerCount = common(k, std::prev(hit)->first);
            }
            if (hit != tree.end()) {
                upperCount = common(k, hit->first);
            }
            if (upperCount > lowerCount) {
                len = upperCount;
                from = hit->second;
            } else if (hit != tree.begin()) {
                len = lowerCount;
                from = std::prev(hit)->second;
            }
        }
        if (len >= 2) {
            put(0, 1);
            put(static_cast<std::uint32_t>((std::size_t{1} << w) - (p - from)), w);
            put(static_cast<std::uint32_t>(len - 2), l);
        } else {
            put(0x100u | in[p], 9);
            len = 1;
        }
        for (std::size_t i = 0; i < len; ++i) {
            enter(p + i);
        }
        p += len;
    }
    Bytes out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i]) {
            out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
        }
    }
    return out;
}

TEST(Lzss, OutputMatchesTheReferenceEncoder) {
    std::mt19937 rng(21);
    for (std::uint16_t type : {0xA1, 0xA3, 0xA5, 0xB2, 0xC5}) {
        for (int alphabet : {2, 4, 30}) {
            Bytes in;
            while (in.size() < 12000) {
                if (rng() % 4 == 0 && in.size() > 50) {
                    // Copies from the recent past, some older than the window.
                    const std::size_t dist = 1 + rng() % std::min<std::size_t>(in.size(), 5000);
                    for (std::size_t i = 0, n = 3 + rng() % 40; i < n; ++i) {
                        in.push_back(in[in.size() - dist]);
                    }
                } else {
                    in.push_back(static_cast<std::uint8_t>('a' + rng() % alphabet));
                }
            }
            for (int i = 0; i < 40; ++i) {
                in.push_back(static_cast<std::uint8_t>(200 + i));
            }
            EXPECT_EQ(Compress(in, type), ReferenceCompress(in, type >> 4, type & 15))
                << "type " << type << " alphabet " << alphabet;
        }
    }
}

// Inputs of the kinds the archives hold, each about `n` bytes.
std::vector<std::pair<const char*, Bytes>> ArchiveLikeInputs(std::size_t n) {
    std::mt19937 rng(99);
    std::vector<std::pair<const char*, Bytes>> inputs;

    Bytes text;
    const char* keys[] = {"class", "image", "cost", "fog_range", "sound_select", "displayname"};
    while (text.size() < n) {
        char line[80];
        const int len = std::snprintf(line, sizeof line, "%s=%u,%ug ; item %u\r\n", keys[rng() % 6],
                                      static_cast<unsigned>(rng() % 300), static_cast<unsigned>(rng() % 9),
                                      static_cast<unsigned>(rng() % 50));
        text.insert(text.end(), line, line + len);
    }
    inputs.emplace_back("text", text);

    // An 8-bit picture: gradients, flat shapes and some noise.
    Bytes picture;
    for (std::size_t y = 0; picture.size() < n; ++y) {
        for (std::size_t x = 0; x < 96; ++x) {
            std::uint8_t v = static_cast<std::uint8_t>((x + y) / 2);
            if (x > 30 && x < 60 && y % 40 < 20) {
                v = 17;
            }
            if (rng() % 23 == 0) {
                v = static_cast<std::uint8_t>(rng());
            }
            picture.push_back(v);
        }
    }
    inputs.emplace_back("picture", picture);

    // A 16-bit 5-5-5 picture with smooth shading.
    Bytes shaded;
    for (std::size_t i = 0; shaded.size() < n; ++i) {
        const unsigned x = static_cast<unsigned>(i % 64);
        const unsigned y = static_cast<unsigned>(i / 64);
        const std::uint16_t pixel = static_cast<std::uint16_t>(((x / 2) << 10) | (((y / 3) & 31) << 5) | 12);
        shaded.resize(shaded.size() + 2);
        StoreLE16(shaded.data() + shaded.size() - 2, pixel);
    }
    inputs.emplace_back("shaded", shaded);

    // A 16-bit sound: two tones and a little noise.
    Bytes sound;
    for (std::size_t i = 0; sound.size() < n; ++i) {
        const double t = static_cast<double>(i);
        const int sample = static_cast<int>(9000 * std::sin(t * 0.031) + 3000 * std::sin(t * 0.17)) +
                           static_cast<int>(rng() % 64) - 32;
        sound.resize(sound.size() + 2);
        StoreLE16(sound.data() + sound.size() - 2, static_cast<std::uint16_t>(sample));
    }
    inputs.emplace_back("sound", sound);

    // A tile map: patches of plain tiles with transition codes at their edges.
    Bytes map;
    for (std::size_t i = 0; map.size() < n; ++i) {
        const unsigned x = static_cast<unsigned>(i % 128);
        const unsigned y = static_cast<unsigned>(i / 128);
        const unsigned kind = ((x / 16 + y / 11) % 3);
        std::uint16_t code = static_cast<std::uint16_t>(kind * 144);
        if (x % 16 == 0) {
            code = static_cast<std::uint16_t>((kind << 7) | (((kind + 1) % 3) << 4) | (y % 16));
        }
        if (rng() % 31 == 0) {
            code = static_cast<std::uint16_t>(code | ((1 + rng() % 3) << 11));
        }
        map.resize(map.size() + 2);
        StoreLE16(map.data() + map.size() - 2, code);
    }
    inputs.emplace_back("map", map);

    Bytes noise(n);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(rng());
    }
    inputs.emplace_back("random", noise);

    Bytes runs;
    while (runs.size() < n) {
        runs.insert(runs.end(), 1 + rng() % 300, static_cast<std::uint8_t>(rng() % 3));
    }
    inputs.emplace_back("runs", runs);
    inputs.emplace_back("zeros", Bytes(n, 0));

    Bytes ramps;
    for (std::size_t i = 0; ramps.size() < n; ++i) {
        ramps.push_back(static_cast<std::uint8_t>(i));
    }
    inputs.emplace_back("ramp", ramps);
    Bytes slow;
    for (std::size_t i = 0; slow.size() < n; ++i) {
        slow.push_back(static_cast<std::uint8_t>(255 - i / 3));
    }
    inputs.emplace_back("slow ramp", slow);
    Bytes wide;
    for (std::size_t i = 0; wide.size() < n; ++i) {
        wide.resize(wide.size() + 2);
        StoreLE16(wide.data() + wide.size() - 2, static_cast<std::uint16_t>(i * 7));
    }
    inputs.emplace_back("16-bit ramp", wide);
    inputs.emplace_back("structured", StructuredData(n, 8));

    // Stretches that repeat at the length of each window, with a few bytes
    // changed: the oldest position is often the match or the node where the
    // new key belongs when it leaves the tree.
    Bytes period(4095);
    for (auto& b : period) {
        b = static_cast<std::uint8_t>('a' + rng() % 4);
    }
    Bytes windows;
    for (std::size_t i = 0; windows.size() < n; ++i) {
        const std::size_t length = i / 6000 % 3 == 0 ? 1023 : i / 6000 % 3 == 1 ? 2047 : 4095;
        std::uint8_t b = period[i % length];
        if (rng() % 53 == 0) {
            b = static_cast<std::uint8_t>('a' + rng() % 5);
        }
        windows.push_back(b);
    }
    inputs.emplace_back("window repeats", windows);
    for (auto& input : inputs) {
        input.second.resize(n);
    }
    return inputs;
}

Bytes CompressByWalk(const Bytes& in, std::uint16_t type, TError* err) {
    Bytes out(in.size() + in.size() / 8 + 2);
    std::uint32_t size = static_cast<std::uint32_t>(out.size());
    *err = lzssref::LzssCompressByWalk(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &size,
                                       type);
    out.resize(*err == nullptr ? size : 0);
    return out;
}

const std::vector<std::pair<const char*, Bytes>>& SmallInputs() {
    static const auto inputs = ArchiveLikeInputs(8192);
    return inputs;
}

// The ranked search must give the walking coder's output byte for byte: every
// kind of data, every code type, blocks from a few bytes (keys cut short
// throughout) to more than the window (the ring reuses its nodes).
class LzssKinds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LzssKinds, OutputMatchesTheWalkingCoder) {
    const std::uint32_t blockSizes[] = {7, 33, 34, 1000, 4096, 8192};
    const auto& [name, data] = SmallInputs()[GetParam()];
    std::size_t turn = GetParam();
    for (std::uint16_t type : kAllTypes) {
        // Two block sizes per type, taken in turn from the list.
        for (int pick = 0; pick < 2; ++pick) {
            const std::uint32_t block = blockSizes[turn++ % std::size(blockSizes)];
            for (std::size_t at = 0; at < data.size(); at += block) {
                const std::size_t len = std::min<std::size_t>(block, data.size() - at);
                const Bytes in(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + len));
                TError err = nullptr;
                TError refErr = nullptr;
                const Bytes fast = Compress(in, type, &err);
                const Bytes walk = CompressByWalk(in, type, &refErr);
                ASSERT_EQ(err, refErr);
                ASSERT_EQ(fast, walk) << name << " type " << type << " block " << block << " at " << at;
            }
        }
    }
    // Every length up to a few keys, where the ranks start and end.
    for (std::uint16_t type : kAllTypes) {
        for (std::size_t len = 1; len <= 70; ++len) {
            const Bytes in(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(len));
            TError err = nullptr;
            ASSERT_EQ(Compress(in, type), CompressByWalk(in, type, &err)) << name << " length " << len;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lzss, LzssKinds, ::testing::Range<std::size_t>(0, 13),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = SmallInputs()[info.param].first;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Blocks many times the window: the oldest nodes leave the tree over and over.
TEST(Lzss, LongBlocksMatchTheWalkingCoder) {
    for (const auto& [name, data] : ArchiveLikeInputs(40000)) {
        for (std::uint16_t type : {0xA1, 0xB3, 0xC5}) {
            TError err = nullptr;
            ASSERT_EQ(Compress(data, type), CompressByWalk(data, type, &err)) << name << " type " << type;
        }
    }
}

// A destination too small fails the same way as before.
TEST(Lzss, ShortDestinationsFailAsTheWalkingCoder) {
    const Bytes in = StructuredData(3000, 5);
    for (std::uint32_t room : {1u, 2u, 100u, 1000u}) {
        Bytes a(room);
        Bytes b(room);
        std::uint32_t sa = room;
        std::uint32_t sb = room;
        EXPECT_EQ(LzssCompress(in.data(), 3000, a.data(), &sa, 0xB4),
                  lzssref::LzssCompressByWalk(in.data(), 3000, b.data(), &sb, 0xB4));
    }
}

TEST(Lzss, DamagedStreamsGiveErrors) {
    Bytes in = StructuredData(5000, 4);
    Bytes packed = Compress(in, 0xB3);
    TError err = nullptr;

    // Output beyond the capacity.
    Decompress(packed, 4999, 0xB3, &err);
    EXPECT_EQ(err, ERR_INVALIDFORMAT);

    // A match as the first token reaches before the start of the output.
    Decompress(Bytes{0x00, 0x40, 0x00}, 100, 0xA1, &err);
    EXPECT_EQ(err, ERR_INVALIDFORMAT);

    // A single byte cannot hold a whole literal.
    Decompress(Bytes{0xFF}, 100, 0xA1, &err);
    EXPECT_EQ(err, ERR_INVALIDFORMAT);

    // Cuts and changed bytes: an error or some output within the bound, never more.
    std::mt19937 rng(11);
    for (std::size_t cut = 0; cut < packed.size(); cut += 37) {
        Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes out = Decompress(part, 5000, 0xB3, &err);
        EXPECT_LE(out.size(), 5000u);
    }
    for (int round = 0; round < 200; ++round) {
        Bytes bad = packed;
        for (int i = 0; i < 3; ++i) {
            bad[rng() % bad.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        }
        Bytes out = Decompress(bad, 5000, 0xB3, &err);
        EXPECT_LE(out.size(), 5000u);
    }
}

TEST(Lzss, PassOverKeepsDestination) {
    // Literal 'Z', then a match with offset field 0 and length field 0: two
    // positions passed over, keeping what the destination held.
    // Bits: 1 01011010 | 0 0000000000 0 -> 21 bits, padded.
    Bytes stream{0xAD, 0x00, 0x00};
    Bytes out{9, 9, 9, 9};
    std::uint32_t size = 4;
    ASSERT_EQ(LzssDecompress(stream.data(), 3, out.data(), &size, 0xA1), nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out, (Bytes{'Z', 9, 9, 9}));
}

} // namespace
