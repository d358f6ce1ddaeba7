/*
 * Builds test units and buildings on demand and logs what the game asks of them. Constructing a
 * service fake installs it; from then on ConstructObject takes a kind and returns an object loaded
 * with that kind's query answers and Init failure flag. The objects hand calls on to
 * CWVisualObject after recording them or running a hook, while a listed answer or a message hook
 * replaces the root's reply. The building service finds an object's test data again by
 * dynamic_cast.
 */
#include "tests/support/FakeObjects.h"

#include "gamedata/defs/OrderDefs.h"

#include <new>

void CTestObjectTraits::RecordOrder(const tagOrderDef* order) {
    if (!order)
        return;
    const auto* args = static_cast<const std::uint32_t*>(order->args);
    // Copies the parameters, so the log keeps them even if the order is changed or freed later.
    // Null args give an empty list whatever argCount says.
    ordersUsed.push_back({order->id, args ? std::vector<std::uint32_t>(args, args + order->argCount)
                                          : std::vector<std::uint32_t>()});
}

void CTestUnit::UsePower(tagOrderDef* order) {
    // Recorded before the root runs, so the log shows the order as it arrived.
    RecordOrder(order);
    CWVisualObject::UsePower(order);
}

void CTestUnit::SetAutoAttack(std::uint32_t value) {
    commandMarks.push_back(value);
    CWVisualObject::SetAutoAttack(value);
}

void CTestBuilding::UsePower(tagOrderDef* order) {
    RecordOrder(order);
    CWVisualObject::UsePower(order);
}

void CTestBuilding::SetAutoAttack(std::uint32_t value) {
    commandMarks.push_back(value);
    CWVisualObject::SetAutoAttack(value);
}

bool CFakeUnits::GetDefaultAction(CWVisualObject&, std::uint32_t pixelPoint, std::uint16_t& programKind,
                                  std::uint16_t& target) {
    defaultActionPoints.push_back(pixelPoint);
    // Both outputs are written even when the answer is false, which happens for program kind 0.
    programKind = defaultProgram;
    target = defaultTarget;
    return defaultProgram != 0;
}

bool CFakeBuildings::GetDefaultAction(CWVisualObject&, std::uint32_t, std::uint16_t& programKind,
                                      std::uint16_t& target) {
    programKind = defaultProgram;
    target = defaultTarget;
    return defaultProgram != 0;
}

void CFakeBuildings::ReverseOrder(CWVisualObject& building, tagOrderDef* order) {
    // A null order is still logged, with id 0.
    reversedOrders.push_back({building.GetHandle(), order ? order->id : 0});
}

void CFakeBuildings::MakeUnitGroup(const std::uint16_t* handles, std::uint16_t count) {
    unitGroups.emplace_back(handles, handles + count);
}

// ---- Test objects ----

CTestUnit::CTestUnit() {
    SetFlags(kObjSelectable | kObjUnit);
}

std::uint32_t CTestUnit::Init(tagObjCreateData* data) {
    // The root's Init runs even for an object set to fail, so such an object has been through the
    // root's setup; only the result is replaced by 1.
    const std::uint32_t result = CWVisualObject::Init(data);
    return failInit ? 1 : result;
}

void CTestUnit::Done() {
    if (onDone)
        onDone(*this);
    CWVisualObject::Done();
}

std::uintptr_t CTestUnit::Query(std::uint32_t id, std::uintptr_t argument) {
    auto found = answers.find(id);
    // A listed id wins even when its value is 0, and the argument then plays no part.
    return found != answers.end() ? found->second : CWVisualObject::Query(id, argument);
}

std::uint32_t CTestUnit::OnMessage(TCmdThread* thread) {
    // With a hook set, the root's OnMessage is not called; a hook that wants the root's handling
    // has to call it itself.
    if (!onMessage)
        return CWVisualObject::OnMessage(thread);
    // A copy: the handler may destroy the object, and with it this member.
    const auto handler = onMessage;
    return handler(*this, *thread);
}

CTestBuilding::CTestBuilding() {
    SetFlags(kObjSelectable | kObjBuilding);
}

std::uint32_t CTestBuilding::Init(tagObjCreateData* data) {
    const std::uint32_t result = CWVisualObject::Init(data);
    return failInit ? 1 : result;
}

void CTestBuilding::Done() {
    if (onDone)
        onDone(*this);
    CWVisualObject::Done();
}

std::uintptr_t CTestBuilding::Query(std::uint32_t id, std::uintptr_t argument) {
    auto found = answers.find(id);
    return found != answers.end() ? found->second : CWVisualObject::Query(id, argument);
}

std::uint32_t CTestBuilding::OnMessage(TCmdThread* thread) {
    if (!onMessage)
        return CWVisualObject::OnMessage(thread);
    // A copy: the handler may destroy the object, and with it this member.
    const auto handler = onMessage;
    return handler(*this, *thread);
}

// ---- Services ----

CFakeUnits::CFakeUnits() {
    SetUnitServices(this);
}

CFakeUnits::~CFakeUnits() {
    // Clears the slot only while this fake still holds it. If a second fake was installed later,
    // destroying the first must not remove the second.
    if (&GetUnitServices() == this)
        SetUnitServices(nullptr);
}

CWVisualObject* CFakeUnits::ConstructObject(std::uint16_t kind) {
    // Checked before classes, so a kind listed in both fails. A failed kind is not added to
    // constructed.
    if (failingKinds.count(kind))
        return nullptr;
    // An object from the test's own class is returned as made: answers and failingInitKinds are
    // not applied to it. A null from the maker is passed on and not logged.
    if (const auto own = classes.find(kind); own != classes.end()) {
        CWVisualObject* object = own->second();
        if (object)
            constructed.push_back(kind);
        return object;
    }
    CTestUnit* unit = new (std::nothrow) CTestUnit();
    if (unit) {
        auto found = answers.find(kind);
        // The answers are copied into the unit, so a later change to the map reaches only units
        // constructed afterwards.
        if (found != answers.end())
            unit->answers = found->second;
        // Construction still succeeds for these kinds; the failure shows when Init is called.
        unit->failInit = failingInitKinds.count(kind) != 0;
        constructed.push_back(kind);
    }
    return unit;
}

bool CFakeUnits::HasExtraManaMark(const CWVisualObject& unit) {
    return extraManaMarks.count(&unit) != 0;
}

int CFakeUnits::FindSpell(const char* name) {
    // A null name is looked up as an empty string, because std::string cannot be built from null.
    const auto found = spells.find(name ? name : "");
    return found != spells.end() ? found->second : kNoSpell;
}

std::uint16_t CFakeUnits::GetSpellManaCost(int spell, const CWVisualObject*) {
    const auto it = spellCosts.find(spell);
    return it != spellCosts.end() ? it->second : 0;
}

void CFakeUnits::SetSpellCursor(int spell) {
    spellCursors.push_back(spell);
}

bool CFakeUnits::CanCastSpellAt(int, std::int16_t x, std::int16_t y) {
    return refusedSpellCells.count({x, y}) == 0;
}

CFakeBuildings::CFakeBuildings() {
    SetBuildingServices(this);
}

CFakeBuildings::~CFakeBuildings() {
    if (&GetBuildingServices() == this)
        SetBuildingServices(nullptr);
}

CWVisualObject* CFakeBuildings::ConstructObject(std::uint16_t kind) {
    if (failingKinds.count(kind))
        return nullptr;
    // Same order as for units: failing kinds first, then the test's own classes, then
    // CTestBuilding.
    if (const auto own = classes.find(kind); own != classes.end()) {
        CWVisualObject* object = own->second();
        if (object)
            constructed.push_back(kind);
        return object;
    }
    CTestBuilding* building = new (std::nothrow) CTestBuilding();
    if (building) {
        auto found = answers.find(kind);
        if (found != answers.end())
            building->answers = found->second;
        building->failInit = failingInitKinds.count(kind) != 0;
        constructed.push_back(kind);
    }
    return building;
}

bool CFakeBuildings::IsBuildingComplete(const CWVisualObject& building) {
    const auto* b = dynamic_cast<const CTestBuilding*>(&building);
    // Reaching the total is enough: with the default total, 1000 is complete and 999 is not. An
    // object that is no CTestBuilding counts as incomplete.
    return b && b->buildProgress >= b->buildTotal;
}

void CFakeBuildings::SetBuildProgress(CWVisualObject& building, std::uint32_t progress) {
    // Sets only the number. Reaching the total here does not run CompleteBuilding.
    if (auto* b = dynamic_cast<CTestBuilding*>(&building))
        b->buildProgress = progress;
}

std::uint8_t CFakeBuildings::GetResourceItemKind(const CWVisualObject& item) {
    // A cast across to the second base, which works for both test units and test buildings.
    const auto* traits = dynamic_cast<const CTestObjectTraits*>(&item);
    return traits ? traits->resourceKind : 255;
}

bool CFakeBuildings::GetFieldClaim(const CWVisualObject& field, TFieldClaim& claim) {
    const auto* traits = dynamic_cast<const CTestObjectTraits*>(&field);
    // On false the caller's claim is left untouched.
    if (!traits || !traits->isField)
        return false;
    claim = traits->fieldClaim;
    return true;
}

std::uint32_t CFakeBuildings::GetBuildProgress(const CWVisualObject& building) {
    const auto* b = dynamic_cast<const CTestBuilding*>(&building);
    return b ? b->buildProgress : 0;
}

void CFakeBuildings::SetResearchMark(CWVisualObject& building) {
    researchMarks.push_back(&building);
}

void CFakeBuildings::CompleteBuilding(CWVisualObject& building) {
    // Counts the call and leaves buildProgress alone, so IsBuildingComplete does not change its
    // answer because of it.
    if (auto* b = dynamic_cast<CTestBuilding*>(&building))
        ++b->completions;
}
