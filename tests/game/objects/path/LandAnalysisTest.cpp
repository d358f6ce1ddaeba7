/*
 * Checks how a map is split into numbered land and water regions, how those regions link by
 * touching or by bridges, and how free runs answer placement questions. A test draws its map as
 * rows of text, builds the analysis from it and compares region ids, pair bits and counts with
 * values worked out from the drawing. The free functions called here take no analysis as argument;
 * they answer from the current instance, so building, destroying or loading one changes their
 * results. The last tests save the analysis, load it back and spoil single fields of the saved
 * bytes to see the load refused.
 */
#include "game/objects/path/LandAnalysis.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "tests/game/objects/path/TextMap.h"
#include "tests/support/ObjectWorldTest.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A bridge as the land analysis sees it: class 64 with a surrounding
// rectangle (its ends lie on its left and right columns).
class CTestBridge : public CWVisualObject {
public:
    // The same rectangle answers both the surround and the tile query, so the bridge's ends come
    // out the same whichever of the two is read.
    explicit CTestBridge(TShortRect rect) : m_rect(rect) {}
    std::uint16_t GetClassId() const override { return kBridgeClassId; }
    void GetSurroundRect(TShortRect& rect) const override { rect = m_rect; }
    void GetTileRect(TShortRect& rect) const override { rect = m_rect; }

private:
    TShortRect m_rect;
};

// Land, a lake four cells wide, land.
const std::vector<std::string> kLakeMap = {
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......",
    "......~~~~......", "......~~~~......", "......~~~~......", "......~~~~......"};

// Owns the analysis and the bridge objects of a test. The analysis keeps plain pointers to
// bridges, so it has to go before they do.
class LandAnalysisTest : public CObjectWorldTest {
protected:
    // The order matters: the analysis is dropped while its bridges still exist, then a bridge's
    // handle is freed before the object is deleted, so that the handle table keeps no pointer to a
    // dead object. The base class tears down its world last.
    void TearDown() override {
        land.reset();
        for (CTestBridge* bridge : bridges) {
            FreeObjectHandle(bridge->GetHandle());
            delete bridge;
        }
        bridges.clear();
        CObjectWorldTest::TearDown();
    }

    // The map must stand before Build reads it. The returned reference is valid only until land is
    // reset or replaced.
    CLandAnalysis& Analyse(const std::vector<std::string>& rows) {
        MakeTextMap(rows);
        land = std::make_unique<CLandAnalysis>();
        land->Build();
        return *land;
    }

    // The handle must be unused, since taking it is expected to succeed. This only puts the object
    // into the world; the analysis learns of it through AddBridge or a new Build.
    CTestBridge* AddBridgeObject(std::uint16_t handle, TShortRect rect) {
        CTestBridge* bridge = new CTestBridge(rect);
        bridge->SetHandle(handle);
        EXPECT_TRUE(TakeObjectHandle(handle, bridge));
        bridges.push_back(bridge);
        return bridge;
    }

    std::unique_ptr<CLandAnalysis> land;
    std::vector<CTestBridge*> bridges;
};

TEST_F(LandAnalysisTest, RegionsAndTheirLinks) {
    CLandAnalysis& a = Analyse(kLakeMap);
    EXPECT_EQ(GetLandAnalysis(), &a);
    // Three regions give a count of 4, because ids start at 1 and slot 0 is counted too. A valid
    // id is therefore below the count.
    EXPECT_EQ(a.GetRegionCount(), 4);
    EXPECT_EQ(a.GetRegion(0, 0), 1);
    EXPECT_EQ(a.GetRegion(7, 9), 2);
    EXPECT_EQ(a.GetRegion(15, 15), 3);
    EXPECT_EQ(a.GetRegionRecord(1).kind, kRegionLand);
    // Six columns by 16 rows make 96 land cells; the lake's four columns make 64.
    EXPECT_EQ(a.GetRegionRecord(1).cellCount, 96u);
    EXPECT_EQ(a.GetRegionRecord(2).kind, kRegionWater);
    EXPECT_EQ(a.GetRegionRecord(2).cellCount, 64u);
    // The lake's first cell in the top row is at column 6.
    EXPECT_EQ(a.GetRegionRecord(2).seedX, 6);
    EXPECT_EQ(a.GetRegionRecord(2).landLinks, 2);
    EXPECT_EQ(a.GetRegionRecord(3).waterLinks, 1);
    EXPECT_EQ(a.GetPair(1, 2), kPairTouch);
    EXPECT_EQ(a.GetPair(3, 2), kPairTouch);
    // The shores do not touch each other, but both touch region 2. That alone does not let ground
    // movers across, as the next check shows.
    EXPECT_EQ(a.GetPair(1, 3), kPairCommonThird);
    EXPECT_EQ(a.AreRegionsConnected(1, 3), 0);
    EXPECT_EQ(a.AreRegionsConnected(1, 2), 0); // water connects with nothing but itself
    EXPECT_EQ(a.AreRegionsConnected(2, 2), 1);
    EXPECT_EQ(a.AreRegionsConnected(0, 1), 0);
    // Columns 6 to 9 hold only water, so asking for land finds nothing and gives 0, while class 0
    // in the next call accepts the lake.
    EXPECT_EQ(FindNearestRegion(6, 0, 9, 3, kPathClassLand), 0);
    EXPECT_EQ(FindNearestRegion(6, 0, 9, 3, 0), 2);
    EXPECT_EQ(FindNearestRegion(4, 4, 12, 4, kPathClassLand), 1);
}

TEST_F(LandAnalysisTest, ABridgeJoinsTheShoresUntilItGoes) {
    CLandAnalysis& a = Analyse(kLakeMap);
    // Column 5 is the last of the left shore and column 10 the first of the right one, so the
    // bridge's ends lie in regions 1 and 3.
    CTestBridge* bridge = AddBridgeObject(40, TShortRect{5, 7, 10, 9});
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    GetBridgeRegions(bridge, &left, &right);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 3);
    // Finding the bridge's regions changes nothing; the shores stay apart until AddBridge.
    EXPECT_EQ(a.AreRegionsConnected(1, 3), 0);
    a.AddBridge(bridge);
    // The bridge bit is added to the pair's earlier bits, so removing the bridge can leave the
    // common neighbour in place.
    EXPECT_EQ(a.GetPair(1, 3), kPairCommonThird | kPairBridge);
    EXPECT_EQ(a.GetRegionRecord(1).bridges, 1);
    EXPECT_EQ(a.GetRegionRecord(3).bridgeJoined, 1);
    EXPECT_EQ(a.AreRegionsConnected(1, 3), 1);
    EXPECT_EQ(a.AreRectsConnected(TLandRect{0, 0, 2, 2}, TLandRect{13, 13, 15, 15}), 1);
    EXPECT_EQ(a.IsRegionReachingRect(0, 0, TLandRect{12, 4, 14, 6}), 1);

    // A second bridge over the same pair keeps the link when the first goes.
    CTestBridge* second = AddBridgeObject(41, TShortRect{5, 1, 10, 2});
    a.AddBridge(second);
    EXPECT_EQ(a.GetRegionRecord(1).bridges, 2);
    a.RemoveBridge(bridge);
    EXPECT_EQ(a.AreRegionsConnected(1, 3), 1);
    a.RemoveBridge(second);
    // Only when the last bridge over the pair goes is the bridge bit cleared, and the counts
    // return to 0 with it.
    EXPECT_EQ(a.GetPair(1, 3), kPairCommonThird);
    EXPECT_EQ(a.AreRegionsConnected(1, 3), 0);
    EXPECT_EQ(a.AreRectsConnected(TLandRect{0, 0, 2, 2}, TLandRect{13, 13, 15, 15}), 0);
    EXPECT_EQ(a.GetRegionRecord(1).bridges, 0);
    EXPECT_EQ(a.GetRegionRecord(1).bridgeJoined, 0);

    // Build finds bridge objects by itself.
    a.Build();
    // RemoveBridge took the two only out of the analysis. Both objects still hold their handles,
    // so Build finds them again.
    EXPECT_EQ(a.GetBridges().size(), 2u);
    EXPECT_EQ(a.AreRegionsConnected(3, 1), 1);
}

TEST_F(LandAnalysisTest, ATransportLandsOnTheNearestShore) {
    EXPECT_EQ(FindLandingRegion(7, 9), 0); // no analysis yet
    Analyse(kLakeMap);
    EXPECT_EQ(FindLandingRegion(0, 0), 1);   // on land: its own region
    EXPECT_EQ(FindLandingRegion(15, 15), 3); // likewise across the lake
    // From column 7 the left shore at column 5 is two cells away and the right one at column 10 is
    // three. From column 8 it is the other way round.
    EXPECT_EQ(FindLandingRegion(7, 9), 1);   // on the lake: the shore two cells west
    EXPECT_EQ(FindLandingRegion(8, 9), 3);   // the shore two cells east
}

TEST_F(LandAnalysisTest, TheFreeCellSearchReadsTheRegionsOfTheInstance) {
    EXPECT_EQ(GetMapCellRegion(0, 0), 0);
    Analyse(kLakeMap);
    EXPECT_EQ(GetMapCellRegion(0, 0), 1);
    EXPECT_EQ(GetMapCellRegion(15, 15), 3);
    // Destroying the analysis also withdraws it as the current instance, so the lookup falls back
    // to 0 as it did before the first build.
    land.reset();
    EXPECT_EQ(GetMapCellRegion(0, 0), 0); // the map never reads a dead grid
}

TEST_F(LandAnalysisTest, SmallPiecesAndNarrowWaterAreNoRegions) {
    CLandAnalysis& a =
        Analyse({"~~~~~~~~~~~~~~~~", "~..~~~~~~~~~~~~~", "~..~~~~~~~~~~~~~", "~..~~~~...~~~~~~",
                 "~..~~~~...~~~~~~", "~~~~~~~...~~~~~~", "~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~",
                 "................", "................", "........~.......", "........~.......",
                 "........~.......", "........~.......", "........~.......", "........~......."});
    // The piece is two columns by four rows. Eight cells are too few for a region, while the nine
    // of the three by three island below are enough.
    EXPECT_EQ(a.GetRegion(1, 1), kRegionGivenUp); // 8 cells
    EXPECT_EQ(a.GetRegion(2, 4), kRegionGivenUp);
    // Ids are read from the map here rather than written as numbers, so the checks do not depend
    // on the numbering order.
    const std::uint8_t island = a.GetRegion(7, 3); // 9 cells
    EXPECT_NE(island, kRegionGivenUp);
    EXPECT_EQ(a.GetRegionRecord(island).cellCount, 9u);
    // The river one cell wide is no water region.
    EXPECT_EQ(a.GetRegion(8, 12), kRegionNone);
    const std::uint8_t water = a.GetRegion(15, 0);
    EXPECT_EQ(a.GetRegionRecord(water).kind, kRegionWater);
    EXPECT_EQ(a.GetPair(water, island), kPairTouch);
    // Rows 8 and 9 are unbroken land above the river, which makes both banks one region.
    EXPECT_EQ(a.GetRegion(0, 15), a.GetRegion(15, 15)); // joined round the river's head
}

TEST_F(LandAnalysisTest, ShoresGiveCoastRuns) {
    std::vector<std::string> rows(16, std::string("......%~~~~~~~~~"));
    CLandAnalysis& a = Analyse(rows);
    const std::uint8_t landId = a.GetRegion(0, 0);
    const std::uint8_t waterId = a.GetRegion(15, 0);
    EXPECT_EQ(a.GetPair(landId, waterId), kPairTouch);
    // A shore cell carries one id in the grid, here the water's, yet it still counts among the
    // land region's mixed cells: one per row, 16 in total.
    EXPECT_EQ(a.GetRegion(6, 5), waterId); // the last flood takes the shore
    EXPECT_EQ(a.GetRegionRecord(landId).mixedCells, 16);
    for (const std::uint8_t id : {landId, waterId}) {
        const std::vector<TCoastCell> coast = a.GetRegionCoast(id);
        ASSERT_FALSE(coast.empty()) << int(id);
        for (const TCoastCell& cell : coast)
            EXPECT_EQ(cell.x, 6);
        const std::vector<TCoastCell>& all = a.GetCoasts();
        // The runs of the regions lie in one shared list, each of these two closed by an end mark.
        // The returned coast leaves the mark out, so start index plus length lands exactly on it.
        const std::size_t end = a.GetRegionRecord(id).coastIndex + coast.size();
        ASSERT_LT(end, all.size());
        EXPECT_EQ(all[end].x, kCoastEnd);
    }
}

TEST_F(LandAnalysisTest, FreedGroundJoinsTheLargestRegionAround) {
    // The barrier in column 4 leaves 4 columns on the left and 11 on the right, that is 64 cells
    // against 176.
    CLandAnalysis& a = Analyse(std::vector<std::string>(16, "....^..........."));
    const std::uint8_t left = a.GetRegion(0, 0);
    const std::uint8_t right = a.GetRegion(10, 0);
    ASSERT_NE(left, right);
    EXPECT_EQ(a.GetRegion(4, 3), kRegionNone);
    EXPECT_EQ(a.AreRegionsConnected(left, right), 0);
    // The map cell is changed first, since FreeCell is told only the position and not the new
    // ground.
    SetTextCell(4, 3, '.');
    a.FreeCell(4, 3);
    EXPECT_EQ(a.GetRegion(4, 3), right); // the larger one
    // The freed cell touches both sides, so it takes the larger region's id and also opens a way
    // between the two.
    EXPECT_EQ(a.AreRegionsConnected(left, right), 1);
}

TEST_F(LandAnalysisTest, FreeRunsAnswerPlacementInOneLookPerRow) {
    Analyse({"....B...~..", "..........."});
    // A run counts the free cells that follow to the right: column 0 has 3 because columns 1 to 3
    // are free. A blocked cell and the last free cell before an obstacle both give 0, so 0 alone
    // does not tell them apart.
    const std::vector<std::uint32_t> row0 = {3, 2, 1, 0, 0, 2, 1, 0, 0, 1, 0};
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ(GetFreeRun(x, 0), row0[x]) << x;
    // Width w needs w + 1 buildable cells from the left column.
    EXPECT_TRUE(CanPlaceRect(TLandRect{0, 0, 2, 1}));
    EXPECT_FALSE(CanPlaceRect(TLandRect{0, 0, 3, 1}));
    EXPECT_FALSE(CanPlaceRect(TLandRect{9, 0, 11, 0})); // past the map

    // Blocking and unblocking gives back what a full build gives.
    std::vector<std::uint32_t> built;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x)
            built.push_back(GetFreeRun(x, y));
    }
    // The rectangle covers only ground that was free before, so unblocking it can restore the
    // earlier runs exactly.
    land->BlockRect(TLandRect{5, 0, 6, 1});
    EXPECT_EQ(GetFreeRun(5, 1), 0u);
    EXPECT_EQ(GetFreeRun(4, 1), 0u);
    EXPECT_EQ(GetFreeRun(0, 1), 4u);
    // Columns 3 and 4 are free themselves, but the run at column 3 is now 1 and a width of 2 needs
    // 2.
    EXPECT_FALSE(CanPlaceRect(TLandRect{3, 1, 4, 1}));
    land->UnblockRect(TLandRect{5, 0, 6, 1});
    std::vector<std::uint32_t> after;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x)
            after.push_back(GetFreeRun(x, y));
    }
    EXPECT_EQ(after, built);
}

TEST_F(LandAnalysisTest, SavedAndLoadedEqual) {
    CLandAnalysis& a = Analyse(kLakeMap);
    CTestBridge* bridge = AddBridgeObject(40, TShortRect{5, 7, 10, 9});
    a.AddBridge(bridge);
    // The loaded copy is asked the same question before it is saved again, so both saves follow
    // the same query.
    a.AreRegionsConnected(1, 3);
    const std::vector<std::uint8_t> bytes =
        SaveBytes([](CSaveWriter& w) { return SaveLandAnalysis(w) == kSaveOk; });

    // The grid and coasts are copied out because the analysis is destroyed before the load.
    std::vector<std::uint8_t> grid;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            grid.push_back(a.GetRegion(x, y));
    }
    const std::vector<TCoastCell> coasts = a.GetCoasts();
    land.reset();
    EXPECT_EQ(GetLandAnalysis(), nullptr);

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadLandAnalysis(load.Modules()), kLoadOk);
    // The load makes its own instance; the fixture takes it over so that TearDown deletes it.
    land.reset(GetLandAnalysis());
    ASSERT_NE(land, nullptr);
    CLandAnalysis& b = *land;
    std::vector<std::uint8_t> loadedGrid;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            loadedGrid.push_back(b.GetRegion(x, y));
    }
    EXPECT_EQ(loadedGrid, grid);
    EXPECT_EQ(b.GetRegionCount(), 4);
    EXPECT_EQ(b.GetRegionRecord(2).landLinks, 2);
    EXPECT_EQ(b.GetPair(1, 3), kPairCommonThird | kPairBridge);
    EXPECT_EQ(b.GetCoasts().size(), coasts.size());
    ASSERT_EQ(b.GetBridges().size(), 1u);
    // The chunk names a bridge by its handle. The object is still registered under 40, so the load
    // gets back the very same pointer.
    EXPECT_EQ(b.GetBridges()[0].bridge, bridge);
    EXPECT_EQ(b.AreRegionsConnected(1, 3), 1);
    // Saved again, the same bytes.
    EXPECT_EQ(SaveBytes([](CSaveWriter& w) { return SaveLandAnalysis(w) == kSaveOk; }), bytes);
}

TEST_F(LandAnalysisTest, BadChunksAreRefused) {
    CLandAnalysis& a = Analyse(kLakeMap);
    a.AddBridge(AddBridgeObject(40, TShortRect{5, 7, 10, 9}));
    const std::vector<std::uint8_t> bytes =
        SaveBytes([](CSaveWriter& w) { return SaveLandAnalysis(w) == kSaveOk; });
    land.reset();
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeLandAnalysis, 0, &offset, &size));
    // The chunk holds in order the 16 by 16 grid of one byte per cell, the pair table, the region
    // records, the count byte and the four-byte coast length. Its last four bytes are the one
    // bridge: a two-byte handle and two region ids.
    const std::size_t records = offset + 256 + kRegionPairBytes;
    const std::size_t count = records + kRegionRecords * kRegionRecordSize;
    const std::size_t bridgeHandle = offset + size - 4;
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
    } spoils[] = {
        {"grid id past the count", offset + 3, 9, 1},
        {"region of an unknown kind", records + 1 * kRegionRecordSize, 3, 1},
        {"coast run past the list", records + 2 * kRegionRecordSize + 22, 5000, 4},
        {"no regions", count, 0, 1},
        {"huge coast list", count + 1, 0x7FFFFFFF, 4},
        {"bridge of no object", bridgeHandle, 999, 2},
        {"bridge joining one region", bridgeHandle + 2, 3, 1},
    };
    for (const auto& spoil : spoils) {
        // A fresh copy per case keeps the other fields valid, so a refusal comes from the one
        // spoiled value.
        std::vector<std::uint8_t> bad = bytes;
        if (spoil.width == 1)
            bad[spoil.at] = static_cast<std::uint8_t>(spoil.value);
        else if (spoil.width == 2)
            StoreLE16(bad.data() + spoil.at, static_cast<std::uint16_t>(spoil.value));
        else
            StoreLE32(bad.data() + spoil.at, spoil.value);
        CTestSaveLoad load(bad);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(LoadLandAnalysis(load.Modules()), kLoadFailed) << spoil.what;
        // A refused load must leave no half-filled instance behind.
        EXPECT_EQ(GetLandAnalysis(), nullptr) << spoil.what;
    }
    // Another module's tag.
    std::vector<std::uint8_t> other = bytes;
    // A foreign tag has its own result, apart from the failure that damaged contents give.
    other[GetTestSaveDataOffset(bytes)] = 'x';
    CTestSaveLoad load(other);
    EXPECT_EQ(LoadLandAnalysis(load.Modules()), kLoadWrongTag);
}

} // namespace
