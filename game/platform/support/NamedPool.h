// CNamedPool: a block pool with a name, which it reports with its statistics
// when it is destroyed. A chunk holds the count of blocks the pool is made
// with (at least 16; a pool of large records as many as fit in 256 KB).
#pragma once

#include "game/platform/support/FSPtrPool.h"

#include <cstdint>

class CNamedPool : public FSPtrPool {
public:
    // `count`: the blocks of a chunk.
    CNamedPool(const char* name, std::size_t blockSize, std::uint32_t count);
    ~CNamedPool() override;

    const char* GetName() const { return m_name; }

private:
    const char* m_name; // constant text, not owned
};

// The game's pool of drawing records: a named pool "DRAW MEMORY" of 16-byte
// blocks, created at start and deleted at shutdown.
constexpr std::size_t kDrawMemoryBlockSize = 16;
void InitDrawMemory();
void DoneDrawMemory();
// The pool, or null outside InitDrawMemory / DoneDrawMemory.
CNamedPool* GetDrawMemory();
