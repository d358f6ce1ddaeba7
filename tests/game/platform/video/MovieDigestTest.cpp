// Every picture of the starter movies, decoded in each output mode, against
// digests taken from the plain decoder. Any change to the decoder's speed-ups
// must leave every pixel as it was.
#include "game/platform/video/Movie.h"
#include "tests/support/StarterContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// DdvInitModule runs on both sides of each test because MovieSetFileCallbacks and MovieSetOutput
// take no movie: what they set is not tied to one movie and could reach the next test.
class MovieDigests : public ::testing::Test {
protected:
    void SetUp() override { DdvInitModule(); }
    void TearDown() override { DdvInitModule(); }
};

struct TDigestCase {
    const char* path;
    int pixelFormat;
    DWORD flags;
    int skipEvery; // 0: draw every frame; n: pass over every n-th frame
    std::uint64_t digest;
};

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a over n bytes. The running hash comes in as h, so one call continues where the last one
// ended and the order of the frames counts. The product wraps modulo 2^64, which is well defined
// for unsigned values.
std::uint64_t Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// Plays the movie through and digests the whole surface (its padding on the
// right of each row included, so that a stray write shows) after every frame.
std::uint64_t DigestMovie(const TDigestCase& c) {
    const tagDdvFileHeader* header = nullptr;
    const tagDdvVideoHeader* video = nullptr;
    const tagDdvAudioHeader* audio = nullptr;
    int error = -1;
    TMovie* movie = MovieOpen(c.path, &header, &video, &audio, &error);
    EXPECT_NE(movie, nullptr) << error;
    // ASSERT_NE needs a function that returns void, so a failed open is recorded above and ends
    // here with 0, which the caller then compares with the expected digest.
    if (!movie)
        return 0;
    // DDV_OUT_DOUBLE_WIDTH alone doubles only the columns; the other two flags double the rows as
    // well.
    const bool wide = (c.flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE_WIDTH | DDV_OUT_DOUBLE)) != 0;
    const bool tall = (c.flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE)) != 0;
    const int width = static_cast<int>(video->dwWidth) * (wide ? 2 : 1);
    const int height = static_cast<int>(video->dwHeight) * (tall ? 2 : 1);
    // Two bytes per pixel and 12 spare bytes: a width of 320 gives a pitch of 652. The fixed fill
    // below gives the spare bytes a known value, so the digest is repeatable.
    const int pitch = width * 2 + 12;
    std::vector<std::uint8_t> surface(static_cast<std::size_t>(pitch) * height, 0xA5);
    MovieSetOutput(pitch, c.pixelFormat, c.flags);
    for (DWORD i = 0; i < audio->dwPreloadCount && MovieHasAudio(movie); ++i)
        MovieGetAudio(movie);
    // Two reads come before the first picture; after that each pass of the loop reads once.
    MovieReadNext(movie);
    MovieReadNext(movie);
    std::uint64_t h = kFnvOffset;
    DWORD frames = 0;
    for (bool more = true; more;) {
        ++frames;
        // frames counts from 1, so skipEvery 3 passes over frames 3, 6, 9. A skipped frame adds
        // nothing to the hash but still takes its sound and the next read, and the pictures after
        // it must come out right all the same.
        if (c.skipEvery != 0 && frames % c.skipEvery == 0) {
            EXPECT_TRUE(MovieSkipVideo(movie)) << frames;
        } else {
            EXPECT_TRUE(MovieDecodeVideo(movie, surface.data())) << frames;
            h = Mix(h, surface.data(), surface.size());
        }
        MovieGetAudio(movie);
        more = MovieReadNext(movie) > 0;
    }
    EXPECT_EQ(frames, header->dwFrameCount);
    MovieClose(movie);
    return h;
}

} // namespace

TEST_F(MovieDigests, StarterMoviesDecodeAsBefore) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    // The callbacks must be in place before DigestMovie opens a movie.
    MovieSetFileCallbacks(DdvDefaultFileHooks());
    const TDigestCase cases[] = {
        {"MOVIES\\quor.ddv", DDV_PIXEL_RGB565, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE, 0,
         0x62867c1352c8faa7ull},
        {"MOVIES\\zyk.ddv", DDV_PIXEL_RGB565, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE, 0,
         0x3822965cc661c97ull},
        {"MOVIES\\rovo.ddv", DDV_PIXEL_RGB565, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE, 0,
         0xcd15d442c1f395f6ull},
        {"MOVIES\\quor.ddv", DDV_PIXEL_RGB555, 0, 0, 0x44b9e8183c3daf9cull},
        {"MOVIES\\zyk.ddv", DDV_PIXEL_BGR565, DDV_OUT_DOUBLE_WIDTH, 0, 0x9e8ab8257914c849ull},
        {"MOVIES\\rovo.ddv", DDV_PIXEL_BGR555, DDV_OUT_DOUBLE, 0, 0xe15de8bb7c5b0d15ull},
        {"MOVIES\\quor.ddv", DDV_PIXEL_RGB565, DDV_OUT_DITHER_TABLES, 3, 0x3f1201319d9e9145ull},
        {"MOVIES\\zyk.ddv", DDV_PIXEL_RGB555, 0, 2, 0x6c56318845fad326ull},
    };
    for (const TDigestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " format " << c.pixelFormat << " flags " << c.flags
                                        << " skip " << c.skipEvery);
        const std::uint64_t digest = DigestMovie(c);
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}
