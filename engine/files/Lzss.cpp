#include "engine/files/Lzss.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/KeyRanks.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Number of equal leading bytes of a and b, over at most k. Compares eight
// bytes at a time; both ranges hold at least k bytes.
inline std::uint32_t EqualPrefix(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t k) {
    std::uint32_t n = 0;
    while (n + 8 <= k) {
        const std::uint64_t diff = LoadLE64(a + n) ^ LoadLE64(b + n);
        if (diff != 0) {
            // The lowest differing byte in memory order.
            return n + static_cast<std::uint32_t>(__builtin_ctzll(diff) / 8);
        }
        n += 8;
    }
    while (n < k && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// Copies n bytes (2 to 33) between ranges that do not overlap, as two
// fixed-size copies that may overlap each other.
inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    if (n >= 16) {
        std::memcpy(to, from, 16);
        if (n > 32) {
            std::memcpy(to + 16, from + 16, 16);
        }
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    }
}

bool SplitCodeType(std::uint16_t codeType, int* offsetBits, int* lengthBits) {
    const int w = (codeType >> 4) & 0x0F;
    const int l = codeType & 0x0F;
    if ((codeType & 0xFF00) != 0 || w < 10 || w > 12 || l < 1 || l > 5) {
        return false;
    }
    *offsetBits = w;
    *lengthBits = l;
    return true;
}

// Writes bits from the most significant bit of each byte down. A bit that would
// land at or past the destination's size fails.
class CBitWriter {
public:
    CBitWriter(std::uint8_t* dest, std::uint32_t size) : m_dest(dest), m_size(size) {}

    bool Put(std::uint32_t value, int count) {
        m_acc = (m_acc << count) | value;
        m_bits += count;
        while (m_bits >= 8) {
            if (m_byte >= m_size) {
                return false;
            }
            m_bits -= 8;
            m_dest[m_byte++] = static_cast<std::uint8_t>(m_acc >> m_bits);
        }
        return m_bits == 0 || m_byte < m_size;
    }

    // Writes the last, partly filled byte; the bytes that hold at least one
    // token bit.
    std::uint32_t Finish() {
        if (m_bits > 0) {
            m_dest[m_byte] = static_cast<std::uint8_t>(m_acc << (8 - m_bits));
            return m_byte + 1;
        }
        return m_byte;
    }

private:
    std::uint8_t* m_dest;
    std::uint32_t m_size;
    std::uint32_t m_byte = 0;
    std::uint64_t m_acc = 0;
    int m_bits = 0;
};

// A set of small integers with the next larger and next smaller member in a few
// word operations: one bit per value, and above it levels of one bit per
// non-empty word of the level below, up to a single word.
class CRankSet {
public:
    bool Init(std::uint32_t count) {
        std::uint32_t bits = count == 0 ? 1 : count;
        std::size_t total = 0;
        std::size_t sizes[kMaxLevels];
        for (;;) {
            const std::uint32_t words = (bits + 63) / 64;
            sizes[m_levels++] = words;
            total += words;
            if (words == 1) {
                break;
            }
            bits = words;
        }
        m_words.reset(new (std::nothrow) std::uint64_t[total]());
        if (m_words == nullptr) {
            return false;
        }
        std::uint64_t* at = m_words.get();
        for (int l = 0; l < m_levels; ++l) {
            m_level[l] = at;
            at += sizes[l];
        }
        return true;
    }

    bool Contains(std::uint32_t v) const { return ((m_level[0][v >> 6] >> (v & 63)) & 1) != 0; }

    void Insert(std::uint32_t v) {
        for (int l = 0; l < m_levels; ++l) {
            std::uint64_t& word = m_level[l][v >> 6];
            const bool wasEmpty = word == 0;
            word |= std::uint64_t{1} << (v & 63);
            if (!wasEmpty) {
                return;
            }
            v >>= 6;
        }
    }

    void Erase(std::uint32_t v) {
        for (int l = 0; l < m_levels; ++l) {
            std::uint64_t& word = m_level[l][v >> 6];
            word &= ~(std::uint64_t{1} << (v & 63));
            if (word != 0) {
                return;
            }
            v >>= 6;
        }
    }

    // The smallest member above v, or -1.
    std::int64_t Next(std::uint32_t v) const {
        const std::uint64_t above = m_level[0][v >> 6] & (~std::uint64_t{1} << (v & 63));
        if (above != 0) {
            return (v & ~63u) | static_cast<std::uint32_t>(__builtin_ctzll(above));
        }
        std::uint32_t at = v >> 6;
        for (int l = 1; l < m_levels; ++l) {
            const std::uint64_t bits = m_level[l][at >> 6] & (~std::uint64_t{1} << (at & 63));
            if (bits != 0) {
                std::uint32_t found = (at & ~63u) | static_cast<std::uint32_t>(__builtin_ctzll(bits));
                for (int d = l; d > 0; --d) {
                    found = (found << 6) | static_cast<std::uint32_t>(__builtin_ctzll(m_level[d - 1][found]));
                }
                return found;
            }
            at >>= 6;
        }
        return -1;
    }

    // The largest member below v, or -1.
    std::int64_t Prev(std::uint32_t v) const {
        const std::uint64_t below = m_level[0][v >> 6] & ((std::uint64_t{1} << (v & 63)) - 1);
        if (below != 0) {
            return (v & ~63u) | static_cast<std::uint32_t>(63 - __builtin_clzll(below));
        }
        std::uint32_t at = v >> 6;
        for (int l = 1; l < m_levels; ++l) {
            const std::uint64_t bits = m_level[l][at >> 6] & ((std::uint64_t{1} << (at & 63)) - 1);
            if (bits != 0) {
                std::uint32_t found = (at & ~63u) | static_cast<std::uint32_t>(63 - __builtin_clzll(bits));
                for (int d = l; d > 0; --d) {
                    found = (found << 6) |
                            static_cast<std::uint32_t>(63 - __builtin_clzll(m_level[d - 1][found]));
                }
                return found;
            }
            at >>= 6;
        }
        return -1;
    }

private:
    static constexpr int kMaxLevels = 6; // 64^6 values
    std::unique_ptr<std::uint64_t[]> m_words;
    std::uint64_t* m_level[kMaxLevels] = {};
    int m_levels = 0;
};

// Where a search for one position ended, in CMatchTree's node numbers; its
// "no node" number stands for a missing match or neighbour.
struct TSearch {
    std::int32_t match; // node whose whole key equals the position's key
    std::int32_t place; // node below which the position belongs (no full match)
    std::int32_t dir;   // and on which side: 0 left, 1 right
    std::int32_t lower; // neighbours in key order
    std::int32_t upper;
    std::uint32_t lowerCount; // their equal leading bytes (when asked for)
    std::uint32_t upperCount;
};

// The binary search tree over the last 2^W - 1 positions: each new position
// enters it and the oldest one leaves it.
//
// The keys of the block are ranked first: every position whose key is whole
// (the longest match length of bytes from it) gets the rank of its key among
// the block's keys. While the tree holds only whole keys it is a binary search
// tree over distinct ranks (a new equal key replaces the old one), so the walk
// from the root would pass the key's predecessor (where it last goes right) and
// successor (where it last goes left) among the ranks present, and end at the
// deeper of the two. A set of the ranks present gives those two at once. The
// nodes are linked exactly as the walk links them, so that the walk can take
// over for the block's last positions, whose keys are cut short by its end (and
// for the whole block when the ranks cannot be had).
//
// A node stands for a key rather than a position: the node of a whole key is
// its rank, and each of the last positions has a node of its own after those.
// A new position with a key already in the tree only becomes its node's
// position. Two extra nodes spare the updates most of their tests: a "no node"
// node that may be written as a parent, and a head whose right child is the
// root, so that every node in the tree has a parent.
template <typename TLink, typename TPos> class CMatchTree {
    struct TNode {
        TLink child[2]; // left, right
        TLink parent;   // kOut while the node is not in the tree
        TPos pos;       // the latest position with the node's key
    };

public:
    bool Init(const std::uint8_t* data, std::uint32_t length, std::uint32_t longest, std::uint32_t ring) {
        m_data = data;
        m_ring = ring;
        std::uint32_t ranks = 0;
        m_whole = BuildRanks(length, longest, &ranks) ? length - longest + 1 : 0;
        m_firstCut = ranks;
        const std::size_t count = static_cast<std::size_t>(ranks) + (length - m_whole);
        m_nil = static_cast<std::int32_t>(count);
        m_head = m_nil + 1;
        m_nodes.reset(new (std::nothrow) TNode[count + 2]);
        if (m_nodes == nullptr) {
            return false;
        }
        // A node is written when its first position enters the tree: only
        // the extra two are set up here. A missing successor has no free left
        // link; the head's left link is never a node.
        m_node = m_nodes.get();
        m_node[m_nil] = Node(m_head, m_head, kOut, kNoPos);
        const std::int32_t first = NodeOf(0);
        m_node[m_head] = Node(m_nil, first, kOut, kNoPos);
        m_node[first] = Node(m_nil, m_nil, m_head, 0);
        if (m_whole > 0) {
            m_present.Insert(static_cast<std::uint32_t>(first));
        }
        return true;
    }

    std::int32_t Nil() const { return m_nil; }
    std::uint32_t Pos(std::int32_t node) const { return m_node[node].pos; }

    // Searches position p with key length k; the equal leading bytes of the
    // neighbours are counted when `counts` is set.
    [[gnu::always_inline]] TSearch Search(std::uint32_t p, std::uint32_t k, bool counts) const {
        if (p < m_whole) {
            return SearchByRank(p, k, counts);
        }
        return SearchByWalk(p, k);
    }

    // Enters position p (searched as `s` with key length k) and drops the
    // position that falls out of the window.
    [[gnu::always_inline]] void Enter(std::uint32_t p, std::uint32_t k, const TSearch& s) {
        const bool whole = p < m_whole;
        const std::int32_t id = NodeOf(p);
        // The oldest position leaves, unless a later one with its key took
        // its node.
        std::int32_t old = m_nil;
        if (p >= m_ring) {
            const std::uint32_t o = p - m_ring;
            const std::int32_t n = NodeOf(o);
            if (m_node[n].pos == o && m_node[n].parent != kOut) {
                old = n;
            }
        }
        const std::int32_t ended = s.match != m_nil ? s.match : s.place;
        if (old == ended) {
            // The oldest node is where the new key belongs: the new key only
            // takes its place.
            if (id != old) {
                Move(old, id);
                if (whole) {
                    m_present.Erase(static_cast<std::uint32_t>(old));
                    m_present.Insert(static_cast<std::uint32_t>(id));
                }
            }
            m_node[id].pos = static_cast<TPos>(p);
            return;
        }
        if (old != m_nil) {
            Remove(old, whole);
        }
        m_node[id].pos = static_cast<TPos>(p);
        if (s.match != m_nil) {
            // A whole key's node is the match itself; a cut key's own node
            // takes the match's place.
            if (s.match != id) {
                Move(s.match, id);
            }
            return;
        }
        std::int32_t parent = s.place;
        std::int32_t dir = s.dir;
        std::int32_t below = m_node[parent].child[dir];
        if (below != m_nil) {
            if (whole) {
                // The removal moved a node into the place. A new key goes into
                // the one free link between its predecessor and successor: the
                // left link of the successor when that is free, else the
                // predecessor's right link.
                const std::int64_t hi = m_present.Next(static_cast<std::uint32_t>(id));
                if (hi >= 0 && m_node[hi].child[0] == m_nil) {
                    parent = static_cast<std::int32_t>(hi);
                    dir = 0;
                } else {
                    parent = static_cast<std::int32_t>(m_present.Prev(static_cast<std::uint32_t>(id)));
                    dir = 1;
                }
            } else {
                // Go on down from the node that moved in.
                while (below != m_nil) {
                    parent = below;
                    const std::uint8_t* key = m_data + p;
                    const std::uint8_t* other = m_data + m_node[parent].pos;
                    const std::uint32_t i = EqualPrefix(key, other, k);
                    dir = i < k && key[i] < other[i] ? 0 : 1;
                    below = m_node[parent].child[dir];
                }
            }
        }
        m_node[id] = Node(m_nil, m_nil, parent, p);
        m_node[parent].child[dir] = static_cast<TLink>(id);
        if (whole) {
            m_present.Insert(static_cast<std::uint32_t>(id));
        }
    }

private:
    static constexpr std::int32_t kOut = -1; // parent of a node outside the tree
    static constexpr std::uint32_t kNoPos = static_cast<TPos>(~0u);

    static TNode Node(std::int32_t left, std::int32_t right, std::int32_t parent, std::uint32_t pos) {
        return TNode{{static_cast<TLink>(left), static_cast<TLink>(right)},
                     static_cast<TLink>(parent),
                     static_cast<TPos>(pos)};
    }

    bool BuildRanks(std::uint32_t length, std::uint32_t longest, std::uint32_t* ranks) {
        if (length < longest) {
            return false;
        }
        const std::uint32_t whole = length - longest + 1;
        m_rankOf.reset(new (std::nothrow) std::uint32_t[whole]);
        if (m_rankOf == nullptr) {
            return false;
        }
        const std::int64_t count = RankKeys(m_data, length, longest, m_rankOf.get());
        if (count <= 0 || !m_present.Init(static_cast<std::uint32_t>(count))) {
            return false;
        }
        *ranks = static_cast<std::uint32_t>(count);
        return true;
    }

    // The node of p's key: its rank while the key is whole, else one of its
    // own.
    std::int32_t NodeOf(std::uint32_t p) const {
        return static_cast<std::int32_t>(p < m_whole ? m_rankOf[p] : m_firstCut + (p - m_whole));
    }

    [[gnu::always_inline]] TSearch SearchByRank(std::uint32_t p, std::uint32_t k, bool counts) const {
        TSearch s;
        s.match = s.lower = s.upper = m_nil;
        s.place = m_head;
        s.dir = 1;
        s.lowerCount = s.upperCount = 0;
        const std::uint32_t r = m_rankOf[p];
        if (m_present.Contains(r)) {
            s.match = static_cast<std::int32_t>(r);
            return s;
        }
        const std::int64_t hi = m_present.Next(r);
        const std::int64_t lo = m_present.Prev(r);
        s.upper = hi >= 0 ? static_cast<std::int32_t>(hi) : m_nil;
        s.lower = lo >= 0 ? static_cast<std::int32_t>(lo) : m_nil;
        // The deeper neighbour: the successor when its left link is free
        // (never so for a missing one), else the predecessor, or the head
        // when the tree is empty.
        const bool left = m_node[s.upper].child[0] == m_nil;
        const std::int32_t lower = s.lower != m_nil ? s.lower : m_head;
        s.place = left ? s.upper : lower;
        s.dir = left ? 0 : 1;
        if (counts) {
            const std::uint8_t* key = m_data + p;
            if (s.upper != m_nil) {
                s.upperCount = EqualPrefix(key, m_data + m_node[s.upper].pos, k);
            }
            if (s.lower != m_nil) {
                s.lowerCount = EqualPrefix(key, m_data + m_node[s.lower].pos, k);
            }
        }
        return s;
    }

    TSearch SearchByWalk(std::uint32_t p, std::uint32_t k) const {
        TSearch s;
        s.match = s.lower = s.upper = m_nil;
        s.lowerCount = s.upperCount = 0;
        s.place = m_head;
        s.dir = 1;
        std::int32_t x = m_node[m_head].child[1];
        const std::uint8_t* key = m_data + p;
        while (x != m_nil) {
            const std::uint8_t* other = m_data + m_node[x].pos;
            const std::uint32_t n = EqualPrefix(key, other, k);
            if (n == k) {
                s.match = x;
                return s;
            }
            s.place = x;
            if (key[n] < other[n]) {
                s.upper = x;
                s.upperCount = n;
                s.dir = 0;
            } else {
                s.lower = x;
                s.lowerCount = n;
                s.dir = 1;
            }
            x = m_node[x].child[s.dir];
        }
        return s;
    }

    // In old's parent, old's link now leads to repl.
    void ReplaceChild(std::int32_t old, std::int32_t repl) {
        const std::int32_t parent = m_node[old].parent;
        TNode& up = m_node[parent];
        up.child[up.child[1] == old ? 1 : 0] = static_cast<TLink>(repl);
        m_node[repl].parent = static_cast<TLink>(parent);
    }

    void Remove(std::int32_t n, bool whole) {
        TNode& node = m_node[n];
        const std::int32_t left = node.child[0];
        const std::int32_t right = node.child[1];
        if (left == m_nil || right == m_nil) {
            ReplaceChild(n, left == m_nil ? right : left);
        } else {
            // The rightmost node of the left subtree, n's predecessor in key
            // order, takes n's place.
            std::int32_t pred;
            if (whole) {
                pred = static_cast<std::int32_t>(m_present.Prev(static_cast<std::uint32_t>(n)));
            } else {
                pred = left;
                while (m_node[pred].child[1] != m_nil) {
                    pred = m_node[pred].child[1];
                }
            }
            TNode& moved = m_node[pred];
            if (pred != left) {
                const std::int32_t predParent = moved.parent;
                const std::int32_t predLeft = moved.child[0];
                m_node[predParent].child[1] = static_cast<TLink>(predLeft);
                m_node[predLeft].parent = static_cast<TLink>(predParent);
                moved.child[0] = static_cast<TLink>(left);
                m_node[left].parent = static_cast<TLink>(pred);
            }
            moved.child[1] = static_cast<TLink>(right);
            m_node[right].parent = static_cast<TLink>(pred);
            ReplaceChild(n, pred);
        }
        node.child[0] = node.child[1] = static_cast<TLink>(m_nil);
        node.parent = kOut;
        if (whole) {
            m_present.Erase(static_cast<std::uint32_t>(n));
        }
    }

    // Node n takes the place of node old, which leaves the tree.
    void Move(std::int32_t old, std::int32_t n) {
        TNode& gone = m_node[old];
        const std::int32_t left = gone.child[0];
        const std::int32_t right = gone.child[1];
        m_node[n].child[0] = static_cast<TLink>(left);
        m_node[n].child[1] = static_cast<TLink>(right);
        m_node[left].parent = static_cast<TLink>(n);
        m_node[right].parent = static_cast<TLink>(n);
        ReplaceChild(old, n);
        gone.child[0] = gone.child[1] = static_cast<TLink>(m_nil);
        gone.parent = kOut;
    }

    const std::uint8_t* m_data = nullptr;
    std::unique_ptr<TNode[]> m_nodes;
    TNode* m_node = nullptr;
    std::int32_t m_nil = 0;   // "no node": may be written as a parent, never read as one
    std::int32_t m_head = 0;  // its right child is the root
    std::uint32_t m_ring = 0; // positions in the window

    std::uint32_t m_whole = 0;    // positions below this are searched by rank
    std::uint32_t m_firstCut = 0; // the node of the first position past them
    std::unique_ptr<std::uint32_t[]> m_rankOf;
    CRankSet m_present; // the nodes of whole keys in the tree
};

// The coder's loop over one block, with the tree type that fits its length.
template <typename TTree>
TError CompressBlock(const std::uint8_t* src, std::uint32_t length, std::uint8_t* dest, std::uint32_t* size,
                     int w, int l) {
    const std::int32_t ringSize = (1 << w) - 1;
    const std::uint32_t window = 1u << w;
    const std::uint32_t longest = (1u << l) + 1;
    TTree tree;
    if (!tree.Init(src, length, longest, static_cast<std::uint32_t>(ringSize))) {
        return ERR_FILE_NOTENOUGHMEM;
    }
    CBitWriter out(dest, *size);
    if (!out.Put(0x100u | src[0], 9)) {
        return ERR_BUFFERTOOSMALL;
    }
    std::uint32_t p = 1;
    while (p < length) {
        const std::uint32_t left = length - p;
        const std::uint32_t k = left < longest ? left : longest;
        const TSearch s = tree.Search(p, k, true);
        std::uint32_t matchLen = 0;
        std::int32_t matchNode = tree.Nil();
        if (s.match != tree.Nil()) {
            matchLen = k;
            matchNode = s.match;
        } else if (s.upperCount > s.lowerCount) {
            matchLen = s.upperCount;
            matchNode = s.upper;
        } else {
            matchLen = s.lowerCount;
            matchNode = s.lower;
        }
        std::uint32_t covered = 1;
        bool ok = true;
        if (matchLen >= 2 && matchNode != tree.Nil()) {
            const std::uint32_t distance = p - tree.Pos(matchNode);
            const std::uint32_t field = window - distance;
            ok = out.Put((field << l) | (matchLen - 2), 1 + w + l);
            covered = matchLen;
        } else {
            ok = out.Put(0x100u | src[p], 9);
        }
        if (!ok) {
            return ERR_BUFFERTOOSMALL;
        }
        tree.Enter(p, k, s);
        for (std::uint32_t i = 1; i < covered; ++i) {
            const std::uint32_t q = p + i;
            const std::uint32_t rest = length - q;
            const std::uint32_t kq = rest < longest ? rest : longest;
            tree.Enter(q, kq, tree.Search(q, kq, false));
        }
        p += covered;
    }
    *size = out.Finish();
    return nullptr;
}

// Blocks up to this length number their nodes and positions in 16 bits.
constexpr std::uint32_t kSmallBlock = 32000;

} // namespace

bool LzssIsValidCodeType(std::uint16_t codeType) {
    int w = 0;
    int l = 0;
    return SplitCodeType(codeType, &w, &l);
}

TError LzssCompress(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
                    std::uint16_t codeType) {
    if (size == nullptr || (length != 0 && (source == nullptr || destination == nullptr))) {
        return ERR_BADPARAMS;
    }
    int w = 0;
    int l = 0;
    if (!SplitCodeType(codeType, &w, &l)) {
        return ERR_NOSUCHBITLENGTHS;
    }
    std::uint8_t* dest = static_cast<std::uint8_t*>(destination);
    if (*size != 0) {
        std::memset(dest, 0, *size);
    }
    if (length == 0) {
        *size = 0;
        return nullptr;
    }
    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    // Small blocks take nodes of half the size: 16-bit links and positions.
    if (length <= kSmallBlock) {
        return CompressBlock<CMatchTree<std::int16_t, std::uint16_t>>(src, length, dest, size, w, l);
    }
    return CompressBlock<CMatchTree<std::int32_t, std::uint32_t>>(src, length, dest, size, w, l);
}

TError LzssDecompress(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
                      std::uint16_t codeType) {
    if (size == nullptr) {
        return ERR_BADPARAMS;
    }
    if (length == 0) {
        *size = 0;
        return nullptr;
    }
    int w = 0;
    int l = 0;
    if (!SplitCodeType(codeType, &w, &l)) {
        return ERR_NOSUCHBITLENGTHS;
    }
    if (source == nullptr || (destination == nullptr && *size != 0)) {
        return ERR_BADPARAMS;
    }
    const std::uint8_t* src = static_cast<const std::uint8_t*>(source);
    std::uint8_t* dest = static_cast<std::uint8_t*>(destination);
    const std::uint32_t capacity = *size;
    const std::uint32_t window = 1u << w;
    const int matchBits = w + l;
    const std::uint32_t lengthMask = (1u << l) - 1u;

    // Left-aligned bit buffer: the next bit is bit 63.
    std::uint64_t bits = 0;
    int avail = 0;
    std::uint32_t inPos = 0;
    std::uint32_t out = 0;
    const std::uint64_t lastByteBit = static_cast<std::uint64_t>(length - 1) * 8;

    for (;;) {
        if (avail < 19) {
            if (inPos + 8 <= length) {
                // Whole bytes while the buffer has room for them, in one load;
                // the bits below `avail` are those of the next byte, which the
                // next load writes again.
                bits |= __builtin_bswap64(LoadLE64(src + inPos)) >> avail;
                const int taken = (64 - avail) >> 3;
                inPos += static_cast<std::uint32_t>(taken);
                avail += taken * 8;
            } else {
                while (avail <= 56 && inPos < length) {
                    bits |= static_cast<std::uint64_t>(src[inPos++]) << (56 - avail);
                    avail += 8;
                }
            }
        }
        if (bits >> 63) {
            if (avail < 9) {
                return ERR_INVALIDFORMAT;
            }
            if (out >= capacity) {
                return ERR_INVALIDFORMAT;
            }
            dest[out++] = static_cast<std::uint8_t>(bits >> 55);
            bits <<= 9;
            avail -= 9;
        } else {
            if (avail < matchBits + 1) {
                return ERR_INVALIDFORMAT;
            }
            const std::uint32_t token = static_cast<std::uint32_t>(bits >> (63 - matchBits));
            bits <<= matchBits + 1;
            avail -= matchBits + 1;
            const std::uint32_t field = token >> l;
            const std::uint32_t count = (token & lengthMask) + 2;
            if (count > capacity - out) {
                return ERR_INVALIDFORMAT;
            }
            if (field != 0) {
                const std::uint32_t distance = window - field;
                if (distance > out) {
                    return ERR_INVALIDFORMAT;
                }
                std::uint8_t* to = dest + out;
                const std::uint8_t* from = to - distance;
                if (distance >= count) {
                    CopyShort(to, from, count);
                } else if (distance == 1) {
                    std::memset(to, *from, count);
                } else {
                    for (std::uint32_t i = 0; i < count; ++i) {
                        to[i] = from[i];
                    }
                }
            }
            out += count;
        }
        // Go on while the next token starts before the last byte of the input.
        const std::uint64_t bitPos =
            static_cast<std::uint64_t>(inPos) * 8 - static_cast<std::uint64_t>(avail);
        if (bitPos >= lastByteBit) {
            break;
        }
    }
    *size = out;
    return nullptr;
}
