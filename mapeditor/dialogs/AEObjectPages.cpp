/*
 * Edits the objects, holder, area and spawned object of an action or event node through dialog
 * pages and the panels placed inside them. LoadData copies the node's fields into the controls.
 * Control notifications lead to SaveData or to button handlers that write the node directly, and
 * the document is marked modified when a compared field differs. A two-panel page keeps both
 * panels, shows the one m_form selects and stores that choice in the node. Area pages also drive
 * the map view: they publish the area as a highlight, start picking on the map, and undo both when
 * the page is left.
 */
#include "mapeditor/dialogs/AEObjectPages.h"

#include "compat/mfc/DialogBars.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/Selection.h"

#include <algorithm>
#include <cstdint>

namespace {

// A missing string yields an empty text instead of failing, so lists and labels can still be
// filled.
std::string ResourceText(DWORD id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// Callers compare old and new values first, so opening a page or leaving a field unchanged does
// not make the document look edited.
void MarkModified(CQuorEditDoc* doc) {
    if (doc != nullptr)
        doc->SetModifiedFlag();
}

// listIndex is left out: it only records a row of the class list, so a change in it alone does not
// count as an edit.
bool Same(const CAEObjSelector& a, const CAEObjSelector& b) {
    return a.objects == b.objects && a.listOption == b.listOption && a.race == b.race &&
           a.classId == b.classId && a.mode == b.mode && a.countOption == b.countOption &&
           a.ownerFlags == b.ownerFlags && a.count == b.count;
}

// As with the selector, listIndex takes no part in the comparison.
bool Same(const CAEHolder& a, const CAEHolder& b) {
    return a.objectNumber == b.objectNumber && a.classId == b.classId && a.flags == b.flags &&
           a.ownerFlags == b.ownerFlags;
}

bool Same(const CAEArea& a, const CAEArea& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.lower == b.lower &&
           a.text == b.text && a.objectNumber == b.objectNumber && a.mode == b.mode;
}

// Gives null both for an id the dialog lacks and for a control that is not a button, so callers
// test the result.
mfc::CButton* Button(const mfc::CWnd* dialog, int id) {
    return dynamic_cast<mfc::CButton*>(dialog->GetDlgItem(id));
}

CQuorEditView* View() {
    return CQuorEditView::GetActiveView();
}

// The view's centre tile; (0, 0) without a view.
void ViewCentre(int& column, int& row) {
    column = row = 0;
    CQuorEditView* view = View();
    if (view == nullptr || view->GetWidget() == nullptr)
        return;
    mfc::CRect client;
    view->GetClientRect(&client);
    // The two client corners are converted to map coordinates, so the centre found below follows
    // the view's scrolling and scale.
    const mfc::CRect map =
        view->DPtoLPRect(mfc::CPoint(client.left, client.top), mfc::CPoint(client.right, client.bottom));
    column = CentreTile(map.left, map.right);
    row = CentreTile(map.top, map.bottom);
}

} // namespace

// Without a document there is nothing to look the object up in, so the bare number serves as the
// label. Otherwise the two resource texts are handed over for the cases of no object and of an
// object not on the map.
std::string ObjectLabel(const CQuorEditDoc* doc, WORD number) {
    if (doc == nullptr)
        return std::to_string(number);
    return PlacedObjectLabel(*doc, number, ResourceText(IDS_NO_OBJECT), ResourceText(IDS_OBJECT_NOT_ON_MAP));
}

// The selection may hold several objects; the pages that need a single one take the front of it.
// Null means no view, no selection or an empty one.
CVisualObj* FirstSelected() {
    CQuorEditView* view = View();
    if (view == nullptr || view->selection == nullptr || view->selection->selected.empty())
        return nullptr;
    return view->selection->selected.front();
}

// Number 0 stands for no object. A number that no longer finds an object leaves the view where it
// is.
void GoToObject(const CQuorEditDoc* doc, WORD number) {
    CQuorEditView* view = View();
    if (doc == nullptr || view == nullptr || number == 0)
        return;
    if (CVisualObj* obj = doc->FindObjectByNumber(number))
        view->CenterOnObject(obj);
}

// ---- Panels ----

void CAEPanel::Enable(int id, bool on) {
    if (mfc::CWnd* control = GetDlgItem(id))
        control->EnableWindow(on ? TRUE : FALSE);
}

void CAEPanel::Show(int id, bool on) {
    if (mfc::CWnd* control = GetDlgItem(id))
        control->ShowWindow(on ? mfc::SW_SHOW : mfc::SW_HIDE);
}

// Every owner box and the class list save at once when used, so the panel has no separate apply
// step. The first eight owner boxes have consecutive ids; the ninth and tenth have ids of their
// own and are wired separately.
CAEClassPanel::CAEClassPanel(UINT templateId, CAEPropertyPage& page) : CAEPanel(templateId, page) {
    for (int id = IDC_AE_OWNER_FIRST; id < IDC_AE_OWNER_FIRST + 8; ++id)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this] { SaveData(); });
    for (const int id : {IDC_AE_OWNER_9, IDC_AE_OWNER_10})
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this] { SaveData(); });
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_AE_CLASS, [this] { SaveData(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_ALL, [this] { OnAll(true); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_NONE, [this] { OnAll(false); });
}

BOOL CAEClassPanel::OnInitDialog() {
    CDialog::OnInitDialog();
    // The list is built once, when the dialog is created, from the class mask valid at that
    // moment. LoadClass() depends on it, so it must be filled before data is loaded.
    m_items = BuildClassList(ClassMask(), true, ResourceText);
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS))) {
        combo->ResetContent();
        // Rows are added in the order of m_items because LoadClass() uses a position in m_items as
        // the combo row. The item data carries class and race for SaveClass().
        for (const TClassItem& item : m_items) {
            const int at = combo->AddString(item.text.c_str());
            combo->SetItemData(at, item.data);
        }
    }
    return TRUE;
}

// The stored row is passed along with the class and race, and FindClassItem() decides from all
// three which row to select.
void CAEClassPanel::LoadClass(int listIndex, WORD classId, int race) {
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS)))
        combo->SetCurSel(FindClassItem(m_items, listIndex, classId, race));
}

// Returns false and leaves all three outputs untouched when no row is chosen, so callers can pass
// the node's own fields and keep their values.
bool CAEClassPanel::SaveClass(int& listIndex, WORD& classId, int& race) const {
    auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS));
    const int at = combo != nullptr ? combo->GetCurSel() : -1;
    if (at < 0)
        return false;
    // Item data packs the class id in the low 16 bits and the race above them: 0x00020005 gives
    // class 5 and race 2.
    const auto data = static_cast<DWORD>(combo->GetItemData(at));
    listIndex = at;
    classId = static_cast<WORD>(data & 0xFFFF);
    race = static_cast<int>(data >> 16);
    return true;
}

// OwnerChecks() spreads the mask over ten check values; the first eight go to the consecutive
// boxes and the last two to the separately numbered ones. SaveOwners() must keep the same order.
void CAEClassPanel::LoadOwners(WORD flags) {
    const std::array<int, 10> checks = OwnerChecks(flags);
    for (int k = 0; k < 8; ++k)
        CheckDlgButton(IDC_AE_OWNER_FIRST + k, checks[k]);
    CheckDlgButton(IDC_AE_OWNER_9, checks[8]);
    CheckDlgButton(IDC_AE_OWNER_10, checks[9]);
}

// Each state is reduced to 0 or 1 before OwnerFlags() packs the ten values back into one mask.
WORD CAEClassPanel::SaveOwners() const {
    std::array<int, 10> checks{};
    for (int k = 0; k < 8; ++k)
        checks[k] = IsDlgButtonChecked(IDC_AE_OWNER_FIRST + k) ? 1 : 0;
    checks[8] = IsDlgButtonChecked(IDC_AE_OWNER_9) ? 1 : 0;
    checks[9] = IsDlgButtonChecked(IDC_AE_OWNER_10) ? 1 : 0;
    return OwnerFlags(checks);
}

void CAEClassPanel::OnAll(bool on) {
    // 0x03FF has its ten low bits set, one for each owner box. The boxes are changed first because
    // SaveData() reads the owners back from them.
    LoadOwners(on ? 0x03FF : 0);
    SaveData();
}

// ---- Listed objects ----

CObjListDlg::CObjListDlg(CAEPropertyPage& page) : CAEPanel(IDD, page) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_ADD_SELECTED, [this] { OnAddSelected(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_REMOVE, [this] { OnRemove(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_GO_TO, [this] { OnGoTo(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_LIST_OPTION, [this] { SaveData(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_LIST_OPTION_ALL, [this] { SaveData(); });
    // Selecting rows changes nothing in the node, so it only refreshes the buttons and saves
    // nothing.
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_AE_OBJECT_LIST, [this] { UpdateButtons(); });
}

BOOL CObjListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // FALSE means the exchange is not saving. DDX_Control ties m_list to the dialog's list box;
    // until then m_list has no widget, which is what the guards in the methods below test.
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_AE_OBJECT_LIST, m_list);
    return TRUE;
}

// Rebuilds the list from the node. The label is only for reading; the object number in the item
// data is what SaveData() and the buttons use.
void CObjListDlg::LoadData() {
    CAEObj* node = Node();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || m_list.GetWidget() == nullptr)
        return;
    m_list.ResetContent();
    for (const WORD number : selector->objects) {
        const int at = m_list.AddString(ObjectLabel(Doc(), number).c_str());
        m_list.SetItemData(at, number);
    }
    // The two options are one radio pair, and any nonzero listOption shows the second.
    CheckRadioButton(IDC_AE_LIST_OPTION, IDC_AE_LIST_OPTION_ALL,
                     selector->listOption != 0 ? IDC_AE_LIST_OPTION_ALL : IDC_AE_LIST_OPTION);
    UpdateButtons();
}

// The list box is the working copy: the node's object list is emptied and rebuilt from the rows,
// in row order. Whatever adds or removes rows must therefore call this afterwards.
void CObjListDlg::SaveData() {
    CAEObj* node = Node();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || m_list.GetWidget() == nullptr)
        return;
    // The copy has to be taken before the list is cleared, or there would be nothing to compare
    // the new contents with.
    const CAEObjSelector before = *selector;
    selector->objects.clear();
    for (int i = 0; i < m_list.GetCount(); ++i)
        selector->objects.push_back(static_cast<WORD>(m_list.GetItemData(i)));
    selector->listOption = IsDlgButtonChecked(IDC_AE_LIST_OPTION_ALL) ? 1 : 0;
    if (!Same(before, *selector))
        MarkModified(Doc());
    UpdateButtons();
}

void CObjListDlg::OnAddSelected() {
    // Old row selections are dropped so that only the rows added below end up selected.
    for (int i = 0; i < m_list.GetCount(); ++i)
        m_list.SetSel(i, FALSE);
    CQuorEditView* view = View();
    if (view != nullptr && view->selection != nullptr) {
        for (CVisualObj* obj : view->selection->selected) {
            // The limit is tested before each object, so a large map selection fills the list up
            // to kMaxListedObjects and the rest is left out.
            if (m_list.GetCount() >= kMaxListedObjects)
                break;
            // Number 0 means no object, so an object carrying it could not be found again from the
            // list.
            if (obj == nullptr || obj->number == 0)
                continue;
            bool listed = false;
            // An object already listed is skipped, which also keeps its row unselected after this
            // call.
            for (int i = 0; i < m_list.GetCount() && !listed; ++i)
                listed = m_list.GetItemData(i) == obj->number;
            if (listed)
                continue;
            // The row is taken from AddString() rather than assumed to be the last, so data and
            // selection go to the right entry wherever it lands.
            const int at = m_list.AddString(ObjectLabel(Doc(), obj->number).c_str());
            m_list.SetItemData(at, obj->number);
            m_list.SetSel(at, TRUE);
        }
    }
    SaveData();
}

void CObjListDlg::OnRemove() {
    // Runs from the end because deleting a row shifts the later ones down. With rows 1 and 2
    // selected, deleting 1 first would move 2 to position 1 and a forward loop would pass over it.
    for (int i = m_list.GetCount() - 1; i >= 0; --i)
        if (m_list.GetSel(i) > 0)
            m_list.DeleteString(i);
    SaveData();
}

// With several rows selected, the view goes to the topmost one only.
void CObjListDlg::OnGoTo() {
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetSel(i) > 0) {
            GoToObject(Doc(), static_cast<WORD>(m_list.GetItemData(i)));
            return;
        }
}

// Must run after every change of rows or selection. Removing needs just a non-empty list, while
// going to an object needs a selected row.
void CObjListDlg::UpdateButtons() {
    if (m_list.GetWidget() == nullptr)
        return;
    const int count = m_list.GetCount();
    Enable(IDC_AE_REMOVE, count > 0);
    Enable(IDC_AE_ADD_SELECTED, count < kMaxListedObjects);
    Enable(IDC_AE_GO_TO, count > 0 && m_list.GetSelCount() > 0);
}

// ---- Objects by class ----

CObjTypeDlg::CObjTypeDlg(CAEPropertyPage& page) : CAEClassPanel(IDD, page) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_COUNT_OPTION, [this] { SaveData(); });
    // The second count option has no constant of its own; its id is the first one's plus 1, here
    // and in the load and save code.
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_COUNT_OPTION + 1, [this] { SaveData(); });
    // The count is saved when the field loses focus, not on every keystroke.
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_AE_COUNT, [this] { SaveData(); });
}

// Read while the class list is being built; without a node the mask is 0.
WORD CObjTypeDlg::ClassMask() const {
    CAEObj* node = Node();
    return node != nullptr ? node->GetObjectClassMask() : 0;
}

BOOL CObjTypeDlg::OnInitDialog() {
    // The base call comes first, as it creates the controls that are shown or hidden below.
    CAEClassPanel::OnInitDialog();
    CAEObj* node = Node();
    // The count controls are hidden only if a node exists and says it uses no count; without a
    // node they stay visible.
    const bool count = node == nullptr || node->UsesObjectCount() != 0;
    for (const int id : {int(IDC_AE_COUNT_LABEL), int(IDC_AE_COUNT_OPTION), IDC_AE_COUNT_OPTION + 1,
                         int(IDC_AE_COUNT_NOTE), int(IDC_AE_COUNT)})
        Show(id, count);
    return TRUE;
}

void CObjTypeDlg::LoadData() {
    CAEObj* node = Node();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || GetWidget() == nullptr)
        return;
    LoadClass(selector->listIndex, selector->classId, selector->race);
    CheckRadioButton(IDC_AE_COUNT_OPTION, IDC_AE_COUNT_OPTION + 1,
                     selector->countOption != 0 ? IDC_AE_COUNT_OPTION + 1 : IDC_AE_COUNT_OPTION);
    SetDlgItemText(IDC_AE_COUNT, selector->count.c_str());
    LoadOwners(selector->ownerFlags);
}

void CObjTypeDlg::SaveData() {
    CAEObj* node = Node();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || GetWidget() == nullptr)
        return;
    const CAEObjSelector before = *selector;
    // SaveClass() writes the row and class straight into the selector, but the race goes through a
    // local int because the selector keeps it as a byte. With no row chosen, all three keep their
    // old values.
    int race = selector->race;
    if (SaveClass(selector->listIndex, selector->classId, race))
        selector->race = static_cast<BYTE>(race);
    selector->countOption = IsDlgButtonChecked(IDC_AE_COUNT_OPTION + 1) ? 1 : 0;
    // The count is kept as the text typed; it is not converted or checked here.
    selector->count = GetDlgItemText(IDC_AE_COUNT).Str();
    selector->ownerFlags = SaveOwners();
    if (!Same(before, *selector))
        MarkModified(Doc());
}

// ---- Holder chosen on the map ----

CHolderObjDlg::CHolderObjDlg(CAEPropertyPage& page) : CAEPanel(IDD, page) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_ADD_SELECTED, [this] { OnTakeSelected(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_REMOVE, [this] { OnClear(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_GO_TO, [this] { OnGoTo(); });
}

// Shows the one chosen object. Removing and going to it make sense only for a nonzero number, so
// both buttons follow it.
void CHolderObjDlg::LoadData() {
    CAEObj* node = Node();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_AE_OBJECT_NAME, ObjectLabel(Doc(), holder->objectNumber).c_str());
    Enable(IDC_AE_REMOVE, holder->objectNumber != 0);
    Enable(IDC_AE_GO_TO, holder->objectNumber != 0);
}

// The button writes the node directly and then reloads, since the panel has no editable control
// holding the number. With nothing selected on the map the present holder is kept.
void CHolderObjDlg::OnTakeSelected() {
    CAEObj* node = Node();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    CVisualObj* obj = FirstSelected();
    if (holder == nullptr || obj == nullptr)
        return;
    if (holder->objectNumber != obj->number) {
        holder->objectNumber = obj->number;
        MarkModified(Doc());
    }
    LoadData();
}

// Clearing stores number 0. Doing so when it is already 0 leaves the document unmarked but still
// refreshes the panel.
void CHolderObjDlg::OnClear() {
    CAEObj* node = Node();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr)
        return;
    if (holder->objectNumber != 0) {
        holder->objectNumber = 0;
        MarkModified(Doc());
    }
    LoadData();
}

void CHolderObjDlg::OnGoTo() {
    CAEObj* node = Node();
    if (CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr)
        GoToObject(Doc(), holder->objectNumber);
}

// ---- Holders by class ----

CHolderTypeDlg::CHolderTypeDlg(CAEPropertyPage& page) : CAEClassPanel(IDD, page) {}

void CHolderTypeDlg::LoadData() {
    CAEObj* node = Node();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr || GetWidget() == nullptr)
        return;
    LoadClass(holder->listIndex, holder->classId, holder->GetRace());
    LoadOwners(holder->ownerFlags);
}

void CHolderTypeDlg::SaveData() {
    CAEObj* node = Node();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr || GetWidget() == nullptr)
        return;
    // Copied before SaveClass() and SaveOwners() change the holder in place.
    const CAEHolder before = *holder;
    int race = holder->GetRace();
    if (SaveClass(holder->listIndex, holder->classId, race))
        holder->SetRace(race);
    holder->ownerFlags = SaveOwners();
    if (!Same(before, *holder))
        MarkModified(Doc());
}

// ---- Area rectangle ----

CAreaRectDlg::CAreaRectDlg(CAEPropertyPage& page, int index) : CAEPanel(IDD, page), areaIndex(index) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_PICK, [this] { OnPick(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_GO_TO, [this] { OnGoTo(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_CENTRE_ON_VIEW, [this] { OnCentreOnView(); });
}

// Looked up afresh on each call, so a change of node or of areaIndex takes effect at once and no
// pointer is kept between calls.
CAEArea* CAreaRectDlg::Area() const {
    CAEObj* node = Node();
    return node != nullptr ? node->GetArea(areaIndex) : nullptr;
}

void CAreaRectDlg::LoadData() {
    CAEArea* area = Area();
    if (area == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_AE_CORNER_1, CornerText(area->left, area->top).c_str());
    SetDlgItemText(IDC_AE_CORNER_2, CornerText(area->right, area->lower).c_str());
}

// The pick button's own check is the only record of whether picking is on, so there is no flag
// that could disagree with it.
bool CAreaRectDlg::IsPicking() const {
    const mfc::CButton* pick = GetWidget() != nullptr ? Button(this, IDC_AE_PICK) : nullptr;
    return pick != nullptr && pick->GetCheck() != 0;
}

// Puts the button back to its resting state without touching the area.
void CAreaRectDlg::Uncheck() {
    if (GetWidget() == nullptr)
        return;
    if (mfc::CButton* pick = Button(this, IDC_AE_PICK))
        pick->SetCheck(0);
}

void CAreaRectDlg::OnPick() {
    CAEArea* area = Area();
    if (area == nullptr)
        return;
    // The click has already toggled the button, so an unchecked one here means the user has just
    // switched picking off, and the rules dialog is told to end it.
    if (!IsPicking()) {
        if (CRulesDlg* dialog = GetOpenRulesDlg())
            dialog->EndPickingAndSelect();
        return;
    }
    int column = 0;
    int row = 0;
    ViewCentre(column, row);
    // An empty area would give nothing to see or to drag, so it first receives one tile at the
    // view's centre. Only that case changes the node here.
    if (GiveEmptyAreaOneTile(*area, column, row)) {
        MarkModified(Doc());
        LoadData();
    }
    // Done after the area may have been filled, because Highlight() copies the rectangle as it
    // stands.
    if (auto* page = dynamic_cast<CAEAreaPage*>(&m_page))
        page->Highlight(true);
    CQuorEditView* view = View();
    if (view == nullptr)
        return;
    // Areas are stored in tiles while the view works in pixels. The array is a local, which is
    // enough because SendMessage() returns only after the message is handled; a posted message
    // would outlive it.
    const std::int32_t pixels[4] = {area->left * kTilePixels, area->top * kTilePixels,
                                    area->right * kTilePixels, area->lower * kTilePixels};
    view->SendMessage(WM_PICK_AREA, 0, reinterpret_cast<LPARAM>(pixels));
    view->CenterOn(mfc::CPoint((pixels[0] + pixels[2]) / 2, (pixels[1] + pixels[3]) / 2));
}

void CAreaRectDlg::OnGoTo() {
    CAEArea* area = Area();
    CQuorEditView* view = View();
    if (area == nullptr || view == nullptr)
        return;
    // The sum is multiplied before it is halved so that half tiles survive: edges 4 and 7 give 11
    // * kTilePixels / 2, which is 5.5 tiles, where halving first would give 5.
    view->CenterOn(mfc::CPoint((area->left + area->right) * kTilePixels / 2,
                               (area->top + area->lower) * kTilePixels / 2));
}

void CAreaRectDlg::OnCentreOnView() {
    CAEArea* area = Area();
    if (area == nullptr)
        return;
    int column = 0;
    int row = 0;
    ViewCentre(column, row);
    // CentreAreaOn() changes the area in place, so the old values are kept to tell whether it
    // really moved.
    const CAEArea before = *area;
    CentreAreaOn(*area, column, row);
    if (!Same(before, *area))
        MarkModified(Doc());
    LoadData();
    // The highlight holds its own copy of the rectangle and must be refreshed after the move.
    if (auto* page = dynamic_cast<CAEAreaPage*>(&m_page))
        page->Highlight(true);
}

// ---- Area around an object ----

CAreaObjectDlg::CAreaObjectDlg(CAEPropertyPage& page, int index) : CAEPanel(IDD, page), areaIndex(index) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_ADD_SELECTED, [this] { OnTakeSelected(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_REMOVE, [this] { OnClear(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_AE_GO_TO, [this] { OnGoTo(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_AE_AREA_TEXT, [this] { SaveData(); });
}

CAEArea* CAreaObjectDlg::Area() const {
    CAEObj* node = Node();
    return node != nullptr ? node->GetArea(areaIndex) : nullptr;
}

void CAreaObjectDlg::LoadData() {
    CAEArea* area = Area();
    if (area == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_AE_OBJECT_NAME, ObjectLabel(Doc(), area->objectNumber).c_str());
    SetDlgItemText(IDC_AE_AREA_TEXT, area->text.c_str());
    Enable(IDC_AE_REMOVE, area->objectNumber != 0);
    Enable(IDC_AE_GO_TO, area->objectNumber != 0);
}

// Only the text is taken from the controls; the object number is written by the take and remove
// handlers.
void CAreaObjectDlg::SaveData() {
    CAEArea* area = Area();
    if (area == nullptr || GetWidget() == nullptr)
        return;
    const std::string text = GetDlgItemText(IDC_AE_AREA_TEXT).Str();
    if (area->text != text) {
        area->text = text;
        MarkModified(Doc());
    }
}

void CAreaObjectDlg::OnTakeSelected() {
    CAEArea* area = Area();
    CVisualObj* obj = FirstSelected();
    if (area == nullptr || obj == nullptr)
        return;
    // The text goes to the area first because LoadData() below refills the field from it, and
    // typing not yet saved would be lost.
    SaveData();
    if (area->objectNumber != obj->number) {
        area->objectNumber = obj->number;
        MarkModified(Doc());
    }
    LoadData();
}

void CAreaObjectDlg::OnClear() {
    CAEArea* area = Area();
    if (area == nullptr)
        return;
    // Saved first for the same reason: the reload below overwrites the text field.
    SaveData();
    if (area->objectNumber != 0) {
        area->objectNumber = 0;
        MarkModified(Doc());
    }
    LoadData();
}

void CAreaObjectDlg::OnGoTo() {
    if (CAEArea* area = Area())
        GoToObject(Doc(), area->objectNumber);
}

// ---- Pages with two panels ----

CAETwoPanelPage::CAETwoPanelPage(UINT templateId, CAEPanel& first, CAEPanel& second, int firstRadio,
                                 int secondRadio)
    : CAEPropertyPage(templateId), m_first(first), m_second(second), m_firstRadio(firstRadio),
      m_secondRadio(secondRadio) {
    // The two panels belong to the derived page and are constructed after this base, so the
    // constructor may keep references to them but must not call them. The handlers run only on
    // later clicks.
    OnNotifyEntry(mfc::BN_CLICKED, UINT(firstRadio), [this] { OnForm(0); });
    OnNotifyEntry(mfc::BN_CLICKED, UINT(secondRadio), [this] { OnForm(1); });
}

BOOL CAETwoPanelPage::OnInitDialog() {
    CAEPropertyPage::OnInitDialog();
    // Each panel becomes a child of the page and is set at its placeholder control. A panel that
    // could not be created is skipped, and ShowForm() allows for that by testing its widget.
    if (m_first.Create(m_first.GetTemplateId(), this))
        mfc::PlaceAtDlgItem(this, IDC_AE_PANEL_PLACE, &m_first);
    if (m_second.Create(m_second.GetTemplateId(), this))
        mfc::PlaceAtDlgItem(this, IDC_AE_PANEL_PLACE2, &m_second);
    // Comes last, when both panels exist, so the one not in use is hidden from the start.
    ShowForm(m_form);
    return TRUE;
}

BOOL CAETwoPanelPage::DestroyWindow() {
    // The panels' windows are taken down before the page that is their parent.
    m_first.DestroyWindow();
    m_second.DestroyWindow();
    return CAEPropertyPage::DestroyWindow();
}

// Any nonzero form counts as 1. The choice is remembered even without a window, so OnInitDialog()
// can show it later.
void CAETwoPanelPage::ShowForm(int form) {
    m_form = form != 0 ? 1 : 0;
    if (GetWidget() == nullptr)
        return;
    CheckRadioButton(m_firstRadio, m_secondRadio, m_form == 0 ? m_firstRadio : m_secondRadio);
    if (m_first.GetWidget() != nullptr)
        m_first.ShowWindow(m_form == 0 ? mfc::SW_SHOW : mfc::SW_HIDE);
    if (m_second.GetWidget() != nullptr)
        m_second.ShowWindow(m_form == 1 ? mfc::SW_SHOW : mfc::SW_HIDE);
}

void CAETwoPanelPage::OnForm(int form) {
    // m_form is set before saving because the pages' SaveData() derives the node's mode or flag
    // from it; in the other order the old form would be stored.
    m_form = form;
    SaveData();
    ShowForm(form);
}

// ---- Object page ----

CAEObjPage::CAEObjPage()
    : CAETwoPanelPage(IDD_AE_OBJECTS, listPanel, classPanel, IDC_AE_LISTED_FORM, IDC_AE_CLASS_FORM) {}

void CAEObjPage::LoadData() {
    CAEObj* node = GetAEObj();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || GetWidget() == nullptr)
        return;
    // The node decides which forms it accepts. A form it refuses has its radio button disabled and
    // its panel neither loaded nor saved.
    const bool list = node->AllowsObjectList() != 0;
    const bool filter = node->AllowsObjectFilter() != 0;
    if (mfc::CWnd* radio = GetDlgItem(IDC_AE_LISTED_FORM))
        radio->EnableWindow(list ? TRUE : FALSE);
    if (mfc::CWnd* radio = GetDlgItem(IDC_AE_CLASS_FORM))
        radio->EnableWindow(filter ? TRUE : FALSE);
    if (list)
        listPanel.LoadData();
    if (filter)
        classPanel.LoadData();
    ShowForm(selector->mode == 0 ? 0 : 1);
}

// Both permitted panels are saved, not just the visible one, so switching forms does not lose what
// was entered in the other.
void CAEObjPage::SaveData() {
    CAEObj* node = GetAEObj();
    CAEObjSelector* selector = node != nullptr ? node->GetObjects() : nullptr;
    if (selector == nullptr || GetWidget() == nullptr)
        return;
    const BYTE mode = m_form == 0 ? 0 : 1;
    if (selector->mode != mode) {
        selector->mode = mode;
        MarkModified(GetAEDocument());
    }
    if (node->AllowsObjectList())
        listPanel.SaveData();
    if (node->AllowsObjectFilter())
        classPanel.SaveData();
}

// ---- Holder page ----

CAEHolderPage::CAEHolderPage()
    : CAETwoPanelPage(IDD_AE_HOLDER, objectPanel, classPanel, IDC_AE_HOLDER_OBJECT_FORM, IDC_AE_CLASS_FORM) {}

void CAEHolderPage::LoadData() {
    CAEObj* node = GetAEObj();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr || GetWidget() == nullptr)
        return;
    objectPanel.LoadData();
    classPanel.LoadData();
    // Bit 0 of the holder's flags selects the form: clear for a chosen object, set for a class.
    ShowForm(holder->flags & 1);
}

void CAEHolderPage::SaveData() {
    CAEObj* node = GetAEObj();
    CAEHolder* holder = node != nullptr ? node->GetHolder() : nullptr;
    if (holder == nullptr || GetWidget() == nullptr)
        return;
    // Replaces bit 0 and keeps the others: flags 0x06 with the class form become 0x07, and 0x07
    // with the object form become 0x06.
    const BYTE flags = static_cast<BYTE>((holder->flags & ~1) | (m_form != 0 ? 1 : 0));
    if (holder->flags != flags) {
        holder->flags = flags;
        MarkModified(GetAEDocument());
    }
    objectPanel.SaveData();
    classPanel.SaveData();
}

// ---- Area pages ----

CAEAreaPage::CAEAreaPage(int areaIndex, UINT pageId)
    : CAETwoPanelPage(IDD_AE_AREA, rectPanel, objectPanel, IDC_AE_AREA_RECT_FORM, IDC_AE_AREA_OBJECT_FORM),
      rectPanel(*this, areaIndex), objectPanel(*this, areaIndex), m_areaIndex(areaIndex), m_pageId(pageId) {}

// The index is held by the page and by both panels, and the three must agree or the panels would
// edit another area than the page. Nothing is reloaded here, so LoadData() has to follow for the
// controls to show the new area.
void CAEAreaPage::SetAreaIndex(int index) {
    m_areaIndex = index;
    rectPanel.areaIndex = index;
    objectPanel.areaIndex = index;
}

void CAEAreaPage::LoadData() {
    CAEObj* node = GetAEObj();
    CAEArea* area = node != nullptr ? node->GetArea(m_areaIndex) : nullptr;
    if (area == nullptr || GetWidget() == nullptr)
        return;
    rectPanel.LoadData();
    objectPanel.LoadData();
    ShowForm(area->mode == 0 ? 0 : 1);
    // Only the rectangle form has tiles to show on the map. The other form does not switch the
    // highlight off here; OnForm() does that when the user changes form.
    if (area->mode == 0)
        Highlight(true);
}

void CAEAreaPage::SaveData() {
    CAEObj* node = GetAEObj();
    CAEArea* area = node != nullptr ? node->GetArea(m_areaIndex) : nullptr;
    if (area == nullptr || GetWidget() == nullptr)
        return;
    const BYTE mode = m_form == 0 ? 0 : 1;
    if (area->mode != mode) {
        area->mode = mode;
        MarkModified(GetAEDocument());
    }
    // The rectangle panel needs no saving: its corners are display text, and picking, centring and
    // SetArea() write the area directly.
    objectPanel.SaveData();
}

void CAEAreaPage::OnForm(int form) {
    // A click on the form already shown would otherwise save and redraw for nothing.
    if (form == m_form)
        return;
    CAETwoPanelPage::OnForm(form);
    Highlight(form == 0);
}

// Leaving the page must not leave its traces on the map: the highlight goes first, then any
// picking still in progress is ended through the rules dialog.
BOOL CAEAreaPage::OnKillActive() {
    Highlight(false);
    if (rectPanel.IsPicking())
        if (CRulesDlg* dialog = GetOpenRulesDlg())
            dialog->EndPickingAndSelect();
    return CAEPropertyPage::OnKillActive();
}

// Takes the edges in tiles, the unit the area stores.
void CAEAreaPage::SetArea(int left, int top, int right, int bottom) {
    CAEObj* node = GetAEObj();
    CAEArea* area = node != nullptr ? node->GetArea(m_areaIndex) : nullptr;
    if (area == nullptr)
        return;
    if (area->left != left || area->top != top || area->right != right || area->lower != bottom) {
        area->left = left;
        area->top = top;
        area->right = right;
        area->lower = bottom;
        MarkModified(GetAEDocument());
    }
    // Reloading runs even for equal values; it renews the corner texts and, in the rectangle form,
    // the highlight on the map.
    LoadData();
}

void CAEAreaPage::Highlight(bool on) {
    CQuorEditView* view = View();
    CQuorEditDoc* doc = GetAEDocument();
    if (view == nullptr)
        return;
    CAEObj* node = GetAEObj();
    CAEArea* area = node != nullptr ? node->GetArea(m_areaIndex) : nullptr;
    // The view's highlight rectangle is in pixels and is a copy, so each change to the area needs
    // another call to show up.
    if (on && area != nullptr)
        EditState().areaRect = mfc::CRect(area->left * kTilePixels, area->top * kTilePixels,
                                          area->right * kTilePixels, area->lower * kTilePixels);
    const bool show = on && area != nullptr;
    // Returns early only when the highlight is off and stays off. When it is on and stays on, the
    // views are still updated, since the rectangle may have moved.
    if (view->showArea == show && !show)
        return;
    view->showArea = show;
    if (doc != nullptr)
        doc->UpdateAllViews(0, nullptr);
}

// ---- Spawn page ----

CAESpawnObjPage::CAESpawnObjPage() : CAEPropertyPage(IDD_AE_SPAWN) {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_AE_CLASS, [this] { SaveData(); });
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_AE_SPAWN_KINGDOM, [this] { SaveData(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_AE_SPAWN_COUNT, [this] { SaveData(); });
}

BOOL CAESpawnObjPage::OnInitDialog() {
    CAEPropertyPage::OnInitDialog();
    m_items = BuildClassList(7, false, ResourceText);
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS))) {
        combo->ResetContent();
        for (const TClassItem& item : m_items) {
            const int at = combo->AddString(item.text.c_str());
            combo->SetItemData(at, item.data);
        }
    }
    // Needs the kingdom list's control, so it follows the base class's initialisation; it fills
    // the list but does not choose the node's kingdom, which LoadData() does.
    RefreshKingdomNames();
    return TRUE;
}

void CAESpawnObjPage::RefreshKingdomNames() {
    auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_SPAWN_KINGDOM));
    CQuorEditDoc* doc = GetAEDocument();
    if (combo == nullptr || doc == nullptr)
        return;
    // Clearing the list drops its selection. The rows come back in the same order, so the old row
    // number still means the same owner after a renaming.
    const int chosen = combo->GetCurSel();
    combo->ResetContent();
    for (int k = 1; k <= kKingdoms; ++k)
        combo->AddString(doc->GetKingdomName(k).c_str());
    // Neutral and no owner follow the kingdoms in this order because the stored value is the row
    // plus 1.
    combo->AddString(ResourceText(IDS_KINGDOM_NEUTRAL).c_str());
    combo->AddString(ResourceText(IDS_KINGDOM_NO_OWNER).c_str());
    combo->SetCurSel(chosen);
}

void CAESpawnObjPage::LoadData() {
    auto* spawn = dynamic_cast<CASpawnObj*>(GetAEObj());
    if (spawn == nullptr || GetWidget() == nullptr)
        return;
    SetDlgItemText(IDC_AE_SPAWN_COUNT, spawn->count.c_str());
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS)))
        combo->SetCurSel(FindClassItem(m_items, spawn->listIndex, spawn->classId, spawn->race));
    // Values 1 to 10 select rows 0 to 9, so 10 selects the last row; anything else, such as 0,
    // leaves the list without a selection.
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_SPAWN_KINGDOM)))
        combo->SetCurSel(spawn->kingdom >= 1 && spawn->kingdom <= 10 ? spawn->kingdom - 1 : -1);
}

void CAESpawnObjPage::SaveData() {
    auto* spawn = dynamic_cast<CASpawnObj*>(GetAEObj());
    if (spawn == nullptr || GetWidget() == nullptr)
        return;
    bool changed = false;
    const std::string count = GetDlgItemText(IDC_AE_SPAWN_COUNT).Str();
    // Each field is compared before it is overwritten, and the results are gathered so that the
    // document is marked once at the end.
    changed |= spawn->count != count;
    spawn->count = count;
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_CLASS)); combo != nullptr) {
        const int at = combo->GetCurSel();
        // Without a chosen row the class, race and stored row keep their values instead of being
        // cleared.
        if (at >= 0) {
            const auto data = static_cast<DWORD>(combo->GetItemData(at));
            const auto classId = static_cast<WORD>(data & 0xFFFF);
            const auto race = static_cast<BYTE>(data >> 16);
            changed |= spawn->classId != classId || spawn->race != race;
            // The row is stored but not compared, so a new position in the list with the same
            // class and race is no edit.
            spawn->listIndex = at;
            spawn->classId = classId;
            spawn->race = race;
        }
    }
    if (auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_AE_SPAWN_KINGDOM)); combo != nullptr) {
        const int at = combo->GetCurSel();
        if (at >= 0) {
            // Reverses the step in LoadData(): row 0 is stored as kingdom 1.
            const auto kingdom = static_cast<BYTE>(at + 1);
            changed |= spawn->kingdom != kingdom;
            spawn->kingdom = kingdom;
        }
    }
    if (changed)
        MarkModified(GetAEDocument());
}
