// The base of property pages that live in a sheet embedded in a modeless
// dialog, and that sheet: it holds every page the conversations and custom
// sounds dialogs can show and shows only those that fit the edited object.
#pragma once

#include "compat/mfc/PropertySheet.h"

#include <map>

class CPhrase;
class CConversation;
class CSoundObj;

// What a dialog that embeds the sheet tells its pages.
class IModelessSheetHost {
public:
    virtual ~IModelessSheetHost() = default;
    virtual CPhrase* GetEditedPhrase() { return nullptr; }
    virtual CConversation* GetEditedConversation() { return nullptr; }
    virtual CSoundObj* GetEditedSound() { return nullptr; }
};

class CModelessPropertySheet;

class CModelessPropertyPage : public mfc::CPropertyPage {
    DECLARE_DYNAMIC(CModelessPropertyPage)
public:
    CModelessPropertyPage(UINT templateId, UINT captionId = 0) : mfc::CPropertyPage(templateId, captionId) {}

    // Controls from data; the page counts as loaded afterwards.
    virtual void LoadData();
    // Data from controls.
    virtual void SaveData();
    // The map's custom sounds changed (nothing in the base).
    virtual void OnSoundsChanged() {}

    // Refused while the sheet removes pages; otherwise the base behaviour,
    // then LoadData.
    BOOL OnSetActive() override;

    // The phrase, conversation or custom sound the hosting dialog edits
    // (null when the page is not in such a dialog).
    CPhrase* GetEditedPhrase() const;
    CConversation* GetEditedConversation() const;
    CSoundObj* GetEditedSound() const;

    BOOL m_dataLoaded = 0;

private:
    IModelessSheetHost* Host() const;
};

class CModelessPropertySheet : public mfc::CPropertySheet {
    DECLARE_DYNAMIC(CModelessPropertySheet)
public:
    // Caption string 57344, the host as parent, first page 0; only the
    // no-properties page is in the sheet.
    explicit CModelessPropertySheet(mfc::CWnd* host);

    // Adds the member page with that template id (297, 298, 304 to 307),
    // clearing its loaded flag first; any other id changes nothing.
    void AddPageById(UINT templateId);
    // Removes a page without letting the page that becomes active load its
    // data.
    void RemovePageQuietly(int index);
    // Removes every page quietly, the last first.
    void RemoveAllPages();

    BOOL IsRemovingPages() const { return m_removingPages; }
    mfc::CWnd* GetHost() const { return m_host; }
    // The member page of a template id (215 the no-properties page), null
    // for any other id.
    CModelessPropertyPage* PageById(UINT templateId);
    // The hosting dialog's own page takes the place of the member page of
    // its template id (297, 298, 304 to 307); before the page is added.
    void InstallPage(CModelessPropertyPage* page);

private:
    BOOL m_removingPages = 0;
    mfc::CWnd* m_host;
    // The hosting dialog's pages, by template id.
    std::map<UINT, CModelessPropertyPage*> m_installed;
    // The member pages; the dialogs that own the page kinds give them their
    // fields and exchange.
    CModelessPropertyPage m_noPropPage{215};
    CModelessPropertyPage m_phraseGeneralPage{307};
    CModelessPropertyPage m_phraseTextPage{304};
    CModelessPropertyPage m_phraseIconSoundPage{306};
    CModelessPropertyPage m_phraseFollowupsPage{305};
    CModelessPropertyPage m_customSoundPage{297};
    CModelessPropertyPage m_csSourcePage{298};
};
