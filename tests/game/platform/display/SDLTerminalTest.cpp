// The SDL terminal over the window system's dummy driver (the test main makes
// SDL headless): opened, drawn, presented and read back, with input queued as
// the window system would queue it.
#include "game/platform/display/SDLTerminal.h"

#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/display/ProgramIcon.h"
#include "game/platform/windows/RectList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One message as the hook saw it: param1 holds wParam and param2 holds lParam, both still packed.
struct TSeen {
    DWORD message;
    WPARAM param1;
    LPARAM param2;
};
// The hook is a plain function, so what it records lives here and is shared by the whole run.
// Nothing clears it when a test ends. CScreen::Open empties it after its setup, and a test that
// does without CScreen must do so itself.
std::vector<TSeen> g_seen;

// Idle messages are left out of the record, so tests can compare exact message lists however often
// the terminal finds nothing to do.
int SeeAll(tagWndMsg* msg, LRESULT* result) {
    if (msg->dwMessage != TEV_IDLE)
        g_seen.push_back({msg->dwMessage, msg->wParam, msg->lParam});
    *result = 0;
    return 0; // consumed
}

// Gives the message codes in order of arrival, for tests that do not care about the parameters.
std::vector<DWORD> Seen() {
    std::vector<DWORD> codes;
    for (const TSeen& s : g_seen)
        codes.push_back(s.message);
    return codes;
}

// A terminal of the asked kind with one open window of the size and pixel
// kind, its setup's events cleared.
class CScreen {
public:
    // The hook goes in before a terminal exists, so messages sent while the terminal and window
    // are set up reach it too.
    CScreen() { queue.AddHook(SeeAll, 0); }
    // The destructor body runs before the members are destroyed, so the terminal goes while its
    // queue still exists. If Open never made a terminal, this deletes null, which does nothing.
    ~CScreen() { delete terminal; }

    // Returns false only when there is no terminal or no window. Any other setup failure is
    // reported as a test failure and the setup goes on.
    bool Open(bool fullScreen, int width, int height, int kind) {
        terminal =
            static_cast<CSDLTerminal*>(fullScreen ? CreateDXTerminal(&queue, 0) : CreateOSTerminal(&queue));
        if (!terminal)
            return false;
        const WORD mode = FindMode(terminal, width, height, kind);
        EXPECT_NE(mode, NO_DISPLAY_MODE);
        EXPECT_TRUE(terminal->SetMode(mode));
        // gtest's ASSERT macros need a function that returns void, so the check here is an EXPECT
        // followed by a plain test for null.
        window = static_cast<CSDLWindow*>(terminal->CreateWindow());
        EXPECT_NE(window, nullptr);
        if (!window)
            return false;
        // Rectangles include their right and bottom edges, so a width of 640 gives a right edge of
        // 639.
        const TRect rect = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
        window->SetRect(&rect, 1);
        // Calls of this sort return nullptr for success and an error value otherwise, here and in
        // the tests below.
        EXPECT_EQ(window->SetBackBuffer(kind), nullptr);
        EXPECT_EQ(window->Open(), nullptr);
        // Opening may leave events waiting. They are pumped through first and the record cleared
        // after, so a test starts with an empty list.
        terminal->Pump();
        g_seen.clear();
        return true;
    }
    // Needs a window, so call it only after Open has returned true.
    HWND Handle() const { return window->GetHandle(); }
    void Pump() { terminal->Pump(); }

    // Room for 200 records. The test of mouse moves with a half-full queue fills exactly 100 and
    // depends on this number.
    CMsgHeap queue{200, 4};
    CSDLTerminal* terminal = nullptr;
    CSDLWindow* window = nullptr;
};

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body; inside a helper function it would leave only the helper. The do-while makes it act as
// a single statement.
#define OPEN_OR_SKIP(screen, ...)                                                                            \
    do {                                                                                                     \
        if (!(screen).Open(__VA_ARGS__))                                                                     \
            GTEST_SKIP() << "no video driver here";                                                          \
    } while (0)

// Widens a 5-bit or 6-bit channel to 8 bits by repeating its top bits at the bottom, so full
// intensity stays full: 31 gives 248 | 7 = 255, and 63 gives 252 | 3 = 255. A middle value of 16
// in 5 bits gives 128 | 4 = 132. Different inputs give different outputs, so pixels that differ
// also differ once widened.
DWORD Wide(DWORD value, int bits) {
    return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4);
}

// What the screen shows for a pixel of the kind: 0x00RRGGBB.
DWORD ShownColour(int kind, DWORD pixel, const CPalette* palette) {
    switch (kind) {
    // The pixel is an index, and this is the one kind that reads the palette, which must not be
    // null here. The entry's top byte is masked off before comparing.
    case PIXEL_KIND_8: {
        DWORD entry = 0;
        palette->GetEntry(pixel, &entry);
        return entry & 0xFFFFFF;
    }
    case PIXEL_KIND_555:
        // Five bits for each channel, with red from bit 10. 0x7C00 has red 31 and the rest 0,
        // which gives 0xFF0000. Bit 15 is dropped by the mask.
        return Wide(pixel >> 10 & 31, 5) << 16 | Wide(pixel >> 5 & 31, 5) << 8 | Wide(pixel & 31, 5);
    case PIXEL_KIND_565:
        // Green has six bits here, so red starts at bit 11. 0x07E0 has green 63 and the rest 0,
        // which gives 0x00FF00.
        return Wide(pixel >> 11 & 31, 5) << 16 | Wide(pixel >> 5 & 63, 6) << 8 | Wide(pixel & 31, 5);
    default:
        return pixel & 0xFFFFFF;
    }
}

// Fills the back bitmap with a pattern that differs per pixel and per `seed`.
void DrawPattern(CBitmap* back, DWORD seed) {
    // Cuts the pattern to bits the pixel can hold, so that what is written can be read back
    // unchanged.
    const DWORD mask = back->GetKind() == PIXEL_KIND_8 ? 0xFF
                       : back->GetBitsPerPixel() == 16 ? 0xFFFF
                                                       : 0xFFFFFF;
    // The sums are unsigned and wrap. The seed is combined by XOR, so two seeds differ by the same
    // bits at every pixel: 1 and 2 give 97 ^ 194 = 0xA3, which is not zero even in 8 bits. The
    // seeds 1 to 4 differ from one another everywhere in this way, and the exact counts of
    // unchanged pixels in the clipping test depend on it.
    for (int y = 0; y < back->GetHeight(); ++y)
        for (int x = 0; x < back->GetWidth(); ++x)
            back->PutPixel(x, y, DWORD(x * 2654435761u ^ y * 40503u ^ seed * 97u) & mask);
}

// Reads the shown frame row by row, one 0x00RRGGBB value for each pixel. If the read fails the
// test is marked as failed, but the vector still comes back at full size.
std::vector<DWORD> ReadShown(const CSDLWindow* window, int width, int height) {
    std::vector<DWORD> shown(std::size_t(width) * std::size_t(height));
    EXPECT_TRUE(window->ReadShownFrame(shown.data(), width, height));
    return shown;
}

// The number of pixels where the screen does not show `bitmap` (read through
// the window's display palette), inside or outside the rectangle.
struct TDiff {
    int inside = 0;
    int outside = 0;
};
// Compares against what the bitmap holds now, not what it held when presented. A test can
// therefore redraw the bitmap and count how much of the screen still shows the older picture. Each
// differing pixel adds to exactly one of the two counts.
TDiff CompareShown(const CSDLWindow* window, const CBitmap* bitmap, const TRect& rect) {
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const std::vector<DWORD> shown = ReadShown(window, width, height);
    TDiff diff;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const DWORD expected =
                ShownColour(bitmap->GetKind(), DWORD(bitmap->GetPixel(x, y)), window->GetDisplayPalette());
            if (shown[std::size_t(y) * std::size_t(width) + std::size_t(x)] != expected) {
                // Both edges belong to the rectangle, so {100, 50, 219, 129} covers 120 x 80
                // pixels.
                const bool in = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
                ++(in ? diff.inside : diff.outside);
            }
        }
    return diff;
}

// Makes 256 different colours, since multiplying by an odd number never maps two indexes to the
// same 24-bit value. Another seed shifts every entry: seeds 1 and 2 are 12345 apart throughout.
// The caller deletes the palette.
CPalette* TestPalette(DWORD seed) {
    auto* palette = new CPalette();
    EXPECT_EQ(palette->SetSize(256), nullptr);
    for (DWORD i = 0; i < 256; ++i) {
        const DWORD entry = (i * 2654435761u + seed * 12345u) & 0xFFFFFF;
        palette->SetEntry(i, &entry);
    }
    return palette;
}

} // namespace

// ---------------------------------------------------------------------------
// Presenting

class SDLTerminalPresentTest : public ::testing::TestWithParam<std::tuple<bool, int>> {};

// Draws a pattern, presents the whole window and compares every pixel, once for each pair of
// screen type and pixel kind in the list below.
TEST_P(SDLTerminalPresentTest, TheShownFrameIsTheBackBitmap) {
    const bool fullScreen = std::get<0>(GetParam());
    const int kind = std::get<1>(GetParam());
    // The dummy device has one mode, 1024 x 768; a window may be smaller.
    const int width = fullScreen ? 1024 : 640;
    const int height = fullScreen ? 768 : 480;
    CScreen screen;
    OPEN_OR_SKIP(screen, fullScreen, width, height, kind);
    CBitmap* back = screen.window->GetBackBitmap();
    ASSERT_NE(back, nullptr);
    // The comparison takes its size and pixel kind from the bitmap, so a wrong bitmap has to stop
    // the test here.
    ASSERT_EQ(back->GetWidth(), width);
    ASSERT_EQ(back->GetKind(), kind);
    if (kind == PIXEL_KIND_8) {
        // The palette is deleted straight after it is set, so the comparison also relies on the
        // window no longer needing the caller's object.
        CPalette* palette = TestPalette(1);
        EXPECT_EQ(screen.window->SetPalette(palette, 0, 0, 256), nullptr);
        delete palette;
    }
    DrawPattern(back, 1);
    // TRUE asks for the back bitmap's context. A null rectangle list with a count of 0 presents
    // the whole window.
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    const TRect all = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    const TDiff diff = CompareShown(screen.window, back, all);
    // The rectangle covers the whole window, so the inside count alone accounts for every pixel.
    EXPECT_EQ(diff.inside, 0);
    // The front bitmap holds what is shown.
    EXPECT_EQ(screen.window->GetFrontBitmap()->GetPixel(width - 1, height - 1),
              back->GetPixel(width - 1, height - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SDLTerminalPresentTest,
    ::testing::Values(std::make_tuple(false, int(PIXEL_KIND_8)), std::make_tuple(false, int(PIXEL_KIND_555)),
                      std::make_tuple(false, int(PIXEL_KIND_565)), std::make_tuple(false, int(PIXEL_KIND_24)),
                      std::make_tuple(false, int(PIXEL_KIND_32)), std::make_tuple(true, int(PIXEL_KIND_8)),
                      std::make_tuple(true, int(PIXEL_KIND_565))));

TEST(SDLTerminalTest, OnlyTheDirtyRectanglesInsideTheClipRegionAreShown) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    CBitmap* back = screen.window->GetBackBitmap();
    DrawPattern(back, 1);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);

    // A dirty rectangle: only it changes.
    DrawPattern(back, 2);
    // 120 columns by 80 rows, so 9,600 pixels should change.
    const TRect dirty = {100, 50, 219, 129};
    screen.window->Present(screen.window->GetDC(TRUE), &dirty, 1);
    TDiff diff = CompareShown(screen.window, back, dirty);
    EXPECT_EQ(diff.inside, 0);
    // The other 297,600 pixels must all still show the first pattern. The count can be exact
    // because the two patterns agree at no pixel.
    EXPECT_EQ(diff.outside, 640 * 480 - 120 * 80);

    // A clip region: a whole-window present shows only its inside.
    const TRect region = {300, 200, 339, 229};
    // The region stays in force for later presents until it is set again.
    ASSERT_EQ(screen.window->SetClipRegion(&region, 1), nullptr);
    DrawPattern(back, 3);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    diff = CompareShown(screen.window, back, region);
    EXPECT_EQ(diff.inside, 0);
    // 40 x 30 pixels show the third pattern. The other 306,000 still show the first pattern, or
    // the second where the dirty rectangle was.
    EXPECT_EQ(diff.outside, 640 * 480 - 40 * 30);

    // An empty region shows nothing.
    ASSERT_EQ(screen.window->SetClipRegion(&region, 0), nullptr);
    DrawPattern(back, 4);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    diff = CompareShown(screen.window, back, region);
    // Nothing of the fourth pattern may appear, so the whole window differs. The screen is by now
    // a mix of the first three patterns, and the fourth matches none of them at any pixel.
    EXPECT_EQ(diff.inside + diff.outside, 640 * 480);
}

// Frames that change only in a few places are shown part by part: after a
// run of presents of small rectangles, mixed with whole ones and with more
// rectangles than one present can list, the screen shows for every pixel
// what the back bitmap held at the last present that covered it.
class SDLTerminalPartialPresentTest : public ::testing::TestWithParam<bool> {};

// Keeps a model of the screen in `expected`, updates it after each present with what that present
// should have shown, and compares the whole screen with it every frame.
TEST_P(SDLTerminalPartialPresentTest, SuccessivePresentsOfPartsKeepWhatEarlierOnesShowed) {
    CScreen screen;
    OPEN_OR_SKIP(screen, GetParam(), 640, 480, PIXEL_KIND_565);
    CBitmap* back = screen.window->GetBackBitmap();
    // The size comes from the bitmap and not from the numbers asked for, so the model always fits
    // what is compared.
    const int width = back->GetWidth();
    const int height = back->GetHeight();
    std::vector<DWORD> expected(std::size_t(width) * std::size_t(height));
    // Copies the current back bitmap into the model within the rectangle, cut to the bitmap: a
    // rectangle from row -15 to row 25 fills rows 0 to 25, and one wholly outside fills nothing.
    // It must run before the next DrawPattern, while the bitmap still holds the frame just
    // presented.
    auto take = [&](const TRect& r) {
        for (int y = std::max<int>(r.top, 0); y <= std::min<int>(r.bottom, height - 1); ++y)
            for (int x = std::max<int>(r.left, 0); x <= std::min<int>(r.right, width - 1); ++x)
                expected[std::size_t(y) * std::size_t(width) + std::size_t(x)] = ShownColour(
                    back->GetKind(), DWORD(back->GetPixel(x, y)), screen.window->GetDisplayPalette());
    };
    const TRect whole = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    DrawPattern(back, 1);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    take(whole);
    // Frames 2 to 11: frame 7 presents the whole window, frame 9 sends 60 rectangles and the
    // others send three.
    for (DWORD frame = 2; frame < 12; ++frame) {
        DrawPattern(back, frame);
        if (frame == 7) {
            screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
            take(whole);
        } else {
            // Rectangles that move from frame to frame, overlap, and reach
            // past the window's edges.
            const int count = frame == 9 ? 60 : 3;
            std::vector<TRect> rects;
            for (int i = 0; i < count; ++i) {
                // The remainder is taken unsigned and turned into an int before the subtraction,
                // so the result can go below zero. x runs from -30 to 669. Frame 2 starts at 194 -
                // 30 = 164, and its second rectangle at 247 - 30 = 217 overlaps the first, which
                // ends at 227.
                const int x = int((frame * 97 + DWORD(i) * 53) % 700) - 30;
                // y runs from -20 to 499. In frame 8 the second rectangle has (488 + 37) % 520 =
                // 5, so it starts at row -15, above the window.
                const int y = int((frame * 61 + DWORD(i) * 37) % 520) - 20;
                rects.push_back(
                    {std::int16_t(x), std::int16_t(y), std::int16_t(x + 63), std::int16_t(y + 40)});
            }
            // With more rectangles than the list holds, the model expects the whole window to be
            // shown and not just some of the rectangles.
            screen.window->Present(screen.window->GetDC(TRUE), rects.data(), int(rects.size()));
            // What a present shows is the list of pieces the rectangles
            // become; their union covers the rectangles.
            if (count <= RECT_LIST_CAPACITY)
                for (const TRect& r : rects)
                    take(r);
            else
                take(whole);
        }
        // Checking after every frame names the first one that goes wrong. Mismatches are counted,
        // so a bad frame gives one failure and not thousands.
        const std::vector<DWORD> shown = ReadShown(screen.window, width, height);
        int wrong = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            wrong += shown[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, SDLTerminalPartialPresentTest, ::testing::Bool());

TEST(SDLTerminalTest, DrawingOnTheScreenContextShowsWithoutTouchingTheBackBitmap) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_32);
    CBitmap* back = screen.window->GetBackBitmap();
    DrawPattern(back, 1);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    const DWORD before = DWORD(back->GetPixel(15, 15));

    // FALSE asks for the context of the screen itself instead of the back bitmap's.
    CDC* dc = screen.window->GetDC(FALSE);
    ASSERT_NE(dc, nullptr);
    const TRect box = {10, 10, 19, 19};
    // In this pixel kind the value is the colour itself, so it can be compared with the shown
    // pixel directly.
    dc->FillRect(&box, 0x00FF00FF);
    screen.window->Present(dc, &box, 1);
    const std::vector<DWORD> shown = ReadShown(screen.window, 640, 480);
    // Row 15, column 15 lies inside the box, which runs from 10 to 19 both ways.
    EXPECT_EQ(shown[15 * 640 + 15], 0xFF00FFu);
    // Column 25 lies outside the box, so it must still show the pattern presented earlier.
    EXPECT_EQ(shown[15 * 640 + 25], DWORD(back->GetPixel(25, 15)) & 0xFFFFFF);
    // The box went to the screen alone; the same pixel of the back bitmap keeps its pattern value.
    EXPECT_EQ(DWORD(back->GetPixel(15, 15)), before);
}

TEST(SDLTerminalTest, APaletteChangeRecoloursTheShownFrameAtOnce) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_8);
    CBitmap* back = screen.window->GetBackBitmap();
    CPalette* first = TestPalette(1);
    screen.window->SetPalette(first, 0, 0, 256);
    DrawPattern(back, 1);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    // Drops whatever the first palette and the present sent, so the list below holds only what the
    // second palette causes.
    g_seen.clear();

    CPalette* second = TestPalette(2);
    EXPECT_EQ(screen.window->SetPalette(second, 0, 0, 256), nullptr);
    // There is no Pump in between, so the message must reach the hook during SetPalette itself.
    EXPECT_EQ(Seen(), std::vector<DWORD>{TEV_FULLREPAINT});
    const TRect all = {0, 0, 639, 479};
    // Nothing was presented since the change. The expected colours come from the window's display
    // palette, so the old pixels must already appear in the new colours.
    EXPECT_EQ(CompareShown(screen.window, back, all).inside, 0);
    CPalette read;
    ASSERT_EQ(screen.window->GetPalette(&read), nullptr);
    DWORD a = 0, b = 0;
    // The comparison above would also pass if the window had kept its first palette, so an entry
    // is read back to show that the second one is in use.
    read.GetEntry(200, &a);
    second->GetEntry(200, &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(screen.window->SetPalette(nullptr, 0, 0, 256), ERR_BADPARAMS);
    delete first;
    delete second;
}

TEST(SDLTerminalTest, FullScreenShowsNothingWhileInactiveAndTheLastFrameOnReturn) {
    CScreen screen;
    OPEN_OR_SKIP(screen, true, 1024, 768, PIXEL_KIND_565);
    CBitmap* back = screen.window->GetBackBitmap();
    DrawPattern(back, 1);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);

    // Posted events take effect only when the terminal is pumped.
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_FOCUSLOST, 0, 0);
    screen.Pump();
    EXPECT_FALSE(screen.terminal->IsApplicationActive());
    DrawPattern(back, 2);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    const TRect all = {0, 0, 1023, 767};
    // The new pattern was presented while inactive, so the screen must still differ from the
    // bitmap somewhere.
    EXPECT_GT(CompareShown(screen.window, back, all).inside, 0);

    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_FOCUSGAINED, 0, 0);
    screen.Pump();
    EXPECT_TRUE(screen.terminal->IsApplicationActive());
    // There is no second Present here. Becoming active again has to bring up the frame presented
    // in the meantime.
    EXPECT_EQ(CompareShown(screen.window, back, all).inside, 0);
    // Full screen reports only these two; the windowed terminal sends six messages for a gain and
    // loss of focus, as the activation test shows.
    EXPECT_EQ(Seen(), (std::vector<DWORD>{TEV_DEACTIVATED, TEV_ACTIVATED}));
}

// ---------------------------------------------------------------------------
// Input

TEST(SDLTerminalTest, KeysArriveByWindowsKeyCodeWithTheirModifiers) {
    // Each pass makes its own terminal, and opening it clears the record, so the two passes do not
    // mix.
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        CScreen screen;
        OPEN_OR_SKIP(screen, fullScreen, fullScreen ? 1024 : 640, fullScreen ? 768 : 480, PIXEL_KIND_565);
        const HWND h = screen.Handle();
        PostDisplayKey(h, "Left Shift", TRUE, FALSE);
        PostDisplayKey(h, "Left Ctrl", TRUE, FALSE);
        PostDisplayKey(h, "F", TRUE, FALSE);
        PostDisplayKey(h, "F", FALSE, FALSE);
        PostDisplayKey(h, "Left Ctrl", FALSE, FALSE);
        PostDisplayKey(h, "Right Alt", TRUE, FALSE);
        PostDisplayKey(h, "Return", TRUE, FALSE);
        screen.Pump();

        // The full-screen terminal does not report Shift among the modifiers, though it does
        // report Ctrl and Alt. This is the only difference between the two expected lists.
        const DWORD shift = fullScreen ? 0 : TEV_MOD_SHIFT;
        // param1 holds the key code in the high word and the character in the low word: F is 0x46
        // in both, so 0x460046. Shift, Ctrl and Alt have no character and arrive under their
        // general codes, not the left or right ones. A modifier key counts in its own press but no
        // longer in its own release, so Ctrl's release carries Shift alone.
        const std::vector<TSeen> expected = {
            {TEV_KEYDOWN, WPARAM(VK_SHIFT) << 16, LPARAM(shift)},
            {TEV_KEYDOWN, WPARAM(VK_CONTROL) << 16, LPARAM(shift | TEV_MOD_CTRL)},
            {TEV_KEYDOWN, WPARAM('F') << 16 | 'F', LPARAM(shift | TEV_MOD_CTRL)},
            {TEV_CHAR, 6, LPARAM(shift | TEV_MOD_CTRL)}, // Ctrl+F types 6
            {TEV_KEYUP, WPARAM('F') << 16 | 'F', LPARAM(shift | TEV_MOD_CTRL)},
            {TEV_KEYUP, WPARAM(VK_CONTROL) << 16, LPARAM(shift)},
            {TEV_KEYDOWN, WPARAM(VK_MENU) << 16, LPARAM(shift | TEV_MOD_ALT)},
            {TEV_KEYDOWN, WPARAM(VK_RETURN) << 16 | 13,
             LPARAM(shift | TEV_MOD_ALT)}, // Alt+Enter types nothing
        };
        // The loop indexes both lists together, so a different length has to stop the test first.
        ASSERT_EQ(g_seen.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(g_seen[i].message, expected[i].message) << i;
            EXPECT_EQ(g_seen[i].param1, expected[i].param1) << i;
            EXPECT_EQ(g_seen[i].param2, expected[i].param2) << i;
        }
        // Left Shift, Right Alt and Return were never released. The general code counts as down
        // along with the side that is held, while the other side stays up.
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_SHIFT));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_LSHIFT));
        EXPECT_FALSE(screen.terminal->IsKeyDown(VK_RSHIFT));
        EXPECT_FALSE(screen.terminal->IsKeyDown(VK_CONTROL));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_MENU));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_RMENU));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_RETURN));
        // A code below zero or just past the last one counts as not down.
        EXPECT_FALSE(screen.terminal->IsKeyDown(-1));
        EXPECT_FALSE(screen.terminal->IsKeyDown(VK_COUNT));

        // Both Shift keys down, one up: Shift is still down.
        PostDisplayKey(h, "Right Shift", TRUE, FALSE);
        PostDisplayKey(h, "Left Shift", FALSE, FALSE);
        screen.Pump();
        // The general Shift code follows both sides, so releasing the left one must not clear it
        // while the right one is held.
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_SHIFT));
        PostDisplayKey(h, "Right Shift", FALSE, FALSE);
        screen.Pump();
        EXPECT_FALSE(screen.terminal->IsKeyDown(VK_SHIFT));
    }
}

TEST(SDLTerminalTest, TypedTextArrivesAsCharactersOfTheCodePage) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    const HWND h = screen.Handle();
    // Backspace and Escape give their characters, 8 and 27, from the key press itself; no text is
    // posted for them.
    PostDisplayKey(h, "Backspace", TRUE, FALSE);
    // The two bytes C3 A9 are UTF-8 for one letter, U+00E9, which must arrive as the single
    // character 0xE9.
    PostDisplayText(h, "a\xC3\xA9");
    PostDisplayKey(h, "Left Alt", TRUE, FALSE);
    PostDisplayText(h, "x"); // Alt with a key types nothing
    PostDisplayKey(h, "Left Alt", FALSE, FALSE);
    PostDisplayKey(h, "Escape", TRUE, FALSE);
    screen.Pump();
    // Key messages arrive in between, so only the characters are picked out, in order.
    std::vector<std::pair<DWORD, WPARAM>> chars;
    for (const TSeen& s : g_seen)
        if (s.message == TEV_CHAR)
            chars.emplace_back(s.message, s.param1);
    const std::vector<std::pair<DWORD, WPARAM>> expected = {
        {TEV_CHAR, 8}, {TEV_CHAR, 'a'}, {TEV_CHAR, 0xE9}, {TEV_CHAR, 27}};
    EXPECT_EQ(chars, expected);
}

TEST(SDLTerminalTest, MouseButtonsWithDoubleClicksFromTheClickCount) {
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        CScreen screen;
        OPEN_OR_SKIP(screen, fullScreen, fullScreen ? 1024 : 640, fullScreen ? 768 : 480, PIXEL_KIND_565);
        const HWND h = screen.Handle();
        PostDisplayMouseMove(h, 30, 40);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_LEFT, TRUE, 1, 31, 41);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_LEFT, FALSE, 1, 31, 41);
        // The click count makes the difference: a press with count 2 is a double click, while
        // count 3 is a plain press again.
        PostDisplayMouseButton(h, DISPLAY_BUTTON_LEFT, TRUE, 2, 31, 41);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_LEFT, FALSE, 2, 31, 41);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_LEFT, TRUE, 3, 31, 41);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_RIGHT, TRUE, 2, 5, 6);
        PostDisplayMouseButton(h, DISPLAY_BUTTON_MIDDLE, TRUE, 1, 5, 6);
        screen.Pump();
        // Eight events give seven messages. The middle button sends none, though its key state is
        // still tracked below.
        EXPECT_EQ(Seen(),
                  (std::vector<DWORD>{TEV_MOUSEMOVE, TEV_LBUTTONDOWN, TEV_LBUTTONUP, TEV_LBUTTONDBLCLK,
                                      TEV_LBUTTONUP, TEV_LBUTTONDOWN, TEV_RBUTTONDBLCLK}));
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen[0].param1, PackEventPoint(30, 40));
        EXPECT_EQ(g_seen.back().param1, PackEventPoint(5, 6));
        // All three buttons are still held: the third left press was never released, nor were the
        // right and middle ones.
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_LBUTTON));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_RBUTTON));
        EXPECT_TRUE(screen.terminal->IsKeyDown(VK_MBUTTON));
        TPoint point;
        // The position follows button events too. No move to (5, 6) was posted; it came with the
        // last presses.
        EXPECT_EQ(screen.terminal->GetCursorPos(&point), screen.window);
        EXPECT_EQ(point.x, 5);
        EXPECT_EQ(point.y, 6);
    }
}

TEST(SDLTerminalTest, WindowedMouseMovesWaitWhileTheQueueIsHalfFull) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    EXPECT_EQ(screen.window->GetMouseState(), 0);
    // 100 of the queue's 200 records wait for a time far ahead.
    for (int i = 0; i < 100; ++i) {
        tagWndMsg msg{};
        msg.wKind = WNDMSG_CANCELLED;
        msg.dwDueTime = 0xFFFFFFF0u;
        // Post is checked each time, because a record that did not go in would leave the queue
        // below half and let the move through.
        ASSERT_EQ(screen.queue.Post(&msg), nullptr);
    }
    PostDisplayMouseMove(screen.Handle(), 1, 1);
    PostDisplayMouseButton(screen.Handle(), DISPLAY_BUTTON_LEFT, TRUE, 1, 2, 2);
    screen.Pump();
    // The move is held back but the press still gets through, since losing a press would matter
    // more than losing a position.
    EXPECT_EQ(Seen(), std::vector<DWORD>{TEV_LBUTTONDOWN});
    // The press also marks the pointer as inside the window, taking the state from 0 to 1.
    EXPECT_EQ(screen.window->GetMouseState(), 1);
    // The pointer leaving the window is told once.
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_MOUSELEAVE, 0, 0);
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_MOUSELEAVE, 0, 0);
    screen.Pump();
    // The first leave event sets the state back to 0, so the second finds nothing to report.
    EXPECT_EQ(Seen(), (std::vector<DWORD>{TEV_LBUTTONDOWN, TEV_MOUSELEFT}));
    EXPECT_EQ(screen.window->GetMouseState(), 0);
}

TEST(SDLTerminalTest, OnlyTheActiveWindowOfTheWindowedTerminalGetsMouseInput) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    auto* other = static_cast<CSDLWindow*>(screen.terminal->CreateWindow());
    ASSERT_NE(other, nullptr);
    // Focus goes along with the active window, without a separate SetFocus.
    screen.terminal->SetActiveWindow(other);
    EXPECT_EQ(screen.terminal->GetFocus(), other);
    g_seen.clear();
    // One window gets a press and the other a release, so the single message that arrives shows
    // which window was heard.
    PostDisplayMouseButton(screen.Handle(), DISPLAY_BUTTON_LEFT, TRUE, 1, 3, 3);
    PostDisplayMouseButton(other->GetHandle(), DISPLAY_BUTTON_LEFT, FALSE, 1, 4, 4);
    screen.Pump();
    EXPECT_EQ(Seen(), std::vector<DWORD>{TEV_LBUTTONUP});
    // The ignored press must not mark the pointer as inside the first window either.
    EXPECT_EQ(screen.window->GetMouseState(), 0);
    EXPECT_EQ(other->GetMouseState(), 1);
    // Removing the active window clears it, and focus with it.
    screen.terminal->RemoveWindow(other);
    EXPECT_EQ(screen.terminal->GetActiveWindow(), nullptr);
    EXPECT_EQ(screen.terminal->GetFocus(), nullptr);
    // A content the size of the window needs no scrolling.
    EXPECT_EQ(screen.window->SetScrollRange(640, 480), nullptr);
    // Both start at 1, so the zero shows that GetScrollRange wrote to them.
    int x = 1, y = 1;
    screen.window->GetScrollRange(&x, &y);
    EXPECT_EQ(x + y, 0);
}

TEST(SDLTerminalTest, ActivationAndFocusEvents) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_FOCUSGAINED, 0, 0);
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_FOCUSLOST, 0, 0);
    screen.Pump();
    // Gaining goes from the application to the window to the focus. On losing, the window goes
    // before the application, and the focus again comes last.
    EXPECT_EQ(Seen(), (std::vector<DWORD>{TEV_APPACTIVATED, TEV_ACTIVATED, TEV_FOCUSGAINED, TEV_DEACTIVATED,
                                          TEV_APPDEACTIVATED, TEV_FOCUSLOST}));
    EXPECT_FALSE(screen.terminal->IsApplicationActive());
    EXPECT_EQ(screen.terminal->GetFocus(), nullptr);
    // Focus can still be set by a direct call while the application is inactive.
    screen.terminal->SetFocus(screen.window);
    EXPECT_EQ(screen.terminal->GetFocus(), screen.window);
}

TEST(SDLTerminalTest, CloseAndQuitRequestsAskTheProgram) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    PostDisplayWindowEvent(screen.Handle(), DISPLAY_EVENT_CLOSE, 0, 0);
    // A quit request names no window, yet it reaches the program as the same TEV_CLOSE.
    PostDisplayQuit();
    // The result 1 means carry on: a request to close does not end the program by itself.
    EXPECT_EQ(screen.terminal->Pump(), 1);
    EXPECT_EQ(Seen(), (std::vector<DWORD>{TEV_CLOSE, TEV_CLOSE}));
    // The window stays until the program removes it.
    EXPECT_EQ(screen.terminal->GetFirstWindow(), screen.window);
    EXPECT_TRUE(screen.window->IsOpen());
    screen.terminal->Quit();
    // Quit makes one Pump return 0 and is then used up, so the caller must act on that first 0;
    // the next Pump returns 1 again.
    EXPECT_EQ(screen.terminal->Pump(), 0);
    EXPECT_EQ(screen.terminal->Pump(), 1);
}

TEST(SDLTerminalTest, ARepaintIsAskedWhenTheWindowIsShownAndExposed) {
    // CScreen is not used here, because its Open would clear the very repaint message this test
    // counts.
    CMsgHeap queue(200, 4);
    queue.AddHook(SeeAll, 0);
    CSDLTerminal* terminal = static_cast<CSDLTerminal*>(CreateOSTerminal(&queue));
    if (!terminal)
        GTEST_SKIP() << "no video driver here";
    terminal->SetMode(FindMode(terminal, 800, 600, PIXEL_KIND_565));
    auto* window = static_cast<CSDLWindow*>(terminal->CreateWindow());
    ASSERT_NE(window, nullptr);
    // Creating the window may have sent messages, and earlier tests leave theirs behind, so
    // counting starts just before the window opens.
    g_seen.clear();
    ASSERT_EQ(window->Open(), nullptr);
    terminal->Pump();
    PostDisplayWindowEvent(window->GetHandle(), DISPLAY_EVENT_EXPOSED, 0, 0);
    terminal->Pump();
    int repaints = 0;
    for (const TSeen& s : g_seen)
        if (s.message == TEV_REPAINT) {
            ++repaints;
            // The last column is in the high word and the last row in the low word, so 800 x 600
            // gives 799 and 599.
            EXPECT_EQ(s.param2, LPARAM(799 << 16 | 599));
        }
    // One repaint for the window being shown and one for the exposure.
    EXPECT_EQ(repaints, 2);
    delete terminal;
}

// ---------------------------------------------------------------------------
// Modes, windows and options

TEST(SDLTerminalTest, ModesOfferEverySizeInEveryPixelKind) {
    CMsgHeap queue(10, 1);
    for (bool fullScreen : {false, true}) {
        // There is no device 99, so the full-screen terminal must fall back to device 0, as the
        // check on GetDevice expects.
        CSDLTerminal* terminal =
            static_cast<CSDLTerminal*>(fullScreen ? CreateDXTerminal(&queue, 99) : CreateOSTerminal(&queue));
        if (!terminal)
            GTEST_SKIP() << "no video driver here";
        EXPECT_EQ(terminal->GetDevice(), 0);
        ASSERT_GT(terminal->GetModeCount(), 0);
        EXPECT_LE(terminal->GetModeCount(), MAX_TERMINAL_MODES);
        // Each size comes in five pixel kinds, so the count is a multiple of five.
        EXPECT_EQ(terminal->GetModeCount() % 5, 0);
        int count = 0;
        // Mode 0 stands for none: passing it asks for the first mode, and getting it back ends the
        // walk.
        for (WORD mode = terminal->NextMode(0); mode; mode = terminal->NextMode(mode)) {
            int width = 0, height = 0, kind = 0;
            ASSERT_TRUE(terminal->GetModeInfo(mode, &width, &height, &kind));
            const int kinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32};
            // The kinds repeat in a fixed order within each size, so the position in the walk
            // tells which kind to expect.
            EXPECT_EQ(kind, kinds[count % 5]);
            ++count;
        }
        EXPECT_EQ(count, terminal->GetModeCount());
        EXPECT_FALSE(terminal->GetModeInfo(0, nullptr, nullptr, nullptr));
        // The desktop's own mode is the current one at first.
        int width = 0, height = 0, kind = 0;
        ASSERT_TRUE(terminal->GetModeInfo(terminal->GetCurrentMode(), &width, &height, &kind));
        TDisplayMode desktop;
        ASSERT_TRUE(GetDesktopDisplayMode(0, &desktop));
        EXPECT_EQ(width, desktop.width);
        EXPECT_EQ(kind, desktop.pixels);
        // Setting the mode that is already current succeeds and does not count as an error.
        EXPECT_EQ(terminal->SetMode(terminal->GetCurrentMode()), 1);
        EXPECT_EQ(terminal->SetMode(0), 0);
        // Valid modes run from 1 to the mode count, so 0 and the count plus one are the nearest
        // values on either side that must be refused.
        EXPECT_EQ(terminal->SetMode(WORD(terminal->GetModeCount() + 1)), 0);
        // Windowed terminals offer the usual window sizes.
        if (!fullScreen) {
            EXPECT_NE(FindMode(terminal, 800, 600, PIXEL_KIND_565), NO_DISPLAY_MODE);
        }
        // Full screen has one window only.
        COSWindow* first = terminal->CreateWindow();
        ASSERT_NE(first, nullptr);
        if (fullScreen) {
            EXPECT_EQ(terminal->CreateWindow(), nullptr);
        }
        delete terminal;
    }
}

TEST(SDLTerminalTest, AWindowedModeChangeResizesTheWindowAndItsBackBitmap) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_8);
    const WORD mode = FindMode(screen.terminal, 800, 600, PIXEL_KIND_565);
    // There is no Pump after this, so the window, its bitmap and the messages checked below must
    // all have changed before SetMode returns.
    ASSERT_TRUE(screen.terminal->SetMode(mode));
    EXPECT_EQ(screen.terminal->GetCurrentMode(), mode);
    const TRect& rect = screen.window->GetWindowRect();
    EXPECT_EQ(rect.right, 799);
    EXPECT_EQ(rect.bottom, 599);
    EXPECT_EQ(screen.window->GetBackBitmap()->GetKind(), PIXEL_KIND_565);
    EXPECT_EQ(screen.window->GetBackBitmap()->GetWidth(), 800);
    const std::vector<DWORD> seen = Seen();
    // Searched for and not compared as a whole list, so other messages may come with the change.
    EXPECT_NE(std::find(seen.begin(), seen.end(), TEV_RESIZED), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), TEV_DISPLAYCHANGE), seen.end());
    // The new frame is shown at its new size.
    DrawPattern(screen.window->GetBackBitmap(), 5);
    screen.window->Present(screen.window->GetDC(TRUE), nullptr, 0);
    const TRect all = {0, 0, 799, 599};
    // The comparison takes its size from the new bitmap, so it reads back a full 800 x 600 frame.
    EXPECT_EQ(CompareShown(screen.window, screen.window->GetBackBitmap(), all).inside, 0);
}

TEST(SDLTerminalTest, TitleIconCursorCaptureAndOptions) {
    CScreen screen;
    OPEN_OR_SKIP(screen, false, 640, 480, PIXEL_KIND_565);
    CSDLWindow* window = screen.window;
    CSDLTerminal* terminal = screen.terminal;

    // Titles: at most 127 characters.
    const std::string longTitle(128, 'q');
    // The title is refused as too long, yet its first 127 characters are kept, as the length below
    // shows.
    EXPECT_EQ(window->SetTitle(longTitle.c_str()), ERR_BUFFERTOOSMALL);
    char title[200];
    EXPECT_EQ(window->GetTitle(title, sizeof title), nullptr);
    EXPECT_EQ(std::strlen(title), 127u);
    EXPECT_EQ(window->SetTitle("Quor"), nullptr);
    EXPECT_STREQ(GetDisplayWindowTitle(window->GetHandle()), "Quor");
    char small[3];
    // A short buffer gets what fits and an ending zero along with the error: three bytes hold
    // "Qu".
    EXPECT_EQ(window->GetTitle(small, sizeof small), ERR_BUFFERTOOSMALL);
    EXPECT_STREQ(small, "Qu");

    // The program's icon, for the terminal's windows or one window.
    EXPECT_EQ(terminal->SetOption(TOPT_ICON, PROGRAM_ICON_ID), nullptr);
    EXPECT_EQ(terminal->GetIconId(), PROGRAM_ICON_ID);
    EXPECT_EQ(window->SetOption(WOPT_ICON, PROGRAM_ICON_ID), nullptr);
    // An icon id that does not exist is reported and not ignored.
    EXPECT_EQ(window->SetOption(WOPT_ICON, 5), ERR_NOTFOUND);

    // Cursors: the image is kept whatever the system can make of it.
    CBitmap image;
    ASSERT_EQ(image.Create(32, 32, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    CCursor cursor(&image, 0x00050004, 255);
    window->SetCursor(&cursor);
    EXPECT_EQ(window->GetCursor(), &cursor);
    terminal->SetCursor(&cursor);
    EXPECT_EQ(terminal->GetCursor(), &cursor);
    window->SetCursor(nullptr);
    EXPECT_EQ(window->GetCursor(), nullptr);

    // Capture moves the mouse state; a window that goes is no longer held.
    terminal->SetCapture(window);
    // The mouse state is 2 while the window holds the capture and falls back to 1, pointer inside,
    // when the capture ends.
    EXPECT_EQ(window->GetMouseState(), 2);
    EXPECT_EQ(terminal->GetCapture(), window);
    terminal->SetCapture(nullptr);
    EXPECT_EQ(window->GetMouseState(), 1);

    // Options.
    LPARAM value = 0;
    // The handle comes back through the integer value, so it is cast before comparing.
    EXPECT_EQ(window->GetOption(WOPT_HANDLE, &value), nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(value), window->GetHandle());
    EXPECT_EQ(window->SetOption(WOPT_MENU, 1), ERR_UNKNOWN);
    EXPECT_EQ(window->SetOption(WOPT_STYLE, 0x80000000), nullptr);
    EXPECT_EQ(window->GetOption(WOPT_STYLE, &value), nullptr);
    EXPECT_EQ(value, LPARAM(0x80000000));
    char className[128];
    // For this option the last argument is a text buffer to fill, not a single value.
    EXPECT_EQ(window->GetOption(WOPT_CLASSNAME, className), nullptr);
    EXPECT_STREQ(className, "OSWndClass");
    // Flipping is on from the start. It is read before it is changed, so both the starting value
    // and the change are checked.
    EXPECT_EQ(terminal->GetOption(TOPT_FLIP, &value), nullptr);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(terminal->SetOption(TOPT_FLIP, 0), nullptr);
    EXPECT_EQ(terminal->GetOption(TOPT_FLIP, &value), nullptr);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(terminal->SetOption(TOPT_NOSCREENSAVER, 1), nullptr);
    // Other options may share the flag word, so only this bit is tested.
    EXPECT_EQ(terminal->GetOptionFlags() & SDLTERM_NOSCREENSAVER, SDLTERM_NOSCREENSAVER);
    EXPECT_EQ(terminal->SetOption(TOPT_EXTRACTRESOURCE, 0), ERR_NOTIMPLEMENTED);

    // The desktop's scroll range: what the content exceeds the window by.
    EXPECT_EQ(window->SetScrollRange(1000, 400), nullptr);
    int x = 0, y = 0;
    window->GetScrollRange(&x, &y);
    // 1000 - 640 = 360 to scroll across. The height of 400 is less than the window's 480, which
    // gives 0 and not a negative range.
    EXPECT_EQ(x, 360);
    EXPECT_EQ(y, 0);
    // Positions are held to the range: 500 becomes 360, and 9 becomes 0 because there is nothing
    // to scroll down to.
    EXPECT_EQ(window->SetScrollPos(500, 9), nullptr);
    EXPECT_EQ(window->GetScrollX(), 360);
    EXPECT_EQ(window->GetScrollY(), 0);

    // The capture is taken again so that removing the window is what has to clear it.
    terminal->SetCapture(window);
    terminal->RemoveWindow(window);
    // The window has been removed, so the pointer is cleared to keep anything later from using it.
    screen.window = nullptr;
    EXPECT_EQ(terminal->GetCapture(), nullptr);
}

TEST(SDLTerminalTest, TheDisplayLibraryListsTheDevices) {
    // Earlier tests may have left the display library loaded. Unloading it first makes sure the
    // empty list is seen.
    UnloadDirectDraw();
    EXPECT_EQ(EnumerateDisplayDevices(), 0);
    if (LoadDirectDraw() != 0)
        GTEST_SKIP() << "no video driver here";
    // Loading twice in a row succeeds as well, and 0 means success.
    EXPECT_EQ(LoadDirectDraw(), 0);
    const int count = EnumerateDisplayDevices();
    ASSERT_GE(count, 1);
    // Both buffers start with other text, so a match shows that the call wrote the name.
    char driver[128] = "unchanged";
    char description[128] = "unchanged";
    GetDisplayDevice(0, driver, description);
    EXPECT_STREQ(driver, GetDisplayDriverName());
    // The description may be left out by passing null, and even an index as high as 16 leaves the
    // driver's name in the buffer.
    GetDisplayDevice(16, driver, nullptr);
    EXPECT_STREQ(driver, GetDisplayDriverName());
    UnloadDirectDraw();
}
