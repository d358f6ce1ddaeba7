/*
 * Runs the dry and wet cycle and the making of clouds from two repeating timed messages, whose
 * handler answers the delay until the next one. The free functions and the weather object share
 * g_state, which holds the periods, the current index, the owned object and the terrain override.
 * CreateWeather must draw the periods before it makes the object, because the constructor reads
 * period 0. A cloud is counted through RaiseWeatherCloudCount and LowerWeatherCloudCount, and that
 * count limits further tries. Saving writes a reference to the object, and loading puts the loaded
 * object in place of the current one.
 */
#include "game/buildings/Weather.h"

#include "game/buildings/Rain.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/world/GameMap.h"
#include "gamedata/defs/TerrainSets.h"

#include <new>

namespace {

constexpr std::int32_t kRandomTagDryInterval = 22001;
constexpr std::int32_t kRandomTagWetDuration = 22002;
// In map cells: a cloud must start more than this far outside the visible cells, so that it is not
// seen to appear.
constexpr std::int32_t kCloudViewMargin = 8;

struct TWeatherState {
    std::array<TWeatherPeriod, kWeatherPeriods> periods{};
    std::uint8_t index = 0;
    // Owned: CreateWeather, DestroyWeather and LoadWeather delete it, so a pointer from GetWeather
    // must not be kept across them.
    CWWeather* weather = nullptr;
    bool hasTerrainOverride = false;
    TWeatherTerrain terrainOverride;
};
TWeatherState g_state;

bool IsWeatherOptionOn() {
    return GetGameSettings().weather != 0;
}

// The display's back buffer in the video memory of a chosen DirectX device:
// no clouds then.
bool IsBufferInVideoMemory() {
    // Missing display settings count as no video memory, so clouds stay possible without them.
    const TDisplaySettings* display = GetSessionServices().GetDisplaySettings();
    return display && display->directXDevice > -1 && display->bufferInVideoMemory != 0;
}

} // namespace

void MakeCloudData(tagCloudCreateData& record, std::int16_t x, std::int16_t y, std::uint16_t value,
                   std::int16_t driftX, std::int16_t driftY) {
    CreateObjData(record, x, y, kClassCloud, 0, 0, 0xFFFF);
    // Set after CreateObjData, so that the record states its full 62 bytes whatever size the base
    // fill left there.
    record.size = kCloudDataSize;
    record.value = value;
    if (driftX == 0 && driftY == 0) {
        driftX = 1;
        driftY = -1;
    }
    record.dx = driftX;
    record.dy = driftY;
}

// ---- CWWeather ----

CWWeather::CWWeather() {
    SetSaveType(kSaveTypeWeather);
}

CWWeather::CWWeather(std::uint8_t maxClouds, std::uint16_t cloudInterval, std::uint16_t cloudValue)
    : CWWeather() {
    m_maxClouds = maxClouds;
    m_cloudInterval = cloudInterval;
    m_cloudValue = cloudValue;
    CThreadManager* manager = GetThreadManager();
    // With no clouds allowed the period message is not posted either, so such an object never
    // starts rain.
    if (maxClouds == 0 || !manager)
        return;
    if (!IsBufferInVideoMemory())
        manager->PostMessage(this, cloudInterval, kMsgWeatherCloud, 0, 0);
    // Posted even when the cloud message is left out, so rain does not depend on the back buffer.
    // The first dry spell is shortened: 480000 to 720000 ms drawn gives 120000 to 180000 ms here.
    manager->PostMessage(this, g_state.periods[0].dry / 4, kMsgWeatherPeriod, 0, 0);
}

std::uint32_t CWWeather::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    // One message serves both ends of a period, and whether it rains now tells which end this is.
    // The index moves only when the rain stops, so the dry and wet times of one entry are used in
    // turn.
    if (thread->MessageID == kMsgWeatherPeriod) {
        if (!IsRaining()) {
            StartRain();
            return g_state.periods[g_state.index % kWeatherPeriods].wet;
        }
        StopRain();
        // Wraps from 7 back to 0, so the 8 periods repeat for as long as the game runs.
        g_state.index = static_cast<std::uint8_t>((g_state.index + 1) % kWeatherPeriods);
        return g_state.periods[g_state.index].dry;
    }
    if (thread->MessageID == kMsgWeatherCloud) {
        TryCloud();
        const std::int32_t i = m_cloudInterval;
        // Spreads the tries by a fifth either way: 5000 gives a delay between 4000 and 6000 ms.
        return static_cast<std::uint32_t>(GetLocalRandom(i - i / 5, i + i / 5));
    }
    return 0;
}

// Makes at most one cloud at a random cell. A try that fails a test is given up, not repeated at
// another cell, and the next message brings the next try.
void CWWeather::TryCloud() {
    if (m_cloudCount >= m_maxClouds || !IsWeatherOptionOn() || !GetWeatherTerrain().clouds)
        return;
    const std::int16_t size = GetMapSize();
    if (size <= 0)
        return;
    const std::int32_t x = GetLocalRandom(0, size - 1);
    const std::int32_t y = GetLocalRandom(0, size - 1);
    TMainViewPlace place;
    // Without a main view no cell is ruled out.
    if (GetViewServices().GetMainViewPlace(place)) {
        const TShortRect& cells = place.visibleCells;
        if (x >= cells.left - kCloudViewMargin && x <= cells.right + kCloudViewMargin &&
            y >= cells.top - kCloudViewMargin && y <= cells.bottom + kCloudViewMargin)
            return;
    }
    const std::int32_t v = m_cloudValue;
    tagCloudCreateData record{};
    // The lifetime varies by a quarter: 8000 gives 6000 to 10000 ms. The drift is drawn from -2 to
    // 2 on each axis, and MakeCloudData replaces a draw of (0, 0). The cloud count is not raised
    // here.
    MakeCloudData(record, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                  static_cast<std::uint16_t>(GetLocalRandom(v - v / 4, v + v / 4)),
                  static_cast<std::int16_t>(GetLocalRandom(-2, 2)),
                  static_cast<std::int16_t>(GetLocalRandom(-2, 2)));
    // The cloud is drawn by this machine alone: its record asks for no
    // handle of the game's sequence. It is made on the map (a local creation
    // would make it a detached preview that neither drifts nor counts).
    CreateObject(kClassCloud, &record, kCreateNoCost);
}

void CWWeather::RaiseCloudCount() {
    // Without this bound the 8-bit count would wrap from 255 to 0 and let TryCloud start over.
    if (m_cloudCount < 255)
        ++m_cloudCount;
}

void CWWeather::LowerCloudCount() {
    // Without this bound 0 would wrap to 255, which is above the maximum and would stop new
    // clouds.
    if (m_cloudCount > 0)
        --m_cloudCount;
}

std::uint32_t CWWeather::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    // The fields must be read in the order and widths that Save writes. Failure is tested once,
    // after all four reads.
    m_cloudCount = ReadSaveU8(reader);
    m_maxClouds = ReadSaveU8(reader);
    m_cloudInterval = ReadSaveU16(reader);
    m_cloudValue = ReadSaveU16(reader);
    return reader.Failed() ? 1 : 0;
}

std::uint32_t CWWeather::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, m_cloudCount);
    WriteSaveU8(writer, m_maxClouds);
    WriteSaveU16(writer, m_cloudInterval);
    WriteSaveU16(writer, m_cloudValue);
    return 0;
}

// ---- Module ----

TWeatherTerrain GetWeatherTerrain() {
    // The override wins completely: its flags are not merged with those of the loaded set.
    if (g_state.hasTerrainOverride)
        return g_state.terrainOverride;
    TWeatherTerrain terrain;
    if (const TLoadedTerrain* loaded = GetLoadedTerrain()) {
        terrain.clouds = loaded->clouds != 0;
        terrain.rain = loaded->rain != 0;
        terrain.snow = loaded->snow != 0;
    }
    return terrain;
}

void SetWeatherTerrainOverride(const TWeatherTerrain* terrain) {
    g_state.hasTerrainOverride = terrain != nullptr;
    // The struct is copied, so the caller's may go away after the call.
    g_state.terrainOverride = terrain ? *terrain : TWeatherTerrain();
}

void InitWeatherPeriods() {
    // Each period takes two draws, dry then wet: 8 to 12 minutes and 1 to 2 minutes. The draws
    // come from the game's shared sequence and do not look at the player's weather option. Another
    // number or order of draws would shift the values that follow.
    for (TWeatherPeriod& period : g_state.periods) {
        period.dry = static_cast<std::uint32_t>(GetGameRandom(480000, 720000, kRandomTagDryInterval));
        period.wet = static_cast<std::uint32_t>(GetGameRandom(60000, 120000, kRandomTagWetDuration));
    }
    g_state.index = 0;
}

const std::array<TWeatherPeriod, kWeatherPeriods>& GetWeatherPeriods() {
    return g_state.periods;
}

std::uint8_t GetWeatherPeriodIndex() {
    return g_state.index;
}

void CreateWeather() {
    RegisterWeatherSaveTypes();
    InitWeatherPeriods();
    delete g_state.weather;
    g_state.weather =
        new (std::nothrow) CWWeather(kWeatherMaxClouds, kWeatherCloudInterval, kWeatherCloudValue);
}

void DestroyWeather() {
    delete g_state.weather;
    g_state.weather = nullptr;
    DestroyRain();
}

CWWeather* GetWeather() {
    return g_state.weather;
}

void StartRain() {
    if (IsRaining() || !IsWeatherOptionOn())
        return;
    const TWeatherTerrain terrain = GetWeatherTerrain();
    if (!terrain.rain && !terrain.snow)
        return;
    CWRain* rain = CWRain::Create();
    if (!rain)
        return;
    // Rain wins where the terrain allows both. The target is 256 particles, approached by 10 per
    // update.
    rain->SetRain(terrain.rain ? kRainModeRain : kRainModeSnow, kRainTarget, kRainStep, 1);
    CViewServices& view = GetViewServices();
    // Draws the particles that exist already, without waiting for the next update. The surface is
    // lent to the rain for this loop only and taken back before it is unlocked.
    if (CDC* surface = view.LockDisplaySurface()) {
        rain->SetSurface(surface);
        for (std::uint32_t i = 0; i < rain->GetParticleCount(); ++i)
            rain->GetParticle(i)->Draw(*rain);
        rain->SetSurface(nullptr);
        view.UnlockDisplaySurface(surface);
    }
}

void StopRain() {
    // A target of 0 in the same mode lets the particles thin out instead of vanishing at once.
    if (CWRain* rain = GetRain())
        rain->SetRain(rain->GetMode(), 0, kRainStep, 1);
}

void RaiseWeatherCloudCount() {
    if (g_state.weather)
        g_state.weather->RaiseCloudCount();
}

void LowerWeatherCloudCount() {
    if (g_state.weather)
        g_state.weather->LowerCloudCount();
}

int SaveWeather(CSaveWriter& writer) {
    WriteSaveU32(writer, MakeChunkTag("wthr"));
    const CTimedObject* weather = g_state.weather;
    // Reference 0 stands for no weather object, and LoadWeather reads it the same way.
    WriteSaveU32(writer, weather ? writer.AddSaveChunk(weather, kSaveTypeWeather) : 0);
    return kSaveOk;
}

int LoadWeather(CSaveReader& reader) {
    if (ReadSaveU32(reader) != MakeChunkTag("wthr"))
        return reader.Failed() ? kLoadFailed : kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    CWWeather* loaded = nullptr;
    if (id != 0) {
        RegisterWeatherSaveTypes();
        CTimedObject* object = nullptr;
        // The saved type is checked before the object is made, because the cast below relies on
        // it.
        if (reader.GetSavedType(id) != kSaveTypeWeather || !LoadTimedObjectRef(reader, id, &object))
            return kLoadFailed;
        loaded = static_cast<CWWeather*>(object);
    }
    // Reached only after everything was read, so a failed load keeps the old object. Reference 0
    // also gets here and leaves the game without a weather object.
    if (g_state.weather != loaded)
        delete g_state.weather;
    g_state.weather = loaded;
    return kLoadOk;
}

const TSaveTypeOps& GetWeatherSaveOps() {
    // Static, because the registry is given its address.
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWWeather>();
    return ops;
}

bool RegisterWeatherSaveTypes() {
    // Rain is registered first, and if that fails the weather type is not tried. CreateWeather and
    // LoadWeather both call this, so it can run more than once in a process.
    return RegisterSaveType(kSaveTypeRain, &GetRainSaveOps()) &&
           RegisterSaveType(kSaveTypeWeather, &GetWeatherSaveOps());
}
