#include "compat/Clipboard.h"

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
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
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
        SDL_SetClipboardText("");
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
        std::string copy(text, strnlen(text, size));
        GlobalUnlock(data);
        if (SDL_SetClipboardText(copy.c_str()) != 0)
            return nullptr;
    }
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
    if (!SDL_HasClipboardText())
        return nullptr;
    char* text = SDL_GetClipboardText();
    if (!text)
        return nullptr;
    std::size_t length = std::strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text, length + 1);
        GlobalUnlock(block);
        DropText(s);
        s.text = block;
    }
    SDL_free(text);
    return block;
}
