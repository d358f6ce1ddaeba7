// Ruins, debris and clouds, and the constructor of the map-feature kinds.
#include "game/buildings/MapFeatures.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IconDefs.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Fields.h"
#include "game/buildings/Weather.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Drives three kinds of map object by timed messages: Init reads the create record and posts the
// first message, and OnMessage does one step and answers with the wait before the next. A ruin
// keeps its owner until units of one other kingdom alone stand on it, debris advances frame by
// frame to its end, and a cloud moves by a fixed drift until its lifetime check finds it away from
// the view. A preview, flagged kObjNotOnMap, gets no messages and is left out of the ruin's cell
// hash and the cloud count.
constexpr std::uint32_t kRuinFlags = 0x8020;
constexpr std::size_t kRuinNameOffset = 56;
constexpr std::size_t kRuinNameSize = 32;
constexpr std::uint32_t kScoreRuinHeld = 6;
// Kingdoms 1 to 8 can claim a ruin and score from it; 0 means that nobody owns it.
constexpr std::uint8_t kLastPlayerKingdom = 8;
constexpr std::uint8_t kFirstNoColourKingdom = 9;
constexpr std::uint32_t kObjCountsOnRuin = 0x10000;

constexpr std::size_t kDebrisWidthOffset = 56;
constexpr std::size_t kDebrisHeightOffset = 58;
constexpr std::size_t kDebrisNameOffset = 60;
constexpr std::size_t kDebrisNameSize = 32;
constexpr std::size_t kDebrisStaysOffset = 92;
constexpr char kDebrisFallback[] = "debris3x3";

constexpr std::int16_t kCloudDepth = 400;
constexpr std::size_t kCloudLifetimeOffset = 56;
constexpr std::size_t kCloudDxOffset = 58;
constexpr std::size_t kCloudDyOffset = 60;
constexpr std::int32_t kCloudViewMargin = 8;
constexpr std::int32_t kCloudShadowMode = 2;
constexpr std::int32_t kCloudShadowLevel = 100;
constexpr std::int32_t kCloudShadowX = 50;
constexpr std::int32_t kCloudShadowY = 88;
constexpr std::int32_t kCloudClip = 32000; // no clipping within the frame

CThreadManager* Manager() {
    return GetThreadManager();
}

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// Brings a cell number into 0 to size - 1: on a map of 128 cells, -3 gives 0 and 130 gives 127.
// The size test keeps a map of size 0 from answering -1.
std::int16_t ClampCell(std::int32_t cell) {
    const std::int32_t size = GetMapSize();
    if (cell < 0 || size <= 0)
        return 0;
    return Short(cell >= size ? size - 1 : cell);
}

} // namespace

// The constructors take no record, so the object is still blank until its Init has run. Both
// deposit kinds share one class.
CWVisualObject* ConstructMapFeature(std::uint16_t kind) {
    switch (kind) {
    case kKindFarm:
        return new (std::nothrow) CWFarm();
    case kKindField:
        return new (std::nothrow) CWField();
    case kKindResGold:
    case kKindResStone:
        return new (std::nothrow) CWRes();
    case kKindRuin:
        return new (std::nothrow) CWRuin();
    case kKindDebris:
        return new (std::nothrow) CWDebris();
    case kClassCloud:
        return new (std::nothrow) CWCloud();
    default:
        return nullptr;
    }
}

// ---- Ruin ----

CWRuin::CWRuin() {
    SetFlags(kRuinFlags);
}

std::uint32_t CWRuin::Init(tagObjCreateData* createData) {
    // The name ends at byte 88 (56 + 32); a shorter record would be read past its end.
    if (!createData || createData->size < kRuinNameOffset + kRuinNameSize)
        return 1;
    // One byte more than the field, so a name that fills all 32 bytes still ends in a zero.
    char name[kRuinNameSize + 1] = {};
    std::memcpy(name, reinterpret_cast<const std::uint8_t*>(createData) + kRuinNameOffset, kRuinNameSize);
    tagDrawDef* picture = name[0] ? FindDrawDef(name) : nullptr;
    if (!picture)
        return 1;
    // Set before the building's Init, so that it already finds the named picture, and again after
    // it, so that the ruin ends with this picture whatever Init left there.
    drawDef = picture;
    const std::uint32_t result = CWBuilding::Init(createData);
    if (result != 0)
        return result;
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
    // The first claim check comes one period after creation; OnMessage keeps it going by answering
    // the same period.
    if (!(m_flags & kObjNotOnMap))
        if (CThreadManager* manager = Manager())
            manager->PostMessage(this, kRuinClaimPeriodMs, kMsgRuinClaim, 0, 0);
    mannaValue = picture->ruinPoints;
    return 0;
}

// Walks the units in the rectangle and remembers the first kingdom that counts; a second one
// settles the answer as 0. Units of kingdoms 2, 2 and 5 give 0, while 2, 2 and a unit that does
// not count give 2.
std::uint8_t FindSoleKingdomInRect(const TShortRect& rect,
                                   bool (*counts)(const CWVisualObject& unit, std::uint8_t kingdom)) {
    ObjList* found = CollectObjectsInRectByCells(rect, FilterFlagsAny, kObjUnit, 0);
    if (!found)
        return 0;
    std::uint8_t sole = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* unit = found->First(it); unit; unit = found->Next(it)) {
        const std::uint8_t k = unit->kingdom;
        // The range is tested first, so the callback is asked only about kingdoms 1 to 8.
        if (k < 1 || k > kLastPlayerKingdom || !counts(*unit, k))
            continue;
        if (sole == 0) {
            sole = k;
        } else if (sole != k) {
            // Leaves by break and not by return, because the list has to be deleted below.
            sole = 0;
            break;
        }
    }
    delete found;
    return sole;
}

std::uint8_t CWRuin::FindClaimant() {
    TShortRect rect;
    GetTileRect(rect);
    // The lambda captures nothing, which lets it convert to the plain function pointer that the
    // parameter asks for.
    return FindSoleKingdomInRect(rect, [](const CWVisualObject& unit, std::uint8_t k) {
        return (unit.GetFlags() & kObjCountsOnRuin) && GetKingdom(k);
    });
}

std::uint32_t CWRuin::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgRuinClaim)
        return CWBuilding::OnMessage(thread);
    // Scored before the claim is looked at, so the old owner is still paid for the period in which
    // it loses the ruin, and the new one earns from the next check on.
    if (kingdom >= 1 && kingdom <= kLastPlayerKingdom)
        AddPlayerScore(kingdom, kScoreRuinHeld, mannaValue);
    const std::uint8_t claimant = FindClaimant();
    // A claimant of 0 changes nothing: the owner keeps the ruin after its units leave, and also
    // while two kingdoms stand on it together.
    if (claimant != 0 && claimant != kingdom)
        ChangeKingdom(claimant);
    return kRuinClaimPeriodMs;
}

std::uintptr_t CWRuin::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return CWBuilding::Query(id, argument);
    if (!argument)
        return 0;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    // Cleared first, so that only the fields written here are filled in the caller's block.
    info.Clear();
    info.SetIcon(GetIcon());
    info.SetName(0, GetDisplayName());
    info.SetName(1, GetOwnerName());
    info.SetValuef(0, "mannaicon", "%d", static_cast<int>(mannaValue));
    return 0;
}

tagIconDef* CWRuin::GetIcon() const {
    return FindIconDef("ruins");
}

// The object must leave the old kingdom's lists while `kingdom` still names it, and joins the new
// lists once the field is changed. Passing the present kingdom takes it out and adds it again. An
// index outside the kingdom table is refused before anything is touched.
std::uint32_t CWRuin::ChangeKingdom(std::uint8_t newKingdom) {
    if (newKingdom >= kKingdomCount)
        return 1;
    if (kingdom != 0)
        RemoveKingdomObject(this, kingdom);
    kingdom = newKingdom;
    if (newKingdom != 0)
        AddKingdomObject(this, newKingdom);
    if (drawDef) {
        // The picture is set again first and the colour laid on it afterwards. By then `kingdom`
        // already holds the new owner, and kingdoms from 9 up keep the plain picture.
        SetDrawDef(drawDef, 255, 0, 0);
        if (drawState && newKingdom < kFirstNoColourKingdom)
            drawState->SetDrawMode(IMAGE_MODE_NORMAL, 0, GetKingdomColourIndex());
    }
    Invalidate(nullptr);
    return 0;
}

// Enters the ruin's handle in the object hash for the cells of its tile rectangle, on top of what
// the root class does. Nothing is entered for a preview, for a ruin inside another object, or
// before it has a handle.
void CWRuin::Occupy() {
    CWVisualObject::Occupy();
    if ((m_flags & (kObjNotOnMap | kObjInside)) || m_handle == 0)
        return;
    TShortRect rect;
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell&) {
            ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
}

// Mirrors Occupy with the same conditions and the same rectangle. The ruin's flags, handle and
// position must therefore not change between the two calls, or handles would stay behind in the
// hash.
void CWRuin::Vacate() {
    CWVisualObject::Vacate();
    if ((m_flags & (kObjNotOnMap | kObjInside)) || m_handle == 0)
        return;
    TShortRect rect;
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell&) {
            ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
}

std::uint32_t CWRuin::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    // Needs the picture that the base Load has restored; without one the ruin is worth 0.
    mannaValue = drawDef ? drawDef->ruinPoints : 0;
    return 0;
}

// ---- Debris ----

CWDebris::CWDebris() {
    depth = 1;
    SetFlags(kObjDying);
}

std::uint32_t CWDebris::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kDebrisRecordMinSize)
        return 1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(createData);
    const std::uint16_t w = LoadLE16(bytes + kDebrisWidthOffset);
    const std::uint16_t h = LoadLE16(bytes + kDebrisHeightOffset);
    // A larger size is cut to 6 and not refused, so a record of 9 by 4 gives 6 by 4.
    debrisWidth = w > kDebrisMaxSize ? kDebrisMaxSize : w;
    debrisHeight = h > kDebrisMaxSize ? kDebrisMaxSize : h;
    stays = LoadLE32(bytes + kDebrisStaysOffset);
    char name[kDebrisNameSize + 1] = {};
    std::memcpy(name, bytes + kDebrisNameOffset, kDebrisNameSize);
    // A name that is given but unknown fails the Init; the size-based picture and the fallback
    // serve only an empty name. A size of 2 by 3 looks for "debris2x3" first.
    if (name[0]) {
        m_picture = FindDrawDef(name);
    } else {
        char sized[24];
        std::snprintf(sized, sizeof sized, "debris%dx%d", static_cast<int>(debrisWidth),
                      static_cast<int>(debrisHeight));
        m_picture = FindDrawDef(sized);
        if (!m_picture)
            m_picture = FindDrawDef(kDebrisFallback);
    }
    if (!m_picture)
        return 1;
    // The picture is chosen before the root's Init, so that GetCurrentDrawDef already answers with
    // it if it is asked during that call.
    const std::uint32_t result = CWVisualObject::Init(createData);
    if (result != 0)
        return result;
    depth = 1;
    if (drawState)
        SetFrame(0, drawState->GetFrameRow());
    if (!(m_flags & kObjNotOnMap))
        if (CThreadManager* manager = Manager())
            manager->PostMessage(this, kDebrisStepMs, kMsgDebrisStep, 0, 0);
    return 0;
}

// The debris's own picture goes before the root's choice, which serves while m_picture is still
// null.
tagDrawDef* CWDebris::GetCurrentDrawDef() const {
    if (m_picture)
        return m_picture;
    return CWVisualObject::GetCurrentDrawDef();
}

std::uint32_t CWDebris::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgDebrisStep)
        return CWVisualObject::OnMessage(thread);
    if (!drawState)
        return 0;
    const tagDrawDef* picture = drawState->GetDrawDef();
    // A picture without columns counts as one frame, which also keeps the remainder below from
    // dividing by zero.
    const std::int32_t frames = picture && picture->cols > 0 ? picture->cols : 1;
    // With 4 columns the steps show 1, 2 and 3, and the next one wraps to 0, which marks the end.
    // With a single column the first step already ends it.
    const std::int32_t next = (drawState->GetFrameColumn() + 1) % frames;
    if (next != 0) {
        SetFrame(next, drawState->GetFrameRow());
        return kDebrisStepMs;
    }
    // Column 0 is never shown again: debris that stays is held on the last column, and the answer
    // 0 asks for no further step.
    if (stays) {
        SetFrame(frames - 1, drawState->GetFrameRow());
        return 0;
    }
    // The last act of the debris: nothing of it is touched afterwards.
    DestroyObject(this);
    return 0;
}

void CWDebris::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (m_flags & kObjFogged)
        return;
    CWVisualObject::Draw(surface, viewX, viewY);
}

std::uint32_t CWDebris::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, debrisWidth);
    WriteSaveU16(writer, debrisHeight);
    WriteSaveU32(writer, stays);
    return 0;
}

std::uint32_t CWDebris::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint16_t w = ReadSaveU16(reader);
    const std::uint16_t h = ReadSaveU16(reader);
    const std::uint32_t savedStays = ReadSaveU32(reader);
    // Unlike Init, a size above 6 is taken as a bad record here and not cut. The fields are
    // written only after this test, so a refused record leaves them as they were.
    if (reader.Failed() || w > kDebrisMaxSize || h > kDebrisMaxSize)
        return 1;
    debrisWidth = w;
    debrisHeight = h;
    stays = savedStays;
    // The picture is not in the debris's own part of the record, so it is taken from the draw
    // state that the root's Load restored.
    m_picture = drawState ? drawState->GetDrawDef() : nullptr;
    return 0;
}

// ---- Cloud ----

CWCloud::CWCloud() {
    depth = kCloudDepth;
}

std::uint32_t CWCloud::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kCloudRecordMinSize)
        return 1;
    const std::uint32_t result = CWVisualObject::Init(createData);
    if (result != 0)
        return result;
    depth = kCloudDepth;
    // A preview stops here with no drift, lifetime or messages. It is not counted either, so Done
    // will not lower the count for it.
    if (m_flags & kObjNotOnMap)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(createData);
    lifetime = LoadLE16(bytes + kCloudLifetimeOffset);
    dx = static_cast<std::int16_t>(LoadLE16(bytes + kCloudDxOffset));
    dy = static_cast<std::int16_t>(LoadLE16(bytes + kCloudDyOffset));
    // Looks only: the local random sequence.
    if (drawState) {
        const tagDrawDef* picture = drawState->GetDrawDef();
        const std::int32_t frames = picture && picture->cols > 0 ? picture->cols : 1;
        // Columns run from 0 to frames - 1. The shadow gets the same column as the cloud, so that
        // the two shapes match.
        const std::int32_t frame = GetLocalRandom(0, frames - 1);
        SetFrame(frame, drawState->GetFrameRow());
        if (secondDrawState) {
            secondDrawState->SetDrawMode(kCloudShadowMode, kCloudShadowLevel, 0);
            secondDrawState->SetFrame(frame, secondDrawState->GetFrameRow());
        }
    }
    RaiseWeatherCloudCount();
    // Remembers that this cloud raised the count, so that Done lowers it just once.
    m_counted = true;
    // Two separate messages run side by side: one waits out the lifetime, the other repeats the
    // drift.
    if (CThreadManager* manager = Manager()) {
        manager->PostMessage(this, lifetime, kMsgCloudLifetime, 0, 0);
        manager->PostMessage(this, kCloudFirstDriftMs, kMsgCloudDrift, 0, 0);
    }
    return 0;
}

void CWCloud::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    // Without a shadow picture, or for a preview, the root's drawing is enough.
    if (!surface || !drawState || (m_flags & kObjNotOnMap) || !secondDrawState) {
        CWVisualObject::Draw(surface, viewX, viewY);
        return;
    }
    const tagDrawDef* shadow = secondDrawState->GetDrawDef();
    // The shadow is drawn first so that the cloud covers it. Each picture is shifted by its own
    // hot spot: with pixelX 1000, viewX 800 and hotX 20 for both, the cloud starts at 180 and the
    // shadow at 230.
    secondDrawState->Draw(surface, pixelX + kCloudShadowX - (shadow ? shadow->hotX : 0) - viewX,
                          pixelY + kCloudShadowY - (shadow ? shadow->hotY : 0) - viewY, kCloudClip,
                          kCloudClip, 0, 0);
    const tagDrawDef* body = drawState->GetDrawDef();
    drawState->Draw(surface, pixelX - (body ? body->hotX : 0) - viewX,
                    pixelY - (body ? body->hotY : 0) - viewY, kCloudClip, kCloudClip, 0, 0);
}

// The sums are made in 32 bits and held at 32767, since a wrapped edge would turn negative: 32740
// + 50 gives 32767.
void CWCloud::GetRect(TShortRect& rect) {
    CWVisualObject::GetRect(rect);
    rect.right = static_cast<std::int16_t>(std::min<std::int32_t>(rect.right + kCloudShadowX, INT16_MAX));
    rect.bottom = static_cast<std::int16_t>(std::min<std::int32_t>(rect.bottom + kCloudShadowY, INT16_MAX));
}

void CWCloud::Done() {
    // The flag is cleared along with the count, so a second Done cannot lower it again.
    if (m_counted) {
        LowerWeatherCloudCount();
        m_counted = false;
    }
    CWVisualObject::Done();
}

// The cell is changed only when the new pixel point falls in another one: from x 62 with dx 2 the
// cloud reaches 64 and goes from cell 1 to cell 2. The exact pixel position is written last, so
// that it stands whatever the cell move does to it.
void CWCloud::Drift() {
    const auto x = Short(pixelX + dx);
    const auto y = Short(pixelY + dy);
    const std::int32_t cellX = x / 32;
    const std::int32_t cellY = y / 32;
    if (cellX != tileX || cellY != tileY)
        SetTilePosition(ClampCell(cellX), ClampCell(cellY), 1);
    SetPixelPosition(x, y);
}

std::uint32_t CWCloud::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgCloudDrift:
        Drift();
        return kCloudDriftMs;
    case kMsgCloudLifetime: {
        TMainViewPlace place;
        // The cloud is kept while its cell lies within 8 cells of the visible ones, so that it
        // does not vanish before the player's eyes. With columns 20 to 40 visible, columns 12 to
        // 48 keep it.
        if (GetViewServices().GetMainViewPlace(place)) {
            const TShortRect& cells = place.visibleCells;
            if (tileX >= cells.left - kCloudViewMargin && tileX <= cells.right + kCloudViewMargin &&
                tileY >= cells.top - kCloudViewMargin && tileY <= cells.bottom + kCloudViewMargin)
                return kCloudLifetimeRetryMs;
        }
        // The last act of the cloud: nothing of it is touched afterwards.
        DestroyObject(this);
        return 0;
    }
    default:
        return CWVisualObject::OnMessage(thread);
    }
}

std::uintptr_t CWCloud::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (!(m_flags & kObjNotOnMap))
        return CWVisualObject::OnEvent(id, a, b);
    const tagDrawDef* picture = drawState ? drawState->GetDrawDef() : nullptr;
    // Half the picture in cells of 32 pixels, to centre the preview on the point: a width of 256
    // gives 4, and a pointer at x 640 puts the left cell at 20 - 4 = 16.
    const std::int32_t halfW = picture ? picture->width / 64 : 0;
    const std::int32_t halfH = picture ? picture->height / 64 : 0;
    switch (id) {
    case kEventPlaceAtPixel:
        tileX = ClampCell(static_cast<std::int16_t>(a) / 32 - halfW);
        tileY = ClampCell(static_cast<std::int16_t>(b) / 32 - halfH);
        return 0;
    case kEventPlacementConfirmed: {
        // The preview itself stays as it is; a new cloud is made from a record at the preview's
        // cell, and the answer is 1 when that worked.
        tagCloudCreateData record{};
        MakeCloudData(record, tileX, tileY, static_cast<std::uint16_t>(kCloudToolLifetime),
                      static_cast<std::int16_t>(GetLocalRandom(-2, 2)),
                      static_cast<std::int16_t>(GetLocalRandom(-2, 2)));
        return CreateObject(kClassCloud, &record, kCreateNoCost) ? 1 : 0;
    }
    default:
        return CWVisualObject::OnEvent(id, a, b);
    }
}

std::uint32_t CWCloud::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, static_cast<std::uint16_t>(dx));
    WriteSaveU16(writer, static_cast<std::uint16_t>(dy));
    WriteSaveU16(writer, lifetime);
    return 0;
}

std::uint32_t CWCloud::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const auto savedDx = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedDy = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint16_t savedLifetime = ReadSaveU16(reader);
    // Tested before the fields are written, so a short record leaves the drift and lifetime
    // unchanged.
    if (reader.Failed())
        return 1;
    dx = savedDx;
    dy = savedDy;
    lifetime = savedLifetime;
    // The weather's saved count includes the cloud.
    m_counted = !(m_flags & kObjNotOnMap);
    return 0;
}
