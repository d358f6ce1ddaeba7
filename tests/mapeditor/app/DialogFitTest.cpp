// Every dialog and property sheet of the map editor, opened through the
// program's own commands on a screen of 1,024 x 768 pixels: each fits the
// screen, its OK, Cancel and Close buttons lie inside it, and every text
// field shows the whole text it holds, on every page.
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/dialogs/ConversationsDlg.h"
#include "mapeditor/dialogs/CustomSoundsDlg.h"
#include "mapeditor/dialogs/KingdomsDlg.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/Selection.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfc;

namespace {

// Room a window manager's title bar takes above a window.
constexpr int kTitleBar = 32;

bool IsEndButton(const QAbstractButton* button) {
    const QString text = button->text().remove('&');
    return text == "OK" || text == "Cancel" || text == "Close";
}

// Every shown one-line text field of the window (edits, and the text parts
// of spin and combo boxes) is wide enough for the whole text it holds: a
// field that shows "ngdom 1" for "Kingdom 1" fails.
void ExpectTextsShown(QWidget* window, const std::string& what) {
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(window) || edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        // A line edit keeps two pixels free on each side of its text.
        const int room = contents.width() - 4;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        EXPECT_LE(needed, room) << what << ": the field of \"" << edit->text().toStdString() << "\" is "
                                << room << " pixels wide, its text " << needed;
    }
}

// The window fits the screen with its title bar, every shown OK, Cancel
// and Close button lies inside the screen (at least one is there), and its
// text fields show their texts whole.
void ExpectFits(QWidget* window, const std::string& what) {
    ASSERT_NE(window, nullptr) << what;
    QApplication::processEvents();
    if (window->layout() != nullptr)
        window->layout()->activate();
    const QRect screen = window->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768)) << "the test's screen";
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), screen.width()) << what;
    EXPECT_LE(least.height() + kTitleBar, screen.height()) << what;
    const QRect frame = window->frameGeometry();
    EXPECT_LE(frame.width(), screen.width()) << what;
    EXPECT_LE(frame.height() + kTitleBar, screen.height())
        << what << ": " << frame.height() << " pixels high";
    int buttons = 0;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || !IsEndButton(button))
            continue;
        ++buttons;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screen.contains(at)) << what << ": " << button->text().toStdString() << " at " << at.x()
                                         << ", " << at.y() << " of " << at.width() << " x " << at.height();
    }
    EXPECT_GT(buttons, 0) << what << " shows no OK, Cancel or Close button";
    ExpectTextsShown(window, what);
}

// Checks the window on each page of each tab strip it shows (property
// sheets, embedded sheets).
void ExpectFitsOnEveryTab(QWidget* window, const std::string& what) {
    ExpectFits(window, what);
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ExpectFits(window, what + ", page " + tabs->tabText(i).toStdString());
        }
        tabs->setCurrentIndex(shown);
    }
}

// Runs `act` once a modal window of class T is up; when none comes, the
// modal window that is up is closed so that the test goes on.
template <class T> void WhenModal(std::function<void(T&)> act, int triesLeft = 200) {
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [act, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* window = dynamic_cast<T*>(CWnd::FromWidget(modal))) {
            act(*window);
            return;
        }
        if (triesLeft > 0) {
            WhenModal<T>(act, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "no such window is shown";
        if (modal != nullptr)
            modal->close();
    });
}

void Cancel(CWnd& window) {
    window.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void Click(const CWnd& dialog, int id) {
    CWnd* control = dialog.GetDlgItem(id);
    auto* button = control != nullptr ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr;
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

CVisualObj* Place(CQuorEditDoc& doc, WORD classId, int x, int y) {
    tagObjCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, 1, 1, 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    CVisualObj* obj = CreateMapObject(rec, FindObjectDef(classId, 1));
    if (obj != nullptr && !doc.AddObject(obj)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

class DialogFit : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
        g_bNoMapFileVersion = 0;
        ResetEditState();
        app.SetCommandLine({"-nologo"});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        doc = app.GetDocument();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(doc, nullptr);
        AfxPumpPendingMessages();
    }
    void TearDown() override {
        if (doc != nullptr)
            doc->SetModifiedFlag(false);
        if (CMainFrame* f = app.GetMainFrame())
            f->SendMessage(WM_CLOSE);
        app.ExitInstance();
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    // Runs the command, checks the modal window it shows on every page and
    // cancels it.
    void ExpectModalFits(UINT command, const std::string& what) {
        bool shown = false;
        WhenModal<CWnd>([&](CWnd& window) {
            shown = true;
            ExpectFitsOnEveryTab(window.GetWidget(), what);
            Cancel(window);
        });
        frame->SendCommand(command);
        EXPECT_TRUE(shown) << what;
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
    CQuorEditApp app;
    CMainFrame* frame = nullptr;
    CQuorEditDoc* doc = nullptr;
};

// The new-map dialog with each of its panels, and the random map's kingdoms.
TEST_F(DialogFit, NewMapDialogs) {
    bool shown = false;
    WhenModal<CWnd>([&](CWnd& dialog) {
        shown = true;
        ExpectFits(dialog.GetWidget(), "new map, empty");
        Click(dialog, 1219);
        ExpectFits(dialog.GetWidget(), "new map, random");
        bool kingdoms = false;
        WhenModal<CWnd>([&](CWnd& setup) {
            kingdoms = true;
            ExpectFits(setup.GetWidget(), "kingdoms of the random map");
            Cancel(setup);
        });
        // The kingdoms button sits on the random panel.
        CWnd* button = nullptr;
        for (QAbstractButton* b : dialog.GetWidget()->findChildren<QAbstractButton*>())
            if (CWnd* wnd = CWnd::FromWidget(b); wnd != nullptr && wnd->GetDlgCtrlID() == 1581)
                button = wnd;
        ASSERT_NE(button, nullptr);
        qobject_cast<QAbstractButton*>(button->GetWidget())->click();
        EXPECT_TRUE(kingdoms);
        Cancel(dialog);
    });
    frame->SendCommand(ID_FILE_NEW);
    EXPECT_TRUE(shown);
}

// The map's own dialogs of the Map and Help menus.
TEST_F(DialogFit, MapDialogs) {
    ExpectModalFits(ID_MAP_PROPERTIES, "map properties");
    ExpectModalFits(ID_MAP_IMAGES, "images of the map");
    ExpectModalFits(ID_MAP_SOUNDS, "sounds of the map");
    ExpectModalFits(ID_MAP_MIDIS, "MIDI songs of the map");
    ExpectModalFits(ID_MAP_SONGS, "music list");
    ExpectModalFits(ID_APP_ABOUT, "about");
}

// The kingdoms dialog on each of its five pages.
TEST_F(DialogFit, KingdomsDialog) {
    bool shown = false;
    WhenModal<CKingdomsDlg>([&](CKingdomsDlg& dialog) {
        shown = true;
        for (int page = 0; page < KPAGE_COUNT; ++page) {
            dialog.ShowPage(page);
            ExpectFits(dialog.GetWidget(), "kingdoms, page " + std::to_string(page));
        }
        Cancel(dialog);
    });
    frame->SendCommand(ID_KINGDOMS);
    EXPECT_TRUE(shown);
}

// The rules dialog with an action or event of every kind shown, on each
// page of its sheet, and the chooser of a new node.
TEST_F(DialogFit, RulesDialogWithEveryKind) {
    for (int kind = 0; kind < kActionKindCount; ++kind) {
        std::unique_ptr<CAEObj> action(CAction::Create(kind));
        ASSERT_NE(action, nullptr) << kind;
        action->name = "A" + std::to_string(kind);
        doc->Scenario().actions.push_back(std::move(action));
    }
    for (int kind = kFirstEventKind; kind <= kLastEventKind; ++kind) {
        std::unique_ptr<CAEObj> event(CEvent::Create(kind));
        ASSERT_NE(event, nullptr) << kind;
        event->name = "E" + std::to_string(kind);
        doc->Scenario().events.push_back(std::move(event));
    }
    frame->SendCommand(ID_RULES);
    AfxPumpPendingMessages();
    CRulesDlg* rules = frame->GetRulesDlg();
    ASSERT_NE(rules, nullptr);
    for (const int radio : {1376, 1377}) {
        Click(*rules, radio);
        AfxPumpPendingMessages();
        auto* nodes = qobject_cast<QListWidget*>(rules->GetDlgItem(1181)->GetWidget());
        ASSERT_NE(nodes, nullptr);
        ASSERT_GT(nodes->count(), 0);
        for (int row = 0; row < nodes->count(); ++row) {
            nodes->setCurrentRow(row);
            AfxPumpPendingMessages();
            ExpectFitsOnEveryTab(rules->GetWidget(), "rules, " + nodes->item(row)->text().toStdString());
        }
    }
    bool chooser = false;
    WhenModal<CWnd>([&](CWnd& dialog) {
        chooser = true;
        ExpectFits(dialog.GetWidget(), "new event");
        Cancel(dialog);
    });
    Click(*rules, 1379);
    EXPECT_TRUE(chooser);
    rules->OnCancel();
    AfxPumpPendingMessages();
}

// The conversations and custom sounds dialogs with an entry to edit, and
// the object list window.
TEST_F(DialogFit, ModelessEditors) {
    auto talk = std::make_unique<CConversation>("Talk");
    talk->phrases.push_back(std::make_unique<CPhrase>("Hello"));
    doc->Scenario().conversations.push_back(std::move(talk));
    frame->SendCommand(ID_CONVERSATIONS_DIALOG);
    AfxPumpPendingMessages();
    CWnd* conversations = GetOpenConversationsDlg();
    ASSERT_NE(conversations, nullptr);
    auto* phrases = qobject_cast<QListWidget*>(conversations->GetDlgItem(1488)->GetWidget());
    ASSERT_NE(phrases, nullptr);
    ASSERT_EQ(phrases->count(), 1);
    phrases->setCurrentRow(0);
    AfxPumpPendingMessages();
    ExpectFitsOnEveryTab(conversations->GetWidget(), "conversations");
    Cancel(*conversations);
    AfxPumpPendingMessages();

    frame->SendCommand(ID_CUSTOM_SOUNDS_DIALOG);
    AfxPumpPendingMessages();
    CWnd* sounds = GetOpenCustomSoundsDlg();
    ASSERT_NE(sounds, nullptr);
    Click(*sounds, 1460);
    AfxPumpPendingMessages();
    ExpectFitsOnEveryTab(sounds->GetWidget(), "custom sounds");
    Cancel(*sounds);
    AfxPumpPendingMessages();

    frame->SendCommand(ID_VIEW_OBJECT_LIST);
    AfxPumpPendingMessages();
    ASSERT_NE(frame->m_pObjectList, nullptr);
    ExpectFits(frame->m_pObjectList->GetWidget(), "object list");
}

// The object properties sheet over each kind of placed object.
TEST_F(DialogFit, ObjectPropertiesOfEveryKind) {
    struct TKind {
        WORD classId;
        const char* what;
    };
    const TKind kinds[] = {{3, "unit"},    {45, "building"},    {44, "castle"}, {76, "gold"},
                           {83, "ruin"},   {104, "magic item"}, {80, "item"},   {63, "wall"},
                           {64, "bridge"}, {67, "gate"}};
    int x = 4;
    for (const TKind& kind : kinds) {
        if (FindObjectDef(kind.classId, 1) == nullptr)
            continue;
        CVisualObj* obj = Place(*doc, kind.classId, x, 20);
        x += 10;
        if (obj == nullptr)
            continue;
        CQuorEditView& view = frame->m_wndView;
        view.selection->ClearAll();
        obj->Select();
        view.selection->selected.push_back(obj);
        ExpectModalFits(ID_OBJECT_PROPERTIES, std::string("properties of a ") + kind.what);
    }
}

} // namespace
