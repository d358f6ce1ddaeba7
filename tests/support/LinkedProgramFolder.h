// A program folder of the starter content for one test of the program: every
// entry of the starter content linked in but those the test makes itself, and
// the starter settings with one of them changed.
#pragma once

#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The folder "Game" in `tmp`, with a trailing separator: every entry of the
// starter content linked in, but `own` entries (given in lower case, compared
// without case), which the test makes itself.
inline std::string LinkedProgramFolder(const CTempFolder& tmp, const std::vector<std::string>& own) {
    namespace fs = std::filesystem;
    const fs::path folder = tmp.Path() / "Game";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(QUOR_STARTER_CONTENT)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(own.begin(), own.end(), lower) == own.end())
            fs::create_symlink(entry.path(), folder / name);
    }
    return folder.string() + "/";
}

// The starter quor.ini with the line of `key` (written "KEY=") replaced by
// "KEY=value"; empty when the key is not there.
inline std::string StarterIniWith(const std::string& key, const std::string& value) {
    std::ifstream in(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = ini.find(key + "=");
    if (at == std::string::npos)
        return std::string();
    ini.replace(at, ini.find('\n', at) - at, key + "=" + value);
    return ini;
}
