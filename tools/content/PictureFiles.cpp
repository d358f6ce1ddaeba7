// IMAGES\palette.bmp, the sprite sheets of every class, their draw
// definitions in DATA\images.ini and the icons of DATA\icons.ini.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/Painters.h"

namespace {

std::string DrawDefText(const TContentPicture& p) {
    const std::string ext = p.rle ? ".rle" : ".bmp";
    std::string text = "[" + p.name + "]\nimage = " + p.file + ext +
                       "\ncols = " + std::to_string(p.sheet.columns) +
                       "\nrows = " + std::to_string(p.sheet.rows) + "\n";
    text += "object = " + std::to_string(p.objX) + ", " + std::to_string(p.objY) + ", " +
            std::to_string(p.objW) + ", " + std::to_string(p.objH) + "\n";
    text += "hotspot = " + std::to_string(p.hotX) + ", " + std::to_string(p.hotY) + "\n";
    if (p.animTime > 0)
        text += "anim_time = " + std::to_string(p.animTime) + "\nmove_len = 32\n";
    return text;
}

void WritePicture(CContentTree& tree, const TContentPicture& p, std::string& images) {
    const std::vector<std::uint8_t> bytes = p.rle ? SheetRle(p.sheet) : Bmp8(SheetCanvas(p.sheet));
    if (bytes.empty()) {
        tree.Fail("picture " + p.name + " could not be encoded");
        return;
    }
    tree.WriteBytes("IMAGES\\" + p.file + (p.rle ? ".rle" : ".bmp"), bytes);
    images += DrawDefText(p);
}

} // namespace

void WritePictures(CContentTree& tree) {
    // The master palette: a small 8-bit picture showing all 256 colours.
    CCanvas swatch(16, 16);
    for (int i = 0; i < 256; ++i)
        swatch.Set(i % 16, i / 16, i);
    tree.WriteBytes("IMAGES\\palette.bmp", Bmp8(swatch));

    std::string images;
    std::string icons;
    int iconIndex = 0;
    for (const TContentClass& c : ContentClasses()) {
        if (HasRacePictures(c.kind)) {
            for (int race = 0; race < 3; ++race)
                for (const TContentPicture& p : MakeClassPictures(c, race))
                    WritePicture(tree, p, images);
        } else {
            for (const TContentPicture& p : MakeClassPictures(c, -1))
                WritePicture(tree, p, images);
        }
        const std::string name = ContentClassName(c.id);
        const std::string iconFile = "IMAGES\\icons\\" + name + ".bmp";
        tree.WriteBytes(iconFile, Bmp8(PaintIcon(c)));
        icons += "[" + name + "]\nimage = " + iconFile + "\nindex = " + std::to_string(iconIndex++) + "\n";
    }
    // The icons of the information panel's value lines: a framed square of
    // its own colour each.
    const struct {
        const char* name;
        int ramp;
    } panelIcons[] = {{"resistanceicon", RAMP_GREY}, {"defenceicon", RAMP_BLUE},
                      {"attackicon_hand", RAMP_RED}, {"attackicon_bow", RAMP_BROWN},
                      {"powericon", RAMP_SAND},      {"mannaicon", RAMP_BLUE},
                      {"levelicon", RAMP_GREEN},     {"buildicon", RAMP_BROWN},
                      {"holdicon", RAMP_SKIN},       {"debit", RAMP_SAND}};
    for (const auto& icon : panelIcons) {
        CCanvas canvas(16, 16);
        canvas.FillRect(0, 0, 15, 15, Shade(RAMP_GREY, 2));
        canvas.ShadedRect(2, 2, 13, 13, icon.ramp, 6);
        const std::string iconFile = std::string("IMAGES\\icons\\") + icon.name + ".bmp";
        tree.WriteBytes(iconFile, Bmp8(canvas));
        icons += std::string("[") + icon.name + "]\nimage = " + iconFile +
                 "\nindex = " + std::to_string(iconIndex++) + "\n";
    }
    for (const TContentPicture& p : MakeNamedPictures())
        WritePicture(tree, p, images);
    tree.WriteText("DATA\\images.ini", images);
    tree.WriteText("DATA\\icons.ini", icons);
}
