// The real program, started as main starts it (headless, 1024 x 768, the
// starter configuration's software pointer) on a saved game of a starter
// map, as a player sees it: the pointer drawn at the mouse over the
// battlefield in every shape, and what a right-click order shows there (the
// click marker on the ground, the tree marker on a tree, the flash of a
// target object). Every check reads the frame's pixels.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/units/Peon.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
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

TShown Shown(const TRect& area, const std::function<void(CDC&)>& draw) {
    TShown shown;
    CBitmap* frame = Frame();
    if (!frame)
        return shown;
    const int w = frame->GetWidth();
    const int h = frame->GetHeight();
    CBitmap a, b;
    if (a.Create(w, h, frame->GetKind(), nullptr, 0, 0) || b.Create(w, h, frame->GetKind(), nullptr, 0, 0))
        return shown;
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
        for (int x = left; x <= right; ++x) {
            const std::int32_t pixel = a.GetPixel(x, y);
            if (pixel != b.GetPixel(x, y))
                continue;
            ++shown.own;
            shown.matching += frame->GetPixel(x, y) == pixel ? 1 : 0;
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
// plays there, on a tree the tree marker blinks on its cell; and the target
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
                            if (!treeCell.x && IsChoppableTree(x, y, local)) {
                                treeCell =
                                    TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                                treeAt = c;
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
                    if (!found || !(found->GetFlags() & kObjBlink) || found->GetFlags() & kObjSelected) {
                        if (++waited > 100)
                            return true;
                        return false;
                    }
                    treeMarker = true;
                    RepaintWhole(*view);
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
    EXPECT_TRUE(treeMarker) << "no tree marker";
    // The marker stands in front of its own tree; the trees of the cells in
    // front of it may hide part of its frame.
    EXPECT_TRUE(treeFrame.Partly()) << treeFrame.matching << " of " << treeFrame.own;
    EXPECT_TRUE(flashed) << "the target did not flash";
    EXPECT_TRUE(flashFrame.Partly()) << flashFrame.matching << " of " << flashFrame.own;
}

} // namespace
