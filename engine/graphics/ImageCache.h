// The image cache: the pixel data of every image, shared between all images of
// one draw definition through a resource cache (resource type 666) with the
// general limit of the graphics settings. Also the loading entry points:
// GetImage by relative path, LoadDrawDefImage with its blank-image fallback
// for missing files, and LoadBitmapFile.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/ResourceCache.h"
#include "engine/graphics/RleData.h"

class CBitmap;
class CImage;
class CResourceCache;
struct tagDrawDef;

constexpr WORD IMAGE_CACHE_TYPE = 666;

// A cache entry that images hold. Besides the cache's use count it counts its
// holders itself, so that an entry outlives a destroyed cache exactly as long
// as some image still uses it.
class CImageCacheItem : public CCacheItem {
public:
    explicit CImageCacheItem(tagDrawDef* key) : m_pKey(key) {}

    WORD GetType() const override { return IMAGE_CACHE_TYPE; }
    bool Matches(const void* key, const char*) const override { return key == m_pKey; }
    tagDrawDef* GetKey() const { return m_pKey; }

private:
    friend CImageCacheItem* TakeCachedImage(tagDrawDef* key);
    friend TError AddCachedImage(CImageCacheItem* item, bool shared);
    friend void ReleaseCachedImage(CImageCacheItem* item);
    friend void ForgetCachedImages(const tagDrawDef* key);

    tagDrawDef* m_pKey;
    int m_nHolders = 0;
    DWORD m_dwGeneration = 0; // of the cache it was added to; 0 for none
};

// A bitmap image's pixels.
class CCachedBitmap : public CImageCacheItem {
public:
    // Takes ownership of the bitmap.
    CCachedBitmap(tagDrawDef* key, CBitmap* bitmap) : CImageCacheItem(key), m_pBitmap(bitmap) {}
    ~CCachedBitmap() override;

    const char* GetName() const override { return "CCachedBitmap"; }
    DWORD GetSize() const override;
    CBitmap* GetBitmap() const { return m_pBitmap; }
    // Replaces the bitmap, deleting the old one.
    void ReplaceBitmap(CBitmap* bitmap);

private:
    CBitmap* m_pBitmap;
};

// A run-length image's data, with the frame grid read from its file.
class CCacheRle : public CImageCacheItem {
public:
    explicit CCacheRle(tagDrawDef* key) : CImageCacheItem(key) { data.pDrawDef = key; }

    const char* GetName() const override { return "CCacheRle"; }
    DWORD GetSize() const override { return 0; }
    const char* Report() const override { return "CCacheRle"; }

    RleData data;
    WORD columns = 1;
    WORD rows = 1;
};

// Destroys an existing image cache and creates a new one (the QuorInitImages body).
TError InitImages();
// Destroys the image cache (the QuorDoneImages body). Entries still held by
// images live on until their last image lets them go.
void DoneImages();
// The cache, or null outside InitImages/DoneImages.
CResourceCache* GetImageCache();

// The entry of a definition, held once more; null when none is cached.
CImageCacheItem* TakeCachedImage(tagDrawDef* key);
// Puts a new entry into the cache, held once. The limit errors are accepted
// (null is returned); any other error leaves the entry out and is returned,
// and the caller still owns it. Without a cache, or with `shared` clear, the
// entry is held privately and goes when its holder lets it go.
TError AddCachedImage(CImageCacheItem* item, bool shared = true);
// Lets go of a held entry.
void ReleaseCachedImage(CImageCacheItem* item);
// Takes every entry of a definition that goes out of the cache: the address
// may come back for another definition, which must not find this one's
// pixels. An entry still held by images lives on until the last of them lets
// it go.
void ForgetCachedImages(const tagDrawDef* key);

// Makes the image of a definition: decides the image kind by the files that
// exist when it is not yet known, loads it, and on failure raises the
// missing-file error and, when the handler returns, makes a blank image of
// the definition's frame size in the screen kind. Null for a null definition.
CImage* LoadDrawDefImage(tagDrawDef* def);
// The image of a definition found by `defName` when given, else by image
// file, added when there is none.
CImage* GetImage(const char* fileName, const char* defName);
// Reads a .bmp file by path through the file system. On failure returns null
// and stores the error in `*error`; without an error slot the missing-file
// error is raised instead. With `convert` set and screen kind 6 a 5-5-5 bitmap
// becomes 5-6-5. The palette gets its 16-bit table.
CBitmap* LoadBitmapFile(const char* path, TError* error, bool convert);
// Builds the 16-bit table of a palette in the format of the 5-6-5 flag.
void BuildScreenPaletteTable(CPalette* palette);
