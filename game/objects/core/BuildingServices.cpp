/*
 * Stands between the object core and the building, item and map-feature code, so that the core can
 * call it before those are installed. GetBuildingServices returns the installed object or a
 * default that makes nothing and changes nothing. AddBuildProgress is the exception among the
 * defaults: it is written in terms of three other virtual methods, so an implementation that
 * overrides those gets it working without overriding it too.
 */
#include "game/objects/core/BuildingServices.h"

#include <algorithm>

namespace {

struct TBuildingServicesState {
    CBuildingServices defaults;
    CBuildingServices* installed = nullptr;
};

TBuildingServicesState& State() {
    // Created on first call, which makes the defaults usable whatever the order in which global
    // objects are initialised.
    static TBuildingServicesState state;
    return state;
}

} // namespace

CBuildingServices::~CBuildingServices() = default;

CWVisualObject* CBuildingServices::ConstructObject(std::uint16_t) {
    // Callers must be ready for null, which is also the answer for a kind without a class.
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

void CBuildingServices::UseItem(CWVisualObject&, std::int16_t, std::int16_t, std::uint16_t) {}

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
    // 255 rather than 0, because 0 would mean gold.
    return 255;
}

std::uint32_t CBuildingServices::GetBuildProgress(const CWVisualObject&) {
    return 0;
}

bool CBuildingServices::GetFieldClaim(const CWVisualObject&, TFieldClaim&) {
    // The claim is not written, so its contents mean something only after a true answer.
    return false;
}

bool CBuildingServices::AddBuildProgress(CWVisualObject& building, std::uint32_t points) {
    // The sum is made in 64 bits and capped, since 32 bits would wrap: 0xFFFFFFF0 plus 0x20 would
    // become 0x10 and throw the progress back, whereas here it stays at 0xFFFFFFFF.
    const std::uint64_t total = static_cast<std::uint64_t>(GetBuildProgress(building)) + points;
    SetBuildProgress(building, static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu)));
    // Asked after the new progress is set, so that the stroke which finishes the building already
    // answers true.
    return IsBuildingComplete(building);
}

bool CBuildingServices::TendField(CWVisualObject&) {
    return false;
}

void CBuildingServices::SetFieldFarmer(CWVisualObject&, CWVisualObject*) {}

std::uint32_t CBuildingServices::GetDepositRemaining(const CWVisualObject&, std::uint8_t& resource) {
    // The resource is written even when nothing is left, so the caller never reads an unset byte
    // or mistakes it for gold.
    resource = 255;
    return 0;
}

std::uint32_t CBuildingServices::MineDeposit(CWVisualObject&, CWVisualObject&) {
    return 0;
}

CWVisualObject* CBuildingServices::GetCaptureFlag() {
    return nullptr;
}

CWVisualObject* CBuildingServices::GetCaptureFlagMarker() {
    return nullptr;
}

bool CBuildingServices::GetDefaultAction(CWVisualObject&, std::uint32_t, std::uint16_t&, std::uint16_t&) {
    // Neither output is written on false, so the caller has to test the result before using them.
    return false;
}

void CBuildingServices::ReverseOrder(CWVisualObject&, tagOrderDef*) {}

void CBuildingServices::MakeUnitGroup(const std::uint16_t*, std::uint16_t) {}

CBuildingServices& GetBuildingServices() {
    TBuildingServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

void SetBuildingServices(CBuildingServices* services) {
    // Ownership stays with the caller, who must keep the object alive until another one or null is
    // installed.
    State().installed = services;
}
