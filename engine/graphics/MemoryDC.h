// CMemoryDC: a drawing context over a CBitmap held in memory. The bitmap is not
// owned; its pixel block stays locked from construction to destruction, so the
// bitmap must outlive the context and must not be re-created meanwhile.
#pragma once

#include "engine/graphics/DC.h"

class CMemoryDC : public CDC {
public:
    explicit CMemoryDC(CBitmap* pBitmap);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    void ColorToPixel(const BYTE* pColor, DWORD* pPixel) const override;
    void PixelToColor(DWORD pixel, BYTE* pColor) const override;
    // -1 outside the bounds; inside them also where the clip rectangle excludes.
    std::int32_t GetPixel(int x, int y) const override;
    void PutPixel(int x, int y, DWORD value) override;
    void DrawLine(int x1, int y1, int x2, int y2, DWORD color, WORD pattern) override;
    void FillRect(const TRect* pRect, DWORD value) override;
    void CopyRect(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY) override;
    void Blit(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY, DWORD key,
              const BYTE* pRemap) override;
    void BlitConvert(CBitmap* pSource, const TRowConverter* pTable, int x, int y, int width, int height,
                     int srcX, int srcY, DWORD key, const BYTE* pRemap) override;
    CBitmap* GetBitmap() const override;

protected:
    // Address of a pixel in surface coordinates; no bounds test.
    BYTE* SurfaceAddress(int x, int y) const;
    // Writes one pixel in surface coordinates when it lies in the clip rectangle.
    void PlotClipped(int x, int y, DWORD value);

    CBitmap* m_bitmap;
    BYTE* m_bits;
};
