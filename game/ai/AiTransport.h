// Carrying units over water: whether a unit sent to a place needs a ship,
// which ship takes it, and the boarding itself.
#pragma once

#include <cstdint>

class CWVisualObject;

// 0 when no crossing is needed (or none can be made under these rules), 1
// when a crossing was started, 2 when one is needed and no ship was found.
// `region` 0 takes the region of the destination cell; `mode` goes to the
// unit's "use transport" program (non-zero: walk on to the destination).
int ArrangeTransport(CWVisualObject* unit, std::int16_t x, std::int16_t y, std::uint8_t region,
                     std::uint32_t mode);
// The nearest usable ship of the unit's own kingdom on a water that touches
// both the unit's and the destination's land, or null.
CWVisualObject* FindShipForUnit(CWVisualObject* unit, std::int16_t x, std::int16_t y);
// Gives the unit its "use transport" program and the ship its transport
// program with the unit among the passengers. A unit that was given an
// approach program takes its group to the ship's program. False when either
// is gone.
bool BoardShip(CWVisualObject* unit, CWVisualObject* ship, std::int16_t x, std::int16_t y,
               std::uint32_t mode);
// The water region of a ship or harbour: its cell's when that is water,
// else the nearest water region around it (0 none).
std::uint8_t WaterRegionOf(const CWVisualObject* object);
// The land region of an object (the nearest around it when its cell has
// none; 0 none).
std::uint8_t LandRegionOf(const CWVisualObject* object);
// Whether an object is a transport ship.
bool IsTransportShipKind(std::uint16_t kind);
