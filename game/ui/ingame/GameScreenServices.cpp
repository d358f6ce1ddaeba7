// The view and interface services that the game screen and the minimap
// answer: the clock, the counters, the population, the minimap's pictures,
// frame and markers, the HUD buttons' state and opening a map.
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OrdersPanel.h"

void CGameViewServices::SetGameScreenClock(std::uint32_t minuteOfDay) {
    if (CGameScreen* screen = GetGameScreen())
        screen->SetClock(minuteOfDay);
}

void CGameViewServices::NotifyGameScreen(std::int32_t code) {
    ::NotifyGameScreen(code);
}

void CGameViewServices::UpdatePopulationCounter(std::uint8_t kingdom) {
    ::UpdatePopulationCounter(kingdom);
}

void CGameViewServices::CopyMinimapCell(std::int16_t x, std::int16_t y) {
    // Shown at the minimap's next refresh.
    ::CopyMinimapCell(x, y);
}

void CGameInterface::CreateMinimap() {
    CreateMinimapPictures();
    CreateMinimapWindow();
    CreateOrdersPanel(nullptr);
    if (CGameScreen* screen = GetGameScreen())
        screen->ShowButtons(true);
}

void CGameInterface::DestroyGamePanels() {
    if (CGameScreen* screen = GetGameScreen())
        screen->ShowButtons(false);
    delete GetMinimap();
    DestroyOrdersPanel();
}

void CGameInterface::FreeMinimapPictures() {
    ::FreeMinimapPictures();
}

void CGameInterface::SetMinimapViewFrame() {
    CMinimap* minimap = GetMinimap();
    CGameView* view = GetGameView();
    if (!minimap)
        return;
    // The game stands now: its objects join the picture.
    minimap->RefreshObjects();
    minimap->Invalidate(nullptr, TRUE);
    if (view)
        minimap->SetViewFrame({std::int16_t(view->GetOriginX() / 32), std::int16_t(view->GetOriginY() / 32)},
                              false);
}

void CGameInterface::AddMinimapMarker(std::int16_t cellX, std::int16_t cellY, std::uint8_t kingdom) {
    if (CMinimap* minimap = GetMinimap())
        minimap->AddMarker(cellX, cellY, kingdom, kMarkerPlayerColour);
}

void CGameInterface::EnableGamePanels(bool enable) {
    if (CGameScreen* screen = GetGameScreen())
        screen->EnableButtons(enable);
}

int CGameInterface::OpenGameMap(const char* path) {
    return ::OpenGameMap(path);
}

void CGameInterface::ShowPauseNotice(const char* text, const char* playerName) {
    if (CGameView* view = GetGameView())
        view->ShowPauseNotice(text, playerName);
}

void CGameInterface::HidePauseNotice() {
    if (CGameView* view = GetGameView())
        view->HidePauseNotice();
}

void CGameInterface::RefreshQuestButton() {
    // A new quest: the quests button blinks until the window is opened.
    SetQuestButtonBlink(true);
}

void OnGameScreenGameLoaded() {
    ::NotifyGameScreen(kCounterAll);
    ::UpdatePopulationCounter(GetGameSettings().localKingdom);
    if (CGameScreen* screen = GetGameScreen())
        screen->Invalidate(nullptr, TRUE);
}
