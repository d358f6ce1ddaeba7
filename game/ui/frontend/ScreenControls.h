// What the front end's screens and dialogs build alike: lists and text boxes
// with a scroll bar beside them, the clicks of a screen's Play, Back and help
// buttons, and the opener of a screen that covers the whole game screen.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/ui/frontend/ScreenPanels.h"

#include <cstdint>
#include <functional>

// The look the setup screens and their dialogs share: "no colour" for a
// control's unused colours, the dimmed text of what cannot be chosen and
// the text under the pointer; the square arrow, check box, scroll bar and
// computer-script buttons; the wide buttons; and the range of a random
// map's seed.
inline constexpr TColorRGB kNoControlColour = 0xFFFFFFFF;
inline constexpr TColorRGB kDimmedColour = MakeColorRGB(120, 112, 96);
inline constexpr TColorRGB kPointedColour = MakeColorRGB(255, 240, 200);
inline constexpr int kArrowButtonSize = 27;
inline constexpr int kCheckButtonSize = 31;
inline constexpr int kScrollButtonSize = 13;
inline constexpr int kAiButtonSize = 20;
inline constexpr int kWideButtonWidth = 210;
inline constexpr int kWideButtonHeight = 27;
inline constexpr std::int32_t kRandomSeedRange = 9999999;

class CFont;
class CListCtl;
class CTextBox;
struct tagSpriteSheet;

// A list (visible, transparent) whose rows are drawn in `colour` and whose
// chosen row is filled with `selection`; a null help key gives none.
CListCtl* MakeListControl(CWindow* parent, const TRect& rect, DWORD id, const char* help, TColorRGB colour,
                          DWORD selection);
// A square button sheet of the screens' shared pictures
// (IMAGES\screens\common\`name`), `size` pixels a frame.
tagSpriteSheet* LoadCommonSheet(const char* name, int size);
// A row at the end of `list` in the interface's font (a list draws its rows
// in the first font it was given): `text` stays where it is (the list keeps
// the pointer), `value` is the row's first value.
void AddListRow(CListCtl& list, const char* text, DWORD value = 0);
// A text box (visible, transparent) in `font` and `colour`.
CTextBox* MakeTextControl(CWindow* parent, const TRect& rect, const char* help, CFont* font,
                          TColorRGB colour);
// The scroll bar of a list or a text box (visible, transparent): its thumb
// and its two arrows from `sheets` (thumb, up, down), the arrows' and the
// thumb's frames `letters`, the bar against its far edge unless `alignment`
// says otherwise.
CListBox* MakeScrollBar(CWindow* parent, tagSpriteSheet* const* sheets, const TRect& rect, DWORD id,
                        const char* letters = "NS", DWORD alignment = SBA_FAR);

// The boxes as panels of a window whose picture's top-left corner is at
// (window.left, window.top).
std::vector<TScreenPanel> PanelsAt(const TRect& window, const std::vector<TPanelBox>& boxes);

// A click on a screen with Play, Back and help buttons: runs the button's
// action and answers 1, or 0 for a button that is none of them.
LRESULT OnPlayBackOrHelp(DWORD button, DWORD playId, DWORD backId, const std::function<void()>& play,
                         const std::function<void()>& back);

// Opens a screen of class T over the whole game screen of `desktop`; null
// without a desktop.
template <class T> CWindow* OpenWholeScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    const TRect screen = GameScreenRect(desktop);
    return new T(desktop, &screen, WS_VISIBLE);
}
