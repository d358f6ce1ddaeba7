// CEndGameDialog: the window that ends a won or lost game. It shows the
// victory or defeat picture, two lines of text and four buttons (play
// again, load a game, back to the main menu, and watch on or, after a won
// mission of a campaign, the next mission), whose choice goes back to the
// game session. Which texts, picture and buttons apply is
// decided by the session when it opens the dialog; the HUD's menu button
// hides and shows it so that the player can look at the map.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"

#include <cstddef>
#include <cstdint>

class CCaptionCtl;
class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr int kEndGameButtons = 4;
constexpr int kEndGameLabels = 2;
constexpr int kEndGameTextSize = 255;
// The buttons' command ids are their indexes; index 3 keeps watching, or
// plays the next mission when the dialog has one.
constexpr DWORD kEndGameStayButton = 3;
constexpr std::size_t kEndGameMapSize = 256;

class CEndGameDialog : public CPopupWnd {
public:
    // A popup on `desktop`, centred, with empty texts and no picture.
    explicit CEndGameDialog(CWindow* desktop);
    ~CEndGameDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // A button's click: repaint, then the session carries out the choice
    // (which may delete the dialog); the last button hides the dialog.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Index 0-3 / 0-1; other indexes do nothing.
    void SetButtonText(int index, const char* text);
    void SetLabelText(int index, const char* text);
    void DisableButton(int index);
    // The picture of a path (none for null or empty), in place of the one
    // shown.
    void SetPicture(const char* imagePath);
    // Hides a shown window or shows a hidden one.
    static void ToggleWindowFlag(CWindow* window);

    CTextButton* GetButton(int index) const;
    CCaptionCtl* GetLabel(int index) const;
    const char* GetLabelText(int index) const;
    CImage* GetPicture() const { return m_picture; }
    // The next mission that the last button plays (empty: the button keeps
    // watching instead).
    void SetNextMap(const char* map);
    const char* GetNextMap() const { return m_nextMap; }

private:
    CImage* m_background = nullptr;
    CImage* m_picture = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CCaptionCtl* m_labels[kEndGameLabels] = {};
    CTextButton* m_buttons[kEndGameButtons] = {};
    char m_buttonTexts[kEndGameButtons][kEndGameTextSize + 1] = {};
    char m_labelTexts[3][kEndGameTextSize + 1] = {};
    char m_nextMap[kEndGameMapSize] = {};
};

// CEndPictureWnd: the win or lose picture that stands over the battlefield
// for a few seconds before the end-game dialog, while the game goes on (so
// that the scenario's script can still name the next mission).
class CEndPictureWnd : public CPopupWnd {
public:
    CEndPictureWnd(CWindow* desktop, bool won, std::uint32_t ms);
    ~CEndPictureWnd() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Its time over: the window goes and the session's end-game screen opens.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Clicks go through to the battlefield.
    void OnMouse(DWORD code, const TPoint* point) override { (void)code, (void)point; }

    bool IsWon() const { return m_won; }

private:
    CImage* m_picture = nullptr;
    bool m_won = false;
};

// The end picture on screen, null when none.
CEndPictureWnd* GetEndPicture();
void DeleteEndPicture();

// The open end-game dialog, null when none.
CEndGameDialog* GetEndGameDialog();
// Opens the dialog as the session asks (label keys of section "endgamedlg",
// the picture, which of restart and load may be used), in place of an open
// one; nothing without a desktop.
void OpenEndGameDialog(const char* label1, const char* label2, const char* picture, bool restartAllowed,
                       bool loadAllowed, const char* nextMap = nullptr);
void DeleteEndGameDialog();
// The HUD's menu button and F1 on an open dialog.
bool IsEndGameDialogOpen();
void ToggleEndGameDialog();

// Installs the diplomacy and tribute dialogs and the end-game dialog into the
// main view's keys and the HUD's buttons (where nothing else stands);
// RemoveInGameDialogs takes them out again.
void InstallInGameDialogs();
void RemoveInGameDialogs();
bool AreInGameDialogsInstalled();
