// Small helpers that the screens and dialogs of the interface share: where
// the screen and its desktop are, rectangles laid out on a window, button
// sheets and button states, and text and pictures drawn at a point.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/Window.h"

#include <vector>

class CDesktop;
class CFont;
class CImage;
class CTextButton;
struct tagSpriteSheet;

// The desktop of the program's screen window, null when there is none.
CDesktop* GetScreenDesktop();
// The screen: the program's screen window, or the window's desktop; the
// empty rectangle without either.
TRect GameScreenRect(const CWindow* window);
// A rectangle of `width` by `height` centred in `screen`.
TRect CentredRect(const TRect& screen, int width, int height);
// A rectangle of `width` by `height` at (left + x, top + y) of `base`.
TRect RectAt(const TRect& base, int x, int y, int width, int height);
// The rectangle (l, t)-(r, b), edges inclusive, relative to `window`'s
// top-left corner.
TRect RectIn(const TRect& window, int l, int t, int r, int b);
// Sizes `window` to its background (or to `width` by `height` without one)
// and centres it on the screen.
void CentreOnScreen(CWindow& window, const CImage* background, int width, int height);
// A sheet of two button frames side by side (normal, pressed), without a
// colour key; null when the picture does not load.
tagSpriteSheet* LoadButtonSheet(const char* path, int width, int height);
// What a screen with a help button does first when it goes: help mode ends,
// its help level goes (when it added one), the focus leaves it and its
// controls, and the controls go (they draw from the screen's sheets and
// edit its buffers).
void CloseScreenControls(CWindow* screen, bool helpButton);
// A button shown enabled or disabled; whether it is enabled (false without
// a button).
void SetButtonEnabled(CTextButton* button, bool enabled);
bool IsButtonEnabled(const CTextButton* button);
// A copy of `text` that stays as it is for the program's life (equal texts
// share one copy; null gives the empty text), for a caption, which keeps the
// pointer it is given: the string tables hand out one buffer that their
// next call overwrites.
const char* KeptText(const char* text);
// A line of text in one colour; nothing without a font or text.
void DrawTextLine(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour);
// The whole picture, or frame (column, row) of a sheet, at (x, y).
void DrawPicture(CDC* dc, CImage* picture, int x, int y);
void DrawSheetFrame(CDC* dc, const tagSpriteSheet* sheet, int column, int row, int x, int y);
// Narrows the drawing context's clip to `area` (and to `clip` when given);
// `saved` gets the clip to put back. False, the clip unchanged, when nothing
// of the area is left to draw.
bool NarrowClip(CDC* dc, const TRect& area, const TRect* clip, TRect* saved);

// A panel of a window's picture: a framed board or a sunken field around a
// group of its controls, in screen pixels, with the width of its frame. A
// field gives the lists and texts in it their background.
struct TScreenPanel {
    TRect rect;
    int frame = 0;
    bool field = false;
};

// A window whose picture has panels tells where they lie, so that its
// controls can be laid out (and checked) wholly inside a panel or wholly
// outside it, never across its frame.
class CPanelledWindow {
public:
    virtual ~CPanelledWindow() = default;
    virtual std::vector<TScreenPanel> GetPanels() const = 0;
};
