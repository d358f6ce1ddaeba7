// The HUD layout reader: every section of the starter content's
// DATA\layout.ini, the key formats, a missing file and key, the section names
// of the styles and sizes, and switching the style.
#include "game/ui/ingame/HudLayout.h"

#include "engine/files/HashIni.h"
#include "game/session/GameConfig.h"
#include "tests/support/StarterWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class HudLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseHudLayout();
        ReleaseHudImage();
        GetHudLayout() = tagHudLayout{};
        InitGameConfig();
    }
    void TearDown() override {
        ReleaseHudLayout();
        ReleaseHudImage();
        GetHudLayout() = tagHudLayout{};
        InitGameConfig();
    }
};

TEST_F(HudLayoutTest, SectionNamesFollowTheWidthAndTheStyle) {
    const struct {
        int width;
        int style;
        const char* name;
    } cases[] = {
        {800, 1, "LAYOUT800H"},   {800, 2, "LAYOUT800L"},   {800, 3, "LAYOUT800R"},
        {1024, 1, "LAYOUT1024H"}, {1024, 2, "LAYOUT1024L"}, {1024, 3, "LAYOUT1024R"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HudSectionName(c.width, c.style), c.name) << c.width << " " << c.style;
}

// Every style at both sizes: the style of the section, the view, minimap,
// counters, clock and buttons inside the screen and apart from the view,
// and the button pictures in the HUD's folder.
TEST_F(HudLayoutTest, EveryStarterLayoutPlacesTheHudAroundTheView) {
    CStarterFileSystemScope files;
    ASSERT_TRUE(files.IsMounted());
    for (int width : {800, 1024}) {
        const int height = width == 800 ? 600 : 768;
        for (int style = 1; style <= 3; ++style) {
            const std::string section = HudSectionName(width, style);
            SCOPED_TRACE(section);
            GetHudLayout() = tagHudLayout{};
            ASSERT_EQ(CreateHud(section.c_str()), 0);
            const tagHudLayout& l = GetHudLayout();
            EXPECT_EQ(l.style, style);
            TRect view{};
            ASSERT_TRUE(GetHudViewRect(view));
            EXPECT_GE(view.left, 0);
            EXPECT_GE(view.top, 0);
            EXPECT_LT(view.right, width);
            EXPECT_LT(view.bottom, height);
            // The view is most of the screen.
            EXPECT_GT((view.right - view.left + 1) * (view.bottom - view.top + 1), width * height / 2);
            const TRect& m = l.minimap;
            EXPECT_LT(m.left, m.right);
            EXPECT_LT(m.top, m.bottom);
            EXPECT_LT(m.right, width);
            EXPECT_LT(m.bottom, height);
            const bool minimapInView =
                m.left <= view.right && m.right >= view.left && m.top <= view.bottom && m.bottom >= view.top;
            EXPECT_FALSE(minimapInView);
            for (int b = 0; b < kHudBoxCount; ++b) {
                const THudBox& box = l.boxes[b];
                EXPECT_LT(box.left, box.right) << b;
                EXPECT_LT(box.top, box.bottom) << b;
                EXPECT_LT(box.right, width) << b;
                EXPECT_LT(box.top, view.top) << "the counters and buttons stand above the view: " << b;
            }
            for (const char* path : l.buttonImages)
                EXPECT_EQ(std::string(path).rfind(kHudImageFolder, 0), 0u) << path;
            EXPECT_NE(l.frame.right, 0);
        }
    }
}

CHashIni SmallLayout() {
    CHashIni ini;
    ini.Set("L", "layout", 3);
    ini.Set("L", "resgold", "10, 20, 100, 30");
    ini.Set("L", "resstone", "1,\t2,3,4");
    ini.Set("L", "reswood", "5 6 7 8");
    ini.Set("L", "menuimage", "btn.bmp");
    ini.Set("L", "view", "4,28,700");
    ini.Set("L", "minimap", "24, 460, 132, 132");
    return ini;
}

// Boxes are x, y, width, height; a malformed box keeps what it was; the view
// stays as read with missing numbers 0; a missing frame is empty.
TEST_F(HudLayoutTest, KeysReadAsBoxesAndBadKeysKeepTheOldValues) {
    CHashIni ini = SmallLayout();
    tagHudLayout layout;
    layout.boxes[kHudResWood] = {1, 2, 3, 4};
    layout.boxes[kHudClock] = {9, 9, 19, 19};
    layout.frame = {1, 1, 5, 5};
    std::string image = "kept.bmp";
    ReadHudSection(ini, "L", layout, image);

    EXPECT_EQ(layout.style, 3);
    const THudBox& gold = layout.boxes[kHudResGold];
    EXPECT_EQ(gold.left, 10);
    EXPECT_EQ(gold.top, 20);
    EXPECT_EQ(gold.right, 109);
    EXPECT_EQ(gold.bottom, 49);
    EXPECT_EQ(layout.boxes[kHudResStone].right, 3);
    EXPECT_EQ(layout.boxes[kHudResStone].bottom, 5);
    // No commas: the box as it was.
    EXPECT_EQ(layout.boxes[kHudResWood].left, 1);
    EXPECT_EQ(layout.boxes[kHudResWood].bottom, 4);
    // Absent: the box as it was.
    EXPECT_EQ(layout.boxes[kHudClock].right, 19);
    EXPECT_STREQ(layout.buttonImages[kHudButtonMenu], "IMAGES\\screens\\S_View\\btn.bmp");
    EXPECT_STREQ(layout.buttonImages[kHudButtonChat], "");
    EXPECT_EQ(image, "kept.bmp");
    EXPECT_EQ(layout.view[0], 4);
    EXPECT_EQ(layout.view[2], 700);
    EXPECT_EQ(layout.view[3], 0);
    EXPECT_EQ(layout.minimap.left, 24);
    EXPECT_EQ(layout.minimap.right, 155);
    EXPECT_EQ(layout.frame.left, 0);
    EXPECT_EQ(layout.frame.right, 0);
    EXPECT_EQ(layout.frame.bottom, 0);

    // A view without a height places nothing.
    GetHudLayout() = layout;
    TRect rect{7, 7, 7, 7};
    EXPECT_FALSE(GetHudViewRect(rect));
    EXPECT_EQ(rect.left, 7);
}

TEST_F(HudLayoutTest, StylesOutOfRangeAreNotTaken) {
    for (const char* value : {"0", "4", "-1", "x"}) {
        CHashIni ini;
        ini.Set("L", "layout", value);
        tagHudLayout layout;
        layout.style = kHudStyleLeft;
        std::string image;
        ReadHudSection(ini, "L", layout, image);
        EXPECT_EQ(layout.style, kHudStyleLeft) << value;
    }
}

TEST_F(HudLayoutTest, AMissingFileLeavesTheLayoutInForce) {
    // No file system mounted: the file does not open.
    GetHudLayout().style = kHudStyleRight;
    GetHudLayout().boxes[kHudClock] = {1, 2, 3, 4};
    EXPECT_EQ(CreateHud("LAYOUT800H"), 1);
    EXPECT_EQ(GetHudLayout().style, kHudStyleRight);
    EXPECT_EQ(GetHudLayout().boxes[kHudClock].right, 3);
}

// Switching to the current style reads nothing; another style reads its
// section at the configured width.
TEST_F(HudLayoutTest, LoadHudLayoutSwitchesOnlyToAnotherStyle) {
    CStarterFileSystemScope files;
    ASSERT_TRUE(files.IsMounted());
    GetGameConfig().screenWidth = 1024;
    GetHudLayout().style = kHudStyleLeft;
    GetHudLayout().view[2] = 11;
    EXPECT_EQ(LoadHudLayout(kHudStyleLeft), 0);
    EXPECT_EQ(GetHudLayout().view[2], 11);

    EXPECT_EQ(LoadHudLayout(kHudStyleRight), 0);
    EXPECT_EQ(GetHudLayout().style, kHudStyleRight);
    TRect view{};
    ASSERT_TRUE(GetHudViewRect(view));
    // The right column: the view starts at the left edge of a 1024 screen.
    EXPECT_EQ(view.left, 0);
    EXPECT_GT(GetHudLayout().minimap.left, 800);
}

} // namespace
