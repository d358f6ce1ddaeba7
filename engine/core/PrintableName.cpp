/*
 * Turns raw name bytes into displayable text in one pass, escaping the unprintable ones.
 */
#include "engine/core/PrintableName.h"

std::string PrintableName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        // Made unsigned because a negative char would give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            shown += c;
            continue;
        }
        shown += '<';
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
        shown += '>';
    }
    return shown;
}
