// CTreasury: a kingdom's resources. Spending draws on the kingdom's own stock
// first and then on the stocks of the kingdoms 1 to 8 that share their
// resources with it; what a kingdom has available is the sum over the
// kingdoms 1 to 8 whose relation towards it has SharedResources, its own
// stock counting only through its own (diagonal) entry.
//
// Resources are indexed 0 gold, 1 stone, 2 food, 3 wood (4 manna is held but
// not spent here). The operations on all four take them in the order gold,
// stone, wood, food.
//
// Two small scheduled objects belong here: CTreasuryInterest raises a
// kingdom's resources by a percentage at a fixed period, and CTimeLimit warns
// the players as a game's time limit approaches.
#pragma once

#include "game/objects/core/TimedObject.h"

#include <cstdint>

struct TSaveTypeOps;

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

    // The five amounts (u32 each), then the kingdom (u32). Load answers
    // non-zero, changing nothing, for a short chunk or a kingdom outside
    // 0-11.
    virtual std::uint32_t Load(CSaveReader& reader);
    virtual std::uint32_t Save(CSaveWriter& writer) const;

    std::uint32_t GetAmount(int resource) const;
    std::uint8_t GetKingdomIndex() const { return static_cast<std::uint8_t>(m_kingdom); }

private:
    std::uint32_t m_amounts[kTreasuryResources] = {};
    std::uint32_t m_kingdom;
};

constexpr std::uint16_t kMsgTreasuryInterest = 16914;
constexpr std::uint16_t kMsgTimeLimit = 1000;

// Raises a kingdom's resources by a percentage at a fixed period: each time
// the amounts available to the kingdom, with interest, become its own.
class CTreasuryInterest : public CTimedObject {
public:
    CTreasuryInterest();

    // Stores the kingdom, the period (seconds, kept in ms) and the percent,
    // and posts the first interest message after the period. Answers 0.
    std::uint32_t Start(std::uint8_t kingdom, std::uint32_t periodSeconds, std::uint16_t percent);
    // The interest message pays and answers the period; any other message
    // ends it.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields, then kingdom (u8), percent (u16), period (u32). Load
    // answers non-zero for a short chunk or a kingdom outside 0-11.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint8_t GetKingdom() const { return m_kingdom; }
    std::uint16_t GetPercent() const { return m_percent; }
    std::uint32_t GetPeriod() const { return m_period; }

private:
    std::uint16_t m_percent = 0;
    std::uint8_t m_kingdom = 0;
    std::uint32_t m_period = 0;
};

// Warns the players as the game's time limit approaches: 10, 5, 3, 2 and 1
// minutes before it, naming the leading player, and once more when the
// limit is reached.
class CTimeLimit : public CTimedObject {
public:
    CTimeLimit();

    // Takes the limit (minutes) from the game settings and posts the first
    // warning ten minutes before it, or at once for a limit of ten minutes or
    // less. Nothing is posted without a limit. Answers 0.
    std::uint32_t Start();
    // Tells the players how many minutes are left at the message's due time
    // and answers the delay until the next warning; 0 (the end) once the
    // limit is reached.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields, then the limit (u32).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint32_t GetLimit() const { return m_limit; }

private:
    std::uint32_t m_limit = 0;
};

// How the save registry writes and makes again a treasury (save type 11), an
// interest (29) and a time limit (33).
const TSaveTypeOps& GetTreasurySaveOps();
const TSaveTypeOps& GetTreasuryInterestSaveOps();
const TSaveTypeOps& GetTimeLimitSaveOps();

// The first four costs of a definition's race part (a negative cost counts
// as 0); all 0 for no definition.
void GetRaceCost(const TObjectDef* definition, int race, std::uint32_t cost[kSpentResources]);
