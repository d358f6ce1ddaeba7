/*
 * Keeps the pointer to the installed services non-null; the installer still owns the object.
 */
#include "game/session/GameFlowServices.h"

namespace {

CGameFlowServices g_noFlow;
CGameFlowServices* g_flow = &g_noFlow;

} // namespace

void SetGameFlowServices(CGameFlowServices* services) {
    g_flow = services ? services : &g_noFlow;
}

CGameFlowServices& GetGameFlowServices() {
    return *g_flow;
}
