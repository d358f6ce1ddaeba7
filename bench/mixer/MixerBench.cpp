// Throughput of the mixer: one device buffer of 22,050 Hz stereo 16-bit
// output mixed from sounds of each source rate, and the final clipping.
#include "engine/sound/Mixer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kFrames = 3008;

void MixAdd(benchmark::State& state) {
    const TSampleFormat source = static_cast<TSampleFormat>(state.range(0));
    const TSampleFormat output = 7;
    // Two volume tables lie back to back, for levels 3000 and 3500; the mix routine gets only the
    // pointer to the first.
    std::vector<std::int16_t> table(2 * VOLUME_TABLE16_ENTRIES);
    BuildVolumeTable16(table.data(), 3000);
    BuildVolumeTable16(table.data() + VOLUME_TABLE16_ENTRIES, 3500);
    // Holds 24,072 values. A 44 kHz stereo source mixed to 22 kHz needs two source frames per
    // output frame, 12,032 values, so the buffer covers the fastest source.
    std::vector<std::int16_t> samples(4 * kFrames * 2 + 8);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 97);
    std::vector<std::int32_t> mix(2 * kFrames);
    TMixRoutine add;
    ChooseConverters(output, source, &add, nullptr, nullptr);
    for (auto _ : state) {
        add(mix.data(), samples.data(), table.data(), kFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    // Counts output frames, not source samples, so the source rates can be compared.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
// 11, 22 and 44 kHz stereo 16-bit sources.
BENCHMARK(MixAdd)->Arg(3)->Arg(7)->Arg(11);

void Clip16(benchmark::State& state) {
    std::vector<std::int32_t> mix(2 * kFrames);
    // The cast comes before the subtraction, which would wrap in unsigned arithmetic. The values
    // run from -50,000 to 268,795, so both limits are exceeded; only indices 326 to 1561 fit in 16
    // bits.
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = static_cast<std::int32_t>(i * 53) - 50000;
    std::vector<std::int16_t> out(2 * kFrames);
    for (auto _ : state) {
        ClipToOutput16(out.data(), mix.data(), static_cast<std::int32_t>(mix.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(Clip16);

} // namespace
