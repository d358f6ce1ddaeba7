#include "game/session/AiLink.h"

#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "game/ai/AiManager.h"
#include "game/ai/CompiledAiScript.h"
#include "game/ai/AiSave.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/GameAiServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/PathFinder.h"
#include "game/session/ClientSync.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScriptExpression.h"

#include <cstring>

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

namespace {

// A script reference whose first byte is this names a compiled script.
constexpr std::uint8_t kCompiledAiScriptMarker = 1;

// Each computer kingdom of a new game plays the compiled form of its script
// (the one whose byte sum the network start compares): the script is
// compiled once here and handed to the kingdom, whose AI loads it, and loads
// it again for a level word, without reading the script file again. A script
// that does not compile keeps its name, so that the AI's own load reports it.
void HandComputerKingdomsTheirScripts() {
    const TGameSettings& settings = GetGameSettings();
    for (std::uint8_t k = 1; k <= 8; ++k) {
        const tagPlayerSetup* setup = GetPlayerSetup(k);
        TKingdom* record = GetKingdom(k);
        if (!setup || !setup->inUse || !record || (record->aiFlags & 3) == 0 ||
            static_cast<std::uint8_t>(record->aiScript[0]) == kCompiledAiScriptMarker)
            continue;
        char name[sizeof record->aiScript + 1] = {};
        std::memcpy(name, record->aiScript, sizeof record->aiScript);
        const char* script = KingdomScriptName(name, settings.gameType, settings.gameSetup);
        BYTE* container = nullptr;
        DWORD length = 0;
        try {
            if (CompileAiScript(script, &container, &length) == nullptr && container)
                SetKingdomCompiledScript(k, container, length);
        } catch (const CFatalError&) {
        }
        FreeMemory(container);
    }
}

} // namespace

void CGameSessionModules::LoadAiState() {
    // A saved game brings its AI manager with it.
    const bool fromSave = TheAiManager() != nullptr;
    if (!fromSave)
        HandComputerKingdomsTheirScripts();
    ::LoadAiState(fromSave);
}

void CGameSessionModules::DeleteAiForPlayer(std::uint8_t player) {
    ::DeleteAiForPlayer(player);
}

void CGameSessionModules::WriteAiStatistics() {
    DumpAiStatistics();
}
