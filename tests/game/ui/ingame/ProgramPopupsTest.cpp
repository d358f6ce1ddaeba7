// The real program, started on a saved game as main starts it (headless):
// every dialog and popup of the running game is drawn in front of the
// battlefield (its rectangle on the screen no longer shows what was there)
// and its first button answers a click; the pause notice shows over the view
// and goes again; and the program ends cleanly with any of them open, help
// mode included.
//
// With QUOR_POPUP_SHOTS set to a folder, the popup test writes a screenshot
// of each popup there (to look at them, not to check them).
#include "compat/MessageBox.h"
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InputScript.h"
#include "game/session/InterfaceServices.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/DisconnectDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/ingame/TradeDialogs.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The screen as shown, pixel by pixel.
struct TFrame {
    // An empty frame has size 0 and no pixels. In a filled one the pixel at (x, y) is at index y *
    // width + x.
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> pixels;

    // Copies the pixels out of the front bitmap, so a frame can still be compared after the
    // program has drawn over the screen. Without a window or a front bitmap the frame comes back
    // empty.
    static TFrame Take() {
        TFrame frame;
        CBitmap* shown = Window() ? Window()->GetFrontBitmap() : nullptr;
        if (!shown)
            return frame;
        frame.width = shown->GetWidth();
        frame.height = shown->GetHeight();
        frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height));
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)] =
                    shown->GetPixel(x, y);
        return frame;
    }
    // The share (0 to 1) of the rectangle's pixels that differ between two
    // frames.
    static double Changed(const TFrame& a, const TFrame& b, const TRect& r) {
        // Frames of different sizes cannot be compared by index. They give 0, as an empty first
        // frame does, so a test that expects a change fails when a capture is missing.
        if (a.width != b.width || a.height != b.height || a.pixels.empty())
            return 0;
        long changed = 0;
        long all = 0;
        // The right and bottom edges belong to the rectangle: left 10 to right 19 is ten columns.
        // Parts outside the screen are cut off, so a left edge of -5 starts at column 0.
        for (int y = std::max<int>(r.top, 0); y <= r.bottom && y < a.height; ++y)
            for (int x = std::max<int>(r.left, 0); x <= r.right && x < a.width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
                changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
                ++all;
            }
        // A rectangle wholly off the screen has no pixels to count and gives 0 instead of a
        // division by zero.
        return all ? double(changed) / double(all) : 0;
    }
};

// The control of a dialog with a control id, among its children.
CWindow* Control(const CWindow& dialog, DWORD id) {
    // Looks at direct children, not at children of children, and returns the first match. A child
    // that is not a CHelpCtl is passed over, since the id is read through that class.
    for (CWindow* child = dialog.GetFirstChild(); child; child = child->GetNextSibling())
        if (const auto* control = dynamic_cast<const CHelpCtl*>(child);
            control && control->GetControlID() == id)
            return child;
    return nullptr;
}

// Without the hook or the orders buttons nothing is opened. The result is whatever order dialog is
// open at the end, so one that was open before would be returned too.
CWindow* OpenOrderDialog(const char* action) {
    TOrderDialogHooks& hooks = GetOrderDialogHooks();
    if (hooks.openOrderDialog && GetOrdersButtons())
        hooks.openOrderDialog(action, GetOrdersButtons(), nullptr);
    return GetOpenOrderDialog();
}

// One popup: how it opens, the window it is, its first button (a control id
// in it), whether that button's click was answered (given the popup's
// rectangle before the click) and how it goes when the click left it open.
// The pause of the Pause key.
constexpr std::uint32_t kPausePlayer = 4;

// The table is built before the game runs, so a row holds functions instead of window pointers.
// window is asked again at each use, because the click may have destroyed the popup.
struct TPopup {
    const char* name;
    std::function<void()> open;
    std::function<CWindow*()> window;
    DWORD button;
    // Gets the rectangle saved before the click, since the popup may be gone by the time this is
    // asked.
    std::function<bool(const TRect& before)> answered;
    // Called when window() still finds the popup after the click has been judged.
    std::function<void()> close;
};

std::vector<TPopup> Popups() {
    // Makes the check for popups that their button closes: answered means that window() now gives
    // null. The getter is captured by value because the returned function outlives this call.
    auto gone = [](std::function<CWindow*()> window) { return [window](const TRect&) { return !window(); }; };
    // The getters cast to CWindow* so that popups of different classes fit one table. A null
    // pointer stays null through the cast, so "not open" is kept.
    auto chat = [] { return static_cast<CWindow*>(GetChatDialog()); };
    auto diplomacy = [] { return static_cast<CWindow*>(GetDiplomacyDialog()); };
    auto tribute = [] { return static_cast<CWindow*>(GetTributeDialog()); };
    auto options = [] { return static_cast<CWindow*>(GetOptionsDialog()); };
    auto menu = [] { return static_cast<CWindow*>(GetGameMenu()); };
    auto quests = [] { return static_cast<CWindow*>(GetQuestsWindow()); };
    auto endGame = [] { return static_cast<CWindow*>(GetEndGameDialog()); };
    auto order = [] { return static_cast<CWindow*>(GetOpenOrderDialog()); };
    auto message = [] { return static_cast<CWindow*>(GetCurrentMsgWnd()); };
    auto wait = [] { return static_cast<CWindow*>(GetWaitPlayersDialog()); };
    // For rows whose button is expected to close the popup. If it fails to, answered is false and
    // nothing here closes it, so it may still stand there when the next row opens.
    auto none = [] {};
    return {
        // Custom opens the rows of the players: the dialog grows.
        {"chat", OpenChatDialog, chat, kChatCustomId,
         [chat](const TRect& before) { return chat() && !IsSameRect(chat()->Rect(), before); },
         [chat] {
             if (CWindow* w = chat()) {
                 w->ModifyStyle(0, WS_VISIBLE, TRUE);
                 // The Custom button makes this dialog grow and leaves it open, so the row itself
                 // has to destroy it before the next popup is opened.
                 delete w;
             }
         }},
        {"diplomacy", OpenDiplomacyDialog, diplomacy, kDiplomacyCancelId, gone(diplomacy), none},
        {"tribute", OpenTributeDialog, tribute, kTributeCancelId, gone(tribute), none},
        {"options", [] { OpenOptionsDialog(false); }, options, kOptionsOkId, gone(options), none},
        {"menu", OpenGameMenu, menu, kMenuBackId, gone(menu), none},
        {"quests", [] { OpenQuestsWindow(false); }, quests, kQuestsCloseId, gone(quests), none},
        // The last button keeps the player in the game: the dialog hides.
        {"end-game", [] { OpenEndGameDialog("win1", "win2", "IMAGES\\screens\\win.bmp", true, true); },
         endGame, kEndGameStayButton,
         [endGame](const TRect&) { return endGame() && !endGame()->HasStyle(WS_VISIBLE); },
         DeleteEndGameDialog},
        {"trade", [] { OpenOrderDialog("trade"); }, order, kTradeCancelId, gone(order), none},
        {"gamble", [] { OpenOrderDialog("gamble"); }, order, kGambleCancelId, gone(order), none},
        {"message", [] { GetInterfaceServices().OpenScriptMessage("A message of the map.", "", "Herald"); },
         message, MSGWND_CLOSE_ID, gone(message), none},
        // It closes by itself once the game moves on: the game stands still
        // while it is looked at. Its button asks whether to leave; the
        // answer here is no.
        {"wait-for-players",
         [] {
             PauseGame(kPausePlayer, 0);
             // The answer has to be in place before the button is clicked. The log is emptied as
             // well, so that an entry in it afterwards comes from this row and not from an earlier
             // message box.
             SetHeadlessMessageBoxAnswer(IDNO);
             ClearHeadlessMessageBoxLog();
             OpenWaitPlayersDialog();
         },
         wait, kDisconnectButtonId, [](const TRect&) { return !GetHeadlessMessageBoxLog().empty(); },
         [] {
             // Undoes what open set up: the prepared answer, the dialog and the pause. A pause
             // left over would make the rows after this one start in a halted game.
             SetHeadlessMessageBoxAnswer(0);
             DeleteNetworkDialogs();
             ResumeGame();
         }},
    };
}

class ProgramPopupsTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    // The count is last in the condition, so it grows only while the view, the window and the game
    // exist. The first nine such calls return false; from the tenth on it is true. Call it once
    // per callback, because each call counts.
    bool GameReady() {
        return GetGameView() && Window() && GetGameSessionState().gameExists && ++m_frames >= 10;
    }
    // A member, so the folder lives as long as the fixture and the save is there for the whole of
    // Run.
    CTempFolder m_folder;
    int m_frames = 0;
};

// What the callback saw of one popup, kept until Run is over. opened, answered and buttonFound
// start false, so a popup that was never reached fails its checks.
struct TPopupSeen {
    bool opened = false;
    double changed = 0;
    bool answered = false;
    bool buttonFound = false;
    bool paused = false;
    // The ids of the controls that the help button covers.
    std::vector<DWORD> underHelp;
};

// The visible controls of a dialog that take input (not its help button,
// not its labels) and meet the help button's rectangle.
std::vector<DWORD> ControlsUnderHelp(const CWindow& dialog) {
    std::vector<DWORD> covered;
    const CWindow* help = Control(dialog, HELP_BUTTON_ID);
    // A dialog without a help button has nothing that could be covered, so the list is empty.
    if (!help)
        return covered;
    const TRect& h = help->Rect();
    for (const CWindow* child = dialog.GetFirstChild(); child; child = child->GetNextSibling()) {
        // Labels take no input: a help button may stand over one.
        if (child == help || !child->HasStyle(WS_VISIBLE) || dynamic_cast<const CCaptionCtl*>(child))
            continue;
        const TRect& r = child->Rect();
        // Edges are inclusive, so rectangles that share one column or row meet: a right edge of 50
        // meets a left edge of 50, but not one of 51. A covered child that is not a CHelpCtl is
        // listed with id 0, so it still makes the list non-empty.
        if (r.left <= h.right && h.left <= r.right && r.top <= h.bottom && h.top <= r.bottom)
            covered.push_back(dynamic_cast<const CHelpCtl*>(child)
                                  ? dynamic_cast<const CHelpCtl*>(child)->GetControlID()
                                  : 0);
    }
    return covered;
}

// Walks through the table inside one run of the program, one phase per callback. A popup that
// opens takes twelve calls: open, wait, look and click, wait, judge and close, wait, move on.
// Returning between the phases lets the program handle input and draw.
TEST_F(ProgramPopupsTest, EveryPopupIsDrawnInFrontAndItsButtonAnswers) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    const char* shots = std::getenv("QUOR_POPUP_SHOTS");
    const std::vector<TPopup> popups = Popups();
    // Keyed by the popup's name, so names in the table must differ or two rows would share one
    // record.
    std::map<std::string, TPopupSeen> seen;
    std::size_t current = 0;
    int phase = 0;
    TFrame before;
    TRect openRect{};
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GameReady())
                          return false;
                      if (current >= popups.size())
                          return true;
                      const TPopup& popup = popups[current];
                      TPopupSeen& s = seen[popup.name];
                      // The phase is advanced before the case runs, so a case that sets it chooses
                      // what the next call does.
                      switch (phase++) {
                      case 0:
                          // Taken before the popup opens: this is the battlefield that the popup's
                          // rectangle is later compared with.
                          before = TFrame::Take();
                          popup.open();
                          return false;
                      case 1:
                      case 2:
                      case 3:
                          return false;
                      case 4: {
                          CWindow* window = popup.window();
                          s.opened = window != nullptr;
                          if (!window) {
                              // Skips the click and its waiting calls. The judging phase still
                              // runs, and there a check made by gone finds no window and reports
                              // true, so it is the opened flag that fails such a row.
                              phase = 8;
                              return false;
                          }
                          // A copy, not a reference, because the click below may destroy the
                          // window.
                          openRect = window->Rect();
                          s.underHelp = ControlsUnderHelp(*window);
                          s.changed = TFrame::Changed(before, TFrame::Take(), openRect);
                          if (shots)
                              WriteScreenshot(std::string(shots) + "/" + popup.name + ".bmp");
                          s.buttonFound = Control(*window, popup.button) != nullptr;
                          // Read before the click, while the popup is still open, since closing it
                          // may lift the pause.
                          s.paused = GetGameSessionState().pauseReasons != 0;
                          Click(Control(*window, popup.button));
                          return false;
                      }
                      case 5:
                      case 6:
                      case 7:
                          return false;
                      case 8:
                          // Judged before close runs, because closing would itself make the window
                          // vanish and hide a button that did nothing.
                          s.answered = popup.answered(openRect);
                          if (popup.window())
                              popup.close();
                          return false;
                      case 9:
                      // Time for the closed popup to leave the screen. Otherwise it could still be
                      // in the next row's before frame and lower the measured change.
                      case 10:
                          return false;
                      default:
                          phase = 0;
                          ++current;
                          return false;
                      }
                  }),
              0);
    // The checks come after the run, so one failing popup does not keep the others from being
    // opened and reported.
    for (const TPopup& popup : popups) {
        SCOPED_TRACE(popup.name);
        const TPopupSeen& s = seen[popup.name];
        EXPECT_TRUE(s.opened);
        // Not all pixels need to differ, since some of the popup may happen to match the
        // battlefield behind it. Of 20000 pixels more than 12000 must have changed.
        EXPECT_GT(s.changed, 0.6);
        EXPECT_TRUE(s.buttonFound);
        // The modal ones hold a game without network while they are open.
        const std::string name = popup.name;
        // The other rows are not checked for a pause. The wait-for-players row would prove
        // nothing, as it pauses the game itself.
        if (name == "chat" || name == "diplomacy" || name == "tribute" || name == "options" ||
            name == "menu" || name == "quests" || name == "message") {
            EXPECT_TRUE(s.paused);
        }
        EXPECT_TRUE(s.answered);
        EXPECT_TRUE(s.underHelp.empty())
            << s.underHelp.size() << " controls under the help button, the first "
            << (s.underHelp.empty() ? 0 : s.underHelp.front());
    }
}

TEST_F(ProgramPopupsTest, ThePauseKeyShowsTheNoticeOverTheViewAndTakesItAway) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    int step = 0;
    TFrame before;
    // This and the next value start as failures: no change while shown, full change after. A run
    // that ends early therefore cannot pass by accident.
    double shownChange = 0;
    double goneChange = 1;
    bool shown = false;
    bool gone = false;
    TRect box{};
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GameReady())
                          return false;
                      CGameView* view = GetGameView();
                      switch (step++) {
                      case 0:
                          before = TFrame::Take();
                          // Press and release are queued together and handled after this callback
                          // returns, hence the idle steps that follow.
                          Window()->QueueKey(true, VK_PAUSE);
                          Window()->QueueKey(false, VK_PAUSE);
                          return false;
                      case 1:
                      case 2:
                      case 3:
                          return false;
                      case 4:
                          shown = view->HasPauseNotice() && GetGameSessionState().pauseReasons != 0;
                          box = view->GetPauseNoticeRect();
                          // The notice's rectangle is relative to the view, while frames are in
                          // screen coordinates. With the view's top at 30, a notice top of 10
                          // becomes 40.
                          OffsetRect(&box, view->Rect().left, view->Rect().top);
                          shownChange = TFrame::Changed(before, TFrame::Take(), box);
                          if (const char* shots = std::getenv("QUOR_POPUP_SHOTS"))
                              WriteScreenshot(std::string(shots) + "/pause.bmp");
                          // The same key again, which must now lift the pause it set.
                          Window()->QueueKey(true, VK_PAUSE);
                          Window()->QueueKey(false, VK_PAUSE);
                          return false;
                      case 5:
                      case 6:
                      case 7:
                          return false;
                      default:
                          gone = !view->HasPauseNotice() && GetGameSessionState().pauseReasons == 0;
                          // Compared with the frame from before the first key press, in the
                          // notice's old place. The game has moved on a little since then, so a
                          // small difference is allowed: less than 0.3.
                          goneChange = TFrame::Changed(before, TFrame::Take(), box);
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(shown);
    EXPECT_GT(box.right - box.left, 50);
    EXPECT_GT(shownChange, 0.6);
    EXPECT_TRUE(gone);
    EXPECT_LT(goneChange, 0.3);
}

// The end-game dialog's texts, as the starter content words them, fit their
// fields whole in the fonts the program uses: both labels of a won and of a
// lost game, and the captions of the four buttons.
TEST_F(ProgramPopupsTest, TheEndGameTextsAreWholeInTheirFields) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    struct TFit {
        std::string text;
        int width = 0;
        int field = 0;
    };
    std::vector<TFit> fits;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GameReady())
                          return false;
                      for (const char* outcome : {"win", "lose"}) {
                          const std::string first = std::string(outcome) + "1";
                          const std::string second = std::string(outcome) + "2";
                          OpenEndGameDialog(first.c_str(), second.c_str(), nullptr, true, true);
                          CEndGameDialog* dialog = GetEndGameDialog();
                          // Ends the run early. The count of twelve texts after the run then
                          // fails, so a dialog that did not open is noticed.
                          if (!dialog)
                              return true;
                          // Measures a caption in its own font against the width of the given
                          // field. A missing caption, font or text is left out, which shows up as
                          // a count below twelve.
                          auto fit = [&](const CCaptionCtl* caption, const TRect& field) {
                              if (!caption || !caption->GetFont() || !caption->GetText())
                                  return;
                              // The field's right edge is inclusive, hence the 1: from 10 to 109
                              // there is room for 100 pixels.
                              fits.push_back({caption->GetText(),
                                              caption->GetFont()->GetTextWidth(caption->GetText(), -1),
                                              field.right - field.left + 1});
                          };
                          for (const CWindow* child = dialog->GetFirstChild(); child;
                               child = child->GetNextSibling())
                              if (const auto* label = dynamic_cast<const CCaptionCtl*>(child))
                                  fit(label, label->Rect());
                          // A button's caption is measured against the whole button, not against
                          // the caption's own rectangle as with the labels.
                          for (int i = 0; i < kEndGameButtons; ++i)
                              if (const CTextButton* button = dialog->GetButton(i))
                                  fit(button->GetCaption(), button->Rect());
                          // Deleted within the loop, so that the dialog of the won game is gone
                          // before the one of the lost game is opened.
                          DeleteEndGameDialog();
                      }
                      return true;
                  }),
              0);
    // Two labels and four buttons, twice.
    ASSERT_EQ(fits.size(), 12u);
    for (const TFit& f : fits) {
        EXPECT_FALSE(f.text.empty());
        EXPECT_LE(f.width, f.field) << "\"" << f.text << "\"";
    }
}

// The options dialog's volume selectors show their value, whether in use or
// not (music volume is out of use in the starter configuration): the thumb
// is drawn where the value puts it, and moves away with the value.
TEST_F(ProgramPopupsTest, TheOptionsVolumeSelectorsShowTheirValue) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    // The index ties the arrays together: 0 is the sound volume and 1 the music volume in thumbs,
    // enabled and moved.
    const DWORD ids[2] = {kOptionsSoundVolumeId, kOptionsMusicVolumeId};
    TRect thumbs[2]{};
    bool enabled[2]{};
    double moved[2]{};
    TFrame before;
    int step = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GameReady())
                          return false;
                      // Fetched anew in each call. It is still null in the first step, where the
                      // dialog gets opened.
                      COptionsDialog* options = GetOptionsDialog();
                      switch (step++) {
                      case 0:
                          OpenOptionsDialog(false);
                          return false;
                      case 1:
                      case 2:
                      case 3:
                          return false;
                      case 4:
                          // Without the dialog the run ends with the arrays at their zero values,
                          // and the checks below fail on them.
                          if (!options)
                              return true;
                          before = TFrame::Take();
                          for (int i = 0; i < 2; ++i) {
                              CListBox* slider = options->GetSlider(ids[i]);
                              // The place and state of the thumb are read before SetPos moves it,
                              // as the old place is what gets compared later.
                              thumbs[i] = slider->GetThumbRect();
                              enabled[i] = slider->GetThumbState() != THUMB_DISABLED;
                              // To the other end of the track.
                              slider->SetPos(slider->GetPos() > slider->GetMax() / 2 ? 0 : slider->GetMax());
                          }
                          return false;
                      case 5:
                      case 6:
                      case 7:
                          return false;
                      default:
                          // Looks at where each thumb was, not where it is now. If the selector
                          // drew no thumb, or did not redraw it, that spot would look the same as
                          // before.
                          for (int i = 0; i < 2; ++i)
                              moved[i] = TFrame::Changed(before, TFrame::Take(), thumbs[i]);
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(enabled[0]);
    // The music selector is expected to be disabled, yet it goes through the same drawing checks
    // below as the sound selector.
    EXPECT_FALSE(enabled[1]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(thumbs[i].right - thumbs[i].left, 10);
        EXPECT_GT(moved[i], 0.3);
    }
}

// The program ends (as a player quits) with a popup open, or in help mode
// with a tip shown over a dialog: it ends with status 0, and the sanitizers
// find nothing on the way.
struct TOpenAtEnd {
    const char* name;
    std::function<void()> open;
    std::function<CWindow*()> window;
    // True for rows where the dialog's help button is clicked as well, so that the program ends in
    // help mode.
    bool help;
};

// Called to count the rows, to name the tests and again inside each test, so it must give the same
// rows in the same order each time. It merely builds functions and opens nothing, which lets it
// run before the program has started.
std::vector<TOpenAtEnd> OpenAtEnd() {
    auto chat = [] { return static_cast<CWindow*>(GetChatDialog()); };
    auto diplomacy = [] { return static_cast<CWindow*>(GetDiplomacyDialog()); };
    auto tribute = [] { return static_cast<CWindow*>(GetTributeDialog()); };
    auto options = [] { return static_cast<CWindow*>(GetOptionsDialog()); };
    auto menu = [] { return static_cast<CWindow*>(GetGameMenu()); };
    auto quests = [] { return static_cast<CWindow*>(GetQuestsWindow()); };
    auto endGame = [] { return static_cast<CWindow*>(GetEndGameDialog()); };
    auto order = [] { return static_cast<CWindow*>(GetOpenOrderDialog()); };
    auto message = [] { return static_cast<CWindow*>(GetCurrentMsgWnd()); };
    auto wait = [] { return static_cast<CWindow*>(GetWaitPlayersDialog()); };
    auto disconnect = [] { return static_cast<CWindow*>(GetDisconnectDialog()); };
    auto openOptions = [] { OpenOptionsDialog(false); };
    return {
        {"options-help", openOptions, options, true},
        {"chat-help", OpenChatDialog, chat, true},
        {"diplomacy-help", OpenDiplomacyDialog, diplomacy, true},
        {"tribute-help", OpenTributeDialog, tribute, true},
        {"options", openOptions, options, false},
        {"chat", OpenChatDialog, chat, false},
        {"diplomacy", OpenDiplomacyDialog, diplomacy, false},
        {"menu", OpenGameMenu, menu, false},
        {"quests", [] { OpenQuestsWindow(false); }, quests, false},
        {"end-game", [] { OpenEndGameDialog("lose1", "lose2", "IMAGES\\screens\\lose.bmp", true, true); },
         endGame, false},
        {"trade", [] { OpenOrderDialog("trade"); }, order, false},
        {"gamble", [] { OpenOrderDialog("gamble"); }, order, false},
        {"message", [] { GetInterfaceServices().OpenScriptMessage("A message.", "", "Herald"); }, message,
         false},
        {"wait-for-players",
         [] {
             // Paused first, because this dialog closes by itself once the game moves on and would
             // be gone before the end. The pause is not lifted here: the program has to end with
             // it.
             PauseGame(kPausePlayer, 0);
             OpenWaitPlayersDialog();
         },
         wait, false},
        {"disconnect", [] { OpenDisconnectDialog(0); }, disconnect, false},
        {"pause-notice", [] { PauseGame(kPausePlayer, 0); },
         [] {
             // The pause notice is asked of the view and has no window of its own in this table.
             // The view stands in for it while the notice shows, so non-null still means open.
             return GetGameView() && GetGameView()->HasPauseNotice() ? static_cast<CWindow*>(GetGameView())
                                                                     : nullptr;
         },
         false},
    };
}

// Takes the save and GameReady from the popup fixture. The parameter is a row's index in
// OpenAtEnd(), which the name function below can look up too.
class ProgramEndTest : public ProgramPopupsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ProgramEndTest, TheProgramEndsCleanlyWithItOpen) {
    // A copy is needed: the vector is a temporary, and a reference to its row would dangle after
    // this statement.
    const TOpenAtEnd item = OpenAtEnd()[GetParam()];
    SCOPED_TRACE(item.name);
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    int step = 0;
    bool open = false;
    bool helpMode = false;
    ASSERT_EQ(Run(
                  "\"" + save + "\"",
                  [&] {
                      if (!GameReady())
                          return false;
                      switch (step++) {
                      case 0:
                          item.open();
                          return false;
                      case 1:
                      case 2:
                          return false;
                      case 3:
                          open = item.window() != nullptr;
                          // The help button is looked up in the window, so this step is skipped
                          // when the popup did not open. The open flag reports that case.
                          if (item.help && open)
                              Click(Control(*item.window(), HELP_BUTTON_ID));
                          return false;
                      case 4:
                      case 5:
                          return false;
                      case 6:
                          // A tip: the pointer over the middle of the dialog.
                          helpMode = GetHelpWindow() != nullptr;
                          // The pointer goes 20 pixels below the middle: for a dialog from 100 to
                          // 300 that is y 220. The steps after it leave time for a tip to appear.
                          if (CWindow* window = item.window()) {
                              const TRect& r = window->Rect();
                              Window()->QueueMouse(TEV_MOUSEMOVE, (r.left + r.right) / 2,
                                                   (r.top + r.bottom) / 2 + 20);
                          }
                          return false;
                      case 7:
                      case 8:
                          return false;
                      default:
                          // Still open as the program ends.
                          return item.window() != nullptr && (!item.help || GetHelpWindow() != nullptr);
                      }
                  },
                  400),
              0);
    // Noted in an early step, so a failure here means the popup never opened, not that it closed
    // too soon.
    EXPECT_TRUE(open);
    if (item.help) {
        EXPECT_TRUE(helpMode);
    }
    // After Run has returned, the help window and the message window must be gone, with their
    // getters back at null, whichever popup was open.
    EXPECT_EQ(GetHelpWindow(), nullptr);
    EXPECT_EQ(GetCurrentMsgWnd(), nullptr);
}

// The range excludes its upper end, so the indices run from 0 to one less than the number of rows
// and a row added to OpenAtEnd() gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(EachPopup, ProgramEndTest, ::testing::Range<std::size_t>(0, OpenAtEnd().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts just letters, digits and underscores in a
                             // parameter name and requires names to be unique, so "chat-help"
                             // becomes "chat_help".
                             std::string name = OpenAtEnd()[info.param].name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
