// Every text the program asks the string tables for by a fixed section and
// key exists in the starter content's tables: a missing one shows the player
// the bare key ("demover") or an empty message box ("netasync") instead of a
// sentence. The program's sources are read for the calls that name a key,
// as a literal or as a named constant of the file, and the tables the
// content writes for the keys.
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "section key" of every entry of the tables, in lower case (the tables
// match without case).
std::set<std::string> TableKeys() {
    std::set<std::string> keys;
    for (const char* name : {"LOCAL/strings.ini", "LOCAL/strings2.ini"}) {
        std::string section;
        std::string line;
        std::ifstream in(fs::path(QUOR_STARTER_CONTENT) / name, std::ios::binary);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                section = Lower(line.substr(1, line.size() - 2));
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = line.substr(0, equals);
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
                key.pop_back();
            keys.insert(section + " " + Lower(key));
        }
    }
    return keys;
}

// An argument that names a section or a key: a literal, or a named constant
// of the file (or of its own header), as most files keep their keys.
constexpr const char* kArgument = R"re(("[^"]+"|k[A-Z]\w*))re";

// A way the program names a text: a call whose arguments hold the section
// and the key, or the key alone in a fixed section. `skip` arguments come
// before them.
struct TAsking {
    const char* name;    // the function, looked for before the pattern is tried
    const char* section; // null: the first argument is the section, the second the key
    int skip = 0;
};

const TAsking kAskings[] = {
    {"GetString", nullptr},        {"StringOf", nullptr},     {"ShowMessage", nullptr},
    {"AddStringMessage", nullptr}, {"ShowDemoError", "err"},  {"ShowSessionError", "err"},
    {"ShowErrorMessage", "err"},   {"ShowFailure", "err", 1}, {"AddViewMessage", "viewmsg"},
};

// The pattern of an asking: the function, the skipped arguments, then one or
// two arguments.
std::regex PatternOf(const TAsking& asking) {
    std::string pattern = std::string(R"(\b)") + asking.name + R"(\(\s*)";
    for (int i = 0; i < asking.skip; ++i)
        pattern += R"([A-Za-z_]\w*\s*,\s*)";
    pattern += kArgument;
    if (!asking.section)
        pattern += std::string(R"(\s*,\s*)") + kArgument;
    return std::regex(pattern);
}

// The named text constants of a source: kName[] = "..." and kName = "...".
void ReadConstants(const std::string& text, std::map<std::string, std::string>& constants) {
    static const std::regex constant(R"re(\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*=\s*"([^"]*)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
        constants.emplace((*it)[1].str(), (*it)[2].str());
}

// The text an argument stands for; false for a constant the file does not
// define (a variable, or one of another file: not checked here).
bool Resolve(const std::string& argument, const std::map<std::string, std::string>& constants,
             std::string& out) {
    if (!argument.empty() && argument.front() == '"') {
        out = argument.substr(1, argument.size() - 2);
        return true;
    }
    const auto found = constants.find(argument);
    if (found == constants.end())
        return false;
    out = found->second;
    return true;
}

} // namespace

TEST(StringKeys, EveryKeyTheProgramAsksForIsInTheTables) {
    const std::set<std::string> keys = TableKeys();
    ASSERT_GT(keys.size(), 100u);
    std::vector<std::regex> patterns;
    for (const TAsking& asking : kAskings)
        patterns.push_back(PatternOf(asking));
    std::map<std::string, std::string> missing; // "section key" -> where it is asked for
    std::size_t asked = 0;
    for (const char* folder : {"game", "gamedata", "engine"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUOR_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            const std::string whole = ReadText(entry.path());
            std::map<std::string, std::string> constants;
            ReadConstants(whole, constants);
            fs::path header = entry.path();
            header.replace_extension(".h");
            if (fs::exists(header))
                ReadConstants(ReadText(header), constants);
            for (std::size_t i = 0; i < patterns.size(); ++i) {
                // Only the places that name the function (with the line after,
                // for arguments that wrap) go through the pattern.
                std::string text;
                for (std::size_t at = whole.find(kAskings[i].name); at != std::string::npos;
                     at = whole.find(kAskings[i].name, at + 1)) {
                    const std::size_t begin = at > 0 ? at - 1 : 0;
                    std::size_t end = whole.find('\n', at);
                    end = end == std::string::npos ? whole.size() : whole.find('\n', end + 1);
                    text +=
                        whole.substr(begin, (end == std::string::npos ? whole.size() : end) - begin) + "\n";
                }
                for (std::sregex_iterator it(text.begin(), text.end(), patterns[i]), end; it != end; ++it) {
                    const std::smatch& m = *it;
                    std::string section, key;
                    if (kAskings[i].section) {
                        section = kAskings[i].section;
                        if (!Resolve(m[1].str(), constants, key))
                            continue;
                    } else if (!Resolve(m[1].str(), constants, section) ||
                               !Resolve(m[2].str(), constants, key)) {
                        continue;
                    }
                    ++asked;
                    const std::string name = Lower(section) + " " + Lower(key);
                    if (!keys.count(name))
                        missing.emplace(name, fs::relative(entry.path(), QUOR_SOURCE_DIR).string());
                }
            }
        }
    }
    EXPECT_GT(asked, 50u);
    std::string report;
    for (const auto& [name, where] : missing)
        report += "  [" + name.substr(0, name.find(' ')) + "] " + name.substr(name.find(' ') + 1) + " (" +
                  where + ")\n";
    EXPECT_TRUE(missing.empty()) << "texts asked for but missing from the string tables:\n" << report;
}
