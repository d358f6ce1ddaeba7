/*
 * Provides the shared body of the small dialogs that cover the orders panel, and the entries that
 * open and delete them. The constructor places the window and loads its background and button
 * frame; subclasses then add controls through the helper methods. Control messages come back
 * through OnMessage to the subclass's OnControl. One pointer, g_openDialog, tracks the open
 * dialog: the constructor sets it and the destructor clears it, so a new dialog replaces the old
 * one. InstallOrderDialogs must run before the orders panel can reach this code through the hooks.
 */
#include "game/ui/ingame/OrderDialogs.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/ui/ingame/GambleDialogs.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/ingame/TradeDialogs.h"
#include "game/ui/ingame/ViewKeyHooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

const char kFramePicture[] = "IMAGES\\ORDERS\\frame1.bmp";
const char kObjectIcons[] = "IMAGES\\ICONS\\icons.bmp";
// Indexed by resource number, so the order matters: 2 looks up "food".
const char* const kResourceIcons[4] = {"gold", "stone", "food", "wood"};
constexpr TColorRGB kNone = 0xFFFFFFFF;

// Set by the COrderDialog constructor and cleared by its destructor; null when none is open.
COrderDialog* g_openDialog = nullptr;

// Edges are inclusive throughout, hence the "- 1" in the callers; each value must fit in 16 bits.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

} // namespace

// ---- COrderDialogButton ----

COrderDialogButton::COrderDialogButton(CWindow* parent, int x, int y, tagSpriteSheet* sheet, int row,
                                       DWORD id, const char* helpKey, CImage* frame)
    : CStateButton(parent, nullptr, sheet, id, "N", kOrderDialogButtonStyle, 0), m_frame(frame) {
    // The frame picture decides the button's size, so the rectangle is set here and not passed to
    // the base. A frame 40 wide at x = 10 gives edges 10 and 49.
    const int width = frame ? frame->GetWidth() : kOrderFrameSize;
    const int height = frame ? frame->GetHeight() : kOrderFrameSize;
    const TRect rect = Rc(x, y, x + width - 1, y + height - 1);
    SetRect(&rect, TRUE, FALSE);
    SetRow(row, FALSE);
    SetHelpKey(helpKey);
}

// Draws the frame first and the icon over it. A disabled button shows the frame alone.
void COrderDialogButton::Paint(CDC* dc, const TRect* clip) {
    if (m_frame)
        m_frame->Draw(dc, m_rect.left, m_rect.top, m_frame->GetWidth(), m_frame->GetHeight(), 0, 0);
    if (m_state != BTN_DISABLED && m_pSheet && m_pSheet->image) {
        // One inset, taken from the widths, serves both axes: a 32 pixel icon in a 40 pixel button
        // starts 4 pixels in, or 5 while pressed.
        const int inset = (Width() - m_pSheet->frameWidth) / 2;
        const int pressed = m_state == BTN_PRESSED ? 1 : 0;
        m_pSheet->image->Draw(dc, m_rect.left + inset + pressed, m_rect.top + inset + pressed,
                              m_pSheet->frameWidth, m_pSheet->frameHeight, 0,
                              int(m_row) * m_pSheet->frameHeight);
    }
    // Calls CHelpCtl directly, passing over CStateButton's painting, because the icon is already
    // drawn above.
    CHelpCtl::Paint(dc, clip);
}

BOOL COrderDialogButton::HitTest(const TPoint* point) {
    return CHelpCtl::HitTest(point);
}

// The previous sheet is not freed here; sheets made by COrderDialog::Sheet stay with the dialog
// until it is destroyed.
void COrderDialogButton::SetSheet(tagSpriteSheet* sheet, int row) {
    m_pSheet = sheet;
    SetRow(row, TRUE);
}

// ---- COrderDialog ----

COrderDialog::COrderDialog(CWindow* parent, const TRect& panel, const char* backH, const char* backV)
    : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    // Must come before g_openDialog is set, or this call would delete the dialog being
    // constructed.
    DeleteOrderDialogs();
    g_openDialog = this;
    m_horizontal = GetHudLayout().style == kHudStyleBottom;
    m_background = Picture(m_horizontal ? backH : backV);
    // Loaded before any subclass adds controls, since Button hands this picture to each one.
    m_frame = Picture(kFramePicture);
    const int width = m_background ? m_background->GetWidth() : panel.right - panel.left + 1;
    const int height = m_background ? m_background->GetHeight() : panel.bottom - panel.top + 1;
    int left = panel.left;
    int top = panel.top;
    // The dialog stays on the screen however large its background is.
    if (CDesktop* desktop = GetDesktop()) {
        // The right and bottom limits apply first, then the left and top, so an oversized
        // background keeps its top left corner visible. On a screen with edges 0 to 799, a 241
        // wide dialog asked for at 668 moves to 559.
        const TRect& screen = desktop->Rect();
        if (screen.right >= screen.left) {
            left = std::max<int>(screen.left, std::min<int>(left, screen.right + 1 - width));
            top = std::max<int>(screen.top, std::min<int>(top, screen.bottom + 1 - height));
        }
    }
    const TRect rect = Rc(left, top, left + width - 1, top + height - 1);
    SetRect(&rect, TRUE, TRUE);
}

// Frees everything the dialog owns: controls, then sheets, then pictures. m_background and m_frame
// are also in m_pictures and are deleted there, once.
COrderDialog::~COrderDialog() {
    if (g_openDialog == this)
        g_openDialog = nullptr;
    // The hint may belong to a control that is about to go, and that control may never send
    // BN_LEFT.
    GetViewServices().SetHintText("", -1);
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    for (CImage* picture : m_pictures)
        delete picture;
}

// The dialog keeps the sheet and frees it in its destructor, so callers must not. Returns null,
// with nothing recorded, when the sheet cannot be created.
tagSpriteSheet* COrderDialog::Sheet(const char* path, int width, int height, int columns, int rows) {
    tagSpriteSheet* sheet =
        CreateSpriteSheet(nullptr, path, width, height, columns, rows, SHEET_NO_KEY, false);
    if (sheet)
        m_sheets.push_back(sheet);
    return sheet;
}

// Same ownership as Sheet: the destructor deletes the picture, and null means it was not loaded.
CImage* COrderDialog::Picture(const char* path) {
    CImage* picture = GetImage(path, nullptr);
    if (picture)
        m_pictures.push_back(picture);
    return picture;
}

// Turns a position inside the dialog into a desktop position. The first pair is for the bottom HUD
// layout, the second for the side layouts. It needs m_rect, so it is valid only once the base
// constructor has finished.
TPoint COrderDialog::At(int hx, int hy, int vx, int vy) const {
    const int x = m_rect.left + (m_horizontal ? hx : vx);
    const int y = m_rect.top + (m_horizontal ? hy : vy);
    return TPoint{std::int16_t(x), std::int16_t(y)};
}

// The button is a child of the dialog, whose destructor deletes it; the returned pointer does not
// own it.
COrderDialogButton* COrderDialog::Button(const TPoint& at, tagSpriteSheet* sheet, int row, DWORD id,
                                         const char* helpKey) {
    return new COrderDialogButton(this, at.x, at.y, sheet, row, id, helpKey, m_frame);
}

CTextButton* COrderDialog::AmountButton(const TPoint& at, tagSpriteSheet* sheet, int width, DWORD id,
                                        const char* helpKey) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TRect rect = Rc(at.x, at.y, at.x + width - 1, at.y + kOrderIconSize - 1);
    const TColorRGB colour = ui.GetDefaultTextColour();
    auto* button =
        new CTextButton(this, &rect, sheet, "N", nullptr, nullptr, ui.GetInterfaceFont(), CAPTION_CENTRE,
                        colour, kNone, kNone, kNone, id, 0, kOrderDialogButtonStyle, kNone);
    button->SetHelpKey(helpKey);
    return button;
}

// The number is written to the caller's buffer even when there is no button. The longest int,
// -2147483648, takes 12 bytes with its terminator, so 16 are enough.
void COrderDialog::SetAmountText(CTextButton* button, int value, char (&text)[16]) {
    std::snprintf(text, sizeof text, "%d", value);
    if (button && button->GetCaption())
        button->GetCaption()->SetText(text, TRUE);
}

// Changes the state only when crossing between disabled and enabled, so enabling a button that is
// already pressed leaves it pressed.
void COrderDialog::Enable(CHelpCtl* control, bool enabled) {
    if (!control)
        return;
    const DWORD state = control->GetState();
    if (!enabled && state != BTN_DISABLED)
        control->SetState(BTN_DISABLED);
    else if (enabled && state == BTN_DISABLED)
        control->SetState(BTN_NORMAL);
    control->Invalidate(nullptr, TRUE);
}

// Never returns null: a key without a string is shown as itself, and a missing key gives an empty
// hint.
const char* COrderDialog::HintText(const char* helpKey) {
    if (!helpKey || !*helpKey)
        return "";
    const char* text = GetString(kOrderDialogHintSection, helpKey, 0);
    return text && *text ? text : helpKey;
}

void COrderDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

// Returns 1 for the control messages handled here. Double clicks count as clicks, and OnControl's
// second argument tells right from left.
LRESULT COrderDialog::OnMessage(tagWndMsg* msg) {
    const DWORD id = DWORD(msg->wParam);
    switch (msg->dwMessage) {
    case BN_ENTERED:
        if (CHelpCtl* control = GetControl(id))
            GetViewServices().SetHintText(HintText(control->GetHelpKey()), -1);
        return 1;
    case BN_LEFT:
        GetViewServices().SetHintText("", -1);
        return 1;
    case BN_CLICKED:
    case BN_DBLCLK:
    case BN_RCLICKED:
    case BN_RDBLCLK:
        // OnControl may end in Close, which deletes this dialog, so no member may be used after
        // the call.
        if (!IsBusy())
            OnControl(id, msg->dwMessage == BN_RCLICKED || msg->dwMessage == BN_RDBLCLK);
        return 1;
    default:
        return OnOtherMessage(msg);
    }
}

// Looks at direct children only and skips those that are not CHelpCtl; the first match wins.
CHelpCtl* COrderDialog::GetControl(DWORD id) const {
    for (CWindow* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (auto* control = dynamic_cast<CHelpCtl*>(child); control && control->GetControlID() == id)
            return control;
    return nullptr;
}

// Default for subclasses that have no further messages to handle.
LRESULT COrderDialog::OnOtherMessage(tagWndMsg*) {
    return 0;
}

// Deletes the dialog, so the caller must not touch it afterwards. The panel is called last, when
// g_openDialog is already null and IsOrderDialogOpen reports false; only the parameter and the
// hook table are used after the delete.
void COrderDialog::Close(bool toPanel) {
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (toPanel)
        if (void (*back)() = GetOrdersPanelHooks().returnToPanel)
            back();
}

// ---- Module ----

COrderDialog* GetOpenOrderDialog() {
    return g_openDialog;
}

// Does nothing when no dialog is open.
void DeleteOrderDialogs() {
    delete g_openDialog;
    g_openDialog = nullptr;
}

// Row 0 is the fallback for a resource outside 0 to 3, an unknown icon or a negative index.
int ResourceIconRow(int resource) {
    if (resource < 0 || resource > 3)
        return 0;
    const tagIconDef* icon = FindIconDef(kResourceIcons[resource]);
    return icon && icon->index > 0 ? icon->index : 0;
}

int ObjectIconRow(const CWVisualObject* object) {
    if (!object)
        return 0;
    const tagIconDef* icon = FindIconDef(object->GetClassId(), object->race);
    return icon && icon->index > 0 ? icon->index : 0;
}

// Nothing records this sheet, unlike one from COrderDialog::Sheet, so freeing it is up to the
// caller.
tagSpriteSheet* LoadObjectIconSheet() {
    return CreateSpriteSheet(nullptr, kObjectIcons, kOrderIconSize, kOrderIconSize, 1, 1, SHEET_NO_KEY,
                             false);
}

// A kingdom without a treasury counts as having 0.
std::uint32_t LocalAvailable(int resource) {
    const CTreasury* treasury = GetKingdomTreasury(GetGameSettings().localKingdom);
    return treasury ? treasury->GetAvailable(resource) : 0;
}

bool IsDialogKeyDown(int virtualKey) {
    return GetViewServices().IsKeyDown(static_cast<std::uint32_t>(virtualKey));
}

// ---- Installation ----

namespace {

// Compares without regard to case; neither string may be null. The casts matter because tolower is
// undefined for negative char values.
bool SameAction(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // True only if both strings ended together: "trade" against "trade1" stops at the terminator
    // and '1', and fails.
    return *a == *b;
}

// The orders panel's rectangle when the panel gives none: its box in the
// current HUD layout.
TRect PanelBox(CWindow* parent) {
    const CDesktop* desktop = parent ? parent->GetDesktop() : nullptr;
    // Without a desktop the 800 wide boxes apply. From 1024 up, the right box moves by 224 (1024 -
    // 800) and the bottom box by 168 (768 - 600); the left box stays put.
    const int width = desktop ? desktop->Rect().right - desktop->Rect().left + 1 : 800;
    const bool wide = width >= 1024;
    switch (GetHudLayout().style) {
    case kHudStyleLeft:
        return Rc(16, 332, 131, 555);
    case kHudStyleRight:
        return wide ? Rc(892, 332, 1007, 555) : Rc(668, 332, 783, 555);
    default:
        return wide ? Rc(401, 633, 641, 755) : Rc(401, 465, 641, 587);
    }
}

// The new dialog registers itself in g_openDialog, so its pointer is not kept here. An unknown
// action returns false before any constructor runs, which leaves an open dialog alone.
bool OpenOrderDialog(const char* action, CWindow* panel, CWVisualObject* target) {
    CWindow* parent = panel && panel->GetParent() ? panel->GetParent() : GetGameScreen();
    if (!action || !parent)
        return false;
    const TRect rect = panel ? panel->Rect() : PanelBox(parent);
    if (SameAction(action, "trade"))
        new CTradeDialog(parent, rect, target);
    else if (SameAction(action, "trade1"))
        new CTrade1Dialog(parent, rect);
    else if (SameAction(action, "gamble"))
        new CGambleDialog(parent, rect, target);
    else if (SameAction(action, "build_item"))
        new CBuildDialog(parent, rect, target);
    else
        return false;
    return true;
}

bool IsOrderDialogOpen() {
    return GetOpenOrderDialog() != nullptr;
}

void OpenQuestsFromPanel() {
    OpenQuestsWindow(false);
}

} // namespace

// Fills only empty entries, so a handler installed earlier by other code stays, and a second call
// changes nothing.
void InstallOrderDialogs() {
    TOrderDialogHooks& hooks = GetOrderDialogHooks();
    if (!hooks.openOrderDialog)
        hooks.openOrderDialog = OpenOrderDialog;
    if (!hooks.deleteOrderDialogs)
        hooks.deleteOrderDialogs = DeleteOrderDialogs;
    if (!hooks.isOrderDialogOpen)
        hooks.isOrderDialogOpen = IsOrderDialogOpen;
    if (!hooks.openQuests)
        hooks.openQuests = OpenQuestsFromPanel;
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (!keys.openQuests)
        keys.openQuests = OpenQuestsFromPanel;
    if (!GetGambleResultHook())
        SetGambleResultHook(ShowGambleResult);
}

// Deletes the windows first, then clears only the entries that still point to this file's
// functions.
void RemoveOrderDialogs() {
    DeleteOrderDialogs();
    delete GetQuestsWindow();
    TOrderDialogHooks& hooks = GetOrderDialogHooks();
    if (hooks.openOrderDialog == OpenOrderDialog)
        hooks.openOrderDialog = nullptr;
    if (hooks.deleteOrderDialogs == DeleteOrderDialogs)
        hooks.deleteOrderDialogs = nullptr;
    if (hooks.isOrderDialogOpen == IsOrderDialogOpen)
        hooks.isOrderDialogOpen = nullptr;
    if (hooks.openQuests == OpenQuestsFromPanel)
        hooks.openQuests = nullptr;
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (keys.openQuests == OpenQuestsFromPanel)
        keys.openQuests = nullptr;
    if (GetGambleResultHook() == ShowGambleResult)
        SetGambleResultHook(nullptr);
}

// True only when all six entries point here; one held by another handler is enough for false.
bool AreOrderDialogsInstalled() {
    const TOrderDialogHooks& hooks = GetOrderDialogHooks();
    return hooks.openOrderDialog == OpenOrderDialog && hooks.deleteOrderDialogs == DeleteOrderDialogs &&
           hooks.isOrderDialogOpen == IsOrderDialogOpen && hooks.openQuests == OpenQuestsFromPanel &&
           GetViewKeyHooks().openQuests == OpenQuestsFromPanel && GetGambleResultHook() == ShowGambleResult;
}
