// The magic cloud: where its instances are placed (inside the rectangle,
// and a rectangle smaller than a frame), how they run and start again, the
// hiding of instances whose run no longer fits in the time left, and its end
// inside its own message once its duration is over.
#include "game/units/Magic.h"

#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/units/SpellEffectRecords.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

class MagicTest : public CUnitWorldTest {
protected:
    static constexpr int kFrames = 4;

    void SetUp() override {
        CUnitWorldTest::SetUp();
        units.classes[kKindMagic] = [] { return new (std::nothrow) CWMagic(); };
        SeedLocalRandom(3);
        m_star = AddTestPicture("t_magic_star", kFrames, 1, 10);
    }

    // A cloud over the pixel rectangle, made with a handle so that a test
    // sees when it is gone.
    CWMagic* Cloud(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                   std::uint16_t count, std::uint32_t duration, const char* name = "t_magic_star") {
        tagMagicCreateData record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        CreateObjData(record, static_cast<std::int16_t>(left / 32), static_cast<std::int16_t>(top / 32),
                      kKindMagic, 0, 0, 0);
        record.size = sizeof record;
        record.topLeft = PackPixelPoint(left, top);
        record.lowerRight = PackPixelPoint(right, bottom);
        record.duration = duration;
        record.count = count;
        std::memcpy(record.name, name, std::min(std::strlen(name), sizeof record.name));
        return dynamic_cast<CWMagic*>(CreateObject(kKindMagic, &record, 0));
    }

    tagDrawDef* m_star = nullptr;
};

TEST_F(MagicTest, InstancesStartInsideTheRectangleOneShownTheOthersWaiting) {
    CWMagic* cloud = Cloud(100, 100, 300, 200, 12, 3000);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetFrameCount(), kFrames);
    const auto& instances = cloud->GetInstances();
    ASSERT_EQ(instances.size(), 12u);
    EXPECT_EQ(instances[0].shown, 1);
    EXPECT_EQ(instances[0].frame, 0);
    for (std::size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(i);
        // One pixel in from the left and top, a whole 32-pixel frame and one
        // more in from the right and bottom.
        EXPECT_GE(instances[i].x, 101);
        EXPECT_LE(instances[i].x, 300 - 32 - 1);
        EXPECT_GE(instances[i].y, 101);
        EXPECT_LE(instances[i].y, 200 - 32 - 1);
        if (i != 0) {
            EXPECT_EQ(instances[i].shown, 0);
            EXPECT_LT(instances[i].frame, kFrames);
        }
    }
    TShortRect rect;
    cloud->GetRect(rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.bottom, 200);
}

TEST_F(MagicTest, ARectangleSmallerThanAFrameKeepsItsInstancesAtItsCorner) {
    struct TCase {
        const char* label;
        std::int16_t right;
        std::int16_t bottom;
    };
    // Ranges that would run backwards on one axis or both.
    const TCase cases[] = {{"both", 120, 110}, {"wide enough", 400, 110}, {"tall enough", 120, 400}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CWMagic* cloud = Cloud(100, 100, c.right, c.bottom, 5, 3000);
        ASSERT_NE(cloud, nullptr);
        for (std::uint16_t i = 0; i < 5; ++i)
            cloud->PlaceInstance(i, 1);
        for (const auto& instance : cloud->GetInstances()) {
            if (c.right - 100 < 34)
                EXPECT_EQ(instance.x, 101);
            else
                EXPECT_LE(instance.x, c.right - 33);
            if (c.bottom - 100 < 34)
                EXPECT_EQ(instance.y, 101);
            else
                EXPECT_LE(instance.y, c.bottom - 33);
        }
        DestroyObject(cloud);
    }
}

TEST_F(MagicTest, InstancesRunAgainElsewhereWhileAWholeRunFitsAndTheCloudThenEnds) {
    CWMagic* cloud = Cloud(0, 0, 600, 600, 8, 2000);
    ASSERT_NE(cloud, nullptr);
    const TObjectHandle handle = cloud->GetHandle();
    ASSERT_NE(handle, 0);
    const std::uint32_t start = cloud->GetStartTime();
    EXPECT_EQ(start, m_time + 100);

    // Within one run every waiting instance has come to its end and shows.
    RunFor(500);
    for (const auto& instance : cloud->GetInstances())
        EXPECT_EQ(instance.shown, 1);
    const auto before = cloud->GetInstances();
    RunFor(400);
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        moved += before[i].x != cloud->GetInstances()[i].x || before[i].y != cloud->GetInstances()[i].y;
    EXPECT_GT(moved, 0);

    // From 400 ms before the end no run starts again: at the end every
    // instance is hidden, and the next step ends the cloud.
    RunUntil(start + 2000);
    m_time = start + 2000;
    ASSERT_EQ(GetObjectByHandle(handle), cloud);
    for (const auto& instance : cloud->GetInstances())
        EXPECT_EQ(instance.shown, 0);
    RunFor(100);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(MagicTest, ACloudShorterThanOneRunHidesEachInstanceAsItsRunEnds) {
    CWMagic* cloud = Cloud(0, 0, 600, 600, 6, 250);
    ASSERT_NE(cloud, nullptr);
    const TObjectHandle handle = cloud->GetHandle();
    const auto placed = cloud->GetInstances();
    RunFor(300);
    ASSERT_EQ(GetObjectByHandle(handle), cloud);
    for (std::size_t i = 1; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        // A waiting instance never shows and never moves.
        EXPECT_EQ(cloud->GetInstances()[i].shown, 0);
        EXPECT_EQ(cloud->GetInstances()[i].x, placed[i].x);
    }
    RunFor(200);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(MagicTest, AnUnterminatedNameIsCutInsideTheRecord) {
    char name[64];
    std::memset(name, 'a', sizeof name - 1);
    name[sizeof name - 1] = '\0';
    CWMagic* cloud = Cloud(0, 0, 600, 600, 0, 1000, name);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(std::strlen(cloud->GetRecord().name), sizeof cloud->GetRecord().name - 1);
    EXPECT_TRUE(cloud->GetInstances().empty());
}

// A cloud saved with the game goes on after the load with its instances
// where they were, and ends when the uninterrupted cloud would.
TEST_F(MagicTest, ACloudSavedWithTheGameGoesOnAndEndsOnTime) {
    CWMagic* cloud = Cloud(0, 0, 600, 600, 8, 2000);
    ASSERT_NE(cloud, nullptr);
    const TObjectHandle handle = cloud->GetHandle();
    const std::uint32_t start = cloud->GetStartTime();
    RunFor(700);
    const auto instances = cloud->GetInstances();
    ASSERT_NO_FATAL_FAILURE(SaveAndReloadWorld());

    auto* loaded = dynamic_cast<CWMagic*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetStartTime(), start);
    const std::uint32_t duration = loaded->GetRecord().duration; // a packed field
    EXPECT_EQ(duration, 2000u);
    EXPECT_STREQ(loaded->GetRecord().name, "t_magic_star");
    ASSERT_EQ(loaded->GetInstances().size(), instances.size());
    for (std::size_t i = 0; i < instances.size(); ++i) {
        EXPECT_EQ(loaded->GetInstances()[i].x, instances[i].x);
        EXPECT_EQ(loaded->GetInstances()[i].frame, instances[i].frame);
    }
    RunUntil(start + 2000);
    m_time = start + 2000;
    ASSERT_EQ(GetObjectByHandle(handle), loaded);
    RunFor(100);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(MagicTest, ASpoiltCloudRecordIsRefused) {
    CWMagic* cloud = Cloud(0, 0, 600, 600, 3, 2000);
    ASSERT_NE(cloud, nullptr);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(cloud), kSaveTypeGameObject));
            return true;
        },
        good));
    DeleteAllObjects();
    std::size_t offset = 0;
    std::size_t size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size));
    // The name's first letter: after the start time, the instance count and
    // three instances, the name's 13 bytes end the part before them.
    const std::size_t name = offset + size - 3 * 8 - 2 - 4 - 13;
    ASSERT_EQ(good[name], 't');
    struct TCase {
        const char* what;
        bool cut;
    };
    for (const TCase& c : {TCase{"a name of no animation", false}, TCase{"cut short", true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.cut)
            SetTestSaveChunkSize(bytes, kSaveTypeGameObject, 0, static_cast<std::uint32_t>(size - 1));
        else
            bytes[name] = '#';
        CTestSaveLoad load(bytes);
        const std::uint32_t id = ReadSaveU32(load.Modules());
        EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    }
}

} // namespace
