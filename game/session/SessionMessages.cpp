/*
 * Builds, sends and takes in the messages of a network game that are handled at once: pause,
 * resume, chat, quit, wait texts and two tables that travel in pieces. On the way out a Send
 * function fills a CMessageWriter, which patches the size into the head and hands the bytes to the
 * session. On the way in HandleSessionMessage checks the head and picks a handler by the kind
 * byte; the handler checks its own fields before it acts. Wait texts and tables being received
 * live in g_messages, which the getters at the end read and ResetSessionMessages empties.
 */
#include "game/session/SessionMessages.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetService.h"
#include "game/net/NetSession.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/GameFlowServices.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"

#include <algorithm>
#include <cstring>

// kMaxSessionMessageSize is a plain number in the header; this stops the build when the session's
// payload changes without it.
static_assert(kMaxSessionMessageSize == NETSESSION_PAYLOAD, "a session message fills one datagram at most");

namespace {

// A received message needs at least the head and the kind's fixed fields.
constexpr std::size_t kPauseMessageSize = kSessionMessageHeadSize + 6;
constexpr std::size_t kChatFixedSize = kSessionMessageHeadSize + 4;
constexpr std::size_t kStateRequestSize = kSessionMessageHeadSize + 4;
constexpr std::size_t kPieceFixedSize = kSessionMessageHeadSize + 4;
constexpr std::size_t kWaitFixedSize = kSessionMessageHeadSize + 2;
// Pause reason bit: the pause is not told to the other players again.
constexpr std::uint32_t kPauseNotTold = 8;
// How many times a leaving machine sends what it still has to say: it hears
// no acknowledgement, and a datagram may be lost.
constexpr int kGoodbyeRounds = 3;
// The longest wait of one round of a leaving machine's pump.
constexpr std::uint32_t kGoodbyeStepMs = 10;

// A table being put together. open and complete are never both true: the first piece sets open and
// clears complete, the end of the table swaps them.
struct TTransfer {
    std::vector<BYTE> bytes;
    WORD sender = 0;
    bool open = false;     // pieces are coming
    bool complete = false; // the last piece came
};

struct TMessagesState {
    char waitTexts[NETSESSION_MAX_SLOTS][kWaitTextSize] = {};
    TTransfer state;
    TTransfer setup;
};

TMessagesState g_messages;

// A message being written: the head with a size that Send fills in.
class CMessageWriter {
public:
    // The first two bytes hold the place of the size, which is known once the data is written.
    // m_out appends to m_bytes, so m_bytes has to stay the member declared first.
    explicit CMessageWriter(BYTE kind, WORD destination = kSessionMessageEverybody) : m_out(m_bytes) {
        m_out.U16(0);
        m_out.U16(destination);
        m_out.U8(kind);
        m_out.U8(0);
    }
    ByteWriter& Out() { return m_out; }
    bool Send(TNetSession& session) {
        if (m_bytes.size() > kMaxSessionMessageSize)
            return false;
        m_out.PatchU16(0, static_cast<WORD>(m_bytes.size()));
        return session.SendControl(m_bytes.data(), static_cast<WORD>(m_bytes.size()));
    }

private:
    std::vector<BYTE> m_bytes;
    ByteWriter m_out;
};

// Slot 3 gives 0x0008. A slot past 15 has no bit in the 16-bit mask and gives 0.
WORD SlotBit(WORD slot) {
    return slot < 16 ? static_cast<WORD>(1u << slot) : 0;
}

// The bytes of a state transfer.
std::vector<BYTE> MakeStateTransfer(WORD value) {
    // The layout is fixed: 2 bytes of value, 1272 of player setup, 3528 of kingdoms and 576 of
    // diplomacy, 5378 in all. Nothing in the bytes marks where a part begins, so a reader depends
    // on this order and these sizes.
    std::vector<BYTE> bytes;
    ByteWriter out(bytes);
    out.U16(value);
    BYTE record[kPlayerSetupRecordSize];
    for (int n = 0; n < kPlayerSetupCount; ++n) {
        StorePlayerSetup(*GetPlayerSetup(n), record);
        out.Raw(record, sizeof record);
    }
    // A kingdom without a record still takes its 294 bytes, as zeros; otherwise the diplomacy
    // entries, which begin at byte 4802, would move.
    for (int k = 0; k < kKingdomCount; ++k) {
        if (const TKingdom* kingdom = GetKingdom(static_cast<std::uint32_t>(k)))
            out.Raw(kingdom, kKingdomRecordSize); // the record is a packed byte-exact block
        else
            out.Zeros(kKingdomRecordSize);
    }
    for (int a = 0; a < kDiplomacyKingdoms; ++a)
        for (int b = 0; b < kDiplomacyKingdoms; ++b)
            out.U32(GetDiplomacy(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
    return bytes;
}

// Record n lies at n x 106, so record 3 begins at byte 318. GetPlayerSetup must have a record for
// each number below kPlayerSetupCount.
std::vector<BYTE> MakeSetupTable() {
    std::vector<BYTE> bytes(kPlayerSetupTableSize);
    for (int n = 0; n < kPlayerSetupCount; ++n)
        StorePlayerSetup(*GetPlayerSetup(n), bytes.data() + n * kPlayerSetupRecordSize);
    return bytes;
}

bool Refuse(const char* what, WORD sender) {
    DebugLogPrintf("Session message refused from player %u: %s\n", static_cast<unsigned>(sender), what);
    return false;
}

// The slot in the data must be the one the message came from, so a pause cannot be sent in another
// player's name. The game flow gets slot + 1: a pause from slot 2 is passed on as 3.
bool OnPause(const BYTE* m, WORD size, WORD sender) {
    if (size != kPauseMessageSize)
        return Refuse("pause", sender);
    const std::uint32_t reasons = LoadLE32(m + kSessionMessageHeadSize);
    const WORD player = LoadLE16(m + kSessionMessageHeadSize + 4);
    if (player != sender)
        return Refuse("pause of another player", sender);
    // A pause that came from another player is not told again.
    GetGameFlowServices().PauseGame(reasons | kPauseNotTold, static_cast<std::uint16_t>(player + 1));
    return true;
}

bool OnResume(WORD size, WORD sender) {
    if (size != kSessionMessageHeadSize)
        return Refuse("resume", sender);
    // The flag is set first so that ResumeGame already runs with it.
    GetGameFlowServices().SetGameStateFlags(kGameStateResumedByOther);
    GetGameFlowServices().ResumeGame();
    return true;
}

bool OnChat(TNetSession& session, const BYTE* m, WORD size, WORD sender) {
    // At least one byte of text is needed, since text[0] is read before the terminator is looked
    // for.
    if (size < kChatFixedSize + 1)
        return Refuse("chat", sender);
    const WORD senderKingdom = LoadLE16(m + kSessionMessageHeadSize);
    const WORD recipients = LoadLE16(m + kSessionMessageHeadSize + 2);
    const char* text = reinterpret_cast<const char*>(m + kChatFixedSize);
    const std::size_t room = size - kChatFixedSize;
    const bool located = static_cast<BYTE>(text[0]) == kChatLocationMark;
    // The location head's bytes are no text: the terminator is looked for
    // behind it.
    const std::size_t textStart = located ? kChatLocationSize : 0;
    // With the mark, the 5 head bytes need at least a terminator behind them, so room must be 6 or
    // more. Without a zero inside room the text would be read past the end of the message.
    if (room <= textStart || !std::memchr(text + textStart, 0, room - textStart))
        return Refuse("chat text not terminated", sender);
    if (senderKingdom != GetSlotKingdom(session, sender))
        return Refuse("chat of another kingdom", sender);
    const std::uint8_t local = GetGameSettings().localKingdom;
    // A chat for other kingdoms is well formed, so it counts as taken but is not shown. The test
    // against 16 comes first because the mask has bits for the numbers 0 to 15 alone.
    if (local >= 16 || !(recipients & (1u << local)))
        return true;
    GetInterfaceServices().AddChatMessage(text, static_cast<std::uint8_t>(senderKingdom));
    if (located) {
        // The sender marks the cell as cell x 2 with bits 0 and 15 set, so
        // that no byte of the head is 0.
        const WORD x = LoadLE16(text + 1) & 0x7FFF;
        const WORD y = LoadLE16(text + 3) & 0x7FFF;
        // Cell 5 arrives as 0x800B: the mask leaves 11, and the integer division by 2 drops bit 0
        // and gives 5 again.
        GetInterfaceServices().AddMinimapMarker(static_cast<std::int16_t>(x / 2),
                                                static_cast<std::int16_t>(y / 2),
                                                static_cast<std::uint8_t>(senderKingdom));
    }
    return true;
}

// The asker's value goes back as the first word of the transfer. A request that names another slot
// is taken without an answer.
bool OnStateRequest(TNetSession& session, const BYTE* m, WORD size, WORD sender) {
    if (size != kStateRequestSize)
        return Refuse("state request", sender);
    const WORD addressed = LoadLE16(m + kSessionMessageHeadSize);
    const WORD value = LoadLE16(m + kSessionMessageHeadSize + 2);
    if (addressed == session.GetLocalPlayer())
        SendStateTransfer(session, sender, value);
    return true;
}

// A piece of the state transfer. An empty piece ends it.
bool OnStatePiece(TNetSession& session, const BYTE* m, WORD size, WORD sender) {
    if (size < kPieceFixedSize)
        return Refuse("state transfer", sender);
    const WORD addressed = LoadLE16(m + kSessionMessageHeadSize);
    const WORD length = LoadLE16(m + kSessionMessageHeadSize + 2);
    // The length field must agree with the bytes that came, so the insert below stays inside the
    // message.
    if (length != size - kPieceFixedSize)
        return Refuse("state transfer length", sender);
    if (addressed != session.GetLocalPlayer())
        return true;
    TTransfer& t = g_messages.state;
    // Pieces carry no offset and are joined in the order they arrive, so two senders must not mix.
    // The first one holds the buffer until its empty piece comes or the limit is passed.
    if (t.open && t.sender != sender)
        return Refuse("state transfer of a second player", sender);
    if (length == 0) {
        if (!t.open)
            return Refuse("state transfer not open", sender);
        t.open = false;
        t.complete = true;
        return true;
    }
    if (!t.open) {
        t.bytes.clear();
        t.sender = sender;
        t.open = true;
        t.complete = false;
    }
    // Tested before the insert, so the buffer never grows past the limit. Going over it drops what
    // was collected and frees the buffer for another sender.
    if (t.bytes.size() + length > kMaxStateTransferSize) {
        t = TTransfer{};
        return Refuse("state transfer too long", sender);
    }
    t.bytes.insert(t.bytes.end(), m + kPieceFixedSize, m + kPieceFixedSize + length);
    return true;
}

bool OnWaitText(const BYTE* m, WORD size, WORD sender) {
    if (size < kWaitFixedSize + 1)
        return Refuse("wait text", sender);
    const WORD player = LoadLE16(m + kSessionMessageHeadSize);
    const char* text = reinterpret_cast<const char*>(m + kWaitFixedSize);
    const std::size_t room = size - kWaitFixedSize;
    // The wire carries slot + 1, so slot 2 sends 3. The bound on sender guards the index into
    // waitTexts.
    if (player != sender + 1 || sender >= NETSESSION_MAX_SLOTS)
        return Refuse("wait text of another player", sender);
    const void* end = std::memchr(text, 0, room);
    if (!end)
        return Refuse("wait text not terminated", sender);
    // At most 127 characters are kept, which leaves the last of the 128 bytes for the terminator.
    const std::size_t length = std::min<std::size_t>(static_cast<const char*>(end) - text, kWaitTextSize - 1);
    char* kept = g_messages.waitTexts[sender];
    std::memcpy(kept, text, length);
    kept[length] = '\0';
    GetInterfaceServices().RefreshWaitScreen();
    return true;
}

bool OnSetupPiece(const BYTE* m, WORD size, WORD sender) {
    if (size < kPieceFixedSize)
        return Refuse("setup table", sender);
    const WORD offset = LoadLE16(m + kSessionMessageHeadSize);
    const WORD total = LoadLE16(m + kSessionMessageHeadSize + 2);
    const std::size_t length = size - kPieceFixedSize;
    TTransfer& t = g_messages.setup;
    if (total != kPlayerSetupTableSize || length == 0 || offset + length > total)
        return Refuse("setup table piece", sender);
    // A piece at offset 0 starts the table afresh, whoever sent it. After that each piece must
    // come from the same sender and begin where the last one ended: with pieces of 484 bytes the
    // offsets are 0, 484 and 968.
    if (offset == 0) {
        t = TTransfer{};
        t.sender = sender;
        t.open = true;
    } else if (!t.open || t.sender != sender || offset != t.bytes.size()) {
        return Refuse("setup table piece out of order", sender);
    }
    t.bytes.insert(t.bytes.end(), m + kPieceFixedSize, m + size);
    if (t.bytes.size() == total) {
        t.open = false;
        t.complete = true;
    }
    return true;
}

} // namespace

// The kingdom from the settings counts once it is set; while it is 0 the local slot is numbered
// like the others.
std::uint8_t GetSlotKingdom(const TNetSession& session, WORD slot) {
    if (slot == session.GetLocalPlayer() && GetGameSettings().localKingdom != 0)
        return GetGameSettings().localKingdom;
    return GetSlotPlayerNumber(slot);
}

bool SendPauseMessage(TNetSession& session, std::uint32_t reasons) {
    CMessageWriter m(kSessionMessagePause);
    m.Out().U32(reasons);
    m.Out().U16(session.GetLocalPlayer());
    return m.Send(session);
}

bool SendResumeMessage(TNetSession& session) {
    CMessageWriter m(kSessionMessageResume);
    return m.Send(session);
}

bool SendChatMessage(TNetSession& session, std::uint16_t senderKingdom, std::uint16_t recipients,
                     const char* text) {
    if (!text)
        text = "";
    CMessageWriter m(kSessionMessageChat);
    m.Out().U16(senderKingdom);
    m.Out().U16(recipients);
    // 494 bytes less the 10 fixed ones and the terminator leave 483 characters; a longer text is
    // cut there, not refused.
    constexpr std::size_t kRoom = kMaxSessionMessageSize - kChatFixedSize - 1;
    // The head's bytes are never 0, so strlen measures the whole line.
    const std::size_t length = std::min(std::strlen(text), kRoom);
    m.Out().Raw(text, length);
    m.Out().U8(0);
    return m.Send(session);
}

bool SendStateRequest(TNetSession& session, WORD player, WORD value) {
    CMessageWriter m(kSessionMessageStateRequest, SlotBit(player));
    m.Out().U16(player);
    m.Out().U16(value);
    return m.Send(session);
}

// The 5378 bytes go out as 11 pieces of 484 and one of 54. They are gathered before the first
// send, so that the pieces belong to one state. When a piece fails, the end mark is not sent
// either, so the receiver does not take a part for the whole.
bool SendStateTransfer(TNetSession& session, WORD player, WORD value) {
    const std::vector<BYTE> bytes = MakeStateTransfer(value);
    auto sendPiece = [&](std::size_t at, std::size_t length) {
        CMessageWriter m(kSessionMessageStateTransfer, SlotBit(player));
        m.Out().U16(player);
        m.Out().U16(static_cast<WORD>(length));
        m.Out().Raw(bytes.data() + at, length);
        return m.Send(session);
    };
    for (std::size_t at = 0; at < bytes.size(); at += kStateTransferPieceSize)
        if (!sendPiece(at, std::min(kStateTransferPieceSize, bytes.size() - at)))
            return false;
    // The empty piece ends the transfer.
    return sendPiece(0, 0);
}

bool SendQuitMessage(TNetSession& session) {
    CMessageWriter m(kSessionMessageQuit);
    m.Out().U16(session.GetLocalPlayer());
    m.Out().U32(session.GetLastSentTick());
    return m.Send(session);
}

bool SendWaitScreenMessage(TNetSession& session, const char* text) {
    if (!text)
        text = "";
    CMessageWriter m(kSessionMessageWaitText);
    m.Out().U16(static_cast<WORD>(session.GetLocalPlayer() + 1));
    const std::size_t length = std::min(std::strlen(text), kWaitTextSize - 1);
    m.Out().Raw(text, length);
    m.Out().U8(0);
    return m.Send(session);
}

bool SendSetupRequest(TNetSession& session) {
    CMessageWriter m(kSessionMessageSetupRequest);
    return m.Send(session);
}

// Goes out as pieces of 484, 484 and 304 bytes. Each piece carries the total, so that the receiver
// can refuse a table of another size at its first piece.
bool SendSetupTable(TNetSession& session) {
    const std::vector<BYTE> bytes = MakeSetupTable();
    for (std::size_t at = 0; at < bytes.size(); at += kSetupTablePieceSize) {
        const std::size_t length = std::min(kSetupTablePieceSize, bytes.size() - at);
        CMessageWriter m(kSessionMessageSetupTable);
        m.Out().U16(static_cast<WORD>(at));
        m.Out().U16(static_cast<WORD>(bytes.size()));
        m.Out().Raw(bytes.data() + at, length);
        if (!m.Send(session))
            return false;
    }
    return true;
}

void SayGoodbye(TNetSession& session) {
    if (session.GetPresentCount() < 2)
        return;
    SendQuitMessage(session);
    session.FlushControl(kGoodbyeRounds);
}

// With no service to pump, or no gate on the session, the goodbye goes out the short way and
// nothing is waited for.
void SayGoodbyeAndLeave(TNetSession& session) {
    CNetService* service = GetNetService();
    if (!service || !session.GetGate()) {
        SayGoodbye(session);
        return;
    }
    if (session.GetPresentCount() < 2)
        return;
    SendQuitMessage(session);
    session.BeginLeave();
    // The rounds bound the wait where the service's clock does not move (a
    // test clock), as the clock bounds it everywhere else.
    const std::uint64_t start = service->Now();
    // 2000 ms in steps of 10 make 200 rounds at most. Each round pumps the network, as the
    // acknowledgements that IsLeaveDone waits for have to be taken in here.
    for (std::uint32_t round = 0; round < kGoodbyeWaitMs / kGoodbyeStepMs && !session.IsLeaveDone();
         ++round) {
        if (service->Now() - start >= kGoodbyeWaitMs)
            break;
        service->WaitForMessages(kGoodbyeStepMs);
        PumpNetMessages();
    }
    if (!session.IsLeaveDone())
        DebugLogPrintf("Leaving the game: the goodbye was not acknowledged by every player\n");
}

// Another player's slot is simply removed. For the local slot the order matters: out is set before
// anybody is removed, and the goodbye is sent while the others are still present, because
// SayGoodbye sends nothing once they are gone.
void LeavePlayer(TNetSession& session, WORD player) {
    const WORD local = session.GetLocalPlayer();
    if (player != local) {
        session.RemovePlayer(player);
        return;
    }
    // The machine that leaves cannot win the game it left: once the others
    // are gone from its session, the defeat check must not crown it.
    if (tagPlayerSetup* me = GetPlayerSetup(GetSlotPlayerNumber(local)))
        me->out = 1;
    SayGoodbye(session);
    for (WORD p = 0; p < session.GetSlotCount(); ++p)
        if (p != local)
            session.RemovePlayer(p);
}

bool HandleSessionMessage(TNetSession& session, WORD sender, const BYTE* message, WORD size) {
    // The size is tested before the head is read. As the size field must also match the bytes that
    // came, the handlers can take size as the true length.
    if (!message || size < kSessionMessageHeadSize || LoadLE16(message) != size)
        return Refuse("cut", sender);
    // A machine that leaves (its game is being taken down) hears only who
    // else leaves, so that it stops waiting for their acknowledgements.
    if (session.IsLeaving() && message[4] != kSessionMessageQuit)
        return true;
    switch (message[4]) {
    case kSessionMessagePause:
        return OnPause(message, size, sender);
    case kSessionMessageResume:
        return OnResume(size, sender);
    case kSessionMessageChat:
        return OnChat(session, message, size, sender);
    case kSessionMessageDisconnect:
    case kSessionMessageQuit:
        if (size !=
            (message[4] == kSessionMessageQuit ? kSessionMessageQuitSize : kSessionMessageDisconnectSize))
            return Refuse("player message", sender);
        return HandlePlayerSessionMessage(session, sender, message, size);
    case kSessionMessageStateRequest:
        return OnStateRequest(session, message, size, sender);
    case kSessionMessageStateTransfer:
        return OnStatePiece(session, message, size, sender);
    case kSessionMessageWaitText:
        return OnWaitText(message, size, sender);
    case kSessionMessageSetupRequest:
        if (size != kSessionMessageHeadSize)
            return Refuse("setup request", sender);
        // The table goes to everybody, not just to the asker, and a send that fails does not make
        // the request a refused one.
        SendSetupTable(session);
        return true;
    case kSessionMessageSetupTable:
        return OnSetupPiece(message, size, sender);
    default:
        return Refuse("unknown kind", sender);
    }
}

const char* GetWaitScreenText(WORD player) {
    return player < NETSESSION_MAX_SLOTS ? g_messages.waitTexts[player] : "";
}

// This is the live buffer, which may hold part of a transfer. Ask IsStateTransferComplete first,
// and copy the bytes if they must outlast the next message.
const std::vector<BYTE>& GetStateTransfer() {
    return g_messages.state.bytes;
}

bool IsStateTransferComplete() {
    return g_messages.state.complete;
}

const std::vector<BYTE>& GetReceivedSetupTable() {
    return g_messages.setup.bytes;
}

bool IsSetupTableComplete() {
    return g_messages.setup.complete;
}

// This also closes a table that is still arriving, so a late piece of an old setup table is
// refused as out of order.
void ResetSessionMessages() {
    g_messages = TMessagesState{};
}
