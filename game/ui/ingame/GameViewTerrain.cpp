// The main view's terrain: the cells' ground, cliffs and edges, the tiles
// shown through the display's keys, the shroud and the night light.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/defs/TerrainSets.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/PixelTables.h"

// Paints the ground cell by cell and holds the two passes that darken it, the shroud and the night
// light. PaintTerrain walks the cells a rectangle touches, and PaintCell picks a cliff, a blended
// edge or a plain tile for each, with a flat colour as the last resort. DisplayTile hands out the
// sheets in the surface's pixel format and keeps converted copies in m_tiles. Routines that write
// straight into the bitmap need the DC's origin added by their caller; ApplyNightLight also cuts
// its rectangle to the clip itself, and does nothing without a light table.
void CGameView::ApplyNightLight(CDC* dc, const TRect& rect) {
    if (!IsLit())
        return;
    CBitmap* bitmap = dc->GetBitmap();
    const WORD* table = bitmap ? GetLightTable(bitmap->GetKind()) : nullptr;
    if (!table)
        return;
    TPoint origin{};
    dc->GetOrigin(&origin);
    TRect clip{};
    dc->GetClipRect(&clip);
    const TRect painted{Short(rect.left + origin.x), Short(rect.top + origin.y), Short(rect.right + origin.x),
                        Short(rect.bottom + origin.y)};
    const TRect remapped = Intersect(painted, clip);
    if (!Empty(remapped))
        RemapRect16(bitmap, &remapped, table);
}

void CGameView::PaintTerrain(CDC* dc, const TRect& rect) {
    const int size = GetMapSize();
    const int firstX = m_visibleCells.left;
    const int firstY = m_visibleCells.top;
    // Columns and rows count from the first visible cell, and the cell offset is the part of it
    // scrolled out of sight. With an offset of 10, view pixel 25 lies in column 1, since 35 / 32
    // is 1. The last column and row are included, because the rectangle's edges are inclusive.
    const int c0 = (rect.left - m_rect.left + m_cellOffsetX) / kCell;
    const int c1 = (rect.right - m_rect.left + m_cellOffsetX) / kCell;
    const int r0 = (rect.top - m_rect.top + m_cellOffsetY) / kCell;
    const int r1 = (rect.bottom - m_rect.top + m_cellOffsetY) / kCell;
    for (int r = r0; r <= r1; ++r) {
        const int y = firstY + r;
        const int screenY = m_rect.top - m_cellOffsetY + r * kCell;
        for (int c = c0; c <= c1; ++c) {
            const int x = firstX + c;
            const int screenX = m_rect.left - m_cellOffsetX + c * kCell;
            // The view can reach past the map; such cells are filled here, so no map cell is
            // looked up for them.
            if (x < 0 || y < 0 || x >= size || y >= size) {
                const TRect cell = Intersect(TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1),
                                                   Short(screenY + kCell - 1)},
                                             rect);
                dc->FillRect(&cell, 0);
                continue;
            }
            PaintCell(dc, x, y, screenX, screenY, rect);
        }
    }
}

void CGameView::PaintCell(CDC* dc, int x, int y, int screenX, int screenY, const TRect& rect) {
    // Only this part of the cell may be painted. The uncut corner in screenX and screenY is passed
    // on as well, because the distance between the two tells how far into the sheets to start.
    const TRect cell = Intersect(
        TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1), Short(screenY + kCell - 1)}, rect);
    const TLoadedTerrain* set = GetLoadedTerrain();
    const TMapCell* mapCell = GetMapCell(x, y);
    // Code 0 means that none of the four corners is explored, so the ground stays hidden.
    if (!set || !mapCell || CornerCode(x, y) == 0) {
        dc->FillRect(&cell, 0);
        return;
    }
    const std::uint32_t word = mapCell->word;
    // Two ground kinds and a variant share the low ten bits: 0xA5 gives a = 1, b = 2 and variant
    // 5.
    int a = static_cast<int>((word >> 7) & 7);
    int b = static_cast<int>((word >> 4) & 7);
    const int variant = static_cast<int>(word & 15);
    const bool noBlend = (word & kTileNoBlend) != 0;
    const int waterKinds = set->water;
    bool halfDark = false;

    const TTerrainTransition* entry = nullptr;
    int srcX = 0;
    int srcY = 0;
    if (noBlend) {
        // A cliff: its piece of the kind's cliff sheet over the kind's ground,
        // else the plain ground darkened.
        if (PaintCliff(dc, *set, x, y, word, screenX, screenY, cell))
            return;
        // In a cliff cell bits 4 to 6 are a sheet column, not a second kind. When PaintCliff
        // declines, b is overwritten so that the plain ground of a is looked up.
        b = a;
        halfDark = true;
    }
    if (!entry) {
        // Pairs are looked up with the lower kind first. This also lets the single test a <
        // waterKinds find water on either side.
        if (a > b)
            std::swap(a, b);
        const TTerrainTransition& e = set->table[a][b];
        entry = &e;
        const int frames = std::max(1, e.frames);
        const bool animated = a < waterKinds && frames > 1;
        // Plain ground is picked by map position, so neighbouring cells continue one larger
        // texture: with 4 columns, x = 6 takes column 2, at pixel 64.
        if (a == b) {
            const int cols = std::max(1, e.cols);
            const int rows = std::max(1, e.rows);
            if (animated) {
                // The frames are stacked downwards in the sheet. With 8 rows and 4 frames each
                // frame is 2 rows high, so y = 5 in frame 3 takes row 1 + 6 = 7, at pixel 224.
                const int frameRows = std::max(1, rows / frames);
                const int frame = static_cast<int>(m_animationCounter % static_cast<std::uint32_t>(frames));
                srcY = ((y % frameRows) + frame * frameRows) * kCell;
            } else {
                srcY = (y % rows) * kCell;
            }
            srcX = (x % cols) * kCell;
        } else if (e.variants > 1) {
            // Variants side by side, animation frames downwards.
            srcX = (variant % e.variants) * std::max(1, e.variantTiles) * kCell;
            if (animated) {
                // The phase advances by one for every two counts of the animation counter. The
                // terms in x, y and m_phases shift the cells against each other, so they do not
                // all move in step.
                const int phase =
                    (y * 11 + m_phases[static_cast<std::size_t>((x * 7 + y * 13) % kViewPhaseValues)] +
                     static_cast<int>((m_animationCounter & 0xFFFF) / 2) + x * 5) %
                    128;
                // With 8 frames, phases 0 to 7 show their own frame and all later ones rest on
                // frame 0, so an edge moves briefly and then stands still.
                srcY = (phase < frames ? phase : 0) * kCell;
            }
        } else {
            // One column: each frame is one corner pattern.
            srcY = (variant % frames) * kCell;
        }
    }
    // PaintEdge returns false before drawing anything, so the plain copy below can still take
    // over.
    if (a != b && PaintEdge(dc, *set, x, y, a, b, srcX, srcY, screenX, screenY, cell)) {
        if (halfDark)
            FillHalfDark(dc, cell.left, cell.top, cell.right - cell.left + 1, cell.bottom - cell.top + 1);
        return;
    }
    CBitmap* picture = entry ? entry->tile.pBitmap : nullptr;
    if (picture && entry == &set->table[a][b])
        picture = DisplayTile(picture, *dc, a, b);
    else if (picture)
        picture = DisplayTile(picture, *dc, a, 8);
    // A missing picture, or a source cell reaching past its border, becomes the flat colour of
    // kind a instead of a read outside the sheet.
    if (!picture || srcX + kCell > picture->GetWidth() || srcY + kCell > picture->GetHeight()) {
        dc->FillRect(&cell, QuorGetTrnColor(a));
        return;
    }
    dc->CopyRect(picture, screenX, screenY, kCell, kCell, srcX, srcY);
    if (halfDark)
        FillHalfDark(dc, cell.left, cell.top, cell.right - cell.left + 1, cell.bottom - cell.top + 1);
}

// The colour keys of a terrain sheet as the sheet shown on the surface holds
// them: a copy made for the surface's pixel format goes through colours.
static void KeysOnShownSheet(CBitmap& sheet, CBitmap& shown, DWORD* keys, int count) {
    // DisplayTile returns the sheet itself when the formats agree, and the keys then already fit.
    if (&shown == &sheet)
        return;
    CMemoryDC from(&sheet);
    CMemoryDC to(&shown);
    for (int i = 0; i < count; ++i) {
        BYTE colour[3] = {0, 0, 0};
        // The key takes the same way through colours as the sheet's pixels did in DisplayTile. It
        // therefore ends as the very value those pixels have in the copy, and the comparison while
        // drawing still matches.
        from.PixelToColor(keys[i], colour);
        to.ColorToPixel(colour, &keys[i]);
    }
}

bool CGameView::PaintCliff(CDC* dc, const TLoadedTerrain& set, int x, int y, std::uint32_t word, int screenX,
                           int screenY, const TRect& cell) {
    const int kind = static_cast<int>((word >> 7) & 7);
    // The piece's cell in the sheet: column in bits 4-6, row in bits 0-3.
    const int column = static_cast<int>((word >> 4) & 7);
    const int row = static_cast<int>(word & 15);
    // The second sheet, where the kind has one, takes every cell whose
    // column has bit 2 and whose row has bit 1 set.
    const int sheetIndex = (x & 4) && (y & 2) && set.table[kind][9].tile.pBitmap ? 9 : 8;
    CBitmap* sheet = set.table[kind][sheetIndex].tile.pBitmap;
    const TTerrainTransition& ground = set.table[kind][kind];
    CBitmap* texture = ground.tile.pBitmap;
    CBitmap* target = dc->GetBitmap();
    // The drawing routine is used only on surfaces with two bytes per pixel. False sends PaintCell
    // on to its darkened ground.
    if (!sheet || !texture || !target || target->GetBytesPerPixel() != 2)
        return false;
    CBitmap* shownSheet = DisplayTile(sheet, *dc, kind, sheetIndex);
    CBitmap* shownTexture = DisplayTile(texture, *dc, kind, kind);
    // The ground texture follows the map position here too, so the cliff's ground lines up with
    // the plain cells beside it.
    const int textureX = (x % std::max(1, ground.cols)) * kCell;
    const int textureY = (y % std::max(1, ground.rows)) * kCell;
    if (!shownSheet || !shownTexture || (column + 1) * kCell > shownSheet->GetWidth() ||
        (row + 1) * kCell > shownSheet->GetHeight() || textureX + kCell > shownTexture->GetWidth() ||
        textureY + kCell > shownTexture->GetHeight())
        return false;
    // The sheet's green key, as the picture holds it: loaded in 5-5-5, or
    // moved to 5-6-5 on loading.
    DWORD key = sheet->GetKind() == PIXEL_KIND_565 ? 0x07C0 : 0x03E0;
    KeysOnShownSheet(*sheet, *shownSheet, &key, 1);
    TPoint origin;
    dc->GetOrigin(&origin);
    // When the cell is cut on the left or at the top, the sheet and the texture must start equally
    // far in. A cell at 100 cut to begin at 110 gives dx = 10; without it the picture would slide
    // along the edge of the painted area.
    const int dx = cell.left - screenX;
    const int dy = cell.top - screenY;
    DrawTerrainCliff(target, cell.left + origin.x, cell.top + origin.y, shownSheet, column * kCell + dx,
                     row * kCell + dy, cell.right - cell.left + 1, cell.bottom - cell.top + 1, shownTexture,
                     textureX + dx, textureY + dy, key);
    return true;
}

// Makes the same choice as PaintCell does for plain ground, animated water included. The two must
// stay alike, or the ground inside an edge cell would no longer join its neighbours.
void CGameView::GroundOffset(const TLoadedTerrain& set, int kind, int x, int y, int& srcX, int& srcY) const {
    const TTerrainTransition& ground = set.table[kind][kind];
    const int cols = std::max(1, ground.cols);
    const int rows = std::max(1, ground.rows);
    const int frames = std::max(1, ground.frames);
    srcX = (x % cols) * kCell;
    if (kind < set.water && frames > 1) {
        const int frameRows = std::max(1, rows / frames);
        const int frame = static_cast<int>(m_animationCounter % static_cast<std::uint32_t>(frames));
        srcY = ((y % frameRows) + frame * frameRows) * kCell;
    } else {
        srcY = (y % rows) * kCell;
    }
}

bool CGameView::PaintEdge(CDC* dc, const TLoadedTerrain& set, int x, int y, int a, int b, int srcX, int srcY,
                          int screenX, int screenY, const TRect& cell) {
    CBitmap* sheet = set.table[a][b].tile.pBitmap;
    CBitmap* groundA = set.table[a][a].tile.pBitmap;
    CBitmap* groundB = set.table[b][b].tile.pBitmap;
    CBitmap* target = dc->GetBitmap();
    if (!sheet || !groundA || !groundB || !target || target->GetBytesPerPixel() != 2)
        return false;
    CBitmap* shownSheet = DisplayTile(sheet, *dc, a, b);
    CBitmap* shownA = DisplayTile(groundA, *dc, a, a);
    CBitmap* shownB = DisplayTile(groundB, *dc, b, b);
    int aX = 0, aY = 0, bX = 0, bY = 0;
    // Each ground gets its own offset, because their sheets may differ in columns, rows and
    // frames.
    GroundOffset(set, a, x, y, aX, aY);
    GroundOffset(set, b, x, y, bX, bY);
    // All three sources are checked before drawing, since one pass reads a full cell from each of
    // them.
    if (!shownSheet || !shownA || !shownB || srcX + kCell > shownSheet->GetWidth() ||
        srcY + kCell > shownSheet->GetHeight() || aX + kCell > shownA->GetWidth() ||
        aY + kCell > shownA->GetHeight() || bX + kCell > shownB->GetWidth() ||
        bY + kCell > shownB->GetHeight())
        return false;
    // The sheet's magenta and green, as the picture holds them.
    const bool wide = sheet->GetKind() == PIXEL_KIND_565;
    DWORD keys[2] = {wide ? 0xF81Fu : 0x7C1Fu, wide ? 0x07C0u : 0x03E0u};
    // The keys are chosen by the format of the original sheet and only then converted to that of
    // the shown one.
    KeysOnShownSheet(*sheet, *shownSheet, keys, 2);
    TPoint origin;
    dc->GetOrigin(&origin);
    const int dx = cell.left - screenX;
    const int dy = cell.top - screenY;
    // The target position includes the DC's origin, because the routine is given the bitmap and
    // not the DC.
    DrawTerrainEdge(target, cell.left + origin.x, cell.top + origin.y, shownSheet, srcX + dx, srcY + dy,
                    cell.right - cell.left + 1, cell.bottom - cell.top + 1, shownA, aX + dx, aY + dy, shownB,
                    bX + dx, bY + dy, keys[0], keys[1]);
    return true;
}

CBitmap* CGameView::DisplayTile(CBitmap* picture, const CDC& surface, int a, int b) {
    const CBitmap* target = surface.GetBitmap();
    // Indices up to 9 are valid because slots 8 and 9 of a kind hold its cliff sheets.
    if (!target || a < 0 || b < 0 || a >= 10 || b >= 10)
        return nullptr;
    // No copy is needed here, and the caller gets the original picture. Callers must not delete
    // the result in either case: a copy stays owned by m_tiles.
    if (picture->GetKind() == target->GetKind())
        return picture;
    TTileCopy& tile = m_tiles[a][b];
    // A copy is reused only while source, format and size all agree. After a change of display
    // format the first request for each tile rebuilds its slot, and the old copy's pointer is no
    // longer valid.
    if (tile.source == picture && tile.copy && tile.copy->GetKind() == target->GetKind() &&
        tile.copy->GetWidth() == picture->GetWidth() && tile.copy->GetHeight() == picture->GetHeight())
        return tile.copy;
    delete tile.copy;
    tile = TTileCopy{picture, new CBitmap};
    // A result other than null means that Create failed. The slot is emptied, so the next request
    // tries again instead of finding a half-made copy.
    if (tile.copy->Create(picture->GetWidth(), picture->GetHeight(), target->GetKind(), nullptr, -1, 0) !=
        nullptr) {
        delete tile.copy;
        tile = TTileCopy{};
        return nullptr;
    }
    // Pixel by pixel through the colours: once per picture and game.
    CMemoryDC from(picture);
    CMemoryDC to(tile.copy);
    for (int y = 0; y < picture->GetHeight(); ++y) {
        for (int x = 0; x < picture->GetWidth(); ++x) {
            BYTE colour[3] = {0, 0, 0};
            from.PixelToColor(static_cast<DWORD>(from.GetPixel(x, y)), colour);
            DWORD pixel = 0;
            to.ColorToPixel(colour, &pixel);
            to.PutPixel(x, y, pixel);
        }
    }
    return tile.copy;
}

void CGameView::PaintShroud(CDC* dc, const TRect& rect) {
    if (!GetGameSettings().fogOfWar)
        return;
    const int size = GetMapSize();
    const int c0 = (rect.left - m_rect.left + m_cellOffsetX) / kCell;
    const int c1 = (rect.right - m_rect.left + m_cellOffsetX) / kCell;
    const int r0 = (rect.top - m_rect.top + m_cellOffsetY) / kCell;
    const int r1 = (rect.bottom - m_rect.top + m_cellOffsetY) / kCell;
    constexpr int kHalf = kCell / 2;
    for (int r = r0; r <= r1; ++r) {
        const int y = m_visibleCells.top + r;
        const int screenY = m_rect.top - m_cellOffsetY + r * kCell;
        for (int c = c0; c <= c1; ++c) {
            const int x = m_visibleCells.left + c;
            if (x < 0 || y < 0 || x >= size || y >= size)
                continue;
            // One bit for each corner: 15 is fully explored and needs no shading, 0 is fully
            // hidden, and anything between is an edge of the explored land.
            const int code = CornerCode(x, y);
            if (code == 15)
                continue;
            const int screenX = m_rect.left - m_cellOffsetX + c * kCell;
            if (code == 0) {
                const TRect cell = Intersect(TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1),
                                                   Short(screenY + kCell - 1)},
                                             rect);
                dc->FillRect(&cell, 0);
                continue;
            }
            // The edge of the explored land: each quarter whose corner is
            // unexplored is shaded.
            for (int q = 0; q < 4; ++q) {
                // Bit 0 of q picks the right half and bit 1 the lower half. Code 11 lacks only bit
                // 2, so just the lower left quarter is shaded, 16 pixels below the cell's corner.
                if (code & (1 << q))
                    continue;
                const int qx = screenX + (q & 1) * kHalf;
                const int qy = screenY + (q >> 1) * kHalf;
                const TRect part = Intersect(
                    TRect{Short(qx), Short(qy), Short(qx + kHalf - 1), Short(qy + kHalf - 1)}, rect);
                // At the border of the painted rectangle a quarter can fall wholly outside, which
                // would give a width or height of 0 or less.
                if (!Empty(part))
                    FillHalfDark(dc, part.left, part.top, part.right - part.left + 1,
                                 part.bottom - part.top + 1);
            }
        }
    }
}
