#include "engine/files/IniHelpers.h"

#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"

#include <cstdio>

CHashIni* OpenIniFile(const char* path, TError* error) {
    TError err = nullptr;
    CFile* file = path ? VfsOpen(path, FILEMODE_READ_SHAREALL, &err) : nullptr;
    if (!file) {
        if (!error)
            RaiseMissingFileError(path);
        else
            *error = err ? err : ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    auto* ini = new CHashIni(20, 500, new CPtrPool, true);
    err = ini->Load(file);
    delete file;
    if (err) {
        // A file that could not be read whole is not handed out as if it were.
        delete ini;
        if (error)
            *error = err;
        return nullptr;
    }
    if (error)
        *error = nullptr;
    return ini;
}

namespace {

// The number at `p` as the C library's atol reads it (leading blanks, an
// optional sign, decimal digits), wrapping in 32 bits instead of overflowing.
std::int32_t ReadNumber(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    std::uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10u + static_cast<std::uint32_t>(*p++ - '0');
    return static_cast<std::int32_t>(negative ? 0u - v : v);
}

} // namespace

int ParseIntList(const char* text, std::int32_t* values, int n) {
    if (!values || n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        values[i] = 0;
    if (!text || !*text)
        return 1;
    int index = 0;
    const char* p = text;
    for (;;) {
        if (index >= n)
            return index;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return index;
        if (*p != ',')
            values[index] = ReadNumber(p);
        while (*p && *p != ',')
            ++p;
        if (!*p)
            return index + 1;
        ++p;
        ++index;
    }
}

char* LongToString(std::int32_t value, char* buffer) {
    if (buffer)
        std::snprintf(buffer, 12, "%d", static_cast<int>(value));
    return buffer;
}
