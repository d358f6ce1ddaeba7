// The splash window: the editor's picture shown over the main window when it
// appears, until five seconds have passed or the user presses a key or a
// mouse button. Without its picture there is no splash.
#pragma once

#include "compat/mfc/Wnd.h"
#include "mapeditor/app/EditImage.h"

class CSplashWnd : public mfc::CWnd {
public:
    // Whether the next ShowSplashScreen shows anything (the command line's
    // "nologo" turns it off).
    static void EnableSplashScreen(bool enable);
    // Shows the one splash window, unless it is off, shown already, or its
    // picture cannot be loaded.
    static void ShowSplashScreen(mfc::CWnd* parent);
    // A key or mouse button press while the splash shows hides it and is
    // eaten (true); anything else, or no splash, goes on (false).
    static bool PreTranslateAppMessage(UINT message);
    static void HideSplashScreen();
    static CSplashWnd* Current();

    void OnPaint() override;
    void OnTimer(mfc::UINT_PTR id) override;
    void OnLButtonDown(UINT flags, mfc::CPoint point) override;
    void OnRButtonDown(UINT flags, mfc::CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void PostNcDestroy() override;

private:
    CSplashWnd() = default;
    ~CSplashWnd() override;
    CEditImage m_image;
};

// The splash picture, inside the game's folders.
constexpr const char* kSplashImage = "IMAGES\\SCREENS\\splash.bmp";
constexpr UINT kSplashMilliseconds = 5000;
