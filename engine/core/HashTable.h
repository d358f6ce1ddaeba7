// CHashTable: an open hash table whose items carry their own chain link and key
// at fixed byte offsets. The table never owns items unless it has a free callback.
#pragma once

#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>

class CHashTable {
public:
    // Bucket index of a key, below the bucket count.
    using HashFn = std::uint32_t (*)(const void* key, void* userData);
    // 0 when `key` equals the key stored in an item.
    using CompareFn = int (*)(const void* key, const void* storedKey);
    using FreeFn = void (*)(void* item, void* userData);

    // The key of an item is the address item + keyOffset; its link to the next
    // item of the bucket is a pointer at item + linkOffset.
    CHashTable(std::uint32_t bucketCount, HashFn hash, CompareFn compare, FreeFn free, std::size_t linkOffset,
               std::size_t keyOffset);
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;
    virtual ~CHashTable();

    // Links the item in at the head of its bucket; no duplicate test.
    virtual TError Insert(void* item);
    // The first item of the key's bucket whose key compares equal, or null. When
    // `link` is given, it receives the address of the pointer that leads to it.
    virtual void* Find(const void* key, void*** link = nullptr);
    virtual void* FindInBucket(const void* key, std::uint32_t bucket, void*** link = nullptr);
    // Unlinks the first equal item and gives it back; NOTFOUND when absent.
    virtual TError Remove(const void* key, void** item);
    // As Remove, then the free callback runs on the item.
    virtual TError Delete(const void* key);
    // The buckets and links hold offsets into one block (a table read back from
    // storage): adds `base` to each of them.
    virtual void Rebase(std::uintptr_t base);

    void Clear();

    void SetUserData(void* userData) { m_userData = userData; }
    std::uint32_t GetBucketCount() const { return m_bucketCount; }
    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetLookups() const { return m_lookups; }
    std::uint32_t GetProbes() const { return m_probes; }
    // First item of a bucket; items follow through their links.
    void* GetBucket(std::uint32_t bucket) const;
    void* GetNextItem(const void* item) const;
    void** GetBuckets() const { return m_buckets; }

private:
    void*& LinkOf(void* item) const;
    std::uint32_t BucketOf(const void* key) const;

    std::uint32_t m_bucketCount;
    void** m_buckets = nullptr;
    std::uint32_t m_count = 0;
    HashFn m_hash;
    CompareFn m_compare;
    FreeFn m_free;
    std::size_t m_linkOffset;
    std::size_t m_keyOffset;
    std::uint32_t m_lookups = 0;
    std::uint32_t m_probes = 0;
    void* m_userData = nullptr;
};
