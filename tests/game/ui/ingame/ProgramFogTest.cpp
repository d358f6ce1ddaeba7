// The real program, started as main starts it (headless) on "Two Camps"
// explored from the start with the fog of war on: what the fog hides it hides
// from every channel the player has. Resting the pointer on an enemy castle
// out of sight shows what the bare ground shows (no attack cursor, no name on
// the hint line), a click does not select it, and an enemy field out of sight
// is not drawn; once a soldier of the camp stands beside them, the castle
// answers the pointer and the field shows. Every picture check reads the
// frame's pixels.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/buildings/Fields.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint16_t kKindPeonUnit = 1;
constexpr std::uint16_t kKindSwordsman = 3;

class ProgramFogTest : public CProgramRunTest {
protected:
    // "Two Camps" explored from the start, with the fog of war on: the enemy
    // camp's ground is drawn, its objects are out of sight.
    std::string MakeExploredFogSave() {
        CHeadlessGame game;
        if (!game.IsReady())
            return {};
        TStartSettings& start = GetStartSettings();
        start.exploreMap = 1;
        start.fogOfWar = 1;
        const bool started = game.StartMap("Two Camps") == 0;
        if (started)
            game.RunTicks(20);
        const std::string save = m_folder.Dir() + "camps-fog.wsv";
        const bool saved = started && game.SaveGame(save) == 0;
        start.exploreMap = 0;
        return saved ? save : std::string();
    }

    CTempFolder m_folder;
};

CBitmap* Frame() {
    return GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
}

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

TPoint ToScreen(const CGameView& view, int mapX, int mapY) {
    return TPoint{static_cast<std::int16_t>(mapX - view.GetOriginX() + view.Rect().left),
                  static_cast<std::int16_t>(mapY - view.GetOriginY() + view.Rect().top)};
}

// How many of the pixels an object's own drawing sets (alike over two
// backgrounds) the frame holds.
struct TShown {
    int own = 0;
    int matching = 0;
    bool Drawn() const { return own > 20 && matching * 100 >= own * 90; }
    bool Absent() const { return own > 20 && matching * 100 < own * 50; }
};

TShown ShownObject(CGameView& view, CWVisualObject& object) {
    TShown shown;
    CBitmap* frame = Frame();
    if (!frame)
        return shown;
    TShortRect r;
    object.GetRect(r);
    const TPoint tl = ToScreen(view, r.left, r.top);
    const TPoint br = ToScreen(view, r.right, r.bottom);
    const TRect& v = view.Rect();
    const TRect area{std::max(tl.x, v.left), std::max(tl.y, v.top), std::min(br.x, v.right),
                     std::min(br.y, v.bottom)};
    if (area.left > area.right || area.top > area.bottom)
        return shown;
    CBitmap a, b;
    const int w = frame->GetWidth(), h = frame->GetHeight();
    if (a.Create(w, h, frame->GetKind(), nullptr, 0, 0) || b.Create(w, h, frame->GetKind(), nullptr, 0, 0))
        return shown;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            a.PutPixel(x, y, 0x0821);
            b.PutPixel(x, y, 0xF7DE);
        }
    const std::int32_t viewX = view.GetOriginX() - v.left;
    const std::int32_t viewY = view.GetOriginY() - v.top;
    {
        CMemoryDC da(&a), db(&b);
        da.SetClipRect(&area);
        db.SetClipRect(&area);
        object.Draw(&da, viewX, viewY);
        object.Draw(&db, viewX, viewY);
    }
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            if (a.GetPixel(x, y) == b.GetPixel(x, y)) {
                ++shown.own;
                shown.matching += frame->GetPixel(x, y) == a.GetPixel(x, y) ? 1 : 0;
            }
    return shown;
}

// What the pointer and the battlefield give at one moment.
struct TLook {
    std::uint32_t overCastle = 0xFFFF;
    std::uint32_t overGround = 0xFFFF;
    std::string hint;
    bool castleOutOfSight = false;
    bool fieldHidden = false;
    TShown field;
    bool clickSelectsCastle = false;
};

// The unit selected, and the cursor it shows over the enemy castle in sight:
// a soldier attacks it, a worker captures it.
struct TPointerCase {
    std::uint16_t kind;
    std::uint32_t seenCursor;
};

class ProgramFogPointerTest : public ProgramFogTest, public ::testing::WithParamInterface<TPointerCase> {};

TEST_P(ProgramFogPointerTest, TheFogHidesEnemiesFromThePointerTheHintTheClickAndTheBattlefield) {
    const TPointerCase unitCase = GetParam();
    const std::string save = MakeExploredFogSave();
    ASSERT_FALSE(save.empty());
    TObjectHandle castle = 0, soldier = 0, field = 0;
    TShortRect footprint{};
    TLook hidden, seen;
    bool fogOn = false;
    int frames = 0, step = 0, wait = 0;
    TPoint castleAt{}, groundAt{};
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
                TLook& look = step < 10 ? hidden : seen;
                const int phase = step % 10;
                switch (phase) {
                case 0: {
                    if (step == 0) {
                        fogOn = GetGameSettings().fogOfWar != 0 && GetGameSettings().exploreAll != 0;
                        // The largest building of an enemy kingdom: its castle.
                        int largest = 0;
                        for (std::uint32_t h = 1; h < 65535; ++h) {
                            CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
                            if (!o || (o->GetFlags() & (kObjInside | kObjNotOnMap)) ||
                                !(o->GetFlags() & kObjBuilding) || o->kingdom == local || o->kingdom == 0 ||
                                o->IsAlliedWith(local) || o->width * o->length <= largest)
                                continue;
                            largest = o->width * o->length;
                            castle = o->GetHandle();
                        }
                        CWVisualObject* c = GetObjectByHandle(castle);
                        if (!c)
                            return true;
                        c->GetTileRect(footprint);
                        // A unit of the camp (the case's kind), selected.
                        CWVisualObject* worker = nullptr;
                        ObjList::TNode* it = nullptr;
                        if (ObjList* units = GetKingdomUnits(local))
                            for (CWVisualObject* u = units->First(it); u && !worker; u = units->Next(it))
                                if (u->GetClassId() == kKindPeonUnit)
                                    worker = u;
                        if (!worker)
                            return true;
                        tagObjCreateData record{};
                        CreateObjData(record, worker->tileX, static_cast<std::int16_t>(worker->tileY + 2),
                                      unitCase.kind, worker->race, local, 0);
                        record.placementRadius = 8;
                        if (CWVisualObject* made =
                                CreateObject(unitCase.kind, &record, kCreateScenarioObject))
                            soldier = made->GetHandle();
                        // A field of the enemy three cells below its castle.
                        tagObjCreateData sown{};
                        CreateObjData(sown, footprint.left, static_cast<std::int16_t>(footprint.bottom + 3),
                                      kKindField, c->race, c->kingdom, 0);
                        sown.placementRadius = 6;
                        if (CWVisualObject* made = CreateObject(kKindField, &sown, kCreateScenarioObject))
                            field = made->GetHandle();
                        CWVisualObject* s = GetObjectByHandle(soldier);
                        if (!s || !GetObjectByHandle(field))
                            return true;
                        SelectObject(s);
                    } else {
                        // The soldier comes to stand between the castle and
                        // the field, beside both.
                        CWVisualObject* s = GetObjectByHandle(soldier);
                        CWVisualObject* f = GetObjectByHandle(field);
                        if (!s || !f)
                            return true;
                        s->SetTilePosition(static_cast<std::int16_t>(f->tileX + f->width),
                                           static_cast<std::int16_t>(f->tileY - 1), 0);
                        if (!(s->GetFlags() & kObjSelected))
                            SelectObject(s);
                    }
                    const int cx = (footprint.left + footprint.right + 1) * 16;
                    view->ScrollTo(cx, (footprint.bottom + 2) * 32, true, true);
                    step += 1;
                    wait = 3;
                    return false;
                }
                case 1: {
                    // The pointer on bare ground left of the castle, where
                    // nothing stands, then on the castle's middle.
                    groundAt =
                        ToScreen(*view, (footprint.left - 4) * 32 + 16, (footprint.bottom + 1) * 32 + 16);
                    window->QueueMouse(TEV_MOUSEMOVE, groundAt.x, groundAt.y);
                    step += 1;
                    wait = 3;
                    return false;
                }
                case 2: {
                    look.overGround = GetGameCursorId();
                    view->SetHintText("", 0);
                    castleAt = ToScreen(*view, (footprint.left + footprint.right + 1) * 16,
                                        (footprint.top + footprint.bottom + 1) * 16);
                    window->QueueMouse(TEV_MOUSEMOVE, castleAt.x, castleAt.y);
                    step += 1;
                    wait = 3;
                    return false;
                }
                case 3: {
                    look.overCastle = GetGameCursorId();
                    look.hint = view->GetHintText();
                    CWVisualObject* c = GetObjectByHandle(castle);
                    CWVisualObject* f = GetObjectByHandle(field);
                    if (!c || !f)
                        return true;
                    look.castleOutOfSight = IsOutOfLocalSight(*c);
                    look.fieldHidden = IsHiddenInLocalView(*f);
                    view->InvalidateViewArea(0, 0, 0, 0);
                    view->Repaint(false);
                    look.field = ShownObject(*view, *f);
                    // A click on the castle.
                    window->QueueMouse(TEV_LBUTTONDOWN, castleAt.x, castleAt.y);
                    window->QueueMouse(TEV_LBUTTONUP, castleAt.x, castleAt.y);
                    step += 1;
                    wait = 3;
                    return false;
                }
                default: {
                    look.clickSelectsCastle = GetFirstSelected() == GetObjectByHandle(castle);
                    if (step >= 10)
                        return true;
                    step = 10;
                    return false;
                }
                }
            }),
        0);
    ASSERT_NE(castle, 0) << "no enemy castle";
    ASSERT_NE(soldier, 0) << "no soldier of the camp";
    ASSERT_NE(field, 0) << "no enemy field";
    EXPECT_TRUE(fogOn);
    // Out of sight: the castle gives what the bare ground gives.
    EXPECT_TRUE(hidden.castleOutOfSight);
    if (unitCase.kind == kKindSwordsman) {
        EXPECT_EQ(hidden.overGround, kCursorMove);
    }
    EXPECT_EQ(hidden.overCastle, hidden.overGround);
    EXPECT_EQ(hidden.hint, "");
    EXPECT_FALSE(hidden.clickSelectsCastle);
    EXPECT_TRUE(hidden.fieldHidden);
    EXPECT_TRUE(hidden.field.Absent()) << hidden.field.matching << " of " << hidden.field.own;
    // In sight: the castle is the soldier's target, named on the hint line.
    EXPECT_FALSE(seen.castleOutOfSight);
    EXPECT_EQ(seen.overCastle, unitCase.seenCursor);
    EXPECT_NE(seen.hint.find("("), std::string::npos) << seen.hint;
    EXPECT_TRUE(seen.clickSelectsCastle);
    EXPECT_FALSE(seen.fieldHidden);
    EXPECT_TRUE(seen.field.Drawn()) << seen.field.matching << " of " << seen.field.own;
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

INSTANTIATE_TEST_SUITE_P(SoldierAndWorker, ProgramFogPointerTest,
                         ::testing::Values(TPointerCase{kKindSwordsman, kCursorAttack},
                                           TPointerCase{kKindPeonUnit, kCursorCapture}),
                         [](const auto& info) {
                             return info.param.kind == kKindSwordsman ? "Soldier" : "Worker";
                         });

} // namespace
