// The real program's save dialog, headless on the starter content in a
// program folder of the test's own: a title typed over the one a listed save
// gave the field takes its place whole (also after Ctrl+A pressed and let go
// within one frame), and a save that cannot be written says why, under the
// player's title, in a box titled with the game's name.
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameMenu.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

CMsgBox* FindMessageBox() {
    CDesktop* desktop = GetScreenDesktop();
    for (CWindow* w = desktop ? desktop->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (auto* box = dynamic_cast<CMsgBox*>(w))
            return box;
    return nullptr;
}

std::vector<std::string> SavedTitles() {
    std::vector<std::string> titles;
    for (const tagSaveListEntry& e : ListSaveFiles(kListSavedGames))
        titles.emplace_back(e.title);
    return titles;
}

bool Holds(const std::vector<std::string>& titles, const std::string& title) {
    for (const std::string& t : titles)
        if (t == title)
            return true;
    return false;
}

class ProgramSaveDialogTest : public CProgramClockTest {
protected:
    // The program folder: the starter content but for quor.ini and SAVE;
    // `saveIsFile` makes SAVE a plain file, where no save can go.
    std::string MakeFolder(bool saveIsFile, bool noSaves = false) {
        namespace fs = std::filesystem;
        const std::string folder = LinkedProgramFolder(m_tmp, {"quor.ini", "save"});
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
        if (saveIsFile) {
            std::ofstream(folder + "SAVE") << "not a folder";
        } else {
            fs::create_directories(folder + "SAVE");
            if (noSaves)
                return folder;
            // One saved game ("Headless") in the list: opening the dialog
            // selects it and puts its title in the field.
            fs::copy_file(m_start, folder + "SAVE/quick.wsv");
        }
        return folder;
    }
    // Runs the game saved in m_start in `folder`; `step` is asked every
    // frame once the game stands and ends the run when it answers true.
    int Play(const std::string& folder, const std::function<bool()>& step) {
        int frames = 0;
        return Run(
            "\"" + m_start + "\"",
            [&] {
                AdvanceTestClock(50000);
                if (!GetGameView() || !Window() || !GetGameSessionState().gameExists || ++frames < 10)
                    return false;
                return step();
            },
            3000, folder);
    }
    void SetUp() override {
        CProgramClockTest::SetUp();
        m_start = SaveStartedMap(m_tmp.Dir() + "start.wsv", "Two Camps", 10);
    }

    CTempFolder m_tmp;
    std::string m_start;
};

// Opens the save dialog from the in-game menu over a few frames; true once
// it stands.
struct TOpenSave {
    int stage = 0;
    int wait = 0;
    bool Step() {
        if (GetSaveDialog())
            return true;
        if (wait > 0) {
            --wait;
            return false;
        }
        if (stage == 0 || !GetGameMenu()) {
            Press(VK_F1 + 9);
            stage = 1;
        } else {
            Press('S');
        }
        wait = 2;
        return false;
    }
};

// The open save dialog's title field; null when the dialog is not open.
const CEditBox* TitleField() {
    const CSaveDialog* dialog = GetSaveDialog();
    return dialog ? dialog->GetTitleField() : nullptr;
}

// The step that opens the save dialog, then lets `wait` frames pass.
TFrameStep OpenSave(int wait) {
    auto open = std::make_shared<TOpenSave>();
    return [open, wait] {
        if (!open->Step())
            return kStepStay;
        return wait;
    };
}

TEST_F(ProgramSaveDialogTest, ATitleTypedOverTheListedOneTakesItsPlaceAlsoAfterAQuickCtrlA) {
    ASSERT_FALSE(m_start.empty());
    const std::string folder = MakeFolder(false);
    std::string shownTitle;
    bool wholeSelected = false;
    std::vector<std::string> afterFirst;
    std::vector<std::string> afterSecond;
    // Waits for the dialog to close on the title entered, then keeps the
    // titles of the list.
    const auto saved = [](std::vector<std::string>& titles) {
        return [&titles] {
            if (GetSaveDialog())
                return kStepStay;
            titles = SavedTitles();
            return 0;
        };
    };
    const std::vector<TFrameStep> steps = {
        OpenSave(3),
        [&] {
            const CEditBox* field = TitleField();
            if (!field)
                return kStepEnd;
            shownTitle = GetSaveDialog()->GetTypedTitle();
            wholeSelected = field->GetSelectionStart() == 0 &&
                            field->GetSelectionEnd() == shownTitle.size() && field->IsFocused();
            Type("first1024");
            Press(VK_RETURN);
            return 0;
        },
        saved(afterFirst),
        OpenSave(3),
        [] {
            if (!GetSaveDialog())
                return kStepEnd;
            // The caret to the end, nothing selected: then Ctrl+A, pressed
            // and let go within the frame.
            Press(VK_END);
            Window()->QueueKey(true, VK_CONTROL);
            Press('A');
            Window()->QueueKey(false, VK_CONTROL);
            return 1;
        },
        [] {
            if (!GetSaveDialog())
                return kStepEnd;
            Type("second");
            Press(VK_RETURN);
            return 0;
        },
        saved(afterSecond),
    };
    ASSERT_EQ(Play(folder, CFrameSteps(steps)), 0);
    EXPECT_EQ(shownTitle, "Headless");
    EXPECT_TRUE(wholeSelected);
    EXPECT_TRUE(Holds(afterFirst, "first1024"));
    EXPECT_FALSE(Holds(afterFirst, "first1024Headless"));
    EXPECT_TRUE(Holds(afterFirst, "Headless"));
    EXPECT_TRUE(Holds(afterSecond, "second"));
    EXPECT_FALSE(Holds(afterSecond, "first1024second"));
    EXPECT_EQ(afterSecond.size(), 3u);
}

TEST_F(ProgramSaveDialogTest, ASaveThatCannotBeWrittenSaysWhyUnderThePlayersTitle) {
    ASSERT_FALSE(m_start.empty());
    const std::string folder = MakeFolder(true);
    std::string text;
    std::string title;
    int frames = 0;
    const std::vector<TFrameStep> steps = {
        OpenSave(0),
        [] {
            if (!GetSaveDialog())
                return kStepEnd;
            GetSaveDialog()->SetTypedTitle("The ford at dawn");
            Press(VK_RETURN);
            return 0;
        },
        [&] {
            if (CMsgBox* box = FindMessageBox()) {
                text = box->GetText();
                title = box->GetTitle() && box->GetTitle()->GetText() ? box->GetTitle()->GetText() : "";
                return kStepEnd;
            }
            return ++frames >= 20 ? kStepEnd : kStepStay;
        },
    };
    ASSERT_EQ(Play(folder, CFrameSteps(steps)), 0);
    // The player's title and the system's reason; not the file's inner name.
    EXPECT_NE(text.find("\"The ford at dawn\" could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
    EXPECT_EQ(text.find("SAVE\\"), std::string::npos) << text;
    EXPECT_EQ(text.find(".wsv"), std::string::npos) << text;
    EXPECT_EQ(title, "Quor");
}

// How bright a pixel of the 5:6:5 screen is, 0 to 255.
int Brightness(std::int32_t pixel) {
    const int r = ((pixel >> 11) & 31) * 255 / 31;
    const int g = ((pixel >> 5) & 63) * 255 / 63;
    const int b = (pixel & 31) * 255 / 31;
    return (r * 3 + g * 6 + b) / 10;
}

// With no saved game in the list, the title the player types stands out
// bright on the field's dark board, and the blinking caret shows after it.
TEST_F(ProgramSaveDialogTest, WithNoSavedGameTheTypedTitleAndItsCaretAreReadable) {
    ASSERT_FALSE(m_start.empty());
    const std::string folder = MakeFolder(false, true);
    int frames = 0;
    int textBright = 0, background = 255;
    bool caretSeen = false, focused = false;
    std::string typed;
    const std::vector<TFrameStep> steps = {
        OpenSave(3),
        [] {
            if (!GetSaveDialog())
                return kStepEnd;
            Type("Abc");
            return 3;
        },
        [&] {
            const CEditBox* field = TitleField();
            if (!field)
                return kStepEnd;
            typed = field->GetText();
            focused = field->IsFocused();
            CBitmap* front = Window()->GetFrontBitmap();
            const TRect& r = field->Rect();
            // The text's columns, and the caret's column just
            // after them.
            int caretColumn = 0;
            for (int x = r.left; x <= r.right; ++x) {
                int column = 0;
                for (int y = r.top; y <= r.bottom; ++y) {
                    const int b = Brightness(front->GetPixel(x, y));
                    if (x < r.left + 30)
                        textBright = std::max(textBright, b);
                    if (x > r.right - 20)
                        background = std::min(background, b);
                    column += b > 150 ? 1 : 0;
                }
                if (x > r.left + 20 && x < r.left + 60 && column >= 14)
                    caretColumn = x;
            }
            caretSeen = caretSeen || caretColumn != 0;
            return caretSeen || ++frames > 40 ? kStepEnd : kStepStay;
        },
    };
    ASSERT_EQ(Play(folder, CFrameSteps(steps)), 0);
    EXPECT_EQ(typed, "Abc");
    EXPECT_TRUE(focused);
    EXPECT_GE(textBright - background, 100) << "the title against the field's board";
    EXPECT_TRUE(caretSeen) << "the caret after the title";
}

} // namespace
