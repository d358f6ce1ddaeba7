/*
 * Answers version queries from fixed numbers, except for the network version and the executable's
 * time stamp, which depend on values the host may set.
 */
#include "gamedata/Versions.h"

#include <cstdio>

namespace {

constexpr DWORD kMajor = 1;
constexpr DWORD kMinor = 0;

struct TVersionState {
    bool alternateNet = false;
    DWORD exeTimeDateStamp = 0;
};
TVersionState g_versions;

} // namespace

DWORD GetQuorVersion() {
    // The major number fills the high 16 bits, so 1.00 is 0x00010000 and later versions compare as
    // larger numbers.
    return kMajor << 16 | kMinor;
}
DWORD GetQuorMajorVersion() {
    return kMajor;
}
DWORD GetQuorMinorVersion() {
    return kMinor;
}

const char* GetQuorVersionStr() {
    static char text[16];
    // Callers share this one buffer and must not free it.
    std::snprintf(text, sizeof text, "%d.%02d", int(kMajor), int(kMinor));
    return text;
}

DWORD GetMapFileVersion() {
    return 7;
}
DWORD GetSaveGameVersion() {
    return 24;
}
DWORD GetDemoVersion() {
    return 11;
}
DWORD GetNetVersion() {
    return g_versions.alternateNet ? 666 : 33;
}
DWORD GetExeTimeDateStamp() {
    return g_versions.exeTimeDateStamp;
}
DWORD CheckMapFileVersion(const char*) {
    return 1;
}
DWORD CheckCampaignFileVersion(const char*) {
    return 1;
}

void SetAlternateNetVersion(bool alternate) {
    g_versions.alternateNet = alternate;
}
void SetExeTimeDateStamp(DWORD stamp) {
    g_versions.exeTimeDateStamp = stamp;
}
