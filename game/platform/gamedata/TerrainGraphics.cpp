#include "game/platform/gamedata/TerrainGraphics.h"

#include "compat/MessageBox.h"
#include "engine/graphics/TerrainDraw.h"
#include "game/platform/gamedata/MapPreview.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/TerrainSets.h"

#include <algorithm>

namespace {

// The largest value of the 5-bit tile field.
constexpr int kTileValueMax = 31;

bool g_keepFailure = false;
std::string g_failure;

void ShowInGameMessageBox(const char* text) {
    if (g_keepFailure) {
        g_failure = text ? text : "";
        return;
    }
    GetGameDataSessionServices().SystemMessageBox(text, nullptr, MB_OK);
}

} // namespace

void KeepTerrainFailure(bool keep) {
    g_keepFailure = keep;
}

std::string TakeTerrainFailure() {
    std::string failure;
    failure.swap(g_failure);
    return failure;
}

int LoadTerrainGraphics(const char* name, DWORD flags) {
    const int result = LoadTerrainSet(name, flags, ShowInGameMessageBox);
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    if (!terrain) {
        ClearMinimapColors();
        return result;
    }
    // The set's light map lights its plain grounds, which the transitions
    // and cliffs take their texture from, and gives the shade buffer; with
    // the lighting setting 0 it is let go. A set without one stays unlit.
    if (TError error = LoadTerrainLight(false))
        DebugLogPrintf("The terrain set %s is not lit: %s\n", name, error);
    TMinimapColors colors{};
    for (int k = 0; k < 8; ++k)
        colors.terrain[k] = terrain->miniRGB[k];
    colors.tree = terrain->treeRGB;
    colors.cliff = terrain->cliffRGB;
    colors.treeThreshold = GetTerrainTreeThreshold();
    SetMinimapColors(colors);
    return result;
}

WORD GetTerrainTreeThreshold() {
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    if (!terrain || terrain->firstTreeVariants <= 0)
        return 0;
    // A count past the field leaves no value above it: no cell holds a tree.
    return WORD(std::min(terrain->firstTreeVariants, kTileValueMax));
}
