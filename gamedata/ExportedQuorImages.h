// The flat functions on engine images (CImage) that the editors call: loading
// through the image cache, frames, draw modes and parameters, drawing into a
// context or a bitmap, and the terrain blits. A null image is ignored.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

class CImage;
struct TImg;
struct tagDrawDef;

// The image of a draw definition (null only for a null definition).
QUOR_API CImage* QuorLoadImage(tagDrawDef* def);
// The image of the definition named `defName`, or (without a name) of the
// image file, adding a definition for the file when there is none.
QUOR_API CImage* QuorLoadImage(const char* fileName, const char* defName);
QUOR_API void QuorDestroyImage(CImage*& image);
// Draws the current frame at (x, y) into a drawing context or a bitmap
// (`target` is either handle), limited to width x height, from (sx, sy)
// inside the frame.
QUOR_API void QuorDrawImage(void* target, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height, std::int16_t sx, std::int16_t sy);
QUOR_API void QuorDrawImage(TImg* target, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height, std::int16_t sx, std::int16_t sy);
// The same into a bitmap, through a temporary context.
QUOR_API void QuorCopyImageToBmp(void* bitmap, CImage* image, std::int16_t x, std::int16_t y,
                                 std::int16_t width, std::int16_t height, std::int16_t sx, std::int16_t sy);
// -1 outside the frame.
QUOR_API std::int32_t QuorGetPixel(CImage* image, std::int16_t x, std::int16_t y);
QUOR_API std::int16_t QuorGetWidth(CImage* image);
QUOR_API std::int16_t QuorGetHeight(CImage* image);
QUOR_API TError QuorSetSize(CImage* image, std::int16_t width, std::int16_t height);
QUOR_API tagDrawDef* QuorGetDrawDef(CImage* image);
QUOR_API const void* QuorGetColorMap(CImage* image);
QUOR_API TError QuorSetParam(CImage* image, int id, std::intptr_t value);
QUOR_API std::intptr_t QuorGetParam(CImage* image, int id);
QUOR_API void QuorSetDrawMode(CImage* image, int mode, int level, int index);
QUOR_API TError QuorSetFrame(CImage* image, std::int16_t column, std::int16_t row);
QUOR_API TError QuorSetFrameX(CImage* image, std::int16_t column);
QUOR_API TError QuorSetFrameY(CImage* image, std::int16_t row);
QUOR_API std::int16_t QuorGetFrameX(CImage* image);
QUOR_API std::int16_t QuorGetFrameY(CImage* image);
QUOR_API void QuorSetFrameCount(CImage* image, std::int16_t columns, std::int16_t rows);
QUOR_API std::int16_t QuorGetFrameCountX(CImage* image);
QUOR_API std::int16_t QuorGetFrameCountY(CImage* image);

// Halves the brightness of a box of a bitmap, a drawing context's bitmap or an
// image record: negative x or y become 0, the box is cut to the bitmap, and
// nothing is drawn when it is empty or starts outside.
QUOR_API void QuorFillTransl50(void* target, std::int16_t x, std::int16_t y, std::int16_t width,
                               std::int16_t height);
QUOR_API void QuorFillTransl50(TImg* target, std::int16_t x, std::int16_t y, std::int16_t width,
                               std::int16_t height);

// Terrain blits on 16-bit bitmaps: the sheet's pixel, or where it equals a
// key the texture's pixel at the same offset.
QUOR_API void QuorDrawEdge_cpp(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx,
                               std::int16_t sy, std::int16_t width, std::int16_t height, void* texture1,
                               std::int16_t x1, std::int16_t y1, void* texture2, std::int16_t x2,
                               std::int16_t y2, DWORD key1, DWORD key2);
QUOR_API void QuorDrawEdge(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx,
                           std::int16_t sy, std::int16_t width, std::int16_t height, void* texture1,
                           std::int16_t x1, std::int16_t y1, void* texture2, std::int16_t x2, std::int16_t y2,
                           DWORD key1, DWORD key2);
// The cliff blit's key is a 5-5-5 colour, as the sheets are stored; on a
// sheet that loading moved to 5-6-5 the key's green is moved alike.
QUOR_API void QuorDrawCliff(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx,
                            std::int16_t sy, std::int16_t width, std::int16_t height, void* texture,
                            std::int16_t tx, std::int16_t ty, DWORD key);

// Start and stop of the graphics tables and of the image cache.
QUOR_API TError QuorInitGraphics();
QUOR_API void QuorDoneGraphics();
QUOR_API TError QuorInitImages();
QUOR_API void QuorDoneImages();
