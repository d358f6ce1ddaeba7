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
#include <stdexcept>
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

    // The user's actions on a page's controls.
    static void Click(mfc::CDialog& page, int id, int check = 1) {
        auto* button = dynamic_cast<mfc::CButton*>(page.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->SetCheck(check);
        page.SendMessage(mfc::WM_COMMAND, mfc::MAKEWPARAM(id, mfc::BN_CLICKED), 0);
    }
    static void Press(mfc::CDialog& page, int id) {
        ASSERT_NE(page.GetDlgItem(id), nullptr) << id;
        page.SendMessage(mfc::WM_COMMAND, mfc::MAKEWPARAM(id, mfc::BN_CLICKED), 0);
    }
    static void Choose(mfc::CDialog& page, int id, int index, UINT code = mfc::CBN_SELCHANGE) {
        auto* combo = dynamic_cast<mfc::CComboBox*>(page.GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        combo->SetCurSel(index);
        page.SendMessage(mfc::WM_COMMAND, mfc::MAKEWPARAM(id, code), 0);
    }
    // Types into an edit box and leaves it.
    static void Type(mfc::CDialog& page, int id, const std::string& text) {
        ASSERT_NE(page.GetDlgItem(id), nullptr) << id;
        page.SetDlgItemText(id, text.c_str());
        page.SendMessage(mfc::WM_COMMAND, mfc::MAKEWPARAM(id, mfc::EN_KILLFOCUS), 0);
    }
    static int Checked(const mfc::CDialog& page, int id) {
        auto* button = dynamic_cast<mfc::CButton*>(page.GetDlgItem(id));
        return button != nullptr ? button->GetCheck() : -1;
    }
    static bool Enabled(const mfc::CDialog& page, int id) {
        mfc::CWnd* control = page.GetDlgItem(id);
        return control != nullptr && control->IsWindowEnabled();
    }
    static mfc::CComboBox& Combo(const mfc::CDialog& page, int id) {
        auto* combo = dynamic_cast<mfc::CComboBox*>(page.GetDlgItem(id));
        if (combo == nullptr)
            throw std::runtime_error("no combo box " + std::to_string(id));
        return *combo;
    }
    static std::string ComboText(const mfc::CDialog& page, int id) {
        mfc::CComboBox& combo = Combo(page, id);
        mfc::CString text;
        if (combo.GetCurSel() >= 0)
            combo.GetLBText(combo.GetCurSel(), text);
        return text.Str();
    }
    static std::string Text(const mfc::CDialog& page, int id) { return page.GetDlgItemText(id).Str(); }

    std::unique_ptr<CTestNodeOwner> owner;
    std::unique_ptr<CTestAESheet> sheet;
};
