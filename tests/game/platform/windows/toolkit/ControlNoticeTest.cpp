// Every control that tells its parent of the player's input at once (a list,
// an edit field, a caption, an animation) survives a parent that deletes
// itself, and so the control, from inside the notice: the load dialog closes
// itself on a double click of a saved game. Under the sanitizers a touch of
// the freed control is a report.
#include "compat/VirtualKeys.h"
#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ValueCtl.h"

#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

class ControlNoticeTest : public ::testing::Test {
protected:
    ControlNoticeTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        ui.font = font.get();
    }
    ~ControlNoticeTest() override { delete dialog; }

    // A dialog over the screen that deletes itself, with its controls, when
    // `notice` reaches it.
    void OpenDialog(DWORD notice) {
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
        dialog->onMessage = [this, notice](CTestWindow* self, tagWndMsg* msg) -> LRESULT {
            if (msg->dwMessage != notice)
                return 0;
            // The hook goes with the window: what it needs is taken first.
            CTestWindow** slot = &dialog;
            delete self;
            *slot = nullptr;
            return 1;
        };
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CTestWindow* dialog = nullptr;
    char buffer[40] = {};
};

} // namespace

TEST_F(ControlNoticeTest, AListWhoseDialogClosesOnItsNotice) {
    // Entry 1 covers y = 23 to 35.
    const std::pair<const char*, DWORD> notices[] = {
        {"double click", LCN_DBLCLK}, {"selected", LCN_SELECTED}, {"entered", LCN_ENTERED}};
    for (const auto& [name, notice] : notices) {
        SCOPED_TRACE(name);
        OpenDialog(notice);
        const TRect r = Rc(10, 10, 209, 109);
        auto* list = new CListCtl(dialog, &r, 44, WS_VISIBLE | LCS_HOVER);
        for (const char* text : {"zero", "one", "two"})
            list->AddEntry(9999, text, LC_DEFAULT_X, nullptr, LC_DEFAULT_X, 0, 0, 0, font.get());
        screen.MouseMove(50, 26);
        screen.LeftDown(50, 26);
        screen.LeftUp(50, 26);
        screen.LeftDoubleClick(50, 26);
        screen.LeftUp(50, 26);
        screen.Pump();
        EXPECT_EQ(dialog, nullptr);
        // The screen goes on answering the mouse over the place.
        screen.MouseMove(60, 40);
        screen.Click(60, 40);
        screen.Pump();
    }
}

TEST_F(ControlNoticeTest, AnEditFieldWhoseDialogClosesOnItsNotice) {
    struct TCase {
        const char* name;
        DWORD notice;
        std::function<void(CTestDesktop&)> input;
    };
    const TCase cases[] = {
        {"a typed character", EBN_CHANGED, [](CTestDesktop& s) { s.TypeText("x"); }},
        {"a deleted character", EBN_CHANGED, [](CTestDesktop& s) { s.TypeChar(8); }},
        {"the caret moved", EBN_CARET, [](CTestDesktop& s) { s.PressKey(VK_LEFT); }},
        {"the caret moved right", EBN_CARET, [](CTestDesktop& s) { s.PressKey(VK_RIGHT); }},
        {"the mouse entered", EBN_ENTERED, [](CTestDesktop& s) { s.MouseMove(150, 60); }},
        {"a press", WMSG_LBUTTONDOWN, [](CTestDesktop& s) { s.Click(150, 60); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(buffer, "abc");
        OpenDialog(0xFFFFFFFF);
        const TRect r = Rc(100, 50, 299, 69);
        auto* field = new CEditBox(dialog, font.get(), &r, buffer, 20, WS_VISIBLE | EBS_NOTIFY, 77);
        // The field has the focus, nothing selected and its caret in the
        // middle, before the dialog starts to listen.
        screen.Click(110, 60);
        screen.Pump();
        screen.PressKey(VK_END);
        screen.PressKey(VK_LEFT);
        screen.Pump();
        ASSERT_EQ(field->GetCaret(), 2);
        screen.MouseMove(400, 400);
        screen.Pump();
        const DWORD notice = c.notice;
        dialog->onMessage = [this, notice](CTestWindow* self, tagWndMsg* msg) -> LRESULT {
            if (msg->dwMessage != notice)
                return 0;
            // The hook goes with the window: what it needs is taken first.
            CTestWindow** slot = &dialog;
            delete self;
            *slot = nullptr;
            return 1;
        };
        c.input(screen);
        screen.Pump();
        EXPECT_EQ(dialog, nullptr);
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(ControlNoticeTest, ACaptionAndAnAnimationWhoseDialogClosesOnTheirPress) {
    {
        OpenDialog(CN_PRESSED);
        const TRect r = Rc(10, 10, 109, 29);
        new CCaptionCtl(dialog, &r, 3, WS_VISIBLE);
        screen.Click(50, 20);
        screen.Pump();
        EXPECT_EQ(dialog, nullptr);
    }
    {
        OpenDialog(VCN_PRESSED);
        const TRect r = Rc(10, 10, 109, 29);
        new CValueCtl(dialog, nullptr, &r, 6, WS_VISIBLE | VS_REPORTPRESS);
        screen.Click(50, 20);
        screen.Pump();
        EXPECT_EQ(dialog, nullptr);
    }
}

TEST(WindowWatch, LearnsOfTheEndOfItsWindowAndOfNothingElse) {
    CTestDesktop screen(64, 48, PIXEL_KIND_565);
    auto* outer = new CTestWindow(screen.Desktop(), 0, 0, 63, 47, 0);
    auto* inner = new CTestWindow(outer, 0, 0, 9, 9, 0);
    auto* other = new CTestWindow(screen.Desktop(), 0, 0, 9, 9, 0);
    const CWindowWatch innerWatch(inner);
    {
        // Watches may nest and end in any order.
        const CWindowWatch first(other);
        const CWindowWatch second(other);
        EXPECT_TRUE(first.Alive() && second.Alive());
    }
    const CWindowWatch otherWatch(other);
    const CWindowWatch outerWatch(outer);
    delete outer;
    EXPECT_FALSE(innerWatch.Alive());
    EXPECT_FALSE(outerWatch.Alive());
    EXPECT_TRUE(otherWatch.Alive());
    delete other;
    EXPECT_FALSE(otherWatch.Alive());
    const CWindowWatch none(nullptr);
    EXPECT_FALSE(none.Alive());
}
