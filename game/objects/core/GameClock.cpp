/*
 * Keeps the time of day as a step count and turns it into a night flag and a light level for the
 * display. A tick message or SetTime moves the step and then runs UpdateDaylight, which sets the
 * flag and hands ApplyDaylight a darkness from 0 (day) to 1 (night). The clock pointer and the
 * light state live in one module record, so the free functions can answer while no clock exists.
 */
#include "game/objects/core/GameClock.h"

#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"

#include <set>
#include <new>

namespace {

const std::uint32_t kClockChunkTag = MakeChunkTag("clck");

constexpr std::uint32_t kStartStep = 460; // 23:00
constexpr std::uint8_t kCreateHours = 10;

// Steps of the light ramps: dawn 6:00-6:29, day 6:30-21:29, dusk 21:30-21:59.
constexpr std::uint32_t kDawnFirstStep = 120;
constexpr std::uint32_t kDayFirstStep = 130;
constexpr std::uint32_t kDuskFirstStep = 430;
constexpr std::uint32_t kNightFirstStep = 440;
constexpr std::int32_t kDawnMinute = 360;
constexpr std::int32_t kDuskMinute = 1290;
constexpr float kRampStep = 1.0f / 30.0f;

// The colour factors at full night; the light tables blend towards them.
constexpr float kNightRed = 0.55f;
constexpr float kNightGreen = 0.68f;
constexpr float kNightStrength = 0.5f;

// The night flag follows the hour alone; lit and lightState also depend on the dayNight setting.
struct TGameClockModule {
    CGameClock* clock = nullptr;
    std::uint32_t night = 0;
    std::uint32_t lit = 0;
    std::uint8_t lightState = kLightDay;
};

TGameClockModule g_clock;

// Level 0 gives 1 (no change) and level 1 the factor itself: 0.55 at level 0.5 gives 0.775.
float Blend(float factor, float level) {
    return factor * level + (1.0f - level);
}

} // namespace

CGameClock::CGameClock() {
    SetSaveType(kSaveTypeGameClock);
}

std::uint32_t CGameClock::OnMessage(TCmdThread* thread) {
    if (thread->MessageID != kMsgClockTick)
        return 0;
    Advance();
    return m_period;
}

std::uint32_t CGameClock::Start() {
    m_step = kStartStep;
    m_dayLength = kClockDayLength;
    m_period = kClockPeriod;
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, 0, kMsgClockTick, 0, 0);
    return 0;
}

void CGameClock::SetTime(std::uint8_t hours, std::uint8_t minutes) {
    if (hours >= 24 || minutes >= 60)
        return;
    // The division drops the part of a step: at three minutes a step, 10:05 becomes step 201,
    // which GetTime reports as 10:03.
    m_step = (60u * hours + minutes) / kClockMinutesPerStep;
    UpdateDaylight();
}

void CGameClock::GetTime(std::uint8_t& hours, std::uint8_t& minutes) const {
    const std::uint32_t minuteOfDay = kClockMinutesPerStep * m_step;
    hours = static_cast<std::uint8_t>(minuteOfDay / 60);
    minutes = static_cast<std::uint8_t>(minuteOfDay % 60);
}

void CGameClock::Advance() {
    if (++m_step >= kClockStepsPerDay)
        m_step = 0;
    UpdateDaylight();
}

void CGameClock::UpdateDaylight() {
    const std::uint32_t minuteOfDay = kClockMinutesPerStep * m_step;
    GetViewServices().SetGameScreenClock(minuteOfDay);
    const std::uint32_t hour = minuteOfDay / 60;
    // Night runs from 22:00 to 6:59, so it outlasts the dawn ramp: from 6:30 the light is full
    // while this flag is still 1.
    g_clock.night = (hour < 7 || hour > 21) ? 1 : 0;
    if (!GetGameSettings().dayNight) {
        // Switched off: the display shows daylight again, and the next time
        // the option is on the light level of the hour is applied anew.
        const bool wasLit = g_clock.lit != 0;
        g_clock.lit = 0;
        g_clock.lightState = kLightDay;
        if (wasLit)
            GetViewServices().RedrawMainView();
        return;
    }
    const std::int32_t minute = static_cast<std::int32_t>(minuteOfDay);
    // Dusk begins at step 430, minute 1290, with level 0, so darkening first shows at step 431
    // with 3/30 = 0.1. Dawn mirrors it: step 120 is still full night and step 129 is down to 0.1.
    // The last branch covers 22:00 to 5:57.
    if (m_step >= kDayFirstStep && m_step < kDuskFirstStep)
        ApplyDaylight(0.0f);
    else if (m_step >= kDawnFirstStep && m_step < kDayFirstStep)
        ApplyDaylight(1.0f - static_cast<float>(minute - kDawnMinute) * kRampStep);
    else if (m_step >= kDuskFirstStep && m_step < kNightFirstStep)
        ApplyDaylight(static_cast<float>(minute - kDuskMinute) * kRampStep);
    else
        ApplyDaylight(1.0f);
}

std::uint32_t CGameClock::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU32(writer, m_step);
    WriteSaveU32(writer, m_dayLength);
    WriteSaveU32(writer, m_period);
    return 0;
}

std::uint32_t CGameClock::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    // Reads into locals in the order Save writes them, so a short chunk or a step outside the day
    // leaves these three members unchanged.
    const std::uint32_t step = ReadSaveU32(reader);
    const std::uint32_t dayLength = ReadSaveU32(reader);
    const std::uint32_t period = ReadSaveU32(reader);
    if (reader.Failed() || step >= kClockStepsPerDay)
        return 1;
    m_step = step;
    m_dayLength = dayLength;
    m_period = period;
    return 0;
}

void ApplyDaylight(float level) {
    // Exact comparison works because the callers pass literal 0 and 1 or a ramp end whose minute
    // offset is zero. Full day and full night return early when already in force; twilight never
    // does, since its level changes with each step.
    if (level == 0.0f) {
        if (g_clock.lightState == kLightDay)
            return;
        g_clock.lightState = kLightDay;
    } else if (level == 1.0f) {
        if (g_clock.lightState == kLightNight)
            return;
        g_clock.lightState = kLightNight;
    } else {
        g_clock.lightState = kLightTwilight;
    }
    if (g_clock.lightState == kLightDay) {
        g_clock.lit = 0;
    } else {
        g_clock.lit = 1;
        GetPlatformServices().BuildLightTables(Blend(kNightRed, level), Blend(kNightGreen, level), 1.0f, 1.0f,
                                               Blend(kNightStrength, level));
    }
    GetViewServices().RedrawMainView();
}

int CreateGameClock() {
    DestroyGameClock();
    g_clock.clock = new (std::nothrow) CGameClock();
    if (!g_clock.clock)
        return 1;
    g_clock.clock->Start();
    // Replaces the 23:00 that Start has just set and brings the light state up to date for 10:00.
    g_clock.clock->SetTime(kCreateHours, 0);
    return 0;
}

void DestroyGameClock() {
    CGameClock* clock = g_clock.clock;
    // Cleared before the delete, so GetGameClock never hands out a clock that is being destroyed.
    g_clock.clock = nullptr;
    delete clock;
    g_clock.night = 0;
    g_clock.lit = 0;
    g_clock.lightState = kLightDay;
}

CGameClock* GetGameClock() {
    return g_clock.clock;
}

std::uint32_t IsNight() {
    return g_clock.night;
}

std::uint32_t IsLit() {
    return g_clock.lit;
}

std::uint8_t GetLightState() {
    return g_clock.lightState;
}

int SaveGameClock(CSaveWriter& writer) {
    WriteSaveU32(writer, kClockChunkTag);
    WriteSaveU32(writer, writer.AddSaveChunk(static_cast<CTimedObject*>(g_clock.clock), kSaveTypeGameClock));
    return kSaveOk;
}

int LoadGameClock(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kClockChunkTag)
        return kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    CGameClock* restored = nullptr;
    if (id != 0) {
        void* object = LoadSavedObject(reader, id, kSaveTypeGameClock);
        if (!object)
            return kLoadFailed;
        // The object was registered as a CTimedObject pointer, so the void pointer must go back
        // through that type first.
        restored = static_cast<CGameClock*>(static_cast<CTimedObject*>(object));
    }
    CGameClock* current = g_clock.clock;
    // An id of 0 leaves no clock installed; the old one is deleted only after a successful read.
    g_clock.clock = restored;
    if (current != restored)
        delete current;
    return kLoadOk;
}

// Deletes the restored clocks other than the installed one, so g_clock.clock must be settled
// before the call. The list may hold nulls and repeats; the set keeps a repeated pointer from
// being deleted twice.
void DiscardStrayGameClocks(const std::vector<void*>& restored) {
    std::set<const CGameClock*> ended; // looked up, never walked
    for (void* object : restored) {
        auto* clock = static_cast<CGameClock*>(static_cast<CTimedObject*>(object));
        if (clock && clock != g_clock.clock && !ended.count(clock)) {
            ended.insert(clock);
            delete clock;
        }
    }
}
