#include "game/ai/AiSessionServices.h"

#include "game/objects/object/Kingdoms.h"

namespace {

struct TAiSessionState {
    CAiSessionServices defaults;
    CAiSessionServices* installed = nullptr;
};

TAiSessionState& State() {
    static TAiSessionState state;
    return state;
}

} // namespace

CAiSessionServices::~CAiSessionServices() = default;

bool CAiSessionServices::IsPlayerInUse(std::uint8_t player) {
    return GetKingdom(player) != nullptr;
}

std::uint8_t CAiSessionServices::GetDifficulty() {
    return 1;
}

bool CAiSessionServices::IsNetworkGame() {
    return false;
}

CAiSessionServices& GetAiSessionServices() {
    TAiSessionState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetAiSessionServices(CAiSessionServices* services) {
    State().installed = services;
}
