// CDialog: a movable and resizable container window that lays out its
// controls, can be modal (it then owns the mouse), and closes itself after
// asking its parent.
#pragma once

#include "game/platform/windows/Window.h"

extern const char* const CLASSID_CDialog;

// Dialog style bit: modal (the dialog becomes the desktop's mouse owner when
// it opens).
constexpr DWORD DLGS_MODAL = 0x400;

// Frame parts answered by HitFrame, as drag codes: edge bits, or the move code.
constexpr WORD FRAME_LEFT = 0x1;
constexpr WORD FRAME_RIGHT = 0x2;
constexpr WORD FRAME_TOP = 0x4;
constexpr WORD FRAME_BOTTOM = 0x8;
constexpr WORD FRAME_MOVE = 0x15;

class CDialog : public CWindow {
public:
    CDialog(CWindow* parent, const TRect* rect, DWORD style);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // With moveChildren every child is asked to lay itself out for the new
    // rectangle (controls answer 1); the others move with the top-left corner.
    // The dialog's own rectangle is then set with repaint.
    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    // A child under the point answers; otherwise the frame part may set the
    // cursor and the dialog answers.
    CWindow* GetCursorWindow(const TPoint* point, CCursor** cursor) override;
    // Dragging and sizing through the frame parts that HitFrame names.
    void OnMouse(DWORD code, const TPoint* point) override;

    // Modal: becomes the mouse owner. Takes the current rectangle as layout
    // rectangle, tells every child (WMSG_LAYOUTOPEN) and repaints; returns 0.
    virtual LRESULT Open();
    // Takes the current rectangle as layout rectangle and tells every child
    // (WMSG_LAYOUTREFRESH); returns 0.
    virtual LRESULT Refresh();
    // Asks the parent (WMSG_CLOSEQUERY); a non-zero answer is returned and the
    // dialog stays. Otherwise the dialog deletes itself and the front-most
    // modal dialog among its former siblings becomes the mouse owner; returns 0.
    virtual LRESULT Close(LRESULT result);
    // The frame part at the point as a drag code, and the cursor to show there
    // when `cursor` is given. The base answers 0: a plain dialog does not drag.
    virtual WORD HitFrame(const TPoint* point, CCursor** cursor);
    virtual void EnableChild(DWORD id, BOOL repaint);
    virtual void DisableChild(DWORD id, BOOL repaint);
    // The child with that id seen as that class (its IsA), or null.
    virtual void* FindChildOfClass(DWORD id, TClassID classID);

    // Size limits while sizing, in pixels (right - left + 1); by default 0 to 32767.
    void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
    const TRect& GetLayoutRect() const { return m_rcLayout; }
    WORD GetDragCode() const { return m_wDragCode; }

protected:
    TRect m_rcLayout;
    WORD m_wDragCode = 0;
    std::int16_t m_nMinWidth = 0;
    std::int16_t m_nMinHeight = 0;
    std::int16_t m_nMaxWidth = 32767;
    std::int16_t m_nMaxHeight = 32767;
    TPoint m_ptDrag = {0, 0};
};
