// COptionsDialog: the options over a running game (or the front end). It
// switches sound effects, music and CD audio (starting and stopping them as
// it goes), sets the two volumes and the three sound categories, the game
// and scroll speeds, hardware cursors, day and night, weather and the HUD
// layout. Settings act at once and are written to quor.ini with the other
// settings; the game speed goes to every player as one command when the
// dialog closes.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/platform/windows/WindowWatch.h"

#include <cstdint>

class CCaptionCtl;
class CImage;
class CListBox;
class CStateButton;
class CTextButton;
struct tagSpriteSheet;

constexpr DWORD kOptionsSoundId = 5661113;
constexpr DWORD kOptionsSoundVolumeId = 5661114;
constexpr DWORD kOptionsMusicId = 5661111;
constexpr DWORD kOptionsMusicVolumeId = 5661112;
constexpr DWORD kOptionsGameSpeedId = 9653401;
constexpr DWORD kOptionsScrollSpeedId = 5661115;
constexpr DWORD kOptionsCdId = 5661117;
constexpr DWORD kOptionsUnitSoundsId = 5661118;
constexpr DWORD kOptionsBuildingSoundsId = 5661119;
constexpr DWORD kOptionsNatureSoundsId = 5661120;
constexpr DWORD kOptionsHardwareCursorId = 5236695;
constexpr DWORD kOptionsDayNightId = 7771121;
constexpr DWORD kOptionsWeatherId = 7771120;
constexpr DWORD kOptionsLayoutLeftId = 5661103;   // HUD layout 2
constexpr DWORD kOptionsLayoutRightId = 5661104;  // HUD layout 3
constexpr DWORD kOptionsLayoutBottomId = 5661105; // HUD layout 1
constexpr DWORD kOptionsOkId = 5661109;
// The small screen (800 x 600) from the next start, else 1024 x 768.
constexpr DWORD kOptionsSmallScreenId = 5661121;

constexpr int kOptionsCheckCount = 10;
constexpr int kOptionsSliderCount = 4;

class COptionsDialog : public CWindow {
public:
    // `fromMenu`: the in-game menu opens again when the dialog closes.
    COptionsDialog(CWindow* desktop, bool fromMenu);
    ~COptionsDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Enter and Escape close the dialog as "OK" does, whether the keys come
    // from the game's key handler or (over the main menu) as the desktop's
    // focus window.
    void OnKey(DWORD code, WORD high, WORD low) override;

    // A check box's or button's command (as its click sends it).
    void Apply(DWORD id);
    // A slider moved to `value`.
    void OnSlider(DWORD id, DWORD value);

    bool IsChecked(DWORD id) const;
    CStateButton* GetCheckBox(DWORD id) const;
    CListBox* GetSlider(DWORD id) const;
    int GetChosenLayout() const { return m_layout; }
    std::int32_t GetChosenSpeed() const { return m_speed; }

private:
    void Close();
    void SetChecked(DWORD id, bool checked);
    void EnableSlider(DWORD id, bool enabled);
    void SelectLayout(int style);

    CImage* m_background = nullptr;
    tagSpriteSheet* m_checkSheet = nullptr;
    tagSpriteSheet* m_thumbSheet = nullptr;
    tagSpriteSheet* m_leftSheet = nullptr;
    tagSpriteSheet* m_rightSheet = nullptr;
    tagSpriteSheet* m_okSheet = nullptr;
    tagSpriteSheet* m_layoutSheets[3] = {};
    CStateButton* m_checks[kOptionsCheckCount] = {};
    CListBox* m_sliders[kOptionsSliderCount] = {};
    CCaptionCtl* m_sliderLabels[kOptionsSliderCount] = {};
    CStateButton* m_layoutButtons[3] = {};
    std::uint16_t m_layout = 1;
    std::int32_t m_speed = 0;
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    CWindowWatch m_savedMouseOwner;
    // The desktop's focus before the dialog took it (outside a game), null
    // once that window is gone.
    CWindowWatch m_savedFocus;
    bool m_tookFocus = false;
    int m_openedWidth = 0;     // the chosen screen width when the dialog opened
    bool m_overScreen = false; // opened over a front-end screen, which stays
    bool m_fromMenu = false;
    bool m_paused = false;
    bool m_helpButton = false;
    bool m_closing = false;
};

// Opens the dialog on the game's desktop (nothing while one is open);
// the open dialog, null when none.
void OpenOptionsDialog(bool fromMenu);
// The main view's key (F9): opened without the menu.
void OpenOptionsFromKey();
COptionsDialog* GetOptionsDialog();
