// CTitleScreen: one full picture of IMAGES\SCREENS\ with a song, until the
// song ends, the fall-back time runs out or the player clicks. In intro mode
// it stands over the main menu at a normal start; in outro mode it ends the
// game as it opens and the run as it closes. The picture keeps the mouse
// while it is shown.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/platform/windows/WindowWatch.h"

class CImage;

// The screen's own messages.
constexpr DWORD kTitleStartMessage = 7843769;
constexpr DWORD kTitleCloseMessage = 7843768;
// The song starts this long after the picture shows.
constexpr DWORD kTitleStartDelay = 100;

class CTitleScreen : public CWindow {
public:
    // The picture "IMAGES\SCREENS\" + `picture`; `outro` non-zero for the
    // outro mode; `fallbackMs` the time shown when no song plays.
    CTitleScreen(CWindow* desktop, const char* picture, int outro, int fallbackMs);
    ~CTitleScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // A left or right button release closes the picture.
    void OnMouse(DWORD code, const TPoint* point) override;
    // The start and close messages.
    LRESULT OnMessage(tagWndMsg* msg) override;

    bool IsOutro() const { return m_outro != 0; }
    CImage* GetPicture() const { return m_picture; }
    // The delay of the close message posted at the start (0 before it).
    DWORD GetCloseDelay() const { return m_closeDelay; }

private:
    void Start();
    void Close();

    int m_outro = 0;
    CImage* m_picture = nullptr;
    int m_fallbackMs = 0;
    DWORD m_closeDelay = 0;
    CWindowWatch m_savedOwner;
};

// The live title picture, null when none.
CTitleScreen* GetTitleScreen();
