// The unit base: construction, Init and Done, the message handler with the
// command steps that the base carries out itself, the animation, the cells
// it stands on, names, texts and menus, spell effects and program hand-over
// (its combat values and synchronisation value are in UnitValues.cpp).
#include "game/units/Unit.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Creatures.h"
#include "game/units/UnitGroupSeam.h"
#include "game/units/UnitQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// Create flags of the record.
constexpr std::uint32_t kRecordMarked = 0x1000;
// Init stops early for a record with this bit: the unit takes its kingdom's colours but joins no
// kingdom list, is not reported to the AI manager and gets no default program there.
constexpr std::uint32_t kRecordForDisplay = 0x200000;
// Object flags of units.
constexpr std::uint32_t kObjUnitMark = 0x40000000;
// Two behaviours hang on this flag: Occupy picks up items lying around the unit, and
// MakeDefaultProgram looks for an enemy before it falls back to idling. Both have further
// conditions of their own.
constexpr std::uint32_t kObjAggressive = 0x10000;
constexpr std::uint32_t kObjUnitBaseFlags = 0x8000 | kObjUnit | kObjSelectable;
constexpr std::uint32_t kObjElite = kObjNamed;

// Spell effects that the unit takes part in.
constexpr std::uint8_t kSpellBless = 5;
constexpr std::uint8_t kSpellFreeze = 6;
constexpr std::uint8_t kSpellBerserk = 7;
constexpr std::uint8_t kSpellCloak = 9;
constexpr std::uint8_t kSpellMagicVision = 11;
constexpr std::uint8_t kSpellHypnotize = 13;
constexpr std::uint8_t kSpellStone = 14;
constexpr std::uint8_t kSpellCurse = 20;
// Berserk moves the unit into this kingdom for the length of the effect. The kingdom it came from
// travels as the effect's parameter, so EndSpellEffect can move it back.
constexpr std::uint8_t kBerserkKingdom = 10;
// StartSpellEffect adds this amount and EndSpellEffect takes the same amount off, so both must go
// on using one constant.
constexpr std::uint16_t kBlessAttack = 5;
constexpr std::uint16_t kFreezePriority = 65534;

constexpr std::uint32_t kEventCreateHere = 274;
constexpr std::uint32_t kNoCommandAnimation = 10000;
constexpr std::uint32_t kPlainAnimationDelay = 100;
// The largest shift either way of a long idle frame, in ms. It must stay below kLongIdleFrame: the
// shortest frame that is shifted lasts 3500 ms, so at least 500 ms remain and the delay cannot
// reach zero or go negative.
constexpr std::int32_t kIdleJitter = 3000;
constexpr std::uint32_t kLongIdleFrame = 3500;
// The ceiling of the disguise value, which rises by one with a kMsgDisguiseTick. An impersonation
// costs 60, so a unit at the ceiling drops to 40 and needs 20 more ticks before it can pose again.
constexpr std::uint16_t kMaxDisguiseValue = 100;
constexpr std::uint16_t kMaxTrainingLevel = 8;
constexpr std::int16_t kSelectedBadgeRaise = 8;
// A group member waiting for the others looks again after this long.
constexpr std::uint32_t kGroupWaitMs = 1000;

// Whether a holder's list takes one more object.
bool HasRoom(const ObjList& list) {
    // A negative capacity stands for no limit. It has to be tested before the cast, although as an
    // unsigned number it would be large enough to pass as well for ordinary counts.
    return list.GetCapacity() < 0 || list.GetCount() < static_cast<std::uint32_t>(list.GetCapacity());
}

// The effects are bits of one word, so effect 6 is tested with 0x40. The number must be below 32
// for the shift to be defined; callers with a number from outside check that first.
bool HasEffect(const CWVisualObject& object, std::uint8_t effect) {
    return (object.spellEffects & (1u << effect)) != 0;
}

// The first item lying free on the unit's cells or the ring around them,
// row by row; null when there is none.
CWVisualObject* ItemNextTo(const CWVisualObject& unit) {
    // The search area is the footprint grown by one cell on each side and cut off at the map edge.
    // A unit of one cell at (5, 5) searches 4 to 6 both ways, one of two by two cells searches 4
    // to 7. A width or length below 1 counts as 1.
    const std::int32_t last = GetMapSize() - 1;
    const std::int32_t top = std::max<std::int32_t>(unit.tileY - 1, 0);
    const std::int32_t bottom =
        std::min<std::int32_t>(unit.tileY + std::max<std::int32_t>(unit.length, 1), last);
    const std::int32_t left = std::max<std::int32_t>(unit.tileX - 1, 0);
    const std::int32_t right =
        std::min<std::int32_t>(unit.tileX + std::max<std::int32_t>(unit.width, 1), last);
    for (std::int32_t y = top; y <= bottom; ++y)
        for (std::int32_t x = left; x <= right; ++x) {
            const TShortPoint cell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            CWVisualObject* item = FindObjectAtCell(cell, FilterFlagsAny, kObjNeedsPass, 0);
            if (item && item != &unit && !(item->GetFlags() & (kObjInside | kObjDying | kObjNotOnMap)))
                return item;
        }
    return nullptr;
}

// The item named by a command that the unit carries; null when the handle
// names none or the unit does not hold it.
CWVisualObject* CarriedItem(const CWVisualObject& unit, std::uint32_t handle) {
    CWVisualObject* item = handle ? GetObjectByHandle(static_cast<TObjectHandle>(handle)) : nullptr;
    // The command may have been made long before this step, so the handle is checked against the
    // present state: the item may have been dropped, handed on or destroyed since, and a handle
    // can also name something that is no item.
    if (!item || !(item->GetFlags() & kObjNeedsPass) || item->holderHandle != unit.GetHandle() ||
        (item->GetFlags() & kObjDying))
        return nullptr;
    return item;
}

// The terrain bits of a water cell.
constexpr std::uint32_t kCellTerrainWater = 0x40000;

// The nearest cell of the unit's own ground (land for a walker, water for a
// ship) with a corner that its kingdom has not explored, ring by ring
// around the unit and row by row within a ring; false when the whole map
// is explored.
bool FindUnexploredCell(const CWVisualObject& unit, std::int16_t& outX, std::int16_t& outY) {
    const std::int32_t size = GetMapSize();
    const std::uint32_t ground = unit.layer == 2 ? kCellTerrainWater : kCellTerrainLand;
    auto fits = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= size || y >= size)
            return false;
        const TMapCell* cell = GetMapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        if (!cell || (cell->word & kCellTerrainMask) != ground)
            return false;
        // Corners are the grid points between cells, so cell (x, y) has its upper left corner at
        // (x, y) and its lower right one at (x + 1, y + 1). Only these two are looked at; one of
        // them being unexplored is enough.
        return !IsCornerExplored(x, y, unit.kingdom) || !IsCornerExplored(x + 1, y + 1, unit.kingdom);
    };
    // The unit's own cell is ring 0 and is left out. Rings up to size - 1 reach the far edge from
    // any cell of the map, so on an explored map the search visits all other cells before it gives
    // up.
    for (std::int32_t r = 1; r < size; ++r) {
        for (std::int32_t y = unit.tileY - r; y <= unit.tileY + r; ++y) {
            const bool edgeRow = y == unit.tileY - r || y == unit.tileY + r;
            // The top and bottom rows of a ring are walked cell by cell, while the rows between
            // jump by 2 * r from the left edge straight to the right one. For r = 2 that makes two
            // rows of 5 cells and three rows of 2, the 16 cells of the ring.
            for (std::int32_t x = unit.tileX - r; x <= unit.tileX + r; x += edgeRow ? 1 : 2 * r) {
                if (fits(x, y)) {
                    outX = static_cast<std::int16_t>(x);
                    outY = static_cast<std::int16_t>(y);
                    return true;
                }
            }
        }
    }
    return false;
}

// The blend levels of a fade, from fully shown (0) to gone.
constexpr std::uint32_t kFadeLevels = 100;
// What an impersonation costs of the disguise value.
constexpr std::uint16_t kImpersonationCost = 60;
// Flags of a unit that can no longer be acted on (dying, or held inside).
constexpr std::uint32_t kGoneOrInside = 0x400002;

// Copies a text into a disguise text field, cut to fit.
void CopyDisguiseField(char (&field)[kDisguiseTextSize], const char* text) {
    // Clearing the whole field first and copying at most size - 1 characters keeps the last byte
    // zero, so a text that was cut is still terminated. A null text leaves the field empty.
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

// The middle cell of a command's area.
TShortPoint AreaCentre(const TProgramCmd& cmd) {
    // The division drops the fraction, so an area from 4 to 7 gives 5, and an area of a single
    // cell gives that cell.
    return TShortPoint{static_cast<std::int16_t>((cmd.X1() + cmd.X2()) / 2),
                       static_cast<std::int16_t>((cmd.Y1() + cmd.Y2()) / 2)};
}

// The objects of unit classes that exist (a membership test only: nothing
// is ever walked in the set's order).
std::unordered_set<const CWVisualObject*>& LiveUnits() {
    // A local static is made on first use, so the set exists even for a unit constructed before
    // this file's own globals. The constructor and the destructor of CWUnit keep it up to date.
    static std::unordered_set<const CWVisualObject*> units;
    return units;
}

TUnitKingdomRules g_kingdomRules[kObjectKingdoms];
bool g_autoAttacks = true;
bool g_itemPickUp = false;

} // namespace

// The pointer is only looked up and not followed, and the set holds nothing but CWUnit objects,
// which is what makes the static_cast valid. Null and objects of other kinds give null.
CWUnit* AsUnit(CWVisualObject* object) {
    return object && LiveUnits().count(object) ? static_cast<CWUnit*>(object) : nullptr;
}

const CWUnit* AsUnit(const CWVisualObject* object) {
    return object && LiveUnits().count(object) ? static_cast<const CWUnit*>(object) : nullptr;
}

// ---- Module rules ----

TUnitKingdomRules& GetUnitKingdomRules(std::uint8_t kingdom) {
    // The answer is a reference and so must name some entry: a kingdom number outside the table
    // shares entry 0, and a change made through it changes the rules of kingdom 0.
    return g_kingdomRules[kingdom < kObjectKingdoms ? kingdom : 0];
}

// Brings back the state the module starts with: default rules for all kingdoms, automatic attacks
// on and item pick-up off. A new switch needs its starting value both here and at its definition.
void ResetUnitRules() {
    for (TUnitKingdomRules& rules : g_kingdomRules)
        rules = TUnitKingdomRules{};
    g_autoAttacks = true;
    g_itemPickUp = false;
}

void SetUnitAutoAttacks(bool on) {
    g_autoAttacks = on;
}

bool GetUnitAutoAttacks() {
    return g_autoAttacks;
}

void SetUnitItemPickUp(bool on) {
    g_itemPickUp = on;
}

bool GetUnitItemPickUp() {
    return g_itemPickUp;
}

// ---- The command state in the working area ----
// Header bytes 30 (the counter, the interpreter's value), 34 (total), 42
// (step time) and 46-53 (four u16 costs).

std::uint32_t TUnitCommandState::Counter(const TProgram& program) {
    return program.Value();
}

void TUnitCommandState::SetCounter(TProgram& program, std::uint32_t value) {
    program.SetValue(value);
}

std::uint32_t TUnitCommandState::Total(const TProgram& program) {
    // These values live at fixed byte offsets of the program's header and are read and written as
    // little-endian bytes, so their layout depends neither on the machine's byte order nor on
    // alignment.
    return LoadLE32(program.header + 34);
}

void TUnitCommandState::SetTotal(TProgram& program, std::uint32_t value) {
    StoreLE32(program.header + 34, value);
}

std::uint32_t TUnitCommandState::StepTime(const TProgram& program) {
    return LoadLE32(program.header + 42);
}

void TUnitCommandState::SetStepTime(TProgram& program, std::uint32_t value) {
    StoreLE32(program.header + 42, value);
}

std::uint16_t TUnitCommandState::Cost(const TProgram& program, int resource) {
    // Resources 0 to 3 lie at offsets 46, 48, 50 and 52, two bytes each. Any other number reads as
    // cost 0, and SetCost ignores it, so neither touches the bytes beyond.
    return resource >= 0 && resource < 4 ? LoadLE16(program.header + 46 + 2 * resource) : 0;
}

void TUnitCommandState::SetCost(TProgram& program, int resource, std::uint16_t value) {
    if (resource >= 0 && resource < 4)
        StoreLE16(program.header + 46 + 2 * resource, value);
}

// ---- Life ----

CWUnit::CWUnit() {
    LiveUnits().insert(this);
    depth = 100;
    SetFlags(kObjUnitBaseFlags);
}

CWUnit::~CWUnit() {
    // Taking the unit out of the set comes first, so AsUnit no longer answers with it while its
    // parts are being freed.
    LiveUnits().erase(this);
    // What Done did not take down (a unit whose creation or load was
    // refused).
    FreeMoveList(moves);
    FreeObjectProgram(&preIdleProgram);
    if (disguise) {
        delete disguise->hidden;
        delete disguise;
        disguise = nullptr;
    }
    FreeObjectText(customText1);
    FreeObjectText(customText2);
}

std::uint32_t CWUnit::Init(tagObjCreateData* data) {
    if (CWKingdomObject::Init(data) != 0)
        return 1;
    if (data->flags & kRecordMarked)
        SetFlags(kObjUnitMark);
    OnKingdomChanged();
    // What follows is for units in play. A display unit or one that is off the map counts as
    // created at this point, with the answer 0, without having been entered anywhere.
    if ((data->flags & kRecordForDisplay) || (m_flags & kObjNotOnMap))
        return 0;
    if (kingdom != 0)
        AddKingdomObject(this, kingdom);
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitCreated(*this);
    // The base Init or the AI manager's reaction may have given the unit a program already. That
    // one is kept, and the default is made only when there is none.
    if (!program)
        SetProgram(MakeDefaultProgram(kProgramPriorityIdle), 0);
    SetFacing(static_cast<std::uint8_t>(data->frameRow & 7));
    return 0;
}

void CWUnit::Done() {
    if (!(m_flags & (kObjNotOnMap | kObjFailedCreation))) {
        Undisguise();
        FreeMoveList(moves);
        // A unit of kingdom 0, or one whose death took it out of its
        // kingdom already, is in no kingdom's lists.
        const std::uint8_t own = kingdom;
        // Kingdom 0 has no lists, as in Init. The defeat check is made when this unit was the last
        // in its kingdom's unit list, so the unit has to be removed from the list before the list
        // is looked at.
        if (own != 0) {
            RemoveKingdomObject(this, own);
            const ObjList* units = GetKingdomUnits(own);
            ObjList::TNode* it = nullptr;
            if (!units || !units->First(it))
                CheckDefeatedPlayers();
        }
        GetViewServices().StopObjectSounds(m_handle);
    }
    LeaveUnitGroup(*this);
    FreeObjectProgram(&preIdleProgram);
    SetCustomTexts(nullptr, nullptr);
    CWKingdomObject::Done();
}

void CWUnit::OnKingdomChanged() {
    // The unit's look follows its kingdom's colours.
    if (drawState)
        drawState->SetDrawMode(drawState->GetDrawMode(), drawState->GetModeLevel(), GetKingdomColourIndex());
}

// ---- Messages ----

std::uint32_t CWUnit::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgProgramStep: {
        // In these two states the thread is not running a command step of the unit, so the message
        // goes to the base at once and RunCommandStep does not see it.
        if (thread->State == kThreadStatePending || thread->State == kThreadStateNoManna)
            return CWKingdomObject::OnMessage(thread);
        if (!currentCmd || !program)
            return CWKingdomObject::OnMessage(thread);
        // A command step can destroy the unit, for instance when it dies or is taken into a
        // holder. The scope outlives that and answers through Alive; once it says no, no member
        // may be touched any more.
        CProgramRunScope scope(this);
        std::uint32_t delay = 0;
        const std::uint16_t result = RunCommandStep(*thread, delay);
        if (!scope.Alive())
            return 0;
        if (result == 0xFFFF)
            return CWKingdomObject::OnMessage(thread);
        // A result other than 0 ends the command, and RunProgram goes on with that result. A
        // result of 0 means the command is still running, and the delay that the step filled in is
        // the time until the next step.
        std::uint32_t next = result != 0 ? RunProgram(result) : delay;
        // With no further time the thread is not kept, so the pointer to it must go. The
        // comparison protects a newer thread that the step may have put in its place by starting
        // another program.
        if (scope.Alive() && next == 0 && programThread == thread)
            programThread = nullptr;
        return next;
    }
    case kMsgUnitAnimation:
        return AnimationStep();
    case kMsgDisguiseTick:
        if (disguise && disguise->value < kMaxDisguiseValue && !HasEffect(*this, kSpellFreeze) &&
            !HasEffect(*this, kSpellStone))
            disguise->value += 1;
        return 0;
    default:
        return CWKingdomObject::OnMessage(thread);
    }
}

// 0xFFFF hands the step to the root's handler.
std::uint16_t CWUnit::RunCommandStep(TCmdThread& thread, std::uint32_t& delay) {
    // The arguments come from cmdIn when there is one, while the command that runs is chosen by
    // currentCmd. Code in the cases below has to read its arguments through this pointer.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    switch (currentCmd->Id()) {
    case kCmdDie:
        // The unit may be gone after DestroySelf, so nothing after that call touches a member. The
        // zero delay together with the result 0 lets the thread end.
        currentCmd->SetFlags(0);
        DestroySelf(in->Handle());
        delay = 0;
        return 0;
    case kCmdIdle:
        return IdleStep(delay);
    case kCmdMove:
        return MoveCommandStep(delay);
    case kCmdEnterHolder: {
        CWVisualObject* holder = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        if (!holder)
            return 2;
        // Taken in and kept: 1 (the program goes on aboard); taken in but
        // not kept, or refused: 2. A full holder: 1.
        if (!holder->containedObjects || !HasRoom(*holder->containedObjects))
            return 1;
        // The handle is copied because the unit may no longer exist after TakeInside, and m_handle
        // could not be read then. The lookup tells whether the same object is still alive under
        // it.
        const TObjectHandle self = m_handle;
        holder->TakeInside(this);
        if (GetObjectByHandle(self) != this)
            return 0;
        return (m_flags & kObjInside) && holderHandle == holder->GetHandle() ? 1 : 2;
    }
    case kCmdLeaveHolder: {
        // Only a unit that was inside and is still inside afterwards fails. One that was outside
        // from the start gets 1, so the program goes on as if it had just stepped out.
        const bool inside = (m_flags & kObjInside) != 0;
        if (holderHandle != 0)
            if (CWVisualObject* holder = GetObjectByHandle(holderHandle))
                holder->PutOutside(this, -1, -1, 8);
        return inside && (m_flags & kObjInside) ? 2 : 1;
    }
    case kCmdAttack:
    case kCmdAttackGround:
        return AttackStep(delay);
    case kCmdCapture:
        return CaptureStep(delay);
    case kCmdSpell:
        return SpellStep(delay);
    case kCmdHasResource: {
        std::uint8_t type = 255;
        std::uint16_t amount = 0;
        // The value 0xFFFF asks for a load of any type, another value for exactly that type. An
        // amount of 0 counts as carrying nothing.
        const std::uint16_t wanted = static_cast<std::uint16_t>(in->A());
        if (GetCarriedResource(type, amount) && amount != 0 && (wanted == 0xFFFF || wanted == type))
            return 1;
        return 2;
    }
    case kCmdUpgrade: {
        // One step adds one to the counter. With a total of 3 the steps bring it to 1, 2 and 3;
        // the first two wait StepTime, and the third ends the command. The upgrade itself is not
        // made here but in LeaveStep, which compares the same two numbers.
        const std::uint32_t count = TUnitCommandState::Counter(*program);
        const std::uint32_t total = TUnitCommandState::Total(*program);
        if (count < total)
            TUnitCommandState::SetCounter(*program, count + 1);
        if (TUnitCommandState::Counter(*program) >= total)
            return 1;
        Invalidate(nullptr);
        delay = TUnitCommandState::StepTime(*program);
        // A delay of 0 with the result 0 would end the thread and leave the upgrade standing
        // still, so the shortest wait is 1 ms.
        if (delay == 0)
            delay = 1;
        return 0;
    }
    case kCmdPickItem: {
        // The item lies next to the unit after the walk; a unit without room
        // for it leaves it lying.
        CWVisualObject* item = ItemNextTo(*this);
        if (!item || !containedObjects || !HasRoom(*containedObjects))
            return 2;
        // Both handles are noted before TakeInside, which may use up the item and may also end the
        // unit. Afterwards the old pointers are trusted only as far as their handles still lead to
        // them.
        const TObjectHandle itemHandle = item->GetHandle();
        const TObjectHandle self = m_handle;
        if (!TakeInside(item))
            return 2;
        if (GetObjectByHandle(self) != this)
            return 0;
        // A bundle of resources becomes the unit's load and is gone.
        if (GetObjectByHandle(itemHandle) != item)
            return 1;
        if (item->holderHandle != m_handle)
            return 2;
        // The instant pick uses the item at once on the unit itself.
        if (in->A() != 0 && GetObjectByHandle(itemHandle) == item)
            GetBuildingServices().UseItem(*item, tileX, tileY, m_handle);
        return 1;
    }
    case kCmdItemDrop: {
        CWVisualObject* item = CarriedItem(*this, in->C());
        if (!item)
            return 2;
        // Into the object aimed at when it takes the item, else onto the
        // ground at the aimed cell (or the nearest free one).
        CWVisualObject* receiver = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        if (receiver && receiver != this && receiver->containedObjects &&
            HasRoom(*receiver->containedObjects)) {
            // The item leaves this unit before the receiver takes it, so it is not held by two
            // objects at once. The receiver's room was tested first, so that the item is not put
            // down for a receiver that is full.
            if (!PutOutside(item, -1, -1, 8))
                return 2;
            receiver->TakeInside(item);
            return 1;
        }
        const TShortPoint cell = AreaCentre(*in);
        return PutOutside(item, cell.x, cell.y, 8) ? 1 : 2;
    }
    case kCmdItemUse: {
        CWVisualObject* item = CarriedItem(*this, in->C());
        if (!item)
            return 2;
        const TShortPoint cell = AreaCentre(*in);
        GetBuildingServices().UseItem(*item, cell.x, cell.y, static_cast<TObjectHandle>(in->Handle()));
        return 1;
    }
    case kCmdFindEnemy: {
        // The nearest enemy the unit would take up on its own becomes the
        // target of the command the step hands on to (the walk or the
        // strike), so that an attack goes on to the next enemy.
        CWVisualObject* found = FindTarget();
        if (!found || !cmdOut || GetObjectByHandle(m_handle) != this)
            return 2;
        cmdOut->SetB(found->GetHandle());
        // The low 16 bits of the argument stay as the program's maker set them, and the high 16
        // take the target's kingdom. With 0x00020005 and a target of kingdom 3 the result is
        // 0x00030005.
        cmdOut->SetC((cmdOut->C() & 0xFFFF) | (static_cast<std::uint32_t>(found->kingdom) << 16));
        return 1;
    }
    case kCmdAttackHook: {
        // The attacker hooks itself to its target for the fight.
        CWVisualObject* target = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        // A hook is noted on both sides, in the target's list of attackers and in the attacker's
        // own. The test against the first hooked object keeps a repeated strike at the same target
        // from hooking twice; kCmdAttackUnhook undoes both sides.
        if (target && target != this && !(target->GetFlags() & kObjDying) && GetFirstHookedTo() != target) {
            target->AddHookedBy(this);
            HookTo(target);
        }
        return 1;
    }
    case kCmdAttackUnhook: {
        // The fight is over: the attacker lets go of its target.
        CWVisualObject* target = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        if (target && target != this) {
            target->RemoveHookedBy(this);
            UnhookFrom(target);
        }
        return 1;
    }
    case kCmdCanIMove:
        // A frozen or petrified unit waits where it stands.
        return HasEffect(*this, kSpellFreeze) || HasEffect(*this, kSpellStone) ? 2 : 1;
    case kCmdAttackCheck: {
        // After a strike that did not land: 1 to walk up to the target again
        // while it can still be fought, else 2.
        CWVisualObject* target = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        if (!target || (target->GetFlags() & kGoneOrInside) || HasEffect(*target, kSpellCloak))
            return 2;
        return CanAttack(target, 0) ? 1 : 2;
    }
    case kCmdFindUnexploredTile: {
        // The walk of the program's first command is aimed at the nearest
        // unexplored cell; the program explores on until nothing is left.
        std::int16_t x = 0;
        std::int16_t y = 0;
        if (!program || program->Count() < 2 || !FindUnexploredCell(*this, x, y))
            return 2;
        // The cell is written into the program's command itself, at index 1, and not into cmdOut.
        // The count test above makes sure that a command with this index exists.
        program->Cmd(1)->SetCell(x, y);
        return 1;
    }
    case kCmdFade: {
        // The unit fades in (c = 0) or out over b ms, one blend level every
        // a ms; the thread state counts the steps taken.
        const std::uint32_t step = std::max<std::uint32_t>(in->A(), 1);
        const std::uint32_t total = in->B();
        const std::uint32_t elapsed = static_cast<std::uint32_t>(thread.State) * step;
        // The step counter shares its field with the special thread states, so the fade ends
        // before the count could reach kThreadStatePending and be taken for that state by
        // OnMessage.
        if (elapsed >= total || thread.State >= kThreadStatePending - 1)
            return 1;
        // With a = 50, b = 1000 and c = 0, the step at state 5 has 250 ms behind it: shown is 25
        // and the level 75, so the unit is a quarter faded in. The last step draws nothing, as
        // LeaveStep puts the plain draw mode back.
        const std::uint32_t shown = elapsed * kFadeLevels / std::max<std::uint32_t>(total, 1);
        const std::uint32_t level = in->C() == 0 ? kFadeLevels - shown : shown;
        if (drawState)
            drawState->SetDrawMode(IMAGE_MODE_BLEND, static_cast<int>(level), GetKingdomColourIndex());
        Invalidate(nullptr);
        thread.State = static_cast<std::uint16_t>(thread.State + 1);
        delay = step;
        return 0;
    }
    case kCmdAnimate: {
        // The kind's birth animation, played once from its first frame; the
        // command ends when it has run its length.
        if (thread.State != 0)
            return 1;
        const char* name = GetUnitBirthAnimation(GetClassId());
        tagDrawDef* birth = name ? FindDrawDef(name) : nullptr;
        const std::uint32_t length = GetAnimationLength(birth);
        if (!birth || length == 0)
            return 1;
        // The new picture starts at column 0 and in the unit's present facing. State 1 marks it as
        // running, so the next step, one animation length later, ends the command.
        SetDrawDef(birth, -1, 0, 0);
        SetFrame(0, GetFacing());
        thread.State = 1;
        delay = length;
        return 0;
    }
    case kCmdImpersonate: {
        // The unit poses as the target's kingdom under the target's name
        // and title, paying the impersonation from its disguise value.
        CWVisualObject* target = in->Handle() ? GetObjectByHandle(in->Handle()) : nullptr;
        if (!disguise || disguise->value < kImpersonationCost || !target ||
            (target->GetFlags() & kGoneOrInside) || target->CanBeImpersonated() == 0)
            return 2;
        // The new disguise starts as a copy so that fields not named here keep their values. The
        // hidden list belongs to the unit's present disguise, which deletes it, so the copy must
        // not carry the pointer.
        TUnitDisguise record = *disguise;
        record.hidden = nullptr;
        record.kingdom = target->kingdom;
        record.value = static_cast<std::uint16_t>(disguise->value - kImpersonationCost);
        CopyDisguiseField(record.name, target->GetDisplayName());
        CopyDisguiseField(record.title, target->GetOwnerName());
        Disguise(record);
        Invalidate(nullptr);
        return 1;
    }
    case kCmdRevealSelf: {
        // The unit shows its own kingdom again: a disguise that poses as
        // another kingdom falls back to the unit's own, keeping its level
        // and value.
        if (disguise && disguise->kingdom != kingdom) {
            TUnitDisguise record = *disguise;
            record.hidden = nullptr;
            record.kingdom = kingdom;
            CopyDisguiseField(record.name, nullptr);
            CopyDisguiseField(record.title, nullptr);
            Disguise(record);
        }
        Invalidate(nullptr);
        return 1;
    }
    case kCmdUnload:
        return UnloadCommandStep();
    case kCmdWander:
        return WanderStep(*this);
    case kCmdFindNearestResourceItem:
        return FindResourceItemStep();
    case kCmdShipCheck:
        return NearTargetStep();
    case kCmdCheckApproachDistance:
        return CheckApproachStep();
    case kCmdWaitOthers: {
        const std::uint16_t result = WaitOthersStep();
        if (result == 0)
            delay = kGroupWaitMs;
        return result;
    }
    case kCmdFindNearestUnit:
        return FindNearestUnitStep();
    case kCmdPickPassenger:
        return PickPassengerStep();
    case kCmdWaitPassenger:
        return WaitPassengerStep();
    case kCmdCheckTransporter:
        return CheckTransporterStep();
    case kCmdInHolder:
        // The passenger waits aboard (1) until it is put ashore (2).
        return (m_flags & kObjInside) && holderHandle != 0 ? 1 : 2;
    case kCmdSetPathDepth:
        pathDepth = static_cast<std::uint16_t>(in->A());
        return 1;
    case kCmdUnitCanTrainOnDummies: {
        if (program->Kind() == kProgTrainOnDummies)
            LeaveUnitGroup(*this);
        const TKingdom* record = GetKingdom(kingdom);
        // Without a kingdom record the maximum is 0 and training is refused. Otherwise the lower
        // of 8 and the kingdom's maximum counts: with a maximum of 5 a unit of level 4 may train
        // and one of level 5 may not; with 12 the limit is still 8.
        const std::uint16_t maximum = record ? record->maxExp : 0;
        if (Query(kQueryNoDummyTraining, 0) == 0 && level < kMaxTrainingLevel && level < maximum)
            return 1;
        return 2;
    }
    default:
        // Every other id goes to the root.
        return 0xFFFF;
    }
}

std::uint16_t CWUnit::IdleStep(std::uint32_t& delay) {
    if (programThread && programThread->State == kThreadStatePending)
        return 1;
    // The thread is remembered because OnIdleScan can give the unit another program or end it. A
    // changed pointer means that this idle step is obsolete and must not set a picture or a delay
    // over the new program's.
    const TCmdThread* thread = programThread;
    OnIdleScan();
    if (GetObjectByHandle(m_handle) != this && m_handle != 0)
        return 0;
    // The scan started another program: its own step message carries on.
    if (programThread != thread) {
        delay = 0;
        return 0;
    }
    // Nobody idles on a bridge: a unit standing on its lane closes the
    // crossing to every walker of every kingdom.
    if (WalkOffBridge()) {
        delay = 0;
        return 0;
    }
    idleTime += kIdleStepMs;
    if (raceDef) {
        tagDrawDef* idle = raceDef->pictures[PIC_IDLE];
        tagDrawDef* idle2 = raceDef->pictures[PIC_IDLE2];
        // A second idle picture is shown about half of the time. The choice is made anew at each
        // idle step, and a kind with only the second picture shows it just when the draw picks it.
        if (idle2 && GetGameRandom(0, 1, 0) == 1)
            idle = idle2;
        if (idle)
            SetDrawDef(idle, -1, 0, 0);
    }
    // The result 0 with this delay keeps the idle command alive: the unit looks around again after
    // kIdleStepMs, and idleTime grows by the same amount.
    delay = kIdleStepMs;
    return 0;
}

std::uintptr_t CWUnit::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventCreateHere)
        return CWKingdomObject::OnEvent(id, a, b);
    if (CanStandAt(TShortPoint{tileX, tileY}))
        GetSessionServices().IssueCreateObject(GetClassId(), tileX, tileY);
    return 0;
}

// ---- Animation ----

std::uint8_t CWUnit::GetFacing() const {
    // The frame row holds the facing in its lowest three bits, eight directions from 0 to 7. The
    // column is the animation frame, which SetFacing leaves as it is.
    return drawState ? static_cast<std::uint8_t>(drawState->GetFrameRow() & 7) : 0;
}

void CWUnit::SetFacing(std::uint8_t facing) {
    if (drawState)
        SetFrame(drawState->GetFrameColumn(), facing & 7);
}

// The time to cross one cell: the move animation's time per cell (its
// `step`), else a plain 400 ms.
std::uint32_t CWUnit::WalkStepTime() {
    const tagDrawDef* drawDef = GetCurrentDrawDef();
    const tagObjMoves* moveAnim = drawDef ? drawDef->pMoves : nullptr;
    if (!moveAnim || moveAnim->step == 0)
        return kPlainAnimationDelay * 4;
    return moveAnim->step;
}

// Keeps a unit to one pending animation message. When one is waiting it is moved to the new time,
// since a second one would advance the frames twice as fast. A hidden unit gets none, and a
// walking one is timed by its move animation instead of its frame length.
void CWUnit::ScheduleAnimation() {
    if (m_flags & kObjHidden)
        return;
    CThreadManager* manager = GetThreadManager();
    if (!manager)
        return;
    std::uint32_t delay = GetFrameDuration();
    if (currentCmd && currentCmd->Id() == kCmdMove) {
        const tagDrawDef* drawDef = GetCurrentDrawDef();
        if (drawDef && drawDef->pMoves && drawDef->pMoves->stepTime != 0)
            delay = drawDef->pMoves->stepTime;
    }
    if (delay == 0)
        delay = 1;
    if (TCmdThread* pending = manager->FindThread(this, kMsgUnitAnimation))
        manager->Reschedule(pending, GetGameTime() + delay);
    else
        manager->PostMessage(this, delay, kMsgUnitAnimation, 0, 0);
}

// The answer is the time until the next animation step, and 0 ends the animation. A walk moves the
// pixels after the cell that the unit already occupies, dying stops at the last frame, and other
// commands simply run their frames round.
std::uint32_t CWUnit::AnimationStep() {
    if (!currentCmd)
        return kNoCommandAnimation;
    const std::uint16_t command = currentCmd->Id();
    if (command == kCmdMove) {
        const tagDrawDef* drawDef = GetCurrentDrawDef();
        const tagObjMoves* moveAnim = drawDef ? drawDef->pMoves : nullptr;
        // A cell is 32 pixels wide and high, so these are the pixels where the unit stands once it
        // has arrived on its cell.
        const std::int16_t goalX = static_cast<std::int16_t>(tileX * 32);
        const std::int16_t goalY = static_cast<std::int16_t>(tileY * 32);
        if (!moveAnim || moveAnim->stepTime == 0) {
            if (pixelX != goalX || pixelY != goalY)
                SetPixelPosition(goalX, goalY);
            return kPlainAnimationDelay;
        }
        // A walker that is blocked keeps both its pixels and its frame, so it does not tread on
        // the spot. The message still comes back after stepTime to look again.
        if (!programThread || programThread->State != kMoveStateBlocked) {
            // The pixels walk towards the cell the unit has entered.
            // The pixels that one animation step covers of the cell's 32.
            const std::int32_t perStep =
                moveAnim->step != 0 ? 32 * static_cast<std::int32_t>(moveAnim->stepTime) / moveAnim->step
                                    : 32;
            // With 400 ms per cell and an animation step of 50 ms, a step covers 32 * 50 / 400 = 4
            // pixels and the cell takes eight steps. With 2000 ms per cell the division gives 0,
            // and without the minimum of 1 the picture would stay behind.
            const std::int32_t stride = perStep > 0 ? perStep : 1;
            // The move stops exactly at the goal: from 30 towards 32 with a stride of 4 the answer
            // is 32, not 34. Both axes use the same stride, so a diagonal cell takes as many steps
            // as a straight one.
            auto approach = [stride](std::int16_t from, std::int16_t to) {
                if (from < to)
                    return static_cast<std::int16_t>(from + stride < to ? from + stride : to);
                if (from > to)
                    return static_cast<std::int16_t>(from - stride > to ? from - stride : to);
                return from;
            };
            const std::int16_t x = approach(pixelX, goalX);
            const std::int16_t y = approach(pixelY, goalY);
            if (x != pixelX || y != pixelY)
                SetPixelPosition(x, y);
            animCounter += 1;
            // The frame changes once in movesPerAnim pixel steps, so feet and ground can be
            // matched by the animation's data. A value of 0 counts as 1, a new frame at each step.
            if (animCounter >= (moveAnim->movesPerAnim != 0 ? moveAnim->movesPerAnim : 1)) {
                StepFrame(1, 0);
                animCounter = 0;
            }
        }
        return moveAnim->stepTime;
    }
    if (command == kCmdDie) {
        const tagDrawDef* drawDef = GetCurrentDrawDef();
        const int frames = drawDef && drawDef->cols > 0 ? drawDef->cols : 1;
        // Stepping past the last column would start the death over. Answering 0 here leaves the
        // last frame standing as the body.
        if (!drawState || drawState->GetFrameColumn() + 1 >= frames)
            return 0;
        StepFrame(1, 0);
        return GetFrameDuration();
    }
    StepFrame(1, 0);
    std::uint32_t delay = GetFrameDuration();
    // Units with long idle frames would otherwise all move in time with each other. A frame of
    // 4000 ms becomes one of 1000 to 7000 ms; shorter frames than kLongIdleFrame keep their
    // length.
    if (command == kCmdIdle && delay >= kLongIdleFrame)
        delay = static_cast<std::uint32_t>(static_cast<std::int32_t>(delay) +
                                           GetGameRandom(-kIdleJitter, kIdleJitter, 0));
    return delay;
}

std::uint32_t CWUnit::IsAnimating() {
    if (HasEffect(*this, kSpellFreeze) || HasEffect(*this, kSpellStone))
        return 0;
    const std::uint16_t command = currentCmd ? currentCmd->Id() : 0;
    // A kind without a spell picture moves during a spell only while it is charging one. Waiting,
    // idling and trading further down need an idle picture in the same way; other commands count
    // as animated.
    if (command == kCmdSpell && !(raceDef && raceDef->pictures[PIC_SPELL]))
        return IsSpellCharging();
    if (command != kCmdDelay && command != kCmdIdle && command != kCmdTrade)
        return 1;
    return raceDef && raceDef->pictures[PIC_IDLE] ? 1 : 0;
}

void CWUnit::ShowLastFrame() {
    const tagDrawDef* drawDef = GetCurrentDrawDef();
    if (!drawDef || !drawState)
        return;
    const int last = drawDef->cols > 0 ? drawDef->cols - 1 : 0;
    SetFrame(last, drawState->GetFrameRow());
}

void CWUnit::SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) {
    // Passing null is the way to go back to the kind's base picture. The animation is scheduled
    // again after the change, because the pending message was timed for the picture shown before.
    if (!drawDef && raceDef)
        drawDef = raceDef->pictures[PIC_BASE];
    CWKingdomObject::SetDrawDef(drawDef, mode, level, colour);
    ScheduleAnimation();
}

void CWUnit::ChangeObjectDef(TObjectDef* newDefinition) {
    // The base has to take the definition over first, since the null passed below is resolved
    // through raceDef to the base picture.
    CWKingdomObject::ChangeObjectDef(newDefinition);
    SetDrawDef(nullptr, -1, 0, 0);
}

void CWUnit::Show() {
    CWKingdomObject::Show();
    if (currentCmd && currentCmd->Id() == kCmdDie)
        ShowLastFrame();
}

// Tells how long an action has to wait so that it falls together with the next animation frame.
// Commands outside the list, and a unit without a pending animation message, get 0 and do not
// wait.
std::uint32_t CWUnit::AnimationTimeForAction() {
    const std::uint16_t command = currentCmd ? currentCmd->Id() : 0;
    switch (command) {
    case kCmdAttack:
    case kCmdCapture:
    case kCmdBuild:
    case kCmdChop:
    case kCmdDig:
    case kCmdSpell:
    case kCmdRepair:
    case kCmdAttackGround:
        break;
    default:
        return 0;
    }
    CThreadManager* manager = GetThreadManager();
    TCmdThread* pending = manager ? manager->FindThread(this, kMsgUnitAnimation) : nullptr;
    if (!pending)
        return 0;
    const std::uint32_t now = GetGameTime();
    // Frames missed up to now are shown; the answer is the time left.
    std::uint32_t guard = 0;
    // A message due at 1000 with the time at 1250 and frames of 100 ms is advanced to 1100, 1200
    // and 1300, showing three frames, and the answer is 50. The guard ends the loop after 64
    // frames; a message that is still late then gives 0.
    while (pending->Time <= now && guard++ < 64) {
        StepFrame(1, 0);
        const std::uint32_t frame = GetFrameDuration();
        pending->Time += frame != 0 ? frame : 1;
    }
    return pending->Time > now ? pending->Time - now : 0;
}

void CWUnit::UnitReserved() {}

void CWUnit::PlayAttackAnimation() {
    tagDrawDef* first = raceDef ? raceDef->pictures[PIC_ATTACK] : nullptr;
    tagDrawDef* second = raceDef ? raceDef->pictures[PIC_ATTACK2] : nullptr;
    if (first && second) {
        tagDrawDef* chosen = GetGameRandom(0, 1, 0) == 1 ? second : first;
        // The facing is read before the picture changes and set again with column 0, so the strike
        // starts at its first frame in the direction the unit was looking. This way is taken only
        // by a kind with both attack pictures.
        const std::uint8_t facing = GetFacing();
        SetDrawDef(chosen, -1, 0, 0);
        SetFrame(0, facing);
        return;
    }
    if (!(m_flags & kObjHidden))
        ShowLastFrame();
}

std::uint32_t CWUnit::IsSpellCharging() {
    if (!currentCmd || currentCmd->Id() != kCmdSpell || !program)
        return 0;
    const std::uint32_t cost = (cmdIn ? cmdIn : currentCmd)->C() & 0xFFFF;
    // Charging applies to a spell whose cost, the low half of the argument, equals the unit's full
    // manna. It lasts until the program's counter has reached that cost; any cheaper spell answers
    // 0.
    return TUnitCommandState::Counter(*program) < cost && cost == maxManna ? 1 : 0;
}

std::uint32_t CWUnit::GetAttackDuration() {
    if (!raceDef || !raceDef->pictures[PIC_ATTACK])
        return 0;
    const tagDrawDef* playing = GetCurrentDrawDef();
    // The second attack picture is measured only while it is the one being shown, so the duration
    // fits the choice that PlayAttackAnimation made.
    const tagDrawDef* anim = raceDef->pictures[PIC_ATTACK2] && playing == raceDef->pictures[PIC_ATTACK2]
                                 ? raceDef->pictures[PIC_ATTACK2]
                                 : raceDef->pictures[PIC_ATTACK];
    if (anim->pMoves && anim->pMoves->total > 0)
        return static_cast<std::uint32_t>(anim->pMoves->total);
    const std::uint32_t frames = anim->cols > 0 ? anim->cols : 1;
    // Without a length of its own the animation lasts its frames at its rate: 8 frames at 10 per
    // second give 800 ms. A rate of 0 would divide by zero and gives 100 ms instead.
    return anim->fps != 0 ? frames * 1000 / anim->fps : kPlainAnimationDelay;
}

// ---- Cells ----

void CWUnit::ForFootprint(TShortPoint cell, void (*fn)(CWUnit& unit, TShortPoint cell, bool on), bool on) {
    // The given cell is the upper left one of the footprint, and the function is called for each
    // cell of it, row by row to the right and down.
    for (std::int16_t dy = 0; dy < length; ++dy)
        for (std::int16_t dx = 0; dx < width; ++dx)
            fn(*this,
               TShortPoint{static_cast<std::int16_t>(cell.x + dx), static_cast<std::int16_t>(cell.y + dy)},
               on);
}

// The base handles a single cell, and its version is named in full: a plain call on the unit would
// come back to this method and never end. SetCellReserved is built the same way.
void CWUnit::SetCellBlocked(TShortPoint cell, bool on) {
    ForFootprint(
        cell,
        [](CWUnit& unit, TShortPoint at, bool value) { unit.CWKingdomObject::SetCellBlocked(at, value); },
        on);
}

void CWUnit::SetCellReserved(TShortPoint cell, bool on) {
    ForFootprint(
        cell,
        [](CWUnit& unit, TShortPoint at, bool value) { unit.CWKingdomObject::SetCellReserved(at, value); },
        on);
}

bool CWUnit::IsCellReserved(TShortPoint cell) {
    for (std::int16_t dy = 0; dy < length; ++dy)
        for (std::int16_t dx = 0; dx < width; ++dx)
            if (CWKingdomObject::IsCellReserved(TShortPoint{static_cast<std::int16_t>(cell.x + dx),
                                                            static_cast<std::int16_t>(cell.y + dy)}))
                return true;
    return false;
}

bool CWUnit::CanStandAt(TShortPoint cell) {
    const std::int16_t size = GetMapSize();
    // The whole footprint must lie on the map. On a map of 64 cells a unit two cells wide can
    // stand at x = 62 at most, since 62 + 2 is still not above 64.
    if (cell.x < 0 || cell.y < 0 || cell.x + width > size || cell.y + length > size)
        return false;
    if (!IsCellSeenByKingdom(cell.x, cell.y))
        return false;
    for (std::int16_t dy = 0; dy < length; ++dy)
        for (std::int16_t dx = 0; dx < width; ++dx) {
            const TShortPoint at{static_cast<std::int16_t>(cell.x + dx),
                                 static_cast<std::int16_t>(cell.y + dy)};
            if (!CWKingdomObject::CanStandAt(at))
                return false;
            // A closed gate stops walkers; they wait for it to open.
            if (layer == 1)
                if (const TMapCell* word = GetMapCell(at.x, at.y); word && (word->word & kCellGateShut))
                    return false;
        }
    return true;
}

// While the fog of war is on, a cell is open to the unit only when one of
// the four map corners around it is explored by the unit's kingdom.
bool CWUnit::IsCellSeenByKingdom(std::int16_t x, std::int16_t y) const {
    // Without fog, or for a kingdom that has no record and so nothing explored, the cells count as
    // open.
    if (!GetGameSettings().fogOfWar || !GetKingdom(kingdom))
        return true;
    for (std::int16_t dy = 0; dy <= 1; ++dy)
        for (std::int16_t dx = 0; dx <= 1; ++dx)
            if (IsCornerExplored(x + dx, y + dy, kingdom))
                return true;
    return false;
}

// Asks the base about each cell of the footprint and leaves out what CanStandAt adds, the fog and
// the closed gates. CanPlaceAt uses it where those must not count.
bool CWUnit::FootprintPasses(std::int16_t x, std::int16_t y) {
    for (std::int16_t dy = 0; dy < length; ++dy)
        for (std::int16_t dx = 0; dx < width; ++dx)
            if (!CWKingdomObject::CanStandAt(
                    TShortPoint{static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy)}))
                return false;
    return true;
}

void CWUnit::Occupy() {
    CWKingdomObject::Occupy();
    if (m_flags & kObjNotOnMap)
        return;
    // A unit inside a holder does not block the ground, but it is still entered in the object hash
    // below. Vacate follows the same two conditions, and a change to one of them needs the same
    // change in the other.
    if (!(m_flags & kObjInside))
        SetCellBlocked(TShortPoint{tileX, tileY}, true);
    for (std::int16_t dy = 0; dy < length; ++dy)
        for (std::int16_t dx = 0; dx < width; ++dx)
            ObjectHash_Insert(static_cast<std::uint16_t>(tileX + dx), static_cast<std::uint16_t>(tileY + dy),
                              m_handle);
    // An aggressive unit of a computer player picks up what lies around it.
    if ((m_flags & kObjAggressive) && GetUnitItemPickUp() && GetAiServices().HasComputerPlayer(kingdom) &&
        !(m_flags & kObjInside)) {
        for (std::int16_t dy = -1; dy <= 1; ++dy) {
            for (std::int16_t dx = -1; dx <= 1; ++dx) {
                const TShortPoint cell{static_cast<std::int16_t>(tileX + dx),
                                       static_cast<std::int16_t>(tileY + dy)};
                // The cell word tells cheaply whether an object lies there, so the object search
                // runs only for cells that have one. The area is the ring around the unit's upper
                // left cell and that cell itself.
                const TMapCell* mapCell = GetMapCell(cell.x, cell.y);
                if (!mapCell || !(mapCell->word & kCellObjectOn))
                    continue;
                if (CWVisualObject* item = FindObjectAtCell(cell, FilterFlagsAny, kObjNeedsPass, 0))
                    TakeInside(item);
            }
        }
    }
}

void CWUnit::Vacate() {
    // A dying unit that left its cells before the game was saved is no
    // longer registered at its cell when the game is loaded (the cell words
    // and the object hash come back as they were saved): its end must not
    // clear a cell that another unit has taken since.
    if (!m_leftCells && (m_flags & kObjDying) && !(m_flags & (kObjNotOnMap | kObjInside)) &&
        !ObjectHash_Holds(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY), m_handle))
        m_leftCells = true;
    // The flag also stops a second call from clearing cells that the unit has already given back
    // and that may belong to another unit by now.
    if (m_leftCells)
        return;
    if (!(m_flags & kObjNotOnMap)) {
        if (!(m_flags & kObjInside))
            SetCellBlocked(TShortPoint{tileX, tileY}, false);
        for (std::int16_t dy = 0; dy < length; ++dy)
            for (std::int16_t dx = 0; dx < width; ++dx)
                ObjectHash_Remove(static_cast<std::uint16_t>(tileX + dx),
                                  static_cast<std::uint16_t>(tileY + dy), m_handle);
    }
    CWKingdomObject::Vacate();
}

void CWUnit::UpdateMapBlock() {
    // The old block is noted before the base moves the unit, because the AI manager is told of
    // both. A move within one block is not reported.
    const TMapBlock* before = mapBlock;
    CWKingdomObject::UpdateMapBlock();
    CAiServices& ai = GetAiServices();
    if (before != mapBlock && ai.HasAiManager())
        ai.OnUnitBlockChanged(*this, before, mapBlock);
}

void CWUnit::SetTilePosition(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    CWKingdomObject::SetTilePosition(x, y, mode);
    // The objects hidden by the disguise travel with the unit, so their position is right when
    // they are needed again.
    if (disguise && disguise->hidden) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* object = disguise->hidden->First(it); object;
             object = disguise->hidden->Next(it))
            object->SetTilePosition(x, y, 0);
    }
}

std::uint32_t CWUnit::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    const std::int16_t size = GetMapSize();
    if (x < 0 || y < 0 || x + width > size || y + length > size)
        return 0;
    if (!(mode & 2) && !IsCellSeenByKingdom(x, y))
        return 0;
    // An off-map unit, or with bit 4 of the mode a unit larger than one cell, is tested by
    // FootprintPasses, so closed gates do not stand in its way. The rest go through CanStandAt
    // with all its conditions.
    if ((m_flags & kObjNotOnMap) || ((mode & 4) && (width > 1 || length > 1)))
        return FootprintPasses(x, y) ? 1 : 0;
    return CanStandAt(TShortPoint{x, y}) ? 1 : 0;
}

// ---- Names, texts, menus ----

std::uint8_t CWUnit::GetSpyMasterKingdom() {
    return disguise ? disguise->kingdom : 0;
}

std::uint32_t CWUnit::CanBeImpersonated() {
    // The model for a disguise must be a living land unit that is no animal and is not disguised
    // itself, so one disguise cannot be copied from another.
    return layer == 1 && Query(kQueryNotLiving, 0) == 0 && Query(kQueryAnimal, 0) == 0 && !disguise ? 1 : 0;
}

namespace {

// Whether the local player counts the disguise kingdom as a friend: its own
// kingdom or an ally of it.
bool LocalSeesDisguise(std::uint8_t disguiseKingdom) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    return local == disguiseKingdom || TestDiplomacy(local, disguiseKingdom, kDiploAlly) != 0;
}

// One buffer serves all units: a title returned by GetOwnerName holds until the next disguised
// title is asked for, and has to be copied to be kept.
char g_titleBuffer[kDisguiseTextSize];

} // namespace

tagMenuDef* CWUnit::GetObjectMenuDef() {
    if (!IsFriendOf(GetGameSettings().localKingdom))
        return nullptr;
    // While an upgrade is still counting, the player gets the menu for stopping it. Once the
    // counter has reached the total there is nothing left to stop, and the usual menu comes back.
    if (currentCmd && currentCmd->Id() == kCmdUpgrade && program &&
        TUnitCommandState::Counter(*program) < TUnitCommandState::Total(*program))
        return FindMenuDef("menu_stop");
    return CWKingdomObject::GetObjectMenuDef();
}

tagMenuDef* CWUnit::GetOwnMenu() {
    return menu;
}

// Replaces the name in the caller's buffer by the most specific menu that exists. For a class menu
// "e_mage" and the name "build" it tries "e_mage_build" and then "e_build"; if neither exists, the
// name stays. The buffer must hold kSubMenuNameSize bytes.
void CWUnit::ReactToSubMenu(std::uintptr_t subMenuName) {
    char* name = reinterpret_cast<char*>(subMenuName);
    const tagMenuDef* classMenu = definition ? GetMenuDef(definition, race) : nullptr;
    if (!name || !name[0] || !classMenu)
        return;
    const std::string classMenuName = classMenu->name;
    std::string own = classMenuName + "_" + name;
    if (!FindMenuDef(own.c_str())) {
        const std::size_t civilisationEnd = classMenuName.find('_');
        if (civilisationEnd == std::string::npos)
            return;
        own = classMenuName.substr(0, civilisationEnd) + "_" + name;
        if (!FindMenuDef(own.c_str()))
            return;
    }
    // A name that would not fit together with its zero is left as it was and not cut, since a cut
    // name would point to a different menu or to none.
    if (own.size() < kSubMenuNameSize)
        std::memcpy(name, own.c_str(), own.size() + 1);
}

const char* CWUnit::GetCustomText1() {
    return customText1;
}

const char* CWUnit::GetCustomText2() {
    return customText2;
}

void CWUnit::SetCustomTexts(const char* text1, const char* text2) {
    // The new texts are copied before the old ones are freed, so a caller may pass the unit's own
    // present texts. Null clears a text, which is how Done frees both.
    char* first = text1 ? CopyObjectText(text1) : nullptr;
    char* second = text2 ? CopyObjectText(text2) : nullptr;
    FreeObjectText(customText1);
    FreeObjectText(customText2);
    customText1 = first;
    customText2 = second;
}

const char* CWUnit::GetDisplayName() {
    // Berserk comes before the disguise, and the disguise before the unit's own name. A disguise
    // without a name shows the name of the kingdom it poses as, but only to a player who counts
    // that kingdom as a friend; others see the unit's own name.
    if (HasEffect(*this, kSpellBerserk))
        return GetString("selview", "berserkkingdom", 0);
    if (disguise && LocalSeesDisguise(disguise->kingdom)) {
        if (disguise->name[0])
            return disguise->name;
        const TKingdom* record = GetKingdom(disguise->kingdom);
        return record ? record->name : "";
    }
    return CWKingdomObject::GetDisplayName();
}

const char* CWUnit::GetOwnerName() {
    if (disguise && LocalSeesDisguise(disguise->kingdom)) {
        if (disguise->title[0]) {
            std::snprintf(g_titleBuffer, sizeof g_titleBuffer, "%s", disguise->title);
            return g_titleBuffer;
        }
    }
    return CWKingdomObject::GetOwnerName();
}

namespace {

void CopyDisguiseText(char (&field)[kDisguiseTextSize], const char* text) {
    field[0] = '\0';
    if (text)
        std::snprintf(field, sizeof field, "%s", text);
}

} // namespace

void CWUnit::SetDisplayName(const char* text) {
    // When the local player is the kingdom posed as, the text goes into the disguise, so the
    // unit's own name is still there after the disguise ends. SetOwnerName does the same with the
    // title.
    if (disguise && disguise->kingdom == GetGameSettings().localKingdom) {
        CopyDisguiseText(disguise->name, text);
        return;
    }
    CWKingdomObject::SetDisplayName(text);
}

void CWUnit::SetOwnerName(const char* text) {
    if (disguise && disguise->kingdom == GetGameSettings().localKingdom) {
        CopyDisguiseText(disguise->title, text);
        return;
    }
    CWKingdomObject::SetOwnerName(text);
}

void CWUnit::MakeNamed() {
    SetFlags(kObjElite);
    if (!displayName) {
        static const char* const kGradeKeys[] = {"elite1", "elite2", "elite3"};
        // Races 1 to 3 take the keys "elite1" to "elite3", and another race falls back to the
        // first. A unit that has a name keeps it and only gains the flag.
        const int grade = race >= 1 && race <= 3 ? race - 1 : 0;
        const char* name = GetString("names", kGradeKeys[grade], 0);
        if (name && name[0])
            SetDisplayName(name);
    }
    Invalidate(nullptr);
}

void CWUnit::GetRect(TShortRect& rect) {
    CWKingdomObject::GetRect(rect);
    // A selected named unit has a badge above it, so its rectangle begins 8 pixels higher.
    // GetImageRect makes the same change, and the two have to stay alike.
    if ((m_flags & kObjSelected) && (m_flags & kObjElite))
        rect.top = static_cast<std::int16_t>(rect.top - kSelectedBadgeRaise);
}

void CWUnit::GetImageRect(TShortRect& rect) {
    CWKingdomObject::GetImageRect(rect);
    if ((m_flags & kObjSelected) && (m_flags & kObjElite))
        rect.top = static_cast<std::int16_t>(rect.top - kSelectedBadgeRaise);
}

// ---- Spell effects ----

namespace {

// Blessing, freezing and cursing change a unit's attack or defence, and with
// them the strength that the computer players count for it in their areas:
// they are told of the change, or the count keeps the old value after the
// unit has gone. A unit that changed its kingdom on the way (berserk) is
// counted anew by the kingdom change itself.
class TCombatValueWatch {
public:
    // The strength is measured here, before the effect changes anything, and only when an AI
    // manager is there to be told. The watch must therefore be made before the first change to the
    // unit.
    explicit TCombatValueWatch(CWUnit& unit)
        : m_unit(unit), m_handle(unit.GetHandle()), m_kingdom(unit.kingdom),
          m_tell(GetAiServices().HasAiManager()), m_value(m_tell ? GetAiServices().GetCombatValue(unit) : 0) {
    }
    ~TCombatValueWatch() {
        // The unit may have been destroyed in the meantime, so its own copy of the handle is
        // checked before the unit is read.
        if (m_tell && GetObjectByHandle(m_handle) == &m_unit && m_unit.kingdom == m_kingdom)
            GetAiServices().OnCombatValueChange(m_unit, m_value);
    }
    TCombatValueWatch(const TCombatValueWatch&) = delete;
    TCombatValueWatch& operator=(const TCombatValueWatch&) = delete;

private:
    CWUnit& m_unit;
    TObjectHandle m_handle;
    std::uint8_t m_kingdom;
    bool m_tell;
    std::int32_t m_value;
};

} // namespace

void CWUnit::StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) {
    // As a local of the whole function the watch ends after the base call on the last line, so the
    // old strength is compared with the finished state.
    const TCombatValueWatch watch(*this);
    // An effect that is already running must not act twice, or a second blessing would add 10 to
    // the attack while its end takes off 5. The base is still called for it below.
    if (effect < 32 && !HasEffect(*this, effect)) {
        switch (effect) {
        case kSpellBless:
            attack = static_cast<std::uint16_t>(attack + kBlessAttack);
            break;
        case kSpellFreeze:
            // The defence is stored plus one, so that 0 can mean that no value was kept. A defence
            // of 12 is stored as 13 and comes back as 12; a true defence of 0 is stored as 1.
            parameter = static_cast<std::uint32_t>(defence) + 1;
            defence = 0;
            SetProgram(MakeDelayProgram(duration), kFreezePriority);
            break;
        case kSpellBerserk:
            // The present kingdom is noted before the change, since it is the only record of where
            // the unit has to return to.
            parameter = kingdom;
            ChangeKingdom(kBerserkKingdom);
            break;
        case kSpellCloak:
            Hide();
            if (!IsAlliedWith(GetGameSettings().localKingdom))
                GetViewServices().DeselectObject(*this);
            break;
        case kSpellMagicVision:
            // Bit k of the parameter stands for kingdom k, so 0x0A names kingdoms 1 and 3.
            // Hypnotize reads its parameter the same way but sets an override for all eight
            // kingdoms, 1 for a set bit and 2 for a clear one.
            for (std::uint8_t k = 1; k <= 8; ++k)
                if (parameter & (1u << k))
                    SetAllianceOverride(k, 1);
            break;
        case kSpellHypnotize:
            for (std::uint8_t k = 1; k <= 8; ++k)
                SetFriendOverride(k, (parameter & (1u << k)) ? 1 : 2);
            break;
        default:
            break;
        }
    }
    CWKingdomObject::StartSpellEffect(effect, duration, parameter);
}

void CWUnit::EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t parameter) {
    const TCombatValueWatch watch(*this);
    // Ending an effect that is not running changes no values here, so a repeated end cannot take
    // the blessing off twice.
    if (effect < 32 && HasEffect(*this, effect)) {
        // An effect ended before its time hands over the parameter of its
        // pending end.
        if (parameter == 0)
            if (CThreadManager* manager = GetThreadManager())
                if (const TCmdThread* end =
                        manager->FindThread(this, static_cast<std::uint16_t>(kMsgSpellEffectEnd + effect)))
                    parameter = end->Params;
        switch (effect) {
        case kSpellBless:
            // The attack stops at 0, because an attack lowered below 5 since the blessing would
            // otherwise wrap round to a huge unsigned value.
            attack = static_cast<std::uint16_t>(attack >= kBlessAttack ? attack - kBlessAttack : 0);
            break;
        case kSpellFreeze:
            defence = parameter != 0 ? static_cast<std::uint16_t>(parameter - 1)
                                     : static_cast<std::uint16_t>(raceDef ? raceDef->defence : 0);
            break;
        case kSpellBerserk:
            // A parameter of 0 or beyond the kingdom table names no kingdom to return to, and the
            // unit then stays where it is.
            if (parameter != 0 && parameter < kObjectKingdoms)
                ChangeKingdom(static_cast<std::uint8_t>(parameter));
            break;
        case kSpellCloak:
            Show();
            break;
        case kSpellMagicVision:
            for (std::uint8_t k = 1; k <= 8; ++k)
                if (k != GetDisguiseKingdom())
                    SetAllianceOverride(k, 0);
            break;
        case kSpellHypnotize:
            for (std::uint8_t k = 1; k <= 8; ++k)
                SetFriendOverride(k, 0);
            break;
        case kSpellCurse: {
            // Both values share one parameter, the attack plus one in the low half and the defence
            // plus one in the high half. From 0x0009000D the unit gets back attack 12 and defence
            // 8. A half of 0 holds nothing, and the value of the kind is used.
            const std::uint16_t low = static_cast<std::uint16_t>(parameter & 0xFFFF);
            const std::uint16_t high = static_cast<std::uint16_t>(parameter >> 16);
            attack = low != 0 ? static_cast<std::uint16_t>(low - 1)
                              : static_cast<std::uint16_t>(raceDef ? raceDef->attack : 0);
            defence = high != 0 ? static_cast<std::uint16_t>(high - 1)
                                : static_cast<std::uint16_t>(raceDef ? raceDef->defence : 0);
            break;
        }
        default:
            break;
        }
    }
    CWKingdomObject::EndSpellEffect(effect, cancel, parameter);
}

// ---- Programs ----

void CWUnit::SetProgram(TProgram* newProgram, std::uint16_t priority) {
    // The unit takes over the program it is given in either case. A petrified unit frees it at
    // once and keeps what it has, so callers must not use the pointer after the call.
    if (HasEffect(*this, kSpellStone)) {
        FreeObjectProgram(&newProgram);
        return;
    }
    // The path depth and the group belong to the old program. Code that sets either for a new
    // program must do so after this call.
    pathDepth = 0;
    LeaveUnitGroup(*this);
    CWKingdomObject::SetProgram(newProgram, priority);
}

std::uint16_t CWUnit::CanInterruptStep() {
    if (!currentCmd)
        return 0;
    if (currentCmd->Id() == kCmdMove) {
        if (!moves)
            return 1;
        // A walk is cut to the next cell of its path: the rest of the list is freed, and the
        // command's area is rewritten to that one cell with its arguments at 0. The unit thus
        // finishes its present step and does not stop between two cells.
        FreeMoveList(moves->next);
        if (program) {
            TProgramCmd* first = program->Cmd(program->Current());
            first->SetArea(moves->x, moves->y, moves->x, moves->y);
            first->SetB(0);
            first->SetA(0);
        }
        return 0;
    }
    if (currentCmd->Id() == kCmdSpell && program) {
        // A spell that the unit cannot pay for puts its thread into the state for missing manna,
        // which OnMessage passes straight to the base.
        const std::uint32_t cost = (cmdIn ? cmdIn : currentCmd)->C() & 0xFFFF;
        if (manna < cost && programThread)
            programThread->State = kThreadStateNoManna;
    }
    return 0;
}

std::uint32_t CWUnit::LeaveStep() {
    if (!currentCmd)
        return 0;
    switch (currentCmd->Id()) {
    case kCmdUpgrade: {
        if (!program)
            break;
        const std::uint32_t count = TUnitCommandState::Counter(*program);
        const std::uint32_t total = TUnitCommandState::Total(*program);
        // The marker makes leaving the command a one-time matter: it is set after the upgrade was
        // applied as well as after a refund, so a second call neither upgrades again nor pays
        // again.
        if (count == kCommandCountSpent)
            break; // its cost went back already
        if (count >= total) {
            if (total != 0) {
                ApplyUpgrade();
                OnStateChanged(0);
            }
            TUnitCommandState::SetCounter(*program, kCommandCountSpent);
            break;
        }
        if (CTreasury* treasury = GetKingdomTreasury(kingdom)) {
            for (int resource = 0; resource < 4; ++resource) {
                const std::uint64_t cost = TUnitCommandState::Cost(*program, resource);
                // The unfinished share of each cost goes back: with 5 of 20 steps done, a cost of
                // 200 returns 15 * 200 / 20 = 150. The total cannot be 0 here because the count is
                // below it, and 64 bits keep the product from overflowing.
                const std::uint64_t back = (total - count) * cost / total;
                if (back != 0)
                    treasury->Add(resource, static_cast<std::uint32_t>(back));
            }
        }
        TUnitCommandState::SetCounter(*program, kCommandCountSpent);
        break;
    }
    case kCmdMove:
        FreeMoveList(moves);
        // The path is used up, and the cell the unit was waiting for is cleared with it, so the
        // next walk does not start with an old one.
        waitX = waitY = -1;
        break;
    case kCmdSpell:
        EndSpellCommand();
        break;
    case kCmdFade:
        // Finished or cut short, the unit is drawn plainly again.
        if (drawState)
            drawState->SetDrawMode(IMAGE_MODE_NORMAL, 0, GetKingdomColourIndex());
        Invalidate(nullptr);
        break;
    default:
        break;
    }
    return 0;
}

TProgram* CWUnit::MakeDefaultProgram(std::uint32_t) {
    // A program set aside earlier comes before anything else. It is handed out once, and the
    // caller owns it from then on, so the field has to be emptied here.
    if (preIdleProgram) {
        TProgram* resumed = preIdleProgram;
        preIdleProgram = nullptr;
        return resumed;
    }
    const bool cloaked = HasEffect(*this, kSpellCloak);
    const bool aiOwned = GetAiServices().HasComputerPlayer(kingdom);
    // A cloaked unit of a human player does not attack on its own, while one of a computer player
    // may. Units inside a holder and units without the aggressive flag go straight to idling.
    if ((m_flags & kObjAggressive) && !(m_flags & kObjInside) && (!cloaked || aiOwned) &&
        GetUnitAutoAttacks()) {
        if (CWVisualObject* found = FindTarget())
            if (CanAttack(found, 0))
                if (TProgram* attackProgram = MakeAttackProgram(found))
                    return attackProgram;
    }
    return MakeIdleProgram();
}

TProgram* CWUnit::GetDefaultProgram() {
    // This is more than a question: a program kept in preIdleProgram leaves the unit with the
    // answer and belongs to the caller.
    return MakeDefaultProgram(0);
}

void CWUnit::EndProgram() {
    if (program) {
        // The kind and priority are noted before the base ends the program, as they cannot be read
        // from it afterwards.
        lastProgramKind = program->Kind();
        lastProgramPriority = program->Priority();
    }
    CWKingdomObject::EndProgram();
}

std::uint32_t CWUnit::IsMoveCommand(std::uint16_t id) {
    // The answer is 0 for kCmdMove and 1 for all other ids.
    return id != kCmdMove ? 1 : 0;
}

void CWUnit::ClearTarget() {
    if (target == 0)
        return;
    CWVisualObject* victim = GetObjectByHandle(target);
    // The handle is cleared whether or not the target still exists. A living target that is a unit
    // also loses one from its count of attackers, which is kept from falling below 0.
    target = 0;
    CWUnit* unit = AsUnit(victim);
    if (unit && !(victim->GetFlags() & kObjDying)) {
        if (unit->attackerCount != 0)
            unit->attackerCount -= 1;
    }
}

std::uint32_t CWUnit::CanTakeOrders() {
    // A running upgrade refuses new orders; without a current command orders are taken.
    return currentCmd && currentCmd->Id() == kCmdUpgrade ? 0 : 1;
}

void CWUnit::GiveOrder(std::uint32_t pixelPoint, TObjectHandle targetHandle, std::uint16_t programKind) {
    // This flag marks the program as the player's own, which CheckCommandAbort reads. The
    // set-aside program and the hooks go before the new order is made, so the unit does not fall
    // back to its earlier task, and they are gone even if no program can be made.
    SetFlags(kObjKeptOnStop);
    FreeObjectProgram(&preIdleProgram);
    UnhookAll();
    if (TProgram* made = MakeOrderProgram(pixelPoint, targetHandle, programKind))
        SetProgram(made, kProgramPriorityDefault);
}

std::int32_t CWUnit::OnLeaveHolder(CWVisualObject*) {
    // Staying aboard makes no sense once the unit is outside, so that program is dropped. Other
    // programs carry on after the landing.
    if (program && program->Kind() == kProgStayInHolder)
        SetProgram(nullptr, 0);
    return 0;
}

std::uint32_t CWUnit::CheckCommandAbort() {
    if (!currentCmd || !program)
        return 0;
    // The answer is 2 to break the command off and 0 to go on. The checks are a vanished object, a
    // flight that has left its area and a ship that has filled up.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TObjectHandle needed = in->Handle();
    // An order of the player with a priority above 3000 is not broken off here when its object has
    // gone; programs that the unit took up by itself are.
    const bool playerProgram = (m_flags & kObjKeptOnStop) && program->Priority() > 3000;
    if (needed != 0 && !playerProgram) {
        const CWVisualObject* object = GetObjectByHandle(needed);
        if (!object || (object->GetFlags() & kObjDying))
            return 2;
    }
    if (program->Kind() == kProgRunaway) {
        const TShortRect area{program->AreaX1(), program->AreaY1(), program->AreaX2(), program->AreaY2()};
        if (tileX < area.left || tileX > area.right || tileY < area.top || tileY > area.bottom)
            return 2;
    }
    if (program->Kind() == kProgEnterShip && needed != 0) {
        const CWVisualObject* ship = GetObjectByHandle(needed);
        // A ship may fill up while the unit is still on its way. Stopping here spares it the rest
        // of the walk to a ship that has no room.
        if (ship && ship->containedObjects && !HasRoom(*ship->containedObjects))
            return 2;
    }
    return 0;
}
