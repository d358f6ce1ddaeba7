/*
 * Steps through the columns of a sprite sheet by posting a delayed message to itself. Start stores
 * the settings and calls Step, which records the frame to show, asks for a repaint, posts the next
 * message and moves m_frame on. OnMessage turns that message into the next Step, until a single
 * run ends or Stop cancels it.
 */
#include "game/platform/windows/toolkit/ValueCtl.h"

#include "engine/graphics/Image.h"

#include <algorithm>

CValueCtl::CValueCtl(CWindow* parent, tagSpriteSheet* sheet, const TRect* rect, DWORD id, DWORD style)
    : CHelpCtl(parent, rect, id, style), m_pSheet(sheet) {}

// Frames are kept in a BYTE, hence the cap at 255; a sheet of 8 columns gives 7.
int CValueCtl::LastFrame() const {
    if (!m_pSheet || m_pSheet->columns == 0)
        return 0;
    return std::min<int>(m_pSheet->columns - 1, 255);
}

// The frame is not reset, so a run begins at whatever SetFrame or an earlier run left.
void CValueCtl::Start(BYTE mode, DWORD delay, DWORD flags, std::int16_t direction) {
    m_mode = mode;
    m_delay = delay;
    m_flags = flags;
    m_direction = direction;
    Step();
}

void CValueCtl::Stop() {
    CancelPending();
}

void CValueCtl::Step() {
    const int last = LastFrame();
    // The repaint shows the frame the step found; the frame moves on after.
    if (m_mode >= ANIM_ONCE && m_mode <= ANIM_PINGPONG)
        m_shownFrame = m_frame;
    switch (m_mode) {
    case ANIM_ONCE: {
        // The end is tested on the frame being shown: with last 3 and direction 1, frames 0 to 3
        // each show, and nothing is posted after 3.
        const bool atEnd = (m_direction < 0 && m_frame == 0) || (m_direction >= 0 && m_frame >= last);
        Invalidate(nullptr, TRUE);
        if (atEnd) {
            if ((m_flags & ANIM_NOTIFYEND) && m_pParent)
                SendMessage(m_pParent, VCN_ENDED, WPARAM(m_controlID), 0, 0);
            return;
        }
        PostMessage(this, VCM_STEP, 0, 0, m_delay);
        m_frame = BYTE(m_frame + m_direction);
        break;
    }
    case ANIM_LOOP:
        Invalidate(nullptr, TRUE);
        PostMessage(this, VCM_STEP, 0, 0, m_delay);
        if (m_direction < 0 && m_frame == 0)
            m_frame = BYTE(last);
        else if (m_direction >= 0 && m_frame >= last)
            m_frame = 0;
        else
            m_frame = BYTE(m_frame + m_direction);
        break;
    case ANIM_PINGPONG:
        Invalidate(nullptr, TRUE);
        // A sheet of one column has nothing to swing between.
        if (last > 0) {
            // Turning before moving shows each end once: with last 2 the order is 0, 1, 2, 1, 0.
            if (m_frame >= last)
                m_direction = -1;
            else if (m_frame == 0)
                m_direction = 1;
            m_frame = BYTE(m_frame + m_direction);
        }
        PostMessage(this, VCM_STEP, 0, 0, m_delay);
        break;
    default:
        break;
    }
}

LRESULT CValueCtl::OnMessage(tagWndMsg* msg) {
    // The sender check keeps another window's message of the same number from advancing the frame.
    if (msg->dwMessage == VCM_STEP && msg->pSender == static_cast<CWindow*>(this)) {
        Step();
        return 0;
    }
    return HandleHelp(msg);
}

void CValueCtl::OnMouse(DWORD code, const TPoint*) {
    if (!HasStyle(VS_REPORTPRESS) || !m_pParent)
        return;
    if (code == WMSG_LBUTTONDOWN)
        SendMessage(m_pParent, VCN_PRESSED, WPARAM(m_controlID), 0, 0);
    else if (code == WMSG_LBUTTONUP)
        SendMessage(m_pParent, VCN_RELEASED, WPARAM(m_controlID), 0, 0);
}

// m_shownFrame is drawn because m_frame has already moved on. Shown frame 3 at width 32 starts at
// x 96.
void CValueCtl::Paint(CDC* dc, const TRect* clip) {
    if (m_pSheet && m_pSheet->image)
        m_pSheet->image->Draw(dc, m_rect.left, m_rect.top, Width(), Height(),
                              int(m_shownFrame) * m_pSheet->frameWidth, int(m_row) * m_pSheet->frameHeight);
    CHelpCtl::Paint(dc, clip);
}
