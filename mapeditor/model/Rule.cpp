/*
 * Packs a rule into a map record and reads it back, and edits its ordered action names. Write and
 * Read must keep the same order: condition first, then the names.
 */
#include "mapeditor/model/Rule.h"

#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <utility>

int CRule::Write(tagMapHandle* map, const void* document, CScratchBuffer& scratch) const {
    (void)document;
    CAEPacker out(scratch);
    out.Text(condition);
    for (const std::string& action : actions)
        out.Text(action);
    // The record holds the count in 16 bits, so a larger one would be cut by the cast below.
    if (actions.size() > 0xFFFF) {
        scratch.message = "The rule '" + name + "' names too many actions; the map was not saved.";
        return 0;
    }
    return WriteNodeRecord(map, name, static_cast<WORD>(actions.size()), out, true, scratch);
}

int CRule::Read(const tagActionEeventData& record) {
    name = RecordName(record);
    actions.clear();
    if (record.length != 0 && !record.data)
        return 0;
    CAEUnpacker in(record.data, record.length);
    condition = in.Text();
    // The kind field carries the number of names here; the loop stops at the first text that
    // cannot be read.
    for (WORD i = 0; i < record.kind && in.Ok(); ++i) {
        std::string action = in.Text();
        if (in.Ok())
            actions.push_back(std::move(action));
    }
    return in.Done() ? 1 : 0;
}

bool CRule::HasAction(const std::string& action) const {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

bool CRule::AddAction(const std::string& action) {
    if (actions.size() >= kMaxRuleActions || HasAction(action))
        return false;
    actions.push_back(action);
    return true;
}

bool CRule::RemoveAction(const std::string& action) {
    const auto it = std::find(actions.begin(), actions.end(), action);
    if (it == actions.end())
        return false;
    actions.erase(it);
    return true;
}

bool CRule::MoveAction(std::size_t index, bool up) {
    if (index >= actions.size())
        return false;
    // Testing index + 1 avoids subtracting from an empty size. With three names, moving index 2
    // down gives 3 >= 3 and is refused.
    if (up ? index == 0 : index + 1 >= actions.size())
        return false;
    std::swap(actions[index], actions[up ? index - 1 : index + 1]);
    return true;
}
