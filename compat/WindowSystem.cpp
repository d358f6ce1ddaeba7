/*
 * Starts and stops SDL's video subsystem and tells whether a display is named or windows really
 * show, asking SDL and the environment afresh on each call.
 */
#include "compat/WindowSystem.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

// A variable set to an empty string counts as not set.
bool Named(const char* setting) {
    const char* value = std::getenv(setting);
    return value && *value;
}

} // namespace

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

BOOL IsDisplayNamed() {
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("SDL_VIDEODRIVER") ? TRUE : FALSE;
}

BOOL WindowSystemShows() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return FALSE;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return FALSE;
    const bool nowhere = std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    if (!nowhere)
        return TRUE;
    // Letter case is ignored, so "Dummy" matches the driver "dummy".
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasecmp(asked, driver) == 0 ? TRUE : FALSE;
}
