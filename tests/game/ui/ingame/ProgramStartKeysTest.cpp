// The real program, headless on the starter content, a game just started
// (saved in its first tick) loaded from the command line: the top bar's population counter says the local
// kingdom's people and limit from the game's first frame, and a Ctrl+letter building key works when the whole
// press (Ctrl down, the letter down and up, Ctrl up, or Ctrl up before the letter) comes within one frame.
#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

std::uint8_t LocalKingdom() {
    return GetSessionServices().GetGameSettings().localKingdom;
}

// The text the counter must show now.
std::string ExpectedPopulation() {
    const std::uint8_t kingdom = LocalKingdom();
    const TKingdom* record = GetKingdom(kingdom);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", record ? int(record->population) : -1,
                  int(GetPopulationLimit(kingdom)));
    return text;
}

CWVisualObject* OnlySelected() {
    ObjList* selected = GetSelectionList();
    if (!selected || selected->GetCount() != 1)
        return nullptr;
    ObjList::TNode* it = nullptr;
    return selected->First(it);
}

// A letter of DATA\Keys.ini whose classes the local kingdom has buildings
// of, with those classes; 0 when none.
char LetterWithBuildings(std::set<WORD>& classes) {
    CHashIni ini;
    if (ini.Load("DATA\\Keys.ini") != nullptr)
        return 0;
    ObjList* buildings = GetKingdomBuildings(LocalKingdom());
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, 0};
        const char* value = ini.Get("Ctrl", name);
        if (!value)
            continue;
        classes.clear();
        std::string word;
        for (const char* p = value;; ++p) {
            if (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
                word += *p;
                continue;
            }
            if (!word.empty() && GetClass(word.c_str()) != 0)
                classes.insert(GetClass(word.c_str()));
            word.clear();
            if (!*p)
                break;
        }
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* b = buildings ? buildings->First(it) : nullptr; b; b = buildings->Next(it))
            if (classes.count(b->GetClassId()))
                return letter;
    }
    return 0;
}

class ProgramStartKeysTest : public CProgramClockTest {
protected:
    // "Two Camps" saved in its first tick: the program loads it as the start
    // of a game.
    std::string Start() {
        if (m_start.empty())
            m_start = SaveStartedMap(m_folder.Dir() + "start.wsv", "Two Camps", 1);
        return "\"" + m_start + "\"";
    }
    CTempFolder m_folder;
    std::string m_start;
};

TEST_F(ProgramStartKeysTest, ThePopulationCounterSaysTheLocalKingdomFromTheFirstFrame) {
    int frames = 0;
    std::vector<std::string> shown;
    std::vector<std::string> expected;
    const std::string start = Start();
    ASSERT_FALSE(m_start.empty());
    ASSERT_EQ(Run(start,
                  [&] {
                      AdvanceTestClock(50000);
                      if (!GetGameView() || !GetGameScreen() || !GetGameSessionState().gameExists)
                          return false;
                      shown.emplace_back(GetPopulationText());
                      expected.push_back(ExpectedPopulation());
                      return ++frames >= 20;
                  }),
              0);
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
    // The people of the start: at least one, within the limit.
    int people = 0, limit = 0;
    ASSERT_EQ(std::sscanf(shown.front().c_str(), "%d/%d", &people, &limit), 2) << shown.front();
    EXPECT_GT(people, 0);
    EXPECT_LE(people, limit);
}

TEST_F(ProgramStartKeysTest, ACtrlLetterPressedWithinOneFrameSelectsItsBuilding) {
    int frames = 0;
    int step = 0;
    char letter = 0;
    std::set<WORD> classes;
    bool firstSelected = false;
    bool secondSelected = false;
    const std::string start = Start();
    ASSERT_FALSE(m_start.empty());
    ASSERT_EQ(Run(start,
                  [&] {
                      AdvanceTestClock(50000);
                      if (!GetGameView() || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      switch (step) {
                      case 0:
                          letter = LetterWithBuildings(classes);
                          if (!letter)
                              return true;
                          ClearSelection();
                          // Ctrl, the letter down and up, Ctrl up: all in
                          // this frame.
                          Window()->QueueKey(true, VK_CONTROL);
                          Window()->QueueKey(true, letter);
                          Window()->QueueKey(false, letter);
                          Window()->QueueKey(false, VK_CONTROL);
                          ++step;
                          return false;
                      case 1:
                      case 2:
                          ++step;
                          return false;
                      case 3:
                          firstSelected = OnlySelected() && classes.count(OnlySelected()->GetClassId());
                          ClearSelection();
                          // Ctrl let go before the letter.
                          Window()->QueueKey(true, VK_CONTROL);
                          Window()->QueueKey(true, letter);
                          Window()->QueueKey(false, VK_CONTROL);
                          Window()->QueueKey(false, letter);
                          ++step;
                          return false;
                      case 4:
                      case 5:
                          ++step;
                          return false;
                      default:
                          secondSelected = OnlySelected() && classes.count(OnlySelected()->GetClassId());
                          ClearSelection();
                          return true;
                      }
                  }),
              0);
    ASSERT_NE(letter, 0) << "no letter names a class of the local kingdom's buildings";
    EXPECT_TRUE(firstSelected);
    EXPECT_TRUE(secondSelected);
}

} // namespace
