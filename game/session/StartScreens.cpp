/*
 * Opens the first screen named by the start settings and keeps the frame loop's exit, restart and
 * intro flags. OpenStartScreen reads the id and the file name, then hands the work to the
 * installed start screen services; a campaign, saved game, map or demo that fails to start leads
 * back to the main menu. The intro moves one step forward with each call, its progress held in the
 * shared loop state. RequestExit ends the loop through that same state and the quit handler.
 */
#include "game/session/StartScreens.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "game/session/CommandLine.h"
#include "game/session/StartScreenServices.h"

#include <memory>
#include <string>

namespace {

TFrameLoopState g_loop;
QuitRequestHandler g_quit = nullptr;

void OpenMainMenu(CDesktop* desktop) {
    GetStartScreenServices().OpenMainMenu(desktop);
}

void OpenIntro(CDesktop* desktop) {
    CStartScreenServices& s = GetStartScreenServices();
    for (int i = 0; i < 3; ++i) {
        // The flag is set before the movie starts, so the next call goes on to the following one:
        // three calls play the three movies, the fourth opens the main menu with the title
        // picture, a fifth the menu alone.
        if (!g_loop.moviePlayed[i]) {
            g_loop.moviePlayed[i] = 1;
            s.PlayMovie(desktop, kIntroMovies[i]);
            return;
        }
    }
    s.OpenMainMenu(desktop);
    if (!g_loop.titleShown) {
        g_loop.titleShown = 1;
        s.ShowTitle(desktop, kTitlePicture, kTitleMs);
    }
}

// The first mission of a campaign is the first key of section "maps" whose
// value is "yes".
// A campaign that cannot be read, or that opens no mission (a damaged file),
// is said over the main menu.
void OpenCampaign(CDesktop* desktop, const std::string& file) {
    CStartScreenServices& s = GetStartScreenServices();
    std::unique_ptr<CHashIni> maps(s.ReadCampaignMaps(file.c_str()));
    if (maps) {
        for (tagKey* key = maps->GetFirstKey("maps"); key; key = maps->GetNextKey(key)) {
            const char* value = maps->GetKeyValue(key);
            const char* name = maps->GetKeyName(key);
            if (!value || !name || StrCompareNoCase(value, "yes") != 0)
                continue;
            // With the keys a=no and b=YES the mission is MAPS\b.wmp; the search ends there,
            // whether or not the mission starts.
            const std::string mission = std::string("MAPS\\") + name + ".wmp";
            // A mission that does not start has said why itself.
            if (!s.StartCampaign(file.c_str(), mission.c_str()))
                OpenMainMenu(desktop);
            return;
        }
    }
    OpenMainMenu(desktop);
    s.ShowErrorMessage("campaigndamaged", file.c_str());
}

} // namespace

TFrameLoopState& GetFrameLoopState() {
    return g_loop;
}

void InitFrameLoopState() {
    g_loop = TFrameLoopState{};
}

void SetQuitRequestHandler(QuitRequestHandler handler) {
    g_quit = handler;
}

QuitRequestHandler GetQuitRequestHandler() {
    return g_quit;
}

void RequestExit(int restart) {
    g_loop.running = 0;
    g_loop.restart = restart;
    // The start screen id stays as it is; only the file name is dropped.
    GetStartSettings().startFile[0] = 0;
    if (!restart && g_quit)
        g_quit();
}

int IsAppActive() {
    return g_loop.appDeactivated ? 0 : 1;
}

void OpenStartScreen(CDesktop* desktop) {
    CStartScreenServices& s = GetStartScreenServices();
    TStartSettings& start = GetStartSettings();
    s.ShowGameScreen();
    // A copy, because RequestExit empties startFile and the services below still need the name.
    const std::string file = start.startFile;
    const std::int32_t id = start.startScreen;
    switch (id) {
    case START_MAIN_MENU:
        OpenMainMenu(desktop);
        break;
    case START_SINGLE_PLAYER:
        s.OpenSinglePlayerMenu(desktop);
        break;
    case START_NET_BROWSE:
        if (s.ProbeTcpIp() || s.ProbeIpx()) {
            s.OpenBrowseScreen(desktop);
        } else {
            OpenMainMenu(desktop);
            s.ShowErrorMessage("nonet", nullptr);
        }
        break;
    case START_INTRO:
        OpenIntro(desktop);
        break;
    case START_MAP_LIST:
        s.OpenMapList(desktop);
        break;
    case START_CAMPAIGN:
        start.startScreen = START_MAIN_MENU;
        OpenCampaign(desktop, file);
        break;
    case START_SAVED_GAME:
        start.startScreen = START_MAIN_MENU;
        if (!s.LoadSavedGame(file.c_str()))
            OpenMainMenu(desktop);
        break;
    case START_TITLE:
        s.ShowTitle(desktop, kTitlePicture, kTitleMs);
        break;
    case START_MAP:
        start.startScreen = START_MAIN_MENU;
        if (!s.OpenCustomMapSetup(desktop, file.c_str())) {
            s.ShowErrorMessage("gameload2", file.c_str());
            // The id is already the main menu here, so this second call opens the menu and cannot
            // come back to this case.
            OpenStartScreen(desktop);
        }
        break;
    case START_DEMO:
        start.startScreen = START_MAIN_MENU;
        if (!s.PlayDemo(file.c_str()))
            OpenMainMenu(desktop);
        break;
    default:
        if (id >= START_TITLE_MENU_FIRST && id <= START_TITLE_MENU_LAST) {
            OpenMainMenu(desktop);
            s.ShowTitle(desktop, kTitlePicture, kTitleMs);
        }
        // 11, anything above 17 and negative ids open nothing.
        break;
    }
}
