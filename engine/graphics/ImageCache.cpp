/*
 * Turns file or definition names into images and shares their pixel data through the cache.
 * GetImage finds or adds a definition and LoadDrawDefImage settles its file kind, loads it or puts
 * a blank picture in its place. Cache entries are keyed by the address of the definition, and each
 * hold gained by taking or adding one needs a matching ReleaseCachedImage. A generation number
 * tells that release whether the entry belongs to the living cache or must be deleted with its
 * last holder.
 */
#include "engine/graphics/ImageCache.h"

#include "engine/core/FatalError.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BitmapImage.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleImage.h"

#include <cstring>

namespace {

struct TImageCacheState {
    CResourceCache* cache = nullptr;
    DWORD generation = 1; // changes whenever a cache goes; entries of older ones are orphans
};

TImageCacheState g_state;

// Replaces the extension of an image path (or appends one), within the
// definition's 64 characters.
void SetExtension(char* path, const char* extension) {
    char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    const char* fwd = std::strrchr(path, '/');
    if (fwd > slash)
        slash = fwd;
    // A dot before the last separator belongs to a folder name: "art.v2\tree" has no extension, so
    // the new one goes at the end.
    if (!dot || (slash && dot < slash))
        dot = path + std::strlen(path);
    // Counts the bytes from the dot to the end of the field. "bmp" needs 5: dot, three letters and
    // terminator. If they do not fit, the path stays as it was.
    const std::size_t room = sizeof(tagDrawDef::image) - std::size_t(dot - path);
    if (room < 2 + std::strlen(extension))
        return;
    *dot = '.';
    std::strcpy(dot + 1, extension);
}

// Decides a definition's image kind by which image file exists.
void DecideImageKind(tagDrawDef* def) {
    const bool preferRle = GetGraphicsSettings().preferRle;
    const char* first = preferRle ? "rle" : "bmp";
    const char* second = preferRle ? "bmp" : "rle";
    SetExtension(def->image, first);
    // The second kind is assumed without a check, so when neither file exists the definition still
    // gets a kind and the later load reports the failure.
    const char* found = second;
    if (VfsExists(def->image)) {
        found = first;
    } else {
        SetExtension(def->image, second);
    }
    def->imageKind = std::strcmp(found, "rle") == 0 ? DRAWDEF_IMAGE_RLE : DRAWDEF_IMAGE_BMP;
}

} // namespace

// ---- Cache entries ----

CCachedBitmap::~CCachedBitmap() {
    delete m_pBitmap;
}

DWORD CCachedBitmap::GetSize() const {
    return m_pBitmap ? DWORD(m_pBitmap->GetSize()) : 0;
}

void CCachedBitmap::ReplaceBitmap(CBitmap* bitmap) {
    // Handing in the bitmap already held must not delete it.
    if (bitmap != m_pBitmap)
        delete m_pBitmap;
    m_pBitmap = bitmap;
}

// ---- The cache ----

TError InitImages() {
    DoneImages();
    g_state.cache = new CResourceCache(GetGraphicsSettings().cacheLimit);
    return nullptr;
}

void DoneImages() {
    delete g_state.cache;
    g_state.cache = nullptr;
    // Entries stamped with the old number no longer match, so ReleaseCachedImage keeps away from
    // the new cache and deletes them when their holders run out.
    ++g_state.generation;
}

CResourceCache* GetImageCache() {
    return g_state.cache;
}

CImageCacheItem* TakeCachedImage(tagDrawDef* key) {
    if (!g_state.cache || !key)
        return nullptr;
    // The cast relies on each entry of this resource type being a CImageCacheItem.
    auto* item = static_cast<CImageCacheItem*>(g_state.cache->Take(IMAGE_CACHE_TYPE, key, nullptr));
    if (item)
        ++item->m_nHolders;
    return item;
}

TError AddCachedImage(CImageCacheItem* item, bool shared) {
    if (!item)
        return ERR_BADPARAMS;
    if (shared && g_state.cache) {
        // The entry is stamped and held only after this succeeds. A refused entry keeps its old
        // state and stays with the caller.
        TError err = g_state.cache->Add(item);
        if (err && err != ERR_CMAN_EXCEEDGENERALLIMIT && err != ERR_CMAN_EXCEEDTYPELIMIT)
            return err;
        item->m_dwGeneration = g_state.generation;
    } else {
        item->m_dwGeneration = 0;
    }
    // Sets the count instead of raising it, so only a new entry that nobody holds may be passed.
    item->m_nHolders = 1;
    return nullptr;
}

void ReleaseCachedImage(CImageCacheItem* item) {
    if (!item)
        return;
    // Counted down for cached entries too, because the cache may go first. With two holders, one
    // release before DoneImages leaves 1, and one after it reaches 0 and deletes the entry.
    --item->m_nHolders;
    if (item->m_dwGeneration != 0 && item->m_dwGeneration == g_state.generation && g_state.cache) {
        g_state.cache->Release(item); // stays cached until evicted
        return;
    }
    if (item->m_nHolders <= 0)
        delete item;
}

void ForgetCachedImages(const tagDrawDef* key) {
    if (!g_state.cache || !key)
        return;
    // Repeats until nothing is found, since one definition may have several entries.
    while (CCacheItem* found = g_state.cache->Detach(IMAGE_CACHE_TYPE, key, nullptr)) {
        auto* item = static_cast<CImageCacheItem*>(found);
        // Out of the cache: an orphan that its last holder frees.
        item->m_dwGeneration = 0;
        if (item->m_nHolders <= 0)
            delete item;
    }
}

// ---- Loading ----

void BuildScreenPaletteTable(CPalette* palette) {
    if (!palette)
        return;
    if (GetGraphicsSettings().use565)
        palette->Build565Table();
    else
        palette->Build555Table();
}

CBitmap* LoadBitmapFile(const char* path, TError* error, bool convert) {
    TError err = nullptr;
    CFile* file = path ? VfsOpen(path, FILEMODE_READ_SHAREALL, &err) : nullptr;
    CBitmap* bitmap = nullptr;
    if (file) {
        bitmap = ReadBmp(file, &err, FALSE);
        delete file;
    } else if (!err) {
        // Also covers a null path, for which no open was tried.
        err = ERR_FILE_FILENOTFOUND;
    }
    if (!bitmap) {
        // The error slot is written only on failure, so callers should test the returned pointer
        // and not the slot.
        if (error)
            *error = err ? err : ERR_BMP_BADFILEFORMAT;
        else
            RaiseMissingFileError(path ? path : "");
        return nullptr;
    }
    if (GetScreenKind() == PIXEL_KIND_565 && convert && bitmap->GetKind() == PIXEL_KIND_555)
        bitmap->Convert555To565();
    BuildScreenPaletteTable(bitmap->GetPalette());
    return bitmap;
}

CImage* LoadDrawDefImage(tagDrawDef* def) {
    if (!def)
        return nullptr;
    // A kind that is already known is kept, and no search for files is made.
    if (def->imageKind != DRAWDEF_IMAGE_BMP && def->imageKind != DRAWDEF_IMAGE_RLE)
        DecideImageKind(def);
    CDefImage* image = nullptr;
    if (def->imageKind == DRAWDEF_IMAGE_RLE)
        image = new CRleImage;
    else
        image = new CBitmapImage;
    if (image->Load(def) != nullptr) {
        delete image;
        RaiseMissingFileError(def->image);
        // The handler returned: a blank picture of the frame size stands in.
        int width = def->width, height = def->height;
        // Falls back to 32 pixels per object unit: objWidth 3 gives 96, and an unknown size gives
        // 32.
        if (width <= 0)
            width = def->objWidth > 0 ? 32 * def->objWidth : 32;
        if (height <= 0)
            height = def->objHeight > 0 ? 32 * def->objHeight : 32;
        auto* blank = new CBitmapImage;
        int kind = GetScreenKind();
        // A screen kind without a pixel size cannot hold a picture, so the blank one is made in
        // 5-6-5.
        if (BitsPerPixelOfKind(kind) == 0)
            kind = PIXEL_KIND_565;
        blank->Create(width, height, kind);
        blank->SetDrawDef(def);
        DebugPrintf("Fail to open image file: %s\n", def->image);
        image = blank;
    }
    const TGameDataServices& services = GetGameDataServices();
    if (services.useDrawDef)
        services.useDrawDef(def, image);
    // Counts loaded and blank images alike; the CDefImage destructor takes it back through the
    // bound definition.
    ++def->useCount;
    return image;
}

CImage* GetImage(const char* fileName, const char* defName) {
    const TGameDataServices& services = GetGameDataServices();
    tagDrawDef* def = nullptr;
    if (defName && *defName) {
        if (services.findDrawDef)
            def = services.findDrawDef(defName);
    } else if (fileName && services.findDrawDefByImage) {
        def = services.findDrawDefByImage(fileName);
    }
    // A definition name that was not found also ends up here, and the file name then serves to add
    // a definition. If there is still none, the result is null.
    if (!def && fileName && services.addDrawDef)
        def = services.addDrawDef(fileName);
    return LoadDrawDefImage(def);
}
