// What the control toolkit uses of the in-game interface: the help text table,
// the interface's default font and text colour, and the game view's edge
// scrolling, which must keep running while the pointer is over a button at a
// screen edge.
//
// The interface installs its services when it starts and takes them away when
// it ends; tests install a fake. Without installed services there is no help
// table, no default font, the default text colour is white and edge scrolling
// does nothing.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/DC.h"
#include "game/platform/windows/Font.h"

class CHashIni;

class CToolkitInterfaceServices {
public:
    CToolkitInterfaceServices() = default;
    CToolkitInterfaceServices(const CToolkitInterfaceServices&) = delete;
    CToolkitInterfaceServices& operator=(const CToolkitInterfaceServices&) = delete;
    virtual ~CToolkitInterfaceServices();

    // The help texts ("LOCAL\Help.ini"; the controls read its section
    // "HELP"); null while none is loaded. Not owned.
    virtual CHashIni* GetHelpTextTable();
    // The default interface font; null before the interface has loaded it.
    // Not owned.
    virtual CFont* GetInterfaceFont();
    // The default text colour of captions.
    virtual TColorRGB GetDefaultTextColour();
    // Hands a pointer position to the current game view's edge scrolling;
    // nothing happens when there is no game view.
    virtual void UpdateEdgeScroll(const TPoint& point);
};

// The installed services (defaults when none are installed).
CToolkitInterfaceServices& GetToolkitInterfaceServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitInterfaceServices(CToolkitInterfaceServices* services);
