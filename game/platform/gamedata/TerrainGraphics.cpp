#include "game/platform/gamedata/TerrainGraphics.h"

#include "compat/MessageBox.h"
#include "game/platform/gamedata/MapPreview.h"
#include "game/platform/gamedata/SessionServices.h"
#include "gamedata/defs/TerrainSets.h"

namespace {

void ShowInGameMessageBox(const char* text) {
    GetGameDataSessionServices().SystemMessageBox(text, nullptr, MB_OK);
}

} // namespace

int LoadTerrainGraphics(const char* name, DWORD flags) {
    const int result = LoadTerrainSet(name, flags, ShowInGameMessageBox);
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    if (!terrain) {
        ClearMinimapColors();
        return result;
    }
    TMinimapColors colors{};
    for (int k = 0; k < 8; ++k)
        colors.terrain[k] = terrain->miniRGB[k];
    colors.tree = terrain->treeRGB;
    colors.cliff = terrain->cliffRGB;
    colors.treeThreshold = WORD(terrain->firstTreeVariants);
    SetMinimapColors(colors);
    return result;
}
