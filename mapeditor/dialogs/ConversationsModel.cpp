/*
 * Edits the conversations and phrases held by the document's scenario. Adding takes two steps: a
 * Propose call searches for a free numbered name, then the matching Add call stores the name it is
 * handed. The setters compare before they write, so an edit that changes nothing leaves the
 * document's modified flag alone. Conversation and phrase pointers handed out are borrowed, as the
 * scenario and its conversations own the objects.
 */
#include "mapeditor/dialogs/ConversationsModel.h"

#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <algorithm>
#include <cstdio>

namespace {

TConversationChoices g_choices;

} // namespace

// Pads to at least four digits but never cuts: 7 gives "0007" and 12345 gives "12345". A 32-bit
// unsigned has at most ten digits, so the buffer has room to spare.
std::string NumberedName(const std::string& prefix, unsigned number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", number);
    return prefix + digits;
}

TConversationChoices& RememberedConversationChoices() {
    return g_choices;
}

std::size_t CConversationsModel::Count() const {
    return m_doc.Scenario().conversations.size();
}

CConversation* CConversationsModel::At(std::size_t index) const {
    const auto& list = m_doc.Scenario().conversations;
    return index < list.size() ? list[index].get() : nullptr;
}

// Compares addresses, not names. An unlisted pointer gives -1, which DeleteConversation uses to
// ignore it.
int CConversationsModel::IndexOf(const CConversation* conversation) const {
    const auto& list = m_doc.Scenario().conversations;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == conversation)
            return static_cast<int>(i);
    return -1;
}

// Searches upwards from the counter: at 3, with 0003 and 0004 in use, it proposes 0005. The
// counter itself stays put, so asking twice gives the same name.
std::string CConversationsModel::ProposeConversationName(const std::string& prefix) const {
    const CScenarioLists& lists = m_doc.Scenario();
    const unsigned number =
        FirstFreeNumber(prefix, unsigned(lists.nextConversationNumber), 0,
                        [&](const std::string& n) { return lists.IsConversationNameUsed(n); });
    return NumberedName(prefix, number);
}

CConversation* CConversationsModel::AddConversation(const std::string& name) {
    CScenarioLists& lists = m_doc.Scenario();
    // Goes up by one whatever number the name ends in, for example from 3 to 4 when 0005 is added.
    // It is just the start of the next search, which steps over names in use.
    ++lists.nextConversationNumber;
    lists.conversations.push_back(std::make_unique<CConversation>(name));
    m_doc.SetModifiedFlag();
    return lists.conversations.back().get();
}

void CConversationsModel::DeleteConversation(CConversation* conversation) {
    if (IndexOf(conversation) >= 0)
        m_doc.RemoveConversation(conversation);
}

// The new name is not tested here, unlike in RenamePhrase, so the caller must have checked it.
void CConversationsModel::RenameConversation(CConversation* conversation, const std::string& name) {
    if (conversation == nullptr || conversation->name == name)
        return;
    m_doc.Scenario().RenameConversation(conversation, name);
    m_doc.SetModifiedFlag();
}

std::string CConversationsModel::ProposePhraseName(const CConversation& conversation,
                                                   const std::string& prefix) const {
    const unsigned number =
        FirstFreeNumber(prefix, conversation.nextPhraseNumber, 0,
                        [&](const std::string& n) { return conversation.HasPhraseNamed(n) != 0; });
    return NumberedName(prefix, number);
}

// Cuts a long name to what a phrase can hold and does not look for duplicates. The conversation
// takes over the new phrase.
CPhrase* CConversationsModel::AddPhrase(CConversation& conversation, const std::string& name) {
    auto* phrase = new CPhrase(name.substr(0, kPhraseNameChars));
    conversation.AddPhrase(phrase);
    m_doc.SetModifiedFlag();
    return phrase;
}

void CConversationsModel::DeletePhrase(CConversation& conversation, CPhrase* phrase) {
    if (conversation.RemovePhrase(phrase))
        m_doc.SetModifiedFlag();
}

UINT CConversationsModel::RenamePhrase(CConversation& conversation, CPhrase& phrase,
                                       const std::string& name) {
    // Must come before the duplicate test, which would otherwise find this very phrase and refuse
    // its own name.
    if (name == phrase.name)
        return 0;
    if (!CQuorEditDoc::IsValidObjectName(name) || name.size() > kPhraseNameChars)
        return IDS_NAME_BREAKS_RULE;
    if (conversation.HasPhraseNamed(name))
        return IDS_PHRASE_TAKEN;
    phrase.name = name;
    m_doc.SetModifiedFlag();
    return 0;
}

UINT CConversationsModel::SetCheck(CConversation& conversation, CPhrase& phrase, bool checked) {
    const BYTE mark = checked ? 1 : 0;
    if (phrase.checkMark == mark)
        return 0;
    // Counted before the mark is set: with 7 marks the eighth passes, with 8 the next is refused.
    // Clearing a mark skips the limit, and re-checking a marked phrase has already returned 0.
    if (checked && conversation.CountCheckedPhrases() >= kMaxCheckedPhrases)
        return IDS_TOO_MANY_CHECKED;
    phrase.checkMark = mark;
    m_doc.SetModifiedFlag();
    return 0;
}

std::vector<CPhrase*> CConversationsModel::FollowUpCandidates(const CConversation& conversation,
                                                              const CPhrase& phrase) {
    std::vector<CPhrase*> candidates;
    for (const auto& p : conversation.phrases)
        if (!phrase.HasFollowUp(p.get()))
            candidates.push_back(p.get());
    return candidates;
}

bool CConversationsModel::AddFollowUp(CPhrase& phrase, CPhrase* followUp) {
    if (followUp == nullptr || !phrase.AddFollowUp(followUp))
        return false;
    m_doc.SetModifiedFlag();
    return true;
}

bool CConversationsModel::RemoveFollowUp(CPhrase& phrase, CPhrase* followUp) {
    if (!phrase.RemoveFollowUp(followUp))
        return false;
    m_doc.SetModifiedFlag();
    return true;
}

bool CConversationsModel::SetText(std::string& field, const std::string& value, std::size_t limit) {
    // The cut comes before the comparison, so text differing only beyond the limit is no change:
    // with limit 3, "abcd" against a stored "abc" returns false.
    const std::string kept = value.substr(0, limit);
    if (field == kept)
        return false;
    field = kept;
    m_doc.SetModifiedFlag();
    return true;
}

UINT CConversationsModel::SetMediaPath(std::string& field, const std::string& path) {
    // Tested first, so the cut inside SetText can never shorten a path.
    if (path.size() > kPhraseMediaChars)
        return IDS_PATH_NOT_KEPT;
    SetText(field, path, kPhraseMediaChars);
    return 0;
}

bool CConversationsModel::SetObjectNumber(CPhrase& phrase, WORD number) {
    if (phrase.objectNumber == number)
        return false;
    phrase.objectNumber = number;
    m_doc.SetModifiedFlag();
    return true;
}
