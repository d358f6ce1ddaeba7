/*
 * Ties offers to order definitions and menu entries, and moves them to and from a save. An order
 * counts as taken while its class name is filled: TakeOfferOrder hands one out without filling the
 * name, SetSpawnOrder fills it and RemoveOffer clears it. Menu entries find their order by
 * address, so an entry has to be looked up while the offer still holds that pointer. Loading works
 * on locals and replaces the caller's list only once the whole list has passed; the orders and
 * menus it names must be defined before that.
 */
#include "game/buildings/TradeOffers.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"

#include <cstring>
#include <new>

namespace {

// Byte offsets of two 16-bit fields at the head of a create-data record; they must agree with the
// layout of tagObjCreateData.
constexpr std::size_t kRecordSizeOffset = 0;
constexpr std::size_t kRecordClassOffset = 2;

// strncpy writes no zero when the text fills the field, so the last byte is set by hand and a
// longer text is cut.
void CopyEntryText(tagMenuEntry& entry, const char* text) {
    std::strncpy(entry.text, text, sizeof entry.text - 1);
    entry.text[sizeof entry.text - 1] = '\0';
}

} // namespace

int ResourceTypeFromLetter(char letter) {
    switch (letter) {
    case 'G':
    case 'g':
        return 0;
    case 'S':
    case 's':
        return 1;
    case 'F':
    case 'f':
        return 2;
    case 'W':
    case 'w':
        return 3;
    case 'M':
    case 'm':
        return 4;
    default:
        return -1;
    }
}

// ---- Menus ----

tagMenuDef* MakeOwnMenu(const tagMenuDef* source, const char* name) {
    tagMenuDef* menu = FindMenuDef(name);
    if (!menu)
        return source ? CopyMenuDef(source, name) : AddMenuDef(name);
    // The head is cleared as soon as its entries are freed, so that nothing added below can be
    // linked to freed memory.
    FreeMenuEntries(menu->first);
    menu->first = nullptr;
    if (source) {
        menu->captureKeys = source->captureKeys;
        menu->defaultOrder = source->defaultOrder;
        // The copied entries share the order pointers of the source; only the text is duplicated.
        // An entry that cannot be added is left out.
        for (const tagMenuEntry* e = source->first; e; e = e->next)
            if (tagMenuEntry* copy = AddMenuEntry(menu, e->order, 0))
                CopyEntryText(*copy, e->text);
    }
    return menu;
}

tagMenuEntry* FindEntryOfOrder(tagMenuDef* menu, const tagOrderDef* order) {
    // An entry may have no order, so a null here would match such an entry instead of finding
    // nothing.
    if (!order)
        return nullptr;
    for (tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
        if (e->order == order)
            return e;
    return nullptr;
}

tagMenuEntry* FindEntryNamed(tagMenuDef* menu, const char* name) {
    for (tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next)
        if (e->order && std::strcmp(e->order->name, name) == 0)
            return e;
    return nullptr;
}

void ReplaceEntryOrder(tagMenuDef* menu, const char* templateName, const char* name) {
    tagMenuEntry* entry = FindEntryNamed(menu, templateName);
    if (!entry)
        return;
    // The template's order is left as it is, because other menus may point at it (MakeOwnMenu
    // shares orders). An order already defined under the name is used again, with only its submenu
    // rewritten.
    tagOrderDef* order = FindOrderDef(name);
    if (!order)
        order = AddOrderDef(name, entry->order);
    if (!order)
        return;
    std::strncpy(order->submenu, name, sizeof order->submenu - 1);
    order->submenu[sizeof order->submenu - 1] = '\0';
    entry->order = order;
}

// ---- Offer orders ----

bool IsOfferOrderFree(const tagOrderDef& order) {
    return order.className[0] == '\0';
}

void FreeOfferOrder(tagOrderDef& order) {
    order.className[0] = '\0';
}

// The order returned is not yet marked as taken: until its class name is filled, a second call may
// return the same one. If orders 0 and 1 exist and only 1 is free, 1 is returned; if both are in
// use, 2 is created.
tagOrderDef* TakeOfferOrder(const std::function<void(int, char (&)[kOfferOrderNameSize])>& nameOf,
                            const tagOrderDef* model) {
    for (int i = 0; i < kMaxOffers; ++i) {
        char name[kOfferOrderNameSize] = {};
        nameOf(i, name);
        tagOrderDef* order = FindOrderDef(name);
        if (!order)
            return AddOrderDef(name, model);
        if (IsOfferOrderFree(*order))
            return order;
    }
    return nullptr;
}

void RemoveOffer(std::vector<TOffer>& offers, std::size_t index, tagMenuDef* menu) {
    if (index >= offers.size())
        return;
    TOffer& offer = offers[index];
    // Freeing only clears the class name, so the order's address still finds the menu entry. The
    // erase comes last because `offer` refers into the vector.
    if (offer.order) {
        FreeOfferOrder(*offer.order);
        if (tagMenuEntry* entry = FindEntryOfOrder(menu, offer.order))
            DelMenuEntry(menu, entry);
    }
    offers.erase(offers.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- Places and records ----

void GetOfferCorner(const CWBuilding& building, std::int32_t corner, std::int16_t& x, std::int16_t& y) {
    // The cell touches the footprint diagonally. A building at (10, 20), 3 wide and 2 long, gives
    // (13, 22) for corner 0 and (9, 19) for corner 3. The result is not limited to the map.
    const bool left = corner == 1 || corner == 3;
    const bool above = corner == 2 || corner == 3;
    x = static_cast<std::int16_t>(left ? building.tileX - 1 : building.tileX + building.width);
    y = static_cast<std::int16_t>(above ? building.tileY - 1 : building.tileY + building.length);
}

std::vector<std::uint8_t> TakeCreateRecord(CWVisualObject& object) {
    std::vector<std::uint8_t> bytes;
    tagObjCreateData* record = object.MakeCreateData();
    if (!record)
        return bytes;
    // The record's own size sets the length, so a longer record of a derived type is copied whole,
    // not just its base part.
    if (record->size >= sizeof(tagObjCreateData)) {
        const auto* start = reinterpret_cast<const std::uint8_t*>(record);
        bytes.assign(start, start + record->size);
    }
    ::operator delete(record);
    return bytes;
}

// Measures by building a throwaway object that is never initialised, so MakeCreateData must work
// straight after construction.
std::size_t GetClassRecordSize(std::uint16_t kind) {
    CWVisualObject* object = ConstructObject(kind);
    if (!object)
        return 0;
    const std::vector<std::uint8_t> record = TakeCreateRecord(*object);
    delete object;
    return record.size();
}

std::uint16_t RecordWord(const std::vector<std::uint8_t>& record, std::size_t offset) {
    return offset + 2 <= record.size() ? LoadLE16(record.data() + offset) : 0;
}

void SetRecordWord(std::vector<std::uint8_t>& record, std::size_t offset, std::uint16_t value) {
    if (offset + 2 <= record.size())
        StoreLE16(record.data() + offset, value);
}

// ---- Save record parts ----

void WriteSaveName(CSaveWriter& writer, const char* name) {
    if (name)
        writer.WriteSaveField(name, std::strlen(name));
    // The zero is written in both cases, so a null name and an empty one look the same when read
    // back.
    WriteSaveU8(writer, 0);
}

bool ReadSaveName(CSaveReader& reader, char* field, std::size_t size) {
    // The length is not stored, so the name is read byte by byte up to its zero. A 32-byte field
    // takes 31 characters; after a failure it may lack a zero.
    for (std::size_t i = 0; i < size; ++i) {
        char c = 0;
        if (!reader.ReadSaveField(&c, 1))
            return false;
        field[i] = c;
        if (c == '\0')
            return true;
    }
    return false;
}

void WriteOfferSlot(CSaveWriter& writer, const TOffer* offer, bool withCount) {
    if (!offer) {
        WriteSaveU16(writer, 0);
        return;
    }
    WriteSaveU16(writer, 1);
    WriteSaveU16(writer, static_cast<std::uint16_t>(offer->record.size()));
    writer.WriteSaveField(offer->record.data(), offer->record.size());
    WriteSaveName(writer, offer->order ? offer->order->name : nullptr);
    if (withCount)
        WriteSaveU16(writer, offer->count);
}

bool ReadOfferSlot(CSaveReader& reader, bool withCount, const std::function<bool(std::uint16_t)>& acceptKind,
                   TOffer& offer, bool& present) {
    // A true result with `present` false means an empty slot. `offer` is written only after the
    // last check, so a refused slot leaves it unchanged.
    present = false;
    const std::uint16_t used = ReadSaveU16(reader);
    if (reader.Failed() || used > 1)
        return false;
    if (used == 0)
        return true;
    // The size comes first and the record repeats it: both must be the size
    // of the record that the record's class makes, so that a spoilt size
    // never reads past the record nor gives a unit a short record.
    const std::uint16_t size = ReadSaveU16(reader);
    if (reader.Failed() || size < sizeof(tagObjCreateData))
        return false;
    std::vector<std::uint8_t> record(size);
    if (!reader.ReadSaveField(record.data(), size))
        return false;
    const std::uint16_t kind = RecordWord(record, kRecordClassOffset);
    // The order of the tests matters: acceptKind runs before GetClassRecordSize, so no object is
    // constructed for a class the caller refuses.
    if (RecordWord(record, kRecordSizeOffset) != size || !acceptKind(kind) ||
        GetClassRecordSize(kind) != size)
        return false;
    char name[kOfferOrderNameSize] = {};
    if (!ReadSaveName(reader, name, sizeof name))
        return false;
    tagOrderDef* order = FindOrderDef(name);
    if (!order)
        return false;
    const std::uint16_t count = withCount ? ReadSaveU16(reader) : 1;
    if (reader.Failed())
        return false;
    offer.record = std::move(record);
    offer.order = order;
    offer.count = count;
    present = true;
    return true;
}

void WriteOfferList(CSaveWriter& writer, const std::vector<TOffer>& offers, bool withCount) {
    WriteSaveU16(writer, static_cast<std::uint16_t>(offers.size()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxOffers); ++i)
        WriteOfferSlot(writer, i < offers.size() ? &offers[i] : nullptr, withCount);
}

bool ReadOfferList(CSaveReader& reader, bool withCount, const std::function<bool(std::uint16_t)>& acceptKind,
                   std::vector<TOffer>& offers) {
    const std::uint16_t count = ReadSaveU16(reader);
    if (reader.Failed() || count > kMaxOffers)
        return false;
    std::vector<TOffer> loaded;
    // The read goes on through the empty slots even when `count` is already met, so that the
    // reader ends behind the list.
    for (int i = 0; i < kMaxOffers; ++i) {
        TOffer offer;
        bool present = false;
        if (!ReadOfferSlot(reader, withCount, acceptKind, offer, present))
            return false;
        if (present)
            loaded.push_back(std::move(offer));
    }
    // A count of 2 with three filled slots is refused. An empty slot between filled ones is
    // accepted and closed up.
    if (loaded.size() != count)
        return false;
    offers = std::move(loaded);
    return true;
}

bool ReadSavedMenu(CSaveReader& reader, tagMenuDef*& menu) {
    char name[kOfferMenuNameSize] = {};
    if (!ReadSaveName(reader, name, sizeof name))
        return false;
    menu = name[0] ? FindMenuDef(name) : nullptr;
    // A name without a menu fails with `menu` set to null, while a cut name leaves `menu` as it
    // was.
    return !name[0] || menu;
}

void SetSpawnOrder(tagOrderDef& order, const char* caption, std::uint16_t kind) {
    std::memset(order.caption, 0, sizeof order.caption);
    std::strncpy(order.caption, caption, sizeof order.caption - 1);
    std::memset(order.action, 0, sizeof order.action);
    std::strncpy(order.action, "spawn", sizeof order.action - 1);
    std::memset(order.submenu, 0, sizeof order.submenu);
    std::memset(order.className, 0, sizeof order.className);
    // This is the step that takes the order. If the kind's class name is empty, the order still
    // counts as free for TakeOfferOrder.
    std::strncpy(order.className, GetClass(kind), sizeof order.className - 1);
}
