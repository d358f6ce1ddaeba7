// IMAGES\palette.bmp, the sprite sheets of every class, their draw
// definitions in DATA\images.ini and the icons of DATA\icons.ini.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/InterfacePictures.h"
#include "tools/content/Painters.h"

namespace {

// Builds one section of images.ini, headed by the definition's name. The extension is chosen from
// rle just as WritePicture chooses it, so the two must change together or the definition names a
// file that was not written. The path stays relative to IMAGES\, while the icon entries further
// down spell that folder out.
std::string DrawDefText(const TContentPicture& p) {
    const std::string ext = p.rle ? ".rle" : ".bmp";
    std::string text = "[" + p.name + "]\nimage = " + p.file + ext +
                       "\ncols = " + std::to_string(p.sheet.columns) +
                       "\nrows = " + std::to_string(p.sheet.rows) + "\n";
    text += "object = " + std::to_string(p.objX) + ", " + std::to_string(p.objY) + ", " +
            std::to_string(p.objW) + ", " + std::to_string(p.objH) + "\n";
    text += "hotspot = " + std::to_string(p.hotX) + ", " + std::to_string(p.hotY) + "\n";
    // A definition with animTime 0 gets neither anim_time nor move_len; the two keys appear
    // together or not at all.
    if (p.animTime > 0)
        text += "anim_time = " + std::to_string(p.animTime) + "\nmove_len = 32\n";
    return text;
}

// A sheet as 16-bit pixels, the see-through ones pure green.
std::vector<std::uint8_t> DeepBmp(const TSpriteSheet& sheet) {
    const CCanvas canvas = SheetCanvas(sheet);
    std::vector<std::uint16_t> pixels;
    pixels.reserve(canvas.Pixels().size());
    for (std::int32_t index : canvas.Pixels()) {
        const TContentRGB c = PixelRGB(index, 0, TContentRGB{0, 255, 0});
        // Each channel loses its low three bits and is packed as red, green, blue from the top.
        // The see-through colour 0, 255, 0 becomes 31 << 5, which is 0x03E0.
        pixels.push_back(static_cast<std::uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
    }
    return Bmp16(canvas.Width(), canvas.Height(), pixels);
}

// Encodes one picture, writes its file and appends its definition to images. The rle flag is
// tested first, so deep counts only when rle is off.
void WritePicture(CContentTree& tree, const TContentPicture& p, std::string& images) {
    const std::vector<std::uint8_t> bytes = p.rle    ? SheetRle(p.sheet)
                                            : p.deep ? DeepBmp(p.sheet)
                                                     : Bmp8(SheetCanvas(p.sheet));
    // An empty result means the encoding failed. Returning here leaves out the definition as well
    // as the file, so images.ini does not name a picture that was never written.
    if (bytes.empty()) {
        tree.Fail("picture " + p.name + " could not be encoded");
        return;
    }
    tree.WriteBytes("IMAGES\\" + p.file + (p.rle ? ".rle" : ".bmp"), bytes);
    images += DrawDefText(p);
}

} // namespace

// Pictures are written one by one, while their definitions gather in two strings that become
// images.ini and icons.ini at the very end. Anything that adds a definition therefore has to run
// before those last two writes.
void WritePictures(CContentTree& tree) {
    // The master palette: a small 8-bit picture showing all 256 colours.
    CCanvas swatch(16, 16);
    // Entry i lands in column i % 16 and row i / 16, so entry 37 is at column 5, row 2.
    for (int i = 0; i < 256; ++i)
        swatch.Set(i % 16, i / 16, i);
    tree.WriteBytes("IMAGES\\palette.bmp", Bmp8(swatch));

    std::string images;
    std::string icons;
    // Runs on through the class icons and then the named icons without a reset, so each of those
    // entries has its own index.
    int iconIndex = 0;
    int bookIndex = 0;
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
        // Taken before iconIndex is raised below, so it is the very index that class 104 receives.
        // The item_book1 entry reuses it together with the same image file.
        if (c.id == 104)
            bookIndex = iconIndex;
        const std::string iconFile = "IMAGES\\icons\\" + name + ".bmp";
        tree.WriteBytes(iconFile, Bmp8(PaintIcon(c)));
        icons += "[" + name + "]\nimage = " + iconFile + "\nindex = " + std::to_string(iconIndex++) + "\n";
    }
    // Icons the game looks up by name: attack kinds, carried resources and the
    // value lines of the information panel.
    for (const char* name : {"attackicon_hand", "attackicon_bow", "resgold",
                             "resstone",        "resfood",        "reswood",
                             "resmilk",         "resmeat",        "resistanceicon",
                             "defenceicon",     "powericon",      "mannaicon",
                             "levelicon",       "buildicon",      "holdicon",
                             "debit",           "respopulation",  "gold",
                             "stone",           "food",           "wood"}) {
        const std::string iconFile = std::string("IMAGES\\icons\\") + name + ".bmp";
        tree.WriteBytes(iconFile, Bmp8(PaintNamedIcon(name)));
        icons += std::string("[") + name + "]\nimage = " + iconFile +
                 "\nindex = " + std::to_string(iconIndex++) + "\n";
    }
    // The spell book's own icon, which the books' information and the
    // spell learning show: the magic item's picture.
    icons += "[item_book1]\nimage = IMAGES\\icons\\" + ContentClassName(104) +
             ".bmp\nindex = " + std::to_string(bookIndex) + "\n";
    for (const TContentPicture& p : MakeNamedPictures())
        WritePicture(tree, p, images);
    // The cursors' and trees' definitions come back as text and join the same file as the rest.
    images += WriteCursors(tree);
    images += TreePictureDefinitions();
    tree.WriteText("DATA\\images.ini", images);
    tree.WriteText("DATA\\icons.ini", icons);
}
