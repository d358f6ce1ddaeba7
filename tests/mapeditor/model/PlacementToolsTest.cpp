// What the placement, wall and area tools do with the map document, against
// the library on the starter content: previews and new objects of every
// placement tool with their owners, looks and keys; wall runs with corners
// that join the walls already standing; the area rectangle snapped to tiles.
#include "EditorDocumentTest.h"
#include "EditorFixtureKit.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/AreaPicking.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/ObjectPlacer.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/Units.h"
#include "mapeditor/model/WallRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

constexpr TEditPoint Pixel(int tileX, int tileY) {
    return {tileX * 32 + 16, tileY * 32 + 16};
}

// An empty map of 64 tiles, made the way the editor makes a new map.
class PlacementTools : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
        std::srand(7);
    }
    void TearDown() override {
        if (placer)
            placer->Deactivate(state);
        delete state.preview;
        CEditorDocumentTest::TearDown();
    }
    CObjectPlacer& Tool(WORD classId) {
        placer = CObjectPlacer::Create(classId);
        EXPECT_NE(placer, nullptr) << classId;
        return *placer;
    }
    std::vector<CVisualObj*> ObjectsOf(WORD classId) const {
        std::vector<CVisualObj*> out;
        for (CVisualObj* obj : doc.AllObjects())
            if (obj->GetClassId() == classId)
                out.push_back(obj);
        return out;
    }
    CVisualObj* WallAt(WORD classId, int x, int y) { return FindWallAt(doc, classId, x, y); }
    int ShapeAt(WORD classId, int x, int y) {
        CWall* wall = FindWallAt(doc, classId, x, y);
        return wall ? wall->shape : -1;
    }
    // A wall dragged from one tile to another and released there.
    int DragWall(CWallRun& run, TEditPoint from, TEditPoint to) {
        run.Start(from);
        run.DragTo(to, 1);
        return run.Place(doc, to, 1);
    }

    std::unique_ptr<CObjectPlacer> placer;
    TPlacementState state;
};

// ---- The tools of each class ----

TEST_F(PlacementTools, EveryPlaceableClassHasItsToolAndGroup) {
    struct TCase {
        WORD id;
        int group;
    };
    for (TCase c : {TCase{3, 2000}, TCase{110, 2000}, TCase{136, 2000}, TCase{44, 3000}, TCase{63, 3000},
                    TCase{133, 3000}, TCase{67, 3000}, TCase{83, 3000}, TCase{64, 0}, TCase{115, 0},
                    TCase{76, 1000}, TCase{108, 1000}, TCase{81, 4000}, TCase{106, 4000}}) {
        const auto tool = CObjectPlacer::Create(c.id);
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->Group(), c.group) << c.id;
        EXPECT_EQ(tool->ClassId(), c.id);
    }
    for (WORD id : {0, 9, 57, 61, 62, 74, 82, 105, 10145, 10150})
        EXPECT_EQ(CObjectPlacer::Create(id), nullptr) << id;
}

// The building's footprint is centred on the cursor; where it cannot stand,
// nothing is placed; with no owner chosen, the first kingdom in use owns it.
TEST_F(PlacementTools, BuildingsStandCentredAndBelongToAKingdom) {
    doc.KingdomRecord(1)[KREC_TAKES_PART] = 0;
    doc.KingdomRecord(2)[KREC_TAKES_PART] = 1;
    EXPECT_EQ(FirstKingdomInUse(doc), 2);
    state.player = kPlacerNoOwner;
    state.race = 2;
    state.firstKingdom = FirstKingdomInUse(doc);
    CObjectPlacer& tool = Tool(44);
    tool.Activate(Pixel(10, 10), state, doc);
    ASSERT_NE(state.preview, nullptr);
    EXPECT_EQ(state.player, 2);
    EXPECT_EQ(state.preview->GetOwner(), 2);
    const TEditRect footprint = state.preview->GetTileRect();
    ASSERT_GT(footprint.Width(), 1);

    CVisualObj* castle = tool.Click(Pixel(20, 20), state, doc);
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->tileX, 20 - footprint.Width() / 2);
    EXPECT_EQ(castle->tileY, 20 - footprint.Height() / 2);
    EXPECT_EQ(castle->GetOwner(), 2);
    EXPECT_EQ(dynamic_cast<CQuorObj&>(*castle).race, 2);
    EXPECT_NE(castle->number, 0);
    EXPECT_EQ(doc.FindObjectByNumber(castle->number), castle);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(state.preview->drawState, DRAWSTATE_NORMAL) << "the preview is never part of the map";

    EXPECT_EQ(tool.Click(Pixel(21, 21), state, doc), nullptr) << "overlaps the castle";
    EXPECT_EQ(tool.Click(Pixel(0, 0), state, doc), nullptr) << "off the map's edge";
    // The no-owner player chosen while the tool is current still places for a kingdom.
    state.player = kPlacerNoOwner;
    CVisualObj* second = tool.Click(Pixel(40, 40), state, doc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetOwner(), 2);
    EXPECT_EQ(ObjectsOf(44).size(), 2u);
}

// Units face a random way until Tab turns the preview by hand; the new unit
// faces as the preview does. Creatures belong to nobody.
TEST_F(PlacementTools, UnitsTakeThePreviewsFacingAndCreaturesHaveNoOwner) {
    state.player = 3;
    CObjectPlacer& tool = Tool(3);
    tool.Activate(Pixel(5, 5), state, doc);
    ASSERT_NE(state.preview, nullptr);
    auto& unitTool = dynamic_cast<CUnitPlacer&>(tool);
    EXPECT_TRUE(unitTool.RandomFacing());
    const int facings = QuorGetFrameCountX(state.preview->image);
    ASSERT_EQ(facings, 8);
    for (int i = 0; i < 6; ++i) {
        const int facing = QuorGetFrameX(state.preview->image);
        CVisualObj* unit = tool.Click(Pixel(2 + 2 * i, 8), state, doc);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(QuorGetFrameX(unit->image), facing);
        EXPECT_EQ(unit->GetOwner(), 3);
    }

    // Tab: back one facing, Shift+Tab forward, wrapping at both ends.
    QuorSetFrameX(state.preview->image, 0);
    struct TStep {
        bool shift;
        int facing;
    };
    for (TStep step : {TStep{false, 7}, TStep{false, 6}, TStep{true, 7}, TStep{true, 0}, TStep{true, 1}}) {
        EXPECT_TRUE(tool.KeyDown(PLACEKEY_TAB, step.shift, Pixel(5, 5), state, doc));
        EXPECT_EQ(QuorGetFrameX(state.preview->image), step.facing);
    }
    EXPECT_FALSE(unitTool.RandomFacing());
    EXPECT_NE(tool.Click(Pixel(30, 30), state, doc), nullptr);
    EXPECT_EQ(QuorGetFrameX(state.preview->image), 1) << "a hand-chosen facing stays";
    EXPECT_FALSE(tool.KeyDown(PLACEKEY_UP + 100, false, Pixel(5, 5), state, doc));
    tool.Deactivate(state);

    CObjectPlacer& cows = Tool(110);
    state.player = 4;
    cows.Activate(Pixel(5, 5), state, doc);
    ASSERT_NE(state.preview, nullptr);
    EXPECT_EQ(state.player, kPlacerNoOwner);
    EXPECT_EQ(state.preview->GetOwner(), kPlacerNoOwner);
    state.player = 4; // a kingdom chosen later does not own creatures either
    CVisualObj* cow = cows.Click(Pixel(40, 10), state, doc);
    ASSERT_NE(cow, nullptr);
    EXPECT_EQ(cow->GetOwner(), kPlacerNoOwner);
}

// Ctrl and Alt pick the gate's direction while they are held; C and O close
// and open it; a gate replaces the wall it is put across.
TEST_F(PlacementTools, GateKeysPickTheVariantAndGatesReplaceWalls) {
    state.player = 1;
    CObjectPlacer& tool = Tool(67);
    auto& gates = dynamic_cast<CGatePlacer&>(tool);
    tool.Activate(Pixel(10, 10), state, doc);
    ASSERT_NE(state.preview, nullptr);
    struct TKey {
        bool down;
        unsigned key;
        int variant;
        int open;
    };
    const TKey keys[] = {
        {true, PLACEKEY_CONTROL, 2, 0}, {true, PLACEKEY_CONTROL, 2, 0}, {true, PLACEKEY_ALT, 3, 0},
        {false, PLACEKEY_ALT, 2, 0},    {true, PLACEKEY_ALT, 3, 0},     {false, PLACEKEY_CONTROL, 1, 0},
        {true, PLACEKEY_OPEN, 1, 1},    {false, PLACEKEY_ALT, 0, 1},    {false, PLACEKEY_ALT, 0, 1},
        {true, PLACEKEY_ALT, 1, 1},     {true, PLACEKEY_CLOSE, 1, 0},   {false, PLACEKEY_ALT, 0, 0},
    };
    for (const TKey& k : keys) {
        if (k.down)
            tool.KeyDown(k.key, false, Pixel(10, 10), state, doc);
        else
            tool.KeyUp(k.key, Pixel(10, 10), state, doc);
        EXPECT_EQ(gates.Variant(), k.variant) << k.key << (k.down ? " down" : " up");
        EXPECT_EQ(gates.Open(), k.open) << k.key;
        ASSERT_NE(state.preview, nullptr);
        EXPECT_EQ(dynamic_cast<CGate&>(*state.preview).direction, k.variant);
        EXPECT_EQ(dynamic_cast<CGate&>(*state.preview).open, k.open);
    }

    // A wooden wall across row 12; the gate goes into it, in place of the
    // pieces under its footprint.
    CWallRun run(62);
    ASSERT_EQ(DragWall(run, {2, 12}, {24, 12}), 23);
    tool.KeyDown(PLACEKEY_OPEN, false, Pixel(13, 12), state, doc);
    CVisualObj* gate = tool.Click(Pixel(13, 12), state, doc);
    ASSERT_NE(gate, nullptr);
    const TEditRect t = gate->GetTileRect();
    ASSERT_TRUE(t.top <= 12 && t.bottom > 12 && t.left > 2 && t.right < 24);
    for (int x = 2; x <= 24; ++x)
        EXPECT_EQ(WallAt(62, x, 12) == nullptr, x >= t.left && x < t.right) << x;
    EXPECT_EQ(ObjectsOf(62).size(), std::size_t(23 - t.Width()));
    EXPECT_EQ(dynamic_cast<CGate&>(*gate).open, 1);
    EXPECT_EQ(ObjectsOf(67).size(), 1u);
}

// Deposits hold 5000; with a heading of variants the look is drawn at random
// and Tab steps through it; the new deposit keeps the preview's variant.
TEST_F(PlacementTools, DepositsHoldTheirAmountAndThePreviewsVariant) {
    state.resourceVariants = true;
    state.resourceVariant = 9;
    CObjectPlacer& tool = Tool(78);
    tool.Activate(Pixel(5, 5), state, doc);
    ASSERT_NE(state.preview, nullptr);
    const int variants = QuorGetFrameCountY(state.preview->image);
    EXPECT_LT(state.resourceVariant, std::max(variants, 1));
    EXPECT_TRUE(tool.KeyDown(PLACEKEY_TAB, true, Pixel(5, 5), state, doc));
    const int shown = QuorGetFrameY(state.preview->image);
    CVisualObj* rock = tool.Click(Pixel(20, 20), state, doc);
    ASSERT_NE(rock, nullptr);
    auto& res = dynamic_cast<CRes&>(*rock);
    EXPECT_EQ(res.amount, 5000u);
    EXPECT_EQ(QuorGetFrameY(rock->image), shown);
    EXPECT_EQ(RecordWord(rock->BuildRecord(), 56), 1) << "stone";
    // Without variants Tab is not the tool's.
    state.resourceVariants = false;
    EXPECT_FALSE(tool.KeyDown(PLACEKEY_TAB, false, Pixel(5, 5), state, doc));
}

// Each item class gets its record: resource items 100 of their kind, armour a
// defence bonus, weapons an attack bonus, potions experience or health, and
// magic books the last magic kind chosen.
TEST_F(PlacementTools, ItemsGetTheValuesOfTheirKind) {
    TResourceData defaults{};
    LoadResourceData(&defaults);
    SetCurrentMagicKind(5);
    struct TCase {
        WORD classId;
        int kind;
        int index;
    };
    for (TCase c : {TCase{80, 0, 2}, TCase{81, 1, 0}, TCase{81, 2, 1}, TCase{103, 0, 0}, TCase{104, 0, 0},
                    TCase{106, 0, 0}}) {
        TPlacementState s;
        for (int i = 0; i < GetItemImageCount(c.classId, c.kind); ++i)
            s.itemNames.push_back(GetItemImageTable(c.classId, c.kind)[i]);
        s.itemKind = c.kind;
        s.itemIndex = c.index;
        const auto tool = CObjectPlacer::Create(c.classId);
        tool->Activate(Pixel(5, 5), s, doc);
        ASSERT_NE(s.preview, nullptr) << c.classId;
        CVisualObj* item = tool->Click(Pixel(4 + 3 * c.index + c.kind, 4 + c.classId % 20), s, doc);
        ASSERT_NE(item, nullptr) << c.classId;
        EXPECT_EQ(dynamic_cast<CItem&>(*item).imageName, s.itemNames[std::size_t(c.index)]);
        switch (c.classId) {
        case 80:
            EXPECT_EQ(dynamic_cast<CItemRes&>(*item).amount, 100);
            EXPECT_EQ(dynamic_cast<CItemRes&>(*item).resIndex, 2);
            break;
        case 81: {
            auto& plus = dynamic_cast<CItemPlus&>(*item);
            EXPECT_EQ(plus.bonusKind, c.kind);
            EXPECT_EQ(c.kind == 1 ? plus.defenceBonus : plus.attackBonus,
                      WORD(c.kind == 1 ? defaults.armourDefence : defaults.weaponAttack));
            break;
        }
        case 104:
            EXPECT_EQ(dynamic_cast<CItemMagic&>(*item).magicKind, 5);
            break;
        case 106: {
            auto& potion = dynamic_cast<CItemPotion&>(*item);
            EXPECT_EQ(potion.attack, 0);
            EXPECT_EQ(potion.defence, 0);
            EXPECT_EQ(potion.manna, 0);
            EXPECT_TRUE((potion.experience == WORD(defaults.potionExp) && potion.health == 0) ||
                        (potion.experience == 0 && potion.health == WORD(defaults.potionHealth)));
            break;
        }
        default:
            break;
        }
        tool->Deactivate(s);
    }
    SetCurrentMagicKind(0);
}

// With a heading of several images, every placement and every Tab picks
// another entry, never the same one twice in a row.
TEST_F(PlacementTools, ItemEntriesNeverRepeatInARow) {
    for (int i = 0; i < GetItemImageCount(106, 0); ++i)
        state.itemNames.push_back(GetItemImageTable(106, 0)[i]);
    state.itemVariants = true;
    CObjectPlacer& tool = Tool(106);
    tool.Activate(Pixel(5, 5), state, doc);
    int previous = state.itemIndex;
    std::vector<int> seen(state.itemNames.size(), 0);
    for (int i = 0; i < 60; ++i) {
        if (i % 2)
            ASSERT_TRUE(tool.KeyDown(PLACEKEY_TAB, false, Pixel(5, 5), state, doc));
        else
            ASSERT_NE(tool.Click(Pixel(2 + i % 60, 2 + (i / 20) * 3), state, doc), nullptr) << i;
        ASSERT_GE(state.itemIndex, 0);
        ASSERT_LT(state.itemIndex, int(state.itemNames.size()));
        EXPECT_NE(state.itemIndex, previous) << i;
        previous = state.itemIndex;
        ++seen[std::size_t(state.itemIndex)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0) << "every entry comes up";
    // One entry only: Tab is not the tool's, and the entry stays.
    state.itemNames.resize(1);
    state.itemIndex = 0;
    EXPECT_FALSE(tool.KeyDown(PLACEKEY_TAB, false, Pixel(5, 5), state, doc));
    EXPECT_EQ(OtherRandomIndex(0, 1), 0);
}

// Ground patches go to any pixel, ground objects and ruins to whole tiles;
// a list of images gives each new object another one.
TEST_F(PlacementTools, SceneryByPixelOrTileAndRuinsFromTheirImages) {
    // The starter scenery pictures may lie on every terrain here.
    struct CAnyTerrain {
        explicit CAnyTerrain(const char* name) : def(FindDrawDef(name)) {
            if (def) {
                saved = def->terrainMask;
                def->terrainMask = 0xFF;
            }
        }
        ~CAnyTerrain() {
            if (def)
                def->terrainMask = saved;
        }
        tagDrawDef* def;
        BYTE saved = 0;
    } patchTerrain("ground_patch"), objectTerrain("ground_object");
    ASSERT_TRUE(patchTerrain.def && objectTerrain.def);
    state.images = {"ground_patch"};
    CObjectPlacer& patches = Tool(108);
    patches.Activate({100, 70}, state, doc);
    ASSERT_NE(state.preview, nullptr);
    patches.Follow({150, 90}, state, doc);
    auto* preview = dynamic_cast<CGroundPatch*>(state.preview);
    ASSERT_NE(preview, nullptr);
    const tagDrawDef* d = preview->GetDrawDefinition();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(preview->pixelX, 150 - d->width / 2);
    EXPECT_EQ(preview->pixelY, 90 - d->height / 2);
    auto* patch = dynamic_cast<CGroundPatch*>(patches.Click({203, 77}, state, doc));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->pixelX, 203 - d->width / 2);
    EXPECT_EQ(patch->pixelY, 77 - d->height / 2);
    patches.Deactivate(state);
    EXPECT_TRUE(state.images.empty()) << "leaving the tool forgets the palette choice";

    state.images = {"ground_object", "ground_patch"};
    CObjectPlacer& objects = Tool(107);
    objects.Activate({100, 70}, state, doc);
    const std::string first = dynamic_cast<CImagePlacer&>(objects).Image();
    CVisualObj* obj = objects.Click({203, 77}, state, doc);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->tileX, 203 / 32 - obj->GetTileRect().Width() / 2);
    EXPECT_EQ(obj->tileY, 77 / 32 - obj->GetTileRect().Height() / 2);
    EXPECT_EQ(RecordText(obj->BuildRecord(), 56, 32), first);
    EXPECT_NE(dynamic_cast<CImagePlacer&>(objects).Image(), first) << "another image for the next one";
    objects.Deactivate(state);

    state.images = {"ruin"};
    state.player = 2;
    CObjectPlacer& ruins = Tool(83);
    ruins.Activate(Pixel(30, 30), state, doc);
    CVisualObj* ruin = ruins.Click(Pixel(30, 30), state, doc);
    ASSERT_NE(ruin, nullptr);
    EXPECT_EQ(ruin->GetOwner(), 2);
    EXPECT_EQ(RecordText(ruin->BuildRecord(), 56, 32), "ruin");
    EXPECT_FALSE(ruins.KeyDown(PLACEKEY_TAB, false, Pixel(5, 5), state, doc)) << "a single image";
}

// ---- Walls ----

// Shapes along a drag: ends and corners are towers pointing along the path,
// the rest straight pieces; equal distances give a diagonal of lone towers.
TEST_F(PlacementTools, WallPathsRunWithOneCorner) {
    constexpr int H = -1; // an east-west straight piece
    constexpr int V = -2; // a north-south straight piece
    struct TCase {
        TEditPoint start, end;
        std::vector<int> shapes; // along the path
        std::vector<TEditPoint> tiles;
    };
    const TCase cases[] = {
        {{4, 4}, {4, 4}, {}, {}},
        {{4, 4}, {6, 4}, {2, H, 8}, {{4, 4}, {5, 4}, {6, 4}}},
        {{6, 4}, {4, 4}, {8, H, 2}, {{6, 4}, {5, 4}, {4, 4}}},
        {{4, 4}, {5, 4}, {2, 8}, {{4, 4}, {5, 4}}},
        {{0, 0}, {3, 1}, {2, H, H, 12, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}},
        {{5, 5}, {5, 2}, {1, V, V, 4}, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}},
        {{0, 0}, {1, 3}, {4, V, V, 3, 8}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}}},
        {{3, 3}, {0, 5}, {8, H, H, 6, V, 1}, {{3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 4}, {0, 5}}},
        {{2, 2}, {4, 0}, {0, 0, 0}, {{2, 2}, {3, 1}, {4, 0}}},
        {{2, 2}, {1, 3}, {0, 0}, {{2, 2}, {1, 3}}},
    };
    for (const TCase& c : cases) {
        const std::vector<TWallPiece> path = WallPath(c.start, c.end);
        ASSERT_EQ(path.size(), c.shapes.size())
            << c.start.x << "," << c.start.y << " to " << c.end.x << "," << c.end.y;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const int shape = path[i].shape;
            const int kind = shape >= 16 && shape <= 22 ? H : shape >= 24 && shape <= 28 ? V : shape;
            EXPECT_EQ(kind, c.shapes[i]) << "piece " << i << " from " << c.start.x << "," << c.start.y;
            EXPECT_EQ(path[i].x, c.tiles[i].x);
            EXPECT_EQ(path[i].y, c.tiles[i].y);
        }
    }
}

// A click without a drag places one lone tower; a run that crosses a wall of
// its material keeps the standing piece and joins it, so a straight piece
// that gains side connections becomes a tower of the combined mask.
TEST_F(PlacementTools, WallRunsJoinTheWallsTheyMeet) {
    CWallRun run(61);
    run.Start({3, 3});
    EXPECT_EQ(run.Place(doc, {3, 3}, 1), 1);
    EXPECT_EQ(ShapeAt(61, 3, 3), 0);
    run.Start({3, 3});
    EXPECT_EQ(run.Place(doc, {3, 3}, 1), 0) << "a tower stands there";
    run.Start({8, 8});
    EXPECT_EQ(run.Place(doc, {9, 8}, 1), 0) << "a release elsewhere without a drag";

    ASSERT_EQ(DragWall(run, {10, 2}, {10, 6}), 5);
    CVisualObj* crossing = WallAt(61, 10, 4);
    ASSERT_NE(crossing, nullptr);
    const WORD number = crossing->number;
    EXPECT_EQ(WallMask(ShapeAt(61, 10, 4)), WALL_NORTH | WALL_SOUTH);

    EXPECT_EQ(DragWall(run, {8, 4}, {12, 4}), 4) << "four new pieces; the crossing stays";
    EXPECT_EQ(WallAt(61, 10, 4), crossing);
    EXPECT_EQ(crossing->number, number);
    EXPECT_EQ(ShapeAt(61, 10, 4), 15);
    EXPECT_EQ(ShapeAt(61, 8, 4), WALL_EAST);
    EXPECT_EQ(WallMask(ShapeAt(61, 9, 4)), WALL_EAST | WALL_WEST);
    EXPECT_EQ(ShapeAt(61, 12, 4), WALL_WEST);

    // A run that ends on the old wall's top turns it into a corner; one that
    // only comes next to a wall does not join it.
    EXPECT_EQ(DragWall(run, {7, 2}, {10, 2}), 3);
    EXPECT_EQ(ShapeAt(61, 10, 2), WALL_SOUTH | WALL_WEST);
    EXPECT_EQ(DragWall(run, {12, 0}, {12, 3}), 4);
    EXPECT_EQ(ShapeAt(61, 12, 3), WALL_NORTH);
    EXPECT_EQ(ShapeAt(61, 12, 4), WALL_WEST);
    EXPECT_TRUE(run.Pieces().empty());

    // A stone run cannot cross a wooden wall: the crossing piece is dropped
    // and its neighbours let go of it; the wooden piece stays as it was.
    CWallRun wood(62);
    EXPECT_EQ(DragWall(wood, {20, 4}, {22, 4}), 3);
    EXPECT_EQ(DragWall(run, {21, 3}, {21, 5}), 2);
    EXPECT_EQ(WallMask(ShapeAt(62, 21, 4)), WALL_EAST | WALL_WEST);
    EXPECT_EQ(ShapeAt(61, 21, 3), 0);
    EXPECT_EQ(ShapeAt(61, 21, 5), 0);
    EXPECT_EQ(WallAt(61, 21, 4), nullptr);
}

// Pieces that cannot stand are dropped, and the pieces beside them let go.
TEST_F(PlacementTools, DroppedWallPiecesLeaveNoConnections) {
    CObjectPlacer& units = Tool(3);
    units.Activate(Pixel(10, 10), state, doc);
    ASSERT_NE(units.Click(Pixel(10, 10), state, doc), nullptr);
    const int column = ObjectsOf(3).front()->tileX;
    CWallRun run(61);
    run.Start({column - 2, 10});
    run.DragTo({column + 2, 10}, 1);
    EXPECT_EQ(run.Pieces().size(), 5u);
    EXPECT_EQ(run.Place(doc, {column + 2, 10}, 1), 4);
    EXPECT_EQ(WallAt(61, column, 10), nullptr);
    EXPECT_EQ(ShapeAt(61, column - 1, 10), WALL_WEST);
    EXPECT_EQ(ShapeAt(61, column + 1, 10), WALL_EAST);
    EXPECT_EQ(ShapeAt(61, column - 2, 10), WALL_EAST);
    // A straight piece that loses its side connections is straight again.
    CWall* lone = FindWallAt(doc, 61, column - 1, 10);
    lone->SetShape(WALL_EAST);
    EXPECT_EQ(WallMask(lone->shape), WALL_EAST | WALL_WEST);
    EXPECT_GE(lone->shape, 16);
    // A drag off the map's edge keeps the pieces on it.
    run.Start({62, 30});
    run.DragTo({66, 30}, 1);
    EXPECT_EQ(run.Place(doc, {66, 30}, 1), 2);
    EXPECT_EQ(ShapeAt(61, 63, 30), WALL_WEST);
}

// Each drag to a new tile builds the preview again; the same tile changes
// nothing.
TEST_F(PlacementTools, WallPreviewFollowsTheDrag) {
    CWallRun run(62);
    run.Start({5, 5});
    EXPECT_FALSE(run.DragTo({5, 5}, 1));
    EXPECT_TRUE(run.Pieces().empty());
    EXPECT_TRUE(run.DragTo({8, 5}, 3));
    ASSERT_EQ(run.Pieces().size(), 4u);
    EXPECT_EQ(run.Pieces().front()->GetOwner(), 3);
    EXPECT_FALSE(run.DragTo({8, 5}, 3));
    EXPECT_TRUE(run.DragTo({7, 7}, 3));
    EXPECT_EQ(run.Pieces().size(), 3u) << "a diagonal";
    EXPECT_TRUE(doc.AllObjects().empty()) << "previews are not in the map";
    run.Clear();
    EXPECT_TRUE(run.Pieces().empty());
}

// ---- The area rectangle ----

TEST(AreaSnapping, EachHandleSnapsItsEdges) {
    struct TCase {
        int hit;
        TEditRect in;
        TEditRect out;
    };
    const TCase cases[] = {
        {AREAHIT_TOP_LEFT, {40, 70, 100, 130}, {32, 64, 100, 130}},
        {AREAHIT_TOP_RIGHT, {40, 70, 100, 130}, {40, 64, 128, 130}},
        {AREAHIT_BOTTOM_RIGHT, {40, 70, 100, 130}, {40, 70, 128, 160}},
        {AREAHIT_BOTTOM_LEFT, {40, 70, 100, 130}, {32, 70, 100, 160}},
        {AREAHIT_TOP, {40, 70, 100, 130}, {40, 64, 100, 130}},
        {AREAHIT_RIGHT, {40, 70, 100, 130}, {40, 70, 128, 130}},
        {AREAHIT_BOTTOM, {40, 70, 100, 130}, {40, 70, 100, 160}},
        {AREAHIT_LEFT, {40, 70, 100, 130}, {32, 70, 100, 130}},
        {AREAHIT_MIDDLE, {40, 70, 100, 130}, {32, 64, 92, 124}},
        // An edge already on a boundary: down stays, up grows by a tile.
        {AREAHIT_RIGHT, {0, 0, 64, 64}, {0, 0, 96, 64}},
        {AREAHIT_LEFT, {32, 0, 64, 64}, {32, 0, 64, 64}},
        {AREAHIT_MIDDLE, {64, 32, 96, 64}, {64, 32, 96, 64}},
        // A rectangle turned inside out is normalised first.
        {AREAHIT_BOTTOM_RIGHT, {100, 130, 40, 70}, {40, 70, 128, 160}},
        // Dragged past the map's top-left corner: still on tile boundaries.
        {AREAHIT_TOP_LEFT, {-10, -40, 50, 50}, {-32, -64, 50, 50}},
        {AREAHIT_MIDDLE, {-10, 5, 30, 45}, {-32, 0, 8, 40}},
        // Not a handle: only normalised.
        {-1, {50, 50, 10, 10}, {10, 10, 50, 50}},
    };
    for (const TCase& c : cases) {
        const TEditRect r = SnapAreaRect(c.in, c.hit);
        EXPECT_EQ(r, c.out) << "hit " << c.hit << ": " << r.left << "," << r.top << "," << r.right << ","
                            << r.bottom;
    }
}

} // namespace
