/*
 * Wraps the image library's pictures and drawing contexts for the editor and shows a picture in a
 * dialog sized to fit it. CEditImage owns its picture and caches the header and pixel pointers
 * that Paint hands to Windows. CEditMemDC owns a context made on such a picture and forwards
 * drawing calls to it. The dialog expects LoadImage before it opens, because OnInitDialog works
 * out the window size from the picture.
 */
#include "mapeditor/app/EditImage.h"

#include "gamedata/ExportedQuorImages.h"

#include <cstdlib>

// ---- Image ----

CEditImage::~CEditImage() {
    Destroy();
}

// Clearing the pointers lets this be called again, as Create, Load and the destructor do. The
// header and pixel pointers belong to the picture and are not freed separately.
void CEditImage::Destroy() {
    if (m_pImage != nullptr)
        ZykDestroyImg(m_pImage);
    m_pImage = nullptr;
    m_pBmInfo = nullptr;
    m_pBits = nullptr;
}

// Takes ownership without freeing an earlier picture, so callers run Destroy first. On null the
// cached pointers stay null from that call.
void CEditImage::Take(TImg* image) {
    m_pImage = image;
    if (image == nullptr)
        return;
    m_pBmInfo = static_cast<mfc::BITMAPINFO*>(ZykImgInfo(image));
    m_pBits = ZykImgBits(image);
}

int CEditImage::Create(int width, int height, int type, ::CPalette* palette) {
    Destroy();
    // The size is cut to 16 bits and the type to its low byte, so larger values do not arrive
    // intact.
    Take(ZykCreateImg(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
                      static_cast<std::int16_t>(static_cast<BYTE>(type)), palette));
    return m_pImage != nullptr ? 1 : 0;
}

int CEditImage::Load(const char* name) {
    Destroy();
    Take(ZykLoadImg(name));
    return m_pImage != nullptr ? 1 : 0;
}

// The library may store a negative size, as for a top-down picture, so callers get the absolute
// value.
int CEditImage::Width() const {
    return m_pImage != nullptr ? std::abs(ZykImgWidth(m_pImage)) : 0;
}

int CEditImage::Height() const {
    return m_pImage != nullptr ? std::abs(ZykImgHeight(m_pImage)) : 0;
}

// Copies pixels one to one: only the left and top of dest are used, and the extent comes from
// source. Returns the number of lines set, or 0 without a picture or context.
int CEditImage::Paint(mfc::CDC* dc, const mfc::RECT& dest, const mfc::RECT& source,
                      mfc::CPalette* palette) const {
    if (m_pImage == nullptr || dc == nullptr)
        return 0;
    mfc::CPalette* previous = nullptr;
    if (palette != nullptr)
        previous = dc->SelectPalette(palette, TRUE);
    dc->SetStretchBltMode(mfc::COLORONCOLOR);
    const int height = Height();
    // A bottom-up picture counts its source rows from the last row upward; a
    // top-down one (negative stored height) from the first row down.
    const bool topDown = ZykImgHeight(m_pImage) < 0;
    // For a picture 100 rows high and source rows 10 to 30, a bottom-up picture starts at 100 - 30
    // = 70, a top-down one at 10.
    const int sourceY = topDown ? source.top : height - source.bottom;
    const int lines =
        dc->SetDIBitsToDevice(dest.left, dest.top, static_cast<DWORD>(source.right - source.left),
                              static_cast<DWORD>(source.bottom - source.top), source.left, sourceY, 0,
                              static_cast<UINT>(height), m_pBits, m_pBmInfo, mfc::DIB_RGB_COLORS);
    // Puts the caller's palette back, so the context leaves as it came.
    if (palette != nullptr)
        dc->SelectPalette(previous, TRUE);
    return lines;
}

// ---- Drawing context ----

CEditMemDC::~CEditMemDC() {
    if (m_dc != nullptr)
        ZykDestroyDC(m_dc);
}

void CEditMemDC::Destroy() {
    if (m_dc != nullptr)
        ZykDestroyDC(m_dc);
    // Cleared so that the destructor does not free the same context again.
    m_dc = nullptr;
}

bool CEditMemDC::Create(CEditImage& image) {
    if (m_dc != nullptr)
        ZykDestroyDC(m_dc);
    if (image.GetImage() != nullptr)
        m_dc = ZykCreateMemDC(image.GetImage());
    return m_dc != nullptr;
}

void CEditMemDC::Draw(TImg* image, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
                      std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap) {
    ZykDraw(m_dc, image, dx, dy, sx, sy, width, height, key, colorMap);
}

void CEditMemDC::Draw(void* bitmap, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
                      std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap) {
    ZykDraw(m_dc, bitmap, dx, dy, sx, sy, width, height, key, colorMap);
}

void CEditMemDC::DrawImage(CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                           std::int16_t height, std::int16_t sx, std::int16_t sy) {
    QuorDrawImage(m_dc, image, x, y, width, height, sx, sy);
}

// ---- Preview dialog ----

int CImagePreviewDlg::LoadImage(const char* name) {
    const int loaded = m_image.Load(name);
    m_width = loaded ? m_image.Width() : 0;
    m_height = loaded ? m_image.Height() : 0;
    return loaded;
}

BOOL CImagePreviewDlg::OnInitDialog() {
    mfc::CDialog::OnInitDialog();
    // Without a picture the dialog keeps its own size.
    if (m_image.IsEmpty())
        return TRUE;
    mfc::CRect window;
    mfc::CRect client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Adds the borders and title bar, turning the picture size into the outer window size. A
    // window 116 wide with a client area of 100 adds 16, so a picture 200 wide needs 216.
    // OnGetMinMaxInfo uses the sum as the upper limit for resizing.
    m_width += window.Width() - client.Width();
    m_height += window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, m_width, m_height, mfc::SWP_NOMOVE | mfc::SWP_NOZORDER);
    return TRUE;
}

BOOL CImagePreviewDlg::OnEraseBkgnd(mfc::CDC* dc) {
    if (m_image.IsEmpty())
        return mfc::CDialog::OnEraseBkgnd(dc);
    mfc::CRect client;
    GetClientRect(&client);
    // The picture is drawn as the background, unscaled from its top left corner. Returning TRUE
    // tells Windows that the erasing is done.
    m_image.Paint(dc, client, client, nullptr);
    return TRUE;
}

void CImagePreviewDlg::OnSize(UINT type, int cx, int cy) {
    mfc::CDialog::OnSize(type, cx, cy);
    // Asks for erasing too, since the picture is drawn only in OnEraseBkgnd.
    Invalidate(TRUE);
}

void CImagePreviewDlg::OnGetMinMaxInfo(mfc::MINMAXINFO* info) {
    if (m_image.IsEmpty()) {
        mfc::CDialog::OnGetMinMaxInfo(info);
        return;
    }
    info->ptMaxTrackSize.x = m_width;
    info->ptMaxTrackSize.y = m_height;
}
