// Animations: map objects that play the frames of a draw definition at a
// position and go away when they are done.
//
//   CWAnimation     (kind 82)  plays a draw definition's frames on the shared
//                              tick source of its frame delay, a number of
//                              cycles or for ever, then ends.
//   CWRallyFlag     (kind 142) an animation that marks a rally point or a
//                              waypoint; a dot on the minimap in the one colour
//                              that all rally flags share.
//   CWGroundObject  (kind 107) an animation that also claims the cells under
//                              its footprint.
//   CWGroundPatch   (kind 108) an animation placed by pixel position.
//
// All of them are made by CreateObject from a tagAnimCreateData record.
// Besides the root's operations they have two more: AnimationEnded, run when
// the last cycle (and the linger after it) is over, and ShowInFog.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>

struct tagAnimCreateData;

constexpr std::uint16_t kKindAnimation = 82;
constexpr std::uint16_t kKindGroundObject = 107;
constexpr std::uint16_t kKindGroundPatch = 108;
constexpr std::uint16_t kKindRallyFlag = 142;

// The animation's own message. Its parameter says what it stands for: 1 a
// frame tick of the tick source, 2 the end of the linger, 3 a check whether
// an ended animation may go.
constexpr std::uint16_t kMsgAnimation = 8192;
constexpr std::uint32_t kAnimationTick = 1;
constexpr std::uint32_t kAnimationLingerEnd = 2;
constexpr std::uint32_t kAnimationEndCheck = 3;

// Cycles that never run out.
constexpr std::uint32_t kAnimationLoopsForever = 0xFFFFFFFF;
// How often an ended animation that is still on screen asks again.
constexpr std::uint32_t kAnimationEndCheckDelay = 1000;
// Frames per second in a record that take the draw definition's own rate.
constexpr std::int16_t kAnimationDefinitionRate = 10;

class CWAnimation : public CWVisualObject {
public:
    CWAnimation();

    // Takes the draw definition named in the record (a tagAnimCreateData)
    // and plays it: 0, or 1 when the record is too short to be one, names no
    // draw definition, or the root's Init fails.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Leaves the tick source, then the root's Done.
    void Done() override;
    // Message 8192 steps the frames and ends the animation; every other
    // message goes to the root.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The root's part, then u16 frame delay, u32 loops, the draw definition's
    // name with its zero (a single zero without one), u16 reserved, u32
    // linger, u8 destroy-at-end, u8 axis. Load answers non-zero when the
    // record ends early.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // True when the animation stands off the map, or when one of the four
    // corners of its tile is out of the local player's sight (GetFogMask).
    bool IsFogged() override;
    // No draw state while fogged, unless it is shown in fog.
    CDefImage* GetDrawState() const override;

    // 172: the animation is over. With destroy-at-end it is destroyed at
    // once; otherwise it is destroyed as soon as the view no longer shows its
    // rectangle. Answers the delay after which to ask again (0 once the
    // object is destroyed: the caller must not touch it any more).
    virtual std::uint32_t AnimationEnded();
    // 173: non-zero shows the animation even where the map is fogged.
    virtual void ShowInFog(std::uint8_t show);

    // The corners of the animation's tile that the local player does not see:
    // bit 0 its own corner, bit 1 its right neighbour, bit 2 the corner below,
    // bit 3 below right. 1 when the pixel position lies off the map, 0
    // without the fog of war.
    std::uint32_t GetFogMask() const;
    tagDrawDef* GetAnimationDrawDef() const { return drawDef; }

    // ---- Fields ----
    std::int16_t frameDelay = 0; // ms per frame; 0 when the object does not animate
    std::uint32_t loops = 0;     // cycles still to play; kAnimationLoopsForever for ever
    tagDrawDef* drawDef = nullptr;
    std::uint16_t reserved = 0;    // saved and loaded, not used
    std::uint32_t linger = 0;      // ms to stay after the last cycle
    std::uint8_t destroyAtEnd = 0; // 0: kept while on screen
    std::uint8_t axis = 0;         // the frame index that steps: 0 the column, 1 the row
    std::uint8_t showInFog = 0;

protected:
    // Subscribes to the tick source of the frame delay.
    void StartTicking();
    // Leaves it again (nothing when not subscribed).
    void StopTicking();
    // Ends the cycles: the linger, or the end at once. Called inside a tick;
    // false when the object has been destroyed.
    bool FinishCycles(TCmdThread* thread);
};

class CWRallyFlag : public CWAnimation {
public:
    CWRallyFlag() = default;

    // Query 10020 (the minimap dot) answers 1; all others go to the root.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The one colour of every rally flag (GetRallyFlagColour).
    std::uint32_t GetPlayerColour() override;
};

// The colour in which every rally flag is shown. Until one is set it is the
// colour table's first entry.
void SetRallyFlagColour(std::uint32_t colour);
std::uint32_t GetRallyFlagColour();
// Back to the table's first entry (a new game).
void ResetRallyFlagColour();

class CWGroundObject : public CWAnimation {
public:
    // Drawn at depth 100.
    CWGroundObject();

    // The root's Occupy, then the cells of the draw definition's footprint:
    // where the footprint mask allows it, the cell is marked taken (bit 16)
    // and blocked for ships on water or for ground movers elsewhere; a
    // selectable ground object is entered in the position hash on every cell.
    // Cells off the map are passed over.
    void Occupy() override;
    // Clears what Occupy set at the current position, then the root's Vacate.
    void Vacate() override;

private:
    void ClaimCells(bool claim);
};

class CWGroundPatch : public CWAnimation {
public:
    // Drawn at depth 1.
    CWGroundPatch();

    // A record at cell (0, 0) is placed on the cell of its pixel position;
    // after the animation's Init the pixel position is kept inside the map.
    std::uint32_t Init(tagObjCreateData* createData) override;
};
