/*
 * Shows one picture with a song and then removes itself. The constructor takes the mouse and posts
 * the start message; Start plays the song and posts the close message with a delay, while a button
 * release sends the same close message without waiting. Close stops the music, asks for the
 * program's exit in outro mode and deletes the object. The previous mouse owner is saved at
 * construction and restored by the destructor.
 */
#include "game/ui/frontend/TitleScreen.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/sound/GameMidiStream.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/sound/Music.h"

#include <string>

namespace {

const char kFolder[] = "IMAGES\\SCREENS\\";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

CTitleScreen* g_title = nullptr;

} // namespace

CTitleScreen::CTitleScreen(CWindow* desktop, const char* picture, int outro, int fallbackMs)
    : CWindow(desktop, nullptr, WS_VISIBLE), m_outro(outro), m_fallbackMs(fallbackMs < 0 ? 0 : fallbackMs) {
    g_title = this;
    // Without a name m_picture stays null, and Paint fills the rectangle with colour 0.
    if (picture && *picture)
        m_picture = GetImage((std::string(kFolder) + picture).c_str(), nullptr);
    CentreOnScreen(*this, m_picture, kScreenWidth, kScreenHeight);
    PostMessage(this, kTitleStartMessage, 0, 0, kTitleStartDelay);
    // The clicks belong to the picture while it stands.
    if (CDesktop* top = GetDesktop()) {
        // Read before SetMouseOwner replaces it; afterwards it would name this window.
        m_savedOwner.Watch(top->GetMouseOwner());
        top->SetMouseOwner(this);
        top->BringChildToTop(this, TRUE);
    }
    Invalidate(nullptr, TRUE);
    if (m_outro)
        DestroyGame();
}

CTitleScreen::~CTitleScreen() {
    if (g_title == this)
        g_title = nullptr;
    // The mouse goes back only if this window still holds it, so an owner that took over meanwhile
    // keeps it.
    if (CDesktop* top = GetDesktop())
        if (top->GetMouseOwner() == this)
            top->SetMouseOwner(m_savedOwner.Window() != this ? m_savedOwner.Window() : nullptr);
    delete m_picture;
    Invalidate(nullptr, FALSE);
}

void CTitleScreen::Paint(CDC* dc, const TRect*) {
    if (!m_picture)
        dc->FillRect(&m_rect, 0);
    DrawPicture(dc, m_picture, m_rect.left, m_rect.top);
}

void CTitleScreen::OnMouse(DWORD code, const TPoint*) {
    if (code == WMSG_LBUTTONUP || code == WMSG_RBUTTONUP)
        SendMessage(this, kTitleCloseMessage, 0, 0, 0);
}

LRESULT CTitleScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kTitleStartMessage:
        Start();
        return 1;
    case kTitleCloseMessage:
        Close();
        return 1;
    default:
        return CWindow::OnMessage(msg);
    }
}

void CTitleScreen::Start() {
    PlayMusicFile(m_outro ? "outro" : "intro");
    // The constructor raises a negative fallback to 0, which closes the screen without further
    // delay when no song plays. With a fallback of 5000 and a playing song of 62000 ms, the close
    // message waits 62000.
    DWORD delay = DWORD(m_fallbackMs);
    CGameMidiStream* player = GetMusicPlayer();
    if (player && IsSongPlaying())
        delay = player->GetLengthMs();
    m_closeDelay = delay;
    PostMessage(this, kTitleCloseMessage, 0, 0, delay);
}

void CTitleScreen::Close() {
    // The cursor stays hidden over both repaints and comes back as the last step.
    HideGameCursor();
    StopMusic();
    CDesktop* top = GetDesktop();
    if (top)
        top->Repaint();
    // Copied because the mode is still needed after the object has been deleted.
    const bool outro = m_outro != 0;
    if (outro)
        RequestExit(0);
    delete this;
    // The screen underneath (the main menu at a start) shows again.
    if (!outro)
        if (CGameScreen* screen = GetGameScreen())
            screen->Invalidate(nullptr, TRUE);
    if (top)
        top->Repaint();
    ShowGameCursor();
}

CTitleScreen* GetTitleScreen() {
    return g_title;
}

CWindow* OpenTitleScreen(CDesktop* desktop, const char* picture, int outro, int ms) {
    if (!desktop)
        return nullptr;
    // One picture at a time: the newer one replaces the older.
    delete GetTitleScreen();
    return new CTitleScreen(desktop, picture, outro, ms);
}
