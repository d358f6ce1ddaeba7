// Runs the game program as main does, headless on the starter content, with
// the process-wide state it leaves put back around each test. `watch` is
// asked after every frame pass of the program and ends the run (RequestExit)
// once it answers true, or after a bound of passes.
#pragma once

#include "compat/MessageBox.h"
#include "compat/Timer.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/StartScreens.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class CProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override {
        SetInterfaceServices(nullptr);
        SetProgramDirectoryOverride(nullptr);
        Reset();
    }
    static void Reset() {
        InitProgramState();
        InitGameConfig();
        InitStartSettings();
        InitFrameLoopState();
        ResetGraphicsSettings();
        InitGameSessionState();
        InitPlayerSetupTable();
        InitDemoState();
    }
    // `programFolder` is where the program finds its quor.ini and data (the
    // starter content unless a test made a folder of its own).
    int Run(const std::string& commandLine, const std::function<bool()>& watch, int maxPasses = 3000,
            const std::string& programFolder = QUOR_STARTER_CONTENT_DIR) {
        SetProgramDirectoryOverride(programFolder.c_str());
        TProgramEntry& entry = GetProgramState().entry;
        // The switch counts only as the last word of the line.
        entry.commandLine = commandLine + " -multiinst";
        entry.headless = true;
        int passes = 0;
        entry.afterFramePass = [&] {
            if (!GetFrameLoopState().running)
                return;
            if (watch() || ++passes >= maxPasses)
                RequestExit(0);
        };
        return GameMain();
    }
};

// A program run on the test clock: the clocks stand still but for what the
// test adds (AdvanceTestClock), so that game time goes as fast as the frames
// can be drawn, and alike on every machine.
class CProgramClockTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        SetTestClock(true);
    }
    void TearDown() override {
        SetTestClock(false);
        CProgramRunTest::TearDown();
    }
};
