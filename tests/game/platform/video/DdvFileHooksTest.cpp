/*
 * Checks that the decoder's default file hooks reach the game's file system, by putting a
 * memory-backed open function in its place. SetUp encodes a three-frame movie with sound into
 * g_Movie and then installs OpenFromMemory. DdvOpen arrives there through the default hooks, and
 * the globals record the path and mode it asked for. TearDown restores the entry points.
 */
#include "game/platform/video/DdvDecoder.h"
#include "engine/files/MemFile.h"
#include "engine/files/Vfs.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::uint8_t> g_Movie;
std::string g_LastPath;
DWORD g_LastMode = 0;

// Stands in for the file system: one movie, served from memory.
CFile* OpenFromMemory(const char* path, DWORD mode, TError* error) {
    g_LastPath = path;
    g_LastMode = mode;
    if (g_LastPath != "MOVIES\\intro.ddv") {
        if (error)
            *error = ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    CMemFile* file = new CMemFile(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    DWORD done = 0;
    file->Write(g_Movie.data(), static_cast<DWORD>(g_Movie.size()), &done);
    // Writing leaves the position at the end, so the first read of the header would find no data
    // without this.
    file->Seek(0, FILESEEK_BEGIN);
    return file;
}

class DdvFileHooks : public ::testing::Test {
protected:
    void SetUp() override {
        DdvInitModule();
        DdvEncoderSettings s;
        s.width = 32;
        s.height = 16;
        s.hasAudio = true;
        s.bitsPerSample = 8;
        s.sampleRate = 11025;
        CDdvEncoder enc(s);
        const auto sound = MakeDdvTestSound(s.sampleRate, 1, 8, 3 * enc.SamplesPerPart());
        enc.AddSamples(sound.data(), sound.size());
        for (int i = 0; i < 3; ++i) {
            const DdvPicture p = MakeDdvTestPicture(32, 16, i);
            enc.AddFrame(&p);
        }
        g_Movie = enc.Finish();
        GetVfsEntryPoints().pfnOpen = &OpenFromMemory;
    }
    void TearDown() override {
        ResetVfsEntryPoints();
        DdvInitModule();
    }
};

} // namespace

TEST_F(DdvFileHooks, DefaultHooksReadThroughTheFileSystem) {
    const tagDdvFileHooks& hooks = DdvGetFileHooks();
    EXPECT_EQ(hooks.pfnOpen, DdvDefaultFileHooks().pfnOpen);
    int err = -1;
    CDdvDecoder* d = DdvOpen("MOVIES\\intro.ddv", nullptr, nullptr, nullptr, &err);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(g_LastMode, 193u); // read, others may read and write
    DdvSetOutputFormat(64, DDV_PIXEL_RGB555, 0);
    std::vector<std::uint16_t> picture(32 * 16);
    int frames = 0;
    // This extra read comes before the first picture; the three reads that follow in the loop each
    // go with one frame.
    DdvReadChunk(d);
    while (DdvReadChunk(d)) {
        EXPECT_NE(DdvDecodeAudio(d), nullptr);
        EXPECT_TRUE(DdvDecodeFrame(d, picture.data()));
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    DdvClose(d); // the sanitizer checks that the file object is freed

    EXPECT_EQ(DdvOpen("MOVIES\\missing.ddv", nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
    // A file cut short fails its read.
    g_Movie.resize(70);
    // The file header takes 20 bytes, the video header 24 and the audio header 20, so 70 bytes end
    // inside the second index entry.
    EXPECT_EQ(DdvOpen("MOVIES\\intro.ddv", nullptr, nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, DDV_ERR_READ);
}
