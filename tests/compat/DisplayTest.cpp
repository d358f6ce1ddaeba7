/*
 * Drives the display layer through a real window of whatever video driver the machine offers.
 * Frames go through the order size, upload, present and read back, and the pixels read are
 * compared with colours computed here. Synthetic input is posted to the window and then drained
 * from the same event queue that real input uses. The fixture starts the window system before a
 * test and stops it afterwards, so that no window or waiting event passes to the next one. The two
 * key tests need no window and call the mapping functions directly.
 */
#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/VirtualKeys.h"
#include "compat/WindowSystem.h"
#include "engine/core/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A window of the window system's dummy (or offscreen) driver, removed again.
class DisplayTest : public ::testing::Test {
protected:
    // A skip returns from here at once but TearDown still runs, which is why the start is
    // remembered in a flag.
    void SetUp() override {
        if (!StartWindowSystem())
            GTEST_SKIP() << "no video driver here";
        started = true;
        TDisplayEvent drop;
        // Events left over from the start are thrown away, so a test begins with an empty queue.
        while (PollDisplayEvent(&drop)) {
        }
    }
    void TearDown() override {
        // The window goes before the system it belongs to. It is still null here when the test was
        // skipped or made no window.
        DestroyDisplayWindow(window);
        if (started)
            StopWindowSystem();
    }
    // Every event waiting now.
    std::vector<TDisplayEvent> Events() {
        std::vector<TDisplayEvent> events;
        TDisplayEvent event;
        // Polling hands out one event at a time and answers false once the queue is empty, so the
        // vector keeps the order of arrival.
        while (PollDisplayEvent(&event))
            events.push_back(event);
        return events;
    }
    bool started = false;
    // Kept in the fixture rather than in the test, so that TearDown destroys it even when a failed
    // ASSERT leaves the test early.
    HWND window = nullptr;
};

// The plain widening of a 5- or 6-bit component: its bits repeated.
DWORD Wide(DWORD value, int bits) {
    // The top bits fill the gap below, so that zero stays 0 and full scale becomes 255: five bits
    // of 31 give 248 | 7 = 255, 16 gives 128 | 4 = 132, and six bits of 63 give 252 | 3 = 255.
    return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4);
}

} // namespace

TEST_F(DisplayTest, FramesOfEveryLayoutAreShownAsTheirColours) {
    window = CreateDisplayWindow("frames", 0, 16, 8);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetDisplayFrameSize(window, 16, 8, 0, 0, 16, 8));
    DWORD palette[256];
    // Index 40 gives blue 280 & 0xFF = 24, green 215 and red 120. Green alone differs for each
    // index, so a pixel looked up in the wrong entry shows.
    for (DWORD i = 0; i < 256; ++i)
        palette[i] = (i * 7 & 0xFF) | (255 - i) << 8 | (i * 3 & 0xFF) << 16; // blue, green, red
    struct {
        int pixels;
        int bytes;
    } layouts[] = {{FRAME_PIXELS_8, 1},
                   {FRAME_PIXELS_555, 2},
                   {FRAME_PIXELS_565, 2},
                   {FRAME_PIXELS_24, 3},
                   {FRAME_PIXELS_32, 4}};
    for (const auto& layout : layouts) {
        // Names the layout in a failure message, since all layouts run through the same
        // assertions.
        SCOPED_TRACE(layout.pixels);
        // Row 0 last in memory: the stride is negative.
        const int stride = 16 * layout.bytes;
        std::vector<BYTE> bits(std::size_t(stride) * 8);
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = BYTE(i * 37 + 11);
        // The pointer is to row 0, which starts at the last stride of the buffer. With 8-bit
        // pixels that is byte 7 * 16 = 112, and row 7 is found at 112 - 7 * 16 = 0.
        const TFrameImage image = {bits.data() + 7 * stride, -stride, 16, 8, layout.pixels, palette};
        const TFrameRect whole = {0, 0, 16, 8};
        ASSERT_TRUE(UploadDisplayFrame(window, &image, &whole, 1));
        ASSERT_TRUE(PresentDisplayFrame(window, FALSE));
        std::vector<DWORD> shown(16 * 8);
        ASSERT_TRUE(ReadDisplayFrame(window, shown.data(), 16, 8));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Walks the source by the same pointer and negative stride as the upload, so a
                // frame shown upside down fails.
                const BYTE* p = image.bits + y * image.stride + x * layout.bytes;
                DWORD expected = 0;
                switch (layout.pixels) {
                case FRAME_PIXELS_8:
                    // A palette entry already has the order of the pixels read back, with blue in
                    // the low byte and red in the third.
                    expected = (palette[p[0]] & 0xFF) | (palette[p[0]] & 0xFF00) | (palette[p[0]] & 0xFF0000);
                    break;
                case FRAME_PIXELS_555: {
                    // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; bit 15 is
                    // ignored. 0x7C00 is therefore full red, 0xFF0000.
                    const DWORD v = LoadLE16(p);
                    expected = Wide(v >> 10 & 31, 5) << 16 | Wide(v >> 5 & 31, 5) << 8 | Wide(v & 31, 5);
                    break;
                }
                case FRAME_PIXELS_565: {
                    // Green has six bits here, which moves red up to bit 11 and needs the other
                    // widening: 0x07E0 becomes 0x00FF00.
                    const DWORD v = LoadLE16(p);
                    expected = Wide(v >> 11 & 31, 5) << 16 | Wide(v >> 5 & 63, 6) << 8 | Wide(v & 31, 5);
                    break;
                }
                default:
                    // Serves both the 24-bit and the 32-bit layout. The fourth byte of a 32-bit
                    // pixel holds pattern data too and must not appear in the result.
                    expected = LoadLE24(p);
                    break;
                }
                ASSERT_EQ(shown[std::size_t(y) * 16 + std::size_t(x)], expected) << x << "," << y;
            }
        }
    }
}

TEST_F(DisplayTest, OnlyTheUploadedRectanglesChangeAndTheViewAroundTheFrameIsBlack) {
    window = CreateDisplayWindow("parts", 0, 8, 8);
    ASSERT_NE(window, nullptr);
    // A 4 x 4 frame at (2, 3) of an 8 x 8 view.
    ASSERT_TRUE(SetDisplayFrameSize(window, 8, 8, 2, 3, 4, 4));
    std::vector<DWORD> white(16, 0xFFFFFF);
    // The stride is in bytes: four pixels of four bytes make 16.
    const TFrameImage image = {
        reinterpret_cast<const BYTE*>(white.data()), 16, 4, 4, FRAME_PIXELS_32, nullptr};
    const TFrameRect part = {1, 1, 2, 5}; // cut to the frame: (1, 1) to (2, 3)
    ASSERT_TRUE(UploadDisplayFrame(window, &image, &part, 1));
    ASSERT_TRUE(PresentDisplayFrame(window, FALSE));
    std::vector<DWORD> shown(64);
    ASSERT_TRUE(ReadDisplayFrame(window, shown.data(), 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The frame starts at (2, 3) of the view, so its columns 1 to 2 are view columns 3 to
            // 4 and its rows 1 to 3 are view rows 4 to 6. The part of the frame that was not
            // uploaded is expected to be black, like the border.
            const bool inPart = x >= 3 && x <= 4 && y >= 4 && y <= 6;
            EXPECT_EQ(shown[std::size_t(y) * 8 + std::size_t(x)], inPart ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    // An 8-bit frame needs its palette; an unknown layout is refused.
    const TFrameImage noPalette = {image.bits, 16, 4, 4, FRAME_PIXELS_8, nullptr};
    EXPECT_FALSE(UploadDisplayFrame(window, &noPalette, &part, 1));
    const TFrameImage unknown = {image.bits, 16, 4, 4, 2, nullptr};
    EXPECT_FALSE(UploadDisplayFrame(window, &unknown, &part, 1));
}

// The first name is the sign on the key, the second the name of the key's position. A null
// position leaves only the sign to decide: o umlaut alone gives 0, but at the position of ";" it
// gives VK_OEM_1. Left and right modifiers share one code, and letters count as capitals.
TEST(DisplayKeysTest, KeysMapToWindowsKeyCodes) {
    struct {
        const char* key;
        const char* position;
        int expected;
    } cases[] = {
        {"A", nullptr, 'A'},
        {"z", nullptr, 'Z'},
        {"7", nullptr, '7'},
        {"Return", nullptr, VK_RETURN},
        {"Keypad Enter", nullptr, VK_RETURN},
        {"Escape", nullptr, VK_ESCAPE},
        {"Backspace", nullptr, VK_BACK},
        {"Tab", nullptr, VK_TAB},
        {"Space", nullptr, VK_SPACE},
        {"F1", nullptr, VK_F1},
        {"F12", nullptr, VK_F12},
        {"F13", nullptr, VK_F1 + 12},
        {"Left", nullptr, VK_LEFT},
        {"Up", nullptr, VK_UP},
        {"PageUp", nullptr, VK_PRIOR},
        {"PageDown", nullptr, VK_NEXT},
        {"Home", nullptr, VK_HOME},
        {"End", nullptr, VK_END},
        {"Insert", nullptr, VK_INSERT},
        {"Delete", nullptr, VK_DELETE},
        {"Left Shift", nullptr, VK_SHIFT},
        {"Right Shift", nullptr, VK_SHIFT},
        {"Left Ctrl", nullptr, VK_CONTROL},
        {"Right Alt", nullptr, VK_MENU},
        {"Left GUI", nullptr, VK_LWIN},
        {"CapsLock", nullptr, VK_CAPITAL},
        {"Pause", nullptr, VK_PAUSE},
        {"PrintScreen", nullptr, VK_SNAPSHOT},
        {"Numlock", nullptr, VK_NUMLOCK},
        {"Keypad 0", nullptr, VK_NUMPAD0},
        {"Keypad 5", nullptr, VK_NUMPAD0 + 5},
        {"Keypad +", nullptr, VK_ADD},
        {"Keypad -", nullptr, VK_SUBTRACT},
        {"Keypad *", nullptr, VK_MULTIPLY},
        {"Keypad /", nullptr, VK_DIVIDE},
        {"Keypad .", nullptr, VK_DECIMAL},
        {";", nullptr, VK_OEM_1},
        {"=", nullptr, VK_OEM_PLUS},
        {",", nullptr, VK_OEM_COMMA},
        {"-", nullptr, VK_OEM_MINUS},
        {".", nullptr, VK_OEM_PERIOD},
        {"/", nullptr, VK_OEM_2},
        {"`", nullptr, VK_OEM_3},
        {"[", nullptr, VK_OEM_4},
        {"\\", nullptr, VK_OEM_5},
        {"]", nullptr, VK_OEM_6},
        {"'", nullptr, VK_OEM_7},
        // A sign of another layout takes the code of its key's position.
        {"\xC3\xB6", ";", VK_OEM_1},
        {"\xC3\xBC", "[", VK_OEM_4},
        {"#", "#", VK_OEM_5},
        {"\xC3\xB6", nullptr, 0},
        {"Volume Up", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromKeyName(c.key, c.position), c.expected) << c.key;
}

// Ctrl with a letter gives the letter's place in the alphabet, 1 for A and 26 for Z, and the
// bracket and backslash keys go on with 27 to 29. Ctrl also changes Backspace from 8 to 127 and
// Return from 13 to 10. An expected 0 means that the key types no control character.
TEST(DisplayKeysTest, KeysTypeTheSystemsControlCharacters) {
    struct {
        int key;
        bool ctrl;
        BYTE expected;
    } cases[] = {
        {VK_BACK, false, 8},  {VK_TAB, false, 9},   {VK_RETURN, false, 13}, {VK_ESCAPE, false, 27},
        {'A', true, 1},       {'Z', true, 26},      {VK_OEM_4, true, 27},   {VK_OEM_5, true, 28},
        {VK_OEM_6, true, 29}, {VK_BACK, true, 127}, {VK_RETURN, true, 10},  {'A', false, 0},
        {VK_SPACE, false, 0}, {VK_F1, true, 0},     {VK_ESCAPE, true, 0},   {'5', true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlCharacterOfKey(c.key, c.ctrl), c.expected) << c.key << (c.ctrl ? " with Ctrl" : "");
}

TEST_F(DisplayTest, SyntheticInputArrivesInTheProgramsTerms) {
    window = CreateDisplayWindow("input", 0, 64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetDisplayFrameSize(window, 64, 48, 0, 0, 64, 48));
    // Drops what creating and sizing the window queued, so that the indices below count posted
    // events only.
    Events();
    const DWORD id = GetDisplayWindowId(window);
    EXPECT_EQ(FindDisplayWindow(id), window);
    EXPECT_EQ(FindDisplayWindow(id + 1000), nullptr);

    ASSERT_TRUE(PostDisplayKey(window, "Left Shift", TRUE, FALSE));
    ASSERT_TRUE(PostDisplayKey(window, "Q", TRUE, TRUE));
    ASSERT_TRUE(PostDisplayText(window, "q\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD")); // q, e acute, euro, a CJK sign
    ASSERT_TRUE(PostDisplayMouseButton(window, DISPLAY_BUTTON_RIGHT, TRUE, 2, 10, 20));
    ASSERT_TRUE(PostDisplayMouseMove(window, 63, 47));
    ASSERT_TRUE(PostDisplayWindowEvent(window, DISPLAY_EVENT_FOCUSLOST, 0, 0));
    ASSERT_TRUE(PostDisplayQuit());
    // Refused posts must leave nothing in the queue: the count of seven below covers just the
    // seven accepted ones.
    EXPECT_FALSE(PostDisplayKey(window, "no such key", TRUE, FALSE));
    EXPECT_FALSE(PostDisplayMouseButton(window, 9, TRUE, 1, 0, 0));

    const std::vector<TDisplayEvent> events = Events();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, DISPLAY_EVENT_KEYDOWN);
    // The general code and the sided one travel in separate fields; a key without sides, such as
    // Q, has 0 in the second.
    EXPECT_EQ(events[0].virtualKey, VK_SHIFT);
    EXPECT_EQ(events[0].sideKey, VK_LSHIFT);
    EXPECT_EQ(events[0].windowId, id);
    EXPECT_EQ(events[1].virtualKey, 'Q');
    EXPECT_EQ(events[1].sideKey, 0);
    EXPECT_TRUE(events[1].repeat);
    EXPECT_EQ(events[2].kind, DISPLAY_EVENT_TEXT);
    // Four characters went in as UTF-8 and three single bytes come out, in the Windows-1252 code
    // page: e acute is 0xE9 and the euro 0x80. The CJK sign has no code there and is dropped.
    ASSERT_EQ(events[2].textLength, 3);
    EXPECT_EQ(events[2].text[0], 'q');
    EXPECT_EQ(events[2].text[1], 0xE9);
    EXPECT_EQ(events[2].text[2], 0x80);
    EXPECT_EQ(events[3].kind, DISPLAY_EVENT_BUTTONDOWN);
    EXPECT_EQ(events[3].button, DISPLAY_BUTTON_RIGHT);
    EXPECT_EQ(events[3].clicks, 2);
    EXPECT_EQ(events[3].x, 10);
    EXPECT_EQ(events[3].y, 20);
    EXPECT_EQ(events[4].kind, DISPLAY_EVENT_MOUSEMOVE);
    EXPECT_EQ(events[4].x, 63);
    EXPECT_EQ(events[5].kind, DISPLAY_EVENT_FOCUSLOST);
    EXPECT_EQ(events[6].kind, DISPLAY_EVENT_QUIT);
}

TEST_F(DisplayTest, DevicesModesAndWindowState) {
    ASSERT_GE(GetDisplayDeviceCount(), 1);
    char name[8];
    // Eight bytes may be too few for the name, so it has to be cut to fit with its terminator
    // inside the buffer.
    EXPECT_TRUE(GetDisplayDeviceName(0, name, sizeof name));
    EXPECT_LT(std::strlen(name), sizeof name);
    EXPECT_FALSE(GetDisplayDeviceName(MAX_DISPLAY_DEVICES, name, sizeof name));
    EXPECT_STRNE(GetDisplayDriverName(), "");
    TDisplayMode desktop;
    ASSERT_TRUE(GetDesktopDisplayMode(0, &desktop));
    EXPECT_GT(desktop.width, 0);
    TDisplayMode modes[4];
    // The list may be empty, and the loop then checks nothing. It relies on a count of at most the
    // four entries offered.
    const int count = GetDisplayModes(0, modes, 4);
    for (int i = 0; i < count; ++i)
        EXPECT_GT(modes[i].width * modes[i].height, 0);

    window = CreateDisplayWindow("first", 0, 32, 32);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(GetDisplayWindowTitle(window), "first");
    EXPECT_TRUE(SetDisplayWindowTitle(window, "second"));
    EXPECT_STREQ(GetDisplayWindowTitle(window), "second");
    const DWORD icon[4] = {0xFF00FF00u, 0, 0, 0xFFFFFFFFu};
    EXPECT_TRUE(SetDisplayWindowIcon(window, icon, 2, 2));
    EXPECT_TRUE(SetDisplayWindowWindowed(window, DISPLAY_POS_CENTRED, DISPLAY_POS_CENTRED, 40, 30));
    EXPECT_FALSE(IsDisplayWindowFullScreen(window));
    // A size the device has no mode of is refused.
    EXPECT_FALSE(SetDisplayWindowFullScreen(window, 123, 45));
    // The result is a running count, not a flag: hiding takes it from 0 to -1 and showing brings
    // it back to 0.
    EXPECT_EQ(ShowDisplayCursor(FALSE), -1);
    EXPECT_EQ(ShowDisplayCursor(TRUE), 0);
}
