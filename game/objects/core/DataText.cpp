/*
 * Fills the directives in one pass from left to right; argument text is appended without being
 * scanned, so a '%' inside it stays plain text.
 */
#include "game/objects/core/DataText.h"

#include <cstring>

std::string FormatDataText(const char* format, const std::vector<std::string>& args) {
    std::string out;
    if (!format)
        return out;
    std::size_t next = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // A directive: flags, width and precision, then its letter.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0", *q))
            ++q;
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9')
                ++q;
        }
        // strchr also finds the terminating zero, hence the test of *q first.
        if (*q && std::strchr("sdiu", *q) && next < args.size()) {
            out += args[next++];
            p = q + 1;
        } else {
            // Copies one character only, so an unfilled "%5x" follows piece by piece.
            out += *p++;
        }
    }
    return out;
}
