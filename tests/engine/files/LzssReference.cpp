/*
 * Turns a block into a bit stream of literals (a 1 bit and the byte) and matches (a 0 bit, an
 * offset field and a length field). For each position LzssCompressByWalk asks the search tree for
 * the earlier position with the longest common prefix, has the bit writer store the token, and
 * then enters the positions that token covers. Tree and compressor share one node array, which the
 * compressor allocates and frees. A search result describes the tree as it stood, so it has to be
 * used by Enter before anything else changes the tree.
 */
#include "tests/engine/files/LzssReference.h"

#include "engine/core/ByteOrder.h"

#include <cstring>
#include <new>

namespace lzssref {

namespace {

constexpr std::int32_t kNil = -1;

// Number of equal leading bytes of a and b, over at most k. Compares eight
// bytes at a time; both ranges hold at least k bytes.
inline std::uint32_t EqualPrefix(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t k) {
    std::uint32_t n = 0;
    while (n + 8 <= k) {
        // A little-endian load puts the first byte in the lowest bits. If the ranges first differ
        // at byte 2, the lowest set bit is one of 16 to 23, and dividing by 8 gives 2. The count
        // is undefined for zero, hence the test before it.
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

// The high digit is the offset width and the low digit the length width: 0xB3 gives 11 and 3. On
// failure the outputs are left untouched.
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
    // The destination must be zeroed beforehand, because Put only ORs bits into it.
    CBitWriter(std::uint8_t* dest, std::uint32_t size) : m_dest(dest), m_size(size) {}

    bool Put(std::uint32_t value, int count) {
        while (count > 0) {
            // A full byte stays at m_bit 8 until another bit arrives; Length then counts it
            // through m_byte + 1.
            if (m_bit == 8) {
                ++m_byte;
                m_bit = 0;
            }
            if (m_byte >= m_size) {
                return false;
            }
            const int room = 8 - m_bit;
            const int take = count < room ? count : room;
            // Takes the highest bits not yet written. The 9-bit value 0x141 on a fresh byte first
            // gives 0xA0, then its last bit becomes 0x80 in the next byte.
            const std::uint32_t bits = (value >> (count - take)) & ((1u << take) - 1u);
            m_dest[m_byte] = static_cast<std::uint8_t>(m_dest[m_byte] | (bits << (room - take)));
            m_bit += take;
            count -= take;
        }
        return true;
    }

    // Bytes that hold at least one token bit.
    std::uint32_t Length() const { return m_bit == 0 ? m_byte : m_byte + 1; }

private:
    std::uint8_t* m_dest;
    std::uint32_t m_size;
    std::uint32_t m_byte = 0;
    int m_bit = 0;
};

// Links are indexes into the ring, with kNil for none. A node can be out of the tree while its
// turn in the ring is still to come, which inTree records.
struct TNode {
    std::int32_t parent;
    std::int32_t left;
    std::int32_t right;
    std::uint32_t pos;
    bool inTree;
};

// Where a search for one position ended.
struct TSearch {
    std::int32_t match = kNil; // node whose whole key equals the position's key
    std::int32_t place = kNil; // node below which the position belongs (no full match)
    bool placeLeft = false;
    // The nodes where the walk last turned right (lower) and last turned left (upper), so the
    // nearest keys on either side, each with its common prefix length.
    std::int32_t lower = kNil;
    std::uint32_t lowerCount = 0;
    std::int32_t upper = kNil;
    std::uint32_t upperCount = 0;
};

// The binary search tree over the most recent positions, kept in a ring of
// 2^W - 1 nodes so that the oldest position is dropped when a new one enters.
class CMatchTree {
public:
    // `used` nodes of the ring are ever reached: min(ring size, input length).
    CMatchTree(const std::uint8_t* data, TNode* nodes, std::int32_t ringSize, std::int32_t used)
        : m_data(data), m_nodes(nodes), m_ring(ringSize) {
        for (std::int32_t i = 0; i < used; ++i) {
            m_nodes[i] = TNode{kNil, kNil, kNil, 0, false};
        }
        // Position 0 becomes the root without a search, so the caller goes on from position 1.
        // This needs at least one node.
        m_nodes[0].pos = 0;
        m_nodes[0].inTree = true;
        m_root = 0;
        m_next = ringSize > 1 ? 1 : 0;
    }

    TSearch Search(std::uint32_t p, std::uint32_t k) const {
        TSearch s;
        std::int32_t x = m_root;
        const std::uint8_t* key = m_data + p;
        while (x != kNil) {
            const std::uint8_t* other = m_data + m_nodes[x].pos;
            const std::uint32_t n = EqualPrefix(key, other, k);
            if (n == k) {
                s.match = x;
                return s;
            }
            // Here n is below k, so both bytes lie inside the keys and differ.
            if (key[n] < other[n]) {
                s.upper = x;
                s.upperCount = n;
                if (m_nodes[x].left == kNil) {
                    s.place = x;
                    s.placeLeft = true;
                    return s;
                }
                x = m_nodes[x].left;
            } else {
                s.lower = x;
                s.lowerCount = n;
                if (m_nodes[x].right == kNil) {
                    s.place = x;
                    s.placeLeft = false;
                    return s;
                }
                x = m_nodes[x].right;
            }
        }
        return s;
    }

    // Enters position p (searched as `s` with key length k) with the next node
    // of the ring.
    void Enter(std::uint32_t p, std::uint32_t k, const TSearch& s) {
        // Positions must be entered in order with none left out, so that this node holds the
        // oldest position. With 1023 nodes, position 1023 takes node 0 again.
        const std::int32_t n = m_next;
        m_next = m_next + 1 == m_ring ? 0 : m_next + 1;
        const std::int32_t ended = s.match != kNil ? s.match : s.place;
        // The oldest node is itself the match or the new key's direct neighbour in order. Giving
        // it the new position keeps the order, whereas removing it would unlink the node the
        // search result points to.
        if (n == ended) {
            m_nodes[n].pos = p;
            return;
        }
        // A node already unlinked has no parent, so Remove would take it for the root and empty
        // the tree.
        if (m_nodes[n].inTree) {
            Remove(n);
        }
        m_nodes[n].pos = p;
        m_nodes[n].inTree = true;
        if (s.match != kNil) {
            TakePlace(s.match, n);
            return;
        }
        if (s.place == kNil) {
            m_root = n;
            m_nodes[n].parent = kNil;
            return;
        }
        std::int32_t parent = s.place;
        bool left = s.placeLeft;
        // This side was empty during the search, but if the place is the predecessor that Remove
        // moved up, it may now hold a subtree of the removed node.
        std::int32_t below = left ? m_nodes[parent].left : m_nodes[parent].right;
        // The removal may have moved a node into the place: go on down from it.
        while (below != kNil) {
            parent = below;
            const std::uint8_t* key = m_data + p;
            const std::uint8_t* other = m_data + m_nodes[parent].pos;
            const std::uint32_t i = EqualPrefix(key, other, k);
            left = i < k && key[i] < other[i];
            below = left ? m_nodes[parent].left : m_nodes[parent].right;
        }
        m_nodes[n].parent = parent;
        if (left) {
            m_nodes[parent].left = n;
        } else {
            m_nodes[parent].right = n;
        }
    }

private:
    // Changes only the link from above and the parent of repl; the children of old are left to the
    // caller.
    void ReplaceChild(std::int32_t parent, std::int32_t old, std::int32_t repl) {
        if (parent == kNil) {
            m_root = repl;
        } else if (m_nodes[parent].left == old) {
            m_nodes[parent].left = repl;
        } else {
            m_nodes[parent].right = repl;
        }
        if (repl != kNil) {
            m_nodes[repl].parent = parent;
        }
    }

    void Remove(std::int32_t n) {
        TNode& node = m_nodes[n];
        if (node.left == kNil) {
            ReplaceChild(node.parent, n, node.right);
        } else if (node.right == kNil) {
            ReplaceChild(node.parent, n, node.left);
        } else {
            // With two children, the largest key of the left subtree moves up. It has no right
            // child, so it can take over the node's right subtree.
            std::int32_t pred = node.left;
            while (m_nodes[pred].right != kNil) {
                pred = m_nodes[pred].right;
            }
            // If the predecessor is the left child itself, it keeps its own left subtree; these
            // steps would make it its own child.
            if (pred != node.left) {
                const std::int32_t predParent = m_nodes[pred].parent;
                m_nodes[predParent].right = m_nodes[pred].left;
                if (m_nodes[pred].left != kNil) {
                    m_nodes[m_nodes[pred].left].parent = predParent;
                }
                m_nodes[pred].left = node.left;
                m_nodes[node.left].parent = pred;
            }
            m_nodes[pred].right = node.right;
            m_nodes[node.right].parent = pred;
            ReplaceChild(node.parent, n, pred);
        }
        // Cleared last, since ReplaceChild above still needs the parent.
        node.parent = node.left = node.right = kNil;
        node.inTree = false;
    }

    // Node n takes the place of node old, which leaves the tree.
    void TakePlace(std::int32_t old, std::int32_t n) {
        // Both keys are equal, so the shape of the tree stays and the key now stands for its
        // latest position.
        TNode& o = m_nodes[old];
        m_nodes[n].left = o.left;
        m_nodes[n].right = o.right;
        if (o.left != kNil) {
            m_nodes[o.left].parent = n;
        }
        if (o.right != kNil) {
            m_nodes[o.right].parent = n;
        }
        ReplaceChild(o.parent, old, n);
        o.parent = o.left = o.right = kNil;
        o.inTree = false;
    }

    const std::uint8_t* m_data;
    TNode* m_nodes;
    std::int32_t m_ring;
    std::int32_t m_root = kNil;
    std::int32_t m_next = 0;
};

} // namespace

// On entry *size is the capacity; on success it becomes the compressed length, and an error leaves
// it unchanged. A null return means success.
TError LzssCompressByWalk(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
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
    const std::int32_t ringSize = (1 << w) - 1;
    const std::uint32_t window = 1u << w;
    // The length field counts from 2, so one bit covers lengths 2 and 3, and five bits reach 33.
    const std::uint32_t longest = (1u << l) + 1;

    // Position p always takes node p mod ring size, so a short input reaches
    // only its first nodes.
    const std::int32_t used =
        length < static_cast<std::uint32_t>(ringSize) ? static_cast<std::int32_t>(length) : ringSize;
    TNode* nodes = new (std::nothrow) TNode[used];
    if (nodes == nullptr) {
        return ERR_FILE_NOTENOUGHMEM;
    }
    CBitWriter out(dest, *size);
    CMatchTree tree(src, nodes, ringSize, used);
    TError err = nullptr;

    if (!out.Put(0x100u | src[0], 9)) {
        err = ERR_BUFFERTOOSMALL;
    }
    std::uint32_t p = 1;
    while (err == nullptr && p < length) {
        const std::uint32_t left = length - p;
        // Keys shrink near the end of the input, so neither comparisons nor matches run past it.
        const std::uint32_t k = left < longest ? left : longest;
        const TSearch s = tree.Search(p, k);
        std::uint32_t matchLen = 0;
        std::int32_t matchNode = kNil;
        // A full match is the longest a token can express here. Otherwise the longer neighbour
        // wins and a tie goes to the lower one; another tie rule could change the offsets written.
        if (s.match != kNil) {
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
        if (matchLen >= 2 && matchNode != kNil) {
            const std::uint32_t distance = p - nodes[matchNode].pos;
            // Distances run from 1 to the ring size, so with 10 bits the field runs from 1023 down
            // to 1 and is never 0. Ten equal bytes under 0xA1 give a literal and three matches of
            // length 3 at distance 1: 9 + 3 * 12 = 45 bits, or 6 bytes.
            const std::uint32_t field = window - distance;
            ok = out.Put(0u, 1) && out.Put(field, w) && out.Put(matchLen - 2, l);
            covered = matchLen;
        } else {
            ok = out.Put(0x100u | src[p], 9);
        }
        if (!ok) {
            err = ERR_BUFFERTOOSMALL;
            break;
        }
        // The tree has not changed since the search, so its result still holds. The other covered
        // positions each need a new search, because every Enter changes the tree.
        tree.Enter(p, k, s);
        for (std::uint32_t i = 1; i < covered; ++i) {
            const std::uint32_t q = p + i;
            const std::uint32_t rest = length - q;
            const std::uint32_t kq = rest < longest ? rest : longest;
            tree.Enter(q, kq, tree.Search(q, kq));
        }
        p += covered;
    }
    // Failed writes leave the loop by break instead of returning, so the nodes are freed on that
    // path too.
    delete[] nodes;
    if (err == nullptr) {
        *size = out.Length();
    }
    return err;
}

} // namespace lzssref
