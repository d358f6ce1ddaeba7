// Fog revealers: they open the sight around them for their lifetime, explore
// for their kingdom, and close it again when they destroy themselves.
#include "game/objects/programs/FogRevealer.h"
#include "game/objects/object/CircleTables.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/object/SightMap.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each test creates revealers through their create record and judges them by the object's own
// sight and flags, by the sum of sight counts over the map and by what a kingdom has explored. The
// clock moves forward through RunUntil, so an end of life is checked one millisecond before it and
// exactly at it.
class FogRevealerTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        session.settings.fogOfWar = 1;
        // Each kingdom sees through its own objects.
        SetDiplomacy(1, 1, kDiploSharedVision);
        // Kingdoms 1 and 2 get no shared vision with each other here, which lets a revealer of
        // kingdom 2 explore without adding to the counted sight.
        SetDiplomacy(2, 2, kDiploSharedVision);
    }

    // The sight that a revealer's record gives by itself (the race part's
    // fog range).
    static std::uint8_t RecordSight() {
        // Lifetime and radius are 0 here, so fogRange holds what the maker fills in without any
        // wish of the caller.
        tagFogRevealerCreateData record;
        MakeFogRevealerCreateData(record, 0, 0, 1, 0, 0, 0);
        return std::uint8_t(record.fogRange);
    }

    CWVisualObject* Reveal(std::int16_t x, std::int16_t y, std::uint8_t kingdom, std::uint32_t lifetime,
                           std::uint8_t radius) {
        tagFogRevealerCreateData record;
        MakeFogRevealerCreateData(record, x, y, kingdom, lifetime, radius, 1);
        return CreateObject(kKindFogRevealer, &record, kCreateNoCost | kCreateNoPopulationCheck);
    }

    // The sight counts of the whole map.
    static std::uint32_t TotalSight() {
        // Counts are summed, not cells, so a cell counted twice adds 2 and the comparison with a
        // circle's size would fail.
        std::uint32_t total = 0;
        // Both loops include kTestMapSize itself, giving kTestMapSize + 1 positions per axis;
        // stopping earlier would miss sight on the last row or column.
        for (std::int32_t y = 0; y <= kTestMapSize; ++y)
            for (std::int32_t x = 0; x <= kTestMapSize; ++x)
                total += GetSightCount(x, y);
        return total;
    }
};

TEST_F(FogRevealerTest, TheRecordIsLaidOutAsItsMakersWriteIt) {
    tagFogRevealerCreateData record;
    MakeFogRevealerCreateData(record, 7, 9, 2, 1500, 6, 1);
    // The raw bytes are read instead of the fields, so a field that moves or gains padding fails
    // here even though code using its name still compiles.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    // The last field is the single byte at offset 61, which makes the record 62 bytes long without
    // padding at its end.
    EXPECT_EQ(LoadLE16(bytes), 62);
    EXPECT_EQ(LoadLE16(bytes + 2), kKindFogRevealer);
    EXPECT_EQ(LoadLE16(bytes + 8), 7);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(LoadLE32(bytes + 56), 1500u);
    EXPECT_EQ(bytes[60], 6);
    EXPECT_EQ(bytes[61], 1);
}

TEST_F(FogRevealerTest, ARevealerOpensTheSightForItsLifetimeOf4000MsByDefault) {
    CWVisualObject* revealer = Reveal(20, 20, 1, 0, 3);
    ASSERT_NE(revealer, nullptr);
    // After the revealer destroys itself its pointer may no longer be used, so the later checks
    // look it up by handle.
    const TObjectHandle handle = revealer->GetHandle();
    EXPECT_EQ(revealer->depth, 200);
    EXPECT_TRUE(revealer->GetFlags() & kObjHasSight);
    EXPECT_TRUE(revealer->GetFlags() & kObjSightActive);
    EXPECT_EQ(revealer->currentSight, 3);
    // Radius 3 around its cell, counted once.
    EXPECT_EQ(TotalSight(), std::size_t{CircleTableCount(GetCircleTable(3))});
    EXPECT_TRUE(IsCellSeen(20, 20));
    // Corner (22, 22) lies about 2.8 from the centre, inside radius 3, while (25, 20) lies 5 away
    // and stays dark.
    EXPECT_TRUE(IsCornerExplored(22, 22, 1));
    EXPECT_FALSE(IsCornerExplored(25, 20, 1));

    RunUntil(3999);
    EXPECT_EQ(GetObjectByHandle(handle), revealer);
    RunUntil(4000);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(TotalSight(), 0u);
    // What it explored stays explored.
    EXPECT_TRUE(IsCornerExplored(22, 22, 1));
}

TEST_F(FogRevealerTest, TheRecordGivesTheLifetimeAndARadiusOf1To31) {
    struct TCase {
        std::uint32_t lifetime;
        std::uint8_t radius;
        std::uint8_t sight; // in use afterwards; 0: the record's own
        std::uint32_t gone; // when it destroys itself
    } cases[] = {
        {1500, 7, 7, 1500},   {1, 1, 1, 1},
        {2500, 31, 31, 2500}, {2500, 0, 0, 2500}, // the record's own sight stays
        {2500, 32, 0, 2500},                      // no circle that large
    };
    std::uint32_t base = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.radius));
        // Each case starts at its own multiple of 10000, far beyond the longest lifetime of 2500,
        // so no earlier revealer adds to the sight total.
        base += 10000;
        RunUntil(base);
        CWVisualObject* revealer = Reveal(30, 30, 1, c.lifetime, c.radius);
        ASSERT_NE(revealer, nullptr);
        const TObjectHandle handle = revealer->GetHandle();
        const std::uint8_t sight = c.sight != 0 ? c.sight : RecordSight();
        EXPECT_EQ(revealer->currentSight, sight);
        EXPECT_EQ(TotalSight(), std::size_t{CircleTableCount(GetCircleTable(sight))});
        // For the first case this is 10000 + 1500 - 1 = 11499, still alive, and 11500 is the end.
        // With lifetime 1 it is the moment of creation itself.
        RunUntil(base + c.gone - 1);
        EXPECT_EQ(GetObjectByHandle(handle), revealer);
        RunUntil(base + c.gone);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
        EXPECT_EQ(TotalSight(), 0u);
    }
}

TEST_F(FogRevealerTest, ARecordWithoutTheRevealersFieldsGetsTheDefaults) {
    tagFogRevealerCreateData record;
    MakeFogRevealerCreateData(record, 20, 20, 1, 1000, 9, 1);
    // The lifetime fills bytes 56 to 59, so a size of 60 just covers it. The radius 9 is still in
    // memory at byte 60 but lies beyond the stated size and must be ignored.
    record.size = 60; // the lifetime, but no radius
    CWVisualObject* revealer = CreateObject(kKindFogRevealer, &record, kCreateNoCost);
    ASSERT_NE(revealer, nullptr);
    EXPECT_EQ(revealer->currentSight, RecordSight());
    const TObjectHandle first = revealer->GetHandle();
    RunUntil(1000);
    EXPECT_EQ(GetObjectByHandle(first), nullptr);

    // This plain record ends before the revealer's fields, so its size has to keep the revealer
    // from reading past it. The default 4000 ms count from the present time, 1000, and end at
    // 5000.
    tagObjCreateData base = MakeRecord(kKindFogRevealer, 20, 20, 1);
    revealer = CreateObject(kKindFogRevealer, &base, kCreateNoCost);
    ASSERT_NE(revealer, nullptr);
    const TObjectHandle handle = revealer->GetHandle();
    RunUntil(1000 + 3999);
    EXPECT_EQ(GetObjectByHandle(handle), revealer);
    RunUntil(1000 + 4000);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(FogRevealerTest, ARevealerOfAnotherKingdomExploresForItWithoutCountingSight) {
    CWVisualObject* revealer = Reveal(40, 40, 2, 2000, 4);
    ASSERT_NE(revealer, nullptr);
    EXPECT_FALSE(revealer->GetFlags() & kObjSightActive);
    EXPECT_EQ(TotalSight(), 0u);
    EXPECT_TRUE(IsCornerExplored(42, 42, 2));
    EXPECT_FALSE(IsCornerExplored(42, 42, 1));
    const TObjectHandle handle = revealer->GetHandle();
    RunUntil(2000);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(FogRevealerTest, ARevealerComesBackFromItsSaveRecord) {
    CWVisualObject* revealer = Reveal(20, 20, 1, 0, 3);
    ASSERT_NE(revealer, nullptr);
    auto save = [](const CWVisualObject* object) {
        return [object](CSaveWriter& w) {
            // The object is saved as a CTimedObject pointer, so loading has to go back through
            // that same type before casting down to CWVisualObject.
            const CTimedObject* timed = object;
            WriteSaveU32(w, w.AddSaveChunk(timed, kSaveTypeGameObject));
            return true;
        };
    };
    const std::vector<std::uint8_t> bytes = SaveBytes(save(revealer));
    // Flags and bytes are taken before the original is destroyed, since the restored object is
    // compared with them afterwards.
    const std::uint32_t flags = revealer->GetFlags();
    DestroyObject(revealer);
    CTestSaveLoad load(bytes);
    auto* restored =
        static_cast<CWVisualObject*>(static_cast<CTimedObject*>(load.Modules().GetSavedObject(1)));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetKind(), kKindFogRevealer);
    EXPECT_EQ(restored->GetFlags(), flags);
    // Saving the restored object again must give identical bytes, which also covers saved fields
    // that this test does not name.
    EXPECT_EQ(SaveBytes(save(restored)), bytes);
    DestroyObject(restored);
}

} // namespace
