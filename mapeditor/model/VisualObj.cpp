/*
 * Builds placed objects from little-endian records, tests whether they may stand on the grid,
 * moves and draws them, and turns them back into records. The field helpers check bounds, so a
 * short record reads as zeros and a write that does not fit is dropped. A constructor sets
 * definition, position and race before it loads the images that depend on them; Write takes the
 * record from BuildRecord and hands it to the map file. Objects own their main, colour and shadow
 * images and release them in their destructors. The occupancy switch and the string source are
 * shared by the whole program.
 */
#include "mapeditor/model/VisualObj.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectDocument.h"
#include "gamedata/defs/TerrainTiles.h"

#include <algorithm>
#include <cstring>

namespace {

// One switch for all documents: code that turns it off must turn it on again, or later placement
// tests ignore occupied tiles.
bool g_occupancyCheck = true;
TEditorStringSource g_stringSource = nullptr;

} // namespace

bool IsFootprintCellFree(const tagDrawDef* def, int col, int row) {
    if (!def || !def->pFootprintMask)
        return false;
    // The mask is stored row by row: with objWidth 3, cell (1, 2) is entry 2 * 3 + 1 = 7. Without
    // a mask, or for an entry outside 0 to 255, the cell counts as solid.
    const int entry = row * def->objWidth + col;
    return entry >= 0 && entry < 256 && (def->pFootprintMask[entry] & 2) != 0;
}

void SetOccupancyCheck(bool on) {
    g_occupancyCheck = on;
}

bool IsOccupancyCheckOn() {
    return g_occupancyCheck;
}

WORD RecordWord(const TObjRecord& rec, std::size_t offset) {
    // The whole field must fit: a word at offset 58 needs 60 bytes, and with 59 the answer is 0,
    // not half a value.
    return offset + 2 <= rec.size() ? LoadLE16(rec.data() + offset) : 0;
}

DWORD RecordDword(const TObjRecord& rec, std::size_t offset) {
    return offset + 4 <= rec.size() ? LoadLE32(rec.data() + offset) : 0;
}

BYTE RecordByte(const TObjRecord& rec, std::size_t offset) {
    return offset < rec.size() ? rec[offset] : 0;
}

std::string RecordText(const TObjRecord& rec, std::size_t offset, std::size_t size) {
    std::string s;
    // Reading ends at the field's size, the record's end or the first zero byte, so a completely
    // filled field needs no terminator.
    for (std::size_t i = offset; i < offset + size && i < rec.size() && rec[i] != 0; ++i)
        s.push_back(static_cast<char>(rec[i]));
    return s;
}

void PutWord(TObjRecord& rec, std::size_t offset, WORD v) {
    if (offset + 2 <= rec.size())
        StoreLE16(rec.data() + offset, v);
}

void PutDword(TObjRecord& rec, std::size_t offset, DWORD v) {
    if (offset + 4 <= rec.size())
        StoreLE32(rec.data() + offset, v);
}

void PutByte(TObjRecord& rec, std::size_t offset, BYTE v) {
    if (offset < rec.size())
        rec[offset] = v;
}

void PutText(TObjRecord& rec, std::size_t offset, std::size_t size, const std::string& text) {
    // A field that does not fit as a whole is left untouched. Size 0 is refused because size - 1
    // below would wrap around to a huge number.
    if (offset + size > rec.size() || size == 0)
        return;
    std::memset(rec.data() + offset, 0, size);
    // The last byte stays zero from the memset and ends the text: a field of 32 bytes takes at
    // most 31 characters.
    std::memcpy(rec.data() + offset, text.data(), std::min(text.size(), size - 1));
}

// ---- CVisualObj ----

CVisualObj::~CVisualObj() {
    QuorDestroyImage(image);
}

const tagDrawDef* CVisualObj::GetDrawDefinition() const {
    return image ? QuorGetDrawDef(image) : nullptr;
}

int CVisualObj::GetPlacementType() const {
    return def ? def->terrain : 0;
}

int CVisualObj::GetPlacementLayer() const {
    return GetPlacementType();
}

void CVisualObj::ImageGeometry(int& hotX, int& hotY, int& width, int& height) const {
    const tagDrawDef* d = GetDrawDefinition();
    // Without a draw definition the zeros make GetRect an empty rectangle at the tile's corner,
    // and GetCenter returns that corner.
    hotX = d ? d->hotX : 0;
    hotY = d ? d->hotY : 0;
    width = d ? d->width : 0;
    height = d ? d->height : 0;
}

void CVisualObj::ApplyDrawMode(int colourIndex) const {
    // The two preview states replace the colour index, so a previewed object does not show its
    // owner's colour.
    if (drawState == DRAWSTATE_FITS)
        QuorSetDrawMode(image, 6, 6, 0);
    else if (drawState == DRAWSTATE_MISFITS)
        QuorSetDrawMode(image, 6, 5, 0);
    else
        QuorSetDrawMode(image, 0, 0, colourIndex);
}

void CVisualObj::Draw(CEditDrawTarget&, const TEditRect&) {}

void CVisualObj::DrawSelection(CEditDrawTarget&, const TEditRect&) {}

int CVisualObj::MoveTo(int x, int y, CObjectDocument* doc) {
    if (x == tileX && y == tileY)
        return 1;
    // This update goes out while the object still has its old position and the one below once it
    // has the new one, so the views hear of both places. RefileObject gets no coordinates, so it
    // must follow their change.
    if (doc)
        doc->UpdateAllViews(HINT_OBJECT, this);
    tileX = static_cast<std::int16_t>(x);
    tileY = static_cast<std::int16_t>(y);
    if (doc) {
        doc->RefileObject(this);
        doc->UpdateAllViews(HINT_OBJECT, this);
    }
    return 1;
}

bool CVisualObj::FootprintInside(int mapSize) const {
    const TEditRect t = GetTileRect();
    // Right and bottom are one past the last tile: on a map of 64 tiles an object 3 wide fits at x
    // = 61 (right is 64) but not at 62.
    return tileX >= 0 && tileY >= 0 && t.right <= mapSize && t.bottom <= mapSize;
}

int CVisualObj::CanPlace(CObjectDocument& doc) {
    return CanPlaceOnFootprint(doc);
}

int CVisualObj::CanPlaceOnFootprint(CObjectDocument& doc) {
    CGameMap* grid = doc.GetGameMap();
    // Refusing a footprint that leaves the map comes before the loops, so GetTile is asked only
    // for tiles inside it.
    if (!grid || !FootprintInside(doc.GetMapSize()))
        return 0;
    const tagDrawDef* d = GetDrawDefinition();
    const int type = GetPlacementType();
    // Without a draw definition the footprint is 0 by 0, so the loops test nothing and the answer
    // is 1.
    const TEditRect t = GetTileRect();
    for (int r = 0; r < t.Height(); ++r) {
        for (int c = 0; c < t.Width(); ++c) {
            if (IsFootprintCellFree(d, c, r))
                continue;
            const WORD v = grid->GetTile(tileX + c, tileY + r);
            // Type 1 needs solid land with none of the top six bits set, among them 0x400, which
            // CTileClasses::PathClass takes as a cliff. Type 2 needs solid water. Type 0 passes
            // both ground tests and faces only the occupancy test.
            if (type == 1 && ((v & 0xFC00) || !IsSolidLandTile(v)))
                return 0;
            if (type == 2 && !IsSolidWaterTile(v))
                return 0;
            if (IsOccupancyCheckOn() && grid->TestTileFlag(tileX + c, tileY + r, type))
                return 0;
        }
    }
    return 1;
}

int CVisualObj::Write(tagMapHandle* map, CObjectDocument*) {
    const TObjRecord rec = BuildRecord();
    if (rec.empty())
        return 0;
    // A null answer from the writer means success, so it becomes 0 and any other answer 1.
    return WriteObject(map, 0, GetClassId(), DWORD(rec.size()), rec.data()) == nullptr ? 0 : 1;
}

TEditRect CVisualObj::GetRect() const {
    int hotX, hotY, width, height;
    ImageGeometry(hotX, hotY, width, height);
    // A tile is 32 pixels, and the hot spot is the image point that lies on the tile's corner:
    // tile (3, 2) with hot spot (10, 20) gives left 96 - 10 = 86 and top 64 - 20 = 44.
    const int left = tileX * 32 - hotX, top = tileY * 32 - hotY;
    return {left, top, left + width, top + height};
}

TEditRect CVisualObj::GetTileRect() const {
    const tagDrawDef* d = GetDrawDefinition();
    const int w = d ? d->objWidth : 0, h = d ? d->objHeight : 0;
    return {tileX, tileY, tileX + w, tileY + h};
}

TEditPoint CVisualObj::GetCenter() const {
    int hotX, hotY, width, height;
    ImageGeometry(hotX, hotY, width, height);
    return {width / 2 + tileX * 32 - hotX, height / 2 + tileY * 32 - hotY};
}

WORD CVisualObj::GetClassId() const {
    return def ? def->classId : 0;
}

std::string CVisualObj::GetName() const {
    // The length is bounded by the array because a name that fills it has no terminating zero.
    if (def && def->displayName[0])
        return std::string(def->displayName, strnlen(def->displayName, sizeof def->displayName));
    const char* n = GetClass(GetClassId());
    return n ? n : "";
}

// ---- CQuorObj ----

CQuorObj::CQuorObj(const TObjRecord& rec, TObjectDef* definition) {
    def = definition;
    // The cast to a signed type keeps negative positions: a stored 0xFFFF becomes -1.
    tileX = static_cast<std::int16_t>(RecordWord(rec, 8));
    tileY = static_cast<std::int16_t>(RecordWord(rec, 10));
    owner = RecordByte(rec, 12);
    race = RecordByte(rec, 13);
    number = RecordWord(rec, 14);
    // The draw definition is chosen by definition and race, so both must be set by now. The shadow
    // comes last because it is found through the loaded image and takes over its frame.
    image = QuorLoadImage(GetDrawDef(def, race));
    QuorSetFrame(image, RecordByte(rec, 16), RecordByte(rec, 17));
    if (const tagRaceDef* part = GetRaceDef(static_cast<const TObjectDef*>(def), race);
        part && part->pictures[PIC_C])
        colourImage = QuorLoadImage(part->pictures[PIC_C]);
    LoadShadow();
}

CQuorObj::~CQuorObj() {
    QuorDestroyImage(colourImage);
    QuorDestroyImage(shadowImage);
}

void CQuorObj::LoadShadow() {
    QuorDestroyImage(shadowImage);
    const tagDrawDef* d = GetDrawDefinition();
    if (!d || !d->pShadow)
        return;
    shadowImage = QuorLoadImage(d->pShadow);
    // The frame is copied once, and CQuorObj::Draw does not refresh it, so code that changes the
    // main image's frame must see to the shadow too.
    QuorSetFrame(shadowImage, QuorGetFrameX(image), QuorGetFrameY(image));
    QuorSetDrawMode(shadowImage, 1, 50, 0);
}

void CQuorObj::LoadImageByName(const std::string& defName, int column, int row) {
    QuorDestroyImage(image);
    QuorDestroyImage(colourImage);
    QuorDestroyImage(shadowImage);
    // An empty or unknown name leaves the image null; the object then has no draw definition and
    // an empty rectangle.
    image = LoadOptionalImage(defName);
    QuorSetFrame(image, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
}

CImage* CQuorObj::LoadOptionalImage(const std::string& defName) const {
    tagDrawDef* d = defName.empty() ? nullptr : FindDrawDef(defName.c_str());
    return d ? QuorLoadImage(d) : nullptr;
}

void CQuorObj::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    const TEditRect r = GetRect();
    if (!r.Intersects(clip))
        return;
    const TEditPoint at = target.ToView({r.left, r.top});
    if (shadowImage && drawState == DRAWSTATE_NORMAL)
        target.DrawImage(shadowImage, at.x, at.y);
    // Colour 0 is used here because the owner's colour is drawn through the separate colour image
    // below.
    ApplyDrawMode(0);
    target.DrawImage(image, at.x, at.y);
    if (colourImage && drawState == DRAWSTATE_NORMAL) {
        QuorSetFrame(colourImage, QuorGetFrameX(image), QuorGetFrameY(image));
        QuorSetDrawMode(colourImage, 0, 0, OwnerColour());
        const tagDrawDef* o = QuorGetDrawDef(colourImage);
        // The overlay's hot spot serves as its offset from the main image's top left corner: with
        // at.x = 86 and hotX = 5 it is drawn at 91.
        target.DrawImage(colourImage, at.x + (o ? o->hotX : 0), at.y + (o ? o->hotY : 0));
    }
}

void CQuorObj::DrawSelection(CEditDrawTarget& target, const TEditRect& clip) {
    if (!IsSelected() || drawState == DRAWSTATE_HIDDEN)
        return;
    const tagDrawDef* d = GetDrawDefinition();
    if (!d)
        return;
    const int left = tileX * 32 - d->hotX + d->selX, top = tileY * 32 - d->hotY + d->selY;
    TEditRect mark{left, top, left + d->selWidth, top + d->selHeight};
    if (!mark.Intersects(clip))
        return;
    // Clamping to the map's edge keeps the corner marks visible on an object whose image reaches
    // beyond the left or top border.
    mark.left = std::max(mark.left, 0);
    mark.top = std::max(mark.top, 0);
    TEditRect v = target.ToViewRect(mark);
    // Right and bottom lie one past the last pixel: a mark 32 wide starting at 0 ends at 32, and
    // its line belongs on 31.
    v.right -= 1;
    v.bottom -= 1;
    const DWORD colour = QuorGetTrnColor(18);
    const int n = 4; // five pixels with both ends
    // Two lines run inward from each corner, which gives brackets and not a full frame.
    target.DrawLine(v.left, v.top, v.left + n, v.top, colour);
    target.DrawLine(v.left, v.top, v.left, v.top + n, colour);
    target.DrawLine(v.right, v.top, v.right - n, v.top, colour);
    target.DrawLine(v.right, v.top, v.right, v.top + n, colour);
    target.DrawLine(v.left, v.bottom, v.left + n, v.bottom, colour);
    target.DrawLine(v.left, v.bottom, v.left, v.bottom - n, colour);
    target.DrawLine(v.right, v.bottom, v.right - n, v.bottom, colour);
    target.DrawLine(v.right, v.bottom, v.right, v.bottom - n, colour);
}

TObjRecord CQuorObj::BaseRecord() const {
    tagObjCreateData base;
    CreateObjData(base, tileX, tileY, GetClassId(), race, owner, number);
    TObjRecord rec(sizeof base);
    // The struct's bytes become the record, so its layout must agree with the offsets the
    // constructor reads. The frame bytes are written afterwards so that the current frame wins.
    std::memcpy(rec.data(), &base, sizeof base);
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(image)));
    return rec;
}

TObjRecord CQuorObj::BuildRecord() const {
    return BaseRecord();
}

TEditRect CQuorObj::GetOverlayRect() const {
    // Previews are drawn without a shadow, so they have no overlay rectangle either. Otherwise it
    // starts at the main image's corner, where Draw puts the shadow, and has the shadow's size.
    if (!shadowImage || drawState != DRAWSTATE_NORMAL)
        return {};
    const TEditRect r = GetRect();
    return {r.left, r.top, r.left + QuorGetWidth(shadowImage), r.top + QuorGetHeight(shadowImage)};
}

std::string CQuorObj::GetName() const {
    return HasName() ? name : GetDefaultName();
}

std::string CQuorObj::GetDefaultName() const {
    if (const tagRaceDef* part = GetRaceDef(static_cast<const TObjectDef*>(def), race);
        part && part->displayName[0])
        return std::string(part->displayName, strnlen(part->displayName, sizeof part->displayName));
    return CVisualObj::GetName();
}

void CQuorObj::SetTexts(const char* extRecord, std::size_t length) {
    auto field = [&](std::size_t offset, std::size_t size) {
        std::string s;
        for (std::size_t i = offset; i < offset + size && i < length && extRecord[i] != 0; ++i)
            s.push_back(extRecord[i]);
        return s;
    };
    // The lambda holds length by reference, so setting it to 0 here still works: a null record is
    // never read and all four texts become empty.
    if (!extRecord)
        length = 0;
    name = field(2, 32);
    title = field(34, 32);
    text = field(66, 64);
    text2 = field(130, 64);
}

// ---- CRes ----

CRes::CRes(const TObjRecord& rec, TObjectDef* definition) : CQuorObj(rec, definition) {
    flags |= OBJFLAG_DEFINED | OBJFLAG_RESOURCE;
    // Race and owner are cleared only after the base constructor has chosen the images by the
    // record's race.
    race = 0;
    owner = 0;
    // These two fields lie beyond the 56-byte base, so a record of just that size gives 0 for
    // both.
    resFlag = RecordByte(rec, 63);
    amount = RecordDword(rec, 58);
}

TObjRecord CRes::BuildRecord() const {
    tagResCreateData r;
    const BYTE row = static_cast<BYTE>(QuorGetFrameY(image));
    // Class 78 is passed as 1 and any other class as 0. This record has its own struct, so
    // BaseRecord is not used and the frame bytes are set again below.
    CreateObjData(r, tileX, tileY, GetClassId() == 78 ? 1 : 0, amount, resFlag, row, number);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(image)));
    PutByte(rec, 17, row);
    return rec;
}

// ---- Markers ----

CStartLocationFlag::CStartLocationFlag(int x, int y, int playerIndex) : player(playerIndex) {
    image = QuorLoadImage(nullptr, "gath_flag");
    tileX = static_cast<std::int16_t>(x);
    tileY = static_cast<std::int16_t>(y);
    layer = LAYER_START_FLAG;
}

void CStartLocationFlag::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    const TEditRect r = GetRect();
    if (!r.Intersects(clip))
        return;
    // A player outside 0 to 8 is drawn in colour 0, so 9 and -1 look the same.
    QuorSetDrawMode(image, 0, 0, player > 8 || player < 0 ? 0 : player);
    const TEditPoint at = target.ToView({r.left, r.top});
    target.DrawImage(image, at.x, at.y);
}

CTreeMarker::CTreeMarker(int x, int y, int treeIndex) : tree(treeIndex) {
    // The marker loads no image of its own, so GetRect is empty and Draw must work out its own
    // rectangles for the clip test.
    tileX = static_cast<std::int16_t>(x);
    tileY = static_cast<std::int16_t>(y);
    layer = LAYER_OBJECT;
}

void CTreeMarker::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    auto drawAt = [&](CImage* picture, int left, int top) {
        if (!picture)
            return;
        const TEditRect r{left, top, left + QuorGetWidth(picture), top + QuorGetHeight(picture)};
        if (!r.Intersects(clip))
            return;
        // Trees count from 1 and frames from 0, so tree 1 shows column 0. The pictures do not
        // belong to the marker, so the frame is set before each drawing.
        QuorSetFrameX(picture, static_cast<std::int16_t>(tree - 1));
        const TEditPoint at = target.ToView({left, top});
        target.DrawImage(picture, at.x, at.y);
    };
    // The shadow goes first so that the tree covers it. For tile (3, 4) the shadow starts at (96,
    // 96) and the tree at (64, 32).
    drawAt(QuorGetTreesShadowsImage(), tileX * 32, tileY * 32 - 32);
    drawAt(QuorGetTreesImage(), tileX * 32 - 32, tileY * 32 - 96);
}

// ---- Drawing order ----

bool DrawsAfter(const CVisualObj& a, const CVisualObj& b) {
    // The layer outranks position: a flying unit (300) draws after an object on layer 100 whatever
    // their rows.
    if (a.layer != b.layer)
        return a.layer > b.layer;
    const auto* pa = dynamic_cast<const CGroundPatch*>(&a);
    const auto* pb = dynamic_cast<const CGroundPatch*>(&b);
    // Pixel positions count only when both are ground patches; a mixed pair on one layer is
    // compared by tile.
    if (pa && pb) {
        if (pa->pixelY != pb->pixelY)
            return pa->pixelY > pb->pixelY;
        return pa->pixelX < pb->pixelX;
    }
    if (a.tileY != b.tileY)
        return a.tileY > b.tileY;
    // Within a row the smaller column draws later: (2, 5) comes after (3, 5). Two objects on the
    // same tile give false both ways.
    return a.tileX < b.tileX;
}

void InsertSorted(std::vector<CVisualObj*>& list, CVisualObj* obj) {
    // The list must already be in drawing order, since the search stops at the first later
    // element. With rows 2, 4 and 7 on one layer, row 5 goes in before 7; if nothing draws later,
    // the object goes to the end.
    auto it =
        std::find_if(list.begin(), list.end(), [&](const CVisualObj* e) { return DrawsAfter(*e, *obj); });
    list.insert(it, obj);
}

// ---- Player names ----

void SetEditorStringSource(TEditorStringSource source) {
    g_stringSource = source;
}

TEditorStringSource GetEditorStringSource() {
    return g_stringSource;
}

std::string GetPlayerName(unsigned char code, const CObjectDocument* doc) {
    if (code >= 1 && code <= 8)
        return doc ? doc->GetPlayerRecordName(code) : std::string();
    if (code == 9 || code == 10) {
        const unsigned id = code == 9 ? 10095 : 10096;
        // An installed source has the last word, even if its text is empty; the fixed words serve
        // only while none is set.
        if (g_stringSource)
            return g_stringSource(id);
        return code == 9 ? "Neutral" : "No owner";
    }
    return {};
}
