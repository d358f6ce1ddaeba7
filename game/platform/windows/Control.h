// CControl: the window-system base of controls that live in a dialog.
//
// A control carries an id, lays itself out again when its dialog is resized
// (by layout weights that share the change of the dialog's size between its
// margins and its own size), passes the input it does not take to its parent
// with 0x8000 added to the code, and notifies other windows by id.
#pragma once

#include "game/platform/windows/Window.h"

extern const char* const CLASSID_CControl;

// Control style bits.
constexpr DWORD CS_MOUSETHROUGH = 0x100; // HitTest is always false
constexpr DWORD CS_DISABLED = 0x800;     // set and cleared by the dialog

// Added to the code of input that climbs to the parent.
constexpr DWORD CONTROL_CLIMB = 0x8000;

// The layout protocol (sent with SendMessage).
constexpr DWORD WMSG_ISCONTROL = 0x8010000;     // a control answers with itself
constexpr DWORD WMSG_LAYOUT = 0x8020000;        // param1: new dialog rect, param2: previous layout rect
constexpr DWORD WMSG_LAYOUTOPEN = 0x8020001;    // take the current rectangle as base
constexpr DWORD WMSG_LAYOUTREFRESH = 0x8020002; // the same
constexpr DWORD WMSG_CLOSEQUERY = 0x8020003;    // param1: close result; non-zero refuses the close

// Notify sends at once (and returns the answer) with this delay.
constexpr DWORD NOTIFY_SEND = 0xFFFFFFFF;

class CControl;
// Called with the control when it is destroyed.
using TControlDestroyCallback = void (*)(CControl* control);

class CControl : public CWindow {
public:
    CControl(CWindow* parent, const TRect* rect, DWORD style, DWORD id, DWORD notifyID,
             TControlDestroyCallback destroyCallback);
    // Calls the destroy callback first.
    ~CControl() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    DWORD GetID() const override;
    // False with CS_MOUSETHROUGH.
    BOOL HitTest(const TPoint* point) override;
    // Answers the layout protocol.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Passes everything to the parent as OnKey(code + 0x8000, high, low).
    void OnKey(DWORD code, WORD high, WORD low) override;
    // Passes everything to the parent as OnMouse(code + 0x8000, point).
    void OnMouse(DWORD code, const TPoint* point) override;

    // To the first of: this control's child with that id, the parent's child
    // with that id, the parent (also for id 0). With NOTIFY_SEND the message is
    // sent and the answer returned; otherwise posted with the delay in ms.
    virtual LRESULT Notify(DWORD targetID, DWORD message, WPARAM param1, LPARAM param2, DWORD delay);

    DWORD GetNotifyID() const { return m_dwNotifyID; }
    void SetNotifyID(DWORD id) { m_dwNotifyID = id; }
    // Shares of a change of the dialog's width: left margin, width, right
    // margin (default 0, 0, 1); and of its height: top, height, bottom.
    void SetLayoutWeights(std::int16_t left, std::int16_t width, std::int16_t right, std::int16_t top,
                          std::int16_t height, std::int16_t bottom);
    void GetLayoutWeights(std::int16_t weights[6]) const;
    const TRect& GetBaseRect() const { return m_rcBase; }

protected:
    // The rectangle for a dialog that moved from `previous` to `dialog`.
    void ComputeLayout(const TRect& dialog, const TRect& previous, TRect* out) const;

    DWORD m_dwID;
    DWORD m_dwNotifyID;
    DWORD m_dwReserved = 0;
    std::int16_t m_hWeights[3] = {0, 0, 1};
    std::int16_t m_vWeights[3] = {0, 0, 1};
    TRect m_rcBase;
    TControlDestroyCallback m_pDestroyCallback;
};
