// The real program from its main menu: single player, the map list, a
// starter map and its custom-map setup, where three of the map's four
// kingdoms are chosen by clicks (the person and two computer players) and
// the player's own settings set to difficulty 1 and resources 2; ten minutes of game time
// later both computer kingdoms have gathered and built.
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "tests/game/ui/frontend/SinglePlayerGame.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <string>
#include <vector>

namespace {

constexpr char kMap[] = "Four Fords.wmp";
constexpr int kSingleCustomButton = 1;

class ProgramCustomMapTest : public CSinglePlayerGameTest {};

// The list row of the map (the list names its files in lower case); null
// when the list does not show it.
const tagListEntry* MapRow(const CCustomMapScreen& screen) {
    CListCtl* list = screen.GetList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const tagListEntry* row = list->EntryAt(i);
        if (row && row->value1 < screen.GetMapCount() &&
            strcasecmp(screen.GetMap(row->value1).fileName, kMap) == 0)
            return row;
    }
    return nullptr;
}

TEST_F(ProgramCustomMapTest, AGameSetUpFromTheMenuAgainstTwoComputersGathersAndBuilds) {
    int slotCount = 0;
    int gameType = -1, resources = -1;
    const std::vector<TMenuStep> steps = {
        {"the starter map chosen",
         [] {
             const CCustomMapScreen* maps = Find<CCustomMapScreen>();
             return maps && strcasecmp(maps->GetSelectedName(), kMap) == 0;
         },
         [] {
             const CCustomMapScreen* maps = Find<CCustomMapScreen>();
             TRect r{};
             if (const tagListEntry* row = maps ? MapRow(*maps) : nullptr;
                 row && maps->GetList()->EntryRect(row, &r))
                 ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
         }},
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

} // namespace
