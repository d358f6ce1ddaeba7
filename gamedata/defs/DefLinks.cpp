/*
 * Gives the loaders one way to reach string texts, sound definitions and icon definitions. Icon
 * calls go through a single shared link table, built with the real icon functions on first use and
 * replaced whole by SetDefLinks. Text and sound lookups bypass the links.
 */
#include "gamedata/defs/DefLinks.h"

#include "engine/files/HashIni.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/Strings.h"

namespace {

// The library's own icon table, unless a test installs another.
TDefLinks DefaultLinks() {
    TDefLinks links{};
    links.findIconDef = [](const char* name) { return FindIconDef(name); };
    links.loadIconDefs = LoadIconDefs;
    links.freeIconDefs = FreeIconDefs;
    return links;
}

TDefLinks& Links() {
    static TDefLinks links = DefaultLinks();
    return links;
}

} // namespace

const TDefLinks& GetDefLinks() {
    return Links();
}

void SetDefLinks(const TDefLinks* links) {
    Links() = links ? *links : DefaultLinks();
}

const char* DefString(const char* section, const char* key) {
    const char* text = GetString(section, key, 0);
    // An absent text becomes the empty one, so callers can read the result without a null test.
    return text ? text : "";
}

void ForEachDefString(const char* section, void (*visit)(const char* key, const char* value, void* context),
                      void* context) {
    CHashIni* table = GetStringTable();
    tagSection* s = table && section ? table->GetSection(section) : nullptr;
    if (!s || !visit)
        return;
    for (tagKey* k = table->GetFirstKey(s); k; k = table->GetNextKey(k)) {
        const char* key = table->GetKeyName(k);
        // Keys without a name are passed over; the value is handed on just as the table gives it.
        if (key && *key)
            visit(key, table->GetKeyValue(k), context);
    }
}

tagSoundDef* DefSound(const char* name) {
    if (!name || !*name)
        return nullptr;
    return FindSoundDef(name);
}

tagIconDef* DefIcon(const char* name) {
    if (!name || !*name || !Links().findIconDef)
        return nullptr;
    return Links().findIconDef(name);
}
