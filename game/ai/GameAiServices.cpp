/*
 * Passes the game's AI hooks on to the AI manager, to a kingdom's PlayerAi or to the unit-level AI
 * functions. Event hooks reach the manager through ActiveManager and so do nothing while the AI is
 * inactive, whereas the plain queries and the sync log ask TheAiManager directly and still answer
 * then. The unit-level entries start a CUnitAiClock before their work, and those that need a
 * computer player return 0 or null when the unit's kingdom has none. InstallAiServices puts the
 * one shared instance in place.
 */
#include "game/ai/GameAiServices.h"

#include "game/ai/AiClasses.h"
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/ai/UnitAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/units/Unit.h"

#include <cstdio>

namespace {

// Built on the first call and kept until the program ends, so its address can be handed out and
// later compared.
CGameAiServices& Services() {
    static CGameAiServices services;
    return services;
}

// Null both when the AI is inactive and when there is no manager, so the callers need a single
// test.
AiManager* ActiveManager() {
    return AiActive() ? TheAiManager() : nullptr;
}

} // namespace

bool CGameAiServices::HasAiManager() {
    return TheAiManager() != nullptr;
}

// AiActive is not asked, so a kingdom that has a PlayerAi counts even while the AI is inactive.
bool CGameAiServices::HasComputerPlayer(std::uint8_t kingdom) {
    AiManager* manager = TheAiManager();
    return manager && manager->GetAi(kingdom) != nullptr;
}

std::int32_t CGameAiServices::GetCombatValue(const CWVisualObject& object) {
    // The leading :: is needed: the bare name would find this member first and call itself without
    // end. The same holds for the other forwards that share their name with a free function.
    return ::GetCombatValue(object);
}

void CGameAiServices::OnCombatValueChange(CWVisualObject& object, std::int32_t oldValue) {
    if (AiManager* manager = ActiveManager())
        manager->OnCombatValueChange(&object, oldValue);
}

void CGameAiServices::OnUnitEvent(CWVisualObject& object) {
    if (AiManager* manager = ActiveManager())
        manager->OnUnitEvent(&object);
}

void CGameAiServices::OnBuildingEvent(CWVisualObject& object, std::uint32_t event) {
    AiManager* manager = ActiveManager();
    if (!manager)
        return;
    // Placing and a change of kingdom take the same path with true, finishing passes false. A lost
    // building goes through OnUnitEvent, the call that units use.
    switch (event) {
    case kAiEventBuildingPlaced:
    case kAiEventKingdomChanged:
        manager->OnBuildingEvent(&object, true);
        break;
    case kAiEventBuildingFinished:
        manager->OnBuildingEvent(&object, false);
        break;
    case kAiEventBuildingDestroyed:
    case kAiEventBuildingRemoved:
        manager->OnUnitEvent(&object);
        break;
    case kAiEventTechnologyResearched:
        manager->OnTechnologyResearched(object.kingdom);
        break;
    case kAiEventFarBuildArrived:
        // The peon that arrived is the builder whose far-build step runs on
        // this site.
        if (PlayerAi* ai = manager->GetAi(object.kingdom))
            for (TAiListEntry& e : ai->Builders) {
                const TProgram* p = GetCurrentProgram(e.object, false);
                // The handle must still lead to the same object, or the entry is passed over. The
                // command index is tested before Cmd uses it: with Count() 3, a Current() of 3
                // ends the test here. The last comparison picks the builder bound for this very
                // site among several that are far-building.
                if (e.object && GetObjectByHandle(e.handle) == e.object && p &&
                    p->Kind() == kProgAiFarBuild && p->Current() < p->Count() &&
                    p->Cmd(p->Current())->Id() == kCmdAiFarBuild &&
                    p->Cmd(p->Current())->Handle() == object.GetHandle()) {
                    ai->FarBuildArrived(e.object, &object);
                    // Leaving at once means one builder is told per event, and the loop no longer
                    // touches Builders after a call that may change it.
                    break;
                }
            }
        break;
    default:
        // Event 0, a far-build site that a peon reached, belongs to the
        // building placement of the computer players.
        break;
    }
}

void CGameAiServices::OnTechnologyResearched(std::uint8_t kingdom) {
    if (AiManager* manager = ActiveManager())
        manager->OnTechnologyResearched(kingdom);
}

void CGameAiServices::OnObjectKilled(CWVisualObject& victim, CWVisualObject* killer) {
    if (AiManager* manager = ActiveManager())
        manager->OnObjectKilled(&victim, killer);
}

std::uint8_t CGameAiServices::GetSyncHash() {
    const AiManager* manager = TheAiManager();
    return manager ? manager->GetSyncHash() : 0;
}

void CGameAiServices::SetAiLevel(const char* word, std::uint8_t kingdom) {
    ::SetAiLevel(word, kingdom);
}

int CGameAiServices::ChatSetAiLevel(const char* line) {
    return ::ChatSetAiLevel(line);
}

// Writes a header, then the areas by rising id, then the computer players by rising slot, so two
// logs of the same state can be compared line by line. Ids and slots without an entry are skipped.
void CGameAiServices::WriteSyncLog() {
    const AiManager* manager = TheAiManager();
    if (!manager)
        return;
    CSessionServices& session = GetSessionServices();
    char line[160];
    // Text beyond 159 characters would be cut, its newline included, so a longer format needs a
    // larger buffer.
    std::snprintf(line, sizeof line, "AI areas: %u stamp %u\n", manager->GetAreaCount(),
                  manager->GetAreaStamp());
    session.WriteSyncLog(line);
    // Area ids run from 1 up to and including kAiMaxAreas, while the player slots below start at 0
    // and stop before kAiSlots.
    for (int id = 1; id <= kAiMaxAreas; ++id)
        if (const TAiArea* area = manager->GetArea(static_cast<std::uint16_t>(id))) {
            // The joined string is a temporary that lives until the whole call is done, so the
            // pointer holds during the write but must not be kept.
            session.WriteSyncLog((manager->AreaLabel(area) + "\n").c_str());
        }
    for (int k = 0; k < kAiSlots; ++k)
        if (const PlayerAi* ai = manager->GetAi(k)) {
            std::snprintf(line, sizeof line, "Player AI %d: level %u phase %u checksum %u home (%d, %d)\n", k,
                          ai->Level, ai->Phase, ai->Checksum, ai->HomeX, ai->HomeY);
            session.WriteSyncLog(line);
        }
}

void CGameAiServices::OnUnitCreated(CWVisualObject& unit) {
    // A new unit is announced by the same call, with true, as a newly placed building.
    if (AiManager* manager = ActiveManager())
        manager->OnBuildingEvent(&unit, true);
}

void CGameAiServices::OnUnitBlockChanged(CWVisualObject& unit, const TMapBlock* from, const TMapBlock* to) {
    if (AiManager* manager = ActiveManager())
        manager->OnObjectMoved(&unit, from, to);
}

void CGameAiServices::OnUnitDestination(CWVisualObject& unit, const TMapBlock* block) {
    // Asked before the unit takes the new destination, so its old one is
    // still there.
    AiManager* manager = ActiveManager();
    const CWUnit* u = AsUnit(&unit);
    // Passes the old destination block and then the new one; an object that is not a unit is
    // ignored.
    if (manager && u)
        manager->OnUnitAreaChange(&unit, u->destSlot, block);
}

void InstallAiServices() {
    SetAiServices(&Services());
    // The second search of the wall marking lets the way through wall cells;
    // it gets the expansion limit of the ground movers.
    SetAiStepCostRule(GroundGateStepCost);
}

bool AreAiServicesInstalled() {
    // Compares addresses, so it is true only while this instance is the one set. Asking before
    // installation may build the instance but does not install it.
    return &GetAiServices() == &Services();
}

void CGameAiServices::OnPeonProgramChanged(CWVisualObject& peon) {
    if (AiManager* manager = ActiveManager())
        manager->OnPeonEvent(&peon);
}

// ---- The unit-level AI: every kingdom's units, people's included ----

int CGameAiServices::PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int*,
                                      std::uintptr_t param) {
    // The clock needs a name: an unnamed temporary would end at this line, before the work below
    // has run.
    const CUnitAiClock clock;
    // The choosing unit travels as an integer, so the caller must convert exactly a CWVisualObject
    // pointer; the cast adjusts nothing. A param of 0 yields 0.
    auto* unit = reinterpret_cast<CWVisualObject*>(param);
    return unit ? ::PickBetterTarget(best, candidate, *unit) : 0;
}

std::uint32_t CGameAiServices::ConsiderTarget(CWVisualObject& unit, CWVisualObject& target) {
    const CUnitAiClock clock;
    return ::ConsiderTarget(unit, target);
}

std::uint32_t CGameAiServices::EngageTarget(CWVisualObject& unit, CWVisualObject& target) {
    const CUnitAiClock clock;
    return ::EngageTarget(unit, target) ? 1 : 0;
}

std::uint32_t CGameAiServices::ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder) {
    const CUnitAiClock clock;
    return ::ScanUnitSurroundings(object, intruder);
}

TProgram* CGameAiServices::MakeComputerAttackProgram(std::uint8_t kingdom, CWVisualObject& unit,
                                                     CWVisualObject* target) {
    // Null means no spell program was made, which leaves the attack to the caller. The target is
    // tested first because it is dereferenced further down. The mana test looks at the maximum, so
    // a caster that has run dry still gets past it.
    const CUnitAiClock clock;
    // A computer player's caster opens with a spell when one is worth it;
    // every other attack is the unit's own.
    if (!target || !ActiveManager() || !ActiveManager()->GetAi(kingdom) || unit.GetMaxManna() == 0)
        return nullptr;
    if (!::IsWorthASpell(unit, *target))
        return nullptr;
    return ::ChooseSpell(unit, *target);
}

CWVisualObject* CGameAiServices::FindTargetForUnit(CWVisualObject& unit) {
    const CUnitAiClock clock;
    AiManager* manager = ActiveManager();
    PlayerAi* ai = manager ? manager->GetAi(unit.kingdom) : nullptr;
    return ai ? ::FindTargetForUnit(*ai, unit) : nullptr;
}

std::uint32_t CGameAiServices::RunUnitSubAi(CWVisualObject& unit) {
    const CUnitAiClock clock;
    AiManager* manager = ActiveManager();
    PlayerAi* ai = manager ? manager->GetAi(unit.kingdom) : nullptr;
    // A unit of a computer player can still be turned away here, when HasUnitAi refuses it.
    if (!ai || !HasUnitAi(unit))
        return 0;
    return ::RunUnitSubAi(*ai, unit);
}

// Only the units of a computer player look for walls in their way.
std::uint32_t CGameAiServices::MarkBlockingWalls(CWVisualObject& unit, const TPathRequest& request,
                                                 bool found) {
    const CUnitAiClock clock;
    AiManager* manager = ActiveManager();
    if (!manager || !manager->GetAi(unit.kingdom))
        return 0;
    return ::MarkBlockingWalls(unit, request, found);
}

// No PlayerAi is looked up, so this serves units of every kingdom.
std::uint32_t CGameAiServices::SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y,
                                                  std::uint32_t distance, std::uint32_t ms) {
    const CUnitAiClock clock;
    return ::SetUnitMoveProgram(unit, x, y, distance, ms);
}
