// The program's input script, a test-only option (--input-script FILE): a
// text file of input events, waits and screenshots that the program plays
// into its terminal as if a player used the mouse and keyboard, headless or
// in a real window. End-to-end tests and the screenshot tool drive the real
// program with it.
//
// One step a line; blank lines and lines starting with '#' are skipped.
// Coordinates are screen pixels.
//
//   wait-frames N        passes of the frame loop
//   wait-ms N            milliseconds of the terminal's clock
//   wait-ticks N         ticks of the running game (game time)
//   wait-game-ms N       milliseconds of the running game's time
//   wait-game            until a game stands
//   wait-file PATH       until a file exists at the host path (the rest of
//                          the line): a signal from whoever runs the program
//   wait-enabled X Y     until the input played before is taken and the
//                          control under the point is shown and enabled (a
//                          button that needs others first)
//   move X Y             the pointer moves
//   click X Y [right]    press and release (left unless "right")
//   press X Y [right]    a button goes down
//   release X Y [right]  a button goes up
//   key-down KEY         KEY: a name (shift, ctrl, alt, return, escape,
//   key-up KEY             space, tab, left, right, up, down, f1-f12, a-z,
//   key KEY                0-9) or a virtual-key number; key = down and up
//   type TEXT            the characters of the rest of the line
//   screenshot FILE      the screen as a .bmp file (a host path)
//   quit                 the program ends
//
// Headless runs of tests take their time from the script:
//
//   clock MS             from here on the clocks stand still but for MS
//                        milliseconds added at every pass of the frame loop,
//                        which no longer rests: the run goes as fast as the
//                        passes are made, and alike in every process
//                        (only on the memory terminal; 1 to 10000)
//
// Checks of what a player sees. A check that fails ends the program with a
// failure status (kExitFailed) after a message on standard error that names
// the script line, what was asked and what was shown:
//
//   expect-screen NAME   the screen or dialog in front is NAME (the names
//                        of ScriptScreenName: title, main-menu, game,
//                        end-game ...; "none" when nothing is shown)
//   wait-screen NAME MS  waits until the screen or dialog in front is NAME,
//                        for at most MS milliseconds of the terminal's clock
//   wait-text MS TEXT    waits until some visible text holds TEXT (the rest
//                        of the line, as expect-text), for at most MS
//                        milliseconds of the terminal's clock
//   expect-text TEXT     some visible window shows a text that holds TEXT
//                        (the rest of the line, case counts; the message
//                        lines of the battlefield count too); when none
//                        does, the message lists the texts shown, each with
//                        the middle of its window or list row
//   expect-no-text TEXT  no visible window shows a text that holds TEXT
//   expect-counter NAME OP VALUE
//                        a counter of the game's top bar (gold, stone, food,
//                        wood, population) compared with VALUE by OP (one of
//                        = != < <= > >=)
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EScriptStep : std::uint8_t {
    WaitFrames,
    WaitMs,
    WaitTicks,
    WaitGameMs,
    WaitGame,
    WaitFile,
    WaitEnabled,
    Move,
    Press,
    Release,
    Click,
    KeyDown,
    KeyUp,
    Key,
    Type,
    Screenshot,
    Quit,
    Clock,
    ExpectScreen,
    WaitScreen,
    ExpectText,
    ExpectCounter,
    ExpectNoText,
    WaitText,
};

// The comparisons of expect-counter.
enum class EScriptCompare : std::uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct TScriptStep {
    EScriptStep kind = EScriptStep::WaitFrames;
    std::int32_t a = 0; // count, x, key, milliseconds or the compared value
    std::int32_t b = 0; // y or the longest wait
    bool right = false; // the right button
    EScriptCompare compare = EScriptCompare::Equal;
    std::string text; // typed text, a file, a screen, a text or a counter name
    int line = 0;     // in the script, for messages
};

// The longest script line and the most steps read.
constexpr std::size_t kScriptLineLimit = 1024;
constexpr std::size_t kScriptStepLimit = 100000;

// Parses a script. False, with `error` naming the line and the fault, for an
// unknown step, a missing or malformed number, a number out of range (counts
// 0 to 10000000, coordinates 0 to 4095, keys 1 to 255, clock steps 1 to
// 10000, compared values -10000000 to 10000000), an unknown comparison or
// counter, a check without its name or text, a line that is too long or too
// many steps; `steps` then holds the steps before the bad line.
bool ParseInputScript(const std::string& text, std::vector<TScriptStep>& steps, std::string& error);
// The virtual key of a key name or number; 0 for none.
int ParseScriptKey(const std::string& word);

// Plays a parsed script into the program's terminal, a step at a time after
// every pass of the frame loop.
class CInputScriptPlayer {
public:
    explicit CInputScriptPlayer(std::vector<TScriptStep> steps);

    // Runs the steps that are due; stops at the first wait that has not
    // passed. False once the script has ended.
    bool Step();
    bool IsDone() const { return m_next >= m_steps.size(); }
    // Screenshots written, for the program's report.
    int GetScreenshotCount() const { return m_screenshots; }
    // A check failed; the script stopped there.
    bool HasFailed() const { return m_failed; }
    // The milliseconds that the clock step adds at every pass; 0 while the
    // clocks run.
    std::uint32_t GetClockStep() const { return m_clockStep; }

private:
    bool Waits(const TScriptStep& step);
    // A check of what is shown: false after the message that says why.
    bool Check(const TScriptStep& step);
    void Fail(const TScriptStep& step, const std::string& what);
    void Mouse(DWORD message, int x, int y);
    void KeyEvent(bool down, int key);
    void Screenshot(const std::string& path);

    std::vector<TScriptStep> m_steps;
    std::size_t m_next = 0;
    bool m_waiting = false;
    std::uint64_t m_waitUntil = 0;
    std::uint64_t m_frames = 0;
    int m_screenshots = 0;
    bool m_failed = false;
    std::uint32_t m_clockStep = 0;
};

// A text that is shown and the middle of where it stands.
struct TScriptText {
    std::string text;
    int x = 0;
    int y = 0;
};

// What the interface shows, for the checks of a script: the program
// installs the front end's source (ScriptView.h of the front end); without
// one no screen is named and no counter shown.
struct TScriptViewSource {
    // The name of the screen or dialog in front; empty when nothing known is
    // shown.
    std::function<std::string()> screen;
    // A counter of the top bar by name; false when it is not shown.
    std::function<bool(const std::string& name, std::int64_t& value)> counter;
    // The texts that a window draws itself, with no control of the desktop
    // holding them: the message lines over the battlefield.
    std::function<std::vector<TScriptText>()> drawnTexts;
};
void SetScriptViewSource(TScriptViewSource source);
TScriptViewSource& GetScriptViewSource();
// The counters that expect-counter knows.
bool IsScriptCounterName(const std::string& name);
// The texts of the visible windows of the program's desktop, front to back:
// captions, text controls, button captions, the lines of text boxes and
// the rows of lists in view; then the view source's drawn texts.
std::vector<std::string> GetVisibleScriptTexts();

// Loads the script named by the program's option; false (after a message on
// standard error) when the file does not read or parse.
bool LoadInputScript(const std::string& path);
// After every pass of the frame loop: the loaded script's next steps.
void StepInputScript();
void FreeInputScript();
// A check of the loaded script failed: the program ends with kExitFailed.
bool HasInputScriptFailed();
// The clock step of the loaded script (clock MS); 0 for none.
std::uint32_t GetInputScriptClockStep();
// Writes the screen (the main window's back buffer) as a .bmp file at a host
// path; false when there is no screen or the file cannot be written.
bool WriteScreenshot(const std::string& path);
