/*
 * Loads the editors' resource bundle from a folder and checks both outcomes: dialogs, strings and
 * icons can be found by number, or loading fails with a message that names the cause. The bundle
 * is one object shared by the whole process, so the first test clears it when done.
 */
#include "compat/mfc/App.h"
#include "compat/mfc/ResourceBundle.h"
#include "mapeditor/resources/EditorResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST(EditorResources, TheBundleBesideTheProgramHoldsTheTemplatesAndIcons) {
    std::string error;
    ASSERT_TRUE(LoadEditorResources(ProgramFolder(), error)) << error;
    const mfc::CResourceBundle& bundle = mfc::AfxGetResourceBundle();
    ASSERT_NE(bundle.FindString(57344), nullptr);
    for (UINT id : {215u, 286u, 297u, 298u, 304u, 305u, 306u, 307u})
        EXPECT_NE(bundle.FindDialog(id), nullptr) << id;
    EXPECT_NE(mfc::LoadIcon(128), nullptr);
    EXPECT_NE(mfc::LoadIcon(102), nullptr);
    // The relation and share icons of the diplomacy change page.
    for (UINT id : {296u, 300u, 301u, 302u, 304u, 305u})
        EXPECT_NE(mfc::LoadIcon(id), nullptr) << id;
    // An unknown number gives null, so the checks above cannot pass by default.
    EXPECT_EQ(mfc::LoadIcon(9999), nullptr);
    mfc::AfxGetResourceBundle().Clear();
}

TEST(EditorResources, AMissingOrDamagedBundleStopsTheStartWithAMessage) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "editor_resources_test";
    std::filesystem::create_directories(folder);
    std::string error;
    // The folder exists but holds no bundle yet, and the message must name the missing file.
    EXPECT_FALSE(LoadEditorResources(folder.string(), error));
    EXPECT_NE(error.find("editors.res"), std::string::npos) << error;
    {
        // The inner block closes the stream, so the text is on disk before the next load.
        std::ofstream out(folder / "editors.res");
        out << "dialog 286 \"Picture\"\n  knob 1 \"x\"\nend\n";
    }
    EXPECT_FALSE(LoadEditorResources(folder.string(), error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // The valid first line must not leave a partly filled bundle behind.
    EXPECT_FALSE(mfc::AfxGetResourceBundle().IsLoaded());
    std::filesystem::remove_all(folder);
}

} // namespace
