/*
 * Gives the rest of the game a computer-player interface that can be called even when no AI is
 * installed. GetAiServices picks the installed object or a built-in default, whose methods do
 * nothing and answer false, 0 or null. An implementation overrides the methods it supports and
 * inherits these neutral answers for the others.
 */
#include "game/objects/core/AiServices.h"

namespace {

struct TAiServicesState {
    CAiServices defaults;
    CAiServices* installed = nullptr;
};

TAiServicesState& State() {
    // Built on first use, so a call during the start-up of another file's globals still finds the
    // defaults constructed.
    static TAiServicesState state;
    return state;
}

} // namespace

CAiServices::~CAiServices() = default;

bool CAiServices::HasAiManager() {
    return false;
}

bool CAiServices::HasComputerPlayer(std::uint8_t) {
    return false;
}

std::int32_t CAiServices::GetCombatValue(const CWVisualObject&) {
    return 0;
}

void CAiServices::OnCombatValueChange(CWVisualObject&, std::int32_t) {}

int CAiServices::PickBetterTarget(CWVisualObject*, CWVisualObject*, int*, std::uintptr_t) {
    // Zero rejects the candidate and leaves the stop flag unwritten, so a search through this
    // default goes on with no best target.
    return 0;
}

void CAiServices::OnUnitEvent(CWVisualObject&) {}

void CAiServices::OnBuildingEvent(CWVisualObject&, std::uint32_t) {}

void CAiServices::OnTechnologyResearched(std::uint8_t) {}

void CAiServices::OnObjectKilled(CWVisualObject&, CWVisualObject*) {}

int CAiServices::ChatSetAiLevel(const char*) {
    return 0;
}

void CAiServices::OnPeonProgramChanged(CWVisualObject&) {}

void CAiServices::OnUnitCreated(CWVisualObject&) {}

void CAiServices::OnUnitBlockChanged(CWVisualObject&, const TMapBlock*, const TMapBlock*) {}

void CAiServices::OnUnitDestination(CWVisualObject&, const TMapBlock*) {}

// The chain of moves stays exactly as the path search left it, with nothing freed or replaced.
void CAiServices::AdjustUnitPath(CWVisualObject&, TUnitMove*&) {}

std::uint32_t CAiServices::MarkBlockingWalls(CWVisualObject&, const TPathRequest&, bool) {
    return 0;
}

std::uint32_t CAiServices::SetUnitMoveProgram(CWVisualObject&, std::int16_t, std::int16_t, std::uint32_t,
                                              std::uint32_t) {
    return 0;
}

std::uint8_t CAiServices::GetSyncHash() {
    return 0;
}

void CAiServices::SetAiLevel(const char*, std::uint8_t) {}

void CAiServices::WriteSyncLog() {}

std::uint32_t CAiServices::ConsiderTarget(CWVisualObject&, CWVisualObject&) {
    return 0;
}

std::uint32_t CAiServices::EngageTarget(CWVisualObject&, CWVisualObject&) {
    return 0;
}

std::uint32_t CAiServices::ScanUnitSurroundings(CWVisualObject&, CWVisualObject&) {
    return 0;
}

TProgram* CAiServices::MakeComputerAttackProgram(std::uint8_t, CWVisualObject&, CWVisualObject*) {
    // With null there is no program for the caller to free.
    return nullptr;
}

CAiServices& GetAiServices() {
    TAiServicesState& s = State();
    // The choice is made anew on each call, so a reference kept from before SetAiServices still
    // names the earlier object.
    return s.installed ? *s.installed : s.defaults;
}

void SetAiServices(CAiServices* services) {
    // Just the pointer is stored, so the installed object must outlive its use; pass null before
    // destroying it.
    State().installed = services;
}

CWVisualObject* CAiServices::FindTargetForUnit(CWVisualObject&) {
    return nullptr;
}

std::uint32_t CAiServices::RunUnitSubAi(CWVisualObject&) {
    return 0;
}
