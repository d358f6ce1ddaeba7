/*
 * Keeps one full-screen wait window alive behind a nesting counter. The free functions share the
 * counter and the window pointer through State(), and the window's destructor clears that pointer
 * itself. A stage text runs from SetLoadingText through the window's SetText, which also tells the
 * players of a network session, to PumpAndPresent, which draws it and serves the connection. The
 * members of CInGameProgramServices at the end pass the program's requests on to the free
 * functions.
 */
#include "game/ui/frontend/LoadingScreen.h"

#include "engine/files/Vfs.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ProgramServices.h"
#include "game/session/SessionMessages.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Strings.h"

#include <cstdio>

namespace {

constexpr TColorRGB kLineColour = 0xFFFFFF;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
constexpr std::uint32_t kBusyCursor = kCursorWait;
constexpr std::uint32_t kNormalCursor = 0;

struct TLoadingState {
    int count = 0;
    CLoadingScreen* window = nullptr;
};

TLoadingState& State() {
    static TLoadingState state;
    return state;
}

// Null while there is no screen window or it has no desktop; ShowLoadingScreen then still counts
// the request but makes no window.
CDesktop* LoadingDesktop() {
    if (CWindow* root = GetToolkitSessionServices().GetScreenWindow())
        if (root->GetDesktop())
            return root->GetDesktop();
    return nullptr;
}

// Paints and presents what changed, then serves the network, so that the
// screen and the connection stay alive through a long load.
void PumpAndPresent(CDesktop* desktop) {
    // Without a desktop there is nothing to draw, yet the network is still served.
    if (desktop) {
        desktop->UpdateRegions(0);
        desktop->Repaint();
    }
    GetProgramServices().PumpNetMessages();
}

void SendToPlayers(const char* text) {
    if (TNetSession* session = GetGameSessionState().netSession)
        SendWaitScreenMessage(*session, text ? text : "");
}

} // namespace

CLoadingScreen::CLoadingScreen(CWindow* desktop, const char* text, bool withPicture)
    : CWindow(desktop, nullptr, WS_VISIBLE) {
    // Used only when no desktop is found. The edges are inclusive, so 0 to 799 is 800 pixels wide.
    TRect screen = {0, 0, 799, 599};
    if (CDesktop* top = GetDesktop())
        screen = top->Rect();
    // The base class got no rectangle, so the size is set here, before PlaceLines works from
    // m_rect.
    SetRect(&screen, TRUE, TRUE);
    std::snprintf(m_text, sizeof m_text, "%s", text ? text : "");
    if (CDesktop* top = GetDesktop())
        top->InvalidateRect(&top->Rect(), top, TRUE);
    if (withPicture) {
        // A look of this machine only: the interface's own sequence.
        m_pictureNumber = GetLocalRandom(1, kLoadingPictureCount);
        char path[64];
        std::snprintf(path, sizeof path, "IMAGES\\screens\\waitscr\\screen%d.bmp", m_pictureNumber);
        // A picture that is not there leaves the screen black.
        if (VfsExists(path))
            m_picture = GetImage(path, nullptr);
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    for (int i = 0; i < 2; ++i) {
        m_lines[i] = new CCaptionCtl(this, &m_rect, 0, WS_VISIBLE | WS_TRANSPARENT);
        m_lines[i]->SetFont(ui.GetInterfaceFont(), FALSE);
        m_lines[i]->SetColors(kLineColour, kNone, kNone, FALSE);
        m_lines[i]->SetText(i == 0 ? m_text : m_detail, FALSE);
    }
    PlaceLines();
    // The first text goes out from here, so ShowLoadingScreen need not call SetText for a new
    // window.
    SendToPlayers(m_text);
}

CLoadingScreen::~CLoadingScreen() {
    // Taken down with the desktop, the window is gone for the counter too.
    if (State().window == this)
        State().window = nullptr;
    if (CDesktop* top = GetDesktop())
        top->InvalidateRect(&top->Rect(), top, TRUE);
    // Each deleted child must leave the child list, or this loop would not end.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_picture;
}

void CLoadingScreen::PlaceLines() {
    // The stage line 25 pixels above the bottom, the detail 25 above it.
    for (int i = 0; i < 2; ++i) {
        // The bottom edge is inclusive, hence the + 1: with bottom 599 the stage line starts at
        // 575 and the detail at 550.
        const int top = m_rect.bottom + 1 - (i == 0 ? 25 : 50);
        const TRect line = {std::int16_t(m_rect.left + 20), std::int16_t(top), m_rect.right,
                            std::int16_t(top + 20)};
        m_lines[i]->SetRect(&line, TRUE, TRUE);
    }
}

void CLoadingScreen::Paint(CDC* dc, const TRect* clip) {
    const BYTE black[3] = {0, 0, 0};
    DWORD pixel = 0;
    dc->ColorToPixel(black, &pixel);
    dc->FillRect(clip ? clip : &m_rect, pixel);
    if (m_picture) {
        const int width = m_rect.right - m_rect.left + 1;
        const int height = m_rect.bottom - m_rect.top + 1;
        // Half the spare room goes on each side: a 1024 by 768 window puts the picture 112 pixels
        // in and 84 down.
        m_picture->Draw(dc, m_rect.left + (width - kPictureWidth) / 2,
                        m_rect.top + (height - kPictureHeight) / 2, 32000, 32000, 0, 0);
    }
}

void CLoadingScreen::SetText(const char* text) {
    std::snprintf(m_text, sizeof m_text, "%s", text ? text : "");
    m_lines[0]->SetText(m_text, TRUE);
    Invalidate(nullptr, TRUE);
    SendToPlayers(m_text);
}

// Unlike SetText this neither reaches the other players nor needs a presentation of its own: the
// callers here present right afterwards.
void CLoadingScreen::SetDetail(const char* text) {
    std::snprintf(m_detail, sizeof m_detail, "%s", text ? text : "");
    m_lines[1]->SetText(m_detail, TRUE);
    Invalidate(nullptr, TRUE);
}

int ShowLoadingScreen(const char* key, bool withPicture, const char* detail) {
    TLoadingState& s = State();
    // Counted before anything can fail, so each show needs its hide even when no window was made.
    ++s.count;
    if (s.window) {
        // The detail goes first because SetLoadingText ends by presenting, so one paint shows both
        // lines. A null detail wipes the earlier one, and withPicture has no effect on a window
        // that already stands.
        s.window->SetDetail(detail);
        SetLoadingText(key);
        return s.count;
    }
    const char* text = key ? GetString("msg", key, 0) : nullptr;
    GetViewServices().SetGameCursor(kBusyCursor);
    CDesktop* desktop = LoadingDesktop();
    if (desktop) {
        // A missing key and an empty table text both fall back to "Loading...".
        s.window = new CLoadingScreen(desktop, text && *text ? text : "Loading...", withPicture);
        s.window->SetDetail(detail);
    }
    PumpAndPresent(desktop);
    return s.count;
}

int HideLoadingScreen() {
    TLoadingState& s = State();
    // The test needs the count from before the decrement: after two shows the first hide sees 2
    // and leaves the window, the second sees 1 and deletes it. A hide at 0 touches neither window
    // nor cursor.
    const int before = s.count;
    --s.count;
    if (before == 1) {
        delete s.window;
        s.window = nullptr;
        GetViewServices().SetGameCursor(kNormalCursor);
    }
    // An unbalanced hide does not leave the count below idle.
    if (s.count < 0)
        s.count = 0;
    return s.count;
}

void SetLoadingText(const char* key) {
    TLoadingState& s = State();
    if (!s.window)
        return;
    s.window->SetText(key ? GetString("msg", key, 0) : nullptr);
    PumpAndPresent(s.window->GetDesktop());
}

CLoadingScreen* GetLoadingScreen() {
    return State().window;
}

int GetLoadingScreenCount() {
    return State().count;
}

void ResetLoadingScreen() {
    TLoadingState& s = State();
    delete s.window;
    s.window = nullptr;
    s.count = 0;
}

// ---- The program's loading screen ----

void CInGameProgramServices::ShowLoadingScreen(const char* textKey) {
    ::ShowLoadingScreen(textKey, true, nullptr);
}

// The leading :: picks the free function; without it the name would find this member, which would
// call itself forever.
void CInGameProgramServices::HideLoadingScreen() {
    ::HideLoadingScreen();
}

void CInGameProgramServices::SetLoadingText(const char* textKey) {
    ::SetLoadingText(textKey);
}
