/*
 * Plays a movie by a chain of timed messages: each tick shows or skips one picture, queues one
 * sound block, reads one frame ahead and posts the next tick with the delay worked out from the
 * play position. The window owns the player object, and that owns the decoder and the sound ring.
 * The constructor opens the movie and pauses the game; the destructor undoes both and, outside a
 * game, goes on to the next start screen. Ending a movie deletes the window from inside its own
 * handlers, so nothing there may touch a member afterwards.
 */
#include "game/ui/frontend/MoviePlayer.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/sound/Mixer.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/MovieSoundBuffer.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Set at the end of the window's constructor, even when the movie failed to open, and cleared by
// the destructor if it still names that window.
CMoviePlayerWnd* g_current = nullptr;

// The game pauses for a movie with these reasons.
constexpr std::uint32_t kMoviePauseReasons = 7;
// A ring of fewer blocks than this is made this long.
constexpr std::uint64_t kFewestRingBlocks = 100;
constexpr std::uint64_t kRingBlocksWhenFew = 125;

const char kStatsSeparator[] = "----------------------------------------\n";

bool Is16BitSurface(int kind) {
    return kind == PIXEL_KIND_555 || kind == PIXEL_KIND_565;
}

// The decoder writes each pixel 2 by 2 for flag 1, else twice side by side
// for flag 4, else 2 by 2 for flag 8; the picture is shown at that size.
bool DoublesWidth(DWORD flags) {
    return (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE_WIDTH | DDV_OUT_DOUBLE)) != 0;
}
// Width doubling wins over plain doubling here: flags 12 (4 + 8) double the width alone, while
// flags 9 (1 + 8) double both because of flag 1.
bool DoublesHeight(DWORD flags) {
    return (flags & DDV_OUT_DOUBLE_DITHER) != 0 ||
           ((flags & DDV_OUT_DOUBLE) != 0 && (flags & DDV_OUT_DOUBLE_WIDTH) == 0);
}

CDSoundOut* SoundMixer() {
    CSoundSystem* system = GetSoundSystem();
    return system ? system->GetMixer() : nullptr;
}

// The back surface of the desktop's display, locked for drawing; null when
// there is none.
CDC* LockDisplay(const CWindow& window) {
    CDesktop* desktop = window.GetDesktop();
    COSWindow* terminal = desktop ? desktop->GetTerminalWindow() : nullptr;
    return terminal ? terminal->GetDC(TRUE) : nullptr;
}

} // namespace

// ---- The player object ----

CMoviePlayer::~CMoviePlayer() {
    // The channel plays from m_soundBuffer, so it has to stop before the buffer is deleted below.
    // The frame count is logged before MovieClose because the header came from the decoder.
    StopSound();
    DebugLogPrintf("%s", kStatsSeparator);
    DebugLogPrintf("Total Video Frames: %d\n", m_header ? int(m_header->dwFrameCount) : 0);
    DebugLogPrintf("Video Frames Passed: %d\n", m_framesShown);
    DebugLogPrintf("Skipped Video Frames during the play: %d\n", m_skippedFrames);
    DebugLogPrintf("Video Frames without Audio Frames: %d\n", m_framesWithoutSound);
    DebugLogPrintf("%s", kStatsSeparator);
    delete m_soundBuffer;
    m_soundBuffer = nullptr;
    MovieClose(m_decoder);
    m_decoder = nullptr;
}

// On failure the decoder and the three header pointers are null again, so the destructor and the
// getters see a movie that was never opened. The order matters on success: output format first,
// then the ring, then the pre-roll that fills it, then the reads ahead.
int CMoviePlayer::Open(const char* path, DWORD flags, LONG pitch, int pixelKind) {
    int error = DDV_OK;
    m_decoder = MovieOpen(path, &m_header, &m_video, &m_audio, &error);
    if (m_decoder && (!m_header || !m_video || !m_audio || m_header->dwFrameRate == 0)) {
        // Pictures are paced by 1000 / frame rate.
        MovieClose(m_decoder);
        m_decoder = nullptr;
        error = DDV_ERR_NOTDDV;
    }
    if (!m_decoder) {
        m_header = nullptr;
        m_video = nullptr;
        m_audio = nullptr;
        // A failed open that left the error at DDV_OK is reported as DDV_ERR_READ, so the caller
        // still gets a real error code.
        return kMovieOpenErrorBase + (error != DDV_OK ? error : DDV_ERR_READ);
    }
    m_width = std::int16_t(m_video->dwWidth << (DoublesWidth(flags) ? 1 : 0));
    m_height = std::int16_t(m_video->dwHeight << (DoublesHeight(flags) ? 1 : 0));
    // The output setting takes no movie handle and is fixed here for this pitch and pixel kind;
    // DrawPicture therefore checks the surface against m_pitch before each picture. A kind other
    // than 565 is set up as 555.
    MovieSetOutput(std::abs(pitch), pixelKind == PIXEL_KIND_565 ? DDV_PIXEL_RGB565 : DDV_PIXEL_RGB555, flags);

    m_hasSound = (m_header->dwFlags & kDdvFlagAudio) ? 1 : 0;
    m_soundOff = m_hasSound && SoundMixer() ? 0 : 1;
    const DWORD preRoll = m_audio->dwPreloadCount;
    if (!m_soundOff) {
        // The ring holds the pre-roll and a third more, so there is room to write ahead of the
        // play position. A pre-roll of 90 gives 90 + 30 = 120 blocks; one of 75 gives 100, which
        // is not above the limit and becomes 125. The sum is made in 64 bits so that a huge count
        // in the file cannot wrap before it is clamped.
        std::uint64_t blocks = std::uint64_t(preRoll) + preRoll / 3;
        if (blocks <= kFewestRingBlocks)
            blocks = kRingBlocksWhenFew;
        const std::uint64_t length = std::uint64_t(m_header->dwFrameCount) * m_audio->dwSamplesPerPart;
        m_soundBuffer = new CMovieSoundBuffer(
            m_audio->dwRate, m_audio->dwSamplesPerPart, DWORD(std::min<std::uint64_t>(blocks, 0xFFFFFFFFu)),
            (m_audio->dwFormat & kDdvAudioSixteenBit) != 0, (m_audio->dwFormat & kDdvAudioStereo) != 0,
            DWORD(std::min<std::uint64_t>(length, 0xFFFFFFFFu)));
        // A rate the mixer cannot play, or a ring that cannot be had: the
        // picture plays without sound.
        if (!m_soundBuffer->IsValid()) {
            delete m_soundBuffer;
            m_soundBuffer = nullptr;
            m_soundOff = 1;
        }
    }
    FillPreRoll(preRoll);
    MovieReadNext(m_decoder);
    MovieReadNext(m_decoder);
    return 0;
}

// Starts at -1 so that the first block written is number 0; QueueSoundBlock then carries on from
// the last number used here. Without a ring the blocks are still taken from the decoder, but not
// counted.
void CMoviePlayer::FillPreRoll(DWORD blocks) {
    m_soundBlock = -1;
    for (DWORD i = 0; i < blocks && MovieHasAudio(m_decoder); ++i) {
        const void* data = MovieGetAudio(m_decoder);
        if (!m_soundBuffer)
            continue;
        ++m_soundBlock;
        m_soundBuffer->WriteBlock(DWORD(m_soundBlock), data, MovieGetAudioSize(m_decoder));
        if (!data)
            ++m_framesWithoutSound;
    }
}

// A skipped picture counts as shown too: Tick derives the due time from m_framesShown, so skipping
// is what lets the movie catch up.
void CMoviePlayer::ShowPicture(void* pixels) {
    if (pixels) {
        MovieDecodeVideo(m_decoder, pixels);
    } else {
        MovieSkipVideo(m_decoder);
        ++m_skippedFrames;
    }
    ++m_framesShown;
}

void CMoviePlayer::QueueSoundBlock() {
    if (m_soundOff || !m_soundBuffer)
        return;
    const void* data = MovieGetAudio(m_decoder);
    // The number advances even when the frame has no sound data, which keeps the blocks in step
    // with the frames.
    ++m_soundBlock;
    m_soundBuffer->WriteBlock(DWORD(m_soundBlock), data, MovieGetAudioSize(m_decoder));
    if (!data)
        ++m_framesWithoutSound;
}

// Both 0 and a negative answer from the decoder end the movie, so a read error finishes the play
// like a normal end.
bool CMoviePlayer::ReadNext() {
    if (MovieReadNext(m_decoder) > 0)
        return true;
    m_endReached = 1;
    return false;
}

void CMoviePlayer::StartSound() {
    CSoundSystem* system = GetSoundSystem();
    if (m_soundOff || !m_soundBuffer || !system) {
        m_soundOff = 1;
        return;
    }
    // Remembered even if the channel fails to start below, so that StopSound still pairs this call
    // with DoneSoundMixer.
    m_movieMode = system->InitSoundMixer() == 0;
    CDSoundOut* mixer = system->GetMixer();
    // A mixer whose output no routine converts the sound track into plays
    // nothing of it.
    TMixRoutine add = nullptr, store = nullptr, direct = nullptr;
    if (mixer)
        ChooseConverters(mixer->GetFormat(), m_soundBuffer->GetFormat(), &add, &store, &direct);
    std::uint16_t channel = kSoundNoChannelNumber;
    if (!direct || system->PlayStreamObject(m_soundBuffer, &channel) != kSoundOk) {
        m_soundOff = 1;
        return;
    }
    m_soundChannel = channel;
}

// May be called repeatedly: the window's destructor calls it and then the player's own does. The
// channel and the mode flag are reset, so the second call does nothing.
void CMoviePlayer::StopSound() {
    CSoundSystem* system = GetSoundSystem();
    if (system && m_soundChannel >= 0)
        system->StopSoundChannel(m_soundChannel);
    m_soundChannel = -1;
    if (system && m_movieMode)
        system->DoneSoundMixer();
    m_movieMode = false;
}

DWORD CMoviePlayer::GetSoundTime() const {
    CDSoundOut* mixer = SoundMixer();
    if (m_soundOff || m_soundChannel < 0 || !mixer)
        return 0;
    DWORD position = 0;
    if (mixer->GetChannelPosition(m_soundChannel, &position) != 0)
        return 0;
    // The position counts samples at the mixer's rate: 66150 at 44100 Hz is 1500 ms. The product
    // needs 64 bits, as 32 would overflow beyond position 4294967, about 97 seconds at that rate.
    return DWORD(std::uint64_t(position) * 1000 / SampleRateOf(mixer->GetFormat()));
}

// ---- The window ----

CMoviePlayerWnd::CMoviePlayerWnd(CWindow* parent, const TRect* rect, const char* path, DWORD flags)
    : CWindow(parent, rect, WS_VISIBLE) {
    SetSystemCursor(kCursorWait);
    LONG pitch = 0;
    int kind = 0;
    // The surface is locked just long enough to learn its pitch and pixel kind; without one both
    // stay 0 and the pictures are passed over later.
    if (CDC* surface = LockDisplay(*this)) {
        if (CBitmap* bitmap = surface->GetBitmap()) {
            pitch = bitmap->GetStride();
            kind = bitmap->GetKind();
        }
        delete surface;
    }
    m_player = new CMoviePlayer;
    if (m_player->Open(path, flags, pitch, kind) == 0) {
        m_pitch = pitch;
        HideGameCursor();
        m_cursorHidden = true;
        m_framePeriod = 1000 / m_player->GetHeader()->dwFrameRate;
        // Rectangles include their right and bottom edges, hence the - 1: a picture 640 wide spans
        // 0 to 639.
        m_movieRect =
            TRect{0, 0, std::int16_t(m_player->GetWidth() - 1), std::int16_t(m_player->GetHeight() - 1)};
        CenterRect(&m_movieRect, m_rect);
        TGameSessionState& game = GetGameSessionState();
        const bool running = game.pauseReasons == 0;
        PauseGame(kMoviePauseReasons, 0);
        // True only if the game was running and the pause took hold, so the destructor does not
        // resume a game that something else had paused.
        m_pausedGame = running && game.pauseReasons != 0;
        PostMessage(this, kMovieFirstTickMessage, 0, 0, kMovieFirstTickDelay);
    } else {
        delete m_player;
        m_player = nullptr;
    }
    g_current = this;
    if (!GetGameSessionState().gameExists)
        if (CDesktop* desktop = GetDesktop())
            desktop->SetFocus(this);
    SetSystemCursor(0);
}

CMoviePlayerWnd::~CMoviePlayerWnd() {
    // A movie that opens the next one on its way out must not forget it.
    if (g_current == this)
        g_current = nullptr;
    if (m_player) {
        m_player->StopSound();
        delete m_player;
        m_player = nullptr;
    }
    if (m_cursorHidden)
        ShowGameCursor();
    if (m_pausedGame)
        ResumeGame();
    // The sounds of the screens that follow are taken back again when they end.
    if (m_started)
        if (CSoundSystem* system = GetSoundSystem())
            system->StartSoundMixing();
    // Outside a game the intro goes on, or the menu comes; not while the
    // program ends.
    CDesktop* desktop = GetDesktop();
    // Comes after the sound, cursor and pause have been restored, since the screen opened here may
    // be another movie that takes them over again.
    if (!GetGameSessionState().gameExists && desktop && GetFrameLoopState().running)
        OpenStartScreen(desktop);
    if (desktop)
        desktop->Invalidate(nullptr, TRUE);
}

void CMoviePlayerWnd::Paint(CDC* dc, const TRect* clip) {
    TRect area = m_rect;
    if (clip && !IntersectRect(&area, *clip, m_rect))
        return;
    // The repaint that DrawPicture asks for covers exactly the picture, and must leave it
    // untouched.
    if (IsSameRect(area, m_movieRect))
        return;
    TRect pieces[4];
    SubtractRect(area, m_movieRect, pieces);
    for (const TRect& piece : pieces)
        if (!IsRectEmpty(piece))
            dc->FillRect(&piece, 0);
}

LRESULT CMoviePlayerWnd::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == kMovieFirstTickMessage || msg->dwMessage == kMovieTickMessage) {
        // Tick may delete the window through Close, so nothing but the return follows.
        Tick(msg, msg->dwMessage == kMovieFirstTickMessage);
        return 1;
    }
    return CWindow::OnMessage(msg);
}

void CMoviePlayerWnd::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYDOWN)
        return;
    if (high == VK_ESCAPE) {
        // The rest of the intro goes too.
        for (int& played : GetFrameLoopState().moviePlayed)
            played = 1;
        Close();
    } else if (high == VK_SPACE) {
        Close();
    }
}

void CMoviePlayerWnd::OnMouse(DWORD code, const TPoint*) {
    if (code == WMSG_LBUTTONUP)
        Close();
}

// The desktop is fetched first because the window is gone after the delete; callers must return at
// once.
void CMoviePlayerWnd::Close() {
    CDesktop* desktop = GetDesktop();
    delete this;
    if (CGameScreen* screen = GetGameScreen())
        screen->Invalidate(nullptr, TRUE);
    if (desktop)
        desktop->Repaint();
}

void CMoviePlayerWnd::Tick(const tagWndMsg* msg, bool first) {
    if (!m_player)
        return;
    CDesktop* desktop = GetDesktop();
    if (first && !m_started) {
        m_started = true;
        if (GetSoundOptions().musicOn)
            StopMusic();
        // The other sounds are silenced before StartSound, or StopAllSounds would also end the
        // movie's own channel.
        if (CSoundSystem* system = GetSoundSystem()) {
            system->StopAllSounds();
            system->StopSoundMixing();
        }
        m_player->StartSound();
        m_startTime = msg->dwDueTime;
        m_late = false;
        m_end = false;
    }
    // m_end was set by the tick before, so the last picture stays up for its delay before the
    // window closes.
    if (m_end) {
        Close();
        return;
    }
    if (m_late)
        m_player->ShowPicture(nullptr);
    else
        DrawPicture();
    m_player->QueueSoundBlock();

    // Where the play stands: the sound heard so far, else the clock.
    std::int64_t elapsed = m_player->GetSoundTime();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (elapsed == 0 && desktop)
        elapsed = DWORD(desktop->GetTime() - m_startTime);
    // Computed from the frame count, not by adding m_framePeriod, so rounding does not build up:
    // at 15 frames a second, 150 frames are due at 10000 ms, whereas 150 x 66 would give 9900.
    const std::int64_t due =
        std::int64_t(m_player->GetFramesShown()) * 1000 / m_player->GetHeader()->dwFrameRate;
    // With 30 frames shown at 15 a second, 2000 ms are due. At 1950 the next tick comes in 50 ms;
    // at 2040 the play is late, so the next tick comes after 1 ms and skips its picture.
    const std::int64_t wait = due - elapsed;
    DWORD delay = 1;
    m_late = wait < 0;
    if (!m_late)
        delay = DWORD(wait);
    if (!m_player->ReadNext())
        m_end = true;
    PostMessage(this, kMovieTickMessage, 0, 0, delay);
}

void CMoviePlayerWnd::DrawPicture() {
    CDesktop* desktop = GetDesktop();
    CDC* surface = LockDisplay(*this);
    CBitmap* bitmap = surface ? surface->GetBitmap() : nullptr;
    BYTE* pixels = nullptr;
    // The decoder writes rows at the pitch given in Open, so a surface of another pitch, or one
    // too small for the picture, would be written in the wrong places.
    if (bitmap && Is16BitSurface(bitmap->GetKind()) && bitmap->GetStride() == m_pitch && m_pitch > 0) {
        TRect whole{};
        bitmap->GetRect(&whole);
        if (RectInRect(m_movieRect, whole))
            pixels = bitmap->PixelAddress(m_movieRect.left, m_movieRect.top);
    }
    m_player->ShowPicture(pixels);
    // The lock on the back surface is released before the desktop repaints.
    delete surface;
    if (!pixels)
        return;
    Invalidate(&m_movieRect, TRUE);
    if (desktop)
        desktop->Repaint();
}

// ---- Entry points ----

int PlayMovie(CDesktop* desktop, const char* path, DWORD flags, DWORD) {
    if (!desktop)
        return 1;
    const TRect screen = desktop->Rect();
    const TRect rect{0, 0, std::int16_t(screen.right - screen.left),
                     std::int16_t(screen.bottom - screen.top)};
    auto* window = new CMoviePlayerWnd(desktop, &rect, path, flags);
    if (window->IsOpen())
        return 0;
    // The destructor also runs for a movie that did not open, which is how the start screens move
    // on past it.
    delete window;
    return 1;
}

CMoviePlayerWnd* GetMoviePlayerWnd() {
    return g_current;
}

// Unlike Close, this asks for no repaint of its own. Deleting null is harmless when no movie
// plays, and a movie started by the destructor sets g_current afresh.
void CloseMovieOnDeactivate() {
    CMoviePlayerWnd* window = g_current;
    g_current = nullptr;
    delete window;
}
