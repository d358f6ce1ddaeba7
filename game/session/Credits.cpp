/*
 * Loads a text and a font, scrolls the text upwards as one image and lets a typed word bring up a
 * picture. The opening function gathers text, font and colour and hands them to a window that
 * drives itself: each accepted timer message moves the text, asks for a repaint and posts the next
 * message. The text image is made in the first paint, since only there is the target surface known
 * whose format and palette it takes. Keys and mouse clicks change the run state, the word or the
 * picture, and painting reads them. Closing deletes the window from within its own methods, so
 * nothing may touch a member after it.
 */
#include "game/session/Credits.h"

#include "compat/DataPath.h"
#include "compat/VirtualKeys.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/StartScreenServices.h"

#include <algorithm>
#include <cstdint>

const TCreditsFiles kCreditsFiles = {"LOCAL\\credits.txt", "DATA\\creditsfnt.ini", "credits",
                                     "IMAGES\\screens\\S_Credits\\back.bmp"};

// Pictures of 96 x 96 pixels placed around the middle column of an 800 x 600
// screen, where the text runs.
const TCreditsPicture kCreditsPictures[kCreditsPictureCount] = {
    {"castle", "IMAGES\\screens\\S_Credits\\castle.bmp", 40, 40},
    {"dragon", "IMAGES\\screens\\S_Credits\\dragon.bmp", 664, 40},
    {"knight", "IMAGES\\screens\\S_Credits\\knight.bmp", 40, 464},
    {"wizard", "IMAGES\\screens\\S_Credits\\wizard.bmp", 664, 464},
    {"catapult", "IMAGES\\screens\\S_Credits\\catapult.bmp", 40, 146},
    {"windmill", "IMAGES\\screens\\S_Credits\\windmill.bmp", 664, 146},
    {"lighthouse", "IMAGES\\screens\\S_Credits\\lighthouse.bmp", 40, 252},
    {"galleon", "IMAGES\\screens\\S_Credits\\galleon.bmp", 664, 252},
    {"crown", "IMAGES\\screens\\S_Credits\\crown.bmp", 40, 358},
    {"banner", "IMAGES\\screens\\S_Credits\\banner.bmp", 664, 358},
    {"anvil", "IMAGES\\screens\\S_Credits\\anvil.bmp", 148, 40},
    {"owl", "IMAGES\\screens\\S_Credits\\owl.bmp", 556, 40},
    {"lantern", "IMAGES\\screens\\S_Credits\\lantern.bmp", 148, 464},
    {"compass", "IMAGES\\screens\\S_Credits\\compass.bmp", 556, 464},
};

namespace {

// The text key: the text image is cleared to this value and drawn without it.
constexpr DWORD kTextKey = 0;

// Splits the text into lines: CR is dropped and LF ends a line; a last line
// without LF counts too. At most maxLines lines are kept.
std::vector<std::string> SplitLines(const std::string& text, std::size_t maxLines) {
    // An empty line inside the text is kept as a blank row, while a final LF adds none:
    // "A\r\n\nB\n" gives "A", "" and "B".
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        // Tested before each character, so the rest of a long text is skipped as soon as the limit
        // is reached; a limit of 0 keeps nothing.
        if (lines.size() >= maxLines)
            return lines;
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line.push_back(c);
    }
    if (!line.empty() && lines.size() < maxLines)
        lines.push_back(line);
    return lines;
}

// The whole file through the file system, up to `limit` bytes; false when it
// does not open or cannot be read.
bool ReadTextFile(const char* path, DWORD limit, std::string* text) {
    if (!VfsExists(path))
        return false;
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file)
        return false;
    // A file longer than the limit is cut there, not refused.
    text->assign(std::min(file->GetSize(), limit), '\0');
    DWORD done = 0;
    // An empty file skips the read and still counts as success; the screen then opens without
    // lines. A non-null result of Read is an error.
    if (!text->empty() && file->Read(text->data(), DWORD(text->size()), &done) != nullptr)
        return false;
    // A short read leaves zero bytes behind the text, which are cut off here.
    text->resize(done);
    return true;
}

// The font of the description's section, or null.
std::unique_ptr<CFont> LoadCreditsFont(const char* iniPath, const char* section, TColorRGB* colour) {
    if (!VfsExists(iniPath))
        return nullptr;
    TError err = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(iniPath, &err));
    if (!ini)
        return nullptr;
    char fontPath[260] = {};
    // The font key is required, unlike the colour below, which stays white when its key is
    // missing.
    if (ini->Get(section, "font", fontPath, sizeof fontPath) != nullptr || !*fontPath || !VfsExists(fontPath))
        return nullptr;
    char colourText[64] = {};
    std::int32_t rgb[3] = {255, 255, 255};
    if (ini->Get(section, "colour", colourText, sizeof colourText) == nullptr)
        ParseIntList(colourText, rgb, 3);
    *colour = MakeColorRGB(rgb[0], rgb[1], rgb[2]);
    std::unique_ptr<CFile> file(VfsOpen(fontPath, FILEMODE_READONLY, &err));
    if (!file)
        return nullptr;
    auto font = std::make_unique<CAAFont>();
    if (font->Load(file.get()) != nullptr || font->GetHeight() < 1)
        return nullptr;
    return font;
}

} // namespace

CCreditsScreen::CCreditsScreen(CWindow* parent, const std::string& text, std::unique_ptr<CFont> font,
                               TColorRGB colour, const TCreditsPicture* pictures, int pictureCount,
                               const char* background)
    : CWindow(parent, nullptr, WS_VISIBLE), m_pFont(std::move(font)), m_colour(colour), m_pPictures(pictures),
      m_pictureCount(pictures ? pictureCount : 0) {
    // Edges are inclusive, so right = -1 with left = 0 is a width of 0: the empty rectangle for a
    // screen without a parent.
    TRect rect = {0, 0, -1, -1};
    if (parent)
        parent->GetRect(&rect);
    // A missing background is no error: the screen is black behind the text
    // and covers the parent. With one, the screen is the picture's size,
    // centred, and the text scrolls over the picture alone.
    if (background && VfsExists(background))
        m_pBackground = GetImage(background, nullptr);
    // A picture larger than the parent is cut to the parent's size. On a parent of 1024 x 768 at
    // 0,0, a picture of 800 x 600 gives left 112, top 84, right 911 and bottom 683.
    if (m_pBackground && m_pBackground->GetWidth() > 0 && m_pBackground->GetHeight() > 0) {
        const int width = std::min(m_pBackground->GetWidth(), int(rect.right - rect.left + 1));
        const int height = std::min(m_pBackground->GetHeight(), int(rect.bottom - rect.top + 1));
        const int left = rect.left + (rect.right - rect.left + 1 - width) / 2;
        const int top = rect.top + (rect.bottom - rect.top + 1 - height) / 2;
        rect = {decltype(rect.left)(left), decltype(rect.top)(top), decltype(rect.right)(left + width - 1),
                decltype(rect.bottom)(top + height - 1)};
    }
    SetRect(&rect, TRUE, FALSE);

    // A negative line gap counts as 0, so rows do not overlap. The minimum of 1 keeps the division
    // below valid; without a font the height stays 0 and no lines are made.
    if (m_pFont)
        m_lineHeight = std::max(1, m_pFont->GetHeight() + std::max(0, m_pFont->GetLineGap()));
    // With a line height of 20, 16384 / 20 keeps at most 819 lines, an image 16380 pixels high.
    if (m_lineHeight > 0)
        m_lines = SplitLines(text, std::size_t(kCreditsMaxTextHeight / m_lineHeight));
    m_textHeight = int(m_lines.size()) * m_lineHeight;
    // The text comes in from below the screen.
    m_textTop = m_rect.bottom + 1;

    if (m_pDesktop)
        m_pDesktop->SetFocus(this);
    StartTimer();
}

CCreditsScreen::~CCreditsScreen() {
    // The picture and the background are raw pointers owned by the screen; the font and the text
    // image free themselves.
    ReleasePicture();
    delete m_pBackground;
}

void CCreditsScreen::StartTimer() {
    m_running = true;
    // A fresh id for each run keeps a single chain of messages alive. Pausing turns id 1 into 2
    // and restarting makes it 3, so a message still queued with id 1 moves nothing. If it were
    // accepted after a quick double click, two chains would run and the text would scroll twice as
    // fast.
    ++m_timerId;
    PostMessage(this, WMSG_CREDITSTIMER, m_timerId, 0, kCreditsTimerPeriod);
}

void CCreditsScreen::TogglePause() {
    if (m_running) {
        // A timer message already queued carries the old id and is ignored.
        m_running = false;
        ++m_timerId;
    } else {
        StartTimer();
    }
}

void CCreditsScreen::Step() {
    --m_textTop;
    // The sum is the first row below the text, so at equality the last row has just left the
    // screen. On a screen with rows 0 to 599, a text 2000 pixels high starts at 600 and closes at
    // -2000, after 2600 steps or at least 52 seconds.
    if (m_textTop + m_textHeight <= m_rect.top) {
        // The screen no longer exists after this call, hence the return before the repaint and the
        // next message.
        Close();
        return;
    }
    Invalidate(nullptr, TRUE);
    PostMessage(this, WMSG_CREDITSTIMER, m_timerId, 0, kCreditsTimerPeriod);
}

LRESULT CCreditsScreen::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == WMSG_CREDITSTIMER) {
        // Messages that are stale or arrive during a pause are swallowed without posting a
        // successor, which ends their chain. Step may delete the screen, so only a constant is
        // returned afterwards.
        if (m_running && msg->wParam == m_timerId)
            Step();
        return 0;
    }
    return CWindow::OnMessage(msg);
}

void CCreditsScreen::OnMouse(DWORD code, const TPoint* point) {
    (void)point;
    if (code == WMSG_LBUTTONDOWN)
        TogglePause();
    else if (code == WMSG_RBUTTONDOWN)
        Close();
}

void CCreditsScreen::OnKey(DWORD code, WORD high, WORD low) {
    // A key press carries its virtual key in `high`, a character message its character in `low`.
    if (code == WMSG_KEYDOWN) {
        if (high == VK_ESCAPE)
            Close();
        else if (high == VK_RETURN)
            MatchWord();
    } else if (code == WMSG_CHAR) {
        // The unsigned type lets characters from 0x80 upwards pass the test below. Backspace
        // (0x08) does not pass, so a mistyped word stays until Enter empties the buffer.
        const BYTE c = BYTE(low);
        // Control characters (Enter and Escape among them) are no part of a word.
        if (c >= 0x20 && c != 0x7F)
            TypeCharacter(c);
    }
}

bool CCreditsScreen::TypeCharacter(BYTE character) {
    // A full buffer keeps its first characters and drops the new one.
    if (m_word.size() >= std::size_t(kCreditsWordCapacity))
        return false;
    m_word.push_back(char(character));
    return true;
}

void CCreditsScreen::ReleasePicture() {
    // Pointer and index are reset together, because painting uses the index to find the position
    // of the picture.
    delete m_pPicture;
    m_pPicture = nullptr;
    m_pictureIndex = -1;
}

void CCreditsScreen::MatchWord() {
    // The first matching row wins. "OWL" finds row 11 and shows its picture at 556,40; a word that
    // matches no row leaves the current picture on show.
    for (int i = 0; i < m_pictureCount; ++i) {
        const TCreditsPicture& row = m_pPictures[i];
        if (!row.word || !EqualNoCase(m_word, row.word))
            continue;
        ReleasePicture();
        // A picture whose file is missing shows nothing; the old one is gone.
        if (row.picture && VfsExists(row.picture)) {
            // The index is set only once the picture is loaded, so it stays -1 when loading fails.
            m_pPicture = GetImage(row.picture, nullptr);
            if (m_pPicture)
                m_pictureIndex = i;
        }
        // Needed even when no new picture was loaded, to remove the old one from the screen.
        Invalidate(nullptr, TRUE);
        break;
    }
    m_word.clear();
}

void CCreditsScreen::Close() {
    // Copied first, since the member is gone after the delete. The screen must have been created
    // with new, and callers must return without using it.
    CDesktop* desktop = m_pDesktop;
    delete this;
    GetStartScreenServices().OpenMainMenu(desktop);
}

void CCreditsScreen::RenderText(const CBitmap* surface) {
    const int width = m_rect.right - m_rect.left + 1;
    // Each early return leaves the text image null, so the next paint tries again.
    if (!m_pFont || width < 1 || m_textHeight < 1 || !surface)
        return;
    // The image outlives this paint, so it gets a copy of the palette and not the surface's own.
    CPalette* palette = surface->GetPalette() ? new CPalette(*surface->GetPalette()) : nullptr;
    auto image = std::make_unique<CBitmap>();
    if (image->Create(width, m_textHeight, surface->GetKind(), palette, 1, 0) != nullptr)
        return;
    CMemoryDC dc(image.get());
    TRect all;
    image->GetRect(&all);
    // Whatever the letters do not cover keeps the key value, which the blit leaves out, so the
    // background shows through.
    dc.FillRect(&all, kTextKey);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        const int lineWidth = m_pFont->GetTextWidth(line.c_str(), int(line.size()));
        const int x = std::max(0, (width - lineWidth) / 2);
        m_pFont->DrawTextColoured(&dc, x, int(i) * m_lineHeight, line.c_str(), int(line.size()), &m_colour,
                                  1);
    }
    m_pTextImage = std::move(image);
}

void CCreditsScreen::Paint(CDC* dc, const TRect* clip) {
    (void)clip;
    const int width = m_rect.right - m_rect.left + 1;
    const int height = m_rect.bottom - m_rect.top + 1;
    // Black where the background does not reach.
    if (!m_pBackground || m_pBackground->GetWidth() < width || m_pBackground->GetHeight() < height)
        dc->FillRect(&m_rect, 0);
    if (m_pBackground) {
        m_pBackground->Draw(dc, m_rect.left, m_rect.top, std::min(width, m_pBackground->GetWidth()),
                            std::min(height, m_pBackground->GetHeight()), 0, 0);
    }
    if (!m_pTextImage)
        RenderText(dc->GetBitmap());
    if (m_pTextImage && m_textTop <= m_rect.bottom && m_textTop + m_textHeight > m_rect.top) {
        // Only the lines inside the screen: the text comes in at its lower
        // edge and leaves at its upper one.
        const int top = std::max<int>(m_textTop, m_rect.top);
        // With the text's top at -50 and its height 2000, on screen rows 0 to 599, `top` is 0 and
        // `bottom` 599: 600 rows are copied, starting at row 50 of the image.
        const int bottom = std::min<int>(m_textTop + m_pTextImage->GetHeight() - 1, m_rect.bottom);
        const int width = std::min<int>(m_pTextImage->GetWidth(), m_rect.right - m_rect.left + 1);
        if (bottom >= top)
            dc->Blit(m_pTextImage.get(), m_rect.left, top, width, bottom - top + 1, 0, top - m_textTop,
                     kTextKey, nullptr);
    }
    // Drawn last, so the picture covers the text. Its position counts from the screen's corner:
    // 556,40 on a screen at 112,84 lands at 668,124.
    if (m_pPicture && m_pictureIndex >= 0) {
        const TCreditsPicture& row = m_pPictures[m_pictureIndex];
        m_pPicture->Draw(dc, m_rect.left + row.x, m_rect.top + row.y, m_pPicture->GetWidth(),
                         m_pPicture->GetHeight(), 0, 0);
    }
}

CCreditsScreen* OpenCreditsScreen(CWindow* parent, const TCreditsFiles& files) {
    std::string text;
    TColorRGB colour = MakeColorRGB(255, 255, 255);
    std::unique_ptr<CFont> font;
    // The font is loaded only after the text was read, so a null font below stands for either
    // failure.
    if (ReadTextFile(files.text, kCreditsMaxTextBytes, &text))
        font = LoadCreditsFont(files.fontIni, files.fontSection, &colour);
    if (!font) {
        GetStartScreenServices().OpenMainMenu(parent ? parent->GetDesktop() : nullptr);
        return nullptr;
    }
    // No owner is kept here: the screen deletes itself when it closes, and the returned pointer is
    // valid only until then.
    return new CCreditsScreen(parent, text, std::move(font), colour, kCreditsPictures, kCreditsPictureCount,
                              files.background);
}
