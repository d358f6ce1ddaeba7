/*
 * Checks and searches a sorted directory whose entries hold a name length L, the number P of
 * leading characters shared with the previous name, the other L - P characters and a fixed-size
 * payload. Validate tests raw bytes, and the searches rely on the order and lengths it demands. A
 * full name can be rebuilt only from the entries before it, so the constructor keeps the full
 * names of entries at regular steps as samples. A search picks a starting sample by binary search
 * and walks forward from there, often deciding by P alone.
 */
#include "engine/files/PackDirectory.h"

#include "engine/core/StringUtil.h"

#include <cstring>

namespace {

// Built from single bytes, lowest first, so neither alignment nor the machine's byte order
// matters: 10 02 00 00 gives 0x210.
DWORD ReadU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Leading characters that a and b share, over at most n.
DWORD CommonLength(const BYTE* a, const BYTE* b, DWORD n) {
    DWORD i = 0;
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Compares two names as unsigned bytes; on equal leading bytes the shorter is
// the smaller.
int CompareNames(const BYTE* a, DWORD la, const BYTE* b, DWORD lb) {
    const int c = MemCompare(a, b, la < lb ? la : lb);
    if (c != 0) {
        return c;
    }
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Cut at one above the maximum, so a longer name still measures as too long and the searches
// reject it.
DWORD KeyLength(const char* s) {
    const std::size_t n = StrLength(s);
    return n > PACK_MAXNAME + 1 ? PACK_MAXNAME + 1 : static_cast<DWORD>(n);
}

} // namespace

// With `resume`, a directory can be checked while it arrives: each call passes it from its first
// byte with the size so far and goes on at the stored offset. An incomplete last entry then gives
// null as well, so the caller learns from the stored offset whether everything was covered.
TError CPackDirectory::Validate(const BYTE* directory, DWORD size, DWORD archiveSize, DWORD* count,
                                TCheck* resume) {
    TCheck own;
    TCheck& state = resume != nullptr ? *resume : own;
    DWORD n = state.count;
    DWORD pos = state.pos;
    DWORD prevLength = state.prevLength;
    BYTE* prev = state.prev;
    if (size != 0 && directory == nullptr) {
        return ERR_INVALIDFORMAT;
    }
    while (pos < size) {
        if (size - pos < 2) {
            if (resume != nullptr) {
                break; // the rest of the entry comes with the next bytes
            }
            return ERR_INVALIDFORMAT;
        }
        const DWORD l = directory[pos];
        const DWORD p = directory[pos + 1];
        // Refuses an empty name, more shared characters than the name has, and more than the
        // previous name can lend. With a previous length of 0, P must be 0 too.
        if (l == 0 || p > l || p > prevLength) {
            return ERR_INVALIDFORMAT;
        }
        // L 5 and P 3 give 2 length bytes + 2 characters + 8 payload bytes = 12. The payload
        // checked here is two u32, offset and length.
        const DWORD entrySize = 2 + (l - p) + 8;
        if (entrySize > size - pos) {
            if (resume != nullptr) {
                break;
            }
            return ERR_INVALIDFORMAT;
        }
        if (archiveSize != 0) {
            // Added in 64 bits, so a huge offset cannot wrap back into the archive.
            const std::uint64_t offset = ReadU32(directory + pos + 2 + (l - p));
            const std::uint64_t length = ReadU32(directory + pos + 2 + (l - p) + 4);
            if (offset + length > archiveSize) {
                return ERR_INVALIDFORMAT;
            }
        }
        // Names ascend strictly, and P is exactly what an entry shares with the
        // previous name: its first own character is greater than the previous
        // name's character there. A duplicate name (which would make the next-name
        // chain of a listing go round for ever) or names out of order would break
        // every search. A name holds no zero byte, which no path could reach.
        const BYTE* tail = directory + pos + 2;
        // After "abc", P 2 with "d" is accepted as "abd". P 2 with "b" is out of order, and P 1
        // with "bd" shares more than it says, so both fail. With P 3 the name extends "abc" and
        // needs no comparison.
        if (n > 0 && (l == p || (p < prevLength && tail[0] <= prev[p]))) {
            return ERR_INVALIDFORMAT;
        }
        if (std::memchr(tail, 0, l - p) != nullptr) {
            return ERR_INVALIDFORMAT;
        }
        std::memcpy(prev + p, tail, l - p);
        prevLength = l;
        pos += entrySize;
        ++n;
    }
    // Stored on success only. After an error these keep their old values while `prev` may already
    // hold a later name, so a failed check cannot be resumed.
    state.pos = pos;
    state.count = n;
    state.prevLength = prevLength;
    if (count != nullptr) {
        *count = n;
    }
    return nullptr;
}

CPackDirectory::CPackDirectory(WORD payloadSize, BYTE payloadWordSize, HMEM directory, DWORD size,
                               DWORD count, WORD step, bool ownsDirectory)
    : m_hDirectory(directory), m_dwCount(count), m_dwAllocated(size), m_dwUsed(size),
      m_wPayloadSize(payloadSize), m_bPayloadWordSize(payloadWordSize), m_bOwnsDirectory(ownsDirectory),
      m_wStep(step) {
    // A count of 0 with data present makes the constructor count the entries itself. This comes
    // before BuildSamples, which sizes its table by the count.
    if (m_dwCount == 0 && m_dwUsed != 0) {
        const BYTE* dir = Lock();
        if (dir != nullptr) {
            DWORD pos = 0;
            while (pos < m_dwUsed) {
                ++m_dwCount;
                pos = NextOffset(dir, pos);
            }
        }
        Unlock();
    }
    BuildSamples();
}

CPackDirectory::~CPackDirectory() {
    FreeSamples();
    while (m_nLockDepth > 0) {
        Unlock();
    }
    if (m_bOwnsDirectory && m_hDirectory != 0) {
        FreeHandle(m_hDirectory);
    }
}

// Nested calls share one lock on the handle, so the pointer holds until the outermost Unlock.
const BYTE* CPackDirectory::Lock() {
    if (m_nLockDepth == 0) {
        m_pLocked = static_cast<const BYTE*>(LockHandle(m_hDirectory));
        if (m_pLocked == nullptr) {
            // Nothing to unlock later: the depth stays 0 and the caller sees null.
            return nullptr;
        }
    }
    ++m_nLockDepth;
    return m_pLocked;
}

void CPackDirectory::Unlock() {
    if (m_nLockDepth == 0) {
        return;
    }
    if (--m_nLockDepth == 0) {
        UnlockHandle(m_hDirectory);
        m_pLocked = nullptr;
    }
}

DWORD CPackDirectory::NextOffset(const BYTE* dir, DWORD offset) const {
    const DWORD l = dir[offset];
    const DWORD p = dir[offset + 1];
    return offset + 2 + (l >= p ? l - p : 0) + m_wPayloadSize;
}

void CPackDirectory::BuildSamples() {
    // Without samples, here or after a failure below, the searches walk from the first entry.
    if (m_wStep == 0 || m_dwCount < m_wStep) {
        return;
    }
    // 10 entries at step 4 give 2 samples, for entries 0 and 4; entry 8 gets none and is reached
    // by walking.
    const DWORD capacity = m_dwCount / m_wStep;
    m_hSamples = AllocHandle(static_cast<std::size_t>(capacity) * sizeof(TSample));
    TSample* samples = m_hSamples != 0 ? static_cast<TSample*>(LockHandle(m_hSamples)) : nullptr;
    const BYTE* dir = samples != nullptr ? Lock() : nullptr;
    if (dir == nullptr) {
        if (samples != nullptr) {
            UnlockHandle(m_hSamples);
        }
        FreeSamples();
        m_valid = false;
        return;
    }
    for (DWORD i = 0; i < capacity; ++i) {
        samples[i] = TSample{0, nullptr};
    }
    BYTE name[PACK_MAXNAME + 1];
    DWORD pos = 0;
    for (DWORD entry = 0; pos < m_dwUsed && m_dwSampleCount < capacity; ++entry) {
        const DWORD l = dir[pos];
        const DWORD p = dir[pos + 1];
        // The first P characters are still there from the entry before, which is why entries that
        // are not sampled are rebuilt as well.
        std::memcpy(name + p, dir + pos + 2, l - p);
        if (entry % m_wStep == 0) {
            char* copy = static_cast<char*>(GetPtrPool().Alloc(l + 1));
            if (copy == nullptr) {
                m_valid = false;
                break;
            }
            std::memcpy(copy, name, l);
            copy[l] = 0;
            samples[m_dwSampleCount].offset = pos;
            samples[m_dwSampleCount].name = copy;
            ++m_dwSampleCount;
        }
        pos = NextOffset(dir, pos);
    }
    Unlock();
    UnlockHandle(m_hSamples);
    if (!m_valid) {
        FreeSamples();
    }
}

void CPackDirectory::FreeSamples() {
    if (m_hSamples == 0) {
        return;
    }
    TSample* samples = static_cast<TSample*>(LockHandle(m_hSamples));
    if (samples != nullptr) {
        for (DWORD i = 0; i < m_dwSampleCount; ++i) {
            if (samples[i].name != nullptr) {
                GetPtrPool().Free(samples[i].name);
            }
        }
        UnlockHandle(m_hSamples);
    }
    FreeHandle(m_hSamples);
    m_hSamples = 0;
    m_dwSampleCount = 0;
}

// Binary search for the last sample not above the key; the caller holds the table locked and has
// at least one sample. For samples a, g, m and key h: g is lower, so lo becomes 1; m is higher, so
// hi becomes 2; the result is 1. Sample 0 is never compared here, so it may lie above the key and
// the caller must test for that.
DWORD CPackDirectory::ChooseSample(const BYTE* key, DWORD keyLength) const {
    const TSample* samples = static_cast<const TSample*>(GetHandleAddress(m_hSamples));
    DWORD lo = 0;
    DWORD hi = m_dwSampleCount;
    while (hi - lo > 1) {
        const DWORD mid = lo + (hi - lo) / 2;
        const char* name = samples[mid].name;
        const int c = CompareNames(key, keyLength, reinterpret_cast<const BYTE*>(name), KeyLength(name));
        if (c == 0) {
            lo = mid;
            break;
        }
        if (c < 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return lo;
}

// Returns the offset of the entry named exactly `key`, or -1. The caller must hold the directory
// locked.
std::int64_t CPackDirectory::FindEntry(const BYTE* dir, const BYTE* key, DWORD k) {
    if (m_dwUsed == 0 || k > PACK_MAXNAME) {
        return -1;
    }
    DWORD pos = 0;
    DWORD m = 0;
    if (m_dwSampleCount > 0) {
        LockHandle(m_hSamples);
        const TSample* samples = static_cast<const TSample*>(GetHandleAddress(m_hSamples));
        const DWORD s = ChooseSample(key, k);
        const BYTE* name = reinterpret_cast<const BYTE*>(samples[s].name);
        const DWORD nameLength = KeyLength(samples[s].name);
        pos = samples[s].offset;
        UnlockHandle(m_hSamples);
        m = CommonLength(key, name, k < nameLength ? k : nameLength);
        const int c = CompareNames(key, k, name, nameLength);
        if (c == 0) {
            return pos;
        }
        // Only sample 0 can lie above the key, and it is the first entry, so no name can match.
        if (c < 0) {
            return -1;
        }
        pos = NextOffset(dir, pos);
    }
    // `m` counts the characters the key shares with the entry before, which sorts below the key. P
    // above m repeats that entry's smaller character, so the entry is skipped. P below m means a
    // greater character where key and previous name agree, so the key is absent. P equal to m
    // needs the tails compared. Key "abd" over "abc", "abca", "abd": the first leaves m at 2, the
    // second has P 3 and is skipped, the third has P 2 and tail "d", a match.
    while (pos < m_dwUsed) {
        const DWORD l = dir[pos];
        const DWORD p = dir[pos + 1];
        if (p < m) {
            return -1;
        }
        if (p == m) {
            const BYTE* tail = dir + pos + 2;
            const DWORD tailLength = l - p;
            const DWORD rest = k - m;
            const int c = CompareNames(key + m, rest, tail, tailLength);
            if (c == 0) {
                return pos;
            }
            if (c < 0) {
                return -1;
            }
            m += CommonLength(key + m, tail, rest < tailLength ? rest : tailLength);
        }
        pos = NextOffset(dir, pos);
    }
    return -1;
}

bool CPackDirectory::FindExact(const char* name, void* payload) {
    if (name == nullptr) {
        return false;
    }
    const BYTE* dir = Lock();
    if (dir == nullptr) {
        return false;
    }
    const std::int64_t pos = FindEntry(dir, reinterpret_cast<const BYTE*>(name), KeyLength(name));
    if (pos >= 0 && payload != nullptr) {
        const DWORD at = static_cast<DWORD>(pos);
        // The payload follows the entry's own characters, 2 + (L - P) bytes in. The caller's
        // buffer must hold the whole payload size.
        std::memcpy(payload, dir + at + 2 + (dir[at] - dir[at + 1]), m_wPayloadSize);
    }
    Unlock();
    return pos >= 0;
}

// Finds the first entry that begins with `text` and gives its whole name and number. `fullName`
// needs room for PACK_MAXNAME characters and the zero; when nothing is found the outputs stay
// untouched.
bool CPackDirectory::FindPrefix(const char* text, char* fullName, DWORD* entryNumber) {
    if (text == nullptr || m_dwUsed == 0) {
        return false;
    }
    const BYTE* q = reinterpret_cast<const BYTE*>(text);
    const DWORD qLength = KeyLength(text);
    if (qLength > PACK_MAXNAME) {
        return false;
    }
    const BYTE* dir = Lock();
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    DWORD number = 0;
    DWORD pos = 0;
    DWORD m = 0;
    if (qLength == 0) {
        std::memcpy(fullName, dir + 2, dir[0]);
        fullName[dir[0]] = 0;
        if (entryNumber != nullptr) {
            *entryNumber = 0;
        }
        Unlock();
        return true;
    }
    bool walk = true;
    if (m_dwSampleCount > 0) {
        LockHandle(m_hSamples);
        const TSample* samples = static_cast<const TSample*>(GetHandleAddress(m_hSamples));
        const DWORD s = ChooseSample(q, qLength);
        const char* name = samples[s].name;
        const DWORD nameLength = KeyLength(name);
        pos = samples[s].offset;
        number = s * m_wStep;
        m = CommonLength(q, reinterpret_cast<const BYTE*>(name), qLength < nameLength ? qLength : nameLength);
        // This is the first match: a chosen sample after number 0 is not above the text, so it can
        // begin with the text only by being equal, and sample 0 has no entry before it.
        if (m == qLength) {
            std::memcpy(fullName, name, nameLength + 1);
            found = true;
            walk = false;
        } else if (m<nameLength&& static_cast<BYTE>(name[m])> q[m]) {
            // The chosen sample can be greater only when it is the first entry, so the names after
            // it are greater too.
            walk = false;
        } else {
            pos = NextOffset(dir, pos);
            ++number;
        }
        UnlockHandle(m_hSamples);
    }
    while (walk && pos < m_dwUsed) {
        const DWORD l = dir[pos];
        const DWORD p = dir[pos + 1];
        if (p < m) {
            break;
        }
        if (p == m) {
            const BYTE* tail = dir + pos + 2;
            bool stop = false;
            bool next = false;
            while (!stop && !next) {
                // `tail[m - p]` is the entry's character at m. An entry that ends there is shorter
                // than the text and sorts below it.
                if (m >= l || tail[m - p] < q[m]) {
                    next = true;
                } else if (tail[m - p] > q[m]) {
                    stop = true;
                } else if (++m == qLength) {
                    // P equalled m when this entry was reached, so the characters it shares are
                    // the text's own first P.
                    std::memcpy(fullName, q, p);
                    std::memcpy(fullName + p, tail, l - p);
                    fullName[l] = 0;
                    found = true;
                    stop = true;
                }
            }
            if (stop) {
                break;
            }
        }
        pos = NextOffset(dir, pos);
        ++number;
    }
    if (found && entryNumber != nullptr) {
        *entryNumber = number;
    }
    Unlock();
    return found;
}

// Looks the name up again on each call, so a listing needs no state: start with null and pass each
// result back in. False comes at the end, and also for a name that is not in the directory.
bool CPackDirectory::NextName(const char* name, char* nextName) {
    const BYTE* dir = Lock();
    if (dir == nullptr || m_dwUsed == 0) {
        Unlock();
        return false;
    }
    bool found = false;
    if (name == nullptr) {
        std::memcpy(nextName, dir + 2, dir[0]);
        nextName[dir[0]] = 0;
        found = true;
    } else {
        const std::int64_t pos = FindEntry(dir, reinterpret_cast<const BYTE*>(name), KeyLength(name));
        if (pos >= 0) {
            const DWORD next = NextOffset(dir, static_cast<DWORD>(pos));
            if (next < m_dwUsed) {
                const DWORD l = dir[next];
                const DWORD p = dir[next + 1];
                // `name` may be `nextName`: its first P characters stay.
                if (nextName != name) {
                    std::memcpy(nextName, name, p);
                }
                std::memcpy(nextName + p, dir + next + 2, l - p);
                nextName[l] = 0;
                found = true;
            }
        }
    }
    Unlock();
    return found;
}
