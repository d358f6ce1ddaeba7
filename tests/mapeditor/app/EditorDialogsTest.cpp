// The map editor's new-map dialog, the random map's kingdoms, the map
// properties sheet and the name dialogs, used as a person uses them: through
// the program's commands on Qt's offscreen platform, with the editors'
// resources and the starter content.
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/PropertySheet.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/SettingsStore.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/dialogs/MapPropertiesDlg.h"
#include "mapeditor/dialogs/NameDlg.h"
#include "mapeditor/dialogs/NewMapDlg.h"
#include "mapeditor/dialogs/ObjectPropertiesDlg.h"
#include "mapeditor/app/ObjectListWnd.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/Units.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/Selection.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace mfc;

namespace {

// The shown top-level window whose window object is a T; null when none is.
template <class T> T* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto* wnd = dynamic_cast<T*>(CWnd::FromWidget(w)))
                return wnd;
    return nullptr;
}

template <class T> T* Control(const CWnd* dialog, int id) {
    CWnd* control = dialog->GetDlgItem(id);
    return control != nullptr ? qobject_cast<T*>(control->GetWidget()) : nullptr;
}

// Chooses the entry as the user does, telling the dialog.
void Choose(QComboBox* box, int index) {
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void Click(const CWnd* dialog, int id) {
    auto* button = Control<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// The sheet's own OK button.
void SheetOK(CPropertySheet& sheet) {
    for (QPushButton* b : sheet.GetWidget()->findChildren<QPushButton*>())
        if (b->text() == "OK") {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "the sheet has no OK button";
}

void Type(QLineEdit* edit, const char* text) {
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void LoseFocus(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
}

// Runs `act` once the modal window of class T is up (looking again for a
// while when it is not up yet); when none comes, the modal window that is
// up ends with Cancel so that the test goes on.
template <class T> void WhenShown(std::function<void(T&)> act, int triesLeft = 200) {
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [act, triesLeft] {
        T* window = Shown<T>();
        if (window != nullptr) {
            act(*window);
            return;
        }
        if (triesLeft > 0) {
            WhenShown<T>(act, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "no such window is shown";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

class EditorDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
    }
    void TearDown() override {
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    void Start(CQuorEditApp& app, std::vector<std::string> args = {"-nologo"}) {
        app.SetCommandLine(args);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.GetDocument(), nullptr);
        ASSERT_NE(app.GetMainFrame(), nullptr);
    }
    static void Close(CQuorEditApp& app) {
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->SendMessage(WM_CLOSE);
        app.ExitInstance();
        // The program's end asked the event loop to stop; the next test's
        // dialogs run event loops of their own, so the request goes unheard.
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    }
    std::string StarterCopy(const std::string& name) {
        const fs::path to = temp.Path() / "maps" / (name + ".wmp");
        fs::create_directories(to.parent_path());
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "MAPS/" + name + ".wmp", to);
        return to.string();
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
};

// ---- New map ----

// File New shows the dialog over the stored settings; the random panel's
// size limits its kingdoms and types, the kingdoms dialog checks their
// number and shows each kingdom's colour, and OK makes the random map of
// what was chosen and remembers the choice for the next run.
TEST_F(EditorDialogs, NewRandomMapFromTheDialog) {
    {
        CQuorEditApp app;
        Start(app);
        CQuorEditDoc* doc = app.GetDocument();
        const TKingdomColourTable colours = app.m_playerColours;
        bool shown = false;
        WhenShown<CNewMapDlg>([&](CNewMapDlg& dialog) {
            shown = true;
            EXPECT_TRUE(dialog.emptyMap.IsWindowVisible());
            EXPECT_FALSE(dialog.randomMap.IsWindowVisible());
            Click(&dialog, 1219);
            EXPECT_FALSE(dialog.emptyMap.IsWindowVisible());
            EXPECT_TRUE(dialog.randomMap.IsWindowVisible());
            CRandomMapDlg& random = dialog.randomMap;
            auto* sizes = Control<QComboBox>(&random, 1001);
            auto* types = Control<QComboBox>(&random, 1197);
            auto* kingdoms = Control<QSpinBox>(&random, 1217);
            ASSERT_NE(kingdoms, nullptr);
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(sizes->count(), 7);
            EXPECT_EQ(sizes->currentText(), "Huge (256 x 256)");
            EXPECT_EQ(types->count(), 6);
            Choose(sizes, 0); // 64 tiles
            EXPECT_EQ(types->count(), 3);
            EXPECT_EQ(types->currentIndex(), 0);
            EXPECT_EQ(kingdoms->maximum(), 4);
            EXPECT_EQ(kingdoms->value(), 2);
            QTest::keyClick(kingdoms, Qt::Key_Up);
            EXPECT_EQ(kingdoms->value(), 3);
            for (int k = 0; k < kNewMapKingdoms; ++k)
                EXPECT_EQ(dialog.randomModel.kingdomSetup[k].takesPart, k < 3) << k;

            WhenShown<CRndMapKingdomsDlg>([&](CRndMapKingdomsDlg& setup) {
                EXPECT_EQ(setup.model.required, 3u);
                // Race 0 reads as chosen at random.
                auto* race1 = Control<QComboBox>(&setup, 1247);
                ASSERT_NE(race1, nullptr);
                EXPECT_EQ(race1->currentIndex(), 0);
                EXPECT_EQ(race1->currentText(), "Random");
                // The swatches show the kingdoms' colours, red in the low byte.
                for (int k = 0; k < kNewMapKingdoms; ++k) {
                    const auto& entry = colours[std::size_t(k + 1)];
                    EXPECT_EQ(setup.m_swatches[std::size_t(k)].GetBkColor(),
                              RGB(entry[2], entry[1], entry[0]))
                        << k;
                }
                // Four taking part where three were chosen: refused.
                Click(&setup, 1261);
                Click(&setup, IDOK);
                ASSERT_EQ(boxes.m_shown.size(), 1u);
                EXPECT_EQ(boxes.m_shown[0].text, EditorString(10037));
                ASSERT_EQ(Shown<CRndMapKingdomsDlg>(), &setup);
                // Two: refused too.
                Click(&setup, 1261);
                Click(&setup, 1256);
                Click(&setup, IDOK);
                ASSERT_EQ(boxes.m_shown.size(), 2u);
                EXPECT_EQ(boxes.m_shown[1].text, EditorString(10036));
                ASSERT_EQ(Shown<CRndMapKingdomsDlg>(), &setup);
                // Kingdoms 1, 2 and 4 with a name and a civilisation.
                Click(&setup, 1261);
                Type(Control<QLineEdit>(&setup, 1254), "North");
                Type(Control<QLineEdit>(&setup, 1010), "Queen Ada");
                Choose(race1, 2);
                Click(&setup, IDOK);
            });
            Click(&random, 1581);
            EXPECT_TRUE(dialog.randomModel.kingdomSetup[3].takesPart);
            EXPECT_FALSE(dialog.randomModel.kingdomSetup[2].takesPart);
            Click(&dialog, IDOK);
        });
        app.GetMainFrame()->SendCommand(ID_FILE_NEW);
        EXPECT_TRUE(shown);
        EXPECT_EQ(doc->GetMapSize(), 64);
        EXPECT_TRUE(doc->IsModified()) << "a random map is new work";
        EXPECT_EQ(doc->GetKingdomName(1), "North");
        EXPECT_EQ(doc->GetRulerName(1), "Queen Ada");
        EXPECT_EQ(doc->KingdomRecord(1)[KREC_CIVILISATION], 2);
        const int takesPart[] = {1, 1, 0, 1, 0, 0, 0, 0};
        for (int k = 1; k <= kKingdoms; ++k)
            EXPECT_EQ(doc->KingdomRecord(k)[KREC_TAKES_PART], takesPart[k - 1]) << k;
        const TNewMapSettings& s = GetNewMapSettings();
        EXPECT_EQ(s.mode, 1);
        EXPECT_EQ(s.rndSize, 64);
        EXPECT_EQ(s.rndPlayers, 3);
        EXPECT_EQ(s.rndType, 0);
        // Closing asks about the unsaved random map; No drops it.
        boxes.Answer(IDNO);
        Close(app);
    }
    CSettingsStore settings(CSettingsStore::PathFor("Brennick\\Quor", "QuorEdit"));
    settings.Load();
    EXPECT_EQ(settings.GetInt("Settings", "NewRndMapSize", 0), 64);
    EXPECT_EQ(settings.GetInt("Settings", "NewRndMapPlayers", 0), 3);
}

// The panels keep what was entered while the other shows; Cancel changes
// neither the stored settings nor the map; an empty map chosen with OK is
// made from the panel's values and remembered.
TEST_F(EditorDialogs, NewEmptyMapAndCancel) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    const TNewMapSettings before = GetNewMapSettings();
    const std::string temporary = CQuorEditDoc::GetTempMapPath();
    WhenShown<CNewMapDlg>([&](CNewMapDlg& dialog) {
        Click(&dialog.emptyMap, 1202);
        Choose(Control<QComboBox>(&dialog.emptyMap, 1001), 1);
        Click(&dialog, 1219);
        Click(&dialog.randomMap, 1207);
        Click(&dialog, 1218);
        EXPECT_TRUE(Control<QCheckBox>(&dialog.emptyMap, 1202)->isChecked());
        EXPECT_EQ(Control<QComboBox>(&dialog.emptyMap, 1001)->currentIndex(), 1);
        Click(&dialog, 1219);
        EXPECT_TRUE(Control<QCheckBox>(&dialog.randomMap, 1207)->isChecked());
        QTest::keyClick(dialog.GetWidget(), Qt::Key_Escape);
    });
    app.GetMainFrame()->SendCommand(ID_FILE_NEW);
    const TNewMapSettings& after = GetNewMapSettings();
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.emptySize, before.emptySize);
    EXPECT_EQ(after.emptyPatches, before.emptyPatches);
    EXPECT_EQ(after.rndCliffs, before.rndCliffs);
    EXPECT_EQ(CQuorEditDoc::GetTempMapPath(), temporary) << "the map stays";

    WhenShown<CNewMapDlg>([&](CNewMapDlg& dialog) {
        EXPECT_EQ(Control<QRadioButton>(&dialog, 1218)->isChecked(), true);
        auto* starts = Control<QComboBox>(&dialog.emptyMap, 1002);
        ASSERT_NE(starts, nullptr);
        EXPECT_GT(starts->count(), 0);
        EXPECT_GE(starts->currentIndex(), 0);
        Choose(Control<QComboBox>(&dialog.emptyMap, 1001), 1); // 96 tiles
        Click(&dialog.emptyMap, 1202);
        Click(&dialog, IDOK);
    });
    app.GetMainFrame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(doc->GetMapSize(), 96);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(GetNewMapSettings().mode, 0);
    EXPECT_EQ(GetNewMapSettings().emptySize, 96);
    EXPECT_EQ(GetNewMapSettings().emptyPatches, 1);
    EXPECT_TRUE(boxes.m_shown.empty());
    Close(app);
}

// ---- Map properties ----

// The sheet shows the map's values; stored options that no list offers are
// kept; each condition shows and keeps its own number; OK copies back and
// marks the map modified, Cancel leaves it as it was.
TEST_F(EditorDialogs, MapPropertiesSheet) {
    CQuorEditApp app;
    Start(app, {"-nologo", StarterCopy("Two Camps")});
    CQuorEditDoc* doc = app.GetDocument();
    doc->m_mapOption = 9;
    doc->m_gameType = 2;
    doc->m_condition = 3;
    doc->m_limit = 300;
    doc->m_value1 = 30;
    doc->m_value2 = 100;
    doc->m_flag78 = 1;
    doc->m_strDescription = "Line one\r\nLine two";
    doc->SetModifiedFlag(false);

    WhenShown<CPropertySheet>([&](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetWidget()->windowTitle(), "Map properties");
        ASSERT_EQ(sheet.GetPageCount(), 3);
        CPropertyPage* general = sheet.GetPage(0);
        EXPECT_EQ(Control<QLineEdit>(general, 1172)->text(), "Two Camps");
        EXPECT_EQ(Control<QLineEdit>(general, 1172)->maxLength(), 63);
        Type(Control<QLineEdit>(general, 1172), "Three Camps");
        Type(Control<QLineEdit>(general, 1239), "Ann");
        ASSERT_TRUE(sheet.SetActivePage(1));
        ASSERT_TRUE(sheet.SetActivePage(2));
        CPropertyPage* page = sheet.GetPage(2);
        auto* option = Control<QComboBox>(page, 1017);
        auto* type = Control<QComboBox>(page, 1503);
        auto* condition = Control<QComboBox>(page, 1504);
        auto* limit = Control<QComboBox>(page, 1506);
        auto* number = Control<QLineEdit>(page, 1513);
        auto* label = Control<QLabel>(page, 1515);
        ASSERT_TRUE(option && type && condition && limit && number && label);
        // Values no list offers show no entry.
        EXPECT_EQ(option->currentIndex(), -1);
        EXPECT_EQ(type->currentIndex(), -1);
        EXPECT_EQ(limit->currentIndex(), -1);
        EXPECT_EQ(limit->itemText(4), "Unlimited");
        // Game type 2 offers the conditions 2, 3 and 4.
        EXPECT_EQ(condition->count(), 3);
        EXPECT_EQ(condition->currentIndex(), 1);
        EXPECT_FALSE(number->isHidden());
        EXPECT_EQ(label->text().toStdString(), EditorString(10085));
        EXPECT_EQ(number->text(), "100");
        // Condition 2 with its own number, kept across a switch to 3 and back.
        Choose(condition, 0);
        EXPECT_EQ(label->text().toStdString(), EditorString(10084));
        EXPECT_EQ(number->text(), "30");
        Type(number, "77");
        LoseFocus(number);
        Choose(condition, 1);
        EXPECT_EQ(number->text(), "100");
        Choose(condition, 0);
        EXPECT_EQ(number->text(), "77");
        Choose(condition, 2);
        EXPECT_TRUE(number->isHidden());
        Choose(condition, 0);
        SheetOK(sheet);
    });
    app.GetMainFrame()->SendCommand(ID_MAP_PROPERTIES);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_strName, "Three Camps");
    EXPECT_EQ(doc->m_strAuthor, "Ann");
    EXPECT_EQ(doc->m_mapOption, 9);
    EXPECT_EQ(doc->m_gameType, 2);
    EXPECT_EQ(doc->m_limit, 300);
    EXPECT_EQ(doc->m_condition, 2);
    EXPECT_EQ(doc->m_value1, 77);
    EXPECT_EQ(doc->m_value2, 100);
    EXPECT_EQ(doc->m_flag78, 1);
    EXPECT_EQ(doc->m_strDescription, "Line one\r\nLine two")
        << "an untouched description keeps its line ends";

    // Another game type resets the condition; Cancel keeps everything.
    doc->SetModifiedFlag(false);
    WhenShown<CPropertySheet>([&](CPropertySheet& sheet) {
        Type(Control<QLineEdit>(sheet.GetPage(0), 1172), "Lost");
        ASSERT_TRUE(sheet.SetActivePage(2));
        CPropertyPage* page = sheet.GetPage(2);
        Choose(Control<QComboBox>(page, 1503), 1);
        auto* condition = Control<QComboBox>(page, 1504);
        EXPECT_EQ(condition->count(), 5);
        EXPECT_EQ(condition->currentIndex(), 0);
        EXPECT_TRUE(Control<QLineEdit>(page, 1513)->isHidden());
        QTest::keyClick(sheet.GetWidget(), Qt::Key_Escape);
    });
    app.GetMainFrame()->SendCommand(ID_MAP_PROPERTIES);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_strName, "Three Camps");
    EXPECT_EQ(doc->m_gameType, 2);
    EXPECT_EQ(doc->m_condition, 2);

    // A chosen game type and limit are stored.
    WhenShown<CPropertySheet>([&](CPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(2));
        CPropertyPage* page = sheet.GetPage(2);
        Choose(Control<QComboBox>(page, 1503), 2);
        Choose(Control<QComboBox>(page, 1504), 1);
        Choose(Control<QComboBox>(page, 1506), 4);
        Choose(Control<QComboBox>(page, 1017), 3);
        SheetOK(sheet);
    });
    app.GetMainFrame()->SendCommand(ID_MAP_PROPERTIES);
    EXPECT_EQ(doc->m_gameType, 3);
    EXPECT_EQ(doc->m_condition, 1);
    EXPECT_EQ(doc->m_limit, 0);
    EXPECT_EQ(doc->m_mapOption, 3);
    EXPECT_TRUE(boxes.m_shown.empty());
    boxes.Answer(IDNO);
    Close(app);
}

// ---- Names ----

TEST_F(EditorDialogs, NameDialogAndNewNodeChooser) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    doc->Scenario().conversations.push_back(std::make_unique<CConversation>("Meeting"));
    std::unique_ptr<CAEObj> opened(CEvent::Create(1000));
    opened->name = "Gate_opened";
    doc->Scenario().events.push_back(std::move(opened));

    // OK waits for a name; a taken name is refused and the dialog stays.
    CNameDlg name(app.GetMainFrame());
    name.document = doc;
    name.mode = NAME_CONVERSATION;
    WhenShown<CNameDlg>([&](CNameDlg& dialog) {
        EXPECT_EQ(dialog.GetWidget()->windowTitle().toStdString(), EditorString(10070));
        auto* ok = Control<QPushButton>(&dialog, IDOK);
        auto* edit = Control<QLineEdit>(&dialog, 1172);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClick(edit, Qt::Key_M);
        EXPECT_TRUE(ok->isEnabled());
        Type(edit, "Meeting");
        Click(&dialog, IDOK);
        ASSERT_EQ(boxes.m_shown.size(), 1u);
        EXPECT_EQ(boxes.m_shown[0].text, EditorString(10067));
        ASSERT_EQ(Shown<CNameDlg>(), &dialog);
        EXPECT_EQ(edit->text(), "Meeting");
        EXPECT_EQ(edit->selectedText(), "Meeting");
        Type(edit, "Parley");
        Click(&dialog, IDOK);
    });
    ASSERT_EQ(name.DoModal(), IDOK);
    EXPECT_EQ(name.name, "Parley");
    EXPECT_EQ(name.initialName, "");

    // The chooser remembers the kind chosen last, per mode.
    CNewNodeDlg first(app.GetMainFrame());
    first.document = doc;
    first.name = "A0001";
    WhenShown<CNewNodeDlg>([&](CNewNodeDlg& dialog) {
        EXPECT_EQ(dialog.GetWidget()->windowTitle(), "New Action");
        auto* kinds = Control<QListWidget>(&dialog, 1181);
        ASSERT_NE(kinds, nullptr);
        EXPECT_EQ(kinds->count(), int(ActionKindTable().size()));
        kinds->setCurrentRow(3);
        Click(&dialog, IDOK);
    });
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.kind, ActionKindTable()[3].kind);
    CNewNodeDlg second(app.GetMainFrame());
    second.document = doc;
    second.name = "Open gate";
    WhenShown<CNewNodeDlg>([&](CNewNodeDlg& dialog) {
        EXPECT_EQ(Control<QListWidget>(&dialog, 1181)->currentRow(), 3);
        Click(&dialog, IDOK);
    });
    ASSERT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(second.kind, ActionKindTable()[3].kind);

    // An event's name is an identifier.
    CNewNodeDlg event(app.GetMainFrame());
    event.document = doc;
    event.actionMode = 0;
    event.name = "Gate opened";
    boxes.m_shown.clear();
    WhenShown<CNewNodeDlg>([&](CNewNodeDlg& dialog) {
        EXPECT_EQ(dialog.GetWidget()->windowTitle(), "New Event");
        EXPECT_EQ(Control<QListWidget>(&dialog, 1181)->count(), int(EventKindTable().size()));
        Click(&dialog, IDOK);
        ASSERT_EQ(boxes.m_shown.size(), 1u);
        EXPECT_EQ(boxes.m_shown[0].text, EditorString(10162));
        Type(Control<QLineEdit>(&dialog, 1172), "Gate_opened");
        Click(&dialog, IDOK);
        ASSERT_EQ(boxes.m_shown.size(), 2u);
        EXPECT_EQ(boxes.m_shown[1].text, EditorString(10129));
        Type(Control<QLineEdit>(&dialog, 1172), "Gate_closed");
        Click(&dialog, IDOK);
    });
    ASSERT_EQ(event.DoModal(), IDOK);
    EXPECT_EQ(event.name, "Gate_closed");
    EXPECT_EQ(event.kind, EventKindTable()[0].kind);
    Close(app);
}

// ---- Object properties and the object list ----

// Places a unit (class 3) or barrack (45) of the owner at the tile.
CVisualObj* PlaceObject(CQuorEditDoc& doc, WORD classId, BYTE owner, int x, int y) {
    tagObjCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, 1, owner, 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    CVisualObj* obj = CreateMapObject(rec, FindObjectDef(classId, 1));
    if (obj != nullptr && !doc.AddObject(obj)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

// Chooses one entry of a list as the user does.
void ChooseRow(QListWidget* list, int row) {
    ASSERT_NE(list, nullptr);
    list->clearSelection();
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void SelectInView(CQuorEditView& view, const std::vector<CVisualObj*>& objects) {
    view.selection->ClearAll();
    for (CVisualObj* obj : objects) {
        obj->Select();
        view.selection->selected.push_back(obj);
    }
}

// Several units: differing values show empty or indeterminate; a number
// that is no whole number in the field's range is refused and the sheet
// stays; OK writes what was given to every unit and keeps the rest.
TEST_F(EditorDialogs, PropertiesOfSeveralUnits) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    CMainFrame* frame = app.GetMainFrame();
    auto* a = dynamic_cast<CUnit*>(PlaceObject(*doc, 3, 1, 5, 5));
    auto* b = dynamic_cast<CUnit*>(PlaceObject(*doc, 3, 2, 8, 8));
    ASSERT_TRUE(a && b);
    a->attack = b->attack = 7;
    a->defence = 3;
    b->defence = 4;
    a->customDefence = 1;
    b->customDefence = 0;
    a->experience = 11;
    b->experience = 12;
    doc->SetModifiedFlag(false);
    SelectInView(frame->m_wndView, {a, b});

    bool shown = false;
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        shown = true;
        EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), EditorString(10131));
        ASSERT_EQ(sheet.GetPageCount(), 2);
        CPropertyPage* general = sheet.GetPage(0);
        EXPECT_EQ(Control<QComboBox>(general, 1112)->currentIndex(), -1);
        EXPECT_FALSE(Control<QLineEdit>(general, 1172)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(general, 1441)->isEnabled());
        ASSERT_TRUE(sheet.SetActivePage(1));
        CPropertyPage* skills = sheet.GetPage(1);
        EXPECT_EQ(Control<QLineEdit>(skills, 1099)->text(), "7");
        EXPECT_EQ(Control<QLineEdit>(skills, 1098)->text(), "");
        auto* ownDefence = Control<QCheckBox>(skills, 1397);
        ASSERT_NE(ownDefence, nullptr);
        EXPECT_EQ(ownDefence->checkState(), Qt::PartiallyChecked);
        EXPECT_FALSE(Control<QLineEdit>(skills, 1098)->isEnabled());
        // Same class and race: the defaults may be used.
        EXPECT_TRUE(Control<QPushButton>(skills, 1441)->isEnabled());
        // A click steps the indeterminate check to cleared; once clicked it
        // is on or off, never indeterminate again.
        Click(skills, 1397);
        EXPECT_EQ(ownDefence->checkState(), Qt::Unchecked);
        EXPECT_FALSE(ownDefence->isTristate());
        Click(skills, 1397);
        EXPECT_EQ(ownDefence->checkState(), Qt::Checked);
        EXPECT_TRUE(Control<QLineEdit>(skills, 1098)->isEnabled());
        Type(Control<QLineEdit>(skills, 1098), "12");
        Type(Control<QLineEdit>(skills, 1099), "70000");
        boxes.m_shown.clear();
        SheetOK(sheet);
        ASSERT_EQ(boxes.m_shown.size(), 1u);
        EXPECT_NE(boxes.m_shown[0].text.find("65535"), std::string::npos);
        EXPECT_TRUE(sheet.GetWidget()->isVisible());
        Type(Control<QLineEdit>(skills, 1099), "abc");
        SheetOK(sheet);
        EXPECT_EQ(boxes.m_shown.size(), 2u);
        Type(Control<QLineEdit>(skills, 1099), "9");
        SheetOK(sheet);
    });
    frame->SendCommand(ID_OBJECT_PROPERTIES);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(doc->IsModified());
    for (const CUnit* u : {a, b}) {
        EXPECT_EQ(u->attack, 9);
        EXPECT_EQ(u->defence, 12);
        EXPECT_EQ(u->customDefence, 1);
    }
    EXPECT_EQ(a->owner, 1);
    EXPECT_EQ(b->owner, 2);
    EXPECT_EQ(a->experience, 11);
    EXPECT_EQ(b->experience, 12);

    // Cancel changes nothing.
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(1));
        Type(Control<QLineEdit>(sheet.GetPage(1), 1099), "1");
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    frame->SendCommand(ID_OBJECT_PROPERTIES);
    EXPECT_EQ(a->attack, 9);
    // The map is left without asking.
    doc->SetModifiedFlag(false);
    Close(app);
}

// One unit through the select tool's double click: its name and its
// owner's name show; an owner change takes the title along; OK keeps the
// default name and the owner's name as empty texts.
// A rubber band over three houses selects them; Object properties on the
// Edit menu opens the sheet for several buildings, a hit point value given
// once goes to all three, and the saved map reads back with it.
TEST_F(EditorDialogs, ObjectPropertiesFromTheEditMenuForThreeBuildingsOfABand) {
    constexpr WORD kHouse = 66;
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditView& view = frame->m_wndView;
    view.GetWidget()->resize(640, 480);
    AfxPumpPendingMessages();
    view.ScrollTo(0, 0, FALSE);
    std::vector<CBuilding*> houses;
    for (int x : {3, 7, 11}) {
        houses.push_back(dynamic_cast<CBuilding*>(PlaceObject(*doc, kHouse, 1, x, 4)));
        ASSERT_NE(houses.back(), nullptr);
        houses.back()->health = WORD(100 + x);
        houses.back()->customHealth = 0;
    }
    CVisualObj* outside = PlaceObject(*doc, kHouse, 1, 3, 11);
    ASSERT_NE(outside, nullptr);

    // The band, dragged with the select tool from above the first house to
    // below the last.
    QWidget* w = view.GetWidget();
    auto mouse = [w](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(2 * 32 + 8, 3 * 32 + 8), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(8 * 32, 5 * 32), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(14 * 32, 7 * 32), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(14 * 32, 7 * 32), Qt::NoButton);
    ASSERT_EQ(view.selection->selected.size(), 3u);
    for (CBuilding* house : houses)
        EXPECT_TRUE(house->IsSelected());

    // The command stands on the Edit menu.
    QAction* command = nullptr;
    for (QAction* menu : frame->GetWidget()->findChild<QMenuBar*>()->actions())
        if (menu->menu() != nullptr && menu->text().remove('&') == "Edit")
            for (QAction* item : menu->menu()->actions())
                if (item->data().toUInt() == ID_OBJECT_PROPERTIES)
                    command = item;
    ASSERT_NE(command, nullptr) << "Object properties is not on the Edit menu";

    bool shown = false;
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        shown = true;
        EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), EditorString(10131));
        ASSERT_EQ(sheet.GetPageCount(), 2);
        ASSERT_TRUE(sheet.SetActivePage(1));
        CPropertyPage* skills = sheet.GetPage(1);
        // The houses' hit points differ: the field is empty until one is given.
        EXPECT_EQ(Control<QLineEdit>(skills, 1072)->text(), "");
        // None has hit points of its own yet: the check is cleared and its
        // field closed until the check is clicked.
        auto* own = Control<QCheckBox>(skills, 1396);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->checkState(), Qt::Unchecked);
        EXPECT_FALSE(Control<QLineEdit>(skills, 1072)->isEnabled());
        Click(skills, 1396);
        EXPECT_EQ(own->checkState(), Qt::Checked);
        EXPECT_TRUE(Control<QLineEdit>(skills, 1072)->isEnabled());
        Type(Control<QLineEdit>(skills, 1072), "250");
        SheetOK(sheet);
    });
    command->trigger();
    ASSERT_TRUE(shown);
    for (CBuilding* house : houses) {
        EXPECT_EQ(house->health, 250);
        EXPECT_EQ(house->customHealth, 1);
    }
    EXPECT_NE(static_cast<CBuilding*>(outside)->health, 250);

    // Saved and read back.
    const fs::path path = temp.Path() / "houses.wmp";
    ASSERT_TRUE(doc->OnSaveDocument(path.string())) << doc->GetLastError();
    ASSERT_TRUE(app.OpenDocumentFile(path.string()));
    doc = app.GetDocument();
    int read = 0;
    for (CVisualObj* obj : doc->AllObjects()) {
        auto* house = dynamic_cast<CBuilding*>(obj);
        if (house == nullptr || house->tileY != 4)
            continue;
        ++read;
        EXPECT_EQ(house->health, 250) << house->tileX;
        EXPECT_EQ(house->customHealth, 1) << house->tileX;
    }
    EXPECT_EQ(read, 3);
    doc->SetModifiedFlag(false);
    Close(app);
}

TEST_F(EditorDialogs, PropertiesOfOneUnitFromADoubleClick) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    CMainFrame* frame = app.GetMainFrame();
    auto* unit = dynamic_cast<CUnit*>(PlaceObject(*doc, 3, 1, 5, 5));
    ASSERT_NE(unit, nullptr);
    unit->title = "Captain";
    SelectInView(frame->m_wndView, {unit});
    bool shown = false;
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        shown = true;
        EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(),
                  unit->GetName() + " " + EditorString(10086));
        ASSERT_EQ(sheet.GetPageCount(), 3);
        CPropertyPage* general = sheet.GetPage(0);
        auto* owner = Control<QComboBox>(general, 1112);
        auto* title = Control<QLineEdit>(general, 1414);
        EXPECT_EQ(owner->count(), 10);
        EXPECT_EQ(owner->currentIndex(), 0);
        EXPECT_EQ(Control<QLineEdit>(general, 1172)->text().toStdString(), unit->GetDefaultName());
        EXPECT_EQ(title->text(), "Captain");
        // A typed title stays over an owner change; the old owner's name
        // follows it.
        Choose(owner, 1);
        EXPECT_EQ(title->text(), "Captain");
        Click(general, 1441);
        EXPECT_EQ(title->text().toStdString(), doc->GetKingdomName(2));
        Choose(owner, 2);
        EXPECT_EQ(title->text().toStdString(), doc->GetKingdomName(3));
        SheetOK(sheet);
    });
    CQuorTool* tool = FindToolById(TOOL_SELECT);
    ASSERT_NE(tool, nullptr);
    tool->OnLButtonDblClk(&frame->m_wndView, 0, 5 * 32 + 8, 5 * 32 + 8);
    EXPECT_TRUE(shown);
    EXPECT_EQ(unit->owner, 3);
    EXPECT_TRUE(unit->name.empty());
    EXPECT_TRUE(unit->title.empty());
    // The map is left without asking.
    doc->SetModifiedFlag(false);
    Close(app);
}

// Deposits and items: the amount page's defaults come from Res.ini; the
// magic page's chosen kind is stored and becomes the item tool's.
TEST_F(EditorDialogs, PropertiesOfDepositsAndItems) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    CMainFrame* frame = app.GetMainFrame();
    tagResCreateData r;
    CreateObjData(r, 20, 20, 0, 500, 0, 0, 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    auto* gold = dynamic_cast<CRes*>(CreateMapObject(rec, FindObjectDef(76, 1)));
    ASSERT_NE(gold, nullptr);
    ASSERT_TRUE(doc->AddObject(gold));
    SelectInView(frame->m_wndView, {gold});
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        ASSERT_EQ(sheet.GetPageCount(), 1);
        CPropertyPage* page = sheet.GetPage(0);
        EXPECT_EQ(Control<QLineEdit>(page, 1108)->text(), "500");
        Click(page, 1441);
        EXPECT_EQ(Control<QLineEdit>(page, 1108)->text(), "5000");
        SheetOK(sheet);
    });
    frame->SendCommand(ID_OBJECT_PROPERTIES);
    EXPECT_EQ(gold->amount, 5000u);

    tagItemMagicCreateData book;
    CreateObjData(book, 30, 30, "item_book1", 3, 0);
    TObjRecord bookRec(sizeof book);
    std::memcpy(bookRec.data(), &book, sizeof book);
    auto* magic = dynamic_cast<CItemMagic*>(CreateMapObject(bookRec, FindObjectDef(104, 1)));
    ASSERT_NE(magic, nullptr);
    ASSERT_TRUE(doc->AddObject(magic));
    SelectInView(frame->m_wndView, {magic, gold});
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        ASSERT_EQ(sheet.GetPageCount(), 2);
        ASSERT_TRUE(sheet.SetActivePage(1));
        CPropertyPage* page = sheet.GetPage(1);
        auto* kinds = Control<QListWidget>(page, 1098);
        ASSERT_NE(kinds, nullptr);
        EXPECT_EQ(kinds->count(), 14);
        EXPECT_EQ(kinds->currentRow(), 9); // kind 3
        ChooseRow(kinds, 4);               // kind 14
        Type(Control<QLineEdit>(page, 1457), "70000");
        boxes.m_shown.clear();
        SheetOK(sheet);
        EXPECT_EQ(boxes.m_shown.size(), 1u);
        Type(Control<QLineEdit>(page, 1457), "6");
        SheetOK(sheet);
    });
    frame->SendCommand(ID_OBJECT_PROPERTIES);
    EXPECT_EQ(magic->magicKind, 14);
    EXPECT_EQ(magic->magicValue2, 6);
    EXPECT_EQ(GetCurrentMagicKind(), 14);
    EXPECT_EQ(gold->amount, 5000u);
    // The map is left without asking.
    doc->SetModifiedFlag(false);
    Close(app);
}

// The object list: made by its command, lists the kind chosen filtered by
// owner and name, follows the objects the map gains and loses, selects in
// the view, centres it, opens the properties and deletes with the select
// tool; closing it hides it.
TEST_F(EditorDialogs, ObjectListWindow) {
    CQuorEditApp app;
    Start(app);
    CQuorEditDoc* doc = app.GetDocument();
    CMainFrame* frame = app.GetMainFrame();
    CVisualObj* barrack = PlaceObject(*doc, 45, 1, 30, 30);
    ASSERT_NE(barrack, nullptr);
    EXPECT_EQ(frame->GetObjectListDlg(), nullptr);
    frame->SendCommand(ID_VIEW_OBJECT_LIST);
    CObjectListDlg* list = frame->GetObjectListDlg();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(frame->m_pObjectList->IsWindowVisible());
    EXPECT_EQ(list->Entries(), (std::vector<CVisualObj*>{barrack}));
    auto* category = Control<QComboBox>(list, 1146);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->count(), 5);

    Choose(category, 4);
    EXPECT_TRUE(list->Entries().empty());
    EXPECT_FALSE(Control<QPushButton>(list, 1520)->isEnabled());
    EXPECT_FALSE(Control<QListWidget>(list, 1147)->isHidden());
    EXPECT_TRUE(Control<QListWidget>(list, 1145)->isHidden());
    // Units placed now show at once; an unowned one only with all owners.
    CVisualObj* mine = PlaceObject(*doc, 3, 1, 40, 40);
    CVisualObj* unowned = PlaceObject(*doc, 3, 0, 10, 10);
    ASSERT_TRUE(mine && unowned);
    EXPECT_EQ(list->Entries(), (std::vector<CVisualObj*>{mine}));
    Click(list, 1164);
    EXPECT_EQ(list->Entries(), (std::vector<CVisualObj*>{mine, unowned}));
    Click(list, 1155);
    EXPECT_EQ(list->Entries(), (std::vector<CVisualObj*>{unowned}));
    EXPECT_FALSE(Control<QCheckBox>(list, 1164)->isChecked());
    Click(list, 1155);
    EXPECT_TRUE(Control<QCheckBox>(list, 1164)->isChecked());

    // Choosing entries selects them in the view; the view centres on the
    // caret's object.
    auto* units = Control<QListWidget>(list, 1147);
    ChooseRow(units, 0);
    CQuorEditView& view = frame->m_wndView;
    EXPECT_EQ(view.selection->selected, (std::vector<CVisualObj*>{mine}));
    EXPECT_TRUE(Control<QPushButton>(list, 1224)->isEnabled());
    Click(list, 1520);
    mfc::CRect client;
    view.GetClientRect(&client);
    const TEditPoint centre = mine->GetCenter();
    const mfc::CPoint scroll = view.GetScrollPosition();
    EXPECT_LE(std::abs(scroll.x + client.Width() / 2 - centre.x), 32);
    EXPECT_LE(std::abs(scroll.y + client.Height() / 2 - centre.y), 32);

    // Properties of the selection.
    bool shown = false;
    WhenShown<CQuorSheet>([&](CQuorSheet& sheet) {
        shown = true;
        Type(Control<QLineEdit>(sheet.GetPage(0), 1172), "Scout");
        SheetOK(sheet);
    });
    Click(list, 1224);
    EXPECT_TRUE(shown);
    EXPECT_EQ(units->item(0)->text(), "Scout");

    // Deleting needs the select tool.
    frame->m_wndView.SendCommand(ID_TOOL_START_LOCATION);
    ChooseRow(units, 0);
    Click(list, 1472);
    EXPECT_EQ(doc->Units().size(), 2u);
    frame->m_wndView.SendCommand(ID_TOOL_SELECT);
    ChooseRow(units, 0);
    Click(list, 1472);
    EXPECT_EQ(doc->Units(), (std::vector<CVisualObj*>{unowned}));
    EXPECT_EQ(list->Entries(), (std::vector<CVisualObj*>{unowned}));

    // Named only.
    Click(list, 1225);
    EXPECT_TRUE(list->Entries().empty());

    // Closing hides; the command shows it again.
    Click(list, 1228);
    AfxPumpPendingMessages();
    EXPECT_FALSE(frame->m_pObjectList->IsWindowVisible());
    frame->SendCommand(ID_VIEW_OBJECT_LIST);
    EXPECT_TRUE(frame->m_pObjectList->IsWindowVisible());
    // The map is left without asking.
    doc->SetModifiedFlag(false);
    Close(app);
}

} // namespace
