#include "compat/Display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct HWND__ {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool software = false; // the renderer draws into the window's own pixels
    int vsync = -1;        // as last set on the renderer
    int viewWidth = 0;     // the view the window shows, scaled
    int viewHeight = 0;
    SDL_Rect frame = {0, 0, 0, 0}; // where the frame lies in the view
    // The parts of the frame uploaded since the last present (frame
    // coordinates), and whether the next present must draw the whole view
    // (nothing shown yet, or the frame or the window changed).
    std::vector<SDL_Rect> dirty;
    bool composeAll = true;
    int shownWidth = 0; // the window's size at the last whole present
    int shownHeight = 0;
    TDisplayHitTest hitTest = nullptr;
    void* hitTestUser = nullptr;
};

struct HCURSOR__ {
    SDL_Cursor* cursor = nullptr;
};

namespace {

// Name of the window data that ties an SDL window to its HWND.
const char kWindowData[] = "quor.window";

// More parts than this between two presents are shown as a whole frame.
constexpr std::size_t kMaxDirtyRects = 256;

// Side of the cursor masks, the usual system cursor size.
constexpr int kCursorSize = 32;

struct TDisplayState {
    int cursorCount = 0; // shown while 0 or more
    // Widening tables of the 16-bit layouts to 0xAARRGGBB, made on first use.
    std::unique_ptr<DWORD[]> wide555;
    std::unique_ptr<DWORD[]> wide565;
    // The video driver whose accelerated renderer was found to draw on the
    // processor: later windows go to the software renderer at once.
    std::string processorDrawn;
};

TDisplayState& State() {
    static TDisplayState state;
    return state;
}

bool VideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// A component of `bits` bits widened to 8 by repeating its top bits, so that
// the largest value becomes 255.
DWORD Widen(DWORD value, int bits) {
    value <<= 8 - bits;
    return value | (value >> bits);
}

const DWORD* WideTable(int pixels) {
    TDisplayState& s = State();
    std::unique_ptr<DWORD[]>& table = pixels == FRAME_PIXELS_555 ? s.wide555 : s.wide565;
    if (!table) {
        table.reset(new DWORD[65536]);
        for (DWORD v = 0; v < 65536; ++v) {
            DWORD r, g, b;
            if (pixels == FRAME_PIXELS_555) {
                r = Widen((v >> 10) & 31, 5);
                g = Widen((v >> 5) & 31, 5);
                b = Widen(v & 31, 5);
            } else {
                r = Widen((v >> 11) & 31, 5);
                g = Widen((v >> 5) & 63, 6);
                b = Widen(v & 31, 5);
            }
            table[v] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return table.get();
}

int PixelsOfFormat(Uint32 format) {
    switch (format) {
    case SDL_PIXELFORMAT_INDEX8:
        return FRAME_PIXELS_8;
    case SDL_PIXELFORMAT_RGB555:
        return FRAME_PIXELS_555;
    case SDL_PIXELFORMAT_RGB565:
        return FRAME_PIXELS_565;
    case SDL_PIXELFORMAT_BGR24:
        return FRAME_PIXELS_24;
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
        return FRAME_PIXELS_32;
    default:
        // Other layouts of the same size count by their bytes per pixel.
        if (SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_INDEXED(format))
            return FRAME_PIXELS_32;
        return FRAME_PIXELS_UNKNOWN;
    }
}

HWND WindowOf(SDL_Window* window) {
    return window ? static_cast<HWND>(SDL_GetWindowData(window, kWindowData)) : nullptr;
}

SDL_HitTestResult HitTestTrampoline(SDL_Window* sdlWindow, const SDL_Point* point, void*) {
    HWND window = WindowOf(sdlWindow);
    if (!window || !window->hitTest || !window->renderer)
        return SDL_HITTEST_NORMAL;
    float x = 0;
    float y = 0;
    SDL_RenderWindowToLogical(window->renderer, point->x, point->y, &x, &y);
    switch (window->hitTest(window->hitTestUser, int(x), int(y))) {
    case DISPLAY_HIT_LEFT:
        return SDL_HITTEST_RESIZE_LEFT;
    case DISPLAY_HIT_RIGHT:
        return SDL_HITTEST_RESIZE_RIGHT;
    case DISPLAY_HIT_TOP:
        return SDL_HITTEST_RESIZE_TOP;
    case DISPLAY_HIT_TOPLEFT:
        return SDL_HITTEST_RESIZE_TOPLEFT;
    case DISPLAY_HIT_TOPRIGHT:
        return SDL_HITTEST_RESIZE_TOPRIGHT;
    case DISPLAY_HIT_BOTTOM:
        return SDL_HITTEST_RESIZE_BOTTOM;
    case DISPLAY_HIT_BOTTOMLEFT:
        return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case DISPLAY_HIT_BOTTOMRIGHT:
        return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case DISPLAY_HIT_CAPTION:
        return SDL_HITTEST_DRAGGABLE;
    default:
        return SDL_HITTEST_NORMAL;
    }
}

// Converts `width` pixels of one row of the image into 0xAARRGGBB.
void ConvertRow(const TFrameImage* image, const BYTE* from, DWORD* to, int width, const DWORD* palette) {
    switch (image->pixels) {
    case FRAME_PIXELS_8:
        for (int i = 0; i < width; ++i)
            to[i] = palette[from[i]];
        break;
    case FRAME_PIXELS_555:
    case FRAME_PIXELS_565: {
        const DWORD* wide = WideTable(image->pixels);
        for (int i = 0; i < width; ++i)
            to[i] = wide[DWORD(from[2 * i]) | DWORD(from[2 * i + 1]) << 8];
        break;
    }
    case FRAME_PIXELS_24:
        for (int i = 0; i < width; ++i, from += 3)
            to[i] = 0xFF000000u | DWORD(from[2]) << 16 | DWORD(from[1]) << 8 | from[0];
        break;
    case FRAME_PIXELS_32:
        for (int i = 0; i < width; ++i, from += 4)
            to[i] = 0xFF000000u | DWORD(from[2]) << 16 | DWORD(from[1]) << 8 | from[0];
        break;
    default:
        break;
    }
}

int BytesOfPixels(int pixels) {
    switch (pixels) {
    case FRAME_PIXELS_8:
        return 1;
    case FRAME_PIXELS_555:
    case FRAME_PIXELS_565:
        return 2;
    case FRAME_PIXELS_24:
        return 3;
    case FRAME_PIXELS_32:
        return 4;
    default:
        return 0;
    }
}

// Draws the view into the renderer's target: black, and the frame in place.
void Compose(HWND window) {
    SDL_SetRenderDrawColor(window->renderer, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer);
    if (window->texture)
        SDL_RenderCopy(window->renderer, window->texture, nullptr, &window->frame);
}

// With a renderer that draws into the window's own pixels, those pixels
// keep what the last present showed: only the parts of the frame uploaded
// since then are drawn again, and only they are handed to the screen. True
// when that was done; false when the whole view must be drawn (nothing
// uploaded, a change of the frame or the window, a scaled view).
bool PresentDirtyParts(HWND window) {
    if (!window->software || window->composeAll || window->dirty.empty() || !window->texture)
        return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->window, &width, &height);
    if (width != window->shownWidth || height != window->shownHeight)
        return false;
    float scaleX = 0;
    float scaleY = 0;
    SDL_RenderGetScale(window->renderer, &scaleX, &scaleY);
    if (scaleX != 1.0f || scaleY != 1.0f)
        return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(window->renderer, &viewport);
    std::vector<SDL_Rect> shown;
    shown.reserve(window->dirty.size());
    for (const SDL_Rect& part : window->dirty) {
        const SDL_Rect to = {window->frame.x + part.x, window->frame.y + part.y, part.w, part.h};
        if (SDL_RenderCopy(window->renderer, window->texture, &part, &to) != 0)
            return false;
        shown.push_back({viewport.x + to.x, viewport.y + to.y, to.w, to.h});
    }
    if (SDL_RenderFlush(window->renderer) != 0)
        return false;
    // The software renderer shows its pixels by updating the window's
    // surface: here only the parts drawn.
    return SDL_UpdateWindowSurfaceRects(window->window, shown.data(), int(shown.size())) == 0;
}

// The software renderer draws into the window's own pixels; they go to the
// screen as they are (through shared memory where the window system offers
// it), part by part, not through a texture of another renderer that would
// draw the whole window at every present.
SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// Whether the user chose the render driver (SDL_RENDER_DRIVER): the program
// then keeps the renderer made.
bool RenderDriverChosen() {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return chosen && *chosen;
}

// True for an OpenGL renderer whose driver rasterizes on the processor (a
// display without a graphics device, such as a virtual X server), unless the
// user chose the render driver.
bool DrawsOnProcessor(SDL_Renderer* renderer) {
    if (RenderDriverChosen())
        return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is current once it is made.
    using TGetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* rasterizer : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(text, rasterizer))
            return true;
    return false;
}

// The layout of the frame's texture: the window's own where the software
// renderer draws into 32-bit pixels of one (the copy is then a plain one),
// else 0xAARRGGBB.
Uint32 FrameTextureFormat(HWND window) {
    if (window->software) {
        const Uint32 own = SDL_GetWindowPixelFormat(window->window);
        if (own == SDL_PIXELFORMAT_RGB888 || own == SDL_PIXELFORMAT_ARGB8888)
            return own;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

void ClearTexture(SDL_Texture* texture, int width, int height) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<Uint32*>(static_cast<BYTE*>(pixels) + std::ptrdiff_t(y) * pitch),
                    std::size_t(width), 0xFF000000u);
    SDL_UnlockTexture(texture);
}

} // namespace

// ---------------------------------------------------------------------------
// Devices and modes

int GetDisplayDeviceCount() {
    if (!VideoRunning())
        return 0;
    return std::clamp(SDL_GetNumVideoDisplays(), 0, MAX_DISPLAY_DEVICES);
}

BOOL GetDisplayDeviceName(int device, char* name, DWORD size) {
    if (!name || size == 0 || device < 0 || device >= GetDisplayDeviceCount())
        return FALSE;
    const char* text = SDL_GetDisplayName(device);
    if (!text)
        text = "";
    const std::size_t length = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(name, text, length);
    name[length] = 0;
    return TRUE;
}

int GetDisplayRefreshRate(int device) {
    if (device < 0 || device >= GetDisplayDeviceCount())
        return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(device, &mode) != 0)
        return 0;
    return std::max(mode.refresh_rate, 0);
}

const char* GetDisplayDriverName() {
    const char* name = VideoRunning() ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

int GetDisplayModes(int device, TDisplayMode* modes, int capacity) {
    if (!modes || capacity <= 0 || device < 0 || device >= GetDisplayDeviceCount())
        return 0;
    int count = 0;
    const int listed = SDL_GetNumDisplayModes(device);
    for (int i = 0; i < listed && count < capacity; ++i) {
        SDL_DisplayMode mode;
        // Some drivers list a mode without a size: it is not one.
        if (SDL_GetDisplayMode(device, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
            continue;
        bool seen = false;
        for (int k = 0; k < count && !seen; ++k)
            seen = modes[k].width == mode.w && modes[k].height == mode.h;
        if (!seen)
            modes[count++] = {mode.w, mode.h, PixelsOfFormat(mode.format)};
    }
    return count;
}

BOOL GetDesktopDisplayMode(int device, TDisplayMode* mode) {
    SDL_DisplayMode desktop;
    if (!mode || device < 0 || device >= GetDisplayDeviceCount() ||
        SDL_GetDesktopDisplayMode(device, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
        return FALSE;
    *mode = {desktop.w, desktop.h, PixelsOfFormat(desktop.format)};
    return TRUE;
}

// ---------------------------------------------------------------------------
// Windows

HWND CreateDisplayWindow(const char* title, int device, int width, int height) {
    if (!VideoRunning() || width <= 0 || height <= 0)
        return nullptr;
    // The close button asks the program; it does not end it by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (device < 0 || device >= GetDisplayDeviceCount())
        device = 0;
    const int centre = int(SDL_WINDOWPOS_CENTERED_DISPLAY(device));
    SDL_Window* sdlWindow =
        SDL_CreateWindow(title ? title : "", centre, centre, width, height, SDL_WINDOW_HIDDEN);
    if (!sdlWindow)
        return nullptr;

    // Drivers without a display have no graphics device: draw in memory there.
    const char* driver = GetDisplayDriverName();
    const bool headless = std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    TDisplayState& s = State();
    const bool knownDrawnOnProcessor =
        !s.processorDrawn.empty() && s.processorDrawn == driver && !RenderDriverChosen();
    SDL_Renderer* renderer = headless || knownDrawnOnProcessor
                                 ? nullptr
                                 : SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && DrawsOnProcessor(renderer)) {
        s.processorDrawn = driver;
        // Such a renderer only adds copies of every frame on the same
        // processor, and shows the whole window each time: the window is made
        // again (the renderer changed how it is drawn) and drawn in software.
        // Should that fail, the first renderer is made again.
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = SDL_CreateWindow(title ? title : "", centre, centre, width, height, SDL_WINDOW_HIDDEN);
        if (!sdlWindow)
            return nullptr;
        renderer = CreateSoftwareRenderer(sdlWindow);
        if (!renderer)
            renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer)
        renderer = CreateSoftwareRenderer(sdlWindow);
    if (!renderer && knownDrawnOnProcessor)
        renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        SDL_DestroyWindow(sdlWindow);
        return nullptr;
    }
    HWND window = new HWND__;
    window->window = sdlWindow;
    window->renderer = renderer;
    SDL_RendererInfo info;
    window->software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_SetWindowData(sdlWindow, kWindowData, window);
    return window;
}

void DestroyDisplayWindow(HWND window) {
    if (!window)
        return;
    if (window->texture)
        SDL_DestroyTexture(window->texture);
    if (window->renderer)
        SDL_DestroyRenderer(window->renderer);
    if (window->window) {
        SDL_SetWindowData(window->window, kWindowData, nullptr);
        SDL_DestroyWindow(window->window);
    }
    delete window;
}

DWORD GetDisplayWindowId(HWND window) {
    return window && window->window ? SDL_GetWindowID(window->window) : 0;
}

HWND FindDisplayWindow(DWORD id) {
    return id && VideoRunning() ? WindowOf(SDL_GetWindowFromID(id)) : nullptr;
}

BOOL SetDisplayWindowFullScreen(HWND window, int width, int height) {
    if (!window)
        return FALSE;
    const int device = SDL_GetWindowDisplayIndex(window->window);
    if (device < 0)
        return FALSE;
    // The device's mode of exactly that size (listed best first), or its
    // desktop when that has the size.
    SDL_DisplayMode mode{};
    bool found = false;
    const int listed = SDL_GetNumDisplayModes(device);
    for (int i = 0; i < listed && !found; ++i)
        found = SDL_GetDisplayMode(device, i, &mode) == 0 && mode.w == width && mode.h == height;
    if (!found)
        found = SDL_GetDesktopDisplayMode(device, &mode) == 0 && mode.w == width && mode.h == height;
    if (!found || SDL_SetWindowDisplayMode(window->window, &mode) != 0)
        return FALSE;
    SDL_SetWindowSize(window->window, width, height);
    return SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN) == 0 ? TRUE : FALSE;
}

BOOL SetDisplayWindowWindowed(HWND window, int x, int y, int width, int height) {
    if (!window || width <= 0 || height <= 0)
        return FALSE;
    if (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN) {
        if (SDL_SetWindowFullscreen(window->window, 0) != 0)
            return FALSE;
    }
    SDL_SetWindowBordered(window->window, SDL_TRUE);
    SDL_SetWindowSize(window->window, width, height);
    int device = SDL_GetWindowDisplayIndex(window->window);
    if (device < 0)
        device = 0;
    int nowX = 0;
    int nowY = 0;
    SDL_GetWindowPosition(window->window, &nowX, &nowY);
    const int centre = int(SDL_WINDOWPOS_CENTERED_DISPLAY(device));
    auto place = [centre](int wanted, int now) {
        return wanted == DISPLAY_POS_CENTRED ? centre : wanted == DISPLAY_POS_KEEP ? now : wanted;
    };
    SDL_SetWindowPosition(window->window, place(x, nowX), place(y, nowY));
    return TRUE;
}

BOOL IsDisplayWindowFullScreen(HWND window) {
    return window && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN) ? TRUE : FALSE;
}

void ShowDisplayWindow(HWND window, BOOL show) {
    if (!window)
        return;
    if (show)
        SDL_ShowWindow(window->window);
    else
        SDL_HideWindow(window->window);
}

BOOL SetDisplayWindowTitle(HWND window, const char* title) {
    if (!window || !title)
        return FALSE;
    SDL_SetWindowTitle(window->window, title);
    return TRUE;
}

const char* GetDisplayWindowTitle(HWND window) {
    return window ? SDL_GetWindowTitle(window->window) : "";
}

BOOL SetDisplayWindowIcon(HWND window, const DWORD* pixels, int width, int height) {
    if (!window || !pixels || width <= 0 || height <= 0)
        return FALSE;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return FALSE;
    SDL_SetWindowIcon(window->window, icon);
    SDL_FreeSurface(icon);
    return TRUE;
}

void FocusDisplayWindow(HWND window) {
    if (!window)
        return;
    SDL_RaiseWindow(window->window);
    SDL_SetWindowInputFocus(window->window);
}

BOOL GetDisplayWindowPosition(HWND window, int* x, int* y) {
    if (!window || !x || !y)
        return FALSE;
    SDL_GetWindowPosition(window->window, x, y);
    return TRUE;
}

BOOL SetDisplayHitTest(HWND window, TDisplayHitTest test, void* user) {
    if (!window)
        return FALSE;
    window->hitTest = test;
    window->hitTestUser = user;
    return SDL_SetWindowHitTest(window->window, test ? HitTestTrampoline : nullptr, nullptr) == 0 ? TRUE
                                                                                                  : FALSE;
}

// ---------------------------------------------------------------------------
// Frames

BOOL SetDisplayFrameSize(HWND window, int viewWidth, int viewHeight, int frameX, int frameY, int frameWidth,
                         int frameHeight) {
    if (!window || viewWidth <= 0 || viewHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return FALSE;
    if (viewWidth != window->viewWidth || viewHeight != window->viewHeight) {
        if (SDL_RenderSetLogicalSize(window->renderer, viewWidth, viewHeight) != 0)
            return FALSE;
        window->viewWidth = viewWidth;
        window->viewHeight = viewHeight;
    }
    if (!window->texture || frameWidth != window->frame.w || frameHeight != window->frame.h) {
        if (window->texture)
            SDL_DestroyTexture(window->texture);
        window->texture = SDL_CreateTexture(window->renderer, FrameTextureFormat(window),
                                            SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
        if (!window->texture) {
            window->frame = {0, 0, 0, 0};
            return FALSE;
        }
        SDL_SetTextureBlendMode(window->texture, SDL_BLENDMODE_NONE);
        ClearTexture(window->texture, frameWidth, frameHeight);
    }
    const SDL_Rect frame = {frameX, frameY, frameWidth, frameHeight};
    if (!SDL_RectEquals(&frame, &window->frame))
        window->composeAll = true;
    window->frame = frame;
    return TRUE;
}

BOOL UploadDisplayFrame(HWND window, const TFrameImage* image, const TFrameRect* rects, int count) {
    if (!window || !window->texture || !image || !image->bits)
        return FALSE;
    const int bytes = BytesOfPixels(image->pixels);
    if (bytes == 0 || (image->pixels == FRAME_PIXELS_8 && !image->palette))
        return FALSE;
    DWORD palette[256];
    if (image->pixels == FRAME_PIXELS_8)
        for (int i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | (image->palette[i] & 0xFFFFFF);
    const int width = std::min(image->width, window->frame.w);
    const int height = std::min(image->height, window->frame.h);
    for (int k = 0; k < count; ++k) {
        // Cut to the image and to the frame.
        const int left = std::max(rects[k].x, 0);
        const int top = std::max(rects[k].y, 0);
        const int right = std::min(rects[k].x + rects[k].width, width);
        const int bottom = std::min(rects[k].y + rects[k].height, height);
        if (right <= left || bottom <= top)
            continue;
        const SDL_Rect area = {left, top, right - left, bottom - top};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(window->texture, &area, &pixels, &pitch) != 0)
            return FALSE;
        if (window->dirty.size() < kMaxDirtyRects)
            window->dirty.push_back(area);
        else
            window->composeAll = true;
        for (int y = 0; y < area.h; ++y) {
            const BYTE* from =
                image->bits + std::ptrdiff_t(top + y) * image->stride + std::ptrdiff_t(left) * bytes;
            DWORD* to = reinterpret_cast<DWORD*>(static_cast<BYTE*>(pixels) + std::ptrdiff_t(y) * pitch);
            ConvertRow(image, from, to, area.w, palette);
        }
        SDL_UnlockTexture(window->texture);
    }
    return TRUE;
}

BOOL PresentDisplayFrame(HWND window, BOOL waitForRetrace) {
    if (!window)
        return FALSE;
    const int vsync = waitForRetrace ? 1 : 0;
    if (vsync != window->vsync) {
        SDL_RenderSetVSync(window->renderer, vsync);
        window->vsync = vsync;
    }
    const bool shown = PresentDirtyParts(window);
    if (!shown) {
        Compose(window);
        SDL_RenderPresent(window->renderer);
        SDL_GetWindowSize(window->window, &window->shownWidth, &window->shownHeight);
    }
    window->dirty.clear();
    window->composeAll = false;
    return TRUE;
}

BOOL ReadDisplayFrame(HWND window, DWORD* pixels, int width, int height) {
    if (!window || !pixels || width <= 0 || height <= 0 || window->viewWidth <= 0)
        return FALSE;
    // A renderer that draws into the window's own pixels still holds the frame
    // shown; any other is asked to draw it once more (without showing it).
    if (!window->software)
        Compose(window);
    SDL_Rect viewport;
    float scaleX = 1;
    float scaleY = 1;
    SDL_RenderGetViewport(window->renderer, &viewport);
    SDL_RenderGetScale(window->renderer, &scaleX, &scaleY);
    const int readWidth = std::max(1, int(float(viewport.w) * scaleX));
    const int readHeight = std::max(1, int(float(viewport.h) * scaleY));
    std::vector<DWORD> shown(std::size_t(readWidth) * std::size_t(readHeight));
    if (SDL_RenderReadPixels(window->renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(),
                             readWidth * 4) != 0)
        return FALSE;
    for (int y = 0; y < height; ++y) {
        const int sy = int(std::int64_t(y) * readHeight / height);
        for (int x = 0; x < width; ++x) {
            const int sx = int(std::int64_t(x) * readWidth / width);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                shown[std::size_t(sy) * std::size_t(readWidth) + std::size_t(sx)] & 0xFFFFFF;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Cursors, capture, screen saver

int GetDisplayCursorSize() {
    return kCursorSize;
}

HCURSOR CreateDisplayCursor(const BYTE* andMask, const BYTE* xorMask, int size, int hotX, int hotY) {
    if (!VideoRunning() || !andMask || !xorMask || size <= 0)
        return nullptr;
    // The window system's masks: data 1 with mask 1 is black, data 0 with
    // mask 1 white, mask 0 transparent (data 0) or inverted (data 1).
    const int rowBytes = (size + 7) / 8;
    std::vector<Uint8> data(std::size_t(rowBytes) * std::size_t(size));
    std::vector<Uint8> mask(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = Uint8(~(andMask[i] ^ xorMask[i]));
        mask[i] = Uint8(~andMask[i]);
    }
    SDL_Cursor* sdlCursor = SDL_CreateCursor(data.data(), mask.data(), rowBytes * 8, size,
                                             std::clamp(hotX, 0, size - 1), std::clamp(hotY, 0, size - 1));
    if (!sdlCursor)
        return nullptr;
    HCURSOR cursor = new HCURSOR__;
    cursor->cursor = sdlCursor;
    return cursor;
}

HCURSOR CreateDisplayColourCursor(const DWORD* argb, int width, int height, int hotX, int hotY) {
    if (!VideoRunning() || !argb || width <= 0 || height <= 0)
        return nullptr;
    std::vector<Uint32> pixels(argb, argb + std::size_t(width) * std::size_t(height));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* sdlCursor =
        SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
    SDL_FreeSurface(surface);
    if (!sdlCursor)
        return nullptr;
    HCURSOR cursor = new HCURSOR__;
    cursor->cursor = sdlCursor;
    return cursor;
}

void DestroyDisplayCursor(HCURSOR cursor) {
    if (!cursor)
        return;
    if (VideoRunning() && cursor->cursor) {
        // The cursor in use is never freed while shown: the arrow takes its place.
        if (SDL_GetCursor() == cursor->cursor)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor->cursor);
    }
    delete cursor;
}

HCURSOR GetSystemDisplayCursor(int which) {
    if (!VideoRunning())
        return nullptr;
    SDL_Cursor* sdlCursor = SDL_CreateSystemCursor(which == DISPLAY_CURSOR_BUSY ? SDL_SYSTEM_CURSOR_WAIT
                                                                                : SDL_SYSTEM_CURSOR_ARROW);
    if (!sdlCursor)
        return nullptr;
    HCURSOR cursor = new HCURSOR__;
    cursor->cursor = sdlCursor;
    return cursor;
}

void SetDisplayCursor(HCURSOR cursor) {
    if (!VideoRunning())
        return;
    SDL_Cursor* sdlCursor = cursor && cursor->cursor ? cursor->cursor : SDL_GetDefaultCursor();
    if (sdlCursor)
        SDL_SetCursor(sdlCursor);
}

int ShowDisplayCursor(BOOL show) {
    TDisplayState& s = State();
    s.cursorCount += show ? 1 : -1;
    if (VideoRunning())
        SDL_ShowCursor(s.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s.cursorCount;
}

BOOL CaptureDisplayMouse(BOOL capture) {
    if (!VideoRunning())
        return FALSE;
    return SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE) == 0 ? TRUE : FALSE;
}

void AllowDisplayScreenSaver(BOOL allow) {
    if (!VideoRunning())
        return;
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}
