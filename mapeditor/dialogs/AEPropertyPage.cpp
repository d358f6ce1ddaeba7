/*
 * Moves data between a page's controls and the node selected in the window above its sheet. The
 * node is looked up anew on each call, never kept, so a page follows the selection. Activation
 * loads the node; a control notification or leaving the page saves it through OnControlChange,
 * which marks the document when the packed fields differ. The page-removal flag turns off both the
 * loading and the saving on leaving.
 */
#include "mapeditor/dialogs/AEPropertyPage.h"

#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/QuorEditDoc.h"

IMPLEMENT_DYNAMIC(CAEPropertyPage, mfc::CPropertyPage)

namespace {

bool g_pageRemoval = false;

} // namespace

bool IsAEPageRemoval() {
    return g_pageRemoval;
}

void SetAEPageRemoval(bool removing) {
    g_pageRemoval = removing;
}

std::optional<std::vector<BYTE>> AENodeSnapshot(const CAEObj& node) {
    std::vector<BYTE> bytes;
    if (!node.PackedFields(bytes))
        return std::nullopt;
    return bytes;
}

CAEPropertyPage::CAEPropertyPage(UINT templateId) : CPropertyPage(templateId, 0) {}

CAENodeOwner* CAEPropertyPage::Owner() const {
    // The page sits in its sheet, and the sheet in the window that owns it.
    mfc::CWnd* sheet = GetSheet();
    if (sheet == nullptr)
        sheet = GetParent();
    if (sheet == nullptr)
        return nullptr;
    // Gives null when that window does not implement CAENodeOwner, and the page then has neither
    // node nor document.
    return dynamic_cast<CAENodeOwner*>(sheet->GetParent());
}

CAEObj* CAEPropertyPage::GetAEObj() const {
    CAENodeOwner* owner = Owner();
    return owner != nullptr ? owner->GetCurrentNode() : nullptr;
}

CQuorEditDoc* CAEPropertyPage::GetAEDocument() const {
    CAENodeOwner* owner = Owner();
    return owner != nullptr ? owner->GetNodeDocument() : nullptr;
}

void CAEPropertyPage::LoadData() {
    UpdateData(FALSE);
}

void CAEPropertyPage::SaveData() {
    UpdateData(TRUE);
}

BOOL CAEPropertyPage::OnSetActive() {
    if (IsAEPageRemoval())
        return FALSE;
    const BOOL result = CPropertyPage::OnSetActive();
    LoadData();
    return result;
}

BOOL CAEPropertyPage::OnKillActive() {
    // A page without a window has no controls to read, so nothing is saved for it.
    if (!IsAEPageRemoval() && GetWidget() != nullptr)
        OnControlChange();
    return CPropertyPage::OnKillActive();
}

void CAEPropertyPage::OnControlChange() {
    CAEObj* node = GetAEObj();
    if (node == nullptr) {
        SaveData();
        return;
    }
    // The snapshot must come before SaveData, which overwrites the node. Retyping the same value
    // gives equal bytes and leaves the document unmarked.
    const auto before = AENodeSnapshot(*node);
    SaveData();
    // A node whose fields cannot be compared counts as changed.
    const auto after = AENodeSnapshot(*node);
    if (!before || !after || *before != *after) {
        if (CQuorEditDoc* doc = GetAEDocument())
            doc->SetModifiedFlag();
    }
}

void CAEPropertyPage::SaveOn(UINT code, UINT id) {
    OnNotifyEntry(code, id, [this] { OnControlChange(); });
}

void CAEPropertyPage::SaveOnClick(UINT id) {
    SaveOn(mfc::BN_CLICKED, id);
}
