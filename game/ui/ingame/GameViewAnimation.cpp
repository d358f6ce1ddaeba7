// The main view's timers and animations: the heartbeat, the terrain's
// animation, the one-shot animations, and the full-screen and cinematic
// modes.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Rain.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/world/GameMap.h"
#include "game/ui/ingame/InGameInterface.h"

#include <cstring>

namespace {

// Width and height that draw a whole frame.
constexpr int kWholeImage = 32000;

} // namespace

// ---- Timers ----

LRESULT CGameView::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kViewHeartbeat:
        Heartbeat();
        // The beat posts itself again after its work is done, so one message is in flight at a
        // time; without this line the heartbeat would stop after a single beat.
        PostMessage(this, kViewHeartbeat, 0, 0, static_cast<DWORD>(m_heartbeatMs));
        return 1;
    case kViewTerrainAnimation:
        AnimateTerrain();
        // Posted again even when AnimateTerrain returns early, so the animation resumes by itself
        // once scrolling ends.
        PostMessage(this, kViewTerrainAnimation, 0, 0, m_waterPeriod);
        return 1;
    case kViewRainRestart:
        OnRainRestartMessage();
        return 1;
    case kViewInfoText:
        // While the text is up, OnMouse drops button events and OnKey drops every key, so emptying
        // the string is also what gives the player control back.
        if (msg->wParam == 1) {
            m_info[0] = 0;
            MarkWholeView();
        }
        return 1;
    case kViewSmoothScroll: {
        // A step still queued after the scroll has ended stops here, and since nothing is posted
        // again the chain ends.
        if (!m_smooth.active)
            return 1;
        const DWORD elapsed = Now(*this) - m_smooth.start;
        if (elapsed >= m_smooth.duration) {
            EndSmoothScroll();
            return 1;
        }
        // The position is worked out from the start and the whole elapsed time, not from the last
        // step, so a late step causes no drift. Speed is in pixels per second: 400 after 250 ms
        // gives 100 pixels. The 64-bit product keeps long scrolls from overflowing.
        const int x =
            m_smooth.startX + static_cast<int>(static_cast<std::int64_t>(m_smooth.speedX) * elapsed / 1000);
        const int y =
            m_smooth.startY + static_cast<int>(static_cast<std::int64_t>(m_smooth.speedY) * elapsed / 1000);
        ScrollTo(x, y, false, true);
        PostMessage(this, kViewSmoothScroll, 0, 0, static_cast<DWORD>(m_heartbeatMs));
        return 1;
    }
    case kViewAnimationFrame:
        // The message carries only an address, and the record may have been removed since it was
        // posted. It is compared with the live list and used only when found there. StepAnimation
        // may delete the record, hence the break before a->next could be read.
        for (TViewAnimation* a = m_animations; a; a = a->next) {
            if (reinterpret_cast<WPARAM>(a) == msg->wParam) {
                StepAnimation(a);
                break;
            }
        }
        return 1;
    case kViewEndPlacement:
        if (m_ghost)
            EndPlacement();
        return 1;
    default:
        if (HandleViewSoundMessage(*this, msg->dwMessage))
            return 1;
        return CWindow::OnMessage(msg);
    }
}

void CGameView::Heartbeat() {
    const DWORD now = Now(*this);
    // Held arrow keys take precedence over the screen edge, so the two never add up to a double
    // step.
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        ScrollStep(m_scrollStep);
    } else if (m_edgeDirection != kScrollNone) {
        // Despite the name this is the time in milliseconds since the edge was reached; a second
        // beat at the same clock reading does not scroll again.
        const DWORD steps = now - m_edgeStart;
        if (steps != m_edgeLastStep) {
            m_edgeLastStep = steps;
            ScrollStep(m_scrollStep);
        }
    }
    // An expiry of 0xFFFFFFFF means the hint stays. The signed difference survives the clock's
    // wrap: now 5 against an expiry of 0xFFFFFFF0 gives 21, which counts as expired.
    if (m_hint[0] && m_hintExpiry != 0xFFFFFFFF && static_cast<std::int32_t>(now - m_hintExpiry) >= 0)
        SetHintText(nullptr, -1);
    if (m_notice[0] && m_noticeExpiry != 0xFFFFFFFF && static_cast<std::int32_t>(now - m_noticeExpiry) >= 0)
        SetNoticeText(nullptr, -1);
    if (m_lastMessage >= 0 && now - m_messageTime >= kViewMessageLifeMs)
        AddMessage(nullptr, 255);
    if (m_lookAt.active) {
        // Handle 0 means that no object is being watched, so only the time limit can end the look
        // here; a watched object that no longer exists ends it at once.
        const bool gone = m_lookAt.handle != 0 && !GetObjectByHandle(m_lookAt.handle);
        if (gone || (m_lookAt.timed && static_cast<std::int32_t>(now - m_lookAt.end) >= 0))
            EndLookAt();
    }
    // What lies under a still pointer changes as the game goes on.
    if (!m_ghost)
        UpdateHoverCursor();
    // The clock moves on by itself.
    if (m_scoreMode != 0)
        InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.bottom - m_rect.top - 20,
                           m_scoreArea.right - m_scoreArea.left + 1, 21);
}

void CGameView::AnimateTerrain() {
    const TLoadedTerrain* set = GetLoadedTerrain();
    // While the view scrolls by edge or by smooth scroll the terrain stands still, and the counter
    // at the end does not advance either.
    if (!set || !HasGameMap() || m_edgeDirection != kScrollNone || m_smooth.active)
        return;
    const int size = GetMapSize();
    // The visible window may reach past the map, so it is clamped to the map's cells on both
    // sides.
    for (int y = std::max<int>(0, m_visibleCells.top); y <= m_visibleCells.bottom && y < size; ++y) {
        for (int x = std::max<int>(0, m_visibleCells.left); x <= m_visibleCells.right && x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell || (cell->word & kTileNoBlend))
                continue;
            // Two three-bit values from the cell's word, bits 7 to 9 and bits 4 to 6. A word of
            // 0x1A0 gives a = 3 and b = 2; with water at 3 the cell goes on to the next test,
            // because only one of the two reaches it.
            const int a = static_cast<int>((cell->word >> 7) & 7);
            const int b = static_cast<int>((cell->word >> 4) & 7);
            if (a >= set->water && b >= set->water)
                continue;
            if (CornerCode(x, y) == 0)
                continue;
            InvalidateMapRect(TShortRect{Short(x * kCell), Short(y * kCell), Short(x * kCell + kCell - 1),
                                         Short(y * kCell + kCell - 1)});
        }
    }
    ++m_animationCounter;
}

// ---- One-shot animations ----

TViewAnimation* CGameView::AddAnimation(const tagAnimCreateData& data) {
    // The name may fill its field without a terminator; the extra zeroed byte ends the string.
    char name[sizeof data.name + 1] = {};
    std::memcpy(name, data.name, sizeof data.name);
    tagDrawDef* def = FindDrawDef(name);
    if (!def)
        return nullptr;
    CImage* image = LoadDrawDefImage(def);
    if (!image)
        return nullptr;
    auto* record = new TViewAnimation;
    record->def = def;
    record->image = image;
    record->x = data.pixelX;
    record->y = data.pixelY;
    record->axis = data.axis ? 1 : 0;
    // With axis set the frames run down the rows of the picture, otherwise along its columns;
    // StepAnimation makes the same choice.
    const int count = record->axis ? def->rows : def->cols;
    record->frames = std::max(count, 1);
    // The record is packed: its fields are read by value.
    const int rate = data.framesPerSecond;
    const DWORD loops = data.loops;
    // Whole milliseconds per frame, at least 1: a rate of 30 gives 33. A rate of zero or less
    // falls back to 100.
    record->period = rate > 0 ? static_cast<DWORD>(std::max(1000 / rate, 1)) : 100;
    // Zero loops still plays once; StepAnimation counts down before it tests for zero, so a start
    // at 0 would wrap round.
    record->repetitions = loops > 0 ? loops : 1;
    image->SetFrame(0, 0);
    record->next = m_animations;
    m_animations = record;
    // The first step comes a full period later, so frame 0 is shown as long as the others.
    PostMessage(this, kViewAnimationFrame, reinterpret_cast<WPARAM>(record), 0, record->period);
    InvalidateMapRect(AnimationRect(*record));
    // The list owns the record, which is deleted when its last repetition ends, so a caller must
    // not rely on this pointer beyond that.
    return record;
}

// Unlinks the record and frees it together with its image. A pointer that is not in the list is
// left alone.
void CGameView::RemoveAnimation(TViewAnimation* record) {
    for (TViewAnimation** link = &m_animations; *link; link = &(*link)->next) {
        if (*link != record)
            continue;
        *link = record->next;
        // Must come before the deletes, because the rectangle is computed from the record and
        // possibly its image.
        InvalidateMapRect(AnimationRect(*record));
        delete record->image;
        delete record;
        return;
    }
}

// Covers the picture in map pixels, with right and bottom inclusive: x 100, hot spot 10 and width
// 40 give 90 to 129. A size missing from the definition is taken from the image.
TShortRect CGameView::AnimationRect(const TViewAnimation& a) const {
    const tagDrawDef* def = a.def;
    const int width = def && def->width > 0 ? def->width : (a.image ? a.image->GetWidth() : 1);
    const int height = def && def->height > 0 ? def->height : (a.image ? a.image->GetHeight() : 1);
    const int left = a.x - (def ? def->hotX : 0);
    const int top = a.y - (def ? def->hotY : 0);
    return TShortRect{Short(left), Short(top), Short(left + width - 1), Short(top + height - 1)};
}

// Shows the next frame, or removes the animation after its last one; the caller must not touch the
// record afterwards. From frame 0 with 4 frames and 2 repetitions, the eighth step removes it.
void CGameView::StepAnimation(TViewAnimation* a) {
    InvalidateMapRect(AnimationRect(*a));
    if (++a->frame >= a->frames) {
        a->frame = 0;
        if (--a->repetitions == 0) {
            RemoveAnimation(a);
            return;
        }
    }
    a->image->SetFrame(a->axis ? 0 : a->frame, a->axis ? a->frame : 0);
    InvalidateMapRect(AnimationRect(*a));
    PostMessage(this, kViewAnimationFrame, reinterpret_cast<WPARAM>(a), 0, a->period);
}

// New records are linked at the head, so older animations are drawn later and lie over newer ones.
void CGameView::DrawAnimations(CDC* dc) {
    for (TViewAnimation* a = m_animations; a; a = a->next) {
        const TShortRect r = AnimationRect(*a);
        a->image->Draw(dc, r.left - m_originX + m_rect.left, r.top - m_originY + m_rect.top, kWholeImage,
                       kWholeImage, 0, 0);
    }
}

// ---- Full screen and cinematic mode ----

void CGameView::SetFullScreen(bool on, bool letterbox) {
    TRect r;
    if (on) {
        CWindow* screen = GetParent() ? GetParent() : GetDesktop();
        if (!screen)
            return;
        // Saved only on the way in from the normal layout. A change between plain and letterboxed
        // full screen would otherwise store the full-screen rectangle as the place to return to.
        if (!m_fullScreen)
            m_normalRect = m_rect;
        r = screen->Rect();
        if (letterbox) {
            // Twelve per cent of the height goes at the top and again at the bottom: rows 0 to 599
            // become 72 to 527.
            const int bar = (r.bottom - r.top + 1) * 12 / 100;
            r.top = Short(r.top + bar);
            r.bottom = Short(r.bottom - bar);
        }
    } else if (!m_fullScreen) {
        return;
    } else {
        // Back to where it stood in the layout before.
        r = m_normalRect;
    }
    m_fullScreen = on;
    // The centre has to be taken before SetRect changes the view's size.
    const int centreX = m_originX + ViewWidth() / 2;
    const int centreY = m_originY + ViewHeight() / 2;
    // The parent is repainted too, since a shrinking view uncovers parts of it.
    if (CWindow* parent = GetParent())
        parent->Invalidate(nullptr, TRUE);
    SetRect(&r, TRUE, FALSE);
    // The same map point stays in the middle.
    ScrollTo(centreX, centreY, true, true);
    MarkWholeView();
}

void CGameView::SetCinematicMode(bool on) {
    // A repeated call must do nothing: a second entry would empty the list of hidden panels and
    // overwrite the remembered full-screen state.
    if (on == m_cinematic)
        return;
    m_cinematic = on;
    CWindow* parent = GetParent();
    if (on) {
        m_hiddenCount = 0;
        for (CWindow* w = parent ? parent->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
            // Panels that were already invisible are not listed, so leaving the mode does not
            // reveal them. Panels beyond the array's size stay visible.
            if (w == this || !w->HasStyle(WS_VISIBLE) ||
                m_hiddenCount >= static_cast<int>(m_hiddenPanels.size()))
                continue;
            m_hiddenPanels[static_cast<std::size_t>(m_hiddenCount++)] = w;
        }
        for (int i = 0; i < m_hiddenCount; ++i)
            m_hiddenPanels[static_cast<std::size_t>(i)]->ModifyStyle(0, WS_VISIBLE, TRUE);
        // Has to be read before SetFullScreen changes it.
        m_fullScreenBeforeCinematic = m_fullScreen;
        SetFullScreen(true, true);
    } else {
        // Only the panels that are still there come back.
        for (int i = 0; i < m_hiddenCount; ++i) {
            // The panel may have been destroyed meanwhile, so its pointer is only compared with
            // the present children and used once it is found among them.
            CWindow* panel = m_hiddenPanels[static_cast<std::size_t>(i)];
            for (CWindow* w = parent ? parent->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
                if (w == panel)
                    panel->ModifyStyle(WS_VISIBLE, 0, TRUE);
        }
        m_hiddenCount = 0;
        // The player's own full screen (F12) comes back as it was.
        if (m_fullScreenBeforeCinematic)
            SetFullScreen(true, false);
        else
            SetFullScreen(false, false);
    }
}

// A look-at and open dialogs both hold the mode, so it ends only when neither is left.
void CGameView::UpdateCinematicMode() {
    SetCinematicMode(m_lookAt.active || m_dialogCount > 0);
}
