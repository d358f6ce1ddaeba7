/*
 * Runs a sheet-drawn button as a state machine fed by mouse events. OnMouse sends presses,
 * releases and double clicks to Press, Release and DoubleClick, which take the message codes of
 * the left or right button, and handles enter and leave itself. State changes repaint the button,
 * and Notify posts the results to the parent. Auto-repeat works by the button posting the click
 * code to itself: OnMessage receives it, posts the next one and passes the click on, until
 * CancelPending breaks the chain.
 */
#include "game/platform/windows/toolkit/StateButton.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"

namespace {

BYTE LetterState(char letter) {
    switch (letter) {
    case 'N':
        return BYTE(BTN_NORMAL);
    case 'R':
        return BYTE(BTN_ROLLOVER);
    case 'S':
        return BYTE(BTN_PRESSED);
    case 'D':
        return BYTE(BTN_DISABLED);
    default:
        return BTN_NO_FRAME;
    }
}

} // namespace

CStateButton::CStateButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, DWORD id,
                           const char* letters, DWORD style, DWORD userValue)
    : CHelpCtl(parent, rect, id, style), m_pSheet(sheet), m_userValue(userValue) {
    // Once the terminator is met, the remaining columns are filled without reading further. "NS"
    // gives normal, pressed and two columns without a state.
    bool ended = letters == nullptr;
    for (int i = 0; i < 4; ++i) {
        if (!ended && letters[i] == 0)
            ended = true;
        m_frameLetters[i] = ended ? BTN_NO_FRAME : LetterState(letters[i]);
    }
}

void CStateButton::SetRow(int row, BOOL repaint) {
    m_row = std::uint16_t(row);
    if (repaint)
        Invalidate(nullptr, TRUE);
}

DWORD CStateButton::GetRepeatDelay() const {
    return m_repeatDelay;
}

void CStateButton::SetRepeatDelay(DWORD ms) {
    m_repeatDelay = ms;
}

DWORD CStateButton::GetRepeatInterval() const {
    return m_repeatInterval;
}

void CStateButton::SetRepeatInterval(DWORD ms) {
    m_repeatInterval = ms;
}

int CStateButton::StateToFrame(DWORD state) const {
    // Larger values are refused before the cut to a byte below, where 258 would turn into 2 and
    // pass for pressed, and 255 would match a column without a state.
    if (state > BTN_PRESSEDOUTSIDE)
        return -1;
    const BYTE wanted = BYTE(state == BTN_PRESSEDOUTSIDE ? BTN_NORMAL : state);
    for (int column = 0; column < 4; ++column)
        if (m_frameLetters[column] == wanted)
            return column;
    return -1;
}

void CStateButton::Paint(CDC* dc, const TRect* clip) {
    if (m_pSheet && m_pSheet->image) {
        // A sheet lettered "NS" has no rollover or disabled column, so both states show column 0.
        int column = StateToFrame(m_state);
        if (column < 0)
            column = 0;
        m_pSheet->image->Draw(dc, m_rect.left, m_rect.top, m_pSheet->frameWidth, m_pSheet->frameHeight,
                              column * m_pSheet->frameWidth, int(m_row) * m_pSheet->frameHeight);
    }
    CHelpCtl::Paint(dc, clip);
}

BOOL CStateButton::HitTest(const TPoint* point) {
    if (!CHelpCtl::HitTest(point))
        return FALSE;
    if (!m_pSheet || !m_pSheet->image || m_pSheet->colourKey == SHEET_NO_KEY || HasStyle(BS_WHOLERECT))
        return TRUE;
    const int x = point->x - m_rect.left;
    // The current row is added but no column, so the shape in column 0 decides the hit in every
    // state. In row 2 of frames 30 high, a point 5 pixels below the top is tested at y = 65.
    const int y = point->y - m_rect.top + int(m_row) * m_pSheet->frameHeight;
    const std::int32_t pixel = m_pSheet->image->GetPixel(x, y);
    // This has to come before the key test: -1 differs from the key and would count as a hit.
    if (pixel == -1)
        return FALSE;
    return DWORD(pixel) != m_pSheet->colourKey;
}

void CStateButton::Notify(DWORD code) {
    if (m_pParent)
        PostMessage(m_pParent, code, WPARAM(m_controlID), LPARAM(m_userValue), 0);
}

// A press takes effect only from rollover. In any other state, such as when the second mouse
// button goes down during a press, the state stays equal to `entry` and the method leaves before
// it touches the repeat message or notifies.
void CStateButton::Press(DWORD repeatMessage, DWORD pressNotification) {
    const DWORD entry = m_state;
    if (m_state == BTN_ROLLOVER) {
        m_state = BTN_PRESSED;
        // The capture lets the button see the release even when the pointer has moved off it.
        if (m_pDesktop)
            m_pDesktop->SetCapture(this);
    }
    if (m_state == BTN_DISABLED || m_state == entry)
        return;
    Invalidate(nullptr, TRUE);
    m_repeatMessage = repeatMessage;
    // The first repeat waits for the longer delay and OnMessage posts the later ones at the
    // interval: with 1000 and 50, clicks come after about 1000, 1050 and 1100 ms.
    if (HasStyle(BS_AUTOREPEAT))
        PostMessage(this, repeatMessage, WPARAM(m_controlID), LPARAM(m_userValue), m_repeatDelay);
    if (HasStyle(BS_NOTIFY))
        Notify(pressNotification);
}

void CStateButton::Release(DWORD clickNotification, DWORD releaseNotification) {
    if (HasStyle(BS_AUTOREPEAT))
        CancelPending();
    // Only a release over the button clicks. One outside returns the state to normal without a
    // click, though BS_NOTIFY still reports the release.
    if (m_state == BTN_PRESSED) {
        m_state = BTN_ROLLOVER;
        Notify(clickNotification);
    }
    if (m_state == BTN_DISABLED)
        return;
    if (m_state == BTN_PRESSEDOUTSIDE)
        m_state = BTN_NORMAL;
    if (m_pDesktop && m_pDesktop->GetCapture() == this)
        m_pDesktop->SetCapture(nullptr);
    Invalidate(nullptr, TRUE);
    if (HasStyle(BS_NOTIFY))
        Notify(releaseNotification);
}

void CStateButton::DoubleClick(DWORD doubleNotification) {
    if (HasStyle(BS_AUTOREPEAT))
        CancelPending();
    const DWORD entry = m_state;
    if (m_state == BTN_ROLLOVER || m_state == BTN_PRESSED) {
        // The state goes to rollover, not pressed, so a button-up that follows finds nothing to
        // click.
        m_state = BTN_ROLLOVER;
        Notify(doubleNotification);
    }
    if (m_state == BTN_DISABLED)
        return;
    if (m_pDesktop && m_pDesktop->GetCapture() == this)
        m_pDesktop->SetCapture(nullptr);
    if (m_state != entry) {
        Invalidate(nullptr, TRUE);
        if (HasStyle(BS_NOTIFY))
            Notify(BN_RELEASED);
    }
}

void CStateButton::OnMouse(DWORD code, const TPoint* point) {
    // The point is read for every code, so it must not be null.
    GetToolkitInterfaceServices().UpdateEdgeScroll(*point);
    const DWORD entry = m_state;
    switch (code) {
    case WMSG_LBUTTONDOWN:
        Press(BN_CLICKED, BN_PRESSED);
        break;
    case WMSG_LBUTTONUP:
        Release(BN_CLICKED, BN_RELEASED);
        break;
    case WMSG_LBUTTONDBLCLK:
        if (HasStyle(BS_DBLCLKPRESS))
            Press(BN_CLICKED, BN_PRESSED);
        else
            DoubleClick(BN_DBLCLK);
        break;
    case WMSG_RBUTTONDOWN:
        Press(BN_RCLICKED, BN_RPRESSED);
        break;
    case WMSG_RBUTTONUP:
        Release(BN_RCLICKED, BN_RRELEASED);
        break;
    case WMSG_RBUTTONDBLCLK:
        if (HasStyle(BS_DBLCLKPRESS))
            Press(BN_RCLICKED, BN_RPRESSED);
        else
            DoubleClick(BN_RDBLCLK);
        break;
    case MOUSE_ENTERED:
        if (m_state == BTN_NORMAL) {
            m_state = BTN_ROLLOVER;
        } else if (m_state == BTN_PRESSEDOUTSIDE) {
            m_state = BTN_PRESSED;
            // The hold resumes at the short interval, without the initial delay, and with the
            // message of the mouse button that began it.
            if (HasStyle(BS_AUTOREPEAT))
                PostMessage(this, m_repeatMessage, WPARAM(m_controlID), LPARAM(m_userValue),
                            m_repeatInterval);
        }
        if (m_state != entry)
            Invalidate(nullptr, TRUE);
        if (HasStyle(BS_NOTIFY))
            Notify(BN_ENTERED);
        break;
    case MOUSE_LEFT:
        if (m_state == BTN_ROLLOVER) {
            m_state = BTN_NORMAL;
        } else if (m_state == BTN_PRESSED) {
            m_state = BTN_PRESSEDOUTSIDE;
            // No repeats run while the pointer is off the button; coming back starts them again.
            if (HasStyle(BS_AUTOREPEAT))
                CancelPending();
        }
        if (m_state != entry)
            Invalidate(nullptr, TRUE);
        if (HasStyle(BS_NOTIFY))
            Notify(BN_LEFT);
        break;
    default:
        break;
    }
}

LRESULT CStateButton::OnMessage(tagWndMsg* msg) {
    const DWORD code = msg->dwMessage;
    // The sender test keeps out the same codes when another control posts them, as a child button
    // would.
    if ((code == BN_CLICKED || code == BN_RCLICKED) && msg->pSender == static_cast<CWindow*>(this)) {
        if (!HasStyle(BS_AUTOREPEAT))
            return 0;
        PostMessage(this, code, WPARAM(m_controlID), LPARAM(m_userValue), m_repeatInterval);
        Notify(code);
        return 0;
    }
    return HandleHelp(msg);
}
