/*
 * Two lookups without state over virtual key codes: one gives the character a key stands for, the
 * other the control character it sends with or without Control. Both answer 0 for a key they do
 * not know.
 */
#include "compat/VirtualKeys.h"

UINT MapVirtualKey(UINT code, UINT mapType) {
    if (mapType != MAPVK_VK_TO_CHAR)
        return 0;
    const int key = int(code);
    // These codes already are their characters, so they pass through unchanged.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return code;
    // The keypad digits are consecutive: 0x65 - 0x60 is 5, which gives '5'.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return UINT('0' + (key - VK_NUMPAD0));
    switch (key) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_SPACE:
        return ' ';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return ';';
    case VK_OEM_PLUS:
        return '=';
    case VK_OEM_COMMA:
        return ',';
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PERIOD:
        return '.';
    case VK_OEM_2:
        return '/';
    case VK_OEM_3:
        return '`';
    case VK_OEM_4:
        return '[';
    case VK_OEM_5:
        return '\\';
    case VK_OEM_6:
        return ']';
    case VK_OEM_7:
        return '\'';
    default:
        return 0;
    }
}

BYTE ControlCharacterOfKey(int virtualKey, bool ctrl) {
    if (ctrl) {
        // 'C' is 67, so Control with it gives 67 - 65 + 1 = 3.
        if (virtualKey >= 'A' && virtualKey <= 'Z')
            return BYTE(virtualKey - 'A' + 1);
        switch (virtualKey) {
        case VK_OEM_4:
            return 27;
        case VK_OEM_5:
            return 28;
        case VK_OEM_6:
            return 29;
        case VK_BACK:
            return 127;
        case VK_RETURN:
            return 10;
        // Returns here rather than going on to the table below, so Control with Tab or Escape
        // gives 0, not 9 or 27.
        default:
            return 0;
        }
    }
    switch (virtualKey) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}
