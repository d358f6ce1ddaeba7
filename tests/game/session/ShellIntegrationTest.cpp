// The desktop integration's install step and the thin platform operations
// beside it. Everything is written below a temporary folder.
#include "game/session/ShellIntegration.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, not an error. A check that some text is
// absent therefore proves something only beside one that finds text in the same file.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two separate temporary folders keep the installed files apart from the programs they start, so a
// test can look at everything below home without meeting the programs.
class ShellIntegration : public ::testing::Test {
protected:
    CTempFolder home;
    CTempFolder games;
    // Members are initialised in the order they are declared, so home has to stand above this
    // line. The plain concatenation relies on Dir() ending with a separator.
    TDesktopFolders folders{home.Dir() + "data", home.Dir() + "config"};
    std::filesystem::path Data(const std::string& relative) const { return home.Path() / "data" / relative; }
    // A program folder holding the given programs.
    std::string Programs(std::initializer_list<const char*> programs) const {
        // Programs add up within one test: a later call with fewer names removes nothing, so a
        // test that wants a program gone deletes the file itself. The blank in the folder name
        // makes the Exec checks cover quoting.
        for (const char* program : programs)
            games.Write(std::string("My Games/") + program, "#!/bin/sh\n");
        return games.Dir() + "My Games";
    }
    // A snapshot of path and content, so comparing two of them finds added, removed and changed
    // files alike. Directories are skipped, and an empty folder left behind makes no difference.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), home.Path()).string()] =
                    ReadWhole(entry.path());
        return files;
    }
};

TEST_F(ShellIntegration, RegistersTheFourKindsWithPlayFirstAndEditForMaps) {
    const std::string folder = Programs({"quor", "QuorEdit"});
    ASSERT_TRUE(RegisterFileTypes(folder, folders));
    const std::string map = ReadWhole(Data("mime/packages/QuorMap.xml"));
    EXPECT_NE(map.find("<mime-type type=\"application/x-quor-map\">"), std::string::npos) << map;
    EXPECT_NE(map.find("<glob pattern=\"*.wmp\"/>"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorCampaign.xml")).find("*.wcm"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorSave.xml")).find("*.wsv"), std::string::npos);
    EXPECT_NE(ReadWhole(Data("mime/packages/QuorDemo.xml")).find("*.wdm"), std::string::npos);

    const std::string play = ReadWhole(Data("applications/quor-QuorMap-Play.desktop"));
    // The program's path is quoted because it holds a blank, while %f stays outside the quotes,
    // where the desktop replaces it with the opened file.
    EXPECT_NE(play.find("Exec=\"" + folder + "/quor\" %f\n"), std::string::npos) << play;
    EXPECT_NE(play.find("MimeType=application/x-quor-map;\n"), std::string::npos);
    const std::string edit = ReadWhole(Data("applications/QuorEdit-QuorMap-Edit.desktop"));
    EXPECT_NE(edit.find("Exec=\"" + folder + "/QuorEdit\" %f\n"), std::string::npos) << edit;
    // The game itself is in the desktop's menu, with every kind it plays.
    const std::string menu = ReadWhole(Data("applications/quor.desktop"));
    EXPECT_NE(menu.find("Exec=\"" + folder + "/quor\" %f\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Categories=Game;StrategyGame;\n"), std::string::npos);
    EXPECT_NE(menu.find("MimeType=application/x-quor-map;application/x-quor-save;application/x-quor-demo;"
                        "application/x-quor-campaign;\n"),
              std::string::npos)
        << menu;
    EXPECT_EQ(menu.find("NoDisplay"), std::string::npos);

    // Play is the default action of every kind, Edit of none.
    const std::string defaults = ReadWhole(home.Path() / "config" / "mimeapps.list");
    // Compared as a whole, so a default for the editor, a repeated line or a further section would
    // fail here too.
    EXPECT_EQ(defaults, "[Default Applications]\n"
                        "application/x-quor-map=quor-QuorMap-Play.desktop\n"
                        "application/x-quor-save=quor-QuorSave-Play.desktop\n"
                        "application/x-quor-demo=quor-QuorDemo-Play.desktop\n"
                        "application/x-quor-campaign=quor-QuorCampaign-Play.desktop\n");
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(ReadWhole(Data("icons/hicolor/32x32/apps/quor.xpm")).rfind("/* XPM */", 0), 0u);
}

TEST_F(ShellIntegration, RegisteringTwiceChangesNothingAndKeepsOtherDefaults) {
    // The list starts with a section of its own kind, a default of another program and an outdated
    // default for saves. Only the last may change.
    home.Write("config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop\n\n"
                                       "[Default Applications]\ntext/plain=editor.desktop\n"
                                       "application/x-quor-save=old.desktop\n");
    // The trailing slash is deliberate: the other tests pass the folder without one, and both
    // forms have to be accepted.
    const std::string folder = Programs({"quor"}) + "/";
    ASSERT_TRUE(RegisterFileTypes(folder, folders));
    const std::map<std::string, std::string> first = Files();
    ASSERT_TRUE(RegisterFileTypes(folder, folders));
    // Covers the whole tree, so a second run may neither append a default again nor write a file
    // differently.
    EXPECT_EQ(first, Files());

    const std::string defaults = ReadWhole(home.Path() / "config" / "mimeapps.list");
    // The save line has to be replaced where it stood, right after the text/plain line. Being a
    // prefix test, this leaves open what follows for the other kinds.
    EXPECT_EQ(defaults.rfind("[Added Associations]\ntext/plain=editor.desktop\n\n"
                             "[Default Applications]\ntext/plain=editor.desktop\n"
                             "application/x-quor-save=quor-QuorSave-Play.desktop\n",
                             0),
              0u)
        << defaults;
    EXPECT_EQ(defaults.find("old.desktop"), std::string::npos);
}

TEST_F(ShellIntegration, WithoutAFolderNothingIsWritten) {
    // The program folder is valid here, so the refusal can come only from the default-constructed
    // desktop folders.
    EXPECT_FALSE(RegisterFileTypes(Programs({"quor"}), TDesktopFolders{}));
    EXPECT_FALSE(UnregisterFileTypes(TDesktopFolders{}));
    // The program was written below games, not home, so home has to be completely empty.
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

// Only programs that lie in the folder carry an action: without the map
// editor maps are played, not edited, and an Edit entry of an earlier
// install is taken out.
TEST_F(ShellIntegration, AProgramThatIsNotThereGetsNoAction) {
    const std::string withEditor = Programs({"quor", "QuorEdit"});
    ASSERT_TRUE(RegisterFileTypes(withEditor, folders));
    ASSERT_TRUE(std::filesystem::exists(Data("applications/QuorEdit-QuorMap-Edit.desktop")));
    // Only the program goes; its entry from the first install is still there, and the second
    // registration has to delete it.
    std::filesystem::remove(games.Path() / "My Games" / "QuorEdit");
    ASSERT_TRUE(RegisterFileTypes(withEditor, folders));
    EXPECT_FALSE(std::filesystem::exists(Data("applications/QuorEdit-QuorMap-Edit.desktop")));
    EXPECT_TRUE(std::filesystem::exists(Data("applications/quor-QuorMap-Play.desktop")));
    // Looks into the text of each remaining file, since a MIME package or the defaults list could
    // still name the editor after its entry is gone.
    for (const auto& [name, text] : Files())
        EXPECT_EQ(text.find("QuorEdit"), std::string::npos) << name;
}

// Uninstalling removes every file the install wrote and its default
// applications, and keeps what others wrote.
TEST_F(ShellIntegration, UninstallingRemovesWhatTheInstallWrote) {
    home.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    home.Write("data/applications/editor.desktop", "[Desktop Entry]\n");
    // Taken with the foreign files in place, so the comparison at the end also demands that the
    // defaults list returns to exactly its earlier text.
    const std::map<std::string, std::string> before = Files();
    ASSERT_TRUE(RegisterFileTypes(Programs({"quor", "QuorEdit"}), folders));
    // At least six new files are required, otherwise the final comparison would also pass for an
    // install that wrote nothing.
    ASSERT_GT(Files().size(), before.size() + 5);
    ASSERT_TRUE(UnregisterFileTypes(folders));
    EXPECT_EQ(Files(), before);
    // Removing twice finds nothing to remove and is no failure.
    EXPECT_TRUE(UnregisterFileTypes(folders));
}

// The install step of the command line reports a refresh of the desktop's
// caches that cannot run, and ends with a failure status.
TEST_F(ShellIntegration, TheInstallStepReportsAToolItCannotRun) {
    // An unset variable and one set to an empty text are different states, so the flag is kept
    // beside the value.
    struct TSaved {
        std::string name;
        std::string value;
        bool set;
    };
    std::vector<TSaved> saved;
    // The values are copied before the first setenv, because a pointer from getenv may not stay
    // valid once the environment changes.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "PATH"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    // With PATH naming only this empty folder, neither cache tool can be found, whatever the
    // machine has installed.
    CTempFolder emptyPath;
    setenv("XDG_DATA_HOME", folders.dataHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folders.configHome.c_str(), 1);
    setenv("PATH", emptyPath.Dir().c_str(), 1);
    // GetCapturedStderr ends a capture, so install and uninstall each start their own. The results
    // are kept in locals and checked once the environment is restored.
    testing::internal::CaptureStderr();
    const int installed = InstallDesktopIntegration(Programs({"quor"}));
    const std::string installErr = testing::internal::GetCapturedStderr();
    // Has to be looked at before the uninstall, which deletes this entry.
    const bool menuEntryWritten = std::filesystem::exists(Data("applications/quor.desktop"));
    testing::internal::CaptureStderr();
    const int removed = UninstallDesktopIntegration(Programs({"quor"}));
    const std::string removeErr = testing::internal::GetCapturedStderr();
    for (const TSaved& s : saved) {
        if (s.set)
            setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
    // The status is 1 although the files were written: a failed refresh is reported but does not
    // undo the install.
    EXPECT_EQ(installed, 1);
    EXPECT_NE(installErr.find("update-desktop-database could not be run"), std::string::npos) << installErr;
    EXPECT_NE(installErr.find("update-mime-database could not be run"), std::string::npos) << installErr;
    EXPECT_TRUE(menuEntryWritten);
    EXPECT_EQ(removed, 1);
    EXPECT_NE(removeErr.find("update-desktop-database could not be run"), std::string::npos) << removeErr;
    EXPECT_FALSE(std::filesystem::exists(Data("applications/quor.desktop")));
}

TEST_F(ShellIntegration, SaveFileTimeIsAFileTimeOrZero) {
    home.Write("SAVE/Slot1.wsv", "saved");
    // A time one year back cannot be mistaken for the moment the file was created.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(home.Path() / "SAVE" / "Slot1.wsv", when);
    // The name differs in case from the file on disk and the SAVE folder is not passed, so the
    // function has to add the folder and match without regard to case.
    const std::uint64_t time = GetSaveFileTimeIn(home.Dir().c_str(), "slot1.WSV");
    const auto since1970 = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::file_clock::to_sys(when).time_since_epoch())
                               .count();
    // A file time counts steps of 100 nanoseconds from 1601. Dividing by 10000000 gives whole
    // seconds, and 11644473600 seconds lie between 1601 and 1970.
    EXPECT_EQ(time / 10000000, std::uint64_t(since1970) + 11644473600ull);
    EXPECT_EQ(GetSaveFileTimeIn(home.Dir().c_str(), "missing.wsv"), 0u);
    EXPECT_EQ(IsDirectory((home.Dir() + "SAVE").c_str()), 1);
    EXPECT_EQ(IsDirectory((home.Dir() + "SAVE/Slot1.wsv").c_str()), 0);
}

} // namespace
