// The unit classes of the creatures and the holy warriors: the crusader, the
// bat, the troll, the bear, the ghost, the dragon and the messiah. (The
// ninja and the spy live in Ninja.h, the cow in Cow.h, the eagle and the bird
// in Eagle.h.) ConstructCreature makes the objects of all of these kinds for
// the unit services.
//
// Each answers its own query ids and hands the others on to the unit base.
#pragma once

#include "game/units/UnitQueries.h"

#include "game/units/FlyingUnit.h"
#include "game/units/Unit.h"

#include <cstdint>

// The kinds made here.
constexpr std::uint16_t kKindCrusader = 11;
constexpr std::uint16_t kKindNinja = 13;
constexpr std::uint16_t kKindSpy = 14;
constexpr std::uint16_t kKindBat = 15;
constexpr std::uint16_t kKindTroll = 16;
constexpr std::uint16_t kKindBear = 26;
constexpr std::uint16_t kKindGhost = 31;
constexpr std::uint16_t kKindDragon = 32;
constexpr std::uint16_t kKindMessiah = 38;
constexpr std::uint16_t kKindCow = 110;
constexpr std::uint16_t kKindBird = 112;
constexpr std::uint16_t kKindEagle = 119;

// A new object of the class of one of the kinds above; null for any other
// kind (and when memory is short).
CWVisualObject* ConstructCreature(std::uint16_t kind);

// The step of the command "Wander" (66): a cell drawn with the game random
// generator within the input command's parameter a cells of its cell (the
// wanderer's own cell when that is negative; a of 0xFFFF or more:
// anywhere), kept parameter b cells
// inside the map on each side, becomes the area of the output command (the
// Move that follows). Answers 1, or 2 without a map or an output command.
std::uint16_t WanderStep(CWUnit& unit);

// The program-step message of a command that a class carries out itself:
// `step` is called with the thread and the delay to fill and answers a
// result 1-4, or 0 while the command goes on; the program then moves on as
// the unit's own steps do. Answers the delay until the next step (0 when the
// unit is gone or its program moved on by another message).
std::uint32_t RunOwnProgramStep(CWUnit& unit, TCmdThread& thread,
                                std::uint16_t (*step)(CWUnit& unit, TCmdThread& thread,
                                                      std::uint32_t& delay));

// Kind 11. A crusader may follow a crusade anchor (the crusade code's
// object): it joins the anchor's crusade when the anchor is set, and leaves
// it when it dies.
//
// Save record, after the unit's: the anchor as an object id (u32, 0 none).
class CWCrusader : public TTableUnit<kKindCrusader, CWUnit> {
public:
    CWCrusader();
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // "Die": the anchor hears first that the crusader leaves.
    std::int32_t ExecuteStep() override;
    std::uint32_t GetSyncChecksum() override;

    // Stores the anchor (ignored while placed for display) and, for one that
    // is not null, joins its crusade.
    void SetCrusadeAnchor(CWVisualObject* anchor);
    // The anchor while it stands, else null.
    CWVisualObject* GetCrusadeAnchor() const;

    TObjectHandle crusadeAnchor = 0;
};

// Kind 15: a flying creature that strikes living ground and air units.
class CWBat : public TTableUnit<kKindBat, CWFlyingUnit> {
public:
    CWBat();
    // No building, nothing in state 0x4000, nothing lifeless (query 10009);
    // then the root's test.
    bool CanAttack(CWVisualObject* target, std::uint32_t checkRange) override;
    // The sound "bat_attack", then the unit's strike.
    void StrikeTarget(CWVisualObject* target) override;
};

// Kind 16.
class CWTroll : public TTableUnit<kKindTroll, CWUnit> {
public:
    CWTroll();
    // Its blow: the damage of its attack value, of the melee kind.
    void StrikeTarget(CWVisualObject* target) override;
};

// Kind 26: a wild animal that idles, eats and wanders, and attacks what
// walks by now and then.
class CWBear : public TTableUnit<kKindBear, CWUnit> {
public:
    CWBear();
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // Only living ground units: layer 1, no building, not in state 0x4000,
    // answering 10009 with 0; then the root's test.
    bool CanAttack(CWVisualObject* target, std::uint32_t checkRange) override;
    // The unit's search, answering with a chance of 30 in 101.
    CWVisualObject* FindTarget() override;
    // The idle step: with a chance of 20 in 101 the bear eats (its second
    // idle picture for one cycle); otherwise the unit's idle step, and after
    // the command's parameter in seconds of idling it goes wandering
    // (result 1).
    std::uint16_t IdleStep(std::uint32_t& delay) override;
    // A kept program; inside a holder a Delay of 10000 ms; otherwise the
    // program "Bear Idle": Idle, Wander and Move.
    TProgram* MakeDefaultProgram(std::uint32_t delay) override;
};

// Kind 31.
class CWGhost : public TTableUnit<kKindGhost, CWUnit> {
public:
    CWGhost();
    // The unit's strike; then with a chance of 71 in 1001 the curse (spell
    // 20) at its own cell.
    void StrikeTarget(CWVisualObject* target) override;
};

// Kind 32: a flyer that breathes fire.
class CWDragon : public TTableUnit<kKindDragon, CWFlyingUnit> {
public:
    CWDragon();
    // "Die": the unit's check, then the draw depth becomes 300.
    std::int32_t ExecuteStep() override;
    // Its attack sound, magic damage of its attack value to the target and,
    // unless hidden, the fire "dragon_fire" between the two.
    void StrikeTarget(CWVisualObject* target) override;
};

// The offset of the dragon's fire from the middle between the dragon and
// its target, by the dragon's facing (0-7).
TShortPoint GetDragonFireOffset(std::uint8_t facing);

// Kind 38: casts spells at random while it fights.
class CWMessiah : public CWUnit {
public:
    CWMessiah();
    // Magic (damage kind 3) does not touch it: answers 1.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    // Freeze, berserk, hypnotise, stone and curse (6, 7, 13, 14, 20) do not
    // take hold.
    void StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) override;
    // A draw from 0 to 30 picks a spell for 0-7; the spell is cast when the
    // messiah has its manna and it fits (see Creatures.cpp); otherwise a
    // flame bolt flies at the target.
    void StrikeTarget(CWVisualObject* target) override;
};

// The spell that the messiah's draw 0-30 picks, -1 for none.
int GetMessiahSpell(std::int32_t draw);
