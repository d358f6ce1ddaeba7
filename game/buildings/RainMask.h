// The rain mask: the rectangles of the interface windows that lie over the
// main view, over which no rain is drawn. Every window registers its
// rectangle while it is open; at most 8 are kept, in slots. The rectangles
// are kept in view coordinates (the view's screen position taken off while
// the view is shown) and include their right and lower edges.
//
// The mask lives through the whole program run: the windows of the front end
// add and remove rectangles too. A game clears it when it starts and saves it
// as chunk 'part'.
#pragma once

#include "engine/graphics/DC.h"
#include "game/objects/core/SessionServices.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kRainMaskSlots = 8;
// Chunk 'part': the tag, 8 rectangles of four i16, the u8 count, 8 u32 used
// flags: 101 bytes in all.
constexpr std::size_t kRainMaskChunkSize = 101;
// A particle counts as under a rectangle this many pixels left of it and
// above it too (its 4 by 4 block reaches into the rectangle).
constexpr std::int32_t kRainMaskBandMargin = 3;

struct TRainMaskSlot {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
    std::uint32_t used = 0;
};

struct TRainMask {
    std::array<TRainMaskSlot, kRainMaskSlots> slots{};
    std::uint8_t count = 0; // slots in use
};

// Registers a window's rectangle (screen coordinates) in the first free slot;
// a ninth rectangle is not stored. While rain falls, the particles about the
// rectangle are erased and every particle's state is recomputed.
void AddRainMaskRect(const TRect& rect);
// Frees the used slot whose rectangle equals `rect` (screen coordinates)
// exactly; nothing when none does. While rain falls, every particle's state
// is recomputed.
void RemoveRainMaskRect(const TRect& rect);
// Empties the mask (the start of a game).
void ClearRainMask();
const TRainMask& GetRainMask();

// True when the point (view coordinates) lies in the band of a used slot:
// x1 - 3 <= x <= x2 and y1 - 3 <= y <= y2.
bool IsUnderRainMask(std::int32_t x, std::int32_t y);

// Chunk 'part'. Load reads the tag (consuming it) and answers kLoadWrongTag,
// changing nothing, for another one; a chunk that is short or whose count
// disagrees with its used flags answers kLoadFailed, changing nothing.
int SaveRainMask(CSaveWriter& writer);
int LoadRainMask(CSaveReader& reader);

// Installs the mask as the window toolkit's weather services, so that the
// windows that open and close reach it (kept until the process ends).
void InstallRainMaskServices();
