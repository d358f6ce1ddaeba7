// Small map features: ruins that a kingdom holds by standing on them and
// that earn score every second, debris left by destroyed buildings and
// walls, and drifting clouds. ConstructMapFeature makes the objects of these
// kinds and of the fields, farms and deposits for the building services.
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>

constexpr std::uint16_t kKindRuin = 83;
constexpr std::uint16_t kMsgRuinClaim = 16912;
constexpr std::uint32_t kRuinClaimPeriodMs = 1000;
constexpr std::uint16_t kMsgDebrisStep = 1;
constexpr std::uint32_t kDebrisStepMs = 2000;
constexpr std::int16_t kDebrisMaxSize = 6;
// A debris record reaches its "stays" word (u32 at 92).
constexpr std::uint16_t kDebrisRecordMinSize = 96;
constexpr std::uint16_t kMsgCloudLifetime = 1;
constexpr std::uint16_t kMsgCloudDrift = 2;
constexpr std::uint32_t kCloudFirstDriftMs = 150;
constexpr std::uint32_t kCloudDriftMs = 100;
constexpr std::uint32_t kCloudLifetimeRetryMs = 500;
constexpr std::uint32_t kCloudToolLifetime = 60000;
// A cloud record reaches its drift (i16 at 58 and 60).
constexpr std::uint16_t kCloudRecordMinSize = 62;

// The object of a field, farm, deposit, ruin, debris or cloud kind; null for
// any other kind or when memory is short.
CWVisualObject* ConstructMapFeature(std::uint16_t kind);

// The one kingdom whose units stand in the cell rectangle and count
// (`counts`, asked with the unit and its kingdom 1-8); 0 when none counts or
// units of two kingdoms do. The ruin's claim and the magic gateway's capture.
std::uint8_t FindSoleKingdomInRect(const TShortRect& rect,
                                   bool (*counts)(const CWVisualObject& unit, std::uint8_t kingdom));

// Kind 83.
class CWRuin : public CWBuilding {
public:
    // Flags 0x8020.
    CWRuin();

    // The picture named in the record (char[32] at 56), the building's Init,
    // the picture shown; unless a preview the claim check every second.
    // mannaValue is the picture's ruin points. 1 without such a picture or
    // for a record too short to name one.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // 16912: the owner scores, then a sole kingdom standing on the ruin takes
    // it. Answers 1000.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10002: the panel with "mannaicon" and the value.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagIconDef* GetIcon() const override;
    // Leaves the old kingdom's lists and joins the new one's (kingdom 0 has
    // none), takes the new kingdom's colours.
    std::uint32_t ChangeKingdom(std::uint8_t kingdom) override;
    // A ruin registers its cells without blocking them: units stand on it
    // to claim it.
    void Occupy() override;
    void Vacate() override;
    // The building's record (the ruin saves nothing of its own): the value
    // comes from the restored picture again.
    std::uint32_t Load(CSaveReader& reader) override;

    // The kingdom that alone stands on the ruin with counting units (of
    // kingdoms 1-8 in play, flagged 0x10000); 0 when none or several.
    std::uint8_t FindClaimant();

    std::uint16_t mannaValue = 0;
};

// Kind 87.
class CWDebris : public CWVisualObject {
public:
    // Depth 1, flag 2.
    CWDebris();

    // width (u16 at 56) and height (u16 at 58), each at most 6, stays (u32
    // at 92); the picture named at 60, or "debris<w>x<h>" when the name is
    // empty, "debris3x3" when that is missing. Frame 0; the next step in
    // 2000 ms. 1 for a record too short or without a picture.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // One frame on every 2000 ms; back at frame 0 the debris goes, or, when
    // it stays, rests on its last frame for good.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // Nothing is drawn while the debris lies in the fog.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    tagDrawDef* GetCurrentDrawDef() const override;
    // The root's record, then width (u16), height (u16), stays (u32). A
    // size above 6 is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint16_t debrisWidth = 0;
    std::uint16_t debrisHeight = 0;
    std::uint32_t stays = 0;

private:
    tagDrawDef* m_picture = nullptr;
};

// Kind 84.
class CWCloud : public CWVisualObject {
public:
    // Depth 400.
    CWCloud();

    // Unless a preview: the drift (i16 at 58 and 60) and the lifetime (u16
    // at 56), a frame from the local random sequence, the weather's cloud
    // count raised, the lifetime check after the lifetime and the first
    // drift after 150 ms. 1 for a record too short.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // 2 drifts by (dx, dy) and answers 100; 1 keeps the cloud while it is
    // near the view (again in 500 ms), else it goes.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The preview: 257 moves it to a pixel point, 274 makes a cloud there
    // (lifetime 60000 ms, a random drift).
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The root's record, then dx, dy (i16), lifetime (u16).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The shadow (the second picture) 50 pixels right and 88 down, then the
    // cloud; the rectangle reaches as far right and down as the shadow.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    void GetRect(TShortRect& rect) override;

    // One drift step.
    void Drift();

    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::uint16_t lifetime = 0;

private:
    bool m_counted = false;
};
