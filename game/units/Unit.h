// CWUnit: the base of every unit class (foot soldiers, riders, mages and
// priests, spies, war machines, flying units, gatherers, boats, animals). It
// adds to the kingdom object what a moving, fighting unit needs:
//   - the path it walks (a chain of move records from the "UNIT MOVES"
//     pool), its waiting point and the map block it heads for,
//   - its group (formation), the program it returns to after idling,
//   - the target and attacker bookkeeping,
//   - the disguise record of a spy and two texts of its own,
//   - its message handler: the steps of the program commands that it carries
//     out itself (dying, idling, walking, entering and leaving a holder, the
//     resource test, upgrading, the path depth, the training test), the
//     animation message and the disguise tick,
//   - its part of the synchronisation checksum and of the save.
//
// Operations that the root already has a slot for are overridden under the
// root's names: the table of the unit names some of them differently
// (GetOwnerName is the unit's title, MakeNamed makes it elite, GetImageRect is
// its screen rectangle, StartSpellEffect and EndSpellEffect add and remove
// its part of a spell, CanInterruptStep stops the walk at the next cell,
// LeaveStep ends the current command, CanTakeOrders tells that no upgrade
// runs, GiveOrder starts a player's program, GetObjectMenuDef is its menu,
// SetDrawDef sets its animation, GetSyncChecksum is its sync value). Its
// own operations follow MakeAttackProgram, from FindUnitPath on.
//
// Orders, experience, spells and the information panel live in
// UnitOrders.cpp; the attack, capture, spell and idle steps, the strike, the
// target search and the default action in UnitCombat.cpp.
#pragma once

#include "game/objects/world/ObjectHash.h"
#include "game/units/KingdomObject.h"

#include <cstdint>

class CWUnit;
class CWUnitGroup;
struct TMapBlock;
struct TPathNode;
struct TPathRequest;
struct TUnitMove;

using TPathCostFunc = int (*)(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);

// The most characters of a disguise name or title, its NUL included.
constexpr std::size_t kDisguiseTextSize = 64;

// The disguise of a spy: the kingdom it poses as and the name and title it
// shows to that kingdom's allies. Copied whole when a unit takes a disguise;
// the unit owns its copy.
struct TUnitDisguise {
    std::uint32_t header = 0;           // carried, saved and copied only
    std::uint8_t kingdom = 0;           // the kingdom the spy poses as
    std::uint16_t level = 0;            // disguise level
    std::uint16_t points = 0;           // points toward the next level
    std::uint16_t value = 0;            // raised by 1 per disguise tick, at most 100
    char name[kDisguiseTextSize] = {};  // empty: the disguise kingdom's own name
    char title[kDisguiseTextSize] = {}; // empty: the unit's own title
    ObjList* hidden = nullptr;          // what the unit carried when it took the disguise
};

// Per-kingdom values that the technologies and the kingdom's race set and
// the unit reads. All 0 at a game's start.
struct TUnitKingdomRules {
    std::uint16_t maxDisguiseLevel = 0;       // AddDisguisePoints stops here
    std::uint16_t disguisePointsPerLevel = 0; // 0: the level never rises
    std::uint16_t attackBonusPercent = 0;     // added to the damage the kingdom's units deal
};
// The rules of a kingdom 0-11 (kingdom 0's for any other number).
TUnitKingdomRules& GetUnitKingdomRules(std::uint8_t kingdom);
// Every kingdom back to 0, automatic attacks on, the pick-up option off.
void ResetUnitRules();
// Whether aggressive units attack on their own (on by default).
void SetUnitAutoAttacks(bool on);
bool GetUnitAutoAttacks();
// Whether aggressive units of computer players pick up the items they walk
// over (off by default).
void SetUnitItemPickUp(bool on);
bool GetUnitItemPickUp();

// Puts a holder's passengers ashore: each on the first free land cell, ring
// by ring around (x, y) (within 4 cells) or, with x or y negative, around
// the holder (within 8), on the land region `region` when it is not 0 and
// has such a cell. A passenger that finds no cell stays aboard. The number
// put ashore.
std::uint32_t UnloadPassengers(CWVisualObject& holder, std::int16_t x, std::int16_t y, std::uint8_t region);

// The unit that an object is, null for an object of no unit class. (Objects
// of other classes may carry the unit flag.)
CWUnit* AsUnit(CWVisualObject* object);
const CWUnit* AsUnit(const CWVisualObject* object);

// The unit's default action at a pixel point decided from the game state
// alone, the same on every machine: the local view's pointing modes count as
// off and objects are picked as the unit's own kingdom sees the map. What a
// building's new unit does at a rally point of the default-action kind.
// False when the object is no unit or has no action there.
bool GetGameStateDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint, std::uint16_t& action,
                               TObjectHandle& target);

// Message ids of the unit.
constexpr std::uint16_t kMsgUnitAnimation = 8211;
constexpr std::uint16_t kMsgDisguiseTick = 16405;

// The thread states of a Move command.
constexpr std::uint16_t kMoveStateStart = 0;
constexpr std::uint16_t kMoveStateWalking = 1;
constexpr std::uint16_t kMoveStateBlocked = 2;
// Thread states in which no command step runs.
constexpr std::uint16_t kThreadStatePending = 65532;
constexpr std::uint16_t kThreadStateNoManna = 65533;

// A blocked unit looks again after this long, and re-plans after this many
// looks.
constexpr std::uint32_t kMoveWaitMs = 250;
constexpr std::uint32_t kMoveTries = 10;
// An idle step comes every this many ms.
constexpr std::uint32_t kIdleStepMs = 1500;

// The state of the running command in the program's working area (bytes the
// program interpreter leaves to the unit): the counter of an upgrade or a
// spell's charge, an upgrade's total, the time of one upgrade step and the
// upgrade's cost in gold, stone, food and wood. The command start check of
// the orders code fills them; a counter of all bits set marks an upgrade
// whose cost went back already.
struct TUnitCommandState {
    static std::uint32_t Counter(const TProgram& program);
    static void SetCounter(TProgram& program, std::uint32_t value);
    static std::uint32_t Total(const TProgram& program);
    static void SetTotal(TProgram& program, std::uint32_t value);
    static std::uint32_t StepTime(const TProgram& program);
    static void SetStepTime(TProgram& program, std::uint32_t value);
    static std::uint16_t Cost(const TProgram& program, int resource);
    static void SetCost(TProgram& program, int resource, std::uint16_t value);
};
constexpr std::uint32_t kCommandCountSpent = 0xFFFFFFFF;

class CWUnit : public CWKingdomObject {
public:
    ~CWUnit() override;

    // ---- Operations of the root and the kingdom object, in slot order ----

    // The root's Init (failure answers 1); create flag 0x1000 sets flag
    // 0x40000000. Unless the unit is placed for display (0x200000): it
    // enters its kingdom, the AI manager hears of it, it takes its default
    // program and its facing from the record's direction byte.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Unless the object failed or is placed for display: the disguise goes,
    // the path is freed, the unit leaves its kingdom (the defeat check runs
    // when that had no unit left) and its sounds stop. Then it leaves its
    // group, frees its idle interlude and its texts, and the root's Done.
    void Done() override;
    // The program step (16384), the animation (8211), the disguise tick
    // (16405); other ids go to the root.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // Event 274: a Create Object command for the unit's class at its cell
    // when it could stand there; others go to the root.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The information panel (10002, the record of ObjectQueries.h), the
    // mounted test (10013) and the minimap dot (10020); others go to the
    // kingdom object.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The kingdom object's record, then the unit's (see UnitSave.cpp). A
    // record that is cut short, names what it may not, or holds texts too
    // long for their fields is refused, and nothing of the unit's part is
    // kept.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void ScheduleAnimation() override;
    std::uint32_t IsAnimating() override;
    void ShowLastFrame() override;
    // The root's cell change; the disguise's hidden objects move along.
    void SetTilePosition(std::int16_t x, std::int16_t y, std::uint32_t mode) override;
    // The root's sight, the cell bits of the footprint and its entries in the
    // object hash; an aggressive unit of a computer player picks up what lies
    // around it while that option is on.
    void Occupy() override;
    void Vacate() override;
    // The root's block change; the AI manager hears of a new block.
    void UpdateMapBlock() override;
    // A dying unit shows the last frame of its death.
    void Show() override;
    // The four cell operations over the whole footprint; CanStandAt also
    // keeps the footprint inside the map.
    void SetCellBlocked(TShortPoint cell, bool on) override;
    bool CanStandAt(TShortPoint cell) override;
    void SetCellReserved(TShortPoint cell, bool on) override;
    bool IsCellReserved(TShortPoint cell) override;
    // Larger than one cell: its paths test the whole footprint.
    bool IsLarge() const { return width > 1 || length > 1; }
    // The kingdom the unit poses as while disguised, 0 without a disguise:
    // the kingdom that the root's relations count as the spy's own.
    std::uint8_t GetSpyMasterKingdom() override;
    std::uint8_t GetDisguiseKingdom() { return GetSpyMasterKingdom(); }
    // 1 for a ground unit that is living, no animal and not disguised: the
    // only kind of unit whose looks a spy may take.
    std::uint32_t CanBeImpersonated() override;
    std::uint32_t IsPlainGroundUnit() { return CanBeImpersonated(); }
    // "menu_stop" while an upgrade runs, else the class's menu; none when
    // the local player may not command the unit.
    tagMenuDef* GetObjectMenuDef() override;
    // A null animation is the definition's walk animation.
    void SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) override;
    void ChangeObjectDef(TObjectDef* definition) override;
    tagMenuDef* GetOwnMenu() override;
    // A sub-menu named "<name>" becomes the unit's own version of it when
    // that menu exists: "<class menu>_<name>" (a caster's spells), else
    // "<civilisation>_<name>" (the worker's buildings of its civilisation).
    void ReactToSubMenu(std::uintptr_t subMenuName) override;
    const char* GetCustomText1() override;
    const char* GetCustomText2() override;
    // Frees the old copies and keeps copies of the new texts (null clears).
    void SetCustomTexts(const char* text1, const char* text2) override;
    // The unit's title: the disguise's to the disguise kingdom's allies.
    const char* GetOwnerName() override;
    const char* GetDisplayName() override;
    void SetOwnerName(const char* text) override;
    void SetDisplayName(const char* text) override;
    // Makes the unit elite.
    void MakeNamed() override;
    void GetRect(TShortRect& rect) override;
    void GetImageRect(TShortRect& rect) override;
    // The unit's part of a spell effect, then the root's.
    void StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) override;
    void EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t parameter) override;
    // Ignored while turned to stone; clears the path depth and leaves the
    // group first.
    void SetProgram(TProgram* program, std::uint16_t priority) override;
    // BeginProgramCommand: runs when the program enters a new command,
    // after the root's own preparation of Delay, While loop, change program
    // priority and Set type of objects to attack. Answers 0 to run the
    // command's step soon, 1 or 2 to end it at once with that result, or a
    // wait in ms.
    std::int32_t ExecuteStep() override;
    // StopAtNextCell: a walk stops at the next cell (0, or 1 without a
    // path); a spell short of manna is marked.
    std::uint16_t CanInterruptStep() override;
    // EndCommand: the clean-up when the current command ends.
    std::uint32_t LeaveStep() override;
    TProgram* GetDefaultProgram() override;
    void EndProgram() override;
    // IsNotUpgrading.
    std::uint32_t CanTakeOrders() override;
    // Carries out an order handed over by the command executor (see
    // UnitOrders.cpp for the orders and the programs they start).
    void UsePower(tagOrderDef* order) override;
    // StartProgramFor: a player's program at priority 4000.
    void GiveOrder(std::uint32_t pixelPoint, TObjectHandle target, std::uint16_t programKind) override;
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    std::uint32_t GetAttack() override;
    std::uint32_t GetDefence() override;
    std::uint32_t GetAttackDuration() override;
    // Adds experience through the root's levels; a rising level adds the
    // kingdom's per-level health, level 12 makes the unit elite, and with
    // `share` an elite's aura and the kingdom's shared counter pass some on.
    void AddExperience(std::uint32_t amount, std::uint32_t share) override;
    std::uint32_t ChangeKingdom(std::uint8_t kingdom) override;
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;
    void DumpDebugInfo() override;
    // GetSyncValue: the root's sum plus the unit's fields.
    std::uint32_t GetSyncChecksum() override;

    // ---- Its own operations ----

    // A path from the unit's cell to the rectangle (within `depth` cells of
    // it) into `outMoves` (freed first); 1 with the chain, 0 without.
    virtual std::uint32_t FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                       std::uint16_t& outDepth, std::uint32_t flags);
    // The block the move heads for, passed on to the units inside.
    virtual void SetDestSlot(TMapBlock* slot);
    virtual std::uint32_t AnimationTimeForAction();
    virtual void UnitReserved();
    virtual void PlayAttackAnimation();
    virtual std::uint32_t IsSpellCharging();
    // The combat code's target search; none in the base.
    virtual CWVisualObject* FindTarget();
    virtual std::uint16_t GetDisguiseValue();
    virtual void SetDisguiseValue(std::uint16_t value);
    virtual void Disguise(const TUnitDisguise& record);
    virtual void Undisguise();
    virtual void AddDisguisePoints(std::uint16_t points);
    virtual void SetDisguiseLevel(std::uint16_t level);
    // The combat code's strike; nothing in the base.
    virtual void StrikeTarget(CWVisualObject* target);
    // What the unit carries: none in the base (type 255, amount 0, answer 0).
    virtual std::uint32_t GetCarriedResource(std::uint8_t& type, std::uint16_t& amount);
    virtual void DropCarriedResource(const char* name);
    // Takes a load of a resource (0 gold, 1 stone, 2 food, 3 wood, 4 milk,
    // 5 meat) as the unit's own carried load, shown when `show` is set:
    // non-zero when taken. Units that carry nothing take nothing (0).
    virtual std::uint32_t SetCarriedResource(std::uint8_t type, std::uint16_t amount, std::uint32_t show);
    virtual std::uint32_t ApplyUpgrade();
    // 2 when the command is to be given up, else 0.
    virtual std::uint32_t CheckCommandAbort();
    virtual void RestoreHidden();
    virtual void HideCarried();
    // One cell of the walk: 0 stepped, 1 or 2 the command's result, more a
    // delay.
    virtual std::uint32_t MoveStep();
    // The next cell of the walk, null when arrived or without a path.
    virtual TUnitMove* NextMove();
    // The Move command's step: a result 1-4, or 0 with `delay` set.
    virtual std::uint16_t MoveCommandStep(std::uint32_t& delay);
    // The combat code's steps: they end the command (result 2) in the base.
    virtual std::uint16_t AttackStep(std::uint32_t& delay);
    virtual std::uint16_t CaptureStep(std::uint32_t& delay);
    virtual std::uint16_t SpellStep(std::uint32_t& delay);
    virtual std::uint16_t IdleStep(std::uint32_t& delay);
    // The program after an idle interlude, an attack of the aggressive, or
    // the idle program.
    virtual TProgram* MakeDefaultProgram(std::uint32_t delay);
    // 1 unless the command id is 9.
    virtual std::uint32_t IsMoveCommand(std::uint16_t id);
    virtual void ClearTarget();
    virtual void OnIdleScan();
    virtual void CopyStateFrom(const CWUnit& other);
    virtual void LearnSpell(int spell);
    virtual std::uint32_t HasLearnedSpell(int spell);
    // The action offered when the player points at a pixel of the map with
    // the unit selected: a program kind in `action` and the object it aims
    // at in `target` (0 for none). Always answers 1.
    virtual std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                           TObjectHandle& target);
    // What the default actions read of the player's pointing: whether the
    // view's pointing mode is on, and the object picked at a pixel point. While
    // GetGameStateDefaultAction runs the modes are off and the pick is the
    // unit's own kingdom's.
    bool IsActionModeOn(int mode) const;
    CWVisualObject* PickActionObject(TShortPoint pixel, ObjectFilterFn filter, std::uintptr_t param) const;
    // A list of units wants to board: a ship or a flyer that carries units
    // goes to fetch the first of them. Nothing in the base.
    virtual void OnBoardingRequest(const TObjectHandle* handles, std::uint16_t count);

    // ---- Not operations ----

    // Whether the unit's footprint lies within `rect` grown by `depth`.
    bool HasReachedTarget(const TShortRect& rect, std::uint16_t depth) const;
    // The block of a cell clamped into the map.
    static TMapBlock* BlockOfCell(std::int32_t x, std::int32_t y);
    // How many records the path holds.
    std::uint32_t CountMoves() const;
    // FindUnitPath (with the unit's own step-cost rule) from `start` in
    // place of the unit's cell: the shared way of a group.
    std::uint32_t FindUnitPathFrom(TShortPoint start, const TShortRect& goal, std::uint16_t depth,
                                   TUnitMove*& outMoves);
    // The facing (0-7) of the unit's picture.
    std::uint8_t GetFacing() const;
    void SetFacing(std::uint8_t facing);

    // ---- Fields, after the kingdom object's ----
    TUnitMove* moves = nullptr;            // the path, next cell first
    std::uint16_t lastProgramKind = 0;     // of the program ended last
    std::uint16_t lastProgramPriority = 0; // of the program ended last
    std::uint32_t idleTime = 0;            // ms spent idling
    CWUnitGroup* group = nullptr;          // the formation, null when none
    std::int16_t waitX = -1;               // the waiting point, -1 each when none
    std::int16_t waitY = -1;
    std::uint16_t animCounter = 0; // steps of the animation
    std::uint16_t extraWord = 0;   // saved and loaded only
    TProgram* preIdleProgram = nullptr;
    TUnitDisguise* disguise = nullptr;
    std::uint16_t pathDepth = 0;
    std::uint32_t lastActionTime = 0;
    tagMenuDef* menu = nullptr;
    std::uint32_t attackerCount = 0; // units whose target this unit is
    TObjectHandle target = 0;        // the unit attacked, 0 none
    char* customText1 = nullptr;
    char* customText2 = nullptr;
    TMapBlock* destSlot = nullptr; // the block the move heads for

protected:
    CWUnit();

    // FindUnitPath with the step-cost rule `cost` in place of the one of the
    // unit's movement layer.
    std::uint32_t FindPathWith(TPathCostFunc cost, const TShortRect& goal, std::uint16_t depth,
                               TUnitMove*& outMoves, std::uint16_t& outDepth, std::uint32_t flags);

private:
    // The step of the current command on message 16384: a result 1-4, or 0
    // with `delay` set.
    std::uint16_t RunCommandStep(TCmdThread& thread, std::uint32_t& delay);
    // The holder, passenger, group and search steps (UnitTransport.cpp).
    std::uint16_t UnloadCommandStep();
    std::uint16_t NearTargetStep();
    std::uint16_t PickPassengerStep();
    std::uint16_t WaitPassengerStep();
    std::uint16_t CheckTransporterStep();
    std::uint16_t CheckApproachStep();
    std::uint16_t WaitOthersStep();
    std::uint16_t FindNearestUnitStep();
    std::uint16_t FindResourceItemStep();
    std::uint32_t AnimationStep();
    void OnKingdomChanged();
    // The fog-of-war test of CanStandAt and CanPlaceAt.
    bool IsCellSeenByKingdom(std::int16_t x, std::int16_t y) const;
    // The root's cell test over the footprint at (x, y).
    bool FootprintPasses(std::int16_t x, std::int16_t y);
    void ForFootprint(TShortPoint cell, void (*fn)(CWUnit& unit, TShortPoint cell, bool on), bool on);
    // The walk's goal: the command's rectangle clamped into the map.
    TShortRect MoveGoal() const;
    // How near the walk must come to count as arrived: the command's depth,
    // and at least one cell when the command walks to a target object (the
    // object's own cells are taken by it, so a unit next to it has arrived).
    std::uint16_t MoveArrivalDepth() const;
    // Drops the leading records of the path that name the unit's own cell.
    void DropMovesAtOwnCell();
    // Searches a new path to the Move command's goal; false without one.
    bool Repath();
    // A ferry's meeting place with a passenger it cannot come near (see
    // PickPassengerStep).
    bool FindMeetingPlace(const CWVisualObject& passenger, std::int16_t& outX, std::int16_t& outY);
    // A walker that stands on a bridge's lane (a lane one cell wide) walks
    // off it to the nearest cell beyond one of its ends: a unit standing
    // there closes the crossing to every other walker. False when the unit
    // is not on a bridge or no end is found.
    bool WalkOffBridge();
    // The occupier of the footprint cells at (x, y), null when none.
    CWVisualObject* FindOccupier(std::int16_t x, std::int16_t y);
    // A computer player's idle unit on the cell at (x, y) steps aside.
    void AskToGiveWay(std::int16_t x, std::int16_t y);
    std::uint32_t WalkStepTime();
    bool LoadUnitFields(CSaveReader& reader);
    // Commands prepared by ExecuteStep.
    std::int32_t BeginDie();
    std::int32_t BeginIdle();
    std::int32_t BeginSpell();
    // The spell of the current spell step (its own parameter).
    int SpellOfStep() const;
    std::int32_t BeginImpersonate();
    std::int32_t BeginUpgrade();
    // The Guard order over its target entries (the counter in the first
    // entry is raised).
    void Guard(std::uint32_t* entries, std::uint32_t count);
    // Casts the cloak on the unit itself: 1 when cast.
    std::uint32_t CastCloakOnSelf();
    // The end of a spell command: what a prepared cast that never happened
    // spent goes back.
    void EndSpellCommand();
    // The attack step's hand-over to a computer player's choice; true when
    // the command is to end with 2.
    bool ComputerPlayerRetargets(CWVisualObject* current);
    // Set once the dying unit has left its cells, so that Done does not
    // leave them a second time (not saved: a loaded dying unit that is no
    // longer registered at its cell has left them, see Vacate).
    bool m_leftCells = false;
    // The start of the path search while FindUnitPathFrom runs.
    bool m_hasPathStart = false;
    TShortPoint m_pathStart{};
};

// A unit of a computer player: one that the AI manager plays.
bool IsComputerPlayerUnit(const CWVisualObject& unit);
// The length of an animation: its timing record's total, else frames x
// 1000 / frames per second, else 100 ms.
std::uint32_t GetAnimationLength(const tagDrawDef* drawDef);
