// The main view's own helpers, shared by the files of CGameView: its sizes
// and flags, small rectangle and grid arithmetic, and the order of its draw
// list.
#pragma once

#include "game/platform/windows/Desktop.h"
#include "game/ui/ingame/GameView.h"

#include <algorithm>
#include <cstdint>

namespace {

// Gives the view's code one set of cell constants and inclusive rectangle arithmetic. Both edges
// belong to a rectangle, so a width is right - left + 1, and intersecting two that do not touch
// leaves left above right or top above bottom, which Empty recognises.
constexpr int kCell = 32;
constexpr int kBlockCells = 8;
constexpr std::uint32_t kTreeField = 0xF800;
constexpr int kTreeShift = 11;
constexpr std::uint32_t kCellLayerBits = 0x60000;
constexpr std::uint32_t kCellLayerNoTrees = 0x40000;
constexpr std::uint32_t kCellCleared = 0x20000000;
constexpr std::uint32_t kTileNoBlend = 0x400;

inline std::int16_t Short(int value) {
    return static_cast<std::int16_t>(value);
}

inline bool Empty(const TRect& r) {
    return r.left > r.right || r.top > r.bottom;
}

inline bool Meets(const TShortRect& a, const TShortRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

inline TRect Intersect(const TRect& a, const TRect& b) {
    return TRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

inline std::uint32_t Now(const CWindow& window) {
    const CDesktop* desktop = window.GetDesktop();
    return desktop ? desktop->GetTime() : 0;
}

// The number sits in bits 11 to 15, so 0x1800 gives 3. It has to be above the threshold: 3 passes
// a threshold of 2 but not of 3. The result 0 means no tree.
inline std::uint32_t TreeOf(std::uint32_t word, std::uint32_t threshold) {
    const std::uint32_t tree = (word & kTreeField) >> kTreeShift;
    if (tree == 0 || tree <= threshold || (word & kCellCleared) ||
        (word & kCellLayerBits) == kCellLayerNoTrees)
        return 0;
    return tree;
}

} // namespace
