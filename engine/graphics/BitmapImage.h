// CBitmapImage: an image whose pixels come from a .bmp file into a CBitmap,
// shared through the image cache, drawn frame by frame through a pixel-row
// converter chosen by the draw mode.
#pragma once

#include "engine/graphics/Image.h"
#include "engine/graphics/RowConverters.h"

#include <memory>

class CBitmap;
class CCachedBitmap;
struct tagDrawDef;

class CBitmapImage : public CDefImage {
public:
    CBitmapImage();
    // Lets go of the cached pixels.
    ~CBitmapImage() override;

    void Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY) override;
    int GetWidth() const override;
    int GetHeight() const override;
    int GetColumns() const override { return m_nColumns; }
    int GetRows() const override { return m_nRows; }
    TError SetParam(int id, std::intptr_t value) override;
    std::intptr_t GetParam(int id) const override;
    // A blank image: a new "NewBitmap" definition of the whole size, the
    // bitmap filled with the byte 0xF0.
    TError Create(int width, int height, int kind) override;
    TError Load(tagDrawDef* def) override;
    // The pixel of the whole bitmap.
    std::int32_t GetPixel(int x, int y) const override;
    CPalette* GetBitmapPalette() const override;
    void SetGrid(int columns, int rows) override;
    void SetDrawMode(int mode, int level, int index) override;
    // `table` is a row-converter table (null: the standard one).
    void SetTable(const void* table) override;

    CBitmap* GetBitmap() const;
    TRowConverter GetConverter() const { return m_pConverter; }

private:
    // Lets go of the cached entry and any definition this image made itself.
    void ReleaseBitmap();

    WORD m_nColumns = 1;
    WORD m_nRows = 1;
    CCachedBitmap* m_pCached = nullptr;
    const TRowConverter* m_pTable = nullptr; // the converter table in use
    TRowConverter m_pConverter = nullptr;
    std::unique_ptr<tagDrawDef> m_pOwnDef; // a blank image's definition when no table takes it
};
