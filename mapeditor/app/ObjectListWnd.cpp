/*
 * Fills two list boxes from a filter over the active view's document and turns a choice in them
 * into the view's selection. Each entry carries its object's pointer as item data and owns
 * nothing, so an object that goes away has to be taken out through RemoveObject. Handlers of the
 * checks read them into the filter first and then call Fill, which rebuilds the active list. The
 * frame creates the dialog inside itself, hands focus and activation on to it, and destroys it
 * before its own window.
 */
#include "mapeditor/app/ObjectListWnd.h"

#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/Selection.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int IDC_CATEGORY = 1146;
constexpr int IDC_UNIT_LIST = 1147;
constexpr int IDC_OTHER_LIST = 1145;
constexpr int IDC_NAMED_ONLY = 1225;
constexpr int IDC_OWNER_FIRST = 1155; // owners 1 to 8: 1155 to 1162
constexpr int IDC_OWNER_9 = 1166;
constexpr int IDC_OWNER_10 = 1528;
constexpr int IDC_ALL_OWNERS = 1164;
constexpr int IDC_OWNER_LABEL = 1229;
constexpr int IDC_CENTRE = 1520;
constexpr int IDC_PROPERTIES = 1224;
constexpr int IDC_DELETE = 1472;
constexpr int IDC_CLOSE = 1228;

// The check of owner code 1 to 10.
int OwnerCheckId(int code) {
    // Codes 9 and 10 lie outside the run of ids. Code 3 gives 1155 + 3 - 1 = 1157, but code 10
    // would give 1164, the id of the all-owners check.
    if (code == 9)
        return IDC_OWNER_9;
    if (code == 10)
        return IDC_OWNER_10;
    return IDC_OWNER_FIRST + code - 1;
}

} // namespace

CObjectListDlg::CObjectListDlg() : CDialog(IDD) {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_CATEGORY, [this] { OnCategoryChanged(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_UNIT_LIST, [this] { OnListChanged(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_OTHER_LIST, [this] { OnListChanged(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_NAMED_ONLY, [this] { OnNamedOnly(); });
    // The ten checks share one handler, which reads them all again, so the code need not be
    // captured.
    for (int code = 1; code <= 10; ++code)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(OwnerCheckId(code)), [this] { OnOwnerCheck(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_ALL_OWNERS, [this] { OnAllOwners(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CENTRE, [this] { OnCentre(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_PROPERTIES, [this] { OnProperties(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DELETE, [this] { OnDelete(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_CLOSE, [this] { OnClose(); });
}

void CObjectListDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_CATEGORY, m_categories);
    mfc::DDX_Control(dx, IDC_UNIT_LIST, m_units);
    mfc::DDX_Control(dx, IDC_OTHER_LIST, m_others);
}

BOOL CObjectListDlg::OnInitDialog() {
    // The base call runs the data exchange that binds the three controls, so it must come before
    // their first use.
    CDialog::OnInitDialog();
    m_categories.ResetContent();
    for (int category = 0; category < OLCAT_COUNT; ++category) {
        const int at =
            m_categories.AddString(EditorString(CObjectListFilter::CategoryString(category)).c_str());
        // The category is kept with the row, so OnCategoryChanged does not depend on the row's
        // position.
        m_categories.SetItemData(at, mfc::DWORD_PTR(category));
    }
    m_categories.SetCurSel(0);
    // Setting the combo box from code sends no selection change, so the filter's category is set
    // by hand.
    filter.category = OLCAT_BUILDINGS;
    ShowOwnerChecks();
    Fill();
    return TRUE;
}

CQuorEditView* CObjectListDlg::View() {
    return CQuorEditView::GetActiveView();
}

std::vector<CVisualObj*> CObjectListDlg::Entries() const {
    std::vector<CVisualObj*> out;
    const mfc::CListBox& list = ActiveList();
    if (list.GetWidget() == nullptr)
        return out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(static_cast<CVisualObj*>(list.GetItemDataPtr(i)));
    return out;
}

void CObjectListDlg::Fill() {
    if (GetWidget() == nullptr)
        return;
    // Both lists are emptied, not just the active one: AddObject and RemoveObject look at the
    // active list alone, so entries left in the hidden one would go stale.
    m_units.ResetContent();
    m_others.ResetContent();
    mfc::CListBox& list = ActiveList();
    CQuorEditView* view = View();
    const CQuorEditDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
    if (doc != nullptr) {
        const std::vector<CVisualObj*> objects = filter.Collect(*doc);
        list.InitStorage(int(objects.size()), 32);
        for (CVisualObj* obj : objects) {
            // AddString returns the row the text landed in, which in a sorted list need not be the
            // last; the pointer must go to that row.
            const int at = list.AddString(obj->GetName().c_str());
            list.SetItemDataPtr(at, obj);
        }
    }
    const bool units = filter.category == OLCAT_UNITS;
    m_units.ShowWindow(units ? mfc::SW_SHOW : mfc::SW_HIDE);
    m_others.ShowWindow(units ? mfc::SW_HIDE : mfc::SW_SHOW);
    const bool owners = CObjectListFilter::HasOwnerFilter(filter.category);
    for (const int id : {IDC_OWNER_LABEL, IDC_ALL_OWNERS, IDC_OWNER_9, IDC_OWNER_10})
        if (mfc::CWnd* control = GetDlgItem(id))
            control->ShowWindow(owners ? mfc::SW_SHOW : mfc::SW_HIDE);
    for (int code = 1; code <= 8; ++code)
        if (mfc::CWnd* control = GetDlgItem(OwnerCheckId(code)))
            control->ShowWindow(owners ? mfc::SW_SHOW : mfc::SW_HIDE);
    // Taking the focus while the window is hidden would draw the keyboard away from the map view.
    if (IsWindowVisible())
        list.SetFocus();
    // The list holds no choice after filling: the view keeps its selection.
    UpdateButtons();
}

int CObjectListDlg::AddObject(CVisualObj* obj) {
    // An object already listed is not looked for: a second call with it adds a second entry.
    if (obj == nullptr || GetWidget() == nullptr || !filter.Passes(*obj))
        return 0;
    mfc::CListBox& list = ActiveList();
    const int at = list.AddString(obj->GetName().c_str());
    list.SetItemDataPtr(at, obj);
    UpdateButtons();
    return 1;
}

// Compares pointers and does not ask the filter, so an object whose name or owner changed after it
// was listed is still found.
int CObjectListDlg::RemoveObject(CVisualObj* obj) {
    if (obj == nullptr || GetWidget() == nullptr)
        return 0;
    mfc::CListBox& list = ActiveList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemDataPtr(i) == obj) {
            list.DeleteString(i);
            UpdateButtons();
            return 1;
        }
    return 0;
}

void CObjectListDlg::ShowOwnerChecks() {
    for (int code = 1; code <= 10; ++code)
        CheckDlgButton(OwnerCheckId(code), filter.OwnerFlag(code) ? 1 : 0);
    CheckDlgButton(IDC_ALL_OWNERS, filter.AllOwners() ? 1 : 0);
    CheckDlgButton(IDC_NAMED_ONLY, filter.namedOnly ? 1 : 0);
}

// The all-owners check is not read here, because its state follows from the ten flags.
void CObjectListDlg::ReadOwnerChecks() {
    for (int code = 1; code <= 10; ++code)
        filter.SetOwnerFlag(code, IsDlgButtonChecked(OwnerCheckId(code)) != 0);
    filter.namedOnly = IsDlgButtonChecked(IDC_NAMED_ONLY) != 0;
}

void CObjectListDlg::OnCategoryChanged() {
    const int at = m_categories.GetCurSel();
    if (at < 0)
        return;
    filter.category = int(std::intptr_t(m_categories.GetItemData(at)));
    Fill();
}

void CObjectListDlg::OnNamedOnly() {
    ReadOwnerChecks();
    Fill();
}

void CObjectListDlg::OnOwnerCheck() {
    // The all-owners check is written only when the new flags change the filter's answer, so the
    // old answer is taken before reading.
    const bool before = filter.AllOwners();
    ReadOwnerChecks();
    Fill();
    if (filter.AllOwners() != before)
        CheckDlgButton(IDC_ALL_OWNERS, filter.AllOwners() ? 1 : 0);
}

void CObjectListDlg::OnAllOwners() {
    ReadOwnerChecks();
    // The order matters: the ten flags read above are overwritten here and then shown in the
    // checks. Without ShowOwnerChecks the next read would bring the old flags back.
    filter.SetAllOwners(IsDlgButtonChecked(IDC_ALL_OWNERS) != 0);
    ShowOwnerChecks();
    Fill();
}

void CObjectListDlg::OnListChanged() {
    SelectInView();
    UpdateButtons();
}

void CObjectListDlg::SelectInView() {
    CQuorEditView* view = View();
    if (view == nullptr || !view->selection)
        return;
    std::vector<CVisualObj*> chosen;
    const mfc::CListBox& list = ActiveList();
    // The unit list allows several choices, so its rows are asked one by one; the other list has
    // at most one.
    if (filter.category == OLCAT_UNITS) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetSel(i) > 0)
                chosen.push_back(static_cast<CVisualObj*>(list.GetItemDataPtr(i)));
    } else if (const int at = list.GetCurSel(); at >= 0) {
        chosen.push_back(static_cast<CVisualObj*>(list.GetItemDataPtr(at)));
    }
    CSelection& sel = *view->selection;
    // The old objects are invalidated before ClearAll, since the list naming them is emptied
    // there. The new ones follow once they are marked selected.
    for (CVisualObj* obj : sel.selected)
        view->InvalidateObject(obj);
    sel.ClearAll();
    for (CVisualObj* obj : chosen) {
        obj->Select();
        sel.selected.push_back(obj);
    }
    for (CVisualObj* obj : sel.selected)
        view->InvalidateObject(obj);
}

int CObjectListDlg::CaretIndex() const {
    const mfc::CListBox& list = ActiveList();
    if (list.GetCount() <= 0)
        return -1;
    // In a multiple-selection list box GetCurSel gives the row with the focus, chosen or not. With
    // no current row the first entry stands in.
    const int at = list.GetCurSel();
    return at >= 0 ? at : 0;
}

void CObjectListDlg::UpdateButtons() {
    const mfc::CListBox& list = ActiveList();
    const bool any = list.GetCount() > 0;
    bool chosen = false;
    // GetSelCount is meant for multiple-selection lists and gives an error value on a
    // single-selection one, hence the two ways of asking.
    if (any)
        chosen = filter.category == OLCAT_UNITS ? list.GetSelCount() > 0 : list.GetCurSel() >= 0;
    // Centring needs just an entry, as CaretIndex falls back to the first; properties and deletion
    // need a choice.
    for (const auto& [id, on] :
         {std::pair{IDC_CENTRE, any}, std::pair{IDC_PROPERTIES, chosen}, std::pair{IDC_DELETE, chosen}})
        if (mfc::CWnd* control = GetDlgItem(id))
            control->EnableWindow(on ? TRUE : FALSE);
}

void CObjectListDlg::OnCentre() {
    const int at = CaretIndex();
    CQuorEditView* view = View();
    if (at < 0 || view == nullptr)
        return;
    view->CenterOnObject(static_cast<CVisualObj*>(ActiveList().GetItemDataPtr(at)));
    ActiveList().SetFocus();
}

void CObjectListDlg::OnProperties() {
    CQuorEditView* view = View();
    if (view == nullptr || !view->selection || view->GetDocument() == nullptr)
        return;
    // The view's selection is used, not the list's choice, and it is copied so that it stays the
    // same if the selection changes during the call.
    const std::vector<CVisualObj*> selected = view->selection->selected;
    view->GetDocument()->OnObjectProperties(selected);
    // Names may have changed.
    Fill();
}

void CObjectListDlg::OnDelete() {
    CQuorEditView* view = View();
    if (view == nullptr || EditState().currentToolId != TOOL_SELECT)
        return;
    // Deletion takes the same path as the Delete key in the select tool, so it works only while
    // that tool is current. The entries are not removed here.
    if (CQuorTool* tool = FindToolById(TOOL_SELECT))
        tool->OnKeyDown(view, VKEY_DELETE, 0, 0);
    UpdateButtons();
    ActiveList().SetFocus();
}

void CObjectListDlg::OnClose() {
    // Posted rather than sent, so the button's handler returns before the frame deals with the
    // close.
    if (mfc::CWnd* frame = GetParent())
        frame->PostMessage(mfc::WM_CLOSE);
}

// ---- CObjectListFrame ----

BOOL CObjectListFrame::Create(const char* className, const char* title, DWORD style, const mfc::RECT& rect,
                              mfc::CWnd* parent, UINT id) {
    if (!CMiniFrameWnd::Create(className, title, style, rect, parent, id))
        return FALSE;
    if (!m_dlg.Create(CObjectListDlg::IDD, this))
        return FALSE;
    FitFrameToChild(*this, m_dlg);
    return TRUE;
}

LRESULT CObjectListFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message stops here, as the default handling of a close would destroy the window.
    if (message == mfc::WM_CLOSE) {
        // Closing only hides the list.
        if (onClose)
            onClose();
        else
            ShowWindow(mfc::SW_HIDE);
        return 0;
    }
    if (message == mfc::WM_SETFOCUS && m_dlg.GetWidget() != nullptr) {
        m_dlg.SetFocus();
        return 0;
    }
    if (message == mfc::WM_ACTIVATE) {
        // The frame handles its activation first; the dialog then gets the same message, and its
        // result is dropped.
        const LRESULT result = CMiniFrameWnd::WindowProc(message, wParam, lParam);
        if (m_dlg.GetWidget() != nullptr)
            m_dlg.SendMessage(message, wParam, lParam);
        return result;
    }
    return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CObjectListFrame::DestroyWindow() {
    if (m_dlg.GetWidget() != nullptr)
        m_dlg.DestroyWindow();
    return CMiniFrameWnd::DestroyWindow();
}

void CObjectListFrame::PostNcDestroy() {
    // The frame deletes itself once its window is gone, so it must be created with new and not be
    // used after DestroyWindow. The dialog is a member and goes with it.
    delete this;
}
