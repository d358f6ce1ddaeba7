// What the definition loaders take from the neighbouring tables of the game
// data: string-table texts, sound, icon and hero-name definitions and the
// formula table. The library's start-up installs the real functions; tests
// install small fakes. An entry left null makes the loaders do without: no
// text, no sound or icon, a loading step that does nothing.
#pragma once

struct tagSoundDef;
struct tagIconDef;
struct tagDrawDef;

struct TDefLinks {
    // The text of (section, key, index 0) in the string table; never null.
    const char* (*getString)(const char* section, const char* key);
    // Calls `visit` for every key of a string-table section, in order.
    void (*forEachString)(const char* section, void (*visit)(const char* key, const char* value, void* context),
                          void* context);
    tagSoundDef* (*findSoundDef)(const char* name);
    tagIconDef* (*findIconDef)(const char* name);
    // Loading steps of LoadData: 0 for success, else the step's result.
    int (*initHeroNames)();
    int (*loadEquations)();
    int (*loadSoundDefs)();
    int (*loadIconDefs)();
    // Freeing steps of FreeData.
    void (*freeEquations)();
    void (*freeSoundDefs)();
    void (*freeIconDefs)();
    void (*doneHeroNames)();
    // Loads a definition's image through the image cache and releases that use
    // at once, so that its geometry is filled and the image cached.
    tagDrawDef* (*useDrawDef)(tagDrawDef* def);
};

const TDefLinks& GetDefLinks();
// Installs a copy of `links`; null puts the empty set back.
void SetDefLinks(const TDefLinks* links);

// Shorthands that apply the rules above.
const char* DefString(const char* section, const char* key);
void ForEachDefString(const char* section, void (*visit)(const char* key, const char* value, void* context),
                      void* context);
tagSoundDef* DefSound(const char* name);
tagIconDef* DefIcon(const char* name);
// Caches a definition's picture; the definition (null stays null).
tagDrawDef* DefUseDrawDef(tagDrawDef* def);
