#include "mapeditor/app/MainFrame.h"

#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/SplashWnd.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/dialogs/KingdomsDlg.h"
#include "mapeditor/dialogs/MapPropertiesDlg.h"
#include "mapeditor/dialogs/MapTexts.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"

#include <filesystem>

namespace fs = std::filesystem;

CMainFrame::CMainFrame(CQuorEditApp& app) : m_app(app) {
    OnCommandEntry(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnCommandEntry(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommandEntry(ID_EXPORT_TEXTS, [this] { OnExportTexts(); });
    OnCommandEntry(ID_IMPORT_TEXTS, [this] { OnImportTexts(); });
    OnCommandEntry(ID_MAP_PROPERTIES, [this] {
        if (CQuorEditDoc* doc = Doc(); doc != nullptr && doc->GetGameMap() != nullptr)
            RunMapProperties(*doc, this);
    });
    OnCommandEntry(ID_MAP_OPTION_310, [this] {
        if (CQuorEditDoc* doc = Doc())
            doc->ToggleOption310();
    });
    OnCommandEntry(ID_MAP_OPTION_311, [this] {
        if (CQuorEditDoc* doc = Doc())
            doc->ToggleOption311();
    });
    OnUpdateEntry(ID_MAP_OPTION_310, [this](mfc::CCmdUI* ui) {
        CQuorEditDoc* doc = Doc();
        ui->Enable(doc != nullptr && doc->GetGameMap() != nullptr);
        ui->SetCheck(doc != nullptr && doc->m_option310 ? 1 : 0);
    });
    OnUpdateEntry(ID_MAP_OPTION_311, [this](mfc::CCmdUI* ui) {
        CQuorEditDoc* doc = Doc();
        ui->Enable(doc != nullptr && doc->GetGameMap() != nullptr);
        ui->SetCheck(doc != nullptr && doc->m_option311 ? 1 : 0);
    });
    OnCommandEntry(ID_KINGDOMS, [this] { OnKingdoms(); });
    OnCommandEntry(ID_MAP_IMAGES, [this] { OnMapMedia(MEDIA_IMAGES); });
    OnCommandEntry(ID_MAP_SOUNDS, [this] { OnMapMedia(MEDIA_SOUNDS); });
    OnCommandEntry(ID_MAP_MIDIS, [this] { OnMapMedia(MEDIA_MIDI); });
    OnCommandEntry(ID_MAP_SONGS, [this] { OnSongs(); });
    OnCommandEntry(ID_RULES, [this] { OnRules(); });
    OnUpdateEntry(ID_RULES, [this](mfc::CCmdUI* ui) {
        ui->Enable(m_rulesDlg != nullptr || (Doc() != nullptr && Doc()->GetGameMap() != nullptr));
        ui->SetCheck(m_rulesDlg != nullptr && m_rulesDlg->IsWindowVisible() ? 1 : 0);
    });
    for (const UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EXPORT_TEXTS, ID_IMPORT_TEXTS, ID_MAP_PROPERTIES,
                          ID_KINGDOMS, ID_MAP_IMAGES, ID_MAP_SOUNDS, ID_MAP_MIDIS, ID_MAP_SONGS})
        OnUpdateEntry(
            id, [this](mfc::CCmdUI* ui) { ui->Enable(Doc() != nullptr && Doc()->GetGameMap() != nullptr); });
    OnCommandEntry(mfc::ID_APP_EXIT, [this] { PostMessage(mfc::WM_CLOSE); });
    RegisterMiniMapCommands();
}

CMainFrame::~CMainFrame() {
    CloseRulesDlg();
}

CQuorEditDoc* CMainFrame::Doc() const {
    return m_app.GetDocument();
}

BOOL CMainFrame::Create() {
    if (!LoadFrame(IDR_MAINFRAME))
        return FALSE;
    AddToolBar(IDR_MAINFRAME);
    const mfc::RECT place{0, 0, 800, 600};
    if (!m_wndView.Create(nullptr, "", 0, place, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetCentralWindow(&m_wndView);
    SetActiveView(&m_wndView);
    if (!CreateMiniMap())
        return FALSE;
    LoadMiniMapPosition();
    CSplashWnd::ShowSplashScreen(this);
    return TRUE;
}

void CMainFrame::AttachDocument(CQuorEditDoc& doc) {
    m_wndView.SetFrame(this);
    m_wndView.SetDocument(&doc);
    m_wndView.OnInitialUpdate();
    RebuildMiniMap(doc);
    // Every map starts with the select tool.
    m_wndView.SendCommand(ID_TOOL_SELECT);
    // A new map starts the rules dialog's lists at their first entries.
    RememberedRulesChoices() = TRulesChoices{};
    // A new map starts the media dialogs at their first entries and knows
    // whether it brings its own pictures.
    ResetMediaSelections();
    RecomputeMapPictures(doc);
    m_wndView.SetFocus();
    UpdateTitle();
    m_wndView.Invalidate();
}

void CMainFrame::UpdateTitle() {
    const CQuorEditDoc* doc = Doc();
    std::string title = doc != nullptr ? doc->GetTitle() : std::string();
    if (title.empty())
        title = EditorString(IDS_UNTITLED_MAP);
    SetWindowText((title + " - " + EditorString(IDR_MAINFRAME)).c_str());
}

void CMainFrame::ReportSaveFailure(const std::string& path) {
    std::string text = EditorString(IDS_SAVE_FAILED) + "\n" + path;
    if (CQuorEditDoc* doc = Doc(); doc != nullptr && !doc->GetLastError().empty())
        text += "\n" + doc->GetLastError();
    mfc::AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnFileSave() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    const std::string before = doc->GetPathName();
    if (!doc->OnFileSave() && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetPathName().empty() ? before : doc->GetPathName());
    UpdateTitle();
}

void CMainFrame::OnFileSaveAs() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    if (!doc->OnFileSaveAs() && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetPathName());
    UpdateTitle();
}

bool CMainFrame::SaveModified() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || !doc->IsModified())
        return true;
    std::string name = doc->GetTitle();
    if (name.empty())
        name = EditorString(IDS_UNTITLED_MAP);
    const std::string question = EditorString(IDS_SAVE_QUESTION) + " " + name + "?";
    const int answer = mfc::AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer != IDYES)
        return true;
    const bool saved = doc->OnFileSave();
    if (!saved && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetPathName());
    UpdateTitle();
    return saved;
}

// Asks for the map texts file to write (open FALSE) or to read (open TRUE),
// starting at `path`; false when the user cancels.
bool CMainFrame::AskTextsFile(BOOL open, const std::string& path, std::string& chosen) {
    std::string filter = EditorString(IDS_ALL_FILES);
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    filter += '\0';
    char file[260] = {};
    path.copy(file, sizeof file - 1);
    const DWORD flags = mfc::OFN_HIDEREADONLY | (open ? mfc::OFN_FILEMUSTEXIST : mfc::OFN_OVERWRITEPROMPT);
    mfc::CFileDialog dialog(open, "txt", nullptr, flags, nullptr, this);
    dialog.m_ofn.lpstrFilter = filter.c_str();
    dialog.m_ofn.lpstrFile = file;
    dialog.m_ofn.nMaxFile = sizeof file;
    const std::string title = EditorString(IDS_MAP_TEXTS);
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetPathName().Str();
    return true;
}

void CMainFrame::OnExportTexts() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    std::string path =
        doc->GetPathName().empty()
            ? (fs::current_path() / (doc->GetTitle().empty() ? "map" : doc->GetTitle())).string()
            : doc->GetPathName();
    path = ReplaceFileExtension(path, kTextExtension);
    std::string chosen;
    if (!AskTextsFile(FALSE, path, chosen))
        return;
    std::string error;
    if (!ExportMapTexts(*doc, chosen, &error))
        mfc::AfxMessageBox((EditorString(IDS_TEXTS_FAILED) + "\n" + error).c_str(), MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnImportTexts() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    std::string path =
        doc->GetPathName().empty() ? std::string() : ReplaceFileExtension(doc->GetPathName(), kTextExtension);
    std::string chosen;
    if (!AskTextsFile(TRUE, path, chosen))
        return;
    std::string error;
    if (!ImportMapTexts(*doc, chosen, &error))
        mfc::AfxMessageBox((EditorString(IDS_TEXTS_FAILED) + "\n" + error).c_str(), MB_OK | MB_ICONWARNING);
    doc->UpdateAllViews(HINT_ALL, nullptr);
    UpdateTitle();
}

void CMainFrame::OnKingdoms() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    QuorLoadAIScriptsInfo();
    CKingdomsModel model;
    model.SetScripts(g_pAIScriptInfo, g_dwAIScriptInfoCount);
    model.Load(*doc);
    TResourceData levels{};
    LoadResourceData(&levels);
    // The application's definition lists by civilisation.
    TKingdomDefinitionLists defs;
    const auto copy = [](const std::vector<TObjectDef*>& from, std::vector<const TObjectDef*>& to) {
        to.assign(from.begin(), from.end());
    };
    for (int i = 0; i < 4; ++i) {
        copy(m_app.m_definitionLists[DEFLIST_UNITS_A + i], defs.units[i]);
        copy(m_app.m_definitionLists[DEFLIST_BUILDINGS_A + i], defs.buildings[i]);
    }
    copy(m_app.m_definitionLists[DEFLIST_UPGRADES], defs.upgrades);
    copy(m_app.m_definitionLists[DEFLIST_RESEARCHES], defs.researches);
    TKingdomColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const TPlayerColour& c = m_app.m_playerColours[i];
        colours[i] = mfc::RGB(c[2], c[1], c[0]);
    }
    CKingdomsDlg dialog(model, defs, colours, levels, this);
    if (dialog.DoModal() == IDOK) {
        model.Store(*doc);
        PostMessage(WM_KINGDOMS_CHANGED);
        PostMessage(WM_STATUS_PANE, ID_PANE_PLAYER);
        UpdateTitle();
    }
    QuorFreeAIScriptInfo();
}

void CMainFrame::OnMapMedia(int kind) {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    MediaPlayback().soundOn = m_app.m_soundOn != 0;
    MediaPlayback().musicOn = m_app.m_musicOn != 0;
    CSelectMediaDlg dialog(kind, doc, FALSE, this);
    dialog.DoModal();
    UpdateTitle();
}

void CMainFrame::OnSongs() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    MediaPlayback().musicOn = m_app.m_musicOn != 0;
    CMidiListDlg dialog(doc, doc->m_songs, this);
    if (dialog.DoModal() == IDOK) {
        doc->m_songs = dialog.m_result;
        doc->SetModifiedFlag();
    }
    UpdateTitle();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A key or button pressed while the splash shows only hides it.
    if (CSplashWnd::PreTranslateAppMessage(message))
        return 0;
    if (message == mfc::WM_CLOSE) {
        // The rules dialog hands its pending edits to the map first, so that
        // the question to save knows of them.
        CloseRulesDlg();
        if (!SaveModified())
            return 0;
        if (CQuorEditDoc* doc = Doc())
            doc->OnCloseDocument();
        CSplashWnd::HideSplashScreen();
        DestroyWindow();
        return 0;
    }
    if (message == WM_KINGDOMS_CHANGED && m_rulesDlg != nullptr)
        m_rulesDlg->RefreshKingdomNames();
    if (message == mfc::WM_QUERYENDSESSION)
        return SaveModified() ? 1 : 0;
    if (message == mfc::WM_DESTROY)
        DestroyMiniMap();
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnRules() {
    if (m_rulesDlg != nullptr) {
        m_rulesDlg->ShowWindow(mfc::SW_SHOW);
        m_rulesDlg->SetFocus();
        return;
    }
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    auto* dialog = new CRulesDlg(*doc, this);
    dialog->onClosed = [this] { m_rulesDlg = nullptr; };
    if (!dialog->CreateModeless()) {
        dialog->onClosed = nullptr;
        delete dialog;
        return;
    }
    m_rulesDlg = dialog;
}

void CMainFrame::CloseRulesDlg() {
    if (m_rulesDlg == nullptr)
        return;
    CRulesDlg* dialog = m_rulesDlg;
    dialog->OnCancel();
    // A refused pending name keeps the dialog open; the map goes all the
    // same, so the dialog goes too, without the name.
    if (m_rulesDlg == dialog)
        dialog->Close();
    m_rulesDlg = nullptr;
}

void CMainFrame::PostNcDestroy() {
    if (m_app.m_pMainWnd == this) {
        m_app.m_pMainWnd = nullptr;
        mfc::AfxPostQuitMessage(0);
    }
    delete this;
}
