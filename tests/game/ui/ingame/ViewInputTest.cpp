// The main view's mouse and keys, driven as event sequences on the memory
// terminal over a world of the object fixture: clicks, boxes and
// double-clicks select, a right-click issues the default action as a command
// packet, the keys of the command table act, bookmarks keep places and
// screenshots are written as pictures that read back.
#include "game/ui/ingame/GameView.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "game/buildings/Items.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/world/AreaQueries.h"
#include "engine/files/File.h"
#include "game/platform/sound/SoundMixer.h"
#include "game/session/CommandLine.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "tests/game/ui/ingame/InterfaceWorldTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cmdtest;

constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kArcher = 4;
constexpr std::uint16_t kBarrack = 45;
constexpr std::uint8_t kNature = 10;
// The view stands 12 pixels right of and 20 below the screen's corner.
constexpr TRect kViewRect{12, 20, 1011, 719};
constexpr std::uint16_t kProgramMove = 1;
constexpr std::uint16_t kProgramHarvest = 2;
constexpr std::uint16_t kProgramAttack = 3;

// Units whose default action depends on what the point holds, as the real
// rules choose: an enemy is attacked, an object of nature harvested, ground
// walked to.
class CPointingUnits : public CFakeUnits {
public:
    bool GetDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override {
        const TShortPoint p{static_cast<std::int16_t>(pixelPoint & 0xFFFF),
                            static_cast<std::int16_t>(pixelPoint >> 16)};
        CWVisualObject* at = PickObjectAtPoint(p, nullptr, 0);
        target = 0;
        programKind = kProgramMove;
        if (at && at->kingdom == kNature) {
            programKind = kProgramHarvest;
            target = at->GetHandle();
        } else if (at && at->kingdom != unit.kingdom) {
            programKind = kProgramAttack;
            target = at->GetHandle();
        }
        return true;
    }
};

class ViewInputTest : public uitest::CInterfaceWorldTest {
protected:
    void SetUp() override {
        CInterfaceWorldTest::SetUp();
        m_units = std::make_unique<CPointingUnits>();
        for (const char* name : {"die", "reveal_self", "item_use_instant"})
            AddTestOrder(name, "Stop");
        m_screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        CreateHotkeyWindow(m_screen->Desktop());
        m_view = new CGameView(m_screen->Desktop(), &kViewRect);
        m_screen->Pump();
    }
    void TearDown() override {
        GetViewKeyHooks() = TViewKeyHooks{};
        delete m_view;
        FreeCursors();
        DestroyHotkeyWindow();
        RemoveAllHotkeyGroups();
        ResetSelection();
        m_screen.reset();
        m_units.reset();
        SetUnitServices(&units);
        CInterfaceWorldTest::TearDown();
    }

    // Screen coordinates of a map pixel (the view's origin is 0, 0).
    static int SX(int mapX) { return mapX + kViewRect.left; }
    static int SY(int mapY) { return mapY + kViewRect.top; }
    // The centre of an object's rectangle, on the screen.
    static TPoint Centre(CWVisualObject* o) {
        TShortRect r;
        o->GetRect(r);
        return TPoint{static_cast<std::int16_t>(SX((r.left + r.right) / 2)),
                      static_cast<std::int16_t>(SY((r.top + r.bottom) / 2))};
    }

    void Click(const TPoint& p) {
        m_screen->MouseMove(p.x, p.y);
        m_screen->LeftDown(p.x, p.y);
        m_screen->LeftUp(p.x, p.y);
        m_screen->Pump();
    }
    void RightClick(const TPoint& p) {
        m_screen->MouseMove(p.x, p.y);
        m_screen->RightDown(p.x, p.y);
        m_screen->RightUp(p.x, p.y);
        m_screen->Pump();
    }
    void Key(int key, int modifier = 0) {
        if (modifier)
            m_screen->KeyDown(modifier);
        m_screen->KeyDown(key);
        m_screen->KeyUp(key);
        if (modifier)
            m_screen->KeyUp(modifier);
        m_screen->Pump();
    }

    // The packets scheduled since the last call.
    std::vector<TCommandFields> Issued() {
        std::vector<TCommandFields> found;
        const auto& commands = lockstep->GetCommands();
        for (std::size_t i = m_seen; i < commands.size(); ++i) {
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(commands[i].packet.data(), commands[i].packet.size(), f), nullptr);
            found.push_back(f);
        }
        m_seen = commands.size();
        return found;
    }

    std::unique_ptr<CPointingUnits> m_units;
    std::unique_ptr<CTestDesktop> m_screen;
    CGameView* m_view = nullptr;
    std::size_t m_seen = 0;
};

TEST_F(ViewInputTest, AClickSelectsAndADragSelectsABox) {
    CWVisualObject* a = Make(kFootman, 4, 4, 1);
    CWVisualObject* b = Make(kFootman, 7, 5, 1);
    CWVisualObject* enemy = Make(kFootman, 6, 6, 2);
    ASSERT_TRUE(a && b && enemy);

    Click(Centre(a));
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{a});
    // Shift toggles: b joins, a second Shift click takes it out again.
    m_screen->KeyDown(VK_SHIFT);
    Click(Centre(b));
    EXPECT_EQ(Selected(), (std::vector<CWVisualObject*>{a, b}));
    Click(Centre(b));
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{a});
    m_screen->KeyUp(VK_SHIFT);

    // A drag of 5 pixels shows no band and still counts as a click.
    const TPoint pa = Centre(a);
    m_screen->MouseMove(pa.x, pa.y);
    m_screen->LeftDown(pa.x, pa.y);
    m_screen->MouseMove(pa.x + 5, pa.y);
    m_screen->Pump();
    EXPECT_FALSE(m_view->IsBandShown());
    m_screen->LeftUp(pa.x + 5, pa.y);
    m_screen->Pump();
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{a});

    // A drag over the three units shows the band and takes the own units.
    m_screen->MouseMove(SX(3 * 32), SY(3 * 32));
    m_screen->LeftDown(SX(3 * 32), SY(3 * 32));
    m_screen->MouseMove(SX(6 * 32), SY(5 * 32));
    m_screen->MouseMove(SX(9 * 32), SY(8 * 32));
    m_screen->Pump();
    EXPECT_TRUE(m_view->IsBandShown());
    EXPECT_TRUE(Selected().empty()); // cleared when the band appeared
    m_screen->LeftUp(SX(9 * 32), SY(8 * 32));
    m_screen->Pump();
    EXPECT_FALSE(m_view->IsBandShown());
    const auto selected = Selected();
    EXPECT_EQ(std::set<CWVisualObject*>(selected.begin(), selected.end()), (std::set<CWVisualObject*>{a, b}));
}

TEST_F(ViewInputTest, ADoubleClickTakesTheSameKindInViewNearestFirst) {
    // The objects pointed at here stand out of every unit's sight, and what
    // the fog hides no click finds (the fog's own test is the program's).
    session.settings.fogOfWar = 0;
    CWVisualObject* clicked = Make(kFootman, 10, 10, 1);
    CWVisualObject* near = Make(kFootman, 12, 10, 1);
    CWVisualObject* far = Make(kFootman, 20, 14, 1);
    Make(kArcher, 11, 12, 1);  // another kind
    Make(kFootman, 11, 8, 2);  // an enemy
    Make(kFootman, 60, 60, 1); // out of the view
    ASSERT_TRUE(clicked && near && far);

    const TPoint p = Centre(clicked);
    Click(p);
    m_screen->LeftDoubleClick(p.x, p.y);
    m_screen->LeftUp(p.x, p.y);
    m_screen->Pump();
    EXPECT_EQ(Selected(), (std::vector<CWVisualObject*>{clicked, near, far}));

    // On an enemy unit: the double-click is a click, and no enemy joins.
    CWVisualObject* enemy = Make(kFootman, 30, 12, 2);
    Make(kFootman, 32, 12, 2);
    ClearSelection();
    const TPoint e = Centre(enemy);
    Click(e);
    m_screen->LeftDoubleClick(e.x, e.y);
    m_screen->LeftUp(e.x, e.y);
    m_screen->Pump();
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{enemy});
}

TEST_F(ViewInputTest, ARightClickIssuesTheDefaultActionForWhatIsUnderThePointer) {
    CWVisualObject* own = Make(kFootman, 4, 4, 1);
    CWVisualObject* enemy = Make(kFootman, 12, 6, 2);
    CWVisualObject* mine = Make(kBarrack, 20, 20, kNature);
    ASSERT_TRUE(own && enemy && mine);
    Click(Centre(own));
    Issued();

    struct TCase {
        const char* name;
        TPoint screen;
        std::uint16_t program;
        TObjectHandle target;
    };
    const TCase cases[] = {
        {"ground", TPoint{static_cast<std::int16_t>(SX(300)), static_cast<std::int16_t>(SY(40))},
         kProgramMove, 0},
        {"an enemy", Centre(enemy), kProgramAttack, enemy->GetHandle()},
        {"a resource", Centre(mine), kProgramHarvest, mine->GetHandle()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RightClick(c.screen);
        const auto issued = Issued();
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0].code, kCommandDefaultAction);
        EXPECT_EQ(issued[0].selection, std::vector<TObjectHandle>{own->GetHandle()});
        EXPECT_EQ(issued[0].x, c.screen.x - kViewRect.left);
        EXPECT_EQ(issued[0].y, c.screen.y - kViewRect.top);
        EXPECT_EQ(issued[0].programKind, c.program);
        EXPECT_EQ(issued[0].target, c.target);
    }
    // The selection stays; with nothing selected nothing is issued.
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{own});
    Key(VK_ESCAPE);
    EXPECT_TRUE(Selected().empty());
    RightClick(Centre(enemy));
    EXPECT_TRUE(Issued().empty());
}

TEST_F(ViewInputTest, ShiftRightClickOnOwnUnitsLeavesADefaultCommandGhost) {
    CWVisualObject* own = Make(kFootman, 4, 4, 1);
    Click(Centre(own));
    m_screen->KeyDown(VK_SHIFT);
    RightClick(TPoint{static_cast<std::int16_t>(SX(200)), static_cast<std::int16_t>(SY(200))});
    ASSERT_NE(m_view->GetPlacementGhost(), nullptr);
    EXPECT_EQ(m_view->GetPlacementGhost()->GetClassId(), kKindCommandDefault);
    // The point is collected while Shift is held, and a second one too.
    RightClick(TPoint{static_cast<std::int16_t>(SX(300)), static_cast<std::int16_t>(SY(220))});
    ASSERT_NE(m_view->GetPlacementGhost(), nullptr);
    EXPECT_TRUE(Issued().empty());
    // Letting go of Shift has the marker issue the queued command for both
    // points (through the object core's session services) and ends the
    // placement.
    session.execOrders.clear();
    m_screen->KeyUp(VK_SHIFT);
    m_screen->Pump();
    ASSERT_EQ(session.execOrders.size(), 1u);
    EXPECT_EQ(session.execOrders[0].name, "default");
    EXPECT_EQ(session.execOrders[0].count, 2u);
    EXPECT_EQ(m_view->GetPlacementGhost(), nullptr);

    // Another key while Shift is held cancels the placement.
    m_screen->KeyDown(VK_SHIFT);
    RightClick(TPoint{static_cast<std::int16_t>(SX(200)), static_cast<std::int16_t>(SY(200))});
    ASSERT_NE(m_view->GetPlacementGhost(), nullptr);
    Key(VK_ESCAPE);
    EXPECT_EQ(m_view->GetPlacementGhost(), nullptr);
    m_screen->KeyUp(VK_SHIFT);
    m_screen->Pump();
    EXPECT_TRUE(Issued().empty());
}

TEST_F(ViewInputTest, NumberKeysAssignRecallAndAddGroups) {
    CWVisualObject* a = Make(kFootman, 4, 4, 1);
    CWVisualObject* b = Make(kFootman, 40, 40, 1);
    Click(Centre(a));
    Key('1', VK_CONTROL);
    EXPECT_EQ(a->groupNumber, 1);
    ClearSelection();
    SelectObject(b);
    Key('2', VK_CONTROL);

    Key('1');
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{a});
    Key('2', VK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<CWVisualObject*>{a, b}));
    // Alt recalls and centres the view on the first object.
    Key('2', VK_MENU);
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{b});
    EXPECT_GT(m_view->GetOriginX(), 500);
    // Alt or Shift with 0 select nothing; Control with 0 leaves the groups.
    Key('0', VK_SHIFT);
    Key('0', VK_MENU);
    EXPECT_EQ(Selected(), std::vector<CWVisualObject*>{b});
    Key('0', VK_CONTROL);
    EXPECT_EQ(b->groupNumber, 0);
    EXPECT_TRUE(GetGroupList(2)->IsEmpty());
}

TEST_F(ViewInputTest, ArrowKeysSetAndTakeBackTheScrollVector) {
    struct TStep {
        int key;
        bool down;
        std::int16_t x, y;
    };
    const std::vector<TStep> steps = {
        {VK_LEFT, true, -32, 0},  {VK_LEFT, true, -32, 0},   // a repeat changes nothing
        {VK_RIGHT, true, 0, 0},   {VK_RIGHT, false, -32, 0}, // releasing Right first restores Left
        {VK_LEFT, false, 0, 0},   {VK_DOWN, true, 0, 32},    {VK_UP, true, 0, 0},
        {VK_DOWN, false, 0, -32}, {VK_UP, false, 0, 0},
    };
    for (const TStep& s : steps) {
        if (s.down)
            m_screen->KeyDown(s.key);
        else
            m_screen->KeyUp(s.key);
        m_screen->Pump();
        EXPECT_EQ(m_view->GetKeyScroll().x, s.x) << s.key << (s.down ? " down" : " up");
        EXPECT_EQ(m_view->GetKeyScroll().y, s.y) << s.key << (s.down ? " down" : " up");
    }
}

TEST_F(ViewInputTest, CommandKeysIssueTheirCommands) {
    CWVisualObject* own = Make(kFootman, 4, 4, 1);
    CWVisualObject* second = Make(kFootman, 6, 4, 1);
    // Own units in sight of their player (the fixture leaves them fogged).
    own->ClearFlags(kObjFogged);
    second->ClearFlags(kObjFogged);
    SelectObject(own);
    SelectObject(second);
    Issued();

    struct TCase {
        const char* name;
        int key;
        int modifier;
        std::uint8_t code;
        std::uint32_t value; // the speed, or the count of orders
    };
    GetGameSessionState().gameSpeed = 10;
    const TCase cases[] = {
        {"keypad plus raises the speed", VK_ADD, 0, kCommandGameSpeed, 15},
        {"keypad minus lowers it", VK_SUBTRACT, 0, kCommandGameSpeed, 5},
        {"keypad star toggles the fast speed", VK_MULTIPLY, 0, kCommandGameSpeed, 100},
        {"Delete has the first selected die", VK_DELETE, 0, kCommandExecOrder, 1},
        {"Shift Delete has every selected die", VK_DELETE, VK_SHIFT, kCommandExecOrder, 2},
        {"Control Shift F11 asks for the screen dump", VK_F1 + 10, 0, kCommandScreenDump, 0},
    };
    struct TSpeedBack {
        ~TSpeedBack() { GetGameSessionState().gameSpeed = kNormalGameSpeed; }
    } speedBack;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key == VK_F1 + 10) {
            m_screen->KeyDown(VK_CONTROL);
            Key(c.key, VK_SHIFT);
            m_screen->KeyUp(VK_CONTROL);
            m_screen->Pump();
        } else {
            Key(c.key, c.modifier);
        }
        const auto issued = Issued();
        const std::size_t expected = c.code == kCommandExecOrder ? c.value : 1;
        ASSERT_EQ(issued.size(), expected);
        for (const TCommandFields& f : issued) {
            EXPECT_EQ(f.code, c.code);
            if (c.code == kCommandGameSpeed) {
                EXPECT_EQ(f.value, c.value);
            }
            if (c.code == kCommandExecOrder) {
                EXPECT_EQ(f.orderId, GetOrderID("die"));
            }
        }
    }
    // The keys that the view binds, the End key among them.
    for (int key : {VK_END, int('R'), int('J'), VK_BACK, VK_OEM_3, VK_OEM_5, VK_OEM_102, VK_F12})
        EXPECT_NE(FindHotkeyBinding(key, m_view->GetHotkeyGroup()), nullptr) << key;
}

TEST_F(ViewInputTest, PauseAndTheDialogKeysReachTheirTargets) {
    static std::vector<std::string> opened;
    opened.clear();
    TViewKeyHooks& hooks = GetViewKeyHooks();
    hooks.openMenu = [] { opened.push_back("menu"); };
    hooks.openOptions = [] { opened.push_back("options"); };
    hooks.openQuests = [] { opened.push_back("quests"); };
    hooks.openDiplomacy = [] { opened.push_back("diplomacy"); };
    hooks.openTribute = [] { opened.push_back("tribute"); };
    hooks.openChat = [] { opened.push_back("chat"); };
    // The local player is still in the game.
    struct CPlaying : CGameSessionModules {
        bool IsPlayerDefeated(std::uint8_t) override { return false; }
    } playing;
    SetGameSessionModules(&playing);
    struct TModulesBack {
        ~TModulesBack() { SetGameSessionModules(nullptr); }
    } modulesBack;
    for (int key : {VK_F1, VK_F1 + 9, VK_F1 + 8, VK_F1 + 7, VK_F1 + 4, VK_F1 + 5, VK_RETURN})
        Key(key);
    EXPECT_EQ(opened, (std::vector<std::string>{"menu", "menu", "options", "quests", "diplomacy", "tribute",
                                                "chat"}));

    // Pause pauses a running game and resumes it.
    GetGameSessionState().gameExists = 1;
    Key(VK_PAUSE);
    EXPECT_EQ(GetGameSessionState().pauseReasons, 4u);
    Key(VK_PAUSE);
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
    GetGameSessionState().gameExists = 0;
    GetGameSessionState().gameTicking = 0;
}

TEST_F(ViewInputTest, BookmarksKeepPlacesOfTheView) {
    m_view->ScrollTo(320, 256, false, true);
    // Control+F7 sets bookmark 3; plain F7 does nothing.
    Key(VK_F1 + 6, VK_CONTROL);
    EXPECT_EQ(m_view->GetBookmark(2).x, 320);
    EXPECT_EQ(m_view->GetBookmark(2).y, 256);
    EXPECT_EQ(std::string(m_view->GetMessage(m_view->GetMessageCount() - 1)), "Place 3 remembered.");
    m_view->ScrollTo(0, 0, false, true);
    Key(VK_F1 + 6);
    EXPECT_EQ(m_view->GetOriginX(), 0);
    Key(VK_F1 + 6, VK_SHIFT);
    EXPECT_EQ(m_view->GetOriginX(), 320);
    EXPECT_EQ(m_view->GetOriginY(), 256);
    // An unset bookmark takes the key but does not move the view.
    Key(VK_F1 + 4, VK_SHIFT);
    EXPECT_EQ(m_view->GetBookmark(0).x, -1);
    EXPECT_EQ(m_view->GetOriginX(), 320);
}

// A bookmark acts on the key's press with the modifier held then: letting go
// of Control (or Shift) before the function key neither loses the bookmark
// nor opens the key's own dialog.
TEST_F(ViewInputTest, BookmarkKeysActOnThePressWhicheverKeyIsLetGoFirst) {
    static std::vector<std::string> opened;
    opened.clear();
    TViewKeyHooks& hooks = GetViewKeyHooks();
    hooks.openDiplomacy = [] { opened.push_back("diplomacy"); };
    hooks.openTribute = [] { opened.push_back("tribute"); };
    hooks.openQuests = [] { opened.push_back("quests"); };
    struct CPlaying : CGameSessionModules {
        bool IsPlayerDefeated(std::uint8_t) override { return false; }
    } playing;
    SetGameSessionModules(&playing);
    struct TModulesBack {
        ~TModulesBack() { SetGameSessionModules(nullptr); }
    } modulesBack;

    const int keys[] = {VK_F1 + 4, VK_F1 + 5, VK_F1 + 6, VK_F1 + 7};
    for (int n = 0; n < 4; ++n) {
        m_view->ScrollTo(64 * (n + 1), 32 * (n + 1), false, true);
        m_screen->KeyDown(VK_CONTROL);
        m_screen->KeyDown(keys[n]);
        m_screen->Pump();
        // Set on the press, before any key is let go.
        EXPECT_EQ(m_view->GetBookmark(n).x, 64 * (n + 1)) << n;
        EXPECT_EQ(m_view->GetBookmark(n).y, 32 * (n + 1)) << n;
        // The key's repeats while held set nothing more.
        const int messages = m_view->GetMessageCount();
        m_screen->KeyDown(keys[n]);
        m_screen->Pump();
        EXPECT_EQ(m_view->GetMessageCount(), messages) << n;
        m_screen->KeyUp(VK_CONTROL);
        m_screen->KeyUp(keys[n]);
        m_screen->Pump();
    }
    EXPECT_TRUE(opened.empty());

    // Shift goes back on the press too, let go first or not.
    m_view->ScrollTo(0, 0, false, true);
    m_screen->KeyDown(VK_SHIFT);
    m_screen->KeyDown(VK_F1 + 5);
    m_screen->Pump();
    EXPECT_EQ(m_view->GetOriginX(), 128);
    EXPECT_EQ(m_view->GetOriginY(), 64);
    m_screen->KeyUp(VK_SHIFT);
    m_screen->KeyUp(VK_F1 + 5);
    m_screen->Pump();
    EXPECT_TRUE(opened.empty());

    // Plain keys still open their dialogs on release.
    Key(VK_F1 + 4);
    Key(VK_F1 + 7);
    EXPECT_EQ(opened, (std::vector<std::string>{"diplomacy", "quests"}));
}

TEST_F(ViewInputTest, KeysWaitForAMapAndForTheInfoText) {
    m_view->SetInfoText("paused");
    Key(VK_SHIFT);
    m_screen->KeyDown(VK_LEFT);
    m_screen->Pump();
    EXPECT_EQ(m_view->GetKeyScroll().x, 0);
    m_screen->KeyUp(VK_LEFT);
    m_view->SetInfoText(nullptr);
    m_screen->Pump();
}

TEST_F(ViewInputTest, F11WritesNumberedScreenshotsThatReadBack) {
    CTempFolder folder;
    const std::string base = folder.Dir();
    GetViewKeyHooks().picturesBase = base.c_str();
    // A picture that is there already is kept: the next number is taken.
    std::filesystem::create_directories(base + "ScrnShots");
    const std::string taken = m_view->TakeScreenshot(false);
    ASSERT_FALSE(taken.empty());
    m_screen->Pump();
    Key(VK_F1 + 10);
    Key(VK_F1 + 10, VK_SHIFT);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(base + "ScrnShots"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1], names[i]);
    EXPECT_EQ(names[0].substr(0, 4), "Quor");

    // The whole screen, and with Shift the view's rectangle, read back.
    TError error = nullptr;
    std::unique_ptr<CBitmap> whole(ReadBmpFile((base + "ScrnShots/" + names[1]).c_str(), &error, FALSE));
    ASSERT_NE(whole, nullptr) << (error ? error : "");
    EXPECT_EQ(whole->GetWidth(), 1024);
    EXPECT_EQ(whole->GetHeight(), 768);
    EXPECT_EQ(whole->GetPixel(500, 400), m_screen->BackPixel(500, 400));
    std::unique_ptr<CBitmap> part(ReadBmpFile((base + "ScrnShots/" + names[2]).c_str(), &error, FALSE));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetWidth(), kViewRect.right - kViewRect.left + 1);
    EXPECT_EQ(part->GetHeight(), kViewRect.bottom - kViewRect.top + 1);
}

// A screenshot that cannot be written says why in the system's words; one
// killed at any step of its write leaves the whole ones as they were.
TEST_F(ViewInputTest, AScreenshotThatFailsSaysWhyAndOneCutShortLeavesTheWholeOnes) {
    CTempFolder folder;
    const std::string base = folder.Dir();
    GetViewKeyHooks().picturesBase = base.c_str();
    const std::string first = m_view->TakeScreenshot(false);
    ASSERT_FALSE(first.empty());
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(base + "ScrnShots"))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names();
    ASSERT_EQ(before.size(), 1u);
    // The next name's temporary file cannot be made: a folder stands there.
    const int number = std::stoi(before[0].substr(4, 4));
    char next[32];
    std::snprintf(next, sizeof next, "Quor%04d.bmp.tmp", number + 1);
    std::filesystem::create_directories(base + "ScrnShots/" + next + "/in the way");
    EXPECT_EQ(m_view->TakeScreenshot(false), "");
    const std::string said = m_view->GetMessage(m_view->GetMessageCount() - 1);
    EXPECT_EQ(said, "Fail to save screenshot (" + std::string(std::strerror(EISDIR)) + ")");
    std::filesystem::remove_all(base + "ScrnShots/" + next);

    // Killed at any step of its write, the folder holds whole pictures and
    // at most the temporary file of the one cut short (which the next start
    // clears: ProgramStartTest).
    int steps = 0;
    {
        CWriteFaults count(CWriteFaults::EFault::None, -1);
        ASSERT_FALSE(m_view->TakeScreenshot(false).empty());
        steps = count.Steps();
    }
    ASSERT_GE(steps, 3);
    for (int at = 0; at < steps; ++at) {
        SCOPED_TRACE("killed at step " + std::to_string(at));
        {
            CWriteFaults faults(CWriteFaults::EFault::Kill, at);
            EXPECT_THROW(m_view->TakeScreenshot(false), TWriteKilled);
        }
        int temporary = 0;
        for (const std::string& name : names()) {
            const bool whole = name.substr(name.size() - 4) == ".bmp";
            temporary += whole ? 0 : 1;
            if (!whole)
                std::filesystem::remove(base + "ScrnShots/" + name);
        }
        EXPECT_LE(temporary, 1);
    }
}

// Ctrl+Alt+F11 of a program started to dump its sound opens "audio.raw" in
// the program's folder for the mixer, at its end; pressed again it closes it.
TEST_F(ViewInputTest, CtrlAltF11DumpsTheSoundOntoTheEndOfAudioRaw) {
    CTempFolder folder;
    const std::string base = folder.Dir();
    GetViewKeyHooks().picturesBase = base.c_str();
    GetStartSettings().dumpAudio = 1;
    std::ofstream(base + "audio.raw", std::ios::binary) << "earlier";
    m_screen->KeyDown(VK_CONTROL);
    Key(VK_F1 + 10, VK_MENU);
    const bool opened = m_view->IsCapturingSound() && GetSoundCaptureFile() != nullptr;
    if (CFile* file = GetSoundCaptureFile()) {
        DWORD done = 0;
        file->Write("sound", 5, &done);
    }
    Key(VK_F1 + 10, VK_MENU);
    m_screen->KeyUp(VK_CONTROL);
    m_screen->Pump();
    GetStartSettings().dumpAudio = 0;
    EXPECT_TRUE(opened);
    EXPECT_EQ(GetSoundCaptureFile(), nullptr);
    EXPECT_FALSE(m_view->IsCapturingSound());
    std::ifstream in(base + "audio.raw", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earliersound");
}

TEST_F(ViewInputTest, TheHoverCursorShowsTheDefaultActionUnderThePointer) {
    // Out of sight as above: the fog would keep the names off the hint line.
    session.settings.fogOfWar = 0;
    CWVisualObject* own = Make(kFootman, 4, 4, 1);
    CWVisualObject* enemy = Make(kFootman, 12, 6, 2);
    CWVisualObject* mine = Make(kBarrack, 20, 20, kNature);
    const TPoint ground{static_cast<std::int16_t>(SX(300)), static_cast<std::int16_t>(SY(40))};
    // Nothing selected: the arrow.
    m_screen->MouseMove(Centre(enemy).x, Centre(enemy).y);
    m_screen->Pump();
    EXPECT_EQ(GetGameCursorId(), 0u);
    Click(Centre(own));
    // The object that the order would act on names itself on the hint line;
    // bare ground names nothing.
    struct TCase {
        const char* name;
        TPoint at;
        std::uint32_t cursor;
        std::string hint;
    };
    const TCase cases[] = {
        {"an enemy: attack", Centre(enemy), 2, enemy->GetDisplayName()},
        {"a resource: harvest", Centre(mine), 5, mine->GetDisplayName()},
        {"ground: move", ground, 8, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->SetHintText(nullptr, -1);
        m_screen->MouseMove(c.at.x, c.at.y);
        m_screen->Pump();
        EXPECT_EQ(GetGameCursorId(), c.cursor);
        EXPECT_EQ(std::string(m_view->GetHintText()).substr(0, c.hint.size()), c.hint);
        if (c.hint.empty()) {
            EXPECT_STREQ(m_view->GetHintText(), "");
        }
    }
    // The hint goes soon after the pointer leaves the object.
    m_screen->MouseMove(Centre(enemy).x, Centre(enemy).y);
    m_screen->Pump();
    EXPECT_STRNE(m_view->GetHintText(), "");
    m_screen->MouseMove(ground.x, ground.y);
    m_screen->Advance(kHoverHintMs + 100);
    m_screen->Pump();
    EXPECT_STREQ(m_view->GetHintText(), "");
    // Leaving the view puts the arrow back.
    m_screen->MouseLeaves();
    m_screen->Pump();
    EXPECT_EQ(GetGameCursorId(), 0u);
}

TEST_F(ViewInputTest, TheKeyLeftOfOneShowsStatusBars) {
    EXPECT_EQ(m_panelView.GetStatusBarOption(), 0u);
    m_screen->KeyDown(VK_OEM_3);
    m_screen->Pump();
    EXPECT_EQ(m_panelView.GetStatusBarOption(), 2u); // every object's while held
    m_screen->KeyUp(VK_OEM_3);
    m_screen->Pump();
    EXPECT_EQ(m_panelView.GetStatusBarOption(), 0u);
    // Control toggles the display, Alt with the key held steps it.
    Key(VK_OEM_3, VK_CONTROL);
    EXPECT_EQ(m_view->GetStatusBarMode(), 1);
    m_screen->KeyDown(VK_OEM_3);
    m_screen->KeyDown(VK_MENU);
    m_screen->KeyUp(VK_MENU);
    m_screen->KeyUp(VK_OEM_3);
    m_screen->Pump();
    EXPECT_EQ(m_view->GetStatusBarMode(), 2);
    EXPECT_EQ(m_panelView.GetStatusBarOption(), 2u);
    Key(VK_OEM_3, VK_CONTROL);
    EXPECT_EQ(m_panelView.GetStatusBarOption(), 0u);
}

TEST_F(ViewInputTest, BackspaceIssuesTheItemUseOrderForTheBestItem) {
    buildings.classes[kKindItemMagic] = [] { return new CWItemMagic; };
    buildings.classes[kKindItemHealth] = [] { return new CWItemHealth; };
    CWVisualObject* carrier = Make(kFootman, 4, 4, 1);
    carrier->ClearFlags(kObjFogged);
    tagItemAddCreateData potion;
    CreateObjData(potion, 5, 5, "item_potion2", 0);
    auto* health = dynamic_cast<CWItem*>(CreateObject(kKindItemHealth, &potion, kCreateScenarioObject));
    tagItemMagicCreateData wand;
    CreateObjData(wand, 6, 5, "item_potion2", 1, 0);
    auto* magic = dynamic_cast<CWItem*>(CreateObject(kKindItemMagic, &wand, kCreateScenarioObject));
    ASSERT_TRUE(health && magic);
    ObjList carried;
    carrier->containedObjects = &carried;
    carried.AddUnique(health);
    carried.AddUnique(magic);
    SelectObject(carrier);
    Issued();

    struct TCase {
        const char* name;
        int modifier;
        CWItem* marked;
        CWItem* used;
    };
    const TCase cases[] = {
        {"a magic item before a health item", 0, nullptr, magic},
        {"the marked item at once", 0, health, health},
        // With or without Control the item is used through an order.
        {"Control too", VK_CONTROL, nullptr, magic},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        health->marked = c.marked == health ? 1 : 0;
        Key(VK_BACK, c.modifier);
        const auto issued = Issued();
        ASSERT_EQ(issued.size(), 1u);
        EXPECT_EQ(issued[0].code, kCommandExecOrder);
        EXPECT_EQ(issued[0].object, carrier->GetHandle());
        EXPECT_EQ(issued[0].orderId, GetOrderID("item_use_instant"));
        EXPECT_EQ(issued[0].parameters,
                  std::vector<std::uint32_t>{kOrderArgumentHandle | c.used->GetHandle()});
    }
    carrier->containedObjects = nullptr;
    while (!carried.IsEmpty())
        carried.PopFront();
    DestroyObject(health);
    DestroyObject(magic);
    ResetItems();
}

} // namespace

namespace {

// Each display key of the view, pressed through the key window as a player
// presses it, and what it changed on the view.
TEST_F(ViewInputTest, TheDisplayKeysChangeWhatTheViewShows) {
    CWVisualObject* own = Make(kFootman, 4, 4, 1);
    const TRect screen = m_screen->Desktop()->Rect();
    auto hold = [&](int key, bool down) {
        if (down)
            m_screen->KeyDown(key);
        else
            m_screen->KeyUp(key);
        m_screen->Pump();
    };
    auto sameRect = [](const TRect& a, const TRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    struct TCase {
        const char* name;
        std::function<void()> press;
        std::function<bool()> changed;
    };
    const TCase cases[] = {
        {"F12 puts the view over the whole screen", [&] { Key(VK_F1 + 11); },
         [&] { return m_view->IsFullScreen() && sameRect(m_view->Rect(), screen); }},
        {"F12 again puts it back into its box", [&] { Key(VK_F1 + 11); },
         [&] { return !m_view->IsFullScreen() && sameRect(m_view->Rect(), kViewRect); }},
        {"Control Insert steps the display mode", [&] { Key(VK_INSERT, VK_CONTROL); },
         [&] { return m_view->GetDisplayMode() == 1; }},
        {"and steps it again", [&] { Key(VK_INSERT, VK_CONTROL); },
         [&] { return m_view->GetDisplayMode() == 2; }},
        {"and back to none", [&] { Key(VK_INSERT, VK_CONTROL); },
         [&] { return m_view->GetDisplayMode() == 0; }},
        {"plain Insert leaves it", [&] { Key(VK_INSERT); }, [&] { return m_view->GetDisplayMode() == 0; }},
        {"Shift with the key left of 1 switches the second debug display", [&] { Key(VK_OEM_3, VK_SHIFT); },
         [&] { return m_view->IsSecondDebugOn(); }},
        {"Control with it switches the status bars", [&] { Key(VK_OEM_3, VK_CONTROL); },
         [&] { return m_view->GetStatusBarMode() != 0; }},
        {"F4 shows the score list", [&] { Key(VK_F1 + 3); }, [&] { return m_view->GetScoreMode() == 1; }},
        {"backslash held shows through the trees", [&] { hold(VK_OEM_5, true); },
         [&] { return !m_view->AreTreesOpaque(); }},
        {"and let go makes them whole", [&] { hold(VK_OEM_5, false); },
         [&] { return m_view->AreTreesOpaque(); }},
        {"the key beside left Shift held shows through them", [&] { hold(VK_OEM_102, true); },
         [&] { return !m_view->AreTreesOpaque(); }},
        {"and let go makes them whole again", [&] { hold(VK_OEM_102, false); },
         [&] { return m_view->AreTreesOpaque(); }},
        {"Escape ends a placement",
         [&] {
             ASSERT_NE(m_view->BeginPlacement(kKindCommandDefault, 0, 0), nullptr);
             Key(VK_ESCAPE);
         },
         [&] { return m_view->GetPlacementGhost() == nullptr && (own->GetFlags() & kObjSelected); }},
        {"Escape without one clears the selection", [&] { Key(VK_ESCAPE); },
         [&] { return !(own->GetFlags() & kObjSelected); }},
    };
    Click(Centre(own));
    ASSERT_TRUE(own->GetFlags() & kObjSelected);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        EXPECT_TRUE(c.changed());
    }
}

} // namespace
