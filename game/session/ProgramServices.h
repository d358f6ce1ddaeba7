// What the game program's start-up, frame loop and shutdown use of the
// subsystems above the session and of the session's own later parts: the
// in-game interface's module start-ups, cursors and game screen, the front
// end's loading screen, the configuration check of the object core, the game
// flow's destruction of a game, the per-frame work of the view, the sound
// output, the network and the lock-step session, and the system log.
//
// Each subsystem installs its services when it lands; until then a default
// does nothing and succeeds, so the program opens its window, runs its frame
// loop and shuts down. DoneGameUi's default writes the settings back, as the
// in-game shutdown chain does.
#pragma once

#include "compat/WinTypes.h"

class CDC;
class CDesktop;

class CProgramServices {
public:
    virtual ~CProgramServices() = default;
    // Colours, image cache, fonts and two further modules / their clean-up.
    virtual bool InitGameModules() { return true; }
    virtual void DoneGameModules() {}
    virtual void ShowLoadingScreen(const char* textKey) { (void)textKey; }
    virtual void HideLoadingScreen() {}
    // The loading screen's text of a stage.
    virtual void SetLoadingText(const char* textKey) { (void)textKey; }
    // The sound and video devices match the configuration.
    virtual bool CheckHardwareConfig() { return true; }
    // The in-game module start-up and shutdown chains.
    // The defaults start and free the scenario script registry.
    virtual void InitGameUi();
    virtual void DoneGameUi();
    virtual void LoadCursors(int hardware) { (void)hardware; }
    virtual void FreeCursors() {}
    // Creates the main game screen on the desktop.
    virtual void CreateGameScreen(CDesktop* desktop) { (void)desktop; }
    // Draws the software cursor over the painted desktop, into its context.
    virtual void DrawSoftwareCursor(CDC* dc) { (void)dc; }
    // After each frame loop: the game is destroyed and its map data freed.
    // The defaults run the game session's own DestroyGame and FreeSessionData.
    virtual void DestroyGame();
    virtual void FreeSessionData();

    // One pass of the frame loop, in this order around the terminal's pump.
    virtual void ViewFrame() {}
    virtual void UpdateSound() {}
    virtual void PumpNetMessages() {}
    // Runs the simulation up to the game time at the terminal's clock; only
    // while a session and the thread manager exist.
    // The default runs the game session's StepGameSession.
    virtual void StepSession(DWORD clock);

    // A network or single-player session exists: closing asks first.
    virtual bool HasSession() { return false; }
    virtual void ResumeSessionIfPaused() {}
    // Issues the "Quit Game" command.
    virtual void IssueQuitGame() {}

    // Activation: pausing and resuming the game and its sound.
    virtual void OnDeactivate() {}
    virtual void OnActivate() {}

    // The system information into LOGS\Quor.log.
    virtual void WriteSystemLog();
    // Starts the setup program at the end of the run.
    virtual void RunSetupProgram() {}
};

// Installs the services; null puts back the defaults.
void SetProgramServices(CProgramServices* services);
CProgramServices& GetProgramServices();
