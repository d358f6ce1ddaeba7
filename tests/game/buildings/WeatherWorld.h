// The world that the rain mask and weather tests start from: a map of 16 x 16
// cells, a main view of 100 x 80 pixels at (10, 20) on a 16-bit (5:6:5)
// display of 200 x 150 pixels held in memory, the weather option on, a
// terrain set with rain and clouds, and the two drop pictures.
//
// "raindrops" holds 5 frames of 4 x 4 side by side; "rainfalls" 2 columns of
// 3 splash rows. Every pixel of both is 0x0800 + 16 x its y + its x, except
// the pixels of column 0 of each frame, which are pure green (drawn as
// nothing).
#pragma once

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/buildings/Rain.h"
#include "game/buildings/RainMask.h"
#include "game/buildings/Weather.h"
#include "tests/support/ObjectWorldTest.h"

#include <memory>

constexpr std::uint16_t kScreenPixel = 0x1234;

class CWeatherWorldTest : public CObjectWorldTest {
public:
    // A drop picture pixel (x, y) as described above (green in column 0 of a
    // frame).
    static std::uint16_t PicturePixel(int x, int y);

protected:
    void SetUp() override;
    void TearDown() override;

    // The display pixel at a pixel of the view.
    std::uint16_t ViewPixel(int x, int y) const;
    void FillScreen(std::uint16_t value);
    // The made rain (the test fails without one).
    CWRain& MakeRain(std::uint32_t target = 0);
    // A particle added by the rain's ramp, then placed as given.
    CParticle& PlaceParticle(CWRain& rain, std::int16_t x, std::int16_t y, std::uint8_t frame,
                             std::int16_t life);

    CBitmap screen;
    std::unique_ptr<CMemoryDC> screenDC;
    TWeatherTerrain terrain{true, true, false};
};
