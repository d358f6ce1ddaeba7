// CFrontMenu: what the main menu and the single-player menu share. A menu
// screen sized to its picture and centred on the screen, with a column of
// text buttons of one sheet (235 by 25 pixels, normal and pressed side by
// side) and their captions from one section of the string tables. A button
// hands over by destroying the menu and opening its screen in the menu's
// place.
#pragma once

#include "game/platform/windows/toolkit/MenuScreen.h"

class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr int kFrontMenuMaxButtons = 5;

struct TFrontMenuButton {
    const char* key;  // the caption's key
    int top;          // below the menu's top edge
    DWORD id;         // the command id
    const char* help; // the help key, or null
};

struct TFrontMenuLayout {
    const char* background;
    const char* sheet;
    const char* section; // of the captions
    int left;            // of the buttons, from the menu's left edge
    const TFrontMenuButton* buttons;
    int count; // at most kFrontMenuMaxButtons
};

class CFrontMenu : public CMenuScreen {
public:
    CFrontMenu(CWindow* desktop, const TFrontMenuLayout& layout);
    // The buttons, then the picture and the sheet.
    ~CFrontMenu() override;

    // The picture at the menu's top-left corner.
    void Paint(CDC* dc, const TRect* clip) override;

    // Button i of the layout, null outside it.
    CTextButton* GetButton(int i) const;

protected:
    using TOpener = CWindow* (*)(CDesktop*);
    // Destroys the menu, then opens `opener`'s screen on its desktop; when
    // that screen cannot be made, `fallback`'s instead, so that the player is
    // never left on an empty screen.
    void ReplaceBy(TOpener opener, TOpener fallback);

private:
    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheet = nullptr;
    CTextButton* m_buttons[kFrontMenuMaxButtons] = {};
};
