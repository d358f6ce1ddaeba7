/*
 * Runs a modeless window around three lists: actions or events, rules, and the entries of the
 * selected rule. Handlers ask the model for a change, then patch or refill the lists, show the
 * affected node or rule through ShowNode or ShowRule, and let UpdateButtons set the controls from
 * the new selection. The list rows carry raw pointers to objects the model owns, so the rows and
 * the m_node and m_rule selection must be kept in step with it. Closing goes from OnCancel, which
 * may still stop it, through Close to PostNcDestroy, where the dialog deletes itself; the selected
 * rows go into the remembered choices on the way.
 */
#include "mapeditor/dialogs/RulesDlg.h"

#include "compat/mfc/DialogBars.h"
#include "compat/mfc/Providers.h"
#include "gamedata/ExportedSound.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/dialogs/AEPropertySheet.h"
#include "mapeditor/dialogs/NameDlg.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/Rule.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"

namespace {

// Set once the window exists; Close, PostNcDestroy and the destructor clear it, and only if it
// still points to the dialog that is going, so that one dialog cannot clear another's entry.
CRulesDlg* g_openRulesDlg = nullptr;

// An id without a string gives an empty text, so callers need no null check.
std::string ResourceText(DWORD id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// The controls that show only while a rule is selected.
constexpr int kRuleControls[] = {IDC_RULES_RULE_NAME,
                                 IDC_RULES_CONDITION,
                                 IDC_RULES_ENTRIES,
                                 IDC_RULES_UP,
                                 IDC_RULES_DOWN,
                                 IDC_RULES_ADD_TO_RULE,
                                 IDC_RULES_REMOVE_FROM_RULE,
                                 1423,
                                 1424,
                                 1425};

} // namespace

CRulesDlg* GetOpenRulesDlg() {
    return g_openRulesDlg;
}

// Only connects handlers; the lists and the sheet are not usable before OnInitDialog has attached
// and created them.
CRulesDlg::CRulesDlg(CQuorEditDoc& doc, mfc::CWnd* parent) : CDialog(IDD, parent), m_doc(doc), m_model(doc) {
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_RULES_NODES, [this] { OnNodeSelChange(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_RULES_RULES, [this] { OnRuleSelChange(); });
    OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_RULES_ENTRIES, [this] { OnEntrySelChange(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_SHOW_ACTIONS, [this] { OnShowActions(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_SHOW_EVENTS, [this] { OnShowEvents(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_NEW_NODE, [this] { OnNewNode(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_DELETE_NODE, [this] { OnDeleteNode(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_NEW_RULE, [this] { OnNewRule(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_DELETE_RULE, [this] { OnDeleteRule(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_ADD_TO_RULE, [this] { OnAddToRule(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_REMOVE_FROM_RULE, [this] { OnRemoveFromRule(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_UP, [this] { OnUp(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_RULES_DOWN, [this] { OnDown(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_RULES_NODE_NAME, [this] { OnNodeNameKillFocus(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_RULES_RULE_NAME, [this] { OnRuleNameKillFocus(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_RULES_CONDITION, [this] { OnConditionKillFocus(); });
    OnMessageEntry(WM_RULES_FOCUS, [this](WPARAM wParam, LPARAM) -> LRESULT {
        // The message is posted, so it can arrive after closing has begun or when there is no
        // window; it is dropped then.
        if (!m_closing && GetWidget() != nullptr)
            if (mfc::CWnd* control = GetDlgItem(static_cast<int>(wParam)))
                GotoDlgCtrl(control);
        return 0;
    });
}

// Repeats the clearing of PostNcDestroy for a dialog object that is destroyed by another way, so
// neither global keeps a pointer to it.
CRulesDlg::~CRulesDlg() {
    if (g_openRulesDlg == this)
        g_openRulesDlg = nullptr;
    if (GetAreaPickTarget() == this)
        SetAreaPickTarget(nullptr);
}

BOOL CRulesDlg::CreateModeless() {
    if (!Create(IDD, m_parentWnd))
        return FALSE;
    // Both registrations wait for a successful Create, so a failed one leaves nothing pointing
    // here.
    g_openRulesDlg = this;
    SetAreaPickTarget(this);
    ShowWindow(mfc::SW_SHOW);
    return TRUE;
}

BOOL CRulesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_RULES_NODES, m_nodes);
    mfc::DDX_Control(&dx, IDC_RULES_ENTRIES, m_entries);
    mfc::DDX_Control(&dx, IDC_RULES_RULES, m_rules);
    // Both name edits share the node name limit, so rule names are cut at the same length.
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_RULES_NODE_NAME)))
        edit->LimitText(static_cast<int>(kMaxNodeNameLength));
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(IDC_RULES_RULE_NAME)))
        edit->LimitText(static_cast<int>(kMaxNodeNameLength));

    // The sheet must exist before FillNodes, because ShowNode puts the first node's pages into it.
    m_sheet = std::make_unique<CAEPropertySheet>(this);
    if (m_sheet->Create(this))
        mfc::PlaceAtDlgItem(this, IDC_RULES_SHEET_PLACE, m_sheet.get());

    // Brought to 0 or 1, since the value is compared and stored as a flag from here on.
    m_showEvents = RememberedRulesChoices().showEvents != 0 ? 1 : 0;
    CheckRadioButton(IDC_RULES_SHOW_ACTIONS, IDC_RULES_SHOW_EVENTS,
                     m_showEvents ? IDC_RULES_SHOW_EVENTS : IDC_RULES_SHOW_ACTIONS);
    // UpdateButtons comes last of the three because it reads the rule, the entry and the node mode
    // that the two fills have settled.
    FillRules();
    FillNodes();
    UpdateButtons();
    // With an empty list the focus goes to the button that makes the first node. The FALSE below
    // tells the framework that the dialog chooses its own focus.
    FocusLater(m_nodes.GetCount() > 0 ? IDC_RULES_NODES : IDC_RULES_NEW_NODE);
    return FALSE;
}

void CRulesDlg::PostNcDestroy() {
    if (g_openRulesDlg == this)
        g_openRulesDlg = nullptr;
    if (GetAreaPickTarget() == this)
        SetAreaPickTarget(nullptr);
    // The callback runs while the object is still whole; after the delete no member may be
    // touched. The dialog must therefore be made with new.
    if (onClosed)
        onClosed();
    delete this;
}

// ---- Helpers ----

void CRulesDlg::StopSounds() {
    QuorStopAllSounds();
    QuorStopAllMidis();
}

// Builds a text such as 'Attack' in quotes with the question on the next line. Only the answer No
// counts as a refusal.
bool CRulesDlg::Confirm(const std::string& name, UINT question) {
    const std::string text = "'" + name + "'\n" + ResourceText(question);
    return mfc::AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDNO;
}

void CRulesDlg::Refuse(UINT message, int editId, const std::string& old) {
    mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (auto* edit = dynamic_cast<mfc::CEdit*>(GetDlgItem(editId))) {
        // With the old name back in the edit, the next loss of focus finds no difference and does
        // not bring the same refusal again.
        edit->SetWindowText(old.c_str());
        GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
}

void CRulesDlg::Enable(int id, bool on) {
    if (mfc::CWnd* control = GetDlgItem(id))
        control->EnableWindow(on ? TRUE : FALSE);
}

void CRulesDlg::Show(int id, bool on) {
    if (mfc::CWnd* control = GetDlgItem(id))
        control->ShowWindow(on ? mfc::SW_SHOW : mfc::SW_HIDE);
}

// Posting lets the current notification finish first, so its own focus handling does not override
// this move.
void CRulesDlg::FocusLater(int id) {
    PostMessage(WM_RULES_FOCUS, static_cast<WPARAM>(id), 0);
}

// ---- Lists ----

void CRulesDlg::FillRules() {
    m_rules.ResetContent();
    const auto& rules = m_model.Rules();
    for (const auto& rule : rules) {
        const int at = m_rules.AddString(rule->name.c_str());
        m_rules.SetItemDataPtr(at, rule.get());
    }
    CRule* shown = nullptr;
    if (!rules.empty()) {
        int index = RememberedRulesChoices().rule;
        // An index from a longer list falls back to the first row: remembered 5 with three rules
        // selects 0.
        if (index < 0 || index >= static_cast<int>(rules.size()))
            index = 0;
        m_rules.SetCurSel(index);
        shown = rules[index].get();
    }
    // Forced because m_rule may already be null: without rules an unforced call would return at
    // once and leave the rule controls showing.
    ShowRule(shown, true);
}

// Fills the list for the current mode only, so m_showEvents has to be set before the call. Actions
// and events have separate remembered rows.
void CRulesDlg::FillNodes() {
    m_nodes.ResetContent();
    const auto& nodes = m_model.Nodes(m_showEvents != 0);
    for (const auto& node : nodes) {
        const int at = m_nodes.AddString(node->name.c_str());
        m_nodes.SetItemDataPtr(at, node.get());
    }
    CAEObj* shown = nullptr;
    if (!nodes.empty()) {
        const TRulesChoices& choices = RememberedRulesChoices();
        int index = m_showEvents ? choices.event : choices.action;
        if (index < 0 || index >= static_cast<int>(nodes.size()))
            index = 0;
        m_nodes.SetCurSel(index);
        shown = nodes[index].get();
    }
    ShowNode(shown, true);
}

// Shows a node or, for null, the empty state. An unforced call for the node already shown does
// nothing, so its pages are not rebuilt. The list selection and the buttons stay the caller's
// task.
void CRulesDlg::ShowNode(CAEObj* node, bool force) {
    if (!force && node == m_node)
        return;
    // No page loads while the old node's pages go; the new node's first
    // page loads once it is active. The old node's area leaves the map.
    if (m_sheet) {
        // The cast gives null for a page of another type or when no page is active, so only an
        // area page is asked to drop its highlight.
        if (auto* area = dynamic_cast<CAEAreaPage*>(m_sheet->GetActivePage()))
            area->Highlight(false);
        m_sheet->RemoveAllPages();
    }
    // Changed between removing the old pages and adding the new ones: GetCurrentNode answers with
    // the old node while its pages leave and with the new one when the next pages ask.
    m_node = node;
    const bool properties = node != nullptr && NodeHasProperties(node);
    if (m_sheet) {
        if (properties) {
            for (const DWORD id : PagesOfNode(node))
                m_sheet->AddPageById(id);
            m_sheet->SetActivePage(0);
        } else {
            // Null and a node without properties both get this placeholder page, and the sheet is
            // hidden below.
            m_sheet->AddPageById(kNoPropertiesPage);
        }
        m_sheet->ShowWindow(properties ? mfc::SW_SHOW : mfc::SW_HIDE);
    }
    Show(IDC_RULES_NO_PROPERTIES, !properties);
    if (node != nullptr) {
        SetDlgItemText(IDC_RULES_NODE_NAME, node->name.c_str());
        // The node's own kind row comes first, then a lookup by its kind; when neither gives a row
        // the kind text is empty.
        const AEKindInfo* row = node->kindInfo != nullptr ? node->kindInfo : FindAEKindInfo(node->GetKind());
        SetDlgItemText(IDC_RULES_NODE_KIND, row != nullptr ? GetAEKindTitle(*row, ResourceText).c_str() : "");
    }
    Show(IDC_RULES_NODE_NAME, node != nullptr);
    Show(IDC_RULES_NODE_KIND, node != nullptr);
}

void CRulesDlg::ShowRule(CRule* rule, bool force) {
    if (!force && rule == m_rule)
        return;
    m_rule = rule;
    SetDlgItemText(IDC_RULES_RULE_NAME, rule != nullptr ? rule->name.c_str() : "");
    SetDlgItemText(IDC_RULES_CONDITION, rule != nullptr ? rule->condition.c_str() : "");
    // Reads m_rule, so it has to follow the assignment above.
    FillEntries();
    for (const int id : kRuleControls)
        Show(id, rule != nullptr);
    Show(IDC_RULES_NO_RULE, rule == nullptr);
}

void CRulesDlg::FillEntries() {
    m_entries.ResetContent();
    if (m_rule == nullptr)
        return;
    for (const std::string& name : m_rule->actions)
        m_entries.AddString(name.c_str());
    // A remembered entry outside the list leaves no row selected: with three actions, 0 to 2 are
    // restored and 3 is not.
    if (m_rule->selectedEntry >= 0 && m_rule->selectedEntry < m_entries.GetCount())
        m_entries.SetCurSel(m_rule->selectedEntry);
}

// Takes the state from m_showEvents, m_rule and the selected entry, so handlers call it after
// those are final.
void CRulesDlg::UpdateButtons() {
    const CRulesModel::TButtons b = m_model.Buttons(m_showEvents != 0, m_rule, m_entries.GetCurSel());
    Enable(IDC_RULES_NEW_NODE, true);
    Enable(IDC_RULES_NEW_RULE, true);
    Enable(IDC_RULES_DELETE_NODE, b.deleteNode);
    Enable(IDC_RULES_NODE_NAME, b.nodeName);
    if (!b.nodeName) {
        SetDlgItemText(IDC_RULES_NODE_NAME, "");
        SetDlgItemText(IDC_RULES_NODE_KIND, "");
    }
    Enable(IDC_RULES_DELETE_RULE, b.deleteRule);
    Enable(IDC_RULES_ADD_TO_RULE, b.addToRule);
    Enable(IDC_RULES_REMOVE_FROM_RULE, b.removeFromRule);
    Enable(IDC_RULES_UP, b.up);
    Enable(IDC_RULES_DOWN, b.down);
}

// Selects the first row with exactly this name; without a match the selection and the shown node
// stay. ShowNode is called here directly, and the buttons are left to the caller.
void CRulesDlg::SelectNodeByName(const std::string& name) {
    for (int i = 0; i < m_nodes.GetCount(); ++i) {
        auto* node = static_cast<CAEObj*>(m_nodes.GetItemDataPtr(i));
        if (node != nullptr && node->name == name) {
            m_nodes.SetCurSel(i);
            ShowNode(node);
            return;
        }
    }
}

// ---- Actions and events ----

void CRulesDlg::OnNodeSelChange() {
    StopSounds();
    const int at = m_nodes.GetCurSel();
    ShowNode(at >= 0 ? static_cast<CAEObj*>(m_nodes.GetItemDataPtr(at)) : nullptr);
    UpdateButtons();
}

void CRulesDlg::OnShowActions() {
    StopSounds();
    // Leaving early when actions already show keeps an action row from being stored as the event
    // row below.
    if (m_showEvents == 0)
        return;
    // Must come before FillNodes, which empties the list. Leaving events at row 4 stores 4, and
    // OnShowEvents opens there again; a stored -1 becomes row 0 when the list has rows.
    RememberedRulesChoices().event = m_nodes.GetCurSel();
    m_showEvents = 0;
    FillNodes();
    UpdateButtons();
}

void CRulesDlg::OnShowEvents() {
    StopSounds();
    if (m_showEvents != 0)
        return;
    // The mirror of OnShowActions: the action row is stored before the list is refilled with
    // events.
    RememberedRulesChoices().action = m_nodes.GetCurSel();
    m_showEvents = 1;
    FillNodes();
    UpdateButtons();
}

void CRulesDlg::OnNewNode() {
    StopSounds();
    const bool events = m_showEvents != 0;
    CNewNodeDlg chooser(this);
    chooser.actionMode = events ? 0 : 1;
    chooser.document = &m_doc;
    chooser.name = m_model.ProposeNodeName(events).c_str();
    // Cancelling leaves the model as it was; the proposed name is only a suggestion in the chooser
    // until AddNode.
    if (chooser.DoModal() != IDOK)
        return;
    CAEObj* node = m_model.AddNode(chooser.kind, chooser.name.Str());
    if (node == nullptr)
        return;
    const int at = m_nodes.AddString(node->name.c_str());
    m_nodes.SetItemDataPtr(at, node);
    m_nodes.SetCurSel(at);
    ShowNode(node);
    UpdateButtons();
}

// The order matters: the pages let go of the node, its row goes, and only then does the model
// delete it. Anything needed from the node is read before that.
void CRulesDlg::OnDeleteNode() {
    StopSounds();
    const int at = m_nodes.GetCurSel();
    if (at < 0 || m_node == nullptr)
        return;
    if (!Confirm(m_node->name, m_showEvents ? IDS_CONFIRM_DELETE_EVENT : IDS_CONFIRM_DELETE_ACTION))
        return;
    // Kept in a local because ShowNode(nullptr) clears m_node before the model is given the node.
    CAEObj* node = m_node;
    const bool action = node->IsAction() != 0;
    // The sheet lets go of the node before it goes.
    ShowNode(nullptr);
    m_nodes.DeleteString(at);
    // Read now, because FillEntries empties the list and would lose the selection.
    const int entry = m_entries.GetCurSel();
    m_model.DeleteNode(node);
    if (action && m_rule != nullptr) {
        FillEntries();
        const int next = IndexAfterRemoval(entry, m_entries.GetCount());
        m_entries.SetCurSel(next);
        // With no entry left the list gets -1, but the rule stores 0, so selectedEntry does not go
        // negative here.
        m_rule->selectedEntry = next < 0 ? 0 : next;
    }
    const int next = IndexAfterRemoval(at, m_nodes.GetCount());
    if (next >= 0) {
        m_nodes.SetCurSel(next);
        // The row index is taken from the shortened list, so its item data belongs to a node that
        // still exists.
        ShowNode(static_cast<CAEObj*>(m_nodes.GetItemDataPtr(next)), true);
    } else {
        ShowNode(nullptr, true);
    }
    UpdateButtons();
    FocusLater(next >= 0 ? IDC_RULES_NODES : IDC_RULES_NEW_NODE);
}

// Commits a name when the edit loses the focus. Closing also takes the focus away, hence the
// m_closing test; an unchanged text never reaches the model.
void CRulesDlg::OnNodeNameKillFocus() {
    if (m_closing || m_node == nullptr)
        return;
    const std::string typed = GetDlgItemText(IDC_RULES_NODE_NAME).Str();
    if (typed == m_node->name)
        return;
    const std::string old = m_node->name;
    const UINT refusal = m_model.RenameNode(m_node, typed);
    if (refusal != 0) {
        Refuse(refusal, IDC_RULES_NODE_NAME, old);
        return;
    }
    const int at = m_nodes.GetCurSel();
    if (at >= 0) {
        // The row is replaced by deleting and inserting at the same index, which loses its item
        // data and selection; both have to be set again.
        m_nodes.DeleteString(at);
        m_nodes.InsertString(at, typed.c_str());
        m_nodes.SetItemDataPtr(at, m_node);
        m_nodes.SetCurSel(at);
    }
    // The rules run the action under its new name.
    if (m_node->IsAction() && m_rule != nullptr) {
        // FillEntries selects by the rule's selectedEntry, so the row that was really selected is
        // kept here and put back, even when it was none.
        const int entry = m_entries.GetCurSel();
        FillEntries();
        m_entries.SetCurSel(entry);
    }
}

// ---- Rules ----

void CRulesDlg::OnRuleSelChange() {
    StopSounds();
    const int at = m_rules.GetCurSel();
    ShowRule(at >= 0 ? static_cast<CRule*>(m_rules.GetItemDataPtr(at)) : nullptr);
    UpdateButtons();
}

void CRulesDlg::OnNewRule() {
    StopSounds();
    CRule* rule = m_model.AddRule();
    const int at = m_rules.AddString(rule->name.c_str());
    m_rules.SetItemDataPtr(at, rule);
    m_rules.SetCurSel(at);
    // No force is needed, since the new rule differs from the one shown.
    ShowRule(rule);
    UpdateButtons();
}

void CRulesDlg::OnDeleteRule() {
    StopSounds();
    const int at = m_rules.GetCurSel();
    if (at < 0 || m_rule == nullptr)
        return;
    if (!Confirm(m_rule->name, IDS_CONFIRM_DELETE_RULE))
        return;
    CRule* rule = m_rule;
    // Cleared before the model deletes the rule, so that nothing run in between can follow a
    // pointer to a deleted rule.
    m_rule = nullptr;
    m_model.DeleteRule(rule);
    m_rules.DeleteString(at);
    const int count = m_rules.GetCount();
    if (count > 0) {
        // The row above takes over: deleting row 2 selects row 1, and deleting row 0 selects the
        // row that moved up into its place.
        const int next = at > 0 ? at - 1 : 0;
        m_rules.SetCurSel(next);
        ShowRule(static_cast<CRule*>(m_rules.GetItemDataPtr(next)), true);
    } else {
        // Forced because m_rule is already null; otherwise the deleted rule's name and condition
        // would stay on screen.
        ShowRule(nullptr, true);
    }
    UpdateButtons();
}

// Works like OnNodeNameKillFocus, except that the entries stay, since they show action names and
// not rule names.
void CRulesDlg::OnRuleNameKillFocus() {
    if (m_closing || m_rule == nullptr)
        return;
    const std::string typed = GetDlgItemText(IDC_RULES_RULE_NAME).Str();
    if (typed == m_rule->name)
        return;
    const std::string old = m_rule->name;
    const UINT refusal = m_model.RenameRule(m_rule, typed);
    if (refusal != 0) {
        Refuse(refusal, IDC_RULES_RULE_NAME, old);
        return;
    }
    const int at = m_rules.GetCurSel();
    if (at >= 0) {
        m_rules.DeleteString(at);
        m_rules.InsertString(at, typed.c_str());
        m_rules.SetItemDataPtr(at, m_rule);
        m_rules.SetCurSel(at);
    }
}

void CRulesDlg::OnConditionKillFocus() {
    if (m_closing || m_rule == nullptr)
        return;
    // The condition is handed over as typed: unlike a name it is not compared first and no refusal
    // comes back.
    m_model.SetCondition(m_rule, GetDlgItemText(IDC_RULES_CONDITION).Str());
}

// ---- A rule's actions ----

void CRulesDlg::OnAddToRule() {
    StopSounds();
    // Events cannot be entries of a rule, so this works only while the actions are listed.
    if (m_showEvents || m_rule == nullptr || m_node == nullptr)
        return;
    // A non-zero result is the string id of the reason, and the list is left alone then. No text
    // needs restoring, so Refuse is not used.
    const UINT refusal = m_model.AddToRule(m_rule, m_node);
    if (refusal != 0) {
        mfc::AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
        return;
    }
    const int at = m_entries.AddString(m_node->name.c_str());
    m_entries.SetCurSel(at);
    // Called directly to store the new row as the rule's selectedEntry and to update the buttons,
    // as a click on the row would.
    OnEntrySelChange();
}

void CRulesDlg::OnRemoveFromRule() {
    StopSounds();
    const int at = m_entries.GetCurSel();
    // The row is checked against the rule's own actions, because the question below reads the name
    // from there and not from the list.
    if (m_rule == nullptr || at < 0 || at >= static_cast<int>(m_rule->actions.size()))
        return;
    if (!Confirm(m_rule->actions[at], IDS_CONFIRM_REMOVE_FROM_RULE))
        return;
    m_model.RemoveFromRule(m_rule, at);
    m_entries.DeleteString(at);
    const int next = IndexAfterRemoval(at, m_entries.GetCount());
    // When the last entry is gone the index is -1, which clears the selection, while the rule
    // stores 0.
    m_entries.SetCurSel(next);
    m_rule->selectedEntry = next < 0 ? 0 : next;
    UpdateButtons();
}

void CRulesDlg::OnUp() {
    StopSounds();
    const int at = m_entries.GetCurSel();
    // The rule and row are passed unchecked; a false answer means nothing moved, and the list
    // stays untouched.
    if (!m_model.MoveEntry(m_rule, at, true))
        return;
    // Set before FillEntries, which selects by it, so the selection travels with the entry: moving
    // row 2 up selects row 1.
    m_rule->selectedEntry = at - 1;
    FillEntries();
    UpdateButtons();
}

void CRulesDlg::OnDown() {
    StopSounds();
    const int at = m_entries.GetCurSel();
    if (!m_model.MoveEntry(m_rule, at, false))
        return;
    // The entry now stands one row lower, and FillEntries selects it there.
    m_rule->selectedEntry = at + 1;
    FillEntries();
    UpdateButtons();
}

void CRulesDlg::OnEntrySelChange() {
    StopSounds();
    const int at = m_entries.GetCurSel();
    if (m_rule != nullptr && at >= 0 && at < static_cast<int>(m_rule->actions.size())) {
        m_rule->selectedEntry = at;
        // While events are listed the action is not in the node list, so the node shown beside it
        // stays.
        if (!m_showEvents)
            SelectNodeByName(m_rule->actions[at]);
    }
    UpdateButtons();
    // Showing the action's pages can take the focus, so it is put back on the entries afterwards.
    FocusLater(IDC_RULES_ENTRIES);
}

// ---- What others call ----

void CRulesDlg::OnAreaPicked(const TEditRect& area) {
    // A pick without a node or with another page in front is ignored.
    if (m_node == nullptr || !m_sheet)
        return;
    // Each edge is divided by 32 with the remainder dropped: left 70 becomes tile 2 and right 160
    // becomes 5.
    if (auto* page = dynamic_cast<CAEAreaPage*>(m_sheet->GetActivePage()))
        page->SetArea(area.left / 32, area.top / 32, area.right / 32, area.bottom / 32);
}

// Only releases the button on the active area page and leaves the current tool alone, so the area
// tool can call it while it is being replaced.
void CRulesDlg::EndAreaPicking() {
    if (m_node == nullptr || !m_sheet)
        return;
    if (auto* page = dynamic_cast<CAEAreaPage*>(m_sheet->GetActivePage()))
        page->rectPanel.Uncheck();
}

void CRulesDlg::EndPickingAndSelect() {
    EndAreaPicking();
    // Only the picking's own tool gives way: a tool the designer chose
    // since stays.
    if (EditState().currentToolId != TOOL_AREA)
        return;
    // Posted as a menu command, so the tool changes after the present handler has finished.
    // Without an active view the tool stays.
    if (CQuorEditView* view = CQuorEditView::GetActiveView())
        view->PostMessage(mfc::WM_COMMAND, ID_TOOL_SELECT, 0);
}

int CRulesDlg::RefreshKingdomNames() {
    if (m_node == nullptr || !m_sheet)
        return 0;
    int count = 0;
    for (int i = 0; i < m_sheet->GetPageCount(); ++i) {
        auto* page = dynamic_cast<CAEPropertyPage*>(m_sheet->GetPage(i));
        // Pages whose window was not made are skipped and not counted.
        if (page != nullptr && page->GetWidget() != nullptr) {
            page->RefreshKingdomNames();
            ++count;
        }
    }
    return count;
}

int CRulesDlg::RefreshObjectPage() {
    if (m_node == nullptr || !m_sheet || (m_node->GetObjects() == nullptr && m_node->GetHolder() == nullptr))
        return 0;
    mfc::CPropertyPage* active = m_sheet->GetActivePage();
    // Only the page in front is reloaded; the answer 0 means that no object or holder page was
    // active.
    if (active != &m_sheet->objPage && active != &m_sheet->holderPage)
        return 0;
    static_cast<CAEPropertyPage*>(active)->LoadData();
    return 1;
}

namespace {

// Page ids of the conversation, image, sound and MIDI pages.
constexpr UINT kConversationPage = 310;
constexpr UINT kImagePage = 260;
constexpr UINT kSoundPage = 274;
constexpr UINT kMidiPage = 276;
constexpr int kStoryScreenKind = 14;
constexpr int kConversationKind = 20;

} // namespace

// The page reloads even when it is not in front, as long as its window exists; RefreshMediaPage is
// stricter and wants the active one.
void CRulesDlg::RefreshConversationPages() {
    if (m_node == nullptr || !m_sheet || m_node->GetKind() != kConversationKind)
        return;
    CAEPropertyPage* page = m_sheet->PageById(kConversationPage);
    if (page != nullptr && page->GetWidget() != nullptr)
        page->LoadData();
}

void CRulesDlg::RefreshMediaPage(int type) {
    if (m_node == nullptr || !m_sheet)
        return;
    mfc::CPropertyPage* active = m_sheet->GetActivePage();
    UINT id = 0;
    // The type alone does not decide: images need a node that has an image, sounds and songs a
    // story screen. Any other combination leaves id at 0, and nothing reloads.
    if (type == 1 && m_node->GetImage() != nullptr)
        id = kImagePage;
    else if (type == 2 && m_node->GetKind() == kStoryScreenKind)
        id = kSoundPage;
    else if (type == 3 && m_node->GetKind() == kStoryScreenKind)
        id = kMidiPage;
    CAEPropertyPage* page = id != 0 ? m_sheet->PageById(id) : nullptr;
    if (page != nullptr && page == active)
        page->LoadData();
}

void CRulesDlg::RefreshSoundButtons() {
    if (m_node == nullptr || !m_sheet || m_node->GetKind() != kStoryScreenKind)
        return;
    mfc::CPropertyPage* active = m_sheet->GetActivePage();
    // At most one of the two pages can be active, so at most one updates. Only its buttons change;
    // its data is not loaded again.
    for (const UINT id : {kSoundPage, kMidiPage})
        if (CAEPropertyPage* page = m_sheet->PageById(id); page != nullptr && page == active)
            page->UpdateButtons();
}

// ---- Closing ----

void CRulesDlg::OnCancel() {
    StopSounds();
    EndPickingAndSelect();
    if (CQuorEditView* view = CQuorEditView::GetActiveView(); view != nullptr && view->showArea) {
        view->showArea = false;
        m_doc.UpdateAllViews(0, nullptr);
    }
    // A name typed and not yet left is checked as leaving it would; a
    // refused one keeps the dialog open.
    mfc::CWnd* focus = mfc::CWnd::GetFocus();
    // Only the edit that still has the focus can hold an uncommitted name; any other has already
    // been through its kill-focus handler. The list row is not renamed here, because the window
    // goes next.
    if (m_node != nullptr && focus == GetDlgItem(IDC_RULES_NODE_NAME)) {
        const std::string typed = GetDlgItemText(IDC_RULES_NODE_NAME).Str();
        if (typed != m_node->name) {
            const std::string old = m_node->name;
            if (const UINT refusal = m_model.RenameNode(m_node, typed); refusal != 0) {
                Refuse(refusal, IDC_RULES_NODE_NAME, old);
                return;
            }
        }
    }
    if (m_rule != nullptr && focus == GetDlgItem(IDC_RULES_RULE_NAME)) {
        const std::string typed = GetDlgItemText(IDC_RULES_RULE_NAME).Str();
        if (typed != m_rule->name) {
            const std::string old = m_rule->name;
            if (const UINT refusal = m_model.RenameRule(m_rule, typed); refusal != 0) {
                Refuse(refusal, IDC_RULES_RULE_NAME, old);
                return;
            }
        }
    }
    // Written whatever has the focus, since a condition cannot be refused.
    if (m_rule != nullptr)
        m_model.SetCondition(m_rule, GetDlgItemText(IDC_RULES_CONDITION).Str());
    // The active page keeps what was typed into it.
    if (m_node != nullptr && m_sheet)
        if (auto* page = dynamic_cast<CAEPropertyPage*>(m_sheet->GetActivePage()); page && page->GetWidget())
            page->SaveData();

    Close();
}

// The first call does all the work and a repeated one returns at once. The rows are read while the
// lists still exist, and the window is destroyed last.
void CRulesDlg::Close() {
    if (m_closing)
        return;
    TRulesChoices& choices = RememberedRulesChoices();
    // Only the row of the current mode is stored; the other mode's row was stored at the last
    // switch. No selection, -1, is kept as 0.
    choices.showEvents = m_showEvents;
    (m_showEvents ? choices.event : choices.action) = std::max(m_nodes.GetCurSel(), 0);
    choices.rule = std::max(m_rules.GetCurSel(), 0);
    // Set before any window is destroyed, because the focus changes that follow would otherwise
    // run the kill-focus handlers on a dialog being taken apart.
    m_closing = true;
    if (m_sheet) {
        m_sheet->RemoveAllPages();
        m_sheet->DestroyWindow();
    }
    // Cleared only after the pages have gone, as they may still ask for their node while leaving.
    m_node = nullptr;
    if (g_openRulesDlg == this)
        g_openRulesDlg = nullptr;
    if (GetAreaPickTarget() == this)
        SetAreaPickTarget(nullptr);
    // Has to be the last statement: it leads to PostNcDestroy, which deletes this object.
    DestroyWindow();
}
