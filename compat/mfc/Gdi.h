// Drawing for the editors' windows: a drawing context over a painter, solid
// brushes, palettes, and device-independent bitmap output.
#pragma once

#include "compat/mfc/AfxTypes.h"

#include <vector>

class QPainter;

namespace mfc {

// Device-independent bitmap header, as laid out in memory before a DIB's
// colour table (or its three colour masks when the compression is 3).
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int COLORONCOLOR = 3;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// The colour of a system colour index (button face, button text, window ...).
COLORREF GetSysColor(int index);

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL DeleteObject();
    bool IsValid() const { return m_valid; }
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color = 0;
    bool m_valid = false;
};

class CPalette {
public:
    struct TEntry {
        BYTE red;
        BYTE green;
        BYTE blue;
        BYTE flags;
    };
    std::vector<TEntry> m_entries;
};

// A drawing context. Over a painter it draws; without one it only keeps its
// attributes (what the control-colour messages fill in).
class CDC {
public:
    CDC() = default;
    explicit CDC(QPainter* painter) : m_painter(painter) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_painter; }
    void SetPainter(QPainter* painter) { m_painter = painter; }

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    // The palette is kept for the caller to select back; true-colour output
    // needs no mapping.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    CPalette* GetCurrentPalette() const { return m_palette; }
    UINT RealizePalette() { return 0; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_stretchMode; }

    // Copies rows of a device-independent bitmap: the block of `width` by
    // `height` pixels at (xSrc, ySrc) of the bitmap lands at (xDest, yDest);
    // for a bottom-up bitmap ySrc is the block's lower edge counted from the
    // bitmap's last row upward, for a top-down one its upper edge. `bits`
    // holds `lines` rows starting at row `startScan`. 8-, 16- (5-5-5, or
    // masks with compression 3), 24- and 32-bit pixels. Returns the number of
    // rows given, 0 when nothing could be copied (no painter, bad header,
    // no bits).
    int SetDIBitsToDevice(int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                          UINT lines, const void* bits, const BITMAPINFO* info, UINT colorUse);

    // Logical coordinates: the device point of logical (0, 0) is the
    // viewport origin; one logical unit is one pixel.
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;
    // The part that a paint must draw, in device coordinates (empty: none
    // known, everything).
    void SetDeviceClip(const CRect& rect) { m_deviceClip = rect; }
    const CRect& GetDeviceClip() const { return m_deviceClip; }
    // The clip box in logical coordinates.
    int GetClipBox(RECT* rect) const;

    void FillSolidRect(const CRect& rect, COLORREF color);
    // A dotted rectangle drawn by inverting pixels: drawn twice it is gone.
    void DrawFocusRect(const CRect& rect);
    void FrameRect(const CRect& rect, COLORREF color);

private:
    QPainter* m_painter = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    int m_stretchMode = 1;
    CPalette* m_palette = nullptr;
    CPoint m_viewportOrg;
    CRect m_deviceClip;
};

} // namespace mfc
