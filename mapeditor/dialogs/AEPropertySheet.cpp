/*
 * Holds the property pages as members and shows a changing choice of them as tabs. A table pairs
 * page ids with those members, so adding or removing a tab neither creates nor deletes a page
 * object. Callers name pages by id, while removal works on tab positions under the process-wide
 * removal flag.
 */
#include "mapeditor/dialogs/AEPropertySheet.h"

#include "mapeditor/model/AEObj.h"

CAEPropertySheet::CAEPropertySheet(mfc::CWnd* parent)
    : mfc::CPropertySheet(57344, parent, 0), m_parentWnd(parent) {
    // Both area pages share one class; the index makes this one edit the node's second area.
    area2Page.SetAreaIndex(2);
    m_table = {
        {kNoPropertiesPage, &noPropPage},
        {IDD_AE_OBJECTS, &objPage},
        {IDD_AE_HOLDER, &holderPage},
        {IDD_AE_AREA, &areaPage},
        {IDD_AE_AREA2, &area2Page},
        {IDD_AE_EXPRESSION, &expressionPage},
        {IDD_AE_PLAYERS, &playersPage},
        {IDD_AE_TEXT, &textPage},
        {IDD_AE_IMAGE, &imagePage},
        {IDD_AE_SOUND, &soundPage},
        {IDD_AE_MIDI, &midiPage},
        {IDD_AE_REMOVE_QUEST, &removeQuestPage},
        {IDD_AE_DIPLOMACY_KINGDOMS, &diplomacyKingdomsPage},
        {IDD_AE_DIPLOMACY_RELATION, &diplomacyRelationPage},
        {IDD_AE_KINGDOM, &kingdomPage},
        {IDD_AE_SET_TIMER, &setTimerPage},
        {IDD_AE_STOP_TIMER, &stopTimerPage},
        {IDD_AE_MAP_NAME, &mapNamePage},
        {IDD_AE_TIME, &timePage},
        {IDD_AE_CHAT_MESSAGE, &chatMessagePage},
        {IDD_AE_STORY_SCREEN, &storyScreenPage},
        {IDD_AE_MESSAGE_TITLE, &messageTitlePage},
        {IDD_AE_SPAWN, &spawnPage},
        {IDD_AE_ORDER, &orderPage},
        {IDD_AE_CONVERSATION, &conversationPage},
        {IDD_AE_EXPLORE, &explorePage},
        {IDD_AE_PLAYER_STATUS, &playerStatusPage},
        {IDD_AE_LOCK_UNLOCK, &lockUnlockPage},
    };
    SetAEPageRemoval(false);
    AddPageById(kNoPropertiesPage);
}

CAEPropertySheet::~CAEPropertySheet() {
    // Members are destroyed after this body, so the page objects still exist while the window
    // goes.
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
    // The outer loop runs over the tabs, so the ids come in tab order, not table order.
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
    // While the flag is set, a page activated by the removal refuses and loads nothing, and the
    // page being left does not save.
    SetAEPageRemoval(true);
    RemovePage(index);
    SetAEPageRemoval(false);
}

void CAEPropertySheet::RemoveAllPages() {
    // Goes from the last tab to the first, as each removal would shift the positions of the tabs
    // behind it.
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePageQuietly(i);
}
