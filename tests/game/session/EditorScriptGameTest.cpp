// A scenario made with the map editor's model plays in the game: the
// editor's rule, action, event and conversation records are written into a
// map, the game's script loader reads them, the rule fires on its event and
// the conversation it starts runs.
#include "game/session/Conversation.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/ScenarioLists.h"
#include "tests/game/session/ScriptWorldTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class CQuietInterface : public CInterfaceServices {};

class EditorScriptGameTest : public CScriptWorldTest<CQuietInterface> {
protected:
    // Writes the scenario into a new map as the editor saves it.
    tagMapHandle* Save(CScenarioLists& lists) {
        map = CreateMemoryMapFile("edited");
        EXPECT_NE(map, nullptr);
        if (!map)
            return nullptr;
        EXPECT_TRUE(lists.SaveScenarioLists(map)) << lists.Message();
        EXPECT_TRUE(lists.SaveConversations(map)) << lists.Message();
        return map;
    }
};

template <typename T> T* Add(CScenarioLists& lists, const char* name) {
    auto* node = new T();
    node->name = name;
    if (node->IsAction())
        lists.actions.emplace_back(node);
    else
        lists.events.emplace_back(node);
    return node;
}

TEST_F(EditorScriptGameTest, ARuleOnAnEventRunsItsActionsAndStartsAConversation) {
    AddKingdom(1);
    AddKingdom(2);
    CWVisualObject* speaker = Create(1, 10, 12, 1);
    CWVisualObject* guard = Create(1, 30, 20, 2);
    ASSERT_NE(speaker, nullptr);
    ASSERT_NE(guard, nullptr);
    CScenarioLists lists;
    // The event holds once every listed object is gone: the placed guard.
    CEObjDestroyed* fallen = Add<CEObjDestroyed>(lists, "E0001");
    fallen->objects.mode = 0;
    fallen->objects.listOption = 1;
    fallen->objects.objects = {guard->GetHandle()};
    Add<CAExpression>(lists, "A0001")->expression = "n=n+1";
    Add<CAConversation>(lists, "A0002")->conversation = "Camp";
    auto rule = std::make_unique<CRule>("R0001");
    rule->condition = "E0001";
    ASSERT_TRUE(rule->AddAction("A0001"));
    ASSERT_TRUE(rule->AddAction("A0002"));
    lists.rules.push_back(std::move(rule));

    auto conversation = std::make_unique<CConversation>("Camp");
    auto* hello = new CPhrase("Hello");
    hello->text = "Well met.";
    hello->checkMark = 1; // offered when the conversation starts
    hello->generalText2 = "talked = talked + 1";
    hello->objectNumber = speaker->GetHandle();
    auto* reply = new CPhrase("Reply");
    reply->text = "And you.";
    conversation->AddPhrase(hello);
    conversation->AddPhrase(reply);
    hello->AddFollowUp(reply);
    lists.conversations.push_back(std::move(conversation));

    ASSERT_EQ(LoadRules(Save(lists)), 0);
    ASSERT_EQ(GetScriptActions()->GetCount(), 2u);
    ASSERT_EQ(GetScriptEvents()->GetCount(), 1u);
    ASSERT_EQ(GetScriptRules()->GetCount(), 1u);
    ASSERT_EQ(GetConversationCount(), 1u);
    Conversation* camp = GetConversation(0);
    EXPECT_STREQ(camp->GetName(), "Camp");
    ASSERT_EQ(camp->GetPhraseCount(), 2u);

    EXPECT_EQ(camp->GetPhrase(1)->speaker, speaker->GetHandle());
    EXPECT_EQ(camp->GetPhrase(1)->followUpCount, 1u);

    // The guard stands: the rule waits.
    RunUntil(1001);
    EXPECT_EQ(GetScriptValue("n", nullptr), 0);
    EXPECT_EQ(camp->GetBalloons().GetCount(), 0u);

    DestroyObject(guard);
    RunUntil(3001);
    EXPECT_EQ(GetScriptValue("n", nullptr), 1);
    ASSERT_EQ(camp->GetBalloons().GetCount(), 1u);
    camp->HandleEntry(kConvEntryChosen, 1);
    EXPECT_EQ(GetScriptValue("talked", nullptr), 1);
    // The rule ran once and went.
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
}

// Every action and event kind as the editor makes it is read by the game.
TEST_F(EditorScriptGameTest, EveryKindTheEditorWritesIsReadByTheGame) {
    CScenarioLists lists;
    for (int kind = 0; kind < kActionKindCount; ++kind) {
        CAction* action = CAction::Create(kind);
        action->name = "A" + std::to_string(kind);
        lists.actions.emplace_back(action);
    }
    static_cast<CAObjOrder&>(*lists.actions[18]).order = 9;
    auto rule = std::make_unique<CRule>("R0001");
    rule->condition = "0";
    lists.rules.push_back(std::move(rule));
    // Without events the map has no events section.
    ASSERT_EQ(LoadRules(Save(lists)), 0);
    EXPECT_EQ(GetScriptActions()->GetCount(), std::size_t(kActionKindCount));
    ClearRules();
    CloseMapFile(map);

    for (int kind = kFirstEventKind; kind <= kLastEventKind; ++kind) {
        CEvent* event = CEvent::Create(kind);
        event->name = "E" + std::to_string(kind);
        lists.events.emplace_back(event);
    }
    ASSERT_EQ(LoadRules(Save(lists)), 0);
    EXPECT_EQ(GetScriptActions()->GetCount(), std::size_t(kActionKindCount));
    EXPECT_EQ(GetScriptEvents()->GetCount(), std::size_t(kEventKindCount));
}

} // namespace
