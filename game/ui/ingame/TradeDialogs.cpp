/*
 * Builds two button dialogs, keeps their choices in fields and turns a press of the trade button
 * into one multi-value order. Clicks arrive in OnControl, which changes a field and calls Rebuild;
 * Rebuild clamps the amount and copies the fields to the buttons, so the buttons only mirror the
 * fields. Picking a market takes a longer way: PickObject notes the control and starts a placement
 * in the game view, and the handle comes back later through OpenTradeWindow, SetPickedTradeObject
 * and SetValue. Rebuild uses the buttons unchecked, so a constructor must create them before
 * calling it.
 */
#include "game/ui/ingame/TradeDialogs.h"

#include "compat/VirtualKeys.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/session/CommandIssuers.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"

#include <algorithm>

namespace {

const char kTradeBackH[] = "IMAGES\\SCREENS\\D_TRADE\\back_h.bmp";
const char kTradeBackV[] = "IMAGES\\SCREENS\\D_TRADE\\back_v.bmp";
const char kTradeTrade[] = "IMAGES\\SCREENS\\D_TRADE\\trade.bmp";
const char kTradeCancel[] = "IMAGES\\SCREENS\\D_TRADE\\cancel.bmp";
const char kTradeObject[] = "IMAGES\\SCREENS\\D_TRADE\\object.bmp";
const char kTradeAmount[] = "IMAGES\\SCREENS\\D_TRADE\\amount.bmp";
const char kExchangeBackH[] = "IMAGES\\SCREENS\\D_TRADE1\\back_h.bmp";
const char kExchangeBackV[] = "IMAGES\\SCREENS\\D_TRADE1\\back_v.bmp";
const char kExchangeTrade[] = "IMAGES\\SCREENS\\D_TRADE1\\trade.bmp";
const char kExchangeCancel[] = "IMAGES\\SCREENS\\D_TRADE1\\cancel.bmp";
const char kTradeOrder[] = "trade";

constexpr int kAmountWidth = 99;
// A click's change to the load of a trip, without and with Shift.
constexpr int kTradeStep = 50;
constexpr int kTradeShiftStep = 100;
// The same for the exchange; multiples of ten, so the division by kExchangeRate leaves no
// remainder.
constexpr int kExchangeStep = 500;
constexpr int kExchangeShiftStep = 1000;

// Looks a handle up at each use, so the dialogs hold no object pointers that could outlive their
// objects. Gives null for handle 0, for handles from kFirstLocalHandle up and for objects already
// dying.
CWVisualObject* Live(std::uint16_t handle) {
    CWVisualObject* object = handle && handle < kFirstLocalHandle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

// Ends a running placement only if its ghost is the trade marker, so a placement of another kind
// goes on.
void CancelPick() {
    if (CGameView* view = GetGameView())
        if (CWVisualObject* ghost = view->GetPlacementGhost())
            if (ghost->GetClassId() == kKindCommandTrade)
                view->CancelPlacement();
}

} // namespace

// The lift to the minimum comes first, which also keeps the cast to unsigned from turning a
// negative amount into a huge one. With a most of 120, -20 becomes 50 and 170 becomes 120; a most
// of 0 gives 0.
std::int16_t ClampTradeAmount(int amount, std::uint32_t most) {
    amount = std::max(amount, int(kTradeMinAmount));
    if (std::uint32_t(amount) > most)
        amount = int(std::min<std::uint32_t>(most, 0x7FFF));
    // Needed when the most itself exceeds 16 bits: 40000 with a most of 50000 passes the test
    // above and ends here as 32767.
    return std::int16_t(std::min(amount, 0x7FFF));
}

// Clamps as int before narrowing: 500 - 1000 = -500 gives 500, and 20000 + 1000 gives 20000.
std::int16_t ClampExchangeAmount(int amount) {
    return std::int16_t(std::clamp(amount, int(kExchangeMinAmount), int(kExchangeMaxAmount)));
}

// ---- CTradeDialog ----

CTradeDialog::CTradeDialog(CWindow* parent, const TRect& panel, CWVisualObject* trader)
    : COrderDialog(parent, panel, kTradeBackH, kTradeBackV) {
    if (trader) {
        m_trader = trader->GetHandle();
        m_source = std::uint16_t(trader->Query(kQueryTradeSourceMarket, 0));
        m_dest = std::uint16_t(trader->Query(kQueryTradeDestMarket, 0));
        // Resources run from 0 to 3, as in OnControl's cycling; a larger answer becomes 3.
        m_sourceResource =
            std::uint16_t(std::min<std::uintptr_t>(trader->Query(kQueryTradeSourceResource, 0), 3));
        m_destResource =
            std::uint16_t(std::min<std::uintptr_t>(trader->Query(kQueryTradeDestResource, 0), 3));
        // Capped so that the cast cannot turn negative; the trader's capacity is applied by
        // Rebuild below.
        m_amount = std::int16_t(std::min<std::uintptr_t>(trader->Query(kQueryTradeAmount, 0), 0x7FFF));
    }
    m_icons = LoadObjectIconSheet();
    m_emptySlot = Sheet(kTradeObject, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* trade = Sheet(kTradeTrade, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* cancel = Sheet(kTradeCancel, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* amount = Sheet(kTradeAmount, kAmountWidth, kOrderIconSize);
    m_sourceButton = Button(At(14, 10, 12, 12), m_emptySlot, 0, kTradeSourceObjectId, "tr_srcobj");
    m_sourceResourceButton = Button(At(70, 10, 66, 12), m_icons, 0, kTradeSourceResourceId, "tr_srcres");
    m_destButton = Button(At(126, 10, 12, 70), m_emptySlot, 0, kTradeDestObjectId, "tr_dstobj");
    m_destResourceButton = Button(At(182, 10, 66, 70), m_icons, 0, kTradeDestResourceId, "tr_dstres");
    m_tradeButton = Button(At(250, 10, 12, 186), trade, 0, kTradeTradeId, "tr_trade");
    Button(At(306, 10, 66, 186), cancel, 0, kTradeCancelId, "tr_cancel");
    m_amountButton = AmountButton(At(14, 70, 16, 132), amount, kAmountWidth, kTradeAmountId, "tr_amount");
    Rebuild();
}

// The loop ends only because a deleted child leaves this window's child list. The buttons go
// before the icon sheet, since they still point at it.
CTradeDialog::~CTradeDialog() {
    while (CWindow* child = GetFirstChild())
        delete child;
    FreeSpriteSheet(m_icons, true);
}

// Asked anew each time. It is 0 once the trader is gone, which brings the amount down to 0 at the
// next Rebuild.
std::uint32_t CTradeDialog::MostPerTrip() const {
    CWVisualObject* trader = Live(m_trader);
    return trader ? std::uint32_t(trader->Query(kQueryTradeCapacity, 0)) : 0;
}

// Called after each change of a field. It clamps the amount again because the trader's capacity
// may differ from the last time.
void CTradeDialog::Rebuild() {
    m_amount = ClampTradeAmount(m_amount, MostPerTrip());
    SetAmountText(m_amountButton, m_amount, m_amountText);
    // An object slot shows the object's icon, or the empty slot.
    for (COrderDialogButton* button : {m_sourceButton, m_destButton}) {
        // A market that has died since it was chosen is drawn as the empty slot.
        const CWVisualObject* object = Live(button == m_sourceButton ? m_source : m_dest);
        if (object)
            button->SetSheet(m_icons, ObjectIconRow(object));
        else
            button->SetSheet(m_emptySlot, 0);
    }
    m_sourceResourceButton->SetRow(ResourceIconRow(m_sourceResource), TRUE);
    m_destResourceButton->SetRow(ResourceIconRow(m_destResource), TRUE);
    Enable(m_tradeButton, m_source != 0 && m_dest != 0);
}

void CTradeDialog::PickObject(DWORD control) {
    const std::uint16_t handle = control == kTradeSourceObjectId ? m_source : m_dest;
    // With Alt held the click shows the market already chosen and starts no pick.
    if (IsDialogKeyDown(VK_MENU)) {
        if (CWVisualObject* object = Live(handle))
            GetViewServices().ScrollTo(object->pixelX, object->pixelY);
        return;
    }
    // Remembered because the pick ends in a later call, when SetPickedTradeObject needs to know
    // which slot to fill.
    m_pickControl = long(control);
    if (CGameView* view = GetGameView())
        view->BeginPlacement(kKindCommandTrade, 0, 0);
}

void CTradeDialog::SetValue(DWORD control, std::uint16_t handle) {
    if (control == kTradeSourceObjectId)
        m_source = handle;
    else if (control == kTradeDestObjectId)
        m_dest = handle;
    Rebuild();
}

void CTradeDialog::OnControl(DWORD id, bool right) {
    switch (id) {
    case kTradeSourceObjectId:
    case kTradeDestObjectId:
        if (!right)
            PickObject(id);
        break;
    case kTradeSourceResourceId:
        // Either mouse button steps forward: 0, 1, 2, 3, then 0 again.
        m_sourceResource = std::uint16_t((m_sourceResource + 1) % 4);
        Rebuild();
        break;
    case kTradeDestResourceId:
        m_destResource = std::uint16_t((m_destResource + 1) % 4);
        Rebuild();
        break;
    case kTradeAmountId: {
        // Left adds and right subtracts. From 100, a right click gives 50; with Shift it gives 0,
        // which the clamp lifts to 50 if the trader can carry that much.
        const int step = IsDialogKeyDown(VK_SHIFT) ? kTradeShiftStep : kTradeStep;
        m_amount = ClampTradeAmount(m_amount + (right ? -step : step), MostPerTrip());
        Rebuild();
        break;
    }
    case kTradeTradeId: {
        // The same condition by which Rebuild enables the button.
        if (right || m_source == 0 || m_dest == 0)
            break;
        // The order of the cells is part of the order's format: market and resource of the source,
        // market and resource of the destination, then the load.
        const std::uint32_t values[kTradeRouteCells] = {m_source, m_sourceResource, m_dest, m_destResource,
                                                        std::uint32_t(m_amount)};
        IssueExecOrderMulti(kTradeOrder, kTradeRouteCells, values, 0);
        // Without this the trade marker would stay in the view with no dialog left to take its
        // market.
        CancelPick();
        Close(false);
        break;
    }
    case kTradeCancelId:
        if (!right) {
            CancelPick();
            Close(false);
        }
        break;
    default:
        break;
    }
}

// The cast gives null when no order dialog is open or the open one is of another kind. Control ids
// are positive, so a negative pick control can only be the initial -1.
bool SetPickedTradeObject(std::uint16_t handle) {
    auto* dialog = dynamic_cast<CTradeDialog*>(GetOpenOrderDialog());
    if (!dialog || dialog->GetPickControl() < 0)
        return false;
    dialog->SetValue(DWORD(dialog->GetPickControl()), handle);
    return true;
}

// ---- CTrade1Dialog ----

CTrade1Dialog::CTrade1Dialog(CWindow* parent, const TRect& panel)
    : COrderDialog(parent, panel, kExchangeBackH, kExchangeBackV) {
    m_icons = LoadObjectIconSheet();
    tagSpriteSheet* trade = Sheet(kExchangeTrade, kOrderIconSize, kOrderIconSize);
    tagSpriteSheet* cancel = Sheet(kExchangeCancel, kOrderIconSize, kOrderIconSize);
    // One sheet serves both amount fields; its picture is shared with the route dialog.
    tagSpriteSheet* amount = Sheet(kTradeAmount, kAmountWidth, kOrderIconSize);
    m_sourceResourceButton = Button(At(14, 10, 12, 12), m_icons, 0, kTradeSourceResourceId, "tr1_srcres");
    m_amountButton = AmountButton(At(72, 13, 16, 70), amount, kAmountWidth, kTradeAmountId, "tr1_amount1");
    m_destResourceButton = Button(At(14, 66, 66, 12), m_icons, 0, kTradeDestResourceId, "tr1_dstres");
    // Display only: OnControl has no case for this id, so clicks on it change nothing.
    m_receivedButton =
        AmountButton(At(72, 69, 16, 122), amount, kAmountWidth, kTradeReceivedId, "tr1_amount2");
    m_tradeButton = Button(At(250, 10, 12, 186), trade, 0, kTradeTradeId, "tr1_trade");
    Button(At(306, 10, 66, 186), cancel, 0, kTradeCancelId, "tr1_cancel");
    Rebuild();
}

CTrade1Dialog::~CTrade1Dialog() {
    while (CWindow* child = GetFirstChild())
        delete child;
    FreeSpriteSheet(m_icons, true);
}

// The amount received is always derived from the amount given, never set by itself: 500 gives 50,
// 1500 gives 150 and the maximum of 20000 gives 2000.
void CTrade1Dialog::Rebuild() {
    m_amount = ClampExchangeAmount(m_amount);
    m_received = std::int16_t(m_amount / kExchangeRate);
    SetAmountText(m_amountButton, m_amount, m_amountText);
    SetAmountText(m_receivedButton, m_received, m_receivedText);
    m_sourceResourceButton->SetRow(ResourceIconRow(m_sourceResource), TRUE);
    m_destResourceButton->SetRow(ResourceIconRow(m_destResource), TRUE);
    Enable(m_tradeButton, LocalAvailable(m_sourceResource) >= std::uint32_t(m_amount));
}

void CTrade1Dialog::OnControl(DWORD id, bool right) {
    switch (id) {
    case kTradeSourceResourceId:
        m_sourceResource = std::uint16_t((m_sourceResource + 1) % 4);
        Rebuild();
        break;
    case kTradeDestResourceId:
        m_destResource = std::uint16_t((m_destResource + 1) % 4);
        Rebuild();
        break;
    case kTradeAmountId: {
        // From 19500, a left click with Shift gives 20500, which the clamp lowers to 20000.
        const int step = IsDialogKeyDown(VK_SHIFT) ? kExchangeShiftStep : kExchangeStep;
        m_amount = ClampExchangeAmount(m_amount + (right ? -step : step));
        Rebuild();
        break;
    }
    case kTradeTradeId: {
        // The stock is read again here, because the button's state dates from the last Rebuild.
        if (right || LocalAvailable(m_sourceResource) < std::uint32_t(m_amount))
            break;
        // Giving 500 of resource 0 for resource 2 sends 0, 2, 500, 50.
        const std::uint32_t values[4] = {m_sourceResource, m_destResource, std::uint32_t(m_amount),
                                         std::uint32_t(m_received)};
        IssueExecOrderMulti(kTradeOrder, 4, values, 0);
        CancelPick();
        Close(false);
        break;
    }
    case kTradeCancelId:
        if (!right)
            Close(false);
        break;
    default:
        break;
    }
}

// Opens no window: it passes the market to the route dialog already open, and returns false if
// none is waiting for a pick.
bool CGameViewServices::OpenTradeWindow(std::uint16_t marketHandle) {
    return SetPickedTradeObject(marketHandle);
}
