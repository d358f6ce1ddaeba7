// The map list on the memory terminal over a program folder of its own: the
// starter content's data beside a MAPS\ folder of maps written by the map
// writer in the test. Valid maps are listed, maps of another version and
// damaged files are left out; the first map is chosen at once; the title
// picture is centred in its area and clipped to it, or the no-picture line
// shows; the description is the map's (however long its header claims it
// is) or the default one; play and back hand over to the next screen. Then
// the real program started on the map list.
#include "game/ui/frontend/MapSelectionScreen.h"

#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/ui/frontend/FrontEnd.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a map file of the test holds.
struct TTestMap {
    // Test bodies fill this struct in the order of its members: title, least and most players,
    // description, picture width and height, mark.
    const char* title = "Map";
    // Ends up in the header's mapKind field, and maxPlayers in playerCount; a list row shows the
    // two as "(2 - 4)".
    int minPlayers = 2;
    int maxPlayers = 4;
    // When empty, WriteMap writes no description at all, and the screen falls back to its default
    // text.
    std::string description;
    int pictureWidth = 0; // 0: no title picture
    int pictureHeight = 0;
    bool pictureFlag = true; // the header's mark, when there is a picture
};

// The same red in two layouts: five set bits sit at bits 10 to 14 in 555 and at bits 11 to 15 in
// 565. The picture is filled with the first, and the frame of the 565 screen is searched for the
// second.
constexpr WORD kPictureColour555 = 0x7C00; // pure red
constexpr std::int32_t kPictureColour565 = 0xF800;
// Full green, chosen to be told apart from the red picture. Its 8 bits become the 6 green bits of
// 565: 63 shifted left by 5 is 0x07E0.
constexpr TColorRGB kTextColour = 0x00FF00;
constexpr std::int32_t kTextColour565 = 0x07E0;

// Sets up a program folder, game data, a memory screen and the front end for one test. A test
// writes its maps first and then calls Open, because the screen lists what lies in the folder when
// it is opened.
class MapSelectionScreenTest : public ::testing::Test {
protected:
    // The program directory is set before the content starts and the draw definitions load, and
    // the front end is installed last. A failed assertion here ends SetUp and skips the test body,
    // but TearDown still runs.
    void SetUp() override {
        m_folder = LinkedProgramFolder(tmp, {"maps"});
        // The folder has to exist before WriteMap puts files in it, and it holds nothing yet: the
        // play test counts on finding 0 maps at first.
        fs::create_directories(m_folder + "MAPS");
        SetProgramDirectoryOverride(m_folder.c_str());
        ASSERT_TRUE(content.Start());
        ASSERT_EQ(LoadData(LOADDATA_DRAWDEFS), nullptr);
        screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        font.reset(MakeTestFont<CBMPFont>(BlockFontDef()));
        toolkit.font = font.get();
        toolkit.textColour = kTextColour;
        toolkitSession.screen = screen->Desktop();
        // The log outlives a single test, so it is emptied here; otherwise the checks for an empty
        // log could see messages of an earlier test.
        ClearHeadlessMessageBoxLog();
        InstallFrontEnd();
    }
    // The front end is removed while the desktop still exists. The version switch is a global that
    // the listing test sets to 1, so it goes back to 0 for whatever test runs next.
    void TearDown() override {
        RemoveFrontEnd();
        screen.reset();
        g_bNoMapFileVersion = 0;
    }

    // The name is joined straight on, so m_folder must end with a separator.
    std::string HostMapPath(const std::string& name) const { return m_folder + "MAPS/" + name; }

    // Writes a map with the library's map writer.
    void WriteMap(const std::string& name, const TTestMap& m) {
        // The fields are set in the open handle and sent to the file by WriteHeader, so anything
        // set after that call would be missing from the header. An assertion that fails here
        // leaves this helper but not the test that called it.
        tagMapHandle* map = CreateMapFile(HostMapPath(name).c_str());
        ASSERT_NE(map, nullptr);
        // A title longer than the field is cut, and the terminating zero still fits.
        std::snprintf(map->title, sizeof map->title, "%s", m.title);
        map->mapKind = BYTE(m.minPlayers);
        map->playerCount = BYTE(m.maxPlayers);
        if (!m.description.empty()) {
            // The size counts the terminating zero: "Short text" is written as 11 bytes.
            ASSERT_EQ(WriteDescription(map, m.description.c_str(), DWORD(m.description.size() + 1)), nullptr);
        }
        if (m.pictureWidth > 0) {
            CBitmap picture;
            ASSERT_EQ(picture.Create(m.pictureWidth, m.pictureHeight, PIXEL_KIND_555, nullptr, 1, 0),
                      nullptr);
            {
                // The inner block ends the life of the DC before the bitmap is written to a file.
                CMemoryDC dc(&picture);
                // Rectangles include their right and bottom edges, hence the minus 1: a width of
                // 120 covers columns 0 to 119.
                const TRect all = {0, 0, std::int16_t(m.pictureWidth - 1), std::int16_t(m.pictureHeight - 1)};
                dc.FillRect(&all, kPictureColour555);
            }
            // The switch is on for this one write. The result is kept in a variable and checked
            // after the switch is off again, since a failing assertion returns at once and would
            // leave it on.
            QuorEnableFirstLevelFileOperations(1);
            const TError written = WriteBmpFile("USER\\maptitle.bmp", &picture, FALSE);
            QuorEnableFirstLevelFileOperations(0);
            ASSERT_EQ(written, nullptr);
            // Set before WriteHeader so that it reaches the file. With the flag off, the map holds
            // a picture that its header does not mention.
            map->option311 = m.pictureFlag ? 1 : 0;
        }
        ASSERT_EQ(WriteHeader(map), nullptr);
        ASSERT_EQ(FlushMapFile(map), nullptr);
        CloseMapFile(map);
    }
    // Writes the header section of a map as it stands in `edit`, past the
    // writer's checks (a stale version, a description length that lies).
    void PatchHeader(const std::string& name, void (*edit)(tagMapHandle&)) {
        // Edits a copy of the handle and writes that over the "header" section as raw bytes. The
        // open handle keeps its true values, so the calls that still work on it are not misled by
        // the edited ones.
        tagMapHandle* map = OpenMapFile(HostMapPath(name).c_str());
        ASSERT_NE(map, nullptr);
        tagMapHandle bytes;
        std::memcpy(&bytes, map, sizeof bytes);
        edit(bytes);
        ASSERT_EQ(OpenTmpFile(map, "header", 1), nullptr);
        ASSERT_EQ(WriteTmpFile(map, &bytes, sizeof bytes), nullptr);
        CloseTmpFile(map);
        ASSERT_EQ(FlushMapFile(map), nullptr);
        CloseMapFile(map);
    }

    // Gives null when the opener returns no window or one of another class, so callers assert on
    // the result before using it.
    CCustomMapScreen* Open() {
        CWindow* window = OpenMapSelectionScreen(screen->Desktop());
        // The first row is chosen by a message, then painted.
        screen->Pump();
        screen->Pump();
        return dynamic_cast<CCustomMapScreen*>(window);
    }
    // The screen standing on the desktop, null when none does.
    CCustomMapScreen* Standing() const {
        // Looks at the direct children of the desktop and takes the first match.
        for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            if (auto* s = dynamic_cast<CCustomMapScreen*>(w))
                return s;
        return nullptr;
    }
    // Names the real class of each window, not CWindow, because typeid is applied to the object.
    // The spelling depends on the compiler, so the names are good for comparing with one another
    // or counting, not for comparing with fixed text.
    std::vector<std::string> ChildTypes() const {
        std::vector<std::string> types;
        for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            types.emplace_back(typeid(*w).name());
        return types;
    }
    // The loop relies on a deleted window leaving its parent's list of children; without that, the
    // same window would come up again. Pointers to earlier screens are dead after this call.
    void ClearDesktop() {
        while (CWindow* w = screen->Desktop()->GetFirstChild())
            delete w;
        screen->Pump();
    }
    // Sorted, so the checks do not depend on the order in which the folder was read.
    static std::vector<std::string> Rows(const CCustomMapScreen& s) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < s.GetMapCount(); ++i)
            rows.emplace_back(s.GetMap(i).rowText);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Takes a position in the list, as RowOf returns it, and not an index for GetMap. The click
    // goes to the middle of the row.
    void ClickRow(CCustomMapScreen& s, int row) {
        TRect r;
        ASSERT_TRUE(s.GetList()->EntryRect(s.GetList()->EntryAt(row), &r));
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
    }
    // Both coordinates are worked out before the click, and the button is not touched afterwards:
    // back and play may replace the screen that owns it.
    void ClickButton(CTextButton* button) {
        const TRect& r = button->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    // Goes from the row to its entry and through value1 to the map, since a row's position need
    // not be the map's index. The comparison is exact, so names are given in lower case; -1 means
    // the map is not listed.
    int RowOf(const CCustomMapScreen& s, const char* fileName) const {
        for (int i = 0; i < s.GetList()->GetCount(); ++i)
            if (std::strcmp(s.GetMap(s.GetList()->EntryAt(i)->value1).fileName, fileName) == 0)
                return i;
        return -1;
    }
    // Reads the frame as last painted, with all four edges of the rectangle included.
    bool AreaHolds(const TRect& r, std::int32_t pixel) const {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                if (screen->FramePixel(x, y) == pixel)
                    return true;
        return false;
    }

    // Members are destroyed in reverse order: the screen goes before the font that the toolkit
    // points to, and the temporary folder goes last.
    CTempFolder tmp;
    std::string m_folder;
    CStarterContent content;
    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CBMPFont> font;
    std::unique_ptr<CTestDesktop> screen;
};

// Puts nine files in the folder, of which three may appear. Some of the others are unusable
// inside, the rest are sound maps that are refused for their names.
TEST_F(MapSelectionScreenTest, ListsTheMapsWhoseHeadersOpenAndLeavesTheRestOutSilently) {
    WriteMap("alpha.wmp", {"Alpha", 2, 4, "Four realms.", 0, 0, true});
    WriteMap("Beta.WMP", {"Beta", 3, 8, "", 0, 0, true});
    WriteMap("older.wmp", {"Older", 2, 2, "", 0, 0, true});
    // WriteMap cannot produce this version, so it is patched in afterwards; the end of the test
    // lists the same file once the check is off.
    PatchHeader("older.wmp", [](tagMapHandle& h) { h.version = 6; });
    WriteMap("cut.wmp", {"Cut", 2, 2, std::string(4000, 'x'), 0, 0, true});
    fs::resize_file(HostMapPath("cut.wmp"), fs::file_size(HostMapPath("cut.wmp")) / 2);
    tmp.Write("Game/MAPS/junk.wmp", "not a map at all");
    tmp.Write("Game/MAPS/empty.wmp", "");
    // This and notes.txt are both sound maps, so the name alone decides: ".wmp" may stand inside
    // the name, but it has to be there.
    WriteMap("kept.wmp.bak", {"Kept", 2, 6, "", 0, 0, true});
    WriteMap("notes.txt", {"Notes", 2, 2, "", 0, 0, true});
    // A sound map whose name has 64 characters, 60 and the 4 of ".wmp". It is missing from the
    // expected rows because of that length.
    WriteMap(std::string(60, 'n') + ".wmp", {"Long", 2, 2, "", 0, 0, true});

    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Rows(*s), (std::vector<std::string>{"(2 - 4)  Alpha", "(2 - 6)  Kept", "(3 - 8)  Beta"}));
    EXPECT_EQ(s->GetList()->GetCount(), 3);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // The file names are kept as found, lower-cased, and open again.
    EXPECT_GE(RowOf(*s, "beta.wmp"), 0);
    EXPECT_GE(RowOf(*s, "kept.wmp.bak"), 0);
    ClickRow(*s, RowOf(*s, "kept.wmp.bak"));
    EXPECT_STREQ(s->GetSelectedName(), "kept.wmp.bak");

    // With the version check switched off the older map is listed too.
    ClearDesktop();
    // Must be set before Open, since the headers are checked while the list is built. The count
    // goes from 3 to 4: the damaged files stay out even now.
    g_bNoMapFileVersion = 1;
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetMapCount(), 4u);
    EXPECT_GE(RowOf(*s, "older.wmp"), 0);
}

// Counts selection loads to tell a real change of map from a click that changes nothing.
TEST_F(MapSelectionScreenTest, TheFirstMapIsChosenAtOnceAndAChosenRowIsNotReadAgain) {
    WriteMap("one.wmp", {"One", 2, 2, "The first map.\nA second line.", 120, 80, true});
    WriteMap("two.wmp", {"Two", 2, 3, "", 0, 0, true});

    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetMapCount(), 2u);
    const tagListEntry* first = s->GetList()->EntryAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s->GetList()->GetSelected(), first);
    EXPECT_STREQ(s->GetSelectedName(), s->GetMap(first->value1).fileName);
    // Opening with two maps in the folder loads one of them, once.
    EXPECT_EQ(s->GetSelectionLoads(), 1);

    const int one = RowOf(*s, "one.wmp");
    const int two = RowOf(*s, "two.wmp");
    ClickRow(*s, one);
    // Read after the click, because either map may have been the first one chosen; the checks
    // below are relative to this number.
    const int loads = s->GetSelectionLoads();
    EXPECT_STREQ(s->GetSelectedName(), "one.wmp");
    // A line break of the map file arrives as the character 3. The literal is split because a hex
    // escape takes in all hex digits that follow, and the "A" of the second line is one.
    EXPECT_EQ(std::string(s->GetShownDescription()), "The first map.\x03"
                                                     "A second line.");
    ASSERT_NE(s->GetTitlePicture(), nullptr);
    EXPECT_EQ(s->GetTitlePicture()->GetWidth(), 120);

    // Clicking the chosen row again reads nothing and keeps it lit.
    ClickRow(*s, one);
    EXPECT_EQ(s->GetSelectionLoads(), loads);
    EXPECT_EQ(s->GetList()->GetSelected(), s->GetList()->EntryAt(one));
    EXPECT_STREQ(s->GetSelectedName(), "one.wmp");

    // The other map has neither picture nor description.
    ClickRow(*s, two);
    EXPECT_EQ(s->GetSelectionLoads(), loads + 1);
    EXPECT_STREQ(s->GetSelectedName(), "two.wmp");
    EXPECT_EQ(s->GetTitlePicture(), nullptr);
    EXPECT_STREQ(s->GetShownDescription(), GetString("defmsg", "nodecr", 0));
    EXPECT_STRNE(s->GetShownDescription(), "");
    // Without a picture the area shows a line of text instead. The green is looked for in the top
    // left corner, 61 columns by 10 rows, and no red may be left of the picture shown before.
    const TRect area = s->TitlePictureArea();
    EXPECT_FALSE(AreaHolds(area, kPictureColour565));
    EXPECT_TRUE(AreaHolds({area.left, area.top, std::int16_t(area.left + 60), std::int16_t(area.top + 9)},
                          kTextColour565));
    EXPECT_STRNE(s->GetNoTitleText(), "");
}

TEST_F(MapSelectionScreenTest, TheTitlePictureIsCentredAndClippedToItsArea) {
    struct TCase {
        int width, height;
    };
    // The first size is meant to fit in the area with room to spare, the second to reach beyond
    // it. Both rounds use the same file name, so the old map is removed first; on the first round
    // there is none, and the removal does nothing.
    for (const TCase c : {TCase{100, 60}, TCase{400, 330}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ClearDesktop();
        fs::remove(HostMapPath("pic.wmp"));
        WriteMap("pic.wmp", {"Picture", 2, 2, "", c.width, c.height, true});
        CCustomMapScreen* s = Open();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->GetTitlePicture(), nullptr);
        const TRect a = s->TitlePictureArea();
        const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
        EXPECT_EQ(screen->FramePixel(cx, cy), kPictureColour565);
        // The picture's left edge as centring gives it, but not left of the area. A width of 100
        // starts 50 pixels before the centre; a width of 400 would start 200 before it and is held
        // at the area's edge if that comes first. The top works alike.
        const int left = std::max<int>(a.left, cx - c.width / 2);
        const int top = std::max<int>(a.top, cy - c.height / 2);
        // One pixel inside the corner, so that rounding in the halving does not decide the result.
        EXPECT_EQ(screen->FramePixel(left + 1, top + 1), kPictureColour565);
        // Nothing of it outside the area.
        EXPECT_NE(screen->FramePixel(a.left - 1, cy), kPictureColour565);
        EXPECT_NE(screen->FramePixel(a.right + 1, cy), kPictureColour565);
        EXPECT_NE(screen->FramePixel(cx, a.top - 1), kPictureColour565);
        EXPECT_NE(screen->FramePixel(cx, a.bottom + 1), kPictureColour565);
        // A narrower picture leaves a margin, and column left + 2 must lie in it. For a picture as
        // wide as the area this would not hold, so the check is left out.
        if (c.width < a.right - a.left) {
            EXPECT_NE(screen->FramePixel(a.left + 2, cy), kPictureColour565);
        }
    }
    // A picture the header does not mark is not shown; one it marks but the
    // map does not hold shows as none.
    ClearDesktop();
    fs::remove(HostMapPath("pic.wmp"));
    WriteMap("pic.wmp", {"Picture", 2, 2, "", 50, 50, false});
    WriteMap("promise.wmp", {"Promise", 2, 2, "", 0, 0, true});
    // WriteMap sets the mark only along with a picture, so a mark without one has to be patched
    // in.
    PatchHeader("promise.wmp", [](tagMapHandle& h) { h.option311 = 1; });
    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    for (const char* name : {"pic.wmp", "promise.wmp"}) {
        ClickRow(*s, RowOf(*s, name));
        EXPECT_STREQ(s->GetSelectedName(), name);
        EXPECT_EQ(s->GetTitlePicture(), nullptr) << name;
    }
}

// The map written is the same in each case; just the length in its header changes. The text shown
// may be shorter than what was written, but it must not run past it.
TEST_F(MapSelectionScreenTest, TheDescriptionLengthOfTheHeaderIsNotTrusted) {
    struct TCase {
        const char* name;
        DWORD claimed;
        const char* shown; // null: the default description
    };
    // "as written" and "claims none" both have 0 in the second column. The null in the third tells
    // them apart: the first leaves the header alone, the second patches the length to 0.
    const TCase cases[] = {
        {"as written", 0, "Short text"},
        {"claims far more", 0xFFFFFFF0u, "Short text"},
        {"claims more than the cap", kMapScreenMaxDescription + 10, "Short text"},
        {"claims less", 5, "Short"},
        {"claims none", 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDesktop();
        fs::remove(HostMapPath("d.wmp"));
        WriteMap("d.wmp", {"Described", 2, 2, "Short text", 0, 0, true});
        // PatchHeader takes a plain function pointer, and a lambda with captures does not convert
        // to one. A static variable can be used without a capture.
        static DWORD claimed;
        claimed = c.claimed;
        if (c.claimed || !c.shown)
            PatchHeader("d.wmp", [](tagMapHandle& h) { h.descriptionSize = claimed; });
        CCustomMapScreen* s = Open();
        ASSERT_NE(s, nullptr);
        ASSERT_STREQ(s->GetSelectedName(), "d.wmp");
        EXPECT_STREQ(s->GetShownDescription(), c.shown ? c.shown : GetString("defmsg", "nodecr", 0));
    }
    // A description longer than the cap is cut there.
    ClearDesktop();
    fs::remove(HostMapPath("d.wmp"));
    WriteMap("d.wmp", {"Long", 2, 2, std::string(kMapScreenMaxDescription + 100, 'w'), 0, 0, true});
    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    // The cap counts characters without the terminating zero: 100 too many are written and exactly
    // the cap remains.
    EXPECT_EQ(std::strlen(s->GetShownDescription()), kMapScreenMaxDescription);
}

TEST_F(MapSelectionScreenTest, PlayNeedsAChosenMapAndAMapTheSetupCannotTakeComesBackWithAMessage) {
    // An empty folder: nothing to choose, play does nothing.
    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetMapCount(), 0u);
    EXPECT_STREQ(s->GetSelectedName(), "");
    EXPECT_STREQ(s->GetShownDescription(), GetString("defmsg", "nodecr", 0));
    ClickButton(s->GetPlayButton());
    EXPECT_EQ(Standing(), s);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");

    // A chosen map that is gone by the time play is pressed: the setup
    // cannot take it, the player is told and chooses again.
    ClearDesktop();
    WriteMap("gone.wmp", {"Gone", 2, 2, "", 0, 0, true});
    s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_STREQ(s->GetSelectedName(), "gone.wmp");
    // Removed after the screen has listed and chosen it, so the row still stands while the file is
    // gone.
    fs::remove(HostMapPath("gone.wmp"));
    // The button comes first because it uses the screen opened above. The double click then builds
    // a fresh map and screen of its own.
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "play button");
        ClearHeadlessMessageBoxLog();
        CCustomMapScreen* before = Standing();
        ASSERT_NE(before, nullptr);
        if (doubleClick) {
            // This deletes the screen that `before` points to, so the pointer is set anew from
            // Open before it is used.
            ClearDesktop();
            WriteMap("gone.wmp", {"Gone", 2, 2, "", 0, 0, true});
            before = Open();
            ASSERT_NE(before, nullptr);
            fs::remove(HostMapPath("gone.wmp"));
            TRect r;
            ASSERT_TRUE(before->GetList()->EntryRect(before->GetList()->EntryAt(0), &r));
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            // The order in which Windows reports a double click: the second press arrives as a
            // double-click message in place of a second button-down.
            screen->LeftDown(x, y);
            screen->LeftUp(x, y);
            screen->LeftDoubleClick(x, y);
            screen->LeftUp(x, y);
            screen->Pump();
            screen->Pump();
        } else {
            ClickButton(before->GetPlayButton());
        }
        const std::string log = GetHeadlessMessageBoxLog();
        EXPECT_NE(log.find(GetString("err", "gameload2", 0)), std::string::npos) << log;
        EXPECT_NE(log.find("gone.wmp"), std::string::npos) << log;
        // One window in all: neither a setup screen nor a second map list is left beside the one
        // that stands.
        EXPECT_EQ(ChildTypes().size(), 1u);
        EXPECT_NE(Standing(), nullptr);
    }
}

TEST_F(MapSelectionScreenTest, BackLeadsToTheSinglePlayerMenuAndTheScreenLeavesNothingBehind) {
    WriteMap("one.wmp", {"One", 2, 2, "Text", 30, 30, true});
    CCustomMapScreen* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(GetHelpLevelCount(), 1);
    ClickButton(s->GetBackButton());
    EXPECT_EQ(Standing(), nullptr);
    // The picture and text shown were read from a map, yet none stays current after the screen has
    // gone.
    EXPECT_EQ(GetCurrentMap(), nullptr);
    // Both values are taken before the desktop is cleared. Opening the menu directly then gives
    // the pattern to compare them with, so this test need not know what the menu consists of.
    const std::vector<std::string> after = ChildTypes();
    const int helpAfter = GetHelpLevelCount();
    // What stands is exactly what the single-player menu's opener makes,
    // its help button included.
    ClearDesktop();
    EXPECT_EQ(GetHelpLevelCount(), 0);
    OpenSingleMenuScreen(screen->Desktop());
    screen->Pump();
    EXPECT_EQ(after, ChildTypes());
    EXPECT_EQ(GetHelpLevelCount(), helpAfter);
}

// The real program, started on the map list by its settings: the starter
// maps are listed, the first chosen; every map shows its title picture; the
// map with a description shows it, the random map the default text.
class MapSelectionProgramTest : public CProgramRunTest {};

// The callback looks into the running program and returns false until it has what it needs. It
// copies everything into strings of the test, which are checked after Run has returned and no
// longer depend on the program's windows.
TEST_F(MapSelectionProgramTest, TheProgramStartsOnTheMapListOfTheStarterMaps) {
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    const std::string ini = StarterIniWith("SCREENCHOICE", "12");
    ASSERT_FALSE(ini.empty());
    tmp.Write("Game/quor.ini", ini);

    std::vector<std::string> rows;
    std::string first, picture, plain, description, plainDescription, defaultText;
    int passes = 0;
    Run(
        "",
        [&] {
            CDesktop* desktop = GetProgramState().desktop;
            CCustomMapScreen* s = nullptr;
            // The desktop can still be null on an early call; the loop then does not start and the
            // callback waits for the next one.
            for (CWindow* w = desktop ? desktop->GetFirstChild() : nullptr; w && !s; w = w->GetNextSibling())
                s = dynamic_cast<CCustomMapScreen*>(w);
            // Passes are counted only while the screen stands, as the left side is tested first.
            // The first two return false, which leaves time for the message that chooses the first
            // map; the third goes on.
            if (!s || ++passes < 3)
                return false;
            for (std::size_t i = 0; i < s->GetMapCount(); ++i)
                rows.emplace_back(s->GetMap(i).rowText);
            first = s->GetSelectedName();
            defaultText = GetString("defmsg", "nodecr", 0);
            for (int i = 0; i < s->GetList()->GetCount(); ++i) {
                const tagMapListEntry& e = s->GetMap(s->GetList()->EntryAt(i)->value1);
                const bool camps = std::strcmp(e.fileName, "two camps.wmp") == 0;
                const bool meadow = std::strcmp(e.fileName, "wild meadow.wmp") == 0;
                if (!camps && !meadow)
                    continue;
                // Sends the screen the message for a chosen row directly, without a mouse. The
                // picture and the description are read right after OnMessage returns, before the
                // next row replaces them.
                tagWndMsg msg{};
                msg.dwMessage = LCN_SELECTED;
                msg.wParam = kMapScreenListId;
                msg.lParam = LPARAM(s->GetList()->EntryAt(i));
                s->OnMessage(&msg);
                (camps ? picture : plain) = s->GetTitlePicture() ? "picture" : "none";
                (camps ? description : plainDescription) = s->GetShownDescription();
            }
            return true;
        },
        600, folder);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"(2 - 2)  Two Camps", "(2 - 2)  Two Isles",
                                              "(2 - 2)  Winter Camps", "(2 - 4)  Four Fords",
                                              "(2 - 4)  Wild Meadow", "(2 - 8)  Eight Realms"}));
    // Which map comes first is left open here; it is enough that one was chosen without a click.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(picture, "picture");
    EXPECT_EQ(description, "Two realms face each other across a lake.");
    EXPECT_EQ(plain, "picture");
    EXPECT_FALSE(defaultText.empty());
    // Every shipped map says what it is: none falls back to the default text.
    EXPECT_EQ(plainDescription, "Four realms meet on a wild meadow of woods, hills and lakes.");
    EXPECT_NE(plainDescription, defaultText);
}

} // namespace
