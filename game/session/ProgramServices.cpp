#include "game/session/ProgramServices.h"

#include "game/session/CrashHandler.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"

namespace {

CProgramServices g_defaultProgram;
CProgramServices* g_program = &g_defaultProgram;

} // namespace

void CProgramServices::DoneGameUi() {
    SaveConfig();
}

void CProgramServices::DestroyGame() {
    ::DestroyGame();
}

void CProgramServices::FreeSessionData() {
    ::FreeSessionData();
}

void CProgramServices::StepSession(DWORD clock) {
    StepGameSession(clock);
}

void CProgramServices::WriteSystemLog() {
    ::WriteSystemLog();
}

void SetProgramServices(CProgramServices* services) {
    g_program = services ? services : &g_defaultProgram;
}

CProgramServices& GetProgramServices() {
    return *g_program;
}
