/*
 * Keeps the one pointer through which crusaders reach their crusade; it starts at do-nothing
 * defaults and never becomes null, so callers need no check.
 */
#include "game/units/CrusadeSeam.h"

namespace {

CCrusadeServices g_defaultServices;
CCrusadeServices* g_services = &g_defaultServices;

} // namespace

CCrusadeServices::~CCrusadeServices() = default;

void CCrusadeServices::JoinCrusade(CWVisualObject&, CWUnit&) {}

void CCrusadeServices::LeaveCrusade(CWVisualObject&, CWUnit&) {}

CCrusadeServices& GetCrusadeServices() {
    return *g_services;
}

void SetCrusadeServices(CCrusadeServices* services) {
    g_services = services ? services : &g_defaultServices;
}
