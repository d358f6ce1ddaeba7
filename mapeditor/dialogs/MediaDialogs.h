// The media dialogs: one per medium (images, MIDI songs, sounds) listing
// that medium's files in the map, importing files from disk, exporting one,
// removing one and previewing it; opened in select mode they return the map
// path of the chosen file. The MIDI list dialog edits the map's music list.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/dialogs/MediaImport.h"

#include <string>
#include <vector>

class CQuorEditDoc;

constexpr int IDC_MEDIA_IMPORT = 1470;
constexpr int IDC_MEDIA_EXPORT = 1471;
constexpr int IDC_MEDIA_REMOVE = 1472;
constexpr int IDC_MEDIA_SELECT = 1478;
constexpr int IDC_MEDIA_VIEW = 1408;
constexpr int IDC_MEDIA_PLAY = 1418;
constexpr int IDC_MEDIA_STOP = 1479;
constexpr UINT IDD_MIDI_LIST = 321;
constexpr int IDC_MIDI_LIST = 1480;
constexpr int IDC_MIDI_ADD = 3;
constexpr int IDC_MIDI_REMOVE = 1583;
constexpr UINT IDS_MIDI_LIST_REMOVE = 10252;
// Asks the MIDI list dialog to drop the entry of a base name (lParam: its
// zero-ended text).
constexpr UINT WM_MIDI_REMOVED = 1132;

// Whether previews may play: sound and music as the application's settings
// have them, and whether the sound output is open. The program keeps these
// up to date.
struct TMediaPlayback {
    bool soundOn = false;
    bool musicOn = false;
    bool soundOutput = false;
};
TMediaPlayback& MediaPlayback();

class CSelectMediaDlg : public mfc::CDialog {
public:
    CSelectMediaDlg(int kind, CQuorEditDoc* doc, BOOL selectMode, mfc::CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    // Enter selects in select mode and closes otherwise.
    void OnOK() override;
    // Close: the selection is remembered.
    void OnCancel() override;

    void OnImport();
    void OnExport();
    void OnRemove();
    void OnSelect();
    void OnDoubleClick();
    void OnView();
    void OnPlay();
    void OnStop();
    void UpdateButtons();
    int GetKind() const { return m_kind; }

    mfc::CListBox m_wndList;
    CQuorEditDoc* m_pDoc;
    DWORD m_bSelectMode;
    // The chosen map path in select mode; empty for none.
    mfc::CString m_strPath;

private:
    void StopPlayback();
    bool CanPlay() const;
    mfc::CString Filter() const;
    // Imports one disk file; the list index of its entry, -1 when skipped.
    int ImportOne(const std::string& path);
    std::string SelectedName() const;
    int m_kind;
};

class CSelectImageDlg : public CSelectMediaDlg {
public:
    explicit CSelectImageDlg(CQuorEditDoc* doc, BOOL selectMode = FALSE, mfc::CWnd* parent = nullptr)
        : CSelectMediaDlg(MEDIA_IMAGES, doc, selectMode, parent) {}
};

class CSelectMidiDlg : public CSelectMediaDlg {
public:
    explicit CSelectMidiDlg(CQuorEditDoc* doc, BOOL selectMode = FALSE, mfc::CWnd* parent = nullptr)
        : CSelectMediaDlg(MEDIA_MIDI, doc, selectMode, parent) {}
};

class CSelectSoundDlg : public CSelectMediaDlg {
public:
    explicit CSelectSoundDlg(CQuorEditDoc* doc, BOOL selectMode = FALSE, mfc::CWnd* parent = nullptr)
        : CSelectMediaDlg(MEDIA_SOUNDS, doc, selectMode, parent) {}
};

// The map's music list. The songs come in as the document keeps them; on
// OK `m_result` holds the list in its new order (a song added here as
// USER\ + name + .mid, a song that was in the list with its path as it was).
class CMidiListDlg : public mfc::CDialog {
public:
    CMidiListDlg(CQuorEditDoc* doc, std::vector<std::string> songs, mfc::CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    // Drops the entry of a song whose file left the map.
    void RemoveName(const std::string& name);
    void UpdateButtons();

    mfc::CListBox m_wndList;
    std::vector<std::string> m_result;

private:
    CQuorEditDoc* m_pDoc;
    std::vector<std::string> m_songs;
};
