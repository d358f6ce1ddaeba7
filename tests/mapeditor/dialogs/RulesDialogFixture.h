// The map editor program started on Qt's offscreen platform with a new map,
// and its rules dialog opened through the frame's own command, for tests
// that use the dialog, its sheet and its pages as a person does.
#pragma once

#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/dialogs/AEPropertySheet.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/Selection.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Runs `act` on the modal dialog of type T once it is up; a dialog that
// never comes fails the test.
template <class T> void WhenModalShown(std::function<void(T&)> act, int triesLeft = 200) {
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto* dialog = dynamic_cast<T*>(mfc::CWnd::FromWidget(w))) {
                    act(*dialog);
                    return;
                }
        if (triesLeft > 0) {
            WhenModalShown<T>(act, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the dialog is not shown";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

class CRulesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_all);
        g_bNoMapFileVersion = 0;
        ResetEditState();
        RememberedRulesChoices() = TRulesChoices{};
        app = std::make_unique<CQuorEditApp>();
        app->SetCommandLine({"-nologo"});
        ASSERT_TRUE(app->InitInstance());
        frame = app->GetMainFrame();
        doc = app->GetDocument();
        ASSERT_NE(doc, nullptr);
        view = &frame->m_wndView;
        view->MoveWindow(0, 0, 800, 600);
        mfc::AfxPumpPendingMessages();
        doc->SetModifiedFlag(false);
    }
    void TearDown() override {
        if (app) {
            if (doc)
                doc->SetModifiedFlag(false);
            if (CMainFrame* f = app->GetMainFrame())
                f->SendMessage(mfc::WM_CLOSE);
            app->ExitInstance();
        }
        // The program's end asked the event loop to stop; the next test's
        // modal dialogs run event loops of their own and must not hear it.
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
        mfc::AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }

    // The rules command of the menu; the dialog it opened.
    CRulesDlg* Open() {
        frame->SendCommand(ID_RULES);
        mfc::AfxPumpPendingMessages();
        CRulesDlg* dialog = GetOpenRulesDlg();
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(frame->GetRulesDlg(), dialog);
        return dialog;
    }

    template <class T> static T* Control(const mfc::CWnd* dialog, int id) {
        mfc::CWnd* control = dialog != nullptr ? dialog->GetDlgItem(id) : nullptr;
        return control != nullptr ? qobject_cast<T*>(control->GetWidget()) : nullptr;
    }
    static void Click(const mfc::CWnd* dialog, int id) {
        auto* button = Control<QAbstractButton>(dialog, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        mfc::AfxPumpPendingMessages();
    }
    static bool Enabled(const mfc::CWnd* dialog, int id) {
        mfc::CWnd* control = dialog->GetDlgItem(id);
        return control != nullptr && control->IsWindowEnabled();
    }
    // Types into an edit and leaves it, as a click elsewhere does.
    static void TypeAndLeave(const mfc::CWnd* dialog, int id, const char* text) {
        mfc::CWnd* control = dialog->GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        control->SetWindowText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(control->GetWidget(), &out);
        mfc::AfxPumpPendingMessages();
    }
    // Picks a list entry as the user does.
    static void Pick(const mfc::CWnd* dialog, int id, int row) {
        auto* list = Control<QListWidget>(dialog, id);
        ASSERT_NE(list, nullptr) << id;
        list->setCurrentRow(row);
        mfc::AfxPumpPendingMessages();
    }
    static void Choose(const mfc::CWnd* dialog, int id, int index) {
        auto* box = Control<QComboBox>(dialog, id);
        ASSERT_NE(box, nullptr) << id;
        box->setCurrentIndex(index);
        emit box->activated(index);
        mfc::AfxPumpPendingMessages();
    }
    static bool Visible(const mfc::CWnd* dialog, int id) {
        mfc::CWnd* control = dialog->GetDlgItem(id);
        return control != nullptr && control->IsWindowVisible();
    }
    // The text of the last message box shown; empty when none was.
    std::string LastMessage() const { return boxes.m_shown.empty() ? "" : boxes.m_shown.back().text; }
    // A string of the editors' resources; empty when there is none.
    static std::string Resource(UINT id) {
        const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
        return text != nullptr ? *text : "";
    }
    static std::string Text(const mfc::CWnd* dialog, int id) {
        mfc::CWnd* control = dialog->GetDlgItem(id);
        return control != nullptr ? std::string(control->GetWindowText().Str()) : std::string();
    }

    // A soldier of kingdom 1 placed on the map at pixel (x, y) and made the
    // map view's selection; null when it could not be placed.
    CVisualObj* PlaceSelectedSoldier(int x, int y) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), 3, 1, 1, 0);
        TObjRecord rec(sizeof r);
        std::memcpy(rec.data(), &r, sizeof r);
        CVisualObj* soldier = CreateMapObject(rec, FindObjectDef(3, 1));
        if (soldier == nullptr || !doc->AddObject(soldier))
            return nullptr;
        view->selection->selected.assign(1, soldier);
        return soldier;
    }

    CTempFolder temp;
    mfc::CScriptedMessageBoxes boxes;
    std::unique_ptr<CQuorEditApp> app;
    CMainFrame* frame = nullptr;
    CQuorEditDoc* doc = nullptr;
    CQuorEditView* view = nullptr;
};
