/*
 * Passes each box to the backend in g_backend, where null stands for the headless one. The
 * headless backend appends the text to a shared log and answers at once, while the window backend
 * builds an SDL box and hands over to the headless one when SDL gives no answer. The log and the
 * preset answer live in one state object behind one mutex.
 */
#include "compat/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The lock covers both other fields; an answer of 0 means that none is preset.
struct HeadlessState {
    std::mutex lock;
    std::string log;
    int answer = 0;
};

HeadlessState& Headless() {
    static HeadlessState state;
    return state;
}

// Has to agree with the front button of ButtonsOf. MB_YESNO with MB_ICONERROR is 0x14, which the
// mask cuts to 4, giving IDYES.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

int HeadlessMessageBox(HWND, const char* text, const char* caption, UINT type) {
    HeadlessState& s = Headless();
    std::lock_guard<std::mutex> guard(s.lock);
    s.log += caption ? caption : "";
    s.log += ": ";
    s.log += text ? text : "";
    s.log += '\n';
    std::fprintf(stderr, "[message box] %s: %s\n", caption ? caption : "", text ? text : "");
    // A preset answer is returned as it is, even when the box has no such button.
    return s.answer ? s.answer : FirstButton(type);
}

MessageBoxBackend g_backend = nullptr;

// The buttons of a box type, the first one the default.
std::vector<SDL_MessageBoxButtonData> ButtonsOf(UINT type) {
    auto button = [](int id, const char* text) { return SDL_MessageBoxButtonData{0, id, text}; };
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {button(IDOK, "OK"), button(IDCANCEL, "Cancel")};
    case MB_ABORTRETRYIGNORE:
        return {button(IDABORT, "Abort"), button(IDRETRY, "Retry"), button(IDIGNORE, "Ignore")};
    case MB_YESNOCANCEL:
        return {button(IDYES, "Yes"), button(IDNO, "No"), button(IDCANCEL, "Cancel")};
    case MB_YESNO:
        return {button(IDYES, "Yes"), button(IDNO, "No")};
    case MB_RETRYCANCEL:
        return {button(IDRETRY, "Retry"), button(IDCANCEL, "Cancel")};
    default:
        return {button(IDOK, "OK")};
    }
}

int WindowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::vector<SDL_MessageBoxButtonData> buttons = ButtonsOf(type);
    // ButtonsOf returns at least one button for any type, so front() is valid.
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape answers as the box's way out: Cancel, No, or the only button.
    for (SDL_MessageBoxButtonData& b : buttons)
        if (b.buttonid == IDCANCEL || (b.buttonid == IDNO && buttons.size() == 2))
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    if (buttons.size() == 1)
        buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    // Picks out the icon bits; question and information icons both keep the information flag.
    const UINT icon = type & 0x00F0;
    if (icon == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = int(buttons.size());
    box.buttons = buttons.data();
    int pressed = -1;
    // A negative id means no button was chosen, so the caller gets the headless answer instead of
    // -1.
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0)
        return HeadlessMessageBox(owner, text, caption, type);
    return pressed;
}

} // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    MessageBoxBackend backend = g_backend ? g_backend : HeadlessMessageBox;
    return backend(owner, text, caption, type);
}

// Stays false for window boxes, even when one of them falls back to the headless answer.
bool IsHeadlessMessageBox() {
    return g_backend == nullptr || g_backend == HeadlessMessageBox;
}

void SetMessageBoxBackend(MessageBoxBackend backend) {
    g_backend = backend;
}

void UseWindowMessageBoxes() {
    g_backend = WindowMessageBox;
}

void SetHeadlessMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> guard(Headless().lock);
    Headless().answer = answer;
}

// The copy is made before the guard is released, so a box shown meanwhile cannot change it.
std::string GetHeadlessMessageBoxLog() {
    std::lock_guard<std::mutex> guard(Headless().lock);
    return Headless().log;
}

void ClearHeadlessMessageBoxLog() {
    std::lock_guard<std::mutex> guard(Headless().lock);
    Headless().log.clear();
}
