// CPackDirectory: the sorted, front-coded directory of a pack archive, kept in
// memory exactly as stored and searched in place. A sampled index (every
// `step`-th entry with its full name) lets a lookup start near its target.
//
// Entry: u8 L (length of the full name), u8 P (characters shared with the
// previous entry's full name), the L - P characters of the tail, then the
// payload (u32 offset, u32 size). Names are compared as unsigned bytes.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Pools.h"

#include <cstdint>

// Longest full name a directory may hold (its length is one byte).
constexpr DWORD PACK_MAXNAME = 255;

class CPackDirectory {
public:
    // Checks the structure of `size` directory bytes: every entry lies inside
    // the directory, 1 <= L, P <= L, P <= the previous entry's L (0 for the
    // first), the names ascend strictly with P exactly the characters shared
    // with the previous name, no name holds a zero byte, and the last entry
    // ends exactly at the end. When `archiveSize` is
    // not 0, every member must also lie inside the archive. `*count` receives
    // the number of entries. INVALIDFORMAT for a damaged directory.
    //
    // With `resume`, the directory is being read piece by piece: the check goes
    // on from where `resume` stands, stops before an entry that is not whole yet
    // and notes where it stopped; the directory is whole and sound when the
    // last call leaves `resume->pos` at its size.
    struct TCheck {
        DWORD pos = 0;        // the entries before it are checked
        DWORD count = 0;      // of them
        DWORD prevLength = 0; // the last one's full name
        BYTE prev[PACK_MAXNAME + 1] = {};
    };
    static TError Validate(const BYTE* directory, DWORD size, DWORD archiveSize, DWORD* count,
                           TCheck* resume = nullptr);

    // Takes over `directory` (a moveable handle of `size` bytes, already
    // validated) when `ownsDirectory` is set. A `count` of 0 counts the entries
    // by walking the directory. Builds the sample table when count >= step.
    CPackDirectory(WORD payloadSize, BYTE payloadWordSize, HMEM directory, DWORD size, DWORD count, WORD step,
                   bool ownsDirectory = true);
    ~CPackDirectory();
    CPackDirectory(const CPackDirectory&) = delete;
    CPackDirectory& operator=(const CPackDirectory&) = delete;

    // True when the sample table could be built (or none was needed).
    bool IsValid() const { return m_valid; }

    // Looks up the whole name; on success copies the entry's payload (offset,
    // then size) into `payload` (payload-size bytes).
    bool FindExact(const char* name, void* payload);
    // The first entry whose name begins with `text`: its full name (256 bytes)
    // and its 0-based number.
    bool FindPrefix(const char* text, char* fullName, DWORD* entryNumber);
    // The full name of the entry after `name` (null: the first entry).
    bool NextName(const char* name, char* nextName);

    DWORD GetCount() const { return m_dwCount; }
    DWORD GetAllocatedSize() const { return m_dwAllocated; }
    BYTE GetPayloadWordSize() const { return m_bPayloadWordSize; }
    DWORD GetSampleCount() const { return m_dwSampleCount; }
    WORD GetStep() const { return m_wStep; }

    // Nested locks of the directory block: the first locks the handle, the
    // last unlock releases it.
    const BYTE* Lock();
    void Unlock();

private:
    struct TSample {
        DWORD offset;
        char* name;
    };

    void BuildSamples();
    void FreeSamples();
    // Sample to start a search for `key` at (binary search, sample 0 when the
    // key is below every sample).
    DWORD ChooseSample(const BYTE* key, DWORD keyLength) const;
    // Offset of the entry holding exactly `key`, or -1.
    std::int64_t FindEntry(const BYTE* dir, const BYTE* key, DWORD keyLength);
    DWORD NextOffset(const BYTE* dir, DWORD offset) const;

    HMEM m_hDirectory = 0;
    DWORD m_dwCount = 0;
    DWORD m_dwAllocated = 0;
    DWORD m_dwUsed = 0;
    WORD m_wPayloadSize = 8;
    BYTE m_bPayloadWordSize = 4;
    bool m_bOwnsDirectory = true;
    HMEM m_hSamples = 0;
    WORD m_wStep = 100;
    DWORD m_dwSampleCount = 0;
    const BYTE* m_pLocked = nullptr;
    int m_nLockDepth = 0;
    bool m_valid = true;
};
