// A small floating frame: a tool window with a thin title bar and a close
// box, owned by another window (it stays above its owner and goes with it).
// It is hidden after creation unless its style asks to be visible; closing
// it sends WM_CLOSE, which by default destroys it.
#pragma once

#include "compat/mfc/Wnd.h"

namespace mfc {

class CMiniFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CMiniFrameWnd)
public:
    CMiniFrameWnd() = default;

    // The frame over `parent` (null: a window of its own) with the title and
    // the outer rectangle in screen coordinates.
    virtual BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id = 0) override;
    // Grows a client rectangle to the window rectangle around it.
    void CalcWindowRect(RECT* rect) const;
    // Centres the frame over `over` (null: over its owner, else the screen).
    void CenterWindow(CWnd* over = nullptr);
};

} // namespace mfc
