/*
 * Runs the campaign model against real campaign files in a fresh temporary folder and checks the
 * missions it holds, the title it writes and the bytes it leaves on disk. Starter maps are copied
 * under chosen names, added, saved and reopened; stored members are then read back past the model,
 * so that a mistake shared by its reading and writing would show. Handmade campaign files cover
 * mission lists the model itself would not write. A second fixture checks the text lines built
 * from a single mission record, with no campaign open.
 */
#include "campaigneditor/model/Campaign.h"
#include "campaigneditor/model/MissionInfo.h"

#include "EditorFixtureKit.h"
#include "QuorTestPaths.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Read in binary and through stream buffer iterators, so line ends and blanks are kept. A file
// that does not open gives an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string StarterMap(const char* name) {
    return std::string(QUOR_STARTER_CONTENT) + "/MAPS/" + name + ".wmp";
}

// The title of a window, kept in a string.
class CTitle : public ICampaignTitle {
public:
    // The model reads the title back through this and rewrites it when the modified mark changes,
    // so a test can also plant a title by setting the string.
    CString GetTitle() const override { return text; }
    void SetTitle(const char* title) override { text = title; }
    CString text;
};

// The library started on the starter content, and a fresh folder that is
// also the system's temporary folder, so that new campaigns land in it.
class CampaignTest : public ::testing::Test {
protected:
    // TMPDIR has to point at the new folder before a test calls CreateNew, and the title has to be
    // connected before the model first writes to it.
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        char pattern[] = "/tmp/qcmXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        setenv("TMPDIR", pattern, 1);
        campaign.SetTitleWindow(&title);
    }
    void TearDown() override {
        // Closed before the folder goes, so that the model no longer holds a file in it. Tests
        // that have closed the campaign themselves come here with it closed already.
        campaign.Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A starter map copied under another file name.
    std::string MapAs(const char* starter, const std::string& name) {
        // The name may contain folders, as in "one/B.wmp". This lets two maps with the same file
        // name exist side by side.
        fs::create_directories(fs::path(dir + name).parent_path());
        fs::copy_file(StarterMap(starter), dir + name, fs::copy_options::overwrite_existing);
        return dir + name;
    }
    // The names in list order, which the tests compare along with the contents.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const CMission* m : campaign.GetMissions())
            names.push_back(m->m_strName.Str());
        return names;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        // The mark is added to the path, so one comparison covers order, path and mark:
        // "MAPS\B.wmp+" is a marked mission, "MAPS\Forest.WMP-" an unmarked one.
        for (const CMission* m : campaign.GetMissions())
            paths.push_back(m->m_strPath.Str() + (m->m_bChecked ? "+" : "-"));
        return paths;
    }
    // A member of a closed campaign file.
    std::string Member(const std::string& file, const char* member) {
        std::string bytes;
        WithCampaignFile(file, [&] {
            // Switched on just around the read and off again, so that the model's next call finds
            // the setting as it was.
            QuorEnableFirstLevelFileOperations(1);
            ReadLibraryFile(member, bytes);
            QuorEnableFirstLevelFileOperations(0);
        });
        return bytes;
    }
    // The index must be below the number of missions, as nothing checks it. It is a place in the
    // list, so it can mean another mission after one is removed or replaced.
    CMission* At(int index) const {
        auto it = campaign.GetMissions().begin();
        std::advance(it, index);
        return *it;
    }

    // Members are destroyed in reverse order: the campaign goes first, while the title it points
    // to and the library still exist.
    CEditorLibrary library;
    std::string dir;
    CTitle title;
    CCampaign campaign;
};

TEST_F(CampaignTest, MadeSavedAndReopenedKeepsOrderChecksAndDescriptionByteForByte) {
    ASSERT_TRUE(campaign.CreateNew());
    EXPECT_TRUE(campaign.IsTemporary());
    const std::string temporary = campaign.GetFileName().Str();
    // Searching backwards from position 0 can match only at the start, so this says that the path
    // begins with the test's folder.
    EXPECT_EQ(temporary.rfind(dir, 0), 0u) << temporary;
    EXPECT_TRUE(fs::exists(temporary));
    campaign.SetTitle("Campaigns", "Untitled");
    EXPECT_EQ(title.text, "Campaigns - [Untitled.wcm]");

    // The three files come from different folders and one has an upper-case extension. In the
    // campaign the folder is dropped and "MAPS\" takes its place, while the letter case stays.
    const std::string b = MapAs("Four Fords", "one/B.wmp");
    const std::string a = MapAs("Two Camps", "two/Forest.WMP");
    const std::string c = MapAs("Wild Meadow", "C.wmp");
    for (const std::string& path : {b, a, c})
        ASSERT_NE(campaign.AddMission(path.c_str(), FALSE), nullptr) << path;
    // Adding a mission sets the modified mark, which puts the star into the title.
    EXPECT_EQ(title.text, "Campaigns - [Untitled.wcm*]");
    At(0)->m_bChecked = 1;
    At(2)->m_bChecked = 1;
    campaign.SetDescription("Three lands, one crown.");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"MAPS\\B.wmp+", "MAPS\\Forest.WMP-", "MAPS\\C.wmp+"}));
    // The name comes from inside the map and not from its file name, which is Forest.WMP here.
    EXPECT_EQ(At(1)->m_strName, "Two Camps");
    EXPECT_EQ(At(1)->m_nSize, 64);

    const std::string saved = dir + "Saga.wcm";
    ASSERT_TRUE(campaign.SaveAs(saved.c_str()));
    EXPECT_FALSE(campaign.IsModified());
    EXPECT_FALSE(campaign.IsTemporary());
    // Saving under a name moves the campaign over to that file, and the temporary one is deleted.
    EXPECT_FALSE(fs::exists(temporary));
    campaign.SetTitle("Campaigns", "Saga");
    EXPECT_EQ(title.text, "Campaigns - [Saga.wcm]");
    campaign.Close();
    EXPECT_TRUE(fs::exists(saved)); // a named campaign is not deleted

    // The keys are file names without their extension, in mission order and not sorted; an empty
    // line ends the section.
    EXPECT_EQ(Member(saved, "MAPS\\maps.ini"), "[maps]\r\nB=yes\r\nForest=no\r\nC=yes\r\n\r\n");
    // The text has 23 characters; the length of 24 takes in the zero byte that is stored with it.
    EXPECT_EQ(Member(saved, "MAPS\\campaign description.ini"), std::string("Three lands, one crown.", 24));
    EXPECT_EQ(Member(saved, "MAPS\\Forest.WMP"), FileBytes(a));

    const std::string before = FileBytes(saved);
    ASSERT_TRUE(campaign.Open(saved.c_str()));
    // The list holds no extension, so on opening the path is built from the key and ".wmp". The
    // member stored as "Forest.WMP" is still found, as its map name on the next line shows.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"MAPS\\B.wmp+", "MAPS\\Forest.wmp-", "MAPS\\C.wmp+"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Four Fords", "Two Camps", "Wild Meadow"}));
    EXPECT_EQ(campaign.GetDescription(), "Three lands, one crown.");
    EXPECT_TRUE(campaign.GetUnreadable().empty());
    ASSERT_TRUE(campaign.Save());
    campaign.Close();
    // Opening and saving without a change must give the same file, even though the path in memory
    // now ends in ".wmp" where the stored member ends in ".WMP".
    EXPECT_EQ(FileBytes(saved), before);
}

TEST_F(CampaignTest, MissionMarksAndDescriptionsReadBackAsStored) {
    // Only the exact lower-case "yes" marks a mission; other spellings and an empty value leave it
    // unmarked.
    struct TCase {
        const char* value;
        BOOL checked;
    } cases[] = {{"yes", 1}, {"Yes", 0}, {"no", 0}, {"", 0}, {"YES", 0}};
    const std::string map = MapAs("Two Camps", "m.wmp");
    for (const TCase& t : cases) {
        // Names the value in a failure message, since the cases share the same checks.
        SCOPED_TRACE(t.value);
        const std::string file = dir + "marks.wcm";
        const std::string list = std::string("[maps]\r\nm=") + t.value + "\r\n";
        ASSERT_TRUE(MakeCampaignFile(file, {{"MAPS\\maps.ini", list}, {"MAPS\\m.wmp", FileBytes(map)}}));
        ASSERT_TRUE(campaign.Open(file.c_str()));
        ASSERT_EQ(campaign.GetMissions().size(), 1u);
        EXPECT_EQ(At(0)->m_bChecked, t.checked);
        campaign.Close();
    }
    // An empty description is one zero byte and reads back empty.
    ASSERT_TRUE(campaign.CreateNew());
    campaign.SetDescription("");
    const std::string file = dir + "empty.wcm";
    ASSERT_TRUE(campaign.SaveAs(file.c_str()));
    campaign.Close();
    EXPECT_EQ(Member(file, "MAPS\\campaign description.ini"), std::string(1, '\0'));
    // Set while no campaign is open, so the stored empty description has to replace it; a model
    // that skipped empty text would still show "left over".
    campaign.SetDescription("left over");
    ASSERT_TRUE(campaign.Open(file.c_str()));
    EXPECT_EQ(campaign.GetDescription(), "");
}

TEST_F(CampaignTest, TheModifiedMarkIsOneStarBeforeTheClosingBracket) {
    // Marking puts one star before the closing bracket, even where one is already there. Unmarking
    // takes out every star, including the one inside "A*pp". An empty title stays empty.
    struct TCase {
        const char* before;
        bool modified;
        const char* after;
    } cases[] = {
        {"App - [x.wcm]", true, "App - [x.wcm*]"},
        {"App - [x.wcm*]", true, "App - [x.wcm**]"}, // the mark itself guards against a second one
        {"A*pp - [x.wcm**]", false, "App - [x.wcm]"},
        {"", true, ""},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(MarkTitle(t.before, t.modified), t.after) << t.before;

    title.text = "App - [x.wcm]";
    // The second call changes nothing, because the title is rewritten only when the mark changes.
    // Without that check the title would end in "**]".
    campaign.SetModified(TRUE);
    campaign.SetModified(TRUE);
    EXPECT_EQ(title.text, "App - [x.wcm*]");
    campaign.SetModified(FALSE);
    EXPECT_EQ(title.text, "App - [x.wcm]");
    title.text = "App - [x*.wcm]";
    campaign.SetModified(FALSE); // no change of the mark: the title is left alone
    EXPECT_EQ(title.text, "App - [x*.wcm]");
}

TEST_F(CampaignTest, AMapOfTheSameFileNameIsReplacedOnlyWhenAsked) {
    ASSERT_TRUE(campaign.CreateNew());
    const std::string first = MapAs("Two Camps", "a/Forest.WMP");
    const std::string other = MapAs("Four Fords", "b/Second.wmp");
    // Differs from the first file name only in letter case, which counts as the same name.
    const std::string again = MapAs("Wild Meadow", "c/forest.wmp");
    ASSERT_NE(campaign.AddMission(first.c_str(), FALSE), nullptr);
    ASSERT_NE(campaign.AddMission(other.c_str(), FALSE), nullptr);
    At(0)->m_bChecked = 1;

    // A marker value, which shows that a refused call does not write to the output string.
    CString replaced = "untouched";
    EXPECT_EQ(campaign.AddMission(again.c_str(), FALSE, &replaced), nullptr);
    EXPECT_EQ(replaced, "untouched");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Two Camps", "Four Fords"}));

    // With the flag set, the old mission's name is handed back. The new one goes to the end of the
    // list and not into the old place, so Four Fords moves up to the front.
    CMission* added = campaign.AddMission(again.c_str(), TRUE, &replaced);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(replaced, "Two Camps");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Four Fords", "Wild Meadow"}));
    // The mark set on the replaced mission is not passed on to the new one.
    EXPECT_FALSE(added->m_bChecked);
    std::string member;
    // Read while the campaign is still open, so the new map must be in its file before any save.
    QuorEnableFirstLevelFileOperations(1);
    EXPECT_TRUE(ReadLibraryFile("MAPS\\forest.wmp", member));
    QuorEnableFirstLevelFileOperations(0);
    EXPECT_EQ(member, FileBytes(again));
}

TEST_F(CampaignTest, FailuresLeaveTheFileAndTheMissionsAsTheyWere) {
    ASSERT_TRUE(campaign.CreateNew());
    const std::string map = MapAs("Two Camps", "Camps.wmp");
    ASSERT_NE(campaign.AddMission(map.c_str(), FALSE), nullptr);
    const std::string temporary = campaign.GetFileName().Str();
    std::ofstream(dir + "text.wmp") << "not a map at all";
    const std::string notAMap = dir + "text.wmp";

    // A file that is no map, or a missing one, is not added; with the replace
    // flag the mission it would replace stays too.
    for (const std::string& path : {notAMap, dir + "missing.wmp"}) {
        EXPECT_EQ(campaign.AddMission(path.c_str(), TRUE), nullptr);
        EXPECT_EQ(Names(), std::vector<std::string>{"Two Camps"});
    }
    // A file name the mission list could not keep as its key is refused.
    for (const char* name : {"a=b.wmp", ";note.wmp", "[maps].wmp", " lead.wmp", ".wmp"}) {
        // Each name would break as a key in an ini list: "=" ends the key early, ";" starts a
        // comment, "[" opens a section, a leading blank is trimmed away, and ".wmp" leaves no key
        // at all.
        EXPECT_EQ(campaign.AddMission(MapAs("Two Camps", name).c_str(), FALSE), nullptr) << name;
        EXPECT_EQ(Names(), std::vector<std::string>{"Two Camps"});
    }
    // Save As into a folder that does not exist: still open on the old file.
    EXPECT_FALSE(campaign.SaveAs((dir + "no/such/folder/x.wcm").c_str()));
    EXPECT_TRUE(campaign.IsOpen());
    EXPECT_TRUE(campaign.IsTemporary());
    EXPECT_TRUE(campaign.IsModified());
    EXPECT_EQ(campaign.GetFileName(), temporary.c_str());
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(Names(), std::vector<std::string>{"Two Camps"});
    // Adding a further mission shows that the old file is still open for writing and not merely
    // still named.
    EXPECT_NE(campaign.AddMission(MapAs("Four Fords", "Fords.wmp").c_str(), FALSE), nullptr);

    // Save As onto an alias of the open file saves in place.
    const std::string saved = dir + "Saga.wcm";
    ASSERT_TRUE(campaign.SaveAs(saved.c_str()));
    At(1)->m_bChecked = 1;
    // The mission's mark was written straight into the record, so the campaign has to be told that
    // it changed.
    campaign.SetModified(TRUE);
    fs::create_symlink(saved, dir + "alias.wcm");
    // The folder "sub" does not exist, so the first path leads to the open file only once its ".."
    // is worked out; the second leads there through a symbolic link.
    for (const std::string& alias : {dir + "./sub/../Saga.wcm", dir + "alias.wcm"}) {
        // Set again in each round, so that a later save cannot pass on the strength of an earlier
        // one.
        campaign.SetModified(TRUE);
        ASSERT_TRUE(campaign.SaveAs(alias.c_str())) << alias;
    }
    // The campaign keeps the name it was opened under and does not take on the alias.
    EXPECT_EQ(campaign.GetFileName(), saved.c_str());
    EXPECT_FALSE(campaign.IsModified());
    campaign.Close();
    EXPECT_EQ(Member(saved, "MAPS\\maps.ini"), "[maps]\r\nCamps=no\r\nFords=yes\r\n\r\n");

    // A file that is no campaign does not replace the open one.
    ASSERT_TRUE(campaign.Open(saved.c_str()));
    std::ofstream(dir + "plain.wcm") << "no archive";
    EXPECT_FALSE(campaign.Open((dir + "plain.wcm").c_str()));
    EXPECT_EQ(campaign.GetFileName(), saved.c_str());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Two Camps", "Four Fords"}));
    // A record the campaign does not hold is not removed.
    CMission stranger;
    EXPECT_FALSE(campaign.RemoveMission(&stranger));
    EXPECT_EQ(campaign.GetMissions().size(), 2u);
}

TEST_F(CampaignTest, ListedMapsThatDoNotOpenAreKeptAndUnsafeNamesRefused) {
    const std::string map = MapAs("Two Camps", "Good.wmp");
    const std::string file = dir + "broken.wcm";
    // "Gone" is listed but has no map in the file, while "..\..\quor" would lead out of the MAPS
    // folder.
    ASSERT_TRUE(
        MakeCampaignFile(file, {{"MAPS\\maps.ini", "[maps]\r\nGone=yes\r\nGood=no\r\n..\\..\\quor=yes\r\n"},
                                {"MAPS\\Good.wmp", FileBytes(map)}}));
    ASSERT_TRUE(campaign.Open(file.c_str()));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"MAPS\\Gone.wmp+", "MAPS\\Good.wmp-"}));
    EXPECT_TRUE(At(0)->m_bUnreadable);
    // The two cases are told apart: an unreadable mission stays in the list with its mark, a
    // refused one is reported but does not become a mission.
    EXPECT_EQ(campaign.GetUnreadable(), std::vector<CString>{"Gone"});
    EXPECT_EQ(campaign.GetRefused(), std::vector<CString>{"..\\..\\quor"});
    ASSERT_TRUE(campaign.Save());
    campaign.Close();
    // After saving, the unreadable mission is still listed as marked and the refused entry is
    // gone.
    EXPECT_EQ(Member(file, "MAPS\\maps.ini"), "[maps]\r\nGone=yes\r\nGood=no\r\n\r\n");

    // Without a mission list the campaign opens empty; its maps stay.
    const std::string bare = dir + "bare.wcm";
    ASSERT_TRUE(MakeCampaignFile(bare, {{"MAPS\\Good.wmp", FileBytes(map)}}));
    ASSERT_TRUE(campaign.Open(bare.c_str()));
    EXPECT_TRUE(campaign.GetMissions().empty());
    EXPECT_EQ(campaign.GetDescription(), "");
    // An unreadable mission whose map is gone can still be removed.
    ASSERT_TRUE(campaign.Open(file.c_str()));
    CMission* gone = At(0);
    ASSERT_TRUE(campaign.RemoveMission(gone));
    // Removing a mission takes it out of the list but does not free it, so the caller deletes the
    // record.
    delete gone;
    EXPECT_EQ(Names(), std::vector<std::string>{"Two Camps"});
    EXPECT_TRUE(campaign.IsModified());
}

TEST_F(CampaignTest, ClosingDeletesOnlyATemporaryFileAndNothingRunsWithoutOne) {
    ASSERT_TRUE(campaign.CreateNew());
    // Noted before closing, so that the file can still be looked for afterwards.
    const std::string temporary = campaign.GetFileName().Str();
    campaign.Close();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(campaign.IsOpen());
    const std::string map = MapAs("Two Camps", "Camps.wmp");
    EXPECT_EQ(campaign.AddMission(map.c_str(), TRUE), nullptr);
    EXPECT_FALSE(campaign.Save());
    EXPECT_FALSE(campaign.SaveAs((dir + "x.wcm").c_str()));
    // The refused SaveAs must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(dir + "x.wcm"));
    // Two new campaigns made at once never share a file.
    CCampaign second;
    ASSERT_TRUE(campaign.CreateNew());
    ASSERT_TRUE(second.CreateNew());
    EXPECT_NE(campaign.GetFileName(), second.GetFileName());
}

} // namespace

namespace {

// Needs the terrain sets from the library and the editors' resource bundle, both in place before
// any lines are built.
class MissionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        std::string error;
        ASSERT_TRUE(mfc::AfxGetResourceBundle().Load(
            std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources/editors.res", error))
            << error;
    }
    CEditorLibrary library;
};

TEST_F(MissionInfoTest, LinesNameWhatTheMapHeaderHolds) {
    const char* folder = nullptr;
    const char* name = nullptr;
    // The folder is what a mission record stores and the name is what its line shows, so the
    // expected text is taken from the terrain data itself.
    ASSERT_EQ(QuorGetTerrainSetInfo(0, folder, name), 1);
    struct TCase {
        WORD size;
        BYTE option;
        WORD limit;
        // The two flags read in opposite ways: the first gives "Yes" when it is 1, the second
        // gives "Yes" when it is 0, as its line says "clear".
        BOOL flag78, flag79;
        bool knownSet;
        std::vector<std::string> lines;
    } cases[] = {
        {128,
         1,
         200,
         1,
         0,
         true,
         {"Author: Ann", std::string("Terrain: ") + name, "Size: Medium (128 x 128)", "Players: 4",
          "Map option: Normal", "Unit limit: 200", "First map flag set: Yes", "Second map flag clear: Yes"}},
        // A size or option without a name has no line; an unknown set an
        // empty value; a limit of 0 is shown by name.
        {200,
         7,
         0,
         0,
         1,
         false,
         {"Author: Ann", "Terrain: ", "Players: 4", "Unit limit: Unlimited", "First map flag set: No",
          "Second map flag clear: No"}},
    };
    for (const TCase& t : cases) {
        CMission m;
        m.m_strAuthor = "Ann";
        m.m_strTerrainSet = t.knownSet ? folder : "no such set";
        m.m_nSize = t.size;
        m.m_nValue77 = 4;
        m.m_nValue80 = t.option;
        m.m_nValue296 = t.limit;
        m.m_bFlag78 = t.flag78;
        m.m_bFlag79 = t.flag79;
        std::vector<std::string> lines;
        for (const CString& line : MissionInfoLines(m))
            lines.push_back(line.Str());
        // Whole lists are compared, so a line too many, a missing one or a changed order fails as
        // well as a wrong text.
        EXPECT_EQ(lines, t.lines) << t.size;
    }
}

} // namespace
