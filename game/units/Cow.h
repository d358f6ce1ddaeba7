// CWCow (kind 110): a grazing animal that grows food while it lives, gives
// milk (its manna) to one milking worker at a time, drops its food as meat
// when it dies, and goes over to whoever stands by it when no friend of its
// kingdom is there.
//
// Save record, after the unit's: food amount (u16), back animations (u32),
// being milked (u8).
#pragma once

#include "game/units/Unit.h"

#include <cstdint>

// The cow's own periodic message: the check of who stands by it.
constexpr std::uint16_t kMsgCowOwner = 16903;
constexpr std::uint32_t kCowOwnerPeriod = 1000;
constexpr std::uint16_t kCowStartFood = 300;
constexpr std::uint16_t kCowMaxFood = 600;
constexpr std::uint16_t kCowFoodGrowth = 2;
// The most food one meat item holds, and the most food a cow offers at once.
constexpr std::uint16_t kCowMeatPerItem = 100;
// The idle steps of the cow's Idle command before it wanders on.
constexpr std::uint32_t kCowIdleSteps = 30;

class CWCow : public CWUnit {
public:
    CWCow();

    // The unit's Init; food 300; unless placed for display the cow starts
    // its periodic owner check.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Stops the owner check, then the unit's Done.
    void Done() override;
    // The manna tick (16400) grows the food; the owner check (16903); the
    // steps of Idle and Wander.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10021 and 10024 answer 1; 10002 fills the panel with the cow's food
    // and milk; other ids go to the root.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "Die": the food goes down as meat items of at most 100 each; "Idle":
    // the idle state starts over. Other commands as the unit.
    std::int32_t ExecuteStep() override;
    // The animation changes and the count of back animations starts again.
    void SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) override;
    // Food, min(food amount, 100); answers whether there is food.
    std::uint32_t GetCarriedResource(std::uint8_t& type, std::uint16_t& amount) override;
    // A kept program; inside a holder the stay program; otherwise the cow's
    // idle program.
    TProgram* MakeDefaultProgram(std::uint32_t delay) override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;

    // A worker asks to milk the cow: accepted only while nobody milks it and
    // it runs "Idle"; the cow then turns to the worker's facing plus 2.
    bool AcceptMilker(std::uint8_t milkerFacing);
    // The end of a milking: one milker fewer (not below 0).
    void EndMilking();

    std::uint16_t foodAmount = 0;
    std::uint32_t backAnims = 0;
    std::uint8_t beingMilked = 0;

private:
    std::uint32_t GrowFood();
    void CheckOwner();
    // Drops the food as meat; stops when an item cannot be placed.
    void DropMeat();
};

// The milking of a cow as the worker's code uses it: false when the object
// is no cow or refuses the milker.
bool AcceptCowMilker(CWVisualObject* cow, std::uint8_t milkerFacing);
// Tells a cow its milking ended; nothing for an object that is no cow.
void EndCowMilking(CWVisualObject* cow);
