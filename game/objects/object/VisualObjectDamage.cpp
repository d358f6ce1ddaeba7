// The root game object's damage, healing, death and capture: what every
// object class takes that units and buildings do not override.
#include "game/objects/object/VisualObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ContainedWalk.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"

namespace {

// Damage of this kind goes past the armour in full.
constexpr std::uint16_t kDamageIgnoresArmour = 3;
// Spell effect 14 makes the object invulnerable and stops its healing.
constexpr std::uint32_t kInvulnerableEffect = 1u << 14;
// Score reasons of a kill: a building, anything else.
constexpr std::uint32_t kScoreBuildingKilled = 1;
constexpr std::uint32_t kScoreObjectKilled = 2;

} // namespace

std::uint32_t CWVisualObject::TakeDamage(std::uint16_t damageKind, std::uint16_t amount,
                                         TObjectHandle attacker) {
    // A kind outside the eight of the damage table has no factors: it does
    // nothing rather than read past the table.
    if ((m_flags & kObjDying) || amount == 0 || (spellEffects & kInvulnerableEffect) ||
        damageKind >= kDamageKinds)
        return 0;

    // Armour: amount² / (defence + amount), in unsigned 32 bits, where the
    // square of any 16-bit amount fits. The divisor wraps to 0 only for a
    // defence near 2³², whose answer is the smallest damage.
    std::uint32_t dealt = amount;
    if (damageKind != kDamageIgnoresArmour) {
        const std::uint32_t divisor = GetDefence() + dealt;
        dealt = divisor != 0 ? dealt * dealt / divisor : 0;
        if (dealt == 0)
            dealt = 1;
    }

    // The race part's factors: the share the object takes itself and the
    // share passed on to the objects inside. Without a race part it takes
    // everything and passes nothing on.
    std::uint32_t own = dealt;
    std::uint32_t passed = 0;
    if (raceDef) {
        own = dealt * raceDef->damage[damageKind][0] / 100;
        passed = dealt * raceDef->damage[damageKind][1] / 100;
    }

    if (passed != 0 && containedObjects && containedObjects->GetCount() != 0) {
        std::uint32_t share = passed / containedObjects->GetCount();
        if (share == 0)
            share = 1;
        const auto shareAmount = static_cast<std::uint16_t>(share > 0xFFFF ? 0xFFFF : share);
        CContainedWalk walk(*this);
        while (CWVisualObject* inside = walk.Next())
            inside->TakeDamage(damageKind, shareAmount, attacker);
        // An object inside may have taken its holder with it.
        if (!walk.HolderExists())
            return 0;
    }

    if (own < health) {
        health = static_cast<std::uint16_t>(health - own);
        OnStateChanged(0);
        return 1;
    }

    // Killed.
    if (m_flags & kObjInside) {
        CAiServices& ai = GetAiServices();
        if (ai.HasAiManager())
            ai.OnUnitEvent(*this);
        DestroyObject(this, 0);
        return 0;
    }
    if (!(m_flags & kObjDying)) {
        CAiServices& ai = GetAiServices();
        if (ai.HasAiManager())
            ai.OnObjectKilled(*this, attacker != 0 ? GetObjectByHandle(attacker) : nullptr);
        PostProgram(MakeDieProgram(attacker), kProgramPriorityDie);
        SetFlags(kObjDying);
        if (const CWVisualObject* killer = attacker != 0 ? GetObjectByHandle(attacker) : nullptr)
            AddPlayerScore(killer->kingdom,
                           (m_flags & kObjBuilding) ? kScoreBuildingKilled : kScoreObjectKilled, 0);
    }
    health = 0;
    return 0;
}

std::uint32_t CWVisualObject::Heal(std::uint16_t amount) {
    if (health >= maxHealth || (spellEffects & kInvulnerableEffect))
        return 0;
    const std::uint32_t healed = static_cast<std::uint32_t>(health) + amount;
    health = healed < maxHealth ? static_cast<std::uint16_t>(healed) : maxHealth;
    OnStateChanged(0);
    return health < maxHealth ? 1 : 0;
}

void CWVisualObject::DestroySelf(TObjectHandle killer) {
    const TObjectHandle self = m_handle;
    if (CWVisualObject* by = killer != 0 ? GetObjectByHandle(killer) : nullptr) {
        by->OnVictimKilled(m_handle);
        if (!IsStillObject(self, this))
            return;
    }
    health = 0;
    if (m_flags & kObjSelected) {
        GetViewServices().DeselectObject(*this);
        OnStateChanged(1);
    }
    SetFlags(kObjDying);
    ClearFlags(kObjSelectable);
    DestroyObject(this, 0);
}

void CWVisualObject::OnVictimKilled(TObjectHandle victim) {
    if ((m_flags & kObjDying) || victim == 0 || !GetObjectByHandle(victim))
        return;
    AddExperience(1, 1);
    OnStateChanged(0);
}

void CWVisualObject::SetMaxHealth(std::uint16_t value) {
    maxHealth = value;
    OnStateChanged(0);
}

void CWVisualObject::JoinKingdomOf(CWVisualObject* other) {
    if (other)
        ChangeKingdom(other->kingdom);
}

std::uint32_t CWVisualObject::ReduceCapturePoints(std::int16_t amount, CWVisualObject* capturer) {
    if (static_cast<std::int32_t>(capturePoints) > amount) {
        // A negative amount gives points back, up to the field's limit.
        const std::int32_t left = static_cast<std::int32_t>(capturePoints) - amount;
        capturePoints = static_cast<std::uint16_t>(left > 0xFFFF ? 0xFFFF : left);
        OnStateChanged(0);
        return 1;
    }
    capturePoints = 0;
    JoinKingdomOf(capturer);
    return 0;
}
