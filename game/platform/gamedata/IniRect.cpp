#include "game/platform/gamedata/IniRect.h"

#include "engine/files/HashIni.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads the number at `p` into `value` (16 bits, as the C library's
// conversion reads it) and returns the text after the next comma, or null
// when no comma follows.
const char* ReadNumber(const char* p, std::int16_t* value) {
    while (*p == ' ' || *p == '\t')
        ++p;
    *value = static_cast<std::int16_t>(std::strtol(p, nullptr, 10));
    while (*p >= '0' && *p <= '9')
        ++p;
    const char* comma = std::strchr(p, ',');
    return comma ? comma + 1 : nullptr;
}

} // namespace

TError ReadIniRect(CHashIni* ini, const char* section, const char* key, TRect* rect) {
    if (!ini || !rect)
        return ERR_BADPARAMS;
    char buffer[kIniRectValueSize];
    if (TError err = ini->Get(section, key, buffer, sizeof buffer))
        return err;
    const char* p = ReadNumber(buffer, &rect->left);
    if (!p)
        return ERR_INVALIDFORMAT;
    p = ReadNumber(p, &rect->top);
    if (!p)
        return ERR_INVALIDFORMAT;
    std::int16_t width = 0;
    p = ReadNumber(p, &width);
    rect->right = static_cast<std::int16_t>(rect->left + width - 1);
    if (!p)
        return ERR_INVALIDFORMAT;
    std::int16_t height = 0;
    ReadNumber(p, &height);
    rect->bottom = static_cast<std::int16_t>(rect->top + height - 1);
    return nullptr;
}
