/*
 * Drives property sheets through real Qt widgets and checks when a page's window is made,
 * activated, applied and destroyed. Each test puts counting pages, built from the dialog templates
 * the fixture parses, into a sheet, switches or removes them, and then reads the counters and the
 * exchanged number. The page objects live on the test's stack apart from their windows, so a null
 * GetWidget() is how a test sees that a page has no window.
 */
#include "compat/mfc/PropertySheet.h"
#include "compat/mfc/Providers.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace mfc;

namespace {

// Every dialog has its edit under id 1, so one page class can serve all three.
constexpr const char* kBundle = R"(
string 600 "Sheet"
string 611 "First"
dialog 601 "One"
  edit 1 "Value:"
end
dialog 602 "Two"
  edit 1 "Value:"
end
dialog 603 "Three"
  edit 1 "Value:"
end
)";

// A page that counts what the sheet asks of it and exchanges one number.
class CCountingPage : public CPropertyPage {
public:
    // With captionId 0 the tab takes the template's caption, such as "Two"; 611 replaces "One"
    // with "First".
    CCountingPage(UINT templateId, UINT captionId = 0) : CPropertyPage(templateId, captionId) {}
    BOOL OnInitDialog() override {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    // A refusal returns before the base class runs, yet it is still counted.
    BOOL OnKillActive() override {
        ++deactivations;
        return keepFocus ? FALSE : CPropertyPage::OnKillActive();
    }
    void OnOK() override {
        ++oks;
        CPropertyPage::OnOK();
    }
    // One exchange serves both directions: edit to value when the page is left, value to edit when
    // it is shown again.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1, value); }
    // Call this only while the page has a window, because the control is used without a null
    // check.
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(GetDlgItem(1)->GetWidget()); }

    int inits = 0;
    int activations = 0;
    int deactivations = 0;
    int oks = 0;
    bool keepFocus = false;
    int value = 0;
};

class PropertySheets : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(AfxGetResourceBundle().Parse(kBundle, error)) << error;
        ASSERT_TRUE(m_host.Create(nullptr, "host", 0, CRect(0, 0, 300, 200), nullptr, 0));
    }
    // The test's sheets are locals, so they are already gone when this runs; the host window
    // follows, and the shared bundle is emptied last.
    void TearDown() override {
        m_host.DestroyWindow();
        AfxGetResourceBundle().Clear();
    }
    CWnd m_host;
    CScriptedMessageBoxes m_boxes;
};

TEST_F(PropertySheets, PagesAreMadeWhenFirstActiveAndTabsFollowTheSheet) {
    // The pages are declared before the sheet and so are destroyed after it, which keeps the
    // pointers given to AddPage valid for the sheet's whole life.
    CCountingPage one(601, 611), two(602), three(603);
    CPropertySheet sheet(600, &m_host);
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    ASSERT_TRUE(sheet.Create(&m_host));
    sheet.AddPage(&three);
    auto* tabs = sheet.GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "First");
    EXPECT_EQ(tabs->tabText(1), "Two");
    EXPECT_EQ(sheet.GetActivePage(), &one);
    EXPECT_EQ(one.inits, 1);
    // The second page has its tab by now, but no window until it is first activated.
    EXPECT_EQ(two.GetWidget(), nullptr);
    EXPECT_EQ(one.GetParent(), &sheet);

    // Switching asks the active page to let go and the new one to take over.
    one.Edit()->setText("5");
    // Leaving the page stores 5 in value. The 9 set below, while the page is hidden, can reach the
    // edit only if returning to the page runs the exchange again.
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_EQ(one.value, 5);
    one.value = 9;
    EXPECT_EQ(one.deactivations, 1);
    EXPECT_EQ(three.inits, 1);
    EXPECT_EQ(three.activations, 1);
    EXPECT_EQ(tabs->currentIndex(), 2);

    // A page that keeps the focus stops the switch, also from a tab click.
    three.keepFocus = true;
    EXPECT_FALSE(sheet.SetActivePage(0));
    // Qt has already moved the tab bar when the sheet hears of the change, so after a refusal the
    // sheet must also put the tab back to 2.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    three.keepFocus = false;
    tabs->setCurrentIndex(0);
    EXPECT_EQ(sheet.GetActivePage(), &one);
    // Shown again, the page shows its data again (not initialised again).
    EXPECT_EQ(one.inits, 1);
    EXPECT_EQ(one.Edit()->text(), "9");
}

TEST_F(PropertySheets, RemovalEndsThePageAndAddingAgainInitialisesAgain) {
    CCountingPage one(601), two(602), three(603);
    CPropertySheet sheet(600, &m_host);
    for (CCountingPage* page : {&one, &two, &three})
        sheet.AddPage(page);
    ASSERT_TRUE(sheet.Create(&m_host));
    ASSERT_TRUE(sheet.SetActivePage(1));

    // The active page goes: the next one becomes active first.
    sheet.RemovePage(&two);
    EXPECT_EQ(two.GetWidget(), nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetActivePage(), &three);
    // The last page goes: the one before becomes active.
    sheet.RemovePage(1);
    // Index 1 of the remaining pages, one and three, was page three.
    EXPECT_EQ(sheet.GetActivePage(), &one);
    EXPECT_EQ(three.GetWidget(), nullptr);

    sheet.AddPage(&two);
    ASSERT_TRUE(sheet.SetActivePage(&two));
    // The first count came from the activation before the removal. The removal destroyed the
    // window, so activating the page again has to build and initialise a new one.
    EXPECT_EQ(two.inits, 2);
    EXPECT_EQ(sheet.GetWidget()->findChild<QTabBar*>()->count(), 2);

    // Removing pages the sheet does not hold changes nothing.
    sheet.RemovePage(&three);
    // Two pages are left, so index 7 is out of range.
    sheet.RemovePage(7);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    sheet.DestroyWindow();
    EXPECT_EQ(one.GetWidget(), nullptr);
    EXPECT_EQ(two.GetWidget(), nullptr);
}

TEST_F(PropertySheets, ModalSheetAppliesEveryShownPageOnOK) {
    CCountingPage one(601), two(602), three(603);
    CPropertySheet sheet(600);
    for (CCountingPage* page : {&one, &two, &three})
        sheet.AddPage(page);
    // DoModal blocks in an event loop of its own, so the clicks are queued beforehand and run
    // inside that loop.
    QTimer::singleShot(0, [&] {
        sheet.SetActivePage(1);
        two.Edit()->setText("12");
        auto buttons = sheet.GetWidget()->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            if (b->text() == "OK")
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(two.value, 12);
    // Page one was shown first and then left for page two; OK still reaches it, because it has
    // been shown.
    EXPECT_EQ(one.oks, 1);
    EXPECT_EQ(two.oks, 1);
    EXPECT_EQ(three.oks, 0) << "a page never shown has nothing to apply";
    // The windows are gone once DoModal returns, while the page objects keep their values.
    EXPECT_EQ(one.GetWidget(), nullptr);
    EXPECT_EQ(sheet.GetWidget(), nullptr);

    // Bad data on the active page keeps the sheet open; Escape cancels.
    CCountingPage four(601);
    CPropertySheet second(600);
    second.AddPage(&four);
    QTimer::singleShot(0, [&] {
        // "x" is no number, so the exchange fails on OK and the sheet stays open for the Escape
        // below.
        four.Edit()->setText("x");
        for (QPushButton* b : second.GetWidget()->findChildren<QPushButton*>()) {
            if (b->text() == "OK")
                QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_NE(second.GetWidget(), nullptr);
        QTest::keyClick(second.GetWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // Neither the failed OK nor Escape calls the page's OnOK.
    EXPECT_EQ(four.oks, 0);
    // The single box is the complaint about "x"; the first sheet showed none.
    EXPECT_EQ(m_boxes.m_shown.size(), 1u);
}

} // namespace
