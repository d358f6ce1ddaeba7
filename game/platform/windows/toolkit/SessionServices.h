// What the control toolkit uses of the game session: the game's root window,
// whose rectangle is the screen (popups keep at least a strip of themselves
// inside it when they are dragged, and centre themselves on it), and the
// pause that a message window holds in a game without network.
//
// The session installs its services at start; without them (and in tests that
// do not install a fake) the screen is the popup's desktop.
#pragma once

class CWindow;

class CToolkitSessionServices {
public:
    CToolkitSessionServices() = default;
    CToolkitSessionServices(const CToolkitSessionServices&) = delete;
    CToolkitSessionServices& operator=(const CToolkitSessionServices&) = delete;
    virtual ~CToolkitSessionServices();

    // The game's root window; null when the game has not set one.
    virtual CWindow* GetScreenWindow();
    // True while a network game is set up or running (default: false).
    virtual bool IsNetworkGame();
    // Pauses the game for a reason; ResumeGame ends the pause. The defaults
    // do nothing (no game runs).
    virtual void PauseGame(int reason, int flag);
    virtual void ResumeGame();
};

CToolkitSessionServices& GetToolkitSessionServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitSessionServices(CToolkitSessionServices* services);
