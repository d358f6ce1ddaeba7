/*
 * Checks the colour tables that are built from the master palette: player colours, standard
 * colours, per-player colour maps and the entries kept for terrain. A test writes its files into a
 * program folder, starts the folder and only then calls QuorInitColors, which reads the palette.
 * The lookups are global functions, so TearDown releases the tables between tests. A second test
 * covers a start without the palette file.
 */
#include "gamedata/Colors.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An 8-bit 4 x 1 bitmap whose palette entry i is 0x00iiii + marks at the
// last colour of each player band.
std::string PaletteBmp() {
    ByteWriter w;
    w.Raw("BM", 2);
    // File size: a 14-byte file header, a 40-byte info header, 256 palette entries of 4 bytes and
    // one 4-byte pixel row, 1082 in all. The pixels start at 1078.
    w.U32(14 + 40 + 1024 + 4);
    w.U32(0);
    w.U32(14 + 40 + 1024);
    w.U32(40);
    w.U32(4);
    w.U32(1);
    w.U16(1);
    w.U16(8);
    w.U32(0);
    w.U32(4);
    w.U32(0);
    w.U32(0);
    w.U32(256);
    w.U32(0);
    for (int i = 0; i < 256; ++i) {
        std::uint32_t rgb = std::uint32_t(i) << 16 | std::uint32_t(i) << 8 | std::uint32_t(i);
        // Entries 127, 143 and so on up to 239 get the player number as red and 0xAB as blue:
        // entry 159 gives (159 - 127) / 16 + 1 = 3, so 0x0300AB.
        if (i >= 127 && i <= 239 && (i - 127) % 16 == 0)
            rgb = 0x010000u * std::uint32_t((i - 127) / 16 + 1) | 0x0000AB;
        w.U32(rgb);
    }
    w.Zeros(4);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// Packs a colour as 0xRRGGBB, so that it can be compared with plain hex literals.
DWORD AsDword(tagRGB c) {
    return DWORD(c.blue) | DWORD(c.green) << 8 | DWORD(c.red) << 16;
}

class ColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenKind(6);
        folder.Write("quor.ini", "[ROOTS]\r\n");
    }
    void TearDown() override { QuorDoneColors(); }
    CProgramFolder folder;
};

TEST_F(ColorsTest, PlayerColoursComeFromTheMasterPalette) {
    folder.Write("IMAGES/palette.bmp", PaletteBmp());
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(QuorInitColors(), 1);
    ASSERT_NE(GetMasterPalette(), nullptr);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(AsDword(QuorGetPlayerRGB(n)), 0x010000u * DWORD(n) | 0xABu) << n;
    // Player numbers outside 1 to 8 get grey, the same as standard colour 18.
    EXPECT_EQ(AsDword(QuorGetPlayerRGB(0)), 0x808080u);
    EXPECT_EQ(AsDword(QuorGetPlayerRGB(9)), 0x808080u);
    EXPECT_EQ(QuorGetPlayerColor(0), QuorGetColor(18));
    EXPECT_EQ(QuorGetPlayerColor(9), QuorGetColor(18));
    EXPECT_EQ(AsDword(QuorGetRGB(1)), 0x780064u);
    EXPECT_EQ(AsDword(QuorGetRGB(39)), 0xFF8000u);
    EXPECT_EQ(AsDword(QuorGetRGB(40)), 0u);
    EXPECT_EQ(QuorGetColor(99), QuorGetColor(15));
    EXPECT_EQ(QuorGetColor(11), 0xFFFFu); // white in 5-6-5
    EXPECT_EQ(QuorGetColor(12), 0xF800u); // red in 5-6-5

    const TGameDataServices& services = GetGameDataServices();
    ASSERT_NE(services.getColorMap, nullptr);
    EXPECT_EQ(services.getColorMap(3), QuorGetColorMap(3));
    EXPECT_EQ(services.getMasterPalette(), GetMasterPalette());
    DWORD first = 0, count = 0;
    services.getReservedColors(&first, &count);
    // 112 to 239 are the eight player bands of 16 colours each.
    EXPECT_EQ(first, 112u);
    EXPECT_EQ(count, 128u);

    EXPECT_EQ(QuorGetColorMap(0), nullptr);
    EXPECT_EQ(QuorGetColorMap(9), nullptr);
    for (int n = 1; n <= 8; ++n) {
        const BYTE* map = QuorGetColorMap(n);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map[17], 17);
        EXPECT_EQ(map[239], 239);
        // Only the top 16 indices are moved, into the player's own band: for player 3, 240 becomes
        // 144 and 255 becomes 159, while 239 and below stay as they are.
        EXPECT_EQ(map[240], 16 * n + 96); // player 1: 112-127, player 8: 224-239
        EXPECT_EQ(map[255], 16 * n + 111);
    }

    // Terrain colours live after the standard ones and never answer QuorGetColor.
    SetColorEntry(117, 0x00FF00);
    EXPECT_EQ(GetColorEntryRGB(117), 0x00FF00u);
    EXPECT_EQ(GetColorEntryDevice(117), 0x07E0u);
    EXPECT_EQ(QuorGetColor(117), QuorGetColor(15));
    SetColorEntry(119, 0x123456); // beyond the table: ignored
    EXPECT_EQ(GetColorEntryRGB(119), GetColorEntryRGB(15));
}

// With no handler the missing file throws. With a handler that returns, start-up goes on and the
// built-in player colours remain.
TEST_F(ColorsTest, MissingPaletteIsAMissingDataFile) {
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_THROW(QuorInitColors(), CFatalError);
    SetMissingFileHandler([](const char*) {});
    EXPECT_EQ(QuorInitColors(), 1);
    // Removed before the last check so that the handler does not carry over into other tests.
    SetMissingFileHandler(nullptr);
    EXPECT_EQ(AsDword(QuorGetPlayerRGB(1)), 0xFF0000u); // the default stays
}

} // namespace
