// CWGatherer: the base of the units that carry resources (the worker, the
// caravan and every ship). It adds to the unit the load it carries and the
// trade route between two markets, and it carries out the "Trade" command:
// at a market it delivers what it brought (with the route's profit) and buys
// the next load.
//
// Save record, after the unit's: resource A, resource B, carried type (u8
// each), market A, market B (u16 handles), carried amount, load size (u32
// each), distance A, distance B (i16 each).
#pragma once

#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/units/Unit.h"

#include <cstdint>

// Nothing carried.
constexpr std::uint8_t kCarryNothing = 255;
// A full load of a trade trip, until the route names its own.
constexpr std::uint32_t kDefaultLoadSize = 50;
// The bytes of the gatherer's part of its save record.
constexpr std::size_t kGathererSaveSize = 19;

class CWGatherer : public CWUnit {
public:
    CWGatherer();

    // Message 16384 of the "Trade" command (see TradeStep); all else as the
    // unit.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10004/10005 the resources bought at market A and B, 10006/10007 the
    // markets, 10016 the load size, 10019 what a trip carries by race (500,
    // 300, 100 for races 1-3, else 0); the rest as the unit.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // 10008 with a record of five u32 cells (market A, resource A, market B,
    // resource B, load size): the route is copied; distance A becomes the
    // distance between the two markets when they differ, both stand and it
    // is 12 or more, else 0.
    void SetQueryValue(std::uint32_t id, std::uintptr_t value) override;
    // A record whose carried type is neither a resource 0-3 nor 255 is
    // refused, and nothing of the gatherer's part is kept.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "Trade": the market must stand and take the trader, which then shows
    // its stand animation (0); else 2. Other commands as the unit.
    std::int32_t ExecuteStep() override;
    // After "Trade" the market is told the trader left and the trader takes
    // its base animation. Other commands as the unit.
    std::uint32_t LeaveStep() override;
    // An order whose program is "Trade" (five cells as the route record)
    // starts the trade program; other orders as the unit.
    void UsePower(tagOrderDef* order) override;
    // A unit that trades (query 10019 non-zero) pointing at a trade building
    // offers "Trade" with it; else the unit's default action.
    std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                   TObjectHandle& target) override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;
    // The load (an amount above 65535 reads as 65535); answers whether the
    // amount is not 0.
    std::uint32_t GetCarriedResource(std::uint8_t& type, std::uint16_t& amount) override;

    // ---- Its own operation ----

    // Takes a load: with `replace` set and something carried, the old load
    // is dropped first. Manna (4) is stored as food (2).
    virtual void SetCarry(std::uint8_t type, std::uint32_t amount, std::uint32_t replace);

    // ---- Fields, after the unit's ----
    std::uint8_t carriedType = kCarryNothing;
    std::uint32_t carriedAmount = 0;
    std::uint32_t loadSize = kDefaultLoadSize;
    std::uint8_t resourceA = 0; // bought at market A
    std::uint8_t resourceB = 0; // bought at market B
    TObjectHandle marketA = 0;
    TObjectHandle marketB = 0;
    std::int16_t distanceA = 0; // between the two markets, 0 for a short route
    std::int16_t distanceB = 0; // the reference distance of the profit: the map width

protected:
    // Runs a command step that the class carries out itself and hands its
    // result to the program as the unit does with its own steps: a result
    // 1-4 goes to the interpreter, 0 answers `delay`.
    template <class TStep> std::uint32_t RunOwnStep(TCmdThread* thread, TStep step);
    // Whether message `thread` is the program step of command `id`.
    bool IsStepOf(const TCmdThread* thread, std::uint16_t id) const;

private:
    // The "Trade" step at a market: delivery, then loading. A result 1-4,
    // or 0 with `delay` set.
    std::uint16_t TradeStep(TCmdThread& thread, std::uint32_t& delay);
};

// The amount that a delivery of `amount` over a route of `distanceA` grows
// to: amount + amount x distanceA x (40 + bonus) / (distanceB x 100), in
// whole numbers (64-bit, capped at the u32 range). A reference distance of 0
// or below, or a route of 0 or below, gives no growth.
std::uint32_t GetTradeDelivery(std::uint32_t amount, std::int32_t distanceA, std::int32_t distanceB,
                               std::uint32_t bonus);

// The smallest load of a route that a player sets.
constexpr std::uint32_t kMinTradeLoad = 50;

// Checks a route that a player's trade order sets for a unit that carries
// `capacity` a trip: both markets must be live trade buildings (handles of
// the synchronised range), both resources 0-3 and the capacity not 0; the
// load is then brought into 50 .. capacity (a capacity below 50 wins).
// False, with the route untouched, when the route is refused.
bool CheckPlayerTradeRoute(TTradeRoute& route, std::uint32_t capacity);

template <class TStep> std::uint32_t CWGatherer::RunOwnStep(TCmdThread* thread, TStep step) {
    CProgramRunScope scope(this);
    std::uint32_t delay = 0;
    const std::uint16_t result = step(*thread, delay);
    if (!scope.Alive())
        return 0;
    const std::uint32_t next = result != 0 ? RunProgram(result) : delay;
    if (scope.Alive() && next == 0 && programThread == thread)
        programThread = nullptr;
    return next;
}
