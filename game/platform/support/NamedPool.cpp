#include "game/platform/support/NamedPool.h"

#include "game/platform/support/DebugLog.h"

namespace {

// The largest chunk a named pool takes at once.
constexpr std::size_t kNamedPoolChunkBytes = 256 * 1024;

CNamedPool* g_drawMemory = nullptr;

} // namespace

// A chunk holds `count` blocks (at least 16): a pool of many small records
// grows by few large chunks. A pool of large records (the rule nodes ask for
// 65,535 blocks of 2 KB) takes as many as fit in kNamedPoolChunkBytes.
CNamedPool::CNamedPool(const char* name, std::size_t blockSize, std::uint32_t count) : m_name(name) {
    SetBlockSize(blockSize, count);
    const std::size_t fit = kNamedPoolChunkBytes / GetBlockSize();
    if (GetBlocksPerChunk() > fit)
        SetBlockSize(blockSize, static_cast<std::uint32_t>(fit));
}

CNamedPool::~CNamedPool() {
    DebugLogPrintf("\nMemCache: %s\n", m_name ? m_name : "");
}

void InitDrawMemory() {
    if (!g_drawMemory)
        g_drawMemory = new CNamedPool("DRAW MEMORY", kDrawMemoryBlockSize, 512);
}

void DoneDrawMemory() {
    delete g_drawMemory;
    g_drawMemory = nullptr;
}

CNamedPool* GetDrawMemory() {
    return g_drawMemory;
}
