// BMP files: read as a picture of the game (through the image cache) and drawn
// in every mode into bitmaps of every kind; also read by path as the tools and
// the palette loader read them, header only and whole.
#include "engine/files/BmpFile.h"
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        CFuzzFile file(data, size);
        TError err = nullptr;
        delete ReadBmp(&file, &err, TRUE);
        file.Seek(0, FILESEEK_BEGIN);
        delete ReadBmp(&file, &err, FALSE);
    }
    fuzzimage::LoadAndDraw("IMAGES\\fuzz.bmp", data, size);
    return 0;
}
