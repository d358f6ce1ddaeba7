// The software mixer: one family of small routines that read source frames in
// a sound's format, apply a channel's volume through a lookup table, change the
// sample rate by 2 or 4 either way, change depth and channel count, and add
// into, store to, or write finished samples of the output. Also the volume
// tables and the final clipping of the i32 mix buffer into a device buffer.
#pragma once

#include <cstdint>

// Sample format word: bit 0 stereo, bit 1 16-bit samples (else 8-bit
// unsigned), bits 2-3 rate code (0 = 11,025 Hz, 4 = 22,050 Hz, 8 = 44,100 Hz).
using TSampleFormat = std::int16_t;

constexpr TSampleFormat SAMPLEFORMAT_NONE = -2;
constexpr TSampleFormat SAMPLEFORMAT_STEREO = 1;
constexpr TSampleFormat SAMPLEFORMAT_16BIT = 2;
constexpr TSampleFormat SAMPLEFORMAT_RATEMASK = 12;

inline bool IsStereoFormat(TSampleFormat format) {
    return (format & SAMPLEFORMAT_STEREO) != 0;
}
inline bool Is16BitFormat(TSampleFormat format) {
    return (format & SAMPLEFORMAT_16BIT) != 0;
}
inline int RateCodeOf(TSampleFormat format) {
    return format & SAMPLEFORMAT_RATEMASK;
}
// 11025 << (code >> 2).
inline std::uint32_t SampleRateOf(TSampleFormat format) {
    return 11025u << (RateCodeOf(format) >> 2);
}
// 1, 2 or 4 (8 for the unused rate code 12): the rate relative to 11,025 Hz.
inline std::uint32_t RateMultiplierOf(TSampleFormat format) {
    return 1u << (RateCodeOf(format) >> 2);
}
// (16-bit ? 2 : 1) << stereo.
inline std::uint32_t BytesPerFrameOf(TSampleFormat format) {
    return (Is16BitFormat(format) ? 2u : 1u) << (IsStereoFormat(format) ? 1 : 0);
}

// Mix kinds: which of the three routines a render uses.
constexpr int MIXKIND_ADD = 0;    // adds into the i32 mix buffer
constexpr int MIXKIND_STORE = 1;  // stores into the i32 mix buffer
constexpr int MIXKIND_DIRECT = 2; // writes finished samples of the output format

// One converter: (destination, source frames, volume table, output frame
// count) -> the address just past the last destination frame written. The
// add and store routines write i32 accumulators (one per output sample); the
// direct routines write samples in the output's depth. Routines that raise the
// rate read one source frame past the last one they count, so source buffers
// carry a few bytes of zeroed padding.
using TMixRoutine = void* (*)(void* pDest, const void* pSource, const void* pVolumeTable,
                              std::int32_t nFrames);

// Number of entries of each converter table: rate case x 16 + channel case x 4 + depth case.
constexpr int MIXER_TABLE_SIZE = 80;

// The table index for a pair of formats.
int ConverterIndex(TSampleFormat outputFormat, TSampleFormat sourceFormat);

// The routine of one table (MIXKIND_*) at an index; null past the table.
TMixRoutine GetConverter(int nMixKind, int nIndex);

// Fills the three routines for the pair of formats.
void ChooseConverters(TSampleFormat outputFormat, TSampleFormat sourceFormat, TMixRoutine* pAdd,
                      TMixRoutine* pStore, TMixRoutine* pDirect);

// Volume table halves. 16-bit sources use 4,096 i16 entries per half, indexed
// by the sample's 16 bits as unsigned shifted right by 4; 8-bit sources use
// 256 bytes per half, centred on 128. A channel's table holds one half per
// output channel, left first. Volume 4,096 is unit gain; negative volumes are
// taken as 0 and volumes above 65,535 as 65,535.
constexpr int VOLUME_TABLE16_ENTRIES = 4096;
constexpr int VOLUME_TABLE8_ENTRIES = 256;
constexpr std::int32_t VOLUME_UNITY = 4096;

void BuildVolumeTable16(std::int16_t* pHalf, std::int32_t nVolume);
void BuildVolumeTable8(std::uint8_t* pHalf, std::int32_t nVolume);

// Converts `nSamples` accumulators into device samples: clipped to
// -32,768..32,767 as i16, or as unsigned bytes (above 0x7FFF -> 255, below
// -0x8000 -> 0, otherwise (value >> 8) + 128).
void ClipToOutput16(std::int16_t* pDevice, const std::int32_t* pMix, std::int32_t nSamples);
void ClipToOutput8(std::uint8_t* pDevice, const std::int32_t* pMix, std::int32_t nSamples);
