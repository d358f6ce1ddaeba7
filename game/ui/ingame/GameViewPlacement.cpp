// The main view's placement ghost of a new building, the pinned objects and
// the view's chunk of a saved game.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/OrdersList.h"

namespace {

// Keeps a temporary object at the pointer while a building is being placed, holds a fixed set of
// pinned objects, and stores the view's place in a saved game. BeginPlacement creates the ghost
// and CancelPlacement destroys it; EndPlacement asks the ghost first and then leaves through
// CancelPlacement. Save and Load must keep the same field order: tag, origin x, origin y, then one
// id for each pin slot.
constexpr std::uint32_t kViewChunkTag = MakeChunkTag("view");

} // namespace

// ---- Placement ----

CWVisualObject* CGameView::BeginPlacement(std::uint16_t kind, std::uint8_t kingdom, std::uint32_t value) {
    // This runs before the check of kind, so a call with kind 0 still ends a running placement.
    CancelPlacement();
    if (kind == 0)
        return nullptr;
    const std::uint8_t owner = kingdom ? kingdom : GetGameSettings().localKingdom;
    tagObjCreateData data{};
    CreateObjData(data, 0, 0, kind, 0, owner, 0);
    CWVisualObject* ghost = CreateObject(kind, &data, kCreateLocal);
    if (!ghost)
        return nullptr;
    m_ghost = ghost;
    m_ghostValue = value;
    // The ghost stands at the pointer from the start, not at the map's corner
    // until the mouse moves.
    if (!m_mouse.drag)
        m_band.rect = TShortRect{m_band.current.x, m_band.current.y, m_band.current.x, m_band.current.y};
    ForwardToGhost(WMSG_MOUSEMOVE);
    ghost->Invalidate(nullptr);
    if (COrdersList* panel = GetOrdersList())
        SendMessage(panel, kPlacementStarted, 0, 0, 0);
    return ghost;
}

void CGameView::CancelPlacement() {
    if (!m_ghost)
        return;
    CWVisualObject* ghost = m_ghost;
    // Cleared before the object is destroyed, so that nothing called from here on can reach the
    // dying ghost through the view.
    m_ghost = nullptr;
    TShortRect rect;
    ghost->GetRect(rect);
    InvalidateMapRect(rect);
    DestroyObject(ghost);
    if (COrdersList* panel = GetOrdersList())
        SendMessage(panel, kPlacementEnded, 0, 0, 0);
    SetGameCursor(0);
}

int CGameView::EndPlacement() {
    if (!m_ghost)
        return 1;
    // A non-zero answer keeps the ghost in place and returns 0, so the caller can tell that
    // placement is still running.
    if (m_ghost->OnEvent(256, 0, 0) != 0)
        return 0;
    CancelPlacement();
    return 1;
}

// ---- Pinned objects and the 'view' chunk ----

bool CGameView::PinObject(CWVisualObject* object) {
    for (CWVisualObject*& slot : m_pinned) {
        if (!slot) {
            slot = object;
            // The count is one past the highest slot ever filled, not the number of pins: filling
            // slot 2 makes it at least 3, whatever slots 0 and 1 hold.
            m_pinnedCount = std::max(m_pinnedCount, static_cast<int>(&slot - m_pinned.data()) + 1);
            return true;
        }
    }
    return false;
}

int CGameView::Save(CSaveWriter& writer) {
    WriteSaveU32(writer, kViewChunkTag);
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_originX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_originY));
    for (CWVisualObject* object : m_pinned)
        WriteSaveU32(
            writer,
            object ? writer.AddSaveChunk(static_cast<const CTimedObject*>(object), kSaveTypeGameObject) : 0);
    return kSaveOk;
}

int CGameView::Load(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kViewChunkTag)
        return kLoadWrongTag;
    const auto x = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto y = static_cast<std::int16_t>(ReadSaveU16(reader));
    std::uint32_t ids[kViewPinnedObjects];
    for (std::uint32_t& id : ids)
        id = ReadSaveU32(reader);
    // Everything is read before the view changes, so a chunk that ends early leaves the position
    // and the pins untouched.
    if (reader.Failed())
        return kLoadFailed;
    // While this is set ScrollTo skips UpdateBlockWindow; the blocks are refreshed once, after the
    // pins are back.
    m_blockWindowFrozen = true;
    ScrollTo(x, y, false, false);
    m_pinnedCount = 0;
    for (int i = 0; i < kViewPinnedObjects; ++i) {
        m_pinned[i] = nullptr;
        // Save registered the object as a CTimedObject pointer, so the void pointer has to become
        // that type again before the downcast.
        if (ids[i] != 0 && reader.GetSavedType(ids[i]) == kSaveTypeGameObject)
            if (void* restored = reader.GetSavedObject(ids[i]))
                m_pinned[i] = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
        if (m_pinned[i])
            m_pinnedCount = i + 1;
    }
    m_blockWindowFrozen = false;
    m_positionRestored = true;
    RefreshBlocks();
    return kLoadOk;
}
