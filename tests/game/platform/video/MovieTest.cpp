/*
 * Plays the starter movies from start to end and checks which files MovieOpen refuses. A movie is
 * opened after the file callbacks are set, given its output mode, has its preloaded sound taken
 * and is read twice; then each pass decodes a picture, takes a sound block and reads on until
 * nothing is left. The refusal test uses small files built in memory and looks at the error code,
 * the three header pointers and the streams left open. The callbacks and the output mode are set
 * without naming a movie, so the fixture runs DdvInitModule around each test.
 */
#include "game/platform/video/Movie.h"
#include "tests/game/platform/video/DdvTestFiles.h"
#include "tests/support/StarterContent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class MovieCalls : public ::testing::Test {
protected:
    void SetUp() override { DdvInitModule(); }
    void TearDown() override { DdvInitModule(); }
};

} // namespace

// The intro movies of the starter content, read through the engine's file
// layer and played with the player's calls and flags (2 by 2 with dither):
// every picture is drawn, the sound track gives one block per frame, and the
// pictures change as the movie runs.
TEST_F(MovieCalls, StarterMoviesPlayEveryFrame) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    MovieSetFileCallbacks(DdvDefaultFileHooks());
    for (const char* path : {"MOVIES\\quor.ddv", "MOVIES\\zyk.ddv", "MOVIES\\rovo.ddv"}) {
        SCOPED_TRACE(path);
        const tagDdvFileHeader* header = nullptr;
        const tagDdvVideoHeader* video = nullptr;
        const tagDdvAudioHeader* audio = nullptr;
        int error = -1;
        TMovie* movie = MovieOpen(path, &header, &video, &audio, &error);
        ASSERT_NE(movie, nullptr) << error;
        EXPECT_EQ(error, DDV_OK);
        ASSERT_GT(header->dwFrameRate, 0u);
        ASSERT_TRUE(header->dwFlags & kDdvFlagAudio);
        EXPECT_EQ(audio->dwRate, 22050u);
        const int width = static_cast<int>(video->dwWidth) * 2;
        const int height = static_cast<int>(video->dwHeight) * 2;
        // Rows lie close together here, with a pitch of width * 2 bytes, so the vector holds
        // nothing but picture and can be compared as a whole.
        std::vector<std::uint16_t> surface(static_cast<std::size_t>(width) * height);
        MovieSetOutput(width * 2, DDV_PIXEL_RGB565, DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE);

        DWORD soundBlocks = 0;
        for (DWORD i = 0; i < audio->dwPreloadCount && MovieHasAudio(movie); ++i)
            soundBlocks += MovieGetAudio(movie) != nullptr;
        EXPECT_EQ(soundBlocks, audio->dwPreloadCount);
        EXPECT_GT(MovieReadNext(movie), 0);
        EXPECT_GT(MovieReadNext(movie), 0);
        DWORD frames = 0;
        bool loud = false;
        std::set<std::vector<std::uint16_t>> pictures;
        for (bool more = true; more;) {
            ASSERT_TRUE(MovieDecodeVideo(movie, surface.data())) << frames;
            ++frames;
            // Only the first and the last picture are kept. The set drops equal ones, so the size
            // of 2 expected below means that the two differ.
            if (frames == 1 || frames == header->dwFrameCount)
                pictures.insert(surface);
            if (const void* block = MovieGetAudio(movie)) {
                ++soundBlocks;
                const auto* samples = static_cast<const std::int16_t*>(block);
                // The block size is in bytes and a sample takes two. One sample beyond 1000 either
                // way in the whole movie is enough to show that the sound is not silence.
                for (DWORD k = 0; k < MovieGetAudioSize(movie) / 2; ++k)
                    loud = loud || samples[k] > 1000 || samples[k] < -1000;
            }
            more = MovieReadNext(movie) > 0;
        }
        EXPECT_EQ(frames, header->dwFrameCount);
        // The preloaded blocks count too. With a preload of 4, the loop must therefore get 4
        // blocks fewer than it has passes.
        EXPECT_EQ(soundBlocks, header->dwFrameCount);
        EXPECT_TRUE(loud);
        EXPECT_EQ(pictures.size(), 2u);
        EXPECT_GT(std::set<std::uint16_t>(surface.begin(), surface.end()).size(), 8u);
        MovieClose(movie);
    }
}

TEST_F(MovieCalls, OpenRefusals) {
    CDdvMemoryFiles files;
    DdvFileBuilder b;
    b.frameCount = 1;
    b.index = {0};
    files.Add("good.ddv", b.Build());
    // The builder keeps its other values, so this file differs from good.ddv only in its frame
    // rate.
    b.frameRate = 0;
    files.Add("still.ddv", b.Build());

    struct Case {
        const char* path;
        bool clearCallbacks;
        int error;
    };
    const Case cases[] = {
        {"good.ddv", false, DDV_OK},
        {"still.ddv", false, DDV_ERR_NOTDDV}, // a frame rate of 0 cannot be paced
        {"missing.ddv", false, DDV_ERR_READ},
        {"good.ddv", true, DDV_ERR_READ}, // no file callbacks
    };
    // The case that clears the callbacks has to stay last, since nothing in the loop sets them
    // again.
    for (const Case& c : cases) {
        if (c.clearCallbacks)
            MovieClearFileCallbacks();
        // The pointers start as a non-null dummy that is never read through, so a null after a
        // refusal proves that MovieOpen wrote it.
        const tagDdvFileHeader* header = reinterpret_cast<const tagDdvFileHeader*>(1);
        const tagDdvVideoHeader* video = reinterpret_cast<const tagDdvVideoHeader*>(1);
        const tagDdvAudioHeader* audio = reinterpret_cast<const tagDdvAudioHeader*>(1);
        int error = -1;
        TMovie* movie = MovieOpen(c.path, &header, &video, &audio, &error);
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(movie != nullptr, c.error == DDV_OK) << c.path;
        EXPECT_EQ(header != nullptr, c.error == DDV_OK) << c.path;
        EXPECT_EQ(video != nullptr, c.error == DDV_OK) << c.path;
        EXPECT_EQ(audio != nullptr, c.error == DDV_OK) << c.path;
        // Also reached with null after a refused open. No stream may stay open in either case.
        MovieClose(movie);
        EXPECT_EQ(files.OpenStreams(), 0) << c.path;
    }
}
