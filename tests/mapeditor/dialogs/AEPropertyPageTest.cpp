// The base of the action and event pages: the page finds its node through
// the window that owns its sheet, loads only when activated outside a page
// removal, and marks the document modified only when an edit changed the node.
#include "AEPageFixture.h"
#include "mapeditor/model/Actions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page that counts its loads and, on saving, writes its text into the
// node's timer text.
class CCountingPage : public CAEPropertyPage {
public:
    CCountingPage() : CAEPropertyPage(kNoPropertiesPage) {}
    void LoadData() override {
        ++loads;
        loadedNode = GetAEObj();
    }
    void SaveData() override {
        if (auto* timer = dynamic_cast<CASetTimer*>(GetAEObj()))
            timer->timerText = text;
    }
    int loads = 0;
    CAEObj* loadedNode = nullptr;
    std::string text;
};

class AEPropertyPage : public CAEPageTest {};

TEST_F(AEPropertyPage, FindsTheOwnersNodeAndDocument) {
    CCountingPage loose;
    EXPECT_EQ(loose.GetAEObj(), nullptr);
    EXPECT_EQ(loose.GetAEDocument(), nullptr);

    CASetTimer timer;
    CCountingPage page;
    Show(&timer, {&page});
    EXPECT_EQ(page.GetAEObj(), &timer);
    EXPECT_EQ(page.GetAEDocument(), &doc);
    owner->node = nullptr;
    EXPECT_EQ(page.GetAEObj(), nullptr);
}

TEST_F(AEPropertyPage, LoadsOnlyOutsideAPageRemoval) {
    CASetTimer first;
    CASetTimer second;
    CCountingPage a;
    CCountingPage b;
    CCountingPage c;
    Show(&first, {&a, &b, &c});
    EXPECT_EQ(a.loads, 1);
    EXPECT_EQ(a.loadedNode, &first);
    Activate(&c);
    EXPECT_EQ(c.loads, 1);

    // Removing the pages activates their neighbours: none of them loads.
    const int loadsBefore = a.loads + b.loads + c.loads;
    sheet->RemoveAllPages();
    EXPECT_EQ(a.loads + b.loads + c.loads, loadsBefore);
    EXPECT_FALSE(IsAEPageRemoval());

    SetAEPageRemoval(true);
    EXPECT_FALSE(a.OnSetActive());
    SetAEPageRemoval(false);
    EXPECT_EQ(a.loads, 1);

    // The new node's first page loads the new node.
    Show(&second, {&b});
    EXPECT_EQ(b.loads, 1);
    EXPECT_EQ(b.loadedNode, &second);
}

TEST_F(AEPropertyPage, MarksTheDocumentOnlyWhenTheNodeChanged) {
    CASetTimer timer;
    timer.timerText = "10";
    CCountingPage page;
    Show(&timer, {&page});
    page.text = "10";
    page.OnControlChange();
    EXPECT_FALSE(doc.IsModified());
    page.text = "20";
    page.OnControlChange();
    EXPECT_EQ(timer.timerText, "20");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AEPropertyPage, LeavingThePageSavesIt) {
    CASetTimer timer;
    CCountingPage a;
    CCountingPage b;
    Show(&timer, {&a, &b});
    a.text = "45";
    Activate(&b);
    EXPECT_EQ(timer.timerText, "45");
    EXPECT_TRUE(doc.IsModified());
}

} // namespace
