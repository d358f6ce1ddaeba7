// What the interface shows of a building: the information panel, the order
// menus, the costs of its orders, and the definition change of an upgrade.
#include "game/buildings/Building.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Program.h"

#include <cstdio>

namespace {

// Place of the running command's total time in the program header. BuildingQueue.cpp writes it
// through its own constant of the same value, so both must change together.
constexpr std::size_t kTotalOffset = 34;
constexpr std::size_t kMenuNameSize = 33;

bool IsItemCommand(std::uint16_t id) {
    return id == kCmdCreate || id == kCmdUpgrade || id == kCmdTechnology;
}

} // namespace

// With a rate of 0, FillInfo leaves out the debit line.
std::uint32_t CWBuilding::GetOutputRate() {
    return 0;
}

void CWBuilding::FillInfo(std::uint8_t* record) {
    CObjectInfoWriter info(record);
    info.Clear();
    info.SetIcon(raceDef ? raceDef->icons[0] : GetIcon());
    info.SetHealth(health, maxHealth);
    info.SetName(0, GetDisplayName());
    info.SetName(1, GetOwnerName());
    // Advances only when a line is written, so skipped entries leave no gap in the panel.
    int line = 0;
    info.SetValuef(line++, "resistanceicon", "%d", static_cast<int>(capturePoints));
    if (const std::uint32_t rate = GetOutputRate())
        info.SetValuef(line++, "debit", "%u/s", static_cast<unsigned>(rate));
    if (kingdom == GetGameSettings().localKingdom && program && currentCmd &&
        IsItemCommand(currentCmd->Id())) {
        // An item waiting for population room has already run its full time, so it shows 100%
        // without a calculation.
        if (IsWaitingForPopulation()) {
            info.SetValuef(line++, "buildicon", "100%%");
        } else {
            const std::uint64_t total = LoadLE32(program->header + kTotalOffset);
            // Worked in 64 bits because progress times 100 can exceed 32 bits. A progress of 666
            // with a total of 20000 gives 66600 / 20000 = 3, shown as "03%"; a total of 0 gives
            // "00%".
            const std::uint64_t percent =
                total != 0 ? static_cast<std::uint64_t>(program->Value()) * 100 / total : 0;
            info.SetValuef(line++, "buildicon", "%02u%%",
                           static_cast<unsigned>(percent > 100 ? 100 : percent));
        }
    }
    if (containedObjects && containedObjects->GetCount() != 0)
        info.SetValuef(line++, "holdicon", "%u", static_cast<unsigned>(containedObjects->GetCount()));
}

tagMenuDef* CWBuilding::GetObjectMenuDef() {
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (!definition || !IsFriendOf(local))
        return nullptr;
    tagMenuDef* menu = GetMenuDef(definition, race);
    if (program && program->Kind() == kProgCreate && currentCmd) {
        const std::uint16_t id = currentCmd->Id();
        const bool moreFollow = program->Current() + 1u < program->Count();
        // A queue has its own menu, named after the normal one with "_b" added. If no such menu
        // exists, an upgrade or technology falls back to "menu_stop", while a create goes on to
        // the checks below.
        if ((id == kCmdCreate || moreFollow || IsWaitingForPopulation()) && menu) {
            char name[kMenuNameSize + 2];
            std::snprintf(name, sizeof name, "%s_b", menu->name);
            if (tagMenuDef* queueMenu = FindMenuDef(name))
                return queueMenu;
        }
        if (id == kCmdUpgrade || id == kCmdTechnology)
            return FindMenuDef("menu_stop");
    }
    if (busy)
        return FindMenuDef("menu_stop");
    // Allied buildings pass the friend test above, but an idle one gets no menu here: only the
    // local kingdom's finished buildings offer theirs.
    if (!IsBuilt() || kingdom != local)
        return nullptr;
    return menu;
}

void CWBuilding::ChangeObjectDef(TObjectDef* newDefinition) {
    if (!newDefinition)
        return;
    // Withdrawn while the old definition is still in place and spread again after the change, so
    // the two calls must stay on either side of it.
    SpreadAura(-1);
    CWKingdomObject::ChangeObjectDef(newDefinition);
    if (IsBuilt()) {
        if (tagDrawDef* picture = GetDrawDef(newDefinition, race))
            drawDef = picture;
        SetOverlayImage(raceDef && raceDef->pictures[PIC_C] ? raceDef->pictures[PIC_C]->name : nullptr);
    }
    SpreadAura(+1);
    RecalcResistance();
    OnStateChanged(1);
}

// Returns 1 with the five costs filled in, or 0 with the array left untouched. The item is named
// by the order's target, else its class name, else the order's own name.
std::uint32_t CWBuilding::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    if (!order)
        return 0;
    const char* name =
        order->target[0] ? order->target : (order->className[0] ? order->className : order->name);
    const TObjectDef* def = FindObjectDef(name, kingdom);
    const tagRaceDef* part = GetRaceDef(def, race);
    if (!part)
        return 0;
    // Negative costs count as 0, the same rule QueueItem applies when it charges: -5 becomes 0 and
    // 150 stays 150.
    for (int i = 0; i < 5; ++i)
        costs[i] = part->cost[i] > 0 ? static_cast<std::uint32_t>(part->cost[i]) : 0;
    return 1;
}
