// The rules dialog: the one modeless window where the designer makes,
// names and deletes the map's actions, events and rules, fills a rule's
// list of actions and orders it, writes its condition, and edits the
// selected action or event in the property sheet beside the lists. The
// lists' rules live in CRulesModel; this class only shows them. While it is
// open the dialog takes the areas that the area tool picks on the map.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/dialogs/AEPropertyPage.h"
#include "mapeditor/dialogs/RulesModel.h"
#include "mapeditor/model/AreaPicking.h"

#include <functional>
#include <memory>

class CAEPropertySheet;
class CQuorEditDoc;

// Controls of the rules dialog.
enum : int {
    IDC_RULES_NODES = 1181,
    IDC_RULES_ENTRIES = 1382,
    IDC_RULES_RULES = 1123,
    IDC_RULES_SHOW_ACTIONS = 1376,
    IDC_RULES_SHOW_EVENTS = 1377,
    IDC_RULES_NODE_NAME = 1404,
    IDC_RULES_NODE_KIND = 1405,
    IDC_RULES_RULE_NAME = 1137,
    IDC_RULES_CONDITION = 1391,
    IDC_RULES_NEW_NODE = 1379,
    IDC_RULES_DELETE_NODE = 1378,
    IDC_RULES_NEW_RULE = 1384,
    IDC_RULES_DELETE_RULE = 1383,
    IDC_RULES_ADD_TO_RULE = 1387,
    IDC_RULES_REMOVE_FROM_RULE = 1386,
    IDC_RULES_UP = 1388,
    IDC_RULES_DOWN = 1389,
    IDC_RULES_SHEET_PLACE = 1390,
    IDC_RULES_NO_PROPERTIES = 1421,
    IDC_RULES_NO_RULE = 1422,
};
// The private message that puts the focus on a control (wParam its id).
constexpr UINT WM_RULES_FOCUS = 1229;

class CRulesDlg : public mfc::CDialog, public CAENodeOwner, public CAreaPickTarget {
public:
    static constexpr UINT IDD = 245;
    CRulesDlg(CQuorEditDoc& doc, mfc::CWnd* parent);
    ~CRulesDlg() override;

    // Makes the modeless window and shows it; FALSE when it could not be
    // made.
    BOOL CreateModeless();
    BOOL OnInitDialog() override;
    // Closing: pending names are checked first (a refused one keeps the
    // dialog open), then the choices are remembered and the window goes.
    void OnCancel() override;
    // Closes without checking anything: the choices are remembered and the
    // window goes (and with it the dialog object).
    void Close();
    void OnOK() override {}
    void PostNcDestroy() override;

    // ---- CAENodeOwner ----
    CAEObj* GetCurrentNode() override { return m_node; }
    CQuorEditDoc* GetNodeDocument() override { return &m_doc; }

    // ---- What the main frame, the area tool and the pages call ----
    // The area tool picked a rectangle (map pixels): the active area page
    // takes it in tiles.
    void OnAreaPicked(const TEditRect& area) override;
    // The area tool is no longer current: the pick button goes up.
    void EndAreaPicking() override;
    // Picking ends from the dialog's side (its area page leaves, the pick
    // button goes up, the dialog closes): the select tool comes back while
    // the area tool is current.
    void EndPickingAndSelect();
    // Every page whose window exists refills its kingdom names; the count
    // of pages.
    int RefreshKingdomNames();
    // The active object or holder page reloads (objects of the map
    // changed); its answer, or 0.
    int RefreshObjectPage();
    // The map's conversations changed: the conversation page of a
    // conversation action reloads.
    void RefreshConversationPages();
    // Media of a kind were imported (1 images, 2 sounds, 3 MIDI songs): the
    // active page of that medium reloads.
    void RefreshMediaPage(int type);
    // A sound or song started or stopped: the active sound or MIDI page of a
    // story screen updates its buttons.
    void RefreshSoundButtons();

    // Called once the window is gone (the main frame forgets the dialog).
    std::function<void()> onClosed;

    CRulesModel& Model() { return m_model; }
    CAEPropertySheet* Sheet() const { return m_sheet.get(); }
    CRule* SelectedRule() const { return m_rule; }
    bool ShowsEvents() const { return m_showEvents != 0; }

    // ---- The handlers (public for the message map and for tests) ----
    void OnNodeSelChange();
    void OnRuleSelChange();
    void OnEntrySelChange();
    void OnShowActions();
    void OnShowEvents();
    void OnNewNode();
    void OnDeleteNode();
    void OnNodeNameKillFocus();
    void OnNewRule();
    void OnDeleteRule();
    void OnRuleNameKillFocus();
    void OnConditionKillFocus();
    void OnAddToRule();
    void OnRemoveFromRule();
    void OnUp();
    void OnDown();

    mfc::CListBox m_nodes;
    mfc::CListBox m_entries;
    mfc::CListBox m_rules;

private:
    void FillRules();
    void FillNodes();
    void ShowNode(CAEObj* node, bool force = false);
    void ShowRule(CRule* rule, bool force = false);
    void FillEntries();
    void UpdateButtons();
    void StopSounds();
    bool Confirm(const std::string& name, UINT question);
    // Shows a refusal, puts `old` back into the edit and selects it.
    void Refuse(UINT message, int editId, const std::string& old);
    void SelectNodeByName(const std::string& name);
    void Enable(int id, bool on);
    void Show(int id, bool on);
    void FocusLater(int id);

    CQuorEditDoc& m_doc;
    CRulesModel m_model;
    std::unique_ptr<CAEPropertySheet> m_sheet;
    int m_showEvents = 0;
    CAEObj* m_node = nullptr;
    CRule* m_rule = nullptr;
    bool m_closing = false;
};

// The rules dialog that is open, null while none is.
CRulesDlg* GetOpenRulesDlg();
