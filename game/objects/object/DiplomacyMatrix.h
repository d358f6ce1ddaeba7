// The relations between the twelve kingdoms: a 12 x 12 matrix of relation
// flags, row = the kingdom that holds the relation ("from"), column = the
// kingdom it concerns ("to"); entry (a, b) at position a * 12 + b. The
// diagonal entry (a, a) carries a kingdom's own settings. The scenario loader
// seeds it from the map's diplomacy record; the game changes it through the
// diplomacy rules: war needs one side's wish, peace and alliance need both
// sides' wishes.
#pragma once

#include <cstdint>

class CWVisualObject;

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

// Sets entry (a, b) from `flags` and entry (b, a) from its own old value by
// the wish rules: a wish of war from either side makes both sides enemies;
// both sides' wish of neutrality, or either side's wish of it while allied,
// makes both neutral; both sides' wish of alliance makes both allies sharing
// their vision. Vision sharing follows, the local player (when b) is told
// what changed, and the defeat check runs. Nothing at all happens when
// `flags` equals both current entries. Nothing for a kingdom outside 0-11.
void ChangeDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t flags);
// The effects on sight of giving (on) or taking away (!on) a's shared vision
// with b, before entry (a, b) changes: with the fog of war on and b the local
// player, a's objects start or stop counting their sight for b; when given,
// a's explored corners become b's.
void ApplySharedVision(std::uint32_t a, std::uint32_t b, bool on);
// The kingdom wins together with its allies (SharedVictory on its diagonal).
bool HasSharedVictory(std::uint32_t kingdom);
// Both kingdoms win together with their allies.
bool HaveSharedVictory(std::uint32_t a, std::uint32_t b);
// Whether kingdom k's units take the object for an enemy: towers unless
// allied, birds never, a training dummy only when complete and k is a
// computer player, other buildings and units when at war, a rescuable unit
// unless allied, anything else never.
bool IsHostileObject(std::uint32_t kingdom, CWVisualObject* object);
// Whether kingdom k may attack the object as a building that can be
// captured: towers unless allied, other buildings when at war.
bool IsHostileBuilding(std::uint32_t kingdom, CWVisualObject* object);
// The object's own IsFriendOf(kingdom); false for no object.
bool IsObjectFriendOf(CWVisualObject* object, std::uint8_t kingdom);
