/*
 * Cuts the text of one script into tokens on demand, moving a single cursor over a buffer it does
 * not own. Next skips blanks and comments and picks the token kind by the first character; after
 * PutBack it repeats the current token without moving the cursor. Keywords are compared byte for
 * byte, so the text has to be upper-cased beforehand.
 */
#include "game/ai/AiScriptTokenizer.h"

#include <cstring>

namespace {

// The order must match the AIKW_ numbers: FindKeyword returns the index plus 1, so "RULE" at index
// 0 gives AIKW_RULE, which is 1.
const char* const kKeywords[AIKW_COUNT] = {
    "RULE",  "CRITICAL",   "WHEN",   "HAVE",    "TRIGGER", "FORGET", "THIS",     "END",
    "TIME",  "RANDOM",     "EXTERN", "INCLUDE", "NOT",     "CIV",    "EUROPEAN", "ARABIAN",
    "ASIAN", "DIFFICULTY", "EASY",   "NORMAL",  "HARD",    "SAY",    "ENEMY",    "ALLY",
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CAiScriptTokenizer::CAiScriptTokenizer(const char* text) : m_text(text), m_length(DWORD(std::strlen(text))) {}

CAiScriptTokenizer::CAiScriptTokenizer(const char* text, DWORD length) : m_text(text), m_length(length) {}

void CAiScriptTokenizer::UpperCase(char* text, DWORD length) {
    for (DWORD i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
}

DWORD CAiScriptTokenizer::FindKeyword(const char* word, DWORD length) {
    for (DWORD k = 0; k < DWORD(AIKW_COUNT); ++k) {
        if (std::strlen(kKeywords[k]) == length && std::memcmp(kKeywords[k], word, length) == 0)
            return k + 1;
    }
    return AIKW_NAME;
}

const char* CAiScriptTokenizer::KeywordName(DWORD keyword) {
    return keyword >= 1 && keyword <= DWORD(AIKW_COUNT) ? kKeywords[keyword - 1] : "";
}

void CAiScriptTokenizer::SkipBlanks() {
    for (;;) {
        // At the end of the text this reads the closing zero, which is neither a blank nor a
        // semicolon, so the loop stops there.
        char c = m_text[m_pos];
        if (IsBlank(c)) {
            ++m_pos;
        } else if (c == ';') {
            while (m_pos < m_length && m_text[m_pos] != '\r' && m_text[m_pos] != '\n')
                ++m_pos;
        } else {
            return;
        }
    }
}

const TAiToken& CAiScriptTokenizer::Next() {
    if (m_putBack) {
        m_putBack = false;
        // Set again because ClearErrorPos may have wiped it since the token was first read.
        m_errorPos = m_token.start;
        return m_token;
    }
    SkipBlanks();
    m_errorPos = m_pos;
    m_token = TAiToken{};
    m_token.start = m_pos;
    const char c = m_text[m_pos];
    // The end is judged by the length, not by a zero byte, so a zero inside the text falls through
    // to the bad token.
    if (m_pos >= m_length) {
        m_token.kind = AITOK_END;
    } else if (c == ',' || c == '{' || c == '}') {
        m_token.kind = AITOK_PUNCT;
        m_token.value = DWORD(c);
        m_token.length = 1;
        ++m_pos;
    } else if (IsDigit(c)) {
        // Summed with a ceiling: a long digit string cannot overflow.
        DWORD value = 0;
        while (IsDigit(m_text[m_pos])) {
            value = value * 10 + DWORD(m_text[m_pos] - '0');
            // Held at 32768 after each digit, so the next step reaches 327689 at most. "40000"
            // ends as 32767 with `cut` set.
            if (value > 32767)
                value = 32767 + 1;
            ++m_pos;
        }
        if (value > 32767) {
            value = 32767;
            m_token.cut = true;
        }
        if (m_text[m_pos] == '%') {
            // The ceiling of 32767 keeps bit 15 free for this mark: "50%" gives 0x8032.
            value |= 0x8000;
            ++m_pos;
        }
        m_token.kind = AITOK_NUMBER;
        m_token.value = value;
        m_token.length = m_pos - m_token.start;
    } else if (c == '_' || IsLetter(c)) {
        while (m_text[m_pos] == '_' || IsLetter(m_text[m_pos]) || IsDigit(m_text[m_pos]))
            ++m_pos;
        m_token.kind = AITOK_WORD;
        m_token.length = m_pos - m_token.start;
        m_token.value = FindKeyword(m_text + m_token.start, m_token.length);
    } else {
        // The cursor stays on the bad character. A double quote ends up here too, and ReadQuoted
        // can still read the text from it.
        m_token.kind = AITOK_BAD;
    }
    return m_token;
}

// Starts at the cursor, which already lies behind a token that was put back. The outputs are
// written only on success.
bool CAiScriptTokenizer::ReadQuoted(DWORD* start, DWORD* length) {
    SkipBlanks();
    if (m_text[m_pos] != '"')
        return false;
    ++m_pos;
    const DWORD first = m_pos;
    while (m_pos < m_length && m_text[m_pos] && m_text[m_pos] != '"' && m_text[m_pos] != '\r' &&
           m_text[m_pos] != '\n')
        ++m_pos;
    if (m_text[m_pos] != '"')
        return false;
    *start = first;
    *length = m_pos - first;
    ++m_pos;
    return true;
}
