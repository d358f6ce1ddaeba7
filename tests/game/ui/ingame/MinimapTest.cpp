// The minimap on the memory terminal over a small world with a lock-step
// session: its picture and dots, the view frame and its clamping, markers,
// the refresh period, and the move orders that a right-click issues.
#include "game/ui/ingame/Minimap.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "gamedata/Colors.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/HudLayout.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace cmdtest;

constexpr std::uint16_t kFootman = 3;
// The minimap box of the bottom bar at 800 x 600 and a view of 800 x 424.
const TRect kBox = {24, 460, 155, 591};

class MinimapTest : public CCommandWorldTest {
protected:
    void SetUp() override {
        CCommandWorldTest::SetUp();
        GetGameSessionState().gameExists = 1;
        GetHudLayout() = tagHudLayout{};
        GetHudLayout().minimap = kBox;
        const std::int16_t viewBox[4] = {0, 28, 800, 424};
        std::memcpy(GetHudLayout().view, viewBox, sizeof viewBox);
        m_moveOrder = AddTestOrder("move", "Move");
        AddTestOrder("move_sneak", "Sneak");
        AddTestOrder("move_advance", "Advance");
        view.selectionList = &m_selection;
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        CreateMinimapPictures();
        m_minimap =
            new CMinimap(m_screen->Desktop(), &kBox, GetMinimapShownPicture(), {0, 0, 24, 12}, kTestMapSize);
        m_screen->Pump();
    }
    void TearDown() override {
        m_screen.reset();
        FreeMinimapPictures();
        view.selectionList = nullptr;
        while (m_selection.PopFront() || m_selection.GetCount() != 0) {
        }
        GetHudLayout() = tagHudLayout{};
        GetGameSessionState().gameExists = 0;
        CCommandWorldTest::TearDown();
    }

    // The screen point of a map cell on the minimap.
    TPoint Screen(int cellX, int cellY) const {
        const TPoint p = m_minimap->CellToPoint(cellX, cellY);
        return {std::int16_t(m_minimap->Rect().left + p.x), std::int16_t(m_minimap->Rect().top + p.y)};
    }

    // The packets scheduled since the `from`th.
    std::vector<TCommandFields> Issued(std::size_t from = 0) {
        std::vector<TCommandFields> found;
        const auto& commands = lockstep->GetCommands();
        for (std::size_t i = from; i < commands.size(); ++i) {
            const tagSessionCommand& c = commands[i];
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }

    std::unique_ptr<CTestDesktop> m_screen;
    CMinimap* m_minimap = nullptr; // owned by the desktop
    ObjList m_selection;
    tagOrderDef* m_moveOrder = nullptr;
};

// A 64-cell map in a 132-pixel box: one pixel a cell, the window a 64-pixel
// square centred in the box, the frame the size of the view in cells.
TEST_F(MinimapTest, TheMapFillsACentredSquareAndTheFrameHasTheViewsSize) {
    EXPECT_EQ(m_minimap->GetCellsPerPixel().x, 1);
    const TRect& r = m_minimap->Rect();
    EXPECT_EQ(r.right - r.left + 1, 64);
    EXPECT_EQ(r.bottom - r.top + 1, 64);
    EXPECT_EQ(r.left, 24 + (132 - 64) / 2);
    EXPECT_EQ(r.top, 460 + (132 - 64) / 2);
    const TShortRect& f = m_minimap->GetViewFrame();
    EXPECT_EQ(f.right - f.left + 1, 800 / 32);
    EXPECT_EQ(f.bottom - f.top + 1, 424 / 32);
}

// A press centres the frame on the cell, clamped so that it stays inside
// the map; the drag follows the pointer; the release ends the drag.
TEST_F(MinimapTest, ClicksAndDragsMoveTheFrameInsideTheMap) {
    const struct {
        int cellX, cellY;
        int left, top;
    } cases[] = {
        {32, 32, 32 - 25 / 2, 32 - 13 / 2},
        {0, 0, 0, 0},
        {63, 63, 64 - 25, 64 - 13},
        {63, 0, 64 - 25, 0},
    };
    for (const auto& c : cases) {
        const TPoint p = Screen(c.cellX, c.cellY);
        m_screen->Click(p.x, p.y);
        m_screen->Advance(20);
        EXPECT_EQ(m_minimap->GetViewFrame().left, c.left) << c.cellX << "," << c.cellY;
        EXPECT_EQ(m_minimap->GetViewFrame().top, c.top) << c.cellX << "," << c.cellY;
        EXPECT_EQ(m_minimap->GetViewFrame().right, c.left + 24);
        EXPECT_EQ(m_minimap->GetDragState(), 0u);
    }
    const TPoint from = Screen(20, 20);
    const TPoint to = Screen(40, 30);
    m_screen->LeftDown(from.x, from.y);
    m_screen->Advance(20);
    EXPECT_EQ(m_minimap->GetDragState(), 1u);
    m_screen->MouseMove(to.x, to.y);
    m_screen->Advance(20);
    EXPECT_EQ(m_minimap->GetViewFrame().left, 40 - 12);
    EXPECT_EQ(m_minimap->GetViewFrame().top, 30 - 6);
    m_screen->LeftUp(to.x, to.y);
    m_screen->Advance(20);
    EXPECT_EQ(m_minimap->GetDragState(), 0u);
}

TEST_F(MinimapTest, MarkersAreBoundedShrinkAndGo) {
    for (int i = 0; i < kMinimapMarkers + 1; ++i)
        m_minimap->AddMarker(10, 10, 1, i == 0 ? 0x00FF0000 : kMarkerPlayerColour);
    EXPECT_EQ(m_minimap->GetMarkerCount(), kMinimapMarkers);
    const TMinimapMarker& first = m_minimap->GetMarker(0);
    EXPECT_EQ(first.colour, 0x00FF0000u);
    EXPECT_EQ(first.rect.right - first.rect.left, 32);
    m_screen->Advance(150);
    EXPECT_EQ(m_minimap->GetMarker(0).rect.right - m_minimap->GetMarker(0).rect.left, 30);
    // Shrunk 17 times, gone at the 18th step.
    m_screen->Advance(1550);
    EXPECT_EQ(m_minimap->GetMarkerCount(), kMinimapMarkers);
    m_screen->Advance(200);
    EXPECT_EQ(m_minimap->GetMarkerCount(), 0);

    m_minimap->AddMarker(1, 1, 1, 1);
    m_minimap->AddMarker(2, 2, 1, 2);
    m_minimap->AddMarker(3, 3, 1, 3);
    m_minimap->RemoveMarker(1);
    ASSERT_EQ(m_minimap->GetMarkerCount(), 2);
    EXPECT_EQ(m_minimap->GetMarker(0).colour, 1u);
    EXPECT_EQ(m_minimap->GetMarker(1).colour, 3u);
}

TEST_F(MinimapTest, TheRefreshSpeedsUpWithTheGame) {
    const struct {
        std::int32_t speed;
        DWORD ms;
    } cases[] = {{0, 6000}, {4, 6000}, {5, 3000}, {10, 2000}, {15, 1500}};
    for (const auto& c : cases)
        EXPECT_EQ(CMinimap::RefreshPeriod(c.speed), c.ms) << c.speed;
}

// Objects show as dots in their colour where the local kingdom sees them,
// selected units in the highlight colour, and nothing in the dark.
TEST_F(MinimapTest, DotsShowTheObjectsTheLocalKingdomSees) {
    units.answers[kFootman][kQueryMinimapDot] = kMinimapDot2x2;
    RevealRect(0, 0, 20, 20, 0, 1, nullptr);
    // The local kingdom's sight covers the explored corner of the map.
    AdjustSightRect(0, 0, 21, 21, 1);
    CWVisualObject* own = Create(kFootman, 5, 6, 1);
    CWVisualObject* seen = Create(kFootman, 10, 10, 2);
    CWVisualObject* hidden = Create(kFootman, 40, 40, 2);
    ASSERT_TRUE(own && seen && hidden);
    own->SetFlags(kObjSelected);
    const auto centre = [](const CWVisualObject* o) {
        return TPoint{std::int16_t(o->tileX + o->width / 2), std::int16_t(o->tileY + o->length / 2)};
    };
    // A mark in the map's picture under each object: a dot covers it.
    const WORD mark = 0x1234;
    for (const CWVisualObject* o : {own, seen, hidden})
        std::memcpy(GetMinimapShownPicture()->PixelAddress(centre(o).x, centre(o).y), &mark, 2);
    m_minimap->RefreshObjects();
    const auto to555 = [](DWORD c) {
        return WORD(((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F));
    };
    const TPoint o = centre(own);
    EXPECT_EQ(m_minimap->GetPicturePixel(o.x, o.y), to555(kMinimapHighlight));
    EXPECT_EQ(m_minimap->GetPicturePixel(o.x + 1, o.y + 1), to555(kMinimapHighlight));
    const TPoint v = centre(seen);
    const tagRGB rgb = QuorGetPlayerRGB(seen->GetKingdomColourIndex());
    EXPECT_EQ(m_minimap->GetPicturePixel(v.x, v.y),
              to555(DWORD(rgb.red) << 16 | DWORD(rgb.green) << 8 | rgb.blue));
    EXPECT_NE(m_minimap->GetPicturePixel(v.x, v.y), mark);
    // In the dark the map shows through.
    const TPoint h = centre(hidden);
    EXPECT_EQ(m_minimap->GetPicturePixel(h.x, h.y), mark);
    EXPECT_EQ(m_minimap->GetPicturePixel(h.x + 1, h.y + 1), 0);
}

// Every kingdom's dot has the kingdom's own colour whatever the screen's
// 16-bit layout: the objects give their colours in the screen's format and
// the minimap's picture is 5-5-5.
TEST_F(MinimapTest, DotsHaveTheKingdomsColoursOnEverySixteenBitLayout) {
    units.answers[kFootman][kQueryMinimapDot] = kMinimapDot2x2;
    RevealRect(0, 0, 40, 40, 0, 1, nullptr);
    AdjustSightRect(0, 0, 41, 41, 1);
    std::vector<CWVisualObject*> dots;
    for (std::uint8_t k = 1; k <= 2; ++k)
        dots.push_back(Create(kFootman, std::int16_t(4 + 6 * k), 20, k));
    const int kept = GetScreenKind();
    for (const int kind : {PIXEL_KIND_555, PIXEL_KIND_565}) {
        SetScreenKind(kind);
        QuorInitColors();
        m_minimap->RefreshObjects();
        for (CWVisualObject* o : dots) {
            ASSERT_NE(o, nullptr);
            const tagRGB rgb = QuorGetPlayerRGB(o->GetKingdomColourIndex());
            const WORD want = WORD((rgb.red >> 3) << 10 | (rgb.green >> 3) << 5 | (rgb.blue >> 3));
            EXPECT_EQ(m_minimap->GetPicturePixel(o->tileX + o->width / 2, o->tileY + o->length / 2), want)
                << "kingdom " << int(o->kingdom) << " layout " << kind;
        }
    }
    SetScreenKind(kept);
    QuorInitColors();
}

// The shown picture takes a cell of the full one when it is revealed.
TEST_F(MinimapTest, RevealedCellsAreCopiedIntoTheShownPicture) {
    CBitmap* full = GetMinimapFullPicture();
    CBitmap* shown = GetMinimapShownPicture();
    ASSERT_TRUE(full && shown);
    const WORD mark = 0x1234;
    std::memcpy(full->PixelAddress(7, 9), &mark, 2);
    WORD before = 1;
    std::memcpy(&before, shown->PixelAddress(7, 9), 2);
    EXPECT_EQ(before, 0);
    CopyMinimapCell(7, 9);
    CopyMinimapCell(-1, 9);
    CopyMinimapCell(7, 900);
    WORD after = 0;
    std::memcpy(&after, shown->PixelAddress(7, 9), 2);
    EXPECT_EQ(after, mark);
}

// A right-click sends the selection to the cell as a command: "move", with
// Alt "move_sneak", with Ctrl "move_advance"; nothing for another kingdom's
// unit or without a selection.
TEST_F(MinimapTest, RightClicksIssueMoveOrdersForTheSelection) {
    CWVisualObject* unit = Create(kFootman, 5, 5, 1);
    ASSERT_NE(unit, nullptr);
    const TPoint p = Screen(30, 40);
    m_screen->RightDown(p.x, p.y);
    m_screen->RightUp(p.x, p.y);
    m_screen->Advance(20);
    EXPECT_TRUE(Issued().empty());

    m_selection.AppendHandleUnique(unit->GetHandle());
    const struct {
        std::uint32_t key;
        const char* order;
    } cases[] = {{0, "move"}, {kKeyAlt, "move_sneak"}, {kKeyControl, "move_advance"}};
    for (const auto& c : cases) {
        const std::size_t before = lockstep->GetCommands().size();
        view.keysDown.clear();
        if (c.key)
            view.keysDown.push_back(c.key);
        m_screen->RightDown(p.x, p.y);
        m_screen->RightUp(p.x, p.y);
        m_screen->Advance(20);
        const auto issued = Issued(before);
        ASSERT_EQ(issued.size(), 1u) << c.order;
        EXPECT_EQ(issued[0].code, kCommandExecOrderMulti);
        EXPECT_EQ(issued[0].orderId, FindOrderDef(c.order)->id) << c.order;
        EXPECT_EQ(issued[0].selection, std::vector<TObjectHandle>{unit->GetHandle()});
        EXPECT_EQ(issued[0].parameters, std::vector<std::uint32_t>{(40u << 16) | 30u});
    }
    view.keysDown.clear();

    // Another kingdom's unit takes no orders from here.
    const std::size_t before = lockstep->GetCommands().size();
    m_selection.PopFront();
    CWVisualObject* other = Create(kFootman, 8, 8, 2);
    m_selection.AppendHandleUnique(other->GetHandle());
    m_screen->RightDown(p.x, p.y);
    m_screen->RightUp(p.x, p.y);
    m_screen->Advance(20);
    EXPECT_TRUE(Issued(before).empty());
}

// Without an overview picture the minimap still stands: every cell is a
// pixel and nothing divides by zero.
TEST_F(MinimapTest, AMinimapWithoutAPictureStands) {
    auto* bare = new CMinimap(m_screen->Desktop(), &kBox, nullptr, {0, 0, 24, 12}, kTestMapSize);
    EXPECT_EQ(bare->GetCellsPerPixel().x, 1);
    EXPECT_EQ(bare->GetCellsPerPixel().y, 1);
    bare->RefreshObjects();
    m_screen->Pump();
    EXPECT_EQ(bare->GetPicturePixel(0, 0), 0);
    delete bare;
    // The first minimap is no longer the one named; a new one is.
    EXPECT_EQ(GetMinimap(), nullptr);
}

} // namespace
