#include "game/platform/support/NamedPool.h"

#include "game/platform/support/DebugLog.h"

namespace {

constexpr std::uint32_t kNamedPoolBlocksPerChunk = 256;

CNamedPool* g_drawMemory = nullptr;

} // namespace

CNamedPool::CNamedPool(const char* name, std::size_t blockSize, std::uint32_t) : m_name(name) {
    SetBlockSize(blockSize, kNamedPoolBlocksPerChunk);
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
