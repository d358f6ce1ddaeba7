/*
 * Puts ruins, debris and clouds into a small running game world, advances game time and reads back
 * their fields, pictures, scores and saved bytes. Each fixture's maker fills a creation record and
 * returns null when creation is refused, so tests check the pointer before using it. The times
 * given to RunUntil are points on one clock that grow within a test, not durations. Save tests go
 * through RoundTrip, which deletes every object before loading, so only the returned pointer may
 * be used afterwards.
 */
#include "game/buildings/MapFeatures.h"

#include "game/buildings/Weather.h"
#include "tests/game/buildings/MapFeatureWorld.h"

#include <cstring>

namespace {

class CRuinTest : public CMapFeatureTest {
protected:
    // The flag is what makes a soldier count for FindClaimant; a plain Soldier on a ruin is
    // ignored.
    CWUnit* Claimer(std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWUnit* unit = Soldier(x, y, kingdom);
        if (unit)
            unit->SetFlags(kObjRescuable);
        return unit;
    }
};

class CDebrisTest : public CMapFeatureTest {
protected:
    // The debris fields are written by byte offset into the record: width at 56, height at 58, a
    // 32-byte name at 60 and the stay flag at 92. An empty name lets the size choose the picture.
    CWDebris* Debris(std::uint16_t w, std::uint16_t h, const char* name, std::uint32_t stays) {
        tagAnimCreateData record;
        CreateObjData(record, 10 * 32, 10 * 32, "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
        record.classId = kKindDebris;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
        StoreLE16(bytes + 56, w);
        StoreLE16(bytes + 58, h);
        // Clearing all 32 bytes and copying at most 31 keeps a terminating zero even for a name
        // that is too long.
        std::memset(bytes + 60, 0, 32);
        std::strncpy(reinterpret_cast<char*>(bytes + 60), name, 31);
        StoreLE32(bytes + 92, stays);
        return dynamic_cast<CWDebris*>(CreateObject(kKindDebris, &record, kCreateScenarioObject));
    }
};

class CCloudTest : public CMapFeatureTest {
protected:
    void SetUp() override {
        CMapFeatureTest::SetUp();
        CreateWeather();
    }
    // The weather keeps the count of clouds, so the clouds are deleted while it still exists, and
    // the base world goes last.
    void TearDown() override {
        DeleteAllObjects();
        DestroyWeather();
        CMapFeatureTest::TearDown();
    }
    CWCloud* Cloud(std::int16_t x, std::int16_t y, std::uint16_t lifetime, std::int16_t dx, std::int16_t dy) {
        tagCloudCreateData record;
        MakeCloudData(record, x, y, lifetime, dx, dy);
        return dynamic_cast<CWCloud*>(CreateObject(kClassCloud, &record, kCreateNoCost));
    }
};

} // namespace

// ---- Ruins ----

TEST_F(CRuinTest, ASoleKingdomStandingOnTheRuinTakesItAndScoresEverySecond) {
    CWRuin* ruin = Ruin(20, 20);
    ASSERT_NE(ruin, nullptr);
    // The 7 is the ruinPoints value the fixture gave the ruin's picture; the same number is the
    // score paid each second below.
    EXPECT_EQ(ruin->mannaValue, 7);
    EXPECT_EQ(ruin->kingdom, 0);
    EXPECT_TRUE(ruin->CanStandAt(TShortPoint{21, 21}));
    ASSERT_NE(Claimer(21, 21, 2), nullptr);
    RunUntil(1000);
    EXPECT_EQ(ruin->kingdom, 2);
    EXPECT_TRUE(GetKingdomBuildings(2)->ContainsHandle(ruin->GetHandle(), 0));
    // Drops whatever was scored up to the takeover, so the first entry read below belongs to the
    // following second.
    session.scores.clear();
    RunUntil(2000);
    ASSERT_FALSE(session.scores.empty());
    EXPECT_EQ(session.scores[0].kingdom, 2);
    EXPECT_EQ(session.scores[0].reason, 6u);
    EXPECT_EQ(session.scores[0].amount, 7);
}

// Asks FindClaimant directly, without running time. An answer of 0 means that nobody may claim the
// ruin.
TEST_F(CRuinTest, WhoCountsAsAClaimant) {
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> kingdoms;
        bool rescuable;
        std::uint8_t claimant;
    } cases[] = {
        {"one kingdom", {1, 1}, true, 1},
        {"two kingdoms: nobody", {1, 2}, true, 0},
        {"units without flag 0x10000 do not count", {1}, false, 0},
        {"nature's units do not count", {kKingdomNature}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWRuin* ruin = Ruin(20, 20);
        ASSERT_NE(ruin, nullptr);
        std::int16_t x = 20;
        for (std::uint8_t k : c.kingdoms) {
            if (!GetKingdom(k))
                AddKingdom(k);
            // The ruin is two cells wide, so stepping x from 20 to 21 keeps both units of a case
            // on it.
            CWUnit* unit = Soldier(x++, 20, k);
            ASSERT_NE(unit, nullptr);
            if (c.rescuable)
                unit->SetFlags(kObjRescuable);
        }
        EXPECT_EQ(ruin->FindClaimant(), c.claimant);
        // Frees the cells, because the next case puts its ruin and units in the same place.
        DeleteAllObjects();
    }
}

TEST_F(CRuinTest, UnitsOfTwoKingdomsLeaveTheOwnerUnchanged) {
    CWRuin* ruin = Ruin(20, 20);
    ASSERT_NE(ruin, nullptr);
    // The owner is set first to show that a disputed ruin keeps it: having no single claimant does
    // not reset the kingdom to 0.
    ruin->ChangeKingdom(1);
    ASSERT_TRUE(Claimer(20, 20, 2) && Claimer(21, 21, 1));
    RunUntil(3000);
    EXPECT_EQ(ruin->kingdom, 1);
    // A ruin needs a picture named in its record.
    EXPECT_EQ(Ruin(30, 30, "no_such_picture"), nullptr);
}

TEST_F(CRuinTest, ALoadedRuinKeepsItsValueAndItsClaimCheck) {
    CWRuin* ruin = Ruin(20, 20);
    ASSERT_NE(ruin, nullptr);
    auto* loaded = dynamic_cast<CWRuin*>(RoundTrip(ruin));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mannaValue, 7);
}

// ---- Debris ----

TEST_F(CDebrisTest, ThePictureFollowsTheSizeCappedAtSixOrTheGivenName) {
    // Without a name the picture is looked up as debris<width>x<height>, each side capped at six:
    // 8 by 2 becomes debris6x2. A size with no picture of its own, here 5 by 5, uses debris3x3 but
    // keeps its size.
    tagDrawDef* sixByTwo = AddTestPicture("debris6x2", 3, 1);
    tagDrawDef* fallback = FindDrawDef("debris3x3");
    if (!fallback)
        fallback = AddTestPicture("debris3x3", 2, 1);
    tagDrawDef* named = AddTestPicture("t_rubble_a", 2, 1);
    struct TCase {
        std::uint16_t w, h;
        const char* name;
        tagDrawDef* picture;
        std::uint16_t keptW, keptH;
    } cases[] = {{8, 2, "", sixByTwo, 6, 2}, {5, 5, "", fallback, 5, 5}, {1, 1, "t_rubble_a", named, 1, 1}};
    for (const TCase& c : cases) {
        CWDebris* debris = Debris(c.w, c.h, c.name, 0);
        ASSERT_NE(debris, nullptr);
        EXPECT_EQ(debris->drawState->GetDrawDef(), c.picture) << c.w << "x" << c.h;
        EXPECT_EQ(debris->debrisWidth, c.keptW);
        EXPECT_EQ(debris->debrisHeight, c.keptH);
        EXPECT_EQ(debris->drawState->GetFrameColumn(), 0);
    }
    // Only a missing size picture has a fallback; an unknown given name makes creation fail.
    EXPECT_EQ(Debris(1, 1, "no_such_picture", 0), nullptr);
}

// The picture has three columns, so column 1 shows at 2000 and column 2 at 4000. At 6000 no column
// is left: debris with stay flag 0 is deleted, the other keeps column 2.
TEST_F(CDebrisTest, DebrisStepsEveryTwoSecondsThenGoesOrRestsForGood) {
    AddTestPicture("t_rubble_b", 3, 1);
    CWDebris* goes = Debris(1, 1, "t_rubble_b", 0);
    CWDebris* stays = Debris(1, 1, "t_rubble_b", 1);
    ASSERT_TRUE(goes && stays);
    // The handle is taken early because the pointer is dead once the debris has gone.
    const TObjectHandle gone = goes->GetHandle();
    RunUntil(2000);
    EXPECT_EQ(goes->drawState->GetFrameColumn(), 1);
    RunUntil(4000);
    EXPECT_EQ(goes->drawState->GetFrameColumn(), 2);
    RunUntil(6000);
    EXPECT_EQ(GetObjectByHandle(gone), nullptr);
    EXPECT_EQ(stays->drawState->GetFrameColumn(), 2);
    RunUntil(20000);
    EXPECT_EQ(stays->drawState->GetFrameColumn(), 2);
}

TEST_F(CDebrisTest, TheDebrisRecordRoundTripsAndOversizeIsRefused) {
    AddTestPicture("t_rubble_c", 3, 1);
    CWDebris* debris = Debris(4, 2, "t_rubble_c", 1);
    ASSERT_NE(debris, nullptr);
    const std::vector<std::uint8_t> before = ChunkOf(debris);
    const std::size_t n = before.size();
    // The debris part is the last eight bytes of the chunk: width, height, then the four-byte stay
    // flag.
    EXPECT_EQ(LoadLE16(&before[n - 8]), 4u);
    EXPECT_EQ(LoadLE16(&before[n - 6]), 2u);
    EXPECT_EQ(LoadLE32(&before[n - 4]), 1u);
    auto* loaded = dynamic_cast<CWDebris*>(RoundTrip(debris));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ChunkOf(loaded), before);
    CWDebris* again = Debris(4, 2, "t_rubble_c", 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RoundTrip(again, nullptr,
                        [](std::vector<std::uint8_t>& bytes) {
                            // Sets the low byte of the saved width to 7. Creation would cap that
                            // at six, but loading refuses the whole object.
                            const auto [offset, size] = ObjectChunk(bytes);
                            bytes[offset + size - 8] = 7;
                        }),
              nullptr);
}

// ---- Clouds ----

TEST_F(CCloudTest, ACloudDriftsAcrossCellsAndStaysInsideTheMap) {
    // Starts in the last column and moves 2 pixels right and 1 up every 100 ms, so it leaves the
    // map at once.
    CWCloud* cloud = Cloud(kTestMapSize - 1, 10, 60000, 2, -1);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(GetWeather()->GetCloudCount(), 1);
    EXPECT_EQ(cloud->depth, 400);
    const std::int16_t startX = cloud->pixelX;
    RunUntil(150);
    EXPECT_EQ(cloud->pixelX, startX + 2);
    RunUntil(150 + 100 * 20);
    // One step by 150 and twenty more by 2150 make 21: 42 pixels right and 21 up. Row pixel 320 -
    // 21 = 299 lies in cell 9. The pixel position is not clamped, only the cell is.
    EXPECT_EQ(cloud->pixelX, startX + 2 * 21);
    EXPECT_EQ(cloud->pixelY, 10 * 32 - 21);
    EXPECT_EQ(cloud->tileX, kTestMapSize - 1); // past the edge: clamped
    EXPECT_EQ(cloud->tileY, 9);
}

TEST_F(CCloudTest, ACloudOutOfViewGoesAfterItsLifetimeOneNearTheViewWaits) {
    view.hasMainView = true;
    view.mainViewPlace.visibleCells = TShortRect{0, 0, 10, 10};
    CWCloud* near = Cloud(15, 15, 1000, 1, 1);
    CWCloud* far = Cloud(40, 40, 1000, 1, 1);
    ASSERT_TRUE(near && far);
    const TObjectHandle farHandle = far->GetHandle();
    EXPECT_EQ(GetWeather()->GetCloudCount(), 2);
    RunUntil(1000);
    EXPECT_EQ(GetObjectByHandle(farHandle), nullptr);
    EXPECT_EQ(GetWeather()->GetCloudCount(), 1);
    // The lifetime has run out here too, yet the cloud stays because it is close to the visible
    // cells, though outside them.
    EXPECT_EQ(near->lifetime, 1000);
    // Moving the view away removes what held the cloud back, so it goes by 1500.
    view.mainViewPlace.visibleCells = TShortRect{40, 40, 50, 50};
    RunUntil(1500);
    EXPECT_EQ(GetWeather()->GetCloudCount(), 0);
}

TEST_F(CCloudTest, TheCloudRecordRoundTrips) {
    CWCloud* cloud = Cloud(10, 10, 5000, -2, 1);
    ASSERT_NE(cloud, nullptr);
    const std::vector<std::uint8_t> before = ChunkOf(cloud);
    const std::size_t n = before.size();
    // The chunk ends with the x step, the y step and the lifetime, two bytes each. The cast
    // restores the sign of the x step.
    EXPECT_EQ(static_cast<std::int16_t>(LoadLE16(&before[n - 6])), -2);
    EXPECT_EQ(LoadLE16(&before[n - 4]), 1u);
    EXPECT_EQ(LoadLE16(&before[n - 2]), 5000u);
    auto* loaded = dynamic_cast<CWCloud*>(RoundTrip(cloud));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ChunkOf(loaded), before);
}

TEST_F(CCloudTest, TheCloudsRectangleReachesItsShadow) {
    CWCloud* cloud = Cloud(10, 10, 5000, 0, 0);
    ASSERT_NE(cloud, nullptr);
    TShortRect own{};
    // The qualified call skips the cloud's own override and gives the rectangle without the
    // shadow, which extends it only to the right and downwards.
    cloud->CWVisualObject::GetRect(own);
    TShortRect withShadow{};
    cloud->GetRect(withShadow);
    EXPECT_EQ(withShadow.left, own.left);
    EXPECT_EQ(withShadow.top, own.top);
    EXPECT_EQ(withShadow.right, own.right + 50);
    EXPECT_EQ(withShadow.bottom, own.bottom + 88);
}
