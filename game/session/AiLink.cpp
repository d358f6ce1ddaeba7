#include "game/session/AiLink.h"

#include "game/ai/AiManager.h"
#include "game/ai/AiSave.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/GameAiServices.h"
#include "game/objects/path/PathFinder.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScriptExpression.h"

namespace {

class CSessionAiServices final : public CAiSessionServices {
public:
    bool IsPlayerInUse(std::uint8_t player) override {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        return setup && setup->inUse;
    }
    std::uint8_t GetDifficulty() override { return GetGameSessionState().difficulty; }
    bool IsNetworkGame() override { return ::IsNetworkGame(); }
    std::int32_t EvaluateExpression(const char* text) override { return ::EvaluateExpression(text, nullptr); }
    const char* GetPlayerName(std::uint8_t player) override {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        return setup ? setup->name : "";
    }
};

CSessionAiServices g_sessionAiServices;

} // namespace

void InstallComputerPlayers() {
    InstallAiServices();
    RegisterAiSaveTypes();
    SetAiSessionServices(&g_sessionAiServices);
    InitAiClassNames();
}

void RemoveComputerPlayers() {
    DumpAiStatistics();
    SetAiServices(nullptr);
    SetAiStepCostRule(nullptr);
    SetAiSessionServices(nullptr);
}

// The session's modules start and end the computer players with the game.

void CGameSessionModules::LoadAiState() {
    // A saved game brings its AI manager with it.
    ::LoadAiState(TheAiManager() != nullptr);
}

void CGameSessionModules::DeleteAiForPlayer(std::uint8_t player) {
    ::DeleteAiForPlayer(player);
}

void CGameSessionModules::WriteAiStatistics() {
    DumpAiStatistics();
}
