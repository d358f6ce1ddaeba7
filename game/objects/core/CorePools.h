// The object core's named record pools. Each pool hands out blocks of one
// record type; the block size is the record's size on this machine, which is
// larger than its saved form where the record holds a pointer (a scheduled
// message is 24 bytes here and 20 bytes in a save).
#pragma once

#include "game/platform/support/NamedPool.h"

#include <cstdint>
#include <new>

inline constexpr char kThreadManagerPoolName[] = "THREAD MANAGER";
inline constexpr char kObjectHashPoolName[] = "OBJECT HASH";
inline constexpr char kUnitMovesPoolName[] = "UNIT MOVES";

inline constexpr std::uint32_t kThreadManagerPoolBlocks = 256;
inline constexpr std::uint32_t kObjectHashPoolBlocks = 2048;
inline constexpr std::uint32_t kUnitMovesPoolBlocks = 4096;

// A named pool whose blocks hold one TRecord each; null when memory is short.
template <class TRecord> CNamedPool* NewRecordPool(const char* name, std::uint32_t blocksPerChunk) {
    static_assert(alignof(TRecord) <= alignof(void*), "pool blocks are aligned for pointers only");
    return new (std::nothrow) CNamedPool(name, sizeof(TRecord), blocksPerChunk);
}
