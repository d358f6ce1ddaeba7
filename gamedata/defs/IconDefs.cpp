/*
 * Keeps a fixed table of icons, each owning the picture loaded for it. LoadIconDefs empties the
 * table and fills it in section order; lookups go by name, by number or through an object's race
 * part. Pointers into the table keep their address, but their contents are cleared by
 * FreeIconDefs.
 */
#include "gamedata/defs/IconDefs.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/NameIndex.h"
#include "gamedata/defs/ObjectDefs.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct TIconState {
    tagIconDef defs[kMaxIconDefs] = {};
    int count = 0;
};
TIconState g_icons;
// The definitions by name; reset whenever the table is emptied.
CNameIndex g_iconsByName;

} // namespace

int GetIconDefCount() {
    return g_icons.count;
}

// Compares addresses, not names, so a copy of a record gives 0. The first icon has number 1, which
// leaves 0 free for none.
DWORD GetIconDefId(const tagIconDef* icon) {
    for (int i = 0; icon && i < g_icons.count; ++i) {
        if (&g_icons.defs[i] == icon)
            return DWORD(i + 1);
    }
    return 0;
}

tagIconDef* GetIconDefById(DWORD id) {
    if (id == 0 || id > DWORD(g_icons.count))
        return nullptr;
    return &g_icons.defs[id - 1];
}

int LoadIconDefs() {
    FreeIconDefs();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\icons.ini", nullptr));
    if (!ini)
        return 0;
    for (tagSection* s = ini->GetFirstSection(); s && g_icons.count < kMaxIconDefs;
         s = ini->GetNextSection(s)) {
        const char* section = ini->GetSectionName(s);
        tagIconDef& icon = g_icons.defs[g_icons.count];
        icon = tagIconDef{};
        std::snprintf(icon.name, sizeof icon.name, "%s", section);
        if (const char* image = ini->Get(section, "image")) {
            // Takes at most 199 characters of the path. An empty path leaves the picture null.
            std::string path(image, 0, kIconImagePathLimit);
            if (!path.empty())
                icon.picture = GetImage(path.c_str(), nullptr);
        }
        std::int32_t index = 0;
        ini->Get(section, "index", index);
        // Only 16 bits are kept, so the index should lie within -32768 to 32767.
        icon.index = std::int16_t(index);
        ++g_icons.count;
    }
    return 0;
}

void FreeIconDefs() {
    for (int i = 0; i < g_icons.count; ++i) {
        // Deleting a null picture does nothing, so icons without an image need no test.
        delete g_icons.defs[i].picture;
        g_icons.defs[i] = tagIconDef{};
    }
    g_icons.count = 0;
    g_iconsByName.Reset();
}

tagIconDef* FindIconDef(const char* name) {
    if (!name)
        return nullptr;
    const int i = g_iconsByName.Find(name, g_icons.count, [](int e) { return g_icons.defs[e].name; });
    return i < 0 ? nullptr : &g_icons.defs[i];
}

tagIconDef* FindIconDef(const TObjectDef* def, int race) {
    // A definition without a part for this race gives null; otherwise the first icon of the part
    // is used, which may itself be null.
    const tagRaceDef* part = GetRaceDef(def, race);
    return part ? part->icons[0] : nullptr;
}

tagIconDef* FindIconDef(WORD classId, int race) {
    if (classId == 0)
        return nullptr;
    return FindIconDef(FindObjectDef(classId, 0), race);
}
