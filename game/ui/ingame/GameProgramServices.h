// The production side of the program services (ProgramServices.h): the game
// modules, the in-game start-up chain around the definitions, rules and sound,
// the per-frame work of the view, the sound and the network, the activation,
// the cursors and the configuration check. The program installs it at
// start-up; the in-game interface's start-up builds on it.
#pragma once

#include "game/session/ProgramServices.h"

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
