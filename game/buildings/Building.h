// CWBuilding: the common base of every building of the game (production
// buildings, towers, walls and gates, harbour, market, tavern, houses,
// deposits, dummies and ruins). It derives from the kingdom object and owns
// the whole life of a building on the map:
//   - the placement test and the footprint's cells (block bits, position
//     hash, land analysis),
//   - construction: a construction picture whose frame follows the work
//     done, health growing with it, and the finished building's picture,
//     population capacity and aura,
//   - the production queue (units, upgrades and technologies bought in the
//     building) as its "Create" program, one command per item, stepped every
//     666 ms, waiting for population room, refunding what is stopped,
//   - the rally point with its flag,
//   - the resistance that approaches its target by steps of 10 every 2000 ms,
//     with the aura bonuses of the buildings around,
//   - fire effects by health, the fire sound,
//   - the substitute picture left in the fog of war,
//   - debris on destruction and the refund of unfinished work,
//   - the information panel, the order menus, and the save record.
//
// Operations the root already has a slot for are overridden under the root's
// names: ApplyAreaEffect is the building's SpreadAura, ResetAreaEffect its
// ResetResistanceTarget, HasAreaEffect whether its definition gives an aura,
// ReduceCapturePoints its ReduceResistance, ExecuteStep its BeginCommand,
// LeaveStep its FinishCommand, GetObjectMenuDef its GetMenu. Its own
// operations follow the kingdom object's MakeAttackProgram (slot 172), from
// LeaveDebris (173) to OnTechnologyDone (181).
#pragma once

#include "game/units/KingdomObject.h"

#include <cstdint>
#include <functional>

class CDefImage;
struct TObjectDef;
struct tagDrawDef;
struct tagOrderDef;

// Kinds the building base makes and uses.
constexpr std::uint16_t kKindEvilCastle = 73;
constexpr std::uint16_t kKindDebris = 87;
constexpr std::uint16_t kKindFakeBuilding = 117;

// Message ids of the building.
constexpr std::uint16_t kMsgOverlayFrame = 8192;
constexpr std::uint16_t kMsgFireSound = 8723;
constexpr std::uint16_t kMsgResistanceStep = 16402;

// A production step comes every 666 ms; an item that waits for population
// room looks again every 2000 ms.
constexpr std::uint32_t kProductionStepMs = 666;
constexpr std::uint32_t kPopulationRetryMs = 2000;
constexpr std::uint32_t kResistanceStepMs = 2000;
constexpr std::int32_t kResistanceStep = 10;
// A "Create" order is refused once its menu entry counts this many items.
constexpr std::uint32_t kMaxQueuedPerEntry = 249;
// The most commands a "Create" program grows to.
constexpr std::uint16_t kMaxQueueCommands = 9999;
constexpr int kBuildingEffectSlots = 8;
constexpr int kFireEffectSlots = 3;
// The longest picture name a save record may hold, its zero included.
constexpr std::size_t kBuildingPictureNameSize = 64;

// What the building tells the computer players (besides the change of
// kingdom, kAiEventKingdomChanged).
constexpr std::uint32_t kAiEventBuildingPlaced = 2;
constexpr std::uint32_t kAiEventBuildingFinished = 3;
constexpr std::uint32_t kAiEventBuildingDestroyed = 4;
constexpr std::uint32_t kAiEventBuildingRemoved = 5;
constexpr std::uint32_t kAiEventTechnologyResearched = 6;

// Events of OnEvent.
constexpr std::uint32_t kEventPlaceAtPixel = 257;
constexpr std::uint32_t kEventPlacementConfirmed = 274;

// Rally kinds: what a new unit does with the rally point.
enum ERallyKind : std::uint32_t {
    kRallyMove = 0,          // a "Move" program to the rally tile
    kRallyDefaultAction = 1, // the "Default Action" command at the rally point
    kRallyMoveAdvance = 2,   // a "Move" program in move mode 2
};

class CWBuilding;
// The building that an object is, null for an object of no building class.
CWBuilding* AsBuilding(CWVisualObject* object);
const CWBuilding* AsBuilding(const CWVisualObject* object);

// The share of a building's cost that goes back when it is removed
// unfinished: the whole cost when no point was built, else half of the
// unfinished share, cost * f / 1000 with f = (needed - done) * 1000 /
// (2 * needed) kept to 16 bits. Nothing when done >= needed; a needed of 0
// counts as finished.
void ComputeBuildingRefund(const std::int32_t cost[4], std::uint32_t done, std::uint32_t needed,
                           std::uint32_t refund[4]);
// The fire level of a health share: 0 at 51 % or more, 1 from 36 %, 2 from
// 16 %, 3 at 15 % or less. A maximum of 0 counts as full health.
std::uint16_t GetFireLevel(std::uint16_t health, std::uint16_t maxHealth);

class CWBuilding : public CWKingdomObject {
public:
    // Flags 0x8028, health 1, footprint 0 x 0, no rally point.
    CWBuilding();
    ~CWBuilding() override;

    // ---- Operations of the root and the kingdom object, in slot order ----

    // The race part's picture and footprint, the root's Init, the build
    // total. Unless placed for display: the overlay, the kingdom, the
    // definition's unfinished count, the AI, the construction picture, the
    // resistance tick. 1 without a picture.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // 16384 production step, 16402 resistance step, 8192 overlay frame, 8723
    // fire sound; others go to the root.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 257 moves the placement ghost to a pixel point, 274 issues the "Create
    // Object" command where the ghost fits.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // 10002 information panel, 10003 queued count of an order, 10009 1,
    // 10010 IsBuilt, 10020 minimap dot, 10026 0.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // A selection of a local player's building with a rally point shows the
    // rally flag; clearing the selection takes it away.
    void SetFlags(std::uint32_t mask) override;
    void ClearFlags(std::uint32_t mask) override;
    // The kingdom object's record, then the building's (see
    // BuildingSave.cpp). A record that is cut short or names what it may not
    // is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The root's drawing, then the overlay by the hot-spot difference.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // Block bits, position hash and land analysis over the footprint, and
    // the root's sight.
    void Occupy() override;
    void Vacate() override;
    // The fog memory: a building that comes into view again after it was
    // seen, and whose fake is gone, leaves a new fake for the fog.
    void SetFogged(bool on) override;
    tagDrawDef* GetCurrentDrawDef() const override;
    // GetMenu.
    tagMenuDef* GetObjectMenuDef() override;
    void ChangeObjectDef(TObjectDef* definition) override;
    // The costs of an order's item: the race part's four costs and manna.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // BeginCommand.
    std::int32_t ExecuteStep() override;
    // FinishCommand.
    std::uint32_t LeaveStep() override;
    void UsePower(tagOrderDef* order) override;
    // The centre cell of the footprint.
    void GetPosition(std::int16_t& x, std::int16_t& y) const override;
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    void DestroySelf(TObjectHandle killer) override;
    std::uint32_t ChangeKingdom(std::uint8_t kingdom) override;
    // SpreadAura (sign +1 or -1, as an integer).
    void ApplyAreaEffect(std::uintptr_t sign) override;
    // Amount as a signed integer.
    void AddResistanceTarget(std::uintptr_t amount) override;
    void RecalcResistance() override;
    std::uint8_t HasAreaEffect() override;
    // ResetResistanceTarget.
    void ResetAreaEffect() override;
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;

    // ---- Its own operations (173-181) ----

    virtual void LeaveDebris();
    // Adds construction points; true once the building is finished.
    virtual bool AddBuildProgress(std::uint32_t points);
    virtual void OnBuilt();
    virtual bool IsBuilt() const;
    virtual void SetConstructionPicture();
    // Replaces the overlay by the named picture (null or unknown: none).
    virtual void SetOverlayImage(const char* name);
    virtual void SetFireEffect(int index, const char* name);
    virtual void OnUpgradeDone();
    virtual void OnTechnologyDone(std::uint16_t technology);

    // ---- Not slots ----

    // The rate that the panel shows as "%d/s" (the harbour and the market);
    // 0 in the base.
    virtual std::uint32_t GetOutputRate();
    // The fake that the fog memory leaves for the building (a kind-117
    // fakebuilding); null when none could be made.
    virtual CWVisualObject* MakeFogGhost();
    // The damage-display hook: the fire effects for the health share.
    virtual void UpdateFire();
    // Takes the last queued item of the order's class back, refunding it.
    void CancelOrder(tagOrderDef* order);
    // The default action at a pixel point while the rally modifiers are held
    // (ids 51, 62, 64); false otherwise.
    bool GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& actionId, std::uint16_t& target);
    // Sets or clears the rally point for action 51, 62 or 64; false for
    // other ids.
    bool SetDefaultActionTarget(std::int16_t x, std::int16_t y, std::uint16_t actionId);
    // The default-action command on a building: the rally actions (51, 62,
    // 64) set its rally point at the pixel point; any other order as the
    // root gives it.
    void GiveOrder(std::uint32_t pixelPoint, TObjectHandle target, std::uint16_t programKind) override;
    // The named aura operations.
    void SpreadAura(std::int32_t sign);
    void AddResistanceTarget(std::int32_t amount);
    void ResetResistanceTarget();
    // The object in an effect slot, null when empty or gone.
    CWVisualObject* GetEffect(int index) const;
    CWVisualObject* GetRallyFlag() const;
    // Whether the running command waits for population room.
    bool IsWaitingForPopulation() const;

    // ---- Fields, after the kingdom object's ----
    CDefImage* overlay = nullptr;
    std::uint32_t buildDone = 0;
    std::uint32_t buildNeeded = 0;
    std::uint16_t overlayPeriod = 0;
    tagDrawDef* drawDef = nullptr;
    // Effect objects by handle (the first three are the fires).
    TObjectHandle effects[kBuildingEffectSlots] = {};
    std::uint16_t fireLevel = 0;
    std::uint32_t fireSoundOn = 0;
    TObjectDef* pendingUpgrade = nullptr;
    std::uint32_t seen = 0;
    std::int16_t resistanceTarget = 0;
    std::int16_t rallyX = -1;
    std::int16_t rallyY = -1;
    TObjectHandle rallyFlag = 0;
    std::uint32_t rallyKind = kRallyMove;
    std::uint32_t busy = 0;
    // The handle of the fake that stands for the building in the fog.
    TObjectHandle fakeHandle = 0;

protected:
    // Whether the building registered with the 2000 ms tick source.
    bool m_resistanceTicking = false;
    // The computer players heard that the building was destroyed: its
    // removal from the map that follows is not reported a second time.
    bool m_aiToldDestroyed = false;

    // The placement walk over a footprint of w x h cells at (x, y): false
    // when a cell lies off the map or `cellOk` refuses it (given the cell and
    // its first word); `explored` is set when `viewer` (a kingdom below 32)
    // has explored a corner of one of the cells.
    static bool ScanFootprint(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              std::uint32_t viewer,
                              const std::function<bool(std::int32_t, std::int32_t, std::uint32_t)>& cellOk,
                              bool& explored);

private:
    void MakeRallyFlag();
    void DestroyRallyFlag();
    void DestroyEffect(int index);
    void ScheduleOverlay();
    void RefundUnfinished();
    void FillInfo(std::uint8_t* record);
    std::uint32_t CountQueued(const tagOrderDef* order) const;
    void QueueItem(tagOrderDef* order, std::uint16_t cmdId);
    std::uint32_t StepProduction(TCmdThread* thread);
    std::uint32_t StepResistance();
    void FinishItem(std::uint16_t cmdId, std::uint16_t classId);
    // The handle of the unit made, 0 when none could be.
    TObjectHandle CreateUnit(std::uint16_t classId);
    void RefundItem(std::uint16_t classId);
    void RefundQueue();
    void BeginAttack(tagOrderDef* order);
};
