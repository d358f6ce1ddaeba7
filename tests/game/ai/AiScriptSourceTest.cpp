/*
 * Runs the script compiler against real files in a temporary folder mounted as the program folder,
 * so that path lookup, includes and missing files go through the actual file system layer. SetUp
 * writes the scripts, points the program directory at them and brings the file services up in
 * order; TearDown takes them down in reverse.
 */
#include "game/ai/AiScriptSource.h"

#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptCompiler.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Scripts read through the file system: the program folder mounted as the
// game mounts it, with the scripts below DATA\AI.
class AiScriptSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetClassNames();
        // The spelling of folders and files differs on purpose from the names asked for, including
        // Sub against sub, so lookups must ignore case.
        tmp.Write("Game/Data/AI/Main.ais", "include \"Sub\\Part.ais\"\r\nrule m when rule p end\r\n");
        tmp.Write("Game/Data/AI/sub/part.AIS", "rule p when peons 3 end\r\n");
        tmp.Write("Game/Data/AI/empty.ais", "");
        // Has to come before the mount below, which takes its folder from GetProgramDirectory.
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
    }
    void TearDown() override {
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
        ResetClassNames();
    }

    CTempFolder tmp;
    AiRuleSet rs;
};

TEST_F(AiScriptSourceTest, ScriptsAndIncludesComeFromTheFileSystem) {
    ASSERT_EQ(ParseScriptFile(&rs, "main.ais", true), nullptr);
    ASSERT_EQ(rs.GetRuleCount(), 2u);
    EXPECT_STREQ(rs.GetRuleName(0), "P");
    // Condition 1 belongs to rule M and refers to P, which is rule 0 because the include stands
    // first.
    EXPECT_EQ(rs.GetCondition(1).argument, 0u);
    ASSERT_EQ(ParseScriptFile(&rs, "DATA\\AI\\EMPTY.AIS", true), nullptr);
    EXPECT_EQ(rs.GetRuleCount(), 0u);

    CAiArray<char> text;
    EXPECT_EQ(GetAiScriptSource().ReadFile("data\\ai\\sub\\part.ais", &text), nullptr);
    // The bytes arrive unchanged, CR LF included and without upper-casing, which is left to the
    // compiler.
    EXPECT_EQ(std::string(text.Data(), text.Count()), "rule p when peons 3 end\r\n");
    // The source itself reports a missing file by code; the exception in the next test comes from
    // ParseScriptFile.
    EXPECT_EQ(GetAiScriptSource().ReadFile("data\\ai\\none.ais", &text), ERR_FILE_FILENOTFOUND);
}

TEST_F(AiScriptSourceTest, MissingScriptIsFatal) {
    try {
        ParseScriptFile(&rs, "gone.ais", true);
        ADD_FAILURE() << "no error";
    } catch (const CFatalError& e) {
        EXPECT_EQ(e.GetCode(), kErrorFileNotFound);
        EXPECT_EQ(e.GetArgument(), "data\\ai\\gone.ais");
    }
}

} // namespace
