// The strength record of the computer players: five categories of objects
// (soldiers, other units, towers, other buildings, barracks), each a count and
// a sum of combat values. The AI manager keeps one per kingdom for what it
// owns and one for what it lost, and one per kingdom for every AI area.
#pragma once

#include <cstdint>

class CWVisualObject;
class CSaveReader;
class CSaveWriter;

constexpr int kAiStrengthCategories = 5;
// Category indices.
constexpr int kAiMilUnits = 0;
constexpr int kAiCivUnits = 1;
constexpr int kAiTowers = 2;
constexpr int kAiCivBuildings = 3;
constexpr int kAiBarracks = 4;
// Category masks for Sum: bit 0 soldiers, 1 towers, 2 other units, 3 other
// buildings, 4 barracks.
constexpr std::uint32_t kAiMaskMilUnits = 1;
constexpr std::uint32_t kAiMaskTowers = 2;
constexpr std::uint32_t kAiMaskCivUnits = 4;
constexpr std::uint32_t kAiMaskCivBuildings = 8;
constexpr std::uint32_t kAiMaskBarracks = 16;
constexpr std::uint32_t kAiMaskArmed = 3;
constexpr std::uint32_t kAiMaskBuildings = 26;
constexpr std::uint32_t kAiMaskAll = 255;
// The stored size of one record.
constexpr std::uint32_t kAiStrengthBytes = 30;

struct TAiStrength {
    std::uint16_t count[kAiStrengthCategories] = {};
    std::uint32_t value[kAiStrengthCategories] = {};

    // Adds an object: 1 to the count and its combat value to the sum of its
    // category.
    void Add(const CWVisualObject& object);
    // Takes an object away; neither the count nor the sum goes below 0.
    void Remove(const CWVisualObject& object);
    // Adds `delta` to the value sum of the object's category (not below 0).
    void AddValue(const CWVisualObject& object, std::int32_t delta);
    void Clear() { *this = TAiStrength(); }
    // The counts of the categories in `mask`.
    std::uint32_t Count(std::uint32_t mask) const;
    // The value sums of the categories in `mask`.
    std::uint32_t Sum(std::uint32_t mask) const;

    void Save(CSaveWriter& writer) const;
    // False when the reader ran out.
    bool Load(CSaveReader& reader);
};

// The category of an object in a strength record.
int GetStrengthCategory(const CWVisualObject& object);
// The mask bit of a category.
std::uint32_t GetStrengthCategoryMask(int category);
// The AI's combat value of an object: range / 5 + attack + defence +
// maximum health / 20, doubled for towers.
std::int32_t GetCombatValue(const CWVisualObject& object);
