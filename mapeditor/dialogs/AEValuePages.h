// The action and event pages that edit single values of a node: a timer, a
// time or an expression text, a reference by name to another action or to a
// conversation, an order code, a lock choice, the time and flag of an
// exploration, and the page of the kinds that have no properties.
#pragma once

#include "compat/mfc/Controls.h"
#include "mapeditor/dialogs/AEPropertyPage.h"

#include <array>
#include <string>

constexpr UINT IDD_AE_SET_TIMER = 265;
constexpr UINT IDD_AE_STOP_TIMER = 266;
constexpr UINT IDD_AE_REMOVE_QUEST = 261;
constexpr UINT IDD_AE_CONVERSATION = 310;
constexpr UINT IDD_AE_TIME = 273;
constexpr UINT IDD_AE_EXPRESSION = 254;
constexpr UINT IDD_AE_ORDER = 271;
constexpr UINT IDD_AE_LOCK_UNLOCK = 324;
constexpr UINT IDD_AE_EXPLORE = 322;

constexpr int IDC_AE_TIMER_TEXT = 1176;
constexpr int IDC_AE_TIMER_FLAG = 1171;
constexpr int IDC_AE_TIMER_LIST = 1412;
constexpr int IDC_AE_QUEST_LIST = 1408;
constexpr int IDC_AE_CONVERSATION_LIST = 1521;
constexpr int IDC_AE_TIME = 1086;
constexpr int IDC_AE_EXPRESSION = 1177;
constexpr int IDC_AE_ORDER = 1416;
constexpr int IDC_AE_LOCK = 1591;
constexpr int IDC_AE_UNLOCK = 1592;
constexpr int IDC_AE_EXPLORE_FLAG = 1589;

// The longest expression the expression page takes.
constexpr int kAEExpressionLimit = 1000;

// The order codes 0 to 13 and the strings of their names, in list order.
constexpr int kAEOrderCount = 14;
inline constexpr std::array<UINT, kAEOrderCount> kAEOrderStringIds = {
    10174, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10159, 10254, 10255, 10256, 10257};

// Kinds without properties: nothing to show or store.
class CAENoPropPage : public CAEPropertyPage {
public:
    CAENoPropPage();
    void LoadData() override {}
    void SaveData() override {}
};

// A set-timer action's timer text and flag.
class CAESetTimerPage : public CAEPropertyPage {
public:
    CAESetTimerPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CString m_strTimer;
    int m_bFlag = 0;
};

// The node's time text (lock view, delay).
class CAETimePage : public CAEPropertyPage {
public:
    CAETimePage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CString m_strTime;
};

// The node's expression text, at most 1000 characters.
class CAEExpressionPage : public CAEPropertyPage {
public:
    CAEExpressionPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CEdit m_wndExpression;
    mfc::CString m_strExpression;
};

// An exploration's time text and flag.
class CAEExlporeAreaPage : public CAEPropertyPage {
public:
    CAEExlporeAreaPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CString m_strTime;
    int m_bFlag = 0;
};

// A reference by name: a list of the names the document offers (filled each
// time the page is shown), the node's name field selected in it. A name that
// no entry shows stays stored as it is until an entry is chosen.
class CAENameReferencePage : public CAEPropertyPage {
public:
    CAENameReferencePage(UINT templateId, int listId);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CComboBox m_wndList;

protected:
    // The names offered, in the document's order, each with its item data.
    virtual void FillList() = 0;
    // The node's name field; null when the node is not of the page's kind.
    virtual std::string* NameField() = 0;

private:
    int m_listId;
};

// The set-timer action that a stop-timer action stops.
class CAEStopTimerPage : public CAENameReferencePage {
public:
    CAEStopTimerPage();

protected:
    void FillList() override;
    std::string* NameField() override;
};

// The add-quest action whose quest a remove-quest action takes away.
class CAERemoveQuestPage : public CAENameReferencePage {
public:
    CAERemoveQuestPage();

protected:
    void FillList() override;
    std::string* NameField() override;
};

// The conversation a conversation action plays.
class CAEConversationPage : public CAENameReferencePage {
public:
    CAEConversationPage();

protected:
    void FillList() override;
    std::string* NameField() override;
};

// The order of an order action, codes 0 to 13. A code outside them shows
// the first entry and stays stored until an entry is chosen.
class CAEOrderPage : public CAEPropertyPage {
public:
    CAEOrderPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;
    // The user chose an entry.
    void OnChoose();

    mfc::CComboBox m_wndOrder;

private:
    bool m_keepStored = false;
};

// Whether a lock action locks (0) or unlocks (1) its units.
class CAELockUnlockPage : public CAEPropertyPage {
public:
    CAELockUnlockPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    int m_nChoice = -1;
};
