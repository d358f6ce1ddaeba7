// The computer players for object-core tests: whether the AI manager exists
// and which kingdoms it plays are plain fields, every object's combat value
// is its attack + defence + level, and the reported changes and the reactions
// asked for are kept. It installs itself for its lifetime.
#pragma once

#include "game/objects/core/AiServices.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CFakeAi : public CAiServices {
public:
    struct TChange {
        CWVisualObject* object;
        std::int32_t oldValue;
        std::int32_t newValue;
    };

    CFakeAi();
    ~CFakeAi() override;

    bool HasAiManager() override { return managerExists; }
    bool HasComputerPlayer(std::uint8_t kingdom) override;
    std::int32_t GetCombatValue(const CWVisualObject& object) override;
    void OnCombatValueChange(CWVisualObject& object, std::int32_t oldValue) override;
    // Answers with `pickBetterTarget`, 0 when it is empty.
    int PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                         std::uintptr_t param) override;
    void OnUnitEvent(CWVisualObject& object) override;
    void OnBuildingEvent(CWVisualObject& object, std::uint32_t event) override;
    void OnTechnologyResearched(std::uint8_t kingdom) override { researches.push_back(kingdom); }
    std::uint8_t GetSyncHash() override { return syncHash; }
    void SetAiLevel(const char* word, std::uint8_t kingdom) override;
    void WriteSyncLog() override;
    // Kept in `reactions`; answer `considerTargetAnswer`.
    std::uint32_t ConsiderTarget(CWVisualObject& unit, CWVisualObject& target) override;
    std::uint32_t ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder) override;
    // Kept in `attackProgramRequests`; answers with `computerAttackProgram`,
    // null when it is empty.
    TProgram* MakeComputerAttackProgram(std::uint8_t kingdom, CWVisualObject& unit,
                                        CWVisualObject* target) override;
    // Kept in `moveRequests`; answers 1.
    std::uint32_t SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y,
                                     std::uint32_t distance, std::uint32_t ms) override;
    // Answer `targetForUnit` (null when empty); the units asked are kept.
    CWVisualObject* FindTargetForUnit(CWVisualObject& unit) override;
    // Kept in `subAiRuns`; answers `subAiAnswer`.
    std::uint32_t RunUnitSubAi(CWVisualObject& unit) override;

    struct TBuildingEvent {
        CWVisualObject* object;
        std::uint32_t event;
    };
    // One ConsiderTarget (scan false) or ScanUnitSurroundings (scan true).
    struct TReaction {
        bool scan;
        CWVisualObject* object;
        CWVisualObject* target;
        bool operator==(const TReaction&) const = default;
    };
    struct TAttackProgramRequest {
        std::uint8_t kingdom;
        CWVisualObject* unit;
        CWVisualObject* target;
    };

    bool managerExists = false;
    std::uint8_t syncHash = 0;
    struct TAiLevel {
        std::string word;
        std::uint8_t kingdom;
    };
    std::vector<TAiLevel> aiLevels; // SetAiLevel calls, in order
    int syncLogWrites = 0;
    std::set<std::uint8_t> computerPlayers;
    std::vector<TChange> changes;
    std::vector<CWVisualObject*> unitEvents;    // OnUnitEvent calls, in order
    std::vector<TBuildingEvent> buildingEvents; // OnBuildingEvent calls, in order
    std::vector<std::uint8_t> researches;       // OnTechnologyResearched calls, in order
    std::function<int(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param)>
        pickBetterTarget;
    std::vector<TReaction> reactions; // in order
    std::uint32_t considerTargetAnswer = 0;
    std::vector<TAttackProgramRequest> attackProgramRequests;
    std::function<TProgram*(std::uint8_t kingdom, CWVisualObject& unit, CWVisualObject* target)>
        computerAttackProgram;
    struct TMoveRequest {
        CWVisualObject* unit;
        std::int16_t x;
        std::int16_t y;
        std::uint32_t distance;
        std::uint32_t ms;
    };
    std::vector<TMoveRequest> moveRequests; // SetUnitMoveProgram calls, in order
    std::function<CWVisualObject*(CWVisualObject& unit)> targetForUnit;
    std::vector<CWVisualObject*> targetRequests;
    std::vector<CWVisualObject*> subAiRuns;
    std::uint32_t subAiAnswer = 0;
};
