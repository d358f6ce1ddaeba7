// The map document: one map while it is edited. It holds the header's
// settings, name, author and description, the terrain set, the tile grid,
// the eight kingdoms with their start locations, diplomacy and forbidden and
// initial lists, the placed objects (numbered, filed in buckets of 8 x 8
// tiles or in the large-object list, and sorted into kind lists), the sound
// sources, the scenario actions, events and rules, the conversations and the
// songs. It makes new maps (empty or random) through the library's random
// map generator, reads map files and writes them back section by section.
//
// A map being edited always has a file behind it: the map file it was opened
// from (or last saved to), or, for a map never saved, a temporary map file in
// the system's temporary folder. Saving never writes into the user's file:
// the map is copied to a staging file in the target's folder, written there
// and renamed over the target, so a failed save leaves the old file whole.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/Colors.h"
#include "gamedata/mapfile/Diplomacy.h"
#include "mapeditor/model/DocumentHost.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/ScenarioLists.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSoundObj;
class CStartLocationFlag;
struct tagMapHandle;

constexpr int kKingdoms = 8;
constexpr int kPlayerColourCount = 12;
constexpr std::size_t kKingdomRecordSize = 152;
constexpr std::size_t kObjExtRecordSize = 258;
constexpr std::size_t kMapDataBlockSize = 40;
constexpr std::size_t kKingdomListBufferSize = 32768;
constexpr std::size_t kMaxSongNameLength = 259;
// Object numbers 1 to 65534; 0 and 65535 mean none.
constexpr WORD kNoObjectNumber = 0xFFFF;
constexpr std::size_t kObjectNumberSlots = 65535;

// Offsets of a kingdom record.
enum : std::size_t {
    KREC_NAME = 0,
    KREC_RULER = 32,
    KREC_TAKES_PART = 64,
    KREC_NUMBER = 66,
    KREC_START_VALUE = 67,
    KREC_GOLD = 68,
    KREC_START_X = 84,
    KREC_START_Y = 86,
    KREC_CIVILISATION = 88,
    KREC_VALUE121 = 121,
};

// The five per-kingdom name lists, in their sections' order.
enum EKingdomList : int {
    LIST_FORBIDDEN_BUILDINGS,
    LIST_FORBIDDEN_UNITS,
    LIST_FORBIDDEN_RESEARCHES,
    LIST_INITIAL_RESEARCHES,
    LIST_FORBIDDEN_UPGRADES,
    LIST_COUNT
};
const char* KingdomListSection(int list);

// A filter of the spatial queries.
using TObjectFilter = std::function<bool(const CVisualObj&)>;

class CQuorEditDoc : public CObjectDocument {
public:
    CQuorEditDoc();
    ~CQuorEditDoc() override;
    CQuorEditDoc(const CQuorEditDoc&) = delete;
    CQuorEditDoc& operator=(const CQuorEditDoc&) = delete;

    // The program around the document; null puts back the silent base.
    void SetHost(CDocumentHost* host);
    CDocumentHost& Host() const { return *m_host; }

    // ---- The framework's document ----
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    // The file name a save proposes: the map's file, else the title whole
    // (blanks kept) with the map file's extension.
    std::string ProposedFileName() const;

    // New: an empty or random map from the new-map settings (the dialog
    // first, unless the show-dialog flag is off). False when the dialog is
    // cancelled (the map stays) or a step fails.
    bool OnNewDocument();
    // Open: reads every section of the map file. A map that cannot be read
    // is refused with a message; the editor goes on with a new map and the
    // answer is false.
    bool OnOpenDocument(const std::string& path);
    // Save: writes the map to `path` through a staging file renamed over
    // it; false at the first failing step, the previous file kept whole and
    // the document still marked modified.
    bool OnSaveDocument(const std::string& path);
    // Save or Save As: with no path the user is asked (replace: Save As).
    bool DoSave(const std::string& path, bool replace);
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnCloseDocument();
    void DeleteContents();
    // Closes the temporary map file (deleting it) and the open map file.
    bool CloseMapFiles();
    // Why the last New, Open or Save failed.
    const std::string& GetLastError() const { return m_lastError; }
    // The file the last save was to write (the one a failure concerns).
    const std::string& GetLastSaveTarget() const { return m_lastSaveTarget; }

    // ---- Map content ----
    void InitNewContent();
    void SetDefaultKingdoms();
    void GetMapSizeInTiles(int& columns, int& rows) const;
    BYTE* KingdomRecord(int kingdom) { return m_kingdoms.data() + (kingdom - 1) * kKingdomRecordSize; }
    const BYTE* KingdomRecord(int kingdom) const {
        return m_kingdoms.data() + (kingdom - 1) * kKingdomRecordSize;
    }
    std::string GetKingdomName(int kingdom) const;
    std::string GetRulerName(int kingdom) const;
    // Copies at most 31 bytes into the zero-filled 32-byte field.
    void SetKingdomName(int kingdom, const std::string& name);
    void SetRulerName(int kingdom, const std::string& name);
    CStartLocationFlag* GetStartLocation(int kingdom) const;

    // ---- Section readers and writers ----
    bool LoadDescription(tagMapHandle* map);
    bool LoadKingdoms(tagMapHandle* map);
    bool LoadDiplomacy(tagMapHandle* map);
    bool LoadKingdomLists(tagMapHandle* map);
    bool LoadTileGrid(tagMapHandle* map);
    bool LoadObjects(tagMapHandle* map);
    bool LoadScenarioLists(tagMapHandle* map);
    bool LoadCustomSounds(tagMapHandle* map);
    bool LoadMusicList(tagMapHandle* map);
    bool LoadConversations(tagMapHandle* map);
    bool SaveDescription(tagMapHandle* map);
    bool SaveKingdoms(tagMapHandle* map);
    bool SaveDiplomacy(tagMapHandle* map);
    bool SaveKingdomLists(tagMapHandle* map);
    bool SaveTileGrid(tagMapHandle* map);
    bool SaveObjects(tagMapHandle* map);
    bool SaveScenarioLists(tagMapHandle* map);
    bool SaveCustomSounds(tagMapHandle* map);
    bool SaveMusicList(tagMapHandle* map);
    bool SaveConversations(tagMapHandle* map);

    // ---- Object registry ----
    WORD GetNextObjectNumber();
    // The object of a number; null when the number is free or out of range.
    CVisualObj* FindObjectByNumber(WORD number) const;
    void FileObject(CVisualObj* obj);
    void UnfileObject(CVisualObj* obj);
    void RefileObject(CVisualObj* obj) override;
    void MarkObjectOnMap(CVisualObj* obj);
    void UnmarkObjectOnMap(CVisualObj* obj);
    // Takes the object: numbers (unless a ground patch), marks, files and
    // lists it. False for null or when no number is free; the caller keeps it.
    bool AddObject(CVisualObj* obj) override;
    // Drops the object with every reference to it and deletes it.
    void RemoveObject(CVisualObj* obj) override;
    void RefreshObjectList() override { m_host->RefreshObjectList(); }
    // Removes the objects near the tile rectangle that can no longer stand
    // where they are; the count removed.
    int RemoveUnplaceableObjects(const TEditRect& tiles, bool notify);

    // ---- Queries (coordinates in tiles when inTiles, else in pixels) ----
    int FindObjectsAt(int x, int y, const TObjectFilter& filter, std::vector<CVisualObj*>& out, bool inTiles);
    int CollectObjectsInRect(const TEditRect& rect, const TObjectFilter& filter,
                             std::vector<CVisualObj*>& out, bool inTiles);
    // The objects and start locations whose drawing meets the pixel
    // rectangle, in drawing order.
    void CollectObjectsInDrawRect(std::vector<CVisualObj*>& out, const TEditRect& pixels);
    // The properties of the selected objects (nothing for an empty
    // selection).
    void OnObjectProperties(const std::vector<CVisualObj*>& selection);
    // Gives every selected unit or building the owner.
    void SetSelectionOwner(const std::vector<CVisualObj*>& selection, int owner);

    // ---- Reference clean-up ----
    void RemoveScenarioNode(CAEObj* node);
    void RemoveRule(CRule* rule);
    void RemoveCustomSound(CSoundObj* sound);
    void RemoveConversation(CConversation* conversation);
    void RenameConversation(const std::string& newName, const std::string& oldName);
    void ForgetMediaFile(const std::string& path);

    // ---- Name checks: true when the name is taken ----
    bool IsRuleName(const std::string& name) const;
    bool IsActionName(const std::string& name) const;
    bool IsEventName(const std::string& name) const;
    bool IsCustomSoundName(const std::string& name) const;
    bool IsConversationName(const std::string& name) const;
    static bool IsValidObjectName(const std::string& name);

    // ---- Commands ----
    void ToggleOption310();
    void ToggleOption311();

    // ---- CObjectDocument ----
    CGameMap* GetGameMap() override { return m_grid.get(); }
    int GetMapSize() const override { return m_mapSize; }
    void UpdateAllViews(int hint, CVisualObj* obj) override;
    void ForEachObjectInBuckets(int firstColumn, int endColumn, int firstRow, int endRow,
                                const std::function<void(CVisualObj&)>& visit) override;
    int GetBucketColumns() const override { return m_bucketColumns; }
    int GetBucketRows() const override { return m_bucketRows; }
    std::string GetPlayerRecordName(int player) const override;

    // Every placed object: the buckets row by row, then the large objects.
    std::vector<CVisualObj*> AllObjects() const;
    const std::vector<CVisualObj*>& Bucket(int index) const { return m_buckets[index]; }
    const std::vector<CVisualObj*>& LargeObjects() const { return m_largeObjects; }
    const std::vector<CVisualObj*>& Buildings() const { return m_buildings; }
    const std::vector<CVisualObj*>& Units() const { return m_units; }
    const std::vector<CVisualObj*>& Items() const { return m_items; }
    const std::vector<CVisualObj*>& Resources() const { return m_resources; }
    const std::vector<CVisualObj*>& Ruins() const { return m_ruins; }
    std::vector<std::unique_ptr<CSoundObj>>& CustomSounds() { return m_sounds; }
    CScenarioLists& Scenario() { return m_scenario; }
    const CScenarioLists& Scenario() const { return m_scenario; }
    tagMapHandle* GetOpenMapFile() const { return m_openMap; }
    tagMapHandle* GetTempMapFile() const { return m_tempMap; }
    static const std::string& GetTempMapPath();

    // Map header settings, carried as they stand.
    std::string m_strName = "Unknown";
    std::string m_strAuthor;
    std::string m_strDescription;
    std::string m_strTerrainSet;
    WORD m_terrainSetNumber = 0;
    BYTE m_mapOption = 0;      // header 80
    BYTE m_gameType = 0;       // 294
    BYTE m_condition = 0;      // 295
    std::int16_t m_limit = 0;  // 296
    std::int32_t m_value1 = 0; // 298
    std::int32_t m_value2 = 0; // 302
    int m_flag78 = 0;
    int m_flag79 = 0;
    int m_option310 = 0;
    int m_option311 = 0;
    // The map holds its own minimap picture and its own title picture
    // (USER\minimap.bmp and USER\maptitle.bmp).
    bool m_hasMinimapImage = false;
    bool m_hasTitleImage = false;
    std::array<BYTE, kMapDataBlockSize> m_mapData{};
    TDiplomacy m_diplomacy;
    std::vector<std::string> m_lists[kKingdoms][LIST_COUNT];
    std::vector<std::string> m_songs;
    int m_nextSoundNumber = 1;
    // The colours of player codes 0 to 11, as the library gives them.
    std::array<tagRGB, kPlayerColourCount> m_playerRGB{};
    std::array<DWORD, kPlayerColourCount> m_playerColor{};
    // The New at start-up (and after a failed Open) takes the stored
    // settings without asking.
    bool m_showNewDialog = false;
    bool m_saveAs = false;
    bool m_loading = false;

private:
    bool Fail(const std::string& message);
    // The document no longer stands for a file: no path, titled "Untitled".
    void SetUntitled();
    void OpenFailed(const std::string& path);
    bool ReadSections(tagMapHandle* map);
    bool WriteSections(tagMapHandle* map);
    void CopyHeaderIn(const tagMapHandle& map);
    void CopyHeaderOut(tagMapHandle& map) const;
    bool CreateTempMapFile();
    void ClearObjects();
    int BucketIndexOf(const CVisualObj& obj) const;
    std::vector<CVisualObj*>* KindListOf(const CVisualObj& obj);
    void AdvanceObjectNumber();
    bool IsLargeObject(const CVisualObj& obj) const;

    CDocumentHost m_silentHost;
    CDocumentHost* m_host = &m_silentHost;
    std::string m_pathName;
    std::string m_title;
    std::string m_lastError;
    std::string m_lastSaveTarget;
    bool m_modified = false;

    std::unique_ptr<CGameMap> m_grid;
    // The tile words as read and as the grid gave them back right after.
    std::vector<WORD> m_loadedTileWords;
    std::vector<WORD> m_loadedGridWords;
    std::vector<std::vector<CVisualObj*>> m_buckets;
    std::vector<CVisualObj*> m_largeObjects;
    // Where each filed object is: its bucket, or -1 for the large list.
    std::map<const CVisualObj*, int> m_filing;
    std::vector<std::unique_ptr<CSoundObj>> m_sounds;
    std::vector<CVisualObj*> m_buildings;
    std::vector<CVisualObj*> m_units;
    std::vector<CVisualObj*> m_items;
    std::vector<CVisualObj*> m_resources;
    std::vector<CVisualObj*> m_ruins;
    std::vector<CVisualObj*> m_numbers; // index = object number
    WORD m_nextObjectNumber = 1;
    int m_bucketColumns = 0;
    int m_bucketRows = 0;
    int m_mapSize = 0;
    bool m_terrainLoaded = false;
    std::vector<BYTE> m_kingdoms;
    std::array<std::unique_ptr<CStartLocationFlag>, kKingdoms> m_startLocations;
    CScenarioLists m_scenario;
    tagMapHandle* m_openMap = nullptr;
    tagMapHandle* m_tempMap = nullptr;
    std::string m_openMapPath;
};

// Buffer helpers over a moving cursor: little-endian numbers and zero-ended
// strings.
// The editor's one standard random generator for the process (the terrain
// tools draw from it); the document seeds it with the time for every new or
// opened map.
class CRnd;
CRnd& EditorRandom();

void PutU8(std::vector<BYTE>& out, BYTE v);
void PutU16(std::vector<BYTE>& out, WORD v);
void PutU32(std::vector<BYTE>& out, DWORD v);
void PutString(std::vector<BYTE>& out, const std::string& s);

// The kind of a bitmap file: 0 not a readable bitmap, 2 one of 16 bits per
// pixel, else 1.
int GetBitmapKind(const std::string& path);
// The names of the files of the open map that match the pattern in the folder.
void FindFilesInMap(const char* pattern, const char* folder, std::vector<std::string>& out);
