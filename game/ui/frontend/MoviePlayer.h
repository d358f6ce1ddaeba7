// The movie player: a .ddv movie full screen, as the intro of the start
// screens shows it. CMoviePlayerWnd is a window of the desktop that paces
// itself with timed messages to itself; CMoviePlayer drives the decoder and
// carries the sound track to the mixer through a CMovieSoundBuffer. The
// picture keeps in step with the sound channel's play position (with no
// sound, with the desktop's clock), and pictures are skipped when the player
// falls behind. A key or a click ends the movie; on its way out the window
// opens the next start screen.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/video/Movie.h"
#include "game/platform/windows/Window.h"

#include <cstdint>

class CDesktop;
class CMovieSoundBuffer;

// The window's ticks: the first one, 100 ms after the window opened, and
// every later one.
constexpr DWORD kMovieFirstTickMessage = 0x66601;
constexpr DWORD kMovieTickMessage = 0x66600;
constexpr DWORD kMovieFirstTickDelay = 100;
// Open failures are the decoder's error code plus this, so none is 0.
constexpr int kMovieOpenErrorBase = 0x0B666000;
// Flags of PlayMovie: double width; double width and height; the intro's.
constexpr DWORD kMovieDoubleWidth = 4;
constexpr DWORD kMovieDouble = 8;
constexpr DWORD kIntroMovieFlags = 9;

class CMoviePlayer {
public:
    CMoviePlayer() = default;
    // Writes the statistics of the play to the debug log, frees the sound
    // buffer and closes the movie.
    virtual ~CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    // Opens the movie, sets up the decoder's output for a surface of row
    // pitch `pitch` bytes and pixel kind `pixelKind` with the PlayMovie flags,
    // makes the sound buffer and fills it with the pre-roll, and reads ahead.
    // 0 on success; otherwise the decoder's error + kMovieOpenErrorBase (a
    // frame rate of 0 counts as not a movie).
    virtual int Open(const char* path, DWORD flags, LONG pitch, int pixelKind);

    // One tick's picture: decoded at `pixels` (the picture's top-left pixel
    // on the locked surface), or passed over when `pixels` is null.
    void ShowPicture(void* pixels);
    // One tick's sound block into the next block of the ring.
    void QueueSoundBlock();
    // Reads the next frame's data ahead; false at the end of the movie.
    bool ReadNext();
    // Starts the sound channel of the ring (the mixer in movie mode); the
    // sound stays off when it cannot play.
    void StartSound();
    // Stops the channel and leaves movie mode again.
    void StopSound();
    // Milliseconds of sound played so far; 0 without sound.
    DWORD GetSoundTime() const;

    TMovie* GetMovie() const { return m_decoder; }
    const tagDdvFileHeader* GetHeader() const { return m_header; }
    std::int16_t GetWidth() const { return m_width; }
    std::int16_t GetHeight() const { return m_height; }
    CMovieSoundBuffer* GetSoundBuffer() const { return m_soundBuffer; }
    std::int32_t GetSoundBlockIndex() const { return m_soundBlock; }
    std::int32_t GetFramesWithoutSound() const { return m_framesWithoutSound; }
    std::int32_t GetSkippedFrames() const { return m_skippedFrames; }
    std::int32_t GetSoundChannel() const { return m_soundChannel; }
    std::int32_t GetFramesShown() const { return m_framesShown; }
    bool HasSound() const { return m_hasSound != 0; }
    bool IsSoundOff() const { return m_soundOff != 0; }
    bool IsEndReached() const { return m_endReached != 0; }

private:
    void FillPreRoll(DWORD blocks);

    TMovie* m_decoder = nullptr;
    DWORD m_endReached = 0;
    std::int16_t m_width = 0;
    std::int16_t m_height = 0;
    CMovieSoundBuffer* m_soundBuffer = nullptr;
    std::int32_t m_soundBlock = 0;
    std::int32_t m_framesWithoutSound = 0;
    std::int32_t m_skippedFrames = 0;
    std::int32_t m_soundChannel = -1;
    std::int32_t m_framesShown = 0;
    DWORD m_hasSound = 0;
    DWORD m_soundOff = 1;
    const tagDdvFileHeader* m_header = nullptr;
    const tagDdvVideoHeader* m_video = nullptr;
    const tagDdvAudioHeader* m_audio = nullptr;
    // Movie mode of the sound system was entered by this player.
    bool m_movieMode = false;
};

class CMoviePlayerWnd : public CWindow {
public:
    // Opens the movie in a window of `rect` (the whole screen) on `parent`
    // (the desktop). IsOpen tells whether the movie opened; either way the
    // window is the current player window.
    CMoviePlayerWnd(CWindow* parent, const TRect* rect, const char* path, DWORD flags);
    // Stops the sound, resumes the game and, outside a game, opens the next
    // start screen.
    ~CMoviePlayerWnd() override;

    // Blacks out what the painted area holds outside the picture; the
    // picture itself is drawn by the ticks.
    void Paint(CDC* dc, const TRect* clip) override;
    // The ticks.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Escape ends the whole intro, Space this movie.
    void OnKey(DWORD code, WORD high, WORD low) override;
    // A left-button release ends the movie.
    void OnMouse(DWORD code, const TPoint* point) override;
    // Deletes the window and repaints what lies under it.
    virtual void Close();

    bool IsOpen() const { return m_player != nullptr; }
    CMoviePlayer* GetPlayer() const { return m_player; }
    DWORD GetFramePeriod() const { return m_framePeriod; }
    const TRect& GetMovieRect() const { return m_movieRect; }
    DWORD GetStartTime() const { return m_startTime; }
    bool IsLate() const { return m_late; }
    bool IsEnding() const { return m_end; }

private:
    void Tick(const tagWndMsg* msg, bool first);
    // The picture at the movie rectangle on the display's back surface;
    // passed over when the surface cannot be had or cannot hold it.
    void DrawPicture();

    CMoviePlayer* m_player = nullptr;
    DWORD m_framePeriod = 0;
    TRect m_movieRect = {1, 1, 0, 0};
    LONG m_pitch = 0; // of the surface the decoder was set up for
    DWORD m_startTime = 0;
    bool m_late = false;
    bool m_end = false;
    bool m_started = false;    // the first tick has come
    bool m_pausedGame = false; // the game was paused for the movie
    bool m_cursorHidden = false;
};

// Plays a movie full screen on the desktop. 0 when it opened and plays (the
// window ends itself), 1 when it could not be opened (the window is gone
// again, and the next start screen has been opened). `reserved` is not used.
int PlayMovie(CDesktop* desktop, const char* path, DWORD flags, DWORD reserved);
// The window of the movie that plays, null when none does.
CMoviePlayerWnd* GetMoviePlayerWnd();
// The application lost its activation: the movie that plays ends at once.
void CloseMovieOnDeactivate();
