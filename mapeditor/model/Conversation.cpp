/*
 * Turns conversations into the bytes of the map's section and back, and keeps the links between
 * phrases valid as the list changes. A conversation owns its phrases, while follow-ups are plain
 * pointers into that same list, so taking a phrase out also strikes it from the other phrases'
 * follow-ups. In the file a follow-up is a number, which makes both directions two-step: writing
 * numbers all phrases before the first one goes out, and reading loads all phrases before the
 * numbers are turned into pointers.
 */
#include "mapeditor/model/Conversation.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends the text's first `limit` characters and a zero byte.
void PutText(ByteWriter& out, const std::string& text, std::size_t limit) {
    // A text counts only up to its first zero byte: a zero inside it would end the field early for
    // GetText and shift the fields after it. The limit leaves out the closing zero, so a
    // 31-character name takes up to 32 bytes.
    const std::size_t length = std::min(std::strlen(text.c_str()), limit);
    out.Raw(text.data(), length);
    out.U8(0);
}

// Reads a zero-terminated text that ends inside the cursor's bytes.
bool GetText(ByteReader& in, std::string& text) {
    if (in.Failed() || in.Remaining() == 0)
        return in.Fail();
    const std::size_t left = in.Remaining();
    const BYTE* begin = in.Cursor();
    // The search stops at the last byte left, so a text without its zero fails instead of running
    // on past the data.
    const void* end = std::memchr(begin, 0, left);
    if (!end)
        return in.Fail();
    const std::size_t length = static_cast<const BYTE*>(end) - begin;
    text.assign(reinterpret_cast<const char*>(begin), length);
    return in.Skip(length + 1);
}

} // namespace

// ---- Phrases ----

int CPhrase::HasFollowUp(const CPhrase* phrase) const {
    return std::find(followUps.begin(), followUps.end(), phrase) != followUps.end() ? 1 : 0;
}

int CPhrase::AddFollowUp(CPhrase* phrase) {
    // The same phrase is recognised by its address, not by its name or number.
    if (!phrase || followUps.size() >= kMaxFollowUps || HasFollowUp(phrase))
        return 0;
    followUps.push_back(phrase);
    return 1;
}

int CPhrase::RemoveFollowUp(const CPhrase* phrase) {
    const auto it = std::find(followUps.begin(), followUps.end(), phrase);
    if (it == followUps.end())
        return 0;
    followUps.erase(it);
    return 1;
}

void CPhrase::Write(std::vector<BYTE>& file) const {
    ByteWriter out(file);
    out.U16(number);
    out.U16(objectNumber);
    out.U8(checkMark);
    PutText(out, name, kPhraseNameChars);
    PutText(out, generalText1, kPhraseGeneralChars);
    PutText(out, generalText2, kPhraseGeneralChars);
    PutText(out, icon, kPhraseMediaChars);
    PutText(out, sound, kPhraseMediaChars);
    PutText(out, text, kPhraseTextChars);
    out.U16(static_cast<WORD>(followUps.size()));
    // The numbers are only right once CConversation::Write has renumbered all phrases.
    for (const CPhrase* followUp : followUps)
        out.U16(followUp->number);
}

bool CPhrase::Read(ByteReader& cursor) {
    number = cursor.U16();
    objectNumber = cursor.U16();
    checkMark = cursor.U8();
    // The order must match Write. The length limits apply on writing only: a longer text is read
    // whole and cut at the next save.
    if (!GetText(cursor, name) || !GetText(cursor, generalText1) || !GetText(cursor, generalText2) ||
        !GetText(cursor, icon) || !GetText(cursor, sound) || !GetText(cursor, text))
        return false;
    const WORD count = cursor.U16();
    followUpNumbers.clear();
    // Each number takes two bytes: a count beyond the bytes left fails
    // before anything is reserved for it.
    if (!cursor.Has(std::size_t(count) * 2))
        return cursor.Fail();
    for (WORD i = 0; i < count; ++i)
        followUpNumbers.push_back(cursor.U16());
    return cursor.Ok();
}

void CPhrase::ClearIconIfEqual(const char* path) {
    if (path && EqualNoCase(icon, path))
        icon.clear();
}

void CPhrase::ClearSoundIfEqual(const char* path) {
    if (path && EqualNoCase(sound, path))
        sound.clear();
}

// ---- Conversations ----

int CConversation::AddPhrase(CPhrase* phrase) {
    if (!phrase)
        return 0;
    // A second owner for the same phrase would delete it twice.
    for (const auto& p : phrases)
        if (p.get() == phrase)
            return 0;
    phrases.emplace_back(phrase);
    ++nextPhraseNumber;
    return 1;
}

std::unique_ptr<CPhrase> CConversation::RemovePhrase(CPhrase* phrase) {
    const auto it =
        std::find_if(phrases.begin(), phrases.end(), [phrase](const auto& p) { return p.get() == phrase; });
    if (it == phrases.end())
        return nullptr;
    // The phrase is moved out first, so erasing its empty slot does not delete it and its address
    // still serves to find it in the other lists. It keeps its own follow-ups.
    std::unique_ptr<CPhrase> taken = std::move(*it);
    phrases.erase(it);
    for (const auto& p : phrases)
        p->RemoveFollowUp(phrase);
    if (phrases.empty())
        nextPhraseNumber = 1;
    return taken;
}

int CConversation::HasPhraseNamed(const std::string& phraseName) const {
    for (const auto& p : phrases)
        if (p->name == phraseName)
            return 1;
    return 0;
}

int CConversation::CountCheckedPhrases() const {
    int count = 0;
    for (const auto& p : phrases)
        if (p->checkMark != 0)
            ++count;
    return count;
}

void CConversation::ClearObjectNumber(WORD objectNumber) {
    for (const auto& p : phrases)
        if (p->objectNumber == objectNumber)
            p->objectNumber = 0;
}

void CConversation::ClearIcon(const char* path) {
    for (const auto& p : phrases)
        p->ClearIconIfEqual(path);
}

void CConversation::ClearSound(const char* path) {
    for (const auto& p : phrases)
        p->ClearSoundIfEqual(path);
}

CPhrase* CConversation::FindPhrase(WORD phraseNumber) const {
    for (const auto& p : phrases)
        if (p->number == phraseNumber)
            return p.get();
    return nullptr;
}

bool CConversation::Write(std::vector<BYTE>& file) {
    if (phrases.size() > 0xFFFF)
        return false;
    // A follow-up may stand later in the list: if phrase 1 leads to phrase 3, the 3 must be set
    // before phrase 1 is written.
    WORD n = 0;
    for (const auto& p : phrases)
        p->number = ++n;
    ByteWriter out(file);
    PutText(out, name, kConvNameChars);
    out.U16(static_cast<WORD>(phrases.size()));
    for (const auto& p : phrases)
        p->Write(file);
    return true;
}

bool CConversation::Read(ByteReader& cursor) {
    if (!GetText(cursor, name))
        return false;
    const WORD count = cursor.U16();
    if (cursor.Failed())
        return false;
    for (WORD i = 0; i < count; ++i) {
        auto phrase = std::make_unique<CPhrase>();
        // On failure the phrases read so far stay in the list.
        if (!phrase->Read(cursor))
            return false;
        phrases.push_back(std::move(phrase));
    }
    // Kept in 32 bits: a full count of 65535 gives 65536 here.
    nextPhraseNumber = std::uint32_t(count) + 1;
    // Resolved only now, since a number may name a phrase that came later in the bytes.
    for (const auto& p : phrases) {
        p->followUps.clear();
        for (const WORD number : p->followUpNumbers)
            if (CPhrase* followUp = FindPhrase(number))
                p->AddFollowUp(followUp);
    }
    return true;
}
