// The desktop integration's install step and the thin platform operations
// beside it. Everything is written below a temporary folder.
#include "game/session/ShellIntegration.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShellIntegration : public ::testing::Test {
protected:
    CTempFolder home;
    TDesktopFolders folders{home.Dir() + "data", home.Dir() + "config"};
    std::filesystem::path Data(const std::string& relative) const { return home.Path() / "data" / relative; }
};

TEST_F(ShellIntegration, RegistersTheFourKindsWithPlayFirstAndEditForMaps) {
    ASSERT_TRUE(RegisterFileTypes("/opt/My Games/quor", folders));
    const std::string map = ReadWhole(Data("mime/packages/QuorMap.xml"));
    EXPECT_NE(map.find("<mime-type type=\"application/x-quor-map\">"), std::string::npos) << map;
    EXPECT_NE(map.find("<glob pattern=\"*.wmp\"/>"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorCampaign.xml")).find("*.wcm"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorSave.xml")).find("*.wsv"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorDemo.xml")).find("*.wdm"), std::string::npos);

    const std::string play = ReadWhole(Data("applications/quor-QuorMap-Play.desktop"));
    EXPECT_NE(play.find("Exec=\"/opt/My Games/quor/quor\" %f\n"), std::string::npos) << play;
    EXPECT_NE(play.find("MimeType=application/x-quor-map;\n"), std::string::npos);
    const std::string edit = ReadWhole(Data("applications/QuorEdit-QuorMap-Edit.desktop"));
    EXPECT_NE(edit.find("Exec=\"/opt/My Games/quor/QuorEdit\" %f\n"), std::string::npos) << edit;

    // Play is the default action of every kind, Edit of none.
    const std::string defaults = ReadWhole(home.Path() / "config" / "mimeapps.list");
    EXPECT_EQ(defaults, "[Default Applications]\n"
                        "application/x-quor-map=quor-QuorMap-Play.desktop\n"
                        "application/x-quor-save=quor-QuorSave-Play.desktop\n"
                        "application/x-quor-demo=quor-QuorDemo-Play.desktop\n"
                        "application/x-quor-campaign=quor-QuorCampaign-Play.desktop\n");
    EXPECT_EQ(ReadWhole(Data("icons/hicolor/32x32/apps/quor.xpm")).rfind("/* XPM */", 0), 0u);
}

TEST_F(ShellIntegration, RegisteringTwiceChangesNothingAndKeepsOtherDefaults) {
    home.Write("config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop\n\n"
                                       "[Default Applications]\ntext/plain=editor.desktop\n"
                                       "application/x-quor-save=old.desktop\n");
    ASSERT_TRUE(RegisterFileTypes("/games/quor/", folders));
    std::map<std::string, std::string> first;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.is_regular_file())
            first[entry.path().string()] = ReadWhole(entry.path());
    ASSERT_TRUE(RegisterFileTypes("/games/quor/", folders));
    std::map<std::string, std::string> second;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.is_regular_file())
            second[entry.path().string()] = ReadWhole(entry.path());
    EXPECT_EQ(first, second);

    const std::string defaults = ReadWhole(home.Path() / "config" / "mimeapps.list");
    EXPECT_EQ(defaults.rfind("[Added Associations]\ntext/plain=editor.desktop\n\n"
                             "[Default Applications]\ntext/plain=editor.desktop\n"
                             "application/x-quor-save=quor-QuorSave-Play.desktop\n",
                             0),
              0u)
        << defaults;
    EXPECT_EQ(defaults.find("old.desktop"), std::string::npos);
}

TEST_F(ShellIntegration, WithoutAFolderNothingIsWritten) {
    EXPECT_FALSE(RegisterFileTypes("/games/quor", TDesktopFolders{}));
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

TEST_F(ShellIntegration, SaveFileTimeIsAFileTimeOrZero) {
    home.Write("SAVE/Slot1.wsv", "saved");
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(home.Path() / "SAVE" / "Slot1.wsv", when);
    const std::uint64_t time = GetSaveFileTimeIn(home.Dir().c_str(), "slot1.WSV");
    const auto since1970 = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::file_clock::to_sys(when).time_since_epoch())
                               .count();
    EXPECT_EQ(time / 10000000, std::uint64_t(since1970) + 11644473600ull);
    EXPECT_EQ(GetSaveFileTimeIn(home.Dir().c_str(), "missing.wsv"), 0u);
    EXPECT_EQ(IsDirectory((home.Dir() + "SAVE").c_str()), 1);
    EXPECT_EQ(IsDirectory((home.Dir() + "SAVE/Slot1.wsv").c_str()), 0);
}

} // namespace
