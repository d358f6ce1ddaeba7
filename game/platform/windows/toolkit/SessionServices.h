// What the control toolkit uses of the game session: the game's root window,
// whose rectangle is the screen. Popups keep at least a strip of themselves
// inside it when they are dragged.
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
};

CToolkitSessionServices& GetToolkitSessionServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitSessionServices(CToolkitSessionServices* services);
