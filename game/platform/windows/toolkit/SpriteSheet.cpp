/*
 * Makes and frees the records through which controls address the frames of an image.
 * CreateSpriteSheet fetches the image and passes it to InitSpriteSheet, which fills the record and
 * settles its colour key. A record is still returned when there is no image, so whoever draws from
 * it must test the image field first.
 */
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/ExportedQuorImages.h"

tagSpriteSheet* InitSpriteSheet(tagSpriteSheet* sheet, CImage* image, int frameWidth, int frameHeight,
                                int columns, int rows, DWORD colourKey, bool setKey) {
    if (!sheet) {
        sheet = static_cast<tagSpriteSheet*>(GetPtrPool().Alloc(sizeof(tagSpriteSheet)));
        if (!sheet)
            return nullptr;
    }
    sheet->image = image;
    sheet->frameWidth = std::uint16_t(frameWidth);
    sheet->frameHeight = std::uint16_t(frameHeight);
    sheet->columns = std::uint16_t(columns);
    sheet->rows = std::uint16_t(rows);
    if (!image) {
        sheet->colourKey = setKey ? colourKey : SHEET_NO_KEY;
    } else if (setKey) {
        QuorSetParam(image, IMAGE_PARAM_KEY, std::intptr_t(colourKey));
        sheet->colourKey = colourKey;
    } else {
        // The colourKey argument has no effect here: the image's own key is what the record gets.
        sheet->colourKey = DWORD(QuorGetParam(image, IMAGE_PARAM_KEY));
    }
    return sheet;
}

tagSpriteSheet* CreateSpriteSheet(tagSpriteSheet* sheet, const char* path, int frameWidth, int frameHeight,
                                  int columns, int rows, DWORD colourKey, bool setKey) {
    CImage* image = path ? GetImage(path, nullptr) : nullptr;
    tagSpriteSheet* result =
        InitSpriteSheet(sheet, image, frameWidth, frameHeight, columns, rows, colourKey, setKey);
    // No record took the image, so nobody else would hold it.
    if (!result)
        delete image;
    return result;
}

void FreeSpriteSheet(tagSpriteSheet* sheet, bool destroyImage) {
    if (!sheet)
        return;
    if (destroyImage) {
        // The image goes first, while the record that points to it still exists.
        delete sheet->image;
        sheet->image = nullptr;
    }
    FreeMemory(sheet);
}
