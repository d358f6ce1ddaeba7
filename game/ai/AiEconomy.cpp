// The economy planner of a computer player: the money ledger that every
// planner writes its wishes to, the number of peons wanted on each resource,
// the work sites (deposits, cows and fields, trees) and the peons sent to
// them or taken off them.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiTransport.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Fields.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/Sort.h"
#include "game/units/Gatherer.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ObjectDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// ---- Shared helpers ----

bool& AiBuildPassRunning() {
    // The function-local static is shared state handed out by reference, so callers both read and
    // set it. While it is true, IsPeonBusy counts just the peons on a building program as busy, so
    // a build pass can take peons away from digging, chopping or carrying.
    static bool running = false;
    return running;
}

CWVisualObject*& AiForcedBuilder() {
    static CWVisualObject* builder = nullptr;
    return builder;
}

// Holds the peon that is reporting its arrival from inside its own program step, or null.
// GiveUnitProgram compares against it to decide whether a new program may be set at once or has to
// be posted.
CWVisualObject*& AiArrivedBuilder() {
    static CWVisualObject* builder = nullptr;
    return builder;
}

bool& AiCostPaid() {
    static bool paid = false;
    return paid;
}

// Gold and stone both fall to the default case and share the storage kind. Castles are not
// returned here; IsDropKindOf accepts them separately for each resource.
std::uint16_t DropKindOf(int resource) {
    switch (resource) {
    case kAiFood:
        return kAiKindFarm;
    case kAiWood:
        return kAiKindLumber;
    default:
        return kAiKindStorage;
    }
}

bool IsDropKindOf(std::uint16_t kind, int resource) {
    return kind == kAiKindCastle || kind == DropKindOf(resource);
}

TAiRect AiObjectRect(const CWVisualObject* object) {
    TShortRect r{};
    object->GetTileRect(r);
    return {r.left, r.top, r.right, r.bottom};
}

// The larger of the two axis distances between the centres, so a diagonal step counts as one.
// Halving rounds to whole cells: a building on cells 10 to 13 has its centre at 11, and a single
// cell at 20 is then 9 away on that axis.
std::int32_t CentreDistance(const TAiRect& a, const TAiRect& b) {
    const std::int32_t dx = std::abs((a.x1 + a.x2) / 2 - (b.x1 + b.x2) / 2);
    const std::int32_t dy = std::abs((a.y1 + a.y2) / 2 - (b.y1 + b.y2) / 2);
    return std::max(dx, dy);
}

// Both rectangles are widened by one cell on each side, so the test is about the ground around a
// building or deposit and not the cells it stands on. With no land analysis the answer is true,
// which leaves the choice to the callers' other tests.
bool AreConnectedByLand(const TAiRect& a, const TAiRect& b) {
    CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return true;
    const TLandRect la{a.x1 - 1, a.y1 - 1, a.x2 + 1, a.y2 + 1};
    const TLandRect lb{b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y2 + 1};
    return land->AreRectsConnected(la, lb) != 0;
}

// The search starts at the current step, or at step 0 when the current index lies past the end.
// The first step that carries a handle decides the result, even if its object no longer exists;
// later steps are not tried. A peon whose current step points at a drop building therefore has
// that building as its target, not its work site.
CWVisualObject* AiProgramTarget(CWVisualObject* unit) {
    const TProgram* program = GetCurrentProgram(unit, true);
    if (!program || program->Count() == 0)
        return nullptr;
    for (std::uint16_t i = program->Current() < program->Count() ? program->Current() : 0;
         i < program->Count(); ++i)
        if (const TObjectHandle h = program->Cmd(i)->Handle())
            return GetObjectByHandle(h);
    return nullptr;
}

// When the result is false, x and y keep the values the caller gave them. Programs other than
// chopping report the tile of their target object.
bool AiWorkCell(CWVisualObject* unit, std::int16_t& x, std::int16_t& y) {
    const TProgram* program = GetCurrentProgram(unit, true);
    if (!program || program->Count() == 0)
        return false;
    // A woodcutter's work cell is the middle of its first step's area, the
    // cells round its tree (steps count from 1: slot 0 is never a step).
    if (program->Kind() == kProgChop) {
        if (program->Count() < 2)
            return false;
        const TProgramCmd* cmd = program->Cmd(1);
        x = static_cast<std::int16_t>((cmd->X1() + cmd->X2()) / 2);
        y = static_cast<std::int16_t>((cmd->Y1() + cmd->Y2()) / 2);
        return true;
    }
    if (CWVisualObject* target = AiProgramTarget(unit)) {
        x = target->tileX;
        y = target->tileY;
        return true;
    }
    return false;
}

namespace {

bool Alive(const TAiListEntry& e) {
    // The stored pointer may outlive its object. The handle lookup must give back the same pointer
    // before the flags are read, so the order of the three tests matters: swapping the last two
    // could read a destroyed object.
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

std::uint32_t CellWord(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    // A missing cell reads as 0, which both IsOpenLand and HoldsTrees reject, so callers can pass
    // coordinates off the map.
    return cell ? cell->word : 0;
}

std::uint32_t HeightClass(std::uint32_t word) {
    return (word & kCellHeightMask) >> kCellHeightShift;
}

// A cell is open when its two bits from bit 17 hold 1, it is neither taken nor flagged 0x1000000,
// and its height class is within the map's limit or waived. A tree cell exceeds that limit without
// a waiver, so no cell is both open land and a usable tree cell.
bool IsOpenLand(std::uint32_t word) {
    const bool layerLand = ((word >> 17) & 3) == 1 && !(word & kCellTaken) && !(word & 0x1000000);
    return layerLand && (HeightClass(word) <= GetMapHeightLimit() || (word & kCellHeightWaived));
}

bool HoldsTrees(std::uint32_t word) {
    const std::uint32_t h = HeightClass(word);
    return h != 0 && h > GetMapHeightLimit() && !(word & kCellHeightWaived);
}

// Corners are inclusive, so the square has a side of 2r + 1 cells: r = 0 is the cell itself and r
// = 1 the 3 by 3 block round it.
TAiRect PointRect(std::int16_t x, std::int16_t y, std::int16_t r) {
    return {static_cast<std::int16_t>(x - r), static_cast<std::int16_t>(y - r),
            static_cast<std::int16_t>(x + r), static_cast<std::int16_t>(y + r)};
}

std::int32_t Gap(const CWVisualObject* a, const TAiRect& b) {
    return DistanceRects(AiObjectRect(a), b);
}

} // namespace

// ---- Ledger ----

void PlayerAi::GetCost(std::uint16_t classId, std::int32_t cost[4]) const {
    std::uint32_t c[kSpentResources] = {};
    GetRaceCost(FindObjectDef(classId, Player), Civilisation, c);
    // The price is unsigned and the ledger is signed; without the cap a price above 0x7FFFFFFF
    // would turn negative and look like income. Slots of the price after the first four are
    // dropped.
    for (int r = 0; r < 4; ++r)
        cost[r] = static_cast<std::int32_t>(std::min<std::uint32_t>(c[r], 0x7FFFFFFF));
}

// Adds count times the price to one row of wishes; a row outside the table is ignored. The row
// number matters later: CanAfford counts the lower rows ahead of a purchase, and AllocateDiggers
// gives the rows different weights.
void PlayerAi::AddDemand(const std::int32_t cost[4], int row, std::int32_t count) {
    if (row < 0 || row >= kAiDemandRows)
        return;
    for (int r = 0; r < 4; ++r)
        Demand[row][r] += cost[r] * count;
}

void PlayerAi::Reserve(const std::int32_t cost[4]) {
    // Money moves from Stock to Reserved, so their sum stays the same. Nothing checks the stock
    // here: reserving 300 from a stock of 200 leaves -100, which AllocateDiggers then treats as a
    // shortfall.
    for (int r = 0; r < 4; ++r) {
        Stock[r] -= cost[r];
        Reserved[r] += cost[r];
    }
}

void PlayerAi::Unreserve(const std::int32_t cost[4]) {
    // What was never held is not given back: the reserve does not go below 0.
    for (int r = 0; r < 4; ++r) {
        // With 30 reserved and a cost of 50, 30 goes back to the stock and the reserve ends at 0.
        // Returning the full 50 would create 20 that were never set aside.
        const std::int32_t back = std::min(cost[r], Reserved[r]);
        Stock[r] += back;
        Reserved[r] -= back;
    }
}

bool PlayerAi::CanAfford(const std::int32_t cost[4], int rows, std::int32_t count, bool useReserve) const {
    // The reserve may be drawn on just while the kingdom has neither a castle nor a lumber
    // building in its lists. Once either exists, the caller's wish to use it is overruled.
    if (useReserve && (!Lumbers.empty() || !Castles.empty()))
        useReserve = false;
    for (int r = 0; r < 4; ++r) {
        // A resource the purchase does not use cannot block it, even if that resource is already
        // overdrawn by other wishes.
        if (cost[r] == 0)
            continue;
        std::int64_t have = Stock[r];
        if (useReserve)
            have += Reserved[r];
        // The wishes in the first rows are served before this purchase. With 500 in stock, a price
        // of 200, a count of 2 and 50 asked for in those rows, the need is 450 and the purchase
        // passes; with 150 asked for it is 550 and fails. The 64-bit sum keeps large counts from
        // wrapping.
        std::int64_t need = static_cast<std::int64_t>(count) * cost[r];
        for (int row = 0; row < rows && row < kAiDemandRows; ++row)
            need += Demand[row][r];
        if (have < need)
            return false;
    }
    return true;
}

// Changes the planner's ledger alone. PayCost uses it and also takes the money from the kingdom's
// treasury, so calling both for one purchase would charge the ledger twice.
void PlayerAi::SubtractCost(const std::int32_t cost[4]) {
    for (int r = 0; r < 4; ++r)
        Stock[r] -= cost[r];
}

void PlayerAi::PayCost(const std::int32_t cost[4]) {
    SubtractCost(cost);
    if (CTreasury* treasury = GetKingdomTreasury(Player)) {
        std::uint32_t spend[kSpentResources] = {};
        // Negative amounts become 0 before the conversion to unsigned, because -1 would otherwise
        // be charged as more than four billion.
        for (int r = 0; r < 4; ++r)
            spend[r] = static_cast<std::uint32_t>(std::max<std::int32_t>(0, cost[r]));
        treasury->SpendAll(spend);
    }
}

// ---- Digger allocation ----

void PlayerAi::AllocateDiggers() {
    // PlaceDiggers reads a row of zeros as "move nobody", so each early exit below, such as the
    // one for deathmatch games, leaves the peons where they are.
    for (std::uint16_t& w : WantedDiggers)
        w = 0;
    if (IsDeathmatchGame())
        return;
    // The resources by total demand / 100, larger first, the higher index
    // first on equal quotients.
    std::int32_t total[4] = {};
    for (int r = 0; r < 4; ++r) {
        std::int64_t sum = 0;
        for (const auto& row : Demand)
            sum += row[r];
        // Dividing by 100 makes nearly equal demands tie: 1250 and 1290 both give 12, and the
        // higher index goes first. A resource that cannot be had weighs 0.
        total[r] = ResourceUnavailable[r] ? 0 : static_cast<std::int32_t>(sum / 100);
    }
    struct TOrder {
        std::int32_t weight;
        std::uint8_t resource;
    };
    TOrder order[4];
    // The old ResourceOrder is the source of the new one, so it must already hold each of the four
    // indices once. The comparison breaks ties by index, which makes the outcome independent of
    // the previous order.
    for (int i = 0; i < 4; ++i)
        order[i] = {total[ResourceOrder[i]], ResourceOrder[i]};
    QuickSort(order, sizeof(TOrder), 4, [](const void* a, const void* b) -> std::int16_t {
        const auto* x = static_cast<const TOrder*>(a);
        const auto* y = static_cast<const TOrder*>(b);
        if (x->weight != y->weight)
            return x->weight > y->weight ? -1 : 1;
        return x->resource > y->resource ? -1 : (x->resource < y->resource ? 1 : 0);
    });
    for (int i = 0; i < 4; ++i)
        ResourceOrder[i] = order[i].resource;

    std::int64_t need[4];
    // Rows 0 to 2 count in full, row 3 one and a half times and row 4 half; gold is then raised by
    // half again. With 100 in each of rows 0, 3 and 4 and nothing in the others, a resource needs
    // 100 + 150 + 50 = 300, and gold needs 450.
    for (int r = 0; r < 4; ++r)
        need[r] = static_cast<std::int64_t>(Demand[0][r]) + Demand[1][r] + Demand[2][r] +
                  Demand[3][r] * 3 / 2 + Demand[4][r] / 2;
    need[kAiGold] = need[kAiGold] * 3 / 2;

    // The peons that can be shared out are the free ones and the diggers. Builders and cow tenders
    // are in lists of their own and are not counted.
    std::uint64_t peons = FreePeons.size();
    for (const TAiList& d : Diggers)
        peons += d.size();

    std::uint64_t deficit = 0;
    // Just the shortfalls are added up; a surplus of one resource does not make up for the lack of
    // another. An overdrawn stock enlarges the gap: a need of 0 against -50 is a shortfall of 50.
    for (int r = 0; r < 4; ++r)
        if (!ResourceUnavailable[r] && need[r] > Stock[r])
            deficit += static_cast<std::uint64_t>(need[r] - Stock[r]);
    Fold(static_cast<std::uint32_t>(deficit));
    if (deficit == 0) {
        KeepFieldsTended(peons, true);
        return;
    }
    std::uint64_t given = 0;
    for (int r = 0; r < 4; ++r) {
        if (ResourceUnavailable[r] || need[r] <= Stock[r])
            continue;
        // Each share is proportional to the shortfall and rounded down. Shortfalls of 600, 300 and
        // 100 with 7 peons give 4, 2 and 0; the loop below then gives the seventh peon to the
        // third resource.
        const std::uint64_t share = static_cast<std::uint64_t>(need[r] - Stock[r]) * peons / deficit;
        WantedDiggers[r] = static_cast<std::uint16_t>(std::min<std::uint64_t>(share, 0xFFFF));
        given += WantedDiggers[r];
    }
    // A resource short of its need gets one digger at least: with few peons
    // the shares round a small want down to none, and what that resource
    // holds back (the wood of the fields and houses) never comes.
    for (int r = 0; r < 4; ++r) {
        if (ResourceUnavailable[r] || need[r] <= Stock[r] || WantedDiggers[r] != 0)
            continue;
        if (given < peons) {
            WantedDiggers[r] = 1;
            ++given;
            continue;
        }
        // With every peon given out, one is moved from the resource wanting the most, and given
        // stays the same. Shortfalls of 800, 100 and 100 with 4 peons start as 3, 0 and 0: the
        // second resource gets the spare peon, the third takes one from the first, and the result
        // is 2, 1 and 1. Requiring more than 1 at the source keeps this step from emptying another
        // resource.
        int most = -1;
        for (int q = 0; q < 4; ++q)
            if (WantedDiggers[q] > 1 && (most < 0 || WantedDiggers[q] > WantedDiggers[most]))
                most = q;
        if (most < 0)
            break;
        --WantedDiggers[most];
        WantedDiggers[r] = 1;
    }
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // number of spare peons.
    std::uint64_t rest = peons > given ? peons - given : 0;
    int available = 0;
    for (int r = 0; r < 4; ++r)
        if (!ResourceUnavailable[r])
            ++available;
    const bool foodInStock = need[kAiFood] <= Stock[kAiFood];
    if (available == 0 || rest == 0) {
        KeepFieldsTended(peons, false, foodInStock);
        return;
    }
    // Food piled up beyond any need gets none of the rest (unless it is the
    // only resource there is): it would only be hoarded.
    const bool foodPlenty = !ResourceUnavailable[kAiFood] && Stock[kAiFood] >= kAiFoodPlenty;
    // Stays at 1 or more, since available is not 0 here and food is left out just when another
    // resource remains. The loop below recognises that food is left out by sharing being smaller
    // than available.
    const int sharing = foodPlenty && available > 1 ? available - 1 : available;
    const std::uint64_t each = rest / sharing;
    // The remainder goes one by one to the first resources in ResourceOrder, those with the
    // largest demand. With 5 spare peons and 4 resources each gets 1, and the first gets a second
    // one.
    std::uint64_t extra = rest % sharing;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t r = ResourceOrder[i];
        if (ResourceUnavailable[r] || (r == kAiFood && sharing < available))
            continue;
        std::uint64_t add = each;
        if (extra > 0) {
            ++add;
            --extra;
        }
        WantedDiggers[r] =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(WantedDiggers[r] + add, 0xFFFF));
    }
    KeepFieldsTended(peons, false, foodInStock);
}

// A field left without a farmer withers away within two minutes, and with it
// the money it cost: every field of the kingdom keeps one digger, whatever
// food the ledger asks for. Without a shortfall (keep set) the other
// resources keep the diggers they have; otherwise each farmer is taken from
// the resource that wants the most diggers (the first in ResourceOrder on a
// tie), so that a small want such as stone's is not emptied. While the food
// in stock covers what the ledger asks for, the fields keep at most half of
// the peons: a kingdom of few peons and many fields would otherwise put every
// peon on the fields and never gather the wood for the houses that let it
// train more.
void PlayerAi::KeepFieldsTended(std::uint64_t peons, bool keep, bool foodInStock) {
    // With food piled up the fields are let go: their farmers dig what the
    // kingdom lacks, and new fields are laid when the food runs low again.
    if (ResourceUnavailable[kAiFood] || Stock[kAiFood] >= kAiFoodPlenty)
        return;
    // Dead entries can still be in the list, so the fields are counted one by one. The count is
    // then capped by the peons there are, which also keeps the food want from exceeding them.
    std::uint64_t fields = 0;
    for (const TAiListEntry& e : Fields)
        if (Alive(e))
            ++fields;
    fields = std::min(fields, peons);
    // With 10 peons, 8 fields and enough food in stock, 5 diggers are kept on the fields instead
    // of 8.
    if (!keep && foodInStock)
        fields = std::min(fields, peons / 2);
    if (keep) {
        const std::uint64_t food = Diggers[kAiFood].size();
        // Returning here leaves WantedDiggers at the zeros AllocateDiggers set, and PlaceDiggers
        // then moves nobody.
        if (fields <= food || FreePeons.empty())
            return;
        // The current head counts have to be written for each resource before food is raised. If
        // the others stayed at 0 while food was not, PlaceDiggers would see a want and withdraw
        // their diggers.
        for (int r = 0; r < 4; ++r)
            WantedDiggers[r] = static_cast<std::uint16_t>(std::min<std::size_t>(Diggers[r].size(), 0xFFFF));
        // Just free peons fill the gap: with 5 fields, 2 food diggers and 2 free peons the want
        // becomes 4.
        WantedDiggers[kAiFood] =
            static_cast<std::uint16_t>(std::min<std::uint64_t>({fields, food + FreePeons.size(), 0xFFFF}));
        return;
    }
    if (WantedDiggers[kAiFood] >= fields)
        return;
    // The total is kept while peons are moved between resources. With 4 fields and wants of gold
    // 5, wood 2 and food 1, 3 are missing: gold drops to 2, wood stays at 2 and food becomes 4.
    // The largest is looked up again for each peon, so the loss spreads once two resources are
    // level.
    std::uint64_t missing = fields - WantedDiggers[kAiFood];
    WantedDiggers[kAiFood] = static_cast<std::uint16_t>(fields);
    for (; missing > 0; --missing) {
        int most = -1;
        for (const std::uint8_t r : ResourceOrder)
            if (r != kAiFood && WantedDiggers[r] > 0 && (most < 0 || WantedDiggers[r] > WantedDiggers[most]))
                most = r;
        if (most < 0)
            break;
        --WantedDiggers[most];
    }
}

// Counts by what each digger's program points at now. A digger whose current step points at a drop
// building is not counted for the site it came from, so the number can dip while loads are
// carried.
std::int32_t PlayerAi::DiggersAt(int resource, const CWVisualObject* site) const {
    std::int32_t n = 0;
    for (const TAiListEntry& e : Diggers[resource])
        if (Alive(e) && AiProgramTarget(e.object) == site)
            ++n;
    return n;
}

// Returns how many diggers found no place. The loop stops when they are all placed, when no
// further site is offered, or when a site takes fewer than its group; the guard bounds the number
// of searches.
std::int32_t PlayerAi::SendMissingDiggers(int r, std::int32_t missing) {
    CWVisualObject* site = nullptr;
    std::int16_t x = 0, y = 0;
    // Each deposit or field is offered once (the search goes on after the
    // last one); a tree is offered until its groups are sent.
    for (int guard = 0; guard < 4096 && missing > 0; ++guard) {
        // The last site goes in by value as the one to continue after, while the same variable
        // receives the new one. For wood the site comes back null, so each search starts afresh.
        if (!FindDigSite(r, x, y, site, site))
            break;
        // Food takes one digger per offer, so that peons spread over the fields. Wood goes in
        // groups of up to 4: 6 missing cutters leave as 4 and 2. A deposit is filled up to
        // kAiMineDiggers; one already full is offered when no better one was found, and then takes
        // the whole remainder.
        std::int32_t group = 1;
        if (r == kAiWood) {
            group = std::min(missing, 4);
        } else if (r != kAiFood) {
            const std::int32_t there = DiggersAt(r, site);
            group = there >= kAiMineDiggers ? missing : std::min(missing, kAiMineDiggers - there);
        }
        // SendDiggers counts left down, so group - left is what the site took. This includes the
        // builders of an unfinished drop building, which SendDiggers deducts as well.
        std::int32_t left = group;
        const bool all = SendDiggers(r, left, x, y, site);
        missing -= group - left;
        // A deposit left to the enemy ends no search: the next one may be
        // the kingdom's own.
        if (!all && !(left == group && IsEnemyDeposit(r, x, y, site)))
            break;
    }
    return missing;
}

void PlayerAi::PlaceDiggers() {
    AllocateDiggers();
    // Row 2 has to be cleared between these two steps: AllocateDiggers has just read the wishes of
    // the last pass, and FindDigSite below writes a new one there when a field cannot be paid for.
    // Clearing it earlier would hide the old wish, clearing it later would lose the new one.
    for (std::int32_t& d : Demand[2])
        d = 0;
    // Without a shortfall nobody is moved.
    if (std::all_of(std::begin(WantedDiggers), std::end(WantedDiggers),
                    [](std::uint16_t w) { return w == 0; }))
        return;
    // Surplus diggers are withdrawn first because they become free peons, and the two loops below
    // send out free peons alone.
    for (int r = 0; r < 4; ++r) {
        const auto count = static_cast<std::int32_t>(Diggers[r].size());
        if (count > WantedDiggers[r])
            WithdrawDiggers(r, count - WantedDiggers[r]);
    }
    // A resource the ledger wants but nobody gathers gets its first digger
    // before the index order below hands out the rest: otherwise a large
    // want for gold takes every free peon and stone is never dug.
    for (int r = 0; r < 4; ++r)
        if (WantedDiggers[r] > 0 && Diggers[r].empty())
            SendMissingDiggers(r, 1);
    for (int r = 0; r < 4; ++r) {
        // The size is read again because the loop above may already have sent a first digger.
        std::int32_t missing =
            static_cast<std::int32_t>(WantedDiggers[r]) - static_cast<std::int32_t>(Diggers[r].size());
        if (missing < 1)
            continue;
        missing = SendMissingDiggers(r, missing);
        // Diggers that found no site are wanted on wood instead. If gold wants 5 and 3 cannot be
        // placed, gold's want drops to 2 and wood's rises by 3.
        if (missing > 0 && r != kAiWood) {
            WantedDiggers[r] =
                static_cast<std::uint16_t>(std::max<std::int32_t>(0, WantedDiggers[r] - missing));
            WantedDiggers[kAiWood] =
                static_cast<std::uint16_t>(std::min<std::int32_t>(0xFFFF, WantedDiggers[kAiWood] + missing));
        }
    }
}

// ---- Sites ----

bool PlayerAi::IsUsableTreeCell(std::int32_t x, std::int32_t y, bool* failedReach) {
    // A usable tree cell lies above the map's height limit without a waiver. The later tests ask
    // whether peons can get at it, and failedReach is set just when the last of these fails, so
    // callers must clear it beforehand.
    if (!IsCellInMap(x, y))
        return false;
    const std::uint32_t word = CellWord(x, y);
    if (!(HeightClass(word) > GetMapHeightLimit()) || (word & kCellHeightWaived))
        return false;
    // At least 3 of the 8 neighbours must be open so that cutters have room to stand. Neighbours
    // off the map do not count, which makes trees at the edge harder to use.
    int open = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && IsCellInMap(x + dx, y + dy) && IsOpenLand(CellWord(x + dx, y + dy)))
                ++open;
    if (open < 3)
        return false;
    const TAiRect around = PointRect(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1);
    // The reach test aims at the 3 by 3 block round the tree and not at the tree's own cell, since
    // a cutter works from beside it.
    if (!CanReachRect(HomeX, HomeY, around) ||
        !IsSiteSafe(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1)) {
        if (failedReach)
            *failedReach = true;
        return false;
    }
    return true;
}

void PlayerAi::StartWoodScan() {
    // The flag tells FindDigSite and BuildSiteLists that a scan is under way, so that they do not
    // post a second message for it.
    WoodScanRunning = 1;
    if (CThreadManager* threads = GetThreadManager())
        threads->PostMessage(this, kAiWoodScanPause, kAiMsgWoodScan, 0, 0);
}

// Searches outwards from home, ring by ring, for at most kAiWoodScanCells cells per call. The
// position and radius are kept in members, so the next call goes on where this one stopped.
// Returns 1 while cells remain and 0 when the scan has ended.
int PlayerAi::WoodScanSlice() {
    const std::int32_t s = GetMapSize();
    if (s <= 0)
        return 0;
    if (WoodScanPoint == kAiNoPoint) {
        WoodScanRadius = 0;
        WoodScanPoint = PackPoint(HomeX, HomeY);
    }
    for (std::uint32_t n = 0; n < kAiWoodScanCells; ++n) {
        const std::int32_t cx = PointX(WoodScanPoint), cy = PointY(WoodScanPoint);
        bool failedReach = false;
        if (IsUsableTreeCell(cx, cy, &failedReach)) {
            // The first usable tree becomes WoodPoint. Usable cells less than 10 away from it
            // change nothing; one farther out ends the scan if WoodPoint still holds trees, and
            // replaces it if they are gone.
            if (WoodPoint == kAiNoPoint) {
                WoodPoint = WoodScanPoint;
            } else if (DistancePoints(WoodPoint, WoodScanPoint) >= 10) {
                if (HoldsTrees(CellWord(PointX(WoodPoint), PointY(WoodPoint)))) {
                    WoodScanPoint = kAiNoPoint;
                    return 0;
                }
                WoodPoint = WoodScanPoint;
            }
        } else if (failedReach && WoodScanRestart == 0) {
            // Remembers the first ring where a tree was refused for reach or safety. The radius is
            // raised to at least 1 because 0 stands for "no such ring".
            WoodScanRestart = std::max(WoodScanRadius, 1);
        }
        // The next cell of the ring, or the first of the next ring that
        // touches the map.
        const std::uint32_t ul = PackPoint(HomeX - WoodScanRadius, HomeY - WoodScanRadius);
        const std::uint32_t lr = PackPoint(HomeX + WoodScanRadius, HomeY + WoodScanRadius);
        std::uint32_t next = NextRingPoint(ul, lr, WoodScanPoint, s);
        while (next == kAiNoPoint) {
            ++WoodScanRadius;
            // The scan has passed the whole map once the ring lies beyond all four edges. Until
            // then a ring may be partly off the map, and NextRingPoint is given the map size for
            // that.
            if (HomeX - WoodScanRadius < 0 && HomeY - WoodScanRadius < 0 && HomeX + WoodScanRadius >= s &&
                HomeY + WoodScanRadius >= s) {
                if (WoodScanRestart != 0) {
                    // Trees refused earlier may have become reachable or safe, so the scan returns
                    // to the ring where the first was refused instead of starting at home. The
                    // mark is cleared, and a new refusal sets it again.
                    WoodScanRadius = WoodScanRestart;
                    WoodScanRestart = 0;
                } else {
                    // Wood counts as gone just when the whole map was passed, no refused tree is
                    // left to retry and no WoodPoint is known.
                    if (WoodPoint == kAiNoPoint)
                        NoWoodLeft = 1;
                    WoodScanPoint = kAiNoPoint;
                    return 0;
                }
            }
            next = FirstRingPoint(PackPoint(HomeX - WoodScanRadius, HomeY - WoodScanRadius),
                                  PackPoint(HomeX + WoodScanRadius, HomeY + WoodScanRadius), s);
        }
        WoodScanPoint = next;
    }
    return 1;
}

namespace {

struct TWoodNear {
    PlayerAi* ai;
    bool found;
    TAiRect building; // the drop building's own cells
};

// The area search around a drop building: the first usable tree cell. It
// starts at the building's centre and spreads through open land and through
// the building's own cells, which are taken: otherwise it would never leave
// the building.
int WoodNearCell(CAreaSearch* search, std::int32_t x, std::int32_t y, int* found) {
    auto* ctx = static_cast<TWoodNear*>(search->GetContext());
    // The tree test comes before the open-land test because a tree cell is not open land: it is
    // met as the border of the open ground, and the search would otherwise drop it without
    // looking.
    if (ctx->ai->IsUsableTreeCell(x, y)) {
        *found = 1;
        ctx->found = true;
        return 0;
    }
    const bool inBuilding =
        x >= ctx->building.x1 && x <= ctx->building.x2 && y >= ctx->building.y1 && y <= ctx->building.y2;
    return inBuilding || IsOpenLand(CellWord(x, y)) ? 1 : 0;
}

} // namespace

// Returns 1 with a place to work, or 0. Gold, stone and food give a site object; wood gives a cell
// and a null site. Passing the previous site as after continues the search behind it. The call
// also changes state: it updates ResourceUnavailable, marks buildings without trees, can start the
// wood scan and may place a new field.
int PlayerAi::FindDigSite(int resource, std::int16_t& x, std::int16_t& y, CWVisualObject*& site,
                          CWVisualObject* after) {
    if (resource == kAiGold || resource == kAiStone) {
        bool passedAfter = after == nullptr;
        bool any = false;
        CWVisualObject* crowded = nullptr;
        CWVisualObject* taken = nullptr;
        for (TAiListEntry& e : Deposits) {
            if (!Alive(e))
                continue;
            const auto* deposit = dynamic_cast<const CWRes*>(e.object);
            if (!deposit || deposit->resource != resource || !(e.object->GetFlags() & kAiObjDeposit) ||
                deposit->remaining == 0)
                continue;
            // Set before the entries up to after are skipped and before the safety test, so a
            // resource still counts as available when its remaining deposits are unsafe or were
            // already offered.
            any = true;
            if (!passedAfter) {
                passedAfter = e.object == after;
                continue;
            }
            const TAiRect r = AiObjectRect(e.object);
            if (!IsSiteSafe(r.x1, r.y1, static_cast<std::int16_t>(r.x2 - r.x1 + 1),
                            static_cast<std::int16_t>(r.y2 - r.y1 + 1)))
                continue;
            // The list runs from the nearest to home outwards, so the first deposit with room
            // wins. One with mark 0 has not been tried by SendDiggers since the list was built and
            // is taken without counting. Full ones are remembered as a fallback, the farthest one
            // last.
            if (e.mark == 0 || DiggersAt(resource, e.object) < kAiMineDiggers) {
                taken = e.object;
                break;
            }
            crowded = e.object;
        }
        ResourceUnavailable[resource] = any ? 0 : 1;
        site = taken ? taken : crowded;
        if (!site)
            return 0;
        x = site->tileX;
        y = site->tileY;
        return 1;
    }
    if (resource == kAiFood) {
        // Cows first, while they need more tenders.
        std::int32_t cows = 0;
        CWVisualObject* firstCow = nullptr;
        if (ObjList* units = GetKingdomUnits(Player)) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = units->First(it); o; o = units->Next(it))
                if (o->GetClassId() == kAiKindCow && !(o->GetFlags() & kAiObjDead)) {
                    ++cows;
                    if (!firstCow)
                        firstCow = o;
                }
        }
        // Cows get one tender for every two plus one: 6 cows allow 4 tenders. A cow that was just
        // offered is not offered again in the same walk, and the search goes on to the fields from
        // the first one.
        if (firstCow && static_cast<std::int32_t>(CowTenders.size()) < cows / 2 + 1 && firstCow != after) {
            site = firstCow;
            x = site->tileX;
            y = site->tileY;
            return 1;
        }
        int unsafe = 0;
        CWVisualObject* best = nullptr;
        std::int32_t fewest = 0;
        bool passedAfter = after == nullptr || after == firstCow;
        for (TAiListEntry& e : Fields) {
            if (!Alive(e) || e.mark != 0)
                continue;
            if (!passedAfter) {
                passedAfter = e.object == after;
                continue;
            }
            const TAiRect r = AiObjectRect(e.object);
            if (!IsSiteSafe(r.x1, r.y1, static_cast<std::int16_t>(r.x2 - r.x1 + 1),
                            static_cast<std::int16_t>(r.y2 - r.y1 + 1))) {
                ++unsafe;
                continue;
            }
            const std::int32_t workers = DiggersAt(kAiFood, e.object);
            // The field with the fewest workers wins, and on a tie the later one: with 1, 0 and 0
            // workers the third is chosen.
            if (!best || workers <= fewest) {
                best = e.object;
                fewest = workers;
            }
        }
        if (best) {
            site = best;
            x = site->tileX;
            y = site->tileY;
            return 1;
        }
        // A new field is considered on a fresh search alone, so one walk over the fields does not
        // go on to lay another at its end.
        if (after != nullptr)
            return 0;
        std::int32_t cost[4];
        GetCost(kAiKindField, cost);
        // The field must be affordable on top of the wishes in rows 0 and 1. If it is not, its
        // price goes to row 2, where the next AllocateDiggers counts it and sends peons for what
        // is lacking.
        if (!CanAfford(cost, 2, 1, false)) {
            AddDemand(cost, 2, 1);
            if (unsafe == 0 && NoWoodLeft)
                FieldWanted = 1;
            return 0;
        }
        CWVisualObject* field = PlaceBuilding(kAiKindField, PackPoint(HomeX, HomeY), 1, 50);
        if (!field)
            return 0;
        // Filed at once, so that the next search finds this field and can give it a farmer instead
        // of laying another.
        AddToList(Fields, field);
        site = field;
        x = site->tileX;
        y = site->tileY;
        return 1;
    }
    // Wood: only once the home is known.
    if (!HomeKnown || after != nullptr)
        return 0;
    // Castles are tried before lumber buildings, and the first building with a usable tree nearby
    // settles the search. Only when none has one do the remembered WoodPoint and the map scan
    // count.
    for (TAiList* list : {&Castles, &Lumbers}) {
        for (TAiListEntry& e : *list) {
            if (!Alive(e) || e.mark != 0)
                continue;
            const TAiRect r = AiObjectRect(e.object);
            const std::int16_t cx = static_cast<std::int16_t>((r.x1 + r.x2) / 2);
            const std::int16_t cy = static_cast<std::int16_t>((r.y1 + r.y2) / 2);
            CAreaSearch search;
            TWoodNear ctx{this, false, r};
            search.SetContext(&ctx);
            search.SetStart(cx, cy);
            // The window reaches 8 cells each way from the centre, 17 by 17 cells, so cutters stay
            // close to where they deliver.
            search.SetRect(static_cast<std::int16_t>(cx - 8), static_cast<std::int16_t>(cy - 8),
                           static_cast<std::int16_t>(cx + 8), static_cast<std::int16_t>(cy + 8));
            search.SetCallbacks(WoodNearCell, nullptr, nullptr);
            search.SetCellsPerStep(kAreaSearchNoLimit);
            search.Run(1);
            if (!ctx.found || !search.IsFound()) {
                // No usable tree was found in the window. The mark keeps later searches from
                // repeating this building.
                e.mark = 1;
                continue;
            }
            const std::uint32_t cell = search.GetFoundCell();
            x = PointX(cell);
            y = PointY(cell);
            WoodPoint = cell;
            site = nullptr;
            Fold(cell);
            return 1;
        }
    }
    if (WoodPoint != kAiNoPoint) {
        if (IsUsableTreeCell(PointX(WoodPoint), PointY(WoodPoint))) {
            x = PointX(WoodPoint);
            y = PointY(WoodPoint);
            site = nullptr;
            return 1;
        }
        std::uint32_t cell = 0;
        if (FindStandableCellNear(PointX(WoodPoint), PointY(WoodPoint), 8, &cell) &&
            IsUsableTreeCell(PointX(cell), PointY(cell))) {
            WoodPoint = cell;
            x = PointX(cell);
            y = PointY(cell);
            site = nullptr;
            return 1;
        }
        WoodPoint = kAiNoPoint;
    }
    if (!WoodScanRunning)
        StartWoodScan();
    // The scan need not be finished: if the cell it stands on now is usable, it serves as
    // WoodPoint straight away.
    if (WoodScanPoint != kAiNoPoint && IsUsableTreeCell(PointX(WoodScanPoint), PointY(WoodScanPoint))) {
        WoodPoint = WoodScanPoint;
        x = PointX(WoodPoint);
        y = PointY(WoodPoint);
        site = nullptr;
        return 1;
    }
    return 0;
}

CWVisualObject* PlayerAi::FindDropSite(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site,
                                       std::int32_t maxDistance) {
    // Wood has no site object, so distances are measured from the single cell x, y.
    const TAiRect at = site ? AiObjectRect(site) : PointRect(x, y, 0);
    CWVisualObject* best = nullptr;
    std::int32_t bestDistance = 0;
    if (ObjList* buildings = GetKingdomBuildings(Player)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
            if ((o->GetFlags() & kAiObjDead) || !IsDropKindOf(o->GetClassId(), resource))
                continue;
            const TAiRect r = AiObjectRect(o);
            const std::int32_t d = CentreDistance(r, at);
            // Buildings still under construction are accepted too; SendDiggers checks afterwards
            // whether the one found is finished.
            if (d > maxDistance || !AreConnectedByLand(r, at))
                continue;
            if (!best || d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
    }
    // A drop building that a living builder is heading for or working on is returned ahead of any
    // found above, if it lies within the distance and on the same land.
    for (TAiListEntry& e : Builders) {
        if (!Alive(e))
            continue;
        CWVisualObject* target = AiProgramTarget(e.object);
        if (!target || (target->GetFlags() & kAiObjDead) || !IsDropKindOf(target->GetClassId(), resource))
            continue;
        const TAiRect r = AiObjectRect(target);
        if (CentreDistance(r, at) <= maxDistance && AreConnectedByLand(r, at))
            return target;
    }
    return best;
}

// A deposit with no drop building near it is worked all the same while the
// kingdom has a finished one anywhere on the deposit's land: the diggers
// carry to that one, and the drop-building planner raises a storage beside
// the deposit once the kingdom can pay for it. Without that, a kingdom whose
// near mines ran dry before it had the gold for a storage by the next one
// waited for gold that only the new mine could bring, and stood idle to the
// end of the game.
CWVisualObject* PlayerAi::FindFarDropSite(int resource, CWVisualObject* site) {
    // The land test needs the deposit's rectangle, so without a site there is no answer.
    if (!site)
        return nullptr;
    const TAiRect at = AiObjectRect(site);
    CWVisualObject* best = nullptr;
    std::int32_t bestDistance = 0;
    if (ObjList* buildings = GetKingdomBuildings(Player)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
            if ((o->GetFlags() & kAiObjDead) || !IsDropKindOf(o->GetClassId(), resource))
                continue;
            const CWBuilding* building = AsBuilding(o);
            if (!building || !building->IsBuilt())
                continue;
            const TAiRect r = AiObjectRect(o);
            const std::int32_t d = CentreDistance(r, at);
            // No distance limit applies, unlike in FindDropSite. The nearest finished building on
            // the same land wins, and the first one found is kept on a tie.
            if ((best && d >= bestDistance) || !AreConnectedByLand(r, at))
                continue;
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

// A gold or stone deposit by an enemy's buildings, with no drop building of
// the kingdom near it, is left to the enemy: diggers sent there would walk
// past the enemy's towers with every load.
bool PlayerAi::IsEnemyDeposit(int resource, std::int16_t x, std::int16_t y, CWVisualObject* site) {
    // A drop building of the kingdom near the deposit, even an unfinished one, ends the question:
    // the deposit is then its own, whoever else has built there.
    if ((resource != kAiGold && resource != kAiStone) || !site ||
        FindDropSite(resource, x, y, site, kAiNearDepositBand))
        return false;
    const TAiRect at = AiObjectRect(site);
    // The kingdoms that play: those above 8 are the world's own.
    constexpr int kLastPlayer = 8;
    for (int k = 1; k <= kLastPlayer; ++k) {
        if (k == Player || !TestDiplomacy(Player, k, kDiploEnemy))
            continue;
        if (ObjList* buildings = GetKingdomBuildings(static_cast<std::uint8_t>(k))) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it))
                if (!(o->GetFlags() & kAiObjDead) &&
                    CentreDistance(AiObjectRect(o), at) <= kAiNearDepositBand)
                    return true;
        }
    }
    return false;
}

// Tells whether a peon should be left at its work. Building comes first and holds even during a
// build pass; the remaining cases protect work in progress just outside of one.
bool PlayerAi::IsPeonBusy(CWVisualObject* peon) {
    const TProgram* program = GetCurrentProgram(peon, true);
    if (!program)
        return false;
    const std::uint16_t kind = program->Kind();
    if (kind == kProgBuild || kind == kProgAiFarBuild)
        return true;
    if (AiBuildPassRunning())
        return false;
    const std::uint16_t at = program->Current() < program->Count() ? program->Current() : 0;
    const std::uint16_t cmd = program->Count() ? program->Cmd(at)->Id() : 0;
    if (kind == kProgChop && cmd == kCmdChop) {
        // Counter takes a non-const program, hence the cast. A chopper counts as busy up to a
        // counter of 5; from 6 on it may be taken.
        const auto* p = const_cast<TProgram*>(program);
        return TUnitCommandState::Counter(*p) <= 5;
    }
    if (kind == kProgDig && cmd == kCmdDig)
        return true;
    // A peon walking to a drop building that accepts its load is left alone until it arrives. The
    // same walk with empty hands, or to another kind of building, does not count as busy.
    if (const auto* g = dynamic_cast<const CWGatherer*>(peon);
        g && g->carriedType != kCarryNothing && g->carriedAmount != 0 && cmd == kCmdMove) {
        const TObjectHandle h = program->Cmd(at)->Handle();
        const CWVisualObject* to = h ? GetObjectByHandle(h) : nullptr;
        if (to && IsDropKindOf(to->GetClassId(), g->carriedType))
            return true;
    }
    return false;
}

// Sends up to count free peons to the site, nearest first. count is lowered for each one and holds
// the remainder on return; the result is true when it reaches 0.
bool PlayerAi::SendDiggers(int resource, std::int32_t& count, std::int16_t x, std::int16_t y,
                           CWVisualObject* site) {
    if (resource == kAiFood && count > 1)
        DebugLogPrintf("Trying to put %d more diggers\n", static_cast<int>(count));
    CWVisualObject* drop = FindDropSite(resource, x, y, site, kAiNearDepositBand);
    const CWBuilding* dropBuilding = AsBuilding(drop);
    // Peons building the drop building here count towards the diggers asked for: with 3 wanted and
    // 2 builders on it, count drops to 1.
    if (drop && dropBuilding && !dropBuilding->IsBuilt())
        for (TAiListEntry& e : Builders)
            if (Alive(e) && AiProgramTarget(e.object) == drop && count > 0)
                --count;
    if (resource == kAiGold || resource == kAiStone) {
        TAiListEntry* entry = site ? FindInList(Deposits, site) : nullptr;
        if (!entry)
            return false;
        // From now on FindDigSite counts the diggers here before offering the deposit as one with
        // room. The mark is set even if the tests below turn the site down.
        entry->mark = 1;
    }
    // Wood needs no drop building. Food needs a finished one nearby. Gold and stone need the same,
    // with one exception: if there is none nearby at all, finished or not, a finished one farther
    // off will do, provided the deposit is not an enemy's. A nearby one still being built makes
    // them wait.
    if (resource != kAiWood && (!drop || (dropBuilding && !dropBuilding->IsBuilt())) &&
        !(resource != kAiFood && !drop && !IsEnemyDeposit(resource, x, y, site) &&
          FindFarDropSite(resource, site)))
        return false;
    const TAiRect siteRect = site ? AiObjectRect(site) : PointRect(x, y, 1);
    while (count > 0) {
        CWVisualObject* chosen = nullptr;
        std::int32_t best = 0;
        for (TAiListEntry& e : FreePeons) {
            if (!Alive(e))
                continue;
            CWVisualObject* peon = e.object;
            const auto* g = dynamic_cast<const CWGatherer*>(peon);
            // A peon that already carries this resource is passed over, so it is not sent to
            // gather more before it has delivered.
            if (g && g->carriedType == resource && g->carriedAmount != 0)
                continue;
            if (peon->GetFlags() & (kAiObjDead | 0x400000))
                continue;
            if (IsPeonBusy(peon))
                continue;
            // Checked per peon, since the free peons may stand on different pieces of land.
            if (!CanReachRect(peon->tileX, peon->tileY, siteRect))
                continue;
            const std::int32_t d = Gap(peon, siteRect);
            if (!chosen || d < best) {
                chosen = peon;
                best = d;
            }
        }
        if (!chosen)
            break;
        TProgram* program = nullptr;
        switch (resource) {
        case kAiGold:
        case kAiStone:
            program = MakeMineProgram(site);
            break;
        case kAiFood:
            program = site && site->GetClassId() == kAiKindCow ? MakeTendCowsProgram(site)
                                                               : MakeDigProgram(site, 0);
            break;
        default:
            program = MakeChopProgram(x, y);
            break;
        }
        if (!GiveUnitProgram(chosen, program, x, y, site))
            break;
        // The peon is filed by its new program at once, so that the same
        // walk does not take it twice.
        ClassifyPeon(chosen);
        // If the peon is still listed as free after being classified, it is moved by hand.
        // Otherwise the next round would find it again and count one peon twice. Cow tenders go to
        // their own list and so are not counted as food diggers.
        if (IsPeonIn(FreePeons, chosen)) {
            RemoveFromList(FreePeons, chosen);
            AddToList(resource == kAiFood && site && site->GetClassId() == kAiKindCow ? CowTenders
                                                                                      : Diggers[resource],
                      chosen);
        }
        --count;
    }
    return count == 0;
}

bool PlayerAi::WithdrawDiggers(int resource, std::int32_t count) {
    for (; count > 0; --count) {
        CWVisualObject* chosen = nullptr;
        // Starts below 0 so that a digger standing right at its site, or one with no known work
        // place, can still be chosen at distance 0. The farthest goes first because it is not yet
        // at work.
        std::int32_t farthest = -1;
        for (TAiListEntry& e : Diggers[resource]) {
            if (!Alive(e) || IsPeonBusy(e.object))
                continue;
            CWVisualObject* target = AiProgramTarget(e.object);
            std::int16_t wx = 0, wy = 0;
            std::int32_t d = 0;
            if (target)
                d = Gap(e.object, AiObjectRect(target));
            else if (AiWorkCell(e.object, wx, wy))
                d = Gap(e.object, PointRect(wx, wy, 0));
            if (d > farthest) {
                chosen = e.object;
                farthest = d;
            }
        }
        // All remaining diggers are busy or gone. The caller gets false, and those already
        // withdrawn stay free.
        if (!chosen)
            return false;
        Fold(chosen->GetHandle());
        chosen->SetProgram(MakeIdleProgram(), kProgramPriorityDefault);
        // The lists are changed after the loop over them has ended, since removing an entry inside
        // it would upset the iteration. SetProgram alone does not move the peon between the lists.
        RemoveFromList(Diggers[resource], chosen);
        AddToList(FreePeons, chosen);
    }
    return true;
}

// Takes over the program in each case: it goes to the unit, or is freed when there is no unit.
// False is returned just for a missing unit or program.
bool PlayerAi::GiveUnitProgram(CWVisualObject* unit, TProgram* program, std::int16_t x, std::int16_t y,
                               CWVisualObject* site) {
    if (!unit || !program) {
        if (program)
            FreeObjectProgram(&program);
        return false;
    }
    Fold(unit->GetHandle());
    Fold(PackPoint(x, y));
    Fold(site ? site->GetHandle() : 0);
    // A peon that reports its arrival from inside its own program step takes
    // the new program once that step is over.
    if (unit == AiArrivedBuilder()) {
        unit->PostProgram(program, kProgramPriorityDefault);
        return true;
    }
    // The handle is kept because setting the program may end the unit. The lookup has to return
    // the same unit before it is touched again.
    const TObjectHandle handle = unit->GetHandle();
    unit->SetProgram(program, kProgramPriorityDefault);
    // A unit sent over water boards one of the kingdom's ships.
    if (GetObjectByHandle(handle) == unit && (unit->GetFlags() & kAiObjUnit) &&
        !IsTransportShipKind(unit->GetClassId()) && unit->GetClassId() != kAiKindFishingBoat)
        ArrangeTransport(unit, x, y, 0, 1);
    return true;
}

bool PlayerAi::IsSiteSafe(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) const {
    (void)width;
    (void)height;
    AiManager* manager = TheAiManager();
    const std::int32_t s = GetMapSize();
    if (!manager || s <= 0)
        return true;
    // The place is judged by this one cell, clamped into the map so that the block lookup gets
    // valid coordinates.
    const std::int32_t cx = std::clamp<std::int32_t>(x, 0, s - 1);
    const std::int32_t cy = std::clamp<std::int32_t>(y, 0, s - 1);
    const TMapBlock* block = GetMapBlockOfCell(cx, cy);
    if (!block)
        return true;
    const std::vector<std::uint16_t>& ids = manager->BlockAreas(block);
    // Enemy strength is the sum plus the number of objects, while friendly strength is the sum
    // alone, so each enemy adds at least 1. Enemies with a sum of 10 from 2 objects make 12, which
    // friendly units with a sum of 12 hold off; with 11 the place becomes suspect.
    auto hostile = [&](const TAiArea& area, std::uint32_t mask) {
        std::uint32_t sum = 0;
        for (int k = 1; k < kAiSlots && k < kObjectKingdoms; ++k)
            if (k != Player && TestDiplomacy(Player, k, 16))
                sum += area.present[k].Sum(mask) + area.present[k].Count(mask);
        return sum;
    };
    auto friendly = [&](const TAiArea& area, std::uint32_t mask) {
        std::uint32_t sum = 0;
        for (int k = 1; k < kAiSlots && k < kObjectKingdoms; ++k)
            if (k == Player || TestDiplomacy(Player, k, 64))
                sum += area.present[k].Sum(mask);
        return sum;
    };
    bool safe = true;
    bool home = false;
    for (std::uint16_t id : ids) {
        const TAiArea* area = manager->GetArea(id);
        if (!area)
            continue;
        if (area->kind == kAreaHome)
            home = true;
        // One area where the enemy is stronger is enough, even if the other areas covering this
        // block are well held.
        if (hostile(*area, kAiMaskArmed) > friendly(*area, kAiMaskMilUnits))
            safe = false;
    }
    if (safe)
        return true;
    bool decided = false;
    // Away from home any hostile military unit in these areas rules the place out. If there are
    // just towers, their reach decides below; with neither, the place is safe.
    if (!home) {
        bool anyMil = false, anyTower = false;
        for (std::uint16_t id : ids)
            if (const TAiArea* area = manager->GetArea(id)) {
                anyMil = anyMil || hostile(*area, kAiMaskMilUnits) != 0;
                anyTower = anyTower || hostile(*area, kAiMaskTowers) != 0;
            }
        if (anyMil)
            return false;
        if (!anyTower)
            return true;
        decided = false;
    } else {
        // At home, enemy units do not rule a place out by themselves, since peons would otherwise
        // stop work across the whole base. What counts is whether one of them can reach this
        // place.
        bool any = false;
        for (std::uint16_t id : ids)
            if (const TAiArea* area = manager->GetArea(id))
                any = any || hostile(*area, kAiMaskMilUnits | kAiMaskTowers) != 0;
        if (!any)
            return true;
    }
    (void)decided;
    // The blocks around: any armed enemy whose reach covers the place.
    const int perRow = GetMapBlocksPerRow();
    // Blocks are 8 cells wide, and two on each side are searched. For cell 100 the block is 12, so
    // blocks 10 to 14 are visited, covering cells 80 to 119, cut off at the map's edge.
    const int bx = cx / 8, by = cy / 8;
    for (int yy = std::max(0, by - 2); yy <= std::min(perRow - 1, by + 2); ++yy)
        for (int xx = std::max(0, bx - 2); xx <= std::min(perRow - 1, bx + 2); ++xx) {
            const TMapBlock* b = GetMapBlock(yy * perRow + xx);
            for (CWVisualObject* o = b ? b->head : nullptr; o; o = o->blockNext) {
                if (o->kingdom == Player || TestDiplomacy(Player, o->kingdom, 64) || o->kingdom == 0)
                    continue;
                const std::uint32_t f = o->GetFlags();
                const bool soldier = (f & kAiObjUnit) && (f & kAiObjMilitary);
                const CWBuilding* b2 = AsBuilding(o);
                // A tower still under construction does not threaten anyone yet.
                const bool tower = IsTowerKind(o->GetClassId()) && b2 && b2->IsBuilt();
                if (!soldier && !tower)
                    continue;
                const std::int32_t reach = o->GetAttackRange();
                if (reach >= CentreDistance(AiObjectRect(o), PointRect(static_cast<std::int16_t>(cx),
                                                                       static_cast<std::int16_t>(cy), 0)))
                    return false;
            }
        }
    return true;
}

void PlayerAi::BuildSiteLists(bool keepWood) {
    // Starting from empty lists also resets the marks, so deposits that were tried before are
    // offered again as new.
    Deposits.clear();
    Fields.clear();
    const std::uint32_t home = PackPoint(HomeX, HomeY);
    if (ObjList* deposits = GetDepositList()) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = deposits->First(it); o; o = deposits->Next(it)) {
            if (!o || (o->GetFlags() & kAiObjDead))
                continue;
            const std::int32_t d = DistancePointRect(home, AiObjectRect(o));
            // Inserted in order of distance from home, because FindDigSite takes the first
            // suitable entry. The home position must therefore be set before this runs.
            auto at = Deposits.begin();
            while (at != Deposits.end() && DistancePointRect(home, AiObjectRect(at->object)) < d)
                ++at;
            Deposits.insert(at, {o, o->GetHandle(), 0});
        }
    }
    if (const CWFieldRegistry* registry = GetFieldRegistry())
        if (const ObjList* fields = registry->GetList()) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* o = fields->First(it); o; o = fields->Next(it))
                if (IsOwnField(o))
                    AddToList(Fields, o);
        }
    // The old tree is forgotten and the scan returns to home with radius 0. The position and
    // radius must be reset together, since the next cell is worked out from both. A scan already
    // running picks up the new values.
    if (!keepWood) {
        WoodPoint = kAiNoPoint;
        WoodScanPoint = PackPoint(HomeX, HomeY);
        WoodScanRadius = 0;
        WoodScanRestart = 0;
        if (!WoodScanRunning)
            StartWoodScan();
    }
}

void PlayerAi::RebuildPeonLists() {
    // All lists are emptied before any peon is filed again; otherwise a peon that changed its work
    // would stand in two lists and be counted twice by AllocateDiggers. Dead peons drop out
    // because they are not classified.
    FreePeons.clear();
    Builders.clear();
    CowTenders.clear();
    for (TAiList& d : Diggers)
        d.clear();
    if (ObjList* units = GetKingdomUnits(Player)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* o = units->First(it); o; o = units->Next(it))
            if (o->GetClassId() == kAiKindPeon && !(o->GetFlags() & kAiObjDead))
                ClassifyPeon(o);
    }
}
