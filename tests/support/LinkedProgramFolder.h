// A program folder of a test's own over the starter content: every entry of
// the content linked in, but the entries the test makes itself (a quor.ini
// the test may change, a MAPS\ folder of its own maps).
#pragma once

#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

// The folder "Game" in `tmp`; `own` names the entries left out (compared
// without case). Its path with a trailing separator.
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
