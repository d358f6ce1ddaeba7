/*
 * Decides whether a typed name may be used, and supplies the dialogs with their titles and kind
 * lists. A mode picks one table row, which gives both the window title and the message for a name
 * already in use. The form of a name is tested before its uniqueness, so a malformed name gets the
 * rule message. The document is only read; the state kept here is the two remembered list
 * positions.
 */
#include "mapeditor/dialogs/NameChecks.h"

#include "mapeditor/model/AEObj.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/QuorEditDoc.h"

namespace {

struct TNameModeRow {
    int mode;
    UINT title;
    UINT taken;
};

constexpr TNameModeRow kModes[] = {
    {NAME_RULE, 10068, 10130},
    {NAME_CUSTOM_SOUND, 10069, 10059},
    {NAME_CONVERSATION, 10070, 10067},
    {NAME_PHRASE, 10071, 10066},
    {NAME_UNCHECKED, 0, 0},
    {NAME_RENAME_CONVERSATION, 10075, 10067},
};

const TNameModeRow* FindMode(int mode) {
    for (const TNameModeRow& row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

int g_rememberedAction = 0;
int g_rememberedEvent = 0;

} // namespace

UINT NameDialogTitle(int mode) {
    const TNameModeRow* row = FindMode(mode);
    return row != nullptr ? row->title : 0;
}

UINT CheckName(const CQuorEditDoc& doc, const CConversation* conversation, int mode, const std::string& name,
               const std::string& initialName) {
    const TNameModeRow* row = FindMode(mode);
    if (row == nullptr || mode == NAME_UNCHECKED)
        return 0;
    // The lookup below gets only the name and cannot tell the conversation's own entry from
    // another's, so an unchanged name has to pass before it.
    if (mode == NAME_RENAME_CONVERSATION && name == initialName)
        return 0;
    if (!CQuorEditDoc::IsValidObjectName(name))
        return IDS_NAME_BREAKS_RULE;
    bool taken = false;
    switch (mode) {
    case NAME_RULE:
        taken = doc.IsRuleName(name);
        break;
    case NAME_CUSTOM_SOUND:
        taken = doc.IsCustomSoundName(name);
        break;
    case NAME_CONVERSATION:
    case NAME_RENAME_CONVERSATION:
        taken = doc.IsConversationName(name);
        break;
    case NAME_PHRASE:
        // Without a conversation there are no phrases to collide with, and a well-formed name
        // passes.
        taken = conversation != nullptr && conversation->HasPhraseNamed(name) != 0;
        break;
    default:
        break;
    }
    return taken ? row->taken : 0;
}

UINT CheckNewNodeName(const CQuorEditDoc& doc, bool actionMode, const std::string& name) {
    if (actionMode) {
        if (!CQuorEditDoc::IsValidObjectName(name))
            return IDS_NAME_BREAKS_RULE;
        return doc.IsActionName(name) ? IDS_ACTION_NAME_TAKEN : 0;
    }
    if (IsIdentifierName(name) == 0)
        return IDS_EVENT_NAME_NOT_IDENTIFIER;
    return doc.IsEventName(name) ? IDS_EVENT_NAME_TAKEN : 0;
}

std::vector<TNodeKindEntry> NewNodeKinds(bool actionMode, std::string (*resourceString)(DWORD id)) {
    std::vector<TNodeKindEntry> kinds;
    for (const AEKindInfo& row : actionMode ? ActionKindTable() : EventKindTable())
        kinds.push_back({GetAEKindTitle(row, resourceString), row.kind});
    return kinds;
}

// Returns a reference, so the chooser reads and writes the position through the same call. Actions
// and events have separate slots because their lists differ.
int& RememberedNodePosition(bool actionMode) {
    return actionMode ? g_rememberedAction : g_rememberedEvent;
}
