/*
 * Builds a tabbed palette of trees and tells the map view which entry was chosen. Each tab has a
 * list that owns its entries and a tree whose items hold plain pointers to them, so both are
 * emptied and refilled together between BeginBuild and EndBuild. Choosing an item, or clicking the
 * chosen one again, leads to Send, which sends the entry's own message to the view with the
 * entry's address. Creating the bar fills tabs 1 to 3, while tab 0 is filled by a separate call to
 * BuildTerrainTab.
 */
#include "mapeditor/app/ObjectPalette.h"

#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// String ids of the palette's texts.
constexpr UINT IDS_PALETTE_EUROPEAN = 10032;
constexpr UINT IDS_PALETTE_ARABIAN = 10033;
constexpr UINT IDS_PALETTE_ASIAN = 10034;
constexpr UINT IDS_PALETTE_BUILDINGS = 10052;
constexpr UINT IDS_PALETTE_UNITS = 10053;
constexpr UINT IDS_PALETTE_ITEMS_KIND2 = 10055;
constexpr UINT IDS_PALETTE_ITEMS_KIND1 = 10056;
constexpr UINT IDS_PALETTE_TERRAIN = 10063;
constexpr UINT IDS_PALETTE_ITEMS = 10064;
constexpr UINT IDS_PALETTE_CLIFFS = 10065;
constexpr UINT IDS_PALETTE_NEUTRAL = 10087;
constexpr UINT IDS_PALETTE_ANIMALS = 10088;
constexpr UINT IDS_PALETTE_VARIANT = 10172;

// Object classes of the first tab.
constexpr WORD CLASS_GOLD = 76;
constexpr WORD CLASS_STONE = 78;
constexpr WORD CLASS_RUIN = 83;
constexpr WORD CLASS_GROUND_OBJECT = 107;
constexpr WORD CLASS_GROUND_PATCH = 108;

// Palette flag bits of a draw definition.
constexpr BYTE PALETTE_PATCH = 1;
// The bits are tested separately, so a definition with the value 3 can be listed both as a patch
// and as an object.
constexpr BYTE PALETTE_OBJECT = 2;
constexpr BYTE PALETTE_RUIN = 4;

struct TClassGroup {
    UINT heading;
    // Stored with the group because the display order differs from the race numbers: the Asian
    // group, race 3, stands before the Arabian one, race 2. It also becomes the parameter of the
    // group's entries.
    int race;
    std::vector<WORD> classes;
};

// Groups and classes appear in the order written here. A class the data lacks is passed over by
// BuildGroups, so the table may name more than is shown.
const std::vector<TClassGroup>& BuildingGroups() {
    static const std::vector<TClassGroup> groups = {
        {IDS_PALETTE_EUROPEAN, 1, {66, 46, 51, 47, 54, 58, 59, 49, 48, 53, 45, 50, 52, 44, 55, 60, 65, 56}},
        {IDS_PALETTE_ASIAN, 3, {66, 46, 51, 47, 54, 58, 59, 49, 48, 53, 45, 50, 52, 44, 70, 60, 65, 56}},
        {IDS_PALETTE_ARABIAN,
         2,
         {66, 46, 51, 47, 54, 58, 59, 49, 48, 53, 45, 50, 52, 44, 71, 60, 65, 56, 69}},
        {IDS_PALETTE_NEUTRAL, 0, {63, 62, 61, 67, 68, 64, 40, 41, 39, 42, 43, 133, 72, 73}},
    };
    return groups;
}

// The last two groups share race 0, so a race alone does not tell which heading an entry came
// from.
const std::vector<TClassGroup>& UnitGroups() {
    static const std::vector<TClassGroup> groups = {
        {IDS_PALETTE_EUROPEAN, 1, {1, 3, 4, 5, 7, 6, 8, 11, 18, 14, 17, 2}},
        {IDS_PALETTE_ASIAN, 3, {1, 3, 4, 5, 10, 34, 37, 13, 18, 12, 17}},
        {IDS_PALETTE_ARABIAN, 2, {1, 3, 4, 7, 5, 35, 10, 33, 18, 14, 17, 2, 29}},
        {IDS_PALETTE_NEUTRAL, 0, {23, 24, 25, 136, 22, 19, 20, 21, 38}},
        {IDS_PALETTE_ANIMALS, 0, {115, 110, 26, 112, 119, 15, 32, 16, 28, 27, 30, 31, 36}},
    };
    return groups;
}

// A fixed-size text field of the tables, up to its first zero.
std::string FieldText(const char* text, size_t size) {
    // The length is bounded by the field's size, so a field filled to its last byte without a zero
    // is read no further.
    return std::string(text, strnlen(text, size));
}

std::string ClassDisplayName(const TObjectDef* def) {
    return def != nullptr ? FieldText(def->displayName, sizeof def->displayName) : std::string();
}

// An empty result stands for a missing definition as well as for one without a category; the
// terrain tab leaves such definitions out.
std::string Category(const tagDrawDef* def) {
    return def != nullptr && def->detailedName != nullptr ? std::string(def->detailedName) : std::string();
}

// For "Oak" and 2 the result is "Oak (", the editor's word for a variant, and " 2)".
std::string VariantText(const std::string& base, int number) {
    return base + " (" + EditorString(IDS_PALETTE_VARIANT) + " " + std::to_string(number) + ")";
}

// Message 0 makes a plain heading that Send ignores, while a heading with a message can be chosen
// itself and is marked with selectable 1. For terrain and trees classId carries a tool id instead
// of an object class. The draw definition and the variant fields are left for the caller to set.
std::unique_ptr<CObjectPaletteEntry> MakeEntry(std::string text, DWORD message, DWORD classId,
                                               std::int32_t parameter = -1, DWORD selectable = 0) {
    auto entry = std::make_unique<CObjectPaletteEntry>();
    entry->text = std::move(text);
    entry->message = message;
    entry->classId = classId;
    entry->parameter = parameter;
    entry->selectableHeading = selectable;
    return entry;
}

std::string DeleteText() {
    const char* text = QuorGetString("quoredit", "delete", 0);
    return text != nullptr ? std::string(text) : std::string();
}

// The draw definitions of the table in index order.
template <typename Visit> void ForEachDrawDef(Visit visit) {
    // Without a loaded table there is nothing to visit; empty slots in it are skipped below.
    if (g_pDrawDef == nullptr)
        return;
    for (WORD i = 0; i < g_wDrawDefCount; ++i) {
        if (tagDrawDef* def = g_pDrawDef[i])
            visit(def);
    }
}

} // namespace

CObjectPaletteBar::CObjectPaletteBar() {
    OnMessageEntry(mfc::WM_CREATE, [this](WPARAM, LPARAM) { return OnCreate(); });
    OnNotifyEntry(mfc::TCN_SELCHANGE, kTabControlId, [this] {
        ShowSelectedTree();
        PostSelectTool();
    });
    // The trees have consecutive ids, one per tab, so one range covers them and the handler gets
    // the id of the sender.
    OnNotifyRangeEntry(mfc::TVN_SELCHANGED, kFirstTreeId, kFirstTreeId + kTabCount - 1,
                       [this](UINT id) { OnTreeSelChanged(id); });
    OnNotifyRangeEntry(mfc::NM_CLICK, kFirstTreeId, kFirstTreeId + kTabCount - 1,
                       [this](UINT id) { OnTreeClick(id); });
}

CObjectPaletteBar::~CObjectPaletteBar() = default;

LRESULT CObjectPaletteBar::OnCreate() {
    const mfc::RECT none{0, 0, 0, 0};
    // Returning -1 from the create message makes the creation of the whole bar fail. The rectangle
    // is empty because Layout sets the real one.
    if (!m_tabs.Create(0x50008202, none, this, kTabControlId))
        return -1;
    // Without the images the tabs still work, showing text alone.
    if (m_images.Create(IDB_PALETTE_TABS, 16, 1, mfc::RGB(192, 192, 192)))
        m_tabs.SetImageList(&m_images);
    struct TTab {
        UINT text;
        int group;
    };
    static const TTab kTabs[kTabCount] = {{IDS_PALETTE_TERRAIN, TOOLGROUP_TERRAIN},
                                          {IDS_PALETTE_BUILDINGS, TOOLGROUP_BUILDINGS},
                                          {IDS_PALETTE_UNITS, TOOLGROUP_UNITS},
                                          {IDS_PALETTE_ITEMS, TOOLGROUP_ITEMS}};
    for (int i = 0; i < kTabCount; ++i) {
        auto tree = std::make_unique<CPaletteTreeCtrl>();
        // A tree that cannot be made leaves the remaining tabs out.
        if (!tree->Create(0x40800035, none, this, kFirstTreeId + static_cast<UINT>(i)))
            break;
        m_trees[static_cast<size_t>(i)] = std::move(tree);
        // The tab's index doubles as its image index, and the tool group goes into the item data,
        // where GetTabGroup finds it.
        m_tabs.InsertItem(i, EditorString(kTabs[i].text).c_str(), i, kTabs[i].group);
        m_madeTabs = i + 1;
    }
    // The tabs are filled only when all four trees exist. With fewer the bar is still created, but
    // its trees stay empty.
    if (m_madeTabs == kTabCount) {
        BuildBuildingsTab();
        BuildUnitsTab();
        BuildItemsTab();
        m_tabs.SetCurSel(0);
        ShowSelectedTree();
    }
    return 0;
}

LRESULT CObjectPaletteBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == mfc::WM_SIZE) {
        // The base class handles the new size first, so Layout works with the client area that
        // results.
        const LRESULT result = CSizingControlBar::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    if (message == mfc::WM_DESTROY) {
        // The trees' windows go before the bar's own, while their objects stay in m_trees; Layout
        // therefore checks for a window as well as for an object.
        for (auto& tree : m_trees) {
            if (tree != nullptr)
                tree->DestroyWindow();
        }
    }
    return CSizingControlBar::WindowProc(message, wParam, lParam);
}

void CObjectPaletteBar::Layout() {
    if (m_tabs.GetSafeHwnd() == nullptr)
        return;
    mfc::CRect client;
    GetClientRect(&client);
    // A client area of 200 by 300 gives 4, 8, 196, 290. In a very small one the right or lower
    // edge would pass the opposite edge, so it is held there and the size becomes 0.
    mfc::CRect area(client.left + 4, client.top + 8, client.right - 4, client.bottom - 10);
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    m_tabs.MoveWindow(area);
    mfc::CRect display = area;
    // Turns the tab control's outer rectangle into the area below its tabs. The trees are children
    // of the bar, not of the tab control, so the result fits them without conversion.
    m_tabs.AdjustRect(FALSE, &display);
    for (auto& tree : m_trees) {
        if (tree != nullptr && tree->GetSafeHwnd() != nullptr)
            tree->MoveWindow(display);
    }
}

int CObjectPaletteBar::GetTabCount() const {
    return m_madeTabs;
}

int CObjectPaletteBar::GetCurSel() const {
    return m_tabs.GetCurSel();
}

int CObjectPaletteBar::GetTabGroup(int index) const {
    // Tested against the tabs made, since a tab that could not be made has no item data; 0 is the
    // answer for those.
    if (index < 0 || index >= m_madeTabs)
        return 0;
    return static_cast<int>(m_tabs.GetItemData(index));
}

CPaletteTreeCtrl* CObjectPaletteBar::GetTree(int index) const {
    if (index < 0 || index >= kTabCount)
        return nullptr;
    return m_trees[static_cast<size_t>(index)].get();
}

const TPaletteEntries& CObjectPaletteBar::Entries(int index) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const TPaletteEntries none;
    if (index < 0 || index >= kTabCount)
        return none;
    return m_lists[static_cast<size_t>(index)];
}

void CObjectPaletteBar::ShowSelectedTree() {
    const int selected = m_tabs.GetCurSel();
    for (int i = 0; i < kTabCount; ++i) {
        // The trees lie on top of each other in the same rectangle, so the others must be hidden.
        // With no tab selected, none is shown.
        if (CPaletteTreeCtrl* tree = GetTree(i))
            tree->ShowWindow(i == selected ? mfc::SW_SHOW : mfc::SW_HIDE);
    }
    Layout();
}

void CObjectPaletteBar::PostSelectTool() {
    // Nothing is posted when the select tool is current already. Otherwise the command is posted,
    // so it runs after the current notification is finished.
    if (EditState().currentToolId == TOOL_SELECT)
        return;
    if (mfc::CFrameWnd* frame = GetDockingFrame())
        frame->PostMessage(mfc::WM_COMMAND, ID_TOOL_SELECT, 0);
}

void CObjectPaletteBar::SelectTab(int index) {
    if (index < 0 || index >= m_madeTabs)
        return;
    // Selecting a tab from code sends no change notification, so the handler's two steps are
    // repeated here.
    m_tabs.SetCurSel(index);
    ShowSelectedTree();
    PostSelectTool();
}

// One tree being rebuilt silences the notifications of all four, so no handler follows item data
// while entries are being replaced.
bool CObjectPaletteBar::AnyRebuilding() const {
    for (const auto& tree : m_trees) {
        if (tree != nullptr && tree->rebuilding != 0)
            return true;
    }
    return false;
}

void CObjectPaletteBar::Send(const CObjectPaletteEntry* entry) {
    if (entry == nullptr || entry->message == 0)
        return;
    // A target set for the bar comes first, then the active view of the docking frame, then the
    // active map view. With none of them the choice is dropped.
    mfc::CWnd* target = m_target;
    if (target == nullptr) {
        mfc::CFrameWnd* frame = GetDockingFrame();
        target = frame != nullptr && frame->GetActiveView() != nullptr ? frame->GetActiveView()
                                                                       : CQuorEditView::GetActiveView();
    }
    if (target != nullptr)
        target->SendMessage(entry->message, 0, reinterpret_cast<LPARAM>(entry));
}

void CObjectPaletteBar::OnTreeSelChanged(UINT id) {
    if (AnyRebuilding())
        return;
    CPaletteTreeCtrl* tree = GetTree(m_tabs.GetCurSel());
    // Only the tree of the selected tab may send; a change reported by a hidden tree is ignored.
    if (tree == nullptr || static_cast<UINT>(tree->GetDlgCtrlID()) != id)
        return;
    const mfc::HTREEITEM item = tree->GetSelectedItem();
    if (item == nullptr)
        return;
    Send(reinterpret_cast<const CObjectPaletteEntry*>(tree->GetItemData(item)));
}

void CObjectPaletteBar::OnTreeClick(UINT id) {
    if (AnyRebuilding())
        return;
    CPaletteTreeCtrl* tree = GetTree(m_tabs.GetCurSel());
    if (tree == nullptr || static_cast<UINT>(tree->GetDlgCtrlID()) != id)
        return;
    // A press on the entry that is already chosen chooses it again; a press
    // on another one chooses it through the selection change.
    const mfc::HTREEITEM item = tree->HitTest(tree->GetLastPressPoint());
    // Without the comparison a click on another item would send twice, once from here and once
    // from the selection change.
    if (item != nullptr && item == tree->GetSelectedItem())
        Send(reinterpret_cast<const CObjectPaletteEntry*>(tree->GetItemData(item)));
}

// ---- Building the tabs ----

void CObjectPaletteBar::BeginBuild(int index) {
    if (CPaletteTreeCtrl* tree = GetTree(index)) {
        // The flag goes up before the items are deleted, because deleting the selected item can
        // itself report a selection change.
        tree->rebuilding = 1;
        tree->DeleteAllItems();
    }
    // The entries are freed after the tree items, so no item is left pointing at a freed entry.
    m_lists[static_cast<size_t>(index)].clear();
}

void CObjectPaletteBar::EndBuild(int index) {
    // The flag is still up while the tree fills, and comes down once each item has its entry.
    FillTree(index);
    if (CPaletteTreeCtrl* tree = GetTree(index))
        tree->rebuilding = 0;
}

CObjectPaletteEntry* CObjectPaletteBar::Add(int index, CObjectPaletteEntry* parent,
                                            std::unique_ptr<CObjectPaletteEntry> entry) {
    // The plain pointer stays good as more entries are added: when a list grows it moves the
    // owning pointers, not the entries. The index matters only for an entry without a parent.
    CObjectPaletteEntry* added = entry.get();
    if (parent != nullptr)
        parent->children.push_back(std::move(entry));
    else
        m_lists[static_cast<size_t>(index)].push_back(std::move(entry));
    return added;
}

void CObjectPaletteBar::FillTree(int index) {
    CPaletteTreeCtrl* tree = GetTree(index);
    if (tree == nullptr)
        return;
    // Kept in a std::function because the lambda calls itself. A parent is inserted before its
    // children, which need its item handle.
    std::function<void(const CObjectPaletteEntry&, mfc::HTREEITEM)> insert =
        [&](const CObjectPaletteEntry& entry, mfc::HTREEITEM parent) {
            const mfc::HTREEITEM item = tree->InsertItem(entry.text.c_str(), parent);
            tree->SetItemData(item, reinterpret_cast<mfc::DWORD_PTR>(&entry));
            for (const auto& child : entry.children)
                insert(*child, item);
        };
    for (const auto& entry : m_lists[static_cast<size_t>(index)])
        insert(*entry, nullptr);
}

void CObjectPaletteBar::BuildTerrainTab() {
    constexpr int tab = 0;
    BeginBuild(tab);

    // Terrains, then the cliffs.
    CObjectPaletteEntry* terrains = Add(tab, nullptr, MakeEntry(EditorString(IDS_PALETTE_TERRAIN), 0, 0));
    // The parameter is the terrain's index. The cliff entry after the loop uses the same message
    // but another tool id, and keeps the parameter -1.
    for (int i = 0; i < QuorGetTerrainCnt(); ++i) {
        const char* name = QuorGetTerrainName(i);
        Add(tab, terrains, MakeEntry(name != nullptr ? name : "", WM_PALETTE_TERRAIN, TOOL_TERRAIN, i));
    }
    Add(tab, terrains, MakeEntry(EditorString(IDS_PALETTE_CLIFFS), WM_PALETTE_TERRAIN, TOOL_CLIFF));

    // Trees: kinds with variants become sub-headings of their variants.
    const int treeCount = QuorGetTreeCount();
    // Tree headings pack a count into the upper 16 bits of the parameter and a tree id into the
    // lower 16. This one holds the count of all trees and id 0, so 12 trees give 786432.
    CObjectPaletteEntry* trees =
        Add(tab, nullptr, MakeEntry("Trees", WM_PALETTE_TREES, TOOL_TREES, treeCount << 16, 1));
    for (int i = 0; i < treeCount; ++i) {
        const char* name = nullptr;
        int shown = 0;
        int variant = 0;
        int id = 0;
        int count = 0;
        // Rows with shown 0 get no entry here. The loop does not jump over the variants of a kind,
        // so a variant's row with another value would be listed at this level too.
        if (QuorGetTreeInfo(i, name, shown, variant, id, count) == 0 || shown == 0)
            continue;
        const std::string text = name != nullptr ? name : "";
        if (count < 2) {
            Add(tab, trees, MakeEntry(text, WM_PALETTE_TREES, TOOL_TREES, id & 0xFFFF));
            continue;
        }
        // For id 5 with 3 variants the parameter is 3 * 65536 + 5 = 196613, which sets the kind
        // apart from its single variants, whose upper half is 0.
        CObjectPaletteEntry* kind =
            Add(tab, trees, MakeEntry(text, WM_PALETTE_TREES, TOOL_TREES, (count << 16) | (id & 0xFFFF), 1));
        // The variants stand in consecutive rows starting with the kind's own, and are numbered
        // from 1 in the text. A row that cannot be read ends them.
        for (int v = 0; v < count; ++v) {
            const char* variantName = nullptr;
            int variantShown = 0;
            int variantOf = 0;
            int variantId = 0;
            int variantCount = 0;
            if (QuorGetTreeInfo(i + v, variantName, variantShown, variantOf, variantId, variantCount) == 0)
                break;
            Add(tab, kind,
                MakeEntry(VariantText(variantName != nullptr ? variantName : "", v + 1), WM_PALETTE_TREES,
                          TOOL_TREES, variantId & 0xFFFF));
        }
    }
    // Deleting trees uses the trees' own message with parameter 0, whereas the patches have
    // WM_PALETTE_ERASE for it.
    Add(tab, trees, MakeEntry(DeleteText(), WM_PALETTE_TREES, TOOL_TREES, 0));

    // Ground patches, ground objects and water objects: one sub-heading per
    // category, the definitions of that category below it.
    const auto categories = [&](CObjectPaletteEntry* heading, DWORD classId, auto takes) {
        ForEachDrawDef([&](tagDrawDef* def) {
            const std::string category = Category(def);
            if (!takes(def) || category.empty())
                return;
            // The headings made so far are searched, so a category gets one heading, in the order
            // of its first definition.
            for (const auto& child : heading->children) {
                if (child->text == category)
                    return;
            }
            Add(tab, heading, MakeEntry(category, WM_PALETTE_SCENERY, classId, -1, 1));
        });
    };
    const auto members = [&](CObjectPaletteEntry* heading, DWORD classId, BYTE flag) {
        ForEachDrawDef([&](tagDrawDef* def) {
            const std::string category = Category(def);
            if ((def->groundKind & flag) == 0 || category.empty())
                return;
            for (const auto& child : heading->children) {
                // A match must be a category heading: it has the scenery message and no draw
                // definition of its own.
                if (child->text != category || child->message != WM_PALETTE_SCENERY ||
                    child->drawDef != nullptr)
                    continue;
                std::string text = FieldText(def->displayName, sizeof def->displayName);
                // The number is how many entries the category has already, named ones included, so
                // the first without a name gets 0.
                if (text.empty())
                    text = VariantText(category, static_cast<int>(child->children.size()));
                auto entry = MakeEntry(text, WM_PALETTE_SCENERY, classId);
                entry->drawDef = def;
                // This extends the category's own children, not the list being looped over, so the
                // loop stays valid.
                Add(tab, child.get(), std::move(entry));
            }
        });
    };
    CObjectPaletteEntry* patches = Add(
        tab, nullptr, MakeEntry(ClassDisplayName(FindObjectDef(CLASS_GROUND_PATCH)), 0, CLASS_GROUND_PATCH));
    categories(patches, CLASS_GROUND_PATCH,
               [](const tagDrawDef* def) { return (def->groundKind & PALETTE_PATCH) != 0; });
    // Runs after the headings are made, because a definition whose category has no heading under
    // this parent is not added.
    members(patches, CLASS_GROUND_PATCH, PALETTE_PATCH);
    Add(tab, patches, MakeEntry(DeleteText(), WM_PALETTE_ERASE, CLASS_GROUND_PATCH));

    const int waterCount = QuorGetWaterTerrainCnt();
    // Takes one bit per water terrain from the lowest up: 3 terrains give 7, 8 or more give 255.
    // With none the mask is 0, and no object counts as a water object.
    const DWORD waterMask = waterCount >= 8 ? 0xFFu : ((1u << std::max(waterCount, 0)) - 1u);
    const auto isWater = [waterMask](const tagDrawDef* def) { return (def->terrainMask & waterMask) != 0; };
    CObjectPaletteEntry* objects =
        Add(tab, nullptr,
            MakeEntry(ClassDisplayName(FindObjectDef(CLASS_GROUND_OBJECT)), 0, CLASS_GROUND_OBJECT));
    categories(objects, CLASS_GROUND_OBJECT, [&](const tagDrawDef* def) {
        return (def->groundKind & PALETTE_OBJECT) != 0 && !isWater(def);
    });
    members(objects, CLASS_GROUND_OBJECT, PALETTE_OBJECT);
    CObjectPaletteEntry* water = Add(tab, nullptr, MakeEntry("Water Objects", 0, CLASS_GROUND_OBJECT));
    categories(water, CLASS_GROUND_OBJECT, [&](const tagDrawDef* def) {
        return (def->groundKind & PALETTE_OBJECT) != 0 && isWater(def);
    });
    members(water, CLASS_GROUND_OBJECT, PALETTE_OBJECT);

    // Ruins.
    CObjectPaletteEntry* ruins =
        Add(tab, nullptr,
            MakeEntry(ClassDisplayName(FindObjectDef(CLASS_RUIN)), WM_PALETTE_RUIN, CLASS_RUIN, -1, 1));
    // Ruins form a flat list: a definition needs a category to be taken, but the category makes no
    // heading.
    ForEachDrawDef([&](tagDrawDef* def) {
        if ((def->groundKind & PALETTE_RUIN) == 0 || Category(def).empty())
            return;
        auto entry =
            MakeEntry(FieldText(def->displayName, sizeof def->displayName), WM_PALETTE_RUIN, CLASS_RUIN);
        entry->drawDef = def;
        Add(tab, ruins, std::move(entry));
    });

    // Resources with their image variants; a class missing from the data
    // has no entry.
    CObjectPaletteEntry* resources = Add(tab, nullptr, MakeEntry("Resources", 0, 0));
    for (const WORD classId : {CLASS_GOLD, CLASS_STONE}) {
        const TObjectDef* def = FindObjectDef(classId);
        if (def == nullptr)
            continue;
        const std::string name = ClassDisplayName(def);
        auto heading = MakeEntry(name, WM_PALETTE_RESOURCE, classId, -1, 1);
        // The heading takes the first draw definition, and its row count decides how many variants
        // follow. Without a definition the heading stands alone.
        heading->drawDef = GetDrawDef(def, 0);
        CObjectPaletteEntry* added = Add(tab, resources, std::move(heading));
        const int variants = added->drawDef != nullptr ? added->drawDef->rows : 0;
        for (int j = 0; j < variants; ++j) {
            // The parameter counts from 0 and the text from 1, so parameter 0 is shown as variant
            // 1. The heading keeps -1, which is no variant.
            auto entry = MakeEntry(VariantText(name, j + 1), WM_PALETTE_RESOURCE, classId, j);
            entry->drawDef = added->drawDef;
            Add(tab, added, std::move(entry));
        }
    }
    EndBuild(tab);
}

namespace {

// Fills a tab of race groups: one heading per group, an entry per class the
// data has, named by its race when the race names it.
void BuildGroups(const std::vector<TClassGroup>& groups, DWORD message,
                 const std::function<CObjectPaletteEntry*(CObjectPaletteEntry*,
                                                          std::unique_ptr<CObjectPaletteEntry>)>& add) {
    for (const TClassGroup& group : groups) {
        // The heading is added before its classes are looked up, so it appears even when the data
        // has none of them.
        CObjectPaletteEntry* heading = add(nullptr, MakeEntry(EditorString(group.heading), 0, 0));
        for (const WORD classId : group.classes) {
            const TObjectDef* def = FindObjectDef(classId);
            if (def == nullptr)
                continue;
            // The same class can have a different name in each race; an empty race name falls back
            // to the name of the class.
            const tagRaceDef* race = GetRaceDef(def, group.race);
            std::string text = race != nullptr ? FieldText(race->displayName, sizeof race->displayName) : "";
            if (text.empty())
                text = ClassDisplayName(def);
            add(heading, MakeEntry(text, message, classId, group.race));
        }
    }
}

} // namespace

void CObjectPaletteBar::BuildBuildingsTab() {
    constexpr int tab = 1;
    BeginBuild(tab);
    // BuildGroups cannot reach the bar's Add, so it gets a function that adds to this tab and
    // returns the entry, which it needs as the parent of the next ones.
    BuildGroups(BuildingGroups(), WM_PALETTE_BUILDING,
                [this](CObjectPaletteEntry* parent, std::unique_ptr<CObjectPaletteEntry> entry) {
                    return Add(tab, parent, std::move(entry));
                });
    EndBuild(tab);
}

void CObjectPaletteBar::BuildUnitsTab() {
    constexpr int tab = 2;
    BeginBuild(tab);
    BuildGroups(UnitGroups(), WM_PALETTE_UNIT,
                [this](CObjectPaletteEntry* parent, std::unique_ptr<CObjectPaletteEntry> entry) {
                    return Add(tab, parent, std::move(entry));
                });
    EndBuild(tab);
}

void CObjectPaletteBar::BuildItemsTab() {
    constexpr int tab = 3;
    BeginBuild(tab);
    // Class 81 has two headings, so class and kind together pick the images, and those two rows
    // need texts of their own.
    struct THeading {
        WORD classId;
        int kind;
        UINT text; // 0: the class's display name
    };
    static const THeading kHeadings[] = {
        {80, 0, 0},
        {81, 1, IDS_PALETTE_ITEMS_KIND1},
        {81, 2, IDS_PALETTE_ITEMS_KIND2},
        {103, 0, 0},
        {104, 0, 0},
        {106, 0, 0},
    };
    for (const THeading& h : kHeadings) {
        const TObjectDef* def = FindObjectDef(h.classId);
        if (def == nullptr)
            continue;
        // A negative count is taken as no images; the heading is then added without children.
        const int count = std::max(GetItemImageCount(h.classId, h.kind), 0);
        const char* const* images = GetItemImageTable(h.classId, h.kind);
        auto heading = MakeEntry(h.text != 0 ? EditorString(h.text) : ClassDisplayName(def), WM_PALETTE_ITEM,
                                 h.classId, -1, 1);
        heading->variantKind = static_cast<DWORD>(h.kind);
        // The heading counts the images of its kind, while an entry has the count 1 and its own
        // index. With 4 images the heading holds 4 and the entries hold indexes 0 to 3.
        heading->variantCount = static_cast<DWORD>(count);
        CObjectPaletteEntry* added = Add(tab, nullptr, std::move(heading));
        for (int j = 0; j < count; ++j) {
            const char* image = images != nullptr ? images[j] : nullptr;
            // An image the data lacks is named by its image name.
            std::string text = Category(image != nullptr ? FindDrawDef(image) : nullptr);
            if (text.empty())
                text = image != nullptr ? image : "";
            auto entry = MakeEntry(text, WM_PALETTE_ITEM, h.classId);
            entry->variantKind = static_cast<DWORD>(h.kind);
            entry->variantIndex = static_cast<DWORD>(j);
            entry->variantCount = 1;
            Add(tab, added, std::move(entry));
        }
    }
    EndBuild(tab);
}
