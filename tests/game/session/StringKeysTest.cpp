// Every text the program asks the string tables for by a fixed section and
// key exists in the starter content's tables: a missing one shows the player
// the bare key ("demover") instead of a sentence. The program's sources are
// read for the calls that name a key, and the tables the content writes for
// the keys.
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

// A way the program names a text: a call whose arguments hold the section
// and the key as literals, or the key alone in a fixed section.
struct TAsking {
    const char* name; // the function, looked for before the pattern is tried
    const char* pattern;
    const char* section; // null: the first group is the section, the second the key
};

const TAsking kAskings[] = {
    {"GetString", R"re(\bGetString\(\s*"([^"]+)"\s*,\s*"([^"]+)")re", nullptr},
    {"StringOf", R"re(\bStringOf\(\s*"([^"]+)"\s*,\s*"([^"]+)")re", nullptr},
    {"ShowMessage", R"re(\bShowMessage\(\s*"([^"]+)"\s*,\s*"([^"]+)")re", nullptr},
    {"AddStringMessage", R"re(\bAddStringMessage\(\s*"([^"]+)"\s*,\s*"([^"]+)")re", nullptr},
    {"ShowDemoError", R"re(\bShowDemoError\(\s*"([^"]+)")re", "err"},
    {"ShowSessionError", R"re(\bShowSessionError\(\s*"([^"]+)")re", "err"},
    {"ShowFailure", R"re(\bShowFailure\(\s*[A-Za-z_]\w*\s*,\s*"([^"]+)")re", "err"},
    {"AddViewMessage", R"re(\bAddViewMessage\(\s*"([^"]+)")re", "viewmsg"},
};

} // namespace

TEST(StringKeys, EveryKeyTheProgramAsksForIsInTheTables) {
    const std::set<std::string> keys = TableKeys();
    ASSERT_GT(keys.size(), 100u);
    std::vector<std::regex> patterns;
    for (const TAsking& asking : kAskings)
        patterns.emplace_back(asking.pattern);
    std::map<std::string, std::string> missing; // "section key" -> where it is asked for
    std::size_t asked = 0;
    for (const char* folder : {"game", "gamedata", "engine"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUOR_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            const std::string whole = ReadText(entry.path());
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
                    const std::string section = kAskings[i].section ? kAskings[i].section : m[1].str();
                    const std::string key = kAskings[i].section ? m[1].str() : m[2].str();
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
