// The real program, started as main starts it (headless, 1024 x 768, the
// starter configuration's software pointer) on a saved game of a starter
// map, as a player sees it: the pointer drawn at the mouse over the
// battlefield in every shape, and what a right-click order shows there (the
// click marker on the ground, the tree marker on a tree, the flash of a
// target object). Every check reads the frame's pixels.
#include "compat/DisplayInput.h"
#include "game/platform/display/SDLTerminal.h"
#include "tests/support/LinkedProgramFolder.h"
#include "engine/graphics/Bitmap.h"
#include "game/buildings/Weather.h"
#include "game/buildings/Rain.h"
#include "gamedata/Colors.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandLine.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/units/Peon.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/Selection.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class ProgramViewFeedbackTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }
    // The same with the whole map explored and no fog: the camp's own wood
    // lies beyond its first sight.
    std::string MakeExploredSave() {
        return SaveStartedMap(m_folder.Dir() + "camps-explored.wsv", "Two Camps", 20, true);
    }

    CTempFolder m_folder;
};

CBitmap* Frame() {
    return GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
}

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

// How a picture shows in the frame: the pixels that `draw` puts into an
// area of a bitmap like the frame (those it sets alike over two different
// backgrounds), and how many of them the frame holds as drawn.
struct TShown {
    int own = 0;
    int matching = 0;
    bool Drawn() const { return own > 20 && matching * 100 >= own * 95; }
    bool Absent() const { return own > 20 && matching * 100 < own * 50; }
    // Drawn under something drawn later (a frame under its object's picture).
    bool Partly() const { return own > 20 && matching * 100 >= own * 50; }
};

// The pixels that a drawing sets in an area of a bitmap like the frame (those
// it sets alike over two different backgrounds), by screen point.
std::map<std::pair<int, int>, std::int32_t> OwnPixels(const TRect& area,
                                                      const std::function<void(CDC&)>& draw) {
    std::map<std::pair<int, int>, std::int32_t> own;
    CBitmap* frame = Frame();
    if (!frame)
        return own;
    const int w = frame->GetWidth();
    const int h = frame->GetHeight();
    CBitmap a, b;
    if (a.Create(w, h, frame->GetKind(), nullptr, 0, 0) || b.Create(w, h, frame->GetKind(), nullptr, 0, 0))
        return own;
    const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, w - 1), bottom = std::min<int>(area.bottom, h - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            a.PutPixel(x, y, 0x0821);
            b.PutPixel(x, y, 0xF7DE);
        }
    {
        CMemoryDC da(&a), db(&b);
        da.SetClipRect(&area);
        db.SetClipRect(&area);
        draw(da);
        draw(db);
    }
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (a.GetPixel(x, y) == b.GetPixel(x, y))
                own[{x, y}] = a.GetPixel(x, y);
    return own;
}

TShown Shown(const TRect& area, const std::function<void(CDC&)>& draw) {
    TShown shown;
    CBitmap* frame = Frame();
    if (!frame)
        return shown;
    for (const auto& [at, pixel] : OwnPixels(area, draw)) {
        ++shown.own;
        shown.matching += frame->GetPixel(at.first, at.second) == pixel ? 1 : 0;
    }
    return shown;
}

TShown ShownCursor() {
    TRect r;
    GetCursorRect(&r);
    return Shown(r, [](CDC& dc) { DrawSoftwareCursor(&dc); });
}

TPoint ToScreen(const CGameView& view, int mapX, int mapY) {
    return TPoint{static_cast<std::int16_t>(mapX - view.GetOriginX() + view.Rect().left),
                  static_cast<std::int16_t>(mapY - view.GetOriginY() + view.Rect().top)};
}

bool Inside(const CGameView& view, const TPoint& p, int margin) {
    const TRect& r = view.Rect();
    return p.x >= r.left + margin && p.x <= r.right - margin && p.y >= r.top + margin &&
           p.y <= r.bottom - margin;
}

void Click(CMemoryWindow& window, const TPoint& p, bool right) {
    window.QueueMouse(TEV_MOUSEMOVE, p.x, p.y);
    window.QueueMouse(right ? TEV_RBUTTONDOWN : TEV_LBUTTONDOWN, p.x, p.y);
    window.QueueMouse(right ? TEV_RBUTTONUP : TEV_LBUTTONUP, p.x, p.y);
}

// The view paints everything again now (as the frame loop does when all of it
// changed), so that what the frame shows is what the view's state says.
void RepaintWhole(CGameView& view) {
    view.InvalidateViewArea(0, 0, 0, 0);
    view.Repaint(false);
}

// The pointer is drawn at the mouse over the battlefield in every shape of
// the game, follows the mouse, and leaves nothing behind where it was.
TEST_F(ProgramViewFeedbackTest, ThePointerIsDrawnAtTheMouseOverTheBattlefieldInEveryShape) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    const std::uint32_t shapes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101, 102};
    std::vector<std::string> notDrawn;
    bool software = false;
    TShown atFirst, atSecond, leftBehind;
    TRect first{}, second{};
    TPoint p1{}, p2{};
    int frames = 0, step = 0, wait = 0;
    ASSERT_EQ(
        Run("\"" + save + "\"",
            [&] {
                CGameView* view = GetGameView();
                CMemoryWindow* window = Window();
                if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                    return false;
                if (wait > 0) {
                    --wait;
                    return false;
                }
                switch (step) {
                case 0:
                    software = !IsHardwareCursor();
                    p1 = TPoint{static_cast<std::int16_t>((view->Rect().left + view->Rect().right) / 2),
                                static_cast<std::int16_t>((view->Rect().top + view->Rect().bottom) / 2)};
                    window->QueueMouse(TEV_MOUSEMOVE, p1.x, p1.y);
                    step = 1;
                    wait = 5;
                    return false;
                case 1:
                    // The frames of the running game show it where the
                    // mouse stands.
                    GetCursorRect(&first);
                    atFirst = ShownCursor();
                    for (std::uint32_t id : shapes) {
                        SetGameCursor(id);
                        view->Repaint(false);
                        if (GetGameCursorId() != id || !ShownCursor().Drawn())
                            notDrawn.push_back(std::to_string(id));
                    }
                    SetGameCursor(0);
                    view->Repaint(false);
                    p2 = TPoint{static_cast<std::int16_t>(p1.x + 120), static_cast<std::int16_t>(p1.y + 70)};
                    window->QueueMouse(TEV_MOUSEMOVE, p2.x, p2.y);
                    step = 2;
                    wait = 5;
                    return false;
                default: {
                    GetCursorRect(&second);
                    atSecond = ShownCursor();
                    // The pointer's picture where it stood before.
                    leftBehind = Shown(first, [&](CDC& dc) {
                        CImage* image = GetCurrentCursor();
                        if (image)
                            image->Draw(&dc, first.left, first.top, 32000, 32000, 0, 0);
                    });
                    return true;
                }
                }
            }),
        0);
    EXPECT_TRUE(software) << "the starter configuration asks for the software pointer";
    EXPECT_LE(first.left, p1.x);
    EXPECT_GE(first.right, p1.x);
    EXPECT_TRUE(atFirst.Drawn()) << atFirst.matching << " of " << atFirst.own;
    EXPECT_TRUE(notDrawn.empty()) << "shapes not drawn: " << ::testing::PrintToString(notDrawn);
    EXPECT_EQ(second.left - first.left, p2.x - p1.x);
    EXPECT_EQ(second.top - first.top, p2.y - p1.y);
    EXPECT_TRUE(atSecond.Drawn()) << atSecond.matching << " of " << atSecond.own;
    EXPECT_TRUE(leftBehind.Absent()) << leftBehind.matching << " of " << leftBehind.own;
}

// A worker is selected and right-clicks: on bare ground the click marker
// plays there, on a tree's crown the tree marker blinks on its cell; and the target
// of an attack flashes in its colour.
TEST_F(ProgramViewFeedbackTest, ARightClickOrderShowsItsMarkerOrFlashesItsTarget) {
    const std::string save = MakeExploredSave();
    ASSERT_FALSE(save.empty());
    TObjectHandle worker = 0, building = 0;
    TPoint workerAt{}, groundAt{}, treeAt{};
    TShortPoint groundMap{}, treeCell{};
    bool selected = false, scrolled = false;
    bool marker = false, markerAtPoint = false, treeMarker = false, flashed = false;
    TShown markerShown, treeFrame, flashFrame;
    int frames = 0, step = 0, wait = 0, waited = 0;
    DWORD treeClickedAt = 0, treeMarkAfter = 0;

    // The frame drawn around a blinking object, in its blink colour, as
    // the view draws it.
    auto blinkFrame = [](CGameView& view, CWVisualObject& object) {
        TShortRect image;
        object.GetImageRect(image);
        const TPoint tl = ToScreen(view, image.left + 1, image.top + 1);
        const TPoint br = ToScreen(view, image.right - 1, image.bottom - 1);
        const TRect frame{tl.x, tl.y, br.x, br.y};
        const DWORD colour = view.FlashColour(object);
        const TRect area = frame;
        return Shown(area, [&](CDC& dc) { dc.DrawFrame(&frame, colour, LINE_PATTERN_SOLID); });
    };

    ASSERT_EQ(
        Run("\"" + save + "\"",
            [&] {
                CGameView* view = GetGameView();
                CMemoryWindow* window = Window();
                if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                    return false;
                if (wait > 0) {
                    --wait;
                    return false;
                }
                const std::uint8_t local = GetGameSettings().localKingdom;
                if (step == 0 && !scrolled) {
                    // The view goes between a worker of the camp and the
                    // nearest tree it can be sent to, so that both are in
                    // sight.
                    int x = 0, y = 0, middleX = 0, middleY = 0;
                    if (FindTreeNearAWorker(local, x, y, middleX, middleY))
                        view->ScrollTo(middleX, middleY, true, true);
                    scrolled = true;
                    wait = 5;
                    return false;
                }
                switch (step) {
                case 0: {
                    // A worker, a building of the camp, a tree and a
                    // spot of bare explored ground, all in sight.
                    for (const TViewNode* n = view->GetFirstNode(); n; n = n->next) {
                        CWVisualObject* o = n->record.object;
                        if (!o || o->kingdom != local)
                            continue;
                        TShortRect r;
                        o->GetRect(r);
                        const TPoint c = ToScreen(*view, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                        if (!Inside(*view, c, 40))
                            continue;
                        if (!worker && o->GetClassId() == kKindPeon) {
                            worker = o->GetHandle();
                            workerAt = c;
                        }
                    }
                    // A building of the camp, to flash as an order's
                    // target.
                    for (const TViewNode* n = view->GetFirstNode(); n && !building; n = n->next) {
                        CWVisualObject* o = n->record.object;
                        if (o && o->kingdom == local && (o->GetFlags() & kObjBuilding) && o->GetHandle())
                            building = o->GetHandle();
                    }
                    const TShortRect& cells = view->GetVisibleCells();
                    for (int y = cells.top + 2; y <= cells.bottom - 2; ++y)
                        for (int x = cells.left + 2; x <= cells.right - 2; ++x) {
                            const TPoint c = ToScreen(*view, x * 32 + 16, y * 32 + 16);
                            if (!Inside(*view, c, 60))
                                continue;
                            // The click goes to the tree's crown, on the cell
                            // behind its own, as a player points at a tree.
                            if (!treeCell.x && IsChoppableTree(x, y, local) && !IsStandingTree(x, y - 1) &&
                                !IsStandingTree(x, y - 2)) {
                                treeCell =
                                    TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                                treeAt = TPoint{c.x, static_cast<std::int16_t>(c.y - 28)};
                            }
                        }
                    // Bare ground: every corner explored, nothing on
                    // the cell or its neighbours.
                    for (int y = cells.top + 2; y <= cells.bottom - 2 && !groundMap.x; ++y)
                        for (int x = cells.left + 2; x <= cells.right - 2 && !groundMap.x; ++x) {
                            const TPoint c = ToScreen(*view, x * 32 + 16, y * 32 + 16);
                            if (!Inside(*view, c, 60))
                                continue;
                            bool bare = true;
                            for (int dy = -1; dy <= 1 && bare; ++dy)
                                for (int dx = -1; dx <= 1 && bare; ++dx) {
                                    bare = !IsStandingTree(x + dx, y + dy) &&
                                           IsCornerExplored(x + dx, y + dy, local) &&
                                           IsCornerExplored(x + dx + 1, y + dy + 1, local);
                                }
                            for (const TViewNode* n = view->GetFirstNode(); n && bare; n = n->next) {
                                if (!n->record.object)
                                    continue;
                                TShortRect r;
                                n->record.object->GetRect(r);
                                bare = r.right < (x - 1) * 32 || r.left > (x + 2) * 32 ||
                                       r.bottom < (y - 1) * 32 || r.top > (y + 2) * 32;
                            }
                            if (bare) {
                                groundMap = TShortPoint{static_cast<std::int16_t>(x * 32 + 16),
                                                        static_cast<std::int16_t>(y * 32 + 16)};
                                groundAt = c;
                            }
                        }
                    if (!worker || !building || !treeCell.x || !groundMap.x)
                        return true;
                    Click(*window, workerAt, false);
                    step = 1;
                    wait = 5;
                    return false;
                }
                case 1: {
                    CWVisualObject* w = GetObjectByHandle(worker);
                    selected = w && (w->GetFlags() & kObjSelected);
                    if (!selected)
                        return true;
                    Click(*window, groundAt, true);
                    // The pointer goes where it covers none of it.
                    window->QueueMouse(TEV_MOUSEMOVE, view->Rect().left + 30, view->Rect().top + 30);
                    step = 2;
                    return false;
                }
                case 2: {
                    const TViewAnimation* a = view->GetFirstAnimation();
                    if (!a) {
                        if (++waited > 100)
                            return true;
                        return false;
                    }
                    marker = true;
                    markerAtPoint = a->x == groundMap.x && a->y == groundMap.y;
                    RepaintWhole(*view);
                    const TShortRect r = view->AnimationRect(*a);
                    const TPoint tl = ToScreen(*view, r.left, r.top);
                    const TPoint br = ToScreen(*view, r.right, r.bottom);
                    markerShown = Shown(TRect{tl.x, tl.y, br.x, br.y}, [&](CDC& dc) {
                        a->image->Draw(&dc, tl.x, tl.y, 32000, 32000, 0, 0);
                    });
                    // The worker again (the order may have moved it
                    // out of the selection's reach), then the tree.
                    Click(*window, treeAt, true);
                    treeClickedAt = view->GetDesktop()->GetTime();
                    window->QueueMouse(TEV_MOUSEMOVE, view->Rect().left + 30, view->Rect().top + 30);
                    step = 3;
                    waited = 0;
                    return false;
                }
                case 3: {
                    CWVisualObject* found = nullptr;
                    for (const TViewNode* n = view->GetFirstNode(); n && !found; n = n->next)
                        if (n->record.object && n->record.object->GetClassId() == kKindTreeSelection &&
                            n->record.object->tileX == treeCell.x && n->record.object->tileY == treeCell.y)
                            found = n->record.object;
                    // The mark is looked at 300 ms after the click.
                    const DWORD now = view->GetDesktop()->GetTime();
                    if (now - treeClickedAt < 300) {
                        if (++waited > 1000)
                            return true;
                        return false;
                    }
                    if (!found || !(found->GetFlags() & kObjBlink) || found->GetFlags() & kObjSelected) {
                        if (++waited > 1000)
                            return true;
                        return false;
                    }
                    treeMarkAfter = now - treeClickedAt;
                    treeMarker = true;
                    // The frame as the program painted it, with no repaint
                    // of the whole view.
                    treeFrame = blinkFrame(*view, *found);
                    // The default action's feedback of an attack: the target
                    // flashes in the other colour.
                    if (CWVisualObject* b = GetObjectByHandle(building))
                        GetInterfaceServices().FlashObject(*b, true);
                    step = 4;
                    waited = 0;
                    return false;
                }
                default: {
                    CWVisualObject* b = GetObjectByHandle(building);
                    if (!b || !(b->GetFlags() & kObjBlink)) {
                        return ++waited > 100;
                    }
                    flashed = true;
                    RepaintWhole(*view);
                    flashFrame = blinkFrame(*view, *b);
                    return true;
                }
                }
            }),
        0);
    ASSERT_NE(worker, 0) << "no worker in sight";
    ASSERT_NE(building, 0) << "no building in sight";
    ASSERT_NE(treeCell.x, 0) << "no tree in sight";
    ASSERT_NE(groundMap.x, 0) << "no bare ground in sight";
    EXPECT_TRUE(selected);
    EXPECT_TRUE(marker) << "no click marker";
    EXPECT_TRUE(markerAtPoint);
    EXPECT_TRUE(markerShown.Drawn()) << markerShown.matching << " of " << markerShown.own;
    EXPECT_TRUE(treeMarker) << "no tree marker 300 ms after the click";
    EXPECT_GE(treeMarkAfter, 300u);
    EXPECT_LT(treeMarkAfter, 800u);
    // The mark stands round its tree's foot, over the trees in front of it.
    EXPECT_TRUE(treeFrame.Drawn()) << treeFrame.matching << " of " << treeFrame.own;
    EXPECT_TRUE(flashed) << "the target did not flash";
    EXPECT_TRUE(flashFrame.Partly()) << flashFrame.matching << " of " << flashFrame.own;
}

// The program run as main runs it in a window of the window system (the
// tests' dummy video driver) in place of the memory terminal: it paints into
// the window's back surface and presents what changed to the screen, whose
// pixels ReadShownFrame gives back. The same program folder and the same
// watch after every frame pass as a headless run.
int RunInWindow(const std::string& folder, const std::string& commandLine, const std::function<bool()>& watch,
                int maxPasses) {
    SetProgramDirectoryOverride(folder.c_str());
    TProgramEntry& entry = GetProgramState().entry;
    entry.commandLine = commandLine + " -multiinst";
    entry.headless = false;
    int passes = 0;
    entry.afterFramePass = [&] {
        if (!GetFrameLoopState().running)
            return;
        if (watch() || ++passes >= maxPasses)
            RequestExit(0);
    };
    return GameMain();
}

// A back-surface pixel as the screen shows it: 0x00RRGGBB.
DWORD OnScreen(int kind, DWORD pixel) {
    const auto wide = [](DWORD value, int bits) {
        return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4);
    };
    switch (kind) {
    case PIXEL_KIND_555:
        return wide(pixel >> 10 & 31, 5) << 16 | wide(pixel >> 5 & 31, 5) << 8 | wide(pixel & 31, 5);
    case PIXEL_KIND_565:
        return wide(pixel >> 11 & 31, 5) << 16 | wide(pixel >> 5 & 63, 6) << 8 | wide(pixel & 31, 5);
    default:
        return pixel & 0xFFFFFF;
    }
}

// Input as the window system gives it to the program's window: points in
// the window's pixels.
void QueueWindowMouse(COSWindow& window, int kind, int button, const TPoint& p) {
    auto* sdl = dynamic_cast<CSDLWindow*>(&window);
    if (!sdl)
        return;
    if (kind == DISPLAY_EVENT_MOUSEMOVE)
        PostDisplayMouseMove(sdl->GetHandle(), p.x, p.y);
    else
        PostDisplayMouseButton(sdl->GetHandle(), button, kind == DISPLAY_EVENT_BUTTONDOWN, 1, p.x, p.y);
}

// In a window, a right click on a tree with a worker selected marks the tree
// at its foot, and the screen shows the mark for as long as the program keeps
// it: in every frame from 300 to 750 ms of game time after it was made its
// frame is on the screen (read back from the window system), and once its
// time is over it is gone there too.
TEST_F(ProgramViewFeedbackTest, InAWindowTheTreeMarkStaysOnTheScreenForItsTime) {
    const std::string save = MakeExploredSave();
    ASSERT_FALSE(save.empty());
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
    bool windowed = false;
    TObjectHandle worker = 0;
    TShortPoint treeCell{};
    DWORD clickedAt = 0;
    // The share of the mark's frame on the screen (per cent) at each look
    // while it stands (by the game time since it was made), and once its time
    // is over.
    std::vector<std::pair<DWORD, int>> looks;
    std::pair<DWORD, int> lookAfter{0, 100};
    DWORD madeAt = 0;
    bool markGone = false;
    int frames = 0, step = 0;
    const int result = RunInWindow(
        folder, "\"" + save + "\"",
        [&] {
            CGameView* view = GetGameView();
            COSWindow* window = GetProgramState().window;
            if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                return false;
            windowed = dynamic_cast<CSDLWindow*>(window) != nullptr;
            if (!windowed)
                return true;
            const std::uint8_t local = GetGameSettings().localKingdom;
            const DWORD now = view->GetDesktop()->GetTime();
            if (step == 0) {
                // A worker of the camp and a tree it can be sent to, both in
                // the view, the tree's crown over no other tree.
                CWVisualObject* w = nullptr;
                ObjList::TNode* it = nullptr;
                if (ObjList* units = GetKingdomUnits(local))
                    for (CWVisualObject* u = units->First(it); u && !w; u = units->Next(it))
                        if (u->GetClassId() == kKindPeon)
                            w = u;
                if (!w)
                    return true;
                const int size = GetGameSessionState().mapSize;
                int best = 1 << 30;
                for (int y = 3; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const TPoint c = ToScreen(*view, x * 32 + 16, y * 32 + 16);
                        if (!Inside(*view, c, 60) || !IsChoppableTree(x, y, local) ||
                            IsStandingTree(x, y - 1) || IsStandingTree(x, y + 1))
                            continue;
                        const int d = std::abs(x - w->tileX) + std::abs(y - w->tileY);
                        if (d < best) {
                            best = d;
                            treeCell =
                                TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                        }
                    }
                if (best == 1 << 30)
                    return true;
                worker = w->GetHandle();
                SelectObject(w);
                const TPoint at = ToScreen(*view, treeCell.x * 32 + 16, treeCell.y * 32 + 16);
                QueueWindowMouse(*window, DISPLAY_EVENT_MOUSEMOVE, 0, at);
                QueueWindowMouse(*window, DISPLAY_EVENT_BUTTONDOWN, DISPLAY_BUTTON_RIGHT, at);
                QueueWindowMouse(*window, DISPLAY_EVENT_BUTTONUP, DISPLAY_BUTTON_RIGHT, at);
                // The pointer goes where it covers none of it.
                QueueWindowMouse(*window, DISPLAY_EVENT_MOUSEMOVE, 0,
                                 TPoint{static_cast<std::int16_t>(view->Rect().left + 30),
                                        static_cast<std::int16_t>(view->Rect().top + 30)});
                clickedAt = now;
                step = 1;
                return false;
            }
            // The mark's time runs in game time from its making (the click
            // goes through the window system's queue first).
            bool marked = false;
            for (const TViewNode* n = view->GetFirstNode(); n && !marked; n = n->next)
                marked = n->record.object && n->record.object->GetClassId() == kKindTreeSelection &&
                         n->record.object->tileX == treeCell.x && n->record.object->tileY == treeCell.y;
            const DWORD gameNow = GetSessionGameTime();
            if (marked && !madeAt)
                madeAt = gameNow;
            if (!madeAt)
                return now - clickedAt > 5000;
            const DWORD after = gameNow - madeAt;
            const bool within = after >= 300 && after < 750;
            const bool over = after >= 1000;
            if (!within && !over)
                return false;
            // The mark's frame round the tree's foot cell, as the program
            // draws it, and what the screen shows there.
            const TPoint tl = ToScreen(*view, treeCell.x * 32 + 1, treeCell.y * 32 + 1);
            const TPoint br = ToScreen(*view, treeCell.x * 32 + 30, treeCell.y * 32 + 30);
            const TRect frame{tl.x, tl.y, br.x, br.y};
            const DWORD colour = QuorGetColor(2);
            const auto own =
                OwnPixels(frame, [&](CDC& dc) { dc.DrawFrame(&frame, colour, LINE_PATTERN_SOLID); });
            CBitmap* back = Frame();
            auto* sdl = dynamic_cast<CSDLWindow*>(window);
            const int width = back->GetWidth(), height = back->GetHeight();
            std::vector<DWORD> shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            if (!sdl->ReadShownFrame(shown.data(), width, height))
                return true;
            int matching = 0;
            for (const auto& [at, pixel] : own)
                matching += shown[static_cast<std::size_t>(at.second) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(at.first)] ==
                                    OnScreen(back->GetKind(), static_cast<DWORD>(pixel))
                                ? 1
                                : 0;
            const int share = own.empty() ? 0 : matching * 100 / static_cast<int>(own.size());
            if (within) {
                looks.emplace_back(after, share);
                return false;
            }
            lookAfter = std::make_pair(after, share);
            markGone = !marked;
            return true;
        },
        20000);
    SetProgramDirectoryOverride(nullptr);
    if (!windowed)
        GTEST_SKIP() << "no window of the window system here";
    ASSERT_EQ(result, 0);
    ASSERT_NE(worker, 0) << "no worker in view";
    ASSERT_NE(treeCell.x, 0) << "no tree in view";
    ASSERT_NE(madeAt, 0u) << "no tree mark";
    ASSERT_FALSE(looks.empty()) << "no frame was shown while the mark stood";
    for (const auto& [after, share] : looks)
        EXPECT_GE(share, 90) << "at " << after << " ms";
    EXPECT_TRUE(markGone) << "at " << lookAfter.first << " ms";
    EXPECT_LE(lookAfter.second, 50) << "at " << lookAfter.first << " ms";
}

TRect ScreenRect(const CGameView& view, CWVisualObject& object) {
    TShortRect r;
    object.GetRect(r);
    const TPoint tl = ToScreen(view, r.left, r.top);
    const TPoint br = ToScreen(view, r.right, r.bottom);
    return TRect{tl.x, tl.y, br.x, br.y};
}

// Where both pictures cover a pixel and differ there, which of the two the
// frame shows: the first's count and the second's.
struct TInFront {
    int first = 0;
    int second = 0;
};

// `shown` (when given): the screen's pixels (0x00RRGGBB, as wide as the
// frame) in place of the frame's.
TInFront WhichInFront(CGameView& view, CWVisualObject& a, CWVisualObject& b,
                      const std::vector<DWORD>* shown = nullptr) {
    TInFront result;
    const TRect ra = ScreenRect(view, a), rb = ScreenRect(view, b);
    const TRect both{std::max(ra.left, rb.left), std::max(ra.top, rb.top), std::min(ra.right, rb.right),
                     std::min(ra.bottom, rb.bottom)};
    if (both.left > both.right || both.top > both.bottom)
        return result;
    const std::int32_t viewX = view.GetOriginX() - view.Rect().left;
    const std::int32_t viewY = view.GetOriginY() - view.Rect().top;
    const auto pa = OwnPixels(both, [&](CDC& dc) { a.Draw(&dc, viewX, viewY); });
    const auto pb = OwnPixels(both, [&](CDC& dc) { b.Draw(&dc, viewX, viewY); });
    CBitmap* frame = Frame();
    for (const auto& [point, pixel] : pa) {
        const auto other = pb.find(point);
        if (other == pb.end() || other->second == pixel)
            continue;
        if (shown) {
            const DWORD onScreen = (*shown)[static_cast<std::size_t>(point.second) *
                                                static_cast<std::size_t>(frame->GetWidth()) +
                                            static_cast<std::size_t>(point.first)];
            result.first += onScreen == OnScreen(frame->GetKind(), static_cast<DWORD>(pixel)) ? 1 : 0;
            result.second +=
                onScreen == OnScreen(frame->GetKind(), static_cast<DWORD>(other->second)) ? 1 : 0;
            continue;
        }
        const std::int32_t onFrame = frame->GetPixel(point.first, point.second);
        result.first += onFrame == pixel ? 1 : 0;
        result.second += onFrame == other->second ? 1 : 0;
    }
    return result;
}

constexpr std::uint16_t kKindMerchantCart = 2;

// Objects are drawn back to front by the base of their pictures: a unit on
// the cell behind a building (north of its footprint) is hidden by the
// building's picture where the two meet, and a unit on the cell in front of
// it (south) is drawn over the building. Both stand on free cells; the
// building's picture stands on the cells it takes.
TEST_F(ProgramViewFeedbackTest, AUnitBehindABuildingIsHiddenByItAndOneInFrontIsNot) {
    const std::string save = MakeExploredSave();
    ASSERT_FALSE(save.empty());
    TObjectHandle building = 0, unit = 0;
    TShortRect footprint{};
    TShortPoint north{}, south{};
    TInFront behind, inFront;
    bool pictureOnCells = false;
    int frames = 0, step = 0;
    ASSERT_EQ(
        Run("\"" + save + "\"",
            [&] {
                CGameView* view = GetGameView();
                if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                    return false;
                const std::uint8_t local = GetGameSettings().localKingdom;
                if (step == 0) {
                    // The camp's largest building.
                    int largest = 0;
                    for (std::uint32_t h = 1; h < 65535; ++h) {
                        CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                        if (!o || o->kingdom != local)
                            continue;
                        if ((o->GetFlags() & kObjBuilding) && o->width * o->length > largest) {
                            largest = o->width * o->length;
                            building = o->GetHandle();
                        }
                    }
                    // A cart of the camp: its picture rises well over its
                    // cell, so that in front of the building it covers the
                    // building's lowest row.
                    CWVisualObject* b = GetObjectByHandle(building);
                    if (b) {
                        tagObjCreateData record{};
                        CreateObjData(record, b->tileX, static_cast<std::int16_t>(b->tileY + b->length + 3),
                                      kKindMerchantCart, b->race, local, 0);
                        record.placementRadius = 8;
                        if (CWVisualObject* made =
                                CreateObject(kKindMerchantCart, &record, kCreateScenarioObject))
                            unit = made->GetHandle();
                    }
                    if (!b || !unit)
                        return true;
                    b->GetTileRect(footprint);
                    // A column whose cells behind and in front are free
                    // ground with no tree.
                    for (int x = footprint.left; x <= footprint.right && !north.x; ++x) {
                        const int yn = footprint.top - 1, ys = footprint.bottom + 1;
                        if (IsGroundCellPassable(x, yn) && IsGroundCellPassable(x, ys) &&
                            !IsStandingTree(x, yn) && !IsStandingTree(x, ys) && !IsStandingTree(x, yn + 1) &&
                            !IsStandingTree(x, ys + 1)) {
                            north = TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(yn)};
                            south = TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(ys)};
                        }
                    }
                    if (!north.x)
                        return true;
                    view->ScrollTo(footprint.left * 32 + 64, footprint.top * 32 + 64, true, true);
                    // The picture's own box covers the footprint.
                    TShortRect image;
                    b->GetImageRect(image);
                    pictureOnCells = image.left == footprint.left * 32 && image.top == footprint.top * 32;
                    step = 1;
                    return false;
                }
                CWVisualObject* b = GetObjectByHandle(building);
                CWVisualObject* u = GetObjectByHandle(unit);
                if (!b || !u)
                    return true;
                const TShortPoint cell = step == 1 ? north : south;
                u->SetTilePosition(cell.x, cell.y, 0);
                RepaintWhole(*view);
                (step == 1 ? behind : inFront) = WhichInFront(*view, *u, *b);
                return ++step > 2;
            }),
        0);
    ASSERT_NE(building, 0) << "no building of the camp";
    ASSERT_NE(unit, 0) << "no unit of the camp";
    ASSERT_NE(north.x, 0) << "no free cells behind and in front of the building";
    EXPECT_TRUE(pictureOnCells);
    // Behind: the building's pixels show where the two meet.
    EXPECT_GE(behind.second, 20) << behind.first << " / " << behind.second;
    EXPECT_LE(behind.first * 20, behind.second) << behind.first << " / " << behind.second;
    // In front: the unit's.
    EXPECT_GE(inFront.first, 10) << inFront.first << " / " << inFront.second << "; behind " << behind.first
                                 << " / " << behind.second;
    EXPECT_LE(inFront.second * 20, inFront.first) << inFront.first << " / " << inFront.second;
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// A worker of the camp selected and sent to the row behind its castle, where
// the castle's tower rises over the row: the watch of a run that sends it,
// waits until it stands there and looks, some frames later, at which of the
// two pictures shows where they meet, in the frame the program painted by
// itself as the worker walked and stood (no repaint of the whole view) or,
// in a window, on the screen.
struct TWalkBehind {
    TObjectHandle castle = 0, worker = 0;
    TShortPoint goal{};
    TInFront behind;
    bool arrived = false, drawnFirst = false, windowed = false;
    int frames = 0, step = 0, waited = 0;
};

std::function<bool()> WalkBehindTheCastle(TWalkBehind& t, bool onScreen, bool rain = false) {
    return [&t, onScreen, rain] {
        CGameView* view = GetGameView();
        if (!view || !GetGameSessionState().gameExists || ++t.frames < 10)
            return false;
        const std::uint8_t local = GetGameSettings().localKingdom;
        if (t.step == 0) {
            int largest = 0;
            for (std::uint32_t h = 1; h < 65535; ++h) {
                CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                if (!o || o->kingdom != local)
                    continue;
                if ((o->GetFlags() & kObjBuilding) && o->width * o->length > largest) {
                    largest = o->width * o->length;
                    t.castle = o->GetHandle();
                }
                if (!t.worker && o->GetClassId() == kKindPeon)
                    t.worker = o->GetHandle();
            }
            CWVisualObject* c = GetObjectByHandle(t.castle);
            CWVisualObject* w = GetObjectByHandle(t.worker);
            if (!c || !w)
                return true;
            // The cell behind the castle's east corner, where its tower
            // rises.
            t.goal = TShortPoint{static_cast<std::int16_t>(c->tileX + c->width - 1),
                                 static_cast<std::int16_t>(c->tileY - 1)};
            if (!IsGroundCellPassable(t.goal.x, t.goal.y) || IsStandingTree(t.goal.x, t.goal.y))
                return true;
            view->ScrollTo(c->tileX * 32 + 64, c->tileY * 32 + 32, true, true);
            if (rain) {
                StartRain();
                if (CWRain* r = GetRain())
                    r->SetRain(r->GetMode(), 64, 64, 1);
            }
            // The player's worker, selected as a player sends it.
            SelectObject(w);
            IssueDefaultActionFor(w, static_cast<std::int16_t>(t.goal.x * 32 + 16),
                                  static_cast<std::int16_t>(t.goal.y * 32 + 16));
            t.step = 1;
            return false;
        }
        CWVisualObject* c = GetObjectByHandle(t.castle);
        CWVisualObject* w = GetObjectByHandle(t.worker);
        if (!c || !w)
            return true;
        if (t.step == 1) {
            if (w->tileX != t.goal.x || w->tileY != t.goal.y || w->pixelX != t.goal.x * 32 ||
                w->pixelY != t.goal.y * 32)
                return ++t.waited > 2000;
            t.arrived = true;
            t.step = 2;
            t.waited = 0;
            return false;
        }
        if (++t.waited < 20)
            return false;
        for (const TViewNode* n = view->GetFirstNode(); n; n = n->next) {
            if (n->record.object == w && !n->upper) {
                t.drawnFirst = true;
                break;
            }
            if (n->record.object == c && !n->upper)
                break;
        }
        if (!onScreen) {
            t.behind = WhichInFront(*view, *w, *c);
            return true;
        }
        auto* sdl = dynamic_cast<CSDLWindow*>(GetProgramState().window);
        CBitmap* back = Frame();
        t.windowed = sdl != nullptr;
        if (!sdl || !back)
            return true;
        std::vector<DWORD> shown(static_cast<std::size_t>(back->GetWidth()) *
                                 static_cast<std::size_t>(back->GetHeight()));
        if (sdl->ReadShownFrame(shown.data(), back->GetWidth(), back->GetHeight()))
            t.behind = WhichInFront(*view, *w, *c, &shown);
        return true;
    };
}

void ExpectHiddenBehindTheCastle(const TWalkBehind& t) {
    ASSERT_NE(t.castle, 0) << "no castle";
    ASSERT_NE(t.worker, 0) << "no worker";
    ASSERT_NE(t.goal.x, 0) << "the cell behind the castle is not free";
    ASSERT_TRUE(t.arrived) << "the worker did not reach the cell behind the castle";
    EXPECT_TRUE(t.drawnFirst);
    EXPECT_GE(t.behind.second, 20) << t.behind.first << " / " << t.behind.second;
    EXPECT_LE(t.behind.first * 20, t.behind.second) << t.behind.first << " / " << t.behind.second;
}

TEST_F(ProgramViewFeedbackTest, AWorkerThatWalksBehindTheCastleIsHiddenByIt) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    TWalkBehind t;
    ASSERT_EQ(Run("\"" + save + "\"", WalkBehindTheCastle(t, false), 6000), 0);
    ExpectHiddenBehindTheCastle(t);
}

// The same in a window, read from the screen, in the rain.
TEST_F(ProgramViewFeedbackTest, InAWindowAWorkerThatWalksBehindTheCastleInTheRainIsHiddenByIt) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
    TWalkBehind t;
    const int result = RunInWindow(folder, "\"" + save + "\"", WalkBehindTheCastle(t, true, true), 6000);
    SetProgramDirectoryOverride(nullptr);
    if (!t.windowed && t.arrived)
        GTEST_SKIP() << "no window of the window system here";
    ASSERT_EQ(result, 0);
    ExpectHiddenBehindTheCastle(t);
}

// The same in a window, read from the screen.
TEST_F(ProgramViewFeedbackTest, InAWindowAWorkerThatWalksBehindTheCastleIsHiddenByIt) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
    TWalkBehind t;
    const int result = RunInWindow(folder, "\"" + save + "\"", WalkBehindTheCastle(t, true), 6000);
    SetProgramDirectoryOverride(nullptr);
    if (!t.windowed && t.arrived)
        GTEST_SKIP() << "no window of the window system here";
    ASSERT_EQ(result, 0);
    ExpectHiddenBehindTheCastle(t);
}

// With the fog of war on a map explored from the start, the ground shows
// everywhere but an enemy unit shows only while the player's own units see
// it: out of sight it is neither drawn nor a dot on the minimap; brought into
// sight it is both.
TEST_F(ProgramViewFeedbackTest, OnAnExploredMapTheFogHidesEnemiesOutOfSight) {
    // "Two Camps" explored from the start, with the fog of war on.
    std::string save;
    {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        TStartSettings& start = GetStartSettings();
        start.exploreMap = 1;
        start.fogOfWar = 1;
        const bool started = game.StartMap("Two Camps") == 0;
        if (started)
            game.RunTicks(20);
        save = m_folder.Dir() + "camps-fog.wsv";
        const bool saved = started && game.SaveGame(save) == 0;
        start.exploreMap = 0;
        ASSERT_TRUE(saved);
    }
    TObjectHandle enemy = 0, scout = 0;
    bool fogOn = false, groundShown = false;
    TShown hiddenDrawn, seenDrawn;
    WORD hiddenDot = 0, seenDot = 0, groundDot = 0;
    bool hiddenOut = false, seenOut = true;
    int frames = 0, step = 0, wait = 0;
    auto dotOf = [](CWVisualObject& o) -> WORD {
        CMinimap* minimap = GetMinimap();
        if (!minimap)
            return 0;
        minimap->RefreshObjects();
        const TShortPoint per = minimap->GetCellsPerPixel();
        return minimap->GetPicturePixel((o.tileX + o.width / 2) / std::max<int>(per.x, 1),
                                        (o.tileY + o.length / 2) / std::max<int>(per.y, 1));
    };
    ASSERT_EQ(
        Run("\"" + save + "\"",
            [&] {
                CGameView* view = GetGameView();
                if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                    return false;
                if (wait > 0) {
                    --wait;
                    return false;
                }
                const std::uint8_t local = GetGameSettings().localKingdom;
                switch (step) {
                case 0: {
                    fogOn = GetGameSettings().fogOfWar != 0 && GetGameSettings().exploreAll != 0;
                    // An enemy unit standing alone (no other object within
                    // two cells), and a unit of the camp to send there.
                    for (std::uint32_t h = 1; h < 65535 && !enemy; ++h) {
                        CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                        if (!o || !(o->GetFlags() & kObjUnit) || o->kingdom == local || o->kingdom == 0 ||
                            (o->GetFlags() & (kObjInside | kObjNotOnMap)) || o->IsAlliedWith(local))
                            continue;
                        enemy = o->GetHandle();
                    }
                    for (std::uint32_t h = 1; h < 65535 && !scout; ++h) {
                        CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                        if (o && (o->GetFlags() & kObjUnit) && o->kingdom == local &&
                            !(o->GetFlags() & (kObjInside | kObjNotOnMap)))
                            scout = o->GetHandle();
                    }
                    CWVisualObject* e = GetObjectByHandle(enemy);
                    if (!e || !GetObjectByHandle(scout))
                        return true;
                    TShortRect r;
                    e->GetRect(r);
                    view->ScrollTo((r.left + r.right) / 2, (r.top + r.bottom) / 2, true, true);
                    step = 1;
                    wait = 3;
                    return false;
                }
                case 1: {
                    CWVisualObject* e = GetObjectByHandle(enemy);
                    if (!e)
                        return true;
                    RepaintWhole(*view);
                    hiddenOut = IsHiddenInLocalView(*e);
                    const std::int32_t viewX = view->GetOriginX() - view->Rect().left;
                    const std::int32_t viewY = view->GetOriginY() - view->Rect().top;
                    hiddenDrawn = Shown(ScreenRect(*view, *e), [&](CDC& dc) { e->Draw(&dc, viewX, viewY); });
                    // The ground around it is drawn: not black.
                    const TPoint c = ToScreen(*view, e->tileX * 32 + 16, e->tileY * 32 + 48);
                    groundShown = Frame()->GetPixel(c.x, c.y) != 0;
                    hiddenDot = dotOf(*e);
                    // A unit of the camp comes to stand beside it.
                    CWVisualObject* s = GetObjectByHandle(scout);
                    if (!s)
                        return true;
                    s->SetTilePosition(static_cast<std::int16_t>(e->tileX + 2), e->tileY, 0);
                    step = 2;
                    wait = 3;
                    return false;
                }
                default: {
                    CWVisualObject* e = GetObjectByHandle(enemy);
                    if (!e)
                        return true;
                    RepaintWhole(*view);
                    seenOut = IsHiddenInLocalView(*e);
                    const std::int32_t viewX = view->GetOriginX() - view->Rect().left;
                    const std::int32_t viewY = view->GetOriginY() - view->Rect().top;
                    seenDrawn = Shown(ScreenRect(*view, *e), [&](CDC& dc) { e->Draw(&dc, viewX, viewY); });
                    seenDot = dotOf(*e);
                    // What the minimap shows there with no object at all.
                    groundDot = hiddenDot;
                    return true;
                }
                }
            }),
        0);
    ASSERT_NE(enemy, 0) << "no enemy unit";
    EXPECT_TRUE(fogOn);
    EXPECT_TRUE(groundShown);
    EXPECT_TRUE(hiddenOut);
    EXPECT_TRUE(hiddenDrawn.Absent()) << hiddenDrawn.matching << " of " << hiddenDrawn.own;
    EXPECT_FALSE(seenOut);
    EXPECT_TRUE(seenDrawn.Drawn()) << seenDrawn.matching << " of " << seenDrawn.own;
    // The enemy's dot comes with the sight.
    EXPECT_NE(seenDot, groundDot);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// With a soldier selected, the pointer over an enemy building shows the attack
// cursor wherever it points at the building's picture: on the cells the
// building takes and on its roof or tower over the cells behind them.
constexpr std::uint16_t kKindSwordsman = 3;

TEST_F(ProgramViewFeedbackTest, ThePointerOverAnEnemyBuildingsPictureShowsTheAttackCursor) {
    const std::string save = MakeExploredSave();
    ASSERT_FALSE(save.empty());
    TObjectHandle enemy = 0, soldier = 0;
    TShortRect footprint{};
    std::uint32_t onCells = 0, onRoof = 0;
    int frames = 0, step = 0, wait = 0;
    TPoint cellsAt{}, roofAt{};
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      CMemoryWindow* window = Window();
                      if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (wait > 0) {
                          --wait;
                          return false;
                      }
                      const std::uint8_t local = GetGameSettings().localKingdom;
                      switch (step) {
                      case 0: {
                          for (std::uint32_t h = 1; h < 65535; ++h) {
                              CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                              if (!o || (o->GetFlags() & (kObjInside | kObjNotOnMap)))
                                  continue;
                              if (!enemy && (o->GetFlags() & kObjBuilding) && o->kingdom != local &&
                                  o->kingdom != 0 && !o->IsAlliedWith(local) && o->width >= 2)
                                  enemy = o->GetHandle();
                          }
                          // A swordsman of the camp beside its castle.
                          CWVisualObject* worker = nullptr;
                          ObjList::TNode* it = nullptr;
                          if (ObjList* units = GetKingdomUnits(local))
                              for (CWVisualObject* u = units->First(it); u && !worker; u = units->Next(it))
                                  if (u->GetClassId() == kKindPeon)
                                      worker = u;
                          if (worker) {
                              tagObjCreateData record{};
                              CreateObjData(record, worker->tileX,
                                            static_cast<std::int16_t>(worker->tileY + 2), kKindSwordsman,
                                            worker->race, local, 0);
                              record.placementRadius = 8;
                              if (CWVisualObject* made =
                                      CreateObject(kKindSwordsman, &record, kCreateScenarioObject))
                                  soldier = made->GetHandle();
                          }
                          CWVisualObject* e = GetObjectByHandle(enemy);
                          CWVisualObject* s = GetObjectByHandle(soldier);
                          if (!e || !s)
                              return true;
                          e->GetTileRect(footprint);
                          SelectObject(s);
                          const int cx = (footprint.left + footprint.right + 1) * 16;
                          view->ScrollTo(cx, footprint.top * 32, true, true);
                          step = 1;
                          wait = 3;
                          return false;
                      }
                      case 1:
                      case 2: {
                          const int cx = (footprint.left + footprint.right + 1) * 16;
                          if (step == 1)
                              cellsAt = ToScreen(*view, cx, (footprint.top + footprint.bottom + 1) * 16);
                          else
                              roofAt = ToScreen(*view, cx, footprint.top * 32 - 12);
                          const TPoint at = step == 1 ? cellsAt : roofAt;
                          window->QueueMouse(TEV_MOUSEMOVE, at.x, at.y);
                          step += 2;
                          wait = 3;
                          return false;
                      }
                      default:
                          (step == 3 ? onCells : onRoof) = GetGameCursorId();
                          step -= 1;
                          return step > 2;
                      }
                  }),
              0);
    ASSERT_NE(enemy, 0) << "no enemy building";
    ASSERT_NE(soldier, 0) << "no soldier of the camp";
    EXPECT_EQ(onCells, kCursorAttack);
    EXPECT_EQ(onRoof, kCursorAttack);
}

} // namespace
