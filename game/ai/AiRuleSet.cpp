/*
 * Holds a compiled AI script as flat arrays of rules, conditions, links, names and texts that
 * refer to each other by index or byte offset, and stores it as a little-endian block. One shared
 * list carries both the index ranges of the rules and the watch chains, which BuildWatchLists
 * threads through it once rules and conditions are in place. Save appends to the caller's buffer.
 * Load fills a temporary set in the same field order, has IsConsistent check it and only then
 * swaps it in, so a refused block leaves the current rules as they were.
 */
#include "game/ai/AiRuleSet.h"

#include "engine/core/ByteOrder.h"

#include <cstring>
#include <vector>

namespace {

// ---- Little-endian writing into a save buffer ----

class CSaveWriter {
public:
    // Appends behind whatever the buffer already holds; the buffer stays with the caller. The
    // first failure sticks, so a run of writes can be made without checks and judged once by Ok.
    explicit CSaveWriter(TAiSaveBuffer* buffer) : m_buffer(buffer) {}

    bool Bytes(const void* data, DWORD n) {
        if (!m_ok)
            return false;
        // Added in 64 bits so the sum cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010 and is
        // refused, where 32 bits would give 0x10 and pass.
        std::uint64_t newSize = std::uint64_t(m_buffer->size) + n;
        if (newSize >= 0xFFFFFFFFull) {
            m_ok = false;
            return false;
        }
        // The buffer keeps no capacity, so it is worked out again from the size. This holds only
        // while the memory is grown by the same CapacityFor rule; a buffer allocated to a tighter
        // size would be overrun.
        std::uint64_t oldCap = m_buffer->data ? CAiArray<BYTE>::CapacityFor(m_buffer->size) : 0;
        if (newSize > oldCap) {
            std::uint64_t cap = CAiArray<BYTE>::CapacityFor(newSize);
            // The result goes to a local first, so a failed request does not overwrite the pointer
            // held by the buffer.
            void* p = GetPtrPool().Realloc(m_buffer->data, std::size_t(cap));
            if (!p) {
                m_ok = false;
                return false;
            }
            m_buffer->data = static_cast<BYTE*>(p);
        }
        // An empty array may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n)
            std::memcpy(m_buffer->data + m_buffer->size, data, n);
        // The size moves last, so a failed call leaves it covering just the bytes written before.
        m_buffer->size = DWORD(newSize);
        return true;
    }
    bool U8(BYTE v) { return Bytes(&v, 1); }
    bool U16(WORD v) {
        BYTE b[2];
        StoreLE16(b, v);
        return Bytes(b, 2);
    }
    bool U32(DWORD v) {
        BYTE b[4];
        StoreLE32(b, v);
        return Bytes(b, 4);
    }
    bool Ok() const { return m_ok; }

private:
    TAiSaveBuffer* m_buffer;
    bool m_ok = true;
};

// True when `count` records of `size` bytes can still be read; otherwise the
// reader fails.
bool Fits(ByteReader& r, DWORD count, DWORD size) {
    // Multiplied in 64 bits: 0x40000000 records of 4 bytes would come out as 0 in 32 bits. Load
    // asks this before resizing an array, so a broken count is refused before memory is requested.
    if (std::uint64_t(count) * size > r.Remaining())
        r.Fail();
    return r.Ok();
}

// True when `bytes` bytes hold exactly `count` zero-terminated names.
bool NamesWellFormed(const CAiArray<char>& names, DWORD count) {
    // FindName and NameAt run strlen over these bytes, so the last byte has to be a terminator as
    // well. The five bytes of "ab" and "c" with their zeros fit a count of 2; without the final
    // zero they would be refused.
    DWORD terminators = 0;
    for (DWORD i = 0; i < names.Count(); ++i)
        terminators += names[i] == 0;
    if (terminators != count)
        return false;
    return names.Count() == 0 || names[names.Count() - 1] == 0;
}

// The sum is made in 64 bits so that it cannot wrap. An empty range that starts right at the end
// is accepted.
bool RangeFits(DWORD start, DWORD count, DWORD length) {
    return std::uint64_t(start) + count <= length;
}

} // namespace

AiRuleSet::AiRuleSet() {
    m_groupDepth = 0;
    m_ruleNameCount = 0;
    m_triggerNameCount = 0;
    for (DWORD& entry : m_groupStack)
        entry = 0;
    ResetHeads();
}

AiRuleSet::~AiRuleSet() = default;

// Position 0 of m_list can hold a real pair, so an empty chain is marked with kAiNone and not with
// 0.
void AiRuleSet::ResetHeads() {
    for (DWORD& head : m_resourceWatch)
        head = kAiNone;
    for (DWORD& head : m_classWatch)
        head = kAiNone;
    m_everyCycle = kAiNone;
    m_percentage = kAiNone;
}

// The name counts, group depth and watch heads live outside the arrays and must be reset with
// them. A head left over would point into a list that is gone.
void AiRuleSet::Clear() {
    m_rules.Free();
    m_conditions.Free();
    m_triggerStates.Free();
    m_list.Free();
    m_ruleWatch.Free();
    m_triggerWatch.Free();
    ResetHeads();
    for (DWORD& entry : m_groupStack)
        entry = 0;
    m_groupDepth = 0;
    m_links.Free();
    m_ruleNames.Free();
    m_ruleNameCount = 0;
    m_triggerNames.Free();
    m_triggerNameCount = 0;
    m_texts.Free();
}

// Load commits its result through this. A member left out here would stay behind in the wrong set,
// so a new one has to be added here as well as in Clear, Save and Load.
void AiRuleSet::Swap(AiRuleSet& other) {
    m_rules.Swap(other.m_rules);
    m_conditions.Swap(other.m_conditions);
    m_triggerStates.Swap(other.m_triggerStates);
    m_list.Swap(other.m_list);
    m_ruleWatch.Swap(other.m_ruleWatch);
    m_triggerWatch.Swap(other.m_triggerWatch);
    std::swap(m_resourceWatch, other.m_resourceWatch);
    std::swap(m_classWatch, other.m_classWatch);
    std::swap(m_everyCycle, other.m_everyCycle);
    std::swap(m_percentage, other.m_percentage);
    std::swap(m_groupStack, other.m_groupStack);
    std::swap(m_groupDepth, other.m_groupDepth);
    m_links.Swap(other.m_links);
    m_ruleNames.Swap(other.m_ruleNames);
    std::swap(m_ruleNameCount, other.m_ruleNameCount);
    m_triggerNames.Swap(other.m_triggerNames);
    std::swap(m_triggerNameCount, other.m_triggerNameCount);
    m_texts.Swap(other.m_texts);
}

// ---- Names and texts ----

DWORD AiRuleSet::AddRuleName(const char* name, DWORD length) {
    // Returns the number of the name, not its byte offset. IsConsistent demands as many rule names
    // as rules, so the caller has to add one rule for each name.
    DWORD at = m_ruleNames.Count();
    if (m_ruleNames.AppendN(name, length) == CAiArray<char>::kFail)
        return kAiNone;
    if (m_ruleNames.Append('\0') == CAiArray<char>::kFail) {
        // Cuts off the name without its terminator; otherwise the next name would run together
        // with it.
        m_ruleNames.Truncate(at);
        return kAiNone;
    }
    return m_ruleNameCount++;
}

DWORD AiRuleSet::AddTriggerName(const char* name, DWORD length) {
    if (m_triggerNameCount >= DWORD(kAiMaxTriggers))
        return kAiNone;
    DWORD at = m_triggerNames.Count();
    if (m_triggerNames.AppendN(name, length) == CAiArray<char>::kFail)
        return kAiNone;
    if (m_triggerNames.Append('\0') == CAiArray<char>::kFail) {
        m_triggerNames.Truncate(at);
        return kAiNone;
    }
    // Each trigger gets a state byte that starts at 0, under the same number as its name. If it
    // cannot be added, the name is taken back so that both counts stay equal.
    if (m_triggerStates.Append(0) == CAiArray<BYTE>::kFail) {
        m_triggerNames.Truncate(at);
        return kAiNone;
    }
    return m_triggerNameCount++;
}

// Returns a byte offset, not a number like the name functions. The first text lies at offset 0.
DWORD AiRuleSet::AddText(const char* text, DWORD length) {
    DWORD at = m_texts.Count();
    if (m_texts.AppendN(text, length) == CAiArray<char>::kFail)
        return kAiNone;
    if (m_texts.Append('\0') == CAiArray<char>::kFail) {
        m_texts.Truncate(at);
        return kAiNone;
    }
    return at;
}

void AiRuleSet::RemoveLastRule() {
    // Drops the newest rule together with its name, which keeps both counts equal. Conditions and
    // list entries that the rule referred to stay in their arrays.
    if (m_rules.Count() == 0 || m_ruleNameCount == 0)
        return;
    m_rules.Truncate(m_rules.Count() - 1);
    // The last name ends with the last byte; find where it starts.
    DWORD end = m_ruleNames.Count() - 1;
    // Walks back from the final terminator to just behind the one before it. With "ab" and "cd"
    // stored in 6 bytes, start goes from 5 to 3 and the first 3 bytes remain. An empty last name
    // stops at once and loses its terminator alone.
    DWORD start = end;
    while (start > 0 && m_ruleNames[start - 1] != 0)
        --start;
    m_ruleNames.Truncate(start);
    --m_ruleNameCount;
}

// Linear search by exact bytes, so case matters and the first of several equal names wins. An
// empty name is never found.
DWORD AiRuleSet::FindName(const CAiArray<char>& names, DWORD count, const char* name, DWORD length) {
    if (length == 0)
        return kAiNone;
    DWORD pos = 0;
    for (DWORD i = 0; i < count && pos < names.Count(); ++i) {
        const char* entry = names.Data() + pos;
        DWORD entryLength = DWORD(std::strlen(entry));
        if (entryLength == length && std::memcmp(entry, name, length) == 0)
            return i;
        // Steps over the name and its terminator. Looking for "bc" after "abc" moves from 0 to 4
        // and returns number 1.
        pos += entryLength + 1;
    }
    return kAiNone;
}

// Walks from the start on every call, since names have no offset table. A number out of range
// gives an empty string, never null. The result points into the array, so do not keep it while
// names are being added.
const char* AiRuleSet::NameAt(const CAiArray<char>& names, DWORD count, DWORD i) {
    if (i >= count)
        return "";
    DWORD pos = 0;
    for (DWORD k = 0; k < i && pos < names.Count(); ++k)
        pos += DWORD(std::strlen(names.Data() + pos)) + 1;
    return pos < names.Count() ? names.Data() + pos : "";
}

DWORD AiRuleSet::FindRuleName(const char* name, DWORD length) const {
    return FindName(m_ruleNames, m_ruleNameCount, name, length);
}

DWORD AiRuleSet::FindTriggerName(const char* name, DWORD length) const {
    return FindName(m_triggerNames, m_triggerNameCount, name, length);
}

const char* AiRuleSet::GetRuleName(DWORD i) const {
    return NameAt(m_ruleNames, m_ruleNameCount, i);
}

const char* AiRuleSet::GetTriggerName(DWORD i) const {
    return NameAt(m_triggerNames, m_triggerNameCount, i);
}

// The offset is the one AddText returned, without the extra 1 that the say member of a rule
// carries.
const char* AiRuleSet::GetText(DWORD offset) const {
    return offset < m_texts.Count() ? m_texts.Data() + offset : "";
}

// ---- Watch lists ----

bool AiRuleSet::Push(DWORD* head, DWORD rule) {
    // Puts the rule at the front of a chain. With 10 list entries and an empty chain, rule 4 is
    // stored at 10 with next kAiNone; rule 7 then goes to 12 with next 10, and the head becomes
    // 12. Each link thus points to an earlier place. The head must not lie in m_list itself,
    // because appending may move that array.
    DWORD pair[2] = {rule, *head};
    DWORD at = m_list.AppendN(pair, 2);
    if (at == CAiArray<DWORD>::kFail)
        return false;
    *head = at;
    return true;
}

// Files each rule under everything that can change its outcome, so the chains can name the rules
// to look at again. It needs the final rules, conditions and trigger states. An allocation failure
// midway leaves the chains partly built.
TError AiRuleSet::BuildWatchLists() {
    const DWORD ruleCount = m_rules.Count();
    // Trigger heads are kept one per rule slot; the compiler refuses scripts
    // with more triggers than that.
    if (m_triggerStates.Count() > ruleCount)
        return ERR_INVALIDFORMAT;
    if (!m_ruleWatch.ResizeExact(ruleCount) || !m_triggerWatch.ResizeExact(ruleCount))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < ruleCount; ++i) {
        m_ruleWatch[i] = kAiNone;
        m_triggerWatch[i] = kAiNone;
    }
    ResetHeads();

    for (DWORD r = 0; r < ruleCount; ++r) {
        const TAiRule rule = m_rules[r];
        // Collected over all conditions and the have part, so the rule enters the percentage chain
        // at most once.
        bool percentage = false;
        for (DWORD e = 0; e < rule.condCount; ++e) {
            // Read by position on each round, as Push appends to this same array and may move it.
            DWORD index = m_list[rule.condStart + e];
            // Follow NOT down to the condition it negates; each NOT points to an
            // earlier record, so this ends.
            for (DWORD steps = 0; index < m_conditions.Count() && m_conditions[index].type == AICOND_NOT &&
                                  steps <= m_conditions.Count();
                 ++steps)
                index = m_conditions[index].argument;
            // An index that leads to no condition adds no watch; the rest of the rule is still
            // filed.
            if (index >= m_conditions.Count())
                continue;
            const TAiCondition& c = m_conditions[index];
            DWORD* head = nullptr;
            switch (c.type) {
            case AICOND_RULE:
                if (c.argument < ruleCount)
                    head = &m_ruleWatch[c.argument];
                break;
            // Compared with the number of rules because m_triggerWatch has one slot per rule, not
            // per trigger.
            case AICOND_TRIGGER:
                if (c.argument < ruleCount)
                    head = &m_triggerWatch[c.argument];
                break;
            case AICOND_RESOURCE:
                if (c.argument < DWORD(kAiResourceCount))
                    head = &m_resourceWatch[c.argument];
                break;
            // A class condition is filed under its class and, with the percent bit set, under
            // m_percentage too.
            case AICOND_CLASS:
                if (c.argument < DWORD(kAiClassWatchCount))
                    head = &m_classWatch[c.argument];
                if (c.value & kAiPercentBit)
                    percentage = true;
                break;
            // These types have no chain of their own here, so their rules join the every-cycle
            // chain. Equal entries are not merged: a rule with two TIME conditions gets two pairs.
            case AICOND_TIME:
            case AICOND_RANDOM:
            case AICOND_EXTERN:
            case AICOND_ENEMY:
            case AICOND_ALLY:
                head = &m_everyCycle;
                break;
            default:
                break;
            }
            if (head && !Push(head, r))
                return ERR_ALLOCFAIL;
        }
        // Class 0 means that the rule has no have part. Otherwise the rule also watches the class
        // it is to have, even if none of its conditions names it.
        if (rule.haveClass != 0 && rule.haveClass < kAiClassWatchCount &&
            !Push(&m_classWatch[rule.haveClass], r))
            return ERR_ALLOCFAIL;
        if (rule.haveCount & kAiPercentBit)
            percentage = true;
        if (percentage && !Push(&m_percentage, r))
            return ERR_ALLOCFAIL;
    }
    // A null error means success here, as in Save and Load.
    return nullptr;
}

// ---- Serialised form ----

TError AiRuleSet::Save(TAiSaveBuffer* buffer) const {
    if (!buffer)
        return ERR_BADPARAMS;
    CSaveWriter w(buffer);
    const DWORD ruleCount = m_rules.Count();
    // The order and width of the writes from here on are the format. Load reads the same sequence,
    // so change both together.
    w.U32(kAiRuleSetTag);
    w.U32(ruleCount);
    // A set without rules ends after the tag and the zero count. Load stops at the same place, and
    // names or texts in such a set are not written.
    if (ruleCount == 0)
        return w.Ok() ? nullptr : ERR_ALLOCFAIL;

    for (DWORD i = 0; i < ruleCount; ++i) {
        const TAiRule& r = m_rules[i];
        // Written member by member, so padding in the struct does not reach the save. A rule takes
        // 8 * 4 + 2 * 2 = 36 bytes, which kAiRuleBytes has to match.
        w.U32(r.flags);
        w.U32(r.condStart);
        w.U32(r.condCount);
        w.U16(r.haveCount);
        w.U16(r.haveClass);
        w.U32(r.triggerStart);
        w.U32(r.triggerCount);
        w.U32(r.forgetStart);
        w.U32(r.forgetCount);
        w.U32(r.say);
    }
    w.U32(m_conditions.Count());
    for (DWORD i = 0; i < m_conditions.Count(); ++i) {
        const TAiCondition& c = m_conditions[i];
        // 2 + 4 + 4 = 10 bytes per condition, the size Load expects as kAiConditionBytes.
        w.U16(c.type);
        w.U32(c.argument);
        w.U32(c.value);
    }
    // The count goes into one byte, so a set must have fewer than 256 triggers to be stored in
    // full.
    w.U8(BYTE(m_triggerStates.Count()));
    w.Bytes(m_triggerStates.Data(), m_triggerStates.Count());
    w.U32(m_list.Count());
    for (DWORD i = 0; i < m_list.Count(); ++i)
        w.U32(m_list[i]);
    // The heads are written one per rule even when they have not been built.
    for (DWORD i = 0; i < ruleCount; ++i)
        w.U32(i < m_ruleWatch.Count() ? m_ruleWatch[i] : kAiNone);
    for (DWORD i = 0; i < ruleCount; ++i)
        w.U32(i < m_triggerWatch.Count() ? m_triggerWatch[i] : kAiNone);
    for (DWORD head : m_resourceWatch)
        w.U32(head);
    for (DWORD head : m_classWatch)
        w.U32(head);
    w.U32(m_everyCycle);
    w.U32(m_percentage);
    for (DWORD entry : m_groupStack)
        w.U32(entry);
    w.U32(m_groupDepth);
    w.U32(m_links.Count());
    for (DWORD i = 0; i < m_links.Count(); ++i) {
        const TAiLink& l = m_links[i];
        // 4 + 2 + 2 + 2 + 4 = 14 bytes per link, to agree with kAiLinkBytes.
        w.U32(l.nameOffset);
        w.U16(l.nameLength);
        w.U16(l.patchKind);
        w.U16(l.table);
        w.U32(l.index);
    }
    // Names are preceded by two numbers, how many there are and how many bytes they take with
    // terminators. Load needs the second to size the array and the first to check it.
    w.U32(m_ruleNameCount);
    w.U32(m_ruleNames.Count());
    w.Bytes(m_ruleNames.Data(), m_ruleNames.Count());
    w.U32(m_triggerNameCount);
    w.U32(m_triggerNames.Count());
    w.Bytes(m_triggerNames.Data(), m_triggerNames.Count());
    w.U32(m_texts.Count());
    w.Bytes(m_texts.Data(), m_texts.Count());
    // The single results were ignored because the writer remembers a failure. After an error the
    // buffer can hold the first part of a block, so the caller should drop it.
    return w.Ok() ? nullptr : ERR_ALLOCFAIL;
}

// The cursor moves only on success, to the byte behind this block, so the caller can go on reading
// there. On any error both the cursor and this set are unchanged.
TError AiRuleSet::Load(TAiLoadCursor* cursor) {
    if (!cursor || !cursor->pos || cursor->end < cursor->pos)
        return ERR_BADPARAMS;
    ByteReader r(cursor->pos, std::size_t(cursor->end - cursor->pos));
    AiRuleSet loaded;

    const DWORD tag = r.U32();
    const DWORD ruleCount = r.U32();
    if (!r.Ok() || tag != kAiRuleSetTag)
        return ERR_INVALIDFORMAT;
    if (ruleCount == 0) {
        // Exchanging with the fresh set empties this one, so old rules do not survive the loading
        // of an empty block.
        Swap(loaded);
        cursor->pos = r.Cursor();
        return nullptr;
    }

    if (!Fits(r, ruleCount, kAiRuleBytes))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_rules.Resize(ruleCount))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < ruleCount; ++i) {
        TAiRule& rule = loaded.m_rules[i];
        rule.flags = r.U32();
        rule.condStart = r.U32();
        rule.condCount = r.U32();
        rule.haveCount = r.U16();
        rule.haveClass = r.U16();
        rule.triggerStart = r.U32();
        rule.triggerCount = r.U32();
        rule.forgetStart = r.U32();
        rule.forgetCount = r.U32();
        rule.say = r.U32();
    }

    const DWORD conditionCount = r.U32();
    if (!Fits(r, conditionCount, kAiConditionBytes))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_conditions.Resize(conditionCount))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < conditionCount; ++i) {
        TAiCondition& c = loaded.m_conditions[i];
        c.type = r.U16();
        c.argument = r.U32();
        c.value = r.U32();
    }

    const DWORD triggerCount = r.U8();
    if (!Fits(r, triggerCount, 1))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_triggerStates.Resize(triggerCount))
        return ERR_ALLOCFAIL;
    r.Bytes(loaded.m_triggerStates.Data(), triggerCount);

    const DWORD listLength = r.U32();
    if (!Fits(r, listLength, 4))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_list.Resize(listLength))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < listLength; ++i)
        loaded.m_list[i] = r.U32();

    // Two heads of 4 bytes for each rule.
    if (!Fits(r, ruleCount, 8))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_ruleWatch.ResizeExact(ruleCount) || !loaded.m_triggerWatch.ResizeExact(ruleCount))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < ruleCount; ++i)
        loaded.m_ruleWatch[i] = r.U32();
    for (DWORD i = 0; i < ruleCount; ++i)
        loaded.m_triggerWatch[i] = r.U32();
    for (DWORD& head : loaded.m_resourceWatch)
        head = r.U32();
    for (DWORD& head : loaded.m_classWatch)
        head = r.U32();
    loaded.m_everyCycle = r.U32();
    loaded.m_percentage = r.U32();
    for (DWORD& entry : loaded.m_groupStack)
        entry = r.U32();
    loaded.m_groupDepth = r.U32();

    const DWORD linkCount = r.U32();
    if (!Fits(r, linkCount, kAiLinkBytes))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_links.Resize(linkCount))
        return ERR_ALLOCFAIL;
    for (DWORD i = 0; i < linkCount; ++i) {
        TAiLink& l = loaded.m_links[i];
        l.nameOffset = r.U32();
        l.nameLength = r.U16();
        l.patchKind = r.U16();
        l.table = r.U16();
        l.index = r.U32();
    }

    // Lets one loop read both name blocks, rule names first, in the order Save wrote them.
    struct NamePart {
        CAiArray<char>* bytes;
        DWORD* count;
    };
    const NamePart names[2] = {{&loaded.m_ruleNames, &loaded.m_ruleNameCount},
                               {&loaded.m_triggerNames, &loaded.m_triggerNameCount}};
    for (const NamePart& part : names) {
        *part.count = r.U32();
        const DWORD bytes = r.U32();
        if (!Fits(r, bytes, 1))
            return ERR_INVALIDFORMAT;
        if (!part.bytes->Resize(bytes))
            return ERR_ALLOCFAIL;
        r.Bytes(part.bytes->Data(), bytes);
    }
    const DWORD textBytes = r.U32();
    if (!Fits(r, textBytes, 1))
        return ERR_INVALIDFORMAT;
    if (!loaded.m_texts.Resize(textBytes))
        return ERR_ALLOCFAIL;
    r.Bytes(loaded.m_texts.Data(), textBytes);

    // The single numbers, the fixed heads and the group stack had no Fits test before them, so a
    // block that ends inside them is noticed here. Nothing has been swapped in yet.
    if (!r.Ok() || !loaded.IsConsistent())
        return ERR_INVALIDFORMAT;
    // The former contents move into loaded and go away with it on return.
    Swap(loaded);
    cursor->pos = r.Cursor();
    return nullptr;
}

// Checks the indices, offsets and chains that other code follows without asking again. Sizes and
// counts are compared first, because the loops below index by them.
bool AiRuleSet::IsConsistent() const {
    const DWORD ruleCount = m_rules.Count();
    const DWORD conditionCount = m_conditions.Count();
    const DWORD triggerCount = m_triggerStates.Count();
    const DWORD listLength = m_list.Count();
    const DWORD textBytes = m_texts.Count();

    // Trigger heads exist one per rule.
    if (triggerCount > ruleCount)
        return false;
    if (m_ruleNameCount != ruleCount || !NamesWellFormed(m_ruleNames, m_ruleNameCount))
        return false;
    if (m_triggerNameCount != triggerCount || !NamesWellFormed(m_triggerNames, m_triggerNameCount))
        return false;
    // A closing zero guarantees that a string taken from any offset inside the texts ends within
    // the array.
    if (textBytes && m_texts[textBytes - 1] != 0)
        return false;

    for (DWORD i = 0; i < ruleCount; ++i) {
        const TAiRule& rule = m_rules[i];
        // The ranges must be known to fit before the loops read their entries from m_list.
        if (!RangeFits(rule.condStart, rule.condCount, listLength) ||
            !RangeFits(rule.triggerStart, rule.triggerCount, listLength))
            return false;
        for (DWORD e = 0; e < rule.condCount; ++e)
            if (m_list[rule.condStart + e] >= conditionCount)
                return false;
        for (DWORD e = 0; e < rule.triggerCount; ++e)
            if (m_list[rule.triggerStart + e] >= triggerCount)
                return false;
        if (rule.flags & AIRULE_GROUPOPEN) {
            // The FORGET start of a group-open record names its close record.
            if (rule.forgetCount != 0 || rule.forgetStart >= ruleCount)
                return false;
        } else {
            if (!RangeFits(rule.forgetStart, rule.forgetCount, listLength))
                return false;
            for (DWORD e = 0; e < rule.forgetCount; ++e)
                if (m_list[rule.forgetStart + e] >= ruleCount)
                    return false;
        }
        if (rule.haveClass >= kAiClassWatchCount)
            return false;
        // The say member is the text offset plus 1, which leaves 0 free to mean no text. With 20
        // text bytes, 1 to 20 are accepted and 21 is refused.
        if (rule.say != 0 && rule.say - 1 >= textBytes)
            return false;
    }

    for (DWORD i = 0; i < conditionCount; ++i) {
        const TAiCondition& c = m_conditions[i];
        bool ok = false;
        switch (c.type) {
        case AICOND_RULE:
            ok = c.argument < ruleCount;
            break;
        case AICOND_TRIGGER:
            ok = c.argument < triggerCount;
            break;
        case AICOND_RESOURCE:
            ok = c.argument < DWORD(kAiResourceCount);
            break;
        // For these three types the argument is a class number, below the size of the class watch
        // table.
        case AICOND_CLASS:
        case AICOND_ENEMY:
        case AICOND_ALLY:
            ok = c.argument < DWORD(kAiClassWatchCount);
            break;
        case AICOND_TIME:
        case AICOND_RANDOM: // the value keeps the rule engine's draw
            ok = true;
            break;
        case AICOND_EXTERN:
            // The argument is a byte offset into the texts, not a number or an index into another
            // array.
            ok = c.argument < textBytes;
            break;
        case AICOND_NOT:
            // The negated condition always comes first, so NOT chains end.
            ok = c.argument < i;
            break;
        case AICOND_CIV:
            ok = c.argument >= 1 && c.argument <= 3;
            break;
        case AICOND_DIFFICULTY:
            ok = c.argument <= 2;
            break;
        default:
            // Other types index nothing; the rule engine treats them as plain values.
            ok = true;
            break;
        }
        if (!ok)
            return false;
    }

    // A link names a stretch of the texts and a place to patch. The patch kind decides whether
    // index counts conditions or list entries, and an unknown kind is refused because its index
    // could not be checked.
    for (DWORD i = 0; i < m_links.Count(); ++i) {
        const TAiLink& l = m_links[i];
        if (!RangeFits(l.nameOffset, l.nameLength, textBytes))
            return false;
        if (l.table != AILINK_RULENAMES && l.table != AILINK_TRIGGERNAMES)
            return false;
        if (l.patchKind == AILINK_CONDITION) {
            if (l.index >= conditionCount)
                return false;
        } else if (l.patchKind == AILINK_LISTENTRY) {
            if (l.index >= listLength)
                return false;
        } else {
            return false;
        }
    }

    // The depth is limited before it is used to index the fixed stack. Entries above it are unused
    // and not checked.
    if (m_groupDepth > DWORD(kAiMaxGroupDepth))
        return false;
    for (DWORD i = 0; i < m_groupDepth; ++i)
        if (m_groupStack[i] >= ruleCount)
            return false;

    // Every watch list is a chain of pairs, each pointing to an earlier pair,
    // holding rule indices. A pair checked once need not be walked again.
    std::vector<bool> checked(listLength, false);
    // Walks one chain from its head. The marks are shared by all chains, so each pair is examined
    // once and the total work stays in proportion to the list length.
    auto chainOk = [&](DWORD head) {
        DWORD at = head;
        while (at != kAiNone) {
            // A pair takes two entries. In a list of 12 the last pair can start at 10, while 11
            // would leave no room for its next link.
            if (std::uint64_t(at) + 1 >= listLength)
                return false;
            // The rest of this chain was followed earlier and found good; a bad pair would already
            // have ended the whole check.
            if (checked[at])
                return true;
            if (m_list[at] >= ruleCount)
                return false;
            DWORD next = m_list[at + 1];
            // The next position must be smaller, as Push makes it. This rules out loops, so the
            // walk ends.
            if (next != kAiNone && next >= at)
                return false;
            checked[at] = true;
            at = next;
        }
        return true;
    };
    for (DWORD i = 0; i < ruleCount; ++i)
        if (!chainOk(m_ruleWatch[i]) || !chainOk(m_triggerWatch[i]))
            return false;
    for (DWORD head : m_resourceWatch)
        if (!chainOk(head))
            return false;
    for (DWORD head : m_classWatch)
        if (!chainOk(head))
            return false;
    return chainOk(m_everyCycle) && chainOk(m_percentage);
}
