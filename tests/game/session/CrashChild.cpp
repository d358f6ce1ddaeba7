// The process that the crash handler's tests break on purpose:
//
//   crash_child <logs folder> <fault> [separate] [answer]
//   crash_child <logs folder> frame <program folder> <where> [answer]
//
// It installs the crash handler with its logs below the given folder (in a
// subfolder per run with "separate"), gives it a small frame to save, then
// causes the fault. Message boxes are answered with "ok" or "cancel" and
// their text is written to <logs folder>/box.txt. "frame" runs the game's
// main routine headless on the program folder and throws a game error from
// the in-game start-up ("init") or from the frame loop ("loop"). Exit codes: 255 after a
// crash report, 0 when execution went on, 1 when a game error thrown in the
// program ended it, 3 when a thrown game error was handled, 2 for bad
// arguments.
#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "game/session/CrashHandler.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/ProgramServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_folder;
int g_answer = IDOK;
std::uint16_t g_frame[48 * 32];

int AnswerBox(HWND, const char* text, const char* caption, UINT) {
    if (std::FILE* f = std::fopen((g_folder + "box.txt").c_str(), "wb")) {
        std::fprintf(f, "%s|%s", caption, text);
        std::fclose(f);
    }
    return g_answer;
}

bool Frame(TCrashFrame& frame) {
    frame.bits = g_frame;
    frame.width = 48;
    frame.height = 32;
    frame.stride = 48 * 2;
    frame.bitsPerPixel = 16;
    frame.is565 = true;
    return true;
}

volatile bool g_deeper = true;

__attribute__((noinline)) int Recurse(int depth) {
    volatile char pad[4096];
    pad[0] = char(depth);
    if (!g_deeper)
        return pad[0];
    return Recurse(depth + 1) + pad[0];
}

// Throws a game error in the in-game start-up or in the first frame; the
// logs go to the test's folder once the settings are read.
class CThrowingProgram : public CProgramServices {
public:
    explicit CThrowingProgram(bool inLoop) : m_inLoop(inLoop) {}
    bool InitGameModules() override {
        std::snprintf(GetGameConfig().logsDir, sizeof GetGameConfig().logsDir, "%s", g_folder.c_str());
        GetGameConfig().separateLogFolder = 0;
        UpdateCrashSettings();
        return true;
    }
    void InitGameUi() override {
        if (!m_inLoop)
            throw CFatalError(kErrorCreatingGame);
    }
    void ViewFrame() override {
        if (m_inLoop)
            throw CFatalError(kErrorFileNotFound, "MAPS\\lost.wmp");
    }

private:
    bool m_inLoop;
};

int RunFrame(const char* programFolder, bool inLoop) {
    CThrowingProgram program(inLoop);
    SetProgramServices(&program);
    SetProgramDirectoryOverride(programFolder);
    InitCrashHandler();
    GetProgramState().entry.commandLine = "-multiinst";
    GetProgramState().entry.headless = true;
    GameMain();
    return 5; // not reached: the guarded regions end the program
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    g_folder = argv[1];
    if (g_folder.empty() || g_folder.back() != '/')
        g_folder += '/';
    const std::string fault = argv[2];
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "cancel") == 0)
            g_answer = IDCANCEL;
    }

    SetMessageBoxBackend(AnswerBox);
    if (fault == "frame" && argc >= 5)
        return RunFrame(argv[3], std::strcmp(argv[4], "loop") == 0);

    InitGameConfig();
    TGameConfig& config = GetGameConfig();
    std::snprintf(config.logsDir, sizeof config.logsDir, "%s", g_folder.c_str());
    config.separateLogFolder = argc > 3 && std::strcmp(argv[3], "separate") == 0;
    config.runStartTime = 0xABC;
    for (std::size_t i = 0; i < sizeof g_frame / sizeof g_frame[0]; ++i)
        g_frame[i] = std::uint16_t(i * 37);
    InitCrashHandler();
    SetCrashContext("Main process");
    SetCrashFrameSource(Frame);

#if defined(__x86_64__)
    if (fault == "write-null")
        asm volatile("movl $1, 0" ::: "memory");
    if (fault == "read")
        asm volatile("movl 0x18, %%eax" ::: "eax", "memory");
    if (fault == "divide")
        asm volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
    if (fault == "illegal")
        asm volatile("ud2");
#endif
    if (fault == "abort")
        std::abort();
    if (fault == "stack")
        return Recurse(0);
    if (fault == "missing") {
        RaiseMissingFileError("DATA\\gone.ini");
        return 0;
    }
    if (fault == "unknown") {
        // One of the game's bits, but not one of its three codes.
        RaiseGameError(0x666004, "not a game error");
        return 0;
    }
    if (fault == "thrown") {
        try {
            throw CFatalError(kErrorBadAiScript, "rule 4: no such order");
        } catch (const CFatalError& error) {
            return HandleThrownGameError(error, "Initializing Quor") == kCrashHandled ? 3 : 4;
        }
    }
    if (fault == "systemlog") {
        WriteSystemLog();
        return 0;
    }
    return 2;
}
