// CWEagle (kind 119) and CWBird (kind 112): flying creatures that wander over
// the map on their own. They belong to no fight: they stand anywhere, take
// no damage, follow no order, and keep clear of the map's edges.
//
// Save record, after the flying unit's: flight direction (u8), flight state
// (6 bytes), turn counter and step counter (u16 each).
#pragma once

#include "game/units/FlyingUnit.h"

#include <cstdint>

// How close to the map's edges an eagle may be placed, in pixels.
constexpr std::int16_t kEagleEdgeLeftTop = 320;
constexpr std::int16_t kEagleEdgeRightBottom = 352;
// Wander targets lie this many cells inside the map.
constexpr std::uint32_t kEagleWanderMargin = 10;
constexpr std::size_t kEagleFlightStateSize = 6;

class CWEagle : public CWFlyingUnit {
public:
    CWEagle();

    // The steps of Wander; the rest as the flying unit.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10024 answers 1.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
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

    std::uint8_t flightDirection = 0;
    std::uint8_t flightState[kEagleFlightStateSize] = {};
    std::uint16_t turnCounter = 0;
    std::uint16_t stepCounter = 0;
};

class CWBird : public CWEagle {
public:
    CWBird() = default;
};

// The eagle's clamp of one pixel coordinate on a map of `mapPixels`.
std::int16_t ClampEaglePixel(std::int32_t value, std::int32_t mapPixels);
