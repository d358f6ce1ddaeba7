// The custom sounds dialog: a modeless window listing the map's named sound
// sources. It adds, removes and renames them and edits the selected one on
// two pages: the sound page (its file and how it plays) and the source page
// (a tile position or a placed object it follows). The rules live in
// CCustomSoundsModel; every change reaches the map at once.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/dialogs/CustomSoundsModel.h"
#include "mapeditor/dialogs/ModelessPropertySheet.h"

#include <functional>
#include <memory>

class CCustomSoundsDlg;

// Controls of the dialog, its pages and panels.
enum : int {
    IDC_CS_LIST = 1464,
    IDC_CS_NAME = 1462,
    IDC_CS_NAME_LABEL = 1469,
    IDC_CS_ADD = 1460,
    IDC_CS_REMOVE = 1461,
    IDC_CS_SHEET_PLACE = 1463,
    IDC_CS_NONE_LABEL = 1421,
    IDC_CS_FLAG = 1107,
    IDC_CS_FROM = 1105,
    IDC_CS_TO = 1106,
    IDC_CS_MODE0 = 1102,
    IDC_CS_MODE1 = 1103,
    IDC_CS_MODE2 = 1104,
    IDC_CS_VALUE = 1108,
    IDC_CS_FILE = 1459,
    IDC_CS_CHOOSE_FILE = 1478,
    IDC_CS_PLAY = 1418,
    IDC_CS_STOP = 1419,
    IDC_CS_CLEAR_FILE = 1479,
    IDC_CS_AT_POSITION = 1465,
    IDC_CS_AT_OBJECT = 1151,
    IDC_CS_PANEL_PLACE = 1221,
    IDC_CS_PANEL_PLACE2 = 1222,
    IDC_CS_X = 1467,
    IDC_CS_Y = 1468,
    IDC_CS_OBJECT = 1400,
    IDC_CS_TAKE_OBJECT = 1587,
    IDC_CS_CLEAR_OBJECT = 1479,
    IDC_CS_SHOW_OBJECT = 1520,
};

// The sound page: the file and the playing values of the shown sound.
class CCustomSoundPage : public CModelessPropertyPage {
public:
    explicit CCustomSoundPage(CCustomSoundsDlg& dialog);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;
    BOOL OnKillActive() override;
    // The value fields follow the mode; the file buttons the file held and
    // the sound output.
    void UpdateControls();
    void OnMode();
    void OnChooseFile();
    void OnPlay();
    void OnStop();
    void OnClearFile();

    int m_bFlag = 0;
    int m_nFrom = 10;
    int m_nTo = 30;
    int m_nMode = 1;
    int m_nValue = 20;
    std::string m_strFile;

private:
    CCustomSoundsDlg& m_dialog;
};

// The position panel of the source page: the sound's tile.
class CSoundPosDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 299;
    explicit CSoundPosDlg(CCustomSoundsDlg& dialog);
    void LoadData();
    void SaveData();

private:
    CCustomSoundsDlg& m_dialog;
};

// The object panel of the source page: the placed object the sound follows.
class CSoundLinkDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 300;
    explicit CSoundLinkDlg(CCustomSoundsDlg& dialog);
    void LoadData();
    void SaveData() {}
    void OnTakeObject();
    void OnClearObject();
    void OnShowObject();

    WORD m_linkId = 0;

private:
    CCustomSoundsDlg& m_dialog;
};

class CCSSourcePage : public CModelessPropertyPage {
public:
    explicit CCSSourcePage(CCustomSoundsDlg& dialog);
    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void LoadData() override;
    void SaveData() override;
    void OnSourceKind(int kind);

    int m_nSource = 0;
    CSoundPosDlg m_posDlg;
    CSoundLinkDlg m_linkDlg;

private:
    void ShowPanel();
    CCustomSoundsDlg& m_dialog;
};

class CCustomSoundsDlg : public mfc::CDialog, public IModelessSheetHost {
public:
    static constexpr UINT IDD = 296;
    CCustomSoundsDlg(CQuorEditDoc& doc, mfc::CWnd* parent);
    ~CCustomSoundsDlg() override;

    BOOL CreateModeless();
    BOOL OnInitDialog() override;
    // Closing: a name being typed that another sound has keeps the dialog
    // open; otherwise the selection is remembered and the window goes.
    void OnOK() override;
    void OnCancel() override { OnOK(); }
    // Closes without checking the name being typed.
    void Close();
    void PostNcDestroy() override;

    CSoundObj* GetEditedSound() override { return m_sound; }
    // The map's objects changed: the source page, when active, shows its
    // object again.
    void RefreshSourcePage();
    // The map's sound files or the sound output changed: the sound page,
    // when active, shows its sound again.
    void RefreshSoundPage();

    CCustomSoundsModel& Model() { return m_model; }
    CQuorEditDoc& Document() { return m_doc; }
    CModelessPropertySheet* Sheet() const { return m_sheet.get(); }

    void Fill();
    // Shows the sound's pages (none: the empty page); the sound shown
    // already stays as it is unless `force`.
    void ShowSound(CSoundObj* sound, bool force = false);
    void OnSelChange();
    void OnAdd();
    void OnRemove();
    void OnNameKillFocus();

    std::function<void()> onClosed;

    mfc::CListBox m_list;
    CCustomSoundPage soundPage{*this};
    CCSSourcePage sourcePage{*this};

private:
    void SavePage();
    // Shows the refusal and puts the sound's name back into the edit.
    void RefuseName(UINT message);

    CQuorEditDoc& m_doc;
    CCustomSoundsModel m_model;
    std::unique_ptr<CModelessPropertySheet> m_sheet;
    CSoundObj* m_sound = nullptr;
    bool m_closing = false;
};

// The custom sounds dialog that is open, null while none is.
CCustomSoundsDlg* GetOpenCustomSoundsDlg();
