/*
 * Turns game commands into byte packets and back. The builders share one writer, which puts down a
 * four-byte head (u16 total size, u8 code, u8 zero), takes the payload fields in order and fills
 * in the size last; an empty vector means the command could not be packed. Reading goes the other
 * way: the head is checked against the size handed in, then the code picks the payload layout, and
 * the result is null or an error text. Builder and reader describe the same layout separately, so
 * a field changed in one must change in the other.
 */
#include "game/session/CommandPackets.h"

#include "game/platform/support/DebugLog.h"

#include <cstdio>
#include <cstring>

// The reader returns these texts as its result, with null for success, so a caller tests for null
// and can log the pointer as it is.
const char kPacketTooShort[] = "packet too short";
const char kPacketSizeMismatch[] = "size does not match the payload";
const char kPacketUnknownCode[] = "unknown command code";
const char kPacketTextNotTerminated[] = "text not terminated";

namespace {

struct TCommandName {
    std::uint8_t code;
    const char* name;
};

// Searched by code from the front, so the order of the entries carries no meaning. A code without
// an entry gets the "Unknown" text of GetCommandName.
constexpr TCommandName kCommandNames[] = {
    {kCommandDefaultAction, "Default Action"},
    {kCommandCreateObject, "Create Object"},
    {kCommandExecOrderMulti, "Exec Order (Multi)"},
    {kCommandExecOrder, "Exec Order"},
    {kCommandGameSpeed, "Game Speed"},
    {kCommandSetAlly, "Set Ally"},
    {kCommandQuitGame, "Quit Game"},
    {kCommandDisconnect, "Disconnect"},
    {kCommandStopDemo, "Stop Demo"},
    {kCommandCheat, "Cheat"},
    {kCommandScreenDump, "Screen Dump"},
    {kCommandAdjustTick, "Adjust Tick"},
    {kCommandSendMoney, "Send Money"},
    {kCommandResign, "Resign"},
    {kCommandReverseOrder, "Reverse Order"},
    {kCommandEmergeObject, "Emerge Object"},
    {kCommandAiCommand, "AI Command"},
    {kCommandDropLaggers, "Drop Laggers"},
    {kCommandSynchronize, "Synchronize"},
};

// A packet being written: the head with a size that Finish fills in.
class CPacketWriter {
public:
    // The size goes in as 0 because it is not known until the payload is written. It still has to
    // take its two bytes now, so that the code lands at offset 2, where ReadCommandPacket and
    // LogCommand look for it.
    explicit CPacketWriter(std::uint8_t code) : m_out(m_bytes) {
        m_out.U16(0);
        m_out.U8(code);
        m_out.U8(0);
    }
    ByteWriter& Out() { return m_out; }
    // The mark stays set. A builder may go on writing fields after a failure, since Finish then
    // throws the bytes away.
    void Fail() { m_failed = true; }
    // The packet with its size, or an empty one when it failed or grew past
    // what the size field can say.
    std::vector<std::uint8_t> Finish() {
        if (m_failed || m_bytes.size() > kMaxCommandSize)
            return {};
        // The size counts the head too: a game speed packet is 4 + 4 = 8 bytes and says 8, which
        // is what ReadCommandPacket compares with the size it is given.
        m_out.PatchU16(0, static_cast<std::uint16_t>(m_bytes.size()));
        // Moves the bytes out, so a writer is good for one Finish, as the last step of a builder.
        return std::move(m_bytes);
    }

private:
    // Must stay declared before m_out, which is constructed on it; members are initialised in the
    // order of their declaration.
    std::vector<std::uint8_t> m_bytes;
    ByteWriter m_out;
    bool m_failed = false;
};

// Lets a builder write its remaining fields without testing the selection itself. Too many handles
// surface at the end as an empty packet from Finish.
void WriteHeaderOrFail(CPacketWriter& packet, const std::vector<TObjectHandle>& selection) {
    if (!WriteCommandHeader(packet.Out(), selection))
        packet.Fail();
}

// Reads the selection header; false when it runs past the payload.
bool ReadHeader(ByteReader& in, std::vector<TObjectHandle>& handles) {
    const std::uint8_t count = in.U8();
    // Checked before the resize and the loop, so a count byte larger than the payload ends here: a
    // count of 3 needs 6 more bytes.
    if (!in.Has(std::size_t{count} * 2))
        return false;
    handles.resize(count);
    for (auto& handle : handles)
        handle = in.U16();
    return in.Ok();
}

// A text field of `size` bytes that must hold its terminator.
bool ReadText(ByteReader& in, std::size_t size, std::string& text) {
    const std::uint8_t* field = in.View(size);
    if (!field)
        return false;
    // The search stops at the end of the field, so a text that fills it without a zero byte is
    // refused instead of being read into what follows. Bytes after the first zero are consumed
    // with the field but do not reach `text`.
    const void* end = std::memchr(field, 0, size);
    if (!end)
        return false;
    text.assign(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(end) - field);
    return true;
}

void WriteText(ByteWriter& out, const char* text, std::size_t size) {
    // A null text becomes an empty view, because a string_view must not be built from a null
    // pointer.
    out.FixedString(text ? std::string_view(text) : std::string_view(), size);
}

// The payload after the head, read by code. Null on success.
const char* ReadPayload(ByteReader& in, TCommandFields& f) {
    // Expects f.code to be set already. Fixed fields are read without a test after each one; the
    // Ok() check behind the switch catches a payload that ended early. Only counts and lengths
    // that steer a loop, a resize or a view need a check on the spot. After an error the fields
    // read so far remain in `f`.
    switch (f.code) {
    case kCommandDefaultAction:
        if (!ReadHeader(in, f.selection))
            return kPacketTooShort;
        f.x = in.I16();
        f.y = in.I16();
        f.target = in.U16();
        f.programKind = in.U16();
        break;
    case kCommandCreateObject: {
        if (!ReadHeader(in, f.selection))
            return kPacketTooShort;
        f.classId = in.U16();
        const std::uint16_t length = in.U16();
        const std::uint8_t* data = in.View(length);
        if (!data)
            return kPacketSizeMismatch;
        // Copies the record, so the fields do not depend on the packet's memory once reading is
        // done.
        f.createData.assign(data, data + length);
        break;
    }
    // The two layouts differ only in who receives the order: a counted selection or a single
    // handle. From the order id on they are the same.
    case kCommandExecOrderMulti:
    case kCommandExecOrder: {
        if (f.code == kCommandExecOrderMulti) {
            if (!ReadHeader(in, f.selection))
                return kPacketTooShort;
        } else {
            f.object = in.U16();
        }
        f.orderId = in.U32();
        f.argument = in.U16();
        const std::uint16_t count = in.U16();
        // The count must have been read whole before it is used, so a payload cut off here is
        // reported as too short and not as a mismatch.
        if (!in.Ok())
            return kPacketTooShort;
        // Tested before the resize, so that a false count cannot make the vector larger than the
        // payload warrants. A count of 3 needs 12 bytes; bytes beyond those are caught by the
        // AtEnd check at the end.
        if (!in.Has(std::size_t{count} * 4))
            return kPacketSizeMismatch;
        f.parameters.resize(count);
        for (auto& parameter : f.parameters)
            parameter = in.U32();
        break;
    }
    case kCommandGameSpeed:
    case kCommandAdjustTick:
        f.value = in.U32();
        break;
    case kCommandSetAlly:
        f.fromKingdom = in.U8();
        f.toKingdom = in.U8();
        f.relation = in.U32();
        break;
    case kCommandQuitGame:
        f.restart = in.U8();
        break;
    case kCommandDisconnect:
    case kCommandStopDemo:
    case kCommandScreenDump:
        break;
    case kCommandCheat:
        if (!ReadHeader(in, f.selection))
            return kPacketTooShort;
        f.cheatId = in.U16();
        f.kingdom = in.U8();
        // ReadText answers false both for a short field and for a missing terminator. Testing the
        // length first keeps the two errors apart.
        if (!in.Has(kCheatTextSize))
            return kPacketTooShort;
        if (!ReadText(in, kCheatTextSize, f.text))
            return kPacketTextNotTerminated;
        break;
    case kCommandSendMoney:
        f.fromPlayer = in.U16();
        f.toPlayer = in.U16();
        f.amount = in.U32();
        f.resource = in.U16();
        break;
    case kCommandResign:
        f.player = in.U16();
        break;
    case kCommandReverseOrder:
        f.object = in.U16();
        f.orderId = in.U32();
        break;
    case kCommandEmergeObject:
        f.container = in.U16();
        f.object = in.U16();
        f.select = in.U8();
        break;
    case kCommandAiCommand:
        f.player = in.U16();
        if (!in.Has(kAiWordSize))
            return kPacketTooShort;
        if (!ReadText(in, kAiWordSize, f.text))
            return kPacketTextNotTerminated;
        break;
    case kCommandPlaceWallSegments: {
        if (!ReadHeader(in, f.selection))
            return kPacketTooShort;
        f.kingdom = in.U8();
        // Skips the filler byte that the builder writes as 0; its value is ignored, but without
        // this read the count would start one byte early. With two objects selected the header
        // takes payload bytes 0 to 4, the kingdom byte 5, the filler byte 6 and the count bytes 7
        // and 8.
        in.U8();
        const std::uint16_t count = in.U16();
        if (!in.Ok())
            return kPacketTooShort;
        if (!in.Has(std::size_t{count} * kWallSegmentRecordSize))
            return kPacketSizeMismatch;
        f.walls.resize(count);
        for (auto& wall : f.walls) {
            wall.x = in.I16();
            wall.y = in.I16();
            wall.shape = in.U8();
            wall.material = in.U8();
        }
        break;
    }
    case kCommandSynchronize:
        f.value = in.U32();
        f.tickDuration = in.U16();
        break;
    case kCommandDropLaggers:
        f.dropMask = in.U16();
        break;
    default:
        return kPacketUnknownCode;
    }
    if (!in.Ok())
        return kPacketTooShort;
    // Leftover bytes are an error as well, so a packet is accepted only when its payload has
    // exactly the length its code and counts call for.
    return in.AtEnd() ? nullptr : kPacketSizeMismatch;
}

} // namespace

const char* GetCommandName(unsigned code) {
    for (const TCommandName& entry : kCommandNames)
        if (entry.code == code)
            return entry.name;
    // One buffer serves all unknown codes: the text holds until the next call with an unknown
    // code, and threads must not share it. The longest int gives 9 + 11 + 1 characters and the
    // terminator, 22 of the 32 bytes.
    static char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Unknown (%d)", static_cast<int>(code));
    return unknown;
}

// Must name the same codes for which ReadPayload calls ReadHeader; a new command with a selection
// has to be added in both places.
bool HasSelectionHeader(unsigned code) {
    return code == kCommandDefaultAction || code == kCommandCreateObject || code == kCommandExecOrderMulti ||
           code == kCommandCheat || code == kCommandPlaceWallSegments;
}

// One count byte and two bytes per handle: 3 objects take 7 bytes, an empty selection 1.
std::size_t GetCommandHeaderSize(std::size_t count) {
    return count * 2 + 1;
}

// Takes the payload, not the packet, so the caller steps over the head first. It needs at least
// the count byte, makes sense only for codes that HasSelectionHeader accepts, and does not check
// that the handles are really there.
std::size_t GetPacketHeaderSize(const std::uint8_t* payload) {
    return std::size_t{payload[0]} * 2 + 1;
}

bool WriteCommandHeader(ByteWriter& out, const std::vector<TObjectHandle>& handles) {
    // Refuses before writing anything, so `out` is unchanged on false. The limit also has to fit
    // the count's single byte.
    if (handles.size() > kMaxHeaderHandles)
        return false;
    out.U8(static_cast<std::uint8_t>(handles.size()));
    for (TObjectHandle handle : handles)
        out.U16(handle);
    return true;
}

// Prints the size the packet claims and does not check it. The caller must supply at least the
// first three bytes.
void LogCommand(const std::uint8_t* packet) {
    if (!packet)
        return;
    DebugLogPrintf("Command: %s, %u bytes\n", GetCommandName(packet[2]),
                   static_cast<unsigned>(LoadLE16(packet)));
}

const char* ReadCommandPacket(const std::uint8_t* packet, std::size_t size, TCommandFields& out) {
    // Clears what an earlier packet left in `out`, so that fields the new command does not carry
    // hold their defaults, on an error too.
    out = TCommandFields{};
    if (!packet || size < kCommandHeadSize)
        return kPacketTooShort;
    if (LoadLE16(packet) != size)
        return kPacketSizeMismatch;
    out.code = packet[2];
    ByteReader in(packet + kCommandHeadSize, size - kCommandHeadSize);
    return ReadPayload(in, out);
}

// With 3 objects selected the packet is 4 + 7 + 8 = 19 bytes.
std::vector<std::uint8_t> BuildDefaultActionPacket(const std::vector<TObjectHandle>& selection,
                                                   std::int16_t x, std::int16_t y, TObjectHandle target,
                                                   std::uint16_t programKind) {
    CPacketWriter p(kCommandDefaultAction);
    WriteHeaderOrFail(p, selection);
    p.Out().I16(x);
    p.Out().I16(y);
    p.Out().U16(target);
    p.Out().U16(programKind);
    return p.Finish();
}

std::vector<std::uint8_t> BuildCreateObjectPacket(const std::vector<TObjectHandle>& selection,
                                                  std::uint16_t classId, const std::uint8_t* data,
                                                  std::size_t length) {
    CPacketWriter p(kCommandCreateObject);
    // A null `data` is allowed only with length 0, which makes a record without bytes. An
    // oversized length is turned away before it is cut to 16 bits or copied.
    if (length > kMaxCommandSize || (length && !data))
        return {};
    WriteHeaderOrFail(p, selection);
    p.Out().U16(classId);
    p.Out().U16(static_cast<std::uint16_t>(length));
    p.Out().Raw(data, length);
    return p.Finish();
}

std::vector<std::uint8_t> BuildExecOrderMultiPacket(const std::vector<TObjectHandle>& selection,
                                                    std::uint32_t orderId, std::uint16_t argument,
                                                    const std::vector<std::uint32_t>& parameters) {
    CPacketWriter p(kCommandExecOrderMulti);
    // The count field has 16 bits: 65536 parameters would be written as 0. Shorter lists can still
    // make the packet too large, which Finish decides.
    if (parameters.size() > 0xFFFF)
        return {};
    WriteHeaderOrFail(p, selection);
    p.Out().U32(orderId);
    p.Out().U16(argument);
    p.Out().U16(static_cast<std::uint16_t>(parameters.size()));
    for (std::uint32_t parameter : parameters)
        p.Out().U32(parameter);
    return p.Finish();
}

// The size is 14 bytes plus 4 per parameter, so 3 parameters give 26.
std::vector<std::uint8_t> BuildExecOrderPacket(TObjectHandle object, std::uint32_t orderId,
                                               std::uint16_t argument,
                                               const std::vector<std::uint32_t>& parameters) {
    CPacketWriter p(kCommandExecOrder);
    if (parameters.size() > 0xFFFF)
        return {};
    p.Out().U16(object);
    p.Out().U32(orderId);
    p.Out().U16(argument);
    p.Out().U16(static_cast<std::uint16_t>(parameters.size()));
    for (std::uint32_t parameter : parameters)
        p.Out().U32(parameter);
    return p.Finish();
}

std::vector<std::uint8_t> BuildGameSpeedPacket(std::uint32_t speed) {
    CPacketWriter p(kCommandGameSpeed);
    p.Out().U32(speed);
    return p.Finish();
}

std::vector<std::uint8_t> BuildSetAllyPacket(std::uint8_t from, std::uint8_t to, std::uint32_t relation) {
    CPacketWriter p(kCommandSetAlly);
    p.Out().U8(from);
    p.Out().U8(to);
    p.Out().U32(relation);
    return p.Finish();
}

std::vector<std::uint8_t> BuildQuitGamePacket(std::uint8_t restart) {
    CPacketWriter p(kCommandQuitGame);
    p.Out().U8(restart);
    return p.Finish();
}

// Empty means no payload, not an empty result: the packet is the four-byte head alone. It suits
// the codes for which ReadPayload reads nothing, Disconnect, Stop Demo and Screen Dump; a code
// with fields would be refused on reading as too short.
std::vector<std::uint8_t> BuildEmptyPacket(std::uint8_t code) {
    CPacketWriter p(code);
    return p.Finish();
}

std::vector<std::uint8_t> BuildCheatPacket(const std::vector<TObjectHandle>& selection, std::uint16_t cheatId,
                                           std::uint8_t kingdom, const char* text) {
    CPacketWriter p(kCommandCheat);
    WriteHeaderOrFail(p, selection);
    p.Out().U16(cheatId);
    p.Out().U8(kingdom);
    WriteText(p.Out(), text, kCheatTextSize);
    return p.Finish();
}

std::vector<std::uint8_t> BuildAdjustTickPacket(std::uint32_t duration) {
    CPacketWriter p(kCommandAdjustTick);
    p.Out().U32(duration);
    return p.Finish();
}

std::vector<std::uint8_t> BuildSendMoneyPacket(std::uint16_t from, std::uint16_t to, std::uint32_t amount,
                                               std::uint16_t resource) {
    CPacketWriter p(kCommandSendMoney);
    p.Out().U16(from);
    p.Out().U16(to);
    p.Out().U32(amount);
    p.Out().U16(resource);
    return p.Finish();
}

std::vector<std::uint8_t> BuildResignPacket(std::uint16_t player) {
    CPacketWriter p(kCommandResign);
    p.Out().U16(player);
    return p.Finish();
}

std::vector<std::uint8_t> BuildDropLaggersPacket(std::uint16_t mask) {
    CPacketWriter p(kCommandDropLaggers);
    p.Out().U16(mask);
    return p.Finish();
}

std::vector<std::uint8_t> BuildReverseOrderPacket(TObjectHandle object, std::uint32_t orderId) {
    CPacketWriter p(kCommandReverseOrder);
    p.Out().U16(object);
    p.Out().U32(orderId);
    return p.Finish();
}

std::vector<std::uint8_t> BuildEmergeObjectPacket(TObjectHandle container, TObjectHandle object,
                                                  std::uint8_t select) {
    CPacketWriter p(kCommandEmergeObject);
    p.Out().U16(container);
    p.Out().U16(object);
    p.Out().U8(select);
    return p.Finish();
}

std::vector<std::uint8_t> BuildAiCommandPacket(std::uint16_t player, const char* word) {
    CPacketWriter p(kCommandAiCommand);
    p.Out().U16(player);
    WriteText(p.Out(), word, kAiWordSize);
    return p.Finish();
}

// `player` comes back from the reader as the field `kingdom`. Each record takes 6 bytes, so 2
// selected objects and 3 records give 4 + 5 + 4 + 18 = 31 bytes.
std::vector<std::uint8_t> BuildPlaceWallSegmentsPacket(const std::vector<TObjectHandle>& selection,
                                                       std::uint8_t player,
                                                       const std::vector<TWallSegmentRecord>& records) {
    CPacketWriter p(kCommandPlaceWallSegments);
    if (records.size() > 0xFFFF)
        return {};
    WriteHeaderOrFail(p, selection);
    p.Out().U8(player);
    p.Out().U8(0);
    p.Out().U16(static_cast<std::uint16_t>(records.size()));
    for (const TWallSegmentRecord& record : records) {
        p.Out().I16(record.x);
        p.Out().I16(record.y);
        p.Out().U8(record.shape);
        p.Out().U8(record.material);
    }
    return p.Finish();
}

std::vector<std::uint8_t> BuildSynchronizePacket(std::uint32_t value, std::uint16_t tickDuration) {
    CPacketWriter p(kCommandSynchronize);
    p.Out().U32(value);
    p.Out().U16(tickDuration);
    return p.Finish();
}
