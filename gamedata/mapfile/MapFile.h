// Map files (.wmp): a block file (or a pack archive) mounted as a source of the
// built-in roots while the map is open, whose members are the map's sections,
// reached as MAPS\<map name>.<section>. A map may also lie as loose section
// files under the MAPS root (opened through its .header file).
//
// Every function returns null for success, ERR_BADPARAMS for a missing handle
// or buffer, or the error value of the failing file operation, unless said
// otherwise. One section (of any map) is open at a time in the process.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the map header is kept in its stored byte order");

constexpr DWORD kMapHeaderSize = 1570;
constexpr DWORD kMapSectionPathSize = 256;
// Largest map side in tiles, and the largest tiles section that goes with it.
constexpr int kMaxMapSize = 512;
constexpr DWORD kMaxTilesBytes = DWORD(kMaxMapSize) * kMaxMapSize * 2;
// Players of a map, and so the most start locations a header may announce.
constexpr int kMaxMapPlayers = 8;
// Bytes of a rule, action or event record head in the file.
constexpr DWORD kScriptRecordHeadSize = 36;
// Bytes of icon fields at the start of an icon record.
constexpr DWORD kIconFieldsSize = 16;
constexpr DWORD kIconTextSize = 256;

// The sections of a map file, header first, in the order a renamed map renames
// them; null past the last.
constexpr int kMapSectionCount = 19;
const char* GetMapSectionName(int index);

#pragma pack(push, 1)
// The open map and its header section: the 1570 bytes are read and written
// whole, and every byte the file holds is kept. The last three fields are
// replaced when the map is opened.
struct QUOR_API tagMapHandle {
    char magic[4];                         // 0: "2mrq"
    std::int16_t value4;                   // 4
    std::int16_t mapSize;                  // 6: map side in tiles
    DWORD objectCount;                     // 8: records of the objects section
    WORD ruleCount;                        // 12
    WORD actionCount;                      // 14
    WORD eventCount;                       // 16
    DWORD largestData;                     // 18: largest rule, action or event data
    DWORD objExtSize;                      // 22: bytes of the objext section
    DWORD tilesSize;                       // 26: bytes of the tiles section
    DWORD iconBytes;                       // 30: bytes of icon records written
    std::int16_t value34;                  // 34
    DWORD randomSeed;                      // 36: 36-75 is the block of random-map data
    char randomTerrainSet[32];             // 40
    std::int32_t randomFlag;               // 72: 1 for random maps
    BYTE mapKind;                          // 76: 2 for random maps
    BYTE playerCount;                      // 77: kingdoms that take part
    BYTE flag78;                           // 78
    BYTE flag79;                           // 79
    BYTE mapOption;                        // 80
    BYTE kingdomCount;                     // 81: start locations of the map
    std::int32_t value82;                  // 82
    char title[64];                        // 86
    char author[64];                       // 150
    char terrainSet[64];                   // 214: terrain-set folder name
    DWORD descriptionSize;                 // 278
    DWORD saveCounter;                     // 282
    DWORD soundsSize;                      // 286
    DWORD convSize;                        // 290
    BYTE gameType;                         // 294
    BYTE condition;                        // 295
    std::int16_t limit;                    // 296
    std::int32_t conditionValue1;          // 298
    std::int32_t conditionValue2;          // 302
    DWORD version;                         // 306
    BYTE option310;                        // 310
    BYTE option311;                        // 311
    BYTE settings[994];                    // 312: map settings of the editor
    DWORD mountId;                         // 1306: source of the mounted archive, 0 for loose files
    char sectionPath[kMapSectionPathSize]; // 1310: MAPS\ + map name
    std::int32_t objectCursor;             // 1566: -1 until GetFirstInfo
};
#pragma pack(pop)
static_assert(sizeof(tagMapHandle) == kMapHeaderSize);
static_assert(offsetof(tagMapHandle, objectCount) == 8);
static_assert(offsetof(tagMapHandle, largestData) == 18);
static_assert(offsetof(tagMapHandle, randomSeed) == 36);
static_assert(offsetof(tagMapHandle, mapKind) == 76);
static_assert(offsetof(tagMapHandle, title) == 86);
static_assert(offsetof(tagMapHandle, author) == 150);
static_assert(offsetof(tagMapHandle, terrainSet) == 214);
static_assert(offsetof(tagMapHandle, descriptionSize) == 278);
static_assert(offsetof(tagMapHandle, limit) == 296);
static_assert(offsetof(tagMapHandle, version) == 306);
static_assert(offsetof(tagMapHandle, settings) == 312);
static_assert(offsetof(tagMapHandle, mountId) == 1306);
static_assert(offsetof(tagMapHandle, sectionPath) == 1310);
static_assert(offsetof(tagMapHandle, objectCursor) == 1566);

// The head of the current record of the objects section.
struct tagTObjectInfo {
    BYTE flag = 0;
    DWORD storedClass = 0; // EncodeClass form; DecodeClass gives the class id
    DWORD length = 0;      // bytes of creation data
    int moreRecords = 0;   // 1 while a record is waiting for ReadNextObject
};

// A rule, action or event: the first 36 bytes are stored as they stand, then
// `length` bytes of `data`. In a rule, `kind` is the number of action names.
struct tagActionEeventData {
    char name[32];
    WORD kind; // actions 0-27, events 1000-1007
    WORD length;
    void* data; // the caller's buffer; not stored
};
using tagRuleData = tagActionEeventData;

// An icon record to write: 16 bytes of fields, the text and the description
// (null for none), stored without terminators.
struct tagWriteIcon {
    BYTE fields[kIconFieldsSize];
    const char* text;
    const char* description;
};

// An icon record as read: the fields, the text (terminated), and the length of
// the description, which ReadIconDescr reads next.
struct tagReadIcon {
    BYTE fields[kIconFieldsSize];
    char text[kIconTextSize];
    DWORD descriptionLength;
};

struct tagStartLocationData {
    std::int16_t x;
    std::int16_t y;
};

// When non-zero, OpenMapFile accepts any map-file version.
extern QUOR_API int g_bNoMapFileVersion;

// A new map at `path` (block file, created when missing); null when it cannot
// be created and mounted. With a non-empty path the map is listed in its
// MAPS\maps.ini.
QUOR_API tagMapHandle* CreateMapFile(const char* path);
// The same on a block file in memory; the map becomes the current map.
QUOR_API tagMapHandle* CreateMemoryMapFile(const char* name);
// The map at `path`, or its loose sections when the path names a .header
// file. Null when it cannot be mounted or read, when its magic is wrong, when
// its version is not the library's (unless g_bNoMapFileVersion), or when a
// header field is beyond its limits. A map saved under another name is
// read under that name; its sections take the file's name when it is
// written (WriteHeader), so opening changes nothing in the file.
QUOR_API tagMapHandle* OpenMapFile(const char* path);
// The name (without folder or extension) of the file the map was opened
// from: its sections' name, or the file's own when the map was saved under
// another name and not written since. Valid until the next call.
QUOR_API const char* GetMapFileName(const tagMapHandle* map);
// Unmounts and frees the map, nulls the reference. 0, or 1 for null.
QUOR_API int CloseMapFile(tagMapHandle*& map);
QUOR_API TError FlushMapFile(tagMapHandle* map);
// Version 7, the header section, then the map index. BADPARAMS (nothing
// written) for a header that OpenMapFile would refuse: wrong magic, map size
// beyond 0-512, more than 8 start locations, a tiles length beyond the largest
// map or odd.
QUOR_API TError WriteHeader(tagMapHandle* map);
// The map the library works on last (opened or made in memory); null after
// that map is closed.
QUOR_API tagMapHandle* GetCurrentMap();

// ---- Sections ----
// Closes the open section, then opens section `name` for writing (created or
// truncated) or reading.
QUOR_API TError OpenTmpFile(tagMapHandle* map, const char* name, int write);
QUOR_API TError CloseTmpFile(tagMapHandle* map);
// Size of the open section, 0 when none is open.
QUOR_API DWORD GetTmpFileSize();
QUOR_API TError DeleteTmpFile(tagMapHandle* map, const char* name);
QUOR_API TError WriteTmpFile(tagMapHandle* map, const void* buffer, DWORD length);
QUOR_API TError ReadTmpFile(tagMapHandle* map, void* buffer, DWORD length);

// The section readers take `capacity`, the bytes the caller's buffer holds:
// a length from the caller or the file that exceeds it gives BUFFERTOOSMALL
// and nothing is read. A length of 0xFFFFFFFF means the length the file
// states (the header field, or the section size).
QUOR_API TError WriteDescription(tagMapHandle* map, const void* buffer, DWORD length);
// A length of 0 gives BADPARAMS.
QUOR_API TError ReadDescription(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity);
QUOR_API TError WriteKingdomInfo(tagMapHandle* map, const void* buffer, DWORD length);
QUOR_API TError ReadKingdomInfo(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity);
QUOR_API TError WriteTiles(tagMapHandle* map, const WORD* tiles, DWORD bytes);
QUOR_API TError ReadTiles(tagMapHandle* map, WORD* tiles, DWORD bytes, DWORD capacity);
// A length of 0 gives BADPARAMS.
QUOR_API TError WriteObjExtData(tagMapHandle* map, const void* buffer, DWORD length);
// Reads the header's objext length.
QUOR_API TError ReadObjExtData(tagMapHandle* map, void* buffer, DWORD capacity);
QUOR_API TError WriteForbiddenClasses(tagMapHandle* map, const void* buffer, DWORD length);
QUOR_API TError ReadForbiddenClasses(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity);
// Reads the header's count of start locations into `locations`, which holds
// `capacity` records.
QUOR_API TError ReadSLocation(tagMapHandle* map, tagStartLocationData* locations, DWORD capacity);

// ---- Record streams (on a section opened with OpenTmpFile) ----
// Appends one object record; BADPARAMS when no section is open.
QUOR_API TError WriteObject(tagMapHandle* map, BYTE flag, WORD classId, DWORD length, const void* data);
QUOR_API TError GetFirstInfo(tagMapHandle* map, tagTObjectInfo& info);
// Reads the current record's data (at most `capacity` bytes) and the next head.
// BADPARAMS before GetFirstInfo; null without reading after the last record.
QUOR_API TError ReadNextObject(tagMapHandle* map, tagTObjectInfo& info, void* buffer, DWORD capacity);
QUOR_API TError WriteRule(tagMapHandle* map, const tagRuleData& rule);
QUOR_API TError WriteActionEvent(tagMapHandle* map, const tagActionEeventData& record);
// Reads the head, then the data into record.data (which holds `capacity` bytes).
QUOR_API TError ReadRule(tagMapHandle* map, tagRuleData& rule, DWORD capacity);
QUOR_API TError ReadActionEvent(tagMapHandle* map, tagActionEeventData& record, DWORD capacity);
QUOR_API TError WriteIcon(tagMapHandle* map, const tagWriteIcon& icon);
// FILE_EOF at the end of the section; BADFILEFORMAT for a record cut short or
// a text longer than the record's text field.
QUOR_API TError ReadNextIcon(tagMapHandle* map, tagReadIcon& icon);
// Reads `length` bytes and a terminator: `capacity` must hold length + 1.
QUOR_API TError ReadIconDescr(tagMapHandle* map, DWORD length, char* buffer, DWORD capacity);

// ---- Names ----
// The file name of a path without folder and extension (a dot in a folder is
// never taken for the extension). One static buffer, overwritten by each call.
QUOR_API const char* GetFileName(const char* path);
// The path up to its last backslash (without it); null when there is none.
// One static buffer, overwritten by each call.
QUOR_API const char* GetFilePath(const char* path);

// Closes the open section and forgets the current map (for a clean start).
void ResetMapFileState();
