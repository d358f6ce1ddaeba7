/*
 * Holds the one set of network settings that callers read and change through a shared reference,
 * and fills it from configuration text. The setters that can refuse text parse into locals first
 * and store only a complete, valid value, so refused text leaves the old setting standing.
 * Resetting and setting faults also reseed the datagram faults, which keeps them in step with the
 * stored seed.
 */
#include "game/net/NetSettings.h"

#include "game/net/NetFaults.h"
#include "game/net/TCPAddr.h"

#include <algorithm>

#include <cstring>

namespace {

tagNetSettings DefaultSettings() {
    // Value initialization zeroes what is not set below, so there is no bind address and no fault
    // by default.
    tagNetSettings settings{};
    settings.wPort1 = NET_DEFAULT_PORT1;
    settings.wPort2 = NET_DEFAULT_PORT2;
    settings.wPort3 = NET_DEFAULT_PORT3;
    std::memcpy(settings.szBetaIP, NET_DEFAULT_BETAIP, sizeof(NET_DEFAULT_BETAIP));
    settings.wBetaPort = NET_DEFAULT_BETAPORT;
    settings.bBroadcastFirst = 1;
    settings.bBroadcastLast = 16;
    settings.dwFaultSeed = 1;
    return settings;
}

tagNetSettings g_netSettings = DefaultSettings();

// One to three decimal digits.
bool ReadNumber(const char** text, unsigned* value) {
    const char* p = *text;
    unsigned result = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 3) {
        result = result * 10 + unsigned(*p - '0');
        ++p;
        ++digits;
    }
    // A fourth digit refuses the number: "1234" stops at the 4 and fails. The outputs are written
    // only on success.
    if (digits == 0 || (*p >= '0' && *p <= '9'))
        return false;
    *text = p;
    *value = result;
    return true;
}

} // namespace

tagNetSettings& GetNetSettings() {
    return g_netSettings;
}

void ResetNetSettings() {
    g_netSettings = DefaultSettings();
    SeedDatagramFaults(g_netSettings.dwFaultSeed);
}

// Null gives an empty text. A text of 70 characters keeps its first 63, with the terminator at
// index 63.
void SetBetaIP(const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= NET_BETAIP_SIZE)
        length = NET_BETAIP_SIZE - 1;
    if (length)
        std::memcpy(g_netSettings.szBetaIP, text, length);
    g_netSettings.szBetaIP[length] = 0;
}

bool SetBindAddressText(const char* text) {
    // Null or empty text is valid and clears the binding; only text that does not parse is
    // refused.
    if (!text || !*text) {
        g_netSettings.dwBindAddress = 0;
        return true;
    }
    DWORD address = 0;
    if (ParseDottedQuad(text, &address) != 0)
        return false;
    g_netSettings.dwBindAddress = address;
    return true;
}

bool SetBroadcastRangeText(const char* text) {
    if (!text)
        return false;
    const char* p = text;
    unsigned first = 0;
    unsigned last = 0;
    // The tests run left to right and each moves p on: "1-16" gives 1, skips the dash, gives 16
    // and must end there.
    if (!ReadNumber(&p, &first) || *p++ != '-' || !ReadNumber(&p, &last) || *p != 0)
        return false;
    // Keeps 0 and 255 out of the range and lets both numbers fit a BYTE; a range of one number
    // passes.
    if (first < 1 || last > 254 || first > last)
        return false;
    g_netSettings.bBroadcastFirst = static_cast<BYTE>(first);
    g_netSettings.bBroadcastLast = static_cast<BYTE>(last);
    return true;
}

void SetDatagramFaults(std::int32_t dropPercent, std::int32_t dupPercent, std::int32_t delayMs,
                       std::int32_t jitterMs, DWORD seed) {
    // Clamping comes before the casts, so a negative value becomes 0 and does not wrap to a large
    // unsigned one.
    const std::int32_t maxDelay = static_cast<std::int32_t>(NET_MAX_FAULT_DELAY);
    g_netSettings.wDropPercent = static_cast<WORD>(std::clamp(dropPercent, 0, 100));
    g_netSettings.wDupPercent = static_cast<WORD>(std::clamp(dupPercent, 0, 100));
    g_netSettings.dwDelayMs = static_cast<DWORD>(std::clamp(delayMs, 0, maxDelay));
    g_netSettings.dwJitterMs = static_cast<DWORD>(std::clamp(jitterMs, 0, maxDelay));
    g_netSettings.dwFaultSeed = seed;
    SeedDatagramFaults(seed);
}
