// The headless program's window and the input a test gives it: clicks at a
// point or in the middle of a control, keys and typed characters, queued for
// the program's next pass; what a test looks for: a screen of a kind on the
// desktop, the game's tick; a test's steps, one a frame, and those of help
// mode.
#pragma once

#include "game/net/NetSession.h"
#include "compat/VirtualKeys.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/InGameMenu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

inline void ClickAt(int x, int y) {
    Window()->QueueMouse(TEV_MOUSEMOVE, x, y);
    Window()->QueueMouse(TEV_LBUTTONDOWN, x, y);
    Window()->QueueMouse(TEV_LBUTTONUP, x, y);
}

// The middle of a control.
inline TPoint Middle(const CWindow& control) {
    const TRect& r = control.Rect();
    return {std::int16_t((r.left + r.right) / 2), std::int16_t((r.top + r.bottom) / 2)};
}

// Nothing for no control.
inline void Click(const CWindow* control) {
    if (control)
        ClickAt(Middle(*control).x, Middle(*control).y);
}

// A double click as the window system reports it: a click, then the second
// press as a double click and its release.
inline void DoubleClickAt(int x, int y) {
    ClickAt(x, y);
    Window()->QueueMouse(TEV_LBUTTONDBLCLK, x, y);
    Window()->QueueMouse(TEV_LBUTTONUP, x, y);
}

// The same in the middle of a control; nothing for no control.
inline void DoubleClick(const CWindow* control) {
    if (control)
        DoubleClickAt(Middle(*control).x, Middle(*control).y);
}

// A key pressed and let go.
inline void Press(int key) {
    Window()->QueueKey(true, key);
    Window()->QueueKey(false, key);
}

inline void Type(const std::string& text) {
    for (char c : text)
        Window()->QueueChar(BYTE(c));
}

// The first window of type T on the desktop; null when none.
template <class T> T* FindScreen() {
    CWindow* desktop = GetProgramState().desktop;
    for (CWindow* w = desktop ? desktop->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (auto* screen = dynamic_cast<T*>(w))
            return screen;
    return nullptr;
}

// The running game's tick; 0 without a game.
inline std::uint32_t Tick() {
    const TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetCurrentTick() : 0;
}

// What a test's step in the running program answers: ask it again next
// frame, end the run, or (0 and up) the frames to let pass before the next.
constexpr int kStepStay = -1;
constexpr int kStepEnd = -2;
using TFrameStep = std::function<int()>;

// A test's steps in the running program, taken in turn, one a frame; called
// once a frame, true when the run ends: a step answered kStepEnd, or the last
// one is done.
class CFrameSteps {
public:
    explicit CFrameSteps(std::vector<TFrameStep> steps) : m_steps(std::move(steps)) {}
    bool operator()() {
        if (m_wait > 0) {
            --m_wait;
            return false;
        }
        if (m_next >= m_steps.size())
            return true;
        const int answer = m_steps[m_next]();
        if (answer == kStepEnd)
            return true;
        if (answer != kStepStay) {
            m_wait = answer;
            ++m_next;
        }
        return false;
    }

private:
    std::vector<TFrameStep> m_steps;
    std::size_t m_next = 0;
    int m_wait = 0;
};

// The steps of a choice of the in-game menu: F10 opens the menu, then, once
// it stands, `before` is done and the choice's key pressed; each lets two
// frames pass.
inline std::vector<TFrameStep> MenuKeySteps(int key, const std::function<void()>& before = {}) {
    return {[] {
                Press(VK_F1 + 9);
                return 2;
            },
            [key, before] {
                if (!GetGameMenu())
                    return kStepStay;
                if (before)
                    before();
                Press(key);
                return 2;
            }};
}

// What help mode showed at a point: the tip once the pointer moved there, and
// once it clicked there ("" where no tip showed).
struct THelpTips {
    std::string moved;
    std::string clicked;
    bool operator==(const THelpTips&) const = default;
};

// The tip help mode shows now; "" when none shows.
inline std::string ShownHelpTip() {
    const CCaptionCtl* caption = GetHelpCaption();
    return caption && caption->HasStyle(WS_VISIBLE) && caption->GetText() ? caption->GetText() : "";
}

// Help mode as a player uses it, a step a frame: a click on the current help
// button, then at each of `points` the pointer moved there and the tip read,
// a click there and the tip read; last a right click, which leaves help
// mode. The points are asked for when the steps are taken.
inline std::vector<TFrameStep> HelpModeSteps(const std::vector<std::function<TPoint()>>& points,
                                             std::vector<THelpTips>& tips) {
    std::vector<TFrameStep> steps = {[] {
        if (GetHelpLevelCount() == 0)
            return kStepStay;
        Click(GetHelpButton(GetHelpCurrentLevel()));
        return 2;
    }};
    for (const std::function<TPoint()>& at : points) {
        steps.push_back([at] {
            if (!GetHelpWindow())
                return kStepEnd;
            const TPoint p = at();
            Window()->QueueMouse(TEV_MOUSEMOVE, p.x, p.y);
            return 2;
        });
        steps.push_back([at, &tips] {
            tips.push_back({ShownHelpTip(), ""});
            const TPoint p = at();
            Window()->QueueMouse(TEV_LBUTTONDOWN, p.x, p.y);
            Window()->QueueMouse(TEV_LBUTTONUP, p.x, p.y);
            return 2;
        });
        steps.push_back([&tips] {
            tips.back().clicked = ShownHelpTip();
            return 0;
        });
    }
    steps.push_back([] {
        if (!GetHelpWindow())
            return kStepEnd;
        const TPoint p = {5, 5};
        Window()->QueueMouse(TEV_RBUTTONDOWN, p.x, p.y);
        Window()->QueueMouse(TEV_RBUTTONUP, p.x, p.y);
        return 2;
    });
    return steps;
}

// What help mode showed over a check box and its caption, and the box's row
// (its tick) before and after.
struct TBoxHelp {
    std::vector<THelpTips> tips;
    int rowBefore = -1;
    int rowAfter = -1;
};

// Help mode over the check box that `box` gives (asked for when the steps are
// taken) and over its caption, 50 pixels right of the box's middle, as
// HelpModeSteps takes it; the run ends after the right click.
inline std::vector<TFrameStep> CheckBoxHelpSteps(const std::function<const CStateButton*()>& box,
                                                 TBoxHelp& seen) {
    const auto at = [box](int right) {
        return [box, right] {
            const CStateButton* b = box();
            const TPoint middle = b ? Middle(*b) : TPoint{0, 0};
            return TPoint{std::int16_t(middle.x + right), middle.y};
        };
    };
    std::vector<TFrameStep> steps = HelpModeSteps({at(0), at(50)}, seen.tips);
    const auto row = [box](int& kept) {
        return [box, &kept] {
            const CStateButton* b = box();
            kept = b ? b->GetRow() : -1;
            return 0;
        };
    };
    steps.insert(steps.begin(), row(seen.rowBefore));
    steps.push_back(row(seen.rowAfter));
    return steps;
}

// Help mode showed `tip` on the box and on its caption, moved onto and
// clicked, then ended on the right click with the box's tick as it was.
inline void ExpectBoxHelp(const TBoxHelp& seen, const std::string& tip) {
    const THelpTips both = {tip, tip};
    EXPECT_EQ(seen.tips, (std::vector<THelpTips>{both, both})) << "on the box, on its caption";
    EXPECT_EQ(GetHelpWindow(), nullptr) << "the right click ends help mode";
    EXPECT_EQ(seen.rowAfter, seen.rowBefore) << "help mode's clicks tick nothing";
}
