// The two pages of the campaign editor's main window: the missions page
// lists the campaign's missions with their marks and adds, exports, removes
// and inspects maps; the description page edits the campaign's description.
// Both fill themselves the first time they become active after the main
// window marked them as not loaded.
#pragma once

#include "campaigneditor/model/Campaign.h"
#include "compat/mfc/PropertySheet.h"

class CMissionsPage : public mfc::CPropertyPage {
    DECLARE_DYNAMIC(CMissionsPage)
public:
    CMissionsPage();

    void DoDataExchange(mfc::CDataExchange* dx) override;
    BOOL OnSetActive() override;

    // The campaign, and the folder the map file dialogs start in (kept up to
    // date by them).
    void SetCampaign(CCampaign* campaign, CString* mapsDir) {
        m_pCampaign = campaign;
        m_pMapsDir = mapsDir;
    }
    void SetFilled(BOOL filled) { m_bFilled = filled; }
    // Rebuilds the list from the campaign and selects the first entry.
    void Fill();
    // Shows the per-mission buttons while the list has entries; adding needs
    // an open campaign.
    void UpdateButtons();

    void OnAdd();
    void OnExport();
    void OnRemove();
    void OnDescription();
    void OnInformation();
    void OnCheckChange();

    mfc::CCheckListBox m_wndList;

private:
    CMission* SelectedMission() const;
    CCampaign* m_pCampaign = nullptr;
    CString* m_pMapsDir = nullptr;
    BOOL m_bFilled = 0;
};

class CDescriptionPage : public mfc::CPropertyPage {
    DECLARE_DYNAMIC(CDescriptionPage)
public:
    CDescriptionPage();

    void DoDataExchange(mfc::CDataExchange* dx) override;
    BOOL OnSetActive() override;
    void SetCampaign(CCampaign* campaign) { m_pCampaign = campaign; }
    void SetLoaded(BOOL loaded) { m_bLoaded = loaded; }

    // Every change of the text goes into the campaign at once.
    void OnTextChange();

    CString m_strText;

private:
    CCampaign* m_pCampaign = nullptr;
    BOOL m_bLoaded = 0;
};

// The map file filter "Maps (*.wmp)|*.wmp||".
CString MapFileFilter();
