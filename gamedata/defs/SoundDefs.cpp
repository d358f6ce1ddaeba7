/*
 * Builds the table of named sounds from the ini file and answers lookups by name. Each section
 * other than "priority" becomes one definition whose keys are file names and whose values are
 * weights. FindSoundDef also adds to the table, so the count can grow after loading. Definitions,
 * their count and the priorities share g_sounds, while g_soundsByName indexes the definitions and
 * has to be reset together with them. Each definition owns its variant array until FreeSoundDefs
 * releases it.
 */
#include "gamedata/defs/SoundDefs.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/NameIndex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TSoundPriority {
    char name[32];
    BYTE priority;
};

struct TSoundState {
    tagSoundDef defs[kMaxSoundDefs] = {};
    int count = 0;
    TSoundPriority priorities[kMaxSoundPriorities] = {};
    int priorityCount = 0;
};
TSoundState g_sounds;
// The definitions by name; reset whenever the table is emptied.
CNameIndex g_soundsByName;

void CopyName(char (&out)[32], const char* name) {
    std::snprintf(out, sizeof out, "%s", name);
}

void SetPath(tagSoundVariant& variant, const std::string& path) {
    std::snprintf(variant.path, sizeof variant.path, "%s", path.c_str());
}

} // namespace

int GetSoundDefCount() {
    return g_sounds.count;
}

int LoadSoundDefs() {
    FreeSoundDefs();
    // FreeSoundDefs leaves the priorities alone, so a reload has to restart their count here.
    g_sounds.priorityCount = 0;
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\sounds.ini", nullptr));
    if (!ini)
        return 1;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s)) {
        const char* section = ini->GetSectionName(s);
        if (StrCompareNoCase(section, "priority") == 0)
            continue;
        std::vector<tagSoundVariant> variants;
        DWORD sum = 0;
        for (tagKey* k = ini->GetFirstKey(s); k; k = ini->GetNextKey(k)) {
            const char* file = ini->GetKeyName(k);
            if (!file || !*file)
                continue;
            std::int32_t weight = 0;
            ini->Get(section, file, weight);
            tagSoundVariant v{};
            // Ranges follow each other without gaps: weights 30, -5 and 70 give 0-30, 30-30 and
            // 30-100. A weight of zero or less adds nothing, which leaves that variant an empty
            // range.
            v.rangeStart = WORD(sum);
            sum += DWORD(weight > 0 ? weight : 0);
            v.rangeEnd = WORD(sum > 0xFFFF ? 0xFFFF : sum);
            SetPath(v, std::string("SOUND\\") + file);
            variants.push_back(v);
        }
        // A section without usable keys gets no definition, and once the table is full further
        // sections are passed over without an error.
        if (variants.empty() || g_sounds.count >= kMaxSoundDefs)
            continue;
        tagSoundDef& def = g_sounds.defs[g_sounds.count];
        // The array comes from malloc because FreeSoundDefs releases it with std::free; new or a
        // vector's own storage would not match.
        def.variants = static_cast<tagSoundVariant*>(std::malloc(variants.size() * sizeof(tagSoundVariant)));
        if (!def.variants)
            continue;
        std::memcpy(def.variants, variants.data(), variants.size() * sizeof(tagSoundVariant));
        def.variantCount = WORD(variants.size());
        CopyName(def.name, section);
        ++g_sounds.count;
    }
    for (tagKey* k = ini->GetFirstKey("priority"); k && g_sounds.priorityCount < kMaxSoundPriorities;
         k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        if (!name || !*name)
            continue;
        std::int32_t priority = 0;
        ini->Get("priority", name, priority);
        TSoundPriority& p = g_sounds.priorities[g_sounds.priorityCount++];
        CopyName(p.name, name);
        p.priority = BYTE(priority);
    }
    return 0;
}

void FreeSoundDefs() {
    for (int i = 0; i < g_sounds.count; ++i) {
        std::free(g_sounds.defs[i].variants);
        g_sounds.defs[i] = tagSoundDef{};
    }
    g_sounds.count = 0;
    g_soundsByName.Reset();
}

tagSoundDef* FindSoundDef(const char* name) {
    if (!name || !*name)
        return nullptr;
    const int found = g_soundsByName.Find(name, g_sounds.count, [](int e) { return g_sounds.defs[e].name; });
    if (found >= 0)
        return &g_sounds.defs[found];
    if (g_sounds.count >= kMaxSoundDefs)
        return nullptr;
    // The variant is allocated before the count grows, so a failed allocation leaves the table
    // unchanged. Like the loaded arrays, it is released with std::free.
    auto* variant = static_cast<tagSoundVariant*>(std::calloc(1, sizeof(tagSoundVariant)));
    if (!variant)
        return nullptr;
    variant->rangeStart = 0;
    variant->rangeEnd = kDefaultSoundRange;
    std::string path = std::string("SOUND\\") + name;
    SetPath(*variant, VfsExists(path.c_str()) ? path : std::string(name));
    tagSoundDef& def = g_sounds.defs[g_sounds.count++];
    CopyName(def.name, name);
    def.variantCount = 1;
    def.variants = variant;
    return &def;
}

// Scans in file order, so the first of two entries with the same name decides.
BYTE FindSoundPriority(const char* name) {
    if (!name)
        return 0;
    for (int i = 0; i < g_sounds.priorityCount && g_sounds.priorities[i].name[0]; ++i) {
        if (StrCompareNoCase(g_sounds.priorities[i].name, name) == 0)
            return g_sounds.priorities[i].priority;
    }
    return 0;
}
