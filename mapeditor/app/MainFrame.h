// The map editor's main window: the menu, accelerators and tool bar of the
// editors' resources, the map view in its middle, the title of the
// open map, and the document's commands (save, save as, texts export and
// import, the map properties, the two map options, the kingdoms, the map's
// images, sounds, MIDI songs and music list, exit). Closing asks before
// unsaved changes are lost. Around the view: the main tool bar, the
// kingdom and brush bars (at most one of them shows, as the current tool
// wants), a status bar with the current player and the cursor's tile, and
// the object palette docked at the left or right side. The frame keeps the
// command states of the tools up to date, drives the sound output with a
// 10 ms timer and keeps its bar layout in the settings.
#pragma once

#include "compat/mfc/App.h"
#include "compat/mfc/ControlBars.h"
#include "mapeditor/app/ObjectPalette.h"
#include "mapeditor/app/QuorEditView.h"

#include <string>

class CMiniMapFrame;
class CObjectListDlg;
class CQuorEditApp;
class CQuorEditDoc;
class CRulesDlg;

class CMainFrame : public mfc::CFrameWnd {
public:
    explicit CMainFrame(CQuorEditApp& app);
    ~CMainFrame() override;

    BOOL Create();
    // The document shows in the frame: title and view follow it.
    void AttachDocument(CQuorEditDoc& doc);
    void UpdateTitle();
    // Asks whether to save a modified map: false when the user cancels or the
    // save fails.
    bool SaveModified();

    void OnFileSave();
    void OnFileSaveAs();
    void OnExportTexts();
    void OnImportTexts();
    // The kingdoms dialog over the document; on OK the document takes its
    // values.
    void OnKingdoms();
    // The dialog of one medium of the map (EMediaKind), not in select mode.
    void OnMapMedia(int kind);
    // After media were imported into the map: the open editors reload the
    // lists of that kind (1 images, 2 sounds, 3 MIDI songs).
    void RefreshMediaLists(int type);
    // After the sound output started or stopped: the open editors' play
    // buttons follow it.
    void RefreshSoundState();
    // The map's music list; on OK the document takes the new list.
    void OnSongs();
    // The rules dialog: brought forward when it is open, else opened over
    // the document.
    void OnRules();
    // Closes the rules dialog as its Close button does (before a map is
    // replaced, and when the frame goes).
    void CloseRulesDlg();
    // The open rules dialog; null while none is.
    CRulesDlg* GetRulesDlg() const { return m_rulesDlg; }

    // Shows the tool-option bar that fits the current tool.
    void ShowToolBars();
    // The other modeless editors of the map: each closes (as its cancel does)
    // when open; the document closes them before it opens or makes a map.
    void CloseCustomSoundsDlg();
    void CloseConversationsDlg();
    // The custom sounds and conversations dialogs: brought forward when
    // open, else opened over the document.
    void OnCustomSoundsDlg();
    void OnConversationsDlg();
    // A modeless editor tells the frame that it closed.
    void OnCustomSoundsDlgClosed() { m_pCustomSoundsDlg = nullptr; }
    void OnConversationsDlgClosed() { m_pConversationsDlg = nullptr; }
    // Hides the object list window; the window calls it when closed.
    void HideObjectList();
    // Makes the object list window on first use, then shows or hides it.
    void ToggleObjectList();
    // The object list's dialog; null until the window is made.
    CObjectListDlg* GetObjectListDlg() const;
    // The properties sheet of the view's selection.
    void OnObjectProperties();

    // The frame of the program while it has a window; null otherwise.
    static CMainFrame* Current();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Keeps the bar layout in the settings, then ends the window.
    BOOL DestroyWindow() override;
    void OnTimer(mfc::UINT_PTR id) override;
    BOOL OnSetCursor(mfc::CWnd* wnd, UINT hitTest, UINT message) override;
    void PostNcDestroy() override;

    // ---- The minimap ----
    void HideMiniMap();
    void ShowMiniMap();
    // Shows the minimap when hidden, hides it when shown.
    void ToggleMiniMap();
    // Null before creation and after the frame's end.
    CMiniMapFrame* GetMiniMap() const { return m_pMiniMap; }

    // The settings section of the bar layout.
    static constexpr const char* kBarStateProfile = "BarState";
    // The timer that drives the sound output, and its period.
    static constexpr mfc::UINT_PTR kSoundTimer = 1;
    static constexpr UINT kSoundTimerMs = 10;

    mfc::CStatusBar m_wndStatusBar;
    mfc::CToolBar m_wndToolBar;
    mfc::CToolBar m_wndKingdomBar;
    mfc::CToolBar m_wndBrushBar;
    CObjectPaletteBar m_wndPalette;
    // The floating object list; null until first used.
    mfc::CWnd* m_pObjectList = nullptr;
    // The modeless editors while open.
    mfc::CWnd* m_pCustomSoundsDlg = nullptr;
    mfc::CWnd* m_pConversationsDlg = nullptr;
    // Whether the sound output runs (started when the program is active).
    bool m_soundRunning = false;
    CQuorEditView m_wndView;

private:
    CQuorEditDoc* Doc() const;
    bool CreateBars();
    void RegisterUpdateHandlers();
    LRESULT OnStatusPane(WPARAM pane, LPARAM value);
    void OnActivateApp(bool active);
    void OnPaletteTab(int tab);
    // The selection of the active view, when the select tool is current and
    // it holds an object.
    CVisualObj* FirstSelected(bool& any) const;
    void ReportSaveFailure(const std::string& path);
    bool AskTextsFile(BOOL open, const std::string& path, std::string& chosen);
    CQuorEditApp& m_app;
    CRulesDlg* m_rulesDlg = nullptr;

    // The minimap's part of the frame's creation, commands, document
    // attachment and end.
    void RegisterMiniMapCommands();
    bool CreateMiniMap();
    void LoadMiniMapPosition();
    void RebuildMiniMap(CQuorEditDoc& doc);
    void DestroyMiniMap();
    CMiniMapFrame* m_pMiniMap = nullptr;

    // The object list's part of the frame's commands and end.
    void RegisterObjectListCommands();
    void DestroyObjectList();
};
