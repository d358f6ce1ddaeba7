// Where the front end's pictures have their panels: the framed board of a
// setup screen and the sunken fields on it that hold the settings, the map's
// description and the lists. The content tool paints the panels from these
// boxes and the screens lay their controls out in them, so that a control
// never stands across a panel's frame. Boxes are relative to the picture's
// top-left corner: x, y, width, height, and the width of the frame.
#pragma once

#include <vector>

struct TPanelBox {
    int x, y, w, h;
    int frame;
    bool field = true; // a sunken field (lists and texts stand on it)
};

// The board of the setup screens: its stone frame is 10 pixels wide; the
// first player row stands just inside it.
inline constexpr TPanelBox kSetupBoard = {20, 10, 760, 580, 10, false};
// A sunken field (a well) has a bevel of 2 pixels.
inline constexpr int kWellFrame = 2;

// The custom-map setup: the settings on the left, the map's own settings
// and its description on the right, below the player rows.
inline const std::vector<TPanelBox>& CustomSetupPanels() {
    static const std::vector<TPanelBox> panels = {{40, 306, 480, 230, kWellFrame},
                                                  {530, 306, 230, 230, kWellFrame}};
    return panels;
}
// The random-map setup: the settings below the rows.
inline const std::vector<TPanelBox>& RandomSetupPanels() {
    static const std::vector<TPanelBox> panels = {{40, 312, 730, 224, kWellFrame}};
    return panels;
}

// The map settings dialog (600 x 480): its own frame with the gold line
// inside, the big frame picture round the map's group, and in it the fields
// of the map list and of the description (pictures of these sizes, shown
// with the custom-map group).
inline constexpr TPanelBox kMapSettingsBoard = {0, 0, 600, 480, 12, false};
inline constexpr TPanelBox kMapSettingsBigFrame = {10, 50, 300, 360, 8, false};
inline constexpr TPanelBox kMapSettingsListField = {24, 78, 274, 142, kWellFrame};
inline constexpr TPanelBox kMapSettingsTextField = {24, 244, 274, 110, kWellFrame};

// The multiplayer setup: the chat's field, and the field of the settings'
// description with the settings frame picture (6 pixels) over it.
inline const std::vector<TPanelBox>& MultiSetupPanels() {
    static const std::vector<TPanelBox> panels = {{40, 400, 460, 130, kWellFrame}, {520, 400, 240, 130, 6}};
    return panels;
}

// The load and save dialogs (548 x 304): their frame, the list's field with
// the scroll bar at its right, and the save dialog's title field.
inline constexpr TPanelBox kFileDialogBoard = {0, 0, 548, 304, 12, false};
inline constexpr TPanelBox kFileDialogListField = {38, 71, 472, 162, kWellFrame};
inline constexpr TPanelBox kSaveDialogTitleField = {128, 34, 274, 26, kWellFrame};
