/*
 * Runs two order dialogs, one that stakes a resource on a throw of dice and one that buys a random
 * item for a chosen price. Clicks reach OnControl, which changes a setting and calls Recompute to
 * bring the amount back into range and refresh the buttons. A throw sends an order and starts an
 * animation; the answer comes back through ShowGambleResult, and whichever of the answer and the
 * end of the dice comes second calls Finish. A purchase is sent as a command and closes its dialog
 * at once.
 */
#include "game/ui/ingame/GambleDialogs.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "game/buildings/Items.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/session/CommandIssuers.h"

#include <algorithm>
#include <vector>

namespace {

const char kGambleFolder[] = "IMAGES\\SCREENS\\D_GAMBLE\\";
const char kGambleBackH[] = "IMAGES\\SCREENS\\D_GAMBLE\\back_h.bmp";
const char kGambleBackV[] = "IMAGES\\SCREENS\\D_GAMBLE\\back_v.bmp";
const char kGambleResultPicture[] = "IMAGES\\SCREENS\\D_GAMBLE\\winlose.bmp";
const char kGambleAmount[] = "IMAGES\\SCREENS\\D_GAMBLE\\amount.bmp";
const char kGambleOdds[] = "IMAGES\\SCREENS\\D_GAMBLE\\prop.bmp";
const char kGambleBigFrame[] = "IMAGES\\SCREENS\\D_GAMBLE\\big frame.bmp";
const char kGambleThrow[] = "IMAGES\\SCREENS\\D_GAMBLE\\gamble.bmp";
const char kGambleCancel[] = "IMAGES\\SCREENS\\D_GAMBLE\\cancel.bmp";
const char kGambleDice[] = "IMAGES\\SCREENS\\D_GAMBLE\\zarove.bmp";
const char kWinSound[] = "SOUND\\Gamble\\win.wav";
const char kLoseSound[] = "SOUND\\Gamble\\lose.wav";
const char kGambleOrder[] = "gamble";

const char kBuildBackH[] = "IMAGES\\SCREENS\\D_build\\back_h.bmp";
const char kBuildBackV[] = "IMAGES\\SCREENS\\D_build\\back_v.bmp";
const char kBuildCancel[] = "IMAGES\\SCREENS\\D_build\\cancel.bmp";
const char kBuildBuild[] = "IMAGES\\SCREENS\\D_build\\build.bmp";
const char kBuildAmount[] = "IMAGES\\SCREENS\\D_build\\amount.bmp";
const char kBuildItems[] = "IMAGES\\SCREENS\\D_Build\\items.bmp";
// The hint of the item button names the kind it shows: a bow, a book of a
// spell, a shield, a sword, a potion (the kinds of the item shop, in order).
const char* const kBuildItemKeys[] = {"bu_item1", "bu_item2", "bu_item3", "bu_item4", "bu_item5"};

// A click on an amount changes it by the plain step, with Shift held by the larger one.
// kGambleStep is also the grid to which a stake is rounded and the lowest stake.
constexpr int kGambleStep = 50;
constexpr int kGambleShiftStep = 200;
constexpr int kBuildStep = 100;
constexpr int kBuildShiftStep = 200;
constexpr int kOddsWidth = 99;
constexpr int kDiceWidth = 93;
constexpr int kDiceHeight = 42;
constexpr int kDiceFrames = 15;
constexpr int kAmountWidth = 99;
// Private messages of the gamble dialog and its dice.
constexpr DWORD kDiceStep = 74298;
constexpr DWORD kResultTimeout = 74299;

// The rectangle's fields are 16 bits wide, so values outside that range would be cut by the casts.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// Escape counts when the key is released, not when it is pressed.
bool IsEscapeKey(const tagWndMsg* msg) {
    return msg->dwMessage == WMSG_KEYUP && msg->wParam == WPARAM(VK_ESCAPE);
}

} // namespace

// The rolling dice: the frames of the sheet's rows one after another, a
// fixed number of steps, then the end is sent to the parent.
class CGambleDice : public CWindow {
public:
    CGambleDice(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet)
        : CWindow(parent, rect, WS_VISIBLE | WS_TRANSPARENT), m_sheet(sheet) {
        // The first step is posted here; after that OnMessage posts the next one itself until the
        // roll is over.
        PostMessage(this, kDiceStep, 0, 0, kGambleDiceStepMs);
    }

    void Paint(CDC* dc, const TRect*) override {
        // The frames lie below one another in one column, and the roll starts again at the top
        // after fifteen: step 16 draws row 1, which begins one frame height down.
        if (m_sheet && m_sheet->image)
            m_sheet->image->Draw(dc, m_rect.left, m_rect.top, m_sheet->frameWidth, m_sheet->frameHeight, 0,
                                 (m_step % kDiceFrames) * m_sheet->frameHeight);
    }

    LRESULT OnMessage(tagWndMsg* msg) override {
        if (msg->dwMessage != kDiceStep)
            return 0;
        // The step is counted before the test, so the message handled as number kGambleDiceSteps
        // posts no further step and reports the end instead.
        if (++m_step < kGambleDiceSteps) {
            Invalidate(nullptr, TRUE);
            PostMessage(this, kDiceStep, 0, 0, kGambleDiceStepMs);
        } else if (m_pParent) {
            // The dice do not delete themselves; the parent does that in OnDiceEnded when this
            // message arrives.
            PostMessage(m_pParent, kGambleDiceEnded, kGambleDiceId, 0, 0);
        }
        return 1;
    }

    // Not a control: the mouse goes to what lies under it.
    BOOL HitTest(const TPoint*) override { return FALSE; }

private:
    tagSpriteSheet* m_sheet;
    int m_step = 0;
};

// Gives the next stake, kept to the stock and the highest stake. With a stock of 230 and that
// limit not lower, 200 + 50 is too much and falls back to 200, the largest multiple of 50. Going
// down, 50 - 50 gives 50 again. With a stock of 30 the result is still 50, more than there is, so
// callers must check the stock themselves, as Throw does.
std::int16_t NextGambleAmount(std::int16_t amount, int delta, std::uint32_t stock) {
    int next = int(amount) + delta;
    // A negative sum is raised to 0 before the unsigned comparison; otherwise it would look huge
    // and a step down would jump to the highest stake.
    if (std::uint32_t(std::max(next, 0)) > stock || next > int(kMaxGambleStake))
        next = int(std::min<std::uint32_t>(stock, kMaxGambleStake) / kGambleStep * kGambleStep);
    if (next < 1)
        next = kGambleStep;
    return std::int16_t(next);
}

// Unlike a stake, a price is not rounded: with 250 gold, 200 + 100 becomes exactly 250. The
// minimum is applied last and wins over the gold, so the result can be more than the player has.
std::int16_t NextBuildAmount(std::int16_t amount, int delta, std::uint32_t gold) {
    int next = int(amount) + delta;
    if (next > 0 && std::uint32_t(next) > gold)
        next = int(std::min<std::uint32_t>(gold, 0x7FFF));
    // The largest value that the 16-bit result can hold.
    next = std::min(next, 0x7FFF);
    if (next < kBuildMinAmount)
        next = kBuildMinAmount;
    return std::int16_t(next);
}

// ---- CGambleDialog ----

CGambleDialog::CGambleDialog(CWindow* parent, const TRect& panel, CWVisualObject* tavern)
    : COrderDialog(parent, panel, kGambleBackH, kGambleBackV), m_tavern(tavern ? tavern->GetHandle() : 0) {
    (void)kGambleFolder;
    // This sheet is loaded by the dialog itself and freed in its destructor, after the buttons
    // that draw from it.
    m_icons = LoadObjectIconSheet();
    tagSpriteSheet* amount = Sheet(kGambleAmount, kOrderIconSize, kOrderIconSize);
    // One row for each odds setting, so m_odds can be used directly as the row to show.
    tagSpriteSheet* odds = Sheet(kGambleOdds, kOddsWidth, kOrderIconSize, 1, kGambleOddsSettings);
    tagSpriteSheet* toss = Sheet(kGambleThrow, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* cancel = Sheet(kGambleCancel, kOrderIconSize, kOrderIconSize);
    m_diceSheet = Sheet(kGambleDice, kDiceWidth, kDiceHeight, 1, kDiceFrames);
    m_resultPicture = Picture(kGambleResultPicture);
    m_bigFrame = Picture(kGambleBigFrame);

    m_resourceButton = Button(At(14, 12, 12, 12), m_icons, ResourceIconRow(0), kGambleResourceId, "gm_res");
    m_amountButton = AmountButton(At(73, 15, 69, 15), amount, kOrderIconSize, kGambleAmountId, "gm_amount");
    // The odds in the big frame: the button is the frame, the odds' picture
    // inside it.
    const TPoint oddsAt = At(126, 12, 12, 70);
    m_oddsButton =
        new COrderDialogButton(this, oddsAt.x, oddsAt.y, odds, 0, kGambleOddsId, "gm_prop", m_bigFrame);
    m_throwButton = Button(At(240, 12, 12, 130), toss, 0, kGambleThrowId, "gm_gamble");
    m_cancelButton = Button(At(296, 12, 66, 130), cancel, 0, kGambleCancelId, "gm_cancel");

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // Escape is bound to this dialog's own group, which the destructor removes; OnOtherMessage
    // handles the key.
    m_keyGroup = ui.AddHotkeyGroup(this);
    ui.BindHotkey(VK_ESCAPE, m_keyGroup, 0, 0);
    // A change of zero brings the starting amount into range, writes its text and disables staking
    // when the stock is empty.
    Recompute(0);
}

CGambleDialog::~CGambleDialog() {
    GetToolkitInterfaceServices().RemoveHotkeyGroup(m_keyGroup);
    // The buttons draw from the icon sheet: they go before it.
    delete m_dice;
    m_dice = nullptr;
    // The children are deleted here and not left to the base class, whose destructor runs after
    // this body and so after the icon sheet is freed.
    while (CWindow* child = GetFirstChild())
        delete child;
    FreeSpriteSheet(m_icons, true);
}

void CGambleDialog::Paint(CDC* dc, const TRect* clip) {
    COrderDialog::Paint(dc, clip);
    // While dice are rolling no result is drawn, nor after a throw that got no answer.
    if (!m_resultPicture || m_result == kGambleNone || m_dice)
        return;
    // The left half of the picture shows a win, the right half a loss.
    const int half = m_resultPicture->GetWidth() / 2;
    const TPoint at = At(240, 70, 12, 186);
    m_resultPicture->Draw(dc, at.x, at.y, half, m_resultPicture->GetHeight(),
                          m_result == kGambleWon ? 0 : half, 0);
}

// Cancel is among the five, so during a throw the dialog cannot be closed by its button;
// OnOtherMessage holds back Escape in the same time.
void CGambleDialog::SetControlsEnabled(bool enabled) {
    for (CHelpCtl* control : {static_cast<CHelpCtl*>(m_resourceButton),
                              static_cast<CHelpCtl*>(m_amountButton), static_cast<CHelpCtl*>(m_oddsButton),
                              static_cast<CHelpCtl*>(m_throwButton), static_cast<CHelpCtl*>(m_cancelButton)})
        Enable(control, enabled);
}

// Reads the stock afresh, so calling it with 0 is the way to adapt the stake after the resource or
// the stock has changed.
void CGambleDialog::Recompute(int delta) {
    const std::uint32_t stock = LocalAvailable(m_resource);
    m_amount = NextGambleAmount(m_amount, delta, stock);
    SetAmountText(m_amountButton, m_amount, m_amountText);
    m_resourceButton->SetRow(ResourceIconRow(m_resource), TRUE);
    m_oddsButton->SetRow(m_odds, TRUE);
    // With an empty stock the amount still reads 50, but it can be neither changed nor thrown.
    Enable(m_amountButton, stock != 0);
    Enable(m_throwButton, stock != 0);
}

void CGambleDialog::OnControl(DWORD id, bool right) {
    switch (id) {
    case kGambleResourceId:
        // Goes round the four resources, 3 back to 0, with either mouse button.
        m_resource = std::uint8_t((m_resource + 1) % 4);
        Recompute(0);
        break;
    case kGambleOddsId:
        m_odds = std::uint8_t((m_odds + 1) % kGambleOddsSettings);
        Recompute(0);
        break;
    case kGambleAmountId: {
        const int step = IsDialogKeyDown(VK_SHIFT) ? kGambleShiftStep : kGambleStep;
        // The left button raises the stake, the right one lowers it; Recompute keeps it in range.
        Recompute(right ? -step : step);
        break;
    }
    case kGambleThrowId:
        if (!right)
            Throw();
        break;
    case kGambleCancelId:
        if (!right)
            Close(true);
        break;
    default:
        break;
    }
}

void CGambleDialog::Throw() {
    // The tavern is kept as a handle and looked up at each throw, so one that no longer exists
    // ends the attempt here.
    CWVisualObject* tavern = m_tavern ? GetObjectByHandle(m_tavern) : nullptr;
    // The stock may have fallen since the amount was last computed, so the stake is compared with
    // it again.
    if (!tavern || m_amount < 1 || LocalAvailable(m_resource) < std::uint32_t(m_amount))
        return;
    // The dice are drawn where the command is carried out; here only the
    // wish goes out.
    const std::uint32_t values[3] = {m_resource, m_odds, std::uint32_t(m_amount)};
    // If the order cannot be issued, the dialog keeps its state and its last result, and no dice
    // appear.
    if (!IssueExecOrder(tavern, kGambleOrder, 3, values, 0))
        return;
    // Clearing m_result removes the last win or loss from view. m_waiting stands for the missing
    // answer and m_diceDone for the animation; Finish needs both settled.
    m_result = kGambleNone;
    m_pendingResult = kGambleNone;
    m_waiting = true;
    m_diceDone = false;
    SetControlsEnabled(false);
    const TRect& odds = m_oddsButton->Rect();
    // Centres the dice on the odds button with inclusive edges. For a button from 100 to 198 the
    // offset is (99 - 93) / 2 = 3, so the dice reach from 103 to 195.
    const int left = odds.left + (odds.right - odds.left + 1 - kDiceWidth) / 2;
    const int top = odds.top + (odds.bottom - odds.top + 1 - kDiceHeight) / 2;
    const TRect diceRect = Rc(left, top, left + kDiceWidth - 1, top + kDiceHeight - 1);
    m_dice = new CGambleDice(this, &diceRect, m_diceSheet);
    Invalidate(nullptr, TRUE);
}

// Takes a result only while a throw is waiting, and only for this dialog's tavern and the local
// kingdom; those of other players are passed over.
void CGambleDialog::OnResult(const TGambleResult& result) {
    if (!m_waiting || result.tavern != m_tavern || result.kingdom != GetGameSettings().localKingdom)
        return;
    m_pendingResult = result.won ? kGambleWon : kGambleLost;
    m_waiting = false;
    // An answer that comes while the dice roll is merely stored, so that the outcome is not shown
    // before they stop.
    if (m_diceDone)
        Finish();
}

void CGambleDialog::OnDiceEnded() {
    delete m_dice;
    m_dice = nullptr;
    m_diceDone = true;
    // With the answer already in, the throw ends now. Otherwise the dialog waits for it a limited
    // time, so that a refused order does not leave the controls disabled.
    if (!m_waiting)
        Finish();
    else
        PostMessage(this, kResultTimeout, 0, 0, kGambleResultWaitMs);
}

// Ends a throw, with or without an outcome. After a timeout m_pendingResult is kGambleNone, so
// there is no sound and no picture, and the controls simply come back.
void CGambleDialog::Finish() {
    m_result = m_pendingResult;
    m_waiting = false;
    m_diceDone = false;
    if (m_result != kGambleNone) {
        TViewSoundLength length{};
        GetViewServices().PlayViewSound(m_result == kGambleWon ? kWinSound : kLoseSound, length);
    }
    // This enables the amount and throw buttons whatever the stock is, so Recompute has to follow
    // to disable them again if the stake used it up.
    SetControlsEnabled(true);
    // The control under the pointer shows its rollover look again.
    TPoint pointer{};
    // Runs after the controls are enabled, because only those in the normal state are switched to
    // rollover.
    if (GetToolkitInterfaceServices().GetMousePos(&pointer))
        for (CWindow* child = GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* control = dynamic_cast<CStateButton*>(child))
                if (control->GetState() == BTN_NORMAL && child->HitTest(&pointer))
                    control->SetState(BTN_ROLLOVER);
    Recompute(0);
    Invalidate(nullptr, TRUE);
}

LRESULT CGambleDialog::OnOtherMessage(tagWndMsg* msg) {
    if (msg->dwMessage == kGambleDiceEnded) {
        OnDiceEnded();
        return 1;
    }
    // If the answer arrived in the meantime, m_waiting is false and the message has no effect.
    if (msg->dwMessage == kResultTimeout) {
        // The throw was refused where it was carried out: nothing changed.
        if (m_waiting && m_diceDone) {
            m_pendingResult = kGambleNone;
            Finish();
        }
        return 1;
    }
    // During a throw Escape is taken but does nothing, so the dialog stays open for the result.
    if (IsEscapeKey(msg)) {
        if (!IsThrowing())
            Close(true);
        return 1;
    }
    return 0;
}

// If no order dialog is open, or one of another kind, the cast gives null and the result is not
// shown. The dialog only displays the outcome; nothing is paid out here.
void ShowGambleResult(const TGambleResult& result) {
    if (auto* dialog = dynamic_cast<CGambleDialog*>(GetOpenOrderDialog()))
        dialog->OnResult(result);
}

// ---- CBuildDialog ----

CBuildDialog::CBuildDialog(CWindow* parent, const TRect& panel, CWVisualObject* target)
    : COrderDialog(parent, panel, kBuildBackH, kBuildBackV), m_target(target ? target->GetHandle() : 0) {
    // One row for each kind of item; Recompute shows the row of m_kind.
    tagSpriteSheet* items = Sheet(kBuildItems, kOrderIconSize, kOrderIconSize, 1, kBuildItemKinds);
    tagSpriteSheet* amount = Sheet(kBuildAmount, kAmountWidth, kOrderIconSize);
    tagSpriteSheet* build = Sheet(kBuildBuild, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* cancel = Sheet(kBuildCancel, kOrderIconSize, kOrderIconSize);
    m_itemButton = Button(At(14, 12, 12, 12), items, 0, kBuildItemId, "bu_item");
    m_amountButton = AmountButton(At(73, 15, 12, 72), amount, kAmountWidth, kBuildAmountId, "bu_amount");
    // These two buttons are not kept in members, since nothing changes them later; their clicks
    // are told apart by id.
    Button(At(240, 12, 12, 130), build, 0, kBuildBuildId, "bu_build");
    Button(At(296, 12, 66, 130), cancel, 0, kBuildCancelId, "bu_cancel");
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    m_keyGroup = ui.AddHotkeyGroup(this);
    ui.BindHotkey(VK_ESCAPE, m_keyGroup, 0, 0);
    Recompute(0);
}

// Only the hotkey group needs removing here: this dialog loads no icon sheet of its own that its
// buttons would have to go before.
CBuildDialog::~CBuildDialog() {
    GetToolkitInterfaceServices().RemoveHotkeyGroup(m_keyGroup);
}

// Refreshes price, picture and hint key together, so that the hint names the kind shown. Called
// with 0 it leaves the price as it is unless the gold or the limits force a change.
void CBuildDialog::Recompute(int delta) {
    m_amount = NextBuildAmount(m_amount, delta, LocalAvailable(0));
    SetAmountText(m_amountButton, m_amount, m_amountText);
    m_itemButton->SetRow(m_kind, TRUE);
    m_itemButton->SetHelpKey(kBuildItemKeys[m_kind % kBuildItemKinds]);
}

void CBuildDialog::OnControl(DWORD id, bool right) {
    switch (id) {
    case kBuildItemId:
        // Goes through the kinds in order and from the last back to the first, with either mouse
        // button.
        m_kind = (m_kind + 1) % kBuildItemKinds;
        Recompute(0);
        // The pointer is still on the button: its hint names the new kind.
        GetViewServices().SetHintText(HintText(m_itemButton->GetHelpKey()), -1);
        break;
    case kBuildAmountId: {
        const int step = IsDialogKeyDown(VK_SHIFT) ? kBuildShiftStep : kBuildStep;
        Recompute(right ? -step : step);
        break;
    }
    case kBuildBuildId: {
        if (right)
            break;
        // The purchase is a command, paid for where it is carried out.
        TObjectHandle target = m_target;
        // A dialog opened without a target uses the first selected object at the moment of the
        // click, or 0 when nothing is selected.
        if (!target) {
            const std::vector<TObjectHandle> selection = GetSelectionHandles();
            target = selection.empty() ? 0 : selection.front();
        }
        // The command counts kinds from 1, the dialog from 0: the first picture, m_kind 0, is sent
        // as 1.
        const std::uint32_t kind = std::uint32_t(m_kind + 1);
        const std::uint32_t price = std::uint32_t(m_amount);
        // The dialog is hidden before the command goes out, and what the command needs has been
        // copied into locals by then.
        ModifyStyle(0, WS_VISIBLE, TRUE);
        DropRandomItem(kind, price, target);
        Close(false);
        break;
    }
    case kBuildCancelId:
        if (!right)
            Close(true);
        break;
    default:
        break;
    }
}

// Escape closes this dialog at once, as there is no pending state like a throw to wait for.
LRESULT CBuildDialog::OnOtherMessage(tagWndMsg* msg) {
    if (IsEscapeKey(msg)) {
        Close(true);
        return 1;
    }
    return 0;
}
