/*
 * Checks how script text is split into tokens: their kinds, values, byte offsets, error positions
 * and quoted texts. Tokens upper-cases a text in place and then calls Next until an end or bad
 * token, so several tests just compare a plain list. Tests of PutBack, ReadQuoted or texts with an
 * explicit length drive a tokenizer directly and skip the upper-casing, so the keyword they check
 * is written in capitals.
 */
#include "game/ai/AiScriptTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Tok {
    int kind;
    DWORD value;
    DWORD start;
};

// Takes the text by value because UpperCase writes into it. The list is never empty and its last
// entry is the end or bad token, so callers may read entry 0 unchecked.
std::vector<Tok> Tokens(std::string text) {
    CAiScriptTokenizer::UpperCase(text.data(), DWORD(text.size()));
    CAiScriptTokenizer tokenizer(text.c_str());
    std::vector<Tok> out;
    for (;;) {
        const TAiToken& t = tokenizer.Next();
        out.push_back({t.kind, t.value, t.start});
        if (t.kind == AITOK_END || t.kind == AITOK_BAD)
            return out;
    }
}

TEST(AiScriptTokenizerTest, KindsValuesAndPositions) {
    // Comments and blanks vanish; words are matched after upper-casing.
    const auto toks = Tokens("rule Build_2 ; a comment { }\r\n\twhen peons 12, gold 40% }");
    // Offsets count bytes from the start of the whole text, comment and line break included: the
    // comment fills 13 to 27, CR, LF and tab follow, so "when" starts at 31. A percent sign sets
    // bit 0x8000 on the number and yields no token of its own.
    const std::vector<Tok> want = {
        {AITOK_WORD, AIKW_RULE, 0},  {AITOK_WORD, AIKW_NAME, 5},      {AITOK_WORD, AIKW_WHEN, 31},
        {AITOK_WORD, AIKW_NAME, 36}, {AITOK_NUMBER, 12, 42},          {AITOK_PUNCT, ',', 44},
        {AITOK_WORD, AIKW_NAME, 46}, {AITOK_NUMBER, 0x8000 | 40, 51}, {AITOK_PUNCT, '}', 55},
        {AITOK_END, 0, 56},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(toks.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(toks[i].kind, want[i].kind) << i;
        EXPECT_EQ(toks[i].value, want[i].value) << i;
        EXPECT_EQ(toks[i].start, want[i].start) << i;
    }
}

TEST(AiScriptTokenizerTest, KeywordOrderIsFixed) {
    const char* const words[] = {"RULE", "CRITICAL", "WHEN",     "HAVE",    "TRIGGER", "FORGET",
                                 "THIS", "END",      "TIME",     "RANDOM",  "EXTERN",  "INCLUDE",
                                 "NOT",  "CIV",      "EUROPEAN", "ARABIAN", "ASIAN",   "DIFFICULTY",
                                 "EASY", "NORMAL",   "HARD",     "SAY",     "ENEMY",   "ALLY"};
    // Keyword values run from 1 in the order of the list, so RULE is 1 and ALLY is 24.
    for (DWORD i = 0; i < 24; ++i) {
        const auto toks = Tokens(words[i]);
        EXPECT_EQ(toks[0].value, i + 1) << words[i];
    }
    // Whole words only.
    EXPECT_EQ(Tokens("RULES")[0].value, AIKW_NAME);
    EXPECT_EQ(Tokens("_END")[0].value, AIKW_NAME);
}

// Values stop at 32767, which keeps bit 0x8000 free for the percent mark: "70000%" gives 0xFFFF.
TEST(AiScriptTokenizerTest, NumbersSaturate) {
    EXPECT_EQ(Tokens("32767")[0].value, 32767u);
    EXPECT_EQ(Tokens("32768")[0].value, 32767u);
    EXPECT_EQ(Tokens("99999999999999999999999")[0].value, 32767u);
    EXPECT_EQ(Tokens("70000%")[0].value, 0x8000u | 32767u);
    // A letter right behind digits starts a new token.
    const auto toks = Tokens("12ab");
    EXPECT_EQ(toks[0].value, 12u);
    EXPECT_EQ(toks[1].kind, AITOK_WORD);
}

TEST(AiScriptTokenizerTest, BadTokenAndErrorPosition) {
    std::string text = "RULE x #";
    CAiScriptTokenizer tokenizer(text.c_str());
    tokenizer.Next();
    tokenizer.Next();
    EXPECT_EQ(tokenizer.Next().kind, AITOK_BAD);
    EXPECT_EQ(tokenizer.GetErrorPos(), 7u);
    // A token put back comes again and moves the error position back to it.
    CAiScriptTokenizer again(text.c_str());
    again.Next();
    // A copy, so later calls of Next cannot change the start compared below.
    const TAiToken name = again.Next();
    again.PutBack();
    EXPECT_EQ(again.Next().start, name.start);
    EXPECT_EQ(again.GetErrorPos(), name.start);
}

TEST(AiScriptTokenizerTest, ZeroBytesDoNotEndTheText) {
    // The length of 20 is given because a plain C string would end at the first zero; the second
    // zero, outside the comment, is at offset 18.
    const std::string text("RULE ; a\0comment\nA\0B", 20);
    CAiScriptTokenizer tokenizer(text.c_str(), DWORD(text.size()));
    EXPECT_EQ(tokenizer.Next().value, AIKW_RULE);
    EXPECT_EQ(tokenizer.Next().kind, AITOK_WORD); // the zero inside the comment is skipped
    EXPECT_EQ(tokenizer.Next().kind, AITOK_BAD);
    EXPECT_EQ(tokenizer.GetErrorPos(), 18u);
    const std::string quoted("\"a\0b\"", 5);
    CAiScriptTokenizer quote(quoted.c_str(), DWORD(quoted.size()));
    DWORD start = 0, length = 0;
    EXPECT_FALSE(quote.ReadQuoted(&start, &length));
}

TEST(AiScriptTokenizerTest, QuotedTexts) {
    struct Case {
        const char* text;
        bool ok;
        const char* inner;
    };
    const Case cases[] = {
        {"  \"hello world\" x", true, "hello world"},
        {" ; comment\n \"\"", true, ""},
        {"\"open", false, nullptr},
        {"\"two\nlines\"", false, nullptr},
        {"word", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        CAiScriptTokenizer tokenizer(c.text);
        DWORD start = 0, length = 0;
        EXPECT_EQ(tokenizer.ReadQuoted(&start, &length), c.ok) << c.text;
        // Failing cases have no inner text to compare. The start is that of the text inside the
        // quotes: 3 with length 11 in the first case.
        if (c.ok) {
            EXPECT_EQ(std::string(c.text + start, length), c.inner);
        }
    }
}

TEST(AiScriptTokenizerTest, UpperCaseTouchesOnlyLetters) {
    std::string text = "az_AZ09\xe9\"say\"";
    CAiScriptTokenizer::UpperCase(text.data(), DWORD(text.size()));
    EXPECT_EQ(text, "AZ_AZ09\xe9\"SAY\"");
}

} // namespace
