/*
 * Answers the object core's questions from the terminal, the configuration and the loaded terrain
 * set. One static object holds the services together with a flag telling whether they were
 * installed here. Installing yields to services already in place; removing leaves foreign services
 * alone but frees the light table in either case.
 */
#include "game/session/GamePlatformServices.h"

#include "compat/Display.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/PixelTables.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"

#include <typeinfo>

namespace {

struct TPlatformSeam {
    CGamePlatformServices services;
    bool installed = false;
};

TPlatformSeam& Seam() {
    static TPlatformSeam seam;
    return seam;
}

// The pixel kind of the terminal's current display mode, 0 when unknown.
int DisplayPixelKind() {
    CTerminal* terminal = GetProgramState().terminal;
    int kind = 0;
    if (!terminal || !terminal->GetModeInfo(terminal->GetCurrentMode(), nullptr, nullptr, &kind))
        return 0;
    return kind;
}

} // namespace

void CGamePlatformServices::BuildLightTables(float red, float green, float blue, float fourth,
                                             float strength) {
    const int kind = DisplayPixelKind();
    // Kind 0 means no terminal or no mode information, so the table is still built, as 5-6-5.
    BuildLightTable(kind ? kind : PIXEL_KIND_565, red, green, blue, fourth, strength);
}

std::uint16_t CGamePlatformServices::GetTreeThreshold() {
    return GetTerrainTreeThreshold();
}

std::int32_t CGamePlatformServices::GetDisplayDeviceCount() {
    return ::GetDisplayDeviceCount();
}

bool CGamePlatformServices::CheckDisplayConfig() {
    const std::int16_t device = GetGameConfig().directXDevice;
    if (device < 0 || GetProgramState().memoryTerminal)
        return true;
    // Devices count from 0: with 2 found, 0 and 1 pass and 2 fails.
    return device < ::GetDisplayDeviceCount();
}

void InstallGamePlatformServices() {
    TPlatformSeam& s = Seam();
    // The typeid is that of the actual object, so any derived services, these included, count as
    // installed and stay.
    if (typeid(GetPlatformServices()) != typeid(CPlatformServices))
        return;
    SetPlatformServices(&s.services);
    s.installed = true;
}

void RemoveGamePlatformServices() {
    TPlatformSeam& s = Seam();
    if (s.installed && &GetPlatformServices() == &s.services)
        SetPlatformServices(nullptr);
    s.installed = false;
    FreeLightTable();
}
