// CScrollScreen: a story text that crawls upward through a frame over a
// background picture, beside an optional picture, with an optional spoken
// sound and optional music, and an OK button. Scenario scripts and scroll
// items open it; a single-player game is paused while it stands.
//
// The crawl takes the given duration: the text enters at the frame's bottom
// edge and has left its top edge when the time is over. A click pauses and
// resumes the crawl; Enter, Escape and OK close the screen at any time; with
// the close-at-end flag it closes itself when the time is over. The screen
// deletes itself when closed.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/platform/windows/WindowWatch.h"

#include <cstdint>
#include <string>

class CImage;
class CQuorSound;
class CTextBox;
class CTextButton;
struct tagSpriteSheet;

constexpr DWORD kScrollSpeechMessage = 12312356; // posted 100 ms after the screen opens
constexpr DWORD kScrollTickMessage = 12312355;   // the crawl's tick, every 5 ms
constexpr DWORD kScrollOkId = 56671235;
constexpr DWORD kScrollSpeechDelayMs = 100;
constexpr DWORD kScrollTickMs = 5;

class CScrollScreen : public CWindow {
public:
    // `parent` is the game's screen window. Text, picture, speech and music
    // may each be null or empty.
    CScrollScreen(CWindow* parent, const char* text, const char* picturePath, const char* speechPath,
                  const char* musicPath, DWORD closeAtEnd, DWORD durationMs);
    ~CScrollScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The speech start, the crawl's tick, the bound keys and the OK button.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // A left-button release pauses or resumes the crawl.
    void OnMouse(DWORD code, const TPoint* point) override;
    // The OK button where the point lies on it; no other child, so that every
    // other click reaches the screen.
    CWindow* ChildFromPoint(const TPoint* point) override;

    // Repaints what lies beneath and deletes the screen.
    void Close();

    bool IsRunning() const { return m_running != 0; }
    // The crawl's time is over (the screen waits for the player).
    bool IsFinished() const { return m_finished; }
    bool HasPicture() const { return m_picture != nullptr; }
    // The story's text (empty when it had none) and its speech file.
    const char* GetText() const { return m_text ? m_text : ""; }
    const std::string& GetSpeechPath() const { return m_speechPath; }
    bool IsWide() const { return m_wide; }
    CTextBox* GetTextBox() const { return m_textBox; }
    CTextButton* GetOkButton() const { return m_ok; }
    CWindow* GetFrame() const { return m_frame; }
    int GetTextHeight() const { return m_textHeight; }
    int GetSpeechChannel() const { return m_speechChannel; }
    DWORD GetDuration() const { return m_duration; }
    const TPoint& GetOrigin() const { return m_origin; }

private:
    void StartSpeech();
    void Tick();
    void TogglePause();
    // The text box's top for `elapsed` ms of the crawl.
    int TextTopAt(DWORD elapsed) const;
    DWORD Now() const;

    CImage* m_background = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CWindow* m_frame = nullptr;
    char* m_text = nullptr;
    CImage* m_picture = nullptr;
    CTextBox* m_textBox = nullptr;
    int m_textHeight = 0;
    CQuorSound* m_speech = nullptr;
    int m_speechChannel = -1;
    DWORD m_duration = 0;
    DWORD m_closeAtEnd = 0;
    DWORD m_start = 0; // the crawl's start time, or while paused the elapsed time
    std::string m_speechPath;
    CTextButton* m_ok = nullptr;
    DWORD m_running = 0;
    TPoint m_origin = {0, 0}; // where the background's top-left corner lies
    bool m_wide = false;
    bool m_finished = false;
    bool m_paused = false;
    int m_hotkeyGroup = 0;
    CWindowWatch m_savedOwner;
};

// The open scroll screen, null when none.
CScrollScreen* GetScrollScreen();
// Whether a scroll screen stopped the music that was playing.
bool IsScrollMusicInterrupted();
// Opens the scroll screen over the game's screen (or the program's desktop
// without one); a screen already open closes first. Null when there is
// nowhere to open it.
CScrollScreen* OpenScrollScreen(const char* text, const char* picturePath, const char* speechPath,
                                const char* musicPath, DWORD closeAtEnd, DWORD durationMs);
