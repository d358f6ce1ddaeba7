// Small helpers that the game's popups over a running game share: where the
// game's desktop is, a rectangle centred on the screen, a line of text in a
// font and colour, and a picture drawn at a point.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/Window.h"

class CDesktop;
class CFont;
class CImage;
struct tagSpriteSheet;

// The desktop of the game's windows, null when there is none.
CDesktop* FindGameDesktop();
// The screen: the game's root window, or the desktop; the empty rectangle
// without either.
TRect GameScreenRect(const CWindow* window);
// A rectangle of `width` by `height` centred in `screen`.
TRect CentredRect(const TRect& screen, int width, int height);
// A rectangle of `width` by `height` at (left + x, top + y) of `base`.
TRect RectAt(const TRect& base, int x, int y, int width, int height);
// A line of text in one colour; nothing without a font or text.
void DrawTextLine(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour);
// The whole picture, or frame (column, row) of a sheet, at (x, y).
void DrawPicture(CDC* dc, CImage* picture, int x, int y);
void DrawSheetFrame(CDC* dc, const tagSpriteSheet* sheet, int column, int row, int x, int y);
