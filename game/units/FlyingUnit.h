// CWFlyingUnit: the base of the units that fly (carpet, bat, eagle, bird,
// dragon). A flyer is drawn high above the ground with its shadow below it
// (the object's second draw state, showing the body's frame at the shadow
// offset), finds its paths through the air, and while it dies its shadow
// closes in on its body frame by frame.
//
// Save record, after the unit's: shadow x offset, shadow y offset (i16
// each).
#pragma once

#include "game/units/Unit.h"

#include <cstdint>

constexpr std::int16_t kFlyerShadowX = 20;
constexpr std::int16_t kFlyerShadowY = 35;
constexpr std::int16_t kFlyerDepth = 300;

class CWFlyingUnit : public CWUnit {
public:
    CWFlyingUnit();

    // While the unit dies, each animation step pulls the shadow towards the
    // body: each offset loses offset / (frames left until the last frame).
    // Then the unit's handler.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The shadow (with the body's frame) at the shadow offset, then the body.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // A null animation is the race's base animation; an animation with as
    // many rows as the current one keeps the current row (the heading).
    void SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) override;
    // The unit's rectangle grown to hold the shadow at its offset.
    void GetRect(TShortRect& rect) override;
    // A flyer that carries units comes to the first unit of the list that
    // wants to board it.
    void OnBoardingRequest(const TObjectHandle* handles, std::uint16_t count) override;
    // Paths through the air, where the terrain blocks nothing.
    std::uint32_t FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                               std::uint16_t& outDepth, std::uint32_t flags) override;

    std::int16_t shadowX = kFlyerShadowX;
    std::int16_t shadowY = kFlyerShadowY;
};
