// CWWhirlpool (kind 130): the 3 by 3 cell vortex of the whirlpool spell. It
// lives 15 steps of 2 seconds, each step drifting at random by at most one
// cell while its footprint stays on water (gliding there in pixels over 2
// seconds), animates translucently, and every 250 ms damages every ship in
// its footprint while a floating object marks one of its cells.
//
// A whirlpool made inside another object (a trial object of the aiming test)
// only answers the placement test: it runs nothing.
//
// Save record, after the root's: u32 steps left, u8 glide steps left, u16
// caster handle, u32 animation period (ms), u32 glide steps.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>

constexpr std::uint16_t kMsgWhirlpoolTick = 16918;
constexpr std::uint16_t kMsgWhirlpoolAnimation = 8211;
constexpr std::uint32_t kWhirlpoolTickMs = 250;
constexpr std::uint32_t kWhirlpoolStepMs = 2000;
constexpr std::uint32_t kWhirlpoolSteps = 15;
constexpr std::uint16_t kWhirlpoolDamageKind = 3;
constexpr std::uint16_t kWhirlpoolDamage = 20;

class CWWhirlpool : public CWVisualObject {
public:
    CWWhirlpool();

    // The root's Init; then, unless a trial object: the caster from the
    // record, the move program, the 250 ms tick, the translucent animation
    // with its period (1000 / the picture's frames per second, 100 for a
    // picture without a rate) and glide steps (2000 / the period, at least
    // 1), and the sound.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Leaves the tick (not for a trial object), then the root's Done.
    void Done() override;
    // The tick, the program step of command 110 and the animation (8211);
    // others go to the root. The step that uses up the last step destroys
    // the whirlpool: the answer is then 0 and nothing of it is touched.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The root's Show, then the placement: the pixel position at the cell
    // and the animation started.
    void Show() override;
    // Cancels the pending animation, then the root's Hide.
    void Hide() override;
    // True when the 3 x 3 footprint at (x, y) lies inside the map on water
    // only.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;

    std::uint32_t GetStepsLeft() const { return m_stepsLeft; }
    std::uint32_t GetAnimationPeriod() const { return m_animationPeriod; }
    std::uint32_t GetGlideSteps() const { return m_glideSteps; }
    std::uint8_t GetGlideStepsLeft() const { return m_glideStepsLeft; }
    TObjectHandle GetCaster() const { return m_caster; }

private:
    // Puts the pixel position on the cell and starts or reschedules the
    // animation, unless hidden.
    void PlaceOnCell();
    std::uint32_t Tick();
    std::uint32_t MoveStep();
    std::uint32_t Animate();
    bool IsTrial() const { return (m_flags & kObjNotOnMap) != 0; }

    std::uint32_t m_stepsLeft = kWhirlpoolSteps;
    std::uint32_t m_animationPeriod = 100;
    std::uint32_t m_glideSteps = 10;
    std::uint8_t m_glideStepsLeft = 0;
    TObjectHandle m_caster = 0;
};
