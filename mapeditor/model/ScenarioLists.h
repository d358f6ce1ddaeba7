// The map document's scenario: its actions, events and rules with their
// "actions", "events" and "rules" sections, its conversations with the
// "conv" section, the counters that name new ones, and the changes that run
// through all of them when a placed object, an action, a conversation or a
// media file goes away.
#pragma once

#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/Rule.h"

#include <memory>
#include <string>
#include <vector>

struct tagMapHandle;

class CScenarioLists {
public:
    CScenarioLists() = default;
    CScenarioLists(const CScenarioLists&) = delete;
    CScenarioLists& operator=(const CScenarioLists&) = delete;

    // Reads the header's counts of actions, events and rules from their
    // sections. On failure (a record cut short, of an unknown kind, of the
    // wrong section, or whose data are not exactly its kind's fields) the
    // lists stay as they were and Message() says what was wrong.
    bool LoadScenarioLists(tagMapHandle* map);
    // Writes the three sections and their header counts; a section without
    // records is deleted. Stops at the first record that does not fit or
    // cannot be written (the section is deleted, Message() says which).
    bool SaveScenarioLists(tagMapHandle* map);
    // Reads the "conv" section of the size in the header (the section's own
    // size when the header gives none; no conversations without a section).
    // A section shorter than the header says, or whose conversations run
    // past it, is refused and the list stays as it was.
    bool LoadConversations(tagMapHandle* map);
    // Writes the "conv" section and its size in the header.
    bool SaveConversations(tagMapHandle* map);
    // Every list emptied, every counter back to 1.
    void Clear();
    // What the last failed load or save found wrong.
    const std::string& Message() const { return m_message; }

    // The general name rule for rules, actions, conversations and phrases:
    // not empty, no blank first, only digits, letters a-z and A-Z, blank, '_'
    // and '`'.
    static bool IsValidObjectName(const std::string& name);
    bool IsActionNameUsed(const std::string& name) const;
    bool IsEventNameUsed(const std::string& name) const;
    bool IsRuleNameUsed(const std::string& name) const;
    bool IsConversationNameUsed(const std::string& name) const;
    CAEObj* FindAction(const std::string& name) const;
    CAEObj* FindEvent(const std::string& name) const;
    CConversation* FindConversation(const std::string& name) const;

    // Takes a node out of its list (an action also out of every rule) and
    // gives it back to the caller; null when it is not listed.
    std::unique_ptr<CAEObj> RemoveNode(CAEObj* node);
    std::unique_ptr<CRule> RemoveRule(CRule* rule);
    // Takes a conversation out; the conversation actions that name it get an
    // empty name; with none left the conversation counter is back to 1.
    std::unique_ptr<CConversation> RemoveConversation(CConversation* conversation);
    // Renames the conversation and every conversation action that names it.
    void RenameConversation(CConversation* conversation, const std::string& newName);
    // A placed object is being deleted: every node and phrase forgets it.
    void OnObjectDeleted(WORD number);
    // A media file leaves the map: every phrase forgets it as icon or sound.
    void ForgetMediaFile(const char* path);

    std::vector<std::unique_ptr<CAEObj>> actions;
    std::vector<std::unique_ptr<CAEObj>> events;
    std::vector<std::unique_ptr<CRule>> rules;
    std::vector<std::unique_ptr<CConversation>> conversations;
    int nextRuleNumber = 1;
    int nextActionNumber = 1;
    int nextEventNumber = 1;
    int nextConversationNumber = 1;

private:
    bool Fail(const std::string& message);
    std::string m_message;
};
