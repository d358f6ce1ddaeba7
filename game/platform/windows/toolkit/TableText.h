// Texts for the screens' fields: a string-table text kept as a string, and a
// text copied into a fixed field.
#pragma once

#include "gamedata/defs/Strings.h"

#include <cstddef>
#include <cstring>
#include <string>

// The text of (section, key) in the string tables; empty when missing.
inline std::string TableText(const char* section, const char* key) {
    const char* text = GetString(section, key, 0);
    return text ? text : "";
}

// Copies `from` into the `size` bytes of `to`, cut to fit and terminated;
// null copies the empty text.
inline void CopyFieldText(char* to, std::size_t size, const char* from) {
    if (size == 0)
        return;
    const std::size_t length = from ? strnlen(from, size - 1) : 0;
    if (length)
        std::memcpy(to, from, length);
    to[length] = 0;
}
