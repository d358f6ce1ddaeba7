/*
 * Builds the global array of computer-player scripts from ini files. Entries are gathered in a
 * vector, the default one first, and then copied to a single heap array whose length goes into the
 * global count. A reload frees the old array before it starts, so pointers into it must not be
 * kept across one.
 */
#include "gamedata/defs/AIScripts.h"

#include "engine/core/StringUtil.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/IniRead.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

TAIScript* g_pAIScriptInfo = nullptr;
DWORD g_dwAIScriptInfoCount = 0;

namespace {

// The scripts of one ai.ini, with `folder` as their path prefix. A file that
// does not open adds nothing.
void AddScripts(std::vector<TAIScript>& list, const std::string& folder) {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile((folder + "\\ai.ini").c_str(), &error));
    if (!ini)
        return;
    tagSection* s = ini->GetSection("scripts");
    // The key name is what the player sees and the value is the script's file name; an entry
    // lacking either is skipped.
    for (tagKey* k = s ? ini->GetFirstKey(s) : nullptr; k; k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        const char* file = ini->GetKeyValue(k);
        if (!name || !*name || !file || !*file)
            continue;
        TAIScript entry{};
        std::snprintf(entry.path, sizeof(entry.path), "%s\\%s", folder.c_str(), file);
        // The entry starts out zeroed and one byte is held back, so a name that has to be cut
        // still ends in a zero.
        CopyText(entry.name, name, sizeof(entry.name) - 1);
        list.push_back(entry);
    }
}

} // namespace

void QuorLoadAIScriptsInfo() {
    QuorFreeAIScriptInfo();
    std::vector<TAIScript> list;
    TAIScript first{};
    CopyText(first.name, DefString("chooseai", "default"), sizeof(first.name) - 1);
    list.push_back(first);

    AddScripts(list, "DATA\\AI");

    // The folders are collected first and read only after the search is closed, so no ini file is
    // opened in the middle of it.
    std::vector<std::string> folders;
    TFindRecord record;
    if (VfsFindFirst(&record, "AI") == nullptr) {
        do {
            if (!record.pszName || !(record.dwAttributes & FILEATTR_DIRECTORY) ||
                std::strcmp(record.pszName, ".") == 0 || std::strcmp(record.pszName, "..") == 0)
                continue;
            // A folder found in two sources of the merged root is read once.
            const std::string folder = std::string("AI\\") + record.pszName;
            bool seen = false;
            for (const std::string& f : folders)
                seen = seen || StrCompareNoCase(f.c_str(), folder.c_str()) == 0;
            if (!seen)
                folders.push_back(folder);
        } while (VfsFindNext(&record) == nullptr);
        VfsFindClose(&record);
    }
    for (const std::string& folder : folders)
        AddScripts(list, folder);

    g_pAIScriptInfo = new TAIScript[list.size()];
    // Copying raw bytes works because TAIScript holds only character arrays; a member such as
    // std::string would need a real copy.
    std::memcpy(g_pAIScriptInfo, list.data(), list.size() * sizeof(TAIScript));
    g_dwAIScriptInfoCount = static_cast<DWORD>(list.size());
}

void QuorFreeAIScriptInfo() {
    // Deleting null does nothing, so the first load may call this too.
    delete[] g_pAIScriptInfo;
    g_pAIScriptInfo = nullptr;
    g_dwAIScriptInfoCount = 0;
}
