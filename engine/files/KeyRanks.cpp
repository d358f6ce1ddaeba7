#include "engine/files/KeyRanks.h"

#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// The keys are put in order by induced sorting. Position i is S when its
// suffix sorts below the suffix after it and L when above (the block ends in a
// virtual byte below all others, so the last position is L); an LMS position is
// an S position after an L one. Once the LMS positions are in the order of
// their keys, one pass from the left places every L position after the
// position that follows it, and one pass from the right every S position: each
// placed key is one byte followed by a key already in order, so the whole
// block comes out in the order of its keys. Keys that stop at the block's end
// sort below every longer key they begin. Only the LMS positions, a third of
// the block or less, are sorted directly, most significant byte first.

namespace {

// Positions begin .. end - 1 of the seed order, whose keys agree on their
// first `depth` bytes.
struct TGroup {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t depth;
};

class CKeyRanker {
public:
    CKeyRanker(const std::uint8_t* data, std::uint32_t length, std::uint32_t keyLength)
        : m_data(data), m_n(length), m_key(keyLength), m_isS(length), m_order(length + 1) {}

    std::uint32_t Rank(std::uint32_t* rankOf) {
        ClassifyAndSortSeeds();
        Induce();
        // Neighbours in the order with equal whole keys share a rank.
        const std::uint32_t whole = m_n - m_key + 1;
        std::uint32_t ranks = 0;
        const std::uint8_t* previous = nullptr;
        for (std::uint32_t at = 0; at < m_n; ++at) {
            const std::uint32_t i = m_order[at];
            if (i >= whole) {
                continue;
            }
            // Only equality matters here: the library's compare takes whole
            // vector words at a time.
            const std::uint8_t* key = m_data + i;
            ranks += previous == nullptr || std::memcmp(previous, key, m_key) != 0 ? 1 : 0;
            rankOf[i] = ranks - 1;
            previous = key;
        }
        return ranks;
    }

private:
    // The bytes of p's key: the key length, or less at the block's end.
    std::uint32_t Length(std::uint32_t p) const { return std::min(m_key, m_n - p); }

    // Equal leading bytes of the texts at a and b from `from`, up to `limit`
    // (which both hold).
    std::uint32_t Common(std::uint32_t a, std::uint32_t b, std::uint32_t from, std::uint32_t limit) const {
        const std::uint8_t* x = m_data + a + from;
        const std::uint8_t* y = m_data + b + from;
        std::uint32_t n = 0;
        while (n + 8 <= limit) {
            const std::uint64_t diff = LoadLE64(x + n) ^ LoadLE64(y + n);
            if (diff != 0) {
                // The lowest differing byte in memory order.
                return n + static_cast<std::uint32_t>(__builtin_ctzll(diff) / 8);
            }
            n += 8;
        }
        while (n < limit && x[n] == y[n]) {
            ++n;
        }
        return n;
    }

    // The byte at depth d of p's key plus one, 0 past its end.
    std::uint32_t Digit(std::uint32_t p, std::uint32_t d) const {
        return d < Length(p) ? m_data[p + d] + 1u : 0;
    }

    bool Less(std::uint32_t a, std::uint32_t b, std::uint32_t depth) const {
        const std::uint32_t la = Length(a) - depth;
        const std::uint32_t lb = Length(b) - depth;
        const std::uint32_t both = std::min(la, lb);
        const std::uint32_t n = Common(a, b, depth, both);
        return n == both ? la < lb : m_data[a + depth + n] < m_data[b + depth + n];
    }

    void ClassifyAndSortSeeds() {
        std::uint8_t next = 0;
        m_isS[m_n - 1] = 0;
        for (std::uint32_t i = m_n - 1; i-- > 0;) {
            // Without branches: the comparisons follow the data.
            next = static_cast<std::uint8_t>((m_data[i] < m_data[i + 1]) |
                                             ((m_data[i] == m_data[i + 1]) & next));
            m_isS[i] = next;
        }
        // Without branches: whether a position is LMS follows the data.
        m_seeds.resize(m_n);
        std::uint32_t seeds = 0;
        for (std::uint32_t i = 1; i < m_n; ++i) {
            m_seeds[seeds] = i;
            seeds += static_cast<std::uint32_t>(m_isS[i] & ~m_isS[i - 1] & 1);
        }
        m_seeds.resize(seeds);
        m_spare.resize(seeds);
        SortSeeds();
    }

    // Most significant byte first; a group first skips the bytes that all its
    // keys share (compared eight at a time), so runs and repeats cost one pass
    // per distinct stretch rather than one per byte.
    void SortSeeds() {
        std::vector<TGroup> stack;
        stack.push_back({0, static_cast<std::uint32_t>(m_seeds.size()), 0});
        while (!stack.empty()) {
            TGroup g = stack.back();
            stack.pop_back();
            const std::uint32_t size = g.end - g.begin;
            if (size <= 1) {
                continue;
            }
            const std::uint32_t first = m_seeds[g.begin];
            std::uint32_t shared = Length(first) - g.depth;
            bool sameLength = true;
            for (std::uint32_t j = g.begin + 1; j < g.end && shared != 0; ++j) {
                const std::uint32_t p = m_seeds[j];
                const std::uint32_t room = Length(p) - g.depth;
                sameLength = sameLength && room == Length(first) - g.depth;
                shared = Common(first, p, g.depth, std::min(shared, room));
            }
            if (sameLength && shared == Length(first) - g.depth) {
                continue; // all keys equal
            }
            g.depth += shared;
            if (size <= 16) {
                for (std::uint32_t j = g.begin + 1; j < g.end; ++j) {
                    const std::uint32_t p = m_seeds[j];
                    std::uint32_t k = j;
                    while (k > g.begin && Less(p, m_seeds[k - 1], g.depth)) {
                        m_seeds[k] = m_seeds[k - 1];
                        --k;
                    }
                    m_seeds[k] = p;
                }
                continue;
            }
            // A counting sort on the next byte, over the values that occur
            // (a group is often far smaller than the 257 of them).
            std::uint32_t distinct = 0;
            for (std::uint32_t j = g.begin; j < g.end; ++j) {
                const std::uint32_t d = Digit(m_seeds[j], g.depth);
                if (m_counts[d]++ == 0) {
                    m_seen[distinct++] = static_cast<std::uint16_t>(d);
                }
            }
            std::sort(m_seen, m_seen + distinct);
            std::uint32_t sum = g.begin;
            for (std::uint32_t i = 0; i < distinct; ++i) {
                m_starts[m_seen[i]] = sum;
                sum += m_counts[m_seen[i]];
            }
            for (std::uint32_t j = g.begin; j < g.end; ++j) {
                const std::uint32_t p = m_seeds[j];
                m_spare[m_starts[Digit(p, g.depth)]++] = p;
            }
            std::copy(m_spare.begin() + g.begin, m_spare.begin() + g.end, m_seeds.begin() + g.begin);
            // m_starts[d] is now the end of d's bucket: push the buckets from
            // the last so that the first is sorted first. Keys that ended are
            // equal and need nothing more.
            for (std::uint32_t i = distinct; i-- > 0;) {
                const std::uint16_t d = m_seen[i];
                if (d != 0) {
                    stack.push_back({m_starts[d] - m_counts[d], m_starts[d], g.depth + 1});
                }
                m_counts[d] = 0;
            }
        }
    }

    void Induce() {
        // Four tables, so that runs of one byte do not wait on one counter.
        std::uint32_t partial[4][256] = {};
        std::uint32_t i = 0;
        for (; i + 4 <= m_n; i += 4) {
            ++partial[0][m_data[i]];
            ++partial[1][m_data[i + 1]];
            ++partial[2][m_data[i + 2]];
            ++partial[3][m_data[i + 3]];
        }
        for (; i < m_n; ++i) {
            ++partial[0][m_data[i]];
        }
        std::uint32_t counts[256];
        for (int c = 0; c < 256; ++c) {
            counts[c] = partial[0][c] + partial[1][c] + partial[2][c] + partial[3][c];
        }
        std::uint32_t starts[256];
        std::uint32_t ends[256];
        std::uint32_t sum = 0;
        for (int c = 0; c < 256; ++c) {
            starts[c] = sum;
            sum += counts[c];
            ends[c] = sum;
        }
        constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
        std::fill(m_order.begin(), m_order.end(), kEmpty);
        // Seeds at the ends of their buckets, in order.
        std::uint32_t at[256];
        std::copy(std::begin(ends), std::end(ends), at);
        for (std::size_t s = m_seeds.size(); s-- > 0;) {
            m_order[--at[m_data[m_seeds[s]]]] = m_seeds[s];
        }
        // L positions, left to right; the last position comes first, after
        // the virtual end.
        // Both passes run without branches on the data: a position that is
        // not to be placed is written to the spare slot at the end instead.
        std::copy(std::begin(starts), std::end(starts), at);
        m_order[at[m_data[m_n - 1]]++] = m_n - 1;
        const std::uint32_t spare = m_n;
        for (std::uint32_t i = 0; i < m_n; ++i) {
            // An empty slot or position 0 gives an index past the block.
            const std::uint32_t before = m_order[i] - 1;
            const std::uint32_t inside = before < m_n ? 1u : 0u;
            const std::uint32_t j = inside != 0 ? before : 0;
            const std::uint8_t c = m_data[j];
            const std::uint32_t place = inside & (m_isS[j] ^ 1u);
            const std::uint32_t slot = place != 0 ? at[c] : spare;
            m_order[slot] = j;
            at[c] += place;
        }
        // S positions, right to left (the seeds are placed again).
        std::copy(std::begin(ends), std::end(ends), at);
        for (std::uint32_t i = m_n; i-- > 0;) {
            const std::uint32_t before = m_order[i] - 1;
            const std::uint32_t inside = before < m_n ? 1u : 0u;
            const std::uint32_t j = inside != 0 ? before : 0;
            const std::uint8_t c = m_data[j];
            const std::uint32_t place = inside & m_isS[j];
            at[c] -= place;
            const std::uint32_t slot = place != 0 ? at[c] : spare;
            m_order[slot] = j;
        }
        m_order[spare] = kEmpty;
    }

    const std::uint8_t* m_data;
    std::uint32_t m_n;
    std::uint32_t m_key;
    std::vector<std::uint8_t> m_isS;
    std::vector<std::uint32_t> m_order; // every position, in the order of their keys, and a spare slot
    std::vector<std::uint32_t> m_seeds; // the LMS positions
    std::vector<std::uint32_t> m_spare;
    std::uint32_t m_counts[257] = {}; // zero between counting sorts
    std::uint32_t m_starts[257] = {};
    std::uint16_t m_seen[257] = {};
};

} // namespace

std::int64_t RankKeys(const std::uint8_t* data, std::uint32_t length, std::uint32_t keyLength,
                      std::uint32_t* rankOf) {
    if (keyLength < 2 || length < keyLength) {
        return 0;
    }
    try {
        CKeyRanker ranker(data, length, keyLength);
        return ranker.Rank(rankOf);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
