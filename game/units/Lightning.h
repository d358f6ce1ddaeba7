// CWLightning (kind 101): the flickering jagged bolt of the lightning spell,
// drawn between two pixel points for its lifetime, and DrawBlendedLine, the
// translucent patterned line its glow is drawn with.
//
// The bolt is a centre line with a line on either side of it (offsets -1 and
// +1) and h halo pairs further out (offsets -k - 2 and k + 2), each a
// polyline of n + 1 points from the source to the target. Every 100 ms the
// main bolt of a cast wanders to a new jagged path (Regenerate). The look
// draws from the local random sequence only: it changes nothing of the game.
//
// The object's save record, after the root's: source and target (4 x i16),
// segment length, step limit, outward and inward bias (4 x u16), the
// lifetime left (i32), the main-bolt mark (u32), the halo pairs (u16) and the
// start and end colours (2 x u32). A loaded bolt flickers on for the rest of
// its lifetime.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/object/VisualObject.h"

#include <cstdint>
#include <vector>

class CDC;
struct tagLightningCreateData;

constexpr std::uint16_t kMsgLightningStep = 8192;
constexpr std::uint32_t kLightningStepMs = 100;
// From this many existing bolts a new one gets no halo.
constexpr std::uint32_t kLightningHaloLimit = 45;
// From more shown bolts than this the main bolts drop their halo, and from
// more than the second every bolt thins its halo.
constexpr std::uint32_t kLightningShownForMainHalo = 6;
constexpr std::uint32_t kLightningShownForThinHalo = 18;
// The most points (all polylines together) one bolt may hold; a record that
// asks for more is refused.
constexpr std::uint32_t kLightningMaxPoints = 1u << 22;

// Draws a one-pixel line from (x1, y1) to (x2, y2) (relative to the
// surface's origin) with a 16-bit on/off pattern, drawn from its top bit and
// rotated left by one per pixel. On 16-bit surfaces each written pixel is the
// colour blended over the pixel below at `level` percent; 8-bit surfaces take
// the colour's low byte, 24- and 32-bit ones the colour itself, other depths
// nothing. Nothing is drawn when the clip rectangle is empty; equal end
// points set one pixel, unblended, through the surface's pixel operation.
void DrawBlendedLine(CDC* surface, int x1, int y1, int x2, int y2, DWORD colour, int level, WORD pattern);

// How many lightning objects are shown in the game view (local state).
std::uint32_t GetShownLightningCount();
// Puts the shown count back to 0 (a new game or test).
void ResetShownLightningCount();

class CWLightning : public CWVisualObject {
public:
    CWLightning();
    ~CWLightning() override;

    // Launches the bolt from its record (tagLightningCreateData): the root's
    // Init, the geometry, the colour table and a first path; then the first
    // step message after 100 ms. 1 when the root refuses, the record is too
    // short, its segment length is 0 or the bolt would hold more than
    // kLightningMaxPoints points.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Frees the polylines and the colour table, then the root's Done.
    void Done() override;
    // A record that is cut short, has no segment length or would hold too
    // many points is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // 8192: the bolt ends when its lifetime is used up (the object is then
    // gone and the answer is 0); a main bolt takes a new path; every step
    // uses 100 ms of its lifetime. Others go to the root.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    void Show() override;
    void Hide() override;
    // The bounding rectangle of the current path.
    void GetRect(TShortRect& rect) override;

    // A new jagged path between the same end points: see the class comment.
    virtual void Regenerate(std::uint16_t stepLimit, std::uint16_t outwardBias, std::uint16_t inwardBias);

    // What the tests and the view read.
    std::uint16_t GetSegmentCount() const { return m_segments; }
    std::int32_t GetLength() const { return m_length; }
    std::uint16_t GetHaloPairs() const { return m_haloPairs; }
    std::int32_t GetLifetime() const { return m_lifetime; }
    bool IsMainBolt() const { return m_mainBolt != 0; }
    bool IsShown() const { return m_shown; }
    // The normal: -dx / d and dy / d (0 and 0 when the end points coincide).
    double GetNormalX() const { return m_normalX; }
    double GetNormalY() const { return m_normalY; }
    // Point i of the polyline at `offset` across the line: 0 the centre, -1
    // and 1 the side lines, -k - 2 and k + 2 halo pair k. False for a line or
    // point the bolt does not have.
    bool GetPoint(std::int32_t offset, std::uint16_t index, std::int16_t& x, std::int16_t& y) const;
    WORD GetColour(std::uint16_t index) const { return index < m_colours.size() ? m_colours[index] : 0; }

private:
    struct TPolyline {
        std::vector<std::int16_t> x;
        std::vector<std::int16_t> y;
    };
    // The point at distance t along the line and offset o across it, each
    // coordinate truncated towards zero before the source is added.
    void PlacePoint(TPolyline& line, std::uint16_t index, double t, std::int32_t o);
    void PlaceEnds(TPolyline& line, std::int32_t o);
    void Widen(const TPolyline& line, std::uint16_t index);
    const TPolyline* LineAt(std::int32_t offset) const;
    void FreeArrays();
    // The geometry, the colour table and a first path from the bolt's
    // fields; false when the bolt would be too big or memory is short.
    bool Shape();

    std::int16_t m_sourceX = 0;
    std::int16_t m_sourceY = 0;
    std::int16_t m_targetX = 0;
    std::int16_t m_targetY = 0;
    std::int32_t m_length = 0;
    std::uint16_t m_segmentLength = 0;
    std::uint16_t m_segments = 0; // n
    double m_normalX = 0.0;       // -dx / d
    double m_normalY = 0.0;       // dy / d
    std::uint16_t m_stepLimit = 0;
    std::uint16_t m_outwardBias = 0;
    std::uint16_t m_inwardBias = 0;
    std::int32_t m_lifetime = 0;
    std::uint32_t m_mainBolt = 0;
    std::uint32_t m_startColour = 0;
    std::uint32_t m_endColour = 0;
    TPolyline m_centre;
    TPolyline m_minus;
    TPolyline m_plus;
    std::uint16_t m_haloPairs = 0;
    std::vector<TPolyline> m_haloMinus;
    std::vector<TPolyline> m_haloPlus;
    std::vector<WORD> m_colours;
    TShortRect m_rect{};
    bool m_shown = false;
    bool m_counted = false;
};
