// Where placed objects draw: the view's back image, an engine memory image,
// with the map pixel that its top-left corner shows. The view fills one per
// paint; tests give their own image or record the calls. Every drawing call is
// virtual so that a target can be replaced whole.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/EditGeometry.h"

class CImage;
struct TImg;

class CEditDrawTarget {
public:
    // `back` may be null (nothing is drawn); (originX, originY) is the map
    // pixel shown at the image's top-left corner.
    CEditDrawTarget(TImg* back, int originX, int originY);
    virtual ~CEditDrawTarget();
    CEditDrawTarget(const CEditDrawTarget&) = delete;
    CEditDrawTarget& operator=(const CEditDrawTarget&) = delete;

    TImg* BackImage() const { return m_back; }
    // Map pixels to the back image's pixels.
    TEditPoint ToView(TEditPoint mapPixel) const { return {mapPixel.x - m_originX, mapPixel.y - m_originY}; }
    TEditRect ToViewRect(const TEditRect& r) const;
    // The back image's size; 0 x 0 without one.
    virtual int Width() const;
    virtual int Height() const;

    // The image's current frame and draw mode at view pixel (x, y).
    virtual void DrawImage(CImage* image, int x, int y);
    virtual void DrawLine(int x1, int y1, int x2, int y2, DWORD colour);
    // One-pixel outline of x to x + width - 1, y to y + height - 1.
    virtual void DrawRect(int x, int y, int width, int height, DWORD colour);
    // Darkens the box at 50 per cent.
    virtual void FillTransl50(int x, int y, int width, int height);

private:
    void* Context();

    TImg* m_back;
    int m_originX;
    int m_originY;
    void* m_dc = nullptr;
};
