/*
 * Checks how child controls are laid out, pass on input, report to other windows and go away. The
 * tests build windows on a simulated 640x480 screen, drive them by direct calls or by queued
 * input, and compare rectangles, results or the messages that the receiving windows recorded.
 * Queued input is delivered by Pump and the delayed notice by Advance, so expectations have to
 * stand after those calls. Windows are made with new and go with their parent: the last test
 * deletes a parent and sees its control destroyed.
 */
#include "game/platform/windows/Control.h"

#include "game/platform/windows/Dialog.h"
#include "game/platform/windows/RectList.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Right and bottom belong to the rectangle, so 100 to 299 is 200 pixels wide. The casts are needed
// because braces refuse to narrow an int that is not a constant.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

struct TLayoutCase {
    const char* name;
    // Three horizontal weights, then three vertical ones. Each three stand for the margin before
    // the control, its own size and the margin after it, and a part takes its weight divided by
    // the sum of the three.
    std::int16_t weights[6];
    TRect dialogAfter; // the dialog starts at (100, 100, 299, 199)
    TRect expected;    // the control starts at (120, 110, 169, 129)
};

} // namespace

class ControlLayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(ControlLayoutTest, WeightsShareTheChangeOfTheDialogsSize) {
    const TLayoutCase& c = GetParam();
    CTestDesktop screen(640, 480);
    TRect start = Rc(100, 100, 299, 199);
    CDialog* dialog = new CDialog(screen.Desktop(), &start, WS_VISIBLE);
    TRect place = Rc(120, 110, 169, 129);
    CControl* control = new CControl(dialog, &place, WS_VISIBLE, 7, 0, nullptr);
    control->SetLayoutWeights(c.weights[0], c.weights[1], c.weights[2], c.weights[3], c.weights[4],
                              c.weights[5]);
    dialog->Open();
    // In "halves" the dialog grows by 100 x 60. The left margin takes 100 * 1 / 2 = 50, so left
    // goes from 120 to 170 at the same width; the height takes 60 * 1 / 2 = 30, so bottom goes
    // from 129 to 159.
    dialog->SetRect(&c.dialogAfter, TRUE, TRUE);
    EXPECT_TRUE(IsSameRect(control->Rect(), c.expected))
        << c.name << ": " << control->Rect().left << "," << control->Rect().top << ","
        << control->Rect().right << "," << control->Rect().bottom;
    // Going back gives the base rectangle again.
    dialog->SetRect(&start, TRUE, TRUE);
    // Truncated shares must not leave a remainder behind: in "thirds shrinking" left goes from 120
    // to 87 and has to be 120 again here.
    EXPECT_TRUE(IsSameRect(control->Rect(), place)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Weights, ControlLayoutTest,
    ::testing::Values(
        // Default weights (0, 0, 1): the right and bottom margins take the change.
        TLayoutCase{"default grows", {0, 0, 1, 0, 0, 1}, {100, 100, 399, 259}, {120, 110, 169, 129}},
        TLayoutCase{"default moves", {0, 0, 1, 0, 0, 1}, {150, 80, 349, 179}, {170, 90, 219, 109}},
        TLayoutCase{"stretch", {0, 1, 0, 0, 1, 0}, {100, 100, 399, 259}, {120, 110, 269, 189}},
        TLayoutCase{"stick right", {1, 0, 0, 1, 0, 0}, {100, 100, 399, 259}, {220, 170, 269, 189}},
        TLayoutCase{"halves", {1, 0, 1, 0, 1, 1}, {100, 100, 399, 259}, {170, 110, 219, 159}},
        // Truncated towards zero when the dialog shrinks.
        TLayoutCase{"thirds shrinking", {1, 1, 1, 0, 0, 1}, {100, 100, 198, 199}, {87, 110, 103, 129}},
        // Weights that add up to 0 give no share: the control keeps its size
        // and its place relative to the dialog's top-left corner.
        TLayoutCase{"zero sum", {0, 0, 0, 1, 0, -1}, {130, 120, 429, 319}, {150, 130, 199, 149}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(ControlTest, InputItDoesNotTakeClimbsToTheParentWithTheMarker) {
    CTestDesktop screen(640, 480);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 199, 199, 1);
    TRect place = Rc(10, 10, 50, 50);
    CControl* control = new CControl(parent, &place, WS_VISIBLE, 3, 0, nullptr);
    screen.Desktop()->SetFocus(control);
    screen.KeyDown(VK_ESCAPE);
    screen.LeftDown(20, 20);
    screen.Pump();
    const std::vector<DWORD> keys = parent->KeyCodes();
    ASSERT_EQ(keys.size(), 2u);
    // The offset added to the code lets the parent tell input its control left unused from input
    // of its own, while the other fields, such as the key in high, arrive unchanged.
    EXPECT_EQ(keys[0], WMSG_SETFOCUS + CONTROL_CLIMB);
    EXPECT_EQ(keys[1], WMSG_KEYDOWN + CONTROL_CLIMB);
    EXPECT_EQ(parent->events[1].high, VK_ESCAPE);
    const std::vector<DWORD> mouse = parent->MouseCodes();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0], MOUSE_ENTERED + CONTROL_CLIMB);
    EXPECT_EQ(mouse[1], WMSG_LBUTTONDOWN + CONTROL_CLIMB);
}

TEST(ControlTest, MouseThroughControlsAreNeverHit) {
    CTestDesktop screen(640, 480);
    TRect place = Rc(10, 10, 50, 50);
    CControl* control = new CControl(screen.Desktop(), &place, WS_VISIBLE | CS_MOUSETHROUGH, 3, 0, nullptr);
    TPoint p = {20, 20};
    EXPECT_FALSE(control->HitTest(&p));
    EXPECT_EQ(screen.Desktop()->WindowFromPoint(&p), screen.Desktop());
    tagWndMsg ask{};
    ask.dwMessage = WMSG_ISCONTROL;
    // Being invisible to the mouse does not stop it from answering as a control: the reply is its
    // own address.
    EXPECT_EQ(control->OnMessage(&ask), LRESULT(control));
}

TEST(ControlTest, NotifyFindsAChildThenASiblingThenTheParent) {
    CTestDesktop screen(640, 480);
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 199, 199, 1);
    TRect place = Rc(10, 10, 50, 50);
    CControl* control = new CControl(parent, &place, WS_VISIBLE, 3, 0, nullptr);
    CControl* sibling = new CControl(parent, &place, WS_VISIBLE, 4, 0, nullptr);
    CControl* child = new CControl(control, &place, WS_VISIBLE, 4, 0, nullptr);
    (void)sibling;
    (void)child;

    struct CCounting : CControl {
        using CControl::CControl;
        LRESULT OnMessage(tagWndMsg* msg) override {
            got.push_back(msg->dwMessage);
            // The parent's answer is 0, so a 77 proves that Notify returned the reply of one of
            // these two windows.
            return 77;
        }
        std::vector<DWORD> got;
    };
    CCounting* target = new CCounting(control, &place, WS_VISIBLE, 9, 0, nullptr);
    CCounting* brother = new CCounting(parent, &place, WS_VISIBLE, 10, 0, nullptr);

    EXPECT_EQ(control->Notify(9, 500, 0, 0, NOTIFY_SEND), 77);  // its own child
    EXPECT_EQ(control->Notify(10, 501, 0, 0, NOTIFY_SEND), 77); // a sibling
    EXPECT_EQ(control->Notify(99, 502, 0, 0, NOTIFY_SEND), 0);  // nobody: the parent
    // A delay of 20 instead of NOTIFY_SEND makes the call return at once; 503 reaches the parent
    // only after the clock has advanced.
    EXPECT_EQ(control->Notify(0, 503, 0, 0, 20), 0);            // posted to the parent
    EXPECT_EQ(target->got, (std::vector<DWORD>{500}));
    EXPECT_EQ(brother->got, (std::vector<DWORD>{501}));
    EXPECT_EQ(parent->MessageCodes(), (std::vector<DWORD>{502}));
    screen.Advance(20);
    EXPECT_EQ(parent->MessageCodes(), (std::vector<DWORD>{502, 503}));
}

TEST(ControlTest, DestroyCallbackRunsBeforeTheWindowGoes) {
    CTestDesktop screen(640, 480);
    // Static because a lambda used as a plain function pointer cannot capture. It is cleared below
    // since its value outlives one run of the test.
    static CWindow* parentSeen = nullptr;
    parentSeen = nullptr;
    CTestWindow* parent = new CTestWindow(screen.Desktop(), 0, 0, 99, 99, 1);
    new CControl(parent, nullptr, WS_VISIBLE, 1, 0, [](CControl* c) { parentSeen = c->GetParent(); });
    delete parent;
    EXPECT_EQ(parentSeen, parent);
}
