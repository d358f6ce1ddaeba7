// Fakes of the units and buildings for object-core tests. CFakeUnits and
// CFakeBuildings install themselves as the factory's unit and building
// services for their lifetime and construct CTestUnit and CTestBuilding
// objects for every kind they are asked for; a test can make a kind fail,
// give every object of a kind its own query answers, hook a message handler,
// or have a kind made by a class of its own.
//
//   CFakeUnits units;
//   units.answers[4][kQueryNotLiving] = 1;   // every kind-4 object is no living being
//   units.classes[8] = [] { return new (std::nothrow) CMyUnit(); };
//   CWVisualObject* a = CreateObject(4, &record, kCreateScenarioObject);
#pragma once

#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/object/VisualObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What a test object does beyond the root: its own query answers (an id it
// does not hold goes to the root), its spy answers, an Init that fails after
// the root's, and hooks on its messages and its Done (run before the root's).
class CTestObjectTraits {
public:
    std::map<std::uint32_t, std::uintptr_t> answers;
    std::uint8_t spyMaster = 0;
    std::uint32_t impersonable = 0;
    bool failInit = false;
    std::uint8_t resourceKind = 255; // a resource item's resource byte
    bool isField = false;            // answers its claim as a field
    TFieldClaim fieldClaim;
    std::function<std::uint32_t(CWVisualObject& self, TCmdThread& thread)> onMessage;
    std::function<void(CWVisualObject& self)> onDone;
    // Orders the object took (UsePower): the order's id and the parameters it
    // carried at the time.
    struct TUsedOrder {
        std::uint32_t orderId;
        std::vector<std::uint32_t> parameters;
    };
    std::vector<TUsedOrder> ordersUsed;
    std::vector<std::uint32_t> commandMarks; // every SetAutoAttack value (the command mark), in order
    void RecordOrder(const tagOrderDef* order);
};

class CTestUnit : public CWVisualObject, public CTestObjectTraits {
public:
    // A selectable unit (flags 0x8 and 0x10).
    CTestUnit();
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Init(tagObjCreateData* data) override;
    void Done() override;
    std::uint8_t GetSpyMasterKingdom() override { return spyMaster; }
    std::uint32_t CanBeImpersonated() override { return impersonable; }
    // Record, then the root's.
    void UsePower(tagOrderDef* order) override;
    void SetAutoAttack(std::uint32_t value) override;
};

class CTestBuilding : public CWVisualObject, public CTestObjectTraits {
public:
    // A selectable building (flags 0x8 and 0x20) that needs 1000 points.
    CTestBuilding();
    std::uint32_t Init(tagObjCreateData* data) override;
    void Done() override;
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // Record, then the root's.
    void UsePower(tagOrderDef* order) override;
    void SetAutoAttack(std::uint32_t value) override;

    std::uint32_t buildProgress = 0;
    std::uint32_t buildTotal = 1000;
    int completions = 0; // completion steps run
};

class CFakeUnits : public CUnitServices {
public:
    CFakeUnits();
    ~CFakeUnits() override;

    CWVisualObject* ConstructObject(std::uint16_t kind) override;
    bool HasExtraManaMark(const CWVisualObject& unit) override;
    // The number in spells, kNoSpell for a name not listed there.
    int FindSpell(const char* name) override;
    // The cost in spellCosts, 0 for a spell not listed there.
    std::uint16_t GetSpellManaCost(int spell, const CWVisualObject* caster) override;
    // Records the spell; CanCastSpellAt refuses the cells in refusedSpellCells.
    void SetSpellCursor(int spell) override;
    bool CanCastSpellAt(int spell, std::int16_t x, std::int16_t y) override;

    std::set<std::uint16_t> failingKinds;     // kinds whose construction fails
    std::set<std::uint16_t> failingInitKinds; // kinds whose Init fails
    std::map<std::uint16_t, std::map<std::uint32_t, std::uintptr_t>> answers; // by kind
    // Kinds made by a class of the test's own (in place of CTestUnit).
    std::map<std::uint16_t, std::function<CWVisualObject*()>> classes;
    std::vector<std::uint16_t> constructed;         // every kind constructed, in order
    std::map<int, std::uint16_t> spellCosts;        // manna cost by spell number
    std::map<std::string, int> spells;              // spell number by name
    std::set<const CWVisualObject*> extraManaMarks; // units whose HasExtraManaMark answers yes
    std::vector<int> spellCursors;                  // every SetSpellCursor spell, in order
    std::set<std::pair<std::int16_t, std::int16_t>> refusedSpellCells; // (x, y)
    // The default action of every unit: the program kind (0: none) and the
    // target; each query is recorded.
    bool GetDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override;
    std::uint16_t defaultProgram = 0;
    std::uint16_t defaultTarget = 0;
    std::vector<std::uint32_t> defaultActionPoints;
};

class CFakeBuildings : public CBuildingServices {
public:
    CFakeBuildings();
    ~CFakeBuildings() override;

    CWVisualObject* ConstructObject(std::uint16_t kind) override;
    bool IsBuildingComplete(const CWVisualObject& building) override;
    void SetBuildProgress(CWVisualObject& building, std::uint32_t progress) override;
    void CompleteBuilding(CWVisualObject& building) override;
    void SetResearchMark(CWVisualObject& building) override;
    // The object's resourceKind (255 for objects that are no test object).
    std::uint8_t GetResourceItemKind(const CWVisualObject& item) override;
    std::uint32_t GetBuildProgress(const CWVisualObject& building) override;
    bool GetFieldClaim(const CWVisualObject& field, TFieldClaim& claim) override;

    std::set<std::uint16_t> failingKinds;
    std::set<std::uint16_t> failingInitKinds;
    std::map<std::uint16_t, std::map<std::uint32_t, std::uintptr_t>> answers; // by kind
    // Kinds made by a class of the test's own (in place of CTestBuilding).
    std::map<std::uint16_t, std::function<CWVisualObject*()>> classes;
    std::vector<std::uint16_t> constructed;
    std::vector<const CWVisualObject*> researchMarks; // buildings whose research mark was set, in order
    bool GetDefaultAction(CWVisualObject& building, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override;
    void ReverseOrder(CWVisualObject& building, tagOrderDef* order) override;
    void MakeUnitGroup(const std::uint16_t* handles, std::uint16_t count) override;
    std::uint16_t defaultProgram = 0; // the default action of every building (0: none)
    std::uint16_t defaultTarget = 0;
    struct TReversedOrder {
        std::uint16_t building;
        std::uint32_t orderId;
    };
    std::vector<TReversedOrder> reversedOrders;
    std::vector<std::vector<std::uint16_t>> unitGroups; // the handles of every group made, in order
};
