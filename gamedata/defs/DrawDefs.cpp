/*
 * Turns the sections of the image ini files into draw definitions, held in a table of pointers
 * that is allocated on first use. A section gives a record its geometry, terrain mask and, for
 * animated pictures, timing; once a file is read, shadows are linked by name. Attaching an image
 * later replaces the grid and frame size, derives sizes the data left at zero and reads the
 * footprint file. The grid from the data is kept in a side map, so the checksum does not change
 * when images are attached.
 */
#include "gamedata/defs/DrawDefs.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/StringUtil.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/IniRead.h"
#include "gamedata/defs/NameIndex.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/TerrainSets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

tagDrawDef** g_pDrawDef = nullptr;
WORD g_wDrawDefCount = 0;

namespace {

// The frame grid as the data gave it, kept apart from the record, whose grid
// the attached image overwrites.
struct TDataGrid {
    BYTE cols;
    BYTE rows;
};

// The running number supplies provisional names, and the grid map is keyed by record address, so
// an entry has to go when its record is freed.
struct TDrawDefState {
    DWORD nameCounter = 0;
    std::map<const tagDrawDef*, TDataGrid> dataGrid;
    CNameIndex byName;
};

TDrawDefState& State() {
    static TDrawDefState state;
    return state;
}

tagDrawDef** Slots() {
    // The full capacity is allocated at once, so adding definitions never moves the table. After
    // FreeDrawDefs the next call allocates it anew.
    if (!g_pDrawDef)
        g_pDrawDef = static_cast<tagDrawDef**>(std::calloc(kMaxDrawDefs, sizeof(tagDrawDef*)));
    return g_pDrawDef;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    return StrCompareNoCaseN(text, prefix, StrLength(prefix)) == 0 && StrLength(text) >= StrLength(prefix);
}

bool EndsWithShadow(const char* name) {
    const std::size_t n = StrLength(name);
    return n >= 2 && name[n - 2] == '_' && (name[n - 1] == 's' || name[n - 1] == 'S');
}

BYTE GroundKindOf(const char* name) {
    if (StartsWithNoCase(name, "gp_"))
        return GROUND_PATCH;
    if (StartsWithNoCase(name, "go_"))
        return GROUND_OBJECT;
    // The shadow of a ruin is not a ruin itself: "gr_wall" gives GROUND_RUIN, "gr_wall_s" gives
    // GROUND_NONE.
    if (StartsWithNoCase(name, "gr_") && !EndsWithShadow(name))
        return GROUND_RUIN;
    return GROUND_NONE;
}

BYTE TerrainMaskOf(const char* text) {
    const int water = QuorGetWaterTerrainCnt();
    const int all = QuorGetTerrainCnt();
    BYTE mask = 0;
    if (StrCompareNoCase(text, "water") == 0) {
        // The water kinds come first and the land kinds follow. With 3 water kinds out of 6,
        // "water" gives 0x07 and "land" 0x38. Kinds from 8 on have no bit in the mask.
        for (int k = 0; k < water && k < 8; ++k)
            mask |= static_cast<BYTE>(1u << k);
    } else if (StrCompareNoCase(text, "land") == 0) {
        for (int k = water; k < all && k < 8; ++k)
            if (k >= 0)
                mask |= static_cast<BYTE>(1u << k);
    } else {
        // Anything else is read as a list of kind numbers: kinds 0 and 2 give 0x05, and numbers
        // outside 0-7 are ignored.
        std::int32_t kinds[9];
        const int n = ParseIntList(text, kinds, 9);
        for (int i = 0; i < n && i < 9; ++i)
            if (kinds[i] >= 0 && kinds[i] < 8)
                mask |= static_cast<BYTE>(1u << kinds[i]);
    }
    return mask;
}

// The animation timing of a picture of `rows` phases.
void FillAnimation(tagDrawDef* def, const CHashIni* ini, const tagSection* section) {
    // When no record is free, the definition keeps the default timing that AddDrawDef gave it.
    tagObjMoves* moves = AddObjMoves();
    if (!moves) {
        DefsDebugText("Object moves table full: %s keeps the default timing\n", def->name);
        return;
    }
    CopyText(moves->name, def->name, sizeof(moves->name) - 1);
    def->pMoves = moves;

    // A picture of 8 columns may give no rows: it then animates in one phase.
    const int rows = def->rows > 0 ? def->rows : 1;
    moves->phases = static_cast<WORD>(rows);
    moves->actionRow = static_cast<WORD>(SectionInt(ini, section, "actionrow", rows - 1));
    std::int32_t moveLen = SectionInt(ini, section, "move_len", 32);
    if (moveLen < 0)
        moveLen = 0;
    moves->moveLen = static_cast<WORD>(moveLen);
    std::int32_t animTime = SectionInt(ini, section, "anim_time", 1000);
    if (animTime < 0)
        animTime = 0;
    // The period is rounded down to a multiple of the rows, so that the phases can share it
    // evenly: 1000 ms over 3 rows becomes 999, or 333 each.
    const std::int64_t period = static_cast<std::int64_t>(rows) * (animTime / rows);

    std::int64_t total = 0;
    const char* delay = SectionValue(ini, section, "delay");
    if (!delay) {
        for (int i = 0; i < rows; ++i)
            moves->delays[i] = static_cast<std::int32_t>(period / rows);
        total = static_cast<std::int64_t>(rows) * (period / rows);
    } else {
        std::int32_t values[kMaxMovePhases + 1];
        const int count = ParseIntList(delay, values, kMaxMovePhases + 1);
        // A list of the wrong length is reported but still used. Missing delays count as 0 and
        // surplus ones are left out of the total; the padding below then makes up what is lacking.
        if (count != rows) {
            char text[128];
            std::snprintf(text, sizeof(text), "Invalid parameters count in 'delay' key in:\n%s", def->name);
            ShowDefsMessage(text);
        }
        for (int i = 0; i < rows; ++i) {
            moves->delays[i] = i < count ? values[i] : 0;
            total += moves->delays[i];
        }
    }
    // Pad up to the period, one millisecond per phase in turn from phase 0.
    if (total < period) {
        // Four delays of 100, 200, 300 and 390 in a period of 1000 lack 10, so they become 103,
        // 203, 302 and 392. A list that exceeds the period is not shortened; its sum becomes the
        // total.
        const std::int64_t missing = period - total;
        for (int i = 0; i < rows; ++i)
            moves->delays[i] += static_cast<std::int32_t>(missing / rows + (i < missing % rows ? 1 : 0));
        total = period;
    }
    moves->total = static_cast<std::int32_t>(total);
    // Splits the total at the action row, which itself belongs to the second part. Four phases of
    // 250 with the default action row 3 add 750 before the action and 250 from it on.
    for (int i = 0; i < rows; ++i) {
        if (i < moves->actionRow)
            moves->preAction += moves->delays[i];
        else
            moves->postAction += moves->delays[i];
    }

    // Walking: a move length of 0 (or one too long to give a whole step)
    // makes a picture that does not move.
    const std::int32_t m = moveLen > 0 ? 32000 / moveLen : 0;
    // With the default move length of 32, m is 1000; the step is cut to a multiple of 32, giving
    // 992, which is 31 tiles. A length above 1000 leaves m below 32 and so a step of 0.
    moves->step = static_cast<WORD>(m & ~31);
    moves->stepTiles = static_cast<WORD>(m / 32);
    // Worked out in 64 bits, as length times total can exceed 32. Length 32, total 1000 and 4 rows
    // give 8 moves per animation, and then a step time of 992 / (31 * 8) = 4.
    const std::int64_t perAnim =
        static_cast<std::int64_t>(moveLen) * total / (static_cast<std::int64_t>(rows) * 1000);
    moves->movesPerAnim = static_cast<WORD>(perAnim);
    const std::int64_t divisor = static_cast<std::int64_t>(m / 32) * moves->movesPerAnim;
    // The divisor is 0 for a picture that does not move, and also when the moves per animation
    // round down to 0; the step time is then 1.
    moves->stepTime = static_cast<WORD>(divisor != 0 ? moves->step / divisor : 1);
}

void ParseSection(const CHashIni* ini, const tagSection* section) {
    char image[64];
    CopyText(image, SectionValue(ini, section, "image"), sizeof(image) - 1);
    std::string path = "IMAGES\\";
    path += image;
    tagDrawDef* def = AddDrawDef(path.c_str());
    if (!def) {
        DefsDebugText("Draw definition table full: %s left out\n", ini->GetSectionName(section));
        return;
    }
    // The section name replaces the provisional number that AddDrawDef wrote.
    CopyText(def->name, ini->GetSectionName(section), sizeof(def->name) - 1);
    SectionText(ini, section, "displayname", def->displayName, sizeof(def->displayName) - 1);
    const char* detailed = SectionValue(ini, section, "detailedname");
    // An absent or empty text leaves the pointer null. Otherwise the record owns a copy, which
    // FreeDrawDef releases.
    if (detailed && *detailed) {
        const std::size_t n = StrLength(detailed);
        def->detailedName = static_cast<char*>(std::malloc(n + 1));
        if (def->detailedName)
            std::memcpy(def->detailedName, detailed, n + 1);
    }
    def->cols = static_cast<BYTE>(SectionInt(ini, section, "cols", 0));
    def->rows = static_cast<BYTE>(SectionInt(ini, section, "rows", 0));
    std::int32_t box[4];
    ParseIntList(SectionValue(ini, section, "object"), box, 4);
    def->objX = static_cast<std::int16_t>(box[0]);
    def->objY = static_cast<std::int16_t>(box[1]);
    // The data gives pixels and the record keeps whole tiles of 32, rounded down: 100 becomes 3.
    // Anything below 32 becomes 0, which makes AttachDrawDefGeometry derive the size from the
    // image.
    def->objWidth = static_cast<std::int16_t>(box[2] / 32);
    def->objHeight = static_cast<std::int16_t>(box[3] / 32);
    std::int32_t sel[4];
    ParseIntList(SectionValue(ini, section, "selection"), sel, 4);
    // Each zero falls back on the object box by itself. The size is turned back from tiles to
    // pixels, so an object width of 100 gives a selection width of 96.
    def->selX = static_cast<std::int16_t>(sel[0] ? sel[0] : def->objX);
    def->selY = static_cast<std::int16_t>(sel[1] ? sel[1] : def->objY);
    def->selWidth = static_cast<std::int16_t>(sel[2] ? sel[2] : def->objWidth * 32);
    def->selHeight = static_cast<std::int16_t>(sel[3] ? sel[3] : def->objHeight * 32);
    std::int32_t hot[2];
    ParseIntList(SectionValue(ini, section, "hotspot"), hot, 2);
    def->hotX = static_cast<std::int16_t>(hot[0]);
    def->hotY = static_cast<std::int16_t>(hot[1]);
    def->startCol = static_cast<BYTE>(SectionInt(ini, section, "startcol", 0));
    def->startRow = static_cast<BYTE>(SectionInt(ini, section, "startrow", 0));
    def->fps = static_cast<BYTE>(SectionInt(ini, section, "fps", 0));
    def->ruinPoints = static_cast<BYTE>(SectionInt(ini, section, "ruinpoints", 0));
    def->depth = static_cast<std::int16_t>(SectionInt(ini, section, "z", -1));
    def->groundKind = GroundKindOf(def->name);

    char terrains[200];
    if (SectionText(ini, section, "terrains", terrains, sizeof(terrains) - 1))
        def->terrainMask = TerrainMaskOf(terrains);

    // Eight columns are enough even with a single row; other pictures need more than one column
    // and more than one row. A picture of 1 column and 6 rows keeps the default timing.
    if (def->cols == 8 || (def->cols > 1 && def->rows > 1))
        FillAnimation(def, ini, section);

    // Has to be noted before an image is attached, since that overwrites both counts in the
    // record.
    State().dataGrid[def] = TDataGrid{def->cols, def->rows};
}

// Reads a whole small file through the file system; false when it does not open.
bool ReadWholeFile(const char* path, std::vector<BYTE>& out) {
    TError error = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_READ_SHAREALL, &error);
    if (!file)
        return false;
    const DWORD size = file->GetSize();
    // Larger files are refused before any memory is taken for them. A short read also fails, while
    // an empty file succeeds with no data.
    bool ok = size <= 16u * 1024 * 1024;
    if (ok) {
        out.resize(size);
        DWORD done = 0;
        ok = size == 0 || (file->Read(out.data(), size, &done) == nullptr && done == size);
    }
    delete file;
    return ok;
}

// Replaces a .bmp or .rle ending, in either case, by .dat; any other path just gets .dat appended.
std::string FootprintPath(const char* imagePath) {
    std::string path = imagePath;
    const std::size_t n = path.size();
    if (n >= 4 && (StrCompareNoCase(path.c_str() + n - 4, ".bmp") == 0 ||
                   StrCompareNoCase(path.c_str() + n - 4, ".rle") == 0))
        path.resize(n - 4);
    path += ".dat";
    return path;
}

int TileCount(int size, int offset) {
    // Brings the offset into 0-31 for negative values too: -5 becomes 27. A size of 96 then gives
    // 3 tiles at offset 0 but 2 at offset 10, where (96 - 10 + 1) / 32 is rounded down. The result
    // is at least 1.
    const int within = ((offset % 32) + 32) % 32;
    const int n = (size - within + 1) / 32;
    return n < 1 ? 1 : n;
}

} // namespace

// Appends a zeroed record, which the table owns from then on. Its name is a running number of
// eight digits until the caller sets another. Null when the table is full or memory runs out.
tagDrawDef* AddDrawDef(const char* imagePath) {
    tagDrawDef** slots = Slots();
    if (!slots || g_wDrawDefCount >= kMaxDrawDefs)
        return nullptr;
    auto* def = static_cast<tagDrawDef*>(std::calloc(1, sizeof(tagDrawDef)));
    if (!def)
        return nullptr;
    std::snprintf(def->name, sizeof(def->name), "%08u", static_cast<unsigned>(State().nameCounter++));
    CopyText(def->image, imagePath, sizeof(def->image) - 1);
    def->pMoves = FindObjMove("default");
    def->frameCount = -1;
    slots[g_wDrawDefCount++] = def;
    return def;
}

void ParseDrawDefFile(CHashIni* ini) {
    if (!ini)
        return;
    for (tagSection* s = ini->GetFirstSection(); s; s = ini->GetNextSection(s))
        ParseSection(ini, s);
    // Linked only after the whole file is read, because a shadow's section may follow its owner's:
    // "tree" looks for "tree_s". The loop covers the entire table, so definitions from earlier
    // files are linked again too.
    for (int i = 0; i < g_wDrawDefCount; ++i) {
        tagDrawDef* def = g_pDrawDef[i];
        std::string shadow = def->name;
        shadow += "_s";
        def->pShadow = FindDrawDef(shadow.c_str());
    }
}

int LoadDrawDefs() {
    tagDrawDef** slots = Slots();
    if (!slots)
        return 1;
    for (int i = g_wDrawDefCount; i < kMaxDrawDefs; ++i)
        slots[i] = nullptr;
    // Must precede the parsing, which adds the new timing records.
    FreeObjMoves();
    ConnectDrawDefServices();
    CHashIni* ini = OpenIniFile("DATA\\images.ini", nullptr);
    if (!ini)
        return 1;
    ParseDrawDefFile(ini);
    delete ini;
    // Serials count from 1 in table order. Definitions added later by LoadTerrainDrawDefs are not
    // numbered here, so theirs stays 0.
    for (int i = 0; i < g_wDrawDefCount; ++i)
        slots[i]->serial = static_cast<DWORD>(i + 1);
    return 0;
}

int LoadTerrainDrawDefs(const char* terrainSet) {
    tagDrawDef** slots = Slots();
    if (!slots)
        return 0;
    int kept = 0;
    // Drops the ground definitions of the previous terrain set and moves the others down in their
    // old order, so they keep their serials.
    for (int i = 0; i < g_wDrawDefCount; ++i) {
        if (slots[i]->groundKind != GROUND_NONE)
            FreeDrawDef(slots[i]);
        else
            slots[kept++] = slots[i];
    }
    for (int i = kept; i < g_wDrawDefCount; ++i)
        slots[i] = nullptr;
    g_wDrawDefCount = static_cast<WORD>(kept);
    // The remaining definitions have changed position, so the index must be reset before parsing
    // looks up shadows by name.
    State().byName.Reset();
    if (!terrainSet)
        return 0;
    const std::string files[2] = {"IMAGES\\terrain\\common.images.ini",
                                  std::string("IMAGES\\terrain\\") + terrainSet + ".images.ini"};
    for (const std::string& path : files) {
        TError error = nullptr;
        CHashIni* ini = OpenIniFile(path.c_str(), &error);
        // A file that does not open is skipped and is no error; the other one is still read.
        if (!ini)
            continue;
        ParseDrawDefFile(ini);
        delete ini;
    }
    return 0;
}

tagDrawDef* FindDrawDef(const char* name) {
    if (!name || !*name || !g_pDrawDef)
        return nullptr;
    const int i = State().byName.Find(name, g_wDrawDefCount, [](int e) { return g_pDrawDef[e]->name; });
    return i < 0 ? nullptr : g_pDrawDef[i];
}

tagDrawDef* FindDrawDefByImage(const char* imagePath) {
    if (!imagePath || !*imagePath || !g_pDrawDef)
        return nullptr;
    // Several sections may use the same picture; the first in table order is returned.
    for (int i = 0; i < g_wDrawDefCount; ++i)
        if (StrCompareNoCase(g_pDrawDef[i]->image, imagePath) == 0)
            return g_pDrawDef[i];
    return nullptr;
}

tagDrawDef* AttachDrawDefGeometry(tagDrawDef* def, std::int32_t frameCount, int columns, int rows,
                                  int frameWidth, int frameHeight) {
    if (!def)
        return nullptr;
    // A definition in use keeps its geometry. Only a grid count of 0 is raised to 1, and null
    // tells the caller that nothing was attached.
    if (def->useCount != 0) {
        if (def->cols < 1)
            def->cols = 1;
        if (def->rows < 1)
            def->rows = 1;
        return nullptr;
    }
    def->frameCount = frameCount;
    def->cols = static_cast<BYTE>(columns > 0 ? columns : 1);
    def->rows = static_cast<BYTE>(rows > 0 ? rows : 1);
    def->width = static_cast<std::int16_t>(frameWidth);
    def->height = static_cast<std::int16_t>(frameHeight);

    if (def->objWidth == 0) {
        // Counts the tiles from the object's left edge to the right edge of the picture, and half
        // a tile counts as a whole one: a span of 112 gives 4, 111 gives 3. There is at least one
        // tile.
        const int span = def->width - def->objX;
        int tiles = span > 0 ? span / 32 + (span % 32 >= 16 ? 1 : 0) : 0;
        def->objWidth = static_cast<std::int16_t>(tiles < 1 ? 1 : tiles);
    } else if (def->width == 0) {
        // The image gives no width but the data gives an object width, so the frame is made as
        // wide as the object, in a single column.
        def->cols = 1;
        def->width = static_cast<std::int16_t>(def->objWidth * 32);
    }
    if (def->objHeight == 0) {
        const int span = def->height - def->objY;
        int tiles = span > 0 ? span / 32 + (span % 32 >= 16 ? 1 : 0) : 0;
        def->objHeight = static_cast<std::int16_t>(tiles < 1 ? 1 : tiles);
    } else if (def->height == 0) {
        def->rows = 1;
        def->height = static_cast<std::int16_t>(def->objHeight * 32);
    }
    // Still zero only if neither the selection nor the object size was given in the data; the
    // object size derived above now supplies it.
    if (def->selWidth == 0)
        def->selWidth = static_cast<std::int16_t>(def->objWidth * 32);
    if (def->selHeight == 0)
        def->selHeight = static_cast<std::int16_t>(def->objHeight * 32);
    // Comes last, because the footprint is laid out by the final object and frame sizes.
    LoadDrawDefFootprint(def);
    return def;
}

void LoadDrawDefFootprint(tagDrawDef* def) {
    if (!def || def->footprintLoaded)
        return;
    // Set before reading, so a missing or bad file is tried only once for each definition.
    def->footprintLoaded = 1;
    std::vector<BYTE> data;
    const std::string path = FootprintPath(def->image);
    if (!ReadWholeFile(path.c_str(), data))
        return;

    const int maskW = def->objWidth > 0 ? def->objWidth : 1;
    const int maskH = def->objHeight > 0 ? def->objHeight : 1;
    const std::size_t maskSize = static_cast<std::size_t>(maskW) * static_cast<std::size_t>(maskH);
    // The file holds 8 bytes, then the mask of one byte per object tile if any of those 8 is
    // non-zero, then a 16-bit point count and 8 bytes per point. An object of 3 by 2 tiles with 5
    // points needs 8 + 6 + 2 + 40 = 56 bytes.
    std::size_t pos = 8;
    if (data.size() < pos) {
        DefsDebugText("Bad footprint file: %s\n", path.c_str());
        return;
    }
    const bool hasMask = LoadLE32(data.data()) != 0 || LoadLE32(data.data() + 4) != 0;
    const BYTE* mask = nullptr;
    if (hasMask) {
        if (data.size() - pos < maskSize) {
            DefsDebugText("Bad footprint file: %s\n", path.c_str());
            return;
        }
        mask = data.data() + pos;
        pos += maskSize;
    }
    if (data.size() - pos < 2) {
        DefsDebugText("Bad footprint file: %s\n", path.c_str());
        return;
    }
    const std::size_t points = LoadLE16(data.data() + pos);
    // Last of the size checks. Nothing is stored in the definition before they have all passed, so
    // a bad file leaves its footprint pointers untouched.
    if (data.size() - pos - 2 < points * 8) {
        DefsDebugText("Bad footprint file: %s\n", path.c_str());
        return;
    }

    if (mask && def->objWidth > 0 && def->objHeight > 0) {
        // The buffer always has 256 bytes, whatever the object size; a smaller mask is followed by
        // zeros and a larger one is cut off.
        def->pFootprintMask = static_cast<BYTE*>(std::calloc(256, 1));
        if (def->pFootprintMask)
            std::memcpy(def->pFootprintMask, mask, maskSize < 256 ? maskSize : 256);
    }
    if (mask && def->width != 0 && def->height != 0) {
        // The grid covers the whole picture, the mask only the object, so their row lengths can
        // differ and each is indexed by its own. Tiles beyond the mask stay 0.
        const int gridW = TileCount(def->width, def->objX);
        const int gridH = TileCount(def->height, def->objY);
        def->pFootprintGrid = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(gridW) * gridH, 1));
        if (def->pFootprintGrid)
            for (int y = 0; y < gridH && y < maskH; ++y)
                for (int x = 0; x < gridW && x < maskW; ++x)
                    def->pFootprintGrid[y * gridW + x] = mask[y * maskW + x];
    }
    if (points > 0) {
        // The count is copied along with the points, which is why GetDrawDefPoint skips two bytes.
        def->pPoints = static_cast<BYTE*>(std::malloc(2 + points * 8));
        if (def->pPoints)
            std::memcpy(def->pPoints, data.data() + pos, 2 + points * 8);
    }
}

int GetDrawDefPointCount(const tagDrawDef* def) {
    if (!def || !def->pPoints)
        return 0;
    return LoadLE16(def->pPoints);
}

const BYTE* GetDrawDefPoint(const tagDrawDef* def, int index) {
    // A null definition or one without points has a count of 0, so this test covers both.
    if (index < 0 || index >= GetDrawDefPointCount(def))
        return nullptr;
    return def->pPoints + 2 + index * 8;
}

// Frees the record and the four buffers it owns. The timing and the shadow belong to other records
// and are left alone, and the table slot is for the caller to clear or overwrite.
void FreeDrawDef(tagDrawDef* def) {
    if (!def)
        return;
    if (def->useCount != 0)
        DefsDebugText("\nUNDELETED IMAGE: %s\n", def->image);
    // A new record may get the same address and would otherwise be found with this one's grid.
    State().dataGrid.erase(def);
    // The cached pixels go with the definition: its address may be handed to
    // another definition of another picture.
    ForgetCachedImages(def);
    std::free(def->detailedName);
    std::free(def->pFootprintMask);
    std::free(def->pFootprintGrid);
    std::free(def->pPoints);
    std::free(def);
}

void FreeDrawDefs() {
    if (g_pDrawDef) {
        for (int i = 0; i < g_wDrawDefCount; ++i)
            FreeDrawDef(g_pDrawDef[i]);
        std::free(g_pDrawDef);
        g_pDrawDef = nullptr;
    }
    g_wDrawDefCount = 0;
    State().dataGrid.clear();
    // Provisional names start from 00000000 again after a reload.
    State().nameCounter = 0;
    State().byName.Reset();
}

std::uint32_t GetDrawDefChecksum(const tagDrawDef* def) {
    if (!def)
        return 0;
    BYTE cols = def->cols;
    BYTE rows = def->rows;
    const auto& grids = State().dataGrid;
    // Takes the grid from the data, not from the attached image. A definition that did not come
    // from a section has no entry and uses the counts in its record.
    if (auto it = grids.find(def); it != grids.end()) {
        cols = it->second.cols;
        rows = it->second.rows;
    }
    std::uint32_t sum = 0;
    sum += cols;
    sum += rows;
    sum += def->startCol;
    sum += def->startRow;
    sum += def->fps;
    sum += def->terrainMask;
    sum += def->groundKind;
    sum += def->ruinPoints;
    // Negative values are sign-extended and the sum wraps at 32 bits, so a depth of -1 lowers it
    // by 1.
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(def->objX));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(def->objY));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(def->depth));
    sum += def->serial;
    if (const tagObjMoves* m = def->pMoves) {
        sum += m->moveLen;
        sum += m->step;
        sum += m->movesPerAnim;
        sum += m->stepTime;
        sum += m->actionRow;
        sum += 2u * m->stepTiles;
        sum += static_cast<std::uint32_t>(m->total);
        sum += static_cast<std::uint32_t>(m->preAction);
        sum += static_cast<std::uint32_t>(m->postAction);
    }
    return sum;
}
