#include "game/session/ProgramServices.h"

#include "game/session/GameConfig.h"

namespace {

CProgramServices g_defaultProgram;
CProgramServices* g_program = &g_defaultProgram;

} // namespace

void CProgramServices::DoneGameUi() {
    SaveConfig();
}

void SetProgramServices(CProgramServices* services) {
    g_program = services ? services : &g_defaultProgram;
}

CProgramServices& GetProgramServices() {
    return *g_program;
}
