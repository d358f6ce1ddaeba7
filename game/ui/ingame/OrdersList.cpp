/*
 * Shows the selected object or group in the HUD (icon, name, health, second bar, stat rows) and,
 * in the place of the orders grid, pages of what a container holds. A selection enters through
 * COrdersList::SetSelection, which stores the values in m_info; Paint draws from that record and
 * from the shared orders targets, the chain of opened containers. The toggle passes the container
 * to COrdersItems, whose button ids lead back to object handles. Clicks there go out as issued
 * orders, while hovering calls the list's ShowObject. Each window registers itself in a file-level
 * pointer, through which the two find each other.
 */
#include "game/ui/ingame/OrdersList.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "game/buildings/Items.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/session/CommandIssuers.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kIconSize = 48;
constexpr int kSmallButton = 25;
constexpr int kBarWidth = 54;
constexpr int kStatRows = 5;
constexpr DWORD kSmallButtonStyle = 0x100B;
// Virtual key codes, not characters: 188 and 190 are the comma and period keys, 191 the key that
// holds the slash on a US keyboard.
constexpr DWORD kKeyComma = 188;
constexpr DWORD kKeyPeriod = 190;
constexpr DWORD kKeySlash = 191;
constexpr std::uint32_t kRelationAllied = 4;
// Runs parallel to kSmallIds and m_buttons: index 0 is the previous page, 1 the toggle, 2 the next
// page. Code below relies on these positions, such as m_buttons[1] for the toggle and {0, 2} for
// paging, so the arrays must be reordered together.
const char* const kSmallSheets[3] = {"IMAGES\\ORDERS\\left.bmp", "IMAGES\\ORDERS\\holder.bmp",
                                     "IMAGES\\ORDERS\\right.bmp"};
const DWORD kSmallIds[3] = {kOrdersPrevPage, kOrdersToggle, kOrdersNextPage};

// Set by the constructors and cleared by the destructors, but not owned here. The getters at the
// end return null while no such window exists, so callers test the result.
COrdersList* g_list = nullptr;
COrdersItems* g_items = nullptr;

// Rectangles hold their last pixel, hence the + 1: a desktop from 0 to 1023 is 1024 wide. Without
// a desktop the result is 800, which selects the narrow layout.
int ScreenWidth(const CWindow& window) {
    const CDesktop* desktop = window.GetDesktop();
    return desktop ? desktop->Rect().right - desktop->Rect().left + 1 : 800;
}

// Lets an int result initialise a TRect in braces, where an implicit narrowing conversion would
// not compile. Values must fit 16 bits.
std::int16_t Short(int value) {
    return static_cast<std::int16_t>(value);
}

// Splits the colour into bytes from the lowest up and has the device context convert them to its
// own pixel value, which FillRect needs.
DWORD PixelOf(CDC* dc, TColorRGB colour) {
    const BYTE rgb[3] = {BYTE(colour & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE((colour >> 16) & 0xFF)};
    DWORD pixel = 0;
    dc->ColorToPixel(rgb, &pixel);
    return pixel;
}

void DrawText(CDC* dc, int x, int y, const char* text, TColorRGB colour) {
    CFont* font = GetInterfaceFont(kFontArial10);
    if (!font || !text || !*text)
        return;
    // The font call takes a table of 256 colours. With the same colour in each entry, the text
    // comes out in one colour whichever entries the font picks.
    TColorRGB colours[256];
    std::fill(std::begin(colours), std::end(colours), colour);
    font->DrawTextColoured(dc, x, y, text, -1, colours, 256);
}

// An icon in a square of `size`: from the icon sheet by the icon's index
// when a sheet is given, else its own picture scaled to the square.
void DrawIcon(CDC* dc, const tagIconDef* icon, int x, int y, std::uint8_t colourIndex, int size,
              tagSpriteSheet* sheet) {
    if (!icon)
        return;
    // The index must name a whole row of the sheet: a sheet 480 pixels high with 48-pixel icons
    // has rows 0 to 9. An index outside that range falls through to the icon's own picture.
    if (sheet && sheet->image && icon->index >= 0 && icon->index < sheet->image->GetHeight() / size) {
        // The sheet's image keeps its draw mode between calls, so the colour index is set for this
        // one draw and put back to 0 afterwards; otherwise the next user of the image would
        // inherit this kingdom's colour.
        sheet->image->SetDrawMode(IMAGE_MODE_NORMAL, 0, colourIndex);
        sheet->image->Draw(dc, x, y, size, size, 0, icon->index * size);
        sheet->image->SetDrawMode(IMAGE_MODE_NORMAL, 0, 0);
        return;
    }
    CImage* picture = icon->picture;
    if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return;
    const TRect dest{Short(x), Short(y), Short(x + size - 1), Short(y + size - 1)};
    const TRect source{0, 0, Short(picture->GetWidth() - 1), Short(picture->GetHeight() - 1)};
    StretchDrawImage(dc, picture, dest, source, DRAW_NO_KEY);
}

// Fills the whole width with the dark background, then the left part with `colour` in proportion
// to value / maximum. Both rectangles include their last pixel, hence the - 1 on the right edges.
void DrawBar(CDC* dc, int left, int top, int bottom, std::uint32_t value, std::uint32_t maximum,
             TColorRGB colour) {
    const TRect back{Short(left), Short(top), Short(left + kBarWidth - 1), Short(bottom)};
    dc->FillRect(&back, PixelOf(dc, MakeColorRGB(40, 32, 24)));
    if (maximum == 0)
        return;
    // Computed in 64 bits so that the product cannot overflow, and capped at the bar's width when
    // the value exceeds the maximum. The division rounds down: 50 of 200 fills 54 * 50 / 200 = 13
    // pixels, and 1 of 100 fills none.
    const int filled =
        static_cast<int>(std::min<std::uint64_t>(kBarWidth, std::uint64_t(value) * kBarWidth / maximum));
    if (filled <= 0)
        return;
    const TRect bar{Short(left), Short(top), Short(left + filled - 1), Short(bottom)};
    dc->FillRect(&bar, PixelOf(dc, colour));
}

// Whether the local kingdom may look inside an object: its own, an ally's,
// or one in which an ally keeps a spy.
bool MayLookInside(CWVisualObject& object) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    // Tests the owner first, then the spy's master. Kingdom 0 is passed over in both places, so an
    // object of kingdom 0 with no spy master stays closed, even if the local kingdom were 0.
    for (const std::uint8_t owner : {object.kingdom, object.GetSpyMasterKingdom()}) {
        if (owner == 0)
            continue;
        if (owner == local || TestDiplomacy(owner, local, kRelationAllied))
            return true;
    }
    return false;
}

// Query answers with an integer that carries the list's address; 0 becomes a null pointer. The
// callers here read the list and do not free it.
ObjList* ContentsOf(CWVisualObject* container) {
    return container ? reinterpret_cast<ObjList*>(container->Query(kQueryContainedObjects, 0)) : nullptr;
}

CWVisualObject* LastTarget() {
    ObjList* targets = GetOrdersTargets();
    CWVisualObject* last = nullptr;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = targets->First(node); o; o = targets->Next(node))
        last = o;
    return last;
}

// Closes the opened inner containers by removing targets from the end, so that the first target,
// where the chain starts, remains.
void CutTargetsToFirst() {
    ObjList* targets = GetOrdersTargets();
    while (targets->GetCount() > 1) {
        CWVisualObject* last = LastTarget();
        // The count can exceed the objects that the walk finds, because the list may hold handles
        // whose object is gone. Without this exit the loop would then never end.
        if (!last)
            break;
        targets->Remove(last);
    }
}

} // namespace

// ---- Kingdom views ----

ObjList* BuildKingdomView(int view, std::uint8_t kingdom) {
    auto* list = new ObjList;
    // Adds the objects of `from` that pass the filter, leaving out dying ones. A null `from` adds
    // nothing. The filter is a plain function pointer, so the lambdas passed in cannot capture;
    // they get the kingdom as their second argument instead.
    auto add = [&](ObjList* from, bool (*filter)(CWVisualObject&, std::uint8_t)) {
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* o = from ? from->First(node) : nullptr; o; o = from->Next(node))
            if (!(o->GetFlags() & kObjDying) && filter(*o, kingdom))
                list->AddUnique(o);
    };
    switch (view) {
    case kOrdersViewHeroes:
        add(GetKingdomUnits(kingdom),
            [](CWVisualObject& o, std::uint8_t) { return (o.GetFlags() & kObjNamed) != 0; });
        break;
    case kOrdersViewSpies:
        // A spy sits in an object of another kingdom, so the search covers the buildings and units
        // of each kingdom but the spy's own, kingdom 0 included.
        for (std::uint32_t k = 0; k < kObjectKingdoms; ++k) {
            if (k == kingdom)
                continue;
            auto hasSpy = [](CWVisualObject& o, std::uint8_t spyKingdom) {
                return o.GetSpyMasterKingdom() == spyKingdom;
            };
            add(GetKingdomBuildings(k), hasSpy);
            add(GetKingdomUnits(k), hasSpy);
        }
        break;
    case kOrdersViewItems: {
        auto owned = [](CWVisualObject& o, std::uint8_t owner) { return o.kingdom == owner; };
        add(GetMapItems(), owned);
        // Items carried by the kingdom's units belong to it too.
        ObjList* units = GetKingdomUnits(kingdom);
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* u = units ? units->First(node) : nullptr; u; u = units->Next(node)) {
            ObjList::TNode* inner = nullptr;
            for (CWVisualObject* held = u->FirstContained(inner); held; held = u->NextContained(inner))
                if (AsItem(held))
                    list->AddUnique(held);
        }
        break;
    }
    default:
        break;
    }
    if (list->GetCount() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

// ---- Rectangles ----

TRect GetOrdersListRect(int layoutStyle, int screenWidth) {
    const bool wide = screenWidth >= 1024;
    switch (layoutStyle) {
    case kHudStyleLeft:
        return {6, 169, 123, 325};
    case kHudStyleRight:
        return wide ? TRect{881, 169, 998, 325} : TRect{657, 169, 774, 325};
    default:
        return wide ? TRect{194, 633, 369, 759} : TRect{194, 465, 369, 591};
    }
}

// The orders window's rectangle moved by 2 pixels right and down; the size stays the same because
// all four edges move.
TRect GetOrdersItemsRect(int layoutStyle, int screenWidth) {
    TRect rect = GetOrdersWindowRect(GetOrdersGrid(layoutStyle, screenWidth));
    rect.left = Short(rect.left + 2);
    rect.top = Short(rect.top + 2);
    rect.right = Short(rect.right + 2);
    rect.bottom = Short(rect.bottom + 2);
    return rect;
}

// ---- COrdersList ----

COrdersList::COrdersList(CWindow* parent) : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_list = this;
    for (int i = 0; i < 3; ++i)
        m_sheets[i] = CreateSpriteSheet(nullptr, kSmallSheets[i], kSmallButton, kSmallButton, 4, 1,
                                        SHEET_NO_KEY, false);
    m_icons = CreateSpriteSheet(nullptr, kObjectIconSheet, kIconSize, kIconSize, 1, 1, SHEET_NO_KEY, false);
    m_multiselect =
        CreateSpriteSheet(nullptr, "IMAGES\\ICONS\\multiselect.bmp", 20, 20, 1, 1, SHEET_NO_KEY, false);
    m_frames[0] = CreateSpriteSheet(nullptr, "IMAGES\\ORDERS\\frame1.bmp", 54, 54, 1, 1, SHEET_NO_KEY, false);
    m_frames[1] = CreateSpriteSheet(nullptr, "IMAGES\\ORDERS\\frame2.bmp", 54, 54, 1, 1, SHEET_NO_KEY, false);
    // The buttons start at a placeholder rectangle of the right size; SetLayout below gives them
    // their real places, so it must run after they exist.
    for (int i = 0; i < 3; ++i) {
        const TRect empty{0, 0, kSmallButton - 1, kSmallButton - 1};
        m_buttons[i] =
            new CStateButton(this, &empty, m_sheets[i], kSmallIds[i], "NRSD", kSmallButtonStyle, 0);
    }
    m_hotkeyGroup = AddHotkeyGroup(this);
    BindHotkey(m_hotkeyGroup, kKeyComma, 0, kOrdersPrevPage, 0);
    BindHotkey(m_hotkeyGroup, kKeyPeriod, 0, kOrdersNextPage, 0);
    BindHotkey(m_hotkeyGroup, kKeySlash, 0, kOrdersToggle, 0);
    SetLayout();
    // Nothing is selected yet: paging and the toggle stay disabled until a selection or an opened
    // container enables them.
    SetPageButtons(false);
    m_buttons[1]->SetState(BTN_DISABLED);
}

// The buttons go before the sheets they were given to draw from. The global pointer is cleared
// just when it still names this list, since a newer list may already have replaced it.
COrdersList::~COrdersList() {
    RemoveHotkeyGroup(m_hotkeyGroup);
    for (CStateButton*& button : m_buttons) {
        delete button;
        button = nullptr;
    }
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    FreeSpriteSheet(m_multiselect, true);
    FreeSpriteSheet(m_icons, true);
    for (tagSpriteSheet* sheet : m_frames)
        FreeSpriteSheet(sheet, true);
    if (g_list == this)
        g_list = nullptr;
}

void COrdersList::SetLayout() {
    const TRect area = GetOrdersListRect(GetHudLayout().style, ScreenWidth(*this));
    // In the columns the small buttons' row reaches a pixel below the area
    // and up to two past its right edge: the window grows to hold them whole,
    // so that they take clicks everywhere they are drawn. Everything else is
    // drawn from the area's top left corner.
    TRect window = area;
    for (int i = 0; i < 3; ++i) {
        const TRect b = SmallButtonRect(area, i);
        window.right = std::max(window.right, b.right);
        window.bottom = std::max(window.bottom, b.bottom);
    }
    SetRect(&window, TRUE, FALSE);
    PlaceButtons(area);
}

// The place of small button `i` for the list area `r`, in screen layout terms: a row along the
// bottom in the side columns, a stack at the right edge in the bottom bar. For the left column's
// area {6, 169, 123, 325} the buttons start at x = 25, 52 and 101 and span y = 302 to 326; the
// last one ends at x = 125.
TRect COrdersList::SmallButtonRect(const TRect& r, int i) {
    const int style = GetHudLayout().style;
    if (style == kHudStyleLeft || style == kHudStyleRight) {
        const int shift = style == kHudStyleRight ? 1 : 0;
        int left = 0;
        if (i == 0)
            left = r.left + 19 - shift;
        else if (i == 1)
            left = (r.left + r.right) / 2 - kSmallButton / 2 - (style == kHudStyleRight ? 2 : 0);
        else
            left = r.right - 22 - shift;
        return {Short(left), Short(r.bottom - 23), Short(left + kSmallButton - 1), Short(r.bottom + 1)};
    }
    // In the bottom bar the buttons stand 37 pixels apart. For the area {194, 633, 369, 759} they
    // span x = 344 to 368 and start at y = 644, 681 and 718, so they stay inside the area.
    static const int kTops[3] = {11, 48, 85};
    return {Short(r.right - 25), Short(r.top + kTops[i]), Short(r.right - 1),
            Short(r.top + kTops[i] + kSmallButton - 1)};
}

void COrdersList::PlaceButtons(const TRect& area) {
    for (int i = 0; i < 3; ++i) {
        const TRect b = SmallButtonRect(area, i);
        m_buttons[i]->SetRect(&b, TRUE, FALSE);
    }
}

CStateButton* COrdersList::GetButton(DWORD id) const {
    for (int i = 0; i < 3; ++i)
        if (kSmallIds[i] == id)
            return m_buttons[i];
    return nullptr;
}

// Switches both paging buttons together, which is why ArePageButtonsEnabled needs to look at just
// the first. Enabling touches a button only if it is disabled, so one that is being hovered or
// pressed keeps its state.
void COrdersList::SetPageButtons(bool enabled) {
    for (int i : {0, 2}) {
        if (!enabled)
            m_buttons[i]->SetState(BTN_DISABLED);
        else if (m_buttons[i]->GetState() == BTN_DISABLED)
            m_buttons[i]->SetState(BTN_NORMAL);
        m_buttons[i]->Invalidate(nullptr, TRUE);
    }
}

bool COrdersList::ArePageButtonsEnabled() const {
    return m_buttons[0]->GetState() != BTN_DISABLED;
}

bool COrdersList::IsToggleEnabled() const {
    return m_buttons[1]->GetState() != BTN_DISABLED;
}

// Looks the handle up at each call instead of keeping a pointer: a container that has disappeared
// since it was selected gives null.
CWVisualObject* COrdersList::GetContainer() const {
    return m_containerHandle ? GetObjectByHandle(m_containerHandle) : nullptr;
}

// Builds the record that Paint reads. It is zeroed first, so an empty selection leaves maxima of 0
// and Paint draws no bars. A single object fills the whole record, stat rows included; for
// several, just the two totals are written and the stat rows stay empty.
void COrdersList::Fill(ObjList* selection) {
    std::fill(std::begin(m_info), std::end(m_info), std::uint8_t{0});
    m_count = selection ? selection->GetCount() : 0;
    if (m_count == 1) {
        ObjList::TNode* node = nullptr;
        if (CWVisualObject* only = selection->First(node))
            only->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(m_info));
        return;
    }
    // Several: the totals of health and of the second bar.
    std::uint32_t health = 0, maximum = 0, second = 0, secondMax = 0;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = selection ? selection->First(node) : nullptr; o; o = selection->Next(node)) {
        std::uint8_t record[kObjectInfoSize] = {};
        o->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
        const CObjectInfoReader reader(record);
        health += reader.GetHealth();
        maximum += reader.GetMaxHealth();
        second += reader.GetSecondBar();
        secondMax += reader.GetSecondBarMax();
    }
    CObjectInfoWriter writer(m_info);
    // The record stores 16-bit values while the sums are 32-bit. Capping keeps a large group at
    // 65535; a bare cast would wrap, turning 70000 into 4464.
    writer.SetHealth(static_cast<std::uint16_t>(std::min<std::uint32_t>(health, 0xFFFF)),
                     static_cast<std::uint16_t>(std::min<std::uint32_t>(maximum, 0xFFFF)));
    writer.SetSecondBar(static_cast<std::uint16_t>(std::min<std::uint32_t>(second, 0xFFFF)),
                        static_cast<std::uint16_t>(std::min<std::uint32_t>(secondMax, 0xFFFF)));
}

// Takes over a new selection: fills the record, ends any hover display, makes a single object part
// of the orders targets and decides whether the toggle can open contents. With several objects
// selected, the first one decides about the toggle.
void COrdersList::SetSelection(ObjList* selection) {
    Fill(selection);
    m_shownHandle = 0;
    m_containerHandle = 0;
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection ? selection->First(node) : nullptr;
    ObjList* targets = GetOrdersTargets();
    if (m_count == 1 && first) {
        ObjList::TNode* t = nullptr;
        // Entries without any object found mean that the front handle is stale; it is dropped
        // before the new object is appended, so that it does not stay at the head of the chain.
        if (targets->GetCount() != 0 && !targets->First(t))
            targets->PopFront();
        if (!targets->ContainsHandle(first->GetHandle(), 0xFFFF))
            targets->AppendHandleUnique(first->GetHandle());
    }
    bool toggle = false;
    if (first) {
        ObjList* contents = ContentsOf(first);
        ObjList::TNode* c = nullptr;
        // The toggle needs at least one object inside and the right to look. m_containerHandle is
        // set under the same condition, so an enabled toggle has a container to open.
        toggle = contents && contents->First(c) && MayLookInside(*first);
        if (toggle)
            m_containerHandle = first->GetHandle();
    }
    m_buttons[1]->SetState(toggle ? BTN_NORMAL : BTN_DISABLED);
    m_buttons[1]->Invalidate(nullptr, TRUE);
    Invalidate(nullptr, TRUE);
}

// Shows the object under the mouse in place of the selection; null returns to the selection by
// filling the record again. m_count keeps the selection's count meanwhile, so Paint tests
// m_shownHandle as well before it draws the group view.
void COrdersList::ShowObject(CWVisualObject* object) {
    if (!object) {
        m_shownHandle = 0;
        Fill(GetSelectionList());
        Invalidate(nullptr, TRUE);
        return;
    }
    std::fill(std::begin(m_info), std::end(m_info), std::uint8_t{0});
    m_shownHandle = object->GetHandle();
    object->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(m_info));
    Invalidate(nullptr, TRUE);
}

void COrdersList::Paint(CDC* dc, const TRect*) {
    const TRect& r = m_rect;
    const bool bottomBar = GetHudLayout().style != kHudStyleLeft && GetHudLayout().style != kHudStyleRight;
    const int baseX = r.left + (bottomBar ? 7 : 6);
    const int baseY = r.top + (bottomBar ? 3 : 5);
    const bool contentsOpen = (OrdersPanelMode() & kPanelContentsShown) != 0;
    const TColorRGB textColour = GetHudTextColour();
    CObjectInfoReader info(m_info);
    // The group view gives way to single icons while contents are open or a content object is
    // hovered.
    const bool several = m_count > 1 && !contentsOpen && m_shownHandle == 0;
    auto drawFrame = [&](int which, int x, int y) {
        tagSpriteSheet* frame = m_frames[which];
        if (frame && frame->image)
            frame->image->Draw(dc, x - 3, y - 3, 54, 54, 0, 0);
    };
    if (several) {
        if (m_multiselect && m_multiselect->image)
            m_multiselect->image->Draw(dc, baseX + 14, baseY + 14, 20, 20, 0, 0);
        drawFrame(0, baseX, baseY);
        char text[64];
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(m_count),
                      GetString("selview", "units", 0));
        DrawText(dc, r.left + 3, r.top + 93, text, textColour);
    } else {
        // The chain of objects shown: the selected object, then each
        // container opened inside it; a shown content object alone.
        std::vector<CWVisualObject*> chain;
        // If the hovered object no longer exists, the lookup gives null and the chain of targets
        // is drawn instead.
        if (CWVisualObject* shown = m_shownHandle ? GetObjectByHandle(m_shownHandle) : nullptr) {
            chain.push_back(shown);
        } else {
            ObjList* targets = GetOrdersTargets();
            ObjList::TNode* node = nullptr;
            for (CWVisualObject* o = targets->First(node); o; o = targets->Next(node))
                chain.push_back(o);
        }
        // Each level is drawn 3 pixels further right and down over the one before, so a chain of
        // three sits at offsets 0, 3 and 6. The innermost object gets the first frame and the name
        // line; the outer ones get the second frame.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const int x = baseX + 3 * int(i);
            const int y = baseY + 3 * int(i);
            DrawIcon(dc, chain[i]->GetIcon(), x, y, chain[i]->GetKingdomColourIndex(), kIconSize, m_icons);
            drawFrame(i + 1 == chain.size() ? 0 : 1, x, y);
        }
        if (!chain.empty() && chain.back()->GetDisplayName())
            DrawText(dc, r.left + 3, r.top + 108, chain.back()->GetDisplayName(), textColour);
    }
    // A maximum of 0 means there is no health to show, and the test also protects the percentage
    // below from dividing by zero. A group with 150 of 200 shows "75%", a single object "150/200".
    if (info.GetMaxHealth() != 0) {
        char text[32];
        // Several objects: their health together, as a share of their most.
        if (several)
            std::snprintf(text, sizeof text, "%d%%",
                          int(std::int64_t(info.GetHealth()) * 100 / std::int64_t(info.GetMaxHealth())));
        else
            std::snprintf(text, sizeof text, "%d/%d", info.GetHealth(), info.GetMaxHealth());
        DrawText(dc, r.left + 3, r.top + 66, text, textColour);
        DrawBar(dc, r.left + 3, r.top + 81, r.top + 83, info.GetHealth(), info.GetMaxHealth(),
                MakeColorRGB(40, 200, 40));
    }
    if (info.GetSecondBarMax() != 0)
        DrawBar(dc, r.left + 3, r.top + 86, r.top + 88, info.GetSecondBar(), info.GetSecondBarMax(),
                MakeColorRGB(60, 90, 230));
    if (several)
        return;
    // Up to five stat rows, 22 pixels apart with 20-pixel icons. A row without text is skipped but
    // keeps its place, so the rows after it do not move up. Passing no sheet makes DrawIcon scale
    // the icon's own picture.
    for (int k = 0; k < kStatRows; ++k) {
        const char* text = info.GetValueText(k);
        if (!text || !*text)
            continue;
        DrawIcon(dc, info.GetValueIcon(k), r.left + 66, r.top + 3 + 22 * k, 0, 20, nullptr);
        DrawText(dc, r.left + 88, r.top + 6 + 22 * k, text, textColour);
    }
}

// Carries out a small button's command, from a click or from its hotkey. Paging is passed on to
// whichever view is open, as the same BN_RELEASED message that COrdersItems handles for its own
// buttons, with the command id in place of a button id.
void COrdersList::OnCommand(DWORD id) {
    COrdersButtons* panel = GetOrdersButtons();
    COrdersItems* items = GetOrdersItems();
    switch (id) {
    case kOrdersPrevPage:
    case kOrdersNextPage:
        if (items && (OrdersPanelMode() & kPanelContentsShown))
            PostMessage(items, BN_RELEASED, id, 0, 0);
        else if (panel)
            PostMessage(panel, BN_RELEASED, id, 0, 0);
        break;
    case kOrdersToggle:
        if (!IsToggleEnabled() || !panel || !items)
            break;
        // The orders panel's visibility tells which way to switch: visible means the contents are
        // to open, hidden means the orders grid returns.
        if (panel->HasStyle(WS_VISIBLE)) {
            CWVisualObject* container = GetContainer();
            if (!container)
                break;
            ObjList* targets = GetOrdersTargets();
            // The opened container joins the targets so that Paint draws it in the icon chain.
            if (!targets->ContainsHandle(container->GetHandle(), 0xFFFF))
                targets->AppendHandleUnique(container->GetHandle());
            // The buttons must be built before the window is shown: ShowItems enables paging from
            // the page count that SetContents computes, then shows page 0.
            items->SetContents(container);
            items->ShowItems();
        } else {
            panel->ShowGrid();
        }
        Invalidate(nullptr, TRUE);
        break;
    default:
        break;
    }
}

LRESULT COrdersList::OnMessage(tagWndMsg* msg) {
    const DWORD id = static_cast<DWORD>(msg->wParam);
    switch (msg->dwMessage) {
    case BN_CLICKED:
        OnCommand(id);
        return 0;
    case BN_ENTERED: {
        const char* key = id == kOrdersPrevPage ? "prevpage" : id == kOrdersNextPage ? "nextpage" : "toggle";
        const char* fallback = id == kOrdersPrevPage   ? "Предыдущ. стр."
                               : id == kOrdersNextPage ? "След. стр."
                                                       : "ПРИКАЗЫ/СОДЕРЖИМОЕ";
        // The string table comes first; the built-in text is used when the table has no text for
        // the key.
        const char* text = GetString("selview", key, 0);
        GetViewServices().SetHintText(text && *text ? text : fallback, -1);
        return 0;
    }
    case BN_LEFT:
        GetViewServices().SetHintText("", -1);
        return 0;
    case kPlacementStarted:
    case kPlacementEnded:
        // One case serves both messages: m_placing becomes true at the start and false at the end.
        m_placing = msg->dwMessage == kPlacementStarted;
        return 0;
    default:
        return CWindow::OnMessage(msg);
    }
}

void COrdersList::OnKey(DWORD code, WORD high, WORD) {
    // Acts on the release of a key, so holding it down does not repeat the command.
    if (code != WMSG_KEYUP)
        return;
    const tagHotkeyBinding* binding = FindHotkeyBinding(high, m_hotkeyGroup);
    if (!binding)
        return;
    const DWORD id = static_cast<DWORD>(binding->first);
    // A hotkey does not pass through the button, so its disabled state has to be checked here. For
    // the toggle, OnCommand makes that check itself.
    if ((id == kOrdersPrevPage || id == kOrdersNextPage) && !ArePageButtonsEnabled())
        return;
    OnCommand(id);
}

// ---- COrdersItems ----

COrdersItems::COrdersItems(CWindow* parent) : CWindow(parent, nullptr, WS_TRANSPARENT) {
    g_items = this;
    m_sheet = CreateSpriteSheet(nullptr, kObjectIconSheet, kIconSize, kIconSize, 1, 1, SHEET_NO_KEY, false);
    SetLayout();
}

COrdersItems::~COrdersItems() {
    // The frames draw from m_sheet, so they are deleted before the sheet is freed.
    Clear();
    FreeSpriteSheet(m_sheet, true);
    if (g_items == this)
        g_items = nullptr;
}

void COrdersItems::SetLayout() {
    const TRect rect = GetOrdersItemsRect(GetHudLayout().style, ScreenWidth(*this));
    SetRect(&rect, TRUE, TRUE);
}

void COrdersItems::Clear() {
    for (TItemButton& b : m_buttons)
        delete b.frame;
    m_buttons.clear();
    // m_extraPages counts the pages beyond the first, so 0 means a single page and no paging; a
    // page of -1 means that none is shown.
    m_extraPages = 0;
    m_page = -1;
}

// Replaces the buttons with one for each object in the container that is not dying, spread over
// pages. A null container or one that may not answer with a list leaves the window empty. The
// container's contents are not changed.
void COrdersItems::SetContents(CWVisualObject* container) {
    Clear();
    ObjList* contents = ContentsOf(container);
    TOrdersGrid grid = GetOrdersGrid(GetHudLayout().style, ScreenWidth(*this));
    // Cells are laid out from this window's own rectangle, which is offset from the orders grid's.
    grid.rect = m_rect;
    // At least one cell per page, so that a grid without cells cannot break the page count.
    const int perPage = std::max(1, grid.rows * grid.columns);
    int cell = 0;
    int page = 0;
    DWORD id = kFirstOrderButtonId;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = contents ? contents->First(node) : nullptr; o; o = contents->Next(node)) {
        if (o->GetFlags() & kObjDying)
            continue;
        // A page is opened when another object needs a cell, not when the last cell is filled.
        // With 12 cells per page, 12 objects leave m_extraPages at 0, and the 13th goes to page 1,
        // cell 0.
        if (cell == perPage) {
            ++m_extraPages;
            ++page;
            cell = 0;
        }
        const TRect rect = GetOrdersCellRect(grid, cell);
        const tagIconDef* icon = o->GetIcon();
        // Ids rise by one with each button and skipped objects use none, so id -
        // kFirstOrderButtonId is the index in m_buttons. ObjectOf depends on this.
        auto* frame = new COrdersFrame(this, &rect, m_sheet, o->kingdom,
                                       static_cast<std::uint16_t>(icon ? icon->index : 0), id++, "N",
                                       kOrderButtonStyle, o, nullptr, false);
        // ModifyStyle takes the styles to add first and those to remove second, so this hides the
        // frame; ShowPage later shows the frames of the current page.
        frame->ModifyStyle(0, WS_VISIBLE, FALSE);
        m_buttons.push_back(TItemButton{page, frame, o->GetHandle()});
        ++cell;
    }
    // While the window is hidden, the paging buttons still serve the orders grid, so they are left
    // alone; ShowItems sets them when the contents open.
    if (HasStyle(WS_VISIBLE)) {
        if (COrdersList* list = GetOrdersList())
            list->SetPageButtons(m_extraPages > 0);
        ShowPage(0);
    }
}

void COrdersItems::ShowItems() {
    OrdersPanelMode() |= kPanelContentsShown;
    if (COrdersButtons* panel = GetOrdersButtons())
        panel->ModifyStyle(0, WS_VISIBLE, TRUE);
    ModifyStyle(WS_VISIBLE, 0, TRUE);
    if (COrdersList* list = GetOrdersList())
        list->SetPageButtons(m_extraPages > 0);
    ShowPage(0);
}

void COrdersItems::ShowPage(int page) {
    // Keeps the page within 0 to m_extraPages, whatever the caller asks for.
    page = std::clamp(page, 0, static_cast<int>(m_extraPages));
    for (TItemButton& b : m_buttons)
        b.frame->ModifyStyle(b.page == page ? WS_VISIBLE : 0, b.page == page ? 0 : WS_VISIBLE, TRUE);
    m_page = static_cast<std::int16_t>(page);
    Invalidate(nullptr, FALSE);
}

// Resolves the stored handle anew, so a button whose object has disappeared since the page was
// built gives null, and its clicks do nothing.
CWVisualObject* COrdersItems::GetButtonObject(std::size_t index) const {
    return index < m_buttons.size() ? GetObjectByHandle(m_buttons[index].handle) : nullptr;
}

COrdersFrame* COrdersItems::GetButtonFrame(std::size_t index) const {
    return index < m_buttons.size() ? m_buttons[index].frame : nullptr;
}

CWVisualObject* COrdersItems::ObjectOf(DWORD id) const {
    // Ids below the first button's belong to no content object; in the unsigned subtraction they
    // would wrap round to a huge index.
    if (id < kFirstOrderButtonId)
        return nullptr;
    return GetButtonObject(id - kFirstOrderButtonId);
}

// Orders `object` out of the container at the head of the targets. Opened inner containers are
// dropped from the chain first; if no target is left, the first selected object serves as the
// container. The object leaves through the issued command, not here.
void COrdersItems::TakeOut(CWVisualObject* object) {
    CutTargetsToFirst();
    CWVisualObject* first = GetFirstSelected();
    ObjList::TNode* node = nullptr;
    CWVisualObject* container = GetOrdersTargets()->First(node);
    if (!container)
        container = first;
    if (container && object)
        IssueEmergeObject(container, object);
}

LRESULT COrdersItems::OnMessage(tagWndMsg* msg) {
    const DWORD id = static_cast<DWORD>(msg->wParam);
    switch (msg->dwMessage) {
    case BN_RELEASED: {
        if (id == kOrdersPrevPage) {
            // Paging wraps round: with m_extraPages = 2, going back from page 0 leads to page 2,
            // and going forward from page 2 leads to page 0.
            ShowPage(m_page <= 0 ? m_extraPages : m_page - 1);
            return 0;
        }
        if (id == kOrdersNextPage) {
            ShowPage(m_page >= m_extraPages ? 0 : m_page + 1);
            return 0;
        }
        CWVisualObject* object = ObjectOf(id);
        if (!object)
            return 0;
        // A left click uses an item and takes anything else, such as a unit, out of the container.
        CWItem* item = AsItem(object);
        if (!item) {
            TakeOut(object);
            return 0;
        }
        CWVisualObject* carrier = item->GetCarrier();
        if (!carrier)
            return 0;
        const std::uint32_t argument = kOrderArgumentHandle | item->GetHandle();
        // The ordinary use applies when Ctrl is up and the item is not marked useAtOnce. Otherwise
        // the instant order is issued, after the targets are cut back to the first.
        if (!IsKeyDown(VK_CONTROL) && !item->useAtOnce) {
            // The item's own use, which every machine starts from the order.
            IssueExecOrder(carrier, "item_use", argument, nullptr, 0);
            return 0;
        }
        CutTargetsToFirst();
        IssueExecOrder(carrier, "item_use_instant", argument, nullptr, 0);
        return 0;
    }
    case BN_RRELEASED: {
        CWVisualObject* object = ObjectOf(id);
        if (!object)
            return 0;
        CWItem* item = AsItem(object);
        // A right click has the carrier drop an item. With Ctrl held, or for an object that is not
        // an item, it takes the object out of the container instead.
        if (item && !IsKeyDown(VK_CONTROL)) {
            if (CWVisualObject* carrier = item->GetCarrier())
                IssueExecOrder(carrier, "item_drop", kOrderArgumentHandle | item->GetHandle(), nullptr, 0);
        } else {
            TakeOut(object);
        }
        return 0;
    }
    case BN_ENTERED: {
        CWVisualObject* object = ObjectOf(id);
        if (!object)
            return 0;
        if (COrdersList* list = GetOrdersList())
            list->ShowObject(object);
        GetViewServices().SetHintText(object->GetDisplayName() ? object->GetDisplayName() : "", -1);
        return 0;
    }
    case BN_LEFT:
        GetViewServices().SetHintText("", -1);
        // Undoes the hover display that BN_ENTERED started; null makes the list fill its record
        // from the selection again.
        if (COrdersList* list = GetOrdersList())
            list->ShowObject(nullptr);
        return 0;
    default:
        return CWindow::OnMessage(msg);
    }
}

COrdersList* GetOrdersList() {
    return g_list;
}

COrdersItems* GetOrdersItems() {
    return g_items;
}
