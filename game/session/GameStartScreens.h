// The production side of the start screens' session flow
// (StartScreenServices.h); the front end's menus and screens build on it.
#pragma once

#include "game/session/StartScreenServices.h"

// The start screens' session flow: the campaign, saved game and demo named
// on the command line, the network probes and the error messages. The menus
// and screens of the front end stay with its own services.
class CGameStartScreens : public CStartScreenServices {
public:
    void ShowErrorMessage(const char* key, const char* argument) override;
    // A datagram socket of the transport can be opened.
    bool ProbeTcpIp() override;
    bool ProbeIpx() override;
    CHashIni* ReadCampaignMaps(const char* campaignFile) override;
    bool StartCampaign(const char* campaignFile, const char* missionPath) override;
    bool LoadSavedGame(const char* file) override;
    bool PlayDemo(const char* file) override;
};
