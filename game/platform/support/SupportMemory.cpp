/*
 * Forwards allocation to the process-wide pointer pool and freeing to FreeMemory, which is not
 * called for null.
 */
#include "game/platform/support/SupportMemory.h"

#include "engine/core/Pools.h"

void* SupportAlloc(std::size_t size) {
    return GetPtrPool().Alloc(size);
}

void* SupportRealloc(void* block, std::size_t size) {
    return GetPtrPool().Realloc(block, size);
}

void SupportFree(void* block) {
    if (block)
        FreeMemory(block);
}
