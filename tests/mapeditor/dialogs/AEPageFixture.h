// The action and event pages in a sheet of their own: a window that owns the
// sheet and names the node being edited, as the rules dialog does, over a new
// map document, on Qt's offscreen platform.
#pragma once

#include "compat/mfc/PropertySheet.h"
#include "mapeditor/dialogs/AEPropertyPage.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/resources/EditorResources.h"

#include "QuorTestPaths.h"

#include "tests/mapeditor/model/EditorDocumentTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The window that owns the sheet: it keeps the current node.
class CTestNodeOwner : public mfc::CWnd, public CAENodeOwner {
public:
    explicit CTestNodeOwner(CQuorEditDoc* doc) : m_doc(doc) {}
    CAEObj* GetCurrentNode() override { return node; }
    CQuorEditDoc* GetNodeDocument() override { return m_doc; }
    CAEObj* node = nullptr;

private:
    CQuorEditDoc* m_doc;
};

// A sheet that removes its pages quietly, the last first, as the rules
// dialog's sheet does.
class CTestAESheet : public mfc::CPropertySheet {
public:
    explicit CTestAESheet(mfc::CWnd* owner) : CPropertySheet(57344, owner) {}
    void RemoveAllPages() {
        for (int i = GetPageCount() - 1; i >= 0; --i) {
            SetAEPageRemoval(true);
            RemovePage(i);
            SetAEPageRemoval(false);
        }
    }
};

class CAEPageTest : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        std::string error;
        ASSERT_TRUE(LoadEditorResources(std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources", error))
            << error;
        NewMap();
        doc.SetModifiedFlag(false);
        owner = std::make_unique<CTestNodeOwner>(&doc);
        ASSERT_TRUE(owner->Create(nullptr, "rules", 0, mfc::CRect(0, 0, 600, 400), nullptr, 0));
        sheet = std::make_unique<CTestAESheet>(owner.get());
        ASSERT_TRUE(sheet->Create(owner.get()));
    }
    void TearDown() override {
        if (sheet) {
            sheet->RemoveAllPages();
            sheet->DestroyWindow();
        }
        sheet.reset();
        if (owner)
            owner->DestroyWindow();
        owner.reset();
        CEditorDocumentTest::TearDown();
    }
    // Shows `pages` for `node` the way the rules dialog switches nodes.
    void Show(CAEObj* node, const std::vector<CAEPropertyPage*>& pages) {
        sheet->RemoveAllPages();
        owner->node = node;
        for (CAEPropertyPage* page : pages)
            sheet->AddPage(page);
        sheet->SetActivePage(0);
    }
    void Activate(CAEPropertyPage* page) { ASSERT_TRUE(sheet->SetActivePage(page)); }

    std::unique_ptr<CTestNodeOwner> owner;
    std::unique_ptr<CTestAESheet> sheet;
};
