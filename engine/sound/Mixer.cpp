/*
 * Converts blocks of samples to the output's rate, channels and depth while applying volume, and
 * brings mixed sums into the device's range. ConverterIndex turns a pair of formats into one
 * number, which selects a routine from three tables built at compile time. The routines read their
 * volume from tables made by BuildVolumeTable16 or BuildVolumeTable8, chosen by the source depth.
 * Add and store routines write 32-bit sums, which ClipToOutput16 or ClipToOutput8 then turn into
 * device samples; direct routines write device samples at once.
 */
#include "engine/sound/Mixer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace {

// Output kinds of the routine family.
constexpr int OUT_ADD = 0;
constexpr int OUT_STORE = 1;
constexpr int OUT_DIRECT16 = 2;
constexpr int OUT_DIRECT8 = 3;

// Rate cases: source rate : output rate.
constexpr int RATE_HALF = 0;    // 2 : 1
constexpr int RATE_QUARTER = 1; // 4 : 1
constexpr int RATE_EQUAL = 2;   // 1 : 1
constexpr int RATE_DOUBLE = 3;  // 1 : 2
constexpr int RATE_QUAD = 4;    // 1 : 4

// Channel cases: source -> output.
constexpr int CHAN_STEREO = 0;
constexpr int CHAN_MONO = 1;
constexpr int CHAN_MONO_TO_STEREO = 2;
constexpr int CHAN_STEREO_TO_MONO = 3;

// One member of the family. Every choice is a template parameter, so the loops
// carry no branch on the format: one table lookup per sample does volume and
// depth together, and rate changes use shifts only.
template <int Rate, int Chan, bool Src16, int Out> struct TConverter {
    static constexpr bool kSrcStereo = Chan == CHAN_STEREO || Chan == CHAN_STEREO_TO_MONO;
    static constexpr bool kOutStereo = Chan == CHAN_STEREO || Chan == CHAN_MONO_TO_STEREO;
    // Samples from one frame to the next: 2 for interleaved stereo, 1 for mono.
    static constexpr int kSrcStep = kSrcStereo ? 2 : 1;
    static constexpr int kOutStep = kOutStereo ? 2 : 1;

    using TSrc = std::conditional_t<Src16, std::int16_t, std::uint8_t>;
    using TOut = std::conditional_t<Out == OUT_DIRECT16, std::int16_t,
                                    std::conditional_t<Out == OUT_DIRECT8, std::uint8_t, std::int32_t>>;

    // Source sample channel and table half of output channel `o`.
    static constexpr int SourceChannel(int o) { return (Chan == CHAN_STEREO && o == 1) ? 1 : 0; }

    // A raw source value (one sample or a mean of samples) through one half of
    // the table, in the domain of the output: accumulator values for the add,
    // store and 16-bit direct routines, unsigned bytes for the 8-bit direct one.
    static std::int32_t Look(const void* pTable, int half, std::int32_t raw) {
        if constexpr (Src16) {
            const std::int16_t* t = static_cast<const std::int16_t*>(pTable) + half * VOLUME_TABLE16_ENTRIES;
            // The upper 12 bits are the index and the low four are dropped: 0x1234 reads entry
            // 0x123, and -1, as 0xFFFF, reads entry 4095.
            std::int32_t v = t[static_cast<std::uint16_t>(raw) >> 4];
            if constexpr (Out == OUT_DIRECT8)
                return (v >> 8) + 128;
            else
                return v;
        } else {
            const std::uint8_t* t = static_cast<const std::uint8_t*>(pTable) + half * VOLUME_TABLE8_ENTRIES;
            std::int32_t b = t[static_cast<std::uint8_t>(raw)];
            if constexpr (Out == OUT_DIRECT8)
                return b;
            else
                return b * 256 - 0x8000;
        }
    }

    // Adding needs a sum that already holds a value, so the destination must have been stored to
    // or cleared before.
    static void Emit(TOut* d, std::int32_t v) {
        if constexpr (Out == OUT_ADD)
            *d += v;
        else
            *d = static_cast<TOut>(v);
    }

    // Raw value of output channel `o` for the output frame whose source block starts at `s`.
    static std::int32_t Raw(const TSrc* s, int o) {
        // For stereo to mono this is channel 0 alone; the other channel is not mixed in.
        const int c = SourceChannel(o);
        if constexpr (Rate == RATE_HALF) {
            // The mean is taken before the table lookup, so each output sample costs one lookup.
            // The sum is 32 bits wide and cannot overflow.
            return (std::int32_t(s[c]) + std::int32_t(s[kSrcStep + c])) >> 1;
        } else if constexpr (Rate == RATE_QUARTER) {
            return (std::int32_t(s[c]) + std::int32_t(s[kSrcStep + c]) + std::int32_t(s[2 * kSrcStep + c]) +
                    std::int32_t(s[3 * kSrcStep + c])) >>
                   2;
        } else {
            return s[c];
        }
    }

    // `nFrames` counts output frames, not source frames. The result points just past the last
    // sample written, so a caller can go on from there; zero or fewer frames write nothing.
    static void* Run(void* pDest, const void* pSource, const void* pTable, std::int32_t nFrames) {
        const TSrc* s = static_cast<const TSrc*>(pSource);
        TOut* d = static_cast<TOut*>(pDest);
        std::int32_t n = nFrames;
        if constexpr (Rate == RATE_HALF || Rate == RATE_QUARTER || Rate == RATE_EQUAL) {
            constexpr int kSrcFrames = Rate == RATE_HALF ? 2 : Rate == RATE_QUARTER ? 4 : 1;
            for (; n > 0; --n) {
                for (int o = 0; o < kOutStep; ++o)
                    Emit(d + o, Look(pTable, o, Raw(s, o)));
                s += kSrcFrames * kSrcStep;
                d += kOutStep;
            }
        } else if constexpr (Rate == RATE_DOUBLE) {
            // Each source frame gives itself and the mean with its successor: 100 followed by 200
            // gives 100, 150. The last pair also reads the frame after the ones used up, so 8
            // output frames use 4 source frames and read a fifth.
            for (; n >= 2; n -= 2) {
                for (int o = 0; o < kOutStep; ++o) {
                    const int c = SourceChannel(o);
                    const std::int32_t a = Look(pTable, o, s[c]);
                    const std::int32_t next = Look(pTable, o, s[kSrcStep + c]);
                    Emit(d + o, a);
                    Emit(d + kOutStep + o, (a + next) >> 1);
                }
                s += kSrcStep;
                d += 2 * kOutStep;
            }
            // An odd last frame is the plain source sample and needs no successor.
            if (n > 0) {
                for (int o = 0; o < kOutStep; ++o)
                    Emit(d + o, Look(pTable, o, s[SourceChannel(o)]));
                d += kOutStep;
            }
        } else {
            // Takes the midpoint first and then halves both sides: 0 followed by 400 gives 0, 100,
            // 200, 300. As with doubling, one source frame past those used up is read.
            for (; n >= 4; n -= 4) {
                for (int o = 0; o < kOutStep; ++o) {
                    const int c = SourceChannel(o);
                    const std::int32_t a = Look(pTable, o, s[c]);
                    const std::int32_t next = Look(pTable, o, s[kSrcStep + c]);
                    const std::int32_t m = (a + next) >> 1;
                    Emit(d + o, a);
                    Emit(d + kOutStep + o, (a + m) >> 1);
                    Emit(d + 2 * kOutStep + o, m);
                    Emit(d + 3 * kOutStep + o, (next + m) >> 1);
                }
                s += kSrcStep;
                d += 4 * kOutStep;
            }
            // Up to three frames left over repeat the same source sample without interpolation.
            for (; n > 0; --n) {
                for (int o = 0; o < kOutStep; ++o)
                    Emit(d + o, Look(pTable, o, s[SourceChannel(o)]));
                d += kOutStep;
            }
        }
        return d;
    }
};

// Undoes the packing of ConverterIndex: 54 is 3 * 16 + 1 * 4 + 2, so doubled rate, mono, 8 to 16
// bits. The two must change together, as must the values of the rate and channel constants.
template <int Kind, int Index> constexpr TMixRoutine Pick() {
    constexpr int rate = Index / 16;
    constexpr int chan = (Index / 4) % 4;
    constexpr int depth = Index % 4;
    // Depth cases: 0 16->16, 1 8->8, 2 8->16, 3 16->8.
    constexpr bool src16 = depth == 0 || depth == 3;
    // Add and store write 32-bit sums whatever the output depth, so depth cases 0 and 3 give the
    // same routine here, as do 1 and 2.
    if constexpr (Kind == MIXKIND_ADD) {
        return &TConverter<rate, chan, src16, OUT_ADD>::Run;
    } else if constexpr (Kind == MIXKIND_STORE) {
        return &TConverter<rate, chan, src16, OUT_STORE>::Run;
    } else {
        constexpr int out = (depth == 0 || depth == 2) ? OUT_DIRECT16 : OUT_DIRECT8;
        return &TConverter<rate, chan, src16, out>::Run;
    }
}

// Entry i is the routine for index i, so a lookup needs no further decoding.
template <int Kind, std::size_t... I>
constexpr std::array<TMixRoutine, MIXER_TABLE_SIZE> MakeTable(std::index_sequence<I...>) {
    return {Pick<Kind, static_cast<int>(I)>()...};
}

constexpr std::array<TMixRoutine, MIXER_TABLE_SIZE> kAddTable =
    MakeTable<MIXKIND_ADD>(std::make_index_sequence<MIXER_TABLE_SIZE>{});
constexpr std::array<TMixRoutine, MIXER_TABLE_SIZE> kStoreTable =
    MakeTable<MIXKIND_STORE>(std::make_index_sequence<MIXER_TABLE_SIZE>{});
constexpr std::array<TMixRoutine, MIXER_TABLE_SIZE> kDirectTable =
    MakeTable<MIXKIND_DIRECT>(std::make_index_sequence<MIXER_TABLE_SIZE>{});

// The upper limit also keeps the table products within 32 bits: 2048 * 65535 is about 134 million.
std::int32_t ClampVolume(std::int32_t nVolume) {
    return std::clamp<std::int32_t>(nVolume, 0, 65535);
}

} // namespace

// The result lies between 0 and 4 * 16 + 3 * 4 + 3 = 79. Equal rates with 16-bit stereo on both
// sides give 2 * 16 = 32.
int ConverterIndex(TSampleFormat outputFormat, TSampleFormat sourceFormat) {
    const int src = RateCodeOf(sourceFormat) >> 2;
    const int out = RateCodeOf(outputFormat) >> 2;
    int rate;
    if (src == 3 || out == 3) {
        rate = RATE_QUAD;
    } else {
        // One step between the codes is a factor of two: source 2 and output 1 differ by 1 and
        // give RATE_HALF, two source frames for one output frame.
        switch (src - out) {
        case 1:
            rate = RATE_HALF;
            break;
        case 2:
            rate = RATE_QUARTER;
            break;
        case 0:
            rate = RATE_EQUAL;
            break;
        case -1:
            rate = RATE_DOUBLE;
            break;
        default:
            rate = RATE_QUAD;
            break;
        }
    }
    const bool srcStereo = IsStereoFormat(sourceFormat);
    const bool outStereo = IsStereoFormat(outputFormat);
    const int chan = srcStereo ? (outStereo ? CHAN_STEREO : CHAN_STEREO_TO_MONO)
                               : (outStereo ? CHAN_MONO_TO_STEREO : CHAN_MONO);
    const bool src16 = Is16BitFormat(sourceFormat);
    const bool out16 = Is16BitFormat(outputFormat);
    const int depth = src16 ? (out16 ? 0 : 3) : (out16 ? 2 : 1);
    return rate * 16 + chan * 4 + depth;
}

// Gives null for an index outside the table or an unknown kind, so the result must be checked
// before it is called.
TMixRoutine GetConverter(int nMixKind, int nIndex) {
    if (nIndex < 0 || nIndex >= MIXER_TABLE_SIZE)
        return nullptr;
    switch (nMixKind) {
    case MIXKIND_ADD:
        return kAddTable[nIndex];
    case MIXKIND_STORE:
        return kStoreTable[nIndex];
    case MIXKIND_DIRECT:
        return kDirectTable[nIndex];
    default:
        return nullptr;
    }
}

// A null pointer skips that kind. The index needs no range check because it comes straight from
// ConverterIndex.
void ChooseConverters(TSampleFormat outputFormat, TSampleFormat sourceFormat, TMixRoutine* pAdd,
                      TMixRoutine* pStore, TMixRoutine* pDirect) {
    const int index = ConverterIndex(outputFormat, sourceFormat);
    if (pAdd)
        *pAdd = kAddTable[index];
    if (pStore)
        *pStore = kStoreTable[index];
    if (pDirect)
        *pDirect = kDirectTable[index];
}

// Fills one half, the table of one output channel. A volume of 4096 leaves the level as it is:
// entry 291 becomes 291 * 4096 >> 8 = 4656, which is 291 << 4. Twice that volume doubles the level
// until it saturates.
void BuildVolumeTable16(std::int16_t* pHalf, std::int32_t nVolume) {
    const std::int32_t v = ClampVolume(nVolume);
    // Index k below 2048 is a positive sample k << 4; index k from 2048 up is
    // the negative sample (k - 4096) << 4 and gets the negated value of its
    // positive twin. Values that leave the 16-bit range saturate.
    for (std::int32_t k = 0; k < 2048; ++k)
        pHalf[k] = static_cast<std::int16_t>(std::min<std::int32_t>((k * v) >> 8, 0x7FFF));
    for (std::int32_t k = 2048; k < VOLUME_TABLE16_ENTRIES; ++k)
        pHalf[k] = static_cast<std::int16_t>(
            -std::min<std::int32_t>(((VOLUME_TABLE16_ENTRIES - k) * v) >> 8, 0x8000));
}

// Byte 128 is silence, so the distance from it is scaled and 4096 is again full level. At 2048,
// byte 228 becomes 128 + 50 = 178 and byte 28 becomes 78. Results outside 0 to 255 saturate.
void BuildVolumeTable8(std::uint8_t* pHalf, std::int32_t nVolume) {
    const std::int32_t v = ClampVolume(nVolume);
    for (std::int32_t j = 0; j < 128; ++j)
        pHalf[128 + j] = static_cast<std::uint8_t>(std::min<std::int32_t>(128 + ((j * v) >> 12), 255));
    for (std::int32_t j = 1; j <= 128; ++j)
        pHalf[128 - j] = static_cast<std::uint8_t>(std::max<std::int32_t>(128 - ((j * v) >> 12), 0));
}

// `nSamples` counts single values, so a stereo frame counts as two. A sum of 40000 becomes 32767
// instead of wrapping to a negative value.
void ClipToOutput16(std::int16_t* pDevice, const std::int32_t* pMix, std::int32_t nSamples) {
    for (std::int32_t i = 0; i < nSamples; ++i)
        pDevice[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(pMix[i], -32768, 32767));
}

// The limits are tested on the 16-bit scale before the shift. Within them the result fits a byte:
// 32767 gives 127 + 128 = 255 and -32768 gives 0.
void ClipToOutput8(std::uint8_t* pDevice, const std::int32_t* pMix, std::int32_t nSamples) {
    for (std::int32_t i = 0; i < nSamples; ++i) {
        const std::int32_t v = pMix[i];
        if (v > 0x7FFF)
            pDevice[i] = 255;
        else if (v < -0x8000)
            pDevice[i] = 0;
        else
            pDevice[i] = static_cast<std::uint8_t>((v >> 8) + 128);
    }
}
