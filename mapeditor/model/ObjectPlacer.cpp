/*
 * Drives the placing tools: a placer shows a preview at the cursor and puts new objects like it on
 * the map. Activate builds the preview from PreviewRecord, Follow moves it, and Click tests the
 * spot, builds a separate object from NewRecord and gives it to the document; AfterPlacement then
 * readies the preview for the next click. Derived placers replace the record builders and these
 * steps, and change variants on key presses. The preview and the user's choices live in the
 * TPlacementState passed to the calls, while a placer keeps just its own variant. Deactivate frees
 * the preview.
 */
#include "mapeditor/model/ObjectPlacer.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/Units.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The editors read the definitions of block 1.
constexpr int kEditorBlock = 1;
// Written into new deposits of classes 76 and 78. A copy made by CloneMapObject carries its
// source's amount instead.
constexpr DWORD kDepositAmount = 5000;
constexpr WORD kResItemAmount = 100;

template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

// Narrows to the 16 bits of a record field. Values must stay within -32768 to 32767; for pixels
// this means tiles up to 1023, since 1024 * 32 is already 32768.
std::int16_t S16(int v) {
    return static_cast<std::int16_t>(v);
}

// The 0 for a missing object lets callers use one test, columns > 0, both against a null preview
// and against a division by zero in the random draw.
int FrameCountX(const CVisualObj* obj) {
    return obj ? QuorGetFrameCountX(obj->image) : 0;
}

int FrameCountY(const CVisualObj* obj) {
    return obj ? QuorGetFrameCountY(obj->image) : 0;
}

// The item values the object pages give as defaults, from the resource settings.
const TResourceData& ItemDefaults() {
    // Loaded on the first call and kept for the rest of the run. The braces zero the struct first,
    // so a field that the loading leaves alone reads as 0.
    static const TResourceData data = [] {
        TResourceData d{};
        LoadResourceData(&d);
        return d;
    }();
    return data;
}

} // namespace

// Kingdoms count from 1. When none takes part the answer is still 1, so callers always get a
// usable owner.
int FirstKingdomInUse(const CQuorEditDoc& doc) {
    for (int k = 1; k <= kKingdoms; ++k)
        if (doc.KingdomRecord(k)[KREC_TAKES_PART])
            return k;
    return 1;
}

// Gives the top left tile that puts the object's middle under the cursor. At pixel 330 the cursor
// is on tile 10: a width of 3 starts at 9 and covers 9 to 11, a width of 4 starts at 8 and reaches
// one tile further to the left than to the right.
TEditPoint CentredTile(const CVisualObj& obj, TEditPoint mapPixel) {
    const TEditRect t = obj.GetTileRect();
    return {mapPixel.x / 32 - t.Width() / 2, mapPixel.y / 32 - t.Height() / 2};
}

// Steps round in a circle: with 8 frames, 7 goes forward to 0 and 0 goes back to 7. The test for a
// count of 0 or less also keeps the remainder from dividing by zero.
int StepFrame(int frame, int count, bool forward) {
    if (count <= 0)
        return 0;
    if (forward)
        return (frame + 1) % count;
    return frame <= 0 ? count - 1 : frame - 1;
}

int OtherRandomIndex(int current, int count) {
    if (count < 2)
        return 0;
    // One draw over the other count - 1 entries: never the current one.
    const int pick = std::rand() % (count - 1);
    // Draws at or above the current index move up by one to skip it: with 4 entries and current 1,
    // the draws 0, 1, 2 become 0, 2, 3. With a current index outside the list nothing is skipped
    // and the last entry cannot come up, so PickImage draws over the full count itself in that
    // case.
    return pick >= current && current >= 0 && current < count ? pick + 1 : pick;
}

// ---- CObjectPlacer ----

CObjectPlacer::CObjectPlacer(WORD classId)
    : m_classId(classId), m_def(FindObjectDef(classId, kEditorBlock)) {}

// Picks the placer by class id; the caller gets null for ids without a tool. Walls (61 and 62) are
// among these, although CreateMapObject can build them.
std::unique_ptr<CObjectPlacer> CObjectPlacer::Create(WORD id) {
    if ((id >= 1 && id <= 8) || (id >= 10 && id <= 38) || id == 110 || id == 112 || id == 119 || id == 136)
        return std::make_unique<CUnitPlacer>(id);
    if ((id >= 39 && id <= 56) || (id >= 58 && id <= 60) || id == 63 || id == 65 || id == 66 ||
        (id >= 69 && id <= 73) || id == 133)
        return std::make_unique<CBuildingPlacer>(id);
    switch (id) {
    case 64:
        return std::make_unique<CBridgePlacer>(id);
    case 67:
    case 68:
        return std::make_unique<CGatePlacer>(id);
    case 76:
    case 78:
        return std::make_unique<CResPlacer>(id);
    case 79:
    case 80:
    case 81:
    case 103:
    case 104:
    case 106:
        return std::make_unique<CItemPlacer>(id);
    case 83:
        return std::make_unique<CRuinPlacer>(id);
    case 107:
    case 108:
        return std::make_unique<CSceneryPlacer>(id);
    case 115:
        return std::make_unique<CFishPatchPlacer>(id);
    default:
        return nullptr;
    }
}

// The caller owns the result. It is null for an empty record, and also when the placer found no
// definition, which CreateMapObject refuses.
CVisualObj* CObjectPlacer::Build(const TObjRecord& rec) const {
    return rec.empty() ? nullptr : CreateMapObject(rec, m_def);
}

// The state owns its preview, so the old one is deleted here and pointers to it die with it. The
// new preview is built before the call, while the old one still exists, so PreviewRecord may read
// the old one. Passing the preview already held would leave a dangling pointer.
void CObjectPlacer::SetPreview(TPlacementState& s, CVisualObj* preview) {
    delete s.preview;
    s.preview = preview;
}

// Carries the frame on screen into the record, so the placed object looks like its preview even
// after random draws or key presses. Bytes 16 and 17 are written, hence the minimum size of 18.
void CObjectPlacer::CopyFrame(const CVisualObj* preview, TObjRecord& rec) {
    if (!preview || rec.size() < 18)
        return;
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(preview->image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(preview->image)));
}

// The place is in tiles here; CSceneryPlacer gives pixels for ground patches. The result goes
// unchanged to MoveTo and NewRecord, so both must take the same unit.
TEditPoint CObjectPlacer::PlaceFor(const CVisualObj& preview, TEditPoint mapPixel) const {
    return CentredTile(preview, mapPixel);
}

// The preview is built with its corner on the cursor's tile, as its size is not known before it
// exists. It gets centred by the next Follow or Click.
void CObjectPlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    (void)doc;
    SetPreview(s, Build(PreviewRecord({mapPixel.x / 32, mapPixel.y / 32}, s)));
}

void CObjectPlacer::Follow(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (!s.preview)
        return;
    const TEditPoint place = PlaceFor(*s.preview, mapPixel);
    s.preview->MoveTo(place.x, place.y, &doc);
}

TObjRecord CObjectPlacer::NewRecord(TEditPoint tile, const TPlacementState& s) const {
    TObjRecord rec = PreviewRecord(tile, s);
    CopyFrame(s.preview, rec);
    return rec;
}

CVisualObj* CObjectPlacer::Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (!s.preview)
        return nullptr;
    const TEditPoint place = PlaceFor(*s.preview, mapPixel);
    // CanPlace judges the preview where it stands, so it is first moved to the clicked place,
    // which need not be where the last Follow left it.
    s.preview->MoveTo(place.x, place.y, &doc);
    // Only the answer 1 allows placing; other results count as a refusal.
    if (s.preview->CanPlace(doc) != 1)
        return nullptr;
    // The new object stays in the smart pointer until the document has accepted it. If AddObject
    // returns false the object is freed here; after a success the document owns it and the pointer
    // lets go.
    std::unique_ptr<CVisualObj> obj(Build(NewRecord(place, s)));
    if (!obj || !doc.AddObject(obj.get()))
        return nullptr;
    CVisualObj* placed = obj.release();
    doc.UpdateAllViews(HINT_OBJECT, placed);
    // Comes last, because overrides may delete and rebuild the preview, which NewRecord still
    // needed above.
    AfterPlacement(mapPixel, s, doc);
    return placed;
}

// Receives the clicked pixel so that an override which rebuilds the preview can centre it there
// again.
void CObjectPlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    (void)cursor;
    (void)s;
    (void)doc;
}

bool CObjectPlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                            CObjectDocument& doc) {
    (void)key;
    (void)shift;
    (void)cursor;
    (void)s;
    (void)doc;
    return false;
}

bool CObjectPlacer::KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    (void)key;
    (void)cursor;
    (void)s;
    (void)doc;
    return false;
}

void CObjectPlacer::Deactivate(TPlacementState& s) {
    SetPreview(s, nullptr);
}

void CObjectPlacer::Remake(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    // The old preview has to be announced while it still exists: SetPreview deletes it, and the
    // view could no longer find the area to redraw.
    if (s.preview)
        doc.UpdateAllViews(HINT_OBJECT, s.preview);
    SetPreview(s, Build(PreviewRecord({cursor.x / 32, cursor.y / 32}, s)));
    if (!s.preview)
        return;
    // Centred again with the new preview's own size, which can differ from the old one's. MoveTo
    // gets no document, as this method announces the old and the new preview itself.
    const TEditPoint place = PlaceFor(*s.preview, cursor);
    s.preview->MoveTo(place.x, place.y, nullptr);
    doc.UpdateAllViews(HINT_OBJECT, s.preview);
}

// ---- Buildings ----

TObjRecord CBuildingPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    tagObjCreateData r;
    CreateObjData(r, S16(tile.x), S16(tile.y), m_classId, static_cast<BYTE>(s.race),
                  static_cast<BYTE>(s.player), 0);
    return ToRecord(r);
}

void CBuildingPlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (s.player == kPlacerNoOwner)
        s.player = s.firstKingdom;
    // The owner is settled before this call, because PreviewRecord writes it into the record. The
    // change stays in the state and so holds for later clicks.
    CObjectPlacer::Activate(mapPixel, s, doc);
}

CVisualObj* CBuildingPlacer::Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    // Buildings always belong to a kingdom: the no-owner player chosen after
    // the tool became current places for the first kingdom in use.
    if (s.player == kPlacerNoOwner)
        s.player = s.firstKingdom;
    return CObjectPlacer::Click(mapPixel, s, doc);
}

void CBuildingPlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    (void)cursor;
    (void)doc;
    if (!s.preview)
        return;
    const int columns = FrameCountX(s.preview);
    // With a single frame the column is 0 without a draw. An image with several rows but a column
    // count of 0 also reaches the draw, so std::max keeps the divisor at 1 or more. The row goes
    // back to 0 in either case.
    const int column = columns >= 2 || FrameCountY(s.preview) > 1 ? std::rand() % std::max(columns, 1) : 0;
    QuorSetFrame(s.preview->image, S16(column), 0);
}

// ---- Units ----

void CUnitPlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    // Gives the preview a kingdom as owner first. Whether the unit is a creature is known only
    // from the flags of the built object, so the owner is corrected afterwards, in the state for
    // coming records and in the preview itself.
    CBuildingPlacer::Activate(mapPixel, s, doc);
    if (!s.preview)
        return;
    // Creatures belong to nobody.
    if (s.preview->flags & OBJFLAG_CREATURE) {
        s.player = kPlacerNoOwner;
        if (auto* unit = dynamic_cast<CQuorObj*>(s.preview))
            unit->owner = kPlacerNoOwner;
    }
    const int columns = FrameCountX(s.preview);
    if (columns > 0)
        QuorSetFrameX(s.preview->image, S16(std::rand() % columns));
    // Stays on until Tab is pressed; while it is on, each placed unit is followed by a new random
    // column.
    m_randomFacing = true;
}

CVisualObj* CUnitPlacer::Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (s.preview && (s.preview->flags & OBJFLAG_CREATURE))
        s.player = kPlacerNoOwner;
    else if (s.player == kPlacerNoOwner)
        s.player = s.firstKingdom;
    // Goes past CBuildingPlacer::Click on purpose: that one turns the no-owner player into the
    // first kingdom, which would undo the choice just made for creatures.
    return CObjectPlacer::Click(mapPixel, s, doc);
}

void CUnitPlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    (void)cursor;
    (void)doc;
    const int columns = FrameCountX(s.preview);
    // A missing preview gives 0 columns, so this test also guards the access to its image.
    if (m_randomFacing && columns > 0)
        QuorSetFrameX(s.preview->image, S16(std::rand() % columns));
}

bool CUnitPlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                          CObjectDocument& doc) {
    (void)cursor;
    if (key != PLACEKEY_TAB || !s.preview)
        return false;
    m_randomFacing = false;
    // Shift is passed as the direction, so plain Tab steps back and Shift+Tab forward: with 8
    // columns at column 0, Tab gives 7 and Shift+Tab gives 1. The column chosen this way is kept
    // for later clicks until the tool is activated again.
    const int frame = StepFrame(QuorGetFrameX(s.preview->image), FrameCountX(s.preview), shift);
    QuorSetFrameX(s.preview->image, S16(frame));
    doc.UpdateAllViews(HINT_OBJECT, s.preview);
    return true;
}

// ---- Gates ----

TObjRecord CGatePlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    tagGateCreateData r;
    CreateObjData(r, S16(tile.x), S16(tile.y), static_cast<BYTE>(m_variant), static_cast<BYTE>(m_open),
                  static_cast<BYTE>(s.player), 0);
    TObjRecord rec = ToRecord(r);
    // The record's class is the tool's: wood or stone.
    PutWord(rec, 2, m_classId);
    return rec;
}

void CGatePlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    // The variant follows held keys, so it starts at 0 each time the tool becomes current, as does
    // the open state.
    m_variant = 0;
    m_open = 0;
    CObjectPlacer::Activate(mapPixel, s, doc);
}

CVisualObj* CGatePlacer::Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (!s.preview)
        return nullptr;
    const TEditPoint place = PlaceFor(*s.preview, mapPixel);
    s.preview->MoveTo(place.x, place.y, &doc);
    // Tested before anything is removed, so a click on a refused place leaves the map as it was.
    if (s.preview->CanPlace(doc) != 1)
        return nullptr;
    // The gate takes the place of what stands there (the wall it goes across).
    const TEditRect tiles = s.preview->GetTileRect();
    // The objects are collected first and removed after the walk, because RemoveObject changes the
    // lists that the walk is going through.
    std::vector<CVisualObj*> doomed;
    const int bucketTiles = 8;
    // The search covers one bucket more on each side, cut to the grid. For tiles from 17 to 19 the
    // columns run from 17 / 8 - 1 = 1 to below 19 / 8 + 2 = 4, so 1, 2 and 3 are visited.
    doc.ForEachObjectInBuckets(std::max(tiles.left / bucketTiles - 1, 0),
                               std::min(tiles.right / bucketTiles + 2, doc.GetBucketColumns()),
                               std::max(tiles.top / bucketTiles - 1, 0),
                               std::min(tiles.bottom / bucketTiles + 2, doc.GetBucketRows()),
                               [&](CVisualObj& obj) {
                                   // An object counts by its own tileX and tileY, whatever its
                                   // class: one that merely reaches into the gate's area from a
                                   // tile outside stays.
                                   if (tiles.Contains({obj.tileX, obj.tileY}))
                                       doomed.push_back(&obj);
                               });
    for (CVisualObj* obj : doomed) {
        // Announced before the removal, since RemoveObject deletes the object.
        doc.UpdateAllViews(HINT_OBJECT, obj);
        doc.RemoveObject(obj);
    }
    // Done once after the loop, so the list windows read the objects again a single time however
    // many were removed.
    if (!doomed.empty())
        doc.RefreshObjectList();
    std::unique_ptr<CVisualObj> obj(Build(NewRecord(place, s)));
    if (!obj || !doc.AddObject(obj.get()))
        return nullptr;
    CVisualObj* placed = obj.release();
    doc.UpdateAllViews(HINT_OBJECT, placed);
    return placed;
}

bool CGatePlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                          CObjectDocument& doc) {
    (void)shift;
    // Packs both settings into one number from 0 to 7 to detect a change: variant 1 with the gate
    // open gives 1 + 4 = 5. The variant is itself a sum, 2 for Control and 1 for Alt, so both held
    // together give 3.
    const int before = m_variant + 4 * m_open;
    if (key == PLACEKEY_CONTROL && (m_variant == 0 || m_variant == 1))
        m_variant += 2;
    else if (key == PLACEKEY_ALT && (m_variant == 0 || m_variant == 2))
        m_variant += 1;
    else if (key == PLACEKEY_CLOSE)
        m_open = 0;
    else if (key == PLACEKEY_OPEN)
        m_open = 1;
    if (key != PLACEKEY_CONTROL && key != PLACEKEY_ALT && key != PLACEKEY_CLOSE && key != PLACEKEY_OPEN)
        return false;
    // A held key repeats, and the second Control finds its 2 already added. Rebuilding just on a
    // change saves needless work and redraws; the key still counts as handled.
    if (before != m_variant + 4 * m_open)
        Remake(cursor, s, doc);
    return true;
}

bool CGatePlacer::KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    // Takes off just the share of the released key: from 3, letting go of Control leaves 1. If
    // Activate has reset the variant while the key was down, there is nothing to take off and the
    // key is reported as unhandled.
    if (key == PLACEKEY_CONTROL && (m_variant == 2 || m_variant == 3))
        m_variant -= 2;
    else if (key == PLACEKEY_ALT && (m_variant == 1 || m_variant == 3))
        m_variant -= 1;
    else
        return false;
    Remake(cursor, s, doc);
    return true;
}

// ---- Bridges ----

TObjRecord CBridgePlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    tagBridgeCreateData r;
    CreateObjData(r, S16(tile.x), S16(tile.y), m_vertical ? 1 : 0, static_cast<BYTE>(s.player), 0);
    return ToRecord(r);
}

void CBridgePlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    m_vertical = false;
    CObjectPlacer::Activate(mapPixel, s, doc);
}

bool CBridgePlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                            CObjectDocument& doc) {
    (void)shift;
    if (key != PLACEKEY_ALT)
        return false;
    // Held Alt repeats: the preview turns once.
    if (!m_vertical || !s.preview) {
        // Also reached when there is no preview, so a build that failed is tried again at the next
        // repeat of the key.
        m_vertical = true;
        Remake(cursor, s, doc);
    }
    return true;
}

bool CBridgePlacer::KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    if (key != PLACEKEY_ALT)
        return false;
    m_vertical = false;
    Remake(cursor, s, doc);
    return true;
}

// ---- Resources ----

TObjRecord CResPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    tagResCreateData r;
    // Class 78 passes 1 and class 76 passes 0, as in CloneMapObject. The variant is the image row.
    CreateObjData(r, S16(tile.x), S16(tile.y), m_classId == 78 ? 1 : 0, kDepositAmount, 0,
                  static_cast<BYTE>(s.resourceVariant), 0);
    return ToRecord(r);
}

TObjRecord CResPlacer::NewRecord(TEditPoint tile, const TPlacementState& s) const {
    // Tab and AfterPlacement change just the row of the preview's image, not the variant in the
    // state. The row shown is therefore read back into a copy: with the state at 0 and the preview
    // on row 2, the record gets 2. The copy drops its preview pointer, as that object belongs to
    // the original state.
    TPlacementState shown = s;
    shown.preview = nullptr;
    if (s.preview)
        shown.resourceVariant = QuorGetFrameY(s.preview->image);
    return PreviewRecord(tile, shown);
}

void CResPlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    if (s.resourceVariants) {
        // No preview exists yet, so the number of rows comes from the draw definition. Without one
        // it counts as 1, and the draw gives 0.
        const tagDrawDef* d = m_def ? GetDrawDef(m_def, 0) : nullptr;
        const int count = d && d->rows > 0 ? d->rows : 1;
        s.resourceVariant = std::rand() % count;
    }
    CObjectPlacer::Activate(mapPixel, s, doc);
}

void CResPlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    (void)cursor;
    (void)doc;
    const int rows = FrameCountY(s.preview);
    // A missing preview gives 0 rows, which protects both the division and the image.
    if (s.resourceVariants && rows > 0)
        QuorSetFrameY(s.preview->image, S16(std::rand() % rows));
}

bool CResPlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                         CObjectDocument& doc) {
    (void)cursor;
    if (key != PLACEKEY_TAB || !s.resourceVariants || !s.preview)
        return false;
    QuorSetFrameY(s.preview->image,
                  S16(StepFrame(QuorGetFrameY(s.preview->image), FrameCountY(s.preview), shift)));
    doc.UpdateAllViews(HINT_OBJECT, s.preview);
    return true;
}

// ---- Items ----

TObjRecord CItemPlacer::Record(TEditPoint tile, const TPlacementState& s, bool withValues) const {
    const std::int16_t x = S16(tile.x), y = S16(tile.y);
    // An index outside the list, or an empty list, gives an empty name instead of a read past the
    // end.
    const bool named = s.itemIndex >= 0 && static_cast<std::size_t>(s.itemIndex) < s.itemNames.size();
    const char* name = named ? s.itemNames[static_cast<std::size_t>(s.itemIndex)].c_str() : "";
    switch (m_classId) {
    case 80: {
        tagResItemCreateData r;
        // This class is known by its number, not by a name: the list index itself goes into the
        // record as the resource index.
        CreateObjData(r, x, y, static_cast<BYTE>(s.itemIndex), kResItemAmount, 0);
        return ToRecord(r);
    }
    case 81: {
        tagItemAddCreateData r;
        CreateObjData(r, x, y, name, 0);
        TObjRecord rec = ToRecord(r);
        // Armour (list 1) carries a defence bonus, weapons (list 2) an attack bonus.
        if (s.itemKind == 1) {
            PutWord(rec, 96, 2);
            // The bonus is left out of the preview record; the object built by a click gets it.
            if (withValues)
                PutWord(rec, 24, static_cast<WORD>(ItemDefaults().armourDefence));
        } else if (s.itemKind == 2) {
            PutWord(rec, 96, 1);
            if (withValues)
                PutWord(rec, 22, static_cast<WORD>(ItemDefaults().weaponAttack));
        }
        return rec;
    }
    case 103: {
        tagItemScrollCreateData r;
        CreateObjData(r, x, y, name, 0);
        return ToRecord(r);
    }
    case 104: {
        tagItemMagicCreateData r;
        CreateObjData(r, x, y, name, GetCurrentMagicKind(), 0);
        return ToRecord(r);
    }
    case 106: {
        tagItemAddCreateData r;
        CreateObjData(r, x, y, name, 0);
        TObjRecord rec = ToRecord(r);
        // The value words are cleared first, so the potion carries just the one value set below.
        for (std::size_t offset : {18u, 22u, 24u, 28u, 36u})
            PutWord(rec, offset, 0);
        if (withValues) {
            // An even chance for each placed potion: word 28 gets the experience value or word 18
            // the health value. Two clicks with the same name can thus give different potions.
            if (std::rand() & 1)
                PutWord(rec, 28, static_cast<WORD>(ItemDefaults().potionExp));
            else
                PutWord(rec, 18, static_cast<WORD>(ItemDefaults().potionHealth));
        }
        return rec;
    }
    default: {
        // Among the ids that Create sends to this placer, class 79 ends up here.
        tagItemCreateData r;
        CreateObjData(r, x, y, name, 0);
        return ToRecord(r);
    }
    }
}

TObjRecord CItemPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    // Without values, so showing a preview neither loads the defaults nor draws a potion's effect.
    return Record(tile, s, false);
}

TObjRecord CItemPlacer::NewRecord(TEditPoint tile, const TPlacementState& s) const {
    TObjRecord rec = Record(tile, s, true);
    CopyFrame(s.preview, rec);
    return rec;
}

void CItemPlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    const int count = static_cast<int>(s.itemNames.size());
    // Drawn before the base builds the preview, because the record takes its name from this index.
    // With one entry or none the index stays as it was.
    if (s.itemVariants && count > 1)
        s.itemIndex = std::rand() % count;
    CObjectPlacer::Activate(mapPixel, s, doc);
}

void CItemPlacer::NextEntry(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    // Another entry means another name in the record, so the preview is rebuilt; changing its
    // frame would not be enough.
    s.itemIndex = OtherRandomIndex(s.itemIndex, static_cast<int>(s.itemNames.size()));
    Remake(cursor, s, doc);
}

void CItemPlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    if (s.itemVariants && s.itemNames.size() >= 2)
        NextEntry(cursor, s, doc);
}

bool CItemPlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                          CObjectDocument& doc) {
    (void)shift;
    if (key != PLACEKEY_TAB || !s.itemVariants || s.itemNames.size() < 2)
        return false;
    // Tab takes a random other entry here, so Shift has no effect, unlike with units and deposits.
    NextEntry(cursor, s, doc);
    return true;
}

// ---- Ruins and scenery ----

void CImagePlacer::PickImage(const TPlacementState& s) {
    if (s.images.empty()) {
        m_image.clear();
        return;
    }
    if (s.images.size() == 1) {
        m_image = s.images.front();
        return;
    }
    // The current image is looked up by name, because m_image holds no index. If it is not in the
    // list, the draw covers all entries; otherwise it covers all but the current one, so with
    // distinct names the image changes each time.
    int current = -1;
    for (std::size_t i = 0; i < s.images.size(); ++i)
        if (s.images[i] == m_image)
            current = static_cast<int>(i);
    const int pick = current < 0 ? std::rand() % static_cast<int>(s.images.size())
                                 : OtherRandomIndex(current, static_cast<int>(s.images.size()));
    m_image = s.images[static_cast<std::size_t>(pick)];
}

void CImagePlacer::Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) {
    // Forgetting the last image first lets the opening draw reach every entry. The image must be
    // picked before the base call, which writes it into the preview's record.
    m_image.clear();
    PickImage(s);
    CObjectPlacer::Activate(mapPixel, s, doc);
}

void CImagePlacer::AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) {
    if (s.images.size() < 2)
        return;
    // Picked before Remake, since the rebuilt preview reads m_image.
    PickImage(s);
    Remake(cursor, s, doc);
}

bool CImagePlacer::KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                           CObjectDocument& doc) {
    (void)shift;
    if (key != PLACEKEY_TAB || s.images.size() < 2)
        return false;
    PickImage(s);
    Remake(cursor, s, doc);
    return true;
}

void CImagePlacer::Deactivate(TPlacementState& s) {
    CObjectPlacer::Deactivate(s);
    m_image.clear();
    // The image list goes too, so it has to be filled again before the next Activate; with an
    // empty list the preview would get an empty image name.
    s.images.clear();
}

TObjRecord CRuinPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    tagObjCreateData r;
    CreateObjData(r, S16(tile.x), S16(tile.y), m_classId, static_cast<BYTE>(s.race),
                  static_cast<BYTE>(s.player), 0);
    TObjRecord rec = ToRecord(r);
    // The same form as in CloneMapObject for this class: 88 bytes, the length in word 0 and the
    // image name from offset 56. A shorter record would be refused by CreateMapObject.
    rec.resize(88, 0);
    PutWord(rec, 0, 88);
    PutText(rec, 56, kAnimNameSize, m_image);
    return rec;
}

TObjRecord CSceneryPlacer::Record(TEditPoint place, bool preview) const {
    // Ground objects stand on whole tiles; ground patches at any pixel.
    const int px = ByPixel() ? place.x : place.x * 32, py = ByPixel() ? place.y : place.y * 32;
    // The record takes pixels in both cases, so a ground object on tile 5 goes in as 160.
    tagAnimCreateData r;
    // Preview and placed object differ in two arguments: 0 and 65535 for the preview, 10 and 0 for
    // the object. CloneMapObject passes the preview's pair.
    if (preview)
        CreateObjData(r, S16(px), S16(py), m_image.c_str(), 0, 0, 101, 65535, 0, 1, 0, 0, 0);
    else
        CreateObjData(r, S16(px), S16(py), m_image.c_str(), 10, 0, 101, 0, 0, 1, 0, 0, 0);
    return ToRecord(r);
}

TObjRecord CSceneryPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    (void)s;
    // Activate and Remake pass a tile, but Record expects pixels for ground patches, so tile 3
    // becomes 96 here.
    return Record(ByPixel() ? TEditPoint{tile.x * 32, tile.y * 32} : tile, true);
}

TObjRecord CSceneryPlacer::NewRecord(TEditPoint place, const TPlacementState& s) const {
    // The place comes from PlaceFor and is already in the unit that Record expects, so it is not
    // converted.
    TObjRecord rec = Record(place, false);
    CopyFrame(s.preview, rec);
    return rec;
}

TEditPoint CSceneryPlacer::PlaceFor(const CVisualObj& preview, TEditPoint mapPixel) const {
    if (!ByPixel())
        return CentredTile(preview, mapPixel);
    const tagDrawDef* d = preview.GetDrawDefinition();
    // Centres the patch by half its image size: with a width of 96 and the cursor at 200, it
    // starts at 152. Without a draw definition its corner sits at the cursor.
    return {mapPixel.x - (d ? d->width / 2 : 0), mapPixel.y - (d ? d->height / 2 : 0)};
}

// ---- Fish shoals ----

TObjRecord CFishPatchPlacer::PreviewRecord(TEditPoint tile, const TPlacementState& s) const {
    (void)s;
    tagObjCreateData r;
    CreateObjData(r, S16(tile.x), S16(tile.y), m_classId, 0, 0, 0);
    TObjRecord rec = ToRecord(r);
    // Room for the fish amount, a double word at offset 56. The length in word 0 is set to match,
    // and CreateMapObject asks for these 60 bytes.
    rec.resize(60, 0);
    PutWord(rec, 0, 60);
    PutDword(rec, 56, GetDefaultFishAmount());
    return rec;
}
