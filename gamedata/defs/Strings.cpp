/*
 * Merges string files into one ini table and looks texts up in it. Loading passes each entry
 * through StoreValue, which splits it at '|' into numbered keys; GetString composes the same keys
 * through ComposeKey, so both sides agree on the naming. The table is created by the first file
 * that opens and lives until QuorFreeStrings. Lookups share one result buffer in g_strings.
 */
#include "gamedata/defs/Strings.h"

#include "compat/MessageBox.h"
#include "engine/core/Pools.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct TStringState {
    CHashIni* table = nullptr;
    char result[kStringBufferSize] = {};
};
TStringState g_strings;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The key of piece `index`: the key itself for 0, else key + decimal index.
// False when the name does not fit the key buffer.
bool ComposeKey(char (&out)[kStringKeySize], const char* key, unsigned index) {
    int n = index ? std::snprintf(out, sizeof out, "%s%u", key, index)
                  : std::snprintf(out, sizeof out, "%s", key);
    // snprintf returns the length the full text needs, so a value of sizeof out or more means the
    // key was cut.
    return n >= 0 && n < int(sizeof out);
}

// Splits "Yes | No" under key K into K = "Yes" and K1 = "No", dropping the blanks around the bar.
// An empty piece in the middle is stored as empty text, so "a||b" still puts "b" at K2.
void StoreValue(CHashIni& table, const char* section, const char* key, const char* value) {
    if (!std::strchr(value, '|')) {
        table.Set(section, key, value);
        return;
    }
    unsigned index = 0;
    const char* p = value;
    for (;;) {
        const char* bar = std::strchr(p, '|');
        const char* end = bar ? bar : p + std::strlen(p);
        const char* last = end;
        while (last > p && IsBlank(last[-1]))
            --last;
        // An empty last piece (a value ending in '|') adds no entry.
        if (bar || last > p) {
            char name[kStringKeySize];
            if (ComposeKey(name, key, index))
                table.Set(section, name, std::string(p, last).c_str());
        }
        if (!bar)
            break;
        p = bar + 1;
        while (IsBlank(*p))
            ++p;
        ++index;
    }
}

} // namespace

CHashIni* GetStringTable() {
    return g_strings.table;
}

int ShowLibraryMessage(const char* text, const char* caption, UINT flags) {
    return MessageBox(nullptr, text, caption ? caption : "QUOR", flags);
}

int LoadStringFile(const char* name, TError* error) {
    std::unique_ptr<CHashIni> file(OpenIniFile(name, error));
    if (!file)
        return 1;
    // Only the first file creates the table; later files add their entries to the same one.
    if (!g_strings.table)
        g_strings.table = new CHashIni(20, 500, nullptr, true);
    char value[kStringValueLimit];
    for (tagSection* s = file->GetFirstSection(); s; s = file->GetNextSection(s)) {
        const char* section = file->GetSectionName(s);
        for (tagKey* k = file->GetFirstKey(s); k; k = file->GetNextKey(k)) {
            const char* key = file->GetKeyName(k);
            if (!key || !*key)
                continue; // a comment line
            const char* text = file->GetKeyValue(k);
            // Cuts the whole value to 1023 characters before it is split, so the limit covers all
            // its pieces together.
            std::snprintf(value, sizeof value, "%s", text ? text : "");
            StoreValue(*g_strings.table, section, key, value);
        }
    }
    return 0;
}

int QuorLoadStrings() {
    if (LoadStringFile("LOCAL\\strings.ini", nullptr) != 0) {
        ShowLibraryMessage("Cannot load file: STRINGS.INI", "QUOR", MB_OK);
        return 1;
    }
    // Passing an error variable keeps OpenIniFile from reporting a missing second file itself,
    // leaving just the message below. The entries of the first file stay in the table after this
    // failure.
    TError error = nullptr;
    if (LoadStringFile("LOCAL\\strings2.ini", &error) != 0) {
        ShowLibraryMessage("Cannot load file: STRINGS2.INI", "QUOR", MB_OK);
        return 1;
    }
    return 0;
}

void QuorFreeStrings() {
    delete g_strings.table;
    g_strings.table = nullptr;
}

const char* GetString(const char* section, const char* key, WORD index) {
    // Cleared first, so that each early return and a missing entry give an empty text instead of
    // the previous result.
    g_strings.result[0] = '\0';
    if (!g_strings.table || !section || !key)
        return g_strings.result;
    char name[kStringKeySize];
    if (!ComposeKey(name, key, index))
        return g_strings.result;
    if (const char* value = g_strings.table->Get(section, name))
        std::snprintf(g_strings.result, sizeof g_strings.result, "%s", value);
    return g_strings.result;
}

const char* QuorGetString(const char* section, const char* key, WORD index) {
    return GetString(section, key, index);
}
