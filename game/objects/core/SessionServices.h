// What the object core uses of the game session: the game time, message
// boxes, the synchronisation trace and log, the end-of-game check, the game
// settings, the players' scores, and the save registry through which every chunk of the object
// core is written and read.
//
// The session installs its services when it starts (SetSessionServices) and
// takes them away when it ends; tests install a fake. Without an installed
// session every service gives its "no session" answer: game time 0, no trace,
// message boxes through the platform layer.
//
// The frame loop: on every frame of a running game, while the thread manager
// exists, the session works out the game time up to which it may simulate,
// calls the manager's SetTime with it and then RunStep. The object core never
// reads a clock and never advances the game time by itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct tagOrderDef;

// ---- Game settings the object core reads ----

struct TGameSettings {
    std::uint8_t localKingdom = 0;      // the local player's kingdom
    std::uint32_t timeLimitMinutes = 0; // the game's time limit
    std::uint32_t fogOfWar = 1;         // non-zero: the fog of war is on
    std::uint32_t exploreAll = 0;       // non-zero: the whole map starts explored
    std::uint32_t allSoundsAudible = 0; // non-zero: every sound is heard, wherever it plays
    std::uint32_t peace = 0;            // non-zero: nobody is anybody's enemy
    std::uint32_t gameRunning = 0;      // non-zero while a game runs
    std::uint32_t frameTime = 0;        // the current frame's time (an object's last blink time)
    std::uint32_t dayNight = 0;         // the scenario's day/night option: the clock darkens the display
    std::uint32_t weather = 0;          // non-zero: the player's weather option is on (rain, snow, clouds)
    // The game's population setting: the session sets it from the scenario
    // or the network game's options; the storage technologies raise a
    // kingdom's limit by a quarter of it.
    std::uint16_t populationLimit = 200;
    // The session's game type and its game-setup value (what they stand for
    // is the session's). A game of type 1 with setup value 2 stretches the
    // tavern's offer period to six minutes.
    std::uint32_t gameType = 0;
    std::uint32_t gameSetup = 0;
};

// The victory condition, read by the scheduler's time-limit check.
struct TVictoryCondition {
    std::uint32_t endGameShown = 0; // set when the end-game screen is shown, cleared by a new scenario
    std::uint16_t kind = 0;         // kVictoryTimeLimit: the game ends by the time rule
    std::uint32_t timeLimitMinutes = 0;
};

constexpr std::uint16_t kVictoryTimeLimit = 2;

// The display settings of the configuration (section VIDEO) that the start-up
// checks against the devices found.
struct TDisplaySettings {
    std::int16_t directXDevice = -1;      // DIRECTXDEVICE: the chosen device, negative for none
    std::int32_t devicesNumber = 0;       // DIRECTDRAW_DEVICESNUMBER: the devices the setup found
    std::int32_t bufferInVideoMemory = 1; // BUFFER_IN_VIDEO_MEMORY: the back buffer lies in video memory
};

// ---- Commands ----

// The building-order command: u16 length 10, u8 code 68, u8 0, u16 building
// handle, u32 order id, little-endian.
constexpr std::size_t kBuildingOrderCommandSize = 10;
constexpr std::uint8_t kBuildingOrderCommandCode = 68;
void StoreBuildingOrderCommand(std::uint16_t building, std::uint32_t orderId, std::uint8_t* out);

// ---- Synchronisation trace ----

// One dispatched message in the current tick's trace.
struct TSyncThreadRecord {
    std::uint16_t messageId = 0;
    std::uint32_t time = 0;       // due time (ms)
    std::uint16_t programCmd = 0; // the receiver's current program command, 0 when it has none
    std::uint16_t state = 0;
    std::uint32_t params = 0;
    std::uint16_t handle = 0; // the receiver's handle, 0 when it has none
    std::uint16_t kind = 0;   // the receiver's kind word, 0 when it has none
};

// Stored form of a trace record: u16 message id, u32 time, u16 program
// command, u16 state, u32 params, u16 handle, u16 kind, little-endian.
constexpr std::size_t kSyncThreadRecordSize = 18;
void StoreSyncThreadRecord(const TSyncThreadRecord& record, std::uint8_t* out);

// ---- Services ----

// One cell of the wall-line command: the cell, the piece's shape (0xFF for
// a cell that cannot be built on, which the command skips) and 1 for stone.
struct TWallLineRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t shape = 0;
    std::uint8_t stone = 0;
    bool operator==(const TWallLineRecord&) const = default;
};

class CSessionServices {
public:
    CSessionServices() = default;
    CSessionServices(const CSessionServices&) = delete;
    CSessionServices& operator=(const CSessionServices&) = delete;
    virtual ~CSessionServices();

    // The session's current game time in ms: the time base of posted messages.
    virtual std::uint32_t GetGameTime();
    // A modal message box; a null caption takes the default caption.
    virtual void SystemMessageBox(const char* text, const char* caption);
    // Appends a dispatched message to the current tick's trace when tracing
    // is on; does nothing otherwise.
    virtual void TraceSyncThread(const TSyncThreadRecord& record);
    // One line of the synchronisation log (already formatted).
    virtual void WriteSyncLog(const char* text);
    // The defeat and victory check; ends the game by the time rule once the
    // time limit has passed.
    virtual void CheckDefeatedPlayers();
    virtual const TGameSettings& GetGameSettings();
    virtual const TVictoryCondition& GetVictoryCondition();
    // The display settings of the configuration, null when there are none.
    virtual const TDisplaySettings* GetDisplaySettings();

    // ---- Asked by the orders and the unit programs ----

    // Adds score points to a player's kingdom by reason (1: +500, 2: +200,
    // 3: -100, 4 and 6: `amount`, 5: +100), never below 0.
    virtual void AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount);
    // Issues the Default Action command for the selection at a pixel point
    // (u16 x in the low half, u16 y in the high half).
    virtual void IssueDefaultAction(std::uint32_t pixelPoint);
    // Issues the Exec Order command (56) with an order for the selection.
    virtual void IssueExecOrder(const tagOrderDef* order);
    // Queues a building-order command packet of kBuildingOrderCommandSize
    // bytes (StoreBuildingOrderCommand).
    virtual void QueueBuildingOrderCommand(const std::uint8_t* packet);
    // The score of a player 1-8; 0 for any other number.
    virtual std::int32_t GetPlayerScore(std::uint8_t player);
    // Marks free every entry of the session's table of named objects whose
    // name equals `name` (a named object that goes); nothing for null.
    virtual void ReleaseNamedObject(const char* name);
    // Issues the Exec Order (Multi) command for the selection: the order by
    // name with `count` arguments from `arguments`, or, with null arguments,
    // with `countOrArgument` as its one target (a handle, a handle with bit
    // 31 set, or a cell y * 65536 + x).
    virtual void IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                                     const std::uint32_t* arguments);
    // Issues the Create Object command for an object of a class at a map
    // cell.
    virtual void IssueCreateObject(std::uint16_t classId, std::int16_t x, std::int16_t y);
    // Issues the Create Object command with a whole creation record of
    // `length` bytes (its first u16 is its length) for the selection.
    virtual void IssueCreateObjectRecord(std::uint16_t classId, const void* record, std::size_t length);
    // Issues the wall-line command (Place Wall Segments) with the records,
    // for the selection.
    virtual void IssueWallLine(const TWallLineRecord* records, std::size_t count);

    // ---- Asked by the drawing of objects ----

    // The colour that the player setup gives a player number 0-8: the player
    // colour map number 1-8 (the colour chosen on the setup screen plus 1),
    // 0 for none.
    virtual std::uint8_t GetPlayerSetupColour(std::uint8_t player);
};

// The installed services (defaults when none are installed).
CSessionServices& GetSessionServices();
// Installs `services` (not owned); null puts the defaults back.
void SetSessionServices(CSessionServices* services);

// Shorthands for the installed services.
std::uint32_t GetGameTime();
void SystemMessageBox(const char* text, const char* caption = nullptr);
void TraceSyncThread(const TSyncThreadRecord& record);
void SyncLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CheckDefeatedPlayers();
const TGameSettings& GetGameSettings();
const TVictoryCondition& GetVictoryCondition();
void AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount);
void IssueDefaultAction(std::uint32_t pixelPoint);
std::int32_t GetPlayerScore(std::uint8_t player);
void ReleaseNamedObject(const char* name);
void IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                         const std::uint32_t* arguments);
std::uint8_t GetPlayerSetupColour(std::uint8_t player);

// ---- The save registry ----
//
// A saved game is a data area that starts with the module chunks, written in a
// fixed order, followed by one chunk per object that the module chunks (and
// other object chunks) refer to. A reference to an object is written as a
// 32-bit id, which the writer hands out per object (never 0; 0 is "none");
// the reader turns an id back into the object, restoring the object's chunk on
// first use, so references between objects, cyclic ones included, resolve.
// How an object of each save type is written and made again is the object
// core's table of save types (SaveTypes.h).

// The save types that the object core registers objects under.
enum ESaveType : std::uint16_t {
    kSaveTypeObjList = 4,
    kSaveTypeProgram = 5,
    kSaveTypeDrawRecord = 6,
    kSaveTypeThreadRecord = 7, // TCmdThread
    kSaveTypeThreadManager = 9,
    kSaveTypeGameObject = 10,
    kSaveTypeTreasury = 11,
    kSaveTypeGameClock = 15,
    kSaveTypeTickSource = 17,
    kSaveTypeAreaSearch = 27,
    kSaveTypeLandAnalysis = 28,
    kSaveTypeTreasuryInterest = 29,
    kSaveTypeTimeLimit = 33,
};

// Results of the module chunk writers and readers. A reader that finds
// another module's tag has consumed the tag and changed nothing; a reader that
// finds its chunk bad has changed nothing either, and the load must be given up.
enum ESaveResult : int {
    kSaveOk = 0,
    kSaveFailed = 1, // the state cannot be written in the save's format
};
enum ELoadResult : int {
    kLoadOk = 0,
    kLoadWrongTag = 1,
    kLoadFailed = 2,
};

// The save being written.
class CSaveWriter {
public:
    CSaveWriter() = default;
    CSaveWriter(const CSaveWriter&) = delete;
    CSaveWriter& operator=(const CSaveWriter&) = delete;
    virtual ~CSaveWriter();

    // Appends bytes to the chunk being written.
    virtual void WriteSaveField(const void* source, std::size_t length) = 0;
    // The id under which `object` is written (0 for null). While the writer
    // registers, the object's chunk of `saveType` is added to the save, once
    // per object however often it is referred to.
    virtual std::uint32_t AddSaveChunk(const void* object, std::uint16_t saveType) = 0;
    // True while chunks of referred objects are added to the save.
    virtual bool IsRegistering() const = 0;
};

// A read cursor into one chunk of a save being loaded.
class CSaveReader {
public:
    CSaveReader() = default;
    CSaveReader(const CSaveReader&) = delete;
    CSaveReader& operator=(const CSaveReader&) = delete;
    virtual ~CSaveReader();

    // Copies `length` bytes from the cursor and advances it. Past the end of
    // the chunk it zero-fills the destination, returns false, and the reader
    // has failed: every later read fails too.
    virtual bool ReadSaveField(void* destination, std::size_t length) = 0;
    virtual bool Failed() const = 0;
    // The save type of the chunk with that id, 0 for id 0 or an unknown id.
    // Asked before GetSavedObject, so that a reference of the wrong type is
    // refused without restoring anything.
    virtual std::uint16_t GetSavedType(std::uint32_t id) = 0;
    // The object restored for an id: null for id 0, an unknown id, an object
    // whose chunk cannot be restored, and a second request for a record that
    // has a single owner. While the reader remaps, an object's chunk is
    // restored on first use; otherwise only objects already restored are
    // answered.
    virtual void* GetSavedObject(std::uint32_t id) = 0;
    // The object restored for an id, for a reference that does not own it
    // (a game object's pointer to its scheduled message, which the thread
    // manager owns): restored on first use like GetSavedObject, but a record
    // with a single owner is answered every time and still handed to its
    // owner once. Null for id 0, an unknown id or a chunk that cannot be
    // restored.
    virtual void* GetSavedObjectRef(std::uint32_t id) = 0;
    virtual bool IsRemapping() const = 0;
};
