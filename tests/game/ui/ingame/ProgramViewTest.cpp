// The real program, started as main starts it (headless, 1024 x 768) on a
// saved game of a starter map: its own start-up installs the main view's
// services, the view paints the battlefield into the frame, the view's chunk
// goes into the games it saves, and everything is taken out again at the end.
#include "game/app/GameMain.h"

#include "compat/FileSystem.h"
#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "compat/VirtualKeys.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGameModules.h"
#include "game/session/StartScreens.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/objects/object/CircleTables.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/TerrainSets.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>

namespace {

class ProgramViewTest : public CProgramRunTest {
protected:
    // A saved game of "Two Camps" a few seconds in.
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }

    CTempFolder m_folder;
};

// The colours of the view's part of the frame, and how many of its pixels
// are not black.
struct TFrameLook {
    std::set<std::uint32_t> colours;
    int lit = 0;
    int total = 0;
};

TFrameLook LookAt(const CGameView& view) {
    TFrameLook look;
    CBitmap* frame = GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
    if (!frame)
        return look;
    const TRect& r = view.Rect();
    for (int y = r.top; y <= r.bottom; y += 3) {
        for (int x = r.left; x <= r.right; x += 3) {
            const std::uint32_t pixel = static_cast<std::uint32_t>(frame->GetPixel(x, y));
            look.colours.insert(pixel);
            look.lit += pixel != 0 ? 1 : 0;
            ++look.total;
        }
    }
    return look;
}

TEST_F(ProgramViewTest, TheProgramShowsTheBattlefieldOfARunningGame) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    TFrameLook look;
    bool installed = false;
    bool circles = false;
    bool colourMaps = false;
    int objects = 0;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists)
                          return false;
                      installed = IsInGameInterfaceInstalled() &&
                                  typeid(GetViewServices()) == typeid(CGameViewServices) &&
                                  typeid(GetInterfaceServices()) == typeid(CGameInterface);
                      circles = GetCircleTable(5) != nullptr;
                      colourMaps = QuorGetColorMap(1) != nullptr && QuorGetColorMap(8) != nullptr;
                      if (++frames < 20)
                          return false;
                      objects = 0;
                      for (const TViewNode* n = view->GetFirstNode(); n; n = n->next)
                          objects += n->record.object ? 1 : 0;
                      look = LookAt(*view);
                      return true;
                  }),
              0);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(circles);
    // The kingdoms' pictures are drawn through their colour maps.
    EXPECT_TRUE(colourMaps);
    // The local camp's units and buildings stand in the draw list.
    EXPECT_GT(objects, 3);
    // The explored land around the camp with the objects on it, not a black
    // screen (the land beyond stays black, unexplored).
    EXPECT_GT(look.lit * 10, look.total * 4) << look.lit << " of " << look.total;
    EXPECT_GT(look.colours.size(), 40u);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // Taken out again at the end.
    EXPECT_EQ(GetGameView(), nullptr);
    EXPECT_FALSE(IsInGameInterfaceInstalled());
    EXPECT_EQ(GetCircleTable(5), nullptr);
    EXPECT_EQ(QuorGetColorMap(1), nullptr);
    EXPECT_EQ(GetSavedGameModule(kMainViewModule).save, nullptr);
}

// The starter map made by the random map generator has cliffs: the view
// draws each cliff cell from its piece of the kind's cliff sheet (8 or 9),
// the ground's own texture where the sheet has its key colour.
TEST_F(ProgramViewTest, TheViewDrawsCliffCellsFromTheCliffSheets) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "meadow.wsv", "Wild Meadow", 20);
    ASSERT_FALSE(save.empty());
    int step = 0;
    int frames = 0;
    int cliffCells = 0;
    int drawnCells = 0;
    std::string badCells;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists)
                          return false;
                      const int size = GetMapSize();
                      if (step == 0) {
                          // The view goes to the first cliff of the map, which
                          // the player is shown.
                          for (int i = 0; i < size * size && step == 0; ++i) {
                              const int x = i % size;
                              const int y = i / size;
                              if (GetMapCell(x, y)->word & 0x400) {
                                  RevealRect(x - 16, y - 12, 32, 24, 0, GetPlayerSetupTable().localPlayer,
                                             nullptr);
                                  view->ScrollTo(x * 32, y * 32, true, true);
                                  step = 1;
                              }
                          }
                          return step == 0;
                      }
                      if (++frames < 10)
                          return false;
                      const TLoadedTerrain* set = GetLoadedTerrain();
                      CBitmap* frame = GetProgramState().window->GetBackBitmap();
                      const TRect& r = view->Rect();
                      for (int y = 0; y < size; ++y) {
                          for (int x = 0; x < size; ++x) {
                              const std::uint32_t word = GetMapCell(x, y)->word;
                              const int left = r.left + x * 32 - view->GetOriginX();
                              const int top = r.top + y * 32 - view->GetOriginY();
                              if (!(word & 0x400) || left < r.left || top < r.top || left + 32 > r.right ||
                                  top + 32 > r.bottom)
                                  continue;
                              ++cliffCells;
                              const int kind = (word >> 7) & 7;
                              const int column = (word >> 4) & 7;
                              const int row = word & 15;
                              const TTerrainTransition& ground = set->table[kind][kind];
                              // The best match of the two sheets: a pixel is the
                              // sheet's, or the ground's where the sheet has the key
                              // (the colour of the sheets' unused block).
                              int best = 0;
                              for (int sheetIndex : {8, 9}) {
                                  const CBitmap* sheet = set->table[kind][sheetIndex].tile.pBitmap;
                                  if (!sheet || !ground.tile.pBitmap)
                                      continue;
                                  const std::int32_t key = sheet->GetPixel(64, 64);
                                  int same = 0;
                                  for (int j = 0; j < 32; ++j) {
                                      for (int i = 0; i < 32; ++i) {
                                          std::int32_t want = sheet->GetPixel(column * 32 + i, row * 32 + j);
                                          if (want == key)
                                              want = ground.tile.pBitmap->GetPixel(
                                                  (x % std::max(1, ground.cols)) * 32 + i,
                                                  (y % std::max(1, ground.rows)) * 32 + j);
                                          same += frame->GetPixel(left + i, top + j) == want ? 1 : 0;
                                      }
                                  }
                                  best = std::max(best, same);
                              }
                              // Animals may stand on a cliff's foot.
                              if (best >= 32 * 32 * 9 / 10)
                                  ++drawnCells;
                              else
                                  badCells += " " + std::to_string(x) + "," + std::to_string(y);
                          }
                      }
                      return true;
                  }),
              0);
    EXPECT_GE(cliffCells, 4);
    EXPECT_EQ(drawnCells, cliffCells) << badCells;
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

TEST_F(ProgramViewTest, TheProgramsSavedGamesKeepWhereTheViewStood) {
    const std::string first = MakeSave();
    ASSERT_FALSE(first.empty());
    const std::string second = m_folder.Dir() + "viewed.wsv";
    std::uint32_t saved = 99;
    bool placedBySave = true;
    int frames = 0;
    ASSERT_EQ(Run("\"" + first + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      // A save without the view's chunk: the view went to the
                      // local player's start.
                      placedBySave = view->IsPositionRestored();
                      view->ScrollTo(600, 500, false, true);
                      saved = SaveCurrentGame(second.c_str(), "view");
                      return true;
                  }),
              0);
    ASSERT_EQ(saved, 0u);
    EXPECT_FALSE(placedBySave);

    Reset();
    int originX = -1, originY = -1;
    bool restored = false;
    ASSERT_EQ(Run("\"" + second + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists)
                          return false;
                      originX = view->GetOriginX();
                      originY = view->GetOriginY();
                      restored = view->IsPositionRestored();
                      return true;
                  }),
              0);
    EXPECT_TRUE(restored);
    EXPECT_EQ(originX, 600);
    EXPECT_EQ(originY, 500);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// The program's own start-up stands behind the selection, the keys and the
// cursors: a click on an own unit in the running game selects it, Control+1
// makes it group 1, and the cursor set of the configuration is loaded.
TEST_F(ProgramViewTest, TheProgramSelectsAndGroupsByMouseAndKeys) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool keyFocus = false;
    bool services = false;
    bool cursors = false;
    CWVisualObject* unit = nullptr;
    TObjectHandle handle = 0;
    bool selected = false;
    std::uint8_t group = 0;
    int frames = 0;
    int step = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
                      if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      switch (step) {
                      case 0: {
                          keyFocus = GetHotkeyWindow() && view->GetDesktop()->GetFocus() == GetHotkeyWindow();
                          services = typeid(GetToolkitInterfaceServices()) == typeid(CGameToolkitServices) &&
                                     GetViewKeyHooks().browseNotifications && GetViewKeyHooks().browseChat;
                          cursors = AreCursorsLoaded() &&
                                    IsHardwareCursor() == (GetGameConfig().hardwareCursor != 0);
                          const std::uint8_t local = GetGameSettings().localKingdom;
                          for (const TViewNode* n = view->GetFirstNode(); n && !unit; n = n->next) {
                              CWVisualObject* o = n->record.object;
                              if (!o || o->kingdom != local || !(o->GetFlags() & kObjUnit))
                                  continue;
                              TShortRect r;
                              o->GetRect(r);
                              const int x = (r.left + r.right) / 2 - view->GetOriginX() + view->Rect().left;
                              const int y = (r.top + r.bottom) / 2 - view->GetOriginY() + view->Rect().top;
                              if (x < view->Rect().left + 20 || x > view->Rect().right - 20 ||
                                  y < view->Rect().top + 20 || y > view->Rect().bottom - 20)
                                  continue;
                              unit = o;
                              handle = o->GetHandle();
                              window->QueueMouse(TEV_MOUSEMOVE, x, y);
                              window->QueueMouse(TEV_LBUTTONDOWN, x, y);
                              window->QueueMouse(TEV_LBUTTONUP, x, y);
                          }
                          step = unit ? 1 : 3;
                          return !unit;
                      }
                      case 1:
                          selected = GetObjectByHandle(handle) == unit && (unit->GetFlags() & kObjSelected);
                          window->QueueKey(true, VK_CONTROL);
                          window->QueueKey(true, '1');
                          window->QueueKey(false, '1');
                          window->QueueKey(false, VK_CONTROL);
                          step = 2;
                          return false;
                      default:
                          if (GetObjectByHandle(handle) == unit)
                              group = unit->groupNumber;
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(keyFocus);
    EXPECT_TRUE(services);
    EXPECT_TRUE(cursors);
    ASSERT_NE(unit, nullptr) << "no own unit in sight";
    EXPECT_TRUE(selected);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    EXPECT_EQ(GetHotkeyWindow(), nullptr);
    EXPECT_FALSE(AreCursorsLoaded());
}

// A termination signal during a running game ends the program by the next
// pass of its loop, without a question: the game is destroyed on the usual
// way out and the program's settings file is written whole.
TEST_F(ProgramViewTest, ATerminationSignalEndsARunningGameAtOnce) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool raised = false;
    int passesAfter = 0;
    std::string folder;
    const int result = Run("\"" + save + "\"", [&] {
        if (raised) {
            ++passesAfter;
            return false;
        }
        if (!GetGameView() || !GetGameSessionState().gameExists)
            return false;
        if (const TDirectoryRecord* program = GetDirectoryRecord(DIRREC_PROGRAM))
            folder = program->path;
        std::raise(SIGTERM);
        raised = true;
        return false;
    });
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(raised);
    EXPECT_EQ(passesAfter, 0);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    EXPECT_EQ(GetGameView(), nullptr);
    EXPECT_EQ(GetGameSessionState().gameExists, 0u);
    // The settings the program wrote on its way out read back whole.
    ASSERT_FALSE(folder.empty());
    std::ifstream in(folder + "quor.ini", std::ios::binary);
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(ini.find("[SOUND]"), std::string::npos);
    EXPECT_EQ(ini.back(), '\n');
}

} // namespace

// F2 saves the game quickly; a quick save that cannot be written says why
// in the system's words (a folder stands where its temporary file goes).
TEST_F(ProgramViewTest, AQuickSaveThatFailsSaysWhy) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    std::string said;
    int frames = 0, step = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      auto* window = dynamic_cast<CMemoryWindow*>(GetProgramState().window);
                      if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10 ||
                          window->GetQueuedInputCount() > 0)
                          return false;
                      if (step == 0) {
                          std::filesystem::create_directories(std::string(GetProgramDirectory()) +
                                                              "Save/quick.wsv.tmp/in the way");
                          window->QueueKey(true, VK_F1 + 1);
                          window->QueueKey(false, VK_F1 + 1);
                          step = 1;
                          return false;
                      }
                      if (++step < 5)
                          return false;
                      said = view->GetMessage(view->GetMessageCount() - 1);
                      return true;
                  }),
              0);
    EXPECT_EQ(said, "Quick save failed: the game could not be written to the Save folder (" +
                        std::string(std::strerror(EISDIR)) + ").");
}
