/*
 * Property pages that edit the current action node: a set of players, a new owner, a player's
 * status, or the relation between two kingdoms. They share one cycle: LoadData copies the node
 * into member variables and UpdateData(FALSE) shows them; SaveData reads the controls back with
 * UpdateData(TRUE) and writes the node. A page writes only to a node of the kind it knows.
 * Kingdoms count from 1 in the nodes but from 0 in the lists, so two helpers convert between them.
 */
#include "mapeditor/dialogs/AEKingdomPages.h"

#include "compat/mfc/App.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <string>

using namespace mfc;

namespace {

constexpr int kShareBits = kRelationShareVision | kRelationShareResources | kRelationShareUnits;

// The list entry of kingdom `kingdom` (1-8); -1 (no entry) for any other.
int KingdomEntry(int kingdom) {
    // Kingdom 3 is entry 2. A stored 0 or 9 gives -1, which EntryKingdom later answers with the
    // stored value, so loading and saving such a node does not change it.
    return kingdom >= 1 && kingdom <= kKingdoms ? kingdom - 1 : -1;
}

// The kingdom a list entry stands for; `kept` when no entry is chosen, so a
// kingdom that no entry shows is not replaced by a made-up one.
BYTE EntryKingdom(int entry, BYTE kept) {
    return entry >= 0 && entry < kKingdoms ? static_cast<BYTE>(entry + 1) : kept;
}

} // namespace

// Turns the relation bits into the index of a radio button: 0 ally, 1 neutral, 2 enemy. If several
// bits are set, ally wins over neutral and neutral over enemy; if none is set, the earlier choice
// stands.
int RelationChoice(int relation, int previous) {
    if (relation & kRelationAlly)
        return 0;
    if (relation & kRelationNeutral)
        return 1;
    if (relation & kRelationEnemy)
        return 2;
    return previous;
}

// The inverse of RelationChoice, with the share bits replaced as well. Setting one relation bit
// clears the other two, so the three stay exclusive, and bits outside these two groups pass
// through unchanged. An enemy relation with choice 0 and shared vision becomes ally plus shared
// vision. Any other choice, such as -1 for no button, changes the shares only.
int ApplyRelation(int relation, int shares, int choice) {
    relation = (relation & ~kShareBits) | (shares & kShareBits);
    switch (choice) {
    case 0:
        return (relation & ~(kRelationNeutral | kRelationEnemy)) | kRelationAlly;
    case 1:
        return (relation & ~(kRelationAlly | kRelationEnemy)) | kRelationNeutral;
    case 2:
        return (relation & ~(kRelationAlly | kRelationNeutral)) | kRelationEnemy;
    default:
        return relation;
    }
}

void FillKingdomList(CComboBox& list, const CQuorEditDoc* doc) {
    // A page may be asked for its names before its list has a window; there is nothing to fill
    // then.
    if (doc == nullptr || list.GetWidget() == nullptr)
        return;
    // ResetContent drops the selection along with the entries, so it is remembered here and set
    // again afterwards. The index still means the same kingdom, because the entries go back in the
    // same order.
    const int selected = list.GetCurSel();
    list.ResetContent();
    for (int kingdom = 1; kingdom <= kKingdoms; ++kingdom)
        list.AddString(doc->GetKingdomName(kingdom).c_str());
    if (selected != CB_ERR)
        list.SetCurSel(selected);
}

// ---- The players page ----

CAEPlayersPage::CAEPlayersPage() : CAEPropertyPage(IDD_AE_PLAYERS) {
    for (const int id : kAEPlayerCheckIds)
        SaveOnClick(id);
    // These two buttons hold no value of their own: their handlers change the boxes first and then
    // report the change.
    OnNotifyEntry(BN_CLICKED, IDC_AE_PLAYERS_ALL, [this] { OnAll(); });
    OnNotifyEntry(BN_CLICKED, IDC_AE_PLAYERS_NONE, [this] { OnNone(); });
}

BOOL CAEPlayersPage::OnInitDialog() {
    CDialog::OnInitDialog();
    RefreshKingdomNames();
    return TRUE;
}

void CAEPlayersPage::RefreshKingdomNames() {
    const CQuorEditDoc* doc = GetAEDocument();
    if (doc == nullptr)
        return;
    for (std::size_t i = 0; i < kAEPlayerCheckIds.size(); ++i) {
        const int kingdom = static_cast<int>(i) + 1;
        // The digit is the box's shortcut; an '&' of the name is shown as it is.
        std::string label = "&" + std::to_string(kingdom) + " ";
        // Kingdom 2 with the name R&D gets the label "&2 R&&D": the first mark makes 2 the
        // shortcut, the doubled one shows as a single character.
        for (const char c : doc->GetKingdomName(kingdom))
            label += c == '&' ? std::string("&&") : std::string(1, c);
        SetDlgItemText(kAEPlayerCheckIds[i], label.c_str());
    }
}

void CAEPlayersPage::DoDataExchange(CDataExchange* dx) {
    for (std::size_t i = 0; i < kAEPlayerCheckIds.size(); ++i)
        DDX_Check(dx, kAEPlayerCheckIds[i], m_bKingdom[i]);
}

void CAEPlayersPage::LoadData() {
    CAEObj* node = GetAEObj();
    // A node without a player mask answers null; the page then leaves both its boxes and the node
    // as they are.
    WORD* mask = node != nullptr ? node->GetPlayerMask() : nullptr;
    if (mask == nullptr)
        return;
    // Bit 0 belongs to kingdom 1, so a mask of 5 ticks the boxes of kingdoms 1 and 3.
    for (std::size_t i = 0; i < m_bKingdom.size(); ++i)
        m_bKingdom[i] = (*mask >> i) & 1;
    UpdateData(FALSE);
}

void CAEPlayersPage::SaveData() {
    CAEObj* node = GetAEObj();
    WORD* mask = node != nullptr ? node->GetPlayerMask() : nullptr;
    if (mask == nullptr)
        return;
    UpdateData(TRUE);
    *mask = 0;
    // The mask is built up again from zero, one bit per ticked box: boxes 1 and 3 give 1 | 4 = 5.
    for (std::size_t i = 0; i < m_bKingdom.size(); ++i) {
        if (m_bKingdom[i] != 0)
            *mask = static_cast<WORD>(*mask | (1u << i));
    }
}

void CAEPlayersPage::SetAll(int check) {
    m_bKingdom.fill(check);
    // The boxes must show the new values before the change is reported, because SaveData reads
    // them back from the controls.
    UpdateData(FALSE);
    OnControlChange();
}

void CAEPlayersPage::OnAll() {
    SetAll(1);
}

void CAEPlayersPage::OnNone() {
    SetAll(0);
}

// ---- The kingdom page ----

CAEKingdomPage::CAEKingdomPage() : CAEPropertyPage(IDD_AE_KINGDOM) {
    SaveOn(CBN_SELCHANGE, IDC_AE_KINGDOM);
    SaveOn(CBN_KILLFOCUS, IDC_AE_KINGDOM);
}

BOOL CAEKingdomPage::OnInitDialog() {
    // The base call runs the first data exchange, which attaches m_wndKingdom to its control. Only
    // then can the names be filled in, so this order must stay; the other pages with kingdom lists
    // rely on it too.
    CDialog::OnInitDialog();
    RefreshKingdomNames();
    return TRUE;
}

void CAEKingdomPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_AE_KINGDOM, m_wndKingdom);
    DDX_CBIndex(dx, IDC_AE_KINGDOM, m_nKingdom);
}

void CAEKingdomPage::RefreshKingdomNames() {
    FillKingdomList(m_wndKingdom, GetAEDocument());
}

void CAEKingdomPage::LoadData() {
    if (auto* node = dynamic_cast<CAChangeObjOwner*>(GetAEObj()))
        m_nKingdom = KingdomEntry(node->newOwner);
    UpdateData(FALSE);
}

void CAEKingdomPage::SaveData() {
    UpdateData(TRUE);
    // With no entry chosen the index is -1 and the node keeps its present owner.
    if (auto* node = dynamic_cast<CAChangeObjOwner*>(GetAEObj()))
        node->newOwner = EntryKingdom(m_nKingdom, node->newOwner);
}

// ---- The player status page ----

CAEPlayerStatusPage::CAEPlayerStatusPage() : CAEPropertyPage(IDD_AE_PLAYER_STATUS) {
    SaveOn(CBN_SELCHANGE, IDC_AE_KINGDOM);
    SaveOnClick(IDC_AE_STATUS_FLAG_A);
    SaveOnClick(IDC_AE_STATUS_FLAG_B);
}

BOOL CAEPlayerStatusPage::OnInitDialog() {
    CDialog::OnInitDialog();
    RefreshKingdomNames();
    return TRUE;
}

void CAEPlayerStatusPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_AE_KINGDOM, m_wndKingdom);
    DDX_CBIndex(dx, IDC_AE_KINGDOM, m_nKingdom);
    DDX_Check(dx, IDC_AE_STATUS_FLAG_A, m_bFlagA);
    DDX_Check(dx, IDC_AE_STATUS_FLAG_B, m_bFlagB);
}

void CAEPlayerStatusPage::RefreshKingdomNames() {
    FillKingdomList(m_wndKingdom, GetAEDocument());
}

void CAEPlayerStatusPage::LoadData() {
    if (auto* node = dynamic_cast<CAChangePlayerStatus*>(GetAEObj())) {
        m_nKingdom = KingdomEntry(node->kingdom);
        // Any non-zero flag shows as ticked; SaveData compares in the same way, so a stored 4
        // survives until the box is cleared, and ticking it again then stores 1.
        m_bFlagA = node->flagA != 0 ? 1 : 0;
        m_bFlagB = node->flagB != 0 ? 1 : 0;
    }
    UpdateData(FALSE);
}

void CAEPlayerStatusPage::SaveData() {
    UpdateData(TRUE);
    if (auto* node = dynamic_cast<CAChangePlayerStatus*>(GetAEObj())) {
        node->kingdom = EntryKingdom(m_nKingdom, node->kingdom);
        // A flag stored as another non-zero value stays as it is while its
        // box stays ticked.
        if ((node->flagA != 0) != (m_bFlagA != 0))
            node->flagA = m_bFlagA != 0 ? 1 : 0;
        if ((node->flagB != 0) != (m_bFlagB != 0))
            node->flagB = m_bFlagB != 0 ? 1 : 0;
    }
}

// ---- The diplomacy pages ----

CAEChangeDiploacyPage1::CAEChangeDiploacyPage1() : CAEPropertyPage(IDD_AE_DIPLOMACY_KINGDOMS) {
    for (const UINT id : {IDC_AE_DIPLOMACY_FIRST, IDC_AE_DIPLOMACY_SECOND}) {
        SaveOn(CBN_SELCHANGE, id);
        SaveOn(CBN_KILLFOCUS, id);
    }
}

BOOL CAEChangeDiploacyPage1::OnInitDialog() {
    CDialog::OnInitDialog();
    RefreshKingdomNames();
    return TRUE;
}

void CAEChangeDiploacyPage1::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_AE_DIPLOMACY_FIRST, m_wndFirst);
    DDX_Control(dx, IDC_AE_DIPLOMACY_SECOND, m_wndSecond);
    DDX_CBIndex(dx, IDC_AE_DIPLOMACY_FIRST, m_nFirst);
    DDX_CBIndex(dx, IDC_AE_DIPLOMACY_SECOND, m_nSecond);
}

void CAEChangeDiploacyPage1::RefreshKingdomNames() {
    FillKingdomList(m_wndFirst, GetAEDocument());
    FillKingdomList(m_wndSecond, GetAEDocument());
}

void CAEChangeDiploacyPage1::LoadData() {
    if (auto* node = dynamic_cast<CAChangeDiplSettings*>(GetAEObj())) {
        m_nFirst = KingdomEntry(node->kingdomA);
        m_nSecond = KingdomEntry(node->kingdomB);
    }
    UpdateData(FALSE);
}

void CAEChangeDiploacyPage1::SaveData() {
    UpdateData(TRUE);
    auto* node = dynamic_cast<CAChangeDiplSettings*>(GetAEObj());
    if (node == nullptr)
        return;
    // Two empty lists are both -1, which is no clash, hence the test for 0 or more.
    if (m_nFirst >= 0 && m_nFirst == m_nSecond) {
        // One list now shows the other's kingdom: the two change places.
        std::swap(node->kingdomA, node->kingdomB);
        // With kingdoms 2 and 5 stored, choosing 5 in the first list makes both lists show 5; the
        // swap stores 5 and 2. The lists must be loaded again at once, since a further save with
        // both still equal would swap the kingdoms back.
        LoadData();
        return;
    }
    node->kingdomA = EntryKingdom(m_nFirst, node->kingdomA);
    node->kingdomB = EntryKingdom(m_nSecond, node->kingdomB);
}

CAEChangeDiploacyPage2::CAEChangeDiploacyPage2() : CAEPropertyPage(IDD_AE_DIPLOMACY_RELATION) {
    SaveOnClick(IDC_AE_SHARE_VISION);
    SaveOnClick(IDC_AE_SHARE_RESOURCES);
    SaveOnClick(IDC_AE_SHARE_UNITS);
    // The radio buttons have their own handlers because a new relation also resets the share
    // boxes, which has to happen before the save.
    OnNotifyEntry(BN_CLICKED, IDC_AE_RELATION_ALLY, [this] { OnAlly(); });
    OnNotifyEntry(BN_CLICKED, IDC_AE_RELATION_NEUTRAL, [this] { OnNeutralOrEnemy(); });
    OnNotifyEntry(BN_CLICKED, IDC_AE_RELATION_ENEMY, [this] { OnNeutralOrEnemy(); });
}

BOOL CAEChangeDiploacyPage2::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::pair<int, UINT> icons[] = {
        {IDC_AE_RELATION_ALLY, 296}, {IDC_AE_RELATION_NEUTRAL, 301}, {IDC_AE_RELATION_ENEMY, 302},
        {IDC_AE_SHARE_VISION, 305},  {IDC_AE_SHARE_RESOURCES, 300},  {IDC_AE_SHARE_UNITS, 304},
    };
    for (const auto& [id, icon] : icons) {
        // The cast gives null for a control that is absent or not a button, and that icon is
        // skipped.
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
            button->SetIcon(LoadIcon(icon));
    }
    return TRUE;
}

void CAEChangeDiploacyPage2::DoDataExchange(CDataExchange* dx) {
    // Only the first button of the group is named; the index counts on from it, so the order of
    // the buttons must match the choices 0 to 2 of ApplyRelation.
    DDX_Radio(dx, IDC_AE_RELATION_ALLY, m_nRelation);
    DDX_Check(dx, IDC_AE_SHARE_VISION, m_bVision);
    DDX_Check(dx, IDC_AE_SHARE_RESOURCES, m_bResources);
    DDX_Check(dx, IDC_AE_SHARE_UNITS, m_bUnits);
}

// Shares can be edited only for allies. This goes by m_nRelation, so the member must be up to date
// before the call, through UpdateData(TRUE) or LoadData.
void CAEChangeDiploacyPage2::EnableShares() {
    for (const int id : {IDC_AE_SHARE_VISION, IDC_AE_SHARE_RESOURCES, IDC_AE_SHARE_UNITS}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_nRelation == 0);
    }
}

void CAEChangeDiploacyPage2::LoadData() {
    if (auto* node = dynamic_cast<CAChangeDiplSettings*>(GetAEObj())) {
        m_bVision = (node->relation & kRelationShareVision) != 0 ? 1 : 0;
        m_bResources = (node->relation & kRelationShareResources) != 0 ? 1 : 0;
        m_bUnits = (node->relation & kRelationShareUnits) != 0 ? 1 : 0;
        m_nRelation = RelationChoice(node->relation, m_nRelation);
    }
    UpdateData(FALSE);
    EnableShares();
}

void CAEChangeDiploacyPage2::SaveData() {
    UpdateData(TRUE);
    if (auto* node = dynamic_cast<CAChangeDiplSettings*>(GetAEObj())) {
        const int shares = (m_bVision ? kRelationShareVision : 0) |
                           (m_bResources ? kRelationShareResources : 0) |
                           (m_bUnits ? kRelationShareUnits : 0);
        // The node's old relation is passed in so that its remaining bits are kept.
        node->relation = ApplyRelation(node->relation, shares, m_nRelation);
    }
}

void CAEChangeDiploacyPage2::OnAlly() {
    // Fetches the button just chosen into m_nRelation, which the test below and EnableShares both
    // use.
    UpdateData(TRUE);
    if (m_nRelation == 0) {
        // A new alliance starts with shared vision only.
        m_bVision = 1;
        m_bResources = 0;
        m_bUnits = 0;
        UpdateData(FALSE);
    }
    EnableShares();
    OnControlChange();
}

void CAEChangeDiploacyPage2::OnNeutralOrEnemy() {
    UpdateData(TRUE);
    if (m_nRelation != 0) {
        // Disabling the boxes does not untick them, and SaveData stores whatever they show, so the
        // shares are cleared here before the change is reported.
        m_bVision = 0;
        m_bResources = 0;
        m_bUnits = 0;
        UpdateData(FALSE);
    }
    EnableShares();
    OnControlChange();
}
