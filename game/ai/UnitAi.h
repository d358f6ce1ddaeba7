// The unit-level AI: how every fighting unit, of people and of computer
// players alike, reacts on its own to enemies near it, and what a computer
// player's unit does when it has nothing to do.
//
// - The alarm around an attacked object wakes the armed objects of the
//   kingdoms that share units with it (at most once per 100 ms of game time
//   per object).
// - A unit takes up a target only when its current work allows it; engaging
//   keeps, for a person's unit, the program it was running so that it goes
//   on with it afterwards.
// - Targets are ranked by priority tables (attacker kind and whether it has
//   a computer player), then by the peons worth hunting, range, the combat
//   balance, the mode and health of the two, and distance.
// - Computer players' units flee, choose their spells, and go about idle
//   work (holders, soldiers, priests, peons and fishing boats).
//
// Everything here is lock-step: game time, the game random generator and
// handles only.
#pragma once

#include <cstdint>

class CWVisualObject;
struct TPathRequest;
class PlayerAi;
struct TProgram;

constexpr std::uint32_t kAlarmThrottleMs = 100;
constexpr std::int32_t kAlarmRadiusComputer = 6;
constexpr std::int32_t kAlarmRadiusPerson = 3;
// The priority of a target of the unit's preferred class.
constexpr std::int32_t kPreferredTargetPriority = 9000;
// The priority with which a unit fights a target it took up.
constexpr std::uint16_t kEngagePriority = 3000;
constexpr std::uint16_t kFlightPriority = 1000;

// The counters of the alarm, for the AI statistics.
struct TUnitAiStats {
    std::uint32_t alarms = 0;
    std::uint32_t skippedAlarms = 0;
    // The wall time spent in the unit-level AI through the units' calls
    // (microseconds; for the statistics only, never read by the game).
    std::uint64_t micros = 0;
};

// Adds the wall time from its making to its end to the unit-level AI's
// time; calls inside another timed call are counted once.
class CUnitAiClock {
public:
    CUnitAiClock();
    ~CUnitAiClock();
    CUnitAiClock(const CUnitAiClock&) = delete;
    CUnitAiClock& operator=(const CUnitAiClock&) = delete;

private:
    std::uint64_t m_start = 0;
    bool m_outer = false;
};
TUnitAiStats& UnitAiStats();
// A new game or a loaded one: the counters start again.
void ResetUnitAiState();
// The game time of the object's last alarm (0 = never); kept by kingdom
// objects only (other objects are never throttled).
std::uint32_t GetLastAlarmTime(const CWVisualObject& object);

// Whether the object is under its kingdom's computer player: not flagged
// away from it, and the kingdom has one.
bool HasUnitAi(const CWVisualObject& object);

// The alarm around `object` that `intruder` caused: 1 when the last step
// answered yes.
std::uint32_t ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder);
// 1 when `unit` now attacks `target` (through EngageTarget), else 0.
std::uint32_t ConsiderTarget(CWVisualObject& unit, CWVisualObject& target);
// Makes `unit` attack `target` at priority 3000: false when its kingdom may
// not command it or it has no attack program for the target.
bool EngageTarget(CWVisualObject& unit, CWVisualObject& target);

// The priority of `target` for `unit` (0: never a target).
std::int32_t TargetPriority(CWVisualObject& unit, CWVisualObject& target);
// 1 when `candidate` is to replace `best` (null: none yet) as the target
// of `unit`.
int PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, CWVisualObject& unit);
// The attacker's attack value weighed by the class bonus against the target.
std::int32_t CombatBalance(CWVisualObject& attacker, CWVisualObject& target);
// The best target around a computer player's unit, or null; the unit and
// the choice are folded into the player's checksum.
CWVisualObject* FindTargetForUnit(PlayerAi& ai, CWVisualObject& unit);

// Sends the unit away from (x, y): 1 when it got its "Runaway" program, 0
// when its kingdom may not command it.
std::uint32_t SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y, std::uint32_t distance,
                                 std::uint32_t ms);

// Marks the hostile wall and gate pieces that stand in the way of a path
// that `unit` of a computer player was given (`request` after the search;
// `found`: the request holds that path): when the path does not reach the
// goal, or makes a long detour round a wall, and a path through the wall
// would be much shorter, the enemy pieces around the first wall cell of that
// path are marked, which makes them targets of their own. 1 when the path
// reaches the goal in fewer than 8 steps (nothing to look at), else 0.
std::uint32_t MarkBlockingWalls(CWVisualObject& unit, const TPathRequest& request, bool found);
// Whether a wall or gate piece carries the mark.
bool IsMarkedBlockingWall(const CWVisualObject& piece);

// The idle step of a computer player's unit: 1 when it was given something
// to do.
std::uint32_t RunUnitSubAi(PlayerAi& ai, CWVisualObject& unit);

// ---- Spells of casters ----
// The spell program of a caster against `target`, or null.
TProgram* ChooseSpell(CWVisualObject& caster, CWVisualObject& target);
// Whether a target deserves a spell of the caster.
bool IsWorthASpell(CWVisualObject& caster, CWVisualObject& target);
// Whether the caster can cast the spell now (a ready magic book of the spell
// counts; it is handed back in `item` when given).
bool CanCastSpell(CWVisualObject& caster, int spell, CWVisualObject** item = nullptr);
// The filters of DangerAround.
enum class EDangerFilter { Movement, Freeze };
// Whether the objects in the square of `radius` around (x, y) are worth an
// area spell of the caster.
bool DangerAround(CWVisualObject& caster, std::int16_t x, std::int16_t y, std::int32_t radius,
                  EDangerFilter filter);
// Whether the area spells weigh only hostile against friendly strength
// (on), or demand twice as much and a value of 20 (off, the default).
bool& AiCastingSwitch();
