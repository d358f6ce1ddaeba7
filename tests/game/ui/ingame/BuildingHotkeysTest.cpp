// Ctrl and a letter in a headless game on the starter content: each letter
// whose line in section "Ctrl" of DATA\Keys.ini names classes of the local
// player's buildings steps the selection through those buildings in list
// order and wraps around; a letter without a line changes nothing.
#include "game/ui/ingame/BuildingHotkeys.h"

#include "engine/files/HashIni.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/VisualObject.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

CWVisualObject* OnlySelected() {
    ObjList* selected = GetSelectionList();
    if (!selected || selected->GetCount() != 1)
        return nullptr;
    ObjList::TNode* it = nullptr;
    return selected->First(it);
}

std::set<WORD> ClassesOf(const char* value) {
    std::set<WORD> classes;
    std::string word;
    for (const char* p = value;; ++p) {
        if (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
            word += *p;
            continue;
        }
        if (!word.empty() && GetClass(word.c_str()) != 0)
            classes.insert(GetClass(word.c_str()));
        word.clear();
        if (!*p)
            return classes;
    }
}

TEST(BuildingHotkeysTest, CtrlLettersCycleThroughTheLocalBuildingsOfTheirClasses) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    InstallBuildingHotkeys();
    ASSERT_TRUE(AreBuildingHotkeysInstalled());
    CHashIni ini;
    ASSERT_EQ(ini.Load("DATA\\Keys.ini"), nullptr);
    const std::vector<CWVisualObject*> buildings = game.Buildings(1);
    ASSERT_FALSE(buildings.empty());

    int lettersTried = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, 0};
        const char* value = ini.Get("Ctrl", name);
        if (!value)
            continue;
        const std::set<WORD> classes = ClassesOf(value);
        std::vector<CWVisualObject*> expected;
        for (CWVisualObject* b : buildings)
            if (classes.count(b->GetClassId()))
                expected.push_back(b);
        if (expected.empty())
            continue;
        SCOPED_TRACE(std::string("Ctrl+") + letter);
        ++lettersTried;
        // Twice round: the last one leads back to the first.
        for (std::size_t i = 0; i < 2 * expected.size() + 1; ++i) {
            SelectBuildingsOfKey(static_cast<std::uint32_t>(letter));
            EXPECT_EQ(OnlySelected(), expected[i % expected.size()]) << "press " << i + 1;
        }
    }
    EXPECT_GT(lettersTried, 0) << "no letter names a class of the local player's buildings";

    // A letter without a line leaves the selection as it is.
    CWVisualObject* before = OnlySelected();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, 0};
        if (!ini.Get("Ctrl", name)) {
            SelectBuildingsOfKey(static_cast<std::uint32_t>(letter));
            EXPECT_EQ(OnlySelected(), before) << letter;
        }
    }
    RemoveBuildingHotkeys();
    EXPECT_FALSE(AreBuildingHotkeysInstalled());
    // The selection does not outlive the game's objects.
    ClearSelection();
}

} // namespace
