/*
 * Holds one map of the editor in memory and carries it between files, the random map generator and
 * the host. Opening and creating both empty the document, set its size and terrain set, build
 * fresh content and then read tiles and objects into it. Behind the content stands a map file,
 * either the opened one or a temporary one for a map not yet saved, and saving starts from a copy
 * of it. A step that fails stores a message and returns false, which stops the steps after it.
 */
#include "mapeditor/model/QuorEditDoc.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "engine/files/HashIni.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMapFile.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/KeptObject.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectFactory.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSongsFile = "MAPS\\midis.ini";
// LoadObjects reads each record into one buffer of this size and refuses a longer record before
// reading it.
constexpr std::size_t kObjectBufferSize = 4096;
constexpr std::size_t kObjectBaseSize = 56;
// The largest sections the document reads whole; a header that states more
// is taken for a damaged map.
constexpr DWORD kMaxDescriptionSize = 1u << 20;
constexpr DWORD kMaxSoundsSize = 1u << 20;
constexpr DWORD kMaxConvSize = 16u << 20;

// Belongs to the process, not to one document. It is set together with m_tempMap and can outlive
// that handle, so CloseMapFiles looks at both.
std::string g_tempMapPath;
TResourceData g_resourceData{};
// SetDefaultKingdoms loads the resource table on first use and then keeps it for the rest of the
// run.
bool g_resourceDataLoaded = false;

// The text of a fixed field, up to its first zero byte or its end.
std::string FieldText(const void* field, std::size_t size) {
    const char* text = static_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// Clears the whole field and copies at most size - 1 bytes, so the field always ends in a zero
// byte and no old text stays behind it. A 32-byte name field keeps 31 characters. The size must
// not be 0, as size - 1 would wrap around.
void PutField(void* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Milliseconds of a steady clock, as the temporary file's name takes them.
unsigned TickCount() {
    using namespace std::chrono;
    // The cast keeps the low bits of the count, so the value wraps in time. It serves only to make
    // file names differ, and the callers deal with a name that is already taken.
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as an unset one. The result ends in a slash, so callers append the
    // file name directly.
    std::string folder = dir && *dir ? dir : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool Exists(const std::string& path) {
    // With an error code the call does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return fs::exists(path, ec);
}

void RemoveFile(const std::string& path) {
    if (path.empty())
        return;
    std::error_code ec;
    fs::remove(path, ec);
}

// Whether two paths name the same file on disk.
bool SameFile(const std::string& a, const std::string& b) {
    // An empty path matches nothing, not even another empty one, so a map without a file is never
    // taken for the chosen target.
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // Comparing the files themselves also finds links and different spellings of one path. That
    // needs both files to exist; otherwise the resolved paths are compared as text.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

} // namespace

TNewMapSettings& GetNewMapSettings() {
    // One settings object serves the whole run, so the next new map starts from the values left by
    // the last one.
    static TNewMapSettings settings;
    return settings;
}

const char* KingdomListSection(int list) {
    // The position in this table is the list number. LoadKingdomLists and SaveKingdomLists both
    // take their section names from here, so a changed name or order would no longer match maps
    // already on disk.
    static const char* const names[LIST_COUNT] = {"forbidden.buildings", "forbidden.units",
                                                  "forbidden.researches", "initial.researches",
                                                  "forbidden.upgrades"};
    return list >= 0 && list < LIST_COUNT ? names[list] : nullptr;
}

CQuorEditDoc::CQuorEditDoc()
    : m_numbers(kObjectNumberSlots, nullptr), m_kingdoms(kKingdoms * kKingdomRecordSize, 0) {
    m_mapData[0] = 1;
}

CQuorEditDoc::~CQuorEditDoc() {
    // Clearing the contents calls the host to end its tool, so a host set with SetHost must still
    // exist when the document is destroyed.
    DeleteContents();
    CloseMapFiles();
}

void CQuorEditDoc::SetHost(CDocumentHost* host) {
    // Null selects the document's own silent host, so the rest of the code calls m_host without
    // testing it.
    m_host = host ? host : &m_silentHost;
}

void CQuorEditDoc::SetPathName(const std::string& path) {
    m_pathName = path;
    // An empty path leaves the title as it was; SetUntitled is the way to reset both.
    if (!path.empty())
        m_title = fs::path(path).filename().string();
}

void CQuorEditDoc::SetUntitled() {
    m_pathName.clear();
    m_title = m_host->String(10412);
    if (m_title.empty())
        m_title = "Untitled";
}

std::string CQuorEditDoc::ProposedFileName() const {
    if (!m_pathName.empty())
        return m_pathName;
    // The title without a map file's extension, up to the first character
    // that cannot stand in a file name; blanks are kept.
    std::string name = m_title;
    // The title "Isle #2.wmp" is cut at the # to "Isle ", loses the blank at its end below and
    // gives "Isle.wmp".
    const std::size_t cut = name.find_first_of("#%;/\\");
    if (cut != std::string::npos)
        name.erase(cut);
    const std::string extension = ".wmp";
    // The extension is compared without regard to case and taken off first, so that a title such
    // as "Isle.WMP" does not become "Isle.WMP.wmp".
    if (name.size() >= extension.size() &&
        strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0)
        name.erase(name.size() - extension.size());
    // Blanks inside the name stay; those at the end would otherwise stand before the extension.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty())
        name = "Untitled";
    return name + extension;
}

const std::string& CQuorEditDoc::GetTempMapPath() {
    return g_tempMapPath;
}

bool CQuorEditDoc::Fail(const std::string& message) {
    // Returns false so that a caller can write "step || Fail(text)". Only the latest message is
    // kept, and OpenFailed shows it to the user.
    m_lastError = message;
    return false;
}

// ---- Content ----

void CQuorEditDoc::InitNewContent() {
    // The application's generator seeds the C library's generator too.
    EditorRandom().SetSeed(static_cast<DWORD>(std::time(nullptr)));
    // The caller must have set m_strTerrainSet and m_mapSize. A set that fails to load does not
    // stop the work here; m_terrainLoaded stays false, and OnOpenDocument tests it afterwards.
    if (!m_strTerrainSet.empty())
        m_terrainLoaded = QuorLoadTerrain(m_strTerrainSet.c_str(), 0xFFFFFFFFu) == 0;
    // The grid has one column and one row more than the map has tiles: a map of 128 tiles gets a
    // grid of 129 by 129. GetMapSizeInTiles takes the extra one off again.
    m_grid = std::make_unique<CGameMap>(m_mapSize + 1, m_mapSize + 1, true);
    // This and the two options below overwrite what a header supplied, so header values must be
    // copied in after this method has run.
    m_mapData.fill(0);
    m_mapData[0] = 1;
    SetDefaultKingdoms();
    // Each kingdom gets a flag object at once; the position -1, -1 means that it has no start
    // location yet.
    for (int k = 0; k < kKingdoms; ++k)
        m_startLocations[k] = std::make_unique<CStartLocationFlag>(-1, -1, k + 1);
    // The map is divided into buckets of 8 by 8 tiles, so 128 tiles give 16 * 16 = 256 buckets.
    // Both callers refuse sizes that 8 does not divide, since the remainder would be lost here.
    m_bucketColumns = m_bucketRows = m_mapSize / 8;
    m_buckets.assign(static_cast<std::size_t>(m_bucketColumns) * m_bucketRows, {});
    m_diplomacy = TDiplomacy();
    m_option310 = m_option311 = 0;
}

void CQuorEditDoc::SetDefaultKingdoms() {
    if (!g_resourceDataLoaded) {
        LoadResourceData(&g_resourceData);
        g_resourceDataLoaded = true;
    }
    // Clearing the records first leaves every byte not set below at zero.
    std::fill(m_kingdoms.begin(), m_kingdoms.end(), BYTE(0));
    for (int n = 1; n <= kKingdoms; ++n) {
        BYTE* r = KingdomRecord(n);
        PutField(r + KREC_NAME, 32, "Kingdom " + std::to_string(n));
        PutField(r + KREC_RULER, 32, "Quor " + std::to_string(n));
        // Only kingdoms 1 and 2 take part by default.
        r[KREC_TAKES_PART] = n <= 2 ? 1 : 0;
        r[KREC_NUMBER] = BYTE(n);
        r[KREC_START_VALUE] = BYTE(n);
        for (int i = 0; i < 4; ++i)
            StoreLE32(r + KREC_GOLD + 4 * i, static_cast<std::uint32_t>(g_resourceData.medium[i]));
        // 0xFFFF read back as a signed 16-bit value is -1, the mark for no start location.
        StoreLE16(r + KREC_START_X, 0xFFFF);
        StoreLE16(r + KREC_START_Y, 0xFFFF);
        // The remainder of the division by 3 is 0 to 2, so the value is 1 to 3.
        r[KREC_CIVILISATION] = BYTE(std::rand() % 3 + 1);
        r[KREC_VALUE121] = 3;
    }
    for (int i = 0; i < kPlayerColourCount; ++i) {
        m_playerRGB[i] = QuorGetPlayerRGB(i);
        m_playerColor[i] = QuorGetPlayerColor(i);
    }
}

std::string CQuorEditDoc::GetKingdomName(int kingdom) const {
    // Kingdoms count from 1 here, and a number outside 1 to 8 yields an empty name instead of a
    // read outside the records.
    if (kingdom < 1 || kingdom > kKingdoms)
        return {};
    return FieldText(KingdomRecord(kingdom) + KREC_NAME, 32);
}

std::string CQuorEditDoc::GetRulerName(int kingdom) const {
    if (kingdom < 1 || kingdom > kKingdoms)
        return {};
    return FieldText(KingdomRecord(kingdom) + KREC_RULER, 32);
}

void CQuorEditDoc::SetKingdomName(int kingdom, const std::string& name) {
    if (kingdom >= 1 && kingdom <= kKingdoms)
        PutField(KingdomRecord(kingdom) + KREC_NAME, 32, name);
}

void CQuorEditDoc::SetRulerName(int kingdom, const std::string& name) {
    if (kingdom >= 1 && kingdom <= kKingdoms)
        PutField(KingdomRecord(kingdom) + KREC_RULER, 32, name);
}

CStartLocationFlag* CQuorEditDoc::GetStartLocation(int kingdom) const {
    // Null comes back for a number out of range and also while the document is empty, because
    // DeleteContents drops the flags.
    if (kingdom < 1 || kingdom > kKingdoms)
        return nullptr;
    return m_startLocations[kingdom - 1].get();
}

std::string CQuorEditDoc::GetPlayerRecordName(int player) const {
    return GetKingdomName(player);
}

void CQuorEditDoc::GetMapSizeInTiles(int& columns, int& rows) const {
    columns = rows = 0;
    if (m_grid)
        m_grid->GetSize(columns, rows);
    // Turns grid points into tiles. Without a grid the sizes are 0, and the lower limit keeps them
    // from becoming -1.
    columns = std::max(columns - 1, 0);
    rows = std::max(rows - 1, 0);
}

void CQuorEditDoc::UpdateAllViews(int hint, CVisualObj* obj) {
    m_host->UpdateAllViews(hint, obj);
}

void CQuorEditDoc::ToggleOption310() {
    m_option310 = !m_option310;
    SetModifiedFlag();
}

void CQuorEditDoc::ToggleOption311() {
    m_option311 = !m_option311;
    SetModifiedFlag();
}

// ---- Clearing ----

void CQuorEditDoc::ClearObjects() {
    // The document owns the objects in its buckets and in the list of large ones. An object may
    // stand in only one place among them, or it would be deleted twice; the lists further down are
    // just emptied.
    for (auto& bucket : m_buckets)
        for (CVisualObj* obj : bucket)
            delete obj;
    m_buckets.clear();
    for (CVisualObj* obj : m_largeObjects)
        delete obj;
    m_largeObjects.clear();
    m_filing.clear();
    m_sounds.clear();
    m_buildings.clear();
    m_units.clear();
    m_items.clear();
    m_resources.clear();
    m_ruins.clear();
    // The number table keeps its length and loses only its entries, because LoadObjects indexes it
    // directly by object number.
    std::fill(m_numbers.begin(), m_numbers.end(), nullptr);
    m_nextObjectNumber = 1;
}

void CQuorEditDoc::DeleteContents() {
    // The tool ends while the objects and the grid still exist.
    m_host->DeactivateTool();
    // The objects go before the grid they are marked on.
    ClearObjects();
    m_grid.reset();
    m_loadedTileWords.clear();
    m_loadedGridWords.clear();
    m_strName.clear();
    m_strAuthor.clear();
    m_strDescription.clear();
    std::fill(m_kingdoms.begin(), m_kingdoms.end(), BYTE(0));
    for (auto& start : m_startLocations)
        start.reset();
    m_scenario.Clear();
    m_songs.clear();
    m_nextSoundNumber = 1;
    // Load and free stay paired through this flag, so a second call, as in the failure path of
    // OnOpenDocument, does not free the terrain again.
    if (m_terrainLoaded) {
        QuorFreeTerrain();
        m_terrainLoaded = false;
    }
    m_diplomacy = TDiplomacy();
    for (auto& kingdom : m_lists)
        for (auto& list : kingdom)
            list.clear();
    m_bucketColumns = m_bucketRows = 0;
    // The size is lost here but m_strTerrainSet is not. Callers set the new size after this call
    // and before InitNewContent.
    m_mapSize = 0;
}

bool CQuorEditDoc::CloseMapFiles() {
    bool ok = true;
    if (m_tempMap) {
        // The temporary file is removed even when closing it fails; the failure shows only in the
        // result. Handles and paths are cleared in either case, so a further call has nothing left
        // to close.
        ok = CloseMapFile(m_tempMap) == 0;
        RemoveFile(g_tempMapPath);
    } else if (!g_tempMapPath.empty()) {
        // The path can be set without a handle: OnSaveDocument closes the temporary map to copy it
        // and may not get it open again after a failed save.
        RemoveFile(g_tempMapPath);
    }
    // The open file's header was written by the last save; closing leaves
    // the file as it is on disk.
    if (m_openMap && CloseMapFile(m_openMap) != 0)
        ok = false;
    m_tempMap = nullptr;
    m_openMap = nullptr;
    m_openMapPath.clear();
    g_tempMapPath.clear();
    return ok;
}

// ---- Header ----

void CQuorEditDoc::CopyHeaderIn(const tagMapHandle& map) {
    // The block of map data starts at byte 36 of the handle and is copied as raw bytes;
    // CopyHeaderOut writes it back to the same place. Size and terrain set are not taken here,
    // because OnOpenDocument needs them earlier, for InitNewContent.
    std::memcpy(m_mapData.data(), reinterpret_cast<const BYTE*>(&map) + 36, kMapDataBlockSize);
    m_strName = FieldText(map.title, sizeof map.title);
    m_strAuthor = FieldText(map.author, sizeof map.author);
    m_flag78 = map.flag78;
    m_flag79 = map.flag79;
    m_mapOption = map.mapOption;
    m_gameType = map.gameType;
    m_condition = map.condition;
    m_limit = map.limit;
    m_value1 = map.conditionValue1;
    m_value2 = map.conditionValue2;
    m_option310 = map.option310;
    m_option311 = map.option311;
}

void CQuorEditDoc::CopyHeaderOut(tagMapHandle& map) const {
    // Must run before WriteSections: SaveKingdoms multiplies the kingdom count set here to get the
    // length of its section.
    map.mapSize = static_cast<std::int16_t>(m_mapSize);
    PutField(map.title, sizeof map.title, m_strName);
    PutField(map.author, sizeof map.author, m_strAuthor);
    map.flag78 = BYTE(m_flag78);
    map.flag79 = BYTE(m_flag79);
    map.mapOption = m_mapOption;
    map.gameType = m_gameType;
    map.condition = m_condition;
    map.limit = m_limit;
    map.conditionValue1 = m_value1;
    map.conditionValue2 = m_value2;
    // The header byte holds exactly 0 or 1, whatever nonzero value the option has in memory.
    map.option310 = BYTE(m_option310 ? 1 : 0);
    map.option311 = BYTE(m_option311 ? 1 : 0);
    map.kingdomCount = kKingdoms;
    std::memcpy(reinterpret_cast<BYTE*>(&map) + 36, m_mapData.data(), kMapDataBlockSize);
    PutField(map.terrainSet, sizeof map.terrainSet, m_strTerrainSet);
    map.randomFlag = 0;
}

// ---- New ----

bool CQuorEditDoc::CreateTempMapFile() {
    char name[32];
    // The tick is written in hexadecimal: tick 6699 gives "1a2bquor.wmp", and if that file exists,
    // "1a2b-1quor.wmp" is tried next.
    std::snprintf(name, sizeof name, "%x", TickCount());
    std::string path = TempFolder() + name + "quor.wmp";
    // Two editors started in the same tick do not share a file.
    for (int n = 1; Exists(path) && n < 1000; ++n)
        path = TempFolder() + name + "-" + std::to_string(n) + "quor.wmp";
    tagMapHandle* map = CreateMapFile(path.c_str());
    if (!map)
        return Fail("The temporary map file " + path + " cannot be created.");
    // Path and handle are stored before the header is written, so that after a failed write the
    // caller's CloseMapFiles can still close and delete the file.
    g_tempMapPath = path;
    m_tempMap = map;
    CopyHeaderOut(*map);
    if (WriteHeader(map) != nullptr || FlushMapFile(map) != nullptr)
        return Fail("The temporary map file " + path + " cannot be written.");
    return true;
}

bool CQuorEditDoc::OnNewDocument() {
    TNewMapSettings& settings = GetNewMapSettings();
    // The settings are kept from map to map, so they are checked before any of them is used.
    ValidateNewMapSettings(settings);
    std::string kingdomNames[kKingdoms], rulerNames[kKingdoms];
    bool takesPart[kKingdoms];
    int civilisation[kKingdoms];
    std::string kingdomWord = m_host->String(10030), rulerWord = m_host->String(10031);
    // A host without text resources returns empty strings; the English words stand in for them.
    if (kingdomWord.empty())
        kingdomWord = "Kingdom";
    if (rulerWord.empty())
        rulerWord = "Quor";
    for (int k = 0; k < kKingdoms; ++k) {
        kingdomNames[k] = kingdomWord + " " + std::to_string(k + 1);
        rulerNames[k] = rulerWord + " " + std::to_string(k + 1);
        // These defaults, with the first two kingdoms taking part, hold for an empty map. Only a
        // random map replaces them by the choices of the dialog.
        takesPart[k] = k < 2;
        civilisation[k] = 1;
    }
    if (m_showNewDialog) {
        for (int k = 0; k < kKingdoms; ++k) {
            TNewMapKingdom& kingdom = settings.kingdoms[k];
            // The dialog opens with as many kingdoms ticked as the last random map had players.
            kingdom.takesPart = k < settings.rndPlayers;
            kingdom.kingdomName = kingdomNames[k];
            kingdom.rulerName = rulerNames[k];
            // 0 stands for a random civilisation, which is drawn further down when the generator's
            // tables are filled.
            kingdom.civilisation = 0;
        }
        // Cancelling returns before the map is released, so the open map remains as it is.
        if (!m_host->AskNewMapSettings(settings))
            return false;
        m_host->ReleaseMap();
        if (settings.mode == 1)
            for (int k = 0; k < kKingdoms; ++k) {
                takesPart[k] = settings.kingdoms[k].takesPart;
                kingdomNames[k] = settings.kingdoms[k].kingdomName;
                rulerNames[k] = settings.kingdoms[k].rulerName;
                civilisation[k] = settings.kingdoms[k].civilisation;
            }
    } else {
        // The dialog is left out for one call only. OpenFailed clears the flag to get an empty map
        // without questions, and here it is set again.
        m_showNewDialog = true;
        settings.mode = 0;
        m_host->ReleaseMap();
    }
    m_host->BeginWait();
    const bool random = settings.mode == 1;
    DeleteContents();
    CloseMapFiles();
    m_pathName.clear();
    m_lastError.clear();

    BYTE races[kRandomMapPlayers] = {};
    BYTE numbers[kRandomMapPlayers] = {};
    int players = 0;
    int size = settings.emptySize;
    WORD terrainSet = settings.emptyTerrainSet;
    if (random) {
        size = settings.rndSize;
        terrainSet = settings.rndTerrainSet;
        // Packs the kingdoms that take part to the front of the tables. If 1, 3 and 4 take part,
        // numbers begins with 1, 3, 4 and players is 3; no more than kRandomMapPlayers fit.
        for (int k = 0; k < kKingdoms && players < kRandomMapPlayers; ++k)
            if (takesPart[k]) {
                races[players] = BYTE(civilisation[k] ? civilisation[k] : std::rand() % 3 + 1);
                numbers[players] = BYTE(k + 1);
                ++players;
            }
    }
    tagNewMapSettings record{};
    // An empty map comes from the generator too, as a map for two players with a chosen start
    // terrain and zeros where a random map passes its cliffs, trees, resources, items and towers.
    if (random)
        CreateMapStruct(&record, WORD(size), BYTE(players), BYTE(settings.rndType), DWORD(std::rand()), 0, 0,
                        BYTE(settings.rndPatches), BYTE(settings.rndRocks), BYTE(settings.rndCliffs),
                        BYTE(settings.rndAnimals), 0, BYTE(settings.rndTrees), BYTE(settings.rndResources),
                        BYTE(settings.rndItems), BYTE(settings.rndTowers), 0, 0, 0, 0, 0, 0, races, nullptr,
                        numbers, BYTE(settings.rndGateways));
    else
        CreateMapStruct(&record, WORD(size), 2, 0, DWORD(std::rand()), 1, BYTE(settings.emptyStartTerrain),
                        BYTE(settings.emptyPatches), BYTE(settings.emptyRocks), 0,
                        BYTE(settings.emptyAnimals), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                        nullptr, 0);

    // From here on a failure clears ok instead of returning, so that the generator's map is
    // closed, the title is reset and the wait state ends on every way out.
    bool ok = true;
    m_mapSize = size;
    const char* directory = nullptr;
    const char* setName = nullptr;
    if (QuorGetTerrainSetInfo(terrainSet, directory, setName) == 0 || !directory)
        ok = Fail("The terrain set of the new map is not installed.");
    if (ok)
        m_strTerrainSet = directory;
    // InitNewContent sizes the grid and the buckets from this value, so it is checked before
    // anything is built.
    if (ok && (size <= 0 || size % 8 != 0 || size > kMaxMapSize))
        ok = Fail("The new map's size is not one the editor makes.");
    tagMapHandle* map = nullptr;
    if (ok) {
        InitNewContent();
        map = QuorCreateRandomMap(&record);
        if (!map)
            ok = Fail("The random map generator made no map.");
    }
    // LoadTileGrid reads m_mapSize by m_mapSize tiles, so a map of another size would not fit its
    // buffer length.
    if (ok && map->mapSize != size) {
        ok = Fail("The random map generator made a map of another size.");
    }
    if (ok) {
        std::memcpy(m_mapData.data(), reinterpret_cast<const BYTE*>(map) + 36, kMapDataBlockSize);
        // The generator's own name for its maps is not the map's: a new map
        // has no name until the user gives one, or takes its file's name
        // when it is first saved.
        m_strName.clear();
        m_strAuthor = FieldText(map->author, sizeof map->author);
        m_flag78 = map->flag78;
        m_flag79 = map->flag79;
        m_mapOption = map->mapOption;
        m_gameType = map->gameType;
        m_condition = map->condition;
        m_limit = map->limit;
        m_value1 = map->conditionValue1;
        m_value2 = map->conditionValue2;
        // Replaces the names and participation that InitNewContent set as defaults. A civilisation
        // of 0 leaves the record's own value in place.
        for (int k = 0; k < kKingdoms; ++k) {
            BYTE* r = KingdomRecord(k + 1);
            SetRulerName(k + 1, rulerNames[k]);
            SetKingdomName(k + 1, kingdomNames[k]);
            r[KREC_TAKES_PART] = takesPart[k] ? 1 : 0;
            if (random && civilisation[k] != 0)
                r[KREC_CIVILISATION] = BYTE(civilisation[k]);
        }
        // The tiles come first because the objects are marked on the grid.
        ok = LoadTileGrid(map) && LoadObjects(map);
    }
    // The generator's map is closed whatever happened to it.
    if (map)
        CloseMapFile(map);
    if (ok) {
        m_nextObjectNumber = 1;
        AdvanceObjectNumber();
        // The generator's map is closed by now, so the document gets a temporary file of its own.
        // OnSaveDocument needs a file behind the map to copy from.
        ok = CloseMapFiles() && CreateTempMapFile();
    }
    // Whatever the outcome, the file the title named is no longer shown.
    SetUntitled();
    if (ok)
        m_host->AttachDocument(*this);
    else
        CloseMapFiles();
    m_host->EndWait();
    // A random map counts as unsaved work from the start, an empty one does not.
    m_modified = ok && random;
    return ok;
}

// ---- Open ----

void CQuorEditDoc::OpenFailed(const std::string& path) {
    std::string line1 = m_host->String(10168), line2 = m_host->String(10170);
    if (line1.empty())
        line1 = "This file could not be opened as a map.";
    if (line2.empty())
        line2 = "A new map is started instead.";
    std::string text = path + "\n" + line1 + "\n" + line2;
    if (!m_lastError.empty())
        text += "\n" + m_lastError;
    m_host->ShowMessage(text);
    // The next OnNewDocument finds the flag cleared and makes an empty map without opening its
    // dialog. The flag must therefore be cleared before the request is posted.
    m_showNewDialog = false;
    m_host->PostNewMap();
}

bool CQuorEditDoc::OnOpenDocument(const std::string& path) {
    m_host->ReleaseMap();
    m_lastError.clear();
    // The old files are closed before the new one is opened, so the map that is already open can
    // be opened again from the same path.
    bool ok = CloseMapFiles() || Fail("The map open before could not be closed.");
    if (ok) {
        m_openMap = OpenMapFile(path.c_str());
        if (!m_openMap)
            ok = Fail("It is not a map file of this editor's version, or it cannot be read.");
    }
    if (ok) {
        DeleteContents();
        // The size comes from the file and decides how much is allocated later, so it is checked
        // before InitNewContent runs.
        const int size = m_openMap->mapSize;
        if (size <= 0 || size > kMaxMapSize || size % 8 != 0)
            ok = Fail("Its size of " + std::to_string(size) + " tiles is not a map size.");
    }
    if (ok) {
        m_openMapPath = path;
        // Size and terrain set go in before InitNewContent, which builds from them. The rest of
        // the header follows after it, because InitNewContent resets the map data and the options.
        m_mapSize = m_openMap->mapSize;
        m_strTerrainSet = FieldText(m_openMap->terrainSet, sizeof m_openMap->terrainSet);
        InitNewContent();
        if (!m_terrainLoaded)
            ok = Fail("Its terrain set \"" + m_strTerrainSet + "\" is not installed.");
    }
    if (ok) {
        CopyHeaderIn(*m_openMap);
        ok = ReadSections(m_openMap);
    }
    if (ok) {
        // The counters go on after the entries just read: with three rules in the map the next new
        // rule is number 4.
        m_scenario.nextRuleNumber = int(m_scenario.rules.size()) + 1;
        m_scenario.nextActionNumber = int(m_scenario.actions.size()) + 1;
        m_scenario.nextEventNumber = int(m_scenario.events.size()) + 1;
        m_scenario.nextConversationNumber = int(m_scenario.conversations.size()) + 1;
        m_nextSoundNumber = int(m_sounds.size()) + 1;
        m_nextObjectNumber = 1;
        AdvanceObjectNumber();
        SetPathName(path);
        m_host->AddToRecentFiles(path);
        m_host->AttachDocument(*this);
    }
    // Set after all reading, so whatever the loading steps did to the flag does not count as a
    // change by the user.
    m_modified = false;
    if (!ok) {
        // Nothing of the refused map stays open or half loaded, and the
        // title no longer names the map that was shown before.
        DeleteContents();
        CloseMapFiles();
        SetUntitled();
        // Comes last because it asks for a new map, which has to start from an emptied document.
        OpenFailed(path);
    }
    return ok;
}

bool CQuorEditDoc::ReadSections(tagMapHandle* map) {
    // The chain stops at the first section that fails, with that section's message. Kingdoms are
    // read before objects, since LoadObjects compares titles with player names of this document.
    // The result of the song list is dropped, so a map without one still opens.
    return LoadDescription(map) && LoadKingdoms(map) && LoadDiplomacy(map) && LoadKingdomLists(map) &&
           LoadTileGrid(map) && LoadObjects(map) && LoadScenarioLists(map) && LoadCustomSounds(map) &&
           (LoadMusicList(map), true) && LoadConversations(map);
}

bool CQuorEditDoc::LoadDescription(tagMapHandle* map) {
    const DWORD size = map->descriptionSize;
    m_strDescription.clear();
    if (size == 0)
        return true;
    // Tested before the buffer is allocated, so a damaged size cannot ask for gigabytes of memory.
    if (size > kMaxDescriptionSize)
        return Fail("Its description is longer than a description can be.");
    // One byte more than the section, so that a text without its zero byte
    // still ends inside the buffer.
    std::vector<char> buffer(size + 1, 0);
    if (ReadDescription(map, buffer.data(), size, size) != nullptr)
        return Fail("Its description cannot be read.");
    // Copies up to the first zero byte; anything stored behind it in the section is left out.
    m_strDescription = buffer.data();
    return true;
}

bool CQuorEditDoc::LoadKingdoms(tagMapHandle* map) {
    if (OpenTmpFile(map, "kingdominfo", 0) != nullptr)
        return Fail("Its kingdoms cannot be read.");
    // The section is opened here only to learn its size and closed again at once; ReadKingdomInfo
    // does the actual reading.
    const DWORD size = GetTmpFileSize();
    CloseTmpFile(map);
    // Whole records only, at most eight; kingdoms the section does not hold
    // keep their defaults.
    if (size == 0 || size % kKingdomRecordSize != 0 || size > kKingdoms * kKingdomRecordSize)
        return Fail("Its kingdom records are damaged: the section holds " + std::to_string(size) + " bytes.");
    // Reading goes into a copy of the default records. A section with two records replaces
    // kingdoms 1 and 2 and leaves 3 to 8 as they were, and a failed read changes none.
    std::vector<BYTE> records = m_kingdoms;
    if (ReadKingdomInfo(map, records.data(), 0xFFFFFFFFu, DWORD(records.size())) != nullptr)
        return Fail("Its kingdoms cannot be read.");
    m_kingdoms = records;
    for (int k = 1; k <= kKingdoms; ++k) {
        BYTE* r = KingdomRecord(k);
        // The cast to a signed value matters: 0xFFFF must become -1 and not 65535.
        const int x = static_cast<std::int16_t>(LoadLE16(r + KREC_START_X));
        const int y = static_cast<std::int16_t>(LoadLE16(r + KREC_START_Y));
        // Only the pair -1, -1 means no start location. With x = -1 and y = 5 the record is
        // refused, as is a tile at or beyond the map size.
        if ((x != -1 || y != -1) && (x < 0 || y < 0 || x >= m_mapSize || y >= m_mapSize))
            return Fail("The start location of kingdom " + std::to_string(k) + " lies off the map.");
        CStartLocationFlag* start = m_startLocations[k - 1].get();
        start->tileX = static_cast<std::int16_t>(x);
        start->tileY = static_cast<std::int16_t>(y);
    }
    return true;
}

bool CQuorEditDoc::LoadDiplomacy(tagMapHandle* map) {
    // A map made by the random map generator has no diplomacy of its own;
    // its kingdoms start with the default relations.
    if (OpenTmpFile(map, "diplomacy", 0) != nullptr) {
        m_diplomacy = TDiplomacy();
        return true;
    }
    BYTE bytes[TDiplomacy::kStoredSize];
    // The length must match exactly. The result is kept until the section is closed, so a bad
    // section does not stay open.
    const bool ok = GetTmpFileSize() == sizeof bytes && ReadTmpFile(map, bytes, sizeof bytes) == nullptr;
    CloseTmpFile(map);
    if (!ok || !m_diplomacy.Read(bytes, sizeof bytes))
        return Fail("Its diplomacy is damaged.");
    return true;
}

bool CQuorEditDoc::LoadKingdomLists(tagMapHandle* map) {
    for (int list = 0; list < LIST_COUNT; ++list) {
        const char* section = KingdomListSection(list);
        // Maps from the random map generator carry no lists: eight empty ones.
        if (OpenTmpFile(map, section, 0) != nullptr)
            continue;
        const DWORD size = GetTmpFileSize();
        std::vector<BYTE> bytes(size);
        bool ok = size <= kKingdomListBufferSize;
        if (ok && size > 0)
            ok = ReadTmpFile(map, bytes.data(), size) == nullptr;
        CloseTmpFile(map);
        if (!ok)
            return Fail(std::string("Its section ") + section + " cannot be read or is too long.");
        // Each kingdom's names follow one another, each ended by a zero byte, and an empty name
        // ends the kingdom's list. The bytes "ab", 0, "cd", 0, 0, 0 give kingdom 1 two names and
        // kingdom 2 none. Bytes after the eighth list are ignored.
        std::size_t pos = 0;
        for (int k = 0; k < kKingdoms; ++k) {
            while (true) {
                // Tested before each name, so a section that stops before all eight lists are
                // closed is refused instead of read beyond its end.
                if (pos >= bytes.size())
                    return Fail(std::string("Its section ") + section + " ends inside the lists.");
                const BYTE* start = bytes.data() + pos;
                const BYTE* end = static_cast<const BYTE*>(std::memchr(start, 0, bytes.size() - pos));
                if (!end)
                    return Fail(std::string("Its section ") + section + " holds a name without its end.");
                const std::size_t length = std::size_t(end - start);
                // Steps over the zero byte too. This comes before the test for an empty name, so
                // the next kingdom starts behind the end mark.
                pos += length + 1;
                if (length == 0)
                    break;
                m_lists[k][list].emplace_back(reinterpret_cast<const char*>(start), length);
            }
        }
    }
    return true;
}

bool CQuorEditDoc::LoadTileGrid(tagMapHandle* map) {
    // Each tile is a 16-bit word: a map of 128 by 128 tiles needs 32768 bytes.
    const DWORD bytes = DWORD(m_mapSize) * DWORD(m_mapSize) * 2;
    std::vector<WORD> words(std::size_t(m_mapSize) * m_mapSize, 0);
    if (ReadTiles(map, words.data(), bytes, bytes) != nullptr)
        return Fail("Its tiles cannot be read.");
    if (!m_grid || !m_grid->LoadTileWords(words.data(), m_mapSize))
        return Fail("Its tiles hold terrains or cliff pieces the terrain set does not have.");
    // A tile word may have several spellings for the same ground (a tile of
    // one terrain carries any corner mask); every tile the designer leaves
    // as it is keeps the spelling it was read with.
    m_loadedTileWords = std::move(words);
    // Taken straight after loading, while grid and file still agree. SaveTileGrid compares against
    // this copy to find the tiles that were edited.
    m_loadedGridWords = m_grid->SaveTileWords();
    return true;
}

bool CQuorEditDoc::LoadObjects(tagMapHandle* map) {
    // Set for the whole reading and cleared at the end. The loop leaves by break and not by
    // return, so that the flag is cleared, the section closed and the objects already made are
    // freed after a failure.
    m_loading = true;
    std::vector<CVisualObj*> numbered, unnumbered;
    // A map without objects has no objects section.
    const bool hasObjects = OpenTmpFile(map, "objects", 0) == nullptr;
    // A missing section is an error only when the header states that there are objects.
    bool ok = hasObjects || map->objectCount == 0 || Fail("Its objects cannot be read.");
    tagTObjectInfo info;
    if (hasObjects)
        ok = GetFirstInfo(map, info) == nullptr || Fail("Its objects cannot be read.");
    std::vector<BYTE> buffer(kObjectBufferSize);
    while (ok && hasObjects && info.moreRecords) {
        const WORD classId = DecodeClass(info.storedClass);
        const DWORD length = info.length;
        // The length comes from the file and is checked before the record goes into the fixed
        // buffer.
        if (length > kObjectBufferSize) {
            ok = Fail("An object record of class " + std::to_string(classId) + " is longer than any object.");
            break;
        }
        if (ReadNextObject(map, info, buffer.data(), DWORD(buffer.size())) != nullptr) {
            ok = Fail("Its objects section ends inside a record.");
            break;
        }
        TObjRecord rec(buffer.begin(), buffer.begin() + length);
        TObjectDef* def = FindObjectDef(classId, 1);
        CVisualObj* obj = nullptr;
        // A class with a known record length must pass the soundness check before an object is
        // built from its bytes. A class without one goes on to be kept as raw data.
        if (def && RequiredRecordLength(classId) != 0) {
            if (!IsObjectRecordSound(rec, classId, m_mapSize)) {
                ok = Fail("An object of class " + std::to_string(classId) +
                          " is damaged or stands off the map.");
                break;
            }
            obj = CreateMapObject(rec, def);
        }
        if (!obj) {
            // A class the editor does not edit is kept as it was read.
            const int x = static_cast<std::int16_t>(RecordWord(rec, 8));
            const int y = static_cast<std::int16_t>(RecordWord(rec, 10));
            // Even an object the editor cannot interpret needs a full base record and a tile on
            // the map. The words at 8 and 10 are its column and row.
            if (rec.size() < kObjectBaseSize || x < 0 || y < 0 || x >= m_mapSize || y >= m_mapSize) {
                ok = Fail("An object of class " + std::to_string(classId) +
                          " is damaged or stands off the map.");
                break;
            }
            obj = new CKeptObject(rec, classId, def);
        }
        (obj->number != 0 && obj->number != kNoObjectNumber ? numbered : unnumbered).push_back(obj);
    }
    // Numbered objects first, in the order they were read, so that they keep
    // their numbers and a map saved again keeps its order.
    std::vector<CVisualObj*> read = std::move(numbered);
    // Objects without a number are added last, when every number used in the file is already
    // taken.
    read.insert(read.end(), unnumbered.begin(), unnumbered.end());
    CloseTmpFile(map);
    for (CVisualObj* obj : read) {
        // After a failure the objects read so far belong to no one else, so they are deleted here.
        if (!ok) {
            delete obj;
            continue;
        }
        const WORD number = obj->number;
        if (number != 0 && number != kNoObjectNumber && m_numbers[number] != nullptr)
            obj->number = 0; // a number used twice: the second object gets a new one
        // An accepted object belongs to the document from here on. A refused one is deleted, and
        // loading goes on without it.
        if (!AddObject(obj))
            delete obj;
    }
    if (ok && map->objExtSize != 0) {
        const DWORD size = map->objExtSize;
        std::vector<BYTE> ext(size);
        // The section must consist of whole records; a remainder means that it was cut short or is
        // no text section.
        if (size % kObjExtRecordSize != 0 || ReadObjExtData(map, ext.data(), size) != nullptr) {
            ok = Fail("The texts of its objects are damaged.");
        } else {
            for (std::size_t at = 0; at + kObjExtRecordSize <= ext.size(); at += kObjExtRecordSize) {
                BYTE* rec = ext.data() + at;
                // The texts are matched by object number, which is why all objects must be added
                // first. Records for a number without such an object are skipped.
                auto* obj = dynamic_cast<CQuorObj*>(FindObjectByNumber(LoadLE16(rec)));
                if (!obj)
                    continue;
                const std::string title = FieldText(rec + 34, 32);
                // A title that only repeats the owner's player name is cleared before the object
                // takes its texts, so it does not count as a title of its own.
                if (!title.empty() && title == GetPlayerName(obj->owner, this))
                    std::memset(rec + 34, 0, 32);
                obj->SetTexts(reinterpret_cast<const char*>(rec), kObjExtRecordSize);
            }
        }
    }
    m_loading = false;
    return ok;
}

bool CQuorEditDoc::LoadScenarioLists(tagMapHandle* map) {
    return m_scenario.LoadScenarioLists(map) || Fail(m_scenario.Message());
}

bool CQuorEditDoc::LoadCustomSounds(tagMapHandle* map) {
    const DWORD size = map->soundsSize;
    if (size == 0)
        return true;
    // An oversized or uneven length is refused before the buffer is allocated.
    if (size > kMaxSoundsSize || size % kSoundRecordSize != 0)
        return Fail("Its sound sources are damaged.");
    std::vector<BYTE> bytes(size);
    if (OpenTmpFile(map, "sounds", 0) != nullptr)
        return Fail("Its sound sources cannot be read.");
    // The section may be longer than the header says, in which case only the stated bytes are
    // read. A shorter one is an error.
    const bool ok = GetTmpFileSize() >= size && ReadTmpFile(map, bytes.data(), size) == nullptr;
    CloseTmpFile(map);
    if (!ok)
        return Fail("Its sound sources are shorter than its header says.");
    for (std::size_t at = 0; at < bytes.size(); at += kSoundRecordSize) {
        TObjRecord rec(bytes.begin() + at, bytes.begin() + at + kSoundRecordSize);
        auto sound = std::make_unique<CSoundObj>(rec);
        sound->def = FindObjectDef(131, 1);
        // Checked while the sound is still local, so one that stands off the map never enters the
        // list.
        if (sound->tileX < 0 || sound->tileY < 0 || sound->tileX >= m_mapSize || sound->tileY >= m_mapSize)
            return Fail("A sound source stands off the map.");
        m_sounds.push_back(std::move(sound));
    }
    return true;
}

bool CQuorEditDoc::LoadMusicList(tagMapHandle*) {
    m_songs.clear();
    // The switch is on only while the file is being opened. It is turned off before the result is
    // tested, so the early return cannot leave it on.
    QuorEnableFirstLevelFileOperations(1);
    CHashIni* ini = ZykvOpenIni(kSongsFile, 65);
    QuorEnableFirstLevelFileOperations(0);
    if (!ini)
        return false;
    std::int32_t count = 0;
    // The upper limit keeps a damaged count from running the loop for billions of steps. Songs
    // count from 1.
    if (ini->Get("MUSIC", "SONGSNUMBER", count) == nullptr)
        for (std::int32_t i = 1; i <= count && i <= 0xFFFF; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "SONG%d", static_cast<int>(i));
            char name[kMaxSongNameLength + 1] = {};
            // A missing key is skipped and the following songs move up: SONG1 and SONG3 become
            // songs 1 and 2 and are saved under those numbers.
            if (ini->Get("MUSIC", key, name, sizeof name) == nullptr)
                m_songs.emplace_back(name);
        }
    ZykvCloseIni(ini);
    return true;
}

bool CQuorEditDoc::LoadConversations(tagMapHandle* map) {
    // The size is tested here, before the scenario reads the section and allocates for it.
    if (map->convSize > kMaxConvSize)
        return Fail("Its conversations are longer than conversations can be.");
    return m_scenario.LoadConversations(map) || Fail(m_scenario.Message());
}

// ---- Save ----

bool CQuorEditDoc::WriteSections(tagMapHandle* map) {
    if (!(SaveDescription(map) && SaveKingdoms(map) && SaveDiplomacy(map) && SaveKingdomLists(map) &&
          SaveTileGrid(map)))
        return false;
    // The copied header still holds the count of the last save. It starts from zero again for the
    // objects about to be written, and SaveObjects reads it afterwards to see whether there were
    // any.
    map->objectCount = 0;
    return SaveObjects(map) && SaveScenarioLists(map) && SaveCustomSounds(map) && SaveMusicList(map) &&
           SaveConversations(map);
}

bool CQuorEditDoc::OnSaveDocument(const std::string& path) {
    m_lastError.clear();
    if (path.empty())
        return Fail("No file name was given.");
    // Without an opened map the document has never been saved, and its temporary file is the
    // source of the copy.
    const bool fromTemp = m_openMap == nullptr;
    const std::string source = fromTemp ? g_tempMapPath : m_openMapPath;
    if (source.empty() || (fromTemp && !m_tempMap))
        return Fail("The map has no file behind it.");
    // The map is written into a staging copy in the target's folder, under
    // the target's own file name (the map's sections carry that name), and
    // renamed over the target only when every section was written.
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail("The folder " + folder.string() + " does not exist.");
    std::string stagingDir;
    for (int n = 0; n < 1000 && stagingDir.empty(); ++n) {
        const fs::path candidate =
            folder / (".quoredit-save-" + std::to_string(TickCount()) + "-" + std::to_string(n));
        // Creating a folder that already exists returns false, so the loop tries the next number
        // and ends only with a fresh folder that this save owns. Tick 6699 gives
        // ".quoredit-save-6699-0" first.
        if (fs::create_directory(candidate, ec))
            stagingDir = candidate.string();
    }
    if (stagingDir.empty())
        return Fail("No file can be written in the folder " + folder.string() + ".");
    const std::string staging = (fs::path(stagingDir) / target.filename()).string();

    // The map's own file is closed while it is copied; it is opened again
    // afterwards whatever happens.
    tagMapHandle*& current = fromTemp ? m_tempMap : m_openMap;
    bool ok = CloseMapFile(current) == 0 || Fail("The map's file cannot be closed.");
    // The name refers to the member itself. Clearing it makes sure that no closed handle remains
    // in the document while the copy is made.
    current = nullptr;
    // The destination is the first argument. Copying the whole file carries over sections that the
    // steps below do not rewrite.
    ok = ok && (QuorCopyFile(staging.c_str(), source.c_str()) == nullptr ||
                Fail("The map cannot be copied to " + path + "."));
    tagMapHandle* map = ok ? OpenMapFile(staging.c_str()) : nullptr;
    if (ok && !map)
        ok = Fail("The copy of the map cannot be opened.");
    // A map without a name of its own takes its file's name.
    const std::string givenName = m_strName;
    // The title is cut to its field without the last zero byte: saving to "Isle.wmp" gives the
    // title "Isle". The size is taken from the type alone, so a null map does no harm here.
    if (m_strName.empty())
        m_strName = target.stem().string().substr(0, sizeof map->title - 1);
    if (ok) {
        // The header fields go in first because the sections build on them.
        CopyHeaderOut(*map);
        ok = WriteSections(map);
        if (ok) {
            ++map->saveCounter;
            // The header is written after the sections, since these set counts and sizes in it,
            // such as the number of players and the length of the texts.
            ok = WriteHeader(map) == nullptr || Fail("The map's header cannot be written.");
        }
        ok = ok && (FlushMapFile(map) == nullptr || Fail("The map cannot be written to disk."));
    }
    // The copy must be closed before it is renamed and opened under its final name.
    if (map)
        CloseMapFile(map);
    if (ok) {
        // The staging folder lies inside the target's folder, so the rename stays on one file
        // system and replaces the old map in a single step.
        fs::rename(staging, target, ec);
        if (ec)
            ok = Fail("The saved map cannot be moved to " + path + ": " + ec.message());
    }
    // After a successful rename there is no file left here. The folder can be removed only when it
    // is empty, so the file goes first.
    RemoveFile(staging);
    fs::remove(stagingDir, ec);
    if (!ok) {
        // The map goes on from the file it came from, as it was.
        m_strName = givenName;
        // The source was only copied from, so it can be opened again and the map can still be
        // saved later. The borrowed title is taken back as well.
        current = OpenMapFile(source.c_str());
        return false;
    }
    // The saved file now takes over as the source of the next save, so the temporary one is no
    // longer needed. Its handle was already cleared before the copy.
    if (fromTemp) {
        RemoveFile(g_tempMapPath);
        g_tempMapPath.clear();
    }
    m_openMap = OpenMapFile(path.c_str());
    if (!m_openMap)
        return Fail("The saved map cannot be opened again.");
    m_openMapPath = path;
    m_modified = false;
    return true;
}

bool CQuorEditDoc::SaveDescription(tagMapHandle* map) {
    // The length includes the closing zero byte, so an empty description is written as one byte.
    return WriteDescription(map, m_strDescription.c_str(), DWORD(m_strDescription.size() + 1)) == nullptr ||
           Fail("The description cannot be written.");
}

bool CQuorEditDoc::SaveKingdoms(tagMapHandle* map) {
    map->mapKind = 2;
    BYTE taking = 0;
    for (int k = 1; k <= kKingdoms; ++k) {
        BYTE* r = KingdomRecord(k);
        if (r[KREC_TAKES_PART])
            ++taking;
        const CStartLocationFlag* start = m_startLocations[k - 1].get();
        // The flags hold the current start locations, and the records are brought up to date only
        // here. A missing flag or a position of -1 is stored as 0xFFFF.
        StoreLE16(r + KREC_START_X, static_cast<WORD>(start ? start->tileX : -1));
        StoreLE16(r + KREC_START_Y, static_cast<WORD>(start ? start->tileY : -1));
    }
    map->playerCount = taking;
    // The record count comes from the header, where CopyHeaderOut has put it.
    return WriteKingdomInfo(map, m_kingdoms.data(), DWORD(map->kingdomCount * kKingdomRecordSize)) ==
               nullptr ||
           Fail("The kingdoms cannot be written.");
}

bool CQuorEditDoc::SaveDiplomacy(tagMapHandle* map) {
    BYTE bytes[TDiplomacy::kStoredSize];
    m_diplomacy.Write(bytes);
    bool ok = OpenTmpFile(map, "diplomacy", 1) == nullptr;
    ok = ok && WriteTmpFile(map, bytes, sizeof bytes) == nullptr;
    CloseTmpFile(map);
    return ok || Fail("The diplomacy cannot be written.");
}

bool CQuorEditDoc::SaveKingdomLists(tagMapHandle* map) {
    for (int list = 0; list < LIST_COUNT; ++list) {
        std::vector<BYTE> bytes;
        for (int k = 0; k < kKingdoms; ++k) {
            // Empty names are left out because an empty name ends a kingdom's list. All eight end
            // marks are always written, so a section without names is eight zero bytes.
            for (const std::string& name : m_lists[k][list])
                if (!name.empty())
                    PutString(bytes, name);
            bytes.push_back(0);
        }
        bool ok = OpenTmpFile(map, KingdomListSection(list), 1) == nullptr;
        ok = ok && WriteTmpFile(map, bytes.data(), DWORD(bytes.size())) == nullptr;
        CloseTmpFile(map);
        if (!ok)
            return Fail(std::string("The list ") + KingdomListSection(list) + " cannot be written.");
    }
    return true;
}

bool CQuorEditDoc::SaveTileGrid(tagMapHandle* map) {
    if (!m_grid)
        return Fail("The map has no tiles.");
    std::vector<WORD> words = m_grid->SaveTileWords();
    // A tile whose grid word is the same as after loading gets back the word from the file. If the
    // file had 0x0F12 and the grid returned 0x0012 for it, an untouched tile is written as 0x0F12
    // again. When the lengths differ, the grid's words are written as they are.
    if (m_loadedTileWords.size() == words.size() && m_loadedGridWords.size() == words.size())
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i] == m_loadedGridWords[i])
                words[i] = m_loadedTileWords[i];
    return WriteTiles(map, words.data(), DWORD(words.size() * 2)) == nullptr ||
           Fail("The tiles cannot be written.");
}

bool CQuorEditDoc::SaveObjects(tagMapHandle* map) {
    std::vector<CVisualObj*> castles, deposits, others;
    std::vector<CQuorObj*> extended;
    // Sorts the objects into three groups, written one after another: class 44, then classes 76
    // and 78, then the rest. Within a group the order of AllObjects is kept.
    for (CVisualObj* obj : AllObjects()) {
        const WORD classId = obj->GetClassId();
        if (classId == 44)
            castles.push_back(obj);
        else if (classId == 76 || classId == 78)
            deposits.push_back(obj);
        else
            others.push_back(obj);
        if (obj->HasTexts())
            if (auto* quorObj = dynamic_cast<CQuorObj*>(obj))
                extended.push_back(quorObj);
    }
    bool ok = OpenTmpFile(map, "objects", 1) == nullptr || Fail("The objects cannot be written.");
    for (const auto* group : {&castles, &deposits, &others})
        for (CVisualObj* obj : *group) {
            // The break leaves only the inner loop, but ok stays false and ends the remaining
            // groups at their first object.
            if (!ok)
                break;
            if (obj->Write(map, this) != 0)
                ok = Fail("The object " + std::to_string(obj->number) + " cannot be written.");
        }
    CloseTmpFile(map);
    // A map without objects must not keep the section copied from its former file. LoadObjects
    // accepts the missing section because the count is 0.
    if (!ok || map->objectCount == 0)
        DeleteTmpFile(map, "objects");
    if (!ok)
        return false;
    if (extended.empty()) {
        // The copy may still hold the texts of an earlier save, so section and size are both
        // removed.
        DeleteTmpFile(map, "objext");
        map->objExtSize = 0;
        return true;
    }
    std::vector<BYTE> ext(extended.size() * kObjExtRecordSize, 0);
    for (std::size_t i = 0; i < extended.size(); ++i) {
        BYTE* rec = ext.data() + i * kObjExtRecordSize;
        const CQuorObj* obj = extended[i];
        // The fields lie where LoadObjects looks for them: number at 0, name at 2, title at 34 and
        // the two texts at 66 and 130. Name and title keep 31 characters, the texts 63 each.
        StoreLE16(rec, obj->number);
        PutField(rec + 2, 32, obj->name);
        PutField(rec + 34, 32, obj->title);
        PutField(rec + 66, 64, obj->text);
        PutField(rec + 130, 64, obj->text2);
    }
    if (WriteObjExtData(map, ext.data(), DWORD(ext.size())) != nullptr) {
        DeleteTmpFile(map, "objext");
        map->objExtSize = 0;
        return Fail("The texts of the objects cannot be written.");
    }
    map->objExtSize = DWORD(ext.size());
    return true;
}

bool CQuorEditDoc::SaveScenarioLists(tagMapHandle* map) {
    return m_scenario.SaveScenarioLists(map) || Fail(m_scenario.Message());
}

bool CQuorEditDoc::SaveCustomSounds(tagMapHandle* map) {
    // The size is entered again only after a successful write, so on every other way out the
    // header states no sounds.
    map->soundsSize = 0;
    if (m_sounds.empty()) {
        DeleteTmpFile(map, "sounds");
        return true;
    }
    std::vector<BYTE> bytes;
    for (const auto& sound : m_sounds) {
        const TObjRecord rec = sound->SoundRecord();
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    bool ok = OpenTmpFile(map, "sounds", 1) == nullptr;
    ok = ok && WriteTmpFile(map, bytes.data(), DWORD(bytes.size())) == nullptr;
    CloseTmpFile(map);
    if (!ok)
        return Fail("The sound sources cannot be written.");
    map->soundsSize = DWORD(bytes.size());
    return true;
}

bool CQuorEditDoc::SaveMusicList(tagMapHandle*) {
    CHashIni* ini = ZykvCreateIni();
    if (!ini)
        return Fail("The song list cannot be made.");
    // Two songs are written as SONGSNUMBER 2 with SONG1 and SONG2, which is the form LoadMusicList
    // counts through.
    ini->Set("MUSIC", "SONGSNUMBER", static_cast<std::int32_t>(m_songs.size()));
    for (std::size_t i = 0; i < m_songs.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "SONG%d", static_cast<int>(i + 1));
        ini->Set("MUSIC", key, m_songs[i].c_str());
    }
    QuorEnableFirstLevelFileOperations(1);
    const TError err = ini->Save(kSongsFile);
    // Turned off before the error is examined, so a failed save does not leave the switch on.
    QuorEnableFirstLevelFileOperations(0);
    ZykvCloseIni(ini);
    return err == nullptr || Fail("The song list cannot be written.");
}

bool CQuorEditDoc::SaveConversations(tagMapHandle* map) {
    return m_scenario.SaveConversations(map) || Fail(m_scenario.Message());
}

// ---- Save under a name and close ----

bool CQuorEditDoc::DoSave(const std::string& path, bool replace) {
    std::string name = path;
    // An empty path asks the user. With replace set, the document takes over the name after the
    // save; without it, path, title and the list of recent files stay as they are.
    if (name.empty()) {
        name = m_pathName;
        if (replace && name.empty())
            name = ProposedFileName();
        if (!m_host->PromptMapFileName(name, replace ? 61441 : 61444, false))
            return false;
    }
    // Recorded before the save starts, so it also names the target of a save that failed.
    m_lastSaveTarget = name;
    m_host->BeginWait();
    const bool ok = OnSaveDocument(name);
    m_host->EndWait();
    // A failed save touched no file the user had: the staging copy is gone
    // and the target is as it was.
    if (!ok)
        return false;
    m_host->SetLastMapFolder(fs::path(name).parent_path().string());
    if (replace) {
        SetPathName(name);
        m_host->AddToRecentFiles(name);
    }
    return true;
}

bool CQuorEditDoc::OnFileSave() {
    // A map never saved is saved under a name the user gives.
    return DoSave(m_pathName, m_pathName.empty());
}

bool CQuorEditDoc::OnFileSaveAs() {
    m_saveAs = true;
    std::string name;
    // The lambda gives cancel and save one common way out, so m_saveAs is always cleared below.
    const bool ok = [&] {
        std::string chosen = ProposedFileName();
        if (!m_host->PromptMapFileName(chosen, 61441, false))
            return false;
        // Saving onto the map's own file is a plain save.
        return DoSave(chosen, !SameFile(chosen, m_pathName));
    }();
    m_saveAs = false;
    return ok;
}

void CQuorEditDoc::OnCloseDocument() {
    // Closes without asking about unsaved changes. The temporary file of a map never saved is
    // deleted here.
    CloseMapFiles();
    DeleteContents();
    m_pathName.clear();
    m_title.clear();
    m_modified = false;
}

CRnd& EditorRandom() {
    // One generator is shared by all callers, and InitNewContent seeds it anew for each map.
    static CStdRnd random;
    return random;
}

// ---- Buffer helpers ----

void PutU8(std::vector<BYTE>& out, BYTE v) {
    out.push_back(v);
}

void PutU16(std::vector<BYTE>& out, WORD v) {
    ByteWriter(out).U16(v);
}

void PutU32(std::vector<BYTE>& out, DWORD v) {
    ByteWriter(out).U32(v);
}

void PutString(std::vector<BYTE>& out, const std::string& s) {
    // A zero byte inside the text would end it early for a reader, so names must not contain one.
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

int GetBitmapKind(const std::string& path) {
    // Room for the 14-byte file header and the 40-byte information header of a bitmap. A shorter
    // file yields 0.
    BYTE header[14 + 40];
    DWORD read = 0;
    if (ZykvReadFromFile(path.c_str(), header, sizeof header, read) != nullptr || read < sizeof header)
        return 0;
    // The bytes "BM" at the start of a bitmap read as 0x4D42 in little-endian order.
    if (LoadLE16(header) != 0x4D42)
        return 0;
    // Byte 14 + 14 = 28 holds the bits per pixel: 16 gives kind 2, every other depth kind 1.
    return LoadLE16(header + 14 + 14) == 16 ? 2 : 1;
}

void FindFilesInMap(const char* pattern, const char* folder, std::vector<std::string>& out) {
    QuorEnableFirstLevelFileOperations(1);
    out.clear();
    TFileFind* found = QuorFindFiles(folder, pattern);
    // The paths are copied into the output before the list of found files is released. Without a
    // match the output is empty, as it was cleared first.
    for (const TFileFind* f = found; f; f = f->next)
        out.emplace_back(f->path);
    QuorCancelFindFiles(found);
    QuorEnableFirstLevelFileOperations(0);
}
