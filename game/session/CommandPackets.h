// Command packets (tagCommandPacket): everything a player does that changes
// the game travels as one of these, scheduled with the lock-step session and
// executed at its tick on every machine.
//
// Wire format, little-endian: u16 total size (the 4-byte head included), u8
// command code (TCommandCode), u8 0, then the code's payload. The codes that
// act on the issuing machine's selection begin their payload with the
// selection header: u8 n, then n u16 object handles in selection order.
//
// The builders below write every code byte for byte; ReadCommandPacket reads
// one back and refuses a packet whose size, counts or texts do not hold
// together, so that nothing behind it reads past the packet.
#pragma once

#include "engine/core/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TObjectHandle = std::uint16_t;

enum TCommandCode : std::uint8_t {
    kCommandDefaultAction = 51,
    kCommandCreateObject = 52,
    kCommandExecOrderMulti = 55,
    kCommandExecOrder = 56,
    kCommandGameSpeed = 57,
    kCommandSetAlly = 58,
    kCommandQuitGame = 59,
    kCommandDisconnect = 60,
    kCommandStopDemo = 61,
    kCommandCheat = 62,
    kCommandScreenDump = 63,
    kCommandAdjustTick = 65,
    kCommandSendMoney = 66,
    kCommandResign = 67,
    kCommandReverseOrder = 68,
    kCommandEmergeObject = 69,
    kCommandAiCommand = 70,
    kCommandPlaceWallSegments = 71,
    // A machine that waited too long for players who kept sending, but late,
    // drops them: the mask travels as a command so that every machine drops
    // them at the same tick.
    kCommandDropLaggers = 72,
    kCommandSynchronize = 100,
};

constexpr std::size_t kCommandHeadSize = 4;
constexpr std::size_t kMaxCommandSize = 0xFFFF;
// The selection header counts its handles in one byte.
constexpr std::size_t kMaxHeaderHandles = 255;

// Sizes of the packets without their selection header and counted parts.
constexpr std::size_t kDefaultActionSize = 12;
constexpr std::size_t kCreateObjectSize = 8;
constexpr std::size_t kExecOrderMultiSize = 12;
constexpr std::size_t kExecOrderSize = 14;
constexpr std::size_t kGameSpeedSize = 8;
constexpr std::size_t kSetAllySize = 10;
constexpr std::size_t kQuitGameSize = 5;
constexpr std::size_t kEmptyCommandSize = 4; // Disconnect, Stop Demo, Screen Dump
constexpr std::size_t kCheatSize = 39;
constexpr std::size_t kAdjustTickSize = 8;
constexpr std::size_t kSendMoneySize = 14;
constexpr std::size_t kResignSize = 6;
constexpr std::size_t kReverseOrderSize = 10;
constexpr std::size_t kEmergeObjectSize = 9;
constexpr std::size_t kAiCommandSize = 68;
constexpr std::size_t kPlaceWallSegmentsSize = 8;
constexpr std::size_t kDropLaggersSize = 6;
constexpr std::size_t kSynchronizeSize = 10;

constexpr std::size_t kCheatTextSize = 32;
constexpr std::size_t kAiWordSize = 62;
constexpr std::size_t kWallSegmentRecordSize = 6;
constexpr std::uint8_t kWallShapeSkip = 0xFF;
// Wall shapes run from 0 to 31 (towers 0-15, runs 16 and 24).
constexpr std::uint8_t kWallShapeLimit = 32;
// Send Money's player field for nobody.
constexpr std::uint16_t kNoPlayer = 0xFFFF;

// The name of a code ("Default Action" ...); "Unknown (%d)" for a code
// without one. The text of an unknown code lives until the next call.
const char* GetCommandName(unsigned code);
// True for the codes whose payload begins with the selection header.
bool HasSelectionHeader(unsigned code);
// The size of a selection header of `count` handles: count x 2 + 1.
std::size_t GetCommandHeaderSize(std::size_t count);
// The size of the selection header at the start of a payload: its first byte
// x 2 + 1.
std::size_t GetPacketHeaderSize(const std::uint8_t* payload);
// Writes the selection header. False, writing nothing, for more handles than
// its count byte can say.
bool WriteCommandHeader(ByteWriter& out, const std::vector<TObjectHandle>& handles);
// One line of the debug log for a packet: its code's name and its size.
void LogCommand(const std::uint8_t* packet);

struct TWallSegmentRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t shape = 0;    // kWallShapeSkip: no segment
    std::uint8_t material = 0; // 1 stone (kind 61), 0 wood (kind 62)
    bool operator==(const TWallSegmentRecord&) const = default;
};

// A packet read back: the code and the fields that its payload carries.
struct TCommandFields {
    std::uint8_t code = 0;
    std::vector<TObjectHandle> selection; // the selection header's handles
    // Default Action: map point in pixels, target handle, program kind.
    std::int16_t x = 0;
    std::int16_t y = 0;
    TObjectHandle target = 0;
    std::uint16_t programKind = 0;
    // Create Object: class id and the creation record.
    std::uint16_t classId = 0;
    std::vector<std::uint8_t> createData;
    // Exec Order, Exec Order (Multi), Reverse Order.
    TObjectHandle object = 0;
    std::uint32_t orderId = 0;
    std::uint16_t argument = 0;
    std::vector<std::uint32_t> parameters;
    // Game Speed, Adjust Tick, Synchronize: the u32 value.
    std::uint32_t value = 0;
    // Synchronize: the sender's measured tick duration (low 16 bits).
    std::uint16_t tickDuration = 0;
    // Set Ally.
    std::uint8_t fromKingdom = 0;
    std::uint8_t toKingdom = 0;
    std::uint32_t relation = 0;
    // Quit Game.
    std::uint8_t restart = 0;
    // Cheat: id, kingdom (also Place Wall Segments' player) and text; AI
    // Command: the word.
    std::uint16_t cheatId = 0;
    std::uint8_t kingdom = 0;
    std::string text;
    // Resign and AI Command: the player field (a kingdom number).
    std::uint16_t player = 0;
    // Drop Laggers: a bit per player slot of the session.
    std::uint16_t dropMask = 0;
    // Send Money: players as kingdom - 1, kNoPlayer for nobody.
    std::uint16_t fromPlayer = 0;
    std::uint16_t toPlayer = 0;
    std::uint32_t amount = 0;
    std::uint16_t resource = 0;
    // Emerge Object.
    TObjectHandle container = 0;
    std::uint8_t select = 0;
    // Place Wall Segments.
    std::vector<TWallSegmentRecord> walls;
};

// Why a packet was refused (names compared by address).
extern const char kPacketTooShort[];
extern const char kPacketSizeMismatch[];
extern const char kPacketUnknownCode[];
extern const char kPacketTextNotTerminated[];

// Reads a packet of `size` bytes. Null on success; otherwise the reason, and
// `out` is of no use. The size field must equal `size`, and the code's
// payload must fill the packet exactly (counts, selection header and
// creation record included); texts must end within their fields. Codes
// without a payload of their own (53, 54, 64, 72-99 ...) are refused with
// kPacketUnknownCode.
const char* ReadCommandPacket(const std::uint8_t* packet, std::size_t size, TCommandFields& out);

// ---- Builders ----
//
// Each gives the whole packet, or an empty one when it cannot be carried: a
// selection of more than kMaxHeaderHandles objects, or a packet larger than
// kMaxCommandSize bytes.

std::vector<std::uint8_t> BuildDefaultActionPacket(const std::vector<TObjectHandle>& selection,
                                                   std::int16_t x, std::int16_t y, TObjectHandle target,
                                                   std::uint16_t programKind);
std::vector<std::uint8_t> BuildCreateObjectPacket(const std::vector<TObjectHandle>& selection,
                                                  std::uint16_t classId, const std::uint8_t* data,
                                                  std::size_t length);
std::vector<std::uint8_t> BuildExecOrderMultiPacket(const std::vector<TObjectHandle>& selection,
                                                    std::uint32_t orderId, std::uint16_t argument,
                                                    const std::vector<std::uint32_t>& parameters);
std::vector<std::uint8_t> BuildExecOrderPacket(TObjectHandle object, std::uint32_t orderId,
                                               std::uint16_t argument,
                                               const std::vector<std::uint32_t>& parameters);
std::vector<std::uint8_t> BuildGameSpeedPacket(std::uint32_t speed);
std::vector<std::uint8_t> BuildSetAllyPacket(std::uint8_t from, std::uint8_t to, std::uint32_t relation);
std::vector<std::uint8_t> BuildQuitGamePacket(std::uint8_t restart);
// Disconnect, Stop Demo and Screen Dump: the head alone.
std::vector<std::uint8_t> BuildEmptyPacket(std::uint8_t code);
// The text is cut to 31 characters; null gives an empty text.
std::vector<std::uint8_t> BuildCheatPacket(const std::vector<TObjectHandle>& selection, std::uint16_t cheatId,
                                           std::uint8_t kingdom, const char* text);
std::vector<std::uint8_t> BuildAdjustTickPacket(std::uint32_t duration);
std::vector<std::uint8_t> BuildSendMoneyPacket(std::uint16_t from, std::uint16_t to, std::uint32_t amount,
                                               std::uint16_t resource);
std::vector<std::uint8_t> BuildResignPacket(std::uint16_t player);
std::vector<std::uint8_t> BuildDropLaggersPacket(std::uint16_t mask);
std::vector<std::uint8_t> BuildReverseOrderPacket(TObjectHandle object, std::uint32_t orderId);
std::vector<std::uint8_t> BuildEmergeObjectPacket(TObjectHandle container, TObjectHandle object,
                                                  std::uint8_t select);
// The word is cut to 61 characters; null gives an empty word.
std::vector<std::uint8_t> BuildAiCommandPacket(std::uint16_t player, const char* word);
std::vector<std::uint8_t> BuildPlaceWallSegmentsPacket(const std::vector<TObjectHandle>& selection,
                                                       std::uint8_t player,
                                                       const std::vector<TWallSegmentRecord>& records);
std::vector<std::uint8_t> BuildSynchronizePacket(std::uint32_t value, std::uint16_t tickDuration);
