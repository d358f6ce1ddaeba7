/*
 * Implements a chained hash table that allocates only its bucket array; the chains run through
 * link fields inside the items. Lookup by key hashes to a bucket and walks its chain, and removal
 * reuses that walk to get the address of the pointer to patch. A null bucket array marks a table
 * without storage, and the operations test for it before they touch a chain.
 */
#include "engine/core/HashTable.h"

#include "engine/core/Pools.h"

#include <cstring>

CHashTable::CHashTable(std::uint32_t bucketCount, HashFn hash, CompareFn compare, FreeFn free,
                       std::size_t linkOffset, std::size_t keyOffset)
    : m_bucketCount(bucketCount), m_hash(hash), m_compare(compare), m_free(free), m_linkOffset(linkOffset),
      m_keyOffset(keyOffset) {
    // Zero buckets, or a failed allocation, leave m_buckets null and the count 0. The constructor
    // reports neither; Insert then returns ERR_UNKNOWN.
    if (bucketCount) {
        m_buckets = static_cast<void**>(GetPtrPool().Alloc(std::size_t(bucketCount) * sizeof(void*)));
        if (m_buckets)
            std::memset(m_buckets, 0, std::size_t(bucketCount) * sizeof(void*));
        else
            m_bucketCount = 0;
    }
}

CHashTable::~CHashTable() {
    Clear();
    if (m_buckets)
        GetPtrPool().Free(m_buckets);
}

void*& CHashTable::LinkOf(void* item) const {
    return *reinterpret_cast<void**>(static_cast<unsigned char*>(item) + m_linkOffset);
}

// Needs a non-zero bucket count, which callers ensure by testing m_buckets first. With 8 buckets a
// hash of 13 lands in bucket 5.
std::uint32_t CHashTable::BucketOf(const void* key) const {
    // A hash beyond the table is folded into it rather than trusted.
    return m_hash(key, m_userData) % m_bucketCount;
}

TError CHashTable::Insert(void* item) {
    if (!item || !m_buckets)
        return ERR_UNKNOWN;
    std::uint32_t bucket = BucketOf(static_cast<unsigned char*>(item) + m_keyOffset);
    // The old head must be saved in the item before the bucket is overwritten, or the rest of the
    // chain is lost. An item may be linked only once, since it has a single link field.
    LinkOf(item) = m_buckets[bucket];
    m_buckets[bucket] = item;
    ++m_count;
    return nullptr;
}

void* CHashTable::Find(const void* key, void*** link) {
    if (!key || !m_buckets)
        return nullptr;
    return FindInBucket(key, BucketOf(key), link);
}

void* CHashTable::FindInBucket(const void* key, std::uint32_t bucket, void*** link) {
    if (!m_buckets || bucket >= m_bucketCount)
        return nullptr;
    ++m_lookups;
    // Holds the address of the pointer that leads to the current item, first the bucket slot and
    // then a link field, so a caller can unlink the head and later items the same way.
    void** at = &m_buckets[bucket];
    while (*at) {
        ++m_probes;
        void* item = *at;
        if (m_compare(key, static_cast<unsigned char*>(item) + m_keyOffset) == 0) {
            if (link)
                *link = at;
            return item;
        }
        at = &LinkOf(item);
    }
    return nullptr;
}

TError CHashTable::Remove(const void* key, void** item) {
    if (item)
        *item = nullptr;
    if (!key || !m_buckets)
        return ERR_UNKNOWN;
    void** link = nullptr;
    void* found = Find(key, &link);
    if (!found)
        return ERR_NOTFOUND;
    *link = LinkOf(found);
    // Clears the stale link so the item given back no longer points into the chain.
    LinkOf(found) = nullptr;
    --m_count;
    if (item)
        *item = found;
    return nullptr;
}

TError CHashTable::Delete(const void* key) {
    void* item = nullptr;
    TError error = Remove(key, &item);
    if (error)
        return error;
    if (m_free)
        m_free(item, m_userData);
    return nullptr;
}

// Zero still means an empty bucket or the end of a chain and is left alone. With base 0x1000, a
// bucket holding 0x20 becomes 0x1020, and a link of 0x40 in that item becomes 0x1040. Run it once,
// before any lookup, as a second run would add the base again.
void CHashTable::Rebase(std::uintptr_t base) {
    if (!m_buckets)
        return;
    for (std::uint32_t b = 0; b < m_bucketCount; ++b) {
        if (!m_buckets[b])
            continue;
        m_buckets[b] = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(m_buckets[b]) + base);
        // The body rebases the link before the step follows it, so the walk only goes through real
        // addresses.
        for (void* item = m_buckets[b]; LinkOf(item); item = LinkOf(item))
            LinkOf(item) = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(LinkOf(item)) + base);
    }
}

void CHashTable::Clear() {
    if (!m_buckets)
        return;
    for (std::uint32_t b = 0; b < m_bucketCount; ++b) {
        if (m_free) {
            while (void* item = m_buckets[b]) {
                // The head moves on before the callback runs, because the callback may release the
                // memory that holds the link.
                m_buckets[b] = LinkOf(item);
                m_free(item, m_userData);
            }
        }
        m_buckets[b] = nullptr;
    }
    m_count = 0;
}

void* CHashTable::GetBucket(std::uint32_t bucket) const {
    return m_buckets && bucket < m_bucketCount ? m_buckets[bucket] : nullptr;
}

// The item must not be null; the result is null at the end of the chain.
void* CHashTable::GetNextItem(const void* item) const {
    return LinkOf(const_cast<void*>(item));
}
