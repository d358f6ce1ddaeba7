// What the game-data additions of the platform layer use of the units: the
// food source that a unit takes food from and the three food sources its
// definition names (the first two give milk, the third meat). The unit model
// defines these; tests link small fakes.
#pragma once

#include <cstdint>

class CWUnit;

// The unit's current food source value.
std::int32_t GetUnitFoodSource(const CWUnit* unit);
// The three food source values of the unit's definition record, in order.
void GetUnitDefFoodSources(const CWUnit* unit, std::int32_t sources[3]);
