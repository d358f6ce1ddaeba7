// The walls that the wall tool drags out, one piece per tile: the shape of a
// drag (straight runs with a corner, or a diagonal of lone towers), the
// preview pieces, and placing them so that they join the walls of the same
// material already on the map.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/EditGeometry.h"

#include <memory>
#include <vector>

class CObjectDocument;
class CVisualObj;
class CWall;

// Connection bits of a wall piece.
enum : int {
    WALL_NORTH = 1,
    WALL_EAST = 2,
    WALL_SOUTH = 4,
    WALL_WEST = 8,
};

struct TWallPiece {
    int x = 0;
    int y = 0;
    int shape = 0;
};

// The pieces of a drag from `start` to `end` (tiles), in order along the
// path: mostly east-west, a run along the start's row then one along the
// end's column; mostly north-south, the other way round; equal distances, a
// diagonal of lone towers. Ends and the corner are towers pointing along the
// path, the tiles between are straight pieces of random variants.
std::vector<TWallPiece> WallPath(TEditPoint start, TEditPoint end);
// The connection mask of a shape: straight pieces count as two connections.
int WallMask(int shape);
// The wall of the class standing exactly on the tile; null when none.
CWall* FindWallAt(CObjectDocument& doc, WORD classId, int x, int y);
// Gives (adding) or takes (removing) every wall of the class on a
// neighbouring tile in a direction of `mask` the connection back to (x, y).
void JoinWallNeighbours(CObjectDocument& doc, WORD classId, int x, int y, int mask, bool adding);

class CWallRun {
public:
    explicit CWallRun(WORD classId) : m_classId(classId) {}
    ~CWallRun();
    CWallRun(const CWallRun&) = delete;
    CWallRun& operator=(const CWallRun&) = delete;

    WORD ClassId() const { return m_classId; }
    // A new wall piece of the class (not in any document); null when the
    // class has no definition.
    CWall* MakePiece(int x, int y, int shape, int owner) const;
    // A press at a tile starts a drag there.
    void Start(TEditPoint tile);
    // The drag reaches a tile: when it is a new one, the preview pieces are
    // built again from the start to it. True when they were.
    bool DragTo(TEditPoint tile, int owner);
    // The release at a tile: a lone tower for a click on the start tile, else
    // the preview's pieces, joined to the walls already there; the pieces that
    // cannot stand are dropped and their neighbours let go of them. The
    // number of new objects; the preview is empty afterwards.
    int Place(CObjectDocument& doc, TEditPoint releaseTile, int owner);
    // Deletes the preview pieces.
    void Clear();

    const std::vector<CWall*>& Pieces() const { return m_pieces; }
    TEditPoint StartTile() const { return m_start; }
    TEditPoint LastTile() const { return m_last; }

private:
    WORD m_classId;
    std::vector<CWall*> m_pieces;
    TEditPoint m_start{-1, -1};
    TEditPoint m_last{-1, -1};
};
