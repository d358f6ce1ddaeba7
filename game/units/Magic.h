// CWMagic (kind 105): a cloud of small animations (such as "magic_star")
// scattered over a pixel rectangle for a while. Each instance runs the
// animation once at a random spot and then starts again at another one, until
// too little time is left for a whole run; then it is hidden. The spots and
// the first frames draw from the local random sequence: the cloud changes
// nothing of the game.
//
// Its save record, after the root's: the rectangle's two points (2 x u32),
// the duration (u32), the animation's name (with its zero), the start time
// (u32), and the instance count (u16) followed by each instance's x, y, frame
// and shown mark (4 x u16). A loaded cloud goes on until its duration is
// over.
#pragma once

#include "game/objects/object/VisualObject.h"
#include "game/units/SpellEffectRecords.h"

#include <cstdint>
#include <vector>

class CDC;

constexpr std::uint16_t kMsgMagicStep = 777;
constexpr std::uint32_t kMagicStepMs = 100;

class CWMagic : public CWVisualObject {
public:
    struct TInstance {
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::uint16_t frame = 0;
        std::uint16_t shown = 0;
    };

    CWMagic();

    // Launches the cloud from its record (tagMagicCreateData): the root's
    // Init, a copy of the record (its name always ends within the record),
    // the animation by name, count instances placed hidden at random frames
    // with the first shown at frame 0, and the step message after 100 ms,
    // whose due time is the start time. 1 when the root refuses.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Frees the instances, then the root's Done.
    void Done() override;
    // A record cut short, with a name that does not end or names no
    // animation, is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // Every 100 ms: the cloud ends once its duration is over (the object is
    // then gone and the answer is 0); else every instance moves on by one
    // frame, and one whose run is over starts again elsewhere or, when no
    // whole run fits in the time left, is hidden.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // The record's rectangle.
    void GetRect(TShortRect& rect) override;

    // Places instance i at a random spot of the rectangle where its whole
    // frame fits inside (one pixel in from each side), with frame 0 when it
    // is shown, else a random frame. Where the rectangle is too small for
    // the frame the spot is its top-left corner plus one on that axis.
    void PlaceInstance(std::uint16_t index, std::uint16_t shown);

    const tagMagicCreateData& GetRecord() const { return m_record; }
    std::uint32_t GetStartTime() const { return m_startTime; }
    const std::vector<TInstance>& GetInstances() const { return m_instances; }
    // The animation's frames per run (at least 1).
    std::uint16_t GetFrameCount() const;

private:
    tagMagicCreateData m_record{};
    std::uint32_t m_startTime = 0;
    std::vector<TInstance> m_instances;
};
