/*
 * Holds the game's colour table twice, as RGB values and as pixel values of the screen, together
 * with the master palette and one index map per player. QuorInitColors fills them in order:
 * built-in colours, player colours from the palette file, pixel values, maps, and last the
 * services through which the image code reaches them. The getters then just read this shared
 * state, and QuorDoneColors takes the services away before it frees anything.
 */
#include "gamedata/Colors.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"

#include <memory>

namespace {

const DWORD kStandardRGB[40] = {0x00FFFF, 0x780064, 0x00FF00, 0x00FF00, 0xFF0000, 0x808080, 0x000000,
                                0xFF0000, 0x000000, 0x0000FF, 0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF,
                                0x00FF00, 0x000000, 0x000000, 0xFF0000, 0x808080,
                                // 19-26: the players' colours until the master palette gives them.
                                0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x80FF00,
                                0x0080FF, 0x007F00, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xE2A319, 0xA37B1B,
                                0x5D4911, 0xFFF3D1, 0x606058, 0x969600, 0x808080, 0xFFFF00, 0xFF8000};

// Entry 15 is black in the built-in table; reads with an index out of range get it.
constexpr int kFallbackEntry = 15;

// Both colour arrays share one index. The maps come from the pointer pool and the master palette
// from a detached bitmap palette; this state owns them and frees them.
struct TColorState {
    DWORD rgb[kColorTableSize] = {};
    DWORD device[kColorTableSize] = {};
    BYTE* maps[kColorMapSlots] = {};
    CPalette* master = nullptr;
};
TColorState g_colors;

tagRGB ToRGB(DWORD value) {
    return tagRGB{BYTE(value), BYTE(value >> 8), BYTE(value >> 16), 0};
}

void FreeMaps() {
    for (BYTE*& map : g_colors.maps) {
        if (map)
            FreeMemory(map);
        // Cleared so that a second call, or a start after an earlier one, frees nothing twice.
        map = nullptr;
    }
}

// The images take the player colour maps, the master palette and the player
// bands (the colours a 256-colour run-length palette takes from the master)
// from here.
void ConnectColorServices(bool connect) {
    // Starts from the services already set, so that those not named here survive.
    TGameDataServices services = GetGameDataServices();
    services.getColorMap = connect ? QuorGetColorMap : nullptr;
    services.getMasterPalette = connect ? GetMasterPalette : nullptr;
    services.getReservedColors = nullptr;
    if (connect) {
        services.getReservedColors = [](DWORD* first, DWORD* count) {
            *first = kFirstPlayerBand;
            *count = 8 * kPlayerBandSize;
        };
    }
    SetGameDataServices(&services);
}

} // namespace

DWORD RGBToDeviceColor(DWORD rgb) {
    CBitmap pixel;
    // A bitmap of one pixel in the screen's format does the conversion, so the result fits the
    // current screen kind alone. If it cannot be made, the plain 24-bit value is returned.
    if (pixel.Create(1, 1, GetScreenKind(), nullptr, 1, 0))
        return rgb & 0xFFFFFF;
    CMemoryDC dc(&pixel);
    const BYTE color[3] = {BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16)};
    DWORD device = 0;
    dc.ColorToPixel(color, &device);
    return device;
}

int QuorInitColors() {
    for (int i = 0; i < kColorTableSize; ++i)
        g_colors.rgb[i] = i < 40 ? kStandardRGB[i] : 0;

    std::unique_ptr<CBitmap> bitmap(LoadBitmapFile("IMAGES\\palette.bmp", nullptr, false));
    // Without a usable file, the built-in player colours and an earlier master palette stay in
    // place.
    if (bitmap && bitmap->GetPalette()) {
        delete g_colors.master;
        g_colors.master = bitmap->DetachPalette();
        for (int n = 1; n <= 8; ++n) {
            DWORD entry = 0;
            // GetEntry answers 0 on success. The index is the last one of player n's band: the
            // first band's start plus n bands, less 1.
            if (!g_colors.master->GetEntry(DWORD(n * kPlayerBandSize + kFirstPlayerBand - 1), &entry))
                g_colors.rgb[kNoPlayerColor + n] = entry & 0xFFFFFF;
        }
    }
    bitmap.reset();

    // Must follow the palette step, or the players' pixel values would come from the built-in
    // colours. Entries beyond kStandardColors get theirs from SetColorEntry.
    for (int i = 0; i < kStandardColors; ++i)
        g_colors.device[i] = RGBToDeviceColor(g_colors.rgb[i]);

    FreeMaps();
    for (int n = 1; n <= 8; ++n) {
        auto* map = static_cast<BYTE*>(GetPtrPool().Alloc(256));
        // A failed allocation leaves this slot null, and QuorGetColorMap then returns null for
        // that player.
        if (!map)
            continue;
        // Indices below kPictureBand stay as they are; the others shift into player n's band and
        // wrap at 256, so a sum of 260 becomes 4.
        for (int i = 0; i < 256; ++i)
            map[i] = i < kPictureBand ? BYTE(i) : BYTE((kPlayerBandSize * n + kFirstPlayerBand + i) % 256);
        g_colors.maps[n] = map;
    }
    ConnectColorServices(true);
    return 1;
}

void QuorDoneColors() {
    ConnectColorServices(false);
    FreeMaps();
    delete g_colors.master;
    g_colors.master = nullptr;
}

DWORD QuorGetColor(int index) {
    return g_colors.device[index >= 0 && index < kStandardColors ? index : kFallbackEntry];
}

tagRGB QuorGetRGB(int index) {
    return ToRGB(g_colors.rgb[index >= 0 && index < kStandardColors ? index : kFallbackEntry]);
}

DWORD QuorGetPlayerColor(int player, int) {
    // A player outside 1 to 8 gets the entry at kNoPlayerColor itself; player n sits n places
    // after it.
    return g_colors.device[kNoPlayerColor + (player >= 1 && player <= 8 ? player : 0)];
}

tagRGB QuorGetPlayerRGB(int player) {
    return ToRGB(g_colors.rgb[kNoPlayerColor + (player >= 1 && player <= 8 ? player : 0)]);
}

const BYTE* QuorGetColorMap(int slot) {
    return slot >= 0 && slot < kColorMapSlots ? g_colors.maps[slot] : nullptr;
}

// Sets both forms together, so they cannot drift apart. An index out of range is ignored here,
// whereas the getters fall back to a default entry.
void SetColorEntry(int index, DWORD rgb) {
    if (index < 0 || index >= kColorTableSize)
        return;
    g_colors.rgb[index] = rgb & 0xFFFFFF;
    g_colors.device[index] = RGBToDeviceColor(rgb);
}

DWORD GetColorEntryRGB(int index) {
    return g_colors.rgb[index >= 0 && index < kColorTableSize ? index : kFallbackEntry];
}

DWORD GetColorEntryDevice(int index) {
    return g_colors.device[index >= 0 && index < kColorTableSize ? index : kFallbackEntry];
}

// The palette stays owned by this module. It is null until one has been loaded, and the pointer
// ends with QuorDoneColors or when a new palette replaces it.
CPalette* GetMasterPalette() {
    return g_colors.master;
}
