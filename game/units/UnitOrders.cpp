// The unit's orders: the program that an order of a player starts, the
// preparation of a program command when the program enters it, experience
// with its kingdom-wide sharing, the spells a unit has learned into a menu of
// its own, and the information panel.
#include "game/units/Unit.h"
#include "game/units/Spells.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/gamedata/DefLookups.h"

#include <cstdio>
#include <vector>

namespace {

// A target entry of an order: bit 31 names an object by the handle in the
// low 16 bits; otherwise a map cell, x in the low and y in the high half.
constexpr std::uint32_t kTargetIsObject = 0x80000000u;

// Order commands without a name in the command table of the programs.
constexpr std::uint16_t kCmdGuard = 71;
constexpr std::uint16_t kCmdCloak = 92;
constexpr std::uint16_t kCmdAttackType = 120;
constexpr std::uint16_t kCmdUncloak = 129;
constexpr std::uint16_t kCmdItemUseInstant = 130;
constexpr std::uint8_t kSpellCloak = 9;
constexpr std::uint16_t kPriestClass = 18;

constexpr std::uint32_t kObjPlayerOrdered = kObjKeptOnStop; // 0x10000000
constexpr std::uint32_t kObjElite = kObjNamed;              // 0x4000000
constexpr std::uint32_t kObjNoDeathState = 0x8008;          // cleared when the unit dies

constexpr std::uint8_t kSpellHypnotize = 13;
constexpr std::uint16_t kClassSpy = 14;
constexpr std::uint16_t kEliteLevel = 12;
constexpr std::int32_t kSharedPointsPerBonus = 20;
constexpr std::uint16_t kImpersonateValue = 60;
constexpr std::uint32_t kDyingOrNoReaction = 0x400002;

constexpr std::uint32_t kIdleDelay = 1500;

// Closed while the kingdom-wide share of experience hands out its points, so
// that those points raise no per-level health.
bool g_sharingGuardClosed = false;

bool HasEffect(const CWVisualObject& object, std::uint8_t effect) {
    return (object.spellEffects & (1u << effect)) != 0;
}

struct TOrderTarget {
    bool isObject = false;
    TObjectHandle handle = 0;
    CWVisualObject* object = nullptr; // null for a point or a dead handle
    std::int16_t x = 0;               // the cell of the point or of the object
    std::int16_t y = 0;
};

// The first item (an object that needs a pass) that the unit carries; null
// when it carries none.
CWVisualObject* FirstCarriedItem(const CWVisualObject& unit) {
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = unit.FirstContained(it); object; object = unit.NextContained(it))
        if (object->GetFlags() & kObjNeedsPass)
            return object;
    return nullptr;
}

TOrderTarget DecodeTarget(std::uint32_t entry) {
    TOrderTarget target;
    if (entry & kTargetIsObject) {
        target.isObject = true;
        target.handle = static_cast<TObjectHandle>(entry & 0xFFFF);
        target.object = target.handle ? GetObjectByHandle(target.handle) : nullptr;
        if (target.object && (target.object->GetFlags() & kObjDying))
            target.object = nullptr;
        if (target.object) {
            target.x = target.object->tileX;
            target.y = target.object->tileY;
        }
        return target;
    }
    target.x = static_cast<std::int16_t>(entry & 0xFFFF);
    target.y = static_cast<std::int16_t>(entry >> 16);
    return target;
}

// A program of `kind` with `perTarget` commands for each usable target
// (objects only when `objectsOnly`), filled by `fill(program, first index,
// next pair's index, target)`. Null when no target is usable.
template <typename Fill>
TProgram* MakeTargetListProgram(std::uint16_t kind, std::uint16_t perTarget, const std::uint32_t* entries,
                                std::uint32_t count, bool objectsOnly, Fill fill) {
    std::vector<TOrderTarget> targets;
    for (std::uint32_t i = 0; i < count; ++i) {
        TOrderTarget target = DecodeTarget(entries[i]);
        if (target.isObject ? target.object != nullptr : !objectsOnly)
            targets.push_back(target);
    }
    const std::uint32_t most = kMaxProgramCmds / perTarget;
    if (targets.size() > most)
        targets.resize(most);
    if (targets.empty())
        return nullptr;
    TProgram* program = NewProgram(kind, static_cast<std::uint16_t>(perTarget * targets.size()));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto at = static_cast<std::uint16_t>(1 + perTarget * i);
        const auto next = static_cast<std::uint16_t>(i + 1 < targets.size() ? at + perTarget : 0);
        fill(program, at, next, targets[i]);
    }
    program->SetCurrent(0);
    return program;
}

// Aims a Move command at a target: the object's handle, or the point as a
// one-cell rectangle.
void AimMove(TProgramCmd* move, const TOrderTarget& target) {
    if (target.object) {
        move->SetCell(target.x, target.y);
        move->SetB(target.handle);
    } else {
        move->SetCell(target.x, target.y);
        move->SetB(0);
    }
}

// Whether the local player counts the disguise kingdom as a friend.
bool LocalSeesDisguise(std::uint8_t disguiseKingdom) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    return local == disguiseKingdom || TestDiplomacy(local, disguiseKingdom, kDiploAlly) != 0;
}

// The handles of a kingdom's live units, in list order (collected first, so
// that what the units do meanwhile cannot disturb the walk).
std::vector<TObjectHandle> KingdomUnitHandles(std::uint8_t kingdom) {
    std::vector<TObjectHandle> handles;
    const ObjList* units = GetKingdomUnits(kingdom);
    if (!units)
        return handles;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* unit = units->First(it); unit; unit = units->Next(it))
        handles.push_back(unit->GetHandle());
    return handles;
}

} // namespace

std::uint32_t GetAnimationLength(const tagDrawDef* drawDef) {
    if (!drawDef)
        return 100;
    if (drawDef->pMoves && drawDef->pMoves->total > 0)
        return static_cast<std::uint32_t>(drawDef->pMoves->total);
    if (drawDef->fps != 0)
        return static_cast<std::uint32_t>(drawDef->cols > 0 ? drawDef->cols : 1) * 1000u / drawDef->fps;
    return 100;
}

bool IsComputerPlayerUnit(const CWVisualObject& unit) {
    CAiServices& ai = GetAiServices();
    return ai.HasAiManager() && ai.HasComputerPlayer(unit.kingdom);
}

// ---- Orders ----

void CWUnit::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    FreeObjectProgram(&preIdleProgram);
    SetFlags(kObjPlayerOrdered);
    UnhookAll();

    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    const std::uint32_t count = entries ? order->argCount : 0;
    const TOrderTarget first = count ? DecodeTarget(entries[0]) : TOrderTarget{};
    const std::uint16_t command = FindProgramName(order->action);
    TProgram* made = nullptr;
    std::uint16_t priority = 0;

    switch (command) {
    case kCmdMove:
    case kCmdMoveAdvance:
    case kCmdMoveSneak: {
        const std::uint32_t mode = command == kCmdMoveAdvance ? 2 : command == kCmdMoveSneak ? 1 : 0;
        if (count == 1) {
            if (!first.isObject || first.object)
                made = MakeMoveProgram(first.x, first.y, first.object ? first.handle : 0, mode, 0);
        } else if (count > 1) {
            made = MakeTargetListProgram(
                kProgMove, 1, entries, count, false,
                [mode](TProgram* p, std::uint16_t at, std::uint16_t next, const TOrderTarget& target) {
                    TProgramCmd* move = SetProgramCmd(p, at, kCmdMove, next, next, at, at);
                    AimMove(move, target);
                    move->SetC(mode);
                });
        }
        break;
    }
    case kCmdAttack:
        if (count == 1) {
            made = MakeAttackProgram(first.object);
        } else if (count > 1) {
            const std::uint32_t range = GetAttackRange();
            made = MakeTargetListProgram(
                kProgAttack, 2, entries, count, true,
                [range](TProgram* p, std::uint16_t at, std::uint16_t next, const TOrderTarget& target) {
                    const auto strike = static_cast<std::uint16_t>(at + 1);
                    TProgramCmd* move = SetProgramCmd(p, at, kCmdMove, strike, next, at, at);
                    AimMove(move, target);
                    move->SetA(range);
                    SetProgramCmd(p, strike, kCmdAttack, next, next, strike, strike)->SetB(target.handle);
                });
        }
        break;
    case kCmdItemDrop:
    case kCmdItemUse:
        if (count >= 2) {
            // The second word holds the carrier (high half) and the object
            // under the point (low half, 0 for none); the third names the
            // item. Without it the first item the unit carries is meant.
            const auto aimed = static_cast<TObjectHandle>(entries[1] & 0xFFFF);
            CWVisualObject* aimedObject = aimed ? GetObjectByHandle(aimed) : nullptr;
            const TObjectHandle aimedHandle = aimedObject && aimedObject != this ? aimed : 0;
            TObjectHandle itemHandle = 0;
            if (count >= 3) {
                const TOrderTarget item = DecodeTarget(entries[2]);
                itemHandle = item.object ? item.handle : 0;
            } else if (CWVisualObject* carried = FirstCarriedItem(*this)) {
                itemHandle = carried->GetHandle();
            }
            if (command == kCmdItemDrop)
                made = MakeDropItemProgram(first.x, first.y, aimedHandle, itemHandle);
            else
                made = MakeUseItemProgram(first.x, first.y, aimedHandle, itemHandle);
            priority = kProgramPriorityDefault;
        }
        break;
    case kCmdCapture:
        if (count == 1) {
            made = MakeCaptureProgram(first.object);
        } else if (count > 1) {
            made = MakeTargetListProgram(
                kProgCapture, 2, entries, count, true,
                [](TProgram* p, std::uint16_t at, std::uint16_t next, const TOrderTarget& target) {
                    const auto capture = static_cast<std::uint16_t>(at + 1);
                    AimMove(SetProgramCmd(p, at, kCmdMove, capture, next, at, at), target);
                    SetProgramCmd(p, capture, kCmdCapture, next, next, capture, capture)->SetB(target.handle);
                });
        }
        break;
    case kCmdPatrol:
        if (count >= 1) {
            std::vector<TShortPoint> points;
            const std::uint32_t most = count < 0xFFFF ? count : 0xFFFF;
            for (std::uint32_t i = 0; i < most; ++i) {
                const TOrderTarget target = DecodeTarget(entries[i]);
                points.push_back(TShortPoint{target.x, target.y});
            }
            made = MakePatrolProgram(tileX, tileY, static_cast<std::uint16_t>(points.size()), points.data());
        }
        break;
    case kCmdUpgrade: {
        const char* name = order->className[0] ? order->className : order->name;
        if (const TObjectDef* upgrade = FindObjectDef(name, kingdom))
            made = MakeUpgradeProgram(upgrade->classId);
        break;
    }
    case kCmdSpell:
        // The entries are the spell number and its target.
        if (count >= 2) {
            const int spell = static_cast<int>(entries[0] & 0xFFFF);
            const TOrderTarget target = DecodeTarget(entries[1]);
            if (!target.isObject)
                made = MakeCastSpellProgram(spell, target.x, target.y, 0, kingdom);
            // The heal and teach programs begin with the priest's own search
            // for a patient or a pupil, which no other caster makes: another
            // caster aims the spell at the object it was given.
            else if (target.object && spell == 2 && GetClassId() == kPriestClass)
                made = MakeHealProgram(this, target.handle);
            else if (target.object && spell == 18 && GetClassId() == kPriestClass)
                made = MakeTrainProgram(this, target.handle);
            else if (target.object)
                made = MakeCastSpellProgram(spell, 0, 0, target.handle, kingdom);
            // The walk ends within this caster's own range (the heal's is its
            // kingdom's), where the spell then reaches.
            if (made && made->Kind() == kProgCastSpell && made->Cmd(1) && made->Cmd(1)->Id() == kCmdMove)
                made->Cmd(1)->SetA(GetSpellRange(spell, this));
        }
        break;
    case kCmdUnload:
        if (count >= 1)
            made = MakeUnloadUnitsProgram(first.x, first.y);
        break;
    case kCmdEnterHolder:
        // Boarding: the unit goes aboard the ship (or into the holder) named;
        // several ships: the first one that is still there.
        for (std::uint32_t i = 0; i < count && !made; ++i) {
            const TOrderTarget holder = DecodeTarget(entries[i]);
            if (holder.object && holder.object != this)
                made = holder.object->layer != 1 ? MakeEnterShipProgram(holder.object)
                                                 : MakeEnterHolderProgram(holder.object);
        }
        break;
    case kCmdPickItem:
    case kCmdPickItemInstant:
        if (first.object)
            made = MakePickItemProgram(first.x, first.y, command == kCmdPickItemInstant ? 1 : 0);
        break;
    case kCmdGuard:
        Guard(const_cast<std::uint32_t*>(entries), count);
        return;
    case kCmdExplore:
        if (count >= 1) {
            made = MakeExploreProgram(first.x, first.y);
            priority = kProgramPriorityDefault;
        }
        break;
    case kCmdMurder:
        if (first.object)
            made = MakeMurderProgram(first.handle, GetAttackRange());
        break;
    case kCmdCloak:
        if (CastCloakOnSelf() != 1)
            ShowObjectMessage(GetString("viewmsg", "notpower", 0), 0);
        return;
    case kCmdImpersonate:
        if (first.object)
            made = MakeImpersonateProgram(first.handle);
        break;
    case kCmdRevealSelf:
        made = MakeRevealSelfProgram();
        break;
    case kCmdAttackGround:
        if (count >= 1)
            made = MakeAttackGroundProgram(GetAttackRange(), first.x, first.y);
        break;
    case kCmdAttackType:
        if (first.object)
            made = ::MakeAttackProgram(first.object, GetAttackRange(), 0, first.object->GetClassId());
        break;
    case kCmdHoldSteady:
        made = MakeHoldSteadyProgram();
        priority = kProgramPriorityDefault;
        break;
    case kCmdUncloak:
        EndSpellEffect(kSpellCloak, 1, 0);
        return;
    case kCmdItemUseInstant:
        // The item's own class knows how it is used at once.
        if (first.object && (first.object->GetFlags() & kObjNeedsPass))
            first.object->UsePower(order);
        return;
    default:
        CWKingdomObject::UsePower(order);
        return;
    }
    if (made)
        SetProgram(made, priority);
}

// The Guard order: the unit hooks itself to the objects it guards, the
// primary one last so that it leads its hookedTo list, and goes back to its
// default behaviour (which follows the primary one).
void CWUnit::Guard(std::uint32_t* entries, std::uint32_t count) {
    if (count == 0)
        return;
    if (!(entries[0] & kTargetIsObject) && (entries[0] >> 16) != 0) {
        // A single guarded object named by the high half.
        if (CWVisualObject* guarded = GetObjectByHandle(static_cast<TObjectHandle>(entries[0] >> 16))) {
            guarded->AddHookedBy(this);
            HookTo(guarded);
        }
    } else {
        // The units of a group take the order one after the other: a counter
        // in bits 16-30 of the first entry spreads them over the objects in
        // turn.
        std::uint32_t primary = 0;
        if (count > 1) {
            const std::uint32_t counter = (entries[0] >> 16) & 0x7FFF;
            primary = counter % count;
            entries[0] = (entries[0] & (kTargetIsObject | 0xFFFF)) | (((counter + 1) & 0x7FFF) << 16);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i == primary)
                continue;
            if (CWVisualObject* other = DecodeTarget(entries[i]).object) {
                other->AddHookedBy(this);
                HookTo(other);
            }
        }
        if (CWVisualObject* guarded = DecodeTarget(entries[primary]).object) {
            guarded->AddHookedBy(this);
            HookTo(guarded);
        }
    }
    if (program)
        program->SetPriority(kProgramPriorityIdle);
    SetProgram(MakeDefaultProgram(0), 0);
}

// ---- Beginning a command ----

std::int32_t CWUnit::ExecuteStep() {
    if (!currentCmd || !program)
        return CWKingdomObject::ExecuteStep();
    switch (currentCmd->Id()) {
    case kCmdDie:
        return BeginDie();
    case kCmdIdle:
        return BeginIdle();
    case kCmdSpell:
        return BeginSpell();
    case kCmdCloak:
        return CastCloakOnSelf() == 1 ? 1 : 2;
    case kCmdImpersonate:
        return BeginImpersonate();
    case kCmdMove:
        // The walk animation; the first step plans the path.
        SetDrawDef(nullptr, -1, 0, 0);
        return 0;
    case kCmdUpgrade:
        return BeginUpgrade();
    default: {
        const std::int32_t result = CWKingdomObject::ExecuteStep();
        if (tagDrawDef* current = GetCurrentDrawDef())
            SetDrawDef(current, -1, 0, 0);
        return result;
    }
    }
}

std::int32_t CWUnit::BeginDie() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TObjectHandle killerHandle = in->Handle();
    const TObjectHandle self = m_handle;
    UnhookAll();
    ReleaseHookedBy();
    RestoreHidden();
    Undisguise();
    GetViewServices().StopObjectSounds(m_handle);
    PlayObjectSound(raceDef ? raceDef->sounds[SND_DIE] : nullptr, nullptr, 0, m_handle, 0, 0);
    if (CWVisualObject* killer = killerHandle ? GetObjectByHandle(killerHandle) : nullptr) {
        killer->OnVictimKilled(self);
        if (GetObjectByHandle(self) != this)
            return -1;
    }
    ClearTarget();
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitEvent(*this);

    // Off the map: the hash entries of the footprint always, the cells and
    // the sight unless the unit is inside a holder (its holder's Done takes
    // it out).
    if (m_flags & kObjInside) {
        for (std::int16_t dy = 0; dy < length; ++dy)
            for (std::int16_t dx = 0; dx < width; ++dx)
                ObjectHash_Remove(static_cast<std::uint16_t>(tileX + dx),
                                  static_cast<std::uint16_t>(tileY + dy), m_handle);
    } else if (!(m_flags & kObjNotOnMap) && !m_leftCells) {
        Vacate();
        m_leftCells = true;
    }
    const std::uint8_t own = kingdom;
    if (own != 0) {
        RemoveKingdomObject(this, own);
        // The kingdom's count of the class drops with it (the object
        // factory counts no unit at its end), so that the computer players
        // and the scenario scripts see the loss.
        ObjDestroyed(definition);
        // The body belongs to no kingdom: its block stops counting it for
        // the old one, which would otherwise keep the block marked as held.
        MoveObjectToKingdomInBlock(*this, 0);
        const ObjList* units = GetKingdomUnits(own);
        ObjList::TNode* it = nullptr;
        if (!units || !units->First(it))
            CheckDefeatedPlayers();
    }
    ClearFlags(kObjNoDeathState);
    if (m_flags & kObjSelected)
        GetViewServices().DeselectObject(*this);
    tagDrawDef* death = raceDef ? raceDef->pictures[PIC_DIE] : nullptr;
    if (death) {
        const std::uint8_t facing = GetFacing();
        SetDrawDef(death, -1, 0, 0);
        SetFrame(0, facing);
    }
    return static_cast<std::int32_t>(GetAnimationLength(death));
}

std::int32_t CWUnit::BeginIdle() {
    if (raceDef && raceDef->pictures[PIC_IDLE])
        SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
    idleTime = 0;
    const std::uint32_t wasOn = GetAutoAttack();
    currentCmd->SetA(wasOn);
    if (wasOn && GetUnitAutoAttacks() && lastProgramPriority >= kProgramPriorityDefault &&
        ((m_flags & kObjPlayerOrdered) || !IsComputerPlayerUnit(*this)))
        SetAutoAttack(0);
    // The destination slot is renewed: an idle unit that was heading
    // somewhere heads for no other block than its own. A walk that ended
    // short of its goal otherwise left the unit counted as still coming to
    // the far block, and the computer players waited for soldiers that
    // stood idle elsewhere.
    SetDestSlot(destSlot ? BlockOfCell(tileX, tileY) : nullptr);
    return static_cast<std::int32_t>(kIdleDelay);
}

std::int32_t CWUnit::BeginImpersonate() {
    if (HasEffect(*this, kSpellHypnotize) || !disguise)
        return 2;
    if (disguise->value < kImpersonateValue) {
        ShowObjectMessage(GetString("viewmsg", "notmanna", 0), 0);
        return 2;
    }
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* target = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
    if (!target || (target->GetFlags() & kDyingOrNoReaction) || target->CanBeImpersonated() == 0)
        return 2;
    return 0;
}

// The upgrade's definition (the command's parameter, a class id) gives its
// costs and time: the costs are paid now and the command counts 100 steps
// of a hundredth of the build time each; a kingdom short of the costs ends
// the command with 2 and shows what is missing.
std::int32_t CWUnit::BeginUpgrade() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TObjectDef* upgrade = FindObjectDef(static_cast<WORD>(in->A()), kingdom);
    if (!upgrade)
        return 2;
    const tagRaceDef& part = upgrade->race[race >= 1 && race <= kRaceCount ? race - 1 : 0];
    std::uint32_t costs[kSpentResources];
    for (int i = 0; i < kSpentResources; ++i)
        costs[i] = part.cost[i] > 0 ? static_cast<std::uint32_t>(part.cost[i]) : 0;
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (treasury) {
        if (!treasury->HasAll(costs)) {
            ShowObjectMessage(treasury->GetShortageMessage(costs), 0);
            return 2;
        }
        treasury->SpendAll(costs);
    }
    constexpr std::uint32_t kUpgradeSteps = 100;
    TUnitCommandState::SetCounter(*program, 0);
    TUnitCommandState::SetTotal(*program, kUpgradeSteps);
    const std::uint32_t time = part.buildTime > 0 ? static_cast<std::uint32_t>(part.buildTime) : 0;
    TUnitCommandState::SetStepTime(*program, time / kUpgradeSteps != 0 ? time / kUpgradeSteps : 1);
    for (int i = 0; i < kSpentResources; ++i)
        TUnitCommandState::SetCost(*program, i,
                                   static_cast<std::uint16_t>(treasury && costs[i] < 0xFFFF ? costs[i] : 0));
    Invalidate(nullptr);
    return 0;
}

// ---- Experience ----

void CWUnit::AddExperience(std::uint32_t amount, std::uint32_t share) {
    if (m_flags & kObjDying)
        return;
    const std::uint16_t before = level;
    CWKingdomObject::AddExperience(amount, 0);
    TKingdom* record = GetKingdom(kingdom);

    const std::uint16_t healthBonus = record ? record->hpBonus : 0;
    if (level > before && healthBonus != 0 && GetClassId() != kClassSpy && !g_sharingGuardClosed) {
        const std::uint32_t raised = static_cast<std::uint32_t>(maxHealth) + healthBonus;
        SetMaxHealth(static_cast<std::uint16_t>(raised > 0xFFFF ? 0xFFFF : raised));
        Heal(healthBonus);
    }

    if (!(m_flags & kObjElite) && level >= kEliteLevel) {
        MakeNamed();
    } else if (share && (m_flags & kObjElite) && record && record->kungFu != 0) {
        // The elite's aura: its kingdom's units within its range learn along.
        const std::uint8_t range = GetAttackRange();
        for (TObjectHandle handle : KingdomUnitHandles(kingdom)) {
            CWVisualObject* other = GetObjectByHandle(handle);
            if (!other || other == this)
                continue;
            const std::int32_t dx = other->tileX > tileX ? other->tileX - tileX : tileX - other->tileX;
            const std::int32_t dy = other->tileY > tileY ? other->tileY - tileY : tileY - other->tileY;
            if ((dx > dy ? dx : dy) <= range)
                other->AddExperience(amount, 0);
        }
    }

    if (share && !g_sharingGuardClosed) {
        record = GetKingdom(kingdom);
        if (record && record->kungFuExp >= 0) {
            g_sharingGuardClosed = true;
            const std::int64_t counter = static_cast<std::int64_t>(record->kungFuExp) + amount;
            if (counter >= kSharedPointsPerBonus) {
                record->kungFuExp = 0;
                for (TObjectHandle handle : KingdomUnitHandles(kingdom))
                    if (CWVisualObject* unit = GetObjectByHandle(handle))
                        unit->AddExperience(1, 0);
            } else {
                record->kungFuExp = static_cast<std::int16_t>(counter);
            }
            g_sharingGuardClosed = false;
        }
    }
}

// ---- Information panel ----

std::uintptr_t CWUnit::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryFillInfo: {
        if (argument == 0)
            return 0;
        CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
        info.Clear();
        info.SetIcon(GetIcon());
        info.SetHealth(health, maxHealth);
        info.SetName(0, GetDisplayName());
        info.SetName(1, GetOwnerName());
        char text[kObjectInfoValueTextSize];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(GetAttack()));
        info.SetValue(0, FindAttackIconDef(movementKind), text);
        info.SetValuef(1, "defenceicon", "%u", static_cast<unsigned>(GetDefence()));
        if (disguise && LocalSeesDisguise(disguise->kingdom))
            info.SetValuef(2, "levelicon", "%u", static_cast<unsigned>(disguise->level));
        else if (Query(kQueryNoLevel, 0) == 0)
            info.SetValuef(2, "levelicon", "%u", static_cast<unsigned>(level));

        const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
        const std::uint16_t command = currentCmd ? currentCmd->Id() : 0;
        if (maxManna == 0) {
            std::uint8_t type = 255;
            std::uint16_t amount = 0;
            if (GetCarriedResource(type, amount)) {
                std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(amount));
                info.SetValue(3, FindResourceIconDef(type, this), text);
            }
        } else {
            const std::uint32_t cost = command == kCmdSpell && in ? in->C() & 0xFFFF : 0;
            if (cost != 0 && manna < cost) {
                info.SetValuef(3, "buildicon", "%02u%%", static_cast<unsigned>(manna * 100u / cost));
                info.SetSecondBar(static_cast<std::uint16_t>(manna), static_cast<std::uint16_t>(cost));
            } else {
                info.SetValuef(3, "mannaicon", "%u", static_cast<unsigned>(manna));
                info.SetSecondBar(manna, maxManna);
            }
        }
        if (command == kCmdUpgrade && program) {
            const std::uint32_t count = TUnitCommandState::Counter(*program);
            const std::uint32_t total = TUnitCommandState::Total(*program);
            if (count < total)
                info.SetValuef(3, "buildicon", "%02u%%",
                               static_cast<unsigned>(static_cast<std::uint64_t>(count) * 100u / total));
        }
        if (containedObjects) {
            std::uint32_t carried = 0;
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* object = containedObjects->First(it); object;
                 object = containedObjects->Next(it))
                ++carried;
            if (carried != 0)
                info.SetValuef(4, "holdicon", "%u", static_cast<unsigned>(carried));
        }
        return containedObjects ? 1 : 0;
    }
    case kQueryMounted:
        return definition && (definition->flags & OBJDEF_MOUNTED) ? 1 : 0;
    case kQueryMinimapDot: {
        const std::uint8_t local = GetGameSettings().localKingdom;
        if ((m_flags & (kObjDying | kObjFogged)) || kingdom < 1 || kingdom > 8)
            return 0;
        return IsHostileObject(local, this) ? 2 : 0;
    }
    default:
        return CWKingdomObject::Query(id, argument);
    }
}
