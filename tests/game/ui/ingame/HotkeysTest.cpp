// The key dispatcher on the memory terminal: keys typed on the terminal reach
// the hidden key window, which routes them to the newest binding of the key,
// a function or a window, or to the modal target.
#include "game/ui/ingame/Hotkeys.h"

#include "compat/VirtualKeys.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window that notes the keys it gets, by OnKey or as posted messages.
class CKeyWindow : public CWindow {
public:
    CKeyWindow(CWindow* parent, std::string name, std::vector<std::string>& log)
        : CWindow(parent, nullptr, 0), m_name(std::move(name)), m_log(log) {}
    void OnKey(DWORD code, WORD high, WORD) override {
        if (code == WMSG_KEYDOWN || code == WMSG_KEYUP)
            m_log.push_back(m_name + (code == WMSG_KEYDOWN ? " down " : " up ") + std::to_string(high));
    }
    LRESULT OnMessage(tagWndMsg* msg) override {
        if (msg->dwMessage == WMSG_KEYDOWN || msg->dwMessage == WMSG_KEYUP)
            m_log.push_back(m_name + " posted " + std::to_string(msg->dwMessage) + " " +
                            std::to_string(msg->wParam) + " " + std::to_string(msg->lParam));
        return 0;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

std::vector<std::string>* g_functionLog = nullptr;

LRESULT NoteKey(DWORD message, DWORD key, LPARAM argument) {
    g_functionLog->push_back("function " + std::to_string(message) + " " + std::to_string(key) + " " +
                             std::to_string(argument));
    return 7;
}

class HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_functionLog = &log;
        CreateHotkeyWindow(screen.Desktop());
        a = new CKeyWindow(screen.Desktop(), "a", log);
        b = new CKeyWindow(screen.Desktop(), "b", log);
    }
    void TearDown() override {
        SetModalKeyHandler(nullptr, 0);
        RemoveAllHotkeyGroups();
        DestroyHotkeyWindow();
        g_functionLog = nullptr;
    }
    void Press(int key) {
        screen.KeyDown(key);
        screen.KeyUp(key);
        screen.Pump();
        screen.Pump();
    }

    CTestDesktop screen{320, 240, PIXEL_KIND_565};
    std::vector<std::string> log;
    CKeyWindow* a = nullptr;
    CKeyWindow* b = nullptr;
};

TEST_F(HotkeysTest, TheKeyWindowHoldsTheFocusAndTheNewestBindingWins) {
    ASSERT_NE(GetHotkeyWindow(), nullptr);
    EXPECT_EQ(screen.Desktop()->GetFocus(), GetHotkeyWindow());
    const std::uint16_t ga = AddHotkeyGroup(a);
    const std::uint16_t gb = AddHotkeyGroup(b);
    EXPECT_EQ(gb, ga + 1);
    BindHotkey(ga, 'Q', 0, 0, 0);
    BindHotkey(gb, 'Q', 0, 0, 0);
    Press('Q');
    EXPECT_EQ(log, (std::vector<std::string>{"b down 81", "b up 81"}));
    EXPECT_EQ(NextHotkeyGroup('Q', gb), ga);
    EXPECT_EQ(NextHotkeyGroup('Q', ga), 0);

    // Once b's group goes, a gets the key again; an unknown id changes nothing.
    log.clear();
    RemoveHotkeyGroup(gb);
    RemoveHotkeyGroup(999);
    Press('Q');
    EXPECT_EQ(log, (std::vector<std::string>{"a down 81", "a up 81"}));
    EXPECT_EQ(FindHotkeyBindingGroup('Q', 0)->window, a);
    // An unbound key reaches nobody.
    log.clear();
    Press('W');
    EXPECT_TRUE(log.empty());
}

TEST_F(HotkeysTest, FunctionsAndPostedBindingsGetTheirArguments) {
    const std::uint16_t f = AddHotkeyFunc(NoteKey);
    const std::uint16_t ga = AddHotkeyGroup(a);
    BindHotkey(f, (VK_F1 + 4), 0, 42, 0);
    BindHotkey(ga, (VK_F1 + 5), 1234, 9, 1); // posted, with its own code
    EXPECT_EQ(DispatchHotkey(WMSG_KEYDOWN, (VK_F1 + 4), 0), 7);
    Press((VK_F1 + 5));
    EXPECT_EQ(
        log, (std::vector<std::string>{"function 513 116 42", "a posted 513 1234 9", "a posted 514 1234 9"}));
    EXPECT_EQ(FindHotkeyBinding((VK_F1 + 5), ga)->code, 1234u);
    EXPECT_EQ(FindHotkeyBinding((VK_F1 + 4), ga), nullptr);
    EXPECT_EQ(BindHotkey(ga, 256, 0, 0, 0), 0);
}

TEST_F(HotkeysTest, TaskSwitchKeysAndTheModalTargetComeFirst) {
    const std::uint16_t ga = AddHotkeyGroup(a);
    BindHotkey(ga, VK_ESCAPE, 0, 0, 0);
    BindHotkey(ga, VK_TAB, 0, 0, 0);
    BindHotkey(ga, 'E', 0, 0, 0);
    // Ctrl+Escape and Alt+Tab reach no binding.
    screen.KeyDown(VK_CONTROL);
    screen.KeyDown(VK_ESCAPE);
    screen.KeyUp(VK_ESCAPE);
    screen.KeyUp(VK_CONTROL);
    screen.KeyDown(VK_MENU);
    screen.KeyDown(VK_TAB);
    screen.KeyUp(VK_TAB);
    screen.KeyUp(VK_MENU);
    screen.Pump();
    EXPECT_TRUE(log.empty()) << log.front();

    // A modal target takes every key, bound or not, without the bindings.
    SetModalKeyHandler(b, 0);
    Press('E');
    Press('Z');
    EXPECT_EQ(log, (std::vector<std::string>{"b down 69", "b up 69", "b down 90", "b up 90"}));
    CWindow* modal = nullptr;
    LPARAM mode = 9;
    GetModalKeyHandler(&modal, &mode);
    EXPECT_EQ(modal, b);
    EXPECT_EQ(mode, 0);
    // In posting mode the target gets the key as a message.
    log.clear();
    SetModalKeyHandler(b, 1);
    Press('E');
    EXPECT_EQ(log, (std::vector<std::string>{"b posted 513 69 0", "b posted 514 69 0"}));
}

// Dialogs give the modal target back to the one they found when they close;
// when that one has closed in the meantime, the keys go to no window that is
// gone, but to the bindings again.
TEST_F(HotkeysTest, AModalTargetThatIsGoneTakesNoKeys) {
    const std::uint16_t ga = AddHotkeyGroup(a);
    BindHotkey(ga, 'E', 0, 0, 0);
    auto* menu = new CKeyWindow(screen.Desktop(), "menu", log);
    auto* dialog = new CKeyWindow(screen.Desktop(), "dialog", log);
    SetModalKeyHandler(menu, 1);
    SetModalKeyHandler(dialog, 1); // the dialog keeps "menu" to give back
    delete menu;
    SetModalKeyHandler(menu, 1); // the dialog closes and gives it back
    delete dialog;
    CWindow* modal = b;
    GetModalKeyHandler(&modal, nullptr);
    EXPECT_EQ(modal, nullptr);
    Press('E');
    EXPECT_EQ(log, (std::vector<std::string>{"a down 69", "a up 69"}));

    // A target that goes while it is set is dropped at the next key.
    log.clear();
    auto* other = new CKeyWindow(screen.Desktop(), "other", log);
    SetModalKeyHandler(other, 1);
    delete other;
    Press('E');
    EXPECT_EQ(log, (std::vector<std::string>{"a down 69", "a up 69"}));
}

TEST_F(HotkeysTest, TheKeyWindowPassesLargeCodesAndIsQuietWhenDisabled) {
    const std::uint16_t ga = AddHotkeyGroup(a);
    BindHotkey(ga, 'A', 0, 0, 0);
    GetHotkeyWindow()->OnKey(WMSG_KEYDOWN, 300, 0);
    GetHotkeyWindow()->SetDisabled(true);
    Press('A');
    EXPECT_TRUE(log.empty());
    GetHotkeyWindow()->SetDisabled(false);
    Press('A');
    EXPECT_EQ(log.size(), 2u);

    char one[] = "k";
    char two[] = "ab";
    EXPECT_EQ(HotkeyCodeOfText(one), DWORD('K'));
    EXPECT_STREQ(one, "K");
    EXPECT_EQ(HotkeyCodeOfText(two), 0u);
    EXPECT_EQ(HotkeyCodeOfText(nullptr), 0u);
}

} // namespace
