// A tour of the interface in the real program, headless: every screen of the
// front end, the HUD in each of its layouts and every dialog of the running
// game, each opened through the program's own code, one after another, and
// looked at once it has been drawn. The layout test checks each window of
// the tour, and quorscreenssheet draws each into the screens sheet, so that
// the sheet shows what the test has checked.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"

#include <functional>
#include <string>
#include <vector>

// One window of the tour: how it opens (it may take a few passes to come),
// which window it is, whether it centres itself on the screen, and how it
// goes again.
struct TTourStep {
    std::string name;
    std::function<void()> open;
    std::function<CWindow*()> window;
    bool centred = true;
    std::function<void()> close;
};

// The front end from the program's start: the title picture, the main menu
// it leads to, then every other screen and dialog, each alone on the
// desktop.
std::vector<TTourStep> FrontEndTour();
// The HUD of a running game in each layout (bottom bar, right column, left
// column, as the options dialog switches them: the left column last), then
// every dialog of the game, each alone over the game screen.
std::vector<TTourStep> GameTour();

// Plays a tour after the program's frame passes: once `ready` answers true,
// opens each step, waits until its window has come and been drawn, calls
// `look` with it (null when it never came) and closes it.
class CScreenTour {
public:
    using TLook = std::function<void(std::size_t index, const TTourStep& step, CWindow* window)>;
    CScreenTour(std::vector<TTourStep> steps, std::function<bool()> ready, TLook look);

    // One pass of the program's frame loop; true once every step is done.
    bool Pass();
    const std::vector<TTourStep>& Steps() const { return m_steps; }

private:
    std::vector<TTourStep> m_steps;
    std::function<bool()> m_ready;
    TLook m_look;
    bool m_started = false;
    std::size_t m_current = 0;
    int m_phase = 0;
    int m_waited = 0;
};

// A ready test for the front-end tour: true from the first pass that shows
// the title picture on.
std::function<bool()> FrontEndReady();
// For the game tour: true once the game stands with its view and has been
// drawn a few times.
std::function<bool()> GameReady();
// The same for a program that starts at its title picture: the title
// clicked away, the custom-map setup of the starter map `map` ("Two
// Camps.wmp") opened in place of the main menu and its Play clicked, as a
// player starts a game.
std::function<bool()> GameFromMenusReady(const std::string& map);

// The layout faults of a window and everything in it, as sentences: a window
// beyond the screen `screen` (or not centred on it when `centred`), a
// control outside its parent, two controls of one window over each other
// (a label included: only a label that the mouse goes through may lie on
// the picture-less button whose hit area it is), a label, caption or
// selector entry wider than its field in its font (also a label hidden with
// its group: it shows as it stands when the player switches to the group);
// on a window with panels, a panel beyond the window, a control across a
// panel's frame and a list or text without a field behind it.
std::vector<std::string> LayoutFaults(const CWindow& window, const TRect& screen, bool centred);

// A name for a control that a reader finds again on the screen: its kind,
// id, text and rectangle.
std::string DescribeControl(const CWindow& w);

// The program run headless as its main does, from the program folder
// `folder` (with its quor.ini and data), with `commandLine`; `watch` is
// asked after every pass of the frame loop and ends the run once it answers
// true, or after `maxPasses`. The process-wide state the program leaves is
// put back before and after. The program's exit status.
int RunProgramHeadless(const std::string& folder, const std::string& commandLine,
                       const std::function<bool()>& watch, int maxPasses);
