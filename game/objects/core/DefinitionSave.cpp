#include "game/objects/core/DefinitionSave.h"

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SaveFields.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/NameIndex.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const std::uint32_t kClassChunkTag = MakeChunkTag("clas");
const std::uint32_t kDefsChunkTag = MakeChunkTag("objd");

constexpr std::size_t kSavedRaceSize = 58;
static_assert(kSavedDefFieldsSize == 25 + kRaceCount * kSavedRaceSize);
constexpr int kListKinds = 2; // depend, then required

// What a present list's mark holds; readers only tell 0 from the rest.
constexpr std::uint32_t kListPresent = 1;

// Field sizes of the names the chunk carries, terminating zero included.
constexpr std::size_t kClassNameField = sizeof(TObjectDef::className);
constexpr std::size_t kOrderNameField = sizeof(tagOrderDef::name);
constexpr std::size_t kMenuNameField = sizeof(tagMenuDef::name);
constexpr std::size_t kEntryTextField = sizeof(tagMenuEntry::text);

// ---- Names ----

// Writes a text with its zero byte; a text that fills its whole field is cut
// to what the field holds with its zero.
void WriteSavedName(CSaveWriter& writer, const char* text, std::size_t fieldSize) {
    const std::size_t length = text ? strnlen(text, fieldSize - 1) : 0;
    if (length)
        writer.WriteSaveField(text, length);
    WriteSaveU8(writer, 0);
}

// Blanks and control bytes, and every byte from 128 up: what a name loses at
// its start and end.
bool IsNameFill(std::uint8_t c) {
    return static_cast<std::int8_t>(c) <= 32;
}

// Reads a name up to its zero byte into `out` (`fieldSize` bytes, zero
// filled), without the fill bytes at its start and end. False when the chunk
// ends first or the name does not fit the field with its zero; reading then
// stops where it was.
bool ReadSavedName(CSaveReader& reader, char* out, std::size_t fieldSize) {
    std::memset(out, 0, fieldSize);
    std::size_t length = 0; // bytes since the first kept one
    std::size_t kept = 0;   // up to the last byte that is not fill
    for (;;) {
        const std::uint8_t c = ReadSaveU8(reader);
        if (reader.Failed())
            return false;
        if (c == 0)
            break;
        const bool fill = IsNameFill(c);
        if (length == 0 && fill)
            continue;
        if (length < fieldSize - 1) {
            out[length] = static_cast<char>(c);
        } else if (!fill) {
            return false;
        }
        ++length;
        if (!fill)
            kept = length;
    }
    std::memset(out + kept, 0, fieldSize - kept);
    return true;
}

// ---- Definition records ----

// The changeable fields of a record, in the saved order.
void StoreDefFields(const TObjectDef& def, ByteWriter& w) {
    w.U16(def.flags);
    w.U16(static_cast<std::uint16_t>(def.resistance[0]));
    w.U8(def.terrain);
    w.U32(static_cast<std::uint32_t>(def.created));
    w.U32(static_cast<std::uint32_t>(def.destroyed));
    w.U32(static_cast<std::uint32_t>(def.reserved));
    w.U32(static_cast<std::uint32_t>(def.alive));
    w.U32(static_cast<std::uint32_t>(def.doneMark));
    for (const tagRaceDef& race : def.race) {
        w.U8(race.fogRange);
        w.U8(race.range);
        w.U8(race.minAttackRange);
        w.U16(static_cast<std::uint16_t>(race.health));
        w.U16(static_cast<std::uint16_t>(race.attack));
        w.U16(static_cast<std::uint16_t>(race.defence));
        w.U16(static_cast<std::uint16_t>(race.maxManna));
        for (std::int32_t cost : race.cost)
            w.U32(static_cast<std::uint32_t>(cost));
        w.U32(static_cast<std::uint32_t>(race.buildTime));
        w.U16(static_cast<std::uint16_t>(race.holderCapacity));
        for (const auto& pair : race.damage) {
            w.U8(pair[0]);
            w.U8(pair[1]);
        }
        w.U16(static_cast<std::uint16_t>(race.popCount));
        // The forbidden mark goes twice: the format keeps a copy of it.
        w.U8(race.forbidden);
        w.U8(race.forbidden);
        w.U8(race.available);
    }
}

// Puts the saved fields into a record; nothing else of it changes. Of the two
// copies of a forbidden mark the second counts.
void LoadDefFields(const std::uint8_t* in, TObjectDef& def) {
    ByteReader r(in, kSavedDefFieldsSize);
    def.flags = r.U16();
    def.resistance[0] = r.I16();
    def.terrain = r.U8();
    def.created = r.I32();
    def.destroyed = r.I32();
    def.reserved = r.I32();
    def.alive = r.I32();
    def.doneMark = r.I32();
    for (tagRaceDef& race : def.race) {
        race.fogRange = r.U8();
        race.range = r.U8();
        race.minAttackRange = r.U8();
        race.health = r.I16();
        race.attack = r.I16();
        race.defence = r.I16();
        race.maxManna = r.I16();
        for (std::int32_t& cost : race.cost)
            cost = r.I32();
        race.buildTime = r.I32();
        race.holderCapacity = r.I16();
        for (auto& pair : race.damage) {
            pair[0] = r.U8();
            pair[1] = r.U8();
        }
        race.popCount = r.I16();
        race.forbidden = r.U8();
        race.forbidden = r.U8();
        race.available = r.U8();
    }
}

// ---- Order records ----

// The text fields of an order record and where each lies in the saved
// record.
struct TOrderText {
    std::size_t offset;
    std::size_t size;
    char* (*field)(tagOrderDef& order);
};

constexpr TOrderText kOrderTexts[] = {
    {0, sizeof(tagOrderDef::name), [](tagOrderDef& o) { return o.name; }},
    {32, sizeof(tagOrderDef::displayName), [](tagOrderDef& o) { return o.displayName; }},
    {64, sizeof(tagOrderDef::submenu), [](tagOrderDef& o) { return o.submenu; }},
    {96, sizeof(tagOrderDef::action), [](tagOrderDef& o) { return o.action; }},
    {128, sizeof(tagOrderDef::params), [](tagOrderDef& o) { return o.params; }},
    {192, sizeof(tagOrderDef::caption), [](tagOrderDef& o) { return o.caption; }},
    {448, sizeof(tagOrderDef::place), [](tagOrderDef& o) { return o.place; }},
    {480, sizeof(tagOrderDef::enable), [](tagOrderDef& o) { return o.enable; }},
    {512, sizeof(tagOrderDef::className), [](tagOrderDef& o) { return o.className; }},
    {544, sizeof(tagOrderDef::target), [](tagOrderDef& o) { return o.target; }},
};

constexpr std::size_t kOrderImageOffset = 576;
constexpr std::size_t kOrderIdOffset = 578;
constexpr std::size_t kOrderArgsOffset = 582;
constexpr std::size_t kOrderArgCountOffset = 586;
constexpr std::size_t kOrderReservedOffset = 590;
static_assert(kOrderImageOffset == 544 + sizeof(tagOrderDef::target));
static_assert(kOrderReservedOffset + 4 == kOrderDefRecordSize);

void StoreOrder(const tagOrderDef& order, std::uint8_t* out) {
    for (const TOrderText& text : kOrderTexts) {
        std::uint8_t* field = out + text.offset;
        std::memcpy(field, text.field(const_cast<tagOrderDef&>(order)), text.size);
        // A text always ends within its field.
        if (!std::memchr(field, 0, text.size))
            field[text.size - 1] = 0;
    }
    StoreLE16(out + kOrderImageOffset, static_cast<std::uint16_t>(order.image));
    StoreLE32(out + kOrderIdOffset, order.id);
    // The argument reference means nothing in a save; it only tells whether
    // the order had arguments.
    StoreLE32(out + kOrderArgsOffset, order.args ? 1 : 0);
    StoreLE32(out + kOrderArgCountOffset, order.argCount);
    StoreLE32(out + kOrderReservedOffset, 0);
}

// False when a text does not end within its field.
bool LoadOrder(const std::uint8_t* in, tagOrderDef& order) {
    for (const TOrderText& text : kOrderTexts) {
        const std::uint8_t* field = in + text.offset;
        if (!std::memchr(field, 0, text.size))
            return false;
        std::memcpy(text.field(order), field, text.size);
    }
    order.image = static_cast<std::int16_t>(LoadLE16(in + kOrderImageOffset));
    order.id = LoadLE32(in + kOrderIdOffset);
    order.args = nullptr;
    order.argCount = LoadLE32(in + kOrderArgCountOffset);
    return true;
}

// ---- Reading chunk 'objd' ----

// Everything a chunk holds, read before any of it is applied. Lists and menu
// chains not handed to the tables are freed with it.
struct TSavedDefinitions {
    TSavedDefinitions() = default;
    TSavedDefinitions(const TSavedDefinitions&) = delete;
    TSavedDefinitions& operator=(const TSavedDefinitions&) = delete;
    ~TSavedDefinitions() {
        for (TObjectDefList* list : lists)
            FreeDefList(list);
        for (tagMenuDef& menu : menus)
            FreeMenuEntries(menu.first);
    }

    struct TFields {
        TObjectDef* def; // null: no definition of that name, the fields are dropped
        std::array<std::uint8_t, kSavedDefFieldsSize> bytes;
    };

    int recordCount = 0;
    DWORD nextOrderId = 0;
    std::vector<TFields> fields;
    // For every record index, block, race part and kind; null for no list.
    std::vector<TObjectDefList*> lists;
    std::unique_ptr<tagOrderDef[]> orders;
    int orderCount = 0;
    std::vector<tagMenuDef> menus;
};

std::size_t ListSlot(int index, int block, int race, int kind) {
    return ((static_cast<std::size_t>(index) * kObjDefBlocks + block) * kRaceCount + race) * kListKinds +
           kind;
}

// The definitions of the current table that the saved names are looked up
// in: the first record of each class id below the saved count, per block, as
// FindObjectDef finds them once the count is the saved one.
class CDefsByClass {
public:
    explicit CDefsByClass(int count) : m_first(static_cast<std::size_t>(kObjDefBlocks) * kClassSlots, -1) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            for (int i = 0; i < count; ++i) {
                const TObjectDef* def = ObjectDefAt(b, i);
                if (def && def->classId != 0 && def->classId < kClassSlots && First(b, def->classId) < 0)
                    First(b, def->classId) = i;
            }
        }
    }

    // Null for an empty name, a name of no class, or no definition of it.
    TObjectDef* Find(const char* name, int block) {
        if (!*name)
            return nullptr;
        const WORD id = GetClass(name);
        if (id == 0 || id >= kClassSlots)
            return nullptr;
        const int index = First(block, id);
        return index < 0 ? nullptr : ObjectDefAt(block, index);
    }

private:
    int& First(int block, WORD id) { return m_first[static_cast<std::size_t>(block) * kClassSlots + id]; }

    std::vector<int> m_first;
};

bool ReadDefFields(CSaveReader& reader, TSavedDefinitions& saved, CDefsByClass& defs) {
    saved.fields.resize(static_cast<std::size_t>(saved.recordCount) * kObjDefBlocks);
    std::size_t at = 0;
    for (int i = 0; i < saved.recordCount; ++i) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            char name[kClassNameField];
            if (!ReadSavedName(reader, name, sizeof name))
                return false;
            TSavedDefinitions::TFields& f = saved.fields[at++];
            f.def = defs.Find(name, b);
            if (!reader.ReadSaveField(f.bytes.data(), f.bytes.size()))
                return false;
        }
    }
    return true;
}

bool ReadLists(CSaveReader& reader, TSavedDefinitions& saved, CDefsByClass& defs) {
    saved.lists.assign(static_cast<std::size_t>(saved.recordCount) * kObjDefBlocks * kRaceCount * kListKinds,
                       nullptr);
    for (int i = 0; i < saved.recordCount; ++i) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            for (int r = 0; r < kRaceCount; ++r) {
                for (int kind = 0; kind < kListKinds; ++kind) {
                    const std::uint32_t mark = ReadSaveU32(reader);
                    if (reader.Failed())
                        return false;
                    if (mark == 0)
                        continue;
                    TObjectDefList*& list = saved.lists[ListSlot(i, b, r, kind)];
                    list = static_cast<TObjectDefList*>(std::calloc(1, sizeof(TObjectDefList)));
                    if (!list)
                        return false;
                    // Each entry takes at least its zero byte, so a count larger
                    // than the chunk holds ends with the chunk.
                    const std::uint32_t count = ReadSaveU32(reader);
                    for (std::uint32_t e = 0; e < count; ++e) {
                        char name[kClassNameField];
                        if (!ReadSavedName(reader, name, sizeof name))
                            return false;
                        if (TObjectDef* def = defs.Find(name, b); def && !AppendDef(list, def))
                            return false;
                    }
                    if (reader.Failed())
                        return false;
                }
            }
        }
    }
    return true;
}

bool ReadOrders(CSaveReader& reader, TSavedDefinitions& saved) {
    saved.orders = std::make_unique<tagOrderDef[]>(kMaxOrderDefs);
    std::array<std::uint8_t, kOrderDefRecordSize> record;
    for (int k = 0; k < kMaxOrderDefs; ++k) {
        if (!reader.ReadSaveField(record.data(), record.size()) || !LoadOrder(record.data(), saved.orders[k]))
            return false;
    }
    const std::uint16_t count = ReadSaveU16(reader);
    if (reader.Failed() || count > kMaxOrderDefs)
        return false;
    saved.orderCount = count;
    return true;
}

bool ReadMenus(CSaveReader& reader, TSavedDefinitions& saved) {
    const std::uint16_t count = ReadSaveU16(reader);
    if (reader.Failed() || count > kMaxMenuDefs)
        return false;
    // Entries point to the orders as the table will hold them once the saved
    // image replaces it: found by name among the saved orders, at the same
    // place in the table.
    tagOrderDef* table = GetOrderDefTable();
    const tagOrderDef* orders = saved.orders.get();
    CNameIndex ordersByName;
    const auto orderNamed = [&](const char* name) -> tagOrderDef* {
        if (!*name)
            return nullptr;
        const int k = ordersByName.Find(name, saved.orderCount, [orders](int e) { return orders[e].name; });
        return k < 0 ? nullptr : table + k;
    };
    saved.menus.assign(count, tagMenuDef{});
    for (tagMenuDef& menu : saved.menus) {
        if (!ReadSavedName(reader, menu.name, sizeof menu.name))
            return false;
        const std::uint16_t entries = ReadSaveU16(reader);
        if (reader.Failed())
            return false;
        tagMenuEntry** tail = &menu.first;
        for (std::uint16_t e = 0; e < entries; ++e) {
            const std::uint8_t mark = ReadSaveU8(reader);
            char orderName[kOrderNameField];
            char text[kEntryTextField];
            if (reader.Failed() || !ReadSavedName(reader, orderName, sizeof orderName) ||
                !ReadSavedName(reader, text, sizeof text))
                return false;
            tagMenuEntry* entry = NewMenuEntry(orderNamed(orderName), text);
            if (!entry)
                return false;
            entry->reserved = mark;
            *tail = entry;
            tail = &entry->next;
        }
    }
    return true;
}

bool ReadDefinitions(CSaveReader& reader, TSavedDefinitions& saved) {
    const std::uint16_t recordCount = ReadSaveU16(reader);
    saved.nextOrderId = ReadSaveU32(reader);
    if (reader.Failed() || recordCount > kObjDefsPerBlock)
        return false;
    // Records need a table to go to.
    if (recordCount > 0 && !g_pObjDef)
        return false;
    saved.recordCount = recordCount;
    CDefsByClass defs(recordCount < g_wObjDefCount ? recordCount : g_wObjDefCount);
    return ReadDefFields(reader, saved, defs) && ReadLists(reader, saved, defs) &&
           ReadOrders(reader, saved) && ReadMenus(reader, saved);
}

// Puts what was read into the tables; nothing here can fail.
void ApplyDefinitions(TSavedDefinitions& saved) {
    // Records past a smaller count go out of use: their lists are freed and
    // they become free records, as records past the count always are.
    for (int b = 0; b < kObjDefBlocks; ++b)
        for (int i = saved.recordCount; i < g_wObjDefCount; ++i)
            ClearObjectDef(ObjectDefAt(b, i));
    g_wObjDefCount = static_cast<WORD>(saved.recordCount);

    for (const TSavedDefinitions::TFields& f : saved.fields)
        if (f.def)
            LoadDefFields(f.bytes.data(), *f.def);

    // Lists go by position: to the record at the saved index.
    for (int i = 0; i < saved.recordCount; ++i) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            TObjectDef* def = ObjectDefAt(b, i);
            for (int r = 0; r < kRaceCount; ++r) {
                tagRaceDef& race = def->race[r];
                TObjectDefList*& depend = saved.lists[ListSlot(i, b, r, 0)];
                TObjectDefList*& required = saved.lists[ListSlot(i, b, r, 1)];
                FreeDefList(race.depend);
                FreeDefList(race.required);
                race.depend = depend;
                race.required = required;
                depend = required = nullptr;
            }
        }
    }

    RestoreOrderDefs(saved.orders.get(), saved.orderCount, saved.nextOrderId);
    RestoreMenuDefs(saved.menus.data(), static_cast<int>(saved.menus.size()));
}

// ---- Writing chunk 'objd' ----

// A free record, for indices that a missing table does not hold.
const TObjectDef& FreeRecord() {
    static const TObjectDef record{};
    return record;
}

const TObjectDef& RecordAt(int block, int index) {
    const TObjectDef* def = ObjectDefAt(block, index);
    return def ? *def : FreeRecord();
}

void WriteList(CSaveWriter& writer, const TObjectDefList* list) {
    if (!list) {
        WriteSaveU32(writer, 0);
        return;
    }
    WriteSaveU32(writer, kListPresent);
    WriteSaveU32(writer, list->count);
    for (std::uint32_t e = 0; e < list->count; ++e) {
        const TObjectDef* def = list->items[e];
        WriteSavedName(writer, def ? def->className : nullptr, kClassNameField);
    }
}

std::uint32_t EntryCount(const tagMenuDef* menu) {
    std::uint32_t count = 0;
    for (const tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
        ++count;
    return count;
}

} // namespace

int SaveClasses(CSaveWriter& writer) {
    const TClassTable& table = GetClassTable();
    WriteSaveU32(writer, kClassChunkTag);
    writer.WriteSaveField(table.names, sizeof table.names);
    for (WORD base : table.groupBase)
        WriteSaveU16(writer, base);
    return kSaveOk;
}

int LoadClasses(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kClassChunkTag)
        return kLoadWrongTag;
    auto saved = std::make_unique<TClassTable>();
    reader.ReadSaveField(saved->names, sizeof saved->names);
    for (WORD& base : saved->groupBase)
        base = ReadSaveU16(reader);
    if (reader.Failed())
        return kLoadFailed;
    // Every name is read as text: a slot must hold its terminating zero.
    for (const auto& name : saved->names)
        if (!std::memchr(name, 0, sizeof name))
            return kLoadFailed;
    GetClassTable() = *saved;
    return kLoadOk;
}

int SaveObjectDefs(CSaveWriter& writer) {
    const int menuCount = GetMenuDefCount();
    for (int k = 0; k < menuCount; ++k)
        if (EntryCount(GetMenuDef(k)) > 0xFFFF)
            return kSaveFailed;

    const int recordCount = g_pObjDef ? g_wObjDefCount : 0;
    WriteSaveU32(writer, kDefsChunkTag);
    WriteSaveU16(writer, static_cast<std::uint16_t>(recordCount));
    WriteSaveU32(writer, GetNextOrderID());

    std::vector<std::uint8_t> fields;
    fields.reserve(kSavedDefFieldsSize);
    for (int i = 0; i < recordCount; ++i) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            const TObjectDef& def = RecordAt(b, i);
            // A free record's name is empty: a single zero byte.
            WriteSavedName(writer, def.className, kClassNameField);
            fields.clear();
            ByteWriter w(fields);
            StoreDefFields(def, w);
            writer.WriteSaveField(fields.data(), fields.size());
        }
    }

    for (int i = 0; i < recordCount; ++i) {
        for (int b = 0; b < kObjDefBlocks; ++b) {
            const TObjectDef& def = RecordAt(b, i);
            for (const tagRaceDef& race : def.race) {
                WriteList(writer, race.depend);
                WriteList(writer, race.required);
            }
        }
    }

    const tagOrderDef* orders = GetOrderDefTable();
    std::array<std::uint8_t, kOrderDefRecordSize> record;
    for (int k = 0; k < kMaxOrderDefs; ++k) {
        StoreOrder(orders[k], record.data());
        writer.WriteSaveField(record.data(), record.size());
    }
    WriteSaveU16(writer, static_cast<std::uint16_t>(GetOrderDefCount()));

    WriteSaveU16(writer, static_cast<std::uint16_t>(menuCount));
    for (int k = 0; k < menuCount; ++k) {
        const tagMenuDef* menu = GetMenuDef(k);
        WriteSavedName(writer, menu->name, kMenuNameField);
        WriteSaveU16(writer, static_cast<std::uint16_t>(EntryCount(menu)));
        for (const tagMenuEntry* e = menu->first; e; e = e->next) {
            WriteSaveU8(writer, e->reserved);
            WriteSavedName(writer, e->order ? e->order->name : nullptr, kOrderNameField);
            WriteSavedName(writer, e->text, kEntryTextField);
        }
    }
    return kSaveOk;
}

int LoadSavedObjectDefs(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kDefsChunkTag)
        return kLoadWrongTag;
    TSavedDefinitions saved;
    if (!ReadDefinitions(reader, saved))
        return kLoadFailed;
    ApplyDefinitions(saved);
    return kLoadOk;
}
