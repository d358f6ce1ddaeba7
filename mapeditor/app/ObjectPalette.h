// The object palette: a docking bar with four tabs, each a tree of entries
// built from the library's definition tables: terrains, cliffs, trees,
// ground patches, ground and water objects, ruins and resources on the
// first tab (rebuilt whenever a map is attached), buildings, units and
// items on the others. Choosing an entry sends its message to the active
// map view, which makes the matching tool current with the entry.
#pragma once

#include "mapeditor/app/DockingBar.h"
#include "mapeditor/app/ObjectPaletteEntry.h"

#include <array>
#include <memory>
#include <vector>

// A palette tree; its rebuilding flag is set while its items are made anew.
class CPaletteTreeCtrl : public mfc::CTreeCtrl {
public:
    DWORD rebuilding = 0;
};

using TPaletteEntries = std::vector<std::unique_ptr<CObjectPaletteEntry>>;

class CObjectPaletteBar : public CSizingControlBar {
public:
    static constexpr int kTabCount = 4;
    static constexpr UINT kTabControlId = 101;
    static constexpr UINT kFirstTreeId = 4101;

    CObjectPaletteBar();
    ~CObjectPaletteBar() override;

    void BuildTerrainTab();
    void BuildBuildingsTab();
    void BuildUnitsTab();
    void BuildItemsTab();

    // Ignored unless 0 <= index < the number of tabs. Unless the select tool
    // is current, the frame is asked to make it current.
    void SelectTab(int index);
    int GetCurSel() const;
    int GetTabCount() const;
    // The group code of a tab (1000, 3000, 2000, 4000 in tab order); 0 for
    // a tab that does not exist.
    int GetTabGroup(int index) const;
    CPaletteTreeCtrl* GetTree(int index) const;
    mfc::CTabCtrl& GetTabCtrl() { return m_tabs; }
    // The top-level entries of a tab.
    const TPaletteEntries& Entries(int index) const;

    // The window the entries' messages go to; the program's active map view
    // when none is set.
    void SetTarget(mfc::CWnd* target) { m_target = target; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCreate();
    void Layout();
    void ShowSelectedTree();
    void PostSelectTool();
    bool AnyRebuilding() const;
    void OnTreeSelChanged(UINT id);
    void OnTreeClick(UINT id);
    void Send(const CObjectPaletteEntry* entry);
    // Clears a tab's tree and list for a rebuild.
    void BeginBuild(int index);
    void EndBuild(int index);
    // Appends an entry under `parent` (null: top level of `index`'s list).
    CObjectPaletteEntry* Add(int index, CObjectPaletteEntry* parent,
                             std::unique_ptr<CObjectPaletteEntry> entry);
    void FillTree(int index);

    // The tabs' pictures, one per tab in tab order.
    mfc::CImageList m_images;
    mfc::CTabCtrl m_tabs;
    std::array<std::unique_ptr<CPaletteTreeCtrl>, kTabCount> m_trees;
    // Lists in tab order: first tab, buildings, units, items.
    std::array<TPaletteEntries, kTabCount> m_lists;
    int m_madeTabs = 0;
    mfc::CWnd* m_target = nullptr;
};
