/*
 * Turns saved object records into editable buildings, decides where they may stand, draws gates
 * and writes records back. The CBuilding constructor reads the values the kinds share, and the
 * derived constructors then pick their images and override some of those values. On the way back,
 * bridges, gates and walls build a creation struct, copy it into a record and add the frame bytes
 * and the shared values. The byte offsets used for reading and writing must therefore stay in
 * step. Placement tests look at tile values and tile flags of the map and change neither.
 */
#include "mapeditor/model/Buildings.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectDocument.h"
#include "gamedata/defs/TerrainTiles.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Copies the struct byte for byte, so T must be trivially copyable and its layout is the record's
// layout; later PutByte and PutWord calls patch it by offset.
template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

} // namespace

// ---- CBuilding ----

CBuilding::CBuilding(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    layer = LAYER_OBJECT;
    flags |= OBJFLAG_DEFINED | OBJFLAG_BUILDING;
    health = RecordWord(rec, 18);
    health2 = RecordWord(rec, 20);
    value32 = RecordDword(rec, 32);
    const WORD f = RecordWord(rec, 4);
    // The record flags mark a value as default, while the members mark it as custom, hence the
    // inversion: a set bit gives 0.
    customHealth = (f & RECFLAG_DEFAULT_HEALTH) ? 0 : 1;
    customHealth2 = (f & RECFLAG_DEFAULT_HEALTH2) ? 0 : 1;
    customValue32 = (f & RECFLAG_DEFAULT_VALUE32) ? 0 : 1;
    locked = (f & RECFLAG_LOCKED) ? 1 : 0;
}

// Bits are only added to the flag word, never cleared, so the record must arrive with the default
// bits off for a custom value to be marked as custom. The values themselves are written in either
// case. Callers pass withLock as false for kinds that do not store a lock.
void CBuilding::PutBuildingValues(TObjRecord& rec, bool withLock) const {
    PutWord(rec, 18, health);
    PutWord(rec, 20, health2);
    PutDword(rec, 32, value32);
    WORD f = RecordWord(rec, 4);
    if (!customHealth)
        f |= RECFLAG_DEFAULT_HEALTH;
    if (!customHealth2)
        f |= RECFLAG_DEFAULT_HEALTH2;
    if (!customValue32)
        f |= RECFLAG_DEFAULT_VALUE32;
    if (withLock && locked)
        f |= RECFLAG_LOCKED;
    PutWord(rec, 4, f);
}

TObjRecord CBuilding::BuildRecord() const {
    TObjRecord rec = BaseRecord();
    PutBuildingValues(rec, true);
    return rec;
}

// ---- CHarbour ----

int CHarbour::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const TEditRect t = GetTileRect();
    const int w = t.Width(), h = t.Height();
    if (w <= 0 || h <= 0)
        return 0;
    // The placement type serves here as the path class the harbour must not cover; one such tile
    // anywhere in the footprint refuses the place.
    const int type = GetPlacementType();
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const int x = tileX + c, y = tileY + r;
            const WORD v = grid->GetTile(x, y);
            if ((v & 0xF800) || QuorGetPath(v) == type)
                return 0;
            if (IsOccupancyCheckOn() && grid->TestTileFlag(x, y, 1))
                return 0;
            // Unlike the test of flag 1 above, this one holds even when the occupancy check is
            // off.
            if (grid->TestTileFlag(x, y, 2))
                return 0;
        }
    }
    // Walk the border clockwise from the top-left corner, counting dry cells
    // and changes between path classes.
    std::vector<TEditPoint> border;
    // Each side starts or stops one cell short of a corner already taken, so a footprint at least
    // two tiles each way lists every border cell once: 3 by 3 gives 3 + 2 + 2 + 1 = 8.
    for (int c = 0; c < w; ++c)
        border.push_back({c, 0});
    for (int r = 1; r < h; ++r)
        border.push_back({w - 1, r});
    for (int c = w - 2; c >= 0; --c)
        border.push_back({c, h - 1});
    for (int r = h - 2; r >= 0; --r)
        border.push_back({0, r});
    // Starts with the class of the first border cell, so that cell itself never counts as a
    // change.
    int previous = QuorGetPath(grid->GetTile(tileX, tileY));
    int dry = 0, changes = 0;
    for (TEditPoint p : border) {
        const int cls = QuorGetPath(grid->GetTile(tileX + p.x, tileY + p.y));
        if (cls != 2)
            ++dry;
        if (cls != previous)
            ++changes;
        previous = cls;
    }
    // The step from the last cell back to the first is not counted, so a single shoreline gives
    // one change if it starts at the top-left corner and two otherwise. On a 3 by 3 footprint with
    // only the bottom row dry, the walk finds 3 dry cells and 2 changes, which passes. The upper
    // limit, 7 there, leaves at least one border cell of class 2.
    return changes >= 1 && changes <= 2 && dry > 0 && dry <= 2 * (w + h) - 5 ? 1 : 0;
}

// ---- CBridge ----

CBridge::CBridge(const TObjRecord& rec, TObjectDef* definition) : CBuilding(rec, definition) {
    // Runs after the base constructor and so replaces what it set; the lock bit read from the
    // record is dropped.
    race = 0;
    locked = 0;
    LoadImageByName(RecordByte(rec, 56) ? "bridge_vert" : "bridge_horz", RecordByte(rec, 16),
                    RecordByte(rec, 17));
    LoadShadow();
}

// The direction has no member of its own; it is read back from the name of the loaded image.
// Without a draw definition the bridge counts as horizontal, and renaming the image would change
// what BuildRecord saves.
bool CBridge::IsVertical() const {
    const tagDrawDef* d = GetDrawDefinition();
    return d && strcasecmp(d->name, "bridge_vert") == 0;
}

int CBridge::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const tagDrawDef* d = GetDrawDefinition();
    const TEditRect t = GetTileRect();
    for (int r = 0; r < t.Height(); ++r)
        for (int c = 0; c < t.Width(); ++c) {
            // Cells the image definition marks as free do not matter, so whatever lies under them
            // cannot block the bridge.
            if (IsFootprintCellFree(d, c, r))
                continue;
            if (grid->GetTile(tileX + c, tileY + r) & 0xF800)
                return 0;
            if (IsOccupancyCheckOn() && grid->TestTileFlag(tileX + c, tileY + r, GetPlacementType()))
                return 0;
        }
    return 1;
}

TObjRecord CBridge::BuildRecord() const {
    tagBridgeCreateData r;
    CreateObjData(r, tileX, tileY, IsVertical() ? 1 : 0, owner, number);
    TObjRecord rec = ToRecord(r);
    // The constructor takes its frame from these two bytes, so they must follow the creation data,
    // which supplies the rest of the record.
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    PutBuildingValues(rec, false);
    return rec;
}

// ---- CGate ----

CGate::CGate(const TObjRecord& rec, TObjectDef* definition) : CBuilding(rec, definition) {
    locked = 0;
    direction = RecordByte(rec, 56);
    open = RecordByte(rec, 57);
    // Class 68 with direction 2 gives "gs2_anim"; other classes get "w" in place of "s".
    const std::string name =
        std::string("g") + (GetClassId() == 68 ? "s" : "w") + std::to_string(int(direction)) + "_anim";
    LoadImageByName(name, RecordByte(rec, 16), RecordByte(rec, 17));
    colourImage = LoadOptionalImage("gates c");
    LoadShadow();
}

int CGate::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const tagDrawDef* d = GetDrawDefinition();
    const TEditRect t = GetTileRect();
    const BYTE wallBit = IsWoodGate() ? TILEFLAG_WOOD_WALL : TILEFLAG_STONE_WALL;
    for (int r = 0; r < t.Height(); ++r)
        for (int c = 0; c < t.Width(); ++c) {
            if (IsFootprintCellFree(d, c, r))
                continue;
            const int x = tileX + c, y = tileY + r;
            const WORD v = grid->GetTile(x, y);
            // The mask is one bit wider than the bridge's 0xF800, so tiles with bit 0x0400 are
            // refused too. Solid land is asked for only with placement type 1.
            if ((v & 0xFC00) || (GetPlacementType() == 1 && !IsSolidLandTile(v)))
                return 0;
            // A gate goes across a wall of its own material.
            if (IsOccupancyCheckOn() && grid->TestTileFlag(x, y, 1) && !(grid->GetTileFlags(x, y) & wallBit))
                return 0;
        }
    return 1;
}

void CGate::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    const TEditRect r = GetRect();
    if (!r.Intersects(clip))
        return;
    ApplyDrawMode(0);
    // Directions above 3 have no frames to show, so nothing is drawn for them.
    if (direction > 3)
        return;
    const TEditPoint at = target.ToView({r.left, r.top});
    const int doorRow = open ? 6 : 0;
    const int columns = direction <= 1 ? 1 : 2;
    for (int column = 0; column < columns; ++column) {
        // Row 8 is drawn first and the door row, 6 when open and 0 when closed, goes over it at
        // the same position. Each frame's shadow comes just before the frame, and only in the
        // normal draw state.
        for (int row : {8, doorRow}) {
            if (shadowImage && drawState == DRAWSTATE_NORMAL) {
                QuorSetFrame(shadowImage, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
                target.DrawImage(shadowImage, at.x, at.y);
            }
            QuorSetFrame(image, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
            target.DrawImage(image, at.x, at.y);
        }
    }
}

TObjRecord CGate::BuildRecord() const {
    tagGateCreateData r;
    CreateObjData(r, tileX, tileY, direction, open, owner, number);
    TObjRecord rec = ToRecord(r);
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    PutBuildingValues(rec, false);
    return rec;
}

// ---- CWall ----

CWall::CWall(const TObjRecord& rec, TObjectDef* definition) : CBuilding(rec, definition) {
    locked = 0;
    flags |= OBJFLAG_WALL;
    // Read as signed, so a negative shape stays negative and can be rejected by the validity test.
    shape = static_cast<std::int16_t>(RecordWord(rec, 56));
    LoadShapeImage();
}

void CWall::LoadShapeImage() {
    const char* material = IsStone() ? "walls_stone_" : "walls_wood_";
    // A shape without a piece shows the plain junction piece rather than nothing.
    const int s = IsShapeValid(shape) ? shape : 0;
    std::string name = material;
    BYTE column = 0, row = 0;
    // Shapes 0-15 are tower columns, 16-22 horizontal columns and 24 upwards vertical rows: 18
    // gives column 2 of "horz", 26 gives row 2 of "vert". The subtraction of 24 relies on
    // IsShapeValid refusing 23.
    if (s <= 15) {
        name += "tower";
        column = static_cast<BYTE>(s);
    } else if (s <= 22) {
        name += "horz";
        column = static_cast<BYTE>(s - 16);
    } else {
        name += "vert";
        row = static_cast<BYTE>(s - 24);
    }
    LoadImageByName(name, column, row);
}

int CWall::CanPlace(CObjectDocument& doc, int wholeFootprint) {
    if (wholeFootprint)
        return CanPlaceOnFootprint(doc);
    CGameMap* grid = doc.GetGameMap();
    const int size = doc.GetMapSize();
    if (!grid || tileX < 0 || tileY < 0 || tileX >= size || tileY >= size)
        return 0;
    const WORD v = grid->GetTile(tileX, tileY);
    if ((v & 0xFC00) || !IsSolidLandTile(v))
        return 0;
    if (!IsOccupancyCheckOn() || !grid->TestTileFlag(tileX, tileY, GetPlacementType()))
        return 1;
    // An occupied tile is still accepted when it carries a wall of the same material.
    return (grid->GetTileFlags(tileX, tileY) & (IsStone() ? TILEFLAG_STONE_WALL : TILEFLAG_WOOD_WALL)) ? 1
                                                                                                       : 0;
}

// Works on a mask of four bits, first turning straight pieces back into theirs: 16-22 stand for 10
// and 24-28 for 5. The low byte of change names the bits, and 0x8000 clears them instead of
// setting them. From shape 18, change 0x0001 gives mask 11 and so shape 11; change 0x8002 then
// gives 9.
void CWall::SetShape(int change) {
    int mask = shape;
    if (shape >= 16 && shape <= 22)
        mask = 10;
    else if (shape >= 24 && shape <= 28)
        mask = 5;
    else if (!IsShapeValid(shape))
        mask = 0;
    if (change & 0x8000)
        mask &= ~(change & 0xFF);
    else
        mask |= change & 0xFF;
    mask &= 15;
    // Masks 5 and 10 are straight runs and get a random variant, so a call that leaves the mask as
    // it was can still change the look.
    if (mask == 5)
        shape = static_cast<std::int16_t>(24 + std::rand() % 5);
    else if (mask == 10)
        shape = static_cast<std::int16_t>(16 + std::rand() % 7);
    else
        shape = static_cast<std::int16_t>(mask);
    LoadShapeImage();
}

TObjRecord CWall::BuildRecord() const {
    tagWallCreateData r;
    CreateObjData(r, tileX, tileY, GetClassId(), shape, owner, number);
    TObjRecord rec = ToRecord(r);
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    PutBuildingValues(rec, false);
    return rec;
}

// Returns string literals, which callers must not free, and null for ids without a name here, such
// as 57 or the gate id 68. Ids 39 to 43 share one name, so the name does not lead back to a single
// id.
const char* BuildingClassName(WORD classId) {
    switch (classId) {
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
        return "CTower";
    case 44:
        return "CCastle";
    case 45:
        return "CBarrack";
    case 46:
        return "CLumber";
    case 47:
        return "CFarm";
    case 48:
        return "CTavern";
    case 49:
        return "CChurch";
    case 50:
        return "CStable";
    case 51:
        return "CStorage";
    case 52:
        return "COutpost";
    case 53:
        return "CMarket";
    case 54:
        return "CHarbour";
    case 55:
        return "CCathedral";
    case 56:
        return "CWarAcademy";
    case 58:
        return "CBlacksmith";
    case 59:
        return "CWorkshop";
    case 60:
        return "CMageTower";
    case 63:
        return "CField";
    case 65:
        return "CTCGuild";
    case 66:
        return "CHouse";
    case 69:
        return "CMagicWorkshop";
    case 70:
        return "CShaolinn";
    case 71:
        return "CMosque";
    case 72:
        return "CMagicGateway";
    case 73:
        return "CEvilCastle";
    case 133:
        return "CDummy";
    default:
        return nullptr;
    }
}
