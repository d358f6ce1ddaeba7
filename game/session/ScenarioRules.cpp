#include "game/session/ScenarioRules.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/ItemList.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/ScriptNodes.h"
#include "game/session/ScriptTimer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRuleChunkTag = MakeChunkTag("rule");
// Blocks of the "rule nodes" pool (accepted by the pool's constructor; it
// keeps its own chunk size).
constexpr std::uint32_t kRuleNodeBlockCount = 65535;
// The longest name a saved rule holds for an action (the lookup buffer).
constexpr std::size_t kActionNameBufferSize = 256;
// A rule's tail holds at most a record's 16-bit length.
constexpr std::uint32_t kMaxTailLength = 0xFFFF;

struct TRuleRegistry {
    CItemList* rules = nullptr;
    CItemList* actions = nullptr;
    CItemList* events = nullptr;
    CNamedPool* pool = nullptr;
    std::array<Conversation*, kMaxConversations> conversations{};
    std::uint16_t conversationCount = 0;
};
TRuleRegistry g_registry;
const TConversationServices* g_conversationServices = nullptr;

void DestroyConversation(Conversation* conversation) {
    if (conversation && g_conversationServices && g_conversationServices->destroy)
        g_conversationServices->destroy(conversation);
}

void DeleteConversations() {
    for (std::uint16_t i = 0; i < g_registry.conversationCount; ++i) {
        DestroyConversation(g_registry.conversations[i]);
        g_registry.conversations[i] = nullptr;
    }
    g_registry.conversationCount = 0;
}

void DeleteNodes(CItemList* list) {
    if (!list)
        return;
    while (list->GetCount() != 0)
        delete static_cast<CWScriptNode*>(list->RemoveHead());
}

// Reads the map's "conv" section into the conversation table. A missing
// section is no error; without the conversation module it is passed over.
bool LoadConversations(tagMapHandle* map) {
    DeleteConversations();
    if (!g_conversationServices || !g_conversationServices->create)
        return true;
    if (OpenTmpFile(map, "conv", 0) != nullptr)
        return true;
    const DWORD size = GetTmpFileSize();
    bool ok = size >= 2;
    std::uint16_t count = 0;
    std::vector<std::uint8_t> buffer;
    if (ok) {
        std::uint8_t head[2];
        ok = ReadTmpFile(map, head, 2) == nullptr;
        count = LoadLE16(head);
    }
    ok = ok && count <= kMaxConversations;
    if (ok) {
        buffer.resize(size - 2);
        ok = buffer.empty() || ReadTmpFile(map, buffer.data(), static_cast<DWORD>(buffer.size())) == nullptr;
    }
    std::size_t offset = 0;
    for (std::uint16_t i = 0; ok && i < count; ++i) {
        std::size_t used = 0;
        Conversation* conversation =
            g_conversationServices->create(buffer.data() + offset, buffer.size() - offset, &used);
        if (!conversation || used > buffer.size() - offset) {
            DestroyConversation(conversation);
            ok = false;
            break;
        }
        offset += used;
        g_registry.conversations[g_registry.conversationCount++] = conversation;
    }
    CloseTmpFile(map);
    return ok;
}

// Reads the map's actions or events into their list with their factory.
bool LoadNodes(tagMapHandle* map, const char* section, std::uint16_t count,
               CWScriptNode* (*create)(std::uint16_t kind), CItemList* list, char* tail,
               std::uint32_t capacity) {
    // A map without records of a kind may lack their section (the map
    // editor saves none then).
    if (count == 0)
        return true;
    if (OpenTmpFile(map, section, 0) != nullptr)
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        tagActionEeventData record{};
        record.data = tail;
        // One byte stays free for the terminator of the tail's last text.
        if (ReadActionEvent(map, record, capacity - 1) != nullptr) {
            CloseTmpFile(map);
            return false;
        }
        tail[record.length] = '\0';
        CWScriptNode* node = create(record.kind);
        if (!node || node->Read(record) == 0 || !list->AddTail(node)) {
            delete node;
            CloseTmpFile(map);
            return false;
        }
    }
    CloseTmpFile(map);
    return true;
}

// Reads a NUL-terminated text of at most `capacity` bytes (its terminator
// included) from a save; false for a longer one or a chunk cut short.
bool ReadSaveText(CSaveReader& reader, std::string& text, std::size_t capacity) {
    text.clear();
    for (;;) {
        const std::uint8_t c = ReadSaveU8(reader);
        if (reader.Failed())
            return false;
        if (c == 0)
            return true;
        if (text.size() + 1 >= capacity)
            return false;
        text.push_back(static_cast<char>(c));
    }
}

void WriteSaveText(CSaveWriter& writer, const char* text) {
    writer.WriteSaveField(text, std::strlen(text) + 1);
}

const TSaveTypeOps& GetRuleSaveOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWRule>();
    return ops;
}

} // namespace

// ---- Conversations ----

const TConversationServices* GetConversationServices() {
    return g_conversationServices;
}

void SetConversationServices(const TConversationServices* services) {
    g_conversationServices = services;
}

std::uint16_t GetConversationCount() {
    return g_registry.conversationCount;
}

Conversation* GetConversation(std::uint16_t index) {
    return index < g_registry.conversationCount ? g_registry.conversations[index] : nullptr;
}

// ---- The registry ----

void InitRules() {
    if (g_registry.rules)
        return;
    g_registry.rules = new CItemList();
    g_registry.actions = new CItemList();
    g_registry.events = new CItemList();
    g_registry.pool = new CNamedPool("rule nodes", sizeof(TExpressionToken), kRuleNodeBlockCount);
    g_registry.conversationCount = 0;
    ClearScriptVariables();
    RegisterRuleSaveTypes();
    RegisterScriptNodeSaveTypes();
}

void FreeRules() {
    if (!g_registry.rules)
        return;
    ClearRules();
    delete g_registry.rules;
    delete g_registry.actions;
    delete g_registry.events;
    delete g_registry.pool;
    g_registry.rules = nullptr;
    g_registry.actions = nullptr;
    g_registry.events = nullptr;
    g_registry.pool = nullptr;
}

void ClearRules() {
    // Rules first: they point to the actions.
    if (g_registry.rules)
        while (g_registry.rules->GetCount() != 0)
            delete static_cast<CWRule*>(g_registry.rules->RemoveHead());
    DeleteNodes(g_registry.actions);
    DeleteNodes(g_registry.events);
    DeleteConversations();
    DeleteScriptTimers();
}

bool RulesExist() {
    return g_registry.rules != nullptr;
}

int LoadRules(tagMapHandle* map) {
    if (!map || !g_registry.rules)
        return 1;
    // A new script starts without the follow-up map the last one chose.
    SetScriptFollowUpMap("");
    if (!LoadConversations(map))
        return 1;
    ClearGlobalVariables();
    if (map->ruleCount == 0)
        return 0;

    // The tail buffer holds the largest record of the map (a record's length
    // is 16-bit, so a larger header value buys nothing) and a terminator.
    const std::uint32_t largest = map->largestData; // a packed field, read by value
    const std::uint32_t capacity = std::min(largest, kMaxTailLength) + 1;
    std::unique_ptr<char[]> tail(new (std::nothrow) char[capacity]);
    if (!tail)
        return 1;
    if (!LoadNodes(map, "actions", map->actionCount, CreateAction, g_registry.actions, tail.get(), capacity))
        return 1;
    if (!LoadNodes(map, "events", map->eventCount, CreateEvent, g_registry.events, tail.get(), capacity))
        return 1;

    if (OpenTmpFile(map, "rules", 0) != nullptr)
        return 1;
    for (std::uint16_t i = 0; i < map->ruleCount; ++i) {
        auto* rule = new (std::nothrow) CWRule();
        if (!rule || !g_registry.rules->Add(rule)) {
            delete rule;
            CloseTmpFile(map);
            return 1;
        }
        if (rule->Read(map, tail.get(), capacity) == 0) {
            delete rule; // takes itself off the list
            CloseTmpFile(map);
            return 1;
        }
    }
    CloseTmpFile(map);
    return 0;
}

CWScriptNode* FindActionByName(const char* name) {
    if (!name || !g_registry.actions)
        return nullptr;
    char buffer[kActionNameBufferSize];
    std::size_t length = 0;
    while (length < sizeof buffer - 1 && name[length] != '\0')
        ++length;
    while (length > 0 && name[length - 1] == ' ')
        --length;
    const std::string_view wanted(name, length);
    for (CItemList::TNode* node = g_registry.actions->GetHeadNode(); node; node = node->next) {
        auto* action = static_cast<CWScriptNode*>(node->item);
        if (action && EqualNoCase(action->GetName(), wanted))
            return action;
    }
    return nullptr;
}

CWScriptNode* FindEventByName(const char* name) {
    if (!name || !g_registry.events)
        return nullptr;
    for (CItemList::TNode* node = g_registry.events->GetHeadNode(); node; node = node->next) {
        auto* event = static_cast<CWScriptNode*>(node->item);
        if (event && std::strcmp(event->GetName(), name) == 0)
            return event;
    }
    return nullptr;
}

CItemList* GetScriptActions() {
    return g_registry.actions;
}

CItemList* GetScriptEvents() {
    return g_registry.events;
}

CItemList* GetScriptRules() {
    return g_registry.rules;
}

CNamedPool* GetRuleNodePool() {
    return g_registry.pool;
}

// ---- Saving ----

int SaveRules(CSaveWriter& writer) {
    // Without the registry there is no script to write.
    if (!g_registry.rules)
        return kSaveOk;
    WriteSaveU32(writer, kRuleChunkTag);
    WriteSaveU16(writer, g_registry.conversationCount);
    for (std::uint16_t i = 0; i < g_registry.conversationCount; ++i)
        WriteSaveU32(writer, writer.AddSaveChunk(g_registry.conversations[i], kSaveTypeConversation));
    std::vector<std::uint8_t> table(kScriptVariableTableSavedSize);
    StoreVariableTable(GetGlobalVariables(), table.data());
    writer.WriteSaveField(table.data(), table.size());
    StoreVariableTable(GetHashVariables(), table.data());
    writer.WriteSaveField(table.data(), table.size());

    const auto writeList = [&writer](CItemList* list, std::uint16_t saveType, bool timed) {
        WriteSaveU32(writer, list ? list->GetCount() : 0);
        if (!list)
            return;
        for (CItemList::TNode* node = list->GetHeadNode(); node; node = node->next) {
            // Timed objects are registered as their CTimedObject address.
            const void* object =
                timed ? static_cast<const void*>(static_cast<CTimedObject*>(static_cast<CWRule*>(node->item)))
                      : node->item;
            WriteSaveU32(writer, writer.AddSaveChunk(object, saveType));
        }
    };
    writeList(g_registry.actions, kSaveTypeScriptAction, false);
    writeList(g_registry.events, kSaveTypeScriptEvent, false);
    writeList(g_registry.rules, kSaveTypeRule, true);
    return kSaveOk;
}

namespace {

// What a 'rule' chunk has restored so far, taken back when the chunk is bad.
struct TRestoredScript {
    std::vector<Conversation*> conversations;
    std::vector<CWScriptNode*> actions;
    std::vector<CWScriptNode*> events;
    std::vector<CWRule*> rules;
    std::set<const void*> seen; // looked up, never walked

    // False for an object listed before (it would be owned twice).
    bool Take(const void* object) { return seen.insert(object).second; }
};

void TakeBack(TRestoredScript& restored) {
    for (CWRule* rule : restored.rules)
        delete rule; // takes itself off the list
    for (CWScriptNode* node : restored.actions) {
        g_registry.actions->RemoveItem(node);
        delete node;
    }
    for (CWScriptNode* node : restored.events) {
        g_registry.events->RemoveItem(node);
        delete node;
    }
    for (Conversation* conversation : restored.conversations)
        DestroyConversation(conversation);
}

bool LoadNodeRefs(CSaveReader& reader, std::uint16_t saveType, CItemList* list,
                  std::vector<CWScriptNode*>& out, TRestoredScript& restored) {
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = ReadSaveU32(reader);
        if (reader.Failed() || id == 0 || reader.GetSavedType(id) != saveType)
            return false;
        auto* node = static_cast<CWScriptNode*>(LoadSavedObject(reader, id, saveType));
        if (!node || !restored.Take(node))
            return false;
        out.push_back(node);
        if (!list->AddTail(node)) {
            out.pop_back();
            delete node;
            return false;
        }
    }
    return true;
}

int LoadRulesChunkBody(CSaveReader& reader, TRestoredScript& restored) {
    const std::uint16_t conversationCount = ReadSaveU16(reader);
    if (reader.Failed() || conversationCount > kMaxConversations)
        return kLoadFailed;
    // Conversations come back through their module's save type: without it
    // they would be lost.
    if (conversationCount != 0 && !g_conversationServices)
        return kLoadFailed;
    for (std::uint16_t i = 0; i < conversationCount; ++i) {
        const std::uint32_t id = ReadSaveU32(reader);
        if (reader.Failed() || id == 0 || reader.GetSavedType(id) != kSaveTypeConversation)
            return kLoadFailed;
        auto* conversation = static_cast<Conversation*>(LoadSavedObject(reader, id, kSaveTypeConversation));
        if (!conversation || !restored.Take(conversation))
            return kLoadFailed;
        restored.conversations.push_back(conversation);
    }

    std::vector<std::uint8_t> globals(kScriptVariableTableSavedSize);
    std::vector<std::uint8_t> hashes(kScriptVariableTableSavedSize);
    if (!reader.ReadSaveField(globals.data(), globals.size()) ||
        !reader.ReadSaveField(hashes.data(), hashes.size()))
        return kLoadFailed;
    std::array<TScriptVariable, kScriptVariableCount> globalTable{};
    std::array<TScriptVariable, kScriptVariableCount> hashTable{};
    if (!LoadVariableTable(globalTable.data(), globals.data()) ||
        !LoadVariableTable(hashTable.data(), hashes.data()))
        return kLoadFailed;

    // The actions before the rules: a rule finds its actions by name.
    if (!LoadNodeRefs(reader, kSaveTypeScriptAction, g_registry.actions, restored.actions, restored) ||
        !LoadNodeRefs(reader, kSaveTypeScriptEvent, g_registry.events, restored.events, restored))
        return kLoadFailed;

    const std::uint32_t ruleCount = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    for (std::uint32_t i = 0; i < ruleCount; ++i) {
        const std::uint32_t id = ReadSaveU32(reader);
        if (reader.Failed() || id == 0 || reader.GetSavedType(id) != kSaveTypeRule)
            return kLoadFailed;
        CTimedObject* object = nullptr;
        if (!LoadTimedObjectRef(reader, id, &object) || !object)
            return kLoadFailed;
        auto* rule = dynamic_cast<CWRule*>(object);
        if (!rule || !restored.Take(rule))
            return kLoadFailed;
        restored.rules.push_back(rule);
        if (!g_registry.rules->AddTail(rule))
            return kLoadFailed;
    }

    // Everything read: the tables and the conversations take effect.
    std::copy(globalTable.begin(), globalTable.end(), GetGlobalVariables());
    std::copy(hashTable.begin(), hashTable.end(), GetHashVariables());
    DeleteConversations();
    for (Conversation* conversation : restored.conversations)
        g_registry.conversations[g_registry.conversationCount++] = conversation;
    return kLoadOk;
}

} // namespace

int LoadRulesChunk(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kRuleChunkTag)
        return kLoadWrongTag;
    if (!g_registry.rules)
        return kLoadFailed;
    TRestoredScript restored;
    int result = kLoadFailed;
    try {
        result = LoadRulesChunkBody(reader, restored);
    } catch (const std::bad_alloc&) {
        result = kLoadFailed;
    }
    if (result != kLoadOk)
        TakeBack(restored);
    return result;
}

void RegisterRuleSaveTypes() {
    RegisterSaveType(kSaveTypeRule, &GetRuleSaveOps());
}

// ---- Rules ----

CWRule::CWRule() {
    SetSaveType(kSaveTypeRule);
    m_condition[0] = '\0';
}

CWRule::~CWRule() {
    if (g_registry.rules)
        g_registry.rules->RemoveItem(this);
}

void CWRule::SetCondition(const char* condition) {
    CopyTextAsOneLine(m_condition, sizeof m_condition, condition);
}

int CWRule::Read(tagMapHandle* map, char* tail, std::uint32_t capacity) {
    if (!tail || capacity == 0)
        return 0;
    tagRuleData record{};
    record.data = tail;
    if (ReadRule(map, record, capacity - 1) != nullptr)
        return 0;
    tail[record.length] = '\0';
    const char* end = tail + record.length;
    const char* text = tail;
    SetCondition(text);
    text += std::strlen(text) + 1;
    // `kind` is the number of action names that follow the condition; a
    // name that names no action leaves an empty entry, which ends the
    // actions there.
    m_actions.clear();
    for (std::uint16_t i = 0; i < record.kind; ++i) {
        if (text >= end)
            return 0; // fewer names than the record says
        m_actions.push_back(FindActionByName(text));
        text += std::strlen(text) + 1;
    }
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, 1, kMsgRule, 0, 0);
    return 1;
}

std::int32_t CWRule::TestCondition() {
    return EvaluateExpression(m_condition, nullptr);
}

std::uint32_t CWRule::OnMessage(TCmdThread*) {
    if (m_current < 0) {
        if (TestCondition() == 0)
            return kRuleTestDelay;
        m_current = 0;
    }
    // The position itself is kept (not the action), so that an action that
    // stands twice in the list resumes where it held the rule.
    while (m_current >= 0 && static_cast<std::size_t>(m_current) < m_actions.size() && m_actions[m_current]) {
        CWScriptNode* action = m_actions[m_current];
        const std::uint32_t delay = action->Execute();
        if (delay != 0)
            return delay;
        if (action->GetKind() == kKeepRuleActionKind)
            m_keep = 1;
        ++m_current;
    }
    m_current = -1;
    if (m_keep == 0) {
        // The scheduler only marks the rule's messages cancelled, so the
        // record it is delivering stays valid after the rule is gone.
        delete this;
        return 0;
    }
    return kRuleTestDelay;
}

std::uint32_t CWRule::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_actions.size()));
    for (const CWScriptNode* action : m_actions)
        WriteSaveText(writer, action ? action->GetName() : "");
    WriteSaveText(writer, m_condition);
    WriteSaveU32(writer, m_keep);
    // The current-action word holds the position + 1: non-zero while an
    // action is current, and the place to resume at even when the same
    // action stands in the list more than once.
    const CWScriptNode* current = m_current >= 0 && static_cast<std::size_t>(m_current) < m_actions.size()
                                      ? m_actions[m_current]
                                      : nullptr;
    if (!current) {
        WriteSaveU32(writer, 0);
        return 0;
    }
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_current) + 1);
    WriteSaveText(writer, current->GetName());
    return 0;
}

std::uint32_t CWRule::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed() || count > kMaxTailLength)
        return 1;
    std::vector<CWScriptNode*> actions;
    std::string name;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!ReadSaveText(reader, name, kActionNameBufferSize))
            return 1;
        actions.push_back(name.empty() ? nullptr : FindActionByName(name.c_str()));
    }
    std::string condition;
    if (!ReadSaveText(reader, condition, kScriptTextSize))
        return 1;
    const std::uint32_t keep = ReadSaveU32(reader);
    const std::uint32_t currentWord = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    std::int32_t current = -1;
    if (currentWord != 0) {
        if (!ReadSaveText(reader, name, kActionNameBufferSize))
            return 1;
        // The saved position when it holds the named action; else (a save
        // that kept only the name) the first entry of that name.
        const std::uint32_t position = currentWord - 1;
        if (position < actions.size() && actions[position] && EqualNoCase(actions[position]->GetName(), name))
            current = static_cast<std::int32_t>(position);
        for (std::size_t i = 0; current < 0 && i < actions.size(); ++i)
            if (actions[i] && EqualNoCase(actions[i]->GetName(), name))
                current = static_cast<std::int32_t>(i);
    }
    m_actions = std::move(actions);
    CopyTextAsOneLine(m_condition, sizeof m_condition, condition.c_str());
    m_keep = keep;
    m_current = current;
    return 0;
}
