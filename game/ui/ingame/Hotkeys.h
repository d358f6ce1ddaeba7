// The keyboard shortcut dispatcher of a running game. A hidden key window
// holds the desktop's keyboard focus, so every key reaches it first; it
// routes the key through a table of bindings: each of the 256 key codes has
// a list of bindings, newest first, and each binding names a handler group.
// A group is a window (which gets the key through OnKey, or as a posted
// window message) or a plain function. A modal key target, set by an open
// dialog, takes every key instead.
//
// Ctrl+Escape and Alt+Tab never reach a binding: they belong to the
// system's task switching.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"

#include <cstdint>

class CDesktop;

constexpr int kHotkeyCodes = 256;

// A group's kinds.
constexpr std::uint16_t kHotkeyGroupWindow = 1;
constexpr std::uint16_t kHotkeyGroupFunction = 2;

// A function group: (key message, key code, the binding's first argument).
using THotkeyFunction = LRESULT (*)(DWORD message, DWORD keyCode, LPARAM argument);

struct tagHotkeyGroup {
    std::uint16_t id = 0;
    std::uint16_t kind = 0;
    CWindow* window = nullptr;
    THotkeyFunction function = nullptr;
    tagHotkeyGroup* next = nullptr;
};

struct tagHotkeyBinding {
    std::uint16_t group = 0;
    DWORD code = 0;    // what the handler gets; the key code unless the binder gave one
    LPARAM first = 0;  // the first argument
    LPARAM second = 0; // non-zero: the key goes as a posted window message
    tagHotkeyBinding* next = nullptr;
};

// The hidden key window: no rectangle, a child of the desktop.
class CHotkeyWindow : public CWindow {
public:
    explicit CHotkeyWindow(CDesktop* desktop);
    // Stops dispatching and takes the desktop's keyboard focus away.
    ~CHotkeyWindow() override;

    // Key messages of codes below 256 go to DispatchHotkey, unless the
    // window is disabled.
    void OnKey(DWORD code, WORD high, WORD low) override;

    bool IsDisabled() const { return m_disabled != 0; }
    void SetDisabled(bool disabled) { m_disabled = disabled ? 1 : 0; }

private:
    std::uint32_t m_disabled = 0;
};

// Empties the 256 key lists and makes the key window on `desktop` with the
// keyboard focus. When a key window exists already on that desktop it only
// takes the focus back. Without a desktop nothing is made and keys are not
// dispatched.
void CreateHotkeyWindow(CDesktop* desktop);
// Deletes the key window, when there is one.
void DestroyHotkeyWindow();
CHotkeyWindow* GetHotkeyWindow();
// Gives the desktop's keyboard focus back to the key window.
void RestoreHotkeyFocus();

std::uint16_t AddHotkeyGroup(CWindow* window);
std::uint16_t AddHotkeyFunc(THotkeyFunction function);
// Unbinds the group from every key and forgets it; an unknown id does
// nothing.
void RemoveHotkeyGroup(std::uint16_t id);
void RemoveAllHotkeyGroups();
// Binds a key (0-255) to a group, in front of the key's earlier bindings.
// `code` 0 passes the key code itself. 1, or 0 for a key code out of range.
int BindHotkey(std::uint16_t group, DWORD keyCode, DWORD code, LPARAM first, LPARAM second);
// Key code 0: every key.
void UnbindHotkey(std::uint16_t group, DWORD keyCode);
// Routes a key message: to the modal target when one is set, else to the
// key's first binding (group 0) or to the given group's binding. The
// function group's answer, else 0.
LRESULT DispatchHotkey(DWORD message, DWORD keyCode, std::uint16_t group);
// The group bound after `group` for the key; 0 when none.
std::uint16_t NextHotkeyGroup(DWORD keyCode, std::uint16_t group);
const tagHotkeyBinding* FindHotkeyBinding(DWORD keyCode, std::uint16_t group);
const tagHotkeyGroup* FindHotkeyBindingGroup(DWORD keyCode, std::uint16_t group);

// The modal key target: a window and its mode (0: OnKey, else posted
// window messages).
void SetModalKeyHandler(CWindow* window, LPARAM mode);
void GetModalKeyHandler(CWindow** window, LPARAM* mode);

// Whether a key is held, from the terminal of the running program.
bool IsKeyDown(int virtualKey);
// Whether Ctrl went with the key being handled: the key event's own bits
// while the desktop hands one out (the key table may already hold the
// Ctrl's release of the same frame), else the key table.
bool IsControlWithKey();
// The key code of a one-character text (upper-cased in place); 0 for null
// or a longer text.
DWORD HotkeyCodeOfText(char* text);
