// The application object, frame windows with menus, tool bars and
// accelerators from the resource bundle, command routing and the idle update
// of command states, and a single running instance per user.
#pragma once

#include "compat/mfc/SettingsStore.h"
#include "compat/mfc/Wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QIcon;
class QImage;
class QLocalServer;
class QLockFile;
class QMainWindow;
class QMenuBar;
class QToolBar;

namespace mfc {

class CControlBar;
class CFrameWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Runs the event loop until the main window ends; returns ExitInstance's
    // result.
    virtual int Run();
    // Called when the event loop has nothing to do: updates the states of
    // every command item (menu items, tool-bar buttons) of live frames.
    // Returns FALSE (no more idle work wanted).
    virtual BOOL OnIdle(LONG count);

    // Settings in place of the registry: SetRegistryKey chooses the file
    // (the key's parts as folders under the configuration folder, the
    // profile as its name).
    void SetRegistryKey(const char* key);
    void SetProfileName(const char* profile);
    int GetProfileInt(const char* section, const char* entry, int defaultValue);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    CSettingsStore& GetSettings() { return m_settings; }

    // Loads the resource bundle; FALSE with `error` when it cannot.
    BOOL LoadResources(const std::string& path, std::string& error);

    // The wait cursor over every window until the matching end; calls nest.
    void BeginWaitCursor();
    void EndWaitCursor();
    int GetWaitCursorDepth() const { return m_waitDepth; }

    // A cursor of the bundle's cursor table, drawn by the program.
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(UINT id) const { return mfc::LoadStandardCursor(id); }

    const char* m_pszAppName;
    const char* m_pszRegistryKey = nullptr;
    const char* m_pszProfileName = nullptr;
    CWnd* m_pMainWnd = nullptr;

private:
    std::string m_appName;
    std::string m_registryKey;
    std::string m_profileName;
    CSettingsStore m_settings;
    int m_waitDepth = 0;
};

// Shows the wait cursor while it lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Cursors and icons drawn by the program, by resource id.
void RegisterCursor(UINT id, const QCursor& cursor);
void RegisterIcon(UINT id, const QIcon& icon);
// Registers an icon drawn as `width` x `height` pixels, 0xAARRGGBB each, rows
// from the top; a pixel count that does not match registers nothing.
void RegisterIcon(UINT id, int width, int height, const std::vector<std::uint32_t>& argb);
// A cursor drawn by the program: width x height pixels of 0xAARRGGBB, with
// its hot spot.
void RegisterCursor(UINT id, int width, int height, const std::vector<std::uint32_t>& argb, int hotX,
                    int hotY);
// The icon of a resource id, null when none was registered.
const QIcon* LoadIcon(UINT id);
// Bitmaps drawn by the program (strips of small pictures for image lists):
// width x height pixels of 0xAARRGGBB, rows from the top; a pixel count that
// does not match registers nothing.
void RegisterBitmap(UINT id, int width, int height, const std::vector<std::uint32_t>& argb);
// The bitmap of a resource id, null when none was registered.
const QImage* LoadBitmapResource(UINT id);

// The state of one command item (a menu or tool-bar action).
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(QAction* action) : m_action(action) {}
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetRadio(BOOL on = TRUE) override;
    void SetText(const char* text) override;

private:
    QAction* m_action;
};

// A top-level window with a menu bar, tool bars and accelerators made from
// the bundle. Commands go to the active view, then the frame, then the
// application.
class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // The window with the menu and accelerators of resource `resourceId`.
    virtual BOOL LoadFrame(UINT resourceId, CWnd* parent = nullptr);
    // Adds a tool bar with the bundle's button list `id`; null when the
    // bundle has none.
    QToolBar* AddToolBar(UINT id);
    // The action of a command on the menu or a tool bar (the first made).
    QAction* FindCommandAction(UINT id) const;
    const std::vector<QAction*>& CommandActions() const { return m_actions; }

    void SetActiveView(CWnd* view) { m_activeView = view; }
    CWnd* GetActiveView() const { return m_activeView; }
    // Puts a window in the frame's middle.
    void SetCentralWindow(CWnd* wnd);

    // ---- Control bars (ControlBars.h) ----
    // The sides bars may dock at (CBRS_ALIGN_ bits).
    void EnableDocking(DWORD align);
    // Docks a bar into a dock bar (AFX_IDW_DOCKBAR_*); a dock bar its docking
    // does not allow takes the first side it allows.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 59419);
    // Shows or hides a bar (`delay` is accepted: the change is made at once).
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The bars' places, sizes and visibility under `profile` in the
    // application's settings, and back. A stored layout that does not read
    // leaves the bars as they are; a floating bar restored where no screen
    // shows it docks again.
    void SaveBarState(const char* profile) const;
    void LoadBarState(const char* profile);
    // The frame's bars made so far, in order.
    const std::vector<CControlBar*>& ControlBars() const { return m_bars; }
    QMainWindow* GetMainWindow() const { return m_main; }

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe = false) override;
    // The command items end with the window.
    BOOL DestroyWindow() override;
    // Updates the states of the frame's command items from the handlers.
    void UpdateCommandStates();

private:
    QAction* MakeAction(UINT id, const std::string& text);
    QMainWindow* m_main = nullptr;
    std::vector<QAction*> m_actions;
    CWnd* m_activeView = nullptr;
    std::vector<CControlBar*> m_bars;
    DWORD m_dockAlign = 0;
    friend class CControlBar;
};

// One running instance per user and name: the first process holds a lock
// file and listens on a local socket; a later one finds the lock held, tells
// the first to come forward, and should end.
class CSingleInstance {
public:
    explicit CSingleInstance(std::string name);
    ~CSingleInstance();
    // TRUE when this process is the only one; otherwise the running one has
    // been asked to come forward.
    BOOL Acquire();
    // What the running instance does when asked (default: raise the main
    // window).
    void SetActivateHandler(std::function<void()> handler) { m_activate = std::move(handler); }

private:
    std::string m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_activate;
};

} // namespace mfc
