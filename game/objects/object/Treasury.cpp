/*
 * Holds the resource amounts of one kingdom and works out what it can afford from the stores of
 * the kingdoms 1-8 that share resources with it. Price checks and the shortage text go through
 * GetAvailable, while Spend empties the kingdom's own store before it draws on the sharers. Two
 * timed objects live here too: one pays interest, the other announces the coming time limit. Each
 * posts a single message in Start and then gives the delay to its next one as the result of
 * OnMessage. The save functions at the end connect all three classes to the save system.
 */
#include "game/objects/object/Treasury.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/DataText.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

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

const char kTimeLimitSection[] = "vm";
const char kTimeLimitWarning[] = "time_limit_hit";
const char kTimeLimitReached[] = "time_limit_reached";
constexpr std::uint32_t kMsPerSecond = 1000;
constexpr std::uint32_t kMsPerMinute = 60000;
// The first warning comes this many minutes before the limit.
constexpr std::uint32_t kFirstWarningMinutes = 10;

// Takes 64 bits so that callers can multiply first and limit afterwards; a delay that is too long
// becomes the longest one instead of wrapping round to a short one.
std::uint32_t ClampToU32(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// Accepts every stored resource, a range set by kTreasuryResources, whereas the operations on all
// resources cover just the four of kAllOrder.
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

// The amounts come first and the kingdom last, as a 32-bit value; Load reads the same order and
// widths, so a change here must be made there as well.
std::uint32_t CTreasury::Save(CSaveWriter& writer) const {
    for (std::uint32_t amount : m_amounts)
        WriteSaveU32(writer, amount);
    WriteSaveU32(writer, m_kingdom);
    return 0;
}

// Reads into locals and copies them over only after the reader and the kingdom number have passed
// the check, so a failed load leaves the treasury as it was.
std::uint32_t CTreasury::Load(CSaveReader& reader) {
    std::uint32_t amounts[kTreasuryResources];
    for (std::uint32_t& amount : amounts)
        amount = ReadSaveU32(reader);
    const std::uint32_t kingdom = ReadSaveU32(reader);
    if (reader.Failed() || kingdom >= static_cast<std::uint32_t>(kKingdomCount))
        return 1;
    std::memcpy(m_amounts, amounts, sizeof m_amounts);
    m_kingdom = kingdom;
    return 0;
}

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

// The kingdom's own store gets no special treatment: it is counted in the loop under the same
// sharing test as the others. The sum is kept in 64 bits because eight 32-bit amounts can exceed
// 32 bits; two stores of 3,000,000,000 give 6,000,000,000, which is answered as 4,294,967,295.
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

// An amount of 0 is met even for a resource number out of range, since GetAvailable answers 0
// there.
bool CTreasury::Has(int resource, std::uint32_t amount) const {
    return GetAvailable(resource) >= amount;
}

bool CTreasury::HasAll(const std::uint32_t amounts[kSpentResources]) const {
    for (int resource : kAllOrder)
        if (!Has(resource, amounts[resource]))
            return false;
    return true;
}

// Does nothing at all when the shared total falls short, so a single resource is never paid in
// part.
void CTreasury::Spend(int resource, std::uint32_t amount) {
    if (!IsResource(resource) || GetAvailable(resource) < amount)
        return;
    if (m_amounts[resource] >= amount) {
        m_amounts[resource] -= amount;
        RefreshTreasury();
        return;
    }
    // The own store is emptied and the rest is collected from the sharers in kingdom order. With a
    // price of 100 and 30 in the own store, 70 remain; a first sharer with 50 gives all of it and
    // a second with 40 gives the last 20.
    std::uint32_t remainder = amount - m_amounts[resource];
    m_amounts[resource] = 0;
    // The loop may come to this kingdom itself, which then gives 0 because its store has just been
    // emptied.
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

// Each resource is checked on its own in Spend, so one that falls short is skipped while the
// others are still taken. HasAll tells beforehand whether the whole price can be met.
void CTreasury::SpendAll(const std::uint32_t amounts[kSpentResources]) {
    for (int resource : kAllOrder)
        Spend(resource, amounts[resource]);
}

// A missing definition or race part yields a price of 0 for everything, which counts as
// affordable.
bool CTreasury::CanAffordObject(const TObjectDef* definition, int race) const {
    std::uint32_t cost[kSpentResources];
    GetRaceCost(definition, race, cost);
    return HasAll(cost);
}

// Names just the first resource that falls short, in the order gold, stone, wood, food, and
// answers an empty text when nothing does. The result lies in a static buffer: the next call
// overwrites it, and a text longer than 255 bytes is cut.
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

// Only the local player's resources are on this machine's screen, so changes to other kingdoms'
// treasuries cause no redraw.
void CTreasury::RefreshTreasury() const {
    if (m_kingdom == GetGameSettings().localKingdom)
        GetViewServices().NotifyGameScreen(kRefreshResources);
}

void GetRaceCost(const TObjectDef* definition, int race, std::uint32_t cost[kSpentResources]) {
    const tagRaceDef* part = definition ? GetRaceDef(definition, race) : nullptr;
    for (int resource = 0; resource < kSpentResources; ++resource) {
        // Negative costs become 0; cast directly, a cost of -1 would turn into 4,294,967,295 and
        // could hardly ever be paid.
        const std::int32_t value = part ? part->cost[resource] : 0;
        cost[resource] = value > 0 ? static_cast<std::uint32_t>(value) : 0;
    }
}

// ---- Interest ----

CTreasuryInterest::CTreasuryInterest() {
    SetSaveType(kSaveTypeTreasuryInterest);
}

// The first payment comes one full period after the start, not at once. The period is kept in
// milliseconds and limited to 32 bits, which is reached above 4,294,967 seconds.
std::uint32_t CTreasuryInterest::Start(std::uint8_t kingdom, std::uint32_t periodSeconds,
                                       std::uint16_t percent) {
    m_kingdom = kingdom;
    m_period = ClampToU32(static_cast<std::uint64_t>(periodSeconds) * kMsPerSecond);
    m_percent = percent;
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, m_period, kMsgTreasuryInterest, 0, 0);
    return 0;
}

std::uint32_t CTreasuryInterest::OnMessage(TCmdThread* thread) {
    if (thread->MessageID != kMsgTreasuryInterest)
        return 0;
    // The kingdom number is tested before the lookup because Start stores it unchecked.
    CTreasury* treasury = m_kingdom < kKingdomCount ? GetKingdomTreasury(m_kingdom) : nullptr;
    if (treasury) {
        std::uint32_t amounts[kSpentResources];
        treasury->GetAvailableAll(amounts);
        // The product is formed in 64 bits and the division rounds down: 250 at 3 percent earns 7
        // and becomes 257, while 19 at 5 percent earns nothing.
        for (std::uint32_t& amount : amounts)
            amount = ClampToU32(amount + static_cast<std::uint64_t>(amount) * m_percent / 100);
        treasury->SetAll(amounts);
        GetViewServices().NotifyGameScreen(kRefreshResources);
    }
    // Returned even when no treasury was found, so the timer keeps its rhythm.
    return m_period;
}

std::uint32_t CTreasuryInterest::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU8(writer, m_kingdom);
    WriteSaveU16(writer, m_percent);
    WriteSaveU32(writer, m_period);
    return 0;
}

// The own fields change only after all three have been read and the kingdom is in range; the base
// part is loaded before that.
std::uint32_t CTreasuryInterest::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint8_t kingdom = ReadSaveU8(reader);
    const std::uint16_t percent = ReadSaveU16(reader);
    const std::uint32_t period = ReadSaveU32(reader);
    if (reader.Failed() || kingdom >= kKingdomCount)
        return 1;
    m_kingdom = kingdom;
    m_percent = percent;
    m_period = period;
    return 0;
}

// ---- Time limit ----

CTimeLimit::CTimeLimit() {
    SetSaveType(kSaveTypeTimeLimit);
}

// A limit of 0 means no limit, and no message is posted. With a limit of 30 minutes the first
// warning comes at minute 20; with 8 it comes with a delay of 0.
std::uint32_t CTimeLimit::Start() {
    m_limit = GetGameSettings().timeLimitMinutes;
    if (m_limit == 0)
        return 0;
    // Ten minutes before the limit; a shorter limit warns at once.
    const std::uint32_t firstMinute = m_limit > kFirstWarningMinutes ? m_limit - kFirstWarningMinutes : 0;
    const std::uint32_t delay = ClampToU32(static_cast<std::uint64_t>(firstMinute) * kMsPerMinute);
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, delay, kMsgTimeLimit, 0, 0);
    return 0;
}

std::uint32_t CTimeLimit::OnMessage(TCmdThread* thread) {
    // Whole minutes, rounded down from the message's time in milliseconds.
    const std::uint32_t minutes = thread->Time / kMsPerMinute;
    // This test also protects the unsigned subtraction below: past it, at least one minute
    // remains.
    if (minutes >= m_limit) {
        const std::string text = GetString(kTimeLimitSection, kTimeLimitReached, 0);
        GetViewServices().AddMessage(text.c_str(), kViewMessageColour);
        // A result of 0 asks for no further message, so the announcement is made once.
        return 0;
    }
    const std::uint32_t remaining = m_limit - minutes;
    // The first of the players 1-8 with the highest score leads.
    std::uint8_t leader = kFirstPlayer;
    for (std::uint8_t player = kFirstPlayer + 1; player <= kLastPlayer; ++player) {
        if (GetPlayerScore(player) > GetPlayerScore(leader))
            leader = player;
    }
    std::string leaderName;
    if (const TKingdom* k = GetKingdom(leader)) {
        const TKingdom copy = *k;
        // The length is bounded by the size of the field, so a name that fills it without a zero
        // byte is still read within its bounds.
        leaderName.assign(copy.player, strnlen(copy.player, sizeof copy.player));
    }
    const std::string format = GetString(kTimeLimitSection, kTimeLimitWarning, 0);
    const std::string text = FormatDataText(format.c_str(), {std::to_string(remaining), leaderName});
    GetViewServices().AddMessage(text.c_str(), kViewMessageColour);
    // Warnings at 10, 5, 3, 2 and 1 minutes left, then one at the limit.
    const std::uint32_t next = remaining >= 2 ? remaining / 2 : remaining;
    // Halving rounds down, so 5 minutes left wait 2 and lead to 3, and 3 wait 1 and lead to 2.
    // With 1 left the wait stays 1, as a wait of 0 would end the messages before the limit is
    // announced.
    return ClampToU32(static_cast<std::uint64_t>(next) * kMsPerMinute);
}

std::uint32_t CTimeLimit::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU32(writer, m_limit);
    return 0;
}

// Only the limit is stored here, since OnMessage works out the remaining minutes from the
// message's time.
std::uint32_t CTimeLimit::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t limit = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    m_limit = limit;
    return 0;
}

// ---- Save types ----

namespace {

void* MakeTreasury() {
    return new (std::nothrow) CTreasury();
}
// Load answers 0 for success while the save system's function answers true, hence the comparison;
// SaveTreasuryChunk does the same.
bool LoadTreasuryChunk(void* object, CSaveReader& reader) {
    return static_cast<CTreasury*>(object)->Load(reader) == 0;
}
bool SaveTreasuryChunk(const void* object, CSaveWriter& writer) {
    return static_cast<const CTreasury*>(object)->Save(writer) == 0;
}
void DiscardTreasury(void* object) {
    delete static_cast<CTreasury*>(object);
}

// Written out by hand with its own make, load, save and discard functions, whereas the two timed
// classes get theirs from the shared template.
const TSaveTypeOps kTreasuryOps = {
    false, false, MakeTreasury, LoadTreasuryChunk, SaveTreasuryChunk, DiscardTreasury, nullptr};
const TSaveTypeOps kTreasuryInterestOps = MakeTimedSaveTypeOps<CTreasuryInterest>();
const TSaveTypeOps kTimeLimitOps = MakeTimedSaveTypeOps<CTimeLimit>();

} // namespace

const TSaveTypeOps& GetTreasurySaveOps() {
    return kTreasuryOps;
}

const TSaveTypeOps& GetTreasuryInterestSaveOps() {
    return kTreasuryInterestOps;
}

const TSaveTypeOps& GetTimeLimitSaveOps() {
    return kTimeLimitOps;
}
