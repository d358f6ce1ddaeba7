// The computer players for object-core tests: whether the AI manager exists
// and which kingdoms it plays are plain fields, every object's combat value
// is its attack + defence + level, and the reported changes are kept. It
// installs itself for its lifetime.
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
    std::uint8_t GetSyncHash() override { return syncHash; }
    void SetAiLevel(const char* word, std::uint8_t kingdom) override;
    void WriteSyncLog() override;

    struct TBuildingEvent {
        CWVisualObject* object;
        std::uint32_t event;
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
    std::function<int(CWVisualObject* best, CWVisualObject* candidate, int* stop, std::uintptr_t param)>
        pickBetterTarget;
};
