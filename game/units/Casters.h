// The casters: the mage (flame bolts, raising the dead), the priest (heals,
// trains, strikes or exorcises) and the monk, who becomes a priest once his
// kingdom pays for it.
#pragma once

#include "game/units/Soldiers.h"

#include <cstdint>

struct TCmdThread;

// The idle look-around of the mage, the priest and the fishing boat: the
// player's order is forgotten after 15 s; after 3 s of an idle program with
// a parameter the automatic attack comes back on; a unit that follows
// another (flag 0x10000, not held inside) goes back to it when it is more
// than 3 cells from it; then a computer player's unit, or one that does not
// hold its sight back (flag 0x200), looks for a target and attacks it.
// Without one, a computer player's unit hands the choice to its AI.
void RunCasterIdleScan(CWUnit& unit);

// A flame bolt (kind 121) with the image from the caster's pixel position
// plus 16 on both axes at the target's centre, with the attack sound of the
// caster's race on `channel`. Nothing for a missing target.
CWVisualObject* LaunchFlameBolt(CWUnit& caster, CWVisualObject* target, const char* image,
                                std::uint32_t channel);

class CWMage final : public TSoldierUnit<17> {
public:
    // "raisedead" casts the raise-dead spell at the mage's cell; other
    // orders as the unit.
    void UsePower(tagOrderDef* order) override;
    void OnIdleScan() override;
    // A "flame_bolt", sound channel 8.
    void StrikeTarget(CWVisualObject* target) override;
};

// The experience level a priest or monk of the create record's kingdom
// starts with: the record's level becomes the kingdom's starting level for
// them while the unit's Init runs.
std::uint32_t InitWithKingdomStartLevel(CWUnit& unit, tagObjCreateData* createData);

class CWPriest final : public TSoldierUnit<18> {
public:
    std::uint32_t Init(tagObjCreateData* createData) override;
    // "Find damaged unit" (81) and "Find unit to train" (127) hand their
    // target to the next command; others as the unit.
    std::int32_t ExecuteStep() override;
    // A damaged living ally at the point heals (program kind 41) when the
    // priest's kingdom can heal; else the unit's default action.
    std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                   TObjectHandle& target) override;
    void OnIdleScan() override;
    // The unit's attack value plus the kingdom's priest bonus.
    std::uint32_t GetAttack() override;
    // Never a missing target or one flagged 0x4000; while exorcising only
    // magical targets (query 10012); then the root's test.
    bool CanAttack(CWVisualObject* target, std::uint32_t checkRange) override;
    // Exorcising: an "exorcism" bolt (channel 13). Otherwise the blow of
    // its attack value (damage kind 0) with its attack sound (channel 11).
    void StrikeTarget(CWVisualObject* target) override;

    // Non-zero while the priest exorcises: its race part attacks from range
    // (an attack kind other than the hand's).
    std::uint32_t GetAttackMode() const;

private:
    std::int32_t FindDamagedUnit();
    std::int32_t FindUnitToTrain();
};

class CWMonk final : public TSoldierUnit<12> {
public:
    std::uint32_t Init(tagObjCreateData* createData) override;
    // The step of "become_priest" (118); other messages as the unit.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // "become_priest" starts the become-priest program; others as the unit.
    void UsePower(tagOrderDef* order) override;
    // A monk above level 2 offers "a_monk_priest" to the local player's
    // friends; else the unit's menu.
    tagMenuDef* GetObjectMenuDef() override;

private:
    // Pays for a priest and turns into one: 2 (the command fails) when the
    // treasury is short, 0 after the monk is gone.
    std::uint16_t BecomePriestStep();
};
