// The draw-definition table: every picture of the game, from DATA\images.ini
// and from the image files of the loaded terrain set. Definitions are heap
// records owned by the table; the table keeps them in load order.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"
#include "engine/graphics/DrawDef.h"

#include <cstdint>

class CHashIni;
class CImage;

constexpr int kMaxDrawDefs = 8192;

// Ground kinds of a definition, from its name.
enum : BYTE {
    GROUND_NONE = 0,
    GROUND_PATCH = 1,  // "gp_"
    GROUND_OBJECT = 2, // "go_"
    GROUND_RUIN = 4,   // "gr_", not a shadow
};

// The table (kMaxDrawDefs slots) and the number of definitions in it.
extern QUOR_API tagDrawDef** g_pDrawDef;
extern QUOR_API WORD g_wDrawDefCount;

// Appends the definitions of DATA\images.ini and numbers all definitions 1,
// 2, ... in table order. Clears every object-moves record first. 0, or 1 when
// the file gives no ini object (a missing file is reported as missing first).
QUOR_API int LoadDrawDefs();
// Frees every definition of a ground kind and closes the gaps; then, with a
// set name, reads IMAGES\terrain\common.images.ini and the set's
// IMAGES\terrain\<name>.images.ini (either may be missing). Returns 0.
QUOR_API int LoadTerrainDrawDefs(const char* terrainSet);
// Reads every section of `ini` as one definition, then links shadows.
void ParseDrawDefFile(CHashIni* ini);

// A zeroed definition named by a running counter ("%08d"), with the image
// path, the "default" object moves and frame count -1; null when the table is full.
// A caller that renames it does so before the next lookup by name, which
// indexes the new definitions.
QUOR_API tagDrawDef* AddDrawDef(const char* imagePath);
// Case-insensitive, first match in table order; null for a null or empty name.
// Looked up through an index of the names.
QUOR_API tagDrawDef* FindDrawDef(const char* name);
QUOR_API tagDrawDef* FindDrawDefByImage(const char* imagePath);

// Attaches the geometry of an image: its frame count, frame grid and frame
// size. Fills the tile size and selection box where the data left them 0 and
// loads the footprint once. Returns the definition, or null when the
// definition is null or already in use (then only the grid is made at least 1 x 1).
// The caller sets the image's frame to the start column and row.
tagDrawDef* AttachDrawDefGeometry(tagDrawDef* def, std::int32_t frameCount, int columns, int rows,
                                  int frameWidth, int frameHeight);
// Reads the footprint file of a definition (the image path with a .dat
// extension) once; a missing file leaves mask and grid empty.
void LoadDrawDefFootprint(tagDrawDef* def);

// Attaches the geometry of a loaded image and sets the image to the start
// frame. Null for a null definition or image, or a definition already in use.
QUOR_API tagDrawDef* UseDrawDef(tagDrawDef* def, CImage* image);
QUOR_API tagDrawDef* UseDrawDef(const char* name, CImage* image);
// Loads the definition's image through the image cache and lets it go at
// once, so that the geometry is filled and the pixels stay cached.
QUOR_API tagDrawDef* UseDrawDef(tagDrawDef* def);
QUOR_API tagDrawDef* UseDrawDef(const char* name);
// Gives the image code this table: finding, adding and using definitions.
// The other entries of its game-data services stay as they are.
void ConnectDrawDefServices();

// Frees one definition (and says so in the debug text when images still use it).
QUOR_API void FreeDrawDef(tagDrawDef* def);
// Frees every definition; count 0, and the name counter starts again.
QUOR_API void FreeDrawDefs();

// The sum a definition adds to the object-definition checksum. It is taken
// from the data alone: the frame grid as the data gave it, whatever the
// images attached since.
std::uint32_t GetDrawDefChecksum(const tagDrawDef* def);

// Number of 8-byte records of a definition's point list (the list keeps its
// 16-bit count in front of the records).
int GetDrawDefPointCount(const tagDrawDef* def);
const BYTE* GetDrawDefPoint(const tagDrawDef* def, int index);
