/*
 * Checks the decoding of DDV sound parts in two ways. Parts packed by hand, bit by bit, pin down
 * the residual codes, the predictor, the companded mode, channel alignment and the refusal of
 * short data. Then whole files are encoded, opened from memory and played through the decoder, and
 * the sound that comes out is compared with what went in. Linear sound must return exactly,
 * companded sound within a tolerance.
 */
#include "game/platform/video/DdvCodec.h"
#include "engine/core/ByteOrder.h"
#include "game/platform/video/DdvDecoder.h"
#include "tests/game/platform/video/DdvTestFiles.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Least significant bit first, as the sound parts are read.
class BitPacker {
public:
    // Put(0b101, 3) followed by Put(1, 1) gives the byte 0x0D. A byte is appended when its first
    // bit arrives, so no empty byte trails the data. The shift limits bits to 32.
    void Put(std::uint32_t v, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (m_nBit == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((v >> i) & 1) << m_nBit);
            m_nBit = (m_nBit + 1) & 7;
        }
    }
    // Adds no byte itself: the unused bits of the last byte stay zero and the next Put opens a new
    // one. On a byte boundary it changes nothing.
    void Align() { m_nBit = 0; }
    // Header of a channel block: mode, widths A, B, C, three raw samples.
    void Block(int mode, int a, int b, int c, int s0, int s1, int s2) {
        Put(static_cast<std::uint32_t>(mode), 16);
        Put(static_cast<std::uint32_t>(a), 16);
        Put(static_cast<std::uint32_t>(b), 16);
        Put(static_cast<std::uint32_t>(c), 16);
        // Going through 16 unsigned bits keeps the two's complement pattern, so -1 is stored as
        // 0xFFFF.
        Put(static_cast<std::uint16_t>(s0), 16);
        Put(static_cast<std::uint16_t>(s1), 16);
        Put(static_cast<std::uint16_t>(s2), 16);
    }
    std::vector<std::uint8_t> bytes;

private:
    // Next free bit in the last byte; 0 means that the next Put must append a byte.
    int m_nBit = 0;
};

// Returns the samples interleaved by channel, even when decoding fails, so tests of damaged parts
// have to look at ok.
std::vector<std::int16_t> Decode16(const std::vector<std::uint8_t>& part, int channels, DWORD samples,
                                   bool* ok = nullptr) {
    std::vector<BYTE> out(samples * channels * 2);
    const bool good =
        DdvDecodeAudioPart(part.data(), static_cast<DWORD>(part.size()), channels, 16, samples, out.data());
    if (ok)
        *ok = good;
    std::vector<std::int16_t> s(samples * channels);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(LoadLE16(out.data() + 2 * i));
    return s;
}

} // namespace

TEST(DdvAudio, ResidualCodesEscalateThroughTheThreeWidths) {
    // A = 4: 0011 is +3, 1011 is -3, 1000 escapes to B = 6, whose 100000
    // escapes to C = 12.
    BitPacker p;
    p.Block(0, 4, 6, 12, 0, 0, 0);
    // The top bit of a code is its sign and the rest its magnitude. The pattern for minus zero is
    // thus free to mean "read the next width".
    p.Put(0b0011, 4);
    p.Put(0b1011, 4);
    p.Put(0b1000, 4);
    p.Put(0b010100, 6); // +20
    p.Put(0b1000, 4);
    p.Put(0b100000, 6);
    p.Put(0b100001100100, 12); // -100
    bool ok = false;
    const auto s = Decode16(p.bytes, 1, 6, &ok);
    EXPECT_TRUE(ok);
    // Predictor from 0, 0, 0: p3 = 0 -> 3; p4 = (15 - 0 + 0) >> 1 = 7 -> 4;
    // p5 = (20 - 12 + 0) >> 1 = 4 -> 24.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[3], 3);
    EXPECT_EQ(s[4], 4);
    EXPECT_EQ(s[5], 24 + 0); // residual +20 on prediction 4
    // Both escapes come first here. The prediction from three zeros is 0, so the sample is the
    // residual itself.
    BitPacker q;
    q.Block(0, 4, 6, 12, 0, 0, 0);
    q.Put(0b1000, 4);
    q.Put(0b100000, 6);
    q.Put(0b100001100100, 12);
    const auto t = Decode16(q.bytes, 1, 4);
    EXPECT_EQ(t[3], -100);
}

TEST(DdvAudio, PredictorContinuesWithZeroResiduals) {
    struct Case {
        int s0, s1, s2, next, after;
    } cases[] = {
        {100, 100, 100, 100, 100},
        {0, 0, 2, 5, (5 * 5 - 4 * 2 + 0) >> 1},
        {-7, 3, -1, (5 * -1 - 4 * 3 + -7) >> 1, 0},
    };
    for (const Case& c : cases) {
        BitPacker p;
        // With all widths at 1, a single 0 bit is a zero residual and each new sample equals its
        // prediction.
        p.Block(0, 1, 1, 1, c.s0, c.s1, c.s2);
        p.Put(0, 1);
        p.Put(0, 1);
        const auto s = Decode16(p.bytes, 1, 5);
        EXPECT_EQ(s[0], c.s0);
        EXPECT_EQ(s[2], c.s2);
        EXPECT_EQ(s[3], c.next);
        // An after of 0 means the fifth sample is not compared. In the last row just next is
        // checked, (-5 - 12 - 7) >> 1 = -12.
        if (c.after != 0) {
            EXPECT_EQ(s[4], c.after);
        }
    }
}

TEST(DdvAudio, ThreeSamplesOnlyAndByteAlignmentBetweenChannels) {
    // n = 3: raw samples only; the second channel's block starts on the next
    // byte boundary even though the first ended mid-byte in a longer part.
    BitPacker p;
    p.Block(0, 3, 3, 3, 10, -20, 30);
    p.Align();
    p.Block(0, 3, 3, 3, -1, 2, -3);
    const auto s = Decode16(p.bytes, 2, 3);
    EXPECT_EQ(s, (std::vector<std::int16_t>{10, -1, -20, 2, 30, -3}));

    BitPacker q;
    q.Block(0, 3, 3, 3, 1, 1, 1);
    q.Put(0b001, 3); // 1 + 1 = 2 (prediction 1)
    // The header fills 14 whole bytes and the residual adds 3 bits, so five padding bits are
    // skipped here.
    q.Align();
    q.Block(0, 3, 3, 3, 5, 5, 5);
    q.Put(0b101, 3); // 5 - 1 = 4
    const auto t = Decode16(q.bytes, 2, 4);
    // Channels alternate, so indexes 6 and 7 are the fourth sample of the first and second
    // channel.
    EXPECT_EQ(t[6], 2);
    EXPECT_EQ(t[7], 4);
}

TEST(DdvAudio, CompandedModeAppliesResidualToTheLogCode) {
    // Prediction 300 from 300, 300, 300: Compress(300) = 331; residual +2
    // gives Expand(333) = (77 << 2) | 1 = 309.
    BitPacker p;
    // The residual is added to the code and not to the sample, so a step of 2 moves the sample by
    // 9.
    p.Block(1, 4, 4, 4, 300, 300, 300);
    p.Put(0b0010, 4);
    const auto s = Decode16(p.bytes, 1, 4);
    EXPECT_EQ(s[3], 309);

    // A prediction of -32768 (also when it only wraps to it as a 16-bit
    // sample) has no log code: the companded block is refused, the linear one
    // plays on.
    struct Case {
        int mode, s0, s1, s2;
        bool ok;
    };
    // The last row predicts (-5 + 4 - 1) x 32767 >> 1 = -32767, one above the refused value, and
    // must pass.
    const Case cases[] = {
        {1, -32768, -32768, -32768, false}, // (5 x -32768 + 4 x 32768 - 32768) >> 1
        {1, 1, 0, 13107, false},            // (65535 + 1) >> 1 = 32768, wraps to -32768
        {0, -32768, -32768, -32768, true},
        {1, -32767, -32767, -32767, true},
    };
    for (const Case& c : cases) {
        BitPacker q;
        q.Block(c.mode, 4, 4, 4, c.s0, c.s1, c.s2);
        q.Put(0, 4);
        // Starting from the opposite of the expected result makes the check fail if no result is
        // stored.
        bool ok = !c.ok;
        Decode16(q.bytes, 1, 4, &ok);
        EXPECT_EQ(ok, c.ok) << c.mode << " " << c.s0;
    }
}

TEST(DdvAudio, EightBitOutputKeepsTheLowByte) {
    BitPacker p;
    // Values above 255 show that the output is cut and not clamped: 0x180 gives 0x80, where
    // clamping would give 0xFF.
    p.Block(0, 9, 9, 9, 0x180, 0x7F, 0x1FF);
    std::vector<BYTE> out(4);
    p.Put(0, 9);
    ASSERT_TRUE(DdvDecodeAudioPart(p.bytes.data(), static_cast<DWORD>(p.bytes.size()), 1, 8, 4, out.data()));
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x7F);
    EXPECT_EQ(out[2], 0xFF);
    // (5 * 511 - 4 * 127 + 384) >> 1 = 1215 -> low byte 0xBF
    EXPECT_EQ(out[3], 0xBF);
}

TEST(DdvAudio, ShortOrHostilePartsAreRefusedWithoutOverread) {
    BitPacker p;
    p.Block(0, 31, 31, 31, 1, 2, 3);
    std::vector<std::uint8_t> part = p.bytes; // no residuals at all for 100 samples
    bool ok = true;
    Decode16(part, 1, 100, &ok);
    EXPECT_FALSE(ok);
    // Here even the block header is missing.
    Decode16({}, 2, 10, &ok);
    EXPECT_FALSE(ok);
    // Widths 0 read nothing and give residual 0; huge companded residuals stay
    // defined.
    BitPacker q;
    // From 7, 7, 7 the prediction is (35 - 28 + 7) >> 1 = 7, so zero residuals hold that value to
    // the end.
    q.Block(0, 0, 0, 0, 7, 7, 7);
    const auto s = Decode16(q.bytes, 1, 8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s[7], 7);
    BitPacker r;
    r.Block(1, 31, 31, 31, -32768, 32767, -32768);
    // As 31-bit codes these are the largest positive and the largest negative residual, both far
    // beyond the range of a 16-bit sample.
    r.Put(0x3FFFFFFF, 31);
    r.Put(0x7FFFFFFF, 31);
    Decode16(r.bytes, 1, 5, &ok);
    EXPECT_TRUE(ok);
}

namespace {

struct AudioCase {
    int channels;
    int bits;
    bool companded;
    DWORD preload;
};

class DdvAudioRoundTrip : public ::testing::TestWithParam<AudioCase> {};

} // namespace

// The preload chunks hold the first parts of the sound and the frame chunks the rest, so the parts
// must be taken in that order to line up with the input.
TEST_P(DdvAudioRoundTrip, EncodedSoundDecodesBack) {
    const AudioCase c = GetParam();
    DdvEncoderSettings s;
    s.hasVideo = false;
    s.hasAudio = true;
    s.channels = c.channels;
    s.bitsPerSample = c.bits;
    s.sampleRate = 11025;
    s.frameRate = 15;
    s.preloadCount = c.preload;
    s.companded = c.companded;
    const int frames = 12;
    CDdvEncoder enc(s);
    const DWORD n = enc.SamplesPerPart();
    auto sound = MakeDdvTestSound(s.sampleRate, c.channels, c.bits, frames * n);
    // A few extremes to force the long residual codes.
    if (c.bits == 16 && !c.companded) {
        // Samples are interleaved, so these indexes set samples 5 to 7 of the first channel.
        sound[5 * c.channels] = 32767;
        sound[6 * c.channels] = -32768;
        sound[7 * c.channels] = 32767;
    }
    enc.AddSamples(sound.data(), sound.size() / c.channels);
    for (int i = 0; i < frames; ++i)
        enc.AddFrame(nullptr);
    // Makes sure the companded path was really taken; linear blocks alone would also pass the
    // tolerance below.
    if (c.companded) {
        EXPECT_GT(enc.CompandedBlocks(), 0);
    }

    CDdvMemoryFiles files;
    files.Add("s.ddv", enc.Finish());
    const tagDdvFileHeader* fh;
    const tagDdvVideoHeader* vh;
    const tagDdvAudioHeader* ah;
    int err = -1;
    CDdvDecoder* d = DdvOpen("s.ddv", &fh, &vh, &ah, &err);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ah->dwPreloadCount, c.preload);
    EXPECT_EQ(ah->dwSamplesPerPart, n);
    std::vector<std::int32_t> decoded;
    // A failed assertion leaves the lambda and not the test, so the loops below go on after a
    // missing buffer.
    auto take = [&](const void* buf) {
        ASSERT_NE(buf, nullptr);
        const BYTE* b = static_cast<const BYTE*>(buf);
        for (DWORD i = 0; i < n * c.channels; ++i)
            decoded.push_back(c.bits == 16 ? static_cast<std::int16_t>(LoadLE16(b + 2 * i)) : b[i]);
    };
    for (DWORD i = 0; i < c.preload; ++i) {
        ASSERT_TRUE(DdvReadPreloadChunk(d));
        take(DdvDecodeAudio(d));
    }
    EXPECT_FALSE(DdvReadPreloadChunk(d));
    // The first call just reads ahead and makes no chunk current, so no sound is taken after it.
    ASSERT_TRUE(DdvReadChunk(d));
    int buffers = static_cast<int>(c.preload);
    while (DdvReadChunk(d)) {
        // Null is expected near the end: the total is one part per frame, so with 3 preloaded
        // parts and 12 frames, 3 frame chunks have no sound.
        if (const void* buf = DdvDecodeAudio(d)) {
            take(buf);
            ++buffers;
        }
    }
    EXPECT_EQ(buffers, frames);
    EXPECT_EQ(DdvDecodeAudio(d), nullptr);
    DdvClose(d);
    EXPECT_EQ(files.OpenStreams(), 0);

    ASSERT_EQ(decoded.size(), sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (c.companded) {
            // The step between log codes grows with the sample, and the allowance with it: 2 at
            // silence, 102 at 6400.
            ASSERT_LE(std::abs(decoded[i] - sound[i]), std::abs(sound[i]) / 64 + 2) << i;
        } else {
            ASSERT_EQ(decoded[i], sound[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DdvAudioRoundTrip,
                         ::testing::Values(AudioCase{1, 16, false, 0}, AudioCase{2, 16, false, 3},
                                           AudioCase{1, 8, false, 2}, AudioCase{2, 8, false, 0},
                                           AudioCase{2, 16, true, 2}, AudioCase{1, 8, true, 0}),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             // Test names must be unique and made of letters and digits, such as
                             // 2ch16bitCompandedPreload2.
                             const AudioCase& c = info.param;
                             return std::to_string(c.channels) + "ch" + std::to_string(c.bits) + "bit" +
                                    (c.companded ? "Companded" : "Linear") + "Preload" +
                                    std::to_string(c.preload);
                         });
