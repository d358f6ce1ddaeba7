// The selection, the groups, the cursors and the keys as the layers below
// see them: the object core's view services, the session's interface
// services and the control toolkit's interface services.
#include "game/ui/ingame/InGameInterface.h"

#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/ProgramState.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/Selection.h"

namespace {

// The click marker: the "cursor" picture's 30 frames played once at the
// clicked point.
constexpr const char* kClickMarker = "cursor";
constexpr std::int16_t kClickMarkerRate = 30;
constexpr DWORD kClickMarkerLinger = 600;
// The status-bar display that shows every detail.
constexpr int kStatusBarsExtended = 2;

} // namespace

// ---- The object core's view services ----

void CGameViewServices::SelectObject(CWVisualObject& object) {
    ::SelectObject(&object);
}

void CGameViewServices::DeselectObject(CWVisualObject& object) {
    ::DeselectObject(&object);
}

// The leading :: is needed in these forwarding methods: without it the name would find the member
// itself, and this call would recurse without end.
void CGameViewServices::ClearSelection() {
    ::ClearSelection();
}

std::uint32_t CGameViewServices::GetSelectionChangeCount() {
    return GetSelectionChangeCounter();
}

void CGameViewServices::SelectObjectAt(TShortPoint pixel) {
    ::SelectObjectAt(pixel, false);
}

ObjList* CGameViewServices::GetSelectionList() {
    return ::GetSelectionList();
}

ObjList* CGameViewServices::GetGroupList(std::uint8_t group) {
    return ::GetGroupList(group);
}

void CGameViewServices::SetGameCursor(std::uint32_t cursorId) {
    ::SetGameCursor(cursorId);
}

CImage* CGameViewServices::GetCurrentCursor() {
    return ::GetCurrentCursor();
}

std::uint32_t CGameViewServices::GetStatusBarOption() {
    CGameView* view = GetGameView();
    return view ? static_cast<std::uint32_t>(view->GetShownStatusBars()) : 0;
}

// Goes by the chosen mode, not by the bars shown at the moment as GetStatusBarOption does. Mode 2
// gives 0 and any other mode gives 1; without a view the result is 0.
std::uint32_t CGameViewServices::GetCompactStatusBars() {
    CGameView* view = GetGameView();
    return view && view->GetStatusBarMode() != kStatusBarsExtended ? 1 : 0;
}

// The same list as GetSelectionList returns; there is no separate current list.
ObjList* CGameViewServices::GetCurrentObjectList() {
    return ::GetSelectionList();
}

// Mode 1 asks for the Control key and mode 2 for Alt, as the view has recorded them. Any other
// mode is off.
bool CGameViewServices::IsPointingModeOn(int mode) {
    const CGameView* view = GetGameView();
    if (!view)
        return false;
    return (mode == 1 && view->IsControlHeld()) || (mode == 2 && view->IsAltHeld());
}

// Paints from back to front: first the overlay window, if it is visible, then the software cursor,
// which so ends up on top. Nothing is drawn without a surface, a view or its desktop.
void CGameViewServices::RedrawViewOverlays(CDC* surface) {
    CGameView* view = GetGameView();
    CDesktop* desktop = view ? view->GetDesktop() : nullptr;
    if (!surface || !desktop)
        return;
    if (CWindow* overlay = view->GetOverlay())
        if (overlay->HasStyle(WS_VISIBLE))
            desktop->PaintRectFrom(surface, &overlay->Rect(), overlay);
    // Set after the overlay has been painted, so that the cursor is drawn with the view's
    // rectangle as clip. The former clip is not put back here.
    surface->SetClipRect(&view->Rect());
    DrawSoftwareCursor(surface);
}

// ---- The session's interface services ----

void CGameInterface::EmptyHandleLists() {
    ResetSelection();
}

void CGameInterface::SetHardwareCursor(bool on) {
    ::SetHardwareCursor(on);
}

void CGameInterface::ResetCursor() {
    // Cursor 0 is the state to return to, so nothing is set when it is already in use.
    if (GetGameCursorId() != 0)
        ::SetGameCursor(0);
}

std::uint32_t CGameInterface::GetCursorId() {
    return GetGameCursorId();
}

// Despite the name, this switches the hiding of the view's interface on and off; no frame is
// written here.
void CGameInterface::ToggleFrameDump() {
    if (CGameView* view = GetGameView())
        view->ToggleInterfaceHidden();
}

void CGameInterface::FlashObject(CWVisualObject& object, bool otherColour) {
    if (CGameView* view = GetGameView())
        view->FlashObject(object, otherColour);
}

void CGameInterface::AddClickMarker(std::int16_t x, std::int16_t y) {
    CGameView* view = GetGameView();
    // A marker needs a view to play in; without one the click simply leaves no mark.
    if (!view)
        return;
    tagAnimCreateData record;
    game::CreateObjData(record, x, y, kClickMarker, kClickMarkerRate, 1, 0, 0xFFFF, kClickMarkerLinger, 1, 1,
                        0, 0);
    view->AddAnimation(record);
}

void CGameInterface::AddTreeMarker(std::int16_t cellX, std::int16_t cellY) {
    ::AddTreeMarker(TShortPoint{cellX, cellY});
}

// The view has no separate area for these, so the score area is redrawn, just as in RepaintScore.
void CGameInterface::InvalidateLagIndicators() {
    if (CGameView* view = GetGameView())
        view->InvalidateScoreArea();
}

void CGameInterface::RepaintScore() {
    if (CGameView* view = GetGameView())
        view->InvalidateScoreArea();
}

void CGameInterface::HideOverlay() {
    // A null window tells the view to show no overlay, and the position is then given as 0, 0.
    if (CGameView* view = GetGameView())
        view->ShowOverlay(nullptr, 0, 0);
}

// Works on the buttons of the game screen, not on the view as HideOverlay does.
void CGameInterface::HidePanels() {
    if (CGameScreen* screen = GetGameScreen())
        screen->ShowButtons(false);
}

// ---- The control toolkit's interface services ----

void CGameToolkitServices::UpdateEdgeScroll(const TPoint& point) {
    if (CGameView* view = GetGameView())
        view->UpdateEdgeScroll(point);
}

bool CGameToolkitServices::IsKeyDown(int virtualKey) {
    return ::IsKeyDown(virtualKey);
}

// On false the point is left unwritten, so a caller has to check the result before using it.
bool CGameToolkitServices::GetMousePos(TPoint* point) {
    CTerminal* terminal = GetProgramState().terminal;
    if (!terminal || !point)
        return false;
    terminal->GetCursorPos(point);
    return true;
}

// The handler comes from the global key code, but the argument is kept in this object. Either
// output may be null if the caller does not want it; CGameMenu's destructor asks for the handler
// alone. Without a handler the argument is reported as null.
void CGameToolkitServices::GetModalKeyHandler(CWindow** handler, void** argument) {
    CWindow* window = nullptr;
    ::GetModalKeyHandler(&window, nullptr);
    if (handler)
        *handler = window;
    if (argument)
        *argument = window ? m_modalArgument : nullptr;
}

void CGameToolkitServices::SetModalKeyHandler(CWindow* handler, void* argument) {
    // The toolkit's windows take their keys as posted WMSG_HOTKEY messages.
    m_modalArgument = handler ? argument : nullptr;
    ::SetModalKeyHandler(handler, handler ? 1 : 0);
}

int CGameToolkitServices::AddHotkeyGroup(CWindow* window) {
    return ::AddHotkeyGroup(window);
}

void CGameToolkitServices::BindHotkey(int key, int group, LPARAM first, LPARAM) {
    // Group numbers are narrowed to 16 bits below, so the range is tested first: 65535 passes,
    // while 65536 would turn into group 0. Bad keys and groups are ignored without a report. The
    // last parameter is not used.
    if (key < 0 || key >= kHotkeyCodes || group <= 0 || group > 0xFFFF)
        return;
    ::BindHotkey(static_cast<std::uint16_t>(group), static_cast<DWORD>(key), 0, first, 1);
}

void CGameToolkitServices::RemoveHotkeyGroup(int group) {
    // The same limits as in BindHotkey, so a group that could not be bound cannot remove another
    // one through narrowing.
    if (group > 0 && group <= 0xFFFF)
        ::RemoveHotkeyGroup(static_cast<std::uint16_t>(group));
}
