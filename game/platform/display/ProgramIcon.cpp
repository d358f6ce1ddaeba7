#include "game/platform/display/ProgramIcon.h"

namespace {

constexpr int kIconSize = 32;

// Squared distance of a pixel's centre from the icon's centre, in quarter pixels.
int DistanceSquared(int x, int y) {
    const int dx = 2 * x + 1 - kIconSize;
    const int dy = 2 * y + 1 - kIconSize;
    return dx * dx + dy * dy;
}

// The game's emblem: a gold ring with a tail on a dark blue disc.
DWORD EmblemPixel(int x, int y) {
    const DWORD transparent = 0x00000000u;
    const DWORD blue = 0xFF1A2A5Cu;
    const DWORD gold = 0xFFE8B23Au;
    const DWORD rim = 0xFF0C1430u;
    const int d = DistanceSquared(x, y);
    if (d > 31 * 31)
        return transparent;
    // The tail runs from the ring's lower right toward the edge.
    const int along = x + y;
    const int across = x - y;
    if (along >= 40 && along <= 54 && across >= -2 && across <= 2)
        return gold;
    if (d > 29 * 29)
        return rim;
    if (d >= 15 * 15 && d <= 23 * 23)
        return gold;
    return blue;
}

} // namespace

bool GetProgramIcon(int id, std::vector<DWORD>* pixels, int* width, int* height) {
    if (id != PROGRAM_ICON_ID || !pixels || !width || !height)
        return false;
    pixels->resize(std::size_t(kIconSize) * kIconSize);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            (*pixels)[std::size_t(y) * kIconSize + std::size_t(x)] = EmblemPixel(x, y);
    *width = kIconSize;
    *height = kIconSize;
    return true;
}
