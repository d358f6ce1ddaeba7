// CMenuScreen: the base of the main and single-player menus. A window that
// paints a background image stretched over itself and a frame image cut into
// 3 x 3 pieces (corners at their own size, edges stretched between them), and
// that can be dragged inside its parent when its style allows.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstdint>

class CImage;

// The screen can be dragged.
constexpr DWORD MS_DRAGGABLE = 0x10000;

class CMenuScreen : public CWindow {
public:
    // The background is not owned and may be null; the frame image is owned
    // from now on (SetFrameImage).
    CMenuScreen(CWindow* parent, const TRect* rect, CImage* frameImage, CImage* backgroundImage, DWORD style);
    // Deletes the frame image.
    ~CMenuScreen() override;

    // Background stretched over the window, then the frame.
    void Paint(CDC* dc, const TRect* clip) override;
    // Dragging inside the parent, with MS_DRAGGABLE only.
    void OnMouse(DWORD code, const TPoint* point) override;

    // Deletes the frame image held so far and takes the new one (owned). With
    // an image: the pieces are a third of its width and height, and with a
    // background the colour of its centre pixel becomes the frame's colour
    // key, so the background shows through the frame's inner part. Setting
    // the image already held keeps it.
    virtual void SetFrameImage(CImage* image);

    CImage* GetFrameImage() const { return m_pFrame; }
    CImage* GetBackgroundImage() const { return m_pBackground; }
    DWORD GetFrameKey() const { return m_frameKey; }
    int GetPieceWidth() const { return m_pieceWidth; }
    int GetPieceHeight() const { return m_pieceHeight; }
    bool IsDragging() const { return m_dragging != 0; }

private:
    CImage* m_pFrame = nullptr;
    DWORD m_frameKey = 0xFFFFFFFF;
    CImage* m_pBackground;
    std::int16_t m_pieceWidth = 0;
    std::int16_t m_pieceHeight = 0;
    DWORD m_dragging = 0;
    TPoint m_grab = {0, 0};
};
