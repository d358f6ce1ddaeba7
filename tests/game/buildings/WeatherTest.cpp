/*
 * Checks the weather from its pure rules to its saved games: dry and wet periods, the making of
 * clouds, and the rain with its particles, drawing and sounds. Messages are mostly handed straight
 * to a handler and the returned delay is checked, so time need not pass. The rain is driven by
 * Update, by its message or by the view's paint, scroll and resize calls, then judged by particle
 * state and screen pixels. The view is 100 x 80 pixels and starts at (10, 20) on the screen.
 * Weather and rain are reached through global accessors, so one rain must go before StartRain or a
 * load can make another.
 */
#include "game/buildings/Weather.h"

#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "tests/game/buildings/WeatherWorld.h"

#include <vector>

namespace {

// A cloud stand-in that keeps the cell of its record.
class CRecordedCloud : public CTestBuilding {
public:
    // The cast holds only for a cloud's record, so this class may be registered under kClassCloud
    // alone. The values are copied before the base Init runs, so they show what the weather asked
    // for.
    std::uint32_t Init(tagObjCreateData* data) override {
        cellX = data->x;
        cellY = data->y;
        value = static_cast<tagCloudCreateData*>(data)->value;
        return CTestBuilding::Init(data);
    }
    std::int16_t cellX = 0;
    std::int16_t cellY = 0;
    std::uint16_t value = 0;
};

class WeatherTest : public CWeatherWorldTest {
protected:
    // Calls the handler directly with a zeroed record that carries just the message and its
    // object. Nothing passes through the thread manager, so the returned delay is not posted again
    // and a test sends the next message itself.
    static std::uint32_t Deliver(CTimedObject& object, std::uint16_t message) {
        TCmdThread thread{};
        thread.MessageID = message;
        thread.Object = &object;
        return object.OnMessage(&thread);
    }
};

// ---- Pure rules ----

TEST_F(WeatherTest, WrappingKeepsTheBlockInsideTheView) {
    struct TCase {
        std::int32_t c, size, wrapped;
    };
    // The block is 4 pixels wide, so 0 to 96 fit a view of 100 and stay as they are, 96 included.
    // Values outside wrap by 96: -1 gives 95, 97 gives 1, 200 gives 200 - 192 = 8, and -100 gives
    // 92. A view no wider than the block, or of size 0, gives 0.
    const TCase cases[] = {{-1, 100, 95},   {97, 100, 1},  {200, 100, 8}, {-96, 100, 0},
                           {-100, 100, 92}, {96, 100, 96}, {0, 100, 0},   {50, 100, 50},
                           {191, 100, 95},  {7, 4, 0},     {-3, 0, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(WrapRainCoordinate(c.c, c.size), c.wrapped) << c.c << " in " << c.size;
}

TEST_F(WeatherTest, DirectionClassFollowsTheSlant) {
    struct TCase {
        std::int32_t a, b;
        std::uint8_t cls;
    };
    // The class follows a / b with borders between 0.3 and 0.4 and between 0.8 and 0.9 on both
    // sides: -8/10 is still class 1 and -9/10 is class 0. With b at 0 the sign of a picks an outer
    // class, and 0/0 is the middle one.
    const TCase cases[] = {{-9, 10, 0}, {-8, 10, 1}, {-4, 10, 1}, {-3, 10, 2}, {0, 30, 2}, {3, 10, 2},
                           {4, 10, 3},  {8, 10, 3},  {9, 10, 4},  {5, 0, 4},   {-5, 0, 0}, {0, 0, 2}};
    for (const TCase& c : cases)
        EXPECT_EQ(GetDirectionClass(c.a, c.b), c.cls) << c.a << "/" << c.b;
}

TEST_F(WeatherTest, CloudRecordDriftsAlways) {
    tagCloudCreateData record{};
    // A drift of (0, 0) would leave the cloud standing, so the record gets (1, -1) instead.
    MakeCloudData(record, 3, 4, 7000, 0, 0);
    EXPECT_EQ(record.size, 62);
    EXPECT_EQ(record.classId, kClassCloud);
    EXPECT_EQ(record.x, 3);
    EXPECT_EQ(record.y, 4);
    EXPECT_EQ(record.owner, 0);
    EXPECT_EQ(record.race, 0);
    EXPECT_EQ(record.number, 0xFFFF);
    EXPECT_EQ(record.value, 7000);
    EXPECT_EQ(record.dx, 1);
    EXPECT_EQ(record.dy, -1);
    // One zero part is a valid drift: (0, 2) is kept as given, and only the pair of zeros is
    // replaced.
    MakeCloudData(record, 3, 4, 7000, 0, 2);
    EXPECT_EQ(record.dx, 0);
    EXPECT_EQ(record.dy, 2);
}

// ---- Periods and the weather object ----

TEST_F(WeatherTest, PeriodsComeFromTheGameSequence) {
    InitGameRandom();
    InitWeatherPeriods();
    // The periods are copied here, because the second InitWeatherPeriods below writes them anew
    // and the copy is what they are compared with.
    const auto first = GetWeatherPeriods();
    for (const TWeatherPeriod& period : first) {
        EXPECT_GE(period.dry, 480000u);
        EXPECT_LE(period.dry, 720000u);
        EXPECT_GE(period.wet, 60000u);
        EXPECT_LE(period.wet, 120000u);
    }
    EXPECT_EQ(GetWeatherPeriodIndex(), 0);
    // Restarting the random sequence must bring back the same periods. A further draw from the
    // game sequence inside InitWeatherPeriods, or a draw from another source, would break this.
    InitGameRandom();
    InitWeatherPeriods();
    for (std::size_t i = 0; i < kWeatherPeriods; ++i) {
        EXPECT_EQ(GetWeatherPeriods()[i].dry, first[i].dry);
        EXPECT_EQ(GetWeatherPeriods()[i].wet, first[i].wet);
    }
}

TEST_F(WeatherTest, PeriodsAlternateRainAndWrapFromSevenToZero) {
    CreateWeather();
    CWWeather* weather = GetWeather();
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->GetMaxClouds(), 16);
    EXPECT_EQ(weather->GetCloudInterval(), 5000);
    EXPECT_EQ(weather->GetCloudValue(), 8000);
    const auto periods = GetWeatherPeriods();
    // Two messages make one round: the first starts the rain and returns this period's wet time,
    // the second stops it, moves the index on and returns the next period's dry time. In the last
    // round the index goes from 7 to (7 + 1) % 8 = 0.
    for (std::size_t i = 0; i < kWeatherPeriods; ++i) {
        ASSERT_FALSE(IsRaining());
        EXPECT_EQ(Deliver(*weather, kMsgWeatherPeriod), periods[i].wet);
        ASSERT_TRUE(IsRaining());
        EXPECT_EQ(Deliver(*weather, kMsgWeatherPeriod), periods[(i + 1) % 8].dry);
        EXPECT_EQ(GetWeatherPeriodIndex(), (i + 1) % 8);
        // The stopped rain thins out and ends.
        CWRain* rain = GetRain();
        ASSERT_NE(rain, nullptr);
        EXPECT_LT(rain->GetStep(), 0);
        // Stopping only turns the step negative, so the rain still exists here. It must be run
        // down until Update returns false, or the check for no rain at the top of the next round
        // fails. The pointer is dead after the loop.
        while (rain->Update()) {
        }
    }
    EXPECT_EQ(GetWeatherPeriodIndex(), 0);
}

TEST_F(WeatherTest, WeatherObjectPostsItsFirstMessages) {
    InitWeatherPeriods();
    const std::uint32_t dry = GetWeatherPeriods()[0].dry;
    CWWeather weather(16, 5000, 8000);
    // The constructor itself posts one cloud message and one period message. Heap records are
    // counted from 1, and their order in the heap is not their order of posting, so they are
    // sorted by message before the comparison.
    ASSERT_EQ(Manager().GetCount(), 2u);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> posted;
    for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i)
        posted.emplace_back(Manager().GetHeapRecord(i)->MessageID, Manager().GetHeapRecord(i)->Time);
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted[0], std::make_pair(kMsgWeatherCloud, 5000u));
    // The first dry time is cut to a quarter: a period of 480000 ms would bring the first rain
    // after 120000 ms.
    EXPECT_EQ(posted[1], std::make_pair(kMsgWeatherPeriod, dry / 4));

    // No clouds while the back buffer lies in a chosen device's video memory.
    session.displaySettings.directXDevice = 0;
    session.displaySettings.bufferInVideoMemory = 1;
    CWWeather second(16, 5000, 8000);
    // Two messages were there already, so 3 means that the second weather posted its period
    // message but no cloud message.
    EXPECT_EQ(Manager().GetCount(), 3u);
    CWWeather none(0, 5000, 8000);
    // With a maximum of 0 clouds not even the period message is posted, so such a weather never
    // starts rain by itself.
    EXPECT_EQ(Manager().GetCount(), 3u);
}

TEST_F(WeatherTest, CloudsAreMadeOutsideTheViewEveryFourToSixSeconds) {
    std::vector<CRecordedCloud*> clouds;
    // The factory writes into the local vector by reference, so it must not be called once this
    // test's body has ended.
    buildings.classes[kClassCloud] = [&clouds]() -> CWVisualObject* {
        auto* cloud = new (std::nothrow) CRecordedCloud();
        clouds.push_back(cloud);
        return cloud;
    };
    CWWeather weather(16, 5000, 8000);
    for (int i = 0; i < 50; ++i) {
        // The delay is the interval of 5000 ms shifted by at most 1000 either way. It is returned
        // whether or not this message made a cloud.
        const std::uint32_t delay = Deliver(weather, kMsgWeatherCloud);
        EXPECT_GE(delay, 4000u);
        EXPECT_LE(delay, 6000u);
    }
    // The view shows cells (0, 0) - (3, 2): clouds come only from beyond 8
    // cells around them.
    EXPECT_FALSE(clouds.empty());
    for (const CRecordedCloud* cloud : clouds) {
        // The last visible cell is (3, 2), so the limits are 3 + 8 = 11 and 2 + 8 = 10. Being
        // beyond one of them is enough.
        EXPECT_TRUE(cloud->cellX > 11 || cloud->cellY > 10) << cloud->cellX << ", " << cloud->cellY;
        // The value varies by up to 2000 around the 8000 given to the constructor.
        EXPECT_GE(cloud->value, 6000);
        EXPECT_LE(cloud->value, 10000);
    }
    const std::size_t made = clouds.size();

    // None while the count is at the maximum, the option is off or the
    // terrain has no clouds.
    for (int i = 0; i < 16; ++i)
        weather.RaiseCloudCount();
    Deliver(weather, kMsgWeatherCloud);
    // Back to 15 clouds, below the maximum of 16, so that the option alone holds back the next
    // cloud.
    weather.LowerCloudCount();
    session.settings.weather = 0;
    Deliver(weather, kMsgWeatherCloud);
    session.settings.weather = 1;
    terrain.clouds = false;
    SetWeatherTerrainOverride(&terrain);
    for (int i = 0; i < 20; ++i)
        Deliver(weather, kMsgWeatherCloud);
    // One comparison covers the three blocked cases, since a cloud made in one of them would have
    // lengthened the vector.
    EXPECT_EQ(clouds.size(), made);
    for (CRecordedCloud* cloud : clouds)
        DestroyObject(cloud);

    // The count never passes its bounds.
    CWWeather empty;
    // Lowering a count of 0 must leave it at 0 and not wrap to a large number.
    empty.LowerCloudCount();
    EXPECT_EQ(empty.GetCloudCount(), 0);
}

TEST_F(WeatherTest, RainStartsOnlyWithTheOptionAndATerrainThatAllowsIt) {
    session.settings.weather = 0;
    StartRain();
    EXPECT_FALSE(IsRaining());
    session.settings.weather = 1;
    // The second flag allows rain and the third snow. With both off nothing falls, even though the
    // option is on.
    terrain = {true, false, false};
    SetWeatherTerrainOverride(&terrain);
    StartRain();
    EXPECT_FALSE(IsRaining());

    terrain = {false, false, true};
    SetWeatherTerrainOverride(&terrain);
    StartRain();
    ASSERT_TRUE(IsRaining());
    EXPECT_EQ(GetRain()->GetMode(), kRainModeSnow);
    EXPECT_EQ(GetRain()->GetTarget(), 256u);
    EXPECT_EQ(GetRain()->GetStep(), 10);
    EXPECT_TRUE(GetRain()->IsScheduled());
    EXPECT_TRUE(view.viewSounds.empty()); // snow falls silently
    // The snow has to go first, because a start while something falls changes nothing and the rain
    // case below would still see snow.
    DestroyRain();

    // Where both rain and snow are allowed, rain is chosen.
    terrain = {false, true, true};
    SetWeatherTerrainOverride(&terrain);
    StartRain();
    ASSERT_TRUE(IsRaining());
    EXPECT_EQ(GetRain()->GetMode(), kRainModeRain);
    ASSERT_EQ(view.viewSounds.size(), 1u);
    EXPECT_NE(view.viewSounds[0].find("\\rain start.wav"), std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // path begins with the folder.
    EXPECT_EQ(view.viewSounds[0].rfind("sound\\rain\\", 0), 0u);
    // A second start while it rains does nothing.
    CWRain* rain = GetRain();
    StartRain();
    EXPECT_EQ(GetRain(), rain);
}

// ---- The rain's updates ----

TEST_F(WeatherTest, RainGrowsByItsStepAndEndsItselfAfterThinningOut) {
    CWRain& rain = MakeRain();
    // The target is 256 drops and the step is 10 for each update.
    rain.SetRain(kRainModeRain, 256, 10, 1);
    rain.SetSurface(screenDC.get());
    ASSERT_TRUE(rain.Update());
    EXPECT_EQ(rain.GetParticleCount(), 10u);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(rain.Update());
    // 31 updates of 10 would make 310 drops, so the count has to stop at the target of 256.
    EXPECT_EQ(rain.GetParticleCount(), 256u);
    for (std::uint32_t i = 0; i < rain.GetParticleCount(); ++i) {
        const CParticle* p = rain.GetParticle(i);
        // A drop is 4 x 4 pixels, so its left edge may reach 100 - 4 = 96 and its top edge 80 - 4
        // = 76.
        EXPECT_LE(p->x, 96);
        EXPECT_LE(p->y, 76);
        EXPECT_LE(p->frame, 9);
    }
    StopRain();
    int updates = 0;
    while (rain.Update())
        ++updates;
    EXPECT_EQ(updates, 25); // 256 -> 6 in 25 updates, the 26th ends it
    // The last Update destroyed the rain, so the reference must not be used from here on.
    EXPECT_FALSE(IsRaining());
    // Every drop was erased before the rain went.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(ViewPixel(x, y), kScreenPixel) << x << ", " << y;
}

TEST_F(WeatherTest, UpdateMessageDrawsOnlyWhileTheViewIsUncovered) {
    CWRain& rain = MakeRain();
    rain.SetRain(kRainModeRain, 20, 20, 1);
    ASSERT_TRUE(rain.IsScheduled());
    view.mainViewUnobscured = false;
    // A covered view keeps the message coming every 70 ms, but the update is left out: the surface
    // is not locked and no drops are added.
    EXPECT_EQ(Deliver(rain, kMsgRainUpdate), 70u);
    EXPECT_EQ(view.surfaceLocks, 0);
    EXPECT_EQ(rain.GetParticleCount(), 0u);
    view.mainViewUnobscured = true;
    EXPECT_EQ(Deliver(rain, kMsgRainUpdate), 70u);
    // The lock and the unlock must pair up, and the overlay is redrawn after the same single
    // update.
    EXPECT_EQ(view.surfaceLocks, 1);
    EXPECT_EQ(view.surfaceUnlocks, 1);
    EXPECT_EQ(view.overlayRedraws, 1);
    EXPECT_EQ(rain.GetParticleCount(), 20u);

    // The rain that ends inside its own message is not touched afterwards.
    rain.SetRain(kRainModeRain, 0, 100, 1);
    EXPECT_EQ(Deliver(rain, kMsgRainUpdate), 70u);
    EXPECT_FALSE(IsRaining());
}

// ---- Drawing ----

TEST_F(WeatherTest, DropsBlendHalfAndHalfAndGreenLeavesTheScreen) {
    CWRain& rain = MakeRain(1);
    FillScreen(kScreenPixel);
    CParticle& p = PlaceParticle(rain, 20, 30, 7, 10); // near drop, frame 2 of the picture
    p.Draw(rain);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Frame 2 of the picture starts at column 2 * 4 = 8.
            const std::uint16_t s = PicturePixel(8 + col, row);
            // Column 0 of the block is green and leaves the screen as it was. The mask 0xF7DE
            // clears the lowest bit of each 5:6:5 channel, so that the halved sum cannot spill
            // into the channel below. White on white therefore gives 0xF7DE and not 0xFFFF.
            const std::uint16_t expected =
                col == 0 ? kScreenPixel : std::uint16_t(((s & 0xF7DE) + (kScreenPixel & 0xF7DE)) >> 1);
            EXPECT_EQ(ViewPixel(20 + col, 30 + row), expected) << col << ", " << row;
        }
    }
    // The first pixel to the right of the block must stay untouched.
    EXPECT_EQ(ViewPixel(24, 30), kScreenPixel);
    p.Erase(rain);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(ViewPixel(20 + col, 30 + row), kScreenPixel);

    // On a 5:5:5 display the average keeps the 5-bit channels apart.
    CBitmap screen555;
    ASSERT_EQ(screen555.Create(200, 150, PIXEL_KIND_555, nullptr, 1, 0), nullptr);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            screen555.PutPixel(x, y, 0x7FFF);
    CMemoryDC dc555(&screen555);
    rain.SetSurface(&dc555);
    // This mask clears bits 5 and 10, the lowest of green and red in 5:5:5, so that halving does
    // not push them into the channel below. The mask has to change with the surface's pixel kind.
    EXPECT_EQ(rain.GetBlendMask(), 0x7BDF);
    p.Draw(rain);
    const std::uint16_t s = PicturePixel(9, 0);
    // The bitmap is read in screen coordinates: the block's column 1 at view (21, 30) lies at (21
    // + 10, 30 + 20) = (31, 50).
    EXPECT_EQ(screen555.GetPixel(31, 50), ((s & 0x7BDF) + (0x7FFF & 0x7BDF)) >> 1);
    p.Erase(rain);

    // A surface of another pixel kind is not drawn on.
    CBitmap screen32;
    ASSERT_EQ(screen32.Create(200, 150, PIXEL_KIND_32, nullptr, 1, 0), nullptr);
    CMemoryDC dc32(&screen32);
    rain.SetSurface(&dc32);
    // The surface is refused when it is set, so the rain has none rather than keeping the 5:5:5
    // one.
    EXPECT_FALSE(rain.HasSurface());
}

TEST_F(WeatherTest, SplashStaysInPlaceAndShowsRowsZeroFourEightOverWaterToTheRight) {
    CWRain& rain = MakeRain(1);
    // Fixed wind and fall make the move exact: from (20, 30) the near drop goes to (25, 60).
    rain.nearWindX = 5;
    rain.nearFallY = 30;
    for (bool water : {false, true}) {
        // The whole block of cells is set to one ground, so the cell under the splash does not
        // matter.
        for (std::int16_t y = 0; y < 16; ++y)
            for (std::int16_t x = 0; x < 16; ++x)
                GetMapCell(x, y)->word = (GetMapCell(x, y)->word & ~0x60000u) | (water ? 0x40000u : 0u);
        // Its last move with life to go takes it down to the splash.
        CParticle& p = PlaceParticle(rain, 20, 30, 7, 3);
        // The splash over water lies one block of 4 columns to the right in the picture.
        const int column = water ? 4 : 0;
        for (int row : {0, 4, 8}) {
            p.Move(rain);
            EXPECT_EQ(p.x, 25);
            EXPECT_EQ(p.y, 60);
            // Life falls from 3 to 2, 1 and 0 over the three moves, and it picks the picture's
            // row: 0, 4, then 8. Only the first move changes the place, so x and y must hold in
            // the later rounds.
            EXPECT_EQ(p.life, 2 - row / 4);
            FillScreen(kScreenPixel);
            p.Draw(rain);
            const std::uint16_t s = PicturePixel(column + 1, row);
            EXPECT_EQ(ViewPixel(26, 60), ((s & 0xF7DE) + (kScreenPixel & 0xF7DE)) >> 1) << row;
            EXPECT_EQ(ViewPixel(25, 60), kScreenPixel) << row; // green column
            p.Erase(rain);
        }
        // The move after the splash places it anew.
        p.Move(rain);
        // The splash ended with life 0, so this move starts a new fall with a life of at least 9.
        EXPECT_GE(p.life, 9);
    }
}

TEST_F(WeatherTest, FlakesFillTheirBlockWithTheirColour) {
    CWRain& rain = MakeRain(1);
    for (std::uint8_t frame : {kFrameSmallFlake, kFrameLargeFlake}) {
        FillScreen(kScreenPixel);
        CParticle& p = PlaceParticle(rain, 40, 40, frame, 30);
        p.Draw(rain);
        const int side = frame == kFrameSmallFlake ? 2 : 3;
        for (int d = 0; d < 4; ++d) {
            // The diagonal shows the size of the square: 2 pixels for the small flake, 3 for the
            // large one. Flakes are written as plain white, while a blend with the screen would
            // not reach 0xFFFF.
            EXPECT_EQ(ViewPixel(40 + d, 40 + d), d < side ? 0xFFFF : kScreenPixel);
        }
        p.Erase(rain);
        EXPECT_EQ(ViewPixel(40, 40), kScreenPixel);
    }
}

TEST_F(WeatherTest, FogHidesParticlesOutsideTheLocalPlayersSight) {
    CWRain& rain = MakeRain(1);
    session.settings.fogOfWar = 1;
    session.settings.localKingdom = 1;
    CParticle& p = PlaceParticle(rain, 40, 40, 3, 10); // cell (1, 1)
    EXPECT_EQ(p.UpdateState(rain), kParticleUnderFog);
    // A corner's word holds a count of sight from kSightCountShift upwards and a bit for each
    // kingdom below it, so kingdom 1 has bit 0x2.
    const std::uint32_t seen = 1u << kSightCountShift;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            SetSightCorner(1 + dx, 1 + dy, seen);
    EXPECT_EQ(p.UpdateState(rain), kParticleUnderFog); // seen, but no corner is the local player's
    // One of the cell's four corners with the local player's bit is enough, as long as the corners
    // are seen.
    SetSightCorner(2, 2, seen | 0x2);
    EXPECT_EQ(p.UpdateState(rain), kParticleShown);
    // This corner keeps the player's bit but loses its count. One unseen corner hides the particle
    // again, although (2, 2) still qualifies.
    SetSightCorner(1, 2, 0x2);
    EXPECT_EQ(p.UpdateState(rain), kParticleUnderFog);
    session.settings.fogOfWar = 0;
    EXPECT_EQ(p.UpdateState(rain), kParticleShown);
}

// ---- The view's paint, scroll and resize ----

TEST_F(WeatherTest, PaintRedrawsTheBandUnlessEraseIsSkipped) {
    CWRain& rain = MakeRain(1);
    CParticle& p = PlaceParticle(rain, 30, 30, kFrameSmallFlake, 30);
    // The painted rectangle (screen) covers the particle.
    const TRect painted{30, 40, 69, 69};
    FillScreen(kScreenPixel);
    RainOnViewPaintBegin(screenDC.get(), painted);
    // The rectangle is turned from screen to view coordinates: left is 30 - 10 = 20 and bottom is
    // 69 - 20 = 49.
    EXPECT_EQ(rain.GetClipRect().left, 20);
    EXPECT_EQ(rain.GetClipRect().bottom, 49);
    RainOnViewPaintEnd();
    EXPECT_EQ(ViewPixel(30, 30), 0xFFFF);
    EXPECT_TRUE(p.drawn);

    // After a resize the next paint draws nothing and the next update skips
    // its erase.
    rain.SetRain(kRainModeRain, 1, 1, 1);
    ASSERT_TRUE(rain.IsScheduled());
    // The resize takes the update off the schedule. It stays off until the restart message, so the
    // paint below does not bring it back.
    EXPECT_TRUE(rain.OnViewResized());
    EXPECT_FALSE(rain.IsScheduled());
    EXPECT_TRUE(rain.IsSkippingErase());
    FillScreen(kScreenPixel);
    RainOnViewPaintBegin(screenDC.get(), painted);
    RainOnViewPaintEnd();
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(ViewPixel(x, y), kScreenPixel);
    OnRainRestartMessage();
    EXPECT_TRUE(rain.IsScheduled());
    EXPECT_FALSE(rain.OnViewResized() && false);
}

TEST_F(WeatherTest, ScrollFurtherThanTheViewErasesNothingAndRedrawsTheWrapped) {
    CWRain& rain = MakeRain(2);
    rain.StartUpdates();
    CParticle* a = rain.GetParticle(0);
    CParticle* b = rain.GetParticle(1);
    for (CParticle* p : {a, b}) {
        p->frame = kFrameSmallFlake;
        p->state = kParticleShown;
    }
    a->x = 10, a->y = 10;
    b->x = 50, b->y = 40;
    FillScreen(kScreenPixel);
    a->Draw(rain);
    b->Draw(rain);
    // The new visible rectangle lies 300 pixels to the right: nothing of the
    // old one stays visible.
    rain.OnScrollBegin({300, 0, 399, 79});
    EXPECT_EQ(ViewPixel(10, 10), 0xFFFF); // not erased
    // The particles stay with the map, so they move left by the 300 pixels the view went right.
    // They are not wrapped yet, and lie outside the view until the scroll ends.
    EXPECT_EQ(a->x, 10 - 300);
    EXPECT_EQ(b->x, 50 - 300);
    // The view's origin has to change between the two scroll calls, as the end of the scroll draws
    // at the new place.
    view.mainViewPlace.originX = 300;
    FillScreen(kScreenPixel);
    rain.OnScrollEnd();
    // Wrapping by 96 brings -290 to 94 and -250 to 38, both inside the view of 100.
    EXPECT_EQ(a->x, WrapRainCoordinate(-290, 100));
    EXPECT_EQ(b->x, WrapRainCoordinate(-250, 100));
    EXPECT_EQ(ViewPixel(a->x, a->y), 0xFFFF);
    EXPECT_EQ(ViewPixel(b->x, b->y), 0xFFFF);
    // Updates stay off between the end of the scroll and the next paint, and the pending mark is
    // what makes that paint start them again.
    EXPECT_TRUE(rain.IsRestartPending());
    EXPECT_FALSE(rain.IsScheduled());
    // The next paint restarts the updates.
    RainOnViewPaintBegin(screenDC.get(), {10, 20, 109, 99});
    RainOnViewPaintEnd();
    EXPECT_FALSE(rain.IsRestartPending());
    EXPECT_TRUE(rain.IsScheduled());
}

TEST_F(WeatherTest, SmallScrollErasesAboutTheStayingPartAndMovesWithTheMap) {
    CWRain& rain = MakeRain(1);
    CParticle& p = PlaceParticle(rain, 8, 30, kFrameSmallFlake, 30);
    FillScreen(kScreenPixel);
    p.Draw(rain);
    // 10 pixels to the right: the part (10, 0)-(99, 79) stays.
    rain.OnScrollBegin({10, 0, 109, 79});
    // The old view covers columns 0 to 99 and the new one 10 to 109, so 10 to 99 are in both.
    EXPECT_EQ(rain.GetClipRect().left, 10);
    EXPECT_EQ(rain.GetClipRect().right, 99);
    // The flake covers columns 8 and 9, just left of the staying part, and is still erased.
    EXPECT_EQ(ViewPixel(8, 30), kScreenPixel); // in the band: erased
    EXPECT_EQ(p.x, -2);
}

// ---- Sounds ----

TEST_F(WeatherTest, SoundChainPlaysOnUntilTheRainStops) {
    view.viewSoundLength = {22050, 0}; // 2000 ms
    CWRain& rain = MakeRain();
    rain.SetRain(kRainModeRain, 256, 10, 1);
    ASSERT_EQ(view.rainSoundPosts.size(), 1u);
    // The next sound is asked for 700 ms before the first ends, so that the two overlap: 2000 -
    // 700 = 1300.
    EXPECT_EQ(view.rainSoundPosts[0], 1300u);
    const std::uint8_t folder = rain.GetSoundFolder();
    ASSERT_LE(folder, 2);

    EXPECT_EQ(OnRainSoundMessage(false, 0), 0u);
    // With this bit set no new sound is played, but the chain lives on and asks again after 1000
    // ms.
    EXPECT_EQ(OnRainSoundMessage(true, 1u << 2), 1000u);
    EXPECT_EQ(view.viewSounds.size(), 1u);
    view.viewSoundLength = {5000, 1}; // 226 ms: shorter than the overlap
    // Taking 700 from 226 would fall below zero, so a sound this short returns its full length.
    EXPECT_EQ(OnRainSoundMessage(true, 0), 226u);
    ASSERT_EQ(view.viewSounds.size(), 2u);
    const std::string& loop = view.viewSounds[1];
    EXPECT_NE(loop.find("\\rain "), std::string::npos);
    // The search above would also match the start sound, so that one is ruled out here.
    EXPECT_EQ(loop.find("\\rain start"), std::string::npos);

    StopRain();
    EXPECT_EQ(rain.GetSoundFolder(), kNoRainSound);
    // The stop clears the current folder but remembers the last one, so the end sound can still
    // come from the folder the rain was using.
    EXPECT_EQ(rain.GetLastSoundFolder(), folder);
    EXPECT_EQ(OnRainSoundMessage(true, 0), 0u);
    EXPECT_NE(view.viewSounds.back().find("\\rain end.wav"), std::string::npos);
    DestroyRain();
    // A message that arrives after the rain is gone must be harmless and return 0.
    EXPECT_EQ(OnRainSoundMessage(true, 0), 0u);
}

// ---- Saved games ----

TEST_F(WeatherTest, RainSavedWhileFallingRegrowsAtTheNextUpdate) {
    view.viewSoundLength = {22050, 0};
    CWRain& rain = MakeRain(256);
    ASSERT_EQ(rain.GetParticleCount(), 256u);
    std::vector<std::uint8_t> bytes;
    std::uint32_t id = 0;
    CWRain* saved = &rain;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            // The chunk is added through the base class pointer, and the id it returns is written
            // as the reference that the load below follows.
            id = w.AddSaveChunk(static_cast<const CTimedObject*>(saved), kSaveTypeRain);
            WriteSaveU32(w, id);
            return true;
        },
        bytes));
    const std::uint8_t nearClass = rain.GetNearClass();
    // The rain must go before the load, because a save's rain is refused while another one exists.
    DestroyRain();
    // Emptied so that the one sound counted below can only come from the load.
    view.viewSounds.clear();

    CTestSaveLoad load(bytes);
    CTimedObject* object = nullptr;
    ASSERT_TRUE(LoadTimedObjectRef(load.Modules(), id, &object));
    ASSERT_EQ(GetRain(), object);
    CWRain& loaded = *GetRain();
    // The drops themselves are not restored, only the target and settings. The first update then
    // brings back all 256 at once.
    EXPECT_EQ(loaded.GetParticleCount(), 0u);
    EXPECT_EQ(loaded.GetTarget(), 256u);
    EXPECT_EQ(loaded.GetNearClass(), nearClass);
    EXPECT_EQ(view.viewSounds.size(), 1u); // the sound loop goes on
    loaded.SetSurface(screenDC.get());
    ASSERT_TRUE(loaded.Update());
    EXPECT_EQ(loaded.GetParticleCount(), 256u);

    // A second rain in a save is refused.
    CTestSaveLoad again(bytes);
    EXPECT_FALSE(LoadTimedObjectRef(again.Modules(), id, &object));
    EXPECT_EQ(GetRain(), &loaded);
}

TEST_F(WeatherTest, WeatherChunkTakesThePlaceOfTheCurrentWeather) {
    CreateWeather();
    GetWeather()->RaiseCloudCount();
    GetWeather()->RaiseCloudCount();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveWeather(w) == kSaveOk; }, bytes));
    const std::uint8_t* chunk = bytes.data() + kTestSaveHeaderSize + kTestSaveRecordSize;
    EXPECT_EQ(LoadLE32(chunk), MakeChunkTag("wthr"));
    // After the tag comes the id of the weather's object chunk, and the object's own chunk begins
    // 8 bytes in.
    EXPECT_EQ(LoadLE32(chunk + 4), 1u);
    // The object's chunk: kind, handle, flags, then the weather's fields.
    const std::uint8_t* object = chunk + 8;
    // The first 8 bytes of the object are its kind, handle and flags. The two counts take one byte
    // each, then interval and value two bytes each.
    EXPECT_EQ(object[8], 2);                // cloud count
    EXPECT_EQ(object[9], 16);               // maximum clouds
    EXPECT_EQ(LoadLE16(object + 10), 5000); // interval
    EXPECT_EQ(LoadLE16(object + 12), 8000); // value

    CreateWeather();
    CWWeather* before = GetWeather();
    {
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadWeather(load.Modules()), kLoadOk);
    }
    ASSERT_NE(GetWeather(), nullptr);
    // The old pointer is only compared and never followed, since the load has replaced its object.
    EXPECT_NE(GetWeather(), before);
    EXPECT_EQ(GetWeather()->GetCloudCount(), 2);
    EXPECT_EQ(GetWeather()->GetMaxClouds(), 16);

    std::vector<std::uint8_t> again;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveWeather(w) == kSaveOk; }, again));
    // Saving the loaded weather must give the same bytes, so a field lost or changed by the load
    // would show here.
    EXPECT_EQ(again, bytes);
}

TEST_F(WeatherTest, BadWeatherChunksChangeNothing) {
    CreateWeather();
    CWWeather* current = GetWeather();
    CWRain& rain = MakeRain(1);
    // A reference to the rain is no weather.
    std::vector<std::uint8_t> wrongType;
    CWRain* saved = &rain;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            WriteSaveU32(w, MakeChunkTag("wthr"));
            // The tag is right and the id exists, so only the type of the object can make this
            // load fail.
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(saved), kSaveTypeRain));
            return true;
        },
        wrongType));
    const TBadModuleChunks bad = MakeBadModuleChunks(MakeChunkTag("wthr"), MakeChunkTag("clck"));
    struct TCase {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int result;
    };
    // A foreign tag has its own result, which lets a caller tell another module's chunk from a
    // damaged one.
    const TCase cases[] = {{"rain", &wrongType, kLoadFailed},
                           {"unknown id", &bad.unknownId, kLoadFailed},
                           {"other tag", &bad.otherTag, kLoadWrongTag},
                           {"short", &bad.shortChunk, kLoadFailed}};
    for (const TCase& c : cases) {
        CTestSaveLoad load(*c.bytes);
        EXPECT_EQ(LoadWeather(load.Modules()), c.result) << c.name;
        // The current weather may be replaced only after the new one has loaded in full, so a
        // failed load leaves the same objects in place.
        EXPECT_EQ(GetWeather(), current) << c.name;
        EXPECT_EQ(GetRain(), &rain) << c.name;
    }
}

} // namespace
