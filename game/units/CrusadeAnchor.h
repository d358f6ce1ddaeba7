// CWCrusadeanchor (kind 116): the anchor of a kingdom's crusade. It stands
// near a cathedral of its kingdom and brings 20 crusaders (kind 11) onto the
// map around itself, a few every 500 ms, on the plain land cells within 7
// cells of it. A crusader brought or given to it counts as one of its own;
// when the last of them dies after all 20 came, the anchor ends. A kingdom
// has at most one anchor at a time (the kingdom record holds its handle) and
// numbers its crusades.
//
// A trial anchor (made inside another object, for the placement preview)
// only answers the placement test.
//
// Save record, after the root's: u16 crusaders alive, u16 crusaders still to
// come, u16 crusade number. The candidate cells and the trial crusader are
// made again after a load.
#pragma once

#include "game/objects/object/VisualObject.h"
#include "game/units/CrusadeSeam.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t kKindCrusadeAnchor = 116;
constexpr std::uint16_t kMsgCrusadeSummon = 8711;
constexpr std::uint16_t kMsgCrusadeAnchorFrame = 16916;
constexpr std::uint32_t kCrusadeSummonMs = 500;
constexpr std::uint32_t kCrusadeAnchorFrameMs = 150;
constexpr std::uint16_t kCrusadersPerCrusade = 20;
// Cells around the anchor where its crusaders may appear, each way.
constexpr std::int16_t kCrusadeAreaRadius = 7;
// The event of the placement preview: the player puts the anchor down.
constexpr std::uint32_t kEventPlaceAnchor = 274;
// The order that selects the anchor's crusaders.
constexpr std::uint16_t kCmdSelectCrusaders = 125;

class CWCrusadeanchor : public CWVisualObject {
public:
    CWCrusadeanchor();

    // The root's Init; a trial object stops there. Otherwise refused (1)
    // without a kingdom record or while the kingdom has an anchor, or when
    // the trial crusader cannot be made. Takes the kingdom's next crusade
    // number, 20 crusaders to come, the candidate cells; starts the summons
    // (500 ms) and the frames (150 ms) and plays the sound.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Unless a trial object: the kingdom forgets it (when it is the
    // kingdom's anchor), the candidates and the trial crusader go. Then the
    // root's Done.
    void Done() override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 274: the player puts the anchor down (see the class comment).
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // 10002: the information panel; others go to the root.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The root's, then the cell is marked taken and the anchor is entered
    // into the object hash; Vacate takes both back. Each acts once.
    void Occupy() override;
    void Vacate() override;
    // The root's test, and a cathedral of the kingdom within 20 cells.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;
    // "select_crusaders" selects every crusader of this anchor; other orders
    // go to the root.
    void UsePower(tagOrderDef* order) override;

    // A crusader joins: one more alive.
    void AddCrusader();
    // A crusader leaves (dies): one fewer alive (never below 0). With none
    // alive and none to come the anchor ends (it is then gone); otherwise
    // its panel is refreshed.
    void RemoveCrusader();

    std::uint16_t GetCrusadersAlive() const { return m_alive; }
    std::uint16_t GetCrusadersToCome() const { return m_toCome; }
    std::uint16_t GetCrusadeNumber() const { return m_crusadeNumber; }
    const std::vector<std::uint32_t>& GetCandidates() const { return m_candidates; }
    CWVisualObject* GetTrialCrusader() const { return m_trial; }

private:
    bool IsTrial() const { return (m_flags & kObjNotOnMap) != 0; }
    // The plain land cells of the area around the anchor, row by row.
    void BuildCandidates();
    // The trial crusader, made when missing; null when it cannot be made.
    CWVisualObject* TrialCrusader();
    void Summon();

    std::uint16_t m_alive = 0;
    std::uint16_t m_toCome = 0;
    std::uint16_t m_crusadeNumber = 0;
    std::vector<std::uint32_t> m_candidates; // x low, y high
    CWVisualObject* m_trial = nullptr;
    bool m_occupied = false;
};

// The crusader's seam answered by the anchor: joining raises the anchor's
// count, leaving lowers it. Installed by the unit services.
class CCrusadeAnchorServices : public CCrusadeServices {
public:
    void JoinCrusade(CWVisualObject& anchor, CWUnit& crusader) override;
    void LeaveCrusade(CWVisualObject& anchor, CWUnit& crusader) override;
};

// Installs the anchor's answer to the crusader's seam (SetCrusadeServices).
void InstallCrusadeAnchorServices();
