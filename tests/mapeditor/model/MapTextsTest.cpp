// The map's texts written to a texts file and read back: the file's exact
// form, a round trip that lists nothing, and the records that are not applied
// (each listed by its header line in the error list beside the file).
#include "EditorDocumentTest.h"
#include "EditorFixtureKit.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/dialogs/MapTexts.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each "\r\n" as two characters on Windows too, so the comparisons see the
// file's exact bytes. A file that cannot be opened reads as an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before an import opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a new map with at least one text of several kinds: map properties, an object,
// two actions and a conversation. The expected strings and the indexes used in the tests depend on
// these values and on the order in which they are added.
class MapTexts : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
        doc.m_strName = "Two Fords";
        doc.m_strAuthor = "Ann";
        doc.m_strDescription = "First line\r\nSecond line";
        tagObjCreateData r;
        CreateObjData(r, 5, 6, 3, 1, 2, 0);
        // The factory takes a record of raw bytes, so the record is sized to the structure and the
        // structure is copied into it.
        TObjRecord rec(sizeof r);
        std::memcpy(rec.data(), &r, sizeof r);
        // The cast yields null if the factory makes another kind of object. A failed assertion
        // here makes GoogleTest skip the test body, so no test uses a null unit.
        unit = dynamic_cast<CQuorObj*>(CreateMapObject(rec, EditorDef(3)));
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(doc.AddObject(unit));
        unit->name = "Sentry";
        unit->title = "Gate guard";
        // The chat must stay action 0 and the message action 1: the tests cast actions[1] to
        // CAShowMessage without a check.
        auto* chat = new CASendChatMesssage();
        chat->name = "Chat";
        chat->text = "Hold the ford";
        doc.Scenario().actions.emplace_back(chat);
        auto* message = new CAShowMessage();
        message->name = "Message";
        message->title = "News";
        message->text = "The bridge is down";
        doc.Scenario().actions.emplace_back(message);
        auto conversation = std::make_unique<CConversation>("Camp");
        auto* hail = new CPhrase("Hail");
        hail->text = "Who goes there?";
        conversation->AddPhrase(hail);
        // This phrase is given no text, and the export is expected to hold no record for it.
        conversation->AddPhrase(new CPhrase("Silent"));
        doc.Scenario().conversations.push_back(std::move(conversation));
    }
    std::string Path(const char* name) const { return (temp.Path() / name).string(); }

    CQuorObj* unit = nullptr;
};

TEST_F(MapTexts, ExportWritesEveryTextAndImportingItBackListsNothing) {
    const std::string path = Path("map.txt");
    ASSERT_TRUE(ExportMapTexts(doc, path));
    const std::string text = FileText(path);
    const std::string number = std::to_string(unit->number);
    // Line ends separate the parts and do not close them: each later header brings its own "\r\n"
    // in front, and a text may itself span lines, as the description does.
    std::string expected =
        "@MAP_NAME\r\nTwo Fords\r\n@MAP_AUTHOR\r\nAnn\r\n@MAP_DESCRIPTION\r\nFirst line\r\nSecond line";
    // The new map's default names are written too, each kingdom followed by the quor of the same
    // number: "Kingdom 1", "Quor 1", "Kingdom 2" and so on up to 8.
    for (int k = 1; k <= 8; ++k)
        expected += "\r\n@KINGDOM" + std::to_string(k) + "\r\nKingdom " + std::to_string(k) + "\r\n@QUOR" +
                    std::to_string(k) + "\r\nQuor " + std::to_string(k);
    expected += "\r\n@OBJECT_NAME(" + number + "),POS(5,6)\r\nSentry";
    expected += "\r\n@OBJECT_TITLE(" + number + "),POS(5,6)\r\nGate guard";
    expected += "\r\n@ACTION_MESSAGE(Chat)\r\nHold the ford";
    expected += "\r\n@ACTION_MESSAGE_TITLE(Message)\r\nNews\r\n@ACTION_TEXT(Message)\r\nThe bridge is down";
    // The last text ends the file without a line end.
    expected += "\r\n@CONVERSATION(Camp),PHRASE(Hail)\r\nWho goes there?";
    EXPECT_EQ(text, expected);

    // Texts of several kinds are overwritten so that the checks below can pass only if the import
    // restores them.
    doc.m_strDescription = "changed";
    doc.SetKingdomName(4, "changed");
    unit->name = "changed";
    static_cast<CAShowMessage*>(doc.Scenario().actions[1].get())->title = "changed";
    doc.Scenario().conversations[0]->phrases[0]->text = "changed";
    // Cleared after the edits, so that a set flag afterwards must come from the import.
    doc.SetModifiedFlag(false);
    // Starts at a value no count can have, which shows that the import writes 0 itself.
    int listed = -1;
    ASSERT_TRUE(ImportMapTexts(doc, path, nullptr, &listed));
    EXPECT_EQ(listed, 0);
    EXPECT_FALSE(fs::exists(Path("map.err")));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_strDescription, "First line\r\nSecond line");
    EXPECT_EQ(doc.GetKingdomName(4), "Kingdom 4");
    EXPECT_EQ(unit->name, "Sentry");
    EXPECT_EQ(static_cast<CAShowMessage*>(doc.Scenario().actions[1].get())->title, "News");
    EXPECT_EQ(doc.Scenario().conversations[0]->phrases[0]->text, "Who goes there?");
}

TEST_F(MapTexts, AMapWithoutANameStartsWithALineEnd) {
    doc.m_strName.clear();
    const std::string path = Path("nameless.txt");
    ASSERT_TRUE(ExportMapTexts(doc, path));
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // The empty name drops its header as well, but the separator before the next header stays.
    EXPECT_EQ(FileText(path).rfind("\r\n@MAP_AUTHOR\r\nAnn\r\n", 0), 0u);
}

// Records that cannot be applied are listed by their header lines, in file
// order; the others are applied.
TEST_F(MapTexts, RecordsThatCannotBeAppliedAreListed) {
    const std::string longName(300, 'n');
    // Of these 16 records 4 are applied: kingdom 3, the message's title, the object's title and
    // the map name. The object title relies on "Kingdom 2" still being a default name, as only
    // kingdom 3 is renamed. The author's text is empty because the next line is already a header.
    const std::string file = std::string("@kingdom3\r\nThird realm\r\n") +        // lower case key: applied
                             "@KINGDOM9\r\nNinth\r\n" +                           // no kingdom 9
                             "@QUOR99999999999999999999\r\nBig\r\n" +             // number out of range
                             "@ACTION_MESSAGE_TITLE(Message)\r\nFresh news\r\n" + // a title, not a message
                             "@ACTION_MESSAGE(Message)\r\nNot a chat\r\n" +       // kind 15 has no message
                             "@ACTION_TEXT(Chat)\r\nNo text\r\n" +                // kind 13 has no text
                             "@ACTION_TEXT(Message\r\nUnclosed\r\n" +             // no ')'
                             "@ACTION_TEXT(" + longName + ")\r\nLong\r\n" +       // name too long
                             "@ACTION_TEXT(Missing)\r\nGone\r\n" +                // no such action
                             "@OBJECT_NAME(70000),POS(1,1)\r\nHuge\r\n" +         // number out of range
                             "@OBJECT_TITLE(" + std::to_string(unit->number) + "),POS(5,6)\r\nKingdom 2\r\n" +
                             "@CONVERSATION(Camp),PHRASE(Nobody)\r\nWho?\r\n" + // no such phrase
                             "@CONVERSATION(Camp)\r\nNo phrase\r\n" +           // no phrase named
                             "@MAP_AUTHOR\r\n" +                                // empty text
                             "@UNKNOWN_KEY\r\nWhat\r\n" +                       // unknown key
                             "@MAP_NAME\r\nRenamed\nwith a lone line end";
    const std::string path = Path("edited.map.txt");
    WriteText(path, file);
    int listed = 0;
    // Refused records do not make the import fail; it still returns true and reports them through
    // the count and the error list.
    ASSERT_TRUE(ImportMapTexts(doc, path, nullptr, &listed));
    EXPECT_EQ(doc.GetKingdomName(3), "Third realm");
    EXPECT_EQ(static_cast<CAShowMessage*>(doc.Scenario().actions[1].get())->title, "Fresh news");
    // A title equal to the owner's name clears the object's own title.
    EXPECT_EQ(unit->title, "");
    EXPECT_EQ(doc.m_strAuthor, "Ann");
    // The lone "\n" in the file arrives as "\r\n" in the document.
    EXPECT_EQ(doc.m_strName, "Renamed\r\nwith a lone line end");
    // Headers come back as they stood in the file, the 300-character name uncut, and here each
    // one, the last included, ends with "\r\n".
    const std::string expected =
        std::string("@KINGDOM9\r\n@QUOR99999999999999999999\r\n") +
        "@ACTION_MESSAGE(Message)\r\n@ACTION_TEXT(Chat)\r\n@ACTION_TEXT(Message\r\n" + "@ACTION_TEXT(" +
        longName + ")\r\n@ACTION_TEXT(Missing)\r\n" +
        "@OBJECT_NAME(70000),POS(1,1)\r\n@CONVERSATION(Camp),PHRASE(Nobody)\r\n" +
        "@CONVERSATION(Camp)\r\n@MAP_AUTHOR\r\n@UNKNOWN_KEY\r\n";
    // Only the file name's extension gives way to ".err".
    EXPECT_EQ(FileText(Path("edited.map.err")), expected);
    // 16 records less the 4 applied.
    EXPECT_EQ(listed, 12);
}

TEST_F(MapTexts, AFileThatCannotBeOpenedAppliesNothing) {
    std::string error;
    EXPECT_FALSE(ImportMapTexts(doc, Path("missing.txt"), &error));
    EXPECT_FALSE(error.empty());
    // An error list is not created when there was no file to read.
    EXPECT_FALSE(fs::exists(Path("missing.err")));
    // Export does not create missing folders; it returns false.
    EXPECT_FALSE(ExportMapTexts(doc, Path("no/such/folder/x.txt"), &error));
}

TEST(MapTextFileNames, OnlyTheFileNamesExtensionIsReplaced) {
    // A dot counts only within the file name: the one in "/maps.old/" is left alone, and the
    // leading dot of ".hidden" starts a name, not an extension. Where there is no extension the
    // new one is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"/maps/Two Fords.wmp", "/maps/Two Fords.txt"},
        {"/maps.old/Two Fords", "/maps.old/Two Fords.txt"},
        {"Fords", "Fords.txt"},
        {"/maps/.hidden", "/maps/.hidden.txt"},
        {"C:\\maps.v1\\Fords.wmp", "C:\\maps.v1\\Fords.txt"},
    };
    // The streamed path tells which case failed.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ReplaceFileExtension(path, ".txt"), expected) << path;
}

} // namespace
