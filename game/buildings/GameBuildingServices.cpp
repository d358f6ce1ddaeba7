/*
 * Connects the object core to the concrete building, field, deposit, item and fishing classes.
 * Most calls narrow the general object reference to the class that holds the answer and forward
 * the request to it. When the narrowing fails, the call falls back to the base class, a neutral
 * value such as 0 or false, or no action, so callers need not know an object's class first. One
 * file-wide instance serves the game: StartBuildingServices installs it and StopBuildingServices
 * takes it out again.
 */
#include "game/buildings/GameBuildingServices.h"

#include "game/buildings/Building.h"
#include "game/buildings/BuildingClasses.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Fields.h"
#include "game/buildings/Fishpatch.h"
#include "game/buildings/Items.h"
#include "game/buildings/Tower.h"
#include "game/buildings/MapFeatures.h"
#include "game/buildings/Market.h"
#include "game/buildings/Walls.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/object/Treasury.h"
#include "game/units/Unit.h"
#include "game/units/UnitGroup.h"

namespace {

CGameBuildingServices g_services;

} // namespace

// Asks the constructors one after another and returns the first object made. A null means "not my
// kind", so the next is tried, and the wall constructor's null goes back to the caller.
CWVisualObject* CGameBuildingServices::ConstructObject(std::uint16_t kind) {
    if (CWVisualObject* item = ConstructItem(kind))
        return item;
    if (CWVisualObject* feature = ConstructMapFeature(kind))
        return feature;
    if (CWVisualObject* ground = ConstructFishpatch(kind))
        return ground;
    if (CWVisualObject* tower = ConstructTower(kind))
        return tower;
    if (CWVisualObject* trade = ConstructTradeBuilding(kind))
        return trade;
    if (CWVisualObject* building = ConstructBuildingClass(kind))
        return building;
    return ConstructWallClass(kind);
}

std::uint8_t CGameBuildingServices::GetResourceItemKind(const CWVisualObject& item) {
    // The cast is there because AsResitem takes a non-const object; the bundle is just read.
    const CWResitem* bundle = AsResitem(const_cast<CWVisualObject*>(&item));
    return bundle ? bundle->resource : CBuildingServices::GetResourceItemKind(item);
}

bool CGameBuildingServices::IsBuildingComplete(const CWVisualObject& building) {
    const CWBuilding* own = AsBuilding(&building);
    return own ? own->IsBuilt() : CBuildingServices::IsBuildingComplete(building);
}

// Overwrites the counter and nothing more: no completion step runs here, whatever the value.
// AddBuildProgress hands points to the building itself, and CompleteBuilding runs its OnBuilt.
void CGameBuildingServices::SetBuildProgress(CWVisualObject& building, std::uint32_t progress) {
    if (CWBuilding* own = AsBuilding(&building))
        own->buildDone = progress;
}

void CGameBuildingServices::CompleteBuilding(CWVisualObject& building) {
    if (CWBuilding* own = AsBuilding(&building))
        own->OnBuilt();
}

std::uint32_t CGameBuildingServices::GetBuildProgress(const CWVisualObject& building) {
    const CWBuilding* own = AsBuilding(&building);
    // An object of no building class gives 0, the same as a building with no progress yet.
    return own ? own->buildDone : 0;
}

bool CGameBuildingServices::GetDefaultAction(CWVisualObject& building, std::uint32_t pixelPoint,
                                             std::uint16_t& programKind, std::uint16_t& target) {
    CWBuilding* own = AsBuilding(&building);
    // For an object of no building class the test stops at the null pointer, so programKind and
    // target keep the caller's values.
    return own && own->GetDefaultAction(pixelPoint, programKind, target);
}

// On false the claim is left as it was, so the caller must test the result before reading it.
bool CGameBuildingServices::GetFieldClaim(const CWVisualObject& object, TFieldClaim& claim) {
    const auto* field = dynamic_cast<const CWField*>(&object);
    if (!field)
        return false;
    claim.worker = field->farmer;
    claim.owner = field->owner;
    // The least grown field is tended first.
    claim.priority = field->health;
    return true;
}

std::uint8_t CGameBuildingServices::GetBridgeOrientation(const CWVisualObject& bridge) {
    const auto* own = dynamic_cast<const CWBridge*>(&bridge);
    return own ? static_cast<std::uint8_t>(own->orientation)
               : CBuildingServices::GetBridgeOrientation(bridge);
}

// Markets and harbours keep their own slots; the market is tried first and the base class answers
// for other objects. A slot claimed here is given back through ReleaseTradeSlot, which tests the
// classes in the same order.
bool CGameBuildingServices::ClaimTradeSlot(CWVisualObject& building, CWVisualObject& trader) {
    if (CWMarket* market = AsMarket(&building))
        return market->ClaimTradeSlot(trader);
    if (auto* harbour = dynamic_cast<CWHarbor*>(&building))
        return harbour->ClaimTradeSlot(trader);
    return CBuildingServices::ClaimTradeSlot(building, trader);
}

void CGameBuildingServices::ReleaseTradeSlot(CWVisualObject& building) {
    if (CWMarket* market = AsMarket(&building)) {
        market->ReleaseTradeSlot();
        return;
    }
    if (auto* harbour = dynamic_cast<CWHarbor*>(&building)) {
        harbour->ReleaseTradeSlot();
        return;
    }
    CBuildingServices::ReleaseTradeSlot(building);
}

// A market is asked for the stock of the resource, while a harbour answers with its output rate,
// and just for resources below kSpentResources. Unlike the slot calls, other objects get 0 here
// and not the base answer.
std::uint32_t CGameBuildingServices::GetTradeStock(CWVisualObject& building, std::uint8_t resource) {
    if (CWMarket* market = AsMarket(&building))
        return market->GetTradeStock(resource);
    // A harbour sells what a market sells, at its own rate.
    if (auto* harbour = dynamic_cast<CWHarbor*>(&building))
        return resource < kSpentResources ? harbour->GetOutputRate() : 0;
    return 0;
}

bool CGameBuildingServices::AddBuildProgress(CWVisualObject& building, std::uint32_t points) {
    CWBuilding* own = AsBuilding(&building);
    return own ? own->AddBuildProgress(points) : false;
}

bool CGameBuildingServices::TendField(CWVisualObject& object) {
    auto* field = dynamic_cast<CWField*>(&object);
    return field && field->AddGrowth() != 0;
}

// The field's time is stamped before the farmer is set, on each call for a field, also when the
// farmer passed is null.
void CGameBuildingServices::SetFieldFarmer(CWVisualObject& object, CWVisualObject* farmer) {
    auto* field = dynamic_cast<CWField*>(&object);
    if (!field)
        return;
    field->StampGameTime();
    field->SetFarmer(farmer);
}

std::uint32_t CGameBuildingServices::GetDepositRemaining(const CWVisualObject& object,
                                                         std::uint8_t& resource) {
    const auto* deposit = dynamic_cast<const CWRes*>(&object);
    // Written on both paths, so the caller may read it without testing first; 255 stands for an
    // object that is no deposit, which a remaining amount of 0 alone would not tell.
    resource = deposit ? deposit->resource : 255;
    return deposit ? deposit->remaining : 0;
}

std::uint32_t CGameBuildingServices::MineDeposit(CWVisualObject& object, CWVisualObject& miner) {
    auto* deposit = dynamic_cast<CWRes*>(&object);
    return deposit ? deposit->Mine(&miner) : 0;
}

CWVisualObject* CGameBuildingServices::GetCaptureFlag() {
    // The leading :: is needed: without it the name would find this member and the call would
    // recurse without end. The marker below needs it for the same reason.
    return ::GetCaptureFlag();
}

CWVisualObject* CGameBuildingServices::GetCaptureFlagMarker() {
    return ::GetCaptureFlagMarker();
}

void CGameBuildingServices::SetResearchMark(CWVisualObject& building) {
    if (CWBuilding* own = AsBuilding(&building))
        own->busy = 1;
}

std::uint32_t CGameBuildingServices::GetItemUseDistance(const CWVisualObject& object) {
    const CWItem* item = AsItem(const_cast<CWVisualObject*>(&object));
    return item ? item->GetUseDistance() : CBuildingServices::GetItemUseDistance(object);
}

void CGameBuildingServices::UseItem(CWVisualObject& object, std::int16_t x, std::int16_t y,
                                    std::uint16_t target) {
    if (CWItem* item = AsItem(&object))
        item->UseAt(x, y, target);
}

void CGameBuildingServices::ReverseOrder(CWVisualObject& building, tagOrderDef* order) {
    if (CWBuilding* own = AsBuilding(&building))
        own->CancelOrder(order);
}

void CGameBuildingServices::BeginFishing(CWVisualObject& shoal, CWVisualObject& ship) {
    // The ground gets no ship, just one more fisher, so each BeginFishing needs one EndFishing to
    // keep its count right.
    if (CWFishpatch* ground = AsFishpatch(&shoal))
        ground->AddFisher();
    else
        CBuildingServices::BeginFishing(shoal, ship);
}

std::uint32_t CGameBuildingServices::TakeFish(CWVisualObject& shoal, std::uint32_t amount) {
    CWFishpatch* ground = AsFishpatch(&shoal);
    return ground ? ground->TakeFish(amount) : CBuildingServices::TakeFish(shoal, amount);
}

std::uint32_t CGameBuildingServices::EndFishing(CWVisualObject& shoal, CWVisualObject& ship) {
    CWFishpatch* ground = AsFishpatch(&shoal);
    if (!ground)
        return CBuildingServices::EndFishing(shoal, ship);
    ground->RemoveFisher();
    return 0;
}

CWVisualObject* CGameBuildingServices::FindFishPatch(CWVisualObject& ship) {
    return FindFishpatchFor(ship);
}

void CGameBuildingServices::MakeUnitGroup(const std::uint16_t* handles, std::uint16_t count) {
    // The pointer is not kept here, so a group that passes the test below outlives this call. The
    // member count is asked of the group and not taken from count, as handles may name units that
    // are gone.
    auto* group = new (std::nothrow) CWUnitGroup(count, handles);
    // A group of one unit or none is no group: it ends at once, and the
    // unit it took is free again.
    if (group && group->GetMemberCount() < 2)
        delete group;
}

void StartBuildingServices() {
    SetBuildingServices(&g_services);
    InitBuildingLists();
}

// Runs in the reverse order of the start: the services are still installed while the lists and
// items are cleared, and go last.
void StopBuildingServices() {
    FreeBuildingLists();
    ResetItems();
    SetBuildingServices(nullptr);
}
