/*
 * Compares RankKeys with a slow but plain model. A key is the keyLength bytes from one position,
 * and its rank is its place among the distinct keys in byte order, so equal keys share a rank. In
 * banana with length 2 the keys ba, an, na, an, na rank 1, 0, 2, 0, 2, and the count is 3.
 */
#include "engine/files/KeyRanks.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ranks from an ordered map of the keys themselves.
std::vector<std::uint32_t> NaiveRanks(const Bytes& s, std::uint32_t keyLength, std::int64_t* count) {
    std::map<Bytes, std::uint32_t> keys;
    // A block of n bytes has n + 1 - keyLength whole keys. The arithmetic is unsigned and would
    // wrap for a block much shorter than a key, so the caller has to skip those.
    const std::size_t whole = s.size() + 1 - keyLength;
    for (std::size_t p = 0; p < whole; ++p) {
        keys[Bytes(s.begin() + static_cast<std::ptrdiff_t>(p),
                   s.begin() + static_cast<std::ptrdiff_t>(p + keyLength))];
    }
    // The map walks its keys in ascending order, so counting up gives ranks without gaps.
    std::uint32_t rank = 0;
    for (auto& [key, value] : keys) {
        value = rank++;
    }
    *count = rank;
    std::vector<std::uint32_t> ranks(whole);
    for (std::size_t p = 0; p < whole; ++p) {
        ranks[p] = keys[Bytes(s.begin() + static_cast<std::ptrdiff_t>(p),
                              s.begin() + static_cast<std::ptrdiff_t>(p + keyLength))];
    }
    return ranks;
}

Bytes Random(std::size_t n, unsigned alphabet, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) {
        // An alphabet of 2 gives the bytes 255 and 254, at the top of the range, not 0 and 1.
        c = static_cast<std::uint8_t>(255 - rng() % alphabet);
    }
    return b;
}

TEST(KeyRanks, MatchesTheOrderOfTheKeys) {
    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    std::vector<Bytes> inputs = {{7, 7},
                                 {0, 255, 0},
                                 text("banana"),
                                 text("mississippi"),
                                 text("abracadabra abracadabra abracadabra"),
                                 Bytes(1000, 'a'),
                                 Bytes(999, 0),
                                 Bytes(300, 255),
                                 Random(3000, 2, 1),
                                 Random(3000, 3, 2),
                                 Random(2000, 256, 3)};
    Bytes ramp;
    Bytes down;
    Bytes periodic;
    Bytes runs;
    std::mt19937 rng(4);
    for (int i = 0; i < 1500; ++i) {
        // The cast wraps at 256, so the ramp repeats and even its 40-byte keys occur more than
        // once.
        ramp.push_back(static_cast<std::uint8_t>(i));
        down.push_back(static_cast<std::uint8_t>(255 - i / 3));
        periodic.push_back(static_cast<std::uint8_t>("abcabd"[i % 6]));
    }
    while (runs.size() < 3000) {
        runs.insert(runs.end(), 1 + rng() % 90, static_cast<std::uint8_t>(rng() % 3));
    }
    inputs.insert(inputs.end(), {ramp, down, periodic, runs});
    for (const Bytes& in : inputs) {
        for (std::uint32_t keyLength : {2u, 3u, 5u, 9u, 17u, 33u, 40u}) {
            if (in.size() < keyLength) {
                continue;
            }
            std::int64_t expectedCount = 0;
            const std::vector<std::uint32_t> expected = NaiveRanks(in, keyLength, &expectedCount);
            // The extra slot is a guard. It is checked first and then removed, so that both
            // vectors have the same length when compared.
            std::vector<std::uint32_t> ranks(expected.size() + 1, 0xDEADBEEF);
            EXPECT_EQ(RankKeys(in.data(), static_cast<std::uint32_t>(in.size()), keyLength, ranks.data()),
                      expectedCount);
            EXPECT_EQ(ranks.back(), 0xDEADBEEF) << "written past the last whole key";
            ranks.pop_back();
            EXPECT_EQ(ranks, expected) << "size " << in.size() << " key " << keyLength;
        }
    }
}

TEST(KeyRanks, BlocksShorterThanAKeyHaveNone) {
    const Bytes in{1, 2, 3};
    // A key longer than the block writes nothing, so 77 stays; at equal length there is one key,
    // of rank 0.
    std::uint32_t rank = 77;
    EXPECT_EQ(RankKeys(in.data(), 3, 4, &rank), 0);
    EXPECT_EQ(rank, 77u);
    EXPECT_EQ(RankKeys(in.data(), 3, 3, &rank), 1);
    EXPECT_EQ(rank, 0u);
}

} // namespace
