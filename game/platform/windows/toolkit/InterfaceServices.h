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
class CWindow;

// A bound key reaches the window of its key group (and the modal key handler)
// as this message, with the key code as first parameter.
constexpr DWORD WMSG_HOTKEY = 514;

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

    // The smaller interface font; null before it is loaded. Not owned.
    virtual CFont* GetSmallInterfaceFont();
    // The colour of message texts, and the help style's text and background.
    virtual TColorRGB GetMessageTextColour();
    virtual TColorRGB GetHelpTextColour();
    virtual TColorRGB GetHelpBackgroundColour();
    // Whether a key (a Windows key code) is held down, from the game's input.
    virtual bool IsKeyDown(int virtualKey);
    // The input's mouse position in desktop coordinates; false when unknown.
    virtual bool GetMousePos(TPoint* point);
    // The modal key handler: a window that receives every key as WMSG_HOTKEY
    // while it is installed, and an argument of its own. Popups save the
    // handler, install themselves and put the saved one back when they close.
    // The defaults keep the pair here.
    virtual void GetModalKeyHandler(CWindow** handler, void** argument);
    virtual void SetModalKeyHandler(CWindow* handler, void* argument);
    // A key group whose bound keys reach `window` as WMSG_HOTKEY; answers the
    // group id (0: none made). The defaults make no groups.
    virtual int AddHotkeyGroup(CWindow* window);
    virtual void BindHotkey(int key, int group, LPARAM first, LPARAM second);
    virtual void RemoveHotkeyGroup(int group);

private:
    CWindow* m_pModalHandler = nullptr;
    void* m_pModalArgument = nullptr;
};

// The installed services (defaults when none are installed).
CToolkitInterfaceServices& GetToolkitInterfaceServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitInterfaceServices(CToolkitInterfaceServices* services);
