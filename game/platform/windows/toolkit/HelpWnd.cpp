/*
 * Keeps a stack of help buttons, one per dialog level, and runs the help mode they switch on and
 * off. All of it shares the single THelpState returned by State(). AddHelpButton pushes a level,
 * and OnHelpButton creates or deletes the CHelpWnd, whose constructor and destructor register it
 * in that state and take over or hand back the mouse owner, the focus and the modal key handler.
 * While it lives, its OnMouse asks the window under the pointer for help and moves the caption.
 */
#include "game/platform/windows/toolkit/HelpWnd.h"

#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/StateButton.h"

namespace {

const char kSmallSheet[] = "IMAGES\\screens\\common\\Btn_help_s.bmp";
const char kLargeSheet[] = "IMAGES\\screens\\common\\Btn_help_b.bmp";

struct THelpState {
    // Parallel to dialogs and indexed by level. Slots at count and above are null.
    CStateButton* buttons[HELP_MAX_LEVELS] = {};
    const CWindow* dialogs[HELP_MAX_LEVELS] = {}; // whose button each level is
    int count = 0;
    // The last level's index, or 0 when there is no level; CurrentButton checks it against count
    // before using it.
    int current = 0;
    // One shared sheet per size, so that the buttons of outer levels keep
    // theirs when an inner dialog uses the other size.
    tagSpriteSheet* sheets[2] = {};
    // Set by the window's constructor and cleared by its destructor, so a non-null value means
    // that help mode is on.
    CHelpWnd* window = nullptr;
    CCaptionCtl* caption = nullptr;
};

THelpState& State() {
    static THelpState state;
    return state;
}

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

CStateButton* CurrentButton() {
    THelpState& s = State();
    return s.current >= 0 && s.current < s.count ? s.buttons[s.current] : nullptr;
}

// Takes a level out; those above move down.
void RemoveHelpLevel(int level) {
    THelpState& s = State();
    // With three levels, removing level 0 moves levels 1 and 2 to 0 and 1 and then clears slot 2.
    for (int i = level; i + 1 < s.count; ++i) {
        s.buttons[i] = s.buttons[i + 1];
        s.dialogs[i] = s.dialogs[i + 1];
    }
    s.buttons[s.count - 1] = nullptr;
    s.dialogs[s.count - 1] = nullptr;
    // count still includes the level being removed, so 1 means that no button will be left to use
    // the sheets.
    if (s.count == 1) {
        for (tagSpriteSheet*& sheet : s.sheets) {
            FreeSpriteSheet(sheet, true);
            sheet = nullptr;
        }
    }
    --s.count;
    s.current = s.count > 0 ? s.count - 1 : 0;
}

// The help caption tells the help state when it goes: the desktop may
// delete it with its other children before the help window, as it does
// when the program ends in help mode.
class CHelpCaption : public CCaptionCtl {
public:
    // The mouse passes through the caption, so it cannot become the window that is asked for help.
    // It starts without WS_VISIBLE; OnMouse shows it at the first answer.
    CHelpCaption(CWindow* desktop, const TRect* rect)
        : CCaptionCtl(desktop, rect, HELP_CAPTION_ID, HS_MOUSETHROUGH | WS_TRANSPARENT) {}
    ~CHelpCaption() override {
        if (State().caption == this)
            State().caption = nullptr;
    }
};

// Whether `window` is still one of the windows of the tree under `root`,
// found by address alone, so that a window already gone is never touched.
bool IsInTree(const CWindow* root, const CWindow* window) {
    if (!root || !window)
        return false;
    if (root == window)
        return true;
    for (const CWindow* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsInTree(child, window))
            return true;
    return false;
}

} // namespace

CStateButton* AddHelpButton(CWindow* dialog, bool large) {
    THelpState& s = State();
    if (!dialog || s.count >= HELP_MAX_LEVELS)
        return nullptr;
    // A reference to the slot, so that a sheet loaded here is kept for later buttons of the same
    // size.
    tagSpriteSheet*& sheet = s.sheets[large ? 1 : 0];
    if (!sheet)
        sheet = large ? CreateSpriteSheet(nullptr, kLargeSheet, 57, 74, 2, 2, SHEET_NO_KEY, false)
                      : CreateSpriteSheet(nullptr, kSmallSheet, 50, 43, 2, 2, SHEET_NO_KEY, false);
    const int width = sheet ? sheet->frameWidth : 0;
    const int height = sheet ? sheet->frameHeight : 0;
    const TRect& d = dialog->Rect();
    // Rectangles include their last pixel: a frame 50 wide at left 10 spans 10 to 59. Without a
    // sheet the width is 0 and the rectangle is empty.
    const TRect rect = Rc(d.left, d.top, d.left + width - 1, d.top + height - 1);
    // Taken before count grows, this is the new level's index.
    s.current = s.count;
    auto* button = new CStateButton(dialog, &rect, sheet, HELP_BUTTON_ID, "ND", WS_VISIBLE | WS_TRANSPARENT,
                                    DWORD(s.current));
    s.buttons[s.current] = button;
    s.dialogs[s.current] = dialog;
    button->SetRow(HELP_ROW_IDLE, TRUE);
    ++s.count;
    return button;
}

void RemoveHelpButton() {
    if (State().count > 0)
        RemoveHelpLevel(State().count - 1);
}

void RemoveHelpButton(const CWindow* dialog) {
    THelpState& s = State();
    // Searched from the top, so a dialog that holds several levels loses its newest one first.
    for (int level = s.count - 1; level >= 0; --level)
        if (dialog && s.dialogs[level] == dialog) {
            RemoveHelpLevel(level);
            return;
        }
}

void OnHelpButton() {
    THelpState& s = State();
    CStateButton* button = CurrentButton();
    if (!s.window) {
        CWindow* desktop = button ? static_cast<CWindow*>(button->GetDesktop()) : nullptr;
        if (!desktop)
            return;
        // The pointer need not be kept here: the constructor stores the window in the state, and
        // OnHelpButton deletes it from there on the next click.
        new CHelpWnd(desktop);
        button->SetRow(HELP_ROW_ACTIVE, TRUE);
    } else {
        delete s.window;
        if (button)
            button->SetRow(HELP_ROW_IDLE, TRUE);
    }
}

int GetHelpLevelCount() {
    return State().count;
}

int GetHelpCurrentLevel() {
    return State().current;
}

CStateButton* GetHelpButton(int level) {
    // A level between count and the maximum gives null, because unused slots are kept null.
    return level >= 0 && level < HELP_MAX_LEVELS ? State().buttons[level] : nullptr;
}

tagSpriteSheet* GetHelpSheet(bool large) {
    return State().sheets[large ? 1 : 0];
}

CHelpWnd* GetHelpWindow() {
    return State().window;
}

CCaptionCtl* GetHelpCaption() {
    return State().caption;
}

CHelpWnd::CHelpWnd(CWindow* desktop) : CWindow(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    // The window lies off the screen and gets its mouse events as mouse owner, not by being under
    // the pointer.
    const TRect off = Rc(-5, -5, -5, -5);
    SetRect(&off, FALSE, FALSE);
    THelpState& s = State();
    s.window = this;
    // The old owner and focus are recorded before they are replaced, since the destructor restores
    // them from these watches.
    if (m_pDesktop) {
        m_pSavedOwner.Watch(m_pDesktop->GetMouseOwner());
        m_pSavedFocus.Watch(m_pDesktop->GetFocus());
        m_pDesktop->SetMouseOwner(this);
        m_pDesktop->SetFocus(this);
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    ui.GetModalKeyHandler(&m_pSavedHandler, &m_pSavedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    const TRect hidden = Rc(-2, -2, -2, -2);
    s.caption = new CHelpCaption(desktop, &hidden);
    s.caption->SetAlign(CAPTION_CENTRE, FALSE);
    s.caption->SetFont(ui.GetInterfaceFont(), FALSE);
    s.caption->SetColors(ui.GetHelpTextColour(), ui.GetHelpBackgroundColour(), CAPTION_NO_COLOUR, FALSE);
    s.caption->SetHighlightColour(ui.GetHelpTextColour());
}

CHelpWnd::~CHelpWnd() {
    THelpState& s = State();
    // If the desktop has already deleted the caption, its destructor has set this pointer to null
    // and the delete does nothing.
    delete s.caption;
    s.caption = nullptr;
    if (s.window == this)
        s.window = nullptr;
    // The windows that held the mouse, the focus and the keys before help
    // mode get them back, unless they went meanwhile (the program ending
    // deletes the desktop's windows in turn).
    const CWindow* root = m_pDesktop;
    if (m_pDesktop) {
        m_pDesktop->SetMouseOwner(IsInTree(root, m_pSavedOwner.Window()) ? m_pSavedOwner.Window() : nullptr);
        m_pDesktop->SetFocus(IsInTree(root, m_pSavedFocus.Window()) ? m_pSavedFocus.Window() : nullptr);
    }
    // The saved handler is a plain pointer that may be stale, so it is looked up by address in the
    // tree first. Its argument is handed back only together with it.
    CWindow* handler = IsInTree(root, m_pSavedHandler) ? m_pSavedHandler : nullptr;
    GetToolkitInterfaceServices().SetModalKeyHandler(handler, handler ? m_pSavedArgument : nullptr);
}

void CHelpWnd::OnMouse(DWORD code, const TPoint* point) {
    THelpState& s = State();
    CWindow* under = m_pDesktop ? m_pDesktop->WindowFromPoint(point) : nullptr;
    CStateButton* button = CurrentButton();
    if (code == WMSG_RBUTTONDOWN ||
        (code == WMSG_LBUTTONDOWN && button && under == static_cast<CWindow*>(button))) {
        if (button)
            button->SetRow(HELP_ROW_IDLE, TRUE);
        // The members are gone after this, so the method must return at once. The button's row is
        // reset beforehand.
        delete this;
        return;
    }
    CCaptionCtl* caption = s.caption;
    if (!caption)
        return;
    // While a modal dialog holds the mouse, only its own windows are asked.
    if (under && m_pSavedOwner.Alive() && !m_pSavedOwner.Window()->IsAncestorOf(under))
        under = nullptr;
    LRESULT answer = 0;
    if (under) {
        m_text[0] = 0;
        answer = SendMessage(under, WMSG_HELPREQUEST, WPARAM(m_text), LPARAM(sizeof m_text), 0);
    }
    // Nobody under the pointer knew any help, so the caption is hidden until a window answers
    // again.
    if (answer == 0) {
        if (caption->GetStyle() & WS_VISIBLE)
            caption->ModifyStyle(0, WS_VISIBLE, TRUE);
        return;
    }
    CFont* font = caption->GetFont();
    const int textWidth = font ? font->GetTextWidth(m_text, -1) : 0;
    const int boxWidth = textWidth + 20;
    // Slides the box against the pointer so that it stays within the reference width. With a box
    // of 200, x = 0 gives left 0, x = 400 gives 300, and x = 799 gives 600, whose right edge is
    // 799.
    const int left = point->x - point->x * boxWidth / HELP_REFERENCE_WIDTH;
    const int top = point->y + 20;
    const TRect rect = Rc(left, top, left + boxWidth - 1, top + 16 - 1);
    caption->SetRect(&rect, TRUE, FALSE);
    caption->SetText(m_text, TRUE);
    if (!(caption->GetStyle() & WS_VISIBLE))
        caption->ModifyStyle(WS_VISIBLE, 0, TRUE);
}
