// The program builders: one function for each behaviour that the game gives
// to an object. Each makes a program of its kind with NewProgram, fills its
// commands and answers it; the caller hands it to the object with SetProgram
// or PostProgram. These are the game's behaviour scripts: their commands, next
// indices and constants are fixed.
//
// Builders that take an object answer null for a null object where noted;
// every other builder always answers a program.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CWVisualObject;
struct TProgram;

using TObjectHandle = std::uint16_t;

// A group of units that approach or board together (the computer player's
// record): the area that the group gathers in and the value by which its
// members know it.
struct TApproachGroup {
    TShortRect area;
    std::uint32_t value = 0;
};

TProgram* MakeMoveProgram(std::int16_t x, std::int16_t y, TObjectHandle target, std::uint32_t c,
                          std::uint32_t a);
TProgram* MakeChopProgram(std::int16_t x, std::int16_t y);
// Null for a null target. The approach distance goes to the first move; with
// the flag set the attack moves on after its target is gone instead of
// looking for another enemy; the attack type is the classes of objects to
// attack (0 any).
TProgram* MakeAttackProgram(CWVisualObject* target, std::uint32_t approach, std::uint32_t flag,
                            std::uint16_t attackType);
// Without a target, the "Attack" command names none: the program starts by
// looking for an enemy (a tower's guard program).
TProgram* MakeStationaryAttackProgram(CWVisualObject* target, std::uint16_t attackType);
TProgram* MakeTrainProgram(const CWVisualObject* caster, TObjectHandle target);
// Null when either is null.
TProgram* MakeTrainOnDummiesProgram(CWVisualObject* dummy, CWVisualObject* unit);
// A patrol from the unit's cell (x, y) over `n` cells. One point equal to
// the unit's cell, and no points at all, give null.
TProgram* MakePatrolProgram(std::int16_t x, std::int16_t y, std::uint16_t n, const TShortPoint* points);
TProgram* MakePickItemProgram(std::int16_t x, std::int16_t y, std::uint32_t flag);
// Null for a null field.
TProgram* MakeDigProgram(CWVisualObject* field, std::uint32_t flag);
TProgram* MakeMineProgram(CWVisualObject* mine);
// Null for a null building.
TProgram* MakeCaptureProgram(CWVisualObject* building);
TProgram* MakeIdleProgram();
TProgram* MakeDieProgram(TObjectHandle killer);
TProgram* MakeBuildProgram(CWVisualObject* building);
TProgram* MakeCreateProgram(std::uint32_t value, std::uint16_t cmdId);
// Null for a null holder.
TProgram* MakeEnterHolderProgram(CWVisualObject* holder);
TProgram* MakeDropItemProgram(std::int16_t x, std::int16_t y, TObjectHandle holder, TObjectHandle item);
// Null unless the item exists and may be used (flag 0x400).
TProgram* MakeUseItemProgram(std::int16_t x, std::int16_t y, TObjectHandle target, TObjectHandle item);
TProgram* MakeCastSpellProgram(int spell, std::int16_t x, std::int16_t y, TObjectHandle target,
                               std::uint8_t casterKingdom);
// True for the spells cast on an area (3, 4, 16 and 19).
bool IsAreaSpell(int spell);
TProgram* MakeLeaveHolderProgram();
TProgram* MakeStayInHolderProgram();
// Null for a null ship.
TProgram* MakeEnterShipProgram(CWVisualObject* ship);
TProgram* MakeUnloadUnitsProgram(std::int16_t x, std::int16_t y);
// Null for a null caravan. Gives the caravan its route first (query value
// 10008).
TProgram* MakeTradeProgram(CWVisualObject* caravan, TObjectHandle market1, std::uint32_t resource1,
                           TObjectHandle market2, std::uint32_t resource2, std::uint32_t amount);
// Null for a null building.
TProgram* MakeRepairProgram(CWVisualObject* building);
TProgram* MakeAiFarBuildProgram(CWVisualObject* building);
TProgram* MakeFishingProgram(TObjectHandle fishPatch);
TProgram* MakeFadeProgram(std::uint8_t p, std::uint8_t q, std::uint32_t r);
TProgram* MakeExploreProgram(std::int16_t x, std::int16_t y);
TProgram* MakeCowIdleProgram(const CWVisualObject* animal);
TProgram* MakeGatherResourceItemsProgram(std::int16_t x, std::int16_t y);
TProgram* MakeEagleIdleProgram(const CWVisualObject* animal);
TProgram* MakeTendCowsProgram(CWVisualObject* home);
TProgram* MakeUnloadResourceProgram(TObjectHandle target);
TProgram* MakeUpgradeProgram(std::uint32_t upgrade);
TProgram* MakeTechnologyProgram(std::uint32_t technology);
TProgram* MakeMoveRepairProgram(CWVisualObject* building);
TProgram* MakeMoveLoopProgram(TObjectHandle target);
TProgram* MakeBearIdleProgram(const CWVisualObject* animal);
TProgram* MakeApproachProgram(std::int16_t x, std::int16_t y, const TApproachGroup& group,
                              std::uint32_t distance);
TProgram* MakeHealProgram(const CWVisualObject* caster, TObjectHandle target);
TProgram* MakeTransportProgram(std::int16_t x, std::int16_t y);
TProgram* MakeTransportGroupProgram(std::int16_t x, std::int16_t y, const TApproachGroup& group,
                                    std::uint32_t distance);
TProgram* MakeUseTransportProgram(TObjectHandle transport, std::int16_t x, std::int16_t y,
                                  std::uint32_t flag);
TProgram* MakeMurderProgram(TObjectHandle victim, std::uint32_t distance);
TProgram* MakeBecomeJihadWarriorProgram();
TProgram* MakeImpersonateProgram(TObjectHandle target);
TProgram* MakeRevealSelfProgram();
TProgram* MakeBribeProgram(TObjectHandle target);
TProgram* MakeWhirlpoolMoveProgram();
TProgram* MakeReturnGoodsProgram(CWVisualObject* storage);
TProgram* MakeAnimateProgram(std::uint32_t animation);
TProgram* MakeBecomePriestProgram();
TProgram* MakeDelayProgram(std::uint32_t ms);
TProgram* MakeAttackGroundProgram(std::uint32_t distance, std::int16_t x, std::int16_t y);
TProgram* MakeAttackGroundInPlaceProgram(std::int16_t x, std::int16_t y);
TProgram* MakeHoldSteadyProgram();
TProgram* MakeRescueProgram();
// Flight from a threat at (x1, y1) by `distance` cells from the unit's cell
// (x0, y0), then a wait of `ms`.
TProgram* MakeRunawayProgram(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                             std::int16_t distance, std::uint32_t ms);

// The landing region of a transport's destination: the land-analysis region
// of the cell when it is land, else the first land region found in boxes
// growing around it (1 to 10 cells); 0 without a land analysis or when none
// is found.
std::uint8_t FindLandingRegion(std::int16_t x, std::int16_t y);

// The release hook of "Transport" programs: sends the passengers that have
// not boarded yet (or are leaving) back to their default program, then deletes
// the passenger list.
void ReleaseTransportProgram(TProgram* program);
