// The defence planner of a computer player: towers, barracks, outposts and
// workshops for the areas it cares about, and the upgrades of its towers.
// What it cannot pay for yet goes to demand row 4 of the money ledger.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "gamedata/defs/ObjectDefs.h"

#include <algorithm>

namespace {

// Decides, area by area, which defensive building a computer player orders next, and separately
// which standing tower it improves. PlanAreaBuildings walks a copy of the area chain, rates an
// area and hands it to PlanArea, which compares the buildings counted there with the wanted
// numbers and places at most one. UpgradeTowers goes through the towers on its own and starts at
// most one upgrade a call. Both test their costs against the same demand row, and a wish that
// money holds back is added there for later.
constexpr std::int32_t kRandomTag = 0x4446; // the defence planner's draws
constexpr int kDemandRow = 4;
constexpr std::int32_t kHomeTowers = 5;
constexpr std::int32_t kHomeTowersHard = 10;
constexpr std::int32_t kAreaBarracks = 2;

// The upgrades, the mask bit each takes and the kind of tower it makes.
struct TTowerUpgrade {
    const char* name;
    std::uint32_t bit;
    std::uint16_t becomes;
};
constexpr TTowerUpgrade kWoodUpgrade{"to_wtower2", 1, kAiKindTowerFirst + 2};
constexpr TTowerUpgrade kStoneUpgrade{"to_stower", 2, kAiKindTowerFirst};
constexpr TTowerUpgrade kStone2Upgrade{"to_stower2_1", 4, kAiKindTowerFirst + 3};
constexpr std::uint32_t kAllUpgrades = 7;

// An entry can outlive its object, so the handle must still lead to the same pointer before the
// flags are read; the order of the tests matters.
bool IsLive(const TAiListEntry& e) {
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

// Point and rectangle are both rounded down to blocks, so cells just outside the rectangle can
// count. If a block were 8 cells, x from 10 to 20 would span blocks 1 to 2 and take in x from 8 to
// 23.
bool InsideInBlocks(std::int32_t x, std::int32_t y, const TAiRect& r) {
    const std::int32_t bx = x / kMapBlockCells, by = y / kMapBlockCells;
    return bx >= r.x1 / kMapBlockCells && bx <= r.x2 / kMapBlockCells && by >= r.y1 / kMapBlockCells &&
           by <= r.y2 / kMapBlockCells;
}

} // namespace

std::int32_t PlayerAi::CountInArea(std::uint16_t classId, const TAiList& list, const TAiArea& area) {
    std::int32_t count = 0;
    for (const TAiListEntry& e : list)
        if (IsLive(e) && InsideInBlocks(e.object->tileX, e.object->tileY, area.rect))
            ++count;
    // Builders on their way to a far-build site of that kind.
    for (const TAiListEntry& e : Builders) {
        if (!IsLive(e))
            continue;
        const CWVisualObject* target = AiProgramTarget(e.object);
        // classId filters only the builders' targets; the list handed in must already be of that
        // class. Two builders bound for one site count twice, which makes no difference to
        // PlanArea, as it only asks whether the count is 0.
        if (target && target->GetClassId() == classId && (target->GetFlags() & kAiObjFarBuild) &&
            InsideInBlocks(target->tileX, target->tileY, area.rect))
            ++count;
    }
    return count;
}

int PlayerAi::PlanAreaBuildings() {
    AiManager* manager = TheAiManager();
    if (!manager)
        return 0;
    bool mayBuild = true;
    const std::vector<std::uint16_t> chain = AreaChain;
    for (std::uint16_t id : chain) {
        TAiAreaRecord* record = AreaRecord(id);
        if (!record || !manager->GetArea(id))
            continue;
        RateArea(*record, false);
        if (!PlanArea(*record, mayBuild))
            continue;
        // At most one building a step; later areas still note their wishes.
        mayBuild = false;
        Fold(id);
        const TAiArea* area = manager->GetArea(id);
        // After an order the walk goes on only while the area still exists and still has this
        // player's record.
        if (id == 0 || !area || !area->aiRecords[Player])
            break;
    }
    return 0;
}

int PlayerAi::PlanArea(TAiAreaRecord& record, bool mayBuild) {
    AiManager* manager = TheAiManager();
    const TAiArea* area = manager ? manager->GetArea(record.id) : nullptr;
    if (!area || !(record.Wants & (kAiWantsTowers | kAiWantsMilitary)))
        return 0;
    const std::int32_t towers =
        area->present[Player].count[kAiTowers] + area->incoming[Player].count[kAiTowers];
    const std::int32_t barracks =
        area->present[Player].count[kAiBarracks] + area->incoming[Player].count[kAiBarracks];
    const std::uint8_t difficulty = Difficulty;
    const bool ownHome = area->kind == kAreaHome && area->param == Player;
    std::int32_t wantedTowers = 1;
    // At home with difficulty above 0 the goal moves with the count: 4 towers want 5, 5 want 10,
    // and 10 are enough. At difficulty 0 it stays 5.
    if (ownHome)
        wantedTowers = difficulty != 0 && towers >= kHomeTowers ? kHomeTowersHard : kHomeTowers;

    const std::int16_t cx = static_cast<std::int16_t>((area->rect.x1 + area->rect.x2) / 2);
    const std::int16_t cy = static_cast<std::int16_t>((area->rect.y1 + area->rect.y2) / 2);
    // Half the area's width is the search distance: x from 10 to 30 gives centre 20 and distance
    // 10. An area one cell wide would give 0, hence the lower bound.
    const std::int32_t band = std::max<std::int32_t>(1, cx - area->rect.x1);
    auto order = [&](std::uint16_t classId) -> bool {
        std::int32_t cost[4];
        GetCost(classId, cost);
        // With mayBuild false the cost is noted as demand even when there is money for it. A
        // failed placing, in contrast, leaves no demand.
        if (!mayBuild || !CanAfford(cost, kDemandRow, 1, false)) {
            AddDemand(cost, kDemandRow, 1);
            return false;
        }
        if (!PlaceBuilding(classId, PackPoint(cx, cy), 1, band))
            return false;
        ++AreaBuildingsOrdered;
        return true;
    };

    // A tower that cannot be ordered does not end the planning; the military wishes below still
    // get their turn.
    if ((record.Wants & kAiWantsTowers) && towers < wantedTowers)
        if (order(kAiKindTowerFirst + 1)) // tower_wood
            return 1;
    if (record.Wants & kAiWantsMilitary) {
        // Either outcome returns, so outposts and workshops wait until two barracks are counted.
        if (barracks < kAreaBarracks)
            return order(kAiKindBarrack) ? 1 : 0;
        if (difficulty == 2) {
            if (CountInArea(kAiKindOutpost, Outposts, *area) == 0)
                return order(kAiKindOutpost) ? 1 : 0;
            if (CountInArea(kAiKindWorkshop, Workshops, *area) == 0)
                return order(kAiKindWorkshop) ? 1 : 0;
        }
    }
    return 0;
}

int PlayerAi::UpgradeTowers() {
    const std::uint8_t difficulty = Difficulty;
    std::uint32_t asked = 0;
    const TAiList towers = Towers;
    for (const TAiListEntry& e : towers) {
        if (!IsLive(e))
            continue;
        CWVisualObject* tower = e.object;
        const std::uint16_t kind = tower->GetClassId();
        const CWBuilding* building = AsBuilding(tower);
        // Kinds 39, 42 and 43 have no further upgrade here, which leaves 40 and 41.
        if (!building || !building->IsBuilt() || kind == kAiKindTowerFirst || kind == kAiKindTowerFirst + 3 ||
            kind == kAiKindTowerLast)
            continue;
        // An upgrade can show as the current command or as the program, so both are tested before
        // a tower is paid for.
        if (tower->currentCmd && tower->currentCmd->Id() == kCmdUpgrade)
            continue;
        if (tower->program && tower->program->Kind() == kProgUpgrade)
            continue;
        const TTowerUpgrade* upgrade = nullptr;
        if (kind == kAiKindTowerFirst + 1) {
            upgrade = &kWoodUpgrade;
        } else if (difficulty != 0) {
            const TObjectDef* best = FindObjectDef(kStone2Upgrade.name, Player);
            // The draw comes before the asked test below, so a tower that is then skipped has
            // still used a random number; moving it would change later draws.
            if (best && IsEnabled(best, Civilisation))
                upgrade = GetGameRandom(0, 2, kRandomTag) == 0 ? &kStone2Upgrade : &kStoneUpgrade;
            else
                upgrade = &kStoneUpgrade;
        }
        if (!upgrade || (asked & upgrade->bit))
            continue;
        // Marked before the checks that may fail, so one tower speaks for its upgrade: five wood
        // towers add one demand, not five.
        asked |= upgrade->bit;
        const TObjectDef* def = FindObjectDef(upgrade->name, Player);
        if (!def || !IsEnabled(def, Civilisation))
            continue;
        Fold(e.handle);
        std::int32_t cost[4];
        GetCost(def->classId, cost);
        // The kind the tower becomes: without it the finished upgrade would
        // leave the tower as it was, and the next think would pay for the
        // same upgrade again.
        TObjectDef* becomes = FindObjectDef(upgrade->becomes, Player);
        CWBuilding* target = AsBuilding(tower);
        if (!becomes || !target)
            continue;
        if (CanAfford(cost, kDemandRow, 1, false)) {
            PayCost(cost);
            target->pendingUpgrade = becomes;
            tower->SetProgram(MakeUpgradeProgram(def->classId), kProgramPriorityDefault);
            ++TowerUpgrades;
            return 1;
        }
        AddDemand(cost, kDemandRow, 1);
        // All three upgrades have been tried, so no later tower can add anything.
        if (asked == kAllUpgrades)
            return 0;
    }
    return 0;
}
