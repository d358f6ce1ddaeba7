// What the object core uses of the buildings, items and map features: the
// constructors of their classes, which the object factory calls by kind, and
// the building operations that the core calls beyond the slots of
// CWVisualObject (the completion test and step, the build progress, the
// research mark, a bridge's orientation).
//
// Everything else the core asks through the building's own operations (the
// slots of CWVisualObject that the building classes override: OnMessage,
// Query, IsMarket, the area-effect slots, ChangeKingdom, ...).
//
// The building subsystem installs its services when a game starts; tests
// install fakes. Without them no building kind can be made and every test
// answers no.
#pragma once

#include <cstdint>

class CWVisualObject;
struct tagOrderDef;

// What a field holds of its claim: the worker who tends it, the kingdom that
// owns it and its priority (lower first).
struct TFieldClaim {
    std::uint16_t worker = 0; // handle; 0 = nobody
    std::uint32_t owner = 0;
    std::uint16_t priority = 0;
};

class CBuildingServices {
public:
    CBuildingServices() = default;
    CBuildingServices(const CBuildingServices&) = delete;
    CBuildingServices& operator=(const CBuildingServices&) = delete;
    virtual ~CBuildingServices();

    // Makes an object of a building, item or map-feature kind, as
    // CUnitServices::ConstructObject does for units. Null when the kind has no
    // class here or memory is short.
    virtual CWVisualObject* ConstructObject(std::uint16_t kind);

    // The completion test (building slot 176): true when the building's
    // build progress has reached its total. It decides whether a building
    // houses people, shares vision, counts as hostile (a dummy), reveals the
    // map when it changes kingdom and may act, and answers the repair query.
    virtual bool IsBuildingComplete(const CWVisualObject& building);
    // Sets the building's build progress (construction points done).
    virtual void SetBuildProgress(CWVisualObject& building, std::uint32_t progress);
    // The completion step (building slot 175): completes the building's state
    // after the factory has set the build progress of a building created
    // already built.
    virtual void CompleteBuilding(CWVisualObject& building);
    // Sets the building's research mark (the order button of a "technology"
    // order); the caller then sends the building's OnStateChanged(1).
    virtual void SetResearchMark(CWVisualObject& building);
    // How near (in cells) a unit must come to use an item (the items'
    // own rule); the item-use program's approach distance.
    virtual std::uint32_t GetItemUseDistance(const CWVisualObject& item);
    // Uses an item that a unit carries, at the map cell (x, y) or on the
    // target object (handle, 0 for none): the item's own effect. The item
    // may be gone afterwards. Nothing for an object that is no item.
    virtual void UseItem(CWVisualObject& item, std::int16_t x, std::int16_t y, std::uint16_t target);
    // A bridge's orientation, which chooses its two end pieces.
    virtual std::uint8_t GetBridgeOrientation(const CWVisualObject& bridge);

    // ---- Asked by the traders and the fishing ships ----

    // The trade building's accept operation: true when it takes the trader
    // (its one trade slot was free and it trades at all).
    virtual bool ClaimTradeSlot(CWVisualObject& market, CWVisualObject& trader);
    // The trader has left the trade building.
    virtual void ReleaseTradeSlot(CWVisualObject& market);
    // How much of a resource (0 gold, 1 stone, 2 food, 3 wood) the trade
    // building offers a trader now; 0 none.
    virtual std::uint32_t GetTradeStock(CWVisualObject& market, std::uint8_t resource);
    // A fish shoal is told that a ship begins fishing it.
    virtual void BeginFishing(CWVisualObject& shoal, CWVisualObject& ship);
    // The shoal gives up to `amount` fish; answers what it gave.
    virtual std::uint32_t TakeFish(CWVisualObject& shoal, std::uint32_t amount);
    // The shoal is told the ship stopped fishing; answers the result with
    // which the ship's fishing command ends.
    virtual std::uint32_t EndFishing(CWVisualObject& shoal, CWVisualObject& ship);
    // The best fish patch (kind 115) of the global fish-patch list for the
    // ship; null when there is none.
    virtual CWVisualObject* FindFishPatch(CWVisualObject& ship);

    // ---- Asked by the area queries' filters and selectors ----

    // The resource byte of a resource item (kind 80 "resitem": 0 gold,
    // 1 stone, 2 food, 3 wood); 255 for any other object.
    virtual std::uint8_t GetResourceItemKind(const CWVisualObject& item);
    // The building's build progress (construction points done).
    virtual std::uint32_t GetBuildProgress(const CWVisualObject& building);
    // A field's claim; false (and `claim` untouched) for an object that is no
    // field.
    virtual bool GetFieldClaim(const CWVisualObject& field, TFieldClaim& claim);

    // ---- Asked by the workers ----

    // Adds construction points to a building; true once it is finished
    // (the default adds them to the build progress).
    virtual bool AddBuildProgress(CWVisualObject& building, std::uint32_t points);
    // One tending stroke on a field: true while it still grew, false once
    // it is full or for an object that is no field.
    virtual bool TendField(CWVisualObject& field);
    // Makes `farmer` the field's farmer (null: nobody) and stamps the
    // field's tending time. Nothing for an object that is no field.
    virtual void SetFieldFarmer(CWVisualObject& field, CWVisualObject* farmer);
    // What a gold or stone deposit has left and its resource (0 gold,
    // 1 stone); 0 for an exhausted deposit or an object that is none.
    virtual std::uint32_t GetDepositRemaining(const CWVisualObject& deposit, std::uint8_t& resource);
    // One miner's stroke at a deposit: the amount the miner gets (0 none).
    virtual std::uint32_t MineDeposit(CWVisualObject& deposit, CWVisualObject& miner);
    // The capture flag, and the picture shown over its carrier; null when
    // there is none.
    virtual CWVisualObject* GetCaptureFlag();
    virtual CWVisualObject* GetCaptureFlagMarker();

    // ---- Asked by the command issuers and the command executor ----

    // The building's default action at a pixel point of the map, as
    // CUnitServices::GetDefaultAction answers it for a unit.
    virtual bool GetDefaultAction(CWVisualObject& building, std::uint32_t pixelPoint,
                                  std::uint16_t& programKind, std::uint16_t& target);
    // The building's reverse-order operation: takes one queued item of the
    // order back (Reverse Order command). Other objects ignore it.
    virtual void ReverseOrder(CWVisualObject& building, tagOrderDef* order);
    // Makes a unit group of the objects (handles, each naming a live unit
    // that has just taken the same move or attack order), so that they keep
    // their formation on the way.
    virtual void MakeUnitGroup(const std::uint16_t* handles, std::uint16_t count);
};

// The installed services (defaults when none are installed).
CBuildingServices& GetBuildingServices();
// Installs `services` (not owned); null puts the defaults back.
void SetBuildingServices(CBuildingServices* services);
