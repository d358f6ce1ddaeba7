/*
 * Tests the help-aware base control, then the sprite sheets that buttons draw from. A help request
 * goes up the window tree until a key found in the help table, or a handler, answers it; mouse
 * events go to the parent as messages carrying the control's id. The sheet tests cover colour
 * keys, who frees the image, and the starter content's button images, ending with a real button
 * drawn and hit at its corner. Help requests are sent by calling OnMessage directly, while mouse
 * input and painting need a pump.
 */
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"

#include "engine/graphics/Image.h"
#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Asks `window` for help as the help mode does, into a buffer of `size`.
std::string AskHelp(CWindow* window, std::size_t size, LRESULT* answer = nullptr) {
    // One byte more than the asker admits to, so that a write past `size` changes the last '#'.
    std::string buffer(size + 1, '#');
    tagWndMsg msg = {};
    msg.dwMessage = WMSG_HELPREQUEST;
    msg.wParam = reinterpret_cast<WPARAM>(buffer.data());
    msg.lParam = LPARAM(size);
    const LRESULT result = window->OnMessage(&msg);
    if (answer)
        *answer = result;
    // With no answer the buffer still holds only '#' characters, so it is not read as text.
    if (result == 0)
        return "";
    EXPECT_EQ(buffer[size], '#'); // nothing written past the buffer
    // Going through c_str() ends the text at the terminator the answer wrote and drops the filler
    // behind it.
    return std::string(buffer.c_str());
}

} // namespace

TEST(HelpCtlTest, HelpIsAnsweredFromTheTableOrClimbsToTheParent) {
    CFakeToolkitInterface ui;
    ui.AddHelp("D_ALLIES", "Choose your allies.");
    ui.AddHelp("D_DIALOG", "The whole dialog.");
    CTestDesktop screen(320, 240);
    CTestWindow* dialog = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    dialog->onMessage = [](CTestWindow*, tagWndMsg* msg) -> LRESULT {
        if (msg->dwMessage != WMSG_HELPREQUEST)
            return 0;
        // This handler ignores the size in lParam, so it suits only requests with room for 7
        // bytes. It returns the length without the terminator, as the control's own answers do.
        std::strcpy(reinterpret_cast<char*>(msg->wParam), "dialog");
        return 6;
    };
    const TRect r = Rc(10, 10, 59, 29);
    CHelpCtl* group = new CHelpCtl(dialog, &r, 1, WS_VISIBLE);
    // The chain is control, group, dialog: a request the control cannot answer is tried at the
    // group before the dialog.
    CHelpCtl* control = new CHelpCtl(group, &r, 2, WS_VISIBLE);

    // No key: the request climbs to the dialog.
    LRESULT answer = 0;
    EXPECT_EQ(AskHelp(control, 64, &answer), "dialog");
    EXPECT_EQ(answer, 6);
    // A key of the parent answers for its children.
    group->SetHelpKey("D_DIALOG");
    EXPECT_EQ(AskHelp(control, 64), "The whole dialog.");
    // The control's own key; an unknown key climbs.
    control->SetHelpKey("D_ALLIES");
    EXPECT_EQ(AskHelp(control, 64, &answer), "Choose your allies.");
    EXPECT_EQ(answer, LRESULT(std::strlen("Choose your allies.")));
    // Neither an empty nor a null key clears the one that is set; both leave "D_ALLIES" in place.
    control->SetHelpKey("");
    EXPECT_STREQ(control->GetHelpKey(), "D_ALLIES");
    control->SetHelpKey(nullptr);
    EXPECT_STREQ(control->GetHelpKey(), "D_ALLIES");
    // Unlike an empty key, an unknown one is stored. It has no entry in the table, so the group's
    // "D_DIALOG" answers instead.
    control->SetHelpKey("D_UNKNOWN");
    EXPECT_EQ(AskHelp(control, 64), "The whole dialog.");
    // The text is cut to the asker's buffer.
    control->SetHelpKey("D_ALLIES");
    // Seven bytes hold six characters and the terminator. The answer is the length written, 6, not
    // the 19 of the full text.
    EXPECT_EQ(AskHelp(control, 7, &answer), "Choose");
    EXPECT_EQ(answer, 6);
    // Without a help table nobody but the dialog knows anything; a tree in
    // which nobody answers gives 0.
    ui.hasHelp = false;
    EXPECT_EQ(AskHelp(control, 64), "dialog");
    dialog->onMessage = nullptr;
    EXPECT_EQ(AskHelp(control, 64, &answer), "");
    EXPECT_EQ(answer, 0);
    // Other messages answer 0.
    tagWndMsg other = {};
    other.dwMessage = 1234;
    EXPECT_EQ(control->OnMessage(&other), 0);
}

TEST(HelpCtlTest, MouseEventsButMovesGoToTheParentWithTheControlId) {
    CTestDesktop screen(320, 240);
    CTestWindow* dialog = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    const TRect r = Rc(10, 10, 59, 29);
    new CHelpCtl(dialog, &r, 42, WS_VISIBLE);
    // The first move only yields MOUSE_ENTERED and the second yields nothing, since moves are not
    // passed on. The later move to (100, 100) is outside the control and yields MOUSE_LEFT.
    screen.MouseMove(20, 20);
    screen.MouseMove(21, 20);
    screen.LeftDown(21, 20);
    screen.LeftUp(21, 20);
    screen.MouseMove(100, 100);
    screen.Pump();
    std::vector<DWORD> codes;
    for (const CTestWindow::TEvent& e : dialog->events)
        if (e.kind == CTestWindow::TEvent::Message) {
            codes.push_back(e.code);
            EXPECT_EQ(e.param2, LPARAM(42));
        }
    EXPECT_EQ(codes, std::vector<DWORD>({MOUSE_ENTERED, WMSG_LBUTTONDOWN, WMSG_LBUTTONUP, MOUSE_LEFT}));
    // The point travels as received.
    for (const CTestWindow::TEvent& e : dialog->events) {
        if (e.kind == CTestWindow::TEvent::Message && e.code == WMSG_LBUTTONDOWN) {
            // x is in the low 16 bits and y in the high ones. The values are those of the screen;
            // relative to the control they would be 11 and 10.
            EXPECT_EQ(e.param1, WPARAM(21 | 20 << 16));
        }
    }
}

TEST(HelpCtlTest, MouseTransparentControlsAreNeverHit) {
    CTestDesktop screen(320, 240);
    CTestWindow* dialog = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    const TRect r = Rc(10, 10, 59, 29);
    CHelpCtl* control = new CHelpCtl(dialog, &r, 42, WS_VISIBLE | HS_MOUSETHROUGH);
    TPoint p = {20, 20};
    EXPECT_FALSE(control->HitTest(&p));
    screen.Click(20, 20);
    screen.Pump();
    // The dialog gets these as its own mouse events, not as messages from a control, and the move
    // is among them.
    EXPECT_EQ(dialog->MouseCodes(),
              std::vector<DWORD>({MOUSE_ENTERED, WMSG_MOUSEMOVE, WMSG_LBUTTONDOWN, WMSG_LBUTTONUP}));
}

TEST(HelpCtlTest, HighlightNeedsItsStyleAndAColour) {
    CTestDesktop screen(320, 240, PIXEL_KIND_565);
    CTestWindow* dialog = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    const TRect r = Rc(10, 10, 59, 29);
    CHelpCtl* plain = new CHelpCtl(dialog, &r, 1, WS_VISIBLE | WS_TRANSPARENT);
    plain->SetHighlightColour(0x1234);
    screen.Pump();
    // Taken after the first painting is done, so that any increase would come from SetHighlight.
    const DWORD repaints = screen.Desktop()->GetRepaintCounter();
    plain->SetHighlight(TRUE);
    EXPECT_FALSE(plain->IsHighlighted());
    screen.Pump();
    EXPECT_EQ(screen.Desktop()->GetRepaintCounter(), repaints);
    // Removed before the next control is made at the same place, so that only one of them draws
    // there.
    delete plain;

    CHelpCtl* control = new CHelpCtl(dialog, &r, 1, WS_VISIBLE | WS_TRANSPARENT | HS_CANHIGHLIGHT);
    control->SetHighlight(TRUE); // colour -1: never highlighted
    EXPECT_FALSE(control->IsHighlighted());
    control->SetHighlightColour(0x1234);
    control->SetHighlight(TRUE);
    EXPECT_TRUE(control->IsHighlighted());
    screen.Pump();
    // The two points are opposite corners, both inclusive, and the middle stays 0: the highlight
    // is an outline, not a fill.
    EXPECT_EQ(screen.FramePixel(10, 10), 0x1234);
    EXPECT_EQ(screen.FramePixel(59, 29), 0x1234);
    EXPECT_EQ(screen.FramePixel(30, 20), 0);
    control->ClearHighlight(TRUE);
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(10, 10), 0);
}

TEST(HelpCtlTest, StateIsStoredForDerivedControls) {
    // With neither parent nor rectangle the control needs no desktop and can live on the stack.
    CHelpCtl control(nullptr, nullptr, 5, 0);
    EXPECT_EQ(control.GetState(), 0u);
    control.SetState(3);
    EXPECT_EQ(control.GetState(), 3u);
    EXPECT_EQ(control.GetControlID(), 5u);
    // The id is kept apart from the window's own: GetControlID gives 5 while GetID stays 0.
    EXPECT_EQ(control.GetID(), 0u); // not found by FindChild
    EXPECT_EQ(control.IsA(CLASSID_CWindow), static_cast<CWindow*>(&control));
}

TEST(SpriteSheetTest, InitTakesOrSetsTheColourKey) {
    CBitmapImage* image = MakeTestImage(4, 2, [](int, int) { return 0u; });
    // The 4 x 2 image holds two frames of 2 x 2 side by side. With a null record the function
    // allocates one, which FreeSpriteSheet must release.
    tagSpriteSheet* sheet = InitSpriteSheet(nullptr, image, 2, 2, 2, 1, 0x1234, true);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->image, image);
    EXPECT_EQ(sheet->frameWidth, 2);
    EXPECT_EQ(sheet->columns, 2);
    // The sheet keeps the key as passed, while the image reports its own form of it. That is why
    // the record filled from the image below gets 1984 and not 0x1234.
    EXPECT_EQ(sheet->colourKey, 0x1234u);
    EXPECT_EQ(image->GetParam(IMAGE_PARAM_KEY), 1984); // a 5-6-5 image reports green
    // Without setting it, the image's own key is taken.
    tagSpriteSheet record;
    EXPECT_EQ(InitSpriteSheet(&record, image, 2, 2, 2, 1, 0x1234, false), &record);
    EXPECT_EQ(record.colourKey, 1984u);
    // All three sheets share one image, so this call must leave it alone. Only the last one
    // deletes it; a second deletion would free it twice.
    FreeSpriteSheet(sheet, false);
    tagSpriteSheet* owner = InitSpriteSheet(nullptr, image, 2, 2, 2, 1, 0, false);
    FreeSpriteSheet(owner, true); // deletes the image
    FreeSpriteSheet(nullptr, true);
}

TEST(SpriteSheetTest, TheStarterSheetsLoadAtTheirFrameSizes) {
    CStarterContent content;
    // The content must be started and the draw definitions loaded before any sheet is created from
    // a path.
    ASSERT_TRUE(content.Start());
    ASSERT_EQ(LoadData(LOADDATA_DRAWDEFS), nullptr);
    struct {
        const char* path;
        int frameWidth, frameHeight;
    } const sheets[] = {{"IMAGES\\screens\\common\\btn up.bmp", 27, 27},
                        {"IMAGES\\screens\\common\\btn down.bmp", 27, 27},
                        {"IMAGES\\screens\\common\\thumb vert.bmp", 27, 27},
                        {"IMAGES\\screens\\d_message\\btn.bmp", 210, 27}};
    for (const auto& s : sheets) {
        tagSpriteSheet* sheet =
            CreateSpriteSheet(nullptr, s.path, s.frameWidth, s.frameHeight, 2, 1, 0, false);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->image, nullptr) << s.path;
        // Each sheet has two columns and one row, so a 27-pixel frame needs an image 54 wide, and
        // the 210-pixel one needs 420.
        EXPECT_EQ(sheet->image->GetWidth(), 2 * s.frameWidth) << s.path;
        EXPECT_EQ(sheet->image->GetHeight(), s.frameHeight) << s.path;
        // The toolkit's buttons are whole plates: neither their corners nor
        // their middles hold the transparent colour.
        EXPECT_NE(DWORD(sheet->image->GetPixel(0, 0)), sheet->colourKey) << s.path;
        // This is the middle of the first frame, such as (13, 13), not of the whole image, where
        // two frames meet.
        EXPECT_NE(DWORD(sheet->image->GetPixel(s.frameWidth / 2, s.frameHeight / 2)), sheet->colourKey)
            << s.path;
        FreeSpriteSheet(sheet, true);
    }
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

TEST(SpriteSheetTest, StarterArrowButtonsDrawWholeAndTakeClicksToTheirCorners) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    ASSERT_EQ(LoadData(LOADDATA_DRAWDEFS), nullptr);
    CTestDesktop screen(320, 240, PIXEL_KIND_565);
    CTestWindow* dialog = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    tagSpriteSheet* up =
        CreateSpriteSheet(nullptr, "IMAGES\\screens\\common\\btn up.bmp", 27, 27, 2, 1, 0, false);
    // 50 to 76 inclusive is 27 pixels, exactly one frame, so the corner (50, 50) is the frame's
    // own first pixel.
    const TRect r = Rc(50, 50, 76, 76);
    auto* button = new CStateButton(dialog, &r, up, 1, "NS", WS_VISIBLE, 0);
    screen.Pump();
    TPoint corner = {50, 50};
    TPoint middle = {63, 63};
    EXPECT_TRUE(button->HitTest(&corner));
    EXPECT_TRUE(button->HitTest(&middle));
    // The plate is drawn to its corners.
    EXPECT_NE(screen.FramePixel(50, 50), 0);
    EXPECT_NE(screen.FramePixel(55, 70), 0);
    // The button draws from the sheet without owning it, so it goes first and the sheet is freed
    // afterwards.
    delete button;
    FreeSpriteSheet(up, true);
}
