// The terrain, cliff, tree and patch-erasing tools in the running map editor,
// on Qt's offscreen platform: the palette's messages make a tool current and
// presses and drags on the map view paint terrain (blended into its
// surroundings, or refused whole), draw cliff lines, plant trees with a
// seeded generator and erase ground patches.
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/Wnd.h"
#include "engine/core/Rnd.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/ObjectPaletteEntry.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/TerrainTools.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace mfc;

namespace {

constexpr int kGrass = 2;
constexpr int kSand = 3;
constexpr int kRock = 4;

class TerrainToolsView : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_all);
        g_bNoMapFileVersion = 0;
        ResetEditState();
        app = std::make_unique<CQuorEditApp>();
        app->SetCommandLine({"-nologo"});
        ASSERT_TRUE(app->InitInstance());
        view = &app->GetMainFrame()->m_wndView;
        doc = app->GetDocument();
        ASSERT_NE(doc, nullptr);
        // The view takes the whole window: the object palette is hidden.
        app->GetMainFrame()->SendCommand(ID_VIEW_PALETTE);
        view->MoveWindow(0, 0, 800, 600);
        AfxPumpPendingMessages();
        grid = doc->GetGameMap();
        ASSERT_NE(grid, nullptr);
        ASSERT_GE(doc->GetMapSize(), 32);
        for (CVisualObj* obj : doc->AllObjects())
            doc->RemoveObject(obj);
        SetUpGrass();
        SetTerrainToolRandom(&random);
    }
    // A plain grass map without trees or cliffs, not modified.
    void SetUpGrass() {
        int columns = 0;
        int rows = 0;
        grid->GetSize(columns, rows);
        grid->SetCornerBitsInSquare(0, 0, std::max(columns, rows), kGrass, 0xFFFF);
        grid->UpdateTilesInRect(0, 0, columns, rows);
        doc->SetModifiedFlag(false);
    }
    void TearDown() override {
        SetTerrainToolRandom(nullptr);
        if (app) {
            if (doc)
                doc->SetModifiedFlag(false);
            if (CMainFrame* frame = app->GetMainFrame())
                frame->SendMessage(WM_CLOSE);
            app->ExitInstance();
        }
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    void Choose(UINT message, WORD classId, std::int32_t parameter) {
        entry = std::make_unique<CObjectPaletteEntry>();
        entry->message = message;
        entry->classId = classId;
        entry->parameter = parameter;
        view->SendMessage(message, 0, reinterpret_cast<LPARAM>(entry.get()));
    }
    void ChooseTerrain(int terrain, int brush) {
        Choose(WM_PALETTE_TERRAIN, TOOL_TERRAIN, terrain);
        view->SendCommand(BrushCommand(brush));
    }
    static UINT BrushCommand(int size) {
        switch (size) {
        case 0:
            return ID_BRUSH_0;
        case 1:
            return ID_BRUSH_1;
        case 3:
            return ID_BRUSH_3;
        case 5:
            return ID_BRUSH_5;
        case 7:
            return ID_BRUSH_7;
        default:
            return ID_BRUSH_9;
        }
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(UINT(x), UINT(y)); }
    static LPARAM Tile(int x, int y) { return At(x * 32 + 8, y * 32 + 8); }
    void Press(LPARAM point) { view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, point); }
    void Drag(LPARAM point) { view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, point); }
    void Release(LPARAM point) { view->SendMessage(WM_LBUTTONUP, 0, point); }
    void Hover(LPARAM point) { view->SendMessage(WM_MOUSEMOVE, 0, point); }

    std::vector<WORD> Corners() const {
        int columns = 0;
        int rows = 0;
        grid->GetSize(columns, rows);
        std::vector<WORD> out;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                out.push_back(grid->GetCorner(c, r));
        return out;
    }
    int Terrain(int c, int r) const { return grid->GetCorner(c, r) & kCornerTerrain; }
    int TreeAt(int c, int r) const { return (grid->GetCorner(c, r) & kCornerTree) >> kCornerTreeShift; }
    bool AllTilesValid() const {
        for (int r = 0; r < grid->TileRows(); ++r)
            for (int c = 0; c < grid->TileColumns(); ++c)
                if (!grid->IsTileValid(c, r))
                    return false;
        return true;
    }
    CVisualObj* AddPatch(int pixelX, int pixelY) {
        tagAnimCreateData r;
        CreateObjData(r, 0, 0, "ground_patch", 10, 0, LAYER_GROUND_PATCH, 65535, 0, 1, 0, 0, 0);
        r.pixelX = std::int16_t(pixelX);
        r.pixelY = std::int16_t(pixelY);
        TObjRecord rec(sizeof r);
        std::memcpy(rec.data(), &r, sizeof r);
        CVisualObj* obj = CreateMapObject(rec, FindObjectDef(108, 1));
        if (obj != nullptr && !doc->AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        return obj;
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    CRCRnd random;
    std::unique_ptr<CQuorEditApp> app;
    std::unique_ptr<CObjectPaletteEntry> entry;
    CQuorEditView* view = nullptr;
    CQuorEditDoc* doc = nullptr;
    CGameMap* grid = nullptr;
};

// Every tool of the map itself exists, of the terrain group.
TEST_F(TerrainToolsView, TheGroundToolsAreInTheToolList) {
    EXPECT_NE(dynamic_cast<CTerrainTool*>(FindToolById(TOOL_TERRAIN)), nullptr);
    EXPECT_NE(dynamic_cast<CCliffTool*>(FindToolById(TOOL_CLIFF)), nullptr);
    EXPECT_NE(dynamic_cast<CTreeTool*>(FindToolById(TOOL_TREES)), nullptr);
    EXPECT_NE(dynamic_cast<CPatchEraseTool*>(FindToolById(TOOL_ERASE_PATCH)), nullptr);
    for (WORD id : {TOOL_TERRAIN, TOOL_CLIFF, TOOL_TREES, TOOL_ERASE_PATCH})
        EXPECT_EQ(FindToolById(id)->GetGroup(), TOOLGROUP_TERRAIN) << id;
}

// A press paints the brush square; a third terrain beside two others is
// blended into the ring round it so that every tile stays drawable.
TEST_F(TerrainToolsView, ABrushStrokePaintsAndBlendsItsRing) {
    ChooseTerrain(kRock, 3);
    ASSERT_EQ(EditState().currentToolId, TOOL_TERRAIN);
    Press(Tile(10, 10));
    Release(Tile(10, 10));
    for (int r = 9; r <= 12; ++r)
        for (int c = 9; c <= 12; ++c)
            EXPECT_EQ(Terrain(c, r), kRock) << c << "," << r;
    EXPECT_EQ(Terrain(8, 10), kGrass);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(EditState().terrainBrushValid, 1);

    // Sand right against the rock: tiles between would hold three
    // terrains, so the ring round the sand is blended.
    ChooseTerrain(kSand, 1);
    auto* tool = dynamic_cast<CTerrainTool*>(FindToolById(TOOL_TERRAIN));
    ASSERT_NE(tool, nullptr);
    const int rings = tool->Paint(*doc, {13, 10}, true);
    EXPECT_GE(rings, 1);
    for (int r = 10; r <= 11; ++r)
        for (int c = 13; c <= 14; ++c)
            EXPECT_EQ(Terrain(c, r), kSand) << c << "," << r;
    EXPECT_TRUE(AllTilesValid());
}

// A stroke whose blend cannot be resolved is discarded whole: the map stays
// as it was and the outline shows an invalid brush; hovering only tests.
TEST_F(TerrainToolsView, AnUnresolvableStrokeRollsBack) {
    // A patchwork of every terrain: no ring round a brush can be made valid.
    for (int r = 4; r < 24; ++r)
        for (int c = 4; c < 24; ++c)
            grid->SetCornerBits(c, r, WORD((c * 3 + r * 2) % 5), kCornerTerrain);
    doc->SetModifiedFlag(false);
    const std::vector<WORD> before = Corners();
    ChooseTerrain(kGrass, 1);
    Hover(Tile(12, 12));
    EXPECT_EQ(EditState().terrainBrushValid, 0) << "hovering tests the brush";
    EXPECT_EQ(Corners(), before) << "a test changes nothing";
    Press(Tile(12, 12));
    Drag(Tile(14, 13));
    Release(Tile(14, 13));
    EXPECT_EQ(Corners(), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(EditState().terrainBrushValid, 0);

    Hover(Tile(1, 1));
    EXPECT_EQ(EditState().terrainBrushValid, 1) << "plain grass takes the brush";
}

// Brush size 0 paints the one corner nearest the cursor.
TEST_F(TerrainToolsView, BrushSizeZeroPaintsTheNearestCorner) {
    struct TCase {
        int x, y;     // client point
        int col, row; // corner painted
    };
    ChooseTerrain(kSand, 0);
    for (TCase c : {TCase{5 * 32 + 4, 6 * 32 + 4, 5, 6}, TCase{5 * 32 + 20, 9 * 32 + 4, 6, 9},
                    TCase{9 * 32 + 4, 9 * 32 + 17, 9, 10}, TCase{12 * 32 + 30, 12 * 32 + 31, 13, 13}}) {
        const std::vector<WORD> before = Corners();
        Press(At(c.x, c.y));
        Release(At(c.x, c.y));
        const std::vector<WORD> after = Corners();
        int changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
            changed += after[i] != before[i];
        EXPECT_EQ(changed, 1) << c.col << "," << c.row;
        EXPECT_EQ(Terrain(c.col, c.row), kSand) << c.col << "," << c.row;
    }
}

// At the map's edges the region is clamped: the paint reaches the edge
// corners, nothing beyond, and the brush grid keeps its size.
TEST_F(TerrainToolsView, PaintingAtTheEdgeClampsTheRegion) {
    ChooseTerrain(kRock, 5);
    auto* tool = dynamic_cast<CTerrainTool*>(FindToolById(TOOL_TERRAIN));
    ASSERT_NE(tool, nullptr);
    const int size = EditState().brushGridSize;
    int columns = 0;
    int rows = 0;
    grid->GetSize(columns, rows);
    for (TEditPoint at : {TEditPoint{0, 0}, TEditPoint{columns - 1, rows - 1}, TEditPoint{0, rows - 1}}) {
        EXPECT_GE(tool->Paint(*doc, at, true), 0) << at.x << "," << at.y;
        EXPECT_EQ(Terrain(at.x, at.y), kRock);
        EXPECT_EQ(EditState().brushGridSize, size);
    }
    EXPECT_TRUE(AllTilesValid());
}

// Dragging walks the brush one tile at a time, diagonally first, so a
// fast drag leaves no gaps.
TEST_F(TerrainToolsView, TheBrushWalksEveryTileOfADrag) {
    struct TCase {
        TEditPoint from, to;
        std::vector<TEditPoint> steps;
    };
    for (const TCase& c : {TCase{{5, 5}, {9, 7}, {{6, 6}, {7, 7}, {8, 7}, {9, 7}}},
                           TCase{{3, 3}, {3, 0}, {{3, 2}, {3, 1}, {3, 0}}},
                           TCase{{4, 4}, {2, 6}, {{3, 5}, {2, 6}}}, TCase{{1, 1}, {1, 1}, {}}}) {
        TEditPoint centre = c.from;
        std::vector<TEditPoint> seen;
        WalkBrush(centre, c.to, [&](TEditPoint p) { seen.push_back(p); });
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(centre, c.to);
    }

    ChooseTerrain(kSand, 1);
    Hover(Tile(4, 4));
    Press(Tile(4, 4));
    Drag(Tile(12, 8));
    Release(Tile(12, 8));
    for (TEditPoint p :
         {TEditPoint{4, 4}, TEditPoint{6, 6}, TEditPoint{8, 8}, TEditPoint{10, 8}, TEditPoint{12, 8}})
        EXPECT_EQ(Terrain(p.x, p.y), kSand) << p.x << "," << p.y;

    // A drag that comes in from outside the view starts where it enters:
    // no line is painted from the parked brush.
    SetUpGrass();
    EditState().brushCentre = CPoint(kBrushCentreOutside, kBrushCentreOutside);
    Drag(Tile(20, 15));
    Release(Tile(20, 15));
    EXPECT_EQ(Terrain(20, 15), kSand);
    EXPECT_EQ(Terrain(19, 14), kGrass);
    EXPECT_EQ(Terrain(2, 2), kGrass);
}

// A cliff line's side bit follows the transition table: it flips on a
// turn from north to east, south to west, west to south and east to north.
TEST_F(TerrainToolsView, ACliffLineCarriesItsSideThroughTurns) {
    struct TCase {
        TEditPoint first, second; // tiles dragged to after a press at (10, 10)
        int direction;            // the last leg's direction
        int side;                 // the side after the turn
    };
    const TCase cases[] = {
        {{10, 4}, {16, 4}, 3, 0},   // north, then east: flips
        {{16, 10}, {16, 4}, 0, 0},  // east, then north: flips
        {{10, 16}, {4, 16}, 2, 0},  // south, then west: flips
        {{4, 10}, {4, 16}, 1, 0},   // west, then south: flips
        {{16, 10}, {16, 16}, 1, 1}, // east, then south: kept
        {{10, 4}, {4, 4}, 2, 1},    // north, then west: kept
        {{10, 16}, {16, 16}, 3, 1}, // south, then east: kept
        {{4, 10}, {4, 4}, 0, 1},    // west, then north: kept
    };
    Choose(WM_PALETTE_TERRAIN, TOOL_CLIFF, kGrass);
    ASSERT_EQ(EditState().currentToolId, TOOL_CLIFF);
    auto* tool = dynamic_cast<CCliffTool*>(FindToolById(TOOL_CLIFF));
    ASSERT_NE(tool, nullptr);
    for (const TCase& c : cases) {
        SetUpGrass();
        Press(Tile(10, 10));
        EXPECT_EQ(tool->corner, (TEditPoint{11, 11}));
        Drag(Tile(c.first.x, c.first.y));
        Drag(Tile(c.second.x, c.second.y));
        EXPECT_EQ(EditState().cliffDirection, c.direction) << c.second.x << "," << c.second.y;
        EXPECT_EQ(EditState().cliffSide, c.side) << c.second.x << "," << c.second.y;
        EXPECT_EQ(tool->corner, (TEditPoint{c.second.x + 1, c.second.y + 1}));
        // The corner at the end of the line carries the mark and the side.
        const WORD end = grid->GetCorner(tool->corner.x, tool->corner.y);
        EXPECT_NE(end & kCornerCliff, 0);
        EXPECT_EQ((end & kCornerCliffSide) != 0, c.side != 0);
        Release(Tile(c.second.x, c.second.y));
        EXPECT_TRUE(doc->IsModified());
    }
}

// A press on an odd tile starts at the even tile to its upper left; a line
// started on an existing cliff continues with that cliff's side.
TEST_F(TerrainToolsView, ACliffStartsOnEvenTilesAndContinuesExistingCliffs) {
    Choose(WM_PALETTE_TERRAIN, TOOL_CLIFF, kGrass);
    auto* tool = dynamic_cast<CCliffTool*>(FindToolById(TOOL_CLIFF));
    ASSERT_NE(tool, nullptr);
    Press(Tile(7, 9));
    EXPECT_EQ(EditState().brushCentre, CPoint(6, 8));
    EXPECT_EQ(tool->corner, (TEditPoint{7, 9}));
    Release(Tile(7, 9));

    // A line running east on side 0 ends at corner (11, 5).
    Press(Tile(10, 4));
    Drag(Tile(10, 2));
    Drag(Tile(14, 2));
    Release(Tile(14, 2));
    ASSERT_EQ(EditState().cliffSide, 0);
    for (int c = 12; c <= 15; ++c)
        ASSERT_NE(grid->GetCorner(c, 3) & kCornerCliff, 0) << c;
    // Pressing on its last corner continues eastward with its side.
    Press(Tile(14, 2));
    Drag(Tile(18, 2));
    EXPECT_EQ(EditState().cliffDirection, 3);
    EXPECT_EQ(EditState().cliffSide, 0);
    EXPECT_EQ(grid->GetCorner(19, 3) & (kCornerCliff | kCornerCliffSide), kCornerCliff);
    Release(Tile(18, 2));
}

// A cliff line drawn on grass is shown from the terrain set's cliff sheets:
// every cliff tile of the line is painted (never left black), shows rock
// where the grass was, and lets the grass through the sheet's key colour.
TEST_F(TerrainToolsView, ACliffLineIsDrawnFromTheCliffSheets) {
    const auto grab = [this] {
        view->Invalidate();
        AfxPumpPendingMessages();
        return view->GetWidget()->grab().toImage();
    };
    const QImage grass = grab();
    Choose(WM_PALETTE_TERRAIN, TOOL_CLIFF, kGrass);
    Press(Tile(4, 4));
    Drag(Tile(4, 10));
    Drag(Tile(12, 10));
    Release(Tile(12, 10));
    const QImage cliffs = grab();
    ASSERT_EQ(view->GetScrollPosition(), CPoint(0, 0));

    int cliffTiles = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            if (!(grid->GetTile(c, r) & 0x400))
                continue;
            ++cliffTiles;
            int black = 0;
            int rock = 0;
            int ground = 0;
            for (int y = r * 32; y < r * 32 + 32; ++y) {
                for (int x = c * 32; x < c * 32 + 32; ++x) {
                    const QRgb shown = cliffs.pixel(x, y) & 0xFFFFFFu;
                    black += shown == 0 ? 1 : 0;
                    if (shown == (grass.pixel(x, y) & 0xFFFFFFu))
                        ++ground;
                    else
                        ++rock;
                }
            }
            SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
            EXPECT_LT(black, 32 * 32);
            EXPECT_GT(rock, 0);
            EXPECT_GT(ground, 0);
        }
    }
    // Two legs of three blocks and the turn between them.
    EXPECT_GE(cliffTiles, 16);
}

// A tree planted with the tree tool is in the picture straight away: its
// crown over the tiles above it and its shadow beside it, from the frame of
// its own kind.
TEST_F(TerrainToolsView, APlantedTreeIsDrawnAtOnce) {
    AfxPumpPendingMessages();
    const QImage before = view->GetWidget()->grab().toImage();
    std::vector<int> changedByKind;
    for (int kind : {2, 6}) {
        Choose(WM_PALETTE_TREES, TOOL_TREES, kind);
        view->SendCommand(ID_BRUSH_1);
        view->SendCommand(ID_TREE_DENSITY_100);
        const int column = 6 + kind * 2;
        Press(Tile(column, 10));
        Release(Tile(column, 10));
        ASSERT_EQ(TreeAt(column, 10), kind);
        AfxPumpPendingMessages();
        const QImage after = view->GetWidget()->grab().toImage();
        int changed = 0;
        for (int y = 10 * 32 - 96; y < 11 * 32; ++y)
            for (int x = column * 32 - 32; x < column * 32 + 64; ++x)
                changed += (after.pixel(x, y) != before.pixel(x, y)) ? 1 : 0;
        changedByKind.push_back(changed);
    }
    EXPECT_GT(changedByKind[0], 300);
    EXPECT_GT(changedByKind[1], 300);
    EXPECT_NE(changedByKind[0], changedByKind[1]);
}

// Tree planting: density 100 fills every eligible corner, never on tiles
// touching water or a cliff; a seeded density test is repeatable; kind 0
// with no kind count only clears; brush size 0 changes nothing.
TEST_F(TerrainToolsView, TreesArePlantedByDensityOnEligibleTilesOnly) {
    auto* tool = dynamic_cast<CTreeTool*>(FindToolById(TOOL_TREES));
    ASSERT_NE(tool, nullptr);
    grid->SetCornerBits(12, 12, 0, kCornerTerrain); // deep water
    grid->SetCornerBits(8, 14, kCornerCliff, 0);
    Choose(WM_PALETTE_TREES, TOOL_TREES, (3 << 16) | 4);
    ASSERT_EQ(EditState().currentToolId, TOOL_TREES);
    ASSERT_EQ(EditState().treeKindCount, 3);
    view->SendCommand(ID_BRUSH_9);
    view->SendCommand(ID_TREE_DENSITY_100);
    Press(Tile(10, 12));
    Release(Tile(10, 12));
    for (int r = 8; r < 17; ++r) {
        for (int c = 6; c < 15; ++c) {
            const bool eligible = grid->IsBuildableTile(c, r);
            if (eligible) {
                EXPECT_GE(TreeAt(c, r), 4) << c << "," << r;
                EXPECT_LE(TreeAt(c, r), 6) << c << "," << r;
            } else {
                EXPECT_EQ(TreeAt(c, r), 0) << c << "," << r;
            }
        }
    }
    EXPECT_EQ(TreeAt(11, 11), 0) << "the tile left-above the water corner touches it";
    EXPECT_EQ(TreeAt(5, 12), 0) << "outside the square";
    EXPECT_TRUE(doc->IsModified());

    // Density 30 with a seeded generator: some but not all, and the same
    // seed gives the same trees.
    view->SendCommand(ID_TREE_DENSITY_10 + 2);
    std::vector<WORD> first;
    for (int pass = 0; pass < 2; ++pass) {
        random.SetSeed(77);
        tool->Plant(*doc, {22, 22});
        std::vector<WORD> trees;
        int planted = 0;
        for (int r = 18; r < 27; ++r)
            for (int c = 18; c < 27; ++c) {
                trees.push_back(WORD(TreeAt(c, r)));
                planted += TreeAt(c, r) != 0;
            }
        EXPECT_GT(planted, 5);
        EXPECT_LT(planted, 50);
        if (pass == 0)
            first = trees;
        else
            EXPECT_EQ(trees, first);
    }

    // Kind 0 without a count clears the square.
    EditState().treeKind = 0;
    EditState().treeKindCount = 0;
    tool->Plant(*doc, {10, 12});
    for (int r = 8; r < 17; ++r)
        for (int c = 6; c < 15; ++c)
            EXPECT_EQ(TreeAt(c, r), 0) << c << "," << r;

    // Brush size 0 changes nothing.
    EditState().treeKind = 5;
    view->SendCommand(ID_BRUSH_0);
    doc->SetModifiedFlag(false);
    const std::vector<WORD> before = Corners();
    Press(Tile(10, 12));
    Release(Tile(10, 12));
    EXPECT_EQ(Corners(), before);
    EXPECT_FALSE(doc->IsModified());
}

// Add mode keeps the trees that are there; tiles a building occupies get
// none; leaving the tool forgets the kind count only.
TEST_F(TerrainToolsView, AddModeKeepsTreesAndOccupiedTilesStayBare) {
    Choose(WM_PALETTE_BUILDING, 44, 2);
    Hover(Tile(20, 12));
    Press(Tile(20, 12));
    Release(Tile(20, 12));
    int occupied = 0;
    for (int r = 8; r < 17; ++r)
        for (int c = 16; c < 25; ++c)
            occupied += grid->TestTileFlag(c, r, 1);
    ASSERT_GT(occupied, 0) << "the building marks its tiles";

    auto* tool = dynamic_cast<CTreeTool*>(FindToolById(TOOL_TREES));
    ASSERT_NE(tool, nullptr);
    Choose(WM_PALETTE_TREES, TOOL_TREES, 7);
    view->SendCommand(ID_BRUSH_9);
    view->SendCommand(ID_TREE_DENSITY_100);
    tool->Plant(*doc, {20, 12});
    for (int r = 8; r < 17; ++r)
        for (int c = 16; c < 25; ++c)
            EXPECT_EQ(TreeAt(c, r) == 0, grid->TestTileFlag(c, r, 1) != 0) << c << "," << r;

    grid->SetCornerBits(10, 10, WORD(9 << kCornerTreeShift), kCornerTree);
    view->SendCommand(ID_TREE_ADD_MODE);
    ASSERT_EQ(EditState().treeAddMode, 1);
    view->SendCommand(ID_TREE_DENSITY_10);
    random.SetSeed(3);
    tool->Plant(*doc, {10, 10});
    EXPECT_NE(TreeAt(10, 10), 0) << "add mode clears nothing";
    view->SendCommand(ID_TREE_ADD_MODE);
    view->SendCommand(ID_TREE_DENSITY_100);
    tool->Plant(*doc, {10, 10});
    EXPECT_EQ(TreeAt(10, 10), 7);

    EditState().treeKindCount = 4;
    view->SendCommand(ID_TOOL_SELECT);
    EXPECT_EQ(EditState().treeKindCount, 0);
    EXPECT_EQ(EditState().treeKind, 7);
}

// The patch-erasing tool deletes the ground patches under its brush and
// leaves the others; a drag erases along its path.
TEST_F(TerrainToolsView, PatchErasingDeletesPatchesUnderTheBrush) {
    CVisualObj* near = AddPatch(10 * 32 + 4, 10 * 32 + 4);
    CVisualObj* far = AddPatch(20 * 32, 4 * 32);
    CVisualObj* onPath = AddPatch(14 * 32 + 2, 14 * 32 + 2);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(onPath, nullptr);
    const auto count = [&] {
        int n = 0;
        for (CVisualObj* obj : doc->AllObjects())
            n += obj->GetClassId() == 108;
        return n;
    };
    ASSERT_EQ(count(), 3);
    doc->SetModifiedFlag(false);
    Choose(WM_PALETTE_ERASE, TOOL_ERASE_PATCH, 0);
    ASSERT_EQ(EditState().currentToolId, TOOL_ERASE_PATCH);
    view->SendCommand(ID_BRUSH_1);
    Press(Tile(10, 10));
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(doc->IsModified());
    Drag(Tile(14, 14));
    Release(Tile(14, 14));
    EXPECT_EQ(count(), 1);
    for (CVisualObj* obj : doc->AllObjects())
        EXPECT_EQ(obj, far);
}

} // namespace
