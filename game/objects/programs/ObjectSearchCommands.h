// The root's program commands that search the map: "FindObject" (70) looks
// for the nearest unit or building of a class around the object, and the
// Rescue command (126) looks for a rescuer next to the object.
#pragma once

#include <cstdint>

class CWVisualObject;

// The Rescue command looks again after this many milliseconds.
constexpr std::uint32_t kRescueRetry = 1000;

// Searches within the radius that the input command names (low half of its
// `b`) for the nearest finished unit or building of its class (low half of
// its `a`, 0 any) and stores the handle in the low half of the output
// command's `b`. False when none is found.
bool FindObjectForCommand(CWVisualObject& object);
// Looks in the ring of cells around the object for a unit of a player's
// kingdom that may rescue (kingdom 1-8 with "Can Rescue", flags 0x10 and
// 0x10000); when one is found the object changes to its kingdom. False when
// none is found.
bool TryRescue(CWVisualObject& object);
