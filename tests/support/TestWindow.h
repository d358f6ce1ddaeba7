// A window for tests: paints its rectangle in one pixel value and records what
// reaches it (mouse, keys, messages, painting). Hooks let a test add behaviour
// to any of them (taking capture, deleting a window ...).
#pragma once

#include "game/platform/windows/Window.h"

#include <functional>
#include <vector>

class CTestWindow : public CWindow {
public:
    struct TEvent {
        enum EKind { Mouse, Key, Message } kind;
        DWORD code;
        TPoint point;  // mouse
        WORD high;     // key
        WORD low;      // key
        WPARAM param1; // message
        LPARAM param2; // message
    };

    // `fill`: the pixel value painted over the clip; NO_FILL paints nothing.
    static constexpr DWORD NO_FILL = 0xFFFFFFFF;
    CTestWindow(CWindow* parent, const TRect& rect, DWORD style, DWORD fill);
    CTestWindow(CWindow* parent, int left, int top, int right, int bottom, DWORD fill,
                DWORD style = WS_VISIBLE);

    void Paint(CDC* dc, const TRect* clip) override;
    void PaintOver(CDC* dc, const TRect* clip) override;
    void OnMouse(DWORD code, const TPoint* point) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Codes of the recorded events of one kind, in order.
    std::vector<DWORD> Codes(TEvent::EKind kind) const;
    std::vector<DWORD> MouseCodes() const { return Codes(TEvent::Mouse); }
    std::vector<DWORD> KeyCodes() const { return Codes(TEvent::Key); }
    std::vector<DWORD> MessageCodes() const { return Codes(TEvent::Message); }
    void Clear();

    DWORD fill;
    std::vector<TEvent> events;
    std::vector<TRect> paints;     // the clip of every Paint
    std::vector<TRect> paintOvers; // the clip of every PaintOver
    // Run after the event is recorded; a hook may delete the window, and the
    // window then does nothing more.
    std::function<void(CTestWindow*, DWORD, const TPoint&)> onMouse;
    std::function<void(CTestWindow*, DWORD, WORD, WORD)> onKey;
    std::function<LRESULT(CTestWindow*, tagWndMsg*)> onMessage;
};
