// CTreasury: a kingdom's resources. Spending draws on the kingdom's own stock
// first and then on the stocks of the kingdoms 1 to 8 that share their
// resources with it; what a kingdom has available is the sum over the
// kingdoms 1 to 8 whose relation towards it has SharedResources, its own
// stock counting only through its own (diagonal) entry.
//
// Resources are indexed 0 gold, 1 stone, 2 food, 3 wood (4 manna is held but
// not spent here). The operations on all four take them in the order gold,
// stone, wood, food.
#pragma once

#include <cstdint>

struct TObjectDef;

constexpr int kTreasuryResources = 5;
constexpr int kSpentResources = 4;

enum EResource : int {
    kResourceGold = 0,
    kResourceStone = 1,
    kResourceFood = 2,
    kResourceWood = 3,
    kResourceManna = 4,
};

class CTreasury {
public:
    explicit CTreasury(std::uint8_t kingdom = 0);
    CTreasury(const CTreasury&) = delete;
    CTreasury& operator=(const CTreasury&) = delete;
    virtual ~CTreasury();

    // Change the own amount of a resource (0-4), then RefreshTreasury.
    void Add(int resource, std::uint32_t amount);
    void Set(int resource, std::uint32_t amount);
    void AddAll(const std::uint32_t amounts[kSpentResources]);
    void SetAll(const std::uint32_t amounts[kSpentResources]);

    // The sum of the resource over the kingdoms 1-8 in use that share their
    // resources with this one (it does not wrap: it stops at 0xFFFFFFFF).
    std::uint32_t GetAvailable(int resource) const;
    void GetAvailableAll(std::uint32_t amounts[kSpentResources]) const;
    bool Has(int resource, std::uint32_t amount) const;
    // Has for gold, stone, wood and food, stopping at the first that fails.
    bool HasAll(const std::uint32_t amounts[kSpentResources]) const;
    // Nothing when less is available; otherwise the own stock first, then the
    // sharing kingdoms 1-8 in order.
    void Spend(int resource, std::uint32_t amount);
    void SpendAll(const std::uint32_t amounts[kSpentResources]);

    // HasAll of the first four costs of the definition's race part (costs
    // below 0 count as 0); true for no definition.
    bool CanAffordObject(const TObjectDef* definition, int race) const;
    // The "notres" message (section "viewmsg") naming the first resource, in
    // the order gold, stone, wood, food, of which less is available than the
    // cost; "" when none is short. One buffer that the next call overwrites.
    const char* GetShortageMessage(const std::uint32_t cost[kSpentResources]) const;
    // Tells the game screen to refresh its counters when this is the local
    // player's treasury.
    void RefreshTreasury() const;

    std::uint32_t GetAmount(int resource) const;
    std::uint8_t GetKingdomIndex() const { return static_cast<std::uint8_t>(m_kingdom); }

private:
    std::uint32_t m_amounts[kTreasuryResources] = {};
    std::uint32_t m_kingdom;
};

// The first four costs of a definition's race part (a negative cost counts
// as 0); all 0 for no definition.
void GetRaceCost(const TObjectDef* definition, int race, std::uint32_t cost[kSpentResources]);
