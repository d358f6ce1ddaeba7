// The game's pools under the address sanitizer (the test build). A pool that
// hands a freed block straight out again hides a use of the freed object
// behind the next object made in its place. So, there, every pool made while
// `PoolsUseSanitizerAllocator` answers true takes each block it hands out
// from the sanitizer's allocator and gives it back there when it is freed:
// the sanitizer keeps the freed memory unusable for as long as its
// quarantine lasts and reports any use of it, whatever is made in between.
// The pools' counts (bytes in use, peak, a cache's hits, misses and cached
// blocks) stay those of the pools' own recycling. Without the sanitizer the
// pools always recycle their blocks themselves.
#pragma once

// True when pools made from now on take their blocks from the sanitizer's
// allocator: under the address sanitizer unless turned off, never without it.
bool PoolsUseSanitizerAllocator();
// Turns it off (for tests of a pool's own recycling: block order, chunks,
// compaction) or on again; without the sanitizer it stays off. A pool keeps
// the way it was made with.
void SetPoolsUseSanitizerAllocator(bool on);

// Pools made while it stands recycle their blocks themselves.
class CPoolRecyclingScope {
public:
    CPoolRecyclingScope() : m_was(PoolsUseSanitizerAllocator()) { SetPoolsUseSanitizerAllocator(false); }
    ~CPoolRecyclingScope() { SetPoolsUseSanitizerAllocator(m_was); }
    CPoolRecyclingScope(const CPoolRecyclingScope&) = delete;
    CPoolRecyclingScope& operator=(const CPoolRecyclingScope&) = delete;

private:
    bool m_was;
};
