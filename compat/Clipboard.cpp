/*
 * Keeps one process-wide state behind a mutex: an open flag and one global block of text. A caller
 * opens, then empties, sets or gets, then closes; the middle calls fail while the flag is down.
 * The mutex covers a single call, so the flag alone spans the session. With the window system
 * running, text is also passed to the desktop when set and read back from it when fetched.
 */
#include "compat/Clipboard.h"

#include "compat/WindowSystem.h"

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

struct TClipboardState {
    std::mutex lock;
    bool open = false;
    HGLOBAL text = nullptr; // owned: the last text set or fetched
};

TClipboardState& State() {
    static TClipboardState state;
    return state;
}

bool HasWindowSystem() {
    return IsWindowSystemRunning() != FALSE;
}

void DropText(TClipboardState& s) {
    if (s.text)
        GlobalFree(s.text);
    s.text = nullptr;
}

} // namespace

BOOL OpenClipboard(HWND) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The flag records no owner, so a second open fails even from the same thread.
    if (s.open)
        return FALSE;
    s.open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return FALSE;
    s.open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return FALSE;
    DropText(s);
    if (HasWindowSystem())
        SetDesktopClipboardText("");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open || format != CF_TEXT || GlobalSize(data) == 0)
        return nullptr;
    if (HasWindowSystem()) {
        // The desktop wants a terminated string: copy at most the block's bytes.
        std::size_t size = GlobalSize(data);
        const char* text = static_cast<const char*>(GlobalLock(data));
        if (!text)
            return nullptr;
        // A 4-byte block holding "abcd" without a zero gives 4 characters, and the string adds the
        // terminator.
        std::string copy(text, strnlen(text, size));
        GlobalUnlock(data);
        if (!SetDesktopClipboardText(copy.c_str()))
            return nullptr;
    }
    // Setting the block already held must not free it, since it is stored again below.
    if (s.text != data)
        DropText(s);
    s.text = data;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open || format != CF_TEXT)
        return nullptr;
    if (!HasWindowSystem())
        return s.text;
    std::string text;
    if (!GetDesktopClipboardText(&text))
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // The old block goes only once its replacement is filled, so a handle from an earlier
        // fetch is invalid from here on.
        DropText(s);
        s.text = block;
    }
    return block;
}

BOOL GetDesktopClipboardText(std::string* text) {
    if (!text || !HasWindowSystem() || !SDL_HasClipboardText())
        return FALSE;
    char* desktop = SDL_GetClipboardText();
    if (!desktop)
        return FALSE;
    text->assign(desktop);
    SDL_free(desktop);
    return TRUE;
}

BOOL SetDesktopClipboardText(const char* text) {
    if (!text || !HasWindowSystem())
        return FALSE;
    return SDL_SetClipboardText(text) == 0 ? TRUE : FALSE;
}
