// LzssDecompress and LzssCompress beside zlib's inflate and deflate on the
// same data, block by block, and FindExact over a 10,000-entry pack directory.
// Compression is measured on four kinds of data: game-like content (0), picture
// gradients (1), runs (2) and random bytes (3).
#include "engine/core/Pools.h"
#include "engine/files/Lzss.h"
#include "engine/files/PackDirectory.h"
#include "tests/support/SampleBytes.h"
#include "tools/pack/PackWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loops hand over full blocks of kBlock without checking for a short last one, so kTotal has
// to stay a multiple of kBlock. As it stands, 1,048,576 / 16,384 gives 64 blocks.
constexpr std::size_t kTotal = 1 << 20;
constexpr std::uint32_t kBlock = 16384;
constexpr std::uint16_t kCodeType = 0xC5;

const Bytes& Data() {
    static const Bytes data = samplebytes::GameLike(kTotal);
    return data;
}

// All three buffers are built on the first call, whichever kind is asked for. The benchmarks make
// that call before their timed loop, so the generation is not measured. Kind 0, like a value
// outside 1 to 3, falls through to Data().
const Bytes& DataOfKind(std::int64_t kind) {
    static const Bytes gradients = samplebytes::Gradients(kTotal);
    static const Bytes runs = samplebytes::Runs(kTotal);
    static const Bytes noise = samplebytes::Noise(kTotal);
    switch (kind) {
    case 1:
        return gradients;
    case 2:
        return runs;
    case 3:
        return noise;
    default:
        return Data();
    }
}

struct TBlocks {
    std::vector<Bytes> packed;
    // Sum of the sizes in `packed`, kept so that the ratio counter needs no second pass over the
    // blocks.
    std::size_t packedTotal = 0;
};

// Each block is packed on its own, so that it can be unpacked without the ones before it. The
// static is filled once, on the first call, which BM_LzssDecompress makes ahead of its timed loop.
const TBlocks& LzssBlocks() {
    static const TBlocks blocks = [] {
        TBlocks b;
        const Bytes& d = Data();
        for (std::size_t at = 0; at < d.size(); at += kBlock) {
            // Room for a block that grows in packing: 16,384 + 2,048 + 2 = 18,434 bytes. `size`
            // goes in as this capacity and comes back as the packed length, to which the buffer is
            // then cut.
            Bytes out(kBlock + kBlock / 8 + 2);
            std::uint32_t size = static_cast<std::uint32_t>(out.size());
            LzssCompress(d.data() + at, kBlock, out.data(), &size, kCodeType);
            out.resize(size);
            b.packedTotal += size;
            b.packed.push_back(std::move(out));
        }
        return b;
    }();
    return blocks;
}

const TBlocks& ZlibBlocks() {
    static const TBlocks blocks = [] {
        TBlocks b;
        const Bytes& d = Data();
        for (std::size_t at = 0; at < d.size(); at += kBlock) {
            // compressBound gives zlib's worst case for one block, so compress2 cannot run out of
            // room. It replaces `size` with the length really written.
            uLongf size = compressBound(kBlock);
            Bytes out(size);
            compress2(out.data(), &size, d.data() + at, kBlock, Z_DEFAULT_COMPRESSION);
            out.resize(size);
            b.packedTotal += size;
            b.packed.push_back(std::move(out));
        }
        return b;
    }();
    return blocks;
}

void BM_LzssDecompress(benchmark::State& state) {
    const TBlocks& blocks = LzssBlocks();
    Bytes out(kBlock);
    for (auto _ : state) {
        for (const Bytes& p : blocks.packed) {
            // Set again for every block, because the call takes the size by pointer: it goes in as
            // the room in `out`.
            std::uint32_t size = kBlock;
            LzssDecompress(p.data(), static_cast<std::uint32_t>(p.size()), out.data(), &size, kCodeType);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Speed is counted in unpacked bytes, kTotal for a pass over all blocks, so that both
    // decompressors compare directly whatever their packed sizes. The ratio is packed over
    // unpacked: 0.5 means half the size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTotal);
    state.counters["ratio"] = static_cast<double>(blocks.packedTotal) / kTotal;
}
BENCHMARK(BM_LzssDecompress);

void BM_ZlibInflate(benchmark::State& state) {
    const TBlocks& blocks = ZlibBlocks();
    Bytes out(kBlock);
    for (auto _ : state) {
        for (const Bytes& p : blocks.packed) {
            uLongf size = kBlock;
            uncompress(out.data(), &size, p.data(), p.size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTotal);
    state.counters["ratio"] = static_cast<double>(blocks.packedTotal) / kTotal;
}
BENCHMARK(BM_ZlibInflate);

void BM_LzssCompress(benchmark::State& state) {
    const Bytes& d = DataOfKind(state.range(0));
    Bytes out(kBlock + kBlock / 8 + 2);
    for (auto _ : state) {
        for (std::size_t at = 0; at < d.size(); at += kBlock) {
            // The capacity must be restored for each block, since the previous call may have left
            // a packed length here.
            std::uint32_t size = static_cast<std::uint32_t>(out.size());
            LzssCompress(d.data() + at, kBlock, out.data(), &size, kCodeType);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_LzssCompress)->DenseRange(0, 3);

void BM_ZlibDeflate(benchmark::State& state) {
    const Bytes& d = DataOfKind(state.range(0));
    Bytes out(compressBound(kBlock));
    for (auto _ : state) {
        for (std::size_t at = 0; at < d.size(); at += kBlock) {
            // compress2 overwrites this with the packed length. Without the reset, the next block
            // would be offered only as much room as the last one took.
            uLongf size = out.size();
            compress2(out.data(), &size, d.data() + at, kBlock, Z_DEFAULT_COMPRESSION);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_ZlibDeflate)->DenseRange(0, 3);

// The running number in the file part makes every name unique, while the folder repeats after 97
// names. For example, i = 100 gives SET003 and FRAME00100.
std::vector<std::string> PackNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "IMAGES\\UNITS\\SET%03d\\FRAME%05d.RLE", i % 97, i);
        names.push_back(buf);
    }
    return names;
}

// step 100 gives the sampled index; a step above the count gives none.
void BM_FindExact(benchmark::State& state) {
    // The step has to fit in 16 bits; 65535 is the largest such value and lies above the 10,000
    // entries.
    const WORD step = static_cast<WORD>(state.range(0));
    std::vector<packwriter::TMember> members;
    const std::vector<std::string> names = PackNames();
    for (const std::string& n : names)
        members.push_back({n, {}});
    Bytes archive;
    std::string error;
    packwriter::BuildPackArchive(members, &archive, &error);
    // The first 40 bytes of the archive are left out of the directory's copy, so the size and the
    // memcpy source must skip the same amount.
    const std::uint32_t size = static_cast<std::uint32_t>(archive.size() - 40);
    HMEM h = AllocHandle(size);
    std::memcpy(LockHandle(h), archive.data() + 40, size);
    UnlockHandle(h);
    CPackDirectory dir(8, 4, h, size, 0, step);
    std::mt19937 rng(5);
    std::size_t i = 0;
    std::uint8_t payload[8];
    for (auto _ : state) {
        benchmark::DoNotOptimize(dir.FindExact(names[i].c_str(), payload));
        // 7919 shares no factor with 10,000, so the walk visits every name once before it repeats,
        // in jumps rather than in order: 0, 7919, 5838, 3757 and so on.
        i = (i + 7919) % names.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FindExact)->Arg(100)->Arg(65535);

} // namespace
