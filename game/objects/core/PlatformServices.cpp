#include "game/objects/core/PlatformServices.h"

namespace {

struct TPlatformServicesState {
    CPlatformServices defaults;
    CPlatformServices* installed = nullptr;
};

TPlatformServicesState& State() {
    static TPlatformServicesState state;
    return state;
}

} // namespace

CPlatformServices::~CPlatformServices() = default;

void CPlatformServices::BuildLightTables(float, float, float, float, float) {}

std::uint32_t CPlatformServices::GetTerrainVariantCount() {
    return 0;
}

CPlatformServices& GetPlatformServices() {
    TPlatformServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetPlatformServices(CPlatformServices* services) {
    State().installed = services;
}
