// CAiArray: a growing array of plain records owned by the AI rule set. Memory
// comes from the process allocator and grows in whole blocks of 16384 bytes:
// the capacity for n bytes is (n / 16384 + 1) blocks, so an append reallocates
// only when the block count changes.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Pools.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

constexpr DWORD kAiGrowBlock = 16384;

template <typename T> class CAiArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr DWORD kFail = 0xFFFFFFFF;

    CAiArray() = default;
    CAiArray(const CAiArray&) = delete;
    CAiArray& operator=(const CAiArray&) = delete;
    ~CAiArray() { Free(); }

    DWORD Count() const { return m_count; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](DWORD i) { return m_data[i]; }
    const T& operator[](DWORD i) const { return m_data[i]; }

    // Appends one record; its index, or kFail when the array cannot grow.
    DWORD Append(const T& value) {
        DWORD index = m_count;
        if (!Grow(1))
            return kFail;
        m_data[index] = value;
        return index;
    }
    // Appends `n` records; the index of the first, or kFail.
    DWORD AppendN(const T* values, DWORD n) {
        DWORD index = m_count;
        if (!Grow(n))
            return kFail;
        if (n)
            std::memcpy(m_data + index, values, std::size_t(n) * sizeof(T));
        return index;
    }
    // Sets the length to `n` records (new ones zeroed) with a capacity in whole
    // blocks; false when memory runs out (the array is unchanged then).
    bool Resize(DWORD n) {
        if (n > m_count) {
            DWORD old = m_count;
            if (!Grow(n - m_count))
                return false;
            std::memset(static_cast<void*>(m_data + old), 0, std::size_t(n - old) * sizeof(T));
        } else {
            m_count = n;
        }
        return true;
    }
    // Exactly `n` records, no spare capacity: for arrays that never grow.
    bool ResizeExact(DWORD n) {
        Free();
        if (n == 0)
            return true;
        void* p = GetPtrPool().Alloc(std::size_t(n) * sizeof(T));
        if (!p)
            return false;
        m_data = static_cast<T*>(p);
        std::memset(p, 0, std::size_t(n) * sizeof(T));
        m_count = n;
        m_capacityBytes = std::uint64_t(n) * sizeof(T);
        return true;
    }
    void Truncate(DWORD n) {
        if (n < m_count)
            m_count = n;
    }
    void Free() {
        if (m_data)
            GetPtrPool().Free(m_data);
        m_data = nullptr;
        m_count = 0;
        m_capacityBytes = 0;
    }
    void Swap(CAiArray& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacityBytes, other.m_capacityBytes);
    }

    static std::uint64_t CapacityFor(std::uint64_t bytes) {
        return (bytes / kAiGrowBlock + 1) * kAiGrowBlock;
    }

private:
    bool Grow(DWORD n) {
        std::uint64_t newCount = std::uint64_t(m_count) + n;
        if (newCount >= kFail)
            return false;
        std::uint64_t need = CapacityFor(newCount * sizeof(T));
        if (newCount * sizeof(T) > m_capacityBytes || !m_data) {
            if (need > SIZE_MAX)
                return false;
            void* p = GetPtrPool().Realloc(m_data, std::size_t(need));
            if (!p)
                return false;
            m_data = static_cast<T*>(p);
            m_capacityBytes = need;
        }
        m_count = DWORD(newCount);
        return true;
    }

    T* m_data = nullptr;
    DWORD m_count = 0;
    std::uint64_t m_capacityBytes = 0;
};
