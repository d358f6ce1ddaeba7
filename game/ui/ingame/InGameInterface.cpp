/*
 * Serves the object core, the session and the control toolkit by passing their interface calls on
 * to the current main view. No pointer to the view is kept here: a call that needs it asks
 * GetGameView again and does without when there is none, so the view can be deleted and made anew
 * while the services stay installed. The service objects and the flags of what was installed share
 * one static state. InstallInGameInterface fills the places that still hold defaults, and
 * RemoveInGameInterface uses the same flags to undo that. The view's chunk of the saved game is
 * handled here too, and is read past when no view exists.
 */
#include "game/ui/ingame/InGameInterface.h"

#include "game/ai/AiStatistics.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/CommandMarkers.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "game/ui/ingame/BuildingHotkeys.h"
#include "game/session/SavedGameModules.h"
#include "game/objects/object/CircleTables.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/Notifications.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "gamedata/defs/Strings.h"

#include <cstdio>
#include <strings.h>
#include <string>
#include <typeinfo>

namespace {

constexpr std::uint32_t kViewChunkTag = MakeChunkTag("view");
// Together with the four-byte tag read before it this makes the 40 bytes of the chunk.
// LoadViewChunk skips exactly this much, so the number has to change along with the chunk's
// layout.
constexpr std::size_t kViewChunkRest = 36; // origin and eight references
// Passed as the kingdom of a message line that no kingdom sent.
constexpr std::uint8_t kNoPlayer = 255;

struct TInterfaceState {
    CGameViewServices view;
    CGameInterface ui;
    CGameToolkitServices toolkit;
    // Each flag is set only when InstallInGameInterface really put its part in;
    // RemoveInGameInterface leaves a part alone while its flag is false.
    bool viewInstalled = false;
    bool toolkitInstalled = false;
    bool uiInstalled = false;
    bool chunkInstalled = false;
};

// Built at the first call and kept at one address from then on, which is what lets the install
// checks compare the services by address.
TInterfaceState& State() {
    static TInterfaceState state;
    return state;
}

// True only while the object is exactly of the base class, that is, the default. Anything derived
// from it, such as a test's own services or the ones installed here, gives false, so a second
// installation replaces nothing.
template <class Base> bool AtDefault(Base& installed) {
    return typeid(installed) == typeid(Base);
}

// A text of the string tables with its argument put in ("%s").
std::string Formatted(const char* section, const char* key, const char* argument) {
    // A missing or empty text falls back to the key, so the message line still shows something; a
    // null key gives an empty string, since a std::string must not be built from null.
    const char* format = GetString(section, key, 0);
    if (!format || !*format)
        return key ? key : "";
    // Longer results are cut to 511 characters and the closing zero.
    char text[512];
    std::snprintf(text, sizeof text, format, argument ? argument : "");
    return text;
}

// The notification log's keys; the log centres and selects the same either
// way, so the Control state changes nothing.
void BrowseNotificationsByKey(int mode, bool) {
    BrowseNotifications(mode);
}

} // namespace

// ---- The object core's view services ----

void CGameViewServices::RedrawMainView() {
    if (CGameView* view = GetGameView())
        view->InvalidateViewArea(0, 0, 0, 0);
}

// The colour is dropped, and a null text becomes an empty line.
void CGameViewServices::AddMessage(const char* text, std::uint32_t) {
    if (CGameView* view = GetGameView())
        view->AddMessage(text ? text : "", kNoPlayer);
}

void CGameViewServices::ShowPlayerMessage(const char* text, std::uint8_t kingdom) {
    if (CGameView* view = GetGameView())
        view->AddMessage(text ? text : "", kingdom);
}

// Null is passed on as it is, unlike in AddMessage; CreateMainView also hands the view a null
// hint.
void CGameViewServices::SetHintText(const char* text, std::int32_t timeMs) {
    if (CGameView* view = GetGameView())
        view->SetHintText(text, timeMs);
}

void CGameViewServices::SetNoticeText(const char* text, std::int32_t timeMs) {
    if (CGameView* view = GetGameView())
        view->SetNoticeText(text, timeMs);
}

void CGameViewServices::ScrollTo(std::int32_t x, std::int32_t y) {
    if (CGameView* view = GetGameView())
        view->ScrollTo(x, y, true, false);
}

// Differs from ScrollTo only in the last argument, which is true here.
void CGameViewServices::ForceScrollTo(std::int32_t x, std::int32_t y) {
    if (CGameView* view = GetGameView())
        view->ScrollTo(x, y, true, true);
}

void CGameViewServices::ChangeDialogCount(std::int32_t lower, std::int32_t update) {
    if (CGameView* view = GetGameView())
        view->ChangeDialogCount(lower, update);
}

std::uint16_t CGameViewServices::GetFollowedHandle() {
    CGameView* view = GetGameView();
    return view ? view->GetLookAtHandle() : 0;
}

TShortPoint CGameViewServices::GetCenterCell() {
    CGameView* view = GetGameView();
    return view ? view->GetCenterCell() : TShortPoint{};
}

bool CGameViewServices::IsObjectVisible(const CWVisualObject& object) {
    CGameView* view = GetGameView();
    return view && view->IsObjectVisible(object);
}

bool CGameViewServices::IsRectVisible(const TShortRect& rect) {
    CGameView* view = GetGameView();
    return view && view->IsRectVisible(rect);
}

void CGameViewServices::BeginPlacement(std::uint16_t classId, std::uint8_t, const tagOrderDef* order) {
    CGameView* view = GetGameView();
    if (!view)
        return;
    // The race is not used. Without an order the ghost is left just as the view made it.
    CWVisualObject* ghost = view->BeginPlacement(classId, 0, 0);
    if (!ghost || !order)
        return;
    // The marker of an order learns what the order asks of it: the spell to
    // aim, or the sneaking and target-kind ways of the move and attack
    // markers.
    switch (ghost->GetClassId()) {
    // The casts below rest on the class id alone, so each case must name the class that is really
    // made for that id.
    case kKindCommandSpell:
        if (order->params[0]) {
            // Spell 0 is a valid result; only a negative one means not found, and the marker then
            // gets no spell.
            const int spell = GetUnitServices().FindSpell(order->params);
            if (spell >= 0)
                static_cast<CWCommandSpell*>(ghost)->SetSpell(spell);
        }
        break;
    case kKindCommandMove:
        // The comparison ignores case, and another action switches the mode off explicitly instead
        // of leaving it as it was. The attack marker is treated the same way.
        static_cast<CWCommandMove*>(ghost)->SetSneakMode(strcasecmp(order->action, "move_sneak") == 0);
        break;
    case kKindCommandAttack:
        static_cast<CWCommandAttack*>(ghost)->SetTargetKindMode(strcasecmp(order->action, "attack_type") ==
                                                                0);
        break;
    default:
        break;
    }
}

void CGameViewServices::AddObject(CWVisualObject& object) {
    if (CGameView* view = GetGameView())
        view->AddObject(object);
}

void CGameViewServices::RemoveObject(CWVisualObject& object) {
    if (CGameView* view = GetGameView())
        view->RemoveObject(object);
}

void CGameViewServices::ResortObject(TViewDrawRecord& record) {
    if (CGameView* view = GetGameView())
        view->ResortObject(record);
}

void CGameViewServices::InvalidateScreenRect(const TShortRect& rect) {
    if (CGameView* view = GetGameView())
        view->InvalidateMapRect(rect);
}

bool CGameViewServices::IsKeyDown(std::uint32_t virtualKey) {
    // The leading colons are needed: without them the name would find this method itself and the
    // call would never end.
    return ::IsKeyDown(static_cast<int>(virtualKey));
}

// On false the place is left unfilled, so the caller has to test the result before reading it.
bool CGameViewServices::GetMainViewPlace(TMainViewPlace& place) {
    CGameView* view = GetGameView();
    if (!view)
        return false;
    place.shown = view->HasStyle(WS_VISIBLE);
    place.screenX = view->Rect().left;
    place.screenY = view->Rect().top;
    place.originX = view->GetOriginX();
    place.originY = view->GetOriginY();
    place.width = static_cast<std::int16_t>(view->ViewWidth());
    place.height = static_cast<std::int16_t>(view->ViewHeight());
    place.visibleCells = view->GetVisibleCells();
    return true;
}

bool CGameViewServices::IsMainViewUnobscured() {
    CGameView* view = GetGameView();
    return view && view->IsRectUnobscured(nullptr);
}

// Goes from the view to its desktop and on to the terminal window; a missing link gives null. A
// surface that is returned has to go back through UnlockDisplaySurface.
CDC* CGameViewServices::LockDisplaySurface() {
    CGameView* view = GetGameView();
    CDesktop* desktop = view ? view->GetDesktop() : nullptr;
    COSWindow* terminal = desktop ? desktop->GetTerminalWindow() : nullptr;
    return terminal ? terminal->GetDC(TRUE) : nullptr;
}

void CGameViewServices::UnlockDisplaySurface(CDC* surface) {
    if (!surface)
        return;
    CGameView* view = GetGameView();
    CDesktop* desktop = view ? view->GetDesktop() : nullptr;
    COSWindow* terminal = desktop ? desktop->GetTerminalWindow() : nullptr;
    // The view may have gone since the surface was locked. There is then nothing to present to,
    // and the surface is deleted here so that it does not leak; the caller must not touch it after
    // this call.
    if (!terminal) {
        delete surface;
        return;
    }
    // The view is not null here, because the terminal window was reached through it. Only the
    // view's own rectangle is presented.
    const TRect rect = view->Rect();
    terminal->Present(surface, &rect, 1);
}

// ---- The session's interface services ----

void CGameInterface::AddViewMessage(const char* key, const char* argument) {
    // The same as AddStringMessage with the section fixed to "viewmsg".
    if (CGameView* view = GetGameView())
        view->AddMessage(Formatted("viewmsg", key, argument).c_str(), kNoPlayer);
}

void CGameInterface::AddStringMessage(const char* section, const char* key, const char* argument) {
    if (CGameView* view = GetGameView())
        view->AddMessage(Formatted(section, key, argument).c_str(), kNoPlayer);
}

void CGameInterface::AddChatMessage(const char* text, std::uint8_t senderKingdom) {
    ShowChatLine(text, senderKingdom);
}

void CGameInterface::RefreshMainView() {}

void CGameInterface::PaintMainView() {
    if (CGameView* view = GetGameView()) {
        view->Repaint(false);
        view->CaptureIfTicked();
    }
}

void CGameInterface::CancelPlacement() {
    if (CGameView* view = GetGameView())
        view->CancelPlacement();
}

void CGameInterface::DeleteMainView() {
    // Deleting null does nothing, so a missing view needs no check.
    delete GetGameView();
}

void CGameInterface::CreateMainView() {
    // The old view goes first, even when no desktop is found below; in that case no view is left
    // at all.
    delete GetGameView();
    CDesktop* desktop = GetProgramState().desktop;
    if (!desktop)
        return;
    // In the layout's view box; the whole screen without a layout.
    TRect rect = desktop->Rect();
    // The result can be ignored because the rectangle stays untouched on false. A view box of x 0,
    // y 20, width 800 and height 400 gives 0, 20, 799, 419.
    GetHudViewRect(rect);
    CreateHotkeyWindow(desktop);
    // Done again with each new view, since the hook at the end of a game takes the building
    // hotkeys away.
    InstallBuildingHotkeys();
    auto* view = new CGameView(desktop, &rect);
    view->SetHintText(nullptr, -1);
    view->SetNoticeText(nullptr, -1);
    // The speed and the water period are read from the configuration once, as the view is made; a
    // later change there does not reach this view from here.
    view->SetScrollSpeed(GetGameConfig().scrollSpeed);
    view->SetWaterPeriod(GetGameConfig().waterFrameTime);
}

void CGameInterface::OnGameLoaded() {
    if (CGameView* view = GetGameView())
        view->RefreshBlocks();
    // Runs with or without a view.
    OnGameScreenGameLoaded();
}

bool CGameInterface::IsViewPositionRestored() {
    CGameView* view = GetGameView();
    return view && view->IsPositionRestored();
}

// The starting cell is ignored; the view is given only its target. A cell is 32 pixels wide and
// the 16 leads to its middle, so cell 10 becomes pixel 336.
void CGameInterface::ScrollView(std::int32_t, std::int32_t, std::int32_t toX, std::int32_t toY) {
    if (CGameView* view = GetGameView())
        view->BeginSmoothScroll(toX * 32 + 16, toY * 32 + 16, 0);
}

void CGameInterface::LockView(std::uint16_t handle, std::int32_t cellX, std::int32_t cellY,
                              std::int32_t value) {
    // The same step from cell to middle pixel as in ScrollView: cell 3 becomes 112.
    if (CGameView* view = GetGameView())
        view->LookAt(handle, cellX * 32 + 16, cellY * 32 + 16, value, true);
}

void CGameInterface::UnlockView() {
    if (CGameView* view = GetGameView())
        view->EndLookAt(true);
}

// ---- The saved game's chunk ----

int SaveViewChunk(CSaveWriter& writer) {
    // Having no view is not an error: nothing is written and the saving goes on.
    CGameView* view = GetGameView();
    return view ? view->Save(writer) : kSaveOk;
}

int LoadViewChunk(CSaveReader& reader) {
    if (CGameView* view = GetGameView())
        return view->Load(reader);
    // Without a view the chunk still has to be read to its end, or the next reader would start in
    // the middle of it.
    const std::uint32_t tag = ReadSaveU32(reader);
    // Tested before the tag, so that a read that failed is reported as such and not as a wrong
    // tag.
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kViewChunkTag)
        return kLoadWrongTag;
    std::uint8_t rest[kViewChunkRest];
    return reader.ReadSaveField(rest, sizeof rest) ? kLoadOk : kLoadFailed;
}

// ---- Installation ----

void InstallInGameInterface() {
    TInterfaceState& s = State();
    // Each service is checked on its own, so a test can keep its own version of one and still get
    // the others from here.
    if (AtDefault(GetViewServices())) {
        SetViewServices(&s.view);
        s.viewInstalled = true;
    }
    if (AtDefault(GetInterfaceServices())) {
        SetInterfaceServices(&s.ui);
        s.uiInstalled = true;
    }
    if (AtDefault(GetToolkitInterfaceServices())) {
        SetToolkitInterfaceServices(&s.toolkit);
        s.toolkitInstalled = true;
    }
    const TSavedGameModule& entry = GetSavedGameModule(kMainViewModule);
    // Only an entry that carries the view's tag and has neither routine is filled; routines
    // already there are kept.
    if (entry.tag == kViewChunkTag && !entry.save && !entry.load) {
        SetSavedGameModule(TSavedGameModule{kViewChunkTag, SaveViewChunk, LoadViewChunk, nullptr});
        s.chunkInstalled = true;
    }
    BuildCircleTables();
    // Page Up, Page Down and Home step through the notification and chat
    // logs.
    TViewKeyHooks& hooks = GetViewKeyHooks();
    // A hook that is already set stays.
    if (!hooks.browseNotifications)
        hooks.browseNotifications = BrowseNotificationsByKey;
    if (!hooks.browseChat)
        hooks.browseChat = BrowseChat;
    InstallOrderDialogs();
    InstallInGameDialogs();
    InstallGameMenu();
    // The end of the computer players at the end of a game takes the
    // building hotkeys away.
    SetAiGameEndHook(RemoveBuildingHotkeys);
    InstallInterfaceStartup();
    InstallOrdersPanelHooks();
}

void RemoveInGameInterface() {
    TInterfaceState& s = State();
    // Both tests are needed: the flag tells that the service was put in here, the address that
    // nobody has replaced it since. A later replacement is left in place.
    if (s.viewInstalled && &GetViewServices() == &s.view)
        SetViewServices(nullptr);
    if (s.uiInstalled && &GetInterfaceServices() == &s.ui)
        SetInterfaceServices(nullptr);
    // The tag stays and the routines become null, which is the state that InstallInGameInterface
    // looks for, so the chunk can be installed again.
    if (s.chunkInstalled)
        SetSavedGameModule(TSavedGameModule{kViewChunkTag, nullptr, nullptr, nullptr});
    if (s.toolkitInstalled && &GetToolkitInterfaceServices() == &s.toolkit)
        SetToolkitInterfaceServices(nullptr);
    SetAiGameEndHook(nullptr);
    // Called directly, as the hook that would do it at the end of a game has just been cleared.
    RemoveBuildingHotkeys();
    DestroyHotkeyWindow();
    RemoveAllHotkeyGroups();
    // With the flags cleared, a second removal does not touch the services or the chunk entry.
    s.viewInstalled = s.uiInstalled = s.chunkInstalled = s.toolkitInstalled = false;
    FreeCircleTables();
    TViewKeyHooks& hooks = GetViewKeyHooks();
    // Compared with our own function first, so that a hook set by others survives.
    if (hooks.browseNotifications == BrowseNotificationsByKey)
        hooks.browseNotifications = nullptr;
    if (hooks.browseChat == BrowseChat)
        hooks.browseChat = nullptr;
    RemoveOrderDialogs();
    RemoveInGameDialogs();
    RemoveGameMenu();
    RemoveInterfaceStartup();
    RemoveOrdersPanelHooks();
}

bool IsInGameInterfaceInstalled() {
    TInterfaceState& s = State();
    // Looks at the view and session services only; the toolkit services and the chunk entry do not
    // count. Replacing either of the two makes it false.
    return &GetViewServices() == &s.view && &GetInterfaceServices() == &s.ui;
}
