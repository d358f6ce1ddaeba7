// The main view's pause notice: a dark box centred on the screen (inside the
// view) with the pause text and, in a network game, the name of the player
// who paused.
#include "game/ui/ingame/GameView.h"

#include "engine/graphics/DC.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/Font.h"
#include "game/ui/ingame/InterfaceStartup.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSideMargin = 25;
constexpr int kHeightMargin = 10;

CFont* NoticeFont() {
    if (CFont* font = GetInterfaceFont(kFontArial14Bold))
        return font;
    return GetInterfaceFont(kFontArial12Bold);
}

CFont* NameFont() {
    if (CFont* font = GetInterfaceFont(kFontArial12Bold))
        return font;
    return NoticeFont();
}

int Height(CFont* font) {
    return font ? std::max(1, font->GetHeight()) : 16;
}

int Width(CFont* font, const char* text) {
    return font && text && *text ? font->GetTextWidth(text, -1) : 0;
}

} // namespace

void CGameView::ShowPauseNotice(const char* text, const char* playerName) {
    HidePauseNotice();
    // A notice without text would be an empty box: shown as a blank line.
    std::snprintf(m_pauseText, sizeof m_pauseText, "%s", text && *text ? text : " ");
    std::snprintf(m_pauseName, sizeof m_pauseName, "%s", playerName ? playerName : "");
    const TRect box = GetPauseNoticeRect();
    InvalidateViewArea(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
}

void CGameView::HidePauseNotice() {
    if (!HasPauseNotice())
        return;
    const TRect box = GetPauseNoticeRect();
    m_pauseText[0] = 0;
    m_pauseName[0] = 0;
    InvalidateViewArea(box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
}

TRect CGameView::GetPauseNoticeRect() const {
    if (!HasPauseNotice())
        return TRect{1, 1, 0, 0};
    CFont* font = NoticeFont();
    CFont* nameFont = NameFont();
    const int width = std::max(Width(font, m_pauseText), Width(nameFont, m_pauseName)) + 2 * kSideMargin;
    const int height = Height(font) + Height(nameFont) + kHeightMargin;
    // Centred on the screen, where the dialogs that pause the game stand
    // (they hide it then), and kept inside the view: in the side-column
    // layouts the view's own middle lies beside the screen's, where the
    // notice showed past the edge of the in-game menu.
    int centreX = ViewWidth() / 2, centreY = ViewHeight() / 2;
    if (const CDesktop* desktop = GetDesktop()) {
        const TRect& screen = desktop->Rect();
        centreX = (screen.left + screen.right + 1) / 2 - m_rect.left;
        centreY = (screen.top + screen.bottom + 1) / 2 - m_rect.top;
    }
    const int left = std::max(0, std::min(centreX - width / 2, ViewWidth() - width));
    const int top = std::max(0, std::min(centreY - height / 2, ViewHeight() - height));
    return TRect{std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                 std::int16_t(top + height - 1)};
}

void CGameView::DrawPauseNotice(CDC* dc) {
    if (!HasPauseNotice())
        return;
    TRect box = GetPauseNoticeRect();
    OffsetRect(&box, m_rect.left, m_rect.top);
    const BYTE dark[3] = {24, 20, 16}; // blue, green, red
    const BYTE edge[3] = {90, 170, 210};
    DWORD fill = 0;
    DWORD frame = 0;
    dc->ColorToPixel(dark, &fill);
    dc->ColorToPixel(edge, &frame);
    dc->FillRect(&box, frame);
    const TRect inner{std::int16_t(box.left + 1), std::int16_t(box.top + 1), std::int16_t(box.right - 1),
                      std::int16_t(box.bottom - 1)};
    dc->FillRect(&inner, fill);
    CFont* font = NoticeFont();
    CFont* nameFont = NameFont();
    const int top = box.top + kHeightMargin / 2;
    DrawShadowText(dc, font, box.left + kSideMargin, top, m_pauseText, MakeColorRGB(255, 230, 140));
    if (m_pauseName[0]) {
        const int width = box.right - box.left + 1;
        const int x = box.left + (width - Width(nameFont, m_pauseName)) / 2;
        DrawShadowText(dc, nameFont, x, top + Height(font), m_pauseName, MakeColorRGB(255, 255, 255));
    }
}
