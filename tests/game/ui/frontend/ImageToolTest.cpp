// The image definition tool: the spreading of a total over the frames, the
// sorted chain of objects, the cell-file reader's refusals, the load, edit
// and save of a definition file with its backups and cell files; and the
// tool's screen on the memory terminal: the file asked for with Escape, a
// definition line edited, the object rectangle dragged, the bound
// rectangles computed from the picture and the whole saved.
#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/ImageTool.h"
#include "game/ui/frontend/ImageToolDialogs.h"
#include "game/ui/frontend/ImageToolModel.h"
#include "gamedata/defs/DrawDefs.h"
#include "tests/gamedata/defs/DefsTestData.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/MountedProgramFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads in binary, so the CRLF line ends that a save writes reach the comparison unchanged. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a cell file in the order the reader takes it: four area numbers, one mask byte per cell,
// a 16-bit count, then four numbers per rectangle. Nothing is checked against anything else, so a
// row can ask for a mask or count that contradicts the rest. A negative count leaves the count
// field out altogether, which differs from writing 0.
std::vector<std::uint8_t> CellBytes(std::initializer_list<std::int16_t> area, std::vector<std::uint8_t> mask,
                                    int count, std::initializer_list<std::int16_t> rects) {
    std::vector<std::uint8_t> bytes;
    ByteWriter out(bytes);
    for (std::int16_t v : area)
        out.I16(v);
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    if (count >= 0)
        out.U16(std::uint16_t(count));
    for (std::int16_t v : rects)
        out.I16(v);
    return bytes;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A fixed time makes the backup name predictable. The name runs the tm fields together as they
// stand, with the month counted from 0: 126, 11, 14, 03, 04 and second 5 give 1261114030405.
std::tm Stamp(int second) {
    std::tm t = {};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = second;
    return t;
}

// Walks the chain itself through next instead of asking At() for each place, so a broken link or a
// wrong order shows up in the result.
std::vector<std::string> Names(const CToolObjects& objects) {
    std::vector<std::string> names;
    for (const tagToolObject* o = objects.First(); o; o = o->next)
        names.emplace_back(o->name);
    return names;
}

TEST(ImageToolModelTest, ATotalIsSpreadOverTheFramesInRuns) {
    struct TCase {
        std::uint32_t total, n;
        const char* list;
    };
    // Each value is the whole quotient or one more, and the values add up to the total: 11 over 8
    // is 1 remainder 3, so three of the eight entries are 2. The larger values are spread through
    // the list, not gathered at one end. A total of 0 or no frames at all gives an empty list.
    const TCase cases[] = {
        {1000, 3, "333,333,334"},   {10, 4, "2,3,2,3"}, {5, 3, "2,2,1"}, {2, 5, "0,1,0,1,0"},
        {7, 7, "1,1,1,1,1,1,1"},    {1000, 1, "1000"},  {0, 3, ""},      {5, 0, ""},
        {11, 8, "1,2,1,2,1,2,1,1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " over " + std::to_string(c.n));
        EXPECT_EQ(SpreadTotal(c.total, c.n), c.list);
    }
    EXPECT_EQ(RescaleList("100,200,300", 600, 1200), "200,400,600");
    // Each entry is scaled and cut down by itself: 333 * 500 / 1000 is 166.5 and becomes 166, 334
    // becomes 167. The new list adds up to 499, so rescaling, unlike spreading, does not promise
    // the exact total.
    EXPECT_EQ(RescaleList("333,333,334", 1000, 500), "166,166,167");
}

TEST(ImageToolModelTest, ObjectsStaySortedByNameAndRefuseTextsThatDoNotFit) {
    CToolObjects objects;
    // The names mix upper and lower case because the order ignores case: by plain character codes
    // Barn and Zebra would both stand before apple.
    for (const char* name : {"tree", "Barn", "apple", "barn", "Zebra"})
        ASSERT_NE(objects.Add(name), nullptr);
    // Equal names keep the order they came in.
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"apple", "Barn", "barn", "tree", "Zebra"}));
    tagToolObject* tree = objects.At(3);
    // Writing into the name directly leaves the chain out of order until Resort moves the object.
    // The pointer stays good across the move, which the lines on tree below rely on.
    std::strcpy(tree->name, "aardvark");
    objects.Resort(tree);
    EXPECT_EQ(objects.IndexOf(tree), 0);
    // After the move the order is aardvark, apple, Barn, barn, Zebra, so place 1 is apple and tree
    // is still in the chain.
    objects.Remove(objects.At(1));
    EXPECT_EQ(objects.Count(), 4);

    // 256 characters and the closing zero need 257 bytes, one more than a record holds. This is
    // the shortest text that has to be refused.
    const std::string longText(256, 'x');
    EXPECT_EQ(objects.Add(longText.c_str()), nullptr);
    EXPECT_EQ(AppendLine(*tree, longText.c_str()), nullptr);
    tagToolLine* line = AppendLine(*tree, "image = a.bmp");
    ASSERT_NE(line, nullptr);
    // A refused text must leave the line as it was, not cut off or emptied.
    EXPECT_FALSE(SetLineText(*line, longText.c_str()));
    EXPECT_STREQ(line->text, "image = a.bmp");
    EXPECT_STREQ(LineValue(line->text), "a.bmp");
    // The .bmp ending, in either case, is replaced, while another ending is kept and .dat is added
    // after it. So a.bmp and a.rle in one folder do not share a cell file.
    EXPECT_EQ(CellFilePath("units\\a.BMP"), "IMAGES\\units\\a.dat");
    EXPECT_EQ(CellFilePath("units\\a.rle"), "IMAGES\\units\\a.rle.dat");
    tagToolRect r;
    // The text gives left, top, width and height, but the rectangle holds its last pixel: bottom
    // is 20 + 32 - 1 = 51.
    ASSERT_TRUE(ParseRectLine("object = 10, 20, 64, 32", r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 51);
    EXPECT_FALSE(ParseRectLine("object = 10, 20", r));
}

TEST(ImageToolModelTest, TheCellFileReaderChecksEverySize) {
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        TError error;
    };
    // An area of 0, 0, -1, -1 is empty and needs no mask bytes, so the single byte added next is
    // half of the two-byte count.
    std::vector<std::uint8_t> halfCount = CellBytes({0, 0, -1, -1}, {}, -1, {});
    halfCount.push_back(1);
    // A mask has one byte per cell of 32 x 32 pixels. The area 0, 0, 63, 63 therefore needs 2 x 2
    // = 4 bytes and three are too few; 32768 pixels each way make 1024 x 1024 cells, far more than
    // 16 bits can count. A right edge one below the left is an empty area, but 10 to 5 is refused.
    const TCase cases[] = {
        {"empty", {}, ERR_CELL_TRUNCATED},
        {"half an area", {0, 0, 0, 0}, ERR_CELL_TRUNCATED},
        {"area right of its end", CellBytes({10, 0, 5, 31}, {}, -1, {}), ERR_CELL_BADAREA},
        {"mask cut short", CellBytes({0, 0, 63, 63}, {1, 2, 3}, -1, {}), ERR_CELL_TRUNCATED},
        {"mask over 16 bits", CellBytes({0, 0, 32767, 32767}, {}, -1, {}), ERR_CELL_MASKTOOLARGE},
        {"half a count", halfCount, ERR_CELL_TRUNCATED},
        {"count over the rectangles", CellBytes({0, 0, -1, -1}, {}, 2, {0, 0, 9, 9}), ERR_CELL_TRUNCATED},
        {"count out of range", CellBytes({0, 0, -1, -1}, {}, 0x8000, {}), ERR_CELL_BADCOUNT},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        tagToolObject object;
        // The object starts with an old mask and an old bound, so the checks below show that a
        // refused file leaves neither behind.
        object.mask = {9};
        object.bounds.resize(1);
        EXPECT_EQ(ReadCellFile(c.bytes.data(), c.bytes.size(), object), c.error);
        EXPECT_TRUE(object.mask.empty());
        EXPECT_TRUE(object.bounds.empty());
        EXPECT_EQ(object.boundsEdited, 0);
    }

    // A good file: a 2 x 1 cell mask and two bound rectangles; one that ends
    // after its mask has no bounds.
    tagToolObject object;
    // The area is 64 x 32 pixels, hence two mask bytes. Each bound is left, top, right, bottom, so
    // the third number of the first one, 30, is its right edge.
    const std::vector<std::uint8_t> good = CellBytes({0, 0, 63, 31}, {1, 2}, 2, {1, 2, 30, 31, 0, 0, 15, 15});
    ASSERT_EQ(ReadCellFile(good.data(), good.size(), object), nullptr);
    EXPECT_EQ(object.mask, (std::vector<std::uint8_t>{1, 2}));
    ASSERT_EQ(object.bounds.size(), 2u);
    EXPECT_EQ(object.bounds[0].right, 30);
    EXPECT_EQ(object.boundsEdited, 1);
    // Writing gives back exactly the bytes that were read, which ties the writer to the reader's
    // layout.
    EXPECT_EQ(WriteCellFile(object), good);
    const std::vector<std::uint8_t> maskOnly = CellBytes({0, 0, 63, 31}, {0, 1}, -1, {});
    // The same object is read into again, so the two bounds of the file before must go although
    // this file says nothing about bounds.
    ASSERT_EQ(ReadCellFile(maskOnly.data(), maskOnly.size(), object), nullptr);
    EXPECT_EQ(object.mask.size(), 2u);
    EXPECT_TRUE(object.bounds.empty());
    // Written again it carries a count of 0, which every reader expects.
    EXPECT_EQ(WriteCellFile(object), CellBytes({0, 0, 63, 31}, {0, 1}, 0, {}));
}

// Gives each test a program folder with one definition file and the cell files of its two objects.
// The tests use backslash paths for the tool and slash paths when they look at the disk
// themselves.
class ImageToolFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MakeDir("DATA");
        folder.MakeDir("IMAGES");
        folder.Write("DATA/Images.ini", kIni);
        folder.Write("IMAGES/barn.dat", AsText(CellBytes({0, 0, 63, 31}, {0, 1}, 1, {2, 2, 40, 30})));
        folder.Write("IMAGES/tree.dat", AsText(CellBytes({0, 0, 31, 31}, {0}, 0, {})));
    }
    // The text is unsorted and has bare line feeds on purpose: a saved file comes out sorted and
    // with CRLF, so it cannot be mistaken for this one, and a backup must equal this text byte for
    // byte.
    static constexpr char kIni[] =
        "[tree]\nimage = tree.bmp\nrows = 1\n\n[Barn]\nimage = barn.bmp\ncols = 2\n"
        "object = 0, 0, 64, 32\n";
    CMountedProgramFolder folder;
};

TEST_F(ImageToolFileTest, LoadEditAndSaveKeepTheTextTheCellFilesAndEveryBackup) {
    CToolObjects objects;
    ASSERT_EQ(LoadToolObjects("DATA\\Images.ini", objects), nullptr);
    ASSERT_EQ(Names(objects), (std::vector<std::string>{"Barn", "tree"}));
    tagToolObject* barn = objects.First();
    // Only definition lines count: neither the [Barn] heading nor the blank line between objects
    // is one, so place 2 is the object line.
    EXPECT_EQ(LineCount(*barn), 3);
    EXPECT_STREQ(LineAt(*barn, 2)->text, "object = 0, 0, 64, 32");
    EXPECT_EQ(barn->mask, (std::vector<std::uint8_t>{0, 1}));
    ASSERT_EQ(barn->bounds.size(), 1u);
    EXPECT_EQ(barn->bounds[0].right, 40);

    // An edited line, a new object and cleared cells.
    ASSERT_TRUE(SetLineText(*LineAt(*barn, 2), "object = 0,0,32,32"));
    tagToolObject* wall = objects.Add("wall");
    AppendLine(*wall, "image = wall.bmp");
    // Place 2 is the new wall, after Barn and tree. It gets one cell without a flag, so the save
    // finds a mask but nothing in it worth a file.
    objects.At(2)->mask.assign(1, 0);

    ASSERT_EQ(SaveToolObjects("DATA\\Images.ini", objects, Stamp(5), nullptr), EToolSaveResult::Saved);
    // The edited line is written as typed, without spaces after the commas, and each object ends
    // with a blank line, the last one too.
    EXPECT_EQ(ReadHostFile(folder.Dir() + "DATA/Images.ini"),
              "[Barn]\r\nimage = barn.bmp\r\ncols = 2\r\nobject = 0,0,32,32\r\n\r\n"
              "[tree]\r\nimage = tree.bmp\r\nrows = 1\r\n\r\n[wall]\r\nimage = wall.bmp\r\n\r\n");
    // The backup is the file as it stood before the save, still in its old order and with its old
    // line ends.
    EXPECT_EQ(ReadHostFile(folder.Dir() + "DATA/Backup/Images1261114030405.ini"), kIni);
    EXPECT_EQ(ReadHostFile(folder.Dir() + "IMAGES/barn.dat"),
              AsText(CellBytes({0, 0, 63, 31}, {0, 1}, 1, {2, 2, 40, 30})));
    // Nothing set: the cell file goes, and none is made for the new object.
    EXPECT_FALSE(std::filesystem::exists(folder.Dir() + "IMAGES/tree.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder.Dir() + "IMAGES/wall.dat"));

    // A second save in the same second keeps the first backup.
    objects.Remove(wall);
    std::string backup;
    ASSERT_EQ(SaveToolObjects("DATA\\Images.ini", objects, Stamp(5), &backup), EToolSaveResult::Saved);
    // The time gives a name that is already taken, so -2 is added instead of writing over the
    // first backup.
    EXPECT_EQ(backup, "DATA\\Backup\\Images1261114030405-2.ini");
    EXPECT_EQ(ReadHostFile(folder.Dir() + "DATA/Backup/Images1261114030405.ini"), kIni);
    // The second backup holds the result of the first save, so the wall is in it although the
    // objects being saved no longer have one.
    EXPECT_NE(ReadHostFile(folder.Dir() + "DATA/Backup/Images1261114030405-2.ini").find("[wall]"),
              std::string::npos);

    // What was saved loads back the same.
    CToolObjects again;
    ASSERT_EQ(LoadToolObjects("DATA\\Images.ini", again), nullptr);
    // The text covers the names and lines only; the bounds live in the cell file and are checked
    // by themselves.
    EXPECT_EQ(ToolObjectsText(again), ToolObjectsText(objects));
    EXPECT_EQ(again.First()->bounds.size(), 1u);
}

TEST_F(ImageToolFileTest, NoFileLongLinesAndAFailedBackupWriteNothing) {
    CToolObjects objects;
    EXPECT_EQ(SaveToolObjects("", objects, Stamp(1), nullptr), EToolSaveResult::NoFile);
    // Saving never makes a definition file that was not there: without one there is nothing to
    // back up.
    EXPECT_EQ(SaveToolObjects("DATA\\Missing.ini", objects, Stamp(1), nullptr), EToolSaveResult::NoFile);
    EXPECT_EQ(LoadToolObjects("DATA\\Missing.ini", objects), ERR_TOOL_NOFILE);

    // A line that the 256-byte records cannot hold refuses the whole file.
    folder.Write("DATA/Long.ini", "[a]\nimage = a.bmp\n[b]\nname = " + std::string(300, 'n') + "\n");
    EXPECT_EQ(LoadToolObjects("DATA\\Long.ini", objects), ERR_TOOL_LINETOOLONG);
    // The object [a] before the long line was good, yet it is not kept: a refused load leaves an
    // empty chain, not half a file.
    EXPECT_EQ(objects.Count(), 0);

    // The backup folder cannot be made: the file stays as it was.
    ASSERT_EQ(LoadToolObjects("DATA\\Images.ini", objects), nullptr);
    // With Barn gone the text to save differs from the file, so the comparison at the end would
    // notice a write.
    objects.Remove(objects.First());
    // A plain file of that name makes it impossible to create the folder.
    folder.Write("DATA/Backup", "a file in the folder's place");
    EXPECT_EQ(SaveToolObjects("DATA\\Images.ini", objects, Stamp(1), nullptr), EToolSaveResult::BackupFailed);
    EXPECT_EQ(ReadHostFile(folder.Dir() + "DATA/Images.ini"), kIni);
}

// ---- The screen ----

// A 24-bit picture of `columns` frames of 32 x 32 on pure green, each with a
// red block at (4 + frame, 6)-(19, 25).
std::string FramesBmp(int columns) {
    const int width = 32 * columns, height = 32;
    // Rows of a bitmap are padded to a multiple of four bytes. A frame row is 96 bytes, so two
    // frames give 192 and no padding is added here.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> b = Bitmap24(width, height);
    // Rows stand bottom-up, pixels as blue, green, red.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = x % 32, frame = x / 32;
            const bool red = fx >= 4 + frame && fx <= 19 && y >= 6 && y <= 25;
            // The pixels follow 54 bytes of headers. Row y is found from the bottom: y = 0 is the
            // last of the 32 rows in the file.
            unsigned char* p = b.data() + 54 + std::size_t(height - 1 - y) * rowBytes + std::size_t(x) * 3;
            p[0] = 0;
            p[1] = red ? 0 : 255;
            p[2] = red ? 255 : 0;
        }
    return std::string(b.begin(), b.end());
}

// Adds to the definition files what the screen needs: Barn's picture, the tool's own pictures, a
// font and the graphics tables. The base SetUp has to run first, since it makes the IMAGES folder
// that is written to here.
class ImageToolScreenTest : public ImageToolFileTest {
protected:
    void SetUp() override {
        ImageToolFileTest::SetUp();
        folder.Write("IMAGES/barn.bmp", FramesBmp(2));
        // The tool's own pictures come from the starter content.
        std::error_code ec;
        // The copy below makes only its last folder by itself, so the folders above it must exist
        // first.
        std::filesystem::create_directories(folder.Dir() + "IMAGES/screens", ec);
        std::filesystem::copy(std::string(QUOR_STARTER_CONTENT_DIR) + "/IMAGES/screens/S_Tool",
                              folder.Dir() + "IMAGES/screens/S_Tool",
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        // kIni also names tree.bmp, which is never made; the empty handler lets a missing picture
        // pass without a report.
        SetMissingFileHandler([](const char*) {});
        font.reset(MakeTestFont<CBMPFont>(BlockFontDef()));
        ui.font = font.get();
        ASSERT_EQ(InitGraphics(), nullptr);
        ASSERT_EQ(InitImages(), nullptr);
        LoadDrawDefs();
    }
    void TearDown() override {
        // Windows go before the tables and images they may draw with. The first child is asked for
        // anew each time, because deleting one window can take others along.
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        // Undoes SetUp in reverse order: draw definitions, then images, then graphics.
        FreeDrawDefs();
        DoneImages();
        DoneGraphics();
        SetMissingFileHandler(nullptr);
    }
    CImageTool* Open() {
        OpenImageToolScreen(screen.Desktop());
        screen.Pump();
        return GetImageTool();
    }
    // Types Enter in the value dialog after its field got `text`.
    void Answer(const char* text) {
        // The dialog must already be open, through Ask or a key. If it is not, the ASSERT leaves
        // only this helper and the test goes on with a failure noted.
        CToolValueDialog* dialog = GetImageTool()->GetValueDialog();
        ASSERT_NE(dialog, nullptr);
        std::strcpy(GetImageTool()->GetTextBuffer(), text);
        dialog->GetField()->SetText(GetImageTool()->GetTextBuffer());
        screen.PressKey(VK_RETURN);
        screen.Pump();
        screen.Pump();
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CFakeToolkitSession session;
    // Declared last and so destroyed first, while the font and the fake toolkit that its windows
    // use still exist.
    CTestDesktop screen{800, 600, PIXEL_KIND_565};
};

TEST_F(ImageToolScreenTest, EscapeAsksForTheFileAndSaveWaitsForOne) {
    CImageTool* tool = Open();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetButton(kToolSaveId)->GetState(), BTN_DISABLED);
    // Save with nothing loaded writes nothing.
    tool->Save();
    EXPECT_STREQ(tool->GetStatusText(), "NO FILE LOADED !");
    EXPECT_FALSE(std::filesystem::exists(folder.Dir() + "DATA/Backup"));

    screen.PressKey(VK_ESCAPE);
    screen.Pump();
    CToolValueDialog* dialog = tool->GetValueDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetRequest(), kToolSetFile);
    EXPECT_STREQ(dialog->GetField()->GetText(), "DATA\\Images.ini");
    // Enter takes the path the dialog offers, which loads the file and selects its first object,
    // Barn after sorting, with its three lines.
    screen.PressKey(VK_RETURN);
    screen.Pump();
    screen.Pump();
    EXPECT_EQ(tool->GetValueDialog(), nullptr);
    EXPECT_STREQ(tool->GetIniPath(), "DATA\\Images.ini");
    EXPECT_EQ(tool->GetObjectList()->GetCount(), 2);
    EXPECT_EQ(tool->GetSelectedObject(), tool->GetObjects().First());
    EXPECT_EQ(tool->GetLineList()->GetCount(), 3);
    EXPECT_NE(tool->GetButton(kToolSaveId)->GetState(), BTN_DISABLED);
    // The Barn's two frames of 32 x 32 stand centred in the image area.
    EXPECT_TRUE(tool->HasImage());
    EXPECT_EQ(tool->GetColumns(), 2);
    EXPECT_EQ(tool->GetFrameWidth(), 32);
    // The sum centres one frame of 32 pixels, not the whole picture of 64: 240 + 32 = 272.
    EXPECT_EQ(tool->GetViewOrigin().x, (512 - 32) / 2 + 32);
    EXPECT_STREQ(tool->GetStatusText(), "Current Row = 0,  Current Col = 0");
    screen.PressKey(VK_RIGHT);
    screen.Pump();
    EXPECT_STREQ(tool->GetStatusText(), "Current Row = 0,  Current Col = 1");
}

TEST_F(ImageToolScreenTest, ALineADraggedRectangleAndComputedBoundsAreSaved) {
    CImageTool* tool = Open();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->LoadFile("DATA\\Images.ini"));
    // This pointer is used to the end of the test, so the edits below must change the object in
    // place.
    tagToolObject* barn = tool->GetSelectedObject();
    ASSERT_STREQ(barn->name, "Barn");

    // A new definition: an animation time spread over the rows.
    tool->Ask(kToolNewLine, "");
    Answer("anim_time = 900");
    EXPECT_STREQ(tool->GetSelectedLine()->text, "anim_time = 900");
    // One answer adds two lines to Barn's three: the typed one at place 3 and the delay line made
    // from it at place 4. Barn has no rows line, so the 900 stays whole; spread over its two
    // columns it would be 450,450.
    EXPECT_EQ(LineCount(*barn), 5);
    EXPECT_STREQ(LineAt(*barn, 4)->text, "delay = 900");

    // The object line selected: a drag draws the object rectangle.
    tool->SelectLine(LineAt(*barn, 2));
    ASSERT_EQ(tool->GetMode(), kToolModeObject);
    const TPoint from = tool->FrameToScreen(3, 4);
    const TPoint to = tool->FrameToScreen(34, 27);
    // The drag runs backwards, from the lower right to the upper left, and must still give an
    // ordered rectangle. Both end pixels count: 34 - 3 + 1 = 32 wide and 27 - 4 + 1 = 24 high.
    screen.Drag(to.x, to.y, from.x, from.y);
    screen.Pump();
    EXPECT_STREQ(LineAt(*barn, 2)->text, "object = 3,4,32,24");
    // The cell area: the rectangle's size in whole cells.
    EXPECT_EQ(barn->maskArea.left, 3);
    EXPECT_EQ(barn->maskArea.right, 34);
    // A height of 24 still takes a whole cell of 32, so the area ends at 4 + 32 - 1 = 35 although
    // the object ends at 27. The mask shrinks from two cells to one.
    EXPECT_EQ(barn->maskArea.bottom, 35);
    EXPECT_EQ(barn->mask.size(), 1u);

    // The visible cells: a click sets the cell's first flag.
    tool->ToggleMode(kToolVisible);
    // The point 10, 10 lies in the only cell, which covers 3, 4 to 34, 35.
    const TPoint cell = tool->FrameToScreen(10, 10);
    screen.Click(cell.x, cell.y);
    screen.Pump();
    EXPECT_EQ(barn->mask[0], 1);
    tool->ToggleMode(kToolVisible);

    // F12: each frame's box of drawn pixels.
    screen.PressKey(VK_F12);
    screen.Pump();
    // The cell file brought one bound; computing them gives one for each of the two frames. Green
    // counts as not drawn, so each box is the red block of FramesBmp.
    ASSERT_EQ(barn->bounds.size(), 2u);
    EXPECT_EQ(barn->boundsEdited, 1);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(barn->bounds[std::size_t(frame)].left, 4 + frame);
        EXPECT_EQ(barn->bounds[std::size_t(frame)].top, 6);
        EXPECT_EQ(barn->bounds[std::size_t(frame)].right, 19);
        EXPECT_EQ(barn->bounds[std::size_t(frame)].bottom, 25);
    }

    // Bound edit: a drag sets the current frame's rectangle.
    screen.PressKey(VK_F1 + 3);
    screen.Pump();
    EXPECT_EQ(tool->GetMode(), kToolModeBounds);
    EXPECT_STREQ(tool->GetStatusText(), "Current Row = 0,  Current Col = 0  - Bound Edit");
    const TPoint b0 = tool->FrameToScreen(1, 2);
    const TPoint b1 = tool->FrameToScreen(20, 30);
    // Only frame 0, the current one, may change; the reloaded file below shows frame 1 still with
    // its computed left edge of 5.
    screen.Drag(b0.x, b0.y, b1.x, b1.y);
    screen.Pump();
    EXPECT_EQ(barn->bounds[0].left, 1);
    EXPECT_EQ(barn->bounds[0].bottom, 30);

    // Saved by its button, with the backup and the cell file.
    const TRect& save = tool->GetButton(kToolSaveId)->Rect();
    screen.Click((save.left + save.right) / 2, (save.top + save.bottom) / 2);
    screen.Pump();
    EXPECT_STREQ(tool->GetStatusText(), "FILE SAVED !");
    const std::string text = ReadHostFile(folder.Dir() + "DATA/Images.ini");
    EXPECT_NE(text.find("[Barn]\r\nimage = barn.bmp\r\ncols = 2\r\nobject = 3,4,32,24\r\nanim_time = 900\r\n"
                        "delay = 900\r\n"),
              std::string::npos);
    // The backup's name comes from a time the test does not set, so the entries are counted
    // instead of looked up by name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir() + "DATA/Backup"),
                            std::filesystem::directory_iterator()),
              1);
    CToolObjects again;
    ASSERT_EQ(LoadToolObjects("DATA\\Images.ini", again), nullptr);
    const tagToolObject* saved = again.First();
    // Reading the file back proves all three edits reached the disk: the clicked cell, the dragged
    // bound of frame 0 and the computed one of frame 1.
    EXPECT_EQ(saved->mask, (std::vector<std::uint8_t>{1}));
    ASSERT_EQ(saved->bounds.size(), 2u);
    EXPECT_EQ(saved->bounds[0].right, 20);
    EXPECT_EQ(saved->bounds[1].left, 5);

    // F11: every frame as a picture in the export folder below the user's
    // data folder.
    ASSERT_EQ(setenv("XDG_DATA_HOME", (folder.Dir() + "share").c_str(), 1), 0);
    screen.PressKey(VK_F1 + 10);
    screen.Pump();
    unsetenv("XDG_DATA_HOME");
    EXPECT_STREQ(tool->GetStatusText(), "You get it .....!!!");
    for (const char* frame : {"Barn00.bmp", "Barn01.bmp"})
        EXPECT_TRUE(std::filesystem::exists(folder.Dir() + "share/quor/ImageTool/" + frame)) << frame;
}

} // namespace
