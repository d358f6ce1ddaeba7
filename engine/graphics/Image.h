// CImage: what the game and the editors draw, a picture cut into frames and
// drawn at a point of a drawing context in one of several draw modes.
// CDefImage binds an image to its draw definition and holds the per-image
// state (frame, draw mode, colour map); the pixel data itself is shared
// through the image cache. Every image class answers the class id "CImage".
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <cstdint>

class CDC;
class CPalette;
struct tagDrawDef;

// Draw modes.
enum : BYTE {
    IMAGE_MODE_NORMAL = 0,   // player colour map `index`
    IMAGE_MODE_BLEND = 1,    // blend map A of the level (level 50: translucent)
    IMAGE_MODE_LIGHTEN = 2,  // blend map C
    IMAGE_MODE_BRIGHTEN = 3, // blend map B
    IMAGE_MODE_SHADOW = 4,   // level 50: shadow; else translucent
    IMAGE_MODE_RECOLOR = 6,  // colour ramp number `level`
    IMAGE_MODE_HIDDEN = 8,   // nothing is drawn
    IMAGE_MODE_LIGHT = 9,    // light levels through the light curve
    IMAGE_MODE_OVERLAY = 10, // overlay cells
};

// Parameter ids of SetParam and GetParam.
enum : int {
    IMAGE_PARAM_SIZE = 1,
    IMAGE_PARAM_KEY = 2,
    IMAGE_PARAM_INDEX = 3,
    IMAGE_PARAM_PALETTE = 4,
    IMAGE_PARAM_KIND = 5,
    IMAGE_PARAM_BITS = 6,
    IMAGE_PARAM_BITMAP = 777,
};

class CImage : public CObject {
public:
    CImage() = default;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    ~CImage() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    virtual void Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual TError SetSize(int width, int height);
    virtual TError SetFrame(int column, int row);
    virtual TError SetFrameColumn(int column);
    virtual TError SetFrameRow(int row);
    virtual int GetFrameColumn() const;
    virtual int GetFrameRow() const;
    virtual TError Reserved12();
    virtual int GetColumns() const;
    virtual int GetRows() const;
    virtual TError SetParam(int id, std::intptr_t value);
    virtual std::intptr_t GetParam(int id) const;
    virtual std::intptr_t Reserved17() const;
    virtual TError Create(int width, int height, int kind);
    virtual TError Load(tagDrawDef* def);
    virtual std::int32_t GetPixel(int x, int y) const;
    virtual CPalette* GetBitmapPalette() const;
    virtual void SetGrid(int columns, int rows);
    virtual void SetDrawMode(int mode, int level, int index);
    // Applies the stored draw mode again.
    virtual void RefreshDrawMode();
    virtual std::intptr_t Reserved25() const;
    // A bitmap image takes a row-converter table, a run-length image a blitter table.
    virtual void SetTable(const void* table);
};

class CDefImage : public CImage {
public:
    CDefImage() = default;
    // Lowers the definition's use count when it is above 0.
    ~CDefImage() override;

    // Column modulo the definition's columns, row modulo its rows. Returns 0.
    TError SetFrame(int column, int row) override;
    int GetFrameColumn() const override { return m_nColumn; }
    int GetFrameRow() const override { return m_nRow; }
    TError Create(int width, int height, int kind) override;
    TError Load(tagDrawDef* def) override;
    std::int32_t GetPixel(int x, int y) const override;
    void RefreshDrawMode() override;

    tagDrawDef* GetDrawDef() const { return m_pDrawDef; }
    // Binds the image to a definition without touching its use count.
    void SetDrawDef(tagDrawDef* def) { m_pDrawDef = def; }
    int GetDrawMode() const { return m_nMode; }
    int GetModeLevel() const { return m_nModeLevel; }
    int GetModeIndex() const { return m_nModeIndex; }
    const void* GetColorMap() const { return m_pColorMap; }

protected:
    std::int16_t m_nColumn = 0;
    std::int16_t m_nRow = 0;
    tagDrawDef* m_pDrawDef = nullptr;
    BYTE m_nMode = 0;
    const void* m_pColorMap = nullptr;
    std::int32_t m_nModeLevel = 0;
    std::int32_t m_nModeIndex = 0;
};
