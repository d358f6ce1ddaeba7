// The services that the buildings give the object core while a game runs:
// the constructors of their kinds for the object factory and the building
// operations the core calls beyond the root's slots (completion test and
// step, build progress, default action, taking back a queued item). A game
// installs them when it starts and takes them down when it ends.
#pragma once

#include "game/objects/core/BuildingServices.h"

class CGameBuildingServices : public CBuildingServices {
public:
    // The item kinds are made by ConstructItem; farms, fields, deposits,
    // ruins, debris and clouds by ConstructMapFeature; fishing grounds by
    // ConstructFishpatch; the tavern and the
    // market by ConstructTradeBuilding; the building classes and fake
    // objects by ConstructBuildingClass; the other building
    // kinds 39 to 73 (towers to the evil castle) that have no class of their
    // own are plain buildings; every other kind has no class here (null).
    CWVisualObject* ConstructObject(std::uint16_t kind) override;
    // The resource of a resource bundle, 255 for any other object.
    std::uint8_t GetResourceItemKind(const CWVisualObject& item) override;
    // The building's own answers; the defaults for an object of no building
    // class.
    bool IsBuildingComplete(const CWVisualObject& building) override;
    void SetBuildProgress(CWVisualObject& building, std::uint32_t progress) override;
    void CompleteBuilding(CWVisualObject& building) override;
    // The research mark is the building's busy mark: its menu shows the stop
    // entry until the research has been paid for (or could not be).
    void SetResearchMark(CWVisualObject& building) override;
    // The item's own reach: a magic book's spell range for its carrier, one
    // cell for every other item.
    std::uint32_t GetItemUseDistance(const CWVisualObject& item) override;
    // The item's UseAt.
    void UseItem(CWVisualObject& item, std::int16_t x, std::int16_t y, std::uint16_t target) override;
    std::uint32_t GetBuildProgress(const CWVisualObject& building) override;
    bool GetDefaultAction(CWVisualObject& building, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override;
    void ReverseOrder(CWVisualObject& building, tagOrderDef* order) override;
    // A bridge's orientation (0 horizontal, 1 vertical).
    std::uint8_t GetBridgeOrientation(const CWVisualObject& bridge) override;
    // The trade slot of a market or a harbour, the trade stock of a market;
    // no for any other object.
    bool ClaimTradeSlot(CWVisualObject& building, CWVisualObject& trader) override;
    void ReleaseTradeSlot(CWVisualObject& building) override;
    std::uint32_t GetTradeStock(CWVisualObject& building, std::uint8_t resource) override;
    // A field's farmer, owner and growth (the least grown first).
    bool GetFieldClaim(const CWVisualObject& field, TFieldClaim& claim) override;
    bool AddBuildProgress(CWVisualObject& building, std::uint32_t points) override;
    bool TendField(CWVisualObject& field) override;
    void SetFieldFarmer(CWVisualObject& field, CWVisualObject* farmer) override;
    std::uint32_t GetDepositRemaining(const CWVisualObject& deposit, std::uint8_t& resource) override;
    std::uint32_t MineDeposit(CWVisualObject& deposit, CWVisualObject& miner) override;
    // The fishing boats' grounds: a boat starts and stops fishing one and
    // takes fish from it (the ground answers what it gave); the nearest
    // ground of the registry. The defaults for an object that is no ground.
    void BeginFishing(CWVisualObject& shoal, CWVisualObject& ship) override;
    std::uint32_t TakeFish(CWVisualObject& shoal, std::uint32_t amount) override;
    std::uint32_t EndFishing(CWVisualObject& shoal, CWVisualObject& ship) override;
    CWVisualObject* FindFishPatch(CWVisualObject& ship) override;
    // The units that took one move or attack order become a group; fewer
    // than two live units make none.
    void MakeUnitGroup(const std::uint16_t* handles, std::uint16_t count) override;
    CWVisualObject* GetCaptureFlag() override;
    CWVisualObject* GetCaptureFlagMarker() override;
};

// Installs the services and makes the building lists.
void StartBuildingServices();
// The end of a game, after its objects are gone: frees the building lists,
// forgets the items' list and flag and puts the default services back.
void StopBuildingServices();
