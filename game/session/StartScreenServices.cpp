/*
 * Keeps one current service object that is never null, so callers may use GetStartScreenServices
 * without a check.
 */
#include "game/session/StartScreenServices.h"

namespace {

CStartScreenServices g_noStartScreens;
CStartScreenServices* g_startScreens = &g_noStartScreens;

} // namespace

void SetStartScreenServices(CStartScreenServices* services) {
    g_startScreens = services ? services : &g_noStartScreens;
}

CStartScreenServices& GetStartScreenServices() {
    return *g_startScreens;
}
