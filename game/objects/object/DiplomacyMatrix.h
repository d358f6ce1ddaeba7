// The relations between the twelve kingdoms: a 12 x 12 matrix of relation
// flags, row = the kingdom that holds the relation ("from"), column = the
// kingdom it concerns ("to"); entry (a, b) at position a * 12 + b. The
// diagonal entry (a, a) carries a kingdom's own settings. The scenario loader
// seeds it from the map's diplomacy record; the game changes it through the
// diplomacy rules.
#pragma once

#include <cstdint>

constexpr int kDiplomacyKingdoms = 12;

enum EDiplomacyFlags : std::uint32_t {
    kDiploSharedVision = 0x1,    // a shares its vision with b
    kDiploSharedResources = 0x2, // b may spend a's resources
    kDiploSharedUnits = 0x4,     // b may command a's units
    kDiploSharedVictory = 0x8,   // on the diagonal: wins together with its allies
    kDiploEnemy = 0x10,
    kDiploNeutral = 0x20,
    kDiploAlly = 0x40,
    kDiploWantEnemy = 0x10000000,
    kDiploWantNeutral = 0x20000000,
    kDiploWantAlly = 0x40000000,
};

// Entry (a, b) AND mask; 0 for a kingdom outside 0-11.
std::uint32_t TestDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t mask);
// Entry (a, b); 0 for a kingdom outside 0-11.
std::uint32_t GetDiplomacy(std::uint32_t a, std::uint32_t b);
// Stores entry (a, b) as it stands, without any rule (the scenario loader's
// seeding); nothing for a kingdom outside 0-11.
void SetDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t flags);
// Every entry 0.
void ClearDiplomacy();
