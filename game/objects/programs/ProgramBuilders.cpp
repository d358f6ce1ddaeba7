/*
 * Builds the command graphs that units, animals and ships carry out: a builder allocates a program
 * of one kind, fills its numbered steps and hands the block to its caller, who then owns it.
 * Control moves by the next indices: result 1 or 2 of a step selects the step to run after it,
 * while the third and fourth index also name the steps it takes as input and output, which is how
 * a search passes what it found to a later move. An index of 0 leads to slot 0, which NewProgram
 * leaves zeroed and so holds kCmdNone. A program begins at step 1 unless its builder sets another
 * start. Several builders answer null before allocating when an object they need is missing;
 * others store handle 0 instead.
 */
#include "game/objects/programs/ProgramBuilders.h"

#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Shorthands: a command with its four next indices (kNextCmd for "+1").
TProgramCmd* Step(TProgram* p, std::uint16_t i, std::uint16_t id, std::uint16_t n1, std::uint16_t n2,
                  std::uint16_t n3, std::uint16_t n4) {
    // SetProgramCmd also sets the program's current to i, so after a run of Step calls current
    // names the step filled last, not the start. It leaves the parameters alone: those a builder
    // doesn't set stay zero from NewProgram. The index must be below the program's count, as
    // nothing here checks it.
    return SetProgramCmd(p, i, id, n1, n2, n3, n4);
}

// Lets builders accept a missing object: null becomes handle 0, the value that the item and spell
// builders below test for as "no target".
TObjectHandle HandleOf(const CWVisualObject* object) {
    return object ? object->GetHandle() : 0;
}

// Puts x in the low half and y in the high half, so (5, 7) gives 0x00070005. Both go through
// uint16 first; without that a negative x would sign-extend and overwrite y. With it, (-1, 2)
// gives 0x0002FFFF.
std::uint32_t PackPoint(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

// The upper bound is applied first, so the lower one wins if the bounds cross: with a map size of
// 0 the callers pass hi = -1, and Clip(5, 0, -1) goes to -1 and then to 0. Both bounds must fit in
// an int16, because the result is narrowed.
std::int16_t Clip(std::int32_t value, std::int32_t lo, std::int32_t hi) {
    if (value > hi)
        value = hi;
    if (value < lo)
        value = lo;
    return static_cast<std::int16_t>(value);
}

// The field of the target that an attack remembers in the high half of the
// move's third parameter: the target's kingdom, so that the attack's
// "ObjExists" test lets go of a target that has changed sides.
std::uint32_t TargetMark(const CWVisualObject* target) {
    // The kingdom is widened before the shift so that it lands in bits 16 and up; kingdom 3 gives
    // 0x00030000, which leaves the low half free for another value.
    return static_cast<std::uint32_t>(target->kingdom) << 16;
}

// Dereferences the object without a test, so callers check for null first. The cell is the
// object's position at the time of building and doesn't follow it later.
void SetCellOf(TProgramCmd* cmd, const CWVisualObject* object) {
    cmd->SetCell(object->tileX, object->tileY);
}

} // namespace

TProgram* MakeMoveProgram(std::int16_t x, std::int16_t y, TObjectHandle target, std::uint32_t c,
                          std::uint32_t a) {
    TProgram* p = NewProgram(kProgMove, 3);
    // The step holds both a cell and a target handle; the caller's a and c are stored unchanged.
    // Results 1 and 2 both lead to slot 0, so the move isn't tried again whichever of them it
    // gives.
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 0, 0, 1, 1);
    cmd->SetCell(x, y);
    cmd->SetB(target);
    cmd->SetA(a);
    cmd->SetC(c);
    cmd = Step(p, 2, kCmdWhileLoop, 3, 0, 2, 2);
    cmd->SetA(0);
    cmd->SetB(5);
    Step(p, 3, kCmdDelay, 1, 1, 3, 3)->SetA(2000);
    return p;
}

// A work loop: reach the tree (1), chop (3), find a place for the lumber (4), go there (6),
// deliver (7) and return to 1. A failed chop goes to step 8, which looks for another tree and
// names step 1 as its output, so the next round heads for the new one.
TProgram* MakeChopProgram(std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgChop, 9);
    Step(p, 1, kCmdMove, 2, 9, 1, 1)->SetAround(x, y);
    // Tested before chopping, so a unit that already carries the resource skips to the search for
    // a drop-off in step 4 instead of chopping first.
    Step(p, 2, kCmdHasResource, 4, 3, 2, 2)->SetA(3);
    Step(p, 3, kCmdChop, 4, 8, 1, 1);
    // Takes step 1 as input and step 6 as output: the place found becomes the destination of the
    // move in step 6. If that move fails, step 5 waits and the search runs again, so the
    // destination is chosen afresh.
    Step(p, 4, kCmdFindLumber, 6, 0, 1, 6);
    Step(p, 5, kCmdDelay, 4, 4, 5, 5)->SetA(4000);
    Step(p, 6, kCmdMove, 7, 5, 6, 6);
    Step(p, 7, kCmdDeliverRes, 1, 1, 6, 6);
    Step(p, 8, kCmdFindTree, 1, 0, 1, 1);
    Step(p, 9, kCmdDelay, 8, 8, 5, 5)->SetA(2000);
    return p;
}

TProgram* MakeAttackProgram(CWVisualObject* target, std::uint32_t approach, std::uint32_t flag,
                            std::uint16_t attackType) {
    if (!target)
        return nullptr;
    TProgram* p = NewProgram(kProgAttack, 13);
    // Entry is at step 10, not 1: the attack type is set first (10), then the hook (8) and the
    // movement test (12) run before the first move (1). Steps 8 and 12 are entered again for later
    // targets, while step 10 runs just once.
    p->SetStart(10);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 5, 1, 1);
    cmd->SetB(target->GetHandle());
    cmd->SetA(approach);
    // The low half holds 4 and the high half the target's kingdom; for kingdom 3 the value is
    // 0x00030004. The addition can't disturb the kingdom, as the low half of the mark is zero.
    cmd->SetC(4 + TargetMark(target));
    Step(p, 2, kCmdAttack, 9, 3, 1, 1);
    // Reached when the attack gives result 2. A target that still passes goes on to step 13 and
    // from there back to 12 and the move; otherwise step 9 unhooks before anything else happens.
    Step(p, 3, kCmdObjExists, 13, 9, 1, 1);
    // Names step 1 as output, so an enemy that is found replaces the original target in the move.
    // The way back to it passes through steps 6, 7 and 8, which change the priority to 3000, set
    // the path depth to 0 and hook again.
    Step(p, 4, kCmdFindEnemy, 6, 0, 4, 1);
    Step(p, 5, kCmdDelay, 9, 9, 5, 5)->SetA(500);
    Step(p, 6, kCmdChangePriority, 7, 7, 6, 6)->SetA(3000);
    Step(p, 7, kCmdSetPathDepth, 8, 8, 7, 7)->SetA(0);
    Step(p, 8, kCmdAttackHook, 12, 12, 1, 8);
    // Chooses what follows the unhooking. With flag set, step 11 makes one last move, with step 1
    // as its input, and the program leads to slot 0. Without it, step 4 searches for the next
    // enemy and the fight goes on.
    const std::uint16_t after = flag ? 11 : 4;
    Step(p, 9, kCmdAttackUnhook, after, after, 1, 9);
    Step(p, 10, kCmdSetAttackType, 8, 8, 10, 10)->SetA(attackType);
    Step(p, 11, kCmdMove, 0, 0, 1, 1);
    Step(p, 12, kCmdCanIMove, 1, 1, 12, 12);
    Step(p, 13, kCmdAttackCheck, 12, 9, 1, 1);
    return p;
}

// An attack without any move step: an enemy found in step 2 is written to step 1 and attacked from
// where the unit stands. Unlike MakeAttackProgram it accepts a null target, and step 1 then keeps
// handle 0 and a zero mark.
TProgram* MakeStationaryAttackProgram(CWVisualObject* target, std::uint16_t attackType) {
    TProgram* p = NewProgram(kProgAttack, 4);
    // Starts at the last step, so the attack type is set once, before the first attack; the loop
    // through steps 1 to 3 never returns to it.
    p->SetStart(4);
    TProgramCmd* cmd = Step(p, 1, kCmdAttack, 2, 3, 1, 1);
    if (target) {
        cmd->SetB(target->GetHandle());
        cmd->SetC(TargetMark(target));
    }
    Step(p, 2, kCmdFindEnemy, 1, 0, 2, 1);
    Step(p, 3, kCmdDelay, 2, 2, 3, 3)->SetA(1000);
    Step(p, 4, kCmdSetAttackType, 1, 1, 4, 4)->SetA(attackType);
    return p;
}

// Steps 1 to 3 form the loop: find a unit, approach it to within spell range, cast. The search
// writes its find to step 2, and the spell names that same step as input, so both act on one
// target. A failed move or cast waits 2000 in step 4 and then searches again.
TProgram* MakeTrainProgram(const CWVisualObject* caster, TObjectHandle target) {
    constexpr int kTrainSpell = 18;
    TProgram* p = NewProgram(kProgTrain, 4);
    Step(p, 1, kCmdFindUnitToTrain, 2, 0, 2, 2);
    TProgramCmd* cmd = Step(p, 2, kCmdMove, 3, 4, 2, 2);
    cmd->SetB(target);
    cmd->SetA(GetUnitServices().GetSpellRange(kTrainSpell, caster));
    Step(p, 3, kCmdSpell, 1, 4, 2, 2)->SetA(kTrainSpell);
    Step(p, 4, kCmdDelay, 1, 1, 4, 4)->SetA(2000);
    return p;
}

TProgram* MakeTrainOnDummiesProgram(CWVisualObject* dummy, CWVisualObject* unit) {
    constexpr std::uint32_t kDummyClass = 133;
    if (!dummy || !unit)
        return nullptr;
    TProgram* p = NewProgram(kProgTrain, 8);
    // Step 6 comes first so that a unit which can't train on dummies ends at slot 0 without
    // walking anywhere. The same test is repeated in step 3 after an attack, where failing it
    // sends the unit back to its old cell through step 5.
    p->SetStart(6);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 7, 1, 1);
    cmd->SetB(dummy->GetHandle());
    // Only the low eight bits of the range are kept, so the value stored is between 0 and 255 and
    // is never sign-extended.
    cmd->SetA(static_cast<std::uint8_t>(unit->GetAttackRange()));
    Step(p, 2, kCmdAttack, 3, 8, 1, 1);
    Step(p, 3, kCmdUnitCanTrainOnDummies, 4, 5, 1, 1);
    // Looks for the next dummy and writes it to step 1. When none is found the unit goes to step
    // 5. Step 7 also leads here, so a dummy that can't be reached is followed by a new search
    // after the wait.
    cmd = Step(p, 4, kCmdFindObject, 1, 5, 4, 1);
    cmd->SetA(kDummyClass);
    // The search radius of the next dummy: the unit's sight.
    cmd->SetB(unit->sightRadius);
    // The cell is read while the program is built, so this is where the unit stood when it got the
    // order, not where it stands when training ends.
    Step(p, 5, kCmdMove, 0, 0, 5, 5)->SetCell(unit->tileX, unit->tileY);
    Step(p, 6, kCmdUnitCanTrainOnDummies, 1, 0, 1, 1);
    Step(p, 7, kCmdDelay, 4, 4, 7, 7)->SetA(2000);
    Step(p, 8, kCmdDelay, 3, 3, 8, 8)->SetA(1000);
    return p;
}

// Builds a route of one move per stop. The first stop follows the last in one of two ways:
// far-apart ends get a Reverse step, and close ends are joined into a ring. Null is answered for
// an empty route and for a single point equal to (x, y).
TProgram* MakePatrolProgram(std::int16_t x, std::int16_t y, std::uint16_t n, const TShortPoint* points) {
    // Without points there is nothing to patrol (a count of 0 would read two
    // points that are not there).
    if (n == 0 || !points)
        return nullptr;
    // Holds the two-stop route made from a single point. It must outlive the branch that fills it,
    // because stops points into it until the program is finished.
    TShortPoint route[2];
    const TShortPoint* stops = points;
    std::uint32_t moves = n;
    // One point alone is no route, so (x, y) is added as the second stop. If both are the same
    // cell there is nothing to walk, and the answer is null.
    if (n == 1) {
        if (points[0].x == x && points[0].y == y)
            return nullptr;
        route[0] = points[0];
        route[1] = TShortPoint{x, y};
        stops = route;
        moves = 2;
    }
    // Leaves room for the extra slot behind the moves. With kMaxProgramCmds at 65534, at most
    // 65533 moves remain, and moves + 1 still fits both the uint16 and NewProgram's limit. Points
    // beyond that are dropped.
    if (moves > kMaxProgramCmds - 1)
        moves = kMaxProgramCmds - 1;
    TProgram* p = NewProgram(kProgPatrol, static_cast<std::uint16_t>(moves + 1));
    for (std::uint32_t i = 1; i <= moves; ++i) {
        // Results 1 and 2 both lead on, so a stop that can't be reached doesn't hold up the
        // patrol. For the last move i + 1 is the slot behind the route, which is settled after the
        // loop.
        TProgramCmd* cmd = Step(p, static_cast<std::uint16_t>(i), kCmdMove, static_cast<std::uint16_t>(i + 1),
                                static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i),
                                static_cast<std::uint16_t>(i));
        cmd->SetCell(stops[i - 1].x, stops[i - 1].y);
        cmd->SetC(2);
    }
    const std::uint16_t last = static_cast<std::uint16_t>(moves + 1);
    const TShortPoint first = stops[0];
    const TShortPoint end = stops[moves - 1];
    // The larger of the two axis distances between the first and last stop. Stops (0, 0), (5, 5),
    // (9, 0) give 9, so step 4 becomes a Reverse; with (7, 0) as the last stop the distance is 7
    // and step 3 leads straight back to step 1.
    const int distance = std::max(std::abs(first.x - end.x), std::abs(first.y - end.y));
    // A one-point order is kept out of this branch however far its ends are apart: its two stops
    // already make the unit go back and forth when joined in a ring.
    if (n != 1 && distance >= 8) {
        Step(p, last, kCmdReverse, 1, 1, last, last);
    } else {
        // Closes the ring by turning both results of the last move to step 1. The slot behind it
        // stays zeroed and nothing leads there any more, though it still counts in the program's
        // size.
        TProgramCmd* lastMove = p->Cmd(moves);
        lastMove->SetNext(1, 1);
        lastMove->SetNext(2, 1);
        p->SetCurrent(static_cast<std::uint16_t>(moves));
    }
    return p;
}

TProgram* MakePickItemProgram(std::int16_t x, std::int16_t y, std::uint32_t flag) {
    TProgram* p = NewProgram(kProgPickItem, 2);
    Step(p, 1, kCmdMove, 2, 0, 1, 1)->SetAround(x, y);
    // Reduces any nonzero flag to 1, so the command sees just 0 or 1.
    Step(p, 2, kCmdPickItem, 0, 0, 1, 1)->SetA(flag ? 1 : 0);
    return p;
}

// The same work loop as chopping, for a field: move (1), dig (3), find a farm (4), go there (6),
// deliver (7). The farm found in step 4 is written to step 6, and a failed search or move waits in
// step 5 before searching again.
TProgram* MakeDigProgram(CWVisualObject* field, std::uint32_t flag) {
    if (!field)
        return nullptr;
    TProgram* p = NewProgram(kProgDig, 9);
    // Aims one cell in from the field's tileX and tileY on both axes: a field at (20, 30) gives
    // the cell (21, 31). Both results go on to step 2.
    Step(p, 1, kCmdMove, 2, 2, 1, 1)
        ->SetCell(static_cast<std::int16_t>(field->tileX + 1), static_cast<std::int16_t>(field->tileY + 1));
    Step(p, 2, kCmdHasResource, 4, 3, 2, 2)->SetA(2);
    Step(p, 3, kCmdDig, 4, 8, 1, 1);
    Step(p, 4, kCmdFindFarm, 6, 5, 1, 6);
    Step(p, 5, kCmdDelay, 4, 4, 5, 5)->SetA(4000);
    Step(p, 6, kCmdMove, 7, 5, 6, 6);
    // With flag set the unit looks for a field after each delivery (step 8, which writes to step
    // 1); without it the unit goes back to the same field until digging gives result 2, which
    // leads to step 8 as well.
    const std::uint16_t after = flag ? 8 : 1;
    Step(p, 7, kCmdDeliverRes, after, after, 6, 6);
    Step(p, 8, kCmdFindField, 1, 0, 1, 1);
    Step(p, 9, kCmdDelay, 8, 8, 5, 5)->SetA(2000);
    return p;
}

// Keeps to the one mine it is given: a failed move to it or failed mining leads to slot 0, where
// the chop and dig programs would look for a new place. Storage is searched for anew on each round
// and written to step 6. A null mine is stored as handle 0.
TProgram* MakeMineProgram(CWVisualObject* mine) {
    TProgram* p = NewProgram(kProgMine, 7);
    Step(p, 1, kCmdMove, 2, 0, 1, 1)->SetB(HandleOf(mine));
    Step(p, 2, kCmdHasMineRes, 4, 3, 2, 2);
    Step(p, 3, kCmdMine, 4, 0, 1, 1);
    Step(p, 4, kCmdFindStorage, 6, 0, 1, 6);
    Step(p, 5, kCmdDelay, 4, 4, 5, 5)->SetA(4000);
    Step(p, 6, kCmdMove, 7, 5, 6, 6);
    Step(p, 7, kCmdDeliverRes, 1, 1, 6, 6);
    return p;
}

// Goes on to further buildings: after a capture step 5 waits 500 and step 3 writes the next
// building to step 1. A failed capture returns to the move, to approach the same building again,
// and a failed move waits 3000 and then searches.
TProgram* MakeCaptureProgram(CWVisualObject* building) {
    if (!building)
        return nullptr;
    TProgram* p = NewProgram(kProgCapture, 5);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 4, 1, 1);
    cmd->SetB(building->GetHandle());
    cmd->SetA(0);
    Step(p, 2, kCmdCapture, 5, 1, 1, 1);
    Step(p, 3, kCmdFindBuildingToCapture, 1, 0, 3, 1);
    Step(p, 4, kCmdDelay, 3, 3, 4, 4)->SetA(3000);
    Step(p, 5, kCmdDelay, 3, 3, 5, 5)->SetA(500);
    return p;
}

TProgram* MakeIdleProgram() {
    TProgram* p = NewProgram(kProgIdle, 1);
    p->SetPriority(kProgramPriorityIdle);
    // Each of the four indices names the step itself, so the program doesn't end on its own. The
    // idle priority of 1000 set above lies below the default of 4000.
    Step(p, 1, kCmdIdle, 1, 1, 1, 1);
    return p;
}

TProgram* MakeDieProgram(TObjectHandle killer) {
    TProgram* p = NewProgram(kProgDie, 1);
    p->SetPriority(kProgramPriorityDie);
    TProgramCmd* cmd = Step(p, 1, kCmdDie, 1, 1, 1, 1);
    cmd->SetB(killer);
    // Set by hand because IsUninterruptibleCmd doesn't list kCmdDie, so Step leaves the flag
    // clear. SetFlags replaces the whole word, which is fine here since the word is still zero.
    cmd->SetFlags(kCmdFlagUninterruptible);
    return p;
}

// Carries on after the first building: step 4 looks for an unfinished one and writes it to step 1,
// and the program leads to slot 0 when there is none. A failed move or build waits 2000 in step 3
// before that search.
TProgram* MakeBuildProgram(CWVisualObject* building) {
    TProgram* p = NewProgram(kProgBuild, 4);
    Step(p, 1, kCmdMove, 2, 3, 1, 1)->SetB(HandleOf(building));
    Step(p, 2, kCmdBuild, 4, 3, 1, 1);
    Step(p, 3, kCmdDelay, 4, 4, 3, 3)->SetA(2000);
    Step(p, 4, kCmdFindUnfinishedBuilding, 1, 0, 4, 1);
    return p;
}

TProgram* MakeCreateProgram(std::uint32_t value, std::uint16_t cmdId) {
    TProgram* p = NewProgram(kProgCreate, 1);
    // The command id comes from the caller, so one builder serves several creating commands. The
    // next indices are kNextCmd and not fixed numbers: InsertProgramCmd reads 0xFFFF as -1 and
    // leaves it unshifted, so a command inserted behind this one becomes its successor.
    Step(p, 1, cmdId, kNextCmd, kNextCmd, 1, 1)->SetA(value);
    return p;
}

TProgram* MakeEnterHolderProgram(CWVisualObject* holder) {
    if (!holder)
        return nullptr;
    TProgram* p = NewProgram(kProgEnterHolder, 3);
    // A failed approach waits 4000 in step 2 and tries again without limit, while entering in step
    // 3 is tried once and leads to slot 0 on either result.
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 3, 2, 1, 1);
    cmd->SetB(holder->GetHandle());
    cmd->SetA(0);
    Step(p, 2, kCmdDelay, 1, 1, 2, 2)->SetA(4000);
    Step(p, 3, kCmdEnterHolder, 0, 0, 1, 1);
    return p;
}

namespace {

// The area of an item command: around (x, y), or the holder's cell when a
// holder that exists is given.
void SetItemArea(TProgramCmd* cmd, std::int16_t x, std::int16_t y, TObjectHandle holder) {
    // Handle 0 is never looked up. A handle whose object isn't found falls back to the box around
    // (x, y), yet the callers still store that handle in b.
    if (const CWVisualObject* object = holder ? GetObjectByHandle(holder) : nullptr)
        SetCellOf(cmd, object);
    else
        cmd->SetAround(x, y);
}

} // namespace

TProgram* MakeDropItemProgram(std::int16_t x, std::int16_t y, TObjectHandle holder, TObjectHandle item) {
    TProgram* p = NewProgram(kProgDropItem, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    SetItemArea(cmd, x, y, holder);
    cmd->SetB(holder);
    // Names itself as input and output, so it can't draw on the move's parameters; that is why
    // area and holder are written a second time here.
    TProgramCmd* drop = Step(p, 2, kCmdItemDrop, 0, 0, 2, 2);
    SetItemArea(drop, x, y, holder);
    drop->SetB(holder);
    drop->SetC(item);
    return p;
}

TProgram* MakeUseItemProgram(std::int16_t x, std::int16_t y, TObjectHandle target, TObjectHandle item) {
    constexpr std::uint32_t kItemUsable = 0x400;
    CWVisualObject* itemObject = item ? GetObjectByHandle(item) : nullptr;
    // Both tests come before the allocation: an item that no longer exists, or one without the
    // 0x400 flag, gives null and leaves no block to free.
    if (!itemObject || !(itemObject->GetFlags() & kItemUsable))
        return nullptr;
    TProgram* p = NewProgram(kProgUseItem, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    SetItemArea(cmd, x, y, target);
    cmd->SetB(target);
    cmd->SetA(GetBuildingServices().GetItemUseDistance(*itemObject));
    TProgramCmd* use = Step(p, 2, kCmdItemUse, 0, 0, 2, 2);
    // The use step keeps the box around (x, y) even with a target, unlike the move, whose area
    // shrinks to the target's cell. The target itself is passed through b in both steps.
    use->SetAround(x, y);
    use->SetB(target);
    use->SetC(item);
    return p;
}

// Picks the spells that MakeCastSpellProgram aims at a place: for these a target only supplies the
// cell and is then dropped.
bool IsAreaSpell(int spell) {
    return spell == 3 || spell == 4 || spell == 16 || spell == 19;
}

TProgram* MakeCastSpellProgram(int spell, std::int16_t x, std::int16_t y, TObjectHandle target,
                               std::uint8_t) {
    const std::int32_t last = GetMapSize() - 1;
    // The box of one cell on each side, cut at the map's edge. On a map of size 100, x = 0 gives 0
    // to 1 and x = 99 gives 98 to 99.
    TShortRect area{Clip(x - 1, 0, last), Clip(y - 1, 0, last), Clip(x + 1, 0, last), Clip(y + 1, 0, last)};
    if (target && IsAreaSpell(spell)) {
        if (const CWVisualObject* object = GetObjectByHandle(target)) {
            // The middle cell of the target, by integer division: tileX 10 and width 3 give 11,
            // width 4 gives 12. The area then becomes that single cell.
            const auto cx = static_cast<std::int16_t>(object->tileX + object->width / 2);
            const auto cy = static_cast<std::int16_t>(object->tileY + object->length / 2);
            area = TShortRect{cx, cy, cx, cy};
        }
        // Cleared even when the object wasn't found; the spell then falls on the box around (x,
        // y). Otherwise b would still name a target for a spell that is meant for a place.
        target = 0;
    }
    TProgram* p = NewProgram(kProgCastSpell, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    cmd->SetArea(area.left, area.top, area.right, area.bottom);
    cmd->SetB(target);
    cmd->SetA(GetUnitServices().GetSpellRange(spell, nullptr));
    // The spell names itself as input, so area and target are repeated from the move and must be
    // kept the same in both steps.
    cmd = Step(p, 2, kCmdSpell, 0, 0, 2, 2);
    cmd->SetArea(area.left, area.top, area.right, area.bottom);
    cmd->SetB(target);
    cmd->SetA(static_cast<std::uint32_t>(spell));
    cmd->SetC(GetUnitServices().GetSpellManaCost(spell, nullptr));
    return p;
}

TProgram* MakeLeaveHolderProgram() {
    TProgram* p = NewProgram(kProgLeaveHolder, 2);
    Step(p, 1, kCmdLeaveHolder, 0, 2, 1, 1);
    TProgramCmd* cmd = Step(p, 2, kCmdDelay, 1, 1, 2, 2);
    cmd->SetA(4000);
    // A delay isn't among the commands that Step marks, so the flag is added here for the wait
    // between two attempts to leave. The first step, LeaveHolder, doesn't carry it.
    cmd->SetFlags(kCmdFlagUninterruptible);
    return p;
}

TProgram* MakeStayInHolderProgram() {
    TProgram* p = NewProgram(kProgStayInHolder, 1);
    p->SetPriority(kProgramPriorityIdle);
    // Repeats itself on every result, so the unit waits in rounds of 10000 until something outside
    // the program replaces it. The idle priority set above keeps it below programs of default
    // priority.
    Step(p, 1, kCmdDelay, 1, 1, 1, 1)->SetA(10000);
    return p;
}

TProgram* MakeEnterShipProgram(CWVisualObject* ship) {
    if (!ship)
        return nullptr;
    TProgram* p = NewProgram(kProgEnterShip, 5);
    // On result 2 the ship is checked in step 5, which either goes straight to entering (4) or to
    // the retry path: WhileLoop (2), a delay of 1000 (3) and the move again. Result 2 of the
    // WhileLoop is the way out of that path.
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 4, 5, 1, 1);
    cmd->SetB(ship->GetHandle());
    cmd->SetA(1);
    cmd = Step(p, 2, kCmdWhileLoop, 3, 0, 2, 2);
    cmd->SetA(0);
    cmd->SetB(32);
    Step(p, 3, kCmdDelay, 1, 1, 3, 3)->SetA(1000);
    Step(p, 4, kCmdEnterHolder, 0, 1, 1, 1);
    Step(p, 5, kCmdShipCheck, 4, 2, 1, 1)->SetA(3);
    return p;
}

TProgram* MakeUnloadUnitsProgram(std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgUnloadUnits, 4);
    Step(p, 1, kCmdMove, 2, 2, 1, 1)->SetCell(x, y);
    // Takes its input from the move in step 1, as step 4 does, so the place to unload at is stored
    // just once. Failing this check or the shore check in step 3 leads to slot 0 without
    // unloading.
    Step(p, 2, kCmdShipCheck, 3, 0, 1, 2)->SetA(8);
    Step(p, 3, kCmdShipNearShore, 4, 0, 3, 3)->SetA(2);
    Step(p, 4, kCmdUnload, 0, 0, 1, 4);
    return p;
}

TProgram* MakeTradeProgram(CWVisualObject* caravan, TObjectHandle market1, std::uint32_t resource1,
                           TObjectHandle market2, std::uint32_t resource2, std::uint32_t amount) {
    if (!caravan)
        return nullptr;
    // The order of the five values is what the query receives: first market and resource, second
    // market and resource, then the amount. The array is local, so the address passed on is valid
    // only until this method returns.
    std::uint32_t route[kTradeRouteCells] = {market1, resource1, market2, resource2, amount};
    caravan->SetQueryValue(kQuerySetTradeRoute, reinterpret_cast<std::uintptr_t>(route));
    TProgram* p = NewProgram(kProgTrade, 13);
    // A caravan that already holds goods is sent to steps 8 and 9 first, to trade them at the
    // first market; step 9 then joins the normal round through the delay in step 3. An empty one
    // starts that round at step 2.
    Step(p, 1, kCmdHasResource, 8, 2, 1, 1)->SetA(0xFFFF);
    Step(p, 2, kCmdMove, 4, 11, 2, 2)->SetB(market1);
    Step(p, 3, kCmdDelay, 2, 2, 3, 3)->SetA(2000);
    Step(p, 4, kCmdTrade, 5, 3, 2, 2)->SetA(1);
    Step(p, 5, kCmdMove, 7, 12, 5, 5)->SetB(market2);
    // Has no time of its own: its input is step 3, which holds 2000. Step 10 does the same, so
    // changing the time in step 3 concerns all three waits.
    Step(p, 6, kCmdDelay, 5, 5, 3, 3);
    Step(p, 7, kCmdTrade, 2, 6, 5, 5)->SetA(1);
    // Carries no handle and names step 2 as input, so it heads for the first market as stored
    // there. Step 9 refers to step 2 in the same way.
    Step(p, 8, kCmdMove, 9, 13, 2, 2);
    Step(p, 9, kCmdTrade, 3, 10, 2, 2);
    Step(p, 10, kCmdDelay, 8, 8, 3, 3);
    // Steps 11 to 13 each follow a failed move and test whether the market still exists. If it
    // does, the caravan waits and tries that move again; if not, the program leads to slot 0.
    // Their inputs are steps 2, 5 and 2, the moves holding the market in question.
    Step(p, 11, kCmdObjExists, 3, 0, 2, 2);
    Step(p, 12, kCmdObjExists, 6, 0, 5, 5);
    Step(p, 13, kCmdObjExists, 10, 0, 2, 2);
    return p;
}

TProgram* MakeRepairProgram(CWVisualObject* building) {
    if (!building)
        return nullptr;
    // After a repair, whatever its result, step 3 looks for another building and writes it to step
    // 1, so the unit keeps working until none is found. A failed move waits 4000 in step 5 and
    // then goes on to that search, not back to the same building.
    TProgram* p = NewProgram(kProgRepair, 5);
    Step(p, 1, kCmdMove, 2, 5, 1, 1)->SetB(building->GetHandle());
    Step(p, 2, kCmdRepair, 3, 3, 1, 1);
    Step(p, 3, kCmdFindBuildingToRepair, 1, 0, 3, 1);
    Step(p, 4, kCmdDelay, 3, 3, 4, 4)->SetA(4000);
    Step(p, 5, kCmdDelay, 3, 3, 5, 5)->SetA(4000);
    return p;
}

TProgram* MakeAiFarBuildProgram(CWVisualObject* building) {
    TProgram* p = NewProgram(kProgAiFarBuild, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    cmd->SetB(HandleOf(building));
    cmd->SetA(10);
    // The handle is stored again because this step is its own input and doesn't see the move's
    // parameters.
    Step(p, 2, kCmdAiFarBuild, 0, 0, 2, 2)->SetB(HandleOf(building));
    return p;
}

// Steps 1 to 3 choose where the ship joins in: with a load it goes to a harbour first (4 to 7),
// otherwise to the fish patch (8). From there the round is fish (10), find a harbour (11), sail
// (13), trade (14), wait (15) and back to 8.
TProgram* MakeFishingProgram(TObjectHandle fishPatch) {
    TProgram* p = NewProgram(kProgFishing, 19);
    Step(p, 1, kCmdHasFish, 4, 2, 1, 1)->SetA(1);
    Step(p, 2, kCmdHasFish, 8, 3, 2, 2)->SetA(2);
    Step(p, 3, kCmdHasResource, 4, 8, 3, 3)->SetA(0xFFFF);
    Step(p, 4, kCmdFindHarbor, 5, 19, 4, 5);
    Step(p, 5, kCmdMove, 6, 19, 5, 5);
    Step(p, 6, kCmdDelay, 7, 7, 6, 6)->SetA(4000);
    // Takes the harbour from step 5, the move that brought the ship there. A failed trade returns
    // to step 4, which searches again and writes a new harbour to step 5.
    Step(p, 7, kCmdTrade, 8, 4, 5, 7)->SetA(0);
    Step(p, 8, kCmdMove, 9, 17, 8, 8)->SetB(fishPatch);
    Step(p, 9, kCmdHasResource, 11, 10, 9, 9)->SetA(1);
    Step(p, 10, kCmdFishing, 11, 16, 8, 8);
    Step(p, 11, kCmdFindHarbor, 13, 12, 8, 13);
    Step(p, 12, kCmdDelay, 11, 11, 12, 12)->SetA(4000);
    Step(p, 13, kCmdMove, 14, 12, 13, 13);
    Step(p, 14, kCmdTrade, 15, 12, 13, 13)->SetA(0);
    Step(p, 15, kCmdDelay, 8, 8, 15, 15)->SetA(2000);
    // Reads and writes step 8, so a new patch replaces the old one for later rounds too. If there
    // is none, step 18 checks for fish on board: a ship that has some still delivers it through
    // step 11, and an empty one ends at slot 0.
    Step(p, 16, kCmdFindFishPatch, 8, 18, 8, 8);
    Step(p, 17, kCmdDelay, 16, 16, 12, 12)->SetA(2000);
    Step(p, 18, kCmdHasFish, 11, 0, 18, 18)->SetA(2);
    Step(p, 19, kCmdDelay, 4, 4, 19, 19)->SetA(4000);
    return p;
}

TProgram* MakeFadeProgram(std::uint8_t p8, std::uint8_t q8, std::uint32_t r) {
    TProgram* p = NewProgram(kProgFade, 1);
    TProgramCmd* cmd = Step(p, 1, kCmdFade, 0, 0, 1, 1);
    // Scales the byte by ten: 3 becomes 30, and the largest value, 255, becomes 2550, so the
    // unsigned product can't overflow.
    cmd->SetA(10u * p8);
    cmd->SetB(10u * q8);
    cmd->SetC(r);
    // Needed because IsUninterruptibleCmd doesn't list kCmdFade.
    cmd->SetFlags(kCmdFlagUninterruptible);
    return p;
}

TProgram* MakeExploreProgram(std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgExplore, 3);
    // Keeps the starting point in the header, packed as x low and y high. The cell in step 1 can't
    // serve for that, since step 2 names step 1 as its output.
    p->SetValue(PackPoint(x, y));
    Step(p, 1, kCmdMove, 2, 3, 1, 1)->SetCell(x, y);
    Step(p, 2, kCmdFindUnexploredTile, 1, 0, 2, 1);
    Step(p, 3, kCmdDelay, 2, 2, 3, 3)->SetA(2000);
    return p;
}

TProgram* MakeCowIdleProgram(const CWVisualObject* animal) {
    TProgram* p = NewProgram(kProgCowIdle, 3);
    p->SetPriority(kProgramPriorityIdle);
    Step(p, 1, kCmdIdle, 2, 2, 1, 1)->SetFlags(kCmdFlagUninterruptible);
    TProgramCmd* cmd = Step(p, 2, kCmdWander, 3, 3, 2, 3);
    cmd->SetA(2);
    cmd->SetB(0);
    // Without an animal the cell stays (0, 0) from the zeroed block. The cell is fixed here once,
    // at the animal's position when the program is made.
    if (animal)
        SetCellOf(cmd, animal);
    Step(p, 3, kCmdMove, 1, 1, 3, 3);
    return p;
}

TProgram* MakeGatherResourceItemsProgram(std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgGatherResourceItems, 15);
    // Slot 0 serves as a parameter record: step 11 names it as input and finds the 8 there. It is
    // written through Cmd and not Step, so its id stays kCmdNone and the indices that end the
    // program can still lead to it.
    p->Cmd(0)->SetA(8);
    // Steps 1, 3, 5 and 6 test for one resource after another: 3 leads to the lumber search, 2 to
    // the farm search, 0 and 1 to the storage search. These searches write to step 8, so one move
    // and one delivery serve them all. With none of the four, the unit goes to the gathering cell
    // in step 10.
    Step(p, 1, kCmdHasResource, 2, 3, 1, 1)->SetA(3);
    Step(p, 2, kCmdFindLumber, 8, 15, 2, 8);
    Step(p, 3, kCmdHasResource, 4, 5, 3, 3)->SetA(2);
    Step(p, 4, kCmdFindFarm, 8, 16, 4, 8);
    Step(p, 5, kCmdHasResource, 7, 6, 5, 5)->SetA(0);
    Step(p, 6, kCmdHasResource, 7, 10, 6, 6)->SetA(1);
    Step(p, 7, kCmdFindStorage, 8, 15, 7, 8);
    Step(p, 8, kCmdMove, 9, 15, 8, 8);
    Step(p, 9, kCmdDeliverRes, 10, 15, 8, 8);
    Step(p, 10, kCmdMove, 11, 11, 10, 10)->SetCell(x, y);
    // Writes the item it finds to step 10, which is also the input of the move in step 12. A
    // failed pick-up or move returns to this search; when nothing is found, the program leads to
    // slot 0.
    Step(p, 11, kCmdFindNearestResourceItem, 12, 0, 0, 10);
    Step(p, 12, kCmdMove, 13, 14, 10, 10);
    Step(p, 13, kCmdPickItem, 1, 11, 13, 13);
    Step(p, 14, kCmdDelay, 11, 11, 14, 14)->SetA(4000);
    Step(p, 15, kCmdDelay, 1, 1, 15, 15)->SetA(4000);
    return p;
}

TProgram* MakeEagleIdleProgram(const CWVisualObject* animal) {
    TProgram* p = NewProgram(kProgEagleIdle, 2);
    p->SetPriority(kProgramPriorityIdle);
    // Slot 0 holds the wandering parameters, with the map size in a, and step 1 names it as input.
    // Its id stays kCmdNone.
    TProgramCmd* wander = p->Cmd(0);
    if (animal)
        SetCellOf(wander, animal);
    wander->SetA(static_cast<std::uint32_t>(GetMapSize()));
    wander->SetB(10);
    // Writes the chosen place to step 2, the move, which returns here on either result; the two
    // steps alternate without an end of their own.
    Step(p, 1, kCmdWander, 2, 2, 0, 2);
    Step(p, 2, kCmdMove, 1, 1, 2, 2);
    return p;
}

// Joins two jobs around one home: bringing goods to a farm (2 to 4), and from home either picking
// up an item nearby (14 to 16) or milking a cow (6 to 8). With neither to do, the unit wanders (9,
// 10), waits and goes home again.
TProgram* MakeTendCowsProgram(CWVisualObject* home) {
    const TObjectHandle handle = HandleOf(home);
    TProgram* p = NewProgram(kProgTendCows, 16);
    Step(p, 1, kCmdHasResource, 2, 7, 1, 1)->SetA(2);
    Step(p, 2, kCmdFindFarm, 3, 0, 2, 3);
    Step(p, 3, kCmdMove, 4, 12, 3, 3);
    Step(p, 4, kCmdDeliverRes, 5, 12, 3, 3);
    TProgramCmd* cmd = Step(p, 5, kCmdMove, 14, 13, 5, 5);
    cmd->SetB(handle);
    cmd->SetA(2);
    Step(p, 6, kCmdFindACowToMilk, 7, 9, 6, 7)->SetA(12);
    // Starts out with the home's handle, because step 1 can lead straight here before the search
    // in step 6 has written a cow into this step.
    Step(p, 7, kCmdMove, 8, 9, 7, 7)->SetB(handle);
    Step(p, 8, kCmdMilkACow, 1, 13, 7, 7);
    cmd = Step(p, 9, kCmdWander, 10, 10, 9, 10);
    cmd->SetA(5);
    cmd->SetB(0);
    cmd->SetArea(-1, -1, -2, -2);
    Step(p, 10, kCmdMove, 11, 11, 10, 10);
    Step(p, 11, kCmdDelay, 5, 5, 11, 11)->SetA(2000);
    Step(p, 12, kCmdDelay, 1, 1, 12, 12)->SetA(2000);
    Step(p, 13, kCmdDelay, 14, 14, 13, 13)->SetA(2000);
    // Writes its find to step 16, which the move in step 15 then takes as input: the pick-up step
    // doubles as the record of the item. Any failure along this path goes on to the cow search in
    // step 6.
    Step(p, 14, kCmdFindNearestResourceItem, 15, 6, 14, 16)->SetA(8);
    Step(p, 15, kCmdMove, 16, 6, 16, 16);
    Step(p, 16, kCmdPickItem, 1, 6, 16, 16);
    return p;
}

TProgram* MakeUnloadResourceProgram(TObjectHandle target) {
    TProgram* p = NewProgram(kProgUnloadResource, 2);
    Step(p, 1, kCmdMove, 2, 0, 1, 1)->SetB(target);
    Step(p, 2, kCmdTrade, 0, 0, 1, 2)->SetA(0);
    return p;
}

TProgram* MakeUpgradeProgram(std::uint32_t upgrade) {
    TProgram* p = NewProgram(kProgUpgrade, 1);
    Step(p, 1, kCmdUpgrade, 0, 0, 1, 1)->SetA(upgrade);
    return p;
}

TProgram* MakeTechnologyProgram(std::uint32_t technology) {
    // Shares the kind kProgUpgrade with MakeUpgradeProgram, so Kind() can't tell the two apart;
    // the id of step 1 can.
    TProgram* p = NewProgram(kProgUpgrade, 1);
    Step(p, 1, kCmdTechnology, 0, 0, 1, 1)->SetA(technology);
    return p;
}

// Uses two pairs of move and repair. Steps 1 and 4 serve the building that was ordered, with a
// retry path through the WhileLoop in step 2. Steps 5 and 6 serve buildings found later by step 7,
// where a failed move just waits and searches again.
TProgram* MakeMoveRepairProgram(CWVisualObject* building) {
    TProgram* p = NewProgram(kProgMoveRepair, 9);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 4, 2, 1, 1);
    cmd->SetB(HandleOf(building));
    cmd->SetA(1);
    cmd = Step(p, 2, kCmdWhileLoop, 3, 0, 2, 2);
    cmd->SetA(0);
    cmd->SetB(32);
    Step(p, 3, kCmdDelay, 1, 1, 3, 3)->SetA(1000);
    Step(p, 4, kCmdRepair, 7, 7, 1, 1);
    Step(p, 5, kCmdMove, 6, 9, 5, 5);
    Step(p, 6, kCmdRepair, 7, 7, 5, 5);
    Step(p, 7, kCmdFindBuildingToRepair, 5, 0, 7, 5);
    Step(p, 8, kCmdDelay, 7, 7, 8, 8)->SetA(4000);
    Step(p, 9, kCmdDelay, 7, 7, 9, 9)->SetA(4000);
    return p;
}

TProgram* MakeMoveLoopProgram(TObjectHandle target) {
    TProgram* p = NewProgram(kProgMoveLoop, 3);
    Step(p, 1, kCmdMove, 0, 0, 1, 1)->SetB(target);
    TProgramCmd* cmd = Step(p, 2, kCmdWhileLoop, 3, 0, 2, 2);
    cmd->SetA(0);
    cmd->SetB(5);
    Step(p, 3, kCmdDelay, 1, 1, 3, 3)->SetA(2000);
    return p;
}

TProgram* MakeBearIdleProgram(const CWVisualObject* animal) {
    TProgram* p = NewProgram(kProgBearIdle, 3);
    // Result 2 repeats the idling, and only result 1 goes on to wander. A wander with result 2
    // also returns here, so the move in step 3 runs just after a place was found and written to
    // it.
    Step(p, 1, kCmdIdle, 2, 1, 1, 1);
    TProgramCmd* cmd = Step(p, 2, kCmdWander, 3, 1, 2, 3);
    cmd->SetA(6);
    cmd->SetB(0);
    if (animal)
        SetCellOf(cmd, animal);
    Step(p, 3, kCmdMove, 1, 1, 3, 3)->SetC(2);
    return p;
}

// Brings a group together before the final move: a unit that fails the distance check first moves
// to the group's area (2), then waits for the others (3) and only then goes to (x, y). The check's
// result 1 skips step 2.
TProgram* MakeApproachProgram(std::int16_t x, std::int16_t y, const TApproachGroup& group,
                              std::uint32_t distance) {
    TProgram* p = NewProgram(kProgApproach, 4);
    TProgramCmd* cmd = Step(p, 1, kCmdCheckApproachDistance, 3, 2, 1, 1);
    cmd->SetA(distance);
    cmd->SetB(group.value);
    cmd = Step(p, 2, kCmdMove, 3, 0, 2, 2);
    cmd->SetArea(group.area.left, group.area.top, group.area.right, group.area.bottom);
    cmd->SetA(distance);
    cmd->SetC(1);
    Step(p, 3, kCmdWaitOthers, 4, 0, 3, 3)->SetB(group.value);
    cmd = Step(p, 4, kCmdMove, 0, 0, 4, 4);
    cmd->SetCell(x, y);
    cmd->SetC(2);
    return p;
}

// Runs like MakeTrainProgram with another search and spell: the unit found is written to step 2,
// which the spell takes as input. The range is asked for this caster once, while building, and
// isn't updated later.
TProgram* MakeHealProgram(const CWVisualObject* caster, TObjectHandle target) {
    constexpr int kHealSpell = 2;
    TProgram* p = NewProgram(kProgHeal, 4);
    Step(p, 1, kCmdFindDamagedUnit, 2, 0, 2, 2);
    TProgramCmd* cmd = Step(p, 2, kCmdMove, 3, 4, 2, 2);
    cmd->SetB(target);
    cmd->SetA(GetUnitServices().GetSpellRange(kHealSpell, caster));
    Step(p, 3, kCmdSpell, 1, 4, 2, 2)->SetA(kHealSpell);
    Step(p, 4, kCmdDelay, 1, 1, 4, 4)->SetA(2000);
    return p;
}

namespace {

// Shared body of both transport programs. It needs n to be at least 8, and noPassenger names the
// step to run when there is nobody left to pick up: 6 sails at once, while the group version
// passes 9 to insert its own steps before sailing.
TProgram* MakeTransport(std::int16_t x, std::int16_t y, std::uint16_t n, std::uint16_t noPassenger) {
    TProgram* p = NewProgram(kProgTransport, n);
    // FreeObjectProgram looks up this id and calls the hook before it frees the block. The header
    // keeps an id and not an address, so it stays valid in a saved or copied program.
    p->SetReleaseHook(kReleaseHookTransport);
    Step(p, 1, kCmdDelay, 2, 2, 1, 1)->SetA(1);
    // Writes the passenger to step 3, the move. After a wait that ends with result 2, or a failed
    // move, step 8 leads back here, so passengers are handled one by one until this step gives
    // result 2.
    Step(p, 2, kCmdPickPassenger, 3, noPassenger, 2, 3)->SetA(2);
    Step(p, 3, kCmdMove, 4, 8, 3, 3)->SetA(2);
    // Steps 4 and 5 form a waiting loop: result 1 waits 1000 and asks again, result 2 leaves it
    // for step 8 and the next passenger.
    Step(p, 4, kCmdWaitPassenger, 5, 8, 3, 4);
    Step(p, 5, kCmdDelay, 4, 4, 5, 5)->SetA(1000);
    Step(p, 6, kCmdMove, 7, 7, 6, 6)->SetCell(x, y);
    TProgramCmd* unload = Step(p, 7, kCmdUnload, 0, 0, 7, 7);
    unload->SetArea(-1, -1, -1, -1);
    // The landing region is worked out from the destination while the program is built, so it has
    // to be set anew if the cell in step 6 is ever changed.
    unload->SetA(FindLandingRegion(x, y));
    Step(p, 8, kCmdDelay, 2, 2, 8, 8)->SetA(1000);
    return p;
}

} // namespace

TProgram* MakeTransportProgram(std::int16_t x, std::int16_t y) {
    return MakeTransport(x, y, 8, 6);
}

TProgram* MakeTransportGroupProgram(std::int16_t x, std::int16_t y, const TApproachGroup& group,
                                    std::uint32_t distance) {
    // Steps 9 to 11 are added behind the shared eight and must match the arguments here: 11 makes
    // room for them, and 9 is where step 2 goes without a passenger. The order is then 9, 10 if
    // the distance check asks for it, 11, and back to 6 to sail and unload.
    TProgram* p = MakeTransport(x, y, 11, 9);
    TProgramCmd* cmd = Step(p, 9, kCmdCheckApproachDistance, 11, 10, 9, 9);
    cmd->SetA(distance);
    cmd->SetB(group.value);
    cmd = Step(p, 10, kCmdMove, 11, 11, 10, 10);
    cmd->SetArea(group.area.left, group.area.top, group.area.right, group.area.bottom);
    cmd->SetA(distance);
    Step(p, 11, kCmdWaitOthers, 6, 0, 11, 11)->SetB(group.value);
    return p;
}

TProgram* MakeUseTransportProgram(TObjectHandle transport, std::int16_t x, std::int16_t y,
                                  std::uint32_t flag) {
    TProgram* p = NewProgram(kProgUseTransport, 8);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 4, 2, 1, 1);
    cmd->SetB(transport);
    cmd->SetA(2);
    // Checks the transport named in step 1 after a failed move. The unit waits and approaches
    // again on result 1; on result 2 it gives up at slot 0.
    Step(p, 2, kCmdCheckTransporter, 3, 0, 1, 2);
    Step(p, 3, kCmdDelay, 1, 1, 3, 3)->SetA(1000);
    Step(p, 4, kCmdEnterHolder, 5, 8, 1, 1);
    Step(p, 5, kCmdDelay, 6, 6, 5, 5)->SetA(1000);
    // Steps 5 and 6 repeat while the unit is still aboard, testing once per 1000. When it has
    // left, flag decides whether it walks on to (x, y) in step 7 or the program leads to slot 0.
    Step(p, 6, kCmdInHolder, 5, flag ? 7 : 0, 6, 6);
    Step(p, 7, kCmdMove, 0, 0, 7, 7)->SetCell(x, y);
    Step(p, 8, kCmdDelay, 1, 1, 8, 8)->SetA(1000);
    return p;
}

TProgram* MakeMurderProgram(TObjectHandle victim, std::uint32_t distance) {
    TProgram* p = NewProgram(kProgMurder, 3);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    cmd->SetB(victim);
    cmd->SetA(distance);
    Step(p, 2, kCmdMurder, 0, 3, 1, 1);
    // A failed murder comes here: a victim that still exists is approached again, otherwise the
    // program leads to slot 0. A failed approach in step 1 ends without this test.
    Step(p, 3, kCmdObjExists, 1, 0, 1, 1);
    return p;
}

TProgram* MakeBecomeJihadWarriorProgram() {
    TProgram* p = NewProgram(kProgBecomeJihadWarrior, 1);
    Step(p, 1, kCmdBecomeJihadWarrior, 0, 0, 1, 1);
    return p;
}

TProgram* MakeImpersonateProgram(TObjectHandle target) {
    TProgram* p = NewProgram(kProgImpersonate, 3);
    Step(p, 1, kCmdMove, 2, 0, 1, 1)->SetB(target);
    // Success ends the program; failure goes through the ObjExists test in step 3, which returns
    // to the move only while the target is there.
    Step(p, 2, kCmdImpersonate, 0, 3, 1, 1);
    Step(p, 3, kCmdObjExists, 1, 0, 1, 1);
    return p;
}

TProgram* MakeRevealSelfProgram() {
    TProgram* p = NewProgram(kProgRevealSelf, 1);
    Step(p, 1, kCmdRevealSelf, 0, 0, 1, 1);
    return p;
}

TProgram* MakeBribeProgram(TObjectHandle target) {
    TProgram* p = NewProgram(kProgBribe, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    cmd->SetB(target);
    cmd->SetA(0);
    Step(p, 2, kCmdBribe, 0, 0, 1, 1);
    return p;
}

TProgram* MakeWhirlpoolMoveProgram() {
    TProgram* p = NewProgram(kProgWhirlpoolMove, 1);
    Step(p, 1, kCmdWhirlpoolMove, 0, 0, 1, 1);
    return p;
}

TProgram* MakeReturnGoodsProgram(CWVisualObject* storage) {
    TProgram* p = NewProgram(kProgReturnGoods, 2);
    Step(p, 1, kCmdMove, 2, 0, 1, 1)->SetB(HandleOf(storage));
    // Takes the storage from step 1, so the handle is stored once. Both results lead to slot 0:
    // the goods are delivered at most once and no other storage is looked for.
    Step(p, 2, kCmdDeliverRes, 0, 0, 1, 2);
    return p;
}

TProgram* MakeAnimateProgram(std::uint32_t animation) {
    TProgram* p = NewProgram(kProgAnimate, 1);
    // Step marks this command uninterruptible by itself, since kCmdAnimate is in
    // IsUninterruptibleCmd; no SetFlags is needed as for Fade or Die.
    Step(p, 1, kCmdAnimate, 0, 0, 1, 1)->SetA(animation);
    return p;
}

TProgram* MakeBecomePriestProgram() {
    TProgram* p = NewProgram(kProgBecomePriest, 1);
    Step(p, 1, kCmdBecomePriest, 0, 0, 1, 1);
    return p;
}

TProgram* MakeDelayProgram(std::uint32_t ms) {
    TProgram* p = NewProgram(kProgDelay, 1);
    Step(p, 1, kCmdDelay, 0, 0, 1, 1)->SetA(ms);
    return p;
}

TProgram* MakeAttackGroundProgram(std::uint32_t distance, std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgAttackGround, 2);
    TProgramCmd* cmd = Step(p, 1, kCmdMove, 2, 0, 1, 1);
    cmd->SetCell(x, y);
    cmd->SetA(distance);
    // The ground command gets its target packed in a, while the move keeps the same point as a
    // cell; both must be changed together.
    Step(p, 2, kCmdAttackGround, 0, 0, 2, 2)->SetA(PackPoint(x, y));
    return p;
}

TProgram* MakeAttackGroundInPlaceProgram(std::int16_t x, std::int16_t y) {
    TProgram* p = NewProgram(kProgAttackGround, 1);
    Step(p, 1, kCmdAttackGround, 0, 0, 1, 1)->SetA(PackPoint(x, y));
    return p;
}

TProgram* MakeHoldSteadyProgram() {
    TProgram* p = NewProgram(kProgHoldSteady, 1);
    // 3999 is one below the default of 4000, so this program ranks just under an ordinary one but
    // well above idling at 1000.
    p->SetPriority(kProgramPriorityHoldSteady);
    Step(p, 1, kCmdDelay, 1, 1, 1, 1)->SetA(20000);
    return p;
}

TProgram* MakeRescueProgram() {
    TProgram* p = NewProgram(kProgRescue, 1);
    p->SetPriority(kProgramPriorityDefault);
    Step(p, 1, kCmdRescue, 1, 1, 1, 1);
    return p;
}

// Sends the unit from (x0, y0) straight away from (x1, y1). With (10, 10), (13, 11) and distance
// 6: dx = 3, dy = 1, m = 3, so ex = 6 and ey = 2, and the unit flees to (4, 8). The longer axis
// covers the full distance and the other its share, rounded toward zero.
TProgram* MakeRunawayProgram(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                             std::int16_t distance, std::uint32_t ms) {
    static constexpr std::int16_t kDirections[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    auto dx = static_cast<std::int16_t>(x1 - x0);
    auto dy = static_cast<std::int16_t>(y1 - y0);
    std::int32_t m =
        std::max(std::abs(static_cast<std::int32_t>(dx)), std::abs(static_cast<std::int32_t>(dy)));
    // Both points are the same cell, so there is no direction to flee in and m would divide by
    // zero. One of the eight neighbours is drawn instead; the range 0 to 7 must match the rows of
    // kDirections.
    if (m == 0) {
        m = 1;
        const std::int32_t direction = GetGameRandom(0, 7, 0);
        dx = kDirections[direction][0];
        dy = kDirections[direction][1];
    }
    const std::int32_t ex = dx * distance / m;
    const std::int32_t ey = dy * distance / m;
    const std::int32_t last = GetMapSize() - 1;
    // Subtracting turns the direction toward the other point into the one away from it. The result
    // is kept on the map, so near an edge the unit flees less far.
    const std::int16_t fleeX = Clip(x0 - ex, 0, last);
    const std::int16_t fleeY = Clip(y0 - ey, 0, last);

    TProgram* p = NewProgram(kProgRunaway, 2);
    const std::int32_t ax = std::abs(ex);
    const std::int32_t ay = std::abs(ey);
    // Stores a box around the start as wide as the flight on each axis; in the example above it is
    // 4 to 16 by 8 to 12. It uses the unclipped offsets, so it may reach beyond the map.
    p->SetArea(static_cast<std::int16_t>(x0 - ax), static_cast<std::int16_t>(y0 - ay),
               static_cast<std::int16_t>(x0 + ax), static_cast<std::int16_t>(y0 + ay));
    // Both results go on to the delay, so the unit waits ms even when the flight cell can't be
    // reached, and only then does the program lead to slot 0.
    Step(p, 1, kCmdMove, 2, 2, 1, 1)->SetCell(fleeX, fleeY);
    Step(p, 2, kCmdDelay, 0, 0, 2, 2)->SetA(ms);
    return p;
}
