// The bridge: laid over water, horizontal or vertical. Its cells are open to
// ground movers; while it is built every cell is closed, and once finished
// only its two long edges are, so that units cross it lengthwise. It joins
// the land regions at its two ends for the land analysis.
#include "game/buildings/BuildingClasses.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"

#include <new>

namespace {

constexpr std::uint32_t kRecordKeepState = 0x4;
constexpr std::uint32_t kPlaceUnseenOk = 0x2;
constexpr std::uint32_t kBridgePlacementBlockBits = 0xC1200000;
constexpr std::uint32_t kEventKeyDown = 513;
constexpr std::uint32_t kEventKeyUp = 514;
constexpr std::uintptr_t kKeyAlt = 18;
constexpr std::uint32_t kVertical = 1;

const char* FinishedName(std::uint32_t orientation) {
    return orientation == kVertical ? "bridge_vert" : "bridge_horz";
}

const char* BuildName(std::uint32_t orientation) {
    return orientation == kVertical ? "bridge_vert_build" : "bridge_horz_build";
}

} // namespace

CWBridge::CWBridge() {
    // Lies on the water under everything that crosses it.
    depth = 0;
}

CWBridge::~CWBridge() {
    delete piece;
    piece = nullptr;
}

// An unknown name leaves picture and size as they were. The map cells are not touched here, so a
// bridge on the map has to be vacated before the call, with its old size, and occupied again after
// it.
void CWBridge::TakePicture(const char* name) {
    tagDrawDef* picture = FindDrawDef(name);
    if (!picture)
        return;
    width = picture->objWidth > 0 ? picture->objWidth : 1;
    length = picture->objHeight > 0 ? picture->objHeight : 1;
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
}

void CWBridge::SetFinishedPicture() {
    TakePicture(FinishedName(orientation));
}

void CWBridge::SetConstructionPicture() {
    // Vacate works on the current footprint, so it has to run before TakePicture may change width
    // and length.
    Vacate();
    TakePicture(BuildName(orientation));
    Occupy();
}

std::uint32_t CWBridge::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    // A bridge belongs to no kingdom: the record's kingdom byte is cleared
    // while the building reads it, and given back after.
    const std::uint8_t owner = createData->owner;
    // With this flag set, the record's kingdom and orientation are left alone, and the bridge
    // keeps the orientation it already has.
    if (!(createData->flags & kRecordKeepState)) {
        createData->owner = 0;
        if (createData->size >= sizeof(tagBridgeCreateData))
            orientation = static_cast<const tagBridgeCreateData*>(createData)->vertical != 0 ? kVertical : 0;
    }
    // The footprint of the orientation from the start.
    if (tagDrawDef* picture = FindDrawDef(FinishedName(orientation))) {
        // CWBuilding::Init fills in a picture or a size only where none is set yet, so what is set
        // here carries through it.
        drawDef = picture;
        width = picture->objWidth > 0 ? picture->objWidth : 1;
        length = picture->objHeight > 0 ? picture->objHeight : 1;
    }
    const std::uint32_t result = CWBuilding::Init(createData);
    // Given back before the result is looked at, so that the caller's record is whole after a
    // failure too.
    createData->owner = owner;
    if (result != 0)
        return 1;
    if (m_flags & kObjNotOnMap)
        return 0;
    // Holds for a bridge that needs no build time, among others. The cells were taken with another
    // picture and are taken again with the finished one.
    if (IsBuilt()) {
        Vacate();
        SetFinishedPicture();
        Occupy();
    }
    // Only the horizontal bridge has this second picture, which Draw lays over the first. A piece
    // that is already there is kept.
    if (orientation != kVertical && !piece)
        piece = OpenDrawState(FindDrawDef("bridge_horz1"));
    Invalidate(nullptr);
    return 0;
}

void CWBridge::Done() {
    if (CLandAnalysis* land = GetLandAnalysis())
        land->RemoveBridge(this);
    // Cleared as well as deleted, because the destructor deletes piece again.
    delete piece;
    piece = nullptr;
    CWBuilding::Done();
}

// While a bridge is being placed, holding Alt turns it vertical and letting go turns it back to
// horizontal.
std::uintptr_t CWBridge::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if ((id == kEventKeyDown || id == kEventKeyUp) && a == kKeyAlt) {
        const std::uint32_t wanted = id == kEventKeyDown ? kVertical : 0;
        // A repeated key-down asks for the orientation already shown and must not move the ghost.
        if (wanted == orientation)
            return 0;
        // The ghost turns about its centre.
        const auto centreX = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(pixelX + width * 16));
        // Measured with the old size, before the picture changes; 16 is half a 32-pixel tile. A
        // ghost 4 tiles wide at pixel 320 has its centre at 384; turned to a width of 2, the base
        // class puts it at tile 384 / 32 - 1 = 11.
        const auto centreY = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(pixelY + length * 16));
        // Called before the turn for the area being left and again afterwards for the new one.
        Invalidate(nullptr);
        orientation = wanted;
        SetFinishedPicture();
        CWBuilding::OnEvent(kEventPlaceAtPixel, centreX, centreY);
        Invalidate(nullptr);
        return 0;
    }
    return CWBuilding::OnEvent(id, a, b);
}

// Returns a new record that the bridge keeps no pointer to, or null when memory runs out.
tagObjCreateData* CWBridge::MakeCreateData() {
    auto* record = new (std::nothrow) tagBridgeCreateData();
    if (!record)
        return nullptr;
    CreateObjData(*record, tileX, tileY, orientation == kVertical ? 1 : 0, kingdom, 0);
    // Init reads the orientation only from a record at least this large.
    record->size = sizeof(tagBridgeCreateData);
    return record;
}

void CWBridge::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWBuilding::Draw(surface, viewX, viewY);
    if (!surface || !piece || !IsBuilt() || orientation == kVertical || (m_flags & kObjNotOnMap))
        return;
    const tagDrawDef* own = drawState ? drawState->GetDrawDef() : nullptr;
    const tagDrawDef* def = piece->GetDrawDef();
    // The main picture's hot spot cancels out when the piece has a definition: with pixelX 320,
    // hot spots 10 and 4 and no scrolling, x is 320 - 10 - (4 - 10) = 316, which is pixelX less
    // the piece's own hot spot. Without a definition the main picture's hot spot counts.
    const std::int32_t x =
        pixelX - (own ? own->hotX : 0) - (def ? def->hotX - (own ? own->hotX : 0) : 0) - viewX;
    const std::int32_t y =
        pixelY - (own ? own->hotY : 0) - (def ? def->hotY - (own ? own->hotY : 0) : 0) - viewY;
    piece->Draw(surface, x, y, -1, -1, 0, 0);
}

void CWBridge::Occupy() {
    // Calls the class above CWBuilding on purpose: CWBuilding::Occupy would block the cells and
    // the land under the bridge.
    CWKingdomObject::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    TShortRect rect;
    GetTileRect(rect);
    // With top 5 and bottom 7, a finished horizontal bridge closes rows 5 and 7 and leaves row 6
    // free. A bridge only two tiles across would be all edge and could not be crossed.
    const bool built = IsBuilt();
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [&](std::int32_t x, std::int32_t y, TMapCell& cell) {
            cell.word |= kCellGroundOpen;
            if (!built)
                cell.word |= kCellClosed;
            // A finished bridge is closed along its two long
            // edges only.
            else if (orientation == kVertical ? (x == rect.left || x == rect.right)
                                              : (y == rect.top || y == rect.bottom))
                cell.word |= kCellClosed;
            if (m_handle != 0)
                ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
    // Runs once all cell bits of the rectangle are set, so the path areas are worked out from the
    // final state.
    UpdatePathAreas(rect);
}

void CWBridge::Vacate() {
    if (!(m_flags & (kObjNotOnMap | kObjInside))) {
        TShortRect rect;
        GetTileRect(rect);
        ForEachMapCellIn(rect.left, rect.top, rect.right, rect.bottom,
                         [&](std::int32_t x, std::int32_t y, TMapCell& cell) {
                             // Both bits go from every cell, whatever Occupy had set, so this also
                             // works in OnBuilt, where IsBuilt has changed since the cells were
                             // taken.
                             cell.word &= ~(kCellGroundOpen | kCellClosed);
                             if (m_handle != 0)
                                 ObjectHash_Remove(static_cast<std::uint16_t>(x),
                                                   static_cast<std::uint16_t>(y), m_handle);
                         });
        UpdatePathAreas(rect);
    }
    CWKingdomObject::Vacate();
}

void CWBridge::OnBuilt() {
    CWBuilding::OnBuilt();
    if (m_flags & kObjNotOnMap)
        return;
    // The base class has just taken the cells with the picture of the definition and race. They
    // are given up and taken again with the picture and size of the bridge's orientation.
    Vacate();
    SetFinishedPicture();
    Occupy();
    if (CLandAnalysis* land = GetLandAnalysis())
        land->AddBridge(this);
}

// A bridge with units on it goes down only when there is a killer, and then the units go first.
// Without a killer the call ends early and the bridge stays.
void CWBridge::DestroySelf(TObjectHandle killer) {
    TShortRect rect;
    GetTileRect(rect);
    ObjList* standing = CollectObjectsInRectByCells(rect, FilterFlagsAny, kObjUnit, 0);
    if (standing && standing->GetCount() != 0) {
        if (killer == 0) {
            // Units on it hold the bridge up.
            delete standing;
            SetProgram(nullptr, 0);
            return;
        }
        CAiServices& ai = GetAiServices();
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* unit = standing->First(it); unit; unit = standing->Next(it)) {
            if (unit == this)
                continue;
            // Told before the unit is destroyed, while the object can still be read.
            if (ai.HasAiManager())
                ai.OnUnitEvent(*unit);
            DestroyObject(unit, 0);
        }
    }
    // The list was collected for this call and is freed here; deleting a null list does nothing.
    delete standing;
    CWBuilding::DestroySelf(killer);
}

// Tests no terrain layer, unlike CWBuilding::CanPlaceAt. The site must lie on the map, be free of
// the blocking bits and keep to the height limit unless a cell waives it.
std::uint32_t CWBridge::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    const std::uint32_t heightLimit = GetMapHeightLimit();
    bool explored = false;
    const bool fits = ScanFootprint(
        x, y, width > 0 ? width : 1, length > 0 ? length : 1, GetGameSettings().localKingdom,
        [&](std::int32_t, std::int32_t, std::uint32_t word) {
            return !(word & kBridgePlacementBlockBits) &&
                   (((word >> kCellHeightShift) & 0x1F) <= heightLimit || (word & kCellHeightWaived));
        },
        explored);
    if (!fits)
        return 0;
    // One explored corner anywhere in the footprint is enough, and the mode bit drops even that
    // condition.
    return (mode & kPlaceUnseenOk) || explored ? 1 : 0;
}

void CWBridge::LeaveDebris() {
    LeaveNamedDebris(*this, orientation == kVertical ? "bridge_vert_demol" : "bridge_horz_demol");
}

std::uint32_t CWBridge::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, orientation);
    // Load reads the orientation and then the piece's id, so this order must not change on one
    // side alone.
    WriteSaveU32(writer, writer.AddSaveChunk(piece, kSaveTypeDrawRecord));
    return 0;
}

std::uint32_t CWBridge::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint32_t savedOrientation = ReadSaveU32(reader);
    const std::uint32_t pieceId = ReadSaveU32(reader);
    // Checked before any of the bridge's own fields change; orientation may only be 0 or 1.
    if (reader.Failed() || savedOrientation > kVertical)
        return 1;
    CDefImage* loadedPiece = nullptr;
    // The picture is fetched only when the reader is remapping. Otherwise loadedPiece stays null
    // and the bridge ends up without a piece.
    if (pieceId != 0 && reader.IsRemapping()) {
        loadedPiece = static_cast<CDefImage*>(LoadSavedObject(reader, pieceId, kSaveTypeDrawRecord));
        if (!loadedPiece)
            return 1;
    }
    // From here on nothing can fail, so the old piece is given up only once its replacement is
    // certain.
    orientation = savedOrientation;
    delete piece;
    piece = loadedPiece;
    return 0;
}
