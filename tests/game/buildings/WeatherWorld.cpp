/*
 * Builds the world shared by the rain and weather tests, including two drop pictures made in
 * memory instead of loaded. SetUp points the view at the memory display through screenDC and
 * installs the terrain override. MakeRain hands that same DC to the rain, so what the rain draws
 * can be read back with ViewPixel. PlaceParticle needs a rain whose update has already added a
 * particle.
 */
#include "tests/game/buildings/WeatherWorld.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/LocalRandom.h"

#include <cstdio>

namespace {

// Looks the definition up by name first, so a later test in the same process refills the existing
// one instead of adding another. The helper returns void because the ASSERT macros leave it with a
// plain return.
void AddDropPicture(const char* name, int width, int height) {
    char path[64];
    std::snprintf(path, sizeof path, "IMAGES\\raintest\\%s.bmp", name);
    tagDrawDef* def = FindDrawDef(name);
    if (!def) {
        def = AddDrawDef(path);
        ASSERT_NE(def, nullptr);
        std::snprintf(def->name, sizeof def->name, "%s", name);
    }
    def->groundKind = GROUND_PATCH;
    def->cols = 1;
    def->rows = 1;
    def->depth = -1;
    def->objWidth = def->objHeight = 1;
    def->imageKind = DRAWDEF_IMAGE_BMP;
    def->colorKey = 0;
    def->footprintLoaded = 1;
    auto* bitmap = new CBitmap;
    ASSERT_EQ(bitmap->Create(width, height, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->PutPixel(x, y, CWeatherWorldTest::PicturePixel(x, y));
    auto* item = new CCachedBitmap(def, bitmap);
    EXPECT_EQ(AddCachedImage(item), nullptr);
    ReleaseCachedImage(item);
}

} // namespace

std::uint16_t CWeatherWorldTest::PicturePixel(int x, int y) {
    // With frames 4 pixels wide, x % 4 == 0 is column 0 of each one: (4, 2) gives 1984, or 0x07C0,
    // which has only green bits, while (5, 2) gives 0x0825. Values can repeat between frames: (17,
    // 0) and (1, 1) both give 0x0811.
    return x % 4 == 0 ? 1984 : static_cast<std::uint16_t>(0x0800 + 16 * y + x);
}

void CWeatherWorldTest::SetUp() {
    CObjectWorldTest::SetUp();
    MakeMap(16);
    SeedLocalRandom(kLocalRandomSeed);
    ASSERT_EQ(screen.Create(200, 150, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    screenDC = std::make_unique<CMemoryDC>(&screen);
    // No picture pixel equals kScreenPixel (the largest is 0x08B7, in "rainfalls"), so a drawn
    // pixel always differs from the background.
    FillScreen(kScreenPixel);
    view.hasMainView = true;
    view.mainViewPlace.shown = true;
    view.mainViewPlace.screenX = 10;
    view.mainViewPlace.screenY = 20;
    view.mainViewPlace.width = 100;
    view.mainViewPlace.height = 80;
    view.mainViewPlace.visibleCells = {0, 0, 3, 2};
    view.displaySurface = screenDC.get();
    session.settings.weather = 1;
    session.settings.fogOfWar = 0;
    // The override keeps pointing at a member of this fixture, so TearDown has to remove it before
    // the fixture goes.
    SetWeatherTerrainOverride(&terrain);
    AddDropPicture("raindrops", 20, 4);
    AddDropPicture("rainfalls", 8, 12);
    ClearRainMask();
    ASSERT_TRUE(RegisterWeatherSaveTypes());
}

void CWeatherWorldTest::TearDown() {
    // Goes before screenDC is reset, because a rain from MakeRain was given that DC as its
    // surface.
    DestroyWeather();
    ClearRainMask();
    SetWeatherTerrainOverride(nullptr);
    screenDC.reset();
    CObjectWorldTest::TearDown();
}

std::uint16_t CWeatherWorldTest::ViewPixel(int x, int y) const {
    // The offsets repeat mainViewPlace's screenX and screenY from SetUp and must change with them:
    // view pixel (0, 0) is display pixel (10, 20).
    return static_cast<std::uint16_t>(screen.GetPixel(x + 10, y + 20));
}

void CWeatherWorldTest::FillScreen(std::uint16_t value) {
    for (int y = 0; y < screen.GetHeight(); ++y)
        for (int x = 0; x < screen.GetWidth(); ++x)
            screen.PutPixel(x, y, value);
}

CWRain& CWeatherWorldTest::MakeRain(std::uint32_t target) {
    CWRain* rain = CWRain::Create();
    EXPECT_NE(rain, nullptr);
    // With target 0 the rain is returned as created, without mode, surface or update.
    // PlaceParticle therefore needs a target other than 0.
    if (target != 0) {
        rain->SetRain(kRainModeRain, target, static_cast<std::int32_t>(target), 1);
        rain->SetSurface(screenDC.get());
        EXPECT_TRUE(rain->Update());
    }
    return *rain;
}

CParticle& CWeatherWorldTest::PlaceParticle(CWRain& rain, std::int16_t x, std::int16_t y, std::uint8_t frame,
                                            std::int16_t life) {
    // Always takes particle 0, so a second call moves the same particle instead of placing
    // another.
    CParticle* particle = rain.GetParticle(0);
    EXPECT_NE(particle, nullptr);
    particle->x = x;
    particle->y = y;
    particle->frame = frame;
    particle->life = life;
    particle->state = kParticleShown;
    particle->drawn = false;
    return *particle;
}
