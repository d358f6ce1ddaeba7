// The media dialogs on Qt's offscreen platform over a new map: imports with
// their questions and refusals, exports, removals with the document's
// references and picture flags, select mode and the remembered entry, and
// the music list.
#include "EditorFixtureKit.h"
#include "MediaFixtures.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedFiles.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/EditorResources.h"
#include "tests/support/TempFolder.h"

#include "QuorTestPaths.h"

#include "tests/mapeditor/model/EditorDocumentTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace mfc;
namespace fs = std::filesystem;

namespace {

// Runs the media dialogs without a modal loop over one map document. A test writes files to a
// temporary folder, queues the answers for the file dialogs and message boxes, sends button
// commands, and then compares the list, the boxes shown and the files in the map. The answers have
// to be queued before the command that asks for them. Open replaces the dialog in hand, while the
// map, the scripted answers and the remembered selection carry over, so later steps of a test
// build on earlier ones.
class MediaDialogs : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        std::string error;
        // The dialogs are created from templates in these resources, so a failed load stops here
        // with the loader's message and the test body is not run.
        ASSERT_TRUE(LoadEditorResources(std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources", error))
            << error;
        NewMap();
        // The remembered rows and the playback state live outside the fixture. Without these two
        // resets a test would start with whatever the one before it left in the same process.
        ResetMediaSelections();
        MediaPlayback() = TMediaPlayback();
    }
    void TearDown() override {
        // The dialog holds a pointer to the document, so it goes before the base class tears down.
        Close();
        CEditorDocumentTest::TearDown();
    }
    // The stream is a temporary and closes at the end of its statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps them unchanged. A folder within the name must
    // exist already.
    std::string Disk(const std::string& name, const std::string& bytes) {
        const fs::path path = temp.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    void Open(int kind, BOOL selectMode = FALSE) {
        Close();
        dlg = std::make_unique<CSelectMediaDlg>(kind, &doc, selectMode);
        // A failure here leaves only Open, not the test that called it.
        ASSERT_TRUE(dlg->Create(GetMediaKind(kind).templateId, nullptr));
    }
    void Close() {
        // A dialog whose window was never made, or is already gone, is only deleted.
        if (dlg && dlg->GetWidget() != nullptr)
            dlg->DestroyWindow();
        dlg.reset();
    }
    // The command goes straight to the dialog and not through the button, so it can also be sent
    // for a button that is disabled.
    void Press(int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Imports the disk files in one file dialog.
    void Import(const std::vector<std::string>& paths) {
        std::string answer;
        for (const std::string& path : paths)
            answer += path + "\n";
        // Several files travel as one string with a newline after each path, so two files give
        // "a\nb\n".
        files.Answer(answer);
        Press(IDC_MEDIA_IMPORT);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < dlg->m_wndList.GetCount(); ++i) {
            CString text;
            dlg->m_wndList.GetText(i, text);
            entries.push_back(text.Str());
        }
        return entries;
    }
    bool Enabled(int id) const {
        CWnd* control = dlg->GetDlgItem(id);
        return control != nullptr && control->IsWindowEnabled();
    }
    std::string MapFile(const std::string& path) {
        std::string bytes;
        // The switch is on for this one read and off again whether or not the read succeeds. The
        // text "(none)" tells a missing file from an empty one.
        QuorEnableFirstLevelFileOperations(1);
        const bool read = ReadLibraryFile(path, bytes);
        QuorEnableFirstLevelFileOperations(0);
        return read ? bytes : std::string("(none)");
    }

    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
    // Null between Close and the next Open. Press, Entries and Enabled use it unchecked, so a test
    // opens a dialog first.
    std::unique_ptr<CSelectMediaDlg> dlg;
};

TEST_F(MediaDialogs, ARefusedFileIsSkippedAndTheOthersAreImported) {
    Open(MEDIA_IMAGES);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(Enabled(IDC_MEDIA_EXPORT));
    EXPECT_FALSE(Enabled(IDC_MEDIA_VIEW));
    EXPECT_FALSE(dlg->GetDlgItem(IDC_MEDIA_SELECT)->IsWindowVisible());
    Import({Disk("first.bmp", BitmapBytes(16)), Disk("second.bmp", "no picture"),
            Disk("third.bmp", BitmapBytes(16))});
    // All three files came from a single file dialog, and only the bad one in the middle brought
    // up a message.
    ASSERT_EQ(files.m_requests.size(), 1u);
    EXPECT_EQ(files.m_requests[0].defaultExtension, ".bmp");
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].text,
              temp.Path().string() +
                  "/second.bmp\nThis file could not be opened.\nIt is not a bitmap image.");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"first", "third"}));
    // The last file imported is selected: "third" is row 1 because "second" never got a row.
    EXPECT_EQ(dlg->m_wndList.GetCurSel(), 1);
    EXPECT_TRUE(Enabled(IDC_MEDIA_EXPORT));
    EXPECT_TRUE(Enabled(IDC_MEDIA_REMOVE));
    EXPECT_EQ(MapFile("USER\\third.bmp"), BitmapBytes(16));
    EXPECT_EQ(MapFile("USER\\second.bmp"), "(none)");
}

TEST_F(MediaDialogs, QuestionsDecideWhatIsImported) {
    struct TCase {
        int kind;
        const char* name;
        std::string bytes;
        int answer; // 0: no question expected
        bool imported;
    };
    // The names all differ, since the cases import into the same map and a repeated name would
    // bring up the replace question instead. The file "other.wav" holds MIDI bytes under a sound's
    // extension and is refused in the MIDI dialog.
    const TCase cases[] = {
        {MEDIA_IMAGES, "flat.bmp", BitmapBytes(8), IDYES, true},
        {MEDIA_IMAGES, "flat2.bmp", BitmapBytes(8), IDNO, false},
        {MEDIA_SOUNDS, "low.wav", WaveBytes(11025, 1, 8, 50), IDYES, true},
        {MEDIA_SOUNDS, "low2.wav", WaveBytes(11025, 1, 8, 50), IDNO, false},
        {MEDIA_SOUNDS, "fine.wav", WaveBytes(22050, 1, 16, 50), 0, true},
        {MEDIA_MIDI, "song.mid", MidiBytes(), 0, true},
        {MEDIA_MIDI, "other.wav", MidiBytes(), 0, false},
        {MEDIA_SOUNDS, "an extremely long sound file name that the map cannot keep.wav",
         WaveBytes(22050, 1, 16, 50), 0, false},
    };
    for (const TCase& c : cases) {
        Open(c.kind);
        // Cleared for each case, so the count below covers one import only.
        boxes.m_shown.clear();
        if (c.answer != 0)
            boxes.Answer(c.answer);
        Import({Disk(c.name, c.bytes)});
        std::string base;
        std::string extension;
        // The list shows names without their extension, while IsMediaInMap is asked with it.
        SplitMediaPath(c.name, base, extension);
        const std::vector<std::string> entries = Entries();
        EXPECT_EQ(std::find(entries.begin(), entries.end(), base) != entries.end(), c.imported) << c.name;
        EXPECT_EQ(IsMediaInMap(c.name), c.imported) << c.name;
        // Silence is expected only for an import without a question, such as fine.wav. A question
        // gives one box whichever way it is answered, as flat.bmp and flat2.bmp do, and a plain
        // refusal such as other.wav gives one too.
        ASSERT_EQ(boxes.m_shown.size(), c.imported && c.answer == 0 ? 0u : 1u) << c.name;
        if (c.answer != 0) {
            EXPECT_EQ(boxes.m_shown[0].type, UINT(MB_YESNO | MB_ICONQUESTION)) << c.name;
            EXPECT_NE(boxes.m_shown[0].text.find("import it all the same"), std::string::npos) << c.name;
        }
    }
}

TEST_F(MediaDialogs, AFileAlreadyInTheMapIsReplacedOnlyOnYes) {
    Open(MEDIA_SOUNDS);
    const std::string first = WaveBytes(22050, 1, 16, 10);
    // Differs from the first file in one argument, so the bytes in the map tell which of the two
    // was kept.
    const std::string second = WaveBytes(22050, 2, 16, 10);
    Import({Disk("horn.wav", first)});
    const std::string again = (temp.Path() / "again").string();
    // A folder of its own lets the second file have the same name without overwriting the first
    // one on disk.
    fs::create_directories(again);
    boxes.Answer(IDNO);
    Import({Disk("again/horn.wav", second)});
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].text, "horn.wav\nA file of this name is already in the map.\n"
                                     "Do you want to replace it with the file you chose?");
    EXPECT_EQ(Entries(), std::vector<std::string>{"horn"});
    EXPECT_EQ(MapFile("USER\\horn.wav"), first);
    boxes.Answer(IDYES);
    // The file is still on disk from the refused try, so its path is enough.
    Import({again + "/horn.wav"});
    EXPECT_EQ(Entries(), std::vector<std::string>{"horn"});
    EXPECT_EQ(MapFile("USER\\horn.wav"), second);
}

TEST_F(MediaDialogs, PicturesSetAndClearTheDocumentsFlags) {
    // The document's action list takes over the object; this pointer is kept to watch its picture.
    auto* story = new CAShowStoryScreen();
    story->name = "Story";
    doc.Scenario().actions.emplace_back(story);
    Open(MEDIA_IMAGES);
    // The mixed case is deliberate input: both flags must be set however the file name is written.
    Import({Disk("MiniMap.BMP", BitmapBytes(16)), Disk("maptitle.bmp", BitmapBytes(16))});
    EXPECT_TRUE(doc.m_hasMinimapImage);
    EXPECT_TRUE(doc.m_hasTitleImage);
    *story->GetImage() = "USER\\MiniMap.bmp";
    // Cleared so that the check after the removal shows that the removal itself marks the document
    // as changed.
    doc.SetModifiedFlag(false);

    // No keeps the file; Yes removes it, its references and its flag.
    dlg->m_wndList.SetCurSel(0);
    boxes.Answer(IDNO);
    Press(IDC_MEDIA_REMOVE);
    EXPECT_EQ(boxes.m_shown.back().text, "'MiniMap'\nRemove this image from the map?");
    EXPECT_EQ(Entries().size(), 2u);
    boxes.Answer(IDYES);
    Press(IDC_MEDIA_REMOVE);
    EXPECT_EQ(Entries(), std::vector<std::string>{"maptitle"});
    // The remaining entry moves up to row 0 and is selected.
    EXPECT_EQ(dlg->m_wndList.GetCurSel(), 0);
    EXPECT_FALSE(doc.m_hasMinimapImage);
    EXPECT_TRUE(doc.m_hasTitleImage);
    // The file came in as MiniMap.BMP and the action names MiniMap.bmp, so the reference is found
    // despite the difference in case.
    EXPECT_TRUE(story->GetImage()->empty());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(IsMediaInMap("minimap.bmp"));
}

TEST_F(MediaDialogs, ExportCopiesTheFileAndReportsAFailure) {
    Open(MEDIA_MIDI);
    Import({Disk("tune.mid", MidiBytes())});
    const std::string target = (temp.Path() / "out.mid").string();
    files.Answer(target);
    Press(IDC_MEDIA_EXPORT);
    // The name offered is the list entry, without its extension.
    EXPECT_EQ(files.m_requests.back().fileName, "tune");
    EXPECT_FALSE(files.m_requests.back().open);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), MidiBytes());
    EXPECT_TRUE(boxes.m_shown.empty());
    // The folder does not exist, so the file cannot be written there.
    files.Answer((temp.Path() / "missing folder" / "out.mid").string());
    Press(IDC_MEDIA_EXPORT);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_NE(boxes.m_shown[0].text.find("could not be exported"), std::string::npos);
}

TEST_F(MediaDialogs, SelectModeReturnsTheMapPathAndTheSelectionIsRemembered) {
    Open(MEDIA_SOUNDS);
    Import({Disk("a.wav", WaveBytes(22050, 1, 16, 5)), Disk("b.wav", WaveBytes(22050, 1, 16, 5)),
            Disk("c.wav", WaveBytes(22050, 1, 16, 5))});
    dlg->m_wndList.SetCurSel(1);
    // Cancelling also stores the selected row, which the next dialog of this kind starts from.
    dlg->OnCancel();
    EXPECT_EQ(MediaDialogSelection(MEDIA_SOUNDS), 1);
    // Playing needs sound switched on and an open output.
    EXPECT_FALSE(Enabled(IDC_MEDIA_PLAY));

    Open(MEDIA_SOUNDS, TRUE);
    EXPECT_EQ(dlg->GetWindowText().Str(), "Choose a sound of the map");
    EXPECT_TRUE(dlg->GetDlgItem(IDC_MEDIA_SELECT)->IsWindowVisible());
    EXPECT_EQ(dlg->m_wndList.GetCurSel(), 1);
    dlg->m_wndList.SetCurSel(2);
    // A double click on an entry does the same as the Select button. The dialog is hidden but not
    // destroyed, so its path can still be read.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(GetMediaKind(MEDIA_SOUNDS).listId, LBN_DBLCLK), 0);
    EXPECT_EQ(dlg->m_strPath.Str(), "USER\\c.wav");
    EXPECT_FALSE(dlg->IsWindowVisible());

    MediaPlayback().musicOn = true;
    // Only sounds were imported, so the MIDI list is empty. With nothing selected, Select stays
    // disabled and its command leaves the path empty.
    Open(MEDIA_MIDI, TRUE);
    EXPECT_FALSE(Enabled(IDC_MEDIA_SELECT));
    EXPECT_FALSE(Enabled(IDC_MEDIA_PLAY));
    Press(IDC_MEDIA_SELECT);
    EXPECT_TRUE(dlg->m_strPath.IsEmpty());
}

TEST_F(MediaDialogs, TheMusicListKeepsPathsAndDropsRemovedSongs) {
    Open(MEDIA_MIDI);
    Import({Disk("one.mid", MidiBytes()), Disk("two.mid", MidiBytes())});
    Close();
    CMidiListDlg list(&doc, {"USER\\one.mid", "MUSIC\\theme.mid", "USER\\two.mid"});
    ASSERT_TRUE(list.Create(IDD_MIDI_LIST, nullptr));
    ASSERT_EQ(list.m_wndList.GetCount(), 3);
    // A removed file's entry goes; the list then selects its last entry.
    list.m_wndList.SetCurSel(0);
    // The message carries the bare name, without folder or extension, and it matches USER\one.mid.
    // The string must live until SendMessage returns, because only its address is passed.
    const std::string name = "one";
    list.SendMessage(WM_MIDI_REMOVED, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ASSERT_EQ(list.m_wndList.GetCount(), 2);
    EXPECT_EQ(list.m_wndList.GetCurSel(), 1);
    // Remove asks first.
    list.m_wndList.SetCurSel(1);
    boxes.Answer(IDNO);
    list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MIDI_REMOVE, BN_CLICKED), 0);
    EXPECT_EQ(list.m_wndList.GetCount(), 2);
    EXPECT_EQ(boxes.m_shown.back().text, "'two'\nRemove this song from the music list?");
    // Add chooses a song of the map in the MIDI dialog; a song the list
    // has already is selected, not added twice.
    const auto add = [&](const char* name) {
        // Queued before the Add command, which does not return until the chooser closes. The timer
        // then fires inside the chooser's own event loop.
        QTimer::singleShot(0, [name] {
            auto* chooser =
                dynamic_cast<CSelectMediaDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->GetKind(), MEDIA_MIDI);
            chooser->m_wndList.SetCurSel(chooser->m_wndList.FindStringExact(-1, name));
            chooser->OnSelect();
        });
        list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MIDI_ADD, BN_CLICKED), 0);
    };
    list.m_wndList.SetCurSel(0);
    add("two");
    ASSERT_EQ(list.m_wndList.GetCount(), 2);
    EXPECT_EQ(list.m_wndList.GetCurSel(), 1);
    // Only the removal message was sent before, so the song is still in the map and can be chosen.
    // It is new to the list and goes to the end, at row 2.
    add("one");
    ASSERT_EQ(list.m_wndList.GetCount(), 3);
    EXPECT_EQ(list.m_wndList.GetCurSel(), 2);
    list.OnOK();
    EXPECT_EQ(list.m_result,
              (std::vector<std::string>{"MUSIC\\theme.mid", "USER\\two.mid", "USER\\one.mid"}));
    EXPECT_EQ(MidiListSelection(), 2);
    list.DestroyWindow();
}

} // namespace
