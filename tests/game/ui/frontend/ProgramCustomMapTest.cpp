// The real program from its main menu: single player, the map list, a
// starter map and its custom-map setup, where three of the map's four
// kingdoms are chosen by clicks (the person and two computer players) and
// the player's own settings set to difficulty 1 and resources 2; ten minutes of game time
// later both computer kingdoms have gathered and built. A game started that
// way shows the game screen whole, and the screen's HUD buttons neither show
// nor take clicks while the front end covers it.
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/ingame/GameScreen.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kMap[] = "Four Fords.wmp";
constexpr int kSingleCustomButton = 1;

class ProgramCustomMapTest : public CSinglePlayerGameTest {
protected:
    // The steps from the map list to a game on the starter map as it is set up.
    static std::vector<TMenuStep> StepsToPlay();
    // Plays the starter map as its kingdom `wanted`, taken by a double click
    // on its name in the setup: the map's kingdom the setup then gives the
    // person, and the kingdom the game's setup table gives this machine.
    std::pair<int, int> PlayAsKingdom(std::uint8_t wanted);
    // What the display shows.
    static CBitmap* Shown() { return Window() ? Window()->GetFrontBitmap() : nullptr; }
};

std::vector<TMenuStep> ProgramCustomMapTest::StepsToPlay() {
    return {
        ChooseStarterMap(kMap),
        ToCustomMapSetup(),
        PlayTheSetup(),
    };
}

// What the window alone paints over the whole display, each pixel as the
// display keeps it.
std::unique_ptr<CBitmap> PaintedAlone(CWindow& window, const CBitmap& display) {
    auto picture = std::make_unique<CBitmap>();
    if (picture->Create(display.GetWidth(), display.GetHeight(), display.GetKind(), nullptr, 1, 0) != nullptr)
        return nullptr;
    CMemoryDC dc(picture.get());
    TRect clip = window.Rect();
    dc.SetClipRect(&clip);
    window.Paint(&dc, &clip);
    window.PaintChildren(&dc, &clip);
    window.PaintOver(&dc, &clip);
    return picture;
}

TEST_F(ProgramCustomMapTest, TheGameScreenShowsWholeAfterTheSetupAndItsButtonsOnlyInTheGame) {
    // In front of the game: no HUD button takes the click at its middle or
    // shows its picture.
    int frontEndPasses = 0;
    m_onFrontEndPass = [&] {
        CGameScreen* screen = GetGameScreen();
        CBitmap* shown = Shown();
        if (!screen || !shown)
            return;
        ++frontEndPasses;
        for (int b = 0; b < 3; ++b) {
            CStateButton* button = screen->GetButton(b);
            ASSERT_NE(button, nullptr);
            const TRect& r = button->Rect();
            const TPoint middle = {std::int16_t((r.left + r.right) / 2),
                                   std::int16_t((r.top + r.bottom) / 2)};
            EXPECT_NE(GetProgramState().desktop->WindowFromPoint(&middle), button) << b;
            const std::unique_ptr<CBitmap> alone = PaintedAlone(*button, *shown);
            ASSERT_NE(alone, nullptr);
            int same = 0, all = 0;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x, ++all)
                    same += alone->GetPixel(x, y) == shown->GetPixel(x, y) ? 1 : 0;
            EXPECT_LT(same * 2, all) << "HUD button " << b << " shows over the front end";
        }
    };
    // Once the game runs: wherever no other window is in front, the display
    // shows what the game screen paints, and that is not black.
    int checked = 0, points = 0, black = 0, wrong = 0, buttonsHit = 0;
    m_playMs = 3000;
    m_onGamePass = [&] {
        CGameScreen* screen = GetGameScreen();
        CBitmap* shown = Shown();
        if (checked || m_playedMs < 2000 || !screen || !shown)
            return;
        const std::unique_ptr<CBitmap> alone = PaintedAlone(*screen, *shown);
        ASSERT_NE(alone, nullptr);
        ++checked;
        for (int b = 0; b < 3; ++b) {
            const TRect& r = screen->GetButton(b)->Rect();
            const TPoint middle = {std::int16_t((r.left + r.right) / 2),
                                   std::int16_t((r.top + r.bottom) / 2)};
            buttonsHit += GetProgramState().desktop->WindowFromPoint(&middle) == screen->GetButton(b) ? 1 : 0;
        }
        const TRect& r = screen->Rect();
        for (int y = r.top; y <= r.bottom; y += 5)
            for (int x = r.left; x <= r.right; x += 5) {
                const TPoint p = {std::int16_t(x), std::int16_t(y)};
                if (GetProgramState().desktop->WindowFromPoint(&p) != screen)
                    continue;
                ++points;
                black += shown->GetPixel(x, y) == 0 ? 1 : 0;
                wrong += shown->GetPixel(x, y) != alone->GetPixel(x, y) ? 1 : 0;
            }
    };
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, StepsToPlay()), 0);
    ASSERT_TRUE(m_started) << "the game did not start";
    EXPECT_GT(frontEndPasses, 0);
    EXPECT_EQ(checked, 1);
    EXPECT_GT(points, 1000);
    EXPECT_EQ(wrong, 0) << "of " << points;
    EXPECT_LT(black * 10, points);
    // In the game the buttons are there to be clicked.
    EXPECT_EQ(buttonsHit, 3);
}

TEST_F(ProgramCustomMapTest, AGameSetUpFromTheMenuAgainstTwoComputersGathersAndBuilds) {
    int slotCount = 0;
    int gameType = -1, resources = -1;
    const std::vector<TMenuStep> steps = {
        ChooseStarterMap(kMap),
        {"custom-map setup",
         [&] {
             CustomMapSetup* setup = GetCustomMapSetup();
             if (setup)
                 slotCount = setup->Slots().slotCount;
             return setup != nullptr;
         },
         [] {
             if (const CCustomMapScreen* maps = Find<CCustomMapScreen>())
                 Click(maps->GetPlayButton());
         }},
        {"three players", [] { return GetCustomMapSetup()->Slots().players == 3; },
         [] { Click(GetCustomMapSetup()->PlayersList()->GetBackArrow()); }},
        {"own settings", [] { return GetCustomMapSetup()->IsCustomSettings(); },
         [] { Click(GetCustomMapSetup()->CustomSettingsBox()); }},
        {"difficulty 1", [] { return GetCustomMapSetup()->Settings().difficulty == 1; },
         [] {
             CDropDownCtl* list = GetCustomMapSetup()->DifficultyList();
             Click(GetCustomMapSetup()->Settings().difficulty > 1 ? list->GetBackArrow()
                                                                  : list->GetForwardArrow());
         }},
        {"resources 2", [] { return GetCustomMapSetup()->Settings().resources == 2; },
         [] {
             CDropDownCtl* list = GetCustomMapSetup()->ResourcesList();
             Click(GetCustomMapSetup()->Settings().resources > 2 ? list->GetBackArrow()
                                                                 : list->GetForwardArrow());
         }},
        {"play", [] { return false; },
         [&] {
             if (CustomMapSetup* setup = GetCustomMapSetup()) {
                 gameType = setup->Settings().gameType;
                 resources = setup->Settings().resources;
                 Click(setup->PlayButton());
             }
         }},
    };
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, steps), 0);
    EXPECT_EQ(m_seen, (std::vector<std::string>{"main menu", "single-player menu", "the starter map chosen",
                                                "custom-map setup", "three players", "own settings",
                                                "difficulty 1", "resources 2"}));
    EXPECT_EQ(slotCount, 4);
    ASSERT_TRUE(m_started) << "the game did not start";
    // The game type and resources the computer players' default script
    // depends on are the setup's.
    EXPECT_EQ(int(GetGameSessionState().settings.gameType), gameType);
    EXPECT_EQ(int(GetGameSessionState().settings.gameSetup), resources);
    ExpectTwoComputersGatheredAndBuilt();
}

// "Eight Realms" in the custom-map setup, a double click on kingdom 3's
// computer-player button and Escape twice: the double click opens one
// choose-AI dialog, the first Escape closes it, the second leaves the setup
// for the map list, and the program goes on and ends cleanly.
TEST_F(ProgramCustomMapTest, ADoubleClickOnAComputerPlayerAndEscapeTwiceLeaveTheSetupCleanly) {
    const auto openDialogs = [] {
        int open = 0;
        for (CWindow* w = GetProgramState().desktop ? GetProgramState().desktop->GetFirstChild() : nullptr; w;
             w = w->GetNextSibling())
            open += dynamic_cast<CChooseAiDialog*>(w) ? 1 : 0;
        return open;
    };
    int dialogsAfterTheDoubleClick = -1;
    bool clicked = false, escaped = false;
    const std::vector<TMenuStep> steps = {
        ChooseStarterMap("Eight Realms.wmp"),
        ToCustomMapSetup(),
        {"double click",
         [&] {
             if (!clicked || !GetChooseAiDialog())
                 return false;
             dialogsAfterTheDoubleClick = openDialogs();
             return true;
         },
         [&] {
             CustomMapSetup* setup = GetCustomMapSetup();
             const int slot = SlotOfKingdom(setup, 3);
             CStateButton* button = slot >= 0 ? setup->AiButton(slot) : nullptr;
             if (clicked || !button)
                 return;
             DoubleClick(button);
             clicked = true;
         }},
        {"Escape twice, back at the map list",
         [] { return !GetCustomMapSetup() && !GetChooseAiDialog() && Find<CCustomMapScreen>(); },
         [&] {
             if (escaped)
                 return;
             for (int i = 0; i < 2; ++i) {
                 Window()->QueueKey(true, VK_ESCAPE);
                 Window()->QueueKey(false, VK_ESCAPE);
             }
             escaped = true;
         }},
    };
    m_endInFrontEnd = true;
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, steps), 0);
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.back(), "Escape twice, back at the map list");
    EXPECT_EQ(dialogsAfterTheDoubleClick, 1);
    EXPECT_FALSE(m_started);
}

// With the fast mouse pointer the window system shows the game's arrow; on
// the setup screen it stays the game's arrow while the pointer passes over
// the arrow buttons of the lists and after it has left them, never the
// system's own. The arrow's picture is rimmed all round, its tail too.
TEST_F(ProgramCustomMapTest, TheFastPointerStaysTheGamesArrowOverAndAfterTheSetupsArrowButtons) {
    std::string ini = ProgramIni();
    const std::size_t at = ini.find("HWCURSOR=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 10, "HWCURSOR=1");
    WriteProgramIni(ini);

    CCursor* before = nullptr;
    std::vector<CCursor*> seen;
    int moved = 0;
    // The arrow's picture, read while the program holds it: every drawn
    // pixel beside a clear one is the rim.
    std::size_t edgeColours = 0;
    int tailEdge = 0;
    bool fillIsRim = true;
    auto ReadRim = [&](CCursor* cursor) {
        CBitmap* image = cursor ? cursor->GetImage() : nullptr;
        if (!image)
            return;
        const std::int32_t clear = std::int32_t(cursor->GetTransparent());
        std::set<std::int32_t> edge;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) {
                const std::int32_t p = image->GetPixel(x, y);
                if (p == clear)
                    continue;
                const bool beside = x == 0 || y == 0 || image->GetPixel(x - 1, y) == clear ||
                                    image->GetPixel(x + 1, y) == clear ||
                                    image->GetPixel(x, y - 1) == clear || image->GetPixel(x, y + 1) == clear;
                if (beside) {
                    edge.insert(p);
                    tailEdge += y > 22 ? 1 : 0;
                }
            }
        edgeColours = edge.size();
        fillIsRim = edge.count(image->GetPixel(4, 10)) != 0;
    };
    const std::vector<TMenuStep> steps = {
        ChooseStarterMap("Winter Camps.wmp"),
        ToCustomMapSetup(),
        {"over the arrows and away", [&] { return moved >= 5 && Window()->GetQueuedInputCount() == 0; },
         [&] {
             CustomMapSetup* setup = GetCustomMapSetup();
             if (!setup || Window()->GetQueuedInputCount() > 0)
                 return;
             if (moved == 0) {
                 before = Window()->GetCursor();
                 ReadRim(before);
             } else
                 seen.push_back(Window()->GetCursor());
             const CWindow* places[] = {setup->DifficultyList()->GetForwardArrow(),
                                        setup->DifficultyList()->GetBackArrow(),
                                        setup->PlayersList()->GetForwardArrow(), nullptr};
             if (moved < 4) {
                 const CWindow* over = places[moved];
                 const TRect& r = over ? over->Rect() : setup->Rect();
                 const int x = over ? (r.left + r.right) / 2 : r.left + 5;
                 const int y = over ? (r.top + r.bottom) / 2 : r.top + 5;
                 Window()->QueueMouse(TEV_MOUSEMOVE, x, y);
             }
             ++moved;
         }},
    };
    m_endInFrontEnd = true;
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, steps), 0);
    ASSERT_NE(before, nullptr) << "the game's arrow as the window's cursor";
    ASSERT_EQ(seen.size(), 4u);
    for (CCursor* cursor : seen)
        EXPECT_EQ(cursor, before);

    EXPECT_EQ(edgeColours, 1u) << "one rim colour all round";
    EXPECT_GT(tailEdge, 4) << "the tail has its rim";
    EXPECT_FALSE(fillIsRim) << "the fill is not the rim";
}

// A double click on the name of another kingdom in the setup makes it the
// player's: the game that Play starts is played as that kingdom. The map's
// kingdom chosen, and the kingdom the game's setup table gives this machine.
std::pair<int, int> ProgramCustomMapTest::PlayAsKingdom(std::uint8_t wanted) {
    m_playMs = 2000;
    bool clicked = false;
    int human = -1;
    std::vector<TMenuStep> steps = StepsToPlay();
    const TMenuStep doubleClick = {"double click on the name",
                                   [&] {
                                       CustomMapSetup* setup = GetCustomMapSetup();
                                       if (!clicked || !setup)
                                           return false;
                                       const TSetupSlots& slots = setup->Slots();
                                       human = slots.humanSlot < slots.slotCount
                                                   ? slots.slots[slots.humanSlot].mapPlayer
                                                   : -1;
                                       return true;
                                   },
                                   [&] {
                                       CustomMapSetup* setup = GetCustomMapSetup();
                                       const int slot = SlotOfKingdom(setup, wanted);
                                       const CEditBox* name = slot >= 0 ? setup->NameEntry(slot) : nullptr;
                                       if (clicked || !name)
                                           return;
                                       DoubleClick(name);
                                       clicked = true;
                                   }};
    steps.insert(steps.begin() + 2, doubleClick);
    EXPECT_EQ(PlayFromMenu(kSingleCustomButton, steps), 0);
    return {human, GetPlayerSetupTable().localPlayer};
}

TEST_F(ProgramCustomMapTest, ADoubleClickOnKingdom2sNameMakesItThePlayers) {
    EXPECT_EQ(PlayAsKingdom(2), std::make_pair(2, 2)) << "the setup's kingdom, the game's";
}

TEST_F(ProgramCustomMapTest, ADoubleClickOnKingdom3sNameMakesItThePlayers) {
    EXPECT_EQ(PlayAsKingdom(3), std::make_pair(3, 3)) << "the setup's kingdom, the game's";
}

} // namespace
