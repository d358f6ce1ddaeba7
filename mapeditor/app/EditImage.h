// The editor's holders of the library's images and drawing contexts: an
// image that owns one engine image and copies it to a window, a drawing
// context on such an image, and a dialog that previews a picture at its own
// size.
#pragma once

#include "compat/mfc/Dialog.h"
#include "gamedata/ExportedImages.h"

class CImage;

class CEditImage {
public:
    CEditImage() = default;
    virtual ~CEditImage();
    CEditImage(const CEditImage&) = delete;
    CEditImage& operator=(const CEditImage&) = delete;

    // Replaces the held image by a new one; 1 on success, else 0 and empty.
    int Create(int width, int height, int type, ::CPalette* palette);
    // Replaces the held image by the picture at `name` (through the file
    // system); 1 on success, else 0 and empty.
    int Load(const char* name);
    // Copies the source rectangle of the picture (top-down coordinates) to
    // the destination's top-left corner; with a palette, it is selected into
    // the context as a background palette for the copy. Returns the number
    // of rows given to the copy, 0 when empty.
    int Paint(mfc::CDC* dc, const mfc::RECT& dest, const mfc::RECT& source, mfc::CPalette* palette) const;

    bool IsEmpty() const { return m_pImage == nullptr; }
    TImg* GetImage() const { return m_pImage; }
    const mfc::BITMAPINFO* GetInfo() const { return m_pBmInfo; }
    void* GetBits() const { return m_pBits; }
    // The picture's width and height in pixels (0 when empty).
    int Width() const;
    int Height() const;

private:
    void Take(TImg* image);
    void Destroy();

    mfc::BITMAPINFO* m_pBmInfo = nullptr;
    void* m_pBits = nullptr;
    TImg* m_pImage = nullptr;
};

class CEditMemDC {
public:
    CEditMemDC() = default;
    virtual ~CEditMemDC();
    CEditMemDC(const CEditMemDC&) = delete;
    CEditMemDC& operator=(const CEditMemDC&) = delete;

    // Replaces the held context by one on the image; whether it succeeded.
    bool Create(CEditImage& image);
    // Ends the held context (before its image goes).
    void Destroy();
    // The library's image copy with the held context.
    void Draw(TImg* image, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
              std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap);
    void Draw(void* bitmap, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
              std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap);
    // An engine image's current frame, drawn with the held context.
    void DrawImage(CImage* image, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                   std::int16_t sx, std::int16_t sy);
    void* GetContext() const { return m_dc; }

private:
    void* m_dc = nullptr;
};

// Shows a picture at its natural size; the user cannot make it larger.
class CImagePreviewDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 286;
    explicit CImagePreviewDlg(mfc::CWnd* parent = nullptr) : mfc::CDialog(IDD, parent) {}

    // Loads the picture; the stored size becomes its absolute width and
    // height, or 0 by 0 when it cannot be loaded. Returns the load result.
    int LoadImage(const char* name);

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(mfc::CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(mfc::MINMAXINFO* info) override;

    int GetStoredWidth() const { return m_width; }
    int GetStoredHeight() const { return m_height; }
    const CEditImage& GetPicture() const { return m_image; }

private:
    CEditImage m_image;
    int m_width = 0;
    int m_height = 0;
};
