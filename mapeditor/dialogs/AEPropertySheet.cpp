#include "mapeditor/dialogs/AEPropertySheet.h"

#include "mapeditor/model/AEObj.h"

CAEPropertySheet::CAEPropertySheet(mfc::CWnd* parent)
    : mfc::CPropertySheet(57344, parent, 0), m_parentWnd(parent) {
    area2Page.SetAreaIndex(2);
    m_table = {
        {IDD_AE_OBJECTS, &objPage}, {IDD_AE_HOLDER, &holderPage}, {IDD_AE_AREA, &areaPage},
        {IDD_AE_AREA2, &area2Page}, {IDD_AE_SPAWN, &spawnPage},
    };
    SetAEPageRemoval(false);
    AddPageById(kNoPropertiesPage);
}

CAEPropertySheet::~CAEPropertySheet() {
    DestroyWindow();
}

CAEPropertyPage* CAEPropertySheet::PageById(UINT pageId) {
    for (const TEntry& entry : m_table)
        if (entry.id == pageId)
            return entry.page;
    return nullptr;
}

std::vector<UINT> CAEPropertySheet::PageIds() const {
    std::vector<UINT> ids;
    for (int i = 0; i < GetPageCount(); ++i)
        for (const TEntry& entry : m_table)
            if (entry.page == GetPage(i))
                ids.push_back(entry.id);
    return ids;
}

std::vector<CAEPropertyPage*> CAEPropertySheet::MemberPages() {
    std::vector<CAEPropertyPage*> pages;
    for (const TEntry& entry : m_table)
        pages.push_back(entry.page);
    return pages;
}

void CAEPropertySheet::AddPageById(UINT pageId) {
    if (CAEPropertyPage* page = PageById(pageId))
        AddPage(page);
}

void CAEPropertySheet::RemovePageQuietly(int index) {
    SetAEPageRemoval(true);
    RemovePage(index);
    SetAEPageRemoval(false);
}

void CAEPropertySheet::RemoveAllPages() {
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePageQuietly(i);
}
