// The disguise of a spy: the kingdom it poses as sees it and counts it as its
// own, the objects it carried are kept apart while it is disguised, and the
// disguise grows in level and in value over time.
#include "game/units/Unit.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/Kingdoms.h"

#include <new>
#include <vector>

namespace {

// The disguise tick comes from the shared, aligned one-second source.
constexpr std::uint32_t kDisguiseTickPeriod = 1000;

} // namespace

std::uint16_t CWUnit::GetDisguiseValue() {
    return disguise ? disguise->value : 0;
}

void CWUnit::SetDisguiseValue(std::uint16_t value) {
    if (disguise)
        disguise->value = value;
}

void CWUnit::Disguise(const TUnitDisguise& record) {
    Undisguise();
    auto* copy = new (std::nothrow) TUnitDisguise(record);
    if (!copy)
        return;
    // The hidden list belongs to the unit that took the disguise.
    copy->hidden = nullptr;
    copy->name[kDisguiseTextSize - 1] = '\0';
    copy->title[kDisguiseTextSize - 1] = '\0';
    if (kingdom != 0) {
        SetAllianceOverride(copy->kingdom, 1);
        SetFriendOverride(copy->kingdom, 1);
        InvalidateMarks();
        if (TKingdom* posed = GetKingdom(copy->kingdom))
            posed->spyCount += 1;
    }
    disguise = copy;
    if (CTickSource* source = GetTickSource(kDisguiseTickPeriod, 1))
        source->Subscribe(this, kMsgDisguiseTick, 0, 0);
}

void CWUnit::Undisguise() {
    if (!disguise)
        return;
    RestoreHidden();
    const std::uint8_t posedAs = disguise->kingdom;
    SetAllianceOverride(posedAs, 0);
    SetFriendOverride(posedAs, 0);
    InvalidateMarks();
    if (TKingdom* posed = GetKingdom(posedAs); posed && posed->spyCount != 0) {
        posed->spyCount -= 1;
        if (posed->spyCount == 0)
            CheckDefeatedPlayers();
    }
    if (CTickSource* source = FindTickSource(kDisguiseTickPeriod, 1))
        source->Unsubscribe(this);
    delete disguise->hidden;
    delete disguise;
    disguise = nullptr;
}

void CWUnit::AddDisguisePoints(std::uint16_t points) {
    if (!disguise)
        return;
    const TUnitKingdomRules& rules = GetUnitKingdomRules(kingdom);
    if (disguise->level >= rules.maxDisguiseLevel)
        return;
    const std::uint32_t sum = static_cast<std::uint32_t>(disguise->points) + points;
    disguise->points = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
    if (rules.disguisePointsPerLevel != 0 && disguise->points >= rules.disguisePointsPerLevel)
        SetDisguiseLevel(static_cast<std::uint16_t>(disguise->level + 1));
}

void CWUnit::SetDisguiseLevel(std::uint16_t newLevel) {
    if (!disguise)
        return;
    disguise->level = newLevel;
    disguise->points = 0;
    Invalidate(nullptr);
}

namespace {

// Moves every live object of `from` to `to`, keeping their order; the nodes
// of objects that died go.
void MoveAll(ObjList& from, ObjList* to) {
    std::vector<CWVisualObject*> objects;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = from.First(it); object; object = from.Next(it))
        objects.push_back(object);
    while (!from.IsEmpty())
        from.PopFront();
    if (!to)
        return;
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        to->Add(*object);
}

} // namespace

void CWUnit::HideCarried() {
    if (!disguise || !containedObjects)
        return;
    if (!disguise->hidden)
        disguise->hidden = new (std::nothrow) ObjList();
    if (disguise->hidden)
        MoveAll(*containedObjects, disguise->hidden);
}

void CWUnit::RestoreHidden() {
    if (!disguise || !disguise->hidden)
        return;
    if (!containedObjects)
        containedObjects = new (std::nothrow) ObjList();
    MoveAll(*disguise->hidden, containedObjects);
}
