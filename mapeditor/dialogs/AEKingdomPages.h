// The action and event pages that choose kingdoms: a set of kingdoms, one
// kingdom (a new owner, or a kingdom whose status changes), and the two
// kingdoms and the new relation of a diplomacy change. Kingdoms are numbered
// 1 to 8 in the nodes; a kingdom list shows the document's kingdoms by name,
// entry n - 1 standing for kingdom n.
#pragma once

#include "compat/mfc/Controls.h"
#include "mapeditor/dialogs/AEPropertyPage.h"

#include <array>

constexpr UINT IDD_AE_PLAYERS = 258;
constexpr UINT IDD_AE_KINGDOM = 264;
constexpr UINT IDD_AE_PLAYER_STATUS = 323;
constexpr UINT IDD_AE_DIPLOMACY_KINGDOMS = 262;
constexpr UINT IDD_AE_DIPLOMACY_RELATION = 263;

// The players page's check boxes, kingdoms 1 to 8, and its two buttons.
inline constexpr std::array<int, 8> kAEPlayerCheckIds = {1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162};
constexpr int IDC_AE_PLAYERS_ALL = 1585;
constexpr int IDC_AE_PLAYERS_NONE = 1586;
constexpr int IDC_AE_KINGDOM = 1112;
constexpr int IDC_AE_STATUS_FLAG_A = 1590;
constexpr int IDC_AE_STATUS_FLAG_B = 1591;
constexpr int IDC_AE_DIPLOMACY_FIRST = 1410;
constexpr int IDC_AE_DIPLOMACY_SECOND = 1409;
// The relation radio group (ally, neutral, enemy) and the three shares.
constexpr int IDC_AE_RELATION_ALLY = 1532;
constexpr int IDC_AE_RELATION_NEUTRAL = 1533;
constexpr int IDC_AE_RELATION_ENEMY = 1534;
constexpr int IDC_AE_SHARE_VISION = 1535;
constexpr int IDC_AE_SHARE_RESOURCES = 1536;
constexpr int IDC_AE_SHARE_UNITS = 1537;

// The bits of a diplomacy change's relation: three shares, and exactly one
// of ally, neutral and enemy.
constexpr int kRelationShareVision = 0x01;
constexpr int kRelationShareResources = 0x02;
constexpr int kRelationShareUnits = 0x04;
constexpr int kRelationEnemy = 0x10;
constexpr int kRelationNeutral = 0x20;
constexpr int kRelationAlly = 0x40;

// The radio choice a relation shows: 0 ally, 1 neutral, 2 enemy; with none
// of their bits set, `previous` (-1 for none).
int RelationChoice(int relation, int previous);
// The relation with the three share bits taken from `shares` (the share
// bits) and the choice's bit set in place of the other two; any other bit
// is kept. A choice of -1 changes no relation bit.
int ApplyRelation(int relation, int shares, int choice);

// Refills a kingdom list with the document's kingdom names 1 to 8, keeping
// the selected entry. Without a document the list is left as it is.
void FillKingdomList(mfc::CComboBox& list, const CQuorEditDoc* doc);

// A set of kingdoms: the node's 16-bit kingdom mask, bits 0-7.
class CAEPlayersPage : public CAEPropertyPage {
public:
    CAEPlayersPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    // Each box shows its kingdom's number and name.
    void RefreshKingdomNames() override;
    void LoadData() override;
    void SaveData() override;
    // Ticks (all) or clears (none) the eight boxes, then saves.
    void OnAll();
    void OnNone();

    std::array<int, 8> m_bKingdom{};

private:
    void SetAll(int check);
};

// One kingdom: the new owner of a change of owner.
class CAEKingdomPage : public CAEPropertyPage {
public:
    CAEKingdomPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void RefreshKingdomNames() override;
    void LoadData() override;
    void SaveData() override;

    mfc::CComboBox m_wndKingdom;
    int m_nKingdom = -1;
};

// A kingdom whose status changes, with the two status flags.
class CAEPlayerStatusPage : public CAEPropertyPage {
public:
    CAEPlayerStatusPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void RefreshKingdomNames() override;
    void LoadData() override;
    void SaveData() override;

    mfc::CComboBox m_wndKingdom;
    int m_nKingdom = -1;
    int m_bFlagA = 0;
    int m_bFlagB = 0;
};

// The two kingdoms of a diplomacy change. Choosing in one list the kingdom
// the other list shows swaps the two.
class CAEChangeDiploacyPage1 : public CAEPropertyPage {
public:
    CAEChangeDiploacyPage1();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void RefreshKingdomNames() override;
    void LoadData() override;
    void SaveData() override;

    mfc::CComboBox m_wndFirst;
    mfc::CComboBox m_wndSecond;
    int m_nFirst = -1;
    int m_nSecond = -1;
};

// The new relation of a diplomacy change: ally (with the shares), neutral or
// enemy.
class CAEChangeDiploacyPage2 : public CAEPropertyPage {
public:
    CAEChangeDiploacyPage2();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;
    void OnAlly();
    void OnNeutralOrEnemy();

    int m_nRelation = -1;
    int m_bVision = 0;
    int m_bResources = 0;
    int m_bUnits = 0;

private:
    // The shares can be set only for an ally.
    void EnableShares();
};
