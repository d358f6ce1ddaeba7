// Moveable global memory blocks, the currency of the clipboard: a block is
// addressed only while it is locked.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

// A block of `bytes` bytes (zero-filled), or null when memory is short.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's address, or null for an invalid handle; counts the lock.
void* GlobalLock(HGLOBAL block);
// Takes back one lock; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block; returns null on success, the handle when it is invalid.
HGLOBAL GlobalFree(HGLOBAL block);
// The size asked for at allocation; 0 for an invalid handle.
std::size_t GlobalSize(HGLOBAL block);
