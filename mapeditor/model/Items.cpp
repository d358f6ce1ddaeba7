/*
 * Converts map file records into placed objects and back, and decides where shoals and ground
 * pieces may stand. Constructors read fields at fixed byte offsets and the record builders fill
 * matching ones, so a change on one side needs the same change on the other. Items, ground objects
 * and ground patches start from a struct filled by CreateObjData and then overwrite single fields;
 * shoals and ruins extend the base record; sound sources patch a kept copy. The placement checks
 * read tile words from the document's CGameMap.
 */
#include "mapeditor/model/Items.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/Colors.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectDocument.h"
#include "gamedata/defs/TerrainTiles.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

DWORD g_defaultFishAmount = 0;

// Copies the raw bytes of a create-data struct, so T must be trivially copyable. The record is
// exactly sizeof T long, and offsets patched afterwards have to lie inside it.
template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

const char* const kResItems[] = {"item_gold", "item_stone", "item_food", "item_wood"};
const char* const kArmour[] = {"item_shield1", "item_shield2", "item_shield3"};
const char* const kWeapons[] = {"item_bow1",   "item_bow2",   "item_bow3",  "item_sword",
                                "item_sword1", "item_sword2", "item_sword3"};
const char* const kScrolls[] = {"item_scroll1"};
const char* const kBooks[] = {"item_book1", "item_book2", "item_book3"};
const char* const kPotions[] = {"item_potion1", "item_potion2", "item_potion3", "item_potion4",
                                "item_potion5", "item_potion6", "item_potion7"};

// Bounded by size, so a fixed array filled to its last byte without a terminator is still read
// correctly. Null gives an empty string.
std::string DefText(const char* text, std::size_t size) {
    return text ? std::string(text, strnlen(text, size)) : std::string();
}

// Whether both terrains of a tile word are in an allowed-terrain mask.
bool TerrainsAllowed(WORD v, BYTE mask) {
    // Bit n of the mask admits terrain n. For v = 0x130 the terrains are 3 (bits 4-6) and 2 (bits
    // 7-9), so mask 0x0C passes and mask 0x04 fails.
    return (mask >> ((v >> 4) & 7) & 1) && (mask >> ((v >> 7) & 7) & 1);
}

} // namespace

// ---- Items ----

CItem::CItem(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    layer = LAYER_OBJECT;
    flags |= OBJFLAG_DEFINED | OBJFLAG_ITEM | OBJFLAG_ITEM_KIND;
    // Items have no side: race and owner become 0 whatever the record holds.
    race = 0;
    owner = 0;
    number = RecordWord(rec, 14);
    imageName = RecordText(rec, 56, kItemNameSize);
    LoadImageByName(imageName, RecordByte(rec, 16), RecordByte(rec, 17));
    locked = (RecordWord(rec, 4) & RECFLAG_LOCKED) ? 1 : 0;
}

// Runs last, on a freshly built record. The frame comes from the loaded image, so a frame changed
// in the editor is saved. The lock bit is only ever set here, never cleared, and OR-ing it in
// keeps the other flags of that word.
void CItem::PutItemState(TObjRecord& rec) const {
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    if (locked)
        PutWord(rec, 4, static_cast<WORD>(RecordWord(rec, 4) | RECFLAG_LOCKED));
}

TObjRecord CItem::BuildRecord() const {
    tagItemCreateData r;
    CreateObjData(r, tileX, tileY, imageName.c_str(), number);
    TObjRecord rec = ToRecord(r);
    PutItemState(rec);
    return rec;
}

CItemRes::CItemRes(const TObjRecord& rec, TObjectDef* definition) : CItem(rec, definition) {
    resIndex = RecordByte(rec, 96);
    amount = RecordWord(rec, 98);
}

// CreateObjData gets the resource index here, not the image name as for the other items. Index and
// amount are not patched in afterwards, so offsets 96 and 98 in the constructor depend on the
// struct's layout.
TObjRecord CItemRes::BuildRecord() const {
    tagResItemCreateData r;
    CreateObjData(r, tileX, tileY, resIndex, amount, number);
    TObjRecord rec = ToRecord(r);
    PutItemState(rec);
    return rec;
}

CItemPlus::CItemPlus(const TObjRecord& rec, TObjectDef* definition) : CItem(rec, definition) {
    const WORD which = RecordWord(rec, 96);
    // Bit 1 is tested first, so a value of 3 loads as armour. A value of 0 keeps the default
    // bonusKind 1 with a zero bonus and is therefore saved as 2.
    if (which & 2) {
        bonusKind = 1;
        defenceBonus = RecordWord(rec, 24);
    } else if (which & 1) {
        bonusKind = 2;
        attackBonus = RecordWord(rec, 22);
    }
}

TObjRecord CItemPlus::BuildRecord() const {
    tagItemAddCreateData r;
    CreateObjData(r, tileX, tileY, imageName.c_str(), number);
    TObjRecord rec = ToRecord(r);
    // The numbering is crossed: bonusKind 1 is stored as 2 and bonusKind 2 as 1, mirroring the
    // constructor's bit tests. Only the bonus that belongs to the kind is written.
    if (bonusKind == 1) {
        PutWord(rec, 96, 2);
        PutWord(rec, 24, defenceBonus);
    } else if (bonusKind == 2) {
        PutWord(rec, 96, 1);
        PutWord(rec, 22, attackBonus);
    }
    PutItemState(rec);
    return rec;
}

CItemScroll::CItemScroll(const TObjRecord& rec, TObjectDef* definition) : CItem(rec, definition) {
    // The texts lie back to back: 96 + 1024 = 1120, then three strings of 64 bytes reach 1184,
    // 1248 and 1312, where the number starts. Changing either size constant moves all the offsets
    // after it, here and in BuildRecord.
    scrollText = RecordText(rec, 96, kScrollTextSize);
    scrollString1 = RecordText(rec, 1120, kScrollStringSize);
    scrollString2 = RecordText(rec, 1184, kScrollStringSize);
    scrollString3 = RecordText(rec, 1248, kScrollStringSize);
    scrollNumber = RecordDword(rec, 1312);
    scrollFlag = RecordWord(rec, 1316);
}

TObjRecord CItemScroll::BuildRecord() const {
    tagItemScrollCreateData r;
    CreateObjData(r, tileX, tileY, imageName.c_str(), number);
    TObjRecord rec = ToRecord(r);
    PutText(rec, 96, kScrollTextSize, scrollText);
    PutDword(rec, 1312, scrollNumber);
    // The field at the record's end holds 16 bits.
    PutWord(rec, 1316, scrollFlag);
    PutText(rec, 1120, kScrollStringSize, scrollString1);
    PutText(rec, 1184, kScrollStringSize, scrollString2);
    PutText(rec, 1248, kScrollStringSize, scrollString3);
    PutItemState(rec);
    return rec;
}

CItemMagic::CItemMagic(const TObjRecord& rec, TObjectDef* definition) : CItem(rec, definition) {
    magicKind = RecordByte(rec, 96);
    magicFlag1 = RecordByte(rec, 97);
    magicFlag2 = RecordByte(rec, 98);
    magicFlag3 = RecordByte(rec, 99);
    magicValue1 = RecordWord(rec, 100);
    magicValue2 = RecordWord(rec, 102);
}

// The three flags are DWORDs in memory but one byte each in the record, so only values 0 to 255
// survive a save.
TObjRecord CItemMagic::BuildRecord() const {
    tagItemMagicCreateData r;
    CreateObjData(r, tileX, tileY, imageName.c_str(), magicKind, number);
    TObjRecord rec = ToRecord(r);
    PutByte(rec, 96, magicKind);
    PutByte(rec, 97, static_cast<BYTE>(magicFlag1));
    PutByte(rec, 98, static_cast<BYTE>(magicFlag2));
    PutByte(rec, 99, static_cast<BYTE>(magicFlag3));
    PutWord(rec, 100, magicValue1);
    PutWord(rec, 102, magicValue2);
    PutItemState(rec);
    return rec;
}

// Potion effects use the stat words of the record's base part, below offset 56; attack and defence
// share offsets 22 and 24 with the bonuses of CItemPlus.
CItemPotion::CItemPotion(const TObjRecord& rec, TObjectDef* definition) : CItem(rec, definition) {
    attack = RecordWord(rec, 22);
    defence = RecordWord(rec, 24);
    health = RecordWord(rec, 18);
    experience = RecordWord(rec, 28);
    manna = RecordWord(rec, 36);
}

TObjRecord CItemPotion::BuildRecord() const {
    tagItemAddCreateData r;
    CreateObjData(r, tileX, tileY, imageName.c_str(), number);
    TObjRecord rec = ToRecord(r);
    PutWord(rec, 22, attack);
    PutWord(rec, 24, defence);
    PutWord(rec, 18, health);
    PutWord(rec, 28, experience);
    PutWord(rec, 36, manna);
    PutItemState(rec);
    return rec;
}

// The tables carry no end marker, so callers need GetItemImageCount with the same arguments for
// the length. The kind matters for class 81 only, where it has the same values as
// CItemPlus::bonusKind.
const char* const* GetItemImageTable(WORD classId, int kind) {
    switch (classId) {
    case 80:
        return kResItems;
    case 81:
        return kind == 1 ? kArmour : kind == 2 ? kWeapons : nullptr;
    case 103:
        return kScrolls;
    case 104:
        return kBooks;
    case 106:
        return kPotions;
    default:
        return nullptr;
    }
}

// Must cover the same classes and kinds as GetItemImageTable; the lengths themselves follow the
// arrays through std::size.
int GetItemImageCount(WORD classId, int kind) {
    switch (classId) {
    case 80:
        return int(std::size(kResItems));
    case 81:
        return kind == 1 ? int(std::size(kArmour)) : kind == 2 ? int(std::size(kWeapons)) : 0;
    case 103:
        return int(std::size(kScrolls));
    case 104:
        return int(std::size(kBooks));
    case 106:
        return int(std::size(kPotions));
    default:
        return 0;
    }
}

// ---- Fish shoals ----

void SetDefaultFishAmount(DWORD amount) {
    g_defaultFishAmount = amount;
}

DWORD GetDefaultFishAmount() {
    return g_defaultFishAmount;
}

void LoadDefaultFishAmount() {
    TResourceData data{};
    // The current amount goes in as the starting value, so it stays in force if the load leaves
    // the field untouched.
    data.fishPatch = std::int32_t(g_defaultFishAmount);
    LoadResourceData(&data);
    g_defaultFishAmount = DWORD(data.fishPatch);
}

CFishPatch::CFishPatch(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    layer = LAYER_FISH;
    flags |= OBJFLAG_DEFINED;
    race = 0;
    owner = 0;
    fishAmount = RecordDword(rec, 56);
    // Frame rows count from 0, so row 10 exists only with at least 11 rows: an image with 11 rows
    // shows row 10, one with 10 rows shows row 0.
    QuorSetFrameY(image, QuorGetFrameCountY(image) > 10 ? 10 : 0);
}

// Every tile of the footprint must be solid water. With the occupancy check on, the shoal must
// also keep clear of other objects of class 115, which are found by searching the object buckets
// and not through the tile flags.
int CFishPatch::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const TEditRect t = GetTileRect();
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x)
            if (!IsSolidWaterTile(grid->GetTile(x, y)))
                return 0;
    if (!IsOccupancyCheckOn())
        return 1;
    // Buckets are 8 tiles wide, and the search takes in a margin of neighbours, clamped to the
    // grid. For tileX = 20 and t.right = 23 the range runs from 20 / 8 - 1 = 1 to an end of 23 / 8
    // + 2 = 4.
    const int firstColumn = std::max(tileX / 8 - 1, 0),
              endColumn = std::min(doc.GetBucketColumns(), t.right / 8 + 2);
    const int firstRow = std::max(tileY / 8 - 1, 0), endRow = std::min(doc.GetBucketRows(), t.bottom / 8 + 2);
    bool taken = false;
    // The shoal skips itself, so one already on the map does not block its own move. Others are
    // judged by their tile position, not by their footprint.
    doc.ForEachObjectInBuckets(firstColumn, endColumn, firstRow, endRow, [&](CVisualObj& other) {
        if (&other != this && other.GetClassId() == 115 && t.Contains({other.tileX, other.tileY}))
            taken = true;
    });
    return taken ? 0 : 1;
}

TObjRecord CFishPatch::BuildRecord() const {
    TObjRecord rec = BaseRecord();
    rec.resize(60, 0);
    // The first word holds the record's length, so it must change together with the resize: 56
    // base bytes plus the 4-byte amount make 60.
    PutWord(rec, 0, 60);
    PutDword(rec, 56, fishAmount);
    return rec;
}

// ---- Ground objects ----

CGroundObj::CGroundObj(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    layer = LAYER_OBJECT;
    flags |= OBJFLAG_DEFINED;
    race = 0;
    owner = 0;
    const std::string drawName = RecordText(rec, 56, kAnimNameSize);
    LoadImageByName(drawName, RecordByte(rec, 16), RecordByte(rec, 17));
    QuorSetParam(image, 3, reinterpret_cast<std::intptr_t>(QuorGetColorMap(0)));
    shadowImage = LoadOptionalImage(drawName + "_s");
    // The shadow copies the frame of the main image, which must therefore be loaded first.
    QuorSetFrame(shadowImage, QuorGetFrameX(image), QuorGetFrameY(image));
    QuorSetDrawMode(shadowImage, 1, 50, 0);
}

int CGroundObj::GetPlacementLayer() const {
    const tagDrawDef* d = GetDrawDefinition();
    const int water = QuorGetWaterTerrainCnt();
    // Water terrains have the lowest numbers, so a count of 2 gives the mask (1 << 2) - 1 = 3. The
    // clamp keeps the shift valid and the mask within a byte; a count of 8 gives 255.
    const BYTE waterMask = static_cast<BYTE>((1u << std::clamp(water, 0, 8)) - 1);
    return d && (d->terrainMask & waterMask) ? 2 : 1;
}

int CGroundObj::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const tagDrawDef* d = GetDrawDefinition();
    // Without a draw definition no terrain is allowed, so the first solid cell refuses the place.
    const BYTE allowed = d ? d->terrainMask : 0;
    const int placementLayer = GetPlacementLayer();
    const TEditRect t = GetTileRect();
    for (int r = 0; r < t.Height(); ++r)
        for (int c = 0; c < t.Width(); ++c) {
            // Cells the definition leaves free may lie over any ground, trees and occupied tiles
            // included.
            if (IsFootprintCellFree(d, c, r))
                continue;
            const WORD v = grid->GetTile(tileX + c, tileY + r);
            // 0xF800 covers the tree bits 11-15 of the tile word: a tree on the tile's top-left
            // corner blocks the cell.
            if ((v & 0xF800) || !TerrainsAllowed(v, allowed))
                return 0;
            if (IsOccupancyCheckOn() && grid->TestTileFlag(tileX + c, tileY + r, placementLayer))
                return 0;
        }
    return 1;
}

TObjRecord CGroundObj::BuildRecord() const {
    const tagDrawDef* d = GetDrawDefinition();
    tagAnimCreateData r;
    CreateObjData(r, tileX, tileY, d ? d->name : "", 10, 0, layer, number, 0, 1, 0, 0, 0);
    TObjRecord rec = ToRecord(r);
    PutWord(rec, 8, static_cast<WORD>(tileX));
    PutWord(rec, 10, static_cast<WORD>(tileY));
    // Besides the tile, the record carries the top-left pixel of the image rectangle at 102 and
    // 104.
    const TEditRect box = GetRect();
    PutWord(rec, 102, static_cast<WORD>(box.left));
    PutWord(rec, 104, static_cast<WORD>(box.top));
    const int column = QuorGetFrameX(image), row = QuorGetFrameY(image);
    PutByte(rec, 16, static_cast<BYTE>(column));
    PutByte(rec, 17, static_cast<BYTE>(row));
    // Column and row 0 or 1 leave this field as CreateObjData set it; column 2 with row 0 already
    // fills it with ones.
    if (column > 1 || row > 1)
        PutDword(rec, 90, 0xFFFFFFFFu);
    return rec;
}

// Falls back from the object's own name to the draw definition's detailed name, display name and
// internal name. The detailed name is a pointer and may be null; the other two are fixed arrays
// and go through DefText.
std::string CGroundObj::GetName() const {
    if (HasName())
        return name;
    const tagDrawDef* d = GetDrawDefinition();
    if (!d)
        return CVisualObj::GetName();
    if (d->detailedName && d->detailedName[0])
        return d->detailedName;
    if (d->displayName[0])
        return DefText(d->displayName, sizeof d->displayName);
    return DefText(d->name, sizeof d->name);
}

// ---- Ground patches ----

CGroundPatch::CGroundPatch(const TObjRecord& rec, TObjectDef* definition) {
    def = definition;
    layer = LAYER_GROUND_PATCH;
    number = 0;
    // A patch is placed by pixel, and its tile is derived from that. The words are read as signed,
    // so 0xFFF6 is -10. Division by 32 rounds toward zero: pixel 100 gives tile 3, pixel -10 gives
    // tile 0.
    pixelX = static_cast<std::int16_t>(RecordWord(rec, 102));
    pixelY = static_cast<std::int16_t>(RecordWord(rec, 104));
    tileX = static_cast<std::int16_t>(pixelX / 32);
    tileY = static_cast<std::int16_t>(pixelY / 32);
    const std::string drawName = RecordText(rec, 56, kAnimNameSize);
    tagDrawDef* d = drawName.empty() ? nullptr : FindDrawDef(drawName.c_str());
    image = d ? QuorLoadImage(d) : nullptr;
    QuorSetFrame(image, RecordByte(rec, 16), RecordByte(rec, 17));
}

int CGroundPatch::MoveTo(int px, int py, CObjectDocument* doc) {
    if (px == pixelX && py == pixelY)
        return 1;
    // Views are told once while the patch still has its old position and again after the move, so
    // both places can be redrawn. Refiling comes after the tile changes, because the buckets go by
    // tile.
    if (doc)
        doc->UpdateAllViews(HINT_OBJECT, this);
    pixelX = px;
    pixelY = py;
    tileX = static_cast<std::int16_t>(px / 32);
    tileY = static_cast<std::int16_t>(py / 32);
    if (doc) {
        doc->RefileObject(this);
        doc->UpdateAllViews(HINT_OBJECT, this);
    }
    return 1;
}

// Applies the terrain and tree rules of CGroundObj::CanPlace but never looks at the occupancy
// flags, so other objects do not block a patch.
int CGroundPatch::CanPlace(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const tagDrawDef* d = GetDrawDefinition();
    const BYTE allowed = d ? d->terrainMask : 0;
    const TEditRect t = GetTileRect();
    for (int r = 0; r < t.Height(); ++r)
        for (int c = 0; c < t.Width(); ++c) {
            if (IsFootprintCellFree(d, c, r))
                continue;
            const WORD v = grid->GetTile(tileX + c, tileY + r);
            if ((v & 0xF800) || !TerrainsAllowed(v, allowed))
                return 0;
        }
    return 1;
}

TEditRect CGroundPatch::GetRect() const {
    int hotX, hotY, width, height;
    ImageGeometry(hotX, hotY, width, height);
    // The stored pixel is the image's hot spot, not its corner: pixelX = 100 with hotX = 16 and
    // width 64 spans 84 to 148.
    return {pixelX - hotX, pixelY - hotY, pixelX - hotX + width, pixelY - hotY + height};
}

void CGroundPatch::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    const TEditRect r = GetRect();
    // The clip test uses map pixels; only the drawing position is converted to view coordinates.
    if (!r.Intersects(clip))
        return;
    ApplyDrawMode(0);
    const TEditPoint at = target.ToView({r.left, r.top});
    target.DrawImage(image, at.x, at.y);
}

TObjRecord CGroundPatch::BuildRecord() const {
    const tagDrawDef* d = GetDrawDefinition();
    tagAnimCreateData r;
    // Tile 0, 0 and number 65535 are written for every patch. The position survives only in the
    // pixel words at 102 and 104, which the constructor reads back.
    CreateObjData(r, 0, 0, d ? d->name : "", 10, 0, layer, 65535, 0, 1, 0, 0, 0);
    TObjRecord rec = ToRecord(r);
    PutWord(rec, 8, 0);
    PutWord(rec, 10, 0);
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    PutWord(rec, 102, static_cast<WORD>(pixelX));
    PutWord(rec, 104, static_cast<WORD>(pixelY));
    return rec;
}

// ---- Ruins ----

CRuin::CRuin(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    layer = LAYER_OBJECT;
    flags |= OBJFLAG_DEFINED;
    // Unlike a ground object, a ruin keeps the owner from its record, and its image is drawn in
    // that owner's colour.
    race = 0;
    const std::string drawName = RecordText(rec, 56, kAnimNameSize);
    LoadImageByName(drawName, RecordByte(rec, 16), RecordByte(rec, 17));
    QuorSetDrawMode(image, 0, 0, OwnerColour());
    colourImage = LoadOptionalImage(drawName + "_c");
    shadowImage = LoadOptionalImage(drawName + "_s");
    QuorSetFrame(shadowImage, QuorGetFrameX(image), QuorGetFrameY(image));
    QuorSetDrawMode(shadowImage, 1, 50, 0);
}

TObjRecord CRuin::BuildRecord() const {
    TObjRecord rec = BaseRecord();
    rec.resize(88, 0);
    // Keeps the length word in step with the resized record.
    PutWord(rec, 0, 88);
    const tagDrawDef* d = GetDrawDefinition();
    PutText(rec, 56, kAnimNameSize, d ? DefText(d->name, sizeof d->name) : std::string());
    return rec;
}

std::string CRuin::GetName() const {
    if (HasName())
        return name;
    const tagDrawDef* d = GetDrawDefinition();
    if (d && d->detailedName && d->detailedName[0])
        return d->detailedName;
    // The display name comes from the object definition here, not from the draw definition, so a
    // ruin without an image can still have a name.
    if (def && def->displayName[0])
        return DefText(def->displayName, sizeof def->displayName);
    return d ? DefText(d->name, sizeof d->name) : CVisualObj::GetName();
}

// ---- Sound sources ----

CSoundObj::CSoundObj(const TObjRecord& soundRecord) : m_record(soundRecord) {
    // Padding comes first, so that every read below falls inside the record.
    m_record.resize(kSoundRecordSize, 0);
    name = RecordText(m_record, 0, 32);
    file = RecordText(m_record, 32, 64);
    param1 = RecordByte(m_record, 96);
    param2 = RecordByte(m_record, 97);
    param3 = RecordWord(m_record, 98);
    param4 = RecordWord(m_record, 100);
    param5 = RecordWord(m_record, 102);
    param6 = RecordByte(m_record, 104);
    tileX = static_cast<std::int16_t>(RecordWord(m_record, 106));
    tileY = static_cast<std::int16_t>(RecordWord(m_record, 108));
    linkId = RecordWord(m_record, 110);
}

// A linkId of 0 means no link.
void CSoundObj::ClearLink(WORD id) {
    if (linkId == id)
        linkId = 0;
}

// Ignores case when comparing. The source itself stays, only without a file.
void CSoundObj::ClearFile(const char* fileName) {
    if (fileName && strcasecmp(file.c_str(), fileName) == 0)
        file.clear();
}

TObjRecord CSoundObj::SoundRecord() const {
    // Starting from the kept bytes preserves those without a field, such as byte 105. The resize
    // serves a default-constructed source, whose record is empty.
    TObjRecord rec = m_record;
    rec.resize(kSoundRecordSize, 0);
    PutText(rec, 0, 32, name);
    PutText(rec, 32, 64, file);
    PutByte(rec, 96, static_cast<BYTE>(param1));
    PutByte(rec, 97, static_cast<BYTE>(param2));
    PutWord(rec, 98, param3);
    PutWord(rec, 100, param4);
    PutWord(rec, 102, param5);
    PutByte(rec, 104, param6);
    PutWord(rec, 106, static_cast<WORD>(tileX));
    PutWord(rec, 108, static_cast<WORD>(tileY));
    PutWord(rec, 110, linkId);
    return rec;
}
