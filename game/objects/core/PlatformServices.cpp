/*
 * Keeps one process-wide choice of platform services. Callers get the installed object or, without
 * one, a built-in whose methods do nothing, report zero and pass the configuration check.
 */
#include "game/objects/core/PlatformServices.h"

namespace {

struct TPlatformServicesState {
    CPlatformServices defaults;
    CPlatformServices* installed = nullptr;
};

TPlatformServicesState& State() {
    // Built on the first call, so use during static initialisation finds it ready.
    static TPlatformServicesState state;
    return state;
}

} // namespace

CPlatformServices::~CPlatformServices() = default;

void CPlatformServices::BuildLightTables(float, float, float, float, float) {}

std::uint16_t CPlatformServices::GetTreeThreshold() {
    return 0;
}

std::int32_t CPlatformServices::GetDisplayDeviceCount() {
    return 0;
}

bool CPlatformServices::CheckDisplayConfig() {
    return true;
}

CPlatformServices& GetPlatformServices() {
    TPlatformServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetPlatformServices(CPlatformServices* services) {
    State().installed = services;
}
