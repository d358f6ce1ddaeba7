/*
 * Checks the global list of window rectangles that hide rain particles. A rectangle arrives in
 * screen coordinates, is shifted by the view's place while the view is shown, takes one of eight
 * slots, and leaves when an equal rectangle is removed. Particle states and IsUnderRainMask follow
 * from that list. The save tests write the mask to bytes, clear or replace it, and only then load,
 * so that what they compare comes from the load.
 */
#include "game/buildings/RainMask.h"

#include "game/objects/core/SaveFields.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "tests/game/buildings/WeatherWorld.h"

#include <vector>

namespace {

class RainMaskTest : public CWeatherWorldTest {};

// The view at (10, 20) is shown: screen rectangles become view rectangles.
constexpr TRect kWindow{60, 70, 109, 99}; // (50, 50) - (99, 79) in the view

// Returns the complete test save with its header, so callers skip kTestSaveHeaderSize to reach the
// chunk. EXPECT_TRUE is used because gtest's ASSERT macros cannot stand in a function that returns
// a value.
std::vector<std::uint8_t> SaveMaskBytes() {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRainMask(w) == kSaveOk; }, bytes));
    return bytes;
}

TEST_F(RainMaskTest, SlotsAreTakenInOrderAndFreedByEqualRectangles) {
    AddRainMaskRect(kWindow);
    AddRainMaskRect(kWindow);
    const TRainMask& mask = GetRainMask();
    EXPECT_EQ(mask.count, 2);
    EXPECT_EQ(mask.slots[0].used, 1u);
    EXPECT_EQ(mask.slots[1].used, 1u);
    EXPECT_EQ(mask.slots[0].x1, 50);
    EXPECT_EQ(mask.slots[0].y1, 50);
    EXPECT_EQ(mask.slots[0].x2, 99);
    EXPECT_EQ(mask.slots[0].y2, 79);

    // Both slots hold this rectangle, yet one removal frees just the first match. Windows that
    // share a rectangle therefore need one removal for each add.
    RemoveRainMaskRect(kWindow);
    EXPECT_EQ(mask.count, 1);
    EXPECT_EQ(mask.slots[0].used, 0u);
    EXPECT_EQ(mask.slots[1].used, 1u);

    // A rectangle that was never added, or differs by one pixel, changes
    // nothing.
    RemoveRainMaskRect({60, 70, 109, 100});
    RemoveRainMaskRect({0, 0, 5, 5});
    EXPECT_EQ(mask.count, 1);
    EXPECT_EQ(mask.slots[1].used, 1u);

    // A freed slot is the first one taken again.
    AddRainMaskRect({0, 0, 5, 5});
    EXPECT_EQ(mask.slots[0].used, 1u);
    EXPECT_EQ(mask.slots[0].x1, -10);
}

TEST_F(RainMaskTest, NinthRectangleIsNotStored) {
    // Rectangle i is stored with x1 = i - 10, so the eight slots hold -10 to -3 and the ninth
    // would show up as -2.
    for (std::int16_t i = 0; i < 9; ++i)
        AddRainMaskRect({i, i, std::int16_t(i + 10), std::int16_t(i + 10)});
    EXPECT_EQ(GetRainMask().count, 8);
    for (const TRainMaskSlot& slot : GetRainMask().slots)
        EXPECT_NE(slot.x1, 8 - 10);
    RemoveRainMaskRect({8, 8, 18, 18});
    EXPECT_EQ(GetRainMask().count, 8);
}

TEST_F(RainMaskTest, ScreenPositionIsTakenOffOnlyWhileTheViewIsShown) {
    view.mainViewPlace.shown = false;
    AddRainMaskRect(kWindow);
    EXPECT_EQ(GetRainMask().slots[0].x1, 60);
    // Having no main view counts like a hidden one: the removal looks for the unshifted rectangle
    // and matches what was stored. A shift in only one of the two calls would leave the slot
    // taken.
    view.hasMainView = false;
    RemoveRainMaskRect(kWindow);
    EXPECT_EQ(GetRainMask().count, 0);
}

TEST_F(RainMaskTest, BandReachesThreePixelsLeftAndAbove) {
    AddRainMaskRect(kWindow);
    struct TCase {
        std::int32_t x, y;
        bool under;
    };
    // The stored rectangle runs from 50 to 99 across and 50 to 79 down, both ends included. The
    // band lowers the left and top limits to 47; right and bottom get none, so x = 99 is under and
    // x = 100 is not.
    const TCase cases[] = {
        {47, 60, true}, {46, 60, false}, {99, 60, true}, {100, 60, false},
        {60, 47, true}, {60, 46, false}, {60, 79, true}, {60, 80, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsUnderRainMask(c.x, c.y), c.under) << c.x << ", " << c.y;
}

TEST_F(RainMaskTest, WindowsReachTheMaskThroughTheToolkit) {
    InstallRainMaskServices();
    GetToolkitWeatherServices().AddRainMaskRect(kWindow);
    EXPECT_EQ(GetRainMask().count, 1);
    GetToolkitWeatherServices().RemoveRainMaskRect(kWindow);
    EXPECT_EQ(GetRainMask().count, 0);
    SetToolkitWeatherServices(nullptr);
}

TEST_F(RainMaskTest, AddingAWindowHidesAndErasesTheParticlesAboutIt) {
    CWRain& rain = MakeRain(3);
    // One particle on the window's left edge band, one well inside, one away.
    CParticle* edge = rain.GetParticle(0);
    CParticle* inside = rain.GetParticle(1);
    CParticle* away = rain.GetParticle(2);
    for (CParticle* p : {edge, inside, away}) {
        p->frame = kFrameSmallFlake;
        p->colour = 0xFFFF;
        p->state = kParticleShown;
    }
    edge->x = 47, edge->y = 60;
    inside->x = 60, inside->y = 60;
    away->x = 10, away->y = 10;
    // The screen gets a known colour before drawing, because erasing is checked by that colour
    // coming back.
    FillScreen(kScreenPixel);
    for (CParticle* p : {edge, inside, away})
        p->Draw(rain);
    ASSERT_EQ(ViewPixel(47, 60), 0xFFFF);

    AddRainMaskRect(kWindow);
    // The band particle erased itself; the inside one lies under the window
    // (which paints over it).
    EXPECT_EQ(ViewPixel(47, 60), kScreenPixel);
    EXPECT_EQ(ViewPixel(60, 60), 0xFFFF);
    EXPECT_EQ(edge->state, kParticleUnderWindow);
    EXPECT_EQ(inside->state, kParticleUnderWindow);
    EXPECT_EQ(away->state, kParticleShown);

    RemoveRainMaskRect(kWindow);
    EXPECT_EQ(edge->state, kParticleShown);
    // Shown again but never drawn since: erasing writes nothing back.
    FillScreen(0x4321);
    edge->Erase(rain);
    EXPECT_EQ(ViewPixel(47, 60), 0x4321);
}

TEST_F(RainMaskTest, ChunkSavesAndLoadsEveryField) {
    AddRainMaskRect(kWindow);
    AddRainMaskRect({0, 0, 5, 5});
    // Freeing slot 0 while slot 1 stays used makes the flags differ, so a chunk that packed the
    // used slots together would fail the offsets below.
    RemoveRainMaskRect(kWindow);
    const std::vector<std::uint8_t> bytes = SaveMaskBytes();
    ASSERT_EQ(bytes.size(), kTestSaveHeaderSize + kRainMaskChunkSize);
    const std::uint8_t* chunk = bytes.data() + kTestSaveHeaderSize;
    // The chunk holds the tag at 0, eight rectangles of four 16-bit values from 4, the count byte
    // at 68, then 32-bit used flags from 69.
    EXPECT_EQ(LoadLE32(chunk), MakeChunkTag("part"));
    // Slot 1: (-10, -20, -5, -15).
    EXPECT_EQ(std::int16_t(LoadLE16(chunk + 4 + 8)), -10);
    EXPECT_EQ(std::int16_t(LoadLE16(chunk + 4 + 14)), -15);
    EXPECT_EQ(chunk[4 + 64], 1);                 // count
    EXPECT_EQ(LoadLE32(chunk + 4 + 65), 0u);     // slot 0 free
    EXPECT_EQ(LoadLE32(chunk + 4 + 65 + 4), 1u); // slot 1 used

    // Without clearing, the checks after the load could pass on the values already in memory.
    ClearRainMask();
    CTestSaveLoad load(bytes);
    ASSERT_EQ(LoadRainMask(load.Modules()), kLoadOk);
    EXPECT_EQ(GetRainMask().count, 1);
    EXPECT_EQ(GetRainMask().slots[1].used, 1u);
    EXPECT_EQ(GetRainMask().slots[1].x2, -5);
    EXPECT_EQ(GetRainMask().slots[0].x1, 50); // a free slot keeps its saved rectangle
    EXPECT_EQ(SaveMaskBytes(), bytes);
}

TEST_F(RainMaskTest, BadChunksChangeNothing) {
    AddRainMaskRect(kWindow);
    const std::vector<std::uint8_t> good = SaveMaskBytes();
    ClearRainMask();
    // The mask in memory differs from the saved one, so a load that changed it before failing
    // would show in the comparison.
    AddRainMaskRect({0, 0, 5, 5});
    const std::vector<std::uint8_t> before = SaveMaskBytes();

    std::vector<std::uint8_t> otherTag = good;
    otherTag[kTestSaveHeaderSize] = 'x';
    std::vector<std::uint8_t> shortChunk(good.begin(), good.end() - 1);
    // The length in the header is lowered to match the cut, so the load meets a chunk one byte
    // short, not a file that ends early.
    StoreLE32(shortChunk.data() + 4, std::uint32_t(shortChunk.size() - kTestSaveHeaderSize));
    std::vector<std::uint8_t> badCount = good;
    badCount[kTestSaveHeaderSize + 4 + 64] = 2; // one slot used
    std::vector<std::uint8_t> hugeCount = good;
    hugeCount[kTestSaveHeaderSize + 4 + 64] = 200;

    struct TCase {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int result;
    };
    const TCase cases[] = {{"other tag", &otherTag, kLoadWrongTag},
                           {"short", &shortChunk, kLoadFailed},
                           {"count", &badCount, kLoadFailed},
                           {"huge count", &hugeCount, kLoadFailed}};
    for (const TCase& c : cases) {
        CTestSaveLoad load(*c.bytes);
        EXPECT_EQ(LoadRainMask(load.Modules()), c.result) << c.name;
        EXPECT_EQ(SaveMaskBytes(), before) << c.name;
    }
}

} // namespace
