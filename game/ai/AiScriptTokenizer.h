// The tokenizer of the AI script language. It works on the upper-cased text of
// one script and yields one token at a time: punctuation, numbers, words
// (keywords or names), the end of the text, or a bad token. Quoted texts are not
// tokens: the statements that take one read it with ReadQuoted.
#pragma once

#include "compat/WinTypes.h"

// Token kinds.
enum : int {
    AITOK_BAD = 0,
    AITOK_PUNCT = 1,  // value: ',', '{' or '}'
    AITOK_NUMBER = 2, // value: 0 to 32767, bit 15 when a percent sign follows
    AITOK_WORD = 3,   // value: 0 for a name, else the keyword's number
    AITOK_END = 4,
};

// Keyword numbers. The order is fixed: civilisation and difficulty values are
// derived from it.
enum : DWORD {
    AIKW_NAME = 0,
    AIKW_RULE = 1,
    AIKW_CRITICAL,
    AIKW_WHEN,
    AIKW_HAVE,
    AIKW_TRIGGER,
    AIKW_FORGET,
    AIKW_THIS,
    AIKW_END,
    AIKW_TIME,
    AIKW_RANDOM,
    AIKW_EXTERN,
    AIKW_INCLUDE,
    AIKW_NOT,
    AIKW_CIV,
    AIKW_EUROPEAN,
    AIKW_ARABIAN,
    AIKW_ASIAN,
    AIKW_DIFFICULTY,
    AIKW_EASY,
    AIKW_NORMAL,
    AIKW_HARD,
    AIKW_SAY,
    AIKW_ENEMY,
    AIKW_ALLY,
    AIKW_COUNT = AIKW_ALLY,
};

constexpr DWORD kAiNoPosition = 0xFFFFFFFF;

struct TAiToken {
    int kind = AITOK_END;
    DWORD value = 0;
    DWORD start = 0;  // offset of the first character in the text
    DWORD length = 0; // characters of a word or number
    bool cut = false; // a number above 32767, read as 32767
};

class CAiScriptTokenizer {
public:
    // `text` is zero-terminated and stays owned by the caller.
    explicit CAiScriptTokenizer(const char* text);
    // `length` characters, with a zero behind them. A zero byte before the end
    // is no character of the language: it gives a bad token (in a quoted text,
    // an unclosed quote) instead of ending the text early.
    CAiScriptTokenizer(const char* text, DWORD length);

    // Reads the next token, or the one put back. Its start becomes the error
    // position.
    const TAiToken& Next();
    // The next call of Next gives the current token again.
    void PutBack() { m_putBack = true; }
    const TAiToken& Current() const { return m_token; }

    // Reads a quoted text after blanks and comments. On success `start` and
    // `length` give the text between the quotes; false when the next character
    // is no double quote or the text is not closed on its line.
    bool ReadQuoted(DWORD* start, DWORD* length);

    const char* GetText() const { return m_text; }
    DWORD GetPos() const { return m_pos; }
    DWORD GetErrorPos() const { return m_errorPos; }
    void ClearErrorPos() { m_errorPos = kAiNoPosition; }

    // The keyword number of a word, 0 for a name.
    static DWORD FindKeyword(const char* word, DWORD length);
    static const char* KeywordName(DWORD keyword);
    // Converts the letters a to z to upper case, nothing else.
    static void UpperCase(char* text, DWORD length);

private:
    void SkipBlanks();

    const char* m_text;
    DWORD m_length;
    DWORD m_pos = 0;
    DWORD m_errorPos = kAiNoPosition;
    TAiToken m_token;
    bool m_putBack = false;
};
