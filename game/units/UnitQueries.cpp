/*
 * Answers fixed per-kind questions about units by scanning two constant tables, one keyed by kind
 * and query id, the other by kind alone. TTableUnit::Query asks the first table before its base
 * class, so a row here overrides whatever the base would answer. Nothing is changed at run time,
 * so the lookups need no setup and can come in any order.
 */
#include "game/units/UnitQueries.h"

#include "game/objects/object/ObjectQueries.h"

namespace {

// One row answers one query for one kind, so a kind with several traits takes several rows.
struct TKindAnswer {
    std::uint16_t kind;
    std::uint32_t id;
    std::uint32_t answer;
};

// Kinds of the unit table.
enum : std::uint16_t {
    // Has no row in either table, so every query about it goes on to the base class.
    kTrader = 2,
    kFootman = 3,
    kArcher = 4,
    kMaceman = 5,
    kLongbowman = 6,
    kPikeman = 7,
    kCrusader = 11,
    kMonk = 12,
    kNinja = 13,
    kSpy = 14,
    kBat = 15,
    kTroll = 16,
    kMage = 17,
    kPriest = 18,
    kCarpet = 22,
    kGalleon = 23,
    kHulk = 24,
    kXebec = 25,
    kBear = 26,
    kDwarf = 27,
    kOrk = 28,
    kEnichar = 29,
    kJinn = 30,
    kGhost = 31,
    kDragon = 32,
    kJihadWarrior = 33,
    kSkeleton = 36,
    kCow = 110,
    kBird = 112,
    kEagle = 119,
    kFishingBoat = 136,
};

// A row with answer 0 is not the same as no row. For kCarpet and kQueryRepairable the lookup
// succeeds with 0 and the base is never asked; without the row the base would decide. Keep each
// kind and id pair unique, since the scan stops at the first match.
constexpr TKindAnswer kAnswers[] = {
    // Infantry.
    {kFootman, kQueryInfantry, 1},
    {kArcher, kQueryInfantry, 1},
    {kMaceman, kQueryInfantry, 1},
    {kLongbowman, kQueryInfantry, 1},
    {kPikeman, kQueryInfantry, 1},
    {kMonk, kQueryInfantry, 1},
    {kPriest, kQueryInfantry, 1},
    {kSpy, kQueryInfantry, 1},
    {kEnichar, kQueryInfantry, 1},
    {kJihadWarrior, kQueryInfantry, 1},
    {kNinja, kQueryInfantry, 1},
    // Magical infantry.
    {kMage, kQueryInfantry, 1},
    {kMage, kQueryMagical, 1},
    {kDwarf, kQueryInfantry, 1},
    {kDwarf, kQueryMagical, 1},
    {kOrk, kQueryInfantry, 1},
    {kOrk, kQueryMagical, 1},
    {kCrusader, kQueryMounted, 1},
    // Magical things that are not living and cannot be repaired.
    {kCarpet, kQueryNotLiving, 1},
    {kCarpet, kQueryMagical, 1},
    {kCarpet, kQueryNoLevel, 1},
    {kCarpet, kQueryRepairable, 0},
    {kTroll, kQueryNotLiving, 1},
    {kTroll, kQueryMagical, 1},
    {kTroll, kQueryNoDummyTraining, 1},
    {kTroll, kQueryRepairable, 0},
    {kJinn, kQueryInfantry, 1},
    {kJinn, kQueryMagical, 1},
    {kJinn, kQueryNoDummyTraining, 1},
    {kGhost, kQueryNotLiving, 1},
    {kGhost, kQueryInfantry, 1},
    {kGhost, kQueryMagical, 1},
    {kGhost, kQueryRepairable, 0},
    {kSkeleton, kQueryNotLiving, 1},
    {kSkeleton, kQueryInfantry, 1},
    {kSkeleton, kQueryMagical, 1},
    {kSkeleton, kQueryRepairable, 0},
    {kBat, kQueryMagical, 1},
    {kBat, kQueryNoDummyTraining, 1},
    {kDragon, kQueryMagical, 1},
    {kDragon, kQueryNoDummyTraining, 1},
    // Animals.
    {kEagle, kQueryAnimal, 1},
    {kBird, kQueryAnimal, 1},
    {kBear, kQueryAnimal, 1},
    {kCow, kQueryOutsidePopulation, 1},
    {kCow, kQueryAnimal, 1},
    // What a ship carries on a trade trip.
    {kGalleon, kQueryTradeCapacity, 1000},
    {kHulk, kQueryTradeCapacity, 500},
    {kXebec, kQueryTradeCapacity, 300},
    {kFishingBoat, kQueryFishes, 1},
    {kFishingBoat, kQueryTradeCapacity, 0},
};

struct TBirthAnimation {
    std::uint16_t kind;
    const char* name;
};

// The names are string literals, so callers may keep the pointer but must not free it.
constexpr TBirthAnimation kBirthAnimations[] = {
    {kTroll, "spawn"}, {kCarpet, "spawn"}, {kJinn, "spawn"}, {kDragon, "spawn"}, {kSkeleton, "skeleton_rise"},
};

} // namespace

bool FindUnitQueryAnswer(std::uint16_t kind, std::uint32_t id, std::uintptr_t& answer) {
    for (const TKindAnswer& row : kAnswers) {
        if (row.kind == kind && row.id == id) {
            answer = row.answer;
            return true;
        }
    }
    // The caller's answer is left untouched here, so only the return value tells whether it was
    // set.
    return false;
}

const char* GetUnitBirthAnimation(std::uint16_t kind) {
    for (const TBirthAnimation& row : kBirthAnimations)
        if (row.kind == kind)
            return row.name;
    return nullptr;
}
