// The game clock: a day of 24 hours in 480 steps of 3 minutes, one step every
// 3750 ms of game time, so that a day lasts 30 minutes of game time. The clock
// drives the game screen's clock display, a night flag that other objects
// read, and, with the day/night option on, the light level of the display
// with a dawn and a dusk ramp.
#pragma once

#include "game/objects/core/TimedObject.h"

#include <cstdint>
#include <vector>

constexpr std::uint16_t kMsgClockTick = 16915;
constexpr std::uint32_t kClockStepsPerDay = 480;
constexpr std::uint32_t kClockMinutesPerStep = 3;
constexpr std::uint32_t kClockDayLength = 1800; // seconds
constexpr std::uint32_t kClockPeriod = 3750;    // ms between steps

// The light level last applied to the display.
enum ELightState : std::uint8_t {
    kLightDay = 0,
    kLightTwilight = 1,
    kLightNight = 2,
};

class CGameClock : public CTimedObject {
public:
    CGameClock();

    // On its tick message: Advance, and the period until the next tick.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields, then u32 step, u32 day length, u32 period. A step
    // outside the day is a bad chunk.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // 23:00, day length and period set; posts the first tick at once.
    std::uint32_t Start();
    // Sets the time of day (hours below 24, minutes below 60; anything else
    // changes nothing), rounded down to the step, and applies the daylight.
    void SetTime(std::uint8_t hours, std::uint8_t minutes);
    void GetTime(std::uint8_t& hours, std::uint8_t& minutes) const;
    // One step on, from the day's last step to midnight, and the daylight.
    void Advance();
    // Hands the minute of the day to the game screen, sets the night flag
    // (hours before 7 and after 21) and, with the day/night option, applies
    // the light level of the hour.
    void UpdateDaylight();

    std::uint32_t GetStep() const { return m_step; }
    std::uint32_t GetDayLength() const { return m_dayLength; }
    std::uint32_t GetPeriod() const { return m_period; }

private:
    std::uint32_t m_step = 0;
    std::uint32_t m_dayLength = 0;
    std::uint32_t m_period = 0;
};

// Applies a light level (0 full day, 1 full night) to the display: full day
// clears the lit flag; night and twilight set it and rebuild the display's
// light tables. The display redraws after every change; the levels of full
// day and full night are applied once until the level changes.
void ApplyDaylight(float level);

// Creates the clock, starts it and sets it to 10:00. Answers 0, or non-zero
// when memory is short.
int CreateGameClock();
// Deletes the clock and puts the night, lit and light-state flags back to
// day.
void DestroyGameClock();
// The clock, null outside CreateGameClock and DestroyGameClock.
CGameClock* GetGameClock();

std::uint32_t IsNight();      // 1 at night
std::uint32_t IsLit();        // 1 while the display is darkened
std::uint8_t GetLightState(); // the ELightState last applied

// Chunk 'clck': the tag and the clock's id (save type 15).
int SaveGameClock(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise restores the saved clock in place of the current one; a bad chunk
// answers kLoadFailed and keeps the current clock. The light state is not
// saved: the restored clock's next step applies the light again.
int LoadGameClock(CSaveReader& reader);
// Deletes the clocks among `restored` (the objects a save's reader restored
// as game clocks) other than the game's clock: those that only refused
// messages named.
void DiscardStrayGameClocks(const std::vector<void*>& restored);
