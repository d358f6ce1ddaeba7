/*
 * Routes keyboard messages to windows or plain functions. A key enters through the key window's
 * OnKey and goes on to DispatchHotkey, which gives it to the modal target if one stands; otherwise
 * it finds the key's binding, then the group the binding names, and calls or posts to that
 * handler. Groups, bindings, the key window and the modal target share one static state. Adding a
 * group yields the id to bind keys with, and removing it takes its bindings along. Making a new
 * key window empties the bindings but keeps the groups.
 */
#include "game/ui/ingame/Hotkeys.h"

#include "compat/VirtualKeys.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/ProgramState.h"

#include <cctype>
#include <cstring>

namespace {

// Owns the bindings, the groups and the key window. The modal target and the groups' windows are
// merely pointed to and are not deleted here.
struct THotkeyState {
    tagHotkeyBinding* keys[kHotkeyCodes] = {};
    tagHotkeyGroup* groups = nullptr; // newest first
    std::uint16_t lastGroupId = 0;
    CHotkeyWindow* window = nullptr;
    CWindow* modal = nullptr;
    LPARAM modalMode = 0;
};

THotkeyState& State() {
    static THotkeyState state;
    return state;
}

void ClearKeyLists() {
    for (tagHotkeyBinding*& head : State().keys) {
        while (head) {
            tagHotkeyBinding* next = head->next;
            delete head;
            head = next;
        }
    }
}

std::uint16_t AddGroup(std::uint16_t kind, CWindow* window, THotkeyFunction function) {
    THotkeyState& s = State();
    auto* group = new tagHotkeyGroup;
    // Raised before use, so the first id is 1. The lookups take 0 as "any group" and
    // NextHotkeyGroup returns it for "none".
    group->id = ++s.lastGroupId;
    group->kind = kind;
    group->window = window;
    group->function = function;
    group->next = s.groups;
    s.groups = group;
    return group->id;
}

tagHotkeyGroup* FindGroup(std::uint16_t id) {
    for (tagHotkeyGroup* g = State().groups; g; g = g->next)
        if (g->id == id)
            return g;
    return nullptr;
}

// Whether the modal key target still stands. A dialog gives the target back
// to the one it found when it closes, and the one it found may have closed
// in the meantime: it is looked for from the key window's desktop down, and
// a target that is gone is dropped.
bool IsStandingWindow(const CWindow* window) {
    const CHotkeyWindow* keys = State().window;
    const CDesktop* desktop = keys ? keys->GetDesktop() : nullptr;
    // Null counts as standing, so that clearing the target works. Without a key window or its
    // desktop there is nowhere to search, and the window is accepted as it is.
    return !window || !desktop || desktop->Holds(window);
}

// A key message posted to a window, from the key window when it exists.
void PostKey(CWindow* target, DWORD message, WPARAM first, LPARAM second) {
    // Without a key window the target posts the message to itself.
    CWindow* sender = State().window ? static_cast<CWindow*>(State().window) : target;
    sender->PostMessage(target, message, first, second, 0);
}

} // namespace

// ---- The key window ----

CHotkeyWindow::CHotkeyWindow(CDesktop* desktop) : CWindow(desktop, nullptr, 0) {}

CHotkeyWindow::~CHotkeyWindow() {
    // Set first, so that a key arriving while the window is being taken down is dropped in OnKey.
    m_disabled = 1;
    if (State().window == this)
        State().window = nullptr;
    // The focus is taken away just when this window holds it; another holder keeps it.
    if (CDesktop* desktop = GetDesktop())
        if (desktop->GetFocus() == this)
            desktop->SetFocus(nullptr);
}

void CHotkeyWindow::OnKey(DWORD code, WORD high, WORD) {
    if (m_disabled || (code != WMSG_KEYDOWN && code != WMSG_KEYUP) || high >= kHotkeyCodes)
        return;
    // Group 0 asks for the key's newest binding, whatever group it belongs to.
    DispatchHotkey(code, high, 0);
}

void CreateHotkeyWindow(CDesktop* desktop) {
    THotkeyState& s = State();
    if (s.window && s.window->GetDesktop() == desktop) {
        RestoreHotkeyFocus();
        return;
    }
    // For another desktop, or none, the old window and all bindings go. Groups stay, but their
    // keys must be bound again.
    DestroyHotkeyWindow();
    ClearKeyLists();
    if (!desktop)
        return;
    // A failed allocation gives null here instead of an exception, and no key window is then
    // registered.
    s.window = new (std::nothrow) CHotkeyWindow(desktop);
    if (!s.window)
        return;
    s.window->SetDisabled(false);
    desktop->SetFocus(s.window);
}

void DestroyHotkeyWindow() {
    delete State().window;
    State().window = nullptr;
}

CHotkeyWindow* GetHotkeyWindow() {
    return State().window;
}

void RestoreHotkeyFocus() {
    CHotkeyWindow* window = State().window;
    if (window && window->GetDesktop())
        window->GetDesktop()->SetFocus(window);
}

// ---- Groups and bindings ----

std::uint16_t AddHotkeyGroup(CWindow* window) {
    return AddGroup(kHotkeyGroupWindow, window, nullptr);
}

std::uint16_t AddHotkeyFunc(THotkeyFunction function) {
    return AddGroup(kHotkeyGroupFunction, nullptr, function);
}

void RemoveHotkeyGroup(std::uint16_t id) {
    if (id == 0)
        return;
    // Bindings know their group by number alone, so they go first; otherwise they would stay in
    // the key lists with no group to lead to.
    UnbindHotkey(id, 0);
    THotkeyState& s = State();
    // `link` points at the pointer leading to the current group, so the head and later groups are
    // taken out the same way. After a removal it stays put, as it already leads to the next one.
    for (tagHotkeyGroup** link = &s.groups; *link;) {
        if ((*link)->id == id) {
            tagHotkeyGroup* gone = *link;
            *link = gone->next;
            delete gone;
        } else {
            link = &(*link)->next;
        }
    }
}

void RemoveAllHotkeyGroups() {
    while (State().groups)
        RemoveHotkeyGroup(State().groups->id);
}

int BindHotkey(std::uint16_t group, DWORD keyCode, DWORD code, LPARAM first, LPARAM second) {
    if (keyCode >= kHotkeyCodes)
        return 0;
    // Duplicates are not looked for: binding a key twice to one group makes two entries. The newer
    // is found first, and UnbindHotkey removes both.
    auto* binding = new tagHotkeyBinding;
    binding->group = group;
    binding->code = code ? code : keyCode;
    binding->first = first;
    binding->second = second;
    binding->next = State().keys[keyCode];
    State().keys[keyCode] = binding;
    return 1;
}

void UnbindHotkey(std::uint16_t group, DWORD keyCode) {
    if (keyCode >= kHotkeyCodes)
        return;
    // Key code 0 widens to the range 0 to 255, so the list of key 0 can be cleared only together
    // with the others.
    const DWORD from = keyCode == 0 ? 0 : keyCode;
    const DWORD to = keyCode == 0 ? kHotkeyCodes - 1 : keyCode;
    for (DWORD key = from; key <= to; ++key) {
        for (tagHotkeyBinding** link = &State().keys[key]; *link;) {
            if ((*link)->group == group) {
                tagHotkeyBinding* gone = *link;
                *link = gone->next;
                delete gone;
            } else {
                link = &(*link)->next;
            }
        }
    }
}

const tagHotkeyBinding* FindHotkeyBinding(DWORD keyCode, std::uint16_t group) {
    if (keyCode >= kHotkeyCodes)
        return nullptr;
    for (const tagHotkeyBinding* b = State().keys[keyCode]; b; b = b->next)
        if (group == 0 || b->group == group)
            return b;
    return nullptr;
}

const tagHotkeyGroup* FindHotkeyBindingGroup(DWORD keyCode, std::uint16_t group) {
    const tagHotkeyBinding* binding = FindHotkeyBinding(keyCode, group);
    return binding ? FindGroup(binding->group) : nullptr;
}

std::uint16_t NextHotkeyGroup(DWORD keyCode, std::uint16_t group) {
    if (keyCode >= kHotkeyCodes)
        return 0;
    // With a key's list naming groups 5, 3 and 2, asking for 5 gives 3 and asking for 2 gives 0.
    // Passing each answer back in walks down the list.
    for (const tagHotkeyBinding* b = State().keys[keyCode]; b; b = b->next)
        if (b->group == group)
            return b->next ? b->next->group : 0;
    return 0;
}

LRESULT DispatchHotkey(DWORD message, DWORD keyCode, std::uint16_t group) {
    // Tested ahead of the modal target, so a dialog does not get these keys either.
    if ((keyCode == VK_ESCAPE && IsKeyDown(VK_CONTROL)) || (keyCode == VK_TAB && IsKeyDown(VK_MENU)))
        return 0;
    THotkeyState& s = State();
    // Checked before the pointer is used. A target that is gone is cleared, and this same key then
    // goes on to the bindings.
    if (!IsStandingWindow(s.modal))
        SetModalKeyHandler(nullptr, 0);
    if (s.modal) {
        if (s.modalMode)
            PostKey(s.modal, message, keyCode, 0);
        else
            s.modal->OnKey(message, static_cast<WORD>(keyCode), 0);
        // The key ends here whatever the target did with it; no binding sees it.
        return 0;
    }
    const tagHotkeyBinding* binding = FindHotkeyBinding(keyCode, group);
    const tagHotkeyGroup* handler = binding ? FindGroup(binding->group) : nullptr;
    if (!binding || !handler)
        return 0;
    // A function gets the pressed key's code and `first`; the binding's own `code` is not passed
    // to it.
    if (handler->kind == kHotkeyGroupFunction)
        return handler->function ? handler->function(message, keyCode, binding->first) : 0;
    if (!handler->window)
        return 0;
    // Only a posted message carries the binding's `code` and `first`. A direct OnKey call gets the
    // pressed key's code.
    if (binding->second)
        PostKey(handler->window, message, binding->code, binding->first);
    else
        handler->window->OnKey(message, static_cast<WORD>(keyCode), 0);
    return 0;
}

void SetModalKeyHandler(CWindow* window, LPARAM mode) {
    // A window no longer found under the desktop is stored as null, with mode 0.
    const bool standing = IsStandingWindow(window);
    State().modal = standing ? window : nullptr;
    State().modalMode = standing ? mode : 0;
}

void GetModalKeyHandler(CWindow** window, LPARAM* mode) {
    if (window)
        *window = State().modal;
    if (mode)
        *mode = State().modalMode;
}

// ---- Keys ----

bool IsControlWithKey() {
    CHotkeyWindow* window = State().window;
    CDesktop* desktop = window ? window->GetDesktop() : nullptr;
    DWORD modifiers = 0;
    if (desktop && desktop->GetKeyEventModifiers(&modifiers))
        return (modifiers & TEV_MOD_CTRL) != 0;
    return IsKeyDown(VK_CONTROL);
}

bool IsKeyDown(int virtualKey) {
    // The program's own terminal is asked first, then that of the key window's desktop. With
    // neither, the key counts as up.
    CTerminal* terminal = GetProgramState().terminal;
    if (!terminal) {
        CHotkeyWindow* window = State().window;
        CDesktop* desktop = window ? window->GetDesktop() : nullptr;
        terminal = desktop ? desktop->GetTerminal() : nullptr;
    }
    return terminal && terminal->IsKeyDown(virtualKey);
}

DWORD HotkeyCodeOfText(char* text) {
    if (!text || std::strlen(text) != 1)
        return 0;
    // toupper is defined for unsigned char values, and a plain char may be negative, hence the
    // cast. "a" becomes "A" and gives 65, the virtual key code of that letter key.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return static_cast<unsigned char>(text[0]);
}
