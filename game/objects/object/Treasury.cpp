#include "game/objects/object/Treasury.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/DataText.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"

#include <cstdio>

namespace {

const char kMessageSection[] = "viewmsg";
const char kShortageKey[] = "notres";
// The keys of the resource names in the string table: the words for gold,
// stone, food and wood in the data's code page (1251).
const char* const kResourceNameKeys[kSpentResources] = {
    "\xC7\xEE\xEB\xEE\xF2\xEE", // gold
    "\xCA\xE0\xEC\xE5\xED\xFC", // stone
    "\xC5\xE4\xE0",             // food
    "\xC4\xE5\xF0\xE5\xE2\xEE", // wood
};
// The order in which the operations on all four resources take them.
constexpr int kAllOrder[kSpentResources] = {kResourceGold, kResourceStone, kResourceWood, kResourceFood};
constexpr std::uint32_t kFirstPlayer = 1;
constexpr std::uint32_t kLastPlayer = 8;
constexpr std::int32_t kRefreshResources = -1;

bool IsResource(int resource) {
    return resource >= 0 && resource < kTreasuryResources;
}

// A kingdom 1-8 in use whose relation towards `kingdom` shares its resources.
bool SharesResourcesWith(std::uint32_t giver, std::uint32_t kingdom) {
    return GetKingdom(giver) && TestDiplomacy(giver, kingdom, kDiploSharedResources);
}

} // namespace

CTreasury::CTreasury(std::uint8_t kingdom) : m_kingdom(kingdom) {}

CTreasury::~CTreasury() = default;

void CTreasury::Add(int resource, std::uint32_t amount) {
    if (!IsResource(resource))
        return;
    m_amounts[resource] += amount;
    RefreshTreasury();
}

void CTreasury::Set(int resource, std::uint32_t amount) {
    if (!IsResource(resource))
        return;
    m_amounts[resource] = amount;
    RefreshTreasury();
}

void CTreasury::AddAll(const std::uint32_t amounts[kSpentResources]) {
    for (int resource : kAllOrder)
        Add(resource, amounts[resource]);
}

void CTreasury::SetAll(const std::uint32_t amounts[kSpentResources]) {
    for (int resource : kAllOrder)
        Set(resource, amounts[resource]);
}

std::uint32_t CTreasury::GetAmount(int resource) const {
    return IsResource(resource) ? m_amounts[resource] : 0;
}

std::uint32_t CTreasury::GetAvailable(int resource) const {
    if (!IsResource(resource))
        return 0;
    std::uint64_t sum = 0;
    for (std::uint32_t k = kFirstPlayer; k <= kLastPlayer; ++k) {
        if (!SharesResourcesWith(k, m_kingdom))
            continue;
        if (const CTreasury* treasury = GetKingdomTreasury(k))
            sum += treasury->m_amounts[resource];
    }
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

void CTreasury::GetAvailableAll(std::uint32_t amounts[kSpentResources]) const {
    for (int resource : kAllOrder)
        amounts[resource] = GetAvailable(resource);
}

bool CTreasury::Has(int resource, std::uint32_t amount) const {
    return GetAvailable(resource) >= amount;
}

bool CTreasury::HasAll(const std::uint32_t amounts[kSpentResources]) const {
    for (int resource : kAllOrder)
        if (!Has(resource, amounts[resource]))
            return false;
    return true;
}

void CTreasury::Spend(int resource, std::uint32_t amount) {
    if (!IsResource(resource) || GetAvailable(resource) < amount)
        return;
    if (m_amounts[resource] >= amount) {
        m_amounts[resource] -= amount;
        RefreshTreasury();
        return;
    }
    std::uint32_t remainder = amount - m_amounts[resource];
    m_amounts[resource] = 0;
    for (std::uint32_t k = kFirstPlayer; k <= kLastPlayer && remainder != 0; ++k) {
        if (!SharesResourcesWith(k, m_kingdom))
            continue;
        CTreasury* treasury = GetKingdomTreasury(k);
        if (!treasury)
            continue;
        const std::uint32_t taken =
            treasury->m_amounts[resource] < remainder ? treasury->m_amounts[resource] : remainder;
        treasury->m_amounts[resource] -= taken;
        remainder -= taken;
    }
    RefreshTreasury();
}

void CTreasury::SpendAll(const std::uint32_t amounts[kSpentResources]) {
    for (int resource : kAllOrder)
        Spend(resource, amounts[resource]);
}

bool CTreasury::CanAffordObject(const TObjectDef* definition, int race) const {
    std::uint32_t cost[kSpentResources];
    GetRaceCost(definition, race, cost);
    return HasAll(cost);
}

const char* CTreasury::GetShortageMessage(const std::uint32_t cost[kSpentResources]) const {
    static char buffer[256];
    buffer[0] = '\0';
    for (int resource : kAllOrder) {
        if (GetAvailable(resource) >= cost[resource])
            continue;
        const std::string format = GetString(kMessageSection, kShortageKey, 0);
        const std::string name = GetString(kMessageSection, kResourceNameKeys[resource], 0);
        const std::string text = FormatDataText(format.c_str(), {name});
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        break;
    }
    return buffer;
}

void CTreasury::RefreshTreasury() const {
    if (m_kingdom == GetGameSettings().localKingdom)
        GetViewServices().NotifyGameScreen(kRefreshResources);
}

void GetRaceCost(const TObjectDef* definition, int race, std::uint32_t cost[kSpentResources]) {
    const tagRaceDef* part = definition ? GetRaceDef(definition, race) : nullptr;
    for (int resource = 0; resource < kSpentResources; ++resource) {
        const std::int32_t value = part ? part->cost[resource] : 0;
        cost[resource] = value > 0 ? static_cast<std::uint32_t>(value) : 0;
    }
}
