// The rules dialog's rules, without any window: the map's actions, events
// and rules as the dialog's lists show them, new names for them, adding,
// renaming, deleting and ordering, the rule's list of actions, which buttons
// are enabled, and which property pages the selected action or event shows.
// Every change goes to the document and sets its modified mark.
#pragma once

#include "compat/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CAEObj;
class CQuorEditDoc;
class CRule;

// Messages of the rules dialog.
constexpr UINT IDS_ACTION_ALREADY_IN_RULE = 10127;
constexpr UINT IDS_RULE_NAME_TAKEN = 10130;
constexpr UINT IDS_RULE_FULL = 10247;
constexpr UINT IDS_CONFIRM_DELETE_ACTION = 10243;
constexpr UINT IDS_CONFIRM_DELETE_EVENT = 10244;
constexpr UINT IDS_CONFIRM_DELETE_RULE = 10245;
constexpr UINT IDS_CONFIRM_REMOVE_FROM_RULE = 10246;

// The choices the dialog keeps for the whole run of the program: the
// selected rule, action and event, and whether events are shown.
struct TRulesChoices {
    int rule = 0;
    int action = 0;
    int event = 0;
    int showEvents = 0;
};
TRulesChoices& RememberedRulesChoices();

// The property pages of a node in the order the sheet shows them; the
// no-properties page (215) alone for a node without properties and for no
// node at all.
std::vector<DWORD> PagesOfNode(const CAEObj* node);
// Whether the sheet shows for the node (its first page is not 215).
bool NodeHasProperties(const CAEObj* node);

// The entry to select after the entry at `index` left a list that now holds
// `count` entries: the same index, or the last; -1 when the list is empty.
int IndexAfterRemoval(int index, int count);

class CRulesModel {
public:
    explicit CRulesModel(CQuorEditDoc& doc) : m_doc(doc) {}

    CQuorEditDoc& Doc() const { return m_doc; }

    // ---- Actions and events (the list shown: events when `events`) ----
    const std::vector<std::unique_ptr<CAEObj>>& Nodes(bool events) const;
    int IndexOfNode(const CAEObj* node) const;
    // The name proposed for a new action ("A%04u") or event ("E%04u"): the
    // next number of its counter whose name no node of the list has yet.
    std::string ProposeNodeName(bool events) const;
    // A new node of the kind, named, at the end of its list; the counter
    // goes past the number proposed. Null for an unknown kind (nothing
    // changes).
    CAEObj* AddNode(int kind, const std::string& name);
    // Deletes the node (an action also leaves every rule).
    void DeleteNode(CAEObj* node);
    // 0 when the node took the name (or already had it); else the message
    // of the refusal, and nothing changes. The rules that run a renamed
    // action name it by its new name.
    UINT RenameNode(CAEObj* node, const std::string& name);

    // ---- Rules ----
    const std::vector<std::unique_ptr<CRule>>& Rules() const;
    int IndexOfRule(const CRule* rule) const;
    // A new rule at the end of the list, named "R%04u" with the next number
    // whose name no rule has.
    CRule* AddRule();
    void DeleteRule(CRule* rule);
    UINT RenameRule(CRule* rule, const std::string& name);
    void SetCondition(CRule* rule, const std::string& condition);

    // ---- A rule's actions ----
    // Appends the action's name: 0 when added, IDS_ACTION_ALREADY_IN_RULE
    // when the rule names it already, IDS_RULE_FULL at 32 names.
    UINT AddToRule(CRule* rule, const CAEObj* action);
    // Removes the entry at `index`; false when there is none.
    bool RemoveFromRule(CRule* rule, int index);
    // Swaps the entry with the one above (up) or below; false at the end.
    bool MoveEntry(CRule* rule, int index, bool up);

    // Which of the dialog's buttons are enabled.
    struct TButtons {
        bool deleteNode = false;
        bool nodeName = false;
        bool deleteRule = false;
        bool addToRule = false;
        bool removeFromRule = false;
        bool up = false;
        bool down = false;
    };
    // `entry` is the selected entry of the rule's list (-1 for none).
    TButtons Buttons(bool events, const CRule* rule, int entry) const;

private:
    CQuorEditDoc& m_doc;
};
