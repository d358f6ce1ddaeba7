// The program's frame loop: its passes, the pass that runs while a modal
// window stands over the game, and the rest between passes.
#pragma once

#include "compat/WinTypes.h"

// The passes of the frame loop until it ends; `last` is the clock of the
// start (for the memory terminal's clock).
void RunFramePasses(DWORD last);
// One pass of the frame loop while a modal window stands over the game: the
// view's repaint, the input, the sound and the network's events and the
// program's queue, but no step of the session, which waits for the window;
// in a network game, which the others play on, the session steps as well
// (unless the window stands inside a step).
// False, without a pass, once the program is ending or has no terminal.
// `last` is the clock of the previous pass (for the memory terminal's clock).
bool RunModalFramePass(DWORD& last);
// How long the frame loop rests after a pass that began at `passStart`, at
// `now`: until the next frame of the display (`framePeriod` after the pass's
// start) or the first due message of the program's queue (`nextDue`, when
// `hasDue`), whichever comes first; 0 when either is already due.
DWORD GetFrameRest(DWORD passStart, DWORD now, DWORD framePeriod, bool hasDue, DWORD nextDue);

// The terminal's quit: its pump answers 0 from then on.
void QuitTerminal();
