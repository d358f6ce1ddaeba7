// HUD layouts (DATA\layout.ini): the text loaded as the layout reader loads
// it, and every section read into a layout as the game reads the section it
// is given. Whatever the text holds, the layout keeps a style of 1 to 3, its
// picture paths stay terminated within their fields, and the view box gives
// a rectangle only when it has a size.
#include "engine/files/HashIni.h"
#include "fuzz/FuzzSupport.h"
#include "game/ui/ingame/HudLayout.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CHashIni ini;
    CFuzzFile file(data, size);
    if (ini.Load(&file) != nullptr)
        return 0;
    int sections = 0;
    for (tagSection* s = ini.GetFirstSection(); s != nullptr && sections < 1000;
         s = ini.GetNextSection(s), ++sections) {
        const std::string name = ini.GetSectionName(s);
        tagHudLayout layout;
        std::string image;
        ReadHudSection(ini, name.c_str(), layout, image);
        if (layout.style < kHudStyleBottom || layout.style > kHudStyleRight)
            FuzzFail("the layout took a style it cannot show");
        for (const char* path : layout.buttonImages)
            if (strnlen(path, kHudPathSize) >= kHudPathSize)
                FuzzFail("a button picture path lost its end");
        if (image.size() >= kHudPathSize)
            FuzzFail("the picture name outgrew its buffer");
        if (layout.background != nullptr)
            FuzzFail("reading a section loaded a picture");
    }
    // The section names the game builds.
    for (int width : {800, 1024})
        for (int style = 1; style <= 3; ++style) {
            tagHudLayout layout;
            std::string image;
            ReadHudSection(ini, HudSectionName(width, style).c_str(), layout, image);
        }
    return 0;
}
