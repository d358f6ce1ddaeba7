/*
 * Moves bitmaps between BMP files and CBitmap objects. ReadBmp checks the headers, settles the
 * pixel kind, loads the palette and then fills the pixel block with one read; WriteBmp puts out
 * header, masks, palette and pixels in that same order. Both work on an open file that stays the
 * caller's, while the functions taking a path arrange for the file around them. A null TError
 * means success.
 */
#include "engine/graphics/BmpFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The largest information header accepted: the known versions are 40 to 124
// bytes and all begin with the 40-byte layout.
constexpr DWORD kMaxInfoHeaderSize = 1024;
// A colour table beyond 256 entries cannot be reached by 8-bit pixels.
constexpr DWORD kMaxPaletteEntries = 256;

// Reads exactly `count` bytes; a short read is EOF.
TError ReadAll(CFile* file, void* buffer, DWORD count) {
    DWORD done = 0;
    TError err = file->Read(buffer, count, &done);
    if (err)
        return err;
    // A read that reports no error but delivers 30 of 40 bytes still fails here, so callers never
    // take a half-filled buffer for a good one.
    return done == count ? nullptr : ERR_FILE_EOF;
}

// Writes exactly `count` bytes; a short write is WRITEFAIL.
TError WriteAll(CFile* file, const void* buffer, DWORD count) {
    DWORD done = 0;
    TError err = file->Write(buffer, count, &done);
    if (err)
        return err;
    return done == count ? nullptr : ERR_FILE_WRITEFAIL;
}

// The channel masks of a 16-bit file (red, green, blue).
constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};
constexpr DWORD kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
// Compression values of the information header.
constexpr DWORD kCompressionNone = 0;
constexpr DWORD kCompressionBitFields = 3;

// A 16-bit file counts as 5-5-5 until ReadBmp finds masks that say otherwise. Depths without a
// case, 32 among them, give 0 and are refused.
int KindOfDepth(int bitCount) {
    switch (bitCount) {
    case 8:
        return PIXEL_KIND_8;
    case 16:
        return PIXEL_KIND_555;
    case 24:
        return PIXEL_KIND_24;
    default:
        return 0;
    }
}

// Reads 4 bytes per entry straight into the palette's memory block. The output pointer is set on
// success alone, and the caller then owns the palette.
TError ReadPalette(CFile* file, DWORD entries, CPalette** ppPalette) {
    CPalette* palette = new CPalette;
    if (palette->SetSize(entries) != nullptr || !palette->GetEntriesHandle()) {
        delete palette;
        return ERR_FILE_NOTENOUGHMEM;
    }
    TError err = nullptr;
    {
        // The lock ends with this block, before the error path deletes the palette and its memory.
        CHandleLock lock(palette->GetEntriesHandle());
        err = lock.Get() ? ReadAll(file, lock.Get(), entries * 4) : ERR_LOCKFAIL;
    }
    if (err) {
        delete palette;
        return err;
    }
    *ppPalette = palette;
    return nullptr;
}

// Common error exit of ReadBmp: frees what the caller still holds and returns null. Deleting null
// does nothing, so unused arguments are null. Once a bitmap has taken the palette, the palette
// must be passed as null or it would be freed twice.
CBitmap* Fail(TError* error, TError err, CPalette* palette, CBitmap* bitmap) {
    delete palette;
    delete bitmap;
    if (error)
        *error = err;
    return nullptr;
}

} // namespace

// The caller owns the returned bitmap. With headerOnly the bitmap still has its full size and a
// pixel block, but its pixels are not filled and no palette is loaded.
CBitmap* ReadBmp(CFile* file, TError* error, BOOL headerOnly) {
    if (!file)
        return Fail(error, ERR_NOBMPFILE, nullptr, nullptr);

    // Offsets in the headers count from where the bitmap starts in the file.
    const DWORD start = file->Tell();
    BYTE fileHeader[BMP_FILEHEADER_SIZE];
    TError err = ReadAll(file, fileHeader, sizeof fileHeader);
    if (err)
        return Fail(error, err, nullptr, nullptr);
    // Both orders of the two signature letters are accepted.
    if (!((fileHeader[0] == 'B' && fileHeader[1] == 'M') || (fileHeader[0] == 'M' && fileHeader[1] == 'B')))
        return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
    const DWORD pixelOffset = LoadLE32(fileHeader + 10);

    BYTE info[BMP_INFOHEADER_SIZE];
    // The header's length is in its first 4 bytes, so these are read and checked before the other
    // 36 of the common 40. What a longer header adds is passed over, because the later reads seek
    // to their own positions.
    err = ReadAll(file, info, 4);
    if (err)
        return Fail(error, err, nullptr, nullptr);
    const DWORD infoSize = LoadLE32(info);
    if (infoSize < BMP_INFOHEADER_SIZE || infoSize > kMaxInfoHeaderSize)
        return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
    err = ReadAll(file, info + 4, BMP_INFOHEADER_SIZE - 4);
    if (err)
        return Fail(error, err, nullptr, nullptr);

    // Both sizes are signed, and the height's sign carries the row order: 0xFFFFFF9C is read as
    // -100, meaning 100 rows with the top one first.
    const std::int32_t width = std::int32_t(LoadLE32(info + 4));
    const std::int32_t height = std::int32_t(LoadLE32(info + 8));
    const int bitCount = LoadLE16(info + 14);
    const DWORD compression = LoadLE32(info + 16);
    // Only plain rows are read; a 16-bit file may say its pixel layout in
    // bit fields. Run-length files would be misread.
    if (compression != kCompressionNone && !(compression == kCompressionBitFields && bitCount == 16))
        return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
    int kind = KindOfDepth(bitCount);
    if (kind == 0)
        return Fail(error, ERR_GRAPHICS_BMPBADTYPE, nullptr, nullptr);
    // CBitmap keeps its sizes in 16 signed bits. The lower limit on the height also keeps std::abs
    // below from overflowing on the smallest 32-bit value.
    if (width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767)
        return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);

    // The colour table fills the gap between the headers and the pixels.
    const DWORD fileSize = file->GetSize() > start ? file->GetSize() - start : 0;
    const DWORD headersEnd = BMP_FILEHEADER_SIZE + infoSize;
    // Pixels may start neither inside the headers nor past the end of the file. This keeps the
    // unsigned subtractions tableBytes and fileSize - pixelOffset from wrapping.
    if (pixelOffset < headersEnd || pixelOffset > fileSize)
        return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
    // For pixels at 1078 behind a 40-byte information header this is 1078 - 54 = 1024 bytes, or
    // 256 entries of 4.
    const DWORD tableBytes = pixelOffset - headersEnd;

    if (compression == kCompressionBitFields) {
        // The masks end the information header of the later versions, or
        // follow the 40-byte one.
        BYTE masks[12];
        // A header of at least 52 bytes has room for the three masks at its offset 40. A shorter
        // one needs them in the gap before the pixels, which must then hold at least 12 bytes.
        if (infoSize >= BMP_INFOHEADER_SIZE + sizeof masks) {
            err = file->Seek(LONG(start + BMP_FILEHEADER_SIZE + BMP_INFOHEADER_SIZE), FILESEEK_BEGIN);
        } else {
            if (tableBytes < sizeof masks)
                return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
            err = file->Seek(LONG(start + headersEnd), FILESEEK_BEGIN);
        }
        if (!err)
            err = ReadAll(file, masks, sizeof masks);
        if (err)
            return Fail(error, err, nullptr, nullptr);
        const DWORD red = LoadLE32(masks), green = LoadLE32(masks + 4), blue = LoadLE32(masks + 8);
        // The masks must match one of the two 16-bit layouts exactly, because CBitmap has no kind
        // for another arrangement.
        if (red == kMasks565[0] && green == kMasks565[1] && blue == kMasks565[2])
            kind = PIXEL_KIND_565;
        else if (red == kMasks555[0] && green == kMasks555[1] && blue == kMasks555[2])
            kind = PIXEL_KIND_555;
        else
            return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, nullptr);
    }

    CPalette* palette = nullptr;
    // The minimum of 4 bytes ensures at least one entry. A table in a 16- or 24-bit file is
    // ignored.
    if (tableBytes >= 4 && !headerOnly && kind == PIXEL_KIND_8) {
        // A gap of 2000 bytes would give 500 entries and is cut to 256; the seek to the pixels
        // later skips the rest.
        const DWORD entries = std::min(tableBytes / 4, kMaxPaletteEntries);
        err = file->Seek(LONG(start + headersEnd), FILESEEK_BEGIN);
        if (!err)
            err = ReadPalette(file, entries, &palette);
        if (err)
            return Fail(error, err, nullptr, nullptr);
    }

    CBitmap* bitmap = new CBitmap;
    // A positive height keeps the last row first in the file.
    err = bitmap->Create(width, std::abs(height), kind, palette, height > 0 ? -1 : 1, 0);
    palette = nullptr; // owned by the bitmap now
    if (err)
        return Fail(error, err, nullptr, bitmap);

    if (!headerOnly) {
        // The block is filled by a single read, which relies on CBitmap laying out its rows as the
        // file does; the direction given to Create matches the file's row order. The size is
        // compared with the bytes left, since adding it to pixelOffset could wrap.
        const DWORD size = DWORD(bitmap->GetSize());
        if (size > fileSize - pixelOffset)
            return Fail(error, ERR_BMP_BADFILEFORMAT, nullptr, bitmap);
        err = file->Seek(LONG(start + pixelOffset), FILESEEK_BEGIN);
        if (!err) {
            // The lock is released at the end of this block, before Fail can delete the bitmap.
            CHandleLock lock(bitmap->GetBitsHandle());
            err = lock.Get() ? ReadAll(file, lock.Get(), size) : ERR_LOCKFAIL;
        }
        if (err)
            return Fail(error, err, nullptr, bitmap);
    }
    if (error)
        *error = nullptr;
    return bitmap;
}

TError WriteBmp(CFile* file, CBitmap* bitmap, BOOL convert) {
    if (!file)
        return ERR_NOBMPFILE;
    if (!bitmap)
        return ERR_BADPARAMS;
    // The conversion changes the caller's bitmap itself, and it stays 5-6-5 even if writing fails
    // later. For other kinds the flag has no effect.
    if (convert && bitmap->GetKind() == PIXEL_KIND_555) {
        TError err = bitmap->Convert555To565();
        if (err)
            return err;
    }

    CPalette* palette = bitmap->GetPalette();
    const DWORD entries = palette ? palette->GetCount() : 0;
    // A 16-bit file without bit fields is 5-5-5 to every reader: a 5-6-5
    // bitmap says its layout in the three masks after the header.
    const bool bitFields = bitmap->GetKind() == PIXEL_KIND_565;
    const DWORD maskBytes = bitFields ? 12 : 0;
    // With 256 palette entries the pixels start at 14 + 40 + 1024 = 1078; a 5-6-5 bitmap without a
    // palette has them at 14 + 40 + 12 = 66. The writes below must follow this order and these
    // sizes, or the stored offset would be wrong.
    const DWORD pixelOffset = BMP_FILEHEADER_SIZE + BMP_INFOHEADER_SIZE + maskBytes + 4 * entries;
    const DWORD size = DWORD(bitmap->GetSize());

    // Starts as zeros, so the fields not set below are written as 0.
    BYTE header[BMP_FILEHEADER_SIZE + BMP_INFOHEADER_SIZE] = {};
    header[0] = 'B';
    header[1] = 'M';
    StoreLE32(header + 2, pixelOffset + size);
    StoreLE32(header + 10, pixelOffset);
    BYTE* info = header + BMP_FILEHEADER_SIZE;
    StoreLE32(info, BMP_INFOHEADER_SIZE);
    StoreLE32(info + 4, DWORD(bitmap->GetWidth()));
    // Positive when the last row comes first.
    StoreLE32(info + 8, DWORD(bitmap->GetStride() < 0 ? bitmap->GetHeight() : -bitmap->GetHeight()));
    StoreLE16(info + 12, 1);
    StoreLE16(info + 14, WORD(bitmap->GetBitsPerPixel()));
    StoreLE32(info + 16, bitFields ? kCompressionBitFields : kCompressionNone);
    StoreLE32(info + 32, entries);
    StoreLE32(info + 36, entries);
    TError err = WriteAll(file, header, sizeof header);
    if (err)
        return err;
    // ReadBmp looks for the masks at this place, as the header written here has 40 bytes and not
    // the 52 that would contain them.
    if (bitFields) {
        BYTE masks[12];
        for (int c = 0; c < 3; ++c)
            StoreLE32(masks + 4 * c, kMasks565[c]);
        err = WriteAll(file, masks, sizeof masks);
        if (err)
            return err;
    }

    // Entries go out exactly as they lie in memory, 4 bytes each, just as ReadPalette takes them
    // in.
    if (entries) {
        CHandleLock lock(palette->GetEntriesHandle());
        if (!lock.Get())
            return ERR_LOCKFAIL;
        err = WriteAll(file, lock.Get(), entries * 4);
        if (err)
            return err;
    }
    // The headers are already in the file at this point, so an error here or in the last write
    // leaves an incomplete file behind.
    CHandleLock bits(bitmap->GetBitsHandle());
    if (!bits.Get())
        return ERR_LOCKFAIL;
    return WriteAll(file, bits.Get(), size);
}

CBitmap* ReadBmpFile(const char* path, TError* error, BOOL headerOnly) {
    TError err = nullptr;
    // A null path opens nothing and leaves err null, which the fallback below turns into
    // FILENOTFOUND.
    CFile* file = path ? VfsOpen(path, FILEMODE_READONLY, &err) : nullptr;
    if (!file) {
        if (error)
            *error = err ? err : ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    CBitmap* bitmap = ReadBmp(file, error, headerOnly);
    // ReadBmp leaves the file open whatever its result, so it is closed here for both outcomes.
    delete file;
    return bitmap;
}

// Writes directly to the named file, which is opened before the bitmap is looked at; a null bitmap
// is thus refused after the file was opened.
TError WriteBmpFile(const char* path, CBitmap* bitmap, BOOL convert) {
    TError err = nullptr;
    CFile* file = path ? VfsOpen(path, FILEMODE_CREATE_RW, &err) : nullptr;
    if (!file)
        return err ? err : ERR_FILE_OPENFAIL;
    err = WriteBmp(file, bitmap, convert);
    // What is still buffered must reach the file before it counts as written.
    TError flushErr = file->Flush();
    delete file;
    // The write error comes first, as it is the earlier cause; a failed flush counts when the
    // writing itself went well.
    return err ? err : flushErr;
}

// WriteBmp runs as a callback on the file that VfsWriteReplacing supplies, so nothing is opened or
// closed here. The reason is cleared at the start, so that text from an earlier call does not
// survive the early return.
TError WriteBmpFileWhole(const char* path, CBitmap* bitmap, BOOL convert, std::string* reason) {
    if (reason)
        reason->clear();
    if (!path)
        return ERR_FILE_OPENFAIL;
    return VfsWriteReplacing(
        path, [bitmap, convert](CFile* file) { return WriteBmp(file, bitmap, convert); }, reason);
}
