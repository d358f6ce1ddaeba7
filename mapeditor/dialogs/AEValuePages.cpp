/*
 * Moves single values between the selected node and the page controls: LoadData copies from node
 * to member to control, and SaveData goes the other way. A node of another kind is never written
 * to. The pages that refer to something by name share a base class, which fills a list from the
 * document in OnInitDialog and then matches entries by their text. The order page instead matches
 * by the code attached to each entry. Stored values that the controls cannot show are kept until
 * the user makes a choice, so merely opening a page does not alter them.
 */
#include "mapeditor/dialogs/AEValuePages.h"

#include "compat/mfc/ResourceBundle.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/QuorEditDoc.h"

using namespace mfc;

namespace {

// A missing string becomes an empty entry name instead of a null pointer.
std::string ResourceText(UINT id) {
    const std::string* text = AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

} // namespace

// ---- No properties ----

CAENoPropPage::CAENoPropPage() : CAEPropertyPage(kNoPropertiesPage) {}

// ---- Texts ----

CAESetTimerPage::CAESetTimerPage() : CAEPropertyPage(IDD_AE_SET_TIMER) {
    // The text is stored when its box loses the focus, the flag at once on a click.
    SaveOn(EN_KILLFOCUS, IDC_AE_TIMER_TEXT);
    SaveOnClick(IDC_AE_TIMER_FLAG);
}

void CAESetTimerPage::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_AE_TIMER_TEXT, m_strTimer);
    DDX_Check(dx, IDC_AE_TIMER_FLAG, m_bFlag);
}

void CAESetTimerPage::LoadData() {
    if (auto* node = dynamic_cast<CASetTimer*>(GetAEObj())) {
        m_strTimer = CString(node->timerText);
        m_bFlag = node->flag != 0 ? 1 : 0;
    }
    UpdateData(FALSE);
}

void CAESetTimerPage::SaveData() {
    // UpdateData reads both controls together, so a click on the flag also stores the text typed
    // so far.
    UpdateData(TRUE);
    if (auto* node = dynamic_cast<CASetTimer*>(GetAEObj())) {
        node->timerText = m_strTimer.Str();
        // The flag is rewritten only when its truth changes: a stored 3 with the box checked stays
        // 3, and unchecking it stores 0.
        if ((node->flag != 0) != (m_bFlag != 0))
            node->flag = m_bFlag != 0 ? 1 : 0;
    }
}

CAETimePage::CAETimePage() : CAEPropertyPage(IDD_AE_TIME) {
    SaveOn(EN_KILLFOCUS, IDC_AE_TIME);
}

void CAETimePage::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_AE_TIME, m_strTime);
}

void CAETimePage::LoadData() {
    CAEObj* node = GetAEObj();
    std::string* time = node != nullptr ? node->GetTime() : nullptr;
    if (time == nullptr)
        return;
    m_strTime = CString(*time);
    UpdateData(FALSE);
}

// The node is asked for its time field first; without one, neither the node nor m_strTime changes.
void CAETimePage::SaveData() {
    CAEObj* node = GetAEObj();
    std::string* time = node != nullptr ? node->GetTime() : nullptr;
    if (time == nullptr)
        return;
    UpdateData(TRUE);
    *time = m_strTime.Str();
}

CAEExpressionPage::CAEExpressionPage() : CAEPropertyPage(IDD_AE_EXPRESSION) {
    SaveOn(EN_KILLFOCUS, IDC_AE_EXPRESSION);
}

void CAEExpressionPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_AE_EXPRESSION, m_wndExpression);
    DDX_Text(dx, IDC_AE_EXPRESSION, m_strExpression);
}

void CAEExpressionPage::LoadData() {
    CAEObj* node = GetAEObj();
    std::string* expression = node != nullptr ? node->GetExpression() : nullptr;
    if (expression == nullptr)
        return;
    m_strExpression = CString(*expression);
    UpdateData(FALSE);
    // The limit needs an attached control, and the UpdateData call above attaches it through
    // DDX_Control. Keep this order.
    m_wndExpression.LimitText(kAEExpressionLimit);
}

void CAEExpressionPage::SaveData() {
    CAEObj* node = GetAEObj();
    std::string* expression = node != nullptr ? node->GetExpression() : nullptr;
    if (expression == nullptr)
        return;
    UpdateData(TRUE);
    *expression = m_strExpression.Str();
}

CAEExlporeAreaPage::CAEExlporeAreaPage() : CAEPropertyPage(IDD_AE_EXPLORE) {
    SaveOn(EN_KILLFOCUS, IDC_AE_TIME);
    SaveOnClick(IDC_AE_EXPLORE_FLAG);
}

void CAEExlporeAreaPage::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_AE_TIME, m_strTime);
    DDX_Check(dx, IDC_AE_EXPLORE_FLAG, m_bFlag);
}

void CAEExlporeAreaPage::LoadData() {
    // The cast limits the page to exploration nodes, although its time box has the same control id
    // as the one on the time page.
    if (auto* node = dynamic_cast<CAExploreArea*>(GetAEObj())) {
        m_strTime = CString(node->time);
        m_bFlag = node->flag != 0 ? 1 : 0;
    }
    UpdateData(FALSE);
}

void CAEExlporeAreaPage::SaveData() {
    UpdateData(TRUE);
    if (auto* node = dynamic_cast<CAExploreArea*>(GetAEObj())) {
        node->time = m_strTime.Str();
        // As with the timer flag, a nonzero value other than 1 survives as long as the box stays
        // checked.
        if ((node->flag != 0) != (m_bFlag != 0))
            node->flag = m_bFlag != 0 ? 1 : 0;
    }
}

// ---- References by name ----

CAENameReferencePage::CAENameReferencePage(UINT templateId, int listId)
    : CAEPropertyPage(templateId), m_listId(listId) {
    // Each new selection is stored at once. The list id comes from the derived page, so one
    // handler setup serves all the lists.
    SaveOn(CBN_SELCHANGE, static_cast<UINT>(listId));
}

// The base call comes first because it attaches m_wndList, which the next steps use. The list is
// emptied before FillList, so entries do not double if the page is initialised again. FillList is
// virtual and supplies the names of the derived page.
BOOL CAENameReferencePage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_wndList.ResetContent();
    FillList();
    return TRUE;
}

void CAENameReferencePage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, m_listId, m_wndList);
}

// The comparison is exact and respects case, so a stored "Timer1" does not select "timer1". If two
// entries bear the same name, the first is selected; this makes no difference to the stored value,
// which is only the name.
void CAENameReferencePage::LoadData() {
    UpdateData(FALSE);
    const std::string* name = NameField();
    // Without a control behind the list there are no entries to search, and the calls below are
    // skipped.
    if (name == nullptr || m_wndList.GetWidget() == nullptr)
        return;
    for (int i = 0; i < m_wndList.GetCount(); ++i) {
        CString text;
        m_wndList.GetLBText(i, text);
        if (text.Str() == *name) {
            m_wndList.SetCurSel(i);
            return;
        }
    }
    // A name that no entry shows: no entry is chosen, and the name stays.
    m_wndList.SetCurSel(-1);
}

void CAENameReferencePage::SaveData() {
    UpdateData(TRUE);
    std::string* name = NameField();
    if (name == nullptr || m_wndList.GetWidget() == nullptr)
        return;
    const int selected = m_wndList.GetCurSel();
    // No selection means that the stored name matched no entry. Returning here keeps that name
    // instead of replacing it with an empty one.
    if (selected == CB_ERR)
        return;
    CString text;
    m_wndList.GetLBText(selected, text);
    *name = text.Str();
}

CAEStopTimerPage::CAEStopTimerPage() : CAENameReferencePage(IDD_AE_STOP_TIMER, IDC_AE_TIMER_LIST) {}

void CAEStopTimerPage::FillList() {
    if (CQuorEditDoc* doc = GetAEDocument()) {
        // The item data is a plain pointer to an action that the scenario owns; the list must not
        // free it. It is attached at the index AddString returns, so it belongs to the right entry
        // even if the list puts names in another order.
        for (const auto& action : doc->Scenario().actions) {
            if (action->GetKind() == 6)
                m_wndList.SetItemDataPtr(m_wndList.AddString(action->name.c_str()), action.get());
        }
    }
}

std::string* CAEStopTimerPage::NameField() {
    auto* node = dynamic_cast<CAStopTimer*>(GetAEObj());
    return node != nullptr ? &node->timer : nullptr;
}

CAERemoveQuestPage::CAERemoveQuestPage() : CAENameReferencePage(IDD_AE_REMOVE_QUEST, IDC_AE_QUEST_LIST) {}

void CAERemoveQuestPage::FillList() {
    if (CQuorEditDoc* doc = GetAEDocument()) {
        for (const auto& action : doc->Scenario().actions) {
            // Only actions of kind 0 are offered, just as the stop-timer list offers only kind 6.
            // A changed kind number must be changed here as well.
            if (action->GetKind() == 0)
                m_wndList.SetItemDataPtr(m_wndList.AddString(action->name.c_str()), action.get());
        }
    }
}

std::string* CAERemoveQuestPage::NameField() {
    auto* node = dynamic_cast<CARemoveQuest*>(GetAEObj());
    return node != nullptr ? &node->quest : nullptr;
}

CAEConversationPage::CAEConversationPage()
    : CAENameReferencePage(IDD_AE_CONVERSATION, IDC_AE_CONVERSATION_LIST) {
    // This page also saves when the list loses the focus, in addition to the save on selection set
    // up by the base class.
    SaveOn(CBN_KILLFOCUS, IDC_AE_CONVERSATION_LIST);
}

void CAEConversationPage::FillList() {
    if (CQuorEditDoc* doc = GetAEDocument()) {
        for (const auto& conversation : doc->Scenario().conversations)
            m_wndList.SetItemDataPtr(m_wndList.AddString(conversation->name.c_str()), conversation.get());
    }
}

std::string* CAEConversationPage::NameField() {
    auto* node = dynamic_cast<CAConversation*>(GetAEObj());
    return node != nullptr ? &node->conversation : nullptr;
}

// ---- Order ----

CAEOrderPage::CAEOrderPage() : CAEPropertyPage(IDD_AE_ORDER) {
    // The handler is OnChoose and not a plain save, because a choice must first lift the
    // protection of an unknown stored code.
    OnNotifyEntry(CBN_SELCHANGE, IDC_AE_ORDER, [this] { OnChoose(); });
}

BOOL CAEOrderPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_wndOrder.ResetContent();
    // Each entry carries its order code as item data, so later steps do not depend on its
    // position. Code 9, for example, gets string 10159 and the data 9.
    for (int code = 0; code < kAEOrderCount; ++code) {
        const int item = m_wndOrder.AddString(ResourceText(kAEOrderStringIds[code]).c_str());
        m_wndOrder.SetItemData(item, static_cast<DWORD_PTR>(code));
    }
    return TRUE;
}

void CAEOrderPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_AE_ORDER, m_wndOrder);
}

void CAEOrderPage::LoadData() {
    UpdateData(FALSE);
    auto* node = dynamic_cast<CAObjOrder*>(GetAEObj());
    if (node == nullptr || m_wndOrder.GetWidget() == nullptr)
        return;
    // A stored code of 20 is outside 0 to 13: the first entry is shown, m_keepStored becomes true
    // and SaveData leaves the 20 alone. A code of 13 is still valid and clears the mark left by an
    // earlier node.
    m_keepStored = node->order >= kAEOrderCount;
    if (m_keepStored) {
        m_wndOrder.SetCurSel(0);
        return;
    }
    // The entry that carries the code (names may begin alike, so a search by
    // name could stop at another order).
    for (int item = 0; item < m_wndOrder.GetCount(); ++item) {
        if (m_wndOrder.GetItemData(item) == node->order) {
            m_wndOrder.SetCurSel(item);
            return;
        }
    }
}

void CAEOrderPage::OnChoose() {
    // The mark must be cleared before the change is reported, since SaveData returns early while
    // it is set. Choosing an entry is thus what permits an unknown code to be replaced.
    m_keepStored = false;
    OnControlChange();
}

void CAEOrderPage::SaveData() {
    UpdateData(TRUE);
    auto* node = dynamic_cast<CAObjOrder*>(GetAEObj());
    if (node == nullptr || m_keepStored || m_wndOrder.GetWidget() == nullptr)
        return;
    const int selected = m_wndOrder.GetCurSel();
    // The code is taken from the item data, not from the position. The cast to BYTE loses nothing,
    // as the data are 0 to 13; with no selection the order becomes 0.
    node->order = selected != CB_ERR ? static_cast<BYTE>(m_wndOrder.GetItemData(selected)) : 0;
}

// ---- Lock or unlock ----

CAELockUnlockPage::CAELockUnlockPage() : CAEPropertyPage(IDD_AE_LOCK_UNLOCK) {
    // Both buttons need their own entry, because a click reaches only the handler of the button
    // clicked.
    SaveOnClick(IDC_AE_LOCK);
    SaveOnClick(IDC_AE_UNLOCK);
}

void CAELockUnlockPage::DoDataExchange(CDataExchange* dx) {
    // DDX_Radio numbers the buttons of the group from the lock button on: 0 is lock, 1 is unlock
    // and -1 means that none is checked.
    DDX_Radio(dx, IDC_AE_LOCK, m_nChoice);
}

void CAELockUnlockPage::LoadData() {
    // A stored choice of 2 or more has no button, so it becomes -1 and both buttons stay
    // unchecked.
    if (auto* node = dynamic_cast<CALockUnlockUnits*>(GetAEObj()))
        m_nChoice = node->lockChoice <= 1 ? node->lockChoice : -1;
    UpdateData(FALSE);
}

void CAELockUnlockPage::SaveData() {
    UpdateData(TRUE);
    auto* node = dynamic_cast<CALockUnlockUnits*>(GetAEObj());
    // With no button chosen (a stored choice that neither shows) the choice
    // stays as it is.
    if (node != nullptr && m_nChoice >= 0)
        node->lockChoice = static_cast<BYTE>(m_nChoice);
}
