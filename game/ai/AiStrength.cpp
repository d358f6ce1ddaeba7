/*
 * Sorts objects into five strength categories and keeps a count and a combat value sum for each.
 * Add and Remove both work out the value at the moment of the call, so if an object's stats change
 * in between, the sum stays exact only when the difference is passed to AddValue. Count and Sum
 * pick categories by mask bits, whose order differs from that of the indices.
 */
#include "game/ai/AiStrength.h"

#include "engine/core/ByteOrder.h"
#include "game/ai/AiClasses.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/VisualObject.h"

namespace {

// The fields are unsigned, so both are held at 0 where a plain subtraction would wrap to a huge
// number.
void Lower(std::uint16_t& count, std::uint32_t& value, std::uint32_t amount) {
    if (count > 0)
        --count;
    value = value > amount ? value - amount : 0;
}

} // namespace

int GetStrengthCategory(const CWVisualObject& object) {
    const std::uint16_t kind = object.GetClassId();
    // The unit flag is tested first, so the class checks below see only non-units. What is neither
    // a tower nor a barrack counts as another building.
    if (object.GetFlags() & kObjUnit)
        return (object.GetFlags() & kAiObjMilitary) ? kAiMilUnits : kAiCivUnits;
    if (IsTowerKind(kind))
        return kAiTowers;
    if (kind == kAiKindBarrack)
        return kAiBarracks;
    return kAiCivBuildings;
}

std::uint32_t GetStrengthCategoryMask(int category) {
    // A table, because a shift would not do: category 1 (other units) has mask 4, while category 2
    // (towers) has mask 2. The category must be 0 to 4.
    static const std::uint32_t masks[kAiStrengthCategories] = {
        kAiMaskMilUnits, kAiMaskCivUnits, kAiMaskTowers, kAiMaskCivBuildings, kAiMaskBarracks};
    return masks[category];
}

std::int32_t GetCombatValue(const CWVisualObject& object) {
    // The stat operations do not change the object; they are not marked const.
    auto& o = const_cast<CWVisualObject&>(object);
    const std::int32_t range = o.GetAttackRange() & 0xFF;
    const std::int32_t attack = static_cast<std::int32_t>(o.GetAttack() & 0xFFFF);
    const std::int32_t defence = static_cast<std::int32_t>(o.GetDefence() & 0xFFFF);
    // Each division drops its fraction by itself. Range 10, attack 12, defence 4 and health 100
    // give 2 + 12 + 4 + 5 = 23, or 46 for a tower.
    std::int32_t value = range / 5 + attack + defence + object.maxHealth / 20;
    if (IsTowerKind(object.GetClassId()))
        value *= 2;
    return value;
}

void TAiStrength::Add(const CWVisualObject& object) {
    const int c = GetStrengthCategory(object);
    ++count[c];
    value[c] += static_cast<std::uint32_t>(GetCombatValue(object));
}

void TAiStrength::Remove(const CWVisualObject& object) {
    const int c = GetStrengthCategory(object);
    Lower(count[c], value[c], static_cast<std::uint32_t>(GetCombatValue(object)));
}

void TAiStrength::AddValue(const CWVisualObject& object, std::int32_t delta) {
    const int c = GetStrengthCategory(object);
    if (delta >= 0)
        value[c] += static_cast<std::uint32_t>(delta);
    else
        value[c] =
            value[c] > static_cast<std::uint32_t>(-delta) ? value[c] - static_cast<std::uint32_t>(-delta) : 0;
}

std::uint32_t TAiStrength::Count(std::uint32_t mask) const {
    std::uint32_t sum = 0;
    for (int c = 0; c < kAiStrengthCategories; ++c)
        if (mask & GetStrengthCategoryMask(c))
            sum += count[c];
    return sum;
}

std::uint32_t TAiStrength::Sum(std::uint32_t mask) const {
    std::uint32_t sum = 0;
    for (int c = 0; c < kAiStrengthCategories; ++c)
        if (mask & GetStrengthCategoryMask(c))
            sum += value[c];
    return sum;
}

void TAiStrength::Save(CSaveWriter& writer) const {
    std::uint8_t bytes[kAiStrengthBytes];
    for (int c = 0; c < kAiStrengthCategories; ++c) {
        // Six bytes per category, the count at 0 and the value at 2, so category 2 starts at byte
        // 12. Storing field by field keeps padding and host byte order out of the save.
        StoreLE16(bytes + c * 6, count[c]);
        StoreLE32(bytes + c * 6 + 2, value[c]);
    }
    writer.WriteSaveField(bytes, sizeof bytes);
}

bool TAiStrength::Load(CSaveReader& reader) {
    std::uint8_t bytes[kAiStrengthBytes];
    // On a failed read the record keeps its old contents.
    if (!reader.ReadSaveField(bytes, sizeof bytes))
        return false;
    for (int c = 0; c < kAiStrengthCategories; ++c) {
        count[c] = LoadLE16(bytes + c * 6);
        value[c] = LoadLE32(bytes + c * 6 + 2);
    }
    return true;
}
