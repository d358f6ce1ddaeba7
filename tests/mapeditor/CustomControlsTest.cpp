/*
 * Drives a colour static, a modeless property sheet and a run-time-created rectangle through the
 * MFC layer, and reads the outcome back from the Qt widgets underneath as well as from the
 * objects' own getters. Dialogs and captions come from a small resource text that the base fixture
 * parses before each of its tests and clears afterwards. The sheet fixture extends that one, so
 * its host and sheet exist only while the resources are loaded. Posted messages arrive only when
 * the test pumps Qt events, which lets it tell posting from sending.
 */
#include "compat/mfc/App.h"
#include "mapeditor/app/ColorStatic.h"
#include "mapeditor/app/MyRect.h"
#include "mapeditor/dialogs/ModelessPropertySheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabBar>

using namespace mfc;

namespace {

// Ids here are tied to the tests: 1500 is the control bound in the colour dialog, and the title of
// 307 is expected as a tab label. 999 is left out on purpose, to serve as an unknown page id.
constexpr const char* kBundle = R"(
string 57344 "Properties"
dialog 700 "Kingdoms"
  static 1500 "Player 1"
end
dialog 215 "None"
end
dialog 297 "Sound"
  edit 1 "Name:"
end
dialog 298 "Source"
end
dialog 304 "Text"
end
dialog 305 "Follow-ups"
end
dialog 306 "Icon and sound"
end
dialog 307 "General"
end
)";

class CountingColorStatic : public CColorStatic {
public:
    int redraws = 0;

protected:
    // Counts, then forwards to the base, so counting does not replace the real redraw.
    void RedrawErased() override {
        ++redraws;
        CColorStatic::RedrawErased();
    }
};

// A dialog holding one colour static; it records the messages the static
// posts to it.
class CColorDialog : public CDialog {
public:
    CColorDialog() : CDialog(700) {
        // The message number must equal the one given to SetNotify in the timer test, or no note
        // is recorded.
        OnMessageEntry(WM_USER + 9, [this](WPARAM w, LPARAM l) {
            notes.emplace_back(w, l);
            return 0;
        });
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1500, colour); }
    // Reads the colour from the label's palette, not from the control's stored value; the dialog
    // must have been created first.
    QColor Background() const {
        return qobject_cast<QLabel*>(colour.GetWidget())->palette().color(QPalette::Window);
    }
    QColor Text() const {
        return qobject_cast<QLabel*>(colour.GetWidget())->palette().color(QPalette::WindowText);
    }

    CountingColorStatic colour;
    std::vector<std::pair<WPARAM, LPARAM>> notes;
};

class CustomControls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(AfxGetResourceBundle().Parse(kBundle, error)) << error;
    }
    void TearDown() override { AfxGetResourceBundle().Clear(); }
};

// A COLORREF keeps red in its low byte, so RGB(200, 10, 10) is 0x0A0AC8 and has to be split into
// channels for Qt.
QColor Q(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(CustomControls, ColorStaticBackgroundAndMinusOne) {
    CColorDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.colour.SetBkColor(RGB(200, 10, 10));
    EXPECT_EQ(dialog.Background(), QColor(200, 10, 10));
    EXPECT_EQ(dialog.colour.redraws, 1);
    // -1 selects the system button face colour, and the getter is expected to return that resolved
    // colour rather than -1.
    dialog.colour.SetBkColor(static_cast<COLORREF>(-1));
    EXPECT_EQ(dialog.colour.GetBkColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(dialog.Background(), Q(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(CustomControls, ColorStaticTimerFlashesOnlyItsOwnTimerAndFlags) {
    CColorDialog dialog;
    ASSERT_TRUE(dialog.Create());
    CountingColorStatic& c = dialog.colour;
    c.SetFlashTimerId(5);
    c.SetNotify(&dialog, WM_USER + 9);
    c.SetFlashTextColors(RGB(1, 2, 3), RGB(4, 5, 6));
    c.SetFlashBkColors(RGB(10, 0, 0), RGB(0, 0, 10));

    // Another timer, or no flashing: nothing changes and no one is told.
    c.SendMessage(WM_TIMER, 6, 0);
    // The id matches this time, but neither flashing flag is on, so the tick must still be
    // ignored.
    c.SendMessage(WM_TIMER, 5, 0);
    QApplication::processEvents();
    EXPECT_EQ(c.redraws, 0);
    EXPECT_TRUE(dialog.notes.empty());
    EXPECT_EQ(c.GetTextPhase(), 0);

    // Background flashing: each tick toggles its phase; turning to phase 1
    // tells the dialog (the control's id, 0).
    c.SetBkFlashing(TRUE);
    c.SendMessage(WM_TIMER, 5, 0);
    EXPECT_EQ(c.GetBkPhase(), 1);
    EXPECT_EQ(c.GetTextPhase(), 0);
    EXPECT_EQ(dialog.Background(), QColor(0, 0, 10));
    EXPECT_TRUE(dialog.notes.empty()) << "the message is posted, not sent";
    QApplication::processEvents();
    EXPECT_EQ(dialog.notes, (std::vector<std::pair<WPARAM, LPARAM>>{{1500, 0}}));
    c.SendMessage(WM_TIMER, 5, 0);
    QApplication::processEvents();
    EXPECT_EQ(c.GetBkPhase(), 0);
    EXPECT_EQ(dialog.Background(), QColor(10, 0, 0));
    EXPECT_EQ(dialog.notes.size(), 1u);
    EXPECT_EQ(c.redraws, 2);

    // Text flashing too: the text colour follows its own phase.
    c.SetTextFlashing(TRUE);
    // Background flashing is still on, so this tick turns both phases yet may add just one redraw:
    // the count goes from 2 to 3 and stays there below.
    c.SendMessage(WM_TIMER, 5, 0);
    EXPECT_EQ(dialog.Text(), QColor(4, 5, 6));
    c.SetTextFlashing(FALSE);
    c.SetBkFlashing(FALSE);
    c.SetTextColor(RGB(7, 7, 7));
    c.SendMessage(WM_TIMER, 5, 0);
    EXPECT_EQ(c.redraws, 3);
    // Setting the background redraws the control, after which the earlier text colour must show in
    // place of the flash colour.
    c.SetBkColor(RGB(9, 9, 9));
    EXPECT_EQ(dialog.Text(), QColor(7, 7, 7));
    EXPECT_EQ(dialog.Background(), QColor(9, 9, 9));

    // A running flash timer ends with the control.
    c.SetTimer(5, 1);
    // The control object outlives its window as a member of the dialog, so KillTimer can still be
    // called and must find no timer.
    dialog.DestroyWindow();
    EXPECT_FALSE(c.KillTimer(5));
}

// A dialog that embeds the sheet and names what it edits.
class CSheetHost : public CWnd, public IModelessSheetHost {
public:
    // The address of an int serves purely as a recognisable pointer value; it may be compared but
    // never dereferenced as a CPhrase.
    CPhrase* GetEditedPhrase() override { return reinterpret_cast<CPhrase*>(&phrase); }
    int phrase = 0;
};

class ModelessSheet : public CustomControls {
protected:
    void SetUp() override {
        CustomControls::SetUp();
        ASSERT_TRUE(m_host.Create(nullptr, "host", 0, CRect(0, 0, 400, 300), nullptr, 0));
        m_sheet = std::make_unique<CModelessPropertySheet>(&m_host);
        ASSERT_TRUE(m_sheet->Create(&m_host));
    }
    void TearDown() override {
        // Teardown reverses the setup: the sheet goes before its parent window, and the resources
        // go last.
        m_sheet.reset();
        m_host.DestroyWindow();
        CustomControls::TearDown();
    }
    CModelessPropertyPage* Page(UINT id) { return m_sheet->PageById(id); }

    CSheetHost m_host;
    std::unique_ptr<CModelessPropertySheet> m_sheet;
};

TEST_F(ModelessSheet, StartsWithTheNoPropertiesPageAndAddsPagesById) {
    EXPECT_EQ(m_sheet->GetCaption(), "Properties");
    ASSERT_EQ(m_sheet->GetPageCount(), 1);
    EXPECT_EQ(m_sheet->GetPage(0), Page(215));
    EXPECT_EQ(m_sheet->GetActivePage(), Page(215));
    EXPECT_EQ(m_sheet->GetParent(), &m_host);

    m_sheet->RemoveAllPages();
    // Only 304 and 307 are accepted. 215 is refused here even though it has a dialog resource and
    // is the page the sheet starts with.
    for (UINT id : {304u, 307u, 999u, 215u, 0u})
        m_sheet->AddPageById(id);
    ASSERT_EQ(m_sheet->GetPageCount(), 2) << "other ids leave the sheet unchanged";
    EXPECT_EQ(m_sheet->GetPage(0), Page(304));
    EXPECT_EQ(m_sheet->GetPage(1), Page(307));
    EXPECT_EQ(m_sheet->GetWidget()->findChild<QTabBar*>()->tabText(1), "General");
    EXPECT_EQ(Page(999), nullptr);
    // The page reaches what the hosting dialog edits.
    EXPECT_EQ(Page(304)->GetEditedPhrase(), reinterpret_cast<CPhrase*>(&m_host.phrase));
    EXPECT_EQ(Page(304)->GetEditedSound(), nullptr);
}

TEST_F(ModelessSheet, RemovingTheActivePageDoesNotLoadTheNextAndReAddingLoadsAgain) {
    m_sheet->RemoveAllPages();
    EXPECT_EQ(m_sheet->GetPageCount(), 0);
    for (UINT id : {297u, 298u, 306u})
        m_sheet->AddPageById(id);
    // The first page added to the empty sheet became active and loaded.
    EXPECT_EQ(m_sheet->GetActivePage(), Page(297));
    EXPECT_EQ(Page(297)->m_dataLoaded, 1);
    EXPECT_EQ(Page(298)->m_dataLoaded, 0);

    // Index 0 is page 297, so 298 becomes active without loading. Page 297 loses its widget, but
    // its object remains and can still be looked up by id.
    m_sheet->RemovePageQuietly(0);
    EXPECT_EQ(m_sheet->GetActivePage(), Page(298));
    EXPECT_EQ(Page(298)->m_dataLoaded, 0) << "activation is refused while pages are removed";
    EXPECT_FALSE(m_sheet->IsRemovingPages());
    EXPECT_EQ(Page(297)->GetWidget(), nullptr);

    // Shown again, a page loads its data again.
    m_sheet->AddPageById(297);
    // Re-adding to a sheet that already has an active page does not activate the page, so its load
    // count stays 0 until SetActivePage.
    EXPECT_EQ(Page(297)->m_dataLoaded, 0);
    ASSERT_TRUE(m_sheet->SetActivePage(Page(297)));
    EXPECT_EQ(Page(297)->m_dataLoaded, 1);
    ASSERT_TRUE(m_sheet->SetActivePage(Page(306)));
    EXPECT_EQ(Page(306)->m_dataLoaded, 1);

    // A plain removal lets the page that becomes active load.
    m_sheet->RemoveAllPages();
    m_sheet->AddPageById(304);
    m_sheet->AddPageById(305);
    // Zeroed so that the 1 expected below can only come from the activation that follows the
    // removal of page 304.
    Page(305)->m_dataLoaded = 0;
    m_sheet->RemovePage(0);
    EXPECT_EQ(Page(305)->m_dataLoaded, 1);
}

TEST(MyRect, IsMadeByItsRuntimeClass) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CMyRect);
    EXPECT_STREQ(cls->m_lpszClassName, "CMyRect");
    EXPECT_EQ(cls->m_wSchema, 0u);
    EXPECT_EQ(CRuntimeClass::FromName("CMyRect"), cls);
    // CreateObject returns a new heap object that the caller owns, hence the unique_ptr.
    std::unique_ptr<CObject> made(cls->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CMyRect)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    const auto* rect = static_cast<CMyRect*>(made.get());
    // The OR is 0 only when all four edges are 0; a single edge of 5 would make it non-zero.
    EXPECT_EQ(rect->left | rect->top | rect->right | rect->bottom, 0);
    EXPECT_TRUE(CModelessPropertyPage(297).IsKindOf(RUNTIME_CLASS(CPropertyPage)));
}

} // namespace
