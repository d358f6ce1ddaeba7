#include "game/session/ProgramSeams.h"

#include "compat/CdAudio.h"
#include "compat/Display.h"
#include "compat/FileSystem.h"
#include "compat/Process.h"
#include "compat/Socket.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/ImageCache.h"
#include "game/net/IPXAddr.h"
#include "game/net/IPXGate.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/NetSession.h"
#include "game/net/TCPAddr.h"
#include "game/net/TCPGate.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/MathTables.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CrashHandler.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/session/GameMain.h"
#include "game/session/GamePlatformServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ScenarioRules.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/CampaignFile.h"

#include <memory>
#include <string>
#include <typeinfo>

namespace {

// The definition tables that a game needs.
constexpr DWORD kGameDataTables =
    LOADDATA_EQUATIONS | LOADDATA_DRAWDEFS | LOADDATA_SOUNDDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS;

struct TProgramSeams {
    CGameProgramServices program;
    CGameStartScreens startScreens;
    CGameToolkitSession toolkit;
    CGameDataSession gameData;
    bool programInstalled = false;
    bool startScreensInstalled = false;
    bool toolkitInstalled = false;
    bool gameDataInstalled = false;
};

TProgramSeams& Seams() {
    static TProgramSeams seams;
    return seams;
}

// A seam still holds its default when the installed object is of the base
// class itself.
template <class Base> bool AtDefault(Base& installed) {
    return typeid(installed) == typeid(Base);
}

// A datagram gate of the transport that binds to any address: the transport
// is there.
template <class Gate, class Address> bool CanOpenDatagramGate() {
    // The socket layer is started for the probe alone (the network service
    // may not run yet) and let go of again.
    if (winsock::WSAStartup(winsock::MAKEWORD(1, 1)) != 0)
        return false;
    bool open = false;
    {
        Gate gate(NETGATE_DATAGRAM);
        Address any;
        any.SetAny();
        any.SetPort(0);
        open = gate.IsUsable() && gate.Bind(&any) == 0;
    }
    winsock::WSACleanup();
    return open;
}

} // namespace

// ---- The program ----

bool CGameProgramServices::InitGameModules() {
    if (InitImages() != nullptr)
        return false;
    // The colour table, the player colours and the kingdoms' colour maps
    // from the master palette: every picture of a kingdom is drawn through
    // its map.
    QuorInitColors();
    return true;
}

void CGameProgramServices::DoneGameModules() {
    QuorDoneColors();
    DoneImages();
}

namespace {
// The network event service that the program started (none when a test
// brought its own).
bool g_ownNetService = false;
constexpr BYTE kNetServiceSlots = 64;
} // namespace

void CGameProgramServices::InitGameUi() {
    // The one network event service of the program: the front end's games
    // on the network and the sessions of network games run on it.
    if (!GetNetService()) {
        g_ownNetService = CreateNetService(kNetServiceSlots) != nullptr;
        if (!g_ownNetService)
            DebugLogPrintf("The network service could not be started\n");
    }
    // Without them no game can be created: each attempt then reports its
    // own failure ("gamecreate"), and the menus still work.
    if (TError error = LoadData(kGameDataTables))
        DebugLogPrintf("The game data's definitions could not be loaded: %s\n", error);
    InitRules();
    InitMathTables();
    InitDrawMemory();
    CInterfaceServices& ui = GetInterfaceServices();
    ui.LoadTaunts();
    // A sound output that does not start leaves the game silent, after one
    // message. Sound then shows as off (the options dialog's check box, the
    // sound slider), while the player's saved choice stays for the next start.
    if (!ui.StartSoundSystem()) {
        GetSoundOptions().soundOn = false;
        const char* text = GetString("err", "sndinit", 0);
        ::SystemMessageBox(text && *text ? text : "sndinit", nullptr, 0);
    }
}

void CGameProgramServices::DoneGameUi() {
    GetInterfaceServices().EndSoundSystem();
    FreeRules();
    FreeData();
    DoneDrawMemory();
    SaveConfig();
    if (g_ownNetService) {
        DestroyNetService();
        g_ownNetService = false;
    }
}

void CGameProgramServices::ViewFrame() {
    GetInterfaceServices().PaintMainView();
}

void CGameProgramServices::LoadCursors(int hardware) {
    if (::LoadCursors(hardware != 0, GetProgramState().desktop) == 1)
        DebugLogPrintf("Some cursor pictures of the game data are missing\n");
}

void CGameProgramServices::FreeCursors() {
    ::FreeCursors();
}

void CGameProgramServices::DrawSoftwareCursor(CDC* dc) {
    ::DrawSoftwareCursor(dc);
}

void CGameProgramServices::UpdateSound() {
    GetInterfaceServices().PumpSound();
}

void CGameProgramServices::PumpNetMessages() {
    CNetService* service = GetNetService();
    if (service && service->IsStarted())
        ::PumpNetMessages();
}

bool CGameProgramServices::HasSession() {
    return GetGameSessionState().netSession != nullptr;
}

void CGameProgramServices::ResumeSessionIfPaused() {
    TNetSession* session = GetGameSessionState().netSession;
    if (session && session->IsPaused())
        session->Resume();
}

void CGameProgramServices::IssueQuitGame() {
    ::IssueQuitGame(nullptr);
}

void CGameProgramServices::OnDeactivate() {
    CInterfaceServices& ui = GetInterfaceServices();
    if (ui.HasSoundOutput())
        ui.StopAllSounds();
    if (ui.HasSoundMixer())
        ui.StopSoundMixing();
    ui.PauseMidiMusic();
    // An inactive program leaves the processor to the others.
    SetThreadIdlePriority(true);
}

void CGameProgramServices::OnActivate() {
    SetThreadIdlePriority(false);
    CInterfaceServices& ui = GetInterfaceServices();
    if (ui.HasSoundMixer())
        ui.StartSoundMixing();
    ui.ResumeMidiMusic();
}

void CGameProgramServices::RunSetupProgram() {
    std::string folder = GetProgramDirectory();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    const std::string setup = FsResolvePath((folder + "setup").c_str());
    if (!setup.empty() && FsFileExists(setup.c_str()))
        RunProgramAndWait({setup});
}

bool CGameProgramServices::CheckHardwareConfig() {
    TGameConfig& config = GetGameConfig();
    if (config.doneSetup == 0)
        return false;
    if (config.directXDevice >= 0 && !GetProgramState().memoryTerminal) {
        const int found = GetDisplayDeviceCount();
        if (config.directXDevice >= found)
            return false;
        // The chosen display exists and shows the game: a count of
        // displays that changed since it was written (or that was never
        // written) is taken anew and kept, not a reason to stop the start.
        if (config.directDrawDevices != found) {
            config.directDrawDevices = found;
            TError error = nullptr;
            const std::string path = GetConfigFilePath();
            if (std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error)); ini) {
                ini->Set("VIDEO", "DIRECTDRAW_DEVICESNUMBER", std::int32_t(found + 1));
                ini->SaveReplacing(path.c_str());
            }
        }
    }
    const TSoundOptions& sound = GetSoundOptions();
    // Counts that no setup wrote down (-1) are not checked.
    const bool recorded = sound.deviceNumber >= 0 || sound.deviceDxNumber >= 0 || sound.deviceMidiNumber >= 0;
    return !recorded || CheckSoundDevices() == 0;
}

// ---- The start screens ----

void CGameStartScreens::ShowErrorMessage(const char* key, const char* argument) {
    const char* text = GetString("err", key, 0);
    std::string message = text && *text ? text : key;
    // The argument takes the place of the text's "%s", or follows the text.
    if (argument && *argument) {
        if (const std::size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, argument);
        else
            message += std::string(" ") + argument;
    }
    ::SystemMessageBox(message.c_str(), nullptr, 0);
}

bool CGameStartScreens::ProbeTcpIp() {
    return CanOpenDatagramGate<CTCPGate, CTCPAddr>();
}

bool CGameStartScreens::ProbeIpx() {
    return CanOpenDatagramGate<CIPXGate, CIPXAddr>();
}

CHashIni* CGameStartScreens::ReadCampaignMaps(const char* campaignFile) {
    _CampaignFile* campaign = OpenCampaignFile(campaignFile);
    if (!campaign)
        return nullptr;
    TError error = nullptr;
    CHashIni* maps = OpenIniFile("MAPS\\Maps.ini", &error);
    CloseCampaignFile(campaign);
    return maps;
}

bool CGameStartScreens::StartCampaign(const char* campaignFile, const char* missionPath) {
    return ::StartCampaign(campaignFile, missionPath) == 0;
}

bool CGameStartScreens::LoadSavedGame(const char* file) {
    return ::LoadSavedGame(file) == 0;
}

bool CGameStartScreens::PlayDemo(const char* file) {
    return ::PlayDemo(file) == kDemoOk;
}

// ---- The toolkit ----

CWindow* CGameToolkitSession::GetScreenWindow() {
    return GetProgramState().desktop;
}

bool CGameToolkitSession::IsNetworkGame() {
    return ::IsNetworkGame();
}

void CGameToolkitSession::PauseGame(int reason, int flag) {
    ::PauseGame(static_cast<std::uint32_t>(reason), static_cast<std::uint16_t>(flag));
}

void CGameToolkitSession::ResumeGame() {
    ::ResumeGame();
}

// ---- The game data ----

int CGameDataSession::SystemMessageBox(const char* text, const char* caption, UINT flags) {
    return ::SystemMessageBox(text ? text : "", caption, flags);
}

TReportBuffer& CGameDataSession::GetReportBuffer() {
    m_report.cursor = GetLogCursor();
    m_report.end = GetLogEnd();
    return m_report;
}

// ---- Installing ----

void InstallProgramSeams() {
    TProgramSeams& s = Seams();
    if (AtDefault<CProgramServices>(GetProgramServices())) {
        SetProgramServices(&s.program);
        s.programInstalled = true;
    }
    if (AtDefault<CStartScreenServices>(GetStartScreenServices())) {
        SetStartScreenServices(&s.startScreens);
        s.startScreensInstalled = true;
    }
    if (AtDefault<CToolkitSessionServices>(GetToolkitSessionServices())) {
        SetToolkitSessionServices(&s.toolkit);
        s.toolkitInstalled = true;
    }
    if (AtDefault<CGameDataSessionServices>(GetGameDataSessionServices())) {
        SetGameDataSessionServices(&s.gameData);
        s.gameDataInstalled = true;
    }
    InstallGamePlatformServices();
    // The CD-audio drive: the folder CD of the program, its tracks sounding
    // through the wave-out device.
    InstallCdAudioFolder([] { return std::string(GetProgramDirectory()) + "CD"; }, MakeWaveOutCdOutput());
}

void RemoveProgramSeams() {
    RemoveCdAudioFolder();
    TProgramSeams& s = Seams();
    if (s.programInstalled && &GetProgramServices() == &s.program)
        SetProgramServices(nullptr);
    if (s.startScreensInstalled && &GetStartScreenServices() == &s.startScreens)
        SetStartScreenServices(nullptr);
    if (s.toolkitInstalled && &GetToolkitSessionServices() == &s.toolkit)
        SetToolkitSessionServices(nullptr);
    if (s.gameDataInstalled && &GetGameDataSessionServices() == &s.gameData)
        SetGameDataSessionServices(nullptr);
    RemoveGamePlatformServices();
    s.programInstalled = s.startScreensInstalled = s.toolkitInstalled = s.gameDataInstalled = false;
}
