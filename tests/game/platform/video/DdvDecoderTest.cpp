#include "game/platform/video/DdvDecoder.h"
#include "engine/core/ByteOrder.h"
#include "tests/game/platform/video/DdvTestFiles.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class DdvContainer : public ::testing::Test {
protected:
    void SetUp() override { DdvInitModule(); }
    void TearDown() override { DdvInitModule(); }
};

// A small movie with pictures and stereo sound, delta-coded in groups of 4.
std::vector<std::uint8_t> SampleMovie(DWORD preload = 2, int frames = 10) {
    DdvEncoderSettings s;
    s.width = 32;
    s.height = 32;
    s.keyInterval = 4;
    s.quantScale = 1;
    s.hasAudio = true;
    s.channels = 2;
    s.bitsPerSample = 16;
    s.sampleRate = 11025;
    s.preloadCount = preload;
    CDdvEncoder enc(s);
    const auto sound = MakeDdvTestSound(s.sampleRate, 2, 16, frames * enc.SamplesPerPart());
    enc.AddSamples(sound.data(), sound.size() / 2);
    for (int i = 0; i < frames; ++i) {
        const DdvPicture p = MakeDdvTestPicture(32, 32, i);
        enc.AddFrame(&p);
    }
    return enc.Finish();
}

// Plays a movie to its end the way the player does, with every call the
// player makes. Returns the number of frames shown, or -1 when it did not open.
int PlayToEnd(CDdvMemoryFiles& files, const std::vector<std::uint8_t>& movie, int* openError = nullptr) {
    files.Add("m.ddv", movie);
    const tagDdvFileHeader* fh;
    const tagDdvVideoHeader* vh;
    const tagDdvAudioHeader* ah;
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", &fh, &vh, &ah, &err);
    if (openError)
        *openError = err;
    if (!d)
        return -1;
    // A damaged header may claim a much larger picture: then frames are only
    // skipped, which still walks their streams.
    const bool small = vh->dwWidth <= 64 && vh->dwHeight <= 64;
    const int w = small ? static_cast<int>(vh->dwWidth) * 2 : 1;
    const int h = small ? static_cast<int>(vh->dwHeight) * 2 : 1;
    std::vector<std::uint16_t> picture(static_cast<std::size_t>(w) * h);
    DdvSetOutputFormat(w * 2, DDV_PIXEL_RGB565, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE);
    for (DWORD i = 0; i < ah->dwPreloadCount; ++i) {
        if (!DdvReadPreloadChunk(d))
            break;
        DdvDecodeAudio(d);
    }
    int shown = 0;
    DdvReadChunk(d);
    while (DdvReadChunk(d)) {
        DdvDecodeAudio(d);
        if (shown % 3 == 1 || !small)
            DdvSkipFrame(d);
        else
            DdvDecodeFrame(d, picture.data());
        ++shown;
    }
    DdvClose(d);
    EXPECT_EQ(files.OpenStreams(), 0);
    return shown;
}

} // namespace

TEST_F(DdvContainer, HeadersRoundTrip) {
    CDdvMemoryFiles files;
    files.Add("m.ddv", SampleMovie(3, 10));
    const tagDdvFileHeader* fh = nullptr;
    const tagDdvVideoHeader* vh = nullptr;
    const tagDdvAudioHeader* ah = nullptr;
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", &fh, &vh, &ah, &err);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(fh->dwVersion, 1u);
    EXPECT_EQ(fh->dwFlags, 3u);
    EXPECT_EQ(fh->dwFrameRate, 15u);
    EXPECT_EQ(fh->dwFrameCount, 10u);
    EXPECT_EQ(vh->dwWidth, 32u);
    EXPECT_EQ(vh->dwHeight, 32u);
    EXPECT_EQ(vh->dwKeyInterval, 4u);
    EXPECT_GT(vh->dwMaxVideoSize, 2u);
    EXPECT_GE(vh->dwTokenCapacity, 24u * 2); // at least a DC and an end per block
    EXPECT_EQ(ah->dwFormat, 3u);
    EXPECT_EQ(ah->dwRate, 11025u);
    EXPECT_EQ(ah->dwSamplesPerPart, 735u);
    EXPECT_EQ(ah->dwPreloadCount, 3u);
    EXPECT_GT(ah->dwMaxAudioSize, 0u);
    EXPECT_EQ(DdvAudioBufferSize(d), 735u * 4);
    EXPECT_EQ(d->m_nMbCols, 2);
    EXPECT_EQ(d->m_nMbRows, 2);
    EXPECT_EQ(d->m_dwStoreStride, 64u);
    EXPECT_EQ(d->m_dwHalfSize, (8 + vh->dwMaxVideoSize + ah->dwMaxAudioSize + 1) & ~1u);
    EXPECT_EQ(d->m_dwIndexCount, 13u);
    DdvClose(d);
    DdvClose(nullptr);
    EXPECT_EQ(files.OpenStreams(), 0);
}

TEST_F(DdvContainer, OpenErrors) {
    const std::vector<std::uint8_t> good = SampleMovie(1, 3);
    // Offsets: magic 0, version 4, flags 8, rate 12, count 16, video header
    // 20 (width 24, height 28, largest part 32, tokens 36, interval 40), audio
    // header 44 (samples per part 56, preload 60), index 64.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        int error;
    };
    const Case cases[] = {
        {"bad magic", [](auto& b) { b[0] = 'X'; }, DDV_ERR_NOTDDV},
        {"version 2", [](auto& b) { StoreLE32(b.data() + 4, 2); }, DDV_ERR_VERSION},
        {"version 0", [](auto& b) { StoreLE32(b.data() + 4, 0); }, DDV_ERR_VERSION},
        {"empty file", [](auto& b) { b.clear(); }, DDV_ERR_READ},
        {"cut in the magic", [](auto& b) { b.resize(3); }, DDV_ERR_READ},
        {"cut in the file header", [](auto& b) { b.resize(12); }, DDV_ERR_READ},
        {"cut in the video header", [](auto& b) { b.resize(30); }, DDV_ERR_READ},
        {"cut in the audio header", [](auto& b) { b.resize(50); }, DDV_ERR_READ},
        {"cut in the index", [](auto& b) { b.resize(70); }, DDV_ERR_READ},
        {"index longer than the file", [](auto& b) { StoreLE32(b.data() + 16, 100000); }, DDV_ERR_READ},
        {"absurd frame count", [](auto& b) { StoreLE32(b.data() + 16, 0xFFFFFFFF); }, DDV_ERR_NOTDDV},
        {"absurd preload count", [](auto& b) { StoreLE32(b.data() + 60, 0xFFFFFFF0); }, DDV_ERR_NOTDDV},
        {"width 0", [](auto& b) { StoreLE32(b.data() + 24, 0); }, DDV_ERR_NOTDDV},
        {"height beyond any screen", [](auto& b) { StoreLE32(b.data() + 28, 70000); }, DDV_ERR_NOTDDV},
        {"huge video part", [](auto& b) { StoreLE32(b.data() + 32, 0x7FFFFFFF); }, DDV_ERR_NOTDDV},
        {"more tokens than blocks can hold", [](auto& b) { StoreLE32(b.data() + 36, 24 * 65 + 1); },
         DDV_ERR_NOTDDV},
        {"two samples per part", [](auto& b) { StoreLE32(b.data() + 56, 2); }, DDV_ERR_NOTDDV},
        {"huge audio part", [](auto& b) { StoreLE32(b.data() + 52, 0xFFFFFFFF); }, DDV_ERR_NOTDDV},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes);
        CDdvMemoryFiles files;
        files.Add("m.ddv", bytes);
        int err = -1;
        const tagDdvFileHeader* fh = reinterpret_cast<const tagDdvFileHeader*>(1);
        EXPECT_EQ(DdvOpen("m.ddv", &fh, nullptr, nullptr, &err), nullptr) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_EQ(fh, nullptr) << c.name;
        EXPECT_EQ(files.OpenStreams(), 0) << c.name;
    }

    CDdvMemoryFiles files;
    files.Add("m.ddv", good);
    int err = -1;
    EXPECT_EQ(DdvOpen("missing.ddv", nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
    EXPECT_EQ(DdvOpen(nullptr, nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
    files.FailStatus(true);
    EXPECT_EQ(DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
    EXPECT_EQ(files.OpenStreams(), 0);
    files.FailStatus(false);
    DdvSetFileHooks({nullptr, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
}

TEST_F(DdvContainer, FileWithoutPicturesOrSound) {
    DdvFileBuilder b;
    b.frameCount = 3;
    b.index = {0, 0, 0};
    CDdvMemoryFiles files;
    files.Add("m.ddv", b.Build());
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err);
    ASSERT_NE(d, nullptr);
    DdvSetOutputFormat(32, DDV_PIXEL_RGB555, 0);
    std::uint16_t pixels[256] = {};
    EXPECT_EQ(d->m_dwHalfSize, 8u);
    EXPECT_FALSE(DdvReadPreloadChunk(d));
    int trues = 0;
    while (DdvReadChunk(d)) {
        ++trues;
        EXPECT_FALSE(DdvDecodeFrame(d, pixels));
        EXPECT_FALSE(DdvSkipFrame(d));
        EXPECT_EQ(DdvDecodeAudio(d), nullptr);
    }
    EXPECT_EQ(trues, 4); // frame count + 1: the first call only primes
    EXPECT_FALSE(DdvReadChunk(d));
    EXPECT_EQ(d->m_dwFramesDecoded, 0u);
    DdvClose(d);
    for (std::uint16_t p : pixels)
        ASSERT_EQ(p, 0);
}

TEST_F(DdvContainer, ChunksWithBothPartsReadTheirSizeWord) {
    const std::vector<std::uint8_t> movie = SampleMovie(0, 4);
    CDdvMemoryFiles files;
    files.Add("m.ddv", movie);
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err);
    ASSERT_NE(d, nullptr);
    const std::size_t afterOpen = files.BytesRead();
    EXPECT_EQ(afterOpen, 4u + 16 + 24 + 20 + 4 * 4);
    const DWORD first = d->m_pIndex[0];
    ASSERT_TRUE(DdvReadChunk(d));
    EXPECT_EQ(files.BytesRead(), afterOpen + first + 4);
    EXPECT_EQ(d->m_pVideoPart, nullptr); // nothing current yet
    ASSERT_TRUE(DdvReadChunk(d));
    ASSERT_NE(d->m_pVideoPart, nullptr);
    EXPECT_EQ(d->m_dwVideoPartSize + d->m_dwAudioPartSize, first);
    EXPECT_EQ(d->m_pAudioPart, d->m_pVideoPart + d->m_dwVideoPartSize);
    DdvClose(d);
}

TEST_F(DdvContainer, AudioPartsStopAtTheFrameCount) {
    // With P preload parts and N frames, the sound holds N parts in all.
    for (DWORD preload : {0u, 1u, 4u}) {
        CDdvMemoryFiles files;
        files.Add("m.ddv", SampleMovie(preload, 6));
        int err = -1;
        CDdvDecoder* d = DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err);
        ASSERT_NE(d, nullptr);
        int buffers = 0;
        for (DWORD i = 0; i < preload; ++i) {
            ASSERT_TRUE(DdvReadPreloadChunk(d));
            buffers += DdvDecodeAudio(d) != nullptr;
        }
        EXPECT_FALSE(DdvReadPreloadChunk(d)); // every preload chunk has been read
        DdvReadChunk(d);
        while (DdvReadChunk(d))
            buffers += DdvDecodeAudio(d) != nullptr;
        EXPECT_EQ(buffers, 6) << preload;
        EXPECT_EQ(DdvDecodeAudio(d), nullptr);
        DdvClose(d);
    }
}

TEST_F(DdvContainer, DamagedChunksEndPlayback) {
    const std::vector<std::uint8_t> good = SampleMovie(1, 6);
    const std::size_t index = 64;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        int shown; // frames shown before the end
    };
    const Case cases[] = {
        {"unchanged", [](auto&) {}, 6},
        {"chunk larger than the buffer half",
         [&](auto& b) { StoreLE32(b.data() + index + 4 * 3, 0x00FFFFFF); }, 1},
        {"chunk size near 4 GB", [&](auto& b) { StoreLE32(b.data() + index + 4 * 2, 0xFFFFFFFE); }, 0},
        {"video size word beyond its chunk",
         [&](auto& b) {
             // The first frame chunk follows the 7 index entries and the preload chunk.
             const DWORD preloadSize = LoadLE32(b.data() + index);
             StoreLE32(b.data() + index + 4 * 7 + preloadSize, 0x7FFFFFFF);
         },
         0},
        {"file ends inside a chunk", [](auto& b) { b.erase(b.end() - 10, b.end()); }, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes);
        CDdvMemoryFiles files;
        EXPECT_EQ(PlayToEnd(files, bytes), c.shown) << c.name;
    }
}

TEST_F(DdvContainer, TruncatedAndCorruptedMoviesNeverCrash) {
    const std::vector<std::uint8_t> good = SampleMovie(2, 8);
    // Every cut length up to the index, then coarser steps through the chunks.
    for (std::size_t len = 0; len < good.size(); len += len < 100 ? 1 : 23) {
        CDdvMemoryFiles files;
        const int shown = PlayToEnd(files, std::vector<std::uint8_t>(good.begin(), good.begin() + len));
        EXPECT_LE(shown, 8) << len;
    }
    // Bytes changed all over the file by a fixed pseudo-random sequence.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(next() % 8);
        for (int k = 0; k < changes; ++k) {
            // Mostly chunk data; sometimes headers and index.
            const std::size_t at = (next() % 4 == 0) ? next() % 100 : next() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(next());
        }
        CDdvMemoryFiles files;
        int err = -1;
        const int shown = PlayToEnd(files, bytes, &err);
        EXPECT_LE(shown, 8) << round;
        if (shown < 0) {
            EXPECT_GE(err, 1) << round;
            EXPECT_LE(err, 4) << round;
        }
    }
}

// A header may announce far more than its file holds: the buffers are
// bounded by the file's length, not by the announced picture. The case of a
// 1,539-byte file that announces 4,096 x 4,096 frames with a store kept from
// frame to frame opens with buffers of a few megabytes (not the hundred its
// whole store would take) and plays to its end; a part or an index that
// cannot fit the file is refused before anything is allocated.
TEST_F(DdvContainer, WhatAHeaderAnnouncesIsBoundedByTheFile) {
    DdvFileBuilder b;
    b.flags = kDdvFlagVideo;
    b.frameCount = 2;
    b.video.dwWidth = 4096;
    b.video.dwHeight = 4096;
    b.video.dwKeyInterval = 4;
    b.video.dwTokenCapacity = 256 * 256 * 6 * 65;
    DdvWordPacker frame;
    frame.Dc(100, false);
    frame.EndOfBlock();
    frame.EndOfFrame();
    const std::vector<std::uint8_t> part = frame.Part(8);
    b.AddChunk(part);
    b.AddChunk(part);
    const std::size_t headers = 4 + 16 + 24 + 4 * 2;
    b.chunks.resize(1539 - headers, 0); // the rest of the file: padding after the chunks
    b.video.dwMaxVideoSize = 1200;
    std::vector<std::uint8_t> bytes = b.Build();
    ASSERT_EQ(bytes.size(), 1539u);

    CDdvMemoryFiles files;
    files.Add("m.ddv", bytes);
    const tagDdvVideoHeader* vh = nullptr;
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", nullptr, &vh, nullptr, &err);
    ASSERT_NE(d, nullptr) << err;
    // The header's values stay as they stand; the buffers follow the file.
    EXPECT_EQ(vh->dwTokenCapacity, 256u * 256 * 6 * 65);
    EXPECT_LE(d->m_dwTokenCapacity, 1200u * 8 * 3 + 2);
    const std::uint64_t bytesHeld = std::uint64_t(d->m_dwTokenCapacity) * 2 +
                                    std::uint64_t(d->m_nStoreMacroblocks) * 6 * 64 * 4 +
                                    std::uint64_t(d->m_dwHalfSize) * 2;
    EXPECT_LT(bytesHeld, 8u << 20);
    EXPECT_LT(d->m_nStoreMacroblocks, 256u * 256);
    DdvSetOutputFormat(2, DDV_PIXEL_RGB565, 0);
    DdvReadChunk(d);
    int shown = 0;
    while (DdvReadChunk(d)) {
        EXPECT_TRUE(DdvSkipFrame(d));
        ++shown;
    }
    EXPECT_EQ(shown, 2);
    DdvClose(d);

    struct TCase {
        const char* name;
        std::function<void(DdvFileBuilder&)> change;
        int error;
    };
    const TCase cases[] = {
        {"a video part larger than the file", [](DdvFileBuilder& m) { m.video.dwMaxVideoSize = 1540; },
         DDV_ERR_NOTDDV},
        {"an index past the file's end",
         [](DdvFileBuilder& m) {
             m.frameCount = 500;
             m.index.resize(2);
         },
         DDV_ERR_READ},
    };
    for (const TCase& c : cases) {
        DdvFileBuilder m = b;
        c.change(m);
        CDdvMemoryFiles other;
        other.Add("m.ddv", m.Build());
        EXPECT_EQ(DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err), nullptr) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        // Refused from the headers: the index was never read.
        EXPECT_LE(other.BytesRead(), 4u + 16 + 24) << c.name;
    }
}
