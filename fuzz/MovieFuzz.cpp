// Movies (.ddv): opened through the engine's file layer as the player opens
// them, the sound preloaded, then every chunk read and its sound and picture
// decoded, as the player does frame by frame. The output format and doubling
// follow the input's length, so that each gets its turn.
#include "fuzz/FuzzSupport.h"
#include "game/platform/video/DdvDecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DdvInitModule();
    DdvSetFileHooks(DdvDefaultFileHooks());
    FuzzServeFile("MOVIES\\fuzz.ddv", data, size);
    const tagDdvFileHeader* file = nullptr;
    const tagDdvVideoHeader* video = nullptr;
    const tagDdvAudioHeader* audio = nullptr;
    int error = 0;
    CDdvDecoder* decoder = DdvOpen("MOVIES\\fuzz.ddv", &file, &video, &audio, &error);
    if (decoder != nullptr) {
        static const DWORD kFlags[4] = {0, DDV_OUT_DOUBLE_DITHER, DDV_OUT_DOUBLE_WIDTH, DDV_OUT_DOUBLE};
        const DWORD flags = kFlags[size % 4];
        const int pixelFormat = static_cast<int>(size / 4 % 4) + DDV_PIXEL_RGB555;
        // Pictures up to a million pixels are drawn; larger ones are only
        // walked (skipped), which still decodes their streams.
        const std::uint64_t pixels = static_cast<std::uint64_t>(video->dwWidth) * video->dwHeight;
        const bool draw = pixels <= (1u << 20);
        const int scale = flags == 0 ? 1 : 2;
        const int width = draw ? static_cast<int>(video->dwWidth) * scale : 1;
        const int height =
            draw ? static_cast<int>(video->dwHeight) * (flags == DDV_OUT_DOUBLE_WIDTH ? 1 : scale) : 1;
        std::vector<std::uint16_t> picture(static_cast<std::size_t>(width) * height);
        DdvSetOutputFormat(width * 2, pixelFormat, flags);
        for (DWORD i = 0; i < audio->dwPreloadCount && DdvReadPreloadChunk(decoder); ++i) {
            DdvDecodeAudio(decoder);
        }
        DdvReadChunk(decoder);
        // Every chunk takes bytes of the file, so the chunks end within its size.
        std::size_t chunks = 0;
        while (DdvReadChunk(decoder)) {
            if (++chunks > size) {
                FuzzFail("the chunks of a movie do not end");
            }
            DdvDecodeAudio(decoder);
            DdvAudioBufferSize(decoder);
            if (draw) {
                DdvDecodeFrame(decoder, picture.data());
            } else {
                DdvSkipFrame(decoder);
            }
        }
        DdvClose(decoder);
    }
    FuzzForgetServedFiles();
    return 0;
}
