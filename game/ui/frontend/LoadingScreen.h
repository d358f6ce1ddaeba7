// The loading screen: a full-screen window with an optional picture and two
// lines of text at the bottom left that stands while the game loads data,
// creates, restarts or loads a game. Callers bracket long work with
// ShowLoadingScreen and HideLoadingScreen, which nest: the window comes with
// the first show and goes with the hide that balances it. Each stage text
// paints and presents the screen at once and serves the network, so that a
// long load neither freezes the display nor drops the other players.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstddef>

class CCaptionCtl;
class CImage;

constexpr std::size_t kLoadingTextSize = 256;
// The pictures "IMAGES\screens\waitscr\screen1.bmp" to "screen6.bmp".
constexpr int kLoadingPictureCount = 6;

class CLoadingScreen : public CWindow {
public:
    // Covers the whole screen under `desktop`; the picture is drawn at
    // random from the interface's own sequence when `withPicture` is set.
    CLoadingScreen(CWindow* desktop, const char* text, bool withPicture);
    ~CLoadingScreen() override;

    // Black, then the picture centred.
    void Paint(CDC* dc, const TRect* clip) override;

    // The stage line (null gives an empty line); a network game's other
    // players are told the same text for their wait screens.
    void SetText(const char* text);
    // The detail line below the picture (null gives an empty line).
    void SetDetail(const char* text);

    const char* GetText() const { return m_text; }
    const char* GetDetail() const { return m_detail; }
    int GetPictureNumber() const { return m_pictureNumber; }
    bool HasPicture() const { return m_picture != nullptr; }

private:
    void PlaceLines();

    char m_text[kLoadingTextSize] = {};
    char m_detail[kLoadingTextSize] = {};
    CImage* m_picture = nullptr;
    int m_pictureNumber = 0;
    CCaptionCtl* m_lines[2] = {};
};

// Raises the count of open requests. The first (or any while no window
// exists) makes the window with the text of section "msg", key `key`
// ("Loading..." when there is none), shows the busy cursor, paints at once
// and serves the network; later ones set the detail line and the text.
// The new count.
int ShowLoadingScreen(const char* key, bool withPicture, const char* detail);
// Lowers the count; the call that brings it from 1 to 0 deletes the window
// and restores the normal cursor. The new count.
int HideLoadingScreen();
// The stage text of section "msg", key `key`, while the window exists: it is
// shown at once and the network is served.
void SetLoadingText(const char* key);

CLoadingScreen* GetLoadingScreen();
int GetLoadingScreenCount();
// Puts the counter and window back to idle (the program's end).
void ResetLoadingScreen();
