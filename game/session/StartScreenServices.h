// What the start screens of the game program use of the subsystems above the
// session: the front end's menus, title, movie and setup screens, the
// network probes, the game screen of the in-game interface, and the session
// flow that starts a campaign, a saved game or a demo. The front end and the
// interface install their services when they start; until then every screen
// opens nothing and every start fails, so the caller falls back to the menu.
#pragma once

class CDesktop;
class CHashIni;

class CStartScreenServices {
public:
    virtual ~CStartScreenServices() = default;
    // Makes the main game screen visible behind every start screen.
    virtual void ShowGameScreen() {}
    virtual void OpenMainMenu(CDesktop* desktop) { (void)desktop; }
    virtual void OpenSinglePlayerMenu(CDesktop* desktop) { (void)desktop; }
    virtual void OpenBrowseScreen(CDesktop* desktop) { (void)desktop; }
    // Full-screen map list.
    virtual void OpenMapList(CDesktop* desktop) { (void)desktop; }
    // The title picture on top of whatever is open, for `ms` milliseconds.
    virtual void ShowTitle(CDesktop* desktop, const char* picture, int ms) {
        (void)desktop, (void)picture, (void)ms;
    }
    // Plays a movie in the movie window; when it ends the window opens the
    // start screen again.
    virtual void PlayMovie(CDesktop* desktop, const char* movie) { (void)desktop, (void)movie; }
    // The custom-map setup screen on a map file; false when the map could not
    // be loaded (the screen is then gone again).
    virtual bool OpenCustomMapSetup(CDesktop* desktop, const char* mapFile) {
        (void)desktop, (void)mapFile;
        return false;
    }
    // A message of the string tables' section "err" in the message box, with
    // an optional argument formatted into it.
    virtual void ShowErrorMessage(const char* key, const char* argument) { (void)key, (void)argument; }

    // Non-zero when a TCP/IP (or an IPX) socket can be opened.
    virtual bool ProbeTcpIp() { return false; }
    virtual bool ProbeIpx() { return false; }

    // The campaign's MAPS\Maps.ini read from the campaign file (the file is
    // closed again), or null when the campaign or its list cannot be read.
    virtual CHashIni* ReadCampaignMaps(const char* campaignFile) {
        (void)campaignFile;
        return nullptr;
    }
    virtual bool StartCampaign(const char* campaignFile, const char* missionPath) {
        (void)campaignFile, (void)missionPath;
        return false;
    }
    virtual bool LoadSavedGame(const char* file) {
        (void)file;
        return false;
    }
    virtual bool PlayDemo(const char* file) {
        (void)file;
        return false;
    }
};

// Installs the services; null puts back the ones that open nothing.
void SetStartScreenServices(CStartScreenServices* services);
CStartScreenServices& GetStartScreenServices();
