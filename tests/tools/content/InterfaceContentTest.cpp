// The files the interface and the front end read, in the tree the build
// wrote, found through the game's own file system (so that the case of every
// folder and name is matched as the game matches it): pictures with their
// sizes and frame grids, the HUD layouts, texts, cursors, sounds, songs and
// movies.
#include "engine/core/ByteOrder.h"
#include "engine/sound/WaveSound.h"
#include "game/platform/video/DdvFormat.h"
#include "gamedata/ExportedSound.h"
#include "gamedata/defs/DataLoader.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/Strings.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"
#include "tools/content/ContentTree.h"
#include "tools/content/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// An 8-bit picture read back from its .bmp bytes.
struct TBmp {
    // Stays false through every early return. The size fields may be filled even then, so a caller
    // that needs pixels must test this first.
    bool ok = false;
    int width = 0, height = 0, bits = 0;
    std::uint8_t key[3] = {};         // palette entry 0: red, green, blue
    // One byte per pixel, a palette index, with no row padding: pixel (x, y) is at y * width + x.
    std::vector<std::uint8_t> pixels; // rows from the top

    explicit TBmp(const std::string& bytes) {
        // 54 bytes is the 14-byte file header plus the 40-byte info header, so the length test has
        // to come before the fixed offsets below are read. An empty string, as from an empty file,
        // ends here with all sizes 0.
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
            return;
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // The file says itself where its pixels begin, since the palette between the headers and
        // the pixels can vary in length.
        const std::uint32_t offset = LoadLE32(b + 10);
        width = std::int32_t(LoadLE32(b + 18));
        // The sign carries the row order: a positive height means the bottom row is stored first,
        // a negative one the top row. The signed value is kept for the flip below, and `height`
        // gets the magnitude.
        const std::int32_t h = std::int32_t(LoadLE32(b + 22));
        height = h < 0 ? -h : h;
        bits = LoadLE16(b + 28);
        // The palette and pixel reads below assume one byte per pixel, so any other depth stops
        // here. Width and height keep what the header said.
        if (bits != 8 || width <= 0 || height <= 0)
            return;
        // A palette entry is stored as blue, green, red and a spare byte, so the three bytes are
        // taken in reverse to give red first.
        key[0] = b[56];
        key[1] = b[55];
        key[2] = b[54];
        // Rows in the file are padded to a multiple of four bytes. A width of 99 gives (99 + 3) &
        // ~3 = 100, while a width of 48 gives 51 & ~3 = 48 and has no padding.
        const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
        // The copy below indexes the raw bytes unchecked, so a file cut short must be turned away
        // before it.
        if (bytes.size() < offset + stride * std::size_t(height))
            return;
        pixels.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            // Turns the stored order into rows from the top. In a bottom-up picture 48 high, y = 0
            // reads stored row 47 and y = 47 reads stored row 0; a top-down picture is read
            // straight through.
            const int row = h > 0 ? height - 1 - y : y;
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    b[offset + std::size_t(row) * stride + std::size_t(x)];
        }
        // Set last, so that a true value means the sizes, the key colour and all the pixels are
        // filled.
        ok = true;
    }
    // The pixels of frame (column, row) of a grid of fw x fh frames.
    std::vector<std::uint8_t> Frame(int fw, int fh, int column, int row) const {
        // Copies the frame row by row into a vector of fw * fh bytes, so two frames can be
        // compared by value. Column 1 of a 54 x 27 sheet with 27 x 27 frames starts at pixel 27 of
        // each row. Column and row count from 0 and are not checked, so the frame must lie inside
        // the picture.
        std::vector<std::uint8_t> out;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                out.push_back(
                    pixels[std::size_t(row * fh + y) * std::size_t(width) + std::size_t(column * fw + x)]);
        return out;
    }
};

// Gives each test a content object of its own, started before the test body and destroyed with the
// fixture. A failed assertion in SetUp keeps the body from running, so the tests can count on
// Start() having succeeded.
class InterfaceContentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_content.Start()); }
    CStarterContent m_content;
};

// A picture the interface reads: frame size and grid as its reader cuts it.
// `atLeastRows` marks sheets that grow with the content (one frame per order
// or icon).
struct TPictureCase {
    // Written with backslashes and in mixed case, as in "D_build" beside "D_Build"; two spellings
    // of one folder must lead to the same place.
    const char* path;
    // The expected picture is frameWidth * columns wide and frameHeight * rows high. With
    // `atLeastRows` set, `rows` is a lower bound and not the exact number.
    int frameWidth, frameHeight, columns, rows;
    bool atLeastRows;
};

// Shared by the size test and the button test. A row with two to four frames and no growing sheet
// is also checked for frames that differ, so adding such a row here adds both demands.
const TPictureCase kPictures[] = {
    // The orders panel and the selection area.
    {"IMAGES\\ORDERS\\buttons.bmp", 48, 48, 1, 87, true},
    {"IMAGES\\ICONS\\icons.bmp", 48, 48, 1, 98, true},
    {"IMAGES\\ICONS\\multiselect.bmp", 20, 20, 1, 98, true},
    {"IMAGES\\ORDERS\\frame1.bmp", 54, 54, 1, 1, false},
    {"IMAGES\\ORDERS\\frame2.bmp", 54, 54, 1, 1, false},
    {"IMAGES\\ORDERS\\holder.bmp", 25, 25, 4, 1, false},
    {"IMAGES\\ORDERS\\left.bmp", 25, 25, 4, 1, false},
    {"IMAGES\\ORDERS\\right.bmp", 25, 25, 4, 1, false},
    // Trade, exchange, gamble and build.
    {"IMAGES\\SCREENS\\D_TRADE\\trade.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE\\cancel.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE\\object.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE\\amount.bmp", 99, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE\\back_h.bmp", 372, 128, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE\\back_v.bmp", 132, 300, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE1\\trade.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE1\\cancel.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE1\\object.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE1\\back_h.bmp", 372, 128, 1, 1, false},
    {"IMAGES\\SCREENS\\D_TRADE1\\back_v.bmp", 132, 300, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\winlose.bmp", 99, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\amount.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\prop.bmp", 99, 48, 1, 4, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\big frame.bmp", 107, 56, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\gamble.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\cancel.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\zarove.bmp", 93, 42, 1, 15, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\back_h.bmp", 372, 128, 1, 1, false},
    {"IMAGES\\SCREENS\\D_GAMBLE\\back_v.bmp", 132, 300, 1, 1, false},
    {"IMAGES\\SCREENS\\D_build\\cancel.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_build\\build.bmp", 48, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_build\\amount.bmp", 99, 48, 1, 1, false},
    {"IMAGES\\SCREENS\\D_Build\\items.bmp", 48, 48, 1, 5, false},
    {"IMAGES\\SCREENS\\D_build\\back_h.bmp", 372, 128, 1, 1, false},
    {"IMAGES\\SCREENS\\D_build\\back_v.bmp", 132, 300, 1, 1, false},
    // Quests, chat, diplomacy, tribute.
    {"IMAGES\\screens\\d_quests\\back.bmp", 420, 340, 1, 1, false},
    {"IMAGES\\screens\\d_quests\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\btn left.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\btn right.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\btn up.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\btn down.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\thumb vert.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\thumb horz.bmp", 27, 27, 2, 1, false},
    {"IMAGES\\screens\\common\\chk.bmp", 31, 31, 1, 2, false},
    {"IMAGES\\screens\\common\\chk ex.bmp", 31, 31, 1, 4, false},
    {"IMAGES\\screens\\common\\Allies.bmp", 28, 28, 2, 1, false},
    {"IMAGES\\screens\\common\\Enemies.bmp", 28, 28, 2, 1, false},
    {"IMAGES\\screens\\common\\All.bmp", 28, 28, 2, 1, false},
    {"IMAGES\\screens\\common\\custom.bmp", 28, 28, 2, 1, false},
    {"IMAGES\\screens\\common\\color bars.bmp", 13, 13, 8, 1, false},
    {"IMAGES\\screens\\common\\teams.bmp", 13, 13, 5, 1, false},
    {"IMAGES\\screens\\common\\ai.bmp", 20, 20, 2, 1, false},
    {"IMAGES\\screens\\common\\scroll ctrl.bmp", 27, 200, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\back_big.bmp", 500, 300, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\back_small.bmp", 500, 145, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\row.bmp", 200, 31, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\shield_green.bmp", 20, 24, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\shield_red.bmp", 20, 24, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHAT\\shield_neutral.bmp", 20, 24, 1, 1, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\back.bmp", 500, 400, 1, 1, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\row.bmp", 400, 30, 1, 1, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\race.bmp", 20, 20, 3, 1, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Allies.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Enemies.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Neutral.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Sh_vision.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Sh_res.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\Cmd_units.bmp", 28, 28, 1, 4, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\advanced.bmp", 149, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\D_DIPLOMACY\\btn.bmp", 189, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\D_ADVANCED\\back.bmp", 600, 380, 1, 1, false},
    {"IMAGES\\SCREENS\\D_ADVANCED\\res_gold.bmp", 86, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\D_ADVANCED\\res_stone.bmp", 86, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\D_ADVANCED\\res_food.bmp", 86, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\D_ADVANCED\\res_wood.bmp", 86, 27, 2, 1, false},
    // End of game, disconnect, wait, speech.
    {"IMAGES\\screens\\d_endgame\\back.bmp", 480, 310, 1, 1, false},
    {"IMAGES\\screens\\d_endgame\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\screens\\win.bmp", 140, 210, 1, 1, false},
    {"IMAGES\\screens\\lose.bmp", 140, 210, 1, 1, false},
    {"IMAGES\\screens\\D_Disconnect\\back.bmp", 300, 180, 1, 1, false},
    {"IMAGES\\screens\\D_Disconnect\\disconnect.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Wait4Players\\back.bmp", 300, 310, 1, 1, false},
    {"IMAGES\\screens\\D_Wait4Players\\quitbtn.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\SCREENS\\D_SAY\\back.bmp", 340, 124, 1, 1, false},
    {"IMAGES\\SCREENS\\D_SAY\\frame.bmp", 340, 124, 1, 1, false},
    {"IMAGES\\SCREENS\\D_SAY\\eye.bmp", 20, 20, 3, 1, false},
    {"IMAGES\\SCREENS\\D_SAY\\speaker.bmp", 20, 20, 1, 2, false},
    {"IMAGES\\SCREENS\\D_SAY\\baloonF_1.bmp", 320, 24, 1, 1, false},
    {"IMAGES\\SCREENS\\D_SAY\\baloonB_8.bmp", 320, 24, 1, 1, false},
    // In-game menu and options.
    {"IMAGES\\screens\\D_Menu\\back.bmp", 276, 380, 1, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn back.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn instructions.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn load.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn save.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn options.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn restart.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\D_Menu\\btn quit.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\SCREENS\\D_OPTIONS\\back.bmp", 460, 450, 1, 1, false},
    {"IMAGES\\screens\\d_options\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\d_options\\layout1.bmp", 38, 27, 2, 2, false},
    {"IMAGES\\SCREENS\\d_options\\layout2.bmp", 38, 27, 2, 2, false},
    {"IMAGES\\SCREENS\\d_options\\layout3.bmp", 38, 27, 2, 2, false},
    {"IMAGES\\screens\\s_view\\daynight.bmp", 20, 20, 1, 24, false},
    // The front end.
    {"IMAGES\\screens\\S_Main\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Main\\btn.bmp", 235, 25, 2, 1, false},
    {"IMAGES\\screens\\S_SinglePlayer\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_SinglePlayer\\btn.bmp", 235, 25, 2, 1, false},
    {"IMAGES\\screens\\S_SingleSetup\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_SingleSetup\\row back.bmp", 660, 33, 1, 1, false},
    {"IMAGES\\screens\\S_SingleSetup\\frame.bmp", 220, 220, 1, 1, false},
    {"IMAGES\\screens\\S_SingleSetup\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\screens\\S_SingleRnd\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_SingleRnd\\row back.bmp", 660, 33, 1, 1, false},
    {"IMAGES\\screens\\S_SingleRnd\\frame.bmp", 220, 220, 1, 1, false},
    {"IMAGES\\screens\\S_SingleRnd\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\screens\\S_SingleChooseMap\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_SingleChooseMap\\btn.bmp", 235, 25, 2, 1, false},
    {"IMAGES\\screens\\S_Campaign\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Campaign\\btn.bmp", 235, 25, 2, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\select.bmp", 128, 56, 1, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\row edit.bmp", 200, 24, 1, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\row text.bmp", 200, 24, 1, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\row name.bmp", 200, 24, 1, 1, false},
    {"IMAGES\\screens\\S_MultiPlayer\\settings.bmp", 240, 130, 1, 1, false},
    {"IMAGES\\screens\\S_MultiSetup\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_MultiSetup\\big frame.bmp", 670, 166, 1, 1, false},
    {"IMAGES\\screens\\S_MultiSetup\\btn.bmp", 210, 27, 2, 1, false},
    {"IMAGES\\screens\\D_MapSettings\\back.bmp", 600, 480, 1, 1, false},
    {"IMAGES\\screens\\D_MapSettings\\frame.bmp", 220, 220, 1, 1, false},
    {"IMAGES\\screens\\D_MapSettings\\big frame.bmp", 300, 360, 1, 1, false},
    {"IMAGES\\screens\\D_MapSettings\\list field.bmp", 274, 142, 1, 1, false},
    {"IMAGES\\screens\\D_MapSettings\\text field.bmp", 274, 110, 1, 1, false},
    {"IMAGES\\SCREENS\\D_CHOOSEAI\\back.bmp", 400, 380, 1, 1, false},
    {"IMAGES\\screens\\d_chooseai\\btn.bmp", 150, 27, 2, 1, false},
    {"IMAGES\\screens\\D_Load\\back.bmp", 548, 304, 1, 1, false},
    {"IMAGES\\screens\\D_Load\\btn.bmp", 137, 27, 2, 1, false},
    {"IMAGES\\screens\\D_Save\\back.bmp", 548, 304, 1, 1, false},
    {"IMAGES\\screens\\D_Save\\btn.bmp", 137, 27, 2, 1, false},
    {"IMAGES\\SCREENS\\title.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\waitscr\\screen1.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\waitscr\\screen6.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Scrplay\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Scrplay\\back1.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Scrplay\\ok.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\S_Scrplay\\ok1.bmp", 150, 25, 4, 1, false},
    {"IMAGES\\screens\\S_Tool\\back.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\cantmove.bmp", 32, 32, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\cantdraw.bmp", 32, 32, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\new.bmp", 98, 34, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\delete.bmp", 98, 34, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\save.bmp", 86, 34, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\quit.bmp", 85, 34, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\snap.bmp", 19, 19, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\tran.bmp", 19, 19, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\move.bmp", 19, 19, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\visb.bmp", 19, 19, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\up.bmp", 20, 20, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\dn.bmp", 20, 20, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\thumb.bmp", 20, 20, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\dlg.bmp", 360, 90, 1, 1, false},
    {"IMAGES\\screens\\S_Tool\\setdlg.bmp", 800, 600, 1, 1, false},
    {"IMAGES\\screens\\S_Credits\\back.bmp", 800, 600, 1, 1, false},
};

TEST_F(InterfaceContentTest, EveryPictureHasTheSizeAndFramesItsReaderCuts) {
    for (const TPictureCase& c : kPictures) {
        // Puts the path into any failure message, since the checks below show only numbers.
        SCOPED_TRACE(c.path);
        const TBmp bmp(ReadVfsFile(c.path));
        // Ends the whole test at the first picture that cannot be read, whereas the size checks
        // below let the loop go on and report every wrong picture in one run.
        ASSERT_TRUE(bmp.ok);
        EXPECT_EQ(bmp.width, c.frameWidth * c.columns);
        if (c.atLeastRows) {
            // A growing sheet must still be a whole number of frames high, or its last frame would
            // be cut. The order buttons need at least 87 * 48 = 4176 pixels of height, and may be
            // taller by multiples of 48.
            EXPECT_EQ(bmp.height % c.frameHeight, 0);
            EXPECT_GE(bmp.height / c.frameHeight, c.rows);
        } else {
            EXPECT_EQ(bmp.height, c.frameHeight * c.rows);
        }
    }
}

TEST_F(InterfaceContentTest, ButtonStatesAreToldApartAndTheKeyColourIsPureGreen) {
    // Sheets whose frames are the looks of one button: every frame differs
    // from every other.
    for (const TPictureCase& c : kPictures) {
        // Takes grids of two to four frames, such as the 4 x 1 menu buttons, the 1 x 4 diplomacy
        // boxes and the 2 x 2 layout buttons. Single pictures and longer strips, like the 15
        // frames of zarove.bmp, are left out.
        if (c.columns * c.rows < 2 || c.columns * c.rows > 4 || c.atLeastRows)
            continue;
        SCOPED_TRACE(c.path);
        const TBmp bmp(ReadVfsFile(c.path));
        ASSERT_TRUE(bmp.ok);
        // Holds whole frames by value, so two frames with equal pixels fall together into one
        // entry.
        std::set<std::vector<std::uint8_t>> looks;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
                looks.insert(bmp.Frame(c.frameWidth, c.frameHeight, col, r));
        // A 4 x 1 button must leave four entries; if two of its states were drawn alike, three
        // would remain and the check would fail.
        EXPECT_EQ(int(looks.size()), c.columns * c.rows);
    }
    // The speech balloon's corner and the order frame's middle are the key
    // colour, pure green.
    const struct {
        const char* path;
        // The pixel to look at, from the top left. For the 54 x 54 order frame, (27, 27) is its
        // middle.
        int x, y;
    } keyed[] = {{"IMAGES\\SCREENS\\D_SAY\\back.bmp", 0, 0}, {"IMAGES\\ORDERS\\frame1.bmp", 27, 27}};
    for (const auto& k : keyed) {
        SCOPED_TRACE(k.path);
        const TBmp bmp(ReadVfsFile(k.path));
        ASSERT_TRUE(bmp.ok);
        EXPECT_EQ(bmp.key[0], 0);
        EXPECT_EQ(bmp.key[1], 255);
        EXPECT_EQ(bmp.key[2], 0);
        // The pixel must be index 0 itself. Another palette entry holding the same green would
        // look alike but would not be the key entry.
        EXPECT_EQ(bmp.pixels[std::size_t(k.y) * std::size_t(bmp.width) + std::size_t(k.x)], 0);
    }
}

// DATA\layout.ini read as plain text: section -> key -> value.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string& text) {
    // A section appears here once a key is stored under it, so a header with no keys below it
    // counts as absent. Lines before the first header go under the empty name.
    std::map<std::string, std::map<std::string, std::string>> ini;
    std::string section, line;
    // Runs one step past the last character, so that a final line without a newline is still
    // handled. That step fails the first condition and falls through to the line handling.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') {
            // Carriage returns are dropped wherever they stand, so both kinds of line ending give
            // the same keys and values.
            if (text[i] != '\r')
                line += text[i];
            continue;
        }
        if (!line.empty() && line[0] == '[') {
            // For "[HELP]" the bracket is at 5, so four characters from position 1 give "HELP". If
            // the closing bracket is missing, the rest of the line becomes the name.
            section = line.substr(1, line.find(']') - 1);
        } else if (line.find('=') != std::string::npos) {
            // Splits at the first equals sign, so later ones stay in the value. A line without any
            // is skipped.
            std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
            // Spaces are trimmed only around the equals sign: "view = 0, 0" gives "view" and "0,
            // 0". Spaces inside a key stay, which the help keys made of several words need.
            while (!key.empty() && key.back() == ' ')
                key.pop_back();
            while (!value.empty() && value.front() == ' ')
                value.erase(value.begin());
            // When a key is repeated in a section the last value wins, so this map cannot show
            // duplicates; a test that looks for them has to go through the raw text.
            ini[section][key] = value;
        }
        // Must happen for every kind of line, headers and skipped ones too, or the next line would
        // be added on to this one.
        line.clear();
    }
    return ini;
}

struct TBox {
    // Left, top, width and height in pixels. The right edge x + w and the bottom edge y + h lie
    // just outside the box.
    int x, y, w, h;
};

TBox ParseBox(const std::string& value) {
    TBox b{0, 0, 0, 0};
    // Numbers that cannot be read leave their fields at the 0 set above. Spaces after the commas
    // are optional, because %d skips them.
    std::sscanf(value.c_str(), "%d, %d, %d, %d", &b.x, &b.y, &b.w, &b.h);
    return b;
}

bool Inside(const TBox& inner, const TBox& outer) {
    // Shared edges count as inside, so a box the size of the screen is inside the screen. The box
    // {401, 465, 241, 123} ends at x = 642 and y = 588, and the outer box must reach at least that
    // far.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool Overlap(const TBox& a, const TBox& b) {
    // The comparisons are strict, so boxes that only touch do not overlap: one that ends at x = 16
    // may stand beside one that starts there.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// An order that needs a place or an object under the pointer puts down its
// marker and waits; the others go at once.
TEST_F(InterfaceContentTest, TargetedOrdersPlaceTheirMarkers) {
    const auto orders = ReadIni(ReadVfsFile("DATA\\orders.ini"));
    // Each order with the marker its PLACE key should name. An empty marker stands for an order
    // whose PLACE key is missing or has no value.
    const std::pair<const char*, const char*> cases[] = {
        {"move", "command_move"},
        {"attack", "command_attack"},
        {"patrol", "command_patrol"},
        {"guard", "command_guard"},
        {"repair", "command_repair"},
        {"capture", "command_capture"},
        {"attack_ground", "command_attackground"},
        {"stop", ""},
        {"die", ""},
    };
    for (const auto& [order, marker] : cases) {
        SCOPED_TRACE(order);
        // Comes before at(), which would throw for an unknown order and end the test without this
        // message.
        ASSERT_TRUE(orders.count(order));
        const auto& keys = orders.at(order);
        // A missing key is read as an empty string here, so "stop" and "die" go through the same
        // comparison as the orders with markers.
        EXPECT_EQ(keys.count("PLACE") ? keys.at("PLACE") : std::string(), marker);
    }
}

TEST_F(InterfaceContentTest, EveryOrderAndIconHasItsFrameAndTheEmptySelectionHasItsMenus) {
    const auto orders = ReadIni(ReadVfsFile("DATA\\orders.ini"));
    const auto icons = ReadIni(ReadVfsFile("DATA\\icons.ini"));
    const auto menus = ReadIni(ReadVfsFile("DATA\\menu.ini"));
    // Only the height is used, and `ok` is not tested. A picture with no readable header has
    // height 0, hence no frames, and then every order that names an image fails below.
    const int orderFrames = TBmp(ReadVfsFile("IMAGES\\ORDERS\\buttons.bmp")).height / 48;
    const int iconFrames = TBmp(ReadVfsFile("IMAGES\\ICONS\\icons.bmp")).height / 48;
    for (const auto& [name, keys] : orders) {
        if (keys.count("IMG")) {
            // Image numbers count from 0, so a sheet of 87 frames allows 0 to 86. An order without
            // an IMG key needs no frame and is passed over.
            EXPECT_LT(std::stoi(keys.at("IMG")), orderFrames) << name;
        }
    }
    for (const auto& [name, keys] : icons) {
        if (keys.count("index")) {
            // The same rule as for orders, but the icons name their frame by the key "index".
            EXPECT_LT(std::stoi(keys.at("index")), iconFrames) << name;
        }
    }
    // The order dialogs show the resources by the icons of their names.
    for (const char* resource : {"gold", "stone", "food", "wood"})
        EXPECT_EQ(icons.count(resource), 1u) << resource;
    // With nothing selected the panel shows the kingdom's views, with
    // computer help also its settings; the tavern offers dice and items.
    ASSERT_EQ(menus.count("ownership"), 1u);
    // Both menus are asserted before the loops below, because those fetch them with at(), which
    // throws when the name is missing.
    ASSERT_EQ(menus.count("ownership_ai"), 1u);
    // Looks for the order's name as a part of either the key or the value of each entry, so the
    // check holds whichever side of the equals sign the menu file puts it on.
    auto holds = [](const std::map<std::string, std::string>& menu, const std::string& order) {
        for (const auto& [key, value] : menu)
            if (value.find(order) != std::string::npos || key.find(order) != std::string::npos)
                return true;
        return false;
    };
    for (const char* o : {"view_heroes", "view_spys", "view_items", "view_quests"}) {
        EXPECT_TRUE(holds(menus.at("ownership"), o)) << o;
        EXPECT_TRUE(holds(menus.at("ownership_ai"), o)) << o;
    }
    for (const char* o : {"set_ai_none", "set_ai_eco", "set_ai_war", "set_ai_full"}) {
        // These four belong to the menu with computer help and must be missing from the plain one,
        // so a menu copied over the other would fail here.
        EXPECT_TRUE(holds(menus.at("ownership_ai"), o)) << o;
        EXPECT_FALSE(holds(menus.at("ownership"), o)) << o;
        // rfind with position 0 can match only at the start, so this asks that ACTION begins with
        // "set_ai"; what follows may differ from order to order.
        EXPECT_EQ(orders.at(o).at("ACTION").rfind("set_ai", 0), 0u) << o;
    }
    // Stricter than the check above: for these two orders ACTION must be the order's own name in
    // full.
    for (const char* o : {"gamble", "build_item"})
        EXPECT_EQ(orders.at(o).at("ACTION"), o);
}

// No two orders share a picture: the frames of the order sheet that orders
// use differ from one another.
TEST_F(InterfaceContentTest, EveryOrderHasAPictureOfItsOwn) {
    const auto orders = ReadIni(ReadVfsFile("DATA\\orders.ini"));
    const TBmp sheet(ReadVfsFile("IMAGES\\ORDERS\\buttons.bmp"));
    ASSERT_TRUE(sheet.ok);
    auto frame = [&sheet](int index) {
        // Here the sheet's whole width counts as one frame, so a frame is 48 full rows lying
        // together. At a width of 48 that is 2304 bytes, and frame 2 runs from 4608 up to, but not
        // including, 6912.
        const std::size_t size = std::size_t(sheet.width) * 48;
        return std::vector<std::uint8_t>(sheet.pixels.begin() + std::ptrdiff_t(size * std::size_t(index)),
                                         sheet.pixels.begin() +
                                             std::ptrdiff_t(size * std::size_t(index + 1)));
    };
    // Goes from the pixels of a frame to the first order that used them, so a failure can name
    // both orders.
    std::map<std::vector<std::uint8_t>, std::string> byPicture;
    // Image numbers already looked at. This sets apart two orders that share one number, which is
    // allowed, from two numbers whose frames look the same, which is not.
    std::set<int> images;
    for (const auto& [name, keys] : orders) {
        if (!keys.count("IMG"))
            continue;
        const int image = std::stoi(keys.at("IMG"));
        // Has to stand before frame(), which builds iterators from the number without a check and
        // would run past the end of the pixels.
        ASSERT_LT(image, sheet.height / 48) << name;
        // Orders that name one image on purpose show one picture.
        if (!images.insert(image).second)
            continue;
        // When the picture is already known, emplace changes nothing and `at` points to the
        // earlier entry, whose name completes the message.
        const auto [at, added] = byPicture.emplace(frame(image), name);
        EXPECT_TRUE(added) << name << " looks like " << at->second;
    }
    // Guards against an empty pass: if orders.ini were missing or few orders named images, the
    // loop above would find nothing to object to.
    EXPECT_GT(byPicture.size(), 40u);
}

TEST_F(InterfaceContentTest, EveryHudLayoutPlacesItsBoxesOnItsOwnFullScreenPicture) {
    const auto ini = ReadIni(ReadVfsFile("DATA\\layout.ini"));
    struct TLayoutCase {
        const char* section;
        // `style` is the number the section's "layout" key must hold; width and height are the
        // size its picture must have.
        int style, width, height;
        TBox orders; // the orders panel's grid by layout and width
    };
    // The wider screens keep the panel at its edge. From 800 x 600 to 1024 x 768 the bottom panel
    // moves down by 168, from 465 to 633, and the right panel moves across by 224, from 668 to
    // 892. The left panel stays where it is.
    const TLayoutCase cases[] = {
        {"LAYOUT800H", 1, 800, 600, {401, 465, 241, 123}},
        {"LAYOUT800L", 2, 800, 600, {16, 332, 116, 224}},
        {"LAYOUT800R", 3, 800, 600, {668, 332, 116, 224}},
        {"LAYOUT1024H", 1, 1024, 768, {401, 633, 241, 123}},
        {"LAYOUT1024L", 2, 1024, 768, {16, 332, 116, 224}},
        {"LAYOUT1024R", 3, 1024, 768, {892, 332, 116, 224}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.section);
        // Stops before the at() below, which throws for a missing section.
        ASSERT_EQ(ini.count(c.section), 1u);
        const auto& s = ini.at(c.section);
        EXPECT_EQ(s.at("layout"), std::to_string(c.style));
        // The layout file gives only a file name, so the folder is put in front here, as it is for
        // the button pictures further down.
        const TBmp back(ReadVfsFile((std::string("IMAGES\\screens\\S_View\\") + s.at("image")).c_str()));
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        const TBox screen{0, 0, c.width, c.height};
        const TBox view = ParseBox(s.at("view"));
        EXPECT_TRUE(Inside(view, screen));
        // The playing view must stay clear of the orders grid, and the next check places that grid
        // inside the "mscr1" box. In LAYOUT800H this box must therefore reach at least x = 642 and
        // y = 588.
        EXPECT_FALSE(Overlap(view, c.orders));
        EXPECT_TRUE(Inside(c.orders, ParseBox(s.at("mscr1"))));
        EXPECT_TRUE(Inside(ParseBox(s.at("minimap")), ParseBox(s.at("mscr1"))));
        EXPECT_FALSE(Overlap(view, ParseBox(s.at("minimap"))));
        // Counters, clock and buttons lie on the screen outside the view,
        // and the button pictures hold two frames of their box.
        for (const char* key : {"resgold", "resstone", "reswood", "resfood", "poplimit", "clock",
                                "menubutton", "diplomacybutton", "chatbutton"}) {
            SCOPED_TRACE(key);
            const TBox box = ParseBox(s.at(key));
            EXPECT_TRUE(Inside(box, screen));
            EXPECT_FALSE(Overlap(box, view));
        }
        // Pairs the key that holds a button's box with the key that names its picture, so the two
        // can be compared for size.
        const std::pair<const char*, const char*> buttons[] = {
            {"menubutton", "menuimage"}, {"diplomacybutton", "diplomacyimage"}, {"chatbutton", "chatimage"}};
        for (const auto& [boxKey, imageKey] : buttons) {
            const TBox box = ParseBox(s.at(boxKey));
            const TBmp sheet(
                ReadVfsFile((std::string("IMAGES\\screens\\S_View\\") + s.at(imageKey)).c_str()));
            ASSERT_TRUE(sheet.ok) << imageKey;
            // The two frames stand side by side, so the sheet is twice as wide as the box but just
            // as high. A box resized without its picture fails here.
            EXPECT_EQ(sheet.width, 2 * box.w);
            EXPECT_EQ(sheet.height, box.h);
        }
        // The clock shows a square band of the day and night strip.
        const TBox clock = ParseBox(s.at("clock"));
        EXPECT_EQ(clock.w, clock.h);
        // Ties the clock's box to the strip's frame width. The picture table sets the strip at 20
        // pixels wide, in frames of 20 x 20, so the clock has to be 20 x 20 as well.
        EXPECT_EQ(clock.w, TBmp(ReadVfsFile("IMAGES\\screens\\s_view\\daynight.bmp")).width);
    }
}

TEST_F(InterfaceContentTest, EveryTextTheScreensReadIsThereInPlainPrintableEnglish) {
    const std::pair<const char*, const char*> keys[] = {
        {"mainscr", "single"},
        {"mainscr", "quit"},
        {"singlescr", "campaign"},
        {"singlescr", "back"},
        {"sp_setupmap", "t_diff_lvl"},
        {"sp_setupmap", "difflvl_2"},
        {"sp_setupmap", "race_3"},
        {"sp_setuprnd", "m_size_6"},
        {"sp_setuprnd", "m_type_5"},
        {"sp_choosemap", "t_description"},
        {"campaign", "t_emisdes"},
        {"mp_setupmap", "vcond_3"},
        {"mp_setupmap", "t_gslocations"},
        {"mp_setupmap", "t_disable"},
        {"mp_mplayer", "name_2"},
        {"mp_mplayer", "race_0"},
        {"mp_search", "net_title"},
        {"mp_search", "t_inform"},
        {"chooseai", "title"},
        {"chooseai", "default"},
        {"load", "type_2"},
        {"load", "t_load"},
        {"save", "t_save"},
        {"menu", "surr"},
        {"menu", "opti"},
        {"options", "t_we"},
        {"diplomacy", "tribute"},
        {"tribute", "send"},
        {"endgamedlg", "lose2"},
        {"notify", "under_attack"},
        {"notify", "upgraded"},
        {"msg", "load_objdefs"},
        {"msg", "net_join"},
        {"game_scr", "menu"},
        {"chat", "t_chat"},
        {"selview", "units"},
        {"wnd_quests", "none"},
        {"wnd_quests", "curquest"},
        {"general", "version"},
        {"general", "close"},
        {"general", "nomap"},
        {"err", "serverkick"},
        {"err", "rndmap"},
        {"defmsg", "nodecr"},
        {"viewmsg", "quicksaved"},
        {"viewmsg", "poplimit2"},
        {"viewmsg", "newquest"},
        {"viewmsg", "player_defeated"},
        {"viewmsg", "demo_end"},
        {"vm", "bookmark_set"},
        {"err", "sndinit"},
        {"err", "servercancel"},
        {"err", "gamefull"},
        {"err", "incorrectver"},
        {"orders_names", "gm_prop"},
        {"orders_names", "tr1_amount2"},
    };
    for (const auto& [section, key] : keys) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        // Asks through GetString and not through ReadIni, so what is tested is the lookup itself.
        // Any text that is not empty will do; the wording is left open.
        const std::string text = GetString(section, key, 0);
        EXPECT_FALSE(text.empty());
    }
    // Every character of every value is printable ASCII, which every font
    // has a glyph for.
    for (const char* file : {"LOCAL\\strings.ini", "LOCAL\\strings2.ini", "LOCAL\\Help.ini"}) {
        const std::string text = ReadVfsFile(file);
        // Without this a missing file would pass, since the loop below would have no lines to look
        // at.
        ASSERT_FALSE(text.empty()) << file;
        std::size_t line = 0;
        while (line < text.size()) {
            const std::size_t end = text.find('\n', line);
            const std::string l =
                text.substr(line, end == std::string::npos ? std::string::npos : end - line);
            // Only what follows the first equals sign is checked. Headers, and lines without an
            // equals sign, may hold other characters.
            const std::size_t eq = l.find('=');
            if (eq != std::string::npos)
                for (char ch : l.substr(eq + 1)) {
                    // Goes through unsigned char because plain char may be signed: the byte 0xE9
                    // would otherwise turn into -23 and not 233.
                    const int code = static_cast<unsigned char>(ch);
                    // The carriage return is let through because lines are cut at the newline
                    // only, so a file with CR LF endings leaves one at the end of each value. Tabs
                    // are refused.
                    EXPECT_TRUE(code == '\r' || (code >= 32 && code <= 126)) << file << ": " << l;
                }
            // Moves past the newline, or to the end of the text when there is none. Without the
            // second case end + 1 would wrap round to 0 and the loop would start again.
            line = end == std::string::npos ? text.size() : end + 1;
        }
    }
    for (const char* font :
         {"LOCAL\\FONTS\\Arial10_aa.fnt", "LOCAL\\FONTS\\Arial12B_aa.fnt", "LOCAL\\FONTS\\Arial14B_aa.fnt",
          "LOCAL\\FONTS\\cgb_22b.fnt", "LOCAL\\FONTS\\small.fnt"}) {
        const std::string bytes = ReadVfsFile(font);
        // Must come before the reads below, which reach as far as byte 306 + 126 = 432.
        ASSERT_GT(bytes.size(), 562u) << font;
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // The number of cells, read as a signed 16-bit value. A character has a glyph when the
        // byte at 306 plus its code is below this number.
        const int cells = std::int16_t(LoadLE16(b + 48));
        // Starts at 33, so the space is not asked for, and ends at 126, the last character the
        // texts may use.
        for (int code = 33; code <= 126; ++code)
            EXPECT_LT(b[306 + code], cells) << font << " has no glyph for " << char(code);
    }
}

TEST_F(InterfaceContentTest, HelpHasEveryControlsKeyOnce) {
    const std::string text = ReadVfsFile("LOCAL\\Help.ini");
    // The raw text is kept beside the parsed form, because parsing folds repeated keys into one
    // and the count at the end needs each line.
    const auto ini = ReadIni(text);
    ASSERT_EQ(ini.count("HELP"), 1u);
    // A sample written out here, so these keys stay demanded even if the list from
    // InterfaceHelpKeys() should lose them. The odd spellings are part of the keys and must match
    // letter for letter.
    for (const char* key :
         {"CH_ALLIES", "CM1_PLAYER_CIVILIVIZATION", "CN_ENTRY_MISSONS_DESCRIPTION", "D_SHARED UNIT CONTROL",
          "LG_SELECT_GAME", "MPC_CHAT_BOX_WRITE", "MPS_AMNIMALS", "MPS_DAY_NIGTH", "MP_IPX", "O_H_CURS",
          "RM_GUARDED_TOWN", "SG_SAVE_GAME", "SP_LOAD_GAME", "T_AMOUNT", "D_HELP"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(ini.at("HELP").count(key), 1u);
        EXPECT_FALSE(ini.at("HELP").at(key).empty());
    }
    // Every control's key has a sentence of its own, not one made from the
    // key's words (which are spelt as the controls name them).
    for (const std::string& key : InterfaceHelpKeys()) {
        SCOPED_TRACE(key);
        ASSERT_EQ(ini.at("HELP").count(key), 1u);
        const std::string help = ini.at("HELP").at(key);
        // Must stop the test on an empty text, because back() on an empty string is undefined.
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.back(), '.');
        // Mostly pieces of the misspelt keys in lower case, such as "nigth" from MPS_DAY_NIGTH.
        // Finding one would mean the sentence was put together from the key. The search minds
        // case, so only these exact spellings are caught.
        for (const char* word : {"civiliviz", "nigth", "amnimals", "decription", "missons", "Sets the"})
            EXPECT_EQ(help.find(word), std::string::npos) << help;
    }
    // No key twice: count the lines that start with each key.
    std::map<std::string, int> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline `end` is npos; the length is then far too large, and
        // substr cuts it down to the end of the text.
        const std::string line = text.substr(start, end - start);
        if (line.find('=') != std::string::npos) {
            // A key not met before starts at 0 and becomes 1 here. Its second line makes it 2,
            // which fails and prints that line.
            EXPECT_EQ(++seen[line.substr(0, line.find('='))], 1) << line;
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

TEST_F(InterfaceContentTest, BothCursorSetsHaveEveryCursorWithItsHotSpot) {
    // The definitions are loaded before any is looked up by name. A null result is what counts as
    // success here.
    ASSERT_EQ(LoadData(0x7FF), nullptr);
    for (const char* name : {"arrow", "pick", "attack", "guard", "patrol_ex", "harvest", "move", "repair",
                             "attacktype", "attackset", "useitem", "magicharm", "magicmodify"}) {
        // Two sets of thirteen names make 26 definitions, each looked up under its prefix and
        // name, such as "ch_arrow" and "cs_arrow".
        for (const char* set : {"ch_", "cs_"}) {
            const std::string def = std::string(set) + name;
            SCOPED_TRACE(def);
            const tagDrawDef* d = FindDrawDef(def.c_str());
            // Ends the test on a missing definition, since the checks below read through the
            // pointer.
            ASSERT_NE(d, nullptr);
            EXPECT_GE(d->hotX, 0);
            // The hot spot's column has to fall within 0 to 31, and its row may not go beyond 31.
            EXPECT_LT(d->hotX, 32);
            EXPECT_LT(d->hotY, 32);
        }
    }
    // The arrow points with its tip; the End-key marker runs 30 frames.
    EXPECT_EQ(FindDrawDef("cs_arrow")->hotX, 1);
    const tagDrawDef* marker = FindDrawDef("cursor");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->rows, 30);
    // The definition alone is not enough: the marker's picture file must be there too, with
    // something in it.
    EXPECT_FALSE(ReadVfsFile("IMAGES\\objects\\cursor.rle").empty());
}

// The length of a sound as the game's wave reader loads it, 0 when it fails.
std::uint32_t WaveLength(const std::string& path) {
    CWaveSound sound;
    // Only a return of exactly 1 counts as loaded. Every other result becomes length 0, which the
    // caller's minimum then reports as a failure.
    if (sound.Load(path.c_str(), 1u << 20, 1, 0, WAVE_WHOLE_LENGTH) != 1)
        return 0;
    return sound.GetLength();
}

TEST_F(InterfaceContentTest, SoundsSongsAndMoviesAreThereAndPlayable) {
    // Paths are collected first from the fixed names and from the taunts file, then all are loaded
    // in one loop, so every sound meets the same minimum length.
    std::vector<std::string> sounds;
    for (const char* n : {"attack", "bldgdone", "unitdone", "techdone", "upgrdone", "chat", "chat location"})
        sounds.push_back(std::string("sound\\notify\\") + n + ".wav");
    sounds.push_back("SOUND\\Gamble\\win.wav");
    sounds.push_back("SOUND\\Gamble\\lose.wav");
    // Every taunt names a sound that exists.
    const auto taunts = ReadIni(ReadVfsFile("DATA\\taunts.ini"));
    // The taunts are read from whatever single section the file has, through begin(), without
    // naming it. A second section with keys would make that choice unclear, so it fails here.
    ASSERT_EQ(taunts.size(), 1u);
    ASSERT_GE(taunts.begin()->second.size(), 6u);
    for (const auto& [key, value] : taunts.begin()->second) {
        // A value is a sound's file name, a slash and then more text. This makes sure the slash is
        // there before the name is cut off at it.
        ASSERT_NE(value.find(".wav/"), std::string::npos) << key;
        // Keeps what stands before the first slash: "hello.wav/Hello" would give
        // SOUND\Taunts\hello.wav.
        sounds.push_back("SOUND\\Taunts\\" + value.substr(0, value.find('/')));
    }
    for (const std::string& s : sounds)
        EXPECT_GT(WaveLength(s), 1000u) << s;

    // The numbered songs that quor.ini names, the intro and the outro: each a
    // standard MIDI file the game's player accepts, no two alike.
    std::ifstream configFile(CStarterContent::Path("quor.ini"), std::ios::binary);
    // quor.ini is opened by its path on the host and not through the game's file system. If it
    // cannot be opened the text is empty, and the next assertion fails on the missing section.
    const auto config =
        ReadIni(std::string(std::istreambuf_iterator<char>(configFile), std::istreambuf_iterator<char>()));
    ASSERT_EQ(config.count("SOUND"), 1u);
    const int first = std::stoi(config.at("SOUND").at("STARTSONG")),
              last = std::stoi(config.at("SOUND").at("ENDSONG"));
    // Both ends belong to the range, hence the + 1: songs 1 to 5 make 5 - 1 + 1 = 5, the fewest
    // allowed.
    EXPECT_GE(last - first + 1, 5);
    // Holds the full contents of the song files, so two files with the same bytes count once,
    // whatever their names.
    std::set<std::string> songs;
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(std::to_string(i));
    names.push_back("intro");
    names.push_back("outro");
    for (const std::string& n : names) {
        const std::string path = "MUSIC\\" + n + ".mid";
        EXPECT_EQ(QuorCheckMidi(path.c_str()), 1) << path;
        songs.insert(ReadVfsFile(path.c_str()));
    }
    // With five numbered songs plus the intro and the outro there must be seven different
    // contents. One file copied under a second name would leave six.
    EXPECT_EQ(songs.size(), names.size());

    // The movies: video and sound, the picture size and frame count they say.
    for (const char* movie : {"MOVIES\\rovo.ddv", "MOVIES\\zyk.ddv", "MOVIES\\quor.ddv"}) {
        SCOPED_TRACE(movie);
        const std::string bytes = ReadVfsFile(movie);
        // The 4 is for the magic number in front of the headers. This has to hold before the fixed
        // offsets below are read.
        ASSERT_GT(bytes.size(), 4 + kDdvFileHeaderSize + kDdvVideoHeaderSize + kDdvAudioHeaderSize);
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(LoadLE32(b), kDdvMagic);
        EXPECT_EQ(LoadLE32(b + 4), kDdvVersion);
        // Compared as a whole and not bit by bit, so both flags must be set and no others.
        EXPECT_EQ(LoadLE32(b + 8), kDdvFlagVideo | kDdvFlagAudio);
        // The value at 16 is the number of frames and the one at 12 the frames per second, so a
        // movie at 15 a second needs 30 frames or more.
        EXPECT_GE(LoadLE32(b + 16), 2 * LoadLE32(b + 12)); // at least two seconds
        // The video header begins at byte 20, with the width 4 bytes into it and the height 8;
        // each movie must be 320 x 240.
        EXPECT_EQ(LoadLE32(b + 20 + 4), 320u);
        EXPECT_EQ(LoadLE32(b + 20 + 8), 240u);
        // Tests just the one bit and leaves the others in this field free, unlike the file flags
        // above.
        EXPECT_EQ(LoadLE32(b + 44) & kDdvAudioSixteenBit, kDdvAudioSixteenBit);
    }
}

} // namespace

namespace {

TEST(ContentTreeTest, AFolderNamedAgainInAnotherCaseIsTheFolderMadeFirst) {
    CTempFolder folder;
    // The tree writes below the temporary folder, so the results can be looked at directly on the
    // host's disk.
    CContentTree tree(folder.Path().string());
    ASSERT_TRUE(tree.WriteText("IMAGES\\screens\\D_Menu\\a.txt", "a"));
    // The same two folders in other letter case. The tree must find the ones made by the line
    // before, so the order of these writes matters: the first spelling is the one that stays.
    ASSERT_TRUE(tree.WriteText("IMAGES\\SCREENS\\d_menu\\b.txt", "b"));
    // Mixes both kinds of slash and a new spelling of the upper folders. Only "Common" is new, so
    // it alone is created, and with the case given here.
    ASSERT_TRUE(tree.WriteText("images/Screens/Common\\c.txt", "c"));
    // The second file is looked for under the first call's spelling. On a host that tells case
    // apart, it is found only if the tree reused the folder.
    EXPECT_TRUE(std::filesystem::exists(folder.Dir() + "IMAGES/screens/D_Menu/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder.Dir() + "IMAGES/screens/Common/c.txt"));
    // Counts the folders directly under IMAGES. A host that tells case apart would show "screens",
    // "SCREENS" and "Screens" as three if the names had not been brought together.
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Dir() + "IMAGES"))
        folders += entry.is_directory();
    EXPECT_EQ(folders, 1);
    // The file name keeps its own spelling.
    EXPECT_EQ(tree.HostPath("DATA\\Keys.ini"), tree.Root() + "DATA/Keys.ini");
}

} // namespace
