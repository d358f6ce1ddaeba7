// The rain: a screen effect of up to 512 particles (drops or flakes) that
// fall across the main view, redrawn every 70 ms straight onto the display
// surface, with looping rain sounds. At most one rain object exists; it is
// made when rain (or snow) starts and deletes itself once it has thinned out
// to nothing.
//
// Everything here is the local player's presentation: its random numbers come
// from the local sequence, and nothing of the game's rules reads it.
//
// Particles live in view coordinates: (x, y) is the top-left pixel of the
// particle's 4 by 4 block, which always lies inside the view. The pixel work
// needs a 16-bit surface (5:5:5 or 5:6:5); on any other surface nothing is
// drawn.
#pragma once

#include "engine/core/Object.h"
#include "engine/graphics/DC.h"
#include "game/objects/core/TimedObject.h"
#include "game/objects/core/ViewServices.h"

#include <array>
#include <cstdint>

class CBitmap;
class CImage;
class CWRain;
struct TSaveTypeOps;

constexpr std::uint16_t kSaveTypeRain = 21;
constexpr std::uint16_t kMsgRainUpdate = 8725;
constexpr std::uint32_t kRainUpdatePeriod = 70;
constexpr std::uint32_t kRainMaxParticles = 512;

// Rain modes.
constexpr std::uint8_t kRainModeSnow = 1;
constexpr std::uint8_t kRainModeRain = 2;

// Particle frames: 0-4 far drops, 5-9 near drops, two sizes of flakes.
constexpr std::uint8_t kFrameNearDrops = 5;
constexpr std::uint8_t kFrameSmallFlake = 101;
constexpr std::uint8_t kFrameLargeFlake = 102;

// Particle states.
constexpr std::uint8_t kParticleShown = 0;
constexpr std::uint8_t kParticleUnderWindow = 1;
constexpr std::uint8_t kParticleUnderFog = 2;

// The sound folder index of no playing sound loop.
constexpr std::uint8_t kNoRainSound = 255;

extern const char* const CLASSID_CParticle;

// The direction class (0-4) of a motion of (a, b): from the ratio a x 100 / b,
// 0 for a steep left slant, 2 straight, 4 for a steep right one. A motion with
// b = 0 takes its class from the sign of a.
std::uint8_t GetDirectionClass(std::int32_t a, std::int32_t b);
// A coordinate wrapped into a view side of `size` pixels so that a 4-pixel
// block at it lies inside: with s = size - 4, c + s for -s <= c < 0,
// (c rem s) + s below -s, c - s for s < c < 2s, c rem s from 2s. A side of 4
// pixels or less leaves only 0.
std::int32_t WrapRainCoordinate(std::int32_t c, std::int32_t size);

class CParticle : public CObject {
public:
    // A particle at (0, 0) with life 45, frame 0, shown, in white.
    CParticle();

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;
    // Writes the saved background back: nothing unless the particle is shown,
    // the rain holds a surface and the particle was drawn since it was last
    // erased.
    virtual void Erase(const CWRain& rain);
    // Draws the particle over the surface, saving the pixels under it first
    // (the same conditions as Erase, without the last).
    virtual void Draw(const CWRain& rain);
    // One step of the fall: placed anew when its life is over, moved by the
    // wind, life lowered by 1.
    virtual void Move(const CWRain& rain);
    // A drop takes the frame of its layer's direction class.
    virtual void PickFrame(const CWRain& rain);

    // Stores and answers the state: under a window of the rain mask, under
    // the fog, or shown.
    std::uint8_t UpdateState(const CWRain& rain);

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t life = 45;
    std::uint8_t frame = 0;
    std::uint8_t state = kParticleShown;
    std::array<std::uint16_t, 16> background{};
    std::uint16_t colour = 0xFFFF;
    bool drawn = false; // `background` holds what lies under the drawn particle
};

class CWRain : public CTimedObject {
public:
    // An empty rain: no particles, no sound, no surface, mode rain. It opens
    // "raindrops" and "rainfalls" and keeps their bitmaps locked while it
    // lives.
    CWRain();
    // Deletes the particles, lets the images go and, when it is the rain of
    // the game, leaves the game without rain.
    ~CWRain() override;

    // Starts, changes or ends the rain: grows toward `target` particles by
    // `step` every `interval` updates, or thins out to it.
    void SetRain(std::uint8_t mode, std::uint32_t target, std::int32_t step, std::uint32_t interval);
    // One update: erase, wind, ramp, move and draw. The rain deletes itself
    // when it has thinned out to nothing: the answer is then false and the
    // caller must not touch it any more.
    bool Update();

    // Message 8725: the update, drawn onto the locked display surface when
    // no window covers the view. Answers 70 (the rain may be gone: see
    // Update).
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The timed object's fields, then the u32 target count, the two direction
    // classes and the sound folder index. Loading grows the particles back in
    // one step at the next update and restarts the sound; a second rain, or a
    // folder index other than 0-2 and 255, is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // ---- What the main view calls ----

    // Keeps the surface and the address of its pixel at the view's screen
    // position; a surface that is not 16-bit, or that the view does not lie
    // in, gives no address (nothing is drawn). The surface is held only for
    // the operation that hands it over: the callers take it back (null)
    // before they let it go.
    void SetSurface(CDC* surface);
    // Stores the painted rectangle (view coordinates) as the clip rectangle
    // and erases the particles about it.
    void OnPaintBegin(const TRect& rect);
    // Draws the particles in the band of the clip rectangle again, unless the
    // skip-erase flag is set.
    void OnPaintEnd();
    // Before a scroll to the visible rectangle `rect` (map pixels): erases
    // about the part that stays visible and moves every particle with the
    // map.
    void OnScrollBegin(const TRect& rect);
    // After the scroll: wraps every particle into the view and draws those
    // that wrapped; the updates stop until the next paint restarts them.
    void OnScrollEnd();
    // The view's rectangle was set anew: wraps the particles into the new
    // size, stops the updates and skips the next erase. Answers whether the
    // updates were scheduled (the view then restarts them after 1000 ms).
    bool OnViewResized();
    // The next rain sound: answers its delay, or 0 after the last one.
    std::uint32_t PlayNextSound();
    // Posts message 8725 after 70 ms unless it is already scheduled; clears
    // the restart-pending flag.
    void StartUpdates();
    // Cancels message 8725.
    void StopUpdates();

    // Erases every particle (last first) in the band of the rectangle (view
    // coordinates) that does not lie wholly inside it.
    void EraseAround(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // Recomputes every particle's state.
    void UpdateParticleStates();

    // ---- Read by the particles and tests ----

    std::uint32_t GetParticleCount() const { return m_count; }
    CParticle* GetParticle(std::uint32_t index) const {
        return index < m_count ? m_particles[index] : nullptr;
    }
    std::uint32_t GetTarget() const { return m_target; }
    std::int32_t GetStep() const { return m_step; }
    std::uint8_t GetMode() const { return m_mode; }
    std::uint8_t GetSoundFolder() const { return m_soundFolder; }
    std::uint8_t GetLastSoundFolder() const { return m_lastSoundFolder; }
    std::uint8_t GetNearClass() const { return m_nearClass; }
    std::uint8_t GetFarClass() const { return m_farClass; }
    bool IsScheduled() const { return m_scheduled != 0; }
    bool IsRestartPending() const { return m_restartPending != 0; }
    bool IsSkippingErase() const { return m_skipErase != 0; }
    const TRect& GetClipRect() const { return m_clip; }
    // The main view as it stood at the start of the current operation.
    const TMainViewPlace& GetPlace() const { return m_place; }
    std::int16_t GetViewWidth() const { return m_place.width; }
    std::int16_t GetViewHeight() const { return m_place.height; }

    // Makes the rain of the game; null when one exists already or memory is
    // short.
    static CWRain* Create();

    // The wind: drift of the near and far layers per move.
    std::int16_t nearWindX = 0;
    std::int16_t nearFallY = 0;
    std::int16_t farWindX = 0;
    std::int16_t farFallY = 0;

    // The address of the surface's pixel (x, y) of the view (16 bits), null
    // without a surface or outside the view's part of it.
    std::uint8_t* SurfacePixel(std::int32_t x, std::int32_t y) const;
    bool HasSurface() const { return m_viewPixels != nullptr; }
    // The channel-average mask of the surface's 16-bit format.
    std::uint16_t GetBlendMask() const { return m_blendMask; }
    // The locked bitmaps of the drop images ("raindrops", "rainfalls"); null
    // when an image is missing or not 16-bit.
    const CBitmap* GetDropsBitmap() const { return m_dropsBitmap; }
    const CBitmap* GetFallsBitmap() const { return m_fallsBitmap; }
    const std::uint8_t* GetDropsPixels() const { return m_dropsPixels; }
    const std::uint8_t* GetFallsPixels() const { return m_fallsPixels; }
    std::uint16_t GetDropsGreen() const { return m_dropsGreen; }
    std::uint16_t GetFallsGreen() const { return m_fallsGreen; }

private:
    // Adds a particle at a random place with a random frame; false when the
    // array is full or memory is short.
    bool AddParticle();
    void ChangeWind();
    // Plays "<folder>\rain <n>.wav" or another name of the folder; answers
    // the delay to the next sound.
    std::uint32_t PlayFolderSound(std::uint8_t folder, const char* name);
    void StartSound();
    void OpenImages();
    void ReleaseImages();
    // Takes the main view's place and the surface's address anew: a surface
    // whose pixels are not locked gives no address.
    void RefreshPlace();
    void RefreshSurface();

    std::array<CParticle*, kRainMaxParticles> m_particles{};
    std::uint32_t m_count = 0;
    std::uint32_t m_windCountdown = 1; // the first update draws the wind
    std::uint32_t m_target = 0;
    std::uint32_t m_interval = 1;
    std::uint32_t m_rampCountdown = 1;
    std::int32_t m_step = 0;
    std::int32_t m_pitch = 0;
    TRect m_clip{0, 0, -1, -1};
    std::uint8_t* m_viewPixels = nullptr;
    std::uint8_t m_mode = kRainModeRain;
    CDC* m_surface = nullptr;
    std::uint32_t m_restartPending = 0;
    std::uint8_t m_nearClass = 2;
    std::uint8_t m_farClass = 2;
    std::uint8_t m_soundFolder = kNoRainSound;
    std::uint8_t m_lastSoundFolder = kNoRainSound;
    CImage* m_drops = nullptr;
    CImage* m_falls = nullptr;
    std::uint32_t m_skipErase = 0;
    std::uint32_t m_scheduled = 0;

    // The view's part of the surface: its size, for the bounds of every
    // pixel touched.
    std::int32_t m_surfaceWidth = 0;
    std::int32_t m_surfaceHeight = 0;
    std::uint16_t m_blendMask = 0xF7DE;
    // The locked drop images.
    CBitmap* m_dropsBitmap = nullptr;
    CBitmap* m_fallsBitmap = nullptr;
    std::uint8_t* m_dropsPixels = nullptr;
    std::uint8_t* m_fallsPixels = nullptr;
    std::uint16_t m_dropsGreen = 0;
    std::uint16_t m_fallsGreen = 0;
    TMainViewPlace m_place;
};

// The rain of the game, null when none falls.
CWRain* GetRain();
// True while a rain object exists.
bool IsRaining();
// Deletes the rain object (the end of a game).
void DestroyRain();

// The view's paint of its main view, around which it calls these while rain
// falls (nothing otherwise): before painting, the restart of the updates when
// one is pending, the surface and the painted rectangle (screen coordinates);
// after painting, the redraw of the particles.
void RainOnViewPaintBegin(CDC* surface, const TRect& paintedRect);
void RainOnViewPaintEnd();
// The view's change of its scroll position, while rain falls: before the
// origin moves, with the visible rectangle it moves to (map pixels, after
// clamping to the map); after the picture moved. `surface` is the surface
// the view's picture lies on, null when the view is not painted straight
// onto it (the particles then move without being erased or drawn). The rain
// keeps no surface after either call.
void RainOnViewScrollBegin(CDC* surface, const TRect& visibleRect);
void RainOnViewScrollEnd(CDC* surface);
// The view's rectangle was set anew: true when the rain's updates were
// scheduled and stopped (the view then sends itself the restart message
// after 1000 ms).
bool RainOnViewResized();
// The view's next-rain-sound message: the delay after which the view posts
// it again, 0 for none. Nothing without a game or rain; while the pause
// reasons hold bit 2 (sounds stopped) it comes again after 1000 ms without a
// sound.
std::uint32_t OnRainSoundMessage(bool gameExists, std::uint32_t pauseReasons);
// The view's restart message (sent 1000 ms after a resize that stopped the
// updates): restarts them while rain falls.
void OnRainRestartMessage();

// How the save registry writes and makes again a rain object (save type 21).
const TSaveTypeOps& GetRainSaveOps();
