/*
 * Steps the real program through its screens by queued mouse input and direct calls, and measures
 * the layout of what comes up. FrontEndTour and GameTour supply steps as sets of callbacks;
 * CScreenTour::Pass, called once per frame pass, takes each step through opening, waiting, looking
 * and closing, and holds still while queued input is unread. The ready tests decide when a tour
 * may begin, and may themselves click through the menus to get there. LayoutFaults is independent
 * of the tour and walks a window's child tree, collecting sentences in one list.
 * RunProgramHeadless runs the program and clears process-wide state around the run.
 */
#include "tools/screens/ScreenTour.h"

#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/net/NetSettings.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/EditCtl.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/TextCtl.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/CommandLine.h"
#include "game/session/Conversation.h"
#include "game/session/Credits.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScenarioRules.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/SlotSelector.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "tests/support/HeadlessRun.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

// Null when there is no window or it is of another kind, because the cast is checked. Each caller
// tests for that before queueing input or counting passes.
CMemoryWindow* MemoryWindow() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

CDesktop* Desktop() {
    return GetProgramState().desktop;
}

// A click in the middle of a control, queued for the program's next pass.
void Click(const CWindow* control) {
    CMemoryWindow* window = MemoryWindow();
    // A control that is not there makes the click a no-op, so steps can pass the result of a
    // getter straight in without testing it.
    if (!control || !window)
        return;
    // Rectangles here include their right and bottom edges, so the middle always falls on a pixel
    // of the control: left 10 and right 19 give 14.
    const TRect& r = control->Rect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // The events go in the order a real mouse produces them. They are only queued here, so
    // whatever the click opens exists no earlier than a later pass; Pass and GameFromMenusReady
    // therefore wait for the queue to empty before they go on.
    window->QueueMouse(TEV_MOUSEMOVE, x, y);
    window->QueueMouse(TEV_LBUTTONDOWN, x, y);
    window->QueueMouse(TEV_LBUTTONUP, x, y);
}

// Takes null, so a step whose window never came can be closed like any other. The pointer is dead
// afterwards: a caller that keeps it in a variable must clear it, as closeAll does.
void Drop(CWindow* window) {
    if (!window)
        return;
    window->ModifyStyle(0, WS_VISIBLE, TRUE);
    delete window;
}

std::string Box(const TRect& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// Shared edges count as inside, so a control that fills its parent exactly passes.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Both edges belong to a rectangle, so the comparisons are <= and not <. Columns 0 to 9 and 9 to
// 19 meet in column 9, while 0 to 9 and 10 to 19 are neighbours that do not.
bool Meet(const TRect& a, const TRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// With inclusive edges, right equal to left is still one pixel wide; a rectangle is empty from
// right = left - 1 on.
bool Empty(const TRect& r) {
    return r.right < r.left || r.bottom < r.top;
}

// Looks at the window's own style and not at its parents'. Children descends through shown windows
// alone, so a control hidden by its parent is not reached.
bool Shown(const CWindow& w) {
    return w.HasStyle(WS_VISIBLE) && !Empty(w.Rect());
}

// The layout faults of one window and everything in it.
class CLayoutCheck {
public:
    // Keeps a reference to the caller's list, which has to outlive the checker.
    explicit CLayoutCheck(std::vector<std::string>& faults) : m_faults(faults) {}

    // Checks the outermost window against the screen, then everything below it. Panels are
    // examined for this window alone, as the recursion in Children does not come back here.
    void Window(const CWindow& window, const TRect& screen, bool centred) {
        const TRect& r = window.Rect();
        if (!Inside(r, screen))
            Fault("the window " + Box(r) + " goes beyond the screen " + Box(screen));
        if (centred) {
            const int left = r.left - screen.left, right = screen.right - r.right;
            const int top = r.top - screen.top, bottom = screen.bottom - r.bottom;
            // One pixel of difference is allowed because an odd remainder cannot be split evenly.
            // On a screen from 0 to 799, a window from 100 to 698 leaves 100 on the left and 101
            // on the right and passes.
            if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1)
                Fault("the window " + Box(r) + " is not centred on the screen " + Box(screen));
        }
        Children(window);
        if (const auto* panelled = dynamic_cast<const CPanelledWindow*>(&window)) {
            const std::vector<TScreenPanel> panels = panelled->GetPanels();
            for (const TScreenPanel& p : panels)
                if (!Inside(p.rect, r))
                    Fault("the panel " + Box(p.rect) + " goes beyond its window " + Box(r));
            Panels(window, panels);
        }
    }

private:
    void Fault(const std::string& what) { m_faults.push_back(what); }

    // Checks siblings against their parent and each other, then recurses. Hidden children take no
    // part in the overlap test, since groups that replace one another may share a place; a hidden
    // child with an empty rectangle is skipped altogether, having no field to measure.
    void Children(const CWindow& parent) {
        std::vector<const CWindow*> shown;
        for (const CWindow* child = parent.GetFirstChild(); child; child = child->GetNextSibling()) {
            if (Shown(*child))
                shown.push_back(child);
            else if (!Empty(child->Rect()))
                // A label of a group that is hidden now shows as it stands
                // when the player switches to its group: its text is
                // measured all the same.
                Texts(*child);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const CWindow& child = *shown[i];
            if (!Inside(child.Rect(), parent.Rect()))
                Fault(DescribeControl(child) + " lies outside " + DescribeControl(parent));
            // Starting at i + 1 tests each pair once and never a control against itself. Allowed
            // is asked both ways round because it expects the label first, and the order of the
            // siblings says nothing about which one that is.
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (Meet(child.Rect(), shown[j]->Rect()) && !Allowed(child, *shown[j]) &&
                    !Allowed(*shown[j], child))
                    Fault(DescribeControl(child) + " lies over " + DescribeControl(*shown[j]));
            Texts(child);
            Sheet(child);
            Children(child);
        }
    }

    // Two controls that may share their place: a label that the mouse goes
    // through, wholly on a button without a picture of its own (the button
    // is the label's hit area, as a setup row's name is).
    static bool Allowed(const CWindow& a, const CWindow& b) {
        // All conditions must hold together: a is a label that lets the mouse through, b is a
        // state button without a sheet, and the label does not stick out of it. A label reaching
        // one pixel past the button is reported as an overlap.
        const auto* label = dynamic_cast<const CCaptionCtl*>(&a);
        if (!label)
            return false;
        const auto* button = dynamic_cast<const CStateButton*>(&b);
        return button && !button->GetSheet() && a.HasStyle(HS_MOUSETHROUGH) && Inside(a.Rect(), b.Rect());
    }

    // Each control of a window with panels lies wholly inside a panel's
    // frame or wholly outside the panel; a list or a text stands on a field.
    void Panels(const CWindow& window, const std::vector<TScreenPanel>& panels) {
        // Goes through the direct children only, comparing each with every panel, as panels may
        // lie within one another. One enclosing panel marked as a field is enough for a list or
        // text box.
        for (const CWindow* child = window.GetFirstChild(); child; child = child->GetNextSibling()) {
            // The help button stands on the window's corner by design.
            const auto* control = dynamic_cast<const CHelpCtl*>(child);
            if (!Shown(*child) || (control && control->GetControlID() == HELP_BUTTON_ID))
                continue;
            const TRect& r = child->Rect();
            bool onField = false;
            for (const TScreenPanel& p : panels) {
                // The panel's rectangle less its frame on each side: a panel from 100 to 299 with
                // a frame of 4 leaves 104 to 295. A control from 102 to 150 is then neither inside
                // nor clear of the panel and is reported, while one starting at 300 does not meet
                // it. The casts are needed because the arithmetic yields int and braces refuse to
                // narrow it.
                const TRect inner = {std::int16_t(p.rect.left + p.frame), std::int16_t(p.rect.top + p.frame),
                                     std::int16_t(p.rect.right - p.frame),
                                     std::int16_t(p.rect.bottom - p.frame)};
                if (Inside(r, inner)) {
                    onField = onField || p.field;
                    continue;
                }
                if (Meet(r, p.rect))
                    Fault(DescribeControl(*child) + " crosses the frame of the panel " + Box(p.rect));
            }
            if (!onField && (dynamic_cast<const CListCtl*>(child) || dynamic_cast<const CTextBox*>(child)))
                Fault(DescribeControl(*child) + " has no field behind it");
        }
    }

    // A scroll bar's arrows and thumb show their pictures whole: a sheet
    // whose frames are smaller than the picture shows slivers of it.
    void Sheet(const CWindow& w) {
        // Limited to state buttons whose direct parent is a CListBox; for all other controls the
        // pointer stays null and the check ends below.
        const auto* button =
            dynamic_cast<const CListBox*>(w.GetParent()) ? dynamic_cast<const CStateButton*>(&w) : nullptr;
        const tagSpriteSheet* sheet = button ? button->GetSheet() : nullptr;
        // Without an image or a frame grid there is nothing to compare.
        if (!sheet || !sheet->image || !sheet->columns || !sheet->rows)
            return;
        const int width = sheet->image->GetWidth(), height = sheet->image->GetHeight();
        // The frames together must cover the picture. With 4 columns, frames 15 wide cover 60
        // pixels, too few for a picture of 64. A control smaller than one frame is looked for only
        // when this test passes, so a control gets at most one of the two faults.
        if (sheet->frameWidth * sheet->columns < width || sheet->frameHeight * sheet->rows < height)
            Fault(DescribeControl(w) + " shows frames of " + std::to_string(sheet->frameWidth) + " x " +
                  std::to_string(sheet->frameHeight) + " of a picture of " + std::to_string(width) + " x " +
                  std::to_string(height) + " in " + std::to_string(sheet->columns) + " x " +
                  std::to_string(sheet->rows) + " frames");
        else if (w.Rect().right - w.Rect().left + 1 < sheet->frameWidth ||
                 w.Rect().bottom - w.Rect().top + 1 < sheet->frameHeight)
            Fault(DescribeControl(w) + " is smaller than its picture's frames (" +
                  std::to_string(sheet->frameWidth) + " x " + std::to_string(sheet->frameHeight) + ")");
    }

    // A text exactly as wide as the field fits. Missing or empty text, or no font, counts as
    // fitting because there is nothing to measure.
    void Fits(const CWindow& owner, const char* text, CFont* font, int field) {
        if (!text || !*text || !font)
            return;
        const int width = font->GetTextWidth(text, -1);
        if (width > field)
            Fault("\"" + std::string(text) + "\" is " + std::to_string(width) +
                  " pixels wide in a field of " + std::to_string(field) + " (" + DescribeControl(owner) +
                  ")");
    }

    // Called for shown controls and for hidden ones with a rectangle, so it must rely on nothing
    // that holds only while a control is visible.
    void Texts(const CWindow& w) {
        if (const auto* caption = dynamic_cast<const CCaptionCtl*>(&w)) {
            // A label that paints neither a background nor what lies behind
            // it keeps whatever was drawn there last (a piece of the
            // pointer).
            if (!w.HasStyle(WS_TRANSPARENT) && caption->GetBackgroundColour() == CAPTION_NO_COLOUR)
                Fault(DescribeControl(w) + " draws nothing behind its text");
            const char* text = caption->GetText();
            // The + 1 turns inclusive edges into a width: left 10 and right 109 make a field of
            // 100 pixels.
            Fits(w, text, caption->GetFont(), w.Rect().right - w.Rect().left + 1);
            // Catches text that is cut although its measured width may fit, by comparing the
            // number of characters the label shows with the length of its text.
            if (text && caption->GetFont() && caption->GetVisibleCount() < std::strlen(text))
                Fault("label \"" + std::string(text) + "\" shows only " +
                      std::to_string(caption->GetVisibleCount()) + " characters (" + DescribeControl(w) +
                      ")");
        }
        if (const auto* selector = dynamic_cast<const CDropDownCtl*>(&w)) {
            const CCaptionCtl* caption = selector->GetCaption();
            if (!caption)
                return;
            // Entries are measured against the selector's caption, where the chosen one is
            // displayed, and not against the selector's whole rectangle. Every enabled entry is
            // tried, as the player may choose any of them; disabled ones are left out.
            const TRect& field = caption->Rect();
            for (int i = 0; i < selector->GetCapacity(); ++i)
                if (selector->IsEntryEnabled(i))
                    Fits(w, selector->GetEntryText(i), caption->GetFont(), field.right - field.left + 1);
        }
    }

    std::vector<std::string>& m_faults;
};

} // namespace

std::string DescribeControl(const CWindow& w) {
    std::string kind = "window";
    std::string text;
    // The first cast that succeeds names the control, so the order of the tests decides for a
    // class that matches several of them. A new, more derived kind has to go before its base.
    if (const auto* b = dynamic_cast<const CTextButton*>(&w)) {
        kind = "button";
        text = b->GetCaptionText();
    } else if (const auto* c = dynamic_cast<const CCaptionCtl*>(&w)) {
        kind = "label";
        // A label may have no text; a null must not reach the std::string.
        text = c->GetText() ? c->GetText() : "";
    } else if (dynamic_cast<const CDropDownCtl*>(&w)) {
        kind = "selector";
    } else if (const auto* s = dynamic_cast<const CStateButton*>(&w)) {
        kind = s->GetControlID() == HELP_BUTTON_ID ? "help button" : "state button";
    } else if (dynamic_cast<const CListBox*>(&w)) {
        kind = "scroll bar";
    } else if (dynamic_cast<const CListCtl*>(&w)) {
        kind = "list";
    } else if (dynamic_cast<const CTextBox*>(&w)) {
        kind = "text box";
    } else if (dynamic_cast<const CEditBox*>(&w) || dynamic_cast<const CEditCtl*>(&w)) {
        kind = "edit";
    } else if (dynamic_cast<const CTextCtl*>(&w)) {
        kind = "text";
    }
    std::ostringstream out;
    out << kind;
    // Asked apart from the chain above, so the id is added to whichever kind was found, provided
    // the control carries one.
    if (const auto* h = dynamic_cast<const CHelpCtl*>(&w))
        out << " " << h->GetControlID();
    if (!text.empty())
        out << " \"" << text << "\"";
    out << " " << Box(w.Rect());
    return out.str();
}

// An empty result means that no fault was found. The order is that of the walk: the window itself,
// its controls from the top down, then its panels.
std::vector<std::string> LayoutFaults(const CWindow& window, const TRect& screen, bool centred) {
    std::vector<std::string> faults;
    CLayoutCheck(faults).Window(window, screen, centred);
    return faults;
}

// Builds the steps around two shared pointers. They are static because the returned callbacks
// outlive this call, which also means that two front-end tours cannot be played side by side.
std::vector<TTourStep> FrontEndTour() {
    // The window a step opened, deleted by its close.
    static CWindow* screen = nullptr;
    static CWindow* dialog = nullptr;
    // The dialog goes before the screen it was opened on, so a step with both is looked at by its
    // dialog.
    auto opened = [] { return dialog ? dialog : screen; };
    auto closeAll = [] {
        // The dialog is deleted before the screen beneath it, and each pointer is cleared at once
        // so that the next step cannot find a dead window.
        Drop(dialog);
        dialog = nullptr;
        // The multiplayer screen is deleted through its own global instead of by Drop. Clearing
        // the pointer turns the Drop below into a no-op; without that the window would be deleted
        // twice.
        if (screen == g_pMultiSetupScreen) {
            delete g_pMultiSetupScreen;
            screen = nullptr;
        }
        Drop(screen);
        screen = nullptr;
    };
    // Wraps an opener that returns its window, for steps needing no more than that. The opener is
    // copied into the callback; if it returns null, the step goes on and the look receives null.
    auto alone = [](std::function<CWindow*()> opener) {
        return [opener] {
            screen = opener();
            dialog = nullptr;
        };
    };
    auto multi = [] { return static_cast<CWindow*>(g_pMultiSetupScreen); };
    // The browse screen's own "create", as a player hosts a game; the
    // sockets take ports the system picks.
    auto host = [] {
        // The setup screen does not exist yet when this returns, because the click is merely
        // queued. The pointers are cleared here and filled in by the step's window callback once
        // the screen has come.
        screen = nullptr;
        dialog = nullptr;
        GetNetSettings().wPort1 = 0;
        GetNetSettings().wPort2 = 0;
        if (CWindow* browse = OpenNetBrowseScreen(Desktop()))
            Click(static_cast<CNetBrowseScreen*>(browse)->GetCreateButton());
    };
    auto hosted = [multi] {
        // Recording the screen while looking for it is what lets closeAll recognise and delete it
        // later.
        screen = multi();
        return screen;
    };
    // The order matters at the start: the title's close queues the click that brings up the main
    // menu, and the main menu's own open does nothing but rely on it.
    return {
        // The title picture the program starts with; a click on it leads to
        // the main menu.
        {"title", [] {}, [] { return static_cast<CWindow*>(GetTitleScreen()); }, true,
         [] { Click(GetTitleScreen()); }},
        {"main menu", [] {}, [] { return static_cast<CWindow*>(GetMainMenu()); }, true,
         [] { Drop(GetMainMenu()); }},
        {"single-player menu", alone([] { return OpenSingleMenuScreen(Desktop()); }), opened, true, closeAll},
        {"map selection", alone([] { return OpenMapSelectionScreen(Desktop()); }), opened, true, closeAll},
        {"campaign selection", alone([] { return OpenCampaignScreen(Desktop()); }), opened, true, closeAll},
        {"custom-map setup", alone([] { return OpenCustomMapSetupScreen(Desktop(), "Four Fords.wmp"); }),
         opened, true, closeAll},
        {"random-map setup", alone([] { return OpenRandomMapSetupScreen(Desktop()); }), opened, true,
         closeAll},
        {"choose-AI dialog",
         [] {
             screen = OpenRandomMapSetupScreen(Desktop());
             dialog = screen ? OpenChooseAiDialog(screen, Desktop(), 1) : nullptr;
         },
         opened, true, closeAll},
        {"network browse", alone([] { return OpenNetBrowseScreen(Desktop()); }), opened, true, closeAll},
        {"multiplayer setup", host, hosted, true, closeAll},
        {"map settings", [host] { host(); },
         [multi] {
             // Pass asks for the window repeatedly, so this callback also does the second half of
             // the opening: null until the setup screen stands, then the dialog is opened once and
             // the same pointer returned from there on.
             if (!multi())
                 return static_cast<CWindow*>(nullptr);
             screen = multi();
             if (!dialog)
                 dialog = OpenMapSettingsDialog(screen, Desktop());
             return dialog;
         },
         true, closeAll},
        // The map settings with the random map's group shown in place of
        // the custom map's.
        {"map settings, random map", [host] { host(); },
         [multi] {
             if (!multi())
                 return static_cast<CWindow*>(nullptr);
             screen = multi();
             if (!dialog) {
                 auto* settings = static_cast<CMapSettingsDialog*>(OpenMapSettingsDialog(screen, Desktop()));
                 dialog = settings;
                 // Queued once, as the dialog is remembered from then on. Pass waits for the click
                 // to be consumed, so the look comes after the group has been switched.
                 if (settings)
                     Click(settings->GetCheckBox(kMpsRandomId));
             }
             return dialog;
         },
         true, closeAll},
        // The slot selector of the last player row, as the host opens it.
        {"slot selector", [host] { host(); },
         [multi] {
             if (!multi())
                 return static_cast<CWindow*>(nullptr);
             screen = multi();
             if (!dialog) {
                 dialog = GetSlotSelector();
                 // Repeated on later calls while no selector is found. Clicks do not pile up,
                 // since Pass does not ask again until the queue is empty.
                 if (!dialog)
                     Click(g_pMultiSetupScreen->GetSlotButton(kMultiSetupRows - 1));
             }
             return dialog;
         },
         true,
         [closeAll] {
             // The selector goes with the screen it stands on.
             dialog = nullptr;
             closeAll();
         }},
        {"load dialog",
         [] {
             screen = OpenSingleMenuScreen(Desktop());
             OpenLoadDialog();
             dialog = GetLoadDialog();
         },
         opened, true, closeAll},
        {"options", alone([] {
             OpenOptionsDialog(false);
             return static_cast<CWindow*>(GetOptionsDialog());
         }),
         opened, true, closeAll},
        {"credits", alone([] { return static_cast<CWindow*>(OpenCreditsScreen(Desktop())); }), opened, true,
         closeAll},
        {"message box", alone([] {
             return static_cast<CWindow*>(
                 new CMsgBox(Desktop(), "The map could not be loaded.", "Quor", "OK", "Cancel", nullptr));
         }),
         opened, true, closeAll},
        {"loading screen", [] { ShowLoadingScreen("game_init", true, nullptr); },
         [] { return static_cast<CWindow*>(GetLoadingScreen()); }, true, [] { HideLoadingScreen(); }},
    };
}

// Keeps no pointers of its own: each step finds its window through a getter, again at closing
// time, so a dialog that has gone in the meantime is not deleted twice.
std::vector<TTourStep> GameTour() {
    auto order = [](const char* action) {
        // Captures the bare pointer, so the action must be a string that outlives the steps, as
        // the literals below do.
        return [action] {
            TOrderDialogHooks& hooks = GetOrderDialogHooks();
            // With no hook set or no order buttons present nothing opens; the step then runs out
            // its wait and is looked at with null.
            if (hooks.openOrderDialog && GetOrdersButtons())
                hooks.openOrderDialog(action, GetOrdersButtons(), nullptr);
        };
    };
    auto drop = [](std::function<CWindow*()> window) { return [window] { Drop(window()); }; };
    auto hud = [](int style) { return [style] { LoadHudLayout(style); }; };
    auto gameScreen = [] { return static_cast<CWindow*>(GetGameScreen()); };
    auto chat = [] { return static_cast<CWindow*>(GetChatDialog()); };
    auto diplomacy = [] { return static_cast<CWindow*>(GetDiplomacyDialog()); };
    auto tribute = [] { return static_cast<CWindow*>(GetTributeDialog()); };
    auto options = [] { return static_cast<CWindow*>(GetOptionsDialog()); };
    auto menu = [] { return static_cast<CWindow*>(GetGameMenu()); };
    auto quests = [] { return static_cast<CWindow*>(GetQuestsWindow()); };
    auto endGame = [] { return static_cast<CWindow*>(GetEndGameDialog()); };
    auto orderDialog = [] { return static_cast<CWindow*>(GetOpenOrderDialog()); };
    auto message = [] { return static_cast<CWindow*>(GetCurrentMsgWnd()); };
    auto box = [] { return static_cast<CWindow*>(GetCurrentMsgBox()); };
    auto save = [] { return static_cast<CWindow*>(GetSaveDialog()); };
    return {
        // The HUD fills the screen; the left column last, as the program
        // starts with it.
        {"HUD bottom bar", hud(kHudStyleBottom), gameScreen, false, [] {}},
        {"HUD right column", hud(kHudStyleRight), gameScreen, false, [] {}},
        {"HUD left column", hud(kHudStyleLeft), gameScreen, false, [] {}},
        // The chat dialog stands where its own rule puts it (it grows
        // downwards when its player rows open).
        {"chat", OpenChatDialog, chat, false, drop(chat)},
        {"diplomacy", OpenDiplomacyDialog, diplomacy, true, drop(diplomacy)},
        {"tribute", OpenTributeDialog, tribute, true, drop(tribute)},
        {"options", [] { OpenOptionsDialog(false); }, options, true, drop(options)},
        {"in-game menu", OpenGameMenu, menu, true, drop(menu)},
        {"quests", [] { OpenQuestsWindow(false); }, quests, true, drop(quests)},
        {"end-game", [] { OpenEndGameDialog("win1", "win2", "IMAGES\\screens\\win.bmp", true, true); },
         endGame, true, DeleteEndGameDialog},
        {"trade", order("trade"), orderDialog, false, drop(orderDialog)},
        {"gamble", order("gamble"), orderDialog, false, drop(orderDialog)},
        {"item build", order("build_item"), orderDialog, false, drop(orderDialog)},
        {"message", [] { GetInterfaceServices().OpenScriptMessage("A message of the map.", "", "Herald"); },
         message, true, drop(message)},
        {"message box",
         [] {
             // The pointer is not kept here; the step finds the box again through GetCurrentMsgBox
             // and deletes it by that.
             new CMsgBox(Desktop(), "Do you really want to leave the game?", "Quor", "Yes", "No", nullptr);
         },
         box, true, drop(box)},
        {"save dialog", OpenSaveDialog, save, true, drop(save)},
    };
}

CScreenTour::CScreenTour(std::vector<TTourStep> steps, std::function<bool()> ready, TLook look)
    : m_steps(std::move(steps)), m_ready(std::move(ready)), m_look(std::move(look)) {}

// A small state machine that does at most one phase per call: 0 opens, 1 waits for the window, 2
// looks and closes, 3 lets the closing settle. Returning between phases gives the program a frame
// to act on what was done.
bool CScreenTour::Pass() {
    if (!m_started) {
        // Asked until it first answers true and not again, so a ready test may count its calls or
        // click its way forward.
        if (!m_ready())
            return false;
        m_started = true;
    }
    // Also ends a tour with no steps, and keeps answering true if called after the end.
    if (m_current >= m_steps.size())
        return true;
    CMemoryWindow* window = MemoryWindow();
    // Holds every phase back while input is unread. A click queued by an open or close must take
    // effect before the next callback runs.
    if (!window || window->GetQueuedInputCount() > 0)
        return false;
    const TTourStep& step = m_steps[m_current];
    switch (m_phase) {
    case 0:
        step.open();
        m_waited = 0;
        ++m_phase;
        return false;
    case 1:
        // Up to a few dozen passes for the window to come, then three to
        // draw it.
        if (!step.window() && ++m_waited < 60)
            return false;
        if (++m_waited < 4)
            return false;
        ++m_phase;
        return false;
    case 2:
        // The window is fetched afresh and looked at before close deletes it, so the look must not
        // keep the pointer.
        m_look(m_current, step, step.window());
        step.close();
        ++m_phase;
        m_waited = 0;
        return false;
    default:
        // Two passes return here and the third moves to the next step, reporting the end in the
        // same call if that was the last one.
        if (++m_waited < 3)
            return false;
        m_phase = 0;
        ++m_current;
        return m_current >= m_steps.size();
    }
}

std::function<bool()> FrontEndReady() {
    return [] { return GetTitleScreen() != nullptr; };
}

std::function<bool()> GameFromMenusReady(const std::string& map) {
    struct TState {
        bool setupOpened = false;
        bool played = false;
        int frames = 0;
    };
    // Shared, because std::function may be copied and every copy has to see the same progress.
    // Each call of GameFromMenusReady starts with a fresh state.
    auto state = std::make_shared<TState>();
    return [state, map] {
        CMemoryWindow* window = MemoryWindow();
        if (!window || window->GetQueuedInputCount() > 0)
            return false;
        // Tested before the menus: once the game stands, the rest of the path is over and only
        // greetings and the frame count remain.
        if (GetGameView() && GetGameSessionState().gameExists) {
            // The camps' greeting that the map opens at its start is clicked
            // through as a player does: each balloon's first phrase.
            for (std::uint16_t i = 0; i < GetConversationCount(); ++i)
                if (Conversation* c = GetConversation(i); c && c->GetBalloons().GetCount() != 0) {
                    const auto* balloon =
                        static_cast<const TSayBalloon*>(c->GetBalloons().GetHeadNode()->item);
                    if (!balloon->phrases.empty())
                        c->HandleEntry(kConvEntryChosen, balloon->phrases.front());
                    // One conversation is advanced per pass, and such passes do not count as
                    // frames, so the ten below are passes without an open balloon.
                    return false;
                }
            return ++state->frames >= 10;
        }
        if (CTitleScreen* title = GetTitleScreen()) {
            Click(title);
            return false;
        }
        // The flag keeps the setup from being opened again on the passes that follow.
        if (!state->setupOpened) {
            if (CMainMenu* menu = GetMainMenu()) {
                Drop(menu);
                state->setupOpened = OpenCustomMapSetupScreen(Desktop(), map.c_str()) != nullptr;
            }
            return false;
        }
        // Play is clicked once, even if the setup screen stays up for some passes while the game
        // starts.
        if (!state->played)
            if (CustomMapSetup* setup = GetCustomMapSetup()) {
                Click(setup->PlayButton());
                state->played = true;
            }
        return false;
    };
}

std::function<bool()> GameReady() {
    auto frames = std::make_shared<int>(0);
    return [frames] {
        // The count comes last in the chain, so it rises only on passes where the game, its view
        // and the window all exist; the tenth such pass answers true.
        return GetGameView() && MemoryWindow() && GetGameSessionState().gameExists && ++*frames >= 10;
    };
}

int RunProgramHeadless(const std::string& folder, const std::string& commandLine,
                       const std::function<bool()>& watch, int maxPasses) {
    ResetProgramRunState();
    // The status is held until the cleanup is done. The services, the directory override and the
    // message box answer are cleared before the final reset, so that a later run in the same
    // process does not inherit them.
    const int status = RunGameMainHeadless(folder, commandLine, watch, maxPasses);
    SetInterfaceServices(nullptr);
    SetProgramDirectoryOverride(nullptr);
    SetHeadlessMessageBoxAnswer(0);
    ResetProgramRunState();
    return status;
}
