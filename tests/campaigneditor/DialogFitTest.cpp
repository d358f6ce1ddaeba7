// The campaign editor's main window on each of its pages and its dialogs,
// opened as a person opens them on a screen of 1,024 x 768 pixels: each fits
// the screen with its buttons inside it.
#include "campaigneditor/app/CampaignDlg.h"
#include "campaigneditor/dialogs/MissionDialogs.h"
#include "campaigneditor/resources/CampaignResourceIds.h"
#include "EditorFixtureKit.h"
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "mapeditor/resources/EditorResources.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace mfc;

namespace {

namespace fs = std::filesystem;

// Room a window manager's title bar takes above a window.
constexpr int kTitleBar = 32;

// Qt keeps the mnemonic mark in a button's text, so "&Close" has to become "Close" before it is
// compared. The match is exact and case-sensitive.
bool IsButtonThatEnds(const QAbstractButton* button) {
    const QString text = button->text().remove('&');
    return text == "OK" || text == "Cancel" || text == "Close";
}

// The window and its least size fit the screen with a title bar; its shown
// OK, Cancel and Close buttons lie inside the screen.
void ExpectFits(QWidget* window, const std::string& what, bool needsButton) {
    ASSERT_NE(window, nullptr) << what;
    // Pending show and resize events are handled and the layout is applied first; otherwise the
    // sizes read below could be those of a window not yet laid out.
    QApplication::processEvents();
    if (window->layout() != nullptr)
        window->layout()->activate();
    const QRect screen = window->screen()->availableGeometry();
    // The limits come from the real screen, so a run on another screen size stops here rather than
    // passing on a larger one.
    ASSERT_EQ(screen.size(), QSize(1024, 768)) << "the test's screen";
    // The larger of the two in width and in height. A widget without a layout can give an invalid
    // hint of -1, which the explicit minimum then replaces.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), screen.width()) << what;
    // With 32 pixels for the title bar, a window may be at most 736 of the 768 pixels high.
    EXPECT_LE(least.height() + kTitleBar, screen.height()) << what;
    const QRect frame = window->frameGeometry();
    EXPECT_LE(frame.width(), screen.width()) << what;
    EXPECT_LE(frame.height() + kTitleBar, screen.height()) << what;
    int buttons = 0;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Buttons on hidden pages are skipped, as their positions say nothing about what a person
        // sees.
        if (!button->isVisibleTo(window) || !IsButtonThatEnds(button))
            continue;
        ++buttons;
        // A button's own position is relative to its parent, so its corner is mapped to screen
        // coordinates before the comparison.
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screen.contains(at)) << what << ": " << button->text().toStdString();
    }
    if (needsButton) {
        EXPECT_GT(buttons, 0) << what;
    }
}

// Measures the modal window once it is up, then closes it.
void WhenModalMeasure(const std::string& what, bool* shown, int triesLeft = 200) {
    // A modal dialog blocks its caller in its own event loop, so the measuring is queued
    // beforehand and runs inside that loop. The first try comes at once and up to 200 more follow
    // 10 ms apart, about two seconds in all.
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [what, shown, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (CWnd* window = CWnd::FromWidget(modal)) {
            *shown = true;
            ExpectFits(modal, what, true);
            // Sent as a click on Cancel would be, which ends the modal loop and lets the blocked
            // caller go on.
            window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        if (triesLeft > 0) {
            WhenModalMeasure(what, shown, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << what << " is not shown";
        // A modal widget that no CWnd stands for is closed too, or the caller would stay blocked
        // in it.
        if (modal != nullptr)
            modal->close();
    });
}

TEST(CampaignDialogFit, MainWindowAndItsDialogsFitTheScreen) {
    CEditorLibrary library;
    ASSERT_TRUE(library.Started());
    std::string error;
    ASSERT_TRUE(LoadEditorResources(std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources", error)) << error;
    char pattern[] = "/tmp/qcfXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    // New campaigns are made in the temporary folder, so this keeps them in the one removed at the
    // end.
    setenv("TMPDIR", pattern, 1);
    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
    auto* dlg = new CCampaignDlg;
    dlg->m_strCampaignsDir = dir.c_str();
    dlg->m_strMapsDir = dir.c_str();
    // A mission can be added only to an open campaign, so the window starts by making one.
    dlg->m_nStartCommand = ID_CAMPAIGN_NEW;
    ASSERT_TRUE(dlg->Create());
    AfxPumpPendingMessages();

    // A mission to describe and to inform about.
    fs::copy_file(std::string(QUOR_STARTER_CONTENT) + "/MAPS/Four Fords.wmp", dir + "Fords.wmp");
    // The answer is laid ready before the click, because the Add command asks for its file while
    // the message is being handled.
    files.Answer(dir + "Fords.wmp");
    dlg->m_wndSheet.SetActivePage(&dlg->m_pageMissions);
    dlg->m_pageMissions.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MISSION_ADD, BN_CLICKED), 0);
    ASSERT_EQ(dlg->m_pageMissions.m_wndList.GetCount(), 1);
    dlg->m_pageMissions.m_wndList.SetCurSel(0);

    QWidget* window = dlg->GetWidget();
    for (QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ExpectFits(window, "campaign, page " + tabs->tabText(i).toStdString(), false);
        }
    // The loop leaves the last tab in front, and the commands below belong to the missions page.
    dlg->m_wndSheet.SetActivePage(&dlg->m_pageMissions);

    struct TDialog {
        int control;
        const char* what;
    };
    for (const TDialog& d : {TDialog{IDC_MISSION_DESCRIPTION, "mission description"},
                             TDialog{IDC_MISSION_INFO, "mission information"}}) {
        bool shown = false;
        // Queued before the command is sent, since SendMessage returns only after the dialog has
        // closed.
        WhenModalMeasure(d.what, &shown);
        dlg->m_pageMissions.SendMessage(WM_COMMAND, MAKEWPARAM(d.control, BN_CLICKED), 0);
        EXPECT_TRUE(shown) << d.what;
    }
    bool about = false;
    WhenModalMeasure("about", &about);
    CProgramInfoDlg info(dlg);
    info.DoModal();
    EXPECT_TRUE(about);

    // Adding the mission marked the campaign as modified; the mark is cleared so that the window
    // closes with nothing left to save.
    dlg->m_campaign.SetModified(false);
    dlg->DestroyWindow();
    AfxPumpPendingMessages();
    std::error_code ec;
    fs::remove_all(dir, ec);
    unsetenv("TMPDIR");
}

} // namespace
