/*
 * Sends speed scaling to the installed services object, or to a built-in one that returns the
 * duration unchanged. The installed pointer is borrowed, so it must be replaced or reset before
 * its object goes away.
 */
#include "game/objects/core/NetServices.h"

namespace {

struct TNetServicesState {
    CNetServices defaults;
    CNetServices* installed = nullptr;
};

TNetServicesState& State() {
    static TNetServicesState state;
    return state;
}

} // namespace

CNetServices::~CNetServices() = default;

std::uint32_t CNetServices::ScaleBySpeed(std::uint32_t ms) {
    return ms;
}

CNetServices& GetNetServices() {
    TNetServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetNetServices(CNetServices* services) {
    State().installed = services;
}

std::uint32_t ScaleBySpeed(std::uint32_t ms) {
    return GetNetServices().ScaleBySpeed(ms);
}
