// Gold and stone deposits (kinds 76 "res_gold" and 78 "res_stone"): workers
// mine them until they run out, or without end. Every deposit is listed in
// the deposits' list of the building lists (GetDepositList).
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>

constexpr std::uint16_t kKindResGold = 76;
constexpr std::uint16_t kKindResStone = 78;
// The resources a deposit holds, in the game's numbering.
constexpr std::uint8_t kDepositGold = 0;
constexpr std::uint8_t kDepositStone = 1;
constexpr std::uint32_t kDepositUnlimited = 0xFFFFFFFFu;
// The creation record of a deposit must reach its unlimited flag (byte 63).
constexpr std::uint16_t kDepositRecordMinSize = 64;

class CWRes : public CWBuilding {
public:
    // Flags 0x808 set, 0x8000 cleared.
    CWRes();

    // The building's Init; unless a preview: the resource (record byte 56:
    // 0 gold, 1 stone; any other value takes the kind's resource), the amount
    // (u32 at 58, unlimited when byte 63 is set), a picture variant 0-2 from
    // the game's random sequence, the deposits' list. A record shorter than
    // 64 bytes is refused (1).
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Tells the computer players and leaves the deposits' list.
    void Done() override;
    // 10002 the panel with the amount or "Infinite"; 10014 and 10026 1;
    // 10020 3 while something is left, else 0.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagIconDef* GetIcon() const override;
    // The building's record, then resource (u8), remaining (u32), variant
    // (u8), resByte (u8). A record cut short, a resource other than gold or
    // stone or a variant above 2 is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // An exhausted deposit has left the map: it takes no cells again, and
    // gives back none when it goes.
    void Occupy() override;
    void Vacate() override;
    // The deposit's fake in the fog keeps its resource and amount (kind 118).
    CWVisualObject* MakeFogGhost() override;
    // A deposit is ground, not a building that can be knocked down: it has
    // no hit points to lose, and a blow, a splash or a spell that lands on
    // it passes it by (nothing taken, 0). Only its miners empty it.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;

    // One stroke of a miner: the amount the miner gets. An unlimited deposit
    // gives the kingdom's carry amount and keeps everything. Otherwise the
    // deposit loses carry x mining percentage / 100 (at most what is left)
    // and the miner gets that x 100 / percentage; the last of it exhausts the
    // deposit. The miner's kingdom scores the amount. Nothing (0) from an
    // exhausted deposit, for a miner without a kingdom record, or while the
    // kingdom's mining percentage is 0.
    std::uint32_t Mine(CWVisualObject* miner);
    bool IsExhausted() const { return remaining == 0; }

    // ---- Fields, after the building's ----
    std::uint8_t resource = kDepositGold;
    std::uint32_t remaining = 0;
    std::uint8_t variant = 0;
    std::uint8_t resByte = 0;

private:
    // The last of the deposit was taken: miners come out, the deposit leaves
    // the map and shows its last frame.
    void Exhaust();

    bool m_leftMap = false;
};
