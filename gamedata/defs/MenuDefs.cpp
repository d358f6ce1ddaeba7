/*
 * Holds the menus in one fixed table, each with a linked list of entries that point to orders.
 * LoadMenuDefs builds it from the ini file, and the other functions add, copy, search or replace
 * menus through the same table and name index. Entries are heap blocks owned by their menu, while
 * the orders are only referred to and are never freed here.
 */
#include "gamedata/defs/MenuDefs.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/IniRead.h"
#include "gamedata/defs/NameIndex.h"
#include "gamedata/defs/OrderDefs.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

namespace {

struct TMenuTable {
    tagMenuDef records[kMaxMenuDefs];
    int count;
};

// The menus by name; reset whenever the table is emptied.
CNameIndex& ByName() {
    // Built on the first call, so it is ready however early another file's start-up code asks for
    // it.
    static CNameIndex index;
    return index;
}

// Zeroed by the system as its pages are first touched: most of the table is
// never used.
TMenuTable& Table() {
    static const std::unique_ptr<TMenuTable, void (*)(void*)> table(
        static_cast<TMenuTable*>(std::calloc(1, sizeof(TMenuTable))), std::free);
    if (!table)
        throw std::bad_alloc();
    return *table;
}

tagMenuEntry* NewEntry(tagMenuDef* menu, tagOrderDef* order, const char* text) {
    tagMenuEntry* entry = NewMenuEntry(order, text);
    if (!entry)
        return nullptr;
    // Walks the links themselves rather than the entries, so an empty menu needs no special case.
    // Appending at the end keeps the order of the ini file.
    tagMenuEntry** tail = &menu->first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return entry;
}

} // namespace

// The entry starts unlinked, with a null `next` from calloc. Its text is cut to fit, and the
// caller owns it until it is linked into a menu.
tagMenuEntry* NewMenuEntry(tagOrderDef* order, const char* text) {
    auto* entry = static_cast<tagMenuEntry*>(std::calloc(1, sizeof(tagMenuEntry)));
    if (!entry)
        return nullptr;
    entry->order = order;
    CopyText(entry->text, text, sizeof(entry->text) - 1);
    return entry;
}

// Keys are resolved with FindOrderDef, so the order definitions must be loaded first. An error
// stops the load at once, and the menus added up to then stay in the table.
TError LoadMenuDefs() {
    FreeMenuDefs();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\menu.ini", nullptr));
    if (!ini)
        return ERR_ALLOCFAIL;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s)) {
        tagMenuDef* menu = AddMenuDef(ini->GetSectionName(s));
        if (!menu)
            return ERR_OUTOFRANGE;
        for (tagKey* k = ini->GetFirstKey(s); k; k = ini->GetNextKey(k)) {
            const char* key = ini->GetKeyName(k);
            if (!key || !*key)
                continue;
            // "default" and "capturekeys" are reserved, in any case: an order with such a name
            // could not be listed as an entry here.
            if (StrCompareNoCase(key, "default") == 0) {
                menu->defaultOrder = FindOrderDef(ini->GetKeyValue(k));
            } else if (StrCompareNoCase(key, "capturekeys") == 0) {
                menu->captureKeys = 1;
            } else {
                tagOrderDef* order = FindOrderDef(key);
                if (!order) {
                    DefsDebugText("Unknown order %s in menu %s\n", key, menu->name);
                    return ERR_NOTFOUND;
                }
                if (!NewEntry(menu, order, ini->GetKeyValue(k)))
                    return ERR_ALLOCFAIL;
            }
        }
    }
    return nullptr;
}

tagMenuDef* FindMenuDef(const char* name) {
    if (!name || !*name)
        return nullptr;
    TMenuTable& t = Table();
    const int i = ByName().Find(name, t.count, [&t](int e) { return t.records[e].name; });
    return i < 0 ? nullptr : &t.records[i];
}

// Several menus may contain the order; the first in table order is returned.
tagMenuDef* FindMenuDef(const tagOrderDef* order) {
    if (!order)
        return nullptr;
    TMenuTable& t = Table();
    for (int i = 0; i < t.count; ++i)
        if (FindOrderDef(&t.records[i], order->name))
            return &t.records[i];
    return nullptr;
}

tagMenuDef* AddMenuDef(const char* name) {
    TMenuTable& t = Table();
    // Adding stops one short of the array size, so the last slot can be filled only by
    // RestoreMenuDefs.
    if (t.count >= kMaxMenuDefs - 1) {
        ShowDefsMessage(DefString("err", "menuroom"));
        return nullptr;
    }
    tagMenuDef* menu = &t.records[t.count++];
    std::memset(menu, 0, sizeof(*menu));
    CopyText(menu->name, name, sizeof(menu->name) - 1);
    return menu;
}

tagMenuEntry* AddMenuEntry(tagMenuDef* menu, tagOrderDef* order, char character) {
    if (!menu)
        return nullptr;
    const char text[2] = {character, '\0'};
    return NewEntry(menu, order, text);
}

void DelMenuEntry(tagMenuDef* menu, tagMenuEntry* entry) {
    if (!menu || !entry)
        return;
    // `link` is the pointer that leads to the entry, so the first entry and later ones are
    // unlinked alike. An entry that isn't in this menu is neither unlinked nor freed.
    for (tagMenuEntry** link = &menu->first; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            std::free(entry);
            return;
        }
    }
}

tagMenuDef* CopyMenuDef(const tagMenuDef* menu, const char* name) {
    if (!menu)
        return nullptr;
    tagMenuDef* copy = AddMenuDef(name);
    if (!copy)
        return nullptr;
    // The copy gets entries of its own that refer to the same orders, so either menu can be freed
    // alone. If memory runs out, the shorter copy is still returned.
    for (const tagMenuEntry* e = menu->first; e; e = e->next)
        if (!NewEntry(copy, e->order, e->text))
            break;
    return copy;
}

void FreeMenuEntries(tagMenuEntry* entry) {
    while (entry) {
        // Read before the entry is freed, since its memory must not be touched afterwards.
        tagMenuEntry* next = entry->next;
        std::free(entry);
        entry = next;
    }
}

void FreeMenuDefs() {
    TMenuTable& t = Table();
    for (int i = 0; i < t.count; ++i)
        FreeMenuEntries(t.records[i].first);
    // Records past the count are clear: a menu is cleared as it is added,
    // and a restore clears the rest.
    std::memset(t.records, 0, sizeof(t.records[0]) * std::size_t(t.count));
    t.count = 0;
    ByName().Reset();
}

int GetMenuDefCount() {
    return Table().count;
}

tagMenuDef* GetMenuDef(int index) {
    TMenuTable& t = Table();
    return index >= 0 && index < t.count ? &t.records[index] : nullptr;
}

// Takes over the entry lists of `menus` instead of copying them, so they must be heap entries like
// those of NewMenuEntry. A count out of range is treated as 0: the table ends up empty and the
// caller keeps its lists.
void RestoreMenuDefs(tagMenuDef* menus, int count) {
    TMenuTable& t = Table();
    if (count < 0 || count > kMaxMenuDefs)
        count = 0;
    // The old lists must go before the slots are overwritten, or nothing would point to them any
    // more.
    for (int i = 0; i < t.count; ++i) {
        FreeMenuEntries(t.records[i].first);
        t.records[i].first = nullptr;
    }
    for (int i = 0; i < count; ++i) {
        tagMenuDef& slot = t.records[i];
        std::memcpy(slot.name, menus[i].name, sizeof(slot.name));
        slot.name[sizeof(slot.name) - 1] = '\0';
        slot.first = menus[i].first;
        // The table owns the list now; clearing the caller's pointer prevents it from being freed
        // twice.
        menus[i].first = nullptr;
    }
    // Keeps records past the count clear, which FreeMenuDefs relies on when it wipes only the
    // counted ones.
    for (int i = count; i < kMaxMenuDefs; ++i)
        std::memset(&t.records[i], 0, sizeof(t.records[i]));
    t.count = count;
    // Every name may have changed.
    ByName().Reset();
}
