#include "game/ui/ingame/GameProgramServices.h"

#include "compat/Display.h"
#include "compat/FileSystem.h"
#include "compat/Process.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/ImageCache.h"
#include "game/net/NetService.h"
#include "game/net/NetSession.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/MathTables.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ProgramState.h"
#include "game/session/ScenarioRules.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"

#include <memory>
#include <string>

namespace {

// The definition tables that a game needs.
constexpr DWORD kGameDataTables =
    LOADDATA_EQUATIONS | LOADDATA_DRAWDEFS | LOADDATA_SOUNDDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS;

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
