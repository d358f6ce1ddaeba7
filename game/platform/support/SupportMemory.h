// Allocation of the game-side support code: every block comes from the
// process-wide allocator object and goes back to it.
#pragma once

#include <cstddef>

// A block of `size` bytes, or null when memory is short.
void* SupportAlloc(std::size_t size);
// Resizes a block; on failure returns null and the old block stays valid.
void* SupportRealloc(void* block, std::size_t size);
// Frees a block; null is ignored.
void SupportFree(void* block);
