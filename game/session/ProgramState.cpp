/*
 * Holds the program's one state object, built on first use.
 */
#include "game/session/ProgramState.h"

TProgramState& GetProgramState() {
    static TProgramState state;
    return state;
}

void InitProgramState() {
    GetProgramState() = TProgramState{};
}
