// The real program, headless on the starter content, a game just started
// (saved in its first tick) loaded from the command line: the top bar's population counter says the local
// kingdom's people and limit from the game's first frame, and a Ctrl+letter building key works when the whole
// press (Ctrl down, the letter down and up, Ctrl up, or Ctrl up before the letter) comes within one frame.
#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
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
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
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

// The local kingdom's people and room counted from its objects: every unit
// but those outside the population, and 1 and the housing of its finished
// buildings, up to the kingdom's maximum.
void CountPeopleAndRoom(int& people, int& room) {
    const std::uint8_t kingdom = LocalKingdom();
    people = 0;
    room = 1;
    ObjList::TNode* it = nullptr;
    ObjList* units = GetKingdomUnits(kingdom);
    for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
        if (u->Query(kQueryOutsidePopulation, 0) == 0)
            ++people;
    ObjList* buildings = GetKingdomBuildings(kingdom);
    for (CWVisualObject* b = buildings ? buildings->First(it) : nullptr; b; b = buildings->Next(it))
        if (b->raceDef && b->raceDef->popCount > 0 && GetBuildingServices().IsBuildingComplete(*b))
            room += b->raceDef->popCount;
    if (const TKingdom* record = GetKingdom(kingdom))
        room = std::min(room, int(record->popLimit));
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
    // `map` saved in its first tick: the program loads it as the start of a
    // game.
    std::string Start(const char* map = "Two Camps") {
        if (m_start.empty())
            m_start = SaveStartedMap(m_folder.Dir() + "start.wsv", map, 1);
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

// "Eight Realms" gives each kingdom a keep, three workers and an army of
// forty that no house holds: the counter says so ("43/7") and keeps saying
// the kingdom's people and room, frame by frame, while the army is sent on
// the nearest foreign one and loses men; the keep told to train a worker
// says that houses are missing (the game's maximum is far above).
TEST_F(ProgramStartKeysTest, TheCounterSaysThePeopleAndTheirRoomAsTheGameGoesOnAndTrainingAsksForHouses) {
    const std::string start = Start("Eight Realms");
    ASSERT_FALSE(m_start.empty());
    int frames = 0;
    int mismatches = 0;
    std::string firstMismatch;
    std::vector<std::string> shownTexts; // each text the counter showed, in order
    int startPeople = -1, startRoom = -1;
    bool ordered = false;
    int trainingTold = 0;
    int otherTold = 0;
    std::string housesWanted, noMore;
    std::set<std::string> seenLines;
    ASSERT_EQ(Run(
                  start,
                  [&] {
                      AdvanceTestClock(100000);
                      CGameView* view = GetGameView();
                      if (!view || !GetGameScreen() || !GetGameSessionState().gameExists)
                          return false;
                      ++frames;
                      int people = 0, room = 0;
                      CountPeopleAndRoom(people, room);
                      const std::string counted = std::to_string(people) + "/" + std::to_string(room);
                      const std::string shown = GetPopulationText();
                      if (shownTexts.empty() || shownTexts.back() != shown)
                          shownTexts.push_back(shown);
                      if (shown != counted && mismatches++ == 0)
                          firstMismatch =
                              "frame " + std::to_string(frames) + ": shown " + shown + ", counted " + counted;
                      if (frames == 1) {
                          // The program's string tables are loaded by now.
                          housesWanted = GetString("viewmsg", "poplimit2", 0);
                          noMore = GetString("viewmsg", "poplimit1", 0);
                          startPeople = people;
                          startRoom = room;
                      }
                      if (frames == 5) {
                          CWVisualObject* keep = nullptr;
                          ObjList::TNode* it = nullptr;
                          ObjList* buildings = GetKingdomBuildings(LocalKingdom());
                          for (CWVisualObject* b = buildings ? buildings->First(it) : nullptr; b;
                               b = buildings->Next(it))
                              if (b->GetClassId() == GetClass("castle"))
                                  keep = b;
                          if (!keep)
                              return true;
                          ClearSelection();
                          SelectObject(keep);
                      }
                      if (frames == 8) {
                          Window()->QueueKey(true, 'T');
                          Window()->QueueKey(false, 'T');
                          ordered = true;
                      }
                      for (int i = 0; i < view->GetMessageCount() && i < kViewMessageLines; ++i) {
                          const std::string line = view->GetMessage(i);
                          if (line.empty() || !seenLines.insert(line).second)
                              continue;
                          if (line == housesWanted)
                              ++trainingTold;
                          else if (line == noMore)
                              ++otherTold;
                      }
                      if (frames == 200) {
                          // The army marches on the nearest foreign soldier,
                          // as a right click on it sends it.
                          ClearSelection();
                          CWVisualObject* first = nullptr;
                          ObjList::TNode* it = nullptr;
                          ObjList* units = GetKingdomUnits(LocalKingdom());
                          for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                              if (u->GetClassId() != GetClass("peon")) {
                                  SelectObject(u);
                                  first = first ? first : u;
                              }
                          CWVisualObject* enemy = nullptr;
                          int nearest = 0;
                          for (std::uint8_t k = 1; k <= 8 && first; ++k) {
                              ObjList* theirs = k == LocalKingdom() ? nullptr : GetKingdomUnits(k);
                              for (CWVisualObject* u = theirs ? theirs->First(it) : nullptr; u;
                                   u = theirs->Next(it)) {
                                  const int d =
                                      std::abs(u->tileX - first->tileX) + std::abs(u->tileY - first->tileY);
                                  if (!enemy || d < nearest) {
                                      enemy = u;
                                      nearest = d;
                                  }
                              }
                          }
                          if (!enemy)
                              return true;
                          IssueDefaultAction(std::uint32_t(enemy->tileY * 32 + 16) << 16 |
                                             std::uint32_t(enemy->tileX * 32 + 16));
                      }
                      if (std::getenv("QUOR_COUNTER_TRACE") && frames % 250 == 0)
                          std::fprintf(stderr, "frame %d: %s\n", frames, shown.c_str());
                      // Until the battle has cost a few lives.
                      return shownTexts.size() >= 4 || frames >= 6000;
                  },
                  8000),
              0);
    EXPECT_EQ(mismatches, 0) << firstMismatch;
    // The map's start: three workers and forty soldiers beside a keep for 6.
    EXPECT_EQ(startPeople, 43);
    EXPECT_EQ(startRoom, 7);
    ASSERT_FALSE(shownTexts.empty());
    EXPECT_EQ(shownTexts.front(), "43/7");
    // The armies met: the count fell and the counter followed.
    EXPECT_GT(shownTexts.size(), 1u);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(trainingTold, 1) << "the keep's worker waits for room and says houses are missing";
    EXPECT_EQ(otherTold, 0);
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
