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
class QObject;
class QToolBar;

namespace mfc {

class CControlBar;
class CFrameWnd;

// The commands of the recent-file list's menu items.
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_LAST = 0xE11F;

// The files last opened or saved, the newest first, kept in the settings
// under a section of their own as entries "File1", "File2" ... An empty
// entry is no file.
class CRecentFileList {
public:
    CRecentFileList(UINT firstCommand, std::string section, std::string entryPrefix, int size);

    // The most files the list holds, and the files it holds now.
    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const std::string& operator[](int index) const { return m_files[static_cast<size_t>(index)]; }
    UINT GetFirstCommand() const { return m_firstCommand; }

    // Puts the file first; a file already in the list moves up rather than
    // standing twice, and the oldest one leaves a full list.
    void Add(const std::string& path);
    void Remove(int index);
    void ReadList(const CSettingsStore& settings);
    // False when the settings file could not be written.
    bool WriteList(CSettingsStore& settings) const;
    // The menu text of an entry: its number as the mnemonic and the file,
    // its folder shortened when the path is long.
    std::string MenuText(int index) const;

private:
    UINT m_firstCommand;
    std::string m_section;
    std::string m_entryPrefix;
    int m_size;
    std::vector<std::string> m_files;
};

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

    // Makes the recent-file list of `maxFiles` files (none for 0) and reads
    // it from the settings.
    void LoadStdProfileSettings(UINT maxFiles = 4);
    // Puts the file first in the recent-file list and writes the list to the
    // settings at once, so that it outlives the program however it ends.
    virtual void AddToRecentFileList(const char* path);
    CRecentFileList* GetRecentFileList() const { return m_recentFiles.get(); }
    // Opens a document file (a recent file chosen from the menu, a file
    // dropped on the main window); FALSE when it was not opened. The
    // application's own override does the work; the base opens nothing.
    virtual BOOL OpenDocumentFile(const char* path) {
        (void)path;
        return FALSE;
    }
    // The command of a recent-file menu item: opens that file; one that
    // cannot be opened leaves the list.
    BOOL OnOpenRecentFile(UINT id);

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
    std::unique_ptr<CRecentFileList> m_recentFiles;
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
    // Files dragged from the desktop onto the window are taken (TRUE) or
    // refused.
    void DragAcceptFiles(BOOL accept = TRUE);
    // Files dropped on the window: the first is opened through the
    // application, as a file chosen in the open dialog.
    virtual void OnDropFiles(const std::vector<std::string>& files);

private:
    QAction* MakeAction(UINT id, const std::string& text);
    // A recent-file item shows its file, or (the first) the item's own
    // text while the list is empty; the others hide then.
    void UpdateRecentFileItem(QAction* action, UINT id);
    QMainWindow* m_main = nullptr;
    std::vector<QAction*> m_actions;
    CWnd* m_activeView = nullptr;
    QObject* m_dropFilter = nullptr;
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
