// The market: its menus, the item offers, buying and selling items, the
// trade slot and rate, and the save record.
#include "game/buildings/Market.h"

#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Items.h"
#include "game/buildings/Tavern.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/ProgramNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Runs a market that sells a changing list of items for gold and buys carried ones back. A
// repeating message makes a temporary item, keeps its create record as an offer and adds an order
// for it to the items menu. UsePower later matches that order to its offer, makes the item from
// the record, charges for it and drops the offer. The offers and the items menu must therefore
// change together, with the order's address as the key between them. The trade rate and trade slot
// work apart from the offers.
constexpr std::uint32_t kFirstOfferDelayMs = 1000;
constexpr std::uint16_t kOfferKinds[3] = {kKindItemPlusplus, kKindItemMagic, kKindItemHealth};
constexpr std::size_t kRecordFlagsOffset = 4;
constexpr std::size_t kRecordClassOffset = 2;
constexpr char kOwnMenuFormat[] = "market%u";
constexpr char kItemsMenuFormat[] = "market_items_%u";
constexpr char kItemsTemplate[] = "market_items";
constexpr char kOfferOrderFormat[] = "market_items_%u_%d";
constexpr char kSellPrefix[] = "sellitem_";

bool IsOfferKind(std::uint16_t kind) {
    return kind == kKindItemPlusplus || kind == kKindItemMagic || kind == kKindItemHealth;
}

// The create record of a temporary item of an offer kind.
std::vector<std::uint8_t> OfferKindRecord(std::uint16_t kind, std::int16_t x, std::int16_t y,
                                          std::uint8_t race, std::uint8_t kingdom) {
    // The magic item has a record type of its own, so the result is raw bytes that can hold either
    // type.
    std::vector<std::uint8_t> bytes;
    if (kind == kKindItemMagic) {
        tagItemMagicCreateData record{};
        CreateObjData(record, x, y, "item_book1", 0, 0);
        bytes.assign(reinterpret_cast<const std::uint8_t*>(&record),
                     reinterpret_cast<const std::uint8_t*>(&record) + sizeof record);
    } else {
        tagItemAddCreateData record{};
        CreateObjData(record, x, y, kind == kKindItemHealth ? "item_potion1" : "item_sword1", 0);
        bytes.assign(reinterpret_cast<const std::uint8_t*>(&record),
                     reinterpret_cast<const std::uint8_t*>(&record) + sizeof record);
    }
    // The common head is filled in last, over what CreateObjData wrote, so the class is the kind
    // asked for.
    auto* head = reinterpret_cast<tagObjCreateData*>(bytes.data());
    head->classId = kind;
    head->owner = kingdom;
    head->race = race;
    return bytes;
}

// The price in gold of the item that an offer's record makes: a temporary
// item is made from it, asked and destroyed. 0 when it cannot be made.
std::uint32_t PriceOfRecord(const std::vector<std::uint8_t>& record) {
    // Works on a copy, because CreateObject takes a record it may write to and the offer must stay
    // as it is.
    std::vector<std::uint8_t> copy = record;
    auto* data = reinterpret_cast<tagObjCreateData*>(copy.data());
    CWItem* item = AsItem(CreateObject(data->classId, data, kCreateLocal));
    if (!item)
        return 0;
    std::uint32_t cost[4] = {};
    const std::uint32_t price = item->GetSellPrice(cost);
    DestroyObject(item);
    return price;
}

// The handle of the item that a sell order names: its parameter, else the
// digits after "sellitem_" in its name; 0 for none.
TObjectHandle SoldItemHandle(const tagOrderDef& order) {
    const char* digits = order.params;
    if (!digits[0] && std::strncmp(order.name, kSellPrefix, sizeof kSellPrefix - 1) == 0)
        digits = order.name + sizeof kSellPrefix - 1;
    // strtoul would also accept blanks and a sign, so the first character has to be a digit.
    // "sellitem_57" gives 57, and "sellitem_" alone gives 0.
    if (digits[0] < '0' || digits[0] > '9')
        return 0;
    const unsigned long value = std::strtoul(digits, nullptr, 10);
    // A number too large for a handle gives none; cut to 16 bits, 65537 would name object 1.
    return value > 0xFFFF ? 0 : static_cast<TObjectHandle>(value);
}

} // namespace

// ---- Shared rules of the trade buildings ----

std::uint32_t ComputeTradeRate(std::uint32_t tradeValue, std::uint32_t tradeBuildings) {
    // With no trade buildings there is nothing to divide by, and the rate is the highest.
    // Otherwise the value is shared out in whole numbers: 100 among 3 buildings gives 33, subject
    // to the cap.
    if (tradeBuildings == 0)
        return kMaxTradeRate;
    const std::uint32_t rate = tradeValue / tradeBuildings;
    return rate > kMaxTradeRate ? kMaxTradeRate : rate;
}

// An unfinished building has rate 0, which makes ClaimTradeSlotFor turn traders away.
std::uint32_t GetTradeBuildingRate(const CWBuilding& building) {
    if (!building.IsBuilt())
        return 0;
    const TKingdom* record = GetKingdom(building.kingdom);
    return record ? ComputeTradeRate(record->tradeDebit, record->markets) : kMaxTradeRate;
}

// The slot holds one trader by handle and not by pointer, so a holder that has vanished is noticed
// here. While the holder lives, a claim is refused even when it comes from the holder itself.
bool ClaimTradeSlotFor(TObjectHandle& slot, std::uint32_t rate, const CWVisualObject& trader) {
    if (slot != 0) {
        // A trader that is gone or dying no longer holds the slot.
        const CWVisualObject* holder = GetObjectByHandle(slot);
        if (holder && !(holder->GetFlags() & kObjDying))
            return false;
        // Stays cleared even if the rate then refuses the new trader.
        slot = 0;
    }
    if (rate == 0)
        return false;
    slot = trader.GetHandle();
    return true;
}

std::int16_t GetOfferPicture(std::uint16_t kind, std::int16_t defence, std::int16_t attack) {
    if (kind == kKindItemHealth)
        return 259;
    if (kind == kKindItemMagic)
        return 256;
    if (defence != 0)
        return 257;
    // Only the high byte of the attack word decides: 0x0100 gives 255, while 200 gives 258. A
    // nonzero defence has already been answered above.
    return (static_cast<std::uint16_t>(attack) >> 8) != 0 ? 255 : 258;
}

// Puts the number in place of the first %d, %u or %i and copies the rest as plain text, so a game
// string is not handed to printf as a format. With 150, "%d of %d" becomes "150 of %d". Text that
// does not fit is cut, and the result is still ended by a zero.
void FormatOneNumber(const char* format, std::uint32_t value, char* out, std::size_t size) {
    if (!out || size == 0)
        return;
    std::size_t n = 0;
    bool done = false;
    for (const char* p = format ? format : ""; *p && n + 1 < size; ++p) {
        if (!done && p[0] == '%' && (p[1] == 'd' || p[1] == 'u' || p[1] == 'i')) {
            // Holds the ten digits of the largest 32-bit value and the closing zero.
            char number[12];
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(value));
            for (const char* d = number; *d && n + 1 < size; ++d)
                out[n++] = *d;
            ++p;
            done = true;
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

CWMarket* AsMarket(CWVisualObject* object) {
    return dynamic_cast<CWMarket*>(object);
}

CWVisualObject* ConstructTradeBuilding(std::uint16_t kind) {
    switch (kind) {
    case kKindTavern:
        return new (std::nothrow) CWTavern();
    case kKindMarket:
        return new (std::nothrow) CWMarket();
    default:
        return nullptr;
    }
}

// ---- Creation and end ----

CWMarket::CWMarket() = default;

std::uint32_t CWMarket::Init(tagObjCreateData* createData) {
    const std::uint32_t result = CWBuilding::Init(createData);
    // A preview gets no menus and no offers, so ownMenu and itemsMenu can be null in the methods
    // below.
    if (result != 0 || (m_flags & kObjNotOnMap))
        return result;
    // The handle keeps the menu names of two markets apart. Market 12 gets "market12" and
    // "market_items_12", and the entry "market_items" in its own menu is turned to the second
    // name.
    const auto handle = static_cast<unsigned>(m_handle);
    char name[kOfferMenuNameSize];
    std::snprintf(name, sizeof name, kOwnMenuFormat, handle);
    ownMenu = MakeOwnMenu(GetMenuDef(definition, race), name);
    std::snprintf(name, sizeof name, kItemsMenuFormat, handle);
    ReplaceEntryOrder(ownMenu, kItemsTemplate, name);
    itemsMenu = MakeOwnMenu(nullptr, name);
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kFirstOfferDelayMs, kMsgMarketOffer, 0, 0);
    return 0;
}

void CWMarket::Done() {
    // The offers go while the items menu is still at hand, as RemoveOffer works on both.
    while (!offers.empty())
        RemoveOffer(offers, 0, itemsMenu);
    trader = 0;
    CWBuilding::Done();
}

std::uint32_t CWMarket::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    if (thread->MessageID != kMsgMarketOffer)
        return CWBuilding::OnMessage(thread);
    const TKingdom* record = GetKingdom(kingdom);
    // The period is answered even when no offer was made, so offers begin by themselves once the
    // kingdom's tradeItems is set.
    if (record && record->tradeItems)
        AddOffer();
    return kMarketOfferPeriodMs;
}

// ---- The trade building ----

std::uint32_t CWMarket::IsMarket() {
    return IsBuilt() ? 1 : 0;
}

void CWMarket::OnBuilt() {
    // The kingdom's lists count the market as a trade building while it
    // answers IsMarket, which it does from now on.
    if (TKingdom* record = GetKingdom(kingdom); record && record->markets != 0xFFFF)
        record->markets = static_cast<std::uint16_t>(record->markets + 1);
    CWBuilding::OnBuilt();
    OnStateChanged(0);
}

std::uint32_t CWMarket::GetOutputRate() {
    return GetTradeBuildingRate(*this);
}

bool CWMarket::ClaimTradeSlot(const CWVisualObject& unit) {
    return ClaimTradeSlotFor(trader, GetOutputRate(), unit);
}

void CWMarket::ReleaseTradeSlot() {
    trader = 0;
}

std::uint32_t CWMarket::GetTradeStock(std::uint8_t resource) {
    return resource < kSpentResources ? GetOutputRate() : 0;
}

// ---- Menus and hints ----

tagMenuDef* CWMarket::GetObjectMenuDef() {
    // Only the player of the local kingdom sees the menu, and only once the market is built.
    if (!ownMenu || !IsBuilt() || kingdom != GetGameSettings().localKingdom)
        return nullptr;
    return ownMenu;
}

// False means that no hint was set: the order is no sell order, or the item it names is not there.
bool CWMarket::ShowOrderHint(const tagOrderDef* order) {
    if (!order || std::strncmp(order->name, kSellPrefix, sizeof kSellPrefix - 1) != 0)
        return false;
    CWItem* item = AsItem(GetObjectByHandle(SoldItemHandle(*order)));
    if (!item)
        return false;
    std::uint32_t cost[4] = {};
    const std::uint32_t price = item->GetSellPrice(cost);
    char text[256];
    FormatOneNumber(GetString("viewmsg", "sell_item", 0), price, text, sizeof text);
    GetViewServices().SetHintText(text, -1);
    return true;
}

// ---- Offers ----

int CWMarket::FindOffer(const tagOrderDef* order) const {
    // Orders are compared by address, so a copy of an order finds nothing. The index holds only
    // until the offers next change.
    if (!order)
        return -1;
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i].order == order)
            return static_cast<int>(i);
    return -1;
}

void CWMarket::AddOffer() {
    if (!itemsMenu)
        return;
    const std::uint16_t kind = kOfferKinds[GetGameRandom(0, 2, 41)];
    // A full list loses its oldest offer first, which stands at index 0 because new ones are added
    // at the end.
    if (offers.size() >= static_cast<std::size_t>(kMaxOffers))
        RemoveOffer(offers, 0, itemsMenu);
    const auto handle = static_cast<unsigned>(m_handle);
    // The order is named by market and slot, such as "market_items_12_3". From here on each way
    // out must either free the order or hand it to an offer.
    tagOrderDef* order = TakeOfferOrder(
        [&](int i, char(&name)[kOfferOrderNameSize]) {
            std::snprintf(name, sizeof name, kOfferOrderFormat, handle, i);
        },
        FindOrderDef(kItemsTemplate));
    if (!order)
        return;

    // A temporary item gives the offer its random properties and its record.
    std::vector<std::uint8_t> probe = OfferKindRecord(kind, tileX, tileY, race, kingdom);
    CWItem* item =
        AsItem(CreateObject(kind, reinterpret_cast<tagObjCreateData*>(probe.data()), kCreateLocal));
    if (!item) {
        FreeOfferOrder(*order);
        return;
    }
    // The bonus is rolled before the record is taken, so the buyer later gets the properties that
    // the offer showed. The caption, too, has to be read before the item is destroyed.
    item->RandomizeBonus();
    TOffer offer;
    offer.record = TakeCreateRecord(*item);
    char caption[sizeof order->caption];
    std::snprintf(caption, sizeof caption, "Buy %s", item->GetDisplayName());
    DestroyObject(item);
    if (offer.record.empty()) {
        FreeOfferOrder(*order);
        return;
    }
    SetRecordWord(offer.record, kRecordClassOffset, kind);
    // The 32-bit flags are cleared as two words, at 4 and 6, so that the temporary item's flags do
    // not pass to the one that is bought.
    SetRecordWord(offer.record, kRecordFlagsOffset, 0);
    SetRecordWord(offer.record, kRecordFlagsOffset + 2, 0);
    const auto* head = reinterpret_cast<const tagObjCreateData*>(offer.record.data());

    SetSpawnOrder(*order, caption, kind);
    // A kind that was given no class name is written as its number in decimal.
    if (!order->className[0])
        std::snprintf(order->className, sizeof order->className, "%u", static_cast<unsigned>(kind));
    order->image = GetOfferPicture(kind, head->defence, head->attack);
    offer.order = order;
    offer.count = 1;
    AddMenuEntry(itemsMenu, order, 0);
    // The order and its menu entry are complete by now; the offer moves into the list with its
    // record.
    offers.push_back(std::move(offer));
    OnStateChanged(1);
}

std::uint32_t CWMarket::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    const int index = FindOffer(order);
    if (index < 0)
        return CWBuilding::GetObjectCost(order, costs);
    for (int i = 0; i < 5; ++i)
        costs[i] = 0;
    // The price is gold alone and is worked out anew on each call by making a temporary item, with
    // the same GetSellPrice that Buy charges by.
    costs[0] = PriceOfRecord(offers[static_cast<std::size_t>(index)].record);
    return 1;
}

// ---- Orders ----

void CWMarket::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    switch (FindProgramName(order->action)) {
    // A spawn order that matches no offer does nothing, since Buy does not pass it on to the
    // building.
    case kCmdSpawn:
        Buy(order);
        return;
    case kCmdSellItem:
        Sell(order);
        return;
    default:
        CWBuilding::UsePower(order);
        return;
    }
}

// The item is made first and paid for afterwards, because its price is asked from the item itself.
// If the treasury falls short, the item is destroyed and the offer stays for another try.
void CWMarket::Buy(tagOrderDef* order) {
    const int index = FindOffer(order);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (index < 0 || !treasury)
        return;
    std::int16_t x = 0;
    std::int16_t y = 0;
    GetOfferCorner(*this, GetGameRandom(0, 3, 42), x, y);
    // A copy takes the place and owner, so the offer's own record is unchanged if the purchase
    // fails.
    std::vector<std::uint8_t> record = offers[static_cast<std::size_t>(index)].record;
    auto* data = reinterpret_cast<tagObjCreateData*>(record.data());
    data->x = x;
    data->y = y;
    data->placementRadius = kPurchaseSearchRings;
    data->number = 0;
    data->flags = 0;
    data->owner = kingdom;
    // Kept in a local because the market may be gone when CreateObject returns, and its members
    // must not be read then.
    const TObjectHandle self = m_handle;
    CWItem* item = AsItem(CreateObject(data->classId, data, kPurchaseCreateFlags));
    if (!item || GetObjectByHandle(self) != this)
        return;
    std::uint32_t cost[4] = {};
    cost[0] = item->GetSellPrice(cost);
    // Only the gold is charged; whatever GetSellPrice wrote to the other entries of cost is left
    // out.
    std::uint32_t price[4] = {cost[0], 0, 0, 0};
    if (!treasury->HasAll(price)) {
        ShowObjectMessage(treasury->GetShortageMessage(price), 0);
        DestroyObject(item);
        return;
    }
    treasury->SpendAll(price);
    GetViewServices().NotifyGameScreen(-1);
    // The offer is looked up again, as the list may have changed since the first search and the
    // old index could name another offer.
    const int still = FindOffer(order);
    if (still >= 0)
        RemoveOffer(offers, static_cast<std::size_t>(still), itemsMenu);
    OnStateChanged(1);
}

// The order is used without a null test, which UsePower has already made.
void CWMarket::Sell(const tagOrderDef* order) {
    // Only an item that one of the kingdom's own units carries is bought
    // back, whoever asks.
    if (SellCarriedItem(SoldItemHandle(*order), kingdom) != 0)
        OnStateChanged(1);
}

// ---- Save record ----

std::uint32_t CWMarket::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    // The menus are saved by name, and a menu that does not exist is passed as null. Load reads
    // the parts in this same order.
    WriteSaveName(writer, ownMenu ? ownMenu->name : nullptr);
    WriteSaveName(writer, itemsMenu ? itemsMenu->name : nullptr);
    // A handle that has gone stale by the time of loading does no harm, as the next claim checks
    // that its holder still lives.
    WriteSaveU16(writer, trader);
    WriteOfferList(writer, offers, false);
    return 0;
}

std::uint32_t CWMarket::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    // The market's own fields are read into locals and written only when the whole record has been
    // read, so a failure leaves the menus, trader and offers as they were. The building's part has
    // been loaded by then.
    tagMenuDef* own = nullptr;
    tagMenuDef* items = nullptr;
    if (!ReadSavedMenu(reader, own) || !ReadSavedMenu(reader, items))
        return 1;
    const std::uint16_t savedTrader = ReadSaveU16(reader);
    std::vector<TOffer> loaded;
    // The false flag must agree with the one that Save passes, and IsOfferKind tells the reader
    // which kinds a market offers.
    if (reader.Failed() || !ReadOfferList(reader, false, IsOfferKind, loaded))
        return 1;
    ownMenu = own;
    itemsMenu = items;
    trader = savedTrader;
    offers = std::move(loaded);
    return 0;
}
