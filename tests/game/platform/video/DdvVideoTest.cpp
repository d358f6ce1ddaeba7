/*
 * Runs the movie decoder on two kinds of input: bitstreams packed by hand, whose results are known
 * exactly, and encoder output, which is compared with the source pictures within a tolerance. Play
 * is the usual path: it serves the movie from memory, opens it, sets the output format, reads one
 * chunk ahead and then decodes or skips a frame after each further read. Tests that look into the
 * coefficient store open the decoder themselves and follow the same order. File hooks and output
 * format belong to the module rather than to a decoder, so the fixture initialises the module
 * around each test.
 */
#include "game/platform/video/DdvDecoder.h"
#include "game/platform/video/DdvTables.h"
#include "tests/game/platform/video/DdvTestFiles.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Pixels = std::vector<std::uint16_t>;

// Bit 15 is set here and clear in whatever Rgb555 builds from 5-bit channels, so a pixel that
// still holds this value was not drawn.
constexpr std::uint16_t kFill = 0xABCD;

// A video-only movie of single-chunk frames given as video parts.
std::vector<std::uint8_t> VideoMovie(int width, int height, DWORD keyInterval,
                                     const std::vector<std::vector<std::uint8_t>>& parts,
                                     DWORD capacity = 300) {
    DdvFileBuilder b;
    b.flags = kDdvFlagVideo;
    b.frameCount = static_cast<DWORD>(parts.size());
    // The maximum video size starts at 0 and grows to the largest part in the loop below. With
    // only the video flag set, a chunk is nothing but its video part.
    b.video = {0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, capacity, keyInterval};
    for (const auto& p : parts) {
        b.video.dwMaxVideoSize = std::max<DWORD>(b.video.dwMaxVideoSize, static_cast<DWORD>(p.size()));
        b.AddChunk(p);
    }
    return b.Build();
}

// One macroblock of DC-only blocks: U, V, then the four luma blocks.
void FlatMacroblock(DdvWordPacker& w, const int dc[6], bool first, bool delta = false) {
    for (int b = 0; b < 6; ++b) {
        // An end-of-block code closes the block before it, so the first DC of a frame has none in
        // front. The last block therefore stays open, and the caller has to close it.
        if (!(first && b == 0))
            w.EndOfBlock();
        w.Dc(dc[b], delta);
    }
}

std::vector<std::uint8_t> FlatFrame(const int dc[6], int macroblocks = 1, std::uint16_t scale = 1) {
    DdvWordPacker w;
    for (int m = 0; m < macroblocks; ++m)
        FlatMacroblock(w, dc, m == 0);
    w.EndOfBlock();
    // The marker stands where the next block's DC would be. Its 11 bits are those of a DC of 511
    // with the delta bit set, so that one combination cannot be used as a real DC.
    w.EndOfFrame();
    return w.Part(scale);
}

// Channels are 5-bit values from 0 to 31. They are not masked, so a larger one would spill into
// its neighbour.
std::uint16_t Rgb555(int r, int g, int b) {
    return static_cast<std::uint16_t>((r << 10) | (g << 5) | b);
}

// Plays a movie the way the player does and keeps every decoded picture.
// `skip(i)` makes frame i skipped instead of decoded; the output pitch is
// `pitchShort` bytes shorter than a row.
struct PlayResult {
    // Skipped frames leave no entry, so after a skip the index is no longer the frame number. A
    // frame that failed to decode does have an entry, holding the picture as it stood.
    std::vector<Pixels> frames;
    int width = 0, height = 0;
    bool ended = false; // DdvReadChunk answered 0
    // Counts failed skips as well as failed decodes.
    int decodeFailures = 0;
};

PlayResult Play(const std::vector<std::uint8_t>& movie, DWORD flags = 0, int format = DDV_PIXEL_RGB555,
                const std::function<bool(int)>& skip = nullptr, LONG pitchShort = 0) {
    PlayResult r;
    CDdvMemoryFiles files;
    files.Add("m.ddv", movie);
    const tagDdvFileHeader* fh;
    const tagDdvVideoHeader* vh;
    const tagDdvAudioHeader* ah;
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", &fh, &vh, &ah, &err);
    EXPECT_NE(d, nullptr) << "error " << err;
    if (!d)
        return r;
    // Only these modes change the output size. DDV_OUT_DITHER_TABLES alone keeps the movie's size,
    // and DDV_OUT_DOUBLE_WIDTH leaves the height as it is.
    const int scaleX = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE_WIDTH | DDV_OUT_DOUBLE)) ? 2 : 1;
    const int scaleY = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE)) ? 2 : 1;
    r.width = static_cast<int>(vh->dwWidth) * scaleX;
    r.height = static_cast<int>(vh->dwHeight) * scaleY;
    // The pitch is in bytes and a pixel takes two, so a 32-pixel row needs 64.
    DdvSetOutputFormat(r.width * 2 - pitchShort, format, flags);
    // One buffer serves the whole movie, so pixels that a frame does not write keep what the frame
    // before left there, or the fill value if nothing was drawn yet.
    Pixels picture(static_cast<std::size_t>(r.width) * r.height, kFill);
    // No picture belongs to this first read. With it out of the way, pass i of the loop deals with
    // frame i, which is the number that skip receives.
    DdvReadChunk(d);
    for (int i = 0; DdvReadChunk(d); ++i) {
        if (skip && skip(i)) {
            if (!DdvSkipFrame(d))
                ++r.decodeFailures;
            continue;
        }
        if (!DdvDecodeFrame(d, picture.data()))
            ++r.decodeFailures;
        r.frames.push_back(picture);
    }
    r.ended = true;
    DdvClose(d);
    // DdvClose has to hand the stream back through the close hook; a count above 0 here means it
    // was leaked.
    EXPECT_EQ(files.OpenStreams(), 0);
    return r;
}

// Mean and worst difference of the decoded 5-bit channels from a picture's
// 8-bit channels.
struct ErrorStats {
    double mean = 0;
    int worst = 0;
    double withinOne = 0; // share of channel values within one step
};

// Expects an RGB555 picture at the movie's own size, not a doubled one, and at least one pixel,
// since the sums are divided by the number of channel values.
ErrorStats Compare(const Pixels& decoded, const DdvPicture& source) {
    ErrorStats e;
    long sum = 0, near = 0, count = 0;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const std::uint16_t px = decoded[static_cast<std::size_t>(y) * source.width + x];
            const std::uint8_t* s = &source.rgb[(static_cast<std::size_t>(y) * source.width + x) * 3];
            const int got[3] = {(px >> 10) & 31, (px >> 5) & 31, px & 31};
            for (int c = 0; c < 3; ++c) {
                // The source loses its low three bits to match the 5-bit output. Neighbouring
                // values can land on different steps, as 127 gives 15 and 128 gives 16, which is
                // why a difference of one step is counted as near.
                const int diff = std::abs(got[c] - (s[c] >> 3));
                sum += diff;
                near += diff <= 1;
                ++count;
                e.worst = std::max(e.worst, diff);
            }
        }
    }
    e.mean = static_cast<double>(sum) / count;
    e.withinOne = static_cast<double>(near) / count;
    return e;
}

class DdvVideo : public ::testing::Test {
protected:
    void SetUp() override { DdvInitModule(); }
    void TearDown() override { DdvInitModule(); }
};

} // namespace

// A luma DC d becomes the sample (2d + 1024) / 8 and a chroma DC 2d / 8, and a pixel keeps the top
// five bits of each channel. For d = -4 the luma is 127, and 127 >> 3 is 15.
TEST_F(DdvVideo, DcOnlyBlocksGiveFlatPictures) {
    struct Case {
        int u, v, y;
        std::uint16_t pixel;
    } cases[] = {
        {0, 0, 0, Rgb555(16, 16, 16)},      // luma DC 0 is 128
        {0, 0, -4, Rgb555(15, 15, 15)},     // (2 * -4 + 1024) / 8 = 127
        {0, 0, -512, Rgb555(0, 0, 0)},      // 0
        {0, 0, 510, Rgb555(31, 31, 31)},    // 255
        {40, 0, 0, Rgb555(16, 15, 18)},     // U sample 10: blue 148, green 128 - 5
        {0, -40, 0, Rgb555(13, 17, 16)},    // V sample -10: red 108, green 138
        {0, 200, 510, Rgb555(31, 25, 31)},  // red index 355 clamps to 31; green 205
        {-300, 0, -100, Rgb555(12, 17, 0)}, // blue index below 0 gives 0
    };
    for (const Case& c : cases) {
        const int dc[6] = {c.u, c.v, c.y, c.y, c.y, c.y};
        const PlayResult r = Play(VideoMovie(16, 16, 1, {FlatFrame(dc)}));
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(r.decodeFailures, 0);
        for (std::uint16_t px : r.frames[0])
            ASSERT_EQ(px, c.pixel) << c.u << " " << c.v << " " << c.y;
    }
}

TEST_F(DdvVideo, CoefficientTokensDequantiseAndAccumulateAcrossAGroup) {
    // Key-frame interval 2 keeps levels in the store. Scale 0: every AC value
    // is exactly twice its level.
    DdvWordPacker key;
    key.Dc(8, false);
    // The position starts at the DC, 0, and each token moves it by its run plus one: 0 + 0 + 1 =
    // 1, then 1 + 2 + 1 = 4, then 4 + 40 + 1 = 45. The extra bit after a code is the sign, 1 for
    // negative.
    key.Put(0b00101, 5), key.Put(0, 1);                       // run 0, level 3   -> position 1
    key.Put(0b0101, 4), key.Put(1, 1);                        // run 2, level -1  -> position 4
    key.Put(0b000001, 6), key.Put(DdvMakeToken(40, 300), 16); // escape: run 40, level 300 -> position 45
    const int dc[6] = {0, 0, 0, 0, 0, 0};
    // The first block is still open and holds the tokens above. The loop closes it and adds the
    // other five blocks with a DC only.
    for (int b = 1; b < 6; ++b) {
        key.EndOfBlock();
        key.Dc(dc[b], false);
    }
    key.EndOfBlock();
    key.EndOfFrame();

    DdvWordPacker delta;
    delta.Dc(8, true);
    delta.Put(0b0100, 4), delta.Put(0, 1); // run 0, level 2 -> position 1, level 5
    delta.Put(0b0101, 4), delta.Put(0, 1); // run 2, level 1 -> position 4, level 0
    for (int b = 1; b < 6; ++b) {
        delta.EndOfBlock();
        delta.Dc(0, true);
    }
    delta.EndOfBlock();
    delta.EndOfFrame();

    CDdvMemoryFiles files;
    files.Add("m.ddv", VideoMovie(16, 16, 2, {key.Part(0), delta.Part(0)}));
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err);
    ASSERT_NE(d, nullptr);
    DdvSetOutputFormat(32, DDV_PIXEL_RGB555, 0);
    Pixels picture(256);
    ASSERT_TRUE(DdvReadChunk(d));
    ASSERT_TRUE(DdvReadChunk(d));
    ASSERT_TRUE(DdvDecodeFrame(d, picture.data()));
    // Points at the first block of the store, which is U. The checks after the second decode read
    // through the same pointer, so the store has to stay where it is between frames.
    const std::int32_t* u = d->m_pStore.get();
    auto value = [&](int pos) {
        // A store entry holds the dequantised value in its low 16 bits and the level in its top
        // 10. Narrowing to 16 bits drops the level, and the signed cast brings back the sign, so
        // 0xFFFE reads as -2.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(u[kDdvZigZag[pos]]));
    };
    auto level = [&](int pos) { return u[kDdvZigZag[pos]] >> 22; };
    // The whole entry is compared: the DC is 2 * 8 and carries no level in the upper bits.
    EXPECT_EQ(u[0], 16);
    EXPECT_EQ(value(1), 6);
    EXPECT_EQ(level(1), 3);
    EXPECT_EQ(value(4), -2);
    EXPECT_EQ(level(4), -1);
    EXPECT_EQ(value(45), 600);
    EXPECT_EQ(level(45), 300);
    // These are positions passed over by the runs, next to a coefficient, or at the end of the
    // block; none may pick up a value.
    for (int pos : {2, 3, 5, 44, 46, 63})
        EXPECT_EQ(u[kDdvZigZag[pos]], 0) << pos;

    ASSERT_TRUE(DdvReadChunk(d));
    ASSERT_TRUE(DdvDecodeFrame(d, picture.data()));
    // The delta level 2 is added to the stored 3, and the value is worked out again from the sum:
    // 2 * 5 = 10. Using the delta alone would give 4.
    EXPECT_EQ(value(1), 10);
    EXPECT_EQ(level(1), 5);
    // Levels -1 and 1 cancel, and then the entry must be 0 as a whole, value and level alike.
    EXPECT_EQ(u[kDdvZigZag[4]], 0);
    EXPECT_EQ(value(45), 600); // untouched by the delta block
    DdvClose(d);
}

TEST_F(DdvVideo, QuantiserScaleScalesTheTransposedMatrix) {
    // Luma block, scale 3: position 1 (natural index 1) has base 12, so level
    // 2 gives (2 * 36 + 4) >> 3 = 9.
    DdvWordPacker w;
    const int zero[6] = {0, 0, 0, 0, 0, 0};
    w.Dc(0, false);
    w.EndOfBlock();
    w.Dc(0, false);
    w.EndOfBlock();
    // This DC opens the third block, the first luma one, so the coefficient after it goes through
    // the luma matrix and lands in the store from index 2 * 64.
    w.Dc(0, false);
    w.Put(0b0100, 4), w.Put(0, 1);
    for (int b = 3; b < 6; ++b) {
        w.EndOfBlock();
        w.Dc(zero[b], false);
    }
    w.EndOfBlock();
    w.EndOfFrame();
    CDdvMemoryFiles files;
    files.Add("m.ddv", VideoMovie(16, 16, 2, {w.Part(3)}));
    int err = -1;
    CDdvDecoder* d = DdvOpen("m.ddv", nullptr, nullptr, nullptr, &err);
    ASSERT_NE(d, nullptr);
    DdvSetOutputFormat(32, DDV_PIXEL_RGB555, 0);
    Pixels picture(256);
    DdvReadChunk(d);
    DdvReadChunk(d);
    ASSERT_TRUE(DdvDecodeFrame(d, picture.data()));
    // The mask removes the level kept in the upper bits. The result also shows which way round the
    // matrix is: base 11 from the other side of the diagonal would give (2 * 33 + 4) >> 3 = 8.
    EXPECT_EQ(d->m_pStore[2 * 64 + 1] & 0xFFFF, 9);
    // A luma DC of 0 is stored with the offset 1024, which becomes the mid-grey sample 128 after
    // the division by 8.
    EXPECT_EQ(d->m_pStore[2 * 64 + 0], 1024);
    DdvClose(d);
}

TEST_F(DdvVideo, EndOfFrameMarkerLeavesTheRestOfThePictureAlone) {
    const int dc[6] = {0, 0, 0, 0, 0, 0};
    // Two macroblock columns, but the stream ends after the first.
    const PlayResult r = Play(VideoMovie(32, 16, 1, {FlatFrame(dc, 1)}));
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.decodeFailures, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The marker is a regular end, so the decode succeeds, and the right-hand macroblock
            // keeps the fill value that Play put there.
            ASSERT_EQ(r.frames[0][y * 32 + x], x < 16 ? Rgb555(16, 16, 16) : kFill) << x << "," << y;
        }
    }
}

TEST_F(DdvVideo, SkipFrameLeavesTheLastFrameOfAGroupUndecoded) {
    // Interval 4: the 4th and 8th frames are not needed by any later frame, so
    // skipping them does not even read their (here damaged) streams.
    const int dc[6] = {0, 0, 0, 0, 0, 0};
    // A scale of 1 followed by 64 zero bits. The first 11 read as a DC of 0, and the zeros after
    // it match no code, so decoding this part has to fail.
    const std::vector<std::uint8_t> junk = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::vector<std::uint8_t>> parts, damagedThird;
    for (int i = 0; i < 8; ++i) {
        parts.push_back(i == 3 || i == 7 ? junk : FlatFrame(dc));
        damagedThird.push_back(i == 2 ? junk : FlatFrame(dc));
    }
    PlayResult r =
        Play(VideoMovie(16, 16, 4, parts), 0, DDV_PIXEL_RGB555, [](int i) { return i == 3 || i == 7; });
    // The damaged parts are exactly the skipped ones, so a single failure would mean that a skip
    // had read its stream.
    EXPECT_EQ(r.decodeFailures, 0);
    EXPECT_EQ(r.frames.size(), 6u);
    // Skipping the 3rd frame does read it, and finds the damage.
    r = Play(VideoMovie(16, 16, 4, damagedThird), 0, DDV_PIXEL_RGB555, [](int i) { return i == 2; });
    // A skip inside a group has to take in the frame's levels, because the next delta frame adds
    // to them.
    EXPECT_EQ(r.decodeFailures, 1);
    EXPECT_EQ(r.frames.size(), 2u); // playback ended at the damage
    // Without delta coding nothing is ever decoded for a skip.
    r = Play(VideoMovie(16, 16, 1, parts), 0, DDV_PIXEL_RGB555,
             [](int i) { return i == 2 || i == 3 || i == 7; });
    EXPECT_EQ(r.decodeFailures, 0);
    EXPECT_EQ(r.frames.size(), 5u);
}

TEST_F(DdvVideo, DamagedStreamsEndPlaybackCleanly) {
    const int dc[6] = {0, 0, 0, 0, 0, 0};
    // Builds a frame whose first block has a DC of 0 and then whatever body puts in. The rest is
    // well formed, so only the inserted bits can make it fail.
    auto withTokens = [&](const std::function<void(DdvWordPacker&)>& body) {
        DdvWordPacker w;
        w.Dc(0, false);
        body(w);
        for (int b = 1; b < 6; ++b) {
            w.EndOfBlock();
            w.Dc(dc[b], false);
        }
        w.EndOfBlock();
        w.EndOfFrame();
        return w.Part(1);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> part;
        DWORD capacity;
    };
    const std::vector<std::uint8_t> whole = FlatFrame(dc);
    // The whole part is 14 bytes: the scale and 89 bits padded to 96. Half of it leaves 40 bits of
    // stream, which end within the fourth block.
    const std::vector<std::uint8_t> cut(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    // In the first case a run of 63 leads from position 0 to 64, one past the last. A flat frame
    // has six DCs and six block ends, more than the 11 tokens allowed in the fourth case.
    const Case cases[] = {
        {"run past the block end",
         withTokens([](DdvWordPacker& w) { w.Put(0b000001, 6), w.Put(DdvMakeToken(63, 1), 16); }), 300},
        {"invalid code", withTokens([](DdvWordPacker& w) { w.Put(0, 16); }), 300},
        {"stream cut short", cut, 300},
        {"more tokens than the header allows", FlatFrame(dc), 11},
        {"only the scale", {1, 0}, 300},
        {"nothing at all", {}, 300},
    };
    for (const Case& c : cases) {
        const PlayResult r = Play(VideoMovie(16, 16, 2, {FlatFrame(dc), c.part, FlatFrame(dc)}, c.capacity));
        EXPECT_TRUE(r.ended) << c.name;
        // There is one failure and not two, because DdvReadChunk answers 0 after the damage and
        // the good third frame is never reached.
        EXPECT_EQ(r.decodeFailures, 1) << c.name;
        // Play also keeps the picture of the failed frame, which makes two. With a capacity of 11
        // the flat first frame is already too long, so playback ends there with one.
        EXPECT_EQ(r.frames.size(), c.capacity == 11 ? 1u : 2u) << c.name;
    }
}

namespace {

// meanLimit is an upper bound in 5-bit steps, withinOneLimit a lower bound on the share of channel
// values at most one step off.
struct RoundTripCase {
    int width, height, scale;
    double meanLimit;
    double withinOneLimit;
};

class DdvVideoRoundTrip : public DdvVideo, public ::testing::WithParamInterface<RoundTripCase> {};

} // namespace

TEST_P(DdvVideoRoundTrip, EncodedPicturesDecodeWithinTheQuantisationError) {
    const RoundTripCase c = GetParam();
    DdvEncoderSettings s;
    s.width = c.width;
    s.height = c.height;
    s.quantScale = c.scale;
    // Each frame is coded by itself, so the error of one picture cannot carry over into the next.
    s.keyInterval = 1;
    CDdvEncoder enc(s);
    std::vector<DdvPicture> pictures;
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(MakeDdvTestPicture(c.width, c.height, i * 5));
        enc.AddFrame(&pictures.back());
    }
    if (c.scale == 0) {
        // Makes sure that the finest scale really produces escaped tokens, so that this case
        // covers their decoding too.
        EXPECT_GT(enc.EscapedTokens(), 0);
    }
    const PlayResult r = Play(enc.Finish());
    ASSERT_EQ(r.frames.size(), pictures.size());
    EXPECT_EQ(r.decodeFailures, 0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const ErrorStats e = Compare(r.frames[i], pictures[i]);
        EXPECT_LT(e.mean, c.meanLimit) << i;
        EXPECT_GT(e.withinOne, c.withinOneLimit) << i;
    }
}

// The limits loosen as the scale grows, since coarser steps lose more. 40 by 24 is not a multiple
// of 16 either way, which adds partly used macroblocks at the right and bottom edges.
INSTANTIATE_TEST_SUITE_P(Sizes, DdvVideoRoundTrip,
                         ::testing::Values(RoundTripCase{64, 48, 0, 0.3, 0.97},
                                           RoundTripCase{64, 48, 2, 0.4, 0.95},
                                           RoundTripCase{40, 24, 1, 0.4, 0.95},
                                           RoundTripCase{16, 16, 8, 1.5, 0.6}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // Test names must be unique and made of letters and digits, for
                             // example 64x48Scale0. The scale is needed because two cases share
                             // the size 64 by 48.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "Scale" +
                                    std::to_string(info.param.scale);
                         });

TEST_F(DdvVideo, DeltaFramesAndSkipsMatchFullDecoding) {
    DdvEncoderSettings s;
    s.width = 48;
    s.height = 32;
    s.quantScale = 2;
    // Groups start at frames 0, 4 and 8. Frame 6 is forced to be a key frame in the middle of a
    // group.
    s.keyInterval = 4;
    CDdvEncoder enc(s);
    std::vector<DdvPicture> pictures;
    for (int i = 0; i < 12; ++i) {
        EDdvFrameCoding coding = EDdvFrameCoding::Auto;
        if (i == 5)
            coding = EDdvFrameCoding::Unchanged;
        if (i == 6)
            coding = EDdvFrameCoding::Key;
        // Frame 5 repeats the picture of frame 4, so coding it as unchanged is true to its content
        // and the two decoded pictures can be compared exactly.
        DdvPicture picture = i == 5 ? pictures.back() : MakeDdvTestPicture(s.width, s.height, i);
        pictures.push_back(std::move(picture));
        enc.AddFrame(&pictures.back(), coding, i == 8 ? 4 : -1);
    }
    // Without any delta blocks the comparisons below would pass and prove nothing about
    // accumulated levels.
    EXPECT_GT(enc.DeltaBlocks(), 0);
    const std::vector<std::uint8_t> movie = enc.Finish();

    const PlayResult all = Play(movie);
    ASSERT_EQ(all.frames.size(), 12u);
    EXPECT_EQ(all.decodeFailures, 0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const ErrorStats e = Compare(all.frames[i], pictures[i]);
        EXPECT_LT(e.mean, 0.9) << i;
    }
    EXPECT_EQ(all.frames[5], all.frames[4]);

    // Skip frames 1, 2 (inside a group), 7 (the end of one) and 9: the frames
    // after them decode exactly as in the full run.
    const PlayResult skipped =
        Play(movie, 0, DDV_PIXEL_RGB555, [](int i) { return i == 1 || i == 2 || i == 7 || i == 9; });
    ASSERT_EQ(skipped.frames.size(), 8u);
    EXPECT_EQ(skipped.decodeFailures, 0);
    // Frame numbers of the pictures that are left, in order. Frame 3 builds on the skipped 1 and
    // 2, and frame 10 on the skipped 9, so these two show that a skip keeps the store up to date.
    const int shown[] = {0, 3, 4, 5, 6, 8, 10, 11};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(skipped.frames[k], all.frames[shown[k]]) << shown[k];
}

TEST_F(DdvVideo, OutputModesAndPixelFormats) {
    DdvEncoderSettings s;
    s.width = 32;
    s.height = 32;
    s.quantScale = 1;
    CDdvEncoder enc(s);
    const DdvPicture picture = MakeDdvTestPicture(32, 32, 3);
    enc.AddFrame(&picture);
    const std::vector<std::uint8_t> movie = enc.Finish();
    const Pixels plain = Play(movie).frames.at(0);
    // Uses the width of the result itself, so the same lookup works for plain and doubled
    // pictures.
    auto at = [](const PlayResult& r, int x, int y) {
        return r.frames.at(0)[static_cast<std::size_t>(y) * r.width + x];
    };

    const PlayResult wide = Play(movie, DDV_OUT_DOUBLE_WIDTH);
    const PlayResult dbl = Play(movie, DDV_OUT_DOUBLE);
    const PlayResult dither = Play(movie, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE);
    const PlayResult tables = Play(movie, DDV_OUT_DITHER_TABLES);
    ASSERT_EQ(wide.width, 64);
    ASSERT_EQ(wide.height, 32);
    ASSERT_EQ(dither.height, 64);
    // At the movie's own size the dither tables must not change any pixel.
    EXPECT_EQ(tables.frames.at(0), plain);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint16_t p = plain[y * 32 + x];
            ASSERT_EQ(at(wide, 2 * x, y), p);
            ASSERT_EQ(at(wide, 2 * x + 1, y), p);
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    ASSERT_EQ(at(dbl, 2 * x + i, 2 * y + j), p);
            // The top-left pixel of a dithered quad is the plain value; the
            // other three are it or one step brighter per channel.
            ASSERT_EQ(at(dither, 2 * x, 2 * y), p);
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const std::uint16_t q = at(dither, 2 * x + i, 2 * y + j);
                    for (int shift : {0, 5, 10}) {
                        const int a = (p >> shift) & 31, b = (q >> shift) & 31;
                        // A channel already at 31 can only stay there, so brightening must not
                        // carry into the channel above.
                        ASSERT_TRUE(b == a || b == a + 1) << x << "," << y;
                    }
                }
            }
        }
    }

    // The other pixel formats hold the same channels at other places.
    const Pixels f565 = Play(movie, 0, DDV_PIXEL_RGB565).frames.at(0);
    const Pixels b555 = Play(movie, 0, DDV_PIXEL_BGR555).frames.at(0);
    const Pixels b565 = Play(movie, 0, DDV_PIXEL_BGR565).frames.at(0);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int r = (plain[i] >> 10) & 31, g = (plain[i] >> 5) & 31, b = plain[i] & 31;
        // Green has six bits here but only five of information, so it moves up by one and its
        // lowest bit stays 0: white, 0x7FFF in RGB555, becomes 0xFFDF.
        ASSERT_EQ(f565[i], (r << 11) | (g << 6) | b);
        ASSERT_EQ(b555[i], (b << 10) | (g << 5) | r);
        ASSERT_EQ(b565[i], (b << 11) | (g << 6) | r);
    }
}

TEST_F(DdvVideo, PictureEdgesAreClippedToTheMovieSize) {
    // 20 by 20 pixels in two by two macroblocks: the decoder writes only the
    // movie's own pixels, so a buffer of exactly that size is enough (the
    // sanitizer would catch a write past it).
    DdvEncoderSettings s;
    // 20 is 16 + 4, so the second macroblock column and row have only four pixels inside the
    // picture.
    s.width = 20;
    s.height = 20;
    CDdvEncoder enc(s);
    const DdvPicture picture = MakeDdvTestPicture(20, 20, 0);
    enc.AddFrame(&picture);
    for (DWORD flags :
         {0u, unsigned(DDV_OUT_DOUBLE), unsigned(DDV_OUT_DOUBLE_DITHER), unsigned(DDV_OUT_DOUBLE_WIDTH)}) {
        // Finish is called anew for each playback, so it has to return the complete movie every
        // time.
        const PlayResult r = Play(enc.Finish(), flags);
        ASSERT_EQ(r.frames.size(), 1u);
        for (std::uint16_t px : r.frames[0])
            ASSERT_NE(px, kFill);
    }
    // The 2 by 2 dither mode alone steps like the doubled mode instead of
    // overlapping its macroblocks.
    const PlayResult alone = Play(enc.Finish(), DDV_OUT_DOUBLE_DITHER);
    const PlayResult both = Play(enc.Finish(), DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE);
    EXPECT_EQ(alone.frames.at(0), both.frames.at(0));

    // A pitch shorter than one output row draws nothing.
    for (DWORD flags : {0u, unsigned(DDV_OUT_DOUBLE), unsigned(DDV_OUT_DOUBLE_WIDTH)}) {
        // The pitch is one pixel short: 38 bytes for a 40-byte row, or 78 for 80 when the width is
        // doubled. Play counts the refused frame as a failure but still keeps the untouched
        // picture, so it can be checked.
        const PlayResult r = Play(enc.Finish(), flags, DDV_PIXEL_RGB555, nullptr, 2);
        EXPECT_EQ(r.decodeFailures, 1) << flags;
        for (std::uint16_t px : r.frames.at(0))
            ASSERT_EQ(px, kFill);
    }
}
