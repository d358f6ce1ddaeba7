// The conversations dialog: a modeless window where the designer makes,
// names and deletes the map's conversations and their phrases, marks
// phrases, and edits the selected phrase on four pages (its short texts and
// tied object, its text, its icon and sound, its follow-ups). The rules
// live in CConversationsModel; every change reaches the map at once.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/dialogs/ConversationsModel.h"
#include "mapeditor/dialogs/ModelessPropertySheet.h"

#include <functional>
#include <memory>
#include <vector>

class CConversationsDlg;

// Controls of the dialog, its pages and the phrase chooser.
enum : int {
    IDC_CONV_LIST = 1484,
    IDC_CONV_PHRASES = 1488,
    IDC_CONV_PHRASE_NAME = 1483,
    IDC_CONV_NEW = 1462,
    IDC_CONV_DELETE = 1465,
    IDC_CONV_RENAME = 1466,
    IDC_CONV_NEW_PHRASE = 1486,
    IDC_CONV_DELETE_PHRASE = 1487,
    IDC_CONV_SHEET_PLACE = 1485,
    IDC_CONV_NONE_LABEL = 1499,
    IDC_CONV_PHRASES_LABEL = 1500,
    IDC_CONV_NO_PHRASE_LABEL = 1501,
    IDC_CONV_NAME_LABEL = 1502,
    IDC_PHRASE_TEXT1 = 1120,
    IDC_PHRASE_TEXT2 = 1489,
    IDC_PHRASE_OBJECT = 1400,
    IDC_PHRASE_TAKE_OBJECT = 1587,
    IDC_PHRASE_CLEAR_OBJECT = 1479,
    IDC_PHRASE_SHOW_OBJECT = 1520,
    IDC_PHRASE_TEXT = 1367,
    IDC_PHRASE_ICON = 1446,
    IDC_PHRASE_CHOOSE_ICON = 1191,
    IDC_PHRASE_VIEW_ICON = 1420,
    IDC_PHRASE_CLEAR_ICON = 1480,
    IDC_PHRASE_SOUND = 1459,
    IDC_PHRASE_CHOOSE_SOUND = 1458,
    IDC_PHRASE_PLAY = 1418,
    IDC_PHRASE_STOP = 1419,
    IDC_PHRASE_CLEAR_SOUND = 1516,
    IDC_PHRASE_FOLLOWUPS = 1493,
    IDC_PHRASE_ADD_FOLLOWUP = 1491,
    IDC_PHRASE_REMOVE_FOLLOWUP = 1492,
    IDC_PHRASE_FOLLOWUP_LABEL = 1469,
};

// A page of the phrase sheet: it reaches the dialog's model and document.
class CPhrasePage : public CModelessPropertyPage {
public:
    CPhrasePage(UINT templateId, CConversationsDlg& dialog)
        : CModelessPropertyPage(templateId), m_dialog(dialog) {}

protected:
    CConversationsModel& Model();
    CQuorEditDoc& Doc();
    CConversationsDlg& m_dialog;
};

class CPhraseGeneralPage : public CPhrasePage {
public:
    explicit CPhraseGeneralPage(CConversationsDlg& dialog);
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;
    void OnTakeObject();
    void OnClearObject();
    void OnShowObject();
};

class CPhraseTextPage : public CPhrasePage {
public:
    explicit CPhraseTextPage(CConversationsDlg& dialog);
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;
};

class CPhraseIconSoundPage : public CPhrasePage {
public:
    explicit CPhraseIconSoundPage(CConversationsDlg& dialog);
    void LoadData() override;
    void SaveData() override {}
    // The buttons for the icon and sound held and the sound output.
    virtual void UpdateButtons();
    void OnChooseIcon();
    void OnViewIcon();
    void OnClearIcon();
    void OnChooseSound();
    void OnPlay();
    void OnStop();
    void OnClearSound();
    BOOL OnKillActive() override;
};

class CPhraseFollowupsPage : public CPhrasePage {
public:
    explicit CPhraseFollowupsPage(CConversationsDlg& dialog);
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;
    void OnSelChange();
    void OnAdd();
    void OnRemove();

    mfc::CListBox m_list;

private:
    void ShowSelected();
    void UpdateButtons();
    CPhrase* m_shown = nullptr;
};

// Picks one phrase of a list; Cancel, or OK without a selection, picks none.
class CPhraseChooserDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 285;
    explicit CPhraseChooserDlg(mfc::CWnd* parent = nullptr) : CDialog(IDD, parent) {
        OnNotifyEntry(mfc::LBN_SELCHANGE, IDC_CONV_PHRASES, [this] { OnSelChange(); });
        OnNotifyEntry(mfc::LBN_DBLCLK, IDC_CONV_PHRASES, [this] { OnOK(); });
    }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();

    mfc::CListBox m_list;
    const std::vector<CPhrase*>* candidates = nullptr;
    CPhrase* chosen = nullptr;
};

class CConversationsDlg : public mfc::CDialog, public IModelessSheetHost {
public:
    static constexpr UINT IDD = 303;
    CConversationsDlg(CQuorEditDoc& doc, mfc::CWnd* parent);
    ~CConversationsDlg() override;

    // Makes the modeless window and shows it; FALSE when it could not be
    // made.
    BOOL CreateModeless();
    BOOL OnInitDialog() override;
    // Closing: a phrase name being typed that another phrase has keeps the
    // dialog open; otherwise the choices are remembered and the window goes.
    void OnCancel() override;
    void OnOK() override {}
    // Closes without checking the name being typed.
    void Close();
    void PostNcDestroy() override;

    // ---- IModelessSheetHost ----
    CPhrase* GetEditedPhrase() override { return m_phrase; }
    CConversation* GetEditedConversation() override { return m_conversation; }

    // ---- What the main frame calls ----
    // The general (icon and sound) page reloads when it is the active page.
    void RefreshGeneralPage();
    int RefreshIconSoundPage();
    void UpdateIconSoundButtons();

    CConversationsModel& Model() { return m_model; }
    CQuorEditDoc& Document() { return m_doc; }
    CModelessPropertySheet* Sheet() const { return m_sheet.get(); }

    // ---- The handlers (public for the message map and for tests) ----
    void OnConversationSelChange();
    void OnPhraseSelChange();
    void OnPhraseCheckChange();
    void OnPhraseNameKillFocus();
    void OnNewConversation();
    void OnDeleteConversation();
    void OnRenameConversation();
    void OnNewPhrase();
    void OnDeletePhrase();

    // Called once the window is gone (the main frame forgets the dialog).
    std::function<void()> onClosed;

    mfc::CComboBox m_conversations;
    mfc::CCheckListBox m_phrases;

    CPhraseGeneralPage generalPage{*this};
    CPhraseTextPage textPage{*this};
    CPhraseIconSoundPage iconSoundPage{*this};
    CPhraseFollowupsPage followupsPage{*this};

private:
    void FillConversations();
    void ShowConversation(CConversation* conversation);
    void ShowPhrase(CPhrase* phrase, bool force = false);
    void AddPhraseEntry(CPhrase* phrase, int at);
    void ApplyVisibility();
    void RefreshRulesDialog();
    void Refuse(UINT message, const std::string& old);
    // Pending edits of the active page reach the phrase.
    void SavePage();

    CQuorEditDoc& m_doc;
    CConversationsModel m_model;
    std::unique_ptr<CModelessPropertySheet> m_sheet;
    CConversation* m_conversation = nullptr;
    CPhrase* m_phrase = nullptr;
    bool m_closing = false;
};

// The conversations dialog that is open, null while none is.
CConversationsDlg* GetOpenConversationsDlg();
