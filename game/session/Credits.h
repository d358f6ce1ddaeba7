// CCreditsScreen: the screen that scrolls the credits text over a background
// picture and returns to the main menu when it closes.
//
// The text is rendered once, line by line and centred, into an image as wide
// as the screen; a repeating 20 ms timer message moves that image up by a
// pixel until its lower edge has passed the screen's top, and the screen then
// closes. A left click pauses or restarts the timer; a right click or Escape
// closes the screen. Closing deletes the screen and opens the main menu
// through the front end's start-screen services.
//
// Typed characters collect in a word buffer; Enter looks the word up in the
// picture table (case does not matter), and a match replaces the picture on
// show by the row's picture at the row's position. The buffer is then empty
// again.
#pragma once

#include "game/platform/windows/Font.h"
#include "game/platform/windows/Window.h"

#include <memory>
#include <string>
#include <vector>

class CBitmap;
class CImage;

// The files of the screen.
struct TCreditsFiles {
    const char* text;        // the credits text
    const char* fontIni;     // the font description
    const char* fontSection; // its section
    const char* background;  // the background picture
};
extern const TCreditsFiles kCreditsFiles;

// A row of the picture table: a word, the picture's path and its top-left
// corner relative to the screen's.
struct TCreditsPicture {
    const char* word;
    const char* picture;
    int x;
    int y;
};
constexpr int kCreditsPictureCount = 14;
extern const TCreditsPicture kCreditsPictures[kCreditsPictureCount];

constexpr DWORD kCreditsTimerPeriod = 20; // ms between two steps of the text
constexpr int kCreditsWordCapacity = 254; // characters the word buffer holds
// The text image is never taller than this; lines beyond it are left out.
constexpr int kCreditsMaxTextHeight = 16384;
// The credits text is read up to this many bytes.
constexpr DWORD kCreditsMaxTextBytes = 256 * 1024;
// The message that the screen's timer posts to the screen.
constexpr DWORD WMSG_CREDITSTIMER = 0x8850;

class CCreditsScreen : public CWindow {
public:
    // Covers the parent, takes the keyboard focus, loads the background and
    // starts the timer. The text is copied (CR dropped, LF ends a line; at
    // most kCreditsMaxTextHeight pixels of lines); the font is owned. The
    // picture table is not copied and must outlive the screen.
    CCreditsScreen(CWindow* parent, const std::string& text, std::unique_ptr<CFont> font, TColorRGB colour,
                   const TCreditsPicture* pictures = kCreditsPictures,
                   int pictureCount = kCreditsPictureCount,
                   const char* background = kCreditsFiles.background);
    ~CCreditsScreen() override;

    // Background, text image at its offset, the chosen picture.
    void Paint(CDC* dc, const TRect* clip) override;
    // The timer message: one step of the text while it runs.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Left press pauses or restarts; right press closes.
    void OnMouse(DWORD code, const TPoint* point) override;
    // Escape closes, Enter looks the word up, printable characters are typed.
    void OnKey(DWORD code, WORD high, WORD low) override;

    // Deletes the screen and opens the main menu on its desktop.
    void Close();
    // Stops or restarts the timer.
    void TogglePause();
    // Looks the typed word up, shows the matching picture and empties the
    // buffer.
    void MatchWord();
    // Appends a character while the buffer holds fewer than
    // kCreditsWordCapacity characters; false when it was full.
    bool TypeCharacter(BYTE character);

    bool IsScrolling() const { return m_running; }
    // The text image's top edge in desktop coordinates.
    int GetTextTop() const { return m_textTop; }
    int GetTextHeight() const { return m_textHeight; }
    int GetLineCount() const { return int(m_lines.size()); }
    const std::string& GetWord() const { return m_word; }
    // The table row of the picture on show, -1 for none.
    int GetPictureIndex() const { return m_pictureIndex; }
    CImage* GetPicture() const { return m_pPicture; }
    // The rendered text image; null before the first painting.
    CBitmap* GetTextImage() const { return m_pTextImage.get(); }

private:
    void StartTimer();
    void Step();
    void ReleasePicture();
    void RenderText(const CBitmap* surface);

    std::vector<std::string> m_lines;
    std::unique_ptr<CFont> m_pFont;
    TColorRGB m_colour;
    const TCreditsPicture* m_pPictures;
    int m_pictureCount;
    CImage* m_pBackground = nullptr;
    std::unique_ptr<CBitmap> m_pTextImage;
    int m_lineHeight = 0;
    int m_textHeight = 0;
    int m_textTop = 0;
    bool m_running = false;
    DWORD m_timerId = 0; // messages of an earlier run of the timer carry an older id
    std::string m_word;
    CImage* m_pPicture = nullptr;
    int m_pictureIndex = -1;
};

// Reads the credits text and its font (the section's key "font" names an
// anti-aliased .fnt file, "colour" the text colour as red, green, blue) and
// opens the screen on `parent`. When the text or the font cannot be read the
// main menu opens again instead and null is returned.
CCreditsScreen* OpenCreditsScreen(CWindow* parent, const TCreditsFiles& files = kCreditsFiles);
