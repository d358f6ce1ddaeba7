// CWEagle (kind 119) and CWBird (kind 112): flying creatures that wander over
// the map on their own. They belong to no fight: they stand anywhere, take
// no damage, follow no order, and keep clear of the map's edges.
//
// Save record, after the flying unit's: flight direction (u8), flight state
// (6 bytes), turn counter and step counter (u16 each).
#pragma once

#include "game/units/Creatures.h"
#include "game/units/UnitQueries.h"

#include "game/units/FlyingUnit.h"

#include <cstdint>

// How close to the map's edges an eagle may be placed, in pixels.
constexpr std::int16_t kEagleEdgeLeftTop = 320;
constexpr std::int16_t kEagleEdgeRightBottom = 352;
// Wander targets lie this many cells inside the map.
constexpr std::uint32_t kEagleWanderMargin = 10;
constexpr std::size_t kEagleFlightStateSize = 6;

class CWEagle : public TTableUnit<kKindEagle, CWFlyingUnit> {
public:
    CWEagle();

    // The steps of Wander; the rest as the flying unit.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The pixel position, kept 320 pixels from the left and top edges and
    // 352 from the right and lower ones (a map too small for that keeps its
    // middle).
    void SetPixelPosition(std::int16_t x, std::int16_t y) override;
    bool CanStandAt(TShortPoint cell) override;
    // Attacks pass it by: answers 1, nothing changes.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    // Orders are ignored.
    void UsePower(tagOrderDef* order) override;
    // A kept program; inside a holder a Delay of 10000 ms; otherwise the
    // eagle's idle program of wandering.
    TProgram* MakeDefaultProgram(std::uint32_t delay) override;
    std::uint32_t GetSyncChecksum() override;
    // A start that has reached the goal gives an empty path at once.
    // Otherwise the flying path, bent so that the eagle turns gradually: when
    // the path's first step leaves the flight direction by more than one
    // eighth of a turn, the path becomes a curve that turns one eighth every
    // two cells, the shorter way, until the way to the path's end lies within
    // an eighth of the flight, and then flies straight on to that end (the
    // air holds no obstacles). The cells of the curve are counted in the turn
    // counter.
    std::uint32_t FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                               std::uint16_t& outDepth, std::uint32_t flags) override;
    // The unit's step; the flight direction follows the cell it moved to.
    std::uint32_t MoveStep() override;

    std::uint8_t flightDirection = 0;
    std::uint8_t flightState[kEagleFlightStateSize] = {};
    std::uint16_t turnCounter = 0;
    std::uint16_t stepCounter = 0;
};

class CWBird : public CWEagle {
public:
    CWBird() = default;
};

// The cell offset of a flight direction 0-7: 0 (0, +1), 1 (+1, +1), 2 (+1, 0),
// 3 (+1, -1), 4 (0, -1), 5 (-1, -1), 6 (-1, 0), 7 (-1, +1).
TShortPoint GetFlightStep(std::uint8_t direction);
// The flight direction of a step by the signs of its differences (0 for no
// step).
std::uint8_t GetFlightDirection(std::int32_t dx, std::int32_t dy);

// The eagle's clamp of one pixel coordinate on a map of `mapPixels`.
std::int16_t ClampEaglePixel(std::int32_t value, std::int32_t mapPixels);
