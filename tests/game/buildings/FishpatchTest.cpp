/*
 * Checks fishing grounds, which regrow, drift over the map, lose fish to boats and vanish when
 * empty. A shared registry steps the grounds on a timer while there are some, and runs a second,
 * animation message while one is shown. The fixture registers the class and its definitions before
 * creating the registry, and removes the grounds before freeing it. Tests call Step directly or
 * advance game time, then compare amounts, marked cells and posted messages. The save tests cover
 * single grounds and the registry chunk.
 */
#include "game/buildings/Fishpatch.h"

#include "game/buildings/GameBuildingServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/PathFinder.h"
#include "tests/game/buildings/MapFeatureWorld.h"

#include <cstring>
#include <set>

namespace {

// Sets up a world in which fishing grounds can be created, and offers helpers that read their map
// marks and the registry's messages.
class FishpatchTest : public CMapFeatureTest {
protected:
    void SetUp() override {
        CMapFeatureTest::SetUp();
        // CreateObject can make a ground only if its kind has a constructor in this table.
        buildings.classes[kKindFishpatch] = [] { return ConstructFishpatch(kKindFishpatch); };
        m_shoal = AddTestPicture("t_shoal", 4, 1);
        // Blocks 0 to 2 each get a definition with the same picture, so a ground finds one
        // whichever of them it uses.
        for (std::uint8_t block = 0; block <= 2; ++block) {
            SetUpDefinition(kKindFishpatch, block, m_shoal, 1);
            FindObjectDef(kKindFishpatch, block)->terrain = 2; // on water
        }
        InitFishpatches();
        ASSERT_NE(GetFishpatchRegistry(), nullptr);
    }
    void TearDown() override {
        // Destroying a ground updates the registry's list and shown count, so the objects go while
        // the registry still exists.
        DeleteAllObjects();
        FreeFishpatches();
        CMapFeatureTest::TearDown();
    }
    // Goes through the normal creation path with a filled record, so the ground is registered and
    // marks its cells as in the game. Tests should check the result before using it.
    CWFishpatch* Ground(std::int16_t x, std::int16_t y, std::uint32_t amount = kFishpatchStartAmount) {
        tagFishpatchCreateData record{};
        MakeFishpatchData(record, x, y, 1, amount);
        return AsFishpatch(CreateObject(kKindFishpatch, &record, kCreateScenarioObject));
    }
    // Scans the whole map, so a mark left behind by a drifting or destroyed ground is found
    // wherever it is.
    static std::set<std::pair<int, int>> MarkedCells() {
        std::set<std::pair<int, int>> cells;
        for (int y = 0; y < kTestMapSize; ++y)
            for (int x = 0; x < kTestMapSize; ++x)
                if (GetMapCell(x, y)->word & kCellFishpatchBit)
                    cells.insert({x, y});
        return cells;
    }
    // A ground covers 2 by 2 cells from its tile position. As a set, two overlapping footprints
    // merge to fewer than 8 cells.
    static std::set<std::pair<int, int>> Footprint(const CWFishpatch& ground) {
        return {{ground.tileX, ground.tileY},
                {ground.tileX + 1, ground.tileY},
                {ground.tileX, ground.tileY + 1},
                {ground.tileX + 1, ground.tileY + 1}};
    }
    // Looks for a pending message addressed to the registry, which tells whether a timer is
    // running.
    static bool Posted(std::uint16_t message) {
        return GetThreadManager()->FindThread(GetFishpatchRegistry(), message) != nullptr;
    }

    tagDrawDef* m_shoal = nullptr;
};

} // namespace

// ---- Growth and drift ----

TEST_F(FishpatchTest, AGroundRegrowsByFivePercentUpTo2000WhileNobodyFishesIt) {
    struct TCase {
        std::uint32_t amount;
        std::uint8_t fishers;
        std::uint32_t after;
    };
    // The growth is amount * 5 / 100 in whole numbers, capped at 2000. 1999 would gain 99 and
    // stops at 2000, while 19 gains 95 / 100 = 0 and stays. 2500 is not cut down to the cap, and
    // one fisher stops the growth.
    const TCase cases[] = {
        {1999, 0, 2000}, {1000, 0, 1050}, {19, 0, 19}, {2000, 0, 2000}, {2500, 0, 2500}, {1000, 1, 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.amount);
        CWFishpatch* ground = Ground(20, 20, c.amount);
        ASSERT_NE(ground, nullptr);
        ground->fishers = c.fishers;
        const std::int16_t x = ground->tileX;
        const std::int16_t y = ground->tileY;
        // Called directly, so the result does not depend on the registry's timer.
        ground->Step();
        EXPECT_EQ(ground->amount, c.after);
        if (c.fishers) {
            // A fished ground stays where it is.
            EXPECT_EQ(ground->tileX, x);
            EXPECT_EQ(ground->tileY, y);
        }
        // The next case starts on the same cells, and a ground may not be placed over another.
        DestroyObject(ground);
    }
}

TEST_F(FishpatchTest, GroundsDriftOneCellAtMostAndMarkOnlyTheCellsUnderThem) {
    CWFishpatch* a = Ground(20, 20);
    // The two footprints touch without overlapping, columns 20 to 21 and 22 to 23, so a drift
    // towards each other is blocked at once.
    CWFishpatch* b = Ground(22, 20);
    ASSERT_TRUE(a && b);
    std::set<std::pair<int, int>> both = Footprint(*a);
    both.merge(Footprint(*b));
    EXPECT_EQ(MarkedCells(), both);
    // Every ground steps once in 8 registry steps of 1250 ms.
    for (int round = 1; round <= 30; ++round) {
        // Positions are noted before time runs, because the limit of one cell applies to one step,
        // and one round of 10000 ms holds exactly one step per ground.
        const std::int16_t ax = a->tileX, ay = a->tileY, bx = b->tileX, by = b->tileY;
        RunUntil(static_cast<std::uint32_t>(round) * 10000);
        EXPECT_LE(std::max(std::abs(a->tileX - ax), std::abs(a->tileY - ay)), 1);
        EXPECT_LE(std::max(std::abs(b->tileX - bx), std::abs(b->tileY - by)), 1);
        std::set<std::pair<int, int>> now = Footprint(*a);
        now.merge(Footprint(*b));
        // Stops at the first overlap, since the later rounds would just repeat the failure.
        ASSERT_EQ(now.size(), 8u) << "grounds overlap after round " << round;
        ASSERT_EQ(MarkedCells(), now) << round;
    }
    // From 1000, growing 5 percent a step reaches 2000 at the 15th step, so 30 rounds are enough.
    EXPECT_EQ(a->amount, kFishpatchMaxAmount);
    // A ground may not be placed over another one.
    EXPECT_EQ(a->CanPlaceAt(b->tileX, b->tileY, 3), 0u);
}

TEST_F(FishpatchTest, TheRegistryStepsWhileGroundsExistAndAnimatesWhileOneIsShown) {
    EXPECT_FALSE(Posted(kMsgFishpatchStep));
    CWFishpatch* ground = Ground(20, 20);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(Posted(kMsgFishpatchStep));
    EXPECT_EQ(GetFishpatchRegistry()->GetList()->GetCount(), 1u);
    // The first in the list steps at the first registry step, then once in
    // every 8 (10 seconds).
    RunUntil(1249);
    EXPECT_EQ(ground->amount, kFishpatchStartAmount);
    RunUntil(1250);
    EXPECT_EQ(ground->amount, 1050u);
    // Steps 2 to 8 pass over this ground: with 8 phases, a list position gets its turn in one step
    // out of 8. After the eighth the phase is back at 0.
    RunUntil(1250 * 8);
    EXPECT_EQ(ground->amount, 1050u);
    EXPECT_EQ(GetFishpatchRegistry()->GetPhase(), 0);
    RunUntil(1250 * 9);
    // 1050 * 5 / 100 is 52 in whole numbers, hence 1102.
    EXPECT_EQ(ground->amount, 1102u);
    EXPECT_EQ(GetFishpatchRegistry()->GetPhase(), 1);

    ground->Show();
    EXPECT_EQ(GetFishpatchRegistry()->GetShownCount(), 1u);
    EXPECT_TRUE(Posted(kMsgFishpatchAnimate));
    // Showing a ground that is already shown must not count it twice, or one Hide would leave the
    // animation running.
    ground->Show();
    EXPECT_EQ(GetFishpatchRegistry()->GetShownCount(), 1u);
    ground->Hide();
    EXPECT_EQ(GetFishpatchRegistry()->GetShownCount(), 0u);
    EXPECT_FALSE(Posted(kMsgFishpatchAnimate));
    // Shown again on purpose: destroying a shown ground has to lower the count and stop the
    // animation without a Hide call.
    ground->Show();

    DestroyObject(ground);
    EXPECT_FALSE(Posted(kMsgFishpatchStep));
    EXPECT_FALSE(Posted(kMsgFishpatchAnimate));
    EXPECT_EQ(GetFishpatchRegistry()->GetShownCount(), 0u);
}

// ---- Fishing ----

TEST_F(FishpatchTest, TakingTheLastFishDestroysTheGround) {
    struct TCase {
        std::uint32_t amount;
        std::uint32_t asked;
        std::uint32_t given;
        bool stays;
    };
    // Asking for exactly what is left destroys the ground just as asking for more does; in the
    // second case 3 are given for 4 asked.
    const TCase cases[] = {{100, 4, 4, true}, {4, 4, 4, false}, {3, 4, 3, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.amount);
        CWFishpatch* ground = Ground(30, 30, c.amount);
        ASSERT_NE(ground, nullptr);
        const TObjectHandle handle = ground->GetHandle();
        EXPECT_EQ(ground->TakeFish(c.asked), c.given);
        // TakeFish may have destroyed the ground, so it is looked up by handle. The pointer is
        // used again only in the case where the ground stays.
        CWVisualObject* left = GetObjectByHandle(handle);
        EXPECT_EQ(left != nullptr, c.stays);
        if (c.stays) {
            EXPECT_EQ(ground->amount, c.amount - c.given);
            DestroyObject(ground);
        }
        EXPECT_TRUE(MarkedCells().empty());
    }
}

// The fisher count goes on past the number of nets: the fourth boat raises fishers to 4, but the
// nets stop at 3.
TEST_F(FishpatchTest, EveryFisherShowsANetButThreeAtMost) {
    CWFishpatch* ground = Ground(20, 20);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetNetCount(), 0);
    for (int boat = 1; boat <= 4; ++boat)
        ground->AddFisher();
    EXPECT_EQ(ground->fishers, 4);
    EXPECT_EQ(ground->GetNetCount(), 3);
    std::set<int> pictures;
    for (std::uint8_t i = 0; i < ground->GetNetCount(); ++i)
        pictures.insert(ground->GetNetPicture(i));
    // Three different numbers in the set mean that no two nets share a picture.
    EXPECT_EQ(pictures, (std::set<int>{0, 1, 2}));
    // One removal more than there were fishers; the count must stop at 0.
    for (int boat = 1; boat <= 5; ++boat)
        ground->RemoveFisher();
    EXPECT_EQ(ground->fishers, 0);
    EXPECT_EQ(ground->GetNetCount(), 0);
}

// The services are the route by which boats reach grounds. The near ground holds 6 fish, so two
// requests for 4 give 4 and then 2, and the second one destroys it.
TEST_F(FishpatchTest, TheBuildingServicesServeTheFishingBoats) {
    CGameBuildingServices services;
    CWFishpatch* far = Ground(40, 40);
    CWFishpatch* near = Ground(12, 12, 6);
    // A soldier serves as the boat, as these calls need just a unit and its position.
    CWUnit* boat = Soldier(10, 10);
    ASSERT_TRUE(far && near && boat);
    EXPECT_EQ(services.FindFishPatch(*boat), near);

    services.BeginFishing(*near, *boat);
    EXPECT_EQ(near->fishers, 1);
    EXPECT_EQ(services.TakeFish(*near, 4), 4u);
    EXPECT_EQ(services.EndFishing(*near, *boat), 0u);
    EXPECT_EQ(near->fishers, 0);
    EXPECT_EQ(services.TakeFish(*near, 4), 2u); // the last of it
    // With the near ground gone, the search falls back to the far one; near must not be used from
    // here on.
    EXPECT_EQ(services.FindFishPatch(*boat), far);
    // Other objects are no grounds.
    EXPECT_EQ(services.TakeFish(*boat, 4), 0u);
}

TEST_F(FishpatchTest, TheInformationPanelAndThePlacementCommand) {
    CWFishpatch* ground = Ground(20, 20, 1234);
    ASSERT_NE(ground, nullptr);
    std::uint8_t record[kObjectInfoSize] = {};
    ground->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    // The record is searched with its full size because it is binary and may hold zero bytes ahead
    // of the text.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(record), sizeof record).find("1234"),
              std::string::npos);

    // A ground is placed again only where a ground may stand: on water.
    ground->OnEvent(274, 0, 0);
    EXPECT_TRUE(session.createRecords.empty());
    // Only the class bits of the four cells are replaced; the rest of each word, including the
    // ground's own mark, stays.
    for (const auto& [x, y] : Footprint(*ground))
        GetMapCell(x, y)->word = (GetMapCell(x, y)->word & ~kCellClassMask) | std::uint32_t(kPathClassWater)
                                                                                  << kCellClassShift;
    ground->OnEvent(274, 0, 0);
    ASSERT_EQ(session.createRecords.size(), 1u);
    EXPECT_EQ(session.createRecords[0].classId, kKindFishpatch);
    ASSERT_EQ(session.createRecords[0].bytes.size(), kFishpatchDataSize);
    tagFishpatchCreateData made;
    // Copied out because a byte buffer cannot simply be read as the record type.
    std::memcpy(&made, session.createRecords[0].bytes.data(), sizeof made);
    // The new ground gets the start amount, not the 1234 of the ground the command was given to.
    EXPECT_EQ(made.amount, kFishpatchStartAmount);
    EXPECT_EQ(made.x, 20);
    EXPECT_EQ(made.race, 1);
}

// ---- Save ----

TEST_F(FishpatchTest, AGroundKeepsItsAmountAndFishers) {
    CWFishpatch* ground = Ground(20, 20, 777);
    ASSERT_NE(ground, nullptr);
    ground->AddFisher();
    std::vector<std::uint8_t> saved;
    auto* loaded = AsFishpatch(RoundTrip(ground, &saved));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->amount, 777u);
    EXPECT_EQ(loaded->fishers, 1);
    // A record cut inside the amount is refused.
    EXPECT_EQ(RoundTrip(Ground(20, 20), nullptr,
                        [](std::vector<std::uint8_t>& bytes) { CutObjectChunk(bytes, 3); }),
              nullptr);
}

TEST_F(FishpatchTest, TheRegistryComesBackWithItsGroundsPhaseAndCount) {
    CWFishpatch* a = Ground(20, 20);
    CWFishpatch* b = Ground(30, 30);
    ASSERT_TRUE(a && b);
    // Three registry steps move the phase to 3, so a loaded registry that started again at 0 would
    // be noticed.
    RunUntil(1250 * 3);
    a->Show();
    CWFishpatchRegistry* before = GetFishpatchRegistry();
    // The count is read rather than fixed at 1, and the loaded registry must match it.
    const std::uint32_t shown = before->GetShownCount();
    ASSERT_GE(shown, 1u);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveFishpatches(w) == kSaveOk; }, bytes));
    const std::uint8_t* chunk = bytes.data() + GetTestSaveDataOffset(bytes);
    EXPECT_EQ(LoadLE32(chunk), MakeChunkTag("fish"));

    {
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadFishpatches(load.Modules()), kLoadOk);
    }
    CWFishpatchRegistry* after = GetFishpatchRegistry();
    ASSERT_NE(after, nullptr);
    // The load replaces the registry object, while the grounds, which were not reloaded, are found
    // in its list under their old handles.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetPhase(), 3);
    EXPECT_EQ(after->GetShownCount(), shown);
    ASSERT_EQ(after->GetList()->GetCount(), 2u);
    EXPECT_TRUE(after->GetList()->ContainsHandle(a->GetHandle(), 0));
    EXPECT_TRUE(after->GetList()->ContainsHandle(b->GetHandle(), 0));
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveFishpatches(w) == kSaveOk; }, again));
    // A second save has to repeat the first byte for byte, which also covers fields with no check
    // of their own.
    EXPECT_EQ(again, bytes);
}

TEST_F(FishpatchTest, BadFishChunksChangeNothing) {
    // One ground makes the registry's list non-empty, so a failed load that cleared it would show
    // in the count.
    Ground(20, 20);
    CWFishpatchRegistry* current = GetFishpatchRegistry();
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveFishpatches(w) == kSaveOk; }, good));
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeFishpatchRegistry, 0, &offset, &size));
    std::vector<std::uint8_t> badPhase = good;
    // Valid phases run from 0 to kFishpatchPhases - 1, so this is the smallest bad value.
    badPhase[offset + 12] = kFishpatchPhases; // after the timed object and the list id
    std::vector<std::uint8_t> cut = good;
    // Just the recorded size shrinks by one, which makes the registry's data end too early.
    SetTestSaveChunkSize(cut, kSaveTypeFishpatchRegistry, 0, static_cast<std::uint32_t>(size - 1));
    const TBadModuleChunks bad = MakeBadModuleChunks(MakeChunkTag("fish"), MakeChunkTag("comm"));
    struct TCase {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int result;
    };
    // A saved game without chunk 'fish' keeps the registry of the game's start.
    const TCase cases[] = {{"phase 8", &badPhase, kLoadFailed},
                           {"cut registry", &cut, kLoadFailed},
                           {"unknown id", &bad.unknownId, kLoadFailed},
                           {"other tag", &bad.otherTag, kLoadWrongTag},
                           {"short", &bad.shortChunk, kLoadFailed}};
    // The cases run one after another on the same registry, so damage done by one failed load
    // would also upset those after it.
    for (const TCase& c : cases) {
        CTestSaveLoad load(*c.bytes);
        EXPECT_EQ(LoadFishpatches(load.Modules()), c.result) << c.name;
        EXPECT_EQ(GetFishpatchRegistry(), current) << c.name;
        EXPECT_EQ(current->GetList()->GetCount(), 1u) << c.name;
    }
}
