#include "game/objects/core/BuildingServices.h"

namespace {

struct TBuildingServicesState {
    CBuildingServices defaults;
    CBuildingServices* installed = nullptr;
};

TBuildingServicesState& State() {
    static TBuildingServicesState state;
    return state;
}

} // namespace

CBuildingServices::~CBuildingServices() = default;

CWVisualObject* CBuildingServices::ConstructObject(std::uint16_t) {
    return nullptr;
}

bool CBuildingServices::IsBuildingComplete(const CWVisualObject&) {
    return false;
}

void CBuildingServices::SetBuildProgress(CWVisualObject&, std::uint32_t) {}

void CBuildingServices::CompleteBuilding(CWVisualObject&) {}

std::uint32_t CBuildingServices::GetItemUseDistance(const CWVisualObject&) {
    return 0;
}

void CBuildingServices::SetResearchMark(CWVisualObject&) {}

bool CBuildingServices::GetMarketTradeSettings(const CWVisualObject&, TMarketTradeSettings&) {
    return false;
}

std::uint8_t CBuildingServices::GetBridgeOrientation(const CWVisualObject&) {
    return 0;
}

bool CBuildingServices::ClaimTradeSlot(CWVisualObject&, CWVisualObject&) {
    return false;
}

void CBuildingServices::ReleaseTradeSlot(CWVisualObject&) {}

std::uint32_t CBuildingServices::GetTradeStock(CWVisualObject&, std::uint8_t) {
    return 0;
}

void CBuildingServices::BeginFishing(CWVisualObject&, CWVisualObject&) {}

std::uint32_t CBuildingServices::TakeFish(CWVisualObject&, std::uint32_t) {
    return 0;
}

std::uint32_t CBuildingServices::EndFishing(CWVisualObject&, CWVisualObject&) {
    return 0;
}

CWVisualObject* CBuildingServices::FindFishPatch(CWVisualObject&) {
    return nullptr;
}

std::uint8_t CBuildingServices::GetResourceItemKind(const CWVisualObject&) {
    return 255;
}

std::uint32_t CBuildingServices::GetBuildProgress(const CWVisualObject&) {
    return 0;
}

bool CBuildingServices::GetFieldClaim(const CWVisualObject&, TFieldClaim&) {
    return false;
}

bool CBuildingServices::GetDefaultAction(CWVisualObject&, std::uint32_t, std::uint16_t&, std::uint16_t&) {
    return false;
}

void CBuildingServices::ReverseOrder(CWVisualObject&, tagOrderDef*) {}

void CBuildingServices::MakeUnitGroup(const std::uint16_t*, std::uint16_t) {}

CBuildingServices& GetBuildingServices() {
    TBuildingServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetBuildingServices(CBuildingServices* services) {
    State().installed = services;
}
