/*
 * Gives two kinds of unit their own behaviour on top of CWUnit: one cloaks itself and jumps walls,
 * the other lives under a disguise. Both send the steps of the Murder command to the same
 * MurderStep, and both search for disguised enemies after the base idle step, paying from a budget
 * that is written back to manna or to the disguise value. For the ninja, NinjaStepCost lets walls
 * into a path, and MoveStep later takes those cells out of the move list and jumps. Base steps,
 * spells and reveal programs are treated as able to remove the unit itself, so its handle is taken
 * beforehand and tested with StillStands before members are touched again.
 */
#include "game/units/Ninja.h"

#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/units/Creatures.h"
#include "game/units/Spells.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kObjAggressive = 0x10000;
// A unit in this state keeps itself uncloaked and casts nothing on its own.
constexpr std::uint32_t kObjNoSelfCloak = 0x200;
// Both the number of the effect and its bit in spellEffects, where the mask is 1 << 9, or 0x200.
// That is the same value as kObjNoSelfCloak, which belongs to the object flags instead, so the two
// masks must not be swapped.
constexpr std::uint8_t kSpellCloak = 9;
// A computer player's ninja cloaks itself for a walk with more manna than
// this.
constexpr std::uint16_t kSelfCloakManna = 89;
// Compared with the C operand of a Move command.
constexpr std::uint32_t kMoveModeSneak = 2;
constexpr std::uint16_t kRevealPriority = 0xFFFE;
// With kUnmaskCost at 50 this pays for two unmaskings: 100, 50, 0.
constexpr std::uint16_t kSpyDisguiseValue = 100;

// The pointer is only compared and not followed, so this may be asked about an object that has
// been destroyed in the meantime. A handle of 0 answers false.
bool StillStands(TObjectHandle handle, const CWVisualObject* object) {
    return handle != 0 && GetObjectByHandle(handle) == object;
}

// The larger of the gaps along the two axes, 0 when the cell lies inside the footprint. From (10,
// 10) to a rectangle of columns 13 to 15 and rows 11 to 12 the gaps are 3 and 1, so the answer is
// 3. Only the top left cell of the first object is measured from.
std::int32_t DistanceToFootprint(const CWVisualObject& from, const CWVisualObject& object) {
    TShortRect rect;
    object.GetTileRect(rect);
    const std::int32_t dx = from.tileX < rect.left ? rect.left - from.tileX
                                                   : (from.tileX > rect.right ? from.tileX - rect.right : 0);
    const std::int32_t dy = from.tileY < rect.top ? rect.top - from.tileY
                                                  : (from.tileY > rect.bottom ? from.tileY - rect.bottom : 0);
    return dx > dy ? dx : dy;
}

// Handed to the filter as an integer that holds its address, so it must outlive the collecting
// call that uses it.
struct TUnmaskSearch {
    CWUnit* unit;
    std::uint8_t posingAs;
};

// A live unit hostile to the searcher's kingdom that wears a disguise (of
// the kingdom `posingAs` when that is not 0).
int FilterDisguisedEnemy(CWVisualObject* object, int*, std::uintptr_t param) {
    const auto* search = reinterpret_cast<const TUnmaskSearch*>(param);
    if (!object || object == search->unit || (object->GetFlags() & kObjDying))
        return 0;
    CWUnit* other = AsUnit(object);
    // A posingAs of 0 accepts a disguise of whatever kingdom, which is how the ninja asks; the spy
    // passes its own kingdom.
    if (!other || !other->disguise || (search->posingAs != 0 && other->disguise->kingdom != search->posingAs))
        return 0;
    // Units of its own kingdom and of its allies are never unmasked, whatever
    // the hostility test says of rescuable units.
    const std::uint8_t own = search->unit->kingdom;
    if (object->kingdom == own || TestDiplomacy(own, object->kingdom, kDiploAlly) != 0)
        return 0;
    return IsHostileObject(own, object) ? 1 : 0;
}

// Pending threads and those short of manna are refused here, so the callers leave these states to
// CWUnit::OnMessage, as they do with messages of other commands.
bool IsStepMessage(const CWUnit& unit, const TCmdThread* thread, std::uint16_t command) {
    return thread && thread->MessageID == kMsgProgramStep && unit.currentCmd && unit.program &&
           unit.currentCmd->Id() == command && thread->State != kThreadStatePending &&
           thread->State != kThreadStateNoManna;
}

// A cell of a wall or an obstacle, which the ninja jumps over.
bool IsJumpCell(std::int32_t x, std::int32_t y) {
    // One of the gate bits is enough, and a position without a map cell is no jump cell.
    const TMapCell* cell = GetMapCell(x, y);
    return cell && (cell->word & kCellGateBits) != 0;
}

// The goal of the running Move command: its rectangle clamped into the map.
TShortRect MoveGoalOf(const CWUnit& unit) {
    const TProgramCmd* in = unit.cmdIn ? unit.cmdIn : unit.currentCmd;
    // Without a command the goal is the cell the unit stands on.
    if (!in)
        return TShortRect{unit.tileX, unit.tileY, unit.tileX, unit.tileY};
    const std::int32_t last = GetMapSize() > 0 ? GetMapSize() - 1 : 0;
    auto clamp = [last](std::int32_t value) {
        return static_cast<std::int16_t>(value < 0 ? 0 : (value > last ? last : value));
    };
    // The operands may name the corners in either order, so they are sorted before they are
    // clamped. On a map of 64 cells, X1 = 70 and X2 = -3 become left 0 and right 63.
    return TShortRect{clamp(std::min(in->X1(), in->X2())), clamp(std::min(in->Y1(), in->Y2())),
                      clamp(std::max(in->X1(), in->X2())), clamp(std::max(in->Y1(), in->Y2()))};
}

// Fits MurderStep to the signature that RunOwnProgramStep takes. The delay is left as it was,
// since the kill has no strokes to wait for.
std::uint16_t RunMurder(CWUnit& unit, TCmdThread&, std::uint32_t&) {
    return MurderStep(unit);
}

} // namespace

// ---- Shared by the ninja and the spy ----

std::uint16_t MurderStep(CWUnit& murderer) {
    const TProgramCmd* in = murderer.cmdIn ? murderer.cmdIn : murderer.currentCmd;
    const TObjectHandle victimHandle = in ? in->Handle() : 0;
    CWVisualObject* victim = victimHandle ? GetObjectByHandle(victimHandle) : nullptr;
    if (!victim || (victim->GetFlags() & kObjDying))
        return 1;
    TShortRect rect;
    victim->GetTileRect(rect);
    // The distance allowed is one more than the attack range, so a range of 1 is passed on as 2.
    if (!murderer.HasReachedTarget(rect, static_cast<std::uint16_t>(murderer.GetAttackRange() + 1)))
        return 2;
    // The cloak ends before the kill. For a ninja this reaches the override, which clears cloaked
    // as well.
    if (murderer.spellEffects & (1u << kSpellCloak))
        murderer.EndSpellEffect(kSpellCloak, 1, 0);
    // The picture is optional; without it the victim dies all the same.
    if (murderer.raceDef && murderer.raceDef->pictures[PIC_MURDER])
        murderer.SetDrawDef(murderer.raceDef->pictures[PIC_MURDER], -1, 0, 0);
    // The victim dies as if its last hit point were taken by the murderer.
    victim->PostProgram(MakeDieProgram(murderer.GetHandle()), kProgramPriorityDie);
    // The flag is set within this same step, so a second murderer sent to the same victim finds it
    // dying and ends its command with 1 instead of killing it twice.
    victim->SetFlags(kObjDying);
    victim->health = 0;
    return 1;
}

// The budget is the caller's own copy, and the caller must store it back when the answer is not 0.
// A budget of 120 pays for two units and ends at 20, below the cost of a third.
std::uint32_t UnmaskDisguisedAround(CWUnit& unit, std::uint8_t posingAs, std::uint16_t& budget) {
    if (budget < kUnmaskCost)
        return 0;
    const std::int32_t size = GetMapSize();
    if (size <= 0)
        return 0;
    // Without a race record the reach is 0 and the search covers just the unit's own footprint.
    const std::int32_t reach = unit.raceDef ? unit.raceDef->fogRange : 0;
    auto clip = [size](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v >= size ? size - 1 : v));
    };
    // The footprint grown by the reach on all four sides and cut to the map. A unit one cell wide
    // at column 3 with a reach of 5 searches columns 0 to 8.
    const TShortRect area{clip(unit.tileX - reach), clip(unit.tileY - reach),
                          clip(unit.tileX + unit.width - 1 + reach),
                          clip(unit.tileY + unit.length - 1 + reach)};
    TUnmaskSearch search{&unit, posingAs};
    ObjList* found =
        CollectObjectsInRectByCells(area, FilterDisguisedEnemy, reinterpret_cast<std::uintptr_t>(&search), 0);
    if (!found)
        return 0;
    // The handles first: revealing runs programs that may change the list.
    std::vector<TObjectHandle> handles;
    ObjList::TNode* it = nullptr;
    // The distance counts from the unit's top left cell, so for a unit wider than one cell this
    // test is stricter on the right and below than the rectangle searched.
    for (CWVisualObject* object = found->First(it); object; object = found->Next(it))
        if (DistanceToFootprint(unit, *object) <= reach)
            handles.push_back(object->GetHandle());
    delete found;
    const TObjectHandle self = unit.GetHandle();
    std::uint32_t count = 0;
    for (TObjectHandle handle : handles) {
        // Tested before each unmasking, because the reveal just run may have removed the searching
        // unit too.
        if (budget < kUnmaskCost || !StillStands(self, &unit))
            break;
        CWUnit* other = AsUnit(GetObjectByHandle(handle));
        // What is no longer a unit by now is passed over and costs nothing.
        if (!other)
            continue;
        const std::uint16_t value = other->GetDisguiseValue();
        // The value stops at 0 instead of wrapping: 120 becomes 70, while 30 becomes 0. The budget
        // pays the full cost in both cases.
        other->SetDisguiseValue(value > kUnmaskCost ? static_cast<std::uint16_t>(value - kUnmaskCost) : 0);
        other->SetProgram(MakeRevealSelfProgram(), kRevealPriority);
        budget = static_cast<std::uint16_t>(budget - kUnmaskCost);
        ++count;
    }
    // Added once for the whole search, however many units were unmasked.
    if (count != 0 && StillStands(self, &unit))
        unit.idleTime += kUnmaskIdleMs;
    return count;
}

int NinjaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    // Open cells, closed cells and positions off the map go by the ground rule; only a gate cell
    // that is not closed gets the ninja's rule.
    if (!cell || !(cell->word & kCellGateBits) || (cell->word & kCellClosed))
        return GroundStepCost(request, from, x, y);
    // Two jump cells already lie behind this one, so it would be the third in a row. This matches
    // MoveStep, which refuses to jump more than two.
    if (from && IsJumpCell(from->x, from->y) && from->parent && IsJumpCell(from->parent->x, from->parent->y))
        return kStepImpossible;
    // A wall cell costs the same as a plain step, so the search does not avoid walls for their
    // price. A search without a previous node counts as straight.
    return !from || from->x == x || from->y == y ? kStraightStepCost : kDiagonalStepCost;
}

// ---- Ninja ----

CWNinja::CWNinja() {
    SetFlags(kObjAggressive);
}

std::uint32_t CWNinja::OnMessage(TCmdThread* thread) {
    if (IsStepMessage(*this, thread, kCmdMurder))
        return RunOwnProgramStep(*this, *thread, RunMurder);
    return CWUnit::OnMessage(thread);
}

std::uintptr_t CWNinja::Query(std::uint32_t id, std::uintptr_t argument) {
    std::uintptr_t fixed = 0;
    // The fixed answers for this kind come first and bypass the base class.
    if (FindUnitQueryAnswer(kKindNinja, id, fixed))
        return fixed;
    const std::uintptr_t answer = CWUnit::Query(id, argument);
    // The argument is the address of the information record. The base class has filled it by now,
    // so the manna is entered after that, and a ninja whose maxManna is 0 shows none.
    if (id == kQueryFillInfo && argument != 0 && maxManna != 0) {
        CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
        info.SetValuef(3, "powericon", "%u", static_cast<unsigned>(manna));
    }
    return answer;
}

tagMenuDef* CWNinja::GetObjectMenuDef() {
    tagMenuDef* unitMenu = CWUnit::GetObjectMenuDef();
    if (!unitMenu || !cloaked)
        return unitMenu;
    // The stop menu stays in force while cloaked, so the cloaked menu cannot hide it.
    if (unitMenu == FindMenuDef("menu_stop"))
        return unitMenu;
    tagMenuDef* cloakedMenu = FindMenuDef("ninja_cloaked");
    return cloakedMenu ? cloakedMenu : unitMenu;
}

void CWNinja::StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) {
    CWUnit::StartSpellEffect(effect, duration, parameter);
    // In state 0x200 the base effect has still been started, but the ninja does not count as
    // cloaked for its menu.
    if (effect == kSpellCloak && !(m_flags & kObjNoSelfCloak))
        cloaked = 1;
}

void CWNinja::EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t parameter) {
    CWUnit::EndSpellEffect(effect, cancel, parameter);
    if (effect == kSpellCloak)
        cloaked = 0;
}

std::int32_t CWNinja::ExecuteStep() {
    if (currentCmd && program && currentCmd->Id() == kCmdMove) {
        const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
        // The manna must be 90 or more, and a cloak already running is not cast again on later
        // steps of the same walk.
        if (in->C() == kMoveModeSneak && IsComputerPlayerUnit(*this) && manna > kSelfCloakManna &&
            !(m_flags & kObjNoSelfCloak) && !(spellEffects & (1u << kSpellCloak))) {
            // The handle is kept before the cast; if the ninja is gone afterwards, -1 is returned
            // without touching a member.
            const TObjectHandle self = m_handle;
            CastSpell(kSpellCloak, tileX, tileY, m_handle, m_handle, 0);
            if (!StillStands(self, this))
                return -1;
        }
    }
    return CWUnit::ExecuteStep();
}

std::uint16_t CWNinja::IdleStep(std::uint32_t& delay) {
    const TCmdThread* thread = programThread;
    const TObjectHandle self = m_handle;
    const std::uint16_t result = CWUnit::IdleStep(delay);
    // The unmasking follows only a base step that answered 0 and left the unit and its thread in
    // place. Otherwise its answer is passed on unchanged.
    if (!StillStands(self, this) || programThread != thread || result != 0 || !thread)
        return result;
    std::uint16_t budget = manna;
    if (UnmaskDisguisedAround(*this, 0, budget) != 0 && StillStands(self, this)) {
        manna = budget;
        OnStateChanged(0);
    }
    return result;
}

std::uint32_t CWNinja::FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                    std::uint16_t& outDepth, std::uint32_t flags) {
    // Walls can be crossed on layer 1 alone; on other layers the base search decides.
    if (layer != 1)
        return CWUnit::FindUnitPath(goal, depth, outMoves, outDepth, flags);
    return FindPathWith(NinjaStepCost, goal, depth, outMoves, outDepth, flags);
}

std::uint32_t CWNinja::MoveStep() {
    // Skips entries for the cell the ninja stands on, then counts the jump cells directly ahead.
    // For own cell, wall, wall, free, blocked is 2 and landing is the free cell.
    TUnitMove* next = moves;
    while (next && next->x == tileX && next->y == tileY)
        next = next->next;
    TUnitMove* landing = next;
    std::uint32_t blocked = 0;
    while (landing && IsJumpCell(landing->x, landing->y)) {
        ++blocked;
        landing = landing->next;
    }
    if (blocked == 0) {
        jumping = 0;
        return CWUnit::MoveStep();
    }
    if (blocked > 2 || !landing) {
        // Too thick a wall, or one where the path ends: the ninja stands and
        // looks for another way.
        jumping = 0;
        if (raceDef && raceDef->pictures[PIC_IDLE])
            SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
        const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
        std::uint16_t reached = 0;
        // The command's rectangle is searched afresh. No path answers 2; otherwise the new path
        // lies in moves and the walk goes on after kMoveWaitMs.
        if (!FindUnitPath(MoveGoalOf(*this), static_cast<std::uint16_t>(in ? in->A() : 0), moves, reached, 0))
            return 2;
        return kMoveWaitMs;
    }
    // Over the wall: the cells up to the landing cell are left out of the
    // walk, and the ninja lands behind them in one step.
    while (moves && moves != landing) {
        TUnitMove* done = moves;
        moves = done->next;
        // Cut off from the list before it is freed, or the cells still to be walked would be freed
        // with it.
        done->next = nullptr;
        FreeMoveList(done);
    }
    jumping = 1;
    if (tagDrawDef* jump = FindDrawDef("a_ninja_jump")) {
        SetDrawDef(jump, -1, 0, 0);
        if (drawState)
            jumpFrame = static_cast<std::uint16_t>(drawState->GetFrameColumn());
    }
    // The landing cell now heads the list, so the base step takes the ninja straight there.
    return CWUnit::MoveStep();
}

// Load reads in this same order and with these widths, so both must change together. An answer
// other than 0 means failure.
std::uint32_t CWNinja::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, jumping);
    WriteSaveU32(writer, cloaked);
    WriteSaveU16(writer, jumpFrame);
    return 0;
}

std::uint32_t CWNinja::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    // Read into locals first, so a record that ends early leaves these three members as they were,
    // although the base part has been loaded.
    const std::uint32_t savedJumping = ReadSaveU32(reader);
    const std::uint32_t savedCloaked = ReadSaveU32(reader);
    const std::uint16_t savedFrame = ReadSaveU16(reader);
    if (reader.Failed())
        return 1;
    jumping = savedJumping;
    cloaked = savedCloaked;
    jumpFrame = savedFrame;
    return 0;
}

void CWNinja::DumpDebugInfo() {
    CWUnit::DumpDebugInfo();
    SyncLogPrintf("Jumping: %d\r\n", static_cast<std::int32_t>(jumping));
    SyncLogPrintf("Cloaked: %d\r\n", static_cast<std::int32_t>(cloaked));
}

std::uint32_t CWNinja::GetSyncChecksum() {
    // Covers the same three fields as the save record; the sum is unsigned and may wrap.
    return CWUnit::GetSyncChecksum() + jumping + cloaked + jumpFrame;
}

// ---- Spy ----

CWSpy::CWSpy() {
    SetFlags(kObjAggressive);
}

std::uint32_t CWSpy::Init(tagObjCreateData* createData) {
    if (CWUnit::Init(createData) != 0)
        return 1;
    // Such a spy still counts as initialised, but it gets no disguise.
    if (m_flags & kObjNotOnMap)
        return 0;
    TUnitDisguise record;
    record.kingdom = kingdom;
    record.level = level;
    record.points = experience;
    record.value = kSpyDisguiseValue;
    if (const char* name = GetDisplayName())
        std::strncpy(record.name, name, sizeof record.name - 1);
    if (const char* title = GetOwnerName())
        std::strncpy(record.title, title, sizeof record.title - 1);
    Disguise(record);
    return 0;
}

std::uint32_t CWSpy::OnMessage(TCmdThread* thread) {
    if (IsStepMessage(*this, thread, kCmdMurder))
        return RunOwnProgramStep(*this, *thread, RunMurder);
    return CWUnit::OnMessage(thread);
}

void CWSpy::AddExperience(std::uint32_t amount, std::uint32_t share) {
    CWUnit::AddExperience(amount, share);
    // Keeps the disguise in step with the spy's real progress; a spy that has lost its disguise
    // has nothing to update.
    if (disguise) {
        disguise->level = level;
        disguise->points = experience;
    }
}

std::uint16_t CWSpy::IdleStep(std::uint32_t& delay) {
    const TCmdThread* thread = programThread;
    const TObjectHandle self = m_handle;
    const std::uint16_t result = CWUnit::IdleStep(delay);
    if (!StillStands(self, this) || programThread != thread || result != 0 || !thread || !disguise)
        return result;
    std::uint16_t budget = disguise->value;
    // The disguise is tested again because the reveals may have taken it away since the budget was
    // read.
    if (UnmaskDisguisedAround(*this, kingdom, budget) != 0 && StillStands(self, this) && disguise)
        disguise->value = budget;
    return result;
}
