/*
 * Answers the input script's questions about the interface from the live windows, so what the
 * script checks is what the player sees. InstallScriptView hands the input script three functions:
 * one walks the desktop's window tree for the front-most screen it can name, one turns a drawn
 * counter text back into a number, and one lists the message lines with their places. They keep no
 * state between calls. The installed flag ties RemoveScriptView to an install made here, so a
 * source set by other code stays in place.
 */
#include "game/ui/frontend/ScriptView.h"

#include "game/objects/object/Treasury.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/session/Credits.h"
#include "game/session/ProgramState.h"
#include "game/session/GameSession.h"
#include "game/session/InputScript.h"
#include "game/ui/frontend/CampaignScreen.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/ImageTool.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/MoviePlayer.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/RandomMapSetup.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/DisconnectDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/QuestsWindow.h"

#include <cstdio>

namespace {

bool g_installed = false;

// The cast also accepts classes derived from T, so a table entry matches those as well.
template <class T> bool Is(const CWindow* window) {
    return dynamic_cast<const T*>(window) != nullptr;
}

struct TScreenName {
    bool (*is)(const CWindow*);
    const char* name;
};

// Tried from top to bottom, and the first match wins: a class derived from another listed class
// must stand before it to keep its own name.
const TScreenName kScreenNames[] = {
    {Is<CTitleScreen>, "title"},
    {Is<CMainMenu>, "main-menu"},
    {Is<CSingleMenu>, "single-menu"},
    {Is<CCreditsScreen>, "credits"},
    {Is<COptionsDialog>, "options"},
    {Is<CCampaignScreen>, "campaign"},
    {Is<CCustomMapScreen>, "custom-maps"},
    {Is<CustomMapSetup>, "custom-setup"},
    {Is<RandomMapSetup>, "random-setup"},
    {Is<CMapSettingsDialog>, "map-settings"},
    {Is<CChooseAiDialog>, "choose-ai"},
    {Is<CNetBrowseScreen>, "net-browse"},
    {Is<CMultiSetupScreen>, "multi-setup"},
    {Is<CImageTool>, "image-tool"},
    {Is<CLoadingScreen>, "loading"},
    {Is<CMoviePlayerWnd>, "movie"},
    {Is<CScrollScreen>, "scroll"},
    {Is<CLoadDialog>, "load-dialog"},
    {Is<CSaveDialog>, "save-dialog"},
    {Is<CMsgWnd>, "message"},
    {Is<CMsgBox>, "message"},
    {Is<CGameMenu>, "game-menu"},
    {Is<CEndGameDialog>, "end-game"},
    {Is<CDiplomacyDialog>, "diplomacy"},
    {Is<CTributeDialog>, "tribute"},
    {Is<CQuestsWindow>, "quests"},
    {Is<CChatDialog>, "chat"},
    {Is<CDisconnectDialog>, "disconnect"},
    {Is<CWaitPlayersDialog>, "wait-players"},
};

} // namespace

namespace {

// The name of a visible window or of a named window in it, front-most first:
// the game's screen holds the story scroll and the in-game dialogs that
// stand over the battlefield.
const char* NameIn(const CWindow* window) {
    // A hidden window ends the search for its whole branch, even if its children carry the visible
    // style themselves.
    if (!window->HasStyle(WS_VISIBLE))
        return nullptr;
    // Children come before the window itself, so a dialog that stands inside the game's screen is
    // named instead of "game".
    for (const CWindow* child = window->GetFirstChild(); child; child = child->GetNextSibling())
        if (const char* name = NameIn(child))
            return name;
    for (const TScreenName& screen : kScreenNames)
        if (screen.is(window))
            return screen.name;
    // Between games the game's screen stands black behind the others.
    if (Is<CGameScreen>(window) && GetGameSessionState().gameExists)
        return "game";
    return nullptr;
}

} // namespace

std::string ScriptScreenName() {
    const CDesktop* desktop = GetProgramState().desktop;
    for (const CWindow* window = desktop ? desktop->GetFirstChild() : nullptr; window;
         window = window->GetNextSibling())
        if (const char* name = NameIn(window))
            return name;
    return std::string();
}

bool ScriptCounter(const std::string& name, std::int64_t& value) {
    const CGameScreen* screen = GetGameScreen();
    // `value` is written only on the paths that return true; callers must not read it after false.
    if (!screen || !GetGameSessionState().gameExists)
        return false;
    static const struct {
        const char* name;
        int resource;
    } kResources[] = {
        {"gold", kResourceGold}, {"stone", kResourceStone}, {"food", kResourceFood}, {"wood", kResourceWood}};
    const char* text = nullptr;
    for (const auto& r : kResources)
        if (name == r.name)
            text = screen->GetCounterText(r.resource);
    if (name == "population")
        text = GetPopulationText();
    // An unknown counter name ends here too, since none of the tests above has set the text.
    if (!text || !text[0])
        return false;
    // A starred text is not parsed as a number; one above the limit still lets a script compare it
    // with ordinary stocks.
    if (text[0] == '*') {
        value = std::int64_t(kCounterLimit) + 1;
        return true;
    }
    long long number = 0;
    // Parsing stops at the first character that is not part of the number: "12/50" gives 12.
    if (std::sscanf(text, "%lld", &number) != 1)
        return false;
    value = number;
    return true;
}

std::vector<TScriptText> ScriptDrawnTexts() {
    std::vector<TScriptText> texts;
    const CGameView* view = GetGameView();
    if (!view || !view->HasStyle(WS_VISIBLE))
        return texts;
    // Where the view writes them: a line each from its top left corner.
    const TRect& r = view->Rect();
    for (int i = 0; i < view->GetMessageCount() && i < kViewMessageLines; ++i)
        texts.push_back({view->GetMessage(i), r.left + 100, r.top + 26 + i * 14});
    return texts;
}

void InstallScriptView() {
    TScriptViewSource& source = GetScriptViewSource();
    // A source that is already there wins, and the flag keeps its value, so calling this twice
    // changes nothing.
    if (source.screen || source.counter)
        return;
    SetScriptViewSource({ScriptScreenName, ScriptCounter, ScriptDrawnTexts});
    g_installed = true;
}

void RemoveScriptView() {
    if (g_installed)
        SetScriptViewSource({});
    g_installed = false;
}
