// Runs the game program as main does, headless, in a given program folder, and
// puts back the process-wide state a run leaves. Shared by the program tests'
// fixture and the screen tour, so that both start every run alike.
#pragma once

#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MainMenu.h"

#include <functional>
#include <string>

// The process-wide state of the program as a fresh process has it.
inline void ResetProgramRunState() {
    InitProgramState();
    InitGameConfig();
    InitStartSettings();
    InitFrameLoopState();
    ResetGraphicsSettings();
    InitGameSessionState();
    InitPlayerSetupTable();
    InitDemoState();
    ResetMenuMusic();
    ResetCustomMapOwnSettings();
}

// Runs the program on `commandLine` with its quor.ini and data in `folder`.
// `watch` is asked after every frame pass and ends the run (RequestExit) once
// it answers true, or after `maxPasses` passes. The caller resets the state
// around the run.
inline int RunGameMainHeadless(const std::string& folder, const std::string& commandLine,
                               const std::function<bool()>& watch, int maxPasses) {
    SetProgramDirectoryOverride(folder.c_str());
    TProgramEntry& entry = GetProgramState().entry;
    // The switch counts only as the last word of the line.
    entry.commandLine = commandLine + " -multiinst";
    entry.headless = true;
    int passes = 0;
    entry.afterFramePass = [&] {
        if (!GetFrameLoopState().running)
            return;
        if (watch() || ++passes >= maxPasses)
            RequestExit(0);
    };
    return GameMain();
}
