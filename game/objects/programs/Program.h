// Unit programs. Every behaviour that an object carries out over time is a
// TProgram: a 54-byte header followed by numbered 32-byte commands
// (TProgramCmd), each naming, for each of four results, the command that runs
// next. A program is one flat block of bytes with a fixed layout: it is copied
// with one move and saved byte for byte, and its fields are read and written
// little-endian through accessors. The block's two references (the release
// hook and the passenger list of a "Transport" program) are 32-bit ids into
// tables of this module, never addresses, so the block means the same on
// every machine.
//
// A program belongs to the one object whose current-program or
// waiting-program field holds it; it is freed with FreeObjectProgram.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SessionServices.h"

#include <cstddef>
#include <cstdint>

class CWVisualObject;
class ObjList;
struct TSaveTypeOps;

constexpr std::size_t kProgramHeaderSize = 54;
constexpr std::size_t kProgramCmdSize = 32;
// The working area: header bytes 22 to 53, handed to the running command as
// if it were a command record (its `a` falls on the header's `value`).
constexpr std::size_t kProgramWorkOffset = 22;

// A next index of 0xFFFF means the following command.
constexpr std::uint16_t kNextCmd = 0xFFFF;

// Priorities.
constexpr std::uint16_t kProgramPriorityIdle = 1000;
constexpr std::uint16_t kProgramPriorityHoldSteady = 3999;
constexpr std::uint16_t kProgramPriorityDefault = 4000;
constexpr std::uint16_t kProgramPriorityDie = 0xFFFF;

// Flag bit 0 of a command: the command may not be interrupted at will (Move,
// spell, Murder, animate; and the command of a "Die" program).
constexpr std::uint16_t kCmdFlagUninterruptible = 0x1;

// Command ids (0 to 199). The ones without a name are used by programs too.
enum EProgramCmd : std::uint16_t {
    kCmdNone = 0,
    kCmdDie = 1,
    kCmdDelay = 2,
    kCmdIdle = 3,
    kCmdInsertObject = 4,
    kCmdEmergeObject = 5,
    kCmdEmerge = 6,
    kCmdMove = 9,
    kCmdEnterHolder = 11,
    kCmdLeaveHolder = 12,
    kCmdAttack = 13,
    kCmdItemDrop = 14,
    kCmdItemUse = 16,
    kCmdCapture = 17,
    kCmdPatrol = 18,
    kCmdBuild = 19,
    kCmdChop = 20,
    kCmdDig = 21,
    kCmdFindLumber = 22,
    kCmdCreate = 23,
    kCmdFindTree = 32,
    kCmdFindUnfinishedBuilding = 34,
    kCmdFindEnemy = 35,
    kCmdFindFarm = 36,
    kCmdFindField = 37,
    kCmdMine = 39,
    kCmdHasMineRes = 40,
    kCmdFindStorage = 41,
    kCmdDefault = 42,
    kCmdHasResource = 45,
    kCmdUpgrade = 46,
    kCmdStop = 47,
    kCmdTechnology = 48,
    kCmdWhileLoop = 49,
    kCmdSpell = 50,
    kCmdUnload = 51,
    kCmdTrade = 52,
    kCmdRepair = 53,
    kCmdFindBuildingToRepair = 54,
    kCmdFindBuildingToCapture = 55,
    kCmdPickItem = 56,
    kCmdAiFarBuild = 58,
    kCmdFishing = 59,
    kCmdFindHarbor = 60,
    kCmdFindFishPatch = 62,
    kCmdHasFish = 63,
    kCmdFade = 64,
    kCmdFindUnexploredTile = 65,
    kCmdWander = 66,
    kCmdFindNearestResourceItem = 67,
    kCmdReverse = 69, // reverses the direction of a patrol
    kCmdFindObject = 70,
    kCmdShipCheck = 72,
    kCmdHarvest = 74,
    kCmdObjExists = 77,
    kCmdExplore = 78,
    kCmdCheckApproachDistance = 79,
    kCmdWaitOthers = 80,
    kCmdFindDamagedUnit = 81,
    kCmdFindNearestUnit = 82,
    kCmdPickPassenger = 83,
    kCmdWaitPassenger = 84,
    kCmdCheckTransporter = 85,
    kCmdInHolder = 86,
    kCmdMurder = 91,
    kCmdBecomeJihadWarrior = 93,
    kCmdDeliverRes = 94,
    kCmdChangePriority = 95,
    kCmdImpersonate = 96,
    kCmdRevealSelf = 97,
    kCmdMilkACow = 98,
    kCmdFindACowToMilk = 99,
    kCmdBribe = 104,
    kCmdWhirlpoolMove = 110,
    kCmdAttackHook = 111,
    kCmdAttackUnhook = 112,
    kCmdSetPathDepth = 113,
    kCmdMoveAdvance = 114,
    kCmdMoveSneak = 115,
    kCmdAnimate = 116,
    kCmdBecomePriest = 118,
    kCmdAttackGround = 119,
    kCmdHoldSteady = 121,
    kCmdSetAttackType = 122,
    kCmdStandGround = 123,
    kCmdRescue = 126,
    kCmdFindUnitToTrain = 127,
    kCmdCanIMove = 128,
    kCmdPickItemInstant = 131,
    kCmdDefaultAdvance = 132,
    kCmdDefaultSneak = 133,
    kCmdUnitCanTrainOnDummies = 134,
    kCmdAttackCheck = 135,
    kCmdShipNearShore = 136,
};
constexpr std::uint16_t kProgramCmdIds = 200;

// Program kinds (0 to 99).
enum EProgramKind : std::uint16_t {
    kProgEmpty = 0,
    kProgMove = 1,
    kProgChop = 2,
    kProgAttack = 3,
    kProgTrain = 4,
    kProgPatrol = 5,
    kProgPickItem = 6,
    kProgDig = 7,
    kProgMine = 8,
    kProgCapture = 9,
    kProgIdle = 10,
    kProgStop = 11,
    kProgDie = 12,
    kProgBuild = 13,
    kProgCreate = 14,
    kProgEnterHolder = 15,
    kProgDropItem = 16,
    kProgUseItem = 17,
    kProgCastSpell = 18,
    kProgLeaveHolder = 19,
    kProgStayInHolder = 20,
    kProgEnterShip = 21,
    kProgUnloadUnits = 22,
    kProgTrade = 23,
    kProgRepair = 24,
    kProgAiFarBuild = 25,
    kProgFishing = 26,
    kProgFade = 27,
    kProgExplore = 28,
    kProgCowIdle = 29,
    kProgGatherResourceItems = 30,
    kProgEagleIdle = 31,
    kProgTendCows = 32,
    kProgUnloadResource = 33,
    kProgUpgrade = 34,
    kProgMoveRepair = 35,
    kProgMoveLoop = 36,
    kProgBearEat = 37,
    kProgBearIdle = 38,
    kProgBuildingAttack = 39,
    kProgApproach = 40,
    kProgHeal = 41,
    kProgBerserk = 42,
    kProgTransport = 43,
    kProgUseTransport = 44,
    kProgMurder = 45,
    kProgBecomeJihadWarrior = 46,
    kProgImpersonate = 47,
    kProgRevealSelf = 48,
    kProgMoveAdvance = 49,
    kProgBribe = 50,
    kProgSetRallyPoint = 51,
    kProgWhirlpoolMove = 52,
    kProgReturnGoods = 53,
    kProgAnimate = 54,
    kProgBecomePriest = 55,
    kProgAttackType = 56,
    kProgMoveSneak = 57,
    kProgDelay = 58,
    kProgAttackGround = 59,
    kProgHoldSteady = 60,
    kProgRescue = 61,
    kProgSetRallyPointDefault = 62,
    kProgRunaway = 63,
    kProgSetRallyPointAdvance = 64,
    kProgPickItemInstant = 65,
    kProgTrainOnDummies = 66,
};
constexpr std::uint16_t kProgramKinds = 100;

// One command, 32 bytes:
//   0 i16 x1, y1, x2, y2 (target area in cells), 8 u32 a, 12 u32 b, 16 u32 c,
//   20 u16 id, 22 u16 flags, 24 u16 next1, 26 next2, 28 next3, 30 next4.
// next3 and next4 also name the input and output command of the running
// command.
struct TProgramCmd {
    std::uint8_t bytes[kProgramCmdSize];

    std::int16_t X1() const { return static_cast<std::int16_t>(LoadLE16(bytes + 0)); }
    std::int16_t Y1() const { return static_cast<std::int16_t>(LoadLE16(bytes + 2)); }
    std::int16_t X2() const { return static_cast<std::int16_t>(LoadLE16(bytes + 4)); }
    std::int16_t Y2() const { return static_cast<std::int16_t>(LoadLE16(bytes + 6)); }
    std::uint32_t A() const { return LoadLE32(bytes + 8); }
    std::uint32_t B() const { return LoadLE32(bytes + 12); }
    std::uint32_t C() const { return LoadLE32(bytes + 16); }
    std::uint16_t Id() const { return LoadLE16(bytes + 20); }
    std::uint16_t Flags() const { return LoadLE16(bytes + 22); }
    // The word at offset 22 + 2 * result: flags for result 0, next1 to next4
    // for results 1 to 4.
    std::uint16_t Next(int result) const { return LoadLE16(bytes + 22 + 2 * result); }
    std::uint16_t Next1() const { return Next(1); }
    std::uint16_t Next2() const { return Next(2); }
    std::uint16_t Next3() const { return Next(3); }
    std::uint16_t Next4() const { return Next(4); }
    // The low half of b: the handle of a target object in most commands.
    std::uint16_t Handle() const { return static_cast<std::uint16_t>(B()); }

    void SetArea(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
        StoreLE16(bytes + 0, static_cast<std::uint16_t>(x1));
        StoreLE16(bytes + 2, static_cast<std::uint16_t>(y1));
        StoreLE16(bytes + 4, static_cast<std::uint16_t>(x2));
        StoreLE16(bytes + 6, static_cast<std::uint16_t>(y2));
    }
    // One cell: x1 = x2, y1 = y2.
    void SetCell(std::int16_t x, std::int16_t y) { SetArea(x, y, x, y); }
    // The box x - 1 ... x + 1, y - 1 ... y + 1.
    void SetAround(std::int16_t x, std::int16_t y);
    void SetA(std::uint32_t value) { StoreLE32(bytes + 8, value); }
    void SetB(std::uint32_t value) { StoreLE32(bytes + 12, value); }
    void SetC(std::uint32_t value) { StoreLE32(bytes + 16, value); }
    void SetId(std::uint16_t value) { StoreLE16(bytes + 20, value); }
    void SetFlags(std::uint16_t value) { StoreLE16(bytes + 22, value); }
    void SetNext(int result, std::uint16_t value) { StoreLE16(bytes + 22 + 2 * result, value); }
};
static_assert(sizeof(TProgramCmd) == kProgramCmdSize && alignof(TProgramCmd) == 1);

// The program header, 54 bytes, followed by `count` commands:
//   0 u16 kind, 2 u16 count, 4 u16 current, 6 u16 start, 8 u16 priority,
//   10 reserved, 18 u32 release hook id, 22 4 x i16 area, 30 u32 value,
//   34 reserved, 38 u32 passenger list id of a "Transport" program (the
//   command executors' in every other kind), 42 reserved.
struct TProgram {
    std::uint8_t header[kProgramHeaderSize];

    std::uint16_t Kind() const { return LoadLE16(header + 0); }
    std::uint16_t Count() const { return LoadLE16(header + 2); }
    std::uint16_t Current() const { return LoadLE16(header + 4); }
    std::uint16_t Start() const { return LoadLE16(header + 6); }
    std::uint16_t Priority() const { return LoadLE16(header + 8); }
    std::uint32_t ReleaseHook() const { return LoadLE32(header + 18); }
    std::int16_t AreaX1() const { return static_cast<std::int16_t>(LoadLE16(header + 22)); }
    std::int16_t AreaY1() const { return static_cast<std::int16_t>(LoadLE16(header + 24)); }
    std::int16_t AreaX2() const { return static_cast<std::int16_t>(LoadLE16(header + 26)); }
    std::int16_t AreaY2() const { return static_cast<std::int16_t>(LoadLE16(header + 28)); }
    std::uint32_t Value() const { return LoadLE32(header + 30); }
    std::uint32_t Passengers() const { return LoadLE32(header + 38); }

    void SetKind(std::uint16_t value) { StoreLE16(header + 0, value); }
    void SetCount(std::uint16_t value) { StoreLE16(header + 2, value); }
    void SetCurrent(std::uint16_t value) { StoreLE16(header + 4, value); }
    void SetStart(std::uint16_t value) { StoreLE16(header + 6, value); }
    void SetPriority(std::uint16_t value) { StoreLE16(header + 8, value); }
    void SetReleaseHook(std::uint32_t value) { StoreLE32(header + 18, value); }
    void SetArea(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
        StoreLE16(header + 22, static_cast<std::uint16_t>(x1));
        StoreLE16(header + 24, static_cast<std::uint16_t>(y1));
        StoreLE16(header + 26, static_cast<std::uint16_t>(x2));
        StoreLE16(header + 28, static_cast<std::uint16_t>(y2));
    }
    void SetValue(std::uint32_t value) { StoreLE32(header + 30, value); }
    void SetPassengers(std::uint32_t value) { StoreLE32(header + 38, value); }

    // The whole block: header and commands.
    std::uint8_t* Bytes() { return header; }
    const std::uint8_t* Bytes() const { return header; }
    // Command i (0 to count - 1) at byte 54 + 32 * i; the caller keeps i in
    // range.
    TProgramCmd* Cmd(std::uint32_t i) {
        return reinterpret_cast<TProgramCmd*>(header + kProgramHeaderSize + kProgramCmdSize * i);
    }
    const TProgramCmd* Cmd(std::uint32_t i) const {
        return reinterpret_cast<const TProgramCmd*>(header + kProgramHeaderSize + kProgramCmdSize * i);
    }
    // The command that `current` names.
    TProgramCmd* CurrentCmd() { return Cmd(Current()); }
    // The working area (header bytes 22 to 53) seen as a command record.
    TProgramCmd* Work() { return reinterpret_cast<TProgramCmd*>(header + kProgramWorkOffset); }
    std::uint8_t* WorkBytes() { return header + kProgramWorkOffset; }
};
static_assert(sizeof(TProgram) == kProgramHeaderSize && alignof(TProgram) == 1);

// The most command slots a program can have (its count is a u16).
constexpr std::uint32_t kMaxProgramSlots = 0xFFFF;
// The most commands NewProgram makes room for: one slot fewer.
constexpr std::uint16_t kMaxProgramCmds = kMaxProgramSlots - 1;

// ---- Record operations ----

// A zeroed program of 54 + 32 * (n + 1) bytes with `kind`, count n + 1,
// current 0, start 1 and priority 4000. An n above kMaxProgramCmds, whose
// count would not fit, is taken as kMaxProgramCmds. Throws std::bad_alloc
// when memory is short; never answers null.
TProgram* NewProgram(std::uint16_t kind, std::uint16_t n);
// 54 + 32 * count.
std::int32_t GetProgramSize(const TProgram* program);
// Sets current = i and writes the id and the four next indices of command i
// (flag bit 0 for the ids 9, 50, 91 and 116); the parameters stay. Answers
// command i.
TProgramCmd* SetProgramCmd(TProgram* program, std::uint16_t i, std::uint16_t id, std::uint16_t next1,
                           std::uint16_t next2, std::uint16_t next3, std::uint16_t next4);
// Zeroes a command record, sets its id, next1 = next2 = 0xFFFF and flag bit 0
// for the ids 9, 50, 91 and 116.
void InitProgramCmd(TProgramCmd* cmd, std::uint16_t id);
// True for the commands that carry flag bit 0 when filled.
bool IsUninterruptibleCmd(std::uint16_t id);
// Grows the object's current program by one command and puts a copy of
// `cmd` after command `index` (an index past the last command is taken as the
// last): the new command repeats itself on results 3 and 4, the commands
// behind it move up one slot and every next index that pointed behind `index`
// is raised by one. The object's current command, input and output commands
// and working area follow the block to its new place. Nothing without a
// current program; a program whose count is already at its limit is left as
// it is.
void InsertProgramCmd(CWVisualObject* object, const TProgramCmd* cmd, std::int32_t index);
// A copy of a program; a "Transport" program's copy gets a passenger list of
// its own with the live objects of the old one.
TProgram* CloneProgram(const TProgram* program);
// Calls the program's release hook (if any), frees the block and clears the
// field; nothing when the field holds null.
void FreeObjectProgram(TProgram** field);

// ---- Release hooks ----

using TProgramReleaseHook = void (*)(TProgram* program);
// Hook ids that a program's header may hold; 0 is none.
enum EProgramReleaseHook : std::uint32_t {
    kReleaseHookNone = 0,
    kReleaseHookTransport = 1,
};
constexpr std::uint32_t kReleaseHookCount = 2;
// The function of a hook id; null for 0 and for ids that name no hook.
TProgramReleaseHook GetProgramReleaseHook(std::uint32_t id);

// ---- Passenger lists ----

// The lists live in a table of this module; a program holds a list's id.
// Gives a list an id (the list now belongs to the table until released).
// A null list gets 0.
std::uint32_t AddPassengerList(ObjList* list);
// The list of an id, null for 0 and for an id that holds none.
ObjList* GetPassengerList(std::uint32_t id);
// True for a "Transport" program (kind 43), the only kind whose header bytes
// 38 to 41 hold a passenger list id; in every other kind they belong to the
// command executors like the rest of the working area.
inline bool HasPassengerField(const TProgram* program) {
    return program && program->Kind() == kProgTransport;
}
// The passenger list of a program (kind 43), null when it has none or is of
// another kind.
ObjList* GetProgramPassengers(const TProgram* program);
// Makes the program's passenger list when it has none yet and answers it;
// null for a program of another kind than 43.
ObjList* MakeProgramPassengers(TProgram* program);
// Gives `copy` a new passenger list holding the live objects of the list of
// `program` (nothing when that has none).
void ClonePassengerList(const TProgram* program, TProgram* copy);
// Takes a list out of the table and deletes it.
void DeletePassengerList(std::uint32_t id);
// Deletes every list still in the table (at the end of a game and between
// tests).
void DonePassengerLists();
// How many lists the table holds.
std::uint32_t GetPassengerListCount();

// ---- Saving ----

// Writes the u32 size and the block byte for byte; for kind 43 the passenger
// id in the block is replaced by the list's save id, which then follows the
// block as a u32 (the list registered as a chunk of save type 4 while the
// save registers).
void SaveProgram(const TProgram* program, CSaveWriter& writer);
// Reads a program written by SaveProgram, after its u32 size, into a block
// of `size` bytes. False when the block is not a sound program: a size that
// is no whole number of commands, a count that does not match the size, a
// current or start index not below the count, or a release hook that names
// nothing. The passenger list (kind 43) is restored through the save
// registry while it remaps; otherwise a transport has none. Other kinds keep
// bytes 38 to 41 as they were saved.
bool LoadProgram(CSaveReader& reader, TProgram* program, std::uint32_t size);
// Allocates a block for a saved size and reads the program into it; null
// when the size is not a program size or the program is bad.
TProgram* LoadProgramChunk(CSaveReader& reader);
// The save type of unit programs (type 5).
const TSaveTypeOps& GetProgramSaveOps();
