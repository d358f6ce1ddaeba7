/*
 * Compiles an AI script into an AiRuleSet by recursive descent with one token of put-back.
 * ParseFile loads and upper-cases a text, puts a tokenizer over it and runs ParseText, which hands
 * each statement to a parser that appends records to the rule set; an include re-enters ParseFile
 * with the outer file's state saved. References to rules and triggers not yet defined become
 * links, patched by LinkReferences once the top-level file and its includes are read. Parsers
 * return an error code upward, and ParseFile turns a script error into a thrown CFatalError
 * carrying the file name and message. The rule set must therefore go through Clear, parsing, group
 * closing, linking and watch-list building in that order.
 */
#include "game/ai/AiScriptCompiler.h"

#include "engine/core/FatalError.h"
#include "engine/core/StringUtil.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptSource.h"
#include "game/ai/AiScriptTokenizer.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/ClassNames.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Put only before a top-level script name that contains no slash of either kind.
const char kDefaultFolder[] = "data\\ai\\";
// The position in this table is the resource number stored in a condition. The names are in
// capitals because they are compared exactly with script text that has already been upper-cased.
const char* const kResourceNames[kAiResourceCount] = {"GOLD", "STONE", "FOOD", "WOOD"};
// Includes nested deeper than this are refused before the stack runs out.
constexpr int kMaxIncludeDepth = 64;
// A link keeps its name length in a WORD, so a longer name would be cut when stored and looked up
// wrongly.
constexpr DWORD kMaxLinkNameLength = 0xFFFF;

// Messages of script errors.
const char kStatementExpected[] = "Statement expected";
const char kUnrecognizedToken[] = "Unrecognized token";
const char kTooDeepGroups[] = "Too deeep group nesting";
const char kUnexpectedBrace[] = "Unexpected \"}\"";
const char kQuoteExpected[] = "Quote (\") expected";
const char kRuleExpected[] = "RULE expected";
const char kKeywordExpected[] = "Keyword expected";
const char kRuleNameUsed[] = "Rule name already used";
const char kIdentifierExpected[] = "Identifier expected";
const char kInvalidDifficulty[] = "Invalid difficulty";
const char kInvalidCivilization[] = "Invalid civilization";
const char kRecursedRule[] = "Recursed rule";
const char kNumberExpected[] = "Number expected";
const char kBadCondition[] = "Bad condition";
const char kUnexpectedKeyword[] = "Unexpected keyword";
const char kInvalidType[] = "Invalid type";
const char kUnresolvedRule[] = "Unresolved rule";
const char kUnresolvedTrigger[] = "Unresolved trigger";
// Faults the language leaves open, refused with a message of their own.
const char kRecursiveInclude[] = "Recursive include";
const char kTooDeepIncludes[] = "Too deep include nesting";
const char kTooManyTriggers[] = "Too many triggers";
const char kDuplicateWhen[] = "Duplicate WHEN";
const char kDuplicateTrigger[] = "Duplicate TRIGGER";
const char kDuplicateForget[] = "Duplicate FORGET";
const char kNameTooLong[] = "Name too long";

// Each word token is either a keyword or, with the value AIKW_NAME, a name. Names and keywords
// therefore exclude each other, while numbers and punctuation are neither.
bool IsKeyword(const TAiToken& t) {
    return t.kind == AITOK_WORD && t.value != AIKW_NAME;
}
bool IsName(const TAiToken& t) {
    return t.kind == AITOK_WORD && t.value == AIKW_NAME;
}

// Case-folded path with `/` as `\` and the `.` and `..` components resolved:
// two paths that name the same file compare equal.
std::string NormalisePath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // Ends one path component. For "data/ai/../x.ai" the parts grow to DATA, AI, then ".." takes
    // AI away and X.AI follows, giving "DATA\X.AI". A ".." with nothing before it is dropped, as
    // are empty components from doubled slashes.
    auto flush = [&]() {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // The last component has no separator after it, so it has to be flushed here or the file name
    // itself would be lost.
    flush();
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += '\\';
        out += p;
    }
    return out;
}

// The state of one compile: the rule set, the file being parsed, the error
// position and message, and the chain of files being included.
class CAiScriptCompiler {
public:
    CAiScriptCompiler(AiRuleSet& ruleSet, CAiScriptSource& source) : m_rs(ruleSet), m_source(source) {
        // A compile that does not start with a clear may add to a filled rule set, so the names
        // already there must be known before the first lookup.
        IndexNames();
    }

    // Reads one file, either as a whole script (topLevel) or as an addition to the current one.
    // Only the top-level call clears the rule set, closes open groups and resolves links. A script
    // error does not come back as a return value but leaves as a CFatalError; file errors and a
    // failure to enlarge the text buffer are returned.
    TError ParseFile(const std::string& name, bool topLevel);

private:
    // How a failed step is reported.
    enum EReport { kReportLine, kReportName, kReportPlain };

    // Only records the message and marks the error as a script error. The code travels back
    // through the parsers to ParseFile, which tests m_scriptError to decide between reporting and
    // plainly returning.
    TError Fail(const char* message) {
        m_message = message;
        m_scriptError = true;
        return ERR_INVALIDFORMAT;
    }
    // Marked as a script error too, so running out of room in a table is reported with the script
    // position but with an empty message.
    TError AllocFail() {
        m_message = "";
        m_scriptError = true;
        return ERR_ALLOCFAIL;
    }
    // Reads a token; a bad token is an error.
    TError Read() {
        const TAiToken& t = m_tok->Next();
        if (t.kind == AITOK_BAD)
            return Fail(kUnrecognizedToken);
        if (t.kind == AITOK_NUMBER && t.cut)
            WarnCutNumber(t);
        return nullptr;
    }
    // A number above the language's range is read as 32767: the compile log
    // says so once for each such number, with its file and line.
    void WarnCutNumber(const TAiToken& t) {
        if (m_warnedText == m_tok->GetText() && m_warnedStart == t.start)
            return; // the same token read again
        m_warnedText = m_tok->GetText();
        m_warnedStart = t.start;
        DWORD line = 1;
        for (DWORD i = 0; i < t.start; ++i)
            line += m_tok->GetText()[i] == '\n' ? 1 : 0;
        DebugLogPrintf("%s(%u): warning: the number %.*s is above 32767 and is read as 32767\n",
                       m_fileName.c_str(), unsigned(line), int(t.length), m_tok->GetText() + t.start);
    }
    const TAiToken& Tok() const { return m_tok->Current(); }
    std::string TokenText() const { return std::string(m_tok->GetText() + Tok().start, Tok().length); }
    // The current token as a name: a keyword or any other token is an error.
    TError ExpectName(std::string* name) {
        if (IsKeyword(Tok()))
            return Fail(kUnexpectedKeyword);
        if (!IsName(Tok()))
            return Fail(kIdentifierExpected);
        *name = TokenText();
        return nullptr;
    }

    // Name lookups go through ordered indexes kept beside the rule set's tables.
    void IndexNames();
    DWORD FindRule(const std::string& name) const {
        auto it = m_ruleIndex.find(name);
        return it == m_ruleIndex.end() ? kAiNone : it->second;
    }
    DWORD FindTrigger(const std::string& name) const {
        auto it = m_triggerIndex.find(name);
        return it == m_triggerIndex.end() ? kAiNone : it->second;
    }
    // Adds a rule name (empty for unnamed rules and groups); kAiNone when the
    // table cannot grow.
    DWORD AddRuleName(const std::string& name);
    DWORD AddTrigger(const std::string& name);

    TError ParseText();
    TError ParseInclude();
    TError OpenGroup();
    TError CloseGroup();
    TError ParseRule(bool critical);
    TError ParseWhen();
    TError ParseCondition(DWORD* index);
    // A condition without NOT, starting at the current token.
    TError ParsePlainCondition(DWORD* index);
    TError ParseClassOperand(TAiCondition* c);
    TError ParseHave();
    TError ParseTriggerList();
    TError ParseForgetList();
    TError ParseSay();
    TError ReadQuotedText(DWORD* offset);
    TError AddLink(const std::string& name, WORD patchKind, WORD table, DWORD index);
    TError LinkReferences();
    void CloseOpenGroups();
    // Throws in every case, so code after a call does not run and the saved file state need not be
    // restored first.
    [[noreturn]] void Report(EReport how);

    AiRuleSet& m_rs;
    CAiScriptSource& m_source;
    std::string m_fileName;
    // Points at a tokenizer in the stack frame of the ParseFile call now running; each call puts
    // the previous pointer back before it returns.
    CAiScriptTokenizer* m_tok = nullptr;
    const char* m_warnedText = nullptr;
    DWORD m_warnedStart = 0;
    const char* m_message = "";
    bool m_scriptError = false;
    std::string m_unresolvedName;
    std::vector<std::string> m_includeChain; // normalised paths, outermost first
    // These two maps must stay in step with the name tables. AddRuleName and AddTrigger add to
    // both, and a name put straight into the rule set would not be found here.
    std::map<std::string, DWORD> m_ruleIndex;
    std::map<std::string, DWORD> m_triggerIndex;

    // The rule being built.
    TAiRule m_rule{};
    // Index the rule being parsed will get. Its name is added at the start and its record only at
    // END, so the index is taken from the rule count beforehand.
    DWORD m_currentRule = 0;
    bool m_hasWhen = false;
    bool m_hasTrigger = false;
    bool m_hasForget = false;
};

TError CAiScriptCompiler::ParseFile(const std::string& name, bool topLevel) {
    std::string path = name;
    if (topLevel) {
        // Clearing the tables without the maps would leave names pointing at rules that no longer
        // exist.
        m_rs.Clear();
        m_ruleIndex.clear();
        m_triggerIndex.clear();
        if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos)
            path = kDefaultFolder + name;
    }

    CAiArray<char> text;
    TError error = m_source.ReadFile(path.c_str(), &text);
    if (error == ERR_FILE_FILENOTFOUND) {
        // Fatal unless a handler takes it; then the compile fails here.
        RaiseMissingFileError(path.c_str());
        return ERR_FILE_FILENOTFOUND;
    }
    if (error)
        return error;
    // An empty file is valid and adds nothing. At top level it leaves the rule set as Clear left
    // it, with no linking or watch lists needed.
    if (text.Count() == 0)
        return nullptr;
    const DWORD size = text.Count();
    if (!text.Resize(size + 1))
        return ERR_ALLOCFAIL;
    // The terminator lies beyond the size given to the tokenizer. Report relies on it to stop when
    // the faulty line is the last and has no line break.
    text[size] = 0;
    CAiScriptTokenizer::UpperCase(text.Data(), size);

    // An include runs inside the outer file's parse, so its name and tokenizer are kept here and
    // put back afterwards; the outer file then goes on right behind its INCLUDE statement.
    const std::string savedName = m_fileName;
    CAiScriptTokenizer* savedTokenizer = m_tok;
    CAiScriptTokenizer tokenizer(text.Data(), size);
    m_fileName = path;
    m_tok = &tokenizer;
    m_includeChain.push_back(NormalisePath(path));

    error = ParseText();
    // Must come before the state is put back: the message takes its file name, line and caret from
    // the file that holds the error. Since it throws, an including file does not report the same
    // error again.
    if (error && m_scriptError)
        Report(kReportLine);

    m_includeChain.pop_back();
    m_tok = savedTokenizer;
    m_fileName = savedName;
    // Included files stop here with their links open, so a rule in an include may name one that
    // the including file defines further on.
    if (error || !topLevel)
        return error;

    // Top level: close what is still open, resolve the forward references,
    // build the watch lists.
    m_fileName = path;
    m_tok = &tokenizer;
    CloseOpenGroups();
    // CloseOpenGroups returns nothing, so a failure inside it shows only in this flag.
    if (m_scriptError)
        Report(kReportPlain);
    tokenizer.ClearErrorPos();
    if (LinkReferences())
        Report(kReportName);
    // Group-open and group-close records count as rules here. A script with two ungrouped rules
    // may name at most two different triggers; a third is refused.
    if (m_rs.GetTriggerCount() > m_rs.GetRuleCount()) {
        Fail(kTooManyTriggers);
        Report(kReportPlain);
    }
    error = m_rs.BuildWatchLists();
    if (error) {
        AllocFail();
        Report(kReportPlain);
    }
    m_tok = savedTokenizer;
    m_fileName = savedName;
    return nullptr;
}

void CAiScriptCompiler::Report(EReport how) {
    // Three layouts share this first line: kReportLine adds the source line and a caret under the
    // error, kReportName adds the unresolved name, and kReportPlain adds nothing because no single
    // position is to blame.
    std::string report = m_fileName + ": " + m_message + "\r\n";
    if (how == kReportName) {
        report += m_unresolvedName;
    } else if (how == kReportLine && m_tok) {
        const char* text = m_tok->GetText();
        DWORD pos = m_tok->GetErrorPos();
        // Without a recorded error position the tokenizer's present position is used. The parsers
        // clear the recorded one when it would no longer describe the current step.
        if (pos == kAiNoPosition)
            pos = m_tok->GetPos();
        DWORD lineStart = pos;
        while (lineStart > 0 && text[lineStart - 1] != '\r' && text[lineStart - 1] != '\n')
            --lineStart;
        DWORD lineEnd = lineStart;
        while (text[lineEnd] && text[lineEnd] != '\r' && text[lineEnd] != '\n')
            ++lineEnd;
        report.append(text + lineStart, lineEnd - lineStart);
        report += "\r\n";
        // The caret goes under the column of the error. With the line starting at offset 40 and
        // the error at 46, six spaces come before it.
        report.append(pos - lineStart, ' ');
        report += '^';
    }
    DebugLogPrintf("%s\n", report.c_str());
    throw CFatalError(kErrorBadAiScript, report);
}

void CAiScriptCompiler::IndexNames() {
    m_ruleIndex.clear();
    m_triggerIndex.clear();
    const char* names = m_rs.GetRuleNameData();
    // The names lie one after another, each ended by a zero byte. For "A", "" and "BC" they start
    // at 0, 2 and 3 and get the indexes 0, 1 and 2; the empty one is not indexed but still uses up
    // a number, which keeps the later indexes right.
    for (DWORD i = 0, pos = 0; i < m_rs.GetRuleNameCount() && pos < m_rs.GetRuleNameBytes(); ++i) {
        const std::string name(names + pos);
        if (!name.empty())
            m_ruleIndex.emplace(name, i);
        pos += DWORD(name.size()) + 1;
    }
    names = m_rs.GetTriggerNameData();
    for (DWORD i = 0, pos = 0; i < m_rs.GetTriggerNameCount() && pos < m_rs.GetTriggerNameBytes(); ++i) {
        const std::string name(names + pos);
        m_triggerIndex.emplace(name, i);
        pos += DWORD(name.size()) + 1;
    }
}

DWORD CAiScriptCompiler::AddRuleName(const std::string& name) {
    const DWORD index = m_rs.AddRuleName(name.data(), DWORD(name.size()));
    // Unnamed rules and group records take a place in the table but cannot be looked up.
    if (index != kAiNone && !name.empty())
        m_ruleIndex.emplace(name, index);
    return index;
}

DWORD CAiScriptCompiler::AddTrigger(const std::string& name) {
    const DWORD index = m_rs.AddTriggerName(name.data(), DWORD(name.size()));
    if (index != kAiNone)
        m_triggerIndex.emplace(name, index);
    return index;
}

// ---- Top level ----

TError CAiScriptCompiler::ParseText() {
    // Each statement parser returns with its own last token current, so the Read at the top of the
    // loop always fetches the first token of the next statement.
    for (;;) {
        if (TError e = Read())
            return e;
        const TAiToken& t = Tok();
        if (t.kind == AITOK_END)
            return nullptr;
        TError e = nullptr;
        if (t.kind == AITOK_WORD && t.value == AIKW_RULE) {
            e = ParseRule(false);
        } else if (t.kind == AITOK_WORD && t.value == AIKW_CRITICAL) {
            if ((e = Read()))
                return e;
            if (!(Tok().kind == AITOK_WORD && Tok().value == AIKW_RULE))
                return Fail(kRuleExpected);
            e = ParseRule(true);
        } else if (t.kind == AITOK_WORD && t.value == AIKW_INCLUDE) {
            e = ParseInclude();
        } else if (t.kind == AITOK_PUNCT && t.value == '{') {
            e = OpenGroup();
        } else if (t.kind == AITOK_PUNCT && t.value == '}') {
            e = CloseGroup();
        } else {
            return Fail(kStatementExpected);
        }
        if (e)
            return e;
    }
}

TError CAiScriptCompiler::ParseInclude() {
    m_tok->ClearErrorPos();
    DWORD start = 0, length = 0;
    if (!m_tok->ReadQuoted(&start, &length))
        return Fail(kQuoteExpected);
    // The included file's path is relative to the including file's folder.
    std::string path;
    // For "data\ai\main.txt" the part up to and including the last slash is kept, so including
    // "sub\b.txt" opens "data\ai\sub\b.txt", and an include inside that file starts from
    // "data\ai\sub\".
    const std::size_t slash = m_fileName.find_last_of("\\/");
    if (slash != std::string::npos)
        path = m_fileName.substr(0, slash + 1);
    path.append(m_tok->GetText() + start, length);

    const std::string key = NormalisePath(path);
    // Only files still open are compared. The same file may be included twice in a row, while a
    // file that leads back to itself would never end.
    for (const std::string& open : m_includeChain)
        if (open == key)
            return Fail(kRecursiveInclude);
    // The chain also holds the starting file, so with a limit of 64 at most 63 includes can be
    // open beneath it.
    if (m_includeChain.size() >= std::size_t(kMaxIncludeDepth))
        return Fail(kTooDeepIncludes);
    // A script error inside the included file is reported there; other errors
    // end this file too.
    return ParseFile(path, false);
}

TError CAiScriptCompiler::OpenGroup() {
    const DWORD depth = m_rs.GetGroupDepth();
    if (depth >= DWORD(kAiMaxGroupDepth))
        return Fail(kTooDeepGroups);
    TAiRule open{};
    open.flags = AIRULE_GROUPOPEN;
    // Group records get an empty name because rule names and rule records share one index; leaving
    // it out would shift the names of all later rules.
    if (AddRuleName("") == kAiNone)
        return AllocFail();
    const DWORD index = m_rs.AddRule(open);
    if (index == kAiNone)
        return AllocFail();
    // Remembers which record opened this level, so that the matching brace can find it again.
    m_rs.SetGroupEntry(depth, index);
    m_rs.SetGroupDepth(depth + 1);
    return nullptr;
}

TError CAiScriptCompiler::CloseGroup() {
    const DWORD depth = m_rs.GetGroupDepth();
    if (depth == 0)
        return Fail(kUnexpectedBrace);
    const DWORD open = m_rs.GetGroupEntry(depth - 1);
    m_rs.SetGroupDepth(depth - 1);
    // If the open record is still the last one, nothing was added inside the group. Open at 3 with
    // a rule count of 4 is empty, for example.
    if (open + 1 == m_rs.GetRuleCount()) {
        // An empty group leaves nothing behind.
        m_rs.RemoveLastRule();
        return nullptr;
    }
    TAiRule close{};
    close.flags = AIRULE_GROUPCLOSE;
    if (AddRuleName("") == kAiNone)
        return AllocFail();
    const DWORD index = m_rs.AddRule(close);
    if (index == kAiNone)
        return AllocFail();
    // In a group-open record forgetStart holds the index of its close record instead of a list
    // position. An open record at 3 with rules 4 and 5 inside and the close at 6 gets the value 6.
    m_rs.GetRule(open).forgetStart = index;
    return nullptr;
}

// Groups still open at the end of the script are closed as a `}` would close
// them, so that every group-open record names its close record.
void CAiScriptCompiler::CloseOpenGroups() {
    while (m_rs.GetGroupDepth() > 0)
        if (CloseGroup())
            return;
}

// ---- Rules ----

TError CAiScriptCompiler::ParseRule(bool critical) {
    m_rule = TAiRule{};
    m_rule.flags = AIRULE_EXAMINE;
    m_currentRule = m_rs.GetRuleCount();
    m_hasWhen = m_hasTrigger = m_hasForget = false;

    if (TError e = Read())
        return e;
    if (Tok().kind != AITOK_WORD)
        return Fail(kIdentifierExpected);
    // The name is optional: a keyword straight after RULE begins the first clause of an unnamed
    // rule.
    if (IsName(Tok())) {
        const std::string name = TokenText();
        if (FindRule(name) != kAiNone)
            return Fail(kRuleNameUsed);
        // The name goes in before the clauses are read, which lets a condition that names its own
        // rule be recognised and a FORGET list name it without a link.
        if (AddRuleName(name) == kAiNone)
            return AllocFail();
        if (TError e = Read())
            return e;
        if (!IsKeyword(Tok()))
            return Fail(kKeywordExpected);
    } else if (AddRuleName("") == kAiNone) {
        return AllocFail();
    }

    for (;;) {
        TError e = nullptr;
        switch (Tok().value) {
        case AIKW_END: {
            // The record is added only now, when its clauses are complete. Nothing else adds a
            // rule in between, so it lands at m_currentRule.
            const DWORD index = m_rs.AddRule(m_rule);
            if (index == kAiNone)
                return AllocFail();
            if (critical)
                m_rs.GetRule(index).flags |= AIRULE_CRITICAL;
            return nullptr;
        }
        case AIKW_WHEN:
            e = ParseWhen();
            break;
        case AIKW_HAVE:
            e = ParseHave();
            break;
        case AIKW_TRIGGER:
            e = ParseTriggerList();
            break;
        case AIKW_FORGET:
            e = ParseForgetList();
            break;
        case AIKW_SAY:
            e = ParseSay();
            break;
        default:
            return Fail(kStatementExpected);
        }
        if (e)
            return e;
        if (!IsKeyword(Tok()))
            return Fail(kKeywordExpected);
    }
}

TError CAiScriptCompiler::ParseWhen() {
    // A second clause would restart the list while the count runs on.
    if (m_hasWhen)
        return Fail(kDuplicateWhen);
    m_hasWhen = true;
    // The rule refers to its conditions as a start and a count, so its entries must be adjacent in
    // the list. Conditions and links go into tables of their own and do not break the run.
    m_rule.condStart = m_rs.GetListLength();
    for (;;) {
        DWORD index = 0;
        if (TError e = ParseCondition(&index))
            return e;
        if (m_rs.AddListEntry(index) == kAiNone)
            return AllocFail();
        ++m_rule.condCount;
        // Whatever stands between two conditions separates them; the first
        // keyword ends the clause.
        if (TError e = Read())
            return e;
        // In "WHEN GOLD 100, WOOD 50 END" the comma is read here and skipped, and END finishes the
        // clause. Without the comma WOOD would be taken as the separator, and 50 would then fail
        // as a condition.
        if (IsKeyword(Tok()))
            return nullptr;
    }
}

TError CAiScriptCompiler::ReadQuotedText(DWORD* offset) {
    DWORD start = 0, length = 0;
    if (!m_tok->ReadQuoted(&start, &length))
        return Fail(kQuoteExpected);
    *offset = m_rs.AddText(m_tok->GetText() + start, length);
    if (*offset == kAiNone)
        return AllocFail();
    return nullptr;
}

TError CAiScriptCompiler::AddLink(const std::string& name, WORD patchKind, WORD table, DWORD index) {
    // Checked before anything is stored, so a refused name leaves no text behind.
    if (name.size() > kMaxLinkNameLength)
        return Fail(kNameTooLong);
    // Notes a place to be filled in later: patchKind tells whether index means a condition or a
    // list entry, and table tells which names to search.
    TAiLink link{};
    link.nameOffset = m_rs.AddText(name.data(), DWORD(name.size()));
    if (link.nameOffset == kAiNone)
        return AllocFail();
    link.nameLength = WORD(name.size());
    link.patchKind = patchKind;
    link.table = table;
    link.index = index;
    if (m_rs.AddLink(link) == kAiNone)
        return AllocFail();
    return nullptr;
}

// Reads the operand of a units or class condition: an optional count (1 when
// absent; the token is then left for the caller).
TError CAiScriptCompiler::ParseClassOperand(TAiCondition* c) {
    if (TError e = Read())
        return e;
    if (Tok().kind == AITOK_NUMBER) {
        c->value = Tok().value;
    } else {
        c->value = 1;
        // In "PEON, GOLD 5" the comma read here is not a count. It is put back so that ParseWhen
        // finds it as its separator.
        m_tok->PutBack();
    }
    return nullptr;
}

TError CAiScriptCompiler::ParseCondition(DWORD* index) {
    // NOT may be repeated: the prefixes are counted rather than recursed into,
    // so that a long chain cannot exhaust the stack. Each NOT record follows
    // the condition it negates.
    DWORD nots = 0;
    for (;;) {
        if (TError e = Read())
            return e;
        if (!(Tok().kind == AITOK_WORD && Tok().value == AIKW_NOT))
            break;
        ++nots;
    }
    if (TError e = ParsePlainCondition(index))
        return e;
    // For NOT NOT GOLD 5 the GOLD record might be number 7; the first NOT becomes 8 with argument
    // 7, the second 9 with argument 8, and 9 is returned as the whole condition.
    for (; nots > 0; --nots) {
        TAiCondition c{};
        c.type = AICOND_NOT;
        c.argument = *index;
        *index = m_rs.AddCondition(c);
        if (*index == kAiNone)
            return AllocFail();
    }
    return nullptr;
}

TError CAiScriptCompiler::ParsePlainCondition(DWORD* index) {
    if (Tok().kind != AITOK_WORD)
        return Fail(kIdentifierExpected);

    TAiCondition c{};
    std::string linkName;
    WORD linkTable = 0;
    const DWORD keyword = Tok().value;

    switch (keyword) {
    case AIKW_NAME: {
        const std::string name = TokenText();
        DWORD resource = kAiNone;
        // Resource names are tried before class names, so a class with the same name could not be
        // reached in a condition.
        for (DWORD r = 0; r < DWORD(kAiResourceCount); ++r)
            if (name == kResourceNames[r])
                resource = r;
        if (name == "UNITS") {
            c.type = AICOND_CLASS;
            c.argument = 0;
            if (TError e = ParseClassOperand(&c))
                return e;
        } else if (resource != kAiNone) {
            c.type = AICOND_RESOURCE;
            c.argument = resource;
            if (TError e = Read())
                return e;
            // A resource needs a plain amount. Class conditions have an optional count and also
            // keep the percent bit when it is set.
            if (Tok().kind != AITOK_NUMBER || (Tok().value & kAiPercentBit))
                return Fail(kNumberExpected);
            c.value = Tok().value;
        } else {
            const int classId = FindAiClassName(name.data(), unsigned(name.size()));
            if (classId < 0)
                return Fail(kBadCondition);
            c.type = AICOND_CLASS;
            c.argument = DWORD(classId);
            if (TError e = ParseClassOperand(&c))
                return e;
        }
        break;
    }
    case AIKW_RULE:
    case AIKW_TRIGGER: {
        c.type = keyword == AIKW_RULE ? AICOND_RULE : AICOND_TRIGGER;
        if (TError e = Read())
            return e;
        std::string name;
        if (TError e = ExpectName(&name))
            return e;
        DWORD found;
        if (keyword == AIKW_RULE) {
            found = FindRule(name);
            // A rule may not test itself. Longer circles, where two rules test each other, are not
            // looked for at this point.
            if (found == m_currentRule)
                return Fail(kRecursedRule);
            linkTable = AILINK_RULENAMES;
        } else {
            found = FindTrigger(name);
            linkTable = AILINK_TRIGGERNAMES;
        }
        // An unknown name is not yet an error, as it may be defined further down. The argument
        // stays 0 until the link pass puts the real index in; only a TRIGGER list creates
        // triggers, so testing one that no rule sets fails there.
        if (found == kAiNone)
            linkName = name;
        else
            c.argument = found;
        break;
    }
    case AIKW_TIME:
    case AIKW_RANDOM:
        c.type = keyword == AIKW_TIME ? AICOND_TIME : AICOND_RANDOM;
        if (TError e = Read())
            return e;
        if (Tok().kind != AITOK_NUMBER)
            return Fail(kNumberExpected);
        // RANDOM drops the percent bit, so a number means the same with or without it; TIME stores
        // the value as read.
        c.argument = keyword == AIKW_RANDOM ? (Tok().value & ~kAiPercentBit) : Tok().value;
        break;
    case AIKW_EXTERN:
        c.type = AICOND_EXTERN;
        if (TError e = ReadQuotedText(&c.argument))
            return e;
        break;
    case AIKW_CIV:
        c.type = AICOND_CIV;
        if (TError e = Read())
            return e;
        if (Tok().kind != AITOK_WORD || Tok().value < AIKW_EUROPEAN || Tok().value > AIKW_ASIAN)
            return Fail(kInvalidCivilization);
        // Relies on the civilization keywords being consecutive. They are numbered from 1, so
        // EUROPEAN gives 1.
        c.argument = Tok().value - AIKW_EUROPEAN + 1;
        break;
    case AIKW_DIFFICULTY:
        c.type = AICOND_DIFFICULTY;
        if (TError e = Read())
            return e;
        if (Tok().kind != AITOK_WORD || Tok().value < AIKW_EASY || Tok().value > AIKW_HARD)
            return Fail(kInvalidDifficulty);
        // Unlike civilizations, difficulties are numbered from 0, so EASY gives 0. The keywords
        // from EASY to HARD must stay consecutive.
        c.argument = Tok().value - AIKW_EASY;
        break;
    case AIKW_ENEMY:
    case AIKW_ALLY: {
        c.type = keyword == AIKW_ENEMY ? AICOND_ENEMY : AICOND_ALLY;
        if (TError e = Read())
            return e;
        std::string name;
        if (TError e = ExpectName(&name))
            return e;
        if (name == "UNITS") {
            c.argument = 0;
        } else {
            const int classId = FindAiClassName(name.data(), unsigned(name.size()));
            if (classId < 0)
                return Fail(kBadCondition);
            c.argument = DWORD(classId);
        }
        if (TError e = ParseClassOperand(&c))
            return e;
        break;
    }
    default:
        return Fail(kBadCondition);
    }

    *index = m_rs.AddCondition(c);
    if (*index == kAiNone)
        return AllocFail();
    // The link needs the index of the condition it will patch, so the record has to be added
    // first.
    if (!linkName.empty())
        return AddLink(linkName, AILINK_CONDITION, linkTable, *index);
    return nullptr;
}

TError CAiScriptCompiler::ParseHave() {
    if (TError e = Read())
        return e;
    DWORD count = 1;
    if (Tok().kind == AITOK_NUMBER) {
        count = Tok().value;
        if (TError e = Read())
            return e;
    }
    std::string name;
    if (TError e = ExpectName(&name))
        return e;
    const int classId = FindAiClassName(name.data(), unsigned(name.size()));
    // Besides an unknown name (-1) this refuses class 0, the number that conditions use for UNITS.
    if (classId <= 0)
        return Fail(kInvalidType);
    m_rule.haveCount = WORD(count);
    m_rule.haveClass = WORD(classId);
    return Read();
}

TError CAiScriptCompiler::ParseTriggerList() {
    if (m_hasTrigger)
        return Fail(kDuplicateTrigger);
    m_hasTrigger = true;
    m_rule.triggerStart = m_rs.GetListLength();
    for (;;) {
        if (TError e = Read())
            return e;
        std::string name;
        if (TError e = ExpectName(&name))
            return e;
        DWORD index = FindTrigger(name);
        if (index == kAiNone) {
            // The limit applies only to new names; a trigger already known can be listed again
            // when the table is full.
            if (m_rs.GetTriggerCount() >= DWORD(kAiMaxTriggers))
                return Fail(kTooManyTriggers);
            index = AddTrigger(name);
            if (index == kAiNone)
                return AllocFail();
        }
        if (m_rs.AddListEntry(index) == kAiNone)
            return AllocFail();
        ++m_rule.triggerCount;
        if (TError e = Read())
            return e;
        if (!(Tok().kind == AITOK_PUNCT && Tok().value == ','))
            return nullptr;
    }
}

TError CAiScriptCompiler::ParseForgetList() {
    if (m_hasForget)
        return Fail(kDuplicateForget);
    m_hasForget = true;
    m_rule.forgetStart = m_rs.GetListLength();
    for (;;) {
        if (TError e = Read())
            return e;
        DWORD index = 0;
        std::string forward;
        if (Tok().kind == AITOK_WORD && Tok().value == AIKW_THIS) {
            // THIS needs no name, so an unnamed rule can forget itself as well.
            index = m_currentRule;
        } else if (IsKeyword(Tok())) {
            return Fail(kUnexpectedKeyword);
        } else if (!IsName(Tok())) {
            return Fail(kIdentifierExpected);
        } else {
            const std::string name = TokenText();
            index = FindRule(name);
            if (index == kAiNone) {
                forward = name;
                index = 0; // placeholder until the link pass
            }
        }
        const DWORD entry = m_rs.AddListEntry(index);
        if (entry == kAiNone)
            return AllocFail();
        // The link patches the list entry itself, so it carries the entry's position in the list
        // and not the rule's index.
        if (!forward.empty())
            if (TError e = AddLink(forward, AILINK_LISTENTRY, AILINK_RULENAMES, entry))
                return e;
        ++m_rule.forgetCount;
        if (TError e = Read())
            return e;
        if (!(Tok().kind == AITOK_PUNCT && Tok().value == ','))
            return nullptr;
    }
}

TError CAiScriptCompiler::ParseSay() {
    DWORD offset = 0;
    if (TError e = ReadQuotedText(&offset))
        return e;
    // Stored one higher than the text offset: a fresh rule has 0 here, and a text at offset 0
    // becomes 1 and stays distinct from it.
    m_rule.say = offset + 1;
    return Read();
}

// ---- Link pass ----

TError CAiScriptCompiler::LinkReferences() {
    m_rs.SetGroupDepth(0);
    TError last = nullptr;
    // Goes on after a failure, so the report names the last unresolved reference: with A and then
    // B missing, B is shown.
    for (DWORD i = 0; i < m_rs.GetLinkCount(); ++i) {
        const TAiLink link = m_rs.GetLink(i);
        const char* name = m_rs.GetText(link.nameOffset);
        const bool rule = link.table == AILINK_RULENAMES;
        const std::string key(name, link.nameLength);
        const DWORD found = rule ? FindRule(key) : FindTrigger(key);
        if (found == kAiNone) {
            m_message = rule ? kUnresolvedRule : kUnresolvedTrigger;
            m_unresolvedName.assign(name, link.nameLength);
            m_scriptError = true;
            last = ERR_INVALIDFORMAT;
            continue;
        }
        // The same found index goes either into a condition's argument or over the placeholder in
        // a FORGET list.
        if (link.patchKind == AILINK_CONDITION)
            m_rs.GetCondition(link.index).argument = found;
        else
            m_rs.GetListEntry(link.index) = found;
    }
    return last;
}

} // namespace

int FindAiClassName(const char* name, unsigned length) {
    if (!name || length == 0 || length > unsigned(kClassNameSize))
        return -1;
    // The whole table is searched for the exact name before the plural is tried, so a class whose
    // own name ends in S wins over another's plural.
    for (int pass = 0; pass < 2; ++pass) {
        unsigned n = length;
        if (pass == 1) {
            // The plural: "peons" finds "peon".
            if (n < 2 || (name[n - 1] != 'S' && name[n - 1] != 's'))
                return -1;
            --n;
        }
        for (int id = 0; id < kClassSlots; ++id) {
            const char* className = GetClass(WORD(id));
            // The first empty name ends the table; classes behind a gap would not be found.
            if (!className[0])
                break;
            // The lengths are compared as well, because comparing n characters alone would let
            // "PEON" match a longer class name that begins with it.
            if (std::strlen(className) == n && StrCompareNoCaseN(className, name, n) == 0)
                return id;
        }
    }
    return -1;
}

TError ParseScriptFile(AiRuleSet* ruleSet, const char* name, bool topLevel) {
    // A null argument is an ordinary error return. A script error leaves this function as the
    // CFatalError thrown by Report, so callers must be ready for both.
    if (!ruleSet || !name)
        return ERR_BADPARAMS;
    CAiScriptCompiler compiler(*ruleSet, GetAiScriptSource());
    return compiler.ParseFile(name, topLevel);
}
