// The tavern: its own menus, the hire offers, hiring, loans, the conversion
// of resources and the save record.
#include "game/buildings/Tavern.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/PopulationMessage.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kFirstOfferDelayMs = 1000;
constexpr std::uint16_t kMercenariesLeast = 8;
constexpr std::uint16_t kMercenariesMost = 12;
constexpr std::uint16_t kHeroLevel = 1;
constexpr std::uint32_t kGoldPerLevel = 30;
constexpr std::uint32_t kOtherPerLevel = 15;
constexpr std::uint32_t kHireMarkupPercent = 160;
constexpr std::int32_t kLongOfferGameType = 1;
constexpr std::int32_t kLongOfferGameSetup = 2;
// The create record's level word and the purchase's search rings.
constexpr std::size_t kRecordLevelOffset = 28;
constexpr std::size_t kRecordClassOffset = 2;
constexpr std::size_t kRecordRaceOffset = 13;
// The conversion's state in the program's working area: the progress is
// the header's value, the total and the waiting flag stand where the
// production queue keeps its own, so that the panel shows the progress.
constexpr std::size_t kTotalOffset = 34;
constexpr std::size_t kWaitingOffset = 42;
constexpr std::size_t kFinishedOffset = 46;
constexpr std::size_t kItemClassOffset = 48;
constexpr std::size_t kCountedOffset = 50;
// The largest amount whose product with kConversionUnit still fits in 32 bits. Convert and Load
// refuse anything above it, because ExecuteStep stores that product as the conversion's total.
constexpr std::uint32_t kMaxConversionAmount = 0xFFFFFFFFu / kConversionUnit;
constexpr int kResourceCount = 5;
// The dice game: the program name of its order, the resources it takes and
// the tag of its draw.
constexpr std::uint16_t kCmdGamble = 107;
constexpr std::uint32_t kGambleResources = 4;
constexpr std::int32_t kGambleDrawTag = 57;

// Pairs of chance in percent and multiplier of the stake. Setting 1 wins on draws 1 to 33 and then
// adds twice the stake.
const TGambleOdds kGambleOdds[kGambleOddsSettings] = {{50, 1}, {33, 2}, {20, 5}, {10, 10}};
TGambleResultHook g_gambleResultHook = nullptr;

const char* const kMenuNameFormats[kHireMenus] = {"tavern_merc_%u", "tavern_hero_%u"};
const char* const kMenuTemplates[kHireMenus] = {"tavern_merc", "tavern_hero"};
constexpr char kOwnMenuFormat[] = "tavern%u";
// Filled with the tavern's handle, the hire menu's index and a running number, so offers of
// different taverns or menus do not share an order name.
constexpr char kOfferOrderFormat[] = "tavern_%u_%d_%d";
constexpr char kLoanOrder[] = "loan";
constexpr char kLoanReturnOrder[] = "loan_return";
constexpr char kLoanPrefix[] = "loan_";
constexpr char kStopMenu[] = "menu_stop";

// The names of the resources, by resource + 1 (0: none).
const char* const kResourceNames[kResourceCount + 1] = {"", "gold", "stone", "food", "wood", "manna"};

// Takes the resource number plus one, the form in which the kingdom record keeps the loan's
// resource. An index above 5 gives an empty text instead of reading past the table.
const char* ResourceName(std::uint32_t index) {
    return index <= static_cast<std::uint32_t>(kResourceCount) ? kResourceNames[index] : "";
}

std::uint32_t Clamp32(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The converter-free flag of the kingdom record: the record's second flag,
// 1 while none of the kingdom's taverns pays out a conversion.
void SetConverterFree(std::uint8_t kingdom, bool free) {
    if (TKingdom* record = GetKingdom(kingdom))
        record->secondFlag = free ? 1 : 0;
}

// The unit entries of a menu: those whose order names a class of a unit.
std::vector<tagMenuEntry*> UnitEntries(tagMenuDef* menu, std::uint8_t kingdom) {
    std::vector<tagMenuEntry*> entries;
    for (tagMenuEntry* e = menu ? menu->first : nullptr; e; e = e->next) {
        if (!e->order)
            continue;
        // An order without a class name is taken to name the class by its own name; AddOffer
        // applies the same fallback to the entry it picks.
        const char* name = e->order->className[0] ? e->order->className : e->order->name;
        const TObjectDef* def = FindObjectDef(name, kingdom);
        if (def && GetObjectKindOwner(def->classId) == kKindUnits)
            entries.push_back(e);
    }
    return entries;
}

} // namespace

// Works out the price of a whole offer: the unit cost times the count, plus 60 percent, plus a
// charge for the level that is added once and not per unit. Ten units at 50 gold and level 3 cost
// 10 x 50 x 160 / 100 + 3 x 30 = 890 gold. A negative unit cost counts as 0, and a price beyond 32
// bits stops at the largest value.
void ComputeHireCost(const std::int32_t cost[4], std::uint32_t count, std::uint16_t level,
                     std::uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t unit = cost[i] > 0 ? static_cast<std::uint64_t>(cost[i]) : 0;
        const std::uint64_t c = static_cast<std::uint64_t>(count) * unit * kHireMarkupPercent / 100;
        if (i == 0)
            out[i] = Clamp32(c + static_cast<std::uint64_t>(level) * kGoldPerLevel);
        else
            out[i] = c == 0 ? 0 : Clamp32(c + static_cast<std::uint64_t>(level) * kOtherPerLevel);
    }
}

// The share of the payment that was not yet converted, rounded down. With a total of 400, a
// progress of 100 and 60 paid, 300 x 60 / 400 = 45 comes back. A total of 0 is answered first,
// which also keeps the division from failing.
std::uint32_t ComputeConversionRefund(std::uint32_t total, std::uint32_t progress, std::uint32_t payAmount) {
    if (total == 0 || progress >= total)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(total - progress) * payAmount / total);
}

CWTavern::CWTavern() = default;

// ---- Creation and end ----

std::uint32_t CWTavern::Init(tagObjCreateData* createData) {
    const std::uint32_t result = CWBuilding::Init(createData);
    // A tavern that is not on the map gets neither menus nor offers, and a failed base Init is
    // passed on unchanged.
    if (result != 0 || (m_flags & kObjNotOnMap))
        return result;
    const auto handle = static_cast<unsigned>(m_handle);
    char name[kOfferMenuNameSize];
    std::snprintf(name, sizeof name, kOwnMenuFormat, handle);
    ownMenu = MakeOwnMenu(GetMenuDef(definition, race), name);
    for (int m = 0; m < kHireMenus; ++m) {
        std::snprintf(name, sizeof name, kMenuNameFormats[m], handle);
        // The entries that lead to the common hire menus are pointed at this tavern's own ones,
        // which are made without a template and are filled by AddOffer.
        ReplaceEntryOrder(ownMenu, kMenuTemplates[m], name);
        hireMenus[m] = MakeOwnMenu(nullptr, name);
    }
    // AddOffer is reached only through this message, so without a thread manager the tavern makes
    // no offers.
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kFirstOfferDelayMs, kMsgTavernOffer, 0, 0);
    return 0;
}

void CWTavern::Done() {
    // Taking the first offer again and again relies on RemoveOffer shortening the list; it also
    // gets the menu, so that the entry goes together with the offer.
    for (int m = 0; m < kHireMenus; ++m)
        while (!offers[m].empty())
            RemoveOffer(offers[m], 0, hireMenus[m]);
    // A conversion that ends with its tavern leaves the converter free.
    if (IsConverting())
        SetConverterFree(kingdom, true);
    CWBuilding::Done();
}

// ---- Messages, queries ----

std::uint32_t CWTavern::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    // One message serves both menus, each under its own permission in the kingdom record. The
    // answer is the period between offers, which is a different one for a single combination of
    // game type and setup.
    case kMsgTavernOffer: {
        const TKingdom* record = GetKingdom(kingdom);
        if (record && record->mercenariesAllowed)
            AddOffer(kHireMercenaries);
        if (record && record->heroRecruit)
            AddOffer(kHireHeroes);
        const TGameSettings& settings = GetGameSettings();
        return settings.gameType == kLongOfferGameType && settings.gameSetup == kLongOfferGameSetup
                   ? kLongOfferPeriodMs
                   : kOfferPeriodMs;
    }
    // ReturnLoan posts the sum that was paid back, and it becomes the size of the next loan. The
    // record keeps 16 bits, so a larger sum is held at 65535.
    case kMsgTavernLoanRaised:
        if (TKingdom* record = GetKingdom(kingdom))
            record->loanAmount =
                static_cast<std::uint16_t>(thread->Params > 0xFFFF ? 0xFFFF : thread->Params);
        return 0;
    case kMsgProgramStep:
        // In a tavern the upgrade command stands for a conversion, so its steps are taken here and
        // do not reach the building's own handling.
        if (program && currentCmd && currentCmd->Id() == kCmdUpgrade)
            return StepConversion();
        return CWBuilding::OnMessage(thread);
    default:
        return CWBuilding::OnMessage(thread);
    }
}

std::uintptr_t CWTavern::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryOrderCount:
        return 0;
    // These four values are the fields of the conversion: what is paid, what is received and both
    // amounts. SetQueryValue writes the same fields under the same ids.
    case kQueryTradeSourceResource:
        return payResource;
    case kQueryTradeDestResource:
        return getResource;
    case kQueryTradeAmount:
        return payAmount;
    case kQueryTavernSecondAmount:
        return getAmount;
    default:
        return CWBuilding::Query(id, argument);
    }
}

void CWTavern::SetQueryValue(std::uint32_t id, std::uintptr_t value) {
    switch (id) {
    case kQueryTradeSourceResource:
        payResource = static_cast<std::uint16_t>(value);
        return;
    case kQueryTradeDestResource:
        getResource = static_cast<std::uint16_t>(value);
        return;
    case kQueryTradeAmount:
        payAmount = static_cast<std::uint32_t>(value);
        return;
    case kQueryTavernSecondAmount:
        getAmount = static_cast<std::uint32_t>(value);
        return;
    default:
        CWBuilding::SetQueryValue(id, value);
        return;
    }
}

// ---- Menus ----

tagMenuDef* CWTavern::GetObjectMenuDef() {
    // While an upgrade or technology command is current, or the tavern is busy, the stop menu
    // replaces the usual one, whichever kingdom owns the tavern.
    const bool itemRuns =
        program && currentCmd && (currentCmd->Id() == kCmdUpgrade || currentCmd->Id() == kCmdTechnology);
    if (busy || itemRuns)
        return FindMenuDef(kStopMenu);
    if (!ownMenu || !IsBuilt() || kingdom != GetGameSettings().localKingdom)
        return nullptr;
    const TKingdom* record = GetKingdom(kingdom);
    const bool outstanding = record && record->loanResType != 0;
    // One entry serves both loan orders and is switched here each time the menu is asked for. It
    // is looked up under both names because an earlier call may have left it as the return order.
    tagMenuEntry* entry = FindEntryNamed(ownMenu, kLoanOrder);
    if (!entry)
        entry = FindEntryNamed(ownMenu, kLoanReturnOrder);
    if (entry)
        if (tagOrderDef* order = FindOrderDef(outstanding ? kLoanReturnOrder : kLoanOrder))
            entry->order = order;
    return ownMenu;
}

bool CWTavern::ShowOrderHint(const tagOrderDef* order) {
    if (!order)
        return false;
    const TKingdom* record = GetKingdom(kingdom);
    if (!record)
        return false;
    char text[128];
    // Must be tested before the prefix: "loan_return" also begins with "loan_" and would otherwise
    // be shown as a new loan.
    if (std::strcmp(order->name, kLoanReturnOrder) == 0) {
        std::snprintf(text, sizeof text, "Return your loan: %d of %s",
                      static_cast<int>(record->loanAmount + kLoanSurcharge),
                      ResourceName(record->loanResType));
    } else if (std::strncmp(order->name, kLoanPrefix, sizeof kLoanPrefix - 1) == 0) {
        // A letter that names no resource gives a negative number; -1 becomes index 0, whose name
        // is empty.
        const int resource = ResourceTypeFromLetter(order->className[0]);
        std::snprintf(text, sizeof text, "Loan %d of %s", static_cast<int>(record->loanAmount),
                      ResourceName(static_cast<std::uint32_t>(resource + 1)));
    } else {
        return false;
    }
    GetViewServices().SetHintText(text, -1);
    return true;
}

// ---- Offers ----

bool CWTavern::FindOffer(const tagOrderDef* order, int& menu, std::size_t& index) const {
    // Offers are recognised by the address of their order, not by its name. When nothing matches,
    // menu and index keep the values they had.
    if (!order)
        return false;
    for (int m = 0; m < kHireMenus; ++m)
        for (std::size_t i = 0; i < offers[m].size(); ++i)
            if (offers[m][i].order == order) {
                menu = m;
                index = i;
                return true;
            }
    return false;
}

// Makes one offer: draws a race and a unit from that race's barracks menu, builds the unit for a
// moment to take its create record, and puts an order for it into the hire menu. The record, not a
// live unit, is what the offer keeps, and Hire later creates the units from it.
void CWTavern::AddOffer(int menu) {
    if (menu < 0 || menu >= kHireMenus || !hireMenus[menu])
        return;
    const auto race = static_cast<std::uint8_t>(GetGameRandom(1, 3, 54));
    const std::vector<tagMenuEntry*> entries =
        UnitEntries(GetMenuDef(FindObjectDef(kKindBarracks, kingdom), race), kingdom);
    if (entries.empty())
        return;
    const tagMenuEntry* entry = entries[static_cast<std::size_t>(
        GetGameRandom(0, static_cast<std::int32_t>(entries.size()) - 1, 55))];
    const tagOrderDef* model = entry->order;
    const char* className = model->className[0] ? model->className : model->name;
    const TObjectDef* unitDef = FindObjectDef(className, kingdom);
    if (!unitDef)
        return;

    // New offers are added at the back, so index 0 is the oldest and gives way when the list is
    // full.
    if (offers[menu].size() >= static_cast<std::size_t>(kMaxOffers))
        RemoveOffer(offers[menu], 0, hireMenus[menu]);
    const auto handle = static_cast<unsigned>(m_handle);
    // From here on the order is taken, so the failure paths below have to give it back with
    // FreeOfferOrder before they return.
    tagOrderDef* order = TakeOfferOrder(
        [&](int i, char(&name)[kOfferOrderNameSize]) {
            std::snprintf(name, sizeof name, kOfferOrderFormat, handle, menu, i);
        },
        model);
    if (!order)
        return;
    // Mercenaries come in groups of 8 to 12, a hero alone. The number is drawn now and kept with
    // the offer, so the price shown and the units delivered use the same count.
    const std::uint16_t count =
        menu == kHireMercenaries
            ? static_cast<std::uint16_t>(GetGameRandom(kMercenariesLeast, kMercenariesMost, 52))
            : 1;

    // A unit made only for its record: no handle, no population, no cost.
    tagObjCreateData probe{};
    CreateObjData(probe, tileX, tileY, unitDef->classId, race, kingdom, 0);
    CWVisualObject* unit = CreateObject(unitDef->classId, &probe, kCreateLocal);
    if (!unit) {
        FreeOfferOrder(*order);
        return;
    }
    TOffer offer;
    offer.record = TakeCreateRecord(*unit);
    char caption[sizeof order->caption];
    // The name and the record both come from the unit, so they are taken before it is destroyed.
    std::snprintf(caption, sizeof caption, "Hire %s", unit->GetDisplayName());
    DestroyObject(unit);
    if (offer.record.empty()) {
        FreeOfferOrder(*order);
        return;
    }
    SetRecordWord(offer.record, kRecordClassOffset, unitDef->classId);
    // Mercenaries keep the level their unit was created with, while heroes start from 1. The
    // kingdom's bonus is then added as a signed number and the sum is held to 0 to 65535: level 2
    // with a bonus of -5 is stored as 0.
    std::int32_t level = RecordWord(offer.record, kRecordLevelOffset);
    if (menu == kHireHeroes)
        level = kHeroLevel;
    if (const TKingdom* record = GetKingdom(kingdom))
        level += static_cast<std::int16_t>(record->mercenariesBonus);
    SetRecordWord(offer.record, kRecordLevelOffset,
                  static_cast<std::uint16_t>(level < 0 ? 0 : (level > 0xFFFF ? 0xFFFF : level)));

    const std::int16_t picture = model->image;
    SetSpawnOrder(*order, caption, unitDef->classId);
    // An order left without a class name gets the one found above, so that the class can be read
    // from the order itself.
    if (!order->className[0])
        std::snprintf(order->className, sizeof order->className, "%s", className);
    // Set after SetSpawnOrder, so the offer ends up with the picture of the barracks entry it was
    // drawn from.
    order->image = picture;
    offer.order = order;
    offer.count = count;
    // The entry's text is the number of units. An entry that could not be added does not stop the
    // offer from being stored.
    if (tagMenuEntry* added = AddMenuEntry(hireMenus[menu], order, 0))
        std::snprintf(added->text, sizeof added->text, "%u", static_cast<unsigned>(count));
    offers[menu].push_back(std::move(offer));
    OnStateChanged(1);
}

// Prices one of the tavern's own offers from its stored record; other orders go to the building.
// The price is worked out anew on each call from the unit's definition for the current kingdom, so
// it is not part of the offer. Without a race definition the unit cost counts as 0 and only the
// gold charge for the level remains.
std::uint32_t CWTavern::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    int menu = 0;
    std::size_t index = 0;
    if (!FindOffer(order, menu, index))
        return CWBuilding::GetObjectCost(order, costs);
    const TOffer& offer = offers[menu][index];
    const TObjectDef* def = FindObjectDef(RecordWord(offer.record, kRecordClassOffset), kingdom);
    const tagRaceDef* part = GetRaceDef(def, offer.record[kRecordRaceOffset]);
    const std::int32_t none[4] = {};
    std::uint32_t cost[4];
    ComputeHireCost(part ? part->cost : none, offer.count, RecordWord(offer.record, kRecordLevelOffset),
                    cost);
    for (int i = 0; i < 4; ++i)
        costs[i] = cost[i];
    // The fifth resource, manna, is never part of a hire price.
    costs[4] = 0;
    return 1;
}

// ---- Orders ----

void CWTavern::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    // The order's action decides which method runs. The null test above covers them all, so the
    // methods called here use the order without testing it again.
    switch (FindProgramName(order->action)) {
    case kCmdSpawn:
        Hire(order);
        return;
    case kCmdLoan:
        TakeLoan(order);
        return;
    case kCmdLoanReturn:
        ReturnLoan();
        return;
    case kCmdTrade:
        Convert(order);
        return;
    case kCmdGamble:
        Gamble(order);
        return;
    default:
        CWBuilding::UsePower(order);
        return;
    }
}

// Sells a whole offer in one go: checks room, offer and treasury, takes the full price, then
// creates the units one by one at a corner of the tavern. Nothing is spent or drawn at random
// until the checks have passed. The population is checked once for the offer, not once per unit.
void CWTavern::Hire(tagOrderDef* order) {
    if (IsPopulationFull(kingdom)) {
        ShowObjectMessage(GetString("viewmsg", PopulationFullMessageKey(kingdom), 0), 0);
        return;
    }
    int menu = 0;
    std::size_t index = 0;
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!FindOffer(order, menu, index) || !treasury)
        return;
    std::uint32_t cost[5] = {};
    GetObjectCost(order, cost);
    if (!treasury->HasAll(cost)) {
        ShowObjectMessage(treasury->GetShortageMessage(cost), 0);
        return;
    }
    treasury->SpendAll(cost);
    GetViewServices().NotifyGameScreen(-1);
    std::int16_t x = 0;
    std::int16_t y = 0;
    GetOfferCorner(*this, GetGameRandom(0, 3, 56), x, y);
    // The offer's record and count are taken first: the units' creation
    // must not see the list change under it.
    std::vector<std::uint8_t> record = offers[menu][index].record;
    const std::uint16_t count = offers[menu][index].count;
    auto* data = reinterpret_cast<tagObjCreateData*>(record.data());
    data->x = x;
    data->y = y;
    data->placementRadius = kPurchaseSearchRings;
    // The units are the tavern's kingdom's now, which paid for them, even
    // when the tavern changed hands since the offer was made.
    data->owner = kingdom;
    const std::uint16_t classId = data->classId;
    // Kept in a local so that the check in the loop can run without touching the tavern, which may
    // be gone by then.
    const TObjectHandle self = m_handle;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Each unit gets a fresh copy, so whatever its creation writes into the data does not
        // reach the next unit.
        std::vector<std::uint8_t> copy = record;
        CWVisualObject* unit =
            CreateObject(classId, reinterpret_cast<tagObjCreateData*>(copy.data()), kPurchaseCreateFlags);
        // A hero comes out named, with the look and title of the famous.
        if (unit && menu == kHireHeroes)
            unit->MakeNamed();
        // Creating a unit can set off other code. If the handle no longer leads to this tavern, no
        // member may be used any more, so the method leaves at once.
        if (GetObjectByHandle(self) != this)
            return;
    }
    // Looked up again because the list may have changed during the creation, which would make the
    // old index point at another offer.
    if (FindOffer(order, menu, index))
        RemoveOffer(offers[menu], index, hireMenus[menu]);
    OnStateChanged(1);
}

void CWTavern::TakeLoan(const tagOrderDef* order) {
    TKingdom* record = GetKingdom(kingdom);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    // One loan at a time: a second one before the first is returned would
    // be money for nothing.
    if (!record || !treasury || record->loanResType != 0)
        return;
    // The resource is read from the first letter of the class name, or else from what follows
    // "loan_" in the order's name: "loan_gold" gives "gold" and so the letter g.
    const char* object = order->className[0]
                             ? order->className
                             : (std::strncmp(order->name, kLoanPrefix, sizeof kLoanPrefix - 1) == 0
                                    ? order->name + sizeof kLoanPrefix - 1
                                    : "");
    const int resource = ResourceTypeFromLetter(object[0]);
    if (resource < 0)
        return;
    treasury->Add(resource, record->loanAmount);
    // Stored plus one because 0 means that no loan is open: a loan of gold, resource 0, is kept as
    // 1.
    record->loanResType = static_cast<std::uint16_t>(resource + 1);
    GetViewServices().NotifyGameScreen(-1);
    OnStateChanged(1);
}

// Pays back the open loan with its surcharge, in the resource it was taken in. A treasury that
// cannot cover the whole sum changes nothing, and the loan stays open.
void CWTavern::ReturnLoan() {
    TKingdom* record = GetKingdom(kingdom);
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!record || !treasury || record->loanResType == 0 || record->loanResType > kResourceCount)
        return;
    const int resource = record->loanResType - 1;
    // Added in 32 bits, since the 16-bit loan amount plus the surcharge can pass 65535.
    const std::uint32_t amount = static_cast<std::uint32_t>(record->loanAmount) + kLoanSurcharge;
    if (!treasury->Has(resource, amount))
        return;
    treasury->Spend(resource, amount);
    record->loanResType = 0;
    GetViewServices().NotifyGameScreen(-1);
    // The loan is closed at once, but the size of the next one rises only when this message
    // arrives after its delay.
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kLoanRaiseDelayMs, kMsgTavernLoanRaised, 0, amount);
    OnStateChanged(1);
}

// ---- The dice game ----

const TGambleOdds& GetGambleOdds(std::uint32_t setting) {
    // A setting past the end of the table uses the last pair.
    return kGambleOdds[std::min<std::uint32_t>(setting, kGambleOddsSettings - 1)];
}

bool IsGambleWon(std::uint32_t setting, std::int32_t draw) {
    // The lower bound matters for a draw of 0, which would otherwise pass the comparison with the
    // chance.
    return draw >= 1 && static_cast<std::uint32_t>(draw) <= GetGambleOdds(setting).chance;
}

void SetGambleResultHook(TGambleResultHook hook) {
    g_gambleResultHook = hook;
}

TGambleResultHook GetGambleResultHook() {
    return g_gambleResultHook;
}

// Plays one round with three order values: resource, odds setting and stake. The stake is not
// taken in advance, so a win adds the whole prize on top of it and a loss takes just the stake. At
// setting 1 with a stake of 100, a draw of 33 adds 200 and a draw of 34 takes 100.
void CWTavern::Gamble(const tagOrderDef* order) {
    const auto* values = static_cast<const std::uint32_t*>(order->args);
    if (!values || order->argCount < 3)
        return;
    const std::uint32_t resource = values[0];
    const std::uint32_t setting = values[1];
    const std::uint32_t stake = values[2];
    // The values come from a player's command: the stake must be at hand,
    // so that neither outcome can make resources out of nothing.
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (resource >= kGambleResources || setting >= static_cast<std::uint32_t>(kGambleOddsSettings) ||
        stake == 0 || stake > kMaxGambleStake || !treasury || !GetKingdom(kingdom) ||
        !treasury->Has(static_cast<int>(resource), stake))
        return;
    TGambleResult result;
    result.tavern = m_handle;
    result.kingdom = kingdom;
    result.resource = static_cast<std::uint8_t>(resource);
    result.stake = stake;
    result.draw = GetGameRandom(1, 100, kGambleDrawTag);
    result.won = IsGambleWon(setting, result.draw);
    if (result.won) {
        const std::uint64_t prize = static_cast<std::uint64_t>(stake) * GetGambleOdds(setting).multiplier;
        // The prize is cut to what the treasury's 32-bit amount can still hold: with 4294967290 in
        // stock, a prize of 100 adds 5.
        const std::uint32_t room = 0xFFFFFFFFu - treasury->GetAmount(static_cast<int>(resource));
        result.change = static_cast<std::uint32_t>(std::min<std::uint64_t>(prize, room));
        treasury->Add(static_cast<int>(resource), result.change);
    } else {
        result.change = stake;
        treasury->Spend(static_cast<int>(resource), stake);
    }
    GetViewServices().NotifyGameScreen(-1);
    // Called last, when the treasury already shows the outcome. The change is a plain amount, and
    // the won flag tells its direction.
    if (g_gambleResultHook)
        g_gambleResultHook(result);
}

// ---- Conversion ----

bool CWTavern::IsConverting() const {
    // The item class is set by ExecuteStep and cleared by LeaveStep, so a conversion that still
    // waits in the queue does not count as running.
    return program && currentCmd && currentCmd->Id() == kCmdUpgrade &&
           LoadLE16(program->header + kItemClassOffset) != 0;
}

// Takes four order values (resource paid, resource received and the two amounts), collects the
// whole payment and queues the conversion. The received resource is not touched here;
// StepConversion pays it out bit by bit.
void CWTavern::Convert(const tagOrderDef* order) {
    const auto* values = static_cast<const std::uint32_t*>(order->args);
    if (!values || order->argCount < 4)
        return;
    const std::uint32_t pay = values[0];
    const std::uint32_t get = values[1];
    const std::uint32_t payValue = values[2];
    const std::uint32_t getValue = values[3];
    // Refused: resources that do not exist, an empty side, more received
    // than paid (the values come from a player's command, which must not
    // make resources out of nothing), an amount whose total overflows, and
    // a second conversion while the converter pays out (it would change the
    // amounts of the running one).
    const TKingdom* record = GetKingdom(kingdom);
    if (pay >= static_cast<std::uint32_t>(kResourceCount) ||
        get >= static_cast<std::uint32_t>(kResourceCount) || payValue == 0 || getValue == 0 ||
        getValue > payValue || getValue > kMaxConversionAmount || !record || record->secondFlag == 0 ||
        IsConverting())
        return;
    payResource = static_cast<std::uint16_t>(pay);
    getResource = static_cast<std::uint16_t>(get);
    payAmount = payValue;
    getAmount = getValue;
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!treasury || !treasury->Has(payResource, payAmount))
        return;
    treasury->Spend(payResource, payAmount);
    GetViewServices().NotifyGameScreen(-1);
    // The conversion runs as an "Upgrade" item of the tavern's queue; the
    // price is paid, so the item itself costs nothing.
    if (program && program->Kind() == kProgCreate) {
        TProgramCmd cmd;
        InitProgramCmd(&cmd, kCmdUpgrade);
        cmd.SetA(GetClassId());
        InsertProgramCmd(this, &cmd, program->Count() - 1);
    } else {
        SetProgram(MakeCreateProgram(GetClassId(), kCmdUpgrade), kProgramPriorityDefault);
    }
    OnStateChanged(1);
}

std::int32_t CWTavern::ExecuteStep() {
    if (!program || !currentCmd || currentCmd->Id() != kCmdUpgrade)
        return CWBuilding::ExecuteStep();
    // The kingdom's converter is taken when the item starts, not when it is ordered. Convert
    // refuses new conversions in all taverns of the kingdom until LeaveStep or Done gives it free.
    SetConverterFree(kingdom, false);
    program->SetValue(0);
    // Progress is counted in steps of kConversionUnit, so an amount of 50 takes 50 steps.
    StoreLE32(program->header + kTotalOffset, getAmount * kConversionUnit);
    StoreLE32(program->header + kWaitingOffset, 0);
    StoreLE16(program->header + kFinishedOffset, 0);
    StoreLE16(program->header + kItemClassOffset, kKindTavern);
    StoreLE16(program->header + kCountedOffset, 0);
    return 0;
}

// Pays out one unit of the received resource per step and answers the delay to the next one. The
// caller has made sure that a program is present.
std::uint32_t CWTavern::StepConversion() {
    const std::uint32_t total = LoadLE32(program->header + kTotalOffset);
    std::uint32_t progress = program->Value();
    if (progress < total) {
        if (CTreasury* treasury = GetKingdomTreasury(kingdom))
            treasury->Add(getResource, 1);
        GetViewServices().NotifyGameScreen(-1);
        const std::uint64_t grown = static_cast<std::uint64_t>(progress) + kConversionUnit;
        progress = grown > total ? total : static_cast<std::uint32_t>(grown);
        program->SetValue(progress);
        OnStateChanged(0);
        if (progress < total)
            return kConversionStepMs;
    }
    // Reached after the last unit, or at once for a total of 0. The progress then equals the
    // total, so LeaveStep finds nothing to refund.
    StoreLE16(program->header + kFinishedOffset, 1);
    return RunProgram(1);
}

std::uint32_t CWTavern::LeaveStep() {
    if (!program || !currentCmd || currentCmd->Id() != kCmdUpgrade)
        return CWBuilding::LeaveStep();
    // The item class tells whether this item was started. One that was not holds no converter, and
    // no refund is worked out for it.
    if (LoadLE16(program->header + kItemClassOffset) != 0) {
        SetConverterFree(kingdom, true);
        // Paying 100 for 50 and stopping after 20 steps returns 60, the 30 parts of 50 that were
        // not delivered. This has to be read before the total and the progress are cleared below.
        const std::uint32_t refund =
            ComputeConversionRefund(LoadLE32(program->header + kTotalOffset), program->Value(), payAmount);
        if (refund != 0)
            if (CTreasury* treasury = GetKingdomTreasury(kingdom)) {
                treasury->Add(payResource, refund);
                GetViewServices().NotifyGameScreen(-1);
            }
    }
    program->SetValue(0);
    StoreLE32(program->header + kTotalOffset, 0);
    StoreLE32(program->header + kWaitingOffset, 0);
    StoreLE16(program->header + kFinishedOffset, 0);
    StoreLE16(program->header + kItemClassOffset, 0);
    StoreLE16(program->header + kCountedOffset, 0);
    // Goes straight to CWKingdomObject, so the building's own LeaveStep does not run for a
    // conversion.
    return CWKingdomObject::LeaveStep();
}

// ---- Save record ----

std::uint32_t CWTavern::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    // Load reads the fields in this same order, so a change here needs the same change there.
    // Menus are saved by name, and the offers follow the name of their menu.
    WriteSaveName(writer, ownMenu ? ownMenu->name : nullptr);
    for (int m = 0; m < kHireMenus; ++m) {
        WriteSaveName(writer, hireMenus[m] ? hireMenus[m]->name : nullptr);
        WriteOfferList(writer, offers[m], true);
    }
    WriteSaveU32(writer, payAmount);
    WriteSaveU32(writer, getAmount);
    WriteSaveU16(writer, payResource);
    WriteSaveU16(writer, getResource);
    return 0;
}

namespace {

// Handed to ReadOfferList as the test for the classes that offers may hold.
bool IsUnitKind(std::uint16_t kind) {
    return GetObjectKindOwner(kind) == kKindUnits;
}

} // namespace

// Reads everything into locals and takes it over only after the last check, so a refused record
// leaves the tavern's own menus, offers and amounts as they were. The base class has loaded its
// part by then.
std::uint32_t CWTavern::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    tagMenuDef* own = nullptr;
    if (!ReadSavedMenu(reader, own))
        return 1;
    tagMenuDef* menus[kHireMenus] = {};
    std::vector<TOffer> loaded[kHireMenus];
    for (int m = 0; m < kHireMenus; ++m)
        if (!ReadSavedMenu(reader, menus[m]) || !ReadOfferList(reader, true, IsUnitKind, loaded[m]))
            return 1;
    const std::uint32_t savedPay = ReadSaveU32(reader);
    const std::uint32_t savedGet = ReadSaveU32(reader);
    const std::uint16_t savedPayResource = ReadSaveU16(reader);
    const std::uint16_t savedGetResource = ReadSaveU16(reader);
    // The resources index the treasury, and the received amount is multiplied by kConversionUnit
    // when a conversion starts, so both are held to the limits that Convert applies.
    if (reader.Failed() || savedPayResource >= kResourceCount || savedGetResource >= kResourceCount ||
        savedGet > kMaxConversionAmount)
        return 1;
    ownMenu = own;
    for (int m = 0; m < kHireMenus; ++m) {
        hireMenus[m] = menus[m];
        offers[m] = std::move(loaded[m]);
    }
    payAmount = savedPay;
    getAmount = savedGet;
    payResource = savedPayResource;
    getResource = savedGetResource;
    return 0;
}
