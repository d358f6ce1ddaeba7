// A watch on a window that learns of the window's end. A window that sends a
// message (a control notifying its parent) keeps one across the call when it
// goes on afterwards: the receiver may delete the sender, with itself, from
// inside the message, and the sender then touches nothing of its own again.
#pragma once

class CWindow;

class CWindowWatch {
public:
    explicit CWindowWatch(const CWindow* window);
    ~CWindowWatch();
    CWindowWatch(const CWindowWatch&) = delete;
    CWindowWatch& operator=(const CWindowWatch&) = delete;

    // False once the window has been deleted.
    bool Alive() const { return m_window != nullptr; }

    // Called by every window as it is deleted: its watches learn of it.
    static void WindowGone(const CWindow* window);

private:
    const CWindow* m_window;
};
