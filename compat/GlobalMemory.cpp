/*
 * Keeps each block as one zero-filled heap allocation: a header, then the caller's bytes, with the
 * header's address as the handle. Calls that take a handle check the header's mark first. Locks
 * are only counted; the block never moves, and freeing ignores the count.
 */
#include "compat/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kMagic = 0x474D454D; // marks a live block

// The alignment also pads the header's size, so the bytes at block + 1 suit any standard type.
struct alignas(std::max_align_t) TGlobalBlock {
    std::uint32_t magic;
    std::uint32_t locks;
    std::size_t size;
};

TGlobalBlock* FromHandle(HGLOBAL handle) {
    TGlobalBlock* block = static_cast<TGlobalBlock*>(handle);
    return (block && block->magic == kMagic) ? block : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(TGlobalBlock))
        return nullptr;
    void* memory = std::calloc(1, sizeof(TGlobalBlock) + bytes);
    if (!memory)
        return nullptr;
    TGlobalBlock* block = new (memory) TGlobalBlock{kMagic, 0, bytes};
    return block;
}

void* GlobalLock(HGLOBAL handle) {
    TGlobalBlock* block = FromHandle(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block + 1;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    TGlobalBlock* block = FromHandle(handle);
    if (!block || block->locks == 0)
        return FALSE;
    --block->locks;
    // After two locks the first unlock gives TRUE and the second FALSE.
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    TGlobalBlock* block = FromHandle(handle);
    if (!block)
        return handle;
    block->magic = 0;
    std::free(block);
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL handle) {
    TGlobalBlock* block = FromHandle(handle);
    return block ? block->size : 0;
}
