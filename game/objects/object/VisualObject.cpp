// The root game object: construction, memory, flags, the operations whose
// base behaviour is a fixed answer, and the accessors of the definition.
// The operations of the object's life, look, sight, stats, commands,
// contents, relations and save record have files of their own.
#include "game/objects/object/VisualObject.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/programs/Program.h"

CWVisualObject::CWVisualObject() {
    lastBlinkTime = GetGameSettings().frameTime;
    SetFlags(kObjVisibleToAll);
}

CWVisualObject::~CWVisualObject() {
    // Program commands that are still running on the stack learn that their
    // object is gone.
    for (TProgramRun* run = programRun; run; run = run->outer)
        run->alive = false;
    // Done releases the current program; a program still waiting (and one
    // left by an object that never got to Done) goes with the object.
    FreeObjectProgram(&waitingProgram);
    FreeObjectProgram(&program);
    // Done frees the texts; an object deleted without Done (a creation that
    // was refused, a load that failed) must not leave them behind.
    FreeObjectText(ownerName);
    FreeObjectText(displayName);
    FreeObjectText(ambientSoundName);
    // An object deleted without Done (a refused creation, a failed load)
    // that the view still lists leaves it now, not after its memory is gone.
    if (viewRecords[0] || viewRecords[1])
        GetViewServices().RemoveObject(*this);
}

void* CWVisualObject::operator new(std::size_t size) {
    if (void* memory = ObjectAlloc(size))
        return memory;
    throw std::bad_alloc();
}

void* CWVisualObject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ObjectAlloc(size);
}

void CWVisualObject::operator delete(void* memory) noexcept {
    ObjectFree(memory);
}

void CWVisualObject::operator delete(void* memory, const std::nothrow_t&) noexcept {
    ObjectFree(memory);
}

void CWVisualObject::SetFlags(std::uint32_t mask) {
    m_flags |= mask;
    if ((mask & kObjSelected) && !(m_flags & kObjHidden))
        InvalidateMarks();
}

void CWVisualObject::ClearFlags(std::uint32_t mask) {
    m_flags &= ~mask;
    if ((mask & kObjSelected) && !(m_flags & kObjHidden))
        InvalidateMarks();
}

TTimedObjectReport CWVisualObject::GetThreadReport() const {
    TTimedObjectReport report;
    report.kingdom = kingdom;
    report.programCmd = currentCmd ? currentCmd->Id() : 0;
    if (const tagDrawDef* drawDef = GetCurrentDrawDef())
        report.drawKey = drawDef->name;
    return report;
}

// ---- Fixed answers ----

std::uint32_t CWVisualObject::Slot12() {
    return 0;
}

void CWVisualObject::ScheduleAnimation() {}

std::uint32_t CWVisualObject::IsAnimating() {
    return 0;
}

void CWVisualObject::ShowLastFrame() {}

void CWVisualObject::Slot43() {}

void CWVisualObject::Slot44() {
    spareHalf = 0;
}

void CWVisualObject::Slot49() {}

std::uint32_t CWVisualObject::GetObjectCost(const tagOrderDef*, std::uint32_t*) {
    return 0;
}

void CWVisualObject::ReactToSubMenu(std::uintptr_t) {}

tagMenuDef* CWVisualObject::GetOwnMenu() {
    return nullptr;
}

const char* CWVisualObject::GetCustomText1() {
    return nullptr;
}

const char* CWVisualObject::GetCustomText2() {
    return nullptr;
}

void CWVisualObject::SetCustomTexts(const char*, const char*) {}

std::uint16_t CWVisualObject::CanInterruptStep() {
    return 0;
}

std::uint32_t CWVisualObject::LeaveStep() {
    return 0;
}

TProgram* CWVisualObject::GetDefaultProgram() {
    return nullptr;
}

std::uint32_t CWVisualObject::Slot96(std::uintptr_t, std::uintptr_t) {
    return 1;
}

void CWVisualObject::OnProgramChanged() {}

void CWVisualObject::Slot99(std::uintptr_t) {}

std::uint32_t CWVisualObject::Slot100(std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    return 0;
}

std::uint32_t CWVisualObject::CanTakeOrders() {
    return 1;
}

void CWVisualObject::Slot104(std::uintptr_t, std::uintptr_t) {}

std::uint32_t CWVisualObject::Slot105() {
    return 0;
}

std::int32_t CWVisualObject::OnEnterHolder(CWVisualObject*) {
    return 0;
}

std::int32_t CWVisualObject::OnLeaveHolder(CWVisualObject*) {
    return 0;
}

std::uint32_t CWVisualObject::Slot111(std::uintptr_t) {
    return 1;
}

std::uint32_t CWVisualObject::Slot112(std::uintptr_t) {
    return 1;
}

std::uint32_t CWVisualObject::GetAttackDuration() {
    return 0;
}

std::uint32_t CWVisualObject::GetAutoAttack() const {
    return 1;
}

void CWVisualObject::SetAutoAttack(std::uint32_t) {}

void CWVisualObject::Slot141(std::uintptr_t) {}

std::uint32_t CWVisualObject::Slot142() {
    return 0;
}

CWVisualObject* CWVisualObject::GetFirstHookedTo() const {
    return nullptr;
}

void CWVisualObject::AddHookedBy(CWVisualObject*) {}

void CWVisualObject::RemoveHookedBy(CWVisualObject*) {}

std::uint32_t CWVisualObject::HookTo(CWVisualObject*) {
    return 1;
}

void CWVisualObject::UnhookFrom(CWVisualObject*) {}

void CWVisualObject::SetHookValue(std::uint16_t) {}

void CWVisualObject::UnhookAll() {}

void CWVisualObject::ReleaseHookedBy() {}

void CWVisualObject::SetAttackTypeFilter(std::uint16_t) {}

std::uint32_t CWVisualObject::IsMarket() {
    return 0;
}

std::uint32_t CWVisualObject::Slot153() {
    return 0;
}

void CWVisualObject::Slot154() {}

void CWVisualObject::ApplyAreaEffect(std::uintptr_t) {}

void CWVisualObject::AddResistanceTarget(std::uintptr_t) {}

void CWVisualObject::RecalcResistance() {}

std::uint8_t CWVisualObject::HasAreaEffect() {
    // The definition records carry no area-effect flag: no object has an
    // area effect of its definition's.
    return 0;
}

void CWVisualObject::ResetAreaEffect() {}

// ---- Position, definition and values ----

void CWVisualObject::GetPixelPosition(std::int16_t& x, std::int16_t& y, std::int16_t& z) const {
    x = pixelX;
    y = pixelY;
    z = height;
}

void CWVisualObject::GetPosition(std::int16_t& x, std::int16_t& y) const {
    x = tileX;
    y = tileY;
}

std::uint16_t CWVisualObject::GetClassId() const {
    // An object always has its definition once initialised; before that (or
    // when its kind has none) the kind word is its class id.
    return definition ? definition->classId : GetKind();
}

CDefImage* CWVisualObject::GetDrawState() const {
    return drawState;
}

tagDrawDef* CWVisualObject::GetCurrentDrawDef() const {
    if (drawState && drawState->GetDrawDef())
        return drawState->GetDrawDef();
    return definition ? GetDrawDef(definition, race) : nullptr;
}

tagMenuDef* CWVisualObject::GetObjectMenuDef() {
    if (!definition || !IsFriendOf(GetGameSettings().localKingdom))
        return nullptr;
    return GetMenuDef(definition, race);
}

TKingdom* CWVisualObject::GetKingdomRecord() const {
    return GetKingdom(kingdom);
}

tagRaceDef* CWVisualObject::GetObjectRaceDef() const {
    return raceDef;
}

tagIconDef* CWVisualObject::GetIcon() const {
    if (!raceDef)
        return nullptr;
    return raceDef->icons[(m_flags & kObjNamed) ? 1 : 0];
}

bool CWVisualObject::IsNamed() const {
    return (m_flags & kObjNamed) && !(m_flags & kObjDying);
}

void CWVisualObject::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorDefault);
}

std::uint8_t CWVisualObject::GetAttackRange() const {
    return raceDef ? raceDef->range : 0;
}

std::uint8_t CWVisualObject::GetMinAttackRange() const {
    return raceDef ? raceDef->minAttackRange : 0;
}

std::uint16_t CWVisualObject::GetManna() const {
    return manna;
}

std::uint16_t CWVisualObject::GetMaxManna() const {
    return maxManna;
}

bool CWVisualObject::IsDamaged() const {
    return health < maxHealth;
}

// ---- The sound object ----

CWSoundObject::CWSoundObject() {
    SetFlags(kObjUnseen);
}
