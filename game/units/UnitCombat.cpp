// The unit's fighting: the attack and capture steps of its program, the
// strike that starts the damage chain, the target search, the idle scan that
// makes units react on their own, and the default action offered when the
// player points at a cell with the unit selected.
#include "game/units/Unit.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"

namespace {

constexpr std::uint32_t kObjPlayerOrdered = kObjKeptOnStop; // 0x10000000
constexpr std::uint32_t kObjAggressive = 0x10000;
constexpr std::uint32_t kDyingOrNoReaction = 0x400002;

constexpr std::uint8_t kSpellFreeze = 6;
constexpr std::uint8_t kSpellCloak = 9;
constexpr std::uint8_t kSpellHypnotize = 13;
constexpr std::uint8_t kSpellStone = 14;

constexpr std::uint16_t kClassDummy = 133;
constexpr std::uint16_t kMaxDummyLevel = 7;
constexpr std::uint32_t kAttackStartDelay = 500;
constexpr std::uint32_t kNoAttackAnimationDelay = 100;

constexpr std::uint32_t kPlayerOrderForgetMs = 15000;
constexpr std::uint32_t kAutoAttackBackMs = 3000;
constexpr std::int32_t kGuardLeash = 3;
constexpr std::uint32_t kGuardFollowDepth = 3;

// Program kinds that the default action answers.
constexpr std::uint16_t kActionMove = kProgMove;
constexpr std::uint16_t kActionAttack = kProgAttack;
constexpr std::uint16_t kActionPickItem = kProgPickItem;
constexpr std::uint16_t kActionEnter = kProgEnterHolder;
constexpr std::uint16_t kActionEnterShip = kProgEnterShip;
constexpr std::uint16_t kActionMoveAdvance = kProgMoveAdvance;
constexpr std::uint16_t kActionAttackType = kProgAttackType;
constexpr std::uint16_t kActionMoveSneak = kProgMoveSneak;
constexpr std::uint16_t kActionPickItemInstant = kProgPickItemInstant;
constexpr std::uint16_t kActionTrainOnDummies = kProgTrainOnDummies;

bool HasEffect(const CWVisualObject& object, std::uint8_t effect) {
    return (object.spellEffects & (1u << effect)) != 0;
}

bool StillStands(TObjectHandle handle, const CWVisualObject* object) {
    return handle != 0 && GetObjectByHandle(handle) == object;
}

// Whether the target may still be attacked by the kingdom: it does not
// count that kingdom among its friends (its own, an ally, a kingdom that
// hypnotised or berserk rules make a friend).
bool AcceptsAttackFrom(CWVisualObject& target, std::uint8_t kingdom) {
    return target.IsFriendOf(kingdom) == 0;
}

// The Chebyshev distance from a cell to the nearest cell of an object's
// footprint.
std::int32_t DistanceToFootprint(std::int32_t x, std::int32_t y, const CWVisualObject& object) {
    const std::int32_t left = object.tileX;
    const std::int32_t top = object.tileY;
    const std::int32_t right = left + (object.width > 0 ? object.width : 1) - 1;
    const std::int32_t bottom = top + (object.length > 0 ? object.length : 1) - 1;
    const std::int32_t dx = x < left ? left - x : (x > right ? x - right : 0);
    const std::int32_t dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
    return dx > dy ? dx : dy;
}

TShortRect FootprintRect(const CWVisualObject& object) {
    return TShortRect{object.tileX, object.tileY,
                      static_cast<std::int16_t>(object.tileX + (object.width > 0 ? object.width : 1) - 1),
                      static_cast<std::int16_t>(object.tileY + (object.length > 0 ? object.length : 1) - 1)};
}

// The target selector of the search around a unit: a live enemy that the
// unit may attack and sees (a cloaked one only when allied), the nearest to
// the unit winning; of equals, the first found.
int SelectNearestEnemy(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    auto* unit = reinterpret_cast<CWUnit*>(param);
    if (!candidate || candidate == unit || (candidate->GetFlags() & kDyingOrNoReaction))
        return 0;
    if (!IsHostileObject(unit->kingdom, candidate))
        return 0;
    if (HasEffect(*candidate, kSpellCloak) &&
        TestDiplomacy(candidate->kingdom, unit->kingdom, kDiploAlly) == 0)
        return 0;
    if (!unit->CanAttack(candidate, 0))
        return 0;
    if (!best)
        return 1;
    return DistanceToFootprint(unit->tileX, unit->tileY, *candidate) <
                   DistanceToFootprint(unit->tileX, unit->tileY, *best)
               ? 1
               : 0;
}

// Turns the unit towards the centre of a cell rectangle.
void FaceCell(CWUnit& unit, std::int16_t x, std::int16_t y) {
    if (x == unit.tileX && y == unit.tileY)
        return;
    unit.SetFacing(GetDirection8(unit.tileX, unit.tileY, x, y));
}

void FaceObject(CWUnit& unit, const CWVisualObject& target) {
    const TShortRect rect = FootprintRect(target);
    FaceCell(unit, static_cast<std::int16_t>((rect.left + rect.right) / 2),
             static_cast<std::int16_t>((rect.top + rect.bottom) / 2));
}

// The time before the first strike of an attack animation: the phases
// before its action row, else 500 ms.
std::uint32_t AttackStartTime(const tagDrawDef* attack) {
    if (attack && attack->pMoves && attack->pMoves->preAction > 0)
        return static_cast<std::uint32_t>(attack->pMoves->preAction);
    return kAttackStartDelay;
}

} // namespace

// ---- Attack ----

bool CWUnit::ComputerPlayerRetargets(CWVisualObject* current) {
    CAiServices& ai = GetAiServices();
    const TObjectHandle self = m_handle;
    const TObjectHandle currentHandle = current->GetHandle();
    CWVisualObject* better = FindTarget();
    if (!StillStands(self, this))
        return true;
    if (better && better != current && ai.ConsiderTarget(*this, *better)) {
        if (StillStands(self, this) && (better->GetFlags() & kDyingOrNoReaction) == 0)
            ai.ScanUnitSurroundings(*this, *better);
        return true;
    }
    if (!StillStands(self, this) || GetObjectByHandle(currentHandle) != current)
        return true;
    TProgram* made = MakeAttackProgram(current);
    if (made && made->Kind() != kProgAttack) {
        // Started by its own message, not in the middle of this step.
        PostProgram(made, 0);
        return true;
    }
    FreeObjectProgram(&made);
    return false;
}

std::uint16_t CWUnit::AttackStep(std::uint32_t& delay) {
    TCmdThread* thread = programThread;
    if (!thread || thread->State != 0)
        return 1;
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TObjectHandle targetHandle = in->Handle();
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    if (!target || (target->GetFlags() & kDyingOrNoReaction))
        return 1;
    if (HasEffect(*this, kSpellFreeze) || HasEffect(*this, kSpellStone) || HasEffect(*target, kSpellCloak))
        return 2;
    if (target->GetClassId() == kClassDummy) {
        const TKingdom* record = GetKingdom(kingdom);
        const std::uint16_t maximum = record ? record->maxExp : 0;
        if (level > kMaxDummyLevel || level >= maximum)
            return 1;
    }
    const auto onlyKingdom = static_cast<std::uint8_t>(in->A() >> 24);
    if (onlyKingdom != 0 && target->kingdom != onlyKingdom)
        return 2;

    tagDrawDef* first = raceDef ? raceDef->pictures[PIC_ATTACK] : nullptr;
    tagDrawDef* second = raceDef ? raceDef->pictures[PIC_ATTACK2] : nullptr;
    const tagDrawDef* playing = GetCurrentDrawDef();
    if (first && playing != first && playing != second) {
        SetDrawDef(first, -1, 0, 0);
        FaceObject(*this, *target);
        if (!target->IsFogged())
            SetFogged(false);
        delay = AttackStartTime(first);
        return 0;
    }
    FaceObject(*this, *target);

    // At most one strike per attack duration.
    const std::uint32_t duration = GetAttackDuration();
    const std::uint32_t since = thread->Time - lastActionTime;
    if (since < duration) {
        delay = duration - since;
        return 0;
    }

    const auto reach = static_cast<std::uint16_t>(GetAttackRange() + 1);
    if (!HasReachedTarget(FootprintRect(*target), reach))
        return 2;
    const std::uint8_t minimum = GetMinAttackRange();
    if (minimum != 0 && HasReachedTarget(FootprintRect(*target), minimum))
        return 1;
    if (!AcceptsAttackFrom(*target, kingdom))
        return 2;
    if (HasEffect(*this, kSpellCloak))
        EndSpellEffect(kSpellCloak, 1, 0);

    const TObjectHandle self = m_handle;
    if (IsComputerPlayerUnit(*this) && !(m_flags & kObjPlayerOrdered)) {
        const bool ends = ComputerPlayerRetargets(target);
        if (!StillStands(self, this) || programThread != thread) {
            delay = 0;
            return 0;
        }
        if (ends)
            return 2;
        target = GetObjectByHandle(targetHandle);
        if (!target)
            return 1;
    }

    const std::uint32_t strikeTime = thread->Time;
    StrikeTarget(target);
    if (!StillStands(self, this) || programThread != thread) {
        delay = 0;
        return 0;
    }
    lastActionTime = strikeTime;
    target = GetObjectByHandle(targetHandle);
    if (!target || (target->GetFlags() & kObjDying))
        return 1;
    if (!HasReachedTarget(FootprintRect(*target), reach))
        return 2;
    PlayAttackAnimation();
    delay = GetAttackDuration();
    // A unit without an attack animation strikes at a plain pace instead of
    // ending its program steps.
    if (delay == 0)
        delay = kNoAttackAnimationDelay;
    return 0;
}

void CWUnit::StrikeTarget(CWVisualObject* victim) {
    if (!victim)
        return;
    const std::uint32_t value = GetAttack();
    victim->TakeDamage(movementKind, static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value), m_handle);
}

// ---- Capture ----

std::uint16_t CWUnit::CaptureStep(std::uint32_t& delay) {
    TCmdThread* thread = programThread;
    if (!thread || thread->State != 0)
        return 1;
    tagDrawDef* capture = raceDef ? raceDef->pictures[PIC_CAPTURE] : nullptr;
    if (capture && GetCurrentDrawDef() != capture)
        SetDrawDef(capture, -1, 0, 0);
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TObjectHandle targetHandle = in->Handle();
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    if (!target || (target->GetFlags() & kObjDying) || !IsHostileObject(kingdom, target))
        return 2;
    if (!AcceptsAttackFrom(*target, kingdom))
        return 2;
    FaceObject(*this, *target);
    if (HasEffect(*this, kSpellCloak))
        EndSpellEffect(kSpellCloak, 1, 0);
    const TObjectHandle self = m_handle;
    const std::uint32_t resisting = target->ReduceCapturePoints(5, this);
    if (!StillStands(self, this) || programThread != thread) {
        delay = 0;
        return 0;
    }
    if (!resisting)
        return 1;
    if (m_flags & kObjHidden)
        Show();
    PlayObjectSound(nullptr, "dig", 0, m_handle, 0, 0);
    delay = GetAnimationLength(capture);
    return 0;
}

// ---- Target search ----

CWVisualObject* CWUnit::FindTarget() {
    if (IsComputerPlayerUnit(*this))
        return GetAiServices().FindTargetForUnit(*this);
    const std::int32_t reach = (raceDef ? raceDef->fogRange : 0) + 1;
    const std::int32_t last = GetMapSize() - 1;
    if (last < 0)
        return nullptr;
    auto clip = [last](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v > last ? last : v));
    };
    const TShortRect area{clip(tileX - reach), clip(tileY - reach), clip(tileX + width - 1 + reach),
                          clip(tileY + length - 1 + reach)};
    return SelectBestInRectByBlocks(area, SelectNearestEnemy, reinterpret_cast<std::uintptr_t>(this), 0,
                                    GetKingdomMask(kingdom, kDiploEnemy | kDiploNeutral));
}

// ---- Idle scan ----

void CWUnit::OnIdleScan() {
    if (idleTime >= kPlayerOrderForgetMs)
        ClearFlags(kObjPlayerOrdered);
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (in && in->Id() == kCmdIdle && in->A() != 0 && idleTime >= kAutoAttackBackMs)
        SetAutoAttack(1);

    const bool computer = IsComputerPlayerUnit(*this);
    const TObjectHandle self = m_handle;
    if (!(m_flags & kObjAggressive) || (m_flags & kDyingOrNoReaction)) {
        if (computer)
            GetAiServices().RunUnitSubAi(*this);
        return;
    }
    if (CWVisualObject* guarded = GetFirstHookedTo()) {
        if (ChebyshevDistance(tileX, tileY, guarded->tileX, guarded->tileY) > kGuardLeash) {
            SetAutoAttack(1);
            SetProgram(MakeMoveProgram(0, 0, guarded->GetHandle(), 1, kGuardFollowDepth), 0);
            return;
        }
    }
    if (!computer && HasEffect(*this, kSpellCloak))
        return;
    CWVisualObject* found = FindTarget();
    if (!StillStands(self, this))
        return;
    if (!found) {
        if (computer)
            GetAiServices().RunUnitSubAi(*this);
        return;
    }
    if (computer && lastProgramPriority > kProgramPriorityIdle && idleTime < kAutoAttackBackMs &&
        !HasReachedTarget(FootprintRect(*found), static_cast<std::uint16_t>(GetAttackRange() + 1)))
        return;
    // A unit told to hold its ground only takes up what it reaches.
    if (!CanAttack(found, 1))
        return;
    if (program && program->Priority() > 3000)
        program->SetPriority(kProgramPriorityIdle);
    const TObjectHandle foundHandle = found->GetHandle();
    SetProgram(MakeAttackProgram(found), 0);
    if (StillStands(self, this) && GetObjectByHandle(foundHandle) == found)
        GetAiServices().ScanUnitSurroundings(*this, *found);
}

// ---- Default action ----

namespace {

// Set while a default action is decided from the game state alone.
bool g_gameStateAction = false;

// How many cells a building's picture rises over the cells it stands on, at
// most.
constexpr std::int16_t kPictureRise = 3;

// The building whose picture holds the pixel point although the point's
// cell is not one of its own: the roof or tower of a building that stands on
// one of the cells below. Null when there is none.
CWVisualObject* BuildingDrawnAt(TShortPoint pixel, const CWVisualObject* self) {
    const auto cellX = static_cast<std::int16_t>(pixel.x / 32);
    for (std::int16_t dy = 1; dy <= kPictureRise; ++dy) {
        const TShortPoint cell{cellX, static_cast<std::int16_t>(pixel.y / 32 + dy)};
        CWVisualObject* object = FindObjectAtCell(cell, FilterFlagsAny, kObjBuilding, 0);
        if (!object || object == self)
            continue;
        TShortRect rect;
        object->GetRect(rect);
        if (pixel.x >= rect.left && pixel.x <= rect.right && pixel.y >= rect.top && pixel.y <= rect.bottom)
            return object;
    }
    return nullptr;
}

} // namespace

bool GetGameStateDefaultAction(CWVisualObject& object, std::uint32_t pixelPoint, std::uint16_t& action,
                               TObjectHandle& target) {
    CWUnit* unit = AsUnit(&object);
    if (!unit)
        return false;
    const bool outer = g_gameStateAction;
    g_gameStateAction = true;
    action = 0;
    target = 0;
    const bool has = unit->GetDefaultAction(pixelPoint, action, target) != 0;
    g_gameStateAction = outer;
    return has && action != 0;
}

bool CWUnit::IsActionModeOn(int mode) const {
    return !g_gameStateAction && GetViewServices().IsPointingModeOn(mode);
}

CWVisualObject* CWUnit::PickActionObject(TShortPoint pixel, ObjectFilterFn filter,
                                         std::uintptr_t param) const {
    return g_gameStateAction ? PickObjectAtPointFor(pixel, filter, param, kingdom)
                             : PickObjectAtPoint(pixel, filter, param);
}

std::uint32_t CWUnit::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                       TObjectHandle& targetOut) {
    const bool firstMode = IsActionModeOn(1);
    const bool secondMode = IsActionModeOn(2);
    const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
    const TShortPoint cell{static_cast<std::int16_t>(px / 32), static_cast<std::int16_t>(py / 32)};

    const std::uint16_t nothing =
        firstMode ? kActionMoveAdvance : (secondMode ? kActionMoveSneak : kActionMove);
    action = nothing;
    targetOut = 0;

    CWVisualObject* object = PickActionObject(TShortPoint{px, py}, FilterFlagsAny, kObjUnit);
    if (!object)
        object = FindObjectAtCell(cell, FilterFlagsAny, kObjUnit, 0);
    if (!object || object == this)
        object = FindObjectAtCell(cell, FilterFlagsAny, kObjBuilding | kObjNeedsPass, 0);
    // The pointer on a building's picture means the building, wherever the
    // cells it stands on are; a point of the game state means its cell.
    if ((!object || object == this) && !g_gameStateAction)
        object = BuildingDrawnAt(TShortPoint{px, py}, this);
    if (!object || object == this || (object->GetFlags() & kObjDying))
        return 1;
    // The pointer finds nothing that the fog keeps from the player: over a
    // hidden object it shows what the ground there would show.
    if (!g_gameStateAction && IsOutOfLocalSight(*object))
        return 1;

    const std::uint16_t classId = object->GetClassId();
    if (classId == kClassBridge)
        return 1;
    if ((classId == kClassGateWood || classId == kClassGateStone) && object->kingdom != kingdom &&
        TestDiplomacy(kingdom, object->kingdom, kDiploAlly) == 0)
        return 1;
    targetOut = object->GetHandle();
    if (classId == kClassDummy && Query(kQueryNoDummyTraining, 0) == 0) {
        action = kActionTrainOnDummies;
        return 1;
    }
    const bool hypnotised = (HasEffect(*this, kSpellHypnotize) && !IsFriendOf(object->kingdom)) ||
                            (HasEffect(*object, kSpellHypnotize) && !object->IsFriendOf(kingdom));
    if ((IsHostileObject(kingdom, object) || hypnotised) && CanAttack(object, 0)) {
        action = secondMode ? kActionAttackType : kActionAttack;
        return 1;
    }
    const bool allied =
        object->kingdom == kingdom || TestDiplomacy(kingdom, object->kingdom, kDiploAlly) != 0;
    if (allied && CanActOn(object, this) != 0) {
        action = object->layer != 1 ? kActionEnterShip : kActionEnter;
        return 1;
    }
    if (object->GetFlags() & kObjNeedsPass) {
        action = firstMode ? kActionPickItemInstant : kActionPickItem;
        return 1;
    }
    action = nothing;
    targetOut = 0;
    return 1;
}
