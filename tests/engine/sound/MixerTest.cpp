/*
 * Checks the sample mixing routines against a slow, frame-by-frame model and against hand-worked
 * numbers. The big test makes noise source bytes and a pair of volume tables, picks a routine by
 * output format, source format and kind, runs it, and compares each written sample with what
 * Reference computes from the same bytes and tables. The model takes the tables as given, so it
 * proves only the routines; separate tests pin the table contents, the routine numbering and the
 * clipping with literal values.
 */
#include "engine/sound/Mixer.h"

#include "engine/core/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Formats of one rate code, stereo/16-bit flags as given.
TSampleFormat Fmt(int rateCode, bool stereo, bool bits16) {
    // The rate code must be a multiple of 4, since bits 0 and 1 carry the flags: rate code 4,
    // stereo and 16-bit give 4 | 1 | 2 = 7.
    return static_cast<TSampleFormat>(rateCode | (stereo ? 1 : 0) | (bits16 ? 2 : 0));
}

// A plain, frame-by-frame statement of what every member of the family does,
// written independently of the routines under test.
struct Reference {
    TSampleFormat out;
    TSampleFormat src;
    int kind;
    const void* table;
    // Held by reference, so the vector must outlive the Reference.
    const std::vector<std::uint8_t>& source;

    // True when the routine writes unsigned 8-bit samples itself. Add and store leave 32-bit
    // values in 16-bit scale whatever the output depth.
    bool Direct8() const { return kind == MIXKIND_DIRECT && !Is16BitFormat(out); }

    // Stereo samples are interleaved, so frame 3, channel 1 is sample 3 * 2 + 1 = 7, at byte 14 in
    // a 16-bit source. An 8-bit sample comes back raw, with silence at 128, because the lookup
    // takes it in that form.
    std::int32_t Sample(int frame, int channel) const {
        const int perFrame = IsStereoFormat(src) ? 2 : 1;
        const int index = frame * perFrame + channel;
        if (Is16BitFormat(src)) {
            return std::int16_t(LoadLE16(source.data() + index * 2));
        }
        return source[index];
    }

    std::int32_t Look(int half, std::int32_t raw) const {
        if (Is16BitFormat(src)) {
            const std::int16_t* t = static_cast<const std::int16_t*>(table) + half * 4096;
            // The low 4 bits are dropped and the mask makes the index unsigned, so negative
            // samples use the upper half of the 4096 entries: -16 is 0xFFF0 and reads entry 4095.
            const std::int32_t v = t[(raw & 0xFFFF) >> 4];
            // Down to 8 bits with silence moved to 128: 0x1000 becomes 16 + 128 = 144.
            return Direct8() ? (v >> 8) + 128 : v;
        }
        const std::uint8_t* t = static_cast<const std::uint8_t*>(table) + half * 256;
        const std::int32_t b = t[raw & 0xFF];
        // Up to signed 16-bit scale: 128 gives 0, 0 gives -32768 and 255 gives 32512.
        return Direct8() ? b : b * 256 - 0x8000;
    }

    // Looked-up value of source frame `frame` for output channel `o`.
    std::int32_t At(int frame, int o) const {
        // A mono source feeds both outputs from its one channel, and a stereo source gives a mono
        // output only its left side. The table half still follows `o`, so a mono sound gets
        // separate left and right volumes.
        const int channel = (IsStereoFormat(src) && IsStereoFormat(out) && o == 1) ? 1 : 0;
        return Look(o, Sample(frame, channel));
    }

    // Expected value of output frame `j`, channel `o`, in a run of `n` frames; s - d picks the
    // rate ratio. Going down in rate, raw samples are averaged first and looked up once. Going up,
    // the looked-up values are interpolated. The order matters, since the table rounds and clips.
    std::int32_t Value(int j, int o, int n) const {
        const int s = RateCodeOf(src) >> 2;
        const int d = RateCodeOf(out) >> 2;
        const int channel = (IsStereoFormat(src) && IsStereoFormat(out) && o == 1) ? 1 : 0;
        if (s - d == 1)
            return Look(o, (Sample(2 * j, channel) + Sample(2 * j + 1, channel)) >> 1);
        if (s - d == 2) {
            std::int32_t sum = 0;
            for (int t = 0; t < 4; ++t)
                sum += Sample(4 * j + t, channel);
            // The shift rounds down where a division would round towards zero: a sum of -5 gives
            // -2, not -1.
            return Look(o, sum >> 2);
        }
        if (s == d)
            return At(j, o);
        // Even frames are source frames and odd ones lie midway between two. With an even `n` the
        // last frame reads one source frame ahead: n = 2 uses source frames 0 and 1.
        if (s - d == -1) {
            if (j % 2 == 0)
                return At(j / 2, o);
            return (At((j - 1) / 2, o) + At((j + 1) / 2, o)) >> 1;
        }
        // 1 : 4
        const int blocks = n / 4;
        // Frames past the last whole block of four are not interpolated but repeat one source
        // frame: with n = 7 there is one block, and frames 4 to 6 all take source frame 1.
        if (j >= blocks * 4)
            return At(blocks, o);
        const int i = j / 4;
        const std::int32_t a = At(i, o);
        const std::int32_t c = At(i + 1, o);
        // The quarter points are averages with the already rounded midpoint: a = 0 and c = 100
        // give 0, 25, 50 and 75.
        const std::int32_t m = (a + c) >> 1;
        switch (j % 4) {
        case 0:
            return a;
        case 1:
            return (a + m) >> 1;
        case 2:
            return m;
        default:
            return (c + m) >> 1;
        }
    }
};

struct TableSet {
    // The left table comes first and the right one directly after it, the layout Look steps
    // through with `half`.
    std::vector<std::int16_t> t16 = std::vector<std::int16_t>(2 * VOLUME_TABLE16_ENTRIES);
    std::vector<std::uint8_t> t8 = std::vector<std::uint8_t>(2 * VOLUME_TABLE8_ENTRIES);
    TableSet(std::int32_t left, std::int32_t right) {
        BuildVolumeTable16(t16.data(), left);
        BuildVolumeTable16(t16.data() + VOLUME_TABLE16_ENTRIES, right);
        BuildVolumeTable8(t8.data(), left);
        BuildVolumeTable8(t8.data() + VOLUME_TABLE8_ENTRIES, right);
    }
    // A table is indexed by source samples, so the source depth alone picks it.
    const void* For(TSampleFormat src) const {
        return Is16BitFormat(src) ? static_cast<const void*>(t16.data())
                                  : static_cast<const void*>(t8.data());
    }
};

// A linear congruential generator, so the same seed repeats a failing case exactly. The byte comes
// from bits 16 to 23 because the lowest bits of such a generator run through short cycles.
std::vector<std::uint8_t> NoiseSource(std::size_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> v(bytes);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return v;
}

} // namespace

// Every member of the three tables against the reference, for each rate pair,
// channel pair and depth pair, with odd and even frame counts.
TEST(Mixer, EveryRoutineMatchesReference) {
    // One volume below unity and one above, so a routine that swaps the halves or uses one twice
    // gives wrong values. The louder one also drives the table into saturation.
    const TableSet tables(3000, 5200);
    const int rates[] = {0, 4, 8};
    // 0 must write nothing, 1 to 3 never fill a block of four, 5 to 7 leave a rest after one
    // block, and 33 leaves one frame after eight.
    const int counts[] = {0, 1, 2, 3, 5, 6, 7, 33};
    int checked = 0;
    for (int srcRate : rates)
        for (int outRate : rates)
            for (int srcStereo = 0; srcStereo < 2; ++srcStereo)
                for (int outStereo = 0; outStereo < 2; ++outStereo)
                    for (int src16 = 0; src16 < 2; ++src16)
                        for (int out16 = 0; out16 < 2; ++out16)
                            for (int kind = 0; kind < 3; ++kind)
                                for (int n : counts) {
                                    const TSampleFormat src = Fmt(srcRate, srcStereo, src16);
                                    const TSampleFormat out = Fmt(outRate, outStereo, out16);
                                    TMixRoutine add, store, direct;
                                    ChooseConverters(out, src, &add, &store, &direct);
                                    TMixRoutine routine = kind == 0 ? add : kind == 1 ? store : direct;
                                    // The choice by formats and the lookup by kind and index must
                                    // lead to the same function.
                                    ASSERT_EQ(routine, GetConverter(kind, ConverterIndex(out, src)));
                                    // Enough source for 4 frames per output frame plus the one read ahead.
                                    const auto source =
                                        NoiseSource((4 * n + 2) * BytesPerFrameOf(src), n * 7 + kind);
                                    Reference ref{out, src, kind, tables.For(src), source};
                                    const int outCh = outStereo ? 2 : 1;
                                    SCOPED_TRACE(testing::Message() << "src " << src << " out " << out
                                                                    << " kind " << kind << " n " << n);
                                    if (kind != MIXKIND_DIRECT) {
                                        // The extra last element guards the end, and the start
                                        // value 1000 tells adding from overwriting.
                                        std::vector<std::int32_t> dest(n * outCh + 1, 1000);
                                        // A routine returns the address just past its last written
                                        // sample: 3 stereo frames end at dest + 6.
                                        void* end = routine(dest.data(), source.data(), ref.table, n);
                                        ASSERT_EQ(end, dest.data() + n * outCh);
                                        for (int j = 0; j < n; ++j)
                                            for (int o = 0; o < outCh; ++o) {
                                                const std::int32_t v = ref.Value(j, o, n);
                                                ASSERT_EQ(dest[j * outCh + o],
                                                          kind == MIXKIND_ADD ? 1000 + v : v)
                                                    << "frame " << j << " ch " << o;
                                            }
                                        ASSERT_EQ(dest[n * outCh], 1000);
                                    } else if (out16) {
                                        std::vector<std::int16_t> dest(n * outCh + 1, 77);
                                        void* end = routine(dest.data(), source.data(), ref.table, n);
                                        ASSERT_EQ(end, dest.data() + n * outCh);
                                        for (int j = 0; j < n; ++j)
                                            for (int o = 0; o < outCh; ++o)
                                                ASSERT_EQ(dest[j * outCh + o],
                                                          static_cast<std::int16_t>(ref.Value(j, o, n)));
                                        ASSERT_EQ(dest[n * outCh], 77);
                                    } else {
                                        std::vector<std::uint8_t> dest(n * outCh + 1, 77);
                                        void* end = routine(dest.data(), source.data(), ref.table, n);
                                        ASSERT_EQ(end, dest.data() + n * outCh);
                                        for (int j = 0; j < n; ++j)
                                            for (int o = 0; o < outCh; ++o)
                                                ASSERT_EQ(dest[j * outCh + o],
                                                          static_cast<std::uint8_t>(ref.Value(j, o, n)));
                                        ASSERT_EQ(dest[n * outCh], 77);
                                    }
                                    ++checked;
                                }
    EXPECT_GT(checked, 0);
}

TEST(Mixer, TableIndexOfFormatPairs) {
    // The index is ratio * 16 + channels * 4 + depth, so the first case is 48 + 8 + 0 = 56. Source
    // to output, the ratios 0 to 4 are 2 : 1, 4 : 1, 1 : 1, 1 : 2 and 1 : 4. Channels 0 to 3 are
    // stereo to stereo, mono to mono, mono to stereo and stereo to mono. Depths 0 to 3 are 16 to
    // 16, 8 to 8, 8 to 16 and 16 to 8.
    struct Case {
        TSampleFormat out, src;
        int index;
    } cases[] = {
        {Fmt(8, true, true), Fmt(4, false, true), 3 * 16 + 2 * 4 + 0}, // 22 kHz mono 16 into 44 kHz stereo 16
        {Fmt(0, false, false), Fmt(8, true, true), 1 * 16 + 3 * 4 + 3}, // 44 kHz stereo 16 into 11 kHz mono 8
        {Fmt(4, true, true), Fmt(4, true, false), 2 * 16 + 0 * 4 + 2},
        {Fmt(0, false, true), Fmt(4, false, false), 0 * 16 + 1 * 4 + 2},
        {Fmt(8, false, false), Fmt(0, false, false), 4 * 16 + 1 * 4 + 1},
        {Fmt(12, false, false), Fmt(12, false, false), 4 * 16 + 1 * 4 + 1}, // rate code 12 always takes 1 : 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConverterIndex(c.out, c.src), c.index) << c.out << " " << c.src;
    // The add and store tables share one routine per source depth.
    for (int i = 0; i < MIXER_TABLE_SIZE; i += 4) {
        // Depths 0 and 3 have a 16-bit source, 1 and 2 an 8-bit one. Add and store write 32-bit
        // values, so the output depth makes no difference to them, while direct routines differ by
        // it.
        EXPECT_EQ(GetConverter(MIXKIND_ADD, i), GetConverter(MIXKIND_ADD, i + 3));
        EXPECT_EQ(GetConverter(MIXKIND_ADD, i + 1), GetConverter(MIXKIND_ADD, i + 2));
        EXPECT_NE(GetConverter(MIXKIND_ADD, i), GetConverter(MIXKIND_ADD, i + 1));
        EXPECT_NE(GetConverter(MIXKIND_DIRECT, i), GetConverter(MIXKIND_DIRECT, i + 3));
    }
    // An index or a kind one past the last gives null.
    EXPECT_EQ(GetConverter(MIXKIND_ADD, MIXER_TABLE_SIZE), nullptr);
    EXPECT_EQ(GetConverter(3, 0), nullptr);
}

TEST(Mixer, VolumeTable16) {
    std::vector<std::int16_t> t(VOLUME_TABLE16_ENTRIES);
    BuildVolumeTable16(t.data(), VOLUME_UNITY);
    // Unit gain gives the sample back without its low 4 bits.
    EXPECT_EQ(t[0x1234 >> 4], 0x1230);
    EXPECT_EQ(t[0x7FFF >> 4], 0x7FF0);
    EXPECT_EQ(t[0x8000 >> 4], -32768);
    // Negative samples lose their low bits downwards: -1 becomes -16, and -0x1234 has index 0xEDC,
    // which stands for -0x124 and gives -0x1240.
    EXPECT_EQ(t[0xFFFF >> 4], -16);
    EXPECT_EQ(t[static_cast<std::uint16_t>(-0x1234) >> 4], -0x1240);

    BuildVolumeTable16(t.data(), 2048);
    // An entry is the signed index times the volume, shifted right by 8: 0x100 * 2048 >> 8 =
    // 0x800, and index 0xF00 counts as -0x100.
    EXPECT_EQ(t[0x100], 0x800);
    EXPECT_EQ(t[0xF00], -0x800);

    BuildVolumeTable16(t.data(), 0);
    for (std::int16_t v : t)
        ASSERT_EQ(v, 0);

    // Loud volumes saturate instead of wrapping, on both sides.
    for (std::int32_t volume : {4097, 8192, 65535, 100000}) {
        BuildVolumeTable16(t.data(), volume);
        // At 4097 the largest positive entry still fits, 2047 * 4097 >> 8 = 32759; the louder
        // volumes reach the limit.
        EXPECT_EQ(t[2047], volume == 4097 ? (2047 * 4097) >> 8 : 0x7FFF) << volume;
        EXPECT_EQ(t[2048], -32768) << volume; // 2048 x 4097 >> 8 would not fit
        // A wrapped entry would change its sign, so the sign is checked over both halves.
        for (int k = 0; k < 2048; ++k)
            ASSERT_GE(t[k], 0) << volume;
        for (int k = 2048; k < 4096; ++k)
            ASSERT_LE(t[k], 0) << volume;
    }
    BuildVolumeTable16(t.data(), 8192);
    EXPECT_EQ(t[0x100], 0x2000);
    EXPECT_EQ(t[0x400], 0x7FFF); // 0x400 x 8192 >> 8 = 0x8000 saturates
}

TEST(Mixer, VolumeTable8) {
    std::vector<std::uint8_t> t(VOLUME_TABLE8_ENTRIES);
    BuildVolumeTable8(t.data(), VOLUME_UNITY);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    BuildVolumeTable8(t.data(), 0);
    for (std::uint8_t v : t)
        ASSERT_EQ(v, 128);
    BuildVolumeTable8(t.data(), 2048);
    // The distance from the silence level 128 is scaled: 228 lies 100 above it and ends up 50
    // above it.
    EXPECT_EQ(t[128 + 100], 128 + 50);
    EXPECT_EQ(t[128 - 100], 128 - 50);
    EXPECT_EQ(t[0], 64);
    BuildVolumeTable8(t.data(), 3 * 4096);
    EXPECT_EQ(t[128 + 10], 158);
    // At three times unity, 127 * 3 = 381 above and 128 * 3 = 384 below 128 leave the byte range
    // and saturate.
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128 - 10], 98);
}

TEST(Mixer, Clipping) {
    const std::int32_t mix[] = {40000, -40000, 32767, -32768, 0, 0x7FFF, 0x8000, -0x8000, -0x8001, 255, -256};
    const int n = sizeof mix / sizeof mix[0];
    std::int16_t out16[n];
    ClipToOutput16(out16, mix, n);
    const std::int16_t want16[] = {32767, -32768, 32767, -32768, 0, 32767, 32767, -32768, -32768, 255, -256};
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(out16[i], want16[i]) << i;
    std::uint8_t out8[n];
    ClipToOutput8(out8, mix, n);
    // Each value is the mix clipped to 16 bits, shifted right by 8 and raised by 128. The shift
    // rounds down, so 255 gives 128 but -256 gives 127.
    const std::uint8_t want8[] = {255, 0, 255, 0, 128, 255, 255, 0, 0, 128, 127};
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(out8[i], want8[i]) << i;
}

// The example of the most telling member: two stereo 16-bit frames averaged
// per output frame, each side through its own half.
TEST(Mixer, HalfRateStereoAddExample) {
    const TableSet tables(VOLUME_UNITY, VOLUME_UNITY / 2);
    // Even entries are left samples. Output frame 0 averages 1000 and 3000 on the left, 2000 and
    // -2000 on the right; frame 1 averages 100 and 300, then 200 and 400.
    const std::int16_t source[] = {1000, 2000, 3000, -2000, 100, 200, 300, 400};
    std::int32_t dest[4] = {1, 2, 3, 4};
    TMixRoutine add;
    ChooseConverters(Fmt(0, true, true), Fmt(4, true, true), &add, nullptr, nullptr);
    add(dest, source, tables.t16.data(), 2);
    EXPECT_EQ(dest[0], 1 + (2000 & ~15));
    EXPECT_EQ(dest[1], 2 + 0);
    EXPECT_EQ(dest[2], 3 + (200 & ~15));
    // The right average 300 reads entry 18, and 18 * 2048 >> 8 = 144 is added to the 4 already
    // there.
    EXPECT_EQ(dest[3], 4 + (((300 >> 4) * 2048) >> 8));
}
