#include "game/session/GameStartScreens.h"

#include "compat/Socket.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/net/IPXAddr.h"
#include "game/net/IPXGate.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/CampaignFile.h"

#include <string>

namespace {

// A datagram gate of the transport that binds to any address: the transport
// is there.
template <class Gate, class Address> bool CanOpenDatagramGate() {
    // The socket layer is started for the probe alone (the network service
    // may not run yet) and let go of again.
    if (winsock::WSAStartup(winsock::MAKEWORD(1, 1)) != 0)
        return false;
    bool open = false;
    {
        Gate gate(NETGATE_DATAGRAM);
        Address any;
        any.SetAny();
        any.SetPort(0);
        open = gate.IsUsable() && gate.Bind(&any) == 0;
    }
    winsock::WSACleanup();
    return open;
}

} // namespace

// ---- The start screens ----

void CGameStartScreens::ShowErrorMessage(const char* key, const char* argument) {
    const char* text = GetString("err", key, 0);
    std::string message = text && *text ? text : key;
    // The argument takes the place of the text's "%s", or follows the text.
    if (argument && *argument) {
        if (const std::size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, argument);
        else
            message += std::string(" ") + argument;
    }
    ::SystemMessageBox(message.c_str(), nullptr, 0);
}

bool CGameStartScreens::ProbeTcpIp() {
    return CanOpenDatagramGate<CTCPGate, CTCPAddr>();
}

bool CGameStartScreens::ProbeIpx() {
    return CanOpenDatagramGate<CIPXGate, CIPXAddr>();
}

CHashIni* CGameStartScreens::ReadCampaignMaps(const char* campaignFile) {
    _CampaignFile* campaign = OpenCampaignFile(campaignFile);
    if (!campaign)
        return nullptr;
    TError error = nullptr;
    CHashIni* maps = OpenIniFile("MAPS\\Maps.ini", &error);
    CloseCampaignFile(campaign);
    return maps;
}

bool CGameStartScreens::StartCampaign(const char* campaignFile, const char* missionPath) {
    return ::StartCampaign(campaignFile, missionPath) == 0;
}

bool CGameStartScreens::LoadSavedGame(const char* file) {
    return ::LoadSavedGame(file) == 0;
}

bool CGameStartScreens::PlayDemo(const char* file) {
    return ::PlayDemo(file) == kDemoOk;
}
