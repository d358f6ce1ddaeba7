#include "compat/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

struct HeadlessState {
    std::mutex lock;
    std::string log;
    int answer = 0;
};

HeadlessState& Headless() {
    static HeadlessState state;
    return state;
}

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
    return s.answer ? s.answer : FirstButton(type);
}

MessageBoxBackend g_backend = nullptr;

} // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    MessageBoxBackend backend = g_backend ? g_backend : HeadlessMessageBox;
    return backend(owner, text, caption, type);
}

void SetMessageBoxBackend(MessageBoxBackend backend) {
    g_backend = backend;
}

void SetHeadlessMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> guard(Headless().lock);
    Headless().answer = answer;
}

std::string GetHeadlessMessageBoxLog() {
    std::lock_guard<std::mutex> guard(Headless().lock);
    return Headless().log;
}

void ClearHeadlessMessageBoxLog() {
    std::lock_guard<std::mutex> guard(Headless().lock);
    Headless().log.clear();
}
