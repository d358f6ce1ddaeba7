#include "engine/sound/WaveSound.h"

#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads a generated file into `sound`; the sound owns the file.
int LoadBytes(CWaveSound& sound, const std::vector<std::uint8_t>& bytes, DWORD buffer = 0xA0000,
              int whole = 1, DWORD start = 0, DWORD length = WAVE_WHOLE_LENGTH) {
    return sound.LoadFromFile(new CBytesFile(bytes), true, buffer, whole, start, length);
}

struct UnitTable {
    std::vector<std::int16_t> t16 = std::vector<std::int16_t>(2 * VOLUME_TABLE16_ENTRIES);
    UnitTable() {
        BuildVolumeTable16(t16.data(), VOLUME_UNITY);
        BuildVolumeTable16(t16.data() + VOLUME_TABLE16_ENTRIES, VOLUME_UNITY);
    }
};

// Renders `frames` output frames in the sound's own format with the store routine.
std::vector<std::int32_t> RenderStore(CWaveSound& sound, TSampleFormat target, DWORD position, int frames,
                                      int* produced = nullptr) {
    static const UnitTable table;
    const int channels = IsStereoFormat(target) ? 2 : 1;
    std::vector<std::int32_t> out(std::size_t(frames) * channels + 4, -1);
    const int n = sound.Render(target, out.data(), table.t16.data(), position, frames, MIXKIND_STORE);
    if (produced)
        *produced = n;
    out.resize(std::size_t(n) * channels);
    return out;
}

} // namespace

TEST(WaveSound, AcceptedFormats) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels, bits;
        TSampleFormat format;
    } cases[] = {
        {11025, 1, 8, 0}, {10000, 1, 8, 0},   {12000, 2, 8, 1},   {22050, 1, 16, 6}, {21000, 2, 16, 7},
        {23000, 1, 8, 4}, {44100, 2, 16, 11}, {43000, 1, 16, 10}, {45000, 2, 8, 9},
    };
    for (const Case& c : cases) {
        TWaveDesc desc;
        desc.rate = c.rate;
        desc.channels = c.channels;
        desc.bits = c.bits;
        desc.data.assign(40 * c.channels * c.bits / 8, 0x80);
        CWaveSound sound;
        ASSERT_EQ(LoadBytes(sound, MakeWave(desc)), 1) << c.rate << " " << c.channels << " " << c.bits;
        EXPECT_TRUE(sound.IsLoaded());
        EXPECT_EQ(sound.GetFormat(), c.format);
        EXPECT_EQ(sound.GetLength(), 40u);
        EXPECT_TRUE(sound.IsWhole());
        EXPECT_EQ(sound.GetLoadError(), nullptr);
    }
}

TEST(WaveSound, RefusedFiles) {
    auto wave = [](auto change) {
        TWaveDesc desc;
        desc.data = Samples16(Ramp16(100));
        change(desc);
        return MakeWave(desc);
    };
    std::vector<std::uint8_t> notRiff = wave([](TWaveDesc&) {});
    notRiff[0] = 'X';
    std::vector<std::uint8_t> notWave = wave([](TWaveDesc&) {});
    notWave[12] = 'x';
    std::vector<std::uint8_t> truncated = wave([](TWaveDesc&) {});
    truncated.resize(30);
    std::vector<std::uint8_t> dataCut = wave([](TWaveDesc&) {});
    dataCut.resize(dataCut.size() - 1);
    std::vector<std::uint8_t> shortFmt = wave([](TWaveDesc& s) { s.fmtLength = 16; });
    shortFmt[16] = 12;
    // A chunk whose length runs past the end, and a file without a data chunk.
    std::vector<std::uint8_t> hugeChunk = wave([](TWaveDesc& s) {
        PutTag(s.before, "LIST");
        PutU32(s.before, 0xFFFFFFF0u);
    });
    std::vector<std::uint8_t> noData = wave([](TWaveDesc&) {});
    noData.resize(36);
    PutTag(noData, "LIST");
    PutU32(noData, 4);
    PutU32(noData, 0);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"32 kHz", wave([](TWaveDesc& s) { s.rate = 32000; }), "Bad file format!\n"},
        {"9 kHz", wave([](TWaveDesc& s) { s.rate = 9999; }), "Bad file format!\n"},
        {"4 channels", wave([](TWaveDesc& s) { s.channels = 4; }), "Bad file format!\n"},
        {"24 bits", wave([](TWaveDesc& s) { s.bits = 24; }), "Bad file format!\n"},
        {"not RIFF", notRiff, "Bad wave file format!\n"},
        {"not WAVE", notWave, "Bad wave file format!\n"},
        {"fmt chunk too short", shortFmt, "Bad wave file format!\n"},
        {"truncated header", truncated, "Fail to read from file\n"},
        {"empty file", {}, "Fail to read from file\n"},
        {"data past the end", dataCut, "Invalid header!\n"},
        {"data length field huge", wave([](TWaveDesc& s) { s.dataLengthField = 0xFFFFFF00u; }),
         "Invalid header!\n"},
        {"chunk past the end", hugeChunk, "File operation failed!\n"},
        {"no data chunk", noData, "File operation failed!\n"},
        {"empty data", wave([](TWaveDesc& s) { s.data.clear(); }), "Invalid file offset!\n"},
    };
    for (const Case& c : cases) {
        CWaveSound sound;
        EXPECT_EQ(LoadBytes(sound, c.bytes), 0) << c.what;
        EXPECT_FALSE(sound.IsLoaded()) << c.what;
        ASSERT_NE(sound.GetLoadError(), nullptr) << c.what;
        EXPECT_STREQ(sound.GetLoadError(), c.message) << c.what;
        // An empty object renders nothing.
        EXPECT_TRUE(RenderStore(sound, 6, 0, 10).empty()) << c.what;
        EXPECT_EQ(sound.GetLength(), 0u) << c.what;
    }
}

// Files as common tools write them for each encoding: only PCM plays; every
// other encoding is refused before its bytes could be taken for PCM samples.
TEST(WaveSound, OnlyPcmEncodingIsAccepted) {
    struct Case {
        const char* what;
        std::uint16_t tag;
        std::uint16_t bits;
        std::uint32_t fmtLength;
    } cases[] = {
        {"PCM", 1, 16, 16},
        {"PCM 8-bit", 1, 8, 16},
        {"Microsoft ADPCM", 2, 4, 50},
        {"IEEE float", 3, 32, 18},
        {"A-law", 6, 8, 18},
        {"mu-law", 7, 8, 18},
        {"IMA ADPCM", 0x11, 4, 20},
        {"GSM 6.10", 0x31, 0, 20},
        {"MPEG layer 3", 0x55, 0, 30},
        {"extensible", 0xFFFE, 16, 40},
        {"unknown 0", 0, 16, 16},
    };
    for (const Case& c : cases) {
        TWaveDesc desc;
        desc.formatTag = c.tag;
        desc.bits = c.bits;
        desc.fmtLength = c.fmtLength;
        desc.data.assign(200, 0x55);
        CWaveSound sound;
        const int loaded = LoadBytes(sound, MakeWave(desc));
        if (c.tag == 1) {
            EXPECT_EQ(loaded, 1) << c.what;
            EXPECT_EQ(sound.GetLength(), c.bits == 16 ? 100u : 200u) << c.what;
            continue;
        }
        EXPECT_EQ(loaded, 0) << c.what;
        EXPECT_FALSE(sound.IsLoaded()) << c.what;
        ASSERT_NE(sound.GetLoadError(), nullptr) << c.what;
        EXPECT_STREQ(sound.GetLoadError(), "Bad file format!\n") << c.what;
        EXPECT_EQ(sound.GetLength(), 0u) << c.what;
    }
}

TEST(WaveSound, ExtraChunksAndLongFmtAreSkipped) {
    TWaveDesc desc;
    desc.fmtLength = 18;
    PutTag(desc.before, "LIST");
    PutU32(desc.before, 6);
    desc.before.insert(desc.before.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
    desc.data = Samples16({0x100, 0x200, 0x300});
    CWaveSound sound;
    ASSERT_EQ(LoadBytes(sound, MakeWave(desc)), 1);
    EXPECT_EQ(sound.GetLength(), 3u);
    EXPECT_EQ(sound.GetDataStart(), 12u + 8 + 18 + 14 + 8);
    EXPECT_EQ(RenderStore(sound, 6, 0, 3), (std::vector<std::int32_t>{0x100, 0x200, 0x300}));
}

TEST(WaveSound, StartOffsetAndLength) {
    TWaveDesc desc;
    desc.data = Samples16(Ramp16(100));
    const auto bytes = MakeWave(desc);
    {
        CWaveSound sound;
        EXPECT_EQ(LoadBytes(sound, bytes, 0xA0000, 1, 200), 0);
        EXPECT_STREQ(sound.GetLoadError(), "Invalid file offset!\n");
    }
    {
        // Start + length past the end is cut to the data.
        CWaveSound sound;
        ASSERT_EQ(LoadBytes(sound, bytes, 0xA0000, 1, 20, 1000), 1);
        EXPECT_EQ(sound.GetLength(), 90u);
        EXPECT_EQ(RenderStore(sound, 6, 0, 1)[0], 10 * 16);
    }
    {
        CWaveSound sound;
        ASSERT_EQ(LoadBytes(sound, bytes, 0xA0000, 1, 4, 10), 1);
        EXPECT_EQ(sound.GetLength(), 5u);
        EXPECT_EQ(RenderStore(sound, 6, 0, 5), (std::vector<std::int32_t>{32, 48, 64, 80, 96}));
    }
    {
        // A sound loaded whole plays what its buffer holds.
        CWaveSound sound;
        ASSERT_EQ(LoadBytes(sound, bytes, 20, 1), 1);
        EXPECT_EQ(sound.GetLength(), 10u);
    }
}

TEST(WaveSound, WholeRenderConvertsRateAndLoops) {
    TWaveDesc desc; // 22,050 Hz mono 16-bit
    desc.data = Samples16(Ramp16(10, 160));
    CWaveSound sound;
    ASSERT_EQ(LoadBytes(sound, MakeWave(desc)), 1);
    // Into 44,100 Hz stereo: each source frame gives two output frames on both sides.
    int produced = 0;
    auto out = RenderStore(sound, 11, 0, 8, &produced);
    ASSERT_EQ(produced, 8);
    const std::vector<std::int32_t> want = {0,   0,   80,  80,  160, 160, 240, 240,
                                            320, 320, 400, 400, 480, 480, 560, 560};
    EXPECT_EQ(out, want);
    // Into 11,025 Hz: the mean of two source frames.
    out = RenderStore(sound, 2, 0, 5, &produced);
    EXPECT_EQ(out, (std::vector<std::int32_t>{80, 400, 720, 1040, 1360}));
    // Past the end the data continues from its start.
    out = RenderStore(sound, 6, 8, 4, &produced);
    EXPECT_EQ(out, (std::vector<std::int32_t>{1280, 1440, 0, 160}));
    // The count is cut to the data length.
    out = RenderStore(sound, 6, 0, 25, &produced);
    EXPECT_EQ(produced, 10);
}

TEST(WaveSound, StreamedRenderFollowsTheRing) {
    TWaveDesc desc;
    desc.data = Samples16(Ramp16(1000));
    CWaveSound sound;
    // A ring of 64 frames, refilled 40 frames at a time after the load's first fill.
    ASSERT_EQ(sound.LoadFromFile(new CBytesFile(MakeWave(desc)), true, 128, 0, 0, WAVE_WHOLE_LENGTH), 1);
    EXPECT_FALSE(sound.IsWhole());
    EXPECT_EQ(sound.GetBufferSize(), 128u);
    EXPECT_EQ(sound.GetLength(), 1000u);
    sound.SetRefillChunk(80);
    std::vector<std::int32_t> played;
    int guard = 0;
    while (played.size() < 2100 && guard++ < 1000) {
        int produced = 0;
        auto out = RenderStore(sound, 6, 0, 30, &produced);
        EXPECT_LE(produced, 30);
        played.insert(played.end(), out.begin(), out.end());
        sound.Refill();
    }
    ASSERT_GE(played.size(), 2100u);
    // In order, and after the data end the stream goes on from the data start.
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], std::int32_t((i % 1000) * 16)) << i;

    // Without a refill the ring runs dry and a render produces only what it holds.
    CWaveSound dry;
    ASSERT_EQ(dry.LoadFromFile(new CBytesFile(MakeWave(desc)), true, 128, 0, 0, WAVE_WHOLE_LENGTH), 1);
    int produced = 0;
    RenderStore(dry, 6, 0, 50, &produced);
    EXPECT_EQ(produced, 50);
    RenderStore(dry, 6, 0, 50, &produced);
    EXPECT_EQ(produced, 14);
    RenderStore(dry, 6, 0, 50, &produced);
    EXPECT_EQ(produced, 0);
    // Rewind starts over from the data start.
    dry.Rewind();
    auto out = RenderStore(dry, 6, 0, 3, &produced);
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 16, 32}));
}

TEST(WaveSound, StreamedRateChangeReadsHalfAsMuch) {
    TWaveDesc desc; // 22,050 Hz mono
    desc.data = Samples16(Ramp16(400));
    CWaveSound sound;
    ASSERT_EQ(sound.LoadFromFile(new CBytesFile(MakeWave(desc)), true, 400, 0, 0, WAVE_WHOLE_LENGTH), 1);
    // The ring holds 200 frames; 44,100 Hz output of 100 frames uses 50 of them.
    int produced = 0;
    auto out = RenderStore(sound, 10, 0, 100, &produced);
    EXPECT_EQ(produced, 100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[98], 49 * 16);
    out = RenderStore(sound, 10, 0, 400, &produced);
    EXPECT_EQ(produced, 300); // the remaining 150 source frames
    EXPECT_EQ(out[0], 50 * 16);
}

TEST(WaveSound, ReleaseAndAcquireBuffer) {
    TWaveDesc desc;
    desc.data = Samples16(Ramp16(50));
    CWaveSound sound;
    ASSERT_EQ(LoadBytes(sound, MakeWave(desc)), 1);
    EXPECT_EQ(sound.AcquireBuffer(), SOUND_BUFFER_NOT_RELEASED);
    EXPECT_EQ(sound.ReleaseBuffer(), 0);
    EXPECT_EQ(sound.ReleaseBuffer(), SOUND_BUFFER_RELEASED);
    // Render takes the buffer again, and a whole sound reads its data anew.
    EXPECT_EQ(RenderStore(sound, 6, 10, 3), (std::vector<std::int32_t>{160, 176, 192}));
    EXPECT_EQ(sound.ReleaseBuffer(), 0);
    EXPECT_EQ(sound.AcquireBuffer(), 0);
    EXPECT_EQ(RenderStore(sound, 6, 0, 2), (std::vector<std::int32_t>{0, 16}));

    CWaveSound stream;
    ASSERT_EQ(stream.LoadFromFile(new CBytesFile(MakeWave(desc)), true, 40, 0, 0, WAVE_WHOLE_LENGTH), 1);
    EXPECT_EQ(stream.ReleaseBuffer(), 0);
    EXPECT_EQ(stream.AcquireBuffer(), 0);
    EXPECT_EQ(RenderStore(stream, 6, 0, 2).size(), 2u);
}

TEST(WaveSound, UserValue) {
    CWaveSound sound;
    EXPECT_EQ(sound.GetUserValue(), -1);
    sound.SetUserValue(7);
    EXPECT_EQ(sound.GetUserValue(), 7);
}

// Every cut of a good file, and files with bytes changed, load or are refused
// without reading past what they hold (the sanitizers watch the reads).
TEST(WaveSound, TruncatedAndDamagedFilesAreSafe) {
    TWaveDesc desc;
    desc.channels = 2;
    desc.fmtLength = 18;
    PutTag(desc.before, "LIST");
    PutU32(desc.before, 4);
    PutU32(desc.before, 0x61626364);
    desc.data = Samples16(Ramp16(64));
    const auto good = MakeWave(desc);
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(cut));
        for (int whole = 0; whole < 2; ++whole) {
            CWaveSound sound;
            if (LoadBytes(sound, bytes, 64, whole) == 1) {
                ASSERT_LE(sound.GetDataStart() + sound.GetDataLength(), cut);
                RenderStore(sound, 11, 0, 200);
            }
        }
    }
    std::uint32_t seed = 12345;
    for (int round = 0; round < 400; ++round) {
        auto bytes = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes[(seed >> 8) % bytes.size()] = std::uint8_t(seed >> 24);
        }
        CWaveSound sound;
        if (LoadBytes(sound, bytes, 64, round & 1) == 1)
            RenderStore(sound, 11, 0, 200);
    }
}

// The direct routines write finished samples of the output format.
TEST(WaveSound, DirectRenderWritesOutputSamples) {
    TWaveDesc desc; // 11,025 Hz mono 8-bit
    desc.rate = 11025;
    desc.bits = 8;
    desc.data = {128, 160, 96, 128};
    CWaveSound sound;
    ASSERT_EQ(LoadBytes(sound, MakeWave(desc)), 1);
    std::vector<std::uint8_t> table(2 * VOLUME_TABLE8_ENTRIES);
    BuildVolumeTable8(table.data(), VOLUME_UNITY);
    BuildVolumeTable8(table.data() + VOLUME_TABLE8_ENTRIES, VOLUME_UNITY);
    // Into 22,050 Hz mono 8-bit: each frame, then the mean with the next.
    std::vector<std::uint8_t> out8(8, 0);
    ASSERT_EQ(sound.Render(4, out8.data(), table.data(), 0, 6, MIXKIND_DIRECT), 6);
    EXPECT_EQ(out8, (std::vector<std::uint8_t>{128, 144, 160, 128, 96, 112, 0, 0}));
    // Into 11,025 Hz stereo 16-bit: b x 256 - 0x8000 on both sides.
    std::vector<std::int16_t> out16(8, 1);
    ASSERT_EQ(sound.Render(3, out16.data(), table.data(), 1, 3, MIXKIND_DIRECT), 3);
    EXPECT_EQ(out16, (std::vector<std::int16_t>{32 * 256, 32 * 256, -32 * 256, -32 * 256, 0, 0, 1, 1}));
}
