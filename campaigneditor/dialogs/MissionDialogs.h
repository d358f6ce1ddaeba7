// The small modal dialogs of the campaign editor: a mission's description,
// its information lines, and the program information.
#pragma once

#include "campaigneditor/model/Campaign.h"
#include "compat/mfc/Dialog.h"

class CMissionDescriptionDlg : public mfc::CDialog {
public:
    explicit CMissionDescriptionDlg(mfc::CWnd* parent = nullptr);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    CString m_strDescription;
};

class CMissionInfoDlg : public mfc::CDialog {
public:
    CMissionInfoDlg(const CMission* mission, mfc::CWnd* parent = nullptr);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    mfc::CListBox m_wndList;

private:
    const CMission* m_pMission;
};

class CProgramInfoDlg : public mfc::CDialog {
public:
    explicit CProgramInfoDlg(mfc::CWnd* parent = nullptr);
};
