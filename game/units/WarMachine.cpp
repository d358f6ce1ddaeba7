/*
 * Gives siege units their firing cycle on top of the general unit code. The refire time starts
 * from a default, is replaced in Init by an animation length, and is then handed out as the attack
 * duration, saved, loaded and counted in the synchronisation value. CanAttack filters the targets,
 * ExecuteStep decides when an attack begins, and StrikeTarget calls the virtual Launch, which is
 * empty at this level.
 */
#include "game/units/WarMachine.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Program.h"

namespace {

// The flag of an object that a war machine never aims at.
constexpr std::uint32_t kObjNoSiegeTarget = 0x4000;
// The flag of a unit that attacks on its own.
constexpr std::uint32_t kObjAggressive = 0x10000;

} // namespace

CWWarMachine::CWWarMachine() {
    SetFlags(kObjAggressive);
    width = 2;
    length = 2;
    // This kind makes CWUnit::GetAttack add the kingdom's range bonus and CWUnit::GetDefence add
    // half the level, rounded up.
    movementKind = kWarMachineMovementKind;
}

std::uint32_t CWWarMachine::Init(tagObjCreateData* createData) {
    if (CWUnit::Init(createData) != 0)
        return 1;
    if (raceDef && raceDef->pictures[PIC_ATTACK])
        refireTime = GetAnimationLength(raceDef->pictures[PIC_ATTACK]);
    return 0;
}

std::uintptr_t CWWarMachine::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryNotLiving || id == kQueryNoLevel)
        return 1;
    return CWUnit::Query(id, argument);
}

std::int32_t CWWarMachine::ExecuteStep() {
    // The command is tested before the unit's step runs, since that step may leave another command
    // or none in place.
    if (!currentCmd || !program || currentCmd->Id() != kCmdAttack)
        return CWUnit::ExecuteStep();
    const std::int32_t result = CWUnit::ExecuteStep();
    return result == 1 || result == 2 ? result : 0;
}

void CWWarMachine::AddExperience(std::uint32_t, std::uint32_t) {}

std::uint32_t CWWarMachine::GetAttackDuration() {
    return refireTime;
}

bool CWWarMachine::CanAttack(CWVisualObject* target, std::uint32_t checkRange) {
    if (!target || (target->GetFlags() & kObjNoSiegeTarget) || target->layer == 0)
        return false;
    (void)checkRange;
    // The root's test is called by name, so a test that CWUnit might add is passed over.
    return CWVisualObject::CanAttack(target, 1);
}

void CWWarMachine::StrikeTarget(CWVisualObject* target) {
    // Launch may end this machine. The handle is kept beforehand and compared first afterwards, so
    // that no member is read from an object that is gone.
    const TObjectHandle self = m_handle;
    Launch(target);
    if (GetObjectByHandle(self) != this || (m_flags & kObjHidden) || !drawState)
        return;
    // The timing records of this game hold no rest frame of their own: the
    // picture goes back to the first frame of its row.
    SetFrame(0, drawState->GetFrameRow());
}

void CWWarMachine::Launch(CWVisualObject*) {}

std::uint32_t CWWarMachine::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, refireTime);
    return 0;
}

std::uint32_t CWWarMachine::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    // The value waits in a local until the reader is known to be good; a failed read leaves
    // refireTime as it was.
    const std::uint32_t saved = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    refireTime = saved;
    return 0;
}

void CWWarMachine::DumpDebugInfo() {
    CWUnit::DumpDebugInfo();
    SyncLogPrintf("Refire Time: %d\r\n", static_cast<std::int32_t>(refireTime));
}

std::uint32_t CWWarMachine::GetSyncChecksum() {
    return CWUnit::GetSyncChecksum() + refireTime;
}
