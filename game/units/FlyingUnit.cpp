/*
 * Adds to the ordinary unit what flight needs: a shadow drawn apart from the body, and path
 * searches with air step costs. The two shadow offsets are the shared state: OnMessage shrinks
 * them during death, Draw and GetRect place the shadow by them, and they are saved. Draw copies
 * the body's frame to the shadow's draw state, so the shadow needs no animation of its own.
 */
#include "game/units/FlyingUnit.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"

#include <algorithm>

namespace {

// Both sides of a drawing are clipped to this.
constexpr int kFlyerClip = 32000;

// Clamps instead of wrapping, so a rectangle far out cannot flip to the other side.
std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

} // namespace

CWFlyingUnit::CWFlyingUnit() {
    depth = kFlyerDepth;
}

std::uint32_t CWFlyingUnit::OnMessage(TCmdThread* thread) {
    if (thread && thread->MessageID == kMsgUnitAnimation && currentCmd && currentCmd->Id() == kCmdDie &&
        drawState) {
        const tagDrawDef* def = GetCurrentDrawDef();
        const int frames = def && def->cols > 0 ? def->cols : 1;
        // Frames left after the current one. With 5 frames and an offset of 20, columns 0 to 3
        // take away 5 each, so the shadow meets the body by the last frame. At 0 the division is
        // skipped.
        const int left = frames - 1 - drawState->GetFrameColumn();
        if (left > 0) {
            shadowX = static_cast<std::int16_t>(shadowX - shadowX / left);
            shadowY = static_cast<std::int16_t>(shadowY - shadowY / left);
        }
    }
    // Called last: the offsets above are worked out from the frame shown before the unit handles
    // this step.
    return CWUnit::OnMessage(thread);
}

void CWFlyingUnit::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || !drawState)
        return;
    // The shadow comes first so that the body covers it where they overlap.
    if (secondDrawState) {
        secondDrawState->SetFrame(drawState->GetFrameColumn(), drawState->GetFrameRow());
        const tagDrawDef* def = secondDrawState->GetDrawDef();
        secondDrawState->Draw(surface, pixelX + shadowX - (def ? def->hotX : 0) - viewX,
                              pixelY + shadowY - (def ? def->hotY : 0) - viewY, kFlyerClip, kFlyerClip, 0, 0);
    }
    const tagDrawDef* def = drawState->GetDrawDef();
    drawState->Draw(surface, pixelX - (def ? def->hotX : 0) - viewX, pixelY - (def ? def->hotY : 0) - viewY,
                    kFlyerClip, kFlyerClip, 0, 0);
}

void CWFlyingUnit::SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level,
                              std::int32_t colour) {
    if (!drawDef && raceDef)
        drawDef = raceDef->pictures[PIC_BASE];
    // The old row is read before the unit's SetDrawDef changes the animation. Equal row counts
    // mean the row number still fits; otherwise the row is not restored.
    const tagDrawDef* current = GetCurrentDrawDef();
    const bool keepRow = drawState && current && drawDef && current->rows == drawDef->rows;
    const int row = keepRow ? drawState->GetFrameRow() : 0;
    CWUnit::SetDrawDef(drawDef, mode, level, colour);
    if (keepRow && drawState)
        SetFrame(drawState->GetFrameColumn(), row);
}

void CWFlyingUnit::GetRect(TShortRect& rect) {
    CWUnit::GetRect(rect);
    if (!secondDrawState)
        return;
    const tagDrawDef* def = secondDrawState->GetDrawDef();
    const std::int32_t x = pixelX + shadowX - (def ? def->hotX : 0);
    const std::int32_t y = pixelY + shadowY - (def ? def->hotY : 0);
    // The right and bottom edges are inclusive, hence the -1: a shadow 40 wide at x 100 ends at
    // 139.
    TShortRect shadow{Short(x), Short(y), Short(x + secondDrawState->GetWidth() - 1),
                      Short(y + secondDrawState->GetHeight() - 1)};
    const int columns = def && def->cols > 0 ? def->cols : 1;
    // Frames are numbered row by row: row 2, column 3 of 8 columns is frame 19. The body's frame
    // is used because the shadow's own is set only when drawing.
    const int frame = (drawState ? drawState->GetFrameRow() * columns + drawState->GetFrameColumn() : 0);
    // When the drawing has an entry for this frame, its four little-endian signed offsets (left,
    // top, right, bottom) replace the box of the whole picture.
    if (const BYTE* entry = def ? GetDrawDefPoint(def, frame) : nullptr)
        shadow = TShortRect{Short(x + static_cast<std::int16_t>(LoadLE16(entry))),
                            Short(y + static_cast<std::int16_t>(LoadLE16(entry + 2))),
                            Short(x + static_cast<std::int16_t>(LoadLE16(entry + 4))),
                            Short(y + static_cast<std::int16_t>(LoadLE16(entry + 6)))};
    rect.left = std::min(rect.left, shadow.left);
    rect.top = std::min(rect.top, shadow.top);
    rect.right = std::max(rect.right, shadow.right);
    rect.bottom = std::max(rect.bottom, shadow.bottom);
}

// Needs room for passengers (containedObjects). Handles that are zero or no longer resolve, dying
// objects, non-units and units not running the boarding program are passed over. The first match
// sets the course and ends the search, so list order decides.
void CWFlyingUnit::OnBoardingRequest(const TObjectHandle* handles, std::uint16_t count) {
    if (!containedObjects || !handles)
        return;
    for (std::uint16_t i = 0; i < count; ++i) {
        CWVisualObject* object = handles[i] ? GetObjectByHandle(handles[i]) : nullptr;
        if (!object || (object->GetFlags() & kObjDying) || !(object->GetFlags() & kObjUnit) ||
            !object->program || object->program->Kind() != kProgEnterShip)
            continue;
        SetProgram(MakeMoveProgram(object->tileX, object->tileY, object->GetHandle(), 0, 0),
                   kProgramPriorityDefault);
        return;
    }
}

std::uint32_t CWFlyingUnit::FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                         std::uint16_t& outDepth, std::uint32_t flags) {
    // A large flyer needs the cost function that works on an area, a small one that for a single
    // cell; the search itself is the same.
    return FindPathWith(IsLarge() ? AirAreaStepCost : AirStepCost, goal, depth, outMoves, outDepth, flags);
}

std::uint32_t CWFlyingUnit::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, static_cast<std::uint16_t>(shadowX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(shadowY));
    return 0;
}

std::uint32_t CWFlyingUnit::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    // Both offsets are read before either is stored, so a record that ends early leaves the shadow
    // unchanged.
    const auto x = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto y = static_cast<std::int16_t>(ReadSaveU16(reader));
    if (reader.Failed())
        return 1;
    shadowX = x;
    shadowY = y;
    return 0;
}
