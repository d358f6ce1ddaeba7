// The two modal popups of the toolkit. CMsgWnd shows a scenario message: a
// text with an optional portrait and a speaker caption, and one close button;
// in a game without network it pauses the game while it is open. CMsgBox asks
// the player something: a title, a text and one or two buttons with given
// labels, and reports which button was chosen.
//
// Both centre themselves on the screen, take over the mouse (the desktop's
// mouse owner) and the keys (the modal key handler), answer Enter and Escape,
// are kept out of the rain drawing, and delete themselves when closed; the
// mouse owner and the key handler that were in place before come back then.
#pragma once

#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/PopupWnd.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include <cstdint>

class CCaptionCtl;
class CImage;
class CListBox;
class CTextBox;
class CTextButton;

constexpr int MSGWND_TEXT_SIZE = 1024;
constexpr int MSGWND_CAPTION_SIZE = 64;
constexpr DWORD MSGWND_CLOSE_ID = 1000;
// The pause reason of a message window.
constexpr int MSGWND_PAUSE_REASON = 7;
// The result while a message box is open.
constexpr std::uint16_t MSGBOX_NO_RESULT = 0xFFFF;
constexpr DWORD MSGBOX_SCROLL_ID = 1001;

class CMsgWnd : public CPopupWnd {
public:
    // `desktop` is the parent; the texts are copied (1023 and 63 characters
    // at most). A null or unloadable portrait path shows no portrait.
    CMsgWnd(CWindow* desktop, const char* text, const char* caption, const char* portraitPath);
    ~CMsgWnd() override;

    // The background at the top-left corner, the portrait centred in its box.
    void Paint(CDC* dc, const TRect* clip) override;
    // A bound key (Enter or Escape) or the close button closes the window.
    LRESULT OnMessage(tagWndMsg* msg) override;

    CTextBox* GetTextBox() const { return m_pTextBox; }
    CTextButton* GetCloseButton() const { return m_pClose; }
    CCaptionCtl* GetCaption() const { return m_pCaption; }
    const char* GetText() const { return m_text; }
    const char* GetCaptionText() const { return m_caption; }
    bool HasPortrait() const { return m_pPortrait != nullptr; }

private:
    CImage* m_pBackground = nullptr;
    tagSpriteSheet* m_pUpSheet = nullptr;
    tagSpriteSheet* m_pDownSheet = nullptr;
    tagSpriteSheet* m_pThumbSheet = nullptr;
    tagSpriteSheet* m_pButtonSheet = nullptr;
    CImage* m_pPortrait = nullptr;
    char m_text[MSGWND_TEXT_SIZE] = {};
    char m_caption[MSGWND_CAPTION_SIZE] = {};
    CTextBox* m_pTextBox = nullptr;
    CTextButton* m_pClose = nullptr;
    CCaptionCtl* m_pCaption = nullptr;
    CWindow* m_pSavedHandler = nullptr;
    void* m_pSavedArgument = nullptr;
    CWindowWatch m_pSavedOwner;
    int m_keyGroup = 0;
    bool m_paused = false;
};

class CMsgBox : public CPopupWnd {
public:
    // `desktop` is the parent. The text, title and labels are copied; a null
    // or empty label gives no button. `resultWindow` (may be null) is handed
    // the click of the chosen button.
    CMsgBox(CWindow* desktop, const char* text, const char* title, const char* firstLabel,
            const char* secondLabel, CWindow* resultWindow);
    ~CMsgBox() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Enter and Escape choose a button; a button's click closes the box with
    // its control id as the result.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // The box holds the keyboard focus while it is open: Return (the keypad's
    // Enter too) and Escape choose as the bound keys do, Space presses the
    // first button, the box's focused one. A key chooses when it is let go,
    // and only after it went down in the box: the release of the key that
    // opened the box closes nothing. Every other key stays in the box.
    void OnKey(DWORD code, WORD high, WORD low) override;

    CTextButton* GetFirstButton() const { return m_pFirst; }
    CTextButton* GetSecondButton() const { return m_pSecond; }
    CTextBox* GetTextBox() const { return m_pTextBox; }
    CListBox* GetScrollBar() const { return m_pScrollBar; }
    CCaptionCtl* GetTitle() const { return m_pTitle; }
    const char* GetText() const { return m_text; }

private:
    void Choose(DWORD result);

    CImage* m_pBackground = nullptr;
    CImage* m_pFrame = nullptr;
    CTextButton* m_pFirst = nullptr;
    CTextButton* m_pSecond = nullptr;
    tagSpriteSheet* m_pThumbSheet = nullptr;
    tagSpriteSheet* m_pUpSheet = nullptr;
    tagSpriteSheet* m_pDownSheet = nullptr;
    tagSpriteSheet* m_pButtonSheet = nullptr;
    CWindow* m_pResultWindow;
    CWindow* m_pSavedHandler = nullptr;
    void* m_pSavedArgument = nullptr;
    CWindowWatch m_pSavedOwner;
    // The window that had the keyboard focus, given it back on closing.
    CWindowWatch m_savedFocus;
    // The keys (Return, Escape, Space) that went down while the box had them.
    DWORD m_keysDown = 0;
    CTextBox* m_pTextBox = nullptr;
    CListBox* m_pScrollBar = nullptr;
    CCaptionCtl* m_pTitle = nullptr;
    int m_buttonCount = 0;
    char m_text[MSGWND_TEXT_SIZE] = {};
    char m_title[256] = {};
    char m_labels[2][256] = {};
};

// The message window and message box now open (null when none), and the last
// message box result (MSGBOX_NO_RESULT while a box is open).
CMsgWnd* GetCurrentMsgWnd();
CMsgBox* GetCurrentMsgBox();
std::uint16_t GetLastMsgBoxResult();
