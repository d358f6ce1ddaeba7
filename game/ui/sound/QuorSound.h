// CQuorSound: one WAVE file of the game's sound effects, loaded whole once
// and kept in the sound cache, a size-limited cache of loaded resources, so
// that a sound heard again is not read from disk again. The file name is the
// cache key (compared exactly, letter case included); each holder keeps one
// use, and the cache frees unused sounds, oldest first, when it needs room.
#pragma once

#include "engine/core/ResourceCache.h"
#include "engine/sound/WaveSound.h"

#include <cstdint>

class CDSoundOut;

// The resource type of sounds in the cache.
constexpr WORD kSoundResourceType = 1;

class CQuorSound : public CWaveSound, public CCacheItem {
public:
    // Loads the file through the virtual file system; a file that cannot be
    // read leaves a sound that is not loaded (IsLoaded false).
    explicit CQuorSound(const char* fileName);
    ~CQuorSound() override;

    const char* GetName() const override;
    WORD GetType() const override { return kSoundResourceType; }
    DWORD GetSize() const override { return GetDataLength(); }
    // The key is ignored; the name must equal the file name byte for byte.
    bool Matches(const void* key, const char* name) const override;
    // "CQuorSound, RefCount: %d , MemSize: %d , Filename: %s \n".
    const char* Report() const override;

    // 1 once the sound was prepared for the mixer's hardware buffers.
    std::uint32_t prepared = 0;

private:
    char m_fileName[256] = {};
};

// The one way to get a sound: the cached one (with one more use), or a new
// one loaded and cached. Null without a cache, for a null or empty name, and
// when the file is missing or not a valid sound.
CQuorSound* LoadSound(const char* fileName);
// Gives back one use; the sound stays cached until the cache needs the room.
void ReleaseSound(CQuorSound* sound);
// Prepares a sound for the mixer's hardware buffers when hardware mixing is
// on and the mixer has such buffers; the prepared flag, 0 when not prepared.
std::uint32_t OptimizeSound(CQuorSound* sound);

// A new, empty cache (any earlier one is destroyed) with the larger of the
// options' memory limit and the mixer's hardware memory.
void InitSoundCache();
void DoneSoundCache();
CResourceCache* GetSoundCache();
