/*
 * Holds one process-wide switch, which starts at what the build supports.
 */
#include "game/platform/support/SanitizerPools.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#else
constexpr bool kSanitizer = false;
#endif

bool g_useSanitizer = kSanitizer;

} // namespace

bool PoolsUseSanitizerAllocator() {
    return g_useSanitizer;
}

void SetPoolsUseSanitizerAllocator(bool on) {
    // Without the sanitizer kSanitizer is false, so a request for true is dropped.
    g_useSanitizer = on && kSanitizer;
}
