/*
 * Turns a mouse drag into wall pieces and moves them into the document. Start fixes one end, and
 * DragTo rebuilds the preview through WallPath and MakePiece whenever the tile changes. Place then
 * adds the pieces to the map and uses JoinWallNeighbours to update the connections of the walls
 * beside them. The run owns its pieces until AddObject accepts them; Place deletes the others.
 * Shapes 0 to 15 are themselves connection masks, and WallMask turns the straight variants back
 * into masks.
 */
#include "mapeditor/model/WallRun.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/ObjectFactory.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kEditorBlock = 1;
constexpr int kBucketTiles = 8;

// The connection bit from a tile toward its neighbour (dx, dy).
int DirectionBit(int dx, int dy) {
    if (dx > 0)
        return WALL_EAST;
    if (dx < 0)
        return WALL_WEST;
    if (dy > 0)
        return WALL_SOUTH;
    if (dy < 0)
        return WALL_NORTH;
    return 0;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// The tiles from `from` (exclusive) to `to` (inclusive) along one axis.
void AppendRun(std::vector<TEditPoint>& tiles, TEditPoint from, TEditPoint to) {
    const int sx = Sign(to.x - from.x), sy = Sign(to.y - from.y);
    TEditPoint p = from;
    // Both points must share a row or column: the step is fixed, so with uneven distances p would
    // pass `to` without ever equalling it.
    while (p.x != to.x || p.y != to.y) {
        p.x += sx;
        p.y += sy;
        tiles.push_back(p);
    }
}

} // namespace

int WallMask(int shape) {
    // Shapes 16 to 22 give mask 10 and 24 to 28 give 5; 23 and anything outside 0 to 28 give no
    // connections.
    if (shape >= 16 && shape <= 22)
        return WALL_EAST | WALL_WEST;
    if (shape >= 24 && shape <= 28)
        return WALL_NORTH | WALL_SOUTH;
    return shape >= 0 && shape <= 15 ? shape : 0;
}

std::vector<TWallPiece> WallPath(TEditPoint start, TEditPoint end) {
    const int dx = end.x - start.x;
    const int dy = start.y - end.y; // positive upwards
    std::vector<TWallPiece> pieces;
    // Dragging back to the start tile thus empties the preview, which Place treats as a click.
    if (dx == 0 && dy == 0)
        return pieces;
    if (std::abs(dx) == std::abs(dy)) {
        const int sx = Sign(dx), sy = Sign(end.y - start.y);
        for (int i = 0; i <= std::abs(dx); ++i)
            pieces.push_back({start.x + i * sx, start.y + i * sy, 0});
        return pieces;
    }
    std::vector<TEditPoint> tiles{start};
    // From (2,5) to (4,6) the corner is (4,5): the start gets mask 2, the corner 8 | 4 = 12 and
    // the end 1. On a straight drag the corner equals one end, so one of the two runs adds
    // nothing.
    const TEditPoint corner =
        std::abs(dx) > std::abs(dy) ? TEditPoint{end.x, start.y} : TEditPoint{start.x, end.y};
    AppendRun(tiles, start, corner);
    AppendRun(tiles, corner, end);
    const std::size_t last = tiles.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        int mask = 0;
        if (i > 0)
            mask |= DirectionBit(tiles[i - 1].x - tiles[i].x, tiles[i - 1].y - tiles[i].y);
        if (i < last)
            mask |= DirectionBit(tiles[i + 1].x - tiles[i].x, tiles[i + 1].y - tiles[i].y);
        int shape = mask;
        // Only inner tiles become variants; an end has a single bit and keeps its mask as its
        // shape.
        if (i > 0 && i < last && mask == (WALL_EAST | WALL_WEST))
            shape = 16 + std::rand() % 7;
        else if (i > 0 && i < last && mask == (WALL_NORTH | WALL_SOUTH))
            shape = 24 + std::rand() % 5;
        pieces.push_back({tiles[i].x, tiles[i].y, shape});
    }
    return pieces;
}

CWall* FindWallAt(CObjectDocument& doc, WORD classId, int x, int y) {
    // Division rounds towards zero, so tile -1 would otherwise land in bucket 0.
    if (x < 0 || y < 0)
        return nullptr;
    const int column = x / kBucketTiles, row = y / kBucketTiles;
    CWall* found = nullptr;
    doc.ForEachObjectInBuckets(column, column + 1, row, row + 1, [&](CVisualObj& obj) {
        if (found || obj.tileX != x || obj.tileY != y || obj.GetClassId() != classId)
            return;
        found = dynamic_cast<CWall*>(&obj);
    });
    return found;
}

void JoinWallNeighbours(CObjectDocument& doc, WORD classId, int x, int y, int mask, bool adding) {
    struct TNeighbour {
        int direction;
        int dx;
        int dy;
        int back;
    };
    static constexpr TNeighbour kNeighbours[] = {
        {WALL_WEST, -1, 0, WALL_EAST},
        {WALL_EAST, 1, 0, WALL_WEST},
        {WALL_NORTH, 0, -1, WALL_SOUTH},
        {WALL_SOUTH, 0, 1, WALL_NORTH},
    };
    for (const TNeighbour& n : kNeighbours) {
        if (!(mask & n.direction))
            continue;
        CWall* wall = FindWallAt(doc, classId, x + n.dx, y + n.dy);
        if (!wall)
            continue;
        doc.UpdateAllViews(HINT_OBJECT, wall);
        // The 0x8000 flag asks for removal: the western neighbour gets 2 when joining and 0x8002
        // when letting go.
        wall->SetShape(adding ? n.back : 0x8000 + n.back);
        doc.UpdateAllViews(HINT_OBJECT, wall);
    }
}

// ---- CWallRun ----

CWallRun::~CWallRun() {
    Clear();
}

// The caller owns the returned piece.
CWall* CWallRun::MakePiece(int x, int y, int shape, int owner) const {
    tagWallCreateData r;
    CreateObjData(r, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), m_classId,
                  static_cast<std::int16_t>(shape), static_cast<BYTE>(owner), 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return dynamic_cast<CWall*>(CreateMapObject(rec, FindObjectDef(m_classId, kEditorBlock)));
}

void CWallRun::Clear() {
    for (CWall* piece : m_pieces)
        delete piece;
    m_pieces.clear();
}

void CWallRun::Start(TEditPoint tile) {
    Clear();
    m_start = tile;
    // Moves within the start tile then count as no change in DragTo, so a plain click leaves no
    // pieces.
    m_last = tile;
}

bool CWallRun::DragTo(TEditPoint tile, int owner) {
    // Rebuilding on every mouse move would also draw new random variants each time.
    if (tile.x == m_last.x && tile.y == m_last.y)
        return false;
    m_last = tile;
    Clear();
    for (const TWallPiece& p : WallPath(m_start, tile))
        if (CWall* piece = MakePiece(p.x, p.y, p.shape, owner))
            m_pieces.push_back(piece);
    return true;
}

int CWallRun::Place(CObjectDocument& doc, TEditPoint releaseTile, int owner) {
    const int size = doc.GetMapSize();
    if (m_pieces.empty()) {
        const bool inside =
            releaseTile.x >= 0 && releaseTile.y >= 0 && releaseTile.x < size && releaseTile.y < size;
        if (!inside || releaseTile.x != m_start.x || releaseTile.y != m_start.y)
            return 0;
        std::unique_ptr<CWall> tower(MakePiece(releaseTile.x, releaseTile.y, 0, owner));
        // The tower stays owned here until AddObject succeeds; only then is it released to the
        // document.
        if (!tower || tower->CanPlace(doc, 1) != 1 || !doc.AddObject(tower.get()))
            return 0;
        doc.UpdateAllViews(HINT_OBJECT, tower.release());
        return 1;
    }
    int placed = 0;
    std::vector<CWall*> rejected;
    std::vector<CWall*> pieces;
    // Taking the pieces out first leaves the preview empty on every way out, and Clear cannot
    // delete pieces the document now holds.
    pieces.swap(m_pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        CWall* piece = pieces[i];
        // Read now, because the piece may be deleted before its mask is used.
        const int mask = WallMask(piece->shape);
        if (piece->CanPlace(doc, 0) != 1) {
            rejected.push_back(piece);
            continue;
        }
        if (FindWallAt(doc, m_classId, piece->tileX, piece->tileY)) {
            // The wall already there stays; the run joins it.
            JoinWallNeighbours(doc, m_classId, piece->tileX, piece->tileY, mask, true);
            delete piece;
            continue;
        }
        if (!doc.AddObject(piece)) {
            // The map takes no more objects: the rest of the run is dropped
            // like pieces that cannot stand.
            rejected.insert(rejected.end(), pieces.begin() + static_cast<std::ptrdiff_t>(i), pieces.end());
            break;
        }
        ++placed;
        piece->SetDrawState(0);
        JoinWallNeighbours(doc, m_classId, piece->tileX, piece->tileY, mask, true);
    }
    // Walls beside a dropped piece let go of it, unless a wall of the
    // material stands on its tile after all.
    for (CWall* piece : rejected) {
        if (!FindWallAt(doc, m_classId, piece->tileX, piece->tileY))
            JoinWallNeighbours(doc, m_classId, piece->tileX, piece->tileY, WallMask(piece->shape), false);
        delete piece;
    }
    doc.UpdateAllViews(HINT_ALL, nullptr);
    return placed;
}
