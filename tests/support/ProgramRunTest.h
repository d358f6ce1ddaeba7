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
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/TitleScreen.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/NullSoundDevices.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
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
    static void Reset() { ResetProgramRunState(); }
    // `programFolder` is where the program finds its quor.ini and data (the
    // starter content unless a test made a folder of its own).
    int Run(const std::string& commandLine, const std::function<bool()>& watch, int maxPasses = 3000,
            const std::string& programFolder = QUOR_STARTER_CONTENT_DIR) {
        return RunGameMainHeadless(Folder(programFolder), commandLine, watch, maxPasses);
    }
    // Runs the program from its start with the title picture closed at
    // once: `step` is asked every frame once the frames it last asked to
    // let pass (through `wait`) have passed, and ends the run when it
    // answers true.
    int RunPastTitle(const std::function<bool(int& wait)>& step, int maxPasses = 3000) {
        int wait = 0;
        return Run(
            "",
            [&] {
                if (wait > 0) {
                    --wait;
                    return false;
                }
                if (CTitleScreen* title = GetTitleScreen()) {
                    delete title;
                    return false;
                }
                return step(wait);
            },
            maxPasses);
    }

private:
    // The program ends by writing its quor.ini: on the starter content it
    // runs in a folder of the test's own (every entry of the content linked
    // in, quor.ini copied), kept for the test's length, so that a program of
    // one test never rewrites the file while another test's program reads it.
    std::string Folder(const std::string& programFolder) {
        if (programFolder != QUOR_STARTER_CONTENT_DIR)
            return programFolder;
        if (m_ownFolder.empty()) {
            m_tmp = std::make_unique<CTempFolder>();
            m_ownFolder = LinkedProgramFolder(*m_tmp, {"quor.ini"});
            std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini",
                                       m_ownFolder + "quor.ini");
            if (m_editIni) {
                std::string text;
                {
                    std::ifstream in(m_ownFolder + "quor.ini", std::ios::binary);
                    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                m_editIni(text);
                std::ofstream(m_ownFolder + "quor.ini", std::ios::binary | std::ios::trunc) << text;
            }
        }
        return m_ownFolder;
    }

protected:
    // Changes the text of the program's own quor.ini before its first run
    // (the starter content's file is left alone).
    std::function<void(std::string& ini)> m_editIni;

private:
    std::unique_ptr<CTempFolder> m_tmp;
    std::string m_ownFolder;
};

// A program run with the null sound devices (UseNullSoundDevices): what it
// plays is mixed and can be read, nothing is heard.
class CProgramNullSoundTest : public CProgramRunTest {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        UseNullSoundDevices();
    }
    void TearDown() override {
        UseMachineSoundDevices();
        CProgramRunTest::TearDown();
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
