// CRleImage: an image whose pixels are run-length data from an .rle file,
// shared through the image cache and drawn by the run-length blitters. The
// draw mode picks the blitter table and the colour map; an image with a
// palette keeps a colour buffer of its palette's entries for the modes that
// recolour them.
#pragma once

#include "engine/graphics/Image.h"
#include "engine/graphics/RleData.h"

class CCacheRle;
struct tagDrawDef;

// The colour buffer: the 16-bit colours of the palette entries as the draw
// mode makes them.
struct TRleColorBuffer {
    WORD colors[256];
};

class CRleImage : public CDefImage {
public:
    CRleImage();
    // Lets go of the cached data and frees the colour buffer.
    ~CRleImage() override;

    void Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY) override;
    int GetWidth() const override;
    int GetHeight() const override;
    int GetColumns() const override { return m_nColumns; }
    int GetRows() const override { return m_nRows; }
    TError SetParam(int id, std::intptr_t value) override;
    std::intptr_t GetParam(int id) const override;
    TError Load(tagDrawDef* def) override;
    CPalette* GetBitmapPalette() const override;
    void SetDrawMode(int mode, int level, int index) override;
    // `table` is a run-length blitter table.
    void SetTable(const void* table) override;

    const TRleBlitter* GetTable() const { return m_pTable; }
    const RleData* GetData() const;

private:
    void ReleaseData();
    // Fills `out` from the palette's 16-bit table of `kind` (5-5-5 or
    // 5-6-5), each entry through `remap` (a 256-byte index map) when given.
    bool FillColors(const BYTE* remap, int kind, WORD* out) const;
    // Fills `out` with the colours the draw mode takes from the colour
    // buffer, in the 16-bit form `kind`; false when the mode has none.
    bool FillModeColors(int kind, WORD* out) const;
    // True when the draw mode's colour map holds the colour buffer.
    bool UsesColorBuffer() const;

    WORD m_nColumns = 1;
    WORD m_nRows = 1;
    CCacheRle* m_pCached = nullptr;
    const TRleBlitter* m_pTable = nullptr;
    TRleColorBuffer* m_pColorBuffer = nullptr;
    TRleEffectMap m_effect = {nullptr, nullptr}; // the colour map of the blend modes
};
