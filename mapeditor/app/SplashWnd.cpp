/*
 * Runs at most one splash window, tracked by g_splash. ShowSplashScreen loads the picture, centres
 * and creates the window and starts its timer; the timer, the window's own input handlers and
 * PreTranslateAppMessage all end in HideSplashScreen. The window object owns itself: destroying
 * the window leads to PostNcDestroy, which deletes the object, and the destructor clears g_splash
 * so that another splash can be shown.
 */
#include "mapeditor/app/SplashWnd.h"

#include "compat/mfc/AfxTypes.h"

#include <cstdlib>

namespace {

bool g_enabled = true;
CSplashWnd* g_splash = nullptr;
constexpr mfc::UINT_PTR kTimer = 1;

} // namespace

void CSplashWnd::EnableSplashScreen(bool enable) {
    g_enabled = enable;
}

CSplashWnd* CSplashWnd::Current() {
    return g_splash;
}

void CSplashWnd::ShowSplashScreen(mfc::CWnd* parent) {
    if (!g_enabled || g_splash != nullptr)
        return;
    auto* splash = new CSplashWnd;
    if (!splash->m_image.Load(kSplashImage)) {
        delete splash;
        return;
    }
    const int width = std::abs(splash->m_image.Width()), height = std::abs(splash->m_image.Height());
    // Centred over the main window.
    mfc::RECT place{0, 0, width, height};
    if (parent != nullptr && parent->GetWidget() != nullptr) {
        mfc::RECT frame{};
        parent->GetWindowRect(&frame);
        // A frame from 100 to 1100 and a picture 640 wide give 100 + (1000 - 640) / 2 = 280; a
        // picture wider than the frame hangs over on both sides.
        place.left = frame.left + (frame.right - frame.left - width) / 2;
        place.top = frame.top + (frame.bottom - frame.top - height) / 2;
        place.right = place.left + width;
        place.bottom = place.top + height;
    }
    // Set before Create, so that Current() already answers while the window is being created.
    g_splash = splash;
    if (!splash->Create(nullptr, "", 0, place, nullptr, 0)) {
        g_splash = nullptr;
        delete splash;
        return;
    }
    splash->SetTimer(kTimer, kSplashMilliseconds);
    splash->UpdateWindow();
}

bool CSplashWnd::PreTranslateAppMessage(UINT message) {
    if (g_splash == nullptr)
        return false;
    switch (message) {
    case mfc::WM_KEYDOWN:
    case mfc::WM_LBUTTONDOWN:
    case mfc::WM_RBUTTONDOWN:
        HideSplashScreen();
        return true;
    default:
        return false;
    }
}

void CSplashWnd::HideSplashScreen() {
    if (g_splash != nullptr)
        g_splash->DestroyWindow();
}

CSplashWnd::~CSplashWnd() {
    // A splash deleted before it was stored in g_splash leaves the pointer alone.
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::OnPaint() {
    if (mfc::CDC* dc = GetPaintDC()) {
        const mfc::RECT whole{0, 0, std::abs(m_image.Width()), std::abs(m_image.Height())};
        m_image.Paint(dc, whole, whole, nullptr);
    }
}

void CSplashWnd::OnTimer(mfc::UINT_PTR id) {
    if (id == kTimer)
        HideSplashScreen();
}

void CSplashWnd::OnLButtonDown(UINT, mfc::CPoint) {
    HideSplashScreen();
}

void CSplashWnd::OnRButtonDown(UINT, mfc::CPoint) {
    HideSplashScreen();
}

void CSplashWnd::OnKeyDown(UINT, UINT, UINT) {
    HideSplashScreen();
}

void CSplashWnd::PostNcDestroy() {
    delete this;
}
