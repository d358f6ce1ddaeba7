/*
 * Feeds arbitrary bytes to the readers of addresses, session, player and lobby records and to the
 * session itself, and checks what comes back. Each entry point returns 0 whether the input was
 * taken or refused. A broken property calls __builtin_trap, which ends the process so that a
 * fuzzer sees a crash. Several outputs start filled with 0xA5, so a refused input that still wrote
 * something shows up.
 */
#include "game/net/NetFuzz.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetAddr.h"
#include "game/net/NetError.h"
#include "game/net/NetSession.h"
#include "game/net/SessionGame.h"
#include "game/net/ServiceLink.h"
#include "game/net/ShellMessages.h"
#include "game/net/TCPAddr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int FuzzDottedQuad(const std::uint8_t* data, std::size_t size) {
    // The copy adds the ending zero that the raw input lacks. A zero byte inside the input ends
    // the text early for the parser.
    std::string text(reinterpret_cast<const char*>(data), size);
    const DWORD untouched = 0xA5A5A5A5u;
    DWORD address = untouched;
    std::int32_t result = ParseDottedQuad(text.c_str(), &address);
    if (result != 0) {
        if (result != NETERR_BADADDRESS || address != untouched)
            __builtin_trap();
        return 0;
    }
    // The text may differ from the input, so the check compares numbers: formatting the address
    // and parsing it again must give the same value.
    char formatted[NET_ADDRESS_TEXT_SIZE];
    FormatAddress(address, formatted);
    DWORD again = 0;
    if (ParseDottedQuad(formatted, &again) != 0 || again != address)
        __builtin_trap();
    return 0;
}

int FuzzNetAddress(const std::uint8_t* data, std::size_t size) {
    // CreateNetAddr needs the full 16 bytes; shorter input is skipped, not tested.
    if (size < NET_ADDRESS_SIZE)
        return 0;
    CNetAddr* address = CreateNetAddr(data);
    WORD family = LoadLE16(data);
    bool known = family == NET_FAMILY_INET || family == NET_FAMILY_IPX;
    if ((address != nullptr) != known)
        __builtin_trap();
    if (address) {
        if (address->GetFamily() != family || std::memcmp(address->GetData(), data, NET_ADDRESS_SIZE) != 0)
            __builtin_trap();
        delete address;
    }
    return 0;
}

namespace {

// The properties of a session record that a reader took.
void CheckTakenSessionRecord(const CSessionRecord& record) {
    if (record.GetSlotCount() < 1 || record.GetSlotCount() > NET_MAX_SLOTS ||
        record.GetJoinedCount() > record.GetSlotCount() || record.Data()[SESSION_NAME_SIZE - 1] != 0)
        __builtin_trap();
    // The callers fill the record with 0xA5 beforehand, so zeros behind its size prove that the
    // reader cleared the rest.
    for (std::size_t i = record.Size(); i < SESSION_RECORD_MAX; ++i)
        if (record.Data()[i] != 0)
            __builtin_trap();
}

bool IsUntouched(const CSessionRecord& record) {
    for (std::size_t i = 0; i < SESSION_RECORD_MAX; ++i)
        if (record.Data()[i] != 0xA5)
            return false;
    return true;
}

} // namespace

int FuzzSessionRecord(const std::uint8_t* data, std::size_t size) {
    CSessionRecord record;
    std::memset(record.Data(), 0xA5, SESSION_RECORD_MAX);
    if (ReadSessionRecord(data, size, &record)) {
        if (record.Size() > size)
            __builtin_trap();
        CheckTakenSessionRecord(record);
        // The name is left out because its last byte must be zero whatever the input held.
        // Everything after it must match the input byte for byte.
        if (std::memcmp(record.Data() + SESSION_NAME_SIZE, data + SESSION_NAME_SIZE,
                        record.Size() - SESSION_NAME_SIZE) != 0)
            __builtin_trap();
    } else if (!IsUntouched(record)) {
        __builtin_trap();
    }
    std::size_t known = 0;
    // Filled again, since the first reader may have written to the record and IsUntouched would
    // then fail wrongly.
    std::memset(record.Data(), 0xA5, SESSION_RECORD_MAX);
    std::size_t cut = size < 256 ? size : 256;
    if (ReadCutSessionRecord(data, cut, &record, &known)) {
        // The reader may not claim more known bytes than it was given, nor more than the record
        // has.
        if (known > cut || known > record.Size())
            __builtin_trap();
        CheckTakenSessionRecord(record);
    } else if (!IsUntouched(record)) {
        __builtin_trap();
    }
    return 0;
}

int FuzzPlayerRecord(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first input byte sets the variable part: 5 asks for a record of PLAYER_RECORD_HEAD + 5
    // bytes. The rest of the input is the record, and it is to be taken only if its length matches
    // exactly.
    const std::size_t recordSize = PLAYER_RECORD_HEAD + data[0];
    std::vector<BYTE> out(recordSize, 0xA5);
    if (ReadPlayerRecord(data + 1, size - 1, recordSize, out.data())) {
        if (size - 1 != recordSize || !IsKnownAddressFamily(GetPlayerAddressFamily(out.data())) ||
            out[PLAYER_NAME_SIZE - 1] != 0 ||
            std::memcmp(out.data() + PLAYER_NAME_SIZE, data + 1 + PLAYER_NAME_SIZE,
                        recordSize - PLAYER_NAME_SIZE) != 0)
            __builtin_trap();
    } else {
        for (BYTE b : out)
            if (b != 0xA5)
                __builtin_trap();
    }
    return 0;
}

int FuzzLobbyList(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t count = data[0];
    std::size_t offset = 1;
    // The offset moves on only after a whole record was there, so it never passes the size and the
    // subtraction cannot wrap. A count of 200 with bytes for three records reads three.
    for (std::size_t index = 0; index < count && size - offset >= LOBBY_RECORD_SIZE; ++index) {
        CSessionRecord record;
        DWORD host = 0;
        std::size_t known = 0;
        if (ReadLobbyRecord(data + offset, LOBBY_RECORD_SIZE, &record, &host, &known)) {
            CheckTakenSessionRecord(record);
            if (known > LOBBY_SESSION_BYTES)
                __builtin_trap();
        }
        // A refused record is stepped over too, so the ones behind it are still tried.
        offset += LOBBY_RECORD_SIZE;
    }
    return 0;
}

namespace {

// A game side that runs every tick at once and keeps its own clock.
class CFuzzGame : public INetSessionGame {
public:
    DWORD clock = 1000;
    TNetSession* session = nullptr;
    DWORD GetClock() override { return clock; }
    // Takes commands for each slot until none is left for the tick. Each packet must begin with
    // its own length, and the size test comes first so that the length is not read from a shorter
    // packet. TickDone then reports the tick as run.
    void ExecuteCommand(DWORD tick, DWORD) override {
        std::vector<BYTE> packet;
        for (WORD p = 0; p < session->GetSlotCount(); ++p)
            while (session->TakeCommand(packet, tick, p))
                if (packet.size() < 2 || LoadLE16(packet.data()) != packet.size())
                    __builtin_trap();
        session->TickDone();
    }
    void OnSessionMessage(WORD, const BYTE* message, WORD size) override {
        if (size < 4 || LoadLE16(message) != size)
            __builtin_trap();
    }
    // Bit p stands for player p, so a mask of 5 removes players 0 and 2.
    void DropPlayers(WORD mask) override {
        for (WORD p = 0; p < NETSESSION_MAX_SLOTS; ++p)
            if (mask & (1u << p))
                session->RemovePlayer(p);
    }
    void IssueDropLaggers(WORD) override {}
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void MarkPlayerGone(WORD) override {}
    void PlayerLeft(WORD) override {}
    void CheckDefeatedPlayers() override {}
    void Log(const char*) override {}
};

} // namespace

int FuzzSessionDatagrams(const std::uint8_t* data, std::size_t size) {
    CFuzzGame game;
    TNetSession session(tagNetSessionSetup{0, 3, 0x1234, 0x7}, 100, &game);
    // The callbacks use this pointer unchecked, so it must be set before the session runs.
    game.session = &session;
    session.Resume();
    ByteReader in(data, size);
    DWORD lastTick = 0;
    while (in.Has(2)) {
        WORD length = in.U16();
        // The input is a row of datagrams, each behind a two-byte length. The length is cut to
        // what is left: 500 with 10 bytes remaining delivers 10. A single byte at the end is
        // ignored.
        std::vector<BYTE> datagram(std::min<std::size_t>(length, in.Remaining()));
        in.Bytes(datagram.data(), datagram.size());
        session.ReceiveDatagram(datagram.data(), static_cast<DWORD>(datagram.size()));
        // Time moves 50 on the game's clock after each datagram, even an empty one, so ticks can
        // come due between them.
        game.clock += 50;
        session.GetInterpolatedTime(game.clock, TRUE);
        session.CheckTick();
        // Whatever arrives, the players present may not outnumber the slots and the tick may not
        // go back.
        if (session.GetPresentCount() > session.GetSlotCount() || session.GetCurrentTick() < lastTick)
            __builtin_trap();
        lastTick = session.GetCurrentTick();
    }
    return 0;
}

int FuzzSessionChunk(const std::uint8_t* data, std::size_t size) {
    CFuzzGame game;
    TNetSession session(static_cast<CNGameShell*>(nullptr), 200, &game);
    game.session = &session;
    std::vector<BYTE> before;
    ByteWriter beforeWriter(before);
    // Saved before loading, as the state that a refused load has to leave behind.
    session.Save(beforeWriter);
    ByteReader in(data, size);
    int result = session.Load(in);
    std::vector<BYTE> after;
    ByteWriter afterWriter(after);
    session.Save(afterWriter);
    if (result != 0) {
        if (after != before)
            __builtin_trap();
        return 0;
    }
    // A load that succeeds must save back to exactly the bytes it read. Input left over behind
    // them is allowed, so the size is compared with the read position and not with the whole
    // input.
    if (after.size() != in.Pos() || std::memcmp(after.data(), data, after.size()) != 0)
        __builtin_trap();
    return 0;
}
