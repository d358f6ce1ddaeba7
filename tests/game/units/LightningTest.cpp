// The blended line on 16-bit memory bitmaps (the blend of each channel, the
// pattern and its phase after clipping, the single pixel, the empty clip)
// and the lightning bolt: its geometry and fixed end points, the wandering of
// its path within the step limit, regeneration of the main bolt only, the
// degenerate bolts (coinciding end points, two segments), the halo limits,
// its end inside its own message and the refusal of a zero segment length.
#include "game/units/Lightning.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/units/SpellEffectRecords.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

// The blend of one 5-bit channel at a level: a over b.
int Blend(int a, int b, int level) {
    return (b * (100 - level) + a * level) / 100;
}

WORD Blend565(WORD colour, WORD pixel, int level) {
    const int r = Blend(colour >> 11, pixel >> 11, level);
    const int g = Blend((colour >> 6) & 31, (pixel >> 6) & 31, level);
    const int b = Blend(colour & 31, pixel & 31, level);
    return WORD(r << 11 | g << 6 | b);
}

WORD Blend555(WORD colour, WORD pixel, int level) {
    const int r = Blend((colour >> 10) & 31, (pixel >> 10) & 31, level);
    const int g = Blend((colour >> 5) & 31, (pixel >> 5) & 31, level);
    const int b = Blend(colour & 31, pixel & 31, level);
    return WORD(r << 10 | g << 5 | b);
}

// A 16-bit bitmap filled with one pixel value, and its context.
struct TSurface {
    TSurface(int width, int height, int kind, WORD fill) {
        EXPECT_EQ(bitmap.Create(width, height, kind, nullptr, 1, 0), nullptr);
        dc = std::make_unique<CMemoryDC>(&bitmap);
        TRect all{0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
        dc->FillRect(&all, fill);
    }
    WORD At(int x, int y) const { return WORD(bitmap.GetPixel(x, y)); }
    // The points whose pixel is no longer `fill`.
    std::set<std::pair<int, int>> Changed(WORD fill) const {
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                if (At(x, y) != fill)
                    changed.insert({x, y});
        return changed;
    }
    CBitmap bitmap;
    std::unique_ptr<CMemoryDC> dc;
};

TEST(DrawBlendedLineTest, BlendsEachChannelOverThePixelBelowAtTheLevel) {
    struct TCase {
        const char* label;
        int kind;
        WORD colour;
        WORD below;
        int level;
    };
    const TCase cases[] = {
        {"565 half", PIXEL_KIND_565, 0xFFFF, 0x0000, 50},
        {"565 mixed", PIXEL_KIND_565, 0xF81F, 0x07E0, 30},
        {"565 low level", PIXEL_KIND_565, 0x1234, 0xABCD, 11},
        {"555 half", PIXEL_KIND_555, 0x7FFF, 0x0000, 50},
        {"555 mixed", PIXEL_KIND_555, 0x7C1F, 0x03E0, 89},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TSurface s(8, 3, c.kind, c.below);
        DrawBlendedLine(s.dc.get(), 1, 1, 6, 1, c.colour, c.level, 0xFFFF);
        const WORD want = c.kind == PIXEL_KIND_565 ? Blend565(c.colour, c.below, c.level)
                                                   : Blend555(c.colour, c.below, c.level);
        for (int x = 1; x <= 6; ++x)
            EXPECT_EQ(s.At(x, 1), want) << x;
        EXPECT_EQ(s.At(0, 1), c.below);
        EXPECT_EQ(s.At(7, 1), c.below);
        EXPECT_EQ(s.Changed(c.below).size(), 6u);
    }
    // On 5:6:5 the lowest green bit of a blended pixel is 0.
    TSurface s(4, 1, PIXEL_KIND_565, 0x0020);
    DrawBlendedLine(s.dc.get(), 0, 0, 3, 0, 0x0020, 50, 0xFFFF);
    EXPECT_EQ(s.At(1, 0) & 0x0020, 0);
}

TEST(DrawBlendedLineTest, EqualEndPointsSetOnePixelWithoutBlending) {
    TSurface s(5, 5, PIXEL_KIND_565, 0x0000);
    DrawBlendedLine(s.dc.get(), 2, 3, 2, 3, 0xFFFF, 50, 0x0000);
    EXPECT_EQ(s.At(2, 3), 0xFFFF);
    EXPECT_EQ(s.Changed(0).size(), 1u);
}

TEST(DrawBlendedLineTest, ThePatternKeepsItsPhaseWhereTheLineIsClipped) {
    // Level 100 writes the colour itself (less the lowest green bit), so
    // the pattern shows plainly.
    const WORD pattern = 0xB3C5; // 1011 0011 1100 0101
    const WORD kOn = Blend565(0xFFFF, 0, 100);
    TSurface whole(20, 1, PIXEL_KIND_565, 0);
    DrawBlendedLine(whole.dc.get(), 0, 0, 17, 0, 0xFFFF, 100, pattern);
    for (int x = 0; x <= 17; ++x) {
        const bool on = (pattern >> (15 - x % 16)) & 1;
        EXPECT_EQ(whole.At(x, 0), on ? kOn : 0) << x;
    }

    TSurface clipped(20, 1, PIXEL_KIND_565, 0);
    const TRect clip{5, 0, 12, 0};
    clipped.dc->SetClipRect(&clip);
    DrawBlendedLine(clipped.dc.get(), 0, 0, 17, 0, 0xFFFF, 100, pattern);
    for (int x = 0; x < 20; ++x) {
        const WORD want = x >= 5 && x <= 12 ? whole.At(x, 0) : 0;
        EXPECT_EQ(clipped.At(x, 0), want) << x;
    }
    // The same line drawn backwards, clipped at its start, keeps its phase
    // from its own start.
    TSurface backwards(20, 1, PIXEL_KIND_565, 0);
    backwards.dc->SetClipRect(&clip);
    DrawBlendedLine(backwards.dc.get(), 17, 0, 0, 0, 0xFFFF, 100, pattern);
    for (int x = 5; x <= 12; ++x) {
        const bool on = (pattern >> (15 - (17 - x) % 16)) & 1;
        EXPECT_EQ(backwards.At(x, 0), on ? kOn : 0) << x;
    }
}

TEST(DrawBlendedLineTest, StepsAlongTheMajorAxisAndHonoursTheOrigin) {
    TSurface s(12, 12, PIXEL_KIND_565, 0);
    s.dc->MoveOrigin(2, 1);
    DrawBlendedLine(s.dc.get(), 0, 0, 3, 8, 0xFFFF, 100, 0xFFFF);
    const auto changed = s.Changed(0);
    // One pixel per row from (2, 1) to (5, 9), each row once.
    EXPECT_EQ(changed.size(), 9u);
    EXPECT_TRUE(changed.count({2, 1}));
    EXPECT_TRUE(changed.count({5, 9}));
    std::set<int> rows;
    for (const auto& point : changed)
        rows.insert(point.second);
    EXPECT_EQ(rows.size(), 9u);
}

TEST(DrawBlendedLineTest, DrawsNothingOutsideOrWithAnEmptyClip) {
    TSurface s(6, 6, PIXEL_KIND_565, 0x1111);
    DrawBlendedLine(s.dc.get(), -20, -3, -2, -1, 0xFFFF, 50, 0xFFFF);
    DrawBlendedLine(s.dc.get(), 0, 10, 5, 12, 0xFFFF, 50, 0xFFFF);
    const TRect empty{3, 3, 2, 2};
    s.dc->SetClipRect(&empty);
    DrawBlendedLine(s.dc.get(), 0, 0, 5, 5, 0xFFFF, 50, 0xFFFF);
    DrawBlendedLine(s.dc.get(), 1, 1, 1, 1, 0xFFFF, 50, 0xFFFF);
    EXPECT_TRUE(s.Changed(0x1111).empty());
    DrawBlendedLine(nullptr, 0, 0, 1, 1, 0xFFFF, 50, 0xFFFF);
}

class LightningTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        units.classes[kKindLightning] = [] { return new (std::nothrow) CWLightning(); };
        SeedLocalRandom(7);
        ResetShownLightningCount();
    }
    void TearDown() override {
        CUnitWorldTest::TearDown();
        ResetShownLightningCount();
    }

    static tagLightningCreateData Record(std::int16_t sx, std::int16_t sy, std::int16_t tx, std::int16_t ty) {
        tagLightningCreateData record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        CreateObjData(record, static_cast<std::int16_t>(sx / 32), static_cast<std::int16_t>(sy / 32),
                      kKindLightning, 0, 0, kNoHandleRequested);
        record.size = sizeof record;
        record.sourceX = sx;
        record.sourceY = sy;
        record.targetX = tx;
        record.targetY = ty;
        record.segmentLength = 4;
        record.stepLimit = 3;
        record.outwardBias = 9;
        record.inwardBias = 1;
        record.lifetime = 700;
        record.startColour = kLightningStartColour;
        record.endColour = kLightningEndColour;
        record.haloPairs = 2;
        record.mainBolt = 1;
        return record;
    }
    CWLightning* Bolt(tagLightningCreateData record) {
        return dynamic_cast<CWLightning*>(CreateObject(kKindLightning, &record, 0));
    }
    // The points of the polyline at an offset.
    static std::vector<std::pair<int, int>> Line(const CWLightning& bolt, std::int32_t offset) {
        std::vector<std::pair<int, int>> points;
        std::int16_t x = 0, y = 0;
        for (std::uint16_t i = 0; bolt.GetPoint(offset, i, x, y); ++i)
            points.push_back({x, y});
        return points;
    }
};

TEST_F(LightningTest, ABoltRunsFromItsSourceToItsTargetWithinItsStepLimit) {
    const std::uint32_t before = GetLightningObjectCount();
    CWLightning* bolt = Bolt(Record(100, 200, 180, 200));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(GetLightningObjectCount(), before + 1);
    EXPECT_EQ(bolt->GetLength(), 80);
    ASSERT_EQ(bolt->GetSegmentCount(), 20);
    EXPECT_DOUBLE_EQ(bolt->GetNormalX(), -1.0);
    EXPECT_DOUBLE_EQ(bolt->GetNormalY(), 0.0);

    TShortRect rect;
    bolt->GetRect(rect);
    for (int offset : {0, -1, 1, -2, 2, -3, 3}) {
        SCOPED_TRACE(offset);
        const auto line = Line(*bolt, offset);
        ASSERT_EQ(line.size(), 21u);
        // The end points sit at their offsets across the line at the source
        // and the target: across a line to the right, offset o lies at -o in y.
        EXPECT_EQ(line.front(), std::make_pair(100, 200 - offset));
        EXPECT_EQ(line.back(), std::make_pair(180, 200 - offset));
        for (std::size_t i = 0; i < line.size(); ++i) {
            EXPECT_EQ(line[i].first, 100 + 4 * static_cast<int>(i));
            EXPECT_TRUE(line[i].first >= rect.left && line[i].first <= rect.right);
            EXPECT_TRUE(line[i].second >= rect.top && line[i].second <= rect.bottom);
        }
    }
    const auto centre = Line(*bolt, 0);
    const auto minus = Line(*bolt, -1);
    for (std::size_t i = 1; i + 1 < centre.size(); ++i) {
        EXPECT_LE(std::abs(centre[i].second - centre[i - 1].second), 3) << i;
        EXPECT_EQ(minus[i].second, centre[i].second + 1);
    }
    EXPECT_FALSE(bolt->GetPoint(4, 0, rect.left, rect.top)); // no third halo pair
}

TEST_F(LightningTest, TheMainBoltWandersEveryStepAndEveryBoltEndsAfterItsLifetime) {
    tagLightningCreateData main = Record(64, 64, 400, 64);
    tagLightningCreateData other = main;
    other.mainBolt = 0;
    other.outwardBias = 5;
    CWLightning* first = Bolt(main);
    CWLightning* second = Bolt(other);
    ASSERT_TRUE(first && second);
    const std::uint32_t before = GetLightningObjectCount();

    const auto firstPath = Line(*first, 0);
    const auto secondPath = Line(*second, 0);
    bool changed = false;
    for (int step = 1; step <= 3; ++step) {
        RunFor(100);
        changed = changed || Line(*first, 0) != firstPath;
        EXPECT_EQ(Line(*second, 0), secondPath);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(first->GetLifetime(), 400);
    EXPECT_EQ(Line(*first, 0).front(), firstPath.front());

    // Seven steps use up 700 ms; the eighth ends each bolt inside its own
    // message.
    RunFor(400);
    EXPECT_EQ(GetLightningObjectCount(), before);
    RunFor(100);
    EXPECT_EQ(GetLightningObjectCount(), before - 2);
}

TEST_F(LightningTest, DegenerateBoltsHaveTwoSegments) {
    // Coinciding end points: no direction, so the normal stays 0 and every
    // point lies on the source.
    CWLightning* dot = Bolt(Record(50, 60, 50, 60));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->GetSegmentCount(), 2);
    EXPECT_EQ(dot->GetLength(), 8);
    EXPECT_EQ(dot->GetNormalX(), 0.0);
    EXPECT_EQ(dot->GetNormalY(), 0.0);
    for (int offset : {0, -1, 1, -3, 3})
        for (const auto& point : Line(*dot, offset))
            EXPECT_EQ(point, std::make_pair(50, 60));
    TShortRect rect;
    dot->GetRect(rect);
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.right, 50);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.bottom, 60);

    // A short bolt: two segments, only point 1 wanders, by at most the step
    // limit, and from the start the pull back to the line applies.
    tagLightningCreateData record = Record(100, 100, 100, 105);
    record.stepLimit = 6;
    CWLightning* shortBolt = Bolt(record);
    ASSERT_NE(shortBolt, nullptr);
    EXPECT_EQ(shortBolt->GetSegmentCount(), 2);
    const auto line = Line(*shortBolt, 0);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0], std::make_pair(100, 100));
    EXPECT_EQ(line[2], std::make_pair(100, 105));
    EXPECT_LE(std::abs(line[1].first - 100), 6);
}

TEST_F(LightningTest, HaloPairsFollowTheCountOfBolts) {
    // With more than 45 bolts existing a new one gets no halo.
    ChangeLightningObjectCount(45);
    CWLightning* crowded = Bolt(Record(10, 10, 90, 10));
    ASSERT_NE(crowded, nullptr);
    EXPECT_EQ(crowded->GetHaloPairs(), 0);
    DestroyObject(crowded);
    ChangeLightningObjectCount(-45);
    CWLightning* alone = Bolt(Record(10, 10, 90, 10));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetHaloPairs(), 2);

    // Drawn straight (step limit 0): without a halo only the three main
    // lines are drawn; with one the halo lies around them.
    auto drawnRows = [](CWLightning& bolt) {
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Create(128, 32, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
        CMemoryDC dc(&bitmap);
        TRect all{0, 0, 127, 31};
        dc.FillRect(&all, 0);
        bolt.Draw(&dc, 0, 0);
        std::set<int> rows;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x)
                if (bitmap.GetPixel(x, y) != 0)
                    rows.insert(y);
        return rows;
    };
    tagLightningCreateData straight = Record(10, 16, 110, 16);
    straight.stepLimit = 0;
    straight.haloPairs = 0;
    CWLightning* bare = Bolt(straight);
    straight.haloPairs = 2;
    straight.mainBolt = 0;
    CWLightning* haloed = Bolt(straight);
    ASSERT_TRUE(bare && haloed);
    EXPECT_EQ(drawnRows(*bare), (std::set<int>{15, 16, 17}));
    EXPECT_EQ(drawnRows(*haloed), (std::set<int>{13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(LightningTest, ARecordWithoutASegmentLengthIsRefused) {
    const std::uint32_t before = GetLightningObjectCount();
    tagLightningCreateData record = Record(10, 10, 90, 10);
    record.segmentLength = 0;
    EXPECT_EQ(Bolt(record), nullptr);
    record = Record(10, 10, 90, 10);
    record.size = sizeof(tagObjCreateData);
    EXPECT_EQ(Bolt(record), nullptr);
    EXPECT_EQ(GetLightningObjectCount(), before);
}

// A bolt saved with the game in the middle of its life comes back with the
// rest of it: it flickers on and ends when the uninterrupted bolt would.
TEST_F(LightningTest, ABoltSavedMidLifeFlickersOnAfterALoadAndEndsOnTime) {
    tagLightningCreateData record = Record(64, 64, 400, 64);
    record.number = 0; // a handle, to find it again after the load
    CWLightning* bolt = Bolt(record);
    ASSERT_NE(bolt, nullptr);
    const TObjectHandle handle = bolt->GetHandle();
    ASSERT_NE(handle, 0);
    RunFor(300);
    ASSERT_EQ(bolt->GetLifetime(), 400);
    const std::uint32_t count = GetLightningObjectCount();
    const std::uint16_t segments = bolt->GetSegmentCount();
    ASSERT_NO_FATAL_FAILURE(SaveAndReloadWorld());

    auto* loaded = dynamic_cast<CWLightning*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetLightningObjectCount(), count);
    EXPECT_EQ(loaded->GetLifetime(), 400);
    EXPECT_EQ(loaded->GetSegmentCount(), segments);
    EXPECT_EQ(loaded->GetHaloPairs(), 2);
    const auto path = Line(*loaded, 0);
    ASSERT_EQ(path.size(), segments + 1u);
    EXPECT_EQ(path.front(), std::make_pair(64, 64));
    EXPECT_EQ(path.back(), std::make_pair(400, 64));
    RunFor(100);
    EXPECT_EQ(loaded->GetLifetime(), 300);
    RunFor(300);
    ASSERT_EQ(GetObjectByHandle(handle), loaded);
    RunFor(100);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(LightningTest, SpoiltBoltRecordsAreRefused) {
    tagLightningCreateData record = Record(64, 64, 400, 64);
    record.number = 0;
    CWLightning* bolt = Bolt(record);
    ASSERT_NE(bolt, nullptr);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(bolt), kSaveTypeGameObject));
            return true;
        },
        good));
    DeleteAllObjects();
    // The record ends with the segment length and the fields after it: four
    // u16, the lifetime, the main-bolt mark, the halo pairs and two colours.
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size));
    const std::size_t segmentLength = offset + size - (8 + 4 + 4 + 2 + 8);
    ASSERT_EQ(LoadLE16(&good[segmentLength]), 4);
    struct TCase {
        const char* what;
        bool cut;
    };
    for (const TCase& c : {TCase{"no segment length", false}, TCase{"cut short", true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.cut)
            SetTestSaveChunkSize(bytes, kSaveTypeGameObject, 0, static_cast<std::uint32_t>(size - 1));
        else
            StoreLE16(&bytes[segmentLength], 0);
        CTestSaveLoad load(bytes);
        const std::uint32_t id = ReadSaveU32(load.Modules());
        EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    }
}

} // namespace
