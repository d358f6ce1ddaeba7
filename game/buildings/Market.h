// CWMarket (kind 53): sells items from a changing offer of at most eight (a
// new one every minute while the kingdom has items offered, the oldest
// dropped first), buys back the items that the kingdom's own units carry,
// and is a trade building: one trader at a time uses it, at the kingdom's
// trade rate.
//
// Save record after the building's: the name of the own menu and of the
// offer menu (each with its zero), trader (u16), itemCount (u16), then eight
// slots (u16 0 empty, or u16 1, the record's u16 size and the record of
// that size, and the order's name with its zero).
#pragma once

#include "game/buildings/Building.h"
#include "game/buildings/TradeOffers.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t kKindMarket = 53;
constexpr std::uint16_t kMsgMarketOffer = 16905;
constexpr std::uint32_t kMarketOfferPeriodMs = 60000;
// The trade rate that a trade building never passes.
constexpr std::uint32_t kMaxTradeRate = 100;

// The trade rate of a finished trade building (the market and the
// harbour): the kingdom's trade value divided by its number of trade
// buildings, at most 100; 100 when it counts none.
std::uint32_t ComputeTradeRate(std::uint32_t tradeValue, std::uint32_t tradeBuildings);
// A trade building's trade rate for its kingdom: 0 while unfinished.
std::uint32_t GetTradeBuildingRate(const CWBuilding& building);
// The claim of a trade building's one trade slot: taken by `trader` when it
// is free (no trader, or one that is gone or dying) and the rate is not 0.
bool ClaimTradeSlotFor(TObjectHandle& slot, std::uint32_t rate, const CWVisualObject& trader);
// The picture value of an offer's order: 259 a potion, 256 a magic book; a
// bonus item 257 with a defence bonus, else 255 with a bow bonus, else 258.
std::int16_t GetOfferPicture(std::uint16_t kind, std::int16_t defence, std::int16_t attack);
// The text of `format` with its first %d (or %u, %i) replaced by `value`;
// every other character as it stands. Never longer than `size` - 1.
void FormatOneNumber(const char* format, std::uint32_t value, char* out, std::size_t size);

class CWMarket : public CWBuilding {
public:
    CWMarket();

    // The building's Init; unless placed for display: the own menu, whose
    // "market_items" entry opens this market's offer menu, and the first
    // offer message after 1000 ms.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Empties the offer menu and frees its orders and records, then the
    // building's Done.
    void Done() override;
    // 16905: an offer while the kingdom has items offered; every minute.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The own menu once built, for the local player; else none.
    tagMenuDef* GetObjectMenuDef() override;
    // An offer's price in gold; other orders as the building.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // "spawn" buys an offer, "sellitem" sells an item; others as the
    // building.
    void UsePower(tagOrderDef* order) override;
    // A finished market is a trade building of its kingdom: it counts in
    // the kingdom's trade buildings from the moment it is finished.
    std::uint32_t IsMarket() override;
    void OnBuilt() override;
    std::uint32_t GetOutputRate() override;

    // ---- Its own operations ----

    // One new offer (see the header).
    void AddOffer();
    // The trade slot.
    bool ClaimTradeSlot(const CWVisualObject& unit);
    void ReleaseTradeSlot();
    // What a trader may buy here now of a resource 0-3: the trade rate.
    std::uint32_t GetTradeStock(std::uint8_t resource);
    // The hint line of a sell order: the item's price; false for others.
    bool ShowOrderHint(const tagOrderDef* order);
    // The index of the offer of an order; -1 when no offer has it.
    int FindOffer(const tagOrderDef* order) const;

    // ---- Fields, after the building's ----
    tagMenuDef* ownMenu = nullptr;
    tagMenuDef* itemsMenu = nullptr;
    std::vector<TOffer> offers;
    TObjectHandle trader = 0;

private:
    void Buy(tagOrderDef* order);
    void Sell(const tagOrderDef* order);
};

// The market that an object is, null for any other object.
CWMarket* AsMarket(CWVisualObject* object);
// The object of the tavern (48) or the market (53); null for any other kind
// or when memory is short. The building services' ConstructObject calls it.
CWVisualObject* ConstructTradeBuilding(std::uint16_t kind);
