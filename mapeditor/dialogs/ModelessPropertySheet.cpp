/*
 * Keeps a property sheet whose pages are exchanged while it stays open. The sheet finds its pages
 * by template id, adds them unloaded, and each page fills its controls whenever it becomes active.
 * Pages hold no link to the edited object: they ask the window that owns the sheet, through
 * IModelessSheetHost. A flag raised during removal keeps pages from activating.
 */
#include "mapeditor/dialogs/ModelessPropertySheet.h"

IMPLEMENT_DYNAMIC(CModelessPropertyPage, mfc::CPropertyPage)
IMPLEMENT_DYNAMIC(CModelessPropertySheet, mfc::CPropertySheet)

void CModelessPropertyPage::LoadData() {
    UpdateData(FALSE);
    m_dataLoaded = 1;
}

void CModelessPropertyPage::SaveData() {
    UpdateData(TRUE);
}

BOOL CModelessPropertyPage::OnSetActive() {
    // Taking out the active page can activate a neighbour; refusing it here keeps LoadData from
    // running in the middle of a removal.
    if (auto* sheet = dynamic_cast<CModelessPropertySheet*>(GetParent());
        sheet != nullptr && sheet->IsRemovingPages())
        return 0;
    const BOOL result = mfc::CPropertyPage::OnSetActive();
    LoadData();
    return result;
}

// Goes from page to sheet to the sheet's parent. The result is null outside a sheet or when that
// parent is no host, and the getters below pass the null on.
IModelessSheetHost* CModelessPropertyPage::Host() const {
    mfc::CWnd* sheet = GetParent();
    return sheet != nullptr ? dynamic_cast<IModelessSheetHost*>(sheet->GetParent()) : nullptr;
}

CPhrase* CModelessPropertyPage::GetEditedPhrase() const {
    IModelessSheetHost* host = Host();
    return host != nullptr ? host->GetEditedPhrase() : nullptr;
}

CConversation* CModelessPropertyPage::GetEditedConversation() const {
    IModelessSheetHost* host = Host();
    return host != nullptr ? host->GetEditedConversation() : nullptr;
}

CSoundObj* CModelessPropertyPage::GetEditedSound() const {
    IModelessSheetHost* host = Host();
    return host != nullptr ? host->GetEditedSound() : nullptr;
}

CModelessPropertySheet::CModelessPropertySheet(mfc::CWnd* host)
    : mfc::CPropertySheet(57344, host, 0), m_host(host) {
    AddPage(&m_noPropPage);
    m_removingPages = 0;
}

void CModelessPropertySheet::InstallPage(CModelessPropertyPage* page) {
    // Only ids that PageById already knows can be replaced, and never 215. The pointer is stored
    // as it is, so the page must outlive its use here.
    if (page != nullptr && page->GetTemplateId() != 215 && PageById(page->GetTemplateId()) != nullptr)
        m_installed[page->GetTemplateId()] = page;
}

CModelessPropertyPage* CModelessPropertySheet::PageById(UINT templateId) {
    // Installed pages win over the built-in ones.
    if (const auto it = m_installed.find(templateId); it != m_installed.end())
        return it->second;
    switch (templateId) {
    case 215:
        return &m_noPropPage;
    case 297:
        return &m_customSoundPage;
    case 298:
        return &m_csSourcePage;
    case 304:
        return &m_phraseTextPage;
    case 305:
        return &m_phraseFollowupsPage;
    case 306:
        return &m_phraseIconSoundPage;
    case 307:
        return &m_phraseGeneralPage;
    default:
        return nullptr;
    }
}

void CModelessPropertySheet::AddPageById(UINT templateId) {
    if (templateId == 215)
        return;
    CModelessPropertyPage* page = PageById(templateId);
    if (page == nullptr)
        return;
    // Cleared before AddPage, so that an activation during the call can set it again.
    page->m_dataLoaded = 0;
    AddPage(page);
}

void CModelessPropertySheet::RemovePageQuietly(int index) {
    m_removingPages = 1;
    RemovePage(index);
    m_removingPages = 0;
}

void CModelessPropertySheet::RemoveAllPages() {
    // Counts down so that a removal does not shift the pages still to come: 2, 1, 0 for three
    // pages.
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePageQuietly(i);
}
