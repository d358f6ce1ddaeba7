// DdvMake: writes a generated .ddv movie (a moving disc over a gradient with a
// tone) for content and manual checks.
//   DdvMake <output.ddv> [width height frames [keyInterval [quantScale]]]
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: DdvMake <output.ddv> [width height frames [keyInterval [quantScale]]]\n");
        return 2;
    }
    DdvEncoderSettings s;
    s.width = argc > 3 ? std::atoi(argv[2]) : 320;
    s.height = argc > 3 ? std::atoi(argv[3]) : 240;
    const int frames = argc > 4 ? std::atoi(argv[4]) : 45;
    s.keyInterval = argc > 5 ? static_cast<DWORD>(std::atoi(argv[5])) : 8;
    s.quantScale = argc > 6 ? std::atoi(argv[6]) : 2;
    s.frameRate = 15;
    s.hasAudio = true;
    s.channels = 2;
    s.bitsPerSample = 16;
    s.sampleRate = 22050;
    s.preloadCount = 4;
    try {
        CDdvEncoder encoder(s);
        const auto sound = MakeDdvTestSound(s.sampleRate, s.channels, s.bitsPerSample,
                                            static_cast<std::size_t>(frames) * encoder.SamplesPerPart());
        encoder.AddSamples(sound.data(), sound.size() / s.channels);
        for (int i = 0; i < frames; ++i) {
            const DdvPicture picture = MakeDdvTestPicture(s.width, s.height, i);
            encoder.AddFrame(&picture);
        }
        const auto bytes = encoder.Finish();
        std::FILE* f = std::fopen(argv[1], "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "DdvMake: cannot write %s\n", argv[1]);
            if (f)
                std::fclose(f);
            return 1;
        }
        std::fclose(f);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "DdvMake: %s\n", e.what());
        return 1;
    }
    return 0;
}
