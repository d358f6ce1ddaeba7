// The HUD layout: where the main view, the minimap, the resource and
// population counters, the clock and the three HUD buttons lie on the screen,
// and the background picture that fills the screen around the view. One
// section of DATA\layout.ini describes one layout; sections are named
// "LAYOUT<width>H" (style 1, the HUD above and below the view), "...L"
// (style 2, a column on the left) and "...R" (style 3, a column on the right).
// One layout is current at a time.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/DC.h"

#include <cstdint>
#include <string>

class CHashIni;
class CImage;
struct tagSpriteSheet;

constexpr std::uint16_t kHudStyleBottom = 1;
constexpr std::uint16_t kHudStyleLeft = 2;
constexpr std::uint16_t kHudStyleRight = 3;

constexpr int kHudPathSize = 256;
constexpr char kHudLayoutFile[] = "DATA\\layout.ini";
constexpr char kHudImageFolder[] = "IMAGES\\screens\\S_View\\";

// A box of the layout: left, top, right, bottom (inclusive), screen pixels.
struct THudBox {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
};

// The boxes of the layout, in the order of the record.
enum EHudBox : int {
    kHudResGold = 0,
    kHudResStone,
    kHudResWood,
    kHudResFood,
    kHudPopLimit,
    kHudMenuButton,
    kHudDiplomacyButton,
    kHudChatButton,
    kHudClock,
    kHudBoxCount
};

// The three HUD buttons.
enum EHudButton : int { kHudButtonMenu = 0, kHudButtonDiplomacy, kHudButtonChat, kHudButtonCount };

struct tagHudLayout {
    std::uint16_t style = kHudStyleBottom;
    CImage* background = nullptr; // owned while current
    DWORD backgroundKey = 0;      // the pure green of the display's format
    THudBox boxes[kHudBoxCount];
    char buttonImages[kHudButtonCount][kHudPathSize] = {};
    // x, y, width, height as read.
    std::int16_t view[4] = {};
    // left, top, right, bottom.
    TRect minimap{0, 0, 0, 0};
    // The frame of the HUD (key mscr1); all 0 when the key is absent.
    TRect frame{0, 0, 0, 0};
};

// The current layout.
tagHudLayout& GetHudLayout();
// The button sprite sheets that the game screen draws its buttons from (two
// frames side by side, states N and S); null while none is made.
tagSpriteSheet* GetHudButtonSheet(int button);

// The name of a layout section: "LAYOUT%dH" with the screen width, the last
// letter L for style 2 and R for style 3.
std::string HudSectionName(int screenWidth, int style);
// The view box as a screen rectangle (x, y, x + width - 1, y + height - 1);
// false, with the rectangle untouched, when its width or height is not
// positive.
bool GetHudViewRect(TRect& rect);

// Reads the keys of one section into `layout`, without the background
// picture: the style, the boxes, the button picture paths, the view, minimap
// and frame boxes, and the picture's name into `imageName` (unchanged when
// the key is absent). A missing or malformed box key leaves its box as it
// was; a missing mscr1 gives the empty frame.
void ReadHudSection(CHashIni& ini, const char* section, tagHudLayout& layout, std::string& imageName);
// Reads one section of DATA\layout.ini into the current layout and loads its
// background picture. 0, or 1 when the file does not open (nothing changed).
int CreateHud(const char* section);
// Switches to another layout style at the current screen width and rebuilds
// the HUD: the button sheets, the game screen, the view, the minimap and the
// buttons. Nothing for the style that is current. Returns 0.
int LoadHudLayout(int style);
// Makes the three button sprite sheets from the layout's button pictures.
void MakeHudButtonSheets();
// Frees the three button sprite sheets.
void ReleaseHudLayout();
// Deletes the background picture.
void ReleaseHudImage();
