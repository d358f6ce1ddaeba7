/*
 * Maps GDI-style drawing calls onto a QPainter. The context keeps its colours, modes, palette and
 * viewport origin as plain attributes, and the setters here hand back the previous value so that a
 * caller can restore it. Nothing is drawn while no painter is set. Bitmap output decodes pixels
 * into a temporary QImage and draws that in one go. The viewport origin is both stored for the
 * coordinate conversions and applied to the painter as a translation, so drawing takes logical
 * coordinates while the clip is held in device coordinates.
 */
#include "compat/mfc/Gdi.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cstdint>
#include <cstring>

namespace mfc {

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Expands a masked channel of a 16-bit pixel to 8 bits.
int Channel(DWORD pixel, DWORD mask) {
    // A zero mask has no set bit for the shift loop below to stop at, so it is answered first.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // Dividing by the shifted mask scales the field to 0..255, and adding half of it first rounds
    // to nearest. Mask 0x03E0 gives shift 5 and max 31, so a field of 16 becomes (16 * 255 + 15) /
    // 31 = 132.
    const DWORD max = mask >> shift;
    return static_cast<int>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

} // namespace

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNTEXT:
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    default:
        return RGB(128, 128, 128);
    }
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_color = color;
    m_valid = true;
    return TRUE;
}

// TRUE only when the brush was valid. The colour itself stays in m_color, so IsValid is what tells
// a deleted brush from a live one.
BOOL CBrush::DeleteObject() {
    const bool was = m_valid;
    m_valid = false;
    return was ? TRUE : FALSE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF old = m_textColor;
    m_textColor = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    const COLORREF old = m_bkColor;
    m_bkColor = color;
    return old;
}

int CDC::SetBkMode(int mode) {
    const int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL) {
    CPalette* old = m_palette;
    m_palette = palette;
    return old;
}

int CDC::SetStretchBltMode(int mode) {
    const int old = m_stretchMode;
    m_stretchMode = mode;
    return old;
}

int CDC::SetDIBitsToDevice(int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                           UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    if (m_painter == nullptr || bits == nullptr || info == nullptr || lines == 0)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    // The height is bounded on both sides before it is negated below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32767 || h.biHeight > 32767 || h.biHeight < -32767 ||
        (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return 0;
    const int dibWidth = h.biWidth;
    const int dibHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool topDown = h.biHeight < 0;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 4
    // units or 16 bytes.
    const size_t stride = ((static_cast<size_t>(dibWidth) * bpp + 31) / 32) * 4;
    const auto* header = reinterpret_cast<const BYTE*>(info);
    // The offset is the header's own biSize rather than the struct's size, so a longer header is
    // skipped whole.
    const BYTE* table = header + h.biSize;
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 16 && h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, table, sizeof masks);
    const auto* pixels = static_cast<const BYTE*>(bits);

    // Clip the block to the bitmap.
    const int w = static_cast<int>(std::min<DWORD>(width, 32767));
    const int ht = static_cast<int>(std::min<DWORD>(height, 32767));
    QImage image(w, ht, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; the fill gives a colour to those the loops below skip.
    image.fill(Qt::black);
    bool any = false;
    for (int row = 0; row < ht; ++row) {
        // The bitmap row (in memory order) that lands on destination row
        // `row`: a top-down bitmap counts (xSrc, ySrc) from its first row, a
        // bottom-up one from its last row upward to the block's lower edge.
        const long dibRow =
            topDown ? static_cast<long>(ySrc) + row : static_cast<long>(ySrc) + (ht - 1 - row);
        // With ySrc 0 and a block 4 rows high, a bottom-up bitmap puts its row 3 on destination
        // row 0 and its row 0 on destination row 3.
        if (dibRow < 0 || dibRow >= dibHeight)
            continue;
        // The buffer begins at row startScan, not at row 0: with startScan 8 and 4 lines it holds
        // rows 8 to 11, and row 9 is at index 1.
        const long given = dibRow - static_cast<long>(startScan);
        if (given < 0 || given >= static_cast<long>(lines))
            continue;
        const BYTE* line = pixels + static_cast<size_t>(given) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < w; ++col) {
            const int x = xSrc + col;
            if (x < 0 || x >= dibWidth)
                continue;
            int r = 0, g = 0, b = 0;
            if (bpp == 8) {
                const RGBQUAD& q = reinterpret_cast<const RGBQUAD*>(table)[line[x]];
                r = q.rgbRed;
                g = q.rgbGreen;
                b = q.rgbBlue;
            } else if (bpp == 16) {
                // Joined from single bytes, low byte first, so neither alignment nor the host's
                // byte order matters.
                const DWORD p = static_cast<DWORD>(line[x * 2] | (line[x * 2 + 1] << 8));
                r = Channel(p, masks[0]);
                g = Channel(p, masks[1]);
                b = Channel(p, masks[2]);
            } else {
                const BYTE* p = line + static_cast<size_t>(x) * (bpp / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            }
            out[col] = qRgb(r, g, b);
            any = true;
        }
    }
    if (any)
        m_painter->drawImage(QPoint(xDest, yDest), image);
    // Counts the rows supplied, not those drawn, so a block wholly outside the bitmap also returns
    // `lines`.
    return static_cast<int>(lines);
}

CPoint CDC::SetViewportOrg(int x, int y) {
    const CPoint old = m_viewportOrg;
    m_viewportOrg = CPoint(x, y);
    if (m_painter != nullptr) {
        // Starting from a reset transform makes the origin absolute: setting (10, 0) twice leaves
        // 10, not 20. Any other transform on the painter is dropped too.
        m_painter->resetTransform();
        m_painter->translate(x, y);
    }
    return old;
}

// With the origin at (10, 20), logical (5, 5) becomes device (15, 25); DPtoLP takes the same
// offset off again.
void CDC::LPtoDP(POINT* points, int count) const {
    for (int i = 0; i < count; ++i) {
        points[i].x += m_viewportOrg.x;
        points[i].y += m_viewportOrg.y;
    }
}

void CDC::LPtoDP(RECT* rect) const {
    rect->left += m_viewportOrg.x;
    rect->right += m_viewportOrg.x;
    rect->top += m_viewportOrg.y;
    rect->bottom += m_viewportOrg.y;
}

void CDC::DPtoLP(POINT* points, int count) const {
    for (int i = 0; i < count; ++i) {
        points[i].x -= m_viewportOrg.x;
        points[i].y -= m_viewportOrg.y;
    }
}

void CDC::DPtoLP(RECT* rect) const {
    rect->left -= m_viewportOrg.x;
    rect->right -= m_viewportOrg.x;
    rect->top -= m_viewportOrg.y;
    rect->bottom -= m_viewportOrg.y;
}

int CDC::GetClipBox(RECT* rect) const {
    CRect box = m_deviceClip;
    DPtoLP(&box);
    *rect = box;
    // 1 reports an empty box, 2 a box with some area.
    return box.IsRectEmpty() ? 1 : 2;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) {
    // The fill colour stays behind as the background colour, even without a painter.
    m_bkColor = color;
    if (m_painter != nullptr)
        m_painter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
}

void CDC::FrameRect(const CRect& rect, COLORREF color) {
    if (m_painter == nullptr || rect.IsRectEmpty())
        return;
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(color), 1));
    m_painter->setBrush(Qt::NoBrush);
    // A one-pixel outline in Qt reaches one pixel past the given size, hence the - 1: a width of
    // 10 from 0 covers columns 0 to 9.
    m_painter->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
    m_painter->restore();
}

void CDC::DrawFocusRect(const CRect& rect) {
    if (m_painter == nullptr)
        return;
    CRect r = rect;
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return;
    m_painter->save();
    // XOR with white flips every colour bit, which is why the pen must be white. The save and
    // restore around it keep this mode from reaching later drawing.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    m_painter->restore();
}

} // namespace mfc
