// The real program from its main menu: a starter map chosen in the map list,
// the person's row moved to one of its kingdoms by a double click on that
// row's name, and "play". The view opens on that kingdom's own castle, stays
// on it while the map's greeting is spoken (the other camps' keeps that speak
// lie in the fog), and stands on it again once the greeting is clicked
// through: the hail, then the first answer from the rows of the reply's
// balloon, which shows that answer's line and leaves it in the view's
// message lines.
#include "game/objects/object/LocalSight.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/session/Conversation.h"
#include "game/session/ScenarioRules.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/SpeechBalloons.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSingleCustomButton = 1;

struct TStartCase {
    const char* map;
    int kingdom;
};

std::string CaseName(const ::testing::TestParamInfo<TStartCase>& info) {
    std::string name;
    for (const char* c = info.param.map; *c; ++c)
        if (*c != ' ' && *c != '.')
            name += *c;
    return name + "Kingdom" + std::to_string(info.param.kingdom);
}

// The kingdom's castles on the map.
std::vector<CWVisualObject*> Castles(std::uint8_t kingdom) {
    std::vector<CWVisualObject*> found;
    if (const ObjList* list = GetKingdomBuildings(kingdom)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = list->First(it); o; o = list->Next(it))
            if (o->GetClassId() == kCastleClassId)
                found.push_back(o);
    }
    return found;
}

// Whether the main view shows the whole of one of the kingdom's castles (when
// it has one), and the kingdom's start cell.
bool ShowsOwnCastle(std::uint8_t kingdom, std::string& why) {
    const CGameView* view = GetGameView();
    const TKingdom* k = GetKingdom(kingdom);
    if (!view || !k) {
        why = "no view";
        return false;
    }
    const int left = view->GetOriginX(), top = view->GetOriginY();
    const int right = left + view->ViewWidth() - 1, bottom = top + view->ViewHeight() - 1;
    std::ostringstream out;
    out << "view " << left << "," << top << " - " << right << "," << bottom << "; start cell " << k->startX
        << "," << k->startY;
    const int sx = k->startX * 32 + 16, sy = k->startY * 32 + 16;
    bool startShown = sx >= left && sx <= right && sy >= top && sy <= bottom;
    // A camp of the generated map may have no castle: its start cell is the
    // camp.
    const std::vector<CWVisualObject*> castles = Castles(kingdom);
    bool castleShown = castles.empty();
    for (CWVisualObject* castle : castles) {
        TShortRect r;
        castle->GetRect(r);
        out << "; castle " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
        castleShown =
            castleShown || (r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom);
    }
    why = out.str();
    return startShown && castleShown;
}

// The speech balloons on the screen.
std::vector<CSayDialog*> Balloons() {
    std::vector<CSayDialog*> found;
    CDesktop* desktop = GetProgramState().desktop;
    for (CWindow* w = desktop ? desktop->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (auto* balloon = dynamic_cast<CSayDialog*>(w); balloon && balloon->HasStyle(WS_VISIBLE))
            found.push_back(balloon);
    return found;
}

class ProgramStartViewTest : public CSinglePlayerGameTest,
                             public ::testing::WithParamInterface<TStartCase> {};

TEST_P(ProgramStartViewTest, TheViewOpensOnTheOwnCastleAndStandsThereAfterTheGreeting) {
    const TStartCase& c = GetParam();
    const std::string file = std::string(c.map) + ".wmp";
    bool moved = false;
    const std::vector<TMenuStep> steps = {
        ChooseStarterMap(file.c_str()),
        ToCustomMapSetup(),
        {"the person plays the kingdom",
         [&] {
             CustomMapSetup* setup = GetCustomMapSetup();
             const TSetupSlots* slots = setup ? &setup->Slots() : nullptr;
             return slots && slots->humanSlot < kSetupSlotCount &&
                    slots->slots[slots->humanSlot].mapPlayer == c.kingdom;
         },
         [&] {
             CustomMapSetup* setup = GetCustomMapSetup();
             const int slot = SlotOfKingdom(setup, c.kingdom);
             CEditBox* name = slot >= 0 ? setup->NameEntry(slot) : nullptr;
             if (!name || moved)
                 return;
             DoubleClick(name);
             moved = true;
         }},
        PlayTheSetup(),
    };

    // The view at the start, at every pass of the greeting and after it.
    bool atStart = false, during = true, after = false;
    std::string startWhy, duringWhy, afterWhy;
    int greetingPasses = 0, clicks = 0, afterPasses = 0;
    bool greeted = false;
    std::vector<std::string> said;    // the lines of the balloons of one phrase
    std::vector<std::string> answers; // the lines of the balloons of answers
    bool lineKept = false;            // the answer's line among the view's messages
    m_answerConversations = false;
    m_playMs = 60 * 60 * 1000;
    m_onGamePass = [&] {
        const std::uint8_t kingdom = GetPlayerSetupTable().localPlayer;
        if (greetingPasses == 0 && clicks == 0 && afterPasses == 0)
            atStart = ShowsOwnCastle(kingdom, startWhy);
        const std::vector<CSayDialog*> balloons = Balloons();
        if (!balloons.empty()) {
            greeted = true;
            ++greetingPasses;
            std::string why;
            if (!ShowsOwnCastle(kingdom, why) && during) {
                during = false;
                duringWhy = why;
            }
            // A click every few passes, as a reader's: an answer's row, else
            // the balloon.
            if (greetingPasses % 4 != 0 || Window()->GetQueuedInputCount() > 0)
                return;
            CSayDialog* balloon = balloons.front();
            if (balloon->GetOptionCount() > 0) {
                answers.emplace_back(balloon->GetShownText());
                Click(balloon->GetOption(0));
            } else {
                said.emplace_back(balloon->GetShownText());
                const TRect& r = balloon->Rect();
                ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
            ++clicks;
            return;
        }
        if (GetConversationCount() != 0 && !greeted)
            return; // the greeting comes with the first tick
        if (++afterPasses == 40) {
            after = ShowsOwnCastle(kingdom, afterWhy);
            if (const CGameView* view = GetGameView())
                for (int i = 0; i < view->GetMessageCount(); ++i)
                    lineKept = lineKept || std::string(view->GetMessage(i)) == "A friend, come to trade.";
            m_playMs = 0; // enough
        }
    };
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, steps), 0);
    ASSERT_TRUE(m_started) << "the game did not start";
    EXPECT_EQ(GetPlayerSetupTable().localPlayer, c.kingdom);
    EXPECT_TRUE(atStart) << startWhy;
    if (GetConversationCount() != 0) {
        EXPECT_TRUE(greeted);
        EXPECT_TRUE(during) << duringWhy;
        // The hail on its own, then the answers' balloon with the line of
        // the first answer, which stays in the message lines once chosen.
        EXPECT_EQ(said, (std::vector<std::string>{"Who rides to our camp?"}));
        EXPECT_EQ(answers, (std::vector<std::string>{"A friend, come to trade."}));
        EXPECT_TRUE(lineKept);
    }
    EXPECT_TRUE(after) << afterWhy;
}

INSTANTIATE_TEST_SUITE_P(StarterMaps, ProgramStartViewTest,
                         ::testing::Values(TStartCase{"Two Camps", 1}, TStartCase{"Two Camps", 2},
                                           TStartCase{"Winter Camps", 1}, TStartCase{"Winter Camps", 2},
                                           TStartCase{"Two Isles", 1}, TStartCase{"Two Isles", 2},
                                           TStartCase{"Four Fords", 1}, TStartCase{"Four Fords", 2},
                                           TStartCase{"Four Fords", 3}, TStartCase{"Four Fords", 4},
                                           TStartCase{"Wild Meadow", 1}, TStartCase{"Wild Meadow", 2},
                                           TStartCase{"Wild Meadow", 3}, TStartCase{"Wild Meadow", 4},
                                           TStartCase{"Eight Realms", 1}, TStartCase{"Eight Realms", 2},
                                           TStartCase{"Eight Realms", 3}, TStartCase{"Eight Realms", 4},
                                           TStartCase{"Eight Realms", 5}, TStartCase{"Eight Realms", 6},
                                           TStartCase{"Eight Realms", 7}, TStartCase{"Eight Realms", 8}),
                         CaseName);

} // namespace
