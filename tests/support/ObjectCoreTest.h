// The fixture that object-core tests start from: fakes of the session, the
// interface, the display, the network and the computer players installed;
// the thread manager made, the game random seeded and the tick sources empty;
// the test objects' save type registered. After the test everything is taken down again, so that
// every test starts from a clean core.
//
//   class MyTest : public CObjectCoreTest {};
//   TEST_F(MyTest, ...) {
//       CTestTimedObject* a = NewTestObject(1);
//       Manager().PostMessage(a, 100, 1, 0, 0);
//       RunUntil(100);
//       EXPECT_EQ(TestDeliveries().size(), 1u);
//   }
#pragma once

#include "game/objects/core/ThreadManager.h"
#include "game/platform/support/DebugLog.h"
#include "tests/support/FakeAi.h"
#include "tests/support/FakeNetSession.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeSession.h"
#include "tests/support/FakeView.h"
#include "tests/support/TestSave.h"
#include "tests/support/TestTimedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

class CObjectCoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game's manager (the test fails when there is none).
    CThreadManager& Manager();
    // Sets the session's game time and the manager's time to `ms` and runs
    // one dispatch.
    void RunUntil(std::uint32_t ms);
    // Takes down what a game holds (objects, clock, tick sources, manager)
    // and makes an empty manager again: the state a saved game is loaded into.
    void ResetCore();

    // Writes a save through `modules` and gives its bytes (the test fails
    // when the save refuses).
    std::vector<std::uint8_t> SaveBytes(const std::function<bool(CSaveWriter&)>& modules);

    CDebugLogCapture debugLog; // pool statistics stay out of the test output
    CFakeSession session;
    CFakeView view;
    CFakePlatform platform;
    CFakeNetSession net;
    CFakeAi ai;
};
