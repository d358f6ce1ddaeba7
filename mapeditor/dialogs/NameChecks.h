// The checks of the name dialogs, without any window: the name of a new
// action or event, and a name asked for a rule, a custom sound, a
// conversation or a phrase. Each check answers 0 when the name is accepted,
// else the string resource of the message to show.
#pragma once

#include "compat/WinTypes.h"

#include <string>
#include <vector>

class CConversation;
class CQuorEditDoc;

// What a name asked by the name dialog is for.
enum ENameMode : int {
    NAME_RULE = 1,
    NAME_CUSTOM_SOUND = 2,
    NAME_CONVERSATION = 3,
    NAME_PHRASE = 4,
    NAME_UNCHECKED = 5,
    NAME_RENAME_CONVERSATION = 6,
};

// Messages of the name checks.
constexpr UINT IDS_NAME_BREAKS_RULE = 10161;
constexpr UINT IDS_EVENT_NAME_NOT_IDENTIFIER = 10162;
constexpr UINT IDS_ACTION_NAME_TAKEN = 10128;
constexpr UINT IDS_EVENT_NAME_TAKEN = 10129;

// The window title of the name dialog in a mode: a string resource, 0 for
// none.
UINT NameDialogTitle(int mode);

// The name dialog's check on OK. `conversation` is the one whose phrases a
// phrase name (mode 4) must not repeat; `initialName` is the name the dialog
// opened with (a conversation keeping its own name in mode 6 is accepted).
// Modes 5 and any unknown mode accept every name.
UINT CheckName(const CQuorEditDoc& doc, const CConversation* conversation, int mode, const std::string& name,
               const std::string& initialName);

// The new action or event's name: an action name follows the map's name
// rule and is not the name of another action; an event name is an
// identifier and not the name of another event.
UINT CheckNewNodeName(const CQuorEditDoc& doc, bool actionMode, const std::string& name);

// The kinds the chooser offers, in table order: title and kind number.
struct TNodeKindEntry {
    std::string title;
    int kind;
};
std::vector<TNodeKindEntry> NewNodeKinds(bool actionMode, std::string (*resourceString)(DWORD id));

// The list position chosen last for actions and for events, for the whole
// run of the program (0 at start).
int& RememberedNodePosition(bool actionMode);
