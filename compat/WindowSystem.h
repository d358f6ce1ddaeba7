// The window system under the platform layer: started when the program opens
// its window (or a test wants the desktop services), stopped at the end. Headless
// runs never start it.
#pragma once

#include "compat/WinTypes.h"

// Starts the video subsystem; FALSE when it cannot run here.
BOOL StartWindowSystem();
void StopWindowSystem();
BOOL IsWindowSystemRunning();
