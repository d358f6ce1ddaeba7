/*
 * Answers the computer players' questions about the session, from the installed object or else
 * from the base class itself. Both sit in one function-local static, built on first use, so they
 * are ready even for a call made during static initialisation.
 */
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

std::int32_t CAiSessionServices::EvaluateExpression(const char*) {
    return 0;
}

const char* CAiSessionServices::GetPlayerName(std::uint8_t) {
    return "";
}

CAiSessionServices& GetAiSessionServices() {
    TAiSessionState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetAiSessionServices(CAiSessionServices* services) {
    // Only the pointer is stored, so the object must outlive its installation.
    State().installed = services;
}
