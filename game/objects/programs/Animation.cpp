/*
 * Runs map objects that play a strip of frames, together with the rally flag, ground objects and
 * ground patches. Init finds the draw definition, derives the frame delay and subscribes to the
 * tick source of that period. Each tick reaches OnMessage, which steps the frame or uses up a
 * cycle, until FinishCycles drops the subscription and the object lingers, waits to leave the view
 * or is destroyed. Ground objects also mark the map cells under their footprint, and must release
 * them from the same position and definition. All rally flags share one colour held here.
 */
#include "game/objects/programs/Animation.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Animations of one frame delay share the aligned source of that period.
constexpr std::uint32_t kAlignedTicks = 1;
// The record must reach its last field (the draw level at 107).
constexpr std::size_t kAnimRecordMinSize = 108;
// A corner whose count bits are all zero is seen by nobody and counts as fogged.
constexpr std::uint32_t kFoggedCornerBits = kSightCountMask;

constexpr std::int16_t kGroundObjectDepth = 100;
constexpr std::int16_t kGroundPatchDepth = 1;
// A footprint mask entry with this bit set leaves its cell free.
constexpr std::uint8_t kMaskCellFree = 0x2;
// The footprint mask of a draw definition holds this many entries.
constexpr std::int32_t kFootprintMaskSize = 256;
// The path class bits of a water cell.
constexpr std::uint32_t kCellWater = kPathClassWater << kCellClassShift;

// A count of 0 is taken as one frame, so the last frame index, count - 1, is never negative.
std::int32_t FrameCount(std::uint8_t count) {
    return count > 0 ? count : 1;
}

bool IsFogOfWarOn() {
    return GetGameSettings().fogOfWar != 0;
}

// A saved name is looked up without the blanks and control characters that
// surround it.
std::string TrimName(const std::string& name) {
    // The unsigned casts keep bytes above 127 from turning negative and being trimmed as blanks.
    // In a name of blanks only, first runs to the end, last stops there at once, and the result is
    // empty.
    std::size_t first = 0;
    while (first < name.size() && static_cast<unsigned char>(name[first]) <= 32)
        ++first;
    std::size_t last = name.size();
    while (last > first && static_cast<unsigned char>(name[last - 1]) <= 32)
        --last;
    return name.substr(first, last - first);
}

// The separate set flag lets 0 be a chosen colour, distinct from no choice at all.
struct TRallyFlagColour {
    bool set = false;
    std::uint32_t colour = 0;
};
TRallyFlagColour g_rallyFlagColour;

} // namespace

// ---- CWAnimation ----

CWAnimation::CWAnimation() = default;

// Answers 1 on failure, and each failure comes before StartTicking, so no subscription is left
// behind. The record is also written to: a rate that stands for the definition's own is replaced
// by the real one.
std::uint32_t CWAnimation::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kAnimRecordMinSize)
        return 1;
    auto* record = static_cast<tagAnimCreateData*>(createData);

    // The name field need not end within the record.
    char name[kAnimNameSize + 1];
    std::memcpy(name, record->name, kAnimNameSize);
    name[kAnimNameSize] = '\0';
    drawDef = FindDrawDef(name);
    if (!drawDef)
        return 1;
    if (CWVisualObject::Init(createData) != 0)
        return 1;

    // 0 and 10 frames per second take the definition's own rate. A rate that
    // gives no whole delay of 1 to 1000 ms does not animate.
    std::int32_t rate = record->framesPerSecond;
    if (rate == 0 || rate == kAnimationDefinitionRate) {
        rate = drawDef->fps;
        record->framesPerSecond = static_cast<std::int16_t>(rate);
    }
    // The fraction is dropped: 12 frames per second give 83 ms, and 1500 give 0, which means no
    // animation.
    frameDelay = rate > 0 ? static_cast<std::int16_t>(1000 / rate) : 0;

    loops = record->loops;
    linger = record->linger;
    destroyAtEnd = record->destroyAtEnd;
    axis = record->axis;
    SetDepth(static_cast<std::int16_t>(record->depth));
    SetDrawDef(drawDef, record->drawMode, record->drawLevel, 0);

    // A strip steps along the index that has more than one frame.
    const std::int32_t columns = FrameCount(drawDef->cols);
    const std::int32_t rows = FrameCount(drawDef->rows);
    // A single frame, or a grid with several columns and several rows, keeps the axis of the
    // record.
    if (columns == 1 && rows > 1)
        axis = 1;
    else if (columns > 1 && rows == 1)
        axis = 0;

    // A single frame ticks as well when loops is not 0, because its cycles still have to be
    // counted. Otherwise the delay goes back to 0, which StopTicking takes as nothing to
    // unsubscribe.
    if (frameDelay > 0 && (columns > 1 || rows > 1 || loops != 0))
        StartTicking();
    else
        frameDelay = 0;

    width = drawDef->objWidth > 0 ? drawDef->objWidth : 1;
    length = drawDef->objHeight > 0 ? drawDef->objHeight : 1;
    // The offset applies only when both hot spot values are set. With pixelX 100, objX 10 and hotX
    // 26, x becomes 84 and the tile 84 / 32 = 2.
    if (drawDef->hotX != 0 && drawDef->hotY != 0) {
        const auto x = static_cast<std::int16_t>(record->pixelX + drawDef->objX - drawDef->hotX);
        const auto y = static_cast<std::int16_t>(record->pixelY + drawDef->objY - drawDef->hotY);
        SetPixelPosition(x, y);
        SetTilePosition(static_cast<std::int16_t>(x / 32), static_cast<std::int16_t>(y / 32), 1);
    }
    return 0;
}

// The subscription goes first, so that no tick reaches an object already taken down by the base
// class.
void CWAnimation::Done() {
    StopTicking();
    CWVisualObject::Done();
}

// StopTicking finds the source again by the same delay and alignment, so frameDelay must not
// change while the animation is subscribed.
void CWAnimation::StartTicking() {
    if (CTickSource* source = GetTickSource(static_cast<std::uint32_t>(frameDelay), kAlignedTicks))
        source->Subscribe(this, kMsgAnimation, 0, kAnimationTick);
}

void CWAnimation::StopTicking() {
    // The source of the period exists while the animation is subscribed to
    // it; none is made for this.
    if (frameDelay <= 0 || GetSubscriptionCount() == 0)
        return;
    if (CTickSource* source = GetTickSource(static_cast<std::uint32_t>(frameDelay), kAlignedTicks))
        source->Unsubscribe(this);
}

// Params tells the stage: a frame tick, the end of the linger, or a repeated check whether the
// object can go. For the animation's own posted message the answer is the wait until it comes
// again, and 0 ends it.
std::uint32_t CWAnimation::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgAnimation)
        return CWVisualObject::OnMessage(thread);

    switch (thread->Params) {
    case kAnimationTick: {
        // Without a definition, as after loading an unknown name, there is one frame and each tick
        // ends a cycle.
        const std::int32_t frames =
            FrameCount(axis == 0 ? (drawDef ? drawDef->cols : 1) : (drawDef ? drawDef->rows : 1));
        const CDefImage* state = drawState;
        const std::int32_t frame = state ? (axis == 0 ? state->GetFrameColumn() : state->GetFrameRow()) : 0;
        const std::int32_t stepColumns = axis == 0 ? 1 : 0;
        const std::int32_t stepRows = axis == 0 ? 0 : 1;
        // With 4 frames, frames 0 to 2 step on and frame 3 goes on to the cycle count. A loops
        // value of 2 drops to 1 and plays again, then drops to 0 and finishes, so the strip plays
        // twice; 1 and 0 both play it once.
        if (frame < frames - 1) {
            StepFrame(stepColumns, stepRows);
            return static_cast<std::uint32_t>(frameDelay);
        }
        // The last frame of a cycle. A count of 0 is the last cycle too: it
        // never wraps round to "for ever".
        if (loops != kAnimationLoopsForever && loops != 0)
            --loops;
        if (loops != 0) {
            StepFrame(stepColumns, stepRows);
            return static_cast<std::uint32_t>(frameDelay);
        }
        // This may destroy the object, so no member may be used after it.
        FinishCycles(thread);
        return 0;
    }
    case kAnimationLingerEnd:
        // Set before the check, so that the message, should it come again, arrives as a repeated
        // check and not as a second linger end.
        thread->Params = kAnimationEndCheck;
        return AnimationEnded();
    case kAnimationEndCheck:
        return AnimationEnded();
    default:
        return 0;
    }
}

// The tick source keeps calling its subscribers whatever they answer, so the
// linger and the later checks run on a message of the animation's own.
bool CWAnimation::FinishCycles(TCmdThread* thread) {
    // Must come first: another tick would find the last frame again and finish the animation a
    // second time.
    StopTicking();
    CThreadManager* manager = GetThreadManager();
    if (linger != 0) {
        thread->Params = kAnimationLingerEnd;
        if (manager)
            manager->PostMessage(this, linger, kMsgAnimation, 0, kAnimationLingerEnd);
        return true;
    }
    thread->Params = kAnimationEndCheck;
    const std::uint32_t again = AnimationEnded();
    // An answer of 0 means the object is gone, so the function leaves without touching a member.
    // The result is false just in this case.
    if (again == 0)
        return false;
    if (manager)
        manager->PostMessage(this, again, kMsgAnimation, 0, kAnimationEndCheck);
    return true;
}

// The object is destroyed in either case; destroyAtEnd only decides when. If set, it goes at once,
// even in full view. If clear, it stays while its rectangle is visible, and the answer is the
// delay until the next look. An answer of 0 means it has been destroyed.
std::uint32_t CWAnimation::AnimationEnded() {
    if (!destroyAtEnd) {
        TShortRect rect;
        GetRect(rect);
        if (GetViewServices().IsRectVisible(rect))
            return kAnimationEndCheckDelay;
    }
    DestroyObject(this);
    return 0;
}

void CWAnimation::ShowInFog(std::uint8_t show) {
    showInFog = show;
    // GetDrawState depends on this flag, so what is on screen may no longer match.
    Invalidate(nullptr);
}

// One bit for each fogged corner of the cell under the pixel position: 1 for (x, y), 2 for (x + 1,
// y), 4 for (x, y + 1) and 8 for (x + 1, y + 1). Pixel (100, 40) lies in cell (3, 1) and reads the
// corners (3, 1) to (4, 2). A position off the map answers 1 even without the fog of war. It is
// tested before the division, which would round -5 / 32 to cell 0.
std::uint32_t CWAnimation::GetFogMask() const {
    const std::int32_t mapPixels = static_cast<std::int32_t>(GetMapSize()) * 32;
    if (pixelX < 0 || pixelY < 0 || pixelX >= mapPixels || pixelY >= mapPixels)
        return 1;
    // Without the fog of war every corner is in sight.
    if (!IsFogOfWarOn())
        return 0;
    const std::int32_t x = pixelX / 32;
    const std::int32_t y = pixelY / 32;
    std::uint32_t mask = 0;
    if ((GetSightCorner(x, y) & kFoggedCornerBits) == 0)
        mask |= 1;
    if ((GetSightCorner(x + 1, y) & kFoggedCornerBits) == 0)
        mask |= 2;
    if ((GetSightCorner(x, y + 1) & kFoggedCornerBits) == 0)
        mask |= 4;
    if ((GetSightCorner(x + 1, y + 1) & kFoggedCornerBits) == 0)
        mask |= 8;
    return mask;
}

bool CWAnimation::IsFogged() {
    return GetFogMask() != 0;
}

CDefImage* CWAnimation::GetDrawState() const {
    // One fogged corner is enough to hide the animation, unless showInFog is set.
    if (showInFog == 0 && GetFogMask() != 0)
        return nullptr;
    return CWVisualObject::GetDrawState();
}

// Load reads these fields back in exactly this order and these widths, so a change here needs the
// same change there.
std::uint32_t CWAnimation::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, static_cast<std::uint16_t>(frameDelay));
    WriteSaveU32(writer, loops);
    if (drawDef)
        writer.WriteSaveField(drawDef->name, strnlen(drawDef->name, sizeof drawDef->name));
    // Ends the name, which is written without its zero. It is needed without a definition too, as
    // Load then reads an empty name.
    WriteSaveU8(writer, 0);
    WriteSaveU16(writer, reserved);
    WriteSaveU32(writer, linger);
    WriteSaveU8(writer, destroyAtEnd);
    WriteSaveU8(writer, axis);
    return 0;
}

std::uint32_t CWAnimation::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    // Everything is read into locals and stored only after the last Failed test, so a short record
    // leaves the fields of this class as they were. The base class part has been loaded by then.
    const std::uint16_t delay = ReadSaveU16(reader);
    const std::uint32_t savedLoops = ReadSaveU32(reader);
    // The name runs to its zero, which must lie within the record.
    std::string name;
    for (;;) {
        const std::uint8_t c = ReadSaveU8(reader);
        if (reader.Failed() || c == 0)
            break;
        name.push_back(static_cast<char>(c));
    }
    const std::uint16_t savedReserved = ReadSaveU16(reader);
    const std::uint32_t savedLinger = ReadSaveU32(reader);
    const std::uint8_t savedDestroyAtEnd = ReadSaveU8(reader);
    const std::uint8_t savedAxis = ReadSaveU8(reader);
    if (reader.Failed())
        return 1;
    frameDelay = static_cast<std::int16_t>(delay);
    loops = savedLoops;
    // An unknown name leaves drawDef null, which Save and the tick handling allow for.
    drawDef = FindDrawDef(TrimName(name).c_str());
    reserved = savedReserved;
    linger = savedLinger;
    destroyAtEnd = savedDestroyAtEnd;
    axis = savedAxis;
    return 0;
}

// ---- CWRallyFlag ----

std::uintptr_t CWRallyFlag::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryMinimapDot)
        return 1;
    return CWVisualObject::Query(id, argument);
}

std::uint32_t CWRallyFlag::GetPlayerColour() {
    return GetRallyFlagColour();
}

// Applies to all rally flags at once, since each asks for the colour through GetPlayerColour, and
// holds until ResetRallyFlagColour.
void SetRallyFlagColour(std::uint32_t colour) {
    g_rallyFlagColour.set = true;
    g_rallyFlagColour.colour = colour;
}

std::uint32_t GetRallyFlagColour() {
    return g_rallyFlagColour.set ? g_rallyFlagColour.colour : QuorGetColor(0);
}

void ResetRallyFlagColour() {
    g_rallyFlagColour = TRallyFlagColour{};
}

// ---- CWGroundObject ----

CWGroundObject::CWGroundObject() {
    depth = kGroundObjectDepth;
}

void CWGroundObject::Occupy() {
    CWVisualObject::Occupy();
    ClaimCells(true);
}

// The reverse order of Occupy. The cells are worked out from the present tile position, so they
// must be released before the object moves.
void CWGroundObject::Vacate() {
    ClaimCells(false);
    CWVisualObject::Vacate();
}

// Sets or clears the marks of the whole footprint. Nothing records which cells were claimed: the
// release works them out again, so position, definition, selectable flag and the cells' path class
// must be the same as at the claim.
void CWGroundObject::ClaimCells(bool claim) {
    if (!drawDef)
        return;
    const std::int32_t columns = drawDef->objWidth;
    const std::int32_t rows = drawDef->objHeight;
    // A new game's scenario load releases the footprints of the last one.
    LoadDrawDefFootprint(drawDef);
    const BYTE* mask = drawDef->pFootprintMask;
    const bool hashed = (m_flags & kObjSelectable) != 0;
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            const std::int32_t x = tileX + column;
            const std::int32_t y = tileY + row;
            TMapCell* cell = GetMapCell(x, y);
            if (!cell)
                continue;
            // Cells beyond the mask's entries are not claimed.
            const std::int32_t entry = row * columns + column;
            // In a footprint 4 cells wide, row 1 and column 2 give entry 6. Without a mask no cell
            // is taken.
            if (mask && entry < kFootprintMaskSize && !(mask[entry] & kMaskCellFree)) {
                // Ships may not pass a ground object on water, ground movers
                // one elsewhere.
                const std::uint32_t blocked =
                    (cell->word & kCellClassMask) == kCellWater ? kCellWaterTaken : kCellGroundTaken;
                // The class was compared as a whole field: a mixed shore cell has class 3, not 2,
                // so it gets the ground bit.
                if (claim)
                    cell->word |= kCellTaken | blocked;
                else
                    cell->word &= ~(kCellTaken | blocked);
            }
            // Does not depend on the mask: a selectable object is entered for each of its cells on
            // the map, including those left free to movers.
            if (hashed) {
                if (claim)
                    ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
                else
                    ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
            }
        }
    }
}

// ---- CWGroundPatch ----

CWGroundPatch::CWGroundPatch() {
    depth = kGroundPatchDepth;
}

std::uint32_t CWGroundPatch::Init(tagObjCreateData* createData) {
    // The size is tested here as well because the record is read and changed before
    // CWAnimation::Init makes its own test.
    if (!createData || createData->size < kAnimRecordMinSize)
        return 1;
    auto* record = static_cast<tagAnimCreateData*>(createData);
    // Tile (0, 0) counts as not given and is taken from the pixels: (100, 40) gives (3, 1). This
    // comes before the base Init so that it works with the filled-in tile.
    if (record->x == 0 && record->y == 0) {
        record->x = static_cast<std::int16_t>(record->pixelX / 32);
        record->y = static_cast<std::int16_t>(record->pixelY / 32);
    }
    if (CWAnimation::Init(createData) != 0)
        return 1;
    // Clipping follows Init, which may have shifted the position by the hot spot. On a map of 64
    // cells last is 2047, so 2100 becomes 2047 and -5 becomes 0. With a map size of 0, last is -1
    // and the result is 0.
    const std::int32_t last = static_cast<std::int32_t>(GetMapSize()) * 32 - 1;
    auto clip = [last](std::int32_t value) {
        return static_cast<std::int16_t>(value < 0 ? 0 : (value > last ? (last < 0 ? 0 : last) : value));
    };
    SetPixelPosition(clip(pixelX), clip(pixelY));
    return 0;
}
