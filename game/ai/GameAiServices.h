// The computer players' side of the object core's AI seam: the hooks of the
// object, unit and building code go to the AI manager, the combat value is
// the AI's, and the command executor's level words and sync hash are the
// manager's. InstallAiServices puts it in place for the program.
#pragma once

#include "game/objects/core/AiServices.h"

class CGameAiServices final : public CAiServices {
public:
    bool HasAiManager() override;
    bool HasComputerPlayer(std::uint8_t kingdom) override;
    std::int32_t GetCombatValue(const CWVisualObject& object) override;
    void OnCombatValueChange(CWVisualObject& object, std::int32_t oldValue) override;
    void OnUnitEvent(CWVisualObject& object) override;
    void OnBuildingEvent(CWVisualObject& object, std::uint32_t event) override;
    void OnTechnologyResearched(std::uint8_t kingdom) override;
    void OnObjectKilled(CWVisualObject& victim, CWVisualObject* killer) override;
    std::uint8_t GetSyncHash() override;
    void SetAiLevel(const char* word, std::uint8_t kingdom) override;
    int ChatSetAiLevel(const char* line) override;
    void WriteSyncLog() override;
    void OnUnitCreated(CWVisualObject& unit) override;
    void OnPeonProgramChanged(CWVisualObject& peon) override;
    void OnUnitBlockChanged(CWVisualObject& unit, const TMapBlock* from, const TMapBlock* to) override;
    void OnUnitDestination(CWVisualObject& unit, const TMapBlock* block) override;

    // ---- The unit-level AI ----
    int PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                         std::uintptr_t param) override;
    std::uint32_t ConsiderTarget(CWVisualObject& unit, CWVisualObject& target) override;
    std::uint32_t EngageTarget(CWVisualObject& unit, CWVisualObject& target) override;
    std::uint32_t ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder) override;
    TProgram* MakeComputerAttackProgram(std::uint8_t kingdom, CWVisualObject& unit,
                                        CWVisualObject* target) override;
    CWVisualObject* FindTargetForUnit(CWVisualObject& unit) override;
    std::uint32_t RunUnitSubAi(CWVisualObject& unit) override;
    std::uint32_t MarkBlockingWalls(CWVisualObject& unit, const TPathRequest& request, bool found) override;
    std::uint32_t SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y,
                                     std::uint32_t distance, std::uint32_t ms) override;
};

// Installs the computer players' services (the AI seam of the object core)
// for the program's lifetime.
void InstallAiServices();
// Whether the installed AI seam is this one.
bool AreAiServicesInstalled();
