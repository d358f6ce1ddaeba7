// The property sheet of the rules dialog: it holds one page of every kind
// that an action or event can show and, for the selected node, shows
// exactly the pages of the node's kind. Pages edit the node in place; the
// sheet has no OK or Cancel.
#pragma once

#include "compat/mfc/PropertySheet.h"
#include "mapeditor/dialogs/AEKingdomPages.h"
#include "mapeditor/dialogs/AEObjectPages.h"
#include "mapeditor/dialogs/AEPropertyPage.h"
#include "mapeditor/dialogs/AETextPages.h"
#include "mapeditor/dialogs/AEValuePages.h"

#include <vector>

class CAEPropertySheet : public mfc::CPropertySheet {
public:
    // Caption string 57344 and the rules dialog as parent; only the
    // no-properties page is in the sheet.
    explicit CAEPropertySheet(mfc::CWnd* parent);
    ~CAEPropertySheet() override;

    // Adds the member page of the page id; an unknown id adds nothing.
    void AddPageById(UINT pageId);
    // Removes every page, the last first, without letting any page load.
    void RemoveAllPages();
    // Removes one page without letting the page that becomes active load.
    void RemovePageQuietly(int index);
    // The member page of a page id; null for an unknown id.
    CAEPropertyPage* PageById(UINT pageId);
    // The page ids of the pages in the sheet, in order.
    std::vector<UINT> PageIds() const;
    // Every member page.
    std::vector<CAEPropertyPage*> MemberPages();
    mfc::CWnd* GetParentWnd() const { return m_parentWnd; }

    CAENoPropPage noPropPage;
    CAEObjPage objPage;
    CAEHolderPage holderPage;
    CAEAreaPage areaPage{1, IDD_AE_AREA};
    // The second area: the area page on the same template, editing area 2.
    CAEAreaPage area2Page{1, IDD_AE_AREA2};
    CAESpawnObjPage spawnPage;
    CAEExpressionPage expressionPage;
    CAEPlayersPage playersPage;
    CAETextPage textPage;
    CAEImagePage imagePage;
    CAESoundPage soundPage;
    CAEMidiPage midiPage;
    CAERemoveQuestPage removeQuestPage;
    CAEChangeDiploacyPage1 diplomacyKingdomsPage;
    CAEChangeDiploacyPage2 diplomacyRelationPage;
    CAEKingdomPage kingdomPage;
    CAESetTimerPage setTimerPage;
    CAEStopTimerPage stopTimerPage;
    CAEMapNamePage mapNamePage;
    CAETimePage timePage;
    CAEChatMessagePage chatMessagePage;
    CAEShowStoryScreenPage storyScreenPage;
    CAEShowMessageTitlePage messageTitlePage;
    CAEOrderPage orderPage;
    CAEConversationPage conversationPage;
    CAEExlporeAreaPage explorePage;
    CAEPlayerStatusPage playerStatusPage;
    CAELockUnlockPage lockUnlockPage;

private:
    struct TEntry {
        UINT id;
        CAEPropertyPage* page;
    };
    std::vector<TEntry> m_table;
    mfc::CWnd* m_parentWnd;
};
