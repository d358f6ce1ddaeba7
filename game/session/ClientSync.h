// The start-sync of a network game: before the game starts, the host makes
// sure that every other player can build the same world. It sends a map
// check (for a prepared map its name and revision, for a random map the
// terrain set) and, for each of the eight slots, an AI script check with the
// checksum of the slot's compiled script; every client answers each check,
// and the host waits until every awaited answer is in.
//
// The messages travel as game data of the game shell (RelayGameData). Each
// begins with an 8-byte head, little-endian: u16 1, u16 type, u16 total size,
// u16 sender slot. The map check (type 1, 116 bytes) holds u32 prepared-map
// flag, char[32] terrain set, char[64] map name, u32 map revision and a u32
// that receivers do not read; the script check (type 3, 268 bytes) u32
// checksum, u8 slot, char[255] script name; the answer (type 2, 14 bytes)
// u32 result, u8 slot (0xFF for the map check) and a zero byte.
//
// Messages from the network are hostile: a message whose size (received or
// stated) is not its type's, whose sender is not the slot the shell received
// it from, whose slot is out of range or whose names are not terminated
// within their fields is refused and changes nothing. Clients take checks
// from the host's slot only; the host takes answers from clients only.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

class CNGameShell;

// The head's first word, the types and their sizes.
constexpr WORD kSyncMessageId = 1;
constexpr WORD kSyncMapCheck = 1;
constexpr WORD kSyncAnswer = 2;
constexpr WORD kSyncScriptCheck = 3;
constexpr std::size_t kSyncHeadSize = 8;
constexpr std::size_t kSyncMapCheckSize = 116;
constexpr std::size_t kSyncScriptCheckSize = 268;
constexpr std::size_t kSyncAnswerSize = 14;

constexpr std::size_t kSyncTerrainSetSize = 32;  // with its terminator
constexpr std::size_t kSyncMapNameSize = 64;     // with its terminator
constexpr std::size_t kSyncScriptNameSize = 255; // with its terminator

// Player slots, and the answer slot of the map check.
constexpr int kSyncSlots = 8;
constexpr BYTE kSyncMapSlot = 0xFF;
// The host's slot in every game shell.
constexpr WORD kSyncHostSlot = 0;

// A host's map record that begins with this marker is a prepared map.
constexpr DWORD kPreparedMapMarker = 0x05C4CE69;

// Results of a check; kSyncAwaited marks an answer still to come.
constexpr DWORD kSyncGood = 0;
constexpr DWORD kSyncAwaited = 1000;
constexpr DWORD kSyncNoMap = 1001;
constexpr DWORD kSyncNoTerrain = 1002;
constexpr DWORD kSyncBadScript = 1003;
constexpr DWORD kSyncMapWrongVersion = 1005;
// The checksum of a script that does not compile.
constexpr DWORD kSyncNoChecksum = 0xFFFFFFFFu;

struct TSyncHead {
    WORD id = kSyncMessageId;
    WORD type = 0;
    WORD size = 0;
    WORD sender = 0;
};

struct TSyncMapCheck {
    TSyncHead head;
    DWORD prepared = 0;
    char terrainSet[kSyncTerrainSetSize] = {}; // terminated
    char mapName[kSyncMapNameSize] = {};       // terminated
    DWORD revision = 0;
    DWORD gameDataValue = 0; // the host's game-data value; not compared
};

struct TSyncScriptCheck {
    TSyncHead head;
    DWORD checksum = 0;
    BYTE slot = 0;
    char scriptName[kSyncScriptNameSize] = {}; // terminated
};

struct TSyncAnswer {
    TSyncHead head;
    DWORD result = 0;
    BYTE slot = 0;
};

// Encoders: the head's id, type and size are written as the type has them
// (whatever the record holds), the sender as given; names longer than their
// field are cut so that the terminator fits.
void EncodeSyncMapCheck(const TSyncMapCheck& check, BYTE (&out)[kSyncMapCheckSize]);
void EncodeSyncScriptCheck(const TSyncScriptCheck& check, BYTE (&out)[kSyncScriptCheckSize]);
void EncodeSyncAnswer(const TSyncAnswer& answer, BYTE (&out)[kSyncAnswerSize]);

// The head of a received message. False when fewer than 8 bytes came or the
// first word is not kSyncMessageId: then it is no start-sync message.
bool LoadSyncHead(const void* data, std::size_t size, TSyncHead* head);
// Decoders: false (record untouched) unless exactly the type's bytes came, the
// head names that type and size, and every name ends within its field; a
// script check's slot must be below 8, an answer's below 8 or kSyncMapSlot.
bool DecodeSyncMapCheck(const void* data, std::size_t size, TSyncMapCheck* check);
bool DecodeSyncScriptCheck(const void* data, std::size_t size, TSyncScriptCheck* check);
bool DecodeSyncAnswer(const void* data, std::size_t size, TSyncAnswer* answer);

// Whether a script name that the host sent may be opened on this machine: a
// terminated relative path that stays inside the program folder (no drive,
// no leading separator, no ".." step, no control character). An empty name
// (no script) is plain.
bool IsPlainSyncScriptName(const char* name);

// The checksum of a script: the sum of the bytes of its compiled container
// (CompileAiScript), wrapping at 32 bits; an empty name sums nothing (0).
// kSyncNoChecksum when the script does not compile, also when compiling it
// raised a fatal error (a bad script, a missing file): a name from the
// network must not end the program.
DWORD SumBytes(const char* scriptName);

// The script that a kingdom plays and the start-sync checks: the one chosen
// for it, or for none (null or empty) the default script of a game of that
// type and starting-resources setting.
const char* KingdomScriptName(const char* chosen, DWORD gameType, DWORD startingResources);

// The module's state. The host's tables: the map result of each player slot
// and the AI results of each player slot for each script slot; the cancel
// flag. The client's record of the script name the host sent for each slot.
struct TClientSyncState {
    DWORD mapResults[kSyncSlots] = {};
    DWORD aiResults[kSyncSlots][kSyncSlots] = {}; // [player slot][script slot]
    DWORD cancel = 0;
    char scriptNames[kSyncSlots][kSyncScriptNameSize] = {};
};

TClientSyncState& GetClientSyncState();
// Puts the state back to zero (process start, and each test).
void InitClientSync();
// Ends a running wait of RunClientSync (the setup screen's cancel): it then
// returns 1 without a message.
void CancelClientSync();

// What the host's setup screen gives the start-sync.
struct TClientSyncSetup {
    DWORD mapMarker = 0;              // the first u32 of the host's map record
    const char* terrainSet = nullptr; // a random map's terrain set
    const char* mapName = nullptr;
    DWORD mapRevision = 0;
    DWORD gameDataValue = 0;
    bool slotTaken[kSyncSlots] = {};          // the slot's setup entry is taken
    const char* scriptNames[kSyncSlots] = {}; // each slot's AI script; null or empty for none
};

// What the start-sync uses of the screens around it. The front end installs
// its services; the defaults pump the program's terminal, look for the
// terrain set's ini file and know of no loaded map.
class CClientSyncServices {
public:
    virtual ~CClientSyncServices() = default;
    // One frame step of the display (pump and present) while the host waits.
    virtual void RunFrameStep();
    // Whether a terrain set of that name is installed: by default, whether
    // IMAGES\terrain\<name>.terrain.ini exists. A name that holds a path
    // separator, a drive colon or nothing is never installed.
    virtual bool IsTerrainSetInstalled(const char* name);
    // The client's setup screen: whether the prepared map the host named is
    // loaded, with its revision.
    virtual bool GetLoadedMap(const char* mapName, DWORD* revision) {
        (void)mapName, (void)revision;
        return false;
    }
};

// Installs the services; null puts back the defaults.
void SetClientSyncServices(CClientSyncServices* services);
CClientSyncServices& GetClientSyncServices();

// Host, when the game is started. Clears the tables and the cancel flag and
// awaits the map answer and the eight script answers of every slot other
// than the host's whose setup entry is taken and whose player is connected
// in the shell and not played by the computer. Shows the wait cursor, sends
// the map check and the eight script checks to everybody, then runs one
// frame step and PumpNetMessages until no answer is awaited, the wait is
// cancelled, the shell is gone or kClientSyncWaitMs have passed on the
// network service's clock; puts the cursor back. A player that leaves during
// the wait is no longer waited for. 1 when cancelled; 1 after the message
// "clientwait" (section "err") with the names of the players still awaited
// when the time ran out; 1 after the message "clientsync" when any result is
// not good; else 0. Without a shell there is nothing to check: 0.
constexpr std::uint64_t kClientSyncWaitMs = 8000;
int RunClientSync(CNGameShell* shell, const TClientSyncSetup& setup);

// Client: sends the answer of a check to the host (slot kSyncMapSlot for the
// map check). The shell's send result.
std::int32_t SendSyncAnswer(CNGameShell* shell, DWORD checkResult, BYTE slot);

enum class ESyncHandled {
    kNotSyncMessage, // not a start-sync message: the owner handles it
    kTaken,
    kRefused, // a start-sync message that was refused; nothing changed
};

// Either side, for game data that the shell received from `sender`:
// - map check (client): a random map is good when its terrain set is
//   installed, else kSyncNoTerrain and "noterrain"; a prepared map is
//   kSyncNoMap with "nomap" when it is not loaded, kSyncMapWrongVersion with
//   "mapwrongver" when its revision differs, else good (the map name is the
//   messages' argument);
// - script check (client): stores the name for the slot, answers good when
//   SumBytes of it equals the host's checksum, else kSyncBadScript and
//   "badkingdomscript" with the slot number + 1; a name that is not plain
//   (IsPlainSyncScriptName) is not opened nor kept: kSyncBadScript;
// - answer (host): stores the result in the sender's map result (slot
//   kSyncMapSlot) or its AI result of the slot.
// A client answers before it shows a message, so that the host does not wait
// on the message box.
ESyncHandled HandleSyncMessage(CNGameShell* shell, WORD sender, const void* data, std::size_t length);

// The owner's notification handler calls this first for every notification
// of its shell: game data that is a start-sync message is handled (true);
// anything else is left to the owner (false).
bool HandleSyncShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length);
