// The text, message and media pages: texts loaded and stored, the media
// paths with their names and buttons, the media chooser and the picture
// preview, and the map name stored as a path in the maps folder.
#include "AEPageFixture.h"
#include "MediaFixtures.h"
#include "compat/mfc/Providers.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/dialogs/AETextPages.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/dialogs/MediaImport.h"
#include "mapeditor/model/Actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace mfc;
namespace fs = std::filesystem;

namespace {

// Both slashes count as separators and only the last extension goes: "USER\v1.2.wav" gives "v1.2",
// so a dot inside the name survives.
TEST(AEPaths, NamesAndMapPaths) {
    const std::pair<const char*, const char*> names[] = {
        {"USER\\castle.bmp", "castle"},
        {"MAPS\\Two Rivers.wmp", "Two Rivers"},
        {"a/b/c.mid", "c"},
        {"plain", "plain"},
        {"", ""},
        {"USER\\v1.2.wav", "v1.2"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(AEPathName(path), name) << path;
    // The .wmp ending is taken off in either letter case before it is added again, so "Hills.WMP"
    // does not end up with two. The ".2" of "v1.2" is no such ending and stays. An empty name
    // gives an empty path instead of a bare "MAPS\.wmp", which is how clearing the name field
    // clears the node's map.
    const std::pair<const char*, const char*> maps[] = {
        {"Castle", "MAPS\\Castle.wmp"},
        {"", ""},
        {"C:\\games\\other\\Hills.WMP", "MAPS\\Hills.wmp"},
        {"sub/Coast.wmp", "MAPS\\Coast.wmp"},
        {"v1.2", "MAPS\\v1.2.wmp"},
    };
    for (const auto& [name, path] : maps)
        EXPECT_EQ(AEMapPath(name), path) << name;
}

// The MediaPlayback() switches live outside the fixture and decide which buttons the media pages
// enable, so they are reset on both sides of a test; a value left by one test would otherwise
// reach the next.
class AETextPages : public CAEPageTest {
protected:
    void SetUp() override {
        CAEPageTest::SetUp();
        MediaPlayback() = TMediaPlayback();
    }
    void TearDown() override {
        MediaPlayback() = TMediaPlayback();
        CAEPageTest::TearDown();
    }
    // Puts a disk file into the map as USER\ + `fileName`.
    void Import(const std::string& fileName, const std::string& bytes) {
        const fs::path disk = temp.Path() / fileName;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the copy below reads them.
        std::ofstream(disk, std::ios::binary) << bytes;
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on without the file and fails at its own checks.
        ASSERT_TRUE(FlushDocumentMap(doc));
        ASSERT_TRUE(CopyMediaIntoMap(disk.string(), fileName, false, error)) << error;
        ASSERT_TRUE(FlushDocumentMap(doc));
    }
    // Answers the media chooser that the next action opens with `name`.
    static void ChooseInChooser(const std::string& name) {
        // A modal dialog blocks the call that opens it, so the answer has to be queued before the
        // button is pressed; the zero timer then fires inside the chooser's own event loop. The
        // name is captured by value because the lambda runs after this function has returned.
        QTimer::singleShot(0, [name] {
            auto* chooser =
                dynamic_cast<CSelectMediaDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_NE(chooser, nullptr);
            // The list shows names without folder and extension: "tower" picks USER\tower.bmp.
            // Starting at -1 searches from the first entry.
            chooser->m_wndList.SetCurSel(chooser->m_wndList.FindStringExact(-1, name.c_str()));
            chooser->OnSelect();
        });
    }
};

TEST_F(AETextPages, TextPagesLoadAndStoreTheirField) {
    struct TCase {
        const char* what;
        std::function<std::unique_ptr<CAEPropertyPage>()> page;
        int kind;
        int editId;
        // Returns a reference into the node, so one function serves both to set the field up and
        // to check what the page stored.
        std::function<std::string&(CAEObj&)> field;
    };
    // The return type has to be spelled out: a plain lambda would return a copy of the string, and
    // the writes through `field` would not reach the node.
    const auto text = [](CAEObj& n) -> std::string& { return *n.GetText(); };
    // The kind must create the class that the case's `field` casts to, since static_cast does not
    // check it. Kinds 14 and 15 appear twice because they have a text of their own besides the one
    // GetText gives.
    const TCase cases[] = {
        {"quest text", [] { return std::make_unique<CAETextPage>(); }, 0, IDC_AE_TEXT, text},
        {"story text", [] { return std::make_unique<CAETextPage>(); }, 14, IDC_AE_TEXT, text},
        {"message text", [] { return std::make_unique<CAETextPage>(); }, 15, IDC_AE_TEXT, text},
        {"message title", [] { return std::make_unique<CAEShowMessageTitlePage>(); }, 15,
         IDC_AE_MESSAGE_TITLE,
         [](CAEObj& n) -> std::string& { return static_cast<CAShowMessage&>(n).title; }},
        {"story screen", [] { return std::make_unique<CAEShowStoryScreenPage>(); }, 14, IDC_AE_STORY_TEXT,
         [](CAEObj& n) -> std::string& { return static_cast<CAShowStoryScreen&>(n).text5; }},
        {"chat", [] { return std::make_unique<CAEChatMessagePage>(); }, 13, IDC_AE_CHAT_TEXT,
         [](CAEObj& n) -> std::string& { return static_cast<CASendChatMesssage&>(n).text; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CAEPropertyPage> page = c.page();
        const std::unique_ptr<CAEObj> node(CAction::Create(c.kind));
        // Set before Show, because activating the page is what loads the node's text into the edit
        // box.
        c.field(*node) = "The gates open at dawn.";
        // The case before this one ended with a modified document.
        doc.SetModifiedFlag(false);
        Show(node.get(), {page.get()});
        EXPECT_EQ(Text(*page, c.editId), "The gates open at dawn.");
        // Leaving the box with the same text still runs the save; the document stays unmodified
        // because the node is the same afterwards.
        Type(*page, c.editId, "The gates open at dawn.");
        EXPECT_FALSE(doc.IsModified());
        Type(*page, c.editId, "Hold the bridge.");
        EXPECT_EQ(c.field(*node), "Hold the bridge.");
        EXPECT_TRUE(doc.IsModified());
        // Takes the page off the sheet while page and node still exist; both are destroyed at the
        // end of this pass.
        sheet->RemoveAllPages();
    }
}

TEST_F(AETextPages, StoryScreenFlag) {
    CAShowStoryScreen story;
    CAEShowStoryScreenPage page;
    Show(&story, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_STORY_FLAG), 0);
    Click(page, IDC_AE_STORY_FLAG, 1);
    EXPECT_EQ(story.flag, 1);
}

TEST_F(AETextPages, AnEditLeftByATabClickIsKept) {
    CAShowMessage message;
    CAEShowMessageTitlePage title;
    CAETextPage text;
    Show(&message, {&title, &text});
    // Unlike Type, this sends no EN_KILLFOCUS, so the title can reach the node only through the
    // save done on leaving the page.
    title.SetDlgItemText(IDC_AE_MESSAGE_TITLE, "News");
    Activate(&text);
    EXPECT_EQ(message.title, "News");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AETextPages, ImagePageShowsTheNameAndChoosesClearsAndViews) {
    Import("tower.bmp", BitmapBytes(16));
    CAAddQuest quest;
    // The map holds tower.bmp but no gate.bmp. View is enabled all the same: the buttons depend on
    // the path being set, not on the picture being there.
    quest.image = "USER\\gate.bmp";
    CAEImagePage page;
    Show(&quest, {&page});
    EXPECT_EQ(Text(page, IDC_AE_IMAGE_NAME), "gate");
    EXPECT_TRUE(Enabled(page, IDC_AE_VIEW));
    EXPECT_TRUE(Enabled(page, IDC_AE_CLEAR));

    // A picture that does not load shows nothing.
    bool shown = false;
    // Closes a dialog that should not have opened, so that a failure shows in `shown` instead of
    // blocking the test.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            static_cast<CDialog*>(CWnd::FromWidget(modal))->EndDialog(IDCANCEL);
        }
    });
    Press(page, IDC_AE_VIEW);
    // With no dialog opened the timer is still pending. It must run here, or it would fire in the
    // chooser opened next and cancel that.
    QApplication::processEvents();
    EXPECT_FALSE(shown);

    ChooseInChooser("tower");
    Press(page, IDC_AE_BROWSE);
    EXPECT_EQ(quest.image, "USER\\tower.bmp");
    EXPECT_EQ(Text(page, IDC_AE_IMAGE_NAME), "tower");
    EXPECT_TRUE(doc.IsModified());

    // The map's picture shows in the preview.
    QTimer::singleShot(0, [&shown] {
        auto* preview = dynamic_cast<CImagePreviewDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(preview, nullptr);
        // `shown` is still false from the first try, so it turns true only if the preview holds a
        // picture with a width.
        shown = preview->GetStoredWidth() > 0;
        preview->EndDialog(IDOK);
    });
    // Returns only once the timer has closed the preview, so `shown` can be read right after.
    Press(page, IDC_AE_VIEW);
    EXPECT_TRUE(shown);

    Press(page, IDC_AE_CLEAR);
    EXPECT_EQ(quest.image, "");
    EXPECT_EQ(Text(page, IDC_AE_IMAGE_NAME), "");
    EXPECT_FALSE(Enabled(page, IDC_AE_VIEW));
    EXPECT_FALSE(Enabled(page, IDC_AE_CLEAR));
}

TEST_F(AETextPages, SoundAndMidiButtonsFollowThePathAndTheOutput) {
    struct TCase {
        const char* what;
        std::function<std::unique_ptr<CAEPlayedMediaPage>()> page;
        std::function<std::string&(CAShowStoryScreen&)> field;
        int nameId;
        // `off` and `on` exchange the first two switches. A page that followed the other medium's
        // switch would have its buttons enabled and disabled the wrong way round and fail.
        TMediaPlayback off;
        TMediaPlayback on;
    };
    const TCase cases[] = {
        {"sound",
         [] { return std::make_unique<CAESoundPage>(); },
         [](CAShowStoryScreen& n) -> std::string& { return n.sound; },
         IDC_AE_SOUND_NAME,
         {false, true, true},
         {true, false, true}},
        {"midi",
         [] { return std::make_unique<CAEMidiPage>(); },
         [](CAShowStoryScreen& n) -> std::string& { return n.midi; },
         IDC_AE_MIDI_NAME,
         {true, false, true},
         {false, true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CAEPlayedMediaPage> page = c.page();
        CAShowStoryScreen story;
        // The midi case uses the same .wav path: the name shown, "horn", comes from the path
        // alone, and the file is not in the map.
        c.field(story) = "USER\\horn.wav";
        MediaPlayback() = c.off;
        Show(&story, {page.get()});
        EXPECT_EQ(Text(*page, c.nameId), "horn");
        // Output off: clear only.
        EXPECT_TRUE(Enabled(*page, IDC_AE_CLEAR));
        EXPECT_FALSE(Enabled(*page, IDC_AE_PLAY));
        EXPECT_FALSE(Enabled(*page, IDC_AE_STOP));
        MediaPlayback() = c.on;
        // The page is asked to read the switches again, as changing them does not go through the
        // page.
        page->UpdateButtons();
        EXPECT_TRUE(Enabled(*page, IDC_AE_PLAY));
        EXPECT_TRUE(Enabled(*page, IDC_AE_STOP));
        // Playing a file that does not load is harmless; so is stopping.
        Press(*page, IDC_AE_PLAY);
        Press(*page, IDC_AE_STOP);
        Press(*page, IDC_AE_CLEAR);
        EXPECT_EQ(c.field(story), "");
        EXPECT_EQ(Text(*page, c.nameId), "");
        // Output is still on here, so Play and Stop need both the output and a path.
        for (const int id : {IDC_AE_CLEAR, IDC_AE_PLAY, IDC_AE_STOP})
            EXPECT_FALSE(Enabled(*page, id)) << id;
        sheet->RemoveAllPages();
    }
}

TEST_F(AETextPages, SoundPageChoosesASoundOfTheMap) {
    Import("horn.wav", WaveBytes(22050, 1, 16, 100));
    // Set before Show, so the page loads with sound output on.
    MediaPlayback() = TMediaPlayback{true, false, true};
    CAShowStoryScreen story;
    CAESoundPage page;
    Show(&story, {&page});
    EXPECT_FALSE(Enabled(page, IDC_AE_CLEAR));
    ChooseInChooser("horn");
    Press(page, IDC_AE_BROWSE);
    EXPECT_EQ(story.sound, "USER\\horn.wav");
    // No UpdateButtons call is needed here: choosing a sound refreshes the buttons itself.
    EXPECT_TRUE(Enabled(page, IDC_AE_PLAY));
    EXPECT_TRUE(Enabled(page, IDC_AE_CLEAR));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AETextPages, MapNameIsStoredInTheMapsFolder) {
    CAPlayerWin win;
    win.mapName = "MAPS\\Second.wmp";
    CAEMapNamePage page;
    Show(&win, {&page});
    EXPECT_EQ(Text(page, IDC_AE_MAP_NAME), "Second");

    Type(page, IDC_AE_MAP_NAME, "Third");
    EXPECT_EQ(win.mapName, "MAPS\\Third.wmp");
    Type(page, IDC_AE_MAP_NAME, "");
    EXPECT_EQ(win.mapName, "");

    // A map chosen anywhere is stored by its name in the maps folder.
    CScriptedFileDialogs files;
    // One answer is scripted for two presses of Browse; the second finds none left and counts as
    // cancelled.
    files.Answer("/home/maker/elsewhere/Fourth.wmp");
    Press(page, IDC_AE_BROWSE);
    EXPECT_EQ(Text(page, IDC_AE_MAP_NAME), "Fourth");
    EXPECT_EQ(win.mapName, "MAPS\\Fourth.wmp");
    // Checked before the first request is indexed below.
    ASSERT_EQ(files.m_requests.size(), 1u);
    const TFileDialogRequest& request = files.m_requests[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.defaultExtension, ".wmp");
    EXPECT_EQ(request.title, *AfxGetResourceBundle().FindString(IDS_AE_CHOOSE_MAP));
    EXPECT_TRUE(request.flags & OFN_FILEMUSTEXIST);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].second, "*.wmp");

    // A cancelled choice changes nothing.
    Press(page, IDC_AE_BROWSE);
    EXPECT_EQ(win.mapName, "MAPS\\Fourth.wmp");
}

} // namespace
