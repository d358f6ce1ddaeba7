/*
 * Keeps one shared service table, overwritten in place, so references already handed out show
 * later installs.
 */
#include "engine/graphics/GameDataServices.h"

namespace {
TGameDataServices g_services = {};
}

const TGameDataServices& GetGameDataServices() {
    return g_services;
}

void SetGameDataServices(const TGameDataServices* services) {
    g_services = services ? *services : TGameDataServices{};
}
