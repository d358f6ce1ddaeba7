/*
 * Stands in for the computer players by noting calls in lists and answering from fields or
 * functions the test sets. Constructing it makes it the current AI service, so it must exist
 * before the code under test asks for one. The lists hold plain pointers, so the objects must
 * outlive any check that follows them.
 */
#include "tests/support/FakeAi.h"

#include "game/objects/core/SessionServices.h"
#include "game/objects/object/VisualObject.h"

CFakeAi::CFakeAi() {
    SetAiServices(this);
}

CFakeAi::~CFakeAi() {
    // If another service was installed meanwhile, it stays; resetting here regardless would remove
    // it.
    if (&GetAiServices() == this)
        SetAiServices(nullptr);
}

bool CFakeAi::HasComputerPlayer(std::uint8_t kingdom) {
    return computerPlayers.count(kingdom) != 0;
}

std::int32_t CFakeAi::GetCombatValue(const CWVisualObject& object) {
    return static_cast<std::int32_t>(object.attack) + object.defence + object.level;
}

void CFakeAi::OnCombatValueChange(CWVisualObject& object, std::int32_t oldValue) {
    // The new value is worked out now, so the object's fields must already be changed: attack
    // raised from 5 to 8 on a total of 10 records 10 and 13.
    changes.push_back({&object, oldValue, GetCombatValue(object)});
}

int CFakeAi::PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                              std::uintptr_t param) {
    // Calling an empty std::function would throw; in that case `stop` is left untouched.
    return pickBetterTarget ? pickBetterTarget(best, candidate, stop, param) : 0;
}

void CFakeAi::OnUnitEvent(CWVisualObject& object) {
    unitEvents.push_back(&object);
}

void CFakeAi::OnBuildingEvent(CWVisualObject& object, std::uint32_t event) {
    buildingEvents.push_back({&object, event});
}

void CFakeAi::SetAiLevel(const char* word, std::uint8_t kingdom) {
    // A std::string must not be built from null.
    aiLevels.push_back({word ? word : "", kingdom});
}

void CFakeAi::WriteSyncLog() {
    ++syncLogWrites;
    SyncLogPrintf("AI state %d", syncHash);
}

std::uint32_t CFakeAi::ConsiderTarget(CWVisualObject& unit, CWVisualObject& target) {
    // Both kinds of reaction share one list, which keeps their order relative to each other.
    reactions.push_back({false, &unit, &target});
    return considerTargetAnswer;
}

std::uint32_t CFakeAi::ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder) {
    reactions.push_back({true, &object, &intruder});
    return 0;
}

TProgram* CFakeAi::MakeComputerAttackProgram(std::uint8_t kingdom, CWVisualObject& unit,
                                             CWVisualObject* target) {
    attackProgramRequests.push_back({kingdom, &unit, target});
    return computerAttackProgram ? computerAttackProgram(kingdom, unit, target) : nullptr;
}

std::uint32_t CFakeAi::SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y,
                                          std::uint32_t distance, std::uint32_t ms) {
    // The unit itself gets no program.
    moveRequests.push_back({&unit, x, y, distance, ms});
    return 1;
}

CWVisualObject* CFakeAi::FindTargetForUnit(CWVisualObject& unit) {
    targetRequests.push_back(&unit);
    return targetForUnit ? targetForUnit(unit) : nullptr;
}

std::uint32_t CFakeAi::RunUnitSubAi(CWVisualObject& unit) {
    subAiRuns.push_back(&unit);
    return subAiAnswer;
}
