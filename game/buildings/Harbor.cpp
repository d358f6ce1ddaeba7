// The harbour: a building half on the water, placed where the shore runs
// once past it, taking its cells for ships and ground movers alike, and a
// trade building of its kingdom once finished.
#include "game/buildings/BuildingClasses.h"

#include "game/buildings/Market.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"

namespace {

// Decides where a harbour may stand, marks the map cells it takes, and keeps its trade slot and
// its kingdom's market count. CanPlaceAt only tests a site and changes nothing. Occupy and Vacate
// both go through MarkCells, which sets or clears the cell bits, the object hash keys and the path
// data together, so the two calls must stay paired. The trade methods work on the trader field,
// the one value Save and Load add to the building's own.
constexpr char kHarborBuildPicture[] = "build harbor";
constexpr char kHarborBuildOverlay[] = "build harbor_c";
constexpr char kHarborDebris[] = "debris harbor";
// Cells that keep a harbour away: taken by ships or ground movers, or by a
// building.
constexpr std::uint32_t kHarborBlockBits = kCellWaterTaken | kCellGroundTaken | kCellBuildingBit;
constexpr std::uint32_t kPlaceUnseenOk = 0x2;
// Layers are compared as the two-bit value LayerOf returns, already shifted down from the cell
// word.
constexpr std::uint32_t kLayerWater = 2;
constexpr std::uint32_t kLayerLand = 1;
// The entries of a picture's footprint mask.
constexpr std::int32_t kFootprintMaskEntries = 256;
constexpr std::uint8_t kMaskCellFree = 0x2;

std::uint32_t LayerOf(const TMapCell& cell) {
    return (cell.word >> kCellLayerShift) & 3;
}

} // namespace

void CWHarbor::SetConstructionPicture() {
    tagDrawDef* picture = FindDrawDef(kHarborBuildPicture);
    if (!picture) {
        CWBuilding::SetConstructionPicture();
        return;
    }
    // MarkCells looks at drawDef before the draw state, so the footprint mask is taken from this
    // picture too.
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
    SetOverlayImage(kHarborBuildOverlay);
}

void CWHarbor::LeaveDebris() {
    LeaveNamedDebris(*this, kHarborDebris);
}

// Returns 1 when the site passes and 0 otherwise. The footprint is tested first, then the ring of
// cells around it.
std::uint32_t CWHarbor::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    const std::int32_t size = GetMapSize();
    const std::uint32_t ownLayer = definition ? definition->terrain : layer;
    // A missing or zero size counts as one cell, here and in MarkCells, so both work on the same
    // footprint.
    const std::int32_t w = width > 0 ? width : 1;
    const std::int32_t h = length > 0 ? length : 1;
    bool explored = false;
    const bool fits = ScanFootprint(
        x, y, w, h, GetGameSettings().localKingdom,
        [&](std::int32_t, std::int32_t, std::uint32_t word) {
            return ((word & kCellLayerMask) >> kCellLayerShift) != ownLayer && !(word & kHarborBlockBits);
        },
        explored);
    // The mode bit waives only the explored test; a footprint that does not fit is refused in
    // either case.
    if (!fits || (!(mode & kPlaceUnseenOk) && !explored))
        return 0;

    // The ring around the footprint, walked clockwise: the shore crosses it
    // as one run of land.
    const TShortRect ring{static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1),
                          static_cast<std::int16_t>(x + w), static_cast<std::int16_t>(y + h)};
    CRingWalk walk(ring, size);
    TShortPoint point;
    std::int32_t changes = 0;
    std::int32_t land = 0;
    bool first = true;
    std::uint32_t previous = 0;
    for (bool more = walk.First(point); more; more = walk.Next(point)) {
        const TMapCell* cell = GetMapCell(point.x, point.y);
        // A skipped cell leaves previous alone, so the cells on either side of the gap are
        // compared with each other.
        if (!cell)
            continue;
        const std::uint32_t cellLayer = LayerOf(*cell);
        // Every layer other than water counts as land here, while the change count below compares
        // exact layers.
        if (cellLayer != kLayerWater)
            ++land;
        // The last cell is not compared with the first. Water, land, water gives 2 changes, and so
        // does a land run that spans the starting point; a run that begins or ends exactly there
        // gives 1. Two separate runs give at least 3 and are refused.
        if (!first && cellLayer != previous)
            ++changes;
        previous = cellLayer;
        first = false;
    }
    // For a 3 by 3 footprint the ring has 16 cells and the limit is 2 * 6 - 5 = 7 land cells. A 1
    // by 1 footprint gives -1, so it can never pass.
    const std::int32_t maxLand = 2 * (w + h) - 5;
    return changes > 0 && changes < 3 && land >= 1 && land <= maxLand ? 1 : 0;
}

// Sets or clears the harbour's marks. Position, size, picture and handle must be the same in both
// calls, or marks are left behind.
void CWHarbor::MarkCells(bool on) {
    tagDrawDef* picture = drawDef ? drawDef : (drawState ? drawState->GetDrawDef() : nullptr);
    // A new game's scenario load releases the footprints of the last one.
    LoadDrawDefFootprint(picture);
    const BYTE* mask = picture ? picture->pFootprintMask : nullptr;
    const std::int32_t columns = width > 0 ? width : 1;
    const std::int32_t rows = length > 0 ? length : 1;
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            // The mask is stored row by row: with 3 columns, row 1, column 2 is entry 5. Entries
            // from 256 on are not looked up and count as taken.
            const std::int32_t entry = row * columns + column;
            // A cell that the mask leaves free is not the harbour's.
            if (mask && entry < kFootprintMaskEntries && (mask[entry] & kMaskCellFree))
                continue;
            const std::int32_t cx = tileX + column;
            const std::int32_t cy = tileY + row;
            TMapCell* cell = GetMapCell(cx, cy);
            if (!cell)
                continue;
            // The bits follow the layer of each cell, so clearing works out the same bits as
            // setting as long as the layer has not changed. Cells of other layers get the building
            // bit alone.
            std::uint32_t bits = kCellBuildingBit;
            if (LayerOf(*cell) == kLayerWater)
                bits |= kCellWaterTaken;
            else if (LayerOf(*cell) == kLayerLand)
                bits |= kCellGroundTaken;
            if (on) {
                cell->word |= bits;
                if (m_handle != 0)
                    ObjectHash_Insert(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy),
                                      m_handle);
            } else {
                cell->word &= ~bits;
                if (m_handle != 0)
                    ObjectHash_Remove(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy),
                                      m_handle);
            }
        }
    }
    if (m_flags & kObjNotOnMap)
        return;
    TShortRect rect;
    GetTileRect(rect);
    // The path data takes the whole tile rectangle; the footprint mask is not consulted here.
    if (CLandAnalysis* land = GetLandAnalysis()) {
        const TLandRect landRect{rect.left, rect.top, rect.right, rect.bottom};
        if (on)
            land->BlockRect(landRect);
        else
            land->UnblockRect(landRect);
    }
    UpdatePathAreas(rect);
}

void CWHarbor::Occupy() {
    CWKingdomObject::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    MarkCells(true);
}

void CWHarbor::Vacate() {
    // Tests the same flags as Occupy, so a harbour that is off the map or inside a holder clears
    // no cells it did not mark.
    if (!(m_flags & (kObjNotOnMap | kObjInside)))
        MarkCells(false);
    CWKingdomObject::Vacate();
}

// Each call adds one to the count, so it must run once per harbour. The count stops at 65535
// instead of wrapping to 0.
void CWHarbor::OnBuilt() {
    CWBuilding::OnBuilt();
    // Counted as a trade building from now on, as RemoveKingdomObject will
    // take it off again.
    if (TKingdom* record = GetKingdom(kingdom))
        if (record->markets != 0xFFFF)
            record->markets = static_cast<std::uint16_t>(record->markets + 1);
}

std::uint32_t CWHarbor::IsMarket() {
    return IsBuilt() && !(m_flags & kObjNotOnMap) ? 1 : 0;
}

std::uint32_t CWHarbor::GetOutputRate() {
    return GetTradeBuildingRate(*this);
}

bool CWHarbor::ClaimTradeSlot(CWVisualObject& unit) {
    return ClaimTradeSlotFor(trader, GetOutputRate(), unit);
}

// Empties the slot without asking which unit held it.
void CWHarbor::ReleaseTradeSlot() {
    trader = 0;
}

std::uint32_t CWHarbor::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    // The trader follows the base fields, and Load must read it at the same place.
    WriteSaveU16(writer, trader);
    return 0;
}

std::uint32_t CWHarbor::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint16_t saved = ReadSaveU16(reader);
    // The field is set only after the read is known to be good, so a failed read here leaves the
    // old trader in place.
    if (reader.Failed())
        return 1;
    trader = saved;
    return 0;
}
