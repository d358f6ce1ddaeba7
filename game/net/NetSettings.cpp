#include "game/net/NetSettings.h"

#include <cstring>

namespace {

tagNetSettings DefaultSettings() {
    tagNetSettings settings{};
    settings.wPort1 = NET_DEFAULT_PORT1;
    settings.wPort2 = NET_DEFAULT_PORT2;
    settings.wPort3 = NET_DEFAULT_PORT3;
    std::memcpy(settings.szBetaIP, NET_DEFAULT_BETAIP, sizeof(NET_DEFAULT_BETAIP));
    settings.wBetaPort = NET_DEFAULT_BETAPORT;
    return settings;
}

tagNetSettings g_netSettings = DefaultSettings();

} // namespace

tagNetSettings& GetNetSettings() {
    return g_netSettings;
}

void ResetNetSettings() {
    g_netSettings = DefaultSettings();
}

void SetBetaIP(const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= NET_BETAIP_SIZE)
        length = NET_BETAIP_SIZE - 1;
    if (length)
        std::memcpy(g_netSettings.szBetaIP, text, length);
    g_netSettings.szBetaIP[length] = 0;
}
