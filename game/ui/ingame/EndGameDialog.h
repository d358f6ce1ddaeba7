// CEndGameDialog: the window that ends a won or lost game. It shows the
// victory or defeat picture, two lines of text and four buttons (play
// again, load a game, back to the main menu, watch on), whose choice goes
// back to the game session. Which texts, picture and buttons apply is
// decided by the session when it opens the dialog; the HUD's menu button
// hides and shows it so that the player can look at the map.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"

class CCaptionCtl;
class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr int kEndGameButtons = 4;
constexpr int kEndGameLabels = 2;
constexpr int kEndGameTextSize = 255;
// The buttons' command ids are their indexes; index 3 keeps watching.
constexpr DWORD kEndGameStayButton = 3;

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

private:
    CImage* m_background = nullptr;
    CImage* m_picture = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CCaptionCtl* m_labels[kEndGameLabels] = {};
    CTextButton* m_buttons[kEndGameButtons] = {};
    char m_buttonTexts[kEndGameButtons][kEndGameTextSize + 1] = {};
    char m_labelTexts[3][kEndGameTextSize + 1] = {};
};

// The open end-game dialog, null when none.
CEndGameDialog* GetEndGameDialog();
// Opens the dialog as the session asks (label keys of section "endgamedlg",
// the picture, which of restart and load may be used), in place of an open
// one; nothing without a desktop.
void OpenEndGameDialog(const char* label1, const char* label2, const char* picture, bool restartAllowed,
                       bool loadAllowed);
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
