/*
 * Drags popups and menu screens with a simulated mouse and reads painted pixels to check the
 * menu's frame. A popup may leave the screen until 50 pixels remain, while a draggable menu has to
 * stay wholly inside its parent. Both kinds of drag press, move and release through the test
 * desktop, then pump before the rectangle is compared. For painting, a frame image of nine
 * differently coloured pieces shows which piece landed where, and whether the background shows
 * through. Frame images pass to the menu, but a background remains the caller's to delete.
 */
#include "game/platform/windows/toolkit/MenuScreen.h"
#include "game/platform/windows/toolkit/PopupWnd.h"

#include "game/platform/windows/RectList.h"
#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Used in failure messages, where a rectangle is easier to read as its four edges.
std::string Str(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The popup should move by the distance from grab point to release point, and then be held at the
// limits: `expected` is the result after both steps.
struct TDragCase {
    const char* name;
    int grabX, grabY; // where the pointer grabs the popup at (100, 100, 299, 199)
    int toX, toY;     // where it lets go, on a 640 x 480 screen
    TRect expected;
};

} // namespace

class PopupDragTest : public ::testing::TestWithParam<TDragCase> {};

TEST_P(PopupDragTest, KeepsFiftyPixelsOnTheScreen) {
    const TDragCase& c = GetParam();
    // Declared before the desktop, so it is there for the whole life of the popup and is destroyed
    // last.
    CFakeToolkitWeather weather;
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    CPopupWnd* popup = new CPopupWnd(screen.Desktop(), nullptr, WS_VISIBLE);
    const TRect start = Rc(100, 100, 299, 199);
    popup->SetRect(&start, TRUE, TRUE);
    screen.Drag(c.grabX, c.grabY, c.toX, c.toY, 1);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(popup->Rect(), c.expected)) << c.name << ": " << Str(popup->Rect());
    EXPECT_FALSE(popup->IsDragging());
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);
    // The rain mask lost the old rectangle and got the new one.
    ASSERT_EQ(weather.calls.size(), 2u) << c.name;
    EXPECT_FALSE(weather.calls[0].add);
    EXPECT_TRUE(IsSameRect(weather.calls[0].rect, start));
    EXPECT_TRUE(weather.calls[1].add);
    EXPECT_TRUE(IsSameRect(weather.calls[1].rect, c.expected));
}

// "far left" moves by -290, which would put the left edge at -190; it is held at -150, so columns
// 0 to 49 stay visible. "far right" would reach 629 and stops at 640 - 50 = 590. "far down" would
// reach 474 and stops at 480 - 50 = 430. The last two cases move by 490 and 489, landing exactly
// on the limit and one pixel before it, where nothing may be corrected.
INSTANTIATE_TEST_SUITE_P(
    Edges, PopupDragTest,
    ::testing::Values(TDragCase{"inside", 150, 140, 250, 240, {200, 200, 399, 299}},
                      TDragCase{"far left", 290, 140, 0, 140, {-150, 100, 49, 199}},
                      TDragCase{"far right", 110, 140, 639, 140, {590, 100, 789, 199}},
                      TDragCase{"far up", 150, 190, 150, 0, {100, -50, 299, 49}},
                      TDragCase{"far down", 150, 105, 150, 479, {100, 430, 299, 529}},
                      TDragCase{"at the right limit", 110, 140, 600, 140, {590, 100, 789, 199}},
                      TDragCase{"one short of the right limit", 110, 140, 599, 140, {589, 100, 788, 199}}));

TEST(PopupWndTest, TheGamesRootWindowBoundsTheDrag) {
    CFakeToolkitSession session;
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    CTestWindow* root = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, CTestWindow::NO_FILL);
    // With a root window set, its 320 x 240 area bounds the drag instead of the 640 x 480 desktop.
    session.screen = root;
    CPopupWnd* popup = new CPopupWnd(screen.Desktop(), nullptr, WS_VISIBLE);
    const TRect start = Rc(100, 100, 199, 149);
    popup->SetRect(&start, TRUE, TRUE);
    screen.Drag(150, 120, 639, 479, 2);
    screen.Pump();
    // The drag of (489, 359) would end at (589, 459). It is held at 320 - 50 = 270 and 240 - 50 =
    // 190.
    EXPECT_TRUE(IsSameRect(popup->Rect(), Rc(270, 190, 369, 239))) << Str(popup->Rect());
}

TEST(PopupWndTest, APressOnAControlDoesNotDragAndControlsMoveWithThePopup) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    CPopupWnd* popup = new CPopupWnd(screen.Desktop(), nullptr, WS_VISIBLE);
    const TRect start = Rc(100, 100, 299, 199);
    popup->SetRect(&start, TRUE, TRUE);
    CTestWindow* control = new CTestWindow(popup, 110, 110, 139, 129, 5);
    // The press at (120, 120) hits the control, so the control takes the mouse input and the popup
    // stays put.
    screen.Drag(120, 120, 400, 400, 2);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(popup->Rect(), start));
    EXPECT_FALSE(control->MouseCodes().empty());
    // A drag by a free part carries the control along.
    screen.Drag(200, 180, 210, 190, 1);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(popup->Rect(), Rc(110, 110, 309, 209)));
    // Child rectangles are in screen coordinates, so a moving popup has to shift each child by the
    // same (10, 10).
    EXPECT_TRUE(IsSameRect(control->Rect(), Rc(120, 120, 149, 139)));
}

namespace {

// A 9 x 9 frame image of nine 3 x 3 pieces, piece (i, j) of value
// PieceValue(i, j); the centre pixel (4, 4) belongs to the centre piece.
constexpr DWORD PieceValue(int i, int j) {
    return DWORD(0x2000 + 0x100 * i + 0x10 * j);
}

// `hole` is only a switch: any value but 0 turns the extra pixel on, and the number itself is not
// painted.
CBitmapImage* FrameImage(int size = 9, DWORD hole = 0) {
    const int piece = size / 3;
    return MakeTestImage(size, size, [=](int x, int y) {
        // With `hole` the top edge piece has a pixel of the centre's colour.
        if (hole && x == piece && y == 0)
            return PieceValue(1, 1);
        // The cap gives leftover pixels to the last piece when the size is no multiple of 3: at
        // size 10 a piece is 3 wide, and x = 9 would otherwise give column 3.
        return PieceValue(std::min(x / piece, 2), std::min(y / piece, 2));
    });
}

} // namespace

TEST(MenuScreenTest, FrameWithoutBackgroundFillsTheInsideWithItsCentre) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    const TRect r = Rc(10, 10, 49, 39);
    CMenuScreen* menu = new CMenuScreen(screen.Desktop(), &r, FrameImage(), nullptr, WS_VISIBLE);
    EXPECT_EQ(menu->GetPieceWidth(), 3);
    // Without a background nothing may be transparent, and no 16-bit pixel can equal this key.
    EXPECT_EQ(menu->GetFrameKey(), 0xFFFFFFFFu);
    screen.Pump();
    // Corners at their own size.
    EXPECT_EQ(screen.FrameSolidValue(Rc(10, 10, 12, 12)), PieceValue(0, 0));
    EXPECT_EQ(screen.FrameSolidValue(Rc(47, 10, 49, 12)), PieceValue(2, 0));
    EXPECT_EQ(screen.FrameSolidValue(Rc(10, 37, 12, 39)), PieceValue(0, 2));
    EXPECT_EQ(screen.FrameSolidValue(Rc(47, 37, 49, 39)), PieceValue(2, 2));
    // Edges stretched between them, and the centre inside.
    EXPECT_EQ(screen.FrameSolidValue(Rc(13, 10, 46, 12)), PieceValue(1, 0));
    EXPECT_EQ(screen.FrameSolidValue(Rc(13, 37, 46, 39)), PieceValue(1, 2));
    EXPECT_EQ(screen.FrameSolidValue(Rc(10, 13, 12, 36)), PieceValue(0, 1));
    EXPECT_EQ(screen.FrameSolidValue(Rc(47, 13, 49, 36)), PieceValue(2, 1));
    EXPECT_EQ(screen.FrameSolidValue(Rc(13, 13, 46, 36)), PieceValue(1, 1));
}

TEST(MenuScreenTest, WithABackgroundTheFramesCentreColourIsTransparent) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    // A 2 x 2 background: left half 0x0111, right half 0x0222.
    CBitmapImage* back = MakeTestImage(2, 2, [](int x, int) { return x == 0 ? 0x0111u : 0x0222u; });
    const TRect r = Rc(10, 10, 49, 39);
    CMenuScreen* menu = new CMenuScreen(screen.Desktop(), &r, FrameImage(9, 1), back, WS_VISIBLE);
    // With a background the key is taken from the frame's centre, so the centre piece is skipped
    // in painting and the background stays visible.
    EXPECT_EQ(menu->GetFrameKey(), PieceValue(1, 1));
    screen.Pump();
    // The background is stretched over the whole menu, columns 10 to 49, so its two halves meet
    // between 29 and 30.
    EXPECT_EQ(screen.FrameSolidValue(Rc(13, 13, 29, 36)), 0x0111);
    EXPECT_EQ(screen.FrameSolidValue(Rc(30, 13, 46, 36)), 0x0222);
    EXPECT_EQ(screen.FrameSolidValue(Rc(10, 10, 12, 12)), PieceValue(0, 0));
    // The top edge's pixel of the centre colour lets the background through
    // where it is stretched (its first column maps to columns 13-24).
    EXPECT_EQ(screen.FramePixel(13, 10), 0x0111);
    // The top edge is stretched in width only. Row 11 is therefore the piece's second row, which
    // has no pixel of the key colour.
    EXPECT_EQ(screen.FramePixel(13, 11), std::int32_t(PieceValue(1, 0)));
    // The menu goes first because it uses the background; it does not delete it, so the test has
    // to.
    delete menu;
    delete back;
}

TEST(MenuScreenTest, PiecesAreAThirdOfTheFrameAndSettingTheSameImageKeepsIt) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    const TRect r = Rc(0, 0, 299, 199);
    CBitmapImage* frame = FrameImage(96);
    CMenuScreen* menu = new CMenuScreen(screen.Desktop(), &r, frame, nullptr, WS_VISIBLE);
    EXPECT_EQ(menu->GetPieceWidth(), 32);
    EXPECT_EQ(menu->GetPieceHeight(), 32);
    // The menu owns its frame, so a setter that deleted the old image without comparing would
    // leave the menu with a deleted one here.
    menu->SetFrameImage(frame);
    EXPECT_EQ(menu->GetFrameImage(), frame);
    screen.Pump();
    // Pieces of 32 put the last corner at 300 - 32 = 268 and 200 - 32 = 168.
    EXPECT_EQ(screen.FrameSolidValue(Rc(268, 168, 299, 199)), PieceValue(2, 2));
    // A new image replaces (and deletes) the old one; none leaves only the
    // background to paint.
    menu->SetFrameImage(FrameImage(12));
    // 12 / 3 = 4: the piece size follows the new image. `frame` has been deleted by now and must
    // not be used again.
    EXPECT_EQ(menu->GetPieceWidth(), 4);
    menu->SetFrameImage(nullptr);
    EXPECT_EQ(menu->GetFrameImage(), nullptr);
    // Forces a full repaint with neither frame nor background; the test asks only that painting
    // copes with both being null.
    menu->Invalidate(nullptr, TRUE);
    screen.Pump();
}

TEST(MenuScreenTest, DragsInsideItsParentOnlyWithItsStyle) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 399, 299, 0);
    const TRect r = Rc(100, 100, 199, 179);
    CMenuScreen* fixed = new CMenuScreen(parent, &r, nullptr, nullptr, WS_VISIBLE);
    screen.Drag(120, 120, 160, 150, 2);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(fixed->Rect(), r));
    // Removed so that the draggable menu, placed on the same rectangle, receives the next press.
    delete fixed;

    CMenuScreen* menu = new CMenuScreen(parent, &r, nullptr, nullptr, WS_VISIBLE | MS_DRAGGABLE);
    screen.Drag(120, 120, 160, 150, 2);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(menu->Rect(), Rc(140, 130, 239, 209))) << Str(menu->Rect());
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);
    // Shifted back inside the parent.
    screen.Drag(150, 150, 639, 479, 3);
    screen.Pump();
    // The drag of (489, 329) would end at (629, 459). The menu is 100 x 80 and the parent 400 x
    // 300, so it stops at (300, 220).
    EXPECT_TRUE(IsSameRect(menu->Rect(), Rc(300, 220, 399, 299))) << Str(menu->Rect());
    // Grabs the menu where the last drag left it, so the order of these drags matters. Moving by
    // (-350, -250) would give (-50, -30), and both are raised to 0.
    screen.Drag(350, 250, 0, 0, 3);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(menu->Rect(), Rc(0, 0, 99, 79))) << Str(menu->Rect());
}
