// AiRuleSet: the compiled form of an AI script. Flat arrays of rules,
// conditions, list entries, trigger states, watch lists, names and texts that the
// rule engine runs by index without any parsing. The same arrays written one
// after another behind the tag 'aid ' are its serialised form.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "game/ai/AiArray.h"

#include <cstdint>

// The end of a watch list, an unset head.
constexpr DWORD kAiNone = 0xFFFFFFFF;
// 'aid ' as one 32-bit constant: stored as a blank, d, i, a.
constexpr DWORD kAiRuleSetTag = 0x61696420;
constexpr int kAiResourceCount = 4;     // gold, stone, food, wood
constexpr int kAiClassWatchCount = 513; // class ids 0 (all units) to 512
constexpr int kAiMaxGroupDepth = 32;
constexpr int kAiMaxTriggers = 255; // the trigger count is one byte
// Bit 15 of a count marks a percentage.
constexpr DWORD kAiPercentBit = 0x8000;

// Rule flags set by the compiler; the other bits are the rule engine's state.
enum : DWORD {
    AIRULE_CRITICAL = 0x01,
    AIRULE_EXAMINE = 0x02, // set on every compiled rule: examine it
    AIRULE_GROUPOPEN = 0x40,
    AIRULE_GROUPCLOSE = 0x80,
};

// Condition types.
enum : WORD {
    AICOND_RULE = 1,
    AICOND_TRIGGER = 2,
    AICOND_RESOURCE = 3,
    AICOND_CLASS = 4, // units (class 0) or a class count
    AICOND_TIME = 5,
    AICOND_RANDOM = 6,
    AICOND_EXTERN = 7,
    AICOND_NOT = 8,
    AICOND_CIV = 10,
    AICOND_DIFFICULTY = 11,
    AICOND_ENEMY = 12,
    AICOND_ALLY = 13,
};

// Forward references: what to patch and where to look the name up.
enum : WORD {
    AILINK_CONDITION = 1, // the argument of a condition record
    AILINK_LISTENTRY = 2, // an entry of the list pool
};
enum : WORD {
    AILINK_RULENAMES = 0,
    AILINK_TRIGGERNAMES = 1,
};

// Stored as 36 bytes, field by field.
struct TAiRule {
    DWORD flags;
    DWORD condStart; // first condition entry in the list pool
    DWORD condCount;
    WORD haveCount; // bit 15: a percentage
    WORD haveClass; // 0: no HAVE clause
    DWORD triggerStart;
    DWORD triggerCount;
    DWORD forgetStart; // in a group-open record: the index of its group-close record
    DWORD forgetCount;
    DWORD say; // text pool offset + 1, 0 for none
};
constexpr DWORD kAiRuleBytes = 36;

// Stored as 10 bytes: u16 type, u32 argument, u32 value.
struct TAiCondition {
    WORD type;
    DWORD argument;
    DWORD value;
};
constexpr DWORD kAiConditionBytes = 10;

// Stored as 14 bytes: u32 name offset, u16 length, u16 patch kind, u16 table, u32 index.
struct TAiLink {
    DWORD nameOffset; // in the text pool
    WORD nameLength;
    WORD patchKind;
    WORD table;
    DWORD index; // condition record or list entry to patch
};
constexpr DWORD kAiLinkBytes = 14;

// Bytes appended by AiRuleSet::Save, grown through the process allocator in
// whole blocks. The owner frees `data` with FreeMemory.
struct TAiSaveBuffer {
    BYTE* data = nullptr;
    DWORD size = 0;
};

// A read cursor over saved bytes; reads never pass `end`.
struct TAiLoadCursor {
    const BYTE* pos = nullptr;
    const BYTE* end = nullptr;
};

class AiRuleSet {
public:
    AiRuleSet();
    AiRuleSet(const AiRuleSet&) = delete;
    AiRuleSet& operator=(const AiRuleSet&) = delete;
    virtual ~AiRuleSet();

    // Reads the serialised form at the cursor. Every count, offset and index is
    // checked against the data and the other arrays; on any fault the rule set
    // stays as it was, the cursor is not moved and INVALIDFORMAT is returned
    // (ALLOCFAIL when an array cannot be allocated).
    virtual TError Load(TAiLoadCursor* cursor);
    // Appends the serialised form to the buffer. ALLOCFAIL when it cannot grow.
    virtual TError Save(TAiSaveBuffer* buffer) const;

    // Back to an empty rule set: counts 0, arrays freed, heads none.
    void Clear();
    void Swap(AiRuleSet& other);

    // ---- Compiler side: appending ----
    // Each returns the new record's index, kAiNone when the array cannot grow.
    DWORD AddRule(const TAiRule& rule) { return m_rules.Append(rule); }
    DWORD AddCondition(const TAiCondition& condition) { return m_conditions.Append(condition); }
    DWORD AddListEntry(DWORD entry) { return m_list.Append(entry); }
    DWORD AddLink(const TAiLink& link) { return m_links.Append(link); }
    // Adds a name (may be empty); returns its index.
    DWORD AddRuleName(const char* name, DWORD length);
    // Adds a trigger name with a state of 0; returns its index, kAiNone when the
    // array cannot grow or 255 triggers exist already.
    DWORD AddTriggerName(const char* name, DWORD length);
    // Adds a zero-terminated text to the text pool; returns its offset.
    DWORD AddText(const char* text, DWORD length);
    // Removes the last rule record and its (empty) name.
    void RemoveLastRule();

    // Index of the rule or trigger with this name, kAiNone when absent. Empty
    // names are never found.
    DWORD FindRuleName(const char* name, DWORD length) const;
    DWORD FindTriggerName(const char* name, DWORD length) const;

    // Builds the watch lists from the rules and their conditions.
    TError BuildWatchLists();

    // ---- Group stack, used while compiling ----
    DWORD GetGroupDepth() const { return m_groupDepth; }
    void SetGroupDepth(DWORD depth) { m_groupDepth = depth; }
    DWORD GetGroupEntry(DWORD i) const { return m_groupStack[i]; }
    void SetGroupEntry(DWORD i, DWORD value) { m_groupStack[i] = value; }

    // ---- Reading ----
    DWORD GetRuleCount() const { return m_rules.Count(); }
    TAiRule& GetRule(DWORD i) { return m_rules[i]; }
    const TAiRule& GetRule(DWORD i) const { return m_rules[i]; }
    DWORD GetConditionCount() const { return m_conditions.Count(); }
    TAiCondition& GetCondition(DWORD i) { return m_conditions[i]; }
    const TAiCondition& GetCondition(DWORD i) const { return m_conditions[i]; }
    DWORD GetTriggerCount() const { return m_triggerStates.Count(); }
    BYTE& GetTriggerState(DWORD i) { return m_triggerStates[i]; }
    BYTE GetTriggerState(DWORD i) const { return m_triggerStates[i]; }
    DWORD GetListLength() const { return m_list.Count(); }
    DWORD& GetListEntry(DWORD i) { return m_list[i]; }
    DWORD GetListEntry(DWORD i) const { return m_list[i]; }
    // Heads of the watch lists: each is kAiNone or the list pool index of a
    // pair (rule index, next pair).
    DWORD GetRuleWatch(DWORD rule) const { return m_ruleWatch[rule]; }
    DWORD GetTriggerWatch(DWORD trigger) const { return m_triggerWatch[trigger]; }
    DWORD GetResourceWatch(int resource) const { return m_resourceWatch[resource]; }
    DWORD GetClassWatch(int classId) const { return m_classWatch[classId]; }
    DWORD GetEveryCycleWatch() const { return m_everyCycle; }
    DWORD GetPercentageWatch() const { return m_percentage; }
    DWORD GetLinkCount() const { return m_links.Count(); }
    const TAiLink& GetLink(DWORD i) const { return m_links[i]; }
    DWORD GetRuleNameCount() const { return m_ruleNameCount; }
    DWORD GetRuleNameBytes() const { return m_ruleNames.Count(); }
    DWORD GetTriggerNameCount() const { return m_triggerNameCount; }
    DWORD GetTriggerNameBytes() const { return m_triggerNames.Count(); }
    DWORD GetTextBytes() const { return m_texts.Count(); }
    // The zero-terminated text at an offset of the text pool; "" when out of range.
    const char* GetText(DWORD offset) const;
    // The name tables as stored: zero-terminated names one after another.
    const char* GetRuleNameData() const { return m_ruleNames.Data(); }
    const char* GetTriggerNameData() const { return m_triggerNames.Data(); }
    // Name of rule or trigger i; "" when out of range.
    const char* GetRuleName(DWORD i) const;
    const char* GetTriggerName(DWORD i) const;

private:
    static DWORD FindName(const CAiArray<char>& names, DWORD count, const char* name, DWORD length);
    static const char* NameAt(const CAiArray<char>& names, DWORD count, DWORD i);
    // Appends the pair (rule, old head) and makes it the head.
    bool Push(DWORD* head, DWORD rule);
    // Checks every index of a freshly loaded rule set against its arrays.
    bool IsConsistent() const;
    void ResetHeads();

    CAiArray<TAiRule> m_rules;
    CAiArray<TAiCondition> m_conditions;
    CAiArray<BYTE> m_triggerStates;
    CAiArray<DWORD> m_list;
    CAiArray<DWORD> m_ruleWatch;    // one head per rule
    CAiArray<DWORD> m_triggerWatch; // one head per rule slot, indexed by trigger
    DWORD m_resourceWatch[kAiResourceCount];
    DWORD m_classWatch[kAiClassWatchCount];
    DWORD m_everyCycle;
    DWORD m_percentage;
    DWORD m_groupStack[kAiMaxGroupDepth];
    DWORD m_groupDepth;
    CAiArray<TAiLink> m_links;
    CAiArray<char> m_ruleNames;
    DWORD m_ruleNameCount;
    CAiArray<char> m_triggerNames;
    DWORD m_triggerNameCount;
    CAiArray<char> m_texts;
};
