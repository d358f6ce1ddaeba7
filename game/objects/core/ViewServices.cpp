#include "game/objects/core/ViewServices.h"

namespace {

struct TViewServicesState {
    CViewServices defaults;
    CViewServices* installed = nullptr;
};

TViewServicesState& State() {
    static TViewServicesState state;
    return state;
}

} // namespace

CViewServices::~CViewServices() = default;

void CViewServices::SetGameScreenClock(std::uint32_t) {}

void CViewServices::RedrawMainView() {}

CViewServices& GetViewServices() {
    TViewServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetViewServices(CViewServices* services) {
    State().installed = services;
}
