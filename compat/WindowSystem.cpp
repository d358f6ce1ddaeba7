#include "compat/WindowSystem.h"

#include <SDL.h>

BOOL StartWindowSystem() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? TRUE : FALSE;
}

void StopWindowSystem() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BOOL IsWindowSystemRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 ? TRUE : FALSE;
}
