// The chooser of a new action or event (its kind and name) and the name
// dialog that asks for the name of a rule, custom sound, conversation or
// phrase. Both check the name on OK and stay open with a message when it is
// refused; neither changes the document.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/dialogs/NameChecks.h"

class CNewNodeDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 216;
    explicit CNewNodeDlg(mfc::CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;

    mfc::CListBox m_kinds;
    mfc::CString name;
    int actionMode = 1; // 1 a new action, 0 a new event
    const CQuorEditDoc* document = nullptr;
    int kind = 0; // set on OK
};

class CNameDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 275;
    explicit CNameDlg(mfc::CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    void OnNameChanged();

    mfc::CString name;
    const CQuorEditDoc* document = nullptr;
    const CConversation* conversation = nullptr;
    int mode = 0;
    mfc::CString initialName;
};
