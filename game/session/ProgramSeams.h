// The production side of the services that the layers below the game program
// declare for it: the program's own start-up, frame and activation work, the
// start screens' session flow, and the game session as the control toolkit
// and the game-data additions see it. The program installs them at start-up
// (InstallProgramSeams) wherever the do-nothing default still stands, so that
// a test that installed its own keeps it, and takes them out again at
// shutdown.
#pragma once

#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/session/ProgramServices.h"
#include "game/session/StartScreenServices.h"

#include <string>

// What the program does around its frame loop and its activation.
class CGameProgramServices : public CProgramServices {
public:
    // The image cache; its end.
    bool InitGameModules() override;
    void DoneGameModules() override;
    // The game data's definition tables, the scenario script registry, the
    // taunts and the sound system; their end, then the settings written back.
    void InitGameUi() override;
    void DoneGameUi() override;
    // The main view's repaint pass of the frame.
    void ViewFrame() override;
    // The sound output's channel ends and the music's song ends, taken on
    // the game's thread.
    void UpdateSound() override;
    // Dispatches the network service's events and timers while it runs.
    void PumpNetMessages() override;
    bool HasSession() override;
    void ResumeSessionIfPaused() override;
    // Issues "Quit Game" with the flag 0: the program ends once every machine
    // has run it.
    void IssueQuitGame() override;
    // Stops the sounds, holds the sound output and the MIDI music, and lowers
    // the interface thread's priority to idle; undoes it all again.
    void OnDeactivate() override;
    void OnActivate() override;
    // The cursor sets of the game data on the program's desktop; their end;
    // the software cursor drawn over the painted desktop.
    void LoadCursors(int hardware) override;
    void FreeCursors() override;
    void DrawSoftwareCursor(CDC* dc) override;
    // Runs the program "setup" that lies beside the game, when there is one;
    // the message that asked for it has said how to get a good quor.ini
    // without it.
    void RunSetupProgram() override;
    // The configuration fits the machine: DONESETUP is set; with a display
    // device chosen, the recorded count of devices is the count present and
    // the choice lies below it; the recorded sound, DirectSound and MIDI
    // device counts and choices fit the devices present (counts that no
    // setup recorded are not compared).
    bool CheckHardwareConfig() override;
};

// The start screens' session flow: the campaign, saved game and demo named
// on the command line, the network probes and the error messages. The menus
// and screens of the front end stay with its own services.
class CGameStartScreens : public CStartScreenServices {
public:
    void ShowErrorMessage(const char* key, const char* argument) override;
    // A datagram socket of the transport can be opened.
    bool ProbeTcpIp() override;
    bool ProbeIpx() override;
    CHashIni* ReadCampaignMaps(const char* campaignFile) override;
    bool StartCampaign(const char* campaignFile, const char* missionPath) override;
    bool LoadSavedGame(const char* file) override;
    bool PlayDemo(const char* file) override;
};

// The toolkit's view of the session: the program's desktop is the screen, and
// a message window pauses a game without network.
class CGameToolkitSession : public CToolkitSessionServices {
public:
    CWindow* GetScreenWindow() override;
    bool IsNetworkGame() override;
    void PauseGame(int reason, int flag) override;
    void ResumeGame() override;
};

// The game-data additions' view of the session: the game's own message box
// (the missing-terrain message among others), and the report buffer of the
// crash handler and the system log, whose text LogPrintf extends.
class CGameDataSession : public CGameDataSessionServices {
public:
    int SystemMessageBox(const char* text, const char* caption, UINT flags) override;
    TReportBuffer& GetReportBuffer() override;

private:
    TReportBuffer m_report;
};

// Installs each of the services above where its default still stands, and
// the display's and terrain's services of the object core
// (InstallGamePlatformServices).
void InstallProgramSeams();
// Takes out again what InstallProgramSeams installed.
void RemoveProgramSeams();
