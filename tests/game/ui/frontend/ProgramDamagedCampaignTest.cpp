// The real program, headless, in a program folder of the starter content
// whose CAMPAIGN folder also holds damaged campaigns: one whose first
// mission names a terrain set that is not there (a byte of its name
// damaged), and a file that is no campaign, under a name with a byte that is
// no printable character. Started from the command line the first says in one
// message that the game could not be created and why, the damaged name
// written printable; the campaign screen lists the second under a printable
// name, and its Play button is dimmed and does nothing, and shows as before
// once a campaign that plays is chosen again.
#include "compat/MessageBox.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/CampaignScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kStarterCampaign[] = "The First Realm.wcm";
// The file with the damaged terrain name, and the one that is no campaign.
const char kDamagedTerrain[] = "Damaged.wcm";
const char kNoCampaign[] = "Caf\xE9.wcm";
// A copy of the starter campaign with 2,000 bytes written over inside it, under
// a name with a control byte and a byte above 126.
const char kOverwritten[] = "B\x07"
                            "ell\xE9.wcm";

class ProgramDamagedCampaignTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        namespace fs = std::filesystem;
        m_program = LinkedProgramFolder(m_tmp, {"campaign", "quor.ini"});
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", m_program + "quor.ini");
        fs::create_directories(m_program + "CAMPAIGN");
        const std::string starter = std::string(QUOR_STARTER_CONTENT_DIR) + "CAMPAIGN/" + kStarterCampaign;
        fs::copy_file(starter, m_program + "CAMPAIGN/" + kStarterCampaign);
        std::ifstream in(starter, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first mission's terrain set, "meadow", becomes "me\xE9dow".
        const std::size_t at = bytes.find("meadow");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 2] = '\xE9';
        std::ofstream(m_program + "CAMPAIGN/" + kDamagedTerrain, std::ios::binary) << bytes;
        std::ofstream(m_program + "CAMPAIGN/" + kNoCampaign, std::ios::binary) << std::string(700, 'Z');
        std::ifstream again(starter, std::ios::binary);
        std::string copy((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        ASSERT_GT(copy.size(), 6144u + 2000u);
        for (std::size_t i = 0; i < 2000; ++i)
            copy[6144 + i] = char((i * 37 + 11) & 0xFF);
        std::ofstream(m_program + "CAMPAIGN/" + kOverwritten, std::ios::binary) << copy;
    }
    CCampaignScreen* CampaignScreen() const {
        CDesktop* desktop = GetProgramState().desktop;
        for (CWindow* w = desktop ? desktop->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
            if (auto* screen = dynamic_cast<CCampaignScreen*>(w))
                return screen;
        return nullptr;
    }

    // Runs the program from its title through the single-player menu to the
    // campaign screen and gives `look` the screen and its step (1, 2, ...)
    // once a turn, when its input is taken and three frames drawn, until
    // `look` answers true.
    template <class Look> void OnCampaignScreen(Look look) {
        int step = 0;
        int wait = 0;
        Run(
            "",
            [&] {
                if (Window()->GetQueuedInputCount() > 0 || (wait > 0 && wait--))
                    return false;
                if (CTitleScreen* title = GetTitleScreen()) {
                    if (step == 0) {
                        ClickAt(title->Rect().left + 100, title->Rect().top + 100);
                        step = 1;
                    }
                    return false;
                }
                CCampaignScreen* screen = CampaignScreen();
                if (!screen) {
                    if (CSingleMenu* single = GetSingleMenu())
                        Click(single->GetButton(0));
                    else if (CMainMenu* main = GetMainMenu())
                        Click(main->GetButton(0));
                    return step > 10;
                }
                wait = 3;
                return bool(look(screen, step++));
            },
            800, m_program);
    }

    CTempFolder m_tmp;
    std::string m_program;
};

TEST_F(ProgramDamagedCampaignTest, ACampaignThatCannotBeCreatedSaysWhyInPrintableWords) {
    bool menu = false;
    Run(
        std::string("\"CAMPAIGN/") + kDamagedTerrain + "\"",
        [&] {
            menu = GetMainMenu() || GetTitleScreen();
            return menu;
        },
        600, m_program);
    EXPECT_TRUE(menu) << "the start screen after the failure";
    EXPECT_FALSE(GetGameSessionState().gameExists);
    const std::string log = GetHeadlessMessageBoxLog();
    // One box: the failure with its reason, the damaged byte written out.
    const std::size_t failure = log.find("The game could not be created.");
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_NE(log.find("The terrain set me<E9>dow cannot be loaded.", failure), std::string::npos) << log;
    EXPECT_EQ(log.find("The terrain set"), log.rfind("The terrain set")) << log;
    for (const char c : log)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E))
            << "a raw byte " << int(static_cast<unsigned char>(c));
}

// The pixels of a control on the screen as shown.
std::vector<std::int32_t> Shown(const CWindow* control) {
    std::vector<std::int32_t> pixels;
    CBitmap* front = Window() ? Window()->GetFrontBitmap() : nullptr;
    if (!front || !control)
        return pixels;
    const TRect& r = control->Rect();
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            pixels.push_back(front->GetPixel(x, y));
    return pixels;
}

// Chooses the campaign row whose path or text starts with `start`: false
// when there is none.
bool ChooseRow(CCampaignScreen& screen, const std::string& start) {
    CListCtl* list = screen.GetCampaignList();
    for (int i = 0; i < list->GetCount() && std::size_t(i) < screen.GetCampaignCount(); ++i) {
        const tagCampaignEntry& entry = screen.GetCampaign(std::size_t(i));
        if (std::string(entry.path).rfind(start, 0) == 0 || std::string(entry.text).rfind(start, 0) == 0) {
            screen.SendMessage(list, LCM_TOGGLE, WPARAM(list->EntryAt(i)), 0, 0);
            return true;
        }
    }
    return false;
}

TEST_F(ProgramDamagedCampaignTest, ADamagedEntryIsListedPrintableAndItsPlayIsDimmedAndDoesNothing) {
    std::string row;
    bool chosen = true;
    bool goodEnabled = false, damagedEnabled = true, goodAgainEnabled = false;
    std::vector<std::int32_t> good, damaged, goodAgain;
    bool stayed = false;
    OnCampaignScreen([&](CCampaignScreen* screen, int step) {
        switch (step) {
        case 1:
            // The starter campaign, whose first mission is chosen.
            chosen = ChooseRow(*screen, "CAMPAIGN\\the first realm");
            return !chosen;
        case 2:
            goodEnabled = IsButtonEnabled(screen->GetPlayButton());
            good = Shown(screen->GetPlayButton());
            chosen = ChooseRow(*screen, "Caf");
            return !chosen;
        case 3: {
            for (std::size_t i = 0; i < screen->GetCampaignCount(); ++i)
                if (std::string(screen->GetCampaign(i).text).rfind("Caf", 0) == 0)
                    row = screen->GetCampaign(i).text;
            damagedEnabled = IsButtonEnabled(screen->GetPlayButton());
            damaged = Shown(screen->GetPlayButton());
            Click(screen->GetPlayButton());
            return false;
        }
        case 4:
            stayed = !GetGameSessionState().gameExists && CampaignScreen() == screen;
            // Back to the campaign that plays, the pointer off the
            // button: Play shows as it did.
            Window()->QueueMouse(TEV_MOUSEMOVE, 5, 5);
            chosen = ChooseRow(*screen, "CAMPAIGN\\the first realm");
            return !chosen;
        default:
            goodAgainEnabled = IsButtonEnabled(screen->GetPlayButton());
            goodAgain = Shown(screen->GetPlayButton());
            return true;
        }
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(row, "Caf<E9> (damaged)");
    EXPECT_TRUE(goodEnabled);
    EXPECT_FALSE(damagedEnabled);
    EXPECT_TRUE(goodAgainEnabled);
    ASSERT_FALSE(good.empty());
    EXPECT_NE(damaged, good) << "Play looks as it does when it plays";
    EXPECT_EQ(goodAgain, good) << "Play still looks dimmed";
    EXPECT_TRUE(stayed);
}

// The campaign whose archive opens but whose inside was written over is
// listed after those that play, as damaged under its printable name as the
// folder spells it; chosen, it shows why, lists no mission, and Play stays
// dimmed. The starter campaign stays first and chosen at the start.
TEST_F(ProgramDamagedCampaignTest, ACampaignDamagedInsideIsListedAsDamagedWithPlayDimmed) {
    std::vector<std::string> rows;
    std::string description;
    bool firstChosenPlays = false;
    bool chosen = false, playEnabled = true;
    int missions = -1;
    OnCampaignScreen([&](CCampaignScreen* screen, int step) {
        switch (step) {
        case 1:
            for (std::size_t i = 0; i < screen->GetCampaignCount(); ++i)
                rows.emplace_back(screen->GetCampaign(i).text);
            firstChosenPlays = screen->GetChosenCampaign() && !screen->GetChosenCampaign()->damaged;
            chosen = ChooseRow(*screen, "B<07>");
            return !chosen;
        default:
            playEnabled = IsButtonEnabled(screen->GetPlayButton());
            missions = int(screen->GetMissionCount());
            description = screen->GetCampaignDescription();
            return true;
        }
    });
    ASSERT_TRUE(chosen) << ::testing::PrintToString(rows);
    ASSERT_EQ(rows.size(), 4u);
    // The two that open and hold together first (the starter campaign, and
    // the copy whose mission names a missing terrain set), one chosen.
    EXPECT_EQ(rows[0], "The First Realm");
    EXPECT_EQ(rows[1], "The First Realm");
    EXPECT_TRUE(firstChosenPlays);
    // The damaged ones after them, each marked, each name printable.
    for (std::size_t i = 2; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(" (damaged)"), std::string::npos) << rows[i];
    EXPECT_NE(std::find(rows.begin(), rows.end(), "B<07>ell<E9> (damaged)"), rows.end());
    EXPECT_FALSE(playEnabled);
    EXPECT_EQ(missions, 0);
    EXPECT_NE(description.find("damaged"), std::string::npos) << description;
}

} // namespace
