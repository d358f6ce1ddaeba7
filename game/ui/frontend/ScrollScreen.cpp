/*
 * Runs a story crawl that takes over the mouse, the music and the sound mixer, and pauses a
 * single-player game while it stands. The constructor builds the controls and posts delayed
 * messages to its own window: one starts the speech, the other moves the text box and posts itself
 * again until the duration is over. The text's place is worked out from the elapsed time, not
 * added up step by step, so late ticks do not slow the crawl. The button, the keys, the end of a
 * self-closing crawl and the opening of another scroll lead to Close, which deletes the object,
 * and the destructor gives back what the constructor and the speech took.
 */
#include "game/ui/frontend/ScrollScreen.h"

#include "compat/VirtualKeys.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/buildings/Items.h"
#include "game/platform/support/MsgHeap.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/QuorSound.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"

#include <algorithm>
#include <cstring>

namespace {

const char kBackground[] = "IMAGES\\screens\\S_Scrplay\\back.bmp";
const char kWideBackground[] = "IMAGES\\screens\\S_Scrplay\\back1.bmp";
const char kButton[] = "IMAGES\\screens\\S_Scrplay\\ok.bmp";
const char kWideButton[] = "IMAGES\\screens\\S_Scrplay\\ok1.bmp";
// The pause reason of a window over the game.
constexpr int kPauseReason = 7;
// The size used when the screen's rectangle is empty or the background picture could not be had.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 25;
// The text box starts this tall; the layout shrinks it to the text.
constexpr int kTextBoxHeight = 32000;
constexpr DWORD kTextBoxStyle = 1027; // visible, transparent, shrinks to its text
constexpr DWORD kNoColour = 0xFFFFFFFF;
// The text frames and the picture's place, from the background's corner.
constexpr TRect kFrame = {509, 250, 747, 537};
constexpr TRect kWideFrame = {333, 172, 547, 534};
constexpr TRect kPictureArea = {87, 75, 383, 469};
constexpr TPoint kButtonAt = {168, 538};
constexpr TPoint kWideButtonAt = {113, 510};

CScrollScreen* g_scrollScreen = nullptr;
// Set when a scroll stops the music; tells the destructor that the music now playing is the
// story's to stop.
bool g_musicInterrupted = false;

// Adding 16-bit coordinates gives an int, so each sum is cut back to the 16 bits that TRect holds.
TRect Offset(const TRect& r, const TPoint& by) {
    return {std::int16_t(r.left + by.x), std::int16_t(r.top + by.y), std::int16_t(r.right + by.x),
            std::int16_t(r.bottom + by.y)};
}

} // namespace

CScrollScreen::CScrollScreen(CWindow* parent, const char* text, const char* picturePath,
                             const char* speechPath, const char* musicPath, DWORD closeAtEnd,
                             DWORD durationMs)
    : CWindow(parent, nullptr, WS_VISIBLE), m_duration(durationMs), m_closeAtEnd(closeAtEnd) {
    CToolkitSessionServices& session = GetToolkitSessionServices();
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        // Remembered so that the destructor resumes only a game that this screen paused.
        m_paused = true;
    }
    g_scrollScreen = this;
    CToolkitInterfaceServices& keys = GetToolkitInterfaceServices();
    m_hotkeyGroup = keys.AddHotkeyGroup(this);
    // Without a group no keys are bound, and the OK button still closes the screen.
    if (m_hotkeyGroup) {
        keys.BindHotkey(VK_ESCAPE, m_hotkeyGroup, 0, 0);
        keys.BindHotkey(VK_RETURN, m_hotkeyGroup, 0, 0);
    }
    if (CDesktop* desktop = GetDesktop()) {
        // The present owner must be noted before this screen takes the mouse, or the destructor
        // would have nobody to hand it back to.
        m_savedOwner.Watch(desktop->GetMouseOwner());
        desktop->SetMouseOwner(this);
    }

    // The background, centred on the screen, is the window: the paused game
    // and its HUD stay in sight around it (the window still takes every
    // point of the screen, as the desktop's input is its own).
    TRect screen = GameScreenRect(this);
    if (screen.left > screen.right)
        screen = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    const bool withPicture = picturePath && *picturePath;
    // Without a picture the text gets the other layout: its own background, frame, button sheet
    // and button place.
    m_wide = !withPicture;
    m_background = GetImage(withPicture ? kBackground : kWideBackground, nullptr);
    const int width = m_background ? m_background->GetWidth() : kScreenWidth;
    const int height = m_background ? m_background->GetHeight() : kScreenHeight;
    const TRect own = CentredRect(screen, width, height);
    SetRect(&own, TRUE, TRUE);
    m_origin = {own.left, own.top};

    if (text && *text) {
        const std::size_t length = std::strlen(text);
        // The screen keeps its own copy, with the terminating zero, because the text box uses it
        // long after the caller's string may be gone.
        m_text = new char[length + 1];
        std::memcpy(m_text, text, length + 1);
    }
    if (withPicture) {
        // Drawn with its own colour key, pure green; a missing file is left
        // out.
        if (VfsExists(picturePath))
            m_picture = GetImage(picturePath, nullptr);
    }

    const TRect frame = Offset(m_wide ? kWideFrame : kFrame, m_origin);
    m_frame = new CWindow(this, &frame, WS_VISIBLE | WS_TRANSPARENT);
    if (m_text) {
        CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
        // Kept inside the 16-bit coordinates on a tall screen.
        const TRect box = {frame.left, frame.bottom, frame.right,
                           std::int16_t(std::min(frame.bottom + kTextBoxHeight - 1, 32767))};
        // The box is a child of the frame window and starts with its top on the frame's bottom
        // edge, the same place that TextTopAt gives for zero elapsed time.
        m_textBox = new CTextBox(m_frame, &box, 0, kTextBoxStyle);
        m_textBox->SetFont(0, ui.GetInterfaceFont());
        m_textBox->SetTextColour(ui.GetDefaultTextColour());
        m_textBox->SetText(m_text, FALSE);
        TRect laidOut;
        m_textBox->GetRect(&laidOut);
        // Read after SetText, when the box has shrunk to its text. Edges are inclusive, hence the
        // plus one: top 10 and bottom 19 are 10 rows.
        m_textHeight = laidOut.bottom - laidOut.top + 1;
    }

    m_buttonSheet = CreateSpriteSheet(nullptr, m_wide ? kWideButton : kButton, kButtonWidth, kButtonHeight, 4,
                                      1, SHEET_NO_KEY, false);
    const TPoint at = m_wide ? kWideButtonAt : kButtonAt;
    const TRect okRect =
        RectAt({m_origin.x, m_origin.y, m_origin.x, m_origin.y}, at.x, at.y, kButtonWidth, kButtonHeight);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    m_ok = new CTextButton(this, &okRect, m_buttonSheet, "NRSD", "general", "close", ui.GetInterfaceFont(),
                           CAPTION_CENTRE, colour, kNoColour, kNoColour, kNoColour, kScrollOkId, 0,
                           WS_VISIBLE | WS_TRANSPARENT, kNoColour);

    // The story's own music replaces the song that plays.
    if (GetSoundOptions().musicOn) {
        StopMusic();
        g_musicInterrupted = true;
        if (musicPath && *musicPath)
            PlayMusicPath(musicPath);
    }

    // A std::string cannot be assigned from null; without a path the member stays empty and
    // StartSpeech plays nothing.
    if (speechPath)
        m_speechPath = speechPath;
    PostMessage(this, kScrollSpeechMessage, 0, 0, kScrollSpeechDelayMs);
    // With neither a text to move nor an end to wait for, no tick is posted and the screen simply
    // stands until the player closes it.
    if (m_textBox || m_closeAtEnd) {
        m_running = 1;
        m_start = Now();
        PostMessage(this, kScrollTickMessage, 0, 0, kScrollTickMs);
    }
    if (CDesktop* desktop = GetDesktop())
        desktop->BringChildToTop(this, TRUE);
    Invalidate(nullptr, TRUE);
}

CScrollScreen::~CScrollScreen() {
    if (m_hotkeyGroup)
        GetToolkitInterfaceServices().RemoveHotkeyGroup(m_hotkeyGroup);
    // Cleared only while it still points here, so a newer screen would keep its entry.
    if (g_scrollScreen == this)
        g_scrollScreen = nullptr;
    // The mouse goes back only if this screen still holds it; a window that took it in the
    // meantime keeps it.
    if (CDesktop* desktop = GetDesktop())
        if (desktop->GetMouseOwner() == this)
            desktop->SetMouseOwner(m_savedOwner.Window() != this ? m_savedOwner.Window() : nullptr);
    delete m_background;
    // The speech goes before the mixer leaves its speech mode, which may
    // make the sound cache anew.
    CSoundSystem* sound = GetSoundSystem();
    if (sound && m_speechChannel >= 0)
        sound->StopSoundChannel(m_speechChannel);
    ReleaseSound(m_speech);
    if (sound)
        sound->DoneSoundMixer();
    delete m_picture;
    // The controls that draw from the sheet and the text go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    if (g_musicInterrupted)
        StopMusic();
    g_musicInterrupted = false;
    FreeSpriteSheet(m_buttonSheet, true);
    delete[] m_text;
    // Starts the mixing again that StartSpeech stopped.
    if (sound)
        sound->StartSoundMixing();
    // Balances the constructor's pause, as the last step, when sound and music have been put back.
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
}

DWORD CScrollScreen::Now() const {
    const CDesktop* desktop = GetDesktop();
    return desktop ? desktop->GetTime() : 0;
}

void CScrollScreen::Paint(CDC* dc, const TRect* clip) {
    const TRect all = m_rect;
    dc->FillRect(&all, 0);
    if (m_background)
        DrawPicture(dc, m_background, m_origin.x, m_origin.y);
    if (!m_picture)
        return;
    const TRect area = Offset(kPictureArea, m_origin);
    TRect place = {0, 0, std::int16_t(m_picture->GetWidth() - 1), std::int16_t(m_picture->GetHeight() - 1)};
    // The picture keeps its own size and is centred on the area, which is 297 by 395 pixels. The
    // narrowed clip cuts off what is larger: a picture 400 wide loses about 51 columns on each
    // side.
    CenterRect(&place, area);
    TRect saved;
    if (!NarrowClip(dc, area, clip, &saved))
        return;
    m_picture->Draw(dc, place.left, place.top, m_picture->GetWidth(), m_picture->GetHeight(), 0, 0);
    // The clip belongs to the drawing context, not to this window, so later drawing needs the old
    // one back.
    dc->SetClipRect(&saved);
}

CWindow* CScrollScreen::ChildFromPoint(const TPoint* point) {
    if (m_ok && m_ok->HasStyle(WS_VISIBLE) && m_ok->HitTest(point))
        return m_ok;
    return nullptr;
}

LRESULT CScrollScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kScrollSpeechMessage:
        StartSpeech();
        return 1;
    case kScrollTickMessage:
        Tick();
        return 1;
    case WMSG_HOTKEY:
        if (msg->wParam == WPARAM(VK_ESCAPE) || msg->wParam == WPARAM(VK_RETURN)) {
            // Close deletes this object, so nothing after it may touch a member; the handler
            // returns at once.
            Close();
            return 1;
        }
        return 0;
    case BN_CLICKED:
        if (DWORD(msg->wParam) == kScrollOkId) {
            Close();
            return 1;
        }
        return 0;
    default:
        return CWindow::OnMessage(msg);
    }
}

void CScrollScreen::OnMouse(DWORD code, const TPoint*) {
    // Pausing is tied to the text box: on a screen without text a click does nothing, even when a
    // closing time runs.
    if (code == WMSG_LBUTTONUP && m_textBox)
        TogglePause();
}

void CScrollScreen::StartSpeech() {
    CSoundSystem* sound = GetSoundSystem();
    if (!sound)
        return;
    // The game's sounds and the mixing are silenced even when the story has no speech of its own.
    sound->StopAllSounds();
    sound->StopSoundMixing();
    // A speech that is already loaded is not loaded again, so a second start message cannot leak
    // the first sound.
    if (!sound->HasMixer() || m_speechPath.empty() || m_speech)
        return;
    // The speech mode may replace the mixer and its cache: the sound is
    // loaded into the new one.
    sound->InitSoundMixer();
    m_speech = LoadSound(m_speechPath.c_str());
    if (!m_speech)
        return;
    std::uint16_t channel = 0;
    // Zero means that the sound plays. Otherwise the channel stays at -1, which the pause, resume
    // and stop code tests for.
    if (sound->PlaySoundObject(m_speech, &channel) == 0)
        m_speechChannel = channel;
}

// The way to go is the frame's height plus the text's. With the wide frame (172 to 534, 363 rows)
// and a text of 600 rows it is 963: halfway through the duration the box's top is 481 above the
// frame's bottom edge, and at the end the last row has passed the frame's top. A duration of zero
// leaves the text at its start.
int CScrollScreen::TextTopAt(DWORD elapsed) const {
    const TRect& frame = m_frame->Rect();
    const std::uint32_t travel = std::uint32_t(frame.bottom - frame.top + 1 + m_textHeight);
    // 64 bits: a long crawl of a tall text overflows 32.
    const std::uint64_t moved = m_duration ? std::uint64_t(travel) * elapsed / m_duration : 0;
    return frame.bottom - int(moved);
}

void CScrollScreen::Tick() {
    if (!m_running)
        return;
    const DWORD now = Now();
    // Unsigned subtraction gives the right span even when the clock wraps past zero between the
    // two times.
    const DWORD elapsed = now - m_start;
    // A zero duration is over at the first tick, as no unsigned number is below zero.
    if (elapsed < m_duration) {
        if (m_textBox) {
            TRect box;
            m_textBox->GetRect(&box);
            // This is one less than the number of rows, which suits the inclusive bottom edge
            // below; the box keeps its size while it moves.
            const int height = box.bottom - box.top;
            const int top = TextTopAt(elapsed);
            const TRect moved = {box.left, std::int16_t(top), box.right, std::int16_t(top + height)};
            m_textBox->SetRect(&moved, TRUE, TRUE);
        }
        // The next tick is posted once this one is done, so a slow repaint does not pile up ticks.
        PostMessage(this, kScrollTickMessage, 0, 0, kScrollTickMs);
        return;
    }
    // Both flags are set before the possible Close, which deletes the object.
    m_running = 0;
    m_finished = true;
    if (m_closeAtEnd)
        Close();
}

void CScrollScreen::TogglePause() {
    CSoundSystem* sound = GetSoundSystem();
    // After the end the stored time has no further use, and a resume would only start the ticks
    // anew.
    if (m_finished)
        return;
    if (m_running) {
        // The same subtraction turns a start time into elapsed time and back. Started at 1000 and
        // paused at 4000, it stores 3000; resumed at 9000, it stores 6000, so the elapsed time is
        // 3000 again and the text goes on from where it stood.
        m_start = Now() - m_start;
        // Takes the waiting tick out of the queue; left there, it would run beside the one that a
        // quick resume posts.
        if (CMsgHeap* queue = GetMsgHeap())
            queue->CancelWindow(this);
        m_running = 0;
        if (sound && m_speechChannel >= 0)
            sound->PauseSoundChannel(m_speechChannel);
        return;
    }
    m_start = Now() - m_start;
    PostMessage(this, kScrollTickMessage, 0, 0, kScrollTickMs);
    m_running = 1;
    if (sound && m_speechChannel >= 0)
        sound->ResumeSoundChannel(m_speechChannel);
}

void CScrollScreen::Close() {
    // Fetched before the deletion, since the repaint afterwards can no longer ask this object for
    // its parent.
    CWindow* parent = GetParent();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (parent)
        parent->Invalidate(nullptr, TRUE);
}

CScrollScreen* GetScrollScreen() {
    return g_scrollScreen;
}

bool IsScrollMusicInterrupted() {
    return g_musicInterrupted;
}

CScrollScreen* OpenScrollScreen(const char* text, const char* picturePath, const char* speechPath,
                                const char* musicPath, DWORD closeAtEnd, DWORD durationMs) {
    // Closed before the new one is built: the old destructor gives back mouse, music and pause,
    // which the new constructor then takes afresh.
    if (CScrollScreen* open = GetScrollScreen())
        open->Close();
    // On the desktop, in front of everything of the game: the battlefield's
    // view is a window of the desktop too and would cover a window of the
    // game screen.
    CWindow* parent = GetScreenDesktop();
    if (!parent)
        parent = GetGameScreen();
    if (!parent)
        return nullptr;
    // The caller does not own the result, as the screen deletes itself in Close.
    return new CScrollScreen(parent, text, picturePath, speechPath, musicPath, closeAtEnd, durationMs);
}

// ---- The services that open it ----

void CGameInterface::OpenStoryScreen(const char* story, const char* picture, const char* speech,
                                     const char* music, std::uint8_t closeAtEnd, std::int32_t durationMs) {
    // A negative duration would turn into a huge unsigned one, -1 into more than 49 days, so it
    // counts as zero.
    OpenScrollScreen(story, picture, speech, music, closeAtEnd, DWORD(durationMs < 0 ? 0 : durationMs));
}

bool CGameInterface::IsStoryScreenOpen() {
    return GetScrollScreen() != nullptr;
}

void CGameViewServices::OpenScrollScreen(const char* text, const char* picture, const char* speech,
                                         const char* music, std::uint32_t closeAtEnd,
                                         std::uint32_t durationMs, std::uint32_t) {
    // A scroll without a close-at-end choice waits for the player.
    ::OpenScrollScreen(text, picture, speech, music, closeAtEnd == kScrollNoSelector ? 0 : closeAtEnd,
                       durationMs);
}
