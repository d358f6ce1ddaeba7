// The map's conversations: named sets of phrases that scenario actions start
// by name. A phrase has a name, a text, two short texts, an icon and a sound
// of the map, an optional tie to a placed object, a check mark (at most 8 per
// conversation) and up to six follow-up phrases of the same conversation.
//
// A conversation's bytes in the map's "conv" section: its name, the phrase
// count (u16), then per phrase its number (u16, its 1-based position),
// object number (u16), check mark (u8), name, two short texts, icon, sound,
// text (zero-terminated texts), the follow-up count (u16) and the number of
// each follow-up.
#pragma once

#include "compat/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class ByteReader;

// The most characters of each text a phrase keeps in the file.
constexpr std::size_t kConvNameChars = 32;
constexpr std::size_t kPhraseNameChars = 31;
constexpr std::size_t kPhraseGeneralChars = 127;
constexpr std::size_t kPhraseMediaChars = 63;
constexpr std::size_t kPhraseTextChars = 1000;
constexpr std::size_t kMaxFollowUps = 6;
constexpr int kMaxCheckedPhrases = 8;

class CPhrase {
public:
    CPhrase() = default;
    explicit CPhrase(std::string phraseName) : name(std::move(phraseName)) {}

    // Appends a follow-up; 0 when there are 6 already or it is one already.
    int AddFollowUp(CPhrase* phrase);
    int HasFollowUp(const CPhrase* phrase) const;
    // 0 when the phrase is not a follow-up.
    int RemoveFollowUp(const CPhrase* phrase);
    // Writes the phrase with its current number and its follow-ups' numbers.
    void Write(std::vector<BYTE>& file) const;
    // Reads a phrase; the follow-ups are kept as numbers until the
    // conversation resolves them. False when the bytes end first.
    bool Read(ByteReader& cursor);
    // Empties the icon (sound) when it names the path, whatever its case.
    void ClearIconIfEqual(const char* path);
    void ClearSoundIfEqual(const char* path);

    std::string name;
    std::string text;
    std::string generalText1;
    std::string generalText2;
    std::string sound;
    std::string icon;
    WORD objectNumber = 0;
    BYTE checkMark = 0;
    std::vector<CPhrase*> followUps; // not owned; phrases of the same conversation
    WORD number = 0;
    std::vector<WORD> followUpNumbers;
};

class CConversation {
public:
    CConversation() = default;
    explicit CConversation(std::string conversationName) : name(std::move(conversationName)) {}
    CConversation(const CConversation&) = delete;
    CConversation& operator=(const CConversation&) = delete;

    // Takes the phrase; 0 when it is in the list already.
    int AddPhrase(CPhrase* phrase);
    // Takes the phrase out of the list and out of every follow-up list and
    // gives it back to the caller, who deletes it; null (0) when it is not in
    // the list.
    std::unique_ptr<CPhrase> RemovePhrase(CPhrase* phrase);
    int HasPhraseNamed(const std::string& phraseName) const;
    int CountCheckedPhrases() const;
    void ClearObjectNumber(WORD objectNumber);
    void ClearIcon(const char* path);
    void ClearSound(const char* path);
    // The first phrase of that number, else null.
    CPhrase* FindPhrase(WORD phraseNumber) const;
    std::size_t GetPhraseCount() const { return phrases.size(); }
    CPhrase* GetPhrase(std::size_t index) const {
        return index < phrases.size() ? phrases[index].get() : nullptr;
    }

    // Numbers the phrases 1, 2, 3 ... and appends the conversation's bytes.
    // False (nothing appended) when it has more than 65535 phrases.
    bool Write(std::vector<BYTE>& file);
    // Reads a conversation from the cursor into this empty one and resolves
    // the follow-ups (unknown numbers and those past six or repeated are
    // dropped). False when the bytes end before it does.
    bool Read(ByteReader& cursor);

    std::string name;
    std::vector<std::unique_ptr<CPhrase>> phrases;
    std::uint32_t nextPhraseNumber = 1;
};
