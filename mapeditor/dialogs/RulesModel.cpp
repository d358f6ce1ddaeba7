/*
 * Carries out the edits behind the rules dialog on the scenario lists of the document, keeping no
 * copy of them. The editing methods test their arguments first, change the lists next and then set
 * the modified flag, so a refused or empty edit leaves the document unmarked; deleting a node or
 * rule is handed whole to the document. Methods that can refuse return a message id, with 0 for no
 * message. Nodes and rules are owned by the document's lists, and the raw pointers passed in and
 * out only refer to them.
 */
#include "mapeditor/dialogs/RulesModel.h"

#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/Rule.h"

#include <algorithm>
#include <cstdio>

namespace {

TRulesChoices g_choices;

// The width of four is a minimum: 7 with prefix 'A' gives "A0007", and 12345 gives "A12345".
std::string Numbered(char prefix, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%04u", prefix, static_cast<unsigned>(number));
    return text;
}

// The first number from `counter` on whose name is free.
template <class Taken> int FreeNumber(char prefix, int counter, Taken taken) {
    // A counter below 1 starts at 1, so number 0 is never handed out. With counter 3 and numbers 3
    // and 4 taken, the result is 5.
    int number = std::max(counter, 1);
    while (taken(Numbered(prefix, number)))
        ++number;
    return number;
}

// Compares addresses, not names, and gives -1 for an item that is not in the list.
template <class T> int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* item) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TRulesChoices& RememberedRulesChoices() {
    return g_choices;
}

std::vector<DWORD> PagesOfNode(const CAEObj* node) {
    const AEKindInfo* row = node != nullptr ? node->kindInfo : nullptr;
    // The row stored in the node wins; the tables are searched by kind only when it has none.
    if (row == nullptr && node != nullptr)
        row = FindAEKindInfo(node->GetKind());
    if (row == nullptr || row->pageCount <= 0)
        return {kNoPropertiesPage};
    // pageIds has five slots, so a larger pageCount must not lead the copy past them.
    const int count = std::min(row->pageCount, 5);
    return std::vector<DWORD>(row->pageIds, row->pageIds + count);
}

bool NodeHasProperties(const CAEObj* node) {
    // PagesOfNode never returns an empty list, which front() relies on. Kinds 10 and 17 have 215
    // as their only page and so count as having no properties.
    return PagesOfNode(node).front() != kNoPropertiesPage;
}

int IndexAfterRemoval(int index, int count) {
    if (count <= 0)
        return -1;
    // With 4 entries left, index 4 becomes 3 and index 1 stays 1. An empty list has to return
    // earlier, since std::clamp is undefined when its upper bound is below its lower one.
    return std::clamp(index, 0, count - 1);
}

// ---- Actions and events ----

const std::vector<std::unique_ptr<CAEObj>>& CRulesModel::Nodes(bool events) const {
    return events ? m_doc.Scenario().events : m_doc.Scenario().actions;
}

int CRulesModel::IndexOfNode(const CAEObj* node) const {
    // The result is a position within the node's own list, so an action and an event can both have
    // index 0.
    const int action = IndexIn(m_doc.Scenario().actions, node);
    return action >= 0 ? action : IndexIn(m_doc.Scenario().events, node);
}

std::string CRulesModel::ProposeNodeName(bool events) const {
    // Only reads the counter: asking again gives the same name until the lists or the counter
    // change.
    const CScenarioLists& lists = m_doc.Scenario();
    if (events)
        return Numbered('E', FreeNumber('E', lists.nextEventNumber,
                                        [&](const std::string& n) { return lists.IsEventNameUsed(n); }));
    return Numbered('A', FreeNumber('A', lists.nextActionNumber,
                                    [&](const std::string& n) { return lists.IsActionNameUsed(n); }));
}

CAEObj* CRulesModel::AddNode(int kind, const std::string& name) {
    std::unique_ptr<CAEObj> node;
    if (kind >= kFirstEventKind)
        node.reset(CEvent::Create(kind));
    else
        node.reset(CAction::Create(kind));
    // Leaves before the counter is touched, so an unknown kind uses up no number.
    if (!node)
        return nullptr;
    CScenarioLists& lists = m_doc.Scenario();
    const bool events = node->IsEvent() != 0;
    const char prefix = events ? 'E' : 'A';
    // The search must run before the node joins its list. With counter 5 and A0005 free it finds 5
    // and the counter becomes 6; run after adding A0005, it would find 6 and skip a number.
    int& counter = events ? lists.nextEventNumber : lists.nextActionNumber;
    // The counter goes past the number that was proposed, so the next
    // proposal is a new name.
    counter = 1 + FreeNumber(prefix, counter, [&](const std::string& n) {
                  return events ? lists.IsEventNameUsed(n) : lists.IsActionNameUsed(n);
              });
    node->name = name;
    // Taken before the move, which empties `node`. The pointer stays good when the vector grows,
    // because only the owning pointers are moved.
    CAEObj* added = node.get();
    (events ? lists.events : lists.actions).push_back(std::move(node));
    m_doc.SetModifiedFlag();
    return added;
}

void CRulesModel::DeleteNode(CAEObj* node) {
    m_doc.RemoveScenarioNode(node);
}

UINT CRulesModel::RenameNode(CAEObj* node, const std::string& name) {
    // An unchanged name leaves here, before the duplicate tests could refuse it as its own
    // duplicate.
    if (node == nullptr || node->name == name)
        return 0;
    // Actions and events have different name forms and separate duplicate tests, so a node is only
    // tested against names of its own sort.
    const bool action = node->IsAction() != 0;
    if (action) {
        if (!CQuorEditDoc::IsValidObjectName(name) || name.size() > kMaxNodeNameLength)
            return IDS_NAME_BREAKS_RULE;
        if (m_doc.IsActionName(name))
            return IDS_ACTION_NAME_TAKEN;
    } else {
        if (IsIdentifierName(name) == 0 || name.size() > kMaxNodeNameLength)
            return IDS_EVENT_NAME_NOT_IDENTIFIER;
        if (m_doc.IsEventName(name))
            return IDS_EVENT_NAME_TAKEN;
    }
    // The rules that run an action go on running it under its new name.
    if (action)
        for (const auto& rule : m_doc.Scenario().rules)
            for (std::string& entry : rule->actions)
                if (entry == node->name)
                    entry = name;
    // Comes last because the loop above finds the rules' entries by the old name.
    node->name = name;
    m_doc.SetModifiedFlag();
    return 0;
}

// ---- Rules ----

const std::vector<std::unique_ptr<CRule>>& CRulesModel::Rules() const {
    return m_doc.Scenario().rules;
}

int CRulesModel::IndexOfRule(const CRule* rule) const {
    return IndexIn(m_doc.Scenario().rules, rule);
}

CRule* CRulesModel::AddRule() {
    CScenarioLists& lists = m_doc.Scenario();
    // A map read from a file may hold rules named past the counter: the new
    // name skips every name that is taken.
    const int number =
        FreeNumber('R', lists.nextRuleNumber, [&](const std::string& n) { return lists.IsRuleNameUsed(n); });
    // Moves past the number really used: with counter 3 and R0003 and R0004 taken, the rule is
    // R0005 and the counter becomes 6.
    lists.nextRuleNumber = number + 1;
    lists.rules.push_back(std::make_unique<CRule>(Numbered('R', number)));
    m_doc.SetModifiedFlag();
    return lists.rules.back().get();
}

void CRulesModel::DeleteRule(CRule* rule) {
    m_doc.RemoveRule(rule);
}

UINT CRulesModel::RenameRule(CRule* rule, const std::string& name) {
    // The tests run as in RenameNode: unchanged name, form and length, then duplicates.
    if (rule == nullptr || rule->name == name)
        return 0;
    if (!CQuorEditDoc::IsValidObjectName(name) || name.size() > kMaxNodeNameLength)
        return IDS_NAME_BREAKS_RULE;
    if (m_doc.IsRuleName(name))
        return IDS_RULE_NAME_TAKEN;
    rule->name = name;
    m_doc.SetModifiedFlag();
    return 0;
}

void CRulesModel::SetCondition(CRule* rule, const std::string& condition) {
    // Setting the same text again does not mark the map as modified.
    if (rule == nullptr || rule->condition == condition)
        return;
    rule->condition = condition;
    m_doc.SetModifiedFlag();
}

// ---- A rule's actions ----

UINT CRulesModel::AddToRule(CRule* rule, const CAEObj* action) {
    if (rule == nullptr || action == nullptr || action->IsAction() == 0)
        return 0;
    // Tested before adding, so a full rule that already names the action reports the duplicate and
    // not the lack of room.
    if (rule->HasAction(action->name))
        return IDS_ACTION_ALREADY_IN_RULE;
    if (!rule->AddAction(action->name))
        return IDS_RULE_FULL;
    m_doc.SetModifiedFlag();
    return 0;
}

bool CRulesModel::RemoveFromRule(CRule* rule, int index) {
    if (rule == nullptr || index < 0 || index >= static_cast<int>(rule->actions.size()))
        return false;
    rule->actions.erase(rule->actions.begin() + index);
    m_doc.SetModifiedFlag();
    return true;
}

bool CRulesModel::MoveEntry(CRule* rule, int index, bool up) {
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (rule == nullptr || index < 0 || !rule->MoveAction(static_cast<std::size_t>(index), up))
        return false;
    m_doc.SetModifiedFlag();
    return true;
}

CRulesModel::TButtons CRulesModel::Buttons(bool events, const CRule* rule, int entry) const {
    TButtons b;
    const bool nodes = !Nodes(events).empty();
    b.deleteNode = nodes;
    b.nodeName = nodes;
    if (Rules().empty())
        return b;
    // Needs only a rule in the list, not a selected one; the buttons below also need `rule`.
    b.deleteRule = true;
    if (rule == nullptr)
        return b;
    const int count = static_cast<int>(rule->actions.size());
    b.addToRule = !events && nodes && count < static_cast<int>(kMaxRuleActions);
    b.removeFromRule = count > 0;
    // With three entries, entry 0 can only go down, entry 1 both ways and entry 2 only up; -1
    // enables neither.
    b.up = entry > 0 && entry < count;
    b.down = entry >= 0 && entry < count - 1;
    return b;
}
