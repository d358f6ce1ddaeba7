/*
 * Draws falling drops or flakes straight onto a locked 16-bit display surface and plays the
 * matching sounds. A timed message runs Update, which takes the old particles off, adjusts wind
 * and count, then moves and draws the particles again. Each particle keeps the pixels it covered,
 * so removal has to run in the reverse order of drawing. The view's paint and scroll hooks wrap
 * the view's own drawing: the begin hook removes particles that would smear, the end hook puts
 * them back. Place and surface are refreshed before use, and the surface pointer is dropped before
 * the caller gets the surface back. One rain exists at a time, held in g_rain, and it deletes
 * itself once it has faded to nothing.
 */
#include "game/buildings/Rain.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/buildings/RainMask.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/PixelTables.h"
#include "gamedata/defs/TerrainSets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

const char* const CLASSID_CParticle = "CParticle";

namespace {

// Set by Create or by a successful Load, and cleared by the destructor of the very object it
// points to.
CWRain* g_rain = nullptr;

// Bits 9 to 19 of a sight corner; one of them set is enough for the corner to count as seen.
constexpr std::uint32_t kSeenCornerBits = 0xFFE00;
// Both bits are compared, so a cell word with 0x20000 set as well as 0x40000 does not match.
constexpr std::uint32_t kWaterMask = 0x60000;
constexpr std::uint32_t kWaterValue = 0x40000;
// Lifetimes are counted in moves and varied by up to 10 either way, so a drop gets 10 to 30 and a
// flake 35 to 55.
constexpr std::int16_t kDropLife = 20;
constexpr std::int16_t kFlakeLife = 45;
// A drop shows its splash (and stops) in its last three moves.
constexpr std::int16_t kSplashLife = 3;
// The next sound is asked for this long before the current one ends, so that no gap is heard
// between them.
constexpr std::uint32_t kSoundOverlapMs = 700;
constexpr std::uint32_t kPausedSoundRetryMs = 1000;
constexpr std::uint32_t kPauseSoundsStopped = 1u << 2;
// Bounds the shift in PlayFolderSound: 11025 shifted by 16 is 722534400, well inside 64 bits.
constexpr std::uint32_t kMaxRateBits = 16;

const char* const kRainSoundFolders[3] = {"sound\\rain\\light", "sound\\rain\\mid", "sound\\rain\\heavy"};

// Copying the bytes avoids any demand on the alignment of the pixel address.
std::uint16_t LoadPixel(const std::uint8_t* p) {
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void StorePixel(std::uint8_t* p, std::uint16_t value) {
    std::memcpy(p, &value, sizeof value);
}

// Saturates instead of wrapping round: 40000 becomes 32767, not a negative position on the other
// side.
std::int16_t ClampToI16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

bool Is16BitKind(int kind) {
    return kind == PIXEL_KIND_555 || kind == PIXEL_KIND_565;
}

// The side of a flake's block (2 or 3), 4 for a drop.
int BlockSide(std::uint8_t frame) {
    if (frame == kFrameSmallFlake)
        return 2;
    if (frame == kFrameLargeFlake)
        return 3;
    return 4;
}

// The source pixel (x, y) of a locked drop image, or the image's green (drawn
// as nothing) outside it.
std::uint16_t ImagePixel(const CBitmap* bitmap, const std::uint8_t* pixels, std::uint16_t green, int x,
                         int y) {
    // A missing or unlocked image gives green everywhere, so drops without pictures are simply
    // invisible.
    if (!bitmap || !pixels || x < 0 || y < 0 || x >= bitmap->GetWidth() || y >= bitmap->GetHeight())
        return green;
    return LoadPixel(pixels + bitmap->RowOffset(y) + std::ptrdiff_t(x) * 2);
}

} // namespace

// Sorts the slope a / b, as a percentage, into five classes from 0 (strongly negative) through 2
// (nearly straight) to 4. A wind of -10 with a fall of 30 gives -33 and so class 1; 10 with 26
// gives 38 and class 3.
std::uint8_t GetDirectionClass(std::int32_t a, std::int32_t b) {
    std::int32_t p;
    // Without a vertical part there is no ratio, so the sign of a alone picks class 0 or 4, and a
    // zero a gives class 2.
    if (b == 0)
        p = a > 0 ? 100 : a < 0 ? -100 : 0;
    else
        p = static_cast<std::int32_t>(std::int64_t(a) * 100 / b);
    if (p < -80)
        return 0;
    if (p > 80)
        return 4;
    if (p < -30)
        return 1;
    if (p > 30)
        return 3;
    return 2;
}

// Brings a coordinate into 0 to size - 4, which leaves room for a whole 4-pixel block. With size
// 640 the span is 636: -5 becomes 631 and 640 becomes 4. The remainder handles values more than
// one span away, and a size of 4 or less gives 0.
std::int32_t WrapRainCoordinate(std::int32_t c, std::int32_t size) {
    const std::int32_t s = size - 4;
    if (s <= 0)
        return 0;
    if (c < 0)
        return c >= -s ? c + s : c % s + s;
    if (c > s)
        return c < 2 * s ? c - s : c % s;
    return c;
}

// ---- CParticle ----

CParticle::CParticle() = default;

TClassID CParticle::GetClassID() const {
    return CLASSID_CParticle;
}

void* CParticle::IsA(TClassID id) {
    return id == CLASSID_CParticle ? this : CObject::IsA(id);
}

// Puts the saved pixels back. Clearing the drawn mark makes a second call do nothing, so old
// pixels are not written over a newer picture.
void CParticle::Erase(const CWRain& rain) {
    if (state != kParticleShown || !rain.HasSurface() || !drawn)
        return;
    drawn = false;
    // The saved pixels are packed by this side, so the frame must not change between a flake and a
    // drop while the particle is drawn. PickFrame keeps to that.
    const int side = BlockSide(frame);
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            if (std::uint8_t* p = rain.SurfacePixel(x + col, y + row))
                StorePixel(p, background[row * side + col]);
}

// Saves the pixels under the block before changing them, which is what Erase later restores.
// Flakes are solid squares of one colour; drops are mixed half and half with the display.
void CParticle::Draw(const CWRain& rain) {
    if (state != kParticleShown || !rain.HasSurface())
        return;
    const int side = BlockSide(frame);
    if (side < 4) {
        for (int row = 0; row < side; ++row) {
            for (int col = 0; col < side; ++col) {
                std::uint8_t* p = rain.SurfacePixel(x + col, y + row);
                // Pixels outside the surface are stored as 0 just to fill the block; Erase skips
                // positions that have no surface pixel.
                background[row * side + col] = p ? LoadPixel(p) : 0;
                if (p)
                    StorePixel(p, colour);
            }
        }
        drawn = true;
        return;
    }
    const CBitmap* image;
    const std::uint8_t* pixels;
    std::uint16_t green;
    int srcX;
    int srcY;
    if (life >= kSplashLife) {
        image = rain.GetDropsBitmap();
        pixels = rain.GetDropsPixels();
        green = rain.GetDropsGreen();
        // Taking off the near offset lets near and far drops share the same picture columns, each
        // 4 pixels wide: column 3 starts at pixel 12.
        srcX = 4 * (frame >= kFrameNearDrops ? frame - kFrameNearDrops : frame);
        srcY = 0;
    } else {
        image = rain.GetFallsBitmap();
        pixels = rain.GetFallsPixels();
        green = rain.GetFallsGreen();
        const TMainViewPlace& place = rain.GetPlace();
        // The position within the view plus the view's origin gives map pixels, and a map cell is
        // 32 pixels wide.
        const TMapCell* cell = GetMapCell((place.originX + x) / 32, (place.originY + y) / 32);
        srcX = cell && (cell->word & kWaterMask) == kWaterValue ? 4 : 0;
        // Move has already counted life down, so the splash is drawn with life 2, 1 and 0, which
        // pick the rows starting at 0, 4 and 8.
        srcY = 4 * (2 - std::max<std::int16_t>(life, 0));
    }
    const std::uint16_t m = rain.GetBlendMask();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            std::uint8_t* p = rain.SurfacePixel(x + col, y + row);
            if (!p) {
                background[row * 4 + col] = 0;
                continue;
            }
            const std::uint16_t d = LoadPixel(p);
            background[row * 4 + col] = d;
            const std::uint16_t s = ImagePixel(image, pixels, green, srcX + col, srcY + row);
            // Averages both pixels in one addition. The mask has removed the bits that would slide
            // into the neighbouring channel, and the sum is made in a wider integer: 0xF7DE +
            // 0xF7DE is 0x1EFBC, which halves back to 0xF7DE.
            if (s != green)
                StorePixel(p, static_cast<std::uint16_t>(((s & m) + (d & m)) >> 1));
        }
    }
    drawn = true;
}

// A particle whose life has run out is reused at a random place with a new life, and already moves
// in the same call. The caller must wrap the position afterwards, since the result may lie outside
// the view.
void CParticle::Move(const CWRain& rain) {
    const bool drop = frame < 100;
    if (life <= 0) {
        x = static_cast<std::int16_t>(GetLocalRandom(0, rain.GetViewWidth() - 5));
        y = static_cast<std::int16_t>(GetLocalRandom(0, rain.GetViewHeight() - 5));
        life = static_cast<std::int16_t>(GetLocalRandom(-10, 10) + (drop ? kDropLife : kFlakeLife));
    }
    if (!drop) {
        const bool small = frame == kFrameSmallFlake;
        const std::int32_t windX = small ? rain.nearWindX : rain.farWindX;
        const std::int32_t fallY = small ? rain.nearFallY : rain.farFallY;
        const std::int32_t gust = GetLocalRandom(0, 4);
        // The gust strengthens the wind in its own direction: a wind of -3 with a gust of 2 moves
        // the flake by -5.
        x = ClampToI16(x + windX + (windX < 0 ? -gust : gust));
        y = ClampToI16(y + fallY + GetLocalRandom(0, 4));
    } else if (life >= kSplashLife) {
        const bool far = frame < kFrameNearDrops;
        x = ClampToI16(x + (far ? rain.farWindX : rain.nearWindX));
        y = ClampToI16(y + (far ? rain.farFallY : rain.nearFallY));
    }
    --life;
}

// Far drops use frames 0 to 4 and near drops 5 to 9, so a drop keeps its distance while its slant
// follows the wind. Flakes have no slant and keep their frame.
void CParticle::PickFrame(const CWRain& rain) {
    if (frame >= 100)
        return;
    frame = frame < kFrameNearDrops ? rain.GetFarClass() : static_cast<std::uint8_t>(rain.GetNearClass() + 5);
}

// Decides whether the particle may be drawn at its present position. It reads the stored view
// place, so that must be refreshed first, and it has to run again after the position changes.
std::uint8_t CParticle::UpdateState(const CWRain& rain) {
    // The interface mask is asked first and wins over the fog, even when the fog of war is off.
    if (IsUnderRainMask(x, y)) {
        state = kParticleUnderWindow;
        return state;
    }
    // Without the fog of war nothing is hidden (the sight map then counts no
    // sight at all).
    if (GetGameSettings().fogOfWar == 0) {
        state = kParticleShown;
        return state;
    }
    const TMainViewPlace& place = rain.GetPlace();
    const std::int32_t cx = (place.originX + x) / 32;
    const std::int32_t cy = (place.originY + y) / 32;
    const std::uint32_t corners[4] = {GetSightCorner(cx, cy), GetSightCorner(cx + 1, cy),
                                      GetSightCorner(cx, cy + 1), GetSightCorner(cx + 1, cy + 1)};
    const std::uint8_t local = GetGameSettings().localKingdom;
    // A local kingdom above the last exploring player has no bit, so under fog of war its
    // particles stay hidden.
    const std::uint32_t localBit = local <= kLastExploringPlayer ? 1u << local : 0;
    // The two tests differ: all four corners of the cell must have been seen, but one corner with
    // the local kingdom's bit is enough. Three seen corners therefore hide the particle even if
    // the local bit is set on each of them.
    bool seen = true;
    bool local_ = false;
    for (std::uint32_t corner : corners) {
        seen = seen && (corner & kSeenCornerBits) != 0;
        local_ = local_ || (corner & localBit) != 0;
    }
    state = seen && local_ ? kParticleShown : kParticleUnderFog;
    return state;
}

// ---- CWRain ----

CWRain::CWRain() {
    SetSaveType(kSaveTypeRain);
    OpenImages();
}

CWRain::~CWRain() {
    for (std::uint32_t i = 0; i < m_count; ++i)
        delete m_particles[i];
    m_count = 0;
    ReleaseImages();
    // An object whose Load was refused because another rain exists must not clear the pointer to
    // that other one.
    if (g_rain == this)
        g_rain = nullptr;
}

// Returns null when a rain already exists or memory is short. The new object stays idle until
// SetRain gives it a target and starts its updates.
CWRain* CWRain::Create() {
    if (g_rain)
        return nullptr;
    auto* rain = new (std::nothrow) CWRain();
    g_rain = rain;
    return rain;
}

void CWRain::OpenImages() {
    m_drops = GetImage(nullptr, "raindrops");
    m_falls = GetImage(nullptr, "rainfalls");
    // Bitmap and pixels are set together, and only after the lock succeeded, so non-null pixels
    // guarantee a bitmap to unlock. The lock is held until ReleaseImages.
    auto take = [](CImage* image, CBitmap*& bitmap, std::uint8_t*& pixels, std::uint16_t& green) {
        if (!image)
            return;
        auto* held = reinterpret_cast<CBitmap*>(image->GetParam(IMAGE_PARAM_BITMAP));
        // Drop pixels are read as two bytes each, so bitmaps of other depths are refused.
        if (!held || !Is16BitKind(held->GetKind()) || !held->GetBitsHandle())
            return;
        pixels = static_cast<std::uint8_t*>(LockHandle(held->GetBitsHandle()));
        if (!pixels)
            return;
        bitmap = held;
        green = static_cast<std::uint16_t>(GetGreenPixelValue(held));
    };
    take(m_drops, m_dropsBitmap, m_dropsPixels, m_dropsGreen);
    take(m_falls, m_fallsBitmap, m_fallsPixels, m_fallsGreen);
}

void CWRain::ReleaseImages() {
    // The locks go before the images are deleted, because the bitmaps were obtained through those
    // images.
    if (m_dropsPixels)
        UnlockHandle(m_dropsBitmap->GetBitsHandle());
    if (m_fallsPixels)
        UnlockHandle(m_fallsBitmap->GetBitsHandle());
    m_dropsPixels = m_fallsPixels = nullptr;
    m_dropsBitmap = m_fallsBitmap = nullptr;
    delete m_drops;
    delete m_falls;
    m_drops = m_falls = nullptr;
}

void CWRain::RefreshPlace() {
    TMainViewPlace place;
    if (GetViewServices().GetMainViewPlace(place))
        m_place = place;
    else
        m_place = TMainViewPlace();
}

// Works out the drawable part of the view from m_place, so RefreshPlace has to come first. The
// fields are emptied at the start; on an early return SurfacePixel gives null and nothing is
// drawn.
void CWRain::RefreshSurface() {
    m_viewPixels = nullptr;
    m_surfaceWidth = m_surfaceHeight = 0;
    CBitmap* bitmap = m_surface ? m_surface->GetBitmap() : nullptr;
    if (!bitmap || !Is16BitKind(bitmap->GetKind()))
        return;
    const std::int32_t sx = m_place.screenX;
    const std::int32_t sy = m_place.screenY;
    if (sx < 0 || sy < 0 || sx >= bitmap->GetWidth() || sy >= bitmap->GetHeight())
        return;
    m_pitch = bitmap->GetStride();
    // Cuts the view to the bitmap: a view 640 wide at x 200 on an 800 wide bitmap leaves 600
    // drawable columns.
    m_surfaceWidth = std::min<std::int32_t>(m_place.width, bitmap->GetWidth() - sx);
    m_surfaceHeight = std::min<std::int32_t>(m_place.height, bitmap->GetHeight() - sy);
    // Clears the lowest bit of the upper two channels (bits 5 and 11, or 5 and 10), which halving
    // would push into the channel below. Bit 0 may stay or go, as it has no channel below it.
    m_blendMask = bitmap->GetKind() == PIXEL_KIND_565 ? 0xF7DE : 0x7BDF;
    m_viewPixels = bitmap->PixelAddress(sx, sy);
}

std::uint8_t* CWRain::SurfacePixel(std::int32_t x, std::int32_t y) const {
    if (!m_viewPixels || x < 0 || y < 0 || x >= m_surfaceWidth || y >= m_surfaceHeight)
        return nullptr;
    return m_viewPixels + std::ptrdiff_t(y) * m_pitch + std::ptrdiff_t(x) * 2;
}

void CWRain::SetSurface(CDC* surface) {
    m_surface = surface;
    RefreshPlace();
    RefreshSurface();
}

void CWRain::StartUpdates() {
    m_restartPending = 0;
    // One pending update is enough; a second one would run beside it and make the rain fall twice
    // as fast. The flag is set only when posting succeeded, so a failed start can be tried again.
    if (m_scheduled)
        return;
    CThreadManager* manager = GetThreadManager();
    if (manager && manager->PostMessage(this, kRainUpdatePeriod, kMsgRainUpdate, 0, 0))
        m_scheduled = 1;
}

void CWRain::StopUpdates() {
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelMessage(this, kMsgRainUpdate);
    m_scheduled = 0;
}

void CWRain::SetRain(std::uint8_t mode, std::uint32_t target, std::int32_t step, std::uint32_t interval) {
    RefreshPlace();
    // Tested before the target is overwritten: just an idle rain needs starting, while one that is
    // growing or fading already has its updates.
    if (m_count == 0 && m_target == 0 && m_step < 1)
        StartUpdates();
    m_target = std::min(target, kRainMaxParticles);
    // Only the size of the step counts; its sign is chosen below from the direction. Clamping
    // before taking the absolute value also covers the lowest integer, which has no positive
    // counterpart.
    const std::int32_t size = std::min<std::int32_t>(std::abs(std::clamp(step, -512, 512)), 512);
    if (m_count < m_target) {
        m_step = size;
        if (mode == kRainModeRain && m_soundFolder == kNoRainSound)
            StartSound();
    } else {
        m_step = -size;
        if (m_soundFolder != kNoRainSound) {
            // The folder is remembered so that PlayNextSound can play the end sound that belongs
            // to the rain just heard.
            m_lastSoundFolder = m_soundFolder;
            m_soundFolder = kNoRainSound;
        }
    }
    m_mode = mode;
    m_interval = std::max<std::uint32_t>(interval, 1);
    m_rampCountdown = m_interval;
}

// Returns false when the array is full or memory is short, and the count is then unchanged. The
// view place must be current, since the random position and the first state depend on it.
bool CWRain::AddParticle() {
    if (m_count >= kRainMaxParticles)
        return false;
    auto* particle = new (std::nothrow) CParticle();
    if (!particle)
        return false;
    particle->x = static_cast<std::int16_t>(GetLocalRandom(0, m_place.width - 3));
    particle->y = static_cast<std::int16_t>(GetLocalRandom(0, m_place.height - 3));
    particle->frame = m_mode == kRainModeSnow ? static_cast<std::uint8_t>(GetLocalRandom(101, 102))
                                              : static_cast<std::uint8_t>(GetLocalRandom(0, 9));
    particle->UpdateState(*this);
    m_particles[m_count++] = particle;
    return true;
}

// Picks a new wind at random, with the far layer following the near one. Snow drifts gently and is
// pulled back once it leaves -4 to 4: a wind of 5 drops to between 2 and 4. Rain is redrawn from
// inside its limit: a wind of 12 becomes 2 to 9.
void CWRain::ChangeWind() {
    if (m_mode == kRainModeSnow) {
        if (nearWindX >= 5)
            nearWindX = static_cast<std::int16_t>(nearWindX - GetLocalRandom(1, 3));
        else if (nearWindX < -4)
            nearWindX = static_cast<std::int16_t>(nearWindX + GetLocalRandom(1, 3));
        else
            nearWindX = static_cast<std::int16_t>(nearWindX + GetLocalRandom(-2, 2));
        nearFallY = static_cast<std::int16_t>(GetLocalRandom(3, 6));
        farWindX = static_cast<std::int16_t>(nearWindX + GetLocalRandom(-2, 2));
        farFallY = static_cast<std::int16_t>(nearFallY + GetLocalRandom(-2, 2));
        return;
    }
    if (nearWindX > 10)
        nearWindX = static_cast<std::int16_t>(10 - GetLocalRandom(1, 8));
    else if (nearWindX < -10)
        nearWindX = static_cast<std::int16_t>(-10 + GetLocalRandom(1, 8));
    else
        nearWindX = static_cast<std::int16_t>(nearWindX + GetLocalRandom(-8, 8));
    nearFallY = static_cast<std::int16_t>(GetLocalRandom(26, 36));
    // Far drops move at about half the near speed, which gives the rain depth.
    farWindX = static_cast<std::int16_t>(nearWindX / 2 + GetLocalRandom(-3, 3));
    farFallY = static_cast<std::int16_t>(nearFallY / 2 + GetLocalRandom(-4, 4));
    // The classes must be set before the loop, because PickFrame reads them to choose each drop's
    // slanted picture.
    m_nearClass = GetDirectionClass(nearWindX, nearFallY);
    m_farClass = GetDirectionClass(farWindX, farFallY);
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_particles[i]->PickFrame(*this);
}

// One step of the animation. Returns false when the rain has deleted itself, after which the
// caller must not touch the object.
bool CWRain::Update() {
    RefreshPlace();
    RefreshSurface();
    // After a resize the saved pixels belong to the old view, so one erase is left out. Otherwise
    // the loop runs backwards: where two particles overlap, the later one saved pixels already
    // changed by the earlier, and must be taken off first.
    if (m_skipErase)
        m_skipErase = 0;
    else
        for (std::uint32_t i = m_count; i-- > 0;)
            m_particles[i]->Erase(*this);

    if (m_windCountdown <= 1) {
        m_windCountdown = static_cast<std::uint32_t>(GetLocalRandom(30, 90));
        ChangeWind();
    } else {
        --m_windCountdown;
    }

    if (m_count != m_target) {
        if (m_rampCountdown <= 1) {
            m_rampCountdown = m_interval;
            // Signed 64-bit arithmetic lets the count pass below zero before it is limited: 10
            // particles with a step of -20 give -10, which becomes a target of 0. Upwards, 90 with
            // a step of 20 stops at a target of 100.
            const std::int64_t moved = std::int64_t(m_count) + m_step;
            const std::uint32_t next =
                static_cast<std::uint32_t>(m_step > 0 ? std::min<std::int64_t>(moved, m_target)
                                                      : std::max<std::int64_t>(moved, m_target));
            // If a particle cannot be added the loop ends, and the ramp tries again after the next
            // interval.
            while (m_count < next && AddParticle()) {
            }
            while (m_count > next)
                delete m_particles[--m_count];
        } else {
            --m_rampCountdown;
        }
    }
    // The negative step marks a rain that is fading out, as opposed to one that has not grown yet.
    if (m_target == 0 && m_count == 0 && m_step < 0) {
        delete this;
        return false;
    }

    for (std::uint32_t i = 0; i < m_count; ++i) {
        CParticle& particle = *m_particles[i];
        // Wrapping must follow the move and precede the state, so that mask and fog are checked
        // where the particle will really be drawn.
        particle.Move(*this);
        particle.x = static_cast<std::int16_t>(WrapRainCoordinate(particle.x, m_place.width));
        particle.y = static_cast<std::int16_t>(WrapRainCoordinate(particle.y, m_place.height));
        particle.UpdateState(*this);
        particle.Draw(*this);
    }
    // The rain lies straight on the display: the interface pictures over the
    // view go back on top of it.
    if (m_surface)
        GetViewServices().RedrawViewOverlays(m_surface);
    return true;
}

std::uint32_t CWRain::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgRainUpdate)
        return 0;
    CViewServices& view = GetViewServices();
    if (view.IsMainViewUnobscured()) {
        if (CDC* surface = view.LockDisplaySurface()) {
            SetSurface(surface);
            // Update may delete the rain: nothing of it is touched after.
            if (Update())
                SetSurface(nullptr);
            view.UnlockDisplaySurface(surface);
        }
    }
    // The same period is returned when the view is covered or the surface cannot be locked, so
    // such a round is merely skipped.
    return kRainUpdatePeriod;
}

// Erases the particles that cross the border of an area about to change. Those wholly inside are
// left, as the new picture covers them. For x from 100 to 200, a drop at x 198 reaches past the
// edge and is erased, while one at 150 that also lies inside vertically is not.
void CWRain::EraseAround(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    RefreshSurface();
    for (std::uint32_t i = m_count; i-- > 0;) {
        CParticle& p = *m_particles[i];
        const bool inBand =
            x1 - kRainMaskBandMargin <= p.x && p.x <= x2 && y1 - kRainMaskBandMargin <= p.y && p.y <= y2;
        const bool inside = x1 <= p.x && p.x <= x2 - 4 && y1 <= p.y && p.y <= y2 - 4;
        if (inBand && !inside)
            p.Erase(*this);
    }
}

// Rechecks visibility without moving or drawing; the new states take effect at the next draw or
// erase.
void CWRain::UpdateParticleStates() {
    RefreshPlace();
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_particles[i]->UpdateState(*this);
}

void CWRain::OnPaintBegin(const TRect& rect) {
    m_clip = rect;
    EraseAround(rect.left, rect.top, rect.right, rect.bottom);
}

void CWRain::OnPaintEnd() {
    // Anything drawn now would stay on the display, because the next Update leaves out its erase.
    if (m_skipErase)
        return;
    RefreshSurface();
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CParticle& p = *m_particles[i];
        // Uses the same margin as EraseAround, so particles removed or painted over come back.
        // Drawing again also saves the freshly painted background.
        if (m_clip.left - kRainMaskBandMargin <= p.x && p.x <= m_clip.right &&
            m_clip.top - kRainMaskBandMargin <= p.y && p.y <= m_clip.bottom) {
            p.UpdateState(*this);
            p.Draw(*this);
        }
    }
}

// The given rect is in map pixels. Its overlap with the present view, turned into view
// coordinates, is the part of the picture that is kept, so particles on its border are erased
// first.
void CWRain::OnScrollBegin(const TRect& rect) {
    RefreshPlace();
    const std::int32_t ox = m_place.originX;
    const std::int32_t oy = m_place.originY;
    const std::int32_t x1 = std::max<std::int32_t>(ox, rect.left);
    const std::int32_t y1 = std::max<std::int32_t>(oy, rect.top);
    const std::int32_t x2 = std::min<std::int32_t>(ox + m_place.width - 1, rect.right);
    const std::int32_t y2 = std::min<std::int32_t>(oy + m_place.height - 1, rect.bottom);
    m_clip = {ClampToI16(x1 - ox), ClampToI16(y1 - oy), ClampToI16(x2 - ox), ClampToI16(y2 - oy)};
    if (x1 <= x2 && y1 <= y2)
        EraseAround(x1 - ox, y1 - oy, x2 - ox, y2 - oy);
    // Shifts the particles with the picture: if the origin is 100 and the rect starts at 132, a
    // drop at x 50 goes to 18. Positions may leave the view here, and OnScrollEnd wraps them.
    const std::int32_t dx = ox - rect.left;
    const std::int32_t dy = oy - rect.top;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_particles[i]->x = ClampToI16(m_particles[i]->x + dx);
        m_particles[i]->y = ClampToI16(m_particles[i]->y + dy);
    }
}

void CWRain::OnScrollEnd() {
    RefreshPlace();
    RefreshSurface();
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CParticle& p = *m_particles[i];
        const auto x = static_cast<std::int16_t>(WrapRainCoordinate(p.x, m_place.width));
        const auto y = static_cast<std::int16_t>(WrapRainCoordinate(p.y, m_place.height));
        // A wrapped particle reappears at the other edge, where its picture is not on the display
        // yet, so it is drawn now. The others were carried along with the scrolled picture.
        const bool wrapped = x != p.x || y != p.y;
        p.x = x;
        p.y = y;
        p.UpdateState(*this);
        if (wrapped)
            p.Draw(*this);
    }
    // The updates rest after a scroll until the next view paint or a restart message calls
    // StartUpdates, which clears this mark.
    m_restartPending = 1;
    StopUpdates();
}

bool CWRain::OnViewResized() {
    RefreshPlace();
    for (std::uint32_t i = m_count; i-- > 0;) {
        CParticle& p = *m_particles[i];
        p.x = static_cast<std::int16_t>(WrapRainCoordinate(p.x, m_place.width));
        p.y = static_cast<std::int16_t>(WrapRainCoordinate(p.y, m_place.height));
        p.UpdateState(*this);
    }
    // Read before StopUpdates clears the flag, so that the caller learns whether updates were
    // running and need a restart.
    const bool wasScheduled = m_scheduled != 0;
    StopUpdates();
    m_skipErase = 1;
    return wasScheduled;
}

// Returns how many milliseconds to wait before the next sound, or 0 when nothing was played.
std::uint32_t CWRain::PlayFolderSound(std::uint8_t folder, const char* name) {
    if (folder > 2)
        return 0;
    char path[96];
    std::snprintf(path, sizeof path, "%s\\%s", kRainSoundFolders[folder], name);
    TViewSoundLength length;
    if (!GetViewServices().PlayViewSound(path, length))
        return 0;
    // Each rate bit doubles 11025 Hz. With one bit, 22050 samples last 1000 ms, and the wait is
    // 300 ms after the overlap; a sound of 700 ms or less keeps its full length.
    const std::uint64_t rate = std::uint64_t(11025) << std::min(length.rateBits, kMaxRateBits);
    auto ms = static_cast<std::uint32_t>(std::uint64_t(length.samples) * 1000 / rate);
    if (ms > kSoundOverlapMs)
        ms -= kSoundOverlapMs;
    return ms;
}

// Begins a chain: each sound's delay posts a message, whose handler plays the next sound and
// returns a new delay. A start sound that fails to play posts nothing, so no chain begins.
void CWRain::StartSound() {
    const auto folder = static_cast<std::uint8_t>(GetLocalRandom(0, 2));
    m_soundFolder = m_lastSoundFolder = folder;
    const std::uint32_t delay = PlayFolderSound(folder, "rain start.wav");
    if (delay != 0)
        GetViewServices().PostRainSoundMessage(delay);
}

std::uint32_t CWRain::PlayNextSound() {
    // The rain stopped since the last sound: the end sound is played once, and the 0 ends the
    // chain.
    if (m_soundFolder == kNoRainSound) {
        PlayFolderSound(m_lastSoundFolder, "rain end.wav");
        return 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "rain %d.wav", static_cast<int>(GetLocalRandom(1, 6)));
    return PlayFolderSound(m_soundFolder, name);
}

std::uint32_t CWRain::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    // The values go into locals first and are checked together, so a refused record leaves the
    // rain's own fields and g_rain untouched.
    const std::uint32_t target = ReadSaveU32(reader);
    const std::uint8_t nearClass = ReadSaveU8(reader);
    const std::uint8_t farClass = ReadSaveU8(reader);
    const std::uint8_t folder = ReadSaveU8(reader);
    // One rain at most; the saved values stay in their ranges.
    if (reader.Failed() || g_rain || target > kRainMaxParticles || nearClass > 4 || farClass > 4 ||
        (folder > 2 && folder != kNoRainSound))
        return 1;
    m_target = target;
    m_nearClass = nearClass;
    m_farClass = farClass;
    // The particles are not saved: they come back in one step at the next
    // update.
    m_step = static_cast<std::int32_t>(target);
    m_interval = m_rampCountdown = 1;
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    // The mode is not in the save; the loaded terrain decides it. Snow needs a terrain that has
    // snow and no rain, and anything else, including no terrain, gives rain.
    m_mode = !terrain || terrain->rain || !terrain->snow ? kRainModeRain : kRainModeSnow;
    // The rain is saved through its pending update.
    m_scheduled = 1;
    g_rain = this;
    m_soundFolder = m_lastSoundFolder = folder;
    if (folder != kNoRainSound) {
        RefreshPlace();
        const std::uint32_t delay = PlayNextSound();
        if (delay != 0)
            GetViewServices().PostRainSoundMessage(delay);
    }
    return 0;
}

std::uint32_t CWRain::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    // The order and widths must match the reads in Load.
    WriteSaveU32(writer, m_target);
    WriteSaveU8(writer, m_nearClass);
    WriteSaveU8(writer, m_farClass);
    WriteSaveU8(writer, m_soundFolder);
    return 0;
}

// ---- Module ----

CWRain* GetRain() {
    return g_rain;
}

bool IsRaining() {
    return g_rain != nullptr;
}

void DestroyRain() {
    delete g_rain;
}

void RainOnViewPaintBegin(CDC* surface, const TRect& paintedRect) {
    CWRain* rain = g_rain;
    if (!rain)
        return;
    if (rain->IsRestartPending())
        rain->StartUpdates();
    // The surface comes before the place is read, because SetSurface refreshes the place. The
    // painted rect is then moved from display to view coordinates.
    rain->SetSurface(surface);
    const TMainViewPlace& place = rain->GetPlace();
    rain->OnPaintBegin(
        {ClampToI16(paintedRect.left - place.screenX), ClampToI16(paintedRect.top - place.screenY),
         ClampToI16(paintedRect.right - place.screenX), ClampToI16(paintedRect.bottom - place.screenY)});
}

void RainOnViewPaintEnd() {
    if (!g_rain)
        return;
    g_rain->OnPaintEnd();
    g_rain->SetSurface(nullptr);
}

void RainOnViewScrollBegin(CDC* surface, const TRect& visibleRect) {
    if (!g_rain)
        return;
    g_rain->SetSurface(surface);
    g_rain->OnScrollBegin(visibleRect);
    // The surface is not kept between the two scroll calls; the end call is handed its own.
    g_rain->SetSurface(nullptr);
}

void RainOnViewScrollEnd(CDC* surface) {
    if (!g_rain)
        return;
    g_rain->SetSurface(surface);
    g_rain->OnScrollEnd();
    g_rain->SetSurface(nullptr);
}

bool RainOnViewResized() {
    return g_rain && g_rain->OnViewResized();
}

std::uint32_t OnRainSoundMessage(bool gameExists, std::uint32_t pauseReasons) {
    if (!gameExists || !g_rain)
        return 0;
    // While sounds are stopped the message is asked for again in a second, instead of returning 0,
    // which would end the chain for good.
    if (pauseReasons & kPauseSoundsStopped)
        return kPausedSoundRetryMs;
    return g_rain->PlayNextSound();
}

void OnRainRestartMessage() {
    if (g_rain)
        g_rain->StartUpdates();
}

const TSaveTypeOps& GetRainSaveOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWRain>();
    return ops;
}
