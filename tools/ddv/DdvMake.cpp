// DdvMake: writes a generated .ddv movie (a moving disc over a gradient with a
// tone) for content and manual checks.
//   DdvMake <output.ddv> [width height frames [keyInterval [quantScale]]]
#include "tools/common/ToolInput.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <exception>

namespace {

const char kUsage[] = "usage: DdvMake <output.ddv> [width height frames [keyInterval [quantScale]]]\n";

// Failures reported here exit with 1, whereas a wrong argument count prints the usage and exits
// with 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "DdvMake: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", kUsage);
        return 0;
    }
    // The size and the frame count come together or not at all.
    if (argc != 2 && (argc < 5 || argc > 7)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::int64_t width = 320, height = 240, frames = 45, keyInterval = 8, quantScale = 2;
    std::string error;
    // The count check leaves argc at 2 or at 5 to 7, so argc > 2 already means that argv[2] to
    // argv[4] exist. The chain stops at the first value refused, and values left out keep their
    // defaults.
    if ((argc > 2 && (!tool::ParseInteger(argv[2], "the width", 1, 4096, &width, &error) ||
                      !tool::ParseInteger(argv[3], "the height", 1, 4096, &height, &error) ||
                      !tool::ParseInteger(argv[4], "the number of frames", 1, 100000, &frames, &error))) ||
        (argc > 5 &&
         !tool::ParseInteger(argv[5], "the key frame interval", 0, 100000, &keyInterval, &error)) ||
        (argc > 6 && !tool::ParseInteger(argv[6], "the quantiser scale", 0, 65535, &quantScale, &error)))
        return Fail(error);
    DdvEncoderSettings s;
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    s.keyInterval = static_cast<DWORD>(keyInterval);
    s.quantScale = static_cast<int>(quantScale);
    s.frameRate = 15;
    s.hasAudio = true;
    s.channels = 2;
    s.bitsPerSample = 16;
    s.sampleRate = 22050;
    s.preloadCount = 4;
    try {
        CDdvEncoder encoder(s);
        // The encoder has to exist first, because it settles the samples per part. With
        // samplesPerPart left at 0 that is 22050 / 15 = 1470, so the default 45 frames get 66150
        // sample frames, exactly 3 seconds.
        const auto sound = MakeDdvTestSound(s.sampleRate, s.channels, s.bitsPerSample,
                                            static_cast<std::size_t>(frames) * encoder.SamplesPerPart());
        // size() counts the values of both channels, but AddSamples wants sample frames: 132300 /
        // 2 = 66150.
        encoder.AddSamples(sound.data(), sound.size() / s.channels);
        for (int i = 0; i < frames; ++i) {
            const DdvPicture picture = MakeDdvTestPicture(s.width, s.height, i);
            encoder.AddFrame(&picture);
        }
        // The output is written only once the whole movie is coded, so an exception from the
        // encoder leaves an existing file at that path untouched.
        const auto bytes = encoder.Finish();
        if (!tool::WriteFile(argv[1], tool::Bytes(bytes.begin(), bytes.end()), &error))
            return Fail(error);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
