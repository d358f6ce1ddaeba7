// The real program, started as main starts it (headless) on a saved game of
// a starter map: its start-up loads the fonts and help texts, reads the HUD
// layout and makes the game screen; the game shows the view in the layout's
// view box with the HUD and the minimap around it; its input script drives
// it as a player would; and the shutdown takes all of it down again.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/files/DiskService.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/windows/RenderCache.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/session/CommandIssuers.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/ProgramServices.h"
#include "game/units/Peon.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/Minimap.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/StarterWorld.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>

namespace {

class ProgramHudTest : public CProgramRunTest {
protected:
    // A saved game of "Two Camps" a few seconds in.
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }

    // The layout the starter configuration names, as the program reads it.
    static tagHudLayout StarterLayout() {
        CStarterFileSystemScope files;
        GetHudLayout() = tagHudLayout{};
        CreateHud("LAYOUT1024L");
        tagHudLayout layout = GetHudLayout();
        ReleaseHudImage();
        GetHudLayout() = tagHudLayout{};
        layout.background = nullptr;
        return layout;
    }

    std::string WriteScript(const std::string& text) {
        const std::string path = m_folder.Dir() + "script.txt";
        std::ofstream(path) << text;
        return path;
    }

    CTempFolder m_folder;
};

// During the game everything the start-up made stands, the view lies in the
// layout's view box, the minimap's frame follows the view and the counters
// show the local kingdom's stock; after the end it is all gone.
TEST_F(ProgramHudTest, TheStartUpBringsUpTheGameScreenAndTheShutdownTakesItDown) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool fonts = false, help = false, services = false, screen = false, inBox = false, frameFollows = false;
    bool counters = false;
    std::string wood;
    std::string expectedWood;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      fonts = true;
                      for (int f = 0; f < kInterfaceFontCount; ++f)
                          fonts = fonts && GetInterfaceFont(f) != nullptr;
                      help = GetHelpTable() != nullptr &&
                             GetToolkitInterfaceServices().GetHelpTextTable() == GetHelpTable();
                      services = typeid(GetProgramServices()) == typeid(CInGameProgramServices) &&
                                 typeid(GetToolkitInterfaceServices()) == typeid(CGameToolkitServices);
                      screen = GetGameScreen() != nullptr &&
                               GetGameScreen()->GetParent() == GetProgramState().desktop;
                      screen = screen && GetHudLayout().background != nullptr;
                      TRect box{};
                      inBox = GetHudViewRect(box) && view->Rect().left == box.left &&
                              view->Rect().top == box.top && view->Rect().right == box.right &&
                              view->Rect().bottom == box.bottom;
                      view->ScrollTo(640, 480, false, true);
                      const CMinimap* minimap = GetMinimap();
                      frameFollows = minimap && minimap->GetViewFrame().left == view->GetOriginX() / 32 &&
                                     minimap->GetViewFrame().top == view->GetOriginY() / 32;
                      const CTreasury* treasury = GetKingdomTreasury(GetGameSettings().localKingdom);
                      char text[kCounterTextSize] = "none";
                      if (treasury)
                          FormatCounter(treasury->GetAvailable(kResourceWood), text);
                      expectedWood = text;
                      wood = GetGameScreen() ? GetGameScreen()->GetCounterText(kResourceWood) : "";
                      counters =
                          GetGameScreen() && std::string(GetPopulationText()).find('/') != std::string::npos;
                      return true;
                  }),
              0);
    EXPECT_TRUE(fonts);
    EXPECT_TRUE(help);
    EXPECT_TRUE(services);
    EXPECT_TRUE(screen);
    EXPECT_TRUE(inBox);
    EXPECT_TRUE(frameFollows);
    EXPECT_TRUE(counters);
    EXPECT_EQ(wood, expectedWood);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // Taken down in the reverse order, none of it left behind.
    EXPECT_EQ(GetGameScreen(), nullptr);
    EXPECT_EQ(GetMinimap(), nullptr);
    EXPECT_EQ(GetHelpTable(), nullptr);
    for (int f = 0; f < kInterfaceFontCount; ++f)
        EXPECT_EQ(GetInterfaceFont(f), nullptr) << f;
    EXPECT_EQ(GetRenderCache(), nullptr);
    EXPECT_EQ(GetHudLayout().background, nullptr);
    EXPECT_EQ(GetHudButtonSheet(kHudButtonMenu), nullptr);
    EXPECT_NE(typeid(GetToolkitInterfaceServices()), typeid(CGameToolkitServices));
}

// The input script clicks the minimap, which moves the view there, and
// takes a screenshot of the screen with the HUD.
TEST_F(ProgramHudTest, AnInputScriptMovesTheViewByTheMinimapAndTakesAScreenshot) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    const tagHudLayout layout = StarterLayout();
    const int clickX = (layout.minimap.left + layout.minimap.right) / 2;
    const int clickY = (layout.minimap.top + layout.minimap.bottom) / 2;
    const std::string shot = m_folder.Dir() + "shot.bmp";
    GetProgramState().entry.inputScript = WriteScript(
        "wait-game\nwait-frames 5\nclick " + std::to_string(clickX) + " " + std::to_string(clickY) +
        "\nwait-frames 5\nscreenshot " + shot + "\nwait-frames 2\nquit\n");
    int originX = -1, originY = -1;
    TShortRect frame{};
    TShortPoint cellsPerPixel{1, 1};
    TRect minimapRect{};
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      const CMinimap* minimap = GetMinimap();
                      if (view && minimap) {
                          originX = view->GetOriginX();
                          originY = view->GetOriginY();
                          frame = minimap->GetViewFrame();
                          cellsPerPixel = minimap->GetCellsPerPixel();
                          minimapRect = minimap->Rect();
                      }
                      return false;
                  }),
              0);
    // The frame is centred on the clicked cell and the view stands at the
    // frame's corner.
    const int cellX = (clickX - minimapRect.left) * cellsPerPixel.x;
    const int cellY = (clickY - minimapRect.top) * cellsPerPixel.y;
    EXPECT_NEAR((frame.left + frame.right) / 2, cellX, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, cellY, 1);
    EXPECT_EQ(originX, frame.left * 32);
    EXPECT_EQ(originY, frame.top * 32);
    // The screenshot reads back as a picture of the whole screen.
    CDiskService disk;
    TError error = nullptr;
    CFile* file = disk.Open(shot.c_str(), FILEMODE_READONLY, &error);
    ASSERT_NE(file, nullptr) << shot;
    CBitmap* picture = ReadBmp(file, &error, FALSE);
    delete file;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 1024);
    EXPECT_EQ(picture->GetHeight(), 768);
    delete picture;
}

TEST_F(ProgramHudTest, AScriptThatDoesNotParseEndsTheStartUpWithAFailure) {
    GetProgramState().entry.inputScript = WriteScript("wait-game\nfly 1 2\n");
    EXPECT_EQ(Run(
                  "", [] { return false; }, 50),
              kExitFailed);
    GetProgramState().entry.inputScript = m_folder.Dir() + "missing.txt";
    EXPECT_EQ(Run(
                  "", [] { return false; }, 50),
              kExitFailed);
}

// Clicks select a worker of the local camp and send it to a tree; after some
// game time the kingdom's wood has grown. Selection by click belongs to the
// battlefield input: without it the test has nothing to drive.
TEST_F(ProgramHudTest, InjectedClicksSendAWorkerToATreeAndTheWoodGrows) {
    // The camp's own wood lies beyond its first sight: the map is explored.
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps-explored.wsv", "Two Camps", 20, true);
    ASSERT_FALSE(save.empty());
    // Both runs first centre the view between a worker and the nearest tree
    // it can be sent to.
    bool centred = false;
    auto centre = [&](CGameView& view) {
        int x = 0, y = 0, middleX = 0, middleY = 0;
        if (!centred && FindTreeNearAWorker(GetGameSettings().localKingdom, x, y, middleX, middleY))
            view.ScrollTo(middleX, middleY, true, true);
        centred = true;
    };
    // First run: where the worker and the tree show on the screen.
    int workerX = -1, workerY = -1, treeX = -1, treeY = -1;
    bool selectable = false;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists)
                          return false;
                      if (!centred) {
                          centre(*view);
                          return false;
                      }
                      selectable = GetViewServices().GetSelectionList() != nullptr;
                      const std::uint8_t local = GetGameSettings().localKingdom;
                      ObjList* units = GetKingdomUnits(local);
                      ObjList::TNode* it = nullptr;
                      for (CWVisualObject* u = units ? units->First(it) : nullptr; u; u = units->Next(it))
                          if (u->GetClassId() == kKindPeon && view->IsObjectVisible(*u)) {
                              workerX = view->Rect().left + u->pixelX - view->GetOriginX();
                              workerY = view->Rect().top + u->pixelY - view->GetOriginY();
                              break;
                          }
                      const TShortRect& cells = view->GetVisibleCells();
                      for (int y = cells.top; y <= cells.bottom && treeX < 0; ++y)
                          for (int x = cells.left; x <= cells.right && treeX < 0; ++x)
                              if (IsChoppableTree(x, y, local)) {
                                  treeX = view->Rect().left + x * 32 + 16 - view->GetOriginX();
                                  treeY = view->Rect().top + y * 32 + 16 - view->GetOriginY();
                              }
                      return true;
                  }),
              0);
    if (!selectable)
        GTEST_SKIP() << "no selection by click in this program yet";
    ASSERT_GE(workerX, 0);
    ASSERT_GE(treeX, 0);

    Reset();
    centred = false;
    GetProgramState().entry.inputScript = WriteScript(
        "wait-game\nwait-frames 3\nclick " + std::to_string(workerX) + " " + std::to_string(workerY) +
        "\nwait-frames 3\nclick " + std::to_string(treeX) + " " + std::to_string(treeY) + " right\n");
    std::uint32_t before = 0, after = 0;
    bool sped = false;
    ASSERT_EQ(Run(
                  "\"" + save + "\"",
                  [&] {
                      const CTreasury* treasury = GetKingdomTreasury(GetGameSettings().localKingdom);
                      if (!treasury || !GetGameSessionState().gameExists || !GetGameView())
                          return false;
                      centre(*GetGameView());
                      if (!sped) {
                          before = treasury->GetAmount(kResourceWood);
                          sped = IssueGameSpeed(20);
                      }
                      after = treasury->GetAmount(kResourceWood);
                      return after > before;
                  },
                  60000),
              0);
    EXPECT_GT(after, before);
}

} // namespace
