/*
 * Turns SDL's event queue into TDisplayEvent records and, in the other direction, queues synthetic
 * SDL events. Incoming events pass from PollDisplayEvent through Translate, which picks the fields
 * for each kind and drops what has no counterpart here. The Post functions build raw SDL events
 * and hand them to Push, so posted input is read back through the same translation as real input.
 * The only state is SDL's own queue, and polling, waiting and posting all check first that SDL's
 * video subsystem is running.
 */
#include "compat/DisplayInput.h"

#include "compat/Display.h"
#include "compat/VirtualKeys.h"

#include <SDL.h>

#include <cstring>

namespace {

// Keys by the window system's key code: what the key types or means in the
// current layout, as the game's system named keys.
int VirtualKeyOfKeycode(SDL_Keycode key) {
    // SDL's letter keycodes are the lowercase characters, while the Windows codes are the
    // uppercase ones, so SDLK_c (2 past SDLK_a) becomes 'A' + 2 = 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + int(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + int(key - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, so they need a range of their own; the Windows
    // codes run on without a gap, hence the 12. F15 gives VK_F1 + 12 + 2.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return VK_F1 + 12 + int(key - SDLK_F13);
    // SDL places keypad 0 after keypad 9, so this range starts at 1 and the switch below handles
    // 0. Keypad 5 gives VK_NUMPAD0 + 1 + 4.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + int(key - SDLK_KP_1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDLK_SCROLLLOCK:
        return VK_SCROLL;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_UP:
        return VK_UP;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_SEPARATOR:
        return VK_SEPARATOR;
    case SDLK_APPLICATION:
        return VK_APPS;
    case SDLK_HELP:
        return VK_HELP;
    case SDLK_SELECT:
        return VK_SELECT;
    case SDLK_EXECUTE:
        return VK_EXECUTE;
    case SDLK_CLEAR:
        return VK_CLEAR;
    // Left and right Ctrl, Shift and Alt share one side-neutral code here; SideKeyOf keeps which
    // side it was. The two GUI keys have separate Windows codes, so they need no such second
    // value.
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_LGUI:
        return VK_LWIN;
    case SDLK_RGUI:
        return VK_RWIN;
    default:
        return 0;
    }
}

// Keys by position on a US keyboard: for keys whose character the table above
// does not know (letters and signs of other layouts).
int VirtualKeyOfScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'A' + int(code - SDL_SCANCODE_A);
    // The scancodes run from 1 to 9 with 0 after them, unlike the characters, so 0 is left to the
    // switch.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + int(code - SDL_SCANCODE_1);
    switch (code) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    default:
        return 0;
    }
}

// The keycode wins, so a key follows the current layout, and the position counts only when the
// keycode has no entry. On a German layout ö (keycode 0xF6) is unknown to the first table, but it
// sits at the US semicolon position and so becomes VK_OEM_1. The result is 0 when neither table
// knows the key.
int VirtualKeyOf(const SDL_Keysym& keysym) {
    const int key = VirtualKeyOfKeycode(keysym.sym);
    return key ? key : VirtualKeyOfScancode(keysym.scancode);
}

// The left or right variant of a modifier key, 0 for other keys.
int SideKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
        return VK_LSHIFT;
    case SDLK_RSHIFT:
        return VK_RSHIFT;
    case SDLK_LCTRL:
        return VK_LCONTROL;
    case SDLK_RCTRL:
        return VK_RCONTROL;
    case SDLK_LALT:
        return VK_LMENU;
    case SDLK_RALT:
        return VK_RMENU;
    default:
        return 0;
    }
}

// Characters of the code page 1252 between 0x80 and 0x9F, by their byte.
const Uint32 kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of a character in the code page, 0 when it has none (control
// characters included).
BYTE ByteOfCodePoint(Uint32 c) {
    // ASCII and the range 0xA0 to 0xFF have the same numbers in Unicode and in code page 1252, so
    // they pass unchanged. Only 0x80 to 0x9F differ and need the table.
    if (c >= 0x20 && c < 0x7F)
        return BYTE(c);
    if (c >= 0xA0 && c <= 0xFF)
        return BYTE(c);
    // A zero entry marks a byte with no character. Skipping those keeps a code point of 0 from
    // matching the empty slot at index 1 and coming out as 0x81. As an example, 0x2122 is found at
    // index 25 and gives 0x99.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return BYTE(0x80 + i);
    return 0;
}

// Decodes UTF-8 into the code page; bytes that are no valid UTF-8 are skipped.
int TextOfUtf8(const char* utf8, BYTE* text, int capacity) {
    // Writes no terminating 0: the returned length alone says how much of the buffer counts. The
    // euro sign E2 82 AC starts as 0x02 with two more bytes, grows to 0x82, then to 0x20AC, and is
    // stored as the single byte 0x80.
    int length = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p && length < capacity) {
        Uint32 c = *p;
        int more = 0;
        if (c < 0x80)
            more = 0;
        else if ((c & 0xE0) == 0xC0)
            c &= 0x1F, more = 1;
        else if ((c & 0xF0) == 0xE0)
            c &= 0x0F, more = 2;
        else if ((c & 0xF8) == 0xF0)
            c &= 0x07, more = 3;
        else {
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < more; ++i, ++p) {
            // The terminating 0 is no continuation byte either, so a sequence cut short at the end
            // of the string stops here and the pointer never runs past the terminator.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        // The pointer still stands on the byte that broke the sequence, so it is decoded afresh as
        // a possible first byte: C3 41 loses the C3 but keeps the 'A'.
        if (!valid)
            continue;
        if (BYTE b = ByteOfCodePoint(c))
            text[length++] = b;
    }
    return length;
}

// A point of the window's view in the window system's window pixels.
void ViewToWindow(HWND window, int x, int y, int* outX, int* outY) {
    *outX = x;
    *outY = y;
    // SDL converts mouse positions from window pixels to the renderer's logical pixels when events
    // are queued, pushed ones included. Posted points therefore have to be converted the opposite
    // way first, so that the reader gets view pixels back. Without a window or renderer the point
    // stays as given.
    SDL_Window* sdlWindow = SDL_GetWindowFromID(GetDisplayWindowId(window));
    SDL_Renderer* renderer = sdlWindow ? SDL_GetRenderer(sdlWindow) : nullptr;
    if (renderer)
        SDL_RenderLogicalToWindow(renderer, float(x), float(y), outX, outY);
}

// SDL_PushEvent copies the event, so callers may pass a local one. It answers 1 only when the
// event was queued; 0 (filtered out) and negative values (failure) both become FALSE.
BOOL Push(SDL_Event* event) {
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_PushEvent(event) == 1 ? TRUE : FALSE;
}

// Answers false for an event the caller should not see. By then the record has been reset and may
// be partly filled, so its contents count only when the answer is true. Fields a kind does not use
// stay zero.
bool Translate(const SDL_Event& e, TDisplayEvent* out) {
    *out = TDisplayEvent{};
    switch (e.type) {
    case SDL_MOUSEMOTION:
        out->kind = DISPLAY_EVENT_MOUSEMOVE;
        out->windowId = e.motion.windowID;
        out->x = e.motion.x;
        out->y = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? DISPLAY_EVENT_BUTTONDOWN : DISPLAY_EVENT_BUTTONUP;
        out->windowId = e.button.windowID;
        out->x = e.button.x;
        out->y = e.button.y;
        out->clicks = e.button.clicks;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            out->button = DISPLAY_BUTTON_LEFT;
            return true;
        case SDL_BUTTON_MIDDLE:
            out->button = DISPLAY_BUTTON_MIDDLE;
            return true;
        case SDL_BUTTON_RIGHT:
            out->button = DISPLAY_BUTTON_RIGHT;
            return true;
        // Further buttons, such as the side buttons of a mouse, have no number in this layer, so
        // their events are dropped.
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = e.type == SDL_KEYDOWN ? DISPLAY_EVENT_KEYDOWN : DISPLAY_EVENT_KEYUP;
        out->windowId = e.key.windowID;
        // A key unknown to both tables is still reported, with virtualKey 0, so readers must
        // expect that value.
        out->virtualKey = VirtualKeyOf(e.key.keysym);
        out->sideKey = SideKeyOf(e.key.keysym.sym);
        out->repeat = e.key.repeat ? TRUE : FALSE;
        return true;
    case SDL_TEXTINPUT:
        out->kind = DISPLAY_EVENT_TEXT;
        out->windowId = e.text.windowID;
        out->textLength = TextOfUtf8(e.text.text, out->text, int(sizeof(out->text)));
        // Text whose characters all lack a byte in the code page leaves nothing to deliver, so the
        // event is dropped instead of arriving empty.
        return out->textLength > 0;
    case SDL_WINDOWEVENT:
        out->windowId = e.window.windowID;
        // Copied before the kind is known: SDL puts the position here for a move and the size for
        // a size change.
        out->x = e.window.data1;
        out->y = e.window.data2;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->kind = DISPLAY_EVENT_CLOSE;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out->kind = DISPLAY_EVENT_EXPOSED;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out->kind = DISPLAY_EVENT_MOVED;
            return true;
        // SDL sends this for each change of size, whether by the user or by a call. Its separate
        // RESIZED event, which accompanies only outside changes, falls to the default below, so
        // one change is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = DISPLAY_EVENT_RESIZED;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = DISPLAY_EVENT_FOCUSGAINED;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = DISPLAY_EVENT_FOCUSLOST;
            return true;
        case SDL_WINDOWEVENT_ENTER:
            out->kind = DISPLAY_EVENT_MOUSEENTER;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out->kind = DISPLAY_EVENT_MOUSELEAVE;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out->kind = DISPLAY_EVENT_MINIMIZED;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out->kind = DISPLAY_EVENT_RESTORED;
            return true;
        default:
            return false;
        }
    case SDL_DISPLAYEVENT:
        out->kind = DISPLAY_EVENT_DISPLAYCHANGED;
        return true;
    // Both resets can cost textures their contents. No window is named, so windowId stays 0 and
    // the loss applies to all of them.
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        out->kind = DISPLAY_EVENT_FRAMELOST;
        return true;
    case SDL_QUIT:
        out->kind = DISPLAY_EVENT_QUIT;
        return true;
    default:
        return false;
    }
}

} // namespace

BOOL PollDisplayEvent(TDisplayEvent* event) {
    if (!event || !SDL_WasInit(SDL_INIT_VIDEO))
        return FALSE;
    SDL_Event e;
    // Loops past events that Translate rejects, so FALSE means the queue is empty and not merely
    // that the next event was of no interest.
    while (SDL_PollEvent(&e)) {
        if (Translate(e, event))
            return TRUE;
    }
    return FALSE;
}

BOOL WaitDisplayEvent(DWORD timeoutMs) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Sleeping here keeps a caller that waits in a loop from spinning while there is no video
        // subsystem.
        if (timeoutMs)
            SDL_Delay(timeoutMs);
        return FALSE;
    }
    // Pumping first moves the system's pending input into the queue; the peek then looks without
    // removing anything. It counts events of every type, including those Translate drops, so a
    // TRUE from this function does not guarantee that PollDisplayEvent will deliver something.
    const auto waiting = [] {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    };
    if (waiting())
        return TRUE;
    if (timeoutMs == 0)
        return FALSE;
    // The desktop drivers wake the waiting thread when an event comes; with
    // the others the window system would look every millisecond, so the
    // whole time is slept instead (at most a frame of the caller's).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wakes = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    if (!wakes) {
        // An event that arrives during the sleep is noticed only once the full time is over.
        SDL_Delay(timeoutMs);
        return waiting() ? TRUE : FALSE;
    }
    // SDL takes a signed timeout in which -1 means waiting without end. A DWORD such as 0xFFFFFFFF
    // would turn into that, so larger values are held at 0x7FFFFFFF ms, about 24 days.
    const int limit = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : int(timeoutMs);
    // Passing null instead of an event makes SDL leave the event in the queue for
    // PollDisplayEvent.
    return SDL_WaitEventTimeout(nullptr, limit) ? TRUE : FALSE;
}

// Builds a key as an event would carry it and sends it through the same lookup. An unknown or null
// key name gives SDLK_UNKNOWN, which has no entry, so the position then decides.
int VirtualKeyFromKeyName(const char* keyName, const char* positionName) {
    SDL_Keysym keysym{};
    keysym.sym = keyName ? SDL_GetKeyFromName(keyName) : SDLK_UNKNOWN;
    keysym.scancode = positionName ? SDL_GetScancodeFromName(positionName) : SDL_SCANCODE_UNKNOWN;
    return VirtualKeyOf(keysym);
}

BOOL PostDisplayKey(HWND window, const char* keyName, BOOL down, BOOL repeat) {
    const SDL_Keycode key = keyName ? SDL_GetKeyFromName(keyName) : SDLK_UNKNOWN;
    if (key == SDLK_UNKNOWN)
        return FALSE;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = GetDisplayWindowId(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    // The position comes from the current layout, so the fallback in VirtualKeyOf works for posted
    // keys too. Only the key event is queued; text that the key would type has to be posted with
    // PostDisplayText.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return Push(&e);
}

BOOL PostDisplayText(HWND window, const char* utf8) {
    // SDL's event holds the text in a fixed array including its terminating 0. Longer text is
    // refused whole rather than cut, and this check is what keeps the strcpy below within the
    // array.
    if (!utf8 || std::strlen(utf8) >= SDL_TEXTINPUTEVENT_TEXT_SIZE)
        return FALSE;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = GetDisplayWindowId(window);
    std::strcpy(e.text.text, utf8);
    return Push(&e);
}

BOOL PostDisplayMouseMove(HWND window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = GetDisplayWindowId(window);
    ViewToWindow(window, x, y, &e.motion.x, &e.motion.y);
    return Push(&e);
}

BOOL PostDisplayMouseButton(HWND window, int button, BOOL down, int clicks, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = GetDisplayWindowId(window);
    switch (button) {
    case DISPLAY_BUTTON_LEFT:
        e.button.button = SDL_BUTTON_LEFT;
        break;
    case DISPLAY_BUTTON_MIDDLE:
        e.button.button = SDL_BUTTON_MIDDLE;
        break;
    case DISPLAY_BUTTON_RIGHT:
        e.button.button = SDL_BUTTON_RIGHT;
        break;
    default:
        return FALSE;
    }
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL keeps the count in one byte: 0 becomes 1 and 300 becomes 255, whereas a plain cast would
    // wrap 256 to 0.
    e.button.clicks = Uint8(clicks < 1 ? 1 : clicks > 255 ? 255 : clicks);
    ViewToWindow(window, x, y, &e.button.x, &e.button.y);
    return Push(&e);
}

// Reverses the window part of Translate, so a kind added there needs its case here as well. It
// only queues the notice and does not itself move, resize or close the window. Kinds that are not
// window events are refused with FALSE.
BOOL PostDisplayWindowEvent(HWND window, int kind, int x, int y) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = GetDisplayWindowId(window);
    e.window.data1 = x;
    e.window.data2 = y;
    switch (kind) {
    case DISPLAY_EVENT_CLOSE:
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case DISPLAY_EVENT_EXPOSED:
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        break;
    case DISPLAY_EVENT_MOVED:
        e.window.event = SDL_WINDOWEVENT_MOVED;
        break;
    case DISPLAY_EVENT_RESIZED:
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        break;
    case DISPLAY_EVENT_FOCUSGAINED:
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case DISPLAY_EVENT_FOCUSLOST:
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case DISPLAY_EVENT_MOUSEENTER:
        e.window.event = SDL_WINDOWEVENT_ENTER;
        break;
    case DISPLAY_EVENT_MOUSELEAVE:
        e.window.event = SDL_WINDOWEVENT_LEAVE;
        break;
    case DISPLAY_EVENT_MINIMIZED:
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case DISPLAY_EVENT_RESTORED:
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    default:
        return FALSE;
    }
    return Push(&e);
}

// Belongs to no window, so it is read back as DISPLAY_EVENT_QUIT with windowId 0.
BOOL PostDisplayQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return Push(&e);
}
