/*
 * Tests the number helpers on their own and the ini file helpers against real files in a temporary
 * folder. The file tests share a fixture that sets up the root table and then the disk service,
 * and takes them down in reverse. What a missing file leads to depends on the caller: an error
 * code if there is a place for it, else a call to the handler, else an exception.
 */
#include "engine/core/FatalError.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(IniHelpersTest, ParseIntListReadsCommaSeparatedItems) {
    // An empty item before a comma counts and gives 0, so ",,5" returns 3, and empty text returns
    // 1. Nothing after a last comma is no item: "1,2," returns 2. Parsing ends after n items, and
    // 12x gives 12.
    struct {
        const char* text;
        int n;
        int result;
        std::vector<std::int32_t> values;
    } cases[] = {
        {"255,255,255", 3, 3, {255, 255, 255}}, {"", 3, 1, {0, 0, 0}},        {",,5", 3, 3, {0, 0, 5}},
        {"  7, -8,+9", 3, 3, {7, -8, 9}},       {"1,2,3,4", 3, 3, {1, 2, 3}}, {"1,2,", 4, 2, {1, 2, 0, 0}},
        {"1,2,  ", 4, 2, {1, 2, 0, 0}},         {"12x,3", 2, 2, {12, 3}},     {"4", 1, 1, {4}},
    };
    for (const auto& c : cases) {
        // Filled with 77 so that the slots past the last item are seen to be set to 0.
        std::vector<std::int32_t> values(c.n, 77);
        EXPECT_EQ(ParseIntList(c.text, values.data(), c.n), c.result) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
    EXPECT_EQ(ParseIntList("1", nullptr, 3), 0);
}

TEST(IniHelpersTest, LongToStringWritesDecimal) {
    // Twelve bytes just hold the 11 characters of -2147483648 and the terminator.
    char buffer[12];
    EXPECT_STREQ(LongToString(0, buffer), "0");
    EXPECT_STREQ(LongToString(-2147483647 - 1, buffer), "-2147483648");
    EXPECT_EQ(LongToString(42, buffer), buffer);
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
    }
    void TearDown() override {
        // A handler left set would outlive the test and keep a later one from seeing the
        // exception.
        SetMissingFileHandler(nullptr);
        DoneDiskService();
        DoneRootTable();
    }
    CTempFolder tmp;
};

// The handler lambda captures nothing, so it hands the names over through this global.
std::vector<std::string> g_missing;

TEST_F(IniFileTest, OpenIniFileLoadsOrReportsTheMissingFile) {
    tmp.Write("Local/Strings.ini", "[Menu]\r\nfirst = First time ; shown once\r\n");
    std::unique_ptr<CHashIni> ini(OpenIniFile((tmp.Dir() + "LOCAL\\strings.INI").c_str(), nullptr));
    ASSERT_TRUE(ini);
    EXPECT_STREQ(ini->Get("menu", "FIRST"), "First time");

    TError err = nullptr;
    EXPECT_EQ(OpenIniFile((tmp.Dir() + "none.ini").c_str(), &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILENOTFOUND);
    g_missing.clear();
    SetMissingFileHandler([](const char* name) { g_missing.emplace_back(name); });
    const std::string missing = tmp.Dir() + "none.ini";
    EXPECT_EQ(OpenIniFile(missing.c_str(), nullptr), nullptr);
    EXPECT_EQ(g_missing, std::vector<std::string>{missing});
    SetMissingFileHandler(nullptr);
    EXPECT_THROW(OpenIniFile(missing.c_str(), nullptr), CFatalError);
}

TEST_F(IniFileTest, SaveWritesTheFileByteExactAndLoadReadsItBack) {
    tmp.Write("quor.ini", "junk before\n[Player]\nName = Ann ;who\n;keep me\n\n[SETUP]\nSpeed=3\n");
    CHashIni ini;
    const std::string path = tmp.Dir() + "QUOR.INI";
    ASSERT_EQ(ini.Load(path.c_str()), nullptr);
    // The section is found as SETUP and keeps that spelling, while MUSIC is new and goes to the
    // end.
    ini.Set("Setup", "Speed", static_cast<std::int32_t>(4));
    ini.Set("MUSIC", "Volume", "80");
    ASSERT_EQ(ini.Save(path.c_str()), nullptr);
    const std::string expected =
        "[Player]\r\nName=Ann ;who\r\n;keep me\r\n\r\n[SETUP]\r\nSpeed=4\r\n\r\n[MUSIC]\r\nVolume=80\r\n\r\n";
    EXPECT_EQ(tmp.Read("quor.ini"), expected);
    CHashIni back;
    ASSERT_EQ(back.Load(path.c_str()), nullptr);
    ASSERT_EQ(back.Save((tmp.Dir() + "copy.ini").c_str()), nullptr);
    EXPECT_EQ(tmp.Read("copy.ini"), expected);
    EXPECT_EQ(back.Load((tmp.Dir() + "gone.ini").c_str()), ERR_FILE_FILENOTFOUND);
    EXPECT_EQ(back.Save((tmp.Dir() + "no\\dir\\x.ini").c_str()), ERR_FILE_PATHNOTFOUND);
}

} // namespace
