// The map editor's main window: the menu, accelerators and tool bar of the
// editors' resources, the map view in its middle, the title of the
// open map, and the document's commands (save, save as, texts export and
// import, the map properties, the two map options, the kingdoms, the map's
// images, sounds, MIDI songs and music list, exit). Closing asks before
// unsaved changes are lost.
#pragma once

#include "compat/mfc/App.h"
#include "mapeditor/app/QuorEditView.h"

#include <string>

class CMiniMapFrame;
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

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // ---- The minimap ----
    void HideMiniMap();
    void ShowMiniMap();
    // Shows the minimap when hidden, hides it when shown.
    void ToggleMiniMap();
    // Null before creation and after the frame's end.
    CMiniMapFrame* GetMiniMap() const { return m_pMiniMap; }

    CQuorEditView m_wndView;

private:
    CQuorEditDoc* Doc() const;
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
};
