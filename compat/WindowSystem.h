// The window system under the platform layer: started when the program opens
// its window (or a test wants the desktop services), stopped at the end. Headless
// runs never start it.
#pragma once

#include "compat/WinTypes.h"

// Starts the video subsystem; FALSE when it cannot run here.
BOOL StartWindowSystem();
void StopWindowSystem();
BOOL IsWindowSystemRunning();

// True when the environment names a display the window system can show
// windows on (DISPLAY or WAYLAND_DISPLAY), or names a video driver outright
// (SDL_VIDEODRIVER). Without either, a program runs headless.
BOOL IsDisplayNamed();
// True when the running window system shows its windows on a screen: its
// driver is not one of those that draw nowhere ("dummy", "offscreen"), unless
// the environment asked for that driver by name.
BOOL WindowSystemShows();
