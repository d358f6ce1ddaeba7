/*
 * Builds a menu from a layout table and owns the picture, the button sheet and the buttons made
 * from them. The constructor loads the picture and centres the menu on it first, because the
 * buttons are placed from the menu's final rectangle. It then takes the focus. ReplaceBy ends the
 * menu's life, and the destructor removes the buttons before the art they use.
 */
#include "game/ui/frontend/FrontMenu.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"

namespace {

constexpr int kButtonWidth = 235;
constexpr int kButtonHeight = 25;
constexpr TColorRGB kNone = 0xFFFFFFFF;
// The size of the menus' pictures, kept when a picture is missing.
constexpr int kMenuWidth = 800;
constexpr int kMenuHeight = 600;

} // namespace

CFrontMenu::CFrontMenu(CWindow* desktop, const TFrontMenuLayout& layout)
    : CMenuScreen(desktop, nullptr, nullptr, nullptr, WS_VISIBLE) {
    m_background = GetImage(layout.background, nullptr);
    m_sheet = LoadButtonSheet(layout.sheet, kButtonWidth, kButtonHeight);
    CentreOnScreen(*this, m_background, kMenuWidth, kMenuHeight);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    // A longer layout is cut to the array's size: a count of 7 makes buttons 0 to 4 only.
    const int count = layout.count < kFrontMenuMaxButtons ? layout.count : kFrontMenuMaxButtons;
    for (int i = 0; i < count; ++i) {
        const TFrontMenuButton& b = layout.buttons[i];
        const TRect r = RectAt(m_rect, layout.left, b.top, kButtonWidth, kButtonHeight);
        m_buttons[i] =
            new CTextButton(this, &r, m_sheet, "NS", layout.section, b.key, font, CAPTION_CENTRE, colour,
                            kNone, kNone, kNone, b.id, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        if (b.help)
            m_buttons[i]->SetHelpKey(b.help);
    }
    // Escape and the other keys reach the menu.
    if (CDesktop* top = GetDesktop())
        top->SetFocus(this);
}

CFrontMenu::~CFrontMenu() {
    // The buttons draw from the sheet: they go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    FreeSpriteSheet(m_sheet, true);
}

// A slot beyond the layout's count is null as well, since the array starts out null.
CTextButton* CFrontMenu::GetButton(int i) const {
    return i >= 0 && i < kFrontMenuMaxButtons ? m_buttons[i] : nullptr;
}

void CFrontMenu::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
}

// The desktop is read before the delete, as no member may be touched afterwards; a caller must
// return at once too.
void CFrontMenu::ReplaceBy(TOpener opener, TOpener fallback) {
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, FALSE);
    delete this;
    if (!opener(desktop))
        fallback(desktop);
}
