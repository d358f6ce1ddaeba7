// The headless program's window and the input a test gives it: clicks at a
// point or in the middle of a control, queued for the program's next pass.
#pragma once

#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Window.h"
#include "game/app/GameMain.h"

inline CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

inline void ClickAt(int x, int y) {
    Window()->QueueMouse(TEV_MOUSEMOVE, x, y);
    Window()->QueueMouse(TEV_LBUTTONDOWN, x, y);
    Window()->QueueMouse(TEV_LBUTTONUP, x, y);
}

// Nothing for no control.
inline void Click(const CWindow* control) {
    if (!control)
        return;
    const TRect& r = control->Rect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
