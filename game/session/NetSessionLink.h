// The game session's side of the lock-step session's seam where it concerns
// the players: a player that the session removes is marked gone in the
// player setup table, and the drop command disconnects players at once.
//
// The session numbers its players by slot from 0; the setup table numbers
// them from 1, so the player of slot s is the record of player number s + 1,
// as in every other message of the session that names a player.
#pragma once

#include "compat/WinTypes.h"
#include "game/net/SessionGame.h"

class TNetSession;

// The session message that disconnects players: u16 size, u16 destination,
// u8 kind 14, u8 0, u16 mask of player slots.
constexpr BYTE kSessionMessageDisconnect = 14;
// The message of a player that leaves: u16 size, u16 destination, u8 kind 17,
// u8 0, u16 the leaving player's slot, u32 the last tick whose datagrams it
// sent (after which the others let it go).
constexpr BYTE kSessionMessageQuit = 17;
constexpr WORD kSessionMessageDisconnectSize = 8;
constexpr WORD kSessionMessageQuitSize = 12;
constexpr WORD kSessionMessageEverybody = 0xFFFF;

// Sets the "gone" outcome on the setup record of the player of `slot`; a slot
// without a record is ignored.
void MarkSetupPlayerGone(WORD slot);

// For each present player of `mask` other than the local one, the view's
// message "player_disconected" with the player's name; then every player of
// the mask leaves the session at once (TNetSession::RemovePlayer), so that a
// tick that waits for them goes on. With `send`, the other players are told
// with a session message of kind 14.
void DisconnectPlayers(TNetSession& session, WORD mask, bool send);

// The command "Drop Laggers" of `voter` at its tick, on every machine: counts
// the vote (TNetSession::CountDropVotes) and disconnects, without a message
// to the others, whom the vote makes this machine remove.
void DropLaggers(TNetSession& session, WORD voter, WORD mask);

// The player messages among the session messages from `sender`: kind 14
// disconnects its mask (without telling the others again); kind 17, a
// player's goodbye, marks that player as leaving after the last tick it sent
// (TNetSession::MarkLeaving): it goes as soon as that tick has run, at one
// tick on every machine, and not the moment the message arrives, which would
// cut the commands of its last ticks on one machine and not on another. A
// pause that the leaving player made ends with its goodbye. A goodbye in
// another player's name is ignored.
// True when the message was one of them (a cut one is refused and ignored);
// false for every other kind, which the caller handles.
bool HandlePlayerSessionMessage(TNetSession& session, WORD sender, const BYTE* message, WORD size);

// The part of the session's seam that the game session defines here: the drop
// command and the marking of removed players. The game flow derives from it
// and defines the rest (clock, executor, messages, notices, defeat check).
class CNetSessionGame : public INetSessionGame {
public:
    // The session whose players the drop command removes.
    void SetSession(TNetSession* session) { m_session = session; }
    TNetSession* GetSession() const { return m_session; }

    // Disconnects the players of `mask` at once and tells the others.
    void DropPlayers(WORD mask) final;
    // Schedules the command "Drop Laggers" with the mask for the coming tick.
    void IssueDropLaggers(WORD mask) final;
    void MarkPlayerGone(WORD slot) final;
    // The view's message "player_disconected" with the player's name.
    void PlayerLeft(WORD slot) final;

private:
    TNetSession* m_session = nullptr;
};
