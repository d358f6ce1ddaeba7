#include "game/platform/windows/toolkit/HelpWnd.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// An 800 x 600 screen with the starter content's help sheets and help texts
// (LOCAL\Help.ini read through the ini reader). The dialog at (100, 100) to
// (499, 399) is a help-aware window with the key "D_ALLIES"; inside it a
// control with no key, and one with the key "D_CLOSE".
class HelpModeTest : public ::testing::Test {
protected:
    HelpModeTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(800, 600, PIXEL_KIND_565) {
        started = content.Start() && LoadData(LOADDATA_DRAWDEFS) == nullptr;
        helpLoaded = ui.help.Load("LOCAL\\Help.ini") == nullptr;
        ui.font = font.get();
        const TRect d = Rc(100, 100, 499, 399);
        dialog = new CHelpCtl(screen.Desktop(), &d, 1, WS_VISIBLE);
        dialog->SetHelpKey("D_ALLIES");
        const TRect plain = Rc(200, 200, 259, 229);
        noKey = new CHelpCtl(dialog, &plain, 2, WS_VISIBLE);
        const TRect keyed = Rc(300, 200, 359, 229);
        closeCtl = new CHelpCtl(dialog, &keyed, 3, WS_VISIBLE);
        closeCtl->SetHelpKey("D_CLOSE");
    }
    ~HelpModeTest() override {
        delete GetHelpWindow();
        while (GetHelpLevelCount() > 0)
            RemoveHelpButton();
        delete dialog;
    }

    std::string Text(const char* key) { return ui.help.Get(HELP_SECTION, key); }

    CStarterContent content;
    bool started = false;
    bool helpLoaded = false;
    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CHelpCtl* dialog;
    CHelpCtl* noKey;
    CHelpCtl* closeCtl;
};

} // namespace

TEST_F(HelpModeTest, NestedDialogsShareTheSheetAndTheLastRemovalFreesIt) {
    ASSERT_TRUE(started);
    CStateButton* outer = AddHelpButton(dialog, false);
    ASSERT_NE(outer, nullptr);
    tagSpriteSheet* sheet = GetHelpSheet(false);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->image, nullptr);
    EXPECT_EQ(sheet->image->GetWidth(), 100);
    EXPECT_EQ(sheet->image->GetHeight(), 86);
    EXPECT_EQ(outer->Rect().left, 100);
    EXPECT_EQ(outer->Rect().right, 149);
    EXPECT_EQ(outer->Rect().bottom, 142);
    EXPECT_EQ(outer->GetRow(), HELP_ROW_IDLE);
    const TRect i = Rc(200, 150, 399, 349);
    auto* inner = new CHelpCtl(dialog, &i, 9, WS_VISIBLE);
    CStateButton* innerButton = AddHelpButton(inner, true);
    ASSERT_NE(innerButton, nullptr);
    EXPECT_EQ(innerButton->GetUserValue(), 1u);
    EXPECT_EQ(GetHelpCurrentLevel(), 1);
    ASSERT_NE(GetHelpSheet(true), nullptr);
    EXPECT_EQ(GetHelpSheet(true)->image->GetHeight(), 148);
    // The inner dialog's button is the one help mode uses.
    OnHelpButton();
    EXPECT_EQ(innerButton->GetRow(), HELP_ROW_ACTIVE);
    EXPECT_EQ(outer->GetRow(), HELP_ROW_IDLE);
    OnHelpButton();
    EXPECT_EQ(GetHelpWindow(), nullptr);
    EXPECT_EQ(innerButton->GetRow(), HELP_ROW_IDLE);
    // Closing the inner dialog keeps the outer button's sheet.
    RemoveHelpButton();
    delete inner;
    EXPECT_EQ(GetHelpLevelCount(), 1);
    EXPECT_EQ(GetHelpCurrentLevel(), 0);
    EXPECT_EQ(GetHelpSheet(false), sheet);
    screen.Pump(); // the outer button still draws
    RemoveHelpButton();
    EXPECT_EQ(GetHelpSheet(false), nullptr);
    EXPECT_EQ(GetHelpSheet(true), nullptr);
    // A removal with no level open changes nothing.
    RemoveHelpButton();
    EXPECT_EQ(GetHelpLevelCount(), 0);
}

// A menu may give way while the dialog it opened stays (the dialog is the
// desktop's child): the menu's level goes, and help mode goes on with the
// dialog's button, never with the menu's, which is gone.
TEST_F(HelpModeTest, ADialogThatClosesUnderAnotherTakesOnlyItsOwnLevel) {
    ASSERT_TRUE(started);
    const TRect m = Rc(0, 0, 99, 99);
    auto* menu = new CHelpCtl(screen.Desktop(), &m, 7, WS_VISIBLE);
    AddHelpButton(menu, true);
    CStateButton* dialogButton = AddHelpButton(dialog, true);
    ASSERT_NE(dialogButton, nullptr);
    RemoveHelpButton(menu);
    delete menu;
    EXPECT_EQ(GetHelpLevelCount(), 1);
    EXPECT_EQ(GetHelpButton(0), dialogButton);
    OnHelpButton();
    EXPECT_EQ(dialogButton->GetRow(), HELP_ROW_ACTIVE);
    OnHelpButton();
    // A window with no level takes none away.
    RemoveHelpButton(noKey);
    EXPECT_EQ(GetHelpLevelCount(), 1);
    RemoveHelpButton(dialog);
    EXPECT_EQ(GetHelpLevelCount(), 0);
    EXPECT_EQ(GetHelpSheet(true), nullptr);
}

TEST_F(HelpModeTest, TheTableHasACapacity) {
    ASSERT_TRUE(started);
    for (int level = 0; level < HELP_MAX_LEVELS; ++level)
        ASSERT_NE(AddHelpButton(dialog, false), nullptr) << level;
    EXPECT_EQ(AddHelpButton(dialog, false), nullptr);
    EXPECT_EQ(GetHelpLevelCount(), HELP_MAX_LEVELS);
}

TEST_F(HelpModeTest, PointingShowsTheTextBelowThePointer) {
    ASSERT_TRUE(started);
    ASSERT_TRUE(helpLoaded);
    AddHelpButton(dialog, false);
    OnHelpButton();
    CHelpWnd* help = GetHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), help);
    CWindow* handler = nullptr;
    GetToolkitInterfaceServices().GetModalKeyHandler(&handler, nullptr);
    EXPECT_EQ(handler, help);
    CCaptionCtl* caption = GetHelpCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->GetStyle() & WS_VISIBLE);

    // A control with a key shows its own text.
    screen.MouseMove(320, 210);
    screen.Pump();
    EXPECT_EQ(std::string(help->GetText()), Text("D_CLOSE"));
    ASSERT_TRUE(caption->GetStyle() & WS_VISIBLE);
    const int width = font->GetTextWidth(help->GetText(), -1) + 20;
    EXPECT_EQ(caption->Rect().left, 320 - 320 * width / HELP_REFERENCE_WIDTH);
    EXPECT_EQ(caption->Rect().right - caption->Rect().left + 1, width);
    EXPECT_EQ(caption->Rect().top, 230);
    EXPECT_EQ(caption->Rect().bottom, 245);
    // A control without one shows the dialog's.
    screen.MouseMove(230, 210);
    screen.Pump();
    EXPECT_EQ(std::string(help->GetText()), Text("D_ALLIES"));
    // Nobody answers outside the dialog: the caption hides, help mode stays.
    screen.MouseMove(600, 500);
    screen.Pump();
    EXPECT_FALSE(caption->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(GetHelpWindow(), help);
    // A right press ends help mode.
    screen.RightDown(600, 500);
    screen.Pump();
    EXPECT_EQ(GetHelpWindow(), nullptr);
    EXPECT_EQ(GetHelpCaption(), nullptr);
    EXPECT_EQ(GetHelpButton(0)->GetRow(), HELP_ROW_IDLE);
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), nullptr);
    GetToolkitInterfaceServices().GetModalKeyHandler(&handler, nullptr);
    EXPECT_EQ(handler, nullptr);
}

TEST_F(HelpModeTest, AtTheScreenEdgesTheBoxEndsOrStartsAtThePointer) {
    ASSERT_TRUE(started);
    const TRect whole = Rc(0, 0, 799, 599);
    dialog->SetRect(&whole, TRUE, FALSE);
    ui.help.Set(HELP_SECTION, "D_ALLIES", "0123456789abcd"); // 14 x 6 = 84, box 104
    AddHelpButton(dialog, false);
    OnHelpButton();
    screen.MouseMove(799, 300);
    screen.Pump();
    CCaptionCtl* caption = GetHelpCaption();
    EXPECT_EQ(caption->Rect().right, 799);
    screen.MouseMove(0, 300);
    screen.Pump();
    EXPECT_EQ(caption->Rect().left, 0);
    // A left press on the help button ends help mode.
    screen.LeftDown(10, 10);
    screen.Pump();
    EXPECT_EQ(GetHelpWindow(), nullptr);
}

TEST_F(HelpModeTest, ALongTextIsCutToTheBuffer) {
    ASSERT_TRUE(started);
    const std::string longText(3000, 'h');
    ui.help.Set(HELP_SECTION, "D_CLOSE", longText.c_str());
    AddHelpButton(dialog, false);
    OnHelpButton();
    screen.MouseMove(320, 210);
    screen.Pump();
    EXPECT_EQ(std::string(GetHelpWindow()->GetText()), std::string(HELP_TEXT_SIZE - 1, 'h'));
}
