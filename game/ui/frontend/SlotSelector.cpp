/*
 * Pops up a list of three row kinds over a parent window and sends the picked kind back to it. A
 * selection and a left press both run through Close, which hides the window and posts a message to
 * itself; handling that message deletes the object. In between, m_closing stops a second choice
 * from being reported and the picture from being drawn. A file-level pointer keeps a single
 * selector alive, since building one deletes its predecessor.
 */
#include "game/ui/frontend/SlotSelector.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Strings.h"

#include <cstdint>
#include <cstdio>

namespace {

CSlotSelector* g_selector = nullptr;

// The key looks up the label and also serves as the label when the string is missing or empty.
struct TSlotEntry {
    const char* key;
    BYTE kind;
};
constexpr TSlotEntry kEntries[kSlotSelectorEntries] = {
    {"t_open", kRowOpen}, {"t_comp", kRowComputer}, {"t_disable", kRowClosed}};

// The picture's rim round its field.
constexpr int kPictureRim = 1;

} // namespace

CSlotSelector::CSlotSelector(CWindow* parent, DWORD id, int x, int y)
    : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_id(id), m_x(x), m_y(y) {
    // Must come before the assignment, for afterwards the pointer would name this very object.
    delete g_selector;
    g_selector = this;
    if (parent)
        SetRect(&parent->Rect(), FALSE, FALSE);
    m_image = GetImage("IMAGES\\screens\\S_MultiPlayer\\select.bmp", nullptr);
    // For any other id the picture stands alone and m_list stays null, so users of GetList must
    // test it.
    if (id != kMsSlotId)
        return;
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    // With a line of 15 the list spans y + 1 to y + 51, which is 51 rows: three entries of 15 plus
    // 2 of spacing each.
    const int line = font ? font->GetHeight() : 15;
    // Right and bottom lie inside the rectangle.
    const TRect r = {std::int16_t(x + 4), std::int16_t(y + 1), std::int16_t(x + 123),
                     std::int16_t(y + 3 * (line + 2))};
    m_list = new CListCtl(this, &r, kSlotSelectorListId, WS_VISIBLE | LCS_HOVER);
    m_list->SetSpacing(2);
    for (int i = 0; i < kSlotSelectorEntries; ++i) {
        const char* text = GetString("mp_setupmap", kEntries[i].key, 0);
        // The label is cut to 63 characters and kept in the object, so it lasts as long as the
        // list.
        std::snprintf(m_texts[i], sizeof m_texts[i], "%s", text && *text ? text : kEntries[i].key);
        m_list->AddEntry(i + 1, m_texts[i], LC_DEFAULT_X, nullptr, LC_DEFAULT_X, 0, kEntries[i].kind, 0,
                         font);
    }
    Invalidate(nullptr, TRUE);
}

CSlotSelector::~CSlotSelector() {
    if (g_selector == this)
        g_selector = nullptr;
    // The loop relies on a deleted child leaving the child list. The list goes here, while m_texts
    // still exists.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_image;
}

CSlotSelector* GetSlotSelector() {
    return g_selector;
}

void CSlotSelector::Paint(CDC* dc, const TRect*) {
    if (m_image && !m_closing)
        DrawPicture(dc, m_image, m_x, m_y);
}

std::vector<TScreenPanel> CSlotSelector::GetPanels() const {
    if (!m_image)
        return {};
    TScreenPanel picture;
    picture.rect = {std::int16_t(m_x), std::int16_t(m_y), std::int16_t(m_x + m_image->GetWidth() - 1),
                    std::int16_t(m_y + m_image->GetHeight() - 1)};
    picture.frame = kPictureRim;
    picture.field = true;
    return {picture};
}

void CSlotSelector::Close() {
    if (m_closing)
        return;
    // The list or the press that led here is still on the stack: the
    // selector goes hidden now and is deleted from the queue.
    m_closing = true;
    ModifyStyle(0, WS_VISIBLE, TRUE);
    PostMessage(this, kSlotSelectorClose, 0, 0, 0);
}

LRESULT CSlotSelector::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case LCN_SELECTED: {
        const auto* entry = reinterpret_cast<const tagListEntry*>(msg->lParam);
        if (m_closing || !entry)
            return 1;
        const DWORD kind = entry->value1;
        // Closing first means that the parent gets the choice when the selector is already hidden
        // and deaf to further selections.
        Close();
        if (m_pParent)
            SendMessage(m_pParent, kSlotSelectorChoice, WPARAM(m_id), LPARAM(kind), 0);
        return 1;
    }
    case kSlotSelectorClose:
        delete this;
        return 1;
    default:
        return 0;
    }
}

void CSlotSelector::OnMouse(DWORD code, const TPoint* point) {
    if (code == WMSG_LBUTTONDOWN) {
        Close();
        return;
    }
    CWindow::OnMouse(code, point);
}

CSlotSelector* OpenSlotSelector(CWindow* parent, DWORD id, int x, int y) {
    if (!parent)
        return nullptr;
    return new CSlotSelector(parent, id, x, y);
}
