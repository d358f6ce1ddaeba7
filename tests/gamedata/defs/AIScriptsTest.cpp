/*
 * Checks the global list of AI scripts, which holds a default entry, then the scripts of DATA\AI
 * and then those of the folders below AI. The tests write ai.ini files, load the list and compare
 * it as "name=path" strings.
 */
#include "DefsTestData.h"

#include "gamedata/defs/AIScripts.h"

#include <string>
#include <vector>

namespace {

class AIScriptsTest : public DefsTest {
protected:
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (DWORD i = 0; i < g_dwAIScriptInfoCount; ++i)
            entries.push_back(std::string(g_pAIScriptInfo[i].name) + "=" + g_pAIScriptInfo[i].path);
        return entries;
    }
};

TEST_F(AIScriptsTest, WithoutAnyAiIniOnlyTheDefaultEntryIsListed) {
    CTestStrings::Get().Set("chooseai", "default", "Standard");
    InstallStrings();
    tmp.MakeDir("AI/empty");
    QuorLoadAIScriptsInfo();
    // The default entry has a name but no path.
    EXPECT_EQ(Entries(), std::vector<std::string>{"Standard="});
    EXPECT_TRUE(MissingFiles().empty());
    QuorFreeAIScriptInfo();
    EXPECT_EQ(g_dwAIScriptInfoCount, 0u);
    EXPECT_EQ(g_pAIScriptInfo, nullptr);
}

TEST_F(AIScriptsTest, ScriptsOfDataAndOfEveryAiFolderFollowTheDefault) {
    tmp.Write("DATA/AI/ai.ini",
              "[scripts]\nBalanced = normal.ais\nEmpty =\nRush = rush.ais\n[other]\nx = y.ais\n");
    tmp.Write("AI/Campaign/ai.ini", "[scripts]\nCampaign foe = foe.ais\n");
    tmp.Write("AI/notes.txt", "a file, not a folder");
    // "Empty" has no file and "x" is in another section, so neither is listed. Each path is built
    // from the folder of its ai.ini.
    QuorLoadAIScriptsInfo();
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"=", "Balanced=DATA\\AI\\normal.ais", "Rush=DATA\\AI\\rush.ais",
                                        "Campaign foe=AI\\Campaign\\foe.ais"}));
    // Loading again replaces the list.
    QuorLoadAIScriptsInfo();
    EXPECT_EQ(g_dwAIScriptInfoCount, 4u);
}

} // namespace
