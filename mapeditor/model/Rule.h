// A scenario rule: a condition text over the map's events and the names of
// the actions it runs, in order (at most 32, each at most once). Its record
// has the layout of an action's, with the number of names in place of the
// kind, and packs the condition and then each name as zero-terminated texts.
#pragma once

#include "mapeditor/model/AEObj.h"

#include <string>
#include <vector>

constexpr std::size_t kMaxRuleActions = 32;

class CRule {
public:
    CRule() = default;
    explicit CRule(std::string ruleName) : name(std::move(ruleName)) {}
    virtual ~CRule() = default;

    // Packs the rule and writes it with WriteRule: 1 when written; 0 when it
    // does not fit its record (scratch.message says why) or the library fails.
    virtual int Write(tagMapHandle* map, const void* document, CScratchBuffer& scratch) const;
    // Takes the name, the condition and as many action names as the record's
    // count says: 1 when they are exactly the record's data, else 0.
    virtual int Read(const tagActionEeventData& record);

    // Appends an action name; false for a 33rd name or one already there.
    bool AddAction(const std::string& action);
    // Removes the first entry with exactly this name; false when none.
    bool RemoveAction(const std::string& action);
    bool HasAction(const std::string& action) const;
    // Swaps the entry with the one before (up) or after it; false at the end.
    bool MoveAction(std::size_t index, bool up);

    std::string name;
    std::string condition;
    std::vector<std::string> actions;
    int selectedEntry = 0; // the dialog's last selected entry; never written
};
