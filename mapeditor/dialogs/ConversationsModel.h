// The rules of the conversations dialog without any window: default names
// of new conversations and phrases, adding, renaming and deleting them, the
// check marks (at most 8 a conversation), the follow-ups a phrase may still
// take, and the phrase's texts and media bounded to what the map stores.
// Every change marks the document modified.
#pragma once

#include "compat/WinTypes.h"

#include <string>
#include <vector>

class CConversation;
class CPhrase;
class CQuorEditDoc;

// Strings of the conversations dialog.
constexpr UINT IDS_PHRASE_TAKEN = 10066;
constexpr UINT IDS_NO_FOLLOWUP_CANDIDATE = 10072;
constexpr UINT IDS_PHRASE_PREFIX = 10073;
constexpr UINT IDS_TOO_MANY_CHECKED = 10076;
constexpr UINT IDS_CONVERSATION_PREFIX = 10450;
constexpr UINT IDS_CONFIRM_DELETE_CONVERSATION = 10451;
constexpr UINT IDS_CONFIRM_DELETE_PHRASE = 10452;
constexpr UINT IDS_PATH_NOT_KEPT = 10455;

// The name "<prefix>NNNN" of a numbered default name.
std::string NumberedName(const std::string& prefix, unsigned number);
// The first number from `counter` (at least `lowest`) whose numbered name
// `taken` does not refuse.
template <class Taken>
unsigned FirstFreeNumber(const std::string& prefix, unsigned counter, unsigned lowest, Taken taken) {
    unsigned number = counter < lowest ? lowest : counter;
    while (taken(NumberedName(prefix, number)))
        ++number;
    return number;
}

class CConversationsModel {
public:
    explicit CConversationsModel(CQuorEditDoc& doc) : m_doc(doc) {}

    std::size_t Count() const;
    CConversation* At(std::size_t index) const;
    int IndexOf(const CConversation* conversation) const;

    // The name proposed for a new conversation (never one the map has).
    std::string ProposeConversationName(const std::string& prefix) const;
    // Appends a conversation of that name (already checked) and moves the
    // counter past it.
    CConversation* AddConversation(const std::string& name);
    // Deletes the conversation; actions that played it keep an empty name.
    void DeleteConversation(CConversation* conversation);
    // Renames the conversation and every action that plays it.
    void RenameConversation(CConversation* conversation, const std::string& name);

    // The name proposed for a new phrase of the conversation.
    std::string ProposePhraseName(const CConversation& conversation, const std::string& prefix) const;
    CPhrase* AddPhrase(CConversation& conversation, const std::string& name);
    void DeletePhrase(CConversation& conversation, CPhrase* phrase);
    // Renames a phrase: 0 when done (or unchanged), else the message that
    // refuses the name (it breaks the name rule or a phrase has it).
    UINT RenamePhrase(CConversation& conversation, CPhrase& phrase, const std::string& name);
    // Sets or clears the check mark: 0 when done, IDS_TOO_MANY_CHECKED when
    // 8 phrases carry it already.
    UINT SetCheck(CConversation& conversation, CPhrase& phrase, bool checked);

    // The phrases of the conversation, in order, that are not follow-ups of
    // the phrase yet (the phrase itself included).
    static std::vector<CPhrase*> FollowUpCandidates(const CConversation& conversation, const CPhrase& phrase);
    bool AddFollowUp(CPhrase& phrase, CPhrase* followUp);
    bool RemoveFollowUp(CPhrase& phrase, CPhrase* followUp);

    // Stores a text or path into one of the phrase's fields, cut to the
    // characters the map keeps of it (longest first: a 1023-character text
    // keeps its first 1000); true when it changed.
    bool SetText(std::string& field, const std::string& value, std::size_t limit);
    // Stores the map path of the phrase's icon or sound: 0 when stored,
    // IDS_PATH_NOT_KEPT when the map cannot keep it whole (a cut path
    // would name no file; nothing changes).
    UINT SetMediaPath(std::string& field, const std::string& path);
    bool SetObjectNumber(CPhrase& phrase, WORD number);

private:
    CQuorEditDoc& m_doc;
};

// The conversation and phrase chosen when the dialog last closed, for the
// rest of the run (0 at start).
struct TConversationChoices {
    int conversation = 0;
    int phrase = 0;
};
TConversationChoices& RememberedConversationChoices();
