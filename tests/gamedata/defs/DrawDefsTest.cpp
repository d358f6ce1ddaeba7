/*
 * Checks how picture definitions are read from images.ini, timed as animations, completed from
 * their images and freed again. Most tests write a few sections through the fixture's Load, look
 * the definitions up by name and compare their fields. Geometry, tile sizes and footprint data
 * arrive in a second step, when an image is attached to a loaded definition. Tests that use the
 * image cache start it before their first picture and shut it down at the end.
 */
#include "DefsTestData.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"

#include <string>
#include <vector>

namespace {

class DrawDefsTest : public DefsTest {
protected:
    // Loading adds to what the table already holds, so a test that loads the same name twice frees
    // the data in between. A failed assertion in here leaves this helper only, not the calling
    // test.
    void Load(const std::string& images) {
        tmp.Write("DATA/images.ini", images);
        ASSERT_EQ(LoadDrawDefs(), 0);
    }
};

TEST_F(DrawDefsTest, SectionsBecomeNumberedDefinitions) {
    Load("[peon_walk]\nimage = units\\peon.rle\ndisplayname = Walking peon\ndetailedname = A peon on foot\n"
         "cols = 1\nrows = 1\nobject = 4, 8, 64, 96\nselection = 0, 2, 0, 40\nhotspot = 16, 30\n"
         "startcol = 2\nstartrow = 1\nfps = 12\nruinpoints = 5\nz = 3\n"
         "[gr_house]\nimage = ruins\\house.bmp\n[gr_house_S]\nimage = ruins\\house_s.bmp\n"
         "[go_stone]\n[GP_mud]\nimage = patch.bmp\n[gr_house]\nimage = second.bmp\n");
    // Six sections give six definitions: the second gr_house is kept as a record of its own,
    // although lookups find the first.
    ASSERT_EQ(g_wDrawDefCount, 6);
    const tagDrawDef* d = FindDrawDef("PEON_WALK");
    ASSERT_NE(d, nullptr);
    // The IMAGES folder is put before the path from the file.
    EXPECT_STREQ(d->image, "IMAGES\\units\\peon.rle");
    EXPECT_STREQ(d->displayName, "Walking peon");
    EXPECT_STREQ(d->detailedName, "A peon on foot");
    EXPECT_EQ(d->serial, 1u);
    // The frame count stays -1 until an image is attached.
    EXPECT_EQ(d->frameCount, -1);
    EXPECT_EQ(d->objX, 4);
    EXPECT_EQ(d->objY, 8);
    // The object box is given in pixels and kept in tiles of 32: 64 / 32 = 2 wide and 96 / 32 = 3
    // high.
    EXPECT_EQ(d->objWidth, 2);
    EXPECT_EQ(d->objHeight, 3);
    // Zero selection values take the object box.
    EXPECT_EQ(d->selX, 4);
    EXPECT_EQ(d->selY, 2);
    // The selection was 0, 2, 0, 40, so x and width come from the object box while y and height
    // keep their own values. The width is in pixels, 64, and not the 2 tiles of objWidth.
    EXPECT_EQ(d->selWidth, 64);
    EXPECT_EQ(d->selHeight, 40);
    EXPECT_EQ(d->hotX, 16);
    EXPECT_EQ(d->hotY, 30);
    EXPECT_EQ(d->startCol, 2);
    EXPECT_EQ(d->startRow, 1);
    EXPECT_EQ(d->fps, 12);
    EXPECT_EQ(d->ruinPoints, 5);
    EXPECT_EQ(d->depth, 3);
    EXPECT_EQ(d->groundKind, GROUND_NONE);
    // A picture of one column and one row has no animation, so it gets no moves record.
    EXPECT_EQ(d->pMoves, nullptr);

    // Ground kinds by name; a shadow of a ruin is no ruin.
    const tagDrawDef* ruin = FindDrawDef("gr_house");
    EXPECT_EQ(ruin->groundKind, GROUND_RUIN);
    EXPECT_STREQ(ruin->image, "IMAGES\\ruins\\house.bmp"); // the first of two of that name
    // The shadow is the definition of the same name with "_S" added, found whatever its case and
    // even though it comes later in the file.
    EXPECT_EQ(ruin->pShadow, FindDrawDef("gr_house_s"));
    EXPECT_EQ(FindDrawDef("gr_house_s")->groundKind, GROUND_NONE);
    EXPECT_EQ(FindDrawDef("go_stone")->groundKind, GROUND_OBJECT);
    // Without an image key only the folder remains.
    EXPECT_STREQ(FindDrawDef("go_stone")->image, "IMAGES\\");
    EXPECT_EQ(FindDrawDef("go_stone")->depth, -1);
    EXPECT_EQ(FindDrawDef("gp_mud")->groundKind, GROUND_PATCH);
    EXPECT_EQ(FindDrawDef("gp_mud")->serial, 5u);
    // This search wants the full path with its folder and ignores case as well.
    EXPECT_EQ(FindDrawDefByImage("images\\PATCH.bmp"), FindDrawDef("gp_mud"));
    EXPECT_EQ(FindDrawDef(""), nullptr);
    EXPECT_EQ(FindDrawDef(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(FindDrawDef("nothing"), nullptr);
}

TEST_F(DrawDefsTest, AddDrawDefNamesByCounterAndTheMissingFileIsReported) {
    tagDrawDef* a = AddDrawDef("IMAGES\\a.bmp");
    tagDrawDef* b = AddDrawDef("IMAGES\\b.bmp");
    ASSERT_TRUE(a && b);
    // The names are a counter written with eight digits, starting at 0.
    EXPECT_STREQ(a->name, "00000000");
    EXPECT_STREQ(b->name, "00000001");
    EXPECT_EQ(a->frameCount, -1);
    // No images.ini: reported as missing, and the handler returned.
    EXPECT_EQ(LoadDrawDefs(), 1);
    EXPECT_EQ(MissingFiles(), std::vector<std::string>{"DATA\\images.ini"});
    EXPECT_EQ(g_wDrawDefCount, 2);
}

struct TTimingCase {
    // Extra lines put at the end of the [anim] section, after its image, columns and rows.
    const char* keys;
    int rows;
    std::vector<int> delays;
    int total, pre, post;
    int step, stepTiles, movesPerAnim, stepTime;
    bool message;
};

// The phases before the action row add up to the first part and the others to the second: with
// three phases of 333 and the action in the last, 666 and 333. The step is stepTiles times 32, so
// 31 gives 992 and 15 gives 480.
TEST_F(DrawDefsTest, AnimationTimingFollowsRowsDelaysAndMoveLength) {
    const TTimingCase cases[] = {
        // 1000 ms over 3 rows: 999 ms, 333 each; action in the last row.
        {"", 3, {333, 333, 333}, 999, 666, 333, 992, 31, 10, 3, false},
        // A delay list too short: the message, and the phases padded to 999.
        {"delay = 100, 200\nactionrow = 1\n", 3, {333, 433, 233}, 999, 333, 666, 992, 31, 10, 3, true},
        // Longer walks: 32 px per 500 ms over 2 rows.
        {"anim_time = 2000\nmove_len = 64\n", 2, {1000, 1000}, 2000, 1000, 1000, 480, 15, 64, 0, false},
        // A move length of 0 does not divide by zero: the picture does not move.
        {"move_len = 0\n", 2, {500, 500}, 1000, 500, 500, 0, 0, 0, 1, false},
        // Longer than 1000: no whole step, and no division by zero either.
        {"move_len = 1500\n", 2, {500, 500}, 1000, 500, 500, 0, 0, 750, 1, false},
    };
    for (const TTimingCase& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case reuses the name "anim", and a lookup returns the first match, so the last
        // case's definition has to go first.
        FreeData();
        // Without this the message of the second case would still be found in the later ones.
        ClearHeadlessMessageBoxLog();
        Load("[anim]\nimage = a.rle\ncols = 8\nrows = " + std::to_string(c.rows) + "\n" + c.keys);
        const tagDrawDef* d = FindDrawDef("anim");
        ASSERT_NE(d, nullptr);
        const tagObjMoves* m = d->pMoves;
        ASSERT_NE(m, nullptr);
        // The definition points at the record in the moves table itself, which is listed under the
        // definition's name.
        EXPECT_EQ(m, FindObjMove("anim"));
        EXPECT_EQ(m->phases, c.rows);
        // Only the first c.rows delays belong to the animation, so only those are compared.
        EXPECT_EQ(std::vector<int>(m->delays, m->delays + c.rows), c.delays);
        EXPECT_EQ(m->total, c.total);
        EXPECT_EQ(m->preAction, c.pre);
        EXPECT_EQ(m->postAction, c.post);
        EXPECT_EQ(m->step, c.step);
        EXPECT_EQ(m->stepTiles, c.stepTiles);
        EXPECT_EQ(m->movesPerAnim, c.movesPerAnim);
        EXPECT_EQ(m->stepTime, c.stepTime);
        EXPECT_EQ(GetHeadlessMessageBoxLog().find("Invalid parameters count in 'delay' key in:\nanim") !=
                      std::string::npos,
                  c.message);
    }
}

TEST_F(DrawDefsTest, OnlyGridsOfEightColumnsOrMoreThanOneRowAndColumnAnimate) {
    // Section a animates by its eight columns even with no rows, and b by having more than one of
    // both. c has a single row and d a single column, so they stay still.
    Load("[a]\ncols = 8\nrows = 0\n[b]\ncols = 2\nrows = 2\n[c]\ncols = 4\nrows = 1\n[d]\ncols = 1\nrows = "
         "6\n");
    EXPECT_NE(FindDrawDef("a")->pMoves, nullptr);
    EXPECT_EQ(FindDrawDef("a")->pMoves->total, 1000); // no rows: one phase
    EXPECT_NE(FindDrawDef("b")->pMoves, nullptr);
    EXPECT_EQ(FindDrawDef("c")->pMoves, nullptr);
    EXPECT_EQ(FindDrawDef("d")->pMoves, nullptr);
    EXPECT_EQ(GetObjMovesCount(), 2);
}

TEST_F(DrawDefsTest, AnObjectMovesTableFullOfAnimationsKeepsTheRestOnTheDefault) {
    std::string images;
    // Three more than the moves table takes, so the limit is passed while the much larger draw
    // definition table still has room.
    for (int i = 0; i < kMaxObjMoves + 3; ++i)
        images += "[anim" + std::to_string(i) + "]\ncols = 8\nrows = 2\n";
    Load(images);
    EXPECT_EQ(g_wDrawDefCount, kMaxObjMoves + 3);
    EXPECT_EQ(GetObjMovesCount(), kMaxObjMoves);
    // With 1024 records, number 1023 gets the last one and number 1024 is the first to go without.
    EXPECT_NE(FindDrawDef("anim1023")->pMoves, nullptr);
    EXPECT_EQ(FindDrawDef("anim1024")->pMoves, nullptr);
    EXPECT_EQ(AddObjMoves(), nullptr);
    EXPECT_NE(GetDefsDebugLog().find("Object moves table full"), std::string::npos);
}

TEST_F(DrawDefsTest, TheTableHoldsAtMost8192Definitions) {
    for (int i = 0; i < kMaxDrawDefs; ++i)
        ASSERT_NE(AddDrawDef("IMAGES\\x.bmp"), nullptr);
    EXPECT_EQ(AddDrawDef("IMAGES\\y.bmp"), nullptr);
    // Load expects success, so a full table is no error: the section is skipped and named in the
    // debug log.
    Load("[late]\n");
    EXPECT_EQ(g_wDrawDefCount, kMaxDrawDefs);
    EXPECT_EQ(FindDrawDef("late"), nullptr);
    EXPECT_NE(GetDefsDebugLog().find("Draw definition table full: late"), std::string::npos);
}

TEST_F(DrawDefsTest, AttachingAnImageFillsTheGeometryOnce) {
    // The tower gives only an x offset, so its size has to come from the image; the wall gives its
    // size and needs nothing from it.
    Load("[tower]\nimage = tower.rle\nobject = 16, 0, 0, 0\n[wall]\nimage = wall.bmp\nobject = 0, 0, 64, "
         "32\n");
    tagDrawDef* tower = FindDrawDef("tower");
    // (70 - 16) / 32 = 1 rest 22: rounds up; (40 - 0) / 32 = 1 rest 8: rounds down.
    EXPECT_EQ(AttachDrawDefGeometry(tower, 6, 3, 2, 70, 40), tower);
    EXPECT_EQ(tower->frameCount, 6);
    EXPECT_EQ(tower->cols, 3);
    EXPECT_EQ(tower->rows, 2);
    EXPECT_EQ(tower->width, 70);
    EXPECT_EQ(tower->objWidth, 2);
    EXPECT_EQ(tower->objHeight, 1);
    // The selection follows the rounded tiles and not the picture: 2 x 32 = 64 wide, although the
    // frame has 70 pixels.
    EXPECT_EQ(tower->selWidth, 64);
    EXPECT_EQ(tower->selHeight, 32);
    // Set even though the tower has no footprint file: it marks that the step is done, not that
    // data was found.
    EXPECT_EQ(tower->footprintLoaded, 1);

    // A frame of no size with tiles given: one column, the tiles' width.
    tagDrawDef* wall = FindDrawDef("wall");
    // The four columns passed in are dropped because the frame has no size; the wall's 2 x 1 tiles
    // then give 64 x 32 pixels.
    EXPECT_EQ(AttachDrawDefGeometry(wall, 1, 4, 0, 0, 0), wall);
    EXPECT_EQ(wall->cols, 1);
    EXPECT_EQ(wall->rows, 1);
    EXPECT_EQ(wall->width, 64);
    EXPECT_EQ(wall->height, 32);

    // In use: only the grid is made at least 1 x 1.
    wall->useCount = 1;
    wall->cols = 0;
    // Null says that nothing was attached: the frame count stays 1 although 9 was passed.
    EXPECT_EQ(AttachDrawDefGeometry(wall, 9, 9, 9, 9, 9), nullptr);
    EXPECT_EQ(wall->cols, 1);
    EXPECT_EQ(wall->frameCount, 1);
    // Set back because freeing a definition with a use count is logged as an undeleted image.
    wall->useCount = 0;
    EXPECT_EQ(AttachDrawDefGeometry(nullptr, 1, 1, 1, 1, 1), nullptr);
}

TEST_F(DrawDefsTest, FootprintFilesAreReadWithTheirSizesChecked) {
    // The object boxes matter here: their size in tiles, not a number in the file, decides how
    // many mask bytes are read.
    Load("[big]\nimage = big.rle\nobject = 0, 0, 64, 64\n"
         "[small]\nimage = small.bmp\nobject = 0, 0, 32, 32\n"
         "[short]\nimage = short.rle\nobject = 0, 0, 64, 32\n"
         "[nomask]\nimage = nomask\nobject = 0, 0, 32, 32\n"
         "[huge]\nimage = huge.rle\nobject = 0, 0, 640, 32\n");
    // 2 x 2 mask and two points.
    std::vector<unsigned char> big;
    // The layout is two 32-bit values, one mask byte per tile, a 16-bit point count and then eight
    // bytes per point.
    ByteWriter bigOut(big);
    bigOut.U32(1);
    bigOut.U32(1);
    big.insert(big.end(), {1, 2, 3, 4});
    bigOut.U16(2);
    // Sixteen bytes counting up make two points, so the second one starts with the value 8.
    for (int i = 0; i < 16; ++i)
        big.push_back(static_cast<unsigned char>(i));
    tmp.WriteBytes("IMAGES/big.dat", big);
    // A 1 x 1 mask: only one byte is taken, the rest of the mask stays zero.
    std::vector<unsigned char> small;
    ByteWriter smallOut(small);
    smallOut.U32(7);
    smallOut.U32(0);
    small.push_back(9);
    smallOut.U16(0);
    tmp.WriteBytes("IMAGES/small.dat", small);
    // The point count promises more than the file holds.
    std::vector<unsigned char> shortFile;
    ByteWriter shortFileOut(shortFile);
    shortFileOut.U32(1);
    shortFileOut.U32(1);
    shortFile.insert(shortFile.end(), {1, 1});
    // Fifty points would need 400 bytes, but only 8 follow.
    shortFileOut.U16(50);
    shortFile.insert(shortFile.end(), 8, 0);
    tmp.WriteBytes("IMAGES/short.dat", shortFile);
    // No mask follows two zero values.
    std::vector<unsigned char> noMask(8, 0);
    ByteWriter noMaskOut(noMask);
    noMaskOut.U16(1);
    noMask.insert(noMask.end(), 8, 5);
    tmp.WriteBytes("IMAGES/nomask.dat", noMask);
    // A wide mask of 20 bytes is taken whole.
    std::vector<unsigned char> huge;
    ByteWriter hugeOut(huge);
    hugeOut.U32(1);
    hugeOut.U32(1);
    // 640 / 32 = 20 tiles in one row, so twenty bytes numbered from 1, and the last one holds 20.
    for (int i = 0; i < 20; ++i)
        huge.push_back(static_cast<unsigned char>(i + 1));
    hugeOut.U16(0);
    tmp.WriteBytes("IMAGES/huge.dat", huge);

    tagDrawDef* d = FindDrawDef("big");
    // Attaching the geometry also reads the footprint, from a file with the image's name and the
    // ending .dat.
    AttachDrawDefGeometry(d, 1, 1, 1, 64, 64);
    ASSERT_NE(d->pFootprintMask, nullptr);
    // Reads two entries past the 2 x 2 mask to show that the space behind it is zero.
    EXPECT_EQ(std::vector<int>(d->pFootprintMask, d->pFootprintMask + 6),
              (std::vector<int>{1, 2, 3, 4, 0, 0}));
    ASSERT_NE(d->pFootprintGrid, nullptr);
    EXPECT_EQ(std::vector<int>(d->pFootprintGrid, d->pFootprintGrid + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(GetDrawDefPointCount(d), 2);
    EXPECT_EQ(GetDrawDefPoint(d, 1)[0], 8);
    // Points count from 0, so an index equal to the count gives null.
    EXPECT_EQ(GetDrawDefPoint(d, 2), nullptr);

    d = FindDrawDef("small");
    AttachDrawDefGeometry(d, 1, 1, 1, 32, 32);
    ASSERT_NE(d->pFootprintMask, nullptr);
    EXPECT_EQ(d->pFootprintMask[0], 9);
    EXPECT_EQ(d->pFootprintMask[1], 0);

    d = FindDrawDef("short");
    AttachDrawDefGeometry(d, 1, 1, 1, 64, 32);
    // The mask bytes of this file were complete, but the bad point count throws out the whole
    // footprint. It is still marked as loaded.
    EXPECT_EQ(d->pFootprintMask, nullptr);
    EXPECT_EQ(GetDrawDefPointCount(d), 0);
    EXPECT_EQ(d->footprintLoaded, 1);
    EXPECT_NE(GetDefsDebugLog().find("Bad footprint file: IMAGES\\short.dat"), std::string::npos);

    d = FindDrawDef("nomask");
    AttachDrawDefGeometry(d, 1, 1, 1, 32, 32);
    // With no mask there is no grid either, yet the point after it is read.
    EXPECT_EQ(d->pFootprintMask, nullptr);
    EXPECT_EQ(d->pFootprintGrid, nullptr);
    EXPECT_EQ(GetDrawDefPointCount(d), 1);

    d = FindDrawDef("huge");
    AttachDrawDefGeometry(d, 1, 1, 1, 640, 32);
    ASSERT_NE(d->pFootprintMask, nullptr);
    EXPECT_EQ(d->pFootprintMask[19], 20);
}

TEST_F(DrawDefsTest, TerrainImageFilesReplaceTheGroundDefinitions) {
    Load("[peon]\nimage = peon.rle\n[gp_old]\n");
    tmp.Write("IMAGES/terrain/common.images.ini", "[gp_common]\nimage = c.bmp\n");
    tmp.Write("IMAGES/terrain/summer.images.ini", "[gr_summer]\n[tree_big]\n");
    // gp_old goes, peon stays, and the common and summer files add three: four in all.
    EXPECT_EQ(LoadTerrainDrawDefs("summer"), 0);
    EXPECT_EQ(g_wDrawDefCount, 4);
    EXPECT_EQ(FindDrawDef("gp_old"), nullptr);
    // The survivors move together, so no gap is left where gp_old was and the new ones follow
    // directly.
    EXPECT_EQ(g_pDrawDef[0], FindDrawDef("peon"));
    EXPECT_EQ(g_pDrawDef[1], FindDrawDef("gp_common"));
    EXPECT_EQ(g_pDrawDef[2], FindDrawDef("gr_summer"));
    // A set without image files of its own gets the common ones; without a
    // set only the ground kinds go.
    EXPECT_EQ(LoadTerrainDrawDefs("winter"), 0);
    EXPECT_EQ(g_wDrawDefCount, 3);
    EXPECT_EQ(FindDrawDef("gr_summer"), nullptr);
    EXPECT_NE(FindDrawDef("tree_big"), nullptr);
    EXPECT_EQ(LoadTerrainDrawDefs(nullptr), 0);
    EXPECT_EQ(g_wDrawDefCount, 2);
    // A set without an image file is normal and is not reported as missing.
    EXPECT_TRUE(MissingFiles().empty());
}

TEST_F(DrawDefsTest, FreedDefinitionsLeaveNoPicturesInTheImageCache) {
    ASSERT_EQ(InitImages(), nullptr);
    tmp.WriteBytes("IMAGES/barn.bmp", Bitmap24(64, 32));
    tmp.WriteBytes("IMAGES/hut.bmp", Bitmap24(32, 32));
    Load("[barn]\nimage = barn.bmp\n[hut]\nimage = hut.bmp\n");
    std::vector<tagDrawDef*> defs = {FindDrawDef("barn"), FindDrawDef("hut")};
    for (tagDrawDef* def : defs) {
        // Using a definition brings its picture into the cache, where the next line finds it by
        // the definition.
        ASSERT_EQ(UseDrawDef(def), def);
        CImageCacheItem* item = TakeCachedImage(def);
        ASSERT_NE(item, nullptr) << def->name;
        // What was taken from the cache is given back, so that no hold on the picture is left when
        // its definition is freed.
        ReleaseCachedImage(item);
    }
    // Terrain sets free their own definitions the same way.
    defs[1]->groundKind = GROUND_RUIN;
    ASSERT_EQ(LoadTerrainDrawDefs(nullptr), 0);
    EXPECT_EQ(g_wDrawDefCount, 1);
    EXPECT_EQ(TakeCachedImage(defs[1]), nullptr);
    FreeDrawDefs();
    EXPECT_EQ(TakeCachedImage(defs[0]), nullptr);
    DoneImages();
}

TEST_F(DrawDefsTest, FreeingADefinitionInUseSaysSo) {
    Load("[busy]\nimage = busy.rle\n");
    // A count set by hand stands in for images that were never released.
    FindDrawDef("busy")->useCount = 2;
    FreeDrawDefs();
    // A use count does not stop the free; the definition goes anyway and the log names its image
    // path.
    EXPECT_EQ(g_wDrawDefCount, 0);
    EXPECT_NE(GetDefsDebugLog().find("\nUNDELETED IMAGE: IMAGES\\busy.rle\n"), std::string::npos);
}

} // namespace

namespace {

// An image of fixed geometry that records the frame it is set to.
class CFakeImage : public CImage {
public:
    CFakeImage(int columns, int rows, int width, int height)
        : m_columns(columns), m_rows(rows), m_width(width), m_height(height) {}
    int GetColumns() const override { return m_columns; }
    int GetRows() const override { return m_rows; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    // Null means success here, as for the other functions that return a TError.
    TError SetFrame(int column, int row) override {
        frameColumn = column;
        frameRow = row;
        return nullptr;
    }
    // No real frame is -1, so an image whose frame was never set can be told apart.
    int frameColumn = -1;
    int frameRow = -1;

private:
    int m_columns, m_rows, m_width, m_height;
};

TEST_F(DrawDefsTest, UseDrawDefTakesTheImagesGeometryAndStartFrame) {
    Load("[hut]\nimage = hut.rle\nstartcol = 2\nstartrow = 1\n");
    CFakeImage image(4, 2, 48, 64);
    EXPECT_EQ(UseDrawDef("HUT", &image), FindDrawDef("hut"));
    const tagDrawDef* d = FindDrawDef("hut");
    // Frames are columns times rows: 4 x 2 = 8.
    EXPECT_EQ(d->frameCount, 8);
    EXPECT_EQ(d->cols, 4);
    EXPECT_EQ(d->rows, 2);
    EXPECT_EQ(d->width, 48);
    EXPECT_EQ(d->objWidth, 2); // 48 / 32 = 1 rest 16: rounds up
    EXPECT_EQ(d->objHeight, 2);
    // startcol and startrow of the definition are passed on to the image, which is how the picture
    // gets its first frame.
    EXPECT_EQ(image.frameColumn, 2);
    EXPECT_EQ(image.frameRow, 1);
    // A null image or an unknown name gives null instead of some default definition.
    EXPECT_EQ(UseDrawDef("hut", static_cast<CImage*>(nullptr)), nullptr);
    EXPECT_EQ(UseDrawDef("nothing", &image), nullptr);
}

TEST_F(DrawDefsTest, UseDrawDefLoadsThePictureThroughTheImageCache) {
    ASSERT_EQ(InitImages(), nullptr);
    tmp.WriteBytes("IMAGES/barn.bmp", Bitmap24(64, 32));
    Load("[barn]\nimage = barn.bmp\ncols = 2\nrows = 1\n");
    tagDrawDef* barn = FindDrawDef("barn");
    EXPECT_EQ(UseDrawDef("barn"), barn);
    // The picture is needed only while its geometry is read, so no use is left afterwards.
    EXPECT_EQ(barn->useCount, 0u);
    EXPECT_EQ(barn->cols, 2);
    // The file is 64 pixels wide with two columns, so one frame has 32, which also makes the
    // object one tile wide.
    EXPECT_EQ(barn->width, 32);
    EXPECT_EQ(barn->height, 32);
    EXPECT_EQ(barn->frameCount, 2);
    EXPECT_EQ(barn->objWidth, 1);
    EXPECT_EQ(barn->footprintLoaded, 1);
    // The image code finds and adds definitions in this table.
    CImage* image = GetImage("IMAGES\\barn.bmp", nullptr);
    ASSERT_NE(image, nullptr);
    // An image that is still held counts as a use, unlike the call above, which let its picture
    // go.
    EXPECT_EQ(barn->useCount, 1u);
    // The image goes before the image code is shut down.
    delete image;
    DoneImages();
}

} // namespace
