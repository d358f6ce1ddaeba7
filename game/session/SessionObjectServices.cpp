// The session services that create and name objects for the object core: the
// Create Object command of a confirmed placement, the table of named objects
// and the display keys of the configuration.
#include "game/session/GameSession.h"

#include "game/objects/object/Kingdoms.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameConfig.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <cstring>

namespace {

std::vector<TNamedObjectEntry> g_namedObjects;
TDisplaySettings g_display;

} // namespace

void CGameSessionServices::IssueCreateObject(std::uint16_t classId, std::int16_t x, std::int16_t y) {
    const std::uint8_t kingdom = GetGameSettings().localKingdom;
    const TKingdom* record = GetKingdom(kingdom);
    tagObjCreateData data{};
    // Number 0: the executor gives the object the next synchronised handle.
    CreateObjData(data, x, y, classId, record ? record->race : 0, kingdom, 0);
    ::IssueCreateObject(classId, &data, sizeof data);
}

void CGameSessionServices::ReleaseNamedObject(const char* name) {
    if (!name)
        return;
    for (TNamedObjectEntry& entry : g_namedObjects)
        if (entry.name == name)
            entry.used = false;
    // A hero's name can be handed out again.
    FreeHeroName(name);
}

const TDisplaySettings* CGameSessionServices::GetDisplaySettings() {
    const TGameConfig& config = GetGameConfig();
    g_display.directXDevice = config.directXDevice;
    // The configuration keeps the count of devices less one.
    g_display.devicesNumber = config.directDrawDevices + 1;
    g_display.bufferInVideoMemory = config.bufferInVideoMemory;
    return &g_display;
}

std::vector<TNamedObjectEntry>& GetNamedObjectTable() {
    return g_namedObjects;
}

void UseNamedObject(const char* name) {
    if (!name)
        return;
    for (TNamedObjectEntry& entry : g_namedObjects)
        if (entry.name == name) {
            entry.used = true;
            return;
        }
    g_namedObjects.push_back(TNamedObjectEntry{name, true});
}
