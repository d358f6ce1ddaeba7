#include "game/platform/support/SupportMemory.h"

#include <cstdlib>

void* SupportAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void* SupportRealloc(void* block, std::size_t size) { return std::realloc(block, size ? size : 1); }

void SupportFree(void* block) { std::free(block); }
