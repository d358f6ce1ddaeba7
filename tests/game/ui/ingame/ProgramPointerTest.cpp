// The real program, started as main starts it (headless), with the fast
// mouse pointer saved in its quor.ini (HWCURSOR=1), as at the start after a
// player chose it: the pointer the window shows on the menus and in a game is
// the game's own arrow, in its colours with its dark outline, never none.
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameView.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the program with the fast pointer switched on and samples what the window's pointer looks
// like while it runs. The fixture gives m_editIni a function that changes the ini text. The
// callbacks passed to Run steer the program by clicks, store WindowPointer() samples in locals of
// the test and return true once they have what they need. The samples are judged after Run has
// returned, so a bad pointer does not break off the run.
class ProgramPointerTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        m_editIni = [](std::string& ini) {
            const std::string key = "HWCURSOR=0";
            const std::size_t at = ini.find(key);
            // Text without this exact setting passes unchanged. The menu test's check that
            // hardwareCursor is 1 would then show that the edit did not take.
            if (at != std::string::npos)
                ini.replace(at, key.size(), "HWCURSOR=1");
        };
    }
    void TearDown() override {
        ResetMenuMusic();
        CProgramRunTest::TearDown();
    }

    CTempFolder m_folder;
};

// What the window's pointer shows: the game's arrow (its picture's hot
// spot), with opaque dark pixels (the outline) and light ones (the fill).
struct TPointer {
    bool present = false;
    bool arrowHotSpot = false;
    int dark = 0;
    int light = 0;
    bool fast = false;
    // Both counts must pass 8, so a blank or one-coloured picture fails: 40 dark and 0 light
    // pixels give false.
    bool Outlined() const { return present && arrowHotSpot && dark > 8 && light > 8; }
};

TPointer WindowPointer() {
    TPointer p;
    // Read before the early returns, so it is filled in even when the window has no pointer.
    p.fast = IsHardwareCursor();
    COSWindow* window = GetProgramState().window;
    CCursor* cursor = window ? window->GetCursor() : nullptr;
    if (!cursor)
        return p;
    p.present = true;
    const tagDrawDef* arrow = FindDrawDef("ch_arrow");
    p.arrowHotSpot = arrow && cursor->GetHotX() == arrow->hotX && cursor->GetHotY() == arrow->hotY;
    std::vector<DWORD> argb;
    int w = 0, h = 0;
    // On failure the counts stay 0 while present is true, which tells this case from a missing
    // pointer in the failure text.
    if (!BuildCursorColours(cursor, argb, w, h))
        return p;
    for (DWORD c : argb) {
        // A zero top byte is a fully transparent pixel. Its colour is often 0, so without this
        // skip it would count as dark outline.
        if ((c >> 24) == 0)
            continue;
        const int sum = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
        // The sum runs from 0 to 765. 0xFF202020 gives 96 and is dark, 0xFFF0F0F0 gives 720 and is
        // light, and a sum from 150 to 600 counts as neither.
        p.dark += sum < 150 ? 1 : 0;
        p.light += sum > 600 ? 1 : 0;
    }
    return p;
}

TEST_F(ProgramPointerTest, TheSavedFastPointerIsTheGamesOutlinedArrowOnTheMenus) {
    ResetMenuMusic();
    TPointer onMain, onSingle;
    bool clicked = false;
    const int result = Run("", [&] {
        // Waits until earlier clicks have been taken from the queue, so that a step does not act
        // on a screen that is about to change.
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        if (CTitleScreen* title = GetTitleScreen()) {
            if (!clicked) {
                clicked = true;
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
            }
            return false;
        }
        if (GetSingleMenu()) {
            onSingle = WindowPointer();
            return true;
        }
        if (CMainMenu* main = GetMainMenu()) {
            onMain = WindowPointer();
            Click(main->GetButton(0));
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetGameConfig().hardwareCursor, 1);
    EXPECT_TRUE(onMain.fast);
    EXPECT_TRUE(onMain.Outlined()) << onMain.present << " " << onMain.dark << " " << onMain.light;
    EXPECT_TRUE(onSingle.Outlined()) << onSingle.present << " " << onSingle.dark << " " << onSingle.light;
}

TEST_F(ProgramPointerTest, TheSavedFastPointerIsTheGamesOutlinedArrowInAGame) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    int frames = 0;
    TPointer inGame;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      // The counter stands last in the condition, so calls before the view and the
                      // game exist are not counted. The tenth counted call takes the sample.
                      if (!GetGameView() || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      inGame = WindowPointer();
                      return true;
                  }),
              0);
    EXPECT_TRUE(inGame.fast);
    EXPECT_TRUE(inGame.Outlined()) << inGame.present << " " << inGame.dark << " " << inGame.light;
}

} // namespace
