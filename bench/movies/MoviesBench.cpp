// Decodes a generated 640x480 movie at 15 frames per second with 22 kHz
// stereo sound, the way the movie player does, and reports how many times
// faster than real time that runs (counter "realtime"; target: at least 10).
#include "game/platform/video/DdvDecoder.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 30;
constexpr DWORD kRate = 15;

const std::vector<std::uint8_t>& Movie() {
    static const std::vector<std::uint8_t> movie = [] {
        DdvEncoderSettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.frameRate = kRate;
        s.keyInterval = 8;
        s.quantScale = 2;
        s.hasAudio = true;
        s.channels = 2;
        s.bitsPerSample = 16;
        s.sampleRate = 22050;
        s.preloadCount = 4;
        CDdvEncoder enc(s);
        const auto sound = MakeDdvTestSound(s.sampleRate, 2, 16, kFrames * enc.SamplesPerPart());
        enc.AddSamples(sound.data(), sound.size() / 2);
        for (int i = 0; i < kFrames; ++i) {
            const DdvPicture p = MakeDdvTestPicture(kWidth, kHeight, i);
            enc.AddFrame(&p);
        }
        return enc.Finish();
    }();
    return movie;
}

// Memory-backed hooks over the one movie.
struct TStream {
    std::size_t pos = 0;
};
void* Open(const char*) {
    return new TStream;
}
void Close(void* s) {
    delete static_cast<TStream*>(s);
}
int Status(void*) {
    return 1;
}
// Origins as the file layer's: 0 from the start, 1 from the position, 2 from
// the end. 1 on success, 0 for a position outside the movie.
int Seek(void* stream, LONG offset, int origin) {
    TStream* s = static_cast<TStream*>(stream);
    const std::int64_t size = static_cast<std::int64_t>(Movie().size());
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(s->pos) : size;
    const std::int64_t to = base + offset;
    if (to < 0 || to > size)
        return 0;
    s->pos = static_cast<std::size_t>(to);
    return 1;
}
int Read(void* stream, void* buffer, DWORD count) {
    TStream* s = static_cast<TStream*>(stream);
    const std::vector<std::uint8_t>& m = Movie();
    if (count > m.size() - s->pos)
        return 0;
    std::memcpy(buffer, m.data() + s->pos, count);
    s->pos += count;
    return 1;
}

void DecodeMovie(benchmark::State& state) {
    const DWORD flags = static_cast<DWORD>(state.range(0));
    const int scale = flags ? 2 : 1;
    Movie();
    DdvSetFileHooks({&Close, &Status, &Seek, &Open, &Read});
    std::vector<std::uint16_t> screen(static_cast<std::size_t>(kWidth) * scale * kHeight * scale);
    DdvSetOutputFormat(kWidth * scale * 2, DDV_PIXEL_RGB565, flags);
    std::int64_t frames = 0;
    for (auto _ : state) {
        const tagDdvFileHeader* fh;
        const tagDdvVideoHeader* vh;
        const tagDdvAudioHeader* ah;
        int err = 0;
        CDdvDecoder* d = DdvOpen("movie.ddv", &fh, &vh, &ah, &err);
        if (!d) {
            state.SkipWithError("movie did not open");
            break;
        }
        for (DWORD i = 0; i < ah->dwPreloadCount && DdvReadPreloadChunk(d); ++i)
            benchmark::DoNotOptimize(DdvDecodeAudio(d));
        DdvReadChunk(d);
        while (DdvReadChunk(d)) {
            benchmark::DoNotOptimize(DdvDecodeAudio(d));
            DdvDecodeFrame(d, screen.data());
            ++frames;
        }
        benchmark::ClobberMemory();
        DdvClose(d);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
    DdvInitModule();
}

} // namespace

// 0: one pixel per pixel; 9: doubled with dither, as the intro plays.
BENCHMARK(DecodeMovie)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
