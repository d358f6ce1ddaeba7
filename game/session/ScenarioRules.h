// The script registry of a running game: the named actions and events of the
// map's script, its rules, its conversations, the two variable tables and the
// token pool of the expression evaluator. LoadRules reads a map's script;
// every rule then runs as a timed object that tests its condition once a
// second and runs its actions in order; SaveRules and LoadRulesChunk write
// and read the whole state as the saved-game chunk 'rule'.
//
// The registry lives from InitRules (program start) to FreeRules (shutdown);
// ClearRules empties it when a game is destroyed.
#pragma once

#include "game/objects/core/SessionServices.h"
#include "game/objects/core/TimedObject.h"
#include "game/session/ScriptExpression.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CItemList;
class CNamedPool;
class CWScriptNode;
class Conversation;
struct tagMapHandle;

// Save type ids of the script's objects.
constexpr std::uint16_t kSaveTypeRule = 14;
constexpr std::uint16_t kSaveTypeScriptAction = 30;
constexpr std::uint16_t kSaveTypeScriptEvent = 31;
constexpr std::uint16_t kSaveTypeConversation = 32;

// The message a rule sends itself: its condition test and its actions.
constexpr std::uint16_t kMsgRule = 16391;
// The delay between two tests of a rule's condition.
constexpr std::uint32_t kRuleTestDelay = 1000;
// The action kind that keeps its rule after the rule's actions have run.
constexpr std::uint16_t kKeepRuleActionKind = 10;
// The most conversations of a script.
constexpr std::size_t kMaxConversations = 64;

// ---- Conversations ----

// How conversations are made from the records of the map's "conv" section.
// The conversation module installs them; while none are installed the
// section is passed over and a 'rule' chunk that names conversations is
// refused. Saved conversations are restored through save type 32, which the
// conversation module registers.
struct TConversationServices {
    // Makes one conversation from the record at `record` (at most `size`
    // bytes) and sets *used to the bytes it read; null when the record is bad.
    Conversation* (*create)(const std::uint8_t* record, std::size_t size, std::size_t* used);
    // Deletes a conversation.
    void (*destroy)(Conversation* conversation);
};
// Installs the services (kept by address); null takes them away.
void SetConversationServices(const TConversationServices* services);
// The installed services; null while none are.
const TConversationServices* GetConversationServices();

std::uint16_t GetConversationCount();
// The conversation at an index below the count, else null.
Conversation* GetConversation(std::uint16_t index);

// ---- The registry ----

// Makes the three lists and the "rule nodes" pool and empties the
// conversation table and both variable tables. A second call does nothing.
void InitRules();
// ClearRules, then deletes the lists and the pool.
void FreeRules();
// Deletes every rule, action and event and every conversation.
void ClearRules();
// True between InitRules and FreeRules.
bool RulesExist();

// Reads the script of an open map: conversations, actions, events, rules (in
// that order; the global variables are emptied, the '#' variables kept). A
// map without rules reads no actions and no events. 0 on success, 1 when a
// section cannot be read or holds a bad record (what was read before stays
// until ClearRules).
int LoadRules(tagMapHandle* map);

// The first action whose name equals `name` without regard to case (trailing
// blanks of `name` ignored); null when none does.
CWScriptNode* FindActionByName(const char* name);
// The first event whose name equals `name` exactly; null when none does.
CWScriptNode* FindEventByName(const char* name);

// The lists of the registry (null outside InitRules/FreeRules). The actions
// and events lists own their nodes, the rules list its rules.
CItemList* GetScriptActions();
CItemList* GetScriptEvents();
CItemList* GetScriptRules();
// The token pool of the expression evaluator.
CNamedPool* GetRuleNodePool();

// ---- Saving ----

// Writes chunk 'rule': tag, u16 conversation count and their references, the
// global and '#' variable tables (9216 bytes each), then u32 count and
// references of the actions, the events and the rules. kSaveOk or
// kSaveFailed.
int SaveRules(CSaveWriter& writer);
// Reads chunk 'rule' into an empty registry. 1 (kLoadWrongTag) when the
// chunk does not begin with 'rule'; kLoadFailed, leaving the registry empty,
// when it is bad (cut short, a reference of the wrong type or to nothing, a
// count past the chunk, more than 64 conversations, conversations without
// the conversation module); else 0.
int LoadRulesChunk(CSaveReader& reader);
// Registers save type 14 (the rules). Called with InitRules.
void RegisterRuleSaveTypes();

// ---- Rules ----

// A rule of the script: a condition and the actions it runs when the
// condition holds. It tests the condition every second while no action is
// current; once it holds, the actions run in order, each one holding the rule
// for the delay its Execute returns. After the last action the rule deletes
// itself, unless a keep-rule action ran: then it waits for its condition
// again.
class CWRule : public CTimedObject {
public:
    CWRule();
    // Takes the rule off the rules list; the base cancels its messages.
    ~CWRule() override;

    // Reads the next record of the open "rules" section (its tail into
    // `tail`, which holds `capacity` bytes), finds its actions by name and
    // posts the rule's first message 1 ms ahead. 1 on success, 0 when the
    // record cannot be read.
    int Read(tagMapHandle* map, char* tail, std::uint32_t capacity);

    // Tests the condition or runs the current action; the delay until the
    // next message, or 0 once the rule has deleted itself.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields; u32 action count, each action's name (NUL-terminated;
    // an empty name for an entry without action); the condition; u32 keep
    // flag; u32 current-action word (the current entry's position + 1, 0
    // when none is current); when non-zero the current action's name. Load
    // answers non-zero when the record is bad.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // The value of the condition, evaluated without a context object.
    virtual std::int32_t TestCondition();

    const char* GetCondition() const { return m_condition; }
    void SetCondition(const char* condition);
    const std::vector<CWScriptNode*>& GetActions() const { return m_actions; }
    void AddAction(CWScriptNode* action) { m_actions.push_back(action); }
    // The position of the current action in the action list, -1 while the
    // rule waits for its condition.
    std::int32_t GetCurrentPosition() const { return m_current; }
    std::uint32_t GetKeepFlag() const { return m_keep; }

private:
    std::vector<CWScriptNode*> m_actions; // not owned: entries of the actions list, or null
    char m_condition[kScriptTextSize];
    std::int32_t m_current = -1;
    std::uint32_t m_keep = 0;
};
