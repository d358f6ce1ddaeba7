// The main view's position: what is visible, the scrolling by the edges, the
// keys and the minimap, the smooth scroll and the look-at.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "game/ui/ingame/Minimap.h"

#include "engine/graphics/TerrainDraw.h"
#include "game/buildings/Rain.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/platform/display/OSWindow.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Selection.h"

namespace {

// Moves the view's origin over the map and brings the picture, the minimap frame, the blocks and
// the sounds after it. Steps from the keys and the screen edges go through ScrollBy, which can
// refuse them, and every move ends in ScrollTo, which clamps the position, reuses what it can of
// the old picture and repaints the rest. The smooth scroll and the look-at force their moves,
// because ScrollTo otherwise stands still while the dialog count is above 0.
constexpr int kEdgeZone = 10;

} // namespace

// ---- Position ----

TShortPoint CGameView::GetCenterCell() const {
    return TShortPoint{Short((m_originX + ViewWidth() / 2) / kCell),
                       Short((m_originY + ViewHeight() / 2) / kCell)};
}

bool CGameView::IsRectVisible(const TShortRect& r) const {
    return Meets(r, m_paintWindow);
}

// The extra cell on each side lets an object just outside the visible cells still count as
// visible.
bool CGameView::IsObjectVisible(const CWVisualObject& object) const {
    return object.tileX >= m_visibleCells.left - 1 && object.tileX <= m_visibleCells.right + 1 &&
           object.tileY >= m_visibleCells.top - 1 && object.tileY <= m_visibleCells.bottom + 1;
}

// Zero raises the count and any other value lowers it, never below 0. A raise without its matching
// lower would leave ordinary scrolling blocked in ScrollTo.
void CGameView::ChangeDialogCount(std::int32_t lower, std::int32_t update) {
    if (lower == 0)
        ++m_dialogCount;
    else if (m_dialogCount > 0)
        --m_dialogCount;
    if (update)
        UpdateCinematicMode();
}

void CGameView::SetScrollSpeed(int configValue) {
    // Pixels for one step: a setting of 0 gives 16, a setting of 3 gives 40.
    m_scrollStep = configValue * 8 + 16;
}

void CGameView::ScrollTo(int x, int y, bool centre, bool force) {
    if (m_dialogCount > 0 && !force)
        return;
    const int w = ViewWidth();
    const int h = ViewHeight();
    x &= ~1;
    if (centre) {
        x -= w / 2;
        y -= h / 2;
    }
    RecomputeWindows();
    // The lower limit is applied last, so a map smaller than the view sits at 0 instead of a
    // negative origin. With a right bound of 2047 and a view 640 wide, x ends at 1408 at most.
    x = std::max(0, std::min(x, m_mapBounds.right - w + 1));
    y = std::max(0, std::min(y, m_mapBounds.bottom - h + 1));
    // Centring and clamping can make x odd again. It is evened before the comparison, so a request
    // that rounds to the present origin does no work.
    x &= ~1;
    if (x == m_originX && y == m_originY)
        return;

    const int oldX = m_originX;
    const int oldY = m_originY;
    // Copied before the origin moves, because UpdateBlockWindow needs both the old and the new
    // window.
    const TShortRect oldBlocks = m_blockWindow;
    // Pending marks belong to the old place: they are painted first.
    Repaint(false);
    m_extraPresent = m_rect;
    // The rain stays with the map: its particles move with the picture.
    CDC* rainSurface = RainSurface();
    RainOnViewScrollBegin(rainSurface, TRect{Short(x), Short(y), Short(x + w - 1), Short(y + h - 1)});

    // What stays visible moves by one blit; only the uncovered strips are
    // painted afresh.
    const int dx = oldX - x;
    const int dy = oldY - y;
    COSWindow* terminal = GetDesktop() ? GetDesktop()->GetTerminalWindow() : nullptr;
    CBitmap* back = terminal ? terminal->GetBackBitmap() : nullptr;
    const bool overlap = std::abs(dx) < w && std::abs(dy) < h;
    // The blit moves whatever pixels the back buffer holds there, so a window lying over the view
    // would be dragged along with the map. In that case, or without overlap, the whole view is
    // repainted.
    const bool blit = overlap && back && HasStyle(WS_VISIBLE) && IsRectUnobscured(nullptr);
    // Going 32 to the right in a view 640 wide gives dx = -32: 608 columns are copied from view x
    // 32 to 0, and the strip from 608 to 639 is left to be painted.
    if (blit) {
        const int fromX = m_rect.left + std::max(0, -dx);
        const int fromY = m_rect.top + std::max(0, -dy);
        const int toX = m_rect.left + std::max(0, dx);
        const int toY = m_rect.top + std::max(0, dy);
        MoveBlock(back, fromX, fromY, toX, toY, w - std::abs(dx), h - std::abs(dy));
    }

    m_originX = Short(x);
    m_originY = Short(y);
    RecomputeWindows();
    if (CMinimap* minimap = GetMinimap())
        minimap->SetViewFrame({Short(x / 32), Short(y / 32)}, false);
    // Load sets the flag around its own call and refreshes the blocks itself afterwards.
    if (!m_blockWindowFrozen)
        UpdateBlockWindow(oldBlocks, m_blockWindow, true);
    // The positional sounds follow the view once its centre moved 4 cells.
    const TShortPoint centreCell = GetCenterCell();
    if (std::abs(centreCell.x - m_soundCentre.x) >= 4 || std::abs(centreCell.y - m_soundCentre.y) >= 4) {
        m_soundCentre = centreCell;
        OnViewCentreMoved(centreCell.x, centreCell.y);
    }

    if (blit) {
        if (dx < 0)
            InvalidateViewArea(w + dx, 0, -dx, h);
        else if (dx > 0)
            InvalidateViewArea(0, 0, dx, h);
        if (dy < 0)
            InvalidateViewArea(0, h + dy, w, -dy);
        else if (dy > 0)
            InvalidateViewArea(0, 0, w, dy);
        // The texts stand still on the screen: their old copies moved with
        // the picture.
        CFont* font = TextFont();
        const int lines = (font ? std::max(1, font->GetHeight()) : 16) * kViewMessageLines + 2;
        // The first pass marks where the texts have to stand, the second where the blit carried
        // their old copies.
        for (int shift = 0; shift < 2; ++shift) {
            const int sx = shift ? dx : 0;
            const int sy = shift ? dy : 0;
            InvalidateViewArea(std::max(0, sx), std::max(0, h - 60 - 10 + sy), w, 70);
            InvalidateViewArea(std::max(0, sx), std::max(0, 20 + sy), w, lines);
            if (m_scoreMode != 0)
                InvalidateViewArea(std::max(0, m_scoreArea.left - m_rect.left + sx),
                                   std::max(0, m_scoreArea.top - m_rect.top + sy),
                                   m_scoreArea.right - m_scoreArea.left + 1,
                                   m_scoreArea.bottom - m_scoreArea.top + 1);
            if (m_info[0])
                InvalidateViewArea(0, 0, 0, 0);
        }
        // So does the software pointer: its copy moved with the picture and
        // its place got the map of the old place.
        TRect pointer;
        GetCursorRect(&pointer);
        if (!Empty(pointer)) {
            const int pw = pointer.right - pointer.left + 1;
            const int ph = pointer.bottom - pointer.top + 1;
            for (int shift = 0; shift < 2; ++shift) {
                const int left = pointer.left - m_rect.left + (shift ? dx : 0);
                const int top = pointer.top - m_rect.top + (shift ? dy : 0);
                const int l = std::max(0, left);
                const int t = std::max(0, top);
                const int r = std::min(w - 1, left + pw - 1);
                const int b = std::min(h - 1, top + ph - 1);
                // The pointer's box is cut to the view, and one lying wholly outside marks
                // nothing.
                if (l <= r && t <= b)
                    InvalidateViewArea(l, t, r - l + 1, b - t + 1);
            }
        }
    } else {
        MarkWholeView();
    }
    // Closes what RainOnViewScrollBegin opened, after the origin has changed and before the
    // repaint. The surface belongs to this call and is still needed here, so it is deleted only
    // afterwards.
    RainOnViewScrollEnd(rainSurface);
    delete rainSurface;
    Repaint(false);
}

void CGameView::ScrollBy(int dx, int dy) {
    // Ordinary steps are ignored while an info text is shown or a look-at holds the view.
    if (m_info[0] || m_lookAt.active)
        return;
    ScrollTo(m_originX + dx, m_originY + dy, false, false);
}

void CGameView::UpdateEdgeScroll(const TPoint& p) {
    // The keys win over the pointer: an edge direction is dropped while they scroll.
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        m_edgeDirection = kScrollNone;
        return;
    }
    const CDesktop* desktop = GetDesktop();
    // The zones lie along the borders of the desktop, not of the view. On a screen 800 wide, x
    // from 0 to 9 scrolls left and x above 790 scrolls right.
    const int screenW = desktop ? desktop->Rect().right - desktop->Rect().left + 1 : ViewWidth();
    const int screenH = desktop ? desktop->Rect().bottom - desktop->Rect().top + 1 : ViewHeight();
    std::int16_t dir = kScrollNone;
    if (p.x < kEdgeZone) {
        dir = p.y < kEdgeZone ? kScrollUpLeft : p.y > screenH - kEdgeZone ? kScrollDownLeft : kScrollLeft;
    } else if (p.x > screenW - kEdgeZone) {
        dir = p.y < kEdgeZone ? kScrollUpRight : p.y > screenH - kEdgeZone ? kScrollDownRight : kScrollRight;
    } else if (p.y < kEdgeZone) {
        dir = kScrollUp;
    } else if (p.y > screenH - kEdgeZone) {
        dir = kScrollDown;
    }
    // The clock restarts only when edge scrolling begins or stops. Sliding from left to up-left
    // keeps the time already running.
    if ((dir == kScrollNone) != (m_edgeDirection == kScrollNone)) {
        m_edgeStart = Now(*this);
        m_edgeLastStep = 0;
    }
    m_edgeDirection = dir;
}

void CGameView::ScrollStep(int amount) {
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        m_edgeDirection = kScrollNone;
        ScrollBy(m_keyScroll.x, m_keyScroll.y);
        return;
    }
    // A negative amount asks for the configured step.
    const int a = amount < 0 ? m_scrollStep : amount;
    // Indexed by the direction value, so the rows must stay in the order of the kScroll constants.
    static constexpr int kSteps[9][2] = {{0, 0},   {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int d = m_edgeDirection >= 0 && m_edgeDirection <= 8 ? m_edgeDirection : 0;
    if (d != 0)
        ScrollBy(kSteps[d][0] * a, kSteps[d][1] * a);
}

void CGameView::BeginSmoothScroll(int x, int y, int speed) {
    const int fromX = m_originX + ViewWidth() / 2;
    const int fromY = m_originY + ViewHeight() / 2;
    const int dx = x - fromX;
    const int dy = y - fromY;
    const std::int64_t length2 = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
    const int pixelsPerSecond = speed > 0 ? speed : 1024;
    // The speed along each axis in integers: speed x cos, speed x sin.
    std::int64_t length = 0;
    // An integer square root found by counting up. For dx 300 and dy 400 the length is 500; at
    // 1000 pixels per second that gives speeds of 600 and 800 and a duration of 500 ms.
    while ((length + 1) * (length + 1) <= length2)
        ++length;
    m_smooth = TSmoothScroll{};
    m_smooth.active = true;
    m_smooth.startX = fromX;
    m_smooth.startY = fromY;
    m_smooth.targetX = x;
    m_smooth.targetY = y;
    if (length > 0) {
        m_smooth.speedX = static_cast<int>(pixelsPerSecond * dx / length);
        m_smooth.speedY = static_cast<int>(pixelsPerSecond * dy / length);
        m_smooth.duration = static_cast<DWORD>(length * 1000 / pixelsPerSecond);
    }
    m_smooth.start = Now(*this);
    // Centred moves: the start point is the centre.
    m_smooth.startX -= ViewWidth() / 2;
    m_smooth.startY -= ViewHeight() / 2;
    // The running scroll counts as a dialog, which holds off unforced moves until EndSmoothScroll
    // lowers the count again.
    ChangeDialogCount(0, 1);
    PostMessage(this, kViewSmoothScroll, 0, 0, static_cast<DWORD>(m_heartbeatMs));
}

void CGameView::EndSmoothScroll() {
    // Without this check a second call would lower the dialog count twice.
    if (!m_smooth.active)
        return;
    m_smooth.active = false;
    // The target is still a centre point, unlike the stored start, so centring is asked for. The
    // move is forced because the count is lowered only on the next line.
    ScrollTo(m_smooth.targetX, m_smooth.targetY, true, true);
    ChangeDialogCount(1, 1);
}

// ---- Look-at ----

void CGameView::LookAt(std::uint16_t handle, int x, int y, std::int32_t durationMs, bool update) {
    // An earlier look-at is closed first, even if the new handle then turns out to be unknown.
    EndLookAt(false);
    if (handle != 0) {
        CWVisualObject* object = GetObjectByHandle(handle);
        if (!object)
            return;
        TShortRect rect;
        object->GetRect(rect);
        // An object's centre replaces the x and y passed in: edges 100 and 163 give 132.
        x = rect.left + (rect.right - rect.left + 1) / 2;
        y = rect.top + (rect.bottom - rect.top + 1) / 2;
    }
    ScrollTo(x, y, true, true);
    m_lookAt.active = true;
    m_lookAt.update = update;
    m_lookAt.handle = handle;
    // A duration of 0 or less makes the look-at untimed, and the end time then means nothing.
    m_lookAt.timed = durationMs > 0;
    m_lookAt.end = Now(*this) + static_cast<DWORD>(durationMs > 0 ? durationMs : 0);
    GetSelectionSwitches().selectionEnabled = 0;
    if (CGameScreen* screen = GetGameScreen())
        screen->SetCursorMode(kCursorModeLookAt);
    if (update)
        UpdateCinematicMode();
}

void CGameView::EndLookAt(bool update) {
    if (!m_lookAt.active)
        return;
    // Read before the reset below wipes it, so a look-at begun with an update also ends with one.
    update = update || m_lookAt.update;
    m_lookAt = TLookAt{};
    GetSelectionSwitches().selectionEnabled = 1;
    if (CGameScreen* screen = GetGameScreen())
        screen->SetCursorMode(0);
    if (update)
        UpdateCinematicMode();
}
