// The tools that change the ground itself rather than place objects: the
// terrain tool paints a terrain type onto the corner grid with a square brush
// and blends it into its surroundings, the cliff tool draws cliff lines along
// the odd corners, the tree tool plants and clears the trees kept in the
// corner values, and the patch-erasing tool deletes ground patches under a
// square brush. All four paint while the left button is held, scroll the
// view at the window's edge and walk the brush tile by tile so that a fast
// drag leaves no gaps.
#pragma once

#include "mapeditor/model/EditGeometry.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/tools/QuorTool.h"

#include <functional>

class CQuorEditDoc;
class CRnd;

// The generator behind the tree tool's density test and kind choice: the
// editor's own by default; a test puts in a seeded one (null: back to the
// editor's).
CRnd& TerrainToolRandom();
void SetTerrainToolRandom(CRnd* random);

// Moves `centre` one tile at a time toward `target`, changing the column and
// the row by one each step (toward the target on each axis), and calls
// `apply` with the centre after every step. A centre already at the target
// calls nothing.
void WalkBrush(TEditPoint& centre, TEditPoint target, const std::function<void(TEditPoint)>& apply);

// The blending margin of a terrain type: how many corners round the brush
// square painting it may change.
int TerrainBrushMargin(int terrain);

// The new cliff side after the line turns from `previousDirection` (0 north,
// 1 south, 2 west, 3 east, 4 none) to `newDirection` (0 to 3) on side
// `oldSide` (0 or 1).
int CliffSideAfterTurn(int previousDirection, int oldSide, int newDirection);

// The brush tools' common part: the tile under a client point, edge
// scrolling and walking while the button is held.
class CBrushTool : public CQuorTool {
public:
    explicit CBrushTool(WORD id) : CQuorTool(id) {}
    int GetGroup() const override { return TOOLGROUP_TERRAIN; }

protected:
    // The tile under client point (x, y); false when it lies outside the
    // grid (negative or at or beyond the corner counts). With `snap` the
    // nearest corner instead: one column (row) further when the point lies
    // more than half a tile into its tile.
    bool TileAt(CQuorEditView* view, int x, int y, bool snap, TEditPoint& tile) const;
    // Walks the brush from its centre to `target`, applying it at every
    // step. A centre off the map (the cursor came in from outside) applies
    // it at the target alone.
    void WalkTo(TEditPoint target, const std::function<void(TEditPoint)>& apply);
};

class CTerrainTool : public CBrushTool {
public:
    CTerrainTool();

    // Sizes the brush grid for the current terrain type.
    void Activate(CQuorEditView* view, int x, int y) override;
    // The terrain tool keeps its state between uses.
    void Deactivate() override {}
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) override;

    // Paints the current terrain type with the current brush centred on
    // corner (x, y) and blends it into the corners round it. A blend that
    // leaves invalid tiles changes nothing and clears the brush's valid
    // mark. With `commit` false only the test is run: the mark tells whether
    // a paint there would succeed and the map stays as it is. Returns the
    // blend result: -1 refused, 0 to 2 the rings adjusted.
    int Paint(CQuorEditDoc& doc, TEditPoint centre, bool commit);

    const CGameMap& BrushGrid() const { return m_brushGrid; }

private:
    // The scratch grid the brush is painted and blended in before the map
    // takes it.
    CGameMap m_brushGrid;
};

class CCliffTool : public CQuorTool {
public:
    CCliffTool();
    int GetGroup() const override { return TOOLGROUP_TERRAIN; }

    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) override;

    // Starts a line at tile (x, y), rounded down to even numbers.
    void StartLine(int x, int y);
    // Extends the line to tile `target` (rounded down to even) in two-corner
    // steps; false when the target is the line's end already.
    bool ExtendLine(CQuorEditDoc& doc, TEditPoint target);
    bool LineActive() const { return m_lineActive; }

    // The corner at which the line currently ends.
    TEditPoint corner{0, 0};

private:
    // The start corner already has a cliff: the line takes its direction
    // and side.
    void ContinueExistingCliff(const CGameMap& grid);
    void Step(CGameMap& grid, int direction);

    bool m_lineActive = false;
};

class CTreeTool : public CBrushTool {
public:
    CTreeTool();

    // Forgets the kind count of the last palette choice only.
    void Deactivate() override;
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;

    // Plants (or clears) the tree square of the current tree brush at
    // corner (x, y).
    void Plant(CQuorEditDoc& doc, TEditPoint centre);
};

class CPatchEraseTool : public CBrushTool {
public:
    CPatchEraseTool();

    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;

    // Deletes the ground patches that meet the erase brush at tile (x, y);
    // the number deleted.
    int Erase(CQuorEditDoc& doc, TEditPoint centre);

private:
    bool PatchTileAt(CQuorEditView* view, int x, int y, TEditPoint& tile) const;
};
