// What the planners of a computer player share among themselves: the
// process-wide switches that are set only around one call, the drop kinds of
// the resources, distances between objects, and the program kinds and
// commands that the busy test reads.
#pragma once

#include "game/ai/PlayerAi.h"

#include <cstdint>

class CWVisualObject;

constexpr int kAiGold = 0;
constexpr int kAiStone = 1;
constexpr int kAiFood = 2;
constexpr int kAiWood = 3;
constexpr std::uint16_t kAiKindField = 63;
constexpr std::uint16_t kAiKindHouse = 66;
constexpr std::uint16_t kAiKindCrusader = 11;
constexpr std::uint16_t kAiKindJihadWarrior = 33;
constexpr std::uint16_t kAiKindCrusadeAnchor = 116;
// The farthest a gold or stone deposit is worked by.
constexpr std::int32_t kAiMineDiggers = 10;
// Food in stock beyond what anything the kingdom makes will eat for a long
// while: the fields keep no farmers and the peons go where they are wanted.
constexpr std::int32_t kAiFoodPlenty = 3000;
// The distance within which a drop building serves a deposit, and within
// which an enemy's building keeps the kingdom's diggers off a deposit that
// has no drop building of the kingdom near it.
constexpr std::int32_t kAiNearDepositBand = 16;
// A builder farther than this walks to the site first (far build).
constexpr std::int32_t kAiFarBuildDistance = 10;
// Cells of the wood scan per slice, and the pause between slices (ms).
constexpr std::uint32_t kAiWoodScanCells = 1000;
constexpr std::uint32_t kAiWoodScanPause = 500;
// Cells of a pending placement search per step.
constexpr std::uint32_t kAiPlacementSlice = 200;

// The build pass of the script rules runs: the busy test lifts its
// gathering conditions and the unit score reads it.
bool& AiBuildPassRunning();
// The peon that the next PlaceBuilding hands the building to (null: found
// by FindBuilder).
CWVisualObject*& AiForcedBuilder();
// The far builder that reports its arrival from inside its own step: it
// gets its next program posted, not set.
CWVisualObject*& AiArrivedBuilder();
// The next PlaceBuilding turns a far-build site whose cost is held already.
bool& AiCostPaid();

// The drop building kind of a resource.
std::uint16_t DropKindOf(int resource);
bool IsDropKindOf(std::uint16_t kind, int resource);

TAiRect AiObjectRect(const CWVisualObject* object);
// The larger of the distances between the centres of two rectangles.
std::int32_t CentreDistance(const TAiRect& a, const TAiRect& b);
// Whether two rectangles are joined by land.
bool AreConnectedByLand(const TAiRect& a, const TAiRect& b);
// The object a unit's program works on (its current command's target).
CWVisualObject* AiProgramTarget(CWVisualObject* unit);
// The cell a gatherer works at: its current command's target rectangle's
// top-left corner (a tree's cell for a woodcutter).
bool AiWorkCell(CWVisualObject* unit, std::int16_t& x, std::int16_t& y);
