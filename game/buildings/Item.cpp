// CWItem: the base of every item. Lying on the map an item is registered in
// the object hash at its cell and sets the cell's item bit; a unit that takes
// it holds it as a contained object (off its cell). The base class also keeps
// the list of items on the map and the market's sell orders of carried items.
#include "game/buildings/Items.h"

#include "engine/core/ByteOrder.h"
#include "game/buildings/BuildingClasses.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"
#include "engine/graphics/Image.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The flags every item carries: selectable, needs a pass to enter a holder,
// and holds its pass while lying on the map.
constexpr std::uint32_t kItemFlags = kObjSelectable | kObjNeedsPass | kObjHasPass;
constexpr std::int16_t kItemDepth = 81;
constexpr std::uint32_t kEventAimClick = 274;
constexpr std::uint16_t kKindFakeItem = 141;
// Flags of units that computer players do not control.
constexpr std::uint32_t kOutOfAiControl = 0x18000000;
constexpr std::uint32_t kCursorAim = 102;
constexpr std::uint32_t kFrameKeep = 255;
constexpr const char* kSellMenu = "market_sell";
constexpr const char* kSellTemplate = "sellitem";
constexpr const char* kSellCaption = "Sell this item";

struct TItemState {
    ObjList* mapItems = nullptr;
    bool captureFlagGame = false;
};

TItemState g_items;

void ListMapItem(CWVisualObject& item) {
    if (!g_items.mapItems)
        g_items.mapItems = new (std::nothrow) ObjList();
    if (g_items.mapItems)
        g_items.mapItems->AddUnique(&item);
}

void UnlistMapItem(CWVisualObject& item) {
    if (!g_items.mapItems)
        return;
    g_items.mapItems->Remove(&item);
    if (g_items.mapItems->IsEmpty()) {
        delete g_items.mapItems;
        g_items.mapItems = nullptr;
    }
}

// The name of an item's sell order.
void SellOrderName(TObjectHandle item, char (&name)[32]) {
    std::snprintf(name, sizeof name, "sellitem_%u", static_cast<unsigned>(item));
}

// Rebuilds the orders panel when the first selected object is a market.
void RefreshSelectedMarket() {
    constexpr std::uint16_t kClassMarket = 53;
    ObjList* selection = GetViewServices().GetSelectionList();
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection ? selection->First(node) : nullptr;
    if (first && first->GetClassId() == kClassMarket)
        GetViewServices().UpdateOrdersPanel(0);
}

// The menu entry of the market's sell menu that names the order.
tagMenuEntry* FindMenuEntry(tagMenuDef* menu, const tagOrderDef* order) {
    for (tagMenuEntry* entry = menu ? menu->first : nullptr; entry; entry = entry->next)
        if (entry->order == order)
            return entry;
    return nullptr;
}

} // namespace

CWItem* AsItem(CWVisualObject* object) {
    return dynamic_cast<CWItem*>(object);
}

CWResitem* AsResitem(CWVisualObject* object) {
    return dynamic_cast<CWResitem*>(object);
}

// ---- Module state ----

ObjList* GetMapItems() {
    return g_items.mapItems;
}

void SetCaptureFlagGame(bool on) {
    g_items.captureFlagGame = on;
}

bool IsCaptureFlagGame() {
    return g_items.captureFlagGame;
}

void ResetMapItemList() {
    delete g_items.mapItems;
    g_items.mapItems = nullptr;
}

void ReplaceMapItemList(ObjList* list) {
    delete g_items.mapItems;
    g_items.mapItems = list;
}

namespace {

// The ground layer items lie on, and how far from the cell it was asked for
// a bought item looks for a cell of its own.
constexpr std::int16_t kItemLayer = 1;
constexpr std::int16_t kBoughtItemSearchRadius = 6;

} // namespace

// ---- CWItem ----

CWItem::CWItem() {
    m_flags |= kItemFlags;
    depth = kItemDepth;
}

CWVisualObject* CWItem::GetCarrier() const {
    if (holderHandle == 0)
        return nullptr;
    CWVisualObject* carrier = GetObjectByHandle(holderHandle);
    return carrier != this ? carrier : nullptr;
}

bool CWItem::IsComputerCarrier(const CWVisualObject* carrier) {
    return carrier && !(carrier->GetFlags() & kOutOfAiControl) &&
           GetAiServices().HasComputerPlayer(carrier->kingdom);
}

std::uint32_t CWItem::Init(tagObjCreateData* data) {
    if (!data)
        return 1;
    // A bought item is paid for here, in the command that makes it: by the
    // record's kingdom, all or nothing.
    if (data->flags & kItemRecordBought) {
        const std::uint32_t price = LoadLE32(reinterpret_cast<const std::uint8_t*>(data) + kItemPriceOffset);
        CTreasury* treasury = data->owner != 0 ? GetKingdomTreasury(data->owner) : nullptr;
        if (!treasury || !treasury->Has(kResourceGold, price))
            return 1;
        treasury->Spend(kResourceGold, price);
        GetViewServices().NotifyGameScreen(-1);
    }
    // The bonus values of the record are the item's to give, not its own
    // combat values: the root takes none of them (and no manna tick).
    tagObjCreateData base = *data;
    // A bought item lies on a cell of its own beside the shop: where the
    // cell it was asked for holds another item (or anything else), the
    // nearest free cell around it takes it, so that no item hides another.
    if ((data->flags & kItemRecordBought) && !IsCellFree(base.x, base.y, kItemLayer)) {
        std::int16_t x = base.x;
        std::int16_t y = base.y;
        const TShortRect cell{base.x, base.y, base.x, base.y};
        if (FindFreeCell(cell, kItemLayer, kBoughtItemSearchRadius, x, y, 0, 0, kAnyDropKey)) {
            base.x = x;
            base.y = y;
        }
    }
    base.attack = 0;
    base.defence = 0;
    base.level = 0;
    base.manna = 0;
    base.maxManna = 0;
    if (CWVisualObject::Init(&base) != 0)
        return 1;
    attack = 0;
    defence = 0;
    level = 0;
    manna = 0;
    maxManna = 0;

    const auto* named = reinterpret_cast<const tagItemCreateData*>(data);
    char name[kItemNameSize + 1] = {};
    std::memcpy(name, named->name, kItemNameSize);
    if (tagDrawDef* picture = name[0] ? FindDrawDef(name) : nullptr)
        SetDrawDef(picture, static_cast<std::int32_t>(kFrameKeep), 0, 0);

    if (InitFields(data) != 0)
        return 1;
    if (IsPreview()) {
        holder = GetViewServices().GetFollowedHandle();
        return 0;
    }
    ListMapItem(*this);
    // The root's Occupy ran before the item was what it is: the cell learns
    // of it now.
    Occupy();
    return 0;
}

std::uint32_t CWItem::InitFields(tagObjCreateData*) {
    return 0;
}

CWVisualObject* CWItem::FindFogPicture() const {
    // The picture is found by what it shows, where it shows it: the item's
    // cell, kingdom and look. Nothing of that link needs keeping, so a game
    // loaded from a save finds the same pictures as the game that saved it.
    if (m_handle == 0 || (m_flags & kObjInside) || IsPreview())
        return nullptr;
    const tagDrawDef* look = GetCurrentDrawDef();
    if (!look)
        return nullptr;
    CWVisualObject* found = nullptr;
    for (std::uint32_t h = kFirstLocalHandle; h <= kLastLocalHandle; ++h) {
        CWVisualObject* picture = GetObjectByHandle(static_cast<TObjectHandle>(h));
        // Of several alike, the one with the highest handle.
        if (picture && picture->GetClassId() == kKindFakeItem && picture->tileX == tileX &&
            picture->tileY == tileY && picture->kingdom == kingdom && picture->GetCurrentDrawDef() == look)
            found = picture;
    }
    return found;
}

void CWItem::GiveBackFogPicture() {
    // Only an item fogged where the player saw it can have a picture.
    if (seenBefore != 1 || !(m_flags & kObjFogged) || (m_flags & kObjInside) || IsPreview() || m_handle == 0)
        return;
    if (CWVisualObject* picture = FindFogPicture())
        DestroyObject(picture, 0);
}

void CWItem::Done() {
    const bool preview = IsPreview();
    const bool failed = (m_flags & kObjFailedCreation) != 0;
    // An item that goes takes its picture in the fog along: the pictures of
    // items taken away where nobody looks again would otherwise pile up
    // until the local handles run out.
    if (!preview && !failed)
        GiveBackFogPicture();
    CWVisualObject::Done();
    if (preview || failed)
        return;
    if (!(m_flags & kObjInside))
        LeaveCell();
    UnlistMapItem(*this);
}

void CWItem::LeaveCell() {
    const TShortPoint cell{tileX, tileY};
    if (!IsCellInMap(cell.x, cell.y))
        return;
    if (m_handle != 0 && HasObjectHash())
        ObjectHash_Remove(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y), m_handle);
    TMapCell* mapCell = GetMapCell(cell.x, cell.y);
    if (mapCell && (!HasObjectHash() || !FindObjectAtCell(cell, FilterFlagsAny, kObjNeedsPass, 0)))
        mapCell->word &= ~kCellObjectOn;
}

void CWItem::Occupy() {
    CWVisualObject::Occupy();
    if ((m_flags & (kObjInside | kObjDying)) || IsPreview() || m_handle == 0)
        return;
    if (!IsCellInMap(tileX, tileY))
        return;
    if (TMapCell* cell = GetMapCell(tileX, tileY))
        cell->word |= kCellObjectOn;
    if (HasObjectHash()) {
        // Once per cell: a second Occupy at the same cell keeps one key.
        ObjectHash_Remove(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY), m_handle);
        ObjectHash_Insert(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY), m_handle);
    }
}

void CWItem::Vacate() {
    // Taken from its cell (picked up or moved): its picture goes with it.
    GiveBackFogPicture();
    CWVisualObject::Vacate();
    if ((m_flags & kObjInside) || IsPreview())
        return;
    LeaveCell();
}

void CWItem::SetFogged(bool on) {
    // One picture at a time stands for the item.
    if (on && !(m_flags & kObjFogged) && seenBefore == 1 && !(m_flags & kObjInside) && !IsPreview() &&
        !FindFogPicture())
        CreateFakeFor(*this, kKindFakeItem);
    CWVisualObject::SetFogged(on);
    seenBefore = 1;
}

namespace {

// An order argument that names an object by its handle.
constexpr std::uint32_t kItemArgumentIsObject = 0x80000000u;

} // namespace

std::uintptr_t CWItem::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventAimClick && holder != 0) {
        const TShortPoint pixel{static_cast<std::int16_t>(a & 0xFFFF),
                                static_cast<std::int16_t>((a >> 16) & 0xFFFF)};
        const auto cellX = static_cast<std::int16_t>(pixel.x / 32);
        const auto cellY = static_cast<std::int16_t>(pixel.y / 32);
        CWVisualObject* carrier = GetObjectByHandle(holder);
        if (carrier && CanTargetCell(cellX, cellY)) {
            CWVisualObject* target = PickObjectAtPoint(pixel, FilterFlagsAny, kObjUnit);
            if (!target)
                target = FindObjectAtCell(TShortPoint{cellX, cellY}, FilterFlagsAny, kObjBuilding, 0);
            if (target && !CanActOn(target, this))
                target = nullptr;
            // The third word names this item, so that every machine drops or
            // uses the same one whatever its own item panel shows.
            const std::uint32_t arguments[3] = {
                static_cast<std::uint32_t>(static_cast<std::uint16_t>(cellY)) << 16 |
                    static_cast<std::uint16_t>(cellX),
                static_cast<std::uint32_t>(holder) << 16 | (target ? target->GetHandle() : 0u),
                kItemArgumentIsObject | m_handle};
            IssueExecOrderMulti(targetMode == kItemModeDrop ? "item_drop" : "item_use", 3, arguments);
        }
    }
    return CWVisualObject::OnEvent(id, a, b);
}

std::uintptr_t CWItem::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryItemDrawDef:
        return reinterpret_cast<std::uintptr_t>(GetItemDrawDef());
    case kQueryMinimapDot:
        return GetItemMinimapDot(*this);
    default:
        return CWVisualObject::Query(id, argument);
    }
}

void CWItem::SetHoverCursor() {
    CViewServices& view = GetViewServices();
    if (targetMode != kItemModeUse) {
        view.SetGameCursor(kCursorDefault);
        return;
    }
    view.SetGameCursor(kCursorAim);
    CWVisualObject* carrier = holder ? GetObjectByHandle(holder) : nullptr;
    if (CImage* cursor = view.GetCurrentCursor()) {
        const bool refused = carrier && !CanTargetCell(carrier->tileX, carrier->tileY);
        cursor->SetDrawMode(refused ? 6 : 0, refused ? 1 : 0, 0);
    }
}

void CWItem::UsePower(tagOrderDef* order) {
    // "item_use_instant": the carrier uses the item at once, on itself (a
    // book teaches its spell, a potion heals).
    constexpr std::uint16_t kCmdItemUseInstant = 130;
    if (order) {
        const std::uint16_t command = FindProgramName(order->action);
        if (command == kCmdItemDrop)
            BeginDrop(nullptr);
        else if (command == kCmdItemUse)
            BeginUse(nullptr);
        else if (command == kCmdItemUseInstant && GetCarrier()) {
            // A book or a potion used up is gone when its use ends.
            const TObjectHandle self = m_handle;
            UseAt(0, 0, 0);
            if (GetObjectByHandle(self) != this)
                return;
        }
    }
    CWVisualObject::UsePower(order);
}

std::int32_t CWItem::OnEnterHolder(CWVisualObject* carrier) {
    // The item left its cell when it was taken (the holder moved it to its
    // own cell first).
    LeaveCell();
    if (!carrier || !IsSellable())
        return 0;
    // The sell menu is the local player's: it offers only what that player's
    // own units carry.
    if (carrier->kingdom != GetGameSettings().localKingdom)
        return 0;
    tagMenuDef* menu = FindMenuDef(kSellMenu);
    if (!menu)
        return 0;
    char name[32];
    SellOrderName(m_handle, name);
    tagOrderDef* order = FindOrderDef(name);
    if (!order) {
        const tagOrderDef* model = FindOrderDef(kSellTemplate);
        if (!model)
            return 0;
        order = AddOrderDef(name, model);
        if (!order)
            return 0;
        std::snprintf(order->caption, sizeof order->caption, "%s", kSellCaption);
        std::snprintf(order->params, sizeof order->params, "%u", static_cast<unsigned>(m_handle));
    }
    order->image = GetSellPicture();
    if (!FindMenuEntry(menu, order))
        AddMenuEntry(menu, order, 0);
    RefreshSelectedMarket();
    return 0;
}

std::int32_t CWItem::OnLeaveHolder(CWVisualObject*) {
    char name[32];
    SellOrderName(m_handle, name);
    tagMenuDef* menu = FindMenuDef(kSellMenu);
    tagOrderDef* order = menu ? FindOrderDef(name) : nullptr;
    if (tagMenuEntry* entry = FindMenuEntry(menu, order)) {
        DelMenuEntry(menu, entry);
        RefreshSelectedMarket();
    }
    return 0;
}

std::uint32_t CWItem::GetUseDistance() const {
    return 1;
}

std::uint32_t CWItem::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    (void)mode;
    return CanTargetCell(x, y);
}

std::uint32_t CWItem::CanTargetCell(std::int16_t x, std::int16_t y) {
    if (targetMode == kItemModeUse)
        return 0;
    const TShortPoint cell{x, y};
    CWVisualObject* found = FindObjectAtCell(cell, FilterFlagsAny, kObjUnit, 0);
    if (!found)
        found = FindObjectAtCell(cell, FilterFlagsAny, kObjBuilding, 0);
    if (found)
        return CanActOn(found, this) ? 1 : 0;
    if (FindObjectAtCell(cell, FilterFlagsAny, kObjNeedsPass, 0))
        return 1;
    return CWVisualObject::CanPlaceAt(x, y, 0);
}

void CWItem::SetTargetMode(std::uint8_t mode) {
    targetMode = mode;
}

void CWItem::BeginUse(CWVisualObject* carrier) {
    targetMode = kItemModeUse;
    if (useAtOnce) {
        UseAt(0, 0, 0);
        return;
    }
    if (carrier) {
        holder = carrier->GetHandle();
        SetFlags(kObjUnseen);
        holderTag = carrier->spareHalf;
        return;
    }
    GetViewServices().BeginPlacement(GetKind(), race, nullptr);
}

void CWItem::BeginDrop(CWVisualObject* carrier) {
    targetMode = kItemModeDrop;
    if (carrier) {
        holder = carrier->GetHandle();
        return;
    }
    GetViewServices().BeginPlacement(GetKind(), race, nullptr);
}

void CWItem::UseAt(std::int16_t, std::int16_t, TObjectHandle) {}

tagDrawDef* CWItem::GetItemDrawDef() const {
    return GetCurrentDrawDef();
}

std::uint32_t CWItem::GetSellPrice(std::uint32_t cost[4]) const {
    for (int i = 0; i < 4; ++i)
        cost[i] = 0;
    return 0;
}

void CWItem::RandomizeBonus() {}

bool CWItem::IsSellable() const {
    return false;
}

void CWItem::SetMarked(ObjList* list, CWVisualObject* carrier) {
    if (list)
        marked = 1;
    CWVisualObject* owner = carrier ? carrier : GetCarrier();
    if (!owner)
        return;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* inside = owner->FirstContained(node); inside; inside = owner->NextContained(node)) {
        if (inside == this || !(inside->GetFlags() & kObjNeedsPass))
            continue;
        if (CWItem* other = AsItem(inside))
            other->marked = 0;
    }
}

void CWItem::DestroyItem() {
    if (CWVisualObject* carrier = GetCarrier())
        carrier->DestroyContained(this);
    else
        DestroyObject(this);
}

// ---- Create records ----

std::size_t CWItem::GetCreateDataSize() const {
    return sizeof(tagItemCreateData);
}

void CWItem::FillCreateData(tagObjCreateData*) const {}

tagObjCreateData* CWItem::MakeCreateData() {
    const std::size_t size = GetCreateDataSize();
    if (size > 0xFFFF)
        return nullptr;
    auto* memory = static_cast<std::uint8_t*>(::operator new(size, std::nothrow));
    if (!memory)
        return nullptr;
    std::memset(memory, 0, size);
    auto* record = reinterpret_cast<tagItemCreateData*>(memory);
    CreateObjData(static_cast<tagObjCreateData&>(*record), tileX, tileY, GetKind(), race, kingdom, 0);
    record->size = static_cast<WORD>(size);
    // The bonus words are the class's to fill.
    record->health = record->maxHealth = record->attack = record->defence = 0;
    if (const tagDrawDef* picture = GetItemDrawDef())
        std::strncpy(record->name, picture->name, sizeof record->name - 1);
    FillCreateData(record);
    return record;
}

// ---- Save ----

std::uint32_t CWItem::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, holder);
    WriteSaveU8(writer, targetMode);
    WriteSaveU8(writer, useAtOnce);
    WriteSaveU16(writer, holderTag);
    WriteSaveU8(writer, seenBefore);
    SaveFields(writer);
    return 0;
}

std::uint32_t CWItem::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const TObjectHandle savedHolder = ReadSaveU16(reader);
    const std::uint8_t savedMode = ReadSaveU8(reader);
    const std::uint8_t savedAtOnce = ReadSaveU8(reader);
    const std::uint16_t savedTag = ReadSaveU16(reader);
    const std::uint8_t savedSeen = ReadSaveU8(reader);
    if (reader.Failed() || (savedMode != kItemModeUse && savedMode != kItemModeDrop) || savedAtOnce > 1 ||
        savedSeen > 1)
        return 1;
    // The class's fields are read into the object only when all of them
    // are good: LoadFields keeps what it reads until it has checked it.
    if (!LoadFields(reader) || reader.Failed())
        return 1;
    holder = savedHolder;
    targetMode = savedMode;
    useAtOnce = savedAtOnce;
    holderTag = savedTag;
    seenBefore = savedSeen;
    return 0;
}

bool CWItem::LoadFields(CSaveReader&) {
    return true;
}

void CWItem::SaveFields(CSaveWriter&) const {}

// ---- Selling ----

int ItemHeldByKingdom(CWVisualObject* object, int*, std::uintptr_t param) {
    if (!object || !(object->GetFlags() & kObjNeedsPass) || object->holderHandle == 0)
        return 0;
    const CWVisualObject* container = GetObjectByHandle(object->holderHandle);
    return container && container != object && container->kingdom == static_cast<std::uint8_t>(param & 0xFF);
}

std::uint32_t SellCarriedItem(TObjectHandle handle, std::uint8_t kingdom) {
    CWItem* item = AsItem(handle ? GetObjectByHandle(handle) : nullptr);
    if (!item || !item->IsSellable() || !ItemHeldByKingdom(item, nullptr, kingdom))
        return 0;
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!treasury)
        return 0;
    std::uint32_t cost[4];
    const std::uint32_t price = item->GetSellPrice(cost);
    if (price == 0)
        return 0;
    treasury->Add(kResourceGold, price);
    GetViewServices().NotifyGameScreen(-1);
    CWVisualObject* carrier = item->GetCarrier();
    if (carrier)
        carrier->DestroyContained(item);
    else
        DestroyObject(item);
    return price;
}
