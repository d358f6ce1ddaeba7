/*
 * Builds and places the preview objects of the bridge and fish shoal tools. Both tools pack a tile
 * into a create-data record, which the object factory turns into an object by its class
 * definition. A click centres the preview on the cursor, asks whether it can stand there, and only
 * then builds a second object for the document. The preview itself stays with the tool.
 */
#include "mapeditor/model/PlacementPreviews.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/ObjectFactory.h"

#include <cstring>

namespace {

constexpr WORD kBridgeClass = 64;
constexpr WORD kFishClass = 115;
// The editors read the definitions of block 1.
constexpr int kEditorBlock = 1;

// Places a new object where the preview stands; the document may refuse it.
bool Place(std::unique_ptr<CVisualObj> obj, CObjectDocument& doc) {
    // The pointer stays owned here until the document accepts the object; a refused one is freed
    // on return.
    if (!obj || !doc.AddObject(obj.get()))
        return false;
    CVisualObj* placed = obj.release();
    doc.UpdateAllViews(HINT_OBJECT, placed);
    return true;
}

} // namespace

TEditPoint CentredTile(const CVisualObj& obj, TEditPoint mapPixel) {
    const TEditRect t = obj.GetTileRect();
    // The divisions drop the remainder. A footprint 3 tiles wide with the cursor at x = 200 starts
    // at 200 / 32 - 3 / 2 = 6 - 1 = 5 and covers tiles 5 to 7.
    return {mapPixel.x / 32 - t.Width() / 2, mapPixel.y / 32 - t.Height() / 2};
}

std::unique_ptr<CVisualObj> CBridgeTool::Make(TEditPoint tile, bool vertical) const {
    tagBridgeCreateData r;
    CreateObjData(r, static_cast<std::int16_t>(tile.x), static_cast<std::int16_t>(tile.y), vertical ? 1 : 0,
                  static_cast<BYTE>(m_player), 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return std::unique_ptr<CVisualObj>(CreateMapObject(rec, FindObjectDef(kBridgeClass, kEditorBlock)));
}

void CBridgeTool::CreatePreview(TEditPoint mapPixel, int player) {
    m_player = player;
    m_preview = Make({mapPixel.x / 32, mapPixel.y / 32}, false);
}

bool CBridgeTool::LeftButtonDown(TEditPoint mapPixel, CObjectDocument& doc) {
    if (!m_preview)
        return false;
    const TEditPoint tile = CentredTile(*m_preview, mapPixel);
    m_preview->MoveTo(tile.x, tile.y, &doc);
    if (m_preview->CanPlace(doc) != 1)
        return false;
    const auto* bridge = dynamic_cast<const CBridge*>(m_preview.get());
    return Place(Make(tile, bridge && bridge->IsVertical()), doc);
}

void CBridgeTool::SwapPreview(unsigned key, TEditPoint cursor, CObjectDocument& doc, bool vertical) {
    if (key != kAltKey || !m_preview)
        return;
    // The views hear of the old preview while it still exists, since the assignment below deletes
    // it.
    doc.UpdateAllViews(HINT_OBJECT, m_preview.get());
    m_preview = Make({cursor.x / 32, cursor.y / 32}, vertical);
    if (!m_preview)
        return;
    // The footprint is known only once the object is built, so it is centred in a second step.
    const TEditPoint tile = CentredTile(*m_preview, cursor);
    m_preview->MoveTo(tile.x, tile.y, &doc);
    doc.UpdateAllViews(HINT_OBJECT, m_preview.get());
}

std::unique_ptr<CVisualObj> CFishPatchTool::Make(TEditPoint tile) const {
    tagObjCreateData r;
    CreateObjData(r, static_cast<std::int16_t>(tile.x), static_cast<std::int16_t>(tile.y), kFishClass, 0, 0,
                  0);
    static_assert(sizeof r <= 60);
    // The shared record fills the front of 60 zeroed bytes; its length word then becomes 60 and
    // the fish amount takes the last four bytes.
    TObjRecord rec(60, 0);
    std::memcpy(rec.data(), &r, sizeof r);
    PutWord(rec, 0, 60);
    PutDword(rec, 56, GetDefaultFishAmount());
    return std::unique_ptr<CVisualObj>(CreateMapObject(rec, FindObjectDef(kFishClass, kEditorBlock)));
}

void CFishPatchTool::CreatePreview(TEditPoint mapPixel) {
    m_preview = Make({mapPixel.x / 32, mapPixel.y / 32});
}

bool CFishPatchTool::LeftButtonDown(TEditPoint mapPixel, CObjectDocument& doc) {
    if (!m_preview)
        return false;
    const TEditPoint tile = CentredTile(*m_preview, mapPixel);
    m_preview->MoveTo(tile.x, tile.y, &doc);
    if (m_preview->CanPlace(doc) != 1)
        return false;
    return Place(Make(tile), doc);
}
