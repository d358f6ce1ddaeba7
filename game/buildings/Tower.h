// CWTower: the one class of the five tower kinds (stone, wooden, second
// wooden, keep and fire tower). A tower is a building that, once finished,
// guards on its own: it looks for enemies within its attack range and shoots
// a missile at one per attack delay (arrows from the first three kinds,
// cannon balls from the keep, rocket arrows from the fire tower). The player
// can make it hold fire, fire once at a point of the ground, or attack only
// objects of one class; when an order ends, the tower guards again.
//
// The kind's set-up (missile picture, attack kind byte, attack delay) is
// taken from the current definition's class at Init and again after an
// upgrade changed the definition, so that a stone tower upgraded to a keep
// fires cannon balls.
//
// Save record, after the building's: the missile picture's name with its
// zero (a single zero without one), missilePeriod (u16) and holdFire (u32).
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>

struct TProgram;
struct tagDrawDef;

// The tower kinds.
constexpr std::uint16_t kKindTowerStone = 39;
constexpr std::uint16_t kKindTowerWood = 40;
constexpr std::uint16_t kKindTowerWood2 = 41;
constexpr std::uint16_t kKindTowerStone2 = 42;
constexpr std::uint16_t kKindTowerRocket = 43;

// The message that starts the guard program, 2000 ms after the tower is
// finished.
constexpr std::uint16_t kMsgTowerGuard = 16919;
constexpr std::uint32_t kTowerGuardDelayMs = 2000;
// The arrow's speed that every kind keeps in missilePeriod.
constexpr std::uint16_t kTowerMissilePeriod = 500;
// Cannon and rocket towers do not shoot at what stands within this many
// cells of their walls.
constexpr std::int16_t kTowerDeadZone = 2;

// Whether a kind is one of the five towers.
bool IsTowerKind(std::uint16_t kind);
// Makes a tower for a tower kind; null for another kind or when memory is
// short. The buildings' ConstructObject calls it.
CWVisualObject* ConstructTower(std::uint16_t kind);

class CWTower : public CWBuilding {
public:
    CWTower() = default;

    // The building's Init, then the kind's set-up.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Destroys the ground marker of a running "attack_ground", then the
    // building's Done.
    void Done() override;
    // 16919 starts the guard program unless an order runs; the program step (16384) of "Attack",
    // "Find enemy" and "attack_ground" shoots and ends the command with 1
    // (a missile was fired) or 2 (none); others go to the building.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The building's record, then the tower's. A record that is cut short or
    // names a missile picture that does not exist is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // While the tower holds fire, "Attack" and "Attack ground" programs are
    // freed instead of started.
    void SetProgram(TProgram* program, std::uint16_t priority) override;
    // The guard program for a finished tower that does not hold fire (so
    // that the tower guards again when an order ends); null otherwise.
    TProgram* GetDefaultProgram() override;
    // "menu_stop" while an upgrade or technology runs; for a finished tower
    // of the local player: "tower_stone3" (holding fire) or "tower_stone2"
    // for the keep and the fire tower, the definition's menu for the others.
    tagMenuDef* GetObjectMenuDef() override;
    // "attack_ground" first makes its ground marker and keeps its handle as
    // the command's target. Once the building lets "Attack", "Find enemy" or
    // "attack_ground" run, the tower waits its attack delay before the shot.
    std::int32_t ExecuteStep() override;
    // "attack_ground" destroys its marker; then the building's.
    std::uint32_t LeaveStep() override;
    // "HoldFire" toggles the hold and restarts the program (none while
    // holding, the guard program after); "attack_ground" and "attack_type"
    // clear the hold and start their programs; "Attack" clears the hold and
    // goes on as the building's; others as the building.
    void UsePower(tagOrderDef* order) override;
    // The building's; when it changed the definition the kind's set-up runs
    // again.
    void OnUpgradeDone() override;
    void OnBuilt() override;

    // ---- Not slots ----

    // The time between two shots: 3000 ms for the keep and the fire tower,
    // 1000 ms for the others.
    std::uint32_t GetAttackDelay() const;
    // Whether the tower may shoot at the object now: it stands, is neither
    // dying, held inside another nor cloaked, lies within the attack range
    // and, for the keep and the fire tower, outside the dead zone around the
    // walls.
    bool CanShootAt(const CWVisualObject& target) const;
    // Shoots the kind's missile at the object that the handle names; 1 when
    // a missile was fired, 0 when the tower may not shoot at it.
    std::uint32_t ShootAt(TObjectHandle target);
    // The nearest object within range that the tower may shoot at: an enemy
    // unit or building, of the attack filter's class when one is set; null
    // when there is none.
    CWVisualObject* FindEnemy();

    // ---- Fields, after the building's ----
    tagDrawDef* missileDraw = nullptr;
    std::uint16_t missilePeriod = kTowerMissilePeriod;
    std::uint32_t holdFire = 0;

private:
    // The missile picture and the attack kind byte of the current class.
    void SetUpKind();
    std::uint32_t StepAttack(TCmdThread* thread);
    bool IsCannonOrRocket() const;
};
