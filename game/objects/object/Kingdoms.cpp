#include "game/objects/object/Kingdoms.h"

#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Treasury.h"

#include <array>
#include <cstring>
#include <new>

namespace {

const char kNatureName[] = "Nature";
const char kRescueName[] = "Rescue";

// Each record starts on a 4-byte boundary. Its fields are packed: code reads
// and writes them by value and never binds a pointer or reference to one.
struct alignas(4) TKingdomSlot {
    TKingdom record;
};

// The kingdom table, the treasuries its records name and the diplomacy
// matrix.
struct TKingdomModule {
    std::array<TKingdomSlot, kKingdomCount> records{};
    std::array<CTreasury*, kKingdomCount> treasuries{};
    std::array<std::uint32_t, kDiplomacyKingdoms * kDiplomacyKingdoms> diplomacy{};
};

TKingdomModule g_kingdoms;

void CopyName(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    for (std::size_t i = 0; text && i + 1 < size && text[i]; ++i)
        field[i] = text[i];
}

bool IsKingdomIndex(std::uint32_t index) {
    return index < static_cast<std::uint32_t>(kKingdomCount);
}

} // namespace

int ClearKingdoms() {
    for (CTreasury*& treasury : g_kingdoms.treasuries) {
        delete treasury;
        treasury = nullptr;
    }
    for (TKingdomSlot& slot : g_kingdoms.records)
        std::memset(&slot.record, 0, sizeof slot.record);
    return 0;
}

TKingdom* InitKingdom(std::uint32_t index, const char* playerName, const char* kingdomName,
                      std::uint8_t value) {
    if (!IsKingdomIndex(index))
        return nullptr;
    TKingdom& k = g_kingdoms.records[index].record;
    if (k.inUse)
        return &k;
    k.inUse = 1;
    if (playerName)
        CopyName(k.player, sizeof k.player, playerName);
    if (kingdomName)
        CopyName(k.name, sizeof k.name, kingdomName);
    k.index = static_cast<std::uint8_t>(index);
    k.setupSlot = index <= 8 ? static_cast<std::uint8_t>(index) : 0;
    k.initByte = value;
    delete g_kingdoms.treasuries[index];
    g_kingdoms.treasuries[index] = new (std::nothrow) CTreasury(static_cast<std::uint8_t>(index));
    k.treasuryId = g_kingdoms.treasuries[index] ? index + 1 : 0;
    if (index == kKingdomNature)
        CopyName(k.name, sizeof k.name, kNatureName);
    else if (index == kKingdomRescue)
        CopyName(k.name, sizeof k.name, kRescueName);
    k.race = 0;
    for (std::size_t i = 0; i < sizeof k.peonResAmount / sizeof k.peonResAmount[0]; ++i)
        k.peonResAmount[i] = 10;
    k.population = 0;
    k.housingCapacity = 1;
    k.popLimit = 200;
    k.oreFloatation = 100;
    k.cleared210 = 0;
    k.crusadeAnchor = 0;
    k.expSpeed = 1;
    k.loanAmount = 1000;
    k.tradeDebit = 1000;
    k.markets = 0;
    k.mannaRestoration = 2;
    k.kungFuExp = -1;
    k.canRescue = 1;
    k.secondFlag = 1;
    return &k;
}

void ResetKingdom(std::uint32_t index) {
    if (!IsKingdomIndex(index))
        return;
    delete g_kingdoms.treasuries[index];
    g_kingdoms.treasuries[index] = nullptr;
    std::memset(&g_kingdoms.records[index].record, 0, sizeof(TKingdom));
}

void ResetKingdoms() {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kKingdomCount); ++i)
        ResetKingdom(i);
}

TKingdom* GetKingdom(std::uint32_t index) {
    if (!IsKingdomIndex(index) || !g_kingdoms.records[index].record.inUse)
        return nullptr;
    return &g_kingdoms.records[index].record;
}

CTreasury* GetKingdomTreasury(std::uint32_t index) {
    return IsKingdomIndex(index) ? g_kingdoms.treasuries[index] : nullptr;
}

std::uint16_t GetPopulationLimit(std::uint32_t index) {
    const TKingdom* k = GetKingdom(index);
    if (!k)
        return 0;
    return k->housingCapacity < k->popLimit ? k->housingCapacity : k->popLimit;
}

bool IsPopulationFull(std::uint32_t index) {
    const TKingdom* k = GetKingdom(index);
    return k && k->population >= GetPopulationLimit(index);
}

// ---- Diplomacy matrix ----

namespace {

std::size_t DiplomacyEntry(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::size_t>(a) * kDiplomacyKingdoms + b;
}

bool AreDiplomacyKingdoms(std::uint32_t a, std::uint32_t b) {
    return a < static_cast<std::uint32_t>(kDiplomacyKingdoms) &&
           b < static_cast<std::uint32_t>(kDiplomacyKingdoms);
}

} // namespace

std::uint32_t TestDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t mask) {
    return GetDiplomacy(a, b) & mask;
}

std::uint32_t GetDiplomacy(std::uint32_t a, std::uint32_t b) {
    return AreDiplomacyKingdoms(a, b) ? g_kingdoms.diplomacy[DiplomacyEntry(a, b)] : 0;
}

void SetDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t flags) {
    if (AreDiplomacyKingdoms(a, b))
        g_kingdoms.diplomacy[DiplomacyEntry(a, b)] = flags;
}

void ClearDiplomacy() {
    g_kingdoms.diplomacy.fill(0);
}
