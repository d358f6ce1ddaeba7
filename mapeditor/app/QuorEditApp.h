// The map editor's application: one running editor per user, the resource
// bundle, the engine started in its fixed order, the settings with their
// checks, the definition lists by category, the player colour table, the
// tool list, the map document with its main frame, the command line with the
// switch NOFILEVERSION, the map-file dialog and the splash window. On exit the
// settings are written and the engine stopped in the reverse order.
#pragma once

#include "compat/mfc/App.h"
#include "mapeditor/model/DocumentHost.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CQuorEditDoc;
struct TObjectDef;

// The command line: the framework's shell command (a map to open, or a new
// map), "nologo" against the splash, and the editor's own NOFILEVERSION.
class CQuorEditCommandLineInfo {
public:
    enum EShellCommand { FileNew, FileOpen };
    // One word of the command line: a switch (without its '-' or '/') or a
    // plain parameter.
    void ParseParam(const char* param, bool isFlag, bool isLast);

    int m_bNoFileVersion = 0;
    // The first file named on the command line.
    std::string m_strFileName;
    bool m_bShowSplash = true;
    EShellCommand m_nShellCommand = FileNew;
};

// Splits the program's arguments into switches and parameters and hands
// them to `info`. A word is a switch when it starts with '-', or with '/' and
// holds no other '/' (so that a Linux path stays a parameter).
void ParseCommandLine(const std::vector<std::string>& args, CQuorEditCommandLineInfo& info);

// The ordered tool ids of the tool list: the editing tools, then one
// placement tool per palette class (a class the palette lists twice gets one
// tool), then the item tools.
std::vector<WORD> BuildToolIdList();

// The player colour table entry: blue, green, red, 0.
using TPlayerColour = std::array<BYTE, 4>;
// Entry 0 is neutral grey; 1 to 8 the players, read from the colour bar
// image's 15-bit pixels at x 0 and row (k - 1) * height / 8.
std::array<TPlayerColour, 9> BuildPlayerColourTable(const std::vector<WORD>& barPixels, int width,
                                                    int height);

// The definition lists by category.
enum EDefinitionList {
    DEFLIST_UNITS_A,
    DEFLIST_UNITS_B,
    DEFLIST_UNITS_C,
    DEFLIST_UNITS_D,
    DEFLIST_BUILDINGS_A,
    DEFLIST_BUILDINGS_B,
    DEFLIST_BUILDINGS_C,
    DEFLIST_BUILDINGS_D,
    DEFLIST_UPGRADES,
    DEFLIST_RESEARCHES,
    DEFLIST_COUNT
};

class CQuorEditApp : public mfc::CWinApp {
public:
    CQuorEditApp();
    ~CQuorEditApp() override;

    // The program's arguments (argv[1] on), kept for InitInstance.
    void SetCommandLine(int argc, char** argv);
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;

    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();
    // Opens a map file in the document; false when it was refused.
    bool OpenDocumentFile(const std::string& path);
    // A file from the recent-file list or dropped on the window: the work
    // on the open map is offered for saving first, then the file opens.
    BOOL OpenDocumentFile(const char* path) override;
    // The map-file dialog: TRUE with `fileName` when the user chose a file.
    BOOL PromptMapFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL openDialog);

    CQuorEditDoc* GetDocument() const { return m_doc.get(); }
    // True while InitInstance opens or makes the first map.
    bool IsStarting() const { return m_starting; }
    CMainFrame* GetMainFrame() const;
    // The settings from the profile, checked; then written back at exit.
    void LoadSettings();
    void SaveSettings();

    CQuorEditCommandLineInfo m_cmdInfo;
    std::string m_strExeDir;
    std::string m_strCampaignsDir;
    std::string m_strMapsDir;

    std::vector<TObjectDef*> m_definitionLists[DEFLIST_COUNT];
    std::array<TPlayerColour, 9> m_playerColours{};
    std::vector<WORD> m_toolIds;
    int m_soundOn = 0;
    int m_musicOn = 0;

private:
    bool StartEngine();
    void StopEngine();
    void BuildDefinitionLists();
    void LoadPlayerColours();

    std::vector<std::string> m_args;
    std::unique_ptr<mfc::CSingleInstance> m_instance;
    std::unique_ptr<CDocumentHost> m_host;
    std::unique_ptr<CQuorEditDoc> m_doc;
    bool m_classRegistered = false;
    bool m_starting = false;
    bool m_fileSystemStarted = false;
    bool m_stringsStarted = false;
    bool m_graphicsStarted = false;
    bool m_imagesStarted = false;
    bool m_dataLoaded = false;
    bool m_terrainSetsLoaded = false;
    bool m_coloursStarted = false;
};

// The folder of the last map file chosen, the first folder of every map-file
// dialog.
std::string& LastMapFolder();
// A string of the editors' resources; empty when there is none.
std::string EditorString(UINT id);
