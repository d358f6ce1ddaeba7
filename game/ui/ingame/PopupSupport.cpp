#include "game/ui/ingame/PopupSupport.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"

CDesktop* FindGameDesktop() {
    if (CWindow* root = GetToolkitSessionServices().GetScreenWindow())
        if (root->GetDesktop())
            return root->GetDesktop();
    if (CGameScreen* screen = GetGameScreen())
        return screen->GetDesktop();
    if (CGameView* view = GetGameView())
        return view->GetDesktop();
    return nullptr;
}

TRect GameScreenRect(const CWindow* window) {
    TRect screen = {1, 1, 0, 0};
    CWindow* root = GetToolkitSessionServices().GetScreenWindow();
    if (!root && window)
        root = window->GetDesktop();
    if (root)
        root->GetRect(&screen);
    return screen;
}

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

void DrawSheetFrame(CDC* dc, const tagSpriteSheet* sheet, int column, int row, int x, int y) {
    if (!dc || !sheet || !sheet->image || column < 0 || row < 0 || column >= sheet->columns ||
        row >= sheet->rows)
        return;
    sheet->image->Draw(dc, x, y, sheet->frameWidth, sheet->frameHeight, column * sheet->frameWidth,
                       row * sheet->frameHeight);
}
