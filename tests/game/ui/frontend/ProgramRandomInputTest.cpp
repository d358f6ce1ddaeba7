// The real program, headless, from its start under a seeded stream of random
// input: clicks, right clicks, drags, keys with and without modifiers and
// typed text, wherever they land and whatever screen they reach. It must not
// crash, trip a sanitizer or stop answering; a run that the input itself ends
// (the main menu's quit, the in-game menu's) starts again with the next seed
// until the stream has played out.
//
// The program plays in a copy of the starter content, so that what the input
// saves, records or sets lands there and not in the content the other tests
// read.
//
// For longer runs: QUOR_RANDOM_INPUT_EVENTS sets the number of events and
// QUOR_RANDOM_INPUT_SEED the first seed, instead of the regression seeds and
// 1000 (tools/random-input.sh). A seed that
// once failed joins kRegressionSeeds.
#include "compat/VirtualKeys.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/Terminal.h"
#include "game/app/GameMain.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

// Seeds played first: those that once found a fault.
constexpr unsigned kRegressionSeeds[] = {1u, 5002u, 7002u};
constexpr int kDefaultEvents = 3000;
// Frame passes a run may take per event before it counts as stuck.
constexpr int kPassesPerEvent = 40;
// Terminal time each pass adds, so that the frame loop never rests and game
// time moves on under the input.
constexpr DWORD kMsPerPass = 25;

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

CMemoryTerminal* Terminal() {
    return dynamic_cast<CMemoryTerminal*>(GetProgramState().terminal);
}

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == 0 && value > 0 && value < 100000000) ? int(value) : fallback;
}

// The keys the stream presses: those of the screens, the dialogs and the
// game view, the modifiers apart.
const std::vector<int>& Keys() {
    static const std::vector<int> keys = [] {
        std::vector<int> k = {VK_ESCAPE, VK_RETURN, VK_SPACE, VK_TAB,    VK_BACK,     VK_DELETE,
                              VK_LEFT,   VK_RIGHT,  VK_UP,    VK_DOWN,   VK_HOME,     VK_END,
                              VK_PRIOR,  VK_NEXT,   VK_PAUSE, VK_INSERT, VK_OEM_PLUS, VK_OEM_MINUS};
        for (int f = VK_F1; f <= VK_F12; ++f)
            k.push_back(f);
        for (int c = 'A'; c <= 'Z'; ++c)
            k.push_back(c);
        for (int c = '0'; c <= '9'; ++c)
            k.push_back(c);
        return k;
    }();
    return keys;
}

// One random event of the stream at a time, queued into the terminal.
class CRandomInput {
public:
    explicit CRandomInput(unsigned seed) : m_random(seed) {}

    void Next(CMemoryWindow* window, int width, int height) {
        const int x = Pick(0, width - 1);
        const int y = Pick(0, height - 1);
        const int kind = Pick(0, 99);
        if (kind < 40) {
            Click(window, x, y, TEV_LBUTTONDOWN, TEV_LBUTTONUP);
            if (Pick(0, 9) == 0)
                window->QueueMouse(TEV_LBUTTONDBLCLK, x, y);
        } else if (kind < 50) {
            Click(window, x, y, TEV_RBUTTONDOWN, TEV_RBUTTONUP);
        } else if (kind < 60) {
            // A drag: a press, a few moves, a release elsewhere.
            window->QueueMouse(TEV_MOUSEMOVE, x, y);
            window->QueueMouse(TEV_LBUTTONDOWN, x, y);
            int tx = x, ty = y;
            for (int i = Pick(1, 4); i > 0; --i) {
                tx = std::clamp(tx + Pick(-120, 120), 0, width - 1);
                ty = std::clamp(ty + Pick(-120, 120), 0, height - 1);
                window->QueueMouse(TEV_MOUSEMOVE, tx, ty);
            }
            window->QueueMouse(TEV_LBUTTONUP, tx, ty);
        } else if (kind < 85) {
            const std::vector<int>& keys = Keys();
            const int key = keys[std::size_t(Pick(0, int(keys.size()) - 1))];
            const int modifier = Pick(0, 9) == 0 ? Modifier() : 0;
            if (modifier)
                window->QueueKey(true, modifier);
            window->QueueKey(true, key);
            window->QueueKey(false, key);
            if (modifier)
                window->QueueKey(false, modifier);
        } else if (kind < 95) {
            for (int i = Pick(1, 8); i > 0; --i)
                window->QueueChar(BYTE(Pick(' ', '~')));
        } else {
            window->QueueMouse(TEV_MOUSEMOVE, x, y);
            m_quiet = Pick(1, 30);
        }
    }
    // Passes to let go by before the next event.
    bool Quiet() { return m_quiet > 0 && m_quiet-- > 0; }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    int Modifier() {
        static constexpr int kModifiers[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
        return kModifiers[Pick(0, 2)];
    }
    static void Click(CMemoryWindow* window, int x, int y, DWORD down, DWORD up) {
        window->QueueMouse(TEV_MOUSEMOVE, x, y);
        window->QueueMouse(down, x, y);
        window->QueueMouse(up, x, y);
    }

    std::mt19937 m_random;
    int m_quiet = 0;
};

// The readable name of a window's class.
std::string ClassName(const CWindow& window) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(window).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(window).name();
}

class ProgramRandomInputTest : public CProgramRunTest {
protected:
    // The screens and dialogs the input reached, for the log.
    std::set<std::string> m_reached;
    int m_runs = 0;

    // A run of the program in `folder` under the stream of `seed`, until the
    // input ends it or `budget` events have gone in; the events played.
    int RunSeed(unsigned seed, int budget, const std::string& folder) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Said before the run: a sanitizer's report ends the process.
        std::cout << "seed " << seed << std::endl;
        Reset();
        CRandomInput input(seed);
        int events = 0;
        int passes = 0;
        bool stuck = false;
        const int result = Run(
            "",
            [&] {
                CMemoryWindow* window = Window();
                CMemoryTerminal* terminal = Terminal();
                if (!window || !terminal)
                    return false;
                terminal->AdvanceTime(kMsPerPass);
                if (++passes > budget * kPassesPerEvent + 2000) {
                    stuck = true;
                    return true;
                }
                if (window->GetQueuedInputCount() > 0 || input.Quiet())
                    return false;
                if (events >= budget)
                    return true;
                int width = 0, height = 0;
                terminal->GetDisplaySize(&width, &height);
                if (width <= 0 || height <= 0)
                    return false;
                if (CDesktop* desktop = GetProgramState().desktop)
                    for (CWindow* w = desktop->GetFirstChild(); w; w = w->GetNextSibling())
                        m_reached.insert(ClassName(*w));
                input.Next(window, width, height);
                ++events;
                return false;
            },
            budget * kPassesPerEvent + 4000, folder);
        ++m_runs;
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(stuck) << "the program stopped taking input after " << events << " events";
        return events;
    }
};

TEST_F(ProgramRandomInputTest, RandomClicksDragsAndKeysFromTheStartNeverBreakTheProgram) {
    CTempFolder temp;
    const std::filesystem::path folder = temp.Path() / "Quor";
    std::filesystem::copy(QUOR_STARTER_CONTENT_DIR, folder, std::filesystem::copy_options::recursive);
    const int total = EnvNumber("QUOR_RANDOM_INPUT_EVENTS", kDefaultEvents);
    // A seed asked for starts the stream; CI plays the regression seeds first.
    const int asked = EnvNumber("QUOR_RANDOM_INPUT_SEED", 0);
    unsigned seed = asked ? unsigned(asked) : 1000u;
    int played = 0;
    for (unsigned regression : kRegressionSeeds) {
        if (asked || played >= total || HasFatalFailure())
            break;
        // Each gets its share of the stream; the faults they found have
        // tests of their own beside the code.
        const int share = std::max(1, total / int(std::size(kRegressionSeeds)));
        played += RunSeed(regression, std::min(share, total - played), folder.string() + "/");
    }
    while (played < total && !HasFailure())
        played += std::max(1, RunSeed(seed++, total - played, folder.string() + "/"));
    EXPECT_GE(played, total);
    std::cout << played << " events in " << m_runs << " runs reached:";
    for (const std::string& name : m_reached)
        std::cout << " " << name;
    std::cout << "\n";
}

} // namespace
