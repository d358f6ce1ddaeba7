// CWTavern (kind 48): sells three services to its kingdom.
//   - Hiring: two menus of offers, mercenaries (8 to 12 units an offer) and
//     heroes (one), each offer a unit of a barrack's menu of a random race;
//     a new offer every minute while the kingdom is offered them, at most 8
//     a menu, the oldest dropped first.
//   - Loans: the kingdom borrows its loan amount of a resource and returns
//     it with 200 more; a minute after the return the next loan is that
//     much larger.
//   - Conversion: an amount of one resource bought with an amount of
//     another, paid out one unit every 150 ms as an "Upgrade" item; a
//     stopped conversion gives back the unpaid share of the price.
//
// Save record after the building's: the name of the own menu (with its
// zero); for each hire menu its name (with zero), the offer count (u16) and
// eight slots (u16 0 empty, or u16 1, the create record's u16 size and the
// record of that size, the order's name with zero and the count u16); then
// payAmount u32, getAmount u32, payResource u16, getResource u16.
#pragma once

#include "game/buildings/Building.h"
#include "game/buildings/TradeOffers.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t kKindTavern = 48;
constexpr std::uint16_t kKindBarracks = 45;
constexpr std::uint16_t kMsgTavernOffer = 16900;
constexpr std::uint16_t kMsgTavernLoanRaised = 16902;

// The hire menus.
constexpr int kHireMercenaries = 0;
constexpr int kHireHeroes = 1;
constexpr int kHireMenus = 2;

// What a repaid loan costs more than it gave, and how much the next one
// grows; the delay after which it does.
constexpr std::uint32_t kLoanSurcharge = 200;
constexpr std::uint32_t kLoanRaiseDelayMs = 60000;
// Offers come every minute; six minutes in a game of type 1 with setup 2.
constexpr std::uint32_t kOfferPeriodMs = 60000;
constexpr std::uint32_t kLongOfferPeriodMs = 360000;
// A conversion pays one unit every 150 ms; the item's total counts 300 a unit.
constexpr std::uint32_t kConversionStepMs = 150;
constexpr std::uint32_t kConversionUnit = 300;

// The cost of a hire offer of `count` units whose race part costs `cost`
// (gold, stone, food, wood) and whose level is `level`: c = count * cost *
// 160 / 100 for each resource, plus level * 30 for gold and level * 15 for
// the others, which cost nothing when c is 0. Amounts stop at 0xFFFFFFFF.
void ComputeHireCost(const std::int32_t cost[4], std::uint32_t count, std::uint16_t level,
                     std::uint32_t out[4]);
// What a stopped conversion gives back: (total - progress) * payAmount /
// total of the paid resource; nothing for a total of 0 or a progress that
// reached it.
std::uint32_t ComputeConversionRefund(std::uint32_t total, std::uint32_t progress, std::uint32_t payAmount);

// ---- The dice game ----

// The odds settings of a throw: the chance to win (of 100) and what a win
// pays, in stakes.
constexpr int kGambleOddsSettings = 4;
struct TGambleOdds {
    std::uint32_t chance;
    std::uint32_t multiplier;
};
// The odds of a setting 0-3 (the last one for a setting past it).
const TGambleOdds& GetGambleOdds(std::uint32_t setting);
// Whether a throw of `draw` (1-100) wins at the setting: draws up to the
// chance, that included, win.
bool IsGambleWon(std::uint32_t setting, std::int32_t draw);
// The highest stake of one throw.
constexpr std::uint32_t kMaxGambleStake = 0x7FFF;

// What a throw at a tavern came to, on every machine alike.
struct TGambleResult {
    TObjectHandle tavern = 0;
    std::uint8_t kingdom = 0; // the kingdom that staked
    std::uint8_t resource = 0;
    std::uint32_t stake = 0;
    std::int32_t draw = 0;
    bool won = false;
    std::uint32_t change = 0; // what the kingdom lost or gained
};
// Shows a throw's result to the player (the interface's gamble dialog); null
// shows nothing. Called after the treasury has changed.
using TGambleResultHook = void (*)(const TGambleResult& result);
void SetGambleResultHook(TGambleResultHook hook);
TGambleResultHook GetGambleResultHook();

class CWTavern : public CWBuilding {
public:
    CWTavern();

    // The building's Init; unless placed for display: its own menus (see
    // the header) and the first offer message after 1000 ms.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Empties the hire menus, frees their orders and the records, lets the
    // converter go, then the building's Done.
    void Done() override;
    // 16900 new offers, 16902 the next loan's amount, 16384 the conversion's
    // payout while it runs; others as the building.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10003 0; 10004 payResource, 10005 getResource, 10016 payAmount, 10017
    // getAmount; others as the building.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    void SetQueryValue(std::uint32_t id, std::uintptr_t value) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "menu_stop" while busy or an item runs; the own menu once built for
    // the local player, its loan entry showing "loan" or "loan_return".
    tagMenuDef* GetObjectMenuDef() override;
    // An offer's cost (ComputeHireCost); other orders as the building.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // "Upgrade": the conversion begins (the converter is taken).
    std::int32_t ExecuteStep() override;
    // "Upgrade": the converter is free again and a stopped conversion
    // refunds its unpaid share.
    std::uint32_t LeaveStep() override;
    // "spawn" hires, "loan" and "loan_return" lend, "Trade" converts,
    // "gamble" throws the dice; other orders as the building.
    void UsePower(tagOrderDef* order) override;

    // ---- Its own operations ----

    // One new offer in the hire menu (see the header).
    void AddOffer(int menu);
    // The hint line of the own menu's loan entries; false for other orders.
    bool ShowOrderHint(const tagOrderDef* order);
    // The offer of an order: the menu and index; false when no offer has it.
    bool FindOffer(const tagOrderDef* order, int& menu, std::size_t& index) const;

    // ---- Fields, after the building's ----
    tagMenuDef* ownMenu = nullptr;
    tagMenuDef* hireMenus[kHireMenus] = {};
    std::vector<TOffer> offers[kHireMenus];
    std::uint32_t payAmount = 0;
    std::uint32_t getAmount = 0;
    std::uint16_t payResource = 0;
    std::uint16_t getResource = 0;

private:
    void Hire(tagOrderDef* order);
    void TakeLoan(const tagOrderDef* order);
    void ReturnLoan();
    void Convert(const tagOrderDef* order);
    // A throw with three values: resource 0-3, odds setting 0-3 and the
    // stake (1 .. kMaxGambleStake), which the kingdom must have. The draw
    // comes from the game's generator; a loss takes the stake, a win adds
    // the stake times the setting's multiplier. Anything else is refused.
    void Gamble(const tagOrderDef* order);
    bool IsConverting() const;
    std::uint32_t StepConversion();
};
