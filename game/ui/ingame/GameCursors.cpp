/*
 * Keeps a single record of the current cursor and shows it in one of two ways: as a cursor object
 * given to the terminal window, or as an image painted into the frame at a tracked rectangle.
 * LoadCursors fills the tables by id and stores the desktop, through which the other functions
 * reach the window, the terminal and the repaints. SetGameCursor picks the id, SetHardwareCursor
 * changes the way of showing and applies the id again, and the mouse hook moves the painted
 * rectangle along. FreeCursors undoes the load and puts the record back to its defaults.
 */
#include "game/ui/ingame/GameCursors.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kCursorFailed = 0xFFFFFFFF;
constexpr int kClipLimit = 32000;

struct TCursorName {
    std::uint32_t id;
    const char* name;
};

// The ids index the tables of TCursorState, so they must stay below kCursorIds. Ids that share a
// name, such as 4 and 6, are loaded separately, and FreeCursors deletes each slot on its own.
constexpr TCursorName kCursorNames[] = {
    {0, "arrow"},       {1, "pick"},       {2, "attack"},    {3, "guard"},       {4, "patrol_ex"},
    {5, "harvest"},     {6, "patrol_ex"},  {7, "magicharm"}, {8, "move"},        {9, "repair"},
    {10, "attacktype"}, {11, "attackset"}, {100, "useitem"}, {101, "magicharm"}, {102, "magicmodify"},
};

// The tables are indexed by cursor id, with null for an id that has nothing loaded. Images,
// bitmaps and cursor objects are owned here and deleted by FreeCursors; the definitions are only
// looked up and are not deleted with them.
struct TCursorState {
    tagDrawDef* softDefs[kCursorIds] = {};
    tagDrawDef* hardDefs[kCursorIds] = {};
    CImage* softImages[kCursorIds] = {};
    CBitmap* hardBitmaps[kCursorIds] = {};
    CCursor* hardCursors[kCursorIds] = {};
    bool loaded = false;
    bool hardware = false;
    std::uint32_t current = kCursorNone;
    CImage* image = nullptr;
    // Left above right means empty, which MarkRect skips, so nothing is repainted before the first
    // placement.
    TRect rect{1, 1, 0, 0};
    // The mouse position that `rect` was last placed for; the hook measures each move from it.
    TPoint last{0, 0};
    std::int16_t hideCount = 0;
    std::uint32_t systemShown = 0;
    CDesktop* desktop = nullptr;
    // Set only when the queue accepted the hook, so that FreeCursors removes nothing that was not
    // added.
    CMsgHeap* hooked = nullptr;
};

TCursorState& State() {
    static TCursorState state;
    return state;
}

tagDrawDef** Defs() {
    TCursorState& s = State();
    return s.hardware ? s.hardDefs : s.softDefs;
}

COSWindow* TerminalWindow() {
    CDesktop* desktop = State().desktop;
    return desktop ? desktop->GetTerminalWindow() : nullptr;
}

TPoint MousePoint() {
    TCursorState& s = State();
    CDesktop* desktop = s.desktop;
    CTerminal* terminal = desktop ? desktop->GetTerminal() : nullptr;
    // Without a terminal the last known position stands in for the mouse.
    TPoint point = s.last;
    if (terminal)
        terminal->GetCursorPos(&point);
    return point;
}

// The area of the software cursor is painted again, the view's part of it
// too.
void MarkRect(const TRect& r) {
    if (r.left > r.right || r.top > r.bottom)
        return;
    // Every window under the area paints again (the HUD's panels as much as
    // the desktop behind them): none of them is trimmed away as covered.
    if (CDesktop* desktop = State().desktop)
        desktop->InvalidateRect(&r, nullptr, TRUE);
    // The view takes its own coordinates and a size, while the bounds here are inclusive. With the
    // view's left edge at 100, an area from 90 to 121 is cut to 100 to 121 and passed on as x 0,
    // width 22.
    if (CGameView* view = GetGameView()) {
        const TRect& v = view->Rect();
        const int left = std::max<int>(r.left, v.left);
        const int top = std::max<int>(r.top, v.top);
        const int right = std::min<int>(r.right, v.right);
        const int bottom = std::min<int>(r.bottom, v.bottom);
        if (left <= right && top <= bottom)
            view->InvalidateViewArea(left - v.left, top - v.top, right - left + 1, bottom - top + 1);
    }
}

// Lays the rectangle so that the definition's hot spot falls on `point`. For a 32 by 32 picture
// with hot spot 4,2 and the mouse at 200,100 it runs from 196,98 to 227,129, both ends included.
// An id without a definition gets the single pixel under the mouse.
void PlaceRect(const TPoint& point) {
    TCursorState& s = State();
    const std::uint32_t id = s.current;
    const tagDrawDef* def = id < kCursorIds ? Defs()[id] : nullptr;
    s.rect = TRect{point.x, point.y, point.x, point.y};
    if (!def)
        return;
    int width = def->width;
    int height = def->height;
    // A definition without a usable size takes that of the loaded image.
    if (s.image && (width <= 0 || height <= 0)) {
        width = s.image->GetWidth();
        height = s.image->GetHeight();
    }
    s.rect.left = static_cast<std::int16_t>(point.x - def->hotX);
    s.rect.top = static_cast<std::int16_t>(point.y - def->hotY);
    s.rect.right = static_cast<std::int16_t>(s.rect.left + std::max(width, 1) - 1);
    s.rect.bottom = static_cast<std::int16_t>(s.rect.top + std::max(height, 1) - 1);
}

// Shows the system pointer of an id (50 busy, else the arrow) through the
// terminal window. The arrow is the game's own arrow of the fast set, so that
// every screen shows the pointer the player knows from the battlefield; the
// busy pointer is the system's.
void ShowSystemPointer(std::uint32_t id) {
    TCursorState& s = State();
    s.systemShown = id == kCursorBusy ? kCursorBusy : kCursorSystemArrow;
    if (COSWindow* window = TerminalWindow())
        window->SetCursor(id == kCursorBusy ? nullptr : s.hardCursors[0]);
}

// Follows the desktop's mouse moves with the software cursor. Always lets
// the event pass on.
int MouseMoveHook(tagWndMsg* msg, LRESULT*) {
    TCursorState& s = State();
    if (!msg || msg->dwMessage != TEV_MOUSEMOVE || s.hardware)
        return 1;
    // The position comes packed, x in the low word and y in the high word. The 16-bit casts keep
    // the sign, so 0xFFFF is read as -1.
    const TPoint point{static_cast<std::int16_t>(msg->wParam & 0xFFFF),
                       static_cast<std::int16_t>((msg->wParam >> 16) & 0xFFFF)};
    if (point.x == s.last.x && point.y == s.last.y)
        return 1;
    // The old place is marked before the rectangle moves and the new one after it; without the
    // first mark the cursor would leave its picture behind.
    MarkRect(s.rect);
    const int dx = point.x - s.last.x;
    const int dy = point.y - s.last.y;
    s.rect.left = static_cast<std::int16_t>(s.rect.left + dx);
    s.rect.right = static_cast<std::int16_t>(s.rect.right + dx);
    s.rect.top = static_cast<std::int16_t>(s.rect.top + dy);
    s.rect.bottom = static_cast<std::int16_t>(s.rect.bottom + dy);
    MarkRect(s.rect);
    s.last = point;
    return 1;
}

void LoadPictures(std::uint32_t id, const char* name, int& missing) {
    TCursorState& s = State();
    char defName[64];
    std::snprintf(defName, sizeof defName, "cs_%s", name);
    s.softDefs[id] = FindDrawDef(defName);
    std::snprintf(defName, sizeof defName, "ch_%s", name);
    s.hardDefs[id] = FindDrawDef(defName);
    // Counts definitions that were not found, at most two for each name; a picture that fails to
    // load does not add to it.
    missing += (s.softDefs[id] ? 0 : 1) + (s.hardDefs[id] ? 0 : 1);
    if (tagDrawDef* def = s.softDefs[id])
        s.softImages[id] = LoadDrawDefImage(def);
    if (tagDrawDef* def = s.hardDefs[id]) {
        TError error = nullptr;
        CBitmap* bitmap = LoadBitmapFile(def->image, &error, false);
        // Only an 8-bit bitmap becomes a cursor object. Otherwise the slot stays null and
        // SetGameCursor shows the arrow for that id.
        if (bitmap && bitmap->GetKind() == PIXEL_KIND_8) {
            // Packed with x in the low word: hot spot 3,5 gives 0x00050003.
            const DWORD hotspot =
                static_cast<WORD>(def->hotX) | (static_cast<DWORD>(static_cast<WORD>(def->hotY)) << 16);
            s.hardBitmaps[id] = bitmap;
            s.hardCursors[id] = new CCursor(bitmap, hotspot, 0);
        } else {
            delete bitmap;
        }
    }
}

} // namespace

const char* GetCursorName(std::uint32_t id) {
    for (const TCursorName& n : kCursorNames)
        if (n.id == id)
            return n.name;
    return nullptr;
}

std::uint32_t LoadCursors(bool hardware, CDesktop* desktop) {
    // A repeated load first releases the earlier one, hook included.
    FreeCursors();
    TCursorState& s = State();
    s.desktop = desktop;
    int missing = 0;
    for (const TCursorName& n : kCursorNames)
        LoadPictures(n.id, n.name, missing);
    s.loaded = true;
    // The hook follows the mouse for the software set.
    if (CMsgHeap* queue = desktop ? desktop->GetMsgQueue() : nullptr) {
        // AddHook answers null when it succeeded, in the engine's manner of returning an error
        // text.
        if (queue->AddHook(MouseMoveHook, 0) == nullptr)
            s.hooked = queue;
    }
    s.last = MousePoint();
    // The system's pointer shows when the program starts: hardware cursors
    // are on, and switching them on again changes nothing (the display's
    // show count stays where the system has it).
    s.hardware = true;
    SetHardwareCursor(true);
    s.current = kCursorNone;
    if (SetGameCursor(0) != 0)
        return kCursorFailed;
    // This comes after id 0 was set, so that the switch applies id 0 again from the software set
    // and hides the system pointer.
    if (!hardware)
        SetHardwareCursor(false);
    return missing ? 1 : 0;
}

// Also works when nothing was loaded: the guards skip the hook and the pointer, and the deletes
// meet null.
void FreeCursors() {
    TCursorState& s = State();
    if (s.hooked)
        s.hooked->RemoveHook(MouseMoveHook);
    // The window lets go of the pictures that are about to go.
    if (s.loaded || s.hardware) {
        if (COSWindow* window = TerminalWindow())
            window->SetCursor(nullptr);
    }
    if (!s.hardware && s.loaded) {
        // The system's pointer that the software set hid shows again, so
        // that the display's show count is where it was before the load.
        if (CTerminal* terminal = s.desktop ? s.desktop->GetTerminal() : nullptr)
            terminal->ShowCursor();
    }
    for (std::uint32_t id = 0; id < kCursorIds; ++id) {
        delete s.softImages[id];
        // The cursor goes before the bitmap it was made from.
        delete s.hardCursors[id];
        delete s.hardBitmaps[id];
    }
    s = TCursorState{};
}

bool AreCursorsLoaded() {
    return State().loaded;
}

std::uint32_t SetGameCursor(std::uint32_t id) {
    TCursorState& s = State();
    if (id >= kCursorIds || id == s.current)
        return kCursorFailed;
    if (!s.hardware) {
        // The old area is marked while the rectangle still has the old picture's size.
        if (s.image)
            MarkRect(s.rect);
        s.image = s.softImages[id];
    } else {
        const bool game = GetGameSessionState().gameExists != 0;
        if (!game && id != kCursorBusy) {
            ShowSystemPointer(kCursorSystemArrow);
        } else if (id == kCursorBusy || id == kCursorSystemArrow || !s.hardCursors[id]) {
            ShowSystemPointer(id == kCursorBusy ? kCursorBusy : kCursorSystemArrow);
        } else {
            s.systemShown = 0;
            if (COSWindow* window = TerminalWindow())
                window->SetCursor(s.hardCursors[id]);
        }
        // The software image is kept current under the hardware set too; GetCurrentCursor returns
        // it in both.
        s.image = s.softImages[id];
    }
    s.current = id;
    // PlaceRect reads the id and, for a definition without a size, the image, so both are stored
    // before it.
    PlaceRect(MousePoint());
    s.last = MousePoint();
    if (!s.hardware && s.image)
        MarkRect(s.rect);
    return 0;
}

std::uint32_t GetGameCursorId() {
    return State().current;
}

CImage* GetCurrentCursor() {
    return State().image;
}

void GetCursorRect(TRect* rect) {
    if (rect)
        *rect = State().rect;
}

void SetHardwareCursor(bool on) {
    TCursorState& s = State();
    if (s.hardware == on)
        return;
    CTerminal* terminal = s.desktop ? s.desktop->GetTerminal() : nullptr;
    s.hardware = on;
    if (!on) {
        if (terminal)
            terminal->HideCursor();
    } else {
        if (terminal)
            terminal->ShowCursor();
        // The set is already switched, so the repaint of this area no longer draws the software
        // cursor and wipes it off.
        MarkRect(s.rect);
    }
    // SetGameCursor refuses the id that is current, so it is cleared first. If none was current,
    // the saved kCursorNone lies above the id range and nothing is set.
    const std::uint32_t previous = s.current;
    s.current = kCursorNone;
    if (previous < kCursorIds)
        SetGameCursor(previous);
}

bool IsHardwareCursor() {
    return State().hardware;
}

void DrawSoftwareCursor(CDC* dc) {
    TCursorState& s = State();
    if (!dc || s.hardware || !s.image || s.hideCount > 0)
        return;
    const int width = std::min(s.image->GetWidth(), kClipLimit);
    const int height = std::min(s.image->GetHeight(), kClipLimit);
    s.image->Draw(dc, s.rect.left, s.rect.top, width, height, 0, 0);
}

void HideGameCursor() {
    TCursorState& s = State();
    if (s.hardware) {
        if (CTerminal* terminal = s.desktop ? s.desktop->GetTerminal() : nullptr)
            terminal->HideCursor();
        return;
    }
    // Hides nest: after two of them the cursor needs two shows to come back.
    ++s.hideCount;
    MarkRect(s.rect);
    if (s.desktop)
        s.desktop->Repaint();
}

void ShowGameCursor() {
    TCursorState& s = State();
    if (s.hardware) {
        if (CTerminal* terminal = s.desktop ? s.desktop->GetTerminal() : nullptr)
            terminal->ShowCursor();
        return;
    }
    // The count stops at 0, so a surplus show does not cancel a later hide.
    if (s.hideCount > 0)
        --s.hideCount;
    MarkRect(s.rect);
    if (s.desktop)
        s.desktop->Repaint();
}

void SetSystemCursor(std::uint32_t id) {
    ShowSystemPointer(id);
}

std::uint32_t GetSystemCursorShown() {
    return State().systemShown;
}
