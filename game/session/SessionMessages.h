// The session messages (tagSessionMessage) of a running game: pause and
// resume, chat, disconnects, the state transfer, a player that leaves, the
// texts of the wait-for-players window and the player setup table. They go
// at once to the other players through TNetSession::SendControl and are
// handled on arrival, not at a tick.
//
// Wire format, little-endian: u16 size, u16 destination mask (0xFFFF:
// everybody), u8 kind, u8 0, then the kind's data. The session carries a
// message in one datagram of at most NETSESSION_PAYLOAD bytes: the two
// messages that can be longer, the state transfer (kind 16) and the player
// setup table (kind 20), are sent in pieces and put together again on
// arrival.
#pragma once

#include "compat/WinTypes.h"
#include "game/session/NetSessionLink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TNetSession;

constexpr BYTE kSessionMessagePause = 11;
constexpr BYTE kSessionMessageResume = 12;
constexpr BYTE kSessionMessageChat = 13;
constexpr BYTE kSessionMessageStateRequest = 15;
constexpr BYTE kSessionMessageStateTransfer = 16;
constexpr BYTE kSessionMessageWaitText = 18;
constexpr BYTE kSessionMessageSetupRequest = 19;
constexpr BYTE kSessionMessageSetupTable = 20;

constexpr std::size_t kSessionMessageHeadSize = 6;
// The largest message the session carries in one datagram.
constexpr std::size_t kMaxSessionMessageSize = 494;
// The wait-for-players text kept per player, its terminator included.
constexpr std::size_t kWaitTextSize = 128;
// The most that a state transfer may bring.
constexpr std::size_t kMaxStateTransferSize = 65536;
// A piece of a state transfer: u16 addressed player, u16 length, the data.
constexpr std::size_t kStateTransferPieceSize = kMaxSessionMessageSize - kSessionMessageHeadSize - 4;
// A piece of the player setup table: u16 offset, u16 total size (1272), the
// bytes.
constexpr std::size_t kSetupTablePieceSize = kMaxSessionMessageSize - kSessionMessageHeadSize - 4;
// The location head a chat text may begin with: u8 1, u16 x, u16 y.
constexpr BYTE kChatLocationMark = 1;
constexpr std::size_t kChatLocationSize = 5;

// The kingdom that a player slot of the session plays: the local slot plays
// the local player's kingdom (the game settings), every other slot s the
// kingdom s + 1, as the player setup numbers them.
std::uint8_t GetSlotKingdom(const TNetSession& session, WORD slot);

// ---- Sending ----
// Each answers false when nothing was sent (no other player present, or a
// message that cannot be made).

// Kind 11: u32 pause reasons, u16 the pausing player's slot.
bool SendPauseMessage(TNetSession& session, std::uint32_t reasons);
// Kind 12.
bool SendResumeMessage(TNetSession& session);
// Kind 13: u16 sender kingdom, u16 recipient mask (bit per kingdom number),
// the text with its terminator, cut to fit one message.
bool SendChatMessage(TNetSession& session, std::uint16_t senderKingdom, std::uint16_t recipients,
                     const char* text);
// Kind 15: asks a player for the state transfer.
bool SendStateRequest(TNetSession& session, WORD player, WORD value);
// Kind 16 in pieces, then the empty piece that ends the transfer: u16 the
// request value, the player setup table (12 records of 106 bytes), the 12
// kingdom records (294 bytes each) and the 144 diplomacy entries (u32 each).
bool SendStateTransfer(TNetSession& session, WORD player, WORD value);
// Kind 17: u16 the local slot, u32 the last tick it sent: it leaves.
bool SendQuitMessage(TNetSession& session);
// This machine leaves a game that has other players: tells them (kind 17)
// and sends what it still has to say, a few times over, without waiting for
// an answer (the game goes on here alone). Nothing in a game without others.
void SayGoodbye(TNetSession& session);
// This machine's game ends while others play on: tells them (kind 17) and
// waits, pumping the network service, until every other present player has
// acknowledged it (the session sends it again every retry interval
// meanwhile) or kGoodbyeWaitMs have passed, so that the goodbye holds where
// datagrams are lost and nobody waits for this machine's ticks until its
// drop. Nothing in a game without others.
constexpr std::uint32_t kGoodbyeWaitMs = 2000;
void SayGoodbyeAndLeave(TNetSession& session);
// Kind 18: u16 local slot + 1, the text (cut to 127 characters) with its
// terminator.
bool SendWaitScreenMessage(TNetSession& session, const char* text);
// Kind 19: asks everybody for the player setup table.
bool SendSetupRequest(TNetSession& session);
// Kind 20 in pieces: the player setup table to everybody.
bool SendSetupTable(TNetSession& session);

// Another player leaves the session; the local player (LeavePlayer with its
// own slot) tells the others (kind 17) and removes every other player.
void LeavePlayer(TNetSession& session, WORD player);

// ---- Arrival ----

// A message from the player in slot `sender`, addressed to the local player.
// True when it was taken; false when it was refused (cut, a size field that
// disagrees, an unterminated text, a field that names another sender, a
// piece out of order, a transfer past its limit, an unknown kind): a refused
// message changes nothing.
bool HandleSessionMessage(TNetSession& session, WORD sender, const BYTE* message, WORD size);

// The wait-for-players text of a player slot ("" when none).
const char* GetWaitScreenText(WORD player);
// The state transfer received last: complete once its empty piece came.
const std::vector<BYTE>& GetStateTransfer();
bool IsStateTransferComplete();
// The player setup table received last (1272 bytes once complete).
const std::vector<BYTE>& GetReceivedSetupTable();
bool IsSetupTableComplete();

// Forgets the texts and the transfers (a new game).
void ResetSessionMessages();
