#include "gamedata/defs/DefLinks.h"

namespace {

TDefLinks& Links() {
    static TDefLinks links{};
    return links;
}

}  // namespace

const TDefLinks& GetDefLinks() {
    return Links();
}

void SetDefLinks(const TDefLinks* links) {
    Links() = links ? *links : TDefLinks{};
}

const char* DefString(const char* section, const char* key) {
    const char* text = Links().getString ? Links().getString(section, key) : nullptr;
    return text ? text : "";
}

void ForEachDefString(const char* section, void (*visit)(const char* key, const char* value, void* context),
                      void* context) {
    if (Links().forEachString && visit)
        Links().forEachString(section, visit, context);
}

tagSoundDef* DefSound(const char* name) {
    if (!name || !*name || !Links().findSoundDef)
        return nullptr;
    return Links().findSoundDef(name);
}

tagIconDef* DefIcon(const char* name) {
    if (!name || !*name || !Links().findIconDef)
        return nullptr;
    return Links().findIconDef(name);
}

tagDrawDef* DefUseDrawDef(tagDrawDef* def) {
    if (def && Links().useDrawDef)
        Links().useDrawDef(def);
    return def;
}
