#include "game/session/FrameLoop.h"

#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/Process.h"
#include "compat/Timer.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/session/GameSession.h"
#include "game/session/InputScript.h"
#include "game/session/ProgramServices.h"
#include "game/session/ProgramState.h"
#include "game/session/StartScreens.h"

#include <algorithm>
#include <cstdint>

namespace {

// The program's process-wide objects (ProgramState.h).
TProgramState& g_program = GetProgramState();

// The pace of the frame loop without a display, and with a display whose
// refresh rate is unknown.
constexpr DWORD kHeadlessFrameMs = 10;
constexpr DWORD kDefaultRefreshRate = 60;

} // namespace

void QuitTerminal() {
    if (g_program.terminal)
        g_program.terminal->Quit();
}

DWORD GetFrameRest(DWORD passStart, DWORD now, DWORD framePeriod, bool hasDue, DWORD nextDue) {
    // Clock values wrap: differences are taken as signed distances.
    const auto until = [now](DWORD at) { return std::int32_t(at - now); };
    std::int32_t rest = until(passStart + framePeriod);
    if (hasDue)
        rest = std::min(rest, until(nextDue));
    return rest > 0 ? DWORD(rest) : 0;
}

namespace {

// The time of one picture of the display the main window is on.
DWORD DisplayFramePeriod() {
    const int rate = GetDisplayRefreshRate(0);
    return 1000 / (rate > 0 ? DWORD(rate) : kDefaultRefreshRate);
}

// The frame loop's rest after a pass: it waits for what comes next (an
// event of the window system, the first due message of the program's
// queue, the display's next frame) instead of running the next pass at once.
// Without a display the memory terminal's clock follows the real one, and a
// signal asks to close.
void RestUntilNextPass(DWORD passStart, DWORD framePeriod, DWORD& last) {
    TProgramState& p = g_program;
    const bool hasDue = p.queue && p.queue->GetCount() > 0;
    const DWORD nextDue = hasDue ? p.queue->PeekDueTime() : 0;
    if (TakeTerminationRequest()) {
        // A termination signal ends the program at once, a running game
        // too, without asking: the loop ends and the usual way out destroys
        // the game and writes what the program keeps.
        TFrameLoopState& loop = GetFrameLoopState();
        loop.restart = 0;
        loop.running = 0;
        QuitTerminal();
        return;
    }
    if (p.memoryTerminal) {
        // An input script's clock step: the clocks move by the step alone.
        if (const std::uint32_t step = GetInputScriptClockStep()) {
            AdvanceTestClock(std::uint64_t(step) * 1000);
        } else {
            // The memory terminal's clock stood still during the pass: the
            // time the pass took comes off the rest.
            const DWORD now = p.terminal->GetTime() + (GetTickCount() - last);
            const DWORD rest = GetFrameRest(passStart, now, framePeriod, hasDue, nextDue);
            if (rest)
                SleepMilliseconds(rest);
        }
        const DWORD now = GetTickCount();
        static_cast<CMemoryTerminal*>(p.terminal)->AdvanceTime(now - last);
        last = now;
        return;
    }
    const DWORD rest = GetFrameRest(passStart, p.terminal->GetTime(), framePeriod, hasDue, nextDue);
    if (rest)
        WaitDisplayEvent(rest);
}

} // namespace

void RunFramePasses(DWORD last) {
    TProgramState& p = g_program;
    CProgramServices& services = GetProgramServices();
    TFrameLoopState& loop = GetFrameLoopState();
    const DWORD framePeriod = p.memoryTerminal ? kHeadlessFrameMs : DisplayFramePeriod();
    while (loop.running) {
        const DWORD passStart = p.terminal->GetTime();
        services.ViewFrame();
        if (!p.terminal->Pump())
            break;
        services.UpdateSound();
        services.PumpNetMessages();
        services.StepSession(p.terminal->GetTime());
        StepInputScript();
        if (p.entry.afterFramePass)
            p.entry.afterFramePass();
        // The idle wait: the only place where the loop rests.
        if (loop.running)
            RestUntilNextPass(passStart, framePeriod, last);
    }
}

bool RunModalFramePass(DWORD& last) {
    TProgramState& p = g_program;
    CProgramServices& services = GetProgramServices();
    if (!p.terminal || !GetFrameLoopState().running)
        return false;
    const DWORD passStart = p.terminal->GetTime();
    services.ViewFrame();
    if (!p.terminal->Pump())
        return false;
    services.UpdateSound();
    services.PumpNetMessages();
    // The other players of a network game wait for this machine's ticks:
    // the game goes on beneath a box that waits for its answer (a box
    // opened inside a tick leaves the game to that tick's end).
    if (GetGameSessionState().gameExists && IsNetworkGame())
        services.StepSession(p.terminal->GetTime());
    StepInputScript();
    if (p.entry.afterFramePass)
        p.entry.afterFramePass();
    if (!GetFrameLoopState().running)
        return false;
    RestUntilNextPass(passStart, p.memoryTerminal ? kHeadlessFrameMs : DisplayFramePeriod(), last);
    return true;
}
