// A watch on a window that learns of the window's end. A window that sends a
// message (a control notifying its parent) keeps one across the call when it
// goes on afterwards: the receiver may delete the sender, with itself, from
// inside the message, and the sender then touches nothing of its own again.
//
// A window that keeps a pointer to another one it does not own (a dialog's
// owner, the mouse owner it took over) keeps a watch in its place: the
// pointer reads null once that window is gone, and the watch can call back
// at that moment (a dialog closes with its owner).
#pragma once

#include <functional>

class CWindow;

class CWindowWatch {
public:
    explicit CWindowWatch(const CWindow* window = nullptr, std::function<void()> onGone = {});
    ~CWindowWatch();
    CWindowWatch(const CWindowWatch&) = delete;
    CWindowWatch& operator=(const CWindowWatch&) = delete;

    // False once the window has been deleted (or when none is watched).
    bool Alive() const { return m_window != nullptr; }
    // The window, null once it is gone.
    CWindow* Window() const { return const_cast<CWindow*>(m_window); }
    // Watches another window (null: none) with the same call-back.
    void Watch(const CWindow* window);

    // Called by every window as it is deleted: its watches learn of it, and
    // then their call-backs run (which may delete other windows and watches).
    static void WindowGone(const CWindow* window);

private:
    void Forget();

    const CWindow* m_window;
    std::function<void()> m_onGone;
};
