/*
 * Builds, animates and draws a flickering jagged bolt, and holds the pixel-level line routine
 * behind its translucent glow. Init and Load both fill the plain parameters and then call Shape,
 * which sizes the polylines, fixes their ends, builds the colour table and has Regenerate lay the
 * first path. After that the step message drives the bolt: OnMessage re-lays the path of a main
 * bolt, uses up lifetime and finally destroys the object. Draw only reads what Shape and
 * Regenerate left. A count of shown bolts, shared by all of them and kept by Show, Hide and the
 * destructor, makes Draw cut back the glow when many are visible.
 */
#include "game/units/Lightning.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/units/SpellEffectRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Applied after a packed colour is shifted right by one, these masks clear the bit that each
// channel drops into its lower neighbour. In 565, white 0xFFFF becomes 0x7FFF and then 0x7BEF,
// which is red 15, green 31, blue 15.
constexpr WORD kHalfMask565 = 0x7BEF;
constexpr WORD kHalfMask555 = 0x3DEF;
constexpr int kHaloTopLevel = 50;
constexpr int kHaloLevelRange = 39;

struct TLightningModule {
    std::uint32_t shown = 0;
};

TLightningModule g_lightning;

bool DisplayIs565() {
    return GetGraphicsSettings().use565;
}

// Points are stored in 16 bits, so a result outside -32768 to 32767 loses its upper bits here.
std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// One written pixel of a blended line, at surface coordinates.
void WriteBlended(CDC& surface, const TPoint& origin, int x, int y, DWORD colour, int depth, bool is565,
                  const BYTE* map) {
    // The line is stepped and clipped in surface coordinates, while the pixel operations take
    // coordinates relative to the origin, so the origin comes off again here.
    const int rx = x - origin.x;
    const int ry = y - origin.y;
    switch (depth) {
    case 8:
        surface.PutPixel(rx, ry, colour & 0xFF);
        return;
    case 24:
        surface.PutPixel(rx, ry, colour & 0xFFFFFF);
        return;
    case 32:
        surface.PutPixel(rx, ry, colour);
        return;
    case 16: {
        if (!map)
            return;
        // The result is tested while still signed: a negative value means there is no pixel to
        // blend with, and after the cast it would pass for a colour.
        const std::int32_t below = surface.GetPixel(rx, ry);
        if (below < 0)
            return;
        const DWORD pixel = static_cast<DWORD>(below);
        surface.PutPixel(rx, ry,
                         is565 ? BlendPixel565(colour, pixel, map) : BlendPixel555(colour, pixel, map));
        return;
    }
    default:
        return;
    }
}

} // namespace

// The major axis is clipped once, by narrowing the range of steps before the loop; the minor axis
// is tested pixel by pixel inside it. Both leave the slope untouched, so a partly visible line
// covers the same pixels as the whole line would.
void DrawBlendedLine(CDC* surface, int x1, int y1, int x2, int y2, DWORD colour, int level, WORD pattern) {
    if (!surface)
        return;
    TRect clip;
    surface->GetClipRect(&clip);
    // The right and bottom edges belong to the rectangle, so equal edges still leave one column or
    // row; only crossed edges mean empty.
    if (clip.left > clip.right || clip.top > clip.bottom)
        return;
    if (x1 == x2 && y1 == y2) {
        surface->PutPixel(x1, y1, colour);
        return;
    }
    const CBitmap* bitmap = surface->GetBitmap();
    // A surface without a bitmap gets depth 0, for which WriteBlended writes nothing.
    const int depth = bitmap ? bitmap->GetBitsPerPixel() : 0;
    const bool is565 = bitmap && bitmap->GetKind() == PIXEL_KIND_565;
    const BYTE* map = depth == 16 ? BlendMapA(std::clamp(level, 0, 100)) : nullptr;

    // Surface coordinates: the clip rectangle and the end points both moved
    // by the origin.
    TPoint origin;
    surface->GetOrigin(&origin);
    const int left = clip.left + origin.x;
    const int right = clip.right + origin.x;
    const int top = clip.top + origin.y;
    const int bottom = clip.bottom + origin.y;
    const int sx1 = x1 + origin.x;
    const int sy1 = y1 + origin.y;
    const int sx2 = x2 + origin.x;
    const int sy2 = y2 + origin.y;
    // This rejects only lines with both ends beyond the same edge. A slanted line that passes a
    // corner gets through and is dropped by the tests further down.
    if ((sx1 < left && sx2 < left) || (sx1 > right && sx2 > right) || (sy1 < top && sy2 < top) ||
        (sy1 > bottom && sy2 > bottom))
        return;

    // Stepped along the major axis one pixel at a time, the minor coordinate
    // advancing by the 16.16 slope from the start's pixel centre.
    const bool majorX = std::abs(sx2 - sx1) >= std::abs(sy2 - sy1);
    const int majorFrom = majorX ? sx1 : sy1;
    const int majorTo = majorX ? sx2 : sy2;
    const int minorFrom = majorX ? sy1 : sx1;
    const int minorTo = majorX ? sy2 : sx2;
    const int majorLow = majorX ? left : top;
    const int majorHigh = majorX ? right : bottom;
    const int minorLow = majorX ? top : left;
    const int minorHigh = majorX ? bottom : right;
    const int span = std::abs(majorTo - majorFrom);
    const int majorStep = majorTo >= majorFrom ? 1 : -1;
    // The product is formed in 64 bits because a difference of 32768 or more times 65536 does not
    // fit in 32. From (0,0) to (10,4) the slope is 4 * 65536 / 10 = 26214.
    const std::int64_t slope = span != 0 ? (std::int64_t(minorTo - minorFrom) * 65536) / span : 0;
    // The added half makes the later shift by 16 round to the nearest pixel. With slope 26214,
    // step 2 gives 32768 + 52428 = 85196, which is row 1, and step 10 gives 294908, which is row
    // 4.
    const std::int64_t minorStart = std::int64_t(minorFrom) * 65536 + 0x8000;

    // The steps before the clip rectangle on the major axis are skipped; the
    // pattern turns by as many pixels.
    const int skip = std::max(0, majorStep > 0 ? majorLow - majorFrom : majorFrom - majorHigh);
    // Both limits count steps from the start point, whichever way the line runs. With a clip range
    // of 10 to 50, a line from 0 to 100 runs steps 10 to 50, and one from 100 to 0 runs steps 50
    // to 90.
    const int last = std::min(span, majorStep > 0 ? majorHigh - majorFrom : majorFrom - majorLow);
    if (skip > last)
        return;
    const int cut = skip % 16;
    // The pattern repeats every 16 pixels, so only the remainder of the skipped steps matters.
    // Skipping 20 pixels of 0xF0F0 rotates it by 4 to 0x0F0F.
    DWORD bits = cut != 0 ? ((DWORD(pattern) << cut) | (DWORD(pattern) >> (16 - cut))) & 0xFFFF : pattern;
    for (int i = skip; i <= last; ++i) {
        const int major = majorFrom + i * majorStep;
        const auto minor = static_cast<int>((minorStart + slope * i) >> 16);
        if ((bits & 0x8000) && minor >= minorLow && minor <= minorHigh)
            WriteBlended(*surface, origin, majorX ? major : minor, majorX ? minor : major, colour, depth,
                         is565, map);
        // The pattern turns even when the pixel was not written, so the dashes stay tied to the
        // position along the line.
        bits = ((bits << 1) | (bits >> 15)) & 0xFFFF;
    }
}

std::uint32_t GetShownLightningCount() {
    return g_lightning.shown;
}

// Bolts that are shown keep their own mark across this reset and may still be hidden or destroyed
// later. That is why every decrement first checks that the count is above 0: the unsigned value
// would otherwise wrap.
void ResetShownLightningCount() {
    g_lightning.shown = 0;
}

// ---- CWLightning ----

CWLightning::CWLightning() {
    // The object is counted from construction, before Init compares the count with the halo limit,
    // and stays counted until its destructor, whether it is shown or not.
    ChangeLightningObjectCount(1);
    m_counted = true;
}

CWLightning::~CWLightning() {
    // A bolt destroyed while still shown, without a call to Hide, gives back its place in the
    // shown count here.
    if (m_shown && g_lightning.shown > 0)
        --g_lightning.shown;
    if (m_counted)
        ChangeLightningObjectCount(-1);
}

std::uint32_t CWLightning::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    // The size must be checked before the downcast, as the fields read below exist only in a
    // record of at least this length.
    if (createData->size < sizeof(tagLightningCreateData))
        return 1;
    const auto& record = *static_cast<const tagLightningCreateData*>(createData);
    // Shape divides by the segment length.
    if (record.segmentLength == 0)
        return 1;
    m_sourceX = record.sourceX;
    m_sourceY = record.sourceY;
    m_targetX = record.targetX;
    m_targetY = record.targetY;
    m_segmentLength = record.segmentLength;
    m_stepLimit = record.stepLimit;
    m_outwardBias = record.outwardBias;
    m_inwardBias = record.inwardBias;
    // A larger unsigned value would turn negative in the signed field, and the bolt would end at
    // its first step.
    m_lifetime = static_cast<std::int32_t>(std::min<std::uint32_t>(record.lifetime, 0x7FFFFFFF));
    m_mainBolt = record.mainBolt;
    m_haloPairs = GetLightningObjectCount() <= kLightningHaloLimit ? record.haloPairs : 0;
    m_startColour = record.startColour;
    m_endColour = record.endColour;
    // The message is posted only after Shape has succeeded, so a refused bolt leaves no step
    // pending.
    if (!Shape())
        return 1;
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kLightningStepMs, kMsgLightningStep, 0, 0);
    return 0;
}

// Expects the end points, segment length, biases, halo pairs and colours to be set already. The
// order inside matters: m_segments and the arrays must stand before the ends are placed, and the
// ends before Regenerate, which reads them for the bounding rectangle.
bool CWLightning::Shape() {
    // The normal is set only for a line of some length; coinciding end
    // points leave it at 0, so that every point lies on the source.
    const auto dx = static_cast<std::int16_t>(m_targetX - m_sourceX);
    const auto dy = static_cast<std::int16_t>(m_targetY - m_sourceY);
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    m_normalX = 0.0;
    m_normalY = 0.0;
    if (d != 0.0) {
        m_normalX = -double(dx) / d;
        m_normalY = double(dy) / d;
    }
    m_length = static_cast<std::int32_t>(d);
    // The division drops the remainder, which the last segment takes up. A distance of 105 with
    // segment length 10 gives 10 segments: inner points at 10 to 90, then one last stretch of 15
    // to the target.
    std::int32_t segments = m_length / m_segmentLength;
    // At least one inner point is needed for a bend. A distance of 15 with segment length 10 is
    // raised from 1 segment to 2 and m_length becomes 20, while the end points stay where they
    // are.
    if (segments < 2) {
        segments = 2;
        m_length = 2 * m_segmentLength;
    }
    // Counts the points of the centre, the two side lines and both lines of each halo pair before
    // anything is allocated: 10 segments with 3 halo pairs need 11 * 9 = 99. The bound on segments
    // keeps n + 1 within 16 bits, which the 16-bit loop in Draw needs in order to end.
    const std::uint64_t points = std::uint64_t(segments + 1) * (3 + 2 * std::uint64_t(m_haloPairs));
    if (segments > 0xFFFE || points > kLightningMaxPoints)
        return false;
    m_segments = static_cast<std::uint16_t>(segments);

    const std::size_t count = std::size_t(m_segments) + 1;
    try {
        for (TPolyline* line : {&m_centre, &m_minus, &m_plus}) {
            line->x.assign(count, 0);
            line->y.assign(count, 0);
        }
        m_haloMinus.assign(m_haloPairs, TPolyline{});
        m_haloPlus.assign(m_haloPairs, TPolyline{});
        for (std::uint16_t k = 0; k < m_haloPairs; ++k) {
            for (TPolyline* line : {&m_haloMinus[k], &m_haloPlus[k]}) {
                line->x.assign(count, 0);
                line->y.assign(count, 0);
            }
        }
        m_colours.assign(count, 0);
    } catch (const std::bad_alloc&) {
        // Some arrays may already be sized when memory runs out. Freeing them all leaves the
        // centre line empty, the state in which Regenerate and Draw do nothing.
        FreeArrays();
        return false;
    }
    // The ends are placed once only, since Regenerate moves just the points between them.
    PlaceEnds(m_centre, 0);
    PlaceEnds(m_minus, -1);
    PlaceEnds(m_plus, 1);
    for (std::uint16_t k = 0; k < m_haloPairs; ++k) {
        PlaceEnds(m_haloMinus[k], -k - 2);
        PlaceEnds(m_haloPlus[k], k + 2);
    }

    // The colours fade from the start colour at both ends to the end colour
    // in the middle, channel by channel.
    const std::int32_t half = m_segments / 2;
    const bool is565 = DisplayIs565();
    for (std::int32_t i = 0; i <= half; ++i) {
        DWORD rgb = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const std::int32_t from = (m_startColour >> shift) & 0xFF;
            const std::int32_t to = (m_endColour >> shift) & 0xFF;
            // Going from 255 to 55 with half = 4, step 1 gives 255 + (-200 * 1 / 4) = 205 and step
            // 4 gives 55.
            const std::int32_t channel = half != 0 ? from + (to - from) * i / half : from;
            rgb |= DWORD(channel & 0xFF) << shift;
        }
        const WORD packed = RgbTo16(rgb, is565);
        // Each colour is written from both ends inwards. With 5 segments half is 2, so steps 0, 1
        // and 2 fill 0 and 5, 1 and 4, 2 and 3; with an even count the last step writes the middle
        // entry twice.
        m_colours[i] = packed;
        m_colours[m_segments - i] = packed;
    }

    Regenerate(m_stepLimit, m_outwardBias, m_inwardBias);
    return true;
}

// The order and widths must match Load field by field. The path, the colour table and the shown
// mark are not written: Shape rebuilds the first two, so a loaded bolt has the same ends but a new
// random path.
std::uint32_t CWLightning::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    for (std::int16_t v : {m_sourceX, m_sourceY, m_targetX, m_targetY})
        WriteSaveU16(writer, static_cast<std::uint16_t>(v));
    for (std::uint16_t v : {m_segmentLength, m_stepLimit, m_outwardBias, m_inwardBias})
        WriteSaveU16(writer, v);
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_lifetime));
    WriteSaveU32(writer, m_mainBolt);
    WriteSaveU16(writer, m_haloPairs);
    WriteSaveU32(writer, m_startColour);
    WriteSaveU32(writer, m_endColour);
    return 0;
}

std::uint32_t CWLightning::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    std::int16_t ends[4];
    for (std::int16_t& v : ends)
        v = static_cast<std::int16_t>(ReadSaveU16(reader));
    std::uint16_t shape[4];
    for (std::uint16_t& v : shape)
        v = ReadSaveU16(reader);
    const auto lifetime = static_cast<std::int32_t>(ReadSaveU32(reader));
    const std::uint32_t mainBolt = ReadSaveU32(reader);
    const std::uint16_t haloPairs = ReadSaveU16(reader);
    const std::uint32_t startColour = ReadSaveU32(reader);
    const std::uint32_t endColour = ReadSaveU32(reader);
    // The reads go into locals and are checked once, after the last one, so a record refused here
    // leaves the bolt's own fields as they were. The root's part has been loaded by then.
    if (reader.Failed() || shape[0] == 0)
        return 1;
    m_sourceX = ends[0];
    m_sourceY = ends[1];
    m_targetX = ends[2];
    m_targetY = ends[3];
    m_segmentLength = shape[0];
    m_stepLimit = shape[1];
    m_outwardBias = shape[2];
    m_inwardBias = shape[3];
    m_lifetime = lifetime;
    m_mainBolt = mainBolt;
    // The saved number of pairs is taken as it is; the limit on existing bolts is applied only in
    // Init.
    m_haloPairs = haloPairs;
    m_startColour = startColour;
    m_endColour = endColour;
    return Shape() ? 0 : 1;
}

// Swapping with an empty temporary gives the memory back at once, whereas clear() would keep the
// capacity.
void CWLightning::FreeArrays() {
    for (TPolyline* line : {&m_centre, &m_minus, &m_plus}) {
        std::vector<std::int16_t>().swap(line->x);
        std::vector<std::int16_t>().swap(line->y);
    }
    std::vector<TPolyline>().swap(m_haloMinus);
    std::vector<TPolyline>().swap(m_haloPlus);
    std::vector<WORD>().swap(m_colours);
}

void CWLightning::Done() {
    FreeArrays();
    CWVisualObject::Done();
}

// With source (100,100), target (130,140) and d = 50 the normal is (-0.6, 0.8). For t = 10 and o =
// 5, ox = 4 + 6 = 10 and oy = -3 + 8 = 5, so the point is (110,105).
void CWLightning::PlacePoint(TPolyline& line, std::uint16_t index, double t, std::int32_t o) {
    // x = o dy / d + t dx / d, y = -o dx / d + t dy / d, with the normal
    // (-dx / d, dy / d).
    const double ox = double(o) * m_normalY - t * m_normalX;
    const double oy = double(o) * m_normalX + t * m_normalY;
    line.x[index] = Short(m_sourceX + static_cast<std::int32_t>(std::trunc(ox)));
    line.y[index] = Short(m_sourceY + static_cast<std::int32_t>(std::trunc(oy)));
}

// The far end is measured from the target itself and not from a distance along the line, because n
// segment lengths rarely add up to the exact distance.
void CWLightning::PlaceEnds(TPolyline& line, std::int32_t o) {
    PlacePoint(line, 0, 0.0, o);
    line.x[m_segments] = Short(m_targetX + static_cast<std::int32_t>(std::trunc(double(o) * m_normalY)));
    line.y[m_segments] = Short(m_targetY + static_cast<std::int32_t>(std::trunc(double(o) * m_normalX)));
}

// Can only enlarge m_rect, so the rectangle must first be set to a real point of the current path.
// Right and bottom are the largest coordinates themselves, not one past them.
void CWLightning::Widen(const TPolyline& line, std::uint16_t index) {
    const std::int16_t x = line.x[index];
    const std::int16_t y = line.y[index];
    m_rect.left = std::min(m_rect.left, x);
    m_rect.right = std::max(m_rect.right, x);
    m_rect.top = std::min(m_rect.top, y);
    m_rect.bottom = std::max(m_rect.bottom, y);
}

// The path is a random walk of the offset o across the straight line, one step per inner point.
// Early on it is nudged away from the line and later back towards it, so that it bulges and then
// heads for the target.
void CWLightning::Regenerate(std::uint16_t stepLimit, std::uint16_t outwardBias, std::uint16_t inwardBias) {
    if (m_centre.x.empty())
        return;
    const std::uint16_t n = m_segments;
    TShortRect rect{m_centre.x[0], m_centre.y[0], m_centre.x[0], m_centre.y[0]};
    // Starting afresh from one point lets the rectangle shrink when the new path is narrower than
    // the last.
    m_rect = rect;
    for (std::uint16_t k = 0; k < m_haloPairs; ++k) {
        Widen(m_haloMinus[k], 0);
        Widen(m_haloMinus[k], n);
        Widen(m_haloPlus[k], 0);
        Widen(m_haloPlus[k], n);
    }
    Widen(m_minus, 0);
    Widen(m_plus, 0);
    Widen(m_centre, n);
    Widen(m_minus, n);
    Widen(m_plus, n);
    if (n < 2)
        return;

    std::int32_t o = 0;
    for (std::uint16_t i = 1; i < n; ++i) {
        const double t = double(m_segmentLength) * i;
        bool up = GetLocalRandom(0, 1) == 1; // o + step, else o - step
        if (o != 0) {
            // Away means that the step would increase the distance from the straight line. At o =
            // 0 both directions do, so the coin toss stands there.
            const bool away = (o > 0) == up;
            // In the first third (points 1 and 2 when n = 10) a step towards the line is turned
            // outwards with a chance of 1 in outwardBias + 1; afterwards a step away is turned
            // back with 1 in inwardBias + 1. A larger bias therefore pulls less: 0 turns every
            // such step, 1 turns half of them.
            if (i < n / 3) {
                if (!away && GetLocalRandom(0, outwardBias) == 0)
                    up = !up;
            } else if (away && GetLocalRandom(0, inwardBias) == 0) {
                up = !up;
            }
        }
        // The step may be 0, and nothing but the inward pull limits how far o drifts.
        const std::int32_t step = GetLocalRandom(0, stepLimit);
        o = up ? o + step : o - step;

        // Every line uses the same o plus its fixed offset, so the side lines and halo follow each
        // bend of the centre at an even spacing.
        PlacePoint(m_centre, i, t, o);
        PlacePoint(m_minus, i, t, o - 1);
        PlacePoint(m_plus, i, t, o + 1);
        Widen(m_centre, i);
        Widen(m_minus, i);
        Widen(m_plus, i);
        for (std::uint16_t k = 0; k < m_haloPairs; ++k) {
            PlacePoint(m_haloMinus[k], i, t, o - k - 2);
            PlacePoint(m_haloPlus[k], i, t, o + k + 2);
            Widen(m_haloMinus[k], i);
            Widen(m_haloPlus[k], i);
        }
    }
}

std::uint32_t CWLightning::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgLightningStep)
        return CWVisualObject::OnMessage(thread);
    // The lifetime is tested before this step is charged. A bolt of 250 goes to 150, 50 and -50 at
    // the first three messages and is destroyed at the fourth.
    if (m_lifetime < 1) {
        // The bolt ends inside its own message: nothing of it is touched
        // after this, and the answer 0 ends the message.
        DestroyObject(this);
        return 0;
    }
    // Regenerate replaces m_rect, so the area is invalidated once while the old path still stands
    // and again for the new one. Other bolts keep their first path and need no repaint here.
    if (m_mainBolt != 0) {
        Invalidate(nullptr);
        Regenerate(m_stepLimit, m_outwardBias, m_inwardBias);
        Invalidate(nullptr);
    }
    m_lifetime -= static_cast<std::int32_t>(kLightningStepMs);
    // The answer is the delay until the next step, which keeps the message going after the single
    // post in Init.
    return kLightningStepMs;
}

void CWLightning::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || m_centre.x.empty())
        return;
    const WORD halfMask = DisplayIs565() ? kHalfMask565 : kHalfMask555;
    const std::uint32_t shown = g_lightning.shown;
    std::uint32_t pairs = m_haloPairs;
    // Beyond the second threshold the pairs shrink in proportion: 4 pairs with 24 bolts shown
    // leave 4 * 18 / 24 = 3. The outermost pairs go first, because the loop below counts from the
    // inside.
    if (shown > kLightningShownForMainHalo && m_mainBolt != 0)
        pairs = 0;
    else if (shown > kLightningShownForThinHalo)
        pairs = (pairs * kLightningShownForThinHalo) / shown;
    auto line = [&](const TPolyline& poly, std::uint16_t i, DWORD colour, int level, bool blended) {
        const int x1 = poly.x[i - 1] - viewX;
        const int y1 = poly.y[i - 1] - viewY;
        const int x2 = poly.x[i] - viewX;
        const int y2 = poly.y[i] - viewY;
        if (blended)
            DrawBlendedLine(surface, x1, y1, x2, y2, colour, level, LINE_PATTERN_SOLID);
        else
            surface->DrawLine(x1, y1, x2, y2, colour, LINE_PATTERN_SOLID);
    };
    for (std::uint16_t i = 1; i <= m_segments; ++i) {
        const WORD colour = m_colours[i];
        const WORD half = static_cast<WORD>((colour >> 1) & halfMask);
        for (std::uint32_t k = 0; k < pairs && k < m_haloPairs; ++k) {
            // The glow weakens outwards: 3 pairs get levels 37, 24 and 11. The divisor is the
            // bolt's full number of pairs, so thinning leaves the remaining levels unchanged; it
            // cannot be 0, as the loop then has no pass.
            const int level = kHaloTopLevel - static_cast<int>(((k + 1) * kHaloLevelRange) / m_haloPairs);
            line(m_haloMinus[k], i, half, level, true);
            line(m_haloPlus[k], i, half, level, true);
        }
        // Within a segment the opaque lines follow the glow, so no halo is blended over them, and
        // the bright centre comes last to stay on top of its half-bright neighbours.
        line(m_minus, i, half, 0, false);
        line(m_plus, i, half, 0, false);
        line(m_centre, i, colour, 0, false);
    }
}

void CWLightning::Show() {
    CWVisualObject::Show();
    // The mark lets repeated calls count the bolt once, so that a single Hide takes it out again.
    if (!m_shown) {
        m_shown = true;
        ++g_lightning.shown;
    }
}

void CWLightning::Hide() {
    if (m_shown) {
        m_shown = false;
        if (g_lightning.shown > 0)
            --g_lightning.shown;
    }
    CWVisualObject::Hide();
}

// The rectangle is in the same coordinates as the source and target; the view offset is subtracted
// only in Draw.
void CWLightning::GetRect(TShortRect& rect) {
    rect = m_rect;
}

const CWLightning::TPolyline* CWLightning::LineAt(std::int32_t offset) const {
    if (offset == 0)
        return &m_centre;
    if (offset == -1)
        return &m_minus;
    if (offset == 1)
        return &m_plus;
    // Halo offsets start at 2 on either side, so offset -3 gives k = 1, the second line of
    // m_haloMinus.
    const std::int32_t k = std::abs(offset) - 2;
    if (k >= m_haloPairs)
        return nullptr;
    return offset < 0 ? &m_haloMinus[k] : &m_haloPlus[k];
}

// On false, x and y keep the caller's values.
bool CWLightning::GetPoint(std::int32_t offset, std::uint16_t index, std::int16_t& x, std::int16_t& y) const {
    const TPolyline* line = LineAt(offset);
    if (!line || index >= line->x.size())
        return false;
    x = line->x[index];
    y = line->y[index];
    return true;
}
