// TObjectSnapshot: the state that an object hands on when it is replaced by
// an object of another class (a unit that turns into another kind of unit).
// The old object fills it with TakeSnapshot and the new one takes it over
// with ApplySnapshot. It lives in memory only, between those two calls, and
// is never saved or sent.
#pragma once

#include "game/objects/core/ThreadManager.h"

#include <cstdint>
#include <vector>

class CWVisualObject;

constexpr int kSnapshotTextSize = 64;
constexpr int kSnapshotEffectCount = 32;

// One object that the snapshot's object held inside. The handle is kept
// beside the address: an object whose handle no longer names it has died
// since the snapshot was taken and is left out. An object without a handle
// (0) is held by its address, as the contained-objects list holds it.
struct TSnapshotObject {
    CWVisualObject* object = nullptr;
    std::uint16_t handle = 0;
};

struct TObjectSnapshot {
    std::int16_t tileX = 0;
    std::int16_t tileY = 0;
    std::uint16_t health = 0;
    std::uint16_t maxHealth = 0;
    std::uint16_t frame = 0; // the frame column of the main draw state
    std::uint16_t level = 0;
    std::uint16_t experience = 0;
    std::uint32_t spellEffects = 0; // bit n: spell effect n was running
    std::uint32_t named = 0;        // 1 when the object was named
    // The object's own names, cut to fit and always terminated; empty when
    // unset.
    char ownerName[kSnapshotTextSize] = {};
    char displayName[kSnapshotTextSize] = {};
    std::vector<TSnapshotObject> contained;
    // For every running effect with a pending end message, a copy of that
    // message's record (records in the heap first, then those waiting to
    // enter it).
    std::uint32_t effectEndCount = 0;
    TCmdThread effectEnds[kSnapshotEffectCount] = {};
    // The session's game time when the snapshot was taken: the remaining time
    // of an effect is its end's due time minus this.
    std::uint32_t gameTime = 0;
};
