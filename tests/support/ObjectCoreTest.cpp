/*
 * Brings up the thread manager, random sequence and tick sources for each test and takes them down
 * after it. Objects are deleted first, while the clock and manager still exist.
 */
#include "tests/support/ObjectCoreTest.h"

#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TickSource.h"

void CObjectCoreTest::SetUp() {
    ASSERT_TRUE(RegisterSaveType(kTestTimedObjectSaveType, &GetTestTimedObjectOps()));
    ASSERT_EQ(CreateThreadManager(), 0);
    InitGameRandom();
    ClearTickSources();
}

void CObjectCoreTest::TearDown() {
    DeleteTestObjects();
    DestroyGameClock();
    FreeTickSources();
    DestroyThreadManager();
    DoneGameRandom();
    RegisterSaveType(kTestTimedObjectSaveType, nullptr);
}

CThreadManager& CObjectCoreTest::Manager() {
    CThreadManager* manager = GetThreadManager();
    if (!manager)
        ADD_FAILURE() << "no thread manager";
    return *manager;
}

void CObjectCoreTest::RunUntil(std::uint32_t ms) {
    // Both times are set before the step, so code reading the session's time during the dispatch
    // finds the manager's value.
    session.SetGameTime(ms);
    Manager().SetTime(ms);
    Manager().RunStep();
}

// The random sequence and the registered save type carry over; only SetUp and TearDown touch
// those.
void CObjectCoreTest::ResetCore() {
    DeleteTestObjects();
    DestroyGameClock();
    FreeTickSources();
    DestroyThreadManager();
    ASSERT_EQ(CreateThreadManager(), 0);
}

std::vector<std::uint8_t> CObjectCoreTest::SaveBytes(const std::function<bool(CSaveWriter&)>& modules) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(WriteTestSave(modules, bytes)) << "the save refused";
    return bytes;
}
