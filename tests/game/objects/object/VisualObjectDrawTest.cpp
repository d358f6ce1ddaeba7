// The root object's drawing and look: its draw states made at Init, the
// drawing into a memory surface with frame, player colour and status bars,
// the placement preview, frames and their durations, changing the draw
// definition, the look by effect and kingdom, rectangles and repaints.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjList.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr std::uint32_t kPassFlag = 0x400;
constexpr std::uint32_t kInsideHolderFlag = 0x400000;
constexpr std::uint32_t kUnseenFlag = 0x4;

// The colours of the test palette: every entry differs from its neighbours
// in all three channels.
DWORD PaletteEntry(int i) {
    const DWORD red = DWORD(i * 5) & 0xFF;
    const DWORD green = DWORD(255 - i);
    const DWORD blue = DWORD(i * 3) & 0xFF;
    return red << 16 | green << 8 | blue;
}

WORD To565(DWORD rgb) {
    return WORD(((rgb >> 16 & 0xFF) >> 3) << 11 | ((rgb >> 8 & 0xFF) >> 2) << 5 | (rgb & 0xFF) >> 3);
}

auto Tuple(const TShortRect& r) {
    return std::make_tuple(r.left, r.top, r.right, r.bottom);
}

// A picture of the test: a draw definition and its 8-bit image of palette
// indices (index 0 is transparent), put into the image cache under the
// definition as a loaded .bmp file would be.
class CTestPicture {
public:
    CTestPicture(const char* name, int columns, int rows, int frameWidth, int frameHeight) {
        std::snprintf(def.name, sizeof(def.name), "%s", name);
        std::snprintf(def.image, sizeof(def.image), "IMAGES\\drawtest\\%s.bmp", name);
        def.cols = BYTE(columns);
        def.rows = BYTE(rows);
        def.frameCount = -1;
        def.depth = -1;
        def.imageKind = DRAWDEF_IMAGE_BMP;
        def.colorKey = 0;
        def.footprintLoaded = 1; // no footprint file to read
        auto* palette = new CPalette;
        palette->SetSize(256);
        for (int i = 0; i < 256; ++i) {
            const DWORD entry = PaletteEntry(i);
            palette->SetEntry(DWORD(i), &entry);
        }
        m_bitmap = new CBitmap;
        m_bitmap->Create(columns * frameWidth, rows * frameHeight, PIXEL_KIND_8, palette, 1, 0);
        for (int y = 0; y < rows * frameHeight; ++y)
            for (int x = 0; x < columns * frameWidth; ++x)
                m_bitmap->PutPixel(x, y, 0);
        m_frameWidth = frameWidth;
        m_frameHeight = frameHeight;
    }
    // Sets a pixel of frame (column, row).
    void Put(int column, int row, int x, int y, BYTE index) {
        m_bitmap->PutPixel(column * m_frameWidth + x, row * m_frameHeight + y, index);
    }
    // Hands the pixels to the image cache (which owns them from now on).
    void Cache() {
        auto* item = new CCachedBitmap(&def, m_bitmap);
        ASSERT_EQ(AddCachedImage(item), nullptr);
        ReleaseCachedImage(item);
    }

    tagDrawDef def{};

private:
    CBitmap* m_bitmap = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};

// A root object whose Init takes a picture of the test, and whose placement
// test answers as the test says.
class CDrawTestObject : public CWVisualObject {
public:
    tagDrawDef* GetCurrentDrawDef() const override {
        return drawState ? CWVisualObject::GetCurrentDrawDef() : picture;
    }
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override {
        placeQueries.push_back({x, y, std::int16_t(mode)});
        return placeable ? 1 : 0;
    }

    tagDrawDef* picture = nullptr;
    bool placeable = true;
    std::vector<std::array<std::int16_t, 3>> placeQueries;
};

// A draw state that records where it is drawn.
struct TDrawCall {
    const CDefImage* image;
    int x, y, width, height;
    int mode, level, index;
};

class CRecordingImage : public CDefImage {
public:
    CRecordingImage(std::vector<TDrawCall>& log, tagDrawDef* def, int width, int height)
        : m_log(log), m_width(width), m_height(height) {
        SetDrawDef(def);
    }
    void Draw(CDC*, int x, int y, int width, int height, int srcX, int srcY) override {
        EXPECT_EQ(srcX, 0);
        EXPECT_EQ(srcY, 0);
        m_log.push_back({this, x, y, width, height, m_nMode, m_nModeLevel, m_nModeIndex});
    }
    void SetDrawMode(int mode, int level, int index) override {
        m_nMode = BYTE(mode);
        m_nModeLevel = level;
        m_nModeIndex = index;
    }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }

private:
    std::vector<TDrawCall>& m_log;
    int m_width;
    int m_height;
};

class VisualObjectDrawTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // The player colour maps and the colour table, and an image cache of
        // the test's own, so that its pictures go with it.
        ASSERT_EQ(QuorInitColors(), 1);
        ASSERT_EQ(InitImages(), nullptr);
        view.everythingVisible = true;
        session.playerColours[1] = 3;
        session.playerColours[2] = 5;
    }
    void TearDown() override {
        CObjectWorldTest::TearDown();
        InitImages();
        QuorDoneColors();
    }

    // A picture of `columns` x `rows` frames of 4 x 4 pixels, hot spot (2, 3),
    // marks box the whole frame, cached.
    CTestPicture& AddPicture(const char* name, int columns = 2, int rows = 1) {
        pictures.push_back(std::make_unique<CTestPicture>(name, columns, rows, 4, 4));
        CTestPicture& picture = *pictures.back();
        picture.def.hotX = 2;
        picture.def.hotY = 3;
        picture.def.selWidth = 4;
        picture.def.selHeight = 4;
        picture.def.objWidth = 1;
        picture.def.objHeight = 1;
        return picture;
    }

    CDrawTestObject* MakeObject(tagDrawDef* picture, std::int16_t x, std::int16_t y,
                                std::uint8_t kingdom = 1) {
        auto* object = new (std::nothrow) CDrawTestObject;
        if (!object)
            return nullptr;
        object->SetKind(kKindVisualObject);
        object->picture = picture;
        tagObjCreateData record = MakeRecord(kKindVisualObject, x, y, kingdom);
        EXPECT_EQ(object->Init(&record), 0u);
        return object;
    }

    std::vector<std::unique_ptr<CTestPicture>> pictures;
};

// A 565 surface filled with one colour.
struct TSurface {
    TSurface(int width, int height, WORD background) {
        bitmap.Create(width, height, PIXEL_KIND_565, nullptr, 1, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.PutPixel(x, y, background);
    }
    int Changed(WORD background) const {
        int changed = 0;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                changed += bitmap.GetPixel(x, y) != background;
        return changed;
    }
    CBitmap bitmap;
};

TEST_F(VisualObjectDrawTest, AnObjectIsDrawnWithItsFramePlayerColourAndStatusBar) {
    constexpr WORD kBackground = 0x0841;
    CTestPicture& picture = AddPicture("soldier");
    // Frame 0 is all one colour: drawing it would show.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.Put(0, 0, x, y, 99);
    // Frame 1: transparent pixels, plain ones and the player band 240-255.
    const BYTE frame[4][4] = {{0, 17, 17, 0}, {240, 17, 200, 245}, {255, 241, 0, 17}, {17, 17, 17, 17}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.Put(1, 0, x, y, frame[y][x]);
    picture.Cache();

    CDrawTestObject* object = MakeObject(&picture.def, 1, 1); // kingdom 1 plays colour 3
    ASSERT_NE(object, nullptr);
    object->SetFrame(1, 0);
    object->health = 10;
    object->maxHealth = 20;
    object->level = 5;
    view.statusBarOption = 2;

    TSurface surface(64, 48, kBackground);
    {
        CMemoryDC dc(&surface.bitmap);
        object->Draw(&dc, 16, 8);
        object->DrawStatusBars(&dc, 16, 8);
    }

    // The expected picture, built pixel by pixel.
    std::vector<WORD> expected(64 * 48, kBackground);
    auto paint = [&](int left, int top, int right, int bottom, WORD colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                expected[y * 64 + x] = colour;
    };
    // The frame's corner: pixel (32, 32) less the hot spot (2, 3) less the view (16, 8).
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int index = frame[y][x];
            if (index == 0)
                continue;
            // Colour 3's map moves the band 240-255 onto the player's band 144-159.
            const int shown = index >= 240 ? index - 240 + 144 : index;
            paint(14 + x, 21 + y, 14 + x, 21 + y, To565(PaletteEntry(shown)));
        }
    }
    // The bar: 20 pixels from x 38 - 16, from 24 to 20 pixels above y 32 - 8;
    // an outline around two lines, half of whose 18 inner pixels are filled.
    paint(22, 0, 41, 3, To565(0x000000));
    paint(23, 1, 31, 2, To565(0x00FF00));
    paint(32, 1, 40, 2, To565(0xFF0000));
    // Level 5: the first level colour, in the margin left of the bar.
    paint(18, 2, 20, 3, To565(0xA37B1B));

    int wrong = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::int32_t got = surface.bitmap.GetPixel(x, y);
            if (got != expected[y * 64 + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " instead of "
                              << expected[y * 64 + x];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(VisualObjectDrawTest, InitMakesTheDrawStatesInTheKingdomsColours) {
    CTestPicture& shadow = AddPicture("tower_s");
    shadow.Cache();
    CTestPicture& picture = AddPicture("tower", 2, 2);
    picture.def.startCol = 1;
    picture.def.startRow = 1;
    picture.def.depth = 7;
    picture.def.pShadow = &shadow.def;
    picture.Cache();

    struct TCase {
        std::uint8_t kingdom;
        int colour; // colour map number of the main image
    };
    const TCase cases[] = {{1, 3}, {2, 5}, {0, 4}, {9, 0}}; // kingdoms above 8 take no colour
    session.playerColours[0] = 4;
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.kingdom));
        CDrawTestObject* object = MakeObject(&picture.def, 5, 5, c.kingdom);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->drawState, nullptr);
        EXPECT_EQ(object->drawState->GetDrawDef(), &picture.def);
        EXPECT_EQ(object->drawState->GetFrameColumn(), 0); // the first frame
        EXPECT_EQ(object->drawState->GetFrameRow(), 0);
        EXPECT_EQ(object->drawState->GetDrawMode(), IMAGE_MODE_NORMAL);
        EXPECT_EQ(object->drawState->GetModeLevel(), 0);
        EXPECT_EQ(object->drawState->GetModeIndex(), c.colour);
        ASSERT_NE(object->secondDrawState, nullptr);
        EXPECT_EQ(object->secondDrawState->GetDrawDef(), &shadow.def);
        EXPECT_EQ(object->secondDrawState->GetDrawMode(), IMAGE_MODE_BLEND);
        EXPECT_EQ(object->secondDrawState->GetModeLevel(), 50);
        EXPECT_EQ(object->secondDrawState->GetModeIndex(), 0);
        EXPECT_EQ(object->depth, 7);
        DestroyObject(object);
    }
    // Done lets go of both images.
    EXPECT_EQ(picture.def.useCount, 0u);
    EXPECT_EQ(shadow.def.useCount, 0u);

    // Without a companion image and with a negative depth neither is taken.
    CTestPicture& plain = AddPicture("plain");
    plain.Cache();
    CDrawTestObject* object = MakeObject(&plain.def, 5, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->secondDrawState, nullptr);
    EXPECT_EQ(object->depth, 0);
}

TEST_F(VisualObjectDrawTest, AnObjectWithoutAPictureIsNotMadeAndTheFactoryEndsIt) {
    TObjectDef* def = FindObjectDef(kKindVisualObject, 1);
    ASSERT_NE(def, nullptr);
    tagRaceDef* part = GetRaceDef(def, 1);
    tagDrawDef* saved = part->pictures[PIC_CURRENT];
    part->pictures[PIC_CURRENT] = nullptr;
    const std::uint32_t createdBefore = def->created;

    CWVisualObject* object = Create(kKindVisualObject, 6, 6, 1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(GetMapBlockOfCell(6, 6)->count, 0);
    EXPECT_EQ(def->created, createdBefore);

    // Init itself answers the failure.
    auto* bare = new (std::nothrow) CDrawTestObject;
    ASSERT_NE(bare, nullptr);
    bare->SetKind(kKindVisualObject);
    tagObjCreateData record = MakeRecord(kKindVisualObject, 6, 6, 1);
    EXPECT_EQ(bare->Init(&record), 1u);
    EXPECT_EQ(bare->drawState, nullptr);
    DestroyObject(bare);
    part->pictures[PIC_CURRENT] = saved;

    ASSERT_NE(Create(kKindVisualObject, 6, 6, 1), nullptr);
}

TEST_F(VisualObjectDrawTest, TheCompanionImageIsDrawnFirstAndAnObjectOffTheMapAsAPreview) {
    std::vector<TDrawCall> calls;
    tagDrawDef mainDef{};
    mainDef.hotX = 10;
    mainDef.hotY = 20;
    tagDrawDef companionDef{};
    companionDef.hotX = -4;
    companionDef.hotY = 6;
    CTestPicture& picture = AddPicture("walker");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 3, 4);
    ASSERT_NE(object, nullptr);
    delete object->drawState;
    object->drawState = new CRecordingImage(calls, &mainDef, 8, 8);
    object->drawState->SetDrawMode(IMAGE_MODE_NORMAL, 0, 3);
    object->secondDrawState = new CRecordingImage(calls, &companionDef, 8, 8);

    object->Draw(nullptr, 0, 0); // no surface: nothing
    EXPECT_TRUE(calls.empty());
    TSurface surface(4, 4, 0);
    CMemoryDC dc(&surface.bitmap);
    object->Draw(&dc, 5, 7);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].image, object->secondDrawState);
    EXPECT_EQ(std::make_tuple(calls[0].x, calls[0].y), std::make_tuple(96 + 4 - 5, 128 - 6 - 7));
    EXPECT_EQ(calls[1].image, object->drawState);
    EXPECT_EQ(std::make_tuple(calls[1].x, calls[1].y), std::make_tuple(96 - 10 - 5, 128 - 20 - 7));
    EXPECT_EQ(std::make_tuple(calls[1].width, calls[1].height), std::make_tuple(32000, 32000));
    EXPECT_EQ(calls[1].mode, IMAGE_MODE_NORMAL);

    // Off the map: only the main image, in the colour ramp that says whether
    // the object fits at its cell.
    object->SetFlags(kObjNotOnMap);
    for (const bool fits : {true, false}) {
        calls.clear();
        object->placeQueries.clear();
        object->placeable = fits;
        object->Draw(&dc, 0, 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, object->drawState);
        EXPECT_EQ(calls[0].mode, IMAGE_MODE_RECOLOR);
        EXPECT_EQ(calls[0].level, fits ? 6 : 5);
        EXPECT_EQ(calls[0].index, 3);
        ASSERT_EQ(object->placeQueries.size(), 1u);
        EXPECT_EQ(object->placeQueries[0], (std::array<std::int16_t, 3>{3, 4, 0}));
    }
    // The recording images' definitions end with the test.
    object->ClearFlags(kObjNotOnMap);
    DestroyObject(object);
}

TEST_F(VisualObjectDrawTest, FramesStepAroundTheGridAndRepaintOnlyWhenTheyChange) {
    CTestPicture& picture = AddPicture("runner", 3, 2);
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 3, 3);
    ASSERT_NE(object, nullptr);
    CDefImage* state = object->drawState;
    auto frame = [state] { return std::make_pair(state->GetFrameColumn(), state->GetFrameRow()); };

    view.invalidated.clear();
    object->SetFrame(0, 0); // the frame it has: no repaint
    EXPECT_TRUE(view.invalidated.empty());
    object->SetFrame(2, 1); // the old place and the new one
    EXPECT_EQ(view.invalidated.size(), 2u);
    EXPECT_EQ(frame(), std::make_pair(2, 1));

    const struct {
        std::int32_t columns, rows;
        std::pair<int, int> frame;
    } steps[] = {
        {1, 0, {0, 1}},   // the last column wraps to the first
        {0, 1, {0, 0}},   // the last row too
        {-1, -1, {2, 1}}, // backwards from the first
        {7, 4, {0, 1}},   // more than a round
    };
    for (const auto& step : steps) {
        object->StepFrame(step.columns, step.rows);
        EXPECT_EQ(frame(), step.frame) << step.columns << ", " << step.rows;
    }

    // A definition without a grid has a single frame.
    std::vector<TDrawCall> calls;
    tagDrawDef gridless{};
    delete object->drawState;
    object->drawState = new CRecordingImage(calls, &gridless, 4, 4);
    object->StepFrame(1, 1);
    EXPECT_EQ(object->drawState->GetFrameColumn(), 0);
    EXPECT_EQ(object->drawState->GetFrameRow(), 0);
    DestroyObject(object);
}

TEST_F(VisualObjectDrawTest, FrameDurationsComeFromThePhaseDelaysOrTheFrameRate) {
    CTestPicture& picture = AddPicture("dancer");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 3, 3);
    ASSERT_NE(object, nullptr);
    std::vector<TDrawCall> calls;
    tagDrawDef def{};
    def.cols = 1;
    def.rows = 3;
    delete object->drawState;
    object->drawState = new CRecordingImage(calls, &def, 4, 4);

    auto moves = std::make_unique<tagObjMoves>();
    *moves = tagObjMoves{};
    moves->phases = 2;
    moves->delays[0] = 40;
    moves->delays[1] = 70;
    moves->delays[2] = 999; // past the phases
    const struct {
        const char* name;
        BYTE fps;
        bool table;
        int row;
        std::int32_t delay1;
        std::uint32_t ms;
    } cases[] = {
        {"no rate, no table", 0, false, 0, 70, 100},   {"8 frames a second", 8, false, 0, 70, 125},
        {"the table's row 0", 8, true, 0, 70, 40},     {"the table's row 1", 8, true, 1, 70, 70},
        {"a row past the table", 8, true, 2, 70, 125}, {"a row past the table, no rate", 0, true, 2, 70, 100},
        {"a negative delay", 8, true, 1, -5, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        def.fps = c.fps;
        def.pMoves = c.table ? moves.get() : nullptr;
        moves->delays[1] = c.delay1;
        object->drawState->SetFrame(0, c.row);
        EXPECT_EQ(object->GetFrameDuration(), c.ms);
    }
    DestroyObject(object);
}

TEST_F(VisualObjectDrawTest, TheStatusBarIsCentredOverTheObject) {
    CTestPicture& picture = AddPicture("wagon");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 2, 3);
    ASSERT_NE(object, nullptr);
    TShortRect bar;
    object->GetStatusBarRect(bar);
    EXPECT_EQ(Tuple(bar), std::make_tuple(64 + 6, 96 - 24, 64 + 25, 96 - 20));
    object->width = 2; // 40 pixels over 64
    object->GetStatusBarRect(bar);
    EXPECT_EQ(Tuple(bar), std::make_tuple(64 + 12, 96 - 24, 64 + 51, 96 - 20));
}

TEST_F(VisualObjectDrawTest, StatusBarsAreDrawnOnlyWhenTheOptionsAndTheObjectAllowIt) {
    CTestPicture& picture = AddPicture("guard");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 1, 1);
    ASSERT_NE(object, nullptr);
    const struct {
        const char* name;
        std::uint32_t flags;
        std::uint16_t health, maxHealth;
        std::uint8_t local, kingdom;
        std::uint32_t option;
        bool drawn;
    } cases[] = {
        {"all objects", 0, 5, 10, 1, 2, 2, true},           {"own objects, own", 0, 5, 10, 1, 1, 1, true},
        {"own objects, foreign", 0, 5, 10, 1, 2, 1, false}, {"option off", 0, 5, 10, 1, 1, 0, false},
        {"dying", kObjDying, 5, 10, 1, 1, 2, false},        {"no health", 0, 0, 10, 1, 1, 2, false},
        {"no max health", 0, 5, 0, 1, 1, 2, false},         {"no local player", 0, 5, 10, 0, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        object->ClearFlags(kObjDying);
        object->SetFlags(c.flags);
        object->health = c.health;
        object->maxHealth = c.maxHealth;
        object->kingdom = c.kingdom;
        session.settings.localKingdom = c.local;
        view.statusBarOption = c.option;
        TSurface surface(64, 64, 0x1234);
        {
            CMemoryDC dc(&surface.bitmap);
            object->DrawStatusBars(&dc, 0, 0);
        }
        EXPECT_EQ(surface.Changed(0x1234) != 0, c.drawn);
    }
    object->ClearFlags(kObjDying);
}

TEST_F(VisualObjectDrawTest, StatusBarsShowMannaMarksAndTheCompactStyle) {
    constexpr WORD kBackground = 0x1234;
    CTestPicture& picture = AddPicture("mage");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 1, 1); // bar from (38, 8) to (57, 12)
    ASSERT_NE(object, nullptr);
    object->SetFlags(kObjUnit);
    object->health = 30; // above its maximum: a full bar
    object->maxHealth = 20;
    object->maxManna = 40;
    object->manna = 10;
    object->level = 12;
    units.extraManaMarks.insert(object);
    auto* item = new (std::nothrow) CDrawTestObject;
    ASSERT_NE(item, nullptr);
    item->SetFlags(kPassFlag);
    object->containedObjects = new ObjList;
    object->containedObjects->Add(item);
    view.statusBarOption = 2;

    auto draw = [&](std::uint32_t compact) {
        view.compactStatusBars = compact;
        auto surface = std::make_unique<TSurface>(64, 16, kBackground);
        CMemoryDC dc(&surface->bitmap);
        object->DrawStatusBars(&dc, 0, 0);
        return surface;
    };
    auto pixel = [](const TSurface& s, int x, int y) { return s.bitmap.GetPixel(x, y); };

    auto full = draw(0);
    EXPECT_EQ(pixel(*full, 56, 9), To565(0x00FF00));  // the last inner pixel: full
    EXPECT_EQ(pixel(*full, 39, 12), To565(0x0000FF)); // a quarter of 18 pixels of manna
    EXPECT_EQ(pixel(*full, 42, 12), To565(0x0000FF));
    EXPECT_EQ(pixel(*full, 43, 12), To565(0x000000));
    EXPECT_EQ(pixel(*full, 34, 12), To565(0xFF8000)); // the unit's extra mark
    EXPECT_EQ(pixel(*full, 34, 8), To565(0xFFFF00));  // it holds an object with a pass
    EXPECT_EQ(pixel(*full, 36, 10), To565(0xE2A319)); // level 12
    EXPECT_EQ(pixel(*full, 37, 10), kBackground);     // the margin's last column stays free

    // Compact: only the marks; the level mark from level 1.
    object->level = 1;
    auto compact = draw(1);
    EXPECT_EQ(pixel(*compact, 34, 8), To565(0xFFFF00));
    EXPECT_EQ(pixel(*compact, 36, 10), To565(0xA37B1B));
    EXPECT_EQ(pixel(*compact, 34, 12), kBackground);
    EXPECT_EQ(compact->Changed(kBackground), 3 * 2 * 2);
    // The full style shows no level mark below level 4.
    auto low = draw(0);
    EXPECT_EQ(pixel(*low, 36, 10), kBackground);

    // No object with a pass inside: no mark.
    item->ClearFlags(kPassFlag);
    auto without = draw(1);
    EXPECT_EQ(pixel(*without, 34, 8), kBackground);
    object->containedObjects->Remove(item);
    delete item;
}

TEST_F(VisualObjectDrawTest, SetDrawDefChangesThePictureOrOnlyItsColouring) {
    CTestPicture& first = AddPicture("cart");
    first.Cache();
    CTestPicture& shadow = AddPicture("cart2_s");
    shadow.Cache();
    CTestPicture& second = AddPicture("cart2", 2, 2);
    second.def.startRow = 1;
    second.def.depth = 7;
    second.def.pShadow = &shadow.def;
    second.Cache();
    CDrawTestObject* object = MakeObject(&first.def, 4, 4);
    ASSERT_NE(object, nullptr);
    object->height = 0; // two view records
    object->Hide();
    object->Show();
    object->SetFrame(1, 0);
    CDefImage* state = object->drawState;

    // The same definition with mode 255 only repaints.
    view.invalidated.clear();
    object->SetDrawDef(&first.def, 255, 9, 9);
    EXPECT_EQ(object->drawState, state);
    EXPECT_EQ(std::make_tuple(state->GetDrawMode(), state->GetModeLevel(), state->GetModeIndex()),
              std::make_tuple(0, 0, 3));
    EXPECT_EQ(view.invalidated.size(), 1u);
    // With a mode it sets the colouring.
    object->SetDrawDef(&first.def, IMAGE_MODE_RECOLOR, 6, 0);
    EXPECT_EQ(object->drawState, state);
    EXPECT_EQ(std::make_tuple(state->GetDrawMode(), state->GetModeLevel()), std::make_tuple(6, 6));

    // Another definition: a new state at the old column and the default row,
    // with the old colouring, its companion image, and its depth.
    view.resorts = 0;
    object->SetDrawDef(&second.def, 255, 0, 0);
    ASSERT_NE(object->drawState, nullptr);
    EXPECT_EQ(object->drawState->GetDrawDef(), &second.def);
    EXPECT_EQ(object->drawState->GetFrameColumn(), 1);
    EXPECT_EQ(object->drawState->GetFrameRow(), 1);
    EXPECT_EQ(std::make_tuple(object->drawState->GetDrawMode(), object->drawState->GetModeLevel()),
              std::make_tuple(6, 6));
    EXPECT_EQ(first.def.useCount, 0u); // the old state is gone
    ASSERT_NE(object->secondDrawState, nullptr);
    EXPECT_EQ(object->secondDrawState->GetDrawDef(), &shadow.def);
    EXPECT_EQ(object->secondDrawState->GetDrawMode(), IMAGE_MODE_BLEND);
    EXPECT_EQ(object->secondDrawState->GetModeLevel(), 50);
    EXPECT_EQ(object->depth, 7);
    ASSERT_NE(object->viewRecords[1], nullptr);
    EXPECT_EQ(object->viewRecords[0]->depth, 7);
    EXPECT_EQ(object->viewRecords[1]->depth, 7);
    EXPECT_EQ(view.resorts, 2);

    // Back, with a colouring of its own: no companion image; a negative
    // depth leaves the depth.
    object->SetDrawDef(&first.def, IMAGE_MODE_NORMAL, 0, 5);
    EXPECT_EQ(object->drawState->GetModeIndex(), 5);
    EXPECT_EQ(object->secondDrawState, nullptr);
    EXPECT_EQ(object->depth, 7);
    EXPECT_EQ(second.def.useCount, 0u);
    EXPECT_EQ(shadow.def.useCount, 0u);

    // The units' -1 is a mode byte of 255 too: a new picture (an attack, a
    // death) keeps the kingdom's colour.
    object->SetDrawDef(&second.def, -1, 0, 0);
    EXPECT_EQ(object->drawState->GetDrawDef(), &second.def);
    EXPECT_EQ(std::make_tuple(object->drawState->GetDrawMode(), object->drawState->GetModeIndex()),
              std::make_tuple(int(IMAGE_MODE_NORMAL), 5));
    object->SetDrawDef(&second.def, -1, 0, 0);
    EXPECT_EQ(object->drawState->GetModeIndex(), 5);

    // No definition: the old state stays.
    state = object->drawState;
    object->SetDrawDef(nullptr, 0, 0, 0);
    EXPECT_EQ(object->drawState, state);
}

TEST_F(VisualObjectDrawTest, TheLookFollowsTheFirstRuleThatHolds) {
    CTestPicture& picture = AddPicture("knight");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 4, 4);
    ASSERT_NE(object, nullptr);
    SetDiplomacy(1, 2, GetDiplomacy(1, 2) | kDiploSharedVision);
    SetDiplomacy(9, 2, GetDiplomacy(9, 2) | kDiploSharedVision);
    auto bit = [](int effect) { return 1u << effect; };
    const struct {
        const char* name;
        std::uint32_t effects;
        bool unit, extraMark, visibleToAll;
        std::uint8_t kingdom, local;
        std::tuple<int, int, int> look;
    } cases[] = {
        {"effect 14 first", bit(14) | bit(6) | bit(7) | bit(13), true, true, true, 1, 1, {6, 11, 0}},
        {"then effect 6", bit(6) | bit(7) | bit(13), true, true, true, 1, 1, {6, 9, 0}},
        {"then effect 7", bit(7) | bit(13), true, true, true, 1, 1, {6, 8, 0}},
        {"then effect 13", bit(13), true, true, true, 1, 1, {6, 10, 0}},
        {"then a unit's extra mark", 0, true, true, true, 1, 1, {6, 12, 0}},
        {"the mark only for units", 0, false, true, true, 1, 1, {0, 0, 3}},
        {"visible to everyone", 0, true, false, true, 1, 1, {0, 0, 3}},
        {"no shared vision", 0, true, false, false, 1, 3, {8, 0, 0}},
        {"shared vision", 0, true, false, false, 1, 2, {1, 50, 3}},
        {"no local player", 0, true, false, false, 1, 0, {1, 50, 3}},
        {"a kingdom above 8", 0, true, false, false, 9, 2, {1, 50, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        object->spellEffects = c.effects;
        object->ClearFlags(kObjUnit | kObjVisibleToAll);
        object->SetFlags((c.unit ? std::uint32_t(kObjUnit) : 0u) |
                         (c.visibleToAll ? std::uint32_t(kObjVisibleToAll) : 0u));
        units.extraManaMarks.clear();
        if (c.extraMark)
            units.extraManaMarks.insert(object);
        object->kingdom = c.kingdom;
        session.settings.localKingdom = c.local;
        view.invalidated.clear();
        object->UpdateLook();
        const CDefImage* state = object->drawState;
        EXPECT_EQ(std::make_tuple(state->GetDrawMode(), state->GetModeLevel(), state->GetModeIndex()),
                  c.look);
        EXPECT_EQ(view.invalidated.size(), 1u);
    }
    object->kingdom = 1;
}

TEST_F(VisualObjectDrawTest, ThePlayerColourIsTheSetupColoursTableEntry) {
    CTestPicture& picture = AddPicture("flag");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 4, 4);
    ASSERT_NE(object, nullptr);
    const struct {
        std::uint8_t kingdom;
        DWORD colour;
    } cases[] = {{1, QuorGetPlayerColor(3)},
                 {2, QuorGetPlayerColor(5)},
                 {0, QuorGetPlayerColor(0)},
                 {10, QuorGetPlayerColor(0)}};
    EXPECT_NE(QuorGetPlayerColor(3), QuorGetPlayerColor(0));
    for (const auto& c : cases) {
        object->kingdom = c.kingdom;
        EXPECT_EQ(object->GetPlayerColour(), c.colour) << int(c.kingdom);
    }
    object->kingdom = 1;
}

TEST_F(VisualObjectDrawTest, RectanglesTakeTheFrameTheMarksTheBarsAndTheCompanionImage) {
    CTestPicture& shadow = AddPicture("post_s");
    shadow.def.hotX = -6; // its frame lies 8 pixels right of the main one
    shadow.Cache();
    CTestPicture& picture = AddPicture("post");
    picture.def.selX = -1;
    picture.def.selY = -2;
    picture.def.selWidth = 7;
    picture.def.selHeight = 8;
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 1, 1); // pixel (32, 32), hot spot (2, 3)
    ASSERT_NE(object, nullptr);
    object->SetFrame(1, 0);
    TShortRect rect;
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(30, 29, 33, 32)); // the whole frame
    object->GetImageRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(29, 27, 35, 34)); // the marks box

    // A rectangle per frame (entry row x columns + column), relative to the
    // frame's corner; a frame past the end of the table takes the whole frame.
    std::vector<BYTE> table(2 + 2 * 8);
    StoreLE16(table.data(), 2);
    const std::int16_t entries[2][4] = {{1, 0, 2, 3}, {0, 1, 3, 2}};
    for (int e = 0; e < 2; ++e)
        for (int i = 0; i < 4; ++i)
            StoreLE16(table.data() + 2 + e * 8 + i * 2, WORD(entries[e][i]));
    picture.def.pPoints = table.data();
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(30, 30, 33, 31));
    StoreLE16(table.data(), 1); // frame 1 now lies past the table: the whole frame
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(30, 29, 33, 32));
    object->SetFrame(0, 0);
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(31, 29, 32, 32));
    picture.def.pPoints = nullptr;

    // Selected: with the marks box; with the bars on: the bars and their margin.
    object->SetFlags(kObjSelected);
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(29, 27, 35, 34));
    object->ClearFlags(kObjSelected);
    object->SetFlags(kObjBlink);
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(29, 27, 35, 34));
    object->ClearFlags(kObjBlink);
    view.statusBarOption = 1;
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(30 + 0, 8, 57, 32)); // bar from 38 - 4 to 57, 8 to 12
    view.statusBarOption = 0;

    // With the companion image: its own frame at its own hot spot.
    delete object->secondDrawState;
    object->secondDrawState = CWVisualObject::OpenDrawState(&shadow.def);
    ASSERT_NE(object->secondDrawState, nullptr);
    object->GetRect(rect);
    EXPECT_EQ(Tuple(rect), std::make_tuple(30, 29, 41, 32));
}

TEST_F(VisualObjectDrawTest, RepaintsAreGatedAndSelectedObjectsRepaintTheirMarksFirst) {
    CTestPicture& picture = AddPicture("archer");
    picture.Cache();
    CDrawTestObject* object = MakeObject(&picture.def, 1, 1); // frame (30, 29, 33, 32)
    ASSERT_NE(object, nullptr);
    ASSERT_FALSE(object->GetFlags() & kObjHidden);

    view.invalidated.clear();
    object->Invalidate(nullptr);
    ASSERT_EQ(view.invalidated.size(), 1u);
    EXPECT_EQ(Tuple(view.invalidated[0]), std::make_tuple(30, 29, 33, 32));
    const TShortRect given{1, 2, 3, 4};
    object->Invalidate(&given);
    ASSERT_EQ(view.invalidated.size(), 2u);
    EXPECT_EQ(Tuple(view.invalidated[1]), Tuple(given));

    // Gates: inside another object, held, hidden, or without a picture.
    for (const std::uint32_t gate : {kUnseenFlag, kInsideHolderFlag, std::uint32_t(kObjHidden)}) {
        view.invalidated.clear();
        object->SetFlags(gate);
        object->Invalidate(nullptr);
        object->Invalidate(&given);
        EXPECT_TRUE(view.invalidated.empty()) << std::hex << gate;
        object->ClearFlags(gate);
    }

    // Selected, with the bars on: the marks first (four edges, the group's
    // square, the bars), then the object.
    object->SetFlags(kObjSelected | kObjSelectable);
    object->groupNumber = 2;
    view.statusBarOption = 2;
    view.invalidated.clear();
    object->Invalidate(nullptr);
    ASSERT_EQ(view.invalidated.size(), 7u);
    EXPECT_EQ(Tuple(view.invalidated[0]), std::make_tuple(29, 28, 34, 31)); // top edge
    EXPECT_EQ(Tuple(view.invalidated[1]), std::make_tuple(31, 28, 34, 33)); // right edge
    EXPECT_EQ(Tuple(view.invalidated[2]), std::make_tuple(29, 30, 34, 33)); // lower edge
    EXPECT_EQ(Tuple(view.invalidated[3]), std::make_tuple(29, 28, 32, 33)); // left edge
    EXPECT_EQ(Tuple(view.invalidated[4]), std::make_tuple(22, 21, 29, 28)); // group square
    EXPECT_EQ(Tuple(view.invalidated[5]), std::make_tuple(34, 8, 57, 12));  // bars and margin
    EXPECT_EQ(Tuple(view.invalidated[6]), std::make_tuple(30, 8, 57, 32));  // the object
    // Not selectable: the edges only.
    object->ClearFlags(kObjSelectable);
    view.invalidated.clear();
    object->Invalidate(nullptr);
    EXPECT_EQ(view.invalidated.size(), 5u);
    // With the bars off the marks still go with the object (the group digit
    // reaches past its picture), but no bars.
    object->SetFlags(kObjSelectable);
    view.statusBarOption = 0;
    view.invalidated.clear();
    object->Invalidate(nullptr);
    ASSERT_EQ(view.invalidated.size(), 6u);
    EXPECT_EQ(Tuple(view.invalidated[4]), std::make_tuple(22, 21, 29, 28)); // group square
    object->ClearFlags(kObjSelected);
    view.invalidated.clear();
    object->Invalidate(nullptr);
    EXPECT_EQ(view.invalidated.size(), 1u);

    delete object->drawState;
    object->drawState = nullptr;
    view.invalidated.clear();
    object->Invalidate(nullptr);
    EXPECT_TRUE(view.invalidated.empty());
}

TEST_F(VisualObjectDrawTest, ObjectMessagesGoToTheOwnerOrToTheOtherPlayers) {
    CTestPicture& picture = AddPicture("herald");
    picture.Cache();
    CDrawTestObject* own = MakeObject(&picture.def, 1, 1, 1);
    CDrawTestObject* foreign = MakeObject(&picture.def, 3, 3, 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(foreign, nullptr);
    own->ShowObjectMessage("mine", 0);
    foreign->ShowObjectMessage("theirs", 0);
    foreign->ShowObjectMessage("to all", 1);
    own->ShowObjectMessage(nullptr, 1);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, "mine");
    EXPECT_EQ(view.messages[0].colour, 255u);
    ASSERT_EQ(view.playerMessages.size(), 1u);
    EXPECT_EQ(view.playerMessages[0], "to all");
}

} // namespace
