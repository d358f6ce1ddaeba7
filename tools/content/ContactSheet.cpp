#include "tools/content/ContactSheet.h"

#include "tools/content/ClassCatalog.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/Painters.h"

#include <algorithm>

namespace {

constexpr int kCellW = 104, kCellH = 124, kPerRow = 16;

// Copies a picture into a cell, scaled down (nearest pixel) when larger, and
// shows the player band as player `player`.
void PutInCell(CCanvas& sheet, const CCanvas& picture, int cellX, int cellY, int player) {
    const int room = kCellW - 8;
    const int big = std::max(picture.Width(), picture.Height() * room / (kCellH - 8));
    // Small pictures are shown twice their size, large ones shrunk to fit.
    const int num = std::min(2 * big, room), den = std::max(big, 1);
    const int w = picture.Width() * num / den, h = picture.Height() * num / den;
    const int x0 = cellX + (kCellW - w) / 2, y0 = cellY + (kCellH - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = picture.At(x * den / num, y * den / num);
            if (v < 0)
                continue;
            if (v >= 240)
                v = 112 + (player - 1) * 16 + (v - 240);
            sheet.Set(x0 + x, y0 + y, v);
        }
    }
}

} // namespace

CCanvas BuildContactSheet() {
    std::vector<const TContentClass*> shown;
    for (const TContentClass& c : ContentClasses())
        if (HasRacePictures(c.kind))
            shown.push_back(&c);
    const int rowsPerRace = (int(shown.size()) + kPerRow - 1) / kPerRow;
    CCanvas sheet(kCellW * kPerRow, kCellH * rowsPerRace * 3);
    sheet.FillRect(0, 0, sheet.Width() - 1, sheet.Height() - 1, Shade(RAMP_GREY, 10));
    for (int race = 0; race < 3; ++race) {
        const int top = race * rowsPerRace * kCellH;
        // A band in the civilisation's colour marks where its part begins.
        sheet.FillRect(0, top, sheet.Width() - 1, top + 2, 112 + race * 16 + 15);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const int cx = int(i % kPerRow) * kCellW, cy = top + int(i / kPerRow) * kCellH;
            sheet.FillRect(cx + 2, cy + 4, cx + kCellW - 3, cy + kCellH - 3, Shade(RAMP_GREY, 11));
            PutInCell(sheet, PaintPreview(*shown[i], race), cx, cy, race + 1);
        }
    }
    return sheet;
}

std::vector<std::uint8_t> ContactSheetBmp() {
    return Bmp8(BuildContactSheet());
}
