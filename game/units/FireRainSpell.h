// CWFireRainSpell: the spawner of the fire-rain spell. It is a timed object,
// not a map object: it has no handle and no place on the map, only the point
// it aims at and the drops still to come, which it keeps in the parameter of
// its pending message 777. Every 170 ms it lets one fire-rain drop fall at a
// random spot within 64 pixels of its point; after the last drop it ends.
//
// The spawners that exist are kept in one list of this module, so that the
// end of a game (DestroyFireRainSpells) frees those still waiting for their
// next drop; a spawner leaves the list when it is deleted.
#pragma once

#include "game/objects/core/TimedObject.h"

#include <cstdint>

struct TSaveTypeOps;

constexpr std::uint16_t kSaveTypeFireRainSpell = 23;
constexpr std::uint16_t kMsgFireRainDrop = 777;
constexpr std::uint32_t kFireRainDropPeriod = 170;
constexpr std::uint32_t kFireRainMaxDrops = 20;
// How high above its target a drop starts falling (pixels).
constexpr std::int16_t kFireRainDropHeight = 150;
// Drops land within this many pixels of the point, in x and in y.
constexpr std::int32_t kFireRainSpread = 64;

class CWFireRainSpell : public CTimedObject {
public:
    // An idle spawner (aimed at nothing) that a load fills in.
    CWFireRainSpell();
    ~CWFireRainSpell() override;

    // A spawner aimed at a pixel point (x in the low half, y in the high
    // half) that lets `drops` drops fall (at most 20), the first after
    // 170 ms. Null when memory is short or no message can be posted; a
    // count of 0 makes nothing.
    static CWFireRainSpell* Create(std::uint32_t point, std::uint32_t drops);

    // Message 777: while drops remain, one falls and the next comes after
    // 170 ms; with none left the spawner deletes itself (the answer is then
    // 0 and the caller must not touch it any more). Other messages end.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The timed object's fields, then the point (u32) and the reserved u16.
    // Load answers non-zero when the chunk ends early.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // Lets one drop fall: a fire-rain drop (kind 98) from 150 pixels above a
    // spot drawn within 64 pixels of the point. Nothing when no drop can be
    // made.
    virtual void SpawnDrop();

    std::uint32_t GetPoint() const { return m_point; }

private:
    std::uint32_t m_point = 0;    // x in the low half, y in the high half (pixels)
    std::uint16_t m_reserved = 0; // saved and loaded, always 0
    CWFireRainSpell* m_prev = nullptr;
    CWFireRainSpell* m_next = nullptr;
};

// How the save registry writes and makes again a spawner (save type 23).
const TSaveTypeOps& GetFireRainSpellSaveOps();
// Registers save type 23 (kept until the process ends).
bool RegisterFireRainSpellSaveType();
// Deletes every spawner that still exists (the end of a game).
void DestroyFireRainSpells();
// How many spawners exist.
std::uint32_t GetFireRainSpellCount();
