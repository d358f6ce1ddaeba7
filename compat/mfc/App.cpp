/*
 * Runs the program object and its frame windows on Qt. Menus, toolbars and accelerators from the
 * resource bundle become QActions that carry a command id; a triggered action goes to its frame as
 * WM_COMMAND, and OnCmdMsg offers a command to the active view, the frame and then the program.
 * Before the event loop blocks, the frames refresh their actions along that same route. The
 * program pointer, the frame list and the picture registries are shared by the whole process
 * without a lock, so use them from the GUI thread.
 */
#include "compat/mfc/App.h"

#include "compat/mfc/ResourceBundle.h"
#include "compat/mfc/WndPrivate.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
#include <unistd.h>

namespace mfc {

namespace {

// The program object built last. Its constructor sets this and its destructor clears it, so code
// that may run outside that span checks for null.
CWinApp* g_app = nullptr;
// Frames enter in their constructor and leave in their destructor; the list does not own them.
std::vector<CFrameWnd*> g_frames;

// Map entries stay at their address when others are added, which the pointers given out by
// LoadCursorResource depend on.
std::map<UINT, QCursor>& Cursors() {
    static std::map<UINT, QCursor> cursors;
    return cursors;
}

// "&Open...\tCtrl+O": the text before the tab.
QString MenuText(const std::string& text) {
    // The part after the tab is dropped because the real shortcuts come from the accelerator
    // table; see LoadFrame.
    const size_t tab = text.find('\t');
    return QString::fromStdString(tab == std::string::npos ? text : text.substr(0, tab));
}

// The local files that a drag carries, in its order.
std::vector<std::string> DraggedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    // Links that are not local files are passed over, so a drag of web addresses alone yields an
    // empty list and is not accepted.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

// Takes files dropped on a frame's window to the frame.
class CFileDropFilter : public QObject {
public:
    // The parent is the frame's window and owns the filter. The frame may go first, so it calls
    // Detach, after which events find a null frame.
    CFileDropFilter(CFrameWnd* frame, QObject* parent) : QObject(parent), m_frame(frame) {}
    void Detach() { m_frame = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag-enter and drag-move events both derive from QDropEvent, so one cast serves
            // for the two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            if (m_frame != nullptr && !DraggedFiles(drag->mimeData()).empty()) {
                // Qt delivers a drop just where the drag before it was accepted.
                drag->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = DraggedFiles(drop->mimeData());
            if (m_frame == nullptr || files.empty())
                return false;
            drop->acceptProposedAction();
            m_frame->OnDropFiles(files);
            return true;
        }
        default:
            return false;
        }
    }

private:
    CFrameWnd* m_frame;
};

} // namespace

// ---- Recent files ----

CRecentFileList::CRecentFileList(UINT firstCommand, std::string section, std::string entryPrefix, int size)
    : m_firstCommand(firstCommand), m_section(std::move(section)), m_entryPrefix(std::move(entryPrefix)),
      m_size(std::max(size, 0)) {}

namespace {

// Two names of one file: the same path once made absolute and plain.
bool SameFile(const std::string& a, const std::string& b) {
    // The comparison works on the text of the paths: "/a/b/../c.txt" equals "/a/c.txt", links are
    // not followed and the files need not exist. The error code keeps a failure from throwing.
    std::error_code ec;
    const std::filesystem::path pa = std::filesystem::absolute(a, ec).lexically_normal();
    const std::filesystem::path pb = std::filesystem::absolute(b, ec).lexically_normal();
    return pa == pb;
}

} // namespace

// Puts the file at the front, removes its older mention and cuts the list to size. With room for
// three, adding b to a, b, c gives b, a, c, and adding d to a, b, c gives d, a, b.
void CRecentFileList::Add(const std::string& path) {
    if (path.empty() || m_size == 0)
        return;
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A path that cannot be made absolute is kept as it was given.
    if (ec)
        full = path;
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [&](const std::string& f) { return SameFile(f, full); }),
                  m_files.end());
    m_files.insert(m_files.begin(), full);
    if (static_cast<int>(m_files.size()) > m_size)
        m_files.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < GetCount())
        m_files.erase(m_files.begin() + index);
}

// Keys count from 1, so the prefix "File" reads File1, File2 and so on. Empty entries are skipped,
// which closes gaps in the stored list.
void CRecentFileList::ReadList(const CSettingsStore& settings) {
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        const std::string file = settings.GetString(m_section, m_entryPrefix + std::to_string(i + 1), "");
        if (!file.empty())
            m_files.push_back(file);
    }
}

bool CRecentFileList::WriteList(CSettingsStore& settings) const {
    bool ok = true;
    // Goes through the full size and not just the files present, so a list that shrank from three
    // to two overwrites its old third entry with an empty string.
    for (int i = 0; i < m_size; ++i) {
        const std::string file = i < GetCount() ? m_files[static_cast<size_t>(i)] : std::string();
        const std::string key = m_entryPrefix + std::to_string(i + 1);
        // Entries never written stay away while they would be empty.
        if (file.empty() && !settings.Has(m_section, key))
            continue;
        // The write stands before `&& ok`, so one failed entry does not keep the later ones from
        // being written.
        ok = settings.WriteString(m_section, key, file) && ok;
    }
    return ok;
}

// Builds "&1 path" for index 0, where the digit after '&' is the item's mnemonic. An index outside
// the list gives empty text.
std::string CRecentFileList::MenuText(int index) const {
    if (index < 0 || index >= GetCount())
        return std::string();
    const std::filesystem::path path(m_files[static_cast<size_t>(index)]);
    std::string shown = path.string();
    constexpr size_t kLongest = 48;
    // A path longer than 48 bytes is cut to its last folder and file name, such as
    // ".../maps/level.dat".
    if (shown.size() > kLongest) {
        const std::string folder = path.parent_path().filename().string();
        shown = ".../" + (folder.empty() ? std::string() : folder + "/") + path.filename().string();
    }
    // A '&' of the path is shown, not taken as the mnemonic.
    std::string text = "&" + std::to_string(index + 1) + " ";
    // "R&D.txt" comes out as "R&&D.txt", which Qt draws with a single '&'.
    for (const char c : shown) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

// ---- Application ----

CWinApp::CWinApp(const char* appName) : m_pszAppName(nullptr), m_appName(appName != nullptr ? appName : "") {
    // The public pointer looks into m_appName, so that string must not change afterwards.
    m_pszAppName = m_appName.c_str();
    g_app = this;
    // The whole id range of recent files goes to one handler, which works out the list index from
    // the id.
    OnCommandRangeEntry(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](UINT id) { OnOpenRecentFile(id); });
    // A dispatcher exists once the QApplication does. Build that first; without a dispatcher
    // nothing is connected, and OnIdle is not called from here.
    if (QAbstractEventDispatcher* dispatcher =
            QAbstractEventDispatcher::instance(qApp != nullptr ? qApp->thread() : nullptr)) {
        // The lambda captures nothing and looks up g_app on each call, so it finds null once the
        // program object is gone.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
            if (g_app != nullptr)
                g_app->OnIdle(0);
        });
    }
}

CWinApp::~CWinApp() {
    // Takes back the override cursors this object still has on Qt's stack.
    while (m_waitDepth > 0)
        EndWaitCursor();
    // A program object built later may have taken the pointer over; it must keep it.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

int CWinApp::Run() {
    // Without an application, a main window or its widget there is no event loop to enter, and the
    // result comes straight from ExitInstance.
    if (qApp != nullptr && m_pMainWnd != nullptr && m_pMainWnd->GetWidget() != nullptr)
        QApplication::exec();
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) {
    // An update handler may create or destroy frames. The loop therefore runs over a copy of the
    // list and looks each frame up in the real one before touching it.
    for (CFrameWnd* frame : std::vector<CFrameWnd*>(g_frames)) {
        if (std::find(g_frames.begin(), g_frames.end(), frame) != g_frames.end() &&
            frame->GetWidget() != nullptr)
            frame->UpdateCommandStates();
    }
    return FALSE;
}

// Together with SetProfileName this picks the settings file. The two may come in either order,
// since the later call builds the path from both names. If no profile name is set yet, the
// program's name serves.
void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key != nullptr ? key : "";
    m_pszRegistryKey = m_registryKey.c_str();
    if (m_profileName.empty())
        SetProfileName(m_appName.c_str());
    m_settings = CSettingsStore(CSettingsStore::PathFor(m_registryKey, m_profileName));
    m_settings.Load();
}

void CWinApp::SetProfileName(const char* profile) {
    m_profileName = profile != nullptr ? profile : "";
    m_pszProfileName = m_profileName.c_str();
    // Before the registry key is known the name is just remembered; SetRegistryKey then loads the
    // file.
    if (!m_registryKey.empty()) {
        m_settings = CSettingsStore(CSettingsStore::PathFor(m_registryKey, m_profileName));
        m_settings.Load();
    }
}

// The profile functions pass a null section, entry or text on as an empty string.
int CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
    return m_settings.GetInt(section != nullptr ? section : "", entry != nullptr ? entry : "", defaultValue);
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    return CString(m_settings.GetString(section != nullptr ? section : "", entry != nullptr ? entry : "",
                                        defaultValue != nullptr ? defaultValue : ""));
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    return m_settings.WriteInt(section != nullptr ? section : "", entry != nullptr ? entry : "", value)
               ? TRUE
               : FALSE;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    return m_settings.WriteString(section != nullptr ? section : "", entry != nullptr ? entry : "",
                                  value != nullptr ? value : "")
               ? TRUE
               : FALSE;
}

// Call this after the registry key and profile name are set, because the list is read from the
// settings as they stand now. A maximum of 0 leaves the program without a list.
void CWinApp::LoadStdProfileSettings(UINT maxFiles) {
    m_recentFiles.reset();
    if (maxFiles == 0)
        return;
    // The list cannot be longer than the id range of its menu items; both ends of the range count,
    // hence the + 1.
    const int size = static_cast<int>(std::min<UINT>(maxFiles, ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1));
    m_recentFiles = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File", size);
    m_recentFiles->ReadList(m_settings);
}

// The list is written to the settings on each addition and not just at exit.
void CWinApp::AddToRecentFileList(const char* path) {
    if (m_recentFiles == nullptr || path == nullptr || *path == 0)
        return;
    m_recentFiles->Add(path);
    m_recentFiles->WriteList(m_settings);
}

BOOL CWinApp::OnOpenRecentFile(UINT id) {
    // An id below the first must be refused before the subtraction, which is unsigned and would
    // wrap to a huge number.
    if (m_recentFiles == nullptr || id < m_recentFiles->GetFirstCommand())
        return FALSE;
    const int index = static_cast<int>(id - m_recentFiles->GetFirstCommand());
    if (index >= m_recentFiles->GetCount())
        return FALSE;
    // A copy, because opening the file may reorder the list and the index would then name another
    // file.
    const std::string path = (*m_recentFiles)[index];
    if (OpenDocumentFile(path.c_str()))
        return TRUE;
    // The list may have changed meanwhile: the file leaves it by its name.
    for (int i = 0; i < m_recentFiles->GetCount(); ++i) {
        if ((*m_recentFiles)[i] == path) {
            m_recentFiles->Remove(i);
            m_recentFiles->WriteList(m_settings);
            break;
        }
    }
    return FALSE;
}

BOOL CWinApp::LoadResources(const std::string& path, std::string& error) {
    return AfxGetResourceBundle().Load(path, error) ? TRUE : FALSE;
}

// Wait cursors nest: the count follows this object's entries on Qt's override stack, and the wait
// shape stays until the outermost End.
void CWinApp::BeginWaitCursor() {
    ++m_waitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor() {
    // An End without a Begin is ignored, so it cannot take off an override cursor that other code
    // has set.
    if (m_waitDepth == 0)
        return;
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
}

// Shows the wait cursor for the lifetime of the object, so the matching End also runs on an early
// return or an exception. Without a program object it does nothing.
CWaitCursor::CWaitCursor() {
    if (g_app != nullptr)
        g_app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (g_app != nullptr)
        g_app->EndWaitCursor();
}

void RegisterCursor(UINT id, const QCursor& cursor) {
    // Registering an id again assigns to the same entry, so pointers handed out earlier show the
    // new cursor.
    Cursors()[id] = cursor;
}

namespace {

std::map<UINT, QIcon>& Icons() {
    static std::map<UINT, QIcon> icons;
    return icons;
}

} // namespace

void RegisterIcon(UINT id, const QIcon& icon) {
    Icons()[id] = icon;
}

namespace {

// A picture of width x height pixels of 0xAARRGGBB, rows from the top; a
// null image when the pixel count does not match.
QImage PictureOf(int width, int height, const std::vector<std::uint32_t>& argb) {
    // The product is taken in size_t, so large sizes do not overflow int before the comparison.
    if (width <= 0 || height <= 0 ||
        argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, argb[static_cast<std::size_t>(y) * width + x]);
    return image;
}

} // namespace

void RegisterIcon(UINT id, int width, int height, const std::vector<std::uint32_t>& argb) {
    const QImage image = PictureOf(width, height, argb);
    // A picture whose pixel count does not fit is dropped, and an icon registered earlier under
    // the id stays.
    if (!image.isNull())
        Icons()[id] = QIcon(QPixmap::fromImage(image));
}

// The pointer leads into the registry, which keeps ownership; null means that nothing is
// registered under the id.
const QIcon* LoadIcon(UINT id) {
    const auto it = Icons().find(id);
    return it == Icons().end() ? nullptr : &it->second;
}

namespace {

std::map<UINT, QImage>& Bitmaps() {
    static std::map<UINT, QImage> bitmaps;
    return bitmaps;
}

} // namespace

void RegisterBitmap(UINT id, int width, int height, const std::vector<std::uint32_t>& argb) {
    QImage image = PictureOf(width, height, argb);
    if (!image.isNull())
        Bitmaps()[id] = std::move(image);
}

const QImage* LoadBitmapResource(UINT id) {
    const auto it = Bitmaps().find(id);
    return it == Bitmaps().end() ? nullptr : &it->second;
}

HCURSOR CWinApp::LoadCursor(UINT id) const {
    return LoadCursorResource(id);
}

// A cursor handle here is the address of the registered QCursor. The registry owns it, so callers
// must not delete it.
HCURSOR LoadCursorResource(UINT id) {
    const auto it = Cursors().find(id);
    return it == Cursors().end() ? nullptr : &it->second;
}

void RegisterCursor(UINT id, int width, int height, const std::vector<std::uint32_t>& argb, int hotX,
                    int hotY) {
    const QImage image = PictureOf(width, height, argb);
    if (!image.isNull())
        Cursors()[id] = QCursor(QPixmap::fromImage(image), hotX, hotY);
}

// ---- Command items ----

void CActionCmdUI::Enable(BOOL on) {
    CCmdUI::Enable(on);
    m_action->setEnabled(on != FALSE);
}

void CActionCmdUI::SetCheck(int check) {
    CCmdUI::SetCheck(check);
    // An action shows no check mark until it is checkable, and actions are made without that. Any
    // value but 0 shows as checked, the undetermined state 2 included.
    m_action->setCheckable(true);
    m_action->setChecked(check != 0);
}

void CActionCmdUI::SetRadio(BOOL on) {
    CCmdUI::SetRadio(on);
    // Looks the same as a check mark and joins no exclusive group, so the handler of each item in
    // a radio set must state its own on or off.
    m_action->setCheckable(true);
    m_action->setChecked(on != FALSE);
}

void CActionCmdUI::SetText(const char* text) {
    CCmdUI::SetText(text);
    m_action->setText(QString::fromUtf8(text != nullptr ? text : ""));
}

// ---- Frames ----

CFrameWnd::CFrameWnd() {
    g_frames.push_back(this);
}

CFrameWnd::~CFrameWnd() {
    // Once off the list, the frame is passed over by OnIdle even if its loop is still running over
    // a copy.
    g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), this), g_frames.end());
    m_actions.clear();
    if (m_dropFilter != nullptr)
        static_cast<CFileDropFilter*>(m_dropFilter)->Detach();
}

// m_main must exist already, as it becomes the owner of the action; m_actions just keeps a
// pointer. The id is stored as the action's data, where FindCommandAction and UpdateCommandStates
// read it.
QAction* CFrameWnd::MakeAction(UINT id, const std::string& text) {
    auto* action = new QAction(MenuText(text), m_main);
    action->setData(id);
    // The prompt of the command's string shows in the status bar.
    if (const std::string* prompt = AfxGetResourceBundle().FindString(id))
        action->setStatusTip(QString::fromStdString(prompt->substr(0, prompt->find('\n'))));
    QObject::connect(action, &QAction::triggered, action,
                     [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    // Being listed here is what brings the action into the idle refresh.
    m_actions.push_back(action);
    return action;
}

// Builds the window in a fixed order: m_main first, since the actions need it as parent, then the
// menus, then the accelerators, which look for the menu's actions. A resource missing from the
// bundle leaves its part out, and a frame that already has a window is refused.
BOOL CFrameWnd::LoadFrame(UINT resourceId, CWnd* parent) {
    if (GetWidget() != nullptr)
        return FALSE;
    m_main = new QMainWindow(parent != nullptr ? parent->GetWidget() : nullptr);
    const CResourceBundle& bundle = AfxGetResourceBundle();
    if (const std::string* title = bundle.FindString(resourceId))
        m_main->setWindowTitle(QString::fromStdString(*title));
    if (const TMenuTemplate* menu = bundle.FindMenu(resourceId)) {
        // A std::function, so that the lambda can call itself for popups inside popups. Inside a
        // popup, command 0 is a separator; on the menu bar such an item is skipped.
        std::function<void(QMenu*, const std::vector<TMenuItem>&)> fill =
            [&](QMenu* into, const std::vector<TMenuItem>& items) {
                for (const TMenuItem& item : items) {
                    if (item.popup)
                        fill(into->addMenu(MenuText(item.text)), item.children);
                    else if (item.command == 0)
                        into->addSeparator();
                    else
                        into->addAction(MakeAction(item.command, item.text));
                }
            };
        for (const TMenuItem& item : menu->items) {
            if (item.popup)
                fill(m_main->menuBar()->addMenu(MenuText(item.text)), item.children);
            else if (item.command != 0)
                m_main->menuBar()->addAction(MakeAction(item.command, item.text));
        }
    }
    if (const std::vector<TAccelerator>* keys = bundle.FindAccelerators(resourceId)) {
        for (const TAccelerator& key : *keys) {
            const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key.keys));
            // Keys Qt cannot read are left out rather than bound to nothing.
            if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
                continue;
            QAction* action = FindCommandAction(key.command);
            if (action == nullptr) {
                // A key whose command has no menu item gets an action without text. It is added to
                // the window itself, since a shortcut works just for an action that belongs to
                // some widget.
                action = MakeAction(key.command, "");
                m_main->addAction(action);
            }
            // The key is added to those already set, so a command with two accelerators answers to
            // both.
            QList<QKeySequence> shortcuts = action->shortcuts();
            shortcuts.push_back(sequence);
            action->setShortcuts(shortcuts);
        }
    }
    AttachWidget(m_main, parent, resourceId);
    // The program's activation comes to the frame as WM_ACTIVATEAPP.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, m_main,
                     [this](Qt::ApplicationState state) {
                         // The window is the context of this connection, so it ends when the
                         // window is destroyed.
                         SendMessage(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
                     });
    return TRUE;
}

// Forgets the pointers to things the window owns before the base class takes it down, so that a
// refresh during the teardown finds no actions to touch.
BOOL CFrameWnd::DestroyWindow() {
    m_actions.clear();
    // The window (with the filter it owns) may outlive this call.
    if (m_dropFilter != nullptr)
        static_cast<CFileDropFilter*>(m_dropFilter)->Detach();
    m_dropFilter = nullptr;
    m_main = nullptr;
    m_activeView = nullptr;
    return CWnd::DestroyWindow();
}

// Buttons share the QAction of the menu item for their command, so enabling, checks and triggering
// stay the same in both places. Returns null before LoadFrame or for an unknown toolbar id.
QToolBar* CFrameWnd::AddToolBar(UINT id) {
    const std::vector<UINT>* buttons = AfxGetResourceBundle().FindToolBar(id);
    if (m_main == nullptr || buttons == nullptr)
        return nullptr;
    QToolBar* bar = m_main->addToolBar(QString::number(id));
    // Qt tells toolbars apart by object name when it saves and restores a window's layout.
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(id));
    for (UINT command : *buttons) {
        if (command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = FindCommandAction(command);
        // The command's string is "prompt\ntip": the tip names the button,
        // the prompt shows in the status bar.
        const std::string* text = AfxGetResourceBundle().FindString(command);
        const std::string full = text != nullptr ? *text : std::to_string(command);
        // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open". Without a newline
        // the whole string serves as both, and a command without a string shows its number.
        const size_t newline = full.find('\n');
        const std::string tip = newline == std::string::npos ? full : full.substr(newline + 1);
        const std::string prompt = full.substr(0, newline);
        if (action == nullptr)
            action = MakeAction(command, tip);
        if (action->statusTip().isEmpty())
            action->setStatusTip(QString::fromStdString(prompt));
        action->setToolTip(QString::fromStdString(tip));
        // Icons are looked up now, so register them before adding the toolbar. An action that
        // already has an icon keeps it.
        if (const QIcon* icon = LoadIcon(command); icon != nullptr && action->icon().isNull())
            action->setIcon(*icon);
        bar->addAction(action);
    }
    return bar;
}

// When a command stands in several menus, this finds the action made first, and that one receives
// the shortcuts.
QAction* CFrameWnd::FindCommandAction(UINT id) const {
    for (QAction* action : m_actions) {
        if (action->data().toUInt() == id)
            return action;
    }
    return nullptr;
}

void CFrameWnd::SetCentralWindow(CWnd* wnd) {
    // Qt's main window takes ownership of the widget and deletes the central widget it had before.
    if (m_main != nullptr && wnd != nullptr && wnd->GetWidget() != nullptr)
        m_main->setCentralWidget(wnd->GetWidget());
}

// The first target to answer TRUE ends the search, so a view can take a command away from the
// frame or the program. The probe flag is handed on unchanged, so asking and doing follow one
// path.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (m_activeView != nullptr && m_activeView->OnCmdMsg(id, code, ui, probe))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, ui, probe))
        return TRUE;
    return g_app != nullptr && g_app->OnCmdMsg(id, code, ui, probe);
}

void CFrameWnd::UpdateRecentFileItem(QAction* action, UINT id) {
    // The item's own text is kept for the empty list.
    if (!action->property("ownText").isValid())
        action->setProperty("ownText", action->text());
    // With two files listed, items 0 and 1 show them and the rest are hidden. With no files, item
    // 0 stays visible but disabled under its own text, so the menu keeps a placeholder.
    const CRecentFileList* list = g_app != nullptr ? g_app->GetRecentFileList() : nullptr;
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (list != nullptr && index < list->GetCount()) {
        action->setText(QString::fromStdString(list->MenuText(index)));
        action->setStatusTip(QString::fromStdString((*list)[index]));
        action->setEnabled(true);
        action->setVisible(true);
    } else if (index == 0) {
        action->setText(action->property("ownText").toString());
        action->setStatusTip(QString());
        action->setEnabled(false);
        action->setVisible(true);
    } else {
        action->setVisible(false);
    }
}

// Works after LoadFrame, as it needs the window. Repeating a call with the same value installs no
// second filter.
void CFrameWnd::DragAcceptFiles(BOOL accept) {
    if (m_main == nullptr)
        return;
    m_main->setAcceptDrops(accept != FALSE);
    auto* filter = static_cast<CFileDropFilter*>(m_dropFilter);
    if (accept && filter == nullptr) {
        filter = new CFileDropFilter(this, m_main);
        m_main->installEventFilter(filter);
        m_dropFilter = filter;
    } else if (!accept && filter != nullptr) {
        m_main->removeEventFilter(filter);
        filter->Detach();
        // Deletion waits for the event loop, because this call may come from a drop that the
        // filter itself is still handling.
        filter->deleteLater();
        m_dropFilter = nullptr;
    }
}

void CFrameWnd::OnDropFiles(const std::vector<std::string>& files) {
    if (files.empty() || g_app == nullptr)
        return;
    if (m_main != nullptr)
        m_main->activateWindow();
    // One document is opened per drop; further files are ignored.
    g_app->OpenDocumentFile(files.front().c_str());
}

// Walks m_actions directly, so an update handler must not add a toolbar or destroy this window
// while it runs.
void CFrameWnd::UpdateCommandStates() {
    for (QAction* action : m_actions) {
        const UINT id = action->data().toUInt();
        // Recent-file items take their state from the list and are not put to the update handlers.
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
            UpdateRecentFileItem(action, id);
            continue;
        }
        // A fresh object per action, so m_bHandled speaks for this command alone; what the handler
        // sets goes straight to the action.
        CActionCmdUI ui(action);
        ui.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        // An item no handler updates is enabled while some target handles
        // its command.
        if (!ui.m_bHandled)
            action->setEnabled(OnCmdMsg(id, CN_COMMAND, nullptr, true) != FALSE);
    }
}

// ---- Single instance ----

CSingleInstance::CSingleInstance(std::string name) : m_name(std::move(name)) {}

// Stops listening for later instances. The file lock is released when its QLockFile is destroyed
// with this object, so the object must live as long as the program should count as running.
CSingleInstance::~CSingleInstance() {
    if (m_server != nullptr)
        m_server->close();
}

// Returns TRUE in the first instance and FALSE in a later one, after asking the first to come
// forward. The lock file decides which is which, and the local socket just carries the request.
BOOL CSingleInstance::Acquire() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The user id in the name lets different users run the program side by side, even where they
    // share the temporary folder.
    const QString base = QString::fromStdString(m_name) + "-" + QString::number(getuid());
    m_lock = std::make_unique<QLockFile>(folder + "/" + base + ".lock");
    // The lock is held for the whole run. With 0 its age does not make it stale, whereas Qt's
    // default of 30 seconds could let a second instance take it over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Another instance runs: ask it to come forward.
        QLocalSocket socket;
        socket.connectToServer(base);
        // Each wait ends after 500 ms, so a first instance that does not respond cannot block this
        // one for long. The answer is FALSE either way.
        if (socket.waitForConnected(500)) {
            socket.write("activate\n");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
        }
        m_lock.reset();
        return FALSE;
    }
    // A crashed run can leave its socket file behind, and listen would then fail. This must come
    // after the lock is won, or it would remove the socket of a running instance.
    QLocalServer::removeServer(base);
    m_server = std::make_unique<QLocalServer>();
    // If listening fails the result is still TRUE: this instance holds the lock but cannot be
    // asked to come forward.
    if (m_server->listen(base)) {
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
            // One signal may stand for several waiting peers, so the loop empties the queue. The
            // connection itself is the request; the bytes sent are not read.
            while (QLocalSocket* peer = m_server->nextPendingConnection()) {
                QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                // A callback replaces the default behaviour, which brings the main window to the
                // front.
                if (m_activate) {
                    m_activate();
                } else if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetWidget() != nullptr) {
                    QWidget* w = main->GetWidget();
                    // Raising does not bring back a minimised window, so it is restored first.
                    if (w->isMinimized())
                        w->showNormal();
                    w->raise();
                    w->activateWindow();
                }
            }
        });
    }
    return TRUE;
}

} // namespace mfc
