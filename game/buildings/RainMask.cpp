/*
 * Keeps one global set of eight window rectangles and answers whether a point of the main view
 * lies under one of them. Rectangles arrive in screen coordinates, either through the free
 * functions or through the weather services object handed to the window toolkit, and are turned
 * into view coordinates before they are stored or compared. Adding, removing or loading rectangles
 * makes an existing rain recompute its particle states, while clearing the mask does not. The
 * stored count has to agree with the used slots, and loading checks this before it replaces the
 * mask.
 */
#include "game/buildings/RainMask.h"

#include "game/buildings/Rain.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

namespace {

TRainMask g_mask;

// The rectangle in view coordinates: the view's screen position is taken off
// while the view is shown.
TRainMaskSlot ToViewRect(const TRect& rect) {
    // With the view at screen x 100, a window from 140 to 300 becomes 40 to 200. While the view is
    // hidden the rectangle keeps its screen numbers.
    TRainMaskSlot slot{rect.left, rect.top, rect.right, rect.bottom, 0};
    TMainViewPlace place;
    if (GetViewServices().GetMainViewPlace(place) && place.shown) {
        slot.x1 = static_cast<std::int16_t>(slot.x1 - place.screenX);
        slot.x2 = static_cast<std::int16_t>(slot.x2 - place.screenX);
        slot.y1 = static_cast<std::int16_t>(slot.y1 - place.screenY);
        slot.y2 = static_cast<std::int16_t>(slot.y2 - place.screenY);
    }
    return slot;
}

class CRainMaskServices final : public CToolkitWeatherServices {
public:
    void AddRainMaskRect(const TRect& rect) override { ::AddRainMaskRect(rect); }
    void RemoveRainMaskRect(const TRect& rect) override { ::RemoveRainMaskRect(rect); }
};

} // namespace

void AddRainMaskRect(const TRect& rect) {
    TRainMaskSlot* free = nullptr;
    for (TRainMaskSlot& slot : g_mask.slots) {
        if (slot.used == 0) {
            free = &slot;
            break;
        }
    }
    if (!free)
        return;
    // Raised only once a free slot is found, so a ninth window leaves the count at 8.
    ++g_mask.count;
    *free = ToViewRect(rect);
    free->used = 1;
    if (CWRain* rain = GetRain()) {
        // The particles about the window go from the display's picture.
        CViewServices& view = GetViewServices();
        CDC* surface = view.LockDisplaySurface();
        rain->SetSurface(surface);
        // Must come before the states are recomputed: a particle erases itself only while it is
        // shown, so one already marked as under the window would leave its pixels on the screen.
        rain->EraseAround(free->x1, free->y1, free->x2, free->y2);
        rain->SetSurface(nullptr);
        if (surface)
            view.UnlockDisplaySurface(surface);
        rain->UpdateParticleStates();
    }
}

void RemoveRainMaskRect(const TRect& rect) {
    const TRainMaskSlot wanted = ToViewRect(rect);
    for (TRainMaskSlot& slot : g_mask.slots) {
        // Only the first equal slot is freed, so two windows with the same rectangle hold two
        // slots and need two removals.
        if (slot.used != 0 && slot.x1 == wanted.x1 && slot.y1 == wanted.y1 && slot.x2 == wanted.x2 &&
            slot.y2 == wanted.y2) {
            --g_mask.count;
            slot.used = 0;
            if (CWRain* rain = GetRain())
                rain->UpdateParticleStates();
            return;
        }
    }
}

void ClearRainMask() {
    g_mask = TRainMask();
}

const TRainMask& GetRainMask() {
    return g_mask;
}

bool IsUnderRainMask(std::int32_t x, std::int32_t y) {
    // A slot from x 10 to 50 covers x 7 to 50, because a block at 7 reaches column 10.
    for (const TRainMaskSlot& slot : g_mask.slots)
        if (slot.used != 0 && slot.x1 - kRainMaskBandMargin <= x && x <= slot.x2 &&
            slot.y1 - kRainMaskBandMargin <= y && y <= slot.y2)
            return true;
    return false;
}

int SaveRainMask(CSaveWriter& writer) {
    WriteSaveU32(writer, MakeChunkTag("part"));
    for (const TRainMaskSlot& slot : g_mask.slots) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(slot.x1));
        WriteSaveU16(writer, static_cast<std::uint16_t>(slot.y1));
        WriteSaveU16(writer, static_cast<std::uint16_t>(slot.x2));
        WriteSaveU16(writer, static_cast<std::uint16_t>(slot.y2));
    }
    WriteSaveU8(writer, g_mask.count);
    for (const TRainMaskSlot& slot : g_mask.slots)
        WriteSaveU32(writer, slot.used);
    return kSaveOk;
}

int LoadRainMask(CSaveReader& reader) {
    if (ReadSaveU32(reader) != MakeChunkTag("part"))
        return reader.Failed() ? kLoadFailed : kLoadWrongTag;
    // Read into a local mask first, so a failed load leaves the current one as it was.
    TRainMask mask;
    for (TRainMaskSlot& slot : mask.slots) {
        slot.x1 = static_cast<std::int16_t>(ReadSaveU16(reader));
        slot.y1 = static_cast<std::int16_t>(ReadSaveU16(reader));
        slot.x2 = static_cast<std::int16_t>(ReadSaveU16(reader));
        slot.y2 = static_cast<std::int16_t>(ReadSaveU16(reader));
    }
    mask.count = ReadSaveU8(reader);
    std::uint8_t used = 0;
    for (TRainMaskSlot& slot : mask.slots) {
        slot.used = ReadSaveU32(reader);
        used = static_cast<std::uint8_t>(used + (slot.used != 0 ? 1 : 0));
    }
    // The count goes down with every rectangle removed: one that disagrees
    // with the used slots would run past zero.
    if (reader.Failed() || mask.count != used)
        return kLoadFailed;
    g_mask = mask;
    if (CWRain* rain = GetRain())
        rain->UpdateParticleStates();
    return kLoadOk;
}

void InstallRainMaskServices() {
    static CRainMaskServices services;
    SetToolkitWeatherServices(&services);
}
