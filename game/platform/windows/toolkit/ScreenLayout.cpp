/*
 * Geometry, clean-up and drawing helpers shared by the interface's screens. Rectangles have
 * inclusive edges, so a width is right - left + 1 and a right edge is left + width - 1. The screen
 * is looked up through the session services at each call, and GameScreenRect and CentreOnScreen
 * turn to a window's own desktop when no root window is set. The drawing helpers do nothing on a
 * null context or picture, but NarrowClip needs a context and a place for the old clip.
 */
#include "game/platform/windows/toolkit/ScreenLayout.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"

#include <set>
#include <string>

CDesktop* GetScreenDesktop() {
    if (CWindow* root = GetToolkitSessionServices().GetScreenWindow())
        return root->GetDesktop();
    return nullptr;
}

TRect GameScreenRect(const CWindow* window) {
    // With inclusive edges these corners give a width and height of 0 - 1 + 1 = 0, which is the
    // result when no window fills them in.
    TRect screen = {1, 1, 0, 0};
    CWindow* root = GetToolkitSessionServices().GetScreenWindow();
    if (!root && window)
        root = window->GetDesktop();
    if (root)
        root->GetRect(&screen);
    return screen;
}

// A screen from 0 to 799 and a width of 640 give left = (800 - 640) / 2 = 80 and right = 719.
TRect CentredRect(const TRect& screen, int width, int height) {
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    return {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
            std::int16_t(top + height - 1)};
}

TRect RectAt(const TRect& base, int x, int y, int width, int height) {
    return {std::int16_t(base.left + x), std::int16_t(base.top + y), std::int16_t(base.left + x + width - 1),
            std::int16_t(base.top + y + height - 1)};
}

TRect RectIn(const TRect& window, int l, int t, int r, int b) {
    return {std::int16_t(window.left + l), std::int16_t(window.top + t), std::int16_t(window.left + r),
            std::int16_t(window.top + b)};
}

void CentreOnScreen(CWindow& window, const CImage* background, int width, int height) {
    if (background) {
        width = background->GetWidth();
        height = background->GetHeight();
    }
    // Later sources override earlier ones: 800 by 600 pixels, then the window's desktop, then the
    // root window.
    TRect screen = {0, 0, 799, 599};
    if (CDesktop* top = window.GetDesktop())
        screen = top->Rect();
    if (CWindow* root = GetToolkitSessionServices().GetScreenWindow())
        screen = root->Rect();
    const TRect rect = CentredRect(screen, width, height);
    window.SetRect(&rect, TRUE, TRUE);
}

tagSpriteSheet* LoadButtonSheet(const char* path, int width, int height) {
    return CreateSpriteSheet(nullptr, path, width, height, 2, 1, SHEET_NO_KEY, false);
}

void CloseScreenControls(CWindow* screen, bool helpButton) {
    if (GetHelpWindow())
        OnHelpButton();
    if (helpButton)
        RemoveHelpButton(screen);
    // The focus must go before the controls are deleted, or the desktop could keep pointing at a
    // dead one. The test covers the screen and its direct children.
    if (CDesktop* desktop = screen->GetDesktop())
        if (CWindow* focus = desktop->GetFocus(); focus == screen || (focus && focus->GetParent() == screen))
            desktop->SetFocus(nullptr);
    // The loop asks for the first child again each time, so it ends only because a deleted child
    // leaves the screen's list.
    while (CWindow* child = screen->GetFirstChild())
        delete child;
}

void SetButtonEnabled(CTextButton* button, bool enabled) {
    if (button)
        button->SetState(enabled ? BTN_NORMAL : BTN_DISABLED);
}

bool IsButtonEnabled(const CTextButton* button) {
    return button && button->GetState() != BTN_DISABLED;
}

const char* KeptText(const char* text) {
    // The nodes of a set stay put when others are added and nothing is erased, so returned
    // pointers stay valid. Each different text takes memory until the program ends.
    static std::set<std::string> kept;
    return kept.insert(text ? text : "").first->c_str();
}

void DrawTextLine(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour) {
    if (!dc || !font || !text || !*text)
        return;
    TColorRGB colours[256];
    for (TColorRGB& c : colours)
        c = colour;
    font->DrawTextColoured(dc, x, y, text, -1, colours, 256);
}

void DrawPicture(CDC* dc, CImage* picture, int x, int y) {
    if (dc && picture)
        picture->Draw(dc, x, y, picture->GetWidth(), picture->GetHeight(), 0, 0);
}

bool NarrowClip(CDC* dc, const TRect& area, const TRect* clip, TRect* saved) {
    dc->GetClipRect(saved);
    TRect cut;
    // On failure the saved clip is already filled in, but the context still has its old clip, so
    // nothing needs putting back.
    if (!IntersectRect(&cut, area, *saved) || (clip && !IntersectRect(&cut, cut, *clip)))
        return false;
    dc->SetClipRect(&cut);
    return true;
}

void DrawSheetFrame(CDC* dc, const tagSpriteSheet* sheet, int column, int row, int x, int y) {
    if (!dc || !sheet || !sheet->image || column < 0 || row < 0 || column >= sheet->columns ||
        row >= sheet->rows)
        return;
    sheet->image->Draw(dc, x, y, sheet->frameWidth, sheet->frameHeight, column * sheet->frameWidth,
                       row * sheet->frameHeight);
}
