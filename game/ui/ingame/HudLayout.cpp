/*
 * Reads the in-game screen's layout from an ini file and arranges the windows by it. LoadHudLayout
 * leads: it picks the section for the screen width and style, has CreateHud read it and fetch the
 * background, makes the button sheets and then places the game screen, view, minimap and buttons.
 * The layout and the sheets sit in one static state, which the next load changes in place. Boxes,
 * view, minimap and button image names missing from a section keep their earlier values.
 */
#include "game/ui/ingame/HudLayout.h"

#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/display/PixelTables.h"
#include "game/platform/gamedata/IniRect.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OrdersPanel.h"

#include <cstdio>
#include <cstring>

namespace {

struct THudState {
    tagHudLayout layout;
    tagSpriteSheet* sheets[kHudButtonCount] = {};
};

THudState& Hud() {
    static THudState state;
    return state;
}

// Indexed with the same number as layout.boxes, so a key's place here decides which box it fills.
const char* const kBoxKeys[kHudBoxCount] = {"resgold",         "resstone",   "reswood",
                                            "resfood",         "poplimit",   "menubutton",
                                            "diplomacybutton", "chatbutton", "clock"};
// The order in which the boxes are read.
const int kBoxReadOrder[kHudBoxCount] = {kHudResGold,    kHudResStone,   kHudResWood,
                                         kHudResFood,    kHudMenuButton, kHudDiplomacyButton,
                                         kHudChatButton, kHudPopLimit,   kHudClock};
// The order is shared with layout.buttonImages and with the list of boxes in MakeHudButtonSheets.
const char* const kButtonImageKeys[kHudButtonCount] = {"menuimage", "diplomacyimage", "chatimage"};

// A text key split at commas into up to four numbers (missing ones are 0);
// false when the key is absent.
bool ReadNumbers(CHashIni& ini, const char* section, const char* key, std::int32_t (&values)[4]) {
    char text[101] = {};
    // The ini readers answer null on success and an error otherwise.
    if (ini.Get(section, key, text, sizeof text) != nullptr)
        return false;
    ParseIntList(text, values, 4);
    return true;
}

// Stops at the limits instead of wrapping round: 40000 becomes 32767, where a plain cast would
// give -25536.
std::int16_t Clamp16(std::int64_t value) {
    if (value < -32768)
        return -32768;
    if (value > 32767)
        return 32767;
    return static_cast<std::int16_t>(value);
}

// x, y, width, height to left, top, right, bottom.
TRect BoxFromNumbers(const std::int32_t (&v)[4]) {
    // Right and bottom are inclusive: 10, 20, 100, 50 becomes 10, 20, 109, 69. The sums are made
    // in 64 bits, so that large numbers from the file cannot overflow before they are clamped.
    return {Clamp16(v[0]), Clamp16(v[1]), Clamp16(std::int64_t{v[0]} + v[2] - 1),
            Clamp16(std::int64_t{v[1]} + v[3] - 1)};
}

int ScreenWidth() {
    // Any width other than 1024 uses the layouts for 800.
    return GetGameConfig().screenWidth == 1024 ? 1024 : 800;
}

} // namespace

tagHudLayout& GetHudLayout() {
    return Hud().layout;
}

tagSpriteSheet* GetHudButtonSheet(int button) {
    return button >= 0 && button < kHudButtonCount ? Hud().sheets[button] : nullptr;
}

std::string HudSectionName(int screenWidth, int style) {
    char name[32];
    std::snprintf(name, sizeof name, "LAYOUT%dH", screenWidth);
    std::string section = name;
    // The style replaces the final letter: 1024 with the left style gives LAYOUT1024L. Styles
    // other than left and right keep the H.
    if (style == kHudStyleLeft)
        section.back() = 'L';
    else if (style == kHudStyleRight)
        section.back() = 'R';
    return section;
}

bool GetHudViewRect(TRect& rect) {
    const std::int16_t* v = Hud().layout.view;
    // The view is held as x, y, width and height. Without a positive size `rect` is left as it
    // was, which LoadHudLayout relies on for its default.
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    rect = {v[0], v[1], Clamp16(std::int32_t{v[0]} + v[2] - 1), Clamp16(std::int32_t{v[1]} + v[3] - 1)};
    return true;
}

void ReadHudSection(CHashIni& ini, const char* section, tagHudLayout& layout, std::string& imageName) {
    std::int32_t style = 0;
    // A style outside the known range is ignored. A valid one replaces the style that
    // LoadHudLayout has just set.
    if (ini.Get(section, "layout", style) == nullptr && style >= kHudStyleBottom && style <= kHudStyleRight)
        layout.style = static_cast<std::uint16_t>(style);
    char text[kHudPathSize] = {};
    if (ini.Get(section, "image", text, sizeof text) == nullptr)
        imageName = text;
    for (int index : kBoxReadOrder) {
        // A bad value leaves the box as it was: the reader may have stored
        // some edges before it failed.
        TRect rect{};
        if (ReadIniRect(&ini, section, kBoxKeys[index], &rect) != nullptr)
            continue;
        THudBox& box = layout.boxes[index];
        box.left = static_cast<std::uint16_t>(rect.left);
        box.top = static_cast<std::uint16_t>(rect.top);
        box.right = static_cast<std::uint16_t>(rect.right);
        box.bottom = static_cast<std::uint16_t>(rect.bottom);
    }
    for (int i = 0; i < kHudButtonCount; ++i) {
        // The name fits behind the folder in the path's field.
        char name[kHudPathSize - sizeof kHudImageFolder + 1] = {};
        // Without a name the button keeps the path from the section read before.
        if (ini.Get(section, kButtonImageKeys[i], name, sizeof name) != nullptr)
            continue;
        std::snprintf(layout.buttonImages[i], kHudPathSize, "%s%s", kHudImageFolder, name);
    }
    std::int32_t values[4];
    if (ReadNumbers(ini, section, "view", values)) {
        for (int i = 0; i < 4; ++i)
            layout.view[i] = Clamp16(values[i]);
    }
    if (ReadNumbers(ini, section, "minimap", values))
        layout.minimap = BoxFromNumbers(values);
    // Unlike the values above, the frame does not keep its earlier value: without the key it
    // becomes all zeros.
    layout.frame = ReadNumbers(ini, section, "mscr1", values) ? BoxFromNumbers(values) : TRect{0, 0, 0, 0};
}

int CreateHud(const char* section) {
    TError error = nullptr;
    CHashIni* ini = OpenIniFile(kHudLayoutFile, &error);
    if (!ini)
        return 1;
    tagHudLayout& layout = Hud().layout;
    // Comes after the file has opened, so a failed open leaves the old background in place. From
    // here on, a section without an image ends with no background.
    ReleaseHudImage();
    std::string imageName;
    ReadHudSection(*ini, section ? section : "", layout, imageName);
    if (!imageName.empty()) {
        const std::string path = std::string(kHudImageFolder) + imageName;
        layout.background = GetImage(path.c_str(), nullptr);
        layout.backgroundKey = GetGreenPixelValue(GetProgramState().pixelFormat, nullptr);
    }
    delete ini;
    return 0;
}

void MakeHudButtonSheets() {
    THudState& s = Hud();
    const int boxes[kHudButtonCount] = {kHudMenuButton, kHudDiplomacyButton, kHudChatButton};
    for (int i = 0; i < kHudButtonCount; ++i) {
        // The old sheet goes before the test for an image, so a button without one ends with a
        // null sheet, which GetHudButtonSheet passes on.
        FreeSpriteSheet(s.sheets[i], true);
        s.sheets[i] = nullptr;
        if (!s.layout.buttonImages[i][0])
            continue;
        const THudBox& box = s.layout.boxes[boxes[i]];
        // Inclusive edges: 10 to 49 makes a width of 40. A box with its edges reversed gets 1
        // rather than zero or a negative size.
        const int width = box.right >= box.left ? box.right - box.left + 1 : 1;
        const int height = box.bottom >= box.top ? box.bottom - box.top + 1 : 1;
        s.sheets[i] =
            CreateSpriteSheet(nullptr, s.layout.buttonImages[i], width, height, 2, 1, SHEET_NO_KEY, false);
    }
}

int LoadHudLayout(int style) {
    tagHudLayout& layout = Hud().layout;
    // Asking for the style already in use reloads nothing and moves no window.
    if (style == layout.style)
        return 0;
    layout.style = static_cast<std::uint16_t>(style);
    const std::string section = HudSectionName(ScreenWidth(), style);
    // Frees the button sheets only; the background is released inside CreateHud.
    ReleaseHudLayout();
    CreateHud(section.c_str());
    MakeHudButtonSheets();

    TProgramState& program = GetProgramState();
    // With inclusive edges a right of 0 and a left of 1 make a width of 0, so without a desktop
    // the rectangle is empty.
    const TRect screen = program.desktop ? program.desktop->Rect() : TRect{1, 1, 0, 0};
    CGameScreen* gameScreen = GetGameScreen();
    if (gameScreen)
        gameScreen->SetRect(&screen, TRUE, FALSE);
    if (CGameView* view = GetGameView()) {
        TRect viewRect = screen;
        // The answer can be ignored: when the layout gives no view size, viewRect still holds the
        // whole screen.
        GetHudViewRect(viewRect);
        view->SetRect(&viewRect, TRUE, TRUE);
        if (CMinimap* minimap = GetMinimap())
            minimap->SetRect(&layout.minimap, TRUE);
        if (COrdersButtons* orders = GetOrdersButtons())
            orders->SetOrdersGrid();
    }
    if (gameScreen) {
        // Placed last, when the new boxes and button sheets are there to be used.
        gameScreen->PlaceButtons();
        gameScreen->Invalidate(nullptr, TRUE);
    }
    if (program.desktop)
        program.desktop->Invalidate(nullptr, TRUE);
    return 0;
}

void ReleaseHudLayout() {
    THudState& s = Hud();
    for (tagSpriteSheet*& sheet : s.sheets) {
        FreeSpriteSheet(sheet, true);
        // Cleared because MakeHudButtonSheets frees whatever these pointers hold, and would
        // otherwise free the same sheet twice.
        sheet = nullptr;
    }
}

void ReleaseHudImage() {
    tagHudLayout& layout = Hud().layout;
    // Deleting null does nothing, so this may run before an image was loaded. Clearing the pointer
    // afterwards keeps a second call from deleting the image again.
    delete layout.background;
    layout.background = nullptr;
}
