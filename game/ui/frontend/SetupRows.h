// What the single-player setup screens share: the player slots and their
// rules (colours, teams, the human slot, the number of players), the game
// settings with the limit value list and their ini keys, and the base window
// CSetupScreen that lays out one row of controls per slot and the settings'
// drop-downs and check boxes and keeps them in step with the state.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/ScreenPanels.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CCaptionCtl;
class CDropDownCtl;
class CEditBox;
class CFont;
class CHashIni;
class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr int kSetupSlotCount = 8;
// The slot's texts: 254 characters and the terminator.
constexpr std::size_t kSetupTextSize = 255;
// What the name entry lets the player type.
constexpr int kSetupNameEntryMax = 20;
constexpr int kSetupMinPlayers = 2;
constexpr std::uint8_t kNoHumanSlot = 255;
constexpr int kSetupColourCount = 8;
constexpr int kSetupTeamCount = 5; // teams 0 to 3 and 4, no team
constexpr std::uint8_t kSetupNoTeam = 4;
constexpr int kSetupCivilisationItems = 4; // random and the three civilisations

// Control ids of the setup screens.
constexpr DWORD kSetupColourId = 1002;
constexpr DWORD kSetupNameId = 1003;
constexpr DWORD kSetupCivilisationId = 1004;
constexpr DWORD kSetupTeamId = 1005;
constexpr DWORD kSetupPlayersId = 1006;
constexpr DWORD kSetupGameTypeId = 1007;
constexpr DWORD kSetupVictoryId = 1008;
constexpr DWORD kSetupDifficultyId = 1009;
constexpr DWORD kSetupResourcesId = 1010;
constexpr DWORD kSetupLimitId = 1011;
constexpr DWORD kSetupBackId = 1012;
constexpr DWORD kSetupPlayId = 1013;
constexpr DWORD kSetupFogId = 1014;
constexpr DWORD kSetupExploreId = 1015;
constexpr DWORD kSetupAiId = 88888018;
// The choose-AI dialog's answer to its owner: (slot, script path; empty or
// null for the default script).
constexpr DWORD kChooseAiAnswer = kChooseAiResultMessage;

// Victory conditions that carry a limit value.
constexpr int kVictoryTime = 2;
constexpr int kVictoryScore = 3;
constexpr int kLimitItems = 10;

// One player slot of a setup screen.
struct TSetupSlot {
    std::uint8_t colour = 0;            // 0 to 7
    char name[kSetupTextSize] = {};     // edited in place by the row's name entry
    char aiScript[kSetupTextSize] = {}; // empty: the default script
    std::uint8_t civilisation = 0;      // 0 random, 1 to 3
    std::uint8_t team = kSetupNoTeam;   // 0 to 4
    std::uint8_t mayBeHuman = 1;        // the map lets a person play this slot
    std::uint8_t mapPlayer = 0;         // the slot's player number on the map, 1 to 8
    std::uint8_t kind = 0;              // the slot's kind (0 on the single-player screens)
};

// Copies `text` into a slot text, cut to the field.
void SetSlotText(char (&field)[kSetupTextSize], const char* text);

// The slots of a screen and the rules that keep them consistent.
struct TSetupSlots {
    TSetupSlot slots[kSetupSlotCount];
    int slotCount = 0; // slots the screen shows rows for
    int players = 0;   // slots that take part: 0 .. players - 1
    int minPlayers = kSetupMinPlayers;
    std::uint8_t humanSlot = kNoHumanSlot;

    // Colour + 1 mod 8; every other slot that had the new colour takes the
    // old one. Nothing for a slot outside the table.
    void CycleColour(int slot);
    // Team + 1 mod 5.
    void CycleTeam(int slot);
    // Players = index + 1, kept within minimum .. slot count (and 8).
    void SetPlayersFromIndex(int index);
    // Keeps the human slot among the players: when it lies at or past the
    // last active slot, its whole record changes places with the record of
    // slot players - 1, which becomes the human slot. True when it moved.
    bool KeepHumanAmongPlayers();
    // Exchanges the whole records of `slot` and the human slot and makes
    // `slot` the human slot (the human's record moves there). Refused
    // (false) like MakeHuman.
    bool MoveHuman(int slot);
    // Makes `slot` the human slot. With `swapRecords` the two slots exchange
    // their whole records (the human slot index stays); otherwise the two
    // slots exchange their may-be-human flags. A slot outside the players, or
    // one that the map keeps for the computer, is refused (false).
    bool MakeHuman(int slot, bool swapRecords);
};

// The game settings that a setup screen chooses.
struct TSetupSettings {
    std::uint8_t gameType = 0;
    std::uint8_t victory = 0;
    std::uint32_t limit = 0;
    std::uint8_t difficulty = 0;
    std::uint8_t resources = 0;
    std::uint8_t populationIndex = 0; // the population limit is (index + 1) x 50
    std::uint8_t fog = 1;
    std::uint8_t explore = 1;
};

// The limit value list: ten items step x 1 .. step x 10, the first `enabled`
// of them choosable.
struct TLimitList {
    std::uint32_t step = 1;
    int enabled = 1;
};
// The list of a victory condition: time (30, six items), score (200, all ten);
// other conditions keep `current`.
TLimitList MakeLimitList(int victory, const TLimitList& current);
// The item of a limit value: limit / step - 1, not below 0 (nor past the list).
int LimitIndex(const TLimitList& list, std::uint32_t limit);
// The value of an item: (index + 1) x step.
std::uint32_t LimitValue(const TLimitList& list, int index);

// The population limit of an index: (index + 1) x 50.
std::uint16_t PopulationLimitOf(int index);

// The keys that both setup sections hold, read with the default 0 and
// clamped: GAMETYPE (only 0 is kept), VICTCOND 0-3, DIFFLVL 0-2, VALUE at
// least 30, RES 0-2, POPLIMIT 0-3. A missing or unreadable key reads as 0.
void LoadSetupSettings(CHashIni& ini, const char* section, TSetupSettings& settings);
// Writes the six keys.
void SaveSetupSettings(CHashIni& ini, const char* section, const TSetupSettings& settings);
// The program's quor.ini: the program folder with a backslash, then the name.
const char* SetupIniPath();

// A button that shows one frame column of its sheet (a colour, a team, a
// checked mark) and posts BN_CLICKED (id, user value) like every state button.
class CSheetFrameButton : public CStateButton {
public:
    CSheetFrameButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, DWORD id, DWORD userValue);
    void Paint(CDC* dc, const TRect* clip) override;
    void SetColumn(int column);
    int GetColumn() const { return m_column; }

private:
    int m_column = 0;
};

// A place on a setup screen, relative to the window.
struct TSetupPlace {
    int x = 0;
    int y = 0;
};

// Where a setup screen puts its controls, relative to the window. The
// defaults are the custom-map screen's.
struct TSetupLayout {
    // The row controls' columns and widths.
    int colourX = 73;
    int nameX = 96;
    int nameWidth = 190;
    int aiX = 296;
    int civilisationX = 330;
    int civilisationWidth = 200;
    int teamX = 550;
    // A drop-down's caption stands above it (captionWidth 0, both listWidth
    // wide) or on its left, captionWidth wide.
    int captionWidth = 0;
    int listWidth = 225;
    TSetupPlace players{50, 310};
    TSetupPlace gameType{50, 358};
    TSetupPlace victory{50, 406};
    TSetupPlace limit{50, 454};
    TSetupPlace difficulty{285, 310};
    TSetupPlace resources{285, 358};
    TSetupPlace population{285, 406};
    TSetupPlace fog{285, 456};
    TSetupPlace explore{285, 492};
    int backX = 70;
    int playX = 520;
    // The back and play buttons' line, inside the board's frame.
    int buttonsY = 540;
    // The width of a check box's caption.
    int checkCaptionWidth = 150;
};

// What differs between the setup screens that use CSetupScreen.
struct TSetupScreenLook {
    const char* section;     // the string-table section of the texts
    const char* helpPrefix;  // prefix of the controls' help keys ("CM1_")
    const char* background;  // the screen's background picture
    const char* rowBack;     // the picture behind each active row
    const char* buttonSheet; // the back and play buttons (210 x 27)
    DWORD populationId;      // the population limit drop-down's id
    int resourceItems;       // items of the resources drop-down (resurcs_%d)
    TSetupLayout layout{};
    // The fields of the background's board that hold the settings.
    const std::vector<TPanelBox>* panels = nullptr;
};

// The base window of a setup screen. Derived screens fill the slots and
// settings, call BuildControls, and act on play and back.
class CSetupScreen : public CWindow, public CPanelledWindow {
public:
    CSetupScreen(CWindow* parent, const TSetupScreenLook& look);
    ~CSetupScreen() override;

    // The background, then the row picture behind each active row.
    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    // The board and the fields of its picture.
    std::vector<TScreenPanel> GetPanels() const override;

    TSetupSlots& Slots() { return m_slots; }
    TSetupSettings& Settings() { return m_settings; }
    const TLimitList& LimitList() const { return m_limits; }
    const char* PlayerName() const { return m_playerName; }

    // The controls, for the screens and their tests; null before they are made.
    CStateButton* ColourButton(int slot) const { return Valid(slot) ? m_rows[slot].colour : nullptr; }
    CEditBox* NameEntry(int slot) const { return Valid(slot) ? m_rows[slot].name : nullptr; }
    CStateButton* AiButton(int slot) const { return Valid(slot) ? m_rows[slot].ai : nullptr; }
    CDropDownCtl* CivilisationList(int slot) const {
        return Valid(slot) ? m_rows[slot].civilisation : nullptr;
    }
    CStateButton* TeamButton(int slot) const { return Valid(slot) ? m_rows[slot].team : nullptr; }
    CDropDownCtl* PlayersList() const { return m_players; }
    CDropDownCtl* GameTypeList() const { return m_gameType; }
    CDropDownCtl* VictoryList() const { return m_victory; }
    CDropDownCtl* DifficultyList() const { return m_difficulty; }
    CDropDownCtl* ResourcesList() const { return m_resources; }
    CDropDownCtl* PopulationList() const { return m_population; }
    CDropDownCtl* LimitListCtl() const { return m_limit; }
    CStateButton* FogBox() const { return m_fog; }
    CStateButton* ExploreBox() const { return m_explore; }
    CTextButton* BackButton() const { return m_back; }
    CTextButton* PlayButton() const { return m_play; }
    // The slot whose AI script the choose-AI dialog answers for.
    int AiSlot() const { return m_aiSlot; }

    // The slot of a row control (the window that sent a message); -1 for none.
    int SlotOf(const void* control) const;

protected:
    // The rows for the slots and the settings' controls, from the state.
    void BuildControls();
    // Rebuilds the limit list for the victory condition (the limit becomes
    // one step for time and score).
    void RebuildLimitList();
    // Puts every control in step with the state (the rules of Refresh); a
    // full refresh also enables or disables the lists (EnableLists).
    void Refresh(bool full);
    // Which lists may be changed; the default enables them all.
    virtual void EnableLists();
    // Called by Refresh before the lists' items are selected: the screen's
    // own items switched on or off.
    virtual void PrepareLists();
    // Selects the lists' items again and sets the players caption.
    void ShowPlayersRange();
    // The name entries edit their slots' names from the start (after the
    // records changed rows).
    void ShowSlotNames();

    // The screen's own commands and selections; true when handled.
    virtual bool OnCommand(DWORD id, int slot);
    virtual bool OnSelection(DWORD id, int index, int slot);
    // Play and back.
    virtual void Play() = 0;
    virtual void Back() = 0;
    // Opens the choose-AI dialog for the slot; its answer comes back as
    // kChooseAiAnswer.
    virtual void ChooseAi(int slot);

    void SetListEnabled(CDropDownCtl* list, bool enabled);
    CFont* TextFont() const;
    // A caption of the screen's section at (x, y) relative to the window.
    CCaptionCtl* AddCaption(int x, int y, int width, const char* key);
    // A drop-down with its caption (above it or on its left, as the layout
    // says), relative to the window.
    CDropDownCtl* AddList(int x, int y, DWORD id, int items, const char* caption, const char* help);
    // A drop-down's caption of the screen's section; no text for a null key.
    CCaptionCtl* AddListCaption(int x, int y, const char* key);
    CStateButton* AddCheckBox(int x, int y, DWORD id, const char* caption, const char* help);

    TSetupScreenLook m_look;
    TSetupSlots m_slots;
    TSetupSettings m_settings;
    TLimitList m_limits;
    char m_playerName[kSetupTextSize] = {};
    int m_aiSlot = -1;
    bool m_helpButton = false;
    // A double click on a name makes that slot the human one by moving the
    // human's whole record there (MoveHuman; else the two slots exchange
    // their may-be-human flags).
    bool m_humanSwapsRecords = false;

private:
    struct TRow {
        CSheetFrameButton* colour = nullptr;
        CEditBox* name = nullptr;
        CSheetFrameButton* ai = nullptr;
        CDropDownCtl* civilisation = nullptr;
        CSheetFrameButton* team = nullptr;
    };
    static bool Valid(int slot) { return slot >= 0 && slot < kSetupSlotCount; }
    void ShowRow(int slot, bool shown);
    void StyleName(int slot);
    void ShowLimit();
    void HelpKey(CHelpCtl* control, const char* suffix) const;

    CImage* m_background = nullptr;
    CImage* m_rowBack = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    tagSpriteSheet* m_colourSheet = nullptr;
    tagSpriteSheet* m_teamSheet = nullptr;
    tagSpriteSheet* m_aiSheet = nullptr;
    tagSpriteSheet* m_checkSheet = nullptr;
    tagSpriteSheet* m_leftSheet = nullptr;
    tagSpriteSheet* m_rightSheet = nullptr;
    TRow m_rows[kSetupSlotCount];
    CDropDownCtl* m_players = nullptr;
    CDropDownCtl* m_gameType = nullptr;
    CDropDownCtl* m_victory = nullptr;
    CDropDownCtl* m_difficulty = nullptr;
    CDropDownCtl* m_resources = nullptr;
    CDropDownCtl* m_population = nullptr;
    CDropDownCtl* m_limit = nullptr;
    CCaptionCtl* m_playersCaption = nullptr;
    CCaptionCtl* m_limitCaption = nullptr;
    char m_playersText[kSetupTextSize] = {};
    CStateButton* m_fog = nullptr;
    CStateButton* m_explore = nullptr;
    CTextButton* m_back = nullptr;
    CTextButton* m_play = nullptr;
};
