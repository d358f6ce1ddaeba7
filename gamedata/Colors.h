// The colour table of the library: the standard colours and the eight player
// colours (taken from the master palette IMAGES\palette.bmp) as RGB values and
// as device colours of the display's pixel kind, the colours that terrain sets
// store after them, and the eight player colour maps.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

class CPalette;

// A colour of 4 bytes: blue, green, red, 0 (0x00RRGGBB read as a u32).
struct tagRGB {
    BYTE blue;
    BYTE green;
    BYTE red;
    BYTE zero;
};
static_assert(sizeof(tagRGB) == 4);

constexpr int kStandardColors = 99;
// Terrain sets store their colours after the standard ones, up to index 118.
constexpr int kColorTableSize = 119;
constexpr int kNoPlayerColor = 18;
constexpr int kColorMapSlots = 12;
// Player bands of the master palette: 16 colours each, player 1 from index 112;
// pictures draw player-coloured pixels with 240-255.
constexpr int kPlayerBandSize = 16;
constexpr int kFirstPlayerBand = 112;
constexpr int kPictureBand = 240;

// Fills the colour table, the player colours and the colour maps. Returns 1.
// A missing IMAGES\palette.bmp is reported as a missing data file (and the
// player colours keep their defaults when the handler returns).
QUOR_API int QuorInitColors();
QUOR_API void QuorDoneColors();
// Device colour of a standard entry; 99 or more gives entry 15.
QUOR_API DWORD QuorGetColor(int index);
QUOR_API tagRGB QuorGetRGB(int index);
// Players 1-8 give their colour, any other value the grey of no player.
QUOR_API DWORD QuorGetPlayerColor(int player, int unused = 0);
QUOR_API tagRGB QuorGetPlayerRGB(int player);
// The 256-byte map of a slot (1-8 are built; 0 and 9-11 are null).
QUOR_API const BYTE* QuorGetColorMap(int slot);

// Entries of the whole table (0-118), for the terrain sets: out of range reads
// give entry 15 and writes do nothing.
void SetColorEntry(int index, DWORD rgb);
DWORD GetColorEntryRGB(int index);
DWORD GetColorEntryDevice(int index);
// Converts an RGB value (0x00RRGGBB) to a device colour of the display.
DWORD RGBToDeviceColor(DWORD rgb);
// The master palette, or null before QuorInitColors.
CPalette* GetMasterPalette();
