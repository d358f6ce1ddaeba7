// The main view's mouse and keys: selections by click, box and double-click,
// the right-click default action, placements through the ghost, the hover
// cursor, the key commands, bookmarks, screenshots and frame capture.
//
// The view changes no game state itself: orders, speed changes and the
// developer command go through the session's command issuers.
#include "game/ui/ingame/GameView.h"
#include "game/objects/object/LocalSight.h"

#include "compat/FileWrite.h"
#include "compat/VirtualKeys.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Palette.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Building.h"
#include "game/buildings/Items.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/sound/SoundMixer.h"
#include "game/platform/windows/Desktop.h"
#include "game/net/NetSession.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGame.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "game/units/Unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Edge of a map cell in pixels; a map pixel divided by it gives the cell, so pixel 100 lies in
// cell 3.
constexpr int kCell = 32;
constexpr int kBandShowSize = 8; // a band wider or taller than this shows
constexpr int kClickSize = 17;   // a band smaller than this is a click
// What one held arrow key adds to m_keyScroll along its axis.
constexpr std::int16_t kKeyScrollStep = 32;
constexpr std::uint32_t kPauseByKey = 4;
// The flag that an Alt double-click compares in place of the class.
constexpr std::uint32_t kObjSameKindAlt = 0x10000;
// How much of the ground shows through a tree while the see-through key is
// held.
constexpr int kSeeThroughLevel = 30;
// On the first selected object this flag blocks the Delete command for the whole selection.
constexpr std::uint32_t kObjNoDelete = 0x2000;
// A unit needs this flag for Space to look at it; other objects do not.
constexpr std::uint32_t kObjShowsOnSpace = 0x4000;
constexpr std::uint32_t kItemUsable = 0x400;
constexpr std::uint16_t kKindSpy = 14;
constexpr std::uint16_t kKindBird = 112;
constexpr std::uint16_t kKindEagle = 119;
constexpr int kCaptureWidth = 640;
constexpr int kCaptureHeight = 400;
// First column of the back buffer that is captured; with the width above, columns 80 to 719 are
// taken.
constexpr int kCaptureLeft = 80;

// The keys that the view binds, in the order bound (later bindings take
// precedence in the dispatcher).
constexpr WORD kViewKeys[] = {
    '0',         '1',         '2',        '3',        '4',       '5',        '6',       '7',
    '8',         '9',         VK_SPACE,   VK_UP,      VK_LEFT,   VK_DOWN,    VK_RIGHT,  VK_ESCAPE,
    VK_DELETE,   VK_SHIFT,    VK_CONTROL, VK_MENU,    VK_RETURN, VK_OEM_3,   VK_PAUSE,  VK_ADD,
    VK_SUBTRACT, VK_MULTIPLY, VK_HOME,    VK_PRIOR,   VK_NEXT,   VK_BACK,    VK_INSERT, 'R',
    'J',         VK_F1,       VK_F1 + 1,  VK_F1 + 2,  VK_F1 + 3, VK_F1 + 4,  VK_F1 + 5, VK_F1 + 6,
    VK_F1 + 7,   VK_F1 + 8,   VK_F1 + 9,  VK_F1 + 10, VK_F12,    VK_OEM_102, VK_OEM_5,  VK_END,
};

// The screenshot counter lives for the run: the next number to try.
std::uint32_t g_screenshotCounter = 0;

// Keeps the low 16 bits, so a value outside the range of a 16-bit integer does not survive.
std::int16_t Short(int v) {
    return static_cast<std::int16_t>(v);
}

// Asks for the key's present state, whereas m_keys holds what the view's own key messages have
// told it.
bool IsDown(int key) {
    return IsKeyDown(key);
}

std::uint8_t LocalKingdom() {
    return GetGameSettings().localKingdom;
}

bool OwnOrAllied(CWVisualObject& object) {
    const std::uint8_t local = LocalKingdom();
    return object.kingdom == local || object.IsAlliedWith(local) != 0;
}

TViewKeyHooks& Hooks() {
    return GetViewKeyHooks();
}

// The first selected object is a building of the local player.
bool OwnBuildingSelectedFirst() {
    // An empty selection gives null and counts as no.
    const CWVisualObject* first = GetFirstSelected();
    return first && (first->GetFlags() & kObjBuilding) && first->kingdom == LocalKingdom();
}

bool EndDialogOpen() {
    // An installed hook decides; without one the session's game-over flag stands in for the
    // dialog.
    if (Hooks().isEndDialogOpen)
        return Hooks().isEndDialogOpen();
    return GetGameSessionState().gameOver != 0;
}

bool InterfaceEnabled() {
    return GetInterfaceServices().IsInterfaceEnabled();
}

bool DemoRuns() {
    // Recording counts as well as playback, so the speed keys and the chat key are off in both.
    return GetDemoState().playing != 0 || GetDemoState().recording != 0;
}

// Whether all four corners of a cell are explored by the local player (or
// the fog is off).
bool CellExplored(int cellX, int cellY) {
    // Without fog every cell counts as explored.
    if (!GetGameSettings().fogOfWar)
        return true;
    const std::uint8_t local = LocalKingdom();
    // Corners are shared between neighbouring cells: cell (4, 7) needs corners (4, 7), (5, 7), (4,
    // 8) and (5, 8).
    return IsCornerExplored(cellX, cellY, local) && IsCornerExplored(cellX + 1, cellY, local) &&
           IsCornerExplored(cellX, cellY + 1, local) && IsCornerExplored(cellX + 1, cellY + 1, local);
}

// A failure with the system's words for it, as the other writes say theirs.
std::string WithReason(const char* text, const std::string& reason) {
    // An empty reason leaves the text without brackets.
    return reason.empty() ? std::string(text) : std::string(text) + " (" + reason + ")";
}

constexpr char kEveryShotNameTaken[] = "every name up to Quor9999.bmp is taken";

// The quick save's failure with the system's reason before its full stop.
std::string QuickSaveFailure(const std::string& reason) {
    // A missing or empty string falls back to its key, so the player still sees a message.
    const char* found = GetString("viewmsg", "quicksavefailed", 0);
    std::string text = found && *found ? found : "quicksavefailed";
    if (reason.empty())
        return text;
    // The full stop is taken off and put back behind the reason: "Not saved." with "disk full"
    // becomes "Not saved (disk full)."
    const bool stop = !text.empty() && text.back() == '.';
    if (stop)
        text.pop_back();
    return text + " (" + reason + ")" + (stop ? "." : "");
}

// The folder that holds the picture folders.
std::string PicturesBase() {
    // Callers append folder and file names directly, so the base has to end with a separator.
    const char* base = GetViewKeyHooks().picturesBase;
    return base && *base ? base : GetProgramDirectory();
}

// A hook that was never installed is passed over, so its key simply does nothing.
void Call(void (*hook)()) {
    if (hook)
        hook();
}

} // namespace

TViewKeyHooks& GetViewKeyHooks() {
    // Built on first use and shared by all callers, who fill in or read the same hooks.
    static TViewKeyHooks hooks;
    return hooks;
}

// ---- Set-up ----

void CGameView::BindViewKeys() {
    // An x of -1 marks a bookmark that has not been set; Bookmark tests for it before scrolling.
    for (TShortPoint& mark : m_bookmarks)
        mark = TShortPoint{-1, -1};
    // All keys go into one group, whose number OnKeyCommand needs later to hand a key on to the
    // next binder.
    m_hotkeyGroup = AddHotkeyGroup(this);
    for (WORD key : kViewKeys)
        BindHotkey(m_hotkeyGroup, key, 0, 0, 0);
    RestoreHotkeyFocus();
}

// Turns a screen point into map pixels: with the view's left at 10 and the origin at 320, screen x
// 50 becomes 360. The result is not clamped and may lie outside the map.
TShortPoint CGameView::ToMap(const TPoint& screen) const {
    return TShortPoint{Short(screen.x - m_rect.left + m_originX), Short(screen.y - m_rect.top + m_originY)};
}

// ---- The rubber band ----

void CGameView::MarkBandEdges() {
    // Marks the four one-pixel edges and not the area inside. When the band changes this has to
    // run both before, to erase the old outline, and after, to draw the new one.
    const TShortRect& r = m_band.rect;
    InvalidateMapRect(TShortRect{r.left, r.top, r.right, r.top});
    InvalidateMapRect(TShortRect{r.left, r.bottom, r.right, r.bottom});
    InvalidateMapRect(TShortRect{r.left, r.top, r.left, r.bottom});
    InvalidateMapRect(TShortRect{r.right, r.top, r.right, r.bottom});
}

// Shrinks the band to one point and makes that point the anchor of the next drag. The old edges
// are marked first, while the rectangle still holds them; the shown flag stays as it was.
void CGameView::CollapseBand(TShortPoint point) {
    if (m_band.shown)
        MarkBandEdges();
    m_band.rect = TShortRect{point.x, point.y, point.x, point.y};
    m_band.press = point;
    m_band.current = point;
}

void CGameView::DrawRubberBand(CDC* dc, const TRect& clip) {
    // During a placement the band's rectangle holds the ghost's position, so it must not be drawn
    // as a selection box.
    if (!m_band.shown || m_ghost || !m_mouse.drag)
        return;
    // A zero from the first palette lookup means the second one is used, as for the selection
    // marks.
    const DWORD colour = QuorGetTrnColor(19) ? QuorGetTrnColor(19) : QuorGetColor(11);
    const int dx = m_rect.left - m_originX;
    const int dy = m_rect.top - m_originY;
    const TRect r{Short(m_band.rect.left + dx), Short(m_band.rect.top + dy), Short(m_band.rect.right + dx),
                  Short(m_band.rect.bottom + dy)};
    // Cuts an edge to the clip rectangle; an edge wholly outside it comes out with left beyond
    // right, or top beyond bottom, and is skipped.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        const TRect part{Short(std::max<int>(x0, clip.left)), Short(std::max<int>(y0, clip.top)),
                         Short(std::min<int>(x1, clip.right)), Short(std::min<int>(y1, clip.bottom))};
        if (part.left <= part.right && part.top <= part.bottom)
            dc->FillRect(&part, colour);
    };
    fill(r.left, r.top, r.right, r.top);
    fill(r.left, r.bottom, r.right, r.bottom);
    fill(r.left, r.top, r.left, r.bottom);
    fill(r.right, r.top, r.right, r.bottom);
}

// ---- Mouse ----

void CGameView::ForwardToGhost(DWORD code) {
    // Events reach the ghost through the band's rectangle, so callers have to set that first.
    if (!m_ghost)
        return;
    // A release carries the point packed (x low, y high); a move carries it
    // as two values to a building and as the band's address to the others,
    // which place themselves by the band.
    if (code != WMSG_MOUSEMOVE)
        m_ghost->OnEvent(code,
                         static_cast<std::uint16_t>(m_band.rect.left) |
                             (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(m_band.rect.top)) << 16),
                         0);
    else if (m_ghost->GetFlags() & kObjBuilding)
        m_ghost->OnEvent(code, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(m_band.rect.left)),
                         static_cast<std::uintptr_t>(static_cast<std::uint16_t>(m_band.rect.top)));
    else
        m_ghost->OnEvent(code, reinterpret_cast<std::uintptr_t>(&m_band.rect), 0);
}

void CGameView::OnMouse(DWORD code, const TPoint* point) {
    if (!point)
        return;
    // Releases and double-clicks count as presses here too.
    const bool press = code == WMSG_LBUTTONDOWN || code == WMSG_RBUTTONDOWN || code == WMSG_LBUTTONUP ||
                       code == WMSG_RBUTTONUP || code == WMSG_LBUTTONDBLCLK;
    // While the info text is up button events are dropped, but moves still pass.
    if (m_info[0] && press)
        return;
    const TShortPoint map = ToMap(*point);
    const int mapPixels = GetMapSize() * kCell;
    switch (code) {
    case MOUSE_ENTERED:
        m_mouse.inView = true;
        // Entering is handled as a move, so the cursor and the edge scroll are right before the
        // pointer moves again.
        OnMouse(WMSG_MOUSEMOVE, point);
        return;
    case MOUSE_LEFT:
        // Without this the view would go on scrolling after the pointer has left it.
        m_edgeDirection = kScrollNone;
        m_edgeLastStep = 0;
        m_mouse.inView = false;
        SetGameCursor(0);
        return;
    case MOUSE_CAPTURELOST:
        // The drag is given up only when the pointer is outside the view.
        if (!m_mouse.inView) {
            m_band.shown = false;
            m_mouse.drag = false;
            CollapseBand(map);
        }
        return;
    case WMSG_MOUSEMOVE: {
        // UpdateHoverCursor reads the band's current point, so that has to be set before the call.
        if (!m_ghost) {
            m_band.current = map;
            UpdateHoverCursor();
        } else {
            // Marks the ghost's old place; the call after the move marks its new one.
            m_ghost->Invalidate(nullptr);
        }
        // With no button held the band follows the pointer as a single point. Edge scrolling is
        // updated only in this case, not during a drag.
        if (!m_mouse.drag) {
            CollapseBand(map);
            UpdateEdgeScroll(*point);
        } else if (m_mouse.left && !m_ghost) {
            // The box is kept on the map: 64 cells allow 0 to 2047. The inner maximum keeps the
            // upper limit from falling below the lower one on an empty map.
            const int x = std::clamp<int>(map.x, 0, std::max(0, mapPixels - 1));
            const int y = std::clamp<int>(map.y, 0, std::max(0, mapPixels - 1));
            MarkBandEdges();
            m_band.current = TShortPoint{Short(x), Short(y)};
            // Sorted so that the box is well formed whichever way it is pulled: a press at (100,
            // 80) dragged to (60, 120) gives 60, 80, 100, 120.
            m_band.rect =
                TShortRect{Short(std::min<int>(m_band.press.x, x)), Short(std::min<int>(m_band.press.y, y)),
                           Short(std::max<int>(m_band.press.x, x)), Short(std::max<int>(m_band.press.y, y))};
            // The longer side, counting both end pixels.
            const int size =
                std::max(m_band.rect.right - m_band.rect.left, m_band.rect.bottom - m_band.rect.top) + 1;
            // From a press at 100, pixel 107 gives size 8 and shows nothing; 108 gives 9 and shows
            // the band. The old selection is cleared once, at that moment, unless Shift is held.
            if (!m_band.shown && size > kBandShowSize) {
                m_band.shown = true;
                if (!IsDown(VK_SHIFT))
                    ClearSelection();
            }
            MarkBandEdges();
        }
        if (m_ghost) {
            // While a button is held the rectangle stays at the press, so the ghost does not
            // follow the pointer until the release.
            if (!m_mouse.drag)
                m_band.rect = TShortRect{map.x, map.y, map.x, map.y};
            ForwardToGhost(WMSG_MOUSEMOVE);
            m_ghost->Invalidate(nullptr);
        }
        return;
    }
    case WMSG_LBUTTONDOWN:
    case WMSG_RBUTTONDOWN:
        // These flags record that the press began in this view; OnRelease acts on them and not on
        // the release alone.
        if (code == WMSG_LBUTTONDOWN)
            m_mouse.left = true;
        else
            m_mouse.right = true;
        // Sets the anchor from which the box is measured and at which a click acts.
        CollapseBand(map);
        m_mouse.drag = true;
        // With the capture the view still gets the moves and the release when the pointer leaves
        // it during a drag.
        if (CDesktop* desktop = GetDesktop())
            desktop->SetCapture(this);
        return;
    case WMSG_LBUTTONUP:
    case WMSG_RBUTTONUP:
        OnRelease(code);
        return;
    case WMSG_LBUTTONDBLCLK:
        // A double-click that selects nothing by kind is treated as an ordinary left release.
        if (!OnDoubleClick())
            OnRelease(WMSG_LBUTTONUP);
        return;
    default:
        return;
    }
}

void CGameView::OnRelease(DWORD code) {
    const bool shift = IsDown(VK_SHIFT);
    // Copied up front, as the steps below test which buttons were down long after other state has
    // changed.
    const bool leftWasDown = m_mouse.left;
    const bool rightWasDown = m_mouse.right;
    // Shift with the right button on own units: a queued default command
    // placed point by point. Shift going down has already started the
    // default order's own marker (the orders panel presses the default
    // button); the right click sets the route in its place, from this click
    // on, instead of only cancelling it.
    if (code == WMSG_RBUTTONUP && shift && rightWasDown && m_ghost &&
        m_ghost->GetClassId() != kKindCommandDefault)
        CancelPlacement();
    // Comes after the cancel above, which may just have cleared the ghost and so made room for the
    // route. Only a unit of the local player, first in the selection, starts one.
    if (code == WMSG_RBUTTONUP && shift && !m_ghost) {
        CWVisualObject* first = GetFirstSelected();
        if (first && (first->GetFlags() & kObjUnit) && first->kingdom == LocalKingdom()) {
            BeginPlacement(kKindCommandDefault, 0, 0);
            // The new marker stands at the click before it takes the release:
            // the click is the route's first point.
            ForwardToGhost(WMSG_MOUSEMOVE);
        }
    }
    // Ctrl held while a route is set makes it an advance, Alt a sneak, for
    // the whole route.
    if (code == WMSG_RBUTTONUP && shift && m_ghost && m_ghost->GetClassId() == kKindCommandDefault) {
        // The class check in the condition is what makes this cast valid.
        auto* route = static_cast<CWCommandDefault*>(m_ghost);
        // Control is tested first, so with both keys held the route is an advance.
        if (IsDown(VK_CONTROL))
            route->SetAdvanceMode(true);
        else if (IsDown(VK_MENU))
            route->SetSneakMode(true);
    }
    if (m_mouse.drag) {
        // The left button selects only when nothing is being placed; with a ghost the release goes
        // to the ghost further down.
        if (leftWasDown && !m_ghost) {
            if (!shift)
                ClearSelection();
            const TShortRect& r = m_band.rect;
            // Ends 100 and 115 give size 16, still a click at the press point; 100 and 116 give
            // 17, a box. A band of 9 to 16 pixels is therefore drawn and yet counts as a click.
            const int size = std::max(r.right - r.left, r.bottom - r.top) + 1;
            if (size < kClickSize) {
                // A click needs all four corners explored. On an unexplored cell nothing is
                // selected, though without Shift the old selection is already gone.
                if (CellExplored(m_band.press.x / kCell, m_band.press.y / kCell))
                    SelectObjectAt(m_band.press, shift);
            } else {
                SelectObjectsInBox(TShortPoint{r.left, r.top}, TShortPoint{r.right, r.bottom}, false);
            }
        }
        // The capture is given back only if this view still holds it, so another window's capture
        // is not taken away.
        if (CDesktop* desktop = GetDesktop())
            if (desktop->GetCapture() == this)
                desktop->SetCapture(nullptr);
        // The edges are marked while the band still counts as shown, so the next paint erases
        // them.
        if (m_band.shown)
            MarkBandEdges();
        m_band.shown = false;
        m_mouse.drag = false;
    }
    // The right button acts where it was pressed, not where it was released.
    if (rightWasDown) {
        // With Shift the right button still gives an own building its rally
        // point, of the kinds that Shift and Ctrl+Shift choose.
        if (!m_ghost && (!shift || OwnBuildingSelectedFirst()))
            IssueDefaultAction(m_band.press.x, m_band.press.y, true);
        else if (m_ghost && m_ghost->GetClassId() != kKindCommandDefault)
            CancelPlacement();
    }
    if (m_ghost) {
        // Kept across the release, which may alter the band, so that the ghost is afterwards moved
        // to the corner where it was placed.
        const TShortPoint corner{std::min(m_band.rect.left, m_band.rect.right),
                                 std::min(m_band.rect.top, m_band.rect.bottom)};
        // If both buttons were down the ghost is told of a left release.
        ForwardToGhost(leftWasDown ? WMSG_LBUTTONUP : WMSG_RBUTTONUP);
        // Handling the release may already have ended the placement, so the pointer is tested
        // again.
        if (m_ghost) {
            m_band.rect = TShortRect{corner.x, corner.y, corner.x, corner.y};
            ForwardToGhost(WMSG_MOUSEMOVE);
            // With Shift held the ghost stays for another placement; letting go of Shift ends it
            // in OnKeyCommand.
            if (!shift)
                EndPlacement();
        }
    }
    // Only the released button's flag is cleared, so the other button can still finish its own
    // press.
    if (code == WMSG_LBUTTONUP)
        m_mouse.left = false;
    else
        m_mouse.right = false;
}

bool CGameView::OnDoubleClick() {
    ObjList* selection = GetSelectionList();
    CWVisualObject* clicked = nullptr;
    ObjList::TNode* node = nullptr;
    // Runs to the end of the list: the last object in the selection is taken as the one clicked.
    for (CWVisualObject* o = selection->First(node); o; o = selection->Next(node))
        clicked = o;
    TSelectionSwitches& switches = GetSelectionSwitches();
    // Only a unit of the local player widens the selection. Returning false, with nothing changed
    // so far, lets OnMouse treat the event as a release.
    if (!clicked || !(clicked->GetFlags() & kObjUnit) || !switches.boxSelectionEnabled ||
        clicked->kingdom != LocalKingdom())
        return false;
    const bool alt = IsDown(VK_MENU);
    const bool control = IsDown(VK_CONTROL);
    // Updates and acknowledgements are held back while the units are selected one by one. From
    // here to the restore there must be no early return, or the switches would stay off.
    const std::uint32_t update = switches.updateEnabled;
    const std::uint32_t acknowledge = switches.acknowledgeEnabled;
    switches.updateEnabled = 0;
    switches.acknowledgeEnabled = 0;
    if (!IsDown(VK_SHIFT))
        ClearSelection();
    struct TTaken {
        std::int64_t distance;
        // Position in the scan, used to break ties: std::sort does not keep equal elements in
        // order, so without it the result could vary.
        int order;
        CWVisualObject* object;
    };
    std::vector<TTaken> taken;
    std::int16_t cx = 0, cy = 0;
    clicked->GetPosition(cx, cy);
    const TShortRect& cells = m_visibleCells;
    const std::uint8_t local = LocalKingdom();
    for (int y = std::max<int>(0, cells.top); y <= cells.bottom; ++y) {
        for (int x = std::max<int>(0, cells.left); x <= cells.right; ++x) {
            CWVisualObject* o = FindObjectAtCell(TShortPoint{Short(x), Short(y)}, nullptr, 0, local);
            // An object is taken only at its own tile, so one that is found from several cells
            // enters the list once.
            if (!o || o->kingdom != local || o->tileX != x || o->tileY != y)
                continue;
            // Alt widens the match to objects that agree in one flag; otherwise the class must be
            // equal. Control narrows either case to the same definition.
            const bool same =
                alt ? ((o->GetFlags() & kObjSameKindAlt) == (clicked->GetFlags() & kObjSameKindAlt))
                    : o->GetClassId() == clicked->GetClassId();
            if (!same || (control && o->definition != clicked->definition))
                continue;
            std::int16_t ox = 0, oy = 0;
            o->GetPosition(ox, oy);
            // The squared distance orders the same as the real one, and 64 bits hold the squares
            // of any 16-bit differences.
            const std::int64_t dx = ox - cx;
            const std::int64_t dy = oy - cy;
            taken.push_back({dx * dx + dy * dy, static_cast<int>(taken.size()), o});
        }
    }
    // The nearest to the clicked unit come first and so are selected first.
    std::sort(taken.begin(), taken.end(), [](const TTaken& a, const TTaken& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    });
    for (const TTaken& t : taken)
        SelectObject(t.object);
    switches.updateEnabled = update;
    switches.acknowledgeEnabled = acknowledge;
    // One update for the whole group, after the switches are back.
    SelectionChanged();
    // OnRelease does not run after a handled double-click, so the drag and the capture are ended
    // here.
    if (m_mouse.drag) {
        if (CDesktop* desktop = GetDesktop())
            if (desktop->GetCapture() == this)
                desktop->SetCapture(nullptr);
        m_band.shown = false;
        m_mouse.drag = false;
    }
    m_mouse.left = false;
    return true;
}

// Chooses the cursor by asking what the first selected object would do by default at the pointer.
// It runs on each mouse move without a ghost and again on the heartbeat, so it must be cheap to
// repeat.
void CGameView::UpdateHoverCursor() {
    if (!HasGameMap() || !m_mouse.inView)
        return;
    CWVisualObject* first = GetFirstSelected();
    const CGameScreen* screen = GetGameScreen();
    // Without a selection of one's own side that can take orders, or while the screen is in a
    // cursor mode of its own, the plain cursor is shown.
    if (!first || !GetSelectionSwitches().boxSelectionEnabled || !OwnOrAllied(*first) ||
        (screen && screen->GetCursorMode() != 0)) {
        SetGameCursor(0);
        return;
    }
    const TShortPoint p = m_band.current;
    const int mapPixels = GetMapSize() * kCell;
    // Beyond the map's edge there is no cell to ask about, and the cursor stays as it was.
    if (p.x < 0 || p.y < 0 || p.x >= mapPixels || p.y >= mapPixels)
        return;
    std::uint16_t program = 0;
    TObjectHandle target = 0;
    // x goes in the low half and y in the high half: (100, 50) becomes 3276900.
    const std::uint32_t packed =
        static_cast<std::uint16_t>(p.x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16);
    // An object that is neither unit nor building leaves this false and gets the plain cursor.
    bool answered = false;
    if (first->GetFlags() & kObjUnit)
        answered = GetUnitServices().GetDefaultAction(*first, packed, program, target);
    else if (first->GetFlags() & kObjBuilding)
        answered = GetBuildingServices().GetDefaultAction(*first, packed, program, target);
    std::uint32_t cursor = answered ? static_cast<std::uint32_t>(GetProgramKindCursor(program)) : 0;
    const std::uint8_t local = LocalKingdom();
    const int cellX = p.x / kCell;
    const int cellY = p.y / kCell;
    // Only a cell with none of its corners explored counts here. This is looser than CellExplored,
    // which wants all four, so the order cursor already appears on a partly explored cell where a
    // click selects nothing.
    const bool unexplored = GetGameSettings().fogOfWar && !IsCornerExplored(cellX, cellY, local) &&
                            !IsCornerExplored(cellX + 1, cellY, local) &&
                            !IsCornerExplored(cellX, cellY + 1, local) &&
                            !IsCornerExplored(cellX + 1, cellY + 1, local);
    if (unexplored)
        cursor = 0;
    // The cursor is set only on a change, since the heartbeat comes through here again and again.
    if (cursor != GetGameCursorId())
        SetGameCursor(cursor);
    // The object the order would act on names itself on the hint line while
    // the pointer rests on it.
    if (answered && !unexplored && target != 0)
        ShowHoverHint(GetObjectByHandle(target));
}

void CGameView::ShowHoverHint(CWVisualObject* target) {
    // A hidden or unseen object is not named, or the hint would reveal what the view does not
    // show.
    if (!target || (target->GetFlags() & kObjHidden) || IsOutOfLocalSight(*target))
        return;
    const char* name = target->GetDisplayName();
    if (!name || !*name)
        return;
    char text[kViewLineLength];
    const TPlayerSetupTable& setup = GetPlayerSetupTable();
    const int k = target->kingdom;
    // Kingdom 0 and numbers past the table have no player entry; they, unused slots and nameless
    // players leave the object's name alone on the line.
    if (k >= 1 && k < kPlayerSetupCount && setup.players[k].inUse && setup.players[k].name[0])
        std::snprintf(text, sizeof text, "%s (%s)", name, setup.players[k].name);
    else
        std::snprintf(text, sizeof text, "%s", name);
    if (std::strcmp(text, m_hint) == 0) {
        // The same line stays: only its time goes on.
        if (const CDesktop* desktop = GetDesktop())
            m_hintExpiry = desktop->GetTime() + kHoverHintMs;
        return;
    }
    SetHintText(text, kHoverHintMs);
}

int CGameView::GetShownStatusBars() const {
    // Holding the key overrides the setting without changing it, so the release brings the earlier
    // display back.
    if (m_keys.statusHeld)
        return 2;
    return m_statusBars;
}

// ---- Keys ----

bool CGameView::Bookmark(int n) {
    // Indexes 0 to 3 belong to F5 to F8. The result tells whether the key was used up: without
    // Control or Shift it is false, and the caller may open the key's dialog.
    if (n < 0 || n > 3)
        return false;
    // Control is tested before Shift, so with both held the bookmark is set and not visited.
    if (m_keys.control) {
        // The view's origin is stored, not its centre, and so the return below passes false where
        // centred scrolls pass true.
        m_bookmarks[n] = TShortPoint{m_originX, m_originY};
        char number[8];
        std::snprintf(number, sizeof number, "%d", n + 1);
        // The format comes from the string table; a missing one falls back to the bare number,
        // which is 2 for F6.
        const char* format = GetString("vm", "bookmark_set", 0);
        char text[160];
        std::snprintf(text, sizeof text, (format && *format) ? format : "%d", n + 1);
        AddMessage(text, 255);
        return true;
    }
    if (m_keys.shift) {
        // An unset bookmark does not move the view, but the key still counts as used.
        if (m_bookmarks[n].x != -1)
            ScrollTo(m_bookmarks[n].x, m_bookmarks[n].y, false, true);
        return true;
    }
    return false;
}

void CGameView::SetTreesSeeThrough(bool on) {
    // The member holds the opposite sense, so this compares like with like. Repeats of the held
    // key end here and do not repaint the view each time.
    if (on == !m_treesOpaque)
        return;
    m_treesOpaque = !on;
    // The trees' picture itself is drawn half through while the key is held.
    if (CImage* trees = QuorGetTreesImage())
        trees->SetDrawMode(on ? IMAGE_MODE_BLEND : IMAGE_MODE_NORMAL, on ? kSeeThroughLevel : 0, 0);
    MarkWholeView();
}

void CGameView::ShowDestination() {
    // The cast also gives null for an empty selection or for an object that is not a unit.
    auto* unit = dynamic_cast<CWUnit*>(GetFirstSelected());
    if (!unit || !unit->moves)
        return;
    const TUnitMove* last = unit->moves;
    // The destination is the last move in the chain. The counter bounds the walk should the chain
    // ever close on itself.
    for (int guard = 0; last->next && guard < 100000; ++guard)
        last = last->next;
    // The middle of the cell: cell 3 gives pixel 112.
    const int x = last->x * kCell + kCell / 2;
    const int y = last->y * kCell + kCell / 2;
    ScrollTo(x, y, true, true);
    tagAnimCreateData record;
    CreateObjData(record, Short(x), Short(y), "cursor", 30, 1, 0, 0xFFFF, 600, 1, 1, 0, 0);
    CreateObject(kKindAnimation, &record, kCreateLocal);
}

void CGameView::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYDOWN && code != WMSG_KEYUP)
        return;
    if (!HasGameMap() || m_info[0])
        return;
    const WORD key = high;
    // During a Shift placement any key other than the three modifiers cancels it before the key's
    // own command runs.
    if (key != VK_CONTROL && key != VK_MENU && key != VK_SHIFT && m_keys.shift && m_ghost)
        CancelPlacement();
    // A ghost that is still there sees the key first; the view's command follows in either case.
    if (m_ghost)
        m_ghost->OnEvent(code, key, 0);
    OnKeyCommand(code, key);
}

// Runs the command of one key. Each case picks press or release itself: a held key repeats its
// press, so one-time actions wait for the release, while held states follow both.
void CGameView::OnKeyCommand(DWORD code, WORD key) {
    const bool down = code == WMSG_KEYDOWN;
    const bool up = code == WMSG_KEYUP;
    CInterfaceServices& ui = GetInterfaceServices();
    TGameSessionState& session = GetGameSessionState();

    // Control assigns the group, Alt selects it and moves the view there, Shift and the bare key
    // select it. Group 0 can be assigned and selected by the bare key, but Alt and Shift ignore
    // it.
    if (key >= '0' && key <= '9') {
        if (!down)
            return;
        const auto group = static_cast<std::uint8_t>(key - '0');
        if (m_keys.control) {
            AssignGroup(group);
        } else if (m_keys.alt) {
            if (group != 0) {
                SelectGroup(group, true);
                // An empty group selects nothing, and then the view stays where it is.
                if (CWVisualObject* first = GetFirstSelected()) {
                    TShortRect r;
                    first->GetRect(r);
                    ScrollTo((r.left + r.right) / 2, (r.top + r.bottom) / 2, true, true);
                }
            }
        } else if (m_keys.shift) {
            if (group != 0)
                SelectGroup(group, false);
        } else {
            SelectGroup(group, true);
        }
        return;
    }
    if (key >= VK_F1 && key <= VK_F12) {
        const int f = key - VK_F1 + 1;
        if (f == 4) {
            // Alt+F4 is left alone; otherwise each press steps the mode through 0, 1, 2 and back
            // to 0.
            if (down && !m_keys.alt)
                SetScoreMode((m_scoreMode + 1) % 3);
            return;
        }
        // The bookmarks act on the press, with the modifiers held then; the
        // key's release is then spent, so that letting go of Control first
        // does not open the key's dialog. A held key's repeats do nothing.
        if (f >= 5 && f <= 8) {
            // One flag for each of F5 to F8, set while a press that was used as a bookmark is
            // still held.
            bool& pressed = m_keys.bookmarkPressed[f - 5];
            if (down) {
                if (!pressed && (m_keys.control || m_keys.shift))
                    pressed = Bookmark(f - 5);
                return;
            }
            if (up && pressed) {
                pressed = false;
                return;
            }
        }
        // The remaining function keys act on the release, once however long they are held.
        if (!up)
            return;
        // The condition shared by the dialog keys below: no end dialog is up and the interface is
        // enabled.
        const bool open = !EndDialogOpen() && InterfaceEnabled();
        switch (f) {
        case 1:
        case 10:
            // Once the end dialog is up these keys toggle it in place of the menu, even with the
            // interface disabled.
            if (EndDialogOpen())
                Call(Hooks().toggleEndDialog);
            else if (InterfaceEnabled())
                Call(Hooks().openMenu);
            return;
        case 2:
            // A quick save needs a running local game that does not block saving; otherwise the
            // key does nothing.
            if (!IsNetworkGame() && !EndDialogOpen() && !session.saveBlocked && InterfaceEnabled() &&
                session.gameExists) {
                ui.AddStringMessage("msg", "saving", "");
                // Painted at once, so that the "saving" line is on screen before the save holds up
                // the program.
                Repaint(true);
                // A save that did not reach the disk says so.
                if (const std::uint32_t saved = SaveCurrentGame("SAVE\\quick.wsv", "Quick Save"); saved == 0)
                    ui.AddViewMessage("quicksaved", "");
                else
                    AddMessage(QuickSaveFailure(DescribeSaveFailure(saved)).c_str(), 255);
            }
            return;
        case 3:
            if (!IsNetworkGame() && !EndDialogOpen() && InterfaceEnabled()) {
                // A missing quick save is reported before anything of the running game is touched.
                if (!VfsExists("SAVE\\quick.wsv")) {
                    ui.AddViewMessage("noquicksave", "");
                    return;
                }
                // The load replaces the game and this view with it: nothing
                // of this view is touched afterwards; the new one says it.
                if (LoadSavedGame("SAVE\\quick.wsv") == 0)
                    GetInterfaceServices().AddViewMessage("gameloaded", "");
            }
            return;
        case 5:
        case 6:
            // Reached when the modifier was pressed only after the function key: the press was not
            // used up, so the release still works as a bookmark.
            if (m_keys.control || m_keys.shift) {
                Bookmark(f - 5);
                return;
            }
            // Both dialogs need a session that allows diplomacy and a local player who is not
            // defeated.
            if (open && session.diplomacyAllowed && !GetGameSessionModules().IsPlayerDefeated(LocalKingdom()))
                Call(f == 5 ? Hooks().openDiplomacy : Hooks().openTribute);
            return;
        case 7:
            // F7 has no dialog of its own, so the result does not matter.
            Bookmark(2);
            return;
        case 8:
            if (Bookmark(3))
                return;
            if (open)
                Call(Hooks().openQuests);
            return;
        case 9:
            if (open)
                Call(Hooks().openOptions);
            return;
        case 11:
            // The combinations are tested before the plain case. Without both of their keys the
            // result is a screenshot, and with Shift alone one of the view only.
            if (m_keys.control && m_keys.alt) {
                ToggleInterfaceHidden();
            } else if (m_keys.control && m_keys.shift) {
                IssueScreenDump();
            } else {
                TakeScreenshot(m_keys.shift);
            }
            return;
        case 12:
            // Blocked in cinematic mode, which restores on leaving the state it remembered and
            // would undo the change.
            if (!EndDialogOpen() && InterfaceEnabled() && !m_cinematic)
                SetFullScreen(!m_fullScreen, false);
            return;
        default:
            return;
        }
    }

    switch (key) {
    case VK_BACK: {
        if (!up)
            return;
        CWVisualObject* first = GetFirstSelected();
        // Only an object of the local player that can contain others has an item to use.
        if (!first || first->kingdom != LocalKingdom() || !first->containedObjects)
            return;
        CWItem* chosen = nullptr;
        CWItem* magic = nullptr;
        CWItem* health = nullptr;
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* o = first->containedObjects->First(node); o;
             o = first->containedObjects->Next(node)) {
            auto* item = dynamic_cast<CWItem*>(o);
            if (!item || !(item->GetFlags() & kItemUsable))
                continue;
            // A marked item wins and ends the search. Otherwise the last magic item found is used,
            // and failing that the first health item: health A, magic B, magic C gives C.
            if (item->marked) {
                chosen = item;
                break;
            }
            if (item->GetClassId() == kKindItemMagic)
                magic = item;
            else if (item->GetClassId() == kKindItemHealth && !health)
                health = item;
        }
        if (!chosen)
            chosen = magic ? magic : health;
        if (chosen)
            IssueExecOrder(first, "item_use_instant", kOrderArgumentHandle | chosen->GetHandle(), nullptr, 0);
        return;
    }
    case VK_RETURN:
        if (!up || EndDialogOpen())
            return;
        // The plain key opens the chat, but not while a demo plays or records. With Control it
        // sends the location, and only in a network game.
        if (!m_keys.control) {
            if (InterfaceEnabled() && !DemoRuns())
                Call(Hooks().openChat);
        } else if (IsNetworkGame() && Hooks().sendLocation) {
            Hooks().sendLocation(GetString("vm", "loc_sent", 0));
        }
        return;
    case VK_SHIFT:
        // Kept from the messages, for the key commands that combine with it.
        m_keys.shift = down;
        // Letting go of Shift ends a multiple placement.
        if (up && m_ghost)
            EndPlacement();
        return;
    case VK_CONTROL:
        m_keys.control = down;
        return;
    case VK_MENU:
        m_keys.alt = down;
        // Alt pressed while the status-bar key is down switches between displays 1 and 2. Display
        // 0, bars off, is left alone.
        if (down && m_statusBars != 0 && IsDown(VK_OEM_3)) {
            m_statusBars = m_statusBars == 1 ? 2 : 1;
            MarkWholeView();
        }
        return;
    case VK_PAUSE:
        if (!up)
            return;
        // Pauses only when nothing else has; with any reason already set the key resumes.
        if (session.pauseReasons == 0)
            PauseGame(kPauseByKey, 0);
        else
            ResumeGame();
        return;
    case VK_ESCAPE:
        if (!up)
            return;
        // One press does one thing: it cancels a placement if there is one, and only the next
        // clears the selection.
        if (m_ghost) {
            CancelPlacement();
            return;
        }
        ClearSelection();
        return;
    case VK_SPACE:
        // A look already in progress is not started again, which also absorbs the repeats of the
        // held key.
        if (down && !m_lookAt.active) {
            CWVisualObject* first = GetFirstSelected();
            if (first && (!(first->GetFlags() & kObjUnit) || (first->GetFlags() & kObjShowsOnSpace))) {
                LookAt(first->GetHandle(), 0, 0, 0);
                // Notes that Space began the look, so its release does not end one that was
                // started elsewhere.
                m_lookAtOnRelease = true;
            }
        } else if (up && m_lookAtOnRelease) {
            m_lookAtOnRelease = false;
            EndLookAt();
        }
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME: {
        if (!up)
            return;
        // Home is 0, Page Down 1 and Page Up 2. For notifications Alt adds 3, so Alt with Page Up
        // asks for 5.
        const int mode = key == VK_PRIOR ? 2 : key == VK_NEXT ? 1 : 0;
        // With Shift the keys browse the chat, and without it the notifications; a hook that is
        // not installed leaves them idle.
        if (m_keys.shift) {
            if (Hooks().browseChat)
                Hooks().browseChat(mode);
        } else if (Hooks().browseNotifications) {
            Hooks().browseNotifications(m_keys.alt ? mode + 3 : mode, m_keys.control);
        }
        return;
    }
    case VK_END:
        if (up)
            ShowDestination();
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
        const std::int16_t sign = (key == VK_LEFT || key == VK_UP) ? -1 : 1;
        // Each axis holds the sum of its held keys, so opposite keys cancel out.
        std::int16_t& axis = horizontal ? m_keyScroll.x : m_keyScroll.y;
        const std::int16_t amount = static_cast<std::int16_t>(sign * kKeyScrollStep);
        if (down) {
            // A repeat finds the axis already at its own amount and adds nothing. Right gives 32;
            // Left pressed as well gives 0; letting go of Right then leaves -32, and the view goes
            // on to the left.
            if (axis == 0 || axis == -amount)
                axis = static_cast<std::int16_t>(axis + amount);
        } else if (up) {
            if (axis == amount || axis == 0)
                axis = static_cast<std::int16_t>(axis - amount);
        }
        // The keys take over from the edge, which would otherwise start again the moment they are
        // released.
        if (m_keyScroll.x != 0 || m_keyScroll.y != 0)
            m_edgeDirection = kScrollNone;
        return;
    }
    case VK_INSERT:
        if (!up)
            return;
        // Control steps the display mode through 0, 1 and 2; the bare key only repaints.
        if (m_keys.control)
            m_displayMode = (m_displayMode + 1) % 3;
        MarkWholeView();
        return;
    case VK_DELETE: {
        if (!up)
            return;
        CWVisualObject* first = GetFirstSelected();
        // These tests look only at the first selected object and decide for the whole command,
        // also with Shift.
        if (!GetSelectionSwitches().selectionEnabled || !first || !OwnOrAllied(*first) ||
            (first->GetFlags() & kObjNoDelete) || session.noDelete)
            return;
        // The objects are copied out before any order is issued, so a change of the selection
        // cannot disturb the walk.
        std::vector<CWVisualObject*> chosen;
        if (m_keys.shift) {
            ObjList* list = GetSelectionList();
            ObjList::TNode* node = nullptr;
            for (CWVisualObject* o = list->First(node); o; o = list->Next(node))
                chosen.push_back(o);
        } else {
            chosen.push_back(first);
        }
        for (CWVisualObject* o : chosen) {
            // The first object may be an ally's, but orders go only to the local player's own; the
            // two bird kinds are passed over.
            const std::uint16_t kind = o->GetClassId();
            if (kind == kKindEagle || kind == kKindBird || o->kingdom != LocalKingdom())
                continue;
            // An object with a spy master that is not itself of the spy kind is told to reveal
            // itself instead of to die.
            const bool reveal = o->GetSpyMasterKingdom() != 0 && kind != kKindSpy;
            IssueExecOrder(o, reveal ? "reveal_self" : "die", 0, nullptr, 0);
        }
        return;
    }
    case VK_MULTIPLY:
        // Switches between fast and normal: any speed below 21 goes to 100, anything else back to
        // 10.
        if (down && !DemoRuns())
            IssueGameSpeed(GetGameSpeed() < 21 ? 100 : 10);
        return;
    case VK_ADD:
        // Steps by 5 and stops once 20 is reached, so 15 goes to 20 and the next press does
        // nothing.
        if (down && !DemoRuns() && GetGameSpeed() < 20)
            IssueGameSpeed(static_cast<std::uint32_t>(GetGameSpeed() + 5));
        return;
    case VK_SUBTRACT:
        // Also steps by 5 but ends at 0, so 3 goes to 0 and not below.
        if (down && !DemoRuns() && GetGameSpeed() != 0)
            IssueGameSpeed(static_cast<std::uint32_t>(std::max(0, GetGameSpeed() - 5)));
        return;
    case VK_OEM_3:
        // With Shift or Control the key is a switch and acts on the release; alone it is a held
        // state that follows press and release.
        if (m_keys.shift) {
            if (up)
                m_secondDebug = !m_secondDebug;
        } else if (m_keys.control) {
            // Turns the bars off from either display, and back on always as display 1.
            if (up)
                m_statusBars = m_statusBars ? 0 : 1;
        } else {
            // While held, every object shows its status bars.
            m_keys.statusHeld = down;
        }
        MarkWholeView();
        return;
    case VK_OEM_5:
    case VK_OEM_102:
        SetTreesSeeThrough(down);
        return;
    case 'R':
    // Bound but without a command: they end here and are not handed to the next binder.
    case 'J':
        return;
    default:
        // A key the view binds but has no command for goes to the next
        // binder of the same key.
        if (const std::uint16_t next = NextHotkeyGroup(key, m_hotkeyGroup))
            DispatchHotkey(code, key, next);
        return;
    }
}

// ---- Screenshots and capture ----

std::string CGameView::TakeScreenshot(bool viewOnly) {
    // Saves the back buffer, or only the view's part of it, and returns the file's path. An empty
    // string means that no file was written.
    CDesktop* desktop = GetDesktop();
    COSWindow* window = desktop ? desktop->GetTerminalWindow() : nullptr;
    CBitmap* frame = window ? window->GetBackBitmap() : nullptr;
    if (!frame)
        return "";
    TRect area{0, 0, Short(frame->GetWidth() - 1), Short(frame->GetHeight() - 1)};
    if (viewOnly)
        area = m_rect;
    // Right and bottom are inclusive, hence the 1.
    const int width = area.right - area.left + 1;
    const int height = area.bottom - area.top + 1;
    if (width <= 0 || height <= 0)
        return "";
    CBitmap shot;
    // The shot gets a copy of the palette, so it does not share the back buffer's own.
    CPalette* palette = frame->GetPalette() ? new CPalette(*frame->GetPalette()) : nullptr;
    if (shot.Create(width, height, frame->GetKind(), palette, 0, 0) != nullptr)
        return "";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shot.PutPixel(x, y, static_cast<DWORD>(frame->GetPixel(area.left + x, area.top + y)));

    // One folder name, created and written alike.
    const std::string folder = PicturesBase() + "ScrnShots";
    // Cleared first, so the reason shown belongs to this attempt and not to an earlier failure.
    FsClearLastError();
    if (CreateDirectoryPath(folder.c_str()) != nullptr) {
        AddMessage(WithReason("Fail to create shots folder!", FsGetLastErrorText()).c_str(), 255);
        return "";
    }
    char path[1024];
    // The counter is not raised after a successful save; the next call finds that name taken and
    // moves on. With 0000 to 0002 on disk the shot becomes Quor0003.bmp.
    for (;; ++g_screenshotCounter) {
        // Every name taken: no earlier screenshot is written over.
        if (g_screenshotCounter > 9999) {
            AddMessage(WithReason("Fail to save screenshot", kEveryShotNameTaken).c_str(), 255);
            return "";
        }
        std::snprintf(path, sizeof path, "%s\\Quor%04u.bmp", folder.c_str(), g_screenshotCounter);
        if (!VfsExists(path))
            break;
    }
    std::string reason;
    if (WriteBmpFileWhole(path, &shot, FALSE, &reason) != nullptr) {
        AddMessage(WithReason("Fail to save screenshot", reason).c_str(), 255);
        return "";
    }
    return path;
}

void CGameView::ToggleInterfaceHidden() {
    m_interfaceHidden = !m_interfaceHidden;
    // Hiding the interface is also what starts a capture, and showing it again is what ends it.
    if (m_interfaceHidden)
        StartCapture();
    else
        StopCapture();
    MarkWholeView();
}

void CGameView::CaptureIfTicked() {
    TNetSession* session = GetCommandSession();
    // At most one frame is taken per session tick, however often this is called. A bitmap exists
    // only while pictures are being captured.
    if (!m_capture.bitmap || !session || session->GetCurrentTick() == m_capture.lastTick)
        return;
    m_capture.lastTick = session->GetCurrentTick();
    CaptureFrame();
}

void CGameView::StartCapture() {
    // Ends an earlier capture first, or its bitmap and sound file would be lost when the members
    // are set again.
    StopCapture();
    // Sound and pictures are switched on separately. Sound comes first, so a failure in the
    // picture part leaves it running.
    if (GetStartSettings().dumpAudio) {
        // The mixed sound goes on at the end of what earlier runs wrote.
        const std::string path = PicturesBase() + "audio.raw";
        TError error = nullptr;
        // Tried without the create mode first; a new file is made only when there is none to open.
        CFile* file = VfsOpen(path.c_str(), FILEMODE_READ | FILEMODE_WRITE, &error);
        if (!file)
            file = VfsOpen(path.c_str(), FILEMODE_READ | FILEMODE_WRITE | FILEMODE_CREATE, &error);
        // Without reaching the end the file is not used, since writing would go over what is
        // already there.
        if (file && file->Seek(0, FILESEEK_END) == nullptr) {
            m_capture.audio = file;
            SetSoundCaptureFile(file);
        } else {
            delete file;
        }
    }
    if (!GetStartSettings().dumpVideo)
        return;
    CDesktop* desktop = GetDesktop();
    COSWindow* window = desktop ? desktop->GetTerminalWindow() : nullptr;
    CBitmap* frame = window ? window->GetBackBitmap() : nullptr;
    if (!frame)
        return;
    const std::string folder = PicturesBase() + "Shots";
    if (CreateDirectoryPath(folder.c_str()) != nullptr)
        return;
    auto* bitmap = new CBitmap;
    CPalette* palette = frame->GetPalette() ? new CPalette(*frame->GetPalette()) : nullptr;
    if (bitmap->Create(kCaptureWidth, kCaptureHeight, frame->GetKind(), palette, 0, 0) != nullptr) {
        delete bitmap;
        return;
    }
    // Stored only once everything has succeeded; the other capture methods take a set pointer to
    // mean that picture capture is on.
    m_capture.bitmap = bitmap;
}

void CGameView::StopCapture() {
    delete m_capture.bitmap;
    m_capture.bitmap = nullptr;
    if (m_capture.audio) {
        // The mixer has to let go of the file before it is deleted. If it has another file by now,
        // that one is left in place.
        if (GetSoundCaptureFile() == m_capture.audio)
            SetSoundCaptureFile(nullptr);
        delete m_capture.audio;
        m_capture.audio = nullptr;
    }
}

void CGameView::CaptureFrame() {
    if (!m_capture.bitmap)
        return;
    CDesktop* desktop = GetDesktop();
    COSWindow* window = desktop ? desktop->GetTerminalWindow() : nullptr;
    CBitmap* frame = window ? window->GetBackBitmap() : nullptr;
    if (!frame)
        return;
    for (int y = 0; y < kCaptureHeight; ++y)
        for (int x = 0; x < kCaptureWidth; ++x) {
            // Columns start at a fixed offset in the back buffer, while rows follow the view's
            // top. A negative result from GetPixel is stored as 0.
            const std::int32_t pixel = frame->GetPixel(kCaptureLeft + x, m_rect.top + y);
            m_capture.bitmap->PutPixel(x, y, pixel < 0 ? 0 : static_cast<DWORD>(pixel));
        }
    ++m_capture.frame;
    char path[1024];
    // The folder was made in StartCapture, before the bitmap that allows this call was stored.
    std::snprintf(path, sizeof path, "%sShots\\shot%04u.bmp", PicturesBase().c_str(), m_capture.frame);
    WriteBmpFileWhole(path, m_capture.bitmap, FALSE);
}
