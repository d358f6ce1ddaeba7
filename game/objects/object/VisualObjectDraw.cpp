// How the root game object is shown in the game view: its draw states
// (images made from draw definitions), frames, colouring by kingdom and
// effect, the status bars above it, its rectangles, and the repaint requests
// that keep the view current.
#include "game/objects/object/VisualObject.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"

#include <algorithm>
#include <cstdint>

namespace {

// Flags that only the drawing reads.
constexpr std::uint32_t kObjMarked = kObjSelected | kObjBlink;

// Clip size of an object's image: the whole frame.
constexpr int kWholeFrame = 32000;

// Colourings: (mode, level, colour index).
constexpr int kModeKeep = 255; // SetDrawDef: keep the old colouring
constexpr int kCompanionMode = IMAGE_MODE_BLEND;
constexpr int kCompanionLevel = 50; // the companion image is drawn translucent
constexpr int kPlainMode = IMAGE_MODE_NORMAL;
constexpr int kForeignLevel = 50;   // mode 1 for objects not visible to everyone
constexpr int kPlaceableRamp = 6;   // placement preview where the object fits
constexpr int kUnplaceableRamp = 5; // and where it does not

// Spell effects that give an object an effect look, in the order they win,
// with the colour ramp of each.
struct TEffectLook {
    std::uint8_t effect;
    std::int32_t ramp;
};
constexpr TEffectLook kEffectLooks[] = {{14, 11}, {6, 9}, {7, 8}, {13, 10}};
constexpr std::int32_t kExtraMarkRamp = 12;

// Frame timing.
constexpr std::uint32_t kDefaultFrameMs = 100;

// Status bars: 20 pixels of bar per cell of width, from 24 to 20 pixels
// above the object's pixel position; the marks sit in a 4-pixel margin left
// of the bar.
constexpr int kBarPixelsPerCell = 20;
constexpr int kBarTop = 24;
constexpr int kBarBottom = 20;
constexpr int kMarkMargin = 4;
constexpr int kGroupSquare = 8;

// Colours of the bars and marks, entries of the standard colour table.
constexpr int kColourOutline = 6;    // black
constexpr int kColourHealth = 2;     // green
constexpr int kColourDamage = 4;     // red
constexpr int kColourManna = 9;      // blue
constexpr int kColourPass = 38;      // yellow: holds an object that marks it
constexpr int kColourExtraMark = 39; // orange
constexpr int kColourLevelLow = 32;  // bronze: levels up to 7
constexpr int kColourLevelMid = 11;  // white: levels 8-11
constexpr int kColourLevelHigh = 31; // gold: levels 12 and above
constexpr std::uint16_t kFullStyleFirstLevel = 4;
constexpr std::uint16_t kCompactFirstLevel = 1;
constexpr std::uint16_t kMidLevel = 8;
constexpr std::uint16_t kHighLevel = 12;

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

bool IsEmpty(const TShortRect& rect) {
    return rect.right < rect.left || rect.bottom < rect.top;
}

// Grows `rect` to hold `other`; an empty rectangle adds nothing.
void Unite(TShortRect& rect, const TShortRect& other) {
    if (IsEmpty(other))
        return;
    if (IsEmpty(rect)) {
        rect = other;
        return;
    }
    rect.left = std::min(rect.left, other.left);
    rect.top = std::min(rect.top, other.top);
    rect.right = std::max(rect.right, other.right);
    rect.bottom = std::max(rect.bottom, other.bottom);
}

// An empty rectangle at a point.
TShortRect EmptyAt(std::int16_t x, std::int16_t y) {
    return TShortRect{x, y, Short(x - 1), Short(y - 1)};
}

// The rectangle of a draw state's current frame with the object at its pixel
// position: the definition's rectangle of that frame when its table has one
// (four i16 left, top, right, lower edge relative to the frame's corner),
// else the whole frame. The frame's corner is the pixel position less the hot
// spot. A frame past the end of the table takes the whole frame.
TShortRect FrameRect(const CWVisualObject& object, const CDefImage& state) {
    const tagDrawDef* def = state.GetDrawDef();
    const std::int32_t x = object.pixelX - (def ? def->hotX : 0);
    const std::int32_t y = object.pixelY - (def ? def->hotY : 0);
    const std::int32_t columns = def && def->cols > 0 ? def->cols : 1;
    const std::int32_t frame = state.GetFrameRow() * columns + state.GetFrameColumn();
    if (const BYTE* entry = def ? GetDrawDefPoint(def, frame) : nullptr) {
        return TShortRect{Short(x + static_cast<std::int16_t>(LoadLE16(entry))),
                          Short(y + static_cast<std::int16_t>(LoadLE16(entry + 2))),
                          Short(x + static_cast<std::int16_t>(LoadLE16(entry + 4))),
                          Short(y + static_cast<std::int16_t>(LoadLE16(entry + 6)))};
    }
    return TShortRect{Short(x), Short(y), Short(x + state.GetWidth() - 1), Short(y + state.GetHeight() - 1)};
}

void Fill(CDC& surface, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
          int colour) {
    if (right < left || bottom < top)
        return;
    const TRect rect = {Short(left), Short(top), Short(right), Short(bottom)};
    surface.FillRect(&rect, QuorGetColor(colour));
}

// The filled part of a bar `width` pixels wide: value / max of it, never more
// than the whole bar (a value above its maximum fills it).
std::int32_t FilledPart(std::uint32_t value, std::uint32_t max, std::int32_t width) {
    if (max == 0 || width <= 0)
        return 0;
    const std::int64_t filled = static_cast<std::int64_t>(value) * width / max;
    return static_cast<std::int32_t>(std::min<std::int64_t>(filled, width));
}

int LevelColour(std::uint16_t level) {
    if (level >= kHighLevel)
        return kColourLevelHigh;
    return level >= kMidLevel ? kColourLevelMid : kColourLevelLow;
}

} // namespace

// ---- Draw states ----

CDefImage* CWVisualObject::OpenDrawState(tagDrawDef* drawDef) {
    // Every image that a definition makes is a definition-bound image.
    return static_cast<CDefImage*>(LoadDrawDefImage(drawDef));
}

std::uint8_t CWVisualObject::GetKingdomColourIndex() const {
    return kingdom <= 8 ? GetPlayerSetupColour(kingdom) : 0;
}

void CWVisualObject::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || !drawState)
        return;
    auto drawAt = [&](CDefImage& state) {
        const tagDrawDef* def = state.GetDrawDef();
        const std::int32_t x = pixelX - (def ? def->hotX : 0) - viewX;
        const std::int32_t y = pixelY - (def ? def->hotY : 0) - viewY;
        state.Draw(surface, x, y, kWholeFrame, kWholeFrame, 0, 0);
    };
    if (m_flags & kObjNotOnMap) {
        // The placement preview: coloured by whether the object fits where
        // it would stand.
        const int ramp = CanPlaceAt(tileX, tileY, 0) ? kPlaceableRamp : kUnplaceableRamp;
        drawState->SetDrawMode(IMAGE_MODE_RECOLOR, ramp, drawState->GetModeIndex());
        drawAt(*drawState);
        return;
    }
    if (secondDrawState)
        drawAt(*secondDrawState);
    drawAt(*drawState);
}

void CWVisualObject::SetFrame(std::int32_t column, std::int32_t row) {
    if (!drawState)
        return;
    if (column == drawState->GetFrameColumn() && row == drawState->GetFrameRow())
        return;
    Invalidate(nullptr);
    drawState->SetFrame(column, row);
    Invalidate(nullptr);
}

void CWVisualObject::StepFrame(std::int32_t columns, std::int32_t rows) {
    if (!drawState)
        return;
    // A definition without a grid has one column and one row; the step wraps
    // either way, backwards too.
    const tagDrawDef* def = drawState->GetDrawDef();
    const std::int64_t perRow = def && def->cols > 0 ? def->cols : 1;
    const std::int64_t perColumn = def && def->rows > 0 ? def->rows : 1;
    auto wrap = [](std::int64_t value, std::int64_t count) {
        const std::int64_t rest = value % count;
        return static_cast<std::int32_t>(rest < 0 ? rest + count : rest);
    };
    SetFrame(wrap(static_cast<std::int64_t>(drawState->GetFrameColumn()) + columns, perRow),
             wrap(static_cast<std::int64_t>(drawState->GetFrameRow()) + rows, perColumn));
}

std::uint32_t CWVisualObject::GetFrameDuration() const {
    const tagDrawDef* def = GetCurrentDrawDef();
    if (!def)
        return kDefaultFrameMs;
    const std::int32_t row = drawState ? drawState->GetFrameRow() : 0;
    // The phase delays cover the rows of the picture; a row past them, or a
    // negative delay, takes the frame rate instead.
    if (const tagObjMoves* moves = def->pMoves) {
        if (row >= 0 && row < moves->phases && row < kMaxMovePhases && moves->delays[row] >= 0)
            return static_cast<std::uint32_t>(moves->delays[row]);
    }
    if (def->fps != 0)
        return 1000u / def->fps;
    return kDefaultFrameMs;
}

void CWVisualObject::SetDepth(std::int16_t value) {
    depth = value;
    for (TViewDrawRecord* record : viewRecords) {
        if (!record)
            continue;
        record->depth = value;
        GetViewServices().ResortObject(*record);
    }
}

void CWVisualObject::SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level,
                                std::int32_t colour) {
    // The mode is a byte: the units' -1 is the 255 that keeps the colouring
    // (a unit that changes its picture to attack or to die stays in its
    // kingdom's colour).
    const bool keep = (mode & 0xFF) == kModeKeep;
    if (drawState && drawState->GetDrawDef() == drawDef) {
        if (!keep)
            drawState->SetDrawMode(mode, level, colour);
        Invalidate(nullptr);
        return;
    }
    Invalidate(nullptr);
    CDefImage* made = OpenDrawState(drawDef);
    if (!made)
        return;
    made->SetFrame(drawState ? drawState->GetFrameColumn() : 0, drawDef->startRow);
    if (!keep)
        made->SetDrawMode(mode, level, colour);
    else if (drawState)
        made->SetDrawMode(drawState->GetDrawMode(), drawState->GetModeLevel(), drawState->GetModeIndex());
    else
        made->SetDrawMode(kPlainMode, 0, GetKingdomColourIndex());
    delete drawState;
    drawState = made;

    delete secondDrawState;
    secondDrawState = OpenDrawState(drawDef->pShadow);
    if (secondDrawState)
        secondDrawState->SetDrawMode(kCompanionMode, kCompanionLevel, 0);
    Invalidate(nullptr);
    if (drawDef->depth >= 0)
        SetDepth(drawDef->depth);
}

void CWVisualObject::UpdateLook() {
    if (drawState) {
        int mode = -1;
        int ramp = 0;
        for (const TEffectLook& look : kEffectLooks) {
            if (spellEffects & (1u << look.effect)) {
                mode = IMAGE_MODE_RECOLOR;
                ramp = look.ramp;
                break;
            }
        }
        if (mode < 0 && (m_flags & kObjUnit) && GetUnitServices().HasExtraManaMark(*this)) {
            mode = IMAGE_MODE_RECOLOR;
            ramp = kExtraMarkRamp;
        }
        if (mode >= 0)
            drawState->SetDrawMode(mode, ramp, 0);
        else if (m_flags & kObjVisibleToAll)
            drawState->SetDrawMode(kPlainMode, 0, GetKingdomColourIndex());
        else if (!SharesVisionWith(GetGameSettings().localKingdom))
            drawState->SetDrawMode(IMAGE_MODE_HIDDEN, 0, 0);
        else
            drawState->SetDrawMode(IMAGE_MODE_BLEND, kForeignLevel, GetKingdomColourIndex());
    }
    Invalidate(nullptr);
}

std::uint32_t CWVisualObject::GetPlayerColour() {
    // Player colour 0 is the grey of no player.
    return QuorGetPlayerColor(GetKingdomColourIndex());
}

// ---- Status bars ----

void CWVisualObject::DrawStatusBars(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || (m_flags & kObjDying) || health == 0 || maxHealth == 0)
        return;
    const std::uint8_t local = GetGameSettings().localKingdom;
    CViewServices& view = GetViewServices();
    const std::uint32_t option = view.GetStatusBarOption();
    if (local == 0 || option == 0 || (option == 1 && kingdom != local))
        return;
    const bool compact = view.GetCompactStatusBars() != 0;

    TShortRect bar;
    GetStatusBarRect(bar);
    const std::int32_t left = bar.left - viewX;
    const std::int32_t top = bar.top - viewY;
    const std::int32_t right = bar.right - viewX;
    const std::int32_t markLeft = left - kMarkMargin;
    const std::int32_t markRight = left - 2;

    if (!compact) {
        // Health: two lines inside an outline.
        Fill(*surface, left, top, right, top + 3, kColourOutline);
        const std::int32_t inner = right - left - 1;
        const std::int32_t filled = FilledPart(health, maxHealth, inner);
        Fill(*surface, left + 1, top + 1, left + filled, top + 2, kColourHealth);
        Fill(*surface, left + 1 + filled, top + 1, right - 1, top + 2, kColourDamage);
        // Manna: one line below.
        const std::uint16_t most = GetMaxManna();
        if (most != 0) {
            Fill(*surface, left, top + 4, right, top + 4, kColourOutline);
            Fill(*surface, left + 1, top + 4, left + FilledPart(GetManna(), most, inner), top + 4,
                 kColourManna);
            if ((m_flags & kObjUnit) && GetUnitServices().HasExtraManaMark(*this))
                Fill(*surface, markLeft, top + 4, markRight, top + 4, kColourExtraMark);
        }
    }
    if (FindContainedWithPass(nullptr))
        Fill(*surface, markLeft, top, markRight, top + 1, kColourPass);
    if (level >= (compact ? kCompactFirstLevel : kFullStyleFirstLevel))
        Fill(*surface, markLeft, top + 2, markRight, top + 3, LevelColour(level));
}

void CWVisualObject::GetStatusBarRect(TShortRect& rect) {
    const std::int32_t barWidth = kBarPixelsPerCell * width;
    const std::int32_t left = pixelX + (32 * width - barWidth) / 2;
    rect.left = Short(left);
    rect.top = Short(pixelY - kBarTop);
    rect.right = Short(left + barWidth - 1);
    rect.bottom = Short(pixelY - kBarBottom);
}

// ---- Rectangles and repaints ----

void CWVisualObject::GetRect(TShortRect& rect) {
    rect = drawState ? FrameRect(*this, *drawState) : EmptyAt(pixelX, pixelY);
    if (m_flags & kObjMarked) {
        TShortRect marks;
        GetImageRect(marks);
        Unite(rect, marks);
    }
    if (GetViewServices().GetStatusBarOption() != 0) {
        TShortRect bars;
        GetStatusBarRect(bars);
        bars.left = Short(bars.left - kMarkMargin);
        Unite(rect, bars);
    }
    if (secondDrawState)
        Unite(rect, FrameRect(*this, *secondDrawState));
}

void CWVisualObject::GetImageRect(TShortRect& rect) {
    const tagDrawDef* def = GetCurrentDrawDef();
    if (!def) {
        rect = EmptyAt(pixelX, pixelY);
        return;
    }
    const std::int32_t left = pixelX + def->selX - def->hotX;
    const std::int32_t top = pixelY + def->selY - def->hotY;
    rect.left = Short(left);
    rect.top = Short(top);
    rect.right = Short(left + def->selWidth - 1);
    rect.bottom = Short(top + def->selHeight - 1);
}

void CWVisualObject::Invalidate(const TShortRect* rect) {
    if (!drawState || (m_flags & (kObjUnseen | kObjInside | kObjHidden)))
        return;
    CViewServices& view = GetViewServices();
    // The marks of a selected or blinking object reach past its picture (the
    // group digit above and left of it): they are repainted with it, or they
    // stay behind on the ground when it moves.
    if (m_flags & kObjMarked)
        InvalidateMarks();
    TShortRect area;
    if (rect)
        area = *rect;
    else
        GetRect(area);
    view.InvalidateScreenRect(area);
}

void CWVisualObject::InvalidateMarks() {
    CViewServices& view = GetViewServices();
    TShortRect image;
    GetImageRect(image);
    const std::int32_t l = image.left;
    const std::int32_t t = image.top;
    const std::int32_t r = image.right;
    const std::int32_t b = image.bottom;
    // Each edge: from one pixel outside to two pixels inside it.
    const TShortRect edges[] = {
        {Short(l - 1), Short(t - 1), Short(r + 1), Short(t + 2)}, // top
        {Short(r - 2), Short(t - 1), Short(r + 1), Short(b + 1)}, // right
        {Short(l - 1), Short(b - 2), Short(r + 1), Short(b + 1)}, // lower
        {Short(l - 1), Short(t - 1), Short(l + 2), Short(b + 1)}, // left
    };
    for (const TShortRect& edge : edges)
        view.InvalidateScreenRect(edge);
    if (!(m_flags & kObjSelectable))
        return;
    if (groupNumber != 0)
        view.InvalidateScreenRect(
            TShortRect{Short(l - kGroupSquare), Short(t - kGroupSquare), Short(l - 1), Short(t - 1)});
    if (view.GetStatusBarOption() != 0) {
        TShortRect bars;
        GetStatusBarRect(bars);
        bars.left = Short(bars.left - kMarkMargin);
        view.InvalidateScreenRect(bars);
    }
}

// ---- Messages ----

void CWVisualObject::ShowObjectMessage(const char* text, std::uint32_t toOthers) {
    if (!text)
        return;
    CViewServices& view = GetViewServices();
    if (toOthers)
        view.ShowPlayerMessage(text, kingdom);
    else if (kingdom == GetGameSettings().localKingdom)
        view.AddMessage(text, kViewMessageColour);
}
