// The main view's draw list: its nodes, the objects and tree marks in their
// drawing order, the blocks of the map around the view, and the selection
// marks and trees drawn from it.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "engine/graphics/Image.h"
#include "gamedata/defs/TerrainSets.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/platform/support/NamedPool.h"

namespace {

constexpr int kMarkArm = 6;

// The depth order of the draw list: depth, then the base of the picture
// (the lowest map pixel row of the cells the object stands on), then x, back
// to front. A tree stands among the units and buildings: it is sorted in
// their band by the base of its cell, so that a unit behind it is hidden.
// A building's base is the bottom row of its footprint: a unit on a cell
// north of it is drawn first and hidden by the building's picture, one south
// of it is drawn over it.
constexpr std::int16_t kTreeDepth = 100;

// A tree cell's selection (its frame, the marker of an order on the tree)
// stands in front of its tree: it takes the tree's place in the order and is
// drawn right after it.
bool IsTreeMark(const TViewDrawRecord& r) {
    return r.object && r.object->GetClassId() == kKindTreeSelection;
}

std::int16_t DepthKey(const TViewDrawRecord& r) {
    return r.object && !IsTreeMark(r) ? r.depth : kTreeDepth;
}

int YKey(const TViewDrawRecord& r) {
    if (!r.object)
        return r.y;
    if (IsTreeMark(r))
        return r.object->tileY * kCell + kCell - 1;
    return r.y + std::max<int>(r.object->length, 1) * kCell - 1;
}

std::int16_t XKey(const TViewDrawRecord& r) {
    return IsTreeMark(r) ? static_cast<std::int16_t>(r.object->tileX * kCell + kCell / 2) : r.x;
}

bool Before(const TViewDrawRecord& a, const TViewDrawRecord& b) {
    if (DepthKey(a) != DepthKey(b))
        return DepthKey(a) < DepthKey(b);
    if (YKey(a) != YKey(b))
        return YKey(a) < YKey(b);
    if (XKey(a) != XKey(b))
        return XKey(a) < XKey(b);
    return !a.object && b.object;
}

TViewNode* NodeOf(TViewDrawRecord& record) {
    static_assert(offsetof(TViewNode, record) == 0);
    return reinterpret_cast<TViewNode*>(&record);
}

// The map pixels that the tree of cell (x, y) and its shadow cover: the
// pictures' frames at the cell's corner less the terrain set's offsets of
// tree and shadow.
TShortRect TreeRect(int x, int y) {
    const TLoadedTerrain* set = GetLoadedTerrain();
    const CImage* trees = QuorGetTreesImage();
    if (!set || !trees)
        return TShortRect{Short(x * kCell), Short(y * kCell), Short(x * kCell + kCell - 1),
                          Short(y * kCell + kCell - 1)};
    int left = x * kCell - set->treePos[0];
    int top = y * kCell - set->treePos[1];
    int right = left + trees->GetWidth();
    int bottom = top + trees->GetHeight();
    if (const CImage* shadows = QuorGetTreesShadowsImage()) {
        const int sx = x * kCell - set->shadowPos[0];
        const int sy = y * kCell - set->shadowPos[1];
        left = std::min(left, sx);
        top = std::min(top, sy);
        right = std::max(right, sx + shadows->GetWidth());
        bottom = std::max(bottom, sy + shadows->GetHeight());
    }
    return TShortRect{Short(left), Short(top), Short(right - 1), Short(bottom - 1)};
}

} // namespace

void CGameView::DrawSelectionMarks(CDC* dc, CWVisualObject& object, const TRect& rect) {
    TShortRect image;
    const bool tree = object.GetClassId() == kKindTreeSelection;
    if (tree) {
        // A tree is marked at its foot, round the trunk.
        image = TShortRect{Short(object.tileX * kCell), Short(object.tileY * kCell),
                           Short(object.tileX * kCell + kCell - 1), Short(object.tileY * kCell + kCell - 1)};
    } else {
        object.GetImageRect(image);
    }
    const int dx = m_rect.left - m_originX;
    const int dy = m_rect.top - m_originY;
    const int l = image.left + dx;
    const int t = image.top + dy;
    const int r = image.right + dx;
    const int b = image.bottom + dy;
    if (object.GetFlags() & kObjBlink) {
        const TRect frame{Short(l + 1), Short(t + 1), Short(r - 1), Short(b - 1)};
        const DWORD colour = FlashColour(object);
        dc->DrawFrame(&frame, colour, LINE_PATTERN_SOLID);
        if (tree) {
            const TRect inner{Short(l + 2), Short(t + 2), Short(r - 2), Short(b - 2)};
            dc->DrawFrame(&inner, colour, LINE_PATTERN_SOLID);
        }
    }
    if (!(object.GetFlags() & kObjSelected))
        return;
    const DWORD colour = QuorGetTrnColor(19) ? QuorGetTrnColor(19) : QuorGetColor(11);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        const TRect part = Intersect(TRect{Short(x0), Short(y0), Short(x1), Short(y1)}, rect);
        if (!Empty(part))
            dc->FillRect(&part, colour);
    };
    const int arm = kMarkArm - 1;
    fill(l, t, l + arm, t);
    fill(l, t, l, t + arm);
    fill(r - arm, t, r, t);
    fill(r, t, r, t + arm);
    fill(l, b, l + arm, b);
    fill(l, b - arm, l, b);
    fill(r - arm, b, r, b);
    fill(r, b - arm, r, b);
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (object.groupNumber >= 1 && object.groupNumber <= 9 && object.IsAlliedWith(local)) {
        if (CFont* font = TextFont()) {
            const char digit[2] = {static_cast<char>('0' + object.groupNumber), 0};
            BYTE bgr[3] = {255, 255, 255};
            dc->PixelToColor(colour, bgr);
            DrawShadowText(dc, font, l - 8, t - 8, digit, MakeColorRGB(bgr[2], bgr[1], bgr[0]));
        }
    }
}

void CGameView::DrawTree(CDC* dc, const TViewNode& node) {
    CImage* trees = QuorGetTreesImage();
    const TMapCell* cell = GetMapCell(node.cellX, node.cellY);
    if (!trees || !cell)
        return;
    const std::uint32_t tree = TreeOf(cell->word, m_treeThreshold);
    if (tree == 0)
        return;
    // The pictures hold one frame per tile value from 1, the values at or
    // below the threshold (which are no trees) included.
    const int kinds = std::max(1, trees->GetColumns());
    const int frame = static_cast<int>((tree - 1) % static_cast<std::uint32_t>(kinds));
    const int x = m_rect.left - m_originX + node.cellX * kCell;
    const int y = m_rect.top - m_originY + node.cellY * kCell;
    const TLoadedTerrain* set = GetLoadedTerrain();
    if (CImage* shadows = QuorGetTreesShadowsImage()) {
        shadows->SetFrame(frame, 0);
        shadows->Draw(dc, x - (set ? set->shadowPos[0] : 0), y - (set ? set->shadowPos[1] : 0),
                      shadows->GetWidth(), shadows->GetHeight(), 0, 0);
    }
    trees->SetFrame(frame, 0);
    trees->Draw(dc, x - (set ? set->treePos[0] : 0), y - (set ? set->treePos[1] : 0), trees->GetWidth(),
                trees->GetHeight(), 0, 0);
}

// ---- Draw list ----

TViewNode* CGameView::NewNode() {
    void* block = m_pool ? m_pool->Alloc(sizeof(TViewNode)) : nullptr;
    if (!block)
        return nullptr;
    ++m_nodeCount;
    return new (block) TViewNode();
}

void CGameView::FreeNode(TViewNode* node) {
    node->~TViewNode();
    m_pool->Free(node);
    --m_nodeCount;
}

void CGameView::LinkAtHead(TViewNode* node) {
    node->prev = nullptr;
    node->next = m_first;
    if (m_first)
        m_first->prev = node;
    else
        m_last = node;
    m_first = node;
}

void CGameView::Unlink(TViewNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_last = node->prev;
    node->prev = node->next = nullptr;
}

void CGameView::FreeAllNodes() {
    while (TViewNode* node = m_first) {
        Unlink(node);
        if (CWVisualObject* object = node->record.object)
            for (TViewDrawRecord*& record : object->viewRecords)
                if (record == &node->record)
                    record = nullptr;
        FreeNode(node);
    }
}

void CGameView::ResortObject(TViewDrawRecord& record) {
    TViewNode* node = NodeOf(record);
    // Walk from where the node stands: the keys change little at a time.
    TViewNode* after = node->prev;
    TViewNode* before = node->next;
    Unlink(node);
    while (after && Before(node->record, after->record)) {
        before = after;
        after = after->prev;
    }
    while (before && !Before(node->record, before->record)) {
        after = before;
        before = before->next;
    }
    node->prev = after;
    node->next = before;
    if (after)
        after->next = node;
    else
        m_first = node;
    if (before)
        before->prev = node;
    else
        m_last = node;
}

void CGameView::AddObject(CWVisualObject& object) {
    if (object.viewRecords[0])
        return;
    TViewNode* first = NewNode();
    if (!first)
        return;
    first->record = TViewDrawRecord{object.pixelX, object.pixelY, object.depth, &object};
    object.GetRect(first->rect);
    object.viewRecords[0] = &first->record;
    LinkAtHead(first);
    ResortObject(first->record);
    if (object.height >= 0) {
        if (TViewNode* upper = NewNode()) {
            upper->record.object = &object;
            object.GetPixelPosition(upper->record.x, upper->record.y, upper->record.depth);
            upper->rect = first->rect;
            upper->upper = 1;
            object.viewRecords[1] = &upper->record;
            LinkAtHead(upper);
            ResortObject(upper->record);
        }
    }
    InvalidateMapRect(first->rect);
}

// Every object that goes calls it: it leaves every list of the view (its draw
// records, the pinned objects, the placement ghost); nothing for an object
// the view does not hold.
void CGameView::RemoveObject(CWVisualObject& object) {
    for (TViewDrawRecord*& record : object.viewRecords) {
        if (!record)
            continue;
        TViewNode* node = NodeOf(*record);
        record = nullptr;
        InvalidateMapRect(node->rect);
        Unlink(node);
        FreeNode(node);
    }
    for (int i = 0; i < m_pinnedCount; ++i)
        if (m_pinned[i] == &object)
            m_pinned[i] = nullptr;
    // A ghost that goes by another way than the end of its placement is
    // forgotten, not drawn from freed memory.
    if (m_ghost == &object) {
        m_ghost = nullptr;
        InvalidateMapRect(m_paintWindow);
    }
}

void CGameView::AddBlockTreeNodes(int blockX, int blockY) {
    const int size = GetMapSize();
    const int blocks = GetMapBlocksPerRow();
    if (blockX < 0 || blockY < 0 || blockX >= blocks || blockY >= blocks)
        return;
    for (int y = blockY * kBlockCells; y < (blockY + 1) * kBlockCells && y < size; ++y) {
        for (int x = blockX * kBlockCells; x < (blockX + 1) * kBlockCells && x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell || TreeOf(cell->word, m_treeThreshold) == 0)
                continue;
            TViewNode* node = NewNode();
            if (!node)
                return;
            node->cellX = Short(x);
            node->cellY = Short(y);
            node->rect = TreeRect(x, y);
            node->record =
                TViewDrawRecord{Short(x * kCell + kCell / 2), Short(y * kCell + kCell - 1), 0, nullptr};
            LinkAtHead(node);
            ResortObject(node->record);
            InvalidateMapRect(node->rect);
        }
    }
}

void CGameView::RemoveBlockTreeNodes(int blockX, int blockY) {
    for (TViewNode* node = m_first; node;) {
        TViewNode* next = node->next;
        if (!node->record.object && node->cellX / kBlockCells == blockX &&
            node->cellY / kBlockCells == blockY) {
            InvalidateMapRect(node->rect);
            Unlink(node);
            FreeNode(node);
        }
        node = next;
    }
}

void CGameView::RefreshBlocks() {
    m_treeThreshold = GetPlatformServices().GetTreeThreshold();
    for (TViewNode* node = m_first; node;) {
        TViewNode* next = node->next;
        if (!node->record.object) {
            Unlink(node);
            FreeNode(node);
        }
        node = next;
    }
    RecomputeWindows();
    const int blocks = GetMapBlocksPerRow();
    for (int by = 0; by < blocks; ++by) {
        for (int bx = 0; bx < blocks; ++bx) {
            const bool inside = bx >= m_blockWindow.left && bx <= m_blockWindow.right &&
                                by >= m_blockWindow.top && by <= m_blockWindow.bottom;
            if (inside) {
                AddBlockTreeNodes(bx, by);
                DetachBlockFromView(bx, by);
            } else {
                AttachBlockToView(bx, by);
            }
        }
    }
    SetScoreArea();
    MarkWholeView();
}

void CGameView::UpdateBlockWindow(const TShortRect& from, const TShortRect& to, bool attachObjects) {
    auto inside = [](const TShortRect& w, int x, int y) {
        return x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
    };
    for (int by = from.top; by <= from.bottom; ++by)
        for (int bx = from.left; bx <= from.right; ++bx)
            if (!inside(to, bx, by)) {
                RemoveBlockTreeNodes(bx, by);
                if (attachObjects)
                    AttachBlockToView(bx, by);
            }
    for (int by = to.top; by <= to.bottom; ++by)
        for (int bx = to.left; bx <= to.right; ++bx)
            if (!inside(from, bx, by)) {
                AddBlockTreeNodes(bx, by);
                if (attachObjects)
                    DetachBlockFromView(bx, by);
            }
}
