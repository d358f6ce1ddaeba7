// The seam census of the game program. The seams of game/ are found in the
// sources by what they are, not by what their functions are called: the
// interfaces (classes of virtual operations with default bodies), the tables
// of hooks and the setters of hooks (see "The seams" below). The program is
// started as main starts it (headless, a saved game on its command line)
// and, while the game runs, each seam is read: an interface's installed
// object slot by slot from its table of operations, a table's or setter's
// functions through the functions that answer them. An operation that the
// installed object answers with the seam class's own body, where that body
// does nothing but answer a constant or an argument, is at its do-nothing
// default; an installed object of a class that the tests define is a
// stand-in; a hook that is null, or still what its module held before the
// program started, was never installed. Each is a finding; the few that are
// left so in this program are listed below, each with its reason.
#include "game/ai/AiSessionServices.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/ai/AiStatistics.h"
#include "game/buildings/Tavern.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/MapCells.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/video/DdvDecoder.h"
#include "game/session/ClientSync.h"
#include "game/session/CrashHandler.h"
#include "game/session/InputScript.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptNodes.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "game/session/GameFlowServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ProgramServices.h"
#include "game/session/StartScreenServices.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Peon.h"
#include "game/net/NetSession.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- What the sources declare ----
//
// The sources are read with a small tokenizer and a scan of declarations
// (no regular expressions: the census reads every file of game/ and must
// stay quick under the sanitizers).

std::string ReadText(const fs::path& path) {
    std::string text;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return text;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return text;
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    return text;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsWord(std::string_view token) {
    return !token.empty() && IsWordChar(token[0]);
}

// The text with its comments, preprocessor lines and the insides of its
// literals blanked out (line breaks kept, quotes kept).
std::string Code(std::string text) {
    std::string out = std::move(text);
    bool lineStart = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        if (lineStart && c == '#') {
            while (i < out.size() && out[i] != '\n') {
                if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
                    out[i] = ' ';
                    i += 2;
                    continue;
                }
                out[i++] = ' ';
            }
            --i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            lineStart = false;
        const char after = i + 1 < out.size() ? out[i + 1] : '\0';
        if (c == '/' && after == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
            --i;
        } else if (c == '/' && after == '*') {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        } else if (c == '"' && i > 0 && out[i - 1] == 'R') {
            // A raw literal: R"delim( ... )delim"
            const std::size_t paren = out.find('(', i);
            if (paren == std::string::npos)
                break;
            const std::string close = ")" + out.substr(i + 1, paren - i - 1) + "\"";
            const std::size_t end = out.find(close, paren);
            const std::size_t last = end == std::string::npos ? out.size() - 1 : end + close.size() - 1;
            for (std::size_t j = i + 1; j < last; ++j)
                if (out[j] != '\n')
                    out[j] = ' ';
            i = last;
        } else if (c == '"' ||
                   (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(out[i - 1]))))) {
            std::size_t j = i + 1;
            while (j < out.size() && out[j] != c && out[j] != '\n') {
                if (out[j] == '\\' && j + 1 < out.size())
                    out[j++] = ' ';
                out[j++] = ' ';
            }
            i = j;
        }
    }
    return out;
}

using TTokens = std::vector<std::string_view>;

// The words and marks of blanked code: a literal is one token ("" or ''),
// "::" is one, every other mark is a token of its own.
void Tokens(const std::string& code, TTokens& tokens) {
    tokens.clear();
    tokens.reserve(code.size() / 3);
    const std::string_view all(code);
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IsWordChar(c)) {
            std::size_t j = i;
            const bool number = std::isdigit(static_cast<unsigned char>(c));
            while (j < code.size() && (IsWordChar(code[j]) || (number && code[j] == '\'')))
                ++j;
            tokens.push_back(all.substr(i, j - i));
            i = j;
        } else if (c == '"' || c == '\'') {
            const std::size_t j = code.find(c, i + 1);
            tokens.push_back(c == '"' ? std::string_view("\"\"") : std::string_view("''"));
            i = j == std::string::npos ? code.size() : j + 1;
        } else if (c == ':' && i + 1 < code.size() && code[i + 1] == ':') {
            tokens.push_back(all.substr(i, 2));
            i += 2;
        } else {
            tokens.push_back(all.substr(i, 1));
            ++i;
        }
    }
}

// The index just after the bracket that closes the one at `open`.
std::size_t Closing(const TTokens& t, std::size_t open, std::size_t end) {
    const std::string_view o = t[open];
    const std::string_view c = o == "(" ? ")" : o == "[" ? "]" : o == "<" ? ">" : "}";
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        if (t[i] == o)
            ++depth;
        else if (t[i] == c && --depth == 0)
            return i + 1;
    }
    return end;
}

// A body that does nothing but answer a constant or an argument (what a
// do-nothing default is): empty, or one return of a literal, a name or an
// empty value, with any number of "(void)name;" beside it.
bool DoesNothing(const TTokens& t, std::size_t begin, std::size_t end) {
    std::string_view rest[6];
    std::size_t count = 0;
    for (std::size_t k = begin; k < end; ++k) {
        if (k + 4 < end && t[k] == "(" && t[k + 1] == "void" && t[k + 2] == ")" && IsWord(t[k + 3]) &&
            t[k + 4] == ";") {
            k += 4;
            continue;
        }
        if (count == std::size(rest))
            return false;
        rest[count++] = t[k];
    }
    if (count == 0 || rest[0] != "return")
        return count == 0;
    const TTokens value(rest + 1, rest + count);
    const auto literal = [](std::string_view w) { return IsWord(w) || w == "\"\"" || w == "''"; };
    if (value.size() == 1)
        return value[0] == ";";
    if (value.size() == 2)
        return literal(value[0]) && value[1] == ";";
    if (value.size() == 3)
        return (value[0] == "-" && IsWord(value[1]) && value[2] == ";") ||
               (value[0] == "{" && value[1] == "}" && value[2] == ";");
    if (value.size() == 4)
        return IsWord(value[0]) &&
               ((value[1] == "{" && value[2] == "}") || (value[1] == "(" && value[2] == ")")) &&
               value[3] == ";";
    return false;
}

// A function declared at a scope's own level.
struct TFunctionDecl {
    std::string name;
    TTokens result; // the words before its name
    std::vector<TTokens> params;
    std::string file;
    bool isVirtual = false;
    bool pure = false;
    bool defaulted = false;
    bool hasBody = false;
    bool bodyDoesNothing = false; // see DoesNothing
};

// A data member or variable declared at a scope's own level.
struct TFieldDecl {
    std::string name;
    TTokens type;
};

struct TClassDecl {
    std::string name;
    std::string file;
    bool hasBase = false;
    std::vector<TFunctionDecl> functions;
    std::vector<TFieldDecl> fields;
};

// What the headers and sources of a tree declare.
struct TDeclarations {
    std::vector<TClassDecl> classes;
    std::vector<TFunctionDecl> functions; // the free functions of the headers
    std::map<std::string, TTokens, std::less<>> aliases;
    // Whether the out-of-line bodies of `Class::op` (by "Class::op") all do
    // nothing.
    std::map<std::string, bool, std::less<>> bodies;
    // The headers' code, which the declarations' words point into.
    std::vector<std::unique_ptr<std::string>> codes;
};

// The name that a declarator of a function pointer declares: "(*name)(".
std::string_view PointerDeclarator(const TTokens& t) {
    for (std::size_t i = 0; i + 3 < t.size(); ++i)
        if (t[i] == "(" && t[i + 1] == "*" && IsWord(t[i + 2]) && t[i + 3] == ")")
            return t[i + 2];
    return {};
}

bool IsSpecifier(std::string_view w) {
    return w == "virtual" || w == "static" || w == "inline" || w == "explicit" || w == "constexpr" ||
           w == "extern" || w == "QUOR_API" || w == "friend" || w == "nodiscard" || w == "[" || w == "]";
}

class CScopeScan {
public:
    CScopeScan(const TTokens& t, TDeclarations& out, std::string file)
        : m_t(t), m_out(out), m_file(std::move(file)) {}

    // Reads the declarations of [i, end) into `cls` (a class's members) or,
    // when null, into the free functions of the file.
    void Scan(std::size_t i, std::size_t end, TClassDecl* cls) {
        const TTokens& t = m_t;
        while (i < end) {
            const std::string_view w = t[i];
            const std::string_view next = i + 1 < end ? t[i + 1] : std::string_view();
            if (w == ";" || w == "}" || w == "{") {
                ++i;
            } else if (w == "namespace") {
                while (i < end && t[i] != "{" && t[i] != ";")
                    ++i;
                ++i;
            } else if (w == "extern" && next == "\"\"") {
                i += 2;
            } else if ((w == "public" || w == "private" || w == "protected") && next == ":") {
                i += 2;
            } else if (w == "template") {
                i = next == "<" ? Closing(t, i + 1, end) : i + 1;
            } else if (w == "static_assert" || w == "friend") {
                i = StatementEnd(i, end);
            } else if (w == "using") {
                const std::size_t stop = StatementEnd(i, end);
                if (i + 2 < end && t[i + 2] == "=")
                    m_out.aliases[std::string(t[i + 1])] = TTokens(t.begin() + i + 3, t.begin() + stop - 1);
                i = stop;
            } else if (w == "typedef") {
                const std::size_t stop = StatementEnd(i, end);
                TTokens type(t.begin() + i + 1, t.begin() + stop - 1);
                std::string_view name = PointerDeclarator(type);
                if (name.empty() && !type.empty())
                    name = type.back();
                m_out.aliases[std::string(name)] = type;
                i = stop;
            } else if (w == "class" || w == "struct" || w == "union" || w == "enum") {
                std::size_t j = i + 1;
                while (j < end && t[j] != "{" && t[j] != ";" && t[j] != "(" && t[j] != "=")
                    ++j;
                if (j < end && t[j] == "{") {
                    const std::size_t close = Closing(t, j, end);
                    if (w != "enum" && IsWord(next)) {
                        TClassDecl decl;
                        decl.name = std::string(next);
                        decl.file = m_file;
                        for (std::size_t k = i + 2; k < j; ++k)
                            decl.hasBase = decl.hasBase || t[k] == ":";
                        Scan(j + 1, close - 1, &decl);
                        m_out.classes.push_back(std::move(decl));
                    }
                    i = close;
                    while (i < end && t[i] != ";")
                        ++i;
                    ++i;
                } else if (j < end && t[j] == ";" && j <= i + 3) {
                    i = j + 1; // a declaration of the name alone
                } else {
                    i = Declaration(i, end, cls);
                }
            } else {
                i = Declaration(i, end, cls);
            }
        }
    }

private:
    std::size_t StatementEnd(std::size_t i, std::size_t end) const {
        int depth = 0;
        for (; i < end; ++i) {
            if (m_t[i] == "(" || m_t[i] == "{" || m_t[i] == "[")
                ++depth;
            else if (m_t[i] == ")" || m_t[i] == "}" || m_t[i] == "]")
                --depth;
            else if (m_t[i] == ";" && depth <= 0)
                return i + 1;
        }
        return end;
    }

    // One declaration from `i`; the index after it.
    std::size_t Declaration(std::size_t i, std::size_t end, TClassDecl* cls) {
        const TTokens& t = m_t;
        std::size_t j = i;
        int paren = 0, angle = 0;
        std::size_t nameParen = std::string::npos;
        bool assigned = false;
        while (j < end) {
            const std::string_view w = t[j];
            if (w == "operator" && paren == 0 && nameParen == std::string::npos) {
                std::size_t k = j + 1;
                if (k < end && t[k] == "(")
                    k += 2;
                while (k < end && t[k] != "(")
                    ++k;
                nameParen = k;
                j = k;
                continue;
            }
            if (w == "(") {
                const std::string_view before = j > i ? t[j - 1] : std::string_view();
                if (paren == 0 && angle == 0 && nameParen == std::string::npos && !assigned &&
                    IsWord(before) && before != "decltype" && before != "alignas" && before != "noexcept" &&
                    before != "sizeof" && before != "__attribute__" &&
                    !(j + 1 < end && (t[j + 1] == "*" || t[j + 1] == "&")))
                    nameParen = j;
                ++paren;
            } else if (w == ")") {
                --paren;
            } else if (w == "<" && paren == 0 && j > i && (IsWord(t[j - 1]) || t[j - 1] == "::")) {
                ++angle;
            } else if (w == ">" && paren == 0 && angle > 0) {
                --angle;
            } else if (w == "=" && paren == 0 && angle == 0) {
                assigned = true;
            } else if (w == ";" && paren <= 0) {
                break;
            } else if (w == "{" && paren <= 0) {
                if (nameParen != std::string::npos && !assigned) {
                    const std::size_t paramsEnd = Closing(t, nameParen, end);
                    std::size_t open = j;
                    // Member initialisers: name(...) or name{...}, up to the body.
                    std::size_t colon = std::string::npos;
                    for (std::size_t k = paramsEnd; k < j; ++k)
                        if (t[k] == ":") {
                            colon = k;
                            break;
                        }
                    if (colon != std::string::npos) {
                        std::size_t k = colon + 1;
                        while (k < end) {
                            while (k < end && t[k] != "(" && t[k] != "{")
                                ++k;
                            if (k >= end)
                                break;
                            k = Closing(t, k, end);
                            if (k < end && t[k] == ",") {
                                ++k;
                                continue;
                            }
                            break;
                        }
                        open = k;
                    }
                    const std::size_t close = Closing(t, open, end);
                    Record(i, open, nameParen, open + 1, close - 1, cls);
                    return close < end && t[close] == ";" ? close + 1 : close;
                }
                j = Closing(t, j, end);
                continue;
            }
            ++j;
        }
        Record(i, j, nameParen, 0, 0, cls);
        return j + 1;
    }

    void Record(std::size_t begin, std::size_t stop, std::size_t nameParen, std::size_t bodyBegin,
                std::size_t bodyEnd, TClassDecl* cls) {
        const TTokens& t = m_t;
        if (stop <= begin)
            return;
        if (nameParen == std::string::npos || nameParen >= stop) {
            if (!cls)
                return;
            // A data member: its name is the word before its initialiser.
            TFieldDecl field;
            std::size_t last = begin;
            for (std::size_t k = begin; k < stop && t[k] != "=" && t[k] != "{" && t[k] != "["; ++k)
                last = k;
            field.type = TTokens(t.begin() + begin, t.begin() + last + 1);
            field.name = std::string(PointerDeclarator(field.type));
            if (field.name.empty())
                field.name = std::string(t[last]);
            cls->fields.push_back(std::move(field));
            return;
        }
        TFunctionDecl f;
        const bool destructor = nameParen >= 2 && t[nameParen - 2] == "~";
        f.name = (destructor ? "~" : "") + std::string(t[nameParen - 1]);
        if (t[nameParen - 1] == "operator" || (nameParen >= 2 && t[nameParen - 2] == "operator"))
            f.name = "operator";
        for (std::size_t k = begin; k + (destructor ? 2 : 1) < nameParen; ++k) {
            if (t[k] == "virtual")
                f.isVirtual = true;
            if (!IsSpecifier(t[k]))
                f.result.push_back(t[k]);
        }
        const std::size_t paramsEnd = Closing(t, nameParen, stop);
        TTokens param;
        int depth = 0;
        for (std::size_t k = nameParen + 1; k + 1 < paramsEnd; ++k) {
            if (t[k] == "(" || t[k] == "<" || t[k] == "[" || t[k] == "{")
                ++depth;
            else if (t[k] == ")" || t[k] == ">" || t[k] == "]" || t[k] == "}")
                --depth;
            if (t[k] == "," && depth == 0) {
                f.params.push_back(std::move(param));
                param.clear();
            } else {
                param.push_back(t[k]);
            }
        }
        if (!param.empty() && !(param.size() == 1 && param[0] == "void"))
            f.params.push_back(std::move(param));
        if (bodyEnd == 0 && stop >= 2 && t[stop - 2] == "=") {
            f.pure = t[stop - 1] == "0";
            f.defaulted = t[stop - 1] == "default";
        }
        f.file = m_file;
        f.hasBody = bodyEnd != 0;
        f.bodyDoesNothing = f.hasBody && DoesNothing(t, bodyBegin, bodyEnd);
        if (cls)
            cls->functions.push_back(std::move(f));
        else
            m_out.functions.push_back(std::move(f));
    }

    const TTokens& m_t;
    TDeclarations& m_out;
    std::string m_file;
};

// Every `Class::op(...) {` in the tokens, into `out.bodies`.
void IndexBodies(const TTokens& t, TDeclarations& out) {
    for (std::size_t k = 0; k + 3 < t.size(); ++k) {
        if (t[k + 1] != "::" || !IsWord(t[k]))
            continue;
        std::size_t n = k + 2;
        std::string op;
        if (t[n] == "~") {
            op = "~";
            ++n;
        }
        if (n + 1 >= t.size() || !IsWord(t[n]) || t[n + 1] != "(")
            continue;
        op += std::string(t[n]);
        std::size_t p = Closing(t, n + 1, t.size());
        while (p < t.size() &&
               (t[p] == "const" || t[p] == "override" || t[p] == "noexcept" || t[p] == "final"))
            ++p;
        if (p >= t.size() || t[p] != "{")
            continue;
        const std::size_t close = Closing(t, p, t.size());
        const std::string key = std::string(t[k]) + "::" + op;
        const bool nothing = DoesNothing(t, p + 1, close - 1);
        const auto known = out.bodies.find(key);
        if (known == out.bodies.end())
            out.bodies.emplace(key, nothing);
        else
            known->second = known->second && nothing;
    }
}

TDeclarations ReadDeclarations(const fs::path& root, const fs::path& folder) {
    TDeclarations out;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::string source;
    TTokens t;
    for (const fs::path& path : paths) {
        const bool header = path.extension() == ".h";
        if (header) {
            out.codes.push_back(std::make_unique<std::string>(Code(ReadText(path))));
            Tokens(*out.codes.back(), t);
            CScopeScan scan(t, out, path.lexically_relative(root).string());
            scan.Scan(0, t.size(), nullptr);
        } else {
            source = Code(ReadText(path));
            Tokens(source, t);
        }
        IndexBodies(t, out);
    }
    return out;
}

// Whether a type (its words) is a function: a pointer to one, a
// std::function, or a name for either.
bool IsFunctionType(const TTokens& type, const TDeclarations& decls, int depth = 0) {
    for (std::size_t k = 0; k < type.size(); ++k) {
        if (k + 1 < type.size() && type[k] == "(" && type[k + 1] == "*")
            return true;
        if (k + 2 < type.size() && type[k] == "std" && type[k + 1] == "::" && type[k + 2] == "function")
            return true;
        if (depth < 3 && IsWord(type[k])) {
            const auto alias = decls.aliases.find(type[k]);
            if (alias != decls.aliases.end() && IsFunctionType(alias->second, decls, depth + 1))
                return true;
        }
    }
    return false;
}

// The class that a type names through a pointer or a reference ("X*",
// "const X&"), or by value when `byValue`.
std::string_view NamedClass(TTokens type, bool byValue) {
    // A parameter's own name is dropped.
    if (type.size() >= 2 && IsWord(type.back()) &&
        (IsWord(type[type.size() - 2]) || type[type.size() - 2] == "*" || type[type.size() - 2] == "&"))
        type.pop_back();
    if (!type.empty() && type.front() == "const")
        type.erase(type.begin());
    if (type.size() == 2 && IsWord(type[0]) && (type[1] == "*" || type[1] == "&"))
        return type[0];
    if (byValue && type.size() == 1 && IsWord(type[0]))
        return type[0];
    return {};
}

// ---- The seams ----
//
// A seam of game/ is found by what it is, whatever its functions are called:
// - an interface: a class without a base whose virtual operations all have
//   a body, with a free function that takes a pointer to it (the installer)
//   and one without arguments that answers it (the getter);
// - a table of hooks: a record (data members only, half of them or more
//   functions) that a free function without arguments answers, and that is
//   installed: taken by a free function, or answered for writing;
// - a hook setter: a free function of no result whose parameters are
//   functions (and perhaps a context pointer).

enum class ESeamKind { Interface, Table, Setter };

struct TSeamDecl {
    std::string name;
    std::string header;
    ESeamKind kind = ESeamKind::Interface;
    // The operations in the order of the class's table (a virtual destructor
    // takes two slots), the function members of a table, the function
    // parameters of a setter.
    std::vector<std::string> slots;
    // For an interface, whether the class's own body does nothing.
    std::vector<bool> doesNothing;
};

std::vector<TSeamDecl> SeamsOf(const TDeclarations& decls) {
    // Classes taken by a free function's only parameter (through a pointer;
    // a table in any way), and answered by one without parameters (a table
    // also through a reference that can be written).
    std::set<std::string, std::less<>> taken, answered, tables, tablesSet;
    std::map<std::string, std::string, std::less<>> tableHeaders;
    for (const TClassDecl& c : decls.classes) {
        const auto functions = std::count_if(c.fields.begin(), c.fields.end(), [&](const TFieldDecl& f) {
            return IsFunctionType(f.type, decls);
        });
        if (c.functions.empty() && functions > 0 && 2 * functions >= static_cast<long>(c.fields.size()))
            tables.insert(c.name);
    }
    std::vector<TSeamDecl> seams;
    for (const TFunctionDecl& f : decls.functions) {
        if (f.params.empty()) {
            const std::string_view cls = NamedClass(f.result, false);
            if (!cls.empty()) {
                answered.insert(std::string(cls));
                if (f.result.front() != "const")
                    tablesSet.insert(std::string(cls));
            }
            continue;
        }
        if (f.params.size() == 1) {
            const std::string_view cls = NamedClass(f.params[0], false);
            if (!cls.empty() && f.params[0].back() != "&" &&
                std::find(f.params[0].begin(), f.params[0].end(), "*") != f.params[0].end())
                taken.insert(std::string(cls));
            const std::string_view table = NamedClass(f.params[0], true);
            if (!table.empty())
                tablesSet.insert(std::string(table));
        }
        // A hook setter.
        if (f.result.size() != 1 || f.result[0] != "void")
            continue;
        TSeamDecl setter{f.name, f.file, ESeamKind::Setter, {}, {}};
        bool all = true;
        for (const TTokens& p : f.params) {
            if (IsFunctionType(p, decls)) {
                std::string_view name = PointerDeclarator(p);
                if (name.empty())
                    name = p.back();
                setter.slots.push_back(std::string(name));
            } else if (!(p.size() >= 2 && p[0] == "void" && p[1] == "*")) {
                all = false;
            }
        }
        if (all && !setter.slots.empty())
            seams.push_back(std::move(setter));
    }
    std::set<std::string> seen;
    for (const TClassDecl& c : decls.classes) {
        if (!taken.count(c.name) && !answered.count(c.name))
            continue;
        if (!seen.insert(c.name).second)
            continue;
        if (tables.count(c.name) && answered.count(c.name) && tablesSet.count(c.name)) {
            TSeamDecl table{c.name, c.file, ESeamKind::Table, {}, {}};
            for (const TFieldDecl& f : c.fields)
                if (IsFunctionType(f.type, decls))
                    table.slots.push_back(f.name);
            seams.push_back(std::move(table));
            continue;
        }
        if (c.hasBase || !taken.count(c.name) || !answered.count(c.name))
            continue;
        TSeamDecl seam{c.name, c.file, ESeamKind::Interface, {}, {}};
        bool pure = false;
        for (const TFunctionDecl& f : c.functions) {
            if (!f.isVirtual)
                continue;
            pure = pure || f.pure;
            bool nothing = false;
            if (f.hasBody) {
                nothing = f.bodyDoesNothing;
            } else if (f.name[0] == '~' || f.defaulted) {
                nothing = true;
            } else {
                const auto bodies = decls.bodies.find(c.name + "::" + f.name);
                nothing = bodies != decls.bodies.end() && bodies->second;
            }
            const int count = f.name[0] == '~' ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                seam.slots.push_back(f.name);
                seam.doesNothing.push_back(nothing);
            }
        }
        const bool onlyDestructor = std::all_of(seam.slots.begin(), seam.slots.end(),
                                                [](const std::string& op) { return op[0] == '~'; });
        if (!pure && !onlyDestructor)
            seams.push_back(std::move(seam));
    }
    std::sort(seams.begin(), seams.end(),
              [](const TSeamDecl& a, const TSeamDecl& b) { return a.name < b.name; });
    return seams;
}

std::vector<TSeamDecl> SeamsOfTheSources(const fs::path& root) {
    return SeamsOf(ReadDeclarations(root, "game"));
}

// The classes that the tests define (the stand-ins among them).
std::set<std::string> ClassesOfTheTests(const fs::path& root) {
    std::set<std::string> names;
    std::string code;
    TTokens t;
    for (const auto& entry : fs::recursive_directory_iterator(root / "tests")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        code = Code(ReadText(entry.path()));
        Tokens(code, t);
        for (std::size_t k = 0; k + 2 < t.size(); ++k) {
            if ((t[k] != "class" && t[k] != "struct") || !IsWord(t[k + 1]))
                continue;
            const std::string_view after = t[k + 2] == "final" && k + 3 < t.size() ? t[k + 3] : t[k + 2];
            if (after == ":" || after == "{")
                names.insert(std::string(t[k + 1]));
        }
    }
    return names;
}

// ---- The running program ----

// An installed seam as the census reads it: an interface's table of
// operations beside the seam class's own, a table's or a setter's functions
// beside those held before the program started; and the class of an
// installed interface object.
struct TSnapshot {
    std::string seam;
    std::string type;
    std::vector<const void*> installed;
    std::vector<const void*> defaults;
};

// How the census reads a seam. `slots` is how many operations the sources
// give an interface.
struct TRow {
    std::string seam;
    ESeamKind kind;
    std::function<TSnapshot(std::size_t slots)> read;
};

std::string Demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : type.name();
    const std::size_t colons = text.rfind("::");
    return colons == std::string::npos ? text : text.substr(colons + 2);
}

std::vector<const void*> Slots(const void* object, std::size_t count) {
    // The first word of a polymorphic object points at its table of
    // operations.
    const void* const* table = *static_cast<const void* const* const*>(object);
    return std::vector<const void*>(table, table + count);
}

template <class Seam, Seam& (*Get)()> TRow Row(const char* name) {
    return {name, ESeamKind::Interface, [name](std::size_t count) {
                static Seam defaults;
                const Seam& installed = Get();
                return TSnapshot{name, Demangled(typeid(installed)), Slots(&installed, count),
                                 Slots(&defaults, count)};
            }};
}

// A function as the census compares it: its address, or null.
template <class R, class... A> const void* Fn(R (*fn)(A...)) {
    return reinterpret_cast<const void*>(fn);
}
template <class R, class... A> const void* Fn(const std::function<R(A...)>& fn) {
    return fn ? static_cast<const void*>(&fn) : nullptr;
}

TRow Functions(const char* name, ESeamKind kind, std::function<std::vector<const void*>()> read) {
    return {name, kind, [name, read](std::size_t) { return TSnapshot{name, {}, read(), {}}; }};
}

const std::vector<TRow>& CensusRows() {
    using K = ESeamKind;
    static const std::vector<TRow> rows = {
        Row<CAiServices, GetAiServices>("CAiServices"),
        Row<CAiSessionServices, GetAiSessionServices>("CAiSessionServices"),
        Row<CBuildingServices, GetBuildingServices>("CBuildingServices"),
        Row<CClientSyncServices, GetClientSyncServices>("CClientSyncServices"),
        Row<CCrusadeServices, GetCrusadeServices>("CCrusadeServices"),
        Row<CGameDataObjectServices, GetGameDataObjectServices>("CGameDataObjectServices"),
        Row<CGameDataSessionServices, GetGameDataSessionServices>("CGameDataSessionServices"),
        Row<CGameDataUnitServices, GetGameDataUnitServices>("CGameDataUnitServices"),
        Row<CGameFlowServices, GetGameFlowServices>("CGameFlowServices"),
        Row<CGameSessionModules, GetGameSessionModules>("CGameSessionModules"),
        Row<CInterfaceServices, GetInterfaceServices>("CInterfaceServices"),
        Row<CMilkingServices, GetMilkingServices>("CMilkingServices"),
        Row<CNetServices, GetNetServices>("CNetServices"),
        Row<CPlatformServices, GetPlatformServices>("CPlatformServices"),
        Row<CProgramServices, GetProgramServices>("CProgramServices"),
        Row<CSessionServices, GetSessionServices>("CSessionServices"),
        Row<CStartScreenServices, GetStartScreenServices>("CStartScreenServices"),
        Row<CToolkitInterfaceServices, GetToolkitInterfaceServices>("CToolkitInterfaceServices"),
        Row<CToolkitSessionServices, GetToolkitSessionServices>("CToolkitSessionServices"),
        Row<CToolkitStringServices, GetToolkitStringServices>("CToolkitStringServices"),
        Row<CToolkitWeatherServices, GetToolkitWeatherServices>("CToolkitWeatherServices"),
        Row<CUnitServices, GetUnitServices>("CUnitServices"),
        Row<CViewServices, GetViewServices>("CViewServices"),
        // Tables of hooks, their functions in the order of their members.
        Functions(
            "TConversationServices", K::Table,
            [] {
                const TConversationServices* s = GetConversationServices();
                return std::vector<const void*>{s ? Fn(s->create) : nullptr, s ? Fn(s->destroy) : nullptr};
            }),
        Functions("TGameScreenDialogs", K::Table,
                  [] {
                      const TGameScreenDialogs& d = GetGameScreenDialogs();
                      return std::vector<const void*>{Fn(d.openMenu), Fn(d.openDiplomacy), Fn(d.openChat),
                                                      Fn(d.isEndGameOpen), Fn(d.toggleEndGame)};
                  }),
        Functions("TMinimapViewLink", K::Table,
                  [] {
                      const TMinimapViewLink& l = GetMinimapViewLink();
                      return std::vector<const void*>{Fn(l.pendingTargetKind), Fn(l.clearPendingDrag)};
                  }),
        Functions("TOrderDialogHooks", K::Table,
                  [] {
                      const TOrderDialogHooks& h = GetOrderDialogHooks();
                      return std::vector<const void*>{Fn(h.openOrderDialog), Fn(h.deleteOrderDialogs),
                                                      Fn(h.isOrderDialogOpen), Fn(h.openQuests)};
                  }),
        Functions("TOrdersPanelHooks", K::Table,
                  [] {
                      const TOrdersPanelHooks& h = GetOrdersPanelHooks();
                      return std::vector<const void*>{Fn(h.returnToPanel), Fn(h.setQuestButtonBlink),
                                                      Fn(h.firstTarget)};
                  }),
        Functions("TScriptViewSource", K::Table,
                  [] {
                      const TScriptViewSource& s = GetScriptViewSource();
                      return std::vector<const void*>{Fn(s.screen), Fn(s.counter), Fn(s.drawnTexts)};
                  }),
        Functions("TViewKeyHooks", K::Table,
                  [] {
                      const TViewKeyHooks& h = GetViewKeyHooks();
                      return std::vector<const void*>{
                          Fn(h.openChat),        Fn(h.openMenu),        Fn(h.openDiplomacy),
                          Fn(h.openTribute),     Fn(h.openQuests),      Fn(h.openOptions),
                          Fn(h.isEndDialogOpen), Fn(h.toggleEndDialog), Fn(h.browseNotifications),
                          Fn(h.browseChat),      Fn(h.sendLocation)};
                  }),
        Functions("tagDdvFileHooks", K::Table,
                  [] {
                      const tagDdvFileHooks& h = DdvGetFileHooks();
                      return std::vector<const void*>{Fn(h.pfnClose), Fn(h.pfnStatus), Fn(h.pfnSeek),
                                                      Fn(h.pfnOpen),  Fn(h.pfnRead),   Fn(h.pfnSize)};
                  }),
        // Setters of hooks, through the functions that answer what they set.
        Functions("SetAiGameEndHook", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetAiGameEndHook())}; }),
        Functions("SetAiStepCostRule", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetAiStepCostRule())}; }),
        Functions("SetAppearMapObject", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetAppearMapObject())}; }),
        Functions(
            "SetCellStepCosts", K::Setter,
            [] {
                return std::vector<const void*>{Fn(GetGroundCellStepCost()), Fn(GetWaterCellStepCost())};
            }),
        Functions("SetCrashDisplayShutdown", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetCrashDisplayShutdown())}; }),
        Functions("SetCrashFrameSource", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetCrashFrameSource())}; }),
        Functions("SetDebugLogSink", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetDebugLogSink())}; }),
        Functions("SetGambleResultHook", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetGambleResultHook())}; }),
        Functions("SetGameRandomTrace", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetGameRandomTrace())}; }),
        Functions("SetLoadScenario", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetLoadScenario())}; }),
        Functions("SetQuitRequestHandler", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetQuitRequestHandler())}; }),
        Functions("SetStartConversation", K::Setter,
                  [] { return std::vector<const void*>{Fn(GetStartConversation())}; }),
    };
    return rows;
}

// The operations and hooks that are left at their defaults in this program,
// each with its reason.
const std::map<std::string, const char*>& NothingToDo() {
    static const std::map<std::string, const char*> list = {
        // The computer players have their say in a unit's path by marking
        // the walls that block it (MarkBlockingWalls); the path itself stays
        // as the search found it.
        {"CAiServices::AdjustUnitPath", "the path search's answer stands"},
        // Every load makes its network session afresh; the network layer
        // keeps nothing between games that a single-player game must clear.
        {"CGameSessionModules::PrepareSinglePlayer", "nothing of a network game outlives it"},
        // The debug log's own writer (the debug output) is the program's;
        // the sink is put in by whoever wants the texts in memory.
        {"SetDebugLogSink::sink", "the debug output is the program's sink"},
        // A trace of every random draw is for hunting a loss of
        // synchronisation; a game runs without it.
        {"SetGameRandomTrace::trace", "a debugging aid, off in a game"},
    };
    return list;
}

// ---- The census ----

// What the census finds: every operation of an installed interface object
// that is at its do-nothing default, every stand-in, every function of a
// table or setter that is null or what the module held before the program
// started, every seam without a row.
std::vector<std::string> Census(const std::vector<TSeamDecl>& seams, const std::vector<TSnapshot>& snapshots,
                                const std::set<std::string>& testClasses) {
    std::vector<std::string> findings;
    for (const TSeamDecl& seam : seams) {
        const auto snapshot = std::find_if(snapshots.begin(), snapshots.end(),
                                           [&](const TSnapshot& s) { return s.seam == seam.name; });
        if (snapshot == snapshots.end()) {
            findings.push_back(seam.name + " (" + seam.header + ") has no row in the census");
            continue;
        }
        if (snapshot->installed.size() != seam.slots.size() ||
            snapshot->defaults.size() != seam.slots.size()) {
            findings.push_back(seam.name + ": the census reads " +
                               std::to_string(snapshot->installed.size()) + " of its " +
                               std::to_string(seam.slots.size()) + " operations");
            continue;
        }
        if (testClasses.count(snapshot->type))
            findings.push_back(seam.name + ": the installed object is a test stand-in (" + snapshot->type +
                               ")");
        for (std::size_t i = 0; i < seam.slots.size(); ++i) {
            const std::string op = seam.name + "::" + seam.slots[i];
            if (NothingToDo().count(op))
                continue;
            if (seam.kind == ESeamKind::Interface) {
                // A body of the seam class that does the work itself (the
                // session's modules open maps, the milking asks the cow) is
                // the program's own; a do-nothing body is a stub.
                if (seam.slots[i][0] == '~' || snapshot->installed[i] != snapshot->defaults[i] ||
                    !seam.doesNothing[i])
                    continue;
                findings.push_back(op + " is at its do-nothing default");
            } else if (!snapshot->installed[i]) {
                findings.push_back(op + " is null");
            } else if (snapshot->installed[i] == snapshot->defaults[i]) {
                findings.push_back(op + " is still what it was before the program started");
            }
        }
    }
    return findings;
}

// Reads every seam of the sources; the functions of tables and setters are
// compared with `before` (read before the program started).
std::vector<TSnapshot> ReadInstalledSeams(const std::vector<TSeamDecl>& seams,
                                          const std::vector<TSnapshot>* before = nullptr) {
    std::vector<TSnapshot> snapshots;
    for (const TRow& row : CensusRows()) {
        const auto seam =
            std::find_if(seams.begin(), seams.end(), [&](const TSeamDecl& s) { return s.name == row.seam; });
        if (seam == seams.end())
            continue;
        TSnapshot snapshot = row.read(seam->slots.size());
        if (row.kind != ESeamKind::Interface && before) {
            const auto old = std::find_if(before->begin(), before->end(),
                                          [&](const TSnapshot& s) { return s.seam == row.seam; });
            if (old != before->end())
                snapshot.defaults = old->installed;
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class SeamCensusTest : public CProgramRunTest {
protected:
    // The program's seams while a saved game of "Two Camps" runs in it.
    std::vector<TSnapshot> RunningProgram() {
        const std::vector<TSnapshot> before = ReadInstalledSeams(Seams());
        const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
        EXPECT_FALSE(save.empty());
        std::vector<TSnapshot> taken;
        int ticks = 0;
        EXPECT_EQ(Run("\"" + save + "\"",
                      [&] {
                          if (!GetGameSessionState().gameExists || !GetGameSessionState().netSession)
                              return false;
                          if (++ticks < 10)
                              return false;
                          taken = ReadInstalledSeams(Seams(), &before);
                          return true;
                      }),
                  0);
        return taken;
    }
    static const std::vector<TSeamDecl>& Seams() {
        static const std::vector<TSeamDecl> seams = SeamsOfTheSources(QUOR_SOURCE_DIR);
        return seams;
    }
    static const std::set<std::string>& TestClasses() {
        static const std::set<std::string> names = ClassesOfTheTests(QUOR_SOURCE_DIR);
        return names;
    }
    static const TSeamDecl* Seam(const std::string& name) {
        for (const TSeamDecl& s : Seams())
            if (s.name == name)
                return &s;
        return nullptr;
    }
    CTempFolder m_folder;
};

// The scan of small sources: what it takes for a seam and what it does not.
TEST_F(SeamCensusTest, TheRulesTellSeamsFromOtherClasses) {
    CTempFolder folder;
    fs::create_directories(fs::path(folder.Dir()) / "game");
    std::ofstream(fs::path(folder.Dir()) / "game" / "Seams.h") << R"(
#pragma once
#include <functional>
namespace quor {
// An interface with its installer and getter, however they are called.
class CFooServices {
public:
    virtual ~CFooServices() = default;
    virtual int Count() const { return 0; }
    virtual void Touch(int value) { (void)value; }
    virtual bool Works() { return Act() > 1; }
    virtual const char* Name() { return "foo"; }
    virtual void OutOfLine();
    virtual int OutOfLineWork();
};
void PutInFoo(CFooServices* services);
CFooServices& TheFoo();
// No installer: not a seam.
class CBarServices {
public:
    virtual void Touch() {}
};
const CBarServices& TheBar();
// A pure operation: an abstract base, not a seam.
class CAbstract {
public:
    virtual void Run() = 0;
    virtual void Stop() {}
};
void Take(CAbstract* a);
CAbstract* Give();
// A base: a derived class, not a seam.
class CDerived : public CAbstract {
public:
    void Run() override {}
};
void Take2(CDerived* a);
CDerived* Give2();
using THookFn = int (*)(int);
// A table of hooks that the program fills in.
struct THooks {
    void (*open)() = nullptr;
    std::function<int(int, int)> count;
    THookFn alias = nullptr;
    const char* base = nullptr;
};
THooks& GetHooks();
// A read-only table of operations: not installed, not a seam.
struct TOps {
    void (*make)() = nullptr;
};
const TOps& GetOps();
// A record with a callback among much else: not a table.
struct TRequest {
    int a = 0;
    int b = 0;
    int c = 0;
    THookFn cost = nullptr;
};
TRequest& GetRequest();
// Setters of functions.
void SetRule(THookFn rule);
void SetSink(void (*sink)(const char* text, void* context), void* context);
// Not setters: a function passed for one call, and a result.
int FindWith(int x, THookFn test);
int SetAndAnswer(THookFn rule);
} // namespace quor
)";
    std::ofstream(fs::path(folder.Dir()) / "game" / "Seams.cpp") << R"(
#include "game/Seams.h"
void CFooServices::OutOfLine() {
    // comment { with a brace
}
int CFooServices::OutOfLineWork() {
    return Helper() + 1;
}
)";
    const std::vector<TSeamDecl> seams = SeamsOfTheSources(folder.Dir());
    std::map<std::string, const TSeamDecl*> byName;
    for (const TSeamDecl& s : seams)
        byName[s.name] = &s;
    std::set<std::string> names;
    for (const auto& [name, seam] : byName)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"CFooServices", "SetRule", "SetSink", "THooks"}));
    ASSERT_TRUE(byName.count("CFooServices"));
    const TSeamDecl& foo = *byName["CFooServices"];
    EXPECT_EQ(foo.kind, ESeamKind::Interface);
    EXPECT_EQ(foo.slots, (std::vector<std::string>{"~CFooServices", "~CFooServices", "Count", "Touch",
                                                   "Works", "Name", "OutOfLine", "OutOfLineWork"}));
    EXPECT_EQ(foo.doesNothing, (std::vector<bool>{true, true, true, true, false, true, true, false}));
    ASSERT_TRUE(byName.count("THooks"));
    EXPECT_EQ(byName["THooks"]->kind, ESeamKind::Table);
    EXPECT_EQ(byName["THooks"]->slots, (std::vector<std::string>{"open", "count", "alias"}));
    ASSERT_TRUE(byName.count("SetSink"));
    EXPECT_EQ(byName["SetSink"]->kind, ESeamKind::Setter);
    EXPECT_EQ(byName["SetSink"]->slots, (std::vector<std::string>{"sink"}));
    EXPECT_EQ(byName["SetRule"]->slots, (std::vector<std::string>{"rule"}));
}

TEST_F(SeamCensusTest, TheRulesFindTheSeamsOfGameAndTheirOperations) {
    std::set<std::string> names;
    for (const TSeamDecl& seam : Seams())
        names.insert(seam.name);
    // Seams of every layer and every kind, whatever their setters are called.
    for (const char* name :
         {"CSessionServices", "CViewServices", "CGameSessionModules", "CProgramServices",
          "CToolkitStringServices", "CMilkingServices", "TViewKeyHooks", "TOrderDialogHooks",
          "SetAiStepCostRule", "SetAppearMapObject", "SetCellStepCosts"})
        EXPECT_TRUE(names.count(name)) << name;
    // A class of many virtual operations that is not a seam is not counted.
    EXPECT_FALSE(names.count("CWVisualObject"));
    EXPECT_FALSE(names.count("CWindow"));
    // Every seam found has its row, and every row a seam.
    std::set<std::string> rows;
    for (const TRow& row : CensusRows())
        rows.insert(row.seam);
    EXPECT_EQ(names, rows);
    // An inline default that only answers is told from one that acts.
    const TSeamDecl* program = Seam("CProgramServices");
    ASSERT_NE(program, nullptr);
    const auto check = std::find(program->slots.begin(), program->slots.end(), "CheckHardwareConfig");
    ASSERT_NE(check, program->slots.end());
    EXPECT_TRUE(program->doesNothing[check - program->slots.begin()]);
    const auto ui = std::find(program->slots.begin(), program->slots.end(), "InitGameUi");
    ASSERT_NE(ui, program->slots.end());
    EXPECT_FALSE(program->doesNothing[ui - program->slots.begin()]);
}

// The census of the running program finds nothing left at its default.
TEST_F(SeamCensusTest, NoSeamOfTheRunningProgramIsLeftAtItsDefault) {
    const std::vector<TSnapshot> snapshots = RunningProgram();
    ASSERT_EQ(snapshots.size(), CensusRows().size()) << "the game never ran";
    const std::vector<std::string> findings = Census(Seams(), snapshots, TestClasses());
    EXPECT_TRUE(findings.empty()) << findings.size() << " found:" << Joined(findings);
}

// The census against a start-up that leaves one thing undone each time: the
// snapshot of the running program with that one thing put back.
TEST_F(SeamCensusTest, EachThingLeftUndoneByAStartUpIsFound) {
    const std::vector<TSnapshot> real = RunningProgram();
    ASSERT_EQ(real.size(), CensusRows().size()) << "the game never ran";
    const std::vector<std::string> clean = Census(Seams(), real, TestClasses());
    ASSERT_TRUE(clean.empty()) << "found:" << Joined(clean);
    auto slotOf = [](const char* seam, const char* op) {
        const TSeamDecl* s = Seam(seam);
        for (std::size_t i = 0; s && i < s->slots.size(); ++i)
            if (s->slots[i] == op)
                return i;
        ADD_FAILURE() << seam << "::" << op << " is not in the sources";
        return std::size_t(0);
    };
    auto of = [](std::vector<TSnapshot>& all, const char* seam) -> TSnapshot& {
        return *std::find_if(all.begin(), all.end(), [&](const TSnapshot& s) { return s.seam == seam; });
    };
    // One operation or hook put back to what it was before the start.
    auto back = [&](const char* seam, const char* op) {
        return [&, seam, op](std::vector<TSnapshot>& all) {
            TSnapshot& s = of(all, seam);
            const std::size_t i = slotOf(seam, op);
            s.installed[i] = s.defaults[i];
        };
    };
    auto null = [&](const char* seam, const char* op) {
        return [&, seam, op](std::vector<TSnapshot>& all) {
            of(all, seam).installed[slotOf(seam, op)] = nullptr;
        };
    };
    struct TCase {
        const char* what;
        std::function<void(std::vector<TSnapshot>&)> undo;
        const char* found;
    };
    const TCase cases[] = {
        {"the capture flags are not placed", back("CGameSessionModules", "PlaceCaptureFlags"),
         "CGameSessionModules::PlaceCaptureFlags is at its do-nothing default"},
        {"the hardware check always says yes", back("CProgramServices", "CheckHardwareConfig"),
         "CProgramServices::CheckHardwareConfig is at its do-nothing default"},
        {"a named object is never given back", back("CSessionServices", "ReleaseNamedObject"),
         "CSessionServices::ReleaseNamedObject is at its do-nothing default"},
        {"hero names are not reset", back("CGameSessionModules", "ResetHeroNames"),
         "CGameSessionModules::ResetHeroNames is at its do-nothing default"},
        {"a test's stand-in left installed",
         [&](std::vector<TSnapshot>& all) { of(all, "CViewServices").type = "CFakeView"; },
         "CViewServices: the installed object is a test stand-in (CFakeView)"},
        {"an interface that the start-up does not install at all",
         [&](std::vector<TSnapshot>& all) {
             TSnapshot& s = of(all, "CPlatformServices");
             s.installed = s.defaults;
             s.type = "CPlatformServices";
         },
         "CPlatformServices::GetDisplayDeviceCount"},
        {"a seam of the sources that the census cannot read",
         [&](std::vector<TSnapshot>& all) {
             all.erase(std::find_if(all.begin(), all.end(),
                                    [](const TSnapshot& s) { return s.seam == "CMilkingServices"; }));
         },
         "CMilkingServices (game/units/Peon.h) has no row in the census"},
        {"the appear action is not installed", null("SetAppearMapObject", "appear"),
         "SetAppearMapObject::appear is null"},
        {"the computer players' step rule is not set", null("SetAiStepCostRule", "rule"),
         "SetAiStepCostRule::rule is null"},
        {"the cells keep their built-in step rules", back("SetCellStepCosts", "ground"),
         "SetCellStepCosts::ground is still what it was before the program started"},
        {"a key of the main view left without its window", null("TViewKeyHooks", "openChat"),
         "TViewKeyHooks::openChat is null"},
        {"a dialog of the HUD left out", null("TGameScreenDialogs", "openDiplomacy"),
         "TGameScreenDialogs::openDiplomacy is null"},
        {"a table read short",
         [&](std::vector<TSnapshot>& all) { of(all, "TOrderDialogHooks").installed.pop_back(); },
         "TOrderDialogHooks: the census reads 3 of its 4 operations"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TSnapshot> undone = real;
        c.undo(undone);
        const std::vector<std::string> findings = Census(Seams(), undone, TestClasses());
        const bool named = std::any_of(findings.begin(), findings.end(), [&](const std::string& line) {
            return line.find(c.found) != std::string::npos;
        });
        EXPECT_TRUE(named) << "expected: " << c.found << "\nfound:" << Joined(findings);
    }
}

} // namespace
