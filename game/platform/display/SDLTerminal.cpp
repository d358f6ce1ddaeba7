#include "game/platform/display/SDLTerminal.h"

#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "compat/WindowSystem.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/windows/RectList.h"

#include <algorithm>
#include <cstring>
#include <utility>

static_assert(FRAME_PIXELS_8 == PIXEL_KIND_8 && FRAME_PIXELS_555 == PIXEL_KIND_555 &&
              FRAME_PIXELS_565 == PIXEL_KIND_565 && FRAME_PIXELS_24 == PIXEL_KIND_24 &&
              FRAME_PIXELS_32 == PIXEL_KIND_32);

namespace {

const char kCSDLTerminal[] = "CSDLTerminal";
const char kCSDLWindow[] = "CSDLWindow";

// Events read on one pass of Pump at most, so that a flood of input cannot
// hold the frame loop.
constexpr int MAX_EVENTS_PER_PUMP = 4096;

// The sizes a window on the desktop can always take.
constexpr std::pair<int, int> kWindowSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

// Every mode size is offered in each of these pixel kinds.
constexpr int kModeKinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32};

constexpr int DEVICE_TEXT_SIZE = 128;

// The device table of the display library.
struct TDisplayDevices {
    bool loaded = false;
    int count = 0;
    struct {
        char driverName[DEVICE_TEXT_SIZE];
        char description[DEVICE_TEXT_SIZE];
    } entries[MAX_DISPLAY_DEVICES] = {};
};

TDisplayDevices g_devices;

void CopyText(char* to, const char* from) {
    const std::size_t length = std::min<std::size_t>(std::strlen(from), DEVICE_TEXT_SIZE - 1);
    std::memcpy(to, from, length);
    to[length] = 0;
}

} // namespace

const char* const CLASSID_CSDLTerminal = kCSDLTerminal;
const char* const CLASSID_CSDLWindow = kCSDLWindow;
const char ERR_CREATINGWND[] = "CREATINGWND";

// ---------------------------------------------------------------------------
// The display library

int LoadDirectDraw() {
    if (g_devices.loaded)
        return 0;
    if (!StartWindowSystem())
        return 1;
    // A driver that draws nowhere, which the window system took of its own
    // accord, is no display: the program then runs on the memory terminal.
    if (GetDisplayDeviceCount() == 0 || !WindowSystemShows()) {
        StopWindowSystem();
        return 1;
    }
    g_devices.loaded = true;
    return 0;
}

void UnloadDirectDraw() {
    if (!g_devices.loaded)
        return;
    StopWindowSystem();
    g_devices = TDisplayDevices{};
}

int EnumerateDisplayDevices() {
    g_devices.count = 0;
    for (auto& entry : g_devices.entries)
        entry.driverName[0] = entry.description[0] = 0;
    if (!g_devices.loaded)
        return 0;
    const int count = std::min(GetDisplayDeviceCount(), MAX_DISPLAY_DEVICES);
    for (int i = 0; i < count; ++i) {
        GetDisplayDeviceName(i, g_devices.entries[i].description, DEVICE_TEXT_SIZE);
        CopyText(g_devices.entries[i].driverName, GetDisplayDriverName());
    }
    g_devices.count = count;
    return count;
}

void GetDisplayDevice(int index, char* driverName, char* description) {
    if (index < 0 || index >= MAX_DISPLAY_DEVICES)
        return;
    if (driverName)
        CopyText(driverName, g_devices.entries[index].driverName);
    if (description)
        CopyText(description, g_devices.entries[index].description);
}

CTerminal* CreateDXTerminal(CMsgHeap* sink, int device) {
    auto* terminal = new CSDLTerminal(sink, true, device);
    if (!terminal->IsReady()) {
        delete terminal;
        return nullptr;
    }
    return terminal;
}

CTerminal* CreateOSTerminal(CMsgHeap* sink) {
    auto* terminal = new CSDLTerminal(sink, false, 0);
    if (!terminal->IsReady()) {
        delete terminal;
        return nullptr;
    }
    return terminal;
}

// ---------------------------------------------------------------------------
// CSDLTerminal

CSDLTerminal::CSDLTerminal(CMsgHeap* sink, bool fullScreen, int device)
    : CTerminal(sink), m_bFullScreen(fullScreen), m_nDevice(device) {
    m_bStarted = StartWindowSystem() != FALSE;
    if (!m_bStarted)
        return;
    const int devices = GetDisplayDeviceCount();
    if (devices <= 0)
        return;
    if (m_nDevice < 0 || m_nDevice >= devices)
        m_nDevice = 0;
    BuildModes();
    m_bReady = !m_modes.empty();
    // The screen saver runs unless the program asks otherwise.
    AllowDisplayScreenSaver(TRUE);
}

CSDLTerminal::~CSDLTerminal() {
    // The windows go while the terminal is still this terminal.
    while (m_pWindows)
        RemoveWindow(m_pWindows);
    if (m_pCapture)
        CaptureDisplayMouse(FALSE);
    DestroyDisplayCursor(m_hCursor);
    m_hCursor = nullptr;
    if (m_bStarted)
        StopWindowSystem();
}

TClassID CSDLTerminal::GetClassID() const {
    return CLASSID_CSDLTerminal;
}

void* CSDLTerminal::IsA(TClassID id) {
    return id == CLASSID_CSDLTerminal ? this : CTerminal::IsA(id);
}

void CSDLTerminal::BuildModes() {
    TDisplayMode listed[MAX_TERMINAL_MODES];
    const int count = GetDisplayModes(m_nDevice, listed, MAX_TERMINAL_MODES);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i)
        sizes.emplace_back(listed[i].width, listed[i].height);
    TDisplayMode desktop{};
    const bool haveDesktop = GetDesktopDisplayMode(m_nDevice, &desktop) != FALSE;
    if (haveDesktop) {
        sizes.emplace_back(desktop.width, desktop.height);
        m_nDesktopWidth = desktop.width;
        m_nDesktopHeight = desktop.height;
    }
    if (!m_bFullScreen)
        sizes.insert(sizes.end(), std::begin(kWindowSizes), std::end(kWindowSizes));
    // The smallest sizes first: when the table is full the large ones stay out.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());

    m_modes.clear();
    for (const auto& size : sizes)
        for (int kind : kModeKinds)
            if (int(m_modes.size()) < MAX_TERMINAL_MODES)
                m_modes.push_back({size.first, size.second, kind});
    m_wCurrentMode = 0;
    for (std::size_t i = 0; i < m_modes.size() && haveDesktop; ++i)
        if (m_modes[i].width == desktop.width && m_modes[i].height == desktop.height &&
            m_modes[i].pixelFormat == desktop.pixels)
            m_wCurrentMode = WORD(i + 1);
}

CSDLWindow* CSDLTerminal::FindWindow(DWORD windowId) const {
    for (COSWindow* window = m_pWindows; window && windowId; window = window->GetNext()) {
        auto* sdlWindow = static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow));
        if (sdlWindow && GetDisplayWindowId(sdlWindow->GetHandle()) == windowId)
            return sdlWindow;
    }
    return nullptr;
}

BOOL CSDLTerminal::Pump() {
    if (m_bReady) {
        TDisplayEvent event;
        for (int i = 0; i < MAX_EVENTS_PER_PUMP && PollDisplayEvent(&event); ++i)
            Route(event);
    }
    const BOOL result = CTerminal::Pump();
    if (m_bQuit) {
        m_bQuit = false;
        return 0;
    }
    return result;
}

void CSDLTerminal::Route(const TDisplayEvent& event) {
    CSDLWindow* first = m_pWindows ? static_cast<CSDLWindow*>(m_pWindows->IsA(CLASSID_CSDLWindow)) : nullptr;
    switch (event.kind) {
    case DISPLAY_EVENT_QUIT: {
        // The system asks the program to end: the main window is asked to
        // close, so that the program decides, as for its close button.
        if (!first) {
            m_bQuit = true;
            return;
        }
        TDisplayEvent close = event;
        close.kind = DISPLAY_EVENT_CLOSE;
        first->Queue(close);
        return;
    }
    case DISPLAY_EVENT_DISPLAYCHANGED:
    case DISPLAY_EVENT_FRAMELOST:
        for (COSWindow* window = m_pWindows; window; window = window->GetNext())
            if (auto* sdlWindow = static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow)))
                sdlWindow->Queue(event);
        return;
    default:
        break;
    }
    CSDLWindow* target = FindWindow(event.windowId);
    // Input without a window goes where it would have gone; events of windows
    // that are not this terminal's are not its own.
    if (!target && (event.windowId == 0 || !FindDisplayWindow(event.windowId))) {
        switch (event.kind) {
        case DISPLAY_EVENT_KEYDOWN:
        case DISPLAY_EVENT_KEYUP:
        case DISPLAY_EVENT_TEXT:
            target = m_pFocus ? static_cast<CSDLWindow*>(m_pFocus->IsA(CLASSID_CSDLWindow)) : first;
            break;
        case DISPLAY_EVENT_MOUSEMOVE:
        case DISPLAY_EVENT_BUTTONDOWN:
        case DISPLAY_EVENT_BUTTONUP:
            target = m_pMouseWindow ? m_pMouseWindow : first;
            break;
        default:
            break;
        }
    }
    if (target)
        target->Queue(event);
}

void CSDLTerminal::Quit() {
    m_bQuit = true;
}

COSWindow* CSDLTerminal::CreateWindow() {
    if (!m_bReady || (m_bFullScreen && m_pWindows))
        return nullptr;
    auto* window = new CSDLWindow(this);
    if (!window->GetHandle()) {
        RemoveWindow(window);
        return nullptr;
    }
    if (m_nIconId)
        window->ApplyIcon(m_nIconId);
    return window;
}

COSWindow* CSDLTerminal::WindowFromPoint(const TPoint* point) {
    for (COSWindow* window = m_pWindows; window; window = window->GetNext())
        if (PtInRect(window->GetWindowRect(), point->x, point->y))
            return window;
    return nullptr;
}

COSWindow* CSDLTerminal::GetCursorPos(TPoint* point) {
    *point = m_ptCursor;
    return m_bFullScreen ? m_pWindows : m_pMouseWindow;
}

void CSDLTerminal::SetPointer(CSDLWindow* window, int x, int y) {
    m_ptCursor = {std::int16_t(x), std::int16_t(y)};
    m_pMouseWindow = window;
}

void CSDLTerminal::ShowCursor() {
    ShowDisplayCursor(TRUE);
}

void CSDLTerminal::HideCursor() {
    ShowDisplayCursor(FALSE);
}

void CSDLTerminal::SetCapture(COSWindow* window) {
    if (!m_bFullScreen) {
        auto* former = m_pCapture ? static_cast<CSDLWindow*>(m_pCapture->IsA(CLASSID_CSDLWindow)) : nullptr;
        if (former && former != window)
            former->m_nMouseState = 1;
        if (auto* holder = window ? static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow)) : nullptr)
            holder->m_nMouseState = 2;
    }
    if (window != m_pCapture)
        CaptureDisplayMouse(window ? TRUE : FALSE);
    m_pCapture = window;
}

CCursor* CSDLTerminal::GetCursor() {
    return m_bFullScreen ? nullptr : m_pCursorImage;
}

void CSDLTerminal::SetCursor(CCursor* cursor) {
    if (m_bFullScreen)
        return;
    if (cursor != m_pCursorImage || !m_hCursor) {
        DestroyDisplayCursor(m_hCursor);
        m_hCursor = MakeSystemCursor(cursor);
        m_pCursorImage = cursor;
    }
    SetDisplayCursor(m_hCursor);
}

HCURSOR CSDLTerminal::MakeSystemCursor(const CCursor* cursor) {
    // No picture: the system's arrow, made as a cursor of its own (the
    // window system's default would be whatever the desktop behind shows).
    if (!cursor)
        return GetSystemDisplayCursor(DISPLAY_CURSOR_ARROW);
    // The game's own picture with its colours (the outline with it) where
    // the window system takes coloured cursors, else the two-colour masks.
    std::vector<DWORD> argb;
    int width = 0;
    int height = 0;
    if (BuildCursorColours(cursor, argb, width, height)) {
        if (HCURSOR coloured =
                CreateDisplayColourCursor(argb.data(), width, height, cursor->GetHotX(), cursor->GetHotY()))
            return coloured;
    }
    const int size = GetDisplayCursorSize();
    const std::size_t bytes = std::size_t((size + 7) / 8) * std::size_t(size);
    std::vector<BYTE> andMask(bytes);
    std::vector<BYTE> xorMask(bytes);
    if (!BuildCursorMasks(cursor, size, andMask.data(), xorMask.data()))
        return nullptr;
    return CreateDisplayCursor(andMask.data(), xorMask.data(), size, cursor->GetHotX(), cursor->GetHotY());
}

void CSDLTerminal::SetActiveWindow(COSWindow* window) {
    if (m_bFullScreen)
        return;
    m_pActiveWindow = window;
    if (auto* sdlWindow = window ? static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow)) : nullptr) {
        SetFocus(window);
        sdlWindow->ApplyCursor();
    }
}

BOOL CSDLTerminal::IsKeyDown(int virtualKey) {
    return virtualKey >= 0 && virtualKey < VK_COUNT && m_keys[std::size_t(virtualKey)] ? 1 : 0;
}

void CSDLTerminal::SetKeyState(int virtualKey, int sideKey, bool down) {
    if (sideKey > 0 && sideKey < VK_COUNT) {
        m_keys[std::size_t(sideKey)] = down;
        // The plain code is down while either side is.
        switch (sideKey) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            m_keys[VK_SHIFT] = m_keys[VK_LSHIFT] || m_keys[VK_RSHIFT];
            return;
        case VK_LCONTROL:
        case VK_RCONTROL:
            m_keys[VK_CONTROL] = m_keys[VK_LCONTROL] || m_keys[VK_RCONTROL];
            return;
        case VK_LMENU:
        case VK_RMENU:
            m_keys[VK_MENU] = m_keys[VK_LMENU] || m_keys[VK_RMENU];
            return;
        default:
            break;
        }
    }
    if (virtualKey > 0 && virtualKey < VK_COUNT)
        m_keys[std::size_t(virtualKey)] = down;
}

DWORD CSDLTerminal::GetModifiers() const {
    DWORD modifiers = 0;
    if (m_keys[VK_MENU])
        modifiers |= TEV_MOD_ALT;
    if (m_keys[VK_CONTROL])
        modifiers |= TEV_MOD_CTRL;
    if (!m_bFullScreen && m_keys[VK_SHIFT])
        modifiers |= TEV_MOD_SHIFT;
    return modifiers;
}

COSWindow* CSDLTerminal::GetFocus() {
    return m_bFullScreen ? m_pWindows : m_pFocus;
}

void CSDLTerminal::SetFocus(COSWindow* window) {
    if (m_bFullScreen)
        window = m_pWindows;
    auto* sdlWindow = window ? static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow)) : nullptr;
    if (!sdlWindow || sdlWindow == m_pFocus)
        return;
    FocusDisplayWindow(sdlWindow->GetHandle());
    m_pFocus = sdlWindow;
}

WORD CSDLTerminal::GetCurrentMode() {
    return m_wCurrentMode;
}

BOOL CSDLTerminal::SetMode(WORD mode) {
    if (!m_bReady || mode == 0 || mode > m_modes.size())
        return 0;
    if (mode == m_wCurrentMode)
        return 1;
    const TMode& wanted = m_modes[mode - 1];
    if (m_bFullScreen) {
        for (COSWindow* window = m_pWindows; window; window = window->GetNext()) {
            auto* sdlWindow = static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow));
            if (sdlWindow && sdlWindow->IsOpen() &&
                !SetDisplayWindowFullScreen(sdlWindow->GetHandle(), wanted.width, wanted.height))
                return 0;
        }
    }
    m_wCurrentMode = mode;
    for (COSWindow* window = m_pWindows; window;) {
        COSWindow* next = window->GetNext();
        TRect rect = window->GetWindowRect();
        TRect limit;
        window->GetRect(&limit, 0);
        window->SetRect(&limit, 0);
        window->SetRect(&rect, 1);
        if (window->GetBackBitmap())
            window->SetBackBuffer(wanted.pixelFormat);
        if (!m_bFullScreen)
            window->PostEvent(TEV_DISPLAYCHANGE, 0, 0, nullptr);
        window = next;
    }
    return 1;
}

WORD CSDLTerminal::NextMode(WORD mode) {
    return mode < m_modes.size() ? WORD(mode + 1) : 0;
}

BOOL CSDLTerminal::GetModeInfo(WORD mode, int* width, int* height, int* pixelFormat) {
    if (mode == 0 || mode > m_modes.size())
        return 0;
    const TMode& m = m_modes[mode - 1];
    if (width)
        *width = m.width;
    if (height)
        *height = m.height;
    if (pixelFormat)
        *pixelFormat = m.pixelFormat;
    return 1;
}

void CSDLTerminal::GetDisplaySize(int* width, int* height) const {
    if (m_wCurrentMode != 0 && m_wCurrentMode <= m_modes.size()) {
        *width = m_modes[m_wCurrentMode - 1].width;
        *height = m_modes[m_wCurrentMode - 1].height;
        return;
    }
    *width = m_nDesktopWidth;
    *height = m_nDesktopHeight;
}

DWORD CSDLTerminal::GetTime() {
    return GetTickCount();
}

TError CSDLTerminal::SetOption(DWORD id, LPARAM value) {
    switch (id) {
    case TOPT_NOSCREENSAVER:
        m_dwFlags = value ? m_dwFlags | SDLTERM_NOSCREENSAVER : m_dwFlags & ~SDLTERM_NOSCREENSAVER;
        AllowDisplayScreenSaver(value ? FALSE : TRUE);
        return nullptr;
    case TOPT_VIDEOMEMORY:
        m_dwFlags = value ? m_dwFlags | SDLTERM_VIDEOMEMORY : m_dwFlags & ~SDLTERM_VIDEOMEMORY;
        return nullptr;
    case TOPT_FLIP:
        m_dwFlags = value ? m_dwFlags | SDLTERM_FLIP : m_dwFlags & ~SDLTERM_FLIP;
        return nullptr;
    case TOPT_ICON: {
        m_nIconId = int(value);
        bool found = true;
        for (COSWindow* window = m_pWindows; window; window = window->GetNext())
            if (auto* sdlWindow = static_cast<CSDLWindow*>(window->IsA(CLASSID_CSDLWindow)))
                found = sdlWindow->ApplyIcon(m_nIconId) && found;
        return found ? nullptr : ERR_NOTFOUND;
    }
    case TOPT_EXTRACTRESOURCE:
        return ERR_NOTIMPLEMENTED;
    default:
        return nullptr;
    }
}

TError CSDLTerminal::GetOption(DWORD id, void* value) {
    if (!value)
        return nullptr;
    switch (id) {
    case TOPT_VIDEOMEMORY:
        *static_cast<LPARAM*>(value) = (m_dwFlags & SDLTERM_VIDEOMEMORY) ? 1 : 0;
        return nullptr;
    case TOPT_FLIP:
        *static_cast<LPARAM*>(value) = (m_dwFlags & SDLTERM_FLIP) ? 1 : 0;
        return nullptr;
    default:
        return nullptr;
    }
}

void CSDLTerminal::WindowUnlinked(COSWindow* window) {
    CTerminal::WindowUnlinked(window);
    if (m_pCapture == window) {
        m_pCapture = nullptr;
        CaptureDisplayMouse(FALSE);
    }
    if (m_pFocus == window)
        m_pFocus = nullptr;
    if (m_pMouseWindow == window)
        m_pMouseWindow = nullptr;
}
