// The block coder as it was first written: every search walks the tree from
// its root. Kept as the reference that the indexed coder must match byte for
// byte.
#pragma once

#include <cstdint>

#include "engine/core/Errors.h"

namespace lzssref {

TError LzssCompressByWalk(const void* source, std::uint32_t length, void* destination, std::uint32_t* size,
                          std::uint16_t codeType);

} // namespace lzssref
