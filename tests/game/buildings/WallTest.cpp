/*
 * Checks walls from the bare rules up to whole groups on a map. The first tests call the shape,
 * damage frame and line functions directly, without a world; the later ones place pieces through
 * the fixture and watch shape, picture and cell flags change as neighbours come and go. An upgrade
 * order spreads from the piece that receives it to its group, which then shares one leader until
 * the work ends or is stopped. The placement preview turns drag events into line cells and, once
 * confirmed, into a record in the session. The last tests cover saving, creation records, fog
 * pictures and the class made for each kind.
 */
#include "game/buildings/Walls.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/buildings/MapFeatures.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/world/GameMap.h"
#include "tests/game/buildings/WallWorld.h"

#include <cstring>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

class CWallTest : public CWallWorldTest {
protected:
    // The order carries its target in className. The upgrade test takes the expected price and
    // build time from the definition "to_wall_stone".
    tagOrderDef& UpgradeOrder() {
        tagOrderDef& order = Order("Upgrade", {});
        std::strncpy(order.name, "upgrade", sizeof order.name - 1);
        std::strncpy(order.className, "wall_stone", sizeof order.className - 1);
        return order;
    }
    // A placement preview of the kind (not on the map).
    CWWall* Preview(std::uint16_t kind) {
        // The cell 0, 0 is only a start value; the cells a preview covers come from the drag
        // events sent to it later. A test that makes a preview also destroys it.
        tagObjCreateData record = MakeRecord(kind, 0, 0, 1);
        record.flags |= 0x4;
        return dynamic_cast<CWWall*>(CreateObject(kind, &record, kCreateLocal));
    }
    // Gives a point inside the cell and not on its corner, so the conversion back has to round
    // down. Cell 14, 12 becomes pixel 453, 391, and dividing by 32 gives 14, 12 again.
    static std::uintptr_t Pixel(std::int16_t x, std::int16_t y) {
        return static_cast<std::uintptr_t>(
            Point(static_cast<std::int16_t>(x * 32 + 5), static_cast<std::int16_t>(y * 32 + 7)));
    }
};

// EXPECT_EQ cannot deduce a type from a bare braced list; this gives the list the vector type that
// BuildWallLine returns.
std::vector<TWallLineCell> Cells(std::initializer_list<TWallLineCell> cells) {
    return cells;
}

} // namespace

// ---- The join rule ----

TEST(WallShapeRule, TowersAtEndsCornersAndJunctionsRunsOnlyBetweenTwoOppositeNeighbours) {
    // The shape is a mask of neighbours: north 1, east 2, south 4, west 8. East and south give 2 +
    // 4 = 6, and a T of east, south and west gives 14. Exactly two opposite neighbours do not give
    // their sum (10 or 5) but one of the two run shapes.
    struct TCase {
        const char* what;
        bool n, e, s, w;
        std::uint16_t shape;
    };
    const TCase cases[] = {
        {"lone piece", false, false, false, false, 0},
        {"end with a west neighbour", false, false, false, true, 8},
        {"end with a north neighbour", true, false, false, false, 1},
        {"corner east and south", false, true, true, false, 6},
        {"corner north and west", true, false, false, true, 9},
        {"T of east, west and south", false, true, true, true, 14},
        {"T of north, south and east", true, true, true, false, 7},
        {"cross", true, true, true, true, 15},
        {"horizontal run", false, true, false, true, kWallShapeHorizontal},
        {"vertical run", true, false, true, false, kWallShapeVertical},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ComputeWallShape(c.n, c.e, c.s, c.w), c.shape) << c.what;
    // A full mask still means a tower, while 16 and 24 are the run shapes that line cells use. The
    // value 32 belongs to neither group and falls back to the horizontal picture.
    EXPECT_EQ(GetWallShapePicture(15), kWallPicTower);
    EXPECT_EQ(GetWallShapePicture(16), kWallPicHorz);
    EXPECT_EQ(GetWallShapePicture(24), kWallPicVert);
    EXPECT_EQ(GetWallShapePicture(32), kWallPicHorz);
}

TEST(WallShapeRule, DamageFramesCountDownFromTheLastAndAZeroMaximumIsWhole) {
    struct TCase {
        std::uint16_t health, maximum;
        std::int32_t frames, frame;
    };
    // The results fit frames - 1 - health * frames / maximum in whole numbers, never below 0. For
    // 150 of 300 with 4 frames that is 3 - 2 = 1; full health gives 3 - 4, held at 0. A maximum of
    // 0 or a frame count of 0 gives frame 0 instead of a division or a negative frame.
    const TCase cases[] = {
        {300, 300, 4, 0}, {299, 300, 4, 0}, {150, 300, 4, 1}, {1, 300, 4, 3},
        {0, 300, 4, 3},   {5, 0, 4, 0},     {100, 300, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetWallDamageFrame(c.health, c.maximum, c.frames), c.frame) << c.health << "/" << c.maximum;
}

// ---- Line placement ----

TEST(WallLine, BentLinesGoAlongTheLongerSideFirstAndAltTakesTheOtherCorner) {
    // The drag spans 4 cells in x and 2 in y, so it runs along x to the corner 14, 10 and then
    // along y: 4 + 2 + 1 = 7 cells, the corner counted once. Both ends and the corner have shape
    // 0, a tower; the cells between are runs, 16 along x and 24 along y.
    EXPECT_EQ(
        BuildWallLine(10, 10, 14, 12, false),
        Cells(
            {{10, 10, 0}, {11, 10, 16}, {12, 10, 16}, {13, 10, 16}, {14, 10, 0}, {14, 11, 24}, {14, 12, 0}}));
    // Same ends and same length, but the short side comes first, which moves the corner to 10, 12.
    EXPECT_EQ(
        BuildWallLine(10, 10, 14, 12, true),
        Cells(
            {{10, 10, 0}, {10, 11, 24}, {10, 12, 0}, {11, 12, 16}, {12, 12, 16}, {13, 12, 16}, {14, 12, 0}}));
    // Taller than wide: y first; dragged up and to the left.
    EXPECT_EQ(BuildWallLine(5, 9, 4, 6, false),
              Cells({{5, 9, 0}, {5, 8, 24}, {5, 7, 24}, {5, 6, 0}, {4, 6, 0}}));
}

TEST(WallLine, StraightAndSingleCellLinesIgnoreAlt) {
    // Start and end are the same cell here, and it must appear once, not twice.
    EXPECT_EQ(BuildWallLine(3, 4, 3, 4, true), Cells({{3, 4, 0}}));
    // A straight line has no corner to move, so the flag changes nothing.
    EXPECT_EQ(BuildWallLine(3, 4, 6, 4, true), Cells({{3, 4, 0}, {4, 4, 16}, {5, 4, 16}, {6, 4, 0}}));
    EXPECT_EQ(BuildWallLine(3, 4, 3, 2, false), Cells({{3, 4, 0}, {3, 3, 24}, {3, 2, 0}}));
}

TEST(WallLine, AnEndlessDragIsCutAtTheCapacityAndStillEndsAtTheCursor) {
    // The full line would take 3000 + 2000 + 1 = 5001 cells. The last kept entry is the cursor's
    // cell and not the next one along the path, so neighbouring entries are not sure to touch at
    // the end of a cut line.
    const std::vector<TWallLineCell> line = BuildWallLine(0, 0, 3000, 2000, false);
    ASSERT_EQ(line.size(), kWallPreviewCapacity);
    EXPECT_EQ(line.front(), (TWallLineCell{0, 0, 0}));
    EXPECT_EQ(line.back(), (TWallLineCell{3000, 2000, 0}));
}

// ---- Pieces on the map ----

TEST_F(CWallTest, PiecesJoinTheirOwnMaterialOnlyAndFollowNeighboursThatComeAndGo) {
    // The middle piece has only a west neighbour when it is placed and becomes a run when the east
    // piece arrives, so a new piece must refresh the shapes around it.
    CWWall* west = Piece(kKindWallWood, 10, 10);
    CWWall* middle = Piece(kKindWallWood, 11, 10);
    CWWall* east = Piece(kKindWallWood, 12, 10);
    // Stands directly beside the middle piece, yet neither joins the other: the stone piece keeps
    // shape 0 and the middle stays a run.
    CWWall* stone = Piece(kKindWallStone, 11, 11);
    ASSERT_TRUE(west && middle && east && stone);
    EXPECT_EQ(west->shape, 2);
    EXPECT_EQ(middle->shape, kWallShapeHorizontal);
    EXPECT_EQ(east->shape, 8);
    EXPECT_EQ(stone->shape, 0);
    EXPECT_EQ(middle->drawDef, FindDrawDef("walls_wood_horz"));
    EXPECT_EQ(stone->drawDef, FindDrawDef("walls_stone_tower"));
    EXPECT_NE(CellWord(11, 10) & kCellWall, 0u);

    // A wooden piece south of the middle makes it a T junction (a tower).
    CWWall* south = Piece(kKindWallWood, 11, 9);
    ASSERT_NE(south, nullptr);
    // The new piece at y 9 sets bit 1, the one ComputeWallShape gives for its first neighbour
    // flag. With east 2 and west 8 the mask is 11, which is no run, so the picture changes to the
    // tower.
    EXPECT_EQ(middle->shape, 1 + 2 + 8);
    EXPECT_EQ(middle->drawDef, FindDrawDef("walls_wood_tower"));

    // Destroyed, it leaves a lasting one-cell debris and the middle a run.
    south->DestroySelf(0);
    // The neighbour is refreshed by the destruction itself; no time has to pass and no further
    // call is needed.
    EXPECT_EQ(middle->shape, kWallShapeHorizontal);
    CWDebris* debris = FindDebris();
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->tileX, 11);
    EXPECT_EQ(debris->tileY, 9);
    EXPECT_EQ(debris->debrisWidth, 1);
    EXPECT_EQ(debris->debrisHeight, 1);
    EXPECT_NE(debris->stays, 0u);
    // The debris does not hold the wall flag, so the cell stops counting as wall as soon as the
    // piece is gone.
    EXPECT_EQ(CellWord(11, 9) & kCellWall, 0u);
}

TEST_F(CWallTest, ADamagedPieceShowsTheDestroyedPictureOfItsShapeClass) {
    CWWall* a = Piece(kKindWallStone, 20, 20);
    CWWall* b = Piece(kKindWallStone, 20, 21);
    CWWall* c = Piece(kKindWallStone, 20, 22);
    ASSERT_TRUE(a && b && c);
    // The damaged picture depends on the shape, so the test first makes sure that b, with a
    // neighbour on both sides in y, is a vertical run.
    ASSERT_EQ(b->shape, kWallShapeVertical);
    // TakeDamage swaps the picture on its own. The piece keeps its shape class, so it shows the
    // damaged vertical picture and not a tower.
    b->TakeDamage(0, kHealth / 2, 0);
    ASSERT_EQ(b->health, kHealth / 2);
    EXPECT_EQ(b->drawDef, FindDrawDef("walls_stone_vert_dest"));
    EXPECT_EQ(b->drawState->GetFrameColumn(), 1);
    // Writing the field does not refresh the picture, hence the direct call after it. With a
    // maximum of 0 the piece counts as whole, although its health is still at half.
    b->maxHealth = 0;
    b->ApplyDamagePicture();
    EXPECT_EQ(b->drawDef, FindDrawDef("walls_stone_vert"));
}

// ---- The stone upgrade of a wooden group ----

TEST_F(CWallTest, AGroupOfSevenPiecesAndAGateCostsSeventeenTimesTheUpgradeAndTurnsToStoneTogether) {
    // Seven pieces in an L, a wooden gate north of the first, and a stone
    // piece and another kingdom's piece that are not part of the group.
    std::vector<CWWall*> pieces;
    // Fills x 10 to 14 at y 20, which makes pieces[4] the corner at 14, 20. The order is later
    // given to pieces[3] at 13, 20, a piece inside the group, so the search has to spread in both
    // directions.
    for (std::int16_t x = 10; x < 15; ++x)
        pieces.push_back(Piece(kKindWallWood, x, 20));
    pieces.push_back(Piece(kKindWallWood, 14, 21));
    pieces.push_back(Piece(kKindWallWood, 14, 22));
    CWGateWood* gate = Gate(kKindGateWood, 10, 17, 0);
    ASSERT_NE(gate, nullptr);
    // The gate takes up y 17 to 19 and so touches the first piece at y 20. Without this contact it
    // would not belong to the group, and the cost below would not hold.
    ASSERT_EQ(gate->tileY + gate->length, 20);
    CWWall* stone = Piece(kKindWallStone, 15, 20);
    // Touches the end of the L at 14, 22 and is of the same material; only its kingdom keeps it
    // out of the group.
    CWWall* foreign = Piece(kKindWallWood, 14, 23, 2);
    ASSERT_TRUE(stone && foreign);

    const tagRaceDef* part = GetRaceDef(FindObjectDef("to_wall_stone", 1), 1);
    ASSERT_NE(part, nullptr);
    tagOrderDef& order = UpgradeOrder();
    std::uint32_t cost[5] = {};
    ASSERT_EQ(pieces[3]->GetObjectCost(&order, cost), 1u);
    // With one share for each of the seven pieces, the gate accounts for the other ten of the
    // seventeen. A negative cost in the definition counts as 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cost[i], static_cast<std::uint32_t>(part->cost[i] > 0 ? part->cost[i] : 0) * 17u) << i;
    // The cost query must leave no marks behind, so that one count of the group cannot affect the
    // next.
    for (CWWall* piece : pieces)
        EXPECT_EQ(piece->visitMark, 0u);

    // Without the whole group's cost nothing happens.
    CTreasury* treasury = GetKingdomTreasury(1);
    std::uint32_t stock[4];
    for (int i = 0; i < 4; ++i)
        stock[i] = treasury->GetAmount(i);
    std::uint32_t most[4];
    // Takes away just enough to leave one unit less than the price. With 1000 in stock and a cost
    // of 170, 831 are spent and 169 remain. A resource that costs nothing is left alone. The stock
    // must cover the cost, because the subtraction is unsigned.
    for (int i = 0; i < 4; ++i)
        most[i] = cost[i] > 0 ? stock[i] - cost[i] + 1 : 0;
    treasury->SpendAll(most);
    pieces[3]->UsePower(&order);
    // A refused upgrade must leave the piece free: with a leader or a program already set, it
    // would look busy and the second try below would not start from the same state.
    EXPECT_EQ(pieces[3]->groupLeader, 0);
    EXPECT_EQ(pieces[3]->program, nullptr);
    treasury->AddAll(most);

    pieces[3]->UsePower(&order);
    // The pending upgrade sits on the piece that got the order, which becomes the leader. The
    // group is paid for once, at the start, and the leader's own groupLeader holds its own handle
    // too.
    ASSERT_NE(pieces[3]->pendingUpgrade, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(treasury->GetAmount(i), stock[i] - cost[i]) << i;
    for (CWWall* piece : pieces)
        EXPECT_EQ(piece->groupLeader, pieces[3]->GetHandle());
    EXPECT_EQ(gate->groupLeader, pieces[3]->GetHandle());
    EXPECT_EQ(foreign->groupLeader, 0);
    // A piece of the group answers with its leader's menu and queries.
    EXPECT_EQ(pieces[0]->GetObjectMenuDef(), pieces[3]->GetObjectMenuDef());

    // The group shares a single build time, not one for each piece; the extra 3000 leaves room for
    // the work to finish.
    RunFor(static_cast<std::uint32_t>(part->buildTime > 0 ? part->buildTime : 0) + 3000);
    // These are the same pointers as before, so the upgrade changes the pieces in place: the
    // material flag and the definition are replaced, and the leader is released.
    for (CWWall* piece : pieces) {
        EXPECT_EQ(piece->isStone, 1u);
        EXPECT_EQ(piece->groupLeader, 0);
        EXPECT_EQ(piece->definition, FindObjectDef(kKindWallStone, 1));
    }
    EXPECT_EQ(gate->isStone, 1u);
    EXPECT_EQ(gate->baseFrame, GetGateBaseFrame(0, true));
    EXPECT_EQ(foreign->isStone, 0u);
    // Now stone, the corner piece at 14,20 joins the stone piece east of it
    // and the gate, whose seven cells wide footprint lies north of it.
    EXPECT_EQ(pieces[4]->shape, 1 + 2 + 4 + 8);
    EXPECT_EQ(pieces[4]->drawDef, FindDrawDef("walls_stone_tower"));
}

TEST_F(CWallTest, CancelOnAnyPieceEndsTheGroupThroughItsLeader) {
    CWWall* a = Piece(kKindWallWood, 30, 30);
    CWWall* b = Piece(kKindWallWood, 31, 30);
    ASSERT_TRUE(a && b);
    // The order goes to a, which becomes the leader, while the stop below goes to b. The stop
    // therefore has to find its way from a member to the piece that holds the pending upgrade.
    a->UsePower(&UpgradeOrder());
    ASSERT_EQ(b->groupLeader, a->GetHandle());
    ASSERT_NE(a->program, nullptr);
    b->UsePower(&Order("Stop", {}));
    EXPECT_EQ(a->groupLeader, 0);
    EXPECT_EQ(b->groupLeader, 0);
    EXPECT_EQ(a->pendingUpgrade, nullptr);
}

// ---- The placement preview ----

TEST_F(CWallTest, ThePreviewFollowsTheDragAndSendsBuildableCellsFromTheBuilderOutward) {
    CWWall* preview = Preview(kKindWallStone);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetFlags() & kObjNotOnMap, 0u);
    RevealRect(0, 0, 30, 30, 0, 1, nullptr);
    // This cell lies on the path of the drag, third of its seven cells, and is the one expected to
    // carry the skip marker.
    OccupyCell(12, 10);
    // The cursor comes first and the start of the drag second: the line runs from 10, 10 to 14, 12
    // and has 7 cells.
    preview->OnEvent(kEventPlaceAtPixel, Pixel(14, 12), Pixel(10, 10));
    ASSERT_EQ(preview->GetPreviewCells().size(), 7u);
    EXPECT_EQ(preview->GetPreviewCells()[5], (TWallLineCell{14, 11, 24}));
    // The key alone rebuilds the line from the last drag, with no new mouse event. The second cell
    // shows which corner is in use: 10, 11 with Alt held, 11, 10 without.
    preview->OnEvent(kEventKeyDown, kKeyAlt, 0);
    EXPECT_EQ(preview->GetPreviewCells()[1], (TWallLineCell{10, 11, 24}));
    preview->OnEvent(kEventKeyUp, kKeyAlt, 0);
    EXPECT_EQ(preview->GetPreviewCells()[1], (TWallLineCell{11, 10, 16}));

    // A builder nearer the end than the start: the cells go in reverse.
    CWUnit* builder = Soldier(16, 13);
    ASSERT_NE(builder, nullptr);
    ObjList selection;
    selection.Add(builder);
    view.selectionList = &selection;
    EXPECT_EQ(preview->OnEvent(kEventPlacementConfirmed, 0, 0), 1u);
    // The view holds a pointer to a list on this function's stack, so it must be cleared before
    // the test returns.
    view.selectionList = nullptr;
    ASSERT_EQ(session.wallLines.size(), 1u);
    const std::vector<TWallLineRecord>& sent = session.wallLines[0];
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent.front(), (TWallLineRecord{14, 12, 0, 1}));
    EXPECT_EQ(sent.back(), (TWallLineRecord{10, 10, 0, 1}));
    // The taken cell is marked with the one skip marker.
    EXPECT_EQ(sent[4], (TWallLineRecord{12, 10, kWallLineSkip, 1}));
    DestroyObject(preview, 0);
}

TEST_F(CWallTest, ADragBeyondTheMapStaysOnTheMap) {
    CWWall* preview = Preview(kKindWallWood);
    ASSERT_NE(preview, nullptr);
    // The start at pixel -500, 40 is held at column 0 and falls in row 40 / 32 = 1. The cursor at
    // 30000 would be cell 937, and it is held at the last cell of the map in both directions.
    preview->OnEvent(kEventPlaceAtPixel, Point(30000, 30000), Point(-500, 40));
    const std::vector<TWallLineCell>& cells = preview->GetPreviewCells();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), (TWallLineCell{0, 1, 0}));
    EXPECT_EQ(cells.back(), (TWallLineCell{kTestMapSize - 1, kTestMapSize - 1, 0}));
    for (const TWallLineCell& cell : cells)
        EXPECT_TRUE(IsCellInMap(cell.x, cell.y));
    DestroyObject(preview, 0);
}

// ---- Records ----

TEST_F(CWallTest, APieceSavesItsSegmentAndShapeFieldsAndRefusesAShapeNoPieceTakes) {
    CWWall* a = Piece(kKindWallWood, 5, 5);
    CWWall* b = Piece(kKindWallWood, 5, 6);
    ASSERT_TRUE(a && b);
    const TObjectHandle leader = b->GetHandle();
    // The leader and both aux values are set by hand, since nothing here starts an upgrade. The
    // aux values are two unlike patterns, so they can be told apart and found again in the saved
    // bytes.
    a->groupLeader = leader;
    a->wallAux1 = 0x11223344;
    a->wallAux2 = 0x55667788;
    std::vector<std::uint8_t> bytes;
    auto* loaded = dynamic_cast<CWWall*>(SaveAndLoad(a, &bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), kKindWallWood);
    // The neighbour at y 6 sets the south bit, 4.
    EXPECT_EQ(loaded->shape, 4);
    EXPECT_EQ(loaded->isStone, 0u);
    EXPECT_EQ(loaded->wallAux1, 0x11223344u);
    EXPECT_EQ(loaded->wallAux2, 0x55667788u);
    EXPECT_EQ(loaded->groupLeader, leader);
    EXPECT_NE(loaded->GetFlags() & kObjWallSegment, 0u);

    // The record ends with shape, aux1, aux2: a shape of 40 is refused.
    DeleteAllObjects();
    std::size_t at = 0;
    // Looks for the ten bytes of a 16-bit shape followed by the two 32-bit aux values, so i is the
    // place of the shape. An offset of 0 can stand for "not found", because the record begins with
    // the object's id.
    for (std::size_t i = 0; i + 10 <= bytes.size(); ++i)
        if (LoadLE32(bytes.data() + i + 2) == 0x11223344u && LoadLE32(bytes.data() + i + 6) == 0x55667788u)
            at = i;
    ASSERT_NE(at, 0u);
    // Only the shape is changed in a record that loaded well before, so a refusal can come from
    // nothing else.
    StoreLE16(bytes.data() + at, 40);
    CTestSaveLoad load(bytes);
    // The id stands in front of the object and has to be read first; LoadSavedObject takes it as
    // an argument and goes on from there.
    const std::uint32_t id = ReadSaveU32(load.Modules());
    EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
}

TEST_F(CWallTest, ARecordOfAPieceHoldsItsCellClassShapeAndKingdom) {
    CWWall* a = Piece(kKindWallStone, 7, 8, 2);
    ASSERT_NE(a, nullptr);
    tagObjCreateData* made = a->MakeCreateData();
    ASSERT_NE(made, nullptr);
    // The cast relies on a wall piece making the longer wall record, the one with a shape field.
    // The caller owns the record and deletes it below through this same type.
    auto* record = static_cast<tagWallCreateData*>(made);
    EXPECT_EQ(record->size, 58);
    EXPECT_EQ(record->x, 7);
    EXPECT_EQ(record->y, 8);
    EXPECT_EQ(record->classId, kKindWallStone);
    EXPECT_EQ(record->shape, 0);
    EXPECT_EQ(record->owner, 2);
    delete record;
}

TEST_F(CWallTest, AFogPictureOfAPieceRemembersWhetherItWasATower) {
    CWWall* a = Piece(kKindWallWood, 40, 40);
    CWWall* b = Piece(kKindWallWood, 41, 40);
    CWWall* c = Piece(kKindWallWood, 42, 40);
    ASSERT_TRUE(a && b && c);
    // The end piece a has one neighbour and is a tower, while b between two others is a run. The
    // ghost stores that difference in isTower, and the flag must survive saving and loading.
    auto* tower = dynamic_cast<CWFakewall*>(a->MakeFogGhost());
    auto* run = dynamic_cast<CWFakewall*>(b->MakeFogGhost());
    ASSERT_TRUE(tower && run);
    EXPECT_EQ(tower->isTower, 1u);
    EXPECT_EQ(run->isTower, 0u);
    auto* loaded = dynamic_cast<CWFakewall*>(SaveAndLoad(tower));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->isTower, 1u);
}

// ---- The kinds ----

TEST_F(CWallTest, EveryBuildingKindHasAClassAndTheWallKindsTheirOwn) {
    CGameBuildingServices services;
    for (std::uint16_t kind = 39; kind <= 73; ++kind) {
        CWVisualObject* made = services.ConstructObject(kind);
        // Kinds in this range that belong to another owner must give null and not some building,
        // so the caller can tell that they are not made here.
        if (GetObjectKindOwner(kind) != kKindBuildings) {
            EXPECT_EQ(made, nullptr) << kind;
            continue;
        }
        EXPECT_NE(AsBuilding(made), nullptr) << kind;
        delete made;
    }
    struct TCase {
        std::uint16_t kind;
        // A reference, because a type_info cannot be copied.
        const std::type_info& type;
    };
    const TCase cases[] = {
        {kKindWallStone, typeid(CWWallStone)}, {kKindWallWood, typeid(CWWallWood)},
        {kKindGateWood, typeid(CWGateWood)},   {kKindGateStone, typeid(CWGateStone)},
        {kKindFakeWall, typeid(CWFakewall)},   {kKindFakeGate, typeid(CWFakegate)},
    };
    for (const TCase& c : cases) {
        CWVisualObject* made = services.ConstructObject(c.kind);
        ASSERT_NE(made, nullptr) << c.kind;
        // Compares the exact class; a dynamic_cast would also accept an object of a derived class.
        EXPECT_EQ(typeid(*made), c.type) << c.kind;
        auto* segment = dynamic_cast<CWWallSegment*>(made);
        if (segment) {
            EXPECT_NE(segment->GetFlags() & kObjWallSegment, 0u);
            // The flag and the material are already right after construction alone, before the
            // object has a place on the map.
            EXPECT_EQ(segment->isStone, c.kind == kKindWallStone || c.kind == kKindGateStone ? 1u : 0u);
        }
        delete made;
    }
}
