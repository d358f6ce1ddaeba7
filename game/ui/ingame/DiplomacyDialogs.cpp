/*
 * Shows two modal dialogs over the game screen: one for the local kingdom's relations with the
 * others, one for sending them resources. Opening takes a snapshot of the other kingdoms as rows;
 * clicks and typed digits change the dialog's own copy, orders go out on accept or send, and
 * cancel drops the copy. A pointer per dialog keeps a second one from opening, and a dialog
 * deletes itself on closing. The tribute dialog can stand on top of the diplomacy dialog and then
 * has to close first, because each gives back the key handler and mouse owner it found.
 */
#include "game/ui/ingame/DiplomacyDialogs.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/PopupSupport.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

const char kDiplomacyFolder[] = "IMAGES\\SCREENS\\D_DIPLOMACY\\";
const char kTributeFolder[] = "IMAGES\\SCREENS\\D_ADVANCED\\";
const char kColourBars[] = "IMAGES\\SCREENS\\common\\color bars.bmp";
const char kCheck[] = "IMAGES\\screens\\common\\chk ex.bmp";
constexpr int kPauseReason = 7;
constexpr int kRowTop = 65;
constexpr int kRowStep = 32;
constexpr int kTitleLeft = 56;   // right of the help button (50 pixels wide)
constexpr int kTitleWidth = 150; // ends before the column names
constexpr int kRowButtonSize = 28;
constexpr TColorRGB kNone = 0xFFFFFFFF;
// The shared-victory check box: 31 x 31, four frames stacked.
constexpr int kCheckSize = 31;
constexpr int kLargeButtonWidth = 149;
constexpr int kButtonWidth = 189;
constexpr int kButtonHeight = 27;
constexpr int kAmountWidth = 86;
// A mark of the relation that the dialog neither shows nor sends.
constexpr std::uint32_t kDiploFlag100 = 0x100;
constexpr std::uint32_t kSharedRights[3] = {kDiploSharedVision, kDiploSharedResources, kDiploSharedUnits};
// Index i means the same stance in kWishes, kRelations and kWishButton: 0 enemy, 1 neutral, 2
// ally. ShowRows relies on ally coming last, because an alliance wished by both sides then
// overrides what the other two stances decided about the shared rights.
constexpr std::uint32_t kWishes[3] = {kDiploWantEnemy, kDiploWantNeutral, kDiploWantAlly};
constexpr std::uint32_t kRelations[3] = {kDiploEnemy, kDiploNeutral, kDiploAlly};

// One column of buttons. Row r's button gets the id base + r, and x counts from the dialog's left
// edge. Neutral in row 2 thus has the id kDiplomacyNeutralId + 2 and stands at x 246, y 65 + 2 *
// 32 = 129.
struct TRowButton {
    DWORD base;
    int x;
    const char* sheet;
    const char* help;
    const char* label; // the column's name, section "diplomacy"
};

// In the order of m_buttonSheets and m_rowButtons' second index.
const TRowButton kRowButtons[6] = {
    {kDiplomacyAlliesId, 214, "Allies.bmp", "D_ALLIES", "c_allies"},
    {kDiplomacyNeutralId, 246, "Neutral.bmp", "D_NEUTRAL", "c_neutral"},
    {kDiplomacyEnemiesId, 279, "Enemies.bmp", "D_ENEMIES", "c_enemies"},
    {kDiplomacyVisionId, 331, "Sh_vision.bmp", "D_SHARED VISION", "c_vision"},
    {kDiplomacyResourcesId, 363, "Sh_res.bmp", "D_SHARED RESOURCES", "c_res"},
    {kDiplomacyUnitsId, 395, "Cmd_units.bmp", "D_SHARED UNIT CONTROL", "c_units"},
};
// m_rowButtons' index of each wish (enemy, neutral, ally) and shared right.
constexpr int kWishButton[3] = {2, 1, 0};
constexpr int kSharedButton[3] = {3, 4, 5};

// The position in this table is also the resource number that CTributeDialog::Send passes to
// IssueSendMoney and that is added to kTributeAmountId, so gold is 0, stone 1, food 2 and wood 3.
// Reordering the names would put the wrong picture on a column.
const char* kResourceSheets[kTributeResources] = {"res_gold.bmp", "res_stone.bmp", "res_food.bmp",
                                                  "res_wood.bmp"};

// Each pointer is set first thing in its dialog's constructor and cleared in the destructor, so
// the open functions need not store what they create.
CDiplomacyDialog* g_diplomacy = nullptr;
CTributeDialog* g_tribute = nullptr;

std::uint8_t LocalKingdom() {
    return GetGameSettings().localKingdom;
}

std::string Joined(const char* folder, const char* name) {
    return std::string(folder) + name;
}

// Width and height are those of a single frame, not of the picture: race.bmp is cut into three
// frames of 20 x 20 side by side. The dialog that asks for a sheet frees it in its destructor.
tagSpriteSheet* Sheet(const std::string& path, int width, int height, int columns, int rows) {
    return CreateSpriteSheet(nullptr, path.c_str(), width, height, columns, rows, SHEET_NO_KEY, false);
}

// The parent's destructor deletes its children, so callers may ignore the returned button. The id
// arrives in the message's wParam when the button is clicked.
CTextButton* TextButton(CWindow* parent, const TRect& rect, tagSpriteSheet* sheet, const char* section,
                        const char* key, DWORD id, const char* help, DWORD userValue = 0) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    auto* button = new CTextButton(parent, &rect, sheet, "NS", section, key, ui.GetInterfaceFont(),
                                   CAPTION_CENTRE, colour, kNone, kNone, kNone, id, userValue,
                                   WS_VISIBLE | WS_TRANSPARENT | BS_NOTIFY, kNone);
    button->SetHelpKey(help);
    return button;
}

CCaptionCtl* Caption(CWindow* parent, const TRect& rect, const char* section, const char* key) {
    auto* caption = new CCaptionCtl(parent, &rect, 0, WS_VISIBLE | WS_TRANSPARENT);
    caption->SetFont(GetToolkitInterfaceServices().GetInterfaceFont(), FALSE);
    caption->SetAlign(CAPTION_LEFT, FALSE);
    caption->SetText(KeptText(GetString(section, key, 0)), TRUE);
    return caption;
}

// What both dialogs do around their life: the modal key handler and mouse
// owner, the pause of a single-player game.
void TakeModal(CWindow* dialog, CWindow*& savedHandler, void*& savedArgument, CWindowWatch& savedOwner,
               bool& paused) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // What is found here is kept for GiveModalBack. When the tribute dialog opens over the
    // diplomacy dialog, the handler found is normally the diplomacy dialog itself.
    ui.GetModalKeyHandler(&savedHandler, &savedArgument);
    ui.SetModalKeyHandler(dialog, nullptr);
    if (CDesktop* desktop = dialog->GetDesktop()) {
        savedOwner.Watch(desktop->GetMouseOwner());
        desktop->SetMouseOwner(dialog);
    }
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // A network game runs on while the dialog is open. The flag is written only when the game was
    // really paused, so that GiveModalBack does not resume a game this dialog did not stop; the
    // caller has to start it at false.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        paused = true;
    }
}

// Undoes TakeModal, but gives the key handler and the mouse owner back only if the dialog still
// holds them; one that another window has taken since is left alone. With two dialogs stacked the
// upper one must go first, or it would later restore a handler that has already been deleted.
void GiveModalBack(CWindow* dialog, CWindow* savedHandler, void* savedArgument,
                   const CWindowWatch& savedOwner, bool paused) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    if (handler == dialog)
        ui.SetModalKeyHandler(savedHandler, savedArgument);
    if (CDesktop* desktop = dialog->GetDesktop())
        if (desktop->GetMouseOwner() == dialog)
            desktop->SetMouseOwner(savedOwner.Window());
    if (paused)
        GetToolkitSessionServices().ResumeGame();
}

void CloseHelp(bool added) {
    if (CHelpWnd* help = GetHelpWindow())
        delete help;
    if (added)
        RemoveHelpButton();
}

// Draws the row strips for both dialogs. The buttons are child windows placed with the same
// kRowTop and kRowStep, so the strips and the buttons line up only as long as both use these
// constants. The colour and civilisation numbers become frame columns by subtracting 1, and a 0
// from a row without setup data falls back to the first frame.
void PaintRows(CDC* dc, const TRect& at, CImage* rowPicture, const tagSpriteSheet* bars,
               const tagSpriteSheet* races, const TDiplomacyRow* rows, int count) {
    CFont* font = GetInterfaceFont(kFontArial14Bold);
    const TColorRGB colour = GetToolkitInterfaceServices().GetDefaultTextColour();
    for (int r = 0; r < count; ++r) {
        const int y = at.top + kRowTop + kRowStep * r;
        DrawPicture(dc, rowPicture, at.left + 31, y);
        // The setup table keeps colours and civilisations from 1.
        DrawSheetFrame(dc, bars, std::max(0, int(rows[r].colour) - 1), 0, at.left + 41, y + 10);
        DrawSheetFrame(dc, races, std::max(0, int(rows[r].civilisation) - 1), 0, at.left + 71, y + 3);
        DrawTextLine(dc, font, at.left + 96, y + 7, rows[r].name, colour);
    }
}

// Looks at direct children only and returns the first match. In the tribute dialog the amount
// buttons of one column share an id, so a search for such an id finds just one row's button.
CHelpCtl* FindControl(const CWindow* dialog, DWORD id) {
    for (CWindow* child = dialog->GetFirstChild(); child; child = child->GetNextSibling())
        if (auto* control = dynamic_cast<CHelpCtl*>(child); control && control->GetControlID() == id)
            return control;
    return nullptr;
}

// Keys act on release, which comes once per press, so holding Enter or Backspace does not repeat
// the action.
bool IsKeyUp(const tagWndMsg* msg, int key) {
    return msg->dwMessage == WMSG_KEYUP && msg->wParam == WPARAM(key);
}

} // namespace

// ---- Rules ----

int CollectDiplomacyRows(TDiplomacyRow (&rows)[kDiplomacyRows]) {
    const std::uint8_t local = LocalKingdom();
    int count = 0;
    // Rows are packed, so a row's index is not its kingdom's number: with kingdoms 1, 2 and 3 in
    // play and 2 the local one, row 0 is kingdom 1 and row 1 is kingdom 3. Code that needs the
    // kingdom has to read row.kingdom.
    for (std::uint8_t k = 1; k <= kDiplomacyRows && count < kDiplomacyRows; ++k) {
        if (k == local || !GetKingdom(k))
            continue;
        TDiplomacyRow& row = rows[count++];
        row = TDiplomacyRow{};
        row.kingdom = k;
        // The two directions are separate masks: what the local kingdom grants or wishes towards
        // k, and what k does towards it. Only the first is edited. Both are read once here and are
        // not refreshed while the dialog stays open.
        row.edited = GetDiplomacy(local, k) & ~kDiploFlag100;
        row.other = GetDiplomacy(k, local);
        if (const tagPlayerSetup* setup = GetPlayerSetup(k)) {
            row.colour = setup->colour;
            row.civilisation = setup->civilisation;
            // A name longer than the row's buffer is cut and still terminated.
            std::snprintf(row.name, sizeof row.name, "%s", setup->name);
        }
    }
    return count;
}

// A stance button replaces the whole mask with its single wish, which also drops the shared rights
// and the standing relation; a right's button flips just its own bit. From vision plus resources,
// a click on units adds the third right, while a click on enemies leaves nothing but
// kDiploWantEnemy. The shared victory bit lost this way is set again by Accept.
std::uint32_t ApplyDiplomacyButton(std::uint32_t edited, DWORD base) {
    switch (base) {
    case kDiplomacyAlliesId:
        return kDiploWantAlly;
    case kDiplomacyEnemiesId:
        return kDiploWantEnemy;
    case kDiplomacyNeutralId:
        return kDiploWantNeutral;
    case kDiplomacyVisionId:
        return edited ^ kDiploSharedVision;
    case kDiplomacyResourcesId:
        return edited ^ kDiploSharedResources;
    case kDiplomacyUnitsId:
        return edited ^ kDiploSharedUnits;
    default:
        return edited;
    }
}

// Bit 0 of the frame is set when the local side does not grant the right, bit 1 when the other
// side does: only local gives 0, neither 1, both 2, only the other 3.
int SharedRightFrame(std::uint32_t local, std::uint32_t other, std::uint32_t bit) {
    return ((local & bit) ? 0 : 1) + ((other & bit) ? 2 : 0);
}

// With no wish on either side the button shows frame 3, the same as a wish held by both, if this
// relation is in force, and frame 0 otherwise. Once a stance has been clicked the edited mask
// holds no relation bits, so the old relation's button falls back to 0 unless the other side
// wishes it.
int ShownStanceFrame(std::uint32_t local, std::uint32_t other, std::uint32_t wish, std::uint32_t relation) {
    const int frame = StanceFrame(local, other, wish);
    if (frame >= 0)
        return frame;
    return (local & relation) ? 3 : 0;
}

// Gives 1 for a wish of the local side alone, 2 for one of the other side alone and 3 for both.
// The -1 is not a frame: ShownStanceFrame and ShowRows test for it before they use the result.
int StanceFrame(std::uint32_t local, std::uint32_t other, std::uint32_t wish) {
    const bool mine = (local & wish) != 0;
    const bool theirs = (other & wish) != 0;
    if (mine && theirs)
        return 3;
    if (mine)
        return 1;
    if (theirs)
        return 2;
    return -1;
}

// Lowers the new value until the column's total fits the stock. With 300 in the cell, a step of
// +500, 400 in the other rows and 1000 available, 800 would exceed the stock by 200, so the cell
// gets 600. If the other rows alone use up the stock, the cell becomes 0. The sums are 64 bits
// wide, so a large cell plus a large step cannot overflow.
std::int32_t ClampTributeCell(std::int32_t cell, std::int32_t delta, std::int64_t othersInColumn,
                              std::uint32_t available) {
    std::int64_t value = std::max<std::int64_t>(0, std::int64_t(cell) + delta);
    const std::int64_t excess = othersInColumn + value - std::int64_t(available);
    if (excess > 0)
        value = std::max<std::int64_t>(0, value - excess);
    return std::int32_t(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// Both dialogs ask this before they open. A local kingdom number of 0 counts as having no kingdom,
// and a missing setup record does not forbid diplomacy; only a record marked defeated or gone
// does.
bool IsDiplomacyAvailable() {
    if (!GetGameSessionState().diplomacyAllowed || !GetInterfaceServices().IsInterfaceEnabled())
        return false;
    const std::uint8_t local = LocalKingdom();
    const tagPlayerSetup* setup = GetPlayerSetup(local);
    return local != 0 && GetKingdom(local) && !(setup && (setup->defeated || setup->gone));
}

// ---- The diplomacy dialog ----

CDiplomacyDialog::CDiplomacyDialog(CWindow* desktop)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_diplomacy = this;
    TakeModal(this, m_savedHandler, m_savedArgument, m_savedOwner, m_paused);

    m_background = GetImage(Joined(kDiplomacyFolder, "back.bmp").c_str(), nullptr);
    m_rowPicture = GetImage(Joined(kDiplomacyFolder, "row.bmp").c_str(), nullptr);
    m_colourBars = Sheet(kColourBars, 13, 13, 8, 1);
    m_races = Sheet(Joined(kDiplomacyFolder, "race.bmp"), 20, 20, 3, 1);
    for (int i = 0; i < 6; ++i)
        m_buttonSheets[i] =
            Sheet(Joined(kDiplomacyFolder, kRowButtons[i].sheet), kRowButtonSize, kRowButtonSize, 1, 4);
    m_check = Sheet(kCheck, kCheckSize, kCheckSize, 1, 4);
    m_tributeSheet = Sheet(Joined(kDiplomacyFolder, "advanced.bmp"), kLargeButtonWidth, kButtonHeight, 2, 1);
    m_buttonSheet = Sheet(Joined(kDiplomacyFolder, "btn.bmp"), kButtonWidth, kButtonHeight, 2, 1);

    // Without the background picture the dialog still opens, at 500 x 400.
    const int width = m_background ? m_background->GetWidth() : 500;
    const int height = m_background ? m_background->GetHeight() : 400;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    // The place is fixed before any control is made, because every control's rectangle is worked
    // out from m_rect.
    SetRect(&rect, TRUE, TRUE);

    // The number of rows stays as it is until the dialog closes, even if a kingdom leaves the game
    // meanwhile; Accept checks for that.
    m_rowCount = CollectDiplomacyRows(m_rows);
    for (int r = 0; r < m_rowCount; ++r) {
        const int y = kRowTop + kRowStep * r;
        for (int b = 0; b < 6; ++b) {
            const TRect at = RectAt(m_rect, kRowButtons[b].x, y, kRowButtonSize, kRowButtonSize);
            auto* button = new CStateButton(this, &at, m_buttonSheets[b], kRowButtons[b].base + DWORD(r), "N",
                                            WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
            button->SetHelpKey(kRowButtons[b].help);
            m_rowButtons[r][b] = button;
        }
    }
    TextButton(this, RectAt(m_rect, 267, 304, kLargeButtonWidth, kButtonHeight), m_tributeSheet, "diplomacy",
               "tribute", kDiplomacyTributeId, "D_TRIBUTE");
    const TRect checkRect = RectAt(m_rect, 31, 304, kCheckSize, kCheckSize);
    m_victoryCheck = new CStateButton(this, &checkRect, m_check, kDiplomacyVictoryId, "N",
                                      WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
    m_victoryCheck->SetHelpKey("D_SHARED_VICTORY");
    TextButton(this, RectAt(m_rect, 38, 354, kButtonWidth, kButtonHeight), m_buttonSheet, "diplomacy",
               "accept", kDiplomacyAcceptId, "D_ACCEPT");
    TextButton(this, RectAt(m_rect, 267, 354, kButtonWidth, kButtonHeight), m_buttonSheet, "diplomacy",
               "cancel", kDiplomacyCancelId, "D_CANCEL");
    // The title stands right of the help button in the top-left corner (50
    // pixels wide), which would cover its first letters at the left edge.
    Caption(this, RectAt(m_rect, kTitleLeft, 34, kTitleWidth, 15), "diplomacy", "t_title");
    // Each column of row buttons is named over its first row, in the small
    // font, centred on the buttons. The buttons stand closer than their
    // names are wide: every second name stands a line higher, so that the
    // names stand apart.
    CFont* small = GetToolkitInterfaceServices().GetSmallInterfaceFont();
    // The raised names of columns 1 and 4 take y 35 to 49 and the others 49 to 63, so the two
    // lines touch without overlapping and end above the first row at 65. A missing font or text
    // gives the smallest width, 32.
    for (int b = 0; b < 6; ++b) {
        const char* text = GetString("diplomacy", kRowButtons[b].label, 0);
        const int width = std::max(kRowButtonSize + 4, small && text ? small->GetTextWidth(text, -1) + 2 : 0);
        const int centre = kRowButtons[b].x + kRowButtonSize / 2;
        const int y = b % 3 == 1 ? kRowTop - 30 : kRowTop - 16;
        const TRect at = RectAt(m_rect, centre - width / 2, y, width, 14);
        CCaptionCtl* label = Caption(this, at, "diplomacy", kRowButtons[b].label);
        label->SetFont(small, FALSE);
        label->SetAlign(CAPTION_CENTRE, TRUE);
    }
    Caption(this, RectAt(m_rect, 67, 313, 200, 15), "diplomacy", "shvictory");

    // Has to follow the loops above: it sets the frame of every row button without checking the
    // pointers.
    LoadRows();
    m_helpAdded = AddHelpButton(this, false) != nullptr;
    // The destructor hands m_rect back to remove this mask, so moving the dialog in between would
    // name a different rectangle there.
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
}

// The tribute dialog goes before anything is given back, since it may have saved this dialog as
// its key handler and mouse owner. After that the saved owners return, then the children are
// deleted, and the pictures and sheets go last.
CDiplomacyDialog::~CDiplomacyDialog() {
    if (g_tribute)
        g_tribute->Close();
    CloseHelp(false);
    GiveModalBack(this, m_savedHandler, m_savedArgument, m_savedOwner, m_paused);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (g_diplomacy == this)
        g_diplomacy = nullptr;
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    if (m_helpAdded)
        RemoveHelpButton(this);
    delete m_background;
    delete m_rowPicture;
    for (tagSpriteSheet* sheet : {m_colourBars, m_races, m_check, m_tributeSheet, m_buttonSheet})
        FreeSpriteSheet(sheet, true);
    for (tagSpriteSheet* sheet : m_buttonSheets)
        FreeSpriteSheet(sheet, true);
}

// One box stands for all rows: it starts ticked only if the local kingdom shares victory with
// every one of them, and the loop stops at the first that lacks it. With no rows it is ticked.
// Accepting writes the box's state to each row, so a mixed setting does not survive.
void CDiplomacyDialog::LoadRows() {
    const std::uint8_t local = LocalKingdom();
    m_sharedVictory = 1;
    for (int r = 0; r < m_rowCount && m_sharedVictory == 1; ++r)
        m_sharedVictory = (GetDiplomacy(local, m_rows[r].kingdom) & kDiploSharedVictory) ? 1 : 0;
    ShowRows();
}

// Recomputes every button from the edited and the other side's masks. It runs after each change,
// since a click on one button can alter the frames of the whole row.
void CDiplomacyDialog::ShowRows() {
    for (int r = 0; r < m_rowCount; ++r) {
        const TDiplomacyRow& row = m_rows[r];
        for (int i = 0; i < 3; ++i)
            m_rowButtons[r][kSharedButton[i]]->SetRow(
                SharedRightFrame(row.edited, row.other, kSharedRights[i]), TRUE);
        // Starts from the buttons' present state, because a row may give no reason to change it:
        // when just one side wishes an alliance and neither wishes anything else, the rights stay
        // as usable as they were.
        bool sharedEnabled = m_rowButtons[r][kSharedButton[0]]->GetState() != BTN_DISABLED;
        for (int i = 0; i < 3; ++i) {
            const int frame = StanceFrame(row.edited, row.other, kWishes[i]);
            // A wish that neither side holds shows the relation as it stands.
            m_rowButtons[r][kWishButton[i]]->SetRow(
                ShownStanceFrame(row.edited, row.other, kWishes[i], kRelations[i]), TRUE);
            if (frame < 0)
                continue;
            // A war or neutrality wish from either side turns the rights off, and an alliance
            // wished by both turns them on. If the local side wishes an alliance and the other
            // neutrality, the result is off.
            if (kWishes[i] != kDiploWantAlly)
                sharedEnabled = false;
            else if (frame == 3)
                sharedEnabled = true;
        }
        // Shared rights go with an alliance: out of use while either side
        // wishes war or neutrality.
        for (int i : kSharedButton)
            m_rowButtons[r][i]->SetState(sharedEnabled ? BTN_NORMAL : BTN_DISABLED);
    }
    // The check box's frames stand one under the other: unticked, ticked.
    if (m_victoryCheck)
        m_victoryCheck->SetRow(m_sharedVictory ? 1 : 0, TRUE);
    Invalidate(nullptr, TRUE);
}

void CDiplomacyDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    PaintRows(dc, m_rect, m_rowPicture, m_colourBars, m_races, m_rows, m_rowCount);
}

CHelpCtl* CDiplomacyDialog::GetControl(DWORD id) const {
    return FindControl(this, id);
}

void CDiplomacyDialog::Command(DWORD id) {
    // A row button's id carries both its column and its row: the remainder by 100000 is the row,
    // and the rest is the base that ApplyDiplomacyButton expects. This works only while the base
    // ids are multiples of 100000. A row past m_rowCount is ignored.
    if (id >= kDiplomacyAlliesId && id < kDiplomacyUnitsId + kDiplomacyRows && id % 100000 < kDiplomacyRows) {
        const int row = int(id % 100000);
        if (row >= m_rowCount)
            return;
        m_rows[row].edited = ApplyDiplomacyButton(m_rows[row].edited, id - DWORD(row));
        ShowRows();
        return;
    }
    switch (id) {
    case kDiplomacyVictoryId:
        m_sharedVictory = m_sharedVictory ? 0 : 1;
        ShowRows();
        break;
    case kDiplomacyTributeId:
        OpenTributeDialog();
        break;
    case kDiplomacyAcceptId:
        Accept();
        break;
    case kDiplomacyCancelId:
        Close();
        break;
    case HELP_BUTTON_ID:
        OnHelpButton();
        break;
    default:
        break;
    }
}

// Sends one order per row whose kingdom is still in the game, whether or not the player changed
// it. The shared victory bit comes from the check box and not from the row's mask. The dialog no
// longer exists when this returns.
void CDiplomacyDialog::Accept() {
    const std::uint8_t local = LocalKingdom();
    for (int r = 0; r < m_rowCount; ++r) {
        std::uint32_t flags = m_rows[r].edited;
        if (m_sharedVictory)
            flags |= kDiploSharedVictory;
        else
            flags &= ~std::uint32_t(kDiploSharedVictory);
        // A kingdom that left the game since the dialog opened gets none.
        if (GetKingdom(m_rows[r].kingdom) && m_rows[r].kingdom != local)
            IssueSetAlly(local, m_rows[r].kingdom, flags);
    }
    Close();
}

// Deletes the object, so callers must return without touching a member. It is hidden first, while
// the window is still whole.
void CDiplomacyDialog::Close() {
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
}

// Enter accepts and Escape cancels. Every button click is reported as handled, even one whose id
// Command does not know.
LRESULT CDiplomacyDialog::OnMessage(tagWndMsg* msg) {
    if (IsKeyUp(msg, VK_RETURN)) {
        Accept();
        return 1;
    }
    if (IsKeyUp(msg, VK_ESCAPE)) {
        Close();
        return 1;
    }
    if (msg->dwMessage == BN_CLICKED) {
        Command(DWORD(msg->wParam));
        return 1;
    }
    return 0;
}

// ---- The tribute dialog ----

CTributeDialog::CTributeDialog(CWindow* desktop) : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_tribute = this;
    TakeModal(this, m_savedHandler, m_savedArgument, m_savedOwner, m_paused);

    m_background = GetImage(Joined(kTributeFolder, "back.bmp").c_str(), nullptr);
    m_rowPicture = GetImage(Joined(kDiplomacyFolder, "row.bmp").c_str(), nullptr);
    m_colourBars = Sheet(kColourBars, 13, 13, 8, 1);
    m_races = Sheet(Joined(kDiplomacyFolder, "race.bmp"), 20, 20, 3, 1);
    for (int j = 0; j < kTributeResources; ++j)
        m_resourceSheets[j] =
            Sheet(Joined(kTributeFolder, kResourceSheets[j]), kAmountWidth, kButtonHeight, 2, 1);
    m_buttonSheet = Sheet(Joined(kDiplomacyFolder, "btn.bmp"), kButtonWidth, kButtonHeight, 2, 1);

    const int width = m_background ? m_background->GetWidth() : 600;
    const int height = m_background ? m_background->GetHeight() : 380;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    SetRect(&rect, TRUE, TRUE);

    m_rowCount = CollectDiplomacyRows(m_rows);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    // The columns stand 91 pixels apart and are 86 wide, so column 1 begins at 209 + 91 = 300.
    // Unlike in the diplomacy dialog, the id tells only the resource; the row travels as the
    // button's user value.
    for (int r = 0; r < m_rowCount; ++r) {
        for (int j = 0; j < kTributeResources; ++j) {
            const TRect at =
                RectAt(m_rect, 209 + 91 * j, kRowTop + kRowStep * r, kAmountWidth, kButtonHeight);
            auto* button =
                new CTextButton(this, &at, m_resourceSheets[j], "NS", nullptr, nullptr, ui.GetInterfaceFont(),
                                CAPTION_CENTRE, colour, kNone, kNone, kNone, kTributeAmountId + DWORD(j),
                                DWORD(r), WS_VISIBLE | WS_TRANSPARENT | BS_NOTIFY, kNone);
            button->SetHelpKey("T_AMOUNT");
            // The number stands right of the resource's mark.
            if (CCaptionCtl* caption = button->GetCaption()) {
                TRect text = caption->Rect();
                text.left = std::int16_t(text.left + 10);
                caption->SetRect(&text, FALSE, FALSE);
            }
            m_amountButtons[r][j] = button;
            // A step of 0 changes nothing by itself but fits the cell to the stock and writes its
            // first number. The button must already be stored in m_amountButtons, or the text
            // would not reach it.
            ChangeAmount(r, j, 0);
        }
    }
    TextButton(this, RectAt(m_rect, 39, 318, kButtonWidth, kButtonHeight), m_buttonSheet, "tribute", "send",
               kTributeSendId, "T_SEND");
    // Mirrors the send button's left margin of 39: in a dialog 600 wide it starts at 600 - 39 -
    // 189 = 372.
    TextButton(this, RectAt(m_rect, width - 39 - kButtonWidth, 318, kButtonWidth, kButtonHeight),
               m_buttonSheet, "tribute", "cancel", kTributeCancelId, "T_CANCEL");
    Caption(this, RectAt(m_rect, kTitleLeft, 34, 200, 15), "tribute", "t_title");
    m_helpAdded = AddHelpButton(this, false) != nullptr;
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
}

// Follows the diplomacy dialog's order: modal state back first, then the controls, then the sheets
// they draw from.
CTributeDialog::~CTributeDialog() {
    CloseHelp(false);
    GiveModalBack(this, m_savedHandler, m_savedArgument, m_savedOwner, m_paused);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (g_tribute == this)
        g_tribute = nullptr;
    while (CWindow* child = GetFirstChild())
        delete child;
    if (m_helpAdded)
        RemoveHelpButton(this);
    delete m_background;
    delete m_rowPicture;
    for (tagSpriteSheet* sheet : {m_colourBars, m_races, m_buttonSheet})
        FreeSpriteSheet(sheet, true);
    for (tagSpriteSheet* sheet : m_resourceSheets)
        FreeSpriteSheet(sheet, true);
}

void CTributeDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    PaintRows(dc, m_rect, m_rowPicture, m_colourBars, m_races, m_rows, m_rowCount);
}

CHelpCtl* CTributeDialog::GetControl(DWORD id) const {
    return FindControl(this, id);
}

// The one way a cell's amount changes, for clicks and for typing alike, so the limits hold for
// both. The stock is read anew on each call, but only the touched cell is fitted to it; if the
// stock shrinks, the other cells keep their numbers until they are changed. A row or resource out
// of range is ignored.
void CTributeDialog::ChangeAmount(int row, int resource, std::int32_t delta) {
    if (row < 0 || row >= m_rowCount || resource < 0 || resource >= kTributeResources)
        return;
    std::int64_t others = 0;
    for (int r = 0; r < m_rowCount; ++r)
        if (r != row)
            others += m_amounts[r][resource];
    m_amounts[row][resource] =
        ClampTributeCell(m_amounts[row][resource], delta, others, LocalAvailable(resource));
    ShowCell(row, resource);
}

void CTributeDialog::ShowCell(int row, int resource) {
    if (row < 0 || row >= m_rowCount || resource < 0 || resource >= kTributeResources)
        return;
    // Each cell has its own text buffer in the dialog, so the pointer given to the caption stays
    // good for as long as the dialog lives.
    std::snprintf(m_texts[row][resource], sizeof m_texts[row][resource], "%d", int(m_amounts[row][resource]));
    if (CTextButton* button = m_amountButtons[row][resource])
        if (CCaptionCtl* caption = button->GetCaption())
            caption->SetText(m_texts[row][resource], TRUE);
}

// Moving to another cell makes the next digit start a new number. Choosing the same cell again
// returns early, so that the digits of one number go on being appended.
void CTributeDialog::SetTypingCell(int row, int resource) {
    if (row < 0 || row >= m_rowCount || resource < 0 || resource >= kTributeResources)
        return;
    if (row == m_typingRow && resource == m_typingResource)
        return;
    m_typingRow = row;
    m_typingResource = resource;
    m_typingFresh = true;
}

// Climbs from the window under the pointer to its parents, so a window inside a button counts as
// that button. If the climb reaches this dialog or runs out of parents there is no cell, and row
// and resource are left untouched.
bool CTributeDialog::CellUnderPointer(int& row, int& resource) const {
    const CDesktop* desktop = GetDesktop();
    const CWindow* over = desktop ? desktop->GetMouseOverWindow() : nullptr;
    for (; over && over != this; over = over->GetParent())
        for (int r = 0; r < m_rowCount; ++r)
            for (int j = 0; j < kTributeResources; ++j)
                if (m_amountButtons[r][j] && over == m_amountButtons[r][j]) {
                    row = r;
                    resource = j;
                    return true;
                }
    return false;
}

// The cell under the pointer wins over the one last clicked. Other keys give false, so OnMessage
// goes on with them; a digit or Backspace is used up even when no cell has been chosen.
bool CTributeDialog::TypeIntoCell(int key) {
    int digit = -1;
    if (key >= '0' && key <= '9')
        digit = key - '0';
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        digit = key - VK_NUMPAD0;
    else if (key != VK_BACK)
        return false;
    int pointedRow = 0, pointedResource = 0;
    if (CellUnderPointer(pointedRow, pointedResource))
        SetTypingCell(pointedRow, pointedResource);
    const int row = m_typingRow, resource = m_typingResource;
    if (row < 0 || row >= m_rowCount)
        return true;
    // After a click has made the cell 100, typing 2, 5, 0 gives 2, 25 and 250, and Backspace then
    // gives 25. Backspace as the first key works on the number already there: 100 becomes 10.
    const std::int64_t now = m_typingFresh && digit >= 0 ? 0 : m_amounts[row][resource];
    m_typingFresh = false;
    std::int64_t wanted = digit >= 0 ? now * 10 + digit : now / 10;
    // Capped before it is turned into a step: both the wanted and the present amount then lie
    // between 0 and the 32-bit maximum, so their difference fits as well.
    wanted = std::min<std::int64_t>(wanted, std::numeric_limits<std::int32_t>::max());
    // Within the rules of a click: not below 0, not above the stock.
    ChangeAmount(row, resource, std::int32_t(wanted - m_amounts[row][resource]));
    return true;
}

// Goes resource by resource and hands out the stock in row order. An amount larger than what is
// left is skipped whole, not cut: with 500 left and cells of 300, 300 and 200, the first and the
// third are sent.
void CTributeDialog::Send() {
    const std::uint8_t local = LocalKingdom();
    for (int j = 0; j < kTributeResources; ++j) {
        // What is sent never adds up to more than the stock at hand now.
        std::uint32_t left = LocalAvailable(j);
        for (int r = 0; r < m_rowCount; ++r) {
            const std::int32_t amount = m_amounts[r][j];
            if (amount <= 0 || std::uint32_t(amount) > left || !GetKingdom(m_rows[r].kingdom))
                continue;
            // Kingdoms are numbered from 1 in the rows but from 0 in this order, so kingdom 3 is
            // passed as 2. The stock left is reduced only when the order was accepted.
            if (IssueSendMoney(std::uint16_t(local - 1), std::uint16_t(m_rows[r].kingdom - 1),
                               std::uint32_t(amount), std::uint16_t(j)))
                left -= std::uint32_t(amount);
        }
    }
    Close();
}

void CTributeDialog::Close() {
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
}

LRESULT CTributeDialog::OnMessage(tagWndMsg* msg) {
    if (IsKeyUp(msg, VK_RETURN)) {
        Send();
        return 1;
    }
    if (IsKeyUp(msg, VK_ESCAPE)) {
        Close();
        return 1;
    }
    if (msg->dwMessage == WMSG_KEYUP && TypeIntoCell(int(msg->wParam)))
        return 1;
    const DWORD id = DWORD(msg->wParam);
    // A left click adds and a right click takes away, by 100 or by 500 with Shift held. On the
    // other buttons a right click does nothing, so it cannot send or cancel.
    if (msg->dwMessage == BN_CLICKED || msg->dwMessage == BN_RCLICKED) {
        if (id >= kTributeAmountId && id < kTributeAmountId + kTributeResources) {
            // The row is the button's user value, carried in the message.
            const int row = int(msg->lParam);
            SetTypingCell(row, int(id - kTributeAmountId));
            const std::int32_t step = IsDialogKeyDown(VK_SHIFT) ? 500 : 100;
            ChangeAmount(row, int(id - kTributeAmountId), msg->dwMessage == BN_CLICKED ? step : -step);
            // Digits typed next replace what the click made.
            m_typingFresh = true;
            return 1;
        }
        if (msg->dwMessage != BN_CLICKED)
            return 0;
        switch (id) {
        case kTributeSendId:
            Send();
            return 1;
        case kTributeCancelId:
            Close();
            return 1;
        case HELP_BUTTON_ID:
            OnHelpButton();
            return 1;
        default:
            return 0;
        }
    }
    return 0;
}

// ---- Opening ----

void OpenDiplomacyDialog() {
    if (g_diplomacy || !IsDiplomacyAvailable())
        return;
    if (CDesktop* desktop = FindGameDesktop())
        new CDiplomacyDialog(desktop);
}

// Does not need the diplomacy dialog to be open, and leaves it open underneath if it is.
void OpenTributeDialog() {
    if (g_tribute || !IsDiplomacyAvailable())
        return;
    if (CDesktop* desktop = FindGameDesktop())
        new CTributeDialog(desktop);
}

CDiplomacyDialog* GetDiplomacyDialog() {
    return g_diplomacy;
}

CTributeDialog* GetTributeDialog() {
    return g_tribute;
}

// The tribute dialog is closed by itself first, since it may be open without the diplomacy dialog.
// Its destructor clears g_tribute, so the diplomacy destructor does not close it a second time.
void CloseDiplomacyDialogs() {
    if (g_tribute)
        g_tribute->Close();
    if (g_diplomacy)
        g_diplomacy->Close();
}
