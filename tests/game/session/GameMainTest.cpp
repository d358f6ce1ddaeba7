#include "game/app/GameMain.h"

#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/ai/GameAiServices.h"
#include "game/session/AiLink.h"
#include "game/session/CommandLine.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramServices.h"
#include "game/session/StartScreenServices.h"
#include "game/session/StartScreens.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the program's calls to the subsystems above it, one word a line.
class CRecordingProgram : public CProgramServices {
public:
    bool InitGameModules() override { return Note("modules"); }
    void DoneGameModules() override { Note("done modules"); }
    void ShowLoadingScreen(const char* key) override { Note(std::string("loading ") + key); }
    void HideLoadingScreen() override { Note("loaded"); }
    bool CheckHardwareConfig() override {
        Note("check");
        return configMatches;
    }
    void InitGameUi() override { Note("game ui"); }
    void DoneGameUi() override { Note("done game ui"); }
    void LoadCursors(int hardware) override { Note("cursors " + std::to_string(hardware)); }
    void FreeCursors() override { Note("free cursors"); }
    void CreateGameScreen(CDesktop* desktop) override {
        // A missing desktop gives a different log line, so the exact log comparison fails instead
        // of the null passing unnoticed.
        Note(desktop ? "game screen" : "game screen without desktop");
    }
    void DestroyGame() override { Note("destroy game"); }
    void FreeSessionData() override { Note("free data"); }
    void WriteSystemLog() override { Note("system log"); }
    void RunSetupProgram() override { Note("setup"); }
    // Returns true so that InitGameModules can record its call and report success in one
    // expression.
    bool Note(const std::string& what) {
        log += what + "\n";
        return true;
    }
    std::string log;
    // Must be set before Run, because CheckHardwareConfig hands it to the start-up in the middle
    // of the run.
    bool configMatches = true;
};

// The start screen ends the frame loop at once: the first `restarts` times
// with a restart, then for good.
class CExitingScreens : public CStartScreenServices {
public:
    explicit CExitingScreens(CRecordingProgram& program) : m_program(program) {}
    void OpenMainMenu(CDesktop*) override {
        m_program.Note("main menu");
        // Sampled while the program is running; by the time Run returns the services have been
        // removed again.
        aiInstalledAtMenu = AreAiServicesInstalled();
        // The old value is tested before the decrement: with restarts at 1 the first menu requests
        // 1 and the second requests 0.
        RequestExit(restarts-- > 0 ? 1 : 0);
    }
    bool OpenCustomMapSetup(CDesktop*, const char* file) override {
        m_program.Note(std::string("map ") + file);
        // Requests a restart whatever `restarts` holds, so the loop comes round once more and the
        // main menu decides the end.
        RequestExit(1);
        return true;
    }
    int restarts = 0;
    bool aiInstalledAtMenu = false;

private:
    CRecordingProgram& m_program;
};

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        SetProgramServices(&program);
        SetStartScreenServices(&screens);
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override {
        // The installed services are members of the fixture, which dies after the test, so the
        // global pointers to them must be cleared here.
        SetProgramServices(nullptr);
        SetStartScreenServices(nullptr);
        SetProgramDirectoryOverride(nullptr);
        RemoveComputerPlayers();
        Reset();
    }
    static void Reset() {
        InitProgramState();
        InitGameConfig();
        InitStartSettings();
        InitFrameLoopState();
        ResetGraphicsSettings();
    }
    // Sets the folder, command line and headless flag before GameMain reads them. A CFatalError
    // passes through to the caller instead of becoming an exit code.
    int Run(const char* programDir, const char* commandLine) {
        SetProgramDirectoryOverride(programDir);
        GetProgramState().entry.commandLine = commandLine;
        GetProgramState().entry.headless = true;
        return GameMain();
    }
    // Declared before screens, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    CRecordingProgram program;
    CExitingScreens screens{program};
};

TEST_F(GameMainTest, StartsUpRunsAndShutsDownInReverse) {
    ASSERT_EQ(Run(QUOR_STARTER_CONTENT_DIR, "-multiinst"), 0);
    EXPECT_EQ(program.log, "modules\nloading game_init\ncheck\ngame ui\ncursors 0\nloaded\ngame screen\n"
                           "main menu\ndestroy game\nfree data\nsystem log\n"
                           "free cursors\ndone game ui\ndone modules\n");
    // The terminal, desktop and queue pointers must be null again, since later tests start the
    // program in the same process.
    const TProgramState& p = GetProgramState();
    EXPECT_EQ(p.terminal, nullptr);
    EXPECT_EQ(p.desktop, nullptr);
    EXPECT_EQ(p.queue, nullptr);
    EXPECT_EQ(p.useNativeMessageBox, 1);
    EXPECT_EQ(p.pixelFormat, 6);
    // The starter content asks for the 1024-wide layout.
    EXPECT_EQ(GetGameConfig().screenWidth, 1024);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// The start-up puts the computer players' own services in place of the
// defaults of the object core's AI seam, and the end takes them out again.
TEST_F(GameMainTest, TheStartUpInstallsTheComputerPlayers) {
    // Begins with the services absent, so finding them at the menu proves that this run installed
    // them.
    RemoveComputerPlayers();
    ASSERT_FALSE(AreAiServicesInstalled());
    ASSERT_EQ(Run(QUOR_STARTER_CONTENT_DIR, "-multiinst"), 0);
    EXPECT_TRUE(screens.aiInstalledAtMenu);
    EXPECT_FALSE(AreAiServicesInstalled());
}

TEST_F(GameMainTest, RestartRunsTheLoopAgainAtTheMainMenu) {
    // The one restart comes from OpenCustomMapSetup, which requests 1; the menu that follows
    // requests 0 and ends the run.
    screens.restarts = 0;
    ASSERT_EQ(Run(QUOR_STARTER_CONTENT_DIR, "-map x.wmp -multiinst"), 0);
    // The map of the command line once; after the restart the main menu.
    EXPECT_NE(program.log.find("map x.wmp\ndestroy game\nfree data\nmain menu\ndestroy game\nfree data\n"),
              std::string::npos)
        << program.log;
}

TEST_F(GameMainTest, AConfigurationThatDoesNotMatchRunsTheSetupAtTheEnd) {
    program.configMatches = false;
    ASSERT_EQ(Run(QUOR_STARTER_CONTENT_DIR, "-multiinst"), kExitFailed);
    // Only what had been started is undone: the modules are closed, but no game UI or cursors
    // appear, and the setup runs after that.
    EXPECT_EQ(program.log, "modules\nloading game_init\ncheck\ndone modules\nsetup\n");
    EXPECT_NE(GetHeadlessMessageBoxLog().find("do not match this machine"), std::string::npos);
}

TEST_F(GameMainTest, FirstRunShowsTheMessageAndRunsTheSetup) {
    CTempFolder tmp;
    // DONESETUP=0 selects the first-run path, which ends before the modules are opened, so the log
    // holds the setup alone.
    tmp.Write("quor.ini", "[ROOTS]\n[SETUP]\nDONESETUP=0\n");
    tmp.Write("LOCAL/strings.ini", "[err]\nfirst = Setting up first\n");
    tmp.Write("LOCAL/strings2.ini", "[x]\n");
    ASSERT_EQ(Run(tmp.Dir().c_str(), ""), kExitFailed);
    EXPECT_EQ(program.log, "setup\n");
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Setting up first"), std::string::npos);
}

TEST_F(GameMainTest, AFatalErrorStillShutsDown) {
    CTempFolder tmp;
    // DONESETUP=1 gets past the first-run path, so the start goes on until it needs the string
    // tables.
    tmp.Write("quor.ini", "[ROOTS]\n[SETUP]\nDONESETUP=1\n");
    EXPECT_THROW(Run(tmp.Dir().c_str(), ""), CFatalError); // no string tables
    // Everything was let go of: the next start begins from scratch.
    ASSERT_EQ(Run(QUOR_STARTER_CONTENT_DIR, "-multiinst"), 0);
}

TEST_F(GameMainTest, MissingConfigurationEndsWithoutAWindow) {
    CTempFolder tmp;
    ASSERT_EQ(Run(tmp.Dir().c_str(), ""), kExitFailed);
    // An empty log shows that without quor.ini neither the modules nor the setup program are
    // reached.
    EXPECT_EQ(program.log, "");
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Error loading config file: quor.ini"), std::string::npos);
}

TEST_F(GameMainTest, CloseRequestWithoutASessionQuitsTheTerminal) {
    // Without a session the close request consumes the message and clears the restart.
    GetFrameLoopState().restart = 1;
    tagWndMsg msg{};
    msg.dwMessage = 0x600;
    LRESULT result = 0;
    EXPECT_EQ(OnCloseRequest(&msg, &result), 0);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
    // 0x601 is not taken as a close request, so the handler returns 1 where 0x600 gave 0.
    msg.dwMessage = 0x601;
    EXPECT_EQ(OnCloseRequest(&msg, &result), 1);
}

// A plain TEST has no fixture, so it resets the program state itself, before reading the stamp and
// again at the end.
TEST(ProgramChecks, ProcessorRecordAndBuildStamp) {
    TCpuInfo cpu;
    IdentifyCpu(cpu);
#if defined(__x86_64__)
    EXPECT_GE(cpu.maxFunction, 1u);
    EXPECT_EQ(std::string(cpu.vendor).size(), 12u);
#endif
    // The terminator follows the 12 vendor characters and is expected on every processor, so it is
    // checked outside the x86-64 block.
    EXPECT_EQ(cpu.vendor[12], 0);
    InitProgramState();
    ReadBuildStamp();
    EXPECT_GT(GetBuildStamp(), 0u);
    InitProgramState();
}

} // namespace
