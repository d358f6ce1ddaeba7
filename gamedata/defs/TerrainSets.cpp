/*
 * Keeps a list of the available terrain sets and at most one fully loaded set, both in the static
 * object behind State(). QuorLoadTerrainSets scans the terrain directory for short descriptions,
 * while LoadTerrainSet reads one set's ini file, pictures, trees, colours and sounds into a
 * TLoadedTerrain. The getters read that object and answer null or 0 while none is loaded.
 * ConnectTerrainServices hands some of these lookups to the shared game data services. Pictures of
 * terrain pairs are kept once per pair, so lookups order the two indices first.
 */
#include "gamedata/defs/TerrainSets.h"

#include "compat/DataPath.h"
#include "engine/core/Pools.h"
#include "engine/core/PrintableName.h"
#include "engine/core/StringUtil.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IniRead.h"
#include "gamedata/Colors.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One entry of the set list. start[k] is 1 when kind k appears in the set's "start" list, and
// names[k] is that kind's display name.
struct TTerrainSetInfo {
    char directory[64];
    char name[64];
    char names[kMaxTerrainKinds][64];
    std::int32_t start[kMaxTerrainKinds];
};

// The lighting setting sits beside the loaded set, not inside it, so it survives freeing and
// loading sets.
struct TTerrainState {
    std::vector<TTerrainSetInfo> sets;
    std::unique_ptr<TLoadedTerrain> loaded;
    int lighting = 1; // the host's lighting setting
};

// A function-local static is built on first use, so the state exists even for a call made while
// other globals are still being constructed.
TTerrainState& State() {
    static TTerrainState state;
    return state;
}

// The pointer refers into the vector and is good only until the list is cleared or grows.
const TTerrainSetInfo* SetInfo(int set) {
    const auto& sets = State().sets;
    return set >= 0 && static_cast<std::size_t>(set) < sets.size() ? &sets[set] : nullptr;
}

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = FoldCase(c);
    return s;
}

// The cast is needed because the lookup is not a const method; callers test for null where a
// missing key matters.
const char* Value(const CHashIni* ini, const char* section, const char* key) {
    return const_cast<CHashIni*>(ini)->Get(section, key);
}

void CopyValue(const CHashIni* ini, const char* section, const char* key, char* out, std::size_t limit) {
    CopyText(out, Value(ini, section, key), limit);
}

// The fallback stands in only for a missing key; a key that is present is parsed, starting from 0.
std::int32_t IntValue(const CHashIni* ini, const char* section, const char* key, std::int32_t fallback) {
    const char* text = Value(ini, section, key);
    if (!text)
        return fallback;
    std::int32_t n = 0;
    ParseIntList(text, &n, 1);
    return n;
}

// Packs the first number into bits 16-23, the second into 8-15 and the third into 0-7: "255,128,0"
// becomes 0xFF8000. The masks keep each number from spilling into its neighbour.
DWORD ParseRGB(const char* text) {
    std::int32_t c[3];
    ParseIntList(text, c, 3);
    return static_cast<DWORD>(c[0] & 255) << 16 | static_cast<DWORD>(c[1] & 255) << 8 |
           static_cast<DWORD>(c[2] & 255);
}

// A message text of the string table with the one "%s" it may hold filled
// in; the text is data, so it is never used as a format.
std::string FillName(const char* text, const char* name) {
    std::string s = text ? text : "";
    const std::size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, name);
    return s;
}

// A picture of the set, kept locked while it is held, as the terrain drawing
// expects. Null when the file does not read.
CBitmap* LoadPicture(const char* path, bool convert) {
    TError error = nullptr;
    CBitmap* bitmap = LoadBitmapFile(path, &error, convert);
    // This lock is paired with the unlock in FreePicture, so pictures loaded here should be
    // released there and not by a plain delete.
    if (bitmap && bitmap->GetBitsHandle())
        LockHandle(bitmap->GetBitsHandle());
    return bitmap;
}

// Undoes LoadPicture: the bits are unlocked while the bitmap still exists, then it is deleted.
// Clearing the caller's pointer makes a second call harmless.
void FreePicture(CBitmap*& bitmap) {
    if (!bitmap)
        return;
    if (bitmap->GetBitsHandle())
        UnlockHandle(bitmap->GetBitsHandle());
    delete bitmap;
    bitmap = nullptr;
}

// Releases what the loaded set owns: the tile pictures and the light, fog and explore bitmaps
// through FreePicture, and the two tree images, which came from GetImage, by delete.
void FreeLoaded(TLoadedTerrain& t) {
    for (auto& row : t.table)
        for (TTerrainTransition& e : row)
            FreePicture(e.tile.pBitmap);
    FreePicture(t.light);
    FreePicture(t.fog);
    FreePicture(t.explore);
    delete t.treesPicture;
    delete t.shadowsPicture;
    t.treesPicture = nullptr;
    t.shadowsPicture = nullptr;
}

// Only cells with i <= j are filled, so the indices are swapped when needed: (5, 2) and (2, 5)
// both reach table[2][5]. Null without a loaded set or outside the table.
const TTerrainTransition* Entry(int i, int j) {
    const TLoadedTerrain* t = State().loaded.get();
    if (!t || i < 0 || j < 0 || i >= kTerrainTableSize || j >= kTerrainTableSize)
        return nullptr;
    if (i > j)
        std::swap(i, j);
    return &t->table[i][j];
}

// Each key is a tree name and its value the number of variants, and each variant gets its own
// record. For counts 3 and 2 the records get ids 1 to 5, with the first flag set on ids 1 and 4.
void ReadTrees(const CHashIni* ini, TLoadedTerrain& t) {
    int names = 0;
    tagSection* section = const_cast<CHashIni*>(ini)->GetSection("treename");
    for (tagKey* k = section ? ini->GetFirstKey(section) : nullptr; k; k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        if (!name || !*name)
            continue;
        std::int32_t variants = 0;
        ParseIntList(ini->GetKeyValue(k), &variants, 1);
        if (names == 0)
            t.firstTreeVariants = variants;
        else if (names == 1)
            t.secondTreeVariants = variants;
        ++names;
        for (int v = 0; v < variants; ++v) {
            // Stops reading altogether at the limit; the records made so far stay usable, but the
            // last tree may then have fewer records than its variantCount says.
            if (t.treeRecords >= kMaxTreeKinds) {
                DefsDebugText("Too many tree kinds in terrain set %s\n", t.name);
                return;
            }
            TTreeKind& tree = t.trees[t.treeRecords];
            CopyText(tree.name, name, sizeof(tree.name) - 1);
            tree.first = v == 0 ? 1 : 0;
            tree.variant = static_cast<BYTE>(v);
            tree.id = static_cast<WORD>(t.treeRecords + 1);
            tree.variantCount = static_cast<WORD>(variants);
            ++t.treeRecords;
        }
    }
}

// Decides on which kinds each tree may stand. The default is all land kinds: with 2 water and 4
// land kinds, those are kinds 2 to 5. An entry under the tree's name replaces that default
// completely, and as variants share the name, it applies to all of them.
void ReadTreeTerrains(const CHashIni* ini, TLoadedTerrain& t) {
    for (int r = 0; r < t.treeRecords; ++r) {
        TTreeKind& tree = t.trees[r];
        for (int k = 0; k < kMaxTerrainKinds; ++k)
            tree.allowed[k] = k >= t.water && k < t.water + t.land ? 1 : 0;
        const char* list = Value(ini, "treeterrain", tree.name);
        if (!list)
            continue;
        for (int k = 0; k < kMaxTerrainKinds; ++k)
            tree.allowed[k] = 0;
        std::int32_t kinds[9];
        const int n = ParseIntList(list, kinds, 9);
        // Both limits are needed: n bounds what was parsed and 9 bounds the array. Kinds outside
        // the table are skipped.
        for (int i = 0; i < n && i < 9; ++i)
            if (kinds[i] >= 0 && kinds[i] < kMaxTerrainKinds)
                tree.allowed[kinds[i]] = 1;
    }
}

// Reads the random terrain entries, whose first two key characters name the pair, and then the
// tree table with one row per listed size.
void ReadRandomTables(const CHashIni* ini, TLoadedTerrain& t) {
    tagSection* section = const_cast<CHashIni*>(ini)->GetSection("randomterrainset");
    for (tagKey* k = section ? ini->GetFirstKey(section) : nullptr; k; k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        if (!name || StrLength(name) < 2)
            continue;
        TRandomTerrainSet set{};
        set.first = name[0];
        set.second = name[1];
        ParseIntList(ini->GetKeyValue(k), set.values, 4);
        t.random.push_back(set);
    }
    static const char* const kRows[kRandomTreeRows] = {"64", "96", "128", "192", "256", "384", "512"};
    for (int r = 0; r < kRandomTreeRows; ++r) {
        const char* row = Value(ini, "randomtreeset", kRows[r]);
        if (row)
            ParseIntList(row, t.randomTrees[r], 8);
        else if (r > 0)
            std::memcpy(t.randomTrees[r], t.randomTrees[r - 1], sizeof(t.randomTrees[r]));
    }
}

void ReadColours(const CHashIni* ini, TLoadedTerrain& t) {
    for (int k = 0; k < kMaxTerrainKinds; ++k) {
        char key[12];
        std::snprintf(key, sizeof(key), "%d", k);
        t.miniRGB[k] = ParseRGB(Value(ini, "minidatargb", key));
    }
    t.treeRGB = ParseRGB(Value(ini, "minidatargb", "tree"));
    t.cliffRGB = ParseRGB(Value(ini, "minidatargb", "cliff"));
    const char* selection = Value(ini, "colors", "selection");
    const char* unitSelection = Value(ini, "colors", "unitselection");
    // Sets without selection colours get white for both.
    t.selectionRGB = ParseRGB(selection ? selection : "255,255,255");
    t.unitSelectionRGB = ParseRGB(unitSelection ? unitSelection : "255,255,255");
}

void ReadSounds(const CHashIni* ini, TLoadedTerrain& t) {
    tagSection* section = const_cast<CHashIni*>(ini)->GetSection("sounds");
    for (tagKey* k = section ? ini->GetFirstKey(section) : nullptr; k; k = ini->GetNextKey(k)) {
        const char* name = ini->GetKeyName(k);
        if (!name || !*name)
            continue;
        const std::string value = Lower(ini->GetKeyValue(k));
        const bool day = value.find("day") != std::string::npos;
        const bool night = value.find("night") != std::string::npos;
        // Without a time word, or with both, the sound plays at both times; a single word limits
        // it to that time. Index 0 is day and 1 is night.
        const bool times[2] = {day || !night, night || !day};
        const bool places[3] = {value.find("plains") != std::string::npos,
                                value.find("forest") != std::string::npos,
                                value.find("marine") != std::string::npos};
        std::string sound = name;
        if (sound.size() > kTerrainSoundNameSize - 1)
            sound.resize(kTerrainSoundNameSize - 1);
        // Files the sound under each matching time and place: "night forest" goes to sounds[1][1]
        // only, "plains marine" to places 0 and 2 for both day and night. A value without a place
        // word is stored nowhere.
        for (int d = 0; d < 2; ++d)
            for (int p = 0; p < 3; ++p)
                if (times[d] && places[p])
                    t.sounds[d][p].push_back(sound);
    }
}

} // namespace

// ---- The list of sets ----

void QuorLoadTerrainSets() {
    QuorFreeTerrainSets();
    TFindRecord record;
    std::vector<std::string> files;
    // The find calls return an error, so null means that an entry was found. Names are collected
    // first, and the files are opened only after the search is closed.
    if (VfsFindFirst(&record, "IMAGES\\terrain\\") == nullptr) {
        do {
            if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY) &&
                Lower(record.pszName).find("terrain.ini") != std::string::npos)
                files.emplace_back(record.pszName);
        } while (VfsFindNext(&record) == nullptr);
        VfsFindClose(&record);
    }
    // A set found in two sources of the merged root is listed once.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        bool seen = false;
        for (std::size_t j = 0; j < i; ++j)
            seen = seen || StrCompareNoCase(files[j].c_str(), file.c_str()) == 0;
        if (seen)
            continue;
        const std::string path = "IMAGES\\terrain\\" + file;
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), nullptr));
        // A file that does not open gets no entry, so set numbers follow the sets actually read,
        // not the files found.
        if (!ini)
            continue;
        TTerrainSetInfo info{};
        CopyValue(ini.get(), "terrain", "dir", info.directory, sizeof(info.directory) - 1);
        CopyValue(ini.get(), "terrain", "name", info.name, sizeof(info.name) - 1);
        for (int k = 0; k < kMaxTerrainKinds; ++k) {
            char key[12];
            std::snprintf(key, sizeof(key), "%d", k);
            CopyValue(ini.get(), "terrainname", key, info.names[k], sizeof(info.names[k]) - 1);
        }
        std::int32_t start[9];
        const int n = ParseIntList(Value(ini.get(), "terrain", "start"), start, 9);
        // A list of "0,2,3" marks kinds 0, 2 and 3 as start terrain; numbers outside the kind
        // range are ignored.
        for (int i = 0; i < n && i < 9; ++i)
            if (start[i] >= 0 && start[i] < kMaxTerrainKinds)
                info.start[start[i]] = 1;
        State().sets.push_back(info);
    }
}

// Also ends the life of the directory and name pointers handed out by QuorGetTerrainSetInfo and
// QuorGetStartTerrain.
void QuorFreeTerrainSets() {
    State().sets.clear();
}

int QuorGetTerrainSetCnt() {
    return static_cast<int>(State().sets.size());
}

// On 0 both output pointers are left untouched. On 1 they point into the set list.
int QuorGetTerrainSetInfo(int set, const char*& directory, const char*& name) {
    const TTerrainSetInfo* info = SetInfo(set);
    if (!info)
        return 0;
    directory = info->directory;
    name = info->name;
    return 1;
}

// Answers the name only for kinds marked as start terrain, so a caller can walk all kinds and skip
// the nulls.
const char* QuorGetStartTerrain(int set, int kind) {
    const TTerrainSetInfo* info = SetInfo(set);
    if (!info || kind < 0 || kind >= kMaxTerrainKinds || !info->start[kind])
        return nullptr;
    return info->names[kind];
}

int QuozIsStartTerrain(int set, int kind) {
    const TTerrainSetInfo* info = SetInfo(set);
    if (!info || kind < 0 || kind >= kMaxTerrainKinds)
        return 0;
    return info->start[kind];
}

int QuozIsStartTerrain(int set, const char* name) {
    const TTerrainSetInfo* info = SetInfo(set);
    if (!info || !name)
        return 0;
    // The first kind with a matching name decides, even when a later kind has the same name and is
    // a start terrain.
    for (int k = 0; k < kMaxTerrainKinds; ++k)
        if (StrCompareNoCase(info->names[k], name) == 0)
            return info->start[k];
    return 0;
}

// ---- The loaded set ----

int QuorLoadTerrain(const char* setName, DWORD mask) {
    return LoadTerrainSet(setName, mask, nullptr);
}

// The old set is freed before the new file is opened, so a failed load leaves no set loaded. A
// null handler selects ShowDefsMessage. Returns 1 when the ini file does not open, otherwise the
// result of loading the draw definitions.
int LoadTerrainSet(const char* setName, DWORD mask, TTerrainMessageHandler showMessage) {
    QuorFreeTerrain();
    ConnectTerrainServices();
    if (!setName)
        setName = "";
    const std::string path = std::string("IMAGES\\terrain\\") + setName + ".terrain.ini";
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
    if (!ini) {
        // The name comes from a map file: a damaged one is shown byte by byte.
        const std::string text = FillName(DefString("err", "noterrain"), PrintableName(setName).c_str());
        (showMessage ? showMessage : ShowDefsMessage)(text.c_str());
        return 1;
    }
    auto t = std::make_unique<TLoadedTerrain>();
    CopyText(t->name, setName, sizeof(t->name) - 1);
    std::snprintf(t->directory, sizeof(t->directory), "IMAGES\\terrain\\%.60s\\", setName);

    // Kinds are 3-bit values: the set holds at most eight.
    std::int32_t water = IntValue(ini.get(), "terrain", "water", 0);
    std::int32_t land = IntValue(ini.get(), "terrain", "ground", 0);
    if (water < 0 || water > kMaxTerrainKinds)
        water = water < 0 ? 0 : kMaxTerrainKinds;
    // Water takes its share first and land gets the rest: 3 water and 7 ground kinds become 3 and
    // 5.
    if (land < 0 || land > kMaxTerrainKinds - water)
        land = land < 0 ? 0 : kMaxTerrainKinds - water;
    t->water = water;
    t->land = land;
    t->clouds = IntValue(ini.get(), "terrain", "clouds", 0) != 0;
    t->rain = IntValue(ini.get(), "terrain", "rain", 0) != 0;
    t->snow = IntValue(ini.get(), "terrain", "snow", 0) != 0;
    t->light = LoadPicture((std::string(t->directory) + "light.bmp").c_str(), false);

    for (int i = 0; i < kTerrainTableSize; ++i) {
        // Starts at i because a pair and its reverse share one cell. The key is the two digits in
        // ascending order, so kinds 2 and 5 use "25", and the picture is 25.bmp unless
        // "terrainfiles" names another.
        for (int j = i; j < kTerrainTableSize; ++j) {
            TTerrainTransition& e = t->table[i][j];
            const char key[3] = {static_cast<char>('0' + i), static_cast<char>('0' + j), '\0'};
            const char* file = Value(ini.get(), "terrainfiles", key);
            std::string picture = t->directory;
            if (file && *file)
                picture += file;
            else
                picture += std::string(key) + ".bmp";
            CopyText(e.path, picture.c_str(), sizeof(e.path) - 1);
            // A missing picture is not an error; the cell is just marked absent and gets no
            // bitmap.
            e.present = VfsExists(e.path) ? 1 : 0;
            e.tile.path = e.path;
            e.water = i < water || j < water;
            e.transition = i != j && i < 8 && j < 8;
            // As j is never below i, testing j alone also covers cells where both indices are 8 or
            // more.
            e.special = j >= 8;
            std::int32_t size[3];
            ParseIntList(Value(ini.get(), "terrainsize", key), size, 3);
            e.cols = size[0];
            e.rows = size[1];
            // At least 1, since the variant count below divides by it.
            e.variantTiles = size[2] > 0 ? size[2] : 1;
            e.tile.marked = e.water;
            // A picture is loaded only when the mask has the bits of both indices: mask 0x5 admits
            // 00, 02 and 22. Other cells still get their path and size data.
            if (e.present && (mask & (1u << i)) && (mask & (1u << j)))
                e.tile.pBitmap = LoadPicture(e.path, true);
            if (CBitmap* picture = e.tile.pBitmap; picture && picture->GetWidth() > 0) {
                // Frames are squares stacked vertically, so a 64 x 256 picture has 4. A transition
                // also holds variants side by side: 256 pixels of width with 2 tiles per variant
                // make 4. The width check above prevents a division by zero.
                e.frames = picture->GetHeight() / picture->GetWidth();
                if (e.transition)
                    e.variants = picture->GetWidth() / (e.variantTiles * 32);
            }
        }
    }
    for (int k = 0; k < kMaxTerrainKinds; ++k) {
        char key[12];
        std::snprintf(key, sizeof(key), "%d", k);
        CopyValue(ini.get(), "terrainname", key, t->names[k], sizeof(t->names[k]) - 1);
    }
    t->fog = LoadPicture("IMAGES\\scenery\\fog_trans.bmp", true);
    t->explore = LoadPicture("IMAGES\\scenery\\explore.bmp", true);
    // Tree records are read whatever the mask says, so tree queries work without the tree images;
    // bit 0x8000 controls only the images and their positions.
    ReadTrees(ini.get(), *t);
    if (mask & 0x8000) {
        const char* trees = Value(ini.get(), "trees", "img_trees");
        const char* shadows = Value(ini.get(), "trees", "img_shadows");
        if (trees && *trees)
            std::snprintf(t->treesImage, sizeof(t->treesImage), "%s%s", t->directory, trees);
        if (shadows && *shadows)
            std::snprintf(t->shadowsImage, sizeof(t->shadowsImage), "%s%s", t->directory, shadows);
        ParseIntList(Value(ini.get(), "trees", "pos_tree"), t->treePos, 2);
        ParseIntList(Value(ini.get(), "trees", "pos_shadow"), t->shadowPos, 2);
        // The ini file gives positions in steps of 32 pixels, so a 3 becomes 96.
        for (int i = 0; i < 2; ++i) {
            t->treePos[i] *= 32;
            t->shadowPos[i] *= 32;
        }
        if (t->treesImage[0])
            t->treesPicture = GetImage(t->treesImage, nullptr);
        if (t->shadowsImage[0]) {
            t->shadowsPicture = GetImage(t->shadowsImage, nullptr);
            if (t->shadowsPicture)
                t->shadowsPicture->SetDrawMode(4, 50, 0);
        }
    }
    ReadRandomTables(ini.get(), *t);
    ReadColours(ini.get(), *t);
    for (int k = 0; k < kMaxTerrainKinds; ++k)
        SetColorEntry(kStandardColors + k, t->miniRGB[k]);
    // These fixed slots have to stay in step with kStandardColors: QuorGetTrnColor reaches them as
    // indices 16 to 19.
    SetColorEntry(115, t->treeRGB);
    SetColorEntry(116, t->cliffRGB);
    SetColorEntry(117, t->selectionRGB);
    SetColorEntry(118, t->unitSelectionRGB);
    // Has to follow ReadTrees and the water and land counts, because it walks the tree records and
    // derives their default kinds from those counts.
    ReadTreeTerrains(ini.get(), *t);
    ReadSounds(ini.get(), *t);
    // The set is published before the draw definitions load, so the connected services already
    // answer from the new set during that call. Its result is passed on without undoing the load.
    State().loaded = std::move(t);
    return LoadTerrainDrawDefs(setName);
}

// FreeLoaded runs while the object still exists, and reset then destroys it. Pointers obtained
// from the getters, the tile service or the vertex flags end here. Without a loaded set nothing
// happens.
void QuorFreeTerrain() {
    if (State().loaded)
        FreeLoaded(*State().loaded);
    State().loaded.reset();
}

namespace {

// Orders the indices as Entry does, but returns a tile the caller can modify.
TTerrainTile* TerrainTile(int group, int entry) {
    TLoadedTerrain* t = State().loaded.get();
    if (!t || group < 0 || entry < 0 || group >= kTerrainTableSize || entry >= kTerrainTableSize)
        return nullptr;
    if (group > entry)
        std::swap(group, entry);
    return &t->table[group][entry].tile;
}

const char* TerrainSetName() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->name : nullptr;
}

// The lighting of the terrain: the host's setting while a set is loaded, off
// without one.
int TerrainLighting() {
    return GetLoadedTerrain() ? State().lighting : 0;
}

// Gives null and size 0 until SetTerrainMapSize has made the array. A later resize or load
// invalidates the pointer.
DWORD* VertexFlags(int* mapSize) {
    TLoadedTerrain* t = State().loaded.get();
    if (!t || t->vertexFlags.empty()) {
        if (mapSize)
            *mapSize = 0;
        return nullptr;
    }
    if (mapSize)
        *mapSize = t->vertexMapSize;
    return t->vertexFlags.data();
}

} // namespace

void ConnectTerrainServices() {
    ConnectDrawDefServices();
    // Works on a copy of the current services and replaces five entries, so the ones connected
    // elsewhere are kept. The copy is taken after ConnectDrawDefServices for the same reason.
    TGameDataServices services = GetGameDataServices();
    services.getTerrainTile = &TerrainTile;
    services.getTerrainSetName = &TerrainSetName;
    services.getWaterTerrainCount = &QuorGetWaterTerrainCnt;
    services.getLightingSetting = &TerrainLighting;
    services.getVertexFlags = &VertexFlags;
    SetGameDataServices(&services);
}

void SetTerrainLighting(int setting) {
    State().lighting = setting;
}

int GetTerrainLighting() {
    return State().lighting;
}

// Sizes the flag array for the map and zeroes it, even when the size is unchanged. The array
// belongs to the loaded set, so this has to be called again after each load and does nothing
// without one.
void SetTerrainMapSize(int mapSize) {
    TLoadedTerrain* t = State().loaded.get();
    if (!t)
        return;
    if (mapSize <= 0) {
        t->vertexFlags.clear();
        t->vertexMapSize = 0;
        return;
    }
    // A map has one more vertex than cells along each side: size 128 needs 129 x 129 = 16641
    // flags.
    t->vertexFlags.assign(std::size_t(mapSize + 1) * std::size_t(mapSize + 1), 0);
    t->vertexMapSize = mapSize;
}

CBitmap* QuorGetTerrainBitmap(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->tile.pBitmap : nullptr;
}

// The diagonal cell (i, i) holds the plain terrain of a kind, without a transition.
CBitmap* QuorGetTerrainBitmap(int i) {
    return QuorGetTerrainBitmap(i, i);
}

CImage* QuorGetTreesImage() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->treesPicture : nullptr;
}

CImage* QuorGetTreesShadowsImage() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->shadowsPicture : nullptr;
}

// Entries 99 to 118 of the colour table: the terrain kinds from 0, the tree,
// cliff, selection and unit selection colours at 16 to 19. Indices outside the
// table answer 0 (black).
DWORD QuorGetTrnColor(int index) {
    if (index < 0 || kStandardColors + index >= kColorTableSize)
        return 0;
    return GetColorEntryDevice(kStandardColors + index);
}

// Borrowed pointer, valid until the set is freed or another is loaded.
const TLoadedTerrain* GetLoadedTerrain() {
    return State().loaded.get();
}

int QuorGetTerrainCnt() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->water + t->land : 0;
}

int QuorGetWaterTerrainCnt() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->water : 0;
}

int QuorGetLandTerrainCnt() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->land : 0;
}

// Checks against the largest possible number of kinds, not the set's own count, so a kind the set
// does not use still gets a non-null pointer.
const char* QuorGetTerrainName(int kind) {
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t || kind < 0 || kind >= kMaxTerrainKinds)
        return nullptr;
    return t->names[kind];
}

int QuorIsTerrainPresent(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->present : 0;
}

int QuorGetTerrainFrames(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->frames : 0;
}

int QuorGetTerrainFrames(int i) {
    return QuorGetTerrainFrames(i, i);
}

int QuorGetTerrainRows(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->rows : 0;
}

int QuorGetTerrainRows(int i) {
    return QuorGetTerrainRows(i, i);
}

int QuorGetTerrainCols(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->cols : 0;
}

int QuorGetTerrainCols(int i) {
    return QuorGetTerrainCols(i, i);
}

// Computed only for transitions whose picture was loaded, so the mask given at loading affects the
// answer.
int QuorGetTerrainVariants(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->variants : 0;
}

// The width in pixels, at 32 per tile: 2 tiles give 64.
int QuorGetTerrainVariantWidth(int i, int j) {
    const TTerrainTransition* e = Entry(i, j);
    return e ? e->variantTiles * 32 : 0;
}

tagRGB QuorGetTrnRGB(int index) {
    const DWORD rgb = index < 0 || kStandardColors + index >= kColorTableSize
                          ? 0
                          : GetColorEntryRGB(kStandardColors + index);
    // Takes the bytes from the lowest up: 0xFF8000 fills the first three members with 0x00, 0x80
    // and 0xFF.
    return tagRGB{BYTE(rgb & 0xFF), BYTE((rgb >> 8) & 0xFF), BYTE((rgb >> 16) & 0xFF), 0};
}

int QuorGetTreeCount() {
    const TLoadedTerrain* t = GetLoadedTerrain();
    return t ? t->treeRecords : 0;
}

// The argument is a position counted from 0, while the id returned is one higher: position 4 has
// id 5. On 0 the outputs are left unchanged.
int QuorGetTreeInfo(int tree, const char*& name, int& first, int& variant, int& id, int& count) {
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t || tree < 0 || tree >= t->treeRecords)
        return 0;
    const TTreeKind& k = t->trees[tree];
    name = k.name;
    first = k.first;
    variant = k.variant;
    id = k.id;
    count = k.variantCount;
    return 1;
}

// Expects the zero-based position, not the tree's id, and answers from the table that
// ReadTreeTerrains filled.
int QuorCanPlaceTree(int tree, int kind) {
    const TLoadedTerrain* t = GetLoadedTerrain();
    if (!t || tree < 0 || tree >= t->treeRecords || kind < 0 || kind >= kMaxTerrainKinds)
        return 0;
    return t->trees[tree].allowed[kind];
}
