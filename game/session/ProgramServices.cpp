/*
 * Holds the pointer to the installed program services, which starts at a static default object and
 * is never null, and the defaults that forward to the session, rules and configuration.
 */
#include "game/session/ProgramServices.h"

#include "game/session/CrashHandler.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/ScenarioRules.h"

namespace {

CProgramServices g_defaultProgram;
CProgramServices* g_program = &g_defaultProgram;

} // namespace

void CProgramServices::InitGameUi() {
    InitRules();
}

void CProgramServices::DoneGameUi() {
    FreeRules();
    SaveConfig();
}

// The :: picks the session's free function; without it the method would call itself.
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
    // Only the pointer is kept, so the object must outlive its installation.
    g_program = services ? services : &g_defaultProgram;
}

CProgramServices& GetProgramServices() {
    return *g_program;
}
