// The building's life on the map: creation and end, placement, the cells it
// occupies, construction, the overlay animation, fire, resistance and auras,
// the rally point, the fog memory, debris and the refund of unfinished work.
// The production queue lives in BuildingQueue.cpp, the information panel, the
// menus and the save record in BuildingPanel.cpp and BuildingSave.cpp.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingClasses.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::int16_t kBuildingDepth = 100;

constexpr std::uint32_t kBuildingFlags = 0x8028;
// The cell bits that keep a building off a cell: taken by another object,
// wall and gate bits, and the placement mask's own bits.
constexpr std::uint32_t kPlacementBlockBits = 0xC1200000;
// Placement test mode: accept a site the kingdom has not seen.
constexpr std::uint32_t kPlaceUnseenOk = 0x2;
// The construction picture for footprints without their own.
constexpr char kFallbackConstructionPicture[] = "build3x3";
constexpr char kFireSmall[] = "fire_small";
constexpr char kFireBig[] = "fire_big";
constexpr char kFireSound[] = "fire";
constexpr std::uint32_t kFireSoundDelay = 1;
constexpr std::uint32_t kFireSoundPeriod = 500;
// A finished building redraws this many pixels around its picture.
constexpr std::int16_t kBuiltRedrawMargin = 5;
constexpr std::uint32_t kNoticeBuildingDone = 2;
constexpr std::uint32_t kFramesPerSecondDefault = 10;
// An object that answers this query with something other than 0 takes no part in resistance: Init
// subscribes it to no tick, and RecalcResistance returns at once.
constexpr std::uint32_t kUnfinishedResistance = 10026;

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// Edges are inclusive: rectangles sharing a single row or column of tiles meet, so a right edge of
// 5 meets a left edge of 5 but not one of 6.
bool RectsMeet(const TShortRect& a, const TShortRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

TShortRect Grown(const TShortRect& rect, std::int32_t by) {
    return TShortRect{Short(rect.left - by), Short(rect.top - by), Short(rect.right + by),
                      Short(rect.bottom + by)};
}

CThreadManager* Manager() {
    return GetThreadManager();
}

} // namespace

// ---- Helpers of the module ----

CWBuilding* AsBuilding(CWVisualObject* object) {
    return dynamic_cast<CWBuilding*>(object);
}

const CWBuilding* AsBuilding(const CWVisualObject* object) {
    return dynamic_cast<const CWBuilding*>(object);
}

// Work not yet begun gives back the full cost, begun work half of the unfinished share, finished
// work nothing. With cost 400 and 25 of 100 points done, the share is 75 * 1000 / 200 = 375
// thousandths and the refund 150.
void ComputeBuildingRefund(const std::int32_t cost[4], std::uint32_t done, std::uint32_t needed,
                           std::uint32_t refund[4]) {
    for (int i = 0; i < 4; ++i)
        refund[i] = 0;
    // Also keeps a needed value of 0 away from the division below.
    if (needed == 0 || done >= needed)
        return;
    for (int i = 0; i < 4; ++i) {
        // A negative cost counts as 0 and so can't turn into a huge unsigned refund.
        const std::uint32_t amount = cost[i] > 0 ? static_cast<std::uint32_t>(cost[i]) : 0;
        if (done == 0) {
            refund[i] = amount;
            continue;
        }
        // Half of the unfinished share, in thousandths, kept to 16 bits.
        const std::uint64_t share =
            (static_cast<std::uint64_t>(needed - done) * 1000u) / (2u * static_cast<std::uint64_t>(needed));
        // Loses nothing: with at least one point done the share stays below 500.
        const auto f = static_cast<std::uint16_t>(share);
        refund[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(amount) * f / 1000u);
    }
}

// Gives 0 for no fire up to 3 for the worst. The percentage is rounded down before it is compared,
// so 101 of 200 counts as 50 and already burns at level 1; 35 percent gives level 2 and 15 percent
// level 3.
std::uint16_t GetFireLevel(std::uint16_t health, std::uint16_t maxHealth) {
    // A building without a maximum has nothing to burn.
    if (maxHealth == 0)
        return 0;
    const std::uint32_t p = static_cast<std::uint32_t>(health) * 100u / maxHealth;
    if (p >= 51)
        return 0;
    if (p >= 36)
        return 1;
    if (p >= 16)
        return 2;
    return 3;
}

// ---- Creation and end ----

CWBuilding::CWBuilding() {
    SetFlags(kBuildingFlags);
    // Buildings stand among the units and are drawn in the same band, back
    // to front by their place, so that a unit behind a building is hidden by
    // its roof and one in front of it is not.
    depth = kBuildingDepth;
    health = 1;
    // Zero means not yet known. Init takes the size from the picture then, but keeps one that a
    // derived class has set before.
    width = 0;
    length = 0;
}

CWBuilding::~CWBuilding() {
    // Done has normally freed the overlay already and cleared the pointer; this covers an object
    // deleted without it.
    delete overlay;
    overlay = nullptr;
}

// Settles the picture and size, runs the base class, and then, for a building on the map, enters
// it in everything Done later takes it out of: the kingdom's list, the reserved count, the AI and
// the resistance tick. Returns 0 on success.
std::uint32_t CWBuilding::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    raceDef = GetRaceDef(FindObjectDef(createData->classId, createData->owner), createData->race);
    if (!drawDef && raceDef)
        drawDef =
            raceDef->pictures[PIC_CURRENT] ? raceDef->pictures[PIC_CURRENT] : raceDef->pictures[PIC_BASE];
    // Without a picture there is no footprint to go by, so creation fails before the base class
    // has run.
    if (!drawDef)
        return 1;
    if (width == 0)
        width = drawDef->objWidth > 0 ? drawDef->objWidth : 1;
    if (length == 0)
        length = drawDef->objHeight > 0 ? drawDef->objHeight : 1;
    const std::uint32_t result = CWKingdomObject::Init(createData);
    if (result != 0)
        return result;
    // No race definition or no build time leaves 0 here, and IsBuilt is then true from the start.
    buildNeeded = raceDef && raceDef->buildTime > 0 ? static_cast<std::uint32_t>(raceDef->buildTime) : 0;
    // A building off the map, such as the ghost shown during placement, stops here. Done tests the
    // same flag and skips the matching clean-up.
    if (m_flags & kObjNotOnMap)
        return 0;

    // CWBuilding::SetConstructionPicture puts its own overlay in place of this one when it finds a
    // construction picture.
    SetOverlayImage(raceDef && raceDef->pictures[PIC_C] ? raceDef->pictures[PIC_C]->name : nullptr);
    if (kingdom != 0)
        AddKingdomObject(this, kingdom);
    // Counts this building as under construction. OnBuilt takes it back, or Done if the building
    // goes before it is finished.
    if (definition)
        ++definition->reserved;
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnBuildingEvent(*this, kAiEventBuildingPlaced);
    SetConstructionPicture();
    if (Query(kUnfinishedResistance, 0) == 0) {
        if (CTickSource* source = GetTickSource(kResistanceStepMs, 1)) {
            source->Subscribe(this, kMsgResistanceStep, 0, 0);
            // Remembered so that Done unsubscribes only a building that did subscribe.
            m_resistanceTicking = true;
        }
        // Picks up the auras of the finished buildings already standing around the site.
        RecalcResistance();
    }
    if (m_flags & kObjSightActive)
        seen = 1;
    return 0;
}

// Undoes Init. The steps need the handle, definition and kingdom still in place, so the base class
// comes last.
void CWBuilding::Done() {
    delete overlay;
    overlay = nullptr;
    if (!(m_flags & kObjNotOnMap)) {
        if (m_resistanceTicking) {
            if (CTickSource* source = FindTickSource(kResistanceStepMs, 1))
                source->Unsubscribe(this);
            m_resistanceTicking = false;
        }
        // The building leaves its kingdom's list before the check for defeated players, which
        // would otherwise still find it there.
        RemoveKingdomObject(this, 0);
        CheckDefeatedPlayers();
        GetViewServices().StopObjectSounds(m_handle);
        if (raceDef && raceDef->sounds[SND_DIE])
            PlayObjectSound(raceDef->sounds[SND_DIE], nullptr, 7, m_handle, 1, 0);
        if (definition) {
            // Takes back from the neighbours what this building's aura gave them; SpreadAura does
            // nothing for an unfinished one.
            SpreadAura(-1);
            if (!IsBuilt() && definition->reserved > 0)
                --definition->reserved;
            CAiServices& ai = GetAiServices();
            // Reported twice, a building would be taken out of the strength
            // of its area twice, and with it another building of its kingdom.
            if (ai.HasAiManager() && !m_aiToldDestroyed) {
                // The AI counts the building as gone while it hears of it.
                --definition->alive;
                ai.OnBuildingEvent(*this, kAiEventBuildingRemoved);
                ++definition->alive;
            }
        }
        for (int i = 0; i < kBuildingEffectSlots; ++i)
            DestroyEffect(i);
        DestroyRallyFlag();
        if (fireSoundOn) {
            // A message still waiting must not reach a building that has ended.
            if (CThreadManager* manager = Manager())
                manager->CancelMessage(this, kMsgFireSound);
            fireSoundOn = 0;
        }
        RefundUnfinished();
    }
    CWKingdomObject::Done();
}

// Called from Done, so an unfinished building brings its refund whatever ended it.
void CWBuilding::RefundUnfinished() {
    if (IsBuilt() || !raceDef)
        return;
    std::uint32_t refund[4];
    ComputeBuildingRefund(raceDef->cost, buildDone, buildNeeded, refund);
    if (CTreasury* treasury = GetKingdomTreasury(kingdom)) {
        treasury->AddAll(refund);
        GetViewServices().NotifyGameScreen(-1);
    }
}

// ---- Messages and events ----

std::uint32_t CWBuilding::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgProgramStep:
        return StepProduction(thread);
    case kMsgResistanceStep:
        return StepResistance();
    case kMsgOverlayFrame:
        if (!overlay)
            return 0;
        {
            const tagDrawDef* def = overlay->GetDrawDef();
            const int frames = def && def->cols > 0 ? def->cols : 1;
            // Called on both sides of the frame change, so that the old and the new frame's area
            // are redrawn.
            Invalidate(nullptr);
            // Steps through the columns of the current row and wraps round: with 8 columns, column
            // 7 is followed by 0.
            overlay->SetFrame((overlay->GetFrameColumn() + 1) % frames, overlay->GetFrameRow());
            Invalidate(nullptr);
        }
        return overlayPeriod;
    case kMsgFireSound:
        if (fireLevel == 0) {
            // Cleared so that UpdateFire can post the sound again if the building catches fire
            // later.
            fireSoundOn = 0;
            return 0;
        }
        PlayObjectSound(nullptr, kFireSound, 7, m_handle, 1, 0);
        return ScaleBySpeed(kFireSoundPeriod);
    default:
        return CWKingdomObject::OnMessage(thread);
    }
}

std::uintptr_t CWBuilding::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    switch (id) {
    // The point comes as signed 16-bit pixels and 32 pixels make a tile. For a building 3 tiles
    // wide, pixel 330 is tile 10, less 3 / 2 = 1, so it stands on tiles 9 to 11.
    case kEventPlaceAtPixel: {
        // The ghost is centred on the point.
        const auto x = Short(static_cast<std::int32_t>(static_cast<std::int16_t>(a)) / 32 - width / 2);
        const auto y = Short(static_cast<std::int32_t>(static_cast<std::int16_t>(b)) / 32 - length / 2);
        SetTilePosition(x, y, 0);
        return 0;
    }
    case kEventPlacementConfirmed:
        // Mode 0 demands an explored site. The building itself is not made here: the session is
        // asked to issue its creation, and the answer 1 says that it was.
        if (CanPlaceAt(tileX, tileY, 0)) {
            GetSessionServices().IssueCreateObject(GetClassId(), tileX, tileY);
            return 1;
        }
        return 0;
    default:
        return CWKingdomObject::OnEvent(id, a, b);
    }
}

std::uintptr_t CWBuilding::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryFillInfo:
        if (argument)
            FillInfo(reinterpret_cast<std::uint8_t*>(argument));
        return 0;
    case kQueryOrderCount: {
        auto* count = reinterpret_cast<TQueryOrderCount*>(argument);
        if (!count)
            return 0;
        const std::uint32_t n = CountQueued(count->order);
        // The record's field holds one byte and stops at 255, while the return value carries the
        // full count.
        count->count = static_cast<std::uint8_t>(n > 255 ? 255 : n);
        return n;
    }
    case kQueryNotLiving:
        return 1;
    case kQueryRepairable:
        return IsBuilt() ? 1 : 0;
    case kQueryMinimapDot:
        return GetBuildingMinimapDot(*this);
    case kQueryNotWorkingBuilding:
        return 0;
    default:
        return CWKingdomObject::Query(id, argument);
    }
}

// ---- Selection and the rally flag ----

void CWBuilding::SetFlags(std::uint32_t mask) {
    if ((mask & kObjSelected) && !(m_flags & kObjSelected) && kingdom == GetGameSettings().localKingdom &&
        rallyX >= 0 && rallyY >= 0)
        MakeRallyFlag();
    CWKingdomObject::SetFlags(mask);
}

void CWBuilding::ClearFlags(std::uint32_t mask) {
    // Also right when no flag is showing, since DestroyRallyFlag copes with a handle of 0.
    if (mask & kObjSelected)
        DestroyRallyFlag();
    CWKingdomObject::ClearFlags(mask);
}

void CWBuilding::MakeRallyFlag() {
    // Removes an earlier flag first; its handle would be overwritten below and the flag left on
    // the map.
    DestroyRallyFlag();
    tagAnimCreateData record{};
    CreateObjData(record, Short(rallyX * 32), Short(rallyY * 32), "gath_flag", kAnimationDefinitionRate,
                  kAnimationLoopsForever, 0, 0, 0, 0, 0, 0, 0);
    record.classId = kKindRallyFlag;
    record.owner = kingdom;
    if (CWVisualObject* flag = CreateObject(kKindRallyFlag, &record, 0))
        rallyFlag = flag->GetHandle();
}

void CWBuilding::DestroyRallyFlag() {
    CWVisualObject* flag = GetRallyFlag();
    // The handle is forgotten before the object goes, so nothing called during the destruction
    // finds the flag through this building.
    rallyFlag = 0;
    if (flag)
        DestroyObject(flag, 0);
}

CWVisualObject* CWBuilding::GetRallyFlag() const {
    return rallyFlag ? GetObjectByHandle(rallyFlag) : nullptr;
}

// Reads a click with a held key as a rally order: Control alone moves, Shift alone uses the
// default action, both together advance. With neither key, or on an unfinished building, the
// choice is left to others.
bool CWBuilding::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& actionId, std::uint16_t& target) {
    if (!IsBuilt())
        return false;
    CViewServices& view = GetViewServices();
    const bool first = view.IsKeyDown(kKeyControl);
    const bool second = view.IsKeyDown(kKeyShift);
    if (!first && !second)
        return false;
    actionId = first && second ? kProgSetRallyPointAdvance
                               : (second ? kProgSetRallyPointDefault : kProgSetRallyPoint);
    // The low 16 bits hold x and the high 16 bits y, both signed pixels.
    const auto x = Short(static_cast<std::int16_t>(pixelPoint & 0xFFFF) / 32);
    const auto y = Short(static_cast<std::int16_t>(pixelPoint >> 16) / 32);
    TShortRect own;
    GetTileRect(own);
    // A point on the building's own tiles names the building itself as target;
    // SetDefaultActionTarget clears the rally point for such a point.
    target = x >= own.left && x <= own.right && y >= own.top && y <= own.bottom ? m_handle : 0;
    return true;
}

void CWBuilding::GiveOrder(std::uint32_t pixelPoint, TObjectHandle target, std::uint16_t programKind) {
    const auto x = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto y = static_cast<std::int16_t>(pixelPoint >> 16);
    // Rally orders are settled on the spot and don't reach the base class; other kinds are handed
    // on unchanged.
    if (!SetDefaultActionTarget(x, y, programKind))
        CWKingdomObject::GiveOrder(pixelPoint, target, programKind);
}

// Returns false for an action that is no rally order, with nothing changed.
bool CWBuilding::SetDefaultActionTarget(std::int16_t x, std::int16_t y, std::uint16_t actionId) {
    std::uint32_t kind;
    switch (actionId) {
    case kProgSetRallyPoint:
        kind = kRallyMove;
        break;
    case kProgSetRallyPointDefault:
        kind = kRallyDefaultAction;
        break;
    case kProgSetRallyPointAdvance:
        kind = kRallyMoveAdvance;
        break;
    default:
        return false;
    }
    const auto cellX = Short(x / 32);
    const auto cellY = Short(y / 32);
    TShortRect own;
    GetTileRect(own);
    if (cellX >= own.left && cellX <= own.right && cellY >= own.top && cellY <= own.bottom) {
        // A rally point on the building itself means none, and -1 in both coordinates stands for
        // that.
        rallyX = -1;
        rallyY = -1;
    } else {
        rallyX = cellX;
        rallyY = cellY;
    }
    rallyKind = kind;
    // The flag is showing only while the building is selected, so it is rebuilt only then. An
    // unselected building shows the new point when SetFlags selects it.
    if (m_flags & kObjSelected) {
        DestroyRallyFlag();
        if (rallyX >= 0 && rallyY >= 0 && kingdom == GetGameSettings().localKingdom)
            MakeRallyFlag();
    }
    return true;
}

// ---- Drawing, cells and placement ----

void CWBuilding::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWKingdomObject::Draw(surface, viewX, viewY);
    if (!surface || !overlay || (m_flags & kObjNotOnMap))
        return;
    // Without a picture state or definition the hot spot counts as 0.
    const tagDrawDef* own = drawState ? drawState->GetDrawDef() : nullptr;
    const tagDrawDef* def = overlay->GetDrawDef();
    // The overlay's hot spot is its place in the picture: the picture's
    // corner shifted by the difference of the two hot spots.
    const std::int32_t x = pixelX + (def ? def->hotX : 0) - (own ? own->hotX : 0) - viewX;
    const std::int32_t y = pixelY + (def ? def->hotY : 0) - (own ? own->hotY : 0) - viewY;
    overlay->Draw(surface, x, y, -1, -1, 0, 0);
}

tagDrawDef* CWBuilding::GetCurrentDrawDef() const {
    // The building's own picture comes first, because during construction it differs from the one
    // the definition would give.
    if (drawDef)
        return drawDef;
    return CWKingdomObject::GetCurrentDrawDef();
}

// Marks the footprint in three places: the blocked cells, the object hash and the land analysis.
// Vacate clears the same three, so a new kind of mark has to be added to both.
void CWBuilding::Occupy() {
    CWKingdomObject::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    TShortRect rect;
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell&) {
            SetCellBlocked(TShortPoint{Short(x), Short(y)}, true);
            // A building without a handle is kept out of the hash, where 0 could not be told from
            // no object. Vacate makes the same test.
            if (m_handle != 0)
                ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
    if (CLandAnalysis* land = GetLandAnalysis())
        land->BlockRect(TLandRect{rect.left, rect.top, rect.right, rect.bottom});
}

void CWBuilding::Vacate() {
    CWKingdomObject::Vacate();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    TShortRect rect;
    // This must be the rectangle that Occupy marked. If the footprint changed in between, cells
    // outside the new one would stay blocked.
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell&) {
            SetCellBlocked(TShortPoint{Short(x), Short(y)}, false);
            if (m_handle != 0)
                ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
    if (CLandAnalysis* land = GetLandAnalysis())
        land->UnblockRect(TLandRect{rect.left, rect.top, rect.right, rect.bottom});
}

// Tests each cell of a w by h area with cellOk and stops at the first that fails. The explored
// result covers the whole area only when the function returns true; after false it tells about the
// cells reached so far.
bool CWBuilding::ScanFootprint(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t viewer,
                               const std::function<bool(std::int32_t, std::int32_t, std::uint32_t)>& cellOk,
                               bool& explored) {
    const std::int32_t size = GetMapSize();
    explored = false;
    for (std::int32_t cy = y; cy < y + h; ++cy) {
        for (std::int32_t cx = x; cx < x + w; ++cx) {
            // Any part of the footprint beyond the map's edge rules the site out.
            if (cx < 0 || cy < 0 || cx >= size || cy >= size)
                return false;
            const TMapCell* cell = GetMapCell(cx, cy);
            if (!cell || !cellOk(cx, cy, cell->word))
                return false;
            // Once a seen corner is found the search ends, and a viewer number of 32 or more never
            // counts as having explored anything.
            if (!explored && viewer < 32) {
                const auto player = static_cast<std::uint8_t>(viewer);
                // A tile counts as explored if any of its four corners is. For the last tile of a
                // row, cx + 1 equals the map size, so corners are numbered one further than tiles.
                explored = IsCornerExplored(cx, cy, player) || IsCornerExplored(cx + 1, cy, player) ||
                           IsCornerExplored(cx, cy + 1, player) || IsCornerExplored(cx + 1, cy + 1, player);
            }
        }
    }
    return true;
}

// A site fits if each cell is free of the blocking bits, lies on the layer the definition asks for
// and is no higher than the map's limit, unless the cell waives the height.
std::uint32_t CWBuilding::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    const std::uint32_t heightLimit = GetMapHeightLimit();
    const std::uint32_t wantedLayer = definition ? definition->terrain : layer;
    bool explored = false;
    const bool fits = ScanFootprint(
        x, y, width > 0 ? width : 1, length > 0 ? length : 1, GetGameSettings().localKingdom,
        [&](std::int32_t, std::int32_t, std::uint32_t word) {
            // The layer is a two-bit field and the height a five-bit one, so heights run from 0 to
            // 31.
            return !(word & kPlacementBlockBits) && ((word >> kCellLayerShift) & 3) == wantedLayer &&
                   (((word >> kCellHeightShift) & 0x1F) <= heightLimit || (word & kCellHeightWaived));
        },
        explored);
    if (!fits)
        return 0;
    // Being seen is judged for the local kingdom, and one explored tile of the footprint is
    // enough. The mode bit lets an unseen site pass.
    return (mode & kPlaceUnseenOk) || explored ? 1 : 0;
}

// Gives the middle tile: from tile 10, a width of 3 gives 11 and a width of 4 gives 12, the tile
// just right of the centre line.
void CWBuilding::GetPosition(std::int16_t& x, std::int16_t& y) const {
    x = Short(tileX + width / 2);
    y = Short(tileY + length / 2);
}

// ---- Construction ----

bool CWBuilding::IsBuilt() const {
    // Nothing else records the state, so changing buildDone or buildNeeded is enough to make a
    // building finished or unfinished.
    return buildDone >= buildNeeded;
}

// Looks for a picture by footprint, such as build3x2 for 3 by 2 tiles, and then for the general
// one. If neither exists, the present picture and overlay stay.
void CWBuilding::SetConstructionPicture() {
    char name[40];
    std::snprintf(name, sizeof name, "build%dx%d", static_cast<int>(width), static_cast<int>(length));
    tagDrawDef* picture = FindDrawDef(name);
    if (!picture)
        picture = FindDrawDef(kFallbackConstructionPicture);
    if (!picture)
        return;
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
    // Leaves room for the whole name, the two added characters and the closing zero.
    char overlayName[sizeof picture->name + 3];
    std::snprintf(overlayName, sizeof overlayName, "%s_c", picture->name);
    // If no overlay goes by that name, the building is left without one, since SetOverlayImage
    // drops the old one first.
    SetOverlayImage(overlayName);
}

// Returns whether the building is finished. Points given to a finished one change nothing, so
// OnBuilt isn't run a second time from here.
bool CWBuilding::AddBuildProgress(std::uint32_t points) {
    if (IsBuilt())
        return true;
    // Added in 64 bits and then capped, so that a very large number of points finishes the
    // building and does not wrap round to a small value.
    const std::uint64_t total = static_cast<std::uint64_t>(buildDone) + points;
    buildDone = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    if (buildDone < buildNeeded) {
        const tagDrawDef* picture = drawState ? drawState->GetDrawDef() : nullptr;
        const std::uint64_t frames = picture && picture->cols > 0 ? picture->cols : 1;
        // Progress picks the column: with 4 frames and 30 of 100 points, 4 * 30 / 100 gives frame
        // 1. As buildDone is below buildNeeded here, the result stays below the number of frames.
        const auto frame = static_cast<std::int32_t>(frames * buildDone / buildNeeded);
        if (drawState && frame != drawState->GetFrameColumn())
            SetFrame(frame, drawState->GetFrameRow());
        // Health follows the progress: with a maximum of 500, 30 of 100 points give 150. It is set
        // outright and not added to, so it replaces whatever value damage had left.
        health = static_cast<std::uint16_t>(static_cast<std::uint64_t>(maxHealth) * buildDone / buildNeeded);
    } else {
        // Drops any surplus points. It has to stand before OnBuilt, whose fire and aura steps act
        // only when IsBuilt is true.
        buildDone = buildNeeded;
        if (drawState)
            SetFrame(0, drawState->GetFrameRow());
        health = maxHealth;
        OnBuilt();
    }
    OnStateChanged(0);
    return IsBuilt();
}

// Turns the construction site into a working building: new picture, sight, overlay and housing,
// word to the AI and the player, and last the fire and aura, which an unfinished building does not
// have.
void CWBuilding::OnBuilt() {
    // Taken before the picture changes, so the redraw covers the construction picture as it stood.
    TShortRect rect;
    GetRect(rect);
    rect = Grown(rect, kBuiltRedrawMargin);
    GetViewServices().InvalidateScreenRect(rect);
    if (raceDef)
        sightRadius = raceDef->fogRange;
    // The cells are given up with the old picture in place and taken again with the new one.
    Vacate();
    if (tagDrawDef* picture = GetDrawDef(definition, race)) {
        drawDef = picture;
        SetDrawDef(picture, 255, 0, 0);
    }
    Occupy();
    if (drawState)
        SetFrame(0, drawState->GetFrameRow());
    if (m_flags & kObjSelected)
        Invalidate(nullptr);
    // Ends the count that Init began; the test keeps it from going below zero.
    if (definition && definition->reserved > 0)
        --definition->reserved;
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnBuildingEvent(*this, kAiEventBuildingFinished);
    if (kingdom != 0 && raceDef) {
        if (TKingdom* record = GetKingdom(kingdom)) {
            // Worked out in signed 32 bits, because popCount may be negative, and then held to the
            // 16-bit field: 65530 plus 10 is stored as 65535.
            const std::int32_t capacity =
                static_cast<std::int32_t>(record->housingCapacity) + raceDef->popCount;
            record->housingCapacity =
                static_cast<std::uint16_t>(capacity < 0 ? 0 : (capacity > 0xFFFF ? 0xFFFF : capacity));
        }
        GetViewServices().UpdatePopulationCounter(kingdom);
    }
    OnStateChanged(0);
    // Exchanges the construction overlay for the finished building's, or leaves none if the race
    // has no such picture.
    SetOverlayImage(raceDef && raceDef->pictures[PIC_C] ? raceDef->pictures[PIC_C]->name : nullptr);
    if (kingdom == GetGameSettings().localKingdom) {
        std::int16_t x;
        std::int16_t y;
        GetPosition(x, y);
        GetViewServices().NotifyEvent(kNoticeBuildingDone, x, y, m_handle);
    }
    UpdateFire();
    SpreadAura(+1);
}

void CWBuilding::SetOverlayImage(const char* name) {
    // The old animation's message goes first; otherwise it would go on beside the one
    // ScheduleOverlay posts for the new overlay, and the frames would run too fast.
    if (CThreadManager* manager = Manager())
        manager->CancelMessage(this, kMsgOverlayFrame);
    // The name is read only after this, so it must not point into memory that the old overlay
    // owns.
    delete overlay;
    overlay = nullptr;
    overlayPeriod = 0;
    tagDrawDef* def = name && name[0] ? FindDrawDef(name) : nullptr;
    if (!def)
        return;
    overlay = OpenDrawState(def);
    if (!overlay)
        return;
    overlay->SetFrame(0, 0);
    // The kingdom's colour is fixed at this moment, which is why ChangeKingdom sets the overlay
    // anew.
    overlay->SetDrawMode(IMAGE_MODE_NORMAL, 0, GetKingdomColourIndex());
    ScheduleOverlay();
}

void CWBuilding::ScheduleOverlay() {
    const tagDrawDef* def = overlay ? overlay->GetDrawDef() : nullptr;
    if (!def)
        return;
    // A picture with several columns but no rate runs at 10 frames a second, or 100 ms a frame. A
    // single picture without a rate gets no message and stands still.
    std::uint32_t rate = def->fps;
    if (rate == 0 && def->cols > 1)
        rate = kFramesPerSecondDefault;
    if (rate == 0)
        return;
    overlayPeriod = static_cast<std::uint16_t>(1000 / rate);
    // A rate above 1000 divides down to 0, and OnMessage would answer with that 0 as its next
    // delay, so the shortest period is 1 ms.
    if (overlayPeriod == 0)
        overlayPeriod = 1;
    if (CThreadManager* manager = Manager())
        manager->PostMessage(this, overlayPeriod, kMsgOverlayFrame, 0, 0);
}

// Has to run while the building still has its place, size and race, which the debris takes over.
void CWBuilding::LeaveDebris() {
    tagAnimCreateData record{};
    CreateObjData(record, Short(tileX * 32), Short(tileY * 32), "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    record.classId = kKindDebris;
    // Replaces the pixel position given above with the tile position.
    record.x = tileX;
    record.y = tileY;
    record.race = race;
    // The debris record holds the footprint in its first two words after
    // the base record, and an empty picture name after them.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    // Written byte by byte in little-endian order, so the layout does not depend on the machine.
    StoreLE16(bytes + 56, static_cast<std::uint16_t>(width));
    StoreLE16(bytes + 58, static_cast<std::uint16_t>(length));
    std::memset(bytes + 60, 0, 28);
    CreateObject(kKindDebris, &record, kCreateScenarioObject);
}

// ---- Damage, fire, end ----

std::uint32_t CWBuilding::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // Kept in a local because the base call can end this building, and its members must not be
    // read then.
    const TObjectHandle self = m_handle;
    const std::uint16_t before = health;
    const std::uint32_t alive = CWKingdomObject::TakeDamage(damageKind, amount, attacker);
    // The order of the tests matters: the first two establish that this object still exists before
    // its flags and health are read.
    if (alive && GetObjectByHandle(self) == this && !(m_flags & kObjDying) && health != before)
        UpdateFire();
    return alive;
}

void CWBuilding::UpdateFire() {
    // A building under construction does not burn, however low its health; OnBuilt calls again
    // once it is finished.
    if (!IsBuilt() || (m_flags & kObjDying))
        return;
    const std::uint16_t level = GetFireLevel(health, maxHealth);
    // Flames and sound change only when the level does, so small hits within one level cost
    // nothing.
    if (level == fireLevel)
        return;
    fireLevel = level;
    switch (level) {
    case 0:
        // Clears the fire slots alone; any further effect slots are left as they are.
        for (int i = 0; i < kFireEffectSlots; ++i)
            DestroyEffect(i);
        break;
    case 1:
        // SetFireEffect leaves a slot with a living effect alone, so flames already burning keep
        // their place when the level rises or falls.
        SetFireEffect(0, kFireSmall);
        DestroyEffect(1);
        DestroyEffect(2);
        break;
    case 2:
        SetFireEffect(0, kFireSmall);
        SetFireEffect(1, kFireSmall);
        DestroyEffect(2);
        break;
    default:
        SetFireEffect(0, kFireSmall);
        SetFireEffect(1, kFireSmall);
        SetFireEffect(2, kFireBig);
        break;
    }
    CThreadManager* manager = Manager();
    // The mark is set only if the message was really posted. From then on OnMessage repeats the
    // sound until the level is back at 0.
    if (level > 0 && !fireSoundOn) {
        if (manager && manager->PostMessage(this, kFireSoundDelay, kMsgFireSound, 0, 0))
            fireSoundOn = 1;
    } else if (level == 0 && fireSoundOn) {
        if (manager)
            manager->CancelMessage(this, kMsgFireSound);
        fireSoundOn = 0;
    }
}

void CWBuilding::SetFireEffect(int index, const char* name) {
    if (index < 0 || index >= kBuildingEffectSlots || GetEffect(index))
        return;
    // Keeps flames off the rim. At 3 tiles, or 96 pixels, they fall between 31 and 65; a single
    // tile leaves 15 to 17. For a building 3 wide and 1 high, the height of 32 leaves no room for
    // an inset of 31, so y takes the middle, 16.
    const std::int32_t inset = (width > 1 || length > 1) ? 31 : 15;
    const std::int32_t w = 32 * (width > 0 ? width : 1);
    const std::int32_t h = 32 * (length > 0 ? length : 1);
    // Looks only: the unsynchronised generator.
    const std::int32_t x = pixelX + (w - inset > inset ? GetLocalRandom(inset, w - inset) : w / 2);
    const std::int32_t y = pixelY + (h - inset > inset ? GetLocalRandom(inset, h - inset) : h / 2);
    tagAnimCreateData record{};
    // One step above the building's own depth, so that the flames are not hidden by its picture.
    CreateObjData(record, Short(x), Short(y), name, kAnimationDefinitionRate, kAnimationLoopsForever,
                  static_cast<WORD>(depth + 1), 0, 0, 0, 0, 0, 0);
    if (CWVisualObject* effect = CreateObject(kKindAnimation, &record, kCreateScenarioObject))
        effects[index] = effect->GetHandle();
}

CWVisualObject* CWBuilding::GetEffect(int index) const {
    if (index < 0 || index >= kBuildingEffectSlots || effects[index] == 0)
        return nullptr;
    // Looked up by handle each time, so an effect that has ended on its own reads as an empty slot
    // and can be filled again.
    return GetObjectByHandle(effects[index]);
}

void CWBuilding::DestroyEffect(int index) {
    if (index < 0 || index >= kBuildingEffectSlots)
        return;
    CWVisualObject* effect = GetEffect(index);
    // The slot is emptied before the object goes, as with the rally flag.
    effects[index] = 0;
    if (effect)
        DestroyObject(effect, 0);
}

void CWBuilding::DestroySelf(TObjectHandle killer) {
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager()) {
        ai.OnBuildingEvent(*this, kAiEventBuildingDestroyed);
        // Tells Done that the AI has already heard of the loss, so that it does not report the
        // building again.
        m_aiToldDestroyed = true;
    }
    LeaveDebris();
    CWKingdomObject::DestroySelf(killer);
}

// Returns 1 without doing anything if the kingdom is already the right one, and otherwise the base
// class's result.
std::uint32_t CWBuilding::ChangeKingdom(std::uint8_t newKingdom) {
    if (newKingdom == kingdom)
        return 1;
    // The queue stops before the building changes hands.
    tagOrderDef stop{};
    std::strncpy(stop.action, "Stop", sizeof stop.action - 1);
    UsePower(&stop);
    // The aura's size depends on who is allied with the owner, so it is withdrawn under the old
    // kingdom and given out again under the new one. Changing the kingdom in between without this
    // would leave neighbours with the wrong bonus.
    SpreadAura(-1);
    const std::uint32_t result = CWKingdomObject::ChangeKingdom(newKingdom);
    SpreadAura(+1);
    // The building's own target changes too, since its neighbours' auras treat it by its new
    // kingdom.
    RecalcResistance();
    // The picture's flags and banners take the new kingdom's colours; the
    // way it is drawn (plain, foreign, an effect's ramp) stays.
    if (drawState)
        drawState->SetDrawMode(drawState->GetDrawMode(), drawState->GetModeLevel(), GetKingdomColourIndex());
    if (overlay) {
        // Copied because SetOverlayImage deletes the overlay through which the name was reached.
        char name[sizeof overlay->GetDrawDef()->name];
        std::strncpy(name, overlay->GetDrawDef()->name, sizeof name - 1);
        name[sizeof name - 1] = '\0';
        SetOverlayImage(name);
    }
    if (m_flags & kObjSightActive)
        seen = 1;
    // Only now does the building count for its new kingdom, so a player who has lost the last one
    // can be found.
    CheckDefeatedPlayers();
    return result;
}

// ---- Fog memory ----

void CWBuilding::SetFogged(bool on) {
    CWKingdomObject::SetFogged(on);
    if (on)
        return;
    if (seen && !(fakeHandle && GetObjectByHandle(fakeHandle))) {
        if (CWVisualObject* fake = MakeFogGhost())
            fakeHandle = fake->GetHandle();
    }
    seen = 1;
    Invalidate(nullptr);
}

CWVisualObject* CWBuilding::MakeFogGhost() {
    return CreateFakeFor(*this, kKindFakeBuilding);
}

// ---- Resistance and auras ----

void CWBuilding::ResetResistanceTarget() {
    resistanceTarget = definition ? definition->resistance[0] : 0;
}

void CWBuilding::ResetAreaEffect() {
    ResetResistanceTarget();
}

std::uint8_t CWBuilding::HasAreaEffect() {
    return definition && definition->hasResistance ? 1 : 0;
}

// Held to the signed 16-bit range of the field. The target itself may go below zero;
// StepResistance deals with that.
void CWBuilding::AddResistanceTarget(std::int32_t amount) {
    const std::int32_t value = resistanceTarget + amount;
    resistanceTarget = Short(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

void CWBuilding::AddResistanceTarget(std::uintptr_t amount) {
    // A negative bonus travels as a large unsigned number; going back through the signed type of
    // the same width restores it, so -20 arrives as -20.
    AddResistanceTarget(static_cast<std::int32_t>(static_cast<std::intptr_t>(amount)));
}

void CWBuilding::ApplyAreaEffect(std::uintptr_t sign) {
    SpreadAura(static_cast<std::int32_t>(static_cast<std::intptr_t>(sign)));
}

// Adds this building's bonus to the targets of all buildings within reach for a sign of +1, and
// takes it away for -1. The two calls have to pair up with the same owner, alliances and place, or
// neighbours keep a remainder.
void CWBuilding::SpreadAura(std::int32_t sign) {
    if (!definition || !definition->hasResistance || !IsBuilt() || !GetGameSettings().gameRunning)
        return;
    TShortRect area;
    GetTileRect(area);
    // The reach is counted in tiles from the edges: a building on tiles 10 to 12 with a reach of 5
    // covers 5 to 17, and a neighbour that touches tile 17 is still included.
    area = Grown(area, definition->resistance[1]);
    for (std::uint32_t k = 0; k < kKingdomCount; ++k) {
        ObjList* buildings = GetKingdom(k) ? GetKingdomBuildings(k) : nullptr;
        if (!buildings)
            continue;
        // Buildings of allied kingdoms get the third resistance value, the rest the fourth.
        const std::int32_t bonus = TestDiplomacy(static_cast<std::uint8_t>(k), kingdom, kDiploAlly)
                                       ? definition->resistance[2]
                                       : definition->resistance[3];
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* other = buildings->First(it); other; other = buildings->Next(it)) {
            if (other == this || !(other->GetFlags() & kObjBuilding))
                continue;
            TShortRect rect;
            other->GetTileRect(rect);
            if (RectsMeet(area, rect))
                other->AddResistanceTarget(
                    static_cast<std::uintptr_t>(static_cast<std::intptr_t>(sign * bonus)));
        }
    }
}

// The counterpart of SpreadAura: starts again from the definition's base value and gathers the
// auras that reach this building. Needed when the building is new or has changed hands, as earlier
// calls of its neighbours don't cover that.
void CWBuilding::RecalcResistance() {
    if (Query(kUnfinishedResistance, 0) != 0)
        return;
    ResetResistanceTarget();
    TShortRect own;
    GetTileRect(own);
    for (std::uint32_t k = 1; k <= 8; ++k) {
        ObjList* buildings = GetKingdom(k) ? GetKingdomBuildings(k) : nullptr;
        if (!buildings)
            continue;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* object = buildings->First(it); object; object = buildings->Next(it)) {
            CWBuilding* other = AsBuilding(object);
            // Sites still under construction give no aura, just as SpreadAura gives out nothing
            // for them.
            if (!other || other == this || !other->definition || !other->definition->hasResistance ||
                !other->IsBuilt())
                continue;
            TShortRect area;
            other->GetTileRect(area);
            area = Grown(area, other->definition->resistance[1]);
            if (!RectsMeet(area, own))
                continue;
            AddResistanceTarget(TestDiplomacy(other->kingdom, kingdom, kDiploAlly)
                                    ? other->definition->resistance[2]
                                    : other->definition->resistance[3]);
        }
    }
}

// Moves capturePoints towards the target by one step per tick. Every path returns the same
// interval, so the tick goes on through construction and while the target is reached.
std::uint32_t CWBuilding::StepResistance() {
    if (!IsBuilt())
        return kResistanceStepMs;
    const std::int32_t current = capturePoints;
    const std::int32_t target = resistanceTarget;
    // A target below zero can't be reached, as the points stop at 0; being there counts as
    // arrived.
    if (current == target || (target < 0 && current <= 0))
        return kResistanceStepMs;
    std::int32_t next = current < target ? current + kResistanceStep : current - kResistanceStep;
    // The last step is cut short to land on the target. Otherwise the points would swing back and
    // forth around it.
    if ((current < target && next > target) || (current > target && next < target))
        next = target;
    if (next < 0)
        next = 0;
    capturePoints = static_cast<std::uint16_t>(next);
    OnStateChanged(0);
    return kResistanceStepMs;
}
