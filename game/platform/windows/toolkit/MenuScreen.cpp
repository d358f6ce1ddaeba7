/*
 * Draws a menu window in up to two layers and lets the mouse drag it. SetFrameImage works out the
 * piece size and the colour key once, and Paint reuses them each time to cut the frame into nine
 * pieces. OnMouse keeps a drag going from button down to button up through m_dragging, m_grab and
 * the desktop's mouse capture. Rectangles here include their right and bottom pixels, which is why
 * + 1 and - 1 appear throughout.
 */
#include "game/platform/windows/toolkit/MenuScreen.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/ImageDraw.h"

CMenuScreen::CMenuScreen(CWindow* parent, const TRect* rect, CImage* frameImage, CImage* backgroundImage,
                         DWORD style)
    : CWindow(parent, rect, style), m_pBackground(backgroundImage) {
    // SetFrameImage reads m_pBackground to decide on the colour key, so the background has to be
    // set in the initialiser list before this call. Within a constructor the virtual call runs
    // this class's version, not an override's.
    SetFrameImage(frameImage);
}

CMenuScreen::~CMenuScreen() {
    delete m_pFrame;
}

void CMenuScreen::SetFrameImage(CImage* image) {
    // Passing the held image again must not delete it, but the sizes and the key below are still
    // worked out afresh.
    if (image != m_pFrame) {
        delete m_pFrame;
        m_pFrame = image;
    }
    if (!image)
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    // Whole-number thirds: a frame 100 pixels wide gives pieces of 33. Paint takes the right-hand
    // pieces from the far edge, at 67 to 99, so the leftover column 66 is not drawn.
    m_pieceWidth = std::int16_t(width / 3);
    m_pieceHeight = std::int16_t(height / 3);
    if (m_pBackground)
        m_frameKey = DWORD(image->GetPixel(width / 2, height / 2));
}

void CMenuScreen::Paint(CDC* dc, const TRect*) {
    const TRect& r = m_rect;
    if (m_pBackground) {
        const TRect source = {0, 0, std::int16_t(m_pBackground->GetWidth() - 1),
                              std::int16_t(m_pBackground->GetHeight() - 1)};
        StretchDrawImage(dc, m_pBackground, r, source, DRAW_NO_KEY);
    }
    if (!m_pFrame)
        return;
    const int w = m_pFrame->GetWidth();
    const int h = m_pFrame->GetHeight();
    const int pw = m_pieceWidth;
    const int ph = m_pieceHeight;
    // A frame under 3 pixels wide or high has pieces of size 0, which would make inverted
    // rectangles below.
    if (pw <= 0 || ph <= 0)
        return;
    auto rect = [](int left, int top, int right, int bottom) {
        return TRect{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
    };
    auto piece = [&](int x, int y) { return rect(x, y, x + pw - 1, y + ph - 1); };
    // The inside starts one pixel after the corners and ends one before them. With r.left 0,
    // r.right 299 and pieces 30 wide, the left corner covers 0 to 29, the inside 30 to 269 and the
    // right corner 270 to 299.
    const int innerLeft = r.left + pw;
    const int innerTop = r.top + ph;
    const int innerRight = r.right - pw;
    const int innerBottom = r.bottom - ph;
    // Corners at their own size.
    StretchDrawImage(dc, m_pFrame, piece(r.left, r.top), piece(0, 0), m_frameKey);
    StretchDrawImage(dc, m_pFrame, piece(r.left, r.bottom - ph + 1), piece(0, h - ph), m_frameKey);
    StretchDrawImage(dc, m_pFrame, piece(r.right - pw + 1, r.top), piece(w - pw, 0), m_frameKey);
    StretchDrawImage(dc, m_pFrame, piece(r.right - pw + 1, r.bottom - ph + 1), piece(w - pw, h - ph),
                     m_frameKey);
    // Edges stretched between the corners.
    StretchDrawImage(dc, m_pFrame, rect(innerLeft, r.top, innerRight, r.top + ph - 1), piece(pw, 0),
                     m_frameKey);
    StretchDrawImage(dc, m_pFrame, rect(innerLeft, r.bottom - ph + 1, innerRight, r.bottom),
                     piece(pw, h - ph), m_frameKey);
    StretchDrawImage(dc, m_pFrame, rect(r.left, innerTop, r.left + pw - 1, innerBottom), piece(0, ph),
                     m_frameKey);
    StretchDrawImage(dc, m_pFrame, rect(r.right - pw + 1, innerTop, r.right, innerBottom), piece(w - pw, ph),
                     m_frameKey);
    // Without a background the frame's centre fills the inside.
    if (!m_pBackground)
        StretchDrawImage(dc, m_pFrame, rect(innerLeft, innerTop, innerRight, innerBottom), piece(pw, ph),
                         m_frameKey);
}

void CMenuScreen::OnMouse(DWORD code, const TPoint* point) {
    if (!HasStyle(MS_DRAGGABLE))
        return;
    switch (code) {
    case WMSG_LBUTTONDOWN:
        m_dragging = 1;
        // The grab point is the last handled pointer position, not an offset within the window, so
        // each move is applied as a difference from it.
        m_grab = *point;
        if (m_pDesktop)
            m_pDesktop->SetCapture(this);
        break;
    case WMSG_LBUTTONUP:
        m_dragging = 0;
        // Release the capture only if this window still holds it; another window may have taken it
        // since.
        if (m_pDesktop && m_pDesktop->GetCapture() == this)
            m_pDesktop->SetCapture(nullptr);
        break;
    case WMSG_MOUSEMOVE: {
        if (!m_dragging)
            break;
        // With the grab at (100, 50) and the pointer at (110, 45), the window goes 10 right and 5
        // up.
        int left = m_rect.left + point->x - m_grab.x;
        int top = m_rect.top + point->y - m_grab.y;
        const int width = m_rect.right - m_rect.left + 1;
        const int height = m_rect.bottom - m_rect.top + 1;
        if (m_pParent) {
            TRect bounds;
            m_pParent->GetRect(&bounds);
            // Back inside the parent, keeping the size; a screen larger than
            // its parent keeps its top-left corner on the parent's.
            if (left + width - 1 > bounds.right)
                left = bounds.right - width + 1;
            if (top + height - 1 > bounds.bottom)
                top = bounds.bottom - height + 1;
            if (left < bounds.left)
                left = bounds.left;
            if (top < bounds.top)
                top = bounds.top;
        }
        // When nothing moves, the grab point stays as it was. A pointer pushed on past the
        // parent's edge therefore has to come back by the same distance before the window follows.
        if (left == m_rect.left && top == m_rect.top)
            break;
        const TRect moved = {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                             std::int16_t(top + height - 1)};
        SetRect(&moved, TRUE, FALSE);
        m_grab = *point;
        break;
    }
    default:
        break;
    }
}
