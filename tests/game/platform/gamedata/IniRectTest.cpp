/*
 * Checks how ReadIniRect turns an ini value of left, top, width and height into a rectangle with
 * inclusive edges. The tests store values in a CHashIni, preset the rectangle and compare edges
 * and result code, which shows how far the reading got before it stopped.
 */
#include "game/platform/gamedata/IniRect.h"

#include "engine/files/HashIni.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// This is 21845, which no case here produces, so an edge that still holds it was not written.
constexpr std::int16_t kUntouched = 0x5555;

// Right is left + width - 1 and bottom is top + height - 1: 10 + 100 - 1 = 109 and 20 + 50 - 1 =
// 69, while a zero size ends one before its start. Text without a number reads as 0. 70000 keeps
// 70000 - 65536 = 4464, and 32767 + 3 - 1 = 32769 wraps to -32767.
TEST(IniRectTest, ReadsFourNumbersAndKeepsWhatWasReadBeforeAMissingComma) {
    struct Case {
        const char* value;
        TError result;
        std::int16_t left, top, right, bottom;
    } cases[] = {
        {"10, 20, 100, 50", nullptr, 10, 20, 109, 69},
        {"10,20,100", ERR_INVALIDFORMAT, 10, 20, 109, kUntouched},
        {"  -5 px, 7;x,1,1", nullptr, -5, 7, -5, 7},
        {"\t3,\t4,\t5,\t6 and more, 7", nullptr, 3, 4, 7, 9},
        {"+8, -2, 0, 0", nullptr, 8, -2, 7, -3},
        {"12", ERR_INVALIDFORMAT, 12, kUntouched, kUntouched, kUntouched},
        {"12 34", ERR_INVALIDFORMAT, 12, kUntouched, kUntouched, kUntouched},
        {"1, 2", ERR_INVALIDFORMAT, 1, 2, kUntouched, kUntouched},
        {"", ERR_INVALIDFORMAT, 0, kUntouched, kUntouched, kUntouched},
        {"x, y, w, h", nullptr, 0, 0, -1, -1},
        {"1, 2, 3, ", nullptr, 1, 2, 3, 1},
        // Numbers keep their low 16 bits, and so do the edges made from them.
        {"70000, 32767, 2, 3", nullptr, 4464, 32767, 4465, -32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        CHashIni ini;
        ASSERT_EQ(ini.Set("layout", "box", c.value), nullptr);
        TRect rect{kUntouched, kUntouched, kUntouched, kUntouched};
        EXPECT_EQ(ReadIniRect(&ini, "layout", "box", &rect), c.result);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.right, c.right);
        EXPECT_EQ(rect.bottom, c.bottom);
    }
}

TEST(IniRectTest, ReadErrorsComeBackWithTheRectangleUntouched) {
    CHashIni ini;
    ASSERT_EQ(ini.Set("layout", "box", "1, 2, 3, 4"), nullptr);
    // Unlike a missing comma, a failed lookup must store nothing.
    TRect rect{kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(ReadIniRect(&ini, "layout", "missing", &rect), ERR_NOTFOUND);
    EXPECT_EQ(ReadIniRect(&ini, "nowhere", "box", &rect), ERR_NOTFOUND);
    EXPECT_EQ(rect.left, kUntouched);
    EXPECT_EQ(rect.bottom, kUntouched);
    EXPECT_EQ(ReadIniRect(nullptr, "layout", "box", &rect), ERR_BADPARAMS);
    EXPECT_EQ(ReadIniRect(&ini, "layout", "box", nullptr), ERR_BADPARAMS);
}

TEST(IniRectTest, ALongValueIsReadUpToTheBufferOnly) {
    CHashIni ini;
    // The four numbers fit the buffer: the rest of the value is never looked at.
    std::string fits = "1, 2, 3, 4" + std::string(400, ' ') + ", 9";
    ASSERT_EQ(ini.Set("layout", "fits", fits.c_str()), nullptr);
    TRect rect{};
    EXPECT_EQ(ReadIniRect(&ini, "layout", "fits", &rect), nullptr);
    EXPECT_EQ(rect.bottom, 5);
    // A comma beyond the buffer is not found.
    std::string late = "1, 2," + std::string(200, ' ') + "3, 4";
    // The third comma sits at offset 206, behind 200 blanks. The width is stored before the search
    // for that comma fails, so right becomes 1 + 0 - 1 = 0 while bottom keeps the marker.
    ASSERT_EQ(ini.Set("layout", "late", late.c_str()), nullptr);
    rect = TRect{kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(ReadIniRect(&ini, "layout", "late", &rect), ERR_INVALIDFORMAT);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 0); // the width read as 0 from the blanks
    EXPECT_EQ(rect.bottom, kUntouched);
}

} // namespace
