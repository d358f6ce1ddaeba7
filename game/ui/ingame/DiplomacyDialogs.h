// The diplomacy and tribute dialogs: modal popups over the game screen.
//
// CDiplomacyDialog shows a row for every other kingdom in play with the
// local kingdom's wishes towards it (ally, neutral, enemy) and its shared
// rights (vision, resources, unit control), plus the shared-victory choice.
// Accept sends the edited relations as "Set Ally" commands; the executor
// applies the diplomacy rules at the command's tick on every machine.
//
// CTributeDialog sets amounts of the four resources for each other kingdom
// (never more in total than the local kingdom has at hand) and sends them
// as "Send Money" commands.
//
// Neither dialog changes the game itself. Both pause a single-player game
// while open and take every key.
#pragma once

#include "game/platform/windows/WindowWatch.h"
#include "game/platform/windows/toolkit/PopupWnd.h"

#include <cstdint>

class CCaptionCtl;
class CHelpCtl;
class CImage;
class CStateButton;
class CTextButton;
struct tagSpriteSheet;

constexpr int kDiplomacyRows = 8;
constexpr int kTributeResources = 4;

// Command ids of the diplomacy dialog; the row buttons add the row (0-7).
constexpr DWORD kDiplomacyAlliesId = 100000;
constexpr DWORD kDiplomacyEnemiesId = 200000;
constexpr DWORD kDiplomacyNeutralId = 300000;
constexpr DWORD kDiplomacyVisionId = 400000;
constexpr DWORD kDiplomacyResourcesId = 500000;
constexpr DWORD kDiplomacyUnitsId = 600000;
constexpr DWORD kDiplomacyVictoryId = 700000;
constexpr DWORD kDiplomacyTributeId = 750000;
constexpr DWORD kDiplomacyAcceptId = 800000;
constexpr DWORD kDiplomacyCancelId = 900000;

// Command ids of the tribute dialog; the amount buttons add the resource
// (0 gold, 1 stone, 2 food, 3 wood) and carry their row as user value.
constexpr DWORD kTributeAmountId = 100000;
constexpr DWORD kTributeSendId = 910000;
constexpr DWORD kTributeCancelId = 920000;

// One row: another kingdom in play.
struct TDiplomacyRow {
    std::uint8_t kingdom = 0;
    std::uint32_t edited = 0; // the local kingdom's relation towards it, as edited
    std::uint32_t other = 0;  // its relation towards the local kingdom
    std::uint8_t colour = 0;
    std::uint8_t civilisation = 0;
    char name[64] = {};
};

// The other kingdoms in play (1-8 in order, not the local one, kingdom
// record in use) with their relations; the count is returned.
int CollectDiplomacyRows(TDiplomacyRow (&rows)[kDiplomacyRows]);

// The relation a row's button gives: the three stances set the flags to
// exactly that wish, the shared rights toggle their bit.
std::uint32_t ApplyDiplomacyButton(std::uint32_t edited, DWORD base);

// The frame a shared-right button shows: 0 when the local side has the
// right, else 1, plus 2 when the other side has it. The stance buttons: 3
// when both sides wish it, 1 only the local side, 2 only the other, -1
// when neither (the button keeps its frame).
int SharedRightFrame(std::uint32_t local, std::uint32_t other, std::uint32_t bit);
int StanceFrame(std::uint32_t local, std::uint32_t other, std::uint32_t wish);
// The frame a stance button shows in the dialog: the wishes' frame when
// either side holds the wish, else 3 when the relation stands at this stance
// (`relation` is its bit: enemy, neutral or ally, in the local side's
// flags), else 0. So the dialog opens showing where things stand.
int ShownStanceFrame(std::uint32_t local, std::uint32_t other, std::uint32_t wish, std::uint32_t relation);

// A tribute cell after a click (delta +-100, +-500): not below 0, and the
// column's sum over all rows not above what is available.
std::int32_t ClampTributeCell(std::int32_t cell, std::int32_t delta, std::int64_t othersInColumn,
                              std::uint32_t available);

class CDiplomacyDialog : public CPopupWnd {
public:
    explicit CDiplomacyDialog(CWindow* desktop);
    ~CDiplomacyDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Button clicks, Enter (accept) and Escape (cancel) at key-up.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Carries out a command id (as the buttons do).
    void Command(DWORD id);
    // Sends one "Set Ally" per row with the shared-victory bit as chosen,
    // then closes.
    void Accept();
    void Close();

    int GetRowCount() const { return m_rowCount; }
    const TDiplomacyRow& GetRow(int row) const { return m_rows[row]; }
    bool GetSharedVictory() const { return m_sharedVictory != 0; }
    // The control of an id, null when none.
    CHelpCtl* GetControl(DWORD id) const;

private:
    void LoadRows();
    void ShowRows();

    CImage* m_background = nullptr;
    CImage* m_rowPicture = nullptr;
    tagSpriteSheet* m_colourBars = nullptr;
    tagSpriteSheet* m_races = nullptr;
    tagSpriteSheet* m_buttonSheets[6] = {};
    tagSpriteSheet* m_check = nullptr;
    tagSpriteSheet* m_tributeSheet = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    TDiplomacyRow m_rows[kDiplomacyRows];
    CStateButton* m_rowButtons[kDiplomacyRows][6] = {};
    CStateButton* m_victoryCheck = nullptr;
    int m_rowCount = 0;
    std::uint32_t m_sharedVictory = 1;
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    CWindowWatch m_savedOwner;
    bool m_paused = false;
    bool m_helpAdded = false;
};

class CTributeDialog : public CPopupWnd {
public:
    explicit CTributeDialog(CWindow* desktop);
    ~CTributeDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Amount clicks (released: +, right released: -; Shift for 500), Send,
    // Cancel, Enter and Escape at key-up.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Changes a cell by `delta` within the rules (ClampTributeCell).
    void ChangeAmount(int row, int resource, std::int32_t delta);
    // A key typed into a cell: the cell under the pointer, else the one
    // last clicked or typed into (the first cell before any). The first digit
    // typed into a cell that has just taken the typing replaces its amount
    // (a click's 100 is then typed over), the next ones are added at its end;
    // Backspace takes the last digit away. True when the key was one of
    // these.
    bool TypeIntoCell(int key);
    int GetTypingRow() const { return m_typingRow; }
    int GetTypingResource() const { return m_typingResource; }
    // Issues a "Send Money" for every cell above 0 that the stock still
    // covers, then closes.
    void Send();
    void Close();

    int GetRowCount() const { return m_rowCount; }
    const TDiplomacyRow& GetRow(int row) const { return m_rows[row]; }
    std::int32_t GetAmount(int row, int resource) const { return m_amounts[row][resource]; }
    CTextButton* GetAmountButton(int row, int resource) const { return m_amountButtons[row][resource]; }
    CHelpCtl* GetControl(DWORD id) const;

private:
    CImage* m_background = nullptr;
    CImage* m_rowPicture = nullptr;
    tagSpriteSheet* m_colourBars = nullptr;
    tagSpriteSheet* m_races = nullptr;
    tagSpriteSheet* m_resourceSheets[kTributeResources] = {};
    tagSpriteSheet* m_buttonSheet = nullptr;
    TDiplomacyRow m_rows[kDiplomacyRows];
    int m_rowCount = 0;
    std::int32_t m_amounts[kDiplomacyRows][kTributeResources] = {};
    char m_texts[kDiplomacyRows][kTributeResources][16] = {};
    CTextButton* m_amountButtons[kDiplomacyRows][kTributeResources] = {};
    int m_typingRow = 0;
    int m_typingResource = 0;
    // The next digit replaces the typing cell's amount.
    bool m_typingFresh = true;
    // Makes a cell the one that takes the typing.
    void SetTypingCell(int row, int resource);
    // The amount cell under the pointer: false when the pointer is over none.
    bool CellUnderPointer(int& row, int& resource) const;
    void ShowCell(int row, int resource);
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    CWindowWatch m_savedOwner;
    bool m_paused = false;
    bool m_helpAdded = false;
};

// Open the dialog on the game's desktop (nothing while one is open, without
// a desktop, or while the local player may not use diplomacy); the open
// dialogs, null when none.
void OpenDiplomacyDialog();
void OpenTributeDialog();
CDiplomacyDialog* GetDiplomacyDialog();
CTributeDialog* GetTributeDialog();
// Whether the local player may open the dialogs now: diplomacy allowed in
// this game, the interface enabled, the local player in the game and not
// defeated.
bool IsDiplomacyAvailable();
// Closes both dialogs when open.
void CloseDiplomacyDialogs();
