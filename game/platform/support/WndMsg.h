// The message record of the window system, as the timed message heap keeps it.
//
// Its 32-bit form is nine packed words; here the target and sender are
// addresses and the two parameters are pointer-sized, because messages carry
// pointers. The record is only ever held in memory, never stored.
#pragma once

#include "compat/WinTypes.h"

// Target kinds.
constexpr WORD WNDMSG_CANCELLED = 0; // ignored on delivery
constexpr WORD WNDMSG_FUNCTION = 2;  // the target is a TWndMsgFunc
constexpr WORD WNDMSG_OBJECT = 3;    // the target is a CWndMsgTarget
constexpr WORD WNDMSG_WINDOW = 16;   // the target is a window

// Sender kinds.
constexpr WORD WNDMSG_SENDER_NONE = 0;
constexpr WORD WNDMSG_SENDER_TERMINAL = 8;
constexpr WORD WNDMSG_SENDER_TERMINAL_WINDOW = 9;
constexpr WORD WNDMSG_SENDER_WINDOW = 16;

struct tagWndMsg {
    WORD wKind;    // target kind
    void* pTarget; // a window, a function or an object, by kind
    WORD wSenderKind;
    void* pSender;
    DWORD dwMessage;    // message number
    WPARAM wParam;      // first parameter
    LPARAM lParam;      // second parameter
    DWORD dwTimePosted; // ms
    DWORD dwDueTime;    // ms; the heap orders by due time, then sequence
    DWORD dwSequence;
};

// A function target (kind 2): gets the record and returns the delivery's result.
using TWndMsgFunc = LRESULT (*)(tagWndMsg* msg);

// An object target (kind 3).
class CWndMsgTarget {
public:
    virtual ~CWndMsgTarget() = default;
    virtual LRESULT OnWndMsg(tagWndMsg* msg) = 0;
};
