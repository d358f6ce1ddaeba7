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
#include "game/session/GameStartScreens.h"
#include "game/ui/ingame/GameProgramServices.h"

#include <string>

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
