#include "game/session/CrashHandler.h"

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the crash helper on a fault and returns its exit code; what it wrote
// to standard error goes to `err`.
int RunChild(const CTempFolder& folder, const std::string& arguments, std::string* err = nullptr) {
    const std::string errFile = folder.Dir() + "stderr.txt";
    const std::string command = std::string("'") + QUOR_CRASH_CHILD + "' '" + folder.Dir() + "' " +
                                arguments + " >/dev/null 2>'" + errFile + "'";
    // The shell's own exit code is the child's, or 128 + the signal that
    // ended it.
    const int status = std::system(command.c_str());
    if (err)
        *err = ReadWhole(errFile);
    return status >= 0 && (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1000;
}

struct TFaultCase {
    const char* fault;
    const char* error;
    const char* remark;
    const char* module; // that holds the faulting instruction
};

class CrashReport : public ::testing::TestWithParam<TFaultCase> {};

// Each fault of the processor ends the program with -1 and leaves the report
// and the picture of the screen in LOGS.
TEST_P(CrashReport, FaultWritesTheReportAndThePicture) {
    const TFaultCase& c = GetParam();
    CTempFolder folder;
    std::string err;
    ASSERT_EQ(RunChild(folder, c.fault, &err), 255);
    // The terminal says that the program crashed and where the report lies.
    EXPECT_NE(err.find("quor: the program crashed; its report is in " +
                       (folder.Path() / "LOGS" / "error.log").string() + "\n"),
              std::string::npos)
        << err;
    const std::string log = ReadWhole(folder.Path() / "LOGS" / "error.log");
    EXPECT_NE(log.find("-- System Information"), std::string::npos) << log;
    EXPECT_NE(log.find("-- Exception Information"), std::string::npos);
    EXPECT_NE(log.find(std::string("Error:\t\t") + c.error + "\r\nRemarks:\t" + c.remark + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Context:\tMain process\r\n"), std::string::npos);
    EXPECT_NE(log.find(std::string("Module:\t\t") + c.module + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Registers:\r\nRAX="), std::string::npos);
    EXPECT_NE(log.find("Stack:\r\n"), std::string::npos);
    EXPECT_NE(log.find("crash_child, loaded at 0x"), std::string::npos);
    EXPECT_EQ(log.find("Error dumping stack"), std::string::npos);

    const std::string bmp = ReadWhole(folder.Path() / "LOGS" / "error.bmp");
    ASSERT_EQ(bmp.size(), std::size_t(14 + 40 + 12 + 48 * 2 * 32));
    const auto* b = reinterpret_cast<const BYTE*>(bmp.data());
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(LoadLE32(b + 18), 48u);
    EXPECT_EQ(LoadLE32(b + 22), 32u);
    EXPECT_EQ(LoadLE16(b + 28), 16u);
    EXPECT_EQ(LoadLE32(b + 54), 0xF800u);
    // The bottom row comes first: the frame's last row starts with pixel 31 × 48.
    EXPECT_EQ(LoadLE16(b + 66), std::uint16_t(31 * 48 * 37));
    // No message box for a crash.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "box.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReport,
    ::testing::Values(TFaultCase{"write-null", "Access violation", "Write to location 00000000",
                                 "crash_child"},
                      TFaultCase{"read", "Access violation", "Read from location 00000018", "crash_child"},
                      TFaultCase{"divide", "Integer divide by zero", "none", "crash_child"},
                      TFaultCase{"illegal", "Illegal instruction", "none", "crash_child"},
                      TFaultCase{"abort", "Unknown exception", "none", "libc.so.6"}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) {
        std::string name;
        for (const char* p = info.param.fault; *p; ++p)
            if (*p != '-')
                name += *p;
        return name;
    });

TEST(CrashHandler, StackOverflowIsReportedFromTheCrashStack) {
    CTempFolder folder;
    ASSERT_EQ(RunChild(folder, "stack"), 255);
    const std::string log = ReadWhole(folder.Path() / "LOGS" / "error.log");
    EXPECT_NE(log.find("Error:\t\tStack overflow\r\n"), std::string::npos) << log.substr(0, 2000);
}

// With DIFLOGFOLDER the reports of a run go to a folder named by the log
// folder number in hex.
TEST(CrashHandler, SeparateLogFolderTakesTheFolderNumber) {
    CTempFolder folder;
    ASSERT_EQ(RunChild(folder, "write-null separate"), 255);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "LOGS" / "ABC" / "error.log"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "LOGS" / "ABC" / "error.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "LOGS" / "error.log"));
}

// "File not found" is shown and, after OK, the game goes on behind the point
// that raised it; Cancel writes the full report.
TEST(CrashHandler, MissingFileGoesOnAfterOkAndCrashesAfterCancel) {
    {
        CTempFolder folder;
        ASSERT_EQ(RunChild(folder, "missing"), 0);
        EXPECT_EQ(ReadWhole(folder.Path() / "box.txt"),
                  "QUOR Error|File not found\r\nFile name - DATA\\gone.ini\r\n");
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "LOGS" / "error.log"));
    }
    {
        CTempFolder folder;
        ASSERT_EQ(RunChild(folder, "missing plain cancel"), 255);
        const std::string log = ReadWhole(folder.Path() / "LOGS" / "error.log");
        EXPECT_NE(log.find("Error:\t\tFile not found\r\nRemarks:\tFile name - DATA\\gone.ini\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Module:\t\tUnknown\r\n"), std::string::npos);
    }
}

// Only the three game codes are game errors: another code that shares their
// bits is a crash, without a message box.
TEST(CrashHandler, OtherCodesWithTheGameBitsAreCrashes) {
    CTempFolder folder;
    ASSERT_EQ(RunChild(folder, "unknown"), 255);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "box.txt"));
    const std::string log = ReadWhole(folder.Path() / "LOGS" / "error.log");
    EXPECT_NE(log.find("Error:\t\tUnknown exception\r\nRemarks:\tnone\r\n"), std::string::npos) << log;
}

TEST(CrashHandler, ThrownGameErrorIsShownAndHandled) {
    CTempFolder folder;
    ASSERT_EQ(RunChild(folder, "thrown"), 3);
    EXPECT_EQ(ReadWhole(folder.Path() / "box.txt"), "QUOR Error|Bad AI Script\r\nrule 4: no such order\r\n");
}

// The guarded regions of the program: a game error thrown in the in-game
// start-up or in the frame loop is shown and ends the program with the
// failure status 1 (an end through an error is no normal end); Cancel gives
// the report with the region's name.
TEST(CrashHandler, GuardedRegionsOfTheProgram) {
    {
        CTempFolder folder;
        ASSERT_EQ(RunChild(folder, std::string("frame '") + QUOR_STARTER_CONTENT_DIR + "' init"),
                  kExitFailed);
        EXPECT_EQ(ReadWhole(folder.Path() / "box.txt"), "QUOR Error|Error creating game\r\nnone\r\n");
    }
    {
        CTempFolder folder;
        ASSERT_EQ(RunChild(folder, std::string("frame '") + QUOR_STARTER_CONTENT_DIR + "' loop cancel"), 255);
        const std::string log = ReadWhole(folder.Path() / "LOGS" / "error.log");
        EXPECT_NE(log.find("Remarks:\tFile name - MAPS\\lost.wmp\r\nContext:\tMain process\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Video Renderer:\tMemory\r\n"), std::string::npos);
        // The screen as it was: the memory terminal's frame.
        const std::string bmp = ReadWhole(folder.Path() / "LOGS" / "error.bmp");
        ASSERT_GE(bmp.size(), std::size_t(66));
        const auto* b = reinterpret_cast<const BYTE*>(bmp.data());
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(bmp.size(), 66 + std::size_t(LoadLE32(b + 18)) * 2 * LoadLE32(b + 22));
        EXPECT_GE(LoadLE32(b + 18), 800u);
    }
}

TEST(CrashHandler, SystemLogHoldsTheSystemInformation) {
    CTempFolder folder;
    ASSERT_EQ(RunChild(folder, "systemlog separate"), 0);
    const std::string log = ReadWhole(folder.Path() / "LOGS" / "Quor.log");
    for (const char* line :
         {"Date:\t\t", "Time Stamp:\t", "Quor Version:\t", "Oper. System:\tLinux", "Phys. Memory:\t",
          "Video Renderer:\t", "Audio:\t\toff", "Layout:\t\tHorizontal", "Scroll Speed:\t2"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("-- Exception Information"), std::string::npos);
}

// The report's formatter in the process itself: printf's forms and a buffer
// that never overruns.
TEST(CrashHandler, ReportBufferFormatsAndStopsAtItsEnd) {
    ResetLog();
    ReportPrintf("%s|%5d|%-4d|%04x|%X|%08llx|%c|%%|%.3s|%zu", "a", -12, 7, 0xAB, 0xBEEFu, 0x1234ull, 'z',
                 "abcdef", std::size_t(99));
    EXPECT_STREQ(GetLogText(), "a|  -12|7   |00ab|BEEF|00001234|z|%|abc|99");
    ResetLog();
    const std::string line(1000, 'x');
    for (int i = 0; i < 100; ++i)
        ReportPrintf("%s", line.c_str());
    EXPECT_EQ(GetLogLength(), kCrashLogSize - 1);
    EXPECT_EQ(std::string(GetLogText()).size(), kCrashLogSize - 1);
    ResetLog();
    EXPECT_STREQ(GetLogText(), "");
}

TEST(CrashHandler, ExceptionNamesAndRemarks) {
    TExceptionRecord r;
    r.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    EXPECT_STREQ(GetExceptionName(r), "Access violation");
    r.ExceptionCode = 0x666002;
    EXPECT_STREQ(GetExceptionName(r), "Bad AI Script");
    r.ExceptionCode = 0x666007;
    EXPECT_STREQ(GetExceptionName(r), "Unknown exception");
    r.ExceptionCode = 0x666003;
    ResetLog();
    WriteExceptionRemarks(r);
    EXPECT_STREQ(GetLogText(), "none\r\n");
    // An access violation needs both of its parameters for its remark line.
    r.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    r.NumberParameters = 1;
    ResetLog();
    WriteExceptionRemarks(r);
    EXPECT_STREQ(GetLogText(), "none\r\n");
    r.NumberParameters = 2;
    r.ExceptionInformation[1] = 0x401000;
    ResetLog();
    WriteExceptionRemarks(r);
    EXPECT_STREQ(GetLogText(), "Read from location 00401000\r\n");
    ResetLog();
}

TEST(CrashHandler, LogPathsFollowTheSettings) {
    CTempFolder folder;
    InitGameConfig();
    TGameConfig& config = GetGameConfig();
    std::snprintf(config.logsDir, sizeof config.logsDir, "%s", folder.Dir().c_str());
    config.runStartTime = 0x5F00;
    // An existing folder of another case is used as it is.
    std::filesystem::create_directories(folder.Path() / "Logs");
    UpdateCrashSettings();
    EXPECT_EQ(std::string(GetErrorLogPath()), folder.Dir() + "Logs/5F00/error.log");
    EXPECT_EQ(std::string(GetSystemLogPath()), folder.Dir() + "Logs/Quor.log");
    SetLogFolderNumber(0x1A);
    EXPECT_EQ(std::string(GetErrorBitmapPath()), folder.Dir() + "Logs/1A/error.bmp");
    config.separateLogFolder = 0;
    UpdateCrashSettings();
    EXPECT_EQ(std::string(GetErrorLogPath()), folder.Dir() + "Logs/error.log");
    DoneCrashHandler();
    InitGameConfig();
}

} // namespace
