#include "game/session/Credits.h"

#include "compat/VirtualKeys.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Image.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/RenderCache.h"
#include "game/session/StartScreenServices.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWhite565 = 0xFFFF;

class CMenuRecorder : public CStartScreenServices {
public:
    void OpenMainMenu(CDesktop* desktop) override { menus.push_back(desktop); }
    std::vector<CDesktop*> menus;
};

// A font whose printable characters are solid blocks 6 pixels wide (columns 0
// to 4 of rows 1 to 6 at full coverage), 8 pixels high.
std::unique_ptr<CFont> BlockFont() {
    TTestFontDef def = BlockFontDef();
    def.transparent = 0;
    for (TTestGlyph& glyph : def.glyphs)
        for (std::string& row : glyph.rows)
            for (char& c : row)
                if (c == '#')
                    c = '7';
    return std::unique_ptr<CFont>(MakeTestFont<CAAFont>(def));
}

// The starter content started with its picture definitions, a render cache
// for the anti-aliased text, and the main menu recorded.
class CreditsTest : public ::testing::Test {
protected:
    CreditsTest() {
        started = content.Start() && LoadData(LOADDATA_DRAWDEFS) == nullptr && CreateRenderCache() == nullptr;
        SetStartScreenServices(&recorder);
    }
    ~CreditsTest() override {
        SetStartScreenServices(nullptr);
        DestroyRenderCache();
    }

    // A screen on the desktop with the block font in white.
    CCreditsScreen* Open(CTestDesktop& screen, const std::string& text,
                         const TCreditsPicture* pictures = kCreditsPictures,
                         int count = kCreditsPictureCount) {
        return new CCreditsScreen(screen.Desktop(), text, BlockFont(), MakeColorRGB(255, 255, 255), pictures,
                                  count, kCreditsFiles.background);
    }

    CStarterContent content;
    bool started = false;
    CMenuRecorder recorder;
};

TEST_F(CreditsTest, TheTextMovesUpAPixelEveryTwentyMillisecondsAndTheMenuOpensWhenItHasRunThrough) {
    ASSERT_TRUE(started);
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "AB\r\n\r\nCD\r\n");
    EXPECT_EQ(screen.Desktop()->GetFirstChild(), credits);
    EXPECT_EQ(credits->GetLineCount(), 3);
    EXPECT_EQ(credits->GetTextHeight(), 24);
    EXPECT_EQ(credits->GetTextTop(), 200);
    screen.Advance(200);
    EXPECT_EQ(credits->GetTextTop(), 190);

    // Once in view the text shows centred: "AB" is 12 pixels wide, so its
    // first glyph starts at x 154 and is solid from its second row.
    // A step comes after the frame of its pass; one more pass shows it.
    screen.Advance(20 * 100);
    screen.Pump();
    const int top = credits->GetTextTop();
    EXPECT_EQ(top, 90);
    ASSERT_NE(credits->GetTextImage(), nullptr);
    EXPECT_EQ(credits->GetTextImage()->GetHeight(), 24);
    EXPECT_EQ(screen.FramePixel(154, top + 1), kWhite565);
    EXPECT_EQ(screen.FramePixel(154 + 6 + 4, top + 6), kWhite565);
    // The gap between glyphs and the empty line show the background.
    EXPECT_NE(screen.FramePixel(154 + 5, top + 3), kWhite565);
    EXPECT_NE(screen.FramePixel(160, top + 12), kWhite565);
    EXPECT_TRUE(recorder.menus.empty());

    // 90 more steps take the text's top to the screen's top, 24 more its
    // lower edge: the screen is gone and the main menu opens.
    screen.Advance(20 * 113);
    ASSERT_EQ(screen.Desktop()->GetFirstChild(), credits);
    EXPECT_EQ(credits->GetTextTop(), -23);
    screen.Advance(20);
    EXPECT_EQ(screen.Desktop()->GetFirstChild(), nullptr);
    EXPECT_EQ(recorder.menus, std::vector<CDesktop*>{screen.Desktop()});
    screen.Advance(200);
    EXPECT_EQ(recorder.menus.size(), 1u);
}

TEST_F(CreditsTest, AnEmptyTextRunsThroughWhenItsPlaceReachesTheTop) {
    ASSERT_TRUE(started);
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "");
    EXPECT_EQ(credits->GetLineCount(), 0);
    screen.Advance(20 * 199);
    ASSERT_EQ(screen.Desktop()->GetFirstChild(), credits);
    EXPECT_EQ(credits->GetTextImage(), nullptr);
    EXPECT_EQ(credits->GetTextTop(), 1);
    screen.Advance(20);
    EXPECT_EQ(screen.Desktop()->GetFirstChild(), nullptr);
    EXPECT_EQ(recorder.menus.size(), 1u);
}

TEST_F(CreditsTest, ALeftClickPausesAndRestartsAtTheSameSpeed) {
    ASSERT_TRUE(started);
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "AB\n");
    screen.Advance(100);
    const int top = credits->GetTextTop();
    EXPECT_EQ(top, 195);

    screen.Click(10, 10);
    screen.Pump();
    EXPECT_FALSE(credits->IsScrolling());
    screen.Advance(400);
    EXPECT_EQ(credits->GetTextTop(), top);

    screen.Click(10, 10);
    screen.Pump();
    EXPECT_TRUE(credits->IsScrolling());
    screen.Advance(200);
    EXPECT_EQ(credits->GetTextTop(), top - 10);

    // Pausing and restarting within one period leaves one timer running: the
    // message queued before the pause is not taken as a step.
    screen.Click(10, 10);
    screen.Click(10, 10);
    screen.Pump();
    EXPECT_TRUE(credits->IsScrolling());
    screen.Advance(200);
    EXPECT_EQ(credits->GetTextTop(), top - 20);
    EXPECT_TRUE(recorder.menus.empty());
}

TEST_F(CreditsTest, ARightClickOrEscapeClosesAndOpensTheMainMenu) {
    ASSERT_TRUE(started);
    const char* const ways[] = {"right click", "escape", "escape while paused"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        recorder.menus.clear();
        CTestDesktop screen(320, 200, PIXEL_KIND_565);
        Open(screen, "AB\nCD\n");
        screen.Advance(40);
        if (std::string(way) == "right click") {
            screen.RightDown(30, 30);
            screen.RightUp(30, 30);
        } else {
            if (std::string(way) == "escape while paused")
                screen.Click(30, 30);
            screen.PressKey(VK_ESCAPE);
        }
        screen.Pump();
        EXPECT_EQ(screen.Desktop()->GetFirstChild(), nullptr);
        EXPECT_EQ(recorder.menus, std::vector<CDesktop*>{screen.Desktop()});
        // Its timer went with it.
        screen.Advance(200);
        EXPECT_EQ(recorder.menus.size(), 1u);
    }
}

struct TWordCase {
    const char* typed;
    int picture; // the row on show afterwards, -1 for none
};

TEST_F(CreditsTest, EnterShowsThePictureOfTheTypedWordWhateverItsCase) {
    ASSERT_TRUE(started);
    CTestDesktop screen(800, 600, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "AB\n");
    screen.Pump();
    const TCreditsPicture& owl = kCreditsPictures[11];
    const std::int32_t before = screen.FramePixel(owl.x + 48, owl.y + 48);

    // Each row starts from what the one before left on show.
    const TWordCase cases[] = {
        {"castle", 0}, {"CaStLe", 0},   {"OWL", 11}, {"owls", 11},  {"", 11},
        {"ow l", 11},  {"compass", 13}, {"x", 13},   {"Dragon", 1},
    };
    for (const TWordCase& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.TypeText(c.typed);
        screen.Pump();
        EXPECT_EQ(credits->GetWord(), c.typed);
        screen.PressKey(VK_RETURN);
        screen.Pump();
        EXPECT_EQ(credits->GetWord(), "");
        EXPECT_EQ(credits->GetPictureIndex(), c.picture);
        EXPECT_EQ(credits->GetPicture() != nullptr, c.picture >= 0);
        if (c.picture == 11) {
            // The owl shows at its place over the background.
            EXPECT_NE(screen.FramePixel(owl.x + 48, owl.y + 48), before);
        }
    }
    EXPECT_EQ(screen.FramePixel(owl.x + 48, owl.y + 48), before);
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

TEST_F(CreditsTest, AWordWhosePictureIsMissingTakesThePictureOnShowAway) {
    ASSERT_TRUE(started);
    const TCreditsPicture table[] = {
        {"castle", "IMAGES\\screens\\S_Credits\\castle.bmp", 10, 10},
        {"ghost", "IMAGES\\screens\\S_Credits\\no such picture.bmp", 10, 10},
    };
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "AB\n", table, 2);
    screen.TypeText("castle");
    screen.PressKey(VK_RETURN);
    screen.Pump();
    ASSERT_EQ(credits->GetPictureIndex(), 0);
    const std::int32_t shown = screen.FramePixel(20, 20);

    screen.TypeText("Ghost");
    screen.PressKey(VK_RETURN);
    screen.Pump();
    EXPECT_EQ(credits->GetPictureIndex(), -1);
    EXPECT_EQ(credits->GetPicture(), nullptr);
    EXPECT_EQ(credits->GetWord(), "");
    EXPECT_NE(screen.FramePixel(20, 20), shown);
    // No missing-file report for a picture that is allowed to be absent.
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

TEST_F(CreditsTest, TheWordBufferHoldsAtMost254PrintableCharacters) {
    ASSERT_TRUE(started);
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    CCreditsScreen* credits = Open(screen, "AB\n");
    // Control characters are no part of a word.
    screen.TypeChar('\t');
    screen.TypeChar(0x7F);
    screen.TypeChar(0x1B);
    screen.Pump();
    EXPECT_EQ(credits->GetWord(), "");

    const std::string long_(253, 'z');
    screen.TypeText(long_.c_str());
    screen.TypeText("castle");
    screen.Pump();
    EXPECT_EQ(credits->GetWord(), long_ + "c");
    EXPECT_FALSE(credits->TypeCharacter('q'));
    EXPECT_EQ(credits->GetWord().size(), 254u);
    screen.PressKey(VK_RETURN);
    screen.Pump();
    EXPECT_EQ(credits->GetWord(), "");
    EXPECT_EQ(credits->GetPictureIndex(), -1);
    // The buffer takes words again after Enter.
    screen.TypeText("castle");
    screen.PressKey(VK_RETURN);
    screen.Pump();
    EXPECT_EQ(credits->GetPictureIndex(), 0);
}

TEST_F(CreditsTest, AHugeTextIsCutToTheTallestTextImage) {
    ASSERT_TRUE(started);
    CTestDesktop screen(320, 200, PIXEL_KIND_565);
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line\n";
    CCreditsScreen* credits = Open(screen, text);
    EXPECT_EQ(credits->GetLineCount(), kCreditsMaxTextHeight / 8);
    EXPECT_EQ(credits->GetTextHeight(), kCreditsMaxTextHeight);
    delete credits;
}

TEST_F(CreditsTest, TheStarterContentOpensWithItsTextBackgroundAndEveryPicture) {
    ASSERT_TRUE(started);
    CTestDesktop screen(800, 600, PIXEL_KIND_565);
    CCreditsScreen* credits = OpenCreditsScreen(screen.Desktop());
    ASSERT_NE(credits, nullptr);
    EXPECT_GE(credits->GetLineCount(), 10);
    screen.Pump();
    ASSERT_NE(credits->GetTextImage(), nullptr);
    EXPECT_EQ(credits->GetTextImage()->GetWidth(), 800);
    EXPECT_EQ(credits->GetTextImage()->GetHeight(), credits->GetTextHeight());
    // The background is no plain black.
    EXPECT_NE(screen.FramePixel(400, 300), 0);
    EXPECT_NE(screen.FramePixel(2, 2), 0);

    // The first line runs into view in the text colour (some pixels of it at
    // full coverage are exactly that colour).
    screen.Advance(20 * 100);
    screen.Pump();
    const int top = credits->GetTextTop();
    EXPECT_EQ(top, 500);
    CBitmap* image = credits->GetTextImage();
    const std::int32_t colour = (240 >> 3) << 11 | (224 >> 2) << 5 | (176 >> 3);
    int lit = 0;
    for (int y = 0; y < credits->GetTextHeight() && y < 100; ++y)
        for (int x = 0; x < 800; ++x)
            if (image->GetPixel(x, y) == colour) {
                ++lit;
                EXPECT_EQ(screen.FramePixel(x, top + y), colour);
            }
    EXPECT_GT(lit, 20);

    for (int i = 0; i < kCreditsPictureCount; ++i) {
        const TCreditsPicture& row = kCreditsPictures[i];
        SCOPED_TRACE(row.word);
        EXPECT_TRUE(VfsExists(row.picture));
        screen.TypeText(row.word);
        screen.PressKey(VK_RETURN);
        screen.Pump();
        ASSERT_EQ(credits->GetPictureIndex(), i);
        // Inside the screen.
        EXPECT_LE(row.x + credits->GetPicture()->GetWidth(), 800);
        EXPECT_LE(row.y + credits->GetPicture()->GetHeight(), 600);
    }
    EXPECT_TRUE(CStarterContent::Missing().empty());
    screen.PressKey(VK_ESCAPE);
    screen.Pump();
    EXPECT_EQ(recorder.menus.size(), 1u);
}

TEST_F(CreditsTest, WithoutItsTextOrFontTheScreenDoesNotOpenAndTheMenuComesBack) {
    ASSERT_TRUE(started);
    const TCreditsFiles files[] = {
        {"LOCAL\\no credits.txt", kCreditsFiles.fontIni, kCreditsFiles.fontSection, kCreditsFiles.background},
        {kCreditsFiles.text, "DATA\\no such font.ini", kCreditsFiles.fontSection, kCreditsFiles.background},
        {kCreditsFiles.text, kCreditsFiles.fontIni, "no section", kCreditsFiles.background},
        // An ini without the font key.
        {kCreditsFiles.text, "quor.ini", "SETUP", kCreditsFiles.background},
    };
    for (const TCreditsFiles& f : files) {
        SCOPED_TRACE(std::string(f.text) + " " + f.fontIni + " " + f.fontSection);
        recorder.menus.clear();
        CTestDesktop screen(320, 200, PIXEL_KIND_565);
        EXPECT_EQ(OpenCreditsScreen(screen.Desktop(), f), nullptr);
        EXPECT_EQ(screen.Desktop()->GetFirstChild(), nullptr);
        EXPECT_EQ(recorder.menus, std::vector<CDesktop*>{screen.Desktop()});
    }
    EXPECT_TRUE(CStarterContent::Missing().empty());
}

} // namespace
