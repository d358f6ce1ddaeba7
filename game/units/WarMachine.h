// CWWarMachine: the base of the siege engines (catapult, heavy catapult,
// ballista). A war machine is a 2 x 2 unit that attacks on its own, fires
// one shot per refire time (the length of its race's attack animation),
// starts an attack at once and gains no experience. What it fires is the
// concrete class's Launch.
//
// Save record, after the unit's: the refire time (u32).
#pragma once

#include "game/units/Unit.h"

#include <cstdint>

constexpr std::uint32_t kWarMachineRefireTime = 3000;
// The movement kind (the root's byte after the sight radius) of a war
// machine's attack.
constexpr std::uint8_t kWarMachineMovementKind = 2;

class CWWarMachine : public CWUnit {
public:
    CWWarMachine();

    // The unit's Init; then the refire time becomes the cycle time of the
    // race's first attack animation (it stays without one).
    std::uint32_t Init(tagObjCreateData* createData) override;
    // 10009 and 10015 answer 1; the rest as the unit.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "Attack": the unit's check, whose results 1 and 2 stand; any other
    // answer starts the attack at once (0). Other commands as the unit.
    std::int32_t ExecuteStep() override;
    void AddExperience(std::uint32_t amount, std::uint32_t share) override;
    // The refire time.
    std::uint32_t GetAttackDuration() override;
    // Never a missing target, one in state 0x4000 or one off the ground
    // layer; else the root's test, always with the range.
    bool CanAttack(CWVisualObject* target, std::uint32_t checkRange) override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;
    // Launch; then, unless hidden, the picture goes back to its rest frame.
    void StrikeTarget(CWVisualObject* target) override;

    // ---- Its own operation ----

    // Fires the machine's missile at the target; nothing here.
    virtual void Launch(CWVisualObject* target);

    std::uint32_t refireTime = kWarMachineRefireTime;
};
