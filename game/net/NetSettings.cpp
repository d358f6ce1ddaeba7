#include "game/net/NetSettings.h"

namespace {
tagNetSettings g_netSettings = {NET_DEFAULT_PORT1, NET_DEFAULT_PORT2, NET_DEFAULT_PORT3};
} // namespace

tagNetSettings& GetNetSettings() {
    return g_netSettings;
}

void ResetNetSettings() {
    g_netSettings = tagNetSettings{NET_DEFAULT_PORT1, NET_DEFAULT_PORT2, NET_DEFAULT_PORT3};
}
