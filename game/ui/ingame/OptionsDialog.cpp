/*
 * Runs the in-game options window, which also opens over the main menu. The constructor pauses a
 * local game, takes over keys and mouse and builds the controls from small tables whose order
 * matches the member arrays. Clicks reach Apply and slider moves reach OnSlider, and most settings
 * take effect there at once. Game speed and HUD layout wait until closing: Close loads the layout
 * and writes the configuration, and the destructor sends the speed and gives back what the
 * constructor took. g_options lets one dialog exist at a time.
 */
#include "game/ui/ingame/OptionsDialog.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/PopupSupport.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/defs/Strings.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/platform/sound/GameMidiStream.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const char kSection[] = "options";
constexpr int kPauseReason = 7;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kCheckSize = 31;
constexpr int kArrowSize = 27;
constexpr int kSliderWidth = 190;
constexpr int kLayoutWidth = 38;
constexpr int kLayoutHeight = 27;
// Slider steps 0 to 4 stand for game speeds 0, 5, 10, 15 and 20.
constexpr std::int32_t kSpeedPerStep = 5;
constexpr std::int32_t kMaxSpeedStep = 4;
constexpr std::int32_t kMaxScrollStep = 4;
// The label of a slider that is out of use.
constexpr TColorRGB kDisabledLabel = MakeColorRGB(128, 128, 128);

// The open dialog or null; set by the constructor and cleared by the destructor, it does not own
// the window.
COptionsDialog* g_options = nullptr;

struct TCheckDef {
    DWORD id;
    const char* label;
    const char* help;
    int x, y;
};

// Sound on the left, the game and the interface on the right. The large
// help button (57 by 74) takes the top-left corner: what stands beside it
// starts right of it.
constexpr int kBesideHelp = 64;
constexpr int kRightColumn = 240;
constexpr int kDialogInnerRight = 446; // inside the dialog's frame

// An entry's position is also its index in m_checks and in the `checked` list of the constructor,
// so all three must change together.
const TCheckDef kChecks[kOptionsCheckCount] = {
    {kOptionsSoundId, "t_sopt", "O_CHK_VOLUME", kBesideHelp, 20},
    {kOptionsUnitSoundsId, "t_usp", "O_UNIT_SPEECH", 20, 110},
    {kOptionsBuildingSoundsId, "t_bs", "O_BUILDING_SOUND", 20, 145},
    {kOptionsNatureSoundsId, "t_ns", "O_NATURE_SOUND", 20, 180},
    {kOptionsMusicId, "t_mopt", "O_CHK_MVOLUME", 20, 220},
    {kOptionsCdId, "t_cd", "O_CD", 20, 310},
    {kOptionsHardwareCursorId, "t_hc", "O_H_CURS", 240, 195},
    {kOptionsDayNightId, "t_dn", "O_DAY_NIGTH", 240, 285},
    {kOptionsWeatherId, "t_we", "O_WEATHER", 240, 320},
    {kOptionsSmallScreenId, "t_small", "O_SMALL_SCREEN", 240, 355},
};

// The label stands at (labelX, y), the slider below it at x.
struct TSliderDef {
    DWORD id;
    const char* label;
    const char* help;
    int labelX, x, y;
};

// The order is shared with m_sliders, m_sliderLabels and the `ranges` list in the constructor. A
// row put in only one of them would give a slider the range of another.
const TSliderDef kSliders[kOptionsSliderCount] = {
    {kOptionsSoundVolumeId, "t_svol", "O_SOUND_VOLUME", kBesideHelp, 20, 55},
    {kOptionsMusicVolumeId, "t_mv", "O_MUSIC_VOLUME", 20, 20, 255},
    {kOptionsGameSpeedId, "t_gs", "O_GAME_SPEED", 240, 240, 55},
    {kOptionsScrollSpeedId, "t_ss", "O_SCROLL_SPEED", 240, 240, 110},
};

// The layout buttons: their pictures show layouts 2, 3 and 1.
const DWORD kLayoutIds[3] = {kOptionsLayoutLeftId, kOptionsLayoutRightId, kOptionsLayoutBottomId};
const std::uint16_t kLayoutStyles[3] = {kHudStyleLeft, kHudStyleRight, kHudStyleBottom};

// Turns a control id into an index of m_checks; -1 for an id that is not a check box, which
// GetCheckBox turns into null.
int CheckIndex(DWORD id) {
    for (int i = 0; i < kOptionsCheckCount; ++i)
        if (kChecks[i].id == id)
            return i;
    return -1;
}

int SliderIndex(DWORD id) {
    for (int i = 0; i < kOptionsSliderCount; ++i)
        if (kSliders[i].id == id)
            return i;
    return -1;
}

CCaptionCtl* Label(CWindow& dialog, const TRect& r, int x, int y, const char* key) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // A label of the left column ends before the right column starts.
    const int right =
        x < kRightColumn ? std::min(x + 180, kRightColumn - 8) : std::min(x + 180, kDialogInnerRight);
    const TRect rect = RectIn(r, x, y, right, y + 16);
    auto* caption = new CCaptionCtl(&dialog, &rect, 0, 0x103);
    caption->SetFont(ui.GetInterfaceFont(), FALSE);
    caption->SetAlign(CAPTION_LEFT, FALSE);
    caption->SetText(KeptText(GetString(kSection, key, 0)), TRUE);
    return caption;
}

// Falls back to the key itself, so the box is not empty when the string table has no such line.
void ShowError(const char* key) {
    const char* text = GetString("err", key, 0);
    SystemMessageBox(text && *text ? text : key, nullptr, 0);
}

// Without a sound system or mixer nothing happens here; the volume remains stored in the sound
// options.
void SetMixerVolume() {
    if (CSoundSystem* system = GetSoundSystem())
        if (CDSoundOut* mixer = system->GetMixer())
            mixer->SetMasterVolumeMono(GetSoundOptions().soundVolume);
}

// Whether the display can show the 1,024 x 768 screen: a window needs a
// desktop at least that large (the full-screen terminal sets its own mode).
// `width` and `height` get the desktop's size when it is known.
bool DesktopHoldsWideScreen(int& width, int& height) {
    const TProgramState& p = GetProgramState();
    width = p.desktopWidth;
    height = p.desktopHeight;
    // An unknown desktop size counts as large enough, so the choice is refused only on a known
    // size: 1024 x 600 fails, 0 x 0 passes.
    if (p.deviceTerminal || width <= 0 || height <= 0)
        return true;
    return width >= 1024 && height >= 768;
}

} // namespace

COptionsDialog::COptionsDialog(CWindow* desktop, bool fromMenu)
    : CWindow(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_fromMenu(fromMenu) {
    g_options = this;
    // A working copy. The slider changes this one, and the destructor compares it with the real
    // speed to see whether a command is needed.
    m_speed = GetGameSpeed();
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // A network game runs on while the dialog is open. m_paused records that this dialog did the
    // pausing, so that the destructor resumes only then.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The previous handler must be fetched before it is replaced, because the destructor puts it
    // back.
    ui.GetModalKeyHandler(&m_savedHandler, &m_savedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    // Close compares with this width to tell whether the player changed the choice in this dialog.
    m_openedWidth = GetGameConfig().chosenWidth;
    if (CDesktop* top = GetDesktop()) {
        // Over a screen of the front end (the main menu's), which stays
        // under the dialog and gets no clicks while it is open.
        for (CWindow* child = top->GetFirstChild(); child && !GetGameSessionState().gameExists;
             child = child->GetNextSibling())
            if (child != this && child->HasStyle(WS_VISIBLE))
                m_overScreen = true;
        m_savedMouseOwner.Watch(top->GetMouseOwner());
        top->SetMouseOwner(this);
        // Outside a game no key handler hands keys on: the dialog takes the
        // keys itself while it is open.
        if (!GetGameSessionState().gameExists) {
            m_savedFocus.Watch(top->GetFocus() != this ? top->GetFocus() : nullptr);
            m_tookFocus = true;
            top->SetFocus(this);
        }
    }

    m_background = GetImage("IMAGES\\SCREENS\\D_OPTIONS\\back.bmp", nullptr);
    // Without the picture the dialog still opens, with a fixed size of 460 by 420.
    const int width = m_background ? m_background->GetWidth() : 460;
    const int height = m_background ? m_background->GetHeight() : 420;
    TRect screen = {0, 0, 799, 599};
    if (CDesktop* top = GetDesktop())
        screen = top->Rect();
    // Rectangles include their last pixel, hence the + 1 here and the - 1 on the far edges. On a
    // screen from 0 to 799 a width of 460 gives left = (800 - 460) / 2 = 170 and right = 629.
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    const TRect rect = {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                        std::int16_t(top + height - 1)};
    // Must come before any control is made, since their rectangles are computed from m_rect.
    SetRect(&rect, TRUE, TRUE);

    // The sheets belong to the dialog and are shared: one check sheet serves all the boxes and one
    // set of thumb and arrow sheets all the sliders. The controls only get pointers, so the sheets
    // have to outlive them.
    m_checkSheet = CreateSpriteSheet(nullptr, "IMAGES\\screens\\common\\chk.bmp", kCheckSize, kCheckSize, 1,
                                     2, SHEET_NO_KEY, false);
    m_thumbSheet = CreateSpriteSheet(nullptr, "IMAGES\\screens\\common\\thumb horz.bmp", kArrowSize,
                                     kArrowSize, 2, 1, SHEET_NO_KEY, false);
    m_leftSheet = CreateSpriteSheet(nullptr, "IMAGES\\screens\\common\\btn left.bmp", kArrowSize, kArrowSize,
                                    2, 1, SHEET_NO_KEY, false);
    m_rightSheet = CreateSpriteSheet(nullptr, "IMAGES\\screens\\common\\btn right.bmp", kArrowSize,
                                     kArrowSize, 2, 1, SHEET_NO_KEY, false);
    m_okSheet =
        CreateSpriteSheet(nullptr, "IMAGES\\screens\\d_options\\btn.bmp", 210, 27, 2, 1, SHEET_NO_KEY, false);
    for (int i = 0; i < 3; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "IMAGES\\SCREENS\\d_options\\layout%d.bmp", i + 1);
        m_layoutSheets[i] =
            CreateSpriteSheet(nullptr, path, kLayoutWidth, kLayoutHeight, 2, 2, SHEET_NO_KEY, false);
    }

    const TSoundOptions& sound = GetSoundOptions();
    const TGameConfig& config = GetGameConfig();
    // In the order of kChecks. Weather shows as on only when both of its settings are on.
    const bool checked[kOptionsCheckCount] = {
        sound.soundOn,
        sound.playUnitSounds != 0,
        sound.playBuildingSounds != 0,
        sound.playNatureSounds != 0,
        sound.musicOn,
        sound.cdAudio != 0,
        config.hardwareCursor != 0,
        config.dayNight != 0,
        config.weather != 0 && config.weatherOn != 0,
        // The size the game shows now; a chosen one waits for the next start.
        config.screenWidth == 800,
    };
    for (int i = 0; i < kOptionsCheckCount; ++i) {
        const TCheckDef& d = kChecks[i];
        // The - 1 makes the inclusive rectangle exactly 31 pixels wide and high, the size of a
        // frame in the sheet.
        const TRect r = RectIn(m_rect, d.x, d.y, d.x + kCheckSize - 1, d.y + kCheckSize - 1);
        m_checks[i] = new CStateButton(this, &r, m_checkSheet, d.id, "N", WS_VISIBLE | WS_TRANSPARENT, 0);
        m_checks[i]->SetHelpKey(d.help);
        // Row 1 of the sheet is the checked look, and IsChecked reads the state back from it.
        m_checks[i]->SetRow(checked[i] ? 1 : 0, TRUE);
        Label(*this, m_rect, d.x + kCheckSize + 6, d.y + 8, d.label);
    }
    for (int i = 0; i < kOptionsSliderCount; ++i) {
        const TSliderDef& d = kSliders[i];
        m_sliderLabels[i] = Label(*this, m_rect, d.labelX, d.y, d.label);
        const TRect r = RectIn(m_rect, d.x, d.y + 20, d.x + kSliderWidth - 1, d.y + 20 + kArrowSize - 1);
        // The thumb's second frame is its disabled look: a slider that is
        // out of use (sound or music off, or a music device whose volume
        // cannot be set) still shows its value, greyed (EnableSlider).
        m_sliders[i] =
            new CListBox(this, m_thumbSheet, m_leftSheet, m_rightSheet, &r,
                         WS_VISIBLE | WS_TRANSPARENT | SBS_HORIZONTAL, d.id, "NS", "ND", SBA_CENTRE);
        m_sliders[i]->SetHelpKey(d.help);
    }
    // The music slider counts from the device's lowest volume. With a minimum of 1000, a maximum
    // of 11000 and a current volume of 6000 the range is 10000 and the position 5000; OnSlider
    // adds the minimum again. A maximum not above the minimum gives a range of 0.
    const DWORD musicRange =
        DWORD(sound.maxMusicVolume > sound.minMusicVolume ? sound.maxMusicVolume - sound.minMusicVolume : 0);
    const struct {
        DWORD max, page, step, pos;
    } ranges[kOptionsSliderCount] = {
        {65535, 13107, 3276, sound.soundVolume},
        {musicRange, musicRange / 5, musicRange / 20,
         DWORD(sound.currentMusicVolume > sound.minMusicVolume
                   ? sound.currentMusicVolume - sound.minMusicVolume
                   : 0)},
        {DWORD(kMaxSpeedStep), 1, 1,
         DWORD(std::clamp<std::int32_t>(m_speed / kSpeedPerStep, 0, kMaxSpeedStep))},
        {DWORD(kMaxScrollStep), 1, 1, DWORD(std::clamp<std::int32_t>(config.scrollSpeed, 0, kMaxScrollStep))},
    };
    for (int i = 0; i < kOptionsSliderCount; ++i) {
        m_sliders[i]->SetMax(ranges[i].max);
        // A music range below 20 divides to a step of 0, and below 5 to a page of 0 too; at least
        // 1 keeps the slider movable.
        m_sliders[i]->SetPage(std::max<DWORD>(ranges[i].page, 1));
        m_sliders[i]->SetStep(std::max<DWORD>(ranges[i].step, 1));
        m_sliders[i]->SetPos(ranges[i].pos);
    }
    // Can run only now, because it changes both the slider and its label.
    EnableSlider(kOptionsSoundVolumeId, sound.soundOn);
    EnableSlider(kOptionsMusicVolumeId, sound.musicOn && sound.musicVolumeCapable);

    Label(*this, m_rect, 240, 20, "t_gopt");
    Label(*this, m_rect, 240, 165, "t_uint");
    Label(*this, m_rect, 240, 230, "t_ml");
    // The buttons stand 50 apart, at x = 240, 290 and 340.
    for (int i = 0; i < 3; ++i) {
        const int x = 240 + i * 50;
        const TRect r = RectIn(m_rect, x, 248, x + kLayoutWidth - 1, 248 + kLayoutHeight - 1);
        m_layoutButtons[i] = new CStateButton(this, &r, m_layoutSheets[i], kLayoutIds[i], "NS",
                                              WS_VISIBLE | WS_TRANSPARENT, 0);
        m_layoutButtons[i]->SetHelpKey("O_MENU");
    }
    // Needs all three buttons. It also sets m_layout to the layout in use, so Close sees no change
    // unless the player picks another.
    SelectLayout(GetHudLayout().style);

    const TRect okRect = RectIn(m_rect, 125, 400, 125 + 209, 400 + 26);
    auto* ok = new CTextButton(this, &okRect, m_okSheet, "NS", kSection, "ok", ui.GetInterfaceFont(),
                               CAPTION_CENTRE, ui.GetDefaultTextColour(), kNone, kNone, kNone, kOptionsOkId,
                               0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    ok->SetHelpKey("O_OK");

    // The option says that sound is on but no sound system exists, so starting it is tried once
    // more as the dialog opens.
    if (!GetSoundSystem() && sound.soundOn)
        InitSound();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    if (CDesktop* desk = GetDesktop())
        desk->BringChildToTop(this, TRUE);
    Invalidate(nullptr, TRUE);
    GetViewServices().ClearSelection();
}

// Puts the handler, the mouse and the focus back only where the dialog still holds them, so a
// window that has taken one over since then keeps it.
COptionsDialog::~COptionsDialog() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler, m_savedArgument);
    if (m_helpButton)
        RemoveHelpButton(this);
    if (CDesktop* top = GetDesktop()) {
        if (top->GetMouseOwner() == this)
            top->SetMouseOwner(m_savedMouseOwner.Window());
        if (m_tookFocus && top->GetFocus() == this)
            top->SetFocus(m_savedFocus.Window());
    }
    // Relies on a deleted child leaving the child list; otherwise the loop would meet the same one
    // again. The children go before the sheets they draw from.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    for (tagSpriteSheet* sheet : {m_checkSheet, m_thumbSheet, m_leftSheet, m_rightSheet, m_okSheet,
                                  m_layoutSheets[0], m_layoutSheets[1], m_layoutSheets[2]})
        FreeSpriteSheet(sheet, true);
    // The speed reaches every player as one command.
    if (GetGameSessionState().gameExists && m_speed != GetGameSpeed())
        IssueGameSpeed(std::uint32_t(m_speed));
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
    if (g_options == this)
        g_options = nullptr;
}

void COptionsDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

CStateButton* COptionsDialog::GetCheckBox(DWORD id) const {
    const int i = CheckIndex(id);
    return i < 0 ? nullptr : m_checks[i];
}

CListBox* COptionsDialog::GetSlider(DWORD id) const {
    const int i = SliderIndex(id);
    return i < 0 ? nullptr : m_sliders[i];
}

// The button's row is the only record of the state in the dialog; an id without a box reads as
// unchecked.
bool COptionsDialog::IsChecked(DWORD id) const {
    const CStateButton* box = GetCheckBox(id);
    return box && box->GetRow() == 1;
}

void COptionsDialog::SetChecked(DWORD id, bool checked) {
    if (CStateButton* box = GetCheckBox(id))
        box->SetRow(checked ? 1 : 0, TRUE);
}

// Changes the look and the use of a slider, not its position or the stored volume. An id without a
// slider is ignored.
void COptionsDialog::EnableSlider(DWORD id, bool enabled) {
    const int i = SliderIndex(id);
    CListBox* slider = i < 0 ? nullptr : m_sliders[i];
    if (!slider)
        return;
    // A slider out of use shows that it does nothing: its knob greyed, no
    // arrows to press and its label greyed.
    if (enabled)
        slider->Enable(FALSE);
    else
        slider->Disable(FALSE);
    for (CStateButton* arrow : {slider->GetFirstArrow(), slider->GetSecondArrow()})
        if (arrow)
            arrow->ModifyStyle(enabled ? WS_VISIBLE : 0, enabled ? 0 : WS_VISIBLE, FALSE);
    if (CCaptionCtl* label = m_sliderLabels[i])
        label->SetColors(enabled ? GetToolkitInterfaceServices().GetDefaultTextColour() : kDisabledLabel,
                         label->GetBackgroundColour(), label->GetShadowColour(), TRUE);
    slider->Invalidate(nullptr, TRUE);
}

// Only marks the choice. The HUD is left alone until Close, so trying several buttons loads no
// layout.
void COptionsDialog::SelectLayout(int style) {
    m_layout = std::uint16_t(style);
    for (int i = 0; i < 3; ++i)
        m_layoutButtons[i]->SetRow(kLayoutStyles[i] == style ? 1 : 0, TRUE);
}

// Handles the id of a clicked control; Enter and Escape come in as the Ok id. The switches flip
// the stored setting, not the box, and then set the box from the result.
void COptionsDialog::Apply(DWORD id) {
    TSoundOptions& sound = GetSoundOptions();
    TGameConfig& config = GetGameConfig();
    switch (id) {
    case kOptionsSoundId:
        if (sound.soundOn) {
            sound.sound = 0;
            sound.soundOn = false;
            EnableSlider(kOptionsSoundVolumeId, false);
            DoneSound();
        } else {
            // Success is judged by whether a sound system exists after InitSound. On failure the
            // flag goes back to false and the error is shown; `sound` becomes 1 only after
            // success.
            sound.soundOn = true;
            InitSound();
            if (!GetSoundSystem()) {
                sound.soundOn = false;
                ShowError(sound.useDirectSound ? "dsinit" : "mciinit");
            } else {
                sound.sound = 1;
                EnableSlider(kOptionsSoundVolumeId, true);
                GetSlider(kOptionsSoundVolumeId)->SetPos(sound.soundVolume);
            }
        }
        // Reached on success and on failure alike, so a box clicked on returns to off when the
        // device could not be started.
        SetChecked(kOptionsSoundId, sound.soundOn);
        return;
    case kOptionsMusicId:
        if (sound.musicOn) {
            sound.music = 0;
            EnableSlider(kOptionsMusicVolumeId, false);
            StopMusic();
            sound.musicOn = false;
        } else {
            // Music and CD audio exclude each other, and each switches the other off by a nested
            // Apply. The nested call takes its switch-off branch, which calls nothing back, so it
            // goes one level deep.
            if (sound.cdAudio)
                Apply(kOptionsCdId);
            sound.musicOn = true;
            PlayNextSong();
            // Read again after PlayNextSong: a false flag here means that the music could not
            // start.
            if (!sound.musicOn) {
                ShowError("initmidi");
            } else {
                sound.music = 1;
                // A device whose volume cannot be set plays all the same, but its slider stays
                // greyed.
                if (sound.musicVolumeCapable) {
                    EnableSlider(kOptionsMusicVolumeId, true);
                    GetSlider(kOptionsMusicVolumeId)
                        ->SetPos(sound.currentMusicVolume > sound.minMusicVolume
                                     ? sound.currentMusicVolume - sound.minMusicVolume
                                     : 0);
                }
            }
        }
        SetChecked(kOptionsMusicId, sound.musicOn);
        return;
    case kOptionsCdId:
        if (sound.cdAudio) {
            sound.cdAudio = 0;
            StopCdAudio();
        } else {
            if (sound.musicOn)
                Apply(kOptionsMusicId);
            sound.music = 0;
            sound.cdAudio = 1;
            StartCdAudio();
        }
        SetChecked(kOptionsCdId, sound.cdAudio != 0);
        return;
    case kOptionsUnitSoundsId:
        sound.playUnitSounds = sound.playUnitSounds ? 0 : 1;
        SetChecked(id, sound.playUnitSounds != 0);
        return;
    case kOptionsBuildingSoundsId:
        sound.playBuildingSounds = sound.playBuildingSounds ? 0 : 1;
        SetChecked(id, sound.playBuildingSounds != 0);
        return;
    case kOptionsNatureSoundsId:
        sound.playNatureSounds = sound.playNatureSounds ? 0 : 1;
        SetChecked(id, sound.playNatureSounds != 0);
        return;
    case kOptionsHardwareCursorId:
        config.hardwareCursor = config.hardwareCursor ? 0 : 1;
        // Within a game the cursor changes at once; from the main menu only the setting is stored.
        if (GetGameSessionState().gameExists)
            GetInterfaceServices().SetHardwareCursor(config.hardwareCursor != 0);
        SetChecked(id, config.hardwareCursor != 0);
        return;
    case kOptionsDayNightId:
        config.dayNight = config.dayNight ? 0 : 1;
        // Daylight is worked out again at once, so the change shows without waiting for the clock.
        // There may be no clock outside a game.
        if (CGameClock* clock = GetGameClock())
            clock->UpdateDaylight();
        SetChecked(id, config.dayNight != 0);
        return;
    case kOptionsWeatherId: {
        // The weather of a running game is part of its simulation, which
        // every machine and every recording must run alike: the setting is
        // for the games that start from now on.
        const bool on = !(config.weather && config.weatherOn);
        config.weather = on ? 1 : 0;
        config.weatherOn = on ? 1 : 0;
        SetChecked(id, on);
        return;
    }
    case kOptionsSmallScreenId: {
        // Starts from the box, not from the running size, because an earlier click may already
        // have chosen another width. Nothing is resized here; only chosenWidth changes.
        const bool small = !IsChecked(id);
        int width = 0, height = 0;
        if (!small && !DesktopHoldsWideScreen(width, height)) {
            // A window cannot be larger than the screen it stands on: the
            // next start would come back at 800 x 600, so nothing is
            // promised for it.
            const std::string size = std::to_string(width) + " x " + std::to_string(height);
            const char* found = GetString(kSection, "sizesmall", 0);
            std::string text = found && *found
                                   ? found
                                   : "This screen (%s) is smaller than 1,024 x 768: the game stays at "
                                     "800 x 600.";
            // The size is put in by replacement, so the string is never used as a format. On a
            // desktop of 1280 by 720 the "%s" becomes "1280 x 720".
            if (const std::size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, size);
            // The refused click leaves the box checked and chosenWidth as it was.
            SetChecked(id, true);
            SystemMessageBox(text.c_str(), nullptr, 0);
            return;
        }
        config.chosenWidth = small ? 800 : 1024;
        SetChecked(id, small);
        return;
    }
    case kOptionsLayoutLeftId:
    case kOptionsLayoutRightId:
    case kOptionsLayoutBottomId:
        for (int i = 0; i < 3; ++i)
            if (kLayoutIds[i] == id)
                SelectLayout(kLayoutStyles[i]);
        return;
    case kOptionsOkId:
        // The dialog may be deleted when this returns, so neither this function nor its callers
        // may touch a member afterwards.
        Close();
        return;
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    default:
        return;
    }
}

// Takes the slider's new position. Volumes and scroll speed act while the knob moves; the game
// speed is only remembered, so dragging across several steps does not send a command for each.
void COptionsDialog::OnSlider(DWORD id, DWORD value) {
    TSoundOptions& sound = GetSoundOptions();
    switch (id) {
    case kOptionsMusicVolumeId:
        // Position 5000 above a minimum of 1000 stores 6000. The limit keeps the sum from wrapping
        // in 16 bits.
        sound.currentMusicVolume = std::uint16_t(std::min<DWORD>(sound.minMusicVolume + value, 65535));
        // Without a playing song only the stored value changes.
        if (IsSongPlaying() && sound.musicVolumeCapable)
            if (CGameMidiStream* player = GetMusicPlayer())
                if (player->GetVolumeCaps() & 1)
                    player->SetVolume(sound.currentMusicVolume);
        return;
    case kOptionsSoundVolumeId:
        sound.soundVolume = std::uint16_t(std::min<DWORD>(value, 65535));
        SetMixerVolume();
        return;
    case kOptionsScrollSpeedId: {
        const std::int32_t speed = std::min<std::int32_t>(std::int32_t(value), kMaxScrollStep);
        GetGameConfig().scrollSpeed = speed;
        if (CGameView* view = GetGameView())
            view->SetScrollSpeed(speed);
        return;
    }
    case kOptionsGameSpeedId:
        m_speed = std::min<std::int32_t>(std::int32_t(value), kMaxSpeedStep) * kSpeedPerStep;
        return;
    default:
        return;
    }
}

// Ends the dialog in a fixed order: settings stored, file written, window hidden and deleted, and
// only then messages and the next screen. By that time the destructor has given back keys and
// mouse, so the new window can take them.
void COptionsDialog::Close() {
    // Guards against a second Ok arriving while the first is being carried out, which would delete
    // the dialog twice.
    if (m_closing)
        return;
    m_closing = true;
    if (m_layout != GetHudLayout().style) {
        LoadHudLayout(m_layout);
        // The layout's number and its section name are stored together, before the file is written
        // below.
        TGameConfig& config = GetGameConfig();
        config.layoutId = m_layout;
        const std::string section = HudSectionName(config.screenWidth, m_layout);
        std::snprintf(config.layout, sizeof config.layout, "%s", section.c_str());
    }
    // What the player confirmed is kept at once, not only when the program
    // ends.
    WriteConfigFile();
    // Both tests are needed. Running at 800 and switching to 1024 brings the message. If 1024 had
    // been chosen earlier and the player returns to 800, the width has changed but matches the
    // running game, so there is nothing to announce.
    const bool sizeChanged = GetGameConfig().chosenWidth != m_openedWidth &&
                             GetGameConfig().chosenWidth != GetGameConfig().screenWidth;
    // Copied because the members are gone after `delete this`; from there on only locals and
    // globals are used.
    const bool fromMenu = m_fromMenu;
    const bool overScreen = m_overScreen;
    CDesktop* desktop = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (sizeChanged) {
        const char* text = GetString(kSection, "sizenext", 0);
        SystemMessageBox(text && *text ? text
                                       : "The new screen size takes effect when the game starts again.",
                         nullptr, 0);
    }
    // Without a game the dialog was opened from the main menu, which comes
    // back (it stayed under the dialog when it was opened over it).
    if (!GetGameSessionState().gameExists) {
        if (overScreen) {
            if (desktop)
                desktop->Invalidate(nullptr, TRUE);
        } else {
            GetStartScreenServices().OpenMainMenu(desktop);
        }
    } else if (fromMenu)
        OpenGameMenu();
}

// The way in for keys as modal key handler. Enter and Escape both confirm: there is no cancel,
// since most changes have already taken effect. Acting on the release keeps a held key from
// repeating.
void COptionsDialog::OnKey(DWORD code, WORD high, WORD) {
    if (code == WMSG_KEYUP && (high == VK_RETURN || high == VK_ESCAPE))
        Apply(kOptionsOkId);
}

LRESULT COptionsDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    // The same keys, arriving here when the dialog holds the focus itself, as it does outside a
    // game.
    case WMSG_KEYUP:
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
            Apply(kOptionsOkId);
            return 1;
        }
        return 0;
    case BN_CLICKED:
        Apply(DWORD(msg->wParam));
        return 1;
    case SBN_POSCHANGED:
        // The message names its slider by pointer, so the index found here leads to the id that
        // OnSlider expects.
        for (int i = 0; i < kOptionsSliderCount; ++i)
            if (msg->pSender == m_sliders[i])
                OnSlider(kSliders[i].id, DWORD(msg->lParam));
        return 1;
    default:
        return 0;
    }
}

// The new window is not stored here: the constructor registers it in g_options, and Close deletes
// it. A second request while it is open does nothing, nor does one without a desktop.
void OpenOptionsDialog(bool fromMenu) {
    if (g_options)
        return;
    if (CDesktop* desktop = FindGameDesktop())
        new COptionsDialog(desktop, fromMenu);
}

// Does nothing while the game menu is open. Passing false means that closing the dialog does not
// bring up that menu.
void OpenOptionsFromKey() {
    if (GetGameMenu())
        return;
    OpenOptionsDialog(false);
}

COptionsDialog* GetOptionsDialog() {
    return g_options;
}
