/*
 * Runs trade between two markets for units that carry resources. A route arrives either from a
 * player's order, which is checked and turned into a trade program, or through SetQueryValue,
 * which stores it in the fields. The program's "Trade" command then claims a slot at the market,
 * has its step messages handled by TradeStep and frees the slot on leaving. TradeStep works on the
 * carried load and the treasury of the market's kingdom, and a state in the thread keeps it from
 * delivering twice in one visit. The load, the route and the distances are saved and counted in
 * the sync checksum.
 */
#include "game/units/Gatherer.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <limits>

namespace {

// The profit of a delivery without a kingdom bonus, in percent of the
// route's share.
constexpr std::uint32_t kBaseTradeProfit = 40;
// How long a trader waits between two purchases, or for a treasury that
// cannot pay.
constexpr std::uint32_t kTradeWaitMs = 1000;
// The thread state after the delivery of a visit.
constexpr std::uint16_t kTradeDelivered = 1;

bool IsResource(std::uint8_t type) {
    return type <= 3;
}

// A live object of the handle, null for none or a dying one.
CWVisualObject* LiveObject(TObjectHandle handle) {
    // Handle 0 means no object and is never looked up.
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

// A trade building at a cell.
int FilterTradeBuilding(CWVisualObject* object, int*, std::uintptr_t) {
    // The two unnamed parameters only fit the callback form of FindObjectAtCell; direct callers
    // pass null and 0.
    return object && !(object->GetFlags() & kObjDying) && object->IsMarket() != 0 ? 1 : 0;
}

} // namespace

bool CheckPlayerTradeRoute(TTradeRoute& route, std::uint32_t capacity) {
    // The handle range is tested first, so a local handle is refused without a lookup.
    for (const TObjectHandle handle : {route.sourceMarket, route.destMarket}) {
        if (handle >= kFirstLocalHandle || !FilterTradeBuilding(LiveObject(handle), nullptr, 0))
            return false;
    }
    if (!IsResource(route.sourceResource) || !IsResource(route.destResource) || capacity == 0)
        return false;
    // The capacity is applied last so that it wins over the minimum: with capacity 300 a load of
    // 10 becomes 50 and 900 becomes 300, while capacity 30 gives 30. std::clamp would not do, as
    // its bounds must not cross.
    route.amount = std::min(std::max(route.amount, kMinTradeLoad), capacity);
    return true;
}

std::uint32_t GetTradeDelivery(std::uint32_t amount, std::int32_t distanceA, std::int32_t distanceB,
                               std::uint32_t bonus) {
    // A zero reference distance would divide by zero below, and a negative one would turn huge in
    // the unsigned casts.
    if (distanceA <= 0 || distanceB <= 0)
        return amount;
    // Multiplying everything before the single division loses only the last fraction. For amount
    // 100, distances 64 and 128 and no bonus: 100 x 64 x 40 / 12800 = 20, so 120 is delivered; a
    // bonus of 10 makes it 125.
    const std::uint64_t growth = static_cast<std::uint64_t>(amount) * static_cast<std::uint64_t>(distanceA) *
                                 (kBaseTradeProfit + bonus) / (static_cast<std::uint64_t>(distanceB) * 100);
    const std::uint64_t total = amount + growth;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

CWGatherer::CWGatherer() {
    distanceB = GetMapSize();
}

// ---- Messages ----

bool CWGatherer::IsStepOf(const TCmdThread* thread, std::uint16_t id) const {
    // Steps in the pending or no-manna state are left to the unit's own handling.
    return thread && thread->MessageID == kMsgProgramStep && thread->State != kThreadStatePending &&
           thread->State != kThreadStateNoManna && currentCmd && program && currentCmd->Id() == id;
}

std::uint32_t CWGatherer::OnMessage(TCmdThread* thread) {
    if (IsStepOf(thread, kCmdTrade))
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return TradeStep(t, d); });
    return CWUnit::OnMessage(thread);
}

std::uint16_t CWGatherer::TradeStep(TCmdThread& thread, std::uint32_t& delay) {
    // The step's input command, when there is one, names the market; the current command is the
    // fallback. ExecuteStep and LeaveStep choose the same way, so all three work on the same
    // market.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* market = LiveObject(in->Handle());
    if (!market)
        return 2;
    const bool active = currentCmd->A() != 0;
    // Any market other than B is treated as A. At A the trader buys resource A and delivers
    // resource B, which it bought at B; at B the two swap.
    const bool atB = market->GetHandle() == marketB;
    const std::uint8_t buy = atB ? resourceB : resourceA;
    const std::uint8_t deliver = atB ? resourceA : resourceB;
    CTreasury* treasury = GetKingdomTreasury(market->kingdom);

    // Only state 0 delivers. Later steps of the same visit find kTradeDelivered and leave the load
    // alone.
    if (carriedType != kCarryNothing && carriedAmount != 0 && thread.State == 0) {
        std::uint32_t amount = carriedAmount;
        // Profit is paid only on the resource this market expects and only while the command's A
        // value is set; any other load is credited at its plain amount. The bonus comes from the
        // trader's kingdom, the credit goes to the market's.
        if (carriedType == deliver && active) {
            const TKingdom* record = GetKingdom(kingdom);
            amount = GetTradeDelivery(amount, distanceA, distanceB, record ? record->tradeProfit : 0);
        }
        if (treasury && IsResource(carriedType))
            treasury->Add(carriedType, amount);
        carriedAmount = 0;
        thread.State = kTradeDelivered;
    }

    if (active && IsResource(buy)) {
        const std::uint32_t stock = GetBuildingServices().GetTradeStock(*market, buy);
        if (stock != 0) {
            const std::uint32_t carried = carriedType == buy ? carriedAmount : 0;
            // The comparison keeps the unsigned subtraction from wrapping when the load is already
            // full. With load size 300, nothing carried and stock 120, 120 is bought; the next
            // step asks for at most 180.
            const std::uint32_t wanted = std::min(carried < loadSize ? loadSize - carried : 0, stock);
            // Result 0 with a delay repeats the step, so the trader stays at the market until the
            // treasury can pay.
            if (!treasury || !treasury->Has(buy, wanted)) {
                Invalidate(nullptr);
                delay = kTradeWaitMs;
                return 0;
            }
            treasury->Spend(buy, wanted);
            // Replace is 0 because this tops up the load; with 1 the part already carried would be
            // dropped first.
            SetCarry(buy, carried + wanted, 0);
            // What was bought here is never delivered back on the next step.
            thread.State = kTradeDelivered;
            if (carriedAmount < loadSize) {
                delay = kTradeWaitMs;
                return 0;
            }
            return 1;
        }
    }
    // Reached when nothing is to be bought or the stock is 0: the trader goes on with whatever it
    // holds, even a partial load.
    Invalidate(nullptr);
    return 1;
}

// ---- Queries ----

std::uintptr_t CWGatherer::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryTradeSourceResource:
        return resourceA;
    case kQueryTradeDestResource:
        return resourceB;
    case kQueryTradeSourceMarket:
        return marketA;
    case kQueryTradeDestMarket:
        return marketB;
    case kQueryTradeAmount:
        return loadSize;
    // A race outside 1-3 gets 0, which stops GetDefaultAction from offering a trade and makes
    // UsePower refuse the route.
    case kQueryTradeCapacity:
        switch (race) {
        case 1:
            return 500;
        case 2:
            return 300;
        case 3:
            return 100;
        default:
            return 0;
        }
    default:
        return CWUnit::Query(id, argument);
    }
}

void CWGatherer::SetQueryValue(std::uint32_t id, std::uintptr_t value) {
    if (id != kQuerySetTradeRoute || value == 0) {
        CWUnit::SetQueryValue(id, value);
        return;
    }
    // The value is the address of the route record, which must stay readable for this call only,
    // since the fields take copies.
    const TTradeRoute route = DecodeTradeRoute(reinterpret_cast<const std::uint32_t*>(value));
    marketA = route.sourceMarket;
    resourceA = route.sourceResource;
    marketB = route.destMarket;
    resourceB = route.destResource;
    loadSize = route.amount;
    std::uint32_t distance = 0;
    const CWVisualObject* a = LiveObject(marketA);
    const CWVisualObject* b = LiveObject(marketB);
    if (a && b)
        distance = static_cast<std::uint32_t>(std::max(0, ObjectDistance(*a, *b)));
    // The cap keeps a long route positive in 16 bits: 40000 is stored as 32767. If either market
    // is gone the distance stays 0, and GetTradeDelivery then adds no profit.
    distanceA =
        static_cast<std::int16_t>(std::min<std::uint32_t>(GetTradeRouteLength(route, distance), 0x7FFF));
}

// ---- Commands ----

std::int32_t CWGatherer::ExecuteStep() {
    if (!currentCmd || !program || currentCmd->Id() != kCmdTrade)
        return CWUnit::ExecuteStep();
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* market = LiveObject(in->Handle());
    // The claim is made only on a live market; a refusal gives the same result 2 as a missing one.
    if (!market || !GetBuildingServices().ClaimTradeSlot(*market, *this))
        return 2;
    if (raceDef && raceDef->pictures[PIC_IDLE])
        SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
    return 0;
}

std::uint32_t CWGatherer::LeaveStep() {
    if (!currentCmd || currentCmd->Id() != kCmdTrade)
        return CWUnit::LeaveStep();
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    // A market that has died since the claim is skipped, but the picture is still reset below.
    if (CWVisualObject* market = LiveObject(in->Handle()))
        GetBuildingServices().ReleaseTradeSlot(*market);
    SetDrawDef(nullptr, -1, 0, 0);
    return 0;
}

void CWGatherer::UsePower(tagOrderDef* order) {
    if (!order || FindProgramName(order->action) != kCmdTrade) {
        CWUnit::UsePower(order);
        return;
    }
    const auto* cells = static_cast<const std::uint32_t*>(order->args);
    if (!cells || order->argCount < kTradeRouteCells)
        return;
    // The route comes from a player's command: a route that names no
    // markets, resources that do not exist or a load past what the unit
    // carries is never taken as it stands.
    TTradeRoute route = DecodeTradeRoute(cells);
    // All checks come before the first change, so a refused order leaves the unit's current
    // program running.
    if (!CheckPlayerTradeRoute(route, static_cast<std::uint32_t>(Query(kQueryTradeCapacity, 0))))
        return;
    FreeObjectProgram(&preIdleProgram);
    SetFlags(kObjKeptOnStop); // ordered by a player
    UnhookAll();
    if (TProgram* made = MakeTradeProgram(this, route.sourceMarket, route.sourceResource, route.destMarket,
                                          route.destResource, route.amount))
        SetProgram(made, kProgramPriorityDefault);
}

std::uint32_t CWGatherer::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                           TObjectHandle& target) {
    if (Query(kQueryTradeCapacity, 0) != 0) {
        // The point packs x in the low and y in the high 16 bits, and a cell is 32 pixels wide:
        // 0x00460064 is pixel (100, 70), cell (3, 2).
        const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
        const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
        const TShortPoint cell{static_cast<std::int16_t>(px / 32), static_cast<std::int16_t>(py / 32)};
        if (CWVisualObject* market = FindObjectAtCell(cell, FilterTradeBuilding, 0, 0)) {
            action = kProgTrade;
            target = market->GetHandle();
            return 1;
        }
    }
    return CWUnit::GetDefaultAction(pixelPoint, action, target);
}

// ---- Carrying ----

std::uint32_t CWGatherer::GetCarriedResource(std::uint8_t& type, std::uint16_t& amount) {
    // The type can outlast its load, since a delivery clears only the amount; callers must go by
    // the return value.
    type = carriedType;
    // Without the cap an amount of 70000 would wrap to 4464.
    amount = static_cast<std::uint16_t>(std::min<std::uint32_t>(carriedAmount, 0xFFFF));
    return carriedAmount != 0 ? 1 : 0;
}

void CWGatherer::SetCarry(std::uint8_t type, std::uint32_t amount, std::uint32_t replace) {
    // Manna has to be mapped before the range test, which would refuse 4.
    if (type == 4)
        type = 2;
    if (!IsResource(type) && type != kCarryNothing)
        return;
    // The old load must go while the fields still describe it.
    if (replace && carriedType != kCarryNothing && carriedAmount != 0)
        DropCarriedResource(nullptr);
    carriedType = type;
    carriedAmount = amount;
    Invalidate(nullptr);
}

// ---- Save, debug text, checksum ----

std::uint32_t CWGatherer::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    // Order and widths must match Load: 3 + 4 + 8 + 4 bytes make the 19 of kGathererSaveSize.
    WriteSaveU8(writer, resourceA);
    WriteSaveU8(writer, resourceB);
    WriteSaveU8(writer, carriedType);
    WriteSaveU16(writer, marketA);
    WriteSaveU16(writer, marketB);
    WriteSaveU32(writer, carriedAmount);
    WriteSaveU32(writer, loadSize);
    WriteSaveU16(writer, static_cast<std::uint16_t>(distanceA));
    WriteSaveU16(writer, static_cast<std::uint16_t>(distanceB));
    return 0;
}

std::uint32_t CWGatherer::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    // Everything is read into locals first, so a short or refused record changes none of these
    // fields.
    const std::uint8_t savedA = ReadSaveU8(reader);
    const std::uint8_t savedB = ReadSaveU8(reader);
    const std::uint8_t savedType = ReadSaveU8(reader);
    const TObjectHandle savedMarketA = ReadSaveU16(reader);
    const TObjectHandle savedMarketB = ReadSaveU16(reader);
    const std::uint32_t savedAmount = ReadSaveU32(reader);
    const std::uint32_t savedLoad = ReadSaveU32(reader);
    const auto savedDistanceA = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedDistanceB = static_cast<std::int16_t>(ReadSaveU16(reader));
    if (reader.Failed() || (!IsResource(savedType) && savedType != kCarryNothing))
        return 1;
    resourceA = savedA;
    resourceB = savedB;
    carriedType = savedType;
    marketA = savedMarketA;
    marketB = savedMarketB;
    carriedAmount = savedAmount;
    loadSize = savedLoad;
    distanceA = savedDistanceA;
    distanceB = savedDistanceB;
    return 0;
}

void CWGatherer::DumpDebugInfo() {
    CWUnit::DumpDebugInfo();
    SyncLogPrintf("Res Type: %d\r\n", carriedType);
    SyncLogPrintf("Res Amount: %d,%d\r\n", static_cast<std::int32_t>(carriedAmount),
                  static_cast<std::int32_t>(loadSize));
    SyncLogPrintf("Res: %d,%d\r\n", resourceA, resourceB);
    SyncLogPrintf("Dest: %d,%d\r\n", marketA, marketB);
    SyncLogPrintf("Distance: %d,%d\r\n", distanceA, distanceB);
}

std::uint32_t CWGatherer::GetSyncChecksum() {
    // Covers the same fields as the save record. The sum wraps at 32 bits, and the distances are
    // sign-extended, so -1 lowers it by one.
    std::uint32_t sum = CWUnit::GetSyncChecksum();
    sum += carriedType;
    sum += carriedAmount;
    sum += loadSize;
    sum += resourceA;
    sum += resourceB;
    sum += marketA;
    sum += marketB;
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(distanceA));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(distanceB));
    return sum;
}
