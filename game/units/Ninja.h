// The ninja and the spy: the units that work unseen. The ninja cloaks itself,
// the spy wears a disguise; both murder on order and, while they idle,
// unmask the disguised enemies around them at a price (the ninja's manna,
// the spy's disguise value).
//
// Ninja save record, after the unit's: jumping (u32), cloaked (u32), jump
// frame (u16). The spy saves nothing of its own.
#pragma once

#include "game/units/Creatures.h"
#include "game/units/UnitQueries.h"

#include "game/units/Unit.h"

#include <cstdint>

// What one unmasking costs and takes off the unmasked unit's disguise.
constexpr std::uint16_t kUnmaskCost = 50;
// The idle time that an unmasking adds.
constexpr std::uint32_t kUnmaskIdleMs = 2000;

// The step of the command "Murder" (91): a victim that is gone or dying ends
// the command (1); one out of reach sends the murderer after it again (2);
// one in reach dies at once, killed by the murderer (1).
std::uint16_t MurderStep(CWUnit& murderer);

// Kind 13.
class CWNinja : public CWUnit {
public:
    CWNinja();

    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10011 answers 1; the information panel shows the manna with the image
    // "powericon".
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "ninja_cloaked" while cloaked and the unit's menu would be its class's;
    // otherwise the unit's.
    tagMenuDef* GetObjectMenuDef() override;
    // The cloak (9) marks the ninja cloaked unless it is in state 0x200;
    // ending it uncloaks.
    void StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) override;
    void EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t parameter) override;
    // A computer player's ninja that sets out on a Move of mode 2 with more
    // than 89 manna casts the cloak on itself first; then the unit's check.
    std::int32_t ExecuteStep() override;
    // The unit's idle step, then the unmasking of disguised enemies around
    // it while its manna lasts.
    std::uint16_t IdleStep(std::uint32_t& delay) override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;
    // The ground path, across at most two wall or obstacle cells in a row.
    std::uint32_t FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                               std::uint16_t& outDepth, std::uint32_t flags) override;
    // Wall or obstacle cells next on the path are jumped over ("a_ninja_jump",
    // jumping set) onto the free cell behind them; more than two in a row, or
    // a path that ends on one, make the ninja stand and search a new path.
    std::uint32_t MoveStep() override;

    std::uint32_t jumping = 0;
    std::uint32_t cloaked = 0;
    std::uint16_t jumpFrame = 0;
};

// Kind 14.
class CWSpy : public TTableUnit<kKindSpy, CWUnit> {
public:
    CWSpy();

    // The unit's Init; then (unless placed for display) the spy takes a
    // disguise of its own kingdom, level, experience, name and title, value
    // 100.
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The unit's; the disguise takes the new level and experience.
    void AddExperience(std::uint32_t amount, std::uint32_t share) override;
    // The unit's idle step, then the unmasking of the enemies around it that
    // pose as its kingdom, while its disguise value lasts.
    std::uint16_t IdleStep(std::uint32_t& delay) override;
};

// The ninja's step-cost rule: the ground rule, except that a wall or
// obstacle cell (cell bits 0x100400) may be crossed, at most two in a row.
int NinjaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);

// Unmasks the disguised enemies of `unit` within its race's fog range (those
// posing as the kingdom `posingAs` when it is not 0), while `budget` holds
// the cost of one: each gets the
// program "reveal_self", loses kUnmaskCost of its disguise value (down to
// 0) and the budget loses kUnmaskCost. Answers how many were unmasked; the
// unit's idle time grows by kUnmaskIdleMs when any was.
std::uint32_t UnmaskDisguisedAround(CWUnit& unit, std::uint8_t posingAs, std::uint16_t& budget);
