/*
 * Gives out wave sounds by file name from one size-limited cache, so that holders of the same name
 * share one loaded sound and each gives back its own use. LoadSound asks the cache first and reads
 * the file only on a miss; ReleaseSound returns the use to the same cache. That cache is the
 * shared state: without it no sound can be got or given back. Its limit and the hardware
 * preparation both depend on figures of the running sound system, so the mixer has to be open
 * before the cache is made.
 */
#include "game/ui/sound/QuorSound.h"

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "game/platform/support/DebugLog.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"

#include <cstdio>
#include <cstring>

namespace {

// The wave sound's load: the whole file into a buffer of at most this size.
constexpr DWORD kSoundBufferLimit = 0xA0000;

CResourceCache* g_cache = nullptr;

// The mixer figures that decide about hardware buffers: none of our mixers
// keeps sounds in hardware, so these are 0 unless a mixer reports otherwise.
struct THardwareFigures {
    bool direct = false;
    DWORD buffers = 0;
    DWORD memory = 0;
    DWORD bytesPerSample = 1;
};

THardwareFigures HardwareFigures() {
    THardwareFigures f;
    const CSoundSystem* system = GetSoundSystem();
    if (!system)
        return f;
    f.direct = system->IsDirectMixer();
    f.buffers = system->GetHardwareBuffers();
    f.memory = system->GetHardwareMemory();
    f.bytesPerSample = system->GetBytesPerSampleFactor();
    return f;
}

} // namespace

CQuorSound::CQuorSound(const char* fileName) {
    std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName ? fileName : "");
    if (m_fileName[0])
        Load(m_fileName, kSoundBufferLimit, 1, 0, WAVE_WHOLE_LENGTH);
}

CQuorSound::~CQuorSound() = default;

const char* CQuorSound::GetName() const {
    return m_fileName;
}

bool CQuorSound::Matches(const void*, const char* name) const {
    return name && std::strcmp(name, m_fileName) == 0;
}

const char* CQuorSound::Report() const {
    return DebugPrintf("CQuorSound, RefCount: %d , MemSize: %d , Filename: %s \n", GetUseCount(),
                       static_cast<int>(GetSize()), m_fileName);
}

CQuorSound* LoadSound(const char* fileName) {
    if (!g_cache || !fileName || !*fileName)
        return nullptr;
    if (CCacheItem* item = g_cache->Take(kSoundResourceType, nullptr, fileName))
        return static_cast<CQuorSound*>(item);
    auto* sound = new CQuorSound(fileName);
    if (!sound->IsLoaded()) {
        delete sound;
        DebugLogPrintf("\n\nSOUND FILE NOT FOUND OR NOT VALID: %s\n\n", fileName);
        return nullptr;
    }
    // Going over one of the cache's limits is no failure here: the sound is handed out all the
    // same. On any other error it is destroyed and the caller gets null.
    const TError error = g_cache->Add(sound);
    if (error && error != ERR_CMAN_EXCEEDTYPELIMIT && error != ERR_CMAN_EXCEEDGENERALLIMIT) {
        delete sound;
        return nullptr;
    }
    return sound;
}

void ReleaseSound(CQuorSound* sound) {
    if (g_cache && sound && sound->IsLoaded())
        g_cache->Release(sound);
}

std::uint32_t OptimizeSound(CQuorSound* sound) {
    if (!sound)
        return 0;
    const THardwareFigures f = HardwareFigures();
    if (!GetSoundOptions().hardwareMixing || !f.direct || f.buffers == 0)
        return 0;
    // A sound is refused when its size times the sample factor exceeds a hundred times the memory:
    // with 1000 bytes and a factor of 4, a size of 25000 passes and 25001 does not. Memory figures
    // of 42949672 and more skip the test.
    if (f.memory < 42949672u && static_cast<std::uint64_t>(f.memory) * 100 <
                                    static_cast<std::uint64_t>(sound->GetSize()) * f.bytesPerSample) {
        if (sound->prepared)
            return sound->prepared;
        DebugLogPrintf("Sound %s is too large for the hardware buffers\n", sound->GetName());
        return 0;
    }
    if (sound->prepared)
        return sound->prepared;
    CSoundSystem* system = GetSoundSystem();
    if (!system || !system->PrepareStatic(sound)) {
        DebugLogPrintf("\n\n*********** optimize failed *********\n");
        return 0;
    }
    sound->prepared = 1;
    return 1;
}

void InitSoundCache() {
    DoneSoundCache();
    DWORD limit = GetSoundOptions().cacheLimit;
    const THardwareFigures f = HardwareFigures();
    // The mixer's memory counts only with hardware mixing on and buffers present; otherwise the
    // options' limit stands.
    if (f.direct && GetSoundOptions().hardwareMixing && f.buffers != 0 && f.memory > limit)
        limit = f.memory;
    g_cache = new CResourceCache(limit);
}

void DoneSoundCache() {
    delete g_cache;
    g_cache = nullptr;
}

CResourceCache* GetSoundCache() {
    return g_cache;
}
