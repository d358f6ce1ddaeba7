// What the definition loaders take from the neighbouring tables of the game
// data: string-table texts, sound and icon definitions and the pictures of the
// image cache. Icon definitions are reached through links: the library's own
// icon table by default; tests may install small fakes, and while a link is
// null the loaders do without icons.
#pragma once

struct tagSoundDef;
struct tagIconDef;
struct tagDrawDef;

struct TDefLinks {
    tagIconDef* (*findIconDef)(const char* name);
    // Loading step of LoadData: 0 for success, else the step's result.
    int (*loadIconDefs)();
    // Freeing step of FreeData.
    void (*freeIconDefs)();
};

const TDefLinks& GetDefLinks();
// Installs a copy of `links`; null puts the library's own icon table back.
void SetDefLinks(const TDefLinks* links);

// The text of (section, key) in the string table; the empty text when absent.
// The result lives until the next call.
const char* DefString(const char* section, const char* key);
// Calls `visit` for every key of a string-table section, in order.
void ForEachDefString(const char* section, void (*visit)(const char* key, const char* value, void* context),
                      void* context);
// The sound definition of a name (null for a null or empty name).
tagSoundDef* DefSound(const char* name);
// The icon definition of a name, or null.
tagIconDef* DefIcon(const char* name);
