/*
 * Drives the display terminal and its in-memory windows through a message queue and checks what
 * comes out of them. A hook on the queue copies the delivered events into a shared vector, where
 * the tests compare codes, parameters and senders in order. Window calls such as SetRect and
 * SetPalette are expected to have delivered their event by the time they return, while queued
 * input waits for Pump. Drawing goes to the back bitmap, and Present carries it to the front
 * bitmap, whose pixels are read back. The vector outlives a test, so the fixture empties it during
 * set-up.
 */
#include "game/platform/display/Terminal.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/RectList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Right and bottom are inclusive: an 800 by 600 window is Rc(0, 0, 799, 599), and a right edge one
// below the left edge makes the rectangle empty. The casts are needed because braces refuse a
// narrowing from int.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Every record that reaches the queue's delivery, as the desktop would see it.
struct TSeen {
    DWORD message;
    WPARAM param1;
    LPARAM param2;
    WORD senderKind;
    void* sender;
};
// Global because the hook is a plain function and has no object of its own to record into.
std::vector<TSeen> g_seen;
// Returning 0 stops the record here, so its target does not run. The pump test needs its function
// records to run and therefore swaps this hook for one that returns 1 for them.
int SeeAll(tagWndMsg* msg, LRESULT* result) {
    g_seen.push_back({msg->dwMessage, msg->wParam, msg->lParam, msg->wSenderKind, msg->pSender});
    *result = 0;
    return 0; // consumed
}

// Idle ticks are left out so that a test can compare the exact list of events whether or not it
// has pumped.
std::vector<DWORD> SeenMessages() {
    std::vector<DWORD> codes;
    for (const TSeen& s : g_seen)
        if (s.message != TEV_IDLE)
            codes.push_back(s.message);
    return codes;
}

// Gives each test a 320 by 200 display of 8-bit pixels with one window on it; the rectangles and
// pixel positions expected below rest on that size.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        queue.AddHook(SeeAll, 0);
        // The cast is unchecked and relies on the memory terminal creating CMemoryWindow objects.
        window = static_cast<CMemoryWindow*>(terminal.CreateWindow());
        g_seen.clear(); // the new window's first rectangle
    }
    // Declared before the terminal, which is given its address: members are built in this order
    // and destroyed in reverse, so the queue outlives the terminal.
    CMsgHeap queue{200, 4};
    CMemoryTerminal terminal{&queue, 320, 200, PIXEL_KIND_8};
    CMemoryWindow* window = nullptr;
};

} // namespace

// Mode numbers start at 1 and follow the list order, so the third entry is mode 3. Width and
// height must both fit: 900 by 700 skips 800 by 1024 and takes 1024 by 768, mode 1, while 1100 by
// 500 leaves only 1280 by 600, mode 5.
TEST(FindModeTest, PicksTheSmallestModeOfTheFormatThatIsLargeEnough) {
    CMsgHeap queue(10, 1);
    CMemoryTerminal terminal(&queue, 640, 480, PIXEL_KIND_565);
    // Deliberately unsorted: 1024 by 768 comes first and would also hold 800 by 600, so taking the
    // first match instead of the smallest would fail.
    const TMemoryDisplayMode modes[] = {
        {1024, 768, PIXEL_KIND_565}, {800, 600, PIXEL_KIND_8},    {800, 600, PIXEL_KIND_565},
        {640, 480, PIXEL_KIND_565},  {1280, 600, PIXEL_KIND_565}, {800, 1024, PIXEL_KIND_565},
    };
    terminal.SetModes(modes, 6);
    struct {
        int width, height, format;
        WORD expected;
    } cases[] = {
        {800, 600, PIXEL_KIND_565, 3},
        {640, 480, PIXEL_KIND_565, 4},
        {800, 600, PIXEL_KIND_8, 2},
        {900, 700, PIXEL_KIND_565, 1},
        {1100, 500, PIXEL_KIND_565, 5},
        {800, 600, PIXEL_KIND_32, NO_DISPLAY_MODE},
        {2000, 2000, PIXEL_KIND_565, NO_DISPLAY_MODE},
    };
    for (auto& c : cases)
        EXPECT_EQ(FindMode(&terminal, c.width, c.height, c.format), c.expected) << c.width << "x" << c.height;
    terminal.SetModes(nullptr, 0);
    EXPECT_EQ(FindMode(&terminal, 1, 1, PIXEL_KIND_8), NO_DISPLAY_MODE);

    // The base terminal is given no modes at all, and the search must cope with that as it does
    // with an emptied list.
    CTerminal bare(&queue);
    EXPECT_EQ(FindMode(&bare, 1, 1, PIXEL_KIND_8), NO_DISPLAY_MODE);
}

TEST_F(TerminalTest, BackBitmapFollowsTheWindowInAnyPixelKind) {
    for (int kind : {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32}) {
        ASSERT_EQ(window->SetBackBuffer(kind), nullptr);
        // Fetched again after each SetBackBuffer, since a change of kind may replace the bitmap.
        CBitmap* back = window->GetBackBitmap();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetWidth(), 320);
        EXPECT_EQ(back->GetHeight(), 200);
        EXPECT_EQ(back->GetKind(), kind);
        // Of the five kinds, just the 8-bit one carries a palette.
        EXPECT_EQ(back->GetPalette() != nullptr, kind == PIXEL_KIND_8);
    }
    // This value takes the format of the display, which the fixture made 8-bit.
    ASSERT_EQ(window->SetBackBuffer(BACK_BUFFER_MODE_FORMAT), nullptr);
    EXPECT_EQ(window->GetBackBitmap()->GetKind(), PIXEL_KIND_8);
    EXPECT_EQ(window->GetBackBitmap()->GetPalette()->GetCount(), 256u);

    // An empty window has a 1 by 1 back bitmap.
    window->SetFitToDisplay(FALSE);
    // Right and bottom lie one below left and top, which gives a width and height of 0.
    TRect empty = Rc(10, 10, 9, 9);
    window->SetRect(&empty, 1);
    EXPECT_EQ(window->GetBackBitmap()->GetWidth(), 1);
    EXPECT_EQ(window->GetBackBitmap()->GetHeight(), 1);

    // Kind 0 gives the back bitmap up, and with it the device context for drawing into it.
    ASSERT_EQ(window->SetBackBuffer(0), nullptr);
    EXPECT_EQ(window->GetBackBitmap(), nullptr);
    EXPECT_EQ(window->GetDC(TRUE), nullptr);
}

TEST_F(TerminalTest, ResizedEventOnlyWhenTheRectangleChanges) {
    // A fitting window takes its rectangle from the display, so fitting is turned off before the
    // window gets one of its own.
    window->SetFitToDisplay(FALSE);
    TRect r = Rc(0, 0, 99, 99);
    window->SetRect(&r, 1);
    window->SetRect(&r, 1);
    // The first call shrinks the window from 320 by 200 to 100 by 100 and is reported; the second
    // sets the same rectangle and must stay silent.
    EXPECT_EQ(SeenMessages(), (std::vector<DWORD>{TEV_RESIZED}));
    EXPECT_EQ(g_seen[0].senderKind, WNDMSG_SENDER_TERMINAL_WINDOW);
    // The sender is compared as a void pointer, so the window is first converted to COSWindow, the
    // type whose address the event carries.
    EXPECT_EQ(g_seen[0].sender, static_cast<void*>(static_cast<COSWindow*>(window)));
    TRect got;
    window->GetRect(&got, 1);
    EXPECT_TRUE(IsSameRect(got, Rc(0, 0, 99, 99)));
    // Clamped into the limit: the display.
    TRect wide = Rc(-50, 50, 1000, 150);
    window->SetRect(&wide, 1);
    // Each edge is cut by itself and the window is not moved: left -50 becomes 0, right 1000
    // becomes 319, and 50 to 150 already fits.
    EXPECT_TRUE(IsSameRect(window->GetWindowRect(), Rc(0, 50, 319, 150)));
}

TEST_F(TerminalTest, PumpDeliversInputThenTheIdleTickThenAtMostAHundredDueMessages) {
    window->QueueMouse(TEV_LBUTTONDOWN, 5, 6);
    window->QueueKey(true, VK_SHIFT);
    window->QueueKey(true, 'A');
    window->QueueChar('A');
    // The last argument is the time at which the key goes up. The clock stays below 50 during the
    // first two pumps, so this release remains queued.
    window->QueueKey(false, VK_SHIFT, 50); // later
    // Static so that the captureless lambda below can reach it. The separate assignment resets it
    // when the test is repeated in one process.
    static int delivered = 0;
    delivered = 0;
    for (DWORD i = 0; i < 150; ++i) {
        tagWndMsg msg{};
        msg.wKind = WNDMSG_FUNCTION;
        // The unary plus turns the lambda into a plain function pointer, which the cast to void*
        // needs.
        msg.pTarget = reinterpret_cast<void*>(+[](tagWndMsg*) -> LRESULT { return ++delivered; });
        msg.dwSequence = i;
        ASSERT_EQ(queue.Post(&msg), nullptr);
    }
    // The hook consumes everything delivered through Deliver; due records
    // from the heap go through it too.
    queue.RemoveHook(SeeAll);
    queue.AddHook(
        +[](tagWndMsg* msg, LRESULT* r) -> int {
            // Function records pass through to their target, which counts them; the rest is
            // recorded and consumed as before.
            if (msg->wKind == WNDMSG_FUNCTION)
                return 1;
            return SeeAll(msg, r);
        },
        0);

    EXPECT_EQ(terminal.Pump(), 1);
    EXPECT_EQ(delivered, 100);
    // Four inputs that are due and one idle tick. The function records are not in this list, as
    // the hook lets them through unrecorded.
    ASSERT_EQ(g_seen.size(), 5u);
    EXPECT_EQ(g_seen[0].message, TEV_LBUTTONDOWN);
    EXPECT_EQ(g_seen[0].param1, PackEventPoint(5, 6));
    EXPECT_EQ(g_seen[1].message, TEV_KEYDOWN);
    EXPECT_EQ(g_seen[2].message, TEV_KEYDOWN);
    // The shift binds tighter than the or, so both halves hold 0x41 and the value is 0x00410041.
    EXPECT_EQ(g_seen[2].param1, WPARAM('A' | 'A' << 16));
    // The modifier comes from the Shift press delivered just before.
    EXPECT_EQ(g_seen[2].param2, LPARAM(TEV_MOD_SHIFT));
    EXPECT_EQ(g_seen[3].message, TEV_CHAR);
    EXPECT_EQ(g_seen[3].param1, WPARAM('A'));
    EXPECT_EQ(g_seen[4].message, TEV_IDLE);
    EXPECT_TRUE(terminal.IsKeyDown(VK_SHIFT));
    // Mouse buttons are tracked in the same key state as the keyboard.
    EXPECT_TRUE(terminal.IsKeyDown(VK_LBUTTON));
    TPoint pos;
    // The position is that of the last delivered mouse event, and the return value is the window
    // it belonged to.
    EXPECT_EQ(terminal.GetCursorPos(&pos), window);
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(window->GetQueuedInputCount(), 1);

    // The 50 messages left over from the limit of 100 run now, making 150.
    terminal.Pump();
    EXPECT_EQ(delivered, 150);
    terminal.SetTime(50);
    terminal.Pump();
    EXPECT_FALSE(terminal.IsKeyDown(VK_SHIFT));
    EXPECT_EQ(terminal.GetModifiers(), 0u);
}

TEST_F(TerminalTest, ModeChangeResizesFittingWindowsAndTheirBackBitmaps) {
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_8), nullptr);
    // No SetModes call comes first, so this relies on the terminal's default list holding such a
    // mode.
    const WORD mode = FindMode(&terminal, 800, 600, PIXEL_KIND_565);
    ASSERT_NE(mode, NO_DISPLAY_MODE);
    ASSERT_TRUE(terminal.SetMode(mode));
    EXPECT_EQ(terminal.GetCurrentMode(), mode);
    EXPECT_TRUE(IsSameRect(window->GetWindowRect(), Rc(0, 0, 799, 599)));
    EXPECT_EQ(window->GetBackBitmap()->GetWidth(), 800);
    // The back bitmap was asked for as 8-bit, yet it takes the format of the new mode along with
    // its size.
    EXPECT_EQ(window->GetBackBitmap()->GetKind(), PIXEL_KIND_565);
    EXPECT_EQ(SeenMessages(), (std::vector<DWORD>{TEV_RESIZED}));
    // Mode numbers start at 1, so 0 is refused, as is a number far beyond the list.
    EXPECT_FALSE(terminal.SetMode(0));
    EXPECT_FALSE(terminal.SetMode(WORD(terminal.NextMode(0) + 1000)));
}

// The pump that reports the quit also uses it up: it returns 0 once, and the next one runs
// normally.
TEST_F(TerminalTest, QuitEndsOnePump) {
    terminal.Quit();
    EXPECT_EQ(terminal.Pump(), 0);
    EXPECT_EQ(terminal.Pump(), 1);
}

TEST_F(TerminalTest, ClipRegionLimitsWhatIsPresented) {
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_8), nullptr);
    // Fills the whole back bitmap with one value. A new value for each Present shows which call
    // last reached a front pixel.
    auto paint = [&](DWORD value) {
        CDC* dc = window->GetDC(TRUE);
        TRect all = Rc(0, 0, 319, 199);
        dc->FillRect(&all, value);
        return dc;
    };
    window->Present(paint(1), nullptr, 0);
    EXPECT_EQ(window->GetFrontBitmap()->GetPixel(300, 190), 1);

    const TRect region[] = {Rc(0, 0, 99, 99), Rc(50, 50, 149, 149)};
    ASSERT_EQ(window->SetClipRegion(region, 2), nullptr);
    const TRect* held = nullptr;
    int count = 0;
    ASSERT_TRUE(window->GetClipRegion(&held, &count));
    // The two rectangles overlap from 50 to 99 in both directions, and the region is held as three
    // rectangles instead of the two passed in.
    EXPECT_EQ(count, 3);
    window->Present(paint(2), nullptr, 0);
    CBitmap* front = window->GetFrontBitmap();
    EXPECT_EQ(front->GetPixel(10, 10), 2);
    EXPECT_EQ(front->GetPixel(140, 140), 2);
    // This point and the next lie inside the box around both rectangles but in neither of them, so
    // they keep the value of the first Present.
    EXPECT_EQ(front->GetPixel(140, 10), 1);
    EXPECT_EQ(front->GetPixel(10, 140), 1);

    // Only the asked rectangles, cut to the region.
    const TRect asked = Rc(90, 0, 200, 60);
    // The asked area meets the region at x 90 to 99 for y 0 to 60, and at x 90 to 149 for y 50 to
    // 60. So (95, 5) and (120, 55) change, (120, 5) is outside the region, and (10, 10) was not
    // asked for.
    window->Present(paint(3), &asked, 1);
    EXPECT_EQ(front->GetPixel(95, 5), 3);
    EXPECT_EQ(front->GetPixel(120, 5), 1);
    EXPECT_EQ(front->GetPixel(120, 55), 3);
    EXPECT_EQ(front->GetPixel(10, 10), 2);

    // An empty region shows nothing; the whole window is no region at all.
    ASSERT_EQ(window->SetClipRegion(region, 0), nullptr);
    // An empty region still counts as a region: the call succeeds with a count of 0, unlike the
    // window without a region further down, where it fails.
    ASSERT_TRUE(window->GetClipRegion(&held, &count));
    EXPECT_EQ(count, 0);
    window->Present(paint(4), nullptr, 0);
    EXPECT_EQ(front->GetPixel(10, 10), 2);
    EXPECT_TRUE(window->GetPresentedRects().empty());
    // Neither rectangle covers the window alone; x 0 to 199 and 150 to 319 do so together, so the
    // union has to be judged.
    const TRect whole[] = {Rc(0, 0, 199, 199), Rc(150, 0, 319, 199)};
    ASSERT_EQ(window->SetClipRegion(whole, 2), nullptr);
    EXPECT_FALSE(window->GetClipRegion(&held, &count));
    window->Present(paint(5), nullptr, 0);
    EXPECT_EQ(front->GetPixel(310, 190), 5);
}

TEST_F(TerminalTest, PaletteEntriesAreCopiedAndAFullRepaintIsAsked) {
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_8), nullptr);
    CPalette source;
    source.SetSize(4);
    for (DWORD i = 0; i < 4; ++i) {
        // Each of the three low bytes becomes i + 1, so the entries run from 0x10101 to 0x40404
        // and show which source entry was copied.
        const DWORD entry = 0x10101 * (i + 1);
        source.SetEntry(i, &entry);
    }
    // The numbers are first target entry, first source entry and count. Source entries 0 and 1
    // land in 254 and 255; the other two would fall past the end.
    EXPECT_EQ(window->SetPalette(&source, 254, 0, 4), nullptr); // clipped to two entries
    DWORD entry = 0;
    window->GetBackBitmap()->GetPalette()->GetEntry(255, &entry);
    EXPECT_EQ(entry, 0x20202u);
    EXPECT_EQ(SeenMessages(), (std::vector<DWORD>{TEV_FULLREPAINT}));
    // The source has entries 0 to 3, so starting at 4 leaves nothing to copy and is an error, not
    // a silent no-op.
    EXPECT_EQ(window->SetPalette(&source, 0, 4, 1), ERR_BADPARAMS);

    CPalette read;
    ASSERT_EQ(window->GetPalette(&read), nullptr);
    EXPECT_EQ(read.GetCount(), 256u);
    read.GetEntry(254, &entry);
    EXPECT_EQ(entry, 0x10101u);

    // A new 8-bit back bitmap takes the display's palette.
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_565), nullptr);
    // The 565 bitmap in between has no palette, so the entry read next cannot have survived in the
    // back bitmap.
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_8), nullptr);
    window->GetBackBitmap()->GetPalette()->GetEntry(254, &entry);
    EXPECT_EQ(entry, 0x10101u);

    // The base window class refuses palette calls even though these arguments are in range.
    COSWindow plain(&terminal);
    EXPECT_EQ(plain.SetPalette(&source, 0, 0, 1), ERR_BADPARAMS);
    EXPECT_EQ(plain.GetPalette(&read), ERR_UNKNOWN);
}

TEST_F(TerminalTest, RemovingWindowsClearsTheActiveWindowAndCancelsTheirRecords) {
    terminal.SetActiveWindow(window);
    EXPECT_EQ(terminal.GetActiveWindow(), window);
    tagWndMsg toWindow{};
    toWindow.wKind = WNDMSG_FUNCTION;
    toWindow.pTarget = window;
    // The clock is not moved in this test, so this record and the next are still waiting when the
    // window is removed.
    toWindow.dwDueTime = 10;
    queue.Post(&toWindow);
    tagWndMsg fromWindow{};
    fromWindow.wKind = WNDMSG_FUNCTION;
    fromWindow.pTarget = reinterpret_cast<void*>(+[](tagWndMsg*) -> LRESULT { return 0; });
    fromWindow.wSenderKind = WNDMSG_SENDER_TERMINAL_WINDOW;
    fromWindow.pSender = window;
    fromWindow.dwDueTime = 10;
    queue.Post(&fromWindow);

    // Removing a window that is not the active one must leave the active window alone.
    COSWindow* other = new COSWindow(&terminal);
    terminal.RemoveWindow(other);
    EXPECT_EQ(terminal.GetActiveWindow(), window);
    terminal.SetCapture(window);
    terminal.RemoveWindow(window);
    EXPECT_EQ(terminal.GetActiveWindow(), nullptr);
    EXPECT_EQ(terminal.GetFocus(), nullptr);
    EXPECT_EQ(terminal.GetCapture(), nullptr);
    EXPECT_EQ(terminal.GetFirstWindow(), nullptr);
    // One event for each of the two windows removed.
    EXPECT_EQ(SeenMessages(), (std::vector<DWORD>{TEV_DESTROYED, TEV_DESTROYED}));
    // A window not in the list is ignored.
    COSWindow stranger(nullptr);
    terminal.RemoveWindow(&stranger);
}

TEST_F(TerminalTest, TitlesAreCutAtOneHundredAndTwentySevenCharacters) {
    std::string longTitle(128, 'x');
    // The error reports the cut, but the first 127 characters are stored all the same.
    EXPECT_EQ(window->SetTitle(longTitle.c_str()), ERR_BUFFERTOOSMALL);
    char buffer[200];
    ASSERT_EQ(window->GetTitle(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), std::string(127, 'x'));
    char small[4];
    // Reading cuts in the same way: four bytes hold three characters and the closing zero, so the
    // buffer is a valid string despite the error.
    EXPECT_EQ(window->GetTitle(small, sizeof small), ERR_BUFFERTOOSMALL);
    EXPECT_EQ(std::string(small), "xxx");
    EXPECT_EQ(window->SetTitle("Quor"), nullptr);
}

// Letters, digits, the number pad and a few control keys have a character; arrows, function keys
// and Shift give 0.
TEST_F(TerminalTest, VirtualKeysMapToTheirCharacters) {
    struct {
        int key;
        UINT character;
    } cases[] = {{'A', 'A'},      {'7', '7'},   {VK_NUMPAD0 + 3, '3'}, {VK_SPACE, ' '},
                 {VK_RETURN, 13}, {VK_BACK, 8}, {VK_ESCAPE, 27},       {VK_OEM_COMMA, ','},
                 {VK_LEFT, 0},    {VK_F1, 0},   {VK_SHIFT, 0}};
    for (auto& c : cases)
        EXPECT_EQ(MapVirtualKey(UINT(c.key), MAPVK_VK_TO_CHAR), c.character) << c.key;
    // Map type 0 yields 0 even for a key that has a character.
    EXPECT_EQ(MapVirtualKey('A', 0), 0u);
}
