/*
 * Checks loading a terrain set by name: what is reported when it is missing, and which minimap
 * colours and tree threshold a loaded set leaves behind. Files come from a folder written by the
 * test or from the starter content, and the results are read back from global state that outlives
 * a single test.
 */
#include "game/platform/gamedata/TerrainGraphics.h"

#include "game/platform/gamedata/MapPreview.h"
#include "tests/support/StarterContent.h"
#include "tests/gamedata/ProgramFolder.h"
#include "tests/support/FakeGameData.h"

#include <gtest/gtest.h>

namespace {

class TerrainGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Colours or log text left by an earlier test would otherwise be taken for results of this
        // one.
        ClearMinimapColors();
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override {
        // Runs even when a test stops at a failed ASSERT, so the next one does not find this
        // terrain or these strings still loaded.
        QuorFreeTerrain();
        QuorFreeStrings();
        ClearMinimapColors();
    }

    CFakeGameDataSession session;
};

TEST_F(TerrainGraphicsTest, AMissingSetShowsOneGameMessageBoxAndReturnsOne) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    folder.Write("LOCAL/strings.ini", "[err]\r\nnoterrain = The terrain set %s is missing.\r\n");
    folder.Write("LOCAL/strings2.ini", "[x]\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(QuorLoadStrings(), 0);
    // A non-zero tree colour is set first, so that the check for 0 below shows that the failed
    // load cleared it.
    TMinimapColors stale{};
    stale.tree = 0x123456;
    SetMinimapColors(stale);

    EXPECT_EQ(LoadTerrainGraphics("swamp", 0xFFFF), 1);
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_EQ(session.messageBoxes[0].text, "The terrain set swamp is missing.");
    EXPECT_TRUE(session.messageBoxes[0].defaultCaption);
    // The library's own message box stays shut.
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    EXPECT_EQ(GetLoadedTerrain(), nullptr);
    EXPECT_EQ(GetMinimapColors().tree, 0u);

    // The name is filled in as text, never read as a format.
    session.messageBoxes.clear();
    // Used as a format, this name would make %s and %n take arguments that were never passed.
    EXPECT_EQ(LoadTerrainGraphics("%s%n", 0), 1);
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_EQ(session.messageBoxes[0].text, "The terrain set %s%n is missing.");
}

// The fixture's session would take the message, so this is a plain TEST, which has to clear the
// log and free the strings itself.
TEST(TerrainGraphicsWithoutSessionTest, TheMessageGoesToThePlatformMessageBox) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    folder.Write("LOCAL/strings.ini", "[err]\r\nnoterrain = No %s.\r\n");
    folder.Write("LOCAL/strings2.ini", "[x]\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(QuorLoadStrings(), 0);
    ClearHeadlessMessageBoxLog();
    EXPECT_EQ(LoadTerrainGraphics("swamp", 0), 1);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "QUOR: No swamp.\n");
    QuorFreeStrings();
}

TEST_F(TerrainGraphicsTest, AStarterSetLoadsWithItsMinimapColours) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    ASSERT_EQ(LoadTerrainGraphics("meadow", 0xFFFF), 0);
    EXPECT_TRUE(session.messageBoxes.empty());
    EXPECT_TRUE(CStarterContent::Missing().empty());
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_GT(QuorGetTerrainCnt(), 0);
    EXPECT_NE(QuorGetTerrainBitmap(terrain->water), nullptr);

    const TMinimapColors& colors = GetMinimapColors();
    for (int k = 0; k < 8; ++k) {
        const tagRGB rgb = QuorGetTrnRGB(k);
        // Colours are packed with red on top: red 0x12, green 0x34 and blue 0x56 would give
        // 0x123456.
        EXPECT_EQ(colors.terrain[k], DWORD(rgb.red) << 16 | DWORD(rgb.green) << 8 | rgb.blue) << k;
    }
    EXPECT_EQ(colors.tree, terrain->treeRGB);
    EXPECT_EQ(colors.cliff, terrain->cliffRGB);
    EXPECT_NE(colors.tree, colors.cliff);
    EXPECT_EQ(colors.treeThreshold, terrain->firstTreeVariants);
    EXPECT_GT(colors.treeThreshold, 0);
}

// The tree threshold is the variant count of the set's first tree name, kept
// within the 5-bit tile field, and the minimap takes the same value.
TEST_F(TerrainGraphicsTest, TheTreeThresholdIsTheFirstTreeNamesVariantCount) {
    struct TCase {
        const char* trees;
        WORD threshold;
    };
    // File order decides, not name or size: stump before oak gives 2, oak first gives 3. Counts
    // are held to 0..31, so -4 gives 0 and 40 gives 31, and a set without tree names gives 0.
    const TCase cases[] = {
        {"[treename]\r\nstump = 2\r\noak = 3\r\n", 2},
        {"[treename]\r\noak = 3\r\nstump = 1\r\n", 3},
        {"[treename]\r\nbush = -4\r\noak = 3\r\n", 0},
        {"[treename]\r\nbush = 40\r\n", 31},
        {"", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.trees);
        CProgramFolder folder;
        folder.Write("quor.ini", "[ROOTS]\r\n");
        folder.Write("IMAGES/terrain/test.terrain.ini",
                     std::string("[terrain]\r\ndir = test\r\nname = Test\r\nwater = 1\r\nground = 1\r\n") +
                         c.trees);
        folder.Write("IMAGES/terrain/test.images.ini", "[x]\r\n");
        ASSERT_EQ(folder.Start(), nullptr);
        ASSERT_EQ(LoadTerrainGraphics("test", 0), 0);
        EXPECT_EQ(GetTerrainTreeThreshold(), c.threshold);
        EXPECT_EQ(GetMinimapColors().treeThreshold, c.threshold);
        // Freeing the set resets the threshold, so a case cannot pass on the value left by the one
        // before it.
        QuorFreeTerrain();
        EXPECT_EQ(GetTerrainTreeThreshold(), 0);
    }
}

} // namespace
