/*
 * Runs the mage, the priest and the monk on top of the soldier units: their idle scan, spells,
 * blows, healing and training searches, and the change of a monk into a priest. The idle scan
 * picks a follow move, an attack program or the computer player's sub-AI. The priest's search
 * steps pass the unit they find to the next command through cmdOut and answer 1, or 2 when nothing
 * was found. A monk's change starts as a program in UsePower, and OnMessage runs its step. That
 * step destroys the monk, so code after it has to check that the object still exists.
 */
#include "game/units/Casters.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Missiles.h"
#include "game/units/Spells.h"

#include <optional>

namespace {

// The same bit as kObjKeptOnStop under a second name: setting or clearing one does the same to the
// other.
constexpr std::uint32_t kObjPlayerOrdered = kObjKeptOnStop;
constexpr std::uint32_t kObjHoldsSight = 0x200;
constexpr std::uint32_t kObjNoAttackTarget = 0x4000;
constexpr std::uint32_t kPlayerOrderForgetMs = 15000;
constexpr std::uint32_t kIdleCallMs = 3000;
// In cells, and still allowed: a distance of 3 lets the unit stay, 4 sends it after the one it
// follows.
constexpr std::int32_t kFollowLeash = 3;
constexpr std::uint16_t kFollowDepth = 3;

constexpr std::uint16_t kFlameBoltSpeed = 500;
constexpr std::uint16_t kFlameBoltPeriod = 50;
constexpr std::uint8_t kFlameBoltDrawMode = 3;
constexpr std::uint32_t kFlameBoltDrawLevel = 100;
constexpr std::uint32_t kMageChannel = 8;
constexpr std::uint32_t kPriestBlowChannel = 11;
constexpr std::uint32_t kPriestExorcismChannel = 13;

constexpr std::uint16_t kCmdRaiseDead = 109;
constexpr std::uint8_t kTrainableRace = 3;
// Compared with `>`, so the priest menu appears from level 3 on.
constexpr std::uint16_t kMonkPriestLevel = 2;
constexpr std::uint32_t kHealStarMs = 1000;

// Distance in cells from the tile of `from` to the nearest edge of the object's rectangle, the
// larger of the two axes; 0 inside it. An object at x 10 with width 2 covers 10 to 11, so a unit
// at x 14 is 3 away. A size of 0 counts as one cell.
std::int32_t DistanceToFootprint(const CWVisualObject& from, const CWVisualObject& object) {
    const std::int32_t left = object.tileX;
    const std::int32_t top = object.tileY;
    const std::int32_t right = left + (object.width > 0 ? object.width : 1) - 1;
    const std::int32_t bottom = top + (object.length > 0 ? object.length : 1) - 1;
    const std::int32_t dx =
        from.tileX < left ? left - from.tileX : (from.tileX > right ? from.tileX - right : 0);
    const std::int32_t dy =
        from.tileY < top ? top - from.tileY : (from.tileY > bottom ? from.tileY - bottom : 0);
    return dx > dy ? dx : dy;
}

// Both corners are inclusive: x 10 with width 2 gives 10 to 11.
TShortRect Footprint(const CWVisualObject& object) {
    return TShortRect{object.tileX, object.tileY,
                      static_cast<std::int16_t>(object.tileX + (object.width > 0 ? object.width : 1) - 1),
                      static_cast<std::int16_t>(object.tileY + (object.length > 0 ? object.length : 1) - 1)};
}

// The square of the unit's sight radius around it, clamped to the map.
TShortRect SightSquare(const CWUnit& unit) {
    // Without a race definition the reach is 0 and the square shrinks to the unit's own cells.
    const std::int32_t reach = unit.raceDef ? unit.raceDef->fogRange : 0;
    const std::int32_t last = GetMapSize() > 0 ? GetMapSize() - 1 : 0;
    auto clip = [last](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v > last ? last : v));
    };
    // At x 2 with width 1 and reach 5 the columns run from -3 to 7, clamped to 0 to 7.
    return TShortRect{clip(unit.tileX - reach), clip(unit.tileY - reach),
                      clip(unit.tileX + unit.width - 1 + reach), clip(unit.tileY + unit.length - 1 + reach)};
}

// Units of the kingdom itself count as allies without asking the diplomacy matrix.
bool IsAllyOf(const CWVisualObject& object, std::uint8_t kingdom) {
    return object.kingdom == kingdom || TestDiplomacy(object.kingdom, kingdom, kDiploAlly) != 0;
}

// The live object that a command names, null for none or a dying one.
CWVisualObject* NamedObject(const TProgramCmd* command) {
    const TObjectHandle handle = command ? command->Handle() : 0;
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

// Hands an object to the command that follows.
std::int32_t HandOn(CWVisualObject& unit, CWVisualObject* object) {
    // 2 tells the program that nothing was found, 1 that the search succeeded.
    if (!object)
        return 2;
    // The handle replaces the low 16 bits of B and the high half stays: 0x00050012 with handle
    // 0x34 becomes 0x00050034.
    if (unit.cmdOut)
        unit.cmdOut->SetB((unit.cmdOut->B() & 0xFFFF0000u) | object->GetHandle());
    return 1;
}

// Turns `unit` into a new unit of `kind` on its cell: its target, attackers
// and disguise pass over, the new unit keeps the old one's handle when it is
// free and its selection, and a healing star marks the change. The old unit
// is destroyed: the caller must not touch it afterwards.
void TransformUnit(CWUnit& unit, std::uint16_t kind) {
    // Everything the new unit needs is copied into locals before DestroyObject, as `unit` can't be
    // read afterwards.
    tagObjCreateData record;
    CreateObjData(record, unit.tileX, unit.tileY, kind, unit.race, unit.kingdom, unit.GetHandle());
    unit.DropCarriedResource(nullptr);
    const TObjectHandle target = unit.target;
    const std::uint32_t attackers = unit.attackerCount;
    std::optional<TUnitDisguise> disguise;
    if (unit.disguise) {
        disguise = *unit.disguise;
        // Cleared in the copy alone, so the new unit doesn't take over what the old disguise
        // refers to there.
        disguise->hidden = nullptr;
    }
    const bool selected = (unit.GetFlags() & kObjSelected) != 0;
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitEvent(unit);
    // The old unit goes before the new one is created, because the record asks for the handle it
    // still occupies.
    DestroyObject(&unit);

    CWUnit* made = AsUnit(CreateObject(kind, &record, kCreateScenarioObject));
    if (!made)
        return;
    if (selected)
        GetViewServices().SelectObject(*made);
    made->target = target;
    made->attackerCount = attackers;
    if (disguise)
        made->Disguise(*disguise);
    made->Invalidate(nullptr);
    TShortRect rect;
    made->GetRect(rect);
    CreateMagicEffect(TShortPoint{rect.left, rect.top}, TShortPoint{rect.right, rect.bottom}, "heal_star", 1,
                      kHealStarMs);
}

} // namespace

// ---- Shared ----

void RunCasterIdleScan(CWUnit& unit) {
    // The order matters: the follow move comes before the search for a target, and either one ends
    // the scan, so the sub-AI gets its turn when neither set a program.
    if (unit.idleTime >= kPlayerOrderForgetMs)
        unit.ClearFlags(kObjPlayerOrdered);
    const TProgramCmd* in = unit.cmdIn ? unit.cmdIn : unit.currentCmd;
    if (in && in->Id() == kCmdIdle && in->A() != 0 && unit.idleTime >= kIdleCallMs)
        unit.SetAutoAttack(1);

    // FindTarget may end with this unit gone. The handle is kept in a local, so the check looks it
    // up in the object table without touching the unit.
    const TObjectHandle self = unit.GetHandle();
    auto alive = [&unit, self] { return GetObjectByHandle(self) == &unit; };
    // Read after the two steps above, so a flag they change already counts in this scan.
    const std::uint32_t flags = unit.GetFlags();
    if ((flags & kObjAttacksOnItsOwn) && !(flags & kObjInside)) {
        if (CWVisualObject* followed = unit.GetFirstHookedTo()) {
            if (DistanceToFootprint(unit, *followed) > kFollowLeash) {
                unit.SetProgram(MakeMoveProgram(0, 0, followed->GetHandle(), 1, kFollowDepth), 0);
                return;
            }
        }
    }
    const bool computer = IsComputerPlayerUnit(unit);
    // A computer player's unit searches even with kObjHoldsSight set; for other units that flag
    // turns the search off.
    if (computer || !(flags & kObjHoldsSight)) {
        CWVisualObject* found = unit.FindTarget();
        if (!alive())
            return;
        if (found) {
            // A computer unit busy with a program above idle priority, and idle for less than 3
            // seconds, leaves it just for a target close by: with an attack range of 4 the test
            // uses 5. Otherwise it carries on, and the sub-AI isn't run either.
            if (computer && unit.lastProgramPriority > kProgramPriorityIdle && unit.idleTime < kIdleCallMs &&
                !unit.HasReachedTarget(Footprint(*found),
                                       static_cast<std::uint16_t>(unit.GetAttackRange() + 1)))
                return;
            // This 3000 is a program priority and has nothing to do with kIdleCallMs.
            if (unit.program && unit.program->Priority() > 3000)
                unit.program->SetPriority(kProgramPriorityIdle);
            unit.SetProgram(unit.MakeAttackProgram(found), 0);
            return;
        }
    }
    if (computer)
        GetAiServices().RunUnitSubAi(unit);
}

// The bolt's record receives the aim point and the caster's handle, not the target's, and no
// damage is dealt here. Null when there is no target.
CWVisualObject* LaunchFlameBolt(CWUnit& caster, CWVisualObject* target, const char* image,
                                std::uint32_t channel) {
    if (!target)
        return nullptr;
    caster.PlayObjectSound(caster.raceDef ? caster.raceDef->sounds[SND_ATTACK] : nullptr, nullptr, channel,
                           caster.GetHandle(), 0, 0);
    const TShortPoint aim = GetLaunchTarget(*target);
    tagFlameBoltCreateData bolt;
    // Cells are 32 pixels wide, so 16 starts the bolt in the middle of the caster's first cell.
    MakeFlameBoltData(bolt, static_cast<std::int16_t>(caster.pixelX + 16),
                      static_cast<std::int16_t>(caster.pixelY + 16), aim.x, aim.y, kFlameBoltSpeed,
                      caster.GetHandle(), image, kFlameBoltDrawMode, kFlameBoltDrawLevel);
    bolt.period = kFlameBoltPeriod;
    return CreateObject(kKindFlameBolt, &bolt, 0);
}

// Lends the record the kingdom's start value for the length of one Init. With a given level of 1
// and a monkInitExp of 4, Init sees 4 and the caller finds 1 again, also when Init failed. Owner 0
// or a kingdom not in use keeps the given level. A null record answers 1, as a failure.
std::uint32_t InitWithKingdomStartLevel(CWUnit& unit, tagObjCreateData* createData) {
    if (!createData)
        return 1;
    const TKingdom* record = createData->owner != 0 ? GetKingdom(createData->owner) : nullptr;
    const WORD given = createData->level;
    if (record && record->inUse)
        createData->level = record->monkInitExp;
    // The qualified call is needed: a virtual one would reach the priest's or monk's Init, which
    // calls this function again without end.
    const std::uint32_t failed = unit.CWUnit::Init(createData);
    createData->level = given;
    return failed;
}

// ---- Mage ----

void CWMage::UsePower(tagOrderDef* order) {
    // Raising the dead is cast at once on the mage's own cell; no program is started for it.
    if (order && FindProgramName(order->action) == kCmdRaiseDead) {
        CastSpell(kRaiseDeadSpell, tileX, tileY, 0, m_handle, 0);
        return;
    }
    TSoldierUnit<17>::UsePower(order);
}

void CWMage::OnIdleScan() {
    RunCasterIdleScan(*this);
}

void CWMage::StrikeTarget(CWVisualObject* target) {
    LaunchFlameBolt(*this, target, "flame_bolt", kMageChannel);
}

// ---- Priest ----

std::uint32_t CWPriest::Init(tagObjCreateData* createData) {
    return InitWithKingdomStartLevel(*this, createData);
}

// Mode 1 does two things: CanAttack then accepts just magical targets, and StrikeTarget sends a
// bolt instead of a blow.
std::uint32_t CWPriest::GetAttackMode() const {
    return movementKind != 0 ? 1 : 0;
}

std::uint32_t CWPriest::GetAttack() {
    std::uint32_t value = CWUnit::GetAttack();
    if (kingdom != 0)
        if (const TKingdom* record = GetKingdom(kingdom))
            value += record->priestAttackBonus;
    return value;
}

bool CWPriest::CanAttack(CWVisualObject* target, std::uint32_t checkRange) {
    if (!target || (target->GetFlags() & kObjNoAttackTarget))
        return false;
    if (GetAttackMode() != 0 && target->Query(kQueryMagical, 0) == 0)
        return false;
    // Goes straight to the visual object's test, past any override in the classes between.
    return CWVisualObject::CanAttack(target, checkRange);
}

void CWPriest::StrikeTarget(CWVisualObject* target) {
    if (!target)
        return;
    if (GetAttackMode() != 0) {
        LaunchFlameBolt(*this, target, "exorcism", kPriestExorcismChannel);
        return;
    }
    PlayObjectSound(raceDef ? raceDef->sounds[SND_ATTACK] : nullptr, nullptr, kPriestBlowChannel, m_handle, 0,
                    0);
    // TakeDamage takes 16 bits. A plain cast would turn 70000 into 4464; the clamp makes it 65535.
    const std::uint32_t value = GetAttack();
    target->TakeDamage(0, static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value), m_handle);
}

std::int32_t CWPriest::ExecuteStep() {
    if (currentCmd && program) {
        if (currentCmd->Id() == kCmdFindDamagedUnit)
            return FindDamagedUnit();
        if (currentCmd->Id() == kCmdFindUnitToTrain)
            return FindUnitToTrain();
    }
    return TSoldierUnit<18>::ExecuteStep();
}

std::int32_t CWPriest::FindDamagedUnit() {
    // The incoming command is asked before the current one. A unit it names is kept while it is
    // alive, living and still damaged, so the priest doesn't switch patients between steps.
    CWVisualObject* kept = NamedObject(cmdIn ? cmdIn : currentCmd);
    if (kept && kept->Query(kQueryNotLiving, 0) == 0 && kept->IsDamaged())
        return HandOn(*this, kept);
    return HandOn(*this, SelectBestInRectByBlocks(SightSquare(*this), SelectNearestDamagedAllyUnit,
                                                  reinterpret_cast<std::uintptr_t>(this), 0,
                                                  GetKingdomMask(kingdom, kDiploAlly)));
}

std::int32_t CWPriest::FindUnitToTrain() {
    CWVisualObject* kept = NamedObject(cmdIn ? cmdIn : currentCmd);
    if (kept && kept->race == kTrainableRace) {
        const std::uint16_t classId = kept->GetClassId();
        // The level must be strictly lower: a priest of level 3 keeps a pupil of level 2 and drops
        // it once it reaches 3, after which the search below picks another.
        if ((classId == kClassPeon || classId == kClassMonk || classId == kClassNinja ||
             classId == kClassPriest) &&
            kept->level < level)
            return HandOn(*this, kept);
    }
    return HandOn(*this, SelectBestInRectByBlocks(SightSquare(*this), SelectNearestLowerExpRace3Ally,
                                                  reinterpret_cast<std::uintptr_t>(this), 0,
                                                  GetKingdomMask(kingdom, kDiploAlly)));
}

std::uint32_t CWPriest::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                         TObjectHandle& target) {
    // x sits in the low half and y in the high half: 0x00400021 is pixel 33, 64, which the cell
    // search below turns into cell 1, 2.
    const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
    // The object under the exact pixel wins; the cell is searched when there is none.
    CWVisualObject* object = PickActionObject(TShortPoint{px, py}, FilterFlagsAny, kObjUnit);
    if (!object)
        object = FindObjectAtCell(
            TShortPoint{static_cast<std::int16_t>(px / 32), static_cast<std::int16_t>(py / 32)},
            FilterFlagsAny, kObjUnit, kingdom);
    const TKingdom* record = GetKingdom(kingdom);
    // Healing is offered once the kingdom's `heal` is set. If any condition fails, action and
    // target stay untouched for the soldier's choice.
    if (object && record && record->heal != 0 && !(object->GetFlags() & kObjDying) &&
        object->Query(kQueryNotLiving, 0) == 0 && object->IsDamaged() && IsAllyOf(*object, kingdom)) {
        action = kProgHeal;
        target = object->GetHandle();
        return 1;
    }
    return TSoldierUnit<18>::GetDefaultAction(pixelPoint, action, target);
}

void CWPriest::OnIdleScan() {
    RunCasterIdleScan(*this);
}

// ---- Monk ----

std::uint32_t CWMonk::Init(tagObjCreateData* createData) {
    return InitWithKingdomStartLevel(*this, createData);
}

void CWMonk::UsePower(tagOrderDef* order) {
    if (order && FindProgramName(order->action) == kCmdBecomePriest) {
        // RunCasterIdleScan clears this flag again after 15 seconds of idling.
        SetFlags(kObjPlayerOrdered);
        SetProgram(MakeBecomePriestProgram(), 0);
        return;
    }
    TSoldierUnit<12>::UsePower(order);
}

tagMenuDef* CWMonk::GetObjectMenuDef() {
    if (level > kMonkPriestLevel && IsFriendOf(GetGameSettings().localKingdom))
        return FindMenuDef("a_monk_priest");
    return TSoldierUnit<12>::GetObjectMenuDef();
}

std::uint32_t CWMonk::OnMessage(TCmdThread* thread) {
    // Other messages, pending or manna-starved threads and steps of other commands go to the
    // soldier's handler.
    if (!thread || thread->MessageID != kMsgProgramStep || thread->State == kThreadStatePending ||
        thread->State == kThreadStateNoManna || !currentCmd || !program ||
        currentCmd->Id() != kCmdBecomePriest)
        return TSoldierUnit<12>::OnMessage(thread);
    CProgramRunScope scope(this);
    const std::uint16_t result = BecomePriestStep();
    // A monk that became a priest is gone: nothing of it may be touched.
    if (!scope.Alive())
        return 0;
    // A result of 0 runs nothing further, so `next` stays 0.
    const std::uint32_t next = result != 0 ? RunProgram(result) : 0;
    // The thread is forgotten only if it is still the registered one, as RunProgram may have put
    // another in its place.
    if (scope.Alive() && next == 0 && programThread == thread)
        programThread = nullptr;
    return next;
}

std::uint16_t CWMonk::BecomePriestStep() {
    std::uint32_t cost[kSpentResources] = {};
    GetRaceCost(FindObjectDef(static_cast<WORD>(kClassPriest), kingdom), race, cost);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    // The whole cost is checked before anything is spent, so a shortage answers 2 with the
    // treasury unchanged. The message is shown for the local player's kingdom alone.
    if (!treasury || !treasury->HasAll(cost)) {
        if (treasury && kingdom == GetGameSettings().localKingdom)
            GetViewServices().AddMessage(treasury->GetShortageMessage(cost), kViewMessageColour);
        return 2;
    }
    // Paid before the change, since TransformUnit destroys this monk; after it no member may be
    // used, and the step returns a plain 0.
    treasury->SpendAll(cost);
    TransformUnit(*this, kClassPriest);
    return 0;
}
