// An editing session from nothing to a game: a new map from the document's
// new-map path, start locations, buildings, units, a deposit and walls placed
// as the editing tools place them, saved, opened again, and then played by
// the game, headless, for a few hundred ticks in a process of its own.
#include "EditorDocumentTest.h"
#include "EditorFixtureKit.h"
#include "QuorTestPaths.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectPlacer.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/WallRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr TEditPoint Pixel(int tileX, int tileY) {
    return {tileX * 32 + 16, tileY * 32 + 16};
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts of the placed objects by owner and class.
std::map<std::pair<int, int>, int> Census(const CQuorEditDoc& doc) {
    std::map<std::pair<int, int>, int> counts;
    for (CVisualObj* obj : doc.AllObjects())
        ++counts[{obj->GetOwner(), obj->GetClassId()}];
    return counts;
}

class EditingSession : public CEditorDocumentTest {
protected:
    void TearDown() override {
        delete state.preview;
        state.preview = nullptr;
        CEditorDocumentTest::TearDown();
    }
    // A tool of a class made current at a point, as the palette makes it.
    std::unique_ptr<CObjectPlacer> Choose(WORD classId, int player, int race) {
        delete state.preview;
        state.preview = nullptr;
        state.player = player;
        state.race = race;
        state.firstKingdom = FirstKingdomInUse(doc);
        auto tool = CObjectPlacer::Create(classId);
        if (tool)
            tool->Activate(Pixel(1, 1), state, doc);
        return tool;
    }
    // Clicks of a tool at tiles; the number that placed an object.
    int ClickAt(CObjectPlacer& tool, std::initializer_list<TEditPoint> tiles) {
        int placed = 0;
        for (TEditPoint t : tiles) {
            tool.Follow(Pixel(t.x, t.y), state, doc);
            placed += tool.Click(Pixel(t.x, t.y), state, doc) != nullptr;
        }
        return placed;
    }
    TPlacementState state;
};

TEST_F(EditingSession, AMapMadeFromNothingIsPlayedByTheGame) {
    ASSERT_TRUE(doc.OnNewDocument()) << doc.GetLastError();
    ASSERT_EQ(doc.GetMapSize(), 64);
    ASSERT_EQ(FirstKingdomInUse(doc), 1);
    ASSERT_TRUE(doc.KingdomRecord(2)[KREC_TAKES_PART]);

    // Start locations of the two kingdoms.
    doc.GetStartLocation(1)->MoveTo(12, 12, &doc);
    doc.GetStartLocation(2)->MoveTo(50, 50, &doc);

    // A castle and a troop for each kingdom, the second chosen as "no owner"
    // and so placed for the first kingdom in use; a gold deposit between them.
    auto castles = Choose(44, 1, 1);
    ASSERT_TRUE(castles && state.preview);
    EXPECT_EQ(ClickAt(*castles, {{16, 16}}), 1);
    castles = Choose(44, 2, 2);
    EXPECT_EQ(ClickAt(*castles, {{46, 46}}), 1);
    auto footmen = Choose(3, 1, 1);
    EXPECT_EQ(ClickAt(*footmen, {{10, 20}, {11, 20}, {12, 20}, {12, 20}}), 3) << "one tile was taken";
    footmen = Choose(3, 2, 2);
    EXPECT_EQ(ClickAt(*footmen, {{52, 44}, {53, 44}, {54, 44}}), 3);
    footmen = Choose(3, kPlacerNoOwner, 1);
    EXPECT_EQ(ClickAt(*footmen, {{14, 22}}), 1);
    auto gold = Choose(76, 1, 1);
    EXPECT_EQ(ClickAt(*gold, {{32, 32}}), 1);

    // A stone wall with a corner in front of the first castle, and a wooden
    // wall that crosses it.
    CWallRun stone(61);
    stone.Start({6, 26});
    stone.DragTo({20, 24}, 1);
    EXPECT_EQ(stone.Place(doc, {20, 24}, 1), 17);
    EXPECT_EQ(FindWallAt(doc, 61, 20, 26)->shape, WALL_WEST | WALL_NORTH);
    CWallRun wood(62);
    wood.Start({30, 20});
    wood.DragTo({30, 24}, 2);
    EXPECT_EQ(wood.Place(doc, {30, 24}, 2), 5);

    const std::map<std::pair<int, int>, int> placed = Census(doc);
    EXPECT_EQ(placed.at({1, 44}), 1);
    EXPECT_EQ(placed.at({2, 44}), 1);
    EXPECT_EQ(placed.at({1, 3}), 4);
    EXPECT_EQ(placed.at({2, 3}), 3);
    EXPECT_EQ(placed.at({1, 61}), 17);
    EXPECT_EQ(placed.at({2, 62}), 5);
    EXPECT_TRUE(doc.IsModified());

    // Saved, and read back as it was placed.
    const std::string path = (temp.Path() / "Edited.wmp").string();
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.GetLastError();
    EXPECT_FALSE(doc.IsModified());
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.GetLastError();
    EXPECT_EQ(Census(doc), placed);
    EXPECT_EQ(doc.GetStartLocation(2)->tileX, 50);
    EXPECT_EQ(FindWallAt(doc, 61, 20, 26)->shape, WALL_WEST | WALL_NORTH);
    doc.OnCloseDocument();

    // The game loads the map and plays it; every unit and building placed
    // for a kingdom stands in its world.
    const fs::path out = temp.Path() / "game.txt";
    const std::string command = "timeout 600 '" + std::string(QUOR_EDITED_MAP_CHILD) + "' '" + path +
                                "' 300 >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(status >= 0 && (status & 0x7F) == 0);
    const std::string report = FileText(out);
    EXPECT_EQ((status >> 8) & 0xFF, 0) << report;
    EXPECT_NE(report.find("ticks 300\n"), std::string::npos) << report;
    EXPECT_NE(report.find("kingdom 1 units 4 buildings 18\n"), std::string::npos) << report;
    EXPECT_NE(report.find("kingdom 2 units 3 buildings 6\n"), std::string::npos) << report;
}

} // namespace
