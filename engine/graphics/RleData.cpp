/*
 * Loads, checks, converts and draws run-length images. Read and SetRuns both pass their bytes
 * through CheckRleRuns before these replace what the object holds. Drawing goes from Draw, which
 * clips in surface coordinates, to DrawClipped, which picks a blitter from pTable; pTable has to
 * be set beforehand or nothing is drawn. Convert555To565 rewrites the pixels in place and changes
 * the kind, which also selects the blitter used from then on.
 */
#include "engine/graphics/RleData.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads exactly `count` bytes; a short read is the end of the file.
TError ReadExact(CFile* file, void* buffer, DWORD count) {
    DWORD done = 0;
    TError err = file->Read(buffer, count, &done);
    if (err)
        return err;
    return done == count ? nullptr : ERR_FILE_EOF;
}

} // namespace

int RleBitsPerPixel(int kind) {
    // Answered first because 0 is a valid result for this kind, whereas a 0 from
    // BitsPerPixelOfKind turns into -1 below.
    if (kind == RLE_KIND_SHADOW)
        return 0;
    const int bits = BitsPerPixelOfKind(kind);
    return bits ? bits : -1;
}

TError CheckRleRuns(const BYTE* runs, DWORD size, int width, int height, int payloadBytes) {
    if (!runs || width <= 0 || height <= 0 || payloadBytes < 0)
        return ERR_FILE_BADFILEFORMAT;
    const std::uint64_t table = std::uint64_t(height) * 4;
    if (table > size)
        return ERR_FILE_BADFILEFORMAT;
    for (int row = 0; row < height; ++row) {
        // Offsets count from the start of the block, not from the end of the table, so a value
        // inside the table itself is refused.
        std::uint64_t at = LoadLE32(runs + std::size_t(row) * 4);
        if (at < table || at >= size)
            return ERR_FILE_BADFILEFORMAT;
        // Every run header is read while the position is left of the right
        // end; each one consumes two bytes, so the walk ends with the data.
        int position = 0;
        while (position < width) {
            if (at + 2 > size)
                return ERR_FILE_BADFILEFORMAT;
            const int skip = runs[at];
            const int count = runs[at + 1];
            at += 2;
            position += skip;
            // A skip that reaches the right end closes the row, and its count byte is ignored with
            // no pixels behind it. For width 10, the runs (3, 4) and (3, 0) move the position to 7
            // and then to 10, where the walk stops.
            if (position >= width)
                break;
            at += std::uint64_t(count) * std::uint64_t(payloadBytes);
            if (at > size)
                return ERR_FILE_BADFILEFORMAT;
            // A count may carry the position beyond the width. That is accepted while its pixels
            // lie in the block, so code that draws the runs has to cut the last stretch itself.
            position += count;
        }
    }
    return nullptr;
}

RleData::~RleData() {
    Free();
}

// Clearing the handle and palette makes a second call harmless, as when the destructor follows an
// explicit Free. Width, height, kind and extra keep their old values.
void RleData::Free() {
    if (hData)
        FreeHandle(hData);
    hData = 0;
    delete pPalette;
    pPalette = nullptr;
    size = 0;
}

TError RleData::SetRuns(int newWidth, int newHeight, int newKind, const BYTE* runs, DWORD runSize) {
    const int bits = RleBitsPerPixel(newKind);
    if (bits < 0 || newWidth <= 0 || newHeight <= 0 || newWidth > 0x7FFF || newHeight > 0x7FFF)
        return ERR_FILE_BADFILEFORMAT;
    if (TError err = CheckRleRuns(runs, runSize, newWidth, newHeight, bits / 8))
        return err;
    // The new handle is filled before the old one is released, so a failed allocation or lock
    // leaves the object as it was. The palette is not touched.
    DWORD handle = AllocHandle(runSize);
    if (!handle)
        return ERR_FILE_NOTENOUGHMEM;
    {
        CHandleLock lock(handle);
        if (!lock.Get()) {
            FreeHandle(handle);
            return ERR_LOCKFAIL;
        }
        std::memcpy(lock.Get(), runs, runSize);
    }
    if (hData)
        FreeHandle(hData);
    hData = handle;
    size = runSize;
    width = std::int16_t(newWidth);
    height = std::int16_t(newHeight);
    kind = std::int16_t(newKind);
    bitsPerPixel = std::int16_t(bits);
    return nullptr;
}

TError RleData::Read(CFile* file, TRleFileHeader* pHeader) {
    if (!file)
        return ERR_BADPARAMS;
    BYTE lead[kRleLeadSize + kRleHeaderSize];
    if (TError err = ReadExact(file, lead, sizeof(lead)))
        return err;
    const BYTE* h = lead + kRleLeadSize;
    TRleFileHeader header;
    header.columns = lead[4];
    header.rows = lead[8];
    ByteReader fields(h + 4, kRleHeaderSize - 4);
    header.width = fields.I16();
    header.height = fields.I16();
    header.kind = fields.I16();
    header.dataSize = fields.U32();
    header.paletteEntries = fields.U32();
    header.extra = fields.U32();
    if (pHeader)
        *pHeader = header;

    // A grid of no columns or rows would make every frame size a division by zero.
    if (std::memcmp(h, "RLE", 3) != 0 || header.columns == 0 || header.rows == 0)
        return ERR_FILE_BADFILEFORMAT;
    // The limit of 256 entries also bounds the read into the fixed palette buffer below.
    const int bits = RleBitsPerPixel(header.kind);
    if (bits < 0 || header.width <= 0 || header.height <= 0 || header.paletteEntries > 256)
        return ERR_FILE_BADFILEFORMAT;
    if (header.dataSize < std::uint64_t(header.height) * 4)
        return ERR_FILE_BADFILEFORMAT;
    // The data cannot be longer than what the file still holds.
    const DWORD fileSize = file->GetSize();
    const DWORD position = file->Tell();
    // A reported size of 0 skips this early test, and ReadExact still catches a short file. The
    // sum is made in 64 bits so that two large header values cannot wrap round to a small one.
    if (fileSize != 0 && position <= fileSize &&
        std::uint64_t(header.paletteEntries) * 4 + header.dataSize > std::uint64_t(fileSize - position))
        return ERR_FILE_EOF;

    CPalette* palette = nullptr;
    if (header.paletteEntries > 0) {
        palette = new CPalette();
        BYTE entries[256 * 4];
        TError err = ReadExact(file, entries, header.paletteEntries * 4);
        if (!err)
            err = palette->SetSize(header.paletteEntries);
        for (DWORD i = 0; !err && i < header.paletteEntries; ++i) {
            DWORD entry = LoadLE32(entries + i * 4);
            err = palette->SetEntry(i, &entry);
        }
        if (err) {
            delete palette;
            return err;
        }
    }

    DWORD handle = AllocHandle(header.dataSize);
    if (!handle) {
        delete palette;
        return ERR_FILE_NOTENOUGHMEM;
    }
    TError err = nullptr;
    {
        CHandleLock lock(handle);
        if (!lock.Get())
            err = ERR_LOCKFAIL;
        if (!err)
            err = ReadExact(file, lock.Get(), header.dataSize);
        if (!err)
            err = CheckRleRuns(lock.Get(), header.dataSize, header.width, header.height, bits / 8);
    }
    if (err) {
        FreeHandle(handle);
        delete palette;
        return err;
    }
    // Until here just the local handle and palette were filled, so a failed read leaves earlier
    // contents in place. From here on the object owns both.
    Free();
    hData = handle;
    size = header.dataSize;
    pPalette = palette;
    width = header.width;
    height = header.height;
    kind = header.kind;
    bitsPerPixel = std::int16_t(bits);
    extra = header.extra;
    return nullptr;
}

// Moves red and green up one bit and leaves the new low green bit clear: 0x7FFF becomes 0xFFDF.
// Pixels stay two bytes wide, so row offsets and size remain valid. The kind is changed last, and
// a second call is then refused.
TError RleData::Convert555To565() {
    if (kind != PIXEL_KIND_555 || !hData)
        return ERR_GRAPHICS_BMPBADTYPE;
    CHandleLock lock(hData);
    BYTE* runs = lock.Get();
    if (!runs)
        return ERR_LOCKFAIL;
    for (int row = 0; row < height; ++row) {
        std::uint64_t at = LoadLE32(runs + std::size_t(row) * 4);
        int position = 0;
        while (position < width && at + 2 <= size) {
            const int skip = runs[at];
            const int count = runs[at + 1];
            at += 2;
            position += skip;
            if (position >= width)
                break;
            for (int i = 0; i < count && at + 2 <= size; ++i, at += 2) {
                const WORD v = LoadLE16(runs + at);
                StoreLE16(runs + at, WORD((v >> 5) << 6 | (v & 0x1F)));
            }
            position += count;
        }
    }
    kind = PIXEL_KIND_565;
    return nullptr;
}

void RleData::DrawClipped(CBitmap* dst, int x, int y, int w, int h, int srcX, int srcY,
                          const void* colorMap) const {
    if (!dst || !pTable || kind < 0 || kind > 7)
        return;
    const int dstKind = dst->GetKind();
    if (dstKind < 0 || dstKind > 7)
        return;
    // Kind 3 drawn on a kind 6 bitmap takes entry 3 * 8 + 6 = 30; the range tests above keep the
    // index within the 64 entries.
    TRleBlitter blit = pTable[kind * 8 + dstKind];
    if (blit)
        blit(this, dst, x, y, srcX, srcY, w, h, colorMap);
}

void RleData::Draw(CDC* dc, int x, int y, int w, int h, int srcX, int srcY, const void* colorMap) {
    if (!dc)
        return;
    CBitmap* dst = dc->GetBitmap();
    if (!dst)
        return;
    if (srcX < 0) {
        x -= srcX;
        w += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        y -= srcY;
        h += srcY;
        srcY = 0;
    }
    w = std::min(w, width - srcX);
    h = std::min(h, height - srcY);
    TPoint origin;
    dc->GetOrigin(&origin);
    x += origin.x;
    y += origin.y;
    // The clip rectangle in surface coordinates, never past the bitmap.
    TRect clip;
    dc->GetClipRect(&clip);
    // Right and bottom are inclusive, hence the - 1 here and the + 1 when the width is cut: with x
    // 90 and right 99, at most 10 pixels remain.
    const int left = std::max(clip.left + origin.x, 0);
    const int top = std::max(clip.top + origin.y, 0);
    const int right = std::min(clip.right + origin.x, dst->GetWidth() - 1);
    const int bottom = std::min(clip.bottom + origin.y, dst->GetHeight() - 1);
    if (x < left) {
        w -= left - x;
        srcX += left - x;
        x = left;
    }
    if (y < top) {
        h -= top - y;
        srcY += top - y;
        y = top;
    }
    w = std::min(w, right - x + 1);
    h = std::min(h, bottom - y + 1);
    if (w > 0 && h > 0)
        DrawClipped(dst, x, y, w, h, srcX, srcY, colorMap);
}
