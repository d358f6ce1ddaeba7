// Ships.
//
//   CWBoat     every ship: a gatherer that finds its paths over water and
//              fetches the units that want to board it.
//   CWWarship  the galleon, hulk, xebec and fishing boat: a level from 1 to
//              6 raised by upgrades (each one shortens the time between two
//              shots), up to three fires that show the damage, cannon fire,
//              fishing, the harbour and fish-patch searches, unloading, and
//              the sinking of the passengers of a ship that dies far from
//              land.
//
// The warship's save record, after the gatherer's: the three fire objects
// (u32 ids of saved objects, type 10; 0 for an empty slot), fires (u16),
// refire time (u32), level (u8).
#pragma once

#include "game/units/Gatherer.h"

#include <cstdint>

class CWBoat : public CWGatherer {
public:
    CWBoat() = default;

    // For the first unit of the list that boards ("Enter ship", kind 21) a
    // boat that holds units comes to it; for one of kind 35 it follows it
    // with the move loop.
    void OnBoardingRequest(const TObjectHandle* handles, std::uint16_t count) override;
    // Paths over water, for ships of one cell and of more.
    std::uint32_t FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                               std::uint16_t& outDepth, std::uint32_t flags) override;
};

// Fire slots of a warship.
constexpr int kWarshipFireSlots = 3;
constexpr std::uint8_t kWarshipMaxLevel = 6;
// The time between two shots at level 1.
constexpr std::uint32_t kWarshipRefireTime = 3000;
// What a fishing ship holds.
constexpr std::uint32_t kFishingLoad = 50;
// The bytes of the warship's part of its save record.
constexpr std::size_t kWarshipSaveSize = 19;

// The unload mode of the "Unload" command that is running, for the code that
// puts the passengers outside; 0 when none runs.
std::uint8_t GetShipUnloadMode();

class CWWarship : public CWBoat {
public:
    CWWarship() = default;

    // The unit's Init; then, unless placed inside another object, the holder
    // capacity grows by the kingdom's bonus in percent; the fires follow
    // the health.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // The fires go, then the unit's Done.
    void Done() override;
    // The steps of "Unload", "Fishing", "FindHarbor", "FindFishPatch" and
    // "HasFish"; all else as the gatherer.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10002: the gatherer's panel with the level; 10009 and 10015 answer 1.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // A record whose level lies outside 1-6, whose fires exceed 3, or whose
    // fire ids name no saved object is refused, and nothing of the warship's
    // part is kept.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The fires move with the ship.
    void SetPixelPosition(std::int16_t x, std::int16_t y) override;
    // The unit's; then depth 99 on a cell of tile bit 21, else 100.
    void Occupy() override;
    // The upgrade menu entry for the local player's ship.
    tagMenuDef* GetObjectMenuDef() override;
    // The cost of the class named in the order for the ship's race; 0 when
    // its first four amounts are all 0.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // "Die" sinks the passengers far from land, "Attack" starts at once,
    // "Fishing" tells the shoal, "Ship near shore?" answers at once.
    std::int32_t ExecuteStep() override;
    // After "Fishing" the shoal is told fishing ended and answers.
    std::uint32_t LeaveStep() override;
    // "Fishing" orders start the fishing program.
    void UsePower(tagOrderDef* order) override;
    // A fish patch (for a ship that fishes) or an allied harbour at the
    // point; else the gatherer's default action.
    std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                   TObjectHandle& target) override;
    // The unit's damage; the fires follow the health; 1 while it lives on.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    // The root's repair; the fires follow the health.
    std::uint32_t Heal(std::uint16_t amount) override;
    // Warships gain no experience.
    void AddExperience(std::uint32_t amount, std::uint32_t share) override;
    // The refire time.
    std::uint32_t GetAttackDuration() override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;
    // A cannon ball from the muzzle towards the target, with a small
    // explosion above the muzzle.
    void StrikeTarget(CWVisualObject* target) override;
    // Raises the level by one (up to 6) and shortens the refire time; 1.
    std::uint32_t ApplyUpgrade() override;
    // The unit's test; then, for a "Transport" program at its step 6 near
    // the shore, 1 when the grown rectangle reaches the target's area.
    std::uint32_t CheckCommandAbort() override;

    // ---- Its own operations ----

    // Shows the fire stage of the health in percent: none from 51 %, one
    // small fire from 36 %, two from 16 %, two small and a big one below.
    virtual void UpdateFires();
    // An animation burning on the ship in an empty slot.
    virtual void AddFire(int slot, const char* animation);

    // Whether a cell that is not open water lies within `distance` cells
    // around the ship's rectangle (clamped to the map).
    bool IsNearShore(std::int32_t distance) const;
    // The animation of a slot, null for an empty slot or one whose fire has
    // gone.
    CWVisualObject* GetFire(int slot) const;

    // ---- Fields, after the gatherer's ----
    // The fires by handle: an animation that ends elsewhere leaves no
    // dangling pointer behind.
    TObjectHandle fireHandles[kWarshipFireSlots] = {};
    std::uint16_t fires = 0;
    std::uint32_t refireTime = kWarshipRefireTime;
    std::uint8_t shipLevel = 1;

private:
    std::uint16_t UnloadStep();
    std::uint16_t FishingStep(std::uint32_t& delay);
    std::uint16_t FindHarborStep();
    std::uint16_t FindFishPatchStep();
    std::uint16_t HasFishStep() const;
    void DestroyFire(int slot);
    // Destroys every passenger of a ship that sinks with no land within 5
    // cells.
    void SinkPassengers();
    // The ship's rectangle of cells grown by `by`, clamped to the map.
    TShortRect GrownRect(std::int32_t by) const;
};
