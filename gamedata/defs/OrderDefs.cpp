/*
 * Keeps the order definitions in one fixed table and finds them by name, by id or through a menu.
 * Loading empties the table, then turns each section of the orders file into a record with its
 * texts and the next id; further orders can be appended from a template. A name index speeds up
 * lookups and has to be reset when records are replaced wholesale. Saving and restoring work on
 * the complete record array, and a high-water mark tells the next clearing how much may be dirty.
 */
#include "gamedata/defs/OrderDefs.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/IniRead.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/NameIndex.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>

namespace {

struct TOrderTable {
    tagOrderDef records[kMaxOrderDefs];
    int count;
    DWORD nextId;
    // The records below this or the count may hold something; the rest are
    // clear. The whole table once it was handed out to be written.
    int written;
};

// The orders by name; reset whenever the table is emptied.
CNameIndex& ByName() {
    static CNameIndex index;
    return index;
}

// Zeroed by the system as its pages are first touched: most of the table is
// never used.
TOrderTable& Table() {
    // Built once, on first use, and kept in place until the program ends, which is why record
    // pointers stay valid across reloads, though their contents change. Ids start at 1 because 0
    // means no order.
    static const std::unique_ptr<TOrderTable, void (*)(void*)> table = [] {
        std::unique_ptr<TOrderTable, void (*)(void*)> t(
            static_cast<TOrderTable*>(std::calloc(1, sizeof(TOrderTable))), std::free);
        if (!t)
            throw std::bad_alloc();
        t->nextId = 1;
        return t;
    }();
    return *table;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Needs the order's name to be set, as it is the key for both texts. The caption is the display
// name, followed by " - " and the extra text when there is one: "Attack" with "A" gives "Attack -
// A".
void FillTexts(tagOrderDef* order) {
    CopyText(order->displayName, DefString("orders_names", order->name), sizeof(order->displayName) - 1);
    std::string caption = order->displayName;
    const char* extra = DefString("orders_add", order->name);
    if (extra && *extra) {
        caption += " - ";
        caption += extra;
    }
    CopyText(order->caption, caption.c_str(), sizeof(order->caption) - 1);
}

void ShowTableFull() {
    ShowDefsMessage(DefString("err", "orderroom"));
}

} // namespace

int LoadOrderDefs() {
    // Clears old records and restarts the ids, so a reload begins at id 1 and a missing file
    // leaves an empty table.
    FreeOrderDefs();
    TOrderTable& t = Table();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\orders.ini", nullptr));
    if (!ini)
        return 0;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s)) {
        // Orders read before the table filled up stay usable; the remaining sections are skipped.
        if (t.count >= kMaxOrderDefs) {
            ShowTableFull();
            break;
        }
        tagOrderDef* order = &t.records[t.count++];
        CopyText(order->name, ini->GetSectionName(s), sizeof(order->name) - 1);
        char action[256];
        SectionText(ini.get(), s, "ACTION", action, sizeof(action) - 1);
        // Splits ACTION at its first run of blanks: "build  house 2" gives the action "build" and
        // the parameters "house 2". Without a blank both positions stop at the terminator and the
        // parameters are empty.
        std::size_t verbEnd = 0;
        while (action[verbEnd] && !IsBlank(action[verbEnd]))
            ++verbEnd;
        std::size_t paramStart = verbEnd;
        while (IsBlank(action[paramStart]))
            ++paramStart;
        CopyText(order->params, action + paramStart, sizeof(order->params) - 1);
        // Cut only after the blanks were skipped; a terminator written earlier would stop that
        // scan at once and lose the parameters.
        action[verbEnd] = '\0';
        CopyText(order->action, action, sizeof(order->action) - 1);
        order->image = static_cast<std::int16_t>(SectionInt(ini.get(), s, "IMG", 0));
        SectionText(ini.get(), s, "PLACE", order->place, 31);
        SectionText(ini.get(), s, "ENABLE", order->enable, 31);
        SectionText(ini.get(), s, "CLASSNAME", order->className, 31);
        SectionText(ini.get(), s, "SUBMENU", order->submenu, 15);
        // Follows the name copy above, because the texts are looked up by the stored name.
        FillTexts(order);
        order->id = t.nextId++;
    }
    return 0;
}

void FreeOrderDefs() {
    TOrderTable& t = Table();
    // The loader fills records that it takes as clear.
    const int used = t.count > t.written ? t.count : t.written;
    std::memset(t.records, 0, sizeof(t.records[0]) * std::size_t(used));
    t.count = 0;
    t.written = 0;
    t.nextId = 1;
    ByName().Reset();
}

tagOrderDef* FindOrderDef(const char* name) {
    if (!name || !*name)
        return nullptr;
    TOrderTable& t = Table();
    // The index works with record numbers and reads names through the callback, limited to the
    // records in use. A negative number means no match.
    const int i = ByName().Find(name, t.count, [&t](int e) { return t.records[e].name; });
    return i < 0 ? nullptr : &t.records[i];
}

tagOrderDef* FindOrderDef(DWORD id) {
    if (id == 0)
        return nullptr;
    // Searches rather than computing a position from the id, since a restored table brings its own
    // ids.
    TOrderTable& t = Table();
    for (int i = 0; i < t.count; ++i)
        if (t.records[i].id == id)
            return &t.records[i];
    return nullptr;
}

tagOrderDef* FindOrderDef(const tagMenuDef* menu, const char* name) {
    if (!menu || !name)
        return nullptr;
    // Entries without an order are passed over, and the first matching name wins.
    for (const tagMenuEntry* e = menu->first; e; e = e->next)
        if (e->order && StrCompareNoCase(e->order->name, name) == 0)
            return e->order;
    return nullptr;
}

DWORD GetOrderID(const char* name) {
    const tagOrderDef* order = FindOrderDef(name);
    return order ? order->id : 0;
}

tagOrderDef* AddOrderDef(const char* name, const tagOrderDef* model) {
    TOrderTable& t = Table();
    if (t.count >= kMaxOrderDefs) {
        ShowTableFull();
        return nullptr;
    }
    tagOrderDef* order = &t.records[t.count++];
    // The slot may still hold data from a restored or directly written table, so it is cleared
    // before use.
    std::memset(order, 0, sizeof(*order));
    CopyText(order->name, name, sizeof(order->name) - 1);
    order->id = t.nextId++;
    // Copies only the texts, the target included. The name and id are the new order's own, and the
    // image number and arguments stay zero.
    if (model) {
        std::memcpy(order->displayName, model->displayName, sizeof(order->displayName));
        std::memcpy(order->submenu, model->submenu, sizeof(order->submenu));
        std::memcpy(order->action, model->action, sizeof(order->action));
        std::memcpy(order->params, model->params, sizeof(order->params));
        std::memcpy(order->caption, model->caption, sizeof(order->caption));
        std::memcpy(order->place, model->place, sizeof(order->place));
        std::memcpy(order->enable, model->enable, sizeof(order->enable));
        std::memcpy(order->className, model->className, sizeof(order->className));
        std::memcpy(order->target, model->target, sizeof(order->target));
    }
    return order;
}

int GetOrderDefCount() {
    return Table().count;
}

tagOrderDef* GetOrderDef(int index) {
    TOrderTable& t = Table();
    return index >= 0 && index < t.count ? &t.records[index] : nullptr;
}

DWORD GetNextOrderID() {
    return Table().nextId;
}

tagOrderDef* GetOrderDefTable() {
    TOrderTable& t = Table();
    // The caller may write any record through this pointer, so the next clearing has to cover the
    // whole table.
    t.written = kMaxOrderDefs;
    return t.records;
}

// The source must hold all kMaxOrderDefs records whatever the count, and must not be this table
// itself, because memcpy forbids overlap. A count of -1 or 2001 becomes 0, while the records are
// still copied.
void RestoreOrderDefs(const tagOrderDef* records, int count, DWORD nextId) {
    TOrderTable& t = Table();
    std::memcpy(t.records, records, sizeof(t.records));
    t.written = kMaxOrderDefs;
    t.count = count >= 0 && count <= kMaxOrderDefs ? count : 0;
    t.nextId = nextId;
    // Every name may have changed.
    ByName().Reset();
}
