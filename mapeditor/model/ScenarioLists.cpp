/*
 * Holds a map's actions, events, rules and conversations, moves them between memory and the map
 * file's sections, and keeps the links between them intact. Links are by name: rules name actions,
 * and conversation actions name conversations, so removing or renaming one runs through the lists
 * that mention it. Loading builds new lists and swaps them in only when everything has been read.
 * Failures return false and leave their text in m_message. Removed items are handed to the caller,
 * who then owns them.
 */
#include "mapeditor/model/ScenarioLists.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"

#include <algorithm>

namespace {

// The order matters: the values 0, 1 and 2 index the counts array in LoadScenarioLists.
enum class ESection { Actions, Events, Rules };

// The result is both the section's name in the map file and the word used in messages.
const char* SectionName(ESection section) {
    switch (section) {
    case ESection::Actions:
        return "actions";
    case ESection::Events:
        return "events";
    default:
        return "rules";
    }
}

// Compares names exactly, case included, and gives the first match; the list keeps ownership.
template <typename T> T* Find(const std::vector<std::unique_ptr<T>>& list, const std::string& name) {
    for (const auto& item : list)
        if (item->name == name)
            return item.get();
    return nullptr;
}

// Matches by address, not by name, so an item sharing its name with another is never confused with
// it. The pointer is moved out before the erase, which would otherwise delete the item.
template <typename T> std::unique_ptr<T> Take(std::vector<std::unique_ptr<T>>& list, const T* item) {
    const auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<T> taken = std::move(*it);
    list.erase(it);
    return taken;
}

} // namespace

// The fixed false result lets callers store the message and leave in one return statement.
bool CScenarioLists::Fail(const std::string& message) {
    m_message = message;
    return false;
}

// ---- Actions, events and rules ----

bool CScenarioLists::LoadScenarioLists(tagMapHandle* map) {
    if (!map)
        return Fail("No map is open.");
    // Filled apart from the members, so a damaged record leaves the current lists as they were.
    std::vector<std::unique_ptr<CAEObj>> readActions;
    std::vector<std::unique_ptr<CAEObj>> readEvents;
    std::vector<std::unique_ptr<CRule>> readRules;
    std::vector<BYTE> scratch(kScratchBufferSize);
    const WORD counts[3] = {map->actionCount, map->eventCount, map->ruleCount};
    for (const ESection section : {ESection::Actions, ESection::Events, ESection::Rules}) {
        const WORD count = counts[static_cast<int>(section)];
        // An empty section is not opened at all, since saving deletes a section without records.
        if (count == 0)
            continue;
        const std::string what = SectionName(section);
        if (OpenTmpFile(map, what.c_str(), 0) != nullptr)
            return Fail("The map's " + what + " cannot be read.");
        // All records share the one scratch buffer, so each must be unpacked before the next read
        // overwrites it.
        for (WORD i = 0; i < count; ++i) {
            tagActionEeventData record{};
            record.data = scratch.data();
            const TError err = section == ESection::Rules
                                   ? ReadRule(map, record, DWORD(scratch.size()))
                                   : ReadActionEvent(map, record, DWORD(scratch.size()));
            if (err) {
                CloseTmpFile(map);
                return Fail("Record " + std::to_string(i + 1) + " of the map's " + what + " is damaged.");
            }
            bool taken = false;
            if (section == ESection::Rules) {
                auto rule = std::make_unique<CRule>();
                taken = rule->Read(record) != 0;
                readRules.push_back(std::move(rule));
            } else {
                std::unique_ptr<CAEObj> node(section == ESection::Actions
                                                 ? static_cast<CAEObj*>(CAction::Create(record.kind))
                                                 : static_cast<CAEObj*>(CEvent::Create(record.kind)));
                // Create can yield null for a kind, which counts as damage. The null entry pushed
                // below does no harm, because the failure then discards the whole local list.
                taken = node && node->Read(record) != 0;
                (section == ESection::Actions ? readActions : readEvents).push_back(std::move(node));
            }
            if (!taken) {
                CloseTmpFile(map);
                // Dropping the last letter turns the section name into the singular: "actions"
                // becomes "action".
                return Fail("The " + what.substr(0, what.size() - 1) + " '" + RecordName(record) +
                            "' of the map is damaged.");
            }
        }
        CloseTmpFile(map);
    }
    actions = std::move(readActions);
    events = std::move(readEvents);
    rules = std::move(readRules);
    // Numbering goes on after the loaded entries: three actions make the next number 4.
    nextActionNumber = int(actions.size()) + 1;
    nextEventNumber = int(events.size()) + 1;
    nextRuleNumber = int(rules.size()) + 1;
    return true;
}

bool CScenarioLists::SaveScenarioLists(tagMapHandle* map) {
    if (!map)
        return Fail("No map is open.");
    // Clears whatever counts the header held before the sections are written anew.
    map->ruleCount = 0;
    map->actionCount = 0;
    map->eventCount = 0;
    map->largestData = 0;
    CScratchBuffer scratch;
    for (const ESection section : {ESection::Actions, ESection::Events, ESection::Rules}) {
        const char* what = SectionName(section);
        if (OpenTmpFile(map, what, 1) != nullptr) {
            CloseTmpFile(map);
            DeleteTmpFile(map, what);
            return Fail(std::string("The map's ") + what + " cannot be written.");
        }
        bool ok = true;
        std::size_t written = 0;
        if (section == ESection::Rules) {
            for (const auto& rule : rules) {
                // The assignment inside the test keeps the result for after the loop; on a
                // failure, written counts only the records before it.
                if (!(ok = rule->Write(map, nullptr, scratch) != 0))
                    break;
                ++written;
            }
        } else {
            for (const auto& node : section == ESection::Actions ? actions : events) {
                if (!(ok = node->Write(map, nullptr, scratch) != 0))
                    break;
                ++written;
            }
        }
        CloseTmpFile(map);
        // Neither a partly written section nor an empty one stays in the map. With no events, the
        // section just opened is deleted again, and loading skips it by its zero count.
        if (!ok || written == 0)
            DeleteTmpFile(map, what);
        if (!ok)
            return Fail(scratch.message);
    }
    return true;
}

// ---- Conversations ----

bool CScenarioLists::LoadConversations(tagMapHandle* map) {
    if (!map)
        return Fail("No map is open.");
    DWORD size = map->convSize;
    const bool open = OpenTmpFile(map, "conv", 0) == nullptr;
    // A map whose header does not give the section's size (one not saved by
    // this editor) is read by the section's own size, so that saving it
    // again keeps its conversations.
    if (size == 0 && open)
        size = GetTmpFileSize();
    // Still zero means there is no section or an empty one. That is a map without conversations,
    // not an error, even when the open failed.
    if (size == 0) {
        CloseTmpFile(map);
        conversations.clear();
        nextConversationNumber = 1;
        return true;
    }
    if (!open)
        return Fail("The map's conversations cannot be read.");
    std::vector<BYTE> bytes;
    // Checked before the buffer is sized, so a header claiming 100 bytes for an 80-byte section is
    // refused without allocating or reading. A longer section passes, and only the header's size
    // is read.
    bool ok = GetTmpFileSize() >= size;
    if (ok) {
        bytes.resize(size);
        ok = ReadTmpFile(map, bytes.data(), size) == nullptr;
    }
    CloseTmpFile(map);
    if (!ok)
        return Fail("The map's conversations are shorter than its header says.");
    ByteReader in(bytes.data(), bytes.size());
    // The section starts with a 16-bit count, followed by the conversations one after another.
    const WORD count = in.U16();
    std::vector<std::unique_ptr<CConversation>> read;
    for (WORD i = 0; i < count && in.Ok(); ++i) {
        auto conversation = std::make_unique<CConversation>();
        if (!conversation->Read(in))
            break;
        read.push_back(std::move(conversation));
    }
    // The list holds only the conversations read whole, so after two good ones the message names
    // conversation 3.
    if (in.Failed())
        return Fail("The map's conversations are damaged: conversation " + std::to_string(read.size() + 1) +
                    " runs past the end of its section.");
    conversations = std::move(read);
    nextConversationNumber = int(conversations.size()) + 1;
    return true;
}

bool CScenarioLists::SaveConversations(tagMapHandle* map) {
    if (!map)
        return Fail("No map is open.");
    // The count is stored in 16 bits, so 65535 is the most that fits.
    if (conversations.size() > 0xFFFF)
        return Fail("The map has too many conversations to be saved.");
    std::vector<BYTE> bytes;
    ByteWriter out(bytes);
    out.U16(static_cast<WORD>(conversations.size()));
    // Everything is packed in memory before the section is opened, so a conversation that cannot
    // be packed fails the save without touching the section. An empty list still packs its
    // two-byte count, which loads back as no conversations.
    for (const auto& conversation : conversations)
        if (!conversation->Write(bytes))
            return Fail("The conversation '" + conversation->name + "' has too many phrases to be saved.");
    if (OpenTmpFile(map, "conv", 1) != nullptr) {
        CloseTmpFile(map);
        return Fail("The map's conversations cannot be written.");
    }
    const bool ok = WriteTmpFile(map, bytes.data(), DWORD(bytes.size())) == nullptr;
    // The header takes the new size only once the bytes are written, as loading relies on it.
    if (ok)
        map->convSize = DWORD(bytes.size());
    CloseTmpFile(map);
    // Fail runs only when the write failed, so a success leaves the message alone.
    return ok || Fail("The map's conversations cannot be written.");
}

void CScenarioLists::Clear() {
    rules.clear();
    actions.clear();
    events.clear();
    conversations.clear();
    nextRuleNumber = nextActionNumber = nextEventNumber = nextConversationNumber = 1;
    m_message.clear();
}

// ---- Names ----

bool CScenarioLists::IsValidObjectName(const std::string& name) {
    // Only a leading blank is refused: "Gate 1" passes, " Gate" does not.
    if (name.empty() || name[0] == ' ')
        return false;
    // The ranges are spelled out, so the answer does not depend on the locale and accented letters
    // are refused.
    for (const char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == ' ' || c == '_' || c == '`';
        if (!ok)
            return false;
    }
    return true;
}

bool CScenarioLists::IsActionNameUsed(const std::string& name) const {
    return FindAction(name) != nullptr;
}

bool CScenarioLists::IsEventNameUsed(const std::string& name) const {
    return FindEvent(name) != nullptr;
}

bool CScenarioLists::IsRuleNameUsed(const std::string& name) const {
    return Find(rules, name) != nullptr;
}

bool CScenarioLists::IsConversationNameUsed(const std::string& name) const {
    return FindConversation(name) != nullptr;
}

CAEObj* CScenarioLists::FindAction(const std::string& name) const {
    return Find(actions, name);
}

CAEObj* CScenarioLists::FindEvent(const std::string& name) const {
    return Find(events, name);
}

CConversation* CScenarioLists::FindConversation(const std::string& name) const {
    return Find(conversations, name);
}

// ---- Changes that run through the lists ----

std::unique_ptr<CAEObj> CScenarioLists::RemoveNode(CAEObj* node) {
    if (!node)
        return nullptr;
    // Rules refer to actions by name, so a removed action must also leave every rule. RemoveAction
    // drops one entry per call, and a rule read from a file is not checked for duplicates, hence
    // the loop until it answers false.
    if (node->IsAction()) {
        std::unique_ptr<CAEObj> taken = Take(actions, node);
        if (taken)
            for (const auto& rule : rules)
                while (rule->RemoveAction(taken->name)) {
                }
        return taken;
    }
    return Take(events, node);
}

std::unique_ptr<CRule> CScenarioLists::RemoveRule(CRule* rule) {
    return Take(rules, rule);
}

// The removed conversation stays alive in taken, so its name can still be compared while the
// actions that play it are cleared.
std::unique_ptr<CConversation> CScenarioLists::RemoveConversation(CConversation* conversation) {
    std::unique_ptr<CConversation> taken = Take(conversations, conversation);
    if (!taken)
        return nullptr;
    // Kind 20 is what makes the cast to CAConversation valid; the test must come before it.
    for (const auto& node : actions)
        if (node->GetKind() == 20) {
            auto* action = static_cast<CAConversation*>(node.get());
            if (action->conversation == taken->name)
                action->conversation.clear();
        }
    // Numbering restarts only when the last conversation is gone; otherwise the next number stays.
    if (conversations.empty())
        nextConversationNumber = 1;
    return taken;
}

// Does not check whether the new name is taken; IsConversationNameUsed answers that beforehand.
// With two equal names, FindConversation would reach only the first.
void CScenarioLists::RenameConversation(CConversation* conversation, const std::string& newName) {
    if (!conversation)
        return;
    // Copied before the change, because the actions below still hold the old name and are matched
    // against it.
    const std::string oldName = conversation->name;
    conversation->name = newName;
    for (const auto& node : actions)
        if (node->GetKind() == 20) {
            auto* action = static_cast<CAConversation*>(node.get());
            if (action->conversation == oldName)
                action->conversation = newName;
        }
}

// Passes the number of a deleted object to whatever may refer to it. Rules are left out, as they
// hold only texts.
void CScenarioLists::OnObjectDeleted(WORD number) {
    for (const auto& node : actions)
        node->OnObjectDeleted(number);
    for (const auto& node : events)
        node->OnObjectDeleted(number);
    for (const auto& conversation : conversations)
        conversation->ClearObjectNumber(number);
}

// Only conversations are searched, each for the path as an icon and as a sound.
void CScenarioLists::ForgetMediaFile(const char* path) {
    for (const auto& conversation : conversations) {
        conversation->ClearIcon(path);
        conversation->ClearSound(path);
    }
}
