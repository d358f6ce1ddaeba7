// A campaign made by the campaign editor's model from two starter maps is
// opened by the game from its command line, headless, and its first marked
// mission starts and plays.
#include "campaigneditor/model/Campaign.h"

#include "QuorTestPaths.h"
#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/net/NetSession.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/StartScreens.h"
#include "gamedata/Startup.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The campaign "saga.wcm" in a folder with a short name (the game keeps a
// campaign's path in 63 characters): "Prologue" is the starter map Two Camps,
// "Battle" is Four Fords, both marked; the first mission is Prologue.
class CEditorCampaign {
public:
    CEditorCampaign() {
        char pattern[] = "/tmp/qceXXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_dir = std::string(pattern) + "/";
        path = m_dir + "saga.wcm";
        std::error_code ec;
        fs::copy_file(std::string(QUOR_STARTER_CONTENT) + "/MAPS/Two Camps.wmp", m_dir + "Prologue.wmp", ec);
        fs::copy_file(std::string(QUOR_STARTER_CONTENT) + "/MAPS/Four Fords.wmp", m_dir + "Battle.wmp", ec);
        std::ofstream(m_dir + "quor.ini") << "[ROOTS]\r\n";
        setenv("TMPDIR", pattern, 1);
        SetProgramDirectoryOverride(m_dir.c_str());
        if (QuorInitFileSystem() == nullptr) {
            CCampaign campaign;
            if (campaign.CreateNew()) {
                CMission* prologue = campaign.AddMission((m_dir + "Prologue.wmp").c_str(), FALSE);
                CMission* battle = campaign.AddMission((m_dir + "Battle.wmp").c_str(), FALSE);
                if (prologue && battle) {
                    prologue->m_bChecked = battle->m_bChecked = 1;
                    campaign.SetDescription("Two battles.");
                    ok = campaign.SaveAs(path.c_str()) != 0;
                }
                campaign.Close();
            }
            QuorDoneFileSystem();
        }
        SetProgramDirectoryOverride(nullptr);
    }
    ~CEditorCampaign() {
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }
    std::string path;
    bool ok = false;

private:
    std::string m_dir;
};

class CampaignInGameTest : public CProgramRunTest {};

TEST_F(CampaignInGameTest, TheGameStartsTheFirstMissionOfAnEditorsCampaign) {
    CEditorCampaign campaign;
    ASSERT_TRUE(campaign.ok);
    DWORD firstTick = 0, lastTick = 0;
    std::string map;
    std::uint32_t inCampaign = 0;
    EXPECT_EQ(Run(campaign.path,
                  [&] {
                      TNetSession* session = GetGameSessionState().netSession;
                      if (session && GetGameSessionState().gameExists) {
                          // The player clicks through the greeting that the
                          // mission's map opens as it starts.
                          AnswerConversations();
                          if (!firstTick)
                              firstTick = session->GetCurrentTick() + 1;
                          lastTick = session->GetCurrentTick() + 1;
                          map = GetGameSessionState().mapFileName;
                          inCampaign = GetGameSessionState().campaign;
                      }
                      return firstTick && lastTick >= firstTick + 10;
                  }),
              0);

    EXPECT_EQ(map, "Prologue.wmp");
    EXPECT_EQ(inCampaign, 1u);
    EXPECT_GE(lastTick, firstTick + 10);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

} // namespace
