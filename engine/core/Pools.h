// Temporary stand-in for the moveable handles until the pools land on main.
#pragma once

#include "compat/WinTypes.h"

#include <cstdlib>
#include <map>

namespace pools_stand_in {
struct Entry {
    void* block;
    DWORD size;
    int locks;
};
inline std::map<DWORD, Entry>& Table() {
    static std::map<DWORD, Entry> t;
    return t;
}
inline DWORD& Next() {
    static DWORD n = 1;
    return n;
}
}  // namespace pools_stand_in

inline DWORD AllocHandle(DWORD size) {
    if (size == 0)
        return 0;
    void* p = std::malloc(size);
    if (!p)
        return 0;
    DWORD h = pools_stand_in::Next()++;
    pools_stand_in::Table()[h] = {p, size, 0};
    return h;
}
inline void* LockHandle(DWORD h) {
    auto it = pools_stand_in::Table().find(h);
    if (it == pools_stand_in::Table().end())
        return nullptr;
    ++it->second.locks;
    return it->second.block;
}
inline void UnlockHandle(DWORD h) {
    auto it = pools_stand_in::Table().find(h);
    if (it != pools_stand_in::Table().end() && it->second.locks > 0)
        --it->second.locks;
}
inline int ReallocHandle(DWORD h, DWORD size) {
    auto it = pools_stand_in::Table().find(h);
    if (size == 0 || it == pools_stand_in::Table().end())
        return 0;
    void* p = std::realloc(it->second.block, size);
    if (!p)
        return 0;
    it->second.block = p;
    it->second.size = size;
    return 1;
}
inline int FreeHandle(DWORD h) {
    auto it = pools_stand_in::Table().find(h);
    if (it == pools_stand_in::Table().end())
        return 0;
    std::free(it->second.block);
    pools_stand_in::Table().erase(it);
    return 1;
}
inline int GetHandleLockCount(DWORD h) {
    auto it = pools_stand_in::Table().find(h);
    return it == pools_stand_in::Table().end() ? 0 : it->second.locks;
}
inline void* GetHandleAddress(DWORD h) {
    auto it = pools_stand_in::Table().find(h);
    return it == pools_stand_in::Table().end() || it->second.locks == 0 ? nullptr : it->second.block;
}
