// tagSpriteSheet: how the toolkit's controls address the frames of one image,
// a grid of equally sized frames in columns and rows. The frame in column c
// and row r is the rectangle whose top-left corner is (c x frame width,
// r x frame height), frame width by frame height in size. The controls that
// draw from a sheet do not own it.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

class CImage;

// The colour key that stands for "no transparent colour".
constexpr DWORD SHEET_NO_KEY = 0xFFFFFFFF;

struct tagSpriteSheet {
    CImage* image; // the whole sheet; may be null
    std::uint16_t frameWidth;
    std::uint16_t frameHeight;
    std::uint16_t columns;
    std::uint16_t rows;
    DWORD colourKey; // SHEET_NO_KEY: none
};

// Loads the image by relative path through the image cache and fills the
// record (allocated from the process-wide pool when null). With setKey the key
// becomes the image's transparent colour (image parameter 2) and is stored;
// otherwise the record takes the image's own transparent colour. An image
// that the cache cannot resolve leaves the image null and the key "none".
// Returns the record; null only when a record could not be allocated.
tagSpriteSheet* CreateSpriteSheet(tagSpriteSheet* sheet, const char* path, int frameWidth, int frameHeight,
                                  int columns, int rows, DWORD colourKey, bool setKey);
// The same with an image the caller already holds.
tagSpriteSheet* InitSpriteSheet(tagSpriteSheet* sheet, CImage* image, int frameWidth, int frameHeight,
                                int columns, int rows, DWORD colourKey, bool setKey);
// Nothing for a null record. With destroyImage the image is deleted and the
// field cleared; then the record goes back to the pool. Only records that
// CreateSpriteSheet or InitSpriteSheet allocated may be freed here.
void FreeSpriteSheet(tagSpriteSheet* sheet, bool destroyImage);
