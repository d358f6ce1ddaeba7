// The rules dialog's list rules over a real map document: names of new
// rules, actions and events, renaming with its refusals, deletion, a rule's
// action list, the buttons' states, the pages of every kind, and a scenario
// made through them surviving a save and a new open of the map.
#include "tests/mapeditor/model/EditorDocumentTest.h"
#include "gamedata/defs/ObjectDefs.h"
#include "mapeditor/dialogs/AEObjectPagesModel.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/dialogs/RulesModel.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/Rule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The fixture gives each test a fresh map and a model that works on that same document, so
// doc.IsModified() shows what the model's calls did.
class RulesModel : public CEditorDocumentTest {
protected:
    // The flag is cleared last, after NewMap(), so that a modified document later in a test can
    // only come from the test's own calls.
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
        doc.SetModifiedFlag(false);
    }
    // Kinds below 1000 are actions and kinds from 1000 are events, so the default of 5 makes an
    // action. A null from AddNode is passed on to the caller.
    CAEObj* Action(const std::string& name, int kind = 5) { return model.AddNode(kind, name); }
    // Constructed before SetUp() runs, so the model is already bound to the document when NewMap()
    // is called.
    CRulesModel model{doc};
};

TEST_F(RulesModel, NewRuleNamesCountOnAndNeverRepeatATakenName) {
    EXPECT_EQ(model.AddRule()->name, "R0001");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(model.AddRule()->name, "R0002");
    // Names that a loaded map already holds ahead of the counter are
    // skipped, and renamed rules free nothing they did not hold.
    ASSERT_EQ(model.RenameRule(model.Rules()[1].get(), "R0004"), 0u);
    // Pushed straight into the scenario, so the model's counter knows nothing of it. After two
    // rules the count reaches 3 and then 4, both taken, which gives R0005; the freed R0002 is not
    // handed out again.
    model.Doc().Scenario().rules.push_back(std::make_unique<CRule>("R0003"));
    EXPECT_EQ(model.AddRule()->name, "R0005");
    std::vector<std::string> names;
    for (const auto& rule : model.Rules())
        names.push_back(rule->name);
    // Renaming keeps a rule's place in the list: R0004 still stands second, where R0002 was made.
    EXPECT_EQ(names, (std::vector<std::string>{"R0001", "R0004", "R0003", "R0005"}));
}

// Proposing alone uses up no number; making a node does. The argument picks the list, false for
// actions and true for events, and each list counts separately.
TEST_F(RulesModel, ProposalsRepeatUntilANodeIsMadeAndSkipTakenNames) {
    EXPECT_EQ(model.ProposeNodeName(false), "A0001");
    // The chooser cancelled: nothing counted.
    EXPECT_EQ(model.ProposeNodeName(false), "A0001");
    EXPECT_EQ(model.ProposeNodeName(true), "E0001");
    ASSERT_NE(model.AddNode(1000, "E0001"), nullptr);
    EXPECT_EQ(model.ProposeNodeName(true), "E0002");
    // The designer typed a name of a number ahead of the counter: the
    // counter goes past the proposal, and the next proposal past the name.
    ASSERT_NE(Action("A0002"), nullptr);
    // Trace: the proposal was still A0001 when A0002 was made, so the counter moves on to 2, finds
    // that name taken and settles on 3.
    EXPECT_EQ(model.ProposeNodeName(false), "A0003");
    ASSERT_NE(Action("Guard"), nullptr);
    // "Guard" has no number, yet making it still uses up the pending A0003.
    EXPECT_EQ(model.ProposeNodeName(false), "A0004");
    // 999 is neither an action kind nor an event kind. AddNode returns null and adds nothing, so
    // the counts below stay at two actions and one event.
    EXPECT_EQ(model.AddNode(999, "bad"), nullptr);
    EXPECT_EQ(model.Nodes(false).size(), 2u);
    EXPECT_EQ(model.Nodes(true).size(), 1u);
    EXPECT_EQ(model.Nodes(true)[0]->GetKind(), 1000);
}

// A rename returns 0 when accepted and a message id when refused. A refusal must leave both the
// name and the modified flag as they were.
TEST_F(RulesModel, RenamingChecksTheNameRuleAndTheNamesTaken) {
    CAEObj* a1 = Action("A1");
    Action("A2");
    CAEObj* e1 = model.AddNode(1005, "E1");
    model.AddNode(1006, "E2");
    CRule* r1 = model.AddRule();
    model.AddRule();
    struct Case {
        const char* what;
        int target; // 0 action, 1 event, 2 rule
        const char* name;
        UINT message;
    };
    // The 32-character name is the 26 letters plus six digits. Event names follow a stricter rule
    // than action names: a space or backquote inside is refused for an event, while "Reinforce
    // `north" is accepted for an action further down.
    const Case cases[] = {
        {"another action's name", 0, "A2", IDS_ACTION_NAME_TAKEN},
        {"an empty action name", 0, "", IDS_NAME_BREAKS_RULE},
        {"an action name with a blank first", 0, " A3", IDS_NAME_BREAKS_RULE},
        {"an action name of 32 characters", 0, "abcdefghijklmnopqrstuvwxyz012345", IDS_NAME_BREAKS_RULE},
        {"an event name with a space", 1, "E 3", IDS_EVENT_NAME_NOT_IDENTIFIER},
        {"an event name with a backquote", 1, "E`3", IDS_EVENT_NAME_NOT_IDENTIFIER},
        {"another event's name", 1, "E2", IDS_EVENT_NAME_TAKEN},
        {"another rule's name", 2, "R0002", IDS_RULE_NAME_TAKEN},
        {"a rule name with a dot", 2, "R.1", IDS_NAME_BREAKS_RULE},
    };
    for (const Case& c : cases) {
        // Cleared on each pass, because making the nodes and rules above set the flag, and so that
        // one case cannot spoil the check of the next.
        doc.SetModifiedFlag(false);
        const UINT got = c.target == 0   ? model.RenameNode(a1, c.name)
                         : c.target == 1 ? model.RenameNode(e1, c.name)
                                         : model.RenameRule(r1, c.name);
        EXPECT_EQ(got, c.message) << c.what;
        EXPECT_FALSE(doc.IsModified()) << c.what;
    }
    EXPECT_EQ(a1->name, "A1");
    EXPECT_EQ(e1->name, "E1");
    EXPECT_EQ(r1->name, "R0001");
    // Accepted names; the rules that run the action follow its new name.
    ASSERT_EQ(model.AddToRule(r1, a1), 0u);
    EXPECT_EQ(model.RenameNode(a1, "Reinforce `north"), 0u);
    EXPECT_EQ(model.RenameNode(e1, "Castle_taken"), 0u);
    EXPECT_EQ(model.RenameRule(r1, "Victory"), 0u);
    EXPECT_TRUE(doc.IsModified());
    // A rule holds its actions by name and not by pointer, so RenameNode has to rewrite the entry
    // in the rule too, or the rule would point at a name that no longer exists.
    EXPECT_EQ(r1->actions, std::vector<std::string>{"Reinforce `north"});
}

TEST_F(RulesModel, ARulesActionsAreAddedOnceOrderedAndRemoved) {
    CRule* rule = model.AddRule();
    std::vector<CAEObj*> actions;
    // Makes A0 to A32, one action more than the 32 entries a rule can hold.
    for (int i = 0; i < 33; ++i)
        actions.push_back(Action("A" + std::to_string(i)));
    CAEObj* event = model.AddNode(1000, "E1");
    EXPECT_EQ(model.AddToRule(rule, actions[0]), 0u);
    EXPECT_EQ(model.AddToRule(rule, actions[0]), IDS_ACTION_ALREADY_IN_RULE);
    // The result is 0 although nothing is stored, so 0 does not prove an addition. Had the event
    // taken a place, the loop below would hit the limit at i = 31.
    EXPECT_EQ(model.AddToRule(rule, event), 0u); // an event is never added
    for (int i = 1; i < 32; ++i)
        ASSERT_EQ(model.AddToRule(rule, actions[i]), 0u) << i;
    EXPECT_EQ(model.AddToRule(rule, actions[32]), IDS_RULE_FULL);
    ASSERT_EQ(rule->actions.size(), 32u);

    doc.SetModifiedFlag(false);
    // The last argument is true for up, towards index 0, and false for down. A move past either
    // end returns false and must not mark the document modified.
    EXPECT_FALSE(model.MoveEntry(rule, 0, true));
    EXPECT_FALSE(model.MoveEntry(rule, 31, false));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(model.MoveEntry(rule, 0, false));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(rule->actions[0], "A1");
    EXPECT_EQ(rule->actions[1], "A0");
    // Moving the last entry up swaps it with its neighbour, so A31 goes from index 31 to 30.
    EXPECT_TRUE(model.MoveEntry(rule, 31, true));
    EXPECT_EQ(rule->actions[30], "A31");
    EXPECT_TRUE(model.RemoveFromRule(rule, 0));
    // Removing index 0 left 31 entries, so the highest index is now 30 and 31 is refused.
    EXPECT_FALSE(model.RemoveFromRule(rule, 31));
    EXPECT_EQ(rule->actions.size(), 31u);
    EXPECT_EQ(rule->actions[0], "A0");
}

// "A1" is also the beginning of "A10", so a deletion that matched by prefix or substring would
// damage the wrong entry.
TEST_F(RulesModel, DeletingAnActionTakesItOutOfEveryRuleByItsExactName) {
    CAEObj* a1 = Action("A1");
    CAEObj* a10 = Action("A10");
    CRule* first = model.AddRule();
    CRule* second = model.AddRule();
    for (CRule* rule : {first, second}) {
        model.AddToRule(rule, a10);
        model.AddToRule(rule, a1);
    }
    doc.SetModifiedFlag(false);
    model.DeleteNode(a1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(first->actions, std::vector<std::string>{"A10"});
    EXPECT_EQ(second->actions, std::vector<std::string>{"A10"});
    // A10 was second in the action list and moves up to index 0 once A1 is gone.
    EXPECT_EQ(model.IndexOfNode(a10), 0);
    // Deleting rules: the selection that follows.
    model.AddRule();
    // The arguments are the removed index and the count that remains. The selection stays at the
    // same index if it still exists, falls back to the last entry (2 of 2 gives 1), and becomes -1
    // when the list is empty.
    EXPECT_EQ(IndexAfterRemoval(0, 2), 0);
    EXPECT_EQ(IndexAfterRemoval(2, 2), 1);
    EXPECT_EQ(IndexAfterRemoval(0, 0), -1);
    model.DeleteRule(first);
    ASSERT_EQ(model.Rules().size(), 2u);
    EXPECT_EQ(model.Rules()[0].get(), second);
}

TEST_F(RulesModel, ButtonStatesFollowTheListsAndTheSelectedEntry) {
    using B = CRulesModel::TButtons;
    // Compares field by field in the order the B{...} values below are written: deleteNode,
    // nodeName, deleteRule, addToRule, removeFromRule, up, down.
    auto same = [](const B& a, const B& b) {
        return a.deleteNode == b.deleteNode && a.nodeName == b.nodeName && a.deleteRule == b.deleteRule &&
               a.addToRule == b.addToRule && a.removeFromRule == b.removeFromRule && a.up == b.up &&
               a.down == b.down;
    };
    EXPECT_TRUE(same(model.Buttons(false, nullptr, -1), B{}));
    CAEObj* a = Action("A1");
    Action("A2");
    CRule* rule = model.AddRule();
    // Entry -1 means that no action of the rule is selected, so the last three buttons, which need
    // an entry, stay off.
    EXPECT_TRUE(same(model.Buttons(false, rule, -1), B{true, true, true, true, false, false, false}));
    // With events shown (none made yet) the node buttons and adding go.
    EXPECT_TRUE(same(model.Buttons(true, rule, -1), B{false, false, true, false, false, false, false}));
    model.AddToRule(rule, a);
    model.AddToRule(rule, model.Nodes(false)[1].get());
    // Of two entries, the first can only go down and the second can only go up.
    EXPECT_TRUE(same(model.Buttons(false, rule, 0), B{true, true, true, true, true, false, true}));
    EXPECT_TRUE(same(model.Buttons(false, rule, 1), B{true, true, true, true, true, true, false}));
}

// Every kind of action and event, and the pages the sheet shows for it.
TEST_F(RulesModel, EachKindShowsItsPagesInOrder) {
    // Keys are node kinds and values are page ids in the order they must be shown. Order counts,
    // since the vectors are compared whole. A new kind needs a row here to be covered.
    const std::map<int, std::vector<DWORD>> expected = {
        {0, {259, 260}},
        {1, {261}},
        {2, {262, 263}},
        {3, {246, 264}},
        {4, {246, 254}},
        {5, {254}},
        {6, {265}},
        {7, {266}},
        {8, {258, 267}},
        {9, {258, 267}},
        {10, {215}},
        {11, {267}},
        {12, {273, 255}},
        {13, {268, 258}},
        {14, {278, 259, 260, 274, 276}},
        {15, {269, 259, 260}},
        {16, {277, 255}},
        {17, {215}},
        {18, {246, 271, 255}},
        {19, {255, 126}},
        {20, {310}},
        {21, {246}},
        {22, {322, 255}},
        {23, {246}},
        {24, {323}},
        {25, {246, 324}},
        {26, {246}},
        {27, {273}},
        {1000, {246}},
        {1001, {246}},
        {1002, {246, 253}},
        {1003, {246, 253}},
        {1004, {246, 255}},
        {1005, {258}},
        {1006, {258}},
        {1007, {246, 254}},
    };
    for (const auto& [kind, pages] : expected) {
        CAEObj* node = model.AddNode(kind, (kind < 1000 ? "A" : "E") + std::to_string(kind));
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(PagesOfNode(node), pages) << kind;
        // Page 215 marks a node without properties. It stands alone for kinds 10 and 17, and is
        // also what a null node gets below.
        EXPECT_EQ(NodeHasProperties(node), pages.front() != 215) << kind;
    }
    EXPECT_EQ(PagesOfNode(nullptr), std::vector<DWORD>{215});
}

TEST_F(RulesModel, AScenarioMadeThroughTheListsSurvivesSaveAndOpen) {
    // The static_cast relies on AddNode creating the class that belongs to the kind: 6 for the
    // timer here, 15 for the message and 9 for the win. The two proposals become A0001 and A0002,
    // which the reloaded rule is checked against.
    auto* timer = static_cast<CASetTimer*>(model.AddNode(6, model.ProposeNodeName(false)));
    timer->timerText = "60000";
    auto* message = static_cast<CAShowMessage*>(model.AddNode(15, model.ProposeNodeName(false)));
    message->title = "Reinforcements";
    message->text = "They are coming.";
    auto* win = static_cast<CAPlayerWin*>(model.AddNode(9, "Victory"));
    win->kingdoms = 0x0001;
    model.AddNode(1005, "Enemy_defeated");
    CRule* start = model.AddRule();
    model.AddToRule(start, timer);
    model.AddToRule(start, message);
    CRule* victory = model.AddRule();
    // The condition is stored as text that names the event, so it has to match the name given to
    // AddNode above.
    model.SetCondition(victory, "Enemy_defeated");
    model.AddToRule(victory, win);
    ASSERT_EQ(model.RenameRule(victory, "Victory rule"), 0u);
    EXPECT_TRUE(doc.IsModified());

    const std::string path = (temp.Path() / "scenario.wmp").string();
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.GetLastError();
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.GetLastError();

    // A new model reads the opened map, so the checks do not lean on anything the first model or
    // the earlier node pointers held.
    CRulesModel again(doc);
    ASSERT_EQ(again.Rules().size(), 2u);
    EXPECT_EQ(again.Rules()[0]->actions, (std::vector<std::string>{"A0001", "A0002"}));
    EXPECT_EQ(again.Rules()[1]->name, "Victory rule");
    EXPECT_EQ(again.Rules()[1]->condition, "Enemy_defeated");
    EXPECT_EQ(again.Rules()[1]->actions, std::vector<std::string>{"Victory"});
    ASSERT_EQ(again.Nodes(false).size(), 3u);
    // The dynamic_cast checks that loading rebuilt the node as its proper class. Index 1 is the
    // message because the actions keep the order in which they were made.
    auto* shown = dynamic_cast<CAShowMessage*>(again.Nodes(false)[1].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Reinforcements");
    EXPECT_EQ(shown->text, "They are coming.");
    ASSERT_EQ(again.Nodes(true).size(), 1u);
    EXPECT_EQ(again.Nodes(true)[0]->GetKind(), 1005);
    // The next rule made in the opened map does not take a name it holds.
    EXPECT_NE(again.AddRule()->name, "R0001");
}

} // namespace

namespace {

// Turns a text id into "S" plus its number, so the labels checked below show which id was asked
// for.
std::string NumberedText(DWORD id) {
    return "S" + std::to_string(id);
}

// The class lists of the object, holder and spawn pages over the started
// library's object definitions.
TEST_F(RulesModel, ClassListsFollowTheMaskTheRacesAndTheGroups) {
    const std::vector<TClassItem> units = BuildClassList(1, true, NumberedText);
    // Ensures at least one real class follows the four group entries, which the indexing and the
    // loops below depend on.
    ASSERT_GT(units.size(), 4u);
    const DWORD groups[] = {0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(units[i].data, groups[i]) << i;
        EXPECT_EQ(units[i].text.front(), '[') << i;
        EXPECT_EQ(units[i].text.back(), ']') << i;
    }
    EXPECT_EQ(units[1].text, "[S10053]");
    EXPECT_EQ(units[3].text, "[S10052]");
    bool raced = false;
    for (std::size_t i = 4; i < units.size(); ++i) {
        const TObjectDef* def = FindObjectDef(static_cast<WORD>(units[i].data & 0xFFFF), 1);
        ASSERT_NE(def, nullptr) << units[i].text;
        EXPECT_TRUE(def->flags & OBJDEF_UNIT) << units[i].text;
        EXPECT_FALSE(def->flags & OBJDEF_ANIMAL) << units[i].text;
        // An entry packs the class id into the low 16 bits and the race into the high 16 bits.
        // Race 1 gives text id 10032 and so the suffix " (S10032)"; race 0 has no suffix check.
        const DWORD race = units[i].data >> 16;
        if (race != 0) {
            raced = true;
            const std::string suffix = " (S" + std::to_string(10031 + race) + ")";
            EXPECT_EQ(units[i].text.substr(units[i].text.size() - suffix.size()), suffix);
        }
    }
    // Without this the suffix check could pass by never having run.
    EXPECT_TRUE(raced);
    // The spawn page's list: no groups, buildings too, and the animals.
    const std::vector<TClassItem> spawn = BuildClassList(7, false, NumberedText);
    ASSERT_FALSE(spawn.empty());
    // Group entries use 0xFFFC to 0xFFFF in the low half, so a smaller first value shows that the
    // list starts with a real class.
    EXPECT_LT(spawn.front().data & 0xFFFF, 0xFFFCu);
    EXPECT_GT(spawn.size(), units.size() - 4);
    // Finding an entry again: by index while editing, else by class and race.
    EXPECT_EQ(FindClassItem(units, 2, 0, 0), 2);
    EXPECT_EQ(FindClassItem(units, 999, 0, 0), -1);
    EXPECT_EQ(FindClassItem(units, -1, 0xFFFD, 0), 2);
    const std::size_t last = units.size() - 1;
    // The same class and race may occur more than once, and the search returns the first match, so
    // the expected index is worked out here instead of taking the last one.
    std::size_t first = 0;
    while (units[first].data != units[last].data)
        ++first;
    EXPECT_EQ(
        FindClassItem(units, -1, static_cast<WORD>(units[last].data & 0xFFFF), int(units[last].data >> 16)),
        static_cast<int>(first));
    EXPECT_EQ(FindClassItem(units, -1, 0x7777, 1), -1);
}

// A number that names no placed object shows as missing; 0 as none.
TEST_F(RulesModel, PlacedObjectLabelsNameMissingObjectsInsteadOfFailing) {
    EXPECT_EQ(PlacedObjectLabel(doc, 0, "(none)", "missing"), "(none)");
    EXPECT_EQ(PlacedObjectLabel(doc, 4321, "(none)", "missing"), "missing 4321");
    EXPECT_EQ(CornerText(-3, 12), "-3, 12");
}

} // namespace
