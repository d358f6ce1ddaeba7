// Placed objects against the library started on the starter content: every
// class built from its record and written back, the factory's refusals, the
// placement rules, drawing, draw order, copies, and maps made and read back
// through the library.
#include "EditorFixtureKit.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/ObjectPlacer.h"
#include "mapeditor/model/RubberBand.h"
#include "mapeditor/model/Units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// Sends creation records through the object factory and checks what comes out: the bytes written
// back, the fields, the placement answers, the draw calls and the copies. One shared list of
// records feeds several tests, some of which pick entries by position, so its order is part of the
// contract. The base fixture starts an editor library for each test, and the derived one adds a
// small map of water and grass. Drawing goes to a target that notes calls instead of painting. The
// closing test stores the shared records in a map and a campaign and reads them back.
template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

// Coordinates are narrowed to signed 16 bits, so tests can pass -1 for a tile off the map. Classes
// with more data lengthen the result afterwards; where the bytes must match on writing back, the
// new size also goes into the word at offset 0.
TObjRecord Base(WORD classId, int x, int y, BYTE race, BYTE owner, WORD number) {
    tagObjCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, race, owner, number);
    return ToRecord(r);
}

class PlacedObjects : public ::testing::Test {
protected:
    // The library is a member and so exists before SetUp runs. A failed assertion here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(library.Started()); }
    // The factory's raw pointer gets an owner at once. The result is null when the factory
    // refuses, so callers whose record may fail test it first.
    std::unique_ptr<CVisualObj> Make(WORD classId, const TObjRecord& rec) {
        return std::unique_ptr<CVisualObj>(CreateMapObject(rec, EditorDef(classId)));
    }
    CEditorLibrary library;
};

// The record is both the input of the factory and the exact bytes expected back.
struct TRoundTrip {
    WORD classId;
    const char* className;
    TObjRecord record;
};

// Other tests use fixed positions: 0 the footman, 1 the bird, 10 the resource item, 11 the weapon,
// 13 the scroll, 17 the ruin, 18 the stones and 19 the ground patch. New cases belong at the end,
// or those positions must be changed too.
std::vector<TRoundTrip> RoundTrips() {
    std::vector<TRoundTrip> cases;
    TObjRecord unit = Base(3, 5, 6, 1, 2, 41);
    // The word at offset 4 holds the record's flags. The default bits for health and attack are
    // set and the one for defence is not, so that the field test can see both outcomes.
    PutWord(unit, 4, RECFLAG_DEFAULT_HEALTH | RECFLAG_DEFAULT_ATTACK | RECFLAG_OPTION12 | RECFLAG_LOCKED);
    PutWord(unit, 28, 7);
    PutWord(unit, 36, 9);
    PutWord(unit, 22, 33);
    cases.push_back({3, "CFootman", unit});
    cases.push_back({112, "CBird", Base(112, 1, 1, 0, 10, 42)});
    TObjRecord castle = Base(44, 2, 3, 2, 1, 43);
    PutDword(castle, 32, 77);
    PutWord(castle, 4, RECFLAG_DEFAULT_HEALTH2 | RECFLAG_LOCKED);
    cases.push_back({44, "CCastle", castle});
    cases.push_back({54, "CHarbour", Base(54, 4, 4, 1, 3, 44)});
    cases.push_back({40, "CTower", Base(40, 4, 4, 1, 3, 45)});
    tagWallCreateData wall;
    CreateObjData(wall, 3, 3, 61, 26, 1, 46);
    cases.push_back({61, "CWall", ToRecord(wall)});
    tagBridgeCreateData bridge;
    CreateObjData(bridge, 3, 3, 1, 1, 47);
    cases.push_back({64, "CBridge", ToRecord(bridge)});
    tagGateCreateData gate;
    // The gate's structure names no class, so the same record serves both materials: the class
    // comes from the definition handed to the factory. The wooden one gets its flag in a copy,
    // which leaves the stone one's bytes alone.
    CreateObjData(gate, 3, 3, 2, 1, 4, 48);
    TObjRecord gateRec = ToRecord(gate);
    PutWord(gateRec, 4, RECFLAG_DEFAULT_VALUE32);
    cases.push_back({67, "CGateWood", gateRec});
    cases.push_back({68, "CGateStone", ToRecord(gate)});
    tagResCreateData res;
    CreateObjData(res, 6, 7, 0, 500, 1, 0, 49);
    cases.push_back({76, "CRes", ToRecord(res)});
    tagResItemCreateData resItem;
    CreateObjData(resItem, 6, 7, 2, 40, 50);
    cases.push_back({80, "CItemRes", ToRecord(resItem)});
    tagItemAddCreateData weapon;
    CreateObjData(weapon, 6, 7, "item_sword", 51);
    weapon.bonusFlags = 1;
    weapon.attack = 5;
    cases.push_back({81, "CItemPlus", ToRecord(weapon)});
    tagItemAddCreateData armour;
    CreateObjData(armour, 6, 7, "item_shield1", 52);
    armour.bonusFlags = 2;
    armour.defence = 6;
    // The flag word is patched in the copied bytes, so the armour structure itself stays unlocked.
    TObjRecord armourRec = ToRecord(armour);
    PutWord(armourRec, 4, RECFLAG_LOCKED);
    cases.push_back({81, "CItemPlus", armourRec});
    tagItemScrollCreateData scroll;
    CreateObjData(scroll, 6, 7, "item_scroll1", 53);
    // Fills the text up to the last byte before its closing zero, the longest text that the field
    // can carry.
    std::memset(scroll.text, 'a', 1023);
    std::strcpy(scroll.caption2, "second");
    scroll.selector = 123;
    // The top bit of the 16 is set, so a sign extension on the way through the object would show.
    scroll.parameter = 0xBEEF;
    cases.push_back({103, "CItemScroll", ToRecord(scroll)});
    tagItemMagicCreateData magic;
    CreateObjData(magic, 6, 7, "item_book1", 3, 54);
    magic.hasRecharge = 1;
    magic.charges = 4;
    cases.push_back({104, "CItemMagic", ToRecord(magic)});
    tagItemAddCreateData potion;
    CreateObjData(potion, 6, 7, "item_potion1", 55);
    potion.health = 11;
    potion.attack = 12;
    potion.defence = 13;
    potion.level = 14;
    potion.manna = 15;
    cases.push_back({106, "CItemPotion", ToRecord(potion)});
    TObjRecord fish = Base(115, 2, 2, 0, 0, 56);
    // The shoal's amount is a 4-byte value behind the first 56 bytes, hence 60, and the size word
    // has to agree with that.
    fish.resize(60, 0);
    PutWord(fish, 0, 60);
    PutDword(fish, 56, 900);
    cases.push_back({115, "CFishPatch", fish});
    TObjRecord ruin = Base(83, 2, 2, 0, 5, 57);
    // A ruin adds a picture name of 32 bytes at offset 56, which makes 88.
    ruin.resize(88, 0);
    PutWord(ruin, 0, 88);
    PutText(ruin, 56, 32, "gr_ruins");
    cases.push_back({83, "CRuin", ruin});
    tagAnimCreateData stones;
    CreateObjData(stones, 5, 6, "go_stones", 10, 0, LAYER_OBJECT, 58, 0, 1, 0, 0, 0);
    // Tile and pixel position are made to agree, 5 * 32 = 160 and 6 * 32 = 192, since the object
    // must write both back as they were.
    stones.x = 5;
    stones.y = 6;
    stones.pixelX = 5 * 32;
    stones.pixelY = 6 * 32;
    cases.push_back({107, "CGroundObj", ToRecord(stones)});
    tagAnimCreateData patch;
    CreateObjData(patch, 0, 0, "gp_flowers", 10, 0, LAYER_GROUND_PATCH, 65535, 0, 1, 0, 0, 0);
    // These pixels are not multiples of 32. A ground patch keeps its exact position, so the
    // written record must hold 70 and 33 and not the corner of a tile.
    patch.pixelX = 70;
    patch.pixelY = 33;
    cases.push_back({108, "CGroundPatch", ToRecord(patch)});
    return cases;
}

TEST_F(PlacedObjects, EveryClassIsBuiltFromItsRecordAndWritesTheSameBytes) {
    for (const TRoundTrip& c : RoundTrips()) {
        auto obj = Make(c.classId, c.record);
        ASSERT_NE(obj, nullptr) << c.className;
        EXPECT_STREQ(obj->GetRuntimeClassName(), c.className);
        // Compares whole records, so a wrong length, a lost flag or a byte the object does not
        // carry fails here.
        EXPECT_EQ(obj->BuildRecord(), c.record) << c.className;
    }
}

TEST_F(PlacedObjects, RecordsAreReadIntoTheirFields) {
    auto cases = RoundTrips();
    auto unit = Make(3, cases[0].record);
    auto* footman = dynamic_cast<CUnit*>(unit.get());
    ASSERT_NE(footman, nullptr);
    // The record's flags say "default" and the object's fields say "custom", so they are
    // opposites: the set bits for health and attack give 0, the missing one for defence gives 1.
    EXPECT_EQ(footman->customHealth, 0);
    EXPECT_EQ(footman->customAttack, 0);
    EXPECT_EQ(footman->customDefence, 1);
    EXPECT_EQ(footman->experience, 7);
    EXPECT_EQ(footman->attack, 33);
    EXPECT_EQ(footman->option12, 1);
    EXPECT_EQ(footman->locked, 1);
    EXPECT_EQ(footman->number, 41);
    EXPECT_EQ(footman->flags & (OBJFLAG_UNIT | OBJFLAG_DEFINED), DWORD(OBJFLAG_UNIT | OBJFLAG_DEFINED));

    auto bird = Make(112, cases[1].record);
    EXPECT_EQ(bird->layer, LAYER_FLYING);
    EXPECT_TRUE(bird->flags & OBJFLAG_CREATURE);

    auto weapon = Make(81, cases[11].record);
    // The record's bonusFlags of 1 becomes bonusKind 2. The two use different codes, and writing
    // the record has to translate back.
    EXPECT_EQ(dynamic_cast<CItemPlus&>(*weapon).bonusKind, 2);
    EXPECT_EQ(dynamic_cast<CItemPlus&>(*weapon).attackBonus, 5);
    auto scroll = Make(103, cases[13].record);
    auto& s = dynamic_cast<CItemScroll&>(*scroll);
    EXPECT_EQ(s.scrollText.size(), 1023u);
    EXPECT_EQ(s.scrollFlag, 0xBEEF);
    // The flag stays in its 16 bits: the record ends right after it.
    EXPECT_EQ(s.BuildRecord().size(), 1318u);

    auto patch = Make(108, cases[19].record);
    // The tile follows from the pixel position: 70 / 32 is 2 and 33 / 32 is 1.
    EXPECT_EQ(patch->tileX, 2);
    EXPECT_EQ(patch->tileY, 1);
    EXPECT_EQ(patch->layer, LAYER_GROUND_PATCH);

    // A scroll's strings are cut at 63 characters, a resource item above
    // index 3 has no image name.
    s.scrollString1 = std::string(80, 'x');
    // The field has 64 bytes at offset 1120, one of them for the closing zero.
    EXPECT_EQ(RecordText(s.BuildRecord(), 1120, 64).size(), 63u);
    auto resItem = Make(80, cases[10].record);
    dynamic_cast<CItemRes&>(*resItem).resIndex = 4;
    EXPECT_EQ(RecordText(resItem->BuildRecord(), 56, 40), "");
}

TEST_F(PlacedObjects, TheFactoryRefusesWhatHasNoClassOrDoesNotFit) {
    const TObjRecord rec = Base(3, 1, 1, 1, 1, 1);
    for (WORD id : {0, 9, 57, 79, 82, 105, 137}) {
        // A valid definition is copied and just its class id changed, so nothing else can be the
        // reason for the refusal.
        TObjectDef def = *EditorDef(3);
        def.classId = id;
        EXPECT_EQ(CreateMapObject(rec, &def), nullptr) << id;
    }
    EXPECT_EQ(CreateMapObject(rec, nullptr), nullptr);
    TObjRecord shortRec(40, 0);
    EXPECT_EQ(CreateMapObject(shortRec, EditorDef(3)), nullptr);
    EXPECT_EQ(CreateMapObject(rec, EditorDef(61)), nullptr) << "a wall needs its shape field";
    // Records checked before a map's objects are built.
    EXPECT_TRUE(IsObjectRecordSound(rec, 3, 16));
    EXPECT_FALSE(IsObjectRecordSound(Base(3, 16, 0, 1, 1, 1), 3, 16));
    EXPECT_FALSE(IsObjectRecordSound(Base(3, -1, 0, 1, 1, 1), 3, 16));
    tagWallCreateData wall;
    // 23 lies in the gap between the shapes 16 to 22 and 24 to 28, 29 just past the end, and -1
    // below the start; 28 is the last one accepted.
    for (int shape : {23, 29, -1}) {
        CreateObjData(wall, 1, 1, 61, std::int16_t(shape), 1, 1);
        EXPECT_FALSE(IsObjectRecordSound(ToRecord(wall), 61, 16)) << shape;
    }
    CreateObjData(wall, 1, 1, 61, 28, 1, 1);
    EXPECT_TRUE(IsObjectRecordSound(ToRecord(wall), 61, 16));
}

TEST_F(PlacedObjects, NamesAndTexts) {
    auto obj = Make(3, Base(3, 1, 1, 1, 1, 1));
    auto& footman = dynamic_cast<CQuorObj&>(*obj);
    EXPECT_FALSE(footman.GetName().empty());
    EXPECT_EQ(footman.GetName(), footman.GetDefaultName());
    EXPECT_EQ(footman.GetTitle(), nullptr);
    EXPECT_FALSE(footman.HasTexts());
    // An objext record: name at 2, title at 34, text at 66, text2 at 130.
    std::vector<char> ext(194, 0);
    std::strcpy(&ext[2], "Sir Hugo");
    std::strcpy(&ext[34], "the Bold");
    std::strcpy(&ext[130], "last words");
    // The texts are found by offset, so the length says how much of the buffer may be read; the
    // full record is 130 + 64 = 194 bytes.
    footman.SetTexts(ext.data(), ext.size());
    EXPECT_EQ(footman.GetName(), "Sir Hugo");
    EXPECT_STREQ(footman.GetTitle(), "the Bold");
    EXPECT_TRUE(footman.text.empty());
    EXPECT_EQ(footman.text2, "last words");
    EXPECT_TRUE(footman.HasTexts());
    // A record cut short keeps what lies inside it, unterminated text included.
    std::memset(&ext[2], 'n', 40);
    // Of 20 bytes, those from 2 to 19 belong to the name, which gives 18 letters. The letters run
    // on past that point without a zero, so reading has to stop at the length. The title would
    // begin at 34, outside the record, and is emptied instead of keeping its old value.
    footman.SetTexts(ext.data(), 20);
    EXPECT_EQ(footman.name, std::string(18, 'n'));
    EXPECT_TRUE(footman.title.empty());
    // A null pointer clears the texts, whatever length comes with it.
    footman.SetTexts(nullptr, 194);
    EXPECT_FALSE(footman.HasTexts());
    // Ground objects and ruins fall back to their pictures' names.
    auto cases = RoundTrips();
    auto stones = Make(107, cases[18].record);
    EXPECT_FALSE(stones->GetName().empty());
    EXPECT_EQ(stones->GetPlacementLayer(), 1);
    auto ruin = Make(83, cases[17].record);
    EXPECT_FALSE(ruin->GetName().empty());
}

TEST_F(PlacedObjects, WallShapesChange) {
    tagWallCreateData rec;
    CreateObjData(rec, 1, 1, 61, 26, 1, 1);
    auto obj = Make(61, ToRecord(rec));
    auto& wall = dynamic_cast<CWall&>(*obj);
    EXPECT_TRUE(wall.flags & OBJFLAG_WALL);
    // A vertical piece counts as mask 5; clearing bits 1 and 4 leaves 4.
    wall.SetShape(0x8000 | 0x01);
    // The bit 0x8000 makes the call take directions away instead of adding them: mask 5 without 1
    // is 4.
    EXPECT_EQ(wall.shape, 4);
    // Adds direction 1 again, 4 + 1 = 5, which is a vertical piece once more. Straight pieces have
    // several shapes, so the test accepts the whole range.
    wall.SetShape(0x01);
    EXPECT_GE(wall.shape, 24);
    EXPECT_LE(wall.shape, 28);
    // Taking away 5 leaves mask 0, and adding 0x0A then makes a horizontal piece, whose shapes are
    // 16 to 22.
    wall.SetShape(0x8000 | 0x05);
    wall.SetShape(0x0A);
    EXPECT_GE(wall.shape, 16);
    EXPECT_LE(wall.shape, 22);
    EXPECT_EQ(wall.shadowImage, nullptr);
    EXPECT_NE(wall.image, nullptr);
}

// A grass map of 16 tiles whose columns up to corner 5 are deep water.
class Placement : public PlacedObjects {
protected:
    void SetUp() override {
        PlacedObjects::SetUp();
        doc.Fill(2);
        // Terrain belongs to corners, 17 in each direction for 16 tiles. A cell lies between two
        // corner columns, so cells 0 to 4 are all water, cell 5 is coast with water on its left
        // and grass on its right, and cells from 6 on are land. The positions in the tests below
        // rest on this.
        for (int r = 0; r <= 16; ++r)
            for (int c = 0; c <= 5; ++c)
                doc.grid.SetCornerBits(c, r, 0, kCornerTerrain);
    }
    CKitDocument doc{16};
};

TEST_F(Placement, BaseTestBoundsTerrainAndOccupancy) {
    auto obj = Make(3, Base(3, 8, 8, 1, 1, 1));
    ASSERT_EQ(obj->GetTileRect().Width(), 1);
    struct TCase {
        int x, y, fits;
    };
    // 15 is the last tile and 16 the first outside. Tile 2 is open water and tile 5 the coast, and
    // a footman may stand on neither.
    for (TCase c : {TCase{8, 8, 1}, TCase{15, 15, 1}, TCase{16, 15, 0}, TCase{-1, 3, 0}, TCase{2, 2, 0},
                    TCase{5, 2, 0}}) {
        obj->tileX = std::int16_t(c.x);
        obj->tileY = std::int16_t(c.y);
        EXPECT_EQ(obj->CanPlace(doc), c.fits) << c.x << "," << c.y;
    }
    // The third argument is the bits to set and the fourth the bits to clear, so the tree is added
    // and the corner's terrain stays.
    doc.grid.SetCornerBits(10, 10, 3 << kCornerTreeShift, 0);
    obj->tileX = obj->tileY = 10;
    EXPECT_EQ(obj->CanPlace(doc), 0) << "a tree";
    obj->tileX = obj->tileY = 12;
    // The document takes over the released object and counts its tile as occupied.
    doc.Add(Make(3, Base(3, 12, 12, 1, 1, 2)).release());
    EXPECT_EQ(obj->CanPlace(doc), 0) << "occupied";
    // The switch is shared by the whole program, so it must be turned on again for the tests that
    // follow. The check in between is a non-fatal one, which lets the restoring line run even when
    // it fails.
    SetOccupancyCheck(false);
    EXPECT_EQ(obj->CanPlace(doc), 1);
    SetOccupancyCheck(true);
}

TEST_F(Placement, ObjectsMarkTheirLayerOnTheirFootprint) {
    auto footman = Make(3, Base(3, 8, 8, 1, 1, 1));
    // MarkObject returns the number of the layer it marked, 1 for land objects and 2 for water
    // objects, and covers the whole footprint. The shoal is 2 by 2 tiles, so from (1, 1) it
    // reaches (2, 2) but not (3, 1).
    EXPECT_EQ(doc.grid.MarkObject(*footman, true), 1);
    EXPECT_EQ(doc.grid.GetTileFlags(8, 8), TILEFLAG_LAYER1);
    TObjRecord rec = Base(115, 1, 1, 0, 0, 0);
    rec.resize(60, 0);
    auto fish = Make(115, rec);
    EXPECT_EQ(doc.grid.MarkObject(*fish, true), 2);
    for (TEditPoint p : {TEditPoint{1, 1}, TEditPoint{2, 1}, TEditPoint{1, 2}, TEditPoint{2, 2}})
        EXPECT_EQ(doc.grid.TestTileFlag(p.x, p.y, 2), 1) << "water objects mark layer 2";
    EXPECT_EQ(doc.grid.GetTileFlags(3, 1), 0);
    doc.grid.MarkObject(*fish, false);
    doc.grid.MarkObject(*footman, false);
    EXPECT_EQ(doc.grid.GetTileFlags(1, 1), 0);
    EXPECT_EQ(doc.grid.GetTileFlags(8, 8), 0);
}

TEST_F(Placement, Harbour) {
    auto harbour = Make(54, Base(54, 3, 3, 1, 1, 1));
    ASSERT_EQ(harbour->GetTileRect().Width(), 3);
    ASSERT_EQ(harbour->GetTileRect().Height(), 3);
    struct TCase {
        int x, fits;
        const char* name;
    };
    // The harbour is three tiles wide and needs water as well as coast. At 3 it covers the water
    // cells 3 and 4 and the coast cell 5; at 4 it would reach land cell 6; at 0 it has no coast
    // and at 9 no water.
    for (TCase c : {TCase{3, 1, "one stretch of water, one of coast"}, TCase{0, 0, "all water"},
                    TCase{4, 0, "a land cell"}, TCase{9, 0, "all land"}}) {
        harbour->tileX = std::int16_t(c.x);
        EXPECT_EQ(harbour->CanPlace(doc), c.fits) << c.name;
    }
    harbour->tileX = 3;
    doc.grid.SetCornerBits(4, 4, 2 << kCornerTreeShift, 0);
    EXPECT_EQ(harbour->CanPlace(doc), 0) << "a tree";
}

TEST_F(Placement, BridgeStandsOnWaterOrLandButNotOnTrees) {
    tagBridgeCreateData rec;
    CreateObjData(rec, 1, 1, 0, 1, 0);
    auto bridge = Make(64, ToRecord(rec));
    EXPECT_FALSE(dynamic_cast<CBridge&>(*bridge).IsVertical());
    EXPECT_EQ(bridge->CanPlace(doc), 1) << "water";
    bridge->tileX = 10;
    EXPECT_EQ(bridge->CanPlace(doc), 1) << "land";
    // The corner (10, 1) belongs to the bridge's own first tile.
    doc.grid.SetCornerBits(10, 1, 1 << kCornerTreeShift, 0);
    EXPECT_EQ(bridge->CanPlace(doc), 0) << "tree";
}

TEST_F(Placement, GatesGoAcrossWallsOfTheirMaterial) {
    tagGateCreateData rec;
    CreateObjData(rec, 8, 8, 0, 0, 1, 0);
    auto wood = Make(67, ToRecord(rec));
    auto stone = Make(68, ToRecord(rec));
    const TEditRect t = wood->GetTileRect();
    ASSERT_GT(t.Width(), 0);
    EXPECT_EQ(wood->CanPlace(doc), 1);
    // Tile rectangles exclude their right and bottom edges, hence the < in both loops. Marking
    // with false means the material of class 67, with true that of class 68.
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x)
            doc.grid.MarkWall(x, y, false);
    EXPECT_EQ(wood->CanPlace(doc), 1);
    EXPECT_EQ(stone->CanPlace(doc), 0);
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x) {
            // Cleared first, so that the cell carries the mark of one material alone.
            doc.grid.ClearWall(x, y);
            doc.grid.MarkWall(x, y, true);
        }
    EXPECT_EQ(wood->CanPlace(doc), 0);
    EXPECT_EQ(stone->CanPlace(doc), 1);
    wood->tileX = 1;
    EXPECT_EQ(wood->CanPlace(doc), 0) << "water";
}

TEST_F(Placement, WallPiecesJoinWallsOfTheirMaterial) {
    tagWallCreateData rec;
    CreateObjData(rec, 9, 9, 62, 0, 1, 0);
    auto obj = Make(62, ToRecord(rec));
    auto& wall = dynamic_cast<CWall&>(*obj);
    // With 0 as the second argument a wall piece may join a wall that already stands in its cell;
    // with 1 the ordinary footprint test applies, which treats the same cell as taken.
    EXPECT_EQ(wall.CanPlace(doc, 0), 1);
    doc.grid.MarkWall(9, 9, false);
    EXPECT_EQ(wall.CanPlace(doc, 0), 1) << "same material";
    EXPECT_EQ(wall.CanPlace(doc, 1), 0) << "the whole footprint test sees the cell taken";
    doc.grid.ClearWall(9, 9);
    doc.grid.MarkWall(9, 9, true);
    EXPECT_EQ(wall.CanPlace(doc, 0), 0) << "other material";
    wall.tileX = 2;
    EXPECT_EQ(wall.CanPlace(doc, 0), 0) << "water";
    wall.tileX = 16;
    EXPECT_EQ(wall.CanPlace(doc, 0), 0) << "off the map";
}

TEST_F(Placement, FishShoalsNeedWaterAndDoNotOverlap) {
    TObjRecord rec = Base(115, 1, 1, 0, 0, 0);
    rec.resize(60, 0);
    auto fish = Make(115, rec);
    ASSERT_EQ(fish->GetTileRect().Width(), 2);
    EXPECT_EQ(fish->CanPlace(doc), 1);
    // Two tiles wide, the shoal would cover cells 4 and 5, and 5 is coast.
    fish->tileX = 4;
    EXPECT_EQ(fish->CanPlace(doc), 0) << "a coast cell";
    fish->tileX = 1;
    // The shoals share the tile (2, 2), one as its last tile and the other as its first.
    TObjRecord other = Base(115, 2, 2, 0, 0, 0);
    other.resize(60, 0);
    doc.Add(Make(115, other).release());
    EXPECT_EQ(fish->CanPlace(doc), 0) << "another shoal stands inside";
    SetOccupancyCheck(false);
    EXPECT_EQ(fish->CanPlace(doc), 1);
    SetOccupancyCheck(true);
}

TEST_F(Placement, BridgeToolPlacesBridgesOfThePreviewsOrientation) {
    CBridgePlacer tool(64);
    TPlacementState state;
    state.player = 2;
    // Activating puts the preview on the pointer's tile, 320 / 32 = 10.
    tool.Activate({320, 64}, state, doc);
    ASSERT_NE(state.preview, nullptr);
    EXPECT_EQ(state.preview->tileX, 10);
    EXPECT_EQ(state.preview->GetOwner(), 2);
    ASSERT_EQ(state.preview->GetTileRect().Width(), 2);
    // A click places the bridge one tile left of and above the pointer's tile: pixel 389 is in
    // tile 12 and gives 11, pixel 165 is in tile 5 and gives 4.
    EXPECT_NE(tool.Click({12 * 32 + 5, 5 * 32 + 5}, state, doc), nullptr);
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0]->tileX, 11);
    EXPECT_EQ(doc.objects[0]->tileY, 4);
    EXPECT_FALSE(dynamic_cast<CBridge&>(*doc.objects[0]).IsVertical());
    EXPECT_EQ(doc.hints.back(), HINT_OBJECT);
    // Alt held: vertical bridges, here over water.
    tool.KeyDown(PLACEKEY_ALT, false, {64, 64}, state, doc);
    // The preview is read from the state again after the key, and the following click takes its
    // orientation from it. Releasing the key turns the preview back.
    EXPECT_TRUE(dynamic_cast<CBridge&>(*state.preview).IsVertical());
    EXPECT_NE(tool.Click({2 * 32, 2 * 32}, state, doc), nullptr);
    ASSERT_EQ(doc.objects.size(), 2u);
    EXPECT_TRUE(dynamic_cast<CBridge&>(*doc.objects[1]).IsVertical());
    tool.KeyUp(PLACEKEY_ALT, {64, 64}, state, doc);
    EXPECT_FALSE(dynamic_cast<CBridge&>(*state.preview).IsVertical());
    // Where it does not fit, or when the document refuses it, nothing is placed.
    doc.grid.SetCornerBits(8, 9, 1 << kCornerTreeShift, 0);
    // The click would place the bridge at (7, 8), and the tree's corner (8, 9) lies within that
    // footprint.
    EXPECT_EQ(tool.Click({8 * 32, 9 * 32}, state, doc), nullptr);
    // The kit document now declines new objects, so the tool must report failure although the
    // ground itself is free.
    doc.refuseAdds = true;
    EXPECT_EQ(tool.Click({13 * 32, 12 * 32}, state, doc), nullptr);
    EXPECT_EQ(doc.objects.size(), 2u);
    tool.Deactivate(state);
    EXPECT_EQ(state.preview, nullptr);
}

TEST_F(Placement, FishToolPlacesShoalsWithTheDefaultAmount) {
    // The amount is a shared setting, so it stays in force until the load near the end of this
    // test replaces it. New shoals take it at the click.
    SetDefaultFishAmount(777);
    CFishPatchPlacer tool(115);
    TPlacementState state;
    tool.Activate({32, 32}, state, doc);
    ASSERT_NE(state.preview, nullptr);
    EXPECT_NE(tool.Click({2 * 32 + 1, 2 * 32 + 1}, state, doc), nullptr);
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(dynamic_cast<CFishPatch&>(*doc.objects[0]).fishAmount, 777u);
    EXPECT_EQ(doc.objects[0]->tileX, 1);
    // The same click again would give the same tile, where the first shoal now stands.
    EXPECT_EQ(tool.Click({2 * 32 + 1, 2 * 32 + 1}, state, doc), nullptr) << "a shoal stands there";
    EXPECT_EQ(tool.Click({10 * 32, 10 * 32}, state, doc), nullptr) << "land";
    EXPECT_EQ(doc.objects.size(), 1u);
    tool.Deactivate(state);
    // The application reads the amount from the resource settings.
    LoadDefaultFishAmount();
    TResourceData data{};
    LoadResourceData(&data);
    EXPECT_EQ(GetDefaultFishAmount(), DWORD(data.fishPatch));
}

// Records what the objects draw.
class CRecordingTarget : public CEditDrawTarget {
public:
    // There is no surface behind it, as the drawing calls are overridden to append to a list. The
    // view's corner is map pixel (100, 200), so recorded positions are map positions less these
    // two numbers.
    CRecordingTarget() : CEditDrawTarget(nullptr, 100, 200) {}
    int Width() const override { return 300; }
    int Height() const override { return 200; }
    void DrawImage(CImage* image, int x, int y) override { calls.push_back({"image", image, x, y, 0, 0, 0}); }
    // The end point of a line is not kept; tests see its start and colour.
    void DrawLine(int x1, int y1, int, int, DWORD colour) override {
        calls.push_back({"line", nullptr, x1, y1, 0, 0, colour});
    }
    void DrawRect(int x, int y, int w, int h, DWORD colour) override {
        calls.push_back({"rect", nullptr, x, y, w, h, colour});
    }
    void FillTransl50(int x, int y, int w, int h) override {
        calls.push_back({"fill", nullptr, x, y, w, h, 0});
    }
    // Values that a kind of call does not have stay null or 0, and the list keeps the order of
    // drawing.
    struct TCall {
        std::string what;
        CImage* image;
        int x, y, w, h;
        DWORD colour;
    };
    std::vector<TCall> calls;
};

TEST_F(PlacedObjects, DrawingStatesClipAndSelection) {
    auto obj = Make(3, Base(3, 10, 10, 1, 1, 1));
    const TEditRect r = obj->GetRect();
    const TEditRect all{0, 0, 4096, 4096};
    CRecordingTarget target;
    obj->Draw(target, all);
    ASSERT_FALSE(target.calls.empty());
    // The last call is the object's own picture; a shadow would come before it.
    EXPECT_EQ(target.calls.back().x, r.left - 100) << "the view shows map pixel (100, 200) at its corner";
    EXPECT_EQ(target.calls.back().y, r.top - 200);
    EXPECT_EQ(target.calls.back().image, obj->image);
    target.calls.clear();
    obj->Draw(target, {0, 0, 10, 10});
    EXPECT_TRUE(target.calls.empty()) << "outside the clip";
    obj->SetDrawState(DRAWSTATE_HIDDEN);
    obj->Draw(target, all);
    EXPECT_TRUE(target.calls.empty()) << "hidden";
    // Shown again first, so that the empty result below comes from the missing selection and not
    // from the hidden state.
    obj->SetDrawState(DRAWSTATE_NORMAL);
    obj->DrawSelection(target, all);
    EXPECT_TRUE(target.calls.empty()) << "not selected";
    obj->Select();
    obj->DrawSelection(target, all);
    EXPECT_EQ(target.calls.size(), 8u);
}

TEST_F(PlacedObjects, FlyingUnitsDrawTheirShadowAway) {
    // The starter pictures have no shadows: link one for the bird.
    tagDrawDef* picture = GetDrawDef(EditorDef(112), 1);
    ASSERT_NE(picture, nullptr);
    // Linked before the bird is made, since the new object is expected to have its shadow picture
    // already.
    picture->pShadow = FindDrawDef("fishpatch");
    auto bird = Make(112, Base(112, 10, 10, 1, 9, 1));
    auto* unit = dynamic_cast<CUnit*>(bird.get());
    ASSERT_NE(unit->shadowImage, nullptr);
    CRecordingTarget target;
    bird->Draw(target, {0, 0, 4096, 4096});
    ASSERT_EQ(target.calls.size(), 2u);
    // The shadow is drawn first, 40 pixels to the right of the body and 70 below it, so that the
    // body lies on top.
    EXPECT_EQ(target.calls[0].x, target.calls[1].x + 40);
    EXPECT_EQ(target.calls[0].y, target.calls[1].y + 70);
    EXPECT_EQ(bird->GetOverlayRect().left, bird->GetRect().left + 40);
}

TEST_F(PlacedObjects, MarkersDrawTreesAndFlags) {
    CRecordingTarget target;
    // The tree's frame column is its index - 1, in the picture of one frame per kind.
    const int trees = QuorGetFrameCountX(QuorGetTreesImage());
    // Tree indices start at 1, so the frame count itself is the last valid index and selects
    // column trees - 1.
    CTreeMarker tree(5, 5, trees);
    tree.Draw(target, {0, 0, 4096, 4096});
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].image, QuorGetTreesShadowsImage());
    // The corner (5, 5) is map pixel 160. In the view the shadow starts at (60, -72) and the tree
    // at (28, -136); negative positions are passed on, as the target does no clipping.
    EXPECT_EQ(target.calls[0].x, 5 * 32 - 100);
    EXPECT_EQ(target.calls[0].y, 5 * 32 - 32 - 200);
    EXPECT_EQ(target.calls[1].image, QuorGetTreesImage());
    EXPECT_EQ(target.calls[1].x, 5 * 32 - 32 - 100);
    EXPECT_EQ(target.calls[1].y, 5 * 32 - 96 - 200);
    // Drawing leaves the chosen frame set in the shared image, which is how the test can read it
    // afterwards.
    EXPECT_EQ(QuorGetFrameX(QuorGetTreesImage()), trees - 1);
    target.calls.clear();
    tree.Draw(target, {0, 0, 100, 100});
    EXPECT_TRUE(target.calls.empty());
    CStartLocationFlag flag(3, 3, 9);
    EXPECT_EQ(flag.GetClassId(), 10149);
    EXPECT_EQ(flag.layer, LAYER_START_FLAG);
    flag.Draw(target, {0, 0, 4096, 4096});
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].image, flag.image);
}

TEST_F(PlacedObjects, DrawOrderByLayerRowAndRightToLeft) {
    std::vector<std::unique_ptr<CTreeMarker>> owned;
    // The list under test holds plain pointers, so the markers are kept alive here. Growing this
    // vector moves the owning pointers, not the markers.
    auto marker = [&](int x, int y, WORD layer) {
        owned.push_back(std::make_unique<CTreeMarker>(x, y, 1));
        owned.back()->layer = layer;
        return owned.back().get();
    };
    CVisualObj* flag = marker(0, 0, LAYER_START_FLAG);
    CVisualObj* lowRight = marker(5, 3, 100);
    CVisualObj* lowLeft = marker(2, 3, 100);
    CVisualObj* high = marker(9, 1, 100);
    CVisualObj* fish = marker(9, 9, LAYER_FISH);
    CVisualObj* twin = marker(5, 3, 100);
    std::vector<CVisualObj*> list;
    for (CVisualObj* o : {flag, lowRight, lowLeft, high, fish, twin})
        InsertSorted(list, o);
    // The layer decides first, then the row from top to bottom, then the column from right to
    // left: row 1 comes before row 3, and x 5 before x 2. Equal positions keep the order of
    // insertion, so twin follows lowRight.
    const std::vector<CVisualObj*> expected{fish, high, lowRight, twin, lowLeft, flag};
    EXPECT_EQ(list, expected);
}

TEST_F(PlacedObjects, RubberBandDarkensThenDrawsShadowsBeforeOutlines) {
    CRecordingTarget target;
    DrawRubberBand(target, {-10, 20, 50, 400}, kTrackerHandleStyles, {{0, 0, 4, 4}});
    // One fill, then the shadows of the frame and of the one handle, then their two outlines.
    ASSERT_EQ(target.calls.size(), 5u);
    EXPECT_EQ(target.calls[0].what, "fill");
    // The fill is clipped to the 300 by 200 target: left -10 becomes 0, which leaves a width of
    // 50, and from 20 down to 200 remain 180. The frame is not clipped; its outline lies a pixel
    // outside, from -11 to 51, hence 62.
    EXPECT_EQ(target.calls[0].x, 0);
    EXPECT_EQ(target.calls[0].w, 50);
    EXPECT_EQ(target.calls[0].h, 180);
    EXPECT_EQ(target.calls[1].colour, 0u);
    EXPECT_EQ(target.calls[1].x, -10);
    EXPECT_EQ(target.calls[2].colour, 0u);
    EXPECT_EQ(target.calls[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(target.calls[3].x, -11);
    EXPECT_EQ(target.calls[3].w, 62);
    target.calls.clear();
    DrawRubberBand(target, {10, 10, 20, 20}, 0, {{0, 0, 4, 4}});
    EXPECT_EQ(target.calls.size(), 3u) << "no handles without the handle styles";
}

TEST_F(PlacedObjects, CopiesCarryTheirStateAndNumberZero) {
    TObjRecord fishRec = Base(115, 2, 2, 0, 0, 9);
    fishRec.resize(60, 0);
    PutDword(fishRec, 56, 1234);
    auto fish = Make(115, fishRec);
    std::unique_ptr<CVisualObj> copy(CloneMapObject(fish.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<CFishPatch&>(*copy).fishAmount, 1234u);
    // The original has number 9, but a copy is a new object and does not take the number over.
    EXPECT_EQ(copy->number, 0);
    tagGateCreateData gate;
    CreateObjData(gate, 3, 4, 3, 1, 2, 8);
    auto original = Make(68, ToRecord(gate));
    copy.reset(CloneMapObject(original.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetRuntimeClassName(), "CGateStone");
    EXPECT_EQ(dynamic_cast<CGate&>(*copy).direction, 3);
    EXPECT_EQ(copy->tileX, 3);
    for (const TRoundTrip& c : RoundTrips()) {
        auto obj = Make(c.classId, c.record);
        std::unique_ptr<CVisualObj> clone(CloneMapObject(obj.get()));
        ASSERT_NE(clone, nullptr) << c.className;
        EXPECT_STREQ(clone->GetRuntimeClassName(), c.className);
        // Ground objects are the exception and get 65535, although the record in the list has
        // number 58.
        EXPECT_EQ(clone->number, c.classId == 107 ? 65535 : 0) << c.className;
        EXPECT_EQ(clone->tileX, obj->tileX) << c.className;
        EXPECT_EQ(clone->tileY, obj->tileY) << c.className;
    }
}

TEST_F(PlacedObjects, MoveToUpdatesViewsOnlyOnChange) {
    CKitDocument doc(16);
    auto obj = Make(3, Base(3, 4, 4, 1, 1, 1));
    // Moving to the tile where it already stands counts as success, but sends no hint.
    EXPECT_EQ(obj->MoveTo(4, 4, &doc), 1);
    EXPECT_TRUE(doc.hints.empty());
    EXPECT_EQ(obj->MoveTo(6, 7, &doc), 1);
    // A real move sends two hints and files the object again once.
    EXPECT_EQ(doc.hints, (std::vector<int>{HINT_OBJECT, HINT_OBJECT}));
    EXPECT_EQ(doc.refiled, 1);
    EXPECT_EQ(obj->tileX, 6);
    EXPECT_EQ(obj->tileY, 7);
    // A kingdom's name comes from the document; code 10 has a name as well, and owner 0 has none.
    EXPECT_EQ(GetPlayerName(3, &doc), "Kingdom 3");
    EXPECT_FALSE(GetPlayerName(10, &doc).empty());
    EXPECT_TRUE(GetPlayerName(0, &doc).empty());
}

TEST_F(PlacedObjects, MapsAndCampaignsMadeThroughTheLibraryReadBack) {
    // The process number keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quor-model-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    CKitDocument doc(8);
    doc.Fill(2);
    doc.Paint(0, 0, 2, 2, 0);
    // Taken after painting, so the words hold two kinds of terrain and a mix-up of tiles can show.
    const std::vector<WORD> tiles = doc.grid.SaveTileWords();
    std::vector<TKitObject> objects;
    for (const TRoundTrip& c : RoundTrips())
        objects.push_back({c.classId, c.record});
    const std::string path = (dir / "Kit Map.wmp").string();
    ASSERT_TRUE(MakeMapFile(path, 8, tiles, objects));
    int size = 0;
    std::vector<WORD> readTiles;
    std::vector<TKitObject> readObjects;
    ASSERT_TRUE(ReadMapFile(path, size, readTiles, readObjects));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(readTiles, tiles);
    ASSERT_EQ(readObjects.size(), objects.size());
    // Objects must come back in the order they were stored. Each is rebuilt by the factory and
    // written again, so the file and the classes are tested together.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(readObjects[i].classId, objects[i].classId);
        auto obj = Make(readObjects[i].classId, readObjects[i].record);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->BuildRecord(), objects[i].record) << obj->GetRuntimeClassName();
    }
    // Made with one tile, the grid has to take on the size that comes with the loaded words.
    CGameMap grid(1, 1, true);
    EXPECT_TRUE(grid.LoadTileWords(readTiles.data(), size));

    // The map inside a campaign, read from there.
    std::string mapBytes;
    ASSERT_TRUE(ReadLibraryFile(path, mapBytes));
    const std::string campaign = (dir / "Kit Saga.wcm").string();
    // The campaign receives the finished map file's bytes as one of its entries.
    ASSERT_TRUE(MakeCampaignFile(campaign,
                                 {{"MAPS\\kit.wmp", mapBytes}, {"MAPS\\maps.ini", "[maps]\r\nkit=yes\r\n"}}));
    // Starts false, so a callback that did not run would be noticed after the call.
    bool readInside = false;
    ASSERT_TRUE(WithCampaignFile(campaign, [&] {
        std::string index;
        EXPECT_TRUE(ReadLibraryFile("MAPS\\maps.ini", index));
        EXPECT_NE(index.find("kit=yes"), std::string::npos);
        std::vector<WORD> insideTiles;
        std::vector<TKitObject> insideObjects;
        // While the callback runs, these relative names are looked up inside the campaign; the
        // same reading function served the map on disk above.
        readInside = ReadMapFile("MAPS\\kit.wmp", size, insideTiles, insideObjects);
        EXPECT_EQ(insideTiles, tiles);
        EXPECT_EQ(insideObjects.size(), objects.size());
    }));
    EXPECT_TRUE(readInside);
    std::filesystem::remove_all(dir);
}

} // namespace
