/*
 * Builds the controls that screens and dialogs share with one set of styles, turns panel boxes
 * into window panels, and routes button clicks to the caller's actions.
 */
#include "game/ui/frontend/ScreenControls.h"

#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/TextBox.h"

#include <string>

namespace {

constexpr DWORD kShown = WS_VISIBLE | WS_TRANSPARENT;
constexpr TColorRGB kNoColour = 0xFFFFFFFF;

} // namespace

CListCtl* MakeListControl(CWindow* parent, const TRect& rect, DWORD id, const char* help, TColorRGB colour,
                          DWORD selection) {
    auto* list = new CListCtl(parent, &rect, id, kShown);
    list->SetHelpKey(help);
    list->SetColours(colour, colour, selection, kNoColour);
    return list;
}

tagSpriteSheet* LoadCommonSheet(const char* name, int size) {
    // The joined path is a temporary that lasts only until this call returns.
    return LoadButtonSheet((std::string("IMAGES\\screens\\common\\") + name).c_str(), size, size);
}

void AddListRow(CListCtl& list, const char* text, DWORD value) {
    // The position is one past the current count, so a list of three rows gets its new row at 4.
    list.AddEntry(list.GetCount() + 1, text, LC_DEFAULT_X, nullptr, LC_DEFAULT_X, 0, value, 0,
                  GetToolkitInterfaceServices().GetInterfaceFont());
}

CTextBox* MakeTextControl(CWindow* parent, const TRect& rect, const char* help, CFont* font,
                          TColorRGB colour) {
    // Text boxes made here all get id 0, so a parent cannot tell them apart by id.
    auto* text = new CTextBox(parent, &rect, 0, kShown);
    text->SetHelpKey(help);
    text->SetFont(0, font);
    text->SetTextColour(colour);
    return text;
}

CListBox* MakeScrollBar(CWindow* parent, tagSpriteSheet* const* sheets, const TRect& rect, DWORD id,
                        const char* letters, DWORD alignment) {
    // Three sheets are read without a check, so the array must hold at least that many.
    return new CListBox(parent, sheets[0], sheets[1], sheets[2], &rect, kShown, id, letters, letters,
                        alignment);
}

std::vector<TScreenPanel> PanelsAt(const TRect& window, const std::vector<TPanelBox>& boxes) {
    std::vector<TScreenPanel> panels;
    // Only the window's top-left corner shifts a box: one at (38, 71) in a window at (100, 50)
    // starts at (138, 121).
    for (const TPanelBox& b : boxes)
        panels.push_back({RectAt(window, b.x, b.y, b.w, b.h), b.frame, b.field});
    return panels;
}

LRESULT OnPlayBackOrHelp(DWORD button, DWORD playId, DWORD backId, const std::function<void()>& play,
                         const std::function<void()>& back) {
    // Play is tested first and wins if ids coincide; an empty function would throw when its button
    // is clicked.
    if (button == playId)
        play();
    else if (button == backId)
        back();
    else if (button == HELP_BUTTON_ID)
        OnHelpButton();
    else
        return 0;
    return 1;
}
