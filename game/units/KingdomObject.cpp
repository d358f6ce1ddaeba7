#include "game/units/KingdomObject.h"

#include "gamedata/defs/SmallTables.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ContainedWalk.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/ProgramBuilders.h"

#include <new>

namespace {

// The training dummy gives its owner no under-attack notice.
constexpr std::uint16_t kClassDummy = 133;
// Objects with either bit answer to no computer player (a unit takes
// kObjKeptOnStop when a player orders it).
constexpr std::uint32_t kObjNoComputerPlayer = 0x08000000 | kObjKeptOnStop;
// A unit with this bit is aggressive: it engages on its own and does not
// pursue a target that its computer player gave it.
constexpr std::uint32_t kObjAggressive = 0x10000;

// Whether `object` still stands in the object table under `handle` after a
// call that may have destroyed it. An object without a handle of the table
// cannot be told from a destroyed one and counts as gone.
bool IsInTable(TObjectHandle handle, const CWVisualObject* object) {
    return object && handle != 0 && GetObjectByHandle(handle) == object;
}

// Whether the list still holds a live object.
bool HasLiveObject(const ObjList& list) {
    ObjList::TNode* iterator = nullptr;
    return list.First(iterator) != nullptr;
}

// Deletes a list that holds no live object any more.
void DropIfDead(ObjList*& list) {
    if (list && !HasLiveObject(*list)) {
        delete list;
        list = nullptr;
    }
}

// The damage after the attacker's class bonus against the target: the bonus
// cell of the two classes at the attacker's race row and the target's race
// column (race 0 counts as 1) adds its value, or that many per cent of the
// damage when its mark is set (truncated toward zero). Clamped to the u16
// that the damage is handed on as.
std::uint16_t AddClassBonus(std::uint16_t amount, const CWVisualObject& attacker,
                            const CWVisualObject& target) {
    std::int16_t value = 0;
    BYTE percent = 0;
    if (!GetBonus(attacker.GetClassId(), target.GetClassId(), attacker.race, target.race, value, percent))
        return amount;
    std::int32_t damage = amount;
    damage += percent != 0 ? value * damage / 100 : value;
    if (damage < 0)
        return 0;
    return damage > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(damage);
}

} // namespace

CWKingdomObject::CWKingdomObject() = default;

CWKingdomObject::~CWKingdomObject() {
    delete hookedBy;
    delete hookedTo;
}

// ---- Save record ----

std::uint32_t CWKingdomObject::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, writer.AddSaveChunk(hookedBy, kSaveTypeObjList));
    WriteSaveU32(writer, writer.AddSaveChunk(hookedTo, kSaveTypeObjList));
    WriteSaveU16(writer, hookValue);
    WriteSaveU16(writer, attackTypeFilter);
    WriteSaveU32(writer, extraValue);
    WriteSaveU32(writer, autoAttack);
    return 0;
}

std::uint32_t CWKingdomObject::Load(CSaveReader& reader) {
    // A refusal after the root's record has put the object into the world
    // leaves taking it out again to the save registry (UndoLoad); what this
    // part restored it frees itself.
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint32_t listIds[2] = {ReadSaveU32(reader), ReadSaveU32(reader)};
    const std::uint16_t savedHookValue = ReadSaveU16(reader);
    const std::uint16_t savedFilter = ReadSaveU16(reader);
    const std::uint32_t savedExtra = ReadSaveU32(reader);
    const std::uint32_t savedAutoAttack = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;

    // Each id must name a list chunk; a list has one owner, so an id named
    // twice (here or by another record) is refused the second time.
    ObjList* lists[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (listIds[i] == 0 || !reader.IsRemapping())
            continue;
        lists[i] = static_cast<ObjList*>(LoadSavedObject(reader, listIds[i], kSaveTypeObjList));
        if (!lists[i]) {
            delete lists[0];
            return 1;
        }
    }

    delete hookedBy;
    hookedBy = lists[0];
    delete hookedTo;
    hookedTo = lists[1];
    hookValue = savedHookValue;
    attackTypeFilter = savedFilter;
    extraValue = savedExtra;
    autoAttack = savedAutoAttack;
    return 0;
}

// ---- Damage and resistance ----

void CWKingdomObject::NotifyUnderAttack() {
    const auto x = static_cast<std::int16_t>(tileX + width / 2);
    const auto y = static_cast<std::int16_t>(tileY + length / 2);
    GetViewServices().NotifyEvent(kNoticeUnderAttack, x, y, m_handle);
}

void CWKingdomObject::ReactTo(TObjectHandle self, CWVisualObject* other, TObjectHandle otherHandle,
                              bool survived) {
    if (!IsInTable(otherHandle, other))
        return;
    if ((m_flags & kObjInside) || !IsHostileObject(kingdom, other))
        return;
    CAiServices& ai = GetAiServices();
    if (survived)
        ai.ConsiderTarget(*this, *other);
    if (IsInTable(self, this) && IsInTable(otherHandle, other))
        ai.ScanUnitSurroundings(*this, *other);
}

std::uint32_t CWKingdomObject::TakeDamage(std::uint16_t damageKind, std::uint16_t amount,
                                          TObjectHandle attackerHandle) {
    // Only an attacker of a class of the bonus table gets a bonus and draws a
    // reaction.
    CWVisualObject* attacker = attackerHandle != 0 ? GetObjectByHandle(attackerHandle) : nullptr;
    if (attacker && attacker->GetClassId() >= kBonusTargets)
        attacker = nullptr;
    std::uint16_t damage = amount;
    if (attacker && GetClassId() < kBonusTargets)
        damage = AddClassBonus(amount, *attacker, *this);

    if (kingdom == GetGameSettings().localKingdom && GetClassId() != kClassDummy)
        NotifyUnderAttack();

    const TObjectHandle self = m_handle;
    const std::uint32_t survived = CWVisualObject::TakeDamage(damageKind, damage, attackerHandle);
    // The damage may have ended the object (one killed inside its holder is
    // destroyed at once): only one that still stands in the table reacts.
    if (IsInTable(self, this))
        ReactTo(self, attacker, attackerHandle, survived != 0);
    return survived;
}

std::uint32_t CWKingdomObject::ReduceCapturePoints(std::int16_t amount, CWVisualObject* capturer) {
    if (kingdom == GetGameSettings().localKingdom)
        NotifyUnderAttack();
    const TObjectHandle self = m_handle;
    const TObjectHandle capturerHandle = capturer ? capturer->GetHandle() : 0;
    const std::uint32_t resisting = CWVisualObject::ReduceCapturePoints(amount, capturer);
    if (IsInTable(self, this))
        ReactTo(self, capturer, capturerHandle, resisting != 0);
    return resisting;
}

// ---- Automatic attack and target filter ----

std::uint32_t CWKingdomObject::GetAutoAttack() const {
    return autoAttack;
}

void CWKingdomObject::SetAutoAttack(std::uint32_t value) {
    autoAttack = value;
}

void CWKingdomObject::SetAttackTypeFilter(std::uint16_t value) {
    attackTypeFilter = value;
}

// ---- Hooks ----

CWVisualObject* CWKingdomObject::GetFirstHookedTo() const {
    if (!hookedTo)
        return nullptr;
    ObjList::TNode* iterator = nullptr;
    return hookedTo->First(iterator);
}

void CWKingdomObject::AddHookedBy(CWVisualObject* object) {
    if (!object)
        return;
    if (!hookedBy)
        hookedBy = new (std::nothrow) ObjList();
    if (hookedBy)
        hookedBy->Add(object);
    DropIfDead(hookedBy);
}

void CWKingdomObject::RemoveHookedBy(CWVisualObject* object) {
    if (!hookedBy || !object)
        return;
    hookedBy->Remove(object);
    DropIfDead(hookedBy);
}

std::uint32_t CWKingdomObject::HookTo(CWVisualObject* object) {
    if (!object)
        return 1;
    if (hookedTo && ListsObject(*hookedTo, object->GetHandle(), object))
        return 1;
    if (!hookedTo)
        hookedTo = new (std::nothrow) ObjList();
    if (hookedTo)
        hookedTo->Add(object);
    DropIfDead(hookedTo);
    return hookedTo ? 0 : 1;
}

void CWKingdomObject::UnhookFrom(CWVisualObject* object) {
    if (!hookedTo || !object)
        return;
    hookedTo->Remove(object);
    DropIfDead(hookedTo);
}

void CWKingdomObject::SetHookValue(std::uint16_t value) {
    hookValue = value;
}

void CWKingdomObject::UnhookAll() {
    hookValue = 0;
    // The list is taken off the object before the others are told, so that
    // whatever they call back finds it gone rather than half walked.
    ObjList* list = hookedTo;
    hookedTo = nullptr;
    if (!list)
        return;
    ObjList::TNode* iterator = nullptr;
    for (CWVisualObject* object = list->First(iterator); object; object = list->Next(iterator))
        object->RemoveHookedBy(this);
    delete list;
}

void CWKingdomObject::ReleaseHookedBy() {
    ObjList* list = hookedBy;
    hookedBy = nullptr;
    if (!list)
        return;
    ObjList::TNode* iterator = nullptr;
    for (CWVisualObject* object = list->First(iterator); object; object = list->Next(iterator))
        object->UnhookFrom(this);
    delete list;
}

// ---- Attack program ----

TProgram* CWKingdomObject::MakeAttackProgram(CWVisualObject* target) {
    if (m_flags & kObjBuilding)
        return target ? MakeStationaryAttackProgram(target, 0) : nullptr;
    CAiServices& ai = GetAiServices();
    const bool computerPlayer =
        !(m_flags & kObjNoComputerPlayer) && ai.HasAiManager() && ai.HasComputerPlayer(kingdom);
    if (computerPlayer && (m_flags & kObjUnit)) {
        if (TProgram* own = ai.MakeComputerAttackProgram(kingdom, *this, target))
            return own;
    }
    const std::uint32_t pursue = computerPlayer && !(m_flags & kObjAggressive) ? 1 : 0;
    return ::MakeAttackProgram(target, GetAttackRange(), pursue, 0);
}
