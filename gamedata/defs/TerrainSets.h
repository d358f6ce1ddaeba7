// Terrain sets: the list of sets found under IMAGES\terrain\ and the one set a
// map is drawn with. A set has up to eight terrain kinds (water kinds first),
// transition pictures between every two kinds, tree kinds, minimap colours,
// ambient sounds and the tables of the random map generator.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"
#include "engine/graphics/GameDataServices.h"
#include "gamedata/Colors.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxTerrainKinds = 8;
constexpr int kTerrainTableSize = 10; // kinds 0-7 and the special entries 8, 9
constexpr int kMaxTreeKinds = 31;     // tree kinds fit five bits of a tile code
constexpr int kRandomTreeRows = 7;
constexpr int kTerrainSoundNameSize = 66;

// ---- The list of sets ----
QUOR_API void QuorLoadTerrainSets();
QUOR_API void QuorFreeTerrainSets();
QUOR_API int QuorGetTerrainSetCnt();
// 1 with the set's directory and name, 0 for an unknown set.
QUOR_API int QuorGetTerrainSetInfo(int set, const char*& directory, const char*& name);
// The kind's name when it is a start terrain of the set, else null.
QUOR_API const char* QuorGetStartTerrain(int set, int kind);
QUOR_API int QuozIsStartTerrain(int set, int kind);
// The start mark of the first kind of that name (ignoring case); 0 when none.
QUOR_API int QuozIsStartTerrain(int set, const char* name);

// ---- The loaded set ----
// One transition entry (i, j), i <= j. `tile` is what the terrain drawing
// sees: the picture (loaded only for kinds of the load mask), its path, and
// the mark that keeps water pictures from being pre-lit.
struct TTerrainTransition {
    BYTE present;    // the picture file exists
    BYTE water;      // i or j is a water kind
    BYTE transition; // i differs from j, neither is 8 or 9
    BYTE special;    // j is 8 or 9
    char path[96];
    TTerrainTile tile;
    std::int32_t cols;
    std::int32_t rows;
    std::int32_t variantTiles; // variant width in tiles, at least 1
    std::int32_t frames;       // picture height / width, once the picture is known
    std::int32_t variants;     // picture width / variant width, for transitions
};

struct TTreeKind {
    char name[32];
    BYTE first; // the first variant of its tree
    BYTE variant;
    WORD id; // 1-based over all variants
    WORD variantCount;
    std::int32_t allowed[kMaxTerrainKinds];
};

struct TRandomTerrainSet {
    char first;
    char second;
    std::int32_t values[4];
};

// Loads a set: 0, or 1 when its IMAGES\terrain\<name>.terrain.ini does not
// open (after a message). `mask` bit n asks for the pictures of kind n, bit
// 0x8000 for the tree pictures.
QUOR_API int QuorLoadTerrain(const char* setName, DWORD mask);
// The same loader with another way of showing the message of a missing ini
// file: `showMessage` gets the finished text (null: the library's message box).
using TTerrainMessageHandler = void (*)(const char* text);
int LoadTerrainSet(const char* setName, DWORD mask, TTerrainMessageHandler showMessage);
QUOR_API void QuorFreeTerrain();

QUOR_API int QuorGetTerrainCnt();
QUOR_API int QuorGetWaterTerrainCnt();
QUOR_API int QuorGetLandTerrainCnt();
QUOR_API const char* QuorGetTerrainName(int kind);
QUOR_API int QuorIsTerrainPresent(int i, int j);
QUOR_API int QuorGetTerrainFrames(int i, int j);
QUOR_API int QuorGetTerrainFrames(int i);
QUOR_API int QuorGetTerrainRows(int i, int j);
QUOR_API int QuorGetTerrainRows(int i);
QUOR_API int QuorGetTerrainCols(int i, int j);
QUOR_API int QuorGetTerrainCols(int i);
QUOR_API int QuorGetTerrainVariants(int i, int j);
QUOR_API int QuorGetTerrainVariantWidth(int i, int j);
// Entry 99 + index of the colour table, as RGB and as device colour: the
// minimap colours of the terrain kinds at 0-7, then the tree (16), cliff (17),
// selection (18) and unit selection (19) colours of the loaded set; 0 for an
// index outside the table.
QUOR_API tagRGB QuorGetTrnRGB(int index);
QUOR_API DWORD QuorGetTrnColor(int index);
// Transition picture (i, j) and plain picture (i, i); null when not loaded.
QUOR_API CBitmap* QuorGetTerrainBitmap(int i, int j);
QUOR_API CBitmap* QuorGetTerrainBitmap(int i);
// The tree and tree-shadow pictures (loaded with mask bit 0x8000), or null.
QUOR_API CImage* QuorGetTreesImage();
QUOR_API CImage* QuorGetTreesShadowsImage();
QUOR_API int QuorGetTreeCount();
// 1 with the tree record's fields, 0 for an unknown record.
QUOR_API int QuorGetTreeInfo(int tree, const char*& name, int& first, int& variant, int& id, int& count);
// The allowed-terrain mark of tree record `tree` for a terrain kind.
QUOR_API int QuorCanPlaceTree(int tree, int kind);

// What else the loaded set holds, for the random map generator, the minimap
// and the sound of the game.
struct TLoadedTerrain {
    char name[64];
    char directory[96];
    int water;
    int land;
    BYTE clouds;
    BYTE rain;
    BYTE snow;
    char names[kMaxTerrainKinds][32];
    TTerrainTransition table[kTerrainTableSize][kTerrainTableSize];
    int treeRecords;
    TTreeKind trees[kMaxTreeKinds];
    int firstTreeVariants; // variant counts of the first two tree names
    int secondTreeVariants;
    char treesImage[96];
    char shadowsImage[96];
    CImage* treesPicture;
    CImage* shadowsPicture;
    CBitmap* light;          // the set's light.bmp, null when it has none
    CBitmap* fog;            // IMAGES\scenery\fog_trans.bmp
    CBitmap* explore;        // IMAGES\scenery\explore.bmp
    std::int32_t treePos[2]; // pixels
    std::int32_t shadowPos[2];
    std::vector<TRandomTerrainSet> random;
    std::int32_t randomTrees[kRandomTreeRows][8];
    DWORD miniRGB[kMaxTerrainKinds];
    DWORD treeRGB;
    DWORD cliffRGB;
    DWORD selectionRGB;
    DWORD unitSelectionRGB;
    // Ambient sounds: [day 0 / night 1][plains 0 / forest 1 / marine 2].
    std::vector<std::string> sounds[2][3];
    // The vertex flag grid of the current map: (n + 1) x (n + 1) words for
    // map size n, empty until a map size is set.
    std::vector<DWORD> vertexFlags;
    int vertexMapSize;
};
// The loaded set, or null.
const TLoadedTerrain* GetLoadedTerrain();
// Gives the terrain drawing the loaded set: its pictures, name, water count,
// lighting setting and vertex flag grid. The other entries of the image code's
// game-data services stay as they are.
void ConnectTerrainServices();
// The lighting setting the host chose (0 off, 1 on, 2 map only; 1 until set),
// which the terrain light follows while a set is loaded.
void SetTerrainLighting(int setting);
int GetTerrainLighting();
// Makes the map size the current one: the loaded set gets a zeroed vertex flag
// grid for it (none for a size of 0). Nothing without a loaded set.
void SetTerrainMapSize(int mapSize);
