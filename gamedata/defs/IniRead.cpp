/*
 * Reads text and numbers from one ini section by walking its keys. SectionText and SectionInt both
 * build on SectionValue, so they treat case and repeated keys alike.
 */
#include "gamedata/defs/IniRead.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"

const char* SectionValue(const CHashIni* ini, const tagSection* section, const char* key) {
    if (!ini || !section || !key)
        return nullptr;
    for (tagKey* k = ini->GetFirstKey(section); k; k = ini->GetNextKey(k)) {
        // Nameless keys are passed over, and the first match ends the search, so later duplicates
        // have no effect.
        const char* name = ini->GetKeyName(k);
        if (name && *name && StrCompareNoCase(name, key) == 0)
            return ini->GetKeyValue(k);
    }
    return nullptr;
}

void CopyText(char* out, const char* text, std::size_t limit) {
    std::size_t n = 0;
    if (text)
        for (; n < limit && text[n]; ++n)
            out[n] = text[n];
    out[n] = '\0';
}

bool SectionText(const CHashIni* ini, const tagSection* section, const char* key, char* out,
                 std::size_t limit) {
    const char* value = SectionValue(ini, section, key);
    CopyText(out, value, limit);
    // Tells an absent key from an empty value, since both leave `out` empty.
    return value != nullptr;
}

std::int32_t SectionInt(const CHashIni* ini, const tagSection* section, const char* key,
                        std::int32_t fallback) {
    const char* value = SectionValue(ini, section, key);
    if (!value)
        return fallback;
    // The fallback serves absent keys only; a value from which no number is stored gives this 0.
    std::int32_t number = 0;
    ParseIntList(value, &number, 1);
    return number;
}
