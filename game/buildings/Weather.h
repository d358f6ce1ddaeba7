// The weather of a game: a timed cycle of 8 dry and wet periods, drawn from
// the game's random sequence when the game starts, and drifting clouds. One
// weather object decides when rain (or snow) starts and stops and when a
// cloud is made; the rain itself is the screen effect of Rain.h.
//
// Nothing of the game's rules depends on the weather: the clouds and the rain
// are the local player's presentation, drawn with the local random sequence,
// and exist only while the player's weather option is on.
#pragma once

#include "game/objects/core/TimedObject.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <array>
#include <cstdint>

struct TSaveTypeOps;

constexpr std::uint16_t kSaveTypeWeather = 22;
constexpr std::uint16_t kMsgWeatherCloud = 8713;
constexpr std::uint16_t kMsgWeatherPeriod = 8720;
constexpr std::size_t kWeatherPeriods = 8;
constexpr std::uint16_t kClassCloud = 84;
constexpr WORD kCloudDataSize = 62;

// The weather of a game: at most 16 clouds, one tried every 5000 ms, each
// living about 8000 ms.
constexpr std::uint8_t kWeatherMaxClouds = 16;
constexpr std::uint16_t kWeatherCloudInterval = 5000;
constexpr std::uint16_t kWeatherCloudValue = 8000;

// The particles a rain grows to, by how many per update.
constexpr std::uint32_t kRainTarget = 256;
constexpr std::int32_t kRainStep = 10;

struct TWeatherPeriod {
    std::uint32_t dry = 0; // ms until the rain starts
    std::uint32_t wet = 0; // ms that it lasts
};

#pragma pack(push, 1)
// The creation record of a cloud: the base record, then its lifetime and its
// drift per step (pixels).
struct tagCloudCreateData : tagObjCreateData {
    WORD value;      // 56: lifetime (ms)
    std::int16_t dx; // 58
    std::int16_t dy; // 60
};
#pragma pack(pop)
static_assert(sizeof(tagCloudCreateData) == kCloudDataSize);

// Fills a cloud's record at a cell, kingdom 0, race 0, no handle. A drift of
// (0, 0) becomes (1, -1): a cloud always drifts.
void MakeCloudData(tagCloudCreateData& record, std::int16_t x, std::int16_t y, std::uint16_t value,
                   std::int16_t driftX, std::int16_t driftY);

class CWWeather : public CTimedObject {
public:
    // An empty weather object that a load fills in (nothing posted).
    CWWeather();
    // Posts the first cloud try after `cloudInterval` and the first period
    // change after a quarter of period 0's dry interval; nothing when
    // `maxClouds` is 0. The cloud try is left out when the display's back
    // buffer lies in the video memory of a chosen DirectX device.
    CWWeather(std::uint8_t maxClouds, std::uint16_t cloudInterval, std::uint16_t cloudValue);

    // Message 8720: starts the rain and answers the period's wet duration, or
    // stops it, moves to the next period and answers its dry interval.
    // Message 8713: a cloud outside the view now and then; answers the delay
    // to the next try. Other messages end.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The timed object's fields, then u8 cloud count, u8 maximum clouds, u16
    // cloud interval, u16 cloud value.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint8_t GetCloudCount() const { return m_cloudCount; }
    std::uint8_t GetMaxClouds() const { return m_maxClouds; }
    std::uint16_t GetCloudInterval() const { return m_cloudInterval; }
    std::uint16_t GetCloudValue() const { return m_cloudValue; }
    void RaiseCloudCount();
    void LowerCloudCount();

private:
    void TryCloud();

    std::uint8_t m_cloudCount = 0;
    std::uint8_t m_maxClouds = 0;
    std::uint16_t m_cloudInterval = 0;
    std::uint16_t m_cloudValue = 0;
};

// What the terrain set of the game allows (its keys "clouds", "rain" and
// "snow" of section "terrain"); nothing without a loaded set.
struct TWeatherTerrain {
    bool clouds = false;
    bool rain = false;
    bool snow = false;
};
TWeatherTerrain GetWeatherTerrain();
// Answers `terrain` in place of the loaded set's keys (a game run without
// terrain graphics); null goes back to the loaded set.
void SetWeatherTerrainOverride(const TWeatherTerrain* terrain);

// Draws the 8 periods from the game's random sequence and starts at period 0.
void InitWeatherPeriods();
const std::array<TWeatherPeriod, kWeatherPeriods>& GetWeatherPeriods();
std::uint8_t GetWeatherPeriodIndex();

// The start of a game: the periods and the weather object (16 clouds, 5000 ms,
// 8000 ms), in place of one that exists.
void CreateWeather();
// The end of a game: deletes the weather object and the rain.
void DestroyWeather();
// The weather object of the game, null when none exists.
CWWeather* GetWeather();

// Starts rain (or snow where the terrain set has no rain) growing toward 256
// particles: nothing while it rains, when the player's weather option is off
// or when the terrain set allows neither.
void StartRain();
// Lets the rain thin out by 10 particles per update until it ends.
void StopRain();

// A cloud raises the weather's cloud count while it lives; nothing without a
// weather object, never past 255 or below 0.
void RaiseWeatherCloudCount();
void LowerWeatherCloudCount();

// Chunk 'wthr': the tag and the u32 saved reference to the weather object.
// Load reads the tag (consuming it) and answers kLoadWrongTag, changing
// nothing, for another one; a short chunk or a reference to anything but a
// weather object answers kLoadFailed, changing nothing. Otherwise the weather
// object of the save takes the place of the current one.
int SaveWeather(CSaveWriter& writer);
int LoadWeather(CSaveReader& reader);

// How the save registry writes and makes again the weather (22) and the rain
// (21).
const TSaveTypeOps& GetWeatherSaveOps();
// Registers save types 21 and 22 (kept until the process ends).
bool RegisterWeatherSaveTypes();
