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
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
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
};

struct TScriptStep {
    EScriptStep kind = EScriptStep::WaitFrames;
    std::int32_t a = 0; // count, x or key
    std::int32_t b = 0; // y
    bool right = false; // the right button
    std::string text;   // typed text, screenshot file or awaited file
    int line = 0;       // in the script, for messages
};

// The longest script line and the most steps read.
constexpr std::size_t kScriptLineLimit = 1024;
constexpr std::size_t kScriptStepLimit = 100000;

// Parses a script. False, with `error` naming the line and the fault, for an
// unknown step, a missing or malformed number, a number out of range (counts
// 0 to 10000000, coordinates 0 to 4095, keys 1 to 255), a line that is too
// long or too many steps; `steps` then holds the steps before the bad line.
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

private:
    bool Waits(const TScriptStep& step);
    void Mouse(DWORD message, int x, int y);
    void KeyEvent(bool down, int key);
    void Screenshot(const std::string& path);

    std::vector<TScriptStep> m_steps;
    std::size_t m_next = 0;
    bool m_waiting = false;
    std::uint64_t m_waitUntil = 0;
    std::uint64_t m_frames = 0;
    int m_screenshots = 0;
};

// Loads the script named by the program's option; false (after a message on
// standard error) when the file does not read or parse.
bool LoadInputScript(const std::string& path);
// After every pass of the frame loop: the loaded script's next steps.
void StepInputScript();
void FreeInputScript();
// Writes the screen (the main window's back buffer) as a .bmp file at a host
// path; false when there is no screen or the file cannot be written.
bool WriteScreenshot(const std::string& path);
