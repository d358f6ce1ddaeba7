/*
 * Keeps one generator for the module, built on first use; a reset overwrites it, so held
 * references stay valid.
 */
#include "gamedata/randommap/RandomMapState.h"

namespace {

struct TRandomMapModule {
    CParityRnd rnd;
};

TRandomMapModule& Module() {
    static TRandomMapModule module;
    return module;
}

} // namespace

CParityRnd& RandomMapLibraryRnd() {
    return Module().rnd;
}

void InitRandomMapModule() {
    Module().rnd = CParityRnd();
}

void DoneRandomMapModule() {
    Module().rnd = CParityRnd();
}
