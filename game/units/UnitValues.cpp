// The unit base's values: attack, defence and damage taken, the change of
// kingdom, the carried resource and upgrades, and the synchronisation value.
#include "game/units/Unit.h"

#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"

#include <string>

namespace {

// Object flags of units.
constexpr std::uint32_t kObjInvulnerable = 0x200;

} // namespace

// ---- Combat values ----

std::uint32_t CWUnit::TakeDamage(std::uint16_t damageKind, std::uint16_t amount,
                                 TObjectHandle attackerHandle) {
    if (m_flags & kObjInvulnerable)
        return 1;
    std::uint32_t damage = amount;
    const CWVisualObject* attacker = attackerHandle ? GetObjectByHandle(attackerHandle) : nullptr;
    // The kingdom bonus needs an attacker that still exists and neither side dying. Handle 0, or a
    // handle whose object is gone, leaves the plain amount.
    if (attacker && !(attacker->GetFlags() & kObjDying) && !(m_flags & kObjDying)) {
        const std::uint32_t bonus = GetUnitKingdomRules(attacker->kingdom).attackBonusPercent;
        // The division drops the fraction: 10 damage with a bonus of 25 gives 10 + 2 = 12. The sum
        // is capped before it is narrowed to 16 bits; 60000 with a bonus of 20 makes 72000, which
        // would otherwise wrap to 6464.
        damage += damage * bonus / 100;
        if (damage > 0xFFFF)
            damage = 0xFFFF;
    }
    return CWKingdomObject::TakeDamage(damageKind, static_cast<std::uint16_t>(damage), attackerHandle) != 0
               ? 1
               : 0;
}

// The level counts in full for each movement kind; kind 1 adds half of it again, rounded up, in
// place of a kingdom bonus. With attack 10 and level 3 that makes 10 + 3 + 2 = 15. A kingdom
// without a record adds nothing.
std::uint32_t CWUnit::GetAttack() {
    const std::uint32_t experienceBonus = level;
    std::uint32_t value = attack + experienceBonus;
    const TKingdom* record = GetKingdom(kingdom);
    switch (movementKind) {
    case 0:
        value += record ? record->handAttackBonus : 0;
        break;
    case 1:
        value += (experienceBonus + 1) / 2;
        break;
    case 2:
    case 5:
        value += record ? record->rangeAttackBonus : 0;
        break;
    default:
        break;
    }
    return value;
}

// Adding divisor - 1 rounds the level's share up: level 3 gives 2 with divisor 2, but 1 with
// divisor 4. Level 0 gives 0 either way.
std::uint32_t CWUnit::GetDefence() {
    const std::uint32_t divisor = movementKind == 1 ? 4 : 2;
    std::uint32_t value = defence + (level + divisor - 1) / divisor;
    if (Query(kQueryInfantry, 0) != 0)
        if (const TKingdom* record = GetKingdom(kingdom))
            value += record->defenceBonus;
    return value;
}

std::uint32_t CWUnit::ChangeKingdom(std::uint8_t newKingdom) {
    const std::uint32_t changed = CWKingdomObject::ChangeKingdom(newKingdom);
    // The follow-up runs just for a change the base class accepted, and the check for defeated
    // players comes last, after the unit has reacted to its new kingdom.
    if (changed) {
        OnKingdomChanged();
        CheckDefeatedPlayers();
    }
    return changed;
}

void CWUnit::CopyStateFrom(const CWUnit& other) {
    target = other.target;
    attackerCount = other.attackerCount;
}

// ---- Resources and upgrades ----

std::uint32_t CWUnit::GetCarriedResource(std::uint8_t& type, std::uint16_t& amount) {
    // 255 lies outside the types 0 to 3 that DropCarriedResource accepts, and the answer 0 alone
    // already stops it.
    type = 255;
    amount = 0;
    return 0;
}

std::uint32_t CWUnit::SetCarriedResource(std::uint8_t, std::uint16_t, std::uint32_t) {
    return 0;
}

void CWUnit::DropCarriedResource(const char* name) {
    std::uint8_t type = 255;
    std::uint16_t amount = 0;
    if (!GetCarriedResource(type, amount) || amount == 0 || type > 3)
        return;
    std::int16_t x = tileX;
    std::int16_t y = tileY;
    // The search writes the cell it finds into x and y. Without a free cell no item is made.
    if (!FindFreeCell(TShortRect{}, 1, 10, x, y, tileX, tileY, type))
        return;
    tagResItemCreateData record{};
    CreateObjData(record, x, y, type, amount, 0);
    // A longer name is cut to the record's field, with its terminator kept.
    if (name && name[0])
        std::snprintf(record.name, sizeof record.name, "%s", name);
    CreateObject(kClassResItem, &record, kCreateScenarioObject);
}

void CWUnit::OnBoardingRequest(const TObjectHandle*, std::uint16_t) {}

std::uint32_t CWUnit::ApplyUpgrade() {
    return 1;
}

// ---- Synchronisation ----

std::uint32_t CWUnit::GetSyncChecksum() {
    // Pointers add the contents or the presence of their object, not the address, which would
    // differ between machines in the same game state. The sum wraps at 32 bits, so a wait
    // coordinate of -1 lowers it by 1.
    std::uint32_t sum = CWKingdomObject::GetSyncChecksum();
    sum += moves ? static_cast<std::uint32_t>(moves->x + moves->y) : 1u;
    sum += preIdleProgram ? preIdleProgram->Kind() : 0u;
    sum += destSlot ? static_cast<std::uint32_t>(destSlot->x + destSlot->y) : 0u;
    sum += disguise ? 1u : 0u;
    sum += group ? 1u : 0u;
    sum += target;
    sum += pathDepth;
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(waitY));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(waitX));
    sum += lastProgramPriority;
    sum += lastProgramKind;
    sum += attackerCount;
    sum += lastActionTime;
    sum += idleTime;
    return sum;
}
