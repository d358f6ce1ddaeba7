/*
 * Starts and shuts down the map editor and carries its file commands. InitInstance claims the
 * single instance, starts the engine, builds the definition lists, player colours, settings and
 * tools, then creates the document and frame and opens or makes the first map. The document
 * reaches dialogs, the frame and the application only through CEditorDocHost, which finds the
 * frame anew for each call. Started flags record how far start-up got, so that ExitInstance and
 * StopEngine undo just that much. The last map folder and the new-map settings are shared state,
 * read by LoadSettings and written back by SaveSettings.
 */
#include "mapeditor/app/QuorEditApp.h"

#include "compat/mfc/Dialog.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "engine/files/HashIni.h"
#include "engine/graphics/GraphicsSettings.h"
#include "gamedata/Colors.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/ExportedImages.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/ExportedSound.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/ObjectListWnd.h"
#include "mapeditor/dialogs/ConversationsDlg.h"
#include "mapeditor/dialogs/CustomSoundsDlg.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/app/SplashWnd.h"
#include "mapeditor/dialogs/NewMapDlg.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/dialogs/ObjectPropertiesDlg.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/resources/EditorResources.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/Selection.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// Both starts of the program must use the same text here, as it is what CSingleInstance is given
// to tell them apart from other programs.
constexpr const char* kInstanceName = "BrennickQuorMapEditorClass";
constexpr const char* kSettings = "Settings";
constexpr const char* kColourBars = "IMAGES\\screens\\Common\\COLOR BARS.BMP";

// A plain function taking `unsigned`, for SetEditorStringSource; ExitInstance clears it again with
// null.
std::string EditorStringSource(unsigned id) {
    return EditorString(id);
}

// The document's side of the program: dialogs, message boxes, the frame.
class CEditorDocHost : public CDocumentHost {
public:
    // Keeps only a reference, so the application must outlive the host; ExitInstance detaches the
    // host from the document before destroying it.
    explicit CEditorDocHost(CQuorEditApp& app) : m_app(app) {}

    bool AskNewMapSettings(TNewMapSettings& settings) override {
        // The new-map dialog offers the stored settings, checked first; they
        // change only when the user confirms.
        ValidateNewMapSettings(settings);
        return RunNewMapDialog(settings, m_app.m_playerColours, m_app.GetMainFrame());
    }
    // Opening demands an existing file, saving only an existing folder. The overwrite prompt is
    // added by the application's own PromptMapFileName.
    bool PromptMapFileName(std::string& path, unsigned titleId, bool open) override {
        return m_app.PromptMapFileName(path, titleId,
                                       open ? mfc::OFN_HIDEREADONLY | mfc::OFN_FILEMUSTEXIST
                                            : mfc::OFN_HIDEREADONLY | mfc::OFN_PATHMUSTEXIST,
                                       open ? TRUE : FALSE) != FALSE;
    }
    void AttachDocument(CQuorEditDoc& doc) override {
        if (CMainFrame* frame = m_app.GetMainFrame())
            frame->AttachDocument(doc);
    }
    // The tool is released before the selection is cleared, and neither happens while there is no
    // frame.
    void DeactivateTool() override {
        if (CMainFrame* frame = m_app.GetMainFrame()) {
            frame->m_wndView.ReleaseTool();
            frame->m_wndView.selection->ClearAll();
        }
    }
    void OnObjectAdded(CVisualObj* obj) override {
        if (CMainFrame* frame = m_app.GetMainFrame();
            frame != nullptr && frame->GetObjectListDlg() != nullptr)
            frame->GetObjectListDlg()->AddObject(obj);
    }
    void OnObjectRemoved(CVisualObj* obj) override {
        if (CMainFrame* frame = m_app.GetMainFrame()) {
            // The selection must drop the object whether or not the object list exists; only the
            // list's part depends on its dialog being there.
            frame->m_wndView.selection->Forget(obj);
            if (CObjectListDlg* list = frame->GetObjectListDlg())
                list->RemoveObject(obj);
        }
    }
    void EditObjectProperties(const std::vector<CVisualObj*>& selection) override {
        if (CQuorEditDoc* doc = m_app.GetDocument())
            RunObjectProperties(*doc, selection, m_app.GetMainFrame());
    }
    // The rules, custom sounds and conversations dialogs edit the map in
    // place: they close before the map goes, and its object pages follow the map's objects.
    void ReleaseMap() override {
        if (CMainFrame* frame = m_app.GetMainFrame()) {
            frame->CloseRulesDlg();
            frame->CloseCustomSoundsDlg();
            frame->CloseConversationsDlg();
        }
    }
    // Each of the three dialogs is optional and is refreshed on its own, so one that is closed
    // does not keep the others from following the change.
    void RefreshObjectList() override {
        if (CMainFrame* frame = m_app.GetMainFrame(); frame != nullptr && frame->GetRulesDlg() != nullptr)
            frame->GetRulesDlg()->RefreshObjectPage();
        if (CConversationsDlg* conversations = GetOpenConversationsDlg())
            conversations->RefreshGeneralPage();
        if (CCustomSoundsDlg* sounds = GetOpenCustomSoundsDlg())
            sounds->RefreshSourcePage();
    }
    void UpdateAllViews(int hint, const void* what) override {
        // OnUpdate takes a non-const pointer, hence the cast; the host itself does not change what
        // it points to.
        if (CMainFrame* frame = m_app.GetMainFrame())
            frame->m_wndView.OnUpdate(nullptr, hint, const_cast<void*>(what));
    }
    void ShowMessage(const std::string& text) override {
        mfc::AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
    }
    // The command is posted, not called, so OnFileNew runs from the message loop once the
    // document's current call has returned.
    void PostNewMap() override {
        // While the program starts, start-up makes the new map itself.
        if (CMainFrame* frame = m_app.GetMainFrame(); frame != nullptr && !m_app.IsStarting())
            frame->PostMessage(mfc::WM_COMMAND, ID_FILE_NEW, 0);
    }
    void BeginWait() override { m_app.BeginWaitCursor(); }
    void EndWait() override { m_app.EndWaitCursor(); }
    std::string String(unsigned id) override { return EditorString(id); }
    void SetLastMapFolder(const std::string& folder) override { LastMapFolder() = folder; }
    void AddToRecentFiles(const std::string& path) override { m_app.AddToRecentFileList(path.c_str()); }

private:
    CQuorEditApp& m_app;
};

} // namespace

// Returns a reference to one string shared by the whole program; assigning through it sets the
// folder the next file dialog starts in and the one SaveSettings stores.
std::string& LastMapFolder() {
    static std::string folder;
    return folder;
}

// An id without a string gives empty text, so callers can build messages without checking for
// null.
std::string EditorString(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// ---- Command line ----

void CQuorEditCommandLineInfo::ParseParam(const char* param, bool isFlag, bool isLast) {
    (void)isLast;
    if (isFlag) {
        // The last switch on the line decides.
        m_bNoFileVersion = strcasecmp(param, "NOFILEVERSION") == 0 ? 1 : 0;
        // Unlike the version switch this one sticks, and so order matters: "-nologo
        // -nofileversion" sets both, while "-nofileversion -nologo" hides the splash but puts
        // m_bNoFileVersion back to 0.
        if (strcasecmp(param, "nologo") == 0)
            m_bShowSplash = false;
        return;
    }
    // Only the first file name counts; later ones are ignored, as the editor holds one document.
    if (m_strFileName.empty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

void ParseCommandLine(const std::vector<std::string>& args, CQuorEditCommandLineInfo& info) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool isLast = i + 1 == args.size();
        // A leading '-' marks a switch, but a leading '/' does so only when no second slash
        // follows, since paths start with one too: "/nologo" is a switch, "/maps/a.map" a file
        // name. A word of a single character, such as "-", is taken as a file name.
        const bool flag =
            word.size() > 1 && (word[0] == '-' || (word[0] == '/' && word.find('/', 1) == std::string::npos));
        if (flag)
            info.ParseParam(word.c_str() + 1, true, isLast);
        else
            info.ParseParam(word.c_str(), false, isLast);
    }
}

// ---- Tables ----

std::vector<WORD> BuildToolIdList() {
    // These twelve ids come first and in this order; the palette's ids follow in order of first
    // appearance.
    std::vector<WORD> ids = {10145, 10150, 10149, 10146, 10147, 10148, 107, 108, 83, 10151, 76, 78};
    static const WORD kPalette[] = {
        66,  46,  51, 47,  54,  58, 59, 49, 48, 53, 45, 50,  52, 44, 55, 60, 65, 56,     //
        66,  46,  51, 47,  54,  58, 59, 49, 48, 53, 45, 50,  52, 44, 70, 60, 65, 56,     //
        66,  46,  51, 47,  54,  58, 59, 49, 48, 53, 45, 50,  52, 44, 71, 60, 65, 56, 69, //
        63,  62,  61, 67,  68,  64, 40, 41, 39, 42, 43, 133, 72, 73,                     //
        1,   3,   4,  5,   7,   6,  8,  11, 18, 14, 17, 2,                               //
        1,   3,   4,  5,   10,  34, 37, 13, 18, 12, 17,                                  //
        1,   3,   4,  7,   5,   35, 10, 33, 18, 14, 17, 2,   29,                         //
        23,  24,  25, 136, 22,  19, 20, 21, 38,                                          //
        115, 110, 26, 112, 119, 15, 32, 16, 28, 27, 30, 31,  36,                         //
    };
    // The palette rows repeat many ids, and each must be listed once. The second row, for
    // instance, adds only 70, because its other ids came with the first.
    for (const WORD id : kPalette)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    // Appended without the duplicate check: none of these five occurs above. An id added here must
    // keep that so.
    for (const WORD id : {80, 81, 103, 104, 106})
        ids.push_back(id);
    return ids;
}

// Makes entry 0 grey and reads entries 1 to 8 from the first pixel of evenly spaced rows.
// `barPixels` is laid out row by row, `width` words to a row. With a height of 160 the rows are 20
// apart, so player 3 reads row 40, at index 40 * width.
std::array<TPlayerColour, 9> BuildPlayerColourTable(const std::vector<WORD>& barPixels, int width,
                                                    int height) {
    std::array<TPlayerColour, 9> table{};
    table[0] = {128, 128, 128, 0};
    for (int k = 1; k <= 8; ++k) {
        const int row = (k - 1) * (height / 8);
        const std::size_t at = std::size_t(row) * std::size_t(width);
        // A zero width or a row beyond the pixels gives black instead of reading past the end.
        const WORD pixel = width > 0 && at < barPixels.size() ? barPixels[at] : 0;
        // Splits a 5-5-5 pixel into blue, green and red, in that order, each widened to eight bits
        // by three zero bits. 0x7C00 gives blue 0, green 0 and red 0xF8, so a full channel is 248,
        // not 255. The top bit of the word is masked away.
        table[k] = {BYTE((pixel & 0x1F) << 3), BYTE((pixel >> 2) & 0xF8), BYTE((pixel >> 7) & 0xF8), 0};
    }
    return table;
}

// ---- The application ----

CQuorEditApp::CQuorEditApp() : CWinApp("QuorEdit") {
    OnCommandEntry(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommandEntry(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommandEntry(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

// Covers an application destroyed without ExitInstance having dropped the document: with the host
// detached, the document cannot call into it during destruction.
CQuorEditApp::~CQuorEditApp() {
    if (m_doc)
        m_doc->SetHost(nullptr);
}

// Leaves out argv[0], the program's own name. The words are only stored here; InitInstance parses
// them.
void CQuorEditApp::SetCommandLine(int argc, char** argv) {
    m_args.clear();
    for (int i = 1; i < argc; ++i)
        m_args.emplace_back(argv[i]);
}

// Null before the frame is made and after a failed creation, so callers must check the result.
CMainFrame* CQuorEditApp::GetMainFrame() const {
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

// Starts the engine's parts in order and stops at the first failure. Each flag is set as soon as
// its part is up, so StopEngine can undo a partial start. Exceptions count as failure too. The
// file system must already be running, and the colours are started later, by LoadPlayerColours.
bool CQuorEditApp::StartEngine() {
    try {
        // The map view paints into a 5-5-5 bitmap: pictures, device colours
        // and the see-through drawing (the trees' shadows) take that form.
        SetScreenKind(3);
        m_stringsStarted = QuorLoadStrings() == 0;
        if (!m_stringsStarted)
            return false;
        QuorLoadTerrainSets();
        m_terrainSetsLoaded = true;
        m_graphicsStarted = QuorInitGraphics() == nullptr;
        if (!m_graphicsStarted)
            return false;
        // Pictures are read in the form the game reads them: the run-length
        // one first unless the game's ini says otherwise (a picture's
        // bitmap form carries no player colours of its own).
        std::int32_t rleFirst = 1;
        const std::string ini = (fs::path(m_strExeDir) / "quor.ini").string();
        if (CHashIni* game = ZykvOpenIni(ini.c_str(), 65)) {
            // A non-null result means the value was not read, so the default is put back whatever
            // the call left in the variable.
            if (game->Get("DEFAULTS", "RLEFIRST", rleFirst) != nullptr)
                rleFirst = 1;
            ZykvCloseIni(game);
        }
        GetGraphicsSettings().preferRle = rleFirst != 0;
        m_imagesStarted = QuorInitImages() == nullptr;
        if (!m_imagesStarted)
            return false;
        m_dataLoaded = LoadData(37) == nullptr;
        return m_dataLoaded;
    } catch (const std::exception&) {
        return false;
    }
}

// Frees only what was started and clears each flag, so a second call does nothing. Images go
// before graphics, and the file system goes last.
void CQuorEditApp::StopEngine() {
    if (m_dataLoaded)
        FreeData();
    m_dataLoaded = false;
    if (m_terrainSetsLoaded)
        QuorFreeTerrainSets();
    m_terrainSetsLoaded = false;
    if (m_coloursStarted)
        QuorDoneColors();
    m_coloursStarted = false;
    if (m_imagesStarted)
        QuorDoneImages();
    m_imagesStarted = false;
    if (m_graphicsStarted)
        QuorDoneGraphics();
    m_graphicsStarted = false;
    if (m_stringsStarted)
        QuorFreeStrings();
    m_stringsStarted = false;
    if (m_fileSystemStarted)
        QuorDoneFileSystem();
    m_fileSystemStarted = false;
}

// Sorts the definitions into lists by their flag bits. The lists hold pointers into the definition
// table, not copies, so they must be built after LoadData and are valid only as long as that
// table.
void CQuorEditApp::BuildDefinitionLists() {
    for (auto& list : m_definitionLists)
        list.clear();
    if (!g_pObjDef)
        return;
    const TObjectDef* block = g_pObjDef + kObjDefsPerBlock; // the block FindObjectDef (class, 1) reads
    // Bounded by the block size as well as the count, so the loop stays inside this one block.
    for (WORD i = 0; i < g_wObjDefCount && i < kObjDefsPerBlock; ++i) {
        auto* def = const_cast<TObjectDef*>(block + i);
        // A class id of 0 marks an entry without a definition.
        if (def->classId == 0)
            continue;
        const WORD type = def->flags;
        // Adds the definition to up to four lists that follow `first`, one for each bit set; with
        // none of the four bits it goes nowhere. This needs the four list numbers after
        // DEFLIST_UNITS_A and DEFLIST_BUILDINGS_A to be consecutive.
        const auto sort = [&](int first) {
            if (type & 0x80)
                m_definitionLists[first].push_back(def);
            if (type & 0x100)
                m_definitionLists[first + 1].push_back(def);
            if (type & 0x200)
                m_definitionLists[first + 2].push_back(def);
            if (type & 0x40)
                m_definitionLists[first + 3].push_back(def);
        };
        // The first matching kind wins. Flags 0x181 put a definition in the first two unit lists;
        // 0x1A1 also has bit 0x20, which bars it from the units, and with no other kind bit it
        // lands in no list.
        if ((type & 0x1) && !(type & 0x20))
            sort(DEFLIST_UNITS_A);
        else if (type & 0x2)
            sort(DEFLIST_BUILDINGS_A);
        else if (type & 0x8)
            m_definitionLists[DEFLIST_UPGRADES].push_back(def);
        else if (type & 0x10)
            m_definitionLists[DEFLIST_RESEARCHES].push_back(def);
    }
}

// Fills the nine player colours from the colour bar picture, or from the library if the picture
// cannot be loaded. QuorInitColors reports success with a nonzero value, unlike the start calls in
// StartEngine.
void CQuorEditApp::LoadPlayerColours() {
    m_coloursStarted = QuorInitColors() != 0;
    TImg* bars = ZykLoadImg(kColourBars);
    if (bars) {
        const int width = ZykImgWidth(bars);
        const int height = std::abs(ZykImgHeight(bars));
        // Sized for the whole picture although only the first pixel of each row is filled, because
        // BuildPlayerColourTable steps through it by full rows.
        std::vector<WORD> column(std::size_t(std::max(height, 0)) * std::max(width, 1), 0);
        for (int y = 0; y < height; ++y)
            column[std::size_t(y) * width] = WORD(ZykGetPixel(bars, 0, std::int16_t(y)));
        m_playerColours = BuildPlayerColourTable(column, width, height);
        ZykDestroyImg(bars);
        return;
    }
    // Without the colour bars the players take the library's colours.
    m_playerColours[0] = {128, 128, 128, 0};
    for (int k = 1; k <= 8; ++k) {
        // Stored blue first, the same order the colour bar path produces.
        const tagRGB rgb = QuorGetPlayerRGB(k);
        m_playerColours[k] = {rgb.blue, rgb.green, rgb.red, 0};
    }
}

void CQuorEditApp::LoadSettings() {
    m_strCampaignsDir = GetProfileString("", "CampaignsDir", m_strExeDir.c_str()).Str();
    m_strMapsDir = GetProfileString("", "MapsDir", m_strExeDir.c_str()).Str();
    TNewMapSettings& s = GetNewMapSettings();
    // Starts from the defaults, so nothing of earlier settings survives a reload.
    s = TNewMapSettings();
    // Falls back on the maps folder, so m_strMapsDir must be read before this.
    LastMapFolder() = GetProfileString(kSettings, "LastMapPath", m_strMapsDir.c_str()).Str();
    s.emptySize = GetProfileInt(kSettings, "NewEmptyMapSize", 128);
    s.emptyTerrainSet = WORD(GetProfileInt(kSettings, "NewEmptyMapTerrainSet", 1));
    // The cast keeps the low eight bits before anything is checked: a stored 257 arrives as 1, and
    // ValidateNewMapSettings sees only the 1.
    s.emptyStartTerrain = BYTE(GetProfileInt(kSettings, "NewEmptyMapStartTerrain", 1));
    s.emptyAnimals = GetProfileInt(kSettings, "NewEmptyMapAnimals", 0);
    s.emptyPatches = GetProfileInt(kSettings, "NewEmptyMapPatches", 0);
    s.emptyRocks = GetProfileInt(kSettings, "NewEmptyMapRocks", 0);
    s.rndSize = GetProfileInt(kSettings, "NewRndMapSize", 256);
    s.rndType = GetProfileInt(kSettings, "NewRndMapType", 0);
    s.rndTerrainSet = WORD(GetProfileInt(kSettings, "NewRndMapTerrainSet", 1));
    s.rndPlayers = GetProfileInt(kSettings, "NewRndMapPlayers", 2);
    s.rndAnimals = GetProfileInt(kSettings, "NewRndMapAnimals", 0);
    s.rndCliffs = GetProfileInt(kSettings, "NewRndMapCliffs", 0);
    s.rndItems = GetProfileInt(kSettings, "NewRndMapItems", 0);
    s.rndPatches = GetProfileInt(kSettings, "NewRndMapPatches", 0);
    s.rndRocks = GetProfileInt(kSettings, "NewRndMapRocks", 0);
    s.rndResources = GetProfileInt(kSettings, "NewRndMapResources", 0);
    s.rndTrees = GetProfileInt(kSettings, "NewRndMapTrees", 0);
    s.rndTowers = GetProfileInt(kSettings, "NewRndMapTowers", 0);
    s.rndGateways = GetProfileInt(kSettings, "NewRndMapGateways", 0);
    // The stored numbers may have been edited by hand, so they are checked once all are in.
    ValidateNewMapSettings(s);
    // The game's own switches for sound and music.
    m_soundOn = m_musicOn = 0;
    const std::string ini = (fs::path(m_strExeDir) / "quor.ini").string();
    if (CHashIni* game = ZykvOpenIni(ini.c_str(), 65)) {
        std::int32_t value = 0;
        // Sound counts as on only if the key was read and is nonzero; a missing ini or key leaves
        // it off. The value is set back to 0 before the music key is read, so one switch cannot
        // carry over into the other.
        m_soundOn = game->Get("SOUND", "SOUND", value) == nullptr && value != 0 ? 1 : 0;
        value = 0;
        m_musicOn = game->Get("SOUND", "MUSIC", value) == nullptr && value != 0 ? 1 : 0;
        ZykvCloseIni(game);
    }
}

// The keys must match those in LoadSettings, or a setting falls back to its default at the next
// start. CampaignsDir and MapsDir are read there but not written here.
void CQuorEditApp::SaveSettings() {
    const TNewMapSettings& s = GetNewMapSettings();
    WriteProfileString(kSettings, "LastMapPath", LastMapFolder().c_str());
    const std::pair<const char*, int> values[] = {
        {"NewEmptyMapSize", s.emptySize},
        {"NewEmptyMapTerrainSet", s.emptyTerrainSet},
        {"NewEmptyMapStartTerrain", s.emptyStartTerrain},
        {"NewEmptyMapAnimals", s.emptyAnimals},
        {"NewEmptyMapPatches", s.emptyPatches},
        {"NewEmptyMapRocks", s.emptyRocks},
        {"NewRndMapSize", s.rndSize},
        {"NewRndMapType", s.rndType},
        {"NewRndMapTerrainSet", s.rndTerrainSet},
        {"NewRndMapPlayers", s.rndPlayers},
        {"NewRndMapAnimals", s.rndAnimals},
        {"NewRndMapCliffs", s.rndCliffs},
        {"NewRndMapItems", s.rndItems},
        {"NewRndMapPatches", s.rndPatches},
        {"NewRndMapRocks", s.rndRocks},
        {"NewRndMapResources", s.rndResources},
        {"NewRndMapTrees", s.rndTrees},
        {"NewRndMapTowers", s.rndTowers},
        {"NewRndMapGateways", s.rndGateways},
    };
    for (const auto& [key, value] : values)
        WriteProfileInt(kSettings, key, value);
}

BOOL CQuorEditApp::InitInstance() {
    // One editor at a time: a second start brings the first forward.
    m_instance = std::make_unique<mfc::CSingleInstance>(kInstanceName);
    // The request may come while this editor is still starting, hence the check for a main window.
    m_instance->SetActivateHandler([this] {
        if (m_pMainWnd != nullptr)
            m_pMainWnd->ShowWindow(mfc::SW_RESTORE);
    });
    if (!m_instance->Acquire()) {
        m_instance.reset();
        return FALSE;
    }
    // From here on this process owns the instance, and ExitInstance does its work only when this
    // is set. A second start therefore ends without writing settings or stopping anything.
    m_classRegistered = true;
    // The key and profile name decide where settings are kept, so they are set before the first
    // profile read, the recent file list of four entries.
    SetRegistryKey("Brennick\\Quor");
    SetProfileName("QuorEdit");
    LoadStdProfileSettings(4);

    // The engine's file system knows the program's folder, where the
    // resource bundle lies beside the game's ini file.
    TEditorEngineStart start;
    const bool resources = StartEditorEngine("QuorEdit", start);
    // Copied before any early return, so StopEngine closes the file system even if the start
    // failed further on.
    m_fileSystemStarted = start.fileSystemStarted;
    m_strExeDir = start.programFolder;
    const std::string& engineError = start.engineError;
    // Ends without a message, because the texts themselves come from the resources. An engine
    // error, by contrast, can be shown below.
    if (!resources)
        return FALSE;
    mfc::SetMessageBoxCaption(EditorString(IDR_MAINFRAME));
    SetEditorStringSource(EditorStringSource);
    if (!engineError.empty()) {
        mfc::AfxMessageBox((EditorString(IDS_NO_GAME_FOLDER_MAP) + "\n" + engineError).c_str(),
                           MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!StartEngine()) {
        mfc::AfxMessageBox(EditorString(IDS_ENGINE_FAILED).c_str(), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The steps from here to CreateTools rely on the loaded engine: the lists read the definition
    // table and the colours read a picture.
    BuildDefinitionLists();
    LoadDefaultFishAmount();
    LoadPlayerColours();
    LoadSettings();
    m_toolIds = BuildToolIdList();
    CreateTools(m_toolIds);

    // The command line: the version switch and the splash come before the
    // main window.
    ParseCommandLine(m_args, m_cmdInfo);
    // Set before the first map is opened or made, so the switch already holds for it.
    g_bNoMapFileVersion = m_cmdInfo.m_bNoFileVersion;
    CSplashWnd::EnableSplashScreen(m_cmdInfo.m_bShowSplash);

    // The document, its host and the main frame with its view.
    m_host = std::make_unique<CEditorDocHost>(*this);
    m_doc = std::make_unique<CQuorEditDoc>();
    m_doc->SetHost(m_host.get());
    auto* frame = new CMainFrame(*this);
    // Set before Create, so GetMainFrame and the host's calls find the frame while it is being
    // created. A failure clears it again before the window is destroyed.
    m_pMainWnd = frame;
    if (!frame->Create()) {
        m_pMainWnd = nullptr;
        frame->DestroyWindow();
        return FALSE;
    }

    // The shell command: the map named on the command line, else a new map
    // from the stored settings. A map that cannot be opened gives way to a
    // new one, as Open does.
    bool started = false;
    m_starting = true;
    if (m_cmdInfo.m_nShellCommand == CQuorEditCommandLineInfo::FileOpen) {
        started = m_doc->OnOpenDocument(m_cmdInfo.m_strFileName);
        if (!started)
            started = m_doc->OnNewDocument();
    } else {
        started = m_doc->OnNewDocument();
    }
    m_starting = false;
    // Only the start-up takes the stored settings without asking: from now
    // on File > New asks, also when the editor started on a map.
    m_doc->m_showNewDialog = true;
    if (!started) {
        // The reason is copied out of the document before the frame is destroyed.
        const std::string reason = m_doc->GetLastError();
        mfc::AfxMessageBox((EditorString(IDS_ENGINE_FAILED) + "\n" + reason).c_str(), MB_OK | MB_ICONERROR);
        frame->DestroyWindow();
        return FALSE;
    }
    frame->UpdateTitle();
    frame->DragAcceptFiles();
    frame->ShowWindow(mfc::SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    return TRUE;
}

int CQuorEditApp::ExitInstance() {
    // Makes the shutdown run at most once, and not at all in a start that did not get the
    // instance.
    if (m_classRegistered) {
        m_classRegistered = false;
        SaveSettings();
        m_toolIds.clear();
        // The view lets go of its current tool before DestroyTools deletes the tools.
        if (CMainFrame* frame = GetMainFrame())
            frame->m_wndView.ReleaseTool();
        DestroyTools();
        if (m_doc) {
            // The document closes while its host is still attached, so it can close the map's
            // dialogs through ReleaseMap. Only then is the host detached and destroyed.
            m_doc->OnCloseDocument();
            m_doc->SetHost(nullptr);
            m_doc.reset();
        }
        m_host.reset();
        SetEditorStringSource(nullptr);
        CSplashWnd::HideSplashScreen();
        StopEngine();
        QuorDoneSounds();
        // Given up last, so another editor can start only once the settings are saved and the
        // engine is down.
        m_instance.reset();
    }
    return CWinApp::ExitInstance();
}

BOOL CQuorEditApp::OnIdle(LONG count) {
    return CWinApp::OnIdle(count);
}

void CQuorEditApp::OnFileNew() {
    CMainFrame* frame = GetMainFrame();
    // SaveModified returning false stops the command and leaves the current map as it is.
    if (!m_doc || (frame && !frame->SaveModified()))
        return;
    m_doc->OnNewDocument();
    if (frame)
        frame->UpdateTitle();
}

// Opens without offering to save the current map and without touching the last folder; the callers
// below do both first. The title is refreshed even on failure, since the document may have
// changed.
bool CQuorEditApp::OpenDocumentFile(const std::string& path) {
    if (!m_doc)
        return false;
    const bool ok = m_doc->OnOpenDocument(path);
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateTitle();
    return ok;
}

BOOL CQuorEditApp::OpenDocumentFile(const char* path) {
    CMainFrame* frame = GetMainFrame();
    if (path == nullptr || !m_doc || (frame && !frame->SaveModified()))
        return FALSE;
    // The copy keeps the name independent of the caller's buffer while the document opens, and it
    // also picks the overload at the end: passing `path` itself there would call this function
    // again without end.
    const std::string name = path;
    if (const char* folder = GetFilePath(name.c_str()))
        LastMapFolder() = folder;
    else
        LastMapFolder() = fs::path(name).parent_path().string();
    return OpenDocumentFile(name) ? TRUE : FALSE;
}

void CQuorEditApp::OnFileOpen() {
    CMainFrame* frame = GetMainFrame();
    if (frame && !frame->SaveModified())
        return;
    std::string name;
    if (!PromptMapFileName(name, IDS_OPEN_MAP_TITLE, mfc::OFN_HIDEREADONLY | mfc::OFN_FILEMUSTEXIST, TRUE))
        return;
    // The folder is remembered before the map is opened, so the next dialog starts there even if
    // opening fails.
    if (const char* folder = GetFilePath(name.c_str()))
        LastMapFolder() = folder;
    else
        LastMapFolder() = fs::path(name).parent_path().string();
    OpenDocumentFile(name);
}

void CQuorEditApp::OnAppAbout() {
    mfc::CDialog about(IDD_ABOUTBOX, m_pMainWnd);
    about.DoModal();
}

// Shows the file dialog starting in the last map folder. `fileName` supplies the proposed name and
// is replaced only when the user confirms; cancelling returns FALSE and leaves it unchanged.
BOOL CQuorEditApp::PromptMapFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL openDialog) {
    std::string filter = EditorString(IDR_MAINFRAME) + " (*" + kMapExtension + ")";
    // The filter is a list of name and pattern pairs, each part ended by a null character and the
    // whole by one more. The nulls are added as single characters because appending them within a
    // C string would stop at the first.
    filter += '\0';
    filter += std::string("*") + kMapExtension;
    filter += '\0';
    filter += EditorString(IDS_ALL_FILES);
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    filter += '\0';
    char file[260] = {};
    // Copies at most 259 characters. std::string::copy adds no terminator, so the zeroed last byte
    // provides it; a longer name is cut.
    fileName.copy(file, sizeof file - 1);
    mfc::CFileDialog dialog(openDialog, nullptr, nullptr,
                            mfc::OFN_HIDEREADONLY | mfc::OFN_OVERWRITEPROMPT | flags, nullptr, m_pMainWnd);
    // Kept in a local because the dialog structure holds only pointers: title, filter and file
    // buffer must all live until DoModal returns.
    const std::string title = EditorString(titleId);
    dialog.m_ofn.lpstrTitle = title.c_str();
    dialog.m_ofn.lpstrFilter = filter.c_str();
    dialog.m_ofn.nFilterIndex = 1;
    // Skips the leading dot, as the default extension is given without one while the filter
    // pattern needs it.
    dialog.m_ofn.lpstrDefExt = kMapExtension + 1;
    dialog.m_ofn.lpstrFile = file;
    dialog.m_ofn.nMaxFile = sizeof file;
    dialog.m_ofn.lpstrInitialDir = LastMapFolder().c_str();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName().Str();
    return TRUE;
}
